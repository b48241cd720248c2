#pragma once
// Gradient stops and the colour ramps made from them: the per-channel ramp fill, the channel and
// colour interpolations, the stop orderings and the merge of colour and alpha stop lists.

#include <cstdint>
#include <vector>

namespace qc::pixel {
class CBufferedImage;
}

namespace qc::pixel::agg_ext {

// Where a stop takes its value from: its own value, or one of the three brush colours.
enum StopSource : int32_t {
    kStopOwnValue = 0,
    kStopColor1 = 1,
    kStopColor2 = 2,
    kStopColor3 = 3,
};

struct GradientStop {
    int32_t position = 0; // 0 .. 10000, hundredths of a percent of the gradient length
    uint32_t value = 0;   // packed colour, one 8-bit channel per byte
    int32_t source = kStopOwnValue;
};

bool StopPositionLess(const GradientStop& left, const GradientStop& right);
bool StopPositionGreater(const GradientStop& left, const GradientStop& right);

// Writes channel bits shift .. shift + 7 of entries[0 .. count - 1] from the stops (ordered by
// position, at least one) and keeps the other bits; true when any value it used is below 255.
bool FillGradientChannel(uint32_t* entries, int32_t count, const std::vector<GradientStop>& stops,
                         unsigned shift, uint32_t colour1, uint32_t colour2, uint32_t colour3);

// The number of table entries one channel (bits shift .. shift + 7) of a stop list (ordered by
// position) needs so that neighbouring entries differ by at most one level over its steepest
// stretch; 0 when the list spans no stretch. Sources are (alpha << 24) | 0xBBGGRR.
int32_t MeasureGradientChannel(const std::vector<GradientStop>& stops, unsigned shift,
                               uint32_t colour1, uint32_t colour2, uint32_t colour3);

// clamp(round-half-even(start + delta * t), 0, 255).
int32_t LerpChannel(int32_t start, int32_t delta, double t);

// Per-byte interpolation of two colours (R in byte 0); the result has B in byte 0 and R in byte 2.
uint32_t LerpColour(uint32_t from, uint32_t to, double t);

struct MergedGradientStop {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
    double offset = 0; // 0 .. 1
};

// Merges colour and alpha stop lists into one list in which every position carries a colour and
// an alpha; appends the merged stops to records and writes a ramp row into the first row of ramp
// (either may be null).
void MergeGradientStops(bool reverse, const uint32_t colours[3], const uint32_t alphas[3],
                        const std::vector<GradientStop>& colourStops,
                        const std::vector<GradientStop>& alphaStops,
                        std::vector<MergedGradientStop>* records, CBufferedImage* ramp);

} // namespace qc::pixel::agg_ext
