/*
 * Works out where cached files for a media key live, and answers questions about the paths behind
 * them: volume, drive type, file times and equal content. The folder functions build on each
 * other, each adding a level to the one before and passing a failure up as an empty result. The
 * volume questions accept paths that no longer exist by climbing to the nearest ancestor that
 * does. No state is kept between calls, so each answer reflects the disk at that moment.
 */
#include "model/library/FileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "base/fsutil/Paths.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "model/library/LibraryServices.h"

namespace qc::library {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Magic numbers of the network file systems statfs reports.
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;
// FUSE counts as remote here too, so a FUSE mount over a local disk is also reported as
// kDriveRemote.
constexpr long kFuseMagic = 0x65735546;

// The path itself, or its nearest ancestor that exists (a deleted file still names its volume).
std::string NearestExisting(std::string path) {
    struct stat st {};
    while (!path.empty() && ::stat(path.c_str(), &st) != 0) {
        // The search starts one character before the end, so a trailing slash is skipped: with
        // only "/a" present, "/a/b/" is cut to "/a". A slash at index 0 is kept, so "/x" becomes
        // "/", while a relative name without a slash gives an empty result.
        const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
        if (slash == std::string::npos)
            return {};
        path.resize(slash == 0 ? 1 : slash);
    }
    return path;
}

// Slot 0 is the access time and slot 1 the modification time, as utimensat defines them. Kind 1
// sets the modification time and kind 2 the access time. UTIME_OMIT leaves the other one alone,
// and with a different kind both stay as they are.
bool SetTimes(int dirFd, const char* path, int fd, int kind, std::int64_t unixTime) {
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = times[1].tv_sec = 0;
    if (kind == 1 || kind == 2) {
        timespec& t = times[kind == 1 ? 1 : 0];
        t.tv_sec = time_t(unixTime);
        t.tv_nsec = 0;
    }
    return path ? ::utimensat(dirFd, path, times, 0) == 0 : ::futimens(fd, times) == 0;
}

} // namespace

// Accepts exactly 32 hex digits in either case, the length of an MD5 digest. Such a name has no
// slash or dot, so as a key it adds just one folder level.
bool IsHexDigestName(std::string_view text) {
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!IsHexDigit(c))
            return false;
    return true;
}

std::optional<std::string> GetFileNameWithExtension(std::string_view path) {
    std::string name, ext;
    fsutil::SplitPath(path, nullptr, nullptr, &name, &ext);
    std::string file = name + ext;
    // What is left must be usable as a single path component, so the dot names, an embedded zero
    // and both kinds of slash give no result.
    if (file.empty() || file == "." || file == ".." || file.find('\0') != std::string::npos ||
        file.find('/') != std::string::npos || file.find('\\') != std::string::npos)
        return std::nullopt;
    return file;
}

std::string GetFileCacheFolder(bool create) {
    std::string folder = GetAppDataFolder();
    if (!fsutil::AppendSubfolder(folder, "FileCache", create) ||
        !fsutil::AppendSubfolder(folder, "Files", create))
        return {};
    return folder;
}

std::optional<std::string> GetMediaCacheFolder(std::string_view key, bool create) {
    if (!IsHexDigestName(key))
        return std::nullopt;
    std::string folder = GetFileCacheFolder(create);
    if (folder.empty() || !fsutil::AppendSubfolder(folder, key, create))
        return std::nullopt;
    return folder;
}

std::optional<std::string> GetWaveformPath(std::string_view md5) {
    auto folder = GetMediaCacheFolder(md5, false);
    if (!folder)
        return std::nullopt;
    // The name is added without a separator, so the folder text must already end in one. Whether
    // the file exists is not checked.
    return *folder + "waveform.wav";
}

std::uint32_t GetPathVolumeSerial(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return 0; // stored Windows paths and relative names name no volume of this machine
    const std::string existing = NearestExisting(path);
    struct statvfs vfs {};
    if (existing.empty() || ::statvfs(existing.c_str(), &vfs) != 0)
        return 0;
    const std::uint64_t id = std::uint64_t(vfs.f_fsid);
    // Folds 64 bits into 32 so that both halves count: 0x0000000100000002 gives 1 ^ 2 = 3. A
    // result of 0 is also what a failed lookup returns.
    return std::uint32_t(id ^ (id >> 32));
}

int GetPathDriveType(const std::string& path) {
    // A leading backslash marks a network path in Windows form, so it is answered before the disk
    // is asked. When the lookup below fails, the answer is a fixed drive.
    if (!path.empty() && path[0] == '\\')
        return kDriveRemote;
    const std::string existing = NearestExisting(path);
    struct statfs fs {};
    if (existing.empty() || ::statfs(existing.c_str(), &fs) != 0)
        return kDriveFixed;
    const long type = long(fs.f_type);
    if (type == kNfsMagic || type == kSmbMagic || type == kCifsMagic || type == kSmb2Magic ||
        type == kFuseMagic)
        return kDriveRemote;
    return kDriveFixed;
}

// The path is checked before the time, so a missing file fails even when there is nothing to set.
// A time of 0 means leave it alone and counts as success.
bool SetPathFileTime(const std::string& path, int kind, std::int64_t unixTime) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    if (unixTime == 0)
        return true;
    return SetTimes(AT_FDCWD, path.c_str(), -1, kind, unixTime);
}

bool SetHandleFileTime(int fd, int kind, std::int64_t unixTime) {
    if (fd < 0)
        return false;
    if (unixTime == 0)
        return true;
    return SetTimes(AT_FDCWD, nullptr, fd, kind, unixTime);
}

// Compares sizes first, then rewinds both streams and reads them in equal chunks. The streams are
// not put back afterwards, so a caller that goes on using them must seek first.
bool SameStreamContent(IStream* a, IStream* b) {
    if (!a || !b || GetStreamSize(a) != GetStreamSize(b))
        return false;
    if (a->Seek(0, STREAM_SEEK_SET, nullptr) < 0 || b->Seek(0, STREAM_SEEK_SET, nullptr) < 0)
        return false;
    std::vector<char> bufferA(kStreamChunkBytes), bufferB(kStreamChunkBytes);
    for (;;) {
        ULONG readA = 0, readB = 0;
        // Differing read counts are taken as different content, because the chunks would no longer
        // line up. The loop ends with true only when both streams return 0 bytes together.
        if (a->Read(bufferA.data(), kStreamChunkBytes, &readA) < 0 ||
            b->Read(bufferB.data(), kStreamChunkBytes, &readB) < 0 || readA != readB)
            return false;
        if (readA == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), readA) != 0)
            return false;
    }
}

// The checks run from left to right and stop at the first failure, so streams are opened only for
// regular files. Two missing files do not count as equal.
bool SameFileContent(const std::string& a, const std::string& b) {
    IStreamPtr streamA, streamB;
    return PathFileExists(a) && PathFileExists(b) && FileStream::Open(a, false, &streamA) >= 0 &&
           FileStream::Open(b, false, &streamB) >= 0 &&
           SameStreamContent(streamA.get(), streamB.get());
}

// stat follows symbolic links, so a link to a regular file counts, while a folder or a dangling
// link does not.
bool PathFileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace qc::library
