# The media player (SDL2_mixer) and the dynamic-library layer's install folders: the program's
# own libraries go to <libdir>/imagesaver/ (see packaging/).
pkg_check_modules(SDL2MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
target_link_libraries(platform PUBLIC PkgConfig::SDL2MIXER)
file(RELATIVE_PATH IMAGESAVER_LIB_FROM_BINDIR
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/imagesaver)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/DynamicLibrary.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS IMAGESAVER_LIB_FROM_BINDIR="${IMAGESAVER_LIB_FROM_BINDIR}/"
  IMAGESAVER_LIB_INSTALL_FULL_DIR="${CMAKE_INSTALL_FULL_LIBDIR}/imagesaver/")
