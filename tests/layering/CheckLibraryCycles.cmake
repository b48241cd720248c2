# cmake -DLINKS=<file> [-DEXPECT_VIOLATIONS=n] -P CheckLibraryCycles.cmake
#
# The file holds one line per library of the tree, "<target>: <its link libraries>;<its link
# interface>", written at generation from the targets themselves. Fails when the libraries'
# link graph has a cycle: each group of libraries that reach one another through their links
# (a strongly connected part of the graph, or a library that links itself) is one violation,
# reported with one cycle through it. A cycle means no library of it can be built, tested or
# understood without the others, and the layers above and below stop being an order.
# With EXPECT_VIOLATIONS it instead checks that exactly that many violations are found.

cmake_minimum_required(VERSION 3.25)

if(NOT LINKS)
    message(FATAL_ERROR "LINKS not set")
endif()

set(nodes "")
file(STRINGS ${LINKS} lines)
foreach(line ${lines})
    string(REGEX MATCH "^([^:]+): (.*)$" match "${line}")
    if(NOT match)
        continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    set(links "${CMAKE_MATCH_2}")
    list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
    list(REMOVE_DUPLICATES links)
    list(APPEND nodes ${target})
    set(node_${target} 1)
    set(raw_${target} ${links})
endforeach()

# Only links to libraries of the file are edges.
foreach(node IN LISTS nodes)
    set(out_${node} "")
    foreach(link IN LISTS raw_${node})
        if(DEFINED node_${link})
            list(APPEND out_${node} ${link})
        endif()
    endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/GraphCycles.cmake)
qc_graph_cycles("${nodes}" cycles)
set(violations 0)
set(report "")
foreach(cycle IN LISTS cycles)
    string(REGEX MATCH "^([^|]*)\\|(.*)$" match "${cycle}")
    math(EXPR violations "${violations} + 1")
    string(APPEND report "  ${CMAKE_MATCH_1}   (libraries of the cycle: ${CMAKE_MATCH_2})\n")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/FinishCheck.cmake)
qc_finish_check(${violations} "${report}" "library cycle" "the libraries' links form no cycle")
