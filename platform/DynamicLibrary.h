#pragma once
// Libraries loaded at run time by file name, and their exports by name. Callers name a library
// as the Windows build knows it ("mpegdll.dll"); here that name maps to the shared object of
// this system ("libmpegdll.so").

#include <string>
#include <vector>

namespace platform {

using TLibraryHandle = void*;

// The calling convention of the system's own exports and of libraries made to their pattern:
// the callee removes the arguments on 32-bit Windows; elsewhere there is one convention.
#ifdef _WIN32
#define PLATFORM_STDCALL __stdcall
#else
#define PLATFORM_STDCALL
#endif

// The file name of this system for a library name: a name ending in ".dll" (any case) becomes
// "lib" + its stem + ".so"; the folder part is kept, any other name is returned unchanged.
std::string PlatformLibraryPath(const std::string& path);

// The folders a bare library name is looked for in before the system's own search: the
// program's folder, then the installed library folder beside it (../lib/imagesaver/, on a
// multiarch system ../lib/<architecture>/imagesaver/), the same two beside the program a link
// names when the program was started through one, then the configured install folder.
// Each ends in "/".
std::vector<std::string> LibrarySearchFolders();

// Loads a library. A path with a folder is loaded from there only; a bare name is looked for
// in LibrarySearchFolders, then through the system's search. Null when it cannot be loaded.
TLibraryHandle LoadDynamicLibrary(const std::string& path);
// The address of an export, or null.
void* GetLibrarySymbol(TLibraryHandle library, const char* name);
void FreeDynamicLibrary(TLibraryHandle library);

// The folder of the system's own libraries (the Windows system directory), spelled as the
// system answers it; empty on a system that keeps none there, or when it cannot be told.
std::string SystemLibraryFolder();

} // namespace platform
