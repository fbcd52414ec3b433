#pragma once
// Which vector instruction sets the drawing code may use: those the processor has, less those
// named in the environment variable IMAGESAVER_DISABLE (a list separated by commas or spaces,
// e.g. "ssse3,avx2,avx512"), so that tests can run the plain paths on any machine. Each set's
// code lives in a file of its own (DrawSsse3.cpp, picture/PixelOpsAvx2.cpp, ...).

#include <string_view>

namespace gfx {

// Whether IMAGESAVER_DISABLE names word; read once per process.
bool DisabledByEnvironment(std::string_view word);

bool UseSsse3();
bool UseAvx2();
// AVX-512 F and BW with BMI2.
bool UseAvx512();

} // namespace gfx
