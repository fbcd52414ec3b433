# The Windows test programs, run under Wine by ctest (the toolchain names Wine as the emulator).
# The portable core's tests build as they are; tests of Linux-only behaviour (POSIX file modes,
# links, processes started with fork, the Linux registry and lock stand-ins) are left out, and
# tests/platform/win/ tests the Windows side of platform/ instead. Each program is one ctest
# test: one Wine start per program instead of one per test case keeps the run short.
set(WINDOWS_TESTS gfx picture settings platform)
list(APPEND WINDOWS_TESTS mpegdll)
list(APPEND WINDOWS_TESTS password)  # the password operations against stand-in libraries

# Linux-only test files.
set(WINDOWS_SKIP_FILES
  gfx/TextTest.cpp                # asks fontconfig what it expects; gfx/win/ tests the Windows fonts
  picture/RenderCommandTest.cpp   # runs the program through fork and exec
  platform/InstanceLockTest.cpp   # the lock-file stand-in; win/ tests the named mutex
  platform/RegistryTest.cpp       # the registry-file stand-in; win/ tests the real hive
  platform/ProcessTest.cpp        # its children are shell scripts; win/ tests the Windows side
  mpegdll/MpegDllTest.cpp         # makes its tones with sox; win/ holds mpegdll.dll to Linux's bytes
  gfx/ColorProfileTest.cpp        # lcms2 makes its profiles; the Windows build leaves colours as decoded
  gfx/MoreFormatsTest.cpp         # WebP, HEIF and TIFF: no such libraries in the Windows build yet
  gfx/SimdTest.cpp                # reads the source tree, which is the same for both builds
)
# Linux-only cases in files that are otherwise portable (gtest filter patterns).
set(WINDOWS_SKIP_CASES
  "IniFile.WritesKeepPermissionsAndLinks"
  "IniFile.AReadOnlyFileOrFolderRefusesTheWriteAndStaysAsItWas"
  "FileHelpers.ListFilesByMaskListsFilesOnly"   # a named pipe and a link to it
  "SettingsFile.TheRegistryNamesTheDataFolder"  # the registry-file stand-in
  "SettingsFile.TheDefaultDataFolderIsTheUsersOrTheInstalledOne"  # XDG folders
  "MediaLists.ResolveMediaPathFindsMovedFiles"  # its fixture has "Pics" and "pics" apart
)
list(JOIN WINDOWS_SKIP_CASES ":" WINDOWS_SKIP_FILTER)

foreach(name ${WINDOWS_TESTS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/win/*.cpp)
  foreach(skip ${WINDOWS_SKIP_FILES})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${skip})
  endforeach()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # GCC 12's -O3 inlining of std::vector::insert and std::string's operator+ raises
  # array-bounds, restrict and stringop-overread warnings about paths that cannot run (known
  # false positives of that compiler), which warnings-as-errors would turn into a failed build.
  target_compile_options(test_${name} PRIVATE
    -include ${CMAKE_CURRENT_SOURCE_DIR}/support/win/PosixCompat.h
    -Wno-array-bounds -Wno-restrict -Wno-stringop-overread)
  target_link_libraries(test_${name} PRIVATE appcore GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    IMAGESAVER_BINARY="$<TARGET_FILE:imagesaver>"
    IMAGESAVER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME win_${name} COMMAND test_${name} --gtest_filter=-${WINDOWS_SKIP_FILTER})
  set_tests_properties(win_${name} PROPERTIES LABELS "windows;${name}" TIMEOUT 900)
endforeach()

# The child program of the process tests, beside the test program that starts it.
add_executable(process_child platform/win/child/ProcessChild.cpp)
add_dependencies(test_platform process_child)

# mpegdll.dll sits beside the test program, as it sits beside the program it serves.
add_dependencies(test_mpegdll mpegdll)
add_custom_command(TARGET test_mpegdll POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:mpegdll> $<TARGET_FILE_DIR:test_mpegdll>)

# The media player once more with no sound device at all (ALSA with an empty configuration):
# a play that cannot sound still ends once, and not before the file's length.
add_test(NAME win_media_no_sound COMMAND test_platform --gtest_filter=MediaPlayerTest.*)
set_tests_properties(win_media_no_sound PROPERTIES LABELS "windows;platform" TIMEOUT 300
  ENVIRONMENT ALSA_CONFIG_PATH=/dev/null)

# The password libraries' stand-ins. Wine puts its own mpr.dll in place of any file of that
# name unless a native one is asked for first; its placeholder in the system folder still
# stands for the built-in one.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/password/double)
set_tests_properties(win_password PROPERTIES ENVIRONMENT "WINEDLLOVERRIDES=mpr=n,b")

# The desktop's side of a preview: a window whose handle the saver gets with "/p". The Linux
# test program tests/wine/ runs it under Wine against the Windows program.
add_executable(preview_host wine/win/PreviewHost.cpp)
target_link_options(preview_host PRIVATE -municode)
target_link_libraries(preview_host PRIVATE gdi32)
