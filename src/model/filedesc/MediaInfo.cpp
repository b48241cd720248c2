#include "model/filedesc/MediaInfo.h"

#include "platform/media/core/MediaFile.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

using qc::text::Format;

bool TCameraMetadata::IsEmpty() const {
    return TimeCode.empty() && CameraNumber.empty() && ReelName.empty() && Scene.empty() &&
           Shot.empty() && Take.empty() && GoodTake.empty() && Others.empty();
}

bool IsHDRVideoStream(const TVideoStreamInfo& info) {
    bool bt2020 = (info.ColorSpace == 9 || info.ColorSpace == 10) &&
                  (info.TransferCharacteristic == 16 || info.TransferCharacteristic == 18) &&
                  info.ColorPrimaries == 9;
    return bt2020 || (info.ColorRange == 2 && info.TransferCharacteristic == 16);
}

TCameraMetadataPtr ReadCameraMetadata(media::Object* decoder) {
    auto control = media::Query<media::IDecoderControl>(decoder);
    if (!control)
        return nullptr;
    auto meta = std::make_shared<TCameraMetadata>();
    media::Value tc;
    if (SUCCEEDED(control->GetProperty("TimeCode", tc)) && tc.AsString())
        meta->TimeCode = *tc.AsString();
    media::Ref<media::Object> out;
    if (SUCCEEDED(control->Command(media::kDecoderCameraMetadata, 0, &out))) {
        if (auto doc = media::Query<media::IPropertyBag>(out)) {
            for (const auto& name : doc->GetNames()) {
                std::string v;
                if (FAILED(doc->ReadString(name, 0, v)))
                    continue;
                if (name == "TimeCode")
                    meta->TimeCode = v;
                else if (name == "CameraNumber")
                    meta->CameraNumber = v;
                else if (name == "ReelName")
                    meta->ReelName = v;
                else if (name == "Scene")
                    meta->Scene = v;
                else if (name == "Shot")
                    meta->Shot = v;
                else if (name == "Take")
                    meta->Take = v;
                else if (name == "GoodTake")
                    meta->GoodTake = v;
                else
                    meta->Others[name] = v;
            }
        }
    }
    return meta;
}

void TMediaInfo::DropThumbnails() {
    for (auto& v : VideoStreams) {
        v.ThumbWidth = 0;
        v.ThumbHeight = 0;
        v.Thumbnail.Reset();
    }
}

// ---- Storage form ----

namespace {

bool SaveCamera(const TCameraMetadata& m, IMediaInfoSection& s) {
    bool ok = s.PutString("TimeCode", m.TimeCode) && s.PutString("CameraNumber", m.CameraNumber) &&
              s.PutString("ReelName", m.ReelName) && s.PutString("Scene", m.Scene) &&
              s.PutString("Shot", m.Shot) && s.PutString("Take", m.Take) &&
              s.PutString("GoodTake", m.GoodTake);
    for (const auto& [k, v] : m.Others)
        ok = ok && s.PutString(k, v);
    return ok;
}

void LoadCamera(TCameraMetadata& m, IMediaInfoSection& s) {
    s.GetString("TimeCode", m.TimeCode);
    s.GetString("CameraNumber", m.CameraNumber);
    s.GetString("ReelName", m.ReelName);
    s.GetString("Scene", m.Scene);
    s.GetString("Shot", m.Shot);
    s.GetString("Take", m.Take);
    s.GetString("GoodTake", m.GoodTake);
}

template <class T> void GetIntInto(IMediaInfoSection& s, const std::string& name, T& out) {
    std::int64_t v = 0;
    if (s.GetInt(name, v))
        out = static_cast<T>(v);
}

} // namespace

bool TMediaInfo::SaveMediaInfo(IMediaInfoSection& s) const {
    bool ok = s.PutInt("ContainerType", ContainerType) && s.PutString("Title", Title) &&
              s.PutString("Angle", Angle) && s.PutString("Camera", Camera) &&
              s.PutString("TimeCode", TimeCode) && s.PutString("CreationTime", CreationTime) &&
              s.PutString("ISRC", ISRC) && s.PutInt("ContainData", ContentFlags) &&
              s.PutInt("VideoStreams", std::int64_t(VideoStreams.size()));
    for (std::size_t i = 0; i < VideoStreams.size(); ++i) {
        const auto& v = VideoStreams[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        ok = ok && s.PutInt(n("fccHandler"), v.fccHandler) &&
             s.PutString(n("VCodecName"), v.CodecName) && s.PutInt(n("VCodec"), v.CodecId) &&
             s.PutInt(n("VBitrate"), v.Bitrate) && s.PutDouble(n("VDuration"), v.Duration) &&
             s.PutInt(n("Width"), v.Width) && s.PutInt(n("Height"), v.Height) &&
             s.PutDouble(n("Framerate"), v.FrameRate) && s.PutInt(n("AspectX"), v.AspectX) &&
             s.PutInt(n("AspectY"), v.AspectY) && s.PutInt(n("FramesCount"), v.FramesCount) &&
             s.PutInt(n("HasTransparent"), v.HasTransparent) && s.PutInt(n("Flags"), v.Flags) &&
             s.PutInt(n("ColorPrimaries"), v.ColorPrimaries) &&
             s.PutInt(n("TransferCharacteristic"), v.TransferCharacteristic) &&
             s.PutInt(n("ColorSpace"), v.ColorSpace) && s.PutInt(n("ColorRange"), v.ColorRange) &&
             s.PutInt(n("ChromaSampleLocation"), v.ChromaSampleLocation) &&
             s.PutString(n("TimeCode"), v.MetaInfo ? v.MetaInfo->TimeCode : "");
        if (v.MetaInfo) {
            auto sub = s.CreateSub(n("MetaInfo"));
            if (!sub || !SaveCamera(*v.MetaInfo, *sub)) {
                QC_LOG_ERROR("MetaInfo saving fail");
                ok = false;
            }
        }
    }
    ok = ok && s.PutInt("AudioStreams", std::int64_t(AudioStreams.size()));
    for (std::size_t i = 0; i < AudioStreams.size(); ++i) {
        const auto& a = AudioStreams[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        ok = ok && s.PutString(n("LangName"), a.Name) && s.PutString(n("CodecName"), a.CodecName) &&
             s.PutInt(n("ACodec"), a.CodecId) && s.PutInt(n("Bitrate"), a.Bitrate) &&
             s.PutDouble(n("Duration"), a.Duration) && s.PutInt(n("SampleRate"), a.SampleRate) &&
             s.PutInt(n("Channels"), a.Channels) &&
             s.PutInt(n("ChannelMask"), static_cast<std::int64_t>(a.ChannelMask));
    }
    ok = ok && s.PutInt("ChaptersCount", std::int64_t(Chapters.size()));
    for (std::size_t i = 0; i < Chapters.size(); ++i) {
        const auto& c = Chapters[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        ok = ok && s.PutDouble(n("ChapterTime"), c.Start) &&
             s.PutString(n("ChapterTitle"), c.Title) &&
             s.PutString(n("ChapterDesc"), c.Description);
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
        GetIntInto(s, n("Width"), v.Width);
        GetIntInto(s, n("Height"), v.Height);
        s.GetDouble(n("Framerate"), v.FrameRate);
        GetIntInto(s, n("AspectX"), v.AspectX);
        GetIntInto(s, n("AspectY"), v.AspectY);
        GetIntInto(s, n("FramesCount"), v.FramesCount);
        GetIntInto(s, n("HasTransparent"), v.HasTransparent);
        GetIntInto(s, n("Flags"), v.Flags);
        GetIntInto(s, n("ColorPrimaries"), v.ColorPrimaries);
        GetIntInto(s, n("TransferCharacteristic"), v.TransferCharacteristic);
        GetIntInto(s, n("ColorSpace"), v.ColorSpace);
        GetIntInto(s, n("ColorRange"), v.ColorRange);
        GetIntInto(s, n("ChromaSampleLocation"), v.ChromaSampleLocation);
        if (auto sub = s.OpenSub(n("MetaInfo"))) {
            v.MetaInfo = std::make_shared<TCameraMetadata>();
            LoadCamera(*v.MetaInfo, *sub);
        }
        std::string tc;
        if (s.GetString(n("TimeCode"), tc) && !tc.empty()) {
            if (!v.MetaInfo)
                v.MetaInfo = std::make_shared<TCameraMetadata>();
            v.MetaInfo->TimeCode = tc;
        }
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
