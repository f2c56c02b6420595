# ctest_listing(out build-folder [VARIABLE=value...]): in out, a list of the tests ctest lists in the
# build folder, run with those environment variables, one element a test: its name, TIMEOUT,
# PROCESSORS, the KELMORA_TEST_PROCESSORS of its environment and its program, separated by tabs
# (empty where it has none). ctest's JSON is read once, by ctest_listing.awk: CMake's string(JSON)
# reads the whole document again at each look-up, which made a listing of thousands of tests take
# minutes.
set(ctest_listing_awk "${CMAKE_CURRENT_LIST_DIR}/ctest_listing.awk")
function(ctest_listing out build_dir)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${CMAKE_CTEST_COMMAND} --show-only=json-v1
        COMMAND awk -f "${ctest_listing_awk}"
        WORKING_DIRECTORY "${build_dir}" OUTPUT_VARIABLE table RESULTS_VARIABLE statuses
        ERROR_VARIABLE errors)
    foreach(status ${statuses})
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "ctest cannot list the tests of ${build_dir}: ${errors}")
        endif()
    endforeach()
    string(REGEX REPLACE "\n$" "" table "${table}")
    string(REPLACE "\n" ";" table "${table}")
    set(${out} "${table}" PARENT_SCOPE)
endfunction()

# ctest_listing_fields(line name timeout processors declared program): the fields of one element.
macro(ctest_listing_fields line name timeout processors declared program)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 ${name})
    list(GET fields 1 ${timeout})
    list(GET fields 2 ${processors})
    list(GET fields 3 ${declared})
    list(GET fields 4 ${program})
endmacro()
