#include <gtest/gtest.h>

#include <cmath>

#include "pixel/kernels/wipe/WipeTestPictures.h"

namespace qc::pixel {
namespace {

using wipe_test::Pictures;

constexpr uint32_t kSource = 0xFF336699u;
constexpr int kClock = 6;

// Where each mode's hands start (clock positions as angles with y up: 3 o'clock 0, 12 o'clock
// 90) and which way they turn; two-hand modes turn both ways from one start, propellers and
// three-blade modes turn their blades one way.
struct Sweep {
    int mode;
    std::vector<double> starts;
    int turn; // -1 clockwise, +1 counter-clockwise, 0 both ways
};

const Sweep kSweeps[] = {
    {1, {270}, -1},          {2, {270}, 1},      {3, {270}, 0},
    {4, {90}, -1},           {5, {90}, 1},       {6, {90}, 0},
    {7, {180}, -1},          {8, {180}, 1},      {9, {180}, 0},
    {10, {0}, -1},           {11, {0}, 1},       {12, {0}, 0},
    {13, {90, 270}, -1},     {14, {270, 90}, 1}, {15, {210, 330, 90}, -1},
    {16, {90, 210, 330}, 1},
};

TEST(WipeClock, HandsStartWhereTheModeSaysAndTurnItsWay) {
    // A 41 x 41 cell; pixels 15 from the centre, 20 degrees to either side of each start. At
    // p = 0.2 every hand has swept more than 20 degrees (24 for three blades, 36 for two hands).
    const int n = 41, c = 20;
    for (const Sweep& s : kSweeps) {
        Pictures pic(n, n, kSource);
        pic.Wipe(kClock, s.mode, n, n, 0.2, 0);
        const auto alphaAt = [&](double degrees) {
            const double a = degrees * M_PI / 180;
            const int k = c + int(std::lround(15 * std::cos(a)));
            const int i = c + int(std::lround(15 * std::sin(a)));
            return pic.target[size_t(i) * n + k] >> 24;
        };
        for (double start : s.starts) {
            const double ahead = s.turn == 0 ? -20 : 20 * s.turn;
            EXPECT_EQ(alphaAt(start + ahead), 255u) << "mode " << s.mode << " from " << start;
            EXPECT_EQ(alphaAt(start - ahead), s.turn == 0 ? 255u : 0u)
                << "mode " << s.mode << " from " << start;
        }
        // Both ways from the start: the opposite side is still hidden.
        if (s.turn == 0) {
            for (double side : {-20.0, 20.0})
                EXPECT_EQ(alphaAt(s.starts[0] + 180 + side), 0u) << "mode " << s.mode;
        }
    }
}

TEST(WipeClock, CentreOfAnOddCellFollowsItsPartsHand) {
    // The centre points up but belongs to the left or lower part, so with hard hands it stays
    // hidden in 3, 9 and 13, is shown from the start in 12 and as soon as anything moved in 6
    // and 14.
    const struct {
        int mode;
        double p;
        bool shown;
    } cases[] = {{3, 0, false},     {3, 0.5, false},  {3, 0.99, false}, {9, 0, false},
                 {9, 0.5, false},   {9, 0.99, false}, {13, 0, false},   {13, 0.5, false},
                 {13, 0.99, false}, {12, 0, true},    {12, 0.5, true},  {6, 0, false},
                 {6, 0.01, true},   {6, 0.5, true},   {14, 0, false},   {14, 0.01, true}};
    for (const auto& c : cases) {
        Pictures pic(3, 3, kSource);
        pic.Wipe(kClock, c.mode, 3, 3, c.p, 0);
        EXPECT_EQ(pic.target[4], c.shown ? kSource : kSource & 0xFFFFFF)
            << "mode " << c.mode << " p " << c.p;
    }
}

TEST(WipeClock, AtTheStartEveryPixelKeepsItsColourWithAlphaZero) {
    // Clock wipes never write all-zero pixels; only mode 12 already shows an odd cell's centre.
    for (int mode = 1; mode <= 16; ++mode)
        for (double d : {0.0, 0.5})
            for (auto [cw, ch] : {std::pair{4, 4}, {7, 5}, {1, 0}}) {
                Pictures pic(9, 8, kSource);
                pic.Wipe(kClock, mode, cw, ch, 0, d);
                for (int r = 0; r < 8; ++r)
                    for (int x = 0; x < 9; ++x) {
                        const bool centre = mode == 12 && cw == 7 && x % 7 == 3 && r % 5 == 2;
                        EXPECT_EQ(pic.target[size_t(r) * 9 + x],
                                  centre ? kSource : kSource & 0xFFFFFF)
                            << "mode " << mode << " d " << d << " at " << x << "," << r;
                    }
            }
}

TEST(WipeClock, SoftEdgeScalesAlphaBehindTheHand) {
    // One hand from 3 o'clock counter-clockwise (mode 11) with a quarter-turn edge at p = 0.5:
    // the hand is at 180 + 45 degrees, full coverage until 135; in between alpha falls off.
    const int n = 41, c = 20;
    Pictures pic(n, n, kSource);
    pic.Wipe(kClock, 11, n, n, 0.5, 0.25);
    const auto alphaAt = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return int(pic.target[size_t(c + std::lround(15 * std::sin(a))) * n + c +
                              std::lround(15 * std::cos(a))] >>
                   24);
    };
    EXPECT_EQ(alphaAt(100), 255);
    EXPECT_EQ(alphaAt(260), 0);
    int last = 255;
    for (double a = 140; a <= 220; a += 10) {
        const int v = alphaAt(a);
        EXPECT_LE(v, last) << a;
        last = v;
    }
    EXPECT_GT(alphaAt(180), 100);
    EXPECT_LT(alphaAt(180), 160);
}

} // namespace
} // namespace qc::pixel
