/*
 * Lets the file emulator play a live project without knowing the model's classes. The project
 * adapter makes one scene adapter per scene when it is built; each scene adapter keeps a reference
 * to its scene and forwards the emulator's calls to the scene or its objects container. For a
 * frame, the draw list is rebuilt by CollectObjects before HasObjectsToDraw reads it.
 * CreateProjectEmulator joins the adapters to an emulator and gives it the export defaults, which
 * its callers may then change.
 */
#include "media/projectplayback/ProjectPlayback.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "media/containermode/ContainerProcessingMode.h"
#include "model/objectbase/LayerObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/media/core/Frames.h"

namespace qc {

namespace {

// Drawing mode of exports: frames with their alpha.
constexpr std::int32_t kExportDrawingMode = 2;

// Layer objects never count as something to draw, even when visible, so a scene holding nothing
// but layers is treated as empty.
bool IsDrawable(const CBaseObject* object) {
    return object && object->IsVisible() && !dynamic_cast<const CLayerObject*>(object);
}

// Asks the scene for its container on each call instead of keeping it, as a scene may have none.
// Drawing and collecting then do nothing and the queries answer false, null or 0.
class CPlaybackScene final : public IPlaybackScene {
public:
    explicit CPlaybackScene(project::CScene& scene)
        : m_scene(project::SceneHandle::Assign(&scene)) {}

    // ---- IPlaybackScene
    bool IsEnabled() const override { return m_scene->IsEnabled(); }
    std::int32_t GetDuration() const override { return m_scene->GetDuration(); }
    bool HasContainer() const override { return m_scene->GetContainer() != nullptr; }
    // Looks through all objects of the scene whatever the current time, so it can be true for a
    // scene whose present frame shows nothing; HasObjectsToDraw answers for the frame.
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
    void CollectObjects(double scale) override {
        if (CObjectsContainer* container = m_scene->GetContainer())
            container->RebuildFrameLists(scale);
    }
    bool HasObjectsToDraw() const override {
        CObjectsContainer* container = m_scene->GetContainer();
        if (!container)
            return false;
        // The list is the one left by the last CollectObjects; without that call after a change of
        // time it still describes an earlier frame.
        const auto& list = container->GetDrawList();
        return std::any_of(list.begin(), list.end(), [](const CBaseObject* object) {
            return object && !dynamic_cast<const CLayerObject*>(object);
        });
    }
    void DrawBackground(pixel::CBufferedImage& target, const RECT* rect,
                        bool checkerboard) override {
        if (CObjectsContainer* container = m_scene->GetContainer())
            container->FillSceneBackground(&target, rect, checkerboard);
    }
    void Render(pixel::CBufferedImage& target, double scale, std::int32_t threads,
                const SceneRenderSwitches& switches) override {
        if (CObjectsContainer* container = m_scene->GetContainer())
            container->PrepareObjects(&target, scale, threads, switches.background,
                                      switches.checkerboard, switches.markNotOpaque,
                                      switches.collect, true);
    }
    // S_OK with an empty sample means there is no sound to give, not an error. The outputs are
    // cleared first, so that a caller never sees values of an earlier read.
    HRESULT ReadAudio(double ms, media::Ref<media::Object>& sample, double* actualMs) override {
        sample.Reset();
        if (actualMs)
            *actualMs = 0;
        media::Ref<media::IAudioSample> block = m_scene->ReadAudio(ms);
        if (!block)
            return S_OK;
        const media::AudioFormatInfo format = block->GetFormat();
        // Assumes 16-bit samples, 2 bytes per channel. Stereo at 48000 Hz makes 192 bytes per ms,
        // so a block of 7680 bytes is reported as 40 ms; a zero format leaves the length at 0
        // instead of dividing by it.
        const double bytesPerMs = double(format.channels) * 2.0 * format.sampleRate / 1000.0;
        if (actualMs && bytesPerMs > 0)
            *actualMs = double(block->GetSize()) / bytesPerMs;
        sample = media::Ref<media::Object>(block.Get());
        return S_OK;
    }
    void SeekAudio(double ms) override { m_scene->SeekAudio(ms); }
    // The container's own frame lock: the canvas of the editor takes it for its paints, so a
    // preview frame's collection and drawing are never interleaved with one of those.
    std::recursive_mutex* GetFrameMutex() override {
        CObjectsContainer* container = m_scene->GetContainer();
        return container ? &container->GetFrameMutex() : nullptr;
    }
    // The container's address serves as the identity, so two adapters of one scene give the same
    // group. Casting to one fixed base first matters because an object's bases can lie at
    // different addresses. 0 means no container.
    std::uint64_t GetSeekGroup() override {
        CObjectsContainer* container = m_scene->GetContainer();
        return container ? std::uint64_t(reinterpret_cast<std::uintptr_t>(
                               static_cast<IObjectsContainer*>(container)))
                         : 0;
    }
    void ResetObjectsFrameState() override { m_scene->ResetRuntimeStates(); }
    void ReleaseObjectCaches() override {
        CObjectsContainer* container = m_scene->GetContainer();
        if (!container)
            return;
        const int count = int(container->GetSize());
        for (int i = 0; i < count; ++i)
            if (CBaseObject* object = container->GetObjectAt(i))
                object->ReleaseCaches();
    }
    void ReleaseObjectMedia() override {
        if (CObjectsContainer* container = m_scene->GetContainer()) {
            // Keeps the files from being released while another thread holds the frame lock to
            // collect or paint a frame.
            std::lock_guard lock(container->GetFrameMutex());
            container->ReleaseMediaFiles();
        }
    }

private:
    project::SceneHandle m_scene;
};

class CPlaybackProject final : public IPlaybackProject {
public:
    explicit CPlaybackProject(project::CProject& project)
        : m_project(project::ProjectRef::Assign(&project)) {
        for (const project::SceneRef& each : m_project->GetScenes()) {
            auto* scene = dynamic_cast<project::CScene*>(each.Get());
            // A scene of another type still gets an entry, a null one, so that indices here match
            // those of the project's scene list.
            m_scenes.push_back(scene ? MakePlaybackScene(*scene) : PlaybackSceneRef());
        }
    }

    std::int32_t GetFrameWidth() const override { return m_project->GetWidth(); }
    std::int32_t GetFrameHeight() const override { return m_project->GetHeight(); }
    double GetFrameRate() const override { return m_project->GetFrameRate(); }
    std::int32_t GetAudioSampleRate() const override { return m_project->GetFrequency(); }
    std::int32_t GetAudioChannels() const override { return m_project->GetChannels(); }
    std::int32_t GetSceneCount() const override { return std::int32_t(m_scenes.size()); }
    PlaybackSceneRef GetScene(std::int32_t index) override {
        if (index < 0 || std::size_t(index) >= m_scenes.size())
            return {};
        return m_scenes[std::size_t(index)];
    }
    // The adapter of one of the project's scenes, or null.
    PlaybackSceneRef FindScene(const project::CScene& scene) {
        // Compares by identity and relies on both lists having the same order, so the project's
        // scenes must not be added, removed or moved after this adapter was built.
        for (std::size_t i = 0; i < m_scenes.size(); ++i)
            if (m_project->GetScenes()[i].Get() == &scene)
                return m_scenes[i];
        return {};
    }

private:
    project::ProjectRef m_project;
    std::vector<PlaybackSceneRef> m_scenes;
};

} // namespace

PlaybackProjectRef MakePlaybackProject(project::CProject& project) {
    return PlaybackProjectRef::Adopt(new CPlaybackProject(project));
}

PlaybackSceneRef MakePlaybackScene(project::CScene& scene) {
    return PlaybackSceneRef::Adopt(new CPlaybackScene(scene));
}

std::int32_t ExportPreparingThreads() {
    // The cast to a signed type comes before the subtraction, so small counts go below zero and
    // are raised to 0 instead of wrapping: 8 processors give 6 threads, 1 gives 0, and so does the
    // 0 that hardware_concurrency returns when it cannot tell.
    return std::max(0, std::int32_t(std::thread::hardware_concurrency()) - 2);
}

HRESULT CreateProjectEmulator(project::CProject& project, project::CScene* scene,
                              media::Ref<CFileEmulator>& emulator) {
    auto playback = TRef<CPlaybackProject>::Adopt(new CPlaybackProject(project));
    PlaybackSceneRef one;
    // Prefers the adapter the project already holds, so the emulator meets one object for the
    // scene; a scene outside the project's list gets an adapter of its own.
    if (scene && !(one = playback->FindScene(*scene)))
        one = MakePlaybackScene(*scene);
    HRESULT hr = CreateFileEmulator(playback.Get(), one.Get(), emulator);
    if (FAILED(hr))
        return hr;
    // Set only after creation succeeded, since on failure there may be no emulator to call.
    emulator->SetPreparingThreads(ExportPreparingThreads());
    emulator->SetBackgroundDrawingMode(kExportDrawingMode);
    return S_OK;
}

media::Ref<media::Object> CreateProjectExportSource(project::CProject& project,
                                                    const project::CSceneSettings* scene) {
    // The adapters need a scene they can change, as setting the time and rendering alter its
    // state; the caller's const is therefore cast away.
    auto* one = const_cast<project::CScene*>(dynamic_cast<const project::CScene*>(scene));
    // A scene of an unsupported type must stop here: passed on as null it would mean every enabled
    // scene, and the whole project would be exported instead.
    if (scene && !one)
        return {};
    media::Ref<CFileEmulator> emulator;
    if (FAILED(CreateProjectEmulator(project, one, emulator)))
        return {};
    return media::Ref<media::Object>(static_cast<media::IMediaSource*>(emulator.Get()));
}

} // namespace qc
