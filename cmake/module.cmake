# mrv_module(NAME DEPS ...): one static library per folder of src/, from every .cpp it holds.
# Headers for other modules sit in the folder and are included as "folder/file.hpp"; headers
# only the module uses sit in folder/internal/ beside their sources. The build checks, for every
# source and header of the module, that it includes only its own headers and the public headers
# of the modules it depends on (directly or through them), and that no two of its files include
# each other: the module order is the link order.
# MRV_MODULES (set before this file is included) names the folders of src/ in dependency order;
# a folder of src/ that is not in it is an error, so that no module escapes the checks.
set(MRV_MODULE_FOLDERS ${MRV_MODULES})
file(GLOB _mrv_src_dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/src/*)
foreach(d ${_mrv_src_dirs})
  get_filename_component(f ${d} NAME)
  if(IS_DIRECTORY ${d} AND NOT f IN_LIST MRV_MODULE_FOLDERS)
    message(FATAL_ERROR "src/${f} is not in MRV_MODULES (CMakeLists.txt)")
  endif()
endforeach()

# mrv_check_includes(NAME FOLDER ROOT ALLOWED FILES [INTERNAL]): a target NAME_includes that runs
# cmake/check_includes.cmake over FILES (quoted includes read from ROOT), FOLDER being the set's
# own top folder and ALLOWED the module folders it may use.
function(mrv_check_includes name folder root allowed files)
  cmake_parse_arguments(C "INTERNAL" "" "" ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_files.txt)
  string(REPLACE ";" "\n" lines "${files}")
  file(WRITE ${list_file} "${lines}\n")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.stamp)
  string(REPLACE ";" "," allowed_arg "${allowed}")
  string(REPLACE ";" "," modules_arg "${MRV_MODULE_FOLDERS}")
  set(internal OFF)
  if(C_INTERNAL)
    set(internal ON)
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${folder} -DALLOWED=${allowed_arg} -DMODULES=${modules_arg}
            -DFILES=${list_file} -DSTAMP=${stamp} -DROOT=${root} -DINTERNAL=${internal}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${name}" VERBATIM)
  add_custom_target(${name}_includes ALL DEPENDS ${stamp})
endfunction()

# Its sources build with the strict warnings as errors (see mrv_strict) unless NOT_STRICT.
function(mrv_module name)
  cmake_parse_arguments(M "NOT_STRICT" "" "DEPS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  # The folders this module may include: its own and every module dependency's, transitively.
  set(allowed ${folder})
  foreach(dep ${M_DEPS})
    get_property(dep_allowed GLOBAL PROPERTY MRV_ALLOWED_${dep})
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY MRV_ALLOWED_${name} ${allowed})

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  if(srcs)
    # A module may have been made ahead of the others (see MRV_FIRST_MODULES): it only gains its
    # sources here.
    if(TARGET ${name})
      target_sources(${name} PRIVATE ${srcs})
    else()
      add_library(${name} STATIC ${srcs})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    if(NOT M_NOT_STRICT)
      mrv_strict(${name})
    endif()
    # A module's files build a few to a compile, as the suites' do: most of a source's compile is
    # parsing the same standard, JSON, fmt and spdlog headers. A name at file scope, even in an
    # anonymous namespace, must therefore be unique within the module's folder.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A module's compiles wait for no other module's (none generates a header another reads),
    # only its link does: all modules build side by side.
    set_target_properties(${name} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
    # g++ takes each file of such a compile for a header, and so reports a coroutine's frame that
    # holds a lambda or a file's own type as a header's type using an anonymous namespace. The
    # headers themselves keep the check: the tools and benchmarks include them one file a compile.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()

  if(srcs OR hdrs)
    mrv_check_includes(${name} ${folder} ${PROJECT_SOURCE_DIR}/src "${allowed}" "${srcs};${hdrs}")
    # The checks are part of every full build and of the program's (see src/app), not steps
    # before the module's compiles: ninja reaches such a step only in its turn in the build's
    # order, and each module's compiles would wait for the checks of all the modules below it.
    set_property(GLOBAL APPEND PROPERTY MRV_INCLUDE_CHECKS ${name}_includes)
  endif()
endfunction()

# mrv_test_suite(folder DEPS ...): one GoogleTest program per folder of tests/, strict like the
# modules unless NOT_STRICT.
function(mrv_test_suite folder)
  cmake_parse_arguments(M "NOT_STRICT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe mrv_tests_${folder})
  add_executable(${exe} ${srcs})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  # A dependency that does not exist yet (a tool still to come) is skipped.
  foreach(dep ${M_DEPS})
    if(TARGET ${dep})
      target_link_libraries(${exe} PRIVATE ${dep})
    endif()
  endforeach()
  target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gtest_main)
  # A suite's files build a few to a compile: each parses the same heavy headers (GoogleTest, JSON,
  # fmt), most of a test file's compile time.
  set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(NOT M_NOT_STRICT)
    mrv_strict(${exe})
  endif()
  target_compile_definitions(${exe} PRIVATE
    MRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MRV_TOOLS_DIR="${PROJECT_BINARY_DIR}/tools")
  # A test that hangs ends at ten minutes instead of holding CI to its limit.
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder} TIMEOUT 600)
endfunction()
