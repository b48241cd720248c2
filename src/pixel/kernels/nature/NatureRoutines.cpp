/*
 * Draws four animated effects into a kernel record's target image. Each Draw function looks up its
 * routine in the record's private settings, makes, resizes or replaces it when it is missing or no
 * longer fits, and draws; MixBack then applies an opacity below 255. Water, fire and plasma carry
 * heights, heat or wave phases from call to call, so the order of drawing and stepping decides
 * what a frame shows. Smoke keeps just a random lattice and takes its position from the offsets
 * passed in. Fire and plasma blend over the target's pixels, so the source has to be copied there
 * first.
 */
#include "pixel/kernels/nature/NatureRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/RuntimeRandom.h"
#include "pixel/kernels/StripeRows.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/ipp/IppCore.h"
#include "platform/win/MulDiv.h"

namespace qc::pixel {
namespace {

// A block of `count` elements, 128-byte aligned, its size raised to a multiple of 128 plus 192
// bytes; only the elements are zeroed. Null when it can't be had.
template <class T> T* AllocateBlock(size_t count) {
    const size_t bytes = count * sizeof(T);
    // For 1000 bytes of elements this asks for 1024 + 192 = 1216 bytes.
    void* block = ipp::Malloc((bytes + 127) / 128 * 128 + 192);
    if (block)
        std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

// The routine of type R in the record's private settings, or null.
template <class R> R* RoutineOf(EffectKernelParams& params) {
    // The cast also gives null when the record holds another effect's settings, which makes the
    // caller put its own routine there.
    return dynamic_cast<R*>(params.privateSettings);
}

// The record takes over the routine; its former settings are dropped before the pointer is
// overwritten. Callers go on using the returned pointer but don't free it themselves.
template <class R> R* Replace(EffectKernelParams& params, R* routine) {
    DeletePrivateSettings(params);
    params.privateSettings = routine;
    return routine;
}

bool HasImages(const EffectKernelParams& p) {
    // Only the source's size is tested. The routines write source.width x source.height pixels to
    // the target, so it must be at least that large.
    return p.source.lowestRow && p.target.lowestRow && p.source.width > 0 && p.source.height > 0;
}

void CopySource(const EffectKernelParams& p) {
    CopyPixelRows32(p.target.lowestRow, p.source.width, p.source.height, p.target.pitch,
                    p.source.lowestRow, p.source.pitch, false);
}

void MixBack(const EffectKernelParams& p) {
    if (p.opacity8 < 255)
        CEffectsDrawHelper::OpacityMix4(p);
}

uint8_t Channel(uint32_t v, int c) {
    return uint8_t(v >> (8 * c));
}

// A non-negative remainder.
int32_t Wrap(int64_t v, int32_t n) {
    const int64_t r = v % n;
    // The remainder in C++ takes the sign of the dividend: -1 % 64 is -1, which becomes 63, the
    // last slice of a 64-deep lattice.
    return int32_t(r < 0 ? r + n : r);
}

} // namespace

// ---- Water ----

CWaterRoutine::~CWaterRoutine() {
    Release();
}

void CWaterRoutine::Release() {
    ipp::Free(m_a);
    ipp::Free(m_b);
    m_a = m_b = nullptr;
}

bool CWaterRoutine::Create(int32_t width, int32_t height, int32_t marginParameter) {
    Release();
    m_width = width;
    m_height = height;
    // Render reads up to column width + 1 and row height + 1, so the two extra cells are needed
    // even with a marginParameter of 0.
    m_margin = marginParameter + 2;
    m_page = 0;
    const size_t cells = size_t(width + m_margin) * size_t(height + m_margin);
    m_a = AllocateBlock<int32_t>(cells);
    m_b = AllocateBlock<int32_t>(cells);
    if (!HasFields()) {
        Release();
        return false;
    }
    return true;
}

bool CWaterRoutine::Resize(int32_t width, int32_t height, int32_t marginParameter) {
    if (!HasFields())
        return Create(width, height, marginParameter);
    const int32_t margin = marginParameter + 2;
    const int32_t stride = width + margin, rows = height + margin;
    const size_t cells = size_t(stride) * size_t(rows);
    // Both new fields must exist before the old ones are released; on failure the surface keeps
    // its old size and heights, and a later call can try again.
    int32_t* a = AllocateBlock<int32_t>(cells);
    int32_t* b = AllocateBlock<int32_t>(cells);
    if (!a || !b) {
        ipp::Free(a);
        ipp::Free(b);
        return false;
    }
    const int32_t keepRows = std::min(rows, m_height + m_margin);
    // Rows are copied one at a time because the old and new strides differ. Cells beyond the old
    // field stay at the zero they were allocated with, which is flat water.
    const int32_t keepCells = std::min(stride, Stride());
    for (int32_t r = 0; r < keepRows; ++r) {
        std::memcpy(a + size_t(r) * stride, m_a + size_t(r) * Stride(), size_t(keepCells) * 4);
        std::memcpy(b + size_t(r) * stride, m_b + size_t(r) * Stride(), size_t(keepCells) * 4);
    }
    Release();
    m_a = a;
    m_b = b;
    m_width = width;
    m_height = height;
    m_margin = margin;
    return true;
}

int32_t CWaterRoutine::Cell(int32_t field, int32_t row, int32_t column) const {
    return (field ? m_b : m_a)[size_t(row) * Stride() + column];
}

void CWaterRoutine::AddDrop(int32_t x, int32_t y, int32_t radius, int32_t height, int32_t page) {
    if (!HasFields())
        return;
    // A random coordinate keeps the disc inside when there is room; with none it is the first
    // position past the radius (the clipping below handles the rest).
    auto randomIn = [&](int32_t size) {
        const int32_t range = std::max(1, size - 2 * radius - 1);
        return radius + 1 + ThreadRandom().Next() % range;
    };
    if (x < 0)
        x = randomIn(m_width);
    if (y < 0)
        y = randomIn(m_height);
    // When called with the current page, this is the field the next Step overwrites, not the one
    // Render shows. Step subtracts the old value, so a drop of 80 on still water becomes -80 -
    // (-80 >> 5) = -77.
    int32_t* field = page == 1 ? m_b : m_a;
    const int64_t r2 = int64_t(radius) * radius;
    const int64_t cx0 = std::max<int64_t>(int64_t(x) - radius + 1, 2);
    const int64_t cx1 = std::min<int64_t>(int64_t(x) + radius, m_width - 1);
    const int64_t cy0 = std::max<int64_t>(int64_t(y) - radius + 1, 2);
    const int64_t cy1 = std::min<int64_t>(int64_t(y) + radius, m_height - 1);
    for (int64_t cy = cy0; cy <= cy1; ++cy)
        for (int64_t cx = cx0; cx <= cx1; ++cx) {
            const int64_t i = cy - y, j = cx - x;
            // The comparison is strict: radius 1 touches the centre cell alone, and radius 3 takes
            // offset (2, 2), as 8 < 9, but not (3, 0).
            if (i * i + j * j < r2)
                field[size_t(cy) * Stride() + size_t(cx)] += height;
        }
}

void CWaterRoutine::Render(const uint8_t* source, uint8_t* target, int32_t sourceStride,
                           int32_t targetStride) const {
    const int32_t* f = Newest();
    const int32_t n = Stride();
    for (int32_t y = 0; y < m_height; ++y) {
        const int32_t* row = f + size_t(y + 1) * n;
        const int32_t* below = row + n;
        uint32_t* out = reinterpret_cast<uint32_t*>(target + int64_t(y) * targetStride);
        const uint32_t* in = reinterpret_cast<const uint32_t*>(source + int64_t(y) * sourceStride);
        for (int32_t x = 0; x < m_width; ++x) {
            const int32_t c = row[x + 1];
            // The slope to the right neighbour serves twice: an eighth of it shifts the sampled
            // column, and all of it is subtracted from the colours. A slope of 24 reads three
            // pixels to the right and darkens by 24. The slope downwards only shifts the row.
            const int32_t shade = c - row[x + 2];
            const int32_t dx = shade >> 3, dy = (c - below[x + 1]) >> 3;
            const int64_t sx = int64_t(x) + dx, sy = int64_t(y) + dy;
            // A sample that falls outside the picture is replaced by the pixel's own colour,
            // without shading.
            if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height) {
                out[x] = in[x];
                continue;
            }
            // Samples come from displaced positions, so source and target must not share memory;
            // otherwise already drawn pixels would be refracted again.
            const uint32_t p =
                reinterpret_cast<const uint32_t*>(source + sy * sourceStride)[size_t(sx)];
            uint32_t v = p & 0xFF000000u;
            for (int k = 0; k < 3; ++k)
                v |= uint32_t(std::clamp(int32_t(Channel(p, k)) - shade, 0, 255)) << (8 * k);
            out[x] = v;
        }
    }
}

void CWaterRoutine::Step() {
    // The written field still holds the heights from one step before those being read, and the
    // wave formula needs both generations.
    int32_t* written = m_page == 1 ? m_b : m_a;
    const int32_t* read = m_page == 1 ? m_a : m_b;
    const int32_t n = Stride(), rows = m_height + m_margin;
    // The outermost cells are skipped because they lack a full set of neighbours; they keep their
    // value and act as a fixed rim.
    for (int32_t r = 1; r < rows - 1; ++r)
        for (int32_t c = 1; c < n - 1; ++c) {
            const int32_t* p = read + size_t(r) * n + c;
            const int32_t sum =
                p[-n - 1] + p[-n] + p[-n + 1] + p[-1] + p[1] + p[n - 1] + p[n] + p[n + 1];
            int32_t& cell = written[size_t(r) * n + c];
            // A quarter of the eight neighbours' sum is twice their average; taking away the
            // cell's older height makes the surface swing.
            const int32_t v = (sum >> 2) - cell;
            // Damping takes off 1/32 at m_damping 5: 320 becomes 310. Positive heights below 32
            // lose nothing, while -1 goes to 0, since the shift rounds down.
            cell = v - (v >> m_damping);
        }
    // After the flip, Newest returns the field just written, and the next step writes the other
    // one.
    m_page ^= 1;
}

void CWaterRoutine::Advance(const uint8_t* source, uint8_t* target, int32_t sourceStride,
                            int32_t targetStride) {
    Render(source, target, sourceStride, targetStride);
    Step();
}

void DrawWater(const int*, EffectKernelParams& params, int32_t radius, int32_t height,
               int32_t interval, int32_t x, int32_t y, bool addDrop, bool advance) {
    if (!HasImages(params))
        return;
    radius = std::max(1, radius);
    const int32_t marginParameter = std::max(radius, height);
    const KernelView& s = params.source;
    auto* water = RoutineOf<CWaterRoutine>(params);
    bool ready;
    // A routine whose first allocation failed stays in the record without fields, so this test
    // also sends it through Resize, which then calls Create again. A changed radius or height
    // alone doesn't alter the margin.
    if (water && (water->Width() != s.width || water->Height() != s.height || !water->HasFields()))
        ready = water->Resize(s.width, s.height, marginParameter);
    else if (!water)
        ready =
            Replace(params, water = new CWaterRoutine)->Create(s.width, s.height, marginParameter);
    else
        ready = true;
    // Without fields the picture still has to be delivered, so an advancing call passes the source
    // through. A call that doesn't advance leaves the target alone.
    if (!ready) {
        CEffectsDrawHelper::LogBufferAllocationFail("CWaterRoutine::Create");
        if (advance) {
            CopySource(params);
            MixBack(params);
        }
        return;
    }
    if (advance)
        water->Advance(s.lowestRow, params.target.lowestRow, s.pitch, params.target.pitch);
    // The drop follows the step, so Page() already names the next field to be written. An interval
    // of 0 or less adds a drop on each call and also avoids a division by zero.
    if (addDrop && (interval <= 0 || ThreadRandom().Next() % interval == 0))
        water->AddDrop(x, y, radius, height, water->Page());
    if (advance)
        MixBack(params);
}

// ---- Fire ----

CFireRoutine::CFireRoutine(int32_t width, int32_t height, int32_t opacity, int32_t chance,
                           int32_t flameHeight, int32_t alphaCoefficient, double scale)
    : m_width(width), m_rows(height + 4), m_flameHeight(flameHeight), m_chance(chance),
      m_opacity(opacity), m_alpha(alphaCoefficient), m_scale(scale) {}

CFireRoutine::~CFireRoutine() {
    ipp::Free(m_heat);
}

bool CFireRoutine::Create() {
    ipp::Free(m_heat);
    m_heat = AllocateBlock<uint16_t>(size_t(m_width) * size_t(m_rows));
    if (!m_heat)
        return false;
    BuildPalette();
    std::fill_n(m_heat + size_t(m_fuelRow) * m_width, m_width, uint16_t(0));
    return true;
}

void CFireRoutine::BuildPalette() {
    const int32_t n = m_flameHeight / 3;
    // Entries 0 to 3 stay black, so nearly cold cells show nothing. With flameHeight 50, n is 16,
    // the ramps fill entries 4 to 51, and 52 and 53 stay black.
    m_palette.assign(size_t(m_flameHeight) + 4, 0u);
    // Below a flameHeight of 3 there is no ramp to build and the division by n would fail; the
    // palette stays black and the fire invisible.
    if (n <= 0)
        return;
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) { // key channels: red, green, blue from the low byte
            const int32_t previous = Channel(uint32_t(m_keys[k]), c);
            const int32_t next = Channel(uint32_t(m_keys[k + 1]), c);
            const float step = float(next - previous) / float(n);
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t v = uint32_t(int32_t(float(i) * step + float(previous))) & 0xFF;
                // The shift swaps red and blue, because the keys have red in the low byte and the
                // pixels blue. With n = 16 the last entry has blue 15 * 15.9375 = 239, just short
                // of white.
                m_palette[size_t(4 + n * k + i)] |= v << (8 * (2 - c));
            }
        }
}

void CFireRoutine::Seed() {
    uint16_t* fuel = m_heat + size_t(m_fuelRow) * m_width;
    std::fill_n(fuel, m_width, uint16_t(0));
    // This is the last ramp entry, 51 for a flameHeight of 50. Averaging can't exceed its hottest
    // input, so heat stays within the palette.
    const uint16_t hot = uint16_t(3 * (m_flameHeight / 3) + 3);
    CRuntimeRandom& random = ThreadRandom();
    for (int32_t i = 0; i < m_width;) {
        // The draw is taken modulo 101, so a chance of 100 can still miss, and 101 or more lights
        // a run at each try.
        if (random.Next() % 101 < m_chance) {
            const int32_t run = random.Next() % m_longestRun + 1;
            std::fill(fuel + i, fuel + std::min(i + run, m_width), hot);
            // The extra 1 leaves a cold cell after each run, so two runs never join.
            i += run + 1;
        } else {
            ++i;
        }
    }
}

void CFireRoutine::Spread() {
    // One flat array: near the edges the neighbours continue into the next or previous row. Only
    // a field one cell wide reaches outside the array (before its start); it reads cell 0 there.
    const int64_t w = m_width, size = w * m_rows;
    uint16_t* heat = m_heat;
    auto at = [&](int64_t index) -> uint16_t {
        return heat[w > 1 ? index : std::clamp<int64_t>(index, 0, size - 1)];
    };
    // The field is updated in place, column by column. The cells above and to the upper left
    // mostly hold this pass's values and those to the upper right the last pass's, and heat can
    // travel down a whole column in one pass. Swapping the loops would change the flames.
    for (int64_t i = 0; i < w; ++i)
        for (int64_t j = m_fuelRow + 1; j < m_rows; ++j) {
            const int64_t here = j * w + i, up = here - w;
            // Seven values are summed and divided by 7 with truncation, which slowly cools the
            // fire: six cells of 51 and one of 45 give 351 / 7 = 50.
            heat[here] = uint16_t((at(here - 2 * w) + at(up - 2) + at(up - 1) + at(up) +
                                   at(up + 1) + at(up + 2) + heat[here]) /
                                  7);
        }
}

void CFireRoutine::Draw(uint8_t* target, int32_t targetStride) {
    Seed();
    Spread();
    for (int32_t y = 0; y + 4 < m_rows; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(target + int64_t(y) * targetStride);
        for (int32_t x = 0; x < m_width; ++x) {
            // Pixel row 0 shows heat row 4, so the fuel row and the rows next to it never appear.
            const uint16_t h = Heat(y + 4, x);
            const uint32_t p = h < m_palette.size() ? m_palette[h] : 0u;
            const int64_t sum = int64_t(Channel(p, 0)) + Channel(p, 1) + Channel(p, 2);
            // The weight grows with the colour's brightness, so black entries leave the target
            // unchanged. White (sum 765) with alpha 86 and opacity 255 gives 16776450 >> 16 = 255.
            const int32_t k =
                int32_t(std::clamp<int64_t>((sum * m_alpha * m_opacity) >> 16, 0, 255));
            const uint32_t t = out[x];
            uint32_t v = t & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int32_t tc = Channel(t, c), pc = Channel(p, c);
                // A target of 100, a flame of 200 and a weight of 128 give (25600 + 12800) >> 8 =
                // 150.
                v |= uint32_t(((tc * 256 + k * (pc - tc)) >> 8) & 0xFF) << (8 * c);
            }
            out[x] = v;
        }
    }
}

void DrawFire(const int*, EffectKernelParams& params, int32_t chance, int32_t flameHeight,
              int32_t alphaCoefficient, bool warmUp, double scale) {
    if (!HasImages(params))
        return;
    chance = std::max(1, chance);
    flameHeight = std::max(1, flameHeight);
    const KernelView& s = params.source;
    auto* fire = RoutineOf<CFireRoutine>(params);
    // Field size and palette depend on these three values, so a change starts a new fire and the
    // old heat is lost. Other parameters are handed over by Set on each call.
    if (fire && (fire->Width() != s.width || fire->Rows() != s.height + 4 ||
                 fire->FlameHeight() != flameHeight)) {
        DeletePrivateSettings(params);
        fire = nullptr;
    }
    if (!fire) {
        fire = Replace(params, new CFireRoutine(s.width, s.height, params.opacity8, chance,
                                                flameHeight, alphaCoefficient, scale));
        if (!fire->Create()) {
            // A routine left here without its heat field would match the size test on the next
            // call and be drawn from null.
            DeletePrivateSettings(params);
            CEffectsDrawHelper::LogBufferAllocationFail("CFireRoutine::Create");
            CopySource(params);
            MixBack(params);
            return;
        }
        // Running the simulation for half the picture's height lets the first visible frame start
        // with flames already risen.
        if (warmUp)
            for (int32_t i = 0; i < s.height / 2; ++i) {
                fire->Seed();
                fire->Spread();
            }
    }
    fire->Set(params.opacity8, chance, flameHeight, alphaCoefficient);
    CopySource(params);
    fire->Draw(params.target.lowestRow, params.target.pitch);
    MixBack(params);
}

// ---- Plasma ----

void BuildGradient32(uint32_t a, uint32_t b, uint32_t* destination) {
    for (int32_t i = 0; i < 32; ++i) {
        uint32_t entry = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t from = Channel(a, c), to = Channel(b, c);
            const int32_t sign = to > from ? 1 : to < from ? -1 : 0;
            // Distance and direction are kept apart so that rising and falling ramps round alike.
            // From 0 to 255, entry 1 is 255 / 32 rounded to 8 and entry 31 is 247.
            const int32_t v = from + sign * win::MulDiv(i, std::abs(to - from), 32);
            entry |= uint32_t(v & 0xFF) << (8 * (2 - c));
        }
        destination[i] = entry;
    }
}

CPlasmaRoutine::~CPlasmaRoutine() {
    ipp::Free(m_image);
}

void CPlasmaRoutine::BuildPalette() {
    constexpr uint32_t kBlack = 0, kBlue = 0xFF0000, kGreen = 0x00FF00, kCyan = 0xFFFF00;
    const uint32_t keys[16] = {kBlack, kBlue, kBlue, kGreen, kGreen, kCyan, kCyan, kCyan,
                               kCyan,  kCyan, kCyan, kGreen, kGreen, kBlue, kBlue, kBlack};
    // The pairs count keys from 1. Pair {7, 7} gives a flat cyan stretch, and the last ramp ends
    // near the black where the first begins, so an index wrapping past 255 shows no seam.
    const int pairs[8][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 7}, {9, 10}, {11, 12}, {13, 14}, {15, 16}};
    for (int r = 0; r < 8; ++r)
        BuildGradient32(keys[pairs[r][0] - 1], keys[pairs[r][1] - 1], m_palette + 32 * r);
}

void CPlasmaRoutine::ComputeFrame(uint8_t* image) {
    // The s phases are where a frame starts; the p phases run through it. The first two move down
    // the rows, the other two restart in each row and move across it.
    m_p1 = m_s1;
    m_p2 = m_s2;
    for (int32_t y = 0; y < m_height; ++y) {
        m_p3 = m_s3;
        m_p4 = m_s4;
        uint8_t* row = image + size_t(y) * m_width;
        for (int32_t x = 0; x < m_width; ++x) {
            // The sum lies between -120 and 120, and the cast wraps negatives: -120 becomes 136.
            // Entries 121 to 135 go unused, but they lie within the flat cyan stretch.
            row[x] = uint8_t(m_cos[m_p1] + m_cos[m_p2] + m_cos[m_p3] + m_cos[m_p4]);
            m_p3 = uint8_t(m_p3 + 1);
            m_p4 = uint8_t(m_p4 + 2);
        }
        m_p1 = uint8_t(m_p1 + 1);
        m_p2 = uint8_t(m_p2 + 2);
    }
    // Each call moves the waves on, so computing a frame twice skips one. The byte casts make the
    // phases wrap at 256.
    m_s1 = uint8_t(m_s1 + 1);
    m_s2 = uint8_t(m_s2 - 2);
    m_s3 = uint8_t(m_s3 - 1);
    m_s4 = uint8_t(m_s4 + 3);
}

bool CPlasmaRoutine::Create(int32_t width, int32_t height) {
    ipp::Free(m_image);
    m_width = width;
    m_height = height;
    m_image = AllocateBlock<uint8_t>(size_t(width) * size_t(height));
    // The factor is about 4 pi / 256, so the table holds two full periods and a phase wrapping
    // from 255 to 0 continues smoothly.
    for (int i = 0; i < 256; ++i)
        m_cos[i] = int32_t(std::cos(i * 0.04908734375) * 30);
    BuildPalette();
    if (!m_image)
        return false;
    ComputeFrame(m_image);
    return true;
}

bool CPlasmaRoutine::Resize(int32_t width, int32_t height) {
    if (!m_image)
        return Create(width, height);
    uint8_t* image = AllocateBlock<uint8_t>(size_t(width) * size_t(height));
    if (!image)
        return false;
    // The size changes only once the new image exists, so a failed allocation leaves size and
    // image in agreement. ComputeFrame works from the new members, while the old width is still
    // needed to copy rows.
    const int32_t oldWidth = m_width, oldHeight = m_height;
    m_width = width;
    m_height = height;
    ComputeFrame(image);
    // The old image, already computed for the coming draw, is laid over the new frame, so the
    // shared area continues without a jump.
    const int32_t rows = std::min(height, oldHeight), bytes = std::min(width, oldWidth);
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(image + size_t(y) * width, m_image + size_t(y) * oldWidth, size_t(bytes));
    ipp::Free(m_image);
    m_image = image;
    return true;
}

void CPlasmaRoutine::Draw(uint8_t* target, int32_t targetStride) {
    for (int32_t y = 0; y < m_height; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(target + int64_t(y) * targetStride);
        const uint8_t* plasma = m_image + size_t(y) * m_width;
        for (int32_t x = 0; x < m_width; ++x) {
            const uint32_t p = m_palette[plasma[x]], t = out[x];
            uint32_t v = t & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int32_t tc = Channel(t, c), pc = Channel(p, c);
                v |= uint32_t(((tc * 256 + (pc - tc) * m_opacity) >> 8) & 0xFF) << (8 * c);
            }
            out[x] = v;
        }
    }
    // The image is always one frame ahead: Create computes the first one, and each draw prepares
    // the next.
    ComputeFrame(m_image);
}

void DrawPlasma(const int*, EffectKernelParams& params) {
    if (!HasImages(params))
        return;
    const KernelView& s = params.source;
    auto* plasma = RoutineOf<CPlasmaRoutine>(params);
    bool ready = true;
    // A routine left without an image by a failed Create also comes here, and Resize tries Create
    // again.
    if (plasma && (plasma->Width() != s.width || plasma->Height() != s.height || !plasma->Image()))
        ready = plasma->Resize(s.width, s.height);
    else if (!plasma) {
        plasma = Replace(params, new CPlasmaRoutine);
        plasma->SetOpacity(params.opacity8);
        ready = plasma->Create(s.width, s.height);
    }
    plasma->SetOpacity(params.opacity8);
    CopySource(params);
    if (ready)
        plasma->Draw(params.target.lowestRow, params.target.pitch);
    else
        CEffectsDrawHelper::LogBufferAllocationFail("CPlasmaRoutine::Create");
    MixBack(params);
}

// ---- Smoke ----

namespace {

// 64 * 256 * 256 = 4194304 floats, which is 16 MiB.
constexpr size_t kLatticeSize = size_t(1) << 22;

// One noise layer: step is the reciprocal of its cell size in pixels, and wz0 and wz1 weight the
// depth slices z0 and z1, with the layer's amplitude already included.
struct Octave {
    float step, wz0, wz1;
    int32_t z0, z1;
};

// A position along a row within one layer: the fraction between lattice columns x0 and x1, and how
// far a pixel moves it.
struct XRecord {
    float fraction, step;
    int32_t x0, x1;
};

float LatticeAt(const float* l, int32_t z, int32_t x, int32_t y) {
    // Depth varies fastest, then x, then y. The highest index is 63 + 64 * 255 + 16384 * 255 =
    // 4194303, the last element.
    return l[size_t(z) + 64 * size_t(x) + 16384 * size_t(y)];
}

} // namespace

CSmokeRoutine::~CSmokeRoutine() {
    ipp::Free(m_lattice);
}

void CSmokeRoutine::Create(int32_t seed) {
    ipp::Free(m_lattice);
    m_lattice = static_cast<float*>(ipp::Malloc(kLatticeSize * sizeof(float) + 192));
    if (!m_lattice) {
        CEffectsDrawHelper::LogBufferAllocationFail("CSmokeRoutine::Create");
        return;
    }
    uint32_t state = uint32_t(seed);
    for (size_t i = 0; i < kLatticeSize; ++i) {
        state = ~(state * 1664525u + 1013904223u);
        // The scale maps the 32-bit state to 0 to 128. Layer amplitudes add up to less than 2, so
        // for offsets that aren't negative the density stays within about 0 to 256.
        m_lattice[i] = float(state) * 0x1p-25f;
    }
    // The seed is stored only after success, so a failed seed other than 0 still differs at the
    // next DrawSmoke and is tried again.
    m_seed = seed;
}

void CSmokeRoutine::Draw(uint8_t* target, const uint8_t* source, int32_t width, int32_t height,
                         int32_t targetStride, int32_t sourceStride, int32_t xOffset,
                         int32_t yOffset, int32_t depthOffset, int32_t size, bool striped) const {
    if (!m_lattice || !target || !source || size <= 0 || width <= 0 || height <= 0)
        return;
    std::vector<Octave> octaves;
    std::vector<XRecord> xs;
    // Each layer halves the cell size down to one pixel: size 8 gives cells of 8, 4, 2 and 1 with
    // amplitudes 1, 0.5, 0.25 and 0.125.
    for (int32_t k = 0; k < 32 && (size >> k) >= 1; ++k) {
        const int32_t u = size >> k;
        const float step = 1.0f / float(u);
        const float fz = step * float(depthOffset);
        const int64_t zi = int64_t(fz);
        const float f = fz - float(zi);
        const float amplitude = float(u) / float(size);
        const float wz1 = f * float(u) / float(size);
        // The two weights add up to the amplitude. For size 8 and depthOffset 10 the first layer
        // has fz 1.25, so slice 0 gets 0.75 and slice 1 gets 0.25.
        octaves.push_back({step, amplitude - wz1, wz1, Wrap(zi - 1, 64), Wrap(zi, 64)});
        const float fx = step * float(xOffset);
        const int64_t xi = int64_t(fx);
        xs.push_back({fx - float(xi), step, Wrap(xi - 1, 256), Wrap(xi, 256)});
    }
    const float* lattice = m_lattice;
    const int one = striped ? 1 : 0;
    // The stripe function refers to octaves and xs on this stack frame, so all stripes must finish
    // before Draw returns.
    kernels::RunStripes(
        CEffectsDrawHelper::DefaultStripeOptions(&one), width, height, target, targetStride, source,
        sourceStride,
        [&octaves, &xs, lattice, yOffset](const ImageView& s, const ImageView& t, int32_t first,
                                          int32_t count) {
            const size_t n = octaves.size();
            // Each stripe has its own buffers, because the x records change while a row is walked;
            // the shared tables are only read.
            std::vector<float> rows(n * 256);
            std::vector<XRecord> x(n);
            for (int32_t r = first; r < first + count; ++r) {
                // The position comes from the absolute row number, so the result doesn't depend on
                // how the rows are split into stripes.
                const float y = float(int64_t(r) + yOffset);
                for (size_t k = 0; k < n; ++k) {
                    const Octave& o = octaves[k];
                    const float fy = y * o.step;
                    const int64_t yi = int64_t(fy);
                    const float g = fy - float(yi);
                    const int32_t y1 = Wrap(yi, 256), y0 = Wrap(yi - 1, 256);
                    // Depth and y are blended once per image row for all 256 lattice columns,
                    // which leaves a single interpolation along x per layer for each pixel.
                    float* row = &rows[k * 256];
                    for (int32_t X = 0; X < 256; ++X)
                        row[X] = (((o.wz1 * g) * LatticeAt(lattice, o.z1, X, y1) +
                                   (o.wz1 * (1 - g)) * LatticeAt(lattice, o.z1, X, y0)) +
                                  (o.wz0 * g) * LatticeAt(lattice, o.z0, X, y1)) +
                                 (o.wz0 * (1 - g)) * LatticeAt(lattice, o.z0, X, y0);
                }
                // Each row starts again from the left edge's positions, which the previous row has
                // moved.
                std::copy(xs.begin(), xs.end(), x.begin());
                const uint8_t* in = GetRowAddress(static_cast<const uint8_t*>(s.data), r, s.stride);
                uint8_t* out = GetRowAddress(t.data, r, t.stride);
                for (int32_t px = 0; px < s.width; ++px, in += 4, out += 4) {
                    float density = 0;
                    for (size_t k = 0; k < n; ++k) {
                        const float* row = &rows[k * 256];
                        XRecord& xr = x[k];
                        density += (row[xr.x1] - row[xr.x0]) * xr.fraction + row[xr.x0];
                        xr.fraction += xr.step;
                        // A step is at most 1, so one subtraction is enough to bring the fraction
                        // back below 1. The mask wraps column 255 to 0.
                        if (xr.fraction >= 1) {
                            xr.fraction -= 1;
                            xr.x0 = xr.x1;
                            xr.x1 = (xr.x1 + 1) & 255;
                        }
                    }
                    // Converting a NaN to an integer is undefined and clamp wouldn't remove it, so
                    // a density that isn't finite counts as no smoke.
                    const int32_t E =
                        std::isfinite(density) ? int32_t(std::clamp(density, 0.0f, 255.0f)) : 0;
                    // The density is both the grey level and its weight. Over 100, a density of
                    // 200 gives 100 + (20000 >> 8) = 178; over 200, a density of 50 darkens to
                    // 170.
                    for (int c = 0; c < 3; ++c)
                        out[c] = uint8_t(in[c] + (((E - in[c]) * E) >> 8));
                    out[3] = in[3];
                }
            }
            return 0;
        });
}

void DrawSmoke(const int* options, EffectKernelParams& params, int32_t xOffset, int32_t yOffset,
               int32_t depthOffset, int32_t size, int32_t seed) {
    if (!HasImages(params))
        return;
    auto* smoke = RoutineOf<CSmokeRoutine>(params);
    // Only the seed shapes the lattice; size and offsets may change from call to call without
    // rebuilding it.
    if (!smoke || smoke->Seed() != seed) {
        smoke = Replace(params, new CSmokeRoutine);
        smoke->Create(seed);
    }
    const KernelView& s = params.source;
    // No copy of the source is needed first, because Draw writes all four bytes of each pixel from
    // it.
    smoke->Draw(params.target.lowestRow, s.lowestRow, s.width, s.height, params.target.pitch,
                s.pitch, xOffset, yOffset, depthOffset, size, options && *options);
    MixBack(params);
}

} // namespace qc::pixel
