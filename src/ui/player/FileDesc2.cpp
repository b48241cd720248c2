/*
 * Opens one medium and turns what the media-file object reports into stream lists, tags and
 * display names. OpenFile lets DoOpen run once; DoOpen recognises the type, has ReadStreams fill
 * the stream lists, then derives the title from tags, file name or disc label and subscribes a
 * Sink for events. A media file given through SetMediaFile has to arrive before that, since
 * nothing is read again afterwards except by SelectTitle, which reruns ReadStreams for another
 * disc title. The disc probe is shared by all descriptors.
 */
#include "ui/player/FileDesc2.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "model/filedesc/FileDesc.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::ui {

namespace {

// Returned by reference so that SetOpticalDiscProbe can replace the shared instance, which is
// built on first use.
OpticalDiscProbe& Probe() {
    static OpticalDiscProbe probe = [](const std::string& path, std::string* label) {
        return IsOnOpticalDisc(path, label);
    };
    return probe;
}

// Skips spaces, then reads digits up to the first other character: " 3/12" gives 3, while "abc"
// and "-5" give 0.
int LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    long long n = 0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        n = n * 10 + (text[i] - '0');
        any = true;
        if (n > 1000000000)
            break;
    }
    return any ? int(n) : 0;
}

// Lower case with the first letter upper case.
std::string Capitalized(std::string_view text) {
    // Works on whole code points, because upper-casing the first byte would break a first letter
    // such as "é", which takes two bytes in UTF-8.
    std::u32string u = qc::text::Utf8ToUtf32(qc::text::ToLower(text));
    if (!u.empty())
        u[0] = qc::text::ToUpper(u[0]);
    return qc::text::Utf32ToUtf8(u);
}

} // namespace

void SetOpticalDiscProbe(OpticalDiscProbe probe) {
    // An empty function brings the default back, so Probe() never yields one that would throw when
    // DoOpen calls it.
    Probe() = probe ? std::move(probe) : [](const std::string& path, std::string* label) {
        return IsOnOpticalDisc(path, label);
    };
}

namespace {

// Bytes that are not UTF-8 shown as "\xNN"; at most kMaxTagChars characters, "..." when cut.
std::string ShownTagText(std::string_view text) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size() && chars < kMaxTagChars;) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the sequence length: 0xC3 >> 5 is 6, so two bytes. Continuation
        // bytes and other impossible leads give 0 and are escaped.
        const std::size_t len = c < 0x80         ? 1
                                : (c >> 5) == 6  ? 2
                                : (c >> 4) == 14 ? 3
                                : (c >> 3) == 30 ? 4
                                                 : 0;
        // The length is checked first because a sequence may be cut off at the end of the text. On
        // failure only one byte is escaped and decoding resumes at the next, so valid text after a
        // bad byte survives.
        if (len && i + len <= text.size() && qc::text::IsValidUtf8(text.substr(i, len))) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            static const char* const kHex = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
        }
        // An escape counts as one character although it adds four to the output.
        ++chars;
        // The dots appear only when input remains, so a text of exactly kMaxTagChars characters is
        // left without them.
        if (chars == kMaxTagChars && i < text.size())
            out += "...";
    }
    return out;
}

} // namespace

std::string NormalizeTagText(std::string_view raw) {
    const std::string shown = ShownTagText(raw);
    const std::string_view text = shown;
    // The view points into the local string, which must outlive it.
    const std::string_view trimmed = qc::text::Trim(text);
    if (trimmed.empty())
        return {};
    std::string out = Capitalized(trimmed);
    // Replacing byte by byte is sound in UTF-8, as "_" never occurs inside a multi-byte sequence.
    for (char& c : out)
        if (c == '_')
            c = ' ';
    return out;
}

// Passes the media file's events to the descriptor's first listener.
class CFileDesc2::Sink final : public media::IEventSink {
public:
    explicit Sink(CFileDesc2* owner) : m_Owner(owner) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IEventSink);
        return Object::Query(iid);
    }
    media::Result Invoke(std::int32_t id, std::span<media::Value> args,
                         std::span<const bool>) override {
        // The owner is null once the descriptor is destroyed, and the first entry may be an empty
        // function; calling that would throw.
        if (m_Owner && id == 1 && !m_Owner->m_Listeners.empty() && m_Owner->m_Listeners.front())
            m_Owner->m_Listeners.front()(id, args);
        return S_OK;
    }
    // Not counted: the descriptor already holds the sink, so a counted reference back would keep
    // both alive forever.
    CFileDesc2* m_Owner;
};

CFileDesc2::CFileDesc2() {
    const media::Result hr = media::create(media::CLSID_MediaFile, m_MediaFile);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        m_MediaFile.Reset();
    }
    m_OwnFile = m_MediaFile != nullptr;
}

CFileDesc2::~CFileDesc2() {
    if (m_Sink) {
        // Cleared before unsubscribing, so an event that still reaches a sink kept elsewhere finds
        // no owner.
        m_Sink->m_Owner = nullptr;
        if (m_MediaFile && m_Cookie)
            (void)m_MediaFile->Unadvise(m_Cookie);
    }
}

void CFileDesc2::SetMediaFile(media::Ref<media::IMediaFile> file) {
    m_MediaFile = std::move(file);
    // Makes DoOpen skip the open command for this file.
    m_OwnFile = false;
}

double CFileDesc2::GetDuration() const {
    if (!m_Opened)
        return double(m_Length);
    // The range check is needed even for the default selection: ReadStreams sets it to 0 with no
    // streams present, and an audio-only file then falls through to the audio duration.
    if (m_SelectedVideo >= 0 && m_SelectedVideo < int(m_VideoStreams.size()))
        return m_VideoStreams[std::size_t(m_SelectedVideo)].Duration;
    if (m_SelectedAudio >= 0 && m_SelectedAudio < int(m_AudioStreams.size()))
        return m_AudioStreams[std::size_t(m_SelectedAudio)].Duration;
    return double(m_Length);
}

bool CFileDesc2::FindTag(const std::string& name, std::string* value) const {
    if (!m_Tags || !m_Tags->Exists(name, 0))
        return false;
    *value = m_Tags->GetString(name, 0, "");
    return true;
}

int CFileDesc2::OpenFile(const std::string& path) {
    if (m_Opened)
        return m_OpenResult;
    // Set before the attempt, so a failed or throwing open is remembered too and not retried.
    m_Opened = true;
    m_Path = path;
    try {
        return DoOpen(path);
    } catch (...) {
        m_OpenResult = -1;
        return -1;
    }
}

int CFileDesc2::DoOpen(const std::string& path) {
    {
        // The inner block closes this stream before the media file opens the same path. "FWS" and
        // "CWS" mark plain and compressed SWF; a file shorter than three bytes is not taken for
        // one.
        std::ifstream in(path, std::ios::binary);
        char head[3] = {};
        if (in && in.read(head, 3) &&
            ((head[0] == 'F' || head[0] == 'C') && head[1] == 'W' && head[2] == 'S'))
            m_Swf = true;
    }
    if (m_Swf) {
        m_MediaType = kMediaTypeSwf;
    } else {
        if (!m_MediaFile)
            return m_OpenResult = -1;
        if (m_OwnFile) {
            media::Ref<media::IPropertyBag> open = media::CreatePropertyBag();
            (void)open->PutInt(media::keys::Operation, 0, 1);
            (void)open->PutInt(media::keys::OperationMode, 0, 1);
            (void)open->PutString(media::keys::FileName, 0, path);
            if (FAILED(m_MediaFile->Command(media::kFileCommandOpen, open.Get(), nullptr)))
                return m_OpenResult = -1;
        }
        if (FAILED(m_MediaFile->GetFileType(&m_MediaType)))
            return m_OpenResult = -1;
    }
    if (IsDvd()) {
        m_TitleSets = m_MediaType == kMediaTypeDvdTitleSets;
        m_Dvd = media::Query<media::IDvdTitles>(static_cast<media::Object*>(m_MediaFile.Get()));
        // Without this interface the title numbers stay 0 and SelectTitle does nothing.
        if (m_Dvd) {
            std::int32_t count = 0;
            std::uint32_t current = 0;
            (void)m_Dvd->GetTitleCount(&count);
            (void)m_Dvd->GetCurrentTitle(&current);
            m_TitleCount = count;
            m_CurrentTitle = int(current);
        }
    }
    if (!m_Swf) {
        // A failure here returns before tags, names and the event subscription are set up.
        m_OpenResult = ReadStreams();
        if (m_OpenResult != 0)
            return m_OpenResult;
        media::Ref<media::Object> tags;
        if (SUCCEEDED(m_MediaFile->GetTags(tags)))
            m_Tags = media::Query<media::IPropertyBag>(tags);
        if (m_Tags) {
            const auto tag = [this](const char* name) { return m_Tags->GetString(name, 0, ""); };
            m_Title = NormalizeTagText(tag("Title"));
            m_Artist = NormalizeTagText(tag("Artist"));
            m_Album = NormalizeTagText(tag("Album"));
            m_Genre = NormalizeTagText(tag("Genre"));
            m_Comment = NormalizeTagText(tag("Comment"));
            m_Track = LeadingNumber(tag("Track"));
            m_Year = LeadingNumber(tag("Date"));
        }
    }
    const std::filesystem::path p(path);
    m_DisplayName = p.filename().string();
    // Only a missing title tag brings in the file name: "my_SONG.mp3" gives "My song".
    if (m_Title.empty())
        m_Title = NormalizeTagText(p.stem().string());
    std::string label;
    // On an optical disc the label replaces even a title found in the tags.
    if (IsDvd() && Probe()(path, &label)) {
        label = NormalizeTagText(label);
        m_Title = label.empty() ? "DVDVideo" : label;
    } else if (m_MediaType == kMediaTypeDvdTitleSets &&
               qc::text::ToLower(p.parent_path().filename().string()) == "video_ts") {
        // Takes the folder above: "FILMS/MY_TRIP/VIDEO_TS/x.ifo" gives "My_trip", with the
        // underscore kept because NormalizeTagText is not used here.
        m_Title = Capitalized(p.parent_path().parent_path().filename().string());
    }
    if (m_MediaFile && !m_Sink) {
        m_Sink = media::MakeRef<Sink>(this);
        if (FAILED(m_MediaFile->Advise(media::IID_IMediaFileEvents, m_Sink.Get(), &m_Cookie)))
            m_Cookie = 0;
    }
    return 0;
}

int CFileDesc2::ReadStreams() {
    m_VideoStreams.clear();
    m_AudioStreams.clear();
    std::int32_t videos = 0, audios = 0;
    (void)m_MediaFile->GetVideoStreamCount(&videos);
    (void)m_MediaFile->GetAudioStreamCount(&audios);
    // One stream without a format fails the whole read; the counts and selections then keep their
    // former values, while the lists hold what was read so far.
    const auto fail = [this] {
        (void)m_MediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
        return -1;
    };
    for (std::int32_t i = 0; i < videos; ++i) {
        (void)m_MediaFile->SelectVideoStream(i);
        // The queries below pass -1 instead of an index, so they depend on the stream having been
        // selected first.
        TVideoStreamInfo s;
        (void)m_MediaFile->GetVideoDuration(-1, &s.Duration);
        media::Ref<media::Object> object;
        (void)m_MediaFile->GetVideoFormat(-1, object);
        const media::Ref<media::IVideoFormat> format = media::Query<media::IVideoFormat>(object);
        if (!format)
            return fail();
        const media::VideoFormatInfo f = format->GetInfo();
        s.CodecName = f.codecName;
        s.CodecId = f.codecId;
        s.Bitrate = f.bitrate;
        s.Width = f.width;
        s.Height = f.height;
        s.FrameRate = f.frameRate;
        s.AspectX = f.aspectX;
        s.AspectY = f.aspectY;
        // Duration is in milliseconds: 25 frames per second over 10000 gives 250. The fraction is
        // dropped.
        s.FramesCount = int(s.FrameRate * s.Duration / 1000.0);
        m_VideoStreams.push_back(std::move(s));
    }
    for (std::int32_t i = 0; i < audios; ++i) {
        (void)m_MediaFile->SelectAudioStream(i);
        TAudioStreamInfo s;
        (void)m_MediaFile->GetAudioDuration(-1, &s.Duration);
        // Numbered from 0. On a disc the language name replaces it, unless the property is missing
        // or is not a string.
        s.Name = "Track " + std::to_string(i);
        if (IsDvd()) {
            media::Value name;
            if (SUCCEEDED(m_MediaFile->GetProperty("LanguageName", name)))
                s.Name = name.AsString().value_or(s.Name);
        }
        media::Ref<media::Object> object;
        (void)m_MediaFile->GetAudioFormat(-1, object);
        const media::Ref<media::IAudioFormat> format = media::Query<media::IAudioFormat>(object);
        if (!format)
            return fail();
        const media::AudioFormatInfo f = format->GetInfo();
        s.CodecName = f.codecName;
        s.CodecId = f.codecId;
        s.Bitrate = f.bitrate;
        s.SampleRate = f.sampleRate;
        s.Channels = f.channels;
        s.ChannelMask = f.channelMask;
        s.Value1 = f.bitsPerSample;
        m_AudioStreams.push_back(std::move(s));
    }
    m_VideoCount = videos;
    m_AudioCount = audios;
    m_SelectedVideo = 0;
    m_SelectedAudio = 0;
    // The loops left the last stream selected, so the media file is brought back in line with the
    // selections of 0.
    if (videos > 0)
        (void)m_MediaFile->SelectVideoStream(0);
    if (audios > 0)
        (void)m_MediaFile->SelectAudioStream(0);
    return 0;
}

void CFileDesc2::SelectTitle(int title) {
    if (title == m_CurrentTitle || !m_Dvd || !m_MediaFile)
        return;
    const int previous = m_CurrentTitle;
    // The streams are read only after the title switch succeeds. If either step fails, the old
    // title is selected and its streams are read again, since ReadStreams has by then cleared the
    // lists.
    if (FAILED(m_Dvd->SelectTitle(std::uint32_t(title))) || ReadStreams() != 0) {
        (void)m_Dvd->SelectTitle(std::uint32_t(previous));
        (void)ReadStreams();
        return;
    }
    // Recorded last, so it keeps naming the old title after a failed switch. A successful one also
    // resets both stream selections to 0 but leaves tags and m_Title alone.
    m_CurrentTitle = title;
}

} // namespace qc::ui
