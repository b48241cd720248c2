#pragma once
// The timeline thumbnail cache of one video resource, in two tiers:
// - memory: reference-counted entries, least recently used first; an entry is ready (it holds
//   pixels) or pending (its frame was asked for and is being read);
// - disk: one folder of PNG files per resource and video stream,
//   "<data folder>FileCache/Thumbnails/<MD5>_<stream>/0000012345.png" (the frame's source time in
//   milliseconds, ten digits), with the frame times of each folder indexed in memory.
// The timeline's painters look frames up on the UI thread; the caching threads store the frames
// they read or decode. The memory lock guards the list and every entry's image, time and phase;
// the disk lock guards the index; the memory lock is always taken first. Times are 32-bit source
// milliseconds.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/refcount/BaseUnknown.h"

namespace qc::library {

// A frame handed to the cache: the first row, the signed step to the next and the size. A null
// first row means no bitmap. The caller keeps the pixels.
struct ThumbnailBitmap {
    const std::uint8_t* firstRow = nullptr;
    std::int32_t width = 0, height = 0;
    std::int32_t stride = 0; // bytes, negative for bottom-up memory
    std::int32_t bitsPerPixel = 32;
};

class CTimelineThumbnail : public MyMem::IBaseUnknown {
public:
    CTimelineThumbnail(std::int32_t stream, std::int32_t time);

    bool IsReady() const { return pixels != nullptr; }

    // (height + 2) × rowBytes, one spare row above and below the pixels.
    std::unique_ptr<std::uint8_t[]> imageBuffer;
    std::uint8_t* pixels = nullptr; // first row, top-down; null while pending
    std::int32_t width = 0, height = 0;
    std::int32_t rowBytes = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t streamIndex = 0;
    std::int32_t time = 0;
    // Which placeholder frame (0 to 11) a painter shows while the entry is pending.
    std::int32_t placeholderPhase = 0;
};

using TimelineThumbnailRef = MyMem::TRefPtr<CTimelineThumbnail>;

// The frame times of one stream's folder, in the order found or added.
struct ThumbnailDiskIndex {
    std::string folder; // empty until scanned, ends in "/"
    std::vector<std::int32_t> frameTimes;
    std::int32_t streamIndex = 0;
};

// A (time, tolerance) pair of a read request.
using ThumbnailRequest = std::pair<std::int32_t, std::int32_t>;
// The still-wanted flag of a request (null: always wanted).
using ThumbnailWantedFlag = const std::atomic<std::int32_t>*;

// The least number of ready frames each video keeps in memory ("StoryboardResourceLimit",
// default 120), set by the application from its settings.
void SetThumbnailResourceLimit(std::int32_t limit);
std::int32_t GetThumbnailResourceLimit();

// "<appDataPath>FileCache/Thumbnails/<md5>_<stream>/"; nothing unless the MD5 text is exactly 32
// hexadecimal digits, so a stored name never leads out of the cache.
std::optional<std::string> MakeThumbnailFolder(std::string_view appDataPath, std::string_view md5,
                                               std::int32_t streamIndex);
// The folder followed by the time as ten digits and ".png".
std::string MakeThumbnailFileName(std::string_view folder, std::int32_t time);
// The value of a name's leading decimal digits, clamped to 32 bits; 0 when there are none.
std::int32_t ThumbnailTimeOfName(std::string_view name);

// The entry image: the source copied top-down (its bitmap missing or an allocation failing leaves
// the entry pending); the release makes the entry pending again.
void AssignThumbnailImage(CTimelineThumbnail& entry, const ThumbnailBitmap& source);
void ReleaseThumbnailImage(CTimelineThumbnail& entry);
// Copies rows of min(|source stride|, |destination stride|) bytes, each pointer stepping by its
// own signed stride.
void CopyImageRows(std::uint8_t* destination, std::int32_t rows, std::int32_t destinationStride,
                   const std::uint8_t* source, std::int32_t sourceStride);

class TimelineThumbnailCache {
public:
    TimelineThumbnailCache() = default;
    ~TimelineThumbnailCache();
    TimelineThumbnailCache(const TimelineThumbnailCache&) = delete;
    TimelineThumbnailCache& operator=(const TimelineThumbnailCache&) = delete;

    // A new pending entry (count 1, no image, a random placeholder phase).
    static TimelineThumbnailRef CreateTimelineThumbnail(std::int32_t stream, std::int32_t time);

    // Held by a requester across its look-ups and AddPendingThumbnail.
    std::recursive_mutex& MemoryLock() { return m_memoryLock; }
    // Appends a pending entry; the caller holds the memory lock.
    void AddPendingThumbnail(std::int32_t stream, std::int32_t time);

    // The nearest ready entry of the stream within the tolerance (ties: the more recently used),
    // else the nearest pending one. Outputs are released first and receive their own reference;
    // with moveToEnd a hit that is handed out becomes the most recently used. True when either
    // kind lies within the tolerance, also without outputs.
    bool FindCachedFrameNear(std::int32_t stream, std::int32_t time, std::int32_t tolerance,
                             TimelineThumbnailRef* ready, TimelineThumbnailRef* pending,
                             bool moveToEnd);

    // Fills the pending entry of the requested time (its time becomes the actual one); with trim,
    // trims to max(resource limit, keep); with addToDiskIndex, notes the actual time in the
    // stream's disk index. Nothing at all when the still-wanted flag is 0.
    void StoreThumbnailFrame(std::int32_t stream, std::int32_t requestedTime,
                             std::int32_t actualTime, const ThumbnailBitmap& source,
                             bool addToDiskIndex, ThumbnailWantedFlag stillWanted,
                             std::int32_t keep, bool trim);

    // Removes the oldest ready entries until at most keep are ready; the caller holds the memory
    // lock. Pending entries stay.
    void TrimMemoryThumbnails(std::int32_t keep);
    // Trims to max(resource limit, count), or to the wanted count without a count.
    void FlushMemoryThumbnails(std::optional<std::int32_t> count = std::nullopt);
    // Removes the entries of the stream at the times of the pairs from first on (negative times
    // skipped), ready or pending.
    void RemoveThumbnailsAtTimes(std::int32_t stream, const std::vector<ThumbnailRequest>& pairs,
                                 std::size_t first);
    void ClearMemoryThumbnails();

    // Slots painted since the last exchange (UI thread).
    void AddWantedCount(std::int32_t n) { m_wantedCount.fetch_add(n); }
    std::int32_t ExchangeWantedCount(std::int32_t value) { return m_wantedCount.exchange(value); }

    // Indexes the "*.png" files of the folder for the stream, unless that folder is indexed
    // already (compared without regard to case) or the still-wanted flag is 0.
    void ScanThumbnailFolder(std::int32_t stream, const std::string& folder,
                             ThumbnailWantedFlag stillWanted);
    // The indexed time nearest to the time (ties: the first found) when within the tolerance.
    bool FindDiskFrameNear(std::int32_t stream, std::int32_t time, std::int32_t tolerance,
                           std::int32_t* found);
    void ClearDiskIndex();

    // Copies for looking at the state.
    std::vector<TimelineThumbnailRef> GetMemoryEntries();
    std::vector<std::int32_t> GetDiskTimes(std::int32_t stream);

private:
    ThumbnailDiskIndex& DiskRecord(std::int32_t stream);
    void MoveToEnd(std::size_t index);

    std::recursive_mutex m_memoryLock;
    std::vector<TimelineThumbnailRef> m_memory;
    std::recursive_mutex m_diskLock;
    std::vector<ThumbnailDiskIndex> m_disk;
    std::atomic<std::int32_t> m_wantedCount{0};
};

} // namespace qc::library
