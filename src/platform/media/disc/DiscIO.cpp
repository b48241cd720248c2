/*
 * Runs disc work on one background thread and reports the outcome through events. Callers change
 * the selection or queue a job and return at once; the worker takes jobs in order, calls the drive
 * provider or writes an image file, stores the result and raises an event. m_Lock guards the state
 * shared by callers and worker and is let go before a drive is touched or a sink is called, so
 * both may take long and a sink may call back in. The free functions import an earlier session's
 * tree into an image and check where an image file may go.
 */
#include "platform/media/disc/DiscIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/media/disc/IsoGlue.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/SaveFile.h"

namespace media {

namespace {

class CBurnDriveProvider final : public IDiscDriveProvider {
public:
    std::vector<DiscDrive> Scan() override {
        std::vector<DiscDrive> drives;
        qc_burn_drive* list = nullptr;
        int count = 0;
        char error[256] = {};
        if (qc_burn_scan(&list, &count, error, int(sizeof error)) == 0) {
            for (int i = 0; i < count; ++i)
                drives.push_back(
                    DiscDrive{list[i].path, list[i].vendor, list[i].product, list[i].revision});
        }
        std::free(list);
        return drives;
    }
    DiscStatus Inspect(const DiscDrive& drive) override {
        DiscStatus status;
        qc_burn_disc disc{};
        char error[256] = {};
        if (qc_burn_inspect(drive.path.c_str(), &disc, error, int(sizeof error)) != 0) {
            // 255 marks a drive that could not be read; GetDiscProperty hands it out as the media
            // value, so a failed reading shows as a status and not as an error code.
            status.media = 255;
            return status;
        }
        status.media = disc.media;
        status.state = disc.state;
        status.capacityBlocks = disc.capacity_blocks;
        status.usedBlocks = disc.used_blocks;
        status.sessions = disc.sessions;
        status.speeds.assign(disc.speeds, disc.speeds + disc.speed_count);
        // Only state 1 names a source for an import. ImportIsoSession later sees that the path is
        // no regular file and picks the drive reader.
        if (status.state == 1)
            status.sessionImage = drive.path; // the last session is read from the drive
        return status;
    }
    std::int32_t Erase(const DiscDrive& drive, std::int32_t method, std::int32_t) override {
        char error[256] = {};
        return qc_burn_erase(drive.path.c_str(), method == 1 ? 1 : 0, error, int(sizeof error)) == 0
                   ? kDiscOk
                   : kDiscFailed;
    }
    std::int32_t Write(const DiscDrive& drive, IDiscImage& image, std::int32_t speed, bool close,
                       const DiscProgress& progress) override {
        const Result r = image.WriteToDrive(drive.path, speed, close, progress);
        return r == S_OK ? kDiscOk : r == S_FALSE ? kDiscCancelled : kDiscFailed;
    }
};

class CDiscIO final : public IDiscIO {
public:
    explicit CDiscIO(std::unique_ptr<IDiscDriveProvider> provider)
        : m_Provider(std::move(provider)) {
        // The image recorder is there before any detection.
        m_Drives.push_back(Drive{DiscDrive{}, RecorderStatus(), true});
        // Started last: Run may use the lock, the queue and the drive list at once, so all of them
        // must be ready.
        m_Worker = std::thread([this] { Run(); });
    }
    ~CDiscIO() override {
        {
            // Setting the flag under the lock keeps the worker from missing it between its test
            // and its sleep. Queued jobs are dropped, but a running one is finished first, so join
            // can wait for a whole write. The last reference must not be released on the worker,
            // as a thread cannot join itself.
            std::lock_guard l(m_Lock);
            m_bStop = true;
            m_Jobs.clear();
        }
        m_Wake.notify_all();
        m_Worker.join();
    }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IDiscIO);
        return Object::Query(iid);
    }

    // ---- events
    Result Advise(const GUID& iid, IEventSink* sink, std::uint32_t* cookie) override {
        if (!sink || !cookie)
            return E_POINTER;
        if (iid != IID_IDiscIOEvents)
            return E_NOINTERFACE;
        std::lock_guard l(m_SinkLock);
        *cookie = ++m_LastCookie;
        m_Sinks.emplace_back(*cookie, Ref<IEventSink>(sink));
        return S_OK;
    }
    Result Unadvise(std::uint32_t cookie) override {
        std::lock_guard l(m_SinkLock);
        return std::erase_if(m_Sinks, [&](const auto& s) { return s.first == cookie; })
                   ? S_OK
                   : E_INVALIDARG;
    }
    Result Raise(std::int32_t id, std::span<Value> args, std::span<const bool> byRef) override {
        // The sinks are copied under the lock and called without it, so a handler may call Advise
        // or Unadvise. A sink removed meanwhile can still get this event, and the copied reference
        // keeps it alive. The sinks share args, so a later one sees what an earlier one wrote.
        std::vector<Ref<IEventSink>> sinks;
        {
            std::lock_guard l(m_SinkLock);
            for (auto& s : m_Sinks)
                sinks.push_back(s.second);
        }
        for (auto& s : sinks)
            (void)s->Invoke(id, args, byRef);
        return S_OK;
    }

    // ---- the image
    Result AttachImage(IDiscImage* image) override {
        std::lock_guard l(m_Lock);
        m_Image = Ref<IDiscImage>(image);
        return S_OK;
    }
    Result GetImage(Ref<IDiscImage>* image) override {
        if (!image)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        *image = m_Image;
        return m_Image ? S_OK : E_FAIL;
    }

    Result GetResult(std::int32_t* result) override {
        if (!result)
            return E_POINTER;
        *result = m_nResult.load();
        return S_OK;
    }
    // True is 1 here and not the -1 of VARIANT_BOOL, so callers should test for non-zero. Only
    // writes set the flag; detection, inspection, import and erasing do not.
    Result GetBusy(std::int16_t* busy) override {
        if (!busy)
            return E_POINTER;
        *busy = m_bBusy.load() ? 1 : 0;
        return S_OK;
    }

    // ---- drives
    Result DetectDrives() override {
        Post(Job{Job::Detect});
        return S_OK;
    }
    Result GetDriveCount(std::int32_t* count) override {
        if (!count)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        *count = std::int32_t(m_Drives.size());
        return S_OK;
    }
    Result GetCurrentDrive(std::int32_t* index) override {
        if (!index)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        *index = m_nCurrent;
        return S_OK;
    }
    Result SelectDrive(std::int32_t index) override {
        {
            std::lock_guard l(m_Lock);
            if (index < 0 || index >= std::int32_t(m_Drives.size()))
                return E_INVALIDARG;
            m_nCurrent = index;
            // The speed is an index into the old drive's list and means nothing for the new one.
            // The raised serial lets a listener tell an info event sent before this selection from
            // a later one.
            m_nSpeed = -1;
            ++m_nSerial;
            // A newer selection replaces a reading not started yet.
            std::erase_if(m_Jobs, [](const Job& j) { return j.kind == Job::Inspect; });
        }
        // Posted after the block ends, because Post takes m_Lock itself and the mutex is not
        // recursive.
        Post(Job{Job::Inspect, index});
        return S_OK;
    }
    Result GetInfoSerial(std::int32_t* serial) override {
        if (!serial)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        *serial = m_nSerial;
        return S_OK;
    }
    Result GetDriveString(std::int32_t property, std::string* out) override {
        if (!out)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        const DiscDrive& d = m_Drives[size_t(m_nCurrent)].drive;
        switch (property) {
        case 4:
            *out = d.path;
            return S_OK;
        case 5:
            *out = d.vendor;
            return S_OK;
        case 6:
            *out = d.product;
            return S_OK;
        case 7:
            *out = d.revision;
            return S_OK;
        default:
            return E_INVALIDARG;
        }
    }
    Result GetSessionCount(std::int32_t* count) override {
        if (!count)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        *count = Current().status.sessions;
        return S_OK;
    }
    Result ImportSession(std::int32_t session) override {
        Post(Job{Job::Import, session});
        return S_OK;
    }
    Result GetDiscProperty(std::int32_t property, std::int32_t* out) override {
        if (!out)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        // These are the figures of the last reading. Detection gives a real drive a blank status,
        // so they hold defaults until an Inspect job for it is done.
        const DiscStatus& s = Current().status;
        switch (property) {
        case 8:
            *out = s.media;
            return S_OK;
        case 9:
            *out = s.state;
            return S_OK;
        case 12:
            *out = std::int32_t(s.capacityBlocks);
            return S_OK;
        case 13:
            *out = std::int32_t(s.usedBlocks);
            return S_OK;
        default:
            return E_INVALIDARG;
        }
    }
    Result GetSpeedCount(std::int32_t* count) override {
        if (!count)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        *count = std::int32_t(Current().status.speeds.size());
        return S_OK;
    }
    Result SelectSpeed(std::int32_t index) override {
        std::lock_guard l(m_Lock);
        if (index < -1 || index >= std::int32_t(Current().status.speeds.size()))
            return E_INVALIDARG;
        m_nSpeed = index;
        return S_OK;
    }
    Result GetSpeed(std::int32_t* speed) override {
        if (!speed)
            return E_POINTER;
        std::lock_guard l(m_Lock);
        *speed = CurrentSpeed();
        return S_OK;
    }

    // ---- erasing and writing
    Result EraseDisc(std::int32_t method, bool) override {
        if (method != 0 && method != 1)
            return E_INVALIDARG;
        Post(Job{Job::Erase, method});
        return S_OK;
    }
    Result WriteImage(std::int32_t flag) override {
        // exchange tests and sets in one step, so of two callers at the same moment one queues its
        // write and the other gets E_UNEXPECTED. RunWrite clears the flag.
        if (m_bBusy.exchange(true))
            return E_UNEXPECTED;
        m_nResult = 0;
        Post(Job{Job::Write, flag});
        return S_OK;
    }
    Result SetImageFile(const std::string& path) override {
        std::lock_guard l(m_Lock);
        m_ImageFile = path;
        return S_OK;
    }
    std::string GetLastError() override {
        std::lock_guard l(m_Lock);
        return m_LastError;
    }

private:
    struct Drive {
        DiscDrive drive;
        DiscStatus status;
        bool recorder = false;
    };
    struct Job {
        enum Kind { Detect, Inspect, Import, Erase, Write } kind;
        // What it means depends on the kind: a drive index for Inspect, a session for Import, the
        // method for Erase and the flag for Write.
        std::int32_t arg = 0;
    };

    static DiscStatus RecorderStatus() {
        DiscStatus s;
        s.media = kDiscMediaImageFile;
        s.state = 0;
        s.capacityBlocks = -1;
        return s;
    }
    // Needs m_Lock held. The index is valid because the list ends with the recorder and so is
    // never empty, and RunDetect resets the index to 0 under the same lock that swaps the list.
    Drive& Current() { return m_Drives[size_t(m_nCurrent)]; }
    std::int32_t CurrentSpeed() {
        const auto& speeds = Current().status.speeds;
        // Checked again because a later inspection may bring a shorter list: index 3 against two
        // speeds gives 0 and not a read past the end.
        return m_nSpeed >= 0 && m_nSpeed < std::int32_t(speeds.size()) ? speeds[size_t(m_nSpeed)]
                                                                       : 0;
    }

    void Post(Job job) {
        {
            std::lock_guard l(m_Lock);
            m_Jobs.push_back(job);
        }
        m_Wake.notify_all();
    }
    void Event(std::int32_t kind, std::int32_t code) {
        Value args[2] = {Value(kind), Value(code)};
        const bool byRef[2] = {false, false};
        Raise(kDiscDispatchEvent, args, byRef);
    }

    void Run() {
        for (;;) {
            Job job{Job::Detect};
            {
                std::unique_lock l(m_Lock);
                // The condition is tested before each sleep, so a job posted while the worker was
                // busy is not missed. Stop is looked at before the queue, and the lock is released
                // before the job runs so that callers can go on posting.
                m_Wake.wait(l, [&] { return m_bStop || !m_Jobs.empty(); });
                if (m_bStop)
                    return;
                job = m_Jobs.front();
                m_Jobs.pop_front();
            }
            switch (job.kind) {
            case Job::Detect:
                RunDetect();
                break;
            case Job::Inspect:
                RunInspect(job.arg);
                break;
            case Job::Import:
                RunImport();
                break;
            case Job::Erase:
                RunErase(job.arg);
                break;
            case Job::Write:
                RunWrite(job.arg);
                break;
            }
        }
    }

    void RunDetect() {
        std::vector<DiscDrive> found = m_Provider ? m_Provider->Scan() : std::vector<DiscDrive>{};
        {
            std::lock_guard l(m_Lock);
            // A drive without a path is left out, since RunInspect takes an empty path to mean
            // there is nothing to read. The recorder goes last: two drives found give a count of 3
            // with the recorder at index 2.
            m_Drives.clear();
            for (auto& d : found)
                if (!d.path.empty())
                    m_Drives.push_back(Drive{std::move(d), DiscStatus{}, false});
            m_Drives.push_back(Drive{DiscDrive{}, RecorderStatus(), true});
            m_nCurrent = 0;
            m_nSpeed = -1;
        }
        Event(kDiscEventDrives, kDiscOk);
    }

    void RunInspect(std::int32_t index) {
        DiscDrive drive;
        {
            std::lock_guard l(m_Lock);
            // A job for a drive no longer selected is dropped without an event, for instance when
            // a detection ran in between and moved the selection back to 0.
            if (index != m_nCurrent || index >= std::int32_t(m_Drives.size()))
                return;
            if (m_Drives[size_t(index)].recorder) {
                m_Drives[size_t(index)].status = RecorderStatus();
                drive.path.clear();
            } else {
                drive = m_Drives[size_t(index)].drive;
            }
        }
        if (!drive.path.empty() && m_Provider) {
            // The drive is read without the lock, since that can take long and the getters that
            // need the lock would wait. The result is stored only if the same path is still at
            // that index.
            DiscStatus status = m_Provider->Inspect(drive);
            std::lock_guard l(m_Lock);
            if (index < std::int32_t(m_Drives.size()) &&
                m_Drives[size_t(index)].drive.path == drive.path)
                m_Drives[size_t(index)].status = std::move(status);
        }
        std::int32_t serial = 0;
        {
            std::lock_guard l(m_Lock);
            serial = m_nSerial;
        }
        Event(kDiscEventInfo, serial);
    }

    void RunImport() {
        std::string file;
        Ref<IDiscImage> image;
        {
            std::lock_guard l(m_Lock);
            file = Current().status.sessionImage;
            image = m_Image;
        }
        const bool ok = image && !file.empty() && ImportIsoSession(*image, file) == S_OK;
        Event(kDiscEventImported, ok ? kDiscOk : kDiscFailed);
    }

    void RunErase(std::int32_t method) {
        DiscDrive drive;
        bool recorder = false;
        std::int32_t speed = 0;
        {
            std::lock_guard l(m_Lock);
            drive = Current().drive;
            recorder = Current().recorder;
            speed = CurrentSpeed();
        }
        const std::int32_t code =
            recorder || !m_Provider ? kDiscFailed : m_Provider->Erase(drive, method, speed);
        // The erased event goes out first. After a success the drive is read again, as the stored
        // status still describes the old contents, and an info event follows.
        Event(kDiscEventErased, code);
        if (code == kDiscOk) {
            std::int32_t current = 0;
            {
                std::lock_guard l(m_Lock);
                current = m_nCurrent;
            }
            RunInspect(current);
        }
    }

    void RunWrite(std::int32_t flag) {
        DiscDrive drive;
        bool recorder = false;
        std::int32_t speed = 0;
        std::string target;
        Ref<IDiscImage> image;
        {
            std::lock_guard l(m_Lock);
            drive = Current().drive;
            recorder = Current().recorder;
            speed = CurrentSpeed();
            target = m_ImageFile;
            image = m_Image;
            m_LastError.clear();
        }
        std::int32_t code = kDiscFailed;
        std::string error;
        // The fourth argument is passed by reference, and what the sinks leave in it is the answer
        // to the writer. It starts as false; a sink that stores the Int16 -1 gives true, since
        // AsBool takes a non-zero number as true.
        const DiscProgress progress = [this](std::int32_t state, std::int64_t blocks) {
            Value args[4] = {Value(kDiscOperationWrite), Value(state), Value(std::int32_t(blocks)),
                             Value(false)};
            const bool byRef[4] = {false, false, false, true};
            Raise(kDiscDispatchProgress, args, byRef);
            return args[3].AsBool().value_or(false);
        };
        if (!image) {
            error = "no image";
        } else if (recorder) {
            code = WriteImageFile(*image, target, progress, error);
        } else if (m_Provider) {
            // A flag of 0 passes close as true, any other value as false. A cancelled drive write
            // leaves the error text empty, while a cancelled image file says "cancelled".
            code = m_Provider->Write(drive, *image, speed, flag == 0, progress);
            if (code == kDiscFailed)
                error = image->GetLastError();
        }
        {
            std::lock_guard l(m_Lock);
            m_LastError = error;
        }
        // Order matters for a caller that polls: the text and the result are stored before busy
        // falls, so whoever sees it fall reads the final values. Busy falls before the event, so a
        // handler can start the next write.
        m_nResult = code;
        m_bBusy = false;
        Event(kDiscEventDone, code);
    }

    // The ISO file goes to a temporary file beside the file it replaces (the program's save: links
    // followed, a leftover of a killed write removed) and replaces the file only once written
    // whole, so a failed or cancelled write leaves an earlier copy as it was.
    static std::int32_t WriteImageFile(IDiscImage& image, const std::string& target,
                                       const DiscProgress& progress, std::string& error) {
        error = CheckImageTarget(target);
        if (!error.empty())
            return kDiscFailed;
        qc::fsutil::CSaveFile save;
        if (const qc::fsutil::FileResult opened = save.Open(target); !opened) {
            error = opened.message;
            return kDiscFailed;
        }
        // Writes before the shared save helper went to "<file>.part"; one a killed write left goes.
        (void)qc::fsutil::RemoveIfUnheld(save.Target().file + ".part");
        const std::string& part = save.TemporaryPath();
        // The whole image is given its room before it is written: a disk too full for it is said
        // at once, with the path (where the file system cannot reserve room, the write finds out).
        if (std::int64_t blocks = 0; SUCCEEDED(image.GetSizeInBlocks(&blocks)) && blocks > 0 &&
                                     ::fallocate(save.Fd(), 0, 0, off_t(blocks) * 2048) != 0 &&
                                     (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
            error = target + ": " + qc::fsutil::ErrorText(errno);
            return kDiscFailed;
        }
        // The "stdio:" prefix is how libburn addresses a plain file as a drive, so an image file
        // takes the same route as a disc.
        const Result r = image.WriteToDrive("stdio:" + part, 0, true, progress);
        if (r != S_OK) {
            error = r == S_FALSE ? std::string("cancelled") : target + ": " + image.GetLastError();
            return r == S_FALSE ? kDiscCancelled : kDiscFailed;
        }
        struct stat written {};
        // An ISO image is made of 2048-byte sectors, so a size such as 5000, which leaves 904
        // over, shows a file cut short. The test must come before Commit, which replaces the
        // earlier file.
        if (::stat(part.c_str(), &written) != 0 || written.st_size == 0 ||
            written.st_size % 2048 != 0) {
            error = "the image was not written";
            return kDiscFailed;
        }
        if (const qc::fsutil::FileResult committed = save.Commit(); !committed) {
            error = committed.message;
            return kDiscFailed;
        }
        return kDiscOk;
    }

    std::unique_ptr<IDiscDriveProvider> m_Provider;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::deque<Job> m_Jobs;
    bool m_bStop = false;
    std::vector<Drive> m_Drives;
    std::int32_t m_nCurrent = 0;
    std::int32_t m_nSpeed = -1;
    std::int32_t m_nSerial = 0;
    std::string m_ImageFile;
    std::string m_LastError;
    Ref<IDiscImage> m_Image;
    // Atomic so that GetResult and GetBusy can be polled without m_Lock.
    std::atomic<std::int32_t> m_nResult{0};
    std::atomic<bool> m_bBusy{false};
    std::mutex m_SinkLock;
    std::uint32_t m_LastCookie = 0;
    std::vector<std::pair<std::uint32_t, Ref<IEventSink>>> m_Sinks;
    std::thread m_Worker;
};

} // namespace

std::unique_ptr<IDiscDriveProvider> CreateBurnDriveProvider() {
    return std::make_unique<CBurnDriveProvider>();
}

Ref<IDiscIO> CreateDiscIO(std::unique_ptr<IDiscDriveProvider> provider) {
    if (!provider)
        provider = CreateBurnDriveProvider();
    return Ref<IDiscIO>::Adopt(new CDiscIO(std::move(provider)));
}

namespace {
// Invalid UTF-8 sequences as U+FFFD.
std::string ValidUtf8(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two
        // bytes. A continuation byte or another bad start gives 0. The bound is tested before the
        // following bytes are read.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (int k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (ok) {
            out.append(s, i, std::size_t(n));
            i += std::size_t(n);
        } else {
            // Only one byte is skipped, so the text after it is kept: 0xE9 followed by a final "t"
            // gives U+FFFD and then "t".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}
} // namespace

Result ImportIsoSession(IDiscImage& image, const std::string& isoPath) {
    struct Walk {
        IDiscImage* image;
        // Holds just the items put directly under the root, so undoing a failed import relies on
        // RemoveItem taking a folder's contents with it.
        std::vector<std::int32_t> added;
    } walk{&image, {}};
    char error[512] = {};
    // The lambda captures nothing so that it converts to a C function pointer; its state comes
    // through user. The parent goes to AddImportedItem unchanged, with 0 for the root, so the item
    // id returned here has to serve as parent for the item's children.
    const qc_iso_visit visit = [](void* user, int parent, const char* name, int folder,
                                  long long size, long long mtime) -> int {
        auto* w = static_cast<Walk*>(user);
        std::int32_t item = -1;
        std::string n = ValidUtf8(name ? name : "");
        // A name must be a single path part, so ".." or "a/b" from a disc is stored as "_".
        if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos)
            n = "_";
        if (w->image->AddImportedItem(parent, n, folder != 0, size, mtime, &item) != S_OK)
            return -1;
        if (parent == 0)
            w->added.push_back(item);
        return item;
    };
    // An image file through libisofs's reader; a drive's disc through libisoburn.
    struct stat st {};
    // stat follows links, so a link to an ISO file counts as a file. A device path does not and
    // goes to the drive reader; an empty path goes to the file reader.
    const bool file = ::stat(isoPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const int rc =
        file || isoPath.empty()
            ? qc_iso_read_tree(isoPath.c_str(), visit, &walk, error, int(sizeof error))
            : qc_iso_read_drive_tree(isoPath.c_str(), visit, &walk, error, int(sizeof error));
    if (rc < 0) {
        for (const std::int32_t item : walk.added)
            image.RemoveItem(item);
        return E_FAIL;
    }
    return S_OK;
}

// Returns an empty text when no objection is found and otherwise the reason, which WriteImageFile
// passes on as the error.
std::string CheckImageTarget(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return "no image file";
    // A link is followed: the file it names is the one replaced.
    qc::fsutil::SaveTarget target;
    const qc::fsutil::FileResult resolved = qc::fsutil::ResolveSaveTarget(path, target);
    if (resolved.refusal == qc::fsutil::FileRefusal::kNotRegular) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                   ? "the image file is a folder"
                   : "the image file is a system file";
    }
    if (!resolved)
        return resolved.message;
    // The folder is tested and not the file, because the new file is created beside the old one
    // and then takes its place, which needs write access to the folder.
    if (::access(target.folder.c_str(), W_OK) != 0)
        return "the folder cannot be written";
    return {};
}

} // namespace media
