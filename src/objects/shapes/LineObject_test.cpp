/*
 * Checks the straight-line shape from outside: the canvas it draws, how its width scales, what it
 * reads from storage and which hit codes it returns. The drawing tests pass end points straight to
 * PrepareImage and then inspect the bytes of the buffered image. The storage test writes a section
 * by hand, so that a missing value can be tried as well. The hit tests set only a rectangle and a
 * width and pass a null editor.
 */
#include "objects/shapes/LineObject.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/Properties.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

constexpr std::int32_t kPx = 4096;

const std::uint8_t* At(CBufferedImage& image, int x, int y) {
    return image.GetBits() + std::ptrdiff_t(y) * image.Stride() + x * 4;
}

// The canvas is the box of the two ends, grown by half the default width of 6 on each side: left
// 10 - 3 = 7, top 20 - 3 = 17, width 40 + 6 = 46, height 20 + 6 = 26.
TEST(LineObject, CanvasAroundADiagonalFromBottomLeft) {
    CLineObject line;
    line.Color = 0x00FF00;
    line.PrepareImage({10 * kPx, 40 * kPx, 50 * kPx, 20 * kPx});
    const PreparedPicture p = line.GetPreparedPicture();
    EXPECT_EQ(p.X, 7 * kPx);
    EXPECT_EQ(p.Y, 17 * kPx);
    EXPECT_EQ(p.Width, 46 * kPx);
    EXPECT_EQ(p.Height, 26 * kPx);
    CBufferedImage& image = line.GetBufferedImage();
    ASSERT_EQ(image.Width(), 46);
    // The middle of the segment is solid green; a far corner is green at alpha 0.
    const std::uint8_t* mid = At(image, 23, 13);
    EXPECT_EQ((std::vector<int>{mid[0], mid[1], mid[2], mid[3]}),
              (std::vector<int>{0, 255, 0, 255}));
    const std::uint8_t* corner = At(image, 0, 0);
    EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2], corner[3]}),
              (std::vector<int>{0, 255, 0, 0}));
    EXPECT_FALSE(image.IsOpaque());
}

TEST(LineObject, BlackLinesShortLinesAndHardEdges) {
    CLineObject line;
    line.Color = 0;
    line.UseAntiAliasing = 0;
    line.PrepareImage({0, 5 * kPx, 30 * kPx, 5 * kPx}); // horizontal
    CBufferedImage& image = line.GetBufferedImage();
    ASSERT_EQ(image.Height(), 6);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint8_t* p = At(image, x, y);
            ASSERT_EQ(p[0] | p[1] | p[2], 0);
            // Without anti-aliasing a pixel is either fully covered or not at all, so no alpha in
            // between may appear.
            ASSERT_TRUE(p[3] == 0 || p[3] == 255);
        }
    }
    EXPECT_EQ(At(image, 15, 3)[3], 255);
    // Shorter than a pixel both ways: no canvas.
    line.PrepareImage({0, 0, kPx - 1, kPx - 1});
    EXPECT_EQ(line.GetBufferedImage().GetBits(), nullptr);
}

TEST(LineObject, ScalingAndStoredForm) {
    CLineObject line;
    line.ScaleParameterValues(0.1, {0, 0}, {1, 1}, {10, 10});
    // 6 * 0.1 is 0.6, which must end as 1; cutting off the fraction would give 0.
    EXPECT_EQ(line.LineWidth, 1);
    line.LineWidth = 6;
    line.ScaleParameterValues(1.0000005, {0, 0}, {10, 10}, {10, 10});
    EXPECT_EQ(line.LineWidth, 6);

    const std::string file = (qc::test::TestRoot() / "line.obj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        {
            // The section leaves out UseAntiAliasing on purpose; the value set on the loading
            // object must survive Load.
            auto section = sub.CreateProperties(kLineSection);
            section.WriteInt("LineWidth", 9);
            section.WriteUInt("ShapeColor", 0x123456);
        }
        EXPECT_TRUE(root.Commit());
    }
    CLineObject loaded;
    loaded.UseAntiAliasing = 1;
    {
        CStorageReader root = CStorageReader::OpenFileStorage(file, false);
        CStorageReader sub = root.OpenStorage("O");
        EXPECT_TRUE(loaded.Load(sub, nullptr));
    }
    EXPECT_EQ(loaded.LineWidth, 9);
    EXPECT_EQ(loaded.Color, 0x123456u);
    EXPECT_EQ(loaded.UseAntiAliasing, 1);
}

} // namespace

namespace {

TEST(LineObject, HitCodesAlongTheStoredDiagonal) {
    CLineObject line;
    // The top (200) stays greater than the bottom (100): swapping them into order would turn the
    // segment into the other diagonal.
    line.CDiagramEntity::SetRect(100, 200, 300, 100); // from bottom-left to top-right
    EXPECT_EQ(line.GetRectF().top, 200);
    struct Case {
        int width;
        POINT point;
        int code;
    };
    // At x = 150 the line runs at y = 175, so the last point is 55 pixels above it and misses.
    const Case cases[] = {
        {1, {300, 100}, 7},
        {1, {100, 200}, 2},
        {1, {200, 150}, 1},
        {1, {150, 120}, 0},
    };
    for (const Case& c : cases) {
        line.LineWidth = c.width;
        EXPECT_EQ(line.GetHitCode(c.point, nullptr), c.code)
            << c.width << " " << c.point.x << "," << c.point.y;
    }
    // Tolerance across a horizontal line drawn right to left: 4 for widths 1 and 2, 7 for 10.
    CLineObject flat;
    flat.CDiagramEntity::SetRect(300, 50, 100, 50);
    // x = 200 is midway between the ends at 100 and 300, so the handles can't answer for the body.
    const Case across[] = {
        {1, {200, 54}, 1},
        {2, {200, 55}, 0},
        {10, {200, 43}, 1},
        {10, {200, 58}, 0},
    };
    for (const Case& c : across) {
        flat.LineWidth = c.width;
        EXPECT_EQ(flat.GetHitCode(c.point, nullptr), c.code) << c.width << " " << c.point.y;
    }
    EXPECT_TRUE(line.BodyInRect(RECT{190, 140, 210, 160}));
    // This rectangle lies inside the line's bounding box, but at x = 140 the segment is still at y
    // = 180, below it.
    EXPECT_FALSE(line.BodyInRect(RECT{100, 100, 140, 140}));
}

} // namespace
