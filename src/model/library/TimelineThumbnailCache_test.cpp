/*
 * Exercises the timeline thumbnail cache through its calls: lookup by stream and time, storing,
 * trimming and removing entries in memory, and the index of frame times on disk. Fill seeds a
 * cache and Times prints its memory list in order, so an expected string such as "2p 3r" states
 * order, time and state at once. The resource limit is set by a free function and outlives a
 * single cache, so the test that changes it sets 120 at its end. The last test runs a painter
 * against two storing threads.
 */
#include "model/library/TimelineThumbnailCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qc::library;

// Two rows of two 4-byte pixels, 8 bytes a row. The bytes differ so that a test can tell which one
// it reads; the first is 1.
const std::uint8_t kPixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const ThumbnailBitmap kFrame{kPixels, 2, 2, 8, 32};

// With ready false the entry stays pending, without a picture.
struct Item {
    int stream;
    int time;
    bool ready;
};

// A cache holding the items in order (least recently used first).
void Fill(TimelineThumbnailCache& cache, const std::vector<Item>& items) {
    for (const Item& item : items) {
        // The lock covers both steps of an item, so StoreThumbnailFrame runs here with the lock
        // already held by this thread, while other tests call it without.
        std::lock_guard lock(cache.MemoryLock());
        cache.AddPendingThumbnail(item.stream, item.time);
        if (item.ready)
            cache.StoreThumbnailFrame(item.stream, item.time, item.time, kFrame, false, nullptr, 0,
                                      false);
    }
}

std::string Times(TimelineThumbnailCache& cache) {
    std::string out;
    // One ready entry at 100 followed by a pending one at 200 prints "100r 200p"; an empty cache
    // prints an empty string.
    for (const TimelineThumbnailRef& e : cache.GetMemoryEntries())
        out += (out.empty() ? "" : " ") + std::to_string(e->time) + (e->IsReady() ? "r" : "p");
    return out;
}

TEST(TimelineThumbnailCache, Lookups) {
    // clang-format off
    const struct {
        const char* what;
        std::vector<Item> items;
        // The tolerance is inclusive: a ready entry at 90 still answers 100 with tolerance 10. It
        // also wins there over a pending entry at 105, though that one is nearer.
        int stream, time, tolerance;
        bool askReady, askPending;
        // Can be true with nothing handed out: when only the ready output is asked for and a
        // pending entry matches, the call reports a hit and leaves ready empty.
        bool found;
        const char* readyTime;   // the time handed out, or "-"
        const char* pendingTime;
    } cases[] = {
        {"tolerance 0 exact",        {{0, 100, true}},                  0, 100, 0,  true, true,  true,  "100", "-"},
        {"tolerance 0 off by one",   {{0, 100, true}},                  0, 101, 0,  true, true,  false, "-",   "-"},
        {"another stream",           {{0, 100, true}},                  1, 100, 50, true, true,  false, "-",   "-"},
        {"nearest ready",            {{0, 100, true}, {0, 130, true}},  0, 120, 50, true, true,  true,  "130", "-"},
        {"ready outside, pending in",{{0, 100, true}, {0, 200, false}}, 0, 190, 20, true, true,  true,  "-",   "200"},
        {"pending, only ready out",  {{0, 200, false}},                 0, 200, 0,  true, false, true,  "-",   "-"},
        {"ready within beats pending",{{0, 105, false}, {0, 90, true}}, 0, 100, 10, true, true,  true,  "90",  "-"},
        {"empty",                    {},                                0, 0,   99, true, true,  false, "-",   "-"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A new cache for each row, so that no entry of an earlier row can match.
        TimelineThumbnailCache cache;
        Fill(cache, c.items);
        // Both outputs start out holding an unrelated entry. If the lookup failed to clear them,
        // the comparison below would see a number instead of "-".
        TimelineThumbnailRef ready = TimelineThumbnailCache::CreateTimelineThumbnail(0, -1);
        TimelineThumbnailRef pending = TimelineThumbnailCache::CreateTimelineThumbnail(0, -1);
        EXPECT_EQ(cache.FindCachedFrameNear(c.stream, c.time, c.tolerance,
                                            c.askReady ? &ready : nullptr,
                                            c.askPending ? &pending : nullptr, false),
                  c.found)
            << c.what;
        auto shown = [](const TimelineThumbnailRef& e) {
            return e ? std::to_string(e->time) : std::string("-");
        };
        EXPECT_EQ(shown(ready), c.readyTime) << c.what << ": outputs are released first";
        // When pending was not passed, it still holds its starting entry and has nothing to
        // compare.
        if (c.askPending) {
            EXPECT_EQ(shown(pending), c.pendingTime) << c.what;
        }
    }
}

TEST(TimelineThumbnailCache, TiesGoToTheMoreRecentAndHitsMoveToTheEnd) {
    TimelineThumbnailCache cache;
    // 90 and 110 are both 10 away from 100; 110 stands later in the list and therefore counts as
    // more recent.
    Fill(cache, {{0, 90, true}, {0, 110, true}, {0, 500, true}});
    TimelineThumbnailRef ready;
    ASSERT_TRUE(cache.FindCachedFrameNear(0, 100, 10, &ready, nullptr, false));
    EXPECT_EQ(ready->time, 110);
    EXPECT_EQ(ready->GetRefCount(), 2) << "the output holds its own reference";
    EXPECT_EQ(Times(cache), "90r 110r 500r") << "no move asked";
    // Only 90 is within 10 of 95, since 110 is 15 away. With the last argument true the hit goes
    // to the end of the list.
    ASSERT_TRUE(cache.FindCachedFrameNear(0, 95, 10, &ready, nullptr, true));
    EXPECT_EQ(Times(cache), "110r 500r 90r");
    ASSERT_TRUE(cache.FindCachedFrameNear(0, 110, 0, nullptr, nullptr, true));
    EXPECT_EQ(Times(cache), "110r 500r 90r") << "nothing handed out, nothing moved";
    // The lookup without outputs left ready alone, so it still refers to the entry at 90 with the
    // bytes of kFrame.
    EXPECT_EQ(ready->pixels[0], 1);
    EXPECT_EQ(ready->rowBytes, 8);
}

TEST(TimelineThumbnailCache, StoringTrimmingAndRemoving) {
    // Flushing keeps at least as many ready entries as this limit, so it has to be 0 for the small
    // counts below to decide.
    SetThumbnailResourceLimit(0);
    {
        TimelineThumbnailCache cache;
        Fill(cache, {{0, 1, true}, {0, 2, false}, {0, 3, true}, {0, 4, true}});
        {
            // Trimming is called with the memory lock held by the caller.
            std::lock_guard lock(cache.MemoryLock());
            cache.TrimMemoryThumbnails(2);
        }
        // Three entries are ready and two may stay, so the oldest ready one, 1, goes. The pending
        // 2 is older than 3 but is neither counted nor dropped.
        EXPECT_EQ(Times(cache), "2p 3r 4r");
        {
            std::lock_guard lock(cache.MemoryLock());
            cache.TrimMemoryThumbnails(0);
        }
        EXPECT_EQ(Times(cache), "2p");
    }
    {
        // The still-wanted flag at 0 changes nothing.
        TimelineThumbnailCache cache;
        Fill(cache, {{0, 1000, false}});
        // The frame is asked for at 1000 but decoded at 990, which makes the two times
        // distinguishable in the results.
        std::atomic<std::int32_t> wanted{0};
        cache.StoreThumbnailFrame(0, 1000, 990, kFrame, true, &wanted, 0, true);
        EXPECT_EQ(Times(cache), "1000p");
        EXPECT_TRUE(cache.GetDiskTimes(0).empty());
        // Wanted: the pending entry takes the actual time and the frame; the disk index the time.
        wanted = 1;
        cache.StoreThumbnailFrame(0, 1000, 990, kFrame, true, &wanted, 0, false);
        EXPECT_EQ(Times(cache), "990r");
        // A second store at the same time adds no entry and no duplicate disk time.
        cache.StoreThumbnailFrame(0, 990, 990, kFrame, true, nullptr, 0, false);
        EXPECT_EQ(Times(cache), "990r");
        EXPECT_EQ(cache.GetDiskTimes(0), std::vector<std::int32_t>{990});
        // A bitmap without pixels leaves the entry pending.
        Fill(cache, {{0, 5, false}});
        cache.StoreThumbnailFrame(0, 5, 5, ThumbnailBitmap{}, false, nullptr, 0, false);
        EXPECT_EQ(Times(cache), "990r 5p");
    }
    {
        TimelineThumbnailCache cache;
        Fill(cache, {{0, 10, true}, {1, 10, false}, {0, 20, false}, {0, 30, true}, {0, 10, false}});
        // The last argument is the index of the first pair used, so 30 survives. Time 10 takes the
        // ready and the pending entry of stream 0, time 20 its pending one, and -1 matches
        // nothing.
        cache.RemoveThumbnailsAtTimes(0, {{30, 0}, {10, 5}, {-1, 0}, {20, 0}}, 1);
        EXPECT_EQ(Times(cache), "10p 30r") << "stream 1 stays, the first pair is skipped";

        // Flush: the larger of the limit and the count, or the wanted count.
        Fill(cache, {{0, 40, true}, {0, 50, true}});
        // The list is now 10p 30r 40r 50r. The larger of limit 0 and count 2 is 2, so 30 is
        // dropped.
        cache.FlushMemoryThumbnails(2);
        EXPECT_EQ(Times(cache), "10p 40r 50r");
        cache.AddWantedCount(1);
        // The exchange returns the count gathered so far and puts 1 in its place, which the flush
        // without an argument then uses.
        EXPECT_EQ(cache.ExchangeWantedCount(1), 1);
        cache.FlushMemoryThumbnails();
        EXPECT_EQ(Times(cache), "10p 50r");
        // Now the limit is the larger value: 5 against a count of 0, so both ready entries stay.
        SetThumbnailResourceLimit(5);
        Fill(cache, {{0, 60, true}});
        cache.FlushMemoryThumbnails(0);
        EXPECT_EQ(Times(cache), "10p 50r 60r");
        // Clearing drops pending entries too, unlike trimming to 0.
        cache.ClearMemoryThumbnails();
        EXPECT_EQ(Times(cache), "");
    }
    // Later tests in the same process run with this limit; the threaded one expects no more than
    // 120 ready entries.
    SetThumbnailResourceLimit(120);
}

TEST(TimelineThumbnailCache, EntryImagesAreStoredTopDown) {
    std::vector<std::uint8_t> bottomUp = {9, 9, 9, 9, 1, 1, 1, 1}; // two rows of one pixel
    TimelineThumbnailRef entry = TimelineThumbnailCache::CreateTimelineThumbnail(0, 0);
    // The phase has twelve steps, 0 to 11, matching the modulo in the painter thread below.
    EXPECT_GE(entry->placeholderPhase, 0);
    EXPECT_LE(entry->placeholderPhase, 11);
    // The pointer names the last row in memory and the stride is -4, so the top row is the ones
    // and the next, four bytes back, the nines. The stored copy must hold them in that order.
    AssignThumbnailImage(*entry, ThumbnailBitmap{&bottomUp[4], 1, 2, -4, 32});
    ASSERT_TRUE(entry->IsReady());
    EXPECT_EQ(entry->pixels, entry->imageBuffer.get() + 4) << "one spare row above";
    EXPECT_EQ(entry->pixels[0], 1);
    EXPECT_EQ(entry->pixels[4], 9);
    // Releasing takes the picture from the entry, while the entry itself stays usable.
    ReleaseThumbnailImage(*entry);
    EXPECT_FALSE(entry->IsReady());
    EXPECT_EQ(entry->width, 0);
}

// Times come from the leading digits of a name: "12ab.png" gives 12, a name without digits gives
// 0, and a number beyond 32 bits ends at 2147483647.
TEST(TimelineThumbnailCache, NamesAndFolders) {
    const std::string md5 = "0123456789abcdef0123456789ABCDEF";
    EXPECT_EQ(MakeThumbnailFolder("/data/", md5, 0), "/data/FileCache/Thumbnails/" + md5 + "_0/");
    EXPECT_EQ(MakeThumbnailFileName("/x/", 12345), "/x/0000012345.png");
    // A climbing path, an empty name, 32 characters ending in a slash, and 33 hex digits: the name
    // must be exactly 32 hex digits, in either case, before it becomes part of a path.
    for (const char* bad :
         {"../../x", "", "0123456789abcdef0123456789abcde/", "0123456789abcdef0123456789abcdef0"})
        EXPECT_FALSE(MakeThumbnailFolder("/data/", bad, 0)) << bad;
    // clang-format off
    const struct { const char* name; std::int32_t time; } names[] = {
        {"0000012345.png", 12345}, {"frame.png", 0}, {"99999999999.png", 2147483647},
        {"12ab.png", 12}, {"", 0},
    };
    // clang-format on
    for (const auto& n : names)
        EXPECT_EQ(ThumbnailTimeOfName(n.name), n.time) << n.name;
}

TEST(TimelineThumbnailCache, DiskIndex) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("qc_thumbs_" + std::to_string(::getpid()));
    const fs::path folder =
        root / "FileCache" / "Thumbnails" / "0123456789abcdef0123456789abcdef_0";
    fs::create_directories(folder / "00000000777.png"); // a folder is no frame
    for (const char* name : {"0000001000.png", "0000001200.PNG", "cover.png", "0000001100.jpg",
                             "99999999999.png", "notes.txt"})
        std::ofstream(folder / name) << "x";
    // A link with a valid frame name is not indexed either: 1300 is missing from the expected
    // times.
    fs::create_symlink(folder / "0000001000.png", folder / "0000001300.png");
    const std::string path = folder.string() + "/";

    TimelineThumbnailCache cache;
    std::atomic<std::int32_t> off{0};
    cache.ScanThumbnailFolder(0, path, &off);
    EXPECT_TRUE(cache.GetDiskTimes(0).empty()) << "not wanted: not scanned";
    cache.ScanThumbnailFolder(0, path, nullptr);
    std::vector<std::int32_t> times = cache.GetDiskTimes(0);
    // Directory iteration has no fixed order, so the times are sorted before comparing.
    std::sort(times.begin(), times.end());
    // 0 comes from cover.png and the largest value from the overlong number. The extension matches
    // in either case, while .jpg and .txt files are passed over.
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 1000, 1200, 2147483647}));

    std::int32_t found = -1;
    // 1000 is 90 away and inside the tolerance; 1200 is 110 away and outside it.
    EXPECT_TRUE(cache.FindDiskFrameNear(0, 1090, 100, &found));
    EXPECT_EQ(found, 1000);
    EXPECT_FALSE(cache.FindDiskFrameNear(0, 1500, 100, &found));
    EXPECT_FALSE(cache.FindDiskFrameNear(1, 1000, 100, &found)) << "another stream";

    // An unchanged folder is not scanned again; stored frames reach the index.
    std::ofstream(folder / "0000005000.png") << "x";
    // The new file is already in the folder, yet a second scan of the same path for the same
    // stream does not pick it up.
    cache.ScanThumbnailFolder(0, path, nullptr);
    EXPECT_FALSE(cache.FindDiskFrameNear(0, 5000, 0, &found));
    cache.StoreThumbnailFrame(0, 5000, 5000, kFrame, true, nullptr, 0, false);
    EXPECT_TRUE(cache.FindDiskFrameNear(0, 5000, 0, &found));
    // Clearing also forgets which folder was scanned, so the next scan reads it again and finds
    // the four earlier times and 5000.
    cache.ClearDiskIndex();
    EXPECT_TRUE(cache.GetDiskTimes(0).empty());
    cache.ScanThumbnailFolder(0, path, nullptr);
    EXPECT_EQ(cache.GetDiskTimes(0).size(), 5u);
    // A missing folder indexes nothing.
    cache.ScanThumbnailFolder(2, (root / "none/").string(), nullptr);
    EXPECT_TRUE(cache.GetDiskTimes(2).empty());
    fs::remove_all(root);
}

TEST(TimelineThumbnailCache, DiskTiesGoToTheFirstFound) {
    TimelineThumbnailCache cache;
    for (int t : {1200, 800, 1000, 1000})
        cache.StoreThumbnailFrame(3, t, t, kFrame, true, nullptr, 0, false);
    EXPECT_EQ(cache.GetDiskTimes(3), (std::vector<std::int32_t>{1200, 800, 1000}));
    std::int32_t found = 0;
    // 1200 and 1000 are both 100 away from 1100, and 1200 was stored first. The repeated 1000
    // added no second index entry.
    ASSERT_TRUE(cache.FindDiskFrameNear(3, 1100, 200, &found));
    EXPECT_EQ(found, 1200);
}

// A painter and two caching threads at once (run under the thread sanitizer build too).
TEST(TimelineThumbnailCache, PainterAndStoringThreads) {
    TimelineThumbnailCache cache;
    std::atomic<bool> done{false};
    std::atomic<std::int32_t> wanted{1};
    // One thread takes the even times and the other the odd ones, so together they store 400
    // different times.
    auto store = [&](int first) {
        for (int t = first; t < 400; t += 2) {
            {
                // Check and add share one lock, so the list cannot change between them.
                std::lock_guard lock(cache.MemoryLock());
                if (!cache.FindCachedFrameNear(0, t, 0, nullptr, nullptr, false))
                    cache.AddPendingThumbnail(0, t);
            }
            cache.ScanThumbnailFolder(0, "/nonexistent-thumbnails/", &wanted);
            std::int32_t onDisk = 0;
            (void)cache.FindDiskFrameNear(0, t, 0, &onDisk);
            cache.StoreThumbnailFrame(0, t, t, kFrame, true, &wanted, 50, true);
        }
    };
    std::thread painter([&] {
        std::int64_t sum = 0;
        while (!done) {
            for (int t = 0; t < 400; t += 7) {
                TimelineThumbnailRef ready, pending;
                // The lookup reorders the list while the other threads add to it. The reference in
                // ready keeps the entry alive for the pixel read, even if it is trimmed meanwhile.
                if (cache.FindCachedFrameNear(0, t, 3, &ready, &pending, true) && ready)
                    sum += ready->pixels[0];
                else if (pending) {
                    // The phase is a plain field of a shared entry, so it changes only under the
                    // lock here.
                    std::lock_guard lock(cache.MemoryLock());
                    pending->placeholderPhase = (pending->placeholderPhase + 1) % 12;
                }
                cache.AddWantedCount(1);
            }
            (void)cache.ExchangeWantedCount(0);
        }
        // The sum gives the pixel reads a use; it stays 0 if the painter never met a ready entry.
        EXPECT_GE(sum, 0);
    });
    std::thread a(store, 0), b(store, 1);
    a.join();
    b.join();
    // Set only after both storing threads have ended, so the painter runs alongside them. Joining
    // the painter before this would wait forever.
    done = true;
    painter.join();
    std::int32_t ready = 0;
    for (const TimelineThumbnailRef& e : cache.GetMemoryEntries())
        ready += e->IsReady() ? 1 : 0;
    EXPECT_LE(ready, 120);
    // Trimming in memory does not shorten the disk index: each of the 400 times is there once.
    EXPECT_EQ(cache.GetDiskTimes(0).size(), 400u);
}

} // namespace
