#include "ui/scopes/ScopesQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/threads/HistogramService.h"
#include "pixel/image/BufferedImage.h"
#include "ui/scopes/ScopeBuilders.h"

using namespace qc;
using qc::pixel::CBufferedImage;

namespace {

struct Results {
    std::mutex lock;
    std::condition_variable ready;
    std::shared_ptr<CScopeImage> last;
    int count = 0;
};

} // namespace

TEST(ScopesQueue, APictureOfTheWatchedObjectReachesTheServiceAndIsDrawn) {
    CHistogramService service;
    service.StartHistogramThread();
    int owner = 0;
    histogramInfo info;
    info.owner = &owner;
    info.objectId = 7;
    info.kind = kScopeHistogram;
    service.Subscribe(info);
    Results results;
    boost::signals2::scoped_connection connection =
        service.ConnectResult([&](histogramInfo* entry) {
            std::lock_guard lock(results.lock);
            results.last = entry->result;
            ++results.count;
            results.ready.notify_all();
        });

    scopes::InstallScopesQueue(&service);
    EXPECT_TRUE(objectbase::ScopesWatch(7));
    EXPECT_FALSE(objectbase::ScopesWatch(8));
    EXPECT_FALSE(objectbase::ScopesWatch(-1));

    // Not watched: dropped before the service.
    auto other = std::make_unique<CBufferedImage>();
    ASSERT_TRUE(other->Create(3, 2, 32, false));
    objectbase::PutToScopes(8, std::move(other));

    auto picture = std::make_unique<CBufferedImage>();
    ASSERT_TRUE(picture->Create(3, 2, 32, false));
    picture->Fill(0xFFFF0000u); // opaque red
    objectbase::PutToScopes(7, std::move(picture));
    {
        std::unique_lock lock(results.lock);
        ASSERT_TRUE(results.ready.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return results.count >= 1; }));
    }
    ASSERT_TRUE(results.last);
    EXPECT_EQ(results.last->Cells()[255], 6u);
    EXPECT_EQ(results.count, 1);

    CBufferedImage canvas;
    ASSERT_TRUE(canvas.CreateDIB(400, 300, 32));
    scopes::ScopeDrawState state;
    state.left = 30;
    state.top = 20;
    state.plotWidth = 360;
    state.plotHeight = 260;
    state.toggles[scopes::kScopeRgb] = {true, false, false, false};
    ASSERT_TRUE(scopes::CreateHistogramImageRGB(canvas, state, results.last.get()));
    // Bin 255 holds every pixel: the red curve reaches the band top at the right edge.
    const int x = state.left + state.plotWidth - 1, y = state.top + 1;
    const std::uint8_t* p = canvas.Pixels() + std::int64_t(y) * canvas.Stride() + x * 4;
    EXPECT_GT(p[2], 0);

    scopes::InstallScopesQueue(nullptr);
    EXPECT_FALSE(objectbase::ScopesWatch(7));
    service.StopHistogramThread();
}
