/*
 * Reads and writes compound files, which keep a tree of storages and streams in one file of equal
 * sectors chained through a FAT. Open loads the tables and directory through Load and leaves
 * stream chains to EnsureChain at first use; Create starts from a lone root entry. Changes pass
 * through Touch, which has BeginWriting move the work to a locked temporary copy. Stream data goes
 * to that copy at once, while tables and directory stay in memory until Flush. Finish, run by the
 * destructor, flushes and renames the copy over the file. Small streams live inside the root
 * entry's stream, so ReadAt and WriteAt recurse through the root.
 */
#include "platform/compound_file/Engine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

#include "platform/compound_file/CompoundFile.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/win/Text.h"

namespace cfb {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// FAT sector numbers that fit in the first 512 bytes of the header: they begin at offset 76, and
// (512 - 76) / 4 = 109. Further ones go to DIFAT sectors.
constexpr std::size_t kHeaderDifat = 109;
// Size of a directory entry on disk: 4 fit in a 512-byte sector, 32 in a 4096-byte one.
constexpr std::size_t kEntrySize = 128;

// Values are stored low byte first and assembled byte by byte, so neither the machine's byte order
// nor the alignment of p matters. The bytes D0 07 give 0x07D0.
std::uint16_t Get16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint64_t Get64(const std::uint8_t* p) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return Get32(p) | (std::uint64_t(Get32(p + 4)) << 32);
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
    Put32(p, std::uint32_t(v));
    Put32(p + 4, std::uint32_t(v >> 32));
}

// The flag splits the missing-name case: on opening, the file itself is not there; on writing, it
// is the folder that is missing.
HRESULT FromErrno(int err, bool opening) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return opening ? STG_E_FILENOTFOUND : STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    // This is how flock with LOCK_NB reports a lock held elsewhere.
    case EWOULDBLOCK:
        return STG_E_SHAREVIOLATION;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case ENAMETOOLONG:
        return STG_E_PATHNOTFOUND;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    default:
        return STG_E_UNKNOWN;
    }
}

// A file refused before opening: the reason goes to the log, the code to the caller.
HRESULT FromFileResult(const qc::fsutil::FileResult& result, bool opening) {
    // A file that simply does not exist is an ordinary answer for the caller to handle, so it
    // stays out of the log.
    if (result.refusal != qc::fsutil::FileRefusal::kCannotOpen || result.error != ENOENT)
        QC_LOG_ERROR("%s", result.message.c_str());
    if (result.refusal == qc::fsutil::FileRefusal::kCannotOpen)
        return FromErrno(result.error, opening);
    return STG_E_ACCESSDENIED;
}

// Rounds up without forming a + b - 1, which could overflow. CeilDiv(1000, 512) is 1 + 1 = 2, and
// CeilDiv(0, 512) is 0, so an empty stream needs no sector.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0);
}

// Files being created in this process. A file that did not exist yet has no lock to find until it
// is renamed into place, so opens of its path are refused here as a sharing violation, as they
// would be on the open file.
std::mutex g_creatingMutex;
std::set<std::string> g_creating;

// Brings different spellings of a path to one key: "a/./b" and "a/b" agree. Links are not followed
// here, so the same file reached through a link matches only if the caller has resolved the path
// first.
std::string CreationKey(const std::string& path) {
    std::error_code ec;
    return std::filesystem::absolute(path, ec).lexically_normal().string();
}

bool IsBeingCreated(const std::string& path) {
    std::lock_guard lock(g_creatingMutex);
    return g_creating.count(CreationKey(path)) != 0;
}

// Makes a rename in the folder durable: syncing a file saves its contents, not the folder entry
// that names it.
int FsyncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent path and lies in the current folder.
    if (folder.empty())
        folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc = ::fsync(fd);
    ::close(fd);
    return rc;
}

// The form that two names share when the element rules count them as one name: every unit but a
// surrogate by its simple upper-case mapping.
std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char32_t upper = qc::text::ToUpper(char32_t(c));
        if (upper <= 0xFFFF)
            c = char16_t(upper);
    }
    return folded;
}

// Whether the name still leads to the open file.
bool NamesFile(const std::string& path, int fd) {
    struct stat byName {
    }, byFd{};
    return ::stat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

// The copies a writer works in are named ".<file name>.<8 hexadecimal digits>.tmp" beside the file
// and locked by their writer from the moment they are made until they replace the file or are
// dropped (see BeginWriting). A copy that no writer locks was left by a writer that was killed; the
// next writer of the file removes it, whether or not the file exists yet.
void RemoveAbandonedCopies(const std::string& folder, const std::string& fileName) {
    const std::string prefix = "." + fileName + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& entry = *it;
        const std::string name = entry.filename().string();
        // For the file "book" the prefix is ".book.", 6 characters, and a match has 6 + 12 = 18:
        // eight hexadecimal digits and ".tmp". Length is tested first, so the offsets used after
        // it stay inside the name.
        if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0 ||
            !std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end() - 4,
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            continue;
        // The name may belong to anything: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO
        // from blocking the open until the S_ISREG test can reject it.
        int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        // NamesFile has to come after the lock: between the open and the lock, a writer may have
        // renamed its copy over the file, and the unlink would then hit whatever bears the name
        // now. A flock belongs to one opening of the file, so copies in use by other engines of
        // this same process are spared too.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(entry.string(), fd))
            ::unlink(entry.c_str());
        ::close(fd);
    }
}

} // namespace

// Gives the order the sibling trees are sorted by: shorter names first, then unit by unit in upper
// case, so "Zoo" comes before "Able". Names that compare equal here must also share a FoldName
// key, because Find uses that key; change the case rule in both places or in neither.
int CompareElementNames(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Surrogates are compared as they stand; every other unit by its simple upper-case mapping.
        char32_t ca = a[i], cb = b[i];
        if (ca < 0xD800 || ca > 0xDFFF)
            ca = qc::text::ToUpper(ca);
        if (cb < 0xD800 || cb > 0xDFFF)
            cb = qc::text::ToUpper(cb);
        // A mapping that does not fit one 16-bit unit is ignored, just as FoldName ignores it.
        if (ca > 0xFFFF)
            ca = a[i];
        if (cb > 0xFFFF)
            cb = b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// The name field of an entry has 64 bytes, which is 31 units and a terminating zero. Add applies
// this check; names read by Load do not go through it.
HRESULT ValidateElementName(std::u16string_view name) {
    if (name.empty() || name.size() > 31)
        return STG_E_INVALIDNAME;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0)
            return STG_E_INVALIDNAME;
    return S_OK;
}

// ---- Opening and closing
// --------------------------------------------------------------------------------------

CEngine::~CEngine() {
    Finish();
}

// The working copy is started at once, so a file to which nothing is added is still written at the
// end. *engine is set only on success; on an early return the local pointer runs the destructor,
// which closes whatever was opened.
HRESULT CEngine::Create(const std::string& path, bool failIfThere, bool largeSectors,
                        std::shared_ptr<CEngine>* engine) {
    std::shared_ptr<CEngine> e(new CEngine);
    // The program's save rule: a link is followed and the file it names replaced in its own
    // folder; a device, FIFO or folder is refused.
    qc::fsutil::SaveTarget target;
    if (qc::fsutil::FileResult resolved = qc::fsutil::ResolveSaveTarget(path, target); !resolved)
        return FromFileResult(resolved, false);
    e->m_path = target.file;
    e->m_writable = true;
    e->m_shift = largeSectors ? 12 : 9;
    e->m_sectorSize = 1u << e->m_shift;
    if (IsBeingCreated(e->m_path))
        return STG_E_SHAREVIOLATION;
    // The file it replaces is only locked, never read: any size will do.
    qc::fsutil::CFileHandle existing;
    qc::fsutil::FileResult opened =
        qc::fsutil::OpenRegularFile(e->m_path, {UINT64_MAX, "compound file"}, existing);
    if (opened) {
        // From here the engine owns the descriptor, so the returns below need no close of their
        // own.
        e->m_lockFd = existing.Release();
        if (failIfThere)
            return STG_E_FILEALREADYEXISTS;
        // LOCK_NB makes a busy file fail at once instead of waiting. The lock lasts until Finish
        // has renamed the copy.
        if (::flock(e->m_lockFd, LOCK_EX | LOCK_NB) != 0)
            return STG_E_SHAREVIOLATION;
    } else if (opened.error != ENOENT) {
        // Only a missing file may go on without a descriptor; it has no lock to take and no owner
        // or mode to hand on to the copy.
        return FromFileResult(opened, false);
    }
    HRESULT hr = e->BeginWriting();
    if (FAILED(hr))
        return hr;
    DirEntry root;
    root.name = u"Root Entry";
    root.type = kTypeRoot;
    // A new entry has an empty chain and nothing on disk to read it from.
    root.chainLoaded = true;
    e->m_dir.push_back(std::move(root));
    {
        std::lock_guard lock(g_creatingMutex);
        // The key is registered after the last step that returns an error, so a failed Create
        // leaves no entry behind. Finish erases it once the rename has been tried.
        e->m_creationKey = CreationKey(e->m_path);
        g_creating.insert(e->m_creationKey);
    }
    *engine = std::move(e);
    return S_OK;
}

// Locks the file and loads its tables. Even with writable set, no copy is made until the first
// change, so a file opened for writing and left alone is not rewritten.
HRESULT CEngine::Open(const std::string& path, bool writable, std::shared_ptr<CEngine>* engine,
                      bool shareRead) {
    std::shared_ptr<CEngine> e(new CEngine);
    // Written through a link, the file it names is the one replaced.
    qc::fsutil::SaveTarget target;
    e->m_path = qc::fsutil::ResolveSaveTarget(path, target) ? target.file : path;
    e->m_writable = writable;
    if (IsBeingCreated(e->m_path))
        return STG_E_SHAREVIOLATION;
    qc::fsutil::CFileHandle file;
    if (qc::fsutil::FileResult opened = qc::fsutil::OpenRegularFile(path, kCompoundFileCap, file);
        !opened)
        return FromFileResult(opened, true);
    const int fd = file.Release();
    // One descriptor serves for both locking and reading until BeginWriting puts the copy in m_fd.
    // Finish compares the two so as not to close the same one twice.
    e->m_lockFd = e->m_fd = fd;
    // Readers that agree to share can hold the file together; a writer, or a reader that does not
    // share, needs it alone.
    if (::flock(fd, (shareRead && !writable ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
        return FromErrno(errno, true);
    // The file is replaced by a rename, which needs rights on the folder and not on the file, so a
    // write-protected file has to be caught here.
    if (writable && ::access(path.c_str(), W_OK) != 0)
        return STG_E_ACCESSDENIED;
    HRESULT hr = e->Load();
    if (FAILED(hr))
        return hr;
    *engine = std::move(e);
    return S_OK;
}

// Moves the engine onto a copy in the file's own folder, because rename can replace a file in one
// step only within a file system. m_fd and m_copyStarted change at the very end: after a failure
// the engine still reads the old file, and a later Touch may try again.
HRESULT CEngine::BeginWriting() {
    if (m_copyStarted)
        return S_OK;
    std::filesystem::path target(m_path);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    RemoveAbandonedCopies(folder, target.filename().string());
    std::random_device rd;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_tempPath = qc::text::Format("%s/.%s.%08x.tmp", folder.c_str(),
                                      target.filename().string().c_str(), unsigned(rd()));
        // O_EXCL turns a name already taken into EEXIST, which leads to another random name; any
        // other error ends the attempts.
        fd = ::open(m_tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
        // Another writer may take the new copy for abandoned before it is locked: then that
        // writer holds the lock or has removed the name, and this copy is given up for another.
        if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !NamesFile(m_tempPath, fd))) {
            ::close(fd);
            fd = -1;
            // Set after the close, which may itself change errno, because the code after the loop
            // reads it if this was the last attempt.
            errno = EEXIST;
        }
    }
    if (fd < 0) {
        m_tempPath.clear();
        return FromErrno(errno, false);
    }
    struct stat st {};
    // The copy takes over the owner, group and permission bits of the file it will replace. A
    // failure to do so does not stop the save.
    if (m_lockFd >= 0 && ::fstat(m_lockFd, &st) == 0)
        (void)qc::fsutil::KeepOwnerAndMode(fd, st.st_uid, st.st_gid, st.st_mode & 07777, m_path);
    // A file being created has no m_fd yet and starts from an empty copy.
    if (m_fd >= 0) {
        // Opened for writing: the work goes to a copy, so the file stays whole until the copy
        // replaces it.
        std::vector<std::uint8_t> buffer(1 << 20);
        std::uint64_t offset = 0;
        for (;;) {
            ssize_t n = ::pread(m_fd, buffer.data(), buffer.size(), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (n > 0 && ::pwrite(fd, buffer.data(), size_t(n), off_t(offset)) != n)) {
                // Saved first, since logging, closing and unlinking may each change errno.
                const int error = errno;
                QC_LOG_ERROR("%s: cannot be written: %s", m_path.c_str(),
                             qc::fsutil::ErrorText(error).c_str());
                HRESULT hr = FromErrno(error, false);
                ::close(fd);
                ::unlink(m_tempPath.c_str());
                m_tempPath.clear();
                return hr == STG_E_UNKNOWN ? STG_E_WRITEFAULT : hr;
            }
            if (n == 0)
                break;
            offset += std::uint64_t(n);
        }
    }
    // The old descriptor lives on in m_lockFd, so its lock keeps others out while the work goes to
    // the copy.
    m_fd = fd;
    m_copyStarted = true;
    return S_OK;
}

// Saves or drops the copy, then closes the descriptors. As it runs from the destructor, a failed
// save can only be logged; a caller that needs the result has to call Flush beforehand.
void CEngine::Finish() {
    if (m_copyStarted) {
        // After a failed write the copy may be half changed, so it is not flushed but thrown away,
        // and the old file stays.
        HRESULT hr = m_broken ? STG_E_WRITEFAULT : Flush();
        bool replaced = false;
        // Flush has synced the contents by now, so the file's name never comes to lead to a
        // half-written copy.
        if (SUCCEEDED(hr) && ::rename(m_tempPath.c_str(), m_path.c_str()) == 0) {
            replaced = true;
            FsyncFolderOf(m_path);
        }
        if (!replaced) {
            QC_LOG_ERROR("Compound file '%s' not saved: 0x%.8X", m_path.c_str(),
                         unsigned(SUCCEEDED(hr) ? STG_E_WRITEFAULT : hr));
            ::unlink(m_tempPath.c_str());
        }
    }
    if (m_fd >= 0 && m_fd != m_lockFd)
        ::close(m_fd);
    // Closing drops the lock, so it waits until after the rename; otherwise another program could
    // lock the old file just before it is replaced.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_fd = m_lockFd = -1;
    if (!m_creationKey.empty()) {
        std::lock_guard lock(g_creatingMutex);
        g_creating.erase(m_creationKey);
    }
}

// The gate that Add, Remove, SetClass, SetSize and WriteAt pass before they alter anything. New
// methods that change the file must call it too, or they would work on the original instead of the
// copy.
HRESULT CEngine::Touch() {
    if (!m_writable)
        return STG_E_ACCESSDENIED;
    if (m_broken)
        return STG_E_WRITEFAULT;
    return BeginWriting();
}

// Marks the copy as unusable: from then on Touch and Flush refuse, and Finish discards it. The
// code is handed back so that callers can return it directly.
HRESULT CEngine::Fail(HRESULT hr) {
    m_broken = true;
    return hr;
}

HRESULT CEngine::FailOnSystemError(int error) {
    // The first failure is the one that says why: a full disk, a refused write.
    if (!m_broken)
        QC_LOG_ERROR("%s: cannot be written: %s", m_path.c_str(),
                     qc::fsutil::ErrorText(error).c_str());
    const HRESULT hr = FromErrno(error, false);
    return Fail(hr == STG_E_UNKNOWN ? STG_E_WRITEFAULT : hr);
}

// ---- File I/O
// -----------------------------------------------------------------------------------------------

HRESULT CEngine::ReadFile(std::uint64_t offset, void* buffer, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        // pread may deliver fewer bytes than asked for, so the loop goes on until the count is met
        // or the file ends.
        ssize_t n = ::pread(m_fd, p, count, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return STG_E_READFAULT;
        // The end of the file is not an error here. Sectors handed out by AllocSector but not yet
        // written may also lie past the end, and read as zeros.
        if (n == 0) {
            std::memset(p, 0, count); // a short last sector
            return S_OK;
        }
        p += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
    return S_OK;
}

HRESULT CEngine::WriteFile(std::uint64_t offset, const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        ssize_t n = ::pwrite(m_fd, p, count, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as an I/O error, because retrying it could go on forever
        // without progress.
        if (n <= 0)
            return FailOnSystemError(n < 0 ? errno : EIO);
        p += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
    return S_OK;
}

// ---- Loading
// ------------------------------------------------------------------------------------------------

HRESULT CEngine::Load() {
    // The order is fixed by what each step needs: the header locates the FAT, the FAT is needed to
    // follow the directory's chain, and the FAT again to follow the mini FAT's.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return STG_E_READFAULT;
    m_fileSize = std::uint64_t(st.st_size);
    // ReadFile fills up with zeros past the end, so a file shorter than a header has to be refused
    // before it is read.
    if (m_fileSize < 512)
        return STG_E_INVALIDHEADER;
    std::uint8_t h[512];
    if (FAILED(ReadFile(0, h, sizeof h)))
        return STG_E_READFAULT;
    if (std::memcmp(h, kSignature, 8) != 0 || Get16(h + 28) != 0xFFFE)
        return STG_E_INVALIDHEADER;
    std::uint16_t major = Get16(h + 26);
    std::uint16_t shift = Get16(h + 30);
    // Version 3 goes with 512-byte sectors (shift 9) and version 4 with 4096-byte ones (shift 12);
    // other pairs are refused.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        return STG_E_INVALIDHEADER;
    // A shift of 6 means mini sectors of 64 bytes. The rest of the engine works with fixed
    // constants for this size and for the cutoff, so a file with other values could not be read
    // correctly.
    if (Get16(h + 32) != 6 || Get32(h + 56) != kMiniCutoff)
        return STG_E_INVALIDHEADER;
    m_shift = shift;
    m_sectorSize = 1u << shift;
    if (m_fileSize < m_sectorSize)
        return STG_E_DOCFILECORRUPT;
    // Only whole sectors count: a file cut inside a sector has lost that sector.
    const std::uint64_t sectors = (m_fileSize - m_sectorSize) / m_sectorSize;
    // The header fills the first sector-sized slot and is not counted: 2000 bytes with 512-byte
    // sectors give (2000 - 512) / 512 = 2. LoadChain refuses sector numbers from this limit up,
    // and AllocSector raises it as the file grows.
    m_sectorLimit = sectors;
    // Table entries per sector: 128 or 1024.
    const std::uint32_t eps = m_sectorSize / 4;

    // FAT sectors: 109 in the header, the rest through the DIFAT chain. A FAT sector missing from
    // the end of the file is accepted only when it maps nothing but sectors beyond the end (some
    // writers leave it out).
    auto acceptFatSector = [&](std::uint32_t s) {
        // With 100 sectors in the file and 128 entries per FAT sector, the first FAT sector must
        // be present (0 * 128 < 100), while a second, which maps sectors from 128 on, may be
        // missing.
        if (s >= sectors && (s >= MAXREGSECT || std::uint64_t(m_fatSectors.size()) * eps < sectors))
            return false;
        m_fatSectors.push_back(s);
        return true;
    };
    const std::uint32_t numFat = Get32(h + 44);
    // The count sizes m_fat further down, so a damaged one is stopped here before it asks for a
    // huge amount of memory.
    if (numFat > sectors)
        return STG_E_DOCFILECORRUPT;
    for (std::size_t i = 0; i < std::min<std::size_t>(numFat, kHeaderDifat); ++i) {
        if (!acceptFatSector(Get32(h + 76 + 4 * i)))
            return STG_E_DOCFILECORRUPT;
    }
    std::uint32_t next = Get32(h + 68);
    const std::uint32_t numDifat = Get32(h + 72);
    if (numDifat > sectors)
        return STG_E_DOCFILECORRUPT;
    std::vector<std::uint8_t> sector(m_sectorSize);
    std::vector<bool> seen(sectors, false);
    while (m_fatSectors.size() < numFat) {
        // Fails on a sector outside the file, on one already visited, and on more sectors than the
        // header announces. A chain that ends too early fails as well, since ENDOFCHAIN is larger
        // than any sector number.
        if (next >= sectors || seen[next] || m_difatSectors.size() >= numDifat)
            return STG_E_DOCFILECORRUPT;
        seen[next] = true;
        m_difatSectors.push_back(next);
        if (FAILED(ReadFile(SectorOffset(next), sector.data(), m_sectorSize)))
            return STG_E_READFAULT;
        // The last slot holds the number of the next DIFAT sector, so 127 of 128 slots carry FAT
        // sectors.
        for (std::uint32_t i = 0; i + 1 < eps && m_fatSectors.size() < numFat; ++i) {
            if (!acceptFatSector(Get32(&sector[4 * i])))
                return STG_E_DOCFILECORRUPT;
        }
        next = Get32(&sector[4 * (eps - 1)]);
    }
    m_fat.resize(std::size_t(numFat) * eps);
    for (std::size_t i = 0; i < m_fatSectors.size(); ++i) {
        // A FAT sector accepted although it is missing maps only sectors beyond the end, which
        // count as free.
        if (m_fatSectors[i] >= sectors) {
            std::fill_n(m_fat.begin() + std::ptrdiff_t(i * eps), eps, FREESECT);
            continue;
        }
        if (FAILED(ReadFile(SectorOffset(m_fatSectors[i]), sector.data(), m_sectorSize)))
            return STG_E_READFAULT;
        for (std::uint32_t j = 0; j < eps; ++j)
            m_fat[i * eps + j] = Get32(&sector[4 * j]);
    }

    // Directory.
    m_dirStart = Get32(h + 48);
    HRESULT hr = LoadChain(m_dirStart, false, SIZE_MAX, &m_dirChain);
    if (FAILED(hr))
        return hr;
    // LoadChain takes ENDOFCHAIN for an empty chain and succeeds, but without a directory sector
    // there would be no root entry to look at.
    if (m_dirChain.empty())
        return STG_E_DOCFILECORRUPT;
    const std::size_t perSector = m_sectorSize / kEntrySize;
    m_dir.resize(m_dirChain.size() * perSector);
    for (std::size_t i = 0; i < m_dirChain.size(); ++i) {
        if (FAILED(ReadFile(SectorOffset(m_dirChain[i]), sector.data(), m_sectorSize)))
            return STG_E_READFAULT;
        for (std::size_t j = 0; j < perSector; ++j) {
            const std::uint8_t* p = &sector[j * kEntrySize];
            DirEntry& e = m_dir[i * perSector + j];
            e.type = p[0x42];
            // An entry of unknown type becomes an unused slot instead of failing the load. If a
            // sibling tree links to it, the walk below refuses the file.
            if (e.type != kTypeStorage && e.type != kTypeStream && e.type != kTypeRoot) {
                e.type = kTypeUnused;
                continue;
            }
            std::uint16_t nameBytes = Get16(p + 0x40);
            if (nameBytes > 64 || nameBytes % 2 != 0)
                return STG_E_DOCFILECORRUPT;
            // The stored length includes the terminator: "Root Entry" has 22 bytes, or 11 units,
            // and the loop takes 10 of them. The largest length, 64, gives 31, and a length of 0
            // gives an empty name.
            for (std::size_t k = 0; k + 1 < nameBytes / 2u; ++k) {
                char16_t c = char16_t(Get16(p + 2 * k));
                if (c == 0)
                    break;
                e.name.push_back(c);
            }
            e.left = Get32(p + 0x44);
            e.right = Get32(p + 0x48);
            e.child = Get32(p + 0x4C);
            e.clsid = GuidFromBytes(p + 0x50);
            e.stateBits = Get32(p + 0x60);
            e.ctime = Get64(p + 0x64);
            e.mtime = Get64(p + 0x6C);
            e.start = Get32(p + 0x74);
            e.size = Get64(p + 0x78);
            if (m_shift == 9)
                e.size &= 0xFFFFFFFFu; // version 3 leaves the high half undefined
        }
    }
    if (m_dir[kRootId].type != kTypeRoot)
        return STG_E_DOCFILECORRUPT;

    // The sibling trees: every element is reached once; a second visit is a loop or a shared node.
    std::vector<bool> reached(m_dir.size(), false);
    reached[kRootId] = true;
    // Explicit stacks replace recursion, since a lopsided tree can be as deep as the directory is
    // long. Order and colours in the file are not checked: lookups go through childByName, and
    // Flush builds the trees anew.
    std::vector<std::uint32_t> storages{kRootId};
    std::vector<std::uint32_t> nodes;
    while (!storages.empty()) {
        std::uint32_t storage = storages.back();
        storages.pop_back();
        nodes.assign(1, m_dir[storage].child);
        while (!nodes.empty()) {
            std::uint32_t n = nodes.back();
            nodes.pop_back();
            if (n == NOSTREAM)
                continue;
            if (n >= m_dir.size() || reached[n])
                return STG_E_DOCFILECORRUPT;
            DirEntry& e = m_dir[n];
            if (e.type != kTypeStorage && e.type != kTypeStream)
                return STG_E_DOCFILECORRUPT;
            reached[n] = true;
            e.parent = storage;
            m_dir[storage].children.push_back(n);
            m_dir[storage].childByName.emplace(FoldName(e.name), n);
            nodes.push_back(e.right);
            nodes.push_back(e.left);
            if (e.type == kTypeStorage)
                storages.push_back(n);
        }
    }
    // Entries that no tree reaches are cleared so that Add can reuse their slots. The loop starts
    // at 1 to leave the root alone.
    for (std::size_t i = 1; i < m_dir.size(); ++i) {
        if (!reached[i]) {
            m_dir[i] = DirEntry{};
            m_unusedHint = std::min<std::size_t>(m_unusedHint, i);
        }
    }

    // Mini FAT.
    m_miniFatStart = Get32(h + 60);
    // Either mark is taken to mean that there is no mini FAT; the other branch settles on
    // ENDOFCHAIN.
    if (m_miniFatStart != ENDOFCHAIN && m_miniFatStart != FREESECT) {
        hr = LoadChain(m_miniFatStart, false, SIZE_MAX, &m_miniFatChain);
        if (FAILED(hr))
            return hr;
        m_miniFat.resize(m_miniFatChain.size() * eps);
        for (std::size_t i = 0; i < m_miniFatChain.size(); ++i) {
            if (FAILED(ReadFile(SectorOffset(m_miniFatChain[i]), sector.data(), m_sectorSize)))
                return STG_E_READFAULT;
            for (std::uint32_t j = 0; j < eps; ++j)
                m_miniFat[i * eps + j] = Get32(&sector[4 * j]);
        }
    } else {
        m_miniFatStart = ENDOFCHAIN;
    }
    return S_OK;
}

// Follows the links from start until the end mark or until maxCount sectors are collected. A chain
// that ends sooner is no error here, so callers that need a certain number must check it. Marks
// such as FREESECT in the middle of a chain fail the range tests, being larger than any sector
// number.
HRESULT CEngine::LoadChain(std::uint32_t start, bool mini, std::size_t maxCount,
                           std::vector<std::uint32_t>* chain) const {
    chain->clear();
    const std::vector<std::uint32_t>& table = mini ? m_miniFat : m_fat;
    // Mini sectors must lie wholly inside the root's stream; regular ones must be in the file or
    // handed out since.
    const std::uint64_t limit = mini ? m_dir[kRootId].size / kMiniSectorSize : m_sectorLimit;
    std::uint32_t s = start;
    while (s != ENDOFCHAIN && chain->size() < maxCount) {
        // A chain longer than its table revisits a sector: a loop.
        if (s >= table.size() || s >= limit || chain->size() >= table.size())
            return STG_E_DOCFILECORRUPT;
        chain->push_back(s);
        s = table[s];
    }
    return S_OK;
}

// Loads an element's chain at first use, so damage in one stream does not keep the whole file from
// opening. Code that works on e.chain has to call this first: until then an empty chain says
// nothing about the stream.
HRESULT CEngine::EnsureChain(std::uint32_t id) {
    DirEntry& e = m_dir[id];
    if (e.chainLoaded)
        return S_OK;
    e.chain.clear();
    if (e.size > 0) {
        const bool mini = IsMini(id, e.size);
        const std::uint64_t need = CeilDiv(e.size, mini ? kMiniSectorSize : m_sectorSize);
        const std::size_t tableSize = mini ? m_miniFat.size() : m_fat.size();
        // A size that the whole table could not cover is refused before any links are followed.
        if (need > tableSize)
            return STG_E_DOCFILECORRUPT;
        HRESULT hr = LoadChain(e.start, mini, std::size_t(need), &e.chain);
        if (FAILED(hr))
            return hr;
        if (e.chain.size() < need)
            return STG_E_DOCFILECORRUPT;
        // Sectors repeated inside the chain would make one stream overwrite itself.
        std::vector<std::uint32_t> sorted(e.chain);
        // LoadChain alone lets a short loop pass: with need 3, the links 5, 6, 5 yield three
        // sectors, far fewer than the table has entries. A copy is sorted because the chain's own
        // order is the order of the data.
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return STG_E_DOCFILECORRUPT;
    }
    e.chainLoaded = true;
    return S_OK;
}

// Tests a stream's chain without reading data. A non-empty mini stream has its bytes in the root's
// stream, so the root's chain must hold up as well.
HRESULT CEngine::CheckStream(std::uint32_t id) {
    if (IsMini(id, m_dir[id].size) && m_dir[id].size > 0) {
        HRESULT hr = EnsureChain(kRootId);
        if (FAILED(hr))
            return hr;
    }
    return EnsureChain(id);
}

// ---- Directory
// ------------------------------------------------------------------------------------------------

HRESULT CEngine::Find(std::uint32_t storage, std::u16string_view name, std::uint32_t* id) const {
    const auto& byName = m_dir[storage].childByName;
    auto it = byName.find(FoldName(name));
    if (it == byName.end())
        return STG_E_FILENOTFOUND;
    *id = it->second;
    return S_OK;
}

// The name and duplicate checks come before Touch, so a refused name does not start a working
// copy. Ids are indexes into m_dir and stay valid when it grows; references into it do not.
HRESULT CEngine::Add(std::uint32_t storage, std::u16string_view name, std::uint8_t type,
                     std::uint32_t* id) {
    HRESULT hr = ValidateElementName(name);
    if (FAILED(hr))
        return hr;
    std::uint32_t existing;
    if (SUCCEEDED(Find(storage, name, &existing)))
        return STG_E_FILEALREADYEXISTS;
    hr = Touch();
    if (FAILED(hr))
        return hr;
    std::uint32_t slot = NOSTREAM;
    for (std::size_t i = std::max<std::size_t>(m_unusedHint, 1); i < m_dir.size(); ++i) {
        if (m_dir[i].type == kTypeUnused) {
            slot = std::uint32_t(i);
            break;
        }
    }
    // The extra 1 counts the entry about to be appended, so the hint lands on the new end of the
    // directory. Padding entries that Flush appends there later are then still found.
    m_unusedHint = slot == NOSTREAM ? m_dir.size() + 1 : slot + 1;
    if (slot == NOSTREAM) {
        if (m_dir.size() >= MAXREGSECT)
            return STG_E_MEDIUMFULL;
        slot = std::uint32_t(m_dir.size());
        m_dir.emplace_back();
    }
    DirEntry& e = m_dir[slot];
    // A reused slot starts from defaults, with no children or links of the element it held before.
    e = DirEntry{};
    e.name = name;
    e.type = type;
    e.parent = storage;
    e.chainLoaded = true;
    if (type == kTypeStorage)
        e.ctime = e.mtime = FileTimeToUInt64(CurrentFileTime());
    m_dir[storage].children.push_back(slot);
    m_dir[storage].childByName.emplace(FoldName(e.name), slot);
    *id = slot;
    return S_OK;
}

// Frees an element and everything below it; the caller must already have taken it out of its
// parent's lists.
void CEngine::FreeTree(std::uint32_t id) {
    std::vector<std::uint32_t> pending{id};
    while (!pending.empty()) {
        std::uint32_t n = pending.back();
        pending.pop_back();
        DirEntry& e = m_dir[n];
        // Queued now, because the entry is reset at the end of this pass.
        for (std::uint32_t c : e.children)
            pending.push_back(c);
        // A stream with a damaged chain still loses its entry, but as its sectors are not known
        // they stay marked as used.
        if (e.type == kTypeStream && SUCCEEDED(EnsureChain(n)))
            ResizeChain(m_dir[n].chain, m_dir[n].start, 0, IsMini(n, m_dir[n].size));
        m_dir[n] = DirEntry{};
        m_unusedHint = std::min<std::size_t>(m_unusedHint, n);
    }
}

// Looks through the whole subtree for open elements before anything changes, so a refusal leaves
// the file as it was.
HRESULT CEngine::Remove(std::uint32_t id) {
    std::vector<std::uint32_t> pending{id};
    while (!pending.empty()) {
        std::uint32_t n = pending.back();
        pending.pop_back();
        if (m_dir[n].open)
            return STG_E_ACCESSDENIED;
        for (std::uint32_t c : m_dir[n].children)
            pending.push_back(c);
    }
    HRESULT hr = Touch();
    if (FAILED(hr))
        return hr;
    DirEntry& parent = m_dir[m_dir[id].parent];
    auto& siblings = parent.children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    // The key has to be taken before FreeTree clears the name.
    const std::u16string key = FoldName(m_dir[id].name);
    if (auto it = parent.childByName.find(key);
        it != parent.childByName.end() && it->second == id) {
        parent.childByName.erase(it);
        for (std::uint32_t sibling : siblings) { // a file from outside may repeat a name
            if (FoldName(m_dir[sibling].name) == key) {
                parent.childByName.emplace(key, sibling);
                break;
            }
        }
    }
    FreeTree(id);
    return S_OK;
}

HRESULT CEngine::SetClass(std::uint32_t id, const CLSID& clsid) {
    HRESULT hr = Touch();
    if (FAILED(hr))
        return hr;
    m_dir[id].clsid = clsid;
    return S_OK;
}

// An element can be open once at a time, and Remove relies on this flag to refuse elements in use.
HRESULT CEngine::MarkOpen(std::uint32_t id) {
    if (m_dir[id].open)
        return STG_E_ACCESSDENIED;
    m_dir[id].open = true;
    return S_OK;
}

void CEngine::MarkClosed(std::uint32_t id) {
    if (id < m_dir.size())
        m_dir[id].open = false;
}

// ---- Stream data
// ----------------------------------------------------------------------------------------------

template <class Visit>
HRESULT CEngine::ForEachRun(std::uint32_t id, bool mini, std::uint64_t offset, std::size_t count,
                            Visit&& visit) {
    // Splits a byte range of a stream into pieces that lie together and calls visit(where, done,
    // n) for each: where is an offset in the file, or in the root's stream for mini sectors, and
    // done counts the bytes already handled. Indexes are not checked, so the chain must be loaded
    // and must cover offset + count.
    const std::uint64_t unit = mini ? kMiniSectorSize : m_sectorSize;
    std::size_t done = 0;
    while (done < count) {
        // Looked up again each time: a mini run writes through the root, which may move entries.
        const std::vector<std::uint32_t>& chain = m_dir[id].chain;
        const std::uint64_t pos = offset + done;
        const std::size_t index = std::size_t(pos / unit);
        const std::uint64_t inner = pos % unit;
        std::size_t n = std::size_t(std::min<std::uint64_t>(unit - inner, count - done));
        std::uint64_t where;
        if (mini) {
            where = std::uint64_t(chain[index]) * kMiniSectorSize + inner;
        } else {
            // Contiguous sectors make one run.
            const std::uint32_t first = chain[index];
            // With 512-byte sectors, chain {7, 8, 12}, offset 100 and count 1300, the first run
            // takes 412 bytes of sector 7 and all of sector 8, 924 in one call. Sector 12 does not
            // follow on, so the remaining 376 bytes make a second call.
            for (std::size_t run = 1; done + n < count && index + run < chain.size() &&
                                      chain[index + run] == first + run;
                 ++run)
                n = std::size_t(std::min<std::uint64_t>(n + unit, count - done));
            where = SectorOffset(first) + inner;
        }
        if (HRESULT hr = visit(where, done, n); FAILED(hr))
            return hr;
        done += n;
    }
    return S_OK;
}

// Reading at or past the end succeeds with *read at 0, and a range that crosses the end is cut
// short.
HRESULT CEngine::ReadAt(std::uint32_t id, std::uint64_t offset, void* buffer, std::size_t count,
                        std::size_t* read) {
    *read = 0;
    const std::uint64_t size = m_dir[id].size;
    if (offset >= size || count == 0)
        return S_OK;
    count = std::size_t(std::min<std::uint64_t>(count, size - offset));
    HRESULT hr = EnsureChain(id);
    if (FAILED(hr))
        return hr;
    const bool mini = IsMini(id, size);
    auto* out = static_cast<std::uint8_t*>(buffer);
    hr = ForEachRun(id, mini, offset, count,
                    [&](std::uint64_t where, std::size_t done, std::size_t n) -> HRESULT {
                        if (!mini)
                            return ReadFile(where, out + done, n);
                        std::size_t got = 0;
                        // For a mini stream, where is an offset in the root's stream, so the inner
                        // call turns it into file offsets. Getting fewer bytes means the root's
                        // stream ends before a mini sector that the chain names.
                        const HRESULT r = ReadAt(kRootId, where, out + done, n, &got);
                        return FAILED(r) ? r : got != n ? STG_E_DOCFILECORRUPT : S_OK;
                    });
    if (FAILED(hr))
        return hr;
    *read = count;
    return S_OK;
}

// Writes to the working copy at once and grows the stream when the range passes its end.
HRESULT CEngine::WriteAt(std::uint32_t id, std::uint64_t offset, const void* buffer,
                         std::size_t count) {
    HRESULT hr = Touch();
    if (FAILED(hr) || count == 0)
        return hr;
    // Without this test the sum below could wrap to a small number, and the stream would not be
    // grown.
    if (offset > UINT64_MAX - count)
        return STG_E_INVALIDFUNCTION;
    const std::uint64_t end = offset + count;
    const std::uint64_t oldSize = m_dir[id].size;
    if (end > oldSize) {
        hr = Resize(id, end);
        if (FAILED(hr))
            return hr;
        // The gap must not show old sector contents. Writing 10 bytes at 300 into a stream of 100
        // resizes it to 310, zeroes bytes 100 to 299 and then writes the data.
        if (offset > oldSize) {
            hr = WriteZeros(id, oldSize, offset);
            if (FAILED(hr))
                return hr;
        }
    }
    // Resize loads the chain only when the size changes; a write inside the old size gets here
    // without it.
    hr = EnsureChain(id);
    if (FAILED(hr))
        return hr;
    const bool mini = IsMini(id, m_dir[id].size);
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    return ForEachRun(
        id, mini, offset, count, [&](std::uint64_t where, std::size_t done, std::size_t n) {
            return mini ? WriteAt(kRootId, where, in + done, n) : WriteFile(where, in + done, n);
        });
}

// The range must already lie within the stream's size, so that WriteAt finds nothing to resize.
HRESULT CEngine::WriteZeros(std::uint32_t id, std::uint64_t from, std::uint64_t to) {
    static const std::vector<std::uint8_t> zeros(1 << 16, 0);
    while (from < to) {
        std::size_t n = std::size_t(std::min<std::uint64_t>(zeros.size(), to - from));
        HRESULT hr = WriteAt(id, from, zeros.data(), n);
        if (FAILED(hr))
            return hr;
        from += n;
    }
    return S_OK;
}

HRESULT CEngine::SetSize(std::uint32_t id, std::uint64_t size) {
    HRESULT hr = Touch();
    if (FAILED(hr))
        return hr;
    const std::uint64_t oldSize = m_dir[id].size;
    hr = Resize(id, size);
    if (FAILED(hr))
        return hr;
    // New bytes read as zeros, never as what a freed sector held before.
    return size > oldSize ? WriteZeros(id, oldSize, size) : S_OK;
}

// Changes size and chain but leaves the new bytes undefined; SetSize and WriteAt zero what they do
// not write. Crossing the cutoff moves the data: a stream of 5000 bytes cut to 3000 goes from 10
// sectors of 512 bytes to 47 mini sectors of 64.
HRESULT CEngine::Resize(std::uint32_t id, std::uint64_t size) {
    if (size == m_dir[id].size)
        return S_OK;
    if (m_shift == 9 && size > 0xFFFFFFFFull)
        return STG_E_MEDIUMFULL; // version 3 holds 32-bit sizes
    if (CeilDiv(size, m_sectorSize) >= MAXREGSECT)
        return STG_E_MEDIUMFULL;
    HRESULT hr = EnsureChain(id);
    if (FAILED(hr))
        return hr;
    const bool oldMini = IsMini(id, m_dir[id].size);
    const bool newMini = IsMini(id, size);
    if (oldMini == newMini) {
        const std::uint64_t unit = newMini ? kMiniSectorSize : m_sectorSize;
        DirEntry& e = m_dir[id];
        hr = ResizeChain(e.chain, e.start, std::size_t(CeilDiv(size, unit)), newMini);
        if (FAILED(hr))
            return hr;
        m_dir[id].size = size;
        return S_OK;
    }
    // Moving between the mini stream and regular sectors: at most 4096 bytes are kept.
    std::vector<std::uint8_t> keep(std::size_t(std::min(m_dir[id].size, size)));
    std::size_t got = 0;
    // The data must be read before the old chain is freed and while the size still selects the old
    // kind of sector.
    hr = ReadAt(id, 0, keep.data(), keep.size(), &got);
    if (FAILED(hr))
        return hr;
    {
        DirEntry& e = m_dir[id];
        hr = ResizeChain(e.chain, e.start, 0, oldMini);
        if (FAILED(hr))
            return hr;
    }
    m_dir[id].start = ENDOFCHAIN;
    // The size is set before the data goes back: WriteAt picks the kind of sector by it and would
    // otherwise call Resize again.
    m_dir[id].size = size;
    {
        DirEntry& e = m_dir[id];
        const std::uint64_t unit = newMini ? kMiniSectorSize : m_sectorSize;
        hr = ResizeChain(e.chain, e.start, std::size_t(CeilDiv(size, unit)), newMini);
        if (FAILED(hr))
            return hr;
    }
    return keep.empty() ? S_OK : WriteAt(id, 0, keep.data(), keep.size());
}

// Brings a chain to count sectors and keeps three things in step: the vector, the links in the
// table and the start sector. Growing {4} to 3 with sectors 6 and 9 sets 4 to 6, 6 to 9 and 9 to
// the end mark. If space runs out, the sectors gained so far stay linked.
HRESULT CEngine::ResizeChain(std::vector<std::uint32_t>& chain, std::uint32_t& start,
                             std::size_t count, bool mini) {
    std::vector<std::uint32_t>& table = mini ? m_miniFat : m_fat;
    while (chain.size() > count) {
        std::uint32_t s = chain.back();
        chain.pop_back();
        table[s] = FREESECT;
        // The hint goes down to the lowest freed slot so that the next search does not start
        // beyond it.
        if (mini)
            m_miniFreeHint = std::min<std::size_t>(m_miniFreeHint, s);
        else
            m_freeHint = std::min<std::size_t>(m_freeHint, s);
    }
    if (chain.empty())
        start = ENDOFCHAIN;
    else
        table[chain.back()] = ENDOFCHAIN;
    while (chain.size() < count) {
        std::uint32_t s;
        if (mini) {
            HRESULT hr = AllocMiniSector(&s);
            if (FAILED(hr))
                return hr;
        } else {
            s = AllocSector();
            if (s == FREESECT)
                return STG_E_MEDIUMFULL;
        }
        // An allocated sector still reads FREESECT until it is marked here; unmarked, it could be
        // handed out again or trimmed by Flush.
        table[s] = ENDOFCHAIN;
        if (chain.empty())
            start = s;
        else
            table[chain.back()] = s;
        chain.push_back(s);
    }
    return S_OK;
}

// Returns a free sector, adding a table entry if there is none, or FREESECT when the table is
// full. The caller must mark the entry as used.
std::uint32_t CEngine::AllocSector() {
    for (std::size_t i = m_freeHint; i < m_fat.size(); ++i) {
        if (m_fat[i] == FREESECT) {
            m_freeHint = i + 1;
            // The table can hold free entries past the end of the file; the limit moves along so
            // that LoadChain accepts such a sector once it is in use.
            m_sectorLimit = std::max<std::uint64_t>(m_sectorLimit, i + 1);
            return std::uint32_t(i);
        }
    }
    if (m_fat.size() >= MAXREGSECT)
        return FREESECT;
    m_fat.push_back(FREESECT);
    m_freeHint = m_fat.size();
    m_sectorLimit = std::max<std::uint64_t>(m_sectorLimit, m_fat.size());
    return std::uint32_t(m_fat.size() - 1);
}

// Finds or adds a mini sector and makes sure the root's stream has room for it, which may take
// regular sectors in turn.
HRESULT CEngine::AllocMiniSector(std::uint32_t* sector) {
    std::size_t i = m_miniFreeHint;
    while (i < m_miniFat.size() && m_miniFat[i] != FREESECT)
        ++i;
    if (i == m_miniFat.size()) {
        if (m_miniFat.size() >= MAXREGSECT)
            return STG_E_MEDIUMFULL;
        m_miniFat.push_back(FREESECT);
    }
    m_miniFreeHint = i + 1;
    // Mini sector 9 ends at byte 10 * 64 = 640, so the root's stream must be at least that long.
    const std::uint64_t need = (std::uint64_t(i) + 1) * kMiniSectorSize;
    if (m_dir[kRootId].size < need) {
        HRESULT hr = Resize(kRootId, need);
        if (FAILED(hr))
            return hr;
    }
    *sector = std::uint32_t(i);
    return S_OK;
}

// ---- Commit
// ---------------------------------------------------------------------------------------------------

namespace {

// Takes the middle of sorted[lo, hi) as the node and builds both halves below it, so left holds
// smaller names and right larger ones. Halving keeps the recursion shallow. Colour 0 is red and 1
// is black.
std::uint32_t BuildTree(std::vector<DirEntry>& dir, const std::vector<std::uint32_t>& sorted,
                        std::size_t lo, std::size_t hi, unsigned depth, unsigned redDepth) {
    if (lo >= hi)
        return NOSTREAM;
    std::size_t mid = lo + (hi - lo) / 2;
    std::uint32_t id = sorted[mid];
    dir[id].left = BuildTree(dir, sorted, lo, mid, depth + 1, redDepth);
    dir[id].right = BuildTree(dir, sorted, mid + 1, hi, depth + 1, redDepth);
    dir[id].color = depth == redDepth ? 0 : 1;
    return id;
}

} // namespace

void CEngine::BuildTrees() {
    // Each storage's children become a size-balanced tree. All levels but the last are full, so
    // colouring the nodes of an incomplete last level red (and every other node black) makes a
    // valid red-black tree.
    for (DirEntry& e : m_dir) {
        // All links are cleared first, because entries without children, and elements that have
        // moved in a tree, would otherwise keep old ones.
        e.left = e.right = e.child = NOSTREAM;
        e.color = 1;
    }
    for (std::size_t i = 0; i < m_dir.size(); ++i) {
        DirEntry& e = m_dir[i];
        if ((e.type != kTypeStorage && e.type != kTypeRoot) || e.children.empty())
            continue;
        std::vector<std::uint32_t> sorted(e.children);
        std::sort(sorted.begin(), sorted.end(), [this](std::uint32_t a, std::uint32_t b) {
            return CompareElementNames(m_dir[a].name, m_dir[b].name) < 0;
        });
        const std::size_t n = sorted.size();
        unsigned height = 0;
        // Finds the number of levels. Five children need height 3, since 3 < 5 <= 7, and the two
        // nodes at depth 2 become red. Three children fill two levels exactly, and ~0u matches no
        // depth, so all stay black.
        while ((std::size_t(1) << height) - 1 < n)
            ++height;
        const bool perfect = (std::size_t(1) << height) - 1 == n;
        const unsigned redDepth = perfect ? ~0u : height - 1;
        m_dir[i].child = BuildTree(m_dir, sorted, 0, n, 0, redDepth);
    }
}

// Writes the tables, directory and header to the working copy and syncs it; the file itself
// changes only at the rename in Finish. Steps that take or free sectors come first, because each
// alters the FAT, and the FAT can be written only once its contents are final.
HRESULT CEngine::Flush() {
    if (!m_writable || !m_copyStarted)
        return S_OK;
    if (m_broken)
        return STG_E_WRITEFAULT;
    HRESULT hr;
    // The mini stream ends after its last used mini sector.
    while (!m_miniFat.empty() && m_miniFat.back() == FREESECT)
        m_miniFat.pop_back();
    // A hint past the end would make AllocMiniSector skip its test for the end of the table and
    // return a sector that has no entry.
    m_miniFreeHint = std::min(m_miniFreeHint, m_miniFat.size());
    hr = EnsureChain(kRootId);
    if (FAILED(hr))
        return hr;
    hr = Resize(kRootId, std::uint64_t(m_miniFat.size()) * kMiniSectorSize);
    if (FAILED(hr))
        return hr;

    BuildTrees();
    const std::size_t perSector = m_sectorSize / kEntrySize;
    // The directory fills whole sectors. These entries come after BuildTrees and so keep the
    // default links of DirEntry.
    while (m_dir.size() % perSector != 0)
        m_dir.emplace_back();
    hr = ResizeChain(m_dirChain, m_dirStart, m_dir.size() / perSector, false);
    if (FAILED(hr))
        return hr;
    const std::uint32_t eps = m_sectorSize / 4;
    hr = ResizeChain(m_miniFatChain, m_miniFatStart, std::size_t(CeilDiv(m_miniFat.size(), eps)),
                     false);
    if (FAILED(hr))
        return hr;

    // Free entries at the end are dropped, which makes the file shorter when it is cut to size
    // below.
    while (!m_fat.empty() && m_fat.back() == FREESECT)
        m_fat.pop_back();
    m_freeHint = std::min(m_freeHint, m_fat.size());
    // The FAT's own sectors need entries in the FAT, so adding one may call for another. With 128
    // entries in use, 128 per sector and no FAT sector yet, one is needed; that makes 129 entries,
    // so a second is added, and 130 entries still fit in two. FAT sectors already held are kept
    // even when fewer would do.
    for (;;) {
        const std::size_t numFat =
            std::max<std::size_t>(CeilDiv(m_fat.size(), eps), m_fatSectors.size());
        // The header holds 109; a 110th FAT sector calls for the first DIFAT sector.
        const std::size_t numDifat =
            numFat > kHeaderDifat ? CeilDiv(numFat - kHeaderDifat, eps - 1) : 0;
        if (m_fatSectors.size() >= numFat && m_difatSectors.size() >= numDifat)
            break;
        std::uint32_t s = AllocSector();
        if (s == FREESECT)
            return Fail(STG_E_MEDIUMFULL);
        if (m_fatSectors.size() < numFat) {
            m_fat[s] = FATSECT;
            m_fatSectors.push_back(s);
        } else {
            m_fat[s] = DIFSECT;
            m_difatSectors.push_back(s);
        }
    }

    std::vector<std::uint8_t> buffer(m_sectorSize);
    // Directory.
    for (std::size_t i = 0; i < m_dirChain.size(); ++i) {
        std::fill(buffer.begin(), buffer.end(), 0);
        for (std::size_t j = 0; j < perSector; ++j) {
            const DirEntry& e = m_dir[i * perSector + j];
            std::uint8_t* p = &buffer[j * kEntrySize];
            Put32(p + 0x44, e.left);
            Put32(p + 0x48, e.right);
            Put32(p + 0x4C, e.child);
            // An unused slot is all zeros apart from its three links.
            if (e.type == kTypeUnused)
                continue;
            const std::size_t units = std::min<std::size_t>(e.name.size(), 31);
            for (std::size_t k = 0; k < units; ++k)
                Put16(p + 2 * k, e.name[k]);
            // The length is in bytes and counts the terminator: 10 units give 22.
            Put16(p + 0x40, std::uint16_t((units + 1) * 2));
            p[0x42] = e.type;
            p[0x43] = e.color;
            GuidToBytes(e.clsid, p + 0x50);
            Put32(p + 0x60, e.stateBits);
            Put64(p + 0x64, e.type == kTypeStream ? 0 : e.ctime);
            Put64(p + 0x6C, e.type == kTypeStream ? 0 : e.mtime);
            // Storages have no data, so their start and size stay zero.
            if (e.type == kTypeStorage)
                continue;
            Put32(p + 0x74, e.size == 0 ? ENDOFCHAIN : e.start);
            Put64(p + 0x78, e.size);
        }
        hr = WriteFile(SectorOffset(m_dirChain[i]), buffer.data(), buffer.size());
        if (FAILED(hr))
            return hr;
    }
    // Mini FAT and FAT.
    auto writeTable = [&](const std::vector<std::uint32_t>& table,
                          const std::vector<std::uint32_t>& where) {
        for (std::size_t i = 0; i < where.size(); ++i) {
            for (std::uint32_t j = 0; j < eps; ++j) {
                const std::size_t k = i * eps + j;
                // Slots past the table's end are filled as free, so no stale bytes of the shared
                // buffer reach the file.
                Put32(&buffer[4 * j], k < table.size() ? table[k] : FREESECT);
            }
            HRESULT r = WriteFile(SectorOffset(where[i]), buffer.data(), buffer.size());
            if (FAILED(r))
                return r;
        }
        return S_OK;
    };
    hr = writeTable(m_miniFat, m_miniFatChain);
    if (FAILED(hr))
        return hr;
    hr = writeTable(m_fat, m_fatSectors);
    if (FAILED(hr))
        return hr;
    // DIFAT sectors: the FAT sectors after the first 109, then the next DIFAT sector.
    for (std::size_t i = 0; i < m_difatSectors.size(); ++i) {
        for (std::uint32_t j = 0; j + 1 < eps; ++j) {
            // With 128 slots per sector, DIFAT sector 0 starts at FAT sector 109 and DIFAT sector
            // 1 at 109 + 127 = 236.
            const std::size_t k = kHeaderDifat + i * (eps - 1) + j;
            Put32(&buffer[4 * j], k < m_fatSectors.size() ? m_fatSectors[k] : FREESECT);
        }
        Put32(&buffer[4 * (eps - 1)],
              i + 1 < m_difatSectors.size() ? m_difatSectors[i + 1] : ENDOFCHAIN);
        hr = WriteFile(SectorOffset(m_difatSectors[i]), buffer.data(), buffer.size());
        if (FAILED(hr))
            return hr;
    }
    // Header.
    std::fill(buffer.begin(), buffer.end(), 0);
    std::uint8_t* h = buffer.data();
    std::memcpy(h, kSignature, 8);
    Put16(h + 24, 0x3E);
    Put16(h + 26, m_shift == 12 ? 4 : 3);
    Put16(h + 28, 0xFFFE);
    Put16(h + 30, std::uint16_t(m_shift));
    Put16(h + 32, 6);
    // Only version 4 records the number of directory sectors; version 3 keeps this field zero.
    Put32(h + 40, m_shift == 12 ? std::uint32_t(m_dirChain.size()) : 0);
    Put32(h + 44, std::uint32_t(m_fatSectors.size()));
    Put32(h + 48, m_dirStart);
    Put32(h + 56, std::uint32_t(kMiniCutoff));
    Put32(h + 60, m_miniFatChain.empty() ? ENDOFCHAIN : m_miniFatStart);
    Put32(h + 64, std::uint32_t(m_miniFatChain.size()));
    Put32(h + 68, m_difatSectors.empty() ? ENDOFCHAIN : m_difatSectors[0]);
    Put32(h + 72, std::uint32_t(m_difatSectors.size()));
    for (std::size_t i = 0; i < kHeaderDifat; ++i)
        Put32(h + 76 + 4 * i, i < m_fatSectors.size() ? m_fatSectors[i] : FREESECT);
    // The header takes a whole sector, so in version 4 the zeros after its first 512 bytes are
    // written too.
    hr = WriteFile(0, h, m_sectorSize);
    if (FAILED(hr))
        return hr;
    // One slot for the header and one per FAT entry: 20 entries with 512-byte sectors make 21 *
    // 512 = 10752 bytes. The call cuts off what is left of a longer file or extends a shorter one.
    const std::uint64_t fileSize = (std::uint64_t(m_fat.size()) + 1) << m_shift;
    if (::ftruncate(m_fd, off_t(fileSize)) != 0)
        return FailOnSystemError(errno);
    m_fileSize = fileSize;
    // Finish relies on this sync: the contents must be on disk before the rename makes them the
    // file.
    if (::fsync(m_fd) != 0)
        return FailOnSystemError(errno);
    return S_OK;
}

} // namespace cfb
