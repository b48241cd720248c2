# The linker and the debug information, for every target of the tree.
#
# QC_LINKER: "auto" takes mold, then lld, when the compiler links with it (both are Debian packages
# of scripts/packages.txt); "mold", "lld", "gold" or "bfd" asks for that one (an error when it does
# not link); "default" leaves the compiler's choice. Either links the same programs, several times
# faster than the default linker on this tree's large programs.
#
# QC_SPLIT_DWARF: the debug information stays in a .dwo file beside each object instead of being
# copied into every program that links the object (-gsplit-dwarf); programs keep the line tables
# and carry an index for the debugger when the linker writes one. The information is the same; gdb
# reads it from the .dwo files of the build tree.
include(CheckLinkerFlag)

set(QC_LINKER "auto" CACHE STRING "Linker: auto, mold, lld, gold, bfd or default")
set_property(CACHE QC_LINKER PROPERTY STRINGS auto mold lld gold bfd default)
option(QC_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" OFF)

set(QC_LINKER_IN_USE default)
if(QC_LINKER STREQUAL "auto")
    foreach(candidate mold lld)
        check_linker_flag(CXX "-fuse-ld=${candidate}" QC_LINKS_WITH_${candidate})
        if(QC_LINKS_WITH_${candidate})
            set(QC_LINKER_IN_USE ${candidate})
            break()
        endif()
    endforeach()
    if(QC_LINKER_IN_USE STREQUAL "default")
        message(STATUS "Linker: neither mold nor lld links here; the compiler's default linker is used")
    endif()
elseif(NOT QC_LINKER STREQUAL "default")
    check_linker_flag(CXX "-fuse-ld=${QC_LINKER}" QC_LINKS_WITH_${QC_LINKER})
    if(NOT QC_LINKS_WITH_${QC_LINKER})
        message(FATAL_ERROR "QC_LINKER=${QC_LINKER}: the compiler does not link with -fuse-ld=${QC_LINKER}")
    endif()
    set(QC_LINKER_IN_USE ${QC_LINKER})
endif()
if(NOT QC_LINKER_IN_USE STREQUAL "default")
    add_link_options(-fuse-ld=${QC_LINKER_IN_USE})
    message(STATUS "Linker: ${QC_LINKER_IN_USE}")
endif()

if(QC_SPLIT_DWARF)
    # Compressed (-gz) in the objects, the .dwo files and the programs alike; gdb reads them as
    # they are. The index is built from the public names (-ggnu-pubnames), which it replaces.
    add_compile_options(-gsplit-dwarf -ggnu-pubnames -gz)
    add_link_options(-gz)
    if(QC_LINKER_IN_USE MATCHES "^(mold|lld|gold)$")
        add_link_options(-Wl,--gdb-index)
    endif()
endif()

# Start-up symbol lookup (QC_RUNTIMES_FIRST): the dynamic loader resolves every symbol a program
# and its libraries import by walking the loaded libraries breadth-first from the program, and
# most imports are of the C and C++ runtimes, which the linker otherwise names last. Naming them
# first ends most walks at their head: a test program that loads the window libraries starts in
# three quarters of the time. libm stays ahead of libc, as before, for the few names both define.
# Sanitizer runtimes must come first themselves, so those builds keep the linker's order.
option(QC_RUNTIMES_FIRST "Name the C and C++ runtimes first among each program's libraries" ON)
if(QC_RUNTIMES_FIRST AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize")
    add_link_options(-l:libm.so.6 -l:libc.so.6 -lstdc++ -lgcc_s)
endif()
