// The media objects' peak commands through the caching workers: what is queued, what the worker
// computes into the live object, and how failures, stops and owner tags come out.
#include "objects/audio/WavePeakJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "TestEnvironment.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/AudioTestSupport.h"

namespace qc {
namespace {

using namespace qc::project;

using qc::test::WriteWav;

// One second of sound in a scene of 25 frames at 25 fps, with one audio object ready to be queued.
// Tests either call CacheThreadFunc on their own thread, so results can be checked right after it
// returns, or start a real worker.
class WavePeakJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallSceneFactory();
        project = CProject::CreateNew(nullptr, false);
        project->GetMetaTagsBlock().frameRate = 25;
        project->GetMetaTagsBlock().sampleRate = 48000;
        project->GetMetaTagsBlock().channels = 2;
        project->UpdateAudioFormat();
        scene = CScene::Create(project.Get(), nullptr, 0);
        scene->SetDuration(25, false, nullptr);
        audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
        ASSERT_TRUE(audio->LoadFromFile(WriteWav("job.wav", 48000, 2, 1.0)));
        object = AddObject();
        audio::InstallObjectWavePeakJobs(threads);
    }
    CAudioObject* AddObject() {
        auto* made = new CAudioObject();
        // Takes over the reference from new, so the raw pointers the tests use stay valid until
        // the fixture goes.
        held.push_back(ObjectRef::Attach(made));
        scene->GetContainer()->Add(made);
        made->SetStartAndDuration(0, 25);
        made->SetResource(0, ResourceRef(audio.Get()));
        // Starts shown, so that a job that hides the waveform can be told from one that leaves it
        // alone.
        made->GetWaveform().Show = 1;
        return made;
    }
    audio::WaveformCache& Cache(CAudioObject* o) { return o->GetWaveformRecord(); }

    ProjectRef project;
    SceneHandle scene;
    std::shared_ptr<CResourceLibrary> library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    MyMem::TRefPtr<CResourceAudio> audio;
    std::vector<ObjectRef> held;
    CAudioObject* object = nullptr;
    // Declared last and so destroyed first, while the objects, scene and project its commands may
    // refer to still exist.
    CRenderingThreads threads;
};

TEST_F(WavePeakJobTest, PeaksOfTheCopyReachTheLiveObject) {
    Cache(object).Dirty = 1; // the object's audio changed since its last waveform
    ASSERT_TRUE(threads.QueueWavePeak(object));
    EXPECT_EQ(Cache(object).Dirty.load(), 0);    // queueing lets the cache take copies again
    EXPECT_FALSE(threads.QueueWavePeak(object)); // an equal command is queued
    threads.CacheThreadFunc(nullptr);
    const auto& cache = Cache(object);
    // 1 s of 48 kHz stereo in blocks of 278 frames.
    EXPECT_EQ(cache.Count, 2 * (48000 / 278));
    // The division above drops the unfinished block: 48000 frames give 172 whole blocks with 184
    // frames left over, so the count is 344.
    EXPECT_EQ(cache.Count, cache.Total);
    EXPECT_EQ(cache.PeakJobs.load(), 0);
    EXPECT_EQ(cache.Progress.load(), 100);
    EXPECT_EQ(object->GetWaveform().Show, 1);
    {
        // The inner scope releases the flags lock before the second command is queued and run.
        std::lock_guard lock(threads.FlagsLock());
        EXPECT_TRUE(threads.EditorUpdated());
        EXPECT_FALSE(threads.SourcePaneUpdated());
        // Cleared so that the check at the end shows that the pane's command did not set it again.
        threads.EditorUpdated() = false;
    }
    // The source pane's object (its host name, in any case) sets the other flag.
    CAudioObject* pane = AddObject();
    pane->SetHostName("sourcepane");
    ASSERT_TRUE(threads.QueueWavePeak(pane));
    threads.CacheThreadFunc(nullptr);
    EXPECT_EQ(Cache(pane).Count, cache.Count);
    std::lock_guard lock(threads.FlagsLock());
    EXPECT_TRUE(threads.SourcePaneUpdated());
    EXPECT_FALSE(threads.EditorUpdated());
}

TEST_F(WavePeakJobTest, RequestsClimbFromAudioEffectsAndSkipWhatCannotRun) {
    auto* effect = new CBaseObject();
    effect->AddKindFlags(kObjAudioEffect);
    effect->SetObjectId(4242);
    object->AddChild(effect);
    // The parent keeps the child alive, so the reference from new is given up here and effect
    // stays usable.
    effect->Release();
    object->m_AudioTrack = 0;
    ASSERT_TRUE(threads.QueueWavePeak(effect));
    // The command reads the media object's resource and track.
    auto resource = threads.GetResourceSide(audio.Get());
    // The request named the effect, yet the command must carry the resource and track of its
    // parent.
    EXPECT_TRUE(threads.GetCommandQueue().AnyOf([&](const CThreadCommand& c) {
        return c.m_Kind == kCommandWavePeak && c.m_Resource == resource && c.m_Track == 0;
    }));
    // Emptied so that the size check below counts only what the three refused objects would have
    // queued.
    threads.GetCommandQueue().Clear();

    CAudioObject* bare = AddObject();
    bare->SetResource(0, ResourceRef());
    CAudioObject* noTrack = AddObject();
    noTrack->m_AudioTrack = -1;
    CAudioObject* running = AddObject();
    // Set by hand to look like a running command; no command will lower it, so the test resets it
    // at the end.
    Cache(running).PeakJobs = 1;
    for (CAudioObject* o : {bare, noTrack, running})
        EXPECT_FALSE(threads.QueueWavePeak(o));
    EXPECT_EQ(threads.GetCommandQueue().Size(), 0u);
    Cache(running).PeakJobs = 0;
}

TEST_F(WavePeakJobTest, ProjectWithoutChannelsHidesTheWaveform) {
    ASSERT_TRUE(threads.QueueWavePeak(object));
    // Changed after queueing on purpose: the command holds the project itself, not a copy of its
    // settings, so Compute sees 0 channels and returns with nothing done. The waveform is then
    // hidden, and the running count must still return to 0.
    project->GetMetaTagsBlock().channels = 0;
    project->UpdateAudioFormat();
    threads.CacheThreadFunc(nullptr);
    EXPECT_EQ(Cache(object).Count, 0);
    EXPECT_EQ(object->GetWaveform().Show, 0);
    EXPECT_EQ(Cache(object).PeakJobs.load(), 0);
}

TEST_F(WavePeakJobTest, StopWhilePausedEndsWithinOneWaitStep) {
    // Paused before the worker starts, so Compute is sure to reach its wait loop instead of
    // finishing the peaks.
    threads.PauseWaveforms();
    ASSERT_TRUE(threads.QueueWavePeak(object));
    ASSERT_EQ(threads.StartCachingThreads(1), 1);
    // Waits until the command has left the queue and counts as running; a stop sent earlier could
    // find it still queued and would not test the wait.
    while (threads.GetCommandQueue().Size() != 0 || Cache(object).PeakJobs.load() == 0)
        std::this_thread::yield();
    const auto begin = std::chrono::steady_clock::now();
    threads.StopCachingThreads();
    // The wait loop looks at the stop word every 100 ms, so one second leaves ample room for a
    // slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1000));
    // Stopped, not failed: the waveform stays shown and nothing was computed.
    EXPECT_EQ(object->GetWaveform().Show, 1);
    EXPECT_EQ(Cache(object).Count, 0);
    EXPECT_EQ(Cache(object).PeakJobs.load(), 0);
    threads.ResumeWaveforms();
}

} // namespace
} // namespace qc
