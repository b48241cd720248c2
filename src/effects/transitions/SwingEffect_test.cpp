/*
 * Checks the swing effect through its storage section, its cell sizes, its grid rows and the
 * pictures it draws. Drawing tests attach an effect to a container, pick a frame and count hidden
 * pixels, so they compare coverage and not exact images. The grid test fills a grid, finds rows by
 * caption and passes edits back through OnPropertyChanged, filling a second grid after the kind
 * changes. Frames 10, 50 and 90 stand for early, middle and late in the life.
 */
#include "effects/transitions/SwingEffect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <string>

#include "TestEnvironment.h"
#include "effects/transitions/TransitionTestSupport.h"
#include "model/objectbase/ObjectGrid.h"
#include "platform/win/FontTypes.h"
// clang-format off
#include "objects/text/TextGridTestRows.h"
// clang-format on
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::geomtest::FillPattern;
using qc::transtest::Alpha;
using qc::transtest::Hidden;

namespace {

// The container is declared before the effect, so it already exists when the constructor attaches
// the two. The struct itself never deletes the effect.
struct SwingRun {
    qc::objtest::CTestContainer container;
    CSwingEffect* effect = new CSwingEffect();
    SwingRun() { qc::effecttest::AttachShown(container, effect); }
    // Draws one frame and returns the effect's prepared picture. The effect's own image is
    // released first so that nothing of an earlier frame is reused; finish with one result before
    // asking for the next. Picture sizes are in 1/4096 pixel, so a width of 64 is passed as
    // 262144.
    CBufferedImage& At(CBufferedImage& image, int frame) {
        container.CurrentTime = frame;
        effect->GetBufferedImage().Release();
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0});
        return *effect->GetPreparedPicture().Image;
    }
};

// The row of that caption in the swing category.
IGridItem* Row(const textobj::test::Grid& grid, const std::string& caption) {
    // The first match wins. A missing category or caption gives nullptr, which the tests check
    // before they use a row's enum interface.
    for (IGridItem* c : grid.categories)
        if (c->GetCaption() == "Swing effect settings")
            for (int i = 0; i < c->GetChildCount(); ++i)
                if (c->GetChild(i)->GetCaption() == caption)
                    return c->GetChild(i);
    return nullptr;
}

} // namespace

TEST(SwingEffect, TenFieldsAreWrittenEveryTimeAndReadBack) {
    const std::string path = (qc::test::TestRoot() / "swing.stg").string();
    CSwingEffect saved;
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(saved.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CSwingEffect changed;
    // The values follow the field order of Settings: kind 2, the four modes, directly 0, then
    // width divider 0 with width 24 and height divider 3 with height 40.
    changed.Fields() = {2, 1105, 1207, 1306, 1401, 0, 0, 24, 3, 40};
    {
        // This save goes to the same path as the defaults above, so the load has to return the
        // changed values and not those of the first save.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(changed.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CSwingEffect loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    ASSERT_TRUE(loaded.Load(root, nullptr));
    EXPECT_EQ(loaded.Fields(), changed.Fields());
    // Clone hands over a new object that the unique_ptr deletes; comparing its fields covers the
    // copying of the settings.
    std::unique_ptr<CAdjustmentsEffect> clone(loaded.Clone(0));
    EXPECT_EQ(dynamic_cast<CSwingEffect&>(*clone).Fields(), changed.Fields());
}

TEST(SwingEffect, DividerZeroUsesTheZoomedWidthWithoutTheLowerBound) {
    CSwingEffect e;
    e.SetZoom(0.5);
    e.Fields().widthDivider = 0;
    e.Fields().width = 8;
    // 8 * 0.5 gives 4, which stays below 8 because the bound belongs to the divided size only. The
    // height of 60 is the whole frame, from the settings a new effect starts with.
    EXPECT_EQ(e.CellSizeFor(100, 60), (std::pair<std::int32_t, std::int32_t>{4, 60}));
    e.Fields().heightDivider = 20;
    // 60 / 20 is 3, which the lower bound raises to 8.
    EXPECT_EQ(e.CellSizeFor(100, 60).second, 8);
}

TEST(SwingEffect, NamedDirectionAndTheGridsModeList) {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    SwingRun run;
    PropertyValue off = 0.0;
    run.effect->SetProperty("m_bDirectly", off);
    EXPECT_EQ(run.effect->Fields().directly, 0);
    run.effect->FillPropertyGrid(GridRefreshContext{&grid});
    auto* kind = dynamic_cast<IGridEnumItem*>(Row(grid, "Type"));
    auto* mode = dynamic_cast<IGridEnumItem*>(Row(grid, "Mode"));
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(mode, nullptr);
    // The effect starts as a door, whose modes are 1100 to 1105.
    EXPECT_EQ(mode->GetConstraintCount(), 6);
    EXPECT_TRUE(Row(grid, "Cell width")->GetReadOnly());
    mode->SetEnum(1103);
    PropertyChange change;
    change.notice.item = mode;
    // A new mode leaves the set of rows as it is, so no rebuild is asked for; a new kind below
    // returns 1 because the mode list must change.
    EXPECT_NE(run.effect->OnPropertyChanged(change), 1);
    EXPECT_EQ(run.effect->Fields().door, 1103);
    kind->SetEnum(1);
    change.notice.item = kind;
    EXPECT_EQ(run.effect->OnPropertyChanged(change), 1);
    EXPECT_EQ(run.effect->Fields().kind, 1);

    textobj::test::Grid rebuilt;
    run.effect->FillPropertyGrid(GridRefreshContext{&rebuilt});
    auto* sideModes = dynamic_cast<IGridEnumItem*>(Row(rebuilt, "Mode"));
    ASSERT_NE(sideModes, nullptr);
    EXPECT_EQ(sideModes->GetConstraintCount(), 8);
    // Each kind keeps its own mode: the door's 1103 set above does not carry over to the side
    // list.
    EXPECT_EQ(sideModes->GetEnum(), 1200);
}

TEST(SwingEffect, EveryGridModeDrawsItsShapeOverTheLife) {
    CBufferedImage image;
    FillPattern(image, 64, 48, true);
    const std::pair<int, int> modes[] = {
        {0, 1100}, {0, 1101}, {0, 1102}, {0, 1103}, {0, 1104}, {0, 1105}, {1, 1200}, {1, 1201},
        {1, 1202}, {1, 1203}, {1, 1204}, {1, 1205}, {1, 1206}, {1, 1207}, {2, 1300}, {2, 1301},
        {2, 1302}, {2, 1303}, {2, 1304}, {2, 1305}, {2, 1306}, {2, 1307}, {3, 1400}, {3, 1401}};
    for (auto [kind, mode] : modes) {
        SwingRun run;
        CSwingEffect::Settings& s = run.effect->Fields();
        s.kind = kind;
        // Setting all four mode fields spares a switch on the kind, as the one that the kind
        // selects then holds the wanted mode.
        s.door = s.side = s.center = s.strips = mode;
        const int half = Hidden(run.At(image, 50));
        // Halfway through, a shape must hide some of the 3072 pixels but not all of them.
        EXPECT_GT(half, 0) << mode;
        EXPECT_LT(half, 64 * 48) << mode;
        const auto shape = CSwingEffect::ShapeOf(kind, mode);
        ASSERT_TRUE(shape) << mode;
        // The in mode comes in over the life; an out mode runs the same fold backwards.
        const int early = Hidden(run.At(image, 10)), late = Hidden(run.At(image, 90));
        if (shape->reversed)
            EXPECT_LT(early, late) << mode;
        else
            EXPECT_GT(early, late) << mode;
    }
}

TEST(SwingEffect, StripsOpenFromOppositeEndsAndDamagedModesClear) {
    CBufferedImage image;
    FillPattern(image, 32, 32, true);
    SwingRun run;
    run.effect->Fields().kind = 3;
    // Two columns in 32 pixels make cells 16 wide, so x = 2 and x = 12 below lie in the left and
    // right halves of the first cell.
    run.effect->Fields().widthDivider = 2;
    run.effect->Fields().heightDivider = 1;
    CBufferedImage& out = run.At(image, 50);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_TRUE(Alpha(out, x, y) == 0 || Alpha(out, x, y) == 255);
    // Left and right halves of each cell column are hidden at opposite ends.
    EXPECT_NE(Alpha(out, 2, 1), Alpha(out, 12, 1));

    SwingRun damaged;
    damaged.effect->Fields().kind = 0;
    // 1207 is a side mode and has no door shape, so the whole picture is expected to be hidden.
    // Kind 7 below, outside 0 to 3, must end the same way.
    damaged.effect->Fields().door = 1207;
    EXPECT_EQ(Hidden(damaged.At(image, 50)), 32 * 32);
    damaged.effect->Fields().kind = 7;
    EXPECT_EQ(Hidden(damaged.At(image, 50)), 32 * 32);
}

// Writes the alpha of every grid mode at a third and two thirds of the life as one strip
// (SWING_STRIP=path.pgm); run by hand to look at the shapes.
TEST(SwingEffect, DISABLED_ShapeStrip) {
    const char* path = std::getenv("SWING_STRIP");
    if (!path)
        GTEST_SKIP();
    CBufferedImage image;
    FillPattern(image, 64, 64, true);
    std::vector<int> modes;
    for (int m = 1100; m <= 1105; ++m)
        modes.push_back(m);
    for (int m = 1200; m <= 1207; ++m)
        modes.push_back(m);
    for (int m = 1300; m <= 1307; ++m)
        modes.push_back(m);
    modes.push_back(1400);
    modes.push_back(1401);
    // Each 64 pixel tile has a margin of 2 on all sides, hence 68. The 24 modes make a strip 1632
    // wide and 136 high, with gray 128 showing between the tiles.
    const int w = int(modes.size()) * 68, h = 2 * 68;
    std::vector<unsigned char> gray(std::size_t(w * h), 128);
    for (std::size_t i = 0; i < modes.size(); ++i)
        for (int row = 0; row < 2; ++row) {
            SwingRun run;
            CSwingEffect::Settings& s = run.effect->Fields();
            // The hundreds give the kind: 1207 / 100 is 12, less 11 is kind 1, the side swing.
            s.kind = modes[i] / 100 - 11;
            s.door = s.side = s.center = s.strips = modes[i];
            CBufferedImage& out = run.At(image, row ? 65 : 35);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    gray[std::size_t((row * 68 + 2 + y) * w + int(i) * 68 + 2 + x)] =
                        std::uint8_t(Alpha(out, x, y));
        }
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    // P5 is the binary gray format: a text header, then one byte per pixel, which is why the file
    // is opened in binary mode.
    std::fprintf(f, "P5 %d %d 255\n", w, h);
    std::fwrite(gray.data(), 1, gray.size(), f);
    std::fclose(f);
}
