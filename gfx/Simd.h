#pragma once
// Which vector instruction sets the pixel code (drawing, the pan and zoom, colour profiles, the
// export's conversion to video, the screen's four-byte pixels) may use: those the processor
// has, less those named in the environment variable IMAGESAVER_DISABLE (a list separated by
// commas or spaces, e.g. "ssse3,avx2,avx512"), so that tests can run the plain paths on any
// machine. Simd.cpp alone asks the processor; a test holds every other source file to that. The
// code of a set lives in files of its own named after it (DrawSsse3.cpp, PixelFormatSsse3.cpp,
// picture/PixelOpsAvx2.cpp, ...).

#include <string_view>

namespace gfx {

// Whether IMAGESAVER_DISABLE names word (an instruction set above, or "direct" for the direct
// frame composition); the variable is read once per process.
bool DisabledByEnvironment(std::string_view word);

bool UseSsse3();
bool UseAvx2();
// AVX-512 F and BW with BMI2.
bool UseAvx512();

} // namespace gfx
