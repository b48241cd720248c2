// The waveform file converter's events and its runs with the conversion replaced: progress shown
// at most 100 %, the error codes that stop it, the peak of a sox-made sine, the nested request
// that stops a running conversion and leaves no WAV, the reused WAV, the refused MD5 names.
#include "ui/timeline/WAVFileConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TestEnvironment.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/media/core/Frames.h"

namespace {

using namespace qc;
using namespace qc::timeline;
using namespace qc::project;

// An audio object (class 32) over a source descriptor with one audio stream.
class CFakeAudio : public objtest::CTestDrawable, public IMediaFileOwner {
public:
    // One audio stream is the least a conversion accepts; the refusal test lowers this count to 0
    // and expects no run.
    CFakeAudio() {
        SetClassId(32);
        file = qc::TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
        file->m_nAudioStreams = 1;
    }
    CFileDesc* GetMediaFileDesc() const override { return file.Get(); }
    int GetResourceCount() const override { return 1; }
    ResourceRef GetResource(int index) const override { return index == 0 ? res : ResourceRef(); }
    qc::TRef<CFileDesc> file;
    ResourceRef res;
};

// The converter with the conversion and the opening replaced.
class CTestConverter : public CWAVFileConverter {
public:
    // The default run only puts a four-byte stub at the output path and delivers no samples. A
    // test replaces it to act as the driver, calling OnProgress, OnError or OnAudioSamples on the
    // converter from inside the conversion.
    std::function<HRESULT(CTestConverter&)> run = [](CTestConverter& c) {
        std::ofstream(c.GetOutputPath()) << "RIFF";
        return S_OK;
    };
    int runs = 0, errors = 0;
    bool openFails = false;

protected:
    // The count goes up before run is called, so a conversion that fails or is stopped is counted
    // too.
    HRESULT RunConversion(CFileDesc*, media::Object*) override {
        ++runs;
        return run(*this);
    }
    // A blank descriptor stands for the opened WAV whatever the file holds, which is why the
    // "RIFF" stub is enough for these tests.
    qc::TRef<CFileDesc> OpenWaveformFile(const std::string&, bool) override {
        return openFails ? qc::TRef<CFileDesc>()
                         : qc::TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
    }
    // No window messages are dispatched here, so a nested request happens only where a test's run
    // makes one itself.
    void PumpMessages() override {}
    void ShowConversionError() override { ++errors; }
};

class WAVFileConverterTest : public qc::project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        project = CProject::CreateNew(nullptr, false);
        project->GetMetaTagsBlock().frameRate = 25.0;
        project->SetChannels(2);
        project->AddNewScene();
        audio = new CFakeAudio();
        auto* scene = dynamic_cast<CSceneSettings*>(project->GetScene(0).Get());
        ASSERT_TRUE(scene->GetContainer()->Add(audio));
        // This gives up the reference from new. From here on audio is a plain pointer that relies
        // on the scene's container keeping the object, so it may be used only while project holds
        // the scene.
        audio->Release();
        resource = ResourceObjectRef::Adopt(new CResourceObject(nullptr));
        resource->m_strMD5 = "0123456789abcdef0123456789abcdef";
        audio->res = ResourceRef(resource.Get());
    }
    // The path follows the MD5 set at the moment of the call. The result is dereferenced
    // unchecked, so call it only while the resource has a name that WaveformFileFor accepts.
    std::string Wav() const { return *CWAVFileConverter::WaveformFileFor(resource->m_strMD5); }
    ProjectRef project;
    CFakeAudio* audio = nullptr;
    ResourceObjectRef resource;
};

// Drives the callbacks directly, without a conversion. A reported 150 is shown as 100 and the
// following 50 as 50, so the shown value is capped but may still go down.
TEST(WAVFileConverterEvents, ProgressErrorsAndPeaks) {
    CWAVFileConverter c;
    StopFlag stop = 0;
    std::int32_t request = 0;
    c.OnProgress(150, 0, 0, 100, 0, 0, request, stop);
    EXPECT_EQ(c.GetShownPercent(), 100);
    c.OnProgress(50, 0, 0, 100, 0, 0, request, stop);
    EXPECT_EQ(c.GetShownPercent(), 50);
    // Not converting: idle asks the driver to stop.
    EXPECT_EQ(stop, kStop);
    // The flag is passed in and out, so it is cleared by hand before each step; otherwise a kStop
    // left from the step before would hide what the next callback does. Code 9 neither marks a
    // failure nor stops.
    stop = 0;
    c.OnError(9, E_FAIL, stop);
    EXPECT_FALSE(c.IsFailed());
    EXPECT_EQ(stop, 0);
    // The larger code comes first on purpose: the first error must still be 4 after 2 arrives,
    // which tells "first" apart from both "lowest" and "last".
    for (int code : {4, 2}) {
        c.OnError(code, E_FAIL, stop);
        EXPECT_EQ(stop, kStop);
        stop = 0;
    }
    EXPECT_TRUE(c.IsFailed());
    EXPECT_EQ(c.GetFirstError(), 4);
    // The converter is idle and failed at this point, so this shows that the cancel query stops,
    // not which of the two states causes it.
    c.QueryCancel(stop);
    EXPECT_EQ(stop, kStop);
}

// Compares the converter's peak with an independent measurement. Half a second at 48000 Hz is
// 24000 mono samples of 16 bits, or 48000 bytes, which reach the converter as ten pieces of 4800.
// The peak therefore has to be carried from one piece to the next.
TEST(WAVFileConverterEvents, ThePeakOfASoxSineIsSoxsMaximumAmplitude) {
    const std::string sox = qc::test::FindTool("sox");
    if (sox.empty())
        GTEST_SKIP() << "no sox";
    const auto dir = qc::test::TestRoot();
    const std::string raw = (dir / "sine.raw").string();
    ASSERT_EQ(qc::test::RunCommand({sox, "-n", "-r", "48000", "-b", "16", "-e", "signed", "-c", "1",
                                    raw, "synth", "0.5", "sine", "440", "vol", "0.5"})
                  .exitCode,
              0);
    const qc::test::CommandResult stat =
        qc::test::RunCommand({sox, "-t", "raw", "-r", "48000", "-b", "16", "-e", "signed", "-c",
                              "1", raw, "-n", "stat"});
    // The stat effect of sox prints its figures on the error stream, not on standard output.
    const auto at = stat.err.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat.err;
    // 18 is the length of "Maximum amplitude:"; stod skips the blanks that follow it.
    const double maximum = std::stod(stat.err.substr(at + 18));
    const std::string bytes = qc::test::ReadFileBytes(raw);
    CWAVFileConverter c;
    StopFlag stop = 0;
    // In pieces, as the driver hands them over.
    for (std::size_t off = 0; off < bytes.size(); off += 4800) {
        media::Ref<media::IAudioSample> sample = media::CreateAudioSample();
        // The last piece may be shorter. The piece size is even, so no 16-bit sample is split
        // between two pieces.
        const std::size_t n = std::min<std::size_t>(4800, bytes.size() - off);
        ASSERT_EQ(sample->Allocate(n), S_OK);
        std::memcpy(sample->GetData(), bytes.data() + off, n);
        c.OnAudioSamples(sample.Get(), stop);
    }
    // The peak keeps its sign and may come from the negative half of the wave, hence abs. sox
    // reports a fraction of full scale, so 0.5 corresponds to 16384; one step of tolerance covers
    // the rounding of the printed figure.
    EXPECT_NEAR(std::abs(c.GetPeakSample()), maximum * 32768, 1.0);
}

TEST_F(WAVFileConverterTest, ANestedRequestStopsTheRunningConversionAndLeavesNoWav) {
    CTestConverter c;
    // Starts as true so that the later EXPECT_FALSE also proves that the inner request was made
    // and refused.
    bool nested = true;
    c.run = [&](CTestConverter& self) {
        std::ofstream(self.GetOutputPath()) << "RIFF";
        // A second object asks while the first converts (its progress dialog pumps messages).
        nested = self.CreateWavAndPeakFile(true, audio, 0);
        StopFlag stop = 0;
        std::int32_t request = 0;
        // The inner request cannot end the run itself; the running conversion learns of it through
        // the stop flag of its next callback. The run still returns S_OK, so the missing WAV and
        // peak below come from the stop and not from a failing result.
        self.OnProgress(10, 0, 0, 100, 0, 0, request, stop);
        EXPECT_EQ(stop, kStop);
        return S_OK;
    };
    c.CreateWavAndPeakFile(true, audio, 0);
    EXPECT_FALSE(nested);
    // One run means that the inner request never reached RunConversion.
    EXPECT_EQ(c.runs, 1);
    EXPECT_FALSE(std::filesystem::exists(Wav()));
    EXPECT_FALSE(c.GetResourcePeak(resource->m_strMD5));
    EXPECT_TRUE(c.IsIdle());
}

TEST_F(WAVFileConverterTest, AnOpenWavIsReusedAndFailuresDeleteIt) {
    CTestConverter c;
    c.run = [](CTestConverter& self) {
        std::ofstream(self.GetOutputPath()) << "RIFF";
        media::Ref<media::IAudioSample> sample = media::CreateAudioSample();
        sample->Allocate(4);
        // The negative sample has the larger magnitude, so the stored peak must be -1200, sign
        // included, and not the maximum 900.
        const std::int16_t s[2] = {-1200, 900};
        std::memcpy(sample->GetData(), s, 4);
        StopFlag stop = 0;
        self.OnAudioSamples(sample.Get(), stop);
        return S_OK;
    };
    c.CreateWavAndPeakFile(false, audio, 0);
    EXPECT_EQ(c.runs, 1);
    EXPECT_TRUE(std::filesystem::exists(Wav()));
    EXPECT_EQ(c.GetResourcePeak(resource->m_strMD5), -1200);
    c.CreateWavAndPeakFile(false, audio, 0);
    EXPECT_EQ(c.runs, 1); // reused
    // A failed run (an error code 1 to 7, or a failing result) shows the error and deletes it.
    std::filesystem::remove(Wav());
    // The result is S_OK although error 6 was reported, so the recorded code alone has to make the
    // conversion fail.
    c.run = [](CTestConverter& self) {
        std::ofstream(self.GetOutputPath()) << "RIFF";
        StopFlag stop = 0;
        self.OnError(6, E_FAIL, stop);
        return S_OK;
    };
    c.CreateWavAndPeakFile(false, audio, 0);
    EXPECT_EQ(c.runs, 2);
    EXPECT_EQ(c.errors, 1);
    EXPECT_FALSE(std::filesystem::exists(Wav()));
    // The -1200 kept from the first run must be gone as well, not just the file.
    EXPECT_FALSE(c.GetResourcePeak(resource->m_strMD5));
}

// Each case breaks one precondition and expects a refusal before RunConversion. The MD5 becomes
// part of a file name, so a value with path parts or of the wrong length must not get that far.
TEST_F(WAVFileConverterTest, NothingIsConvertedWithoutChannelsStreamsOrAnMd5Name) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"no channels", [&] { project->SetChannels(0); }},
        {"no audio stream", [&] { audio->file->m_nAudioStreams = 0; }},
        {"stream beyond the count", [&] { audio->file->m_nCurrentAudioStream = 3; }},
        {"a path in the MD5", [&] { resource->m_strMD5 = "../../../../etc/passwd"; }},
        {"a short MD5", [&] { resource->m_strMD5 = "abc"; }},
    };
    // All four settings are restored before each case, so only the one changed by setUp can cause
    // the refusal. The converter is new each time, which lets runs be compared with 0.
    for (const Case& k : cases) {
        project->SetChannels(2);
        audio->file->m_nAudioStreams = 1;
        audio->file->m_nCurrentAudioStream = 0;
        resource->m_strMD5 = "0123456789abcdef0123456789abcdef";
        k.setUp();
        CTestConverter c;
        EXPECT_FALSE(c.CreateWavAndPeakFile(true, audio, 0)) << k.what;
        EXPECT_EQ(c.runs, 0) << k.what;
        EXPECT_TRUE(c.IsIdle());
    }
    CTestConverter c;
    EXPECT_FALSE(c.CreateWavAndPeakFile(true, nullptr, 0));
}

} // namespace
