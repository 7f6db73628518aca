# Floating point stays exact: the game's numbers are reproduced to the bit.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# MRV_SANITIZE=ON builds everything with AddressSanitizer and UBSan.
option(MRV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(MRV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# MRV_FUZZ=ON (with clang) builds the libFuzzer targets of tools/fuzz.
option(MRV_FUZZ "Build the libFuzzer targets (clang only)" OFF)
