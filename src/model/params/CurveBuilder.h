#pragma once
// The curved trajectories of the key-framed numbers: natural cubic splines through runs of keys
// (changing mode 3) and flattened Bezier segments with automatic and clipped handles (mode 4).

#include <memory>
#include <vector>

#include "model/params/ParameterPoints.h"

// Rebuilds every key's trajectory and built flag for the changing mode. smoothness: samples per
// segment in mode 3, hundredths of the flattening scale in mode 4. With a range every sampled value
// is kept inside [min, max].
template <class T>
void BuildNumberCurves(
    std::vector<std::unique_ptr<CParameterKeyPoint<CParameterSplinePoints, T>>>& keys, int mode,
    int smoothness, bool hasRange, double min, double max);

// The handle limit of the automatic handles (fraction of the owner's duration).
inline constexpr double kAutoHandleLimit = 0.05;
