#include "media/convert/FrameRetimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/media/core/Frames.h"

namespace qc {
namespace {

using media::Ref;

// Pictures of 2x2 BGRA whose first byte numbers them, with the given starts and durations (ms).
struct Source {
    std::vector<double> starts, durations;
    std::size_t next = 0;
    int failAt = -1;
    HRESULT Read(Ref<media::Object>& out) {
        out.Reset();
        if (int(next) == failAt)
            return E_FAIL;
        if (next >= starts.size())
            return S_FALSE;
        auto frame = media::CreateVideoFrame();
        frame->Allocate(2, 2, 28);
        std::int32_t pitch = 0;
        frame->GetPlane(0, &pitch)[0] = std::uint8_t(next);
        media::Query<media::IMediaSample>(frame)->SetTimes(starts[next], durations[next]);
        ++next;
        out = Ref<media::Object>(frame.Get());
        return S_OK;
    }
};

Source Regular(int count, double rate) {
    Source s;
    for (int i = 0; i < count; ++i) {
        s.starts.push_back(i * 1000.0 / rate);
        s.durations.push_back(1000.0 / rate);
    }
    return s;
}

struct Shown {
    std::vector<int> index;
    std::vector<double> start;
    std::vector<const media::Object*> objects;
};

Shown RunAll(Source& s, double rate) {
    CFrameRetimer retimer;
    retimer.Start(rate);
    Shown shown;
    for (int guard = 0; guard < 100000; ++guard) {
        Ref<media::Object> picture;
        EXPECT_EQ(retimer.Next([&](Ref<media::Object>& f) { return s.Read(f); }, picture), S_OK);
        if (!picture)
            break;
        auto frame = media::Query<media::IVideoFrame>(picture);
        std::int32_t pitch = 0;
        shown.index.push_back(frame->GetPlane(0, &pitch)[0]);
        shown.start.push_back(media::Query<media::IMediaSample>(picture)->GetStart());
        shown.objects.push_back(picture.Get());
    }
    return shown;
}

// ffmpeg's fps filter: slot k shows the last picture whose start rounds (half up) to a slot at
// most k; the first picture fills the slots before its own.
int FpsFilterChoice(const Source& s, double rate, int k) {
    int chosen = 0;
    for (std::size_t i = 1; i < s.starts.size(); ++i)
        if (std::floor(s.starts[i] * rate / 1000.0 + 0.5) <= k)
            chosen = int(i);
    return chosen;
}

TEST(FrameRetimer, KeepsTheDurationAndShowsThePictureOfEachSlot) {
    struct Case {
        double from, to;
        int frames, expected;
    } cases[] = {
        {25, 24, 125, 120},             // 5 s
        {25, 30000.0 / 1001, 125, 150}, // 5 s = 149.85 slots, rounded
        {25, 50, 125, 250},
        {30000.0 / 1001, 25, 150, 125},
        {25, 10, 125, 50},
        {25, 25, 125, 125},
    };
    for (const Case& c : cases) {
        Source s = Regular(c.frames, c.from);
        Shown shown = RunAll(s, c.to);
        ASSERT_EQ(int(shown.index.size()), c.expected) << c.from << " -> " << c.to;
        const double in = 1000.0 / c.from, out = 1000.0 / c.to;
        for (int k = 0; k < c.expected; ++k) {
            EXPECT_EQ(shown.index[std::size_t(k)], FpsFilterChoice(s, c.to, k))
                << c.from << " -> " << c.to << " slot " << k;
            // Never further from the slot's time than half an output period after it or a
            // source period less that before it.
            double t = k * out;
            EXPECT_LE(std::abs(s.starts[std::size_t(shown.index[std::size_t(k)])] - t),
                      std::max(out / 2, in - out / 2) + 1e-6);
            EXPECT_NEAR(shown.start[std::size_t(k)], t, 1e-9);
        }
    }
}

TEST(FrameRetimer, SameRateHandsEveryPictureOnceAndUnchanged) {
    Source s = Regular(10, 25);
    CFrameRetimer retimer;
    retimer.Start(25);
    for (int k = 0; k < 10; ++k) {
        Ref<media::Object> picture;
        ASSERT_EQ(retimer.Next([&](Ref<media::Object>& f) { return s.Read(f); }, picture), S_OK);
        auto frame = media::Query<media::IVideoFrame>(picture);
        std::int32_t pitch = 0;
        EXPECT_EQ(frame->GetPlane(0, &pitch)[0], k);
    }
    Ref<media::Object> end;
    EXPECT_EQ(retimer.Next([&](Ref<media::Object>& f) { return s.Read(f); }, end), S_OK);
    EXPECT_FALSE(end);
}

TEST(FrameRetimer, RepeatedPicturesAreCopies) {
    Source s = Regular(5, 10);
    Shown shown = RunAll(s, 20);
    ASSERT_EQ(shown.index, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    for (std::size_t k = 1; k < shown.objects.size(); k += 2)
        EXPECT_NE(shown.objects[k], shown.objects[k - 1]);

    // A gap in the source (a stream that skips 120 ms) holds the picture before it.
    Source gap;
    gap.starts = {20, 40, 200, 240};
    gap.durations = {20, 40, 40, 40};
    EXPECT_EQ(RunAll(gap, 25).index, (std::vector<int>{0, 1, 1, 1, 1, 2, 3}));
}

// Pictures cut short at a zone edge are shown whole or not at all: the output holds whole
// periods up to the source's end, rounded to the nearest slot.
TEST(FrameRetimer, ShortPicturesAreKeptWholeOrDropped) {
    Source s = Regular(125, 25);
    s.starts.push_back(5000);
    s.durations.push_back(20); // 5,020 ms in all: 125.5 slots, rounded up
    Shown shown = RunAll(s, 25);
    ASSERT_EQ(shown.index.size(), 126u);
    EXPECT_EQ(shown.index.back(), 125);

    // 15 ms and 25 ms pieces around a cut at 55: the later piece takes the slot both round to.
    Source cut;
    cut.starts = {0, 40, 55, 80};
    cut.durations = {40, 15, 25, 40};
    Shown pieces = RunAll(cut, 25);
    EXPECT_EQ(pieces.index, (std::vector<int>{0, 2, 3}));
    for (double start : pieces.start)
        EXPECT_EQ(std::fmod(start, 40.0), 0.0);
}

TEST(FrameRetimer, EmptySourceAndFailedReads) {
    Source empty;
    EXPECT_TRUE(RunAll(empty, 24).index.empty());

    Source failing = Regular(10, 25);
    failing.failAt = 3;
    CFrameRetimer retimer;
    retimer.Start(25);
    HRESULT r = S_OK;
    for (int k = 0; k < 10 && SUCCEEDED(r); ++k) {
        Ref<media::Object> picture;
        r = retimer.Next([&](Ref<media::Object>& f) { return failing.Read(f); }, picture);
    }
    EXPECT_EQ(r, E_FAIL);
}

} // namespace
} // namespace qc
