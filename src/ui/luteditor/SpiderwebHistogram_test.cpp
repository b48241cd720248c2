// The colour web's histogram overlay: grids of counts turned into the wheel's alpha (empty cells
// keep the background, cells at or above mean + deviation become white), grids of other controls
// or of an old size left alone, and a grid computed and delivered by the histogram service's own
// thread from a red frame.
#include "ui/luteditor/SpiderwebHistogram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>

#include "base/threads/HistogramService.h"
#include "base/threads/ScopeKernels.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

constexpr int kSize = 60;

std::shared_ptr<CScopeImage> Grid(int w, int h, float inside, float outside = 0) {
    auto grid = std::make_shared<CScopeImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = std::hypot(x - w / 2.0, y - h / 2.0) < w / 2.0 - 8;
            const float c = in ? inside : outside;
            std::memcpy(&grid->Cells()[std::size_t(y) * std::size_t(w) + std::size_t(x)], &c, 4);
        }
    return grid;
}

class SpiderwebHistogramTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        web.Resize(kSize, kSize);
    }
    void Deliver(std::shared_ptr<CScopeImage> grid, const void* owner) {
        histogramInfo info;
        info.owner = const_cast<void*>(owner);
        info.result = std::move(grid);
        overlay.OnHistogramReady(&info);
    }
    int AlphaAt(int x, int y) const {
        return overlay.Alpha()[std::size_t(y) * kSize + std::size_t(x)];
    }
    wk::test::Harness h;
    CSpiderwebControl web;
    CSpiderwebHistogram overlay{web};
};

TEST_F(SpiderwebHistogramTest, CountsBecomeTheWheelsAlpha) {
    struct Case {
        const char* what;
        float inside, outside;
        int low, high; // alpha at the wheel's centre
    } cases[] = {
        {"no colour anywhere keeps the background", 0, 0, 255, 255},
        // Every cell equal: mean + deviation is the count itself, so white.
        {"counts at mean + deviation are white", 5, 5, 0, 0},
        {"256 is a count like any other", 256, 256, 0, 0},
        // A disc of counts over most of the box: mean + deviation lies above the count.
        {"counts below mean + deviation are grey", 5, 0, 1, 149},
        {"counts below one are empty", 0.5f, 0, 255, 255},
    };
    for (const Case& c : cases) {
        Deliver(Grid(kSize, kSize, c.inside, c.outside), &web);
        EXPECT_EQ(overlay.ProcessHistogram(), 0);
        ASSERT_TRUE(overlay.IsOverlayValid()) << c.what;
        EXPECT_GE(AlphaAt(kSize / 2, kSize / 2), c.low) << c.what;
        EXPECT_LE(AlphaAt(kSize / 2, kSize / 2), c.high) << c.what;
        EXPECT_EQ(AlphaAt(0, 0), 255) << c.what; // outside the wheel's box
    }
    // An all-zero grid leaves every pixel opaque.
    Deliver(Grid(kSize, kSize, 0, 0), &web);
    overlay.ProcessHistogram();
    for (std::uint8_t a : overlay.Alpha())
        ASSERT_EQ(a, 255);
}

TEST_F(SpiderwebHistogramTest, AWhiteOverlayShowsInThePaintedWheel) {
    gfx::Image plain, covered;
    web.RenderToImage(plain);
    web.SetBackgroundPainter(&overlay);
    Deliver(Grid(kSize, kSize, 5, 5), &web);
    overlay.ProcessHistogram();
    web.RenderToImage(covered);
    web.SetBackgroundPainter(nullptr);
    // The dark wheel turns white under the overlay; the web is drawn over it as before.
    auto dark = [](const gfx::Image& image, int x, int y) {
        const std::uint8_t* p = image.Row(y) + 4 * x;
        return int(p[0]) + p[1] + p[2] < 600;
    };
    auto white = [](const gfx::Image& image, int x, int y) {
        const std::uint8_t* p = image.Row(y) + 4 * x;
        return p[0] >= 245 && p[1] >= 245 && p[2] >= 245; // the threads' edges blend
    };
    int darkPlain = 0, whitened = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (std::hypot(x - kSize / 2.0, y - kSize / 2.0) < web.Radius() * 0.8) {
                darkPlain += dark(plain, x, y);
                whitened += dark(plain, x, y) && white(covered, x, y);
            }
    EXPECT_GT(darkPlain, 300);
    EXPECT_GT(whitened, darkPlain / 3);
}

TEST_F(SpiderwebHistogramTest, GridsOfOtherControlsOrAnOldSizeAreDropped) {
    CSpiderwebControl other;
    Deliver(Grid(kSize, kSize, 5), &other);
    overlay.ProcessHistogram();
    EXPECT_FALSE(overlay.IsOverlayValid());
    // Resized between the request and the delivery: the grid goes, the overlay stays invalid.
    Deliver(Grid(kSize, kSize, 5), &web);
    web.Resize(kSize + 10, kSize);
    EXPECT_FALSE(overlay.BuildHistogramOverlay());
    EXPECT_FALSE(overlay.IsOverlayValid());
    EXPECT_FALSE(overlay.BuildHistogramOverlay()); // nothing is left
}

// A listener connected after the overlay's slot: when it hears the result, the overlay has it.
class Heard {
public:
    explicit Heard(CHistogramService& service) {
        m_connection = service.ConnectResult([this](histogramInfo*) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
            m_cv.notify_all();
        });
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_count > 0; });
    }

private:
    boost::signals2::scoped_connection m_connection;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count = 0;
};

class RedFrame : public IScopeFrameImage {
public:
    std::mutex& GetImageLock() override { return m_lock; }
    const std::uint8_t* GetSystemPixels() const override {
        return reinterpret_cast<const std::uint8_t*>(m_pixels.data());
    }
    std::int64_t GetStride() const override { return 4 * 16; }
    int GetWidth() const override { return 16; }
    int GetHeight() const override { return 16; }
    int GetTextureId() const override { return -1; }
    bool IsTextureNewer() const override { return false; }
    long DownloadFromVideoMemory(int) override { return 1; }

private:
    std::mutex m_lock;
    std::vector<std::uint32_t> m_pixels = std::vector<std::uint32_t>(256, 0xFFFF0000u);
};

TEST_F(SpiderwebHistogramTest, TheServiceThreadDeliversTheSampleObjectsColours) {
    CHistogramService service;
    service.StartHistogramThread();
    overlay.SetService(&service);
    overlay.SetObjectId(7);
    overlay.SetHistogramMode(1); // the cylinder: full saturation on the rim
    overlay.RegisterHistogramRequest();
    EXPECT_TRUE(service.IsObjectWatched(7));
    EXPECT_FALSE(overlay.IsOverlayValid());
    Heard heard(service);
    service.PushHistogramFrame(HistogramFrame{7, std::make_unique<RedFrame>()});
    ASSERT_TRUE(heard.Wait());
    overlay.ProcessHistogram();
    ASSERT_TRUE(overlay.IsOverlayValid());
    // Red lies at the top of the wheel, on its rim; the opposite side stays dark.
    const int cx = kSize / 2, top = int(kSize / 2.0 - web.Radius()),
              bottom = int(kSize / 2.0 + web.Radius());
    int lowestTop = 255;
    for (int y = top - 1; y <= top + 1; ++y)
        lowestTop = std::min(lowestTop, AlphaAt(cx, y));
    EXPECT_LT(lowestTop, 200);
    EXPECT_GT(AlphaAt(cx, bottom - 2), 240);
    overlay.ReleaseHistogramRequest();
    EXPECT_FALSE(service.IsObjectWatched(7));
    service.StopHistogramThread();
}

} // namespace
} // namespace qc::ui
