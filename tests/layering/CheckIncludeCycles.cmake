# cmake -DROOT=<tree> [-DLINKS=<file>] [-DEXPECT_VIOLATIONS=n] -P CheckIncludeCycles.cmake
#
# Fails when the libraries of src/ use one another in a cycle, where a library uses another when
# one of its sources includes a header of the other, whether or not it links it (the tests' own
# files, *_test.*, *_fuzz.*, *_bench.*, aside), and, given LINKS (the link file the link check
# reads), when it links the other. A library is a folder whose CMakeLists.txt makes a target
# (headers only or not); a file belongs to the nearest such folder above it (the sub-folders a
# library gathers included). Each group of libraries that reach one another is one violation,
# reported with one cycle through it and, for each step, one include (or the link) that makes it.
# An include counts however it is spelled: from the source root in quotes or angle brackets, or
# relative to the including file's folder.
# The links alone cannot show this: a library may include a header-only port of a library that
# links it, and so reach up into it without a link of its own.
# With EXPECT_VIOLATIONS it instead checks that exactly that many violations are found.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "ROOT not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(nodes "")
file(GLOB_RECURSE lists RELATIVE ${ROOT}/src ${ROOT}/src/*/CMakeLists.txt)
foreach(list ${lists})
    file(READ ${ROOT}/src/${list} text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    if(text MATCHES "(qc_library|add_library|add_executable)[ \t]*\\(")
        get_filename_component(folder ${list} DIRECTORY)
        list(APPEND nodes ${folder})
        set(node_${folder} 1)
    endif()
endforeach()

# The library of a folder under src/ (the nearest library folder at or above it), into `out`;
# empty for a folder of no library.
function(qc_owner folder out)
    if(DEFINED owner_${folder})
        set(${out} "${owner_${folder}}" PARENT_SCOPE)
        return()
    endif()
    set(at ${folder})
    set(owner "")
    while(NOT at STREQUAL "")
        if(DEFINED node_${at})
            set(owner ${at})
            break()
        endif()
        get_filename_component(at "${at}" DIRECTORY)
    endwhile()
    set(owner_${folder} "${owner}" PARENT_SCOPE)
    set(${out} "${owner}" PARENT_SCOPE)
endfunction()

foreach(node IN LISTS nodes)
    set(out_${node} "")
endforeach()
file(GLOB_RECURSE sources RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.hpp ${ROOT}/src/*.inl
     ${ROOT}/src/*.cpp ${ROOT}/src/*.c)
list(FILTER sources EXCLUDE REGEX "_(test|fuzz|bench)\\.[a-z]+$")
foreach(rel ${sources})
    get_filename_component(folder ${rel} DIRECTORY)
    qc_owner("${folder}" own)
    if(own STREQUAL "")
        continue()
    endif()
    file(STRINGS ${ROOT}/src/${rel} includes
         REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+/[^\">]+[\">]")
    foreach(line ${includes})
        string(REGEX MATCH "[\"<]([^\">]+)/[^\">/]+[\">]" match "${line}")
        set(dir "${CMAKE_MATCH_1}")
        # A path relative to the including file's folder is the folder it leads to.
        if(dir MATCHES "^\\.\\.?(/|$)")
            get_filename_component(dir "${ROOT}/src/${folder}/${dir}" ABSOLUTE)
            file(RELATIVE_PATH dir "${ROOT}/src" "${dir}")
            if(dir MATCHES "^\\.\\.")
                continue()
            endif()
        endif()
        qc_owner("${dir}" used)
        if(used STREQUAL "" OR used STREQUAL own)
            continue()
        endif()
        if(NOT DEFINED via_${own}+${used})
            list(APPEND out_${own} ${used})
            string(STRIP "${line}" line)
            set(via_${own}+${used} "src/${rel}: ${line}")
        endif()
    endforeach()
endforeach()

# A link is a use too (where no include already shows it): qc_<layer>_<name> is the library of
# the folder <layer>/<name> (sub-folders joined by "_").
if(LINKS)
    foreach(node IN LISTS nodes)
        string(REPLACE "/" "_" target "qc_${node}")
        set(folder_${target} ${node})
    endforeach()
    file(STRINGS ${LINKS} lines)
    foreach(line ${lines})
        string(REGEX MATCH "^([^:]+): (.*)$" match "${line}")
        if(NOT match OR NOT DEFINED folder_${CMAKE_MATCH_1})
            continue()
        endif()
        set(own ${folder_${CMAKE_MATCH_1}})
        set(links "${CMAKE_MATCH_2}")
        list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
        foreach(link IN LISTS links)
            if(NOT DEFINED folder_${link})
                continue()
            endif()
            set(used ${folder_${link}})
            if(NOT used STREQUAL own AND NOT DEFINED via_${own}+${used})
                list(APPEND out_${own} ${used})
                set(via_${own}+${used} "src/${own}/CMakeLists.txt: links ${link}")
            endif()
        endforeach()
    endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/GraphCycles.cmake)
qc_graph_cycles("${nodes}" cycles)
set(violations 0)
set(report "")
foreach(cycle IN LISTS cycles)
    string(REGEX MATCH "^([^|]*)\\|(.*)$" match "${cycle}")
    set(members "${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_1}")
    math(EXPR violations "${violations} + 1")
    string(APPEND report "  ${path}   (libraries of the cycle: ${members})\n")
    string(REPLACE " -> " ";" steps "${path}")
    list(LENGTH steps count)
    math(EXPR last "${count} - 2")
    foreach(at RANGE ${last})
        math(EXPR next "${at} + 1")
        list(GET steps ${at} from)
        list(GET steps ${next} to)
        string(APPEND report "      ${from} -> ${to}: ${via_${from}+${to}}\n")
    endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/FinishCheck.cmake)
qc_finish_check(${violations} "${report}" "include cycle" "the libraries include (and link) one another in no cycle")
