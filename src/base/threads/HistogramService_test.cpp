/*
 * Tests the histogram service with images in system memory, and the scope kernels directly with
 * small pixel arrays. In the service tests a frame goes in through Push, the worker measures it,
 * and a Listener collects copies of the announcements for the test thread to wait on. The onPixels
 * hook of TestImage runs on the worker in the middle of a measurement, which lets a test hold the
 * worker or change subscriptions at that point. Service tests subscribe after starting the thread,
 * because the start clears the list, and use the address of a local variable as the owner.
 */
#include "base/threads/HistogramService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qc {
namespace {

// Counts over the whole test program, so tests compare differences and not the value itself.
std::atomic<int> g_imagesDestroyed{0};

// A canvas image in system memory; optionally runs a hook when the service reads its pixels.
class TestImage : public IScopeFrameImage {
public:
    TestImage(int width, int height, std::uint32_t bgra, bool bottomUp = false)
        : m_width(width), m_height(height),
          m_pixels(static_cast<std::size_t>(width) * height, bgra), m_bottomUp(bottomUp) {}
    ~TestImage() override { ++g_imagesDestroyed; }
    std::mutex& GetImageLock() override { return m_lock; }
    const std::uint8_t* GetSystemPixels() const override {
        // The service calls this while it holds the image lock. With no texture, its first look at
        // the image skips this method, so the hook runs once per measured subscription.
        if (onPixels)
            onPixels();
        auto* base = reinterpret_cast<const std::uint8_t*>(m_pixels.data());
        // For a bottom-up image the pointer starts at the last row in memory and the stride is
        // negative: 3 x 2 pixels give an offset of 12 bytes and a stride of -12.
        return m_bottomUp && m_height > 0
                   ? base + (m_height - 1) * static_cast<std::size_t>(m_width) * 4
                   : base;
    }
    std::int64_t GetStride() const override {
        return (m_bottomUp ? -4 : 4) * static_cast<std::int64_t>(m_width);
    }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    // No texture means that the service never asks for a download, so the failure code below is
    // not reached.
    int GetTextureId() const override { return -1; }
    bool IsTextureNewer() const override { return false; }
    long DownloadFromVideoMemory(int) override { return 1; }
    std::vector<std::uint32_t>& Pixels() { return m_pixels; }
    std::function<void()> onPixels;

private:
    std::mutex m_lock;
    int m_width, m_height;
    std::vector<std::uint32_t> m_pixels;
    bool m_bottomUp;
};

// Collects announcements and lets the test wait for them.
class Listener {
public:
    explicit Listener(CHistogramService& service) {
        m_connection = service.ConnectResult([this](histogramInfo* info) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Copies the record, because the pointer leads to the worker's entry; the copy shares
            // ownership of the result image.
            m_results.push_back(*info);
            m_cv.notify_all();
        });
    }
    // Disconnected explicitly because m_connection is the first member and so is destroyed last,
    // after the mutex and the results that the handler uses.
    ~Listener() { m_connection.disconnect(); }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The limit turns a missing announcement into a failed test instead of a hang.
        return m_cv.wait_for(lock, std::chrono::seconds(10),
                             [&] { return m_results.size() >= count; });
    }
    std::vector<histogramInfo> Results() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results;
    }

private:
    boost::signals2::scoped_connection m_connection;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<histogramInfo> m_results;
};

histogramInfo Subscription(void* owner, int objectId, int kind, int width = 0, int height = 0,
                           double radius = 0) {
    histogramInfo info;
    info.owner = owner;
    info.objectId = objectId;
    info.kind = static_cast<std::int8_t>(kind);
    info.width = width;
    info.height = height;
    info.radius = radius;
    return info;
}

void Push(CHistogramService& service, int objectId, std::unique_ptr<IScopeFrameImage> image) {
    service.PushHistogramFrame({objectId, std::move(image)});
}

TEST(HistogramService, HistogramOfPureRed) {
    CHistogramService service;
    service.StartHistogramThread();
    int owner = 0;
    service.Subscribe(Subscription(&owner, 7, kScopeHistogram));
    EXPECT_TRUE(service.IsObjectWatched(7));
    EXPECT_FALSE(service.IsObjectWatched(8));
    Listener listener(service);
    // Six pixels with alpha 255, red 255, green 0 and blue 0, stored bottom-up so that the
    // negative stride is covered too.
    Push(service, 7, std::make_unique<TestImage>(3, 2, 0xFFFF0000u, true));
    ASSERT_TRUE(listener.WaitFor(1));
    auto result = listener.Results()[0].result;
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Width(), 1024);
    const std::uint32_t* cells = result->Cells();
    EXPECT_EQ(cells[255], 6u);       // red 255
    EXPECT_EQ(cells[256 + 0], 6u);   // green 0
    EXPECT_EQ(cells[512 + 0], 6u);   // blue 0
    EXPECT_EQ(cells[768 + 255], 6u); // alpha 255
    // These three cells lie inside the alpha range, at alpha 0 to 2, but hold the highest counts
    // of red, green and blue. Here each colour has all 6 pixels at one value.
    EXPECT_EQ(cells[768], 6u);       // display maxima
    EXPECT_EQ(cells[769], 6u);
    EXPECT_EQ(cells[770], 6u);
    service.StopHistogramThread();
}

TEST(HistogramService, OnlyTheNewestFrameOfAnObjectIsMeasured) {
    CHistogramService service;
    service.StartHistogramThread();
    int owner = 0;
    service.Subscribe(Subscription(&owner, 1, kScopeHistogram));
    service.Subscribe(Subscription(&owner, 2, kScopeHistogram));
    Listener listener(service);
    // The worker is held inside the first frame while two more frames of object 1 arrive.
    std::mutex gateLock;
    // Locked before the blocker is pushed, so the worker is certain to stop in the hook.
    gateLock.lock();
    auto blocker = std::make_unique<TestImage>(1, 1, 0xFF000000u);
    std::atomic<bool> inside{false};
    blocker->onPixels = [&] {
        inside = true;
        std::lock_guard<std::mutex> wait(gateLock);
    };
    Push(service, 2, std::move(blocker));
    // Once the hook has run, the blocker is out of the queue, and the next pushes can only meet
    // each other there.
    while (!inside)
        std::this_thread::yield();
    const int destroyedBefore = g_imagesDestroyed;
    Push(service, 1, std::make_unique<TestImage>(2, 1, 0xFF000000u)); // black
    Push(service, 1, std::make_unique<TestImage>(2, 1, 0xFFFFFFFFu)); // white replaces it
    // The one image destroyed is the black one; the blocker is still being measured.
    EXPECT_EQ(g_imagesDestroyed - destroyedBefore, 1);
    gateLock.unlock();
    ASSERT_TRUE(listener.WaitFor(2));
    service.StopHistogramThread();
    auto results = listener.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].objectId, 1);
    EXPECT_EQ(results[1].result->Cells()[255], 2u); // white: red 255
    // Black would have been counted at red 0, so a zero here shows that the replaced frame was not
    // measured.
    EXPECT_EQ(results[1].result->Cells()[0], 0u);
}

TEST(HistogramService, EmptyFrameAnnouncesEmptyResultAndZeroSizeScopeNothing) {
    CHistogramService service;
    service.StartHistogramThread();
    int a = 0, b = 0;
    service.Subscribe(Subscription(&a, 3, kScopeHsl, 0, 10, 5)); // width 0: never announced
    service.Subscribe(Subscription(&b, 3, kScopeParade));
    Listener listener(service);
    // The size is not looked at for a frame without an image, so the subscriber with width 0 is
    // announced as well.
    Push(service, 3, nullptr);
    ASSERT_TRUE(
        listener.WaitFor(2)); // a frame without an image: every subscriber gets an empty result
    for (const auto& r : listener.Results())
        EXPECT_FALSE(r.result);
    Push(service, 3, std::make_unique<TestImage>(4, 4, 0xFF808080u));
    ASSERT_TRUE(listener.WaitFor(3));
    service.StopHistogramThread();
    auto results = listener.Results();
    ASSERT_EQ(results.size(), 3u);
    // The zero-width subscriber comes first in the list and is passed over, so the third result
    // belongs to the parade, 4 * 2 = 8 cells wide.
    EXPECT_EQ(results[2].owner, &b);
    EXPECT_EQ(results[2].result->Width(), 8);
    EXPECT_EQ(results[2].result->Height(), 256);
}

TEST(HistogramService, SubscriberThatLeavesDuringMeasurementHearsNothing) {
    CHistogramService service;
    service.StartHistogramThread();
    int leaving = 0, staying = 0;
    service.Subscribe(Subscription(&leaving, 5, kScopeWaveform));
    service.Subscribe(Subscription(&staying, 5, kScopeWaveform));
    Listener listener(service);
    auto image = std::make_unique<TestImage>(2, 2, 0xFF102030u);
    std::atomic<int> reads{0};
    image->onPixels = [&] {
        // The first read belongs to the subscriber that was added first. Its entry is removed
        // after its measurement began, so only the check just before the announcement can hold the
        // result back. The worker does not hold the subscription lock here, so the call does not
        // block itself.
        if (reads++ == 0)
            service.Unsubscribe(&leaving);
    };
    Push(service, 5, std::move(image));
    ASSERT_TRUE(listener.WaitFor(1));
    service.StopHistogramThread();
    auto results = listener.Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].owner, &staying);
    EXPECT_FALSE(service.IsSubscribed(&leaving, 5));
}

TEST(HistogramService, Bt709ScopeIsComputedForEveryFrame) {
    CHistogramService service;
    service.StartHistogramThread();
    int owner = 0;
    service.Subscribe(Subscription(&owner, 9, kScopeBt709, 64, 66, 32));
    Listener listener(service);
    for (int frame = 0; frame < 2; ++frame) {
        Push(service, 9, std::make_unique<TestImage>(2, 2, 0xFF0000FFu)); // blue
        // Waiting before the next push keeps the second frame from replacing the first in the
        // queue, so two frames are measured.
        ASSERT_TRUE(listener.WaitFor(frame + 1));
    }
    service.StopHistogramThread();
    for (const auto& r : listener.Results()) {
        EXPECT_EQ(r.kind, kScopeBt709);
        ASSERT_EQ(r.result->Width(), 64);
        float total = 0;
        for (int y = 0; y < 66; ++y)
            for (int x = 0; x < 64; ++x)
                total += r.result->CellFloat(x, y);
        EXPECT_GT(total, 0.0f); // drawn, not blank
    }
}

TEST(HistogramService, StopDeletesQueuedFramesAndResubscribeUpdatesInPlace) {
    const int before = g_imagesDestroyed;
    {
        CHistogramService service;
        // Not started: frames only queue.
        Push(service, 1, std::make_unique<TestImage>(1, 1, 0));
        Push(service, 2, std::make_unique<TestImage>(1, 1, 0));
        service.StopHistogramThread();
        // Checked while the service still exists, so the stop deleted the frames and not the
        // destructor.
        EXPECT_EQ(g_imagesDestroyed - before, 2);
    }
    CHistogramService service;
    service.StartHistogramThread();
    int owner = 0;
    service.Subscribe(Subscription(&owner, 4, kScopeHsl, 10, 10, 4));
    service.Subscribe(Subscription(&owner, 4, kScopeParade));
    EXPECT_TRUE(service.IsSubscribed(&owner, 4));
    // Removes only one entry, so a second entry for object 4 would show up in the next check.
    service.Unsubscribe(&owner);
    EXPECT_FALSE(service.IsObjectWatched(4)); // one entry only: updated in place
    service.StopHistogramThread();
    // A second stop finds no thread to join and an empty queue.
    service.StopHistogramThread();
}

TEST(ScopeKernels, FourWeightRuleForOnePoint) {
    CScopeImage image(4, 4);
    // The point lies 0.25 and 0.5 into cell (1, 2). The cells written are that one, its right
    // neighbour and the two above them; their weights 0.375, 0.25, 0.5 and 0.625 add up to 1.75,
    // so they do not share out a single unit.
    AccumulateScopePoint(image, 1.25, 2.5, false);
    EXPECT_FLOAT_EQ(image.CellFloat(1, 2), 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(image.CellFloat(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(image.CellFloat(2, 2), 0.25f);
    EXPECT_FLOAT_EQ(image.CellFloat(2, 1), 1 - 0.5f * 0.75f);
    CScopeImage bt(4, 4);
    AccumulateScopePoint(bt, 1.25, 2.5, true);
    // With the flag set, the same weights land one row lower: 0.375 moves from row 2 to row 3 and
    // 0.5 from row 1 to row 2.
    EXPECT_FLOAT_EQ(bt.CellFloat(1, 3), 0.375f);
    EXPECT_FLOAT_EQ(bt.CellFloat(1, 2), 0.5f);
    // Points at the edge write only the cells inside the image.
    AccumulateScopePoint(image, 3.5, 0.5, false);
    // Nothing is compared afterwards: the test is that the calls return, even for 1e12, which does
    // not fit a 32-bit integer.
    AccumulateScopePoint(image, -100, 1e12, false);
}

TEST(ScopeKernels, HslVectorscopePutsRedAtTheTop) {
    std::uint32_t red = 0xFFFF0000u;
    ScopeFramePixels frame{reinterpret_cast<const std::uint8_t*>(&red), 4, 1, 1};
    CScopeImage image(11, 11);
    ComputeHslVectorscope(frame, image, 4, false);
    // Hue 0, saturation 1: X = 5.5, Y = 5.5 − 4 = 1.5.
    EXPECT_FLOAT_EQ(image.CellFloat(5, 1), 0.25f);
    // Both fractions are 0.5, so the point's own cell gets 0.5 * 0.5 = 0.25 and the one above gets
    // 0.5, as in the four-weight rule.
    EXPECT_FLOAT_EQ(image.CellFloat(5, 0), 0.5f);
}

TEST(ScopeKernels, ParadeAndWaveformOnAGradient) {
    // Four columns, values 0, 85, 170, 255 in every channel; two rows, the second walked through a
    // negative stride.
    const int width = 4, height = 2;
    std::vector<std::uint32_t> pixels(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = x * 85;
            pixels[y * width + x] = 0xFF000000u | v << 16 | v << 8 | v;
        }
    // Starts at the second row and steps back 16 bytes per row, so the walk ends on the first row.
    ScopeFramePixels frame{reinterpret_cast<const std::uint8_t*>(pixels.data() + width), -4 * width,
                           width, height};
    CScopeImage parade(2 * width, 256);
    ASSERT_TRUE(ComputeRgbParade(frame, parade));
    CScopeImage wave(width, 256);
    ASSERT_TRUE(ComputeWaveform(frame, wave));
    for (int x = 0; x < width; ++x) {
        const int v = x * 85;
        // The row is the channel value, and each image column takes 8 bytes: 16-bit counts of
        // blue, green and red, then two unused bytes. For x = 1 the value is 85, so its counts
        // begin at byte 85 * 32 + 8 = 2728.
        const std::uint8_t* paradeRow =
            parade.Bytes() + static_cast<std::size_t>(v) * parade.Width() * 4;
        std::uint16_t r, g, b, unused;
        // Copied with memcpy because the counts are 16 bits wide inside a byte buffer.
        std::memcpy(&b, paradeRow + 8 * x, 2);
        std::memcpy(&g, paradeRow + 8 * x + 2, 2);
        std::memcpy(&r, paradeRow + 8 * x + 4, 2);
        std::memcpy(&unused, paradeRow + 8 * x + 6, 2);
        EXPECT_EQ(r, 2);
        EXPECT_EQ(g, 2);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(unused, 0);
        const std::uint8_t* waveRow = wave.Bytes() + static_cast<std::size_t>(v) * wave.Width() * 4;
        // The fourth byte counts in row v as well, although the alpha of these pixels is 255, so
        // it does not follow alpha.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(waveRow[4 * x + c], 2) << "column " << x << " byte " << c;
    }
    // Counters saturate: 300 rows of one value stop at 255 in the waveform.
    std::vector<std::uint32_t> tall(300, 0xFF000000u);
    ScopeFramePixels column{reinterpret_cast<const std::uint8_t*>(tall.data()), 4, 1, 300};
    CScopeImage w1(1, 256);
    ASSERT_TRUE(ComputeWaveform(column, w1));
    // A byte that wrapped around would show 300 - 256 = 44.
    EXPECT_EQ(w1.Bytes()[3], 255);
    // A zero-size frame counts nothing and does not fail.
    ScopeFramePixels empty{nullptr, 0, 0, 0};
    CScopeImage h(1024, 1);
    EXPECT_TRUE(ComputeRgbHistogram(empty, h));
    EXPECT_EQ(h.Cells()[768], 0u);
}

} // namespace
} // namespace qc
