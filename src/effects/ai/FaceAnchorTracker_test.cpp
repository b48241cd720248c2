#include "effects/ai/FaceAnchorTracker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/ai/AiTestSupport.h"

namespace qc::effects::ai {
namespace {

constexpr float kPi = 3.14159265358979f;

struct TrackerRun {
    CFaceAnchorTracker tracker;
    std::vector<std::int32_t> face;
    bool flags[11] = {};
    float thresholds[11] = {};
    // Settings of slot k in stored units (angles in hundredths of a degree, distance in
    // hundredths of a percent).
    void Slot(int k, double position, double distance) {
        AnchorSettings s;
        s.positionAngle = position;
        s.distanceScale = distance;
        tracker.SetAnchorSettings(k, s);
    }
    bool Update() {
        tracker.SetSource(&face, 0);
        return tracker.Update(true, flags, thresholds);
    }
    TPointF Newest(int k) { return tracker.Anchor(k).queue.back(); }
};

// Face(100, 100, 20): P27 (100, 100), P33 (100, 140), eyes at y 100; X = (100, 100), e = 20,
// dN = 40, rx = 90, ry = 100.
TEST(FaceAnchorTracker, MeasuresAndAnchorsOfAnUprightFace) {
    TrackerRun r;
    r.face = qc::aitest::Face(100, 100);
    ASSERT_TRUE(r.Update());
    EXPECT_FLOAT_EQ(r.tracker.Rx(), 90);
    EXPECT_FLOAT_EQ(r.tracker.Ry(), 100);
    EXPECT_FLOAT_EQ(r.tracker.Roll(), 0);
    // Position angle 0, distance 100 %: straight above P27 by ry.
    EXPECT_NEAR(r.Newest(6).x, 100, 1e-3);
    EXPECT_NEAR(r.Newest(6).y, 0, 1e-3);
    // The eyes and the nose.
    EXPECT_NEAR(r.Newest(3).x, 60, 1e-4);
    EXPECT_NEAR(r.Newest(4).x, 140, 1e-4);
    EXPECT_NEAR(r.Newest(2).y, 135, 1e-4);
    // Slots 8 to 10 at 180 degrees with a positive distance lie below their base points.
    for (int k = 8; k <= 10; ++k)
        r.Slot(k, 18000, 5000);
    ASSERT_TRUE(r.Update());
    EXPECT_NEAR(r.Newest(8).x, 100, 1e-3);
    EXPECT_NEAR(r.Newest(8).y, 200 + 50, 1e-3);
    EXPECT_NEAR(r.Newest(9).y, 100 + 50, 1e-3);
    EXPECT_NEAR(r.Newest(10).y, 100 + 50, 1e-3);
    // Ellipse points of slots 0 and 1 mirror each other around the nose line.
    r.Slot(0, -3000, 10000);
    r.Slot(1, 3000, 10000);
    ASSERT_TRUE(r.Update());
    EXPECT_NEAR(r.Newest(0).x - 100, -(r.Newest(1).x - 100), 1e-3);
    EXPECT_NEAR(r.Newest(0).y, r.Newest(1).y, 1e-3);
    EXPECT_LT(r.Newest(0).y, 100);
}

TEST(FaceAnchorTracker, ParallelEyeAndNoseLinesPutTheCrossingAtTheOrigin) {
    TrackerRun r;
    r.face = qc::aitest::Face(100, 100);
    r.face[27 * 2] = 90;
    r.face[27 * 2 + 1] = 120;
    r.face[33 * 2] = 110;
    r.face[33 * 2 + 1] = 120;
    r.Slot(5, 0, 0);
    ASSERT_TRUE(r.Update());
    EXPECT_EQ(r.tracker.Crossing().x, 0);
    EXPECT_EQ(r.tracker.Crossing().y, 0);
    TPointF corners[4];
    const TPointF centre = r.tracker.ComputeSlotQuad(5, 0, 10, 10, 1000, corners);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    EXPECT_FLOAT_EQ(corners[0].x, -5); // lower left on the screen
    EXPECT_FLOAT_EQ(corners[0].y, 5);
}

TEST(FaceAnchorTracker, QuadrantsOfPositionAngles) {
    // clang-format off
    const struct { float degrees; int q; } cases[] = {
        {0, 0}, {45, 0}, {90, 1}, {135, 1}, {180, 2}, {269, 2}, {271, 3}, {359, 3},
        {-1, 3}, {-90, 3}, {-91, 2}, {-180, 2}, {-270, 1}, {-359, 0}, {360, 0}, {-360, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const int q = CFaceAnchorTracker::Quadrant(c.degrees * kPi / 180);
        EXPECT_GE(q, 0) << c.degrees;
        EXPECT_LE(q, 3) << c.degrees;
        EXPECT_EQ(q, c.q) << c.degrees;
    }
}

// A face moving 1 px per frame with a 5 px threshold: the anchor stays until the move since the
// last jump exceeds 5, then jumps.
TEST(FaceAnchorTracker, ThresholdModeKeepsASlowFaceStill) {
    TrackerRun r;
    r.flags[3] = true;
    r.thresholds[3] = 5;
    std::vector<float> xs;
    for (int f = 0; f < 14; ++f) {
        r.face = qc::aitest::Face(100 + f, 100);
        ASSERT_TRUE(r.Update());
        TPointF corners[4];
        xs.push_back(r.tracker.ComputeSlotQuad(3, 0, 4, 4, 5, corners).x);
    }
    const float first = 60;
    for (int f = 0; f <= 5; ++f)
        EXPECT_FLOAT_EQ(xs[std::size_t(f)], first) << f;
    EXPECT_FLOAT_EQ(xs[6], first + 6);
    for (int f = 7; f <= 11; ++f)
        EXPECT_FLOAT_EQ(xs[std::size_t(f)], first + 6) << f;
    EXPECT_FLOAT_EQ(xs[12], first + 12);
}

// Averaging with 20 points: a still face gives its point; a moving face the mean of the points
// kept, restarted from the newest once the oldest lies farther than the threshold.
TEST(FaceAnchorTracker, AveragingQueueOfTwenty) {
    TrackerRun r;
    r.tracker.Anchor(3).SetQueueLength(20);
    TPointF corners[4];
    for (int f = 0; f < 30; ++f) {
        r.face = qc::aitest::Face(100, 100);
        ASSERT_TRUE(r.Update());
        EXPECT_FLOAT_EQ(r.tracker.ComputeSlotQuad(3, 0, 4, 4, 1000, corners).x, 60);
    }
    EXPECT_EQ(r.tracker.Anchor(3).count, 20);
    r.tracker.ClearQueues();
    // Moving 2 px a frame, threshold 30: the mean of the last min(n, 20) points.
    for (int f = 0; f < 25; ++f) {
        r.face = qc::aitest::Face(100 + 2 * f, 100);
        ASSERT_TRUE(r.Update());
        const float x = r.tracker.ComputeSlotQuad(3, 0, 4, 4, 30, corners).x;
        const int n = int(std::min<std::size_t>(r.tracker.Anchor(3).queue.size(), 20));
        const int newest = 60 + 2 * f;
        if (f <= 15) {
            // 16 points span 30 px, not more than the threshold.
            ASSERT_EQ(n, f + 1) << f;
            EXPECT_NEAR(x, newest - (n - 1), 1e-3) << f; // the mean of newest, newest - 2, ...
        } else if (f == 16) {
            // The oldest kept point lies 32 px away: restarted from the newest.
            EXPECT_EQ(n, 1);
            EXPECT_FLOAT_EQ(x, newest);
        }
    }
    // A queue length change keeps only the newest point.
    r.tracker.Anchor(3).SetQueueLength(5);
    EXPECT_EQ(r.tracker.Anchor(3).count, 1);
    EXPECT_EQ(r.tracker.Anchor(3).queue.size(), 1u);
}

TEST(FaceAnchorTracker, ShortArraysAreNoFace) {
    TrackerRun r;
    r.face = qc::aitest::Face(100, 100);
    ASSERT_TRUE(r.Update());
    const auto before = r.tracker.Anchor(3).queue.size();
    for (std::size_t size : {0, 1, 69, 102, 103, 135}) {
        r.face.assign(size, 5);
        EXPECT_FALSE(r.Update()) << size;
    }
    r.tracker.SetSource(nullptr, 0);
    EXPECT_FALSE(r.tracker.Update(true, r.flags, r.thresholds));
    // A second face whose values end early.
    r.face = qc::aitest::Face(100, 100);
    r.face.resize(136 + 60);
    r.tracker.SetSource(&r.face, 136);
    EXPECT_FALSE(r.tracker.Update(true, r.flags, r.thresholds));
    EXPECT_EQ(r.tracker.Anchor(3).queue.size(), before);
}

TEST(FaceAnchorTracker, TargetSizesFollowTheSettings) {
    CFaceAnchorTracker t;
    AnchorSettings s;
    s.width = 2000; // 20 % of the project width
    s.height = 15000;
    s.zoom = 0.5;
    s.projectWidth = 1920;
    t.SetAnchorSettings(3, s);
    int W = 0, H = 0;
    t.GetTargetSize(3, 100, 50, &W, &H);
    EXPECT_EQ(W, 192);
    EXPECT_EQ(H, int(192.0f / 100 * 1.5f * 50 + 0.5f));
}

} // namespace
} // namespace qc::effects::ai
