# Run by CTest at its start for one test program (see QvTestSuites.cmake): lists the program's
# cases and adds a test per suite, or per case for the suites named so.
if(NOT EXISTS "${QV_SUITES_EXE}")
  add_test("${QV_SUITES_TARGET}.NOT_BUILT" "${QV_SUITES_EXE}")
  return()
endif()
execute_process(COMMAND "${QV_SUITES_EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_error RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  # A program that cannot list its cases fails as a test of its own, with what it printed.
  add_test("${QV_SUITES_TARGET}.LIST_FAILED" "${QV_SUITES_CMAKE}" -E echo "${listing}${listing_error}")
  set_tests_properties("${QV_SUITES_TARGET}.LIST_FAILED" PROPERTIES WILL_FAIL TRUE)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND QV_SUITES_PER_CASE "${suite}" per_case)
    if(per_case EQUAL -1)
      list(APPEND suites "${suite}")
      set("cases_${suite}" 0)
    endif()
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)" AND NOT suite STREQUAL "")
    set(case "${CMAKE_MATCH_1}")
    list(FIND QV_SUITES_PER_CASE "${suite}" per_case)
    if(per_case EQUAL -1)
      math(EXPR "cases_${suite}" "${cases_${suite}} + 1")
    elseif(NOT case MATCHES "^DISABLED_")
      add_test("${suite}.${case}" "${QV_SUITES_EXE}" "--gtest_filter=${suite}.${case}")
      set_tests_properties("${suite}.${case}" PROPERTIES WORKING_DIRECTORY "${QV_SUITES_DIR}" TIMEOUT 300 COST 10
                           SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test")
    endif()
  endif()
endforeach()
foreach(s IN LISTS suites)
  add_test("${s}" "${QV_SUITES_EXE}" "--gtest_filter=${s}.*")
  # A suite's time is the sum of its cases'; each case keeps the 300 s it had on its own. The
  # suites with the most cases start first, so that no long one is left to run alone at the end.
  set_tests_properties("${s}" PROPERTIES WORKING_DIRECTORY "${QV_SUITES_DIR}" TIMEOUT 1800
                       COST "${cases_${s}}")
endforeach()
