// The diagnostic block a video object logs when its source cannot be opened: what the object and
// its resource say about the file, then what the file itself looks like on disk, then the memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/appparams/AppParameters.h"
#include "base/sysinfo/MemoryStatus.h"
#include "model/library/FileCache.h"
#include "objects/video/VideoObject.h"
#include "platform/win/Log.h"

namespace {

// The block belongs to the reopen that failed.
#define OPEN_LOG(...)                                                                              \
    ::qc::log::Write(::qc::log::Error, __FILE__, __LINE__, "CVideoObject::ReOpenSourceFile",       \
                     __VA_ARGS__)

// Bytes of the file shown in the block.
constexpr std::size_t kProbeBytes = 64;

// The file's attributes as the Windows bits: 0x1 read-only, 0x10 folder, else 0x80 (normal).
unsigned FileAttributesOf(const std::string& path) {
    // The order of the tests decides the single value returned: a missing file first, then a
    // folder, so a write-protected folder gives 0x10 and not 0x1. When stat fails, all bits are
    // set, the value Windows uses for invalid attributes, and the log shows 4294967295.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0xFFFFFFFFu;
    if (S_ISDIR(st.st_mode))
        return 0x10;
    if (::access(path.c_str(), W_OK) != 0)
        return 0x1;
    return 0x80;
}

// Divides by 1024 * 1024, so 8589934592 bytes are logged as 8192.
double Megabytes(std::uint64_t bytes) {
    return double(bytes) / 1048576.0;
}

} // namespace

// Called by ReOpenSourceFile after both opening attempts have failed. It changes nothing in the
// object and goes from what is remembered about the file to what the disk says now, so a stale
// resource entry can be told from a missing or damaged file.
void CVideoObject::LogOpenFailure(const std::string& path, std::int32_t decoderType) {
    // Without a sink the text would go nowhere, so the disk and memory queries below are spared
    // too.
    if (!qc::log::HasSink())
        return;
    const CResourceVideo* r = m_VideoResource.Get();
    OPEN_LOG("Can't open file: %s", path.c_str());
    if (!path.empty())
        OPEN_LOG("PathFileExists: %d", ::access(path.c_str(), F_OK) == 0 ? 1 : 0);
    // The values the library stored for the file. They need no access to it and are thus logged
    // even when the file is gone.
    if (r) {
        OPEN_LOG("ResourceID: %d", r->GetObjectID());
        OPEN_LOG("ResourceType: %d", r->GetObjectType());
        OPEN_LOG("ObjectName: %s", r->m_strFileName.c_str());
        OPEN_LOG("ObjectInStream: %d", r->m_bObjectInStream);
        OPEN_LOG("MD5: %s", r->m_strMD5.c_str());
        OPEN_LOG("IsImageHasTransparent: %d", r->GetImageHasTransparent());
        OPEN_LOG("SrcVideoCodec: %s", r->GetSrcVideoCodec().c_str());
        OPEN_LOG("SrcDuration: %f", r->GetDuration());
        OPEN_LOG("SrcFramerate: %f", r->GetSrcFramerate());
        OPEN_LOG("SrcVideoBitrate: %lld", static_cast<long long>(r->GetSrcVideoBitrate()));
        OPEN_LOG("SrcAudioCodec: %s", r->GetSrcAudioCodec().c_str());
        OPEN_LOG("SrcAudioFrequency: %d", r->GetSrcAudioFrequency());
        OPEN_LOG("SrcAudioChannels: %d", r->GetSrcAudioChannels());
        OPEN_LOG("SrcAudioBitrate: %lld", static_cast<long long>(r->GetSrcAudioBitrate()));
        OPEN_LOG("UseDisplayMatrix: %d", r->GetUseDisplayMatrix());
        OPEN_LOG("ImageSize: %dx%d", r->m_nImageSizeCX, r->m_nImageSizeCY);
        OPEN_LOG("ImageAspect: %dx%d", r->m_nImageAspectCX, r->m_nImageAspectCY);
    }
    OPEN_LOG("ReAspectMode: %d", m_Settings.ReAspectMode);
    OPEN_LOG("ApplyEmbeddedLUT: %d", m_Settings.ApplyEmbeddedLUT);
    OPEN_LOG("ReSynchAudio: %d", m_Settings.ReSynchAudio);
    OPEN_LOG("DeinterlacingMode: %d", m_Settings.DeinterlacingMode);
    OPEN_LOG("ProxySize: %dx%d", m_ProxySize.Width, m_ProxySize.Height);
    OPEN_LOG("ProxyResizeMode: %d", qc::base::GetAppParameterInt("ProxyResizeMode", 1));
    // The type ReOpenSourceFile resolved for this opening, which can differ from the object's own
    // setting when that is automatic.
    OPEN_LOG("HWDecoderType: %d", decoderType);
    OPEN_LOG("OpenGLMode: %d", m_Settings.OpenGLMode);
    // ReOpenSourceFile does not set these durations itself, so after a failed opening they can
    // still describe the previous source.
    OPEN_LOG("VideoDuration: %f", m_SourceDuration);
    OPEN_LOG("AudioDuration: %f", m_AudioDuration);
    OPEN_LOG("CuttedLeftOffset: %f", m_CuttedOffset);
    OPEN_LOG("CuttedRightOffset: %f", m_CuttedROffset);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The error number is read as an argument, before the log call runs and could change it.
        OPEN_LOG("Open file: fail %u", unsigned(errno));
    } else {
        OPEN_LOG("Open file: pass");
        struct stat st {};
        // The size comes from the open descriptor, so it belongs to the same file as the bytes
        // read below; -1 means it could not be found out.
        const long long size = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        OPEN_LOG("FileSize: %lld", size);
        unsigned char bytes[kProbeBytes];
        // Up to 64 bytes from the start, enough to recognise many file types by their header. An
        // empty file gives 0 and empty lines below, while a folder can be opened but fails here.
        const ssize_t got = ::read(fd, bytes, sizeof bytes);
        OPEN_LOG("ReadFile: %d", got >= 0 ? 1 : 0);
        if (got >= 0) {
            OPEN_LOG("nBytesRead: %u", unsigned(got));
            static const char kHex[] = "0123456789ABCDEF";
            std::string hex, text;
            for (ssize_t i = 0; i < got; ++i) {
                hex += kHex[bytes[i] >> 4];
                hex += kHex[bytes[i] & 0xF];
                // Bytes outside 32 to 122 become spaces. A zero byte would otherwise end the %s
                // text early, and each character keeps its place beside the two hex digits of its
                // byte.
                text += (bytes[i] >= 32 && bytes[i] <= 122) ? char(bytes[i]) : ' ';
            }
            OPEN_LOG("Hex: %s", hex.c_str());
            OPEN_LOG("Str: %s", text.c_str());
        } else {
            OPEN_LOG("Read file: fail %u", unsigned(errno));
        }
        ::close(fd);
    }
    OPEN_LOG("Drive type: %u", unsigned(qc::library::GetPathDriveType(path)));
    OPEN_LOG("FileAttributes: %u", FileAttributesOf(path));
    // Without a memory status the block simply ends here.
    if (auto m = qc::sysinfo::ReadMemoryStatus()) {
        OPEN_LOG("dwMemoryLoad: %u", m->dwMemoryLoad);
        OPEN_LOG("ullTotalPhys: %f Mb", Megabytes(m->ullTotalPhys));
        OPEN_LOG("ullAvailPhys: %f Mb", Megabytes(m->ullAvailPhys));
        OPEN_LOG("ullTotalPageFile: %f Mb", Megabytes(m->ullTotalPageFile));
        OPEN_LOG("ullAvailPageFile: %f Mb", Megabytes(m->ullAvailPageFile));
        OPEN_LOG("ullTotalVirtual: %f Mb", Megabytes(m->ullTotalVirtual));
        OPEN_LOG("ullAvailVirtual: %f Mb", Megabytes(m->ullAvailVirtual));
        OPEN_LOG("ullAvailExtendedVirtual: %f Mb", Megabytes(m->ullAvailExtendedVirtual));
    }
}
