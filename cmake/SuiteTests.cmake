# Registers a GoogleTest executable with CTest as one test per test suite (fixture), not one per
# case: each process start costs about half a second under the sanitizers, and the cases of one
# suite share their fixture anyway. The list is read from the built executable when CTest runs,
# so a new case or suite needs no new CMake run.
set(_skrib_suite_discovery ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsDiscover.cmake)

function(skrib_add_suite_tests target label)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(_skrib_binary [==[$<TARGET_FILE:${target}>]==])
set(_skrib_label [==[${label}]==])
include([==[${_skrib_suite_discovery}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
