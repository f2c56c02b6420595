# Checks that the game launcher of the tests knows the cores ctest counts each test as. The launcher
# (testing_support::RunProgram) counts the games running at once in a test's process, whatever
# starts them (a thread, a task, ExpectSameViews or any helper of a helper), and fails the test
# when they outnumber its KELMORA_TEST_PROCESSORS: a test that runs games side by side without
# PROCESSORS (given where its program is registered, tests/e2e/CMakeLists.txt) fails itself,
# naming it, so that ctest never starts other tests on the cores its games use. No list of tests
# or pattern of sources can miss one. The bound holds only where the environment gives it: this
# check names every test of a program of the build whose environment does not give it, or gives
# another number than its PROCESSORS. It reads ctest's listing once.
#   cmake -DBUILD_DIR=<build folder> -P check_side_by_side_processors.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${BUILD_DIR}")
    message(FATAL_ERROR "BUILD_DIR is not a folder: \"${BUILD_DIR}\"")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/ctest_listing.cmake")

ctest_listing(tests "${BUILD_DIR}")
get_filename_component(build "${BUILD_DIR}" REALPATH)
set(checked 0)
set(failures "")
foreach(test IN LISTS tests)
    ctest_listing_fields("${test}" name timeout processors declared program)
    # Scripts and system programs start no game through the launcher.
    if(NOT program MATCHES "^${build}/")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(processors STREQUAL "")
        set(processors 1)
    endif()
    if(declared STREQUAL "")
        string(APPEND failures "  ${name}: its environment gives no KELMORA_TEST_PROCESSORS\n")
    elseif(NOT declared EQUAL processors)
        string(APPEND failures
            "  ${name}: KELMORA_TEST_PROCESSORS=${declared} in its environment, PROCESSORS ${processors}\n")
    endif()
endforeach()
if(checked EQUAL 0)
    message(FATAL_ERROR "ctest lists no test of a program of ${BUILD_DIR}: the listing was not read")
endif()
if(failures)
    message(FATAL_ERROR "Tests whose games the launcher cannot hold to the cores ctest counts them "
        "as (give them the tests' environment, and PROCESSORS through kelmora_test):\n${failures}")
endif()
message(STATUS "${checked} tests of the build's programs tell the game launcher the cores ctest counts them as")
