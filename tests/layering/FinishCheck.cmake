# The end of a layering check. With EXPECT_VIOLATIONS set (a test of the check): fails unless
# exactly that many violations were found. Otherwise fails listing the violations, or reports
# `holds` when there are none.
function(qc_finish_check violations report kind holds)
    if(DEFINED EXPECT_VIOLATIONS)
        if(NOT violations EQUAL EXPECT_VIOLATIONS)
            message(FATAL_ERROR "expected ${EXPECT_VIOLATIONS} violations, found ${violations}:\n${report}")
        endif()
        message(STATUS "found the ${violations} expected violations")
    elseif(violations GREATER 0)
        message(FATAL_ERROR "${violations} ${kind} violation(s):\n${report}")
    else()
        message(STATUS "${holds}")
    endif()
endfunction()
