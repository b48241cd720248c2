#include "platform/media/core/Formats.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <mutex>

#include "platform/media/core/Frames.h"

namespace media {

namespace {

class CAVFormatBase : public virtual IAVFormat {
public:
    Ref<IPropertyBag> GetProperties() override { return m_props; }

protected:
    Ref<IPropertyBag> m_props = CreatePropertyBag();
};

class CVideoFormat final : public IVideoFormat, public IColorInfo, public CAVFormatBase {
public:
    CVideoFormat(const VideoFormatInfo& info, const ColorInfo& color)
        : m_info(info), m_color(color) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoFormat);
        MEDIA_ANSWER(IColorInfo);
        MEDIA_ANSWER(IAVFormat);
        return Object::Query(iid);
    }
    VideoFormatInfo GetInfo() const override {
        std::lock_guard l(m_lock);
        return m_info;
    }
    void SetInfo(const VideoFormatInfo& info) override {
        std::lock_guard l(m_lock);
        m_info = info;
    }
    ColorInfo GetColor() const override {
        std::lock_guard l(m_lock);
        return m_color;
    }
    void SetColor(const ColorInfo& color) override {
        std::lock_guard l(m_lock);
        m_color = color;
    }

private:
    mutable std::mutex m_lock;
    VideoFormatInfo m_info;
    ColorInfo m_color;
};

class CAudioFormat final : public IAudioFormat, public CAVFormatBase {
public:
    explicit CAudioFormat(const AudioFormatInfo& info) : m_info(info) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAudioFormat);
        MEDIA_ANSWER(IAVFormat);
        return Object::Query(iid);
    }
    AudioFormatInfo GetInfo() const override {
        std::lock_guard l(m_lock);
        return m_info;
    }
    void SetInfo(const AudioFormatInfo& info) override {
        std::lock_guard l(m_lock);
        m_info = info;
    }

private:
    mutable std::mutex m_lock;
    AudioFormatInfo m_info;
};

class CDataFormat final : public CAVFormatBase {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAVFormat);
        return Object::Query(iid);
    }
};

} // namespace

Ref<Object> CreateVideoFormat(const VideoFormatInfo& info, const ColorInfo& color) {
    return Ref<Object>::Adopt(new CVideoFormat(info, color));
}
Ref<Object> CreateAudioFormat(const AudioFormatInfo& info) {
    return Ref<Object>::Adopt(new CAudioFormat(info));
}
Ref<Object> CloneFormat(Object* format) {
    Ref<Object> copy;
    if (auto video = media::Query<IVideoFormat>(format)) {
        auto colour = media::Query<IColorInfo>(format);
        copy = CreateVideoFormat(video->GetInfo(), colour ? colour->GetColor() : ColorInfo{});
    } else if (auto audio = media::Query<IAudioFormat>(format)) {
        copy = CreateAudioFormat(audio->GetInfo());
    } else {
        return {};
    }
    auto from = media::Query<IAVFormat>(format);
    auto to = media::Query<IAVFormat>(copy);
    if (from && to && FAILED(to->GetProperties()->CopyFrom(*from->GetProperties())))
        return {};
    return copy;
}

Ref<Object> CreateDataFormat() {
    return Ref<Object>::Adopt(new CDataFormat());
}

namespace {

// One field of a stored format: its name and how it reads and writes the text.
template <class Info> struct FieldCodec {
    const char* name;
    std::string (*store)(const Info&);
    bool (*load)(Info&, const std::string&);
};

template <class T> std::string IntText(T v) {
    return std::to_string(v);
}
std::string DoubleText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
template <class T> bool ParseInt(const std::string& s, T& out) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
        auto v = Value(s).AsUInt64();
        if (!v)
            return false;
        out = *v;
    } else {
        auto v = Value(s).AsInt64();
        if (!v || *v < std::int64_t(std::numeric_limits<T>::min()) ||
            (sizeof(T) < 8 && *v > std::int64_t(std::numeric_limits<T>::max())))
            return false;
        out = T(*v);
    }
    return true;
}
bool ParseDouble(const std::string& s, double& out) {
    auto v = Value(s).AsDouble();
    if (!v)
        return false;
    out = *v;
    return true;
}

#define QC_INT_FIELD(Info, key, member)                                                            \
    FieldCodec<Info> {                                                                             \
        key, [](const Info& i) { return IntText(i.member); },                                      \
            [](Info& i, const std::string& s) { return ParseInt(s, i.member); }                    \
    }
#define QC_DOUBLE_FIELD(Info, key, member)                                                         \
    FieldCodec<Info> {                                                                             \
        key, [](const Info& i) { return DoubleText(i.member); },                                   \
            [](Info& i, const std::string& s) { return ParseDouble(s, i.member); }                 \
    }
#define QC_TEXT_FIELD(Info, key, member)                                                           \
    FieldCodec<Info> {                                                                             \
        key, [](const Info& i) { return i.member; }, [](Info& i, const std::string& s) {           \
            i.member = s;                                                                          \
            return true;                                                                           \
        }                                                                                          \
    }

struct VideoAndColor {
    VideoFormatInfo v;
    ColorInfo c;
};

const FieldCodec<VideoAndColor> kVideoFields[] = {
    QC_INT_FIELD(VideoAndColor, "Flags", v.flags),
    QC_INT_FIELD(VideoAndColor, "FourCC", v.fccHandler),
    QC_INT_FIELD(VideoAndColor, "CodecId", v.codecId),
    QC_TEXT_FIELD(VideoAndColor, "CodecName", v.codecName),
    QC_INT_FIELD(VideoAndColor, "Bitrate", v.bitrate),
    QC_INT_FIELD(VideoAndColor, "Width", v.width),
    QC_INT_FIELD(VideoAndColor, "Height", v.height),
    QC_INT_FIELD(VideoAndColor, "DisplayWidth", v.displayWidth),
    QC_INT_FIELD(VideoAndColor, "DisplayHeight", v.displayHeight),
    QC_INT_FIELD(VideoAndColor, "PixelFormat", v.pixelFormat),
    QC_DOUBLE_FIELD(VideoAndColor, "FrameRate", v.frameRate),
    QC_INT_FIELD(VideoAndColor, "AspectX", v.aspectX),
    QC_INT_FIELD(VideoAndColor, "AspectY", v.aspectY),
    QC_INT_FIELD(VideoAndColor, "HasTransparency", v.hasTransparency),
    QC_INT_FIELD(VideoAndColor, "EncoderMode", v.encoderMode),
    QC_INT_FIELD(VideoAndColor, "TargetSize", v.targetSizeKiB),
    QC_INT_FIELD(VideoAndColor, "ColorPrimaries", c.primaries),
    QC_INT_FIELD(VideoAndColor, "ColorTransfer", c.transfer),
    QC_INT_FIELD(VideoAndColor, "ColorMatrix", c.matrix),
    QC_INT_FIELD(VideoAndColor, "ColorRange", c.range),
    QC_INT_FIELD(VideoAndColor, "ChromaLocation", c.chromaLocation),
};

const FieldCodec<AudioFormatInfo> kAudioFields[] = {
    QC_INT_FIELD(AudioFormatInfo, "CodecId", codecId),
    QC_TEXT_FIELD(AudioFormatInfo, "CodecName", codecName),
    QC_TEXT_FIELD(AudioFormatInfo, "CodecDescription", codecDescription),
    QC_INT_FIELD(AudioFormatInfo, "Channels", channels),
    QC_INT_FIELD(AudioFormatInfo, "ChannelMask", channelMask),
    QC_INT_FIELD(AudioFormatInfo, "SampleRate", sampleRate),
    QC_INT_FIELD(AudioFormatInfo, "Bitrate", bitrate),
    QC_INT_FIELD(AudioFormatInfo, "BitsPerSample", bitsPerSample),
};

template <class Info, std::size_t N>
void StoreFields(const Info& info, const FieldCodec<Info> (&codecs)[N], StoredFormat& out) {
    for (const auto& f : codecs)
        out.fields.emplace_back(f.name, f.store(info));
}

template <class Info, std::size_t N>
bool LoadFields(Info& info, const FieldCodec<Info> (&codecs)[N], const StoredFormat& stored) {
    for (const auto& [name, text] : stored.fields)
        for (const auto& f : codecs)
            if (name == f.name && !f.load(info, text))
                return false;
    return true;
}

} // namespace

std::optional<StoredFormat> StoreFormat(Object* format) {
    StoredFormat out;
    if (auto video = media::Query<IVideoFormat>(format)) {
        auto colour = media::Query<IColorInfo>(format);
        out.kind = "video";
        StoreFields(VideoAndColor{video->GetInfo(), colour ? colour->GetColor() : ColorInfo{}},
                    kVideoFields, out);
        return out;
    }
    if (auto audio = media::Query<IAudioFormat>(format)) {
        out.kind = "audio";
        StoreFields(audio->GetInfo(), kAudioFields, out);
        return out;
    }
    return std::nullopt;
}

Ref<Object> LoadFormat(const StoredFormat& stored) {
    if (stored.kind == "video") {
        VideoAndColor info;
        if (!LoadFields(info, kVideoFields, stored))
            return {};
        return CreateVideoFormat(info.v, info.c);
    }
    if (stored.kind == "audio") {
        AudioFormatInfo info;
        if (!LoadFields(info, kAudioFields, stored))
            return {};
        return CreateAudioFormat(info);
    }
    return {};
}

Result CheckVideoOutputFormat(const VideoFormatInfo& format) {
    if (format.width < 0 || format.height < 0 || format.width > kMaxFrameDimension ||
        format.height > kMaxFrameDimension ||
        (format.pixelFormat & ~kPixelFormatBottomUp) != kPixelFormatBGRA)
        return E_INVALIDARG;
    return S_OK;
}

Result CheckAudioOutputFormat(const AudioFormatInfo& format) {
    if (format.sampleRate < 0 || format.sampleRate > 768000 || format.channels < 0 ||
        format.channels > 64)
        return E_INVALIDARG;
    return S_OK;
}

} // namespace media
