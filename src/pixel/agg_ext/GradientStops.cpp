/*
 * Turns gradient stops into colour tables along two separate paths. On the first,
 * MeasureGradientChannel tells how many entries a channel needs and FillGradientChannel writes
 * that channel into a table, leaving the other bytes alone so that further calls can add them. On
 * the second, MergeGradientStops joins a colour list and an alpha list in maps keyed by position,
 * then hands the result out as records, as a bitmap row, or both. The first path walks the stops
 * in list order and so needs them sorted; the second sorts them through its maps.
 */
#include "pixel/agg_ext/GradientStops.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "pixel/image/BufferedImage.h"

namespace qc::pixel::agg_ext {

bool StopPositionLess(const GradientStop& left, const GradientStop& right) {
    return left.position < right.position;
}

bool StopPositionGreater(const GradientStop& left, const GradientStop& right) {
    return right.position < left.position;
}

namespace {

// Sources 1 to 3 index the brush colours; any other source falls back to the stop's own value.
// Callers reject shifts above 24 first, which keeps the shift within the 32-bit word.
uint32_t StopChannel(const GradientStop& stop, unsigned shift, const uint32_t colours[3]) {
    const uint32_t word =
        stop.source >= 1 && stop.source <= 3 ? colours[stop.source - 1] : stop.value;
    return (word >> shift) & 0xFFu;
}

void WriteChannel(uint32_t* entries, int64_t j, unsigned shift, long value) {
    const uint32_t mask = 0xFFu << shift;
    entries[j] = (entries[j] & ~mask) | ((uint32_t(value) & 0xFFu) << shift);
}

// Writes both end entries, so neighbouring segments share one; the later segment rewrites it with
// the same value. The caller must ensure to > from, or the step divides by zero. Each entry is
// computed from g and not from its neighbour, so rounding errors don't add up.
void WriteSegment(uint32_t* entries, int64_t from, int64_t to, unsigned shift, uint32_t g,
                  uint32_t v) {
    const double step = (double(v) - double(g)) / double(to - from);
    for (int64_t j = from; j <= to; ++j) {
        WriteChannel(entries, j, shift, std::lround(double(g) + step * double(j - from)));
    }
}

} // namespace

int32_t MeasureGradientChannel(const std::vector<GradientStop>& stops, unsigned shift,
                               uint32_t colour1, uint32_t colour2, uint32_t colour3) {
    if (stops.empty() || shift > 24) {
        return 0;
    }
    const uint32_t colours[3] = {colour1, colour2, colour3};
    // ceil(|to − from| × 10000 / span + 1) in integers: exact for every span.
    auto count = [](int64_t from, int64_t to, int64_t span) {
        const int64_t rise = (to > from ? to - from : from - to) * 10000;
        return (rise + span - 1) / span + 1;
    };
    int64_t previous = StopChannel(stops.front(), shift, colours);
    int64_t position = 0;
    int64_t result = 0;
    for (const GradientStop& stop : stops) {
        // Skips stops that don't move forward, which also keeps the span passed to count above
        // zero. A skipped stop leaves previous unchanged, just as FillGradientChannel keeps g.
        if (stop.position > position) {
            const int64_t v = StopChannel(stop, shift, colours);
            result = std::max(result, count(previous, v, stop.position - position));
            position = stop.position;
            previous = v;
        }
    }
    if (position < 10000) {
        result = std::max(
            result, count(previous, StopChannel(stops.back(), shift, colours), 10000 - position));
    }
    // Fits in 32 bits: a channel changes by at most 255 and a span is at least 1, so the count
    // can't exceed 2,550,001.
    return int32_t(result);
}

// Walks the stops with h as the last entry written and g as the value there. Each stop that lands
// at least one entry further closes a segment from (h, g). False means that the values used were
// all 255, or that the arguments were refused and nothing was written.
bool FillGradientChannel(uint32_t* entries, int32_t count, const std::vector<GradientStop>& stops,
                         unsigned shift, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
    if (entries == nullptr || count < 1 || stops.empty() || shift > 24) {
        return false;
    }
    const uint32_t colours[3] = {colour1, colour2, colour3};
    const uint32_t e = StopChannel(stops.front(), shift, colours);
    // With one entry there is no distance between first and last index, so no segment would be
    // written; the first stop's value is stored directly.
    if (count == 1) {
        WriteChannel(entries, 0, shift, long(e));
        return e < 255;
    }
    const int64_t n = int64_t(count) - 1;
    int64_t h = 0;
    // Starting from the first stop's own value makes the stretch before it flat.
    uint32_t g = e;
    bool result = false;
    for (const GradientStop& stop : stops) {
        // 64-bit product: long ramps times 10000 leave the 32-bit range.
        int64_t p = std::lround(double(n * int64_t(stop.position)) / 10000.0);
        p = std::min(p, n);
        // Drops a stop that rounds onto the entry already reached, which also protects
        // WriteSegment from a zero length. With 11 entries, position 400 gives 0.4, hence entry 0,
        // and is passed over.
        if (p - h < 1) {
            continue;
        }
        const uint32_t v = StopChannel(stop, shift, colours);
        result = result || v < 255 || g < 255;
        WriteSegment(entries, h, p, shift, g, v);
        g = v;
        h = p;
    }
    // Fills the rest up to the last entry. It is flat when the last stop closed a segment, but a
    // ramp towards that stop's value when it was skipped above.
    if (n - h > 0) {
        const uint32_t v = StopChannel(stops.back(), shift, colours);
        result = result || v < 255 || g < 255;
        WriteSegment(entries, h, n, shift, g, v);
    }
    return result;
}

int32_t LerpChannel(int32_t start, int32_t delta, double t) {
    const double v = std::nearbyint(double(delta) * t + double(start));
    // Written as a negated comparison so that NaN also ends up as 0. Clamping happens on the
    // double, before the conversion to an integer could overflow.
    if (!(v > 0)) {
        return 0;
    }
    return v > 255 ? 255 : int32_t(v);
}

// Exchanges bytes 0 and 2 on output, so WriteRamp can store the result directly as a B, G, R, A
// pixel.
uint32_t LerpColour(uint32_t from, uint32_t to, double t) {
    uint32_t c[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t a = int32_t((from >> (8 * k)) & 0xFFu);
        const int32_t b = int32_t((to >> (8 * k)) & 0xFFu);
        c[k] = uint32_t(LerpChannel(a, b - a, t));
    }
    return c[2] | c[1] << 8 | c[0] << 16 | c[3] << 24;
}

namespace {

using StopMap = std::map<int32_t, uint32_t>;

uint32_t Alpha(uint32_t word) {
    return word >> 24;
}
uint32_t WithAlpha(uint32_t word, uint32_t alpha) {
    return (word & 0x00FFFFFFu) | (alpha << 24);
}

// Unlike LerpColour it keeps the byte order, because its result goes back into the colour map as a
// stop word. The top byte stays 0 for WithAlpha to fill.
uint32_t LerpRgb(uint32_t c0, uint32_t c1, double t) {
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int32_t a = int32_t((c0 >> (8 * k)) & 0xFFu);
        const int32_t b = int32_t((c1 >> (8 * k)) & 0xFFu);
        out |= uint32_t(LerpChannel(a, b - a, t)) << (8 * k);
    }
    return out;
}

// Returns the stops sorted by position, keeping only the bits in mask. An empty list becomes two
// stops, first at 0 and last at 10000, so the map is never empty and callers may read its first
// and last element unchecked.
StopMap BuildMap(const std::vector<GradientStop>& stops, const uint32_t sources[3], uint32_t mask,
                 uint32_t first, uint32_t last) {
    StopMap map;
    for (const GradientStop& stop : stops) {
        const uint32_t word =
            stop.source >= 1 && stop.source <= 3 ? sources[stop.source - 1] : stop.value;
        map.emplace(stop.position, word & mask); // the first stop at a position wins
    }
    if (stops.empty()) {
        map.emplace(0, first & mask);
        map.emplace(10000, last & mask);
    }
    return map;
}

// Gives each pair of neighbouring stops its share of the width. For width 3 and stops at 0, 5000
// and 10000, the first pair gets 1.5 rounded to 2 pixels and the last pair the remaining 1.
void WriteRamp(const StopMap& colourMap, CBufferedImage& ramp) {
    const int32_t width = ramp.Width();
    if (width <= 0 || colourMap.size() < 2) {
        return;
    }
    uint8_t* bits = ramp.GetBits();
    if (bits == nullptr) {
        return;
    }
    auto* row = reinterpret_cast<uint32_t*>(bits);
    int64_t written = 0;
    for (auto it = colourMap.begin(); std::next(it) != colourMap.end(); ++it) {
        const auto next = std::next(it);
        int64_t d;
        if (std::next(next) == colourMap.end()) {
            // The last pair takes what is left, so rounding in the earlier pairs can't leave
            // pixels unwritten.
            d = std::max<int64_t>(0, width - written);
        } else {
            d = int64_t(std::nearbyint(double(width) * double(next->first - it->first) * 0.0001));
        }
        const double k = d < 1 ? 0.0 : 1.0 / double(d);
        // The very first pixel shows the start colour itself. Later pairs begin one step in, so
        // that their last pixel reaches t 1, the colour of their end stop.
        double t = written == 0 ? 0.0 : k;
        for (int64_t i = 0; i < d; ++i) {
            // Rounded shares can add up to more than the width; the surplus then overwrites the
            // last pixel instead of running past the row.
            row[std::min<int64_t>(written, width - 1)] = LerpColour(it->second, next->second, t);
            ++written;
            t += k;
        }
    }
}

} // namespace

// Works in four steps: give both maps entries at 0 and 10000, add a colour stop at each alpha
// position, recompute the alpha of the colour stops in between, then write the output. The order
// matters, since the later steps rely on both ends existing.
void MergeGradientStops(bool reverse, const uint32_t colours[3], const uint32_t alphas[3],
                        const std::vector<GradientStop>& colourStops,
                        const std::vector<GradientStop>& alphaStops,
                        std::vector<MergedGradientStop>* records, CBufferedImage* ramp) {
    StopMap colourMap = BuildMap(colourStops, colours, 0xFFFFFFFFu, colours[0], colours[1]);
    StopMap alphaMap = BuildMap(alphaStops, alphas, 0xFF000000u, alphas[0], alphas[1]);
    const uint32_t aFirst = Alpha(alphaMap.begin()->second);
    const uint32_t aLast = Alpha(alphaMap.rbegin()->second);

    if (colourMap.begin()->first != 0) {
        colourMap.emplace(0, WithAlpha(colourMap.begin()->second, aFirst));
    } else {
        colourMap.begin()->second = WithAlpha(colourMap.begin()->second, aFirst);
    }
    if (colourMap.rbegin()->first == 10000) {
        colourMap.rbegin()->second = WithAlpha(colourMap.rbegin()->second, aLast);
    } else {
        colourMap.emplace(10000, WithAlpha(colourMap.rbegin()->second, aLast));
    }
    // emplace leaves an existing key alone, so this adds just the ends that the list lacks.
    alphaMap.emplace(0, aFirst << 24);
    alphaMap.emplace(10000, aLast << 24);

    for (const auto& [position, alphaWord] : alphaMap) {
        const uint32_t alpha = Alpha(alphaWord);
        auto found = colourMap.find(position);
        if (found != colourMap.end()) {
            found->second = WithAlpha(found->second, alpha);
            continue;
        }
        // The position itself is not in the map, so next lies strictly after it and prev strictly
        // before; the division below can't be by zero. Alpha positions outside the colour range
        // take the nearest colour.
        auto next = colourMap.lower_bound(position);
        uint32_t rgb;
        if (next == colourMap.end()) {
            rgb = std::prev(next)->second;
        } else if (next == colourMap.begin()) {
            rgb = next->second;
        } else {
            const auto prev = std::prev(next);
            const double t = double(position - prev->first) / double(next->first - prev->first);
            rgb = LerpRgb(prev->second, next->second, t);
        }
        colourMap.emplace(position, WithAlpha(rgb, alpha));
    }

    // Both ends were added above, so a size of 2 means keys 0 and 10000 exactly, and one straight
    // line covers the alpha.
    if (alphaMap.size() == 2) {
        for (auto& [position, word] : colourMap) {
            const int32_t a = LerpChannel(int32_t(aFirst), int32_t(aLast) - int32_t(aFirst),
                                          double(position) / 10000.0);
            word = WithAlpha(word, uint32_t(a));
        }
    } else {
        for (auto a0 = alphaMap.begin(); std::next(a0) != alphaMap.end(); ++a0) {
            const auto a1 = std::next(a0);
            const int32_t p0 = a0->first;
            const int32_t p1 = a1->first;
            const int32_t v0 = int32_t(Alpha(a0->second));
            const int32_t v1 = int32_t(Alpha(a1->second));
            // Starts after p0, whose alpha is already set. With alpha 255 at 0 and 0 at 5000, a
            // colour stop at 2500 gets 127.5, rounded to 128.
            for (auto it = colourMap.upper_bound(p0); it != colourMap.end() && it->first <= p1;
                 ++it) {
                const double t = double(it->first - p0) / double(p1 - p0);
                it->second = WithAlpha(it->second, uint32_t(LerpChannel(v0, v1 - v0, t)));
            }
        }
    }

    if (records != nullptr) {
        auto emit = [&](int32_t position, uint32_t word) {
            MergedGradientStop stop;
            stop.red = double(word & 0xFFu);
            stop.green = double((word >> 8) & 0xFFu);
            stop.blue = double((word >> 16) & 0xFFu);
            stop.alpha = double(word >> 24);
            stop.offset = reverse ? 1.0 - double(position) * 0.0001 : double(position) * 0.0001;
            records->push_back(stop);
        };
        // Walks backwards so that the mirrored offsets still rise from record to record. Reversal
        // applies to the records; the ramp row below is written in forward order.
        if (reverse) {
            for (auto it = colourMap.rbegin(); it != colourMap.rend(); ++it) {
                emit(it->first, it->second);
            }
        } else {
            for (const auto& [position, word] : colourMap) {
                emit(position, word);
            }
        }
    }
    if (ramp != nullptr) {
        WriteRamp(colourMap, *ramp);
    }
}

} // namespace qc::pixel::agg_ext
