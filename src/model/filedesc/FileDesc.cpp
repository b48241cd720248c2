/*
 * Opens a media file, a ready media source or a proxy through the platform's media objects and
 * turns what they report into plain records of streams, chapters, tags and output names. OpenFile
 * and OpenSource each get a media file ready and then share CompleteOpen, which reads the streams
 * through PostOpenFile, builds the destination description and takes over tags and chapters.
 * m_pMediaFile is the state most of the code works on, and m_bOpened becomes 1 only when an open
 * has fully succeeded. Closing comes in steps: CloseFile keeps the media objects for a later
 * reopen, while FullCloseFile also releases them. Process-wide options and recent optical disc
 * answers are kept beside the class, each under its own lock.
 */
#include "model/filedesc/FileDesc.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "base/fsutil/Mounts.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/resources/ResourceStore.h"
#include "base/xmp/XMPHelper.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/Tables.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace {

// Guards g_Options. Readers take a whole copy under it and work on that copy, so the lock is never
// held during an open.
std::mutex g_OptionsLock;
FileDescOptions g_Options;

constexpr std::uint32_t kStringTrack = 20056;
constexpr std::uint32_t kStringNoAudio = 26326;

// Frames of a stream of that rate and duration (ms), within 32 bits: a damaged file can declare
// any rate and duration.
std::int32_t FrameCount(double frameRate, double durationMs) {
    // The duration is in milliseconds, hence the division: 25 frames per second over 2000 ms gives
    // 50 frames.
    const double frames = frameRate * durationMs / 1000.0;
    // NaN, for example from a rate of 0 times an infinite duration, would pass through clamp
    // unchanged, and converting it to an integer is undefined.
    if (std::isnan(frames))
        return 0;
    // The conversion drops the fraction: 29.97 frames per second over 1001 ms gives 29.99997,
    // which is stored as 29. The clamp has to come first, since a double outside the 32-bit range
    // cannot be converted either.
    return std::int32_t(std::clamp(frames, double(INT32_MIN), double(INT32_MAX)));
}

// An empty resource string counts as missing, so callers get a text they can show even without the
// resource.
std::string LoadStringOr(std::uint32_t id, const char* fallback) {
    std::string s = qc::resources::ResourceStore::Program().LoadString(id);
    return s.empty() ? std::string(fallback) : s;
}

// The interface I of a stream's format object, got with result hr. Without it the step that failed
// is logged ("get_<kind> failed" or "QueryInterface <kind> failed", under the caller's name) and
// the file is closed.
template <class I>
media::Ref<I> FormatOrClose(media::IMediaFile& file, media::Result hr,
                            const media::Ref<media::Object>& object, const char* kind,
                            const char* caller) {
    // A call that reports success but hands back no object counts as a failed get, not as a failed
    // query.
    const bool got = SUCCEEDED(hr) && object;
    media::Ref<I> format = got ? media::Query<I>(object) : nullptr;
    if (!format) {
        if (got)
            qc::log::Write(qc::log::Error, __FILE__, __LINE__, caller, "QueryInterface %s failed",
                           kind);
        else
            qc::log::Write(qc::log::Error, __FILE__, __LINE__, caller, "get_%s failed", kind);
        // The close goes to the media file directly and leaves the caller's own state alone.
        // PostOpenFile answers the empty result with -1, which makes the open fail.
        file.Command(media::kFileCommandClose, nullptr, nullptr);
    }
    return format;
}

} // namespace

namespace {

// The file system tells first, in one call: the path is only made canonical and the mount table
// read for a file on an ISO 9660 or UDF file system.
bool AskOpticalDisc(const std::string& path, std::string* label) {
    constexpr decltype(statfs::f_type) kIso9660 = 0x9660, kUdf = 0x15013346;
    struct statfs fs {};
    // Only a successful statfs with another file system type settles the question here. When
    // statfs fails, for instance because the file does not exist, the longer way below decides.
    if (!path.empty() && ::statfs(path.c_str(), &fs) == 0 && fs.f_type != kIso9660 &&
        fs.f_type != kUdf)
        return false;
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist. Links in the existing part
    // are resolved, which the comparison with mount points needs.
    std::string abs = std::filesystem::weakly_canonical(path, ec).string();
    if (ec || abs.empty())
        return false;
    // Asked again for the resolved path, which can differ from the one given. If this call fails
    // too, the mount table alone decides.
    if (::statfs(abs.c_str(), &fs) == 0 && fs.f_type != kIso9660 && fs.f_type != kUdf)
        return false;
    // This is the mount table as this process sees it. Files under /proc report a size of 0, so it
    // is read up to its end and not by size.
    std::ifstream file("/proc/self/mounts");
    std::string mounts((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string device;
    if (!FindOpticalDiscMount(abs, mounts, &device))
        return false;
    if (label) {
        // The label is cleared first and stays empty when no link leads to the device. The answer
        // is still true, so callers must cope with a disc without a label.
        label->clear();
        // The entries under by-label are links to device nodes, so both sides are resolved before
        // they are compared.
        auto dev = std::filesystem::weakly_canonical(device, ec);
        for (auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
            // Each entry has its own error code: a link that cannot be resolved is passed over and
            // the search goes on.
            std::error_code ec2;
            if (std::filesystem::weakly_canonical(e.path(), ec2) == dev && !ec2) {
                *label = qc::fsutil::UnescapeMountField(e.path().filename().string());
                break;
            }
        }
    }
    return true;
}

// The answers of the last few seconds by path: opening a project asks once per clip, and a
// project of many clips on one file asks for the same path thousands of times in a row. A disc
// mounted or taken out is seen once the answer is older than kOpticalAnswerLife.
constexpr auto kOpticalAnswerLife = std::chrono::seconds(5);
// When the map has reached this size it is emptied as a whole, which bounds its memory without
// tracking which answer is oldest.
constexpr std::size_t kOpticalAnswersKept = 256;
struct OpticalAnswer {
    bool onDisc = false;
    std::string label;
    // When the question was put, on the steady clock, so a change of the system time neither ages
    // nor revives an answer.
    std::chrono::steady_clock::time_point asked;
};
// Guards g_OpticalAnswers. It is held for the lookup and for the store, but not while the file
// system is asked.
std::mutex g_OpticalLock;
std::unordered_map<std::string, OpticalAnswer> g_OpticalAnswers;

} // namespace

// The label is written only when the answer is true. Otherwise the caller's string keeps what it
// held.
bool IsOnOpticalDisc(const std::string& path, std::string* label) {
    // Taken before the file system is asked, so the age of an answer includes the time spent
    // getting it.
    const auto now = std::chrono::steady_clock::now();
    {
        // The inner block lets go of the lock before the slow question below, so a disc spinning
        // up does not hold back threads asking for other paths. Two threads may then ask for the
        // same path at once, and the later store replaces the earlier one.
        std::lock_guard l(g_OpticalLock);
        const auto found = g_OpticalAnswers.find(path);
        if (found != g_OpticalAnswers.end() && now - found->second.asked < kOpticalAnswerLife) {
            if (found->second.onDisc && label)
                *label = found->second.label;
            return found->second.onDisc;
        }
    }
    OpticalAnswer answer;
    answer.onDisc = AskOpticalDisc(path, &answer.label);
    answer.asked = now;
    if (answer.onDisc && label)
        *label = answer.label;
    std::lock_guard l(g_OpticalLock);
    if (g_OpticalAnswers.size() >= kOpticalAnswersKept)
        g_OpticalAnswers.clear();
    const bool onDisc = answer.onDisc;
    // An outdated answer for the same path is still in the map, and a plain insert would leave it
    // there. Assigning replaces both the answer and its time.
    g_OpticalAnswers.insert_or_assign(path, std::move(answer));
    return onDisc;
}

namespace {

// Lower case with the first letter upper case.
std::string Capitalize(const std::string& s) {
    std::string lower = qc::text::ToLower(s);
    if (lower.empty())
        return lower;
    // The first letter may take several bytes in UTF-8, so it is changed as a whole code point:
    // "élan" becomes "Élan".
    std::u32string u = qc::text::Utf8ToUtf32(lower);
    u[0] = qc::text::ToUpper(u[0]);
    return qc::text::Utf32ToUtf8(u);
}

// Turns a volume label into a file name by replacing characters that are not allowed in names on
// common file systems. "MY:DISC" is first cased to "My:disc" and then becomes "My_disc".
std::string LabelToName(std::string label) {
    label = Capitalize(std::string(qc::text::Trim(label)));
    std::string out;
    // Going byte by byte is fine for UTF-8: the replaced characters are ASCII, and no ASCII byte
    // occurs inside a multi-byte character.
    for (char c : label) {
        switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '|':
            out += '_';
            break;
        case '"':
            out += '\'';
            break;
        case '<':
            out += '[';
            break;
        case '>':
            out += ']';
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// Finds the mount that holds the path and only then looks at its type. With "/" on ext4 and
// "/media/disc" on udf, the path "/media/disc/a.vob" lies under both; lengths 1 and 11 make the
// second win, so the answer is true. It works on the text passed in and reads no system state.
bool FindOpticalDiscMount(const std::string& absolutePath, const std::string& mounts,
                          std::string* device) {
    std::istringstream in(mounts);
    std::string line, bestDevice, bestType;
    std::size_t bestLength = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string dev, point, type;
        // Device, mount point and type are the first three fields of a line. Shorter lines are
        // skipped.
        if (!(fields >> dev >> point >> type))
            continue;
        // The table writes a space inside a name as \040, so the line must be split first and
        // unescaped afterwards. The other order would cut such names apart.
        point = qc::fsutil::UnescapeMountField(point);
        // A shared beginning is not enough: "/media/cd" must not claim "/media/cd2/x". The prefix
        // has to end at a separator, either its own last character, as with "/", or the next one
        // in the path.
        bool under = absolutePath == point ||
                     (absolutePath.compare(0, point.size(), point) == 0 &&
                      (point.back() == '/' ||
                       (absolutePath.size() > point.size() && absolutePath[point.size()] == '/')));
        // With equal lengths the later line wins, because a file system mounted later on the same
        // point covers the earlier one.
        if (under && point.size() >= bestLength) {
            bestLength = point.size();
            bestDevice = qc::fsutil::UnescapeMountField(dev);
            bestType = type;
        }
    }
    // Tested only for the winning mount, so an ordinary file system mounted inside a disc's folder
    // is not taken for the disc. Without a matching mount the type is empty and the answer is
    // false.
    if (bestType != "iso9660" && bestType != "udf")
        return false;
    if (device)
        *device = bestDevice;
    return true;
}

// Affects opens that start afterwards. OpenFile copies the options once and stays with that copy.
void SetFileDescOptions(const FileDescOptions& options) {
    std::lock_guard l(g_OptionsLock);
    g_Options = options;
}

FileDescOptions GetFileDescOptions() {
    std::lock_guard l(g_OptionsLock);
    return g_Options;
}

// ---- Event sink ----

void* CVideoFileEvent::Query(const GUID& iid) {
    // The sink is registered under the id of the media file's event interface, so it must answer
    // for that id as well as for its own IEventSink.
    if (iid == media::IID_IMediaFileEvents)
        return static_cast<media::IEventSink*>(this);
    MEDIA_ANSWER(media::IEventSink);
    return Object::Query(iid);
}

HRESULT CVideoFileEvent::Invoke(std::int32_t dispatchId, std::span<media::Value> args,
                                std::span<const bool> byRef) {
    // One event is handled, with dispatch id 1. It carries a value and a flag that the listener
    // may change.
    if (dispatchId != 1)
        return E_NOTIMPL;
    if (args.size() < 2)
        return E_INVALIDARG;
    // Arguments that cannot be read as integers count as 0, so the listener is still called. The
    // flag is cut to 16 bits.
    auto value = args[0].AsInt64();
    auto flagValue = args[1].AsInt64();
    auto flag = static_cast<std::int16_t>(flagValue.value_or(0));
    // Only the first listener hears the event. Without an owner or a listener the flag keeps its
    // incoming value and the result is still S_OK.
    IFileEventListener* listener = m_pOwner ? m_pOwner->FirstListener() : nullptr;
    if (listener)
        listener->OnFileEvent(static_cast<std::int32_t>(value.value_or(0)), &flag);
    // The listener's change to the flag goes back only when the caller passed that argument by
    // reference.
    if (byRef.size() > 1 && byRef[1])
        args[1] = media::Value(flag);
    return S_OK;
}

// ---- Construction and life ----

std::int32_t IFileDescProfileManager::GetRateControl(media::Object* videoFormat,
                                                     std::int64_t* maxBitrate,
                                                     std::int64_t* targetSizeKB) const {
    auto format = media::Query<media::IVideoFormat>(videoFormat);
    // On this way out neither output is written, so callers should set them beforehand or go by
    // the result.
    if (!format)
        return kRateControlOther;
    media::VideoFormatInfo info = format->GetInfo();
    // The bitrate is reported for each encoder mode, while the target size is filled only when the
    // result is kRateControlTargetSize.
    if (maxBitrate)
        *maxBitrate = info.bitrate;
    if (info.encoderMode == 3) {
        if (targetSizeKB)
            *targetSizeKB = info.targetSizeKiB;
        return kRateControlTargetSize;
    }
    return info.encoderMode == 1 ? kRateControlBitrate : kRateControlOther;
}

// The caller owns the new object and must delete it. With a null out nothing is created.
void CreateFileDesc(CFileDesc** out, IFileDescProfileManager* profileManager) {
    if (out)
        *out = new CFileDesc(profileManager);
}

CFileDesc::CFileDesc(IFileDescProfileManager* profileManager) : m_pProfileManager(profileManager) {
    // A failure here is only logged, as a constructor has no result. It shows up later, when
    // OpenFile finds no media file and returns E_POINTER.
    HRESULT hr = media::create(media::CLSID_MediaFile, m_pMediaFile);
    if (FAILED(hr))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
}

CFileDesc::~CFileDesc() {
    // This does nothing unless the file is marked open. The explicit closes below are for media
    // files left by an open that failed halfway; after a successful full close both references are
    // already empty.
    FullCloseFile(false);
    if (m_pMediaFile)
        m_pMediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
    if (m_pProxyMediaFile)
        m_pProxyMediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
    ReleaseAll();
}

// The pointer is also passed to the existing destination description, which would otherwise go on
// using the old manager. It is not owned here.
void CFileDesc::SetProfileManager(IFileDescProfileManager* profileManager) {
    m_pProfileManager = profileManager;
    if (m_pDstFileDesc)
        m_pDstFileDesc->SetProfileManager(profileManager);
}

// ---- Opening ----

LONG CFileDesc::OpenFile(media::Object* document, const std::string& fileName,
                         const std::string& hash, DWORD flags) {
    try {
        QC_LOG_INFO("Open filename=%s", fileName.c_str());
        m_FileName = fileName;
        m_DefaultOutputFileName = fileName;
        // Opening replaces whatever was open: until it succeeds the wrapper is not open.
        m_bOpened = 0;
        // The second lowest byte of the flags marks an image file: 0x1000101 gives 1, 0x1000001
        // gives 0. ReopenFile builds its flags to match.
        m_bImageFile = ((flags >> 8) & 0xFF) ? 1 : 0;
        if (!m_pMediaFile)
            return E_POINTER;
        FileDescOptions options = GetFileDescOptions();

        // The property takes a 16-bit boolean in the COM manner, where true is -1.
        m_pMediaFile->PutProperty("ImageFile", media::Value(std::int16_t(m_bImageFile ? -1 : 0)));
        // The default goes through signed 32 and 64 bits before it becomes unsigned, so a negative
        // constant is sign-extended and not padded with zeros.
        std::uint64_t colorSpace =
            m_pProfileManager ? m_pProfileManager->GetDefaultColorSpace()
                              : std::uint64_t(std::int64_t(std::int32_t(kDefaultDecodeColorSpace)));
        m_pMediaFile->PutProperty(media::keys::DecodeColorSpace, media::Value(colorSpace));

        // Attached before the open command, so that events raised during the open can reach the
        // listener.
        AttachEvents(nullptr);

        media::Ref<media::IPropertyBag> request;
        bool hasDecoderSettings = false;
        // A document from the caller serves as the request itself: decoder settings and the hash
        // are written into it. It must already name the file and the operation, since those are
        // filled in only for a request created here.
        if (document) {
            request = media::Query<media::IPropertyBag>(document);
            if (!request)
                return E_NOINTERFACE;
            media::Ref<media::IPropertyBag> settings;
            if (SUCCEEDED(request->GetChild(media::keys::VDecoderSettings, 0, media::kChildElement,
                                            settings))) {
                hasDecoderSettings = true;
                // A mode the caller has already chosen wins over the global option.
                if (!settings->Exists(media::keys::HDRUsingMode) && options.UseHDRDecoder)
                    settings->PutInt16(media::keys::HDRUsingMode, 0, 1);
            }
        } else {
            HRESULT hr = media::create(media::CLSID_PropertyDocument, request);
            if (FAILED(hr)) {
                QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
                return hr;
            }
            request->PutInt(media::keys::Operation, 0, 1);
            request->PutInt(media::keys::OperationMode, 0, 1);
            request->PutString(media::keys::FileName, 0, fileName);
        }
        // Only when the request has no decoder settings of its own. Setting a fresh child over
        // existing ones could lose what the caller put there.
        if (!hasDecoderSettings && options.UseHDRDecoder) {
            auto settings = media::CreatePropertyBag();
            settings->PutInt16(media::keys::HDRUsingMode, 0, 1);
            request->SetChild(media::keys::VDecoderSettings, 0, settings.Get(),
                              media::kChildElement);
        }
        // At most the first 32 characters of the hash are sent, and an empty hash is left out of
        // the request altogether.
        if (!hash.empty())
            request->PutString(media::keys::FileHash, 0, hash.substr(0, 32));

        HRESULT hr = m_pMediaFile->Command(media::kFileCommandOpen, request.Get(), nullptr);
        if (FAILED(hr)) {
            QC_LOG_ERROR("Failed open file = 0x%.8X", unsigned(hr));
            return hr;
        }
        request.Reset();

        // The callback is optional and gets the current time in whole seconds since the Unix
        // epoch. It is called from the local copy, without g_OptionsLock held, so it may itself
        // read or set the options.
        if (!fileName.empty() && options.SetFileTimeFromUnix) {
            auto now = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
            options.SetFileTimeFromUnix(fileName, 2, now);
        }

        std::int32_t type = 0;
        m_pMediaFile->GetFileType(&type);
        m_MediaInfo.ContainerType = type;

        media::Ref<media::Object> source;
        if (auto provider = media::Query<media::ISourceProvider>(m_pMediaFile))
            provider->GetSource(source);
        m_bProtected = 0;
        if (type == media::kContainerDvd) {
            // SelectTitle relies on the current title read here, both to skip a needless switch
            // and to go back after a failed one.
            if (auto titles = media::Query<media::IDvdTitles>(source)) {
                titles->GetTitleCount(&m_nDVDTitles);
                titles->GetCurrentTitle(&m_nCurrentDVDTitle);
            }
            media::Value prot;
            if (SUCCEEDED(m_pMediaFile->GetProperty("Protected", prot)) &&
                prot.AsInt64().value_or(0) != 0)
                m_bProtected = 1;
        } else if (type == media::kContainerWmv) {
            // Only a successful answer of 0 marks the file as not seekable. A failed query is not
            // taken as a no.
            std::int16_t seekable = -1;
            if (SUCCEEDED(m_pMediaFile->GetCapability(-2, media::kCapabilitySeek, &seekable)) &&
                seekable == 0)
                m_bSeekable = 0;
        }

        // The container type must be set by now, because the stream reading names audio tracks
        // differently for a DVD.
        LONG post = CompleteOpen(flags);
        if (post != 0)
            return post;

        ReadOutputNames();
        // Set last: FullCloseFile does nothing while this is 0, and each early return above leaves
        // the file marked as not open.
        m_bOpened = 1;
        return 0;
    } catch (const std::bad_alloc&) {
        throw; // out of memory goes to the shared check
    } catch (...) {
        return -1;
    }
}

LONG CFileDesc::CompleteOpen(DWORD flags) {
    // PostOpenFile only ever sets this to 1, so it is cleared before the streams are read.
    m_bHasTransparent = 0;
    // The streams come first because the time code below is read only when there is a video
    // stream.
    LONG post = PostOpenFile(false);
    if (post != 0) {
        QC_LOG_ERROR("Failed PostOpenFile = 0x%.8X", unsigned(post));
        return post;
    }

    // Reset on its own line so that the old description is gone before the new one is built. A
    // plain assignment would build the new one first and have both alive for a moment.
    m_pDstFileDesc.reset();
    m_pDstFileDesc =
        std::make_unique<CDstFileDesc>(m_pProfileManager, m_pProfileManager != nullptr);
    QC_LOG_INFO("Created DstFileDesc = %p", static_cast<void*>(m_pDstFileDesc.get()));
    m_pDstFileDesc->SetOutputProfile(m_pOutputProfile);
    // Without a profile manager this file registers itself as the source of its destination. With
    // one, that is left to others.
    if (!m_pProfileManager)
        m_pDstFileDesc->AddSource(this);

    media::Value gopro;
    if (SUCCEEDED(m_pMediaFile->GetProperty(media::keys::GoProExist, gopro)) &&
        gopro.AsBool().value_or(false))
        m_MediaInfo.ContentFlags |= 1u;

    // Chapters of an earlier file never stay when this one has no tags.
    m_MediaInfo.Chapters.clear();
    media::Ref<media::Object> tagsObject;
    if (SUCCEEDED(m_pMediaFile->GetTags(tagsObject)) && tagsObject) {
        m_pTagsDocument = media::Query<media::IPropertyBag>(tagsObject);
        if (m_pTagsDocument) {
            // The profile description gets the same tag document, not a copy, so a change made
            // through one is seen through the other.
            if (m_pDstFileDesc->GetProfileDesc())
                m_pDstFileDesc->GetProfileDesc()->m_pTagsDocument = m_pTagsDocument;
            m_MediaInfo.Title = m_pTagsDocument->GetString("Title", 0, "");
            m_MediaInfo.CreationTime = m_pTagsDocument->GetString("CreationTime", 0, "");
            std::string isrc;
            if (SUCCEEDED(m_pTagsDocument->ReadString("ISRC", 0, isrc)))
                m_MediaInfo.ISRC = isrc;
            m_MediaInfo.TimeCode.clear();
            if (m_nVideoStreams > 0)
                m_MediaInfo.TimeCode = m_pTagsDocument->GetString("timecode", 0, "");

            m_MediaInfo.Chapters.clear();
            std::string xmpPacket;
            // The highest byte of the flags asks for XMP markers: it is 1 in 0x1000001, while
            // OpenSource passes 0 and so uses container chapters only.
            if (((flags >> 24) & 0xFF) &&
                SUCCEEDED(m_pTagsDocument->ReadString("XMP", 0, xmpPacket))) {
                // Text is UTF-8 throughout the program, which is what the XMP reader takes.
                auto parsed = qc::xmp::CXMPHelper::ParseXMPFromString(xmpPacket);
                for (const auto& marker : parsed.markers) {
                    TChapterInfo c;
                    // Marker times are in seconds and chapters are kept in milliseconds: 12.5 is
                    // stored as 12500.
                    c.Start = marker.start * 1000.0;
                    c.End = marker.end * 1000.0;
                    c.Title = marker.name;
                    c.Description = marker.comment;
                    c.HasColor = marker.hasColor;
                    c.Color = marker.color;
                    m_MediaInfo.Chapters.push_back(std::move(c));
                }
            }
            // Container chapters are used only when XMP gave none, so the same chapters do not
            // show up twice.
            if (m_MediaInfo.Chapters.empty())
                ReadContainerChapters(m_pTagsDocument.Get(), m_MediaInfo.Chapters);
        }
    }
    return 0;
}

LONG CFileDesc::OpenSource(media::Object* document, const std::string& title, DWORD reserved,
                           media::Object* source) {
    (void)reserved;
    try {
        QC_LOG_INFO("Open source=%s", title.c_str());
        m_FileName = title;
        m_DefaultOutputFileName = title;
        m_bOpened = 0;
        m_bImageFile = 0;
        // The sink is withdrawn from the previous media file before that file is let go.
        DetachEvents();
        m_pMediaFile.Reset();
        // The source is read through its media-file interface, as a file is.
        if (!media::Query<media::IMediaSource>(source))
            return E_NOINTERFACE;
        // From here a failed query leaves the object without a media file, as the old one has
        // already been dropped.
        m_pMediaFile = media::Query<media::IMediaFile>(source);
        if (!m_pMediaFile)
            return E_NOINTERFACE;
        AttachEvents(nullptr);
        // Without a document no open command is sent, so the source must be ready to read when it
        // is passed in.
        if (document) {
            HRESULT hr = m_pMediaFile->Command(media::kFileCommandOpen, document, nullptr);
            if (FAILED(hr)) {
                QC_LOG_ERROR("Failed open source = 0x%.8X", unsigned(hr));
                return hr;
            }
        }
        std::int32_t type = 0;
        m_pMediaFile->GetFileType(&type);
        m_MediaInfo.ContainerType = type;
        m_bProtected = 0;
        m_bSeekable = 1;
        // Output names are not derived after this, unlike in OpenFile: a source has a title, not a
        // path, and the default output name stays that title.
        LONG post = CompleteOpen(0);
        if (post != 0)
            return post;
        m_bOpened = 1;
        return 0;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return -1;
    }
}

// Appends to the list without clearing it, which CompleteOpen has done before. Tags without a
// chapter description leave it as it is.
void CFileDesc::ReadContainerChapters(media::IPropertyBag* tags,
                                      std::vector<TChapterInfo>& chapters) {
    media::Ref<media::IPropertyBag> desc;
    if (!tags || FAILED(tags->GetChild("ChaptersDesc", 0, media::kChildElement, desc)))
        return;
    int count = desc->GetCount("Chapter");
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> chapter;
        if (FAILED(desc->GetChild("Chapter", i, media::kChildElement, chapter)))
            continue;
        TChapterInfo c;
        c.Start = chapter->GetDouble("ChapterTime", 0, 0);
        c.End = chapter->GetDouble("ChapterEndTime", 0, 0);
        // A chapter without an end time reads as 0 there. With a start of 5000 the end is raised
        // to 5000, so a chapter never ends before it starts.
        if (c.End < c.Start)
            c.End = c.Start;
        c.Title = chapter->GetString("ChapterName", 0, "");
        c.Description = chapter->GetString("ChapterDesc", 0, "");
        chapters.push_back(std::move(c));
    }
}

void CFileDesc::ReadOutputNames() {
    std::string label;
    bool onDisc = IsOnOpticalDisc(m_FileName, &label);
    // The video folder is looked up only for a file on a disc, where the output cannot go next to
    // the source.
    std::string videos = onDisc ? qc::fsutil::GetShellFolder(qc::fsutil::CSIDL_MYVIDEO, true) : "";
    OutputName out = DeriveOutputName(m_FileName, m_MediaInfo.ContainerType, onDisc, videos,
                                      onDisc ? &label : nullptr);
    m_bOnCdRom = out.onCdRom ? 1 : 0;
    m_OutputFolder = out.folder;
    m_DefaultOutputFileName = out.file;
}

// Depends on its arguments alone, so naming can be checked without a disc. In the plain case
// "/home/u/clip.mp4" gives "/home/u/clip_New.mp4".
CFileDesc::OutputName CFileDesc::DeriveOutputName(const std::string& fileName,
                                                  std::int32_t containerType, bool onCdRom,
                                                  const std::string& videoFolder,
                                                  const std::string* volumeLabel) {
    std::string drive, folder, name, ext;
    qc::fsutil::SplitPath(fileName, &drive, &folder, &name, &ext);
    OutputName out;
    out.folder = drive + folder;
    bool fromLabel = false;
    bool disc = containerType == media::kContainerVcd || containerType == media::kContainerDvd;
    if (onCdRom) {
        out.onCdRom = true;
        // Without a video folder the name and folder stay as they are, and only onCdRom tells the
        // caller that the target lies on a disc.
        if (!videoFolder.empty()) {
            out.folder = videoFolder;
            // Folder and name are joined below without a separator, so the folder has to end in
            // one.
            if (out.folder.back() != '/' && out.folder.back() != '\\')
                out.folder += '/';
            if (disc) {
                // A missing or blank label falls back to a fixed name, which still gets "_New". A
                // name taken from the label does not, as fromLabel records.
                if (!volumeLabel || qc::text::Trim(*volumeLabel).empty()) {
                    name = "DVDVideo";
                } else {
                    name = LabelToName(*volumeLabel);
                    fromLabel = true;
                }
            }
        }
    } else if (containerType == media::kContainerDvd) {
        // A title set inside a VIDEO_TS folder is named after the folder that holds VIDEO_TS.
        std::string f = folder;
        // Trailing separators are removed first, or the last path component would come out empty
        // and VIDEO_TS would not be recognised.
        while (!f.empty() && (f.back() == '/' || f.back() == '\\'))
            f.pop_back();
        auto cut = f.find_last_of("/\\");
        std::string last = cut == std::string::npos ? f : f.substr(cut + 1);
        // For "/films/TRIP/VIDEO_TS/VTS_01_1.VOB" the parent is "/films/TRIP", so the name becomes
        // "Trip", the folder "/films/" and the result "/films/Trip_New.VOB".
        if (qc::text::EqualsNoCase(last, "VIDEO_TS") && cut != std::string::npos) {
            std::string parent = f.substr(0, cut);
            auto cut2 = parent.find_last_of("/\\");
            std::string parentName = cut2 == std::string::npos ? parent : parent.substr(cut2 + 1);
            // A VIDEO_TS folder directly under the root has no parent name, and the file then
            // keeps its own name and folder.
            if (!parentName.empty()) {
                name = Capitalize(parentName);
                out.folder = drive + (cut2 == std::string::npos ? std::string()
                                                                : parent.substr(0, cut2 + 1));
            }
        }
    }
    out.file = out.folder + name + (fromLabel ? "" : "_New") + ext;
    return out;
}

// ---- Reading the streams ----

LONG CFileDesc::PostOpenFile(bool refresh) {
    if (!m_pMediaFile)
        return -1;
    // A full read rebuilds the stream records. A refresh keeps them, and with them names and
    // thumbnails, and updates only what grows: durations and frame counts.
    if (!refresh) {
        m_MediaInfo.VideoStreams.clear();
        m_MediaInfo.AudioStreams.clear();
        m_nVideoStreams = m_nAudioStreams = 0;
        m_pMediaFile->GetVideoStreamCount(&m_nVideoStreams);
        m_pMediaFile->GetAudioStreamCount(&m_nAudioStreams);
        // The counts come from the file and may be absurd, so the room reserved up front is
        // limited to 256 records. Further streams are still added, and a negative count reserves
        // nothing.
        m_MediaInfo.VideoStreams.reserve(std::size_t(std::clamp(m_nVideoStreams, 0, 256)));
        m_MediaInfo.AudioStreams.reserve(std::size_t(std::clamp(m_nAudioStreams, 0, 256)));
    }
    for (std::int32_t i = 0; i < m_nVideoStreams; ++i) {
        // The calls below pass -1 for the stream, which means the one selected here. Leaving this
        // out would read the same stream each time.
        m_pMediaFile->SelectVideoStream(i);
        if (refresh) {
            if (std::size_t(i) >= m_MediaInfo.VideoStreams.size())
                break;
            auto& v = m_MediaInfo.VideoStreams[i];
            m_pMediaFile->GetVideoDuration(-1, &v.Duration);
            // The frame rate is the one stored by the full read; only the duration is new.
            v.FramesCount = FrameCount(v.FrameRate, v.Duration);
            continue;
        }
        m_MediaInfo.VideoStreams.emplace_back();
        auto& v = m_MediaInfo.VideoStreams.back();
        media::Ref<media::Object> formatObject;
        const media::Result got = m_pMediaFile->GetVideoFormat(-1, formatObject);
        const auto format = FormatOrClose<media::IVideoFormat>(*m_pMediaFile, got, formatObject,
                                                               "videoFormat", __PRETTY_FUNCTION__);
        // The file has been closed by now and the records read so far stay in the list, so callers
        // must treat -1 as a failed open.
        if (!format)
            return -1;
        media::VideoFormatInfo info = format->GetInfo();
        v.CodecName = info.codecName;
        v.CodecId = info.codecId;
        v.fccHandler = info.fccHandler;
        v.Bitrate = info.bitrate;
        v.Width = info.width;
        v.Height = info.height;
        v.FrameRate = info.frameRate;
        v.AspectX = info.aspectX;
        v.AspectY = info.aspectY;
        v.HasTransparent = info.hasTransparency ? -1 : 0;
        v.Flags = std::int32_t(info.flags);
        // One stream with transparency is enough to mark the whole file.
        if (info.hasTransparency)
            m_bHasTransparent = 1;
        // Colour information is optional. A format without it leaves the defaults of the new
        // record in place.
        if (auto color = media::Query<media::IColorInfo>(formatObject)) {
            media::ColorInfo c = color->GetColor();
            v.ColorPrimaries = c.primaries;
            v.TransferCharacteristic = c.transfer;
            v.ColorSpace = c.matrix;
            v.ColorRange = c.range;
            v.ChromaSampleLocation = c.chromaLocation;
        }
        media::Ref<media::Object> decoder;
        // A stream without a decoder still counts; it only goes without camera details.
        if (SUCCEEDED(m_pMediaFile->GetVideoDecoder(0, -1, decoder))) {
            TCameraMetaInfo meta;
            ReadCameraMetaInfo(meta, decoder.Get());
            SetCameraMetaInfo(v, meta);
        }
        m_pMediaFile->GetVideoDuration(-1, &v.Duration);
        v.FramesCount = FrameCount(v.FrameRate, v.Duration);
    }
    for (std::int32_t i = 0; i < m_nAudioStreams; ++i) {
        m_pMediaFile->SelectAudioStream(i);
        if (refresh) {
            if (std::size_t(i) < m_MediaInfo.AudioStreams.size())
                m_pMediaFile->GetAudioDuration(-1, &m_MediaInfo.AudioStreams[i].Duration);
            continue;
        }
        m_MediaInfo.AudioStreams.emplace_back();
        auto& a = m_MediaInfo.AudioStreams.back();
        // DVD tracks are named by the language the file reports, or left without a name. Elsewhere
        // tracks are numbered from 1, so index 0 shows as "Track 1".
        if (m_MediaInfo.ContainerType == media::kContainerDvd) {
            media::Value lang;
            if (SUCCEEDED(m_pMediaFile->GetProperty("LanguageName", lang)))
                a.Name = lang.AsString().value_or("");
        } else {
            a.Name =
                qc::text::Format("%s %d", LoadStringOr(kStringTrack, "Track").c_str(), int(i + 1));
        }
        media::Ref<media::Object> formatObject;
        const media::Result got = m_pMediaFile->GetAudioFormat(-1, formatObject);
        const auto format = FormatOrClose<media::IAudioFormat>(*m_pMediaFile, got, formatObject,
                                                               "audioFormat", __PRETTY_FUNCTION__);
        if (!format)
            return -1;
        media::AudioFormatInfo info = format->GetInfo();
        a.CodecName = info.codecName;
        a.CodecId = info.codecId;
        a.Bitrate = info.bitrate;
        a.SampleRate = info.sampleRate;
        a.Channels = info.channels;
        a.ChannelMask = info.channelMask;
        m_pMediaFile->GetAudioDuration(-1, &a.Duration);
    }
    // The loops moved the selection along, so it is put back to the first stream of each kind.
    m_nCurrentVideoStream = 0;
    m_nCurrentAudioStream = 0;
    m_pMediaFile->SelectVideoStream(0);
    m_pMediaFile->SelectAudioStream(0);
    return 0;
}

// ---- Closing and releasing ----

LONG CFileDesc::CloseFile() {
    try {
        HRESULT hr = S_OK;
        if (m_pMediaFile)
            hr = m_pMediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
        if (m_pProxyMediaFile)
            m_pProxyMediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
        m_bOpened = 0;
        m_bProxyOpened = 0;
        m_ProxyFilePath.clear();
        return hr;
    } catch (...) {
        return -1;
    }
}

// With recreate set, a fresh media file takes the place of the released one, so that OpenFile can
// be called on this object again.
LONG CFileDesc::FullCloseFile(bool recreate) {
    if (!m_bOpened)
        return 0;
    try {
        LONG hr = CloseFile();
        ReleaseAll();
        if (recreate) {
            HRESULT created = media::create(media::CLSID_MediaFile, m_pMediaFile);
            if (FAILED(created))
                QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(created));
        }
        return hr;
    } catch (...) {
        return -1;
    }
}

// Sends no close command, so callers close the files first. Listeners are dropped too and must be
// added again after a full close. It can run twice without harm.
void CFileDesc::ReleaseAll() {
    m_MediaInfo.VideoStreams.clear();
    m_MediaInfo.AudioStreams.clear();
    m_Listeners.clear();
    DetachEvents();
    m_pDstFileDesc.reset();
    m_pTagsDocument.Reset();
    m_pProxyMediaFile.Reset();
    m_pMediaFile.Reset();
}

// Unlike CloseFile this also drops the proxy's media object, so a later proxy has to bring its
// own.
LONG CFileDesc::CloseProxyFile() {
    if (!m_pProxyMediaFile)
        return 0;
    try {
        HRESULT hr = m_pProxyMediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
        m_pProxyMediaFile.Reset();
        m_bProxyOpened = 0;
        m_ProxyFilePath.clear();
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

// Looks at the disk, not at whether the proxy is open. An error while looking counts as no file.
bool CFileDesc::ProxyFileExists() const {
    if (m_ProxyFilePath.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(m_ProxyFilePath, ec);
}

void CFileDesc::FreeResources(std::int32_t mode) {
    // Mode 1 frees the resources of both files and mode 2 those of the proxy only; the files stay
    // open. Any other mode closes everything, after which the file must be opened again.
    if (mode == 1) {
        if (m_pMediaFile)
            m_pMediaFile->ReleaseResources(-2, media::kReleaseAll);
        if (m_pProxyMediaFile)
            m_pProxyMediaFile->ReleaseResources(-2, media::kReleaseAll);
    } else if (mode == 2) {
        if (m_pProxyMediaFile)
            m_pProxyMediaFile->ReleaseResources(-2, media::kReleaseAll);
    } else {
        FullCloseFile(true);
    }
}

void CFileDesc::FreeDestinationResources(std::int32_t stream, std::uint32_t mask) {
    if (m_pDstFileDesc)
        m_pDstFileDesc->ReleaseEncoderResources(stream, mask);
}

// Lets go of the media file without a close command, because TakeOverProxy has just given it to
// another object that goes on using it.
void CFileDesc::Detach() {
    DetachEvents();
    m_pDstFileDesc.reset();
    m_pTagsDocument.Reset();
    m_pProxyMediaFile.Reset();
    m_pMediaFile.Reset();
    m_bOpened = 0;
    m_bProxyOpened = 0;
}

void CFileDesc::TakeOverProxy(CFileDesc& proxy, const std::string& proxyPath) {
    // The previous proxy is closed unless it is the very object being taken over, which would
    // otherwise arrive closed.
    if (m_pProxyMediaFile && m_pProxyMediaFile != proxy.m_pMediaFile)
        m_pProxyMediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
    // The reference must be copied before Detach empties the other object. From then on this
    // object is the one that closes the file.
    m_pProxyMediaFile = proxy.m_pMediaFile;
    m_ProxyFilePath = proxyPath;
    m_bProxyOpened = 1;
    proxy.Detach();
}

void CFileDesc::SetOutputProfile(media::IPropertyBag* profile) {
    // Also kept here, because each CompleteOpen builds a new destination description and hands it
    // this profile.
    m_pOutputProfile = media::Ref<media::IPropertyBag>(profile);
    if (m_pDstFileDesc)
        m_pDstFileDesc->SetOutputProfile(m_pOutputProfile);
}

void CFileDesc::SendReleaseRequest(std::int32_t position, std::uint32_t flags) {
    if (m_pMediaFile)
        m_pMediaFile->ReleaseResources(position, flags);
}

void CFileDesc::SetAudioTrack(std::int32_t index) {
    m_nCurrentAudioStream = index;
    // -1 stands for no audio. It is recorded, but the media files keep the track they had
    // selected.
    if (index == -1)
        return;
    if (m_pMediaFile)
        m_pMediaFile->SelectAudioStream(index);
    if (m_pProxyMediaFile)
        m_pProxyMediaFile->SelectAudioStream(index);
}

// ---- Source-side interfaces ----

namespace {
// The result is empty when the file offers no source, and the callers below then find no interface
// on it.
media::Ref<media::Object> SourceOf(const media::Ref<media::IMediaFile>& file) {
    media::Ref<media::Object> source;
    if (auto provider = media::Query<media::ISourceProvider>(file))
        provider->GetSource(source);
    return source;
}
} // namespace

bool CFileDesc::SelectTitle(std::uint32_t title) {
    if (title == m_nCurrentDVDTitle)
        return true;
    auto titles = media::Query<media::IDvdTitles>(SourceOf(m_pMediaFile));
    if (!titles)
        return false;
    // A title has its own streams, so a full read follows the switch. If either step fails, the
    // disc is set back to the title still stored in m_nCurrentDVDTitle, which is why that field
    // changes only at the end.
    if (FAILED(titles->SelectTitle(title)) || PostOpenFile(false) != 0) {
        titles->SelectTitle(m_nCurrentDVDTitle);
        return false;
    }
    m_nCurrentDVDTitle = title;
    return true;
}

bool CFileDesc::RefreshGrowingFile() {
    // Only FLV files are treated as growing. The refresh then updates durations through
    // PostOpenFile without rebuilding the records.
    if (m_MediaInfo.ContainerType != media::kContainerFlv)
        return false;
    auto growing = media::Query<media::IGrowingFile>(SourceOf(m_pMediaFile));
    if (!growing || FAILED(growing->Refresh()))
        return false;
    return PostOpenFile(true) == 0;
}

bool CFileDesc::CanIndex() {
    return bool(media::Query<media::IIndexToFile>(SourceOf(m_pMediaFile)));
}

HRESULT CFileDesc::IndexToFile(const std::string& path) {
    auto index = media::Query<media::IIndexToFile>(SourceOf(m_pMediaFile));
    return index ? index->IndexToFile(path) : E_FAIL;
}

media::Ref<media::IMediaFile> CFileDesc::GetSourceMediaFile() {
    return media::Query<media::IMediaFile>(SourceOf(m_pMediaFile));
}

media::Ref<media::IMediaFile> CFileDesc::GetProxySourceMediaFile() {
    return media::Query<media::IMediaFile>(SourceOf(m_pProxyMediaFile));
}

media::Ref<media::Object> CFileDesc::GetDecoder() {
    media::Ref<media::Object> decoder;
    if (m_pMediaFile)
        m_pMediaFile->GetVideoDecoder(0, -1, decoder);
    return decoder;
}

media::Ref<media::Object> CFileDesc::GetProxyDecoder() {
    media::Ref<media::Object> decoder;
    if (m_pProxyMediaFile)
        m_pProxyMediaFile->GetVideoDecoder(0, -1, decoder);
    return decoder;
}

media::Ref<media::Object> CFileDesc::GetDecoderForStream(std::int32_t index) {
    media::Ref<media::Object> decoder;
    if (m_pMediaFile)
        m_pMediaFile->GetVideoDecoder(0, index, decoder);
    return decoder;
}

std::int32_t CFileDesc::GetUsedHWDecoderState() {
    auto control = media::Query<media::IDecoderControl>(GetDecoder());
    if (!control)
        return 0;
    media::Ref<media::Object> out;
    if (FAILED(control->Command(media::kDecoderParameters, 0, &out)))
        return 0;
    auto doc = media::Query<media::IPropertyBag>(out);
    if (!doc)
        return 0;
    // A decoder that answers without this entry counts as 1. The value 0 is returned above when
    // there is no decoder control or no readable answer.
    return doc->GetInt(media::keys::UsedHWDecoderState, 0, 1);
}

// ---- Thumbnails ----

void CFileDesc::ThumbnailSize(std::int32_t width, std::int32_t height, std::int32_t aspectX,
                              std::int32_t aspectY, std::int32_t* thumbWidth,
                              std::int32_t* thumbHeight) {
    // The width is fixed and the height follows the display aspect, or the frame size when no
    // aspect is given. For 16:9 that is 9 * 320 / 16 = 180, cut to 176 below. A width of 0 keeps
    // 240.
    std::int32_t w = 320;
    std::int64_t h = 240;
    if (width != 0) {
        if (aspectX != 0 && aspectY != 0)
            h = std::int64_t(aspectY) * 320 / aspectX;
        else
            h = std::int64_t(height) * 320 / width;
    }
    // The 64-bit product can exceed 32 bits or be negative with damaged sizes, so it is limited
    // before it is narrowed.
    h = std::clamp<std::int64_t>(h, 0, media::kMaxFrameDimension);
    // The height is rounded down to a multiple of 16: 180 becomes 176.
    h -= h % 16;
    *thumbWidth = w;
    *thumbHeight = std::int32_t(h);
}

bool CFileDesc::ReadThumbnail(std::int32_t videoStream) {
    if (!m_pMediaFile || videoStream < 0 ||
        std::size_t(videoStream) >= m_MediaInfo.VideoStreams.size())
        return false;
    auto& record = m_MediaInfo.VideoStreams[videoStream];
    // The thumbnail is read once per record. A full read of the streams makes new records, and
    // with them the thumbnail is read anew.
    if (record.Thumbnail)
        return true;
    media::Ref<media::IFrameConverter> converter;
    HRESULT hr = media::create(media::CLSID_FrameConverter, converter);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return false;
    }
    // The frame comes from the asked stream; the current stream is selected again afterwards.
    bool switched = videoStream != m_nCurrentVideoStream;
    if (switched)
        m_pMediaFile->SelectVideoStream(videoStream);
    // The frame is taken from the middle, but no later than 4000 ms: a 6000 ms clip uses 3000, a
    // 60000 ms clip 4000. A file that cannot seek uses position 0.
    double position = 0;
    std::int16_t seekable = 0;
    if (SUCCEEDED(m_pMediaFile->GetCapability(-2, media::kCapabilitySeek, &seekable)) && seekable)
        position = std::min(record.Duration / 2, 4000.0);
    media::Ref<media::Object> frame;
    m_pMediaFile->Seek(-1, 0, position);
    HRESULT read = m_pMediaFile->ReadFrame(-1, 0, frame);
    // Done before the result is checked, so a failed read does not leave the wrong stream
    // selected.
    if (switched)
        m_pMediaFile->SelectVideoStream(m_nCurrentVideoStream);
    if (FAILED(read) || !frame)
        return false;

    media::Ref<media::IVideoFormat> format;
    hr = media::create(media::CLSID_VideoFormat, format);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return false;
    }
    std::int32_t w = 0, h = 0;
    ThumbnailSize(record.Width, record.Height, record.AspectX, record.AspectY, &w, &h);
    // Starts from the new format's own values, so fields not set below keep their defaults.
    media::VideoFormatInfo info = format->GetInfo();
    info.pixelFormat = media::kPixelFormatBGRA;
    info.width = w;
    info.height = h;
    // An aspect equal to the size gives square pixels, so the picture is not stretched a second
    // time when shown.
    info.aspectX = w;
    info.aspectY = h;
    format->SetInfo(info);
    record.ThumbWidth = w;
    record.ThumbHeight = h;
    if (FAILED(converter->Command(media::kConverterSetOutput, format.Get(), nullptr)))
        return false;
    media::Ref<media::Object> converted;
    if (FAILED(converter->Command(media::kConverterConvert, frame.Get(), &converted)))
        return false;
    // If the converter reports success without an output object, the frame as read is used.
    record.Thumbnail = media::Query<media::IVideoFrame>(converted ? converted : frame);
    return bool(record.Thumbnail);
}

void CFileDesc::FillAudioTrackList(IChoiceList* item, bool withNone) {
    if (!item)
        return;
    // Cleared first, so the list can be filled again without doubling entries.
    item->ClearChoices();
    if (withNone)
        item->AddChoice(LoadStringOr(kStringNoAudio, "Don't use audio"), -1);
    // The value of each choice is the stream index, and -1 is the choice without audio;
    // SetAudioTrack takes the same numbers.
    for (std::size_t i = 0; i < m_MediaInfo.AudioStreams.size(); ++i)
        item->AddChoice(m_MediaInfo.AudioStreams[i].Name, std::int32_t(i));
}

// ---- Events ----

void CFileDesc::AttachEvents(media::Object* object) {
    // Ends an earlier registration, so there is at most one sink at a time.
    DetachEvents();
    // A null object means this object's own media file.
    media::Ref<media::IMediaFile> target =
        object ? media::Query<media::IMediaFile>(object) : m_pMediaFile;
    if (!target)
        return;
    m_pEventSink = new CVideoFileEvent(this);
    // The source is remembered only if the registration worked. Otherwise DetachEvents skips
    // Unadvise and just releases the sink.
    if (SUCCEEDED(target->Advise(media::IID_IMediaFileEvents, m_pEventSink, &m_EventCookie)))
        m_pEventSource = target;
}

void CFileDesc::DetachEvents() {
    if (m_pEventSource)
        m_pEventSource->Unadvise(m_EventCookie);
    m_pEventSource.Reset();
    m_EventCookie = 0;
    // The sink is reference counted and could outlive this call if someone else still holds it. It
    // is therefore detached before our reference is released, and not deleted directly.
    if (m_pEventSink) {
        m_pEventSink->Detach();
        m_pEventSink->Release();
        m_pEventSink = nullptr;
    }
}

LONG CFileDesc::OpenWithMediaFile(const std::string& fileName, const std::string& hash,
                                  media::Object* mediaObject) {
    // The sink must leave the old media file before that file is replaced.
    DetachEvents();
    // If the object is not a media file the reference ends up empty, and OpenFile returns
    // E_POINTER.
    m_pMediaFile = media::Query<media::IMediaFile>(mediaObject);
    // These flags ask for XMP chapters through the highest byte and leave the image byte at 0.
    return OpenFile(nullptr, fileName, hash, 0x1000001);
}

LONG CFileDesc::ReopenFile() {
    // Only CloseFile is used, since a full close would also release the media file and the
    // listeners that the new open needs.
    CloseFile();
    // The image mark is carried over from the last open: 0x1000001 with 0x100 gives 0x1000101. No
    // hash is passed, so the request goes out without one.
    return OpenFile(nullptr, m_FileName, "", 0x1000001u | (m_bImageFile ? 0x100u : 0u));
}
