/*
 * Runs the fire, plasma, smoke and water effects on a small picture and compares the bytes they
 * produce with the source or with another run. NatureRun attaches one effect to a test container,
 * fills the picture, and returns the rows of a requested frame. Fire, plasma and water keep a
 * simulation between draws, so within a test the order of the frames asked for is part of what is
 * tested. Frame 0 is special for fire and plasma, because asking whether they are animated there
 * can restart them. Other tests load older property sections, save and reload a seed, or bind
 * tracking points whose positions decide where water drops fall.
 */
#include "effects/nature/NatureEffects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/nature/ParticlesTestSupport.h"
#include "model/objectbase/TrackingPoint.h"
#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/nature/NatureRoutines.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::particlestest;

namespace {

// Holds everything one effect needs to draw: the container it is attached to, the effect and its
// source picture. The effect is a raw pointer handed to AttachShown, and this struct does not
// delete it.
template <class T> struct NatureRun {
    qc::objtest::CTestContainer container;
    T* effect = new T();
    CBufferedImage picture;
    NatureRun(int width = 64, int height = 48, int duration = 100) {
        qc::effecttest::AttachShown(container, effect, 0, duration, 1000);
        effect->SetRect(0, 0, width, height);
        Flat(picture, width, height);
        // Only the first byte of each pixel gets this pattern, wrapped to 0..255; the other
        // channels keep what Flat wrote. A varying picture makes displacement visible, which a
        // flat one would hide.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.Pixels()[std::int64_t(y) * picture.Stride() + x * 4] =
                    std::uint8_t((x * 13 + y * 7) & 255);
    }
    std::vector<std::uint8_t> At(int frame) {
        // The order follows a real draw: set the time, ask IsAnimatedAt, then filter. The question
        // has side effects, since it is the call that restarts fire at frame 0, so leaving it out
        // would change the results.
        container.CurrentTime = frame;
        effect->IsAnimatedAt(frame);
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&picture, 0, 0, picture.Width() * 4096, picture.Height() * 4096, 0});
        // An effect without an output image gives an empty vector, which differs from any real
        // picture in a comparison instead of crashing the test.
        CBufferedImage* out = effect->GetPreparedPicture().Image;
        return out ? Rows(*out) : std::vector<std::uint8_t>{};
    }
};

// Reads the key value at position 0. The parameter is used without a check, so the key must be one
// the effect has.
std::int32_t First(CBaseObject& e, const char* key) {
    std::int32_t v = 0;
    e.FindParameter(key)->GetKeyValue(0, &v);
    return v;
}

const FMTID kFireSection = {
    0x29F1D927, 0x4195, 0x448D, {0xA5, 0x03, 0x8C, 0xA0, 0x3B, 0xA5, 0x8A, 0x4A}};
const FMTID kWaterSection = {
    0xF9CC2CB9, 0x7697, 0x4A1C, {0x87, 0xAB, 0x9C, 0xB7, 0x41, 0x28, 0x15, 0x47}};

} // namespace

TEST(FireEffect, LowFlamesPassTheSourceAndOlderSectionsLoad) {
    NatureRun<CFireEffect> run;
    const auto plain = Rows(run.picture);
    SetValue(*run.effect, "FlameHeightP", 0);
    EXPECT_EQ(run.At(1), plain);
    SetValue(*run.effect, "FlameHeightP", 300); // 3 % of 48 px: 1 px
    EXPECT_EQ(run.effect->FlameHeightPixels(), 1);
    // A flame of one pixel still leaves the picture as it was, so the pass-through covers more
    // than a height of 0.
    EXPECT_EQ(run.At(2), plain);

    // The section has no AlphaCoef and stores the height as FlameHeight. Loading must carry that
    // number over to FlameHeightP and leave the absent value at 0.
    CFireEffect loaded;
    EXPECT_TRUE(qc::effecttest::LoadWithSection(loaded, kFireSection, [](CPropertiesWriter& w) {
        w.WriteInt("FireChance", 30);
        w.WriteInt("FlameHeight", 1500);
        w.WriteInt("ReadyFlame", 1);
    }));
    EXPECT_EQ(First(loaded, "FireChance"), 30);
    EXPECT_EQ(First(loaded, "FlameHeightP"), 1500);
    EXPECT_EQ(First(loaded, "AlphaCoef"), 0);
    EXPECT_EQ(loaded.SwitchAt(loaded.FindParameter("ReadyFlame")), 1);
}

TEST(FireEffect, FrameZeroRestartsUnlessReadyAndSizeRebuilds) {
    NatureRun<CFireEffect> run(80, 100);
    // The height is in hundredths of a percent, so 8000 on a picture of 100 rows asks for flames
    // of 80 rows.
    SetValue(*run.effect, "FlameHeightP", 8000);
    (void)run.At(1);
    (void)run.At(2);
    ASSERT_TRUE(run.effect->HasSimulation());
    run.effect->IsAnimatedAt(0);
    EXPECT_FALSE(run.effect->HasSimulation());
    // Ready flames: grown on the first drawn frame, and frame 0 keeps them.
    SetValue(*run.effect, "ReadyFlame", 1);
    const auto plain = Rows(run.picture);
    const auto first = run.At(0);
    int changed = 0;
    // Steps through whole pixels and compares the byte at offset 2, which the constructor's
    // pattern leaves flat. More than 80 * 5 = 400 changes means more than five full rows' worth of
    // pixels, so the fire has to be grown already and not just lit.
    for (std::size_t i = 0; i < first.size(); i += 4)
        changed += first[i + 2] != plain[i + 2];
    EXPECT_GT(changed, 80 * 5);
    run.effect->IsAnimatedAt(0);
    EXPECT_TRUE(run.effect->HasSimulation());
    // A new size rebuilds the fire for it.
    Flat(run.picture, 60, 100);
    (void)run.At(3);
    // The routine is reached through the kernel context's private settings; the cast gives null if
    // another routine, or none, is stored there.
    auto* fire =
        dynamic_cast<qc::pixel::CFireRoutine*>(run.effect->KernelContext().privateSettings);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->Width(), 60);
}

TEST(PlasmaEffect, RestartsAtFrameZeroResizesAndStrengthZeroPasses) {
    NatureRun<CPlasmaEffect> run;
    const auto a = run.At(1);
    EXPECT_NE(a, Rows(run.picture));
    auto* plasma =
        dynamic_cast<qc::pixel::CPlasmaRoutine*>(run.effect->KernelContext().privateSettings);
    ASSERT_NE(plasma, nullptr);
    Flat(run.picture, 40, 30);
    (void)run.At(2);
    EXPECT_EQ(run.effect->KernelContext().privateSettings, plasma); // kept, resized
    EXPECT_EQ(plasma->Width(), 40);
    // Frame 0 starts the pattern again: the same first frame as a fresh effect.
    NatureRun<CPlasmaEffect> fresh(40, 30);
    // The constructor's pattern is painted over so that both effects filter the same flat picture;
    // otherwise the comparison would also measure the sources.
    Flat(fresh.picture, 40, 30);
    run.effect->IsAnimatedAt(0);
    EXPECT_EQ(run.At(0), fresh.At(0));
    // Start and end are both set to 0, so the strength is 0 at frame 5 as well as at the ends.
    qc::effects::SetStartEndValues(run.effect->StrengthParameter(), 0, 0);
    EXPECT_EQ(run.At(5), Rows(run.picture));
}

TEST(SmokeEffect, OffsetsFollowSpeedsAndTime) {
    NatureRun<CSmokeEffect> run(64, 48, 100);
    run.container.Scene.Project.FrameRate = 30;
    for (const char* key : {"XSpeed", "YSpeed", "ZSpeed"})
        SetValue(*run.effect, key, 0);
    for (int f : {0, 17, 99}) {
        const auto o = run.effect->OffsetsAt(f);
        EXPECT_EQ(o.x, 0);
        EXPECT_EQ(o.y, 0);
        EXPECT_EQ(o.z, 0);
    }
    SetValue(*run.effect, "XSpeed", 100);
    // At 30 frames a second, frame 3 is 100 ms, and 100 ms at speed 100 gives 100 * 100 / 1000 =
    // 10. Frame 2 gives 6.67, which must round to 7.
    for (int f : {1, 2, 3, 30})
        EXPECT_EQ(run.effect->OffsetsAt(f).x, std::lround(f * 1000.0 / 30 * 100 / 1000)) << f;
    // A negative speed counts down: the offset is positive at frame 0 and reaches 0 at frame 100,
    // the end of the effect's duration, so it does not go below zero on the way.
    SetValue(*run.effect, "YSpeed", -250);
    EXPECT_EQ(run.effect->OffsetsAt(100).y, 0);
    EXPECT_GT(run.effect->OffsetsAt(0).y, 0);
    EXPECT_EQ(run.effect->OffsetsAt(0).size, 128);
}

TEST(SmokeEffect, SeedSurvivesReloadAndClonesHaveTheirOwn) {
    // The counter is static so that the lambda can use it without a capture. Each reading is 7
    // higher than the last, so no two readings are equal however fast the test runs.
    static std::uint32_t tick = 1000;
    qc::pixel::ScopedTickClock clock([] { return tick += 7; });
    NatureRun<CSmokeEffect> run;
    const auto first = run.At(3);
    EXPECT_NE(first, Rows(run.picture));
    const std::string path = (qc::test::TestRoot() / "smoke.stg").string();
    {
        // The inner scope closes the writer before the reader opens the same path.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(run.effect->Save(root, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    NatureRun<CSmokeEffect> other;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(other.effect->Load(root, nullptr));
    EXPECT_EQ(other.effect->Seed(), run.effect->Seed());
    // Both runs draw frame 3 as their first frame, so equal pictures show that the saved state is
    // enough to rebuild the smoke map.
    EXPECT_EQ(other.At(3), first);
    auto* clone = static_cast<CSmokeEffect*>(run.effect->Clone(0));
    EXPECT_NE(clone->Seed(), run.effect->Seed());
    clone->Release();
    // The button makes another map.
    const std::uint32_t before = run.effect->Seed();
    // Calls the change handler directly, as a press of the button would, without setting a value
    // first.
    run.effect->OnPropertyChanged(run.effect->FindParameter("GenerateSmoke"));
    EXPECT_NE(run.effect->Seed(), before);
}

TEST(WaterEffect, RandomDropsEveryFrameShowOneFrameLater) {
    NatureRun<CWaterEffect> run;
    const auto plain = Rows(run.picture);
    EXPECT_EQ(run.At(1), plain); // rendered before the first drop
    EXPECT_EQ(run.effect->LastDrops().size(), 1u);
    EXPECT_EQ(run.effect->LastDrops().size(), 1u);
    // The routine's render reads the newest field, which the step after a drop fills: the ripple
    // shows within two drawn frames.
    const auto second = run.At(2);
    EXPECT_TRUE(second != plain || run.At(3) != plain);
    EXPECT_EQ(run.effect->LastDrops().size(), 1u);
    // Nothing changed since the draw: not animated at the same frame.
    EXPECT_FALSE(run.effect->IsAnimatedAt(3));
    EXPECT_TRUE(run.effect->IsAnimatedAt(4));
    // A radius that rounds to 0 at a small zoom still drops (radius 1).
    run.effect->SetZoom(0.05);
    EXPECT_EQ(run.effect->ComputeFrameState().radius, 0);
    EXPECT_FALSE(run.At(5).empty());

    CWaterEffect loaded;
    EXPECT_TRUE(qc::effecttest::LoadWithSection(loaded, kWaterSection, [](CPropertiesWriter& w) {
        w.WriteInt("BlobRadius", 9);
        w.WriteInt("BlobHeight", 70);
    }));
    EXPECT_EQ(First(loaded, "BlobRadius"), 9);
    EXPECT_EQ(First(loaded, "BlobHeight"), 70);
    // The section does not hold this key, so the loaded effect must show 0 for it.
    EXPECT_EQ(First(loaded, "IntervalsPerRaindrop"), 0);
}

TEST(WaterEffect, BoundPointsDropWhereTheyAreOrWhereTheyMoved) {
    NatureRun<CWaterEffect> run(64, 48);
    auto* point = new CTrackingPoint();
    point->SetObjectId(50);
    point->SetStartAndDuration(0, 100);
    point->SetRect(10, 10, 10, 10);
    run.effect->AddChild(point);
    // Gives up the creator's reference. The pointer is still used below, which relies on the
    // effect holding the point as its child.
    point->Release();
    run.container.Bind(run.effect);
    SetValue(*run.effect, "Water_BindTo", 0);
    // With 0 a point drops when it first appears or has moved since the last frame; with 1 it
    // drops on every frame.
    SetValue(*run.effect, "Water_TP_Drop", 0);
    (void)run.At(1);
    ASSERT_EQ(run.effect->LastDrops().size(), 1u);
    (void)run.At(2);
    EXPECT_TRUE(run.effect->LastDrops().empty()); // a still point drops no more
    point->SetRect(20, 12, 20, 12);
    (void)run.At(3);
    EXPECT_EQ(run.effect->LastDrops().size(), 1u); // moved: one drop at the new place
    // Constant drop: every frame.
    SetValue(*run.effect, "Water_TP_Drop", 1);
    (void)run.At(4);
    EXPECT_EQ(run.effect->LastDrops().size(), 1u);
    // Outside the image: no drops, the ripples still render.
    point->SetRect(500, 500, 500, 500);
    const auto out = run.At(5);
    EXPECT_TRUE(run.effect->LastDrops().empty());
    // The source has not changed, so a difference here can only come from ripples of earlier
    // drops.
    EXPECT_NE(out, Rows(run.picture));
}

TEST(WaterEffect, BoundIdsAndMarkersOfTheCanvas) {
    NatureRun<CWaterEffect> run(64, 48);
    for (int id : {51, 52}) {
        auto* point = new CTrackingPoint();
        point->SetObjectId(id);
        point->SetStartAndDuration(0, 100);
        point->SetRect(id - 30, 20, id - 30, 20);
        run.effect->AddChild(point);
        point->Release();
    }
    run.container.Bind(run.effect);
    // A single -1 stands for no particular point being chosen. Setting an empty list, as below,
    // leads back to it.
    EXPECT_EQ(run.effect->GetSubSelection(true), (std::vector<std::int32_t>{-1}));
    EXPECT_TRUE(run.effect->GetSubSelection(false).empty());
    run.effect->SetSubSelection({51, 52}, true); // several ids: the own children
    EXPECT_EQ(run.effect->GetSubSelection(true), (std::vector<std::int32_t>{51, 52}));
    run.effect->SetSubSelection({}, true);
    EXPECT_EQ(run.effect->GetSubSelection(true), (std::vector<std::int32_t>{-1}));
    // Selected and bound: a square around each point; not selected: nothing.
    run.effect->SetSubSelection({51, 52}, true);
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.Create(100, 100, 32, true));
    run.effect->PostDrawServiceInRect(&canvas, {0, 0, 64, 48});
    // The canvas starts zeroed, so all 100 * 100 * 4 bytes still being 0 shows that nothing was
    // drawn while the effect was not selected.
    EXPECT_EQ(Rows(canvas), std::vector<std::uint8_t>(100 * 100 * 4, 0));
    run.effect->Select(1);
    run.effect->PostDrawServiceInRect(&canvas, {0, 0, 64, 48});
    // Counts non-zero bytes, not pixels; one is enough to prove that a marker was drawn.
    int lit = 0;
    for (std::uint8_t b : Rows(canvas))
        lit += b != 0;
    EXPECT_GT(lit, 0);
}
