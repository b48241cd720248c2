// Loop frames checked through a recording row operator: which rows are handed to which operator,
// at which column, with how many pixels, from which buffer pixel and with which coverage bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "pixel/compositor/LayerLoops.h"
#include "pixel/compositor/modes/DstAtop.h"
#include "pixel/compositor/modes/DstIn.h"
#include "pixel/compositor/modes/DstOut.h"
#include "pixel/compositor/modes/Invert.h"
#include "pixel/compositor/modes/Src.h"
#include "pixel/compositor/modes/SrcAtop.h"
#include "pixel/compositor/modes/SrcOut.h"
#include "pixel/compositor/modes/SrcOver.h"
#include "pixel/compositor/modes/Xor.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel::layer {
namespace {

// Baked into each Spy instantiation as its template argument, so a recorded call tells which
// LayerOps slot the frame picked for the row.
enum Role { kMain, kNarrow, kFull, kEdge };

// One operator call as the spy saw it. The coverage bytes and the pixels are copied out during the
// call, because the frame overwrites its row buffer with the next row and releases it when the
// loop returns.
struct Call {
    Role role;
    int32_t x, y;
    uint32_t n;
    // Nonzero for a sliver, where the frame hands buf + 4. Example: width 5 at x -4.25 skips all
    // five source columns (floor(4.25) + 1), leaves n = 1, and the one drawn pixel is buffer pixel
    // 1.
    int64_t offset; // buffer pixel handed first
    // The three coverage bytes of RowWeights. The frames also pass the plain opacity as a fourth
    // value, which is not recorded here.
    uint32_t first, last, inner;
    std::vector<uint8_t> pixels;
};

// Calls in drawing order. The log is global because a row operator is a plain function pointer and
// has no object to carry state in. It grows until someone clears it: Run appends and does not
// clear.
std::vector<Call> g_calls;
// Start of the latest row buffer handed out. A frame allocates one buffer per call, so during a
// loop this is the base from which Spy counts its pixel offsets.
uint8_t* g_buffer = nullptr;
// The source image: the integer kind hands its rows without a copy (offset 0 then).
const uint8_t* g_sourceLo = nullptr;
// One past the last source byte. Run sets both ends; when they are equal no pointer counts as
// lying in the source.
const uint8_t* g_sourceHi = nullptr;
bool g_failAllocation = false;

// Stands in for the frames' row buffer allocator, so that the tests know where the buffer lies and
// can make the allocation fail.
void* RecordingAllocate(size_t bytes) {
    // Null is how the default allocator, a nothrow new, reports failure, so the frames go through
    // the same null check as in production.
    if (g_failAllocation)
        return nullptr;
    // The 16-byte alignment is the one the default allocator gives; the release below has to pass
    // the same alignment to the matching delete.
    g_buffer = static_cast<uint8_t*>(::operator new (bytes, std::align_val_t{16}));
    // A fixed fill gives pixels that a builder leaves unwritten the same value in each run,
    // instead of whatever the heap held before.
    std::memset(g_buffer, 0xCD, bytes);
    return g_buffer;
}
// Aligned new must be paired with aligned delete of equal alignment, hence the explicit 16.
void RecordingRelease(void* p) {
    ::operator delete (p, std::align_val_t{16});
}

// A row operator that records its arguments and leaves the target untouched. Its addresses are in
// none of the lists that LayerLoops.cpp compares operators with (ReadsSource, ReadsOnlyEnds,
// CopiesBetweenEnds), so a fractional frame builds whole rows into the row buffer for it. That is
// what makes the recorded pixels complete.
template <Role R>
void Spy(const TargetView&, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
         const RowWeights& w) {
    // The integer frames may hand the source row itself when it shares no memory with the target.
    // Such a pointer has no meaningful distance from the row buffer, so it is told apart by
    // address before the offset is computed.
    const bool direct = src >= g_sourceLo && src < g_sourceHi;
    // Four bytes per pixel turn the byte distance into a pixel index.
    const int64_t offset = direct ? 0 : (src - g_buffer) / 4;
    // At least one pixel is copied even for n = 0, the same lower bound that the frame's ZeroFill
    // uses.
    g_calls.push_back({R, x, y, n, offset, w.first, w.last, w.inner,
                       std::vector<uint8_t>(src, src + 4 * std::max(n, 1u))});
}

// Without an edge operator the frames fall back to the main one for the first and the last row.
// The tables therefore expect kMain there, and kNarrow or kFull just for rows between.
constexpr LayerOps kSpyOps{&Spy<kMain>, &Spy<kNarrow>, &Spy<kFull>, nullptr};
// A set with an edge operator of its own. Its narrow slot repeats the main operator, so the layer
// width does not change the role recorded for the rows between.
constexpr LayerOps kSpyMaskOps{&Spy<kMain>, &Spy<kMain>, nullptr, &Spy<kEdge>};

// Installs the recording allocator around each test and resets the shared log. The globals above
// outlive a single test, so a test that uses Spy has to start from this state.
class LayerLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_failAllocation = false;
        // Must be in place before a loop runs, since the frame takes its buffer from whichever
        // allocator is set at that moment.
        SetRowBufferAllocatorForTesting(&RecordingAllocate, &RecordingRelease);
    }
    // Null pointers make the setter fall back to the default pair, so later tests in the same
    // program do not allocate through the recorder.
    void TearDown() override { SetRowBufferAllocatorForTesting(nullptr, nullptr); }

    // Runs a loop over a zeroed target of tw x th with a source of random pixels.
    void Run(LayerLoop loop, uint32_t tw, uint32_t th, int32_t sw, int32_t sh, double x, double y,
             uint8_t op, EdgeMode mode = EdgeMode::Covered, const LayerOps& ops = kSpyOps) {
        // The rows are packed without padding, which is why the view below has a stride of tw * 4.
        target.assign(size_t(tw) * th * 4, 0);
        // Sizes below 1 are raised to 1 for the storage alone; the loop still receives the
        // original width and height and has to refuse them itself.
        source.resize(size_t(std::max(sw, 1)) * std::max(sh, 1) * 4);
        // The fixed seed gives equal source bytes for equal sizes, so a failing case can be
        // repeated.
        std::mt19937 rng(7);
        for (auto& b : source)
            b = uint8_t(rng());
        const TargetView view{target.data(), tw, th, int32_t(tw * 4)};
        // Taken after the resize, which may move the vector's storage and would leave an earlier
        // range pointing at the old block.
        g_sourceLo = source.data();
        g_sourceHi = source.data() + source.size();
        loop(view, source.data(), sw * 4, x, y, sw, sh, op, mode, ops);
    }
    std::vector<uint8_t> target, source;
};

// A Call without its pixels: the frame tables check geometry and coverage, and other tests check
// the row contents.
struct ExpectedCall {
    Role role;
    int32_t x, y;
    uint32_t n;
    int64_t offset;
    uint32_t first, last, inner;
};

// Compares the log with the expected calls in order, so a row drawn too early or too late fails as
// well as a missing one.
void ExpectCalls(const std::vector<ExpectedCall>& expected, const char* what) {
    // A fatal check, because the loop below indexes both lists by the same number. It leaves just
    // this function, so the caller goes on with its next case.
    ASSERT_EQ(g_calls.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const auto& c = g_calls[i];
        EXPECT_EQ(c.role, e.role) << what << " call " << i;
        EXPECT_EQ(c.x, e.x) << what << " call " << i;
        EXPECT_EQ(c.y, e.y) << what << " call " << i;
        EXPECT_EQ(c.n, e.n) << what << " call " << i;
        EXPECT_EQ(c.offset, e.offset) << what << " call " << i;
        EXPECT_EQ(c.first, e.first) << what << " call " << i;
        EXPECT_EQ(c.last, e.last) << what << " call " << i;
        EXPECT_EQ(c.inner, e.inner) << what << " call " << i;
    }
}

// One row of the table: target size, source size, position, opacity and edge mode, with the calls
// the loop has to make.
struct FrameCase {
    const char* what;
    LayerLoop loop;
    uint32_t tw, th;
    int32_t sw, sh;
    double x, y;
    uint8_t op;
    EdgeMode mode;
    // Empty when the placement refuses the layer and nothing may be drawn, as for NaN or infinite
    // positions, a zero width or a layer beside the target.
    std::vector<ExpectedCall> calls;
};

// Expected bytes follow from PlaceFractional. For x 2.25 at opacity 255, B = 8192, the last column
// gets (255 * 8192) >> 15 = 63 and the first one 255 - 63 = 192. Below full opacity the corners
// are multiplied down again: opacity 200 at (1.5, 2.25) has column bytes 100 and F = 8192, so the
// first row hands 100 - 25 = 75 and the last row 25, while the inner bytes are 150 and 50.
TEST_F(LayerLoopTest, FrameCallTable) {
    const LayerLoop sse2 = &AlphaLoop<LoopKind::Sse2>;
    // Shares the frame with the SSE2 kind and differs in the group builder alone, so positions,
    // counts and coverage bytes have to be identical.
    const LayerLoop ssse3 = &AlphaLoop<LoopKind::Ssse3>;
    // Snaps both coordinates to whole numbers before clipping, so its rows carry the plain opacity
    // in all three bytes in covered mode.
    const LayerLoop integer = &AlphaLoop<LoopKind::Int>;
    // At opacity 255 its rows between go to the full operator and below that to the main one. It
    // does not consult the narrow slot, whatever the width.
    const LayerLoop opaque = &OpaqueLoop<LoopKind::Sse2>;
    const LayerLoop opaqueInt = &OpaqueLoop<LoopKind::Int>;
    // Runs the fractional frame without a group builder and keeps the main operator for rows
    // between, so kNarrow must not show up even for a sliver or a width of 3.
    const LayerLoop scalar = &ScalarLoop;
    // Reuses the integer frame with the main operator copied into the narrow slot, so layers 2
    // pixels wide still expect kMain on each row.
    const LayerLoop scalarInt = &ScalarIntLoop;
    // Uncovered mode hands the share of the edge pixel that the layer leaves free. At x 10.25 the
    // first column gets round(0.25 * 255) = 64 and the last one 255 - 64 = 191, where covered mode
    // gives 192 and 63. A clipped or missing edge gives 0 instead of the opacity.
    const EdgeMode m1 = EdgeMode::Covered, m2 = EdgeMode::Uncovered;
    // Below full opacity the first and the last pixel of the first and the last row weigh their
    // row's share with their column's: the row built then carries no share in its alpha.
    // clang-format off
    const std::vector<FrameCase> cases = {
        {"x 2.25 y 1.5, 5x4 on 20x10", sse2, 20, 10, 5, 4, 2.25, 1.5, 255, m1,
         {{kMain, 2, 1, 6, 0, 192, 63, 128},
          {kMain, 2, 2, 6, 0, 192, 63, 255},
          {kMain, 2, 3, 6, 0, 192, 63, 255},
          {kMain, 2, 4, 6, 0, 192, 63, 255},
          {kMain, 2, 5, 6, 0, 192, 63, 127}}},
        {"same through the SSSE3 kind", ssse3, 20, 10, 5, 4, 2.25, 1.5, 255, m1,
         {{kMain, 2, 1, 6, 0, 192, 63, 128},
          {kMain, 2, 2, 6, 0, 192, 63, 255},
          {kMain, 2, 3, 6, 0, 192, 63, 255},
          {kMain, 2, 4, 6, 0, 192, 63, 255},
          {kMain, 2, 5, 6, 0, 192, 63, 127}}},
        {"sliver: x -4.25 y -0.75, 5x1", sse2, 20, 10, 5, 1, -4.25, -0.75, 255, m1,
         {{kMain, 0, 0, 1, 1, 255, 191, 63}}},
        {"width 2 sends the rows between to the narrow operator", sse2, 20, 10, 2, 3, 1.5, 1.5, 255, m1,
         {{kMain, 1, 1, 3, 0, 128, 127, 128},
          {kNarrow, 1, 2, 3, 0, 128, 127, 255},
          {kNarrow, 1, 3, 3, 0, 128, 127, 255},
          {kMain, 1, 4, 3, 0, 128, 127, 127}}},
        {"height 5 at y -4.5: only the last row", sse2, 20, 10, 3, 5, 1.5, -4.5, 255, m1,
         {{kMain, 1, 0, 4, 0, 128, 127, 127}}},
        {"height 1 at a fractional y: two rows", sse2, 20, 10, 4, 1, 1.5, 2.25, 200, m1,
         {{kMain, 1, 2, 5, 0, 75, 75, 150},
          {kMain, 1, 3, 5, 0, 25, 25, 50}}},
        {"clipped at the left and top: whole coverage there", sse2, 20, 10, 6, 3, -2.25, -0.5, 255, m1,
         {{kMain, 0, 0, 4, 0, 255, 191, 255},
          {kNarrow, 0, 1, 4, 0, 255, 191, 255},
          {kMain, 0, 2, 4, 0, 255, 191, 127}}},
        // The right-edge pixel on the target's last column keeps its own coverage; one column
        // further right the row ends on a whole pixel.
        {"fringe on the last column", sse2, 8, 4, 4, 1, 3.5, 1.5, 255, m1,
         {{kMain, 3, 1, 5, 0, 128, 127, 128},
          {kMain, 3, 2, 5, 0, 128, 127, 127}}},
        {"fringe past the last column", sse2, 8, 4, 4, 1, 4.5, 1.5, 255, m1,
         {{kMain, 4, 1, 4, 0, 128, 255, 128},
          {kMain, 4, 2, 4, 0, 128, 255, 127}}},
        {"clipped at the right and bottom", sse2, 8, 4, 6, 6, 5.5, 1.5, 255, m1,
         {{kMain, 5, 1, 3, 0, 128, 255, 128},
          {kMain, 5, 2, 3, 0, 128, 255, 255},
          {kMain, 5, 3, 3, 0, 128, 255, 255}}},
        // An integral axis of a fractional kind adds no column and no row outside the layer.
        {"integral y, fractional x: no row below", sse2, 20, 10, 4, 2, 2.25, 3.0, 255, m1,
         {{kMain, 2, 3, 5, 0, 192, 63, 255},
          {kMain, 2, 4, 5, 0, 192, 63, 255}}},
        {"integral x, fractional y: no column right", sse2, 20, 10, 4, 1, 3.0, 2.5, 255, m1,
         {{kMain, 3, 2, 4, 0, 255, 255, 128},
          {kMain, 3, 3, 4, 0, 255, 255, 127}}},
        {"integer kind", integer, 20, 10, 3, 3, 4.0, 2.0, 200, m1,
         {{kMain, 4, 2, 3, 0, 200, 200, 200},
          {kNarrow, 4, 3, 3, 0, 200, 200, 200},
          {kNarrow, 4, 4, 3, 0, 200, 200, 200}}},
        {"integer kind clipped at the right", integer, 10, 4, 6, 1, 7.0, 0.0, 255, m1,
         {{kMain, 7, 0, 3, 0, 255, 255, 255}}},
        {"integer kind, x -2.9996 is -3", integer, 10, 4, 5, 1, -2.9996, 0.0, 255, m1,
         {{kMain, 0, 0, 2, 0, 255, 255, 255}}},
        {"opaque source at 255: rows between to the full operator", opaque, 20, 10, 2, 4, 1.5, 1.5, 255, m1,
         {{kMain, 1, 1, 3, 0, 128, 127, 128},
          {kFull, 1, 2, 3, 0, 128, 127, 255},
          {kFull, 1, 3, 3, 0, 128, 127, 255},
          {kFull, 1, 4, 3, 0, 128, 127, 255},
          {kMain, 1, 5, 3, 0, 128, 127, 127}}},
        {"opaque source at 128: rows between to the main operator", opaque, 20, 10, 5, 3, 1.5, 1.5, 128, m1,
         {{kMain, 1, 1, 6, 0, 32, 32, 64},
          {kMain, 1, 2, 6, 0, 64, 64, 128},
          {kMain, 1, 3, 6, 0, 64, 64, 128},
          {kMain, 1, 4, 6, 0, 32, 32, 64}}},
        {"opaque integer kind below 255 hands no pixel past the layer", opaqueInt, 20, 10, 3, 2, 2.0, 2.0, 100, m1,
         {{kMain, 2, 2, 3, 0, 100, 100, 100},
          {kMain, 2, 3, 3, 0, 100, 100, 100}}},
        {"opaque integer kind at 255", opaqueInt, 20, 10, 3, 2, 2.0, 2.0, 255, m1,
         {{kMain, 2, 2, 3, 0, 255, 255, 255},
          {kFull, 2, 3, 3, 0, 255, 255, 255}}},
        {"scalar loop: one operator, x 10.25 y 5.5", scalar, 30, 20, 3, 2, 10.25, 5.5, 255, m1,
         {{kMain, 10, 5, 4, 0, 192, 63, 128},
          {kMain, 10, 6, 4, 0, 192, 63, 255},
          {kMain, 10, 7, 4, 0, 192, 63, 127}}},
        {"scalar sliver x -2.4, width 3", scalar, 30, 20, 3, 1, -2.4, 1.5, 255, m1,
         {{kMain, 0, 1, 1, 1, 255, 153, 128},
          {kMain, 0, 2, 1, 1, 255, 153, 127}}},
        {"scalar integer: x -3, 10 wide, 100 target", scalarInt, 100, 50, 10, 1, -3.0, 0.0, 255, m1,
         {{kMain, 0, 0, 7, 0, 255, 255, 255}}},
        {"scalar integer: x 95", scalarInt, 100, 50, 10, 1, 95.0, 0.0, 255, m1, {{kMain, 95, 0, 5, 0, 255, 255, 255}}},
        {"scalar integer: y 47, 5 rows on 50", scalarInt, 100, 50, 2, 5, 0.0, 47.0, 255, m1,
         {{kMain, 0, 47, 2, 0, 255, 255, 255},
          {kMain, 0, 48, 2, 0, 255, 255, 255},
          {kMain, 0, 49, 2, 0, 255, 255, 255}}},
        {"scalar integer: y -3 draws the last row", scalarInt, 100, 50, 2, 4, 0.0, -3.0, 255, m1,
         {{kMain, 0, 0, 2, 0, 255, 255, 255}}},
        {"inverted mask, x 10.25 y 5.5", scalar, 30, 20, 3, 2, 10.25, 5.5, 255, m2,
         {{kMain, 10, 5, 4, 0, 64, 191, 128},
          {kMain, 10, 6, 4, 0, 64, 191, 255},
          {kMain, 10, 7, 4, 0, 64, 191, 127}}},
        {"inverted mask, x 7 y 3.5: no right column", scalar, 30, 20, 3, 1, 7.0, 3.5, 200, m2,
         {{kMain, 7, 3, 3, 0, 0, 0, 128},
          {kMain, 7, 4, 3, 0, 0, 0, 127}}},
        {"inverted mask clipped left and top", sse2, 30, 20, 3, 3, -0.5, -0.5, 200, m2,
         {{kMain, 0, 0, 3, 0, 0, 127, 0},
          {kNarrow, 0, 1, 3, 0, 0, 127, 200},
          {kMain, 0, 2, 3, 0, 0, 127, 127}}},
        // Worked rows of the restatements of the frame.
        {"x -2.3 y 0.5, 5x2, opacity 200", sse2, 10, 10, 5, 2, -2.3, 0.5, 200, m1,
         {{kMain, 0, 0, 3, 0, 100, 70, 100},
          {kNarrow, 0, 1, 3, 0, 200, 140, 200},
          {kMain, 0, 2, 3, 0, 100, 70, 100}}},
        {"right and bottom clip, x 7.5 y 7.25, 4x4 on 10x9, opacity 128", ssse3, 10, 9, 4, 4, 7.5, 7.25, 128, m1,
         {{kMain, 7, 7, 3, 0, 48, 96, 96},
          {kMain, 7, 8, 3, 0, 64, 128, 128}}},
        {"x Wt - 0.5: one column with the opacity", sse2, 10, 4, 3, 1, 9.5, 1.5, 255, m1,
         {{kMain, 9, 1, 1, 0, 128, 255, 128},
          {kMain, 9, 2, 1, 0, 128, 255, 127}}},
        {"x Wt - 2^-12 is integral and lies past the target", sse2, 10, 4, 3, 1, 10.0 - 1.0 / 4096, 1.5, 255, m1, {}},
        // Some restatements give the fringe on the target's last column the whole opacity; the
        // frame keeps its own share there, (op * B) >> 15, here 127 and 100.
        {"fringe on the last column keeps its share", sse2, 10, 4, 3, 1, 6.5, 1.5, 255, m1,
         {{kMain, 6, 1, 4, 0, 128, 127, 128},
          {kMain, 6, 2, 4, 0, 128, 127, 127}}},
        {"4 wide at x 5.5 on 10: fringe on column 9", sse2, 10, 4, 4, 1, 5.5, 1.5, 200, m1,
         {{kMain, 5, 1, 5, 0, 50, 50, 100},
          {kMain, 5, 2, 5, 0, 50, 50, 100}}},
        {"6x3 at (2.25, 1.5), opacity 200", sse2, 20, 10, 6, 3, 2.25, 1.5, 200, m1,
         {{kMain, 2, 1, 7, 0, 75, 25, 100},
          {kMain, 2, 2, 7, 0, 150, 50, 200},
          {kMain, 2, 3, 7, 0, 150, 50, 200},
          {kMain, 2, 4, 7, 0, 75, 25, 100}}},
        {"the same on a 9-wide target", sse2, 9, 10, 6, 1, 2.25, 1.5, 200, m1,
         {{kMain, 2, 1, 7, 0, 75, 25, 100},
          {kMain, 2, 2, 7, 0, 75, 25, 100}}},
        {"the same on an 8-wide target", sse2, 8, 10, 6, 1, 2.25, 1.5, 200, m1,
         {{kMain, 2, 1, 6, 0, 75, 100, 100},
          {kMain, 2, 2, 6, 0, 75, 100, 100}}},
        {"the same on a 7-wide target", sse2, 7, 10, 6, 1, 2.25, 1.5, 200, m1,
         {{kMain, 2, 1, 5, 0, 75, 100, 100},
          {kMain, 2, 2, 5, 0, 75, 100, 100}}},
        {"the same on a 5-wide target", sse2, 5, 10, 6, 1, 2.25, 1.5, 200, m1,
         {{kMain, 2, 1, 3, 0, 75, 100, 100},
          {kMain, 2, 2, 3, 0, 75, 100, 100}}},
        // The column right of a layer at an integral x is outside the layer: not handed.
        {"x 2.0 y 1.5: no column right of the layer", sse2, 9, 10, 6, 1, 2.0, 1.5, 200, m1,
         {{kMain, 2, 1, 6, 0, 100, 100, 100},
          {kMain, 2, 2, 6, 0, 100, 100, 100}}},
        {"y -1.5, height 4", sse2, 20, 10, 6, 4, 2.25, -1.5, 200, m1,
         {{kMain, 2, 0, 7, 0, 150, 50, 200},
          {kMain, 2, 1, 7, 0, 150, 50, 200},
          {kMain, 2, 2, 7, 0, 75, 25, 100}}},
        {"x 2^-11 is fractional", sse2, 20, 10, 4, 1, 1.0 / 2048, 1.5, 255, m1,
         {{kMain, 0, 1, 5, 0, 255, 0, 128},
          {kMain, 0, 2, 5, 0, 255, 0, 127}}},
        {"x -2^-11 skips one column", sse2, 20, 10, 4, 1, -1.0 / 2048, 1.5, 255, m1,
         {{kMain, 0, 1, 4, 0, 255, 254, 128},
          {kMain, 0, 2, 4, 0, 255, 254, 127}}},
        {"NaN", sse2, 20, 10, 4, 1, std::nan(""), 1.5, 255, m1, {}},
        {"infinite y", integer, 20, 10, 4, 1, 1.0, -INFINITY, 255, m1, {}},
        {"infinite x", scalar, 20, 10, 4, 1, INFINITY, 1.0, 255, m1, {}},
        {"integer kind, x -w + 1", integer, 20, 10, 5, 1, -4.0, 1.0, 255, m1, {{kMain, 0, 1, 1, 0, 255, 255, 255}}},
        {"integer kind, x -w", integer, 20, 10, 5, 1, -5.0, 1.0, 255, m1, {}},
        {"opaque integer kind, right clip", opaqueInt, 100, 4, 5, 1, 98.0, 0.0, 200, m1,
         {{kMain, 98, 0, 2, 0, 200, 200, 200}}},
        {"opaque integer kind ending on the right edge", opaqueInt, 100, 4, 5, 1, 95.0, 0.0, 128, m1,
         {{kMain, 95, 0, 5, 0, 128, 128, 128}}},
        {"zero width", sse2, 20, 10, 0, 3, 1.5, 1.5, 255, m1, {}},
        {"left of the target", sse2, 20, 10, 4, 3, -4.0, 1.5, 255, m1, {}},
        {"right of the target", integer, 20, 10, 4, 3, 20.0, 1.0, 255, m1, {}},
        {"below the target", scalar, 20, 10, 4, 3, 1.5, 10.0, 255, m1, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Run appends to the log, so the calls of the previous case have to go first.
        g_calls.clear();
        Run(c.loop, c.tw, c.th, c.sw, c.sh, c.x, c.y, c.op, c.mode);
        ExpectCalls(c.calls, c.what);
    }
}

// Checks which rows count as edge rows in the two frames. The fractional frame sends its first and
// its last row to the edge operator, the integer frame just its first.
TEST_F(LayerLoopTest, InvertedMaskSendsFirstAndLastRowsToTheEdgeOperator) {
    Run(&AlphaLoop<LoopKind::Sse2>, 30, 20, 5, 3, 1.5, 1.5, 255, EdgeMode::Uncovered, kSpyMaskOps);
    // Three source rows at y 1.5 touch four target rows, the fourth being the fringe below the
    // layer.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0].role, kEdge);
    EXPECT_EQ(g_calls[1].role, kMain);
    EXPECT_EQ(g_calls[2].role, kMain);
    EXPECT_EQ(g_calls[3].role, kEdge);
    g_calls.clear();
    // Integral positions this time, with the same operator set.
    Run(&ScalarIntLoop, 30, 20, 5, 3, 1.0, 1.0, 255, EdgeMode::Uncovered, kSpyMaskOps);
    // An integral y has no fringe row, so three source rows make three calls and the last of them
    // is an ordinary one.
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].role, kEdge);
    // The top row of a layer at an integral y is fully covered, so its uncovered share is 0. Later
    // rows get the opacity as their inner byte, while their column bytes stay 0.
    EXPECT_EQ(g_calls[0].inner, 0u);
    EXPECT_EQ(g_calls[1].role, kMain);
    EXPECT_EQ(g_calls[1].first, 0u);
    EXPECT_EQ(g_calls[1].inner, 255u);
}

TEST_F(LayerLoopTest, IntegralAndFractionalThreshold) {
    EXPECT_TRUE(IsIntegralCoordinate(3.0002));
    EXPECT_FALSE(IsIntegralCoordinate(3.0005));
    EXPECT_TRUE(IsIntegralCoordinate(-2.9996));
    EXPECT_TRUE(IsIntegralCoordinate(10.0004));
    EXPECT_FALSE(IsIntegralCoordinate(10.0005));
    EXPECT_FALSE(IsFractionalOffset(10.0004, 3));
    EXPECT_TRUE(IsFractionalOffset(4, 0.25));
    FracPlacement p;
    // Placement reads the sizes of the target and not its pixels, so a view without memory is
    // enough.
    const TargetView view{nullptr, 100, 100, 400};
    // An integral coordinate is snapped to a point just beyond the whole number, 3 + 1/2048 here,
    // so the later floor yields 3 and not 2 for a value slightly below 3. The fraction B stays 0.
    ASSERT_TRUE(PlaceFractional(view, 3.0002, 1.5, 4, 4, 255, EdgeMode::Covered, p));
    EXPECT_FALSE(p.xFrac);
    EXPECT_EQ(p.X0, 3);
    EXPECT_EQ(p.B, 0u);
    // The same structure can be reused because placement resets it once the sizes are accepted.
    ASSERT_TRUE(PlaceFractional(view, 3.0005, 1.5, 4, 4, 255, EdgeMode::Covered, p));
    EXPECT_TRUE(p.xFrac);
    // Four source columns and the right-edge pixel that a fractional x adds.
    EXPECT_EQ(p.n, 5u);
}

// Follows one position, (10.25, 5.5), from its fractions through the tap weights to the coverage
// bytes, with the exact rounding of each step.
TEST_F(LayerLoopTest, WeightsAndCornerBytes) {
    FracPlacement p;
    const TargetView view{nullptr, 100, 100, 400};
    ASSERT_TRUE(PlaceFractional(view, 10.25, 5.5, 4, 4, 255, EdgeMode::Covered, p));
    // 0.25 * 32768. The byte form on the next line is rounded to nearest, 63.75 to 64, while the
    // coverage bytes further down come from the 15-bit form with a truncating shift.
    EXPECT_EQ(p.B, 8192u);
    EXPECT_EQ(p.v, 64u);
    EXPECT_EQ(p.F, 16384u);
    // 0.5 * 255 = 127.5, and lround takes halves away from zero.
    EXPECT_EQ(p.u, 128u);
    const RowTaps t = ComputeTaps(p.B, p.F, p.v, p.u);
    // The four T values add up to 32768, a whole pixel in 15-bit weights: twice 0.75 * 0.5 and
    // twice 0.25 * 0.5 of it. A change in rounding must keep that sum, or flat areas would shift
    // in brightness.
    EXPECT_EQ(t.Tc, 12288u);
    EXPECT_EQ(t.Tl, 4096u);
    EXPECT_EQ(t.Tu, 12288u);
    EXPECT_EQ(t.Td, 4096u);
    EXPECT_EQ(t.Kc, 95u);
    EXPECT_EQ(t.Kr, 31u);
    EXPECT_EQ(t.Kb, 127u);
    EXPECT_EQ(t.Kd, 63u);
    EXPECT_EQ(t.Kn, 191u);
    // The first share is the opacity minus the truncated last share, so the two add up to the
    // opacity exactly: 192 + 63 and 128 + 127.
    EXPECT_EQ(p.firstCol, 192);
    EXPECT_EQ(p.lastCol, 63);
    EXPECT_EQ(p.firstRow, 128);
    EXPECT_EQ(p.lastRow, 127);
}

// A frame without a row buffer must return before its first operator call. Each kind is run at a
// fractional and at an integral position, since the kinds place the layer by different code.
TEST_F(LayerLoopTest, FailedAllocationDrawsNothing) {
    // SetUp resets this flag, so the failure does not carry over into the next test.
    g_failAllocation = true;
    for (LayerLoop loop :
         {&AlphaLoop<LoopKind::Sse2>, &AlphaLoop<LoopKind::Int>, &OpaqueLoop<LoopKind::Ssse3>,
          &OpaqueLoop<LoopKind::Int>, LayerLoop(&ScalarLoop), LayerLoop(&ScalarIntLoop)}) {
        Run(loop, 20, 10, 5, 4, 2.25, 1.5, 255);
        Run(loop, 20, 10, 5, 4, 2.0, 1.0, 255);
    }
    // The log is not cleared between the runs, so one check covers a stray call from any of them.
    EXPECT_TRUE(g_calls.empty());
}

// The opacity, 77 here, reaches the operators through the weights alone; the pixels must arrive
// unchanged. Width 9 leaves one pixel after two groups of four, so the tail of a row is compared
// too.
TEST_F(LayerLoopTest, IntegerKindHandsAnExactCopyOfTheSourceRows) {
    Run(&AlphaLoop<LoopKind::Int>, 40, 10, 9, 3, 2.0, 1.0, 77);
    ASSERT_EQ(g_calls.size(), 3u);
    for (size_t r = 0; r < 3; ++r)
        EXPECT_EQ(0, std::memcmp(g_calls[r].pixels.data(), source.data() + r * 9 * 4, 9 * 4));
}

TEST_F(LayerLoopTest, FractionalXIntegralYScalesTheTopRowAlphaBy255) {
    // Opaque pixels of the top row arrive with alpha 254 (shift by 8, not a division by 255).
    target.assign(40 * 10 * 4, 0);
    // Fully opaque white, so each alpha in the log shows directly which factor the row builder
    // applied.
    std::vector<uint8_t> src(6 * 2 * 4, 255);
    const TargetView view{target.data(), 40, 10, 160};
    AlphaLoop<LoopKind::Sse2>(view, src.data(), 24, 10.25, 2.0, 6, 2, 255, EdgeMode::Covered,
                              kSpyOps);
    // Two source rows at an integral y, with no fringe row.
    ASSERT_EQ(g_calls.size(), 2u);
    // 24576 * 255 >> 15 is 191, and 255 * 191 >> 8 gives 190.
    EXPECT_EQ(g_calls[0].pixels[3], (255u * 191) >> 8); // corner Kc = nB * 255 >> 15 with F = 0
    // Pixels 1 to 5 lie between the corners, where 255 * 255 >> 8 is 254.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(g_calls[0].pixels[4 * i + 3], 254) << i;
    // Pixel 6 is the right-edge pixel: 8192 * 255 >> 15 is 63, which leaves an alpha of 62.
    EXPECT_EQ(g_calls[0].pixels[4 * 6 + 3], (255u * ((8192u * 255) >> 15)) >> 8);
    // Middle-row pixel 0 of a row of six: Kf = nB >> 7.
    EXPECT_EQ(g_calls[1].pixels[3], (255u * (24576u >> 7)) >> 8);
}

// The SSE2, SSSE3 and one-by-one builders give the same row buffers.
TEST_F(LayerLoopTest, RowBuildersAgreeByteForByte) {
    std::mt19937 rng(11);
    // Covers clipping at the left and top, integral values on one axis, and values such as -0.0002
    // and 0.0003 that count as integral. Where a narrow layer lies wholly left of the target, no
    // kind draws and the logs compare equal as empty lists.
    const double positions[][2] = {{2.25, 1.5},   {-3.375, 0.75}, {0.5, -2.125}, {7.0, 2.625},
                                   {1.875, 4.0},  {-0.0002, 0.5}, {-5.5, -1.25}, {3.1, 1.9},
                                   {12.97, 0.03}, {0.0003, 0.01}};
    // Widths below, at and above one group of four, with and without pixels left over after the
    // groups.
    for (int32_t sw : {1, 3, 4, 5, 8, 13, 33}) {
        for (const auto& pos : positions) {
            source.resize(size_t(sw) * 6 * 4);
            for (auto& b : source)
                b = uint8_t(rng());
            std::vector<std::vector<Call>> results;
            for (LayerLoop loop : {&AlphaLoop<LoopKind::Sse2>, &AlphaLoop<LoopKind::Ssse3>,
                                   &OpaqueLoop<LoopKind::Sse2>, &OpaqueLoop<LoopKind::Ssse3>}) {
                g_calls.clear();
                target.assign(64 * 16 * 4, 0);
                const TargetView view{target.data(), 64, 16, 256};
                loop(view, source.data(), sw * 4, pos[0], pos[1], sw, 6, 255, EdgeMode::Covered,
                     kSpyOps);
                // Copied before the next loop clears the log.
                results.push_back(g_calls);
            }
            // Index 0 is compared with 1 and 2 with 3, which pairs SSE2 with SSSE3 inside one
            // frame. The alpha and the opaque frame build their rows by different functions, so
            // they are not compared with each other.
            for (int pair : {0, 2}) {
                const auto& a = results[size_t(pair)];
                const auto& b = results[size_t(pair + 1)];
                ASSERT_EQ(a.size(), b.size());
                for (size_t r = 0; r < a.size(); ++r)
                    EXPECT_EQ(a[r].pixels, b[r].pixels)
                        << "width " << sw << " at " << pos[0] << "," << pos[1] << " row " << r;
            }
        }
    }
}

// Compares the vector builders with the scalar one directly, without a frame around them, over
// random pixels and chosen fractions.
TEST_F(LayerLoopTest, GroupBuildersMatchTheScalarFormula) {
    std::mt19937 rng(5);
    // The outputs hold 32 pixels, eight groups of four. The inputs are longer and are passed from
    // their second pixel on, so that the pixel to the left and a few past the last group are still
    // inside the vectors.
    std::vector<uint8_t> cur(4 * 40), up(4 * 40), a(4 * 32), b(4 * 32), c(4 * 32);
    int byteTrials = 0;
    for (int trial = 0; trial < 300; ++trial) {
        for (auto& v : cur)
            v = uint8_t(rng());
        for (auto& v : up)
            v = uint8_t(rng());
        // Random values run from 16 to 32752. A fraction under 1/2048, which is 16 in 15-bit
        // units, counts as integral, so this is the range that a fractional position can produce.
        uint32_t B = trial % 5 == 0 ? 0 : 16 + rng() % 32737;
        // At least one axis is fractional, so no tap weight reaches 0x8000.
        uint32_t F = (trial % 7 == 0 && B != 0) ? 0 : 16 + rng() % 32737;
        if (trial % 3 == 0) {
            // Fractions in steps of 1/16 (x) and 1/8 (y): every tap a multiple of 256, built
            // with byte weights where the builder has them.
            B = 2048 * (rng() % 16);
            F = 4096 * (rng() % 8);
            if (B == 0 && F == 0)
                F = 4096;
        }
        // Halfway on one axis, integral on the other: byte averages.
        if (trial % 20 == 1)
            B = 16384, F = 0;
        // These overrides come after the random choice on purpose: they replace whatever the trial
        // drew before, including the byte-tap fractions.
        if (trial % 20 == 2)
            B = 0, F = 16384;
        // Halfway vertically with byte taps: pixel and upper pixel added first on SSE2.
        if (trial % 20 == 3)
            B = 8192, F = 16384;
        const RowTaps t = ComputeTaps(B, F, 0, 0);
        // Counts the trials that reach the byte-weight form, for the check after the loop.
        byteTrials += t.byteTaps;
        // Alternates with the trial number, so both settings meet many different fractions.
        const bool dup = trial & 1;
        BuildGroupsScalar(cur.data() + 4, up.data() + 4, a.data(), 8, dup, t);
        BuildGroupsSse2(cur.data() + 4, up.data() + 4, b.data(), 8, dup, t);
        BuildGroupsSsse3(cur.data() + 4, up.data() + 4, c.data(), 8, dup, t);
        ASSERT_EQ(a, b) << trial;
        ASSERT_EQ(a, c) << trial;
        // The AVX2 builder may run just where the processor has those instructions; elsewhere the
        // call would be an illegal instruction.
        if (GetPixelEngineContext()->features & CPU_AVX2) {
            // A 32-byte register holds two groups of four pixels, so 7 and 1 leave a single group
            // over and 8 does not.
            for (uint32_t groups : {8u, 7u, 1u}) {
                // Zeroed buffers of full size are compared whole, so a builder that writes past
                // its last group fails too.
                std::vector<uint8_t> e(4 * 32, 0), f(4 * 32, 0);
                BuildGroupsScalar(cur.data() + 4, up.data() + 4, e.data(), groups, dup, t);
                BuildGroupsAvx2(cur.data() + 4, up.data() + 4, f.data(), groups, dup, t);
                ASSERT_EQ(e, f) << trial << " groups " << groups;
            }
        }
        // Small odd counts, which a builder that handles several groups per step has to finish
        // separately.
        for (uint32_t groups : {1u, 3u}) {
            std::vector<uint8_t> e(4 * 32, 0), f(4 * 32, 0), h(4 * 32, 0);
            BuildGroupsScalar(cur.data() + 4, up.data() + 4, e.data(), groups, dup, t);
            BuildGroupsSse2(cur.data() + 4, up.data() + 4, f.data(), groups, dup, t);
            BuildGroupsSsse3(cur.data() + 4, up.data() + 4, h.data(), groups, dup, t);
            ASSERT_EQ(e, f) << trial << " groups " << groups;
            ASSERT_EQ(e, h) << trial << " groups " << groups;
        }
    }
    // Guards the test itself: a hundred trials start from byte-tap fractions, and if a change
    // stopped them from producing byte taps, that path would go untested without any other
    // failure.
    EXPECT_GE(byteTrials, 80);
}

} // namespace
} // namespace qc::pixel::layer

namespace qc::pixel::layer {
namespace {

// A 2x2 source of alpha 255 at (0.25, 0.5): the alpha of each handed buffer pixel. At full
// opacity the operators read no weights and the alpha carries the edge share: pixel 0 of the
// narrow middle row takes Kn = 191 (255 * 191 >> 8 = 190); rows of four or more take Kf. Below
// it the weights carry the share, so the alpha stays 255 (the share counted twice gave edges of
// opacity x coverage squared).
TEST_F(LayerLoopTest, EdgeAlphasOfASmallOpaqueSource) {
    target.assign(16 * 8 * 4, 0);
    std::vector<uint8_t> src(2 * 2 * 4, 255);
    const TargetView view{target.data(), 16, 8, 64};
    // An empty source range makes Spy measure from the row buffer, which is where the fractional
    // frames hand their rows from.
    g_sourceLo = g_sourceHi = nullptr;
    for (const uint8_t opacity : {uint8_t(255), uint8_t(200)})
        for (LayerLoop loop :
             {&AlphaLoop<LoopKind::Sse2>, &AlphaLoop<LoopKind::Ssse3>, LayerLoop(&ScalarLoop)}) {
            g_calls.clear();
            loop(view, src.data(), 8, 0.25, 0.5, 2, 2, opacity, EdgeMode::Covered, kSpyOps);
            // Two source rows and the fringe row, each with two columns and the right-edge pixel.
            ASSERT_EQ(g_calls.size(), 3u);
            // Alphas at full opacity, by row and pixel. The corners of the first row use the bytes
            // 95 and 31 that WeightsAndCornerBytes expects for the same fractions: 255 * 95 >> 8 =
            // 94 and 255 * 31 >> 8 = 30.
            const uint8_t shared[3][3] = {{94, 126, 30}, {190, 255, 63}, {126, 127, 62}};
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(g_calls[size_t(r)].pixels[size_t(4 * i + 3)],
                              opacity == 255 ? shared[r][i] : 255)
                        << "opacity " << int(opacity) << " row " << r << " pixel " << i;
        }
}

// Operators that read only the first and the last pixel of their rows get middle rows with only
// those pixels built, operators that read no source pixel get no rows built, and operators that
// copy the pixels between the ends get them built in the target; the target must come out as
// with whole rows built and handed (the same operator behind another address).
template <RowOp Op>
void WholeRows(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* s,
               const RowWeights& w) {
    // The frame recognises operators by comparing function pointers. This wrapper has an address
    // of its own and so misses each of those lists, while the pixels it draws come from the same
    // operator.
    Op(t, x, y, n, s, w);
}

// Draws each combination twice on equal targets, once with the operators the frame recognises and
// once with wrapped ones, and demands equal bytes over the whole target, including the pixels
// outside the layer.
TEST(LayerLoopMiddleRows, RowsBuiltAtTheEndsOrInTheTargetDrawWhatWholeRowsDraw) {
    struct Mode {
        const char* what;
        // The two sets start equal; the assignments below then wrap the slot whose shortcut is
        // under test in the second one.
        LayerOps direct, whole;
        bool anyTargetAlpha; // the copies of source atop keep the target's alpha
        uint8_t opacity;
        bool alphaFrame = false; // the frame of sources with alpha, in both edge modes
    };
    const Mode modes[] = {
        {"destination in", dstin::kOps[7], dstin::kOps[7], false, 255},
        {"destination atop", dstatop::kOps[7], dstatop::kOps[7], false, 255},
        {"destination out", dstout::kOps[7], dstout::kOps[7], false, 255},
        {"xor", xorop::kOps[7], xorop::kOps[7], false, 255},
        {"invert", invert::kOps[7], invert::kOps[7], false, 255},
        {"destination in, variant 3", dstin::kOps[3], dstin::kOps[3], false, 200},
        {"destination out, variant 3", dstout::kOps[3], dstout::kOps[3], false, 200},
        {"xor, variant 3", xorop::kOps[3], xorop::kOps[3], false, 200},
        {"source out, variant 5", srcout::kOps[5], srcout::kOps[5], false, 255, true},
        {"source over", srcover::kOps[7], srcover::kOps[7], false, 255},
        {"source", src::kOps[7], src::kOps[7], false, 255},
        {"source atop", srcatop::kOps[7], srcatop::kOps[7], true, 255},
    };
    // A copy that can be changed, since the wrapped operators are filled in by index. The indexes
    // below follow the order of the list above, so a mode inserted there shifts them all.
    std::vector<Mode> table(std::begin(modes), std::end(modes));
    // At opacity 255 the opaque frame takes its rows between from the full slot, so that is the
    // one to wrap.
    table[0].whole.full = &WholeRows<dstin::kSecond7>;
    table[1].whole.full = &WholeRows<dstatop::kSecond7>;
    table[2].whole.full = &WholeRows<dstout::kSecond7>;
    table[3].whole.full = &WholeRows<xorop::kSecond7>;
    table[4].whole.full = &WholeRows<invert::kOps[7].full>;
    // At opacity 200 the opaque frame uses the main slot for the rows between. These operators
    // count as blind to the source just below full opacity with covered edges, which is why the
    // modes carry 200.
    table[5].whole.main = &WholeRows<dstin::kVector3>;
    table[6].whole.main = &WholeRows<dstout::kVector3>;
    table[7].whole.main = &WholeRows<xorop::kVector3>;
    // The alpha frame picks main for four or more visible columns and narrow below that, so both
    // slots need the wrapper.
    table[8].whole.main = table[8].whole.narrow = &WholeRows<srcout::kVector57>;
    // The three copying modes. Source and target are separate vectors here, so from a visible
    // width of 4 the frame builds the groups in the target row itself, the path compared with
    // whole rows from the buffer.
    table[9].whole.full = &WholeRows<srcover::kOps[7].full>;
    table[10].whole.full = &WholeRows<src::kSecond7>;
    table[11].whole.full = &WholeRows<srcatop::kSecond7>;
    std::vector<LoopKind> kinds{LoopKind::Sse2, LoopKind::Ssse3};
    if (GetPixelEngineContext()->features & CPU_AVX2)
        kinds.push_back(LoopKind::Avx2);
    // Inside, clipped on every side, halfway, the right edge pixel on the last column and off it
    // (after whole groups too), and slivers of one column.
    const double positions[][2] = {{2.25, 1.5},  {-3.375, 0.75}, {0.5, -2.125}, {7.0, 2.625},
                                   {1.875, 4.0}, {17.5, 1.25},   {18.25, 3.5},  {-12.75, 2.25},
                                   {3.1, 1.9},   {19.5, 0.5},    {8.5, 1.25},   {7.25, 2.5},
                                   {-0.75, 0.0}};
    std::mt19937 rng(23);
    int drawn = 0;
    for (const Mode& m : table)
        for (LoopKind kind : kinds)
            for (int32_t sw : {1, 2, 3, 4, 5, 8, 13, 17})
                for (const auto& pos : positions) {
                    std::vector<uint8_t> source(size_t(sw) * 6 * 4), base(20 * 12 * 4);
                    for (auto& b : source)
                        b = uint8_t(rng());
                    for (auto& b : base)
                        b = uint8_t(rng());
                    // The variants for opaque targets expect an alpha of 255 in the target. Source
                    // atop keeps random alphas, so that losing the target's alpha during the
                    // in-place build would show.
                    for (size_t i = 3; i < base.size() && !m.anyTargetAlpha; i += 4)
                        base[i] = 255;
                    std::vector<uint8_t> a = base, b = base;
                    // Odd widths run uncovered and even ones covered, which gives the alpha frame
                    // both edge modes without another loop.
                    const EdgeMode mode =
                        m.alphaFrame && (sw & 1) ? EdgeMode::Uncovered : EdgeMode::Covered;
                    // Both passes share position, source and mode; the target copy and the
                    // operator set are the sole differences.
                    for (auto [target, ops] : {std::pair{&a, &m.direct}, std::pair{&b, &m.whole}}) {
                        const TargetView view{target->data(), 20, 12, 80};
                        if (m.alphaFrame)
                            AlphaLoopFrac(kind, view, source.data(), sw * 4, pos[0], pos[1], sw, 6,
                                          m.opacity, mode, *ops);
                        else
                            OpaqueLoopFrac(kind, view, source.data(), sw * 4, pos[0], pos[1], sw, 6,
                                           m.opacity, mode, *ops);
                    }
                    ASSERT_EQ(a, b) << m.what << " kind " << int(kind) << " width " << sw << " at "
                                    << pos[0] << "," << pos[1];
                    // Counts the runs that changed the target. Looking at the first copy is
                    // enough, since the two were just found equal.
                    drawn += a != base;
                }
    // Twelve modes, two kinds, eight widths and thirteen positions make at least 2496 runs. Some
    // draw nothing, such as narrow layers at x -12.75, but if most of them did, the equality above
    // would prove little.
    EXPECT_GT(drawn, 2000);
}

} // namespace
} // namespace qc::pixel::layer
