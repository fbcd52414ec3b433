#pragma once
// The screen-saver password operations over what they need of the system: the folder the
// password libraries are loaded from and the cursor display count. The same logic serves
// every platform; a platform without the libraries simply has none in that folder.

#include <cstdint>
#include <functional>
#include <string>

namespace app {

struct TPasswordSystem {
    // Where "PASSWORD.CPL" and "MPR.DLL" are looked for; empty when the system has no such
    // folder, which counts as libraries that do not load.
    std::string LibraryFolder;
    // Raises (true) or lowers (false) the cursor display count by one.
    std::function<void(bool show)> ShowCursor;
};

// The full path of a password library in a folder: the folder, a backslash unless it already
// ends in a path delimiter, the file name. Empty for an empty folder: a bare name would be
// looked for along the system's search path, where anyone's file of that name could answer.
std::string PasswordLibraryPath(const std::string& folder, const std::string& fileName);

// True when the saver may close: no password is in use, it was entered right, or anything on
// the way failed. Only an explicit no from the password library keeps the saver running.
bool VerifyPasswordWith(const TPasswordSystem& system, uint32_t ownerWindow, bool toggleCursor);
// The change-password library's answer, or -1 when the library or its export is missing.
int ChangePasswordWith(const TPasswordSystem& system, uint32_t parentWindow);

} // namespace app
