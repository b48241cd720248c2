// The GPMF walk on buffers built here element by element, well-formed and broken.
#include "formats/telemetry/GpmfWalk.h"

#include <gtest/gtest.h>

#include "GpmfTestData.h"

namespace {

using qc::formats::CGpmfWalk;
using qc::formats::GpmfKey;
using namespace qc::gpmftest;

// The walk reads from the string's own bytes, so callers hold the buffer in a variable that
// outlives it; a temporary passed here would leave the walk pointing at freed memory.
bool Walk(const std::string& buffer, CGpmfWalk& walk) {
    return walk.Init(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size());
}

// A stream of two GPS5 samples scaled by SCAL, beside the fix, precision and time.
std::string GpsStream() {
    // Five divisors, one for each value of a GPS5 sample. They stand before GPS5 in the stream,
    // since a forward walk can only apply a scale it has already passed.
    std::string scal =
        Element("SCAL", 'l', 4, 5,
                Int32(10000000) + Int32(10000000) + Int32(1000) + Int32(1000) + Int32(100));
    std::string gps5;
    // The samples differ by 1 in their first value only; scaled, that is 51.5 against 51.5000001,
    // which shows that the second sample was read from its own place.
    for (int s = 0; s < 2; ++s)
        gps5 += Int32(515000000 + s) + Int32(-1000000) + Int32(12345) + Int32(2000) + Int32(300);
    return Nest("DEVC", Element("DVNM", 'c', 1, 6, "Camera") +
                            Nest("STRM", Element("GPSU", 'U', 16, 1, "190101123456.789") +
                                             Element("GPSF", 'L', 4, 1, Int32(3)) +
                                             Element("GPSP", 'S', 2, 1, Int16(500)) + scal +
                                             Element("GPS5", 'l', 20, 2, gps5)));
}

TEST(GpmfWalk, ReadsNestedElementsWithTheirScale) {
    const std::string buffer = GpsStream();
    CGpmfWalk walk;
    ASSERT_TRUE(Walk(buffer, walk));
    std::vector<std::uint32_t> keys;
    std::vector<double> gps;
    std::string utc;
    while (walk.Next()) {
        keys.push_back(walk.Key());
        if (walk.Key() == GpmfKey("GPS5")) {
            // A structure size of 20 with four-byte values makes 5 values a sample, so the two
            // samples give the 10 values checked below.
            EXPECT_EQ(walk.ValuesPerSample(), 5u);
            EXPECT_FALSE(walk.ScaledValues(1, 2, gps)); // past the samples
            ASSERT_TRUE(walk.ScaledValues(0, 2, gps));
        }
        if (walk.Key() == GpmfKey("GPSU")) {
            ASSERT_TRUE(walk.RawSamples(0, 1, utc));
        }
    }
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{GpmfKey("DEVC"), GpmfKey("DVNM"), GpmfKey("STRM"),
                                                GpmfKey("GPSU"), GpmfKey("GPSF"), GpmfKey("GPSP"),
                                                GpmfKey("SCAL"), GpmfKey("GPS5")}));
    EXPECT_EQ(walk.DeviceName(), "Camera");
    EXPECT_EQ(utc, "190101123456.789");
    ASSERT_EQ(gps.size(), 10u);
    EXPECT_DOUBLE_EQ(gps[0], 51.5);
    EXPECT_DOUBLE_EQ(gps[1], -0.1);
    EXPECT_DOUBLE_EQ(gps[2], 12.345);
    EXPECT_DOUBLE_EQ(gps[4], 3.0);
    EXPECT_DOUBLE_EQ(gps[5], 51.5000001);
}

TEST(GpmfWalk, MixedSamplesFollowTheirTypeDescription) {
    // Seven four-byte and two two-byte values make up the 32 bytes given as the structure size, in
    // the order lllllllSS describes.
    const std::string gps9 = Int32(515000000) + Int32(0) + Int32(0) + Int32(0) + Int32(0) +
                             Int32(6940) + Int32(45296789) + Int16(150) + Int16(3);
    const std::string buffer =
        Nest("DEVC",
             Nest("STRM", Element("TYPE", 'c', 1, 9, "lllllllSS") +
                              Element("SCAL", 'l', 4, 9,
                                      Int32(10000000) + Int32(1) + Int32(1) + Int32(1) + Int32(1) +
                                          Int32(1) + Int32(1000) + Int32(100) + Int32(1)) +
                              Element("GPS9", '?', 32, 1, gps9)));
    CGpmfWalk walk;
    ASSERT_TRUE(Walk(buffer, walk));
    std::vector<double> values;
    while (walk.Next()) {
        if (walk.Key() == GpmfKey("GPS9")) {
            ASSERT_TRUE(walk.ScaledValues(0, 1, values));
        }
    }
    ASSERT_EQ(values.size(), 9u);
    EXPECT_DOUBLE_EQ(values[0], 51.5);
    EXPECT_DOUBLE_EQ(values[5], 6940);
    EXPECT_DOUBLE_EQ(values[6], 45296.789);
    EXPECT_DOUBLE_EQ(values[7], 1.5);
    EXPECT_DOUBLE_EQ(values[8], 3);
}

TEST(GpmfWalk, BrokenBuffersAreRefusedBeforeTheyAreRead) {
    const std::string good = GpsStream();
    std::string longRepeat = good;
    // Byte 7 of a header is the low byte of the big-endian repeat count, after four key bytes, the
    // type and the size. At 20 bytes a sample the element now claims 4000 bytes where 40 are
    // present.
    longRepeat[good.find("GPS5") + 7] = char(200); // 200 samples in a payload of 2
    std::string longNest = good;
    longNest[good.find("STRM") + 7] = char(0xF0);
    struct Case {
        const char* name;
        std::string buffer;
        bool init;
    };
    // The last two cases are damaged inside an intact DEVC, which Init accepts, so it is Next that
    // has to refuse them.
    const Case cases[] = {
        {"empty", "", false},
        {"not DEVC", Nest("STRM", Element("GPSF", 'L', 4, 1, Int32(3))), false},
        {"DEVC past the end", good.substr(0, good.size() - 4), false},
        {"header cut", good.substr(0, 6), false},
        {"samples past their element", longRepeat, true},
        {"nested size past its parent", longNest, true},
    };
    for (const Case& c : cases) {
        CGpmfWalk walk;
        EXPECT_EQ(Walk(c.buffer, walk), c.init) << c.name;
        if (!c.init)
            continue;
        bool sawGps = false;
        int steps = 0;
        // The limit turns a walk that stops advancing into a failed test instead of an endless
        // loop; the undamaged stream has 8 elements.
        while (walk.Next() && ++steps < 100)
            sawGps = sawGps || walk.Key() == GpmfKey("GPS5");
        // In one case the header of GPS5 itself is wrong, in the other that of the STRM around it,
        // so neither walk may report GPS5.
        EXPECT_FALSE(sawGps) << c.name;
        EXPECT_LT(steps, 100) << c.name;
    }
}

} // namespace
