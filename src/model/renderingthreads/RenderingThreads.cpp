/*
 * Runs the background work on thumbnails and waveforms: callers queue read, flush and peak
 * commands, and a set of worker threads takes them from one shared queue. A thumbnail is marked as
 * pending in the video's cache when it is requested; a worker later fills it from a cached PNG
 * file or by decoding the medium, or the mark is removed when the command is cancelled. Commands
 * for one resource share one side object, so they can be matched by pointer. Finished work raises
 * a refresh flag for the timeline or the source pane. Pausing holds back opening and decoding of
 * media, and stopping ends the workers before the queue is cleared.
 */
#include "model/renderingthreads/RenderingThreads.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/threads/HistogramService.h"
#include "model/library/ResourceVideo.h"
#include "model/library/TimelineThumbnailCache.h"
#include "model/renderingthreads/ThumbnailSource.h"
#include "pixel/core/ImageView.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"

namespace qc {
namespace {

// The colour of a thumbnail whose frame could not be read.
constexpr std::uint32_t kNoFramePixel = 0x000E7211;
// Cached thumbnail files larger than this are not read.
constexpr std::uintmax_t kMaxThumbnailFileBytes = 4u << 20;

// A null thread counts as not stopped, so the work functions can also run without a worker thread.
bool IsStopped(const CRootBaseThread* thread) {
    return thread && thread->IsStopRequested();
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The PNG file as a 128-wide BGRA picture; false when it cannot be read or decoded.
bool ReadThumbnailFile(const std::string& path, imgkit::Picture& picture) {
    // The error_code form reports a missing file by value and does not throw on the worker.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // Checked before reading, so an empty or oversized file costs no memory.
    if (ec || size == 0 || size > kMaxThumbnailFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // The file may change between the size query and the read; a different length means the bytes
    // are not the file that was measured.
    if (bytes.size() != size)
        return false;
    // The pixels must be tightly packed, because the caller passes width * 4 as the stride. A
    // picture of 128 x 72 must hold exactly 36864 bytes.
    return imgkit::Decode(bytes.data(), bytes.size(), imgkit::kFormatPng, picture) &&
           picture.width == kThumbnailWidth && picture.height > 0 &&
           picture.bgra.size() == std::size_t(picture.width) * std::size_t(picture.height) * 4;
}

// Sets the file's last-access time to now, leaving its modification time.
void TouchAccessTime(const std::string& path) {
    // With UTIME_NOW and UTIME_OMIT the seconds fields are ignored, hence the zeros. The first
    // entry is the access time, the second the modification time.
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Writes the picture as an opaque PNG (zlib level 1, white background, 96 DPI); false when it
// cannot be written.
bool WriteThumbnailFile(const std::string& path, const std::uint8_t* bgra, int width, int height) {
    imgkit::PngWriteOptions options;
    options.opaque = true;
    options.compressionLevel = 1;
    options.writeBackground = true;
    // 96 dots per inch are 96 / 0.0254 = 3779.5 per metre, rounded up.
    options.pixelsPerMetre = 3780;
    std::vector<std::uint8_t> bytes;
    if (!imgkit::EncodePng(bgra, width, height, std::ptrdiff_t(width) * 4, options, bytes))
        return false;
    // The bytes go to a neighbouring name first and are then renamed, so a file still being
    // written is not seen under its final name.
    const std::string temporary = path + ".part";
    {
        // The inner block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
        std::filesystem::remove(temporary, ec);
    return !ec;
}

// The requester is left out on purpose of the comparison: an open medium depends on the resource
// and the stream, so reads for different requesters can share it. Comparing the resource by
// pointer works because GetResourceSide gives out one side per resource while it is in use.
bool SameRead(const CThreadCommand& a, const CThreadCommand& b) {
    return a.m_Kind == kCommandReadThumbnails && b.m_Kind == kCommandReadThumbnails &&
           a.m_Resource == b.m_Resource && a.m_Track == b.m_Track;
}

} // namespace

// ---- command sides ----

CThumbnailResourceSide::CThumbnailResourceSide(CResourceObject* resource) : m_Resource(resource) {
    // The side holds one reference for its whole life, so a queued command keeps its resource
    // alive.
    if (m_Resource)
        m_Resource->AddRef();
}

CThumbnailResourceSide::~CThumbnailResourceSide() {
    if (m_Resource)
        m_Resource->Release();
}

// The count that RunFlush waits on; null when the resource is not a video.
std::atomic<std::int32_t>* CThumbnailResourceSide::GetRunningThumbnailReads() {
    if (!GetVideo())
        return nullptr;
    static_assert(sizeof(std::atomic<int>) == sizeof(std::atomic<std::int32_t>));
    return &m_Resource->PendingThumbnailReadCount();
}

CResourceVideo* CThumbnailResourceSide::GetVideo() const {
    return dynamic_cast<CResourceVideo*>(m_Resource);
}

// Returns the positions with no frame within tolerance in stream 0, in the given order, and marks
// them as pending. The lock covers the search and the marking together, so the cache cannot change
// between the two.
std::vector<std::pair<std::int32_t, std::int32_t>> CThumbnailResourceSide::MarkMissingThumbnails(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& positions) {
    std::vector<std::pair<std::int32_t, std::int32_t>> missing;
    CResourceVideo* video = GetVideo();
    if (!video)
        return missing;
    auto& cache = video->GetTimelineThumbnails();
    std::lock_guard lock(cache.MemoryLock());
    for (const auto& [time, tolerance] : positions)
        if (!cache.FindCachedFrameNear(0, time, tolerance, nullptr, nullptr, false)) {
            cache.AddPendingThumbnail(0, time);
            missing.emplace_back(time, tolerance);
        }
    return missing;
}

// ---- start and stop ----

CRenderingThreads::CRenderingThreads() : m_histogram(std::make_unique<CHistogramService>()) {}

CRenderingThreads::~CRenderingThreads() {
    StopCachingThreads();
}

// Returns 1 in every case, also for a count of zero or less and when threads fail to start, so the
// result says nothing about how many workers run.
int CRenderingThreads::StartCachingThreads(std::int32_t processorCount) {
    if (processorCount <= 0)
        return 1;
    m_histogram->StartHistogramThread();
    m_histogramStarted = true;
    for (std::int32_t i = 0; i < processorCount; ++i) {
        auto thread = std::make_unique<CCachingThread>();
        thread->SetThreadName("CachePrepare_" + std::to_string(i));
        // A thread that does not start is discarded and the others carry on; the names keep their
        // index, so there may be a gap in the numbers.
        if (!thread->Start(0, this, &CRenderingThreads::OnCachingTick))
            continue;
        m_threads.push_back(std::move(thread));
    }
    return 1;
}

void CRenderingThreads::StopCachingThreads() {
    // All workers are asked first and stopped afterwards, so they wind down side by side and the
    // waits do not add up.
    for (auto& thread : m_threads)
        thread->RequestStop();
    for (auto& thread : m_threads)
        thread->Stop();
    m_threads.clear();
    m_preRender.StopAll();
    // The flag makes a second call harmless, such as the destructor's after an explicit stop.
    if (m_histogramStarted) {
        m_histogram->StopHistogramThread();
        m_histogramStarted = false;
    }
    // Cleared last, when no worker is left that could take from the queue.
    m_commands.Clear();
}

// Pauses are counted: two calls need two calls of ResumeCaching before WaitWhilePaused lets a
// worker go on. PauseA is moved in step with the queue's own count.
void CRenderingThreads::PauseCaching() {
    m_commands.Pause();
    ++PauseA;
}

void CRenderingThreads::ResumeCaching() {
    m_commands.Resume();
    --PauseA;
}

// ---- requests ----

std::shared_ptr<CThumbnailResourceSide>
CRenderingThreads::GetResourceSide(CResourceObject* resource) {
    if (!resource)
        return nullptr;
    // The map holds weak references, so it does not keep a resource alive. While a side lives, its
    // reference on the resource keeps the raw key valid.
    std::lock_guard lock(m_SidesLock);
    // Sides whose last command is gone are swept out on each call, which keeps the map from
    // growing with every resource ever used.
    for (auto it = m_Sides.begin(); it != m_Sides.end();)
        it = it->second.expired() ? m_Sides.erase(it) : std::next(it);
    // For an unknown resource the index operator inserts an empty entry; lock() then gives null
    // and the entry is filled below.
    if (auto side = m_Sides[resource].lock())
        return side;
    auto side = std::make_shared<CThumbnailResourceSide>(resource);
    m_Sides[resource] = side;
    return side;
}

bool CRenderingThreads::QueueReadThumbnails(
    const std::string& baseFolder, CResourceVideo* video,
    const std::shared_ptr<IThreadCommandObject>& requester, std::int32_t stream,
    const std::vector<std::pair<std::int32_t, std::int32_t>>& items,
    const std::atomic<std::int32_t>* setting, std::int32_t count, bool trim) {
    if (!video)
        return false;
    std::unique_ptr<CReadThumbnailsCommand> command;
    {
        auto& cache = video->GetTimelineThumbnails();
        // Held over the whole loop, so finding a frame missing and marking it as pending are one
        // step.
        std::lock_guard lock(cache.MemoryLock());
        for (const auto& [time, tolerance] : items) {
            if (cache.FindCachedFrameNear(stream, time, tolerance, nullptr, nullptr, false))
                continue;
            // Made at the first missing item, so a request that is fully cached queues nothing and
            // returns false. If the command cannot be made, no item has been marked yet.
            if (!command) {
                command = MakeReadThumbnailsCommand();
                if (!command)
                    return false;
                command->m_Track = stream;
                // Takes m_SidesLock while the cache's memory lock is held. Code that holds
                // m_SidesLock must therefore not ask for a memory lock, or two threads could block
                // each other.
                command->m_Resource = GetResourceSide(video);
                command->m_Object = requester;
                command->m_CacheRoot = baseFolder;
                command->m_Switch = setting;
                // A caller can raise the limit but not lower it: with a global limit of 200, a
                // count of 50 gives 200 and a count of 300 gives 300.
                command->m_Limit = std::max(count, library::GetThumbnailResourceLimit());
                command->m_Flag = trim ? 1 : 0;
            }
            cache.AddPendingThumbnail(stream, time);
            command->m_Positions.emplace_back(time, tolerance);
        }
    }
    if (!command)
        return false;
    // Runs after the block above has released the cache's lock, so that lock is not held while the
    // queue is changed.
    m_commands.Append(std::move(command));
    return true;
}

bool CRenderingThreads::QueueFlushThumbnails(CResourceObject* resource, std::int32_t limit) {
    if (!resource)
        return false;
    m_commands.SetStoryboardResourceLimit(library::GetThumbnailResourceLimit());
    return m_commands.RequestFlushThumbnails(GetResourceSide(resource), limit);
}

// Compares the side by pointer. RunFlush uses this to give way to a newer flush of the same
// resource.
bool CRenderingThreads::IsFlushQueued(const IThreadCommandResource* resource) const {
    return m_commands.AnyOf([resource](const CThreadCommand& c) {
        return c.m_Kind == kCommandFlushThumbnails && c.m_Resource.get() == resource;
    });
}

bool CRenderingThreads::QueueWavePeak(CBaseObject* object) {
    if (!object || !m_PeakMaker)
        return false;
    std::unique_ptr<CWavePeakCommand> command = m_PeakMaker(object);
    if (!command)
        return false;
    // Fetched before the move below, which leaves the local command empty. The command's m_Object
    // is what keeps the job alive.
    auto* job = dynamic_cast<IWavePeakJob*>(command->m_Object.get());
    return m_commands.RequestWavePeak(std::move(command), [job] {
        if (job)
            job->OnQueued();
    });
}

// Disposes of commands that were removed from the queue without being run. They are already out of
// it, so the cache work and the final releases happen after RemoveIf has returned.
void CRenderingThreads::Release(std::vector<std::unique_ptr<CThreadCommand>> removed) {
    for (auto& command : removed) {
        // Never taken: the pending thumbnails go, and no count is lowered.
        if (command->m_Kind == kCommandReadThumbnails) {
            auto* read = static_cast<CReadThumbnailsCommand*>(command.get());
            auto* side = dynamic_cast<CThumbnailResourceSide*>(read->m_Resource.get());
            // The start index 0 removes the marks of all positions, as none has been read;
            // RunReads passes i + 1 to keep those it has finished.
            if (CResourceVideo* video = side ? side->GetVideo() : nullptr)
                video->GetTimelineThumbnails().RemoveThumbnailsAtTimes(read->m_Track,
                                                                       read->m_Positions, 0);
        }
        command->m_Resource.reset();
        if (command->m_Kind == kCommandWavePeak)
            command->m_Object.reset();
        command.reset();
    }
}

// Removes the waiting commands with the same kind, resource, requester and stream. The given
// command is the one being run, so it is no longer in the queue itself.
void CRenderingThreads::DropSameCommands(const CThreadCommand& command) {
    Release(m_commands.RemoveIf([&](const CThreadCommand& c) {
        return c.m_Kind == command.m_Kind && c.m_Resource == command.m_Resource &&
               c.m_Object == command.m_Object && c.m_Track == command.m_Track;
    }));
}

// Drops a waiting read when none of its times lies near a visible range; one time in range keeps
// the whole command. With no ranges, all reads of this requester, resource and stream go.
void CRenderingThreads::CancelOutOfViewRequests(
    const IThreadCommandResource* resource, const IThreadCommandObject* requester,
    std::int32_t stream, const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges) {
    Release(m_commands.RemoveIf([&](const CThreadCommand& c) {
        if (c.m_Kind != kCommandReadThumbnails || c.m_Resource.get() != resource ||
            c.m_Object.get() != requester || c.m_Track != stream)
            return false;
        const auto& read = static_cast<const CReadThumbnailsCommand&>(c);
        for (const auto& [time, tolerance] : read.m_Positions) {
            (void)tolerance;
            for (const auto& [centre, half] : ranges) {
                // The range reaches twice the half width to each side: centre 1000 and half 300
                // keep times from 400 to 1600. The sums are 64-bit because 2000000000 + 2 *
                // 100000000 would already overflow 32 bits.
                const std::int64_t lo = std::int64_t(centre) - 2 * std::int64_t(half);
                const std::int64_t hi = std::int64_t(centre) + 2 * std::int64_t(half);
                if (time >= lo && time <= hi)
                    return false;
            }
        }
        return true;
    }));
}

// ---- the workers ----

std::unique_ptr<CThreadCommand> CRenderingThreads::TakeNextCommand(const CThreadCommand* finished) {
    // One worker picks at a time. After a read, the queue is given the finished resource and
    // stream, which lets RunReads go on with the medium it has open.
    std::lock_guard pick(m_PickLock);
    if (finished && finished->m_Kind == kCommandReadThumbnails)
        return m_commands.Take(finished->m_Resource.get(), finished->m_Track);
    return m_commands.Take();
}

// Returns true when work may go on and false when a stop was requested. It polls, so a resume or
// stop is noticed up to 100 ms late.
bool CRenderingThreads::WaitWhilePaused(CRootBaseThread* thread) {
    while (m_commands.GetPauseCount() > 0) {
        if (IsStopped(thread))
            return false;
        SleepMs(100);
    }
    return !IsStopped(thread);
}

// The queue is read before m_Busy on purpose: a worker raises m_Busy before it takes a command, so
// a command that has just left the queue is already counted there.
bool CRenderingThreads::IsIdle() const {
    return m_commands.Size() == 0 && m_Busy.load() == 0;
}

void CRenderingThreads::SetUpdated(const IThreadCommandObject* object, bool sourcePane) {
    // For a thumbnail requester its owner tag decides, without regard to case, and the argument is
    // overridden; for other objects, or null, the argument stands.
    if (auto* requester = dynamic_cast<const CThumbnailRequester*>(object))
        sourcePane = strcasecmp(requester->m_OwnerTag.c_str(), "SourcePane") == 0;
    std::lock_guard lock(Lock);
    (sourcePane ? SourcePaneRefresh : TimelineRefresh) = true;
}

// A timeout and a wake-up are treated alike: either way the queue is worked off.
void CRenderingThreads::OnCachingTick(bool /*timedOut*/, CRootBaseThread* thread) {
    CacheThreadFunc(thread);
}

void CRenderingThreads::CacheThreadFunc(CRootBaseThread* thread) {
    // Raised before the first take, so that IsIdle cannot report idle while a command is on its
    // way from the queue to the worker.
    ++m_Busy;
    std::unique_ptr<CThreadCommand> command = TakeNextCommand(nullptr);
    // On a stop, a command already in hand is dropped without being run.
    while (command && !IsStopped(thread)) {
        switch (command->m_Kind) {
        case kCommandFlushThumbnails:
            RunFlush(static_cast<CFlushThumbnailsCommand&>(*command), thread);
            command = TakeNextCommand(nullptr);
            break;
        case kCommandWavePeak:
            RunPeak(static_cast<CWavePeakCommand&>(*command), thread);
            command = TakeNextCommand(nullptr);
            break;
        case kCommandReadThumbnails:
            // RunReads may work through several commands and hands back the first one it did not
            // handle, so nothing is taken here.
            command = RunReads(std::move(command), thread);
            break;
        default:
            command = TakeNextCommand(nullptr);
            break;
        }
    }
    // Releases the command and its references before the worker stops counting as busy.
    command.reset();
    --m_Busy;
}

void CRenderingThreads::RunFlush(CFlushThumbnailsCommand& command, CRootBaseThread* thread) {
    auto* side = dynamic_cast<CThumbnailResourceSide*>(command.m_Resource.get());
    CResourceVideo* video = side ? side->GetVideo() : nullptr;
    if (!video)
        return;
    std::atomic<std::int32_t>* reads = side->GetRunningThumbnailReads();
    // Waits for the resource's running reads for at most 100 * 20 ms, about 2 seconds, and then
    // flushes even if some are still running. A newer flush in the queue makes this one pointless,
    // so it gives up.
    for (int i = 0; reads && reads->load() > 0 && i < 100; ++i) {
        if (IsStopped(thread) || IsFlushQueued(side))
            return;
        SleepMs(20);
    }
    if (IsFlushQueued(side))
        return;
    video->GetTimelineThumbnails().FlushMemoryThumbnails(
        std::max(command.m_Limit, library::GetThumbnailResourceLimit()));
}

void CRenderingThreads::RunPeak(CWavePeakCommand& command, CRootBaseThread* thread) {
    auto* job = dynamic_cast<IWavePeakJob*>(command.m_Object.get());
    if (!job)
        return;
    std::int32_t result = 0;
    // An exception leaving here would skip the decrement of m_Busy in CacheThreadFunc, and IsIdle
    // would stay false; it is treated as a failed computation.
    try {
        // Without a worker thread the job still needs a flag to watch; this one stays 0.
        static const std::atomic<std::int32_t> kNeverStop{0};
        result = job->Compute(command, *this, thread ? &thread->m_StopFlag : &kNeverStop);
    } catch (...) {
        result = 0;
    }
    if (result == 0)
        job->HideWaveform();
    // The refresh is due after a failure too, since hiding the waveform also changes what is
    // shown.
    SetUpdated(job, job->IsSourcePane());
}

// Handles the given read and then further reads of the same resource and stream with one open
// medium. Returns the next command of another sort, or null when the queue is empty or the thread
// was stopped.
std::unique_ptr<CThreadCommand> CRenderingThreads::RunReads(std::unique_ptr<CThreadCommand> command,
                                                            CRootBaseThread* thread) {
    auto* side = dynamic_cast<CThumbnailResourceSide*>(command->m_Resource.get());
    CResourceVideo* video = side ? side->GetVideo() : nullptr;
    if (!video)
        return TakeNextCommand(nullptr);
    auto& cache = video->GetTimelineThumbnails();
    const std::int32_t stream = command->m_Track;
    // Valid only up to the loop, which destroys this command when it moves on to the next.
    const auto* first = static_cast<CReadThumbnailsCommand*>(command.get());
    // Only a resource whose MD5 text is 32 hexadecimal digits gets a folder on disk.
    std::optional<std::string> folder =
        library::MakeThumbnailFolder(first->m_CacheRoot, video->m_strMD5, stream);
    if (folder) {
        std::error_code ec;
        std::filesystem::create_directories(*folder, ec);
        // An error counts only if the directory is still not there, as another worker may have
        // made it in the meantime.
        if (ec && !std::filesystem::is_directory(*folder)) {
            QC_LOG_ERROR("Thumbnail folder not made, thumbnails kept in memory: %s",
                         folder->c_str());
            folder.reset();
        }
    }
    // Must come before the disk phase, which looks frames up in the cache's list of files.
    if (folder)
        cache.ScanThumbnailFolder(stream, *folder, first->m_Switch);

    CThumbnailSource source;
    source.SetHeight(ThumbnailHeightFor(video->m_nImageSizeCX, video->m_nImageSizeCY));
    // The medium is opened at the first frame that needs decoding, so a command served wholly from
    // disk or by blank frames does not open it.
    bool opened = false;
    const double sync = video->GetSyncOffset(), end = video->GetEndOffset();
    std::unique_ptr<CThreadCommand> next;
    while (command) {
        auto& read = static_cast<CReadThumbnailsCommand&>(*command);
        auto* requester = dynamic_cast<CThumbnailRequester*>(read.m_Object.get());
        auto trace = [&](std::int32_t requested, std::int32_t found, ThumbnailOrigin origin,
                         const std::string& file) {
            if (m_Trace)
                m_Trace({requested, found, origin, file});
        };
        bool hidden = false;
        if (IsStopped(thread))
            break;
        // Disk phase: cached files within each item's tolerance.
        for (auto& item : read.m_Positions) {
            std::int32_t found = 0;
            if (folder && cache.FindDiskFrameNear(stream, item.first, item.second, &found)) {
                const std::string file = library::MakeThumbnailFileName(*folder, found);
                imgkit::Picture picture;
                // If the file is unreadable, the item keeps its time and the decode phase reads
                // the frame from the medium.
                if (ReadThumbnailFile(file, picture)) {
                    TouchAccessTime(file);
                    library::ThumbnailBitmap bitmap;
                    bitmap.firstRow = picture.bgra.data();
                    bitmap.width = picture.width;
                    bitmap.height = picture.height;
                    bitmap.stride = picture.width * 4;
                    // Stored for the requested time together with the time really found: a request
                    // for 5000 with tolerance 200 may be served by the file for 4900.
                    cache.StoreThumbnailFrame(stream, item.first, found, bitmap, false,
                                              read.m_Switch, read.m_Limit, read.m_Flag != 0);
                    trace(item.first, found, ThumbnailOrigin::Disk, file);
                    // Marks the item as done for the decode phase, which skips negative times. The
                    // store and the trace above still need the old value.
                    item.first = -1;
                    SetUpdated(read.m_Object.get(), false);
                }
            }
            if (IsStopped(thread))
                break;
        }
        // Decode phase: the rest from the medium.
        for (std::size_t i = 0; i < read.m_Positions.size() && !IsStopped(thread); ++i) {
            const std::int32_t t = read.m_Positions[i].first;
            if (t < 0)
                continue;
            // Blank means before the sync offset or at and after the end, with 0.01 of slack for
            // rounding. With sync 500 and end 2000, 499 is blank, 500 and 1999 are read, and 2000
            // is blank.
            const bool blank = t - sync < -0.01 || t - end > -0.01;
            if (!blank && !opened) {
                if (!WaitWhilePaused(thread))
                    break;
                bool usable = false;
                ++m_Opens;
                const std::int32_t result = source.Open(*video, stream, usable);
                if (FAILED(result))
                    QC_LOG_ERROR("Failed open file = 0x%.8X", unsigned(result));
                if (FAILED(result) || !usable) {
                    // This command is dropped; its pending entries stay until the resource is
                    // asked again.
                    command.reset();
                    return TakeNextCommand(nullptr);
                }
                opened = true;
            }
            const std::int32_t height = source.GetHeight();
            std::vector<std::uint8_t> pixels;
            try {
                pixels.assign(std::size_t(kThumbnailWidth) * std::size_t(height) * 4, 0);
            } catch (const std::bad_alloc&) {
                // Out of memory ends this command's remaining frames; the worker then goes on with
                // the next command.
                break;
            }
            const std::int32_t stride = kThumbnailWidth * 4;
            bool got = false, written = false;
            std::string file;
            if (!blank) {
                // Asked again for each frame, so a pause takes hold between two frames of a long
                // command.
                if (!WaitWhilePaused(thread))
                    break;
                // Times in the command count from the sync offset: with sync 500, a request for
                // 1500 reads the medium at 1000.
                got = source.ReadFrame(t - sync, pixels.data(), stride);
                if (got && folder) {
                    file = library::MakeThumbnailFileName(*folder, t);
                    written = WriteThumbnailFile(file, pixels.data(), kThumbnailWidth, height);
                    if (!written)
                        file.clear();
                }
            }
            // A blank frame gets zero pixels, a failed read the fixed colour, over anything
            // ReadFrame may have left. Neither is written to the folder, so a later scan does not
            // take it for a real frame.
            if (!got)
                pixel::FillPixels32(pixels.data(), kThumbnailWidth, height, stride,
                                    blank ? 0u : kNoFramePixel);
            library::ThumbnailBitmap bitmap;
            bitmap.firstRow = pixels.data();
            bitmap.width = kThumbnailWidth;
            bitmap.height = height;
            bitmap.stride = stride;
            cache.StoreThumbnailFrame(stream, t, t, bitmap, written, read.m_Switch, read.m_Limit,
                                      read.m_Flag != 0);
            trace(t, t, got ? ThumbnailOrigin::Decode : ThumbnailOrigin::Blank, file);
            SetUpdated(read.m_Object.get(), false);
            // Checked after the store, so the current frame is kept. The marks from i + 1 on are
            // removed, as nobody will read those frames now.
            if (requester && requester->m_StripHidden.load()) {
                cache.RemoveThumbnailsAtTimes(stream, read.m_Positions, i + 1);
                hidden = true;
                break;
            }
        }
        // Drops the requester's other waiting reads as well. It needs the running command for the
        // comparison, so it comes before the reset below.
        if (hidden)
            DropSameCommands(read);
        if (IsStopped(thread))
            break;
        // The finished command must still exist here and in the comparison below, because both
        // read its resource and stream; it is destroyed only after that.
        next = TakeNextCommand(command.get());
        // Another resource, stream or kind is handled by the caller after the medium closes.
        const bool same = next && SameRead(*next, *command);
        command.reset();
        if (!same)
            break;
        command = std::move(next);
    }
    // Closed before the caller starts the returned command, so a worker does not keep a medium
    // open that it no longer reads.
    source.Close();
    return next;
}

} // namespace qc
