// The map download judged by outside tools: the tile numbers of a route's box against pyproj's Web
// Mercator, and the stored picture against webpinfo and dwebp. Each test skips itself when its
// tool is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "TestEnvironment.h"
#include "base/streams/StreamHelper.h"
#include "formats/telemetry/TelemetryTrackSet.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "objects/gps/MapDownload.h"
#include "pixel/image/BufferedImage.h"

namespace qc::gps {
namespace {

using qc::test::TestRoot;

// Reads standard output to its end before waiting for the command. The status is left untouched
// when the command cannot be started, so callers begin with -1 to tell that from success.
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        const int s = ::pclose(p);
        if (status)
            *status = s;
    }
    return out;
}

bool Has(const std::string& check) {
    int status = -1;
    Shell(check + " >/dev/null 2>&1", &status);
    return status == 0;
}

// Compares the tiles as "zoom/column/row" texts with those a Python script finds by running the
// same zoom loop on pyproj's coordinates.
TEST(MapDownloadOracle, TheTilesArePyprojsWebMercatorCells) {
    if (!Has("/usr/bin/python3 -c 'import pyproj'"))
        GTEST_SKIP() << "python3-pyproj is not installed";
    struct Case {
        double lon0, lat0, lon1, lat1;
        int frameW, frameH, limit;
    };
    // The boxes cover eastern and western longitudes, the southern hemisphere and a crossing of
    // the zero meridian. The last one stays at zoom 0: its single tile is already 256 high, more
    // than the 180 of the frame, so the only tile is 0/0/0.
    for (const Case& c : {Case{8.53, 47.37, 8.55, 47.38, 640, 480, kOsmZoomLimit},
                          Case{-122.52, 37.70, -122.35, 37.83, 640, 480, kGoogleZoomLimit},
                          Case{151.1, -33.95, 151.3, -33.80, 1920, 1080, kOsmZoomLimit},
                          Case{-0.2, 51.45, 0.1, 51.55, 320, 180, kOsmZoomLimit}}) {
        qc::formats::TelemetrySegment points;
        // The box comes from the scales alone; the points only have to exist for the request to be
        // accepted.
        points.points.resize(2);
        // The scale is one over the span: 8.53 to 8.55 gives about 50, and AxisEnds turns it back
        // into 8.55.
        points.lonScale = qc::formats::AxisScale{c.lon0, 1 / (c.lon1 - c.lon0)};
        points.latScale = qc::formats::AxisScale{c.lat0, 1 / (c.lat1 - c.lat0)};
        MapDownloadRequest r;
        r.points = &points;
        r.zoomLimit = c.limit;
        ASSERT_TRUE(r.ComputeTileRange(c.frameW, c.frameH));
        // A set ignores order, so the row order of TileAt is not tested here.
        std::set<std::string> ours;
        for (int i = 0; i < r.TileCount(); ++i) {
            int x = 0, y = 0;
            r.TileAt(i, x, y);
            ours.insert(std::to_string(r.zoom) + "/" + std::to_string(x) + "/" + std::to_string(y));
        }
        std::ostringstream script;
        // The quoted PY keeps the shell from expanding the script. Numbers are written with the
        // stream's six significant digits, which suffices for these cases; a finer coordinate
        // would give Python a different box. The unit function maps -h to h onto 0 to 1 and flips
        // y, so rows grow southwards.
        script << "/usr/bin/python3 - <<'PY'\n"
                  "import math\n"
                  "from pyproj import Transformer\n"
                  "t = Transformer.from_crs('EPSG:4326', 'EPSG:3857', always_xy=True)\n"
                  "h = 20037508.342789244\n"
                  "def unit(lon, lat):\n"
                  "    x, y = t.transform(lon, lat)\n"
                  "    return (x + h) / (2 * h), (h - y) / (2 * h)\n"
               << "(ax, ay), (bx, by) = unit(" << c.lon0 << ", " << c.lat0 << "), unit(" << c.lon1
               << ", " << c.lat1 << ")\n"
               << "fw, fh, limit = " << c.frameW << ", " << c.frameH << ", " << c.limit << "\n"
               << "x0, x1, y0, y1 = min(ax, bx), max(ax, bx), min(ay, by), max(ay, by)\n"
                  "size = lambda a, b: (math.floor(b) - math.floor(a) + 1) * 256\n"
                  "z = 0\n"
                  "while z < limit and size(x0, x1) < fw and size(y0, y1) < fh:\n"
                  "    z += 1; x0 *= 2; x1 *= 2; y0 *= 2; y1 *= 2\n"
                  "for y in range(math.floor(y0), math.floor(y1) + 1):\n"
                  "    for x in range(math.floor(x0), math.floor(x1) + 1):\n"
                  "        print(f'{z}/{x}/{y}')\n"
                  "PY\n";
        // If the script fails it prints no tiles, and the comparison fails instead of passing
        // unnoticed.
        std::istringstream lines(Shell(script.str()));
        std::set<std::string> theirs;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                theirs.insert(line);
        EXPECT_EQ(ours, theirs) << c.lon0 << "," << c.lat0;
    }
}

TEST(MapDownloadOracle, TheStoredPictureIsLosslessWebP) {
    if (!Has("command -v webpinfo") || !Has("command -v dwebp"))
        GTEST_SKIP() << "webp (webpinfo, dwebp) is not installed";
    qc::libtest::UseTestDataFolder();
    RegisterImageResourceKind();
    qc::libtest::CTestProject project;
    project.Path = (TestRoot() / "Film.vproj").string();
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    MapDownloadRequest r;
    // Set by hand to agree with each other: columns 0 and 1 and row 0 make 512 × 256, with the
    // strip's 33 rows below.
    r.width = 512, r.height = 256, r.stripHeight = 33;
    r.x0 = 0.25, r.y0 = 0.5, r.x1 = 1.75, r.y1 = 0.75;
    CBufferedImage picture;
    ASSERT_TRUE(picture.Create(512, 256 + 33, 32, true));
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            std::uint8_t* p = picture.Pixels() + std::int64_t(y) * picture.Stride() + x * 4;
            // The channels follow different patterns, so swapped channels or shifted rows would
            // show. The casts wrap: x = 100 gives 300, stored as 44.
            p[0] = std::uint8_t(x * 3), p[1] = std::uint8_t(y * 5), p[2] = std::uint8_t(x ^ y);
            // The strip rows are partly transparent, so a lost or altered alpha would show as
            // well.
            p[3] = y < 256 ? 255 : 200;
            expected.insert(expected.end(), {p[2], p[1], p[0], p[3]}); // RGBA as PAM holds it
        }
    // Without an object only the encoding and the library part run.
    ASSERT_TRUE(AddMapImageToLibrary(picture, *library, "Map", r, nullptr));
    EXPECT_FALSE(picture.Pixels()); // released after encoding
    auto* image = dynamic_cast<CResourceImage*>(library->GetResourceAt(0, kResourceImage).Get());
    ASSERT_TRUE(image);
    std::string bytes(GetStreamSize(image->m_MediaStream.get()), '\0');
    ASSERT_EQ(ReadStreamBytes(image->m_MediaStream.get(), bytes.data(), bytes.size()), S_OK);
    const std::string webp = (TestRoot() / "map.webp").string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // webpinfo opens it.
    std::ofstream(webp, std::ios::binary) << bytes;
    EXPECT_NE(Shell("webpinfo " + webp).find("Lossless"), std::string::npos);
    const std::string pam = (TestRoot() / "map.pam").string();
    int status = -1;
    Shell("dwebp " + webp + " -pam -o " + pam + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(pam, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    const std::size_t header = all.find("ENDHDR\n");
    ASSERT_NE(header, std::string::npos);
    // The marker is 7 bytes long with its line break; the raw pixels follow it.
    const std::string pixels = all.substr(header + 7);
    // A plain comparison, so a mismatch does not print both 591,872-byte strings.
    EXPECT_TRUE(pixels == std::string(expected.begin(), expected.end()));
}

} // namespace
} // namespace qc::gps
