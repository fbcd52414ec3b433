# mpegdll.dll: the same library for Windows, with libmpg123 and libout123 (its wave-mapper
# output) linked in statically, so the DLL stands alone beside the program. The .def file
# exports the entry points under their plain names.
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(OUT123 REQUIRED IMPORTED_TARGET libout123)
add_library(mpegdll SHARED mpegdll.cpp mpegdll.def)
target_include_directories(mpegdll PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(mpegdll PRIVATE MPEGDLL_BUILD)
# The Windows libraries the two need, after them on the link line.
set_property(TARGET PkgConfig::MPG123 APPEND PROPERTY INTERFACE_LINK_LIBRARIES shlwapi winmm)
target_link_libraries(mpegdll PRIVATE PkgConfig::OUT123 PkgConfig::MPG123)
target_link_options(mpegdll PRIVATE -static -Wl,--kill-at)
set_target_properties(mpegdll PROPERTIES
  PREFIX ""
  OUTPUT_NAME mpegdll
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# Installed beside the program, where the player component looks for it first.
install(FILES $<TARGET_FILE:mpegdll> DESTINATION ${CMAKE_INSTALL_BINDIR})
