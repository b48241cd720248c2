# cmake -DROOT=<tree> [-DEXPECT_VIOLATIONS=n] -P CheckCommandIds.cmake
#
# Fails when a command switch or message map of src/ui spells a command id as a bare number that
# src/ui/commands/CommandIds.h names: a `case 22105:` label, or the id (or either end of a range)
# of a WK_ON_... command or update entry, or a local constant (`kExit = 34829`, in a declaration
# or an enumeration) given the number of a named id. The name says which command is meant, and
# grep finds every handler of it.
# With EXPECT_VIOLATIONS it instead checks that exactly that many bare ids are found (a test of the
# check).

if(NOT ROOT)
    message(FATAL_ERROR "ROOT not set")
endif()

set(header ${ROOT}/src/ui/commands/CommandIds.h)
if(NOT EXISTS ${header})
    message(FATAL_ERROR "${header} not found")
endif()
file(STRINGS ${header} lines REGEX "constexpr UINT ID_[A-Z0-9_]+ = [0-9]+;")
foreach(line ${lines})
    string(REGEX REPLACE ".*constexpr UINT (ID_[A-Z0-9_]+) = ([0-9]+);.*" "\\2;\\1" pair "${line}")
    list(GET pair 0 id)
    list(GET pair 1 name)
    set(name_of_${id} ${name})
endforeach()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/ui/*.cpp ${ROOT}/src/ui/*.h)
list(REMOVE_ITEM sources src/ui/commands/CommandIds.h)
list(SORT sources)

set(violations 0)
set(report "")
foreach(source ${sources})
    file(READ ${ROOT}/${source} text)
    string(REGEX MATCHALL "case [0-9]+:" cases "${text}")
    string(REGEX MATCHALL
           "WK_ON_[A-Z_]*(COMMAND|UPDATE)[A-Z_]*\\([ \t\r\n]*[A-Za-z_0-9:]+([ \t\r\n]*,[ \t\r\n]*[A-Za-z_0-9:]+)?"
           entries "${text}")
    # A local constant spelled with a named id's number: `kName = 34829`.
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])k[A-Z][A-Za-z0-9_]*[ \t]*=[ \t]*[0-9]+" constants "${text}")
    foreach(constant ${constants})
        string(REGEX REPLACE "^[^k]*(k[A-Za-z0-9_]*)[ \t]*=[ \t]*([0-9]+)$" "\\1;\\2" pair "${constant}")
        list(GET pair 0 local)
        list(GET pair 1 id)
        if(DEFINED name_of_${id})
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${source}: ${id} (${name_of_${id}}) as the local constant ${local}\n")
        endif()
    endforeach()
    foreach(use ${cases} ${entries})
        string(REGEX REPLACE "^[A-Z_a-z]+[ (\t\r\n]*" "" args "${use}")
        string(REGEX REPLACE "[ \t\r\n:]" "" args "${args}")
        string(REPLACE "," ";" args "${args}")
        foreach(id ${args})
            if(id MATCHES "^[0-9]+$" AND DEFINED name_of_${id})
                math(EXPR violations "${violations} + 1")
                string(APPEND report "  ${source}: ${id} (${name_of_${id}}) in `${use}`\n")
            endif()
        endforeach()
    endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/FinishCheck.cmake)
qc_finish_check(${violations} "${report}" "bare command id" "every named command id is used by name")
