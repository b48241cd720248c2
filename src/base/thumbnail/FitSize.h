#pragma once
// Fitting a picture into a target size while keeping its aspect.

#include <cstdint>
#include <utility>

namespace qc::thumbnail {

// (w, h) fitted to the target (tw, th). A target side of 0 is derived from the other side; when
// both are 0, the longer source side becomes min(limit, side). Derived sides are rounded to the
// nearest integer and made even. A target with both sides given is returned unchanged. A source
// side of 0 or below gives the target unchanged (there is no aspect to keep).
std::pair<std::int32_t, std::int32_t> FitSizeKeepingAspect(std::int32_t w, std::int32_t h,
                                                           std::int32_t tw, std::int32_t th,
                                                           std::int32_t limit);

} // namespace qc::thumbnail
