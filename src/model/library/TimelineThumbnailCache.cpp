/*
 * A painter's request adds a pending entry to the memory list, and a caching thread later fills
 * that same entry with pixels, which makes it ready. The list order is the age order: hits move to
 * the end, and trimming takes ready entries from the front. The disk index holds only frame times,
 * read once from a folder and then extended as frames are stored; the picture files themselves are
 * read and written by the callers. Both locks are recursive, so a method may call another that
 * takes a lock it already holds.
 */
#include "model/library/TimelineThumbnailCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "model/library/FileCache.h"

namespace qc::library {
namespace {

std::atomic<std::int32_t> g_resourceLimit{120};

// Widened before subtracting, since two 32-bit times can lie further apart than 32 bits can hold.
std::int64_t Distance(std::int32_t a, std::int32_t b) {
    return std::llabs(std::int64_t(a) - std::int64_t(b));
}

// 0 to 11, as rand() × 11 / 32767 with a 15-bit rand().
std::int32_t RandomPhase() {
    thread_local std::minstd_rand generator(std::random_device{}());
    return std::int32_t((generator() & 0x7FFF) * 11 / 32767);
}

bool HasPngExtension(const char* name) {
    const std::size_t n = std::strlen(name);
    return n >= 4 && ::strcasecmp(name + n - 4, ".png") == 0;
}

} // namespace

void SetThumbnailResourceLimit(std::int32_t limit) {
    g_resourceLimit = limit;
}

std::int32_t GetThumbnailResourceLimit() {
    return g_resourceLimit;
}

std::optional<std::string> MakeThumbnailFolder(std::string_view appDataPath, std::string_view md5,
                                               std::int32_t streamIndex) {
    if (!IsHexDigestName(md5))
        return std::nullopt;
    std::string folder(appDataPath);
    // A data path with or without its closing slash leads to the same folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += "FileCache/Thumbnails/";
    folder += md5;
    folder += '_' + std::to_string(streamIndex) + '/';
    return folder;
}

std::string MakeThumbnailFileName(std::string_view folder, std::int32_t time) {
    // Ten digits, a possible sign, the extension and the closing null take 16 bytes at most, so
    // the name fits.
    char name[32];
    std::snprintf(name, sizeof name, "%.10d.png", time);
    return std::string(folder) + name;
}

// "0000012345.png" gives 12345: the leading zeros add nothing and the dot ends the number.
// Clamping at each digit, not at the end, keeps the 64-bit product from overflowing on a very long
// run of digits.
std::int32_t ThumbnailTimeOfName(std::string_view name) {
    std::int64_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            break;
        value = std::min<std::int64_t>(value * 10 + (c - '0'), INT32_MAX);
    }
    return std::int32_t(value);
}

CTimelineThumbnail::CTimelineThumbnail(std::int32_t stream, std::int32_t t)
    : streamIndex(stream), time(t), placeholderPhase(RandomPhase()) {}

// The strides may differ in sign, which is how a bottom-up source is turned over: the destination
// moves down while the source moves back through memory. The caller makes sure that both sides
// hold the given number of rows.
void CopyImageRows(std::uint8_t* destination, std::int32_t rows, std::int32_t destinationStride,
                   const std::uint8_t* source, std::int32_t sourceStride) {
    const std::size_t bytes =
        std::size_t(std::min(std::llabs(sourceStride), std::llabs(destinationStride)));
    for (std::int32_t y = 0; y < rows; ++y) {
        std::memcpy(destination, source, bytes);
        destination += destinationStride;
        source += sourceStride;
    }
}

// The pixel pointer points into the buffer, so both must go together; a null pointer is also what
// makes the entry count as pending.
void ReleaseThumbnailImage(CTimelineThumbnail& entry) {
    entry.imageBuffer.reset();
    entry.pixels = nullptr;
    entry.width = entry.height = entry.rowBytes = entry.bitsPerPixel = 0;
}

// The old image is freed first, so a failure leaves the entry pending instead of showing a stale
// frame, and the source must not be the entry's own pixels. For a source 50 rows high with a
// stride of -400, rowBytes is 400, the buffer takes 52 × 400 = 20800 bytes and the pixels begin at
// byte 400, after the spare row.
void AssignThumbnailImage(CTimelineThumbnail& entry, const ThumbnailBitmap& source) {
    ReleaseThumbnailImage(entry);
    if (!source.firstRow || source.width <= 0 || source.height <= 0 || source.stride == 0)
        return;
    const std::int32_t rowBytes = std::int32_t(std::llabs(source.stride));
    std::unique_ptr<std::uint8_t[]> buffer(
        new (std::nothrow) std::uint8_t[(std::size_t(source.height) + 2) * std::size_t(rowBytes)]);
    if (!buffer)
        return;
    entry.width = source.width;
    entry.height = source.height;
    entry.bitsPerPixel = source.bitsPerPixel;
    entry.rowBytes = rowBytes;
    entry.pixels = buffer.get() + rowBytes;
    entry.imageBuffer = std::move(buffer);
    CopyImageRows(entry.pixels, source.height, rowBytes, source.firstRow, source.stride);
}

TimelineThumbnailCache::~TimelineThumbnailCache() {
    {
        std::lock_guard memory(m_memoryLock);
        m_memory.clear();
    }
    m_disk.clear();
}

TimelineThumbnailRef TimelineThumbnailCache::CreateTimelineThumbnail(std::int32_t stream,
                                                                     std::int32_t time) {
    return TimelineThumbnailRef::Adopt(new CTimelineThumbnail(stream, time));
}

void TimelineThumbnailCache::AddPendingThumbnail(std::int32_t stream, std::int32_t time) {
    m_memory.push_back(CreateTimelineThumbnail(stream, time));
}

// Later entries shift down by one, so an index taken before this call no longer names the same
// entry. The caller holds the memory lock.
void TimelineThumbnailCache::MoveToEnd(std::size_t index) {
    if (index + 1 >= m_memory.size())
        return;
    TimelineThumbnailRef hit = std::move(m_memory[index]);
    m_memory.erase(m_memory.begin() + std::ptrdiff_t(index));
    m_memory.push_back(std::move(hit));
}

// A ready entry within the tolerance wins even over a nearer pending one: with a tolerance of 40,
// a ready frame 40 ms away is chosen before a pending one at the exact time. In that case the
// pending output stays empty although the result is true.
bool TimelineThumbnailCache::FindCachedFrameNear(std::int32_t stream, std::int32_t time,
                                                 std::int32_t tolerance,
                                                 TimelineThumbnailRef* ready,
                                                 TimelineThumbnailRef* pending, bool moveToEnd) {
    std::lock_guard memory(m_memoryLock);
    if (ready)
        ready->Reset();
    if (pending)
        pending->Reset();
    if (m_memory.empty())
        return false;
    // Nearest entry of one kind, walking from the most recent; a later one wins only when nearer.
    auto nearest = [&](bool wantReady, std::size_t& index) {
        // -1 means that no entry of this kind has been seen. The strict comparison settles ties:
        // for time 1000 with entries at 900 and 1100, the one nearer the end of the list is kept.
        std::int64_t best = -1;
        for (std::size_t i = m_memory.size(); i-- > 0;) {
            const CTimelineThumbnail& e = *m_memory[i];
            if (e.streamIndex != stream || e.IsReady() != wantReady)
                continue;
            const std::int64_t d = Distance(e.time, time);
            if (best < 0 || d < best) {
                best = d;
                index = i;
            }
        }
        return best >= 0 && best <= std::int64_t(tolerance);
    };
    std::size_t index = 0;
    if (nearest(true, index)) {
        if (ready) {
            *ready = m_memory[index];
            // The reference is handed out before the move, because the move makes the index stale.
            if (moveToEnd)
                MoveToEnd(index);
        }
        return true;
    }
    if (nearest(false, index)) {
        if (pending) {
            *pending = m_memory[index];
            if (moveToEnd)
                MoveToEnd(index);
        }
        return true;
    }
    return false;
}

void TimelineThumbnailCache::StoreThumbnailFrame(std::int32_t stream, std::int32_t requestedTime,
                                                 std::int32_t actualTime,
                                                 const ThumbnailBitmap& source, bool addToDiskIndex,
                                                 ThumbnailWantedFlag stillWanted, std::int32_t keep,
                                                 bool trim) {
    std::lock_guard memory(m_memoryLock);
    // Checked once the lock is held, so a request withdrawn while this thread waited stores
    // nothing.
    if (stillWanted && stillWanted->load() == 0)
        return;
    TimelineThumbnailRef pending;
    // Tolerance 0 accepts only the exact requested time. If a ready entry already has that time,
    // or the pending one has been removed, no pending entry comes back and the pixels are dropped,
    // but the trim and the disk note below still take place.
    if (FindCachedFrameNear(stream, requestedTime, 0, nullptr, &pending, false) && pending) {
        // A frame requested at 1000 but decoded at 960 is filed under 960, so a later look-up for
        // 1000 finds it only with a tolerance of at least 40.
        pending->time = actualTime;
        AssignThumbnailImage(*pending, source);
    }
    // Trimming follows the fill, so the new frame is counted. It keeps its place in the list and
    // can itself be removed if it is the oldest ready one.
    if (trim)
        TrimMemoryThumbnails(std::max(GetThumbnailResourceLimit(), keep));
    if (addToDiskIndex) {
        // Taken while the memory lock is held; code that holds the disk lock must not go on to ask
        // for the memory lock, or the two threads could block each other.
        std::lock_guard disk(m_diskLock);
        std::vector<std::int32_t>& times = DiskRecord(stream).frameTimes;
        if (std::find(times.begin(), times.end(), actualTime) == times.end())
            times.push_back(actualTime);
    }
}

// Pending entries are stepped over because a thread still has to find and fill them. After a
// removal the index stays put, since the next entry has moved into its place; the bound on the
// index also ends the loop for a negative keep.
void TimelineThumbnailCache::TrimMemoryThumbnails(std::int32_t keep) {
    std::int64_t readyCount =
        std::count_if(m_memory.begin(), m_memory.end(), [](const auto& e) { return e->IsReady(); });
    std::size_t i = 0;
    while (readyCount > keep && i < m_memory.size()) {
        if (!m_memory[i]->IsReady()) {
            ++i;
            continue;
        }
        m_memory.erase(m_memory.begin() + std::ptrdiff_t(i));
        --readyCount;
    }
}

// With a limit of 120, a count of 30 still keeps 120 frames. Without a count the limit plays no
// part, so a wanted count of 30 leaves 30.
void TimelineThumbnailCache::FlushMemoryThumbnails(std::optional<std::int32_t> count) {
    std::lock_guard memory(m_memoryLock);
    TrimMemoryThumbnails(count ? std::max(GetThumbnailResourceLimit(), *count)
                               : m_wantedCount.load());
}

// Only the time of each pair is used and it must match exactly; the tolerance is ignored. Starting
// at first lets a caller drop just the rest of a partly served request list.
void TimelineThumbnailCache::RemoveThumbnailsAtTimes(std::int32_t stream,
                                                     const std::vector<ThumbnailRequest>& pairs,
                                                     std::size_t first) {
    std::lock_guard memory(m_memoryLock);
    for (std::size_t p = first; p < pairs.size(); ++p) {
        const std::int32_t time = pairs[p].first;
        if (time < 0)
            continue;
        std::erase_if(m_memory, [&](const TimelineThumbnailRef& e) {
            return e->streamIndex == stream && e->time == time;
        });
    }
}

// References already handed out keep their entries alive. A frame that arrives afterwards for a
// cleared pending entry finds nothing to fill.
void TimelineThumbnailCache::ClearMemoryThumbnails() {
    std::lock_guard memory(m_memoryLock);
    m_memory.clear();
}

// The caller holds the disk lock and must not keep the reference past another call, as adding a
// record can move the whole vector. An unknown stream gets an empty record, so even a look-up can
// add one.
ThumbnailDiskIndex& TimelineThumbnailCache::DiskRecord(std::int32_t stream) {
    for (ThumbnailDiskIndex& record : m_disk)
        if (record.streamIndex == stream)
            return record;
    ThumbnailDiskIndex record;
    record.streamIndex = stream;
    m_disk.push_back(std::move(record));
    return m_disk.back();
}

void TimelineThumbnailCache::ScanThumbnailFolder(std::int32_t stream, const std::string& folder,
                                                 ThumbnailWantedFlag stillWanted) {
    std::lock_guard disk(m_diskLock);
    if (stillWanted && stillWanted->load() == 0)
        return;
    ThumbnailDiskIndex& record = DiskRecord(stream);
    if (!record.folder.empty() && ::strcasecmp(record.folder.c_str(), folder.c_str()) == 0)
        return;
    // The folder is noted before it is opened, so one that is missing or unreadable counts as
    // indexed with no frames and is not tried again until the index is cleared or another folder
    // is given. Times noted earlier for the stream are dropped in favour of the files found.
    record.folder = folder;
    record.frameTimes.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Regular files only: links and folders named like pictures are not followed.
    while (const dirent* entry = ::readdir(dir)) {
        if (!HasPngExtension(entry->d_name))
            continue;
        bool regular = entry->d_type == DT_REG;
        // Some file systems do not report the entry type in the listing, so the file is examined
        // itself, without following a link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(st.st_mode);
        }
        if (regular)
            record.frameTimes.push_back(ThumbnailTimeOfName(entry->d_name));
    }
    ::closedir(dir);
}

bool TimelineThumbnailCache::FindDiskFrameNear(std::int32_t stream, std::int32_t time,
                                               std::int32_t tolerance, std::int32_t* found) {
    std::lock_guard disk(m_diskLock);
    const std::vector<std::int32_t>& times = DiskRecord(stream).frameTimes;
    // Points into the record's vector, which stays put because the disk lock is held until the
    // time has been copied out.
    const std::int32_t* best = nullptr;
    for (const std::int32_t& t : times)
        if (!best || Distance(t, time) < Distance(*best, time))
            best = &t;
    if (!best || Distance(*best, time) > std::int64_t(tolerance))
        return false;
    if (found)
        *found = *best;
    return true;
}

// Forgets the folders along with the times, so the next scan of each stream reads its folder
// again.
void TimelineThumbnailCache::ClearDiskIndex() {
    std::lock_guard disk(m_diskLock);
    m_disk.clear();
}

// The list is copied but the entries are shared with the cache, so reading an entry's image or
// time still calls for the memory lock.
std::vector<TimelineThumbnailRef> TimelineThumbnailCache::GetMemoryEntries() {
    std::lock_guard memory(m_memoryLock);
    return m_memory;
}

// Searches by itself instead of through DiskRecord, so asking about an unknown stream adds no
// record.
std::vector<std::int32_t> TimelineThumbnailCache::GetDiskTimes(std::int32_t stream) {
    std::lock_guard disk(m_diskLock);
    for (const ThumbnailDiskIndex& record : m_disk)
        if (record.streamIndex == stream)
            return record.frameTimes;
    return {};
}

} // namespace qc::library
