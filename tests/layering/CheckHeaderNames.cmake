# cmake -DROOT=<tree> [-DEXPECT_VIOLATIONS=n] -P CheckHeaderNames.cmake
#
# Fails when two headers of src/, tools/, tests/ or bench/ share a file name: one concept, one
# header name, so that an include names what it means wherever it is read (the check's own
# fixtures left out).
# With EXPECT_VIOLATIONS it instead checks that exactly that many names are shared (a test of the
# check).

if(NOT ROOT)
    message(FATAL_ERROR "ROOT not set")
endif()

file(GLOB_RECURSE headers RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.hpp ${ROOT}/tools/*.h
     ${ROOT}/tools/*.hpp ${ROOT}/tests/*.h ${ROOT}/tests/*.hpp ${ROOT}/bench/*.h ${ROOT}/bench/*.hpp)
list(FILTER headers EXCLUDE REGEX "^tests/layering/fixtures/")
list(SORT headers)

set(violations 0)
set(report "")
foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    string(MD5 key "${name}")
    if(DEFINED seen_${key})
        math(EXPR violations "${violations} + 1")
        string(APPEND report "  ${name}: ${seen_${key}} and ${header}\n")
    else()
        set(seen_${key} ${header})
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/FinishCheck.cmake)
qc_finish_check(${violations} "${report}" "header name" "every header name is unique")
