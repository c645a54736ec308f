# Runs inside CTest: lists the suites of one test executable and adds a test for each.
# Inputs: _skrib_binary (the executable), _skrib_label (the CTest label of its tests).
get_filename_component(_skrib_name "${_skrib_binary}" NAME)
if(NOT EXISTS "${_skrib_binary}")
  # Reported as a failing test rather than silently running nothing.
  add_test("${_skrib_name}_NOT_BUILT" "${_skrib_binary}")
  return()
endif()
execute_process(COMMAND "${_skrib_binary}" --gtest_list_tests
  OUTPUT_VARIABLE _skrib_list RESULT_VARIABLE _skrib_result ERROR_QUIET TIMEOUT 120)
if(NOT _skrib_result EQUAL 0)
  add_test("${_skrib_name}_CANNOT_LIST" "${_skrib_binary}" --gtest_list_tests)
  return()
endif()
string(REPLACE ";" "" _skrib_list "${_skrib_list}")
string(REPLACE "\n" ";" _skrib_lines "${_skrib_list}")
set(_skrib_count 0)
foreach(_skrib_line IN LISTS _skrib_lines)
  # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...");
  # case lines are indented.
  if(_skrib_line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(_skrib_suite "${CMAKE_MATCH_1}")
    add_test("${_skrib_suite}" "${_skrib_binary}" "--gtest_filter=${_skrib_suite}.*")
    # A filter that selects nothing would pass silently.
    set_tests_properties("${_skrib_suite}" PROPERTIES LABELS "${_skrib_label}" TIMEOUT 900
      FAIL_REGULAR_EXPRESSION "Running 0 tests from 0 test suites")
    math(EXPR _skrib_count "${_skrib_count} + 1")
  endif()
endforeach()
if(_skrib_count EQUAL 0)
  add_test("${_skrib_name}_HAS_NO_SUITES" "${_skrib_binary}" --gtest_list_tests)
  set_tests_properties("${_skrib_name}_HAS_NO_SUITES" PROPERTIES WILL_FAIL TRUE)
endif()
