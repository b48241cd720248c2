#pragma once
// The base of every item of the resource library: one medium (a picture, a sound, a video, an
// animation, a movement map, a LUT, a multicam clip or a telemetry track) with its identity, the
// names and paths of its file, the MD5 of its content, the open medium, the thumbnail pictures, the
// usage count and its links to the owning library and to the row the resources pane shows.
//
// The record of one resource is one sub-storage of a project or scene file: the properties section
// {7F36DF05-8B6B-445D-9FAF-DA7E77DABE39}, the PNG "ThumbnailStream" and the medium's "Stream".
// Each kind derives from this class and adds its own section beside these.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "model/library/LibraryServices.h"
#include "model/objectbase/ModelInterfaces.h"
#include "platform/win/Stream.h"
#include "platform/win/WinTypes.h"

class CStorageReader;
class CStorageWriter;
struct secuence_write_t;
template <class Tag> class CPropertiesWriter_T;
class CResourceLibrary;
class CResourceObject;
namespace qc::library {
struct ResourceMediaFacts;
}

using ResourceObjectRef = MyMem::TRefPtr<CResourceObject>;

// The properties section of a resource record.
extern const FMTID kResourceSectionFmtid;

// Resource types (the categories of the library).
enum ResourceType : int {
    kResourceUnknown = -1,
    kResourceImage = 0,
    kResourceAudio = 1,
    kResourceVideo = 2,
    kResourceAnimation = 3,
    kResourceMoveMap = 4,
    kResourceLUT = 5,
    kResourceMulticam = 6,
    kResourceTelemetry = 7,
};
constexpr int kResourceCategoryCount = 8;
// The digest that stands for the empty identity LUT, as resource MD5 and as LUT MD5.
constexpr const char* kEmptyLutMD5 = "18811f93526df80abbe62abe64f9406d";

// A kind's media description (duration, codecs, sizes); the base has none.
class CResourceMediaInfo {
public:
    virtual ~CResourceMediaInfo() = default;
};

// A picture decoded by the image kit, as ConvertTo32Image reads it: rows bottom-up, 24-bit B, G, R
// pixels or 8-bit palette indices, an optional alpha plane (one byte per pixel, rows bottom-up).
struct KitPicture {
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;         // bottom row first
    std::ptrdiff_t rowStep = 0;                   // bytes between two rows of pixels
    bool palette = false;                         // pixels are palette indices
    const std::uint8_t* paletteEntries = nullptr; // 256 × (B, G, R, palette alpha)
    const std::uint8_t* alpha = nullptr;          // alpha plane or null
    std::ptrdiff_t alphaStep = 0;
    int globalAlpha = 255;     // 0 to 255
    int transparentIndex = -1; // -1: none
    bool paletteAlpha = false; // palette alpha switched on
};
// Converts the picture into 32-bit B, G, R, A rows (the target's first row is the picture's top
// row); logs "Buffer mapping failed" and does nothing without a target.
void ConvertTo32Image(const KitPicture& picture, std::uint8_t* target, std::ptrdiff_t step);

// True when the stream starts with the PNG signature (its position is left at 0).
bool HasPngSignature(IStream* stream);

class CResourceObject : public IResource {
public:
    explicit CResourceObject(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceObject() override;
    CResourceObject(const CResourceObject&) = delete;
    CResourceObject& operator=(const CResourceObject&) = delete;

    // IResource
    int GetKind() const override { return m_nObjectType; }
    int GetObjectID() const override { return m_nObjectID; }

    // Reading and writing the record.
    virtual bool OpenObject(CStorageReader& storage,
                            const qc::library::ResourceLoadOptions& options);
    virtual bool SaveObject(CStorageWriter& storage,
                            const qc::library::ResourceSaveOptions& options);

    virtual ResourceObjectRef Clone() const { return CreateCopy(); }
    // A copy for another project's library: the resource's own copy.
    MyMem::TRefPtr<IResource> CloneResource() const override {
        return MyMem::TRefPtr<IResource>(Clone().Get());
    }
    virtual ResourceObjectRef CreateCopy() const;
    virtual void CopyFrom(const CResourceObject& other);
    virtual const CResourceMediaInfo& GetMediaInfo() const;
    virtual void SetMediaInfo(const CResourceMediaInfo& /*info*/) {}
    virtual bool HasMediaInfo() const { return false; }
    virtual double GetDuration() const { return 0.0; }
    virtual bool IsCameraClip() const { return false; }
    virtual double GetSyncOffset() const { return 0.0; }
    virtual double GetTailOffset() const { return 0.0; }
    virtual double GetEndOffset() const { return GetDuration(); }
    virtual std::int64_t ReleaseCachedData() { return 0; }
    virtual std::string GetFileExtension(int format) const;
    virtual std::optional<std::pair<int, int>> GetWorkArea() const { return std::nullopt; }
    // Takes the area (or clears it when empty); the argument is left empty.
    virtual void SetWorkArea(std::optional<std::pair<int, int>>&& area) { area.reset(); }
    virtual std::shared_ptr<qc::library::IResourceIconStore> GetImageManager() const;
    virtual void AddUse() { ++m_nUsageCount; }
    // A record kept as it was stored because its kind cannot be made (see CResourcePlaceholder).
    virtual bool IsPlaceholder() const { return false; }

    // What the library asks of the kinds (each kind replaces those that concern it).
    // Loaders: the medium of a file or of a stream with the caller's name for it.
    virtual bool LoadFromFile(const std::string& /*path*/) { return false; }
    virtual bool LoadFromStream(IStream* /*stream*/, const std::string& /*name*/) { return false; }
    // Makes the resource ready before it enters the library (animations assign their stream,
    // multicam clips prepare their cameras); false keeps it out.
    virtual bool PrepareForLibrary() { return true; }
    // LUTs: the MD5 of the table, whether it leaves colours unchanged, whether its colour web holds
    // points, and building the neutral table of an empty LUT.
    virtual std::string GetLUTMD5() const { return {}; }
    virtual bool IsNeutral() const { return false; }
    virtual bool HasColorWebPoints() const { return false; }
    virtual void AssignNeutralLUT() {}
    // Telemetry: a track taken from a camera file.
    virtual bool IsCameraTelemetry() const { return false; }
    // Videos: the timeline thumbnail cache; animations: the frame count.
    virtual void ClearTimelineThumbnails(bool /*releaseFrames*/, bool /*dropRequests*/) {}
    virtual std::int64_t GetFrameCount() const { return 0; }
    // Animations: the picture file of each frame (empty for embedded pictures), and taking a
    // frame's picture from another file (false when it does not decode).
    virtual std::vector<std::string> GetFramePaths() const { return {}; }
    virtual bool RelocateFrame(std::size_t /*frame*/, const std::string& /*path*/) { return false; }
    // The kind's description values for the resources pane (ResourceInfo.h).
    virtual void DescribeMedia(qc::library::ResourceMediaFacts& /*facts*/) const {}

    int GetObjectType() const { return m_nObjectType; }
    bool IsType(int type) const { return m_nObjectType == type; }
    std::string GetNameWithID() const;
    std::shared_ptr<CResourceLibrary> GetLibrary() const { return m_Library.lock(); }
    void SetOwnerWeak(const std::shared_ptr<CResourceLibrary>& library) { m_Library = library; }
    void ReplaceEverywhere(const ResourceObjectRef& old);

    MyMem::TRefPtr<MyMem::IBaseUnknown> GetListRecord() const { return m_ListRecord; }
    void SetListRecord(const MyMem::TRefPtr<MyMem::IBaseUnknown>& record) { m_ListRecord = record; }
    bool IsListRecord(const MyMem::IBaseUnknown* record) const {
        return m_ListRecord.Get() == record;
    }
    int GetListImageID() const {
        return m_nSmallThumbnailImageID != -1 ? m_nSmallThumbnailImageID : m_nThumbnailImageID;
    }
    void SetThumbnailSize(int width, int height) { m_ThumbnailSize = {width, height}; }
    std::pair<int, int> GetThumbnailSize() const { return m_ThumbnailSize; }
    void SetThumbnailFormat(int format) { m_nThumbnailFormat = format; }
    int GetThumbnailFormat() const { return m_nThumbnailFormat; }
    void SetResourceUID(const std::string& uid) { m_strResourceUID = uid; }
    const std::string& GetResourceUID() const { return m_strResourceUID; }
    bool IsSameUID(const std::string& uid) const;
    bool UsesFileStream() const { return UsesFileStream(m_nObjectType); }
    static bool UsesFileStream(int type) { return type == 0 || type == 7; }
    static bool UseQuickMD5(int type) { return type != 0 && type != 5 && type != 7; }
    // "empty" for movement maps; otherwise the MD5 of the file, whole or quick by the type.
    std::string GetFileMD5(const std::string& path) const {
        return GetFileMD5ForType(m_nObjectType, path);
    }
    static std::string GetFileMD5ForType(int type, const std::string& path);
    int IsAutoRemovable() const;
    void ResetFileData();
    std::uint32_t UpdateVolumeNumber();
    bool CopyToFile(const std::string& path) const;
    std::string GetThumbnailKey() const;
    bool CreateThumbnailImages();
    struct ThumbnailIds {
        bool ok = true;
        int smallId = -1;
        int mainId = -1;
    };
    using ResizeCallable = std::function<void(CBufferedImage& source, CBufferedImage& target)>;
    ThumbnailIds CreateThumbnailFromStream(qc::library::IResourceIconStore* store, bool makeMain,
                                           std::optional<std::pair<int, int>> smallSize,
                                           const ResizeCallable& resize) const;

    int GetPendingThumbnailReads() const { return m_nPendingThumbnailReads.load(); }
    bool HasNoPendingThumbnailReads() const { return m_nPendingThumbnailReads.load() == 0; }
    void AddPendingThumbnailRead() { ++m_nPendingThumbnailReads; }
    void ReleasePendingThumbnailRead() { --m_nPendingThumbnailReads; }
    std::atomic<int>& PendingThumbnailReadCount() { return m_nPendingThumbnailReads; }

    // Opening and saving helpers.
    struct CacheCheck {
        bool changed = false;
        bool valid = false;
    };
    CacheCheck CheckCachedFile(const std::string& path, std::optional<int>& driveType) const;
    static std::optional<std::string> LocateCachedFile(const qc::library::IResourceProject* project,
                                                       const std::string& source,
                                                       std::uint32_t volume,
                                                       const std::string& cached,
                                                       const std::string& md5, int objectId);
    // Downloads a stored cell into the folder under the cached file's plain name; the temporary
    // download never stays behind.
    static std::optional<std::string>
    DownloadCloudMedia(const std::string& progressText, const std::string& cached,
                       std::int64_t cellId, const std::string& folder,
                       const std::function<bool(const std::string&)>& verify,
                       const qc::library::ResourceLoadOptions& options);

    // Fields (public to the library and the kinds, as the record and the look-ups read them).
    std::recursive_mutex m_Lock;
    int m_nObjectID = -1;
    int m_nStoredObjectID = -1;
    std::int64_t m_nCloudID = 0;
    std::string m_strMD5;
    std::string m_strFileName;
    std::uint32_t m_nVolumeNumber = 0;
    std::string m_strSourceFile;
    std::string m_strCachedFile;
    std::int64_t m_nMediaSize = 0;
    MyMem::TRefPtr<MyMem::IBaseUnknown> m_WaveformData;
    int m_nWaveformState = 0;
    IStreamPtr m_MediaStream;
    IStreamPtr m_ThumbnailStream;
    int m_nUsageCount = 1;
    int m_nObjectType = -1;
    std::string m_strResourceUID;
    int m_bObjectInStream = 1;
    int m_nAutoCreated = 0;
    int m_nThumbnailImageID = -1;
    int m_nSmallThumbnailImageID = -1;
    std::uint8_t m_bEmptyLUT = 0;
    MyMem::TRefPtr<MyMem::IBaseUnknown> m_ListRecord;

    // The open file that keeps a file-based medium in use (-1: none).
    int GetFileHandle() const { return m_hFile; }
    // Takes over an open file as the held one (the earlier one is closed).
    void AdoptFileHandle(int fd) {
        CloseFileHandle();
        m_hFile = fd;
    }
    void CloseFileHandle();

protected:
    // Reads the medium from the project's "Stream" into memory.
    bool OpenProjectStream(CStorageReader& storage);
    bool SaveToCloud(CPropertiesWriter_T<secuence_write_t>& section,
                     const qc::library::ResourceSaveOptions& options);
    // Uploads one medium (the stream when inStream, else the file; named by the file's name) or
    // copies the stored cell it names, and records its "CloudID" in the section.
    bool SaveMediumToCloud(CPropertiesWriter_T<secuence_write_t>& section,
                           const qc::library::ResourceSaveOptions& options, bool inStream,
                           const std::string& file, IStream* stream, std::int64_t& cloudId);
    std::int64_t GetCloudCategoryFolder(const qc::library::ResourceSaveOptions& options) const;
    void LogSaveReport() const;

    int m_hFile = -1;

private:
    void DeleteWaveformFile() const;

    std::weak_ptr<CResourceLibrary> m_Library;
    std::atomic<int> m_nPendingThumbnailReads{0};
    std::pair<int, int> m_ThumbnailSize{84, 62};
    int m_nThumbnailFormat = 4;
};

// "<name>\n<language text of the key>" for a transfer's progress: the name's "%" are kept as text,
// the language text carries the percentage's conversion.
std::string ProgressTextWithName(const std::string& name, const char* key, const char* english);

// A new "ResourceUID": 32 lower-case hexadecimal digits (empty when no GUID can be made).
std::string MakeResourceUID();
