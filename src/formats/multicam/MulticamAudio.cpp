// The sync by sound over the cameras' files: each camera's audio track decoded at 8000 Hz mono and
// searched by cross-correlation.
#include <map>

#include "base/audiosync/AudioFileSource.h"
#include "formats/multicam/ResourceMulticam.h"
#include "platform/win/Log.h"

namespace qc::formats {

namespace {

// Keeps one decoded source per camera index for the life of the search, so Open has to succeed for
// an index before Length or FindOffset can use it; for an unopened index they answer 0 and no
// offset.
class CFileAudioSearch : public IMulticamAudioSearch {
public:
    bool Open(std::size_t index, const CResourceVideo& video, std::int32_t track) override {
        std::string error;
        auto source = OpenAudioFileSource(video.m_strCachedFile, &error, track < 0 ? 0 : track);
        if (!source) {
            QC_LOG_WARNING("Multicam sync: %s", error.c_str());
            return false;
        }
        // Opening an index again replaces and frees its earlier source.
        m_Sources[index] = std::move(source);
        return true;
    }
    double Length(std::size_t index) override {
        const auto found = m_Sources.find(index);
        return found == m_Sources.end() ? 0.0 : found->second->GetDuration();
    }
    std::optional<double> FindOffset(std::size_t a, std::size_t b, bool thorough) override {
        const auto first = m_Sources.find(a), second = m_Sources.find(b);
        if (first == m_Sources.end() || second == m_Sources.end())
            return std::nullopt;
        // The same sources serve many pair searches, so both are rewound first; otherwise a search
        // would start where the previous one stopped reading.
        first->second->SeekAudio(0);
        second->second->SeekAudio(0);
        const AudioSyncResult result =
            SyncSourcesByAudio(thorough, *first->second, *second->second, {});
        // A search without a match gives an empty result, which keeps it apart from a real offset
        // of 0.
        if (!result.found)
            return std::nullopt;
        return result.offsetMs;
    }

private:
    std::map<std::size_t, std::unique_ptr<IAudioSyncSource>> m_Sources;
};

} // namespace

std::unique_ptr<IMulticamAudioSearch> MakeFileAudioSearch() {
    return std::make_unique<CFileAudioSearch>();
}

} // namespace qc::formats
