// The camera path read from GPMF buffers built here.
#include "formats/telemetry/GoProTrack.h"

#include <gtest/gtest.h>

#include "GpmfTestData.h"

namespace {

using namespace qc::formats;
using namespace qc::gpmftest;

// Runs single-payload streams through the default limits. The expected first time is the stamp
// 2019-01-01 12:34:56.789 UTC that GpsStream writes, and precision arguments are hundredths, so
// 600 is exactly the limit of 6.0, which already fails.
TEST(GoProTrack, SamplesBecomeTimedPoints) {
    struct Case {
        const char* name;
        std::string buffer;
        std::optional<double> duration;
        std::size_t points;
        std::uint64_t firstTime;
        std::optional<double> coeffs;
    };
    // The longest case holds 1080 samples of 20 bytes, 21600 in all. Nest stores the body's size
    // in a 16-bit count, so a case much beyond 3200 samples would no longer be built correctly.
    const Case cases[] = {
        {"one sample", GpsStream(3, 500, 1), std::nullopt, 1, 1546346096789ull, std::nullopt},
        {"precision at the limit", GpsStream(3, 600, 3), std::nullopt, 0, 0, std::nullopt},
        {"precision below it", GpsStream(3, 599, 3), std::nullopt, 3, 1546346096789ull,
         std::nullopt},
        {"2-D fix only", GpsStream(2, 100, 3), std::nullopt, 0, 0, std::nullopt},
        // Out of int's range: converted unchecked before (undefined); no fix now.
        {"fix of 0xFFFFFFFF", GpsStream(-1, 100, 3), std::nullopt, 0, 0, std::nullopt},
        {"precision of 0xFFFF", GpsStream(3, 0xFFFF, 3), std::nullopt, 0, 0, std::nullopt},
        {"video duration", GpsStream(3, 500, 1080), 60000.0, 1080, 1546346096789ull,
         60000.0 / 1080},
    };
    for (const Case& c : cases) {
        GoProParams params;
        std::optional<double> coeffs;
        GoProTrack track;
        ASSERT_TRUE(ParseGoProTrack(reinterpret_cast<const std::uint8_t*>(c.buffer.data()),
                                    c.buffer.size(), c.duration, false, params, coeffs, track))
            << c.name;
        ASSERT_EQ(track.Points.size(), c.points) << c.name;
        EXPECT_EQ(coeffs.has_value(), c.coeffs.has_value()) << c.name;
        if (c.coeffs) {
            EXPECT_NEAR(*coeffs, 55.5556, 1e-4) << c.name;
        }
        // Holds for the cases without points too, since the flag is set before the quality test
        // rejects a sample.
        EXPECT_TRUE(params.precisionSeen) << c.name;
        if (c.points == 0) {
            EXPECT_FALSE(params.firstPointOrig) << c.name;
            continue;
        }
        EXPECT_EQ(track.Points[0].Time, c.firstTime) << c.name;
        EXPECT_DOUBLE_EQ(track.Points[0].Latitude, 51.5) << c.name;
        EXPECT_DOUBLE_EQ(track.Points[0].Speed, 2.0) << c.name;
        const double step = coeffs ? *coeffs : 100.0;
        // For the video case the last point lies 1079 steps of 55.5556 ms after the first, 59944
        // ms; without a duration the step is 100 ms.
        EXPECT_EQ(track.Points.back().Time,
                  c.firstTime + std::uint64_t(double(c.points - 1) * step))
            << c.name;
        // The count includes rejected samples; it equals the number of points here because the
        // cases that get this far reject none.
        EXPECT_EQ(params.sampleCount, std::uint32_t(c.points)) << c.name;
    }
}

// A 2-D fix with a precision of 9.0 fails two default tests, so both maxDop and only3dFix have to
// be relaxed.
TEST(GoProTrack, RelaxedLimitsAndBadPointsAcceptPoorFixes) {
    const std::string buffer = GpsStream(2, 900, 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    GoProParams params;
    params.maxDop = 1000.0;
    params.only3dFix = false;
    std::optional<double> coeffs;
    GoProTrack track;
    ASSERT_TRUE(ParseGoProTrack(bytes, buffer.size(), std::nullopt, false, params, coeffs, track));
    EXPECT_EQ(track.Points.size(), 4u);

    const std::string noFix = GpsStream(0, 900, 4);
    GoProParams strict;
    // The limits are the defaults again and there is no fix at all, so addBad alone lets the
    // samples in. The track is reused, and four points, not eight, show that it is replaced.
    ASSERT_TRUE(ParseGoProTrack(reinterpret_cast<const std::uint8_t*>(noFix.data()), noFix.size(),
                                std::nullopt, true, strict, coeffs, track));
    EXPECT_EQ(track.Points.size(), 4u); // "add_bad" takes every sample
}

// The buffer is a well-formed element, but its outermost key is STRM where a stream needs DEVC.
// The outputs start with values other than their defaults so that a stray write would show.
TEST(GoProTrack, NonGpmfLeavesEverythingAsItWas) {
    const std::string buffer = Nest("STRM", Element("GPSF", 'L', 4, 1, Int32(3)));
    GoProParams params;
    params.sampleCount = 7;
    std::optional<double> coeffs = 5.0;
    GoProTrack track;
    track.Points.resize(2);
    EXPECT_FALSE(ParseGoProTrack(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                 buffer.size(), 100.0, false, params, coeffs, track));
    EXPECT_EQ(params.sampleCount, 7u);
    EXPECT_EQ(*coeffs, 5.0);
    EXPECT_EQ(track.Points.size(), 2u);
}

TEST(GoProTrack, UtcStamps) {
    EXPECT_EQ(ParseGpsUtc("190101123456.789"), 1546346096789ull);
    // The year 00 is 2000, the earliest a two-digit year can mean.
    EXPECT_EQ(ParseGpsUtc("000101000000.000"), 946684800000ull);
    // Eleven digits are one short of the shortest accepted form.
    EXPECT_FALSE(ParseGpsUtc("19010112345"));
    // The length is right here, but a letter stands where the seconds begin.
    EXPECT_FALSE(ParseGpsUtc("1901011234x6.789"));
}

} // namespace
