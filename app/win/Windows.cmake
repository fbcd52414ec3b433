# The Windows program: a screen saver (.scr) of the window subsystem, so Windows starts it
# without a console, with its icon and version information. Main.cpp is the same entry as on
# Linux; WinMain.cpp hands it the command line as UTF-8.
set(IMAGESAVER_ICON ${CMAKE_CURRENT_SOURCE_DIR}/win/imagesaver.ico)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/win/imagesaver.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/imagesaver.rc @ONLY)
add_executable(imagesaver WIN32 win/WinMain.cpp Main.cpp ${CMAKE_CURRENT_BINARY_DIR}/imagesaver.rc)
set_source_files_properties(Main.cpp PROPERTIES COMPILE_DEFINITIONS main=ImagesaverMain)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/imagesaver.rc PROPERTIES
                            OBJECT_DEPENDS ${IMAGESAVER_ICON})
set_target_properties(imagesaver PROPERTIES SUFFIX ".scr")
