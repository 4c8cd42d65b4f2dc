# Included before any target when NORVIK_FUZZ is on: every library is built with libFuzzer's
# coverage instrumentation and ASan/UBSan, so the fuzzer sees the code it drives.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "NORVIK_FUZZ needs clang and libFuzzer: configure with "
                      "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
