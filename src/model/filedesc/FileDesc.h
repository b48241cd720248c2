#pragma once
// CFileDesc: the program's handle on one opened media file. It opens the file through the media
// layer's media-file object with a property document, reads the streams, durations, sizes, audio
// formats, tags and chapters into its information block, keeps an event sink on the media-file
// object, decodes thumbnails and releases or closes the decoder on request. Shared by intrusive
// reference counting.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/MediaInfo.h"
#include "platform/media/core/MediaFile.h"
#include "platform/win/RefCounted.h"

// Answers of the rate-control query of the profile manager.
constexpr std::int32_t kRateControlBitrate = 0;    // average bitrate: keep the format's
constexpr std::int32_t kRateControlTargetSize = 1; // target file size, with the size in KB
constexpr std::int32_t kRateControlOther = 2;

// What the wrapper and the destination descriptor need of the output-profile manager (implemented
// by the converter's profile manager). Without a selection the manager answers no profile and
// format type 0.
class IFileDescProfileManager {
public:
    virtual ~IFileDescProfileManager() = default;
    // Passed as "DecodeColorSpace" to every open.
    virtual std::uint64_t GetDefaultColorSpace() const = 0;
    // The selected output profile's document (a new reference); null when none is selected.
    virtual media::Ref<media::IPropertyBag> GetSelectedProfile() const { return {}; }
    // The selected output format type (a row of the output format table); 0 when none.
    virtual std::int32_t GetOutputFormatType() const { return 0; }
    // The container column of the output format table's row of a type; 0 for an unknown type.
    virtual std::int32_t GetFormatContainer(std::int32_t formatType) const {
        (void)formatType;
        return 0;
    }
    // The rate-control query for a video format: kRateControlTargetSize with its size in KB for
    // encoder mode 3, kRateControlBitrate for mode 1, kRateControlOther otherwise; the maximum
    // bitrate is the format's bitrate.
    virtual std::int32_t GetRateControl(media::Object* videoFormat, std::int64_t* maxBitrate,
                                        std::int64_t* targetSizeKB) const;
};

// The default colour space of the editor's profile manager (bottom-up 32-bit BGRA).
constexpr std::uint64_t kDefaultDecodeColorSpace = 0x8000001Cull;

// Receives the media file's events.
class IFileEventListener {
public:
    virtual ~IFileEventListener() = default;
    virtual void OnFileEvent(std::int32_t value, std::int16_t* flag) = 0;
};

// A list of choices (the audio-track property item).
class IChoiceList {
public:
    virtual ~IChoiceList() = default;
    virtual void ClearChoices() = 0;
    virtual void AddChoice(const std::string& text, std::int32_t value) = 0;
};

// Application parameters the wrapper reads, and the file-time service of the resource formats.
struct FileDescOptions {
    bool UseHDRDecoder = false; // puts "HDRUsingMode" = 1 into the decoder settings of every open
    std::int32_t FilesCloseMode = 1;
    // SetFileTimeFromUnix (path, kind 2 = last access, seconds since 1970); unset = the time is
    // left.
    std::function<bool(const std::string&, int, std::int64_t)> SetFileTimeFromUnix;
};
void SetFileDescOptions(const FileDescOptions& options);
FileDescOptions GetFileDescOptions();

class CFileDesc;

// The event sink on the media-file object: dispatch id 1 reaches the first listener.
class CVideoFileEvent final : public media::IEventSink {
public:
    explicit CVideoFileEvent(CFileDesc* owner) : m_pOwner(owner) {}
    void* Query(const GUID& iid) override;
    HRESULT Invoke(std::int32_t dispatchId, std::span<media::Value> args,
                   std::span<const bool> byRef) override;
    void Detach() { m_pOwner = nullptr; }

private:
    CFileDesc* m_pOwner;
};

// AddRef and Release are the program's intrusive count.
class CFileDesc : public qc::CRefCounted {
public:
    explicit CFileDesc(IFileDescProfileManager* profileManager);
    ~CFileDesc() override;
    CFileDesc(const CFileDesc&) = delete;
    CFileDesc& operator=(const CFileDesc&) = delete;

    // Flags: byte 1 marks an image file, byte 3 reads XMP markers as chapters.
    LONG OpenFile(media::Object* document, const std::string& fileName, const std::string& hash,
                  DWORD flags);
    LONG OpenWithMediaFile(const std::string& fileName, const std::string& hash,
                           media::Object* mediaObject);
    // Opens the wrapper on a media source that is not a file (a project served by a file
    // emulator): the source (IMediaSource with its IMediaFile) is read as a file is, named by the
    // title, and gets a destination descriptor. With a document the source is opened with it
    // first; without one it is taken as open. E_NOINTERFACE for an object that is not a source.
    LONG OpenSource(media::Object* document, const std::string& title, DWORD reserved,
                    media::Object* source);
    LONG ReopenFile();
    LONG PostOpenFile(bool refresh);
    LONG CloseFile();
    LONG FullCloseFile(bool recreate);
    void ReleaseAll();
    LONG CloseProxyFile();
    bool ProxyFileExists() const;
    void FreeResources(std::int32_t mode);
    void FreeDestinationResources(std::int32_t stream, std::uint32_t mask);
    void SetAudioTrack(std::int32_t index);
    bool SelectTitle(std::uint32_t title);
    bool RefreshGrowingFile();
    bool CanIndex();
    HRESULT IndexToFile(const std::string& path);
    media::Ref<media::IMediaFile> GetSourceMediaFile();
    media::Ref<media::IMediaFile> GetProxySourceMediaFile();
    media::Ref<media::Object> GetDecoder();
    media::Ref<media::Object> GetProxyDecoder();
    media::Ref<media::Object> GetDecoderForStream(std::int32_t index);
    std::int32_t GetUsedHWDecoderState();
    bool ReadThumbnail(std::int32_t videoStream);
    void FillAudioTrackList(IChoiceList* item, bool withNone);
    void AttachEvents(media::Object* object);
    void DetachEvents();
    void SetProfileManager(IFileDescProfileManager* profileManager);
    IFileDescProfileManager* GetProfileManager() const { return m_pProfileManager; }
    // Forgets the media objects without closing them (another wrapper has taken them over); the
    // wrapper is no longer open.
    void Detach();
    // Takes over the media-file object of a wrapper opened on a proxy file as this wrapper's proxy
    // source, with the proxy's path; the other wrapper is detached.
    void TakeOverProxy(CFileDesc& proxy, const std::string& proxyPath);
    // Stores an output profile (null clears it) in the wrapper and its destination descriptor.
    void SetOutputProfile(media::IPropertyBag* profile);
    media::IPropertyBag* GetOutputProfile() const { return m_pOutputProfile.Get(); }
    // Passes a release request (position, flag word) to the source object; nothing without one.
    void SendReleaseRequest(std::int32_t position, std::uint32_t flags);

    void AddListener(IFileEventListener* listener) { m_Listeners.push_back(listener); }
    void RemoveListeners() { m_Listeners.clear(); }
    IFileEventListener* FirstListener() const {
        return m_Listeners.empty() ? nullptr : m_Listeners[0];
    }

    // The thumbnail size of a stream: 320 wide, the height from the aspect (or the size), cut down
    // to a multiple of 16; 240 for a stream without a width.
    static void ThumbnailSize(std::int32_t width, std::int32_t height, std::int32_t aspectX,
                              std::int32_t aspectY, std::int32_t* thumbWidth,
                              std::int32_t* thumbHeight);
    // The default output folder and name of a source (see OpenFile).
    struct OutputName {
        std::string folder;
        std::string file;
        bool onCdRom = false;
    };
    static OutputName DeriveOutputName(const std::string& fileName, std::int32_t containerType,
                                       bool onCdRom, const std::string& videoFolder,
                                       const std::string* volumeLabel);
    // Reads the container chapters of a tags document ("ChaptersDesc"/"Chapter").
    static void ReadContainerChapters(media::IPropertyBag* tags,
                                      std::vector<TChapterInfo>& chapters);

    // Fields (public as callers read the block and the records directly).
    media::Ref<media::IMediaFile> m_pMediaFile;
    media::Ref<media::IMediaFile> m_pProxyMediaFile;
    media::Ref<media::IPropertyBag> m_pTagsDocument;
    std::unique_ptr<CDstFileDesc> m_pDstFileDesc;
    std::string m_FileName;
    std::string m_ProxyFilePath;
    std::string m_DefaultOutputFileName;
    std::string m_OutputFolder;
    std::int32_t m_nDVDTitles = 1;
    std::uint32_t m_nCurrentDVDTitle = 0;
    std::int32_t m_nVideoStreams = 0;
    std::int32_t m_nAudioStreams = 0;
    std::int32_t m_nCurrentVideoStream = 0;
    std::int32_t m_nCurrentAudioStream = 0;
    TMediaInfo m_MediaInfo;
    BYTE m_bOpened = 0;
    BYTE m_bProxyOpened = 0;
    BYTE m_bImageFile = 0;
    BYTE m_bHasTransparent = 0;
    BYTE m_bProtected = 0;
    BYTE m_bSeekable = 1;
    BYTE m_bOnCdRom = 0;

private:
    void ReadOutputNames();
    // What every open does once the media file is open: streams, destination descriptor, tags
    // and chapters.
    LONG CompleteOpen(DWORD flags);

    IFileDescProfileManager* m_pProfileManager = nullptr;
    media::Ref<media::IPropertyBag> m_pOutputProfile;
    std::vector<IFileEventListener*> m_Listeners;
    CVideoFileEvent* m_pEventSink = nullptr;
    media::Ref<media::IMediaFile> m_pEventSource;
    std::uint32_t m_EventCookie = 0;
};

// Whether a path lies on an ISO 9660 or UDF mount of a mount table (the text of /proc/self/mounts,
// the deepest mount point holding the path counts); the mount's device goes to *device.
bool FindOpticalDiscMount(const std::string& absolutePath, const std::string& mounts,
                          std::string* device);

// Whether the file lies on an optical disc (ISO 9660 or UDF mount), with the disc's label (empty
// when unknown) into *label.
bool IsOnOpticalDisc(const std::string& path, std::string* label);

// Allocates a wrapper with the profile manager (count 1).
void CreateFileDesc(CFileDesc** out, IFileDescProfileManager* profileManager);
