/*
 * Exercises the caching workers and their request calls through real resource caches, a few
 * prepared files and recorded traces. A request marks its missing times as pending and queues a
 * command, a worker pass turns the command into ready, blank or decoded pictures, and the tests
 * then look at the trace, the resource's cache and the update flags. Many tests call the worker
 * body directly on the test thread with a null thread, which empties the queue in a fixed order
 * before it returns; real workers are started where starting, stopping or concurrency is the
 * subject. The lookups depend on pending entries counting as found, so a dropped request shows up
 * as a time that is no longer found.
 */
#include "model/renderingthreads/RenderingThreads.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/streams/MemoryStream.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/BaseObject.h"
#include "platform/imagekit/ImageKit.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A video resource without a medium: its duration and sync offset are set by the test, so items
// outside them are blank and nothing is opened.
class TestVideo : public CResourceVideo {
public:
    // The covered range runs from sync to duration, not from sync to sync plus duration: with
    // duration 5000 and sync 1000 a read at 500 is blank, while one at 2000 needs the medium.
    TestVideo(const std::string& md5, double duration, double sync = 0)
        : CResourceVideo(nullptr), m_Sync(sync) {
        m_strMD5 = md5;
        m_dSrcDuration = duration;
        m_nImageSizeCX = 320;
        m_nImageSizeCY = 240;
    }
    double GetSyncOffset() const override { return m_Sync; }
    double GetEndOffset() const override { return m_dSrcDuration; }
    double m_Sync;
};
using TestVideoRef = MyMem::TRefPtr<TestVideo>;

// With the default duration of 0 no time lies inside the source, so a read that finds no cached
// file produces a blank picture without opening a medium.
TestVideoRef MakeVideo(const std::string& md5, double duration = 0, double sync = 0) {
    return TestVideoRef::Attach(new TestVideo(md5, duration, sync));
}

// Both digests have 32 hexadecimal digits, which the disk cache requires before it builds a folder
// name from them. They differ so that two resources get separate folders.
const std::string kMd5A = "0123456789abcdef0123456789abcdef";
const std::string kMd5B = "fedcba9876543210fedcba9876543210";

// Collects the read traces in the order in which they are produced. The callback keeps a pointer
// to this recorder, so no read may run once the recorder is gone.
struct Recorder {
    std::mutex lock;
    std::vector<ThumbnailReadTrace> traces;
    void Attach(CRenderingThreads& threads) {
        threads.SetReadTrace([this](const ThumbnailReadTrace& t) {
            std::lock_guard guard(lock);
            traces.push_back(t);
        });
    }
    // Reads the list without the lock, so call it after the worker pass has returned. The times
    // are those asked for, which can differ from the times found.
    std::vector<std::int32_t> Times() {
        std::vector<std::int32_t> times;
        for (const auto& t : traces)
            times.push_back(t.requested);
        return times;
    }
};

// The first pixel of the cache's ready entry at the time, or nullopt.
std::optional<std::uint32_t> PixelAt(CResourceVideo& video, std::int32_t time) {
    // The lookup also succeeds for an entry that is still pending, and then leaves this reference
    // empty. Both conditions are needed to tell a finished picture from one that is merely queued.
    library::TimelineThumbnailRef ready;
    if (!video.GetTimelineThumbnails().FindCachedFrameNear(0, time, 0, &ready, nullptr, false) ||
        !ready)
        return std::nullopt;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, ready->pixels, 4);
    return pixel;
}

// The default height of 96 fits the 320 by 240 test videos at a width of 128: 128 * 240 / 320 =
// 96.
void WritePng(const std::string& path, std::uint32_t pixel, int height = 96) {
    std::vector<std::uint32_t> pixels(std::size_t(128) * std::size_t(height), pixel);
    std::vector<std::uint8_t> bytes;
    // A failed assertion here returns from this helper alone; the calling test is marked as failed
    // but goes on running.
    ASSERT_TRUE(imgkit::EncodePng(reinterpret_cast<const std::uint8_t*>(pixels.data()), 128, height,
                                  128 * 4, bytes));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a worker can read it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(RenderingThreads, StartsOneNamedCachingWorkerPerProcessorAndStopsThem) {
    CRenderingThreads threads;
    EXPECT_EQ(threads.StartCachingThreads(3), 1);
    // An assertion rather than an expectation, because the getter returns null for an index out of
    // range and the lines below dereference its result.
    ASSERT_EQ(threads.GetCachingThreadCount(), 3u);
    EXPECT_TRUE(threads.IsHistogramServiceStarted());
    EXPECT_EQ(threads.GetCachingThread(2)->GetThreadName(), "CachePrepare_2");
    EXPECT_TRUE(threads.GetCachingThread(0)->HasThread());

    threads.StopCachingThreads();
    EXPECT_EQ(threads.GetCachingThreadCount(), 0u);
    EXPECT_FALSE(threads.IsHistogramServiceStarted());
    threads.StopCachingThreads(); // a second shut-down (the destructor's) finds nothing to stop
}

TEST(RenderingThreads, NoProcessorsStartsNothingAndStillSucceeds) {
    CRenderingThreads threads;
    // The result is 1 with or without workers, so the thread count and the service flag below are
    // what show that nothing was started.
    EXPECT_EQ(threads.StartCachingThreads(0), 1);
    EXPECT_EQ(threads.GetCachingThreadCount(), 0u);
    EXPECT_FALSE(threads.IsHistogramServiceStarted());
}

TEST(RenderingThreads, RequestsQueueOnlyWhatTheCacheCannotServe) {
    CRenderingThreads threads;
    auto a = MakeVideo(kMd5A);
    auto requester = std::make_shared<CThumbnailRequester>();
    EXPECT_FALSE(
        threads.QueueReadThumbnails("/x/", nullptr, requester, 0, {{0, 0}}, nullptr, 0, false));
    // Both times become pending in the resource's cache at once, before a worker has run. The next
    // request is measured against these marks: 105 with tolerance 10 reaches down to 95 and so
    // finds 100, and 200 matches exactly.
    EXPECT_TRUE(threads.QueueReadThumbnails("/x/", a.Get(), requester, 0, {{100, 0}, {200, 0}},
                                            nullptr, 0, false));
    // Both are pending now: asking again (within tolerance) queues nothing.
    EXPECT_FALSE(threads.QueueReadThumbnails("/x/", a.Get(), requester, 0, {{105, 10}, {200, 0}},
                                             nullptr, 0, false));
    EXPECT_EQ(threads.GetCommandQueue().Size(), 1u);
    // One resource side per resource, one flush per resource.
    EXPECT_EQ(threads.GetResourceSide(a.Get()), threads.GetResourceSide(a.Get()));
    EXPECT_TRUE(threads.QueueFlushThumbnails(a.Get(), 5));
    // A different limit does not make a different flush: the one with limit 5 stays queued and
    // this one is refused.
    EXPECT_FALSE(threads.QueueFlushThumbnails(a.Get(), 7));
    EXPECT_FALSE(threads.QueueFlushThumbnails(nullptr, 7));
    EXPECT_TRUE(threads.IsFlushQueued(threads.GetResourceSide(a.Get()).get()));
    // Stopping with commands queued releases them without touching the running counts.
    threads.StopCachingThreads();
    EXPECT_EQ(threads.GetCommandQueue().Size(), 0u);
    // This counts reads in progress, not queued ones. No worker ever took the command, so the
    // count has to be 0 still.
    EXPECT_EQ(a->GetPendingThumbnailReads(), 0);
}

TEST(RenderingThreads, WorkerKeepsToOneResourceAndStreamAndBlanksOutsideTheSource) {
    const std::string root = (qc::test::TestRoot() / "same").string() + "/";
    CRenderingThreads threads;
    Recorder rec;
    rec.Attach(threads);
    // No duration: every item lies outside the source, so nothing is opened.
    auto a = MakeVideo(kMd5A), b = MakeVideo(kMd5B);
    auto requester = std::make_shared<CThumbnailRequester>();
    ASSERT_TRUE(
        threads.QueueReadThumbnails(root, a.Get(), requester, 0, {{100, 0}}, nullptr, 0, false));
    ASSERT_TRUE(
        threads.QueueReadThumbnails(root, b.Get(), requester, 0, {{200, 0}}, nullptr, 0, false));
    ASSERT_TRUE(
        threads.QueueReadThumbnails(root, a.Get(), requester, 0, {{300, 0}}, nullptr, 0, false));
    // The same resource on another stream gets no preference. This command therefore keeps its
    // place in the queue and runs after B's older one.
    ASSERT_TRUE(
        threads.QueueReadThumbnails(root, a.Get(), requester, 1, {{400, 0}}, nullptr, 0, false));
    // Runs the worker body on the test thread until the queue is empty, so the order is repeatable
    // and the traces can be read without locking.
    threads.CacheThreadFunc(nullptr);
    // After A's read the next read of A on stream 0 comes before the older one of B.
    EXPECT_EQ(rec.Times(), (std::vector<std::int32_t>{100, 300, 200, 400}));
    EXPECT_EQ(threads.GetOpenCount(), 0);
    EXPECT_TRUE(threads.IsIdle());
    for (const auto& t : rec.traces)
        EXPECT_EQ(t.origin, ThumbnailOrigin::Blank);
    // A blank is a ready entry whose pixels are zero, unlike a missing entry, for which the helper
    // returns nullopt.
    EXPECT_EQ(PixelAt(*a, 100), std::optional<std::uint32_t>(0u));
    EXPECT_EQ(a->GetPendingThumbnailReads(), 0);
    std::lock_guard lock(threads.FlagsLock());
    EXPECT_TRUE(threads.EditorUpdated());
    EXPECT_FALSE(threads.SourcePaneUpdated());
}

TEST(RenderingThreads, BeforeTheSyncOffsetIsBlankAndTheSourcePaneFlagFollowsTheTag) {
    CRenderingThreads threads;
    Recorder rec;
    rec.Attach(threads);
    // A source covering 1000 to 5000 ms whose medium does not exist: inside items fail to open.
    auto a = MakeVideo(kMd5A, 5000, 1000);
    a->m_strCachedFile = (qc::test::TestRoot() / "missing.mp4").string();
    auto b = MakeVideo(kMd5B);
    auto pane = std::make_shared<CThumbnailRequester>("SourcePane");
    const std::string root = (qc::test::TestRoot() / "sync").string() + "/";
    // One command carries both items, so the failure of the second also shows that the blank
    // already stored for the first is kept.
    ASSERT_TRUE(threads.QueueReadThumbnails(root, a.Get(), pane, 0, {{500, 0}, {2000, 0}}, nullptr,
                                            0, false));
    ASSERT_TRUE(threads.QueueReadThumbnails(root, b.Get(), pane, 0, {{10, 0}}, nullptr, 0, false));
    threads.CacheThreadFunc(nullptr);
    // 500 is before the sync offset: blank, no open. 2000 needs the medium, which fails: the
    // command is dropped and the next one is served.
    EXPECT_EQ(rec.Times(), (std::vector<std::int32_t>{500, 10}));
    // The attempt on the missing file is counted even though it fails; the blank items at 500 and
    // 10 add nothing.
    EXPECT_EQ(threads.GetOpenCount(), 1);
    EXPECT_EQ(PixelAt(*a, 500), std::optional<std::uint32_t>(0u));
    EXPECT_EQ(PixelAt(*a, 2000), std::nullopt);
    std::lock_guard lock(threads.FlagsLock());
    EXPECT_TRUE(threads.SourcePaneUpdated());
    EXPECT_FALSE(threads.EditorUpdated());
}

TEST(RenderingThreads, CachedFilesServeWithinToleranceAndBadOnesAreNotUsed) {
    const std::string root = (qc::test::TestRoot() / "disk").string() + "/";
    // Cached pictures lie in one folder per digest and stream, here stream 0, and each file name
    // is the time in milliseconds padded to ten digits.
    const std::string folder = root + "FileCache/Thumbnails/" + kMd5A + "_0/";
    fs::create_directories(folder);
    WritePng(folder + "0000001000.png", 0xFF3366CCu);
    // The name is a valid time that matches the request for 2000 exactly, so it is the content
    // that has to rule this file out.
    std::ofstream(folder + "0000002000.png") << "not a picture";
    std::ofstream(folder + "notes.txt") << "x";
    CRenderingThreads threads;
    Recorder rec;
    rec.Attach(threads);
    auto a = MakeVideo(kMd5A);
    auto requester = std::make_shared<CThumbnailRequester>();
    // 1040 with tolerance 50 accepts 990 to 1090, so the file for 1000 serves it. The second item
    // allows no deviation and has just the corrupt file to match.
    ASSERT_TRUE(threads.QueueReadThumbnails(root, a.Get(), requester, 0, {{1040, 50}, {2000, 0}},
                                            nullptr, 0, false));
    threads.CacheThreadFunc(nullptr);
    ASSERT_EQ(rec.traces.size(), 2u);
    EXPECT_EQ(rec.traces[0].origin, ThumbnailOrigin::Disk);
    EXPECT_EQ(rec.traces[0].found, 1000);
    EXPECT_EQ(rec.traces[0].file, folder + "0000001000.png");
    // The picture is stored under the time of the file, 1000, and not under the requested 1040.
    // The lookup uses tolerance 0, so it would miss an entry stored at 1040.
    EXPECT_EQ(PixelAt(*a, 1000), std::optional<std::uint32_t>(0xFF3366CCu));
    // The corrupt file is not taken; the item is made again (blank here: no duration).
    EXPECT_EQ(rec.traces[1].origin, ThumbnailOrigin::Blank);
}

// An animation resource is read through its description document: its frames, scaled to 128
// pixels wide, become thumbnails and PNG files like a video's.
TEST(RenderingThreads, AnimationFramesBecomeThumbnails) {
    const std::string root = (qc::test::TestRoot() / "animation").string() + "/";
    // Builds a one-colour frame whose picture is held in memory as an encoded PNG. The check
    // inside is an expectation because the fatal assertions of GoogleTest need a function
    // returning void.
    auto solid = [](std::uint32_t bgra) {
        std::vector<std::uint32_t> pixels(64 * 48, bgra);
        std::vector<std::uint8_t> png;
        EXPECT_TRUE(imgkit::EncodePng(reinterpret_cast<const std::uint8_t*>(pixels.data()), 64, 48,
                                      64 * 4, png));
        auto frame = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
        frame->m_bObjectInStream = 1;
        frame->m_Stream = MemoryStream::Create(std::string(png.begin(), png.end()));
        frame->m_nDrawSizeCX = frame->m_nImageSizeCX = 64;
        frame->m_nDrawSizeCY = frame->m_nImageSizeCY = 48;
        return frame;
    };
    struct TestAnimation : CResourceAnimation {
        TestAnimation() : CResourceAnimation(nullptr) { m_dSrcDuration = 500; }
    };
    auto animation = MyMem::TRefPtr<TestAnimation>::Adopt(new TestAnimation());
    animation->m_strMD5 = kMd5B;
    animation->m_nImageSizeCX = 64;
    animation->m_nImageSizeCY = 48;
    // At 10 frames per second one duration unit lasts 100 ms, so the 2 + 3 units below fill
    // exactly the 500 ms set as the source duration.
    animation->SetFrameRate(10);
    auto red = solid(0xFFFF0000u), blue = solid(0xFF0000FFu);
    red->m_nDuration = 2;  // 0 to 200 ms
    blue->m_nDuration = 3; // 200 to 500 ms
    animation->GetFrames() = {red, blue};
    CRenderingThreads threads;
    Recorder rec;
    rec.Attach(threads);
    auto requester = std::make_shared<CThumbnailRequester>();
    ASSERT_TRUE(threads.QueueReadThumbnails(root, animation.Get(), requester, 0,
                                            {{50, 0}, {300, 0}}, nullptr, 0, false));
    threads.CacheThreadFunc(nullptr);
    ASSERT_EQ(rec.traces.size(), 2u);
    const std::string folder = root + "FileCache/Thumbnails/" + kMd5B + "_0/";
    // The files are named after the requested times, 50 and 300, not after the starts of the
    // frames that cover them, 0 and 200.
    for (const auto& [trace, name] :
         {std::pair(rec.traces[0], "0000000050.png"), std::pair(rec.traces[1], "0000000300.png")}) {
        EXPECT_EQ(trace.origin, ThumbnailOrigin::Decode);
        EXPECT_EQ(trace.file, folder + name);
        EXPECT_TRUE(fs::exists(folder + name));
    }
    // Both items belong to one command and share a single opening of the animation.
    EXPECT_EQ(threads.GetOpenCount(), 1);
    EXPECT_EQ(PixelAt(*animation, 50), std::optional<std::uint32_t>(0xFFFF0000u));
    EXPECT_EQ(PixelAt(*animation, 300), std::optional<std::uint32_t>(0xFF0000FFu));
    library::TimelineThumbnailRef ready;
    ASSERT_TRUE(
        animation->GetTimelineThumbnails().FindCachedFrameNear(0, 50, 0, &ready, nullptr, false));
    ASSERT_TRUE(ready);
    EXPECT_EQ(std::pair(ready->width, ready->height), std::pair(128, 96));
}

TEST(RenderingThreads, NoDiskCacheForABadDigestOrAnUnwritableFolder) {
    // A digest that is not 32 hexadecimal digits builds no path; a cache root that is a file
    // leaves the thumbnails in memory.
    const fs::path file = qc::test::TestRoot() / "plain-file";
    std::ofstream(file) << "x";
    // The first case has a usable root but a digest full of path steps; the second has a good
    // digest, but no folder can be created below a plain file. In both the blank must still reach
    // memory.
    for (const auto& [md5, root] : {std::pair<std::string, std::string>{
                                        "../../x", (qc::test::TestRoot() / "bad").string() + "/"},
                                    {kMd5A, file.string() + "/"}}) {
        CRenderingThreads threads;
        Recorder rec;
        rec.Attach(threads);
        auto a = MakeVideo(md5);
        auto requester = std::make_shared<CThumbnailRequester>();
        ASSERT_TRUE(threads.QueueReadThumbnails(root, a.Get(), requester, 0, {{100, 0}}, nullptr, 0,
                                                false));
        threads.CacheThreadFunc(nullptr);
        ASSERT_EQ(rec.traces.size(), 1u) << md5;
        EXPECT_EQ(PixelAt(*a, 100), std::optional<std::uint32_t>(0u)) << md5;
    }
    // The root folder itself must not appear either, which shows that the bad digest stopped the
    // disk cache before a directory was created.
    EXPECT_FALSE(fs::exists(qc::test::TestRoot() / "bad"));
    EXPECT_FALSE(fs::exists(qc::test::TestRoot() / "x"));
}

TEST(RenderingThreads, HiddenStripDropsTheRestAndTheSameCommands) {
    CRenderingThreads threads;
    Recorder rec;
    rec.Attach(threads);
    auto a = MakeVideo(kMd5A);
    auto requester = std::make_shared<CThumbnailRequester>();
    // Set before the worker starts. The worker still finishes the item at 100, then gives up 200
    // and 300 of the same command and removes the queued command for 400.
    requester->m_StripHidden = true;
    const std::string root = (qc::test::TestRoot() / "hidden").string() + "/";
    ASSERT_TRUE(threads.QueueReadThumbnails(root, a.Get(), requester, 0,
                                            {{100, 0}, {200, 0}, {300, 0}}, nullptr, 0, false));
    ASSERT_TRUE(
        threads.QueueReadThumbnails(root, a.Get(), requester, 0, {{400, 0}}, nullptr, 0, false));
    threads.CacheThreadFunc(nullptr);
    EXPECT_EQ(rec.Times(), (std::vector<std::int32_t>{100}));
    EXPECT_EQ(threads.GetCommandQueue().Size(), 0u);
    // The dropped items are no longer pending, so they can be asked for again.
    auto& cache = a->GetTimelineThumbnails();
    // A pending entry would be found here even without a picture, so a false result proves that
    // the mark was removed.
    for (std::int32_t t : {200, 300, 400})
        EXPECT_FALSE(cache.FindCachedFrameNear(0, t, 0, nullptr, nullptr, false)) << t;
    EXPECT_EQ(a->GetPendingThumbnailReads(), 0);
}

TEST(RenderingThreads, OutOfViewRequestsAreCancelled) {
    CRenderingThreads threads;
    auto a = MakeVideo(kMd5A);
    auto requester = std::make_shared<CThumbnailRequester>();
    auto other = std::make_shared<CThumbnailRequester>();
    ASSERT_TRUE(threads.QueueReadThumbnails("/r/", a.Get(), requester, 0, {{100, 0}, {150, 0}},
                                            nullptr, 0, false));
    // 4810 is 190 away from the centre 5000: outside the visible half-width of 100, but inside the
    // doubled one, 4800 to 5200, so this command survives.
    ASSERT_TRUE(
        threads.QueueReadThumbnails("/r/", a.Get(), requester, 0, {{4810, 0}}, nullptr, 0, false));
    ASSERT_TRUE(
        threads.QueueReadThumbnails("/r/", a.Get(), other, 0, {{110, 0}}, nullptr, 0, false));
    // In view: 5000 ± 100, near it: 5000 ± 200.
    threads.CancelOutOfViewRequests(threads.GetResourceSide(a.Get()).get(), requester.get(), 0,
                                    {{5000, 100}});
    // Left are the command for 4810 and the other requester's command for 110, which is far out of
    // view but is not covered by this requester's cancellation.
    EXPECT_EQ(threads.GetCommandQueue().Size(), 2u);
    auto& cache = a->GetTimelineThumbnails();
    EXPECT_FALSE(cache.FindCachedFrameNear(0, 150, 0, nullptr, nullptr, false));
    EXPECT_TRUE(cache.FindCachedFrameNear(0, 4810, 0, nullptr, nullptr, false));
    EXPECT_TRUE(cache.FindCachedFrameNear(0, 110, 0, nullptr, nullptr, false));
    EXPECT_EQ(a->GetPendingThumbnailReads(), 0);
}

TEST(RenderingThreads, PausedWorkersTakeOnlyReadsAndFlushTrimsMemory) {
    // The limit is shared by the whole process, so it is saved here and put back for the tests
    // that follow.
    const std::int32_t limit = library::GetThumbnailResourceLimit();
    library::SetThumbnailResourceLimit(2);
    CRenderingThreads threads;
    Recorder rec;
    rec.Attach(threads);
    auto a = MakeVideo(kMd5A), b = MakeVideo(kMd5B);
    auto requester = std::make_shared<CThumbnailRequester>();
    const std::string root = (qc::test::TestRoot() / "pause").string() + "/";
    ASSERT_TRUE(threads.QueueReadThumbnails(
        root, a.Get(), requester, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, nullptr, 0, false));
    ASSERT_TRUE(threads.QueueFlushThumbnails(a.Get(), 0));
    ASSERT_TRUE(
        threads.QueueReadThumbnails(root, b.Get(), requester, 0, {{9, 0}}, nullptr, 0, false));
    threads.PauseCaching();
    // The pass ends with the flush still queued. The read of B, queued behind the flush, is taken
    // past it, so a waiting flush does not hold up reads.
    threads.CacheThreadFunc(nullptr);
    EXPECT_EQ(rec.Times(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 9}));
    EXPECT_TRUE(threads.IsFlushQueued(threads.GetResourceSide(a.Get()).get()));
    threads.ResumeCaching();
    // The flush keeps max(its limit, the resource limit) ready frames.
    threads.CacheThreadFunc(nullptr);
    // Restored after the second pass, because the flush takes the larger of its own limit 0 and
    // this limit 2 when it runs. Five ready frames are thereby cut to two.
    library::SetThumbnailResourceLimit(limit);
    EXPECT_FALSE(threads.IsFlushQueued(threads.GetResourceSide(a.Get()).get()));
    int ready = 0;
    for (const auto& e : a->GetTimelineThumbnails().GetMemoryEntries())
        ready += e->IsReady() ? 1 : 0;
    EXPECT_EQ(ready, 2);
}

TEST(RenderingThreads, FlushWaitsForRunningReadsAndEndsOnStop) {
    CRenderingThreads threads;
    auto a = MakeVideo(kMd5A);
    // Raised by hand, and no worker will lower it, so the flush cannot get past its wait without
    // the stop.
    a->PendingThumbnailReadCount() = 1; // a read runs on another worker
    ASSERT_TRUE(threads.QueueFlushThumbnails(a.Get(), 0));
    // A real worker is needed here because the stop must come from another thread. Once the queue
    // is empty, the worker has taken the flush, and the time measured below covers the stop alone.
    ASSERT_EQ(threads.StartCachingThreads(1), 1);
    // The worker waits (20 ms steps); the stop ends the wait well before its 2 s bound.
    while (threads.GetCommandQueue().Size() != 0)
        std::this_thread::yield();
    const auto begin = std::chrono::steady_clock::now();
    threads.StopCachingThreads();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1000));
    a->PendingThumbnailReadCount() = 0;
}

// A peak job that answers as told and counts the running computations of its object.
class FakePeakJob : public IWavePeakJob {
public:
    // The result follows the job contract: 0 failed, 1 done, 2 stopped.
    FakePeakJob(std::int32_t result, bool sourcePane) : m_Result(result), m_Pane(sourcePane) {}
    std::atomic<std::int32_t>* GetRunningPeakComputations() override { return &m_Running; }
    std::int32_t Compute(CWavePeakCommand&, audio::WaveformJobOwner& owner,
                         const std::atomic<std::int32_t>* stopWord) override {
        // Notes the pause but does not wait for it. A job that waited would block the test thread,
        // which is also the one that would have to resume.
        m_SawPause = owner.PauseA.load() > 0 || owner.PauseB.load() > 0;
        // The stop word may be null, which counts as not stopped.
        m_SawStop = stopWord && stopWord->load() != 0;
        ++m_Computed;
        return m_Result;
    }
    void HideWaveform() override { m_Hidden = true; }
    bool IsSourcePane() const override { return m_Pane; }
    std::atomic<std::int32_t> m_Running{0};
    std::int32_t m_Result;
    bool m_Pane;
    bool m_Hidden = false, m_SawPause = false, m_SawStop = false;
    int m_Computed = 0;
};

TEST(RenderingThreads, PeakJobsRunThroughTheInstalledMaker) {
    CRenderingThreads threads;
    auto a = MakeVideo(kMd5A);
    auto failing = std::make_shared<FakePeakJob>(0, true);
    auto done = std::make_shared<FakePeakJob>(1, false);
    CBaseObject failingObject, doneObject;
    // Both commands share the resource side and the track, so the object is what tells them apart
    // when the queue looks for an equal command.
    threads.SetWavePeakJobMaker([&](CBaseObject* object) -> std::unique_ptr<CWavePeakCommand> {
        auto command = MakeWavePeakCommand();
        command->m_Resource = threads.GetResourceSide(a.Get());
        command->m_Track = 0;
        command->m_Object = object == &failingObject
                                ? std::shared_ptr<IThreadCommandObject>(failing)
                                : std::shared_ptr<IThreadCommandObject>(done);
        return command;
    });
    // The maker above would build a command for null as well, so the refusal comes from the
    // queueing call itself.
    EXPECT_FALSE(threads.QueueWavePeak(nullptr));
    EXPECT_TRUE(threads.QueueWavePeak(&failingObject));
    EXPECT_FALSE(threads.QueueWavePeak(&failingObject)); // an equal command is queued
    EXPECT_TRUE(threads.QueueWavePeak(&doneObject));
    threads.PauseWaveforms();
    // While caching is paused the peaks stay queued.
    threads.PauseCaching();
    threads.CacheThreadFunc(nullptr);
    EXPECT_EQ(threads.GetCommandQueue().Size(), 2u);
    threads.ResumeCaching();
    // Caching runs again but the waveform pause is still on. The worker starts the jobs all the
    // same, since waiting on that pause is left to the job.
    threads.CacheThreadFunc(nullptr);
    EXPECT_EQ(failing->m_Computed, 1);
    EXPECT_TRUE(failing->m_SawPause); // the waveform pause reaches the job
    EXPECT_FALSE(failing->m_SawStop);
    EXPECT_TRUE(failing->m_Hidden); // a failed computation hides the waveform
    EXPECT_FALSE(done->m_Hidden);
    // The running count must return to 0 after a failure as well as after a success.
    EXPECT_EQ(failing->m_Running.load(), 0);
    EXPECT_EQ(done->m_Running.load(), 0);
    std::lock_guard lock(threads.FlagsLock());
    // The source pane flag can come only from the failing job, so a failure also asks for a
    // redraw; the other job sets the editor flag.
    EXPECT_TRUE(threads.SourcePaneUpdated());
    EXPECT_TRUE(threads.EditorUpdated());
}

TEST(RenderingThreads, WorkersAndRequestsRunTogether) {
    // Three workers read four resources (one served from disk) while this thread keeps asking,
    // cancelling and flushing; at the end nothing is queued, running or left pending.
    const std::string root = (qc::test::TestRoot() / "together").string() + "/";
    const std::string folder = root + "FileCache/Thumbnails/" + kMd5A + "_0/";
    fs::create_directories(folder);
    // Twenty files, for 0 to 1900 ms. The padding fills up to ten digits: 700 gets seven zeros in
    // front.
    for (int t = 0; t < 2000; t += 100)
        WritePng(folder + std::string(10 - std::to_string(t).size(), '0') + std::to_string(t) +
                     ".png",
                 0xFF102030u);
    CRenderingThreads threads;
    std::vector<TestVideoRef> videos{MakeVideo(kMd5A), MakeVideo(kMd5B),
                                     MakeVideo("00000000000000000000000000000001"),
                                     MakeVideo("00000000000000000000000000000002")};
    auto requester = std::make_shared<CThumbnailRequester>();
    ASSERT_EQ(threads.StartCachingThreads(3), 1);
    for (int round = 0; round < 200; ++round) {
        TestVideo& v = *videos[std::size_t(round % 4)];
        Items items;
        // Each round asks for five new times, from 0 to 4 in round 0 up to 995 to 999 in round
        // 199. Of the first video's times, 0, 100 and so on up to 900 match a file exactly; the
        // others end up blank.
        for (int i = 0; i < 5; ++i)
            items.emplace_back((round * 5 + i) % 2000, 0);
        threads.QueueReadThumbnails(root, &v, requester, 0, items, nullptr, 0, false);
        // The kept range is round ± 100 while the items start at round * 5. In round 21 the items
        // 105 to 109 lie within -79 to 121 and stay; in round 28 the items 140 to 144 lie beyond
        // 128, so the request is cancelled unless a worker has already taken it.
        if (round % 7 == 0)
            threads.CancelOutOfViewRequests(threads.GetResourceSide(&v).get(), requester.get(), 0,
                                            {{round % 2000, 50}});
        if (round % 11 == 0)
            threads.QueueFlushThumbnails(&v, 3);
    }
    // The time limit turns a hang into a failed check below instead of a test that never ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!threads.IsIdle() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(threads.IsIdle());
    // The workers are gone before the caches are walked, so the entries cannot change during the
    // loop.
    threads.StopCachingThreads();
    for (auto& v : videos) {
        EXPECT_EQ(v->GetPendingThumbnailReads(), 0);
        for (const auto& e : v->GetTimelineThumbnails().GetMemoryEntries())
            EXPECT_TRUE(e->IsReady()) << e->time;
    }
}

} // namespace
} // namespace qc
