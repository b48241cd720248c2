// Sensor series of camera streams: metrics, times, axis remapping, orientation and filtering.
#include "formats/telemetry/GoProSeries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "GpmfTestData.h"
#include "base/streams/MemoryStream.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"

namespace qc::formats {
namespace {

using namespace qc::gpmftest;

// A device with one GPS payload of gps samples and one sensor payload (key, three or four values
// per sample, unscaled).
std::string SensorStream(const std::string& device, const char* key, int per,
                         const std::vector<std::int16_t>& values, int gps = 2,
                         std::int32_t scale = 1) {
    // The GPS payload exists to give the stream a sample count and known speeds; the sensor values
    // under test go into raw, two big-endian bytes apiece.
    std::string raw;
    for (std::int16_t v : values)
        raw += Int16(std::uint16_t(v));
    std::string gps5;
    // Divided by the scales below, every sample reads 51.5 degrees, -0.1 degrees, 12 m, 2 m/s in
    // 2-D and 3 m/s in 3-D.
    for (int s = 0; s < gps; ++s)
        gps5 += Int32(515000000) + Int32(-1000000) + Int32(12000) + Int32(2000) + Int32(300);
    const std::string gpsScal =
        Element("SCAL", 'l', 4, 5,
                Int32(10000000) + Int32(10000000) + Int32(1000) + Int32(1000) + Int32(100));
    std::string body;
    // An empty name leaves the DVNM element out altogether, which is how the tests get a stream
    // from an unnamed camera.
    if (!device.empty())
        body += Element("DVNM", 'c', 1, int(device.size()), device);
    // The two payloads need a STRM of their own, because a SCAL holds for the nest level it stands
    // in; it must also come before the values it divides.
    body += Nest("STRM", Element("GPSF", 'L', 4, 1, Int32(3)) + gpsScal +
                             Element("GPS5", 'l', 20, gps, gps5));
    // With per = 3 a sample is 6 bytes long, so six values make a repeat count of 2. The single
    // divisor applies to all the axes.
    body += Nest("STRM", Element("SCAL", 'l', 4, 1, Int32(scale)) +
                             Element(key, 's', 2 * per, int(values.size()) / per, raw));
    return Nest("DEVC", body);
}

bool Parse(const std::string& bytes, const GoProSeriesSettings& s, TelemetrySeries& series,
           GoProSeriesResult& result) {
    return ParseGoProSeries(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), s,
                            series, result);
}

// Without coeffs the times are plain sample indexes. The samples (3, 4, 0) and (0, 0, 2) have
// whole-number lengths, sqrt(9 + 16) = 5 and 2, so exact comparison works.
TEST(GoProSeries, MagnitudesAtSampleIndexes) {
    GoProSeriesSettings s;
    s.sensorMode = kSensorAccelerationMagnitude;
    TelemetrySeries series;
    GoProSeriesResult result;
    ASSERT_TRUE(Parse(SensorStream("", "ACCL", 3, {3, 4, 0, 0, 0, 2}), s, series, result));
    ASSERT_EQ(series.times.size(), 2u);
    EXPECT_EQ(series.times[1], 1.0);
    EXPECT_EQ(series.values[0], 5.0);
    EXPECT_EQ(series.values[1], 2.0);
    EXPECT_EQ(result.sampleCount, 2u);
    EXPECT_TRUE(series.inUse);
    // Not GPMF: the series is untouched.
    series.values = {7};
    // These eight bytes are as long as an element header, but the key is not the DEVC that a
    // stream has to start with.
    EXPECT_FALSE(Parse("GPS5....", s, series, result));
    EXPECT_EQ(series.values.size(), 1u);
}

// The input axes 1, 2, 3 differ in size, so every swap and sign change shows in the output:
// "Hero5" turns (1, 2, 3) into (2, -3, 1). "Hero5 Black" gets a different mapping, so a match on
// the start of the name would not do, and an unnamed camera is treated like "Hero5".
TEST(GoProSeries, AxesByCameraModel) {
    // clang-format off
    const struct { const char* device; double x, y, z; } cases[] = {
        {"Hero5", 2, -3, 1}, {"", 2, -3, 1}, {"Hero5 Black", -2, -1, 3}, {"Fusion", 2, 1, 3},
    };
    // clang-format on
    for (const auto& c : cases) {
        GoProSeriesSettings s;
        s.sensorMode = kSensorAccelerometer;
        s.coeffs = 100;
        TelemetrySeries series;
        GoProSeriesResult result;
        ASSERT_TRUE(
            Parse(SensorStream(c.device, "ACCL", 3, {1, 2, 3, 1, 2, 3}), s, series, result));
        // Two samples of three axes are stored interleaved, x, y, z, then the next sample, while
        // times has one entry per sample.
        ASSERT_EQ(series.values.size(), 6u);
        EXPECT_EQ(series.values[0], c.x) << c.device;
        EXPECT_EQ(series.values[1], c.y) << c.device;
        EXPECT_EQ(series.values[2], c.z) << c.device;
        // Two GPS samples of 100 ms over two sensor samples: 100 ms each.
        EXPECT_EQ(series.times[1], 100.0);
    }
}

// The quaternion (1, 0, 0, 0) means no rotation, so its four components must come out as three
// angles of zero.
TEST(GoProSeries, OrientationAndScaleOfZero) {
    GoProSeriesSettings s;
    s.sensorMode = kSensorOrientation;
    s.coeffs = 50;
    TelemetrySeries series;
    GoProSeriesResult result;
    ASSERT_TRUE(Parse(SensorStream("", "CORI", 4, {1, 0, 0, 0}), s, series, result));
    EXPECT_TRUE(result.hasOrientation);
    ASSERT_EQ(series.values.size(), 3u);
    for (double v : series.values)
        EXPECT_EQ(v, 0.0);
    const std::string stream = SensorStream("", "CORI", 4, {1, 0, 0, 0});
    // The scan takes a raw pointer, so the buffer is held in a named string that outlives the
    // call.
    EXPECT_TRUE(ScanForCameraOrientation(reinterpret_cast<const std::uint8_t*>(stream.data()),
                                         stream.size()));
    // A scale of 0 makes the payload unreadable; it is skipped.
    s.sensorMode = kSensorAccelerometer;
    // The series still holds three values from the orientation read. Finding it empty shows that a
    // read clears old values even if no payload can be used, and that such a stream still counts
    // as GPMF.
    ASSERT_TRUE(Parse(SensorStream("", "ACCL", 3, {1, 2, 3}, 2, 0), s, series, result));
    EXPECT_TRUE(series.values.empty());
}

TEST(GoProSeries, FilterSettlesOnAStep) {
    // A cut-off of 0.02 of the Nyquist frequency is 2 Hz at 200 samples per second, low enough for
    // the slow rise to be visible in the first samples.
    const ButterworthFilter f = ButterworthFilter::Design(0.02);
    double sumB = 0, sumA = 0;
    // At 0 Hz the transfer function reduces to the sum of b over the sum of a.
    for (int i = 0; i < 5; ++i) {
        sumB += f.b[std::size_t(i)];
        sumA += f.a[std::size_t(i)];
    }
    EXPECT_NEAR(sumB / sumA, 1.0, 1e-9); // unit gain at 0 Hz
    EXPECT_EQ(f.a[0], 1.0);
    std::vector<double> step(2000, 1.0);
    // A zero state acts as if the input had been 0 before the step, so the output has to climb:
    // still under 0.01 at the sixth sample, settled by the 2000th.
    std::array<double, 4> state{};
    FilterInPlace(f, state, step);
    EXPECT_NEAR(step.back(), 1.0, 1e-6);
    EXPECT_LT(step[5], 0.01);
}

} // namespace
} // namespace qc::formats

namespace qc::formats {
namespace {

TEST(GoProSeries, GaugeThroughAResource) {
    qc::libtest::UseTestDataFolder();
    qc::libtest::CTestProject project;
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    auto r = MyMem::TRefPtr<CResourceTelemetry>::Adopt(new CResourceTelemetry(library));
    // Three GPS samples beside one CORI sample let the value count below tell which payload the
    // speed series was read from.
    IStreamPtr stream = MemoryStream::Create(SensorStream("", "CORI", 4, {1, 0, 0, 0}, 3));
    ASSERT_TRUE(r->LoadFromStream(stream.get(), "cam.gopro"));
    EXPECT_TRUE(r->HasCameraOrientation());
    // The point count is noted before the series is read, to check at the end that filling a gauge
    // does not add to or replace the path.
    const std::size_t points = r->GetTrackSet().tracks.at(0).segments.at(0).points.size();
    TelemetrySeries series;
    GoProSeriesSettings settings;
    settings.sensorMode = kSensorSpeed;
    // The series is registered before the stream is read again, since that second read is what
    // fills it.
    r->SetSeries(&series, settings);
    ASSERT_TRUE(r->LoadGoProStream(r->m_MediaStream.get(), std::nullopt));
    EXPECT_EQ(series.values.size(), 3u); // the 3-D speed of each GPS sample
    // 300 / 100 is the 3-D speed; the 2-D speed would have been 2000 / 1000 = 2.
    EXPECT_EQ(series.values[0], 3.0);
    EXPECT_EQ(r->GetTrackSet().tracks.at(0).segments.at(0).points.size(), points);
}

} // namespace
} // namespace qc::formats
