# The Windows build's settings, included by the top-level CMakeLists.txt in place of the Linux
# display and font libraries: FLTK's Windows driver from the libraries scripts/build-windows-deps.sh
# built, and the system libraries it calls.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE _WIN32_WINNT=0x0601)

# Fonts come from the Windows font folder and registry, not fontconfig.
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)
# Not built for Windows yet (gfx/win/MissingFormats.cpp says so when such a picture comes).
add_library(PkgConfig::WEBP INTERFACE IMPORTED)
add_library(PkgConfig::HEIF INTERFACE IMPORTED)
add_library(PkgConfig::TIFF INTERFACE IMPORTED)
add_library(PkgConfig::LCMS2 INTERFACE IMPORTED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_library(FLTK_LIBRARY fltk REQUIRED)
add_library(fltk_deps INTERFACE)
target_include_directories(fltk_deps INTERFACE ${FLTK_INCLUDE_DIR})
# FLTK 1.3's headers test WIN32, which the compiler leaves out in strict C++ mode.
target_compile_definitions(fltk_deps INTERFACE WIN32)
target_link_libraries(fltk_deps INTERFACE ${FLTK_LIBRARY} comctl32 comdlg32 gdi32 ole32 oleaut32
                      uuid ws2_32 winspool shell32 advapi32 user32 imm32)

set(IMAGESAVER_WINDOW_PARTS ON)
