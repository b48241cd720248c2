# No compiler or linker warning from the project's build: reads the log of the last build that
# scripts/setup ran (LOG) and counts each distinct "file:line:column: warning:" line whose file lies
# under src/, tools/, tests/ or bench/ of ROOT (relative paths, "../../src/..." from the build
# folder among them, count as the project's), and each distinct warning of the linker (ld, gold,
# lld, mold, or one it reports against an object file). Colours the compiler wrote into the log
# are taken off first. A log that is missing is one violation: a check that read nothing holds
# nothing. A warning from a system header is not counted here; where one shows, it is silenced
# at its include with the reason beside it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/FinishCheck.cmake)
if(NOT EXISTS "${LOG}")
    qc_finish_check(1 "  no build log at ${LOG}: scripts/setup writes it\n" "build warning" "")
    return()
endif()
# Read whole: colour codes and the non-ASCII quotes of the messages stay inside their lines.
file(READ "${LOG}" text)
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;]*[A-Za-z]" "" text "${text}")
# List-safe: a semicolon or an unpaired bracket would split or join lines.
string(REPLACE ";" "," text "${text}")
string(REPLACE "[" "(" text "${text}")
string(REPLACE "]" ")" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
list(FILTER lines INCLUDE REGEX "warning")
set(seen "")
set(report "")
set(violations 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ :]*/)?(ld|ld\\.bfd|ld\\.gold|gold|ld\\.lld|lld|mold|collect2): warning:"
       OR line MATCHES "^[^ ]+:\\([^)]*\\): warning:")
        # The linker's: the project's programs it was linking.
    elseif(line MATCHES "^([^ :]+):[0-9]+:[0-9]+: warning:")
        set(file "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^${ROOT}/" "" file "${file}")
        string(REGEX REPLACE "^(\\./|\\.\\./)+" "" file "${file}")
        if(file MATCHES "^/" OR NOT file MATCHES "^(src|tools|tests|bench)/")
            continue()
        endif()
    else()
        continue()
    endif()
    list(FIND seen "${line}" at)
    if(at EQUAL -1)
        list(APPEND seen "${line}")
        math(EXPR violations "${violations} + 1")
        string(APPEND report "  ${line}\n")
    endif()
endforeach()
qc_finish_check(${violations} "${report}" "build warning" "the last build printed no warning of the project's files")
