# cmake -DQCDRIVE=<qcdrive> -DREADME=<README.md> -P CheckHelp.cmake
#
# `qcdrive --help` exits 0 and lists the requests of the README's automation section, each with
# what its reply holds, and no others; `qcdrive` without a request is a usage error (2).

foreach(var QCDRIVE README)
    if(NOT ${var})
        message(FATAL_ERROR "${var} not set")
    endif()
endforeach()

execute_process(COMMAND ${QCDRIVE} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qcdrive --help exited ${rc}: ${err}")
endif()
execute_process(COMMAND ${QCDRIVE} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "^usage: qcdrive")
    message(FATAL_ERROR "qcdrive without a request exited ${rc} with '${err}', not 2 with the usage")
endif()

# Square brackets and semicolons would bend CMake's lists: both texts carry stand-ins for them.
macro(qc_plain text)
    string(REPLACE "[" "<lb>" ${text} "${${text}}")
    string(REPLACE "]" "<rb>" ${text} "${${text}}")
    string(REPLACE ";" "<sc>" ${text} "${${text}}")
endmacro()
qc_plain(help)

# Each request of the help begins a line with two spaces (its reply follows, indented further).
string(REGEX MATCHALL "\n  [a-z][^\n]*" listed "${help}")
list(LENGTH listed listed_count)
string(REGEX REPLACE "[ \n]+" " " flat_help "${help}")

file(READ ${README} readme)
qc_plain(readme)
string(FIND "${readme}" "\n## Automation\n" begin)
if(begin LESS 0)
    message(FATAL_ERROR "no Automation section in ${README}")
endif()
string(SUBSTRING "${readme}" ${begin} -1 section)
string(SUBSTRING "${section}" 1 -1 rest)
string(FIND "${rest}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)

string(REGEX MATCHALL "\n- `[^\n]*" bullets "${section}")
set(found 0)
set(missing "")
foreach(bullet ${bullets})
    string(REGEX REPLACE "^\n- `([^`]*)` — (.*)\\.$" "\\1 \\2" item "${bullet}")
    if(item STREQUAL bullet)
        continue()
    endif()
    math(EXPR found "${found} + 1")
    string(FIND "${flat_help}" " ${item} " at)
    if(at LESS 0)
        string(APPEND missing "  ${item}\n")
    endif()
endforeach()

if(found EQUAL 0)
    message(FATAL_ERROR "no requests found in the README's automation section")
endif()
if(missing)
    message(FATAL_ERROR "qcdrive --help does not list as the README does:\n${missing}")
endif()
if(NOT found EQUAL listed_count)
    message(FATAL_ERROR "the README lists ${found} requests, qcdrive --help ${listed_count}")
endif()
message(STATUS "qcdrive --help lists the README's ${found} requests")
