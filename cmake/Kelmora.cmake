# Shared compile settings and helpers for every target of the project.

add_library(kelmora_options INTERFACE)
target_compile_options(kelmora_options INTERFACE -Wall -Wextra)
# Only the project's own targets carry these options; the third-party headers (GoogleTest,
# Google Benchmark, SDL) come in through imported targets, as system headers, whose warnings the
# compiler keeps to itself.
if(KELMORA_WERROR)
    target_compile_options(kelmora_options INTERFACE -Werror)
endif()
target_include_directories(kelmora_options INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(kelmora_options INTERFACE Threads::Threads)
if((KELMORA_SANITIZE OR KELMORA_TSAN) AND KELMORA_FUZZ)
    message(FATAL_ERROR "KELMORA_FUZZ builds in its own folder, with clang, without the other sanitizers")
endif()
if(KELMORA_SANITIZE AND KELMORA_TSAN)
    message(FATAL_ERROR "KELMORA_SANITIZE and KELMORA_TSAN go in separate build folders")
endif()
if(KELMORA_SANITIZE)
    # float-cast-overflow: a floating value converted to a type that cannot hold it.
    target_compile_options(kelmora_options INTERFACE
        -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined,float-cast-overflow)
    target_link_options(kelmora_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
if(KELMORA_FUZZ)
    # Every object is instrumented for the fuzzer's coverage; only the fuzz programs link its
    # driver (fuzzer), the libraries its hooks (fuzzer-no-link).
    target_compile_options(kelmora_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(kelmora_options INTERFACE -fsanitize=address,undefined)
endif()
if(KELMORA_TSAN)
    target_compile_options(kelmora_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(kelmora_options INTERFACE -fsanitize=thread)
endif()

# The test programs' warnings. In the sanitizer build g++ 12's flow warnings read the
# instrumentation of the tests' inlined standard containers and std::function as uninitialised
# reads and out-of-bounds fills; the optimised build, without sanitizers, keeps them as errors.
# Linked after kelmora_options, so that these come after -Wall on the command line.
add_library(kelmora_test_warnings INTERFACE)
if(KELMORA_SANITIZE)
    target_compile_options(kelmora_test_warnings INTERFACE
        -Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-array-bounds)
endif()

# Code whose results must not depend on the compiler fusing multiplies and adds.
add_library(kelmora_exact_fp INTERFACE)
target_compile_options(kelmora_exact_fp INTERFACE -ffp-contract=off -fno-fast-math)

# kelmora_library(name [STATIC|OBJECT|SHARED] ALIAS Kelmora::Name LIBS ... [SOURCES ...]): a
# library of the given sources, or of every .cpp in the calling folder (not recursive), known to
# the rest of the build by its alias. Other targets link the alias, so that a misspelt or renamed
# library stops the configuration instead of silently dropping a program.
function(kelmora_library name kind)
    cmake_parse_arguments(ARG "" "ALIAS" "LIBS;SOURCES" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC kelmora_options ${ARG_LIBS})
    if(ARG_ALIAS)
        add_library(${ARG_ALIAS} ALIAS ${name})
    endif()
endfunction()

# The game's modules, one object library per folder of game/. They call each other across
# folders, so a program that links any of them links them all (Kelmora::Game).
set(KELMORA_GAME_MODULES
    Kelmora::Kernel Kelmora::KelSound Kelmora::Fonts Kelmora::KelSpr Kelmora::Cinema
    Kelmora::Warp Kelmora::Ui Kelmora::Scene3D Kelmora::Puzzles)

# kelmora_add_game_peers(out libs...): out = libs, with Kelmora::Game replaced by every game
# module (object libraries reach only the program that links them directly).
function(kelmora_add_game_peers out)
    set(libs ${ARGN})
    if("Kelmora::Game" IN_LIST libs)
        list(REMOVE_ITEM libs Kelmora::Game)
        list(APPEND libs ${KELMORA_GAME_MODULES})
        list(REMOVE_DUPLICATES libs)
    endif()
    set(${out} ${libs} PARENT_SCOPE)
endfunction()

# What every test runs with: the headless video and audio drivers, and under the sanitizers the
# leak checker's suppressions of third-party leaks (scripts/lsan.supp), so that ctest run by hand
# sees what test.sh sees.
# KELMORA_DEMO_TREES=prebuilt: a demo tree a test copies was written before the test started
# (tests/support/demo_tree_cache.h); one that was not fails the test instead of costing its time.
# KELMORA_TEST_PROCESSORS: the cores ctest counts the test as (its PROCESSORS, 1 unless given); a
# test that runs more games than that at once fails (tests/support/run_program.h).
set(KELMORA_TEST_ENVIRONMENT
    "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;KELMORA_DEMO_TREES=prebuilt;KELMORA_TEST_PROCESSORS=1")
if(KELMORA_SANITIZE)
    list(APPEND KELMORA_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
endif()

# kelmora_time_scale_code(out seconds): in out, the lines of a test include file that set
# kelmora_timeout to seconds times KELMORA_TEST_TIME_SCALE as ctest finds it when it reads the
# tests (scripts/run_ctest.sh sets it), read by scripts/time_scale.cmake: a whole number from 1 to
# 100, 1 when unset; any other value stops ctest with a message naming it. On a busy machine every
# test takes longer, and the limits are there to catch a hang.
function(kelmora_time_scale_code out seconds)
    string(CONCAT code "include([==[${CMAKE_SOURCE_DIR}/scripts/time_scale.cmake]==])\n"
        "kelmora_time_scale(kelmora_scale kelmora_refusal 1)\n"
        "if(kelmora_refusal)\n"
        "    message(FATAL_ERROR \"\${kelmora_refusal}\")\n"
        "endif()\n"
        "math(EXPR kelmora_timeout \"${seconds} * \${kelmora_scale}\")\n")
    set(${out} "${code}" PARENT_SCOPE)
endfunction()

# kelmora_test_properties(list-variable [SERIAL] [TIMEOUT seconds] [FIXTURES names...]
# [DEMO_TREES program [PREFIX prefix]] [PROCESSORS count regex...] ENVIRONMENT items...): the
# properties of the tests a gtest_discover_tests call lists in list-variable (its TEST_LIST), set
# once ctest has read them. gtest_discover_tests' own PROPERTIES flattens its arguments into one
# list, so the environment kept only its first item and the properties after it shifted; a file
# of our own, read by ctest after the discovered tests, sets them whole.
function(kelmora_test_properties list_variable)
    cmake_parse_arguments(ARG "SERIAL" "TIMEOUT;DEMO_TREES;PREFIX" "ENVIRONMENT;FIXTURES;PROCESSORS" ${ARGN})
    string(JOIN ";" environment ${ARG_ENVIRONMENT})
    set(properties "ENVIRONMENT \"${environment}\"")
    # FIXTURES: ctest runs these fixtures' setup tests first, and the tests only if they pass.
    if(ARG_FIXTURES)
        string(JOIN ";" fixtures ${ARG_FIXTURES})
        string(APPEND properties " FIXTURES_REQUIRED \"${fixtures}\"")
    endif()
    # A test without its own time limit takes the one ctest is given. Its own is scaled, when ctest
    # reads it, by KELMORA_TEST_TIME_SCALE.
    set(scale "")
    if(ARG_TIMEOUT)
        string(APPEND properties " TIMEOUT \${kelmora_timeout}")
        kelmora_time_scale_code(scale ${ARG_TIMEOUT})
    endif()
    # SERIAL: the tests run alone, never beside other tests (they load the machine on purpose).
    if(ARG_SERIAL)
        string(APPEND properties " RUN_SERIAL TRUE")
    endif()
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${list_variable}_properties.cmake")
    file(WRITE "${file}" "${scale}if(DEFINED ${list_variable})\n"
        "    set_tests_properties(\${${list_variable}} PROPERTIES ${properties})\n"
        "endif()\n")
    if(ARG_DEMO_TREES)
        kelmora_demo_tree_users(users ${ARG_DEMO_TREES} "${ARG_PREFIX}" ${list_variable})
        file(APPEND "${file}" "${users}")
    endif()
    # PROCESSORS: the tests whose names match the regex keep that many cores busy (games run side
    # by side): ctest counts them so against its -j, and starts fewer tests beside them. Their
    # environment tells the game launcher that many games may run at once.
    while(ARG_PROCESSORS)
        list(POP_FRONT ARG_PROCESSORS count regex)
        if(NOT count MATCHES "^[1-9][0-9]*$" OR regex STREQUAL "")
            message(FATAL_ERROR
                "PROCESSORS takes pairs of a count and a regex, not \"${count}\" \"${regex}\"")
        endif()
        set(counted ${ARG_ENVIRONMENT})
        list(FILTER counted EXCLUDE REGEX "^KELMORA_TEST_PROCESSORS=")
        list(APPEND counted "KELMORA_TEST_PROCESSORS=${count}")
        string(JOIN ";" counted ${counted})
        file(APPEND "${file}" "foreach(test IN LISTS ${list_variable})\n"
            "    if(test MATCHES [=[${regex}]=])\n"
            "        set_tests_properties(\"\${test}\" PROPERTIES PROCESSORS ${count}\n"
            "            ENVIRONMENT \"${counted}\")\n"
            "    endif()\n"
            "endforeach()\n")
    endwhile()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# kelmora_scaled_test(name seconds COMMAND program args... [FIXTURES_SETUP fixture] [CODE text]): a
# test with the tests' environment whose time limit is seconds times KELMORA_TEST_TIME_SCALE, as
# the discovered tests' limits are. A limit set here is a fixed number, and ctest reads a folder's
# include files before the tests add_test gave it, so the test is added by an include file of its
# own, where the scale is known. program is a target (its file) or a path. CODE: lines of that file
# run once the test is there (a list variable kelmora_scaled_test holds its name).
function(kelmora_scaled_test name seconds)
    cmake_parse_arguments(ARG "" "FIXTURES_SETUP" "COMMAND;CODE" ${ARGN})
    list(POP_FRONT ARG_COMMAND program)
    if(TARGET ${program})
        set(program "$<TARGET_FILE:${program}>")
    endif()
    set(command "[==[${program}]==]")
    foreach(argument ${ARG_COMMAND})
        string(APPEND command " [==[${argument}]==]")
    endforeach()
    string(JOIN ";" environment ${KELMORA_TEST_ENVIRONMENT})
    set(properties "ENVIRONMENT [==[${environment}]==] TIMEOUT \${kelmora_timeout}")
    if(ARG_FIXTURES_SETUP)
        string(APPEND properties " FIXTURES_SETUP [==[${ARG_FIXTURES_SETUP}]==]")
    endif()
    kelmora_time_scale_code(scale ${seconds})
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_test.cmake")
    string(CONCAT content "${scale}add_test([==[${name}]==] ${command})\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n"
        "set(kelmora_scaled_test [==[${name}]==])\n${ARG_CODE}")
    file(GENERATE OUTPUT "${file}" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# kelmora_demo_tree_users(out program prefix list-variable): in out, the lines of a test include
# file that give each test of the list the demo trees' sets it copies, as
# tests/support/demo_tree_users.txt lists them for the program ("<program> <test> <set>|<set>...",
# "-" for none; a test it does not list copies the plain tree): the fixtures of those sets, whose
# setup tests write the trees before it, and KELMORA_DEMO_TREES_REQUIRED, against which the tree
# cache checks each copy. A prefix (the processor forms') is left out of the names looked up.
function(kelmora_demo_tree_users out program prefix list_variable)
    set(users_file "${CMAKE_SOURCE_DIR}/tests/support/demo_tree_users.txt")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${users_file}")
    file(STRINGS "${users_file}" lines REGEX "^${program}\t")
    set(text "")
    foreach(line ${lines})
        string(REPLACE "\t" ";" fields "${line}")
        list(GET fields 1 test)
        list(GET fields 2 sets)
        string(APPEND text "set(\"kelmora_demo_trees:${test}\" \"${sets}\")\n")
    endforeach()
    string(LENGTH "${prefix}" prefix_length)
    string(APPEND text "foreach(test IN LISTS ${list_variable})\n"
        "    string(SUBSTRING \"\${test}\" ${prefix_length} -1 listed)\n"
        # A value-parameterised test's name ends with the value gtest prints, which the file leaves out.
        "    string(REGEX REPLACE \"  # GetParam\\\\(\\\\) = .*$\" \"\" listed \"\${listed}\")\n"
        "    set(sets plain)\n"
        "    if(DEFINED \"kelmora_demo_trees:\${listed}\")\n"
        "        set(variable \"kelmora_demo_trees:\${listed}\")\n"
        "        set(sets \"\${\${variable}}\")\n"
        "    endif()\n"
        "    set(fixtures \"\")\n"
        "    if(NOT sets STREQUAL \"-\")\n"
        "        string(REPLACE \"|\" \";\" each \"\${sets}\")\n"
        "        list(TRANSFORM each PREPEND DemoTree.)\n"
        "        set(fixtures \"\${each}\")\n"
        "    else()\n"
        "        set(sets \"\")\n"
        "    endif()\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES FIXTURES_REQUIRED \"\${fixtures}\"\n"
        "        ENVIRONMENT_MODIFICATION \"KELMORA_DEMO_TREES_REQUIRED=set:\${sets}\")\n"
        "endforeach()\n")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# kelmora_demo_tree_fixtures(out target): in out, the demo trees' fixtures when the target links
# kelmora_demo_trees, directly or through other libraries (then it copies demo trees), else
# nothing. Such a program is built after prebuild_demo_trees, whose time tells which trees its
# writers wrote.
function(kelmora_demo_tree_fixtures out target)
    set(${out} "" PARENT_SCOPE)
    set(queue ${target})
    set(seen "")
    while(queue)
        list(POP_FRONT queue library)
        if(NOT TARGET "${library}")
            continue()
        endif()
        get_target_property(aliased "${library}" ALIASED_TARGET)
        if(aliased)
            set(library ${aliased})
        endif()
        if(library IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${library})
        if(library STREQUAL "kelmora_demo_trees")
            add_dependencies(${target} prebuild_demo_trees)
            get_property(fixtures GLOBAL PROPERTY KELMORA_DEMO_TREE_FIXTURES)
            set(${out} ${fixtures} PARENT_SCOPE)
            return()
        endif()
        get_target_property(type ${library} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(libraries ${library} LINK_LIBRARIES)
            if(libraries)
                list(APPEND queue ${libraries})
            endif()
        endif()
        get_target_property(libraries ${library} INTERFACE_LINK_LIBRARIES)
        if(libraries)
            list(APPEND queue ${libraries})
        endif()
    endwhile()
endfunction()

# kelmora_test(name [SERIAL] [TIMEOUT seconds] [PROCESSORS count regex...] LIBS ...): one
# GoogleTest program of every .cpp in the calling folder, registered with CTest.
function(kelmora_test name)
    cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "LIBS;SOURCES;PROCESSORS" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    set(properties ENVIRONMENT ${KELMORA_TEST_ENVIRONMENT})
    if(ARG_TIMEOUT)
        list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_SERIAL)
        list(APPEND properties SERIAL)
    endif()
    if(ARG_PROCESSORS)
        list(APPEND properties PROCESSORS ${ARG_PROCESSORS})
    endif()
    kelmora_add_game_peers(ARG_LIBS ${ARG_LIBS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kelmora_options kelmora_test_warnings kelmora_test_support
        ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
    kelmora_demo_tree_fixtures(fixtures ${name})
    if(fixtures)
        list(APPEND properties DEMO_TREES ${name})
    endif()
    kelmora_test_properties(${name}_TESTS ${properties})
endfunction()

# kelmora_test_per_form(name [FILTER gtest-filter] [TIMEOUT seconds] FORMS value...): the tests of
# a program holding processor forms once more under each KELMORA_CPU value (a made-up processor,
# a cap on this machine's vector level, or both: "k6-2", ":sse2", "pentium3:plain"), named with
# the value as prefix, so that the choices the tests leave to the processor reach every form.
function(kelmora_test_per_form name)
    cmake_parse_arguments(ARG "" "FILTER;TIMEOUT" "FORMS" ${ARGN})
    if(NOT ARG_FILTER)
        set(ARG_FILTER "*")
    endif()
    foreach(form ${ARG_FORMS})
        string(REGEX REPLACE "^:" "" prefix "${form}")
        string(MAKE_C_IDENTIFIER "${name}_${prefix}_${ARG_FILTER}" list_variable)
        set(properties ENVIRONMENT ${KELMORA_TEST_ENVIRONMENT} "KELMORA_CPU=${form}")
        if(ARG_TIMEOUT)
            list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
        endif()
        gtest_discover_tests(${name} TEST_PREFIX "${prefix}:" DISCOVERY_TIMEOUT 60
            TEST_FILTER "${ARG_FILTER}" TEST_LIST ${list_variable})
        kelmora_demo_tree_fixtures(fixtures ${name})
        if(fixtures)
            list(APPEND properties DEMO_TREES ${name} PREFIX "${prefix}:")
        endif()
        kelmora_test_properties(${list_variable} ${properties})
    endforeach()
endfunction()

# kelmora_bench(name LIBS ...): one Google Benchmark program from name.cpp.
function(kelmora_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    kelmora_add_game_peers(ARG_LIBS ${ARG_LIBS})
    add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE kelmora_options ${ARG_LIBS} benchmark::benchmark)
    # Every benchmark also runs as a test, each case for one short round: a smoke run, not a
    # timing, so that a benchmark that hangs or crashes fails the suite.
    # Its limit, like every test's, is a usual time that ./test.sh scales.
    if(KELMORA_TESTS)
        # A benchmark that links the tree cache requires the sets it copies, as
        # tests/support/demo_tree_users.txt lists them for its test Bench.<name> (the lines a
        # discovered test's properties file holds, run where the test is added); one that does not
        # copies no tree, and no tree is written before it.
        set(users "")
        kelmora_demo_tree_fixtures(fixtures ${name})
        if(fixtures)
            kelmora_demo_tree_users(users ${name} "" kelmora_scaled_test)
        endif()
        kelmora_scaled_test(Bench.${name} 900 COMMAND ${name} --benchmark_min_time=0 CODE "${users}")
    endif()
endfunction()
