# Checks that every test's own time limit (TIMEOUT) scales with KELMORA_TEST_TIME_SCALE, as
# ./test.sh and scripts/run_ctest.sh promise: ctest's listing at a scale of 5 gives each test
# five times its limit at 1. A test without a limit of its own takes ctest's --timeout, which
# run_ctest.sh scales (scripts/check_ctest_flags.sh checks it). A scale outside the rule (0, 101,
# 2.5, empty, text) stops ctest with a message naming it.
#   cmake -DBUILD_DIR=<build folder> -P check_time_scale.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${BUILD_DIR}")
    message(FATAL_ERROR "BUILD_DIR is not a folder: \"${BUILD_DIR}\"")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/ctest_listing.cmake")

set(factor 5)
ctest_listing(usual "${BUILD_DIR}" KELMORA_TEST_TIME_SCALE=1)
ctest_listing(scaled "${BUILD_DIR}" KELMORA_TEST_TIME_SCALE=${factor})
foreach(test IN LISTS usual)
    ctest_listing_fields("${test}" name timeout processors declared program)
    set("usual:${name}" "${timeout}") # a map by name: the two listings need not keep one order
endforeach()
set(checked 0)
set(failures "")
foreach(test IN LISTS scaled)
    ctest_listing_fields("${test}" name timeout processors declared program)
    set(key "usual:${name}")
    if(NOT DEFINED "${key}" OR "${${key}}" STREQUAL "")
        continue()
    endif()
    set(limit "${${key}}")
    math(EXPR expected "${limit} * ${factor}")
    if(NOT timeout EQUAL expected)
        string(APPEND failures "  ${name}: ${limit} s at 1, ${timeout} s at ${factor}\n")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
    message(FATAL_ERROR "ctest lists no test with a time limit of its own in ${BUILD_DIR}")
endif()
if(failures)
    message(FATAL_ERROR "Time limits that KELMORA_TEST_TIME_SCALE leaves as they are "
        "(give them through kelmora_test's TIMEOUT or kelmora_scaled_test):\n${failures}")
endif()

# A value outside the rule of scripts/time_scale.cmake stops ctest as it reads the tests, naming
# the variable, the value and the range, instead of leaving the limits as they are.
foreach(value 0 101 2.5 "" text)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "KELMORA_TEST_TIME_SCALE=${value}"
        ${CMAKE_CTEST_COMMAND} --show-only=json-v1
        WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
    string(REGEX REPLACE "[ \n]+" " " errors "${errors}") # cmake wraps its messages
    string(FIND "${errors}" "KELMORA_TEST_TIME_SCALE=\"${value}\" is refused: the time scale is a whole number from 1 to 100, or unset" said)
    if(status EQUAL 0 OR said EQUAL -1)
        string(APPEND failures "  \"${value}\": ctest ends with ${status}, saying: ${errors}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "Time scales outside the rule that ctest takes:\n${failures}")
endif()
message(STATUS "The ${checked} tests' own time limits are ${factor} times longer at a scale of ${factor}, "
    "and a scale outside the rule stops ctest")
