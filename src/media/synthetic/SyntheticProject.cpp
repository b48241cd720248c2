/*
 * Builds a playback project whose pictures and sound are computed from frame, row, scene and
 * sample numbers, so a consumer's output can be checked against the same formulas. The project
 * creates its scenes up front and gives each the project-wide number of its first frame. A scene
 * draws the frame last set by SetCurrentTime and reads audio from a position that reads and seeks
 * move. Calls that matter to a check are recorded in the scene's log, which can be fetched through
 * the project.
 */
#include "media/synthetic/SyntheticProject.h"

#include <algorithm>
#include <cmath>

#include "pixel/image/BufferedImage.h"
#include "platform/media/core/Frames.h"

namespace qc {

// Alpha is in the top byte, then the row's low byte, then the frame's low 16 bits. Frame 300, row
// 5, alpha 255 gives 0xFF05012C. Rows repeat after 256 and frames after 65536.
std::uint32_t SyntheticPixel(std::int64_t frame, std::int32_t row, std::uint8_t alpha) {
    return std::uint32_t(alpha) << 24 | std::uint32_t(row & 0xFF) << 16 |
           std::uint32_t((frame >> 8) & 0xFF) << 8 | std::uint32_t(frame & 0xFF);
}

// A ramp that starts 1000 higher for each scene and wraps at 16 bits: scene 2, sample 40000 is
// 42000, which reads as -23536.
std::int16_t SyntheticSample(std::int32_t scene, std::int64_t sample) {
    return static_cast<std::int16_t>(std::uint16_t((1000 * std::int64_t(scene) + sample) & 0xFFFF));
}

namespace synthetic_scenes {

// Scene numbers count from 1, while the project's index counts from 0. The enabled flag is only
// reported: a disabled scene still draws and gives audio when asked.
class CSyntheticScene final : public IPlaybackScene {
public:
    CSyntheticScene(const SyntheticProjectDesc& desc, std::int32_t number, std::int64_t firstFrame)
        : m_spec(desc), m_number(number), m_first(firstFrame) {
        const auto& scene = desc.scenes[std::size_t(number - 1)];
        m_frames = scene.frames;
        m_enabled = scene.enabled;
        // Length in samples per channel: 50 frames at 25 frames per second and 48000 Hz are 96000.
        // Without channels or a frame rate it is 0, so ReadAudio finds nothing to give.
        m_samples = desc.channels > 0 && desc.frameRate > 0
                        ? std::llround(double(m_frames) * desc.sampleRate / desc.frameRate)
                        : 0;
    }

    bool IsEnabled() const override { return m_enabled; }
    std::int32_t GetDuration() const override { return m_frames; }
    bool HasContainer() const override { return true; }
    bool HasDrawableObjects() const override { return true; }
    std::int32_t GetProcessingMode() const override { return m_spec.processingMode; }
    // The log also serves as the scene's state: Render takes its frame from here and counts a
    // negative one as the scene's first.
    void SetCurrentTime(std::int32_t frame, bool) override { log.currentFrame = frame; }
    void CollectObjects(double) override {}
    bool HasObjectsToDraw() const override { return true; }

    void DrawBackground(pixel::CBufferedImage& target, const RECT* rect, bool) override {
        if (rect)
            target.FillRect(rect->left, rect->top, rect->right - rect->left,
                            rect->bottom - rect->top, m_spec.background, nullptr);
        else
            target.Fill(m_spec.background);
        // Only a background of full alpha may mark the picture opaque; otherwise the flag is left
        // as it was.
        if ((m_spec.background >> 24) == 0xFF)
            target.SetOpaque(true);
    }

    void Render(pixel::CBufferedImage& target, double scale, std::int32_t,
                const SceneRenderSwitches& switches) override {
        ++log.renders;
        if (target.TextureId() != -1)
            ++log.texturedRenders;
        log.lastSwitches = switches;
        log.lastScale = scale;
        if (switches.background)
            DrawBackground(target, nullptr, switches.checkerboard);
        // Row by row through the image's own fill, so a picture in video memory is drawn there.
        // The picture covers the project's frame at the drawing scale, at the canvas origin.
        const std::int64_t frame = m_first + std::max(0, log.currentFrame);
        const auto width = std::int32_t(std::lround(m_spec.width * scale));
        const auto height = std::int32_t(std::lround(m_spec.height * scale));
        const POINT origin = target.Origin();
        // Only rows that lie in both the picture and the target are drawn. With an origin of 100,
        // a target height of 50 and a picture height of 120, those are rows 100 to 119.
        const std::int32_t last = std::min(height, origin.y + target.Height());
        for (std::int32_t y = std::max(0, origin.y); y < last; ++y)
            target.FillRect(0, y, width, 1, SyntheticPixel(frame, y, m_spec.alpha), nullptr);
        // This comes after the drawing so that it overrides the opaque mark an opaque background
        // may have set.
        if (switches.markNotOpaque || m_spec.alpha != 0xFF)
            target.SetOpaque(false);
    }

    HRESULT ReadAudio(double ms, media::Ref<media::Object>& sample, double* actualMs) override {
        sample.Reset();
        if (actualMs)
            *actualMs = 0;
        const std::int64_t want = std::llround(ms * m_spec.sampleRate / 1000.0);
        const std::int64_t count = std::min(want, m_samples - m_position);
        // The end of the scene is a success with an empty sample and a length of 0, so callers
        // must look at those and not at the result code. A request that rounds to no samples looks
        // the same.
        if (count <= 0)
            return S_OK;
        const std::size_t channels = std::size_t(m_spec.channels);
        std::vector<std::int16_t> pcm(std::size_t(count) * channels);
        // Each channel of a sample gets the same value, so the ramp depends on time and scene
        // alone.
        for (std::int64_t k = 0; k < count; ++k)
            std::fill_n(pcm.begin() + std::ptrdiff_t(std::size_t(k) * channels), channels,
                        SyntheticSample(m_number, m_position + k));
        media::AudioFormatInfo format;
        format.channels = m_spec.channels;
        format.sampleRate = m_spec.sampleRate;
        // The time stamp counts from the start of the scene, not of the project.
        HRESULT hr =
            media::CreatePcmSample(pcm.data(), pcm.size(), format,
                                   double(m_position) * 1000.0 / m_spec.sampleRate, sample);
        if (FAILED(hr))
            return hr;
        // The position moves only after the sample was created, so a failed read can be repeated
        // from the same place.
        m_position += count;
        if (actualMs)
            *actualMs = double(count) * 1000.0 / m_spec.sampleRate;
        return S_OK;
    }

    void SeekAudio(double ms) override {
        // Clamped to the scene, so a seek past the end makes the next read come back empty and a
        // negative time starts at 0.
        m_position =
            std::clamp<std::int64_t>(std::llround(ms * m_spec.sampleRate / 1000.0), 0, m_samples);
    }
    void ResetObjectsFrameState() override { ++log.resets; }
    void ReleaseObjectCaches() override { ++log.cacheReleases; }
    void ReleaseObjectMedia() override { ++log.mediaReleases; }

    SyntheticSceneLog log;

private:
    SyntheticProjectDesc m_spec;
    std::int32_t m_number;
    std::int64_t m_first;
    std::int32_t m_frames = 0;
    bool m_enabled = true;
    std::int64_t m_samples = 0;
    std::int64_t m_position = 0;
};

} // namespace synthetic_scenes
using namespace synthetic_scenes;

class CSyntheticProject final : public IPlaybackProject {
public:
    explicit CSyntheticProject(const SyntheticProjectDesc& desc) : m_spec(desc) {
        std::int64_t first = 0;
        for (std::size_t i = 0; i < desc.scenes.size(); ++i) {
            m_scenes.push_back(TRef<CSyntheticScene>::Adopt(
                new CSyntheticScene(desc, std::int32_t(i + 1), first)));
            // Disabled scenes count too: scenes of 10, 20 and 5 frames start at project frames 0,
            // 10 and 30.
            first += desc.scenes[i].frames;
        }
    }
    std::int32_t GetFrameWidth() const override { return m_spec.width; }
    std::int32_t GetFrameHeight() const override { return m_spec.height; }
    double GetFrameRate() const override { return m_spec.frameRate; }
    std::int32_t GetAudioSampleRate() const override { return m_spec.sampleRate; }
    std::int32_t GetAudioChannels() const override { return m_spec.channels; }
    std::int32_t GetSceneCount() const override { return std::int32_t(m_scenes.size()); }
    PlaybackSceneRef GetScene(std::int32_t index) override {
        if (index < 0 || index >= GetSceneCount())
            return {};
        return PlaybackSceneRef(m_scenes[std::size_t(index)].Get());
    }
    // The pointer leads into the scene itself, so it shows later calls as they happen and must not
    // be used once the scene is gone.
    const SyntheticSceneLog* Log(std::int32_t index) const {
        if (index < 0 || index >= std::int32_t(m_scenes.size()))
            return nullptr;
        return &m_scenes[std::size_t(index)]->log;
    }

private:
    SyntheticProjectDesc m_spec;
    std::vector<TRef<CSyntheticScene>> m_scenes;
};

PlaybackProjectRef CreateSyntheticProject(const SyntheticProjectDesc& desc) {
    return PlaybackProjectRef::Adopt(new CSyntheticProject(desc));
}

const SyntheticSceneLog* GetSyntheticSceneLog(IPlaybackProject* project, std::int32_t index) {
    // The cast gives null for a null project or one of another class, so callers get null instead
    // of a log.
    auto* synthetic = dynamic_cast<CSyntheticProject*>(project);
    return synthetic ? synthetic->Log(index) : nullptr;
}

} // namespace qc
