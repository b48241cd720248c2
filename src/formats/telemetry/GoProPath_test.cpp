// The ends of a camera path set by the user, and the camera path in the track set.
#include <gtest/gtest.h>

#include "GpmfTestData.h"
#include "formats/telemetry/GoProTrack.h"

namespace qc::formats {
namespace {

using namespace qc::gpmftest;

// 40 samples with a 2-D fix, then 3 good ones: the first good sample has index 40.
std::string LateFix() {
    std::string gps5;
    for (int s = 0; s < 43; ++s)
        gps5 += Int32(515000000 + 100000 * s) + Int32(-1000000) + Int32(12000) + Int32(2000) +
                Int32(300);
    const std::string scal =
        Element("SCAL", 'l', 4, 5,
                Int32(10000000) + Int32(10000000) + Int32(1000) + Int32(1000) + Int32(100));
    return Nest("DEVC", Nest("STRM", Element("GPSU", 'U', 16, 1, "190101123456.789") +
                                         Element("GPSF", 'L', 4, 1, Int32(2)) + scal +
                                         Element("GPS5", 'l', 20, 40, gps5.substr(0, 40 * 20))) +
                            Nest("STRM", Element("GPSF", 'L', 4, 1, Int32(3)) + scal +
                                             Element("GPS5", 'l', 20, 3, gps5.substr(40 * 20))));
}

TEST(GoProPath, FirstPointPositionByDurationMode) {
    const std::string bytes = LateFix();
    // clang-format off
    const struct { int mode; std::size_t points; double firstLat; std::uint64_t firstTime; } cases[] = {
        {0, 4, 10.0, 1546346096789 - 4000},
        {3, 3, 10.0, 1546346096789},
        {4, 3, 10.0, 1546346096789},
    };
    // clang-format on
    for (const auto& c : cases) {
        GoProParams params;
        std::optional<double> coeffs;
        GoProTrack track;
        GoProPointOverrides overrides{c.mode, std::pair{10.0, 20.0}, std::nullopt};
        ASSERT_TRUE(ParseGoProTrack(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size(), std::nullopt, false, params, coeffs, track,
                                    overrides));
        ASSERT_EQ(track.Points.size(), c.points) << c.mode;
        EXPECT_EQ(track.Points[0].Latitude, c.firstLat) << c.mode;
        EXPECT_EQ(track.Points[0].Time, c.firstTime) << c.mode;
        EXPECT_EQ(params.firstSample, 40u);
        ASSERT_TRUE(params.firstPointOrig);
        EXPECT_NEAR(params.firstPointOrig->first, 51.9, 1e-9);
    }
    // The last point: a point at the last sample is added, or the last good one moved.
    GoProParams params;
    std::optional<double> coeffs;
    GoProTrack track;
    ASSERT_TRUE(ParseGoProTrack(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                std::nullopt, false, params, coeffs, track,
                                {5, std::nullopt, std::pair{1.0, 2.0}}));
    EXPECT_EQ(track.Points.back().Latitude, 1.0);
    EXPECT_EQ(track.Points.size(), 3u);
}

} // namespace
} // namespace qc::formats
