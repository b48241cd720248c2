#include "model/filedesc/MediaInfo.h"

#include <boost/functional/hash.hpp>

#include "base/langstrings/LanguageManager.h"
#include "platform/media/core/MediaFile.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

using qc::text::Format;

bool TCameraMetaInfo::IsEmpty() const {
    return *this == TCameraMetaInfo();
}

bool TCameraMetaInfo::operator==(const TCameraMetaInfo& o) const {
    return TimeCode == o.TimeCode && CameraNumber == o.CameraNumber && ReelName == o.ReelName &&
           Scene == o.Scene && Shot == o.Shot && Take == o.Take &&
           GoodTakeKnown == o.GoodTakeKnown && (!GoodTakeKnown || GoodTake == o.GoodTake) &&
           LutSize == o.LutSize;
}

std::size_t hash_value(const TCameraMetaInfo& m) {
    std::size_t h = 0;
    for (const std::string* s :
         {&m.TimeCode, &m.CameraNumber, &m.ReelName, &m.Scene, &m.Shot, &m.Take})
        boost::hash_combine(h, *s);
    boost::hash_combine(h, m.GoodTakeKnown ? (m.GoodTake ? 2 : 1) : 0);
    boost::hash_combine(h, m.LutSize);
    return h;
}

bool IsHdrStream(const TVideoStreamInfo& info) {
    bool bt2020 = (info.ColorSpace == 9 || info.ColorSpace == 10) &&
                  (info.TransferCharacteristic == 16 || info.TransferCharacteristic == 18) &&
                  info.ColorPrimaries == 9;
    return bt2020 || (info.ColorRange == 2 && info.TransferCharacteristic == 16);
}

std::string GetColorPrimariesName(std::int32_t code, bool localised) {
    switch (code) {
    case 1:
        return "BT709";
    case 4:
        return "BT470M";
    case 5:
        return "BT470BG";
    case 6:
        return "SMPTE 170M";
    case 7:
        return "SMPTE 240M";
    case 8:
        return "FILM";
    case 9:
        return "BT2020";
    case 10:
        return "SMPTE 428-1";
    case 11:
        return "SMPTE 431";
    case 12:
        return "SMPTE 432";
    case 22:
        return "EBU 3213";
    default:
        break;
    }
    if (!localised)
        return "-";
    return qc::base::CLanguageManager::Instance().GetStringByKey(
        code == 0 || code == 3 ? "HDR.Reserved" : "HDR.Unspecified");
}

void SetCameraMetaInfo(TVideoStreamInfo& info, const TCameraMetaInfo& value) {
    info.MetaInfo = TCameraMetaInfoRef(value);
}

bool ReadCameraMetaInfo(TCameraMetaInfo& m, media::Object* decoder) {
    auto control = media::Query<media::IDecoderControl>(decoder);
    if (!control)
        return false;
    media::Value tc;
    if (SUCCEEDED(control->GetProperty("TimeCode", tc)) && tc.Type() == media::ValueType::String)
        m.TimeCode = *tc.AsString();
    media::Ref<media::Object> out;
    if (FAILED(control->Command(media::kDecoderCameraMetadata, 0, &out)))
        return false;
    auto doc = media::Query<media::IPropertyBag>(out);
    if (!doc)
        return false;
    if (m.TimeCode.empty())
        doc->ReadString("TimeCode", 0, m.TimeCode);
    doc->ReadString("CameraNumber", 0, m.CameraNumber);
    doc->ReadString("ReelName", 0, m.ReelName);
    doc->ReadString("Scene", 0, m.Scene);
    doc->ReadString("Shot", 0, m.Shot);
    doc->ReadString("Take", 0, m.Take);
    std::string good;
    if (SUCCEEDED(doc->ReadString("GoodTake", 0, good))) {
        m.GoodTakeKnown = true;
        m.GoodTake = !good.empty();
    }
    m.LutSize = 0;
    doc->ReadInt("LutSize", 0, m.LutSize);
    return true;
}

void TMediaInfo::ReleaseStreamObjects() {
    for (auto& v : VideoStreams) {
        v.ThumbWidth = 0;
        v.ThumbHeight = 0;
        v.Thumbnail.Reset();
    }
}

// ---- Storage form ----

namespace {

// The writer's default rule: a value equal to its default, or an empty string, is not written.
bool PutIntDef(IMediaInfoSection& s, const std::string& name, std::int64_t v, std::int64_t def) {
    return v == def || s.PutInt(name, v);
}
bool PutDoubleDef(IMediaInfoSection& s, const std::string& name, double v) {
    return v == 0 || s.PutDouble(name, v);
}
bool PutStringDef(IMediaInfoSection& s, const std::string& name, const std::string& v) {
    return v.empty() || s.PutString(name, v);
}

bool SaveCamera(const TCameraMetaInfo& m, IMediaInfoSection& s) {
    bool ok = PutStringDef(s, "TimeCode", m.TimeCode) &&
              PutStringDef(s, "CameraNumber", m.CameraNumber) &&
              PutStringDef(s, "ReelName", m.ReelName) && PutStringDef(s, "Scene", m.Scene) &&
              PutStringDef(s, "Shot", m.Shot) && PutStringDef(s, "Take", m.Take);
    if (m.GoodTakeKnown)
        ok = ok && s.PutInt("GoodTake", m.GoodTake ? 1 : 0);
    return ok && PutIntDef(s, "LUTSize", m.LutSize, 0);
}

void LoadCamera(TCameraMetaInfo& m, IMediaInfoSection& s) {
    s.GetString("TimeCode", m.TimeCode);
    s.GetString("CameraNumber", m.CameraNumber);
    s.GetString("ReelName", m.ReelName);
    s.GetString("Scene", m.Scene);
    s.GetString("Shot", m.Shot);
    s.GetString("Take", m.Take);
    std::int64_t good = 0, lut = 0;
    if (s.GetInt("GoodTake", good)) {
        m.GoodTakeKnown = true;
        m.GoodTake = good != 0;
    }
    if (s.GetInt("LUTSize", lut))
        m.LutSize = std::int32_t(lut);
}

template <class T> void GetIntInto(IMediaInfoSection& s, const std::string& name, T& out) {
    std::int64_t v = 0;
    if (s.GetInt(name, v))
        out = static_cast<T>(v);
}

} // namespace

bool TMediaInfo::SaveMediaInfo(IMediaInfoSection& s) const {
    bool ok = PutIntDef(s, "ContainerType", ContainerType, 0) && PutStringDef(s, "Title", Title) &&
              PutStringDef(s, "Angle", Angle) && PutStringDef(s, "Camera", Camera) &&
              PutStringDef(s, "TimeCode", TimeCode) &&
              PutStringDef(s, "CreationTime", CreationTime) && PutStringDef(s, "ISRC", ISRC) &&
              PutIntDef(s, "ContainData", ContentFlags, 0) &&
              PutIntDef(s, "VideoStreams", std::int64_t(VideoStreams.size()), 0);
    for (std::size_t i = 0; i < VideoStreams.size(); ++i) {
        const auto& v = VideoStreams[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        const TCameraMetaInfo& meta = v.MetaInfo.get();
        ok = ok && PutIntDef(s, n("fccHandler"), v.fccHandler, 0) &&
             PutStringDef(s, n("VCodecName"), v.CodecName) &&
             PutIntDef(s, n("VCodec"), v.CodecId, 0) && PutIntDef(s, n("VBitrate"), v.Bitrate, 0) &&
             PutDoubleDef(s, n("VDuration"), v.Duration) && PutIntDef(s, n("Width"), v.Width, 0) &&
             PutIntDef(s, n("Height"), v.Height, 0) &&
             PutDoubleDef(s, n("Framerate"), v.FrameRate) &&
             PutIntDef(s, n("AspectX"), v.AspectX, 0) && PutIntDef(s, n("AspectY"), v.AspectY, 0) &&
             PutIntDef(s, n("FramesCount"), v.FramesCount, 0) &&
             PutIntDef(s, n("HasTransparent"), v.HasTransparent ? 1 : 0, 0) &&
             PutIntDef(s, n("Flags"), std::uint32_t(v.Flags), 0) &&
             PutIntDef(s, n("color_primaries"), v.ColorPrimaries, 2) &&
             PutIntDef(s, n("color_trc"), v.TransferCharacteristic, 2) &&
             PutIntDef(s, n("color_space"), v.ColorSpace, 2) &&
             PutIntDef(s, n("color_range"), v.ColorRange, 0) &&
             PutIntDef(s, n("chroma_sample_location"), v.ChromaSampleLocation, 0) &&
             PutStringDef(s, n("TimeCode"), meta.TimeCode);
        if (!meta.IsEmpty()) {
            auto sub = s.CreateSub(n("MetaInfo"));
            if (!sub || !SaveCamera(meta, *sub)) {
                QC_LOG_ERROR("MetaInfo saving fail");
                ok = false;
            }
        }
    }
    ok = ok && PutIntDef(s, "AudioStreams", std::int64_t(AudioStreams.size()), 0);
    for (std::size_t i = 0; i < AudioStreams.size(); ++i) {
        const auto& a = AudioStreams[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        ok = ok && PutStringDef(s, n("LangName"), a.Name) &&
             PutStringDef(s, n("CodecName"), a.CodecName) &&
             PutIntDef(s, n("ACodec"), a.CodecId, 0) && PutIntDef(s, n("Bitrate"), a.Bitrate, 0) &&
             PutDoubleDef(s, n("Duration"), a.Duration) &&
             PutIntDef(s, n("SampleRate"), a.SampleRate, 0) &&
             PutIntDef(s, n("Channels"), a.Channels, 0) &&
             PutIntDef(s, n("ChannelMask"), static_cast<std::int64_t>(a.ChannelMask), 0);
    }
    ok = ok && PutIntDef(s, "ChaptersCount", std::int64_t(Chapters.size()), 0);
    for (std::size_t i = 0; i < Chapters.size(); ++i) {
        const auto& c = Chapters[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        ok = ok && PutDoubleDef(s, n("ChapterTime"), c.Start) &&
             PutStringDef(s, n("ChapterTitle"), c.Title) &&
             PutStringDef(s, n("ChapterDesc"), c.Description);
        if (c.End != c.Start)
            ok = ok && s.PutDouble(n("ChapterEndTime"), c.End);
        if (c.HasColor)
            ok = ok && s.PutInt(n("ChapterColor"), c.Color);
    }
    return ok;
}

bool TMediaInfo::LoadMediaInfo(IMediaInfoSection& s) {
    TMediaInfo b;
    GetIntInto(s, "ContainerType", b.ContainerType);
    s.GetString("Title", b.Title);
    s.GetString("Angle", b.Angle);
    s.GetString("Camera", b.Camera);
    s.GetString("TimeCode", b.TimeCode);
    s.GetString("CreationTime", b.CreationTime);
    s.GetString("ISRC", b.ISRC);
    GetIntInto(s, "ContainData", b.ContentFlags);
    std::int64_t videos = 0, audios = 0, chapters = 0;
    s.GetInt("VideoStreams", videos);
    s.GetInt("AudioStreams", audios);
    s.GetInt("ChaptersCount", chapters);
    if (videos < 0 || videos > kMaxStoredStreams || audios < 0 || audios > kMaxStoredStreams ||
        chapters < 0 || chapters > kMaxStoredChapters)
        return false;
    for (int i = 0; i < int(videos); ++i) {
        TVideoStreamInfo v;
        auto n = [&](const char* key) { return Format("%s%d", key, i); };
        GetIntInto(s, n("fccHandler"), v.fccHandler);
        s.GetString(n("VCodecName"), v.CodecName);
        GetIntInto(s, n("VCodec"), v.CodecId);
        GetIntInto(s, n("VBitrate"), v.Bitrate);
        s.GetDouble(n("VDuration"), v.Duration);
        if (v.Duration < 0.00001) // older projects
            s.GetDouble(n("Duration"), v.Duration);
        GetIntInto(s, n("Width"), v.Width);
        GetIntInto(s, n("Height"), v.Height);
        s.GetDouble(n("Framerate"), v.FrameRate);
        GetIntInto(s, n("AspectX"), v.AspectX);
        GetIntInto(s, n("AspectY"), v.AspectY);
        GetIntInto(s, n("FramesCount"), v.FramesCount);
        std::int64_t transparent = 0;
        s.GetInt(n("HasTransparent"), transparent);
        v.HasTransparent = transparent ? -1 : 0;
        GetIntInto(s, n("Flags"), v.Flags);
        GetIntInto(s, n("color_primaries"), v.ColorPrimaries);
        GetIntInto(s, n("color_trc"), v.TransferCharacteristic);
        GetIntInto(s, n("color_space"), v.ColorSpace);
        GetIntInto(s, n("color_range"), v.ColorRange);
        GetIntInto(s, n("chroma_sample_location"), v.ChromaSampleLocation);
        TCameraMetaInfo meta;
        if (auto sub = s.OpenSub(n("MetaInfo")))
            LoadCamera(meta, *sub);
        meta.TimeCode.clear(); // the main section's key wins
        s.GetString(n("TimeCode"), meta.TimeCode);
        SetCameraMetaInfo(v, meta);
        b.VideoStreams.push_back(std::move(v));
    }
    for (int i = 0; i < int(audios); ++i) {
        TAudioStreamInfo a;
        auto n = [&](const char* key) { return Format("%s%d", key, i); };
        s.GetString(n("LangName"), a.Name);
        s.GetString(n("CodecName"), a.CodecName);
        GetIntInto(s, n("ACodec"), a.CodecId);
        GetIntInto(s, n("Bitrate"), a.Bitrate);
        s.GetDouble(n("Duration"), a.Duration);
        GetIntInto(s, n("SampleRate"), a.SampleRate);
        GetIntInto(s, n("Channels"), a.Channels);
        GetIntInto(s, n("ChannelMask"), a.ChannelMask);
        b.AudioStreams.push_back(std::move(a));
    }
    for (int i = 0; i < int(chapters); ++i) {
        TChapterInfo c;
        auto n = [&](const char* key) { return Format("%s%d", key, i); };
        s.GetDouble(n("ChapterTime"), c.Start);
        c.End = c.Start;
        s.GetDouble(n("ChapterEndTime"), c.End);
        s.GetString(n("ChapterTitle"), c.Title);
        s.GetString(n("ChapterDesc"), c.Description);
        std::int64_t color = 0;
        if (s.GetInt(n("ChapterColor"), color)) {
            c.HasColor = true;
            c.Color = std::uint32_t(color);
        }
        b.Chapters.push_back(std::move(c));
    }
    *this = std::move(b);
    return true;
}

// ---- The section over a property document ----

namespace {

class CBagSection final : public IMediaInfoSection {
public:
    explicit CBagSection(media::Ref<media::IPropertyBag> bag) : m_bag(std::move(bag)) {}
    bool PutInt(const std::string& name, std::int64_t value) override {
        return SUCCEEDED(m_bag->PutInt64(name, 0, value));
    }
    bool PutDouble(const std::string& name, double value) override {
        return SUCCEEDED(m_bag->PutDouble(name, 0, value));
    }
    bool PutString(const std::string& name, const std::string& value) override {
        return SUCCEEDED(m_bag->PutString(name, 0, value));
    }
    bool GetInt(const std::string& name, std::int64_t& value) override {
        return SUCCEEDED(m_bag->ReadInt64(name, 0, value));
    }
    bool GetDouble(const std::string& name, double& value) override {
        return SUCCEEDED(m_bag->ReadDouble(name, 0, value));
    }
    bool GetString(const std::string& name, std::string& value) override {
        return SUCCEEDED(m_bag->ReadString(name, 0, value));
    }
    std::unique_ptr<IMediaInfoSection> CreateSub(const std::string& name) override {
        media::Ref<media::IPropertyBag> child;
        m_bag->Remove(name, -1);
        if (FAILED(m_bag->AddChild(name, 0, media::kChildElement, child)))
            return nullptr;
        return std::make_unique<CBagSection>(child);
    }
    std::unique_ptr<IMediaInfoSection> OpenSub(const std::string& name) override {
        media::Ref<media::IPropertyBag> child;
        if (FAILED(m_bag->GetChild(name, 0, media::kChildElement, child)))
            return nullptr;
        return std::make_unique<CBagSection>(child);
    }

private:
    media::Ref<media::IPropertyBag> m_bag;
};

} // namespace

std::unique_ptr<IMediaInfoSection> MediaInfoBagSection(media::Ref<media::IPropertyBag> bag) {
    if (!bag)
        return nullptr;
    return std::make_unique<CBagSection>(std::move(bag));
}
