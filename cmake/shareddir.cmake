# NORVIK_SHARED_DIR: the shared folder beside the checkout (test data, the Windows SDK and its
# toolchain, third-party licences). Read by the top CMakeLists.txt and by the Windows toolchain
# wrapper, which CMake reads before the project. The scripts pass the folder they use.
if(NOT DEFINED NORVIK_SHARED_DIR AND DEFINED ENV{NORVIK_SHARED_DIR})
  set(NORVIK_SHARED_DIR "$ENV{NORVIK_SHARED_DIR}")
endif()
if(NOT DEFINED NORVIK_SHARED_DIR)
  get_filename_component(NORVIK_SHARED_DIR "${CMAKE_CURRENT_LIST_DIR}/../../shared" ABSOLUTE)
endif()
set(NORVIK_SHARED_DIR "${NORVIK_SHARED_DIR}" CACHE PATH
    "The shared folder beside the checkout: testdata/, windows/")
