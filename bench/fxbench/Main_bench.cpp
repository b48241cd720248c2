// The kernel benchmarks' main: each own kernel's ratio to its anchor is printed after the runs.

#include "common/AnchorRatios.h"

QC_BENCHMARK_MAIN_WITH_RATIOS()
