// Reading and writing one resource's record: where the medium lives (the project's "Stream", a file
// on disk or in the file cache, the cloud store), how a moved file is found again, and the
// thumbnail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceObject.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

using qc::base::CLanguageManager;
using qc::text::EqualsNoCase;
using qc::text::Format;
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::library;

namespace {

// Small in-stream pictures and tracks are read into memory rather than written to the cache.
constexpr ULONGLONG kMemoryStreamLimit = 0x10000;
// 512 KiB, used instead of the 64 KiB above when the project reports IsAuxiliary().
constexpr ULONGLONG kAuxiliaryMemoryStreamLimit = 0x80000;
// A list thumbnail is a small PNG; a larger stream is no thumbnail and is not read.
constexpr ULONGLONG kMaxThumbnailBytes = 16 << 20;

// Gives 0 for a missing file as well as for an empty one, which is enough for the log report that
// uses it.
std::uint64_t FileSize(const std::string& path) {
    std::uint64_t size = 0;
    return qc::fsutil::FileExistsWithSize(path, &size) ? size : 0;
}

// Puts the percentage into the text's floating-point conversions only (the text is a language
// string: any other conversion stays as it is written).
std::string FormatPercent(const std::string& text, double percent) {
    // With 42.4, the text "a%%b %.0f%%" becomes "a%b 42%". A "%s" or a lone "%" at the end is
    // copied through as plain characters.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            size_t j = i + 1;
            // Collapsing "%%" also undoes the doubling that ProgressTextWithName applies to
            // resource names.
            if (text[j] == '%') {
                out += '%';
                i = j;
                continue;
            }
            while (j < text.size() && (std::isdigit((unsigned char)text[j]) || text[j] == '.'))
                ++j;
            // A precision of a few characters at most: no width from the text reaches printf.
            if (j < text.size() && j - i <= 3 && (text[j] == 'f' || text[j] == 'g')) {
                // For "%.0f", j stops on the "f" three places after the "%", so the piece passed
                // on is "%.0f". A longer form such as "%10.2f" fails the length test and is copied
                // as text.
                out += Format(("%" + text.substr(i + 1, j - i)).c_str(), percent);
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The returned function answers true to ask for cancellation. It owns its copy of the text but
// holds only a plain pointer to the progress object, which must outlive the transfer. Without a
// progress object it reports nothing and lets the transfer run.
TransferProgress MakeTransferProgress(const std::string& text, IResourceProgress* progress) {
    return [text, progress](std::uint64_t done, std::uint64_t total) {
        if (!progress)
            return false;
        // A total of 0 shows as 0 percent instead of dividing by zero; 512 of 2048 gives 25.
        const double percent = total ? double(done) * 100.0 / double(total) : 0.0;
        // The text carries one printf conversion for the percentage; it is our own language text.
        progress->SetTextThrottled(FormatPercent(text, percent));
        return progress->IsCancelled();
    };
}

// The record section's keys, in the order they are written ("CloudID" last, and only outside
// cloud saves); the in-stream and empty-LUT flags are the ones given.
std::vector<qc::keyed::Field> RecordFields(CResourceObject& r, int& inStream, bool& emptyLut) {
    using qc::keyed::Field;
    // Each entry points at a member of the resource or at one of the two flags passed in, so those
    // must outlive the list. OpenObject and SaveObject share this table, so a changed key affects
    // both directions. "CloudID" has to stay last: SaveObject cuts off the final entry and writes
    // it separately.
    return {
        Field("ResourceUID", &r.m_strResourceUID),
        Field("ObjectID", &r.m_nObjectID),
        Field("EmptyLUT", &emptyLut, false).Always(),
        Field("ObjectType", &r.m_nObjectType),
        Field("MD5Hash", &r.m_strMD5),
        Field("ObjectFileName", &r.m_strFileName),
        Field("ObjectCachedFile", &r.m_strCachedFile),
        Field("ObjectInStream", &inStream),
        Field("ObjectSourceFile", &r.m_strSourceFile, "").Always(),
        Field("VolumeNumber", &r.m_nVolumeNumber, 0),
        Field("AutoCreated", &r.m_nAutoCreated, 0),
        Field("CloudID", &r.m_nCloudID, 0),
    };
}

} // namespace

// Percent signs in the name are doubled because the result later passes through FormatPercent. A
// resource called "50%f" would otherwise have its "%f" replaced by the transfer percentage.
std::string ProgressTextWithName(const std::string& name, const char* key, const char* english) {
    std::string escaped;
    for (char c : name)
        escaped += c == '%' ? std::string("%%") : std::string(1, c);
    return escaped + "\n" + CLanguageManager::Instance().GetStringByKey(key, english);
}

// Has three outcomes: valid when the hash matches, changed when the file exists with another hash,
// and neither when the file is missing or not on a fixed drive. Files on other drives are not
// hashed at all.
CResourceObject::CacheCheck CResourceObject::CheckCachedFile(const std::string& path,
                                                             std::optional<int>& driveType) const {
    // The drive type is looked up once and left with the caller, since OpenObject needs it again
    // when it chooses between the cached file and the project's stream.
    if (!driveType)
        driveType = GetPathDriveType(path);
    CacheCheck check;
    if (*driveType != kDriveFixed || !PathFileExists(path))
        return check;
    check.valid = EqualsNoCase(GetFileMD5(path), m_strMD5);
    check.changed = !check.valid;
    return check;
}

// Looks for a moved file by name and returns the first path that exists. The hash is not compared
// here; OpenObject does that for the path it gets back.
std::optional<std::string> CResourceObject::LocateCachedFile(const IResourceProject* project,
                                                             const std::string& source,
                                                             std::uint32_t volume,
                                                             const std::string& cached,
                                                             const std::string& md5, int objectId) {
    const auto name = GetFileNameWithExtension(cached);
    if (!name)
        return std::nullopt;
    const std::string projectPath = project ? project->GetProjectFilePath() : std::string();
    if (!projectPath.empty()) {
        std::string drive, dir, title;
        qc::fsutil::SplitPath(projectPath, &drive, &dir, &title, nullptr);
        dir = drive + dir;
        // With directory "/p/", title "Trip", file "clip.mp4" and ID 7, the paths tried are
        // "/p/clip.mp4", "/p/Trip/clip.mp4" and "/p/Trip/7/clip.mp4".
        for (const std::string& candidate :
             {dir + *name, dir + title + "/" + *name,
              dir + title + "/" + std::to_string(objectId) + "/" + *name})
            if (PathFileExists(candidate))
                return candidate;
    }
    if (auto folder = GetMediaCacheFolder(md5, false))
        if (PathFileExists(*folder + *name))
            return *folder + *name;
    // The source path counts only while its volume serial equals the recorded one, so another disk
    // mounted at the same place is not mistaken for the original. A source equal to the cached
    // path is skipped because the caller has already found that path missing.
    if (!source.empty() && source != cached && GetPathVolumeSerial(source) == volume &&
        PathFileExists(source))
        return source;
    return std::nullopt;
}

std::optional<std::string>
CResourceObject::DownloadCloudMedia(const std::string& progressText, const std::string& cached,
                                    std::int64_t cellId, const std::string& folder,
                                    const std::function<bool(const std::string&)>& verify,
                                    const ResourceLoadOptions& options) {
    if (!options.cloudClient)
        return std::nullopt;
    // The downloaded file's name comes from stored or remote text: a plain name only.
    const auto name = GetFileNameWithExtension(cached);
    if (!name)
        return std::nullopt;
    // The download goes to a unique temporary file in the target folder itself, so the rename
    // stays within one folder and the final name appears only after the content is complete and
    // verified. The folder must end with a separator, as names are simply appended. mkstemp fills
    // in the X characters and creates the file; the descriptor is closed because the client writes
    // by path.
    std::string temp = folder + "zarnikXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    std::optional<std::string> result;
    if (options.cloudClient->DownloadContent(
            cellId, temp, MakeTransferProgress(progressText, options.progress)) &&
        (!verify || verify(temp))) {
        const std::string target = folder + *name;
        std::error_code ec;
        std::filesystem::remove(target, ec);
        // The rename overwrites the error code of the removal before it, so the test below judges
        // the rename alone.
        std::filesystem::rename(temp, target, ec);
        if (!ec)
            result = target;
    }
    std::error_code ec;
    // A failed or cancelled download, a rejected hash and a failed rename all end here, and the
    // temporary file is deleted.
    if (!result)
        std::filesystem::remove(temp, ec);
    return result;
}

// Makes the project's "Stream" the open medium. The size limit is tested before cloning, and the
// previous medium is released first, so a failed clone leaves no medium open instead of a stale
// one.
bool CResourceObject::OpenProjectStream(CStorageReader& storage) {
    CStorageStream stream = storage.OpenStream("Stream");
    if (stream.IsFailed())
        return false;
    if (stream.GetHeldStreamSize() > kMaxWholeStreamBytes) {
        QC_LOG_ERROR("Stream too large to read into memory: %s", GetNameWithID().c_str());
        return false;
    }
    m_nMediaSize = std::int64_t(stream.GetHeldStreamSize());
    m_MediaStream.reset();
    return stream.CloneHeldStream(&m_MediaStream) >= 0;
}

// Works in stages: load the fields, settle where the medium is, read the thumbnail, then open the
// medium. The middle stage may rewrite m_strCachedFile and clear m_bObjectInStream, and the last
// stage relies on both. Members set before a failure keep their new values.
bool CResourceObject::OpenObject(CStorageReader& storage, const ResourceLoadOptions& options) {
    m_bEmptyLUT = 0;
    // Set when the cached file exists but no longer matches the recorded hash; the last stage then
    // reads the project's stream instead of that file.
    bool changed = false;
    std::optional<int> driveType;
    bool result = true;
    CPropertiesReader section = storage.OpenProperties(kResourceSectionFmtid);
    const bool hasSection = !section.IsPropertiesFailed();
    auto progressText = [&] {
        if (options.progress && options.progress->WantsText())
            options.progress->SetTextThrottled(
                Format("%s\n%s: %s", GetNameWithID().c_str(),
                       CLanguageManager::Instance().GetStringById(20301, "Type").c_str(),
                       CResourceLibrary::GetCategoryCaption(m_nObjectType).c_str()));
    };
    if (hasSection) {
        bool emptyLut = false;
        qc::keyed::LoadFields(section, RecordFields(*this, m_bObjectInStream, emptyLut));
        m_bEmptyLUT = emptyLut ? 1 : 0;
        m_nStoredObjectID = m_nObjectID;
        // Without a recorded source the cached path stands in, and LocateCachedFile then skips its
        // source step because the two are equal.
        if (m_strSourceFile.empty())
            m_strSourceFile = m_strCachedFile;
        progressText();
    }
    // These resources have no medium to find or open, so the function returns before the thumbnail
    // too, just as SaveObject does for them.
    const bool skipMedium =
        m_nObjectType == kResourceAnimation || m_nObjectType == kResourceMulticam || m_bEmptyLUT;
    if (hasSection && !skipMedium) {
        if (m_bObjectInStream) {
            const CacheCheck check = CheckCachedFile(m_strCachedFile, driveType);
            changed = check.changed;
            bool extract = false;
            // Kinds read through a stream can use the project's data directly, so a small one
            // needs no cache file: 40,000 bytes stay in the project, while 65,536 bytes reach the
            // limit and are extracted. Other kinds are opened by file handle and need a real file,
            // so they either adopt a valid cached one or are extracted whatever their size.
            if (UsesFileStream()) {
                if (!check.valid) {
                    const IResourceProject* project = nullptr;
                    if (auto library = GetLibrary())
                        project = library->GetProject();
                    const ULONGLONG limit = project && project->IsAuxiliary()
                                                ? kAuxiliaryMemoryStreamLimit
                                                : kMemoryStreamLimit;
                    CStorageStream stream = storage.OpenStream("Stream");
                    // A stream that cannot be opened also asks for extraction, where a matching
                    // file already in the cache can still stand in for it; otherwise the second
                    // attempt to open the stream fails the read.
                    extract = stream.IsFailed() || stream.GetHeldStreamSize() >= limit;
                }
            } else if (check.valid) {
                m_bObjectInStream = 0;
            } else {
                extract = true;
            }
            if (extract) {
                // A move map is filed in the cache under its resource UID, other kinds under their
                // MD5 hash. The download branch below must use the same key to reach the same
                // folder.
                const std::string& key =
                    m_nObjectType == kResourceMoveMap ? m_strResourceUID : m_strMD5;
                const auto folder = GetMediaCacheFolder(key, true);
                const auto name = GetFileNameWithExtension(m_strCachedFile);
                // The stored path supplies only a file name, which is joined to the cache folder.
                // If no name can be taken from it, the read stops rather than write to an unknown
                // place.
                if (!folder || !name) {
                    QC_LOG_ERROR("Refused cache name for %s", GetNameWithID().c_str());
                    return false;
                }
                const std::string target = *folder + *name;
                // A file already in the cache with the right hash is reused, which avoids writing
                // the same medium again.
                if (!PathFileExists(target) || !EqualsNoCase(GetFileMD5(target), m_strMD5)) {
                    CStorageStream stream = storage.OpenStream("Stream");
                    if (stream.IsFailed() || stream.SaveHeldStreamToFile(target) < 0)
                        return false;
                }
                m_strCachedFile = target;
                // The path now names the extracted file, so the earlier mismatch no longer
                // applies.
                changed = false;
                // Kinds opened by handle count as file-based from here on. Kinds read through a
                // stream keep the flag, so a later save still writes their "Stream".
                if (!UsesFileStream())
                    m_bObjectInStream = 0;
            }
        }
        if (!m_bObjectInStream && !PathFileExists(m_strCachedFile)) {
            const IResourceProject* project = nullptr;
            if (auto library = GetLibrary())
                project = library->GetProject();
            auto found = LocateCachedFile(project, m_strSourceFile, m_nVolumeNumber,
                                          m_strCachedFile, m_strMD5, m_nObjectID);
            // A file of the right name but other content is discarded, which lets the cloud branch
            // below run. A move map is accepted without a hash comparison, here and after a
            // download.
            if (found && m_nObjectType != kResourceMoveMap &&
                !EqualsNoCase(GetFileMD5(*found), m_strMD5))
                found.reset();
            if (found) {
                // When nothing is found and the cloud cannot help, the path stays as it was and
                // the read goes on: the thumbnail is still loaded, and opening the missing file at
                // the end returns false.
                m_strCachedFile = *found;
            } else if (options.cloud && m_nCloudID > 0 && options.cloudClient &&
                       options.cloudClient->HasCellNode(m_nCloudID)) {
                const std::string& key =
                    m_nObjectType == kResourceMoveMap ? m_strResourceUID : m_strMD5;
                const auto folder = GetMediaCacheFolder(key, true);
                std::optional<std::string> downloaded;
                if (folder)
                    downloaded = DownloadCloudMedia(
                        ProgressTextWithName(GetNameWithID(), "Net.DownloadingProgress",
                                             "Downloading %.0f%%"),
                        m_strCachedFile, m_nCloudID, *folder,
                        [this](const std::string& path) {
                            return m_nObjectType == kResourceMoveMap ||
                                   EqualsNoCase(GetFileMD5(path), m_strMD5);
                        },
                        options);
                if (!downloaded)
                    return false;
                m_strCachedFile = *downloaded;
            }
        }
    }
    if (skipMedium)
        return true;

    // Thumbnail: a damaged one is dropped, never failing the read.
    m_ThumbnailStream.reset();
    if (m_nObjectType != kResourceTelemetry) {
        CStorageStream thumb = storage.OpenStream("ThumbnailStream");
        if (!thumb.IsFailed()) {
            // The checks run from cheap to costly: signature, size limit, clone, then building the
            // images. Only a stream that passes all four is kept.
            if (!HasPngSignature(thumb.GetStream())) {
                QC_LOG_ERROR("Invalid ThumbnailImage header");
            } else if (thumb.GetHeldStreamSize() > kMaxThumbnailBytes) {
                QC_LOG_ERROR("ThumbnailImage too large: %llu bytes",
                             static_cast<unsigned long long>(thumb.GetHeldStreamSize()));
            } else if (thumb.CloneHeldStream(&m_ThumbnailStream) >= 0 && !CreateThumbnailImages()) {
                m_ThumbnailStream.reset();
                QC_LOG_WARNING("Thumbnail stream released");
            }
        }
    }

    if (m_bObjectInStream) {
        // The project's copy is used when the cached file has changed or is not on a fixed drive.
        // The drive type is empty if the section could not be opened, since the cached file was
        // then never checked.
        bool useProject = changed || (driveType && *driveType != kDriveFixed);
        if (!useProject) {
            IStreamPtr file;
            if (PathFileExists(m_strCachedFile) &&
                FileStream::Open(m_strCachedFile, false, &file) >= 0 && file) {
                SetPathFileTime(m_strCachedFile, 2, std::time(nullptr));
                m_MediaStream = file;
                m_nMediaSize = std::int64_t(GetStreamSize(file.get()));
            } else {
                // A cached file that is missing or does not open falls back to the project's
                // stream. Small streams that were not extracted above arrive here too.
                useProject = true;
            }
        }
        if (useProject)
            result = OpenProjectStream(storage);
        return result;
    }
    if (UsesFileStream()) {
        IStreamPtr file;
        if (!PathFileExists(m_strCachedFile) ||
            FileStream::Open(m_strCachedFile, false, &file) < 0 || !file)
            return false;
        m_MediaStream = file;
        m_nMediaSize = std::int64_t(GetStreamSize(file.get()));
        return true;
    }
    // Any handle from an earlier open is closed first, because m_hFile is about to be overwritten
    // and the old descriptor would leak.
    CloseFileHandle();
    qc::fsutil::CFileHandle file;
    if (!qc::fsutil::OpenRegularFile(m_strCachedFile, kMediaFileCap, file))
        return false;
    // Release passes ownership to m_hFile, so the local wrapper does not close the descriptor on
    // return.
    m_hFile = file.Release();
    SetHandleFileTime(m_hFile, 2, std::time(nullptr));
    struct stat st {};
    // The size is taken from the open descriptor, so it belongs to the file actually opened even
    // if the path is replaced meanwhile.
    if (::fstat(m_hFile, &st) == 0)
        m_nMediaSize = std::int64_t(st.st_size);
    // For a move map, opening the file only proves that it can be read and gives its size; the
    // handle is not kept.
    if (m_nObjectType == kResourceMoveMap)
        CloseFileHandle();
    return true;
}

// Called after a medium could not be saved. It reads up to 16 bytes from the start of the open
// medium to show whether reading works, which moves that stream's position.
void CResourceObject::LogSaveReport() const {
    QC_LOG_INFO("ObjectInStream: %d", m_bObjectInStream ? 1 : 0);
    QC_LOG_INFO("ObjectFileName: %s", m_strFileName.c_str());
    QC_LOG_INFO("ObjectCachedFile: %s", m_strCachedFile.c_str());
    QC_LOG_INFO("FileSize: %lli", static_cast<long long>(FileSize(m_strCachedFile)));
    struct stat st {};
    if (!m_strCachedFile.empty() && ::stat(m_strCachedFile.c_str(), &st) == 0)
        QC_LOG_INFO("File attributes: %u", unsigned(st.st_mode));
    if (!m_MediaStream) {
        QC_LOG_INFO("ResourceStream: nullptr");
        return;
    }
    QC_LOG_INFO("ResourceStream: %p", static_cast<const void*>(m_MediaStream.get()));
    QC_LOG_INFO("StreamSize: %lli", static_cast<long long>(GetStreamSize(m_MediaStream.get())));
    const HRESULT seek = m_MediaStream->Seek(0, STREAM_SEEK_SET, nullptr);
    QC_LOG_INFO("Seek hResult: 0x%.8X", unsigned(seek));
    BYTE head[16];
    ULONG read = 0;
    const HRESULT hr = m_MediaStream->Read(head, sizeof head, &read);
    QC_LOG_INFO("Readed size: %u", unsigned(read));
    QC_LOG_INFO("Read hResult: 0x%.8X", unsigned(hr));
}

// Writes the section first, then the thumbnail, then the medium, either to the cloud or into the
// record's "Stream". A file-based medium that is not packed is stored only as its path.
bool CResourceObject::SaveObject(CStorageWriter& storage, const ResourceSaveOptions& options) {
    CPropertiesWriter section = storage.CreateProperties(kResourceSectionFmtid);
    // This local flag describes the record being written, not the object. Packing a file-based
    // video writes 1 while m_bObjectInStream stays 0, and a cloud save always writes 0.
    int inStream = !options.cloud && (m_bObjectInStream ||
                                      (options.pack && m_nObjectType != kResourceAnimation))
                       ? 1
                       : 0;
    bool emptyLut = m_bEmptyLUT != 0;
    const std::vector<qc::keyed::Field> fields = RecordFields(*this, inStream, emptyLut);
    // The last field, "CloudID", is held back because a cloud save learns its value only after the
    // upload or copy.
    if (!section.IsPropertiesFailed())
        qc::keyed::SaveFields(section, std::span(fields).first(fields.size() - 1));
    const auto sectionOk = [&] { return !section.IsPropertiesFailed() && section.GetResult(); };
    // Animations keep their frames elsewhere, an empty LUT and a multicam clip have no medium.
    if (m_nObjectType == kResourceAnimation || m_nObjectType == kResourceMulticam ||
        (m_nObjectType == kResourceLUT && m_bEmptyLUT))
        return sectionOk();

    // Problems with the thumbnail are at most logged and do not fail the save, in line with
    // OpenObject, which also treats it as optional.
    if (m_nObjectType != kResourceTelemetry && m_ThumbnailStream) {
        if (HasPngSignature(m_ThumbnailStream.get())) {
            CStorageStream thumb = storage.CreateStream("ThumbnailStream");
            if (!thumb.IsFailed())
                thumb.CopyIntoHeldStream(m_ThumbnailStream.get());
        } else {
            QC_LOG_ERROR("Invalid ThumbnailImage header");
        }
    }

    if (options.cloud)
        return SaveToCloud(section, options);

    if (!section.IsPropertiesFailed())
        fields.back().Save(section);
    if (!m_bObjectInStream && !options.pack)
        return sectionOk();

    // Stays false when there is neither an open medium nor a cached file, so the save reports
    // failure instead of leaving an empty "Stream" that looks complete.
    bool ok = false;
    CStorageStream stream = storage.CreateStream("Stream");
    if (stream.IsFailed()) {
        QC_LOG_ERROR("CreateStream failed");
    } else if (m_bObjectInStream && m_MediaStream) {
        ok = stream.CopyIntoHeldStream(m_MediaStream.get()) >= 0;
    } else if (PathFileExists(m_strCachedFile)) {
        // A file-based medium being packed, or an in-stream one whose medium is not open: the
        // cached file is the medium. An empty "Stream" would lose it.
        ok = stream.LoadHeldStreamFromFile(m_strCachedFile) >= 0;
    }
    if (!ok) {
        QC_LOG_ERROR("Resource saving fail");
        LogSaveReport();
    }
    return ok && sectionOk();
}

// Finds the cloud folder for this resource's type: the remembered one, else one found by name
// under the base folder, else a new one. Zero means no folder, and it is not remembered, so the
// next save tries again.
std::int64_t CResourceObject::GetCloudCategoryFolder(const ResourceSaveOptions& options) const {
    IResourceCloudClient* cloud = options.cloudClient;
    if (!cloud)
        return 0;
    if (std::int64_t remembered = cloud->GetRememberedFolder(m_nObjectType))
        return remembered;
    const std::string name = CResourceLibrary::GetCategoryEnglishName(m_nObjectType);
    const std::int64_t base = cloud->GetBaseFolder();
    std::int64_t folder = cloud->FindFirstNode(base, name);
    if (!folder)
        folder = cloud->CreateCloudFolder(base, name);
    if (folder)
        cloud->RememberFolder(m_nObjectType, folder);
    return folder;
}

bool CResourceObject::SaveToCloud(CPropertiesWriter& section, const ResourceSaveOptions& options) {
    // m_nCloudID is passed by reference, so an upload stores its new ID in the resource itself.
    return SaveMediumToCloud(section, options, m_bObjectInStream != 0, m_strCachedFile,
                             m_MediaStream.get(), m_nCloudID);
}

// A medium whose cell is still known to the cloud is copied there without sending its data again;
// otherwise it is uploaded from the stream or the file. If that cloud-side copy fails, the save
// fails, with no upload tried in its place.
bool CResourceObject::SaveMediumToCloud(CPropertiesWriter& section,
                                        const ResourceSaveOptions& options, bool inStream,
                                        const std::string& file, IStream* stream,
                                        std::int64_t& cloudId) {
    const auto sectionOk = [&] { return !section.IsPropertiesFailed() && section.GetResult(); };
    IResourceCloudClient* cloud = options.cloudClient;
    if (!cloud)
        return false;
    std::int64_t folder = GetCloudCategoryFolder(options);
    if (!folder)
        folder = cloud->GetBaseFolder();
    // Without a usable file name the free name stays empty, neither route runs, and the function
    // returns false.
    const std::string name = GetFileNameWithExtension(file).value_or(std::string());
    const std::string freeName = name.empty() ? std::string() : cloud->MakeFreeName(folder, name);
    bool done = false;
    if (cloudId != 0 && cloud->HasCellNode(cloudId)) {
        done = !freeName.empty() && cloud->CopyPhisCloudFile(cloudId, folder, freeName);
        if (done && !section.IsPropertiesFailed())
            section.UpdateResult(section.WriteInt64("CloudID", cloudId));
    } else if (!freeName.empty()) {
        const TransferProgress progress = MakeTransferProgress(
            ProgressTextWithName(GetNameWithID(), "Net.UploadingProgress", "Uploading %.0f%%"),
            options.progress);
        std::optional<std::int64_t> id;
        if (inStream) {
            if (!stream)
                return sectionOk();
            id = cloud->UploadCloudStream(stream, folder, freeName, progress);
        } else {
            id = cloud->UploadCloudFile(file, folder, freeName, progress);
        }
        if (id) {
            // The caller's ID is updated before the section is written, so a later save takes the
            // copy route as long as the cloud still has the cell.
            cloudId = *id;
            done = true;
            if (!section.IsPropertiesFailed())
                section.UpdateResult(section.WriteInt64("CloudID", cloudId));
        }
    }
    return done && sectionOk();
}
