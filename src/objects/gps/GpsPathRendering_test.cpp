// The GPS path object's frame: fitting the rectangle to the track's shape, margins, the visible
// part of the route and the stroked route in the image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TestEnvironment.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceImage.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/video/VideoObjectHost.h"

namespace qc::gps {
namespace {

using qc::formats::AxisScale;
using qc::formats::TelemetrySegment;
constexpr std::int32_t kPx = 4096;

TelemetrySegment Box(double south, double latSpan, double lonSpan) {
    TelemetrySegment s;
    s.latScale = AxisScale{south, 1 / latSpan};
    s.lonScale = AxisScale{10, 1 / lonSpan};
    return s;
}

TEST(GpsPathFrame, TheRectangleTakesTheTracksShape) {
    struct Case {
        TelemetrySegment track;
        FixedRect in, out;
    };
    // 2:1 in metres on the equator: the width stays and the height halves, centred.
    const double wide = 2.0;
    for (const Case& c :
         {Case{Box(0, 1, wide), {0, 0, 100 * kPx, 100 * kPx}, {0, 25 * kPx, 100 * kPx, 75 * kPx}},
          // From 60° north, one degree each way: r = cos 60° = 0.5.
          Case{Box(60, 1, 1), {0, 0, 100 * kPx, 100 * kPx}, {25 * kPx, 0, 75 * kPx, 100 * kPx}},
          // No extent: ratio 1.
          Case{Box(0, 1, 1), {0, 0, 50 * kPx, 100 * kPx}, {0, 25 * kPx, 50 * kPx, 75 * kPx}}}) {
        FixedRect r = c.in;
        EXPECT_TRUE(FitRouteRect(c.track, r));
        EXPECT_EQ(r, c.out) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    }
    TelemetrySegment bare;
    FixedRect r{0, 0, kPx, kPx};
    EXPECT_FALSE(FitRouteRect(bare, r));
}

TEST(GpsPathFrame, TheVisiblePartOfTheRoute) {
    const std::vector<std::pair<double, double>> points = {
        {0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    GpsPathSteps steps{{0, 1, 1, 1, 1}, 4, false, false};
    // Start 25 %, length 50 %: points 1 to 3.
    EXPECT_EQ(VisibleRoute(points, steps, 0.25, 0.5),
              (std::vector<std::pair<double, double>>{{10, 0}, {20, 0}, {30, 0}}));
    // Start 10 %: 40 % into the first segment; to the end.
    const auto from = VisibleRoute(points, steps, 0.1, 1.0);
    ASSERT_EQ(from.size(), 5u);
    EXPECT_NEAR(from[0].first, 4, 1e-9);
    EXPECT_EQ(from.back(), (std::pair<double, double>{40, 0}));
    // Half way through the second segment.
    const auto part = VisibleRoute(points, steps, 0, 0.375);
    EXPECT_EQ(part.back(), (std::pair<double, double>{15, 0}));
    EXPECT_TRUE(VisibleRoute(points, GpsPathSteps{{0, 0, 0, 0, 0}, 0, false, false}, 0, 1).empty());
    EXPECT_TRUE(VisibleRoute({{1, 1}}, GpsPathSteps{{0}, 0, false, false}, 0, 1).empty());
}

class GpsPathDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (qc::test::TestRoot() / "Film.vproj").string();
        qc::formats::RegisterTelemetryResourceKind();
    }
    CGPSPathObject* Add(const std::string& points) {
        const auto path = qc::test::TestRoot() / "t.gpx";
        qc::test::WriteFileBytes(
            path, "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                  "version=\"1.1\" creator=\"t\"><trk><trkseg>" +
                      points + "</trkseg></trk></gpx>");
        telemetry = library->GetOrAddTelemetry(path.string());
        auto* o = static_cast<CGPSPathObject*>(host.AddTop(new CGPSPathObject()));
        o->SetStartAndDuration(0, 100, false);
        o->SetRect(0, 0, 200, 100);
        EXPECT_TRUE(o->SetResource(0, ResourceRef(telemetry.Get())));
        return o;
    }
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    ResourceObjectRef telemetry;
    CVideoObjectHost host;
};

TEST_F(GpsPathDrawing, TheRouteIsStrokedInsideItsMargins) {
    // West to east along the equator, then north: an L twice as wide as high in metres.
    CGPSPathObject* o = Add("<trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"0\" lon=\"0.02\"/>"
                            "<trkpt lat=\"0.01\" lon=\"0.02\"/>");
    o->SetParamInt(gpspath::kPositionType, 0);
    o->PreparePreOwnBufferedImage();
    const CBufferedImage& image = o->GetBufferedImage();
    // 200 x 100 fits a 2:1 route as it stands; a 2 px line gives 2 px margins.
    ASSERT_EQ(image.Width(), 204);
    ASSERT_EQ(image.Height(), 104);
    auto alpha = [&](int x, int y) {
        return image.Pixels()[std::int64_t(y) * image.Stride() + x * 4 + 3];
    };
    // The bottom edge (the equator) and the right edge (north) are drawn, the inside is not.
    EXPECT_GE(alpha(100, 102), 128);
    EXPECT_GE(alpha(202, 50), 128);
    EXPECT_EQ(alpha(100, 50), 0);
    EXPECT_EQ(alpha(10, 10), 0);
    // The green front colour.
    const std::uint8_t* p = image.Pixels() + std::int64_t(102) * image.Stride() + 100 * 4;
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);

    // Start at 100 % with markers, lines and texts off: no route.
    o->SetParamInt(gpspath::kShowTextMode, 0);
    for (int k = 0; k < 2; ++k)
        o->Declared(gpspath::kPathStart)->SetKeyValue(k, std::int32_t(1000));
    o->PreparePreOwnBufferedImage();
    EXPECT_EQ(alpha(100, 102), 0);
    for (int k = 0; k < 2; ++k)
        o->Declared(gpspath::kPathStart)->SetKeyValue(k, std::int32_t(0));

    // A rectangle below one pixel high: nothing to lay out.
    GpsFrameLayout layout;
    EXPECT_FALSE(o->LayoutFrame({0, 0, 3000, 4095}, o->FrameValues(0), 1.0, layout));
    // Line width 2 px: margins of 2; the filled profile has none.
    GpsFrameValues values = o->FrameValues(0);
    ASSERT_TRUE(o->LayoutFrame({0, 0, 200 * kPx, 100 * kPx}, values, 1.0, layout));
    EXPECT_EQ(layout.mx, 2);
    values.mode = 2;
    ASSERT_TRUE(o->LayoutFrame({0, 0, 200 * kPx, 100 * kPx}, values, 1.0, layout));
    EXPECT_EQ(layout.mx, 0);
    EXPECT_EQ(layout.image.width, 200 * kPx);
}

TEST_F(GpsPathDrawing, TheCurrentPositionMarkerGrowsTheImage) {
    CGPSPathObject* o = Add("<trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"0\" lon=\"0.02\"/>"
                            "<trkpt lat=\"0.01\" lon=\"0.02\"/>");
    o->SetParamInt(gpspath::kPositionType, 2); // a square
    o->FindParameter("GPSStrokeSize2")->SetKeyValue(0, 0.0);
    o->FindParameter("GPSStrokeSize2")->SetKeyValue(1, 0.0);
    o->FindParameter("GPSMarkerSize2")->SetKeyValue(0, 10.0);
    o->FindParameter("GPSMarkerSize2")->SetKeyValue(1, 10.0);
    o->PreparePreOwnBufferedImage();
    const CBufferedImage& image = o->GetBufferedImage();
    // At time 0 the marker stands on the first point, 5 px out to the left and below: the image
    // grows by 3 px on those sides beyond the 2 px margins.
    ASSERT_EQ(image.Width(), 207);
    ASSERT_EQ(image.Height(), 107);
    const PreparedPicture placed = o->GetPreparedPicture();
    EXPECT_EQ(placed.X, -5 * kPx);
    // The square (the marker colour, yellow) covers the point: 5 px each way.
    const std::uint8_t* p = image.Pixels() + std::int64_t(102) * image.Stride() + 5 * 4;
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 255);
}

TEST(GpsPathFrame, TheCurrentPositionAlongTheSteps) {
    TelemetrySegment track;
    for (double lon : {0.0, 0.5, 1.0}) {
        qc::formats::TelemetryPoint p;
        p.lon = lon;
        track.points.push_back(p);
    }
    const GpsPathSteps steps{{0, 0.5, 0.5}, 1, false, false};
    GpsFrameValues v;
    v.offsetMarker = 50;
    v.start = 0;
    GpsPosition at = CurrentPosition(track, steps, v);
    ASSERT_TRUE(at.valid);
    EXPECT_NEAR(at.u, 0.5, 1e-12); // the middle point
    // Heading east: atan2(0, -du) + pi / 2 = 3 pi / 2.
    EXPECT_NEAR(at.heading, 3 * 3.14159265358979323846 / 2, 1e-12);
    v.offsetMarker = 100;
    EXPECT_NEAR(CurrentPosition(track, steps, v).u, 1.0, 1e-12);
    TelemetrySegment one;
    one.points.resize(1);
    one.points[0].lon = 0.25;
    EXPECT_NEAR(CurrentPosition(one, GpsPathSteps{{0}, 0, false, false}, v).u, 0.25, 1e-12);
}

TEST(GpsPathFrame, ColourTablesAndSegmentEnds) {
    using qc::pixel::agg_ext::GradientStop;
    // The object's default stops: the start colour to the end colour, opaque.
    const std::vector<GradientStop> colours = {{0, 0xFF00FF00u, 1}, {10000, 0xFF0000FFu, 2}};
    const std::vector<GradientStop> alphas = {{0, 0xFFFFFFFFu, 1}, {10000, 0xFFFFFFFFu, 2}};
    const auto table = BuildColorTable(colours, alphas, 0xFF00FF00u, 0xFF0000FFu);
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table.front(), 0xFF00FF00u);
    EXPECT_EQ(table.back(), 0xFF0000FFu);
    // Equal stops: nothing to span.
    EXPECT_TRUE(BuildColorTable({}, alphas, 0, 0).empty());

    const std::vector<std::uint32_t> two = {0xFF000000u, 0xFF0000C8u};
    std::uint32_t a = 0, b = 0;
    EXPECT_FALSE(GetSegmentEndColors(two, 0.25, 1, 1, a, b));
    EXPECT_EQ(a & 0xFF, 50u);
    EXPECT_EQ(b, 0xFF0000C8u);
    EXPECT_TRUE(GetSegmentEndColors(two, 0.5, 0.5, 1, a, b));
    EXPECT_TRUE(GetSegmentEndColors({0x11223344u}, 0, 1, 1, a, b));
}

TEST_F(GpsPathDrawing, AGradientAlongTheRouteRunsFromTheStartToTheEndColour) {
    CGPSPathObject* o = Add("<trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"0\" lon=\"0.02\"/>"
                            "<trkpt lat=\"0.01\" lon=\"0.02\"/>");
    o->SetParamInt(gpspath::kPositionType, 0);
    o->SetParamInt(gpspath::kColorMode, 1);
    o->PreparePreOwnBufferedImage();
    const CBufferedImage& image = o->GetBufferedImage();
    ASSERT_EQ(image.Width(), 204);
    auto pixel = [&](int x, int y) {
        return image.Pixels() + std::int64_t(y) * image.Stride() + x * 4;
    };
    // Near the start green, at the end red (bytes B, G, R, A).
    EXPECT_GT(pixel(6, 102)[1], 200);
    EXPECT_LT(pixel(6, 102)[2], 60);
    EXPECT_GT(pixel(202, 6)[2], 200);
    EXPECT_LT(pixel(202, 6)[1], 60);
}

TEST_F(GpsPathDrawing, TheMapPictureLiesWhereItsPlacementPutsIt) {
    // A 2:1 route over 256 x 128 pixels and a 512 x 512 map of four quadrants whose route box is
    // 256 x 128 pixels from (128, 128).
    CGPSPathObject* o = Add("<trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"0.01\" lon=\"0.02\"/>");
    o->SetRect(0, 0, 256, 128);
    o->SetParamInt(gpspath::kPositionType, 0);
    auto map = MyMem::TRefPtr<CResourceImage>::Adopt(new CResourceImage(library));
    CBufferedImage& picture = map->GetImage();
    ASSERT_TRUE(picture.Create(512, 512, 32, false));
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const std::uint32_t c = y < 256 ? (x < 256 ? 0xFFFF0000u : 0xFF00FF00u)
                                            : (x < 256 ? 0xFF0000FFu : 0xFFFFFF00u);
            std::memcpy(picture.Pixels() + std::int64_t(y) * picture.Stride() + x * 4, &c, 4);
        }
    ImageExtraInfo placement;
    placement.values = {0.25, 0.25, 256, 128};
    map->SetExtraInfo(placement);
    ASSERT_TRUE(o->SetResource(1, ResourceRef(map.Get())));
    o->SetParamInt(gpspath::kImageRes, 7); // the library's id of the picture
    o->PreparePreOwnBufferedImage();
    const CBufferedImage& image = o->GetBufferedImage();
    ASSERT_EQ(image.Width(), 260);
    auto colour = [&](int x, int y) {
        std::uint32_t c = 0;
        std::memcpy(&c, image.Pixels() + std::int64_t(y) * image.Stride() + x * 4, 4);
        return c | 0xFF000000u;
    };
    // The drawing area (2 px in) shows the picture from (128, 128): red on the left half, green
    // on the right; the margins below it stay empty.
    EXPECT_EQ(colour(20, 40), 0xFFFF0000u);
    EXPECT_EQ(colour(200, 40), 0xFF00FF00u);
    EXPECT_EQ(colour(20, 129), 0xFFFF0000u);
    EXPECT_EQ(colour(20, 131), 0xFF000000u);
    // The next frame copies the cached layer.
    const int copies = o->GetMapCacheCopies();
    o->PreparePreOwnBufferedImage();
    EXPECT_EQ(o->GetMapCacheCopies(), copies + 1);
    EXPECT_EQ(colour(200, 40), 0xFF00FF00u);
    // Extended by 2 px, the map fills the margins too: below the picture's middle it is blue.
    for (int k = 0; k < 2; ++k)
        o->Declared(gpspath::kBgMapExtY)->SetKeyValue(k, std::int32_t(2));
    o->ReleaseMapCache(); // as an edit of the row does
    o->PreparePreOwnBufferedImage();
    EXPECT_EQ(colour(20, 131), 0xFF0000FFu);
    // An offset that moves the picture out of view leaves nothing and releases the cache.
    o->Declared(gpspath::kBgMapOffsetX)->SetKeyValue(0, -10000.0);
    o->Declared(gpspath::kBgMapOffsetX)->SetKeyValue(1, -10000.0);
    o->ReleaseMapCache();
    o->PreparePreOwnBufferedImage();
    EXPECT_EQ(o->GetMapCache().Width(), 0);
    // A placement of zero or NaN sizes is no placement.
    placement.values = {0.25, 0.25, 0, std::nan("")};
    map->SetExtraInfo(placement);
    o->PreparePreOwnBufferedImage();
    EXPECT_EQ(o->GetBufferedImage().Width(), 260);
}

TEST_F(GpsPathDrawing, ALabelIsDrawnBesideItsPointAndGrowsTheImage) {
    CGPSPathObject* o = Add("<trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"0\" lon=\"0.02\"/>"
                            "<trkpt lat=\"0.01\" lon=\"0.02\"><name>Summit</name></trkpt>");
    o->SetParamInt(gpspath::kPositionType, 0);
    o->SetParamInt(gpspath::kShowTextMode, 1);
    o->PreparePreOwnBufferedImage();
    const CBufferedImage& image = o->GetBufferedImage();
    // The label's box stands up and to the left of its point (top-to-bottom, left-to-right
    // alignment: the first label's factors 0 and 1), past the top margin.
    ASSERT_GT(image.Height(), 104);
    int white = 0;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            const std::uint8_t* p = image.Pixels() + std::int64_t(y) * image.Stride() + x * 4;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200 && p[3] > 200;
        }
    EXPECT_GT(white, 10);
    // With a contour the text is outlined in its colour (black by default).
    for (int k = 0; k < 2; ++k)
        o->Declared(gpspath::kPathCntrWidth)->SetKeyValue(k, std::int32_t(2));
    o->PreparePreOwnBufferedImage();
    int dark = 0;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            const std::uint8_t* p = image.Pixels() + std::int64_t(y) * image.Stride() + x * 4;
            dark += p[0] < 40 && p[1] < 40 && p[2] < 40 && p[3] > 200;
        }
    EXPECT_GT(dark, 10);
}

TEST(GpsMapCaption, InItsStripOrOnAWhiteBoxInTheCorner) {
    CBufferedImage picture;
    ASSERT_TRUE(picture.Create(400, 1024, 32, false));
    picture.Fill(0);
    auto at = [&](int x, int y) {
        std::uint32_t c = 0;
        std::memcpy(&c, picture.Pixels() + std::int64_t(y) * picture.Stride() + x * 4, 4);
        return c;
    };
    MapCopyrightLayout where{&picture, true, false, 0, 0, 400, 1024, 1};
    const auto box = DrawMapCopyright(where, MapCaption{"(c) OpenStreetMap", 33});
    // Rows 991 to 1023 are white across the picture (but for the grey text), row 990 is not.
    EXPECT_EQ(at(0, 991), 0xFFFFFFFFu);
    EXPECT_EQ(at(399, 1023), 0xFFFFFFFFu);
    EXPECT_EQ(at(0, 990), 0u);
    // The caption's ink is centred in the strip and ends at the right edge's box.
    int inkTop = 1024, inkBottom = -1;
    for (int y = 991; y < 1024; ++y)
        for (int x = 0; x < 400; ++x)
            if ((at(x, y) & 0xFF) < 0xC0) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
    ASSERT_GE(inkBottom, inkTop);
    EXPECT_NEAR((inkTop + inkBottom + 1) / 2.0, 991 + 33 / 2.0, 2.0);
    EXPECT_NEAR(box[0] + box[2], 400, 1.0);

    // Without a strip: a white box around the text touching the area's corner; a caption wider
    // than the area shrinks.
    picture.Fill(0);
    where = {&picture, true, false, 10, 10, 120, 200, 1};
    const auto small = DrawMapCopyright(where, MapCaption{"(c) A very long attribution text", 0});
    EXPECT_EQ(at(129, 209), 0xFFFFFFFFu);
    EXPECT_LE(small[2], 120.0);
    EXPECT_EQ(at(5, 5), 0u);
    // With the logo and a caption reaching under it, the logo stands above the caption's box.
    picture.Fill(0);
    where = {&picture, true, true, 0, 0, 200, 300, 1};
    const auto logoBox = DrawMapCopyright(where, MapCaption{"(c) A long attribution text", 0});
    bool logoAbove = false;
    for (int y = 0; y < int(logoBox[1]); ++y)
        logoAbove = logoAbove || (at(15, y) >> 24) != 0;
    EXPECT_TRUE(logoAbove);
    // Disabled or without a target: nothing.
    picture.Fill(0);
    where.enabled = false;
    DrawMapCopyright(where, MapCaption{"x", 0});
    EXPECT_EQ(at(129, 209), 0u);
    where.enabled = true;
    where.target = nullptr;
    EXPECT_EQ(DrawMapCopyright(where, MapCaption{"x", 0})[2], 0.0);
}

TEST_F(GpsPathDrawing, TheFilledProfileReachesTheBottomColouredByElevation) {
    CGPSPathObject* o = Add("<trkpt lat=\"0\" lon=\"0\"><ele>0</ele></trkpt>"
                            "<trkpt lat=\"0\" lon=\"0.01\"><ele>100</ele></trkpt>"
                            "<trkpt lat=\"0\" lon=\"0.02\"><ele>0</ele></trkpt>");
    o->SetParamInt(gpspath::kPositionType, 0);
    o->SetParamInt(gpspath::kShowTextMode, 0);
    o->SetParamInt(gpspath::kPathMode, 2);
    o->SetParamInt(gpspath::kColorMode, 2);
    o->PreparePreOwnBufferedImage();
    const CBufferedImage& image = o->GetBufferedImage();
    ASSERT_EQ(image.Width(), 200); // the filled profile has no margins and no fit
    ASSERT_EQ(image.Height(), 100);
    auto pixel = [&](int x, int y) {
        return image.Pixels() + std::int64_t(y) * image.Stride() + x * 4;
    };
    // Filled down to the bottom under the peak; green (the start colour) low, red up high.
    EXPECT_EQ(pixel(100, 99)[3], 255);
    EXPECT_GT(pixel(100, 97)[1], 200);
    EXPECT_GT(pixel(100, 3)[2], 200);
    EXPECT_LT(pixel(100, 3)[1], 60);
    // Not above the slopes.
    EXPECT_EQ(pixel(10, 10)[3], 0);
    // As a line the area below stays empty.
    o->SetParamInt(gpspath::kPathMode, 1);
    o->PreparePreOwnBufferedImage();
    EXPECT_EQ(o->GetBufferedImage()
                  .Pixels()[std::int64_t(98) * o->GetBufferedImage().Stride() + 100 * 4 + 3],
              0);
}

TEST_F(GpsPathDrawing, EqualPointsAndOddValuesDrawWithinTheImage) {
    for (const char* points :
         {"<trkpt lat=\"5\" lon=\"5\"/><trkpt lat=\"5\" lon=\"5\"/><trkpt lat=\"5\" lon=\"5\"/>",
          "<trkpt lat=\"1\" lon=\"1\"><ele>NaN</ele><time>bad</time></trkpt>"
          "<trkpt lat=\"2\" lon=\"2\"><ele>inf</ele></trkpt>"}) {
        CGPSPathObject* o = Add(points);
        for (int mode : {0, 1, 2})
            for (int colour : {0, 1, 2}) {
                o->SetParamInt(gpspath::kPathMode, mode);
                o->SetParamInt(gpspath::kColorMode, colour);
                o->SetParamInt(gpspath::kShowTextMode, 1);
                o->PreparePreOwnBufferedImage();
                EXPECT_LE(o->GetBufferedImage().Width(), kMaxGpsImageSide);
            }
    }
}

TEST_F(GpsPathDrawing, OnePointOrOddRectanglesDrawNothingAmiss) {
    CGPSPathObject* o = Add("<trkpt lat=\"1\" lon=\"1\"/>");
    o->SetParamInt(gpspath::kPositionType, 0);
    o->PreparePreOwnBufferedImage();
    const CBufferedImage& one = o->GetBufferedImage();
    for (std::int32_t y = 0; y < one.Height(); ++y)
        for (std::int32_t x = 0; x < one.Width(); ++x)
            ASSERT_EQ(one.Pixels()[std::int64_t(y) * one.Stride() + x * 4 + 3], 0);
    // 1 x 100000 pixels: capped, no image, no crash.
    o->SetRect(0, 0, 1, 100000);
    o->SetParamInt(gpspath::kStretch, 1);
    o->PreparePreOwnBufferedImage();
    EXPECT_EQ(o->GetBufferedImage().Width(), 0);
}

} // namespace
} // namespace qc::gps
