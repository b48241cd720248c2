/*
 * Checks how an object's prepared picture gets into a frame, and how that picture is prepared,
 * handed to the scopes and dropped from the caches. The drawing tests build two equal frames, draw
 * the object into one, produce the expected bytes in the other by a direct call to the image or
 * compositor, and compare them byte by byte. Other tests install a recorder in place of the
 * composer, the inpainter or the scopes' queue. Those hooks and the settings table are global and
 * point at locals of the test, so each must be taken out before the locals end.
 */
#include "model/objectbase/ObjectRendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LogCapture.h"
#include "base/appparams/AppParameters.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "pixel/compositor/Compositor.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/filter/ObjectMaskInpaint.h"

using namespace qc::objtest;
using qc::pixel::CBufferedImage;

namespace {

// The settings the drawing stage reads.
class RenderSettings {
public:
    // The table holds the addresses of these two members, so a test changes a setting by plain
    // assignment. The defaults are striping on and sub-pixel positions kept.
    std::int32_t Threads = 1, NoSubpixels = 0;
    RenderSettings() {
        m_Table[0] = {qc::base::kAppParamBool, "ThreadsForObjects", &Threads};
        m_Table[1] = {qc::base::kAppParamBool, "DisableSubpixelsInPlayer", &NoSubpixels};
        qc::base::SetAppParameterTable(m_Table);
    }
    // Takes the table out before the members it points at are destroyed.
    ~RenderSettings() { qc::base::SetAppParameterTable(nullptr); }

private:
    // The table is handed over without a count; two entries are filled and the third stays zeroed
    // behind them.
    qc::base::AppParameterEntry m_Table[3] = {};
};

// Needs a 32-bit image and coordinates inside it, as nothing is checked. The row offset is
// computed in 64 bits and may be negative, since a bottom-up image has a negative stride.
std::uint32_t& At(CBufferedImage& image, int x, int y) {
    return *reinterpret_cast<std::uint32_t*>(image.Pixels() + std::int64_t(y) * image.Stride() +
                                             x * 4);
}

// Pixels that vary with position; alpha fixed (255: opaque) or varying.
void Fill(CBufferedImage& image, int w, int h, std::uint32_t seed, int alpha) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A negative alpha asks for the varying one, which wraps at 256: pixel (1, 0) gets 37,
            // pixel (7, 0) gets 259 & 255 = 3.
            const std::uint32_t a = alpha >= 0 ? std::uint32_t(alpha) : (x * 37 + y * 11) & 0xFF;
            // The unsigned product wraps by design, and the mask keeps the pattern out of the
            // alpha byte.
            At(image, x, y) = (a << 24) | ((seed * 2654435761u ^ (x * 131 + y * 7919)) & 0xFFFFFF);
        }
    // The drawing stage chooses its path by this mark as well as by the pixels, so it has to agree
    // with the alpha written above.
    image.SetOpaque(alpha == 255);
}

// Gives the expected frame the same start as the drawn one. The opaque mark is set explicitly
// because the choice between copy, fast blend and blend with alpha depends on it.
void CopyImage(CBufferedImage& from, CBufferedImage& to) {
    ASSERT_TRUE(to.Create(from.Width(), from.Height(), 32, false));
    from.CopyTo(to);
    to.SetOpaque(from.IsOpaque());
}

// Compares row by row and only the width * 4 bytes of pixels, so padding and differing strides do
// not count. The sizes are taken from the first image; the second must be at least as large.
bool SameBytes(CBufferedImage& a, CBufferedImage& b) {
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Pixels() + std::int64_t(y) * a.Stride(),
                        b.Pixels() + std::int64_t(y) * b.Stride(), std::size_t(a.Width()) * 4))
            return false;
    return true;
}

// An object whose prepared picture lies at (x, y) in 1/4096 pixel.
struct Drawn {
    CTestContainer container;
    // Initialised through the container, which therefore has to be declared first.
    CBaseObject* object = container.AddTop(new CBaseObject());
    Drawn(int w, int h, int alpha, std::int32_t x, std::int32_t y, BlendingSettings b) {
        object->SetOwnBlending(b);
        object->SetVisibilityState(1);
        Fill(object->GetBufferedImage(), w, h, 7, alpha);
        // Sets the prepared state directly, without a run of the filter chain. Position and size
        // are both in 1/4096 pixel: a width of 17 is passed as 69632.
        object->GetSubpixelFilter().ApplySubpixelFilter(&object->GetBufferedImage(), x, y, w * 4096,
                                                        h * 4096, 0, false);
    }
    // The empty rectangle and null arguments leave the blending settings and the prepared position
    // to decide the result.
    void Draw(CBufferedImage& frame) { object->DrawObjectInRect(&frame, {}, nullptr, {}); }
};

// The test framework builds a new fixture for each test, so a setting changed in one test is back
// at its default in the next.
class ObjectRendering : public ::testing::Test {
protected:
    RenderSettings settings;
    void SetUp() override { SetLayersMode(true); }
};

// One pixel in the fixed-point unit of positions; 1024 is a quarter of a pixel and 2048 a half.
constexpr std::int32_t kPx = 4096;

// Mode 100 at a whole-pixel position goes through the picture's own blit and blend members.
// Opacity 999 is expected as 255 of 256, as 999 * 256 / 1000 = 255.7 is cut. The offset of 8 in
// the last case is 1/512 pixel, under the 1/256 that counts as a fraction, so the picture still
// lands at x = 10.
TEST_F(ObjectRendering, PlainPathUsesTheImagesOwnBlends) {
    struct Case {
        const char* name;
        int pictureAlpha, frameAlpha, opacity;
        std::int32_t x;
        int expected; // 0 copy, 1 fast blend, 2 blend with alpha; opacity variants carry o256
        int o256;
    } cases[] = {
        {"opaque picture copied", 255, 255, 1000, 10 * kPx, 0, 256},
        {"alpha picture fast-blended", -1, 255, 1000, 10 * kPx, 1, 256},
        {"frame with alpha", -1, -1, 1000, 10 * kPx, 2, 256},
        {"999 on opaque frame", -1, 255, 999, 10 * kPx, 1, 255},
        {"999 on frame with alpha", 255, -1, 999, 10 * kPx, 2, 255},
        {"below 1/256 pixel is whole", -1, 255, 1000, 10 * kPx + 8, 1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d(21, 13, c.pictureAlpha, c.x, 5 * kPx, {100, 0, 0, 1, 0, c.opacity});
        CBufferedImage frame, expected;
        Fill(frame, 40, 30, 3, c.frameAlpha);
        CopyImage(frame, expected);
        CBufferedImage& p = d.object->GetBufferedImage();
        if (c.expected == 0)
            p.BitBltToEx(expected, 10, 5, p.Width(), p.Height(), 0, 0, nullptr);
        else if (c.expected == 1)
            p.FastBlendWithOpacityTo(expected, 10, 5, c.o256, nullptr);
        else
            p.BlendExWithOpacityTo(expected, 10, 5, c.o256, nullptr);
        d.Draw(frame);
        EXPECT_TRUE(SameBytes(frame, expected));
        // Bytes alone would not show a wrong opaque mark, which would send the next layer down
        // another path.
        EXPECT_EQ(frame.IsOpaque(), expected.IsOpaque());
    }
}

// The frame's bytes equal a direct compositor call with the derived arguments.
TEST_F(ObjectRendering, CompositorPathMatchesADirectCompositorCall) {
    struct Case {
        int mode, mask, alpha, invert, opacity;
        std::int32_t x, y;
    };
    std::vector<Case> cases;
    const std::int32_t frac = 10 * kPx + 32; // 10 + 1/128 pixel
    // Odd codes run at a fractional x and even ones at a whole x, so both kinds of position are
    // met without doubling the cases. Code 0 is the one run at half opacity.
    for (int code = 0; code <= 32; ++code)
        cases.push_back(
            {code, 0, 1, 0, code == 0 ? 500 : 1000, code % 2 ? frac : 10 * kPx, 6 * kPx});
    // On an opaque frame mode 100 takes the plain path at whole positions, so these two cases use
    // a fraction, one in x and one in y, to reach the compositor.
    cases.push_back({100, 0, 1, 0, 1000, frac, 6 * kPx});
    cases.push_back({100, 0, 1, 0, 700, 10 * kPx, 6 * kPx + 2048});
    // Five masks with both alpha settings, both invert settings and a whole and a fractional x: 40
    // cases, all a quarter pixel down in y.
    for (int mask = 0; mask <= 4; ++mask)
        for (int alpha = 0; alpha <= 1; ++alpha)
            for (int invert = 0; invert <= 1; ++invert)
                for (std::int32_t x : {10 * kPx, frac})
                    cases.push_back({101, mask, alpha, invert, 1000, x, 6 * kPx + 1024});
    const std::uint32_t features = qc::pixel::CpuFeaturesForDispatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " mask " << c.mask << " alpha "
                                          << c.alpha << " invert " << c.invert << " x " << c.x);
        Drawn d(17, 11, -1, c.x, c.y, {c.mode, c.mask, 0, c.alpha, c.invert, c.opacity});
        CBufferedImage frame, expected;
        Fill(frame, 40, 30, 3, 255);
        CopyImage(frame, expected);
        // Set after the copy: the drawing must subtract the frame's origin itself, while the
        // direct call gets the difference. For x = 10 and y = 6 that is (8, 5).
        frame.SetOriginDouble(2.0, 1.0);
        const double dx = c.x / 4096.0 - 2.0, dy = c.y / 4096.0 - 1.0;
        // With an inverted mask the frame outside the picture loses its alpha but keeps its
        // colour. This has to precede the direct call, which is then told that the frame is no
        // longer opaque.
        if (c.invert) {
            const int left = int(std::floor(dx)), top = int(std::floor(dy));
            // A fractional position touches one more column. With x = 10 + 1/128 the picture
            // covers columns 8 to 25, so right is 8 + 17 + 1 = 26. The mask 0xFF0 ignores
            // fractions below 1/256 pixel.
            const int right = left + 17 + (c.x & 0xFF0 ? 1 : 0);
            // Subtracting the origin's whole pixel leaves the fraction as it was: y = 6.25 gives
            // top 5 and bottom 5 + 11 + 1 = 17.
            const int bottom = top + 11 + ((c.y - 4096) & 0xFF0 ? 1 : 0);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    if (x < left || x >= right || y < top || y >= bottom)
                        At(expected, x, y) &= 0x00FFFFFF;
            expected.SetOpaque(false);
        }
        CBufferedImage& p = d.object->GetBufferedImage();
        // Opacity goes from thousandths to 0..255 with the rest cut: 700 becomes 178, 500 becomes
        // 127.
        qc::pixel::CompositeLayer({expected.Pixels(), 40, 30, expected.Stride()},
                                  {p.Pixels(), p.Width(), p.Height(), p.Stride()},
                                  {dx, dy, expected.IsOpaque() != 0, p.IsOpaque() != 0, c.mode,
                                   c.mask, c.alpha != 0, c.invert != 0, c.opacity * 255 / 1000,
                                   features});
        d.Draw(frame);
        EXPECT_TRUE(SameBytes(frame, expected));
        // The frame starts opaque and keeps the mark under mode 100 alone; the other codes clear
        // it, even where the compositor was told the frame is opaque.
        EXPECT_EQ(frame.IsOpaque(), c.mode == 100);
    }
}

// The composer is replaced by a recorder that draws nothing, so only the settings are looked at.
// Three draws leave two records, since the second one, mode 102 without a layer, takes the plain
// path.
TEST_F(ObjectRendering, OpacityIsScaledAndTheLayerGivesMode102ItsSettings) {
    std::vector<std::int32_t> opacities;
    qc::objectbase::SetLayerComposer([&](const qc::pixel::ImageView&,
                                         const qc::pixel::ConstImageView&,
                                         const qc::pixel::CompositeSettings& s) {
        // Code and opacity share one number, which works because opacity stays below 1000: code 14
        // at 255 is 14255, code 0 at 127 is 127.
        opacities.push_back(s.code * 1000 + s.opacity);
    });
    {
        Drawn d(4, 4, 255, 3 * kPx, 3 * kPx, {0, 0, 0, 1, 0, 500});
        CBufferedImage frame;
        Fill(frame, 10, 10, 1, 255);
        d.Draw(frame);
        // Mode 102 without a layer: 100, 0, 0, 1, 0, 1000 (plain path, no compositor).
        d.object->SetOwnBlending({102, 0, 0, 1, 0, 200});
        d.Draw(frame);
        // With a layer: its six values.
        CLayerObject* layer = d.container.AddLayer(7);
        // The layer finds its objects by id, so the object needs the same id that goes into the
        // layer's list.
        d.object->SetObjectId(70);
        layer->GetObjectIds().push_back(70);
        layer->SetOwnBlending({14, 0, 0, 1, 0, 1000});
        // The object was already drawn without a layer; dropping the cache makes the next draw see
        // the new one.
        d.object->DropLayerCache();
        d.Draw(frame);
    }
    // The recorder refers to the local vector, so the compositor's own entry is restored before
    // the test ends.
    qc::objectbase::SetLayerComposer({});
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{127, 14255}));
}

TEST_F(ObjectRendering, InvertedMaskClearsOutsideAtFullOpacityAndKeepsTheFrameAtZero) {
    for (int opacity : {1000, 0}) {
        // The extra 100/4096 pixel counts as a fraction, so the 6-pixel picture covers the seven
        // columns 10 to 16. Its y is whole, which leaves the four rows 5 to 8.
        Drawn d(6, 4, -1, 10 * kPx + 100, 5 * kPx, {101, 4, 0, 1, 1, opacity});
        CBufferedImage frame, before;
        Fill(frame, 30, 20, 2, 255);
        CopyImage(frame, before);
        d.Draw(frame);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool inside = x >= 10 && x < 17 && y >= 5 && y < 9;
                // Only the surroundings matter here; the mixing inside the picture is compared in
                // the compositor test.
                if (inside)
                    continue;
                if (opacity == 1000)
                    ASSERT_EQ(At(frame, x, y) >> 24, 0u) << x << "," << y;
                else
                    ASSERT_EQ(At(frame, x, y), At(before, x, y)) << x << "," << y;
            }
    }
}

// Integral layers are striped by their own rows; fractional ones by target rows with the
// compositor's own entry (a composer put in place sees one call), the bytes those of one call.
TEST_F(ObjectRendering, IntegralLayersAreStripedAndFractionalOnesDrawnInBandsOfRows) {
    // Striping needs running workers; without them the striped and the single frame would come
    // about in the same way.
    qc::pixel::CStripeExecutor::GetInstance()->StartWorkers(3);
    int calls = 0;
    for (bool hooked : {true, false}) {
        if (hooked)
            qc::objectbase::SetLayerComposer([&](const qc::pixel::ImageView& target,
                                                 const qc::pixel::ConstImageView& source,
                                                 const qc::pixel::CompositeSettings& s) {
                ++calls;
                qc::pixel::CompositeLayer(target, source, s);
            });
        else
            qc::objectbase::SetLayerComposer({});
        // The second position is half a pixel to the right and, through the y given below, a
        // quarter pixel down.
        for (std::int32_t x : {4 * kPx, 4 * kPx + 2048}) {
            CBufferedImage striped, single;
            // The same picture and frame are drawn first with "ThreadsForObjects" on, then off, so
            // the two results can be compared.
            for (int threads : {1, 0}) {
                settings.Threads = threads;
                calls = 0;
                Drawn d(600, 64, -1, x, x % kPx ? 3 * kPx + 1024 : 3 * kPx, {14, 0, 0, 1, 0, 800});
                CBufferedImage& frame = threads ? striped : single;
                Fill(frame, 700, 80, 5, 255);
                d.Draw(frame);
                // The compositor's own entry counts no calls, so that pass is judged by the bytes
                // alone.
                if (!hooked)
                    continue;
                if (threads)
                    EXPECT_EQ(calls > 1, x % kPx == 0) << calls;
                else
                    EXPECT_EQ(calls, 1);
            }
            // Whichever way the work is divided, the seams between stripes or bands must not show
            // in a single byte.
            EXPECT_TRUE(SameBytes(striped, single)) << x << (hooked ? " hooked" : "");
        }
    }
    qc::objectbase::SetLayerComposer({});
}

// Snapping needs both container mode 1 and the setting. Only then is x = 10.25 drawn at 10 with
// the picture's own blend; the other three combinations must match the compositor at 10.25.
TEST_F(ObjectRendering, PlayerDrawsAtWholePixelsOnlyWhenAsked) {
    for (int mode : {0, 1}) {
        for (int snap : {0, 1}) {
            settings.NoSubpixels = snap;
            Drawn d(8, 8, -1, 10 * kPx + 1024, 5 * kPx, {100, 0, 0, 1, 0, 1000});
            d.container.ContainerMode = mode;
            CBufferedImage frame, expected;
            Fill(frame, 30, 20, 4, 255);
            CopyImage(frame, expected);
            CBufferedImage& p = d.object->GetBufferedImage();
            if (mode == 1 && snap)
                p.FastBlendTo(expected, 10, 5, nullptr);
            else
                qc::pixel::CompositeLayer({expected.Pixels(), 30, 20, expected.Stride()},
                                          {p.Pixels(), 8, 8, p.Stride()},
                                          {10.25, 5, true, false, 100, 0, true, false, 255,
                                           qc::pixel::CpuFeaturesForDispatch()});
            d.Draw(frame);
            EXPECT_TRUE(SameBytes(frame, expected)) << mode << snap;
        }
    }
}

TEST_F(ObjectRendering, InpaintingHandsTheKernelTheRowsFromTheLowestAddress) {
    // Keeps the pointers rather than the pixels; frame and picture are still alive when they are
    // compared.
    struct Call {
        const std::uint8_t* target;
        std::int32_t targetStride;
        const std::uint8_t* source;
        std::int32_t sourceStride;
        double x, y;
        std::int32_t channel, method;
        std::uint8_t alphaFlag;
        float radius;
    };
    std::vector<Call> calls;
    qc::objectbase::SetMaskInpainter([&](const qc::pixel::ImageView& t,
                                         const qc::pixel::ConstImageView& s,
                                         const qc::pixel::InpaintSettings& k) {
        calls.push_back({t.data, t.stride, s.data, s.stride, k.x, k.y, k.channel, k.method,
                         k.alphaFlag, k.radius});
    });
    struct Case {
        int mask, inpaint, alpha, opacity;
        bool called;
        std::uint8_t alphaFlag;
        float radius; // 20x10 picture at zoom 1: s = 10
    } cases[] = {{0, 1, 1, 1000, true, 1, 10.0f},
                 {4, 2, 1, 500, true, 0, 5.0f},
                 {1, 2, 0, 300, true, 0, 3.0f},
                 {0, 1, 1, 9, false, 0, 0}};
    // The expected radius is the size s = 10 scaled by opacity: 500 gives 5 and 300 gives 3. At
    // opacity 9 the kernel is not called at all. An alpha setting of 1 sets the flag with mask 0
    // but not with mask 4.
    for (const Case& c : cases) {
        calls.clear();
        Drawn d(20, 10, -1, 3 * kPx, 4 * kPx, {101, c.mask, c.inpaint, c.alpha, 0, c.opacity});
        CBufferedImage frame;
        Fill(frame, 40, 30, 6, 255);
        d.Draw(frame);
        // Holds for the last case too: the frame loses its opaque mark even when the kernel is
        // left out.
        EXPECT_FALSE(frame.IsOpaque());
        ASSERT_EQ(calls.size(), c.called ? 1u : 0u);
        if (!c.called)
            continue;
        const Call& k = calls[0];
        CBufferedImage& p = d.object->GetBufferedImage();
        // Both strides are passed on to GetLowestRow, which turns them positive, so the stride
        // checks have to come after the two pointer checks.
        std::int32_t ts = frame.Stride(), ss = p.Stride();
        EXPECT_EQ(k.target, qc::pixel::GetLowestRow(frame.Pixels(), 30, ts));
        EXPECT_EQ(k.source, qc::pixel::GetLowestRow(p.Pixels(), 10, ss));
        EXPECT_EQ(k.targetStride, ts);
        EXPECT_EQ(k.sourceStride, ss);
        EXPECT_GT(ts, 0);
        EXPECT_EQ(k.x, 3.0);
        // Stored bottom-up: the lowest row is the bottom one, as the kernel counts.
        EXPECT_EQ(frame.Stride() < 0 ? k.y : 30 - 10 - k.y, 4.0);
        EXPECT_EQ(k.channel, c.mask);
        EXPECT_EQ(k.method, c.inpaint);
        EXPECT_EQ(k.alphaFlag, c.alphaFlag);
        EXPECT_FLOAT_EQ(k.radius, c.radius);
    }
    qc::objectbase::SetMaskInpainter({});
}

TEST_F(ObjectRendering, AMissingPictureIsLoggedOncePerProcess) {
    qc::test::LogCapture log;
    // The mark that the error was logged lasts for the whole process, so an earlier test could
    // otherwise have used up the one message.
    qc::objectbase::ResetMissingPictureReport();
    Drawn d(4, 4, 255, 0, 0, {100, 0, 0, 1, 0, 1000});
    // Takes away the prepared picture while the object's own image stays, which is the state the
    // error reports.
    d.object->GetSubpixelFilter().Reset();
    CBufferedImage frame, before;
    Fill(frame, 8, 8, 1, 255);
    CopyImage(frame, before);
    d.Draw(frame);
    d.Draw(frame);
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.ends_with(
                                    " m_SubpixelFilter.m_BufferedImagePtr == nullptr");
                            }),
              1);
    EXPECT_TRUE(SameBytes(frame, before));
}

// ---- preparation and caches ---------------------------------------------------------------------

// A filter child that inverts the picture it gets into its own image.
class InvertFilter : public CBaseEffect {
public:
    InvertFilter() { AddKindFlags(kObjFilterOnParent); }
    // Reads the picture handed in, writes the result to its own image and publishes it as its
    // prepared picture, from which the chain goes on.
    void ApplyFilter(CBufferedImage*, POINT, const PreparedPicture& input) override {
        CBufferedImage& image = GetBufferedImage();
        image.Create(input.Image->Width(), input.Image->Height(), 32, false);
        input.Image->CopyTo(image);
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                At(image, x, y) ^= 0x00FFFFFF;
        // Starting from the input carries over the fields this filter does not change. The
        // one-pixel shift to the right makes every run of a filter visible in the final position.
        PreparedPicture p = input;
        p.Image = &image;
        p.X += 4096;
        SetPreparedPicture(p);
    }
};

// Two inverting filters restore the colour, so the shift is what proves that both ran: x goes from
// 2 to 3 to 4 while y stays 3. Bit 4 of the flags reports a change of picture or place.
TEST_F(ObjectRendering, PreparationRunsTheFilterChainAndRecordsWhereThePictureLies) {
    CTestContainer container;
    auto* object = static_cast<CTestSolidDrawable*>(container.AddTop(new CTestSolidDrawable()));
    object->SetRect(2, 3, 6, 5);
    object->SetZoom(1);
    auto* first = new InvertFilter();
    auto* second = new InvertFilter();
    object->AddChild(first);
    object->AddChild(second);
    // The parent holds its own reference after AddChild, so the pointers stay usable below.
    first->Release();
    second->Release();
    container.Bind(object);
    // The object's own picture has to exist before the second call can run the filters over it.
    object->PreparePreOwnBufferedImage();
    object->PrepareBufferedImage();
    const CSubPixelEffect& state = object->GetSubpixelFilter();
    EXPECT_EQ(state.Image, &second->GetBufferedImage());
    EXPECT_EQ(state.X(), 4 * 4096);
    EXPECT_EQ(state.Y(), 3 * 4096);
    EXPECT_EQ(At(*state.Image, 1, 1), object->Colour);
    EXPECT_TRUE(state.Flags & 4);
    // The same picture at the same place: no change reported; filters off: the own picture.
    object->SetPictureFlags(0);
    object->PrepareBufferedImage();
    EXPECT_FALSE(object->GetSubpixelFilter().Flags & 4);
    // Without the chain the prepared picture switches from the second filter's image to the
    // object's own, which counts as a change again.
    object->SetFilterChainSwitch(false);
    object->PrepareBufferedImage();
    EXPECT_EQ(object->GetSubpixelFilter().Image, &object->GetBufferedImage());
    EXPECT_TRUE(object->GetSubpixelFilter().Flags & 4);
    // Without a picture the state is reset.
    object->GetBufferedImage().Release();
    object->PrepareBufferedImage();
    EXPECT_EQ(object->GetSubpixelFilter().Image, nullptr);
}

// Watches a single id and takes ownership of the pictures it receives, in order of arrival.
struct ScopesQueue : qc::objectbase::IScopesQueue {
    int Watched = 5;
    std::vector<std::pair<int, std::unique_ptr<CBufferedImage>>> Received;
    bool Watches(int id) override { return id == Watched; }
    void Put(int id, std::unique_ptr<CBufferedImage> picture) override {
        Received.emplace_back(id, std::move(picture));
    }
};

// Three preparations yield one picture: the second runs in container mode 2 and the third under id
// 6, which the queue does not watch.
TEST_F(ObjectRendering, TheScopeSourceSendsAPremultipliedCopy) {
    ScopesQueue queue;
    qc::objectbase::SetScopesQueue(&queue);
    CTestContainer container;
    auto* object = static_cast<CTestSolidDrawable*>(container.AddTop(new CTestSolidDrawable()));
    object->SetObjectId(5);
    object->Colour = 0x80FF4020;
    object->SetRect(0, 0, 3, 2);
    object->SetScopeSource(true);
    object->PreparePreOwnBufferedImage();
    object->PrepareBufferedImage();
    container.ContainerMode = 2;
    object->PrepareBufferedImage();
    container.ContainerMode = 0;
    object->SetObjectId(6);
    object->PrepareBufferedImage();
    // The installed pointer is not owning and the queue lives on this stack, so it is removed
    // before the checks, one of which can leave the test early.
    qc::objectbase::SetScopesQueue(nullptr);
    ASSERT_EQ(queue.Received.size(), 1u);
    CBufferedImage& copy = *queue.Received[0].second;
    // Each colour is multiplied by alpha 0x80 / 255: 0xFF becomes 0x80, 0x40 becomes 0x20 and 0x20
    // becomes 0x10.
    EXPECT_EQ(At(copy, 2, 1), 0x80802010u);
}

// Objects whose pictures tell whether they were dropped.
struct CacheTree {
    CTestContainer container;
    CBaseObject* top = container.AddTop(new CBaseObject());
    std::vector<CBaseObject*> children, grandchildren;
    // After Release the tree alone keeps the objects alive; the vectors hold plain pointers to
    // them.
    CacheTree() {
        for (int i = 0; i < 4; ++i) {
            auto* c = new CBaseObject();
            top->AddChild(c);
            c->Release();
            children.push_back(c);
        }
        for (int i = 0; i < 3; ++i) {
            auto* g = new CBaseObject();
            children[1]->AddChild(g);
            g->Release();
            grandchildren.push_back(g);
        }
        for (CBaseObject* o : All())
            o->GetBufferedImage().Create(2, 2, 32, true);
    }
    // This order fixes the digits of Kept: 0 is the top, 1 to 4 the children, 5 to 7 the
    // grandchildren. A change here changes the meaning of every expected string.
    std::vector<CBaseObject*> All() {
        std::vector<CBaseObject*> all{top};
        all.insert(all.end(), children.begin(), children.end());
        all.insert(all.end(), grandchildren.begin(), grandchildren.end());
        return all;
    }
    std::string Kept() {
        std::string s;
        for (CBaseObject* o : All())
            s += ImageHoldsPicture(o->GetBufferedImage()) ? '1' : '0';
        return s;
    }
};

// A change reaches the object itself, the siblings after it and what lies below them;
// InvalidateFromHere also carries it up to the parents. Each block builds a new tree, so no drop
// carries over.
TEST_F(ObjectRendering, CacheRulesDropWhatWorksOnTheChangedPicture) {
    {
        CacheTree t;
        t.children[1]->InvalidateFollowingSiblings();
        // top, children 0-3, grandchildren 0-2 (under child 1, dropped with it)
        EXPECT_EQ(t.Kept(), "11000000");
    }
    {
        CacheTree t;
        // The top and child 1 get a prepared state first, as otherwise the null check below would
        // hold without any reset.
        t.top->GetSubpixelFilter().ApplySubpixelFilter(&t.top->GetBufferedImage(), 0, 0, 1, 1, 0,
                                                       false);
        t.children[1]->GetSubpixelFilter().ApplySubpixelFilter(&t.children[1]->GetBufferedImage(),
                                                               0, 0, 1, 1, 0, false);
        t.grandchildren[1]->InvalidateFromHere();
        EXPECT_EQ(t.Kept(), "00000000");
        EXPECT_EQ(t.children[1]->GetSubpixelFilter().Image, nullptr);
    }
    {
        CacheTree t;
        // With its cache switch off, child 2 ignores both calls, and its neighbours are not
        // touched either.
        t.children[2]->SetCacheSwitch(false);
        t.children[2]->InvalidateCache();
        t.children[2]->ReleaseCaches();
        EXPECT_EQ(t.Kept(), "11111111");
        // All eight are plain CBaseObject instances, not effects, so they keep their pictures.
        t.top->InvalidateEffectCaches();
        EXPECT_EQ(t.Kept(), "11111111");
    }
}

} // namespace
