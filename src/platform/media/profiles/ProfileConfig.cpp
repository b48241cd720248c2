/*
 * Builds default stream formats from tables keyed by codec id, and reads and writes the encoder
 * preset of a format. A default starts from a general row, which a codec's own row replaces whole,
 * and the figures go into a new format object. The preset methods first ask whether the format's
 * codec has presets, then work on the format's own property bag, where the preset is kept by name.
 * The configuration object therefore remembers nothing about a format's preset, and a format can
 * be passed in without being registered first.
 */
#include "platform/media/profiles/ProfileConfig.h"

#include <array>
#include <mutex>

#include "platform/media/core/Formats.h"
#include "platform/media/core/Tables.h"

namespace media {
namespace {

// One row of default figures. The id serves only to find the row; the new format takes its id from
// the caller.
struct VideoDefault {
    std::int32_t codecId;
    std::int32_t width, height;
    double frameRate;
    std::int64_t bitrate;
};

// Codecs whose default differs from kVideoDefault.
constexpr VideoDefault kVideoDefaults[] = {
    {1, 352, 288, 25, 1150000},             // MPEG-1
    {2, 720, 480, 30000.0 / 1001, 6200000}, // MPEG-2
    {5, 176, 144, 15, 200000},              // H.263
    {14, 128, 96, 16, 0},                   // uncompressed RGB
    {111, 128, 128, 16, 0},                 // AMV
    {100, 320, 240, 24, 0},                 // GIF
    {32782, 320, 240, 24, 0},               // APNG
};
// The 0 is a placeholder id that is not compared with anything.
constexpr VideoDefault kVideoDefault{0, 320, 240, 24, 600000};

struct AudioDefault {
    std::int32_t codecId;
    std::int32_t sampleRate, channels, bitrate;
};

// AMR rates are the whole-kilobit codes the profile editors write (12 for 12.2 kbps).
constexpr AudioDefault kAudioDefaults[] = {
    {0x15000, 44100, 2, 224000}, // MP2
    {0x15004, 44100, 2, 192000}, // AC3
    {0x15040, 48000, 2, 128000}, // Opus
    {0x12000, 8000, 1, 12000},   // AMR NB
    {0x12001, 16000, 1, 24000},  // AMR WB
    {0x11013, 22050, 1, 64000},  // IMA ADPCM of AMV
    {0x15015, 8000, 1, 13000},   // GSM 6.10
    {0x15021, 8000, 1, 13000},   // GSM 6.10 (Microsoft)
    {0x13000, 8000, 1, 8000},    // RealAudio 1.0
    {0x15017, 8000, 1, 8000},    // RealAudio
    {0x1502D, 8000, 1, 8000},    // RealAudio Sipr
};
constexpr AudioDefault kAudioDefault{0, 44100, 2, 128000};

// PCM, ADPCM and lossless codecs without a row above: no bit rate of their own.
bool IsUncompressedOrLossless(std::int32_t codecId) {
    // The range ends before 0x12000, so AMR NB, whose id is 0x12000, keeps its bit rate.
    return (codecId >= 0x10000 && codecId < 0x12000) || codecId == 0x1500F || codecId == 0x30002;
}

// The libx264 and libx265 preset names (the same list for both).
constexpr std::array<const char*, 10> kPresets = {
    "ultrafast", "superfast", "veryfast", "faster",   "fast",
    "medium",    "slow",      "slower",   "veryslow", "placebo",
};
// An index into kPresets, so it must move with "medium" if the list changes.
constexpr std::int32_t kDefaultPreset = 5; // "medium", the encoders' own default
constexpr std::int32_t kCodecHevc = 179;

// True only for a video format whose codec is H.264 or HEVC. An audio format fails the interface
// query and so has no presets.
bool HasPresets(Object* format) {
    auto video = media::Query<IVideoFormat>(format);
    if (!video)
        return false;
    const std::int32_t codec = video->GetInfo().codecId;
    return codec == kCodecH264 || codec == kCodecHevc;
}

// An id missing from the codec table gives an empty name, and the default format is still created.
std::string CodecName(std::int32_t codecId) {
    const CodecEntry* entry = FindCodecById(codecId);
    return entry ? entry->ffmpegName : "";
}

Ref<Object> DefaultVideoFormat(std::int32_t codecId) {
    VideoDefault d = kVideoDefault;
    // No id occurs twice in the table, so at most one row matches although the loop runs to the
    // end.
    for (const auto& row : kVideoDefaults)
        if (row.codecId == codecId)
            d = row;
    VideoFormatInfo info;
    info.codecId = codecId;
    info.codecName = CodecName(codecId);
    info.width = d.width;
    info.height = d.height;
    info.frameRate = d.frameRate;
    info.bitrate = d.bitrate;
    info.encoderMode = 1; // average bit rate
    return CreateVideoFormat(info);
}

Ref<Object> DefaultAudioFormat(std::int32_t codecId) {
    AudioDefault d = kAudioDefault;
    // This must come before the table search, so that a row can restore a bit rate. 0x11013 lies
    // in the range and is set to 0 here, then gets 64000 from its row, while PCM (0x10000) has no
    // row and stays at 0.
    if (IsUncompressedOrLossless(codecId))
        d.bitrate = 0;
    for (const auto& row : kAudioDefaults)
        if (row.codecId == codecId)
            d = row;
    AudioFormatInfo info;
    info.codecId = codecId;
    info.codecName = CodecName(codecId);
    info.sampleRate = d.sampleRate;
    info.channels = d.channels;
    info.channelMask = DefaultChannelMask(d.channels);
    info.bitrate = d.bitrate;
    return CreateAudioFormat(info);
}

class CProfileConfig final : public IProfileConfig {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IProfileConfig);
        return Object::Query(iid);
    }

    Result SetDocument(IPropertyBag* document) override {
        std::lock_guard lock(m_lock);
        m_document = Ref<IPropertyBag>(document);
        return S_OK;
    }

    Result GetDefaultStreamFormat(std::int32_t what, std::int32_t, std::int32_t codecId,
                                  std::int32_t streamKind, std::int32_t flags,
                                  Ref<Object>& format) override {
        // Cleared before the checks, so a refused call leaves no earlier format in the caller's
        // handle.
        format.Reset();
        // The unnamed output format type takes no part in the choice: the same codec gets the same
        // figures for every type.
        if (what != 1 || flags != 0 ||
            (streamKind != kDefaultVideoStream && streamKind != kDefaultAudioStream))
            return E_INVALIDARG;
        format = streamKind == kDefaultVideoStream ? DefaultVideoFormat(codecId)
                                                   : DefaultAudioFormat(codecId);
        return S_OK;
    }

    Result ShowSettingsDialog(Object* format, std::int32_t, void*,
                              std::int32_t* accepted) override {
        if (!accepted)
            return E_POINTER;
        *accepted = 0;
        // Qualified because the member Query hides the free function of that name inside the
        // class.
        if (!media::Query<IVideoFormat>(format) && !media::Query<IAudioFormat>(format))
            return E_INVALIDARG;
        return S_FALSE;
    }

    Result GetPresetCount(Object* format, std::int32_t* count) override {
        // A codec without presets is a count of 0 here, not an error, unlike in the other preset
        // methods.
        return SetOut(count, HasPresets(format) ? std::int32_t(kPresets.size()) : 0);
    }

    Result GetPresetName(Object* format, std::int32_t index, std::string& name) override {
        name.clear();
        if (!HasPresets(format) || index < 0 || std::size_t(index) >= kPresets.size())
            return E_INVALIDARG;
        name = kPresets[std::size_t(index)];
        return S_OK;
    }

    Result GetCurrentPreset(Object* format, std::int32_t* index) override {
        if (!index)
            return E_POINTER;
        *index = -1;
        if (!HasPresets(format))
            return E_INVALIDARG;
        std::string name;
        // With no preset stored the read fails, and the encoder's default is reported as the
        // current one.
        if (FAILED(Properties(format)->ReadString(kPresetProperty, 0, name))) {
            *index = kDefaultPreset;
            return S_OK;
        }
        // A stored name that matches nothing leaves the -1 set above, and the call still succeeds.
        for (std::size_t i = 0; i < kPresets.size(); ++i)
            if (name == kPresets[i])
                *index = std::int32_t(i);
        return S_OK;
    }

    Result SetPreset(Object* format, std::int32_t index) override {
        // The size is cast to a signed type so that -1 compares as -1; as an unsigned value it
        // would exceed the size and be refused.
        if (!HasPresets(format) || index < -1 || index >= std::int32_t(kPresets.size()))
            return E_INVALIDARG;
        auto properties = Properties(format);
        if (index == -1) {
            // With the property gone, GetCurrentPreset reports 5 ("medium") again.
            properties->Remove(kPresetProperty, -1);
            return S_OK;
        }
        // Stores the name, not the index, so GetCurrentPreset has to search the list for it.
        return properties->PutString(kPresetProperty, 0, kPresets[std::size_t(index)]);
    }

private:
    // Precondition: HasPresets was true for the format, since the query result is used without a
    // check. The bag belongs to the format, so changes to it stay with that format.
    static Ref<IPropertyBag> Properties(Object* format) {
        return media::Query<IAVFormat>(format)->GetProperties();
    }

    std::mutex m_lock;
    Ref<IPropertyBag> m_document;
};

} // namespace

Ref<Object> CreateProfileConfig() {
    return Ref<Object>::Adopt(new CProfileConfig());
}

} // namespace media
