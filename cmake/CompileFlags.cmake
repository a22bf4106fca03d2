# Language level and compiler flags for every target of the project, on every CPU.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The same inputs must give the same game on every CPU: x86-64, arm64 and wasm. GCC fuses a * b + c
# into one multiply-add instruction where the CPU has one (aarch64) unless told not to, and the
# fused result rounds once instead of twice, so a position drifts by a last bit and a long run
# departs. Every target (game, engine, harness, tools, tests) rounds each operation on its own;
# nothing that lets the compiler change float results (-ffast-math and the like) is ever added.
add_compile_options(-ffp-contract=off)

option(SQUADRUN_WERROR "Treat warnings as errors" OFF)

add_library(squadrun_warnings INTERFACE)
target_compile_options(squadrun_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion)
if(SQUADRUN_WERROR)
  target_compile_options(squadrun_warnings INTERFACE -Werror)
endif()
