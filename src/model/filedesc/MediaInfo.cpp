/*
 * Compares, reads and stores the media information block of a file. Camera metadata is interned
 * through one locked process-wide table, so stream records holding equal values share one object.
 * Saving and loading go through IMediaInfoSection: the two sides use the same key names, with the
 * stream or chapter index appended, and leave out values equal to their defaults. The loader
 * therefore depends on the field initialisers matching the defaults the writer skips. CBagSection
 * at the end puts that interface over a property document.
 */
#include "model/filedesc/MediaInfo.h"

#include <mutex>
#include <unordered_map>

#include <boost/functional/hash.hpp>

#include "base/langstrings/LanguageManager.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

using qc::text::Format;

// GoodTakeKnown alone makes a value non-empty: a take known to be bad is still information, so
// SaveMediaInfo writes a camera sub-section for it.
bool TCameraMetaInfo::IsEmpty() const {
    return *this == TCameraMetaInfo();
}

// GoodTake counts only when it is known: two values with GoodTakeKnown false are equal even if one
// has GoodTake true. hash_value follows the same rule, and the two must change together, because
// the table's lookup needs equal values to hash alike.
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
    // The mark is folded into three states, 0 unknown, 1 known and not good, 2 good, so a stale
    // GoodTake under an unknown mark cannot separate two equal values.
    boost::hash_combine(h, m.GoodTakeKnown ? (m.GoodTake ? 2 : 1) : 0);
    boost::hash_combine(h, m.LutSize);
    return h;
}

namespace {

// The table of camera meta values: each entry's key points into its own value. A value whose last
// reference went leaves the table as it is deleted (under the table's lock), unless a new entry of
// the same value has taken its place meanwhile.
class CCameraMetaTable {
public:
    // Returns the shared object equal to the value, copying the value into a new one only when no
    // live object exists. Lookup, removal of a dying entry and insertion happen under one lock, so
    // two threads interning equal values get the same object.
    std::shared_ptr<const TCameraMetaInfo> Intern(const TCameraMetaInfo& value) {
        std::lock_guard lock(m_mutex);
        // The caller's own address can serve as the search key because Hash and Equal look at the
        // value pointed to, not at the pointer.
        if (auto it = m_entries.find(&value); it != m_entries.end()) {
            if (auto shared = it->second.lock())
                return shared;
            // Its last reference has just gone: its deleter waits for the lock.
            m_entries.erase(it);
        }
        // The key must point into this copy and not into the caller's value, which may be gone
        // after the call. The custom deleter takes the entry out before the memory is freed.
        std::shared_ptr<const TCameraMetaInfo> shared(
            new TCameraMetaInfo(value), [this](const TCameraMetaInfo* gone) { Remove(gone); });
        m_entries.emplace(shared.get(), shared);
        return shared;
    }

private:
    // Runs as the shared_ptr deleter on whichever thread drops the last reference. It takes
    // m_mutex, which is not recursive, so no last reference may be dropped while the table's lock
    // is held.
    void Remove(const TCameraMetaInfo* gone) {
        {
            std::lock_guard lock(m_mutex);
            // The search is by value, so it can find a newer object. If A expires and another
            // thread interns an equal B before this lock is taken, the entry found has key B;
            // comparing the pointers keeps B's entry in place.
            if (auto it = m_entries.find(gone); it != m_entries.end() && it->first == gone)
                m_entries.erase(it);
        }
        // The object is freed only after its entry is out of the table, since a concurrent lookup
        // reads through the keys, expired ones included.
        delete gone;
    }
    struct Hash {
        std::size_t operator()(const TCameraMetaInfo* m) const { return hash_value(*m); }
    };
    struct Equal {
        bool operator()(const TCameraMetaInfo* a, const TCameraMetaInfo* b) const {
            return *a == *b;
        }
    };
    std::mutex m_mutex;
    // The references are weak so that the table itself keeps no value alive. Every key stays
    // readable while its entry exists, because Remove deletes an object only after dealing with
    // its entry.
    std::unordered_map<const TCameraMetaInfo*, std::weak_ptr<const TCameraMetaInfo>, Hash, Equal>
        m_entries;
};

// Never destroyed: values may be released during the process's exit.
CCameraMetaTable& CameraMetaTable() {
    // A local static is initialised once even if several threads arrive here first.
    static CCameraMetaTable* table = new CCameraMetaTable();
    return *table;
}

} // namespace

// The empty value is interned like any other, so default-constructed records share one object, and
// creating a record takes the table's lock.
TCameraMetaInfoRef::TCameraMetaInfoRef() : TCameraMetaInfoRef(TCameraMetaInfo()) {}

TCameraMetaInfoRef::TCameraMetaInfoRef(const TCameraMetaInfo& value)
    : m_value(CameraMetaTable().Intern(value)) {}

// Primaries 9, transfer 18 and colour space 9 give true through the first test. Transfer 16 with
// range 2 gives true whatever the primaries and colour space are, which covers streams that leave
// those unspecified; transfer 18 has no such second way.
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
    // Code 2 and codes missing from the switch, such as 13, take the "HDR.Unspecified" text; only
    // 0 and 3 take the reserved one.
    return qc::base::CLanguageManager::Instance().GetStringByKey(
        code == 0 || code == 3 ? "HDR.Reserved" : "HDR.Unspecified");
}

// The new value is interned before the old reference is released, so setting a value equal to the
// current one keeps the same shared object.
void SetCameraMetaInfo(TVideoStreamInfo& info, const TCameraMetaInfo& value) {
    info.MetaInfo = TCameraMetaInfoRef(value);
}

// The texts and the good-take mark are not cleared first, so a caller that wants this stream's
// data alone passes a fresh value. A time code found on the decoder stays set even when a later
// step returns false.
bool ReadCameraMetaInfo(TCameraMetaInfo& m, media::Object* decoder) {
    auto control = media::Query<media::IDecoderControl>(decoder);
    if (!control)
        return false;
    media::Value tc;
    // The property is a variant, so its type is checked before the text is taken from it.
    if (SUCCEEDED(control->GetProperty(media::keys::TimeCode, tc)) &&
        tc.Type() == media::ValueType::String)
        m.TimeCode = *tc.AsString();
    media::Ref<media::Object> out;
    if (FAILED(control->Command(media::kDecoderCameraMetadata, 0, &out)))
        return false;
    auto doc = media::Query<media::IPropertyBag>(out);
    if (!doc)
        return false;
    // Reset before the early return, so that a stream without camera data reports size 0 and not
    // what the caller's value held.
    m.LutSize = 0;
    // Most streams carry no camera data: nothing to look up.
    if (doc->GetNames().empty())
        return true;
    // The document's time code is only a fallback; one from the decoder property has priority.
    if (m.TimeCode.empty())
        doc->ReadString(media::keys::TimeCode, 0, m.TimeCode);
    doc->ReadString("CameraNumber", 0, m.CameraNumber);
    doc->ReadString("ReelName", 0, m.ReelName);
    doc->ReadString("Scene", 0, m.Scene);
    doc->ReadString("Shot", 0, m.Shot);
    doc->ReadString("Take", 0, m.Take);
    std::string good;
    // Presence and content are separate facts: an empty text means known and not good, and any
    // other text, whatever it says, means good.
    if (SUCCEEDED(doc->ReadString("GoodTake", 0, good))) {
        m.GoodTakeKnown = true;
        m.GoodTake = !good.empty();
    }
    m.LutSize = 0;
    doc->ReadInt("LutSize", 0, m.LutSize);
    return true;
}

// The camera metadata reference is kept, as it holds plain values and no media-layer object.
void TMediaInfo::ReleaseStreamObjects() {
    for (auto& v : VideoStreams) {
        v.ThumbWidth = 0;
        v.ThumbHeight = 0;
        v.Thumbnail.Reset();
    }
}

// ---- Storage form ----

namespace {

using I32 = std::int32_t;
using U32 = std::uint32_t;
using I64 = std::int64_t;
using U64 = std::uint64_t;

// The writer's default rule: a value equal to its default, or an empty string, is not written.
template <class T> bool PutDef(IMediaInfoSection& s, const std::string& name, T v, T def = T()) {
    // A skipped value counts as success and does not touch the section, so an older value under
    // that name would remain. T is given explicitly at the calls because it selects the Put
    // overload, and with it the stored type that the loader must ask for.
    return v == def || s.Put(name, v);
}
bool PutText(IMediaInfoSection& s, const std::string& name, const std::string& v) {
    return v.empty() || s.Put(name, v);
}
// Reads a value of the stored type T into a field of another integer type.
template <class T, class F> void GetAs(IMediaInfoSection& s, const std::string& name, F& out) {
    // The detour through a local of type T is needed because Get binds a reference to the exact
    // stored type, and fccHandler and Flags are declared with other types. An absent name leaves
    // the field as it was.
    T v{};
    if (s.Get(name, v))
        out = static_cast<F>(v);
}

// The && chain stops at the first write that fails, so a false result can leave the section partly
// written.
bool SaveCamera(const TCameraMetaInfo& m, IMediaInfoSection& s) {
    bool ok = PutText(s, "TimeCode", m.TimeCode) && PutText(s, "CameraNumber", m.CameraNumber) &&
              PutText(s, "ReelName", m.ReelName) && PutText(s, "Scene", m.Scene) &&
              PutText(s, "Shot", m.Shot) && PutText(s, "Take", m.Take);
    // Written with Put directly, since 0 is meaningful here: PutDef would drop it, and a known bad
    // take would load as unknown.
    if (m.GoodTakeKnown)
        ok = ok && s.Put("GoodTake", I32(m.GoodTake ? 1 : 0));
    return ok && PutDef<I32>(s, "LUTSize", m.LutSize);
}

void LoadCamera(TCameraMetaInfo& m, IMediaInfoSection& s) {
    s.Get("TimeCode", m.TimeCode);
    s.Get("CameraNumber", m.CameraNumber);
    s.Get("ReelName", m.ReelName);
    s.Get("Scene", m.Scene);
    s.Get("Shot", m.Shot);
    s.Get("Take", m.Take);
    I32 good = 0;
    // The presence of the key restores GoodTakeKnown; its number gives only the mark.
    if (s.Get("GoodTake", good)) {
        m.GoodTakeKnown = true;
        m.GoodTake = good != 0;
    }
    s.Get("LUTSize", m.LutSize);
}

} // namespace

// Once a write fails, ok stays false and the remaining plain values are skipped. Thumbnails,
// Option, the joiner inputs and the audio Value1 and Value2 are not stored, so they come back with
// their defaults.
bool TMediaInfo::SaveMediaInfo(IMediaInfoSection& s) const {
    bool ok = PutDef<I32>(s, "ContainerType", ContainerType) && PutText(s, "Title", Title) &&
              PutText(s, "Angle", Angle) && PutText(s, "Camera", Camera) &&
              PutText(s, "TimeCode", TimeCode) && PutText(s, "CreationTime", CreationTime) &&
              PutText(s, "ISRC", ISRC) && PutDef<U32>(s, "ContainData", ContentFlags) &&
              PutDef<I32>(s, "VideoStreams", I32(VideoStreams.size()));
    for (std::size_t i = 0; i < VideoStreams.size(); ++i) {
        const auto& v = VideoStreams[i];
        // Builds the key of one stream, for example "Width0" and "Width1" for the first two. The
        // loader must build the same names.
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        const TCameraMetaInfo& meta = v.MetaInfo.get();
        ok = ok && PutDef<U32>(s, n("fccHandler"), v.fccHandler) &&
             PutText(s, n("VCodecName"), v.CodecName) && PutDef<I32>(s, n("VCodec"), v.CodecId) &&
             PutDef<I64>(s, n("VBitrate"), v.Bitrate) &&
             PutDef<double>(s, n("VDuration"), v.Duration) && PutDef<I32>(s, n("Width"), v.Width) &&
             PutDef<I32>(s, n("Height"), v.Height) &&
             PutDef<double>(s, n("Framerate"), v.FrameRate) &&
             PutDef<I32>(s, n("AspectX"), v.AspectX) && PutDef<I32>(s, n("AspectY"), v.AspectY) &&
             PutDef<I32>(s, n("FramesCount"), v.FramesCount) &&
             PutDef<I32>(s, n("HasTransparent"), v.HasTransparent ? 1 : 0) &&
             PutDef<U32>(s, n("Flags"), U32(v.Flags)) &&
             PutDef<I32>(s, n("color_primaries"), v.ColorPrimaries, 2) &&
             PutDef<I32>(s, n("color_trc"), v.TransferCharacteristic, 2) &&
             PutDef<I32>(s, n("color_space"), v.ColorSpace, 2) &&
             PutDef<I32>(s, n("color_range"), v.ColorRange) &&
             PutDef<I32>(s, n("chroma_sample_location"), v.ChromaSampleLocation) &&
             PutText(s, n("TimeCode"), meta.TimeCode);
        // The sub-section also receives the time code already written to this section, but
        // LoadMediaInfo takes it from this section only.
        if (!meta.IsEmpty()) {
            auto sub = s.CreateSub(n("MetaInfo"), kCameraMetaSectionId);
            if (!sub || !SaveCamera(meta, *sub)) {
                QC_LOG_ERROR("MetaInfo saving fail");
                ok = false;
            }
        }
    }
    ok = ok && PutDef<I32>(s, "AudioStreams", I32(AudioStreams.size()));
    for (std::size_t i = 0; i < AudioStreams.size(); ++i) {
        const auto& a = AudioStreams[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        ok = ok && PutText(s, n("LangName"), a.Name) && PutText(s, n("CodecName"), a.CodecName) &&
             PutDef<I32>(s, n("ACodec"), a.CodecId) && PutDef<I32>(s, n("Bitrate"), a.Bitrate) &&
             PutDef<double>(s, n("Duration"), a.Duration) &&
             PutDef<I32>(s, n("SampleRate"), a.SampleRate) &&
             PutDef<I32>(s, n("Channels"), a.Channels) &&
             PutDef<U64>(s, n("ChannelMask"), a.ChannelMask);
    }
    ok = ok && PutDef<I32>(s, "ChaptersCount", I32(Chapters.size()));
    for (std::size_t i = 0; i < Chapters.size(); ++i) {
        const auto& c = Chapters[i];
        auto n = [&](const char* key) { return Format("%s%d", key, int(i)); };
        ok = ok && PutDef<double>(s, n("ChapterTime"), c.Start) &&
             PutText(s, n("ChapterTitle"), c.Title) && PutText(s, n("ChapterDesc"), c.Description);
        // An end equal to the start is left out, since the loader starts from End = Start. The
        // test is against Start and not 0, so a chapter from 5000 with End 0 does store its 0.
        if (c.End != c.Start)
            ok = ok && s.Put(n("ChapterEndTime"), c.End);
        // Presence of the key stands for HasColor, so colour 0 must be written too and the default
        // rule is not used.
        if (c.HasColor)
            ok = ok && s.Put(n("ChapterColor"), U32(c.Color));
    }
    return ok;
}

// Missing keys are no error: their fields keep the defaults.
bool TMediaInfo::LoadMediaInfo(IMediaInfoSection& s) {
    // Everything is read into a fresh block that replaces this one at the end. A refused load thus
    // changes nothing, and a successful one leaves no old streams or texts behind.
    TMediaInfo b;
    s.Get("ContainerType", b.ContainerType);
    s.Get("Title", b.Title);
    s.Get("Angle", b.Angle);
    s.Get("Camera", b.Camera);
    s.Get("TimeCode", b.TimeCode);
    s.Get("CreationTime", b.CreationTime);
    s.Get("ISRC", b.ISRC);
    s.Get("ContainData", b.ContentFlags);
    I32 videos = 0, audios = 0, chapters = 0;
    s.Get("VideoStreams", videos);
    s.Get("AudioStreams", audios);
    s.Get("ChaptersCount", chapters);
    // Checked before the loops, as each count decides how many records are built from stored data.
    // 1024 streams are accepted, while 1025 or -1 are refused.
    if (videos < 0 || videos > kMaxStoredStreams || audios < 0 || audios > kMaxStoredStreams ||
        chapters < 0 || chapters > kMaxStoredChapters)
        return false;
    for (int i = 0; i < videos; ++i) {
        TVideoStreamInfo v;
        auto n = [&](const char* key) { return Format("%s%d", key, i); };
        GetAs<U32>(s, n("fccHandler"), v.fccHandler);
        s.Get(n("VCodecName"), v.CodecName);
        s.Get(n("VCodec"), v.CodecId);
        s.Get(n("VBitrate"), v.Bitrate);
        s.Get(n("VDuration"), v.Duration);
        if (v.Duration < 0.00001) // older projects
            s.Get(n("Duration"), v.Duration);
        s.Get(n("Width"), v.Width);
        s.Get(n("Height"), v.Height);
        s.Get(n("Framerate"), v.FrameRate);
        s.Get(n("AspectX"), v.AspectX);
        s.Get(n("AspectY"), v.AspectY);
        s.Get(n("FramesCount"), v.FramesCount);
        I32 transparent = 0;
        s.Get(n("HasTransparent"), transparent);
        // Any non-zero state is saved as 1 and loaded as -1, so the field is to be tested against
        // zero and not against 1.
        v.HasTransparent = transparent ? -1 : 0;
        GetAs<U32>(s, n("Flags"), v.Flags);
        // An absent key leaves the initial 2, the very default that PutDef skips for the
        // primaries, transfer and colour space. Changing one side alone would alter the meaning of
        // stored blocks.
        s.Get(n("color_primaries"), v.ColorPrimaries);
        s.Get(n("color_trc"), v.TransferCharacteristic);
        s.Get(n("color_space"), v.ColorSpace);
        s.Get(n("color_range"), v.ColorRange);
        s.Get(n("chroma_sample_location"), v.ChromaSampleLocation);
        TCameraMetaInfo meta;
        if (auto sub = s.OpenSub(n("MetaInfo"), kCameraMetaSectionId))
            LoadCamera(meta, *sub);
        meta.TimeCode.clear(); // the main section's key wins
        // If only the sub-section holds a time code, the result is an empty one.
        s.Get(n("TimeCode"), meta.TimeCode);
        SetCameraMetaInfo(v, meta);
        b.VideoStreams.push_back(std::move(v));
    }
    for (int i = 0; i < audios; ++i) {
        TAudioStreamInfo a;
        auto n = [&](const char* key) { return Format("%s%d", key, i); };
        s.Get(n("LangName"), a.Name);
        s.Get(n("CodecName"), a.CodecName);
        s.Get(n("ACodec"), a.CodecId);
        s.Get(n("Bitrate"), a.Bitrate);
        s.Get(n("Duration"), a.Duration);
        s.Get(n("SampleRate"), a.SampleRate);
        s.Get(n("Channels"), a.Channels);
        s.Get(n("ChannelMask"), a.ChannelMask);
        b.AudioStreams.push_back(std::move(a));
    }
    for (int i = 0; i < chapters; ++i) {
        TChapterInfo c;
        auto n = [&](const char* key) { return Format("%s%d", key, i); };
        s.Get(n("ChapterTime"), c.Start);
        // Set before the read, so that a chapter stored without "ChapterEndTime" ends where it
        // starts: a start of 1000 alone gives 1000 for both.
        c.End = c.Start;
        s.Get(n("ChapterEndTime"), c.End);
        s.Get(n("ChapterTitle"), c.Title);
        s.Get(n("ChapterDesc"), c.Description);
        if (s.Get(n("ChapterColor"), c.Color))
            c.HasColor = true;
        b.Chapters.push_back(std::move(c));
    }
    *this = std::move(b);
    return true;
}

// ---- The section over a property document ----

namespace {

// Every access uses index 0 of a name. The section holds its own reference to the document node,
// so sub-sections can be used independently of the section that opened them.
class CBagSection final : public IMediaInfoSection {
public:
    explicit CBagSection(media::Ref<media::IPropertyBag> bag) : m_bag(std::move(bag)) {}
    bool Put(const std::string& name, std::int32_t value) override {
        return SUCCEEDED(m_bag->PutInt(name, 0, value));
    }
    bool Put(const std::string& name, std::uint32_t value) override {
        return SUCCEEDED(m_bag->PutUInt(name, 0, value));
    }
    bool Put(const std::string& name, std::int64_t value) override {
        return SUCCEEDED(m_bag->PutInt64(name, 0, value));
    }
    bool Put(const std::string& name, std::uint64_t value) override {
        return SUCCEEDED(m_bag->PutUInt64(name, 0, value));
    }
    bool Put(const std::string& name, double value) override {
        return SUCCEEDED(m_bag->PutDouble(name, 0, value));
    }
    bool Put(const std::string& name, const std::string& value) override {
        return SUCCEEDED(m_bag->PutString(name, 0, value));
    }
    bool Get(const std::string& name, std::int32_t& value) override {
        return SUCCEEDED(m_bag->ReadInt(name, 0, value));
    }
    bool Get(const std::string& name, std::uint32_t& value) override {
        return SUCCEEDED(m_bag->ReadUInt(name, 0, value));
    }
    bool Get(const std::string& name, std::int64_t& value) override {
        return SUCCEEDED(m_bag->ReadInt64(name, 0, value));
    }
    bool Get(const std::string& name, std::uint64_t& value) override {
        return SUCCEEDED(m_bag->ReadUInt64(name, 0, value));
    }
    bool Get(const std::string& name, double& value) override {
        return SUCCEEDED(m_bag->ReadDouble(name, 0, value));
    }
    bool Get(const std::string& name, std::string& value) override {
        return SUCCEEDED(m_bag->ReadString(name, 0, value));
    }
    // The section id is ignored here: a child is identified by its name alone, in OpenSub as well.
    std::unique_ptr<IMediaInfoSection> CreateSub(const std::string& name, const char*) override {
        media::Ref<media::IPropertyBag> child;
        // Done before AddChild so that saving again into the same document starts a new child. The
        // result is not checked, because the name may not exist yet.
        m_bag->Remove(name, -1);
        if (FAILED(m_bag->AddChild(name, 0, media::kChildElement, child)))
            return nullptr;
        return std::make_unique<CBagSection>(child);
    }
    std::unique_ptr<IMediaInfoSection> OpenSub(const std::string& name, const char*) override {
        media::Ref<media::IPropertyBag> child;
        if (FAILED(m_bag->GetChild(name, 0, media::kChildElement, child)))
            return nullptr;
        return std::make_unique<CBagSection>(child);
    }

private:
    media::Ref<media::IPropertyBag> m_bag;
};

} // namespace

// A null document gives a null section, so the methods of CBagSection can use m_bag without
// checking it.
std::unique_ptr<IMediaInfoSection> MediaInfoBagSection(media::Ref<media::IPropertyBag> bag) {
    if (!bag)
        return nullptr;
    return std::make_unique<CBagSection>(std::move(bag));
}
