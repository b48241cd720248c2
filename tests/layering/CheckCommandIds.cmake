# cmake -DROOT=<tree> [-DEXPECT_VIOLATIONS=n] -P CheckCommandIds.cmake
#
# Fails when a command switch or message map of src/ui spells a command id as a bare number that
# src/ui/commands/CommandIds.h names: a `case 22105:` label, or the id (or either end of a range)
# of a WK_ON_... command or update entry, or a local constant (`kExit = 34829`, in a declaration
# or an enumeration) given the number of a named id, a comparison with such a number
# (`id == 25061`, `id >= 25027`), or such a number in a control table (`for (UINT id : {...})`, a
# `UINT` array or a table of `std::pair<UINT, ...>`). The name says which command is meant, and
# grep finds every handler of it. The sources listed in command_ids_pending.txt still spell some
# named ids in comparisons or tables; those two rules skip them until they are mended.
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

set(pending "")
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/command_ids_pending.txt AND NOT DEFINED EXPECT_VIOLATIONS)
    file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/command_ids_pending.txt pending REGEX "^[^#]")
endif()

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
    list(FIND pending "${source}" pending_at)
    if(pending_at EQUAL -1)
        # A comparison with a named id's number.
        string(REGEX MATCHALL "(==|!=|<=|>=|<|>)[ \t\r\n]*[0-9]+[uU]?" comparisons "${text}")
        foreach(comparison ${comparisons})
            string(REGEX REPLACE "[^0-9]*([0-9]+)[uU]?$" "\\1" id "${comparison}")
            if(DEFINED name_of_${id})
                math(EXPR violations "${violations} + 1")
                string(APPEND report "  ${source}: ${id} (${name_of_${id}}) in the comparison `${comparison}`\n")
            endif()
        endforeach()
        # A control table: the ids a loop goes over, a UINT array, a table of UINT pairs.
        string(REGEX MATCHALL
               "UINT[ \t]+[A-Za-z_0-9]*(\\[[0-9]*\\])?[ \t]*[=:][ \t\r\n]*{[^;}]*}|pair<UINT,[^>;]*>[^=;]*=[ \t\r\n]*{[^;]*}"
               tables "${text}")
        foreach(table ${tables})
            string(FIND "${table}" "{" brace)
            string(SUBSTRING "${table}" ${brace} -1 entries_text)
            # Names (and the digits inside them) are not numbers.
            string(REGEX REPLACE "[A-Za-z_][A-Za-z_0-9]*" " " entries_text "${entries_text}")
            string(REGEX MATCHALL "[0-9]+" numbers "${entries_text}")
            foreach(id ${numbers})
                if(DEFINED name_of_${id})
                    math(EXPR violations "${violations} + 1")
                    string(APPEND report "  ${source}: ${id} (${name_of_${id}}) in a control table\n")
                endif()
            endforeach()
        endforeach()
    endif()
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
