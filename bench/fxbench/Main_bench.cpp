// The kernel benchmarks' main: the processor kind and each kernel's chosen vector path first, then
// the runs; each own kernel's ratio to its anchor (per path where it runs on each) after them.

#include "common/AnchorRatios.h"
#include "common/SimdPaths.h"

QC_BENCHMARK_MAIN_WITH_RATIOS(qc::bench::PrintChosenPaths())
