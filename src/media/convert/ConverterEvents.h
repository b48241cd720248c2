#pragma once
// What the conversion driver tells its owner, asks it and lets it change. Every operation has a
// default that does nothing and returns 0, so an owner overrides only what it needs; the driver
// ignores the results. The stop flag belongs to the driver (0 go on, -1 stop): any operation that
// receives it may set it, and the driver then closes the open file (dropping it: a stopped file
// is not given the output's name) and ends the run.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/core/FileUtil.h"
#include "platform/media/core/PropertyBag.h"

namespace qc {

using StopFlag = std::int16_t;
constexpr StopFlag kStop = -1;

// A marker of a destination, or a chapter of an output file. Type 2 marks a split marker.
struct CMarkerRecord {
    double start = 0;
    double end = 0;
    std::string name;
    std::string comment;
    std::int32_t type = 0;
    std::int32_t hasColor = 0;
    std::uint32_t color = 0;
    bool chapter = false;

    static CMarkerRecord Fresh(std::int32_t type) {
        CMarkerRecord r;
        r.type = type;
        return r;
    }
};
constexpr std::int32_t kSplitMarker = 2;

// An output file: its name and chapter list.
struct COutputRecord {
    std::string name;
    std::vector<CMarkerRecord> chapters;
};

// Error codes passed to OnError.
enum ConversionError : std::int32_t {
    kErrorNoStabilizerFrame = 1,
    kErrorException = 2,
    kErrorSetup = 3,
    kErrorOpen = 4,
    kErrorClose = 5,
    kErrorRead = 6,
    kErrorWrite = 7,
    kErrorLowSpace = 8,
};

// What failed, in words, for a message that has no better reason to give.
inline const char* ConversionErrorText(std::int32_t code) {
    switch (code) {
    case kErrorNoStabilizerFrame:
        return "the stabiliser gave no picture";
    case kErrorException:
        return "the conversion stopped on an unexpected failure";
    case kErrorSetup:
        return "the output could not be set up with these settings";
    case kErrorOpen:
        return "the output could not be opened for writing with these settings";
    case kErrorClose:
        return "the output could not be finished";
    case kErrorRead:
        return "the source could not be read";
    case kErrorWrite:
        return "the output could not be written";
    case kErrorLowSpace:
        return "the disk is nearly full";
    default:
        return "the conversion failed";
    }
}

// A reported failure in words for a message: a full disk names the output ("<output>: no space
// left on the disk (<what failed>)"), anything else says what failed with its codes.
inline std::string ConversionFailureText(std::int32_t code, HRESULT result,
                                         const std::string& output) {
    if (media::IsDiskFull(result) && !output.empty())
        return output + ": no space left on the disk (" + ConversionErrorText(code) + ")";
    char codes[48];
    std::snprintf(codes, sizeof codes, " (error %d, 0x%08X)", int(code), unsigned(result));
    return ConversionErrorText(code) + std::string(codes);
}

class CConverterEvents {
public:
    CConverterEvents() = default;
    CConverterEvents(const CConverterEvents&) = delete;
    CConverterEvents& operator=(const CConverterEvents&) = delete;
    virtual ~CConverterEvents() = default;

    virtual HRESULT QueryCancel(StopFlag& stop) { return Nothing(stop); }
    virtual HRESULT QueryCancelItem(std::int32_t& value, StopFlag& stop) {
        (void)value;
        return Nothing(stop);
    }
    virtual HRESULT OnWriterCreated(StopFlag& stop) { return Nothing(stop); }
    virtual HRESULT OnWriterConfigured(StopFlag& stop) { return Nothing(stop); }
    // The chapter list left after this call is what the file receives.
    virtual HRESULT OnPrepareOutput(media::Object* writer, media::IPropertyBag* destination,
                                    media::Object* extra, std::string& fileName,
                                    std::vector<CMarkerRecord>& chapters) {
        (void)writer, (void)destination, (void)extra, (void)fileName, (void)chapters;
        return 0;
    }
    virtual HRESULT OnBeforeCloseOutput(StopFlag& stop) { return Nothing(stop); }
    virtual HRESULT OnOutputClosed(StopFlag& stop) { return Nothing(stop); }
    // Between those two: the share of the output's finishing done (0..100), as the writer tells it.
    virtual void OnCloseProgress(std::int32_t percent) { (void)percent; }
    // Not called by the driver.
    virtual HRESULT GetOutputProfile(std::int32_t& formatId, media::Ref<media::Object>& profile) {
        (void)formatId, (void)profile;
        return 0;
    }
    // Names: left empty (nullopt) means "no name given".
    virtual HRESULT GetOutputFileName(std::optional<std::string>& fileName, StopFlag& stop) {
        (void)fileName;
        return Nothing(stop);
    }
    virtual HRESULT GetSplitOutputFileName(const std::string& markerName,
                                           std::optional<std::string>& fileName, StopFlag& stop) {
        (void)markerName, (void)fileName;
        return Nothing(stop);
    }
    virtual HRESULT OnBeforeOpenOutput(media::IPropertyBag* open, std::int32_t pass,
                                       std::int32_t outputs, StopFlag& stop) {
        (void)open, (void)pass, (void)outputs;
        return Nothing(stop);
    }
    virtual HRESULT OnAfterOpenOutput(std::int32_t pass, std::int32_t outputs, StopFlag& stop) {
        (void)pass, (void)outputs;
        return Nothing(stop);
    }
    // Request 1 during encoding finishes the current file after the step in hand (a manual split).
    virtual HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                               std::int32_t reserved1, std::int32_t reserved2,
                               std::int32_t& request, StopFlag& stop) {
        (void)itemPosition, (void)done, (void)itemDuration, (void)total, (void)reserved1,
            (void)reserved2, (void)request;
        return Nothing(stop);
    }
    virtual HRESULT OnError(std::int32_t code, HRESULT result, StopFlag& stop) {
        (void)code, (void)result;
        return Nothing(stop);
    }
    virtual HRESULT OnAudioSamples(media::Object* samples, StopFlag& stop) {
        (void)samples;
        return Nothing(stop);
    }
    virtual HRESULT GetDefaultChapterInfo(std::optional<std::string>& name,
                                          std::optional<std::string>& description) {
        (void)name, (void)description;
        return 0;
    }

private:
    static HRESULT Nothing(StopFlag& stop) {
        (void)stop;
        return 0;
    }
};

} // namespace qc
