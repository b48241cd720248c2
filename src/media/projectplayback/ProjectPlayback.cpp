#include "media/projectplayback/ProjectPlayback.h"

#include <algorithm>
#include <thread>

#include "media/containermode/ContainerProcessingMode.h"
#include "model/objects/LayerObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/media/core/Frames.h"

namespace qc {

namespace {

// Drawing mode of exports: frames with their alpha.
constexpr std::int32_t kExportDrawingMode = 2;

// The scene's background as a BGRA pixel: the project's colour and opacity when the scene uses its
// parent's, else its own (colours are 0x00BBGGRR, opacity in percent).
std::uint32_t BackgroundPixel(const project::CSceneSettings& scene) {
    std::uint32_t colour = scene.GetBackgroundColor();
    int level = scene.GetTransparentLevel();
    if (scene.GetUseParentColor())
        if (const project::CProjectSettings* owner = scene.GetProjectSettings()) {
            colour = owner->Values().backgroundColor;
            level = owner->Values().transparentLevel;
        }
    const auto alpha = std::uint32_t(std::clamp(level * 255 / 100, 0, 255));
    return (alpha << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

bool IsDrawable(const CBaseObject* object) {
    return object && object->IsVisible() && !dynamic_cast<const CLayerObject*>(object);
}

class CPlaybackScene final : public IPlaybackScene {
public:
    explicit CPlaybackScene(project::CScene& scene)
        : m_scene(project::SceneHandle::Assign(&scene)) {}

    bool IsEnabled() const override { return m_scene->IsEnabled(); }
    std::int32_t GetDuration() const override { return m_scene->GetDuration(); }
    bool HasContainer() const override { return m_scene->GetContainer() != nullptr; }
    bool HasDrawableObjects() const override {
        CObjectsContainer* container = m_scene->GetContainer();
        if (!container)
            return false;
        const int count = int(container->GetSize());
        for (int i = 0; i < count; ++i)
            if (IsDrawable(container->GetObjectAt(i)))
                return true;
        return false;
    }
    std::int32_t GetProcessingMode() const override {
        return GetContainerProcessingMode(0, m_scene->GetContainer());
    }
    void SetCurrentTime(std::int32_t frame, bool redraw) override {
        if (CObjectsContainer* container = m_scene->GetContainer())
            container->SetCurrentTime(frame, redraw);
    }
    void CollectObjects(double) override {}
    bool HasObjectsToDraw() const override { return HasDrawableObjects(); }
    void DrawBackground(pixel::CBufferedImage& target, const RECT* rect, bool) override {
        const std::uint32_t pixel = BackgroundPixel(*m_scene);
        if (rect)
            target.FillRect(rect->left, rect->top, rect->right - rect->left,
                            rect->bottom - rect->top, pixel, nullptr);
        else
            target.Fill(pixel);
        target.SetOpaque((pixel >> 24) == 0xFF);
    }
    void Render(pixel::CBufferedImage& target, double, std::int32_t,
                const SceneRenderSwitches& switches) override {
        if (switches.background)
            DrawBackground(target, nullptr, switches.checkerboard);
        if (switches.markNotOpaque)
            target.SetOpaque(false);
    }
    HRESULT ReadAudio(double ms, media::Ref<media::Object>& sample, double* actualMs) override {
        sample.Reset();
        if (actualMs)
            *actualMs = 0;
        media::Ref<media::IAudioSample> block = m_scene->ReadAudio(ms);
        if (!block)
            return S_OK;
        const media::AudioFormatInfo format = block->GetFormat();
        const double bytesPerMs = double(format.channels) * 2.0 * format.sampleRate / 1000.0;
        if (actualMs && bytesPerMs > 0)
            *actualMs = double(block->GetSize()) / bytesPerMs;
        sample = media::Ref<media::Object>(block.Get());
        return S_OK;
    }
    void SeekAudio(double ms) override { m_scene->SeekAudio(ms); }
    void ResetObjectsFrameState() override { m_scene->ResetVideoSources(); }
    void ReleaseObjectCaches() override {
        CObjectsContainer* container = m_scene->GetContainer();
        if (!container)
            return;
        const int count = int(container->GetSize());
        for (int i = 0; i < count; ++i)
            if (CBaseObject* object = container->GetObjectAt(i))
                object->ReleaseCaches();
    }

private:
    project::SceneHandle m_scene;
};

class CPlaybackProject final : public IPlaybackProject {
public:
    explicit CPlaybackProject(project::CProject& project)
        : m_project(project::ProjectRef::Assign(&project)) {}

    std::int32_t GetFrameWidth() const override { return m_project->GetWidth(); }
    std::int32_t GetFrameHeight() const override { return m_project->GetHeight(); }
    double GetFrameRate() const override { return m_project->GetFrameRate(); }
    std::int32_t GetAudioSampleRate() const override { return m_project->GetFrequency(); }
    std::int32_t GetAudioChannels() const override { return m_project->GetChannels(); }
    std::int32_t GetSceneCount() const override {
        return std::int32_t(m_project->GetScenes().size());
    }
    PlaybackSceneRef GetScene(std::int32_t index) override {
        if (index < 0 || std::size_t(index) >= m_project->GetScenes().size())
            return {};
        auto* scene =
            dynamic_cast<project::CScene*>(m_project->GetScenes()[std::size_t(index)].Get());
        return scene ? MakePlaybackScene(*scene) : PlaybackSceneRef();
    }

private:
    project::ProjectRef m_project;
};

} // namespace

PlaybackProjectRef MakePlaybackProject(project::CProject& project) {
    return PlaybackProjectRef::Adopt(new CPlaybackProject(project));
}

PlaybackSceneRef MakePlaybackScene(project::CScene& scene) {
    return PlaybackSceneRef::Adopt(new CPlaybackScene(scene));
}

std::int32_t ExportPreparingThreads() {
    return std::max(0, std::int32_t(std::thread::hardware_concurrency()) - 2);
}

HRESULT CreateProjectEmulator(project::CProject& project, project::CScene* scene,
                              media::Ref<CFileEmulator>& emulator) {
    PlaybackProjectRef playback = MakePlaybackProject(project);
    PlaybackSceneRef one = scene ? MakePlaybackScene(*scene) : PlaybackSceneRef();
    HRESULT hr = CreateFileEmulator(playback.Get(), one.Get(), emulator);
    if (FAILED(hr))
        return hr;
    emulator->SetPreparingThreads(ExportPreparingThreads());
    emulator->SetBackgroundDrawingMode(kExportDrawingMode);
    return S_OK;
}

} // namespace qc
