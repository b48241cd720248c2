/*
 * Checks both source effects on small synthetic pictures whose colours reveal which source pixel
 * ended up where. The Source fixture wraps one effect in a test container and writes its
 * parameters by key. A case sets parameters and the container time, calls PrepareSourceImage with
 * one image as both source and target, and then looks at size, colours and scratch memory. The
 * last test goes through a real video object, to cover the route by which frames normally arrive.
 */
#include "effects/geometry/SourceViewEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "effects/geometry/GeometryTestSupport.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/video/VideoObject.h"

using qc::geomtest::Px;

namespace {

// Adds a setter for parameters that may hold a start and an end value. Writing both ends alike
// makes the value constant, so a test does not depend on the frame it looks at.
template <class Effect> struct Source : qc::geomtest::Run<Effect> {
    void Set(const char* key, std::int32_t value) {
        CBaseParameter* p = this->effect->FindParameter(key);
        // A fatal assertion leaves just this function, so the test itself runs on after an unknown
        // key, with the failure recorded.
        ASSERT_NE(p, nullptr) << key;
        if (auto* l = dynamic_cast<CParameterComplexLong*>(p))
            l->SetStartEndValues(value, value);
        else if (auto* b = dynamic_cast<CParameterComplexBool*>(p))
            b->SetStartEndValues(value != 0, value != 0);
        else
            p->SetKeyValue(0, value);
    }
};

// An equirectangular picture whose blue grows with the column (longitude) and green with the row
// counted from the top (latitude, up at the top).
void FillEquirect(CBufferedImage& image, int w, int h) {
    // Needs at least two columns and two rows, because the gradients divide by w - 1 and h - 1.
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = Px(image, x, y);
            // At 720 columns, column 0 gives 0, column 360 gives 127 and column 719 gives 255, so
            // half a turn is about 128 steps of blue.
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            p[2] = 0;
            p[3] = 255;
        }
    image.SetOpaque(true);
}

} // namespace

// Pins the size arithmetic: 3840 / 3 = 1280 columns, times tan(45) = 1 or tan(60) = 1.732, with
// the height cut down to a whole number.
TEST(Video360Effect, ViewSizesFollowAngleAndAspect) {
    Source<CVideo360Effect> run;
    CVideo360Effect& e = *run.effect;
    EXPECT_EQ(e.GetClassId(), 1308);
    EXPECT_TRUE(e.IsSourceEffect());
    EXPECT_FALSE(e.HasKindFlag(0x1000));
    struct Case {
        int angle, aspect, w, h;
    };
    for (const Case c : {Case{90, 1, 1280, 720}, Case{120, 2, 2217, 1662}}) {
        run.SetFirst("ViewingAngle", c.angle);
        run.SetFirst("AspectRatio", c.aspect);
        // Set afresh for each case, as the call overwrites the source size with the view size.
        int w = 3840, h = 1920;
        e.GetSourceProjection(&w, &h);
        EXPECT_EQ(w, c.w) << c.angle;
        EXPECT_EQ(h, c.h) << c.angle;
    }
    int w = 0, h = 0;
    e.ViewSize(2, &w, &h); // narrower than three columns: no view
    EXPECT_EQ(w, 0);
}

TEST(Video360Effect, DirectionsOfTheView) {
    CBufferedImage source;
    FillEquirect(source, 720, 360);
    // Builds a new effect and a new frame for each direction, since the frame is replaced by its
    // view. The angles are in tenths of a degree.
    auto centre = [&](int x, int y, int* blue, int* green) {
        Source<CVideo360Effect> run;
        run.SetFirst("AspectRatio", 1);
        run.Set("XAngles", x);
        run.Set("YAngles", y);
        CBufferedImage frame;
        FillEquirect(frame, 720, 360);
        run.container.CurrentTime = 10;
        run.effect->PrepareSourceImage(&frame, &frame);
        // 720 / 3 = 240 columns at the default 90 degrees, and 240 x 9 / 16 = 135 rows.
        ASSERT_EQ(frame.Width(), 240);
        ASSERT_EQ(frame.Height(), 135);
        EXPECT_GT(run.effect->WorkFloats(), 0u);
        // The middle of the 240 x 135 view, where the ray points along the chosen direction.
        const std::uint8_t* p = Px(frame, 120, 67);
        *blue = p[0];
        *green = p[1];
    };
    int b0 = 0, g0 = 0, b180 = 0, g180 = 0, bUp = 0, gUp = 0;
    centre(0, 0, &b0, &g0);
    centre(1800, 0, &b180, &g180);
    centre(0, 900, &bUp, &gUp);
    // Ahead and behind are half a turn apart in longitude; both on the horizon.
    EXPECT_NEAR(std::abs(b180 - b0), 128, 8);
    EXPECT_NEAR(g0, 128, 4);
    EXPECT_NEAR(g180, 128, 4);
    // Straight up: the top row.
    EXPECT_LE(gUp, 3);
}

TEST(Video360Effect, HiddenFreesItsBuffers) {
    Source<CVideo360Effect> run;
    CBufferedImage frame;
    FillEquirect(frame, 90, 45);
    run.container.CurrentTime = 10;
    // A first shown frame is needed so that there are buffers to free.
    run.effect->PrepareSourceImage(&frame, &frame);
    EXPECT_GT(run.effect->WorkFloats(), 0u);
    run.effect->SetVisibilityState(0);
    CBufferedImage other;
    FillEquirect(other, 90, 45);
    run.effect->PrepareSourceImage(&other, &other);
    EXPECT_EQ(run.effect->WorkFloats(), 0u);
    // The hidden effect leaves the frame alone; a shown one would have made it 30 wide.
    EXPECT_EQ(other.Width(), 90);
}

// Compares each result with an untouched copy, pixel by pixel. The first three cases cut the part
// out, the last one stretches it back to full height.
TEST(Video3DEffect, PartsOfAStereoFrame) {
    struct Case {
        const char* what;
        int type, part, vr;
        int w, h;
    };
    // clang-format off
    const Case cases[] = {
        {"side by side, right",     0, 1, 1, 32, 20},
        {"top and bottom, top",     1, 0, 1, 64, 10},
        {"interleaved, odd rows",   2, 1, 1, 64, 10},
        {"top and bottom stretched", 1, 1, 0, 64, 20},
    };
    // clang-format on
    for (const Case& c : cases) {
        Source<CVideo3DEffect> run;
        run.SetFirst("3DType", c.type);
        run.SetFirst("VisibleImagePart", c.part);
        run.Set("VR3D", c.vr);
        // Mode 1 takes the nearest row, so the stretched case can be compared exactly and not
        // within a tolerance.
        run.SetFirst("InterpolationMode", 1);
        CBufferedImage frame;
        qc::geomtest::FillPattern(frame, 64, 20);
        CBufferedImage copy;
        qc::geomtest::FillPattern(copy, 64, 20);
        int w = 64, h = 20;
        run.effect->GetSourceProjection(&w, &h);
        EXPECT_EQ(w, c.w) << c.what;
        // With VR3D off the announced size stays 64 x 20, although half of the rows are discarded.
        EXPECT_EQ(h, c.vr ? c.h : 20) << c.what;
        run.container.CurrentTime = 10;
        run.effect->PrepareSourceImage(&frame, &frame);
        ASSERT_EQ(frame.Width(), c.w) << c.what;
        ASSERT_EQ(frame.Height(), c.h) << c.what;
        int worst = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Source pixel expected at (x, y). Column 5 of the right half comes from 37, row 7
                // of the stretched lower half from 10 + 3 = 13, and row 4 of the odd rows from 9.
                int sx = x, sy = y;
                if (c.type == 0)
                    sx = x + 32 * c.part;
                else if (c.type == 1 && c.vr)
                    sy = y + 10 * c.part;
                else if (c.type == 1)
                    sy = 10 + y / 2; // the lower half, nearest rows
                else
                    sy = 2 * y + c.part;
                // Compares the three colour channels and leaves alpha out.
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(
                        worst, std::abs(int(Px(frame, x, y)[ch]) - int(Px(copy, sx, sy)[ch])));
            }
        EXPECT_EQ(worst, 0) << c.what;
    }
}

// On a video object: the frames it reads become the view while the effect is shown; leaving its
// span drops the work buffers, and the next shown frame makes them again.
TEST(Video360Effect, VideoObjectFreesTheBuffersOfAHiddenView) {
    qc::objtest::CTestContainer container;
    auto* video = new CVideoObject();
    auto* effect = new CVideo360Effect();
    effect->SetStartAndDuration(0, 100);
    video->SetStartAndDuration(0, 100);
    video->AddChild(effect);
    // Gives up the creating reference. The effect lives on as the video's child, and the raw
    // pointer is used on that basis below.
    effect->Release();
    container.AddTop(video);
    container.CurrentTime = 10;
    // Each call uses a new 90 x 45 frame, so the returned width tells whether the view was made:
    // 30 when it was, 90 when not.
    auto read = [&](std::uint8_t state) {
        effect->SetVisibilityState(state);
        CBufferedImage frame;
        FillEquirect(frame, 90, 45);
        video->RunSourceEffects(frame);
        return frame.Width();
    };
    EXPECT_EQ(read(1), 30);
    EXPECT_GT(effect->WorkFloats(), 0u);
    // The announced size has to follow the same visibility as the frames themselves.
    EXPECT_EQ(video->SourceProjection().cx, 30);
    EXPECT_EQ(read(2 | 4), 90); // leaving its span
    EXPECT_EQ(effect->WorkFloats(), 0u);
    EXPECT_EQ(video->SourceProjection().cx, 90);
    EXPECT_EQ(read(1), 30);
    EXPECT_GT(effect->WorkFloats(), 0u);
}
