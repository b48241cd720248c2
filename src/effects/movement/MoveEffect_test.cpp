/*
 * Checks the movement vector's effect through its hit codes, its drawn overlay and its selection
 * markers. The geometry tests need only a rectangle on the effect, whose two corners are the start
 * and the end of the vector. The overlay tests put the effect under a parent in a container, draw
 * into a 32-bit image and probe single pixels for anything that is not black.
 */
#include "effects/movement/MoveEffect.h"

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "pixel/image/BufferedImage.h"

using qc::effects::CMoveEffect;

TEST(MoveEffect, HitCodesAlongTheVector) {
    CMoveEffect e;
    EXPECT_EQ(e.GetClassId(), 1001);
    const SIZE marker = e.GetSelectionMarkerSize();
    e.SetRect(10, 10, 110, 10);
    // clang-format off
    struct Case { POINT at; int code; };
    // The vector runs along y = 10, so the body hits at a distance of 4 and misses at 5. The ends
    // give 2 and 7 instead of the body's 1.
    const Case cases[] = {
        {{60, 14}, 1}, {{60, 15}, 0}, {{64, 6}, 1}, {{60, 5}, 0},
        {{10, 10}, 2}, {{110, 10}, 7}, {{200, 10}, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(e.GetHitCode(c.at, nullptr), c.code) << c.at.x << "," << c.at.y;
    // A vector shorter than a handle: inside both handles is the end's.
    e.SetRect(10, 10, 11, 11);
    EXPECT_EQ(e.GetHitCode({10, 10}, nullptr), 7);
    // Drawn from bottom-right to top-left: the normalised screen rectangle keeps the start's code.
    e.SetRect(110, 60, 10, 10);
    const RECT screen{10, 10, 110, 60};
    EXPECT_EQ(e.GetHitCodeInRect({110, 60}, screen, nullptr), 2);
    EXPECT_EQ(e.GetHitCodeInRect({10, 10}, screen, nullptr), 7);
    // The vector passes through (60, 35), inside the first rectangle. The second lies within the
    // bounds, but at x = 100 the vector is already at y = 55, so a plain bounds test would wrongly
    // accept it.
    EXPECT_TRUE(e.BodyInRect(RECT{50, 30, 70, 50}));
    EXPECT_FALSE(e.BodyInRect(RECT{100, 10, 110, 20}));
    (void)marker;
}

TEST(MoveEffect, ArrowheadOnlyPastSeventyPixels) {
    for (const int length : {70, 71}) {
        qc::objtest::CTestContainer container;
        auto* parent = qc::objtest::MakeDrawable(1, 0, 100);
        auto* e = new CMoveEffect();
        e->SetStartAndDuration(0, 100);
        e->SetRect(10, 50, 10 + length, 50);
        parent->AddChild(e);
        // Gives up the test's own reference; the later uses of e rely on the parent holding one.
        e->Release();
        container.AddTop(parent);
        parent->Select(1);
        CBufferedImage frame;
        ASSERT_TRUE(frame.CreateDIB(200, 100, 32)); // the canvas is drawn into directly
        // The rectangle is fixed point with 12 fraction bits, so pixel 10 is passed as 40960.
        e->DrawObjectInRect(&frame, FixedRect{10 << 12, 50 << 12, (10 + length) << 12, 50 << 12},
                            nullptr, POINT{0, 0});
        const auto figure = CMoveEffect::VectorFigure({10, 50}, {10 + length, 50});
        EXPECT_EQ(figure.arrow.empty(), length == 70) << length;
        // The arrowhead's base edge at x = 55 is drawn only on the longer vector.
        const std::uint8_t* p = frame.Pixels() + std::intptr_t(46) * frame.Stride() + 55 * 4;
        EXPECT_EQ((p[0] | p[1] | p[2]) != 0, length == 71) << length;
    }
}

TEST(MoveEffect, OverlayOnlyWithTheParentSelectedUnlessShownAlways) {
    qc::objtest::CTestContainer container;
    auto* parent = qc::objtest::MakeDrawable(1, 0, 100);
    auto* e = new CMoveEffect();
    e->SetStartAndDuration(0, 100);
    e->SetRect(10, 50, 150, 50);
    parent->AddChild(e);
    e->Release();
    container.AddTop(parent);
    // clang-format off
    struct Case { bool selected; int option; bool drawn; };
    // Option 1 ties the overlay to the parent's selection, and option 0 draws it without one.
    const Case cases[] = {{false, 1, false}, {true, 1, true}, {false, 0, true}};
    // clang-format on
    for (const Case& c : cases) {
        parent->Select(c.selected ? 1 : 0);
        e->SetDisplayOption(c.option);
        // A fresh image for each case, so that pixels of an earlier case cannot count.
        CBufferedImage frame;
        ASSERT_TRUE(frame.CreateDIB(200, 100, 32));
        e->DrawObjectInRect(&frame, FixedRect{10 << 12, 50 << 12, 150 << 12, 50 << 12}, nullptr,
                            POINT{0, 0});
        // (100, 50) lies on the shaft between x = 10 and x = 150.
        const std::uint8_t* p = frame.Pixels() + std::intptr_t(50) * frame.Stride() + 100 * 4;
        EXPECT_EQ((p[0] | p[1] | p[2]) != 0, c.drawn) << c.selected << " " << c.option;
    }
}

TEST(MoveEffect, SelectionFrameMarksTheStartAndTheEnd) {
    CMoveEffect e;
    e.SetRect(20, 50, 120, 50);
    CBufferedImage frame;
    ASSERT_TRUE(frame.CreateDIB(200, 100, 32));
    e.DrawSelectionFrame(frame, RECT{20, 50, 120, 50});
    const auto drawn = [&](int x, int y) {
        const std::uint8_t* p = frame.Pixels() + std::intptr_t(y) * frame.Stride() + x * 4;
        return (p[0] | p[1] | p[2]) != 0;
    };
    // The markers' white frames about both ends, and no outline or other handle between them.
    EXPECT_TRUE(drawn(20 + 3, 50) || drawn(20 + 4, 50));
    EXPECT_TRUE(drawn(120 + 3, 50) || drawn(120 + 4, 50));
    EXPECT_FALSE(drawn(70, 50)) << "no middle handle";
    EXPECT_FALSE(drawn(70, 48));
}
