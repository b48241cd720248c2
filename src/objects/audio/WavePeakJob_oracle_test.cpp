// The peaks a caching worker computes for an audio object equal those of `qcscene waveform` (the
// object's own waveform pass) for the same sox-made file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "TestEnvironment.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceVideo.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/WavePeakJob.h"
#include "objects/video/VideoObject.h"
#include "platform/media/reader/TestClips.h"

namespace qc {
namespace {

using namespace qc::project;
using qc::test::RunCommand;

std::vector<std::int16_t> ReadPeaks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> peaks(bytes.size() / 2);
    for (std::size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
    return peaks;
}

// The scene tool's peaks of a 48 kHz stereo file (the object's own waveform pass).
std::vector<std::int16_t> ToolPeaks(const std::string& wav, const std::string& out) {
    auto run = RunCommand({(qc::test::BinaryDir() / "tools/qcscene/qcscene").string(), "waveform",
                           "--src", wav, "--rate", "48000", "--channels", "2", "--out", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadPeaks(out);
}

// A 25 fps project of 48 kHz stereo sound with one scene.
struct PeakProject {
    PeakProject() {
        InstallSceneFactory();
        project = CProject::CreateNew(nullptr, false);
        project->GetMetaTagsBlock().frameRate = 25;
        project->GetMetaTagsBlock().sampleRate = 48000;
        project->GetMetaTagsBlock().channels = 2;
        project->UpdateAudioFormat();
        scene = CScene::Create(project.Get(), nullptr, 0);
    }
    ProjectRef project;
    SceneHandle scene;
};

// The object's peaks computed by two caching workers; true once they were queued.
bool ComputeByWorkers(CBaseObject* object) {
    CRenderingThreads threads;
    audio::InstallObjectWavePeakJobs(threads);
    if (!threads.QueueWavePeak(object))
        return false;
    EXPECT_EQ(threads.StartCachingThreads(2), 1);
    while (!threads.IsIdle())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threads.StopCachingThreads();
    return true;
}

TEST(WavePeakJobOracle, WorkerPeaksEqualTheObjectsWaveformPass) {
    QC_REQUIRE_TOOL("sox");
    const std::string wav = (qc::test::TestRoot() / "a.wav").string();
    const std::string out = (qc::test::TestRoot() / "a.peaks").string();
    ASSERT_EQ(RunCommand({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "3",
                          "sine", "440"})
                  .exitCode,
              0);
    const std::vector<std::int16_t> expected = ToolPeaks(wav, out);
    ASSERT_FALSE(expected.empty());

    // The same object in a project of the same format, its peaks computed by a caching worker.
    PeakProject p;
    SceneHandle& scene = p.scene;
    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
    ASSERT_TRUE(audio->LoadFromFile(wav));
    auto* object = new CAudioObject();
    ObjectRef hold = ObjectRef::Attach(object);
    scene->GetContainer()->Add(object);
    const int frames = int(std::ceil(audio->GetDuration() * 25 / 1000.0));
    scene->SetDuration(frames, false, nullptr);
    object->SetStartAndDuration(0, frames);
    object->SetResource(0, ResourceRef(audio.Get()));

    ASSERT_TRUE(ComputeByWorkers(object));

    const auto& cache = object->GetWaveformRecord();
    ASSERT_EQ(std::size_t(cache.Count), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cache.Peaks.Data()));
}

// A video object's sound: its peaks come from the object's own reader (a re-opened video object
// answers no reader) and equal those of the same samples in a WAV file.
TEST(WavePeakJobOracle, AVideoObjectsPeaksAreItsSoundsPeaks) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip =
        media::testclips::Make(
            "av.mkv",
            {media::testclips::TestSource(160, 120, 25, 3), media::testclips::SineSource(48000, 3)},
            {"-ac", "2", "-c:v", "ffv1", "-c:a", "pcm_s16le"})
            .string();
    ASSERT_FALSE(clip.empty());
    const std::string wav = (qc::test::TestRoot() / "av.wav").string();
    const std::string out = (qc::test::TestRoot() / "av.peaks").string();
    ASSERT_EQ(RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i", clip, "-vn",
                          "-c:a", "pcm_s16le", wav})
                  .exitCode,
              0);
    const std::vector<std::int16_t> expected = ToolPeaks(wav, out);
    ASSERT_FALSE(expected.empty());

    PeakProject p;
    SceneHandle& scene = p.scene;
    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    ASSERT_TRUE(resource->LoadFromFile(clip, false));
    auto* object = new CVideoObject();
    ObjectRef hold = ObjectRef::Attach(object);
    scene->GetContainer()->Add(object);
    scene->SetDuration(75, false, nullptr);
    object->SetStartAndDuration(0, 75, false);
    object->SetResource(0, ResourceRef(resource.Get()));
    object->ReOpenSourceFile(1);

    ASSERT_TRUE(ComputeByWorkers(object));

    auto* cache = dynamic_cast<audio::WaveformCache*>(object->GetWaveformCache());
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(std::size_t(cache->Count), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cache->Peaks.Data()));
    EXPECT_EQ(cache->Progress.load(), 100);
}

} // namespace
} // namespace qc
