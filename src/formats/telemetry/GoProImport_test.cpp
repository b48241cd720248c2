// What a camera import reserves and shows before it reads, whatever duration the file declares,
// and the data track it reads.
#include "formats/telemetry/GoProImport.h"

#include <gtest/gtest.h>

#include <limits>

#include "GpmfTestData.h"
#include "TestEnvironment.h"
#include "base/streams/StreamHelper.h"
#include "formats/telemetry/GoProTrack.h"

namespace {

using namespace qc::formats;

TEST(GoProReadBounds, DeclaredDurationCannotOverreachTheReservationOrTheBar) {
    const struct {
        std::uint64_t piece;
        double duration;
        std::uint64_t reserve;
        int range;
    } cases[] = {
        {1000, 60000, 1000 * 610, 6},
        {1000, 0, 10000, 0},
        {1000, 1e15, kGoProMaxPreallocation, kGoProMaxProgressRange}, // 1e12 s
        {1000, -5, 10000, 0},
        {1000, std::numeric_limits<double>::quiet_NaN(), 10000, 0},
        {1000, std::numeric_limits<double>::infinity(), 10000, 0},
    };
    for (const auto& c : cases) {
        const GoProReadBounds b = GetGoProReadBounds(c.piece, c.duration);
        EXPECT_EQ(b.reserve, c.reserve) << c.duration;
        EXPECT_EQ(b.range, c.range) << c.duration;
    }
}

// Cameras record one GPMF sample a second; every sample after the first was read as zeros, so a
// real recording read as no GPMF at all.
TEST(GoProImport, ReadsEverySampleOfTheDataTrack) {
    std::vector<std::string> samples;
    std::string written;
    for (int i = 0; i < 5; ++i) {
        samples.push_back(qc::gpmftest::GpsStream(3, 150, 4, 4 * i));
        written += samples.back();
    }
    const std::string path = (qc::test::TestRoot() / "five.mov").string();
    qc::test::WriteFileBytes(path, qc::gpmftest::QuickTimeWithGpmdTrack(samples));
    GoProDataRead read = GoProDataRead::NotOpened;
    const IStreamPtr stream = ReadGoProData(path, {}, read);
    ASSERT_EQ(read, GoProDataRead::Found);
    ASSERT_TRUE(stream);
    std::string bytes(std::size_t(GetStreamSize(stream.get())), '\0');
    ASSERT_GE(ReadStreamBytes(stream.get(), bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(bytes == written) << bytes.size() << " bytes read of " << written.size();

    GoProParams params;
    std::optional<double> coeffs;
    GoProTrack track;
    ASSERT_TRUE(ParseGoProTrack(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                std::nullopt, true, params, coeffs, track));
    ASSERT_EQ(track.Points.size(), 20u);
    for (std::size_t i = 0; i < track.Points.size(); ++i) {
        EXPECT_DOUBLE_EQ(track.Points[i].Latitude, (515000000 + 100.0 * double(i)) / 1e7) << i;
        EXPECT_DOUBLE_EQ(track.Points[i].Longitude, -0.1) << i;
        EXPECT_DOUBLE_EQ(track.Points[i].Elevation, 12.0) << i;
    }
}

} // namespace
