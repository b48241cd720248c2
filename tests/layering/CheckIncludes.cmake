# cmake -DROOT=<tree> [-DEXPECT_VIOLATIONS=n] -P CheckIncludes.cmake
#
# Fails when
#  - a source outside src/platform/window/wx/ (and src/app/main.cpp) includes <wx/...>, <gtk/...> or <gdk/...>;
#  - a source of a library below src/ui/ includes a window-layer header (platform/window/... or wk/...);
#  - a CMakeLists.txt outside src/platform/window/wx/ and src/app/ pulls in wxWidgets or GTK, or one below
#    src/ui/ links a window-layer target.
# With EXPECT_VIOLATIONS it instead checks that exactly that many violations are found (a test of the check).

if(NOT ROOT)
    message(FATAL_ERROR "ROOT not set")
endif()

set(violations 0)
set(report "")

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.hpp ${ROOT}/src/*.cpp ${ROOT}/src/*.c)
foreach(rel ${sources})
    file(STRINGS ${ROOT}/${rel} includes REGEX "^[ \t]*#[ \t]*include")
    set(toolkitAllowed FALSE)
    if(rel MATCHES "^src/platform/window/wx/" OR rel STREQUAL "src/app/main.cpp")
        set(toolkitAllowed TRUE)
    endif()
    set(windowAllowed FALSE)
    if(rel MATCHES "^src/platform/window/" OR rel MATCHES "^src/ui/" OR rel MATCHES "^src/app/")
        set(windowAllowed TRUE)
    endif()
    foreach(line ${includes})
        if(NOT toolkitAllowed AND line MATCHES "<(wx|gtk|gdk)/")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: toolkit header outside the wx backend: ${line}\n")
        endif()
        if(NOT windowAllowed AND line MATCHES "[<\"](platform/window/|wk/)")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: window-layer header below the window code: ${line}\n")
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE lists RELATIVE ${ROOT} ${ROOT}/src/CMakeLists.txt ${ROOT}/src/*/CMakeLists.txt)
foreach(rel ${lists})
    file(READ ${ROOT}/${rel} text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")  # comments may mention anything
    if(NOT rel MATCHES "^src/platform/window/wx/" AND NOT rel MATCHES "^src/app/")
        if(text MATCHES "wxWidgets|wx-config|gtk\\+-3\\.0|GTK3")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: pulls in the toolkit\n")
        endif()
    endif()
    if(NOT rel MATCHES "^src/platform/window/" AND NOT rel MATCHES "^src/ui/" AND NOT rel MATCHES "^src/app/")
        if(text MATCHES "qc_platform_window")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: links the window layer\n")
        endif()
    endif()
endforeach()

if(DEFINED EXPECT_VIOLATIONS)
    if(NOT violations EQUAL EXPECT_VIOLATIONS)
        message(FATAL_ERROR "expected ${EXPECT_VIOLATIONS} violations, found ${violations}:\n${report}")
    endif()
    message(STATUS "found the ${violations} expected violations")
    return()
endif()
if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include-rule violation(s):\n${report}")
endif()
message(STATUS "include rules hold for ${ROOT}")
