# The Windows cross build (CMakePresets.json's "win"): the MinGW-w64 toolchain file of the
# shared folder, found through NORVIK_SHARED_DIR. The Qt SDK is the one unpacked into the
# build folder (scripts/windows.sh does that) unless NORVIK_WINDOWS_SDK names another.
include("${CMAKE_CURRENT_LIST_DIR}/shareddir.cmake")
if(NOT NORVIK_WINDOWS_SDK AND NOT DEFINED ENV{NORVIK_WINDOWS_SDK})
  set(NORVIK_WINDOWS_SDK "${CMAKE_BINARY_DIR}/sdk")
endif()
include("${NORVIK_SHARED_DIR}/windows/mingw-w64-x86_64.cmake")
# CMake's own test projects read this file again; they get the same folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NORVIK_SHARED_DIR NORVIK_WINDOWS_SDK)
