# CTest runs each GoogleTest suite of a test program as one test: one process per suite instead of
# one per test case saves the sanitizer runtime's start and the leak check of every case. The
# suites are listed when CTest starts (cmake/QvListSuites.cmake), never during the build.
#
# qv_test_suites(<target> PER_CASE <suites...>): each case of the named suites runs as a test of
# its own.
function(qv_test_suites target)
  cmake_parse_arguments(ARG "" "" "PER_CASE" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(QV_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(QV_SUITES_TARGET [==[${target}]==])
set(QV_SUITES_PER_CASE [==[${ARG_PER_CASE}]==])
set(QV_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QV_SUITES_CMAKE [==[${CMAKE_COMMAND}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/QvListSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
