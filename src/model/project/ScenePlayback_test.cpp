#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/appparams/AppParameters.h"
#include "base/sysinfo/MemoryStatus.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"

namespace qc::project::testing {
namespace {

// An object that records what play mode asks of it.
class CPlayObject : public objtest::CTestClass<CBaseObject>, public IAudioReader {
public:
    CPlayObject(int classId, std::uint64_t kind, bool sounds)
        : CTestClass(classId, "CPlayObject", kind, 0), m_Sounds(sounds) {}
    double zoom = 0;
    // The -1 differs from a recorded play type, so a test can tell that no reload has happened
    // yet.
    int reloads = -1, resets = 0, inits = 0, cleared = 0;
    bool alignedToScene = false;
    std::vector<std::uint32_t> released;
    bool initFails = false;

    void SetZoom(double z) override { zoom = z; }
    // A single bit, so a test can see that the object's features came back through the caller's
    // variable.
    void CollectUsedFeatures(int, std::uint64_t* features, int) override { *features |= 0x40; }
    bool HasPlayableAudio() const override { return m_Sounds; }
    // The object is its own reader, so calls that the scene makes on the reader end up in the same
    // counters.
    IAudioReader* GetAudioReader() override { return this; }
    void ReloadChangedResources(int type) override { reloads = type; }
    void ResetVideoSource() override { ++resets; }
    void ResetRuntimeState() override { ++runtimeResets; }
    int runtimeResets = 0;
    void ReleaseMediaBuffers(int, std::uint32_t flags) override { released.push_back(flags); }
    // A bit that the fixed video release flags lack, so its presence in a recorded value shows
    // that the object's own flags were added.
    std::uint32_t GetMediaReleaseFlags() const override { return 0x100; }

    bool InitReader(int, int, bool align, bool, int, bool) override {
        ++inits;
        alignedToScene = align;
        return !initFails;
    }
    bool ReadNextBlock(double) override { return true; }
    std::size_t SkipBytes(std::size_t count) override { return count; }
    std::int32_t Seek(double) override { return 0; }
    void ClearBuffers() override { ++cleared; }
    void Close() override {}
    std::size_t GetUsed() const override { return 0; }
    const std::uint8_t* GetCurrentData() const override { return nullptr; }
    int GetSampleRate() const override { return 44100; }
    int GetChannels() const override { return 2; }
    int GetGain() const override { return 32; }

private:
    bool m_Sounds;
};

// A sounding object whose reader always has a block of a steady level buffered.
class CTonePlayObject final : public CPlayObject {
public:
    // 4410 samples, all 1000. GetUsed reports them as 8820 bytes, and since nothing consumes the
    // block, the sound never runs out.
    CTonePlayObject() : CPlayObject(33, 0, true), m_Block(4410, 1000) {}
    std::size_t GetUsed() const override { return m_Block.size() * 2; }
    const std::uint8_t* GetCurrentData() const override {
        return reinterpret_cast<const std::uint8_t*>(m_Block.data());
    }

private:
    std::vector<std::int16_t> m_Block;
};

class CCountingEventor : public CObjectsContainerEventor {
public:
    int events = 0;
    void OnContainerEventEx(int, CBaseObject*, const std::vector<CBaseObject*>*,
                            std::intptr_t) override {
        ++events;
    }
};

// Reports a cancel from the very first question and records each position, which shows whether the
// preparation went on regardless.
class CCancelledProgress : public IProjectProgress {
public:
    std::vector<int> positions;
    void SetPos(int pos) override { positions.push_back(pos); }
    void SetRange(int) override {}
    void SetBase(int) override {}
    void SetStep(double) override {}
    bool IsCancelled() const override { return true; }
};

class ScenePlaybackTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        base::SetAppParameterTable(table);
        project = CProject::CreateNew(nullptr, false);
        project->SetResolution(1920, 1080);
        scene = CScene::CreateEmpty(project.Get(), 0);
        project->AddScene(scene);
    }
    void TearDown() override {
        // The table points into this fixture, so it is taken out before the fixture is destroyed.
        // The memory source is reset for the same reason of not reaching into the next test.
        base::SetAppParameterTable(nullptr);
        sysinfo::SetMemoryStatusSource(nullptr);
        ProjectTest::TearDown();
    }
    CPlayObject* Add(int classId, std::uint64_t kind, bool sounds, int start, int duration) {
        auto* object = new CPlayObject(classId, kind, sounds);
        // Takes over the reference from new and gives it up on return. The plain pointer handed
        // back stays valid because the container holds the object.
        ObjectRef hold = ObjectRef::Attach(object);
        EXPECT_TRUE(scene->GetContainer()->Add(object));
        object->SetStartAndDuration(start, duration);
        return object;
    }

    // The table entries point at these fields: a test changes a parameter by assigning one, and
    // sees what the scene wrote by reading it.
    std::int32_t preview = 1, exportPrepared = 1, endToStart = 0;
    base::AppParameterEntry table[4] = {
        {base::kAppParamBool, "PrepareForPreview", &preview, 1},
        {base::kAppParamBool, "PrepareForExport", &exportPrepared, 1},
        {base::kAppParamBool, "SceneEndToStart", &endToStart, 0},
        {}};
    ProjectRef project;
    SceneHandle scene;
};

// Follows one export from begin to end. The active object starts at 50 and the cursor stands at
// 70, so the local time to be restored is 20.
TEST_F(ScenePlaybackTest, PlayModeSavesTheEditingStateAndGivesItBack) {
    CObjectsContainer& container = *scene->GetContainer();
    CPlayObject* first = Add(kClassAudio, 0x8000025, true, 0, 100);
    CPlayObject* hidden = Add(kClassAudio, 0x8000025, true, 0, 100);
    // It has sound but is not visible, so its reader must not be started.
    hidden->SetVisible(false);
    CPlayObject* silent = Add(1, 0x800002F, false, 50, 100);
    CCountingEventor eventor;
    container.SetEventor(&eventor);
    container.SetNotify(true);
    container.SetActiveObject(silent, false, false);
    container.SetCurrentTime(70, false);

    std::uint64_t features = 0;
    EXPECT_EQ(scene->BeginPlayMode(kPlayExport, nullptr, &features, nullptr), 1);
    EXPECT_TRUE(scene->IsInPlayMode());
    EXPECT_EQ(features, 0x40u);
    EXPECT_EQ(container.GetContainerMode(), 2);
    EXPECT_EQ(container.GetActiveObject(), nullptr);
    // The cursor was at 70; a saved play starts from the beginning of the scene.
    EXPECT_EQ(container.GetCurrentTime(), 0);
    EXPECT_FALSE(container.IsNotifying());
    EXPECT_EQ(container.GetEventor(), nullptr);
    // The object that was open stays known by its id while it is put away.
    EXPECT_EQ(container.GetRememberedObjectId(), silent->GetObjectId());
    // Only the visible sounding object's reader plays, aligned to the scene.
    EXPECT_EQ(first->inits, 1);
    EXPECT_TRUE(first->alignedToScene);
    EXPECT_EQ(hidden->inits, 0);
    EXPECT_EQ(scene->GetMixMode(), 0);
    EXPECT_EQ(first->zoom, 1.0);

    EXPECT_EQ(scene->ReloadChangedResources(kPlayExport), 1);
    EXPECT_EQ(first->reloads, kPlayExport);
    // The one clear comes from the end of the play, which empties each reader before dropping it.
    EXPECT_EQ(first->cleared, 1);
    EXPECT_EQ(container.GetActiveObject(), silent);
    EXPECT_EQ(container.GetLocalTime(), 20);
    EXPECT_EQ(container.GetEventor(), &eventor);
    EXPECT_TRUE(container.IsNotifying());
    EXPECT_EQ(container.GetContainerMode(), 0);
    EXPECT_EQ(container.GetRememberedObjectId(), -1);
    EXPECT_FALSE(scene->IsInPlayMode());
}

// The play begins with the cursor at 40 and stops at 90. With the setting at 0 the cursor stays at
// 90, and with 1 it returns to 40.
TEST_F(ScenePlaybackTest, PreviewInTheSceneWindowKeepsItsTimeOnlyWithSceneEndToStart) {
    CObjectsContainer& container = *scene->GetContainer();
    Add(1, 0x800002F, false, 0, 100);
    for (int endToStartSetting : {0, 1}) {
        endToStart = endToStartSetting;
        container.SetCurrentTime(40, false);
        scene->BeginPlayMode(kPlayScenePreview, nullptr, nullptr, nullptr);
        EXPECT_EQ(container.GetContainerMode(), 1);
        container.SetCurrentTime(90, false); // where the preview stopped
        scene->ReloadChangedResources(kPlayScenePreview);
        EXPECT_EQ(container.GetCurrentTime(), endToStartSetting ? 40 : 90);
    }
    // Playback started by the main window neither saves nor restores the editing state.
    container.SetCurrentTime(40, false);
    scene->BeginPlayMode(kPlaySceneWindow, nullptr, nullptr, nullptr);
    EXPECT_EQ(container.GetContainerMode(), 0);
    EXPECT_EQ(container.GetCurrentTime(), 40);
}

// The scene window's preview stops after the export has begun its play of the scene (the editor
// page hides as the export tab opens): the export keeps its sound readers and play state, and its
// own end gives them back.
TEST_F(ScenePlaybackTest, ALateEndOfTheScenePreviewLeavesTheExportsPlayAlone) {
    // The plain test object has no sound data, so it could not show whether the mix went silent.
    // The steady tone can.
    auto* clip = new CTonePlayObject();
    ObjectRef hold = ObjectRef::Attach(clip);
    ASSERT_TRUE(scene->GetContainer()->Add(clip));
    clip->SetStartAndDuration(0, 100);
    // The loudest sample of a block of the scene's sound (0 for silence or no block).
    const auto level = [&] {
        const media::Ref<media::IAudioSample> block = scene->ReadAudio(40);
        if (!block)
            return 0;
        const auto* pcm = reinterpret_cast<const std::int16_t*>(block->GetData());
        int loudest = 0;
        // The block size is in bytes and a sample takes two, hence the halving.
        for (std::size_t i = 0; i < block->GetSize() / 2; ++i)
            loudest = std::max(loudest, std::abs(int(pcm[i])));
        return loudest;
    };
    for (const int preview : {int(kPlayScenePreview), int(kPlaySceneWindow)}) {
        SCOPED_TRACE(preview);
        for (const int later : {int(kPlayExport), int(kPlayCurrentScene), int(kPlayVoiceOver)}) {
            SCOPED_TRACE(later);
            // The same clip goes through all six pairs of plays, so its count starts again for
            // each one.
            clip->cleared = 0;
            scene->BeginPlayMode(preview, nullptr, nullptr, nullptr);
            scene->BeginPlayMode(later, nullptr, nullptr, nullptr);
            // The late end: the later play already owns the scene, so this call must return before
            // it touches the readers.
            scene->ReloadChangedResources(preview);
            EXPECT_EQ(clip->cleared, 0);
            EXPECT_TRUE(scene->IsInPlayMode());
            // The tone's samples are 1000 and silence is 0, so 500 tells them apart without
            // depending on the exact gain of the mix.
            EXPECT_GT(level(), 500) << "the export's sound went silent";
            scene->ReloadChangedResources(later);
            EXPECT_EQ(clip->cleared, 1);
            EXPECT_FALSE(scene->IsInPlayMode());
            EXPECT_EQ(level(), 0);
        }
    }
    // The scene window's own two ends still end each other's play.
    scene->BeginPlayMode(kPlayScenePreview, nullptr, nullptr, nullptr);
    // Begun as one window type and ended as the other. Both count as the scene window's play, so
    // the guard for a later play does not apply.
    scene->ReloadChangedResources(kPlaySceneWindow);
    EXPECT_FALSE(scene->IsInPlayMode());
}

// Covers each way to the zoom factor: reduced, not reduced because the target has no more lines
// than the quality, no valid quality, and export.
TEST_F(ScenePlaybackTest, ObjectsGetTheZoomOfThePreviewQuality) {
    CPlayObject* object = Add(1, 0x800002F, false, 0, 10);
    class CCanvas : public IPlaybackCanvas {
    public:
        double GetZoom() const override { return 0.5; }
        // The height of 960 lies between the 480 lines of quality 4 and the 1080 of quality 6. The
        // first therefore halves the canvas zoom of 0.5 to 0.25, and the second leaves it at 0.5.
        SIZE GetClientSize() const override { return {1280, 960}; }
        POINT GetScrollPosition() const override { return {0, 0}; }
        void SetPaintMode(int) override {}
    } canvas;
    PlaybackViewContext view;
    view.canvas = &canvas;
    struct Case {
        int quality, type;
        double zoom;
    } cases[] = {
        {4, kPlayCurrentScene, 480.0 / 1080}, // 480 lines of a 1080-line project
        {6, kPlayWholeProject, 1.0},          // 1080 lines: not above the project
        {0, kPlayVoiceOver, 1.0},             // no quality set
        {9, kPlayCurrentScene, 1.0},          // out of range
        {4, kPlayScenePreview, 0.5 * 480 / 960},
        {6, kPlaySceneWindow, 0.5},
        {4, kPlayExport, 1.0},
    };
    for (const Case& c : cases) {
        project->SetPreviewQuality(c.quality);
        scene->BeginPlayMode(c.type, &view, nullptr, nullptr);
        EXPECT_DOUBLE_EQ(object->zoom, c.zoom) << c.quality << " " << c.type;
        // Each case ends its play, so the next one saves a normal editing state and not that of a
        // play still running.
        scene->ReloadChangedResources(c.type);
    }
}

TEST_F(ScenePlaybackTest, CancelledPreparationTurnsThePreparationSettingsOff) {
    Add(1, 0x800002F, false, 0, 10);
    Add(1, 0x800002F, false, 0, 10);
    CCancelledProgress progress;
    scene->BeginPlayMode(kPlayCurrentScene, nullptr, nullptr, &progress);
    // With two objects the positions are 100 * 1 / 2 and 100 * 2 / 2. The second one shows that a
    // cancel at the first object did not stop the loop.
    EXPECT_EQ(progress.positions, (std::vector<int>{50, 100}));
    // Both fields began at 1 and were written through the settings table.
    EXPECT_EQ(preview, 0);
    EXPECT_EQ(exportPrepared, 0);
}

TEST_F(ScenePlaybackTest, ExportResetsVideoSourcesOnEntryAndExit) {
    CPlayObject* video = Add(kClassVideo, 0x8020025, false, 0, 10);
    CPlayObject* audio = Add(kClassAudio, 0x8000025, false, 0, 10);
    scene->BeginPlayMode(kPlayExport, nullptr, nullptr, nullptr);
    scene->ReloadChangedResources(kPlayExport);
    // One reset on entering the export and one on leaving it. The play of the current scene
    // further down adds none, so the count stays at 2.
    EXPECT_EQ(video->resets, 2);
    EXPECT_EQ(audio->resets, 0);
    scene->BeginPlayMode(kPlayCurrentScene, nullptr, nullptr, nullptr);
    scene->ReloadChangedResources(kPlayCurrentScene);
    EXPECT_EQ(video->resets, 2);
}

TEST_F(ScenePlaybackTest, RuntimeResetReachesEveryObjectAndChild) {
    CPlayObject* video = Add(kClassVideo, 0x8020025, false, 0, 10);
    CPlayObject* audio = Add(kClassAudio, 0x8000025, false, 0, 10);
    auto* child = new CPlayObject(1608, 0x100A, false);
    video->AddChild(child);
    // Gives up the reference from new; the parent keeps the child alive, so the pointer can still
    // be read below.
    child->Release();
    scene->ResetRuntimeStates();
    EXPECT_EQ(video->resets, 1) << "video sources as before";
    // The video source reset goes by class id, so the audio object gets only the runtime reset.
    EXPECT_EQ(audio->resets, 0);
    EXPECT_EQ(video->runtimeResets, 1);
    EXPECT_EQ(audio->runtimeResets, 1);
    EXPECT_EQ(child->runtimeResets, 1) << "effects are children of their objects";
}

TEST_F(ScenePlaybackTest, PlayModeCopiesTheProjectDocuments) {
    for (int i = 0; i < 3; ++i)
        project->PlaybackDocument(i) = media::CreatePropertyBag();
    scene->BeginPlayMode(kPlayExport, nullptr, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scene->GetPlaybackDocument(i).Get(), project->PlaybackDocument(i).Get());
    scene->ReloadChangedResources(kPlayExport);
    // The end of the play empties the first slot alone, and the others keep their document for the
    // next play.
    EXPECT_FALSE(scene->GetPlaybackDocument(0));
    EXPECT_TRUE(scene->GetPlaybackDocument(1));
}

// Memory that stays low for a number of checks, then suffices.
void LowMemoryFor(int checks) {
    // The counter is shared, so copies of the function that holds it still count down together.
    auto left = std::make_shared<int>(checks);
    sysinfo::SetMemoryStatusSource([left]() -> std::optional<sysinfo::MemoryStatus> {
        sysinfo::MemoryStatus s;
        s.ullTotalVirtual = 64ull << 30;
        // Counts reads of the status, not releases. One threshold check reads it twice, for the
        // total size and again inside IsLowMemory, so a count of 1 is used up by the first read
        // and the second already finds 8 GiB.
        s.ullAvailVirtual = s.ullAvailPageFile = (*left)-- > 0 ? (100ull << 20) : (8ull << 30);
        return s;
    });
}

// With the cursor at 100 the distances are 400 for far, 100 - 90 + 1 = 11 for near, and 0 for
// onScreen, which runs from 95 to 105.
TEST_F(ScenePlaybackTest, LowMemoryReliefReleasesTheFarthestObjectsFirst) {
    CObjectsContainer& container = *scene->GetContainer();
    CPlayObject* far = Add(kClassVideo, 0x8020025, false, 500, 10);
    CPlayObject* near = Add(kClassAudio, 0x8000025, false, 0, 90);
    CPlayObject* onScreen = Add(kClassVideo, 0x8020025, false, 95, 10);
    container.SetCurrentTime(100, false);

    LowMemoryFor(1); // one release frees enough
    scene->ReleaseMediaCaches(true, true);
    EXPECT_EQ(far->released, (std::vector<std::uint32_t>{0x10007}));
    EXPECT_TRUE(near->released.empty());

    LowMemoryFor(10); // never enough: every object away from the cursor, none on screen
    scene->ReleaseMediaCaches(true, true);
    EXPECT_EQ(near->released, (std::vector<std::uint32_t>{0x10117}));
    EXPECT_TRUE(onScreen->released.empty());

    // Not current and not playing: everything at once, video with its own flags.
    scene->ReleaseMediaCaches(false, true);
    // The fixed flags 0x10007 joined with the object's own 0x100. Releases by distance leave the
    // extra bit out.
    EXPECT_EQ(onScreen->released, (std::vector<std::uint32_t>{0x10107}));
    // One release in each of the three calls: far is the most distant object in the first two, and
    // the last call spares nothing.
    EXPECT_EQ(far->released.size(), 3u);
}

} // namespace
} // namespace qc::project::testing
