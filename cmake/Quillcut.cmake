# Build helpers shared by every library of the tree.
#
# qc_library(<name> [HEADER_ONLY] [FOLDERS <sub-folders...>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#   Makes the static library qc_<layer>_<name> (layer = the folder under src/) from the *.cpp files of the
#   current folder, leaving out *_test.cpp and *_fuzz.cpp. Include paths are relative to src/.
#   FOLDERS names sub-folders whose sources and tests belong to the same library (the families of
#   one library, as in pixel/kernels). Tests beside the sources become test programs (see
#   qc_library_tests).
#
# qc_library_tests(<target> [FOLDERS <sub-folders...>] [DEPS <targets...>])
#   One GoogleTest program per library from its *_test.cpp files (those of the FOLDERS too). Files named
#   *_x11_test.cpp form a second program labelled x11 (needs a display); files named *_oracle_test.cpp a
#   third labelled oracle (needs an outside tool, skips itself when the tool is missing).

set(QC_WARNINGS -Wall -Wextra)

# The launcher that gives a window test program its own X server and session bus (when Xvfb, xauth
# and dbus-run-session are installed; else window tests share the display of the run, one at a time).
find_program(QC_XVFB Xvfb)
find_program(QC_XAUTH xauth)
find_program(QC_DBUS_RUN_SESSION dbus-run-session)
set(QC_OWN_DISPLAY "")
if(QC_XVFB AND QC_XAUTH AND QC_DBUS_RUN_SESSION)
    set(QC_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/support/own-display.sh)
endif()

function(qc_target_defaults target)
    target_compile_options(${target} PRIVATE ${QC_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

function(qc_layer_of_current_dir out_layer out_name)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" ";" parts "${rel}")
    list(GET parts 0 layer)
    list(REMOVE_AT parts 0)
    string(REPLACE ";" "_" name "${parts}")
    set(${out_layer} ${layer} PARENT_SCOPE)
    set(${out_name} ${name} PARENT_SCOPE)
endfunction()

function(qc_library)
    cmake_parse_arguments(QL "HEADER_ONLY" "" "FOLDERS;DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
    qc_layer_of_current_dir(layer name)
    set(target qc_${layer}_${name})
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    foreach(folder ${QL_FOLDERS})
        list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    list(FILTER sources EXCLUDE REGEX "_(test|fuzz|bench)\\.cpp$")
    if(QL_HEADER_ONLY OR NOT sources)
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        if(QL_DEPS)
            target_link_libraries(${target} INTERFACE ${QL_DEPS})
        endif()
    else()
        add_library(${target} STATIC ${sources})
        qc_target_defaults(${target})
        target_link_libraries(${target} PUBLIC ${QL_DEPS} PRIVATE ${QL_PRIVATE_DEPS} Threads::Threads)
    endif()
    set(QC_CURRENT_LIBRARY ${target} PARENT_SCOPE)
    if(QC_BUILD_TESTS)
        qc_library_tests(${target} FOLDERS ${QL_FOLDERS} DEPS ${QL_TEST_DEPS})
    endif()
endfunction()

function(qc_add_test_program exe label_extra sources)
    cmake_parse_arguments(QT "" "" "DEPS;LIBS" ${ARGN})
    add_executable(${exe} ${sources})
    qc_target_defaults(${exe})
    # No debugger index in the test programs, nor the public names it is made from (together a
    # third of the build tree): gdb still reads their debug information from the objects' .dwo
    # files, building its own index when it starts.
    get_target_property(link_options ${exe} LINK_OPTIONS)
    if(link_options)
        list(REMOVE_ITEM link_options -Wl,--gdb-index)
        set_target_properties(${exe} PROPERTIES LINK_OPTIONS "${link_options}")
    endif()
    if(QC_SPLIT_DWARF AND CMAKE_OBJCOPY)
        add_custom_command(TARGET ${exe} POST_BUILD
            COMMAND ${CMAKE_OBJCOPY} --remove-section=.debug_gnu_pubnames
                    --remove-section=.debug_gnu_pubtypes $<TARGET_FILE:${exe}>
            VERBATIM)
    endif()
    set(main qc_test_main_plain)
    if(label_extra STREQUAL "x11")
        set(main qc_test_main_x11)
    endif()
    # Each window test (and each oracle test of a folder that sets QC_ORACLE_TESTS_OWN_DISPLAY, as
    # those that own the desktop's clipboard) runs on an X server and a session bus of its own
    # (discovery runs the program through the same launcher), so these tests run beside one another
    # and beside the rest of the suite.
    set(needs_display OFF)
    if(label_extra STREQUAL "x11" OR (label_extra STREQUAL "oracle" AND QC_ORACLE_TESTS_OWN_DISPLAY))
        set(needs_display ON)
    endif()
    if(needs_display AND QC_OWN_DISPLAY)
        set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${QC_OWN_DISPLAY}")
    endif()
    target_link_libraries(${exe} PRIVATE ${main} ${QT_LIBS} ${QT_DEPS} qc_test_support GTest::gtest GTest::gmock)
    # Test sources compile without optimisation (QC_TEST_SOURCES_O0): the code they test is in
    # the libraries, built with their own flags. The folders of bit-exact pixel code set
    # QC_TEST_KEEP_OPTIMISATION: their tests keep the libraries' flags.
    set(pch_from qc_test_main_plain)
    if(QC_TEST_SOURCES_O0)
        if(QC_TEST_KEEP_OPTIMISATION)
            set(pch_from qc_test_pch_optimised)
        else()
            target_compile_options(${exe} PRIVATE -O0)
        endif()
    endif()
    # Their own debug information is line tables only (QC_TEST_DEBUG_LINES): a backtrace and a
    # breakpoint still name the test's file and line, and the code under test keeps its variables
    # and types; the test bodies' own (a third of their compile time) nobody reads.
    if(QC_TEST_DEBUG_LINES)
        target_compile_options(${exe} PRIVATE -g1)
    endif()
    if(QC_TEST_PCH)
        target_precompile_headers(${exe} REUSE_FROM ${pch_from})
    endif()
    set(labels ${QT_LIBS})
    if(label_extra)
        list(APPEND labels ${label_extra})
        target_compile_definitions(${exe} PRIVATE QC_TEST_LABEL_${label_extra}=1)
    endif()
    # Window and oracle tests each run in their own process, so a crash names the test that caused
    # it. The plain programs run a suite to a process (QC_TEST_PER_SUITE): most of their cases take
    # less time than a process takes to load its libraries, and a failure or a crash still names the
    # case in the output. (The test support finds the source and build trees from compiled-in
    # defaults.)
    if(QC_TEST_PER_SUITE AND label_extra STREQUAL "")
        qc_discover_test_suites(${exe})
    else()
        gtest_discover_tests(${exe}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            TEST_LIST ${exe}_TESTS
            PROPERTIES TIMEOUT 300)
    endif()
    # Labels are set after discovery from the discovered list: a list-valued property given through
    # discovery would be split apart on its way.
    # Without a display of their own, window tests share the one of the run: one at a time, so no
    # other test's window overlaps theirs and sends them paints or takes their focus.
    set(extra_properties "")
    if(needs_display AND NOT QC_OWN_DISPLAY)
        set(extra_properties " RESOURCE_LOCK display")
    endif()
    if(labels)
        set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
        file(WRITE ${label_file}
             "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\"${extra_properties})\nendif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
    endif()
endfunction()

# Registers one CTest test per GoogleTest suite of the program, listed when CTest reads the tests
# (as gtest_discover_tests does in its PRE_TEST mode) by cmake/TestSuites.cmake.
function(qc_discover_test_suites exe)
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
    set(ctest_file "${dir}/${exe}_suites.cmake")
    set(include_file "${dir}/${exe}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[$<TARGET_FILE:${exe}>]==])
  if(NOT EXISTS [==[${ctest_file}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${exe}>]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
    qc_write_suite_tests(EXECUTABLE [==[$<TARGET_FILE:${exe}>]==] WORKING_DIR [==[${dir}]==]
                         CTEST_FILE [==[${ctest_file}]==] TEST_LIST ${exe}_TESTS
                         TIMEOUT 300 DISCOVERY_TIMEOUT 60)
  endif()
  include([==[${ctest_file}]==])
else()
  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

function(qc_library_tests target)
    cmake_parse_arguments(QT "" "" "FOLDERS;DEPS" ${ARGN})
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(folder ${QT_FOLDERS})
        list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
    endforeach()
    file(GLOB tests CONFIGURE_DEPENDS ${patterns})
    if(NOT tests)
        return()
    endif()
    set(x11 ${tests})
    list(FILTER x11 INCLUDE REGEX "_x11_test\\.cpp$")
    set(oracle ${tests})
    list(FILTER oracle INCLUDE REGEX "_oracle_test\\.cpp$")
    list(FILTER tests EXCLUDE REGEX "_(x11|oracle)_test\\.cpp$")
    if(tests)
        qc_add_test_program(${target}_test "" "${tests}" LIBS ${target} DEPS ${QT_DEPS})
    endif()
    if(x11)
        qc_add_test_program(${target}_x11_test x11 "${x11}" LIBS ${target} DEPS ${QT_DEPS})
    endif()
    if(oracle)
        qc_add_test_program(${target}_oracle_test oracle "${oracle}" LIBS ${target} DEPS ${QT_DEPS})
    endif()
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in name order.
function(qc_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
