# cmake -DROOT=<tree> [-DEXPECT_VIOLATIONS=n] -P CheckIncludes.cmake
#
# Fails when
#  - a source (a test beside it included) includes a header of a higher layer of src/, or a model
#    library includes a higher model library (the orders of cmake/Layers.cmake), or src/model holds
#    a library that order does not name;
#  - a CMakeLists.txt of src/ links a library of a higher layer or a higher model library (test
#    dependencies included);
#  - a source outside src/platform/window/wx/ (the backend and its web browser control; and
#    src/app/main.cpp) includes <wx/...>, <gtk/...>, <gdk/...> or <webkit2/...>;
#  - a source of a library below src/ui/ includes a window-layer header (platform/window/... or wk/...);
#  - a CMakeLists.txt outside src/platform/window/wx/ and src/app/ pulls in
#    wxWidgets, GTK or WebKit, or one below src/ui/ links a window-layer target;
#  - a window-layer header marked "// wk: window-free" (the data halves of the controls, used without a
#    window) includes a window-layer header that is not marked so.
#  - a library outside src/platform/imagekit/ links a still-picture codec (libpng, libjpeg, libtiff, giflib,
#    libwebp): pictures are decoded and encoded by the image kit alone (tests may use them for fixtures).
# With EXPECT_VIOLATIONS it instead checks that exactly that many violations are found (a test of the check).

if(NOT ROOT)
    message(FATAL_ERROR "ROOT not set")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Layers.cmake)

set(violations 0)
set(report "")

# The rank of a library: its layer's place in QC_LAYERS times 100, plus its place in
# QC_MODEL_ORDER inside the model (-1 there for a library the order does not name). Empty for what
# is not a layer of src/.
function(qc_rank_of layer library out)
    list(FIND QC_LAYERS "${layer}" at)
    if(at LESS 0)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    math(EXPR rank "${at} * 100")
    if(layer STREQUAL "model" AND NOT library STREQUAL "")
        list(FIND QC_MODEL_ORDER "${library}" inner)
        if(inner LESS 0)
            set(${out} "unknown" PARENT_SCOPE)
            return()
        endif()
        math(EXPR rank "${rank} + ${inner}")
    endif()
    set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The rank of a file's own library from its path under src/.
function(qc_rank_of_path rel out)
    string(REGEX MATCH "^src/([^/]+)/([^/]*)/" match "${rel}")
    if(NOT match)
        string(REGEX MATCH "^src/([^/]+)/" match "${rel}")
    endif()
    qc_rank_of("${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" rank)
    set(${out} "${rank}" PARENT_SCOPE)
endfunction()

file(GLOB modelLibraries LIST_DIRECTORIES true RELATIVE ${ROOT}/src/model ${ROOT}/src/model/*)
foreach(library ${modelLibraries})
    if(IS_DIRECTORY ${ROOT}/src/model/${library})
        list(FIND QC_MODEL_ORDER "${library}" at)
        if(at LESS 0)
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  src/model/${library}: a model library missing from QC_MODEL_ORDER\n")
        endif()
    endif()
endforeach()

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
    qc_rank_of_path("${rel}" ownRank)
    foreach(line ${includes})
        if(ownRank MATCHES "^[0-9]+$" AND line MATCHES "\"([a-z]+)/([a-z0-9_]+)/")
            qc_rank_of("${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" includedRank)
            if(includedRank MATCHES "^[0-9]+$" AND includedRank GREATER ownRank)
                math(EXPR violations "${violations} + 1")
                string(APPEND report "  ${rel}: includes a higher layer: ${line}\n")
            endif()
        endif()
        if(NOT toolkitAllowed AND line MATCHES "<(wx|gtk|gdk|webkit2)/")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: toolkit header outside the wx backend: ${line}\n")
        endif()
        if(NOT windowAllowed AND line MATCHES "[<\"](platform/window/|wk/)")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: window-layer header below the window code: ${line}\n")
        endif()
    endforeach()
    if(rel MATCHES "^src/platform/window/")
        file(STRINGS ${ROOT}/${rel} marker REGEX "^// wk: window-free")
        if(marker)
            foreach(line ${includes})
                if(line MATCHES "[<\"](platform/window/[^\">]+)[\">]")
                    set(included ${CMAKE_MATCH_1})
                    set(includedMarker "")
                    if(EXISTS ${ROOT}/src/${included})
                        file(STRINGS ${ROOT}/src/${included} includedMarker REGEX "^// wk: window-free")
                    endif()
                    if(NOT includedMarker)
                        math(EXPR violations "${violations} + 1")
                        string(APPEND report "  ${rel}: window-free header includes ${included}\n")
                    endif()
                endif()
            endforeach()
        endif()
    endif()
endforeach()

file(GLOB_RECURSE lists RELATIVE ${ROOT} ${ROOT}/src/CMakeLists.txt ${ROOT}/src/*/CMakeLists.txt)
foreach(rel ${lists})
    file(READ ${ROOT}/${rel} text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")  # comments may mention anything
    if(NOT rel MATCHES "^src/platform/window/wx/" AND NOT rel MATCHES "^src/app/")
        if(text MATCHES "wxWidgets|wx-config|gtk\\+-3\\.0|GTK3|webkit2gtk")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: pulls in the toolkit\n")
        endif()
    endif()
    if(NOT rel MATCHES "^src/platform/imagekit/")
        string(REGEX MATCHALL "(qc_library|target_link_libraries)\\([^)]*\\)" calls "${text}")
        foreach(call ${calls})
            if(call MATCHES "_test[ \t\n]" OR NOT call MATCHES "PNG::|JPEG::|TIFF::|GIF::|libwebp|libpng|libjpeg")
                continue()
            endif()
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: links a picture codec outside the image kit\n")
        endforeach()
    endif()
    if(NOT rel MATCHES "^src/platform/window/" AND NOT rel MATCHES "^src/ui/" AND NOT rel MATCHES "^src/app/")
        if(text MATCHES "qc_platform_window")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${rel}: links the window layer\n")
        endif()
    endif()
    qc_rank_of_path("${rel}" ownRank)
    if(ownRank MATCHES "^[0-9]+$")
        string(REGEX MATCHALL "qc_[a-z]+_[a-z0-9]+" targets "${text}")
        list(REMOVE_DUPLICATES targets)
        foreach(target ${targets})
            string(REGEX MATCH "^qc_([a-z]+)_([a-z0-9]+)" match "${target}")
            qc_rank_of("${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" linkedRank)
            if(linkedRank MATCHES "^[0-9]+$" AND linkedRank GREATER ownRank)
                math(EXPR violations "${violations} + 1")
                string(APPEND report "  ${rel}: links a higher layer: ${target}\n")
            endif()
        endforeach()
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/FinishCheck.cmake)
qc_finish_check(${violations} "${report}" "include-rule" "include rules hold for ${ROOT}")
