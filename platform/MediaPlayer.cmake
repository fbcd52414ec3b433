# The media player (SDL2_mixer) and the dynamic-library layer's install folders: the program's
# own libraries go to IMAGESAVER_LIB_INSTALL_DIR (see packaging/).
pkg_check_modules(SDL2MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
# Only its headers: the library itself is loaded at the first use of sound (MediaPlayer.cpp).
target_include_directories(platform PRIVATE ${SDL2MIXER_INCLUDE_DIRS})
target_compile_options(platform PRIVATE ${SDL2MIXER_CFLAGS_OTHER})
target_link_libraries(platform PUBLIC ${CMAKE_DL_LIBS})
file(RELATIVE_PATH IMAGESAVER_LIB_FROM_BINDIR
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${IMAGESAVER_LIB_INSTALL_DIR})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/DynamicLibrary.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS IMAGESAVER_LIB_FROM_BINDIR="${IMAGESAVER_LIB_FROM_BINDIR}/"
  IMAGESAVER_LIB_INSTALL_FULL_DIR="${CMAKE_INSTALL_PREFIX}/${IMAGESAVER_LIB_INSTALL_DIR}/")
