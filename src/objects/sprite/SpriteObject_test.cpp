// The sprite: its mode rules, composed and direct drawing of its children, the echo trail, the
// stored section with its older layouts, copies and the read-only rules of its grid rows.
#include "objects/sprite/SpriteObject.h"

#include <gtest/gtest.h>

#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/sprite/SpriteTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::spritetest {
namespace {

// Start and end get the same strength, so it does not change over the sprite's span.
void SetEcho(CSpriteObject& sprite, bool on, int strength) {
    sprite.GetEchoBufferParameter()->SetKeyValue(0, std::int32_t(on ? 1 : 0));
    SetStartEndValuesRaw(sprite.GetEchoStrengthParameter(), strength, strength);
}

// A sprite holding a red and a blue square that overlap, on a scene of its own.
struct TwoSquares {
    // Must stay ahead of the scene: members are initialised in the order they are declared, and
    // the scene is made by this project.
    SpriteProject p;
    CScene* scene = p.AddScene("Squares");
    CSpriteObject* sprite = nullptr;
    explicit TwoSquares(int mode, int opacity = 1000) {
        sprite = new CSpriteObject();
        sprite->GetSettings().UseAsContainer = mode;
        sprite->SetRect(20, 20, 170, 170);
        // The squares share the area from 70 to 120 in both directions. Blue is added second and
        // therefore lies on top there.
        for (auto [argb, r] : {std::pair{0xFFFF0000u, CRectD{20, 20, 120, 120}},
                               std::pair{0xFF0000FFu, CRectD{70, 70, 170, 170}}}) {
            CTestSolidDrawable* child = SpriteProject::Solid(argb, r);
            sprite->AddChild(child);
            // Gives up the reference from creation; the sprite's child list keeps the square
            // alive.
            child->Release();
        }
        sprite->UpdateMotionLinks(nullptr);
        p.Add(scene, sprite, {20, 20, 170, 170});
        // The opacity has to be set after Add, which replaces the object's blending settings with
        // fresh ones. On this scale 1000 is full and 500 is half.
        BlendingSettings b = sprite->GetOwnBlending();
        b.Opacity = opacity;
        sprite->SetOwnBlending(b);
    }
};

// Each setting is put back to its neutral value before the next one is tried, so every check shows
// that this one reason is enough to need the image.
TEST(SpriteObject, NewSpriteDrawsItsChildrenDirectlyUntilSomethingNeedsItsImage) {
    CSpriteObject sprite;
    const auto& s = sprite.GetSettings();
    EXPECT_EQ(sprite.GetClassId(), 1);
    EXPECT_EQ(s.UseAsContainer, kSpriteAutomatic);
    EXPECT_EQ(s.ShowEffectsInEditMode, 1);
    EXPECT_EQ(s.FillBackground, 0);
    EXPECT_EQ(s.BackgroundAlfa, 255);
    int first = 0, last = 0;
    // Both ends are read, because the strength is stored as a start and an end value.
    GetStartEndIntValues(sprite.GetEchoStrengthParameter(), &first, &last);
    EXPECT_EQ(first, 90);
    EXPECT_EQ(last, 90);
    EXPECT_TRUE(sprite.DrawsChildrenDirectly());
    EXPECT_FALSE(sprite.CanRotate());
    // Each of these needs the sprite's own image.
    sprite.GetSettings().FillBackground = 1;
    EXPECT_FALSE(sprite.DrawsChildrenDirectly());
    sprite.GetSettings().FillBackground = 0;
    SetEcho(sprite, true, 90);
    EXPECT_FALSE(sprite.DrawsChildrenDirectly());
    SetEcho(sprite, false, 90);
    sprite.SetBlendingMode(101);
    EXPECT_FALSE(sprite.DrawsChildrenDirectly());
    sprite.SetBlendingMode(100);
    sprite.SetMix(5, std::nullopt);
    EXPECT_FALSE(sprite.DrawsChildrenDirectly());
    sprite.SetMix(0, std::nullopt);
    // With everything neutral again the sprite returns to direct drawing, so none of the steps
    // above left a lasting effect.
    EXPECT_TRUE(sprite.DrawsChildrenDirectly());
    sprite.GetSettings().UseAsContainer = kSpriteImageMode;
    EXPECT_FALSE(sprite.DrawsChildrenDirectly());
    sprite.GetSettings().UseAsContainer = 7; // any other value: a plain container
    EXPECT_TRUE(sprite.DrawsChildrenDirectly());
}

// Opacity must act on the finished image, not on each child. If each square were blended at half
// by itself, about 64 of red would shine through the blue at (100, 100); the test demands exactly
// none.
TEST(SpriteObject, ComposedSpriteBlendsItsChildrenAsOneAtItsOpacity) {
    TwoSquares t(kSpriteImageMode, 500);
    CBufferedImage frame;
    SpriteProject::Render(t.scene, 1, frame);
    // The blue square covers the red where they overlap; both at half opacity over black.
    const std::uint32_t red = PixelAt(frame, 30, 30), blue = PixelAt(frame, 100, 100);
    // Half of 255 is 127.5, so the tolerance of 2 leaves room for rounding either way.
    EXPECT_NEAR(int((red >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(red & 0xFFFF, 0u);
    EXPECT_NEAR(int(blue & 0xFF), 128, 2);
    EXPECT_EQ((blue >> 8) & 0xFFFF, 0u);
    // This point lies right of the red square and above the blue one, so the black frame must show
    // unchanged.
    EXPECT_EQ(PixelAt(frame, 150, 40) & 0xFFFFFF, 0u);
    EXPECT_EQ(t.sprite->GetImageAllocations(), 1);
}

TEST(SpriteObject, AutomaticSpriteDrawsTheSamePixelsWithoutAnImageOfItsOwn) {
    CBufferedImage composed, direct;
    {
        // The block ends this project before the second one is built; only the rendered frame
        // outlives it.
        TwoSquares t(kSpriteImageMode);
        SpriteProject::Render(t.scene, 1, composed);
    }
    TwoSquares t(kSpriteAutomatic);
    SpriteProject::Render(t.scene, 1, direct);
    // A second frame makes sure that no image appears later either. The comparison uses this
    // frame, as Render creates and fills the target anew.
    SpriteProject::Render(t.scene, 2, direct);
    EXPECT_EQ(t.sprite->GetImageAllocations(), 0);
    // The grid of samples runs from 22 to 162, inside the sprite's edges, and meets red, blue,
    // their overlap and the empty corners.
    for (int y = 22; y < 168; y += 7)
        for (int x = 22; x < 168; x += 7)
            ASSERT_EQ(PixelAt(direct, x, y), PixelAt(composed, x, y)) << x << "," << y;
}

TEST(SpriteObject, SolidBrushGivesAnOpaqueImageOnlyAtFullBackgroundAlpha) {
    for (int alpha : {255, 128}) {
        TwoSquares t(kSpriteAutomatic);
        // The mode is automatic, so the single image counted below is there because of the solid
        // brush.
        t.sprite->GetSettings().FillBackground = 1;
        t.sprite->GetSettings().BackgroundColor = 0x00FF00; // green
        t.sprite->GetSettings().BackgroundAlfa = alpha;
        CBufferedImage frame;
        SpriteProject::Render(t.scene, 1, frame);
        EXPECT_EQ(t.sprite->GetImageAllocations(), 1);
        EXPECT_EQ(t.sprite->GetBufferedImage().IsOpaque(), alpha == 255);
        // Where no square lies the background shows.
        const std::uint32_t corner = PixelAt(frame, 160, 30);
        // The green part is 255, so over black the result equals the alpha itself: 255 gives 255
        // and 128 gives about 128.
        EXPECT_NEAR(int((corner >> 8) & 0xFF), alpha, 2) << alpha;
    }
}

// The fold counter tells the cases apart: frame 0 fills the buffer without a fold, frame 1 folds
// once, and a frame at strength 0 adds none.
TEST(SpriteObject, EchoFoldsOncePerFrameAndRestartsAtStrengthZero) {
    TwoSquares t(kSpriteAutomatic);
    SetEcho(*t.sprite, true, 60);
    CBufferedImage frame;
    SpriteProject::Render(t.scene, 0, frame); // frame 0 starts the trail afresh
    EXPECT_EQ(t.sprite->GetEchoFolds(), 0);
    EXPECT_NE(t.sprite->GetEchoSize(), 0);
    SpriteProject::Render(t.scene, 1, frame);
    // Preparing again without moving the time must not fold a second time, or a repaint would
    // change the trail.
    t.sprite->PrepareBufferedImage(); // the same frame again
    EXPECT_EQ(t.sprite->GetEchoFolds(), 1);
    EXPECT_EQ(t.sprite->GetLastEchoFrame(), 1);
    // Strength 0: the buffer becomes a copy of the frame's image.
    SetEcho(*t.sprite, true, 0);
    SpriteProject::Render(t.scene, 2, frame);
    EXPECT_EQ(t.sprite->GetEchoFolds(), 1);
    CBufferedImage* final = t.sprite->GetSubpixelFilter().Image;
    ASSERT_NE(final, nullptr);
    EXPECT_EQ(PixelAt(t.sprite->GetEchoBuffer(), 10, 10), PixelAt(*final, 10, 10));
    // Switched off, the buffer goes.
    SetEcho(*t.sprite, false, 0);
    // With the echo off, automatic mode would go back to direct drawing. Image mode keeps frame 3
    // on the path through the sprite's own image, so the release is tested there.
    t.sprite->GetSettings().UseAsContainer = kSpriteImageMode;
    SpriteProject::Render(t.scene, 3, frame);
    EXPECT_EQ(t.sprite->GetEchoSize(), 0);
    // Size 0 and frame -1 are the values of a new sprite, so switching the echo on later starts
    // from the beginning.
    EXPECT_EQ(t.sprite->GetLastEchoFrame(), -1);
}

TEST(SpriteObject, OpenSpriteWithoutEffectsPreviewsItsBackgroundOpaque) {
    TwoSquares t(kSpriteImageMode);
    auto& s = t.sprite->GetSettings();
    s.FillBackground = 1;
    s.BackgroundColor = 0x00FF00;
    s.BackgroundAlfa = 100; // the preview ignores it
    s.ShowEffectsInEditMode = 0;
    // Being the container's active object is what makes the sprite open.
    t.scene->GetContainer()->SetActiveObject(t.sprite, false, false);
    ASSERT_TRUE(t.sprite->IsOpen());
    EXPECT_FALSE(t.sprite->HasOwnOutline());
    CBufferedImage frame;
    SpriteProject::Render(t.scene, 1, frame);
    // The sprite keeps no image although image mode is set: being open with effects off is enough
    // to draw directly.
    EXPECT_EQ(t.sprite->GetBufferedImage().Pixels(), nullptr);
    // Exact equality is possible because nothing is blended. At the stored alpha of 100 the green
    // would be about 100 instead of 255.
    EXPECT_EQ(PixelAt(frame, 160, 30), 0xFF00FF00u); // the background, at full opacity
    EXPECT_EQ(PixelAt(frame, 30, 30), 0xFFFF0000u);  // the children drawn over it
    EXPECT_EQ(PixelAt(frame, 100, 100), 0xFF0000FFu);
    // Showing effects while open keeps the image.
    s.ShowEffectsInEditMode = 1;
    SpriteProject::Render(t.scene, 2, frame);
    EXPECT_NE(t.sprite->GetBufferedImage().Pixels(), nullptr);
    EXPECT_TRUE(t.sprite->HasOwnOutline());
}

TEST(SpriteObject, TargetBelowOnePixelGivesNoImage) {
    TwoSquares t(kSpriteImageMode);
    // With 4096 units to a pixel, 4095 is just short of one pixel, while the other side is ten
    // pixels long. One side that is too small is enough to get no image.
    t.sprite->PreparePreOwnBufferedImage(FixedRect{0, 0, 4095, 40960});
    EXPECT_EQ(t.sprite->GetBufferedImage().Pixels(), nullptr);
}

// Writes a sprite section (and "Object<i>" storages for the listed class ids) and loads it.
struct StoredSprite {
    std::map<std::string, std::int32_t> keys;
    std::vector<int> storedChildren; // indices that get a sub-storage
    MyMem::TRefPtr<CSpriteObject> Load() {
        const std::string path = (qc::test::TestRoot() / "sprite.stg").string();
        {
            // The blocks set the order: the property section closes before the sub-storages are
            // made, and the writer is gone before the reader opens the same file.
            CStorageWriter writer = CStorageWriter::CreateFileStorage(path, false, false);
            {
                auto section = writer.CreateProperties(FMTID_SpriteObject);
                for (const auto& [key, value] : keys)
                    section.WriteInt(key, value);
                // A class id is written just for the listed indices, while the count comes from
                // the keys. The two can therefore disagree, which the cases below rely on.
                for (int i : storedChildren)
                    section.WriteInt("ClassID" + std::to_string(i), kTestSolidClass);
            }
            for (int i : storedChildren) {
                CStorageWriter sub = writer.CreateStorage("Object" + std::to_string(i));
                CTestSolidDrawable child;
                child.Save(sub);
            }
            writer.Commit();
        }
        auto sprite = MyMem::TRefPtr<CSpriteObject>::Attach(new CSpriteObject());
        // This child shows what the load does with existing children: it stays when the section
        // has no count, and a stored count, even 0, replaces it.
        CTestSolidDrawable* before = SpriteProject::Solid(0xFF00FF00, {0, 0, 10, 10});
        sprite->AddChild(before);
        before->Release();
        CStorageReader reader = CStorageReader::OpenFileStorage(path, false);
        EXPECT_TRUE(sprite->Load(reader, nullptr));
        return sprite;
    }
};

TEST(SpriteObject, OlderLayoutsLoadTheirModeAndChildren) {
    SpriteProject p; // the factory knows the test drawable
    // The meaning of the stored mode depends on "TrimRect". Where that key is present, 1 loads as
    // image mode and 0 as plain container; without it, 0 is image mode. With no stored mode the
    // sprite stays automatic.
    struct Case {
        std::map<std::string, std::int32_t> keys;
        std::vector<int> stored;
        int mode;
        std::size_t children; // 1: the child the sprite held before the load
    } cases[] = {
        {{{"TrimRect", 1}, {"UseAsContainer", 1}}, {}, kSpriteImageMode, 1},
        {{{"TrimRect", 0}, {"UseAsContainer", 0}}, {}, kSpritePlainContainer, 1},
        {{{"UseAsContainer", 0}}, {}, kSpriteImageMode, 1},
        {{{"ObjectsCount", 2}}, {0, 1}, kSpriteAutomatic, 2},
        {{{"ObjectsCount", 0}}, {}, kSpriteAutomatic, 0},
        // A huge count is held to the sub-storages present; a missing one is skipped.
        {{{"ObjectsCount", 0x7FFFFFFF}}, {0, 2}, kSpriteAutomatic, 2},
        {{{"ObjectsCount", 3}}, {1}, kSpriteAutomatic, 1},
    };
    for (const Case& c : cases) {
        StoredSprite stored{c.keys, c.stored};
        auto sprite = stored.Load();
        EXPECT_EQ(sprite->GetSettings().UseAsContainer, c.mode);
        EXPECT_EQ(sprite->GetChildren().GetObjects().size(), c.children);
    }
}

// Flags 0, 1 and 4 take "Show effects" along and 2 does not; the other four settings are copied
// for all of them.
TEST(SpriteObject, CopiesTakeShowEffectsOnlyForFlagsWithBitsZeroOrTwo) {
    CSpriteObject source;
    // Every value differs from its default, so a field that was not copied would show up in the
    // checks.
    source.GetSettings() = {1, 0x123456, 77, kSpriteImageMode, 0};
    for (auto [flags, takes] :
         {std::pair{0, true}, std::pair{1, true}, std::pair{4, true}, std::pair{2, false}}) {
        CSpriteObject target;
        target.Copy(&source, flags);
        const auto& s = target.GetSettings();
        EXPECT_EQ(s.FillBackground, 1);
        EXPECT_EQ(s.BackgroundColor, 0x123456u);
        EXPECT_EQ(s.BackgroundAlfa, 77);
        EXPECT_EQ(s.UseAsContainer, kSpriteImageMode);
        EXPECT_EQ(s.ShowEffectsInEditMode, takes ? 0 : 1) << flags;
    }
    // Attach takes over the reference that Clone returns, so the copy is released at the end of
    // the test.
    ObjectRef clone = ObjectRef::Attach(source.Clone(0));
    EXPECT_TRUE(clone->IsKindOf("CSpriteObject"));
}

TEST(SpriteObject, PlainContainerMakesItsRowsReadOnly) {
    // Needed before the grid is filled, because without a row factory FillPropertyGrid adds no
    // sprite rows.
    textobj::test::ScopedFactory factory;
    TwoSquares t(kSpritePlainContainer);
    textobj::test::Grid grid;
    GridRefreshContext context;
    context.grid = &grid;
    t.sprite->FillPropertyGrid(context);
    const auto& rows = t.sprite->GetGridRows();
    ASSERT_TRUE(rows.containerMode && rows.showEffects && rows.brush);
    // The mode row itself stays editable, as it is the way out of the plain container.
    EXPECT_FALSE(rows.containerMode->GetReadOnly());
    EXPECT_TRUE(rows.showEffects->GetReadOnly());
    EXPECT_TRUE(rows.brush->GetReadOnly());
    // Back to image mode through the row: the rows become editable.
    auto* mode = dynamic_cast<IGridEnumItem*>(rows.containerMode.Get());
    // This changes the row alone; the sprite takes the value over when OnPropertyChanged runs.
    mode->SetEnum(kSpriteImageMode);
    PropertyChange change;
    change.notice.item = mode;
    change.notice.reapply = 1;
    t.sprite->OnPropertyChanged(change);
    EXPECT_EQ(t.sprite->GetSettings().UseAsContainer, kSpriteImageMode);
    // The grid was not filled again, so these rows were unlocked by the change itself.
    EXPECT_FALSE(rows.showEffects->GetReadOnly());
    EXPECT_FALSE(rows.brush->GetReadOnly());
}

} // namespace
} // namespace qc::spritetest
