#pragma once
// The media meta-tag record: the descriptive and technical tags of one media file as the meta-tag
// editor, the project, the converter and the XMP writer and reader pass them around, and the marker
// record they share.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Stream.h"
#include "platform/win/WinTypes.h"

namespace qc::xmp {

struct MediaMarker {
    double start = 0.0; // seconds
    double end = 0.0;   // seconds
    std::string name;
    std::string comment;
    std::int32_t reserved = 0; // owned by the subsystems that fill it
    bool hasColor = false;
    std::uint32_t color = 0; // 0x00BBGGRR
    bool reservedFlag = false;
};

// The output object of a conversion as the tags see it: named properties set by name and index. The
// media layer implements it over the output file's metadata.
class IOutputTags {
public:
    virtual ~IOutputTags() = default;
    virtual HRESULT SetStringProperty(const std::string& name, int index,
                                      const std::string& value) = 0;
    virtual HRESULT SetIntProperty(const std::string& name, int index, std::int64_t value) = 0;
    // A stream-valued property; the value comes before the stream (1 for the thumbnail).
    virtual HRESULT SetStreamProperty(const std::string& name, int index, std::int64_t value,
                                      const IStreamPtr& stream) = 0;
};

// XMP export choices of the meta-tag editor and the converter.
enum XmpExportMode : std::int32_t { XmpIntoOutput = 0, XmpSideFile = 1, XmpBoth = 2, XmpNone = 3 };

// The program's name and version as the encoder tag and the XMP packets name them.
extern const char* const kProgramDisplayName;
constexpr int kProgramVersionMajor = 1;
constexpr int kProgramVersionMinor = 0;
constexpr int kProgramVersionRelease = 0;
constexpr int kProgramVersionBuild = 1;
// "<display name> v<major>.<minor>.<release>.<build>"
std::string DefaultEncoderText();

// Texts are UTF-8 (the record's wide and narrow texts alike).
struct ProjectMetaTags {
    // The empty defaults (meta-tag editor, converter, XMP reader), or with mediaDefaults the media
    // defaults of the project settings (640 x 480, 30 fps, 44100 Hz, two channels).
    explicit ProjectMetaTags(bool mediaDefaults = false);

    std::int32_t xmpExportMode = XmpIntoOutput;
    std::string filePath;
    std::string extraText;
    std::string title;
    std::string author;
    std::string publisher;
    std::string copyright;
    std::string description;
    std::string keywords;
    std::string identifiers;
    std::string isrc;
    bool isrcFlag = false;
    std::string thumbnailTitle;
    std::int32_t thumbnailWidth = 0;
    std::int32_t thumbnailHeight = 0;
    IStreamPtr thumbnailStream; // shared: a copy of the record holds a new reference
    bool includeThumbnail = false;
    bool includeMarkers = true;
    std::string dateText;          // "%m/%d/%Y", local
    std::string date;              // "%Y-%m-%d"
    std::string creationTimeText;  // "%FT%T.000000Z", UTC
    std::int64_t creationTime = 0; // seconds since 1970-01-01 UTC
    bool useProjectDate = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t aspectNumerator = 0;
    std::int32_t aspectDenominator = 0;
    double frameRate = 0.0;
    std::uint32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::uint64_t channelLayout = 0;
    std::string outputPath;
    std::string encoder;
    std::string format;
    std::string language;
    std::string fieldOrder = "Progressive";
    std::vector<MediaMarker> markers;

    // Sets dateText and date (local time) and creationTimeText (UTC) from seconds since 1970 UTC,
    // and creationTime. E_INVALIDARG when the time has no local form; the texts set before stay
    // set.
    HRESULT SetDatesFromTime(std::int64_t time);
    // Sets dateText and date from an OLE date (days since 1899-12-30, fraction = time of day). A
    // null date gives empty texts, an invalid one "Invalid DateTime".
    enum class OleDateStatus { Valid, Invalid, Null };
    void SetDatesFromDate(double oleDate, OleDateStatus status = OleDateStatus::Valid);
    // Copies the tags onto an output object (nothing when it is null).
    void ApplyTagsToOutput(IOutputTags* output) const;
    // A thumbnail stream with a positive size is set.
    bool HasThumbnail() const {
        return thumbnailStream && thumbnailWidth > 0 && thumbnailHeight > 0;
    }
};

} // namespace qc::xmp
