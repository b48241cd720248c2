# Unity builds (QC_UNITY_BUILD): each target compiles its sources in batches, one compiler run per
# batch, so the headers they share are read once a batch instead of once a file. Sources that cannot
# share a translation unit with their neighbours (helpers of the same name in anonymous namespaces,
# macros that leak) are listed in cmake/UnityApart.txt as "<target> <source>" and compile alone.
# Folders of bit-exact vector code build file by file whatever the option says.

function(qc_apply_unity_exclusions)
    file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/UnityApart.txt" lines REGEX "^[^#]")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^([^ ]+) +([^ ]+)$" ok "${line}")
        if(NOT ok)
            message(FATAL_ERROR "cmake/UnityApart.txt: cannot read \"${line}\"")
        endif()
        set(target "${CMAKE_MATCH_1}")
        set(source "${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_2}")
        if(TARGET ${target})
            set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
