# Part of `cmake --install` (see Install.cmake): copies the shipped folders into the program folder
# and links bin/quillcut to the program. Set by the caller: QC_PROGRAM_DIR (relative to the prefix)
# and QC_SHIPPED_ROOTS (the folders whose sub-folders are shipped). A sub-folder is shipped unless it
# is a resource type (a name in upper case: embedded into the program) or a folder of the build
# system (CMakeFiles, or a build folder of a sub-project: it holds cmake_install.cmake).
set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QC_PROGRAM_DIR}")
foreach(root IN LISTS QC_SHIPPED_ROOTS)
    file(GLOB entries LIST_DIRECTORIES true "${root}/*")
    list(SORT entries)
    foreach(entry IN LISTS entries)
        get_filename_component(name "${entry}" NAME)
        if(NOT IS_DIRECTORY "${entry}" OR name MATCHES "^[A-Z0-9_]+$" OR name STREQUAL "CMakeFiles"
           OR EXISTS "${entry}/cmake_install.cmake")
            continue()
        endif()
        file(INSTALL DESTINATION "${program}" TYPE DIRECTORY FILES "${entry}")
    endforeach()
endforeach()

set(link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/quillcut")
file(RELATIVE_PATH target "/prefix/bin" "/prefix/${QC_PROGRAM_DIR}/quillcut")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
file(REMOVE "${link}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
