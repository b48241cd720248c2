# Runs when CTest reads the test list (see qc_discover_test_suites in Quillcut.cmake): lists the
# cases of one GoogleTest program and writes one CTest test per suite, "<program>:<Suite>.*" (two
# programs may hold suites of one name), that runs the suite's cases in one process. A suite whose
# cases are all disabled is registered as a disabled test, as a disabled case is; a suite that mixes
# both runs its enabled cases, as the program does.
#
# qc_write_suite_tests(EXECUTABLE <path> WORKING_DIR <dir> CTEST_FILE <file> TEST_LIST <variable>
#                      TIMEOUT <seconds> DISCOVERY_TIMEOUT <seconds>)

function(qc_write_suite_tests)
    cmake_parse_arguments(S "" "EXECUTABLE;WORKING_DIR;CTEST_FILE;TEST_LIST;TIMEOUT;DISCOVERY_TIMEOUT" "" ${ARGN})
    execute_process(
        COMMAND "${S_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${S_WORKING_DIR}"
        TIMEOUT ${S_DISCOVERY_TIMEOUT}
        OUTPUT_VARIABLE output
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        string(REPLACE "\n" "\n    " output "${output}")
        message(FATAL_ERROR "Listing the tests of ${S_EXECUTABLE} failed (${result}):\n    ${output}")
    endif()
    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")

    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
        if(line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^  ")
            # "Suite." or "Prefix/Suite/0.  # TypeParam = ..."
            string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
            list(APPEND suites "${suite}")
            set(enabled_${suite} FALSE)
        else()
            string(STRIP "${line}" name)
            if(NOT name MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_|/DISABLED_")
                set(enabled_${suite} TRUE)
            endif()
        endif()
    endforeach()

    get_filename_component(program "${S_EXECUTABLE}" NAME)
    set(script "")
    set(names "")
    foreach(suite IN LISTS suites)
        set(name "${program}:${suite}.*")
        list(APPEND names "${name}")
        string(APPEND script
            "add_test([==[${name}]==] [==[${S_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${S_WORKING_DIR}]==]"
            " TIMEOUT ${S_TIMEOUT})\n")
        if(NOT enabled_${suite})
            string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
    endforeach()
    string(APPEND script "set(${S_TEST_LIST} [==[${names}]==])\n")
    file(WRITE "${S_CTEST_FILE}" "${script}")
endfunction()
