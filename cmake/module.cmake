# mrv_module(NAME folder DEPS ...): one static library per folder of src/, from every
# .cpp it holds; headers sit beside their sources and are included as "folder/file.hpp".
# Its sources build with the strict warnings as errors (see mrv_strict) unless NOT_STRICT.
function(mrv_module name)
  cmake_parse_arguments(M "NOT_STRICT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    if(NOT M_NOT_STRICT)
      mrv_strict(${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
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
  if(NOT M_NOT_STRICT)
    mrv_strict(${exe})
  endif()
  target_compile_definitions(${exe} PRIVATE
    MRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MRV_TOOLS_DIR="${PROJECT_BINARY_DIR}/tools")
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder})
endfunction()
