#pragma once
// One medium the player window plays: a media file, a disc, a project served as a media source or a
// voice-over take. It wraps a media-file object, reads its streams and tags once, and derives the
// title and the name the window shows. Reference counted; the collection and the window share it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/filedesc/MediaInfo.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/RefCounted.h"

namespace qc::ui {

// Media types the player treats apart.
constexpr std::int32_t kMediaTypeSwf = 140;
constexpr std::int32_t kMediaTypeDvd = 111;
constexpr std::int32_t kMediaTypeDvdTitleSets = 112;

class CFileDesc2 : public qc::CRefCounted {
public:
    // Makes its own media-file object (null, logged, when it cannot be made).
    CFileDesc2();

    // Opens the medium once: 0 on success, negative on failure; later calls answer the first
    // result whatever path they give.
    int OpenFile(const std::string& path);
    // Switches a disc to another title; the previous one comes back when the switch or the new
    // title's streams fail.
    void SelectTitle(int title);
    // The length (not opened), else the selected video stream's, else the selected audio stream's.
    double GetDuration() const;
    // Puts another media file (a project's source, a wizard's) in place of the own one before
    // opening; it is used as it is, not opened again.
    void SetMediaFile(media::Ref<media::IMediaFile> file);
    media::IMediaFile* GetMediaFile() const { return m_MediaFile.Get(); }
    bool IsDvd() const {
        return m_MediaType == kMediaTypeDvd || m_MediaType == kMediaTypeDvdTitleSets;
    }
    // A tag's text of the tag reader (false when absent or not opened).
    bool FindTag(const std::string& name, std::string* value) const;

    // Events of the media file (dispatch id 1) go to the first listener.
    std::vector<std::function<void(std::int32_t, std::span<media::Value>)>> m_Listeners;

    std::string m_Path;
    std::string m_DisplayName;
    std::string m_Title, m_Artist, m_Album, m_Genre, m_Comment;
    int m_Track = 0;
    int m_Year = 0;
    std::int64_t m_Length = 0;
    double m_TakeSpan = 0, m_TakeSourceLength = 0, m_Start = 0, m_End = 0;
    std::int32_t m_MediaType = 0;
    int m_VideoCount = 0, m_SelectedVideo = 0;
    int m_AudioCount = 0, m_SelectedAudio = 0;
    std::vector<TVideoStreamInfo> m_VideoStreams;
    std::vector<TAudioStreamInfo> m_AudioStreams;
    int m_OpenResult = 0;
    bool m_Opened = false;
    bool m_BeingRecorded = false;
    bool m_Swf = false;
    bool m_TitleSets = false;
    int m_TitleCount = 0, m_CurrentTitle = 0;

protected:
    ~CFileDesc2() override;

private:
    class Sink;
    int ReadStreams();
    int DoOpen(const std::string& path);

    media::Ref<media::IMediaFile> m_MediaFile;
    bool m_OwnFile = false;
    media::Ref<media::IPropertyBag> m_Tags;
    media::Ref<media::IDvdTitles> m_Dvd;
    media::Ref<Sink> m_Sink;
    std::uint32_t m_Cookie = 0;
};

// Longest tag text kept (characters); longer ones end in "...".
constexpr std::size_t kMaxTagChars = 256;

// Bytes that are not UTF-8 become "\xNN" and long texts are cut; then trimmed; when anything is
// left, lower case with the first letter upper case and underscores made spaces ("my_SONG" → "My
// song").
std::string NormalizeTagText(std::string_view text);

// Where the descriptor learns whether a path lies on an optical disc and the disc's label (tests
// put their own in).
using OpticalDiscProbe = std::function<bool(const std::string& path, std::string* label)>;
void SetOpticalDiscProbe(OpticalDiscProbe probe);

} // namespace qc::ui
