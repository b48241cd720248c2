/*
 * Clips an object to the frame, turns one of its channels into a mask and has the IPP inpainting
 * rebuild the marked colours from the area around it. PlanInpaintArea works out the area in rows
 * counted from the top, and Inpaint converts that to memory, where the bottom row comes first. The
 * work is done on a packed three-channel copy, and the frame is written only in the last loop, so
 * an early return leaves it untouched. Both public entry points share this path and differ only in
 * the template flag that selects the SSE2 row helpers.
 */
#include "pixel/kernels/filter/ObjectMaskInpaint.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ipp/IppCore.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppInpaint.h"

namespace qc::pixel {

namespace {

// Positions and radii beyond this are refused before they are turned into integers.
constexpr double kMaxCoordinate = 1 << 28;

// Blue is the lowest byte. The luminance weights add up to 256, so white stays 255. Adding 255
// before the shift keeps full alpha exact, (255 * 255 + 255) >> 8 = 255, and keeps a non-zero
// product from becoming 0: 1 * 1 gives 1. Inpaint refuses channels outside 0..4, so the default
// case serves channel 4.
inline int32_t MaskValue(int32_t channel, bool alphaFlag, uint32_t p) {
    const int32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF, a = p >> 24;
    auto pm = [&](int32_t c) { return alphaFlag ? (c * a + 255) >> 8 : c; };
    switch (channel) {
    case 0:
        return (54 * pm(r) + 183 * pm(g) + 19 * pm(b)) >> 8;
    case 1:
        return pm(r);
    case 2:
        return pm(g);
    case 3:
        return pm(b);
    default:
        return a;
    }
}

// Four mask values from four pixels, in 32-bit lanes.
inline __m128i MaskValues(int32_t channel, bool alphaFlag, __m128i p) {
    const __m128i byte = _mm_set1_epi32(0xFF), c255 = _mm_set1_epi32(255);
    const __m128i a = _mm_srli_epi32(p, 24);
    if (channel == 4)
        return a;
    auto pm = [&](__m128i c) {
        // The 16-bit multiply is enough in 32-bit lanes: both factors are at most 255, the product
        // at most 65025, and the upper half of each lane is zero.
        return alphaFlag ? _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(c, a), c255), 8) : c;
    };
    const __m128i b = pm(_mm_and_si128(p, byte));
    const __m128i g = pm(_mm_and_si128(_mm_srli_epi32(p, 8), byte));
    const __m128i r = pm(_mm_and_si128(_mm_srli_epi32(p, 16), byte));
    if (channel == 1)
        return r;
    if (channel == 2)
        return g;
    if (channel == 3)
        return b;
    // Each product still fits 16 unsigned bits, the largest being 255 * 183 = 46665, and the sum
    // peaks at 65280. The weights and the shift must stay equal to those in MaskValue, which
    // handles the rest of each row.
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi16(r, _mm_set1_epi32(54)),
                                                    _mm_mullo_epi16(g, _mm_set1_epi32(183))),
                                      _mm_mullo_epi16(b, _mm_set1_epi32(19)));
    return _mm_srli_epi32(sum, 8);
}

// Copying the bytes allows any alignment, which the three-byte steps of WriteBackRow need.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

template <bool Sse2>
void BuildMaskRow(uint8_t* mask, const uint8_t* source, int32_t width, int32_t channel,
                  bool alphaFlag) {
    int32_t i = 0;
    if constexpr (Sse2) {
        for (; i + 4 <= width; i += 4) {
            const __m128i v = MaskValues(
                channel, alphaFlag,
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + size_t(i) * 4)));
            // The values are at most 255, so neither saturating pack alters them; the low four
            // bytes then hold the four pixels in order.
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
            const uint32_t four = uint32_t(_mm_cvtsi128_si32(packed));
            // Only four bytes are stored, so the mask to the right of the object stays as it was.
            std::memcpy(mask + i, &four, 4);
        }
    }
    // Takes the last width % 4 pixels after the SSE2 loop, or the whole row without it.
    for (; i < width; ++i)
        mask[i] = uint8_t(MaskValue(channel, alphaFlag, Load32(source + size_t(i) * 4)));
}

// Blue, green and red of the packed row into the frame row, alpha kept. The packed rows have a
// spare byte after them (the buffer's spare row), so the SSE2 form reads whole words.
template <bool Sse2> void WriteBackRow(uint8_t* frame, const uint8_t* packed, int32_t width) {
    int32_t i = 0;
    if constexpr (Sse2) {
        const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 16 <= width; i += 16)
            for (int32_t k = 0; k < 16; k += 4) {
                const uint8_t* c = packed + size_t(i + k) * 3;
                // Each word holds one three-byte pixel and the first byte of the next. The word at
                // c + 9 ends at byte 12, one past the group, which at the end of the last row
                // falls into the spare row.
                const __m128i bgr = _mm_set_epi32(int32_t(Load32(c + 9)), int32_t(Load32(c + 6)),
                                                  int32_t(Load32(c + 3)), int32_t(Load32(c)));
                auto* f = reinterpret_cast<__m128i*>(frame + size_t(i + k) * 4);
                const __m128i old = _mm_loadu_si128(f);
                // The colour mask drops that foreign top byte, and the frame's own alpha takes its
                // place.
                _mm_storeu_si128(
                    f, _mm_or_si128(_mm_and_si128(old, alpha), _mm_and_si128(bgr, colour)));
            }
    }
    for (; i < width; ++i)
        std::memcpy(frame + size_t(i) * 4, packed + size_t(i) * 3, 3);
}

template <bool Sse2>
void Inpaint(uint8_t* target, int32_t targetWidth, int32_t targetHeight, int32_t targetStride,
             const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceStride,
             double x, double y, int32_t channel, int32_t method, uint8_t alphaFlag, float radius) {
    // Strides are in bytes and must hold a full row of four-byte pixels, so a negative stride is
    // refused for an image with a positive width.
    if (!target || !source || channel < 0 || channel > 4 || targetStride < targetWidth * 4 ||
        sourceStride < sourceWidth * 4)
        return;
    InpaintArea area;
    if (!PlanInpaintArea(targetWidth, targetHeight, sourceWidth, sourceHeight, x, y, radius, area))
        return;
    const int32_t rw = area.width, rh = area.height;
    const ipp::Size roi{rw, rh};
    // Memory row of the area's bottom row, column of its left edge.
    uint8_t* frame =
        target + int64_t(targetHeight - rh - area.top) * targetStride + int64_t(area.left) * 4;
    // Both pointers start at the lowest visible row of the picture. With a frame 100 rows high,
    // area.top 10 and rh 20, the frame pointer starts at memory row 70; the object skips the rows
    // that hang below the frame.
    const uint8_t* object =
        source + int64_t(area.sourceRowsSkipped) * sourceStride + int64_t(area.sourceColumn) * 4;

    // This buffer and the next two have one row more than the area; WriteBackRow relies on it for
    // the colour buffer.
    ipp::AlignedBuffer mask(size_t(rw) * (rh + 1));
    const int32_t colourStep = rw * 3;
    ipp::AlignedBuffer colour(size_t(colourStep) * (rh + 1));
    ipp::AlignedBuffer distance(size_t(rw) * (rh + 1) * sizeof(float));
    if (!mask || !colour || !distance)
        return;
    // The margins must read as unmarked, and BuildMaskRow fills only the object's rectangle, so
    // the mask is cleared first.
    std::memset(mask.get(), 0, size_t(rw) * rh);
    // Clears the spare row, so the byte read past the last pixel has a defined value.
    std::memset(colour.get() + size_t(colourStep) * rh, 0, size_t(colourStep));
    for (int32_t j = 0; j < area.objectHeight; ++j)
        BuildMaskRow<Sse2>(mask.get() + size_t(area.marginBottom + j) * rw + area.marginLeft,
                           object + int64_t(j) * sourceStride, area.objectWidth, channel,
                           alphaFlag != 0);
    if (ipp::CopyAC4C3(frame, targetStride, colour.get(), colourStep, roi) != ipp::kStsNoErr)
        return;

    auto* dist = reinterpret_cast<float*>(distance.get());
    const int32_t distStep = rw * int32_t(sizeof(float));
    int32_t fmBytes = 0, stateBytes = 0, workBytes = 0;
    const int32_t flags = method == 1 ? ipp::kInpaintNavierStokes : ipp::kInpaintTelea;
    if (ipp::FastMarchingGetBufferSize(roi, &fmBytes) != ipp::kStsNoErr)
        return;
    // A reported size of 0 still requests one byte, so a null buffer can be taken as a failed
    // allocation.
    ipp::AlignedBuffer fmBuffer(size_t(std::max(fmBytes, 1)));
    // The distances must exist before InpaintInit, which takes them together with the same mask,
    // area and radius.
    if (!fmBuffer || ipp::FastMarching_8u32f_C1(mask.get(), rw, dist, distStep, roi, area.radius,
                                                fmBuffer.get()) != ipp::kStsNoErr)
        return;
    if (ipp::InpaintGetSize(mask.get(), rw, roi, area.radius, flags, 3, &stateBytes, &workBytes) !=
        ipp::kStsNoErr)
        return;
    ipp::AlignedBuffer state(size_t(std::max(stateBytes, 1)));
    ipp::AlignedBuffer work(size_t(std::max(workBytes, 1)));
    if (!state || !work)
        return;
    ipp::InpaintState* inpaint = nullptr;
    // The inpainting runs only if the initialisation succeeded, and it works in place on the
    // colour copy. The state and work buffers must live until it returns.
    if (ipp::InpaintInit(&inpaint, dist, distStep, mask.get(), rw, roi, area.radius, flags,
                         state.get(), work.get()) != ipp::kStsNoErr ||
        ipp::Inpaint_8u_C3(colour.get(), colourStep, colour.get(), colourStep, roi, inpaint,
                           work.get()) != ipp::kStsNoErr)
        return;
    for (int32_t j = 0; j < rh; ++j)
        WriteBackRow<Sse2>(frame + int64_t(j) * targetStride, colour.get() + size_t(j) * colourStep,
                           rw);
}

// Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3. The callers check the value
// against kMaxCoordinate first, which keeps it within int32_t.
int32_t RoundHalfAway(double v) {
    return int32_t(std::lround(v));
}

} // namespace

// Clips the object at the left and top, then at the right and bottom, and gives each side a margin
// of up to the rounded radius. When it returns false, area may already be partly filled and must
// not be used.
bool PlanInpaintArea(int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth,
                     int32_t sourceHeight, double x, double y, float radius, InpaintArea& area) {
    area = {};
    if (targetWidth <= 0 || targetHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    // The comparisons are written negated because each comparison with NaN is false, so NaN is
    // refused along with infinities and large values.
    if (!(std::fabs(x) < kMaxCoordinate) || !(std::fabs(y) < kMaxCoordinate) || !(radius > 0) ||
        !(radius < kMaxCoordinate))
        return false;
    int32_t xi = RoundHalfAway(x), yi = RoundHalfAway(y);
    if (yi >= targetHeight || xi >= targetWidth)
        return false;
    int32_t w = sourceWidth, h = sourceHeight;
    // With xi = -3 and a width of 10, the first 3 object columns are skipped and 7 remain at frame
    // column 0. If -xi reaches the width, nothing is visible.
    if (xi < 0) {
        if (-xi >= w)
            return false;
        area.sourceColumn = -xi;
        w += xi;
        xi = 0;
    }
    if (yi < 0) {
        if (-yi >= h)
            return false;
        h += yi; // the top rows are the highest in memory: the start stays
        yi = 0;
    }
    const int32_t r = RoundHalfAway(radius);
    area.marginLeft = std::min(r, xi);
    area.marginTop = std::min(r, yi);
    // The margin is taken before the width is cut. In a frame 100 wide with xi = 80 and r = 10, an
    // object 15 wide gets a margin of 5, while one 30 wide gets 0 and is cut to 20.
    if (int64_t(xi) + w + r > targetWidth) {
        area.marginRight = std::max(0, targetWidth - (xi + w));
        if (int64_t(xi) + w > targetWidth)
            w = std::max(0, targetWidth - xi);
    } else {
        area.marginRight = r;
    }
    if (int64_t(yi) + h + r > targetHeight) {
        area.marginBottom = std::max(0, targetHeight - (yi + h));
        if (int64_t(yi) + h > targetHeight) {
            // With a frame height of 100, yi = 90 and h = 30, 10 rows stay visible and 20 are
            // skipped at the start of the object's memory.
            const int32_t visible = std::max(0, targetHeight - yi);
            area.sourceRowsSkipped = h - visible; // the rows below the frame, lowest in memory
            h = visible;
        }
    } else {
        area.marginBottom = r;
    }
    if (w <= 0 || h <= 0)
        return false;
    const int32_t widest =
        std::max({area.marginLeft, area.marginTop, area.marginRight, area.marginBottom});
    // The radius shrinks only if no side has the full margin: r = 10 with a widest margin of 5
    // gives 5. Otherwise the unrounded value is kept, so 2.5 stays 2.5 although its margins are 3.
    area.radius = widest < r ? float(widest) : radius;
    area.objectWidth = w;
    area.objectHeight = h;
    // Neither value can be negative, since the left and top margins were limited to xi and yi.
    area.left = xi - area.marginLeft;
    area.top = yi - area.marginTop;
    area.width = area.marginLeft + w + area.marginRight;
    area.height = area.marginTop + h + area.marginBottom;
    return true;
}

void InpaintObjectMask(const ImageView& target, const ConstImageView& source,
                       const InpaintSettings& s) {
    Inpaint<false>(target.data, target.width, target.height, target.stride, source.data,
                   source.width, source.height, source.stride, s.x, s.y, s.channel, s.method,
                   s.alphaFlag, s.radius);
}

void InpaintObjectMaskSSE2(const ImageView& target, const ConstImageView& source,
                           const InpaintSettings& s) {
    // The flag reaches only BuildMaskRow and WriteBackRow, so a change to either loop form must be
    // matched in the other to keep the results equal.
    Inpaint<true>(target.data, target.width, target.height, target.stride, source.data,
                  source.width, source.height, source.stride, s.x, s.y, s.channel, s.method,
                  s.alphaFlag, s.radius);
}

} // namespace qc::pixel
