# The one reader of KELMORA_TEST_TIME_SCALE, the factor by which every test's time limit (and
# that of each program a test starts) is multiplied: a whole number from 1 to 100. Unset, it is
# the caller's default; any other value (empty, 0, 101, 2.5, text) is refused with a message
# naming the variable and the range, never replaced by the default.
#   include(): kelmora_time_scale(out refusal default), in ctest's test files as ctest reads them
#   (cmake/Kelmora.cmake writes them).
#   cmake [-DUNSET=n] -P time_scale.cmake: prints the factor (n, else 1, when the variable is
#   unset) or the refusal, for scripts/run_ctest.sh.
# The test programs' launcher (tests/support/run_program.h) takes the pattern and the range from
# here, through a file the build writes; scripts/time_scale.sh, for ./test.sh before cmake is
# installed, reads them from the two lines below, which keep their one-line form.
set(KELMORA_TIME_SCALE_PATTERN "^([1-9][0-9]?|100)$")
set(KELMORA_TIME_SCALE_RANGE "a whole number from 1 to 100, or unset")

# kelmora_time_scale(out refusal default): in out the factor, or "" with in refusal the message
# that refuses the value ("" when it is taken).
function(kelmora_time_scale out refusal default)
    set(${refusal} "" PARENT_SCOPE)
    if(NOT DEFINED ENV{KELMORA_TEST_TIME_SCALE})
        set(${out} "${default}" PARENT_SCOPE)
        return()
    endif()
    set(value "$ENV{KELMORA_TEST_TIME_SCALE}")
    if(value MATCHES "${KELMORA_TIME_SCALE_PATTERN}")
        set(${out} "${value}" PARENT_SCOPE)
        return()
    endif()
    set(${out} "" PARENT_SCOPE)
    set(${refusal} "KELMORA_TEST_TIME_SCALE=\"${value}\" is refused: the time scale is ${KELMORA_TIME_SCALE_RANGE}"
        PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT DEFINED UNSET)
        set(UNSET 1)
    endif()
    kelmora_time_scale(scale refusal "${UNSET}")
    # On standard output, whole: a message of cmake's own would be wrapped and prefixed.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${scale}${refusal}")
endif()
