#pragma once
// The media information block of an opened file: container type, content flags, the file's texts
// and one record per video stream, audio stream and chapter. Copying a block copies all of it
// (thumbnail frames and camera metadata are shared).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/core/Frames.h"
#include "platform/media/core/PropertyBag.h"

class CStorageReader;
class CStorageWriter;

// Camera meta information of a video stream: time code, camera number, reel name, scene, shot,
// take, the good-take mark (when known) and the size of an embedded LUT (0 unknown).
struct TCameraMetaInfo {
    std::string TimeCode;
    std::string CameraNumber;
    std::string ReelName;
    std::string Scene;
    std::string Shot;
    std::string Take;
    bool GoodTakeKnown = false;
    bool GoodTake = false;
    std::int32_t LutSize = 0;
    bool IsEmpty() const;
    bool operator==(const TCameraMetaInfo& o) const;
};
std::size_t hash_value(const TCameraMetaInfo& m);

// One process-wide table of camera meta values: equal values are stored once and shared by
// reference count (an entry leaves the table with its last reference); the table is locked.
class TCameraMetaInfoRef {
public:
    // The empty value.
    TCameraMetaInfoRef();
    TCameraMetaInfoRef(const TCameraMetaInfo& value);
    const TCameraMetaInfo& get() const { return *m_value; }
    operator const TCameraMetaInfo&() const { return *m_value; }

private:
    std::shared_ptr<const TCameraMetaInfo> m_value;
};

struct TVideoStreamInfo {
    std::string CodecName;
    DWORD fccHandler = 0;
    std::int32_t CodecId = 0;
    std::int64_t Bitrate = 0;
    double Duration = 0; // milliseconds
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    double FrameRate = 0;
    std::int32_t AspectX = 0;
    std::int32_t AspectY = 0;
    // ISO/IEC 23001-8 code points as the media layer reports them.
    std::int32_t ColorPrimaries = 2;
    std::int32_t TransferCharacteristic = 2;
    std::int32_t ColorSpace = 2;
    std::int32_t ColorRange = 0;
    std::int32_t ChromaSampleLocation = 0;
    std::int32_t FramesCount = 0;
    std::int16_t HasTransparent = 0;
    std::int32_t Flags = 0;
    std::int32_t ThumbWidth = 0;
    std::int32_t ThumbHeight = 0;
    media::Ref<media::IVideoFrame> Thumbnail;
    TCameraMetaInfoRef MetaInfo; // the empty value until set
    // The frame-converter option the joiner input of this stream gets, and that input's index
    // (-1 = not joined).
    std::int32_t Option = 0;
    std::int32_t JoinerInput = -1;
};

struct TAudioStreamInfo {
    std::string Name;
    std::string CodecName;
    std::int32_t CodecId = 0;
    std::int32_t Bitrate = 0;
    double Duration = 0; // milliseconds
    std::int32_t SampleRate = 0;
    std::int32_t Channels = 0;
    std::uint64_t ChannelMask = 0;
    std::int32_t Value1 = -1;
    std::int32_t Value2 = 0;
    std::int32_t JoinerInput = -1; // the joiner input of this stream, -1 = not joined
};

struct TChapterInfo {
    double Start = 0; // milliseconds
    double End = 0;
    std::string Title;
    std::string Description;
    bool HasColor = false;
    std::uint32_t Color = 0;
};

// A section of a storage as the block reads and writes it: values by name with their stored type
// (a value reads back only as the type it was written as), and sub-sections, each a section of
// its own id in a sub-storage of that name. MediaInfoStorageSection puts it over the properties
// sections of a keyed storage, MediaInfoBagSection over a property document.
class IMediaInfoSection {
public:
    virtual ~IMediaInfoSection() = default;
    virtual bool Put(const std::string& name, std::int32_t value) = 0;
    virtual bool Put(const std::string& name, std::uint32_t value) = 0;
    virtual bool Put(const std::string& name, std::int64_t value) = 0;
    virtual bool Put(const std::string& name, std::uint64_t value) = 0;
    virtual bool Put(const std::string& name, double value) = 0;
    virtual bool Put(const std::string& name, const std::string& value) = 0;
    // False (and the value untouched) when the name is absent.
    virtual bool Get(const std::string& name, std::int32_t& value) = 0;
    virtual bool Get(const std::string& name, std::uint32_t& value) = 0;
    virtual bool Get(const std::string& name, std::int64_t& value) = 0;
    virtual bool Get(const std::string& name, std::uint64_t& value) = 0;
    virtual bool Get(const std::string& name, double& value) = 0;
    virtual bool Get(const std::string& name, std::string& value) = 0;
    // A sub-section for writing (created; null when it cannot be) or reading (null when absent).
    virtual std::unique_ptr<IMediaInfoSection> CreateSub(const std::string& name,
                                                         const char* sectionId) = 0;
    virtual std::unique_ptr<IMediaInfoSection> OpenSub(const std::string& name,
                                                       const char* sectionId) = 0;
};

// The section over a property document (values by name at index 0, sub-sections as children).
std::unique_ptr<IMediaInfoSection> MediaInfoBagSection(media::Ref<media::IPropertyBag> bag);

// Id of the storage section that holds the block.
inline constexpr const char* kMediaInfoSectionId = "{AD9B4BBB-8D35-49C2-802E-90E91C58EDFB}";
// Id of the section of a video stream's camera meta information ("MetaInfo%d").
inline constexpr const char* kCameraMetaSectionId = "{F529FECA-41C6-409D-81B3-34FFD55698D2}";
// Largest stream and chapter counts a stored block may declare.
constexpr std::int64_t kMaxStoredStreams = 1024;
constexpr std::int64_t kMaxStoredChapters = 100000;

struct TMediaInfo {
    std::int32_t ContainerType = 0;
    std::uint32_t ContentFlags = 0; // bit 0: the file carries GoPro data
    std::string Title;
    std::string Angle;
    std::string Camera;
    std::string TimeCode;
    std::string CreationTime;
    std::string ISRC;
    std::vector<TVideoStreamInfo> VideoStreams;
    std::vector<TAudioStreamInfo> AudioStreams;
    std::vector<TChapterInfo> Chapters;

    // Reads the block; counts beyond the named maxima fail the load and leave the block unchanged.
    [[nodiscard]] bool LoadMediaInfo(IMediaInfoSection& section);
    // True when all was written.
    bool SaveMediaInfo(IMediaInfoSection& section) const;
    // The block as the section {AD9B4BBB-...} of a storage (MediaInfoStorage.h). Loading a storage
    // without the section gives true and leaves the block as it was; saving gives false when the
    // section cannot be created.
    [[nodiscard]] bool LoadMediaInfo(CStorageReader& storage);
    bool SaveMediaInfo(CStorageWriter& storage) const;
    // Thumbnail sizes to 0 and thumbnail frames released, for every video stream: a copy so treated
    // holds no media-layer objects.
    void ReleaseStreamObjects();
};

// True for PQ or HLG BT.2020 video, or full-range PQ.
bool IsHdrStream(const TVideoStreamInfo& info);

// The name of an FFmpeg colour-primaries code; codes without a name give the language texts of
// "HDR.Reserved" (0, 3) or "HDR.Unspecified" when localised, "-" otherwise.
std::string GetColorPrimariesName(std::int32_t code, bool localised);

// Makes the record refer to the interned value.
void SetCameraMetaInfo(TVideoStreamInfo& info, const TCameraMetaInfo& value);

// Fills a value from a stream's decoder control: its "TimeCode" text, then its metadata document
// (command 15): "TimeCode" when still empty, "CameraNumber", "ReelName", "Scene", "Shot", "Take",
// "GoodTake" (present = known, true when not empty) and "LutSize". False without a decoder control
// or without a document (the time code may be set then).
bool ReadCameraMetaInfo(TCameraMetaInfo& value, media::Object* decoder);
