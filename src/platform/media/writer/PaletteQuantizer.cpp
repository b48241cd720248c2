/*
 * Reduces a 32-bit picture to 8-bit indices and a palette of up to 256 colours by median cut.
 * Pixels are first gathered into cells of a coarse colour cube, which are split into boxes, and
 * each box's mean becomes a palette entry. Each cell is then matched to its nearest entry, so the
 * last pass over the pixels needs only table lookups. Alpha is ignored, and there is no dithering.
 */
#include "platform/media/writer/PaletteQuantizer.h"

#include <algorithm>
#include <array>
#include <vector>

namespace media {
namespace {

// Five bits per channel give 32 levels and 32768 possible cells. A channel value of 200 falls into
// level 200 >> 3 = 25, together with 201 to 207.
constexpr int kBits = 5;
constexpr int kLevels = 1 << kBits;
constexpr int kShift = 8 - kBits;

// One occupied cell of the 5-bit colour cube: its channels (B, G, R order) and the sums of the
// full colours that fell into it.
struct Cell {
    std::array<int, 3> key;
    std::uint64_t count = 0;
    std::array<std::uint64_t, 3> sum{};
};

// A box of the median cut: a range of the cell list with its bounds and weight.
struct Box {
    std::size_t begin, end;
    std::array<int, 3> lo, hi;
    std::uint64_t count;
};

Box Bound(const std::vector<Cell>& cells, std::size_t begin, std::size_t end) {
    // The bounds start inverted, so the first cell sets both. Callers pass ranges with at least
    // one cell.
    Box box{begin, end, {kLevels, kLevels, kLevels}, {-1, -1, -1}, 0};
    for (std::size_t i = begin; i < end; ++i) {
        for (int c = 0; c < 3; ++c) {
            box.lo[c] = std::min(box.lo[c], cells[i].key[c]);
            box.hi[c] = std::max(box.hi[c], cells[i].key[c]);
        }
        box.count += cells[i].count;
    }
    return box;
}

// On a tie the earlier channel wins, in the order B, G, R.
int LongestSide(const Box& box) {
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (box.hi[c] - box.lo[c] > box.hi[axis] - box.lo[axis])
            axis = c;
    return axis;
}

} // namespace

void QuantizeToPalette(const std::uint8_t* src, int srcPitch, int width, int height,
                       std::uint8_t* dst, int dstPitch, std::uint32_t palette[256]) {
    // Maps a cube position to its place in cells, or -1 while no pixel has fallen there.
    std::vector<std::int32_t> slot(std::size_t(kLevels) * kLevels * kLevels, -1);
    std::vector<Cell> cells;
    auto index = [](int b, int g, int r) { return (std::size_t(b) * kLevels + g) * kLevels + r; };
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = src + std::ptrdiff_t(y) * srcPitch;
        for (int x = 0; x < width; ++x, p += 4) {
            const std::size_t at = index(p[0] >> kShift, p[1] >> kShift, p[2] >> kShift);
            if (slot[at] < 0) {
                slot[at] = std::int32_t(cells.size());
                cells.push_back({{p[0] >> kShift, p[1] >> kShift, p[2] >> kShift}});
            }
            // The reference is taken after the push_back, which may move the vector's storage.
            Cell& cell = cells[std::size_t(slot[at])];
            ++cell.count;
            for (int c = 0; c < 3; ++c)
                cell.sum[std::size_t(c)] += p[c];
        }
    }
    // Split the heaviest box that still holds two cells, along its longest side, at the median of
    // its weight.
    std::vector<Box> boxes;
    if (!cells.empty())
        boxes.push_back(Bound(cells, 0, cells.size()));
    while (boxes.size() < 256) {
        std::size_t pick = boxes.size();
        std::uint64_t best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const int side = b.hi[std::size_t(LongestSide(b))] - b.lo[std::size_t(LongestSide(b))];
            // Weight times side length decides, not weight alone: 100 pixels over a side of 10
            // score 1000 and go before 300 pixels over a side of 2 with 600.
            const std::uint64_t score = b.count * std::uint64_t(side);
            if (b.end - b.begin > 1 && side > 0 && score > best) {
                best = score;
                pick = i;
            }
        }
        // Nothing is left to split, as each box holds a single cell or the picture is empty. A
        // picture with 10 occupied cells ends with 10 boxes.
        if (pick == boxes.size())
            break;
        // A copy, because boxes[pick] is overwritten and push_back may move the vector.
        const Box box = boxes[pick];
        const std::size_t axis = std::size_t(LongestSide(box));
        // Only this box's range is reordered, so the ranges of the other boxes stay valid.
        std::sort(cells.begin() + std::ptrdiff_t(box.begin),
                  cells.begin() + std::ptrdiff_t(box.end),
                  [axis](const Cell& a, const Cell& b) { return a.key[axis] < b.key[axis]; });
        std::uint64_t half = 0;
        std::size_t cut = box.begin;
        while (cut + 1 < box.end && (half += cells[cut].count) * 2 < box.count)
            ++cut;
        // The clamp leaves at least one cell on each side. Weights 5, 1, 1, 1 are cut after the
        // first cell; with 1, 1, 1, 5 the loop stops at index 3, and cut + 1 = 4 is brought back
        // to 3.
        cut = std::clamp(cut + 1, box.begin + 1, box.end - 1);
        boxes[pick] = Bound(cells, box.begin, cut);
        boxes.push_back(Bound(cells, cut, box.end));
    }
    // Each box's mean colour; the unused entries black.
    std::array<std::array<int, 3>, 256> colours{};
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::array<std::uint64_t, 3> sum{};
        for (std::size_t k = boxes[i].begin; k < boxes[i].end; ++k)
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += cells[k].sum[c];
        // Adding half the count rounds to nearest: a sum of 11 over 4 pixels gives 13 / 4 = 3. The
        // count is never 0, since each box holds an occupied cell.
        for (std::size_t c = 0; c < 3; ++c)
            colours[i][c] = int((sum[c] + boxes[i].count / 2) / boxes[i].count);
        palette[i] = 0xFF000000u | std::uint32_t(colours[i][2]) << 16 |
                     std::uint32_t(colours[i][1]) << 8 | std::uint32_t(colours[i][0]);
    }
    // Every cell to the entry nearest its mean colour (the sort moved the cells: find them anew).
    std::vector<std::uint8_t> entry(cells.size());
    std::fill(slot.begin(), slot.end(), -1);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        slot[index(cells[k].key[0], cells[k].key[1], cells[k].key[2])] = std::int32_t(k);
        int mean[3];
        for (std::size_t c = 0; c < 3; ++c)
            mean[c] = int(cells[k].sum[c] / cells[k].count);
        // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075. The
        // nearest entry may belong to another box than the cell's own.
        int nearest = 0, distance = 1 << 30;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            int d = 0;
            for (std::size_t c = 0; c < 3; ++c)
                d += (mean[c] - colours[i][c]) * (mean[c] - colours[i][c]);
            if (d < distance) {
                distance = d;
                nearest = int(i);
            }
        }
        entry[k] = std::uint8_t(nearest);
    }
    // Each pixel's cell was recorded in the first pass, so its slot is never -1 as long as the
    // source has not changed since.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = src + std::ptrdiff_t(y) * srcPitch;
        std::uint8_t* out = dst + std::ptrdiff_t(y) * dstPitch;
        for (int x = 0; x < width; ++x, p += 4)
            out[x] =
                entry[std::size_t(slot[index(p[0] >> kShift, p[1] >> kShift, p[2] >> kShift)])];
    }
}

} // namespace media
