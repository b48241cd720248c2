// The four block layouts of a glitch stage: swap (transfer type 0), move (1), shift with wrap (2)
// and shift with clear (3). Every size, gap, displacement and the decision whether a candidate
// becomes a block comes from one xorshift32 stream seeded by the map seed.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/glitch/Glitch.h"

namespace qc::pixel::glitch {
namespace {

// A layout call turns a stage's percent settings into pixel ranges for the current picture size,
// then walks the picture in horizontal bands and tries candidates along them. Accepted candidates
// join the context's block list with a place, a copy origin and a random state, but no pixels.
// FillGlitchBlockPixels supplies those afterwards, allocating and copying one block at a time from
// the stage's input. The order of the draws is part of the result: adding, dropping or reordering
// one changes the layout that follows it.
struct Params {
    int32_t W = 0, H = 0;
    int32_t wMin = 0, wRange = 0, hMin = 0, hRange = 0;
    int32_t xMin = 0, xRange = 0, yMin = 0, yRange = 0;
    int32_t tMin = 0, tRange = 0;
    uint8_t opacity = 0;
    int32_t start = 0, intensity = 0;
};

// Clamping comes before the cast because converting a double outside the int32_t range is
// undefined.
int32_t Trunc(double v) {
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// q and r are fixed-point scales with 256 as one: q sets the opacity, r weakens the transfer. A
// minimum transfer power of 50 gives 512 of 1024, and r = 128 halves that to 512 * 128 >> 8 = 256.
Params Prepare(const GlitchView& src, const GlitchStageSettings& s, int32_t q, int32_t r,
               bool shift) {
    Params p;
    p.W = src.width;
    p.H = src.height;
    const double wd = p.W * 0.01, hd = p.H * 0.01;
    p.wMin = std::max(1, Trunc(wd * s.blockWidthMin));
    p.wRange = Trunc(wd * s.blockWidthMax) - p.wMin;
    p.hMin = Trunc(hd * s.blockHeightMin);
    p.hRange = Trunc(hd * s.blockHeightMax) - p.hMin;
    p.xMin = Trunc(wd * s.distanceXMin);
    // Only the shift layouts may keep a minimum step of zero or less; their loop forces its own
    // advance of at least 1.
    if (!shift)
        p.xMin = std::max(1, p.xMin);
    p.xRange = Trunc(wd * s.distanceXMax) - p.xMin;
    p.yMin = std::max(1, Trunc(hd * s.distanceYMin));
    // The range is measured from the unclamped minimum, unlike the width range, so raising yMin to
    // 1 does not shorten it.
    p.yRange = Trunc(hd * s.distanceYMax) - Trunc(hd * s.distanceYMin);
    p.tMin = int32_t((std::lround(s.transferPowerMin * 10.24) * r) >> 8);
    p.tRange = int32_t((std::lround((s.transferPowerMax - s.transferPowerMin) * 10.24) * r) >> 8);
    p.opacity = uint8_t(std::clamp(q, 0, 256) * 255 / 256);
    p.start = int32_t(std::lround(s.startOffset * 2.56));
    // 100 percent becomes 256, above any top byte, so every candidate passes; 0 lets none pass.
    p.intensity = int32_t(std::lround(s.intensityMax * 2.56));
    return p;
}

// A top byte times a range, unsigned, shifted right: a negative range gives about 2^24, which cuts
// a width at the row end and ends a band.
int32_t Scale(uint32_t top, int32_t range, int shift = 8) {
    return int32_t((top * uint32_t(range)) >> shift);
}

struct Stream {
    uint32_t rs;
    uint32_t Top() { return NextByte(rs); }
};

struct Layout {
    GlitchContext& ctx;
    const Params& p;
    Stream st;

    int32_t Height() { return Scale(st.Top(), p.hRange) + p.hMin; }
    // A block that would cross the right edge is cut to end there, so x + w never exceeds W.
    int32_t Width(int32_t x) {
        const int32_t w = Scale(st.Top(), p.wRange) + p.wMin;
        return int64_t(x) + w >= p.W ? p.W - x : w;
    }
    int32_t Transfer() { return Scale(st.Top(), p.tRange) + p.tMin; }
    // The two draws pull in opposite directions with unequal reach: for yRange 20 the offset runs
    // from -19 to +9 rows. Only the top edge is clamped here; callers trim the height at the
    // bottom.
    int32_t Jitter(int32_t y) {
        const uint32_t c = st.Top(), d = st.Top();
        return std::max(0, y + Scale(c, p.yRange, 9) - Scale(d, p.yRange));
    }
    bool Passes() { return int32_t(st.Top()) < p.intensity; }

    // Whether the stage's list is full: no further candidates are looked at.
    bool Full() const { return ctx.capped; }
    // Lays out a block whose pixels are rows cy.. from column cx of the stage's input; the last
    // `tail` columns past the row end wrap to the row start or are cleared.
    void Append(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, uint32_t state,
                int32_t cx, int32_t cy, int32_t tail = 0, bool wrap = false) {
        const int64_t cap =
            ctx.pixelCap > 0 ? ctx.pixelCap : kGlitchStagePictureCap * int64_t(p.W) * int64_t(p.H);
        // The budget is checked before the block is added, so the total never passes the cap. The
        // first block that does not fit sets capped, which ends both the band loop and the
        // candidate loop.
        if (ctx.blockPixels + int64_t(w) * h > cap) {
            ctx.capped = true;
            return;
        }
        ctx.blockPixels += int64_t(w) * h;
        GlitchBlock b;
        b.x = b.x0 = x;
        b.y = b.y0 = y;
        b.sourceColumn = sx;
        b.sourceRow = sy;
        b.copyColumn = cx;
        b.copyRow = cy;
        b.wrapColumns = tail;
        b.wrap = wrap;
        b.width = w;
        b.height = h;
        b.stride = w * 4;
        b.opacity = p.opacity;
        // The block's effects start their own random stream from this state, apart from the
        // layout's stream.
        b.randomState = state;
        ctx.blocks.push_back(b);
    }

    // The common frame: bands from top to bottom, blocks from left to right in each.
    template <class Band> void Run(Band band) {
        // The height for the next candidate is always drawn ahead, here for the first one and then
        // at the end of each candidate, so it carries over from one band to the next.
        int32_t h = Height();
        const int32_t off = int32_t((int64_t(p.wMin) + p.wRange) * p.start / 256);
        for (int64_t y = 0; y < p.H && !Full();) {
            // A band starts up to startOffset percent of the largest block width from the left:
            // width 100 at 50 percent gives off = 50, and a top byte of 128 gives x = 25.
            int32_t x = int32_t((int64_t(st.Top()) * off) / 256);
            band(int32_t(y), x, h);
            // The step does not depend on block height, so bands may overlap. yMin is at least 1
            // and Scale is never negative, so y always advances.
            y += int64_t(Scale(st.Top(), p.yRange)) + p.yMin;
        }
    }

    void Shift(bool wrap) {
        Run([&](int32_t y, int32_t x, int32_t& h) {
            while (x < p.W && !Full()) {
                const int32_t T = Transfer();
                const int32_t w = Width(x);
                // Full transfer displaces the source by a quarter of the width: with W = 800 and T
                // = 512 the source lies 100 columns to the right.
                int64_t sx = x + ((int64_t(T) * (p.W / 4)) >> 10);
                if (sx > p.W)
                    sx -= p.W;
                sx = std::clamp<int64_t>(sx, 0, p.W);
                // Columns of the source span beyond the row end: with W = 800, sx = 750 and w =
                // 100 the last 50 are the tail that Append records.
                const int32_t n = int32_t(std::max<int64_t>(0, sx + w - p.W));
                int32_t by = Jitter(y);
                // Without transfer a block shows its own pixels: no vertical jitter either.
                if (T == 0)
                    by = y;
                h = std::min(h, p.H - by);
                if (Passes()) {
                    // Rows are copied from y but placed at by, so the height must fit below both;
                    // by then moves up if the block would still overrun.
                    h = std::min(h, p.H - y);
                    by = std::min(by, p.H - h);
                    if (w > 0 && h > 0)
                        Append(x, by, int32_t(sx), y, w, h, st.rs, int32_t(sx), y, n, wrap);
                }
                x = int32_t(std::min<int64_t>(
                    p.W, int64_t(x) + std::max(1, Scale(st.Top(), p.xRange) + p.xMin)));
                h = Height();
            }
        });
    }

    void Move() {
        Run([&](int32_t y, int32_t x, int32_t& h) {
            while (x < p.W && !Full()) {
                const int32_t w = Width(x);
                // The value is dropped, but the draw keeps jitter, transfer and decision at the
                // same places in the stream as in Swap.
                st.Top();
                const int32_t by = Jitter(y);
                h = std::min({h, p.H - by, p.H - y});
                const int32_t T = Transfer();
                if (Passes() && w > 0 && h > 0) {
                    // The source slides towards the mirrored column as T grows: W = 100, x = 10, w
                    // = 20 and T = 1024 give 10 + 60 = 70, which is W - x - w.
                    const int64_t sx = std::clamp<int64_t>(
                        x + int64_t(std::trunc(double(p.W - 2 * int64_t(x) - w) * T / 1024)), 0,
                        p.W - w);
                    Append(x, by, int32_t(sx), by, w, h, st.rs, int32_t(sx), by);
                }
                x = Advance(x, w / 4);
                h = Height();
            }
        });
    }

    void Swap() {
        Run([&](int32_t y, int32_t x, int32_t& h) {
            while (x < p.W && !Full()) {
                const int32_t w = Width(x);
                int64_t px =
                    std::min<int64_t>(int64_t(x) + Scale(st.Top(), p.xRange) + p.xMin, p.W);
                // The partner is pushed back inside the row. Since w is at most W - x, px never
                // falls left of x.
                if (px + w >= p.W)
                    px = p.W - w;
                const int32_t by = Jitter(y);
                h = std::min({h, p.H - by, p.H - y});
                const int32_t T = Transfer();
                if (Passes() && w > 0 && h > 0) {
                    const int64_t half = p.W / 2;
                    // Moves a column T / 1024 of the way to its partner, over at most half the
                    // width. For x = 100, px = 300 and T = 256, the copy columns are 150 and 250;
                    // at T = 0 both blocks show their own columns.
                    auto place = [&](int64_t from, int64_t d) {
                        return std::clamp<int64_t>(from + int64_t(std::trunc(double(d) * T / 1024)),
                                                   0, p.W - w);
                    };
                    const int64_t sxA = place(x, std::min(half, px - x));
                    const int64_t sxB = place(px, std::max(-half, x - px));
                    // Both blocks name the other's copy origin as their source position. The
                    // changed state gives the partner a different effect stream.
                    Append(int32_t(px), by, int32_t(sxA), y, w, h, st.rs * 4, int32_t(sxB), by);
                    Append(x, y, int32_t(sxB), by, w, h, st.rs, int32_t(sxA), y);
                }
                x = Advance(int32_t(px), w / 4);
                h = Height();
            }
        });
    }

    // The lower bound of from + 1 guarantees progress whatever the ranges are, so the candidate
    // loops end.
    int32_t Advance(int32_t from, int32_t extra) {
        const int64_t next = int64_t(from) + extra + Scale(st.Top(), p.xRange) + p.xMin;
        return int32_t(std::clamp<int64_t>(next, int64_t(from) + 1, p.W));
    }
};

} // namespace

// Returns true if the block has pixels afterwards; a block already filled is left as it is. The
// layout was bounded by the source's size, so an input view must be at least that large.
bool FillGlitchBlockPixels(const GlitchContext& context, GlitchBlock& b) {
    const GlitchView& in = context.input.row0 ? context.input : context.source;
    const int32_t w = std::abs(b.width), h = b.height;
    if (b.pixels || w <= 0 || h <= 0 || !in.row0)
        return b.pixels != nullptr;
    // The buffer holds one row more than the block, which the copy below leaves unwritten.
    b.pixels = static_cast<uint8_t*>(Allocate((size_t(w) * size_t(h) + size_t(w)) * 4));
    if (!b.pixels)
        return false;
    const int32_t tail = std::clamp(b.wrapColumns, 0, w);
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* out = b.pixels + size_t(r) * w * 4;
        const uint8_t* row = in.row0 + int64_t(b.copyRow + r) * in.stride;
        std::memcpy(out, row + int64_t(b.copyColumn) * 4, size_t(w - tail) * 4);
        if (!tail)
            continue;
        if (b.wrap)
            std::memcpy(out + size_t(w - tail) * 4, row, size_t(tail) * 4);
        else
            std::memset(out + size_t(w - tail) * 4, 0, size_t(tail) * 4);
    }
    return true;
}

// Transfer types other than 1, 2 and 3 fall through to swap.
void LayoutGlitchBlocks(GlitchContext& context, const GlitchStageSettings& stage, uint32_t seed,
                        int32_t q, int32_t r) {
    if (!context.source.row0 || context.source.width <= 0 || context.source.height <= 0)
        return;
    const bool shift = stage.transferType == 2 || stage.transferType == 3;
    const Params p = Prepare(context.source, stage, q, r, shift);
    Layout layout{context, p, {seed}};
    if (shift)
        layout.Shift(stage.transferType == 2);
    else if (stage.transferType == 1)
        layout.Move();
    else
        layout.Swap();
}

} // namespace qc::pixel::glitch
