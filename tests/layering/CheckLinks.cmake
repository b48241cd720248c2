# cmake -DLINKS=<file> [-DEXPECT_VIOLATIONS=n] -P CheckLinks.cmake
#
# The file holds one line per model library, "<target>: <its link libraries>;<its link interface>",
# written at configure time from the targets themselves. Fails when a model library links the
# effect programs (qc_gl_effects), the kernels (qc_pixel_kernels), the image primitives
# (qc_platform_ipp), OpenCV or a GL library: the model draws through the compositor and the GL
# device, and reaches effects and kernels through interfaces it declares, installed from above.
# With EXPECT_VIOLATIONS it instead checks that exactly that many violations are found.

if(NOT LINKS)
    message(FATAL_ERROR "LINKS not set")
endif()

set(forbidden "^(qc_gl_effects|qc_pixel_kernels|qc_platform_ipp|opencv_.*|OpenGL::.*|EGL|GL|GLESv2|epoxy|.*/lib(GL|EGL|GLESv2|epoxy|opencv_[a-z0-9_]+)\\.so.*)$")
set(violations 0)
set(report "")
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
    foreach(link IN LISTS links)
        if(link MATCHES "${forbidden}")
            math(EXPR violations "${violations} + 1")
            string(APPEND report "  ${target} links ${link}\n")
        endif()
    endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/FinishCheck.cmake)
qc_finish_check(${violations} "${report}" "model link" "the model libraries link no effect programs, kernels, image primitives or GL")
