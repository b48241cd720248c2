// What a camera import reserves and shows before it reads, whatever duration the file declares.
#include "formats/telemetry/GoProImport.h"

#include <gtest/gtest.h>

#include <limits>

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

} // namespace
