#include "base/threads/ThreadCommands.h"

#include <gtest/gtest.h>

#include <set>

namespace qc {
namespace {

using Positions = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A video resource (or, with video false, another kind) whose thumbnail cache holds the listed
// times.
class Resource : public IThreadCommandResource {
public:
    explicit Resource(bool video = true, std::set<int> cached = {})
        : m_video(video), m_cached(std::move(cached)) {}
    std::atomic<std::int32_t>* GetRunningThumbnailReads() override {
        return m_video ? &reads : nullptr;
    }
    Positions MarkMissingThumbnails(const Positions& positions) override {
        Positions missing;
        for (const auto& p : positions)
            if (!m_cached.count(p.first)) {
                missing.push_back(p);
                m_cached.insert(p.first); // marked as requested
            }
        return missing;
    }
    std::atomic<std::int32_t> reads{0};

private:
    bool m_video;
    std::set<int> m_cached;
};

class Object : public IThreadCommandObject {
public:
    std::atomic<std::int32_t>* GetRunningPeakComputations() override { return &peaks; }
    std::atomic<std::int32_t> peaks{0};
};

std::unique_ptr<CWavePeakCommand> WavePeak(std::shared_ptr<Resource> resource,
                                           std::shared_ptr<Object> object, int track) {
    auto command = MakeWavePeakCommand();
    command->m_Resource = resource;
    command->m_Object = object;
    command->m_Track = track;
    return command;
}

TEST(ThreadCommands, MakersBuildEmptyRecords) {
    auto read = MakeReadThumbnailsCommand();
    EXPECT_EQ(read->m_Kind, kCommandReadThumbnails);
    EXPECT_EQ(read->m_Flag, 1);
    EXPECT_FALSE(read->m_Resource);
    EXPECT_TRUE(read->m_Positions.empty());
    EXPECT_EQ(MakeFlushThumbnailsCommand()->m_Kind, kCommandFlushThumbnails);
    EXPECT_EQ(MakeWavePeakCommand()->m_Kind, kCommandWavePeak);
}

TEST(ThreadCommands, ReadRequestsOnlyMissingThumbnails) {
    CThreadCommandQueue queue;
    auto resource = std::make_shared<Resource>(true, std::set<int>{0, 40});
    std::atomic<std::int32_t> storyboard{1};
    EXPECT_FALSE(queue.RequestReadThumbnails(resource, 0, nullptr, {{0, 5}, {40, 5}}, "/data/",
                                             &storyboard, 10));
    EXPECT_EQ(queue.Size(), 0u); // all cached: no command
    EXPECT_TRUE(queue.RequestReadThumbnails(resource, 1, nullptr, {{0, 5}, {80, 5}, {120, 5}},
                                            "/data/", &storyboard, 300));
    ASSERT_EQ(queue.Size(), 1u);
    auto taken = queue.Take();
    auto* read = static_cast<CReadThumbnailsCommand*>(taken.get());
    EXPECT_EQ(read->m_Positions, (Positions{{80, 5}, {120, 5}}));
    EXPECT_EQ(read->m_Limit, 300);
    EXPECT_EQ(read->m_Track, 1);
    EXPECT_EQ(resource->reads.load(), 1); // raised when taken
    taken.reset();
    EXPECT_EQ(resource->reads.load(), 0); // lowered when deleted
}

TEST(ThreadCommands, OneFlushPerResource) {
    CThreadCommandQueue queue;
    auto resource = std::make_shared<Resource>();
    EXPECT_TRUE(queue.RequestFlushThumbnails(resource, 10));
    EXPECT_FALSE(queue.RequestFlushThumbnails(resource, 500));
    EXPECT_EQ(queue.Size(), 1u);
    auto flush = queue.Take();
    EXPECT_EQ(static_cast<CFlushThumbnailsCommand*>(flush.get())->m_Limit,
              120); // the larger with the setting
}

TEST(ThreadCommands, WavePeakRules) {
    CThreadCommandQueue queue;
    auto resource = std::make_shared<Resource>();
    auto object = std::make_shared<Object>();
    object->peaks = 1; // being computed
    EXPECT_FALSE(queue.RequestWavePeak(WavePeak(resource, object, 0)));
    EXPECT_EQ(object->peaks.load(), 1); // the dropped record lowered nothing
    object->peaks = 0;
    EXPECT_FALSE(queue.RequestWavePeak(WavePeak(resource, object, -1)));
    EXPECT_FALSE(queue.RequestWavePeak(WavePeak(nullptr, object, 0)));
    EXPECT_TRUE(queue.RequestWavePeak(WavePeak(resource, object, 0)));
    EXPECT_FALSE(queue.RequestWavePeak(WavePeak(resource, object, 0))); // an equal one is queued
    EXPECT_TRUE(queue.RequestWavePeak(WavePeak(resource, object, 1)));
    EXPECT_EQ(object->peaks.load(), 0);
    auto taken = queue.Take();
    EXPECT_EQ(object->peaks.load(), 1);
    taken.reset();
    EXPECT_EQ(object->peaks.load(), 0);
    queue.Clear(); // the queued one never raised the count
    EXPECT_EQ(object->peaks.load(), 0);
}

TEST(ThreadCommands, ClearedResourceReferenceLowersNothing) {
    auto resource = std::make_shared<Resource>();
    resource->reads = 2;
    auto read = MakeReadThumbnailsCommand();
    read->m_Resource = resource;
    read->m_Resource.reset();
    read.reset();
    EXPECT_EQ(resource->reads.load(), 2);
    // A resource that is not a video resource takes no part in the count.
    auto other = std::make_shared<Resource>(false);
    auto second = MakeReadThumbnailsCommand();
    second->m_Resource = other;
    second.reset();
    // Shutdown clears the references of queued commands before deleting them.
    CThreadCommandQueue queue;
    ASSERT_TRUE(queue.RequestReadThumbnails(resource, 0, nullptr, {{1, 1}}, "", nullptr, 0));
    queue.Clear();
    EXPECT_EQ(resource->reads.load(), 2);
    EXPECT_EQ(resource.use_count(), 1);
}

TEST(ThreadCommands, TakingPrefersTheResourceJustRead) {
    CThreadCommandQueue queue;
    auto busy = std::make_shared<Resource>(), idle = std::make_shared<Resource>();
    auto object = std::make_shared<Object>();
    ASSERT_TRUE(queue.RequestWavePeak(WavePeak(idle, object, 0)));
    ASSERT_TRUE(queue.RequestReadThumbnails(busy, 0, nullptr, {{1, 1}}, "", nullptr, 0));
    ASSERT_TRUE(queue.RequestReadThumbnails(busy, 0, nullptr, {{2, 1}}, "", nullptr, 0));
    ASSERT_TRUE(queue.RequestReadThumbnails(idle, 0, nullptr, {{3, 1}}, "", nullptr, 0));
    auto first = queue.Take(); // the first read whose resource has no running read
    EXPECT_EQ(first->m_Resource, busy);
    EXPECT_EQ(busy->reads.load(), 1);
    auto second = queue.Take(); // busy is being read: the idle resource's read comes first
    EXPECT_EQ(second->m_Resource, idle);
    auto third = queue.Take(busy.get(), 0); // after a read of busy, its next read is preferred
    EXPECT_EQ(third->m_Resource, busy);
    EXPECT_EQ(busy->reads.load(), 2);
    queue.Pause();
    EXPECT_FALSE(queue.Take()); // while paused only reads are taken
    queue.Resume();
    auto last = queue.Take();
    EXPECT_EQ(last->m_Kind, kCommandWavePeak);
    EXPECT_FALSE(queue.Take());
}

} // namespace
} // namespace qc
