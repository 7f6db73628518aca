# Floating point stays exact: the game's numbers are reproduced to the bit.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)

# Our own targets (modules, test suites, benchmarks, tools) build with the strict warnings below
# as errors; third-party headers come in through imported targets, hence as system headers, and
# stay out of it. MRV_WERROR=OFF keeps the warnings but lets a build through them.
option(MRV_WERROR "Make the strict warnings of our own targets errors" ON)
set(MRV_STRICT_WARNINGS -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wpedantic)
# mrv_strict(target...): the strict warnings (and -Werror) on the sources of these targets.
# g++ 12 at -O3 (the release build) reports false overlaps in string appends and false
# uninitialised reads in moved optionals, inside the standard library's own code: they stay
# warnings there.
set(MRV_OPTIMISER_FALSE_ALARMS
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-error=restrict;-Wno-error=maybe-uninitialized>)
function(mrv_strict)
  foreach(t ${ARGN})
    target_compile_options(${t} PRIVATE ${MRV_STRICT_WARNINGS} $<$<BOOL:${MRV_WERROR}>:-Werror>
                                        "${MRV_OPTIMISER_FALSE_ALARMS}")
  endforeach()
endfunction()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# MRV_SANITIZE=ON builds everything with AddressSanitizer and UBSan; MRV_SANITIZE=thread with
# ThreadSanitizer (which cannot be combined with ASan).
set(MRV_SANITIZE OFF CACHE STRING "Sanitizers: OFF, ON (address and undefined behaviour) or thread")
# The sanitizer builds keep line tables only (-g1): their reports name functions, files and lines,
# which is all they read of the debug information, and full -g costs a quarter of the build.
if(MRV_SANITIZE STREQUAL "thread")
  add_compile_options(-g1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(MRV_SANITIZE)
  # -O1 after the build type's -O2, the level ASan's own guide suggests: a third less compile
  # time on the template-heavy API files, and the stage is mostly building.
  # No vptr check: WebKit's JavaScriptCore is built without RTTI, and when it drops a shared_ptr the
  # dynamic linker binds it to the program's checked copy of the standard library's release code,
  # which then reports every such object as of no known type and stops the program.
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

# MRV_FUZZ=ON (with clang) builds the libFuzzer targets of tools/fuzz.
option(MRV_FUZZ "Build the libFuzzer targets (clang only)" OFF)
