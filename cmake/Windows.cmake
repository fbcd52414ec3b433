# The Windows build's settings, included by the top-level CMakeLists.txt in place of the Linux
# display and font libraries. The window layer (FLTK) is not built here yet: the program offers
# its headless long options only.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE _WIN32_WINNT=0x0601)

# Fonts come from the Windows font folder and registry, not fontconfig.
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)
# Not built for Windows yet (gfx/win/MissingFormats.cpp says so when such a picture comes).
add_library(PkgConfig::WEBP INTERFACE IMPORTED)
add_library(PkgConfig::HEIF INTERFACE IMPORTED)
add_library(PkgConfig::TIFF INTERFACE IMPORTED)
add_library(fltk_deps INTERFACE)

set(IMAGESAVER_WINDOW_PARTS OFF)
