/*
 * Draws small scenes through the shared test container and compares the finished frames byte for
 * byte, or reads single pixels and flags. Most tests add objects with the fixture's helpers, set
 * the current time, call PrepareObjects, then look at the target image, the draw list or the
 * objects themselves. The background comes from a host object that the container asks, so a test
 * changes it by writing to the host before the frame. A frame drawn with thread count 0 serves as
 * the reference for the threaded ones. Factory registrations, the scopes queue and the wait clock
 * are set by single tests and put back at their end.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <stdexcept>
#include <thread>

#include "LogCapture.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/ObjectRendering.h"
#include "pixel/core/PixelEngineContext.h"

using namespace qc::containertest;
using qc::pixel::CBufferedImage;

namespace {

// Stands in for the application that owns the scene settings. An empty Background means that the
// host has no settings to offer, which is a different answer from a fully transparent background.
struct FrameHost : IFrameHost {
    std::optional<SceneBackground> Background;
    std::optional<SceneBackground> GetSceneBackground() const override { return Background; }
};

// Gives the pixel as one 32-bit value, alpha in the top byte, then red, green and blue. The row
// offset is worked out in 64 bits. There is no range check, so x and y must lie inside a 32-bit
// image.
std::uint32_t& At(CBufferedImage& image, int x, int y) {
    return *reinterpret_cast<std::uint32_t*>(image.Pixels() + std::int64_t(y) * image.Stride() +
                                             x * 4);
}

// Compares row by row, and only the Width() * 4 bytes that hold pixels, so images with different
// strides or padding can still be equal. The opaque mark is not part of the comparison; tests that
// care check it separately.
bool SameBytes(CBufferedImage& a, CBufferedImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Pixels() + std::int64_t(y) * a.Stride(),
                        b.Pixels() + std::int64_t(y) * b.Stride(), std::size_t(a.Width()) * 4))
            return false;
    return true;
}

// The fixture keeps the host as a member because the container is given its address, not a copy.
// Changing host.Background in a test is therefore enough to affect the next frame.
class FramePreparation : public ContainerTest {
protected:
    FrameHost host;
    void SetUp() override {
        ContainerTest::SetUp();
        SetLayersMode(true);
        c.SetFrameHost(&host);
        // The counter is static and outlives a single test, so it is set back to zero before each
        // one.
        CTestSolidDrawable::PreparedCounter() = 0;
    }
    // A solid drawable on a layer of its own (or on the layer of another object).
    CTestSolidDrawable* Solid(double left, double top, double right, double bottom,
                              std::uint32_t colour, int start = 0, int duration = 100,
                              int mode = 100, int position = -1) {
        auto* o = new CTestSolidDrawable();
        o->SetRect(left, top, right, bottom);
        o->Colour = colour;
        o->Pattern = true;
        o->SetStartAndDuration(start, duration);
        // The last number is the opacity in thousandths: 1000 is full and 500 is half. The first
        // is the blending mode, which the tests vary to force different drawing paths.
        o->SetOwnBlending({mode, 0, 0, 1, 0, 1000});
        return Add(o, position);
    }
    // Builds an object that hangs under a parent instead of standing on a layer. Its position is
    // given in frame coordinates like the parent's, not relative to it. For the parent to compose
    // its children, the test also gives it kObjHoldsChildren.
    CTestSolidDrawable* Child(CBaseObject* parent, double left, double top, double right,
                              double bottom, std::uint32_t colour) {
        auto* o = new CTestSolidDrawable(kObjFilterOnParent);
        o->SetRect(left, top, right, bottom);
        o->Colour = colour;
        o->SetStartAndDuration(0, 100);
        o->SetOwnBlending({100, 0, 0, 1, 0, 1000});
        // The local reference ends with this function, so the pointer handed back is only
        // borrowed: it is usable for as long as the tree keeps the child.
        ObjectRef hold = ObjectRef::Attach(o);
        c.AttachChild(parent, o, -1);
        return o;
    }
    // Makes the target anew on each call, so nothing from an earlier frame is left in it. The
    // ASSERT ends only this helper, not the test that called it. The time must be set before
    // PrepareObjects, since it decides which objects are shown.
    void Frame(CBufferedImage& target, int threads, int time = 10) {
        c.SetCurrentTime(time, false);
        ASSERT_TRUE(target.Create(64, 48, 32, true));
        c.PrepareObjects(&target, 1.0, threads, true, false, false, true, true);
    }
};

// The fill of the frame is left out only when the first object's opaque copy covers every pixel:
// in every case the frame comes out the same whatever it held before (two earlier contents give
// the same bytes and opaque mark), the mark is the fill's, and the background shows where the
// first object leaves the frame.
TEST_F(FramePreparation, TheFillIsLeftOutOnlyUnderAnOpaqueCopyOfTheWholeFrame) {
    const struct {
        double left, top;
        std::uint32_t colour;
        int opacity;
        bool markNotOpaque;
    } cases[] = {
        {0, 0, 0xFF305070, 1000, false},   // covers: the fill is left out
        {0, 0, 0xFF305070, 1000, true},    // covers, asked to mark the frame not opaque
        {-3, -2, 0xFF305070, 1000, false}, // larger than the frame
        {1, 0, 0xFF305070, 1000, false},   // leaves the first column
        {0, 0.5, 0xFF305070, 1000, false}, // between rows
        {0, 0, 0xA0305070, 1000, false},   // not opaque
        {0, 0, 0xFF305070, 500, false},    // half opacity
    };
    host.Background = SceneBackground{false, 0x0000FF, 100, 0, 100};
    for (const auto& k : cases) {
        c.RemoveAll();
        // The added 3 and 2 keep the right and bottom edges on the frame when the object starts
        // outside it. For left -3 and top -2 the rectangle is -3..64 by -2..48; for left 1 it is
        // 1..65, which leaves column 0 bare.
        CTestSolidDrawable* o = Solid(k.left, k.top, k.left + 64 + 3 * (k.left < 0),
                                      k.top + 48 + 2 * (k.top < 0), k.colour);
        o->SetOwnBlending({100, 0, 0, 1, 0, k.opacity});
        c.SetCurrentTime(10, false);
        CBufferedImage frames[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(frames[i].Create(64, 48, 32, true));
            frames[i].Fill(i ? 0x12345678 : 0xFFFFFFFF);
            frames[i].SetOpaque(i == 0);
            c.PrepareObjects(&frames[i], 1.0, 0, true, false, k.markNotOpaque, true, true);
            // Opaque below everything, the frame keeps the opaque background's mark.
            EXPECT_TRUE(frames[i].IsOpaque()) << k.left << "," << k.top;
        }
        // Had the fill been left out wrongly for left 1, column 0 would still hold 0xFFFFFFFF in
        // one frame and 0x12345678 in the other, and the comparison would fail.
        EXPECT_TRUE(SameBytes(frames[0], frames[1])) << k.left << "," << k.top;
        if (k.left > 0) {
            // The background colour has red in its low byte, so 0x0000FF in the settings appears
            // as 0xFFFF0000 in the frame.
            EXPECT_EQ(At(frames[0], 0, 10), 0xFFFF0000u);
        }
    }
}

// Asked to mark the frame not opaque, the frame is marked unless the scene background has just
// covered it opaquely: a transparent picture drawn on white then keeps the white (255, where the
// blend onto alpha of a frame marked not opaque gives 254); a translucent background, or a frame
// drawn without the background, is marked, and the blend keeps its alpha.
TEST_F(FramePreparation, MarkNotOpaqueLeavesAFrameTheBackgroundCoversOpaquely) {
    const struct {
        int level;
        bool fill, mark;
        bool opaque;
        std::uint32_t pixel; // one the transparent picture covers
    } cases[] = {
        {100, true, true, true, 0xFFFFFFFF},
        {100, true, false, true, 0xFFFFFFFF},
        {50, true, true, false, 0x7FFEFEFE},
        {100, false, true, false, 0xFFFEFEFE},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.level << " " << k.fill << " " << k.mark);
        host.Background = SceneBackground{false, 0xFFFFFF, k.level, 0, 100};
        c.RemoveAll();
        Solid(8, 8, 40, 30, 0x00000000);
        c.SetCurrentTime(10, false);
        CBufferedImage frame;
        ASSERT_TRUE(frame.Create(64, 48, 32, true));
        // White and marked opaque beforehand, so the case without the fill has known pixels to
        // blend onto, and a cleared mark can only come from PrepareObjects.
        frame.Fill(0xFFFFFFFF);
        frame.SetOpaque(true);
        c.PrepareObjects(&frame, 1.0, 0, k.fill, false, k.mark, true, true);
        EXPECT_EQ(frame.IsOpaque() != 0, k.opaque);
        EXPECT_EQ(At(frame, 20, 20), k.pixel);
    }
}

// The first member of the settings picks between two colour and level pairs: false takes the
// first, true the second. A level of 50 gives alpha 50 * 255 / 100 = 127, or 0x7F. With
// transparency asked for, that same background becomes an opaque checkerboard, and without any
// settings the result is opaque black.
TEST_F(FramePreparation, SceneBackgroundFromSceneOrProjectSettings) {
    struct Case {
        std::optional<SceneBackground> settings;
        bool transparency;
        std::uint32_t pixel;
        bool opaque;
        bool checkerboard;
    } cases[] = {
        {std::nullopt, true, 0xFF000000, true, false},
        {SceneBackground{false, 0x0000FF, 100, 0x00FF00, 50}, false, 0xFFFF0000, true, false},
        {SceneBackground{false, 0x0000FF, 50, 0, 100}, false, 0x7FFF0000, false, false},
        {SceneBackground{false, 0x0000FF, 50, 0, 100}, true, 0, true, true},
        {SceneBackground{true, 0x0000FF, 100, 0x00FF00, 100}, true, 0xFF00FF00, true, false},
    };
    for (const Case& k : cases) {
        host.Background = k.settings;
        CBufferedImage image;
        ASSERT_TRUE(image.Create(32, 32, 32, true));
        // Starts with the opposite mark, so the check passes only if the call really writes it.
        image.SetOpaque(!k.opaque);
        c.FillSceneBackground(&image, nullptr, k.transparency);
        EXPECT_EQ(image.IsOpaque(), k.opaque);
        // A checkerboard has no single expected colour, so two pixels 8 apart in the same row are
        // compared, which must fall on different squares.
        if (k.checkerboard)
            EXPECT_NE(At(image, 0, 0), At(image, 8, 0));
        else
            EXPECT_EQ(At(image, 5, 7), k.pixel);
    }
}

// The answer follows the layer's mode, not the object's: the second object has mode 102
// throughout, yet compositing is needed only once its layer goes from 100 to 101. The object's
// layer cache is dropped after each change so that an earlier mode cannot be used.
TEST_F(FramePreparation, CompositingIsNeededOnlyForAnotherMode) {
    Solid(0, 0, 10, 10, 0xFF0000FF);
    CTestSolidDrawable* second = Solid(5, 5, 20, 20, 0xFF00FF00, 0, 100, 102);
    CLayerObject* layer = c.GetLayerOfObject(second);
    ASSERT_TRUE(layer);
    layer->SetOwnBlending({100, 0, 0, 1, 0, 1000});
    second->DropLayerCache();
    EXPECT_FALSE(c.NeedsCompositing(nullptr, true));
    layer->SetOwnBlending({101, 0, 0, 1, 0, 1000});
    second->DropLayerCache();
    EXPECT_TRUE(c.NeedsCompositing(nullptr, true));
}

// An empty list and a null list mean different things: the empty one touches no object, while null
// stands for the whole scene.
TEST_F(FramePreparation, PreparationFlagsOfAListOrOfTheScene) {
    CTestSolidDrawable* a = Solid(0, 0, 10, 10, 0xFF0000FF);
    CTestSolidDrawable* b = Solid(0, 0, 10, 10, 0xFF0000FF);
    std::vector<CBaseObject*> none;
    c.SetPreparationFlags(&none, true);
    EXPECT_FALSE(a->GetBusyFlags()[0].load());
    c.SetPreparationFlags(nullptr, true);
    EXPECT_TRUE(a->GetBusyFlags()[2].load() && b->GetBusyFlags()[1].load());
}

// A scene with a group whose children are composed into it, a duplicate, fractional positions and
// several modes: every thread count draws the same bytes, the group after its children.
TEST_F(FramePreparation, ThreadCountsDrawTheSameFrame) {
    c.Initialize(nullptr, true);
    CTestSolidDrawable* group = Solid(4, 4, 40, 30, 0xFF204060);
    group->AddKindFlags(kObjHoldsChildren);
    CTestSolidDrawable* childA = Child(group, 6, 6, 20, 16, 0xFFC08040);
    CTestSolidDrawable* childB = Child(group, 12, 10.25, 30.5, 26, 0x80FFFFFF);
    // The delay makes the children finish late. A group that did not wait for them would then get
    // a lower PreparedOrder and fail the checks below.
    for (CTestSolidDrawable* child : {childA, childB})
        child->OnFirstStage = [](CTestSolidDrawable*) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    CTestSolidDrawable* source = Solid(30.5, 2.25, 50, 20, 0xC0A0A0FF, 0, 100, 14);
    auto* duplicate = new CTestDuplicate();
    duplicate->SetRect(40, 25, 60, 45);
    duplicate->SetStartAndDuration(0, 100);
    duplicate->SetOwnBlending({100, 0, 0, 1, 0, 700});
    // The duplicate refers to its source by id, so the source has to be in the container and have
    // its id first.
    duplicate->SourceId = source->GetObjectId();
    Add(duplicate);
    Solid(1.5, 20.125, 30, 47, 0xA0FF0000, 0, 100, 0);

    CBufferedImage reference;
    Frame(reference, 0);
    EXPECT_FALSE(reference.IsOpaque());
    for (int threads : {1, 3, -1}) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            // Without this, a later frame could reuse pictures prepared for an earlier one, and
            // the thread count would hardly be tested.
            for (int i = 0; i < c.GetSize(); ++i)
                c.GetObjectAt(i)->ReleaseCaches();
            CBufferedImage frame;
            Frame(frame, threads);
            ASSERT_TRUE(SameBytes(frame, reference)) << threads;
            EXPECT_GT(group->PreparedOrder.load(), childA->PreparedOrder.load());
            EXPECT_GT(group->PreparedOrder.load(), childB->PreparedOrder.load());
            EXPECT_TRUE(duplicate->SourceWasReady.load());
            EXPECT_FALSE(source->GetDirectDrawFlag().load());
            EXPECT_TRUE(group->GetDirectDrawFlag().load());
        }
    }
    // The group's picture holds its children.
    EXPECT_EQ(At(reference, 8, 8), 0xFFC08040u);
}

// The object runs from 0 to 50 with a mix of 10, so it fades from 40 to 50. At 45 alpha is 255 * 5
// / 10 = 127 and at 49 it is 255 * 1 / 10 = 25, while at 30 and 40 it is still full. The child and
// object counts must be the same after each frame, since the fade may sit in the tree only while
// the frame is made.
TEST_F(FramePreparation, AMixOutWithoutTransitionFadesOnlyInItsWindow) {
    CObjectFactory::Instance().RegisterAny(1401, [] { return new CTestFadeOut(); });
    CTestSolidDrawable* object = Solid(0, 0, 64, 48, 0xFF00FF00, 0, 50);
    object->Pattern = false;
    object->SetMix(std::nullopt, 10);
    const std::size_t children = object->GetChildren().GetObjects().size();
    const int flat = c.GetSize();
    CBufferedImage frame;
    c.SetFrameHost(nullptr);
    // A background at level 0 adds no alpha of its own, so the alpha read from the frame is that
    // of the fading object.
    struct Transparent : IFrameHost {
        std::optional<SceneBackground> GetSceneBackground() const override {
            return SceneBackground{false, 0, 0, 0, 0};
        }
    } transparent;
    c.SetFrameHost(&transparent);
    for (auto [time, alpha] : {std::pair{30, 255u}, {40, 255u}, {45, 127u}, {49, 25u}}) {
        object->InvalidateCache();
        Frame(frame, 0, time);
        EXPECT_NEAR(double(At(frame, 10, 10) >> 24), double(alpha), 1.0) << time;
        EXPECT_EQ(object->GetChildren().GetObjects().size(), children);
        EXPECT_EQ(c.GetSize(), flat);
    }
    // The factory is one shared instance, so the registration would otherwise carry over into
    // later tests.
    CObjectFactory::Instance().Unregister(1401);
}

TEST_F(FramePreparation, OutgoingObjectIsDrawnOverTheIncomingOne) {
    CTestSolidDrawable* outgoing = Solid(0, 0, 64, 48, 0xFFFF0000, 0, 50);
    CTestSolidDrawable* incoming = Solid(0, 0, 64, 48, 0xFF0000FF, 40, 50);
    outgoing->Pattern = incoming->Pattern = false;
    // One layer lists both (the mix chain keeps them apart in time otherwise).
    c.GetLayerOfObject(outgoing)->GetObjectIds().push_back(incoming->GetObjectId());
    outgoing->SetMix(std::nullopt, 10);
    incoming->SetMix(10, std::nullopt);
    CBufferedImage frame;
    // Time 45 lies in both objects' spans, 0..50 and 40..90, and in both mixes.
    Frame(frame, 0, 45);
    const auto& draw = c.GetDrawList();
    ASSERT_EQ(draw.size(), 2u);
    // The later entry is drawn on top. The layer lists the outgoing object before the incoming
    // one, so the draw list has to turn that order round. Both cover the frame opaquely, so one
    // pixel shows which came last.
    EXPECT_EQ(draw[1], outgoing);
    EXPECT_EQ(At(frame, 5, 5), 0xFFFF0000u);
}

// A selected object's frame comes from its own markers (a text edited in place shows its edit
// frame there), and only while the container edits.
TEST_F(FramePreparation, SelectedObjectsDrawTheirOwnMarkers) {
    struct CMarked : CTestSolidDrawable {
        // Mutable because the overridden method is const, yet has to count its calls.
        mutable int markers = 0;
        void DrawSelectionMarkers(CBufferedImage&, const RECT&) const override { ++markers; }
    };
    auto* o = new CMarked();
    o->SetRect(0, 0, 20, 20);
    o->SetStartAndDuration(0, 100);
    Add(o);
    CBufferedImage frame;
    Frame(frame, 0);
    EXPECT_EQ(o->markers, 0);
    o->SetSelected(1);
    Frame(frame, 0);
    EXPECT_EQ(o->markers, 1);
    c.SetContainerMode(2); // an export draws no markers
    Frame(frame, 0);
    EXPECT_EQ(o->markers, 1);
    c.SetContainerMode(0);
}

TEST_F(FramePreparation, ATargetWithATextureGetsNoDirectDraws) {
    Solid(0, 0, 10, 10, 0xFF0000FF);
    Solid(5, 5, 10, 10, 0xFF0000FF);
    CBufferedImage target;
    ASSERT_TRUE(target.Create(16, 16, 32, true));
    target.SetTextureInfo(77, 16, 16);
    c.SetCurrentTime(5, false);
    c.PrepareObjects(&target, 1.0, 0, false, false, false, true, true);
    // No texture with number 77 was made here, so the image is told to forget it before it goes
    // out of scope.
    target.ForgetTexture();
    for (CBaseObject* o : c.GetPrepared1List())
        EXPECT_FALSE(o->GetDirectDrawFlag().load());
}

// The flag stays false and no thread prepares the object, so only the time limit can end the wait.
// The manual clock makes this quick: 500 waits of 20 ms add up to the 10000 ms, without real
// waiting.
TEST_F(FramePreparation, WaitingForAnObjectNobodyPreparesEndsAfterTenSeconds) {
    CTestSolidDrawable* object = Solid(0, 0, 10, 10, 0xFF0000FF);
    object->GetBusyFlags()[0] = false;
    qc::CManualWaitClock clock;
    c.SetWaitClock(&clock);
    qc::test::LogCapture log;
    bool result = true;
    std::thread waiter([&] { result = c.WaitForObject(object); });
    for (std::uint64_t i = 1; i <= 500; ++i) {
        // Time moves on only after the waiter has begun its i-th wait. Advancing earlier would
        // break the one-to-one match between waits and steps that the final clock value depends
        // on.
        ASSERT_TRUE(clock.WaitForWaits(i));
        clock.Advance(20);
    }
    waiter.join();
    // The clock is a local variable, so the container must let go of it, and only after the waiter
    // has been joined.
    c.SetWaitClock(nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(clock.Now(), 10000u);
    EXPECT_EQ(log.Entries().size(), 1u);
}

// A stage that throws still leaves the tree as it was before the frame.
TEST_F(FramePreparation, GraftsAreUndoneWhenAStageThrows) {
    CObjectFactory::Instance().RegisterAny(1401, [] { return new CTestFadeOut(); });
    CTestSolidDrawable* object = Solid(0, 0, 64, 48, 0xFF00FF00, 0, 50);
    object->SetMix(std::nullopt, 10);
    CTestSolidDrawable* thrower = Solid(0, 0, 8, 8, 0xFF0000FF, 0, 50);
    // Thread count 0 runs the stages on the calling thread, so the exception can be caught around
    // PrepareObjects. Time 45 lies in the mix window of the other object, 40 to 50, so there is a
    // fade to take out again.
    thrower->OnFirstStage = [](CTestSolidDrawable*) { throw std::runtime_error("stage"); };
    const int flat = c.GetSize();
    CBufferedImage frame;
    ASSERT_TRUE(frame.Create(64, 48, 32, true));
    c.SetCurrentTime(45, false);
    EXPECT_THROW(c.PrepareObjects(&frame, 1.0, 0, true, false, false, true, true),
                 std::runtime_error);
    EXPECT_TRUE(object->GetChildren().GetObjects().empty());
    EXPECT_EQ(c.GetSize(), flat);
    CObjectFactory::Instance().Unregister(1401);
}

// Random trees (groups composing children, duplicates, fractional positions, several modes),
// random thread counts and stage delays: every frame equals the one drawn by the calling thread
// alone, and none takes more than 10 seconds (a hang guard).
TEST_F(FramePreparation, RandomFramesMatchTheSingleThreadedOne) {
    c.Initialize(nullptr, true);
    // A fixed seed gives the same sequence of numbers on each run, so a failing frame can be found
    // again by the index in the message.
    std::mt19937 random(12345);
    const auto uniform = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    // Mode 100 is listed twice, so it is picked in two draws out of seven.
    const int modes[] = {100, 100, 0, 3, 14, 101, 102};
    for (int frameIndex = 0; frameIndex < 1000; ++frameIndex) {
        c.RemoveAll();
        std::vector<CBaseObject*> objects;
        const int count = uniform(1, 6);
        for (int i = 0; i < count; ++i) {
            // Positions move in eighths across and quarters down, so objects often start between
            // pixels. The lower bound of -8 also lets some begin outside the frame.
            const double left = uniform(-8, 40) + uniform(0, 7) / 8.0;
            const double top = uniform(-8, 30) + uniform(0, 3) / 4.0;
            CTestSolidDrawable* o =
                Solid(left, top, left + uniform(2, 30), top + uniform(2, 20),
                      std::uint32_t(random()) | (uniform(0, 1) ? 0xFF000000u : 0u), 0, 100,
                      modes[uniform(0, 6)]);
            const int delay = uniform(0, 3);
            // The delay is captured by value because the function runs later, when this loop's
            // variable is gone. It lasts 0 to 150 microseconds, enough to vary the order in which
            // the threads finish.
            o->OnFirstStage = [delay](CTestSolidDrawable*) {
                std::this_thread::sleep_for(std::chrono::microseconds(delay * 50));
            };
            if (uniform(0, 2) == 0) {
                o->AddKindFlags(kObjHoldsChildren);
                // Children start at most 10.5 right of and 8 below the parent's corner and end at
                // 20 and 15, so they are at least 9.5 wide and 7 high. The parent may be only 2
                // wide, so children can reach past its edges.
                for (int k = uniform(1, 3); k > 0; --k)
                    Child(o, left + uniform(0, 10) + 0.5, top + uniform(0, 8), left + 20, top + 15,
                          std::uint32_t(random()));
            }
            objects.push_back(o);
        }
        if (uniform(0, 1)) {
            auto* duplicate = new CTestDuplicate();
            duplicate->SetRect(uniform(0, 30), uniform(0, 20), 60, 40);
            duplicate->SetStartAndDuration(0, 100);
            duplicate->SetOwnBlending({100, 0, 0, 1, 0, 1000});
            duplicate->SourceId = objects[std::size_t(uniform(0, count - 1))]->GetObjectId();
            Add(duplicate);
        }
        const int threads = std::array{1, 2, 3, -1}[std::size_t(uniform(0, 3))];
        CBufferedImage single, threaded;
        // Pass 0 draws the reference with thread count 0, and pass 1 draws the same tree with the
        // chosen count. Caches are released before both, so the second cannot borrow the first
        // one's pictures.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < c.GetSize(); ++i)
                c.GetObjectAt(i)->ReleaseCaches();
            CBufferedImage& target = pass ? threaded : single;
            auto frame =
                std::async(std::launch::async, [&] { Frame(target, pass ? threads : 0, 10); });
            if (frame.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
                std::fprintf(stderr, "frame %d with %d threads did not finish in 10 s\n",
                             frameIndex, threads);
                // Leaving normally would not help here: the destructor of a future from std::async
                // waits for its task, so a hung frame would hang the test as well. _Exit ends the
                // process without running destructors.
                std::_Exit(1);
            }
        }
        ASSERT_TRUE(SameBytes(single, threaded))
            << "frame " << frameIndex << " threads " << threads;
    }
}

// Records the context of each overlay call, which shows both whether the object was asked and
// which image it was handed.
class OverlaySolid : public CTestSolidDrawable {
public:
    std::vector<void*> Contexts;
    void PostDrawServiceInRect(void* context, const CRectD&) override {
        Contexts.push_back(context);
    }
};

TEST_F(FramePreparation, ServiceOverlaysAreDrawnForTheDrawList) {
    auto* shown = Add(new OverlaySolid());
    shown->SetRect(0, 0, 10, 10);
    shown->SetStartAndDuration(0, 100);
    auto* later = Add(new OverlaySolid());
    later->SetRect(0, 0, 10, 10);
    // Starts at 50, so it is not in the draw list of the frame at time 10 and must get no overlay
    // call.
    later->SetStartAndDuration(50, 100);
    CBufferedImage frame;
    Frame(frame, 0, 10);
    // Comes after Frame because the overlays go by the draw list which that frame left behind.
    c.DrawServiceOverlays(&frame);
    EXPECT_EQ(shown->Contexts, std::vector<void*>{&frame});
    EXPECT_TRUE(later->Contexts.empty());
}

// Keeps the pictures it is given and owns them from then on. Only id -1, which stands for the
// scene, is ever watched, and WatchScene switches that off.
struct RecordingScopes : qc::objectbase::IScopesQueue {
    bool WatchScene = true;
    std::vector<std::pair<int, std::unique_ptr<CBufferedImage>>> Pictures;
    bool Watches(int objectId) override { return objectId == -1 && WatchScene; }
    void Put(int objectId, std::unique_ptr<CBufferedImage> picture) override {
        Pictures.emplace_back(objectId, std::move(picture));
    }
};

TEST_F(FramePreparation, TheSceneScopeFlagHandsEachComposedFrameToTheScopes) {
    RecordingScopes scopes;
    qc::objectbase::SetScopesQueue(&scopes);
    Solid(0, 0, 1920, 1080, 0xFF2050A0u);
    EXPECT_FALSE(c.GetSceneScopeFlag()); // off after construction
    CBufferedImage target;
    ASSERT_TRUE(target.Create(96, 54, 32, true));
    c.SetCurrentTime(10, false);
    // The scale of 0.05 turns the 1920 by 1080 object into 96 by 54, exactly the size of the
    // target.
    c.PrepareObjects(&target, 0.05, 1, true, false, false, true, true);
    EXPECT_TRUE(scopes.Pictures.empty());

    c.SetSceneScopeFlag(true);
    c.PrepareObjects(&target, 0.05, 1, true, false, false, true, true);
    ASSERT_EQ(scopes.Pictures.size(), 1u);
    EXPECT_EQ(scopes.Pictures[0].first, -1);
    CBufferedImage& frame = *scopes.Pictures[0].second;
    EXPECT_EQ(frame.Width(), 96); // the project frame times the scale
    EXPECT_EQ(frame.Height(), 54);
    EXPECT_TRUE(frame.IsOpaque());
    EXPECT_TRUE(SameBytes(frame, target));
    EXPECT_EQ(c.GetContainerMode(), 0); // restored

    // Nobody watching the scene: no frame is made.
    scopes.WatchScene = false;
    c.PrepareObjects(&target, 0.05, 1, true, false, false, true, true);
    EXPECT_EQ(scopes.Pictures.size(), 1u);
    // The queue is set globally and points at a local variable, so it has to be cleared before the
    // test returns.
    qc::objectbase::SetScopesQueue(nullptr);
}

} // namespace
