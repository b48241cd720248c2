/*
 * Fills in a zero target side in two steps: the first picks the longer side when neither is given,
 * and the second derives the side still zero from the source's aspect.
 */
#include "base/thumbnail/FitSize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc::thumbnail {
namespace {

std::int32_t Even(double v) {
    double r = std::round(v); // halves away from zero
    r = std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                   double(std::numeric_limits<std::int32_t>::max()));
    // Clearing the lowest bit goes down to the even number below: 75 becomes 74, and 1 becomes 0.
    return static_cast<std::int32_t>(r) & ~std::int32_t(1);
}

} // namespace

std::pair<std::int32_t, std::int32_t> FitSizeKeepingAspect(std::int32_t w, std::int32_t h,
                                                           std::int32_t tw, std::int32_t th,
                                                           std::int32_t limit) {
    if (w <= 0 || h <= 0)
        return {tw, th};
    if (tw == 0 && th == 0) {
        if (w >= h)
            tw = std::min(limit, w);
        else
            th = std::min(limit, h);
    }
    // With 640x360 and limit 320, tw is 320 by now, so th becomes 180.
    if (tw != 0 && th == 0) {
        th = Even(double(h) * double(tw) / double(w));
    } else if (th != 0 && tw == 0) {
        tw = Even(double(th) * double(w) / double(h));
    }
    return {tw, th};
}

} // namespace qc::thumbnail
