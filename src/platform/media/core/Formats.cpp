/*
 * Holds stream descriptions as objects and turns the video and audio ones into named text fields
 * and back. A video or audio object keeps its fields in one state struct behind a mutex and hands
 * out copies; its properties document lies outside that struct. Storing takes one such copy and
 * walks groups of field codecs, writing the groups that fit the codec or audio kind. Loading
 * matches names against all groups of the table and builds an object only if every known value
 * parses. The interfaces an object answers and the groups it stores rest on the same tests, so
 * change them together.
 */
#include "platform/media/core/Formats.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <span>

#include "platform/media/core/Frames.h"

namespace media {

// Decides both whether a video format answers IRealVideoSettings and whether its RealVideo fields
// are stored. An id added here takes effect in both places at once.
bool IsRealVideoCodec(std::int32_t codecId) {
    return codecId == 6 || codecId == 7 || codecId == 71 || codecId == 72 || codecId == 196608;
}
// The audio counterpart: it gates IRealAudioSettings in Query and the group of RealAudio fields in
// kAudioGroups.
bool IsRealAudioCodec(std::int32_t codecId) {
    return codecId == 0x13000 || codecId == 0x15017 || codecId == 0x1502D || codecId == 0x30002;
}

namespace {

// Everything a video format object holds but its properties.
struct VideoState {
    // The codec id in here selects which of the settings below are exposed and stored. The others
    // stay in the struct unseen, so switching the codec away and back keeps them.
    VideoFormatInfo v;
    ColorInfo c;
    XviDSettings xvid;
    H264Settings h264;
    RealVideoSettings real;
};

// Everything an audio format object holds but its properties and its kind, which is fixed when the
// object is made.
struct AudioState {
    AudioFormatInfo a;
    RealAudioSettings real;
    // Reachable through IAACSettings and stored only for the AAC encoder kind; other kinds carry
    // the default along.
    std::int32_t aacStream = kAacStreamInContainer;
};

// The classes below share their properties document and their copy.
class CAVFormatBase : public virtual IAVFormat {
public:
    // Hands out the object's own document, not a copy, so changes made through it show in this
    // format. The format's mutex does not cover it.
    Ref<IPropertyBag> GetProperties() override { return m_props; }
    // A new object of the same class and state, without properties.
    virtual Ref<Object> CloneState() const = 0;

protected:
    // Every new object starts with a fresh document. That is why CloneState alone yields no
    // properties and CloneFormat has to copy them afterwards.
    Ref<IPropertyBag> m_props = CreatePropertyBag();
};

// One object behind several interfaces, all working on the same m_s. Each setter replaces its
// whole struct under the lock and leaves the other structs alone.
class CVideoFormat final : public IVideoFormat,
                           public IColorInfo,
                           public IXviDSettings,
                           public IH264Settings,
                           public IRealVideoSettings,
                           public CAVFormatBase {
public:
    explicit CVideoFormat(const VideoState& state) : m_s(state) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoFormat);
        MEDIA_ANSWER(IColorInfo);
        MEDIA_ANSWER(IAVFormat);
        // GetInfo takes and releases m_lock, so Query must not be called with that lock held. The
        // answer follows the current codec id: after SetInfo changes the codec, a settings
        // interface refused before may be given, and the reverse.
        const std::int32_t codec = GetInfo().codecId;
        if (codec == kCodecXviD)
            MEDIA_ANSWER(IXviDSettings);
        if (codec == kCodecH264)
            MEDIA_ANSWER(IH264Settings);
        if (IsRealVideoCodec(codec))
            MEDIA_ANSWER(IRealVideoSettings);
        return Object::Query(iid);
    }
    VideoFormatInfo GetInfo() const override { return Get().v; }
    void SetInfo(const VideoFormatInfo& info) override {
        std::lock_guard l(m_lock);
        m_s.v = info;
    }
    ColorInfo GetColor() const override { return Get().c; }
    void SetColor(const ColorInfo& color) override {
        std::lock_guard l(m_lock);
        m_s.c = color;
    }
    XviDSettings GetXviD() const override { return Get().xvid; }
    void SetXviD(const XviDSettings& settings) override {
        std::lock_guard l(m_lock);
        m_s.xvid = settings;
    }
    // Knows a single code, which puts the XviD settings back to their defaults. Any other code is
    // refused and changes nothing.
    Result Command(std::int32_t code) override {
        if (code != kXviDRestoreDefaults)
            return E_INVALIDARG;
        // SetXviD takes the lock itself; holding m_lock here would deadlock, since std::mutex is
        // not recursive.
        SetXviD({});
        return S_OK;
    }
    H264Settings GetH264() const override { return Get().h264; }
    void SetH264(const H264Settings& settings) override {
        std::lock_guard l(m_lock);
        m_s.h264 = settings;
    }
    RealVideoSettings GetRealVideo() const override { return Get().real; }
    void SetRealVideo(const RealVideoSettings& settings) override {
        std::lock_guard l(m_lock);
        m_s.real = settings;
    }

    // Copies the whole state under one lock, so the fields fit together even while another thread
    // calls setters. Separate calls to GetInfo and GetColor give no such promise, which is why
    // storing and cloning use this.
    VideoState Get() const {
        std::lock_guard l(m_lock);
        return m_s;
    }
    // Builds the new object from one snapshot. The two share no state afterwards, and the clone's
    // properties are still empty.
    Ref<Object> CloneState() const override {
        return Ref<Object>::Adopt(static_cast<IVideoFormat*>(new CVideoFormat(Get())));
    }

private:
    // Mutable because the const getters lock it too. It guards m_s and nothing else.
    mutable std::mutex m_lock;
    VideoState m_s;
};

// Built like the video class, but its optional interfaces depend on two things: the codec id,
// which can change, and the kind, which cannot.
class CAudioFormat final : public IAudioFormat,
                           public IRealAudioSettings,
                           public IAACSettings,
                           public CAVFormatBase {
public:
    CAudioFormat(const AudioState& state, std::int32_t kind) : m_s(state), m_kind(kind) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAudioFormat);
        MEDIA_ANSWER(IAVFormat);
        if (IsRealAudioCodec(GetInfo().codecId))
            MEDIA_ANSWER(IRealAudioSettings);
        // The test is on the kind, not the codec id, so SetInfo can never add or remove the AAC
        // settings.
        if (m_kind == kAudioFormatAacEncoder)
            MEDIA_ANSWER(IAACSettings);
        return Object::Query(iid);
    }
    AudioFormatInfo GetInfo() const override { return Get().a; }
    void SetInfo(const AudioFormatInfo& info) override {
        std::lock_guard l(m_lock);
        m_s.a = info;
    }
    // Needs no lock because m_kind is const.
    std::int32_t GetKind() const override { return m_kind; }
    RealAudioSettings GetRealAudio() const override { return Get().real; }
    void SetRealAudio(const RealAudioSettings& settings) override {
        std::lock_guard l(m_lock);
        m_s.real = settings;
    }
    std::int32_t GetStreamFormat() const override { return Get().aacStream; }
    void SetStreamFormat(std::int32_t format) override {
        std::lock_guard l(m_lock);
        m_s.aacStream = format;
    }

    // One consistent copy under the lock. The kind is not part of it, so CloneState and
    // StoreFormat pass it separately.
    AudioState Get() const {
        std::lock_guard l(m_lock);
        return m_s;
    }
    Ref<Object> CloneState() const override {
        return Ref<Object>::Adopt(static_cast<IAudioFormat*>(new CAudioFormat(Get(), m_kind)));
    }

private:
    mutable std::mutex m_lock;
    AudioState m_s;
    const std::int32_t m_kind;
};

// Carries nothing but a properties document, so it answers IAVFormat alone and has no stored form.
class CDataFormat final : public CAVFormatBase {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAVFormat);
        return Object::Query(iid);
    }
    // Required by the base class, though CloneFormat turns data formats away before it would get
    // here.
    Ref<Object> CloneState() const override { return Ref<Object>::Adopt(new CDataFormat()); }
};

} // namespace

// The encoder settings start at their defaults; callers change them through the interfaces that
// the codec id in info makes available.
Ref<Object> CreateVideoFormat(const VideoFormatInfo& info, const ColorInfo& color) {
    VideoState state;
    state.v = info;
    state.c = color;
    return Ref<Object>::Adopt(static_cast<IVideoFormat*>(new CVideoFormat(state)));
}
// The kind given here is final: it decides the stored name and whether AAC settings are answered.
Ref<Object> CreateAudioFormat(const AudioFormatInfo& info, std::int32_t kind) {
    AudioState state;
    state.a = info;
    return Ref<Object>::Adopt(static_cast<IAudioFormat*>(new CAudioFormat(state, kind)));
}
Ref<Object> CreateDataFormat() {
    return Ref<Object>::Adopt(new CDataFormat());
}

// Works in two steps, state and then properties, which are not taken under a common lock. A null
// format fails the cast and gives null.
Ref<Object> CloneFormat(Object* format) {
    auto* from = dynamic_cast<CAVFormatBase*>(format);
    // The cast accepts data formats too, as they share the base class; the interface queries sort
    // them out. The order matters, since the null test must come before format is queried.
    if (!from || (!media::Query<IVideoFormat>(format) && !media::Query<IAudioFormat>(format)))
        return {};
    Ref<Object> copy = from->CloneState();
    auto to = media::Query<IAVFormat>(copy);
    // A clone whose properties could not be copied is dropped, so callers never get a half-equal
    // format.
    if (!to || FAILED(to->GetProperties()->CopyFrom(*from->GetProperties())))
        return {};
    return copy;
}

namespace {

// One field of a stored format: its name and how it reads and writes the text. A load fails on a
// text that is not a number of the field's type or lies outside its range.
template <class State> struct FieldCodec {
    // The key written into documents. Renaming one makes older documents lose that value without
    // an error, because unknown names are skipped on loading.
    const char* name;
    // Plain function pointers, so the lambdas behind them cannot capture anything.
    std::string (*store)(const State&);
    bool (*load)(State&, const std::string&);
};

// A bool is promoted to int and becomes "0" or "1". Unsigned values stay positive: BGRA stored
// bottom-up, 0x8000001C, is written as "2147483676".
template <class T> std::string IntText(T v) {
    return std::to_string(v);
}
// Seventeen significant digits are enough for any IEEE double to read back to the same value.
// 29.97 therefore appears as "29.969999999999999". The longest such text is well within the 40
// characters.
std::string DoubleText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
// Reads the text as a 64-bit number and narrows it only after checking both the range of T and lo
// to hi, so nothing is cut off silently. For a bool, "2" is refused; for a 32-bit unsigned field,
// so are "-1" and "4294967296". On failure out keeps its value.
template <class T>
bool ParseInt(const std::string& s, T& out,
              std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
              std::int64_t hi = std::numeric_limits<std::int64_t>::max()) {
    // Unsigned 64-bit values need their own path, as a channel mask with the top bit set does not
    // fit a signed number. The lo and hi bounds play no part here.
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
        auto v = Value(s).AsUInt64();
        if (!v)
            return false;
        out = *v;
    } else {
        auto v = Value(s).AsInt64();
        if (!v || *v < std::int64_t(std::numeric_limits<T>::min()) ||
            (sizeof(T) < 8 && *v > std::int64_t(std::numeric_limits<T>::max())) || *v < lo ||
            *v > hi)
            return false;
        out = T(*v);
    }
    return true;
}
// The finite test is needed besides the bounds: NaN compares false with both lo and hi and would
// pass them.
bool ParseDouble(const std::string& s, double& out, double lo, double hi) {
    auto v = Value(s).AsDouble();
    if (!v || !std::isfinite(*v) || *v < lo || *v > hi)
        return false;
    out = *v;
    return true;
}

// Bytes as hexadecimal text.
constexpr std::size_t kMaxWaveFormatBytes = 18 + 0xFFFF;
// Two upper-case digits a byte, high half first: 0x1F gives "1F". No bytes give an empty text.
std::string HexText(const Bytes& b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(b.size() * 2);
    for (std::uint8_t c : b) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}
// Takes either case and the empty text. The length is checked before anything is reserved, so a
// damaged document cannot ask for more than 65553 bytes, the 18-byte header plus the most a 16-bit
// count can add.
bool ParseHex(const std::string& s, Bytes& out) {
    if (s.size() % 2 != 0 || s.size() / 2 > kMaxWaveFormatBytes)
        return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    Bytes bytes;
    bytes.reserve(s.size() / 2);
    // The even length tested above keeps s[i + 1] inside the text.
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(std::uint8_t(hi * 16 + lo));
    }
    // Only a fully valid text reaches out; a bad digit halfway leaves it as it was.
    out = std::move(bytes);
    return true;
}

// Means no limit beyond the member's own type, which ParseInt checks in every case.
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// Builds one table entry for a member path such as v.width. The path and both bounds are pasted
// into lambdas that capture nothing, so the bounds must be constants, not local variables.
#define QC_INT_FIELD_IN(State, key, member, lo, hi)                                                \
    FieldCodec<State> {                                                                            \
        key, [](const State& s) { return IntText(s.member); },                                     \
            [](State& s, const std::string& t) { return ParseInt(t, s.member, lo, hi); }           \
    }
#define QC_INT_FIELD(State, key, member)                                                           \
    QC_INT_FIELD_IN(State, key, member, std::numeric_limits<std::int64_t>::min(), kNoLimit)
// For sizes and rates that cannot be negative. The upper end is still the member's type: the audio
// bitrate, a 32-bit field, refuses "2147483648".
#define QC_COUNT_FIELD(State, key, member) QC_INT_FIELD_IN(State, key, member, 0, kNoLimit)
#define QC_DOUBLE_FIELD(State, key, member, lo, hi)                                                \
    FieldCodec<State> {                                                                            \
        key, [](const State& s) { return DoubleText(s.member); },                                  \
            [](State& s, const std::string& t) { return ParseDouble(t, s.member, lo, hi); }        \
    }
// Any text is accepted as it stands, so such a field cannot make a load fail.
#define QC_TEXT_FIELD(State, key, member)                                                          \
    FieldCodec<State> {                                                                            \
        key, [](const State& s) { return s.member; }, [](State& s, const std::string& t) {         \
            s.member = t;                                                                          \
            return true;                                                                           \
        }                                                                                          \
    }

// Upper bound for stored frame rates; 0 at the lower end is also the default of a new format.
constexpr double kMaxFrameRate = 1e6;

// The fields written for every video format. Sizes have the same bounds as in
// CheckVideoOutputFormat, while ids and modes are checked only against their type, so a loaded
// format may hold codec or colour values the program does not know.
const FieldCodec<VideoState> kVideoFields[] = {
    QC_INT_FIELD(VideoState, "Flags", v.flags),
    QC_INT_FIELD(VideoState, "FourCC", v.fccHandler),
    QC_INT_FIELD(VideoState, "CodecId", v.codecId),
    QC_TEXT_FIELD(VideoState, "CodecName", v.codecName),
    QC_COUNT_FIELD(VideoState, "Bitrate", v.bitrate),
    QC_INT_FIELD_IN(VideoState, "Width", v.width, 0, kMaxFrameDimension),
    QC_INT_FIELD_IN(VideoState, "Height", v.height, 0, kMaxFrameDimension),
    QC_INT_FIELD_IN(VideoState, "DisplayWidth", v.displayWidth, 0, kMaxFrameDimension),
    QC_INT_FIELD_IN(VideoState, "DisplayHeight", v.displayHeight, 0, kMaxFrameDimension),
    QC_INT_FIELD(VideoState, "PixelFormat", v.pixelFormat),
    QC_DOUBLE_FIELD(VideoState, "FrameRate", v.frameRate, 0, kMaxFrameRate),
    QC_COUNT_FIELD(VideoState, "AspectX", v.aspectX),
    QC_COUNT_FIELD(VideoState, "AspectY", v.aspectY),
    QC_INT_FIELD(VideoState, "HasTransparency", v.hasTransparency),
    QC_INT_FIELD(VideoState, "EncoderMode", v.encoderMode),
    QC_COUNT_FIELD(VideoState, "TargetSize", v.targetSizeKiB),
    QC_DOUBLE_FIELD(VideoState, "Quality", v.quality, 0, 100),
    QC_INT_FIELD(VideoState, "ColorPrimaries", c.primaries),
    QC_INT_FIELD(VideoState, "ColorTransfer", c.transfer),
    QC_INT_FIELD(VideoState, "ColorMatrix", c.matrix),
    QC_INT_FIELD(VideoState, "ColorRange", c.range),
    QC_INT_FIELD(VideoState, "ChromaLocation", c.chromaLocation),
};

// Written only while the codec is XviD. The prefix keeps names such as "XviDBitrate" apart from
// "Bitrate", which matters because loading searches all groups.
const FieldCodec<VideoState> kXviDFields[] = {
    QC_INT_FIELD_IN(VideoState, "XviDProfileLevel", xvid.profileLevel, 0, 255),
    QC_INT_FIELD(VideoState, "XviDTwoPass", xvid.twoPass),
    QC_INT_FIELD(VideoState, "XviDRateControl", xvid.rateControl),
    QC_COUNT_FIELD(VideoState, "XviDBitrate", xvid.bitrate),
    QC_COUNT_FIELD(VideoState, "XviDTargetSize", xvid.targetSize),
    QC_COUNT_FIELD(VideoState, "XviDTargetSize2", xvid.targetSize2),
    QC_DOUBLE_FIELD(VideoState, "XviDQuality", xvid.quality, 0, 100),
    QC_INT_FIELD(VideoState, "XviDQuantizerTarget", xvid.quantizerTarget),
    QC_INT_FIELD(VideoState, "XviDQuantizerSlider", xvid.quantizerSlider),
    QC_INT_FIELD(VideoState, "XviDQuarterPixel", xvid.quarterPixel),
    QC_INT_FIELD(VideoState, "XviDAdaptiveQuantization", xvid.adaptiveQuantization),
    QC_INT_FIELD(VideoState, "XviDChromaOptimizer", xvid.chromaOptimizer),
    QC_INT_FIELD(VideoState, "XviDGrayscale", xvid.grayscale),
    QC_INT_FIELD(VideoState, "XviDGlobalMotion", xvid.globalMotion),
    QC_INT_FIELD(VideoState, "XviDChromaMotion", xvid.chromaMotion),
    QC_INT_FIELD(VideoState, "XviDCartoonMode", xvid.cartoonMode),
    QC_INT_FIELD(VideoState, "XviDTurbo", xvid.turbo),
    QC_INT_FIELD(VideoState, "XviDMotionSearch", xvid.motionSearch),
    QC_INT_FIELD(VideoState, "XviDVhqMode", xvid.vhqMode),
    QC_INT_FIELD(VideoState, "XviDFrameDropRatio", xvid.frameDropRatio),
    QC_INT_FIELD(VideoState, "XviDMaxKeyInterval", xvid.maxKeyInterval),
    QC_INT_FIELD(VideoState, "XviDQuantizationType", xvid.quantizationType),
    QC_INT_FIELD(VideoState, "XviDMinIQuantizer", xvid.minIQuantizer),
    QC_INT_FIELD(VideoState, "XviDMaxIQuantizer", xvid.maxIQuantizer),
    QC_INT_FIELD(VideoState, "XviDMinPQuantizer", xvid.minPQuantizer),
    QC_INT_FIELD(VideoState, "XviDMaxPQuantizer", xvid.maxPQuantizer),
    QC_INT_FIELD(VideoState, "XviDMinBQuantizer", xvid.minBQuantizer),
    QC_INT_FIELD(VideoState, "XviDMaxBQuantizer", xvid.maxBQuantizer),
    QC_INT_FIELD(VideoState, "XviDTrellis", xvid.trellis),
    QC_INT_FIELD(VideoState, "XviDUseBVops", xvid.useBVops),
    QC_INT_FIELD(VideoState, "XviDMaxBFrames", xvid.maxBFrames),
    QC_INT_FIELD(VideoState, "XviDBQuantizerRatio", xvid.bQuantizerRatio),
    QC_INT_FIELD(VideoState, "XviDBQuantizerOffset", xvid.bQuantizerOffset),
    QC_INT_FIELD(VideoState, "XviDProcessorFlags", xvid.processorFlags),
};

// Written only for H.264. Level and profile must fit in a byte, so "256" fails the load.
const FieldCodec<VideoState> kH264Fields[] = {
    QC_INT_FIELD_IN(VideoState, "H264Level", h264.level, 0, 255),
    QC_INT_FIELD_IN(VideoState, "H264Profile", h264.profile, 0, 255),
    QC_COUNT_FIELD(VideoState, "H264BufferSize", h264.bufferSize),
};

const FieldCodec<VideoState> kRealVideoFields[] = {
    QC_INT_FIELD(VideoState, "RealVideoEncodingType", real.encodingType),
    QC_INT_FIELD(VideoState, "RealVideoComplexity", real.complexity),
    QC_INT_FIELD(VideoState, "RealVideoMode", real.videoMode),
};

// The fields written for every audio format. The limits for channels and sample rate repeat those
// of CheckAudioOutputFormat; keep the two in step.
const FieldCodec<AudioState> kAudioFields[] = {
    QC_INT_FIELD(AudioState, "CodecId", a.codecId),
    QC_TEXT_FIELD(AudioState, "CodecName", a.codecName),
    QC_TEXT_FIELD(AudioState, "CodecDescription", a.codecDescription),
    QC_INT_FIELD_IN(AudioState, "Channels", a.channels, 0, 64),
    QC_INT_FIELD(AudioState, "ChannelMask", a.channelMask),
    QC_INT_FIELD_IN(AudioState, "SampleRate", a.sampleRate, 0, 768000),
    QC_COUNT_FIELD(AudioState, "Bitrate", a.bitrate),
    QC_INT_FIELD(AudioState, "BitsPerSample", a.bitsPerSample),
    QC_INT_FIELD(AudioState, "CodecTag", a.codecTag),
    FieldCodec<AudioState>{
        "WaveFormat", [](const AudioState& s) { return HexText(s.a.waveFormat); },
        [](AudioState& s, const std::string& t) { return ParseHex(t, s.a.waveFormat); }},
};

const FieldCodec<AudioState> kRealAudioFields[] = {
    QC_INT_FIELD(AudioState, "RealAudioFlavour", real.flavour),
    QC_INT_FIELD(AudioState, "RealAudioMode", real.mode),
    QC_INT_FIELD(AudioState, "RealAudioComplexity", real.complexity),
};

// The one field that depends on the audio kind instead of the codec.
const FieldCodec<AudioState> kAacFields[] = {
    QC_INT_FIELD(AudioState, "AacStreamFormat", aacStream),
};

// The field lists of a state, each with whether the format writes it.
template <class State> struct FieldGroup {
    // A view of one of the tables above, which have static storage and so outlive it.
    std::span<const FieldCodec<State>> fields;
    // Asked when storing only; loading does not consult it.
    bool (*stored)(const State&, std::int32_t kind);
};

// The tests mirror CVideoFormat::Query. The kind has no meaning for video and is ignored.
const FieldGroup<VideoState> kVideoGroups[] = {
    {kVideoFields, [](const VideoState&, std::int32_t) { return true; }},
    {kXviDFields, [](const VideoState& s, std::int32_t) { return s.v.codecId == kCodecXviD; }},
    {kH264Fields, [](const VideoState& s, std::int32_t) { return s.v.codecId == kCodecH264; }},
    {kRealVideoFields,
     [](const VideoState& s, std::int32_t) { return IsRealVideoCodec(s.v.codecId); }},
};

// The same pairing for CAudioFormat::Query; here the AAC group does look at the kind.
const FieldGroup<AudioState> kAudioGroups[] = {
    {kAudioFields, [](const AudioState&, std::int32_t) { return true; }},
    {kRealAudioFields,
     [](const AudioState& s, std::int32_t) { return IsRealAudioCodec(s.a.codecId); }},
    {kAacFields,
     [](const AudioState&, std::int32_t kind) { return kind == kAudioFormatAacEncoder; }},
};

// Appends in table order, so equal states always give the same list.
template <class State, std::size_t N>
void StoreFields(const State& state, std::int32_t kind, const FieldGroup<State> (&groups)[N],
                 StoredFormat& out) {
    for (const auto& g : groups)
        if (g.stored(state, kind))
            for (const auto& f : g.fields)
                out.fields.emplace_back(f.name, f.store(state));
}

// Every group is searched whatever the codec, so "XviDBitrate" may come before "CodecId". A name
// given twice takes the later value, but both texts must parse. On failure the state is left
// partly filled, and the caller must throw it away.
template <class State, std::size_t N>
bool LoadFields(State& state, const FieldGroup<State> (&groups)[N], const StoredFormat& stored) {
    for (const auto& [name, text] : stored.fields)
        for (const auto& g : groups)
            for (const auto& f : g.fields)
                if (name == f.name && !f.load(state, text))
                    return false;
    return true;
}

struct AudioKindName {
    std::int32_t kind;
    const char* name;
};
// Storing, loading and IsKnownFormatKind all use this table, so a new audio kind needs its entry
// here. The names end up in documents.
constexpr AudioKindName kAudioKinds[] = {
    {kAudioFormatGeneric, "audio"},
    {kAudioFormatMp3Encoder, "mp3"},
    {kAudioFormatAacEncoder, "aac"},
};

} // namespace

// Recognises this file's own classes by cast, so null and data formats give nothing. Properties
// are not part of the result.
std::optional<StoredFormat> StoreFormat(Object* format) {
    StoredFormat out;
    if (auto* video = dynamic_cast<CVideoFormat*>(format)) {
        out.kind = "video";
        StoreFields(video->Get(), 0, kVideoGroups, out);
        return out;
    }
    if (auto* audio = dynamic_cast<CAudioFormat*>(format)) {
        const std::int32_t kind = audio->GetKind();
        // The name for a kind missing from the table; such a format would come back as a generic
        // one.
        out.kind = "audio";
        for (const auto& k : kAudioKinds)
            if (k.kind == kind)
                out.kind = k.name;
        StoreFields(audio->Get(), kind, kAudioGroups, out);
        return out;
    }
    return std::nullopt;
}

// Says only that the kind is known. LoadFormat can still return null for it when a value is bad.
bool IsKnownFormatKind(std::string_view kind) {
    if (kind == "video")
        return true;
    return std::any_of(std::begin(kAudioKinds), std::end(kAudioKinds),
                       [&](const AudioKindName& k) { return kind == k.name; });
}

// Fills a default state first and creates the object last, so a failed load leaves no object
// behind. The new format has empty properties.
Ref<Object> LoadFormat(const StoredFormat& stored) {
    if (stored.kind == "video") {
        VideoState state;
        if (!LoadFields(state, kVideoGroups, stored))
            return {};
        return Ref<Object>::Adopt(static_cast<IVideoFormat*>(new CVideoFormat(state)));
    }
    for (const auto& k : kAudioKinds)
        if (stored.kind == k.name) {
            AudioState state;
            if (!LoadFields(state, kAudioGroups, stored))
                return {};
            return Ref<Object>::Adopt(static_cast<IAudioFormat*>(new CAudioFormat(state, k.kind)));
        }
    return {};
}

// Sizes of 0 pass, as they mean the stream's own. The bottom-up bit is masked out before
// comparing, so both 28 and 0x8000001C are accepted.
Result CheckVideoOutputFormat(const VideoFormatInfo& format) {
    if (format.width < 0 || format.height < 0 || format.width > kMaxFrameDimension ||
        format.height > kMaxFrameDimension ||
        (format.pixelFormat & ~kPixelFormatBottomUp) != kPixelFormatBGRA)
        return E_INVALIDARG;
    return S_OK;
}

// Looks at rate and channel count alone; 0 passes for either, and the codec and sample depth are
// not examined.
Result CheckAudioOutputFormat(const AudioFormatInfo& format) {
    if (format.sampleRate < 0 || format.sampleRate > 768000 || format.channels < 0 ||
        format.channels > 64)
        return E_INVALIDARG;
    return S_OK;
}

} // namespace media
