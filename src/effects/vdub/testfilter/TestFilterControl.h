#pragma once
// What the host tests steer and observe in the test filter module ("qc_vdtest_control", one per
// loaded copy of the module).

#include <cstdint>

struct QcVdTestControl {
    // Results the filter procedures answer (the init, parameter, run, start, end, configuration
    // procedures).
    int32_t initResult = 0;
    int32_t paramResult = 0; // added to the filter's own flags unless -1
    bool paramNotSupported = false;
    int32_t runResult = 0;
    int32_t startResult = 0;
    int32_t endResult = 0;
    int32_t configResult = 0;
    // Observations.
    int32_t deinits = 0, starts = 0, ends = 0, runs = 0, configs = 0;
    int32_t valueCount = 0;
    int32_t valueTypes[8] = {};
    int32_t ints[8] = {};
    double doubles[8] = {};
    char strings[8][128] = {};
    int32_t lastSourceFrame = 0, lastSourceMs = 0, lastOutputFrame = 0, lastOutputMs = 0;
    int64_t lastBitmapFrame = 0;
    int32_t apiVersion = 0;
};
