#include "audio/reader/AudioReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

#include "LogCapture.h"
#include "audio/reader/WaveformCache.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/media/sequence/TestSources_test.h"

namespace qc::audio {
namespace {

std::vector<std::uint8_t> Ramp(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(AudioReader, NewReaderIsEmptyWithDefaultFormat) {
    CAudioReader reader;
    EXPECT_EQ(reader.GetUsed(), 0u);
    EXPECT_EQ(reader.GetCapacity(), 0u);
    EXPECT_FALSE(reader.IsSecondBufferCurrent());
    EXPECT_NE(reader.GetCurrentData(), nullptr);
    EXPECT_EQ(reader.GetSampleRate(), 44100);
    EXPECT_EQ(reader.GetChannels(), 2);
    for (auto part : {CAudioReader::kLeadingPart, CAudioReader::kContentPart,
                      CAudioReader::kTrailingPart, CAudioReader::kExtraPart})
        EXPECT_EQ(reader.GetPartId(part), -1);
    // Nothing to read from or seek without a chain.
    EXPECT_FALSE(reader.ReadNextBlock(100));
}

TEST(AudioReader, SkipMovesTheTailToTheStartOfTheOtherBuffer) {
    CAudioReader reader;
    const auto bytes = Ramp(10, 1);
    ASSERT_TRUE(reader.AppendAudio(bytes.data(), bytes.size()));
    const std::uint8_t* first = reader.GetCurrentData();

    EXPECT_EQ(reader.SkipBytes(4), 4u);
    EXPECT_TRUE(reader.IsSecondBufferCurrent());
    EXPECT_NE(reader.GetCurrentData(), first);
    ASSERT_EQ(reader.GetUsed(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(reader.GetCurrentData(), reader.GetCurrentData() + 6),
              std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()));

    // Beyond what is buffered: everything goes and the count is what there was.
    EXPECT_EQ(reader.SkipBytes(reader.GetUsed() + 10), 6u);
    EXPECT_EQ(reader.GetUsed(), 0u);
    EXPECT_EQ(reader.SkipBytes(1), 0u);
}

// The buffers move to the heap beyond their inline room and keep what they hold across each
// growth, whichever buffer is current.
TEST(AudioReader, GrowingKeepsBufferedAudioInBothBuffers) {
    CAudioReader reader;
    std::vector<std::uint8_t> expected;
    for (int block = 0; block < 6; ++block) {
        const auto bytes = Ramp(100, std::uint8_t(block * 100));
        ASSERT_TRUE(reader.AppendAudio(bytes.data(), bytes.size()));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        // Drop three bytes each time so the audio alternates between the buffers.
        ASSERT_EQ(reader.SkipBytes(3), 3u);
        expected.erase(expected.begin(), expected.begin() + 3);
        ASSERT_EQ(reader.GetUsed(), expected.size());
        ASSERT_EQ(std::vector<std::uint8_t>(reader.GetCurrentData(),
                                            reader.GetCurrentData() + reader.GetUsed()),
                  expected)
            << "block " << block;
    }
    EXPECT_GE(reader.GetCapacity(), reader.GetUsed());

    reader.ClearBuffers();
    EXPECT_EQ(reader.GetUsed(), 0u);
    EXPECT_EQ(reader.GetCapacity(), 0u);
    EXPECT_FALSE(reader.IsSecondBufferCurrent());
    // Cleared buffers grow again from nothing.
    const auto bytes = Ramp(200);
    ASSERT_TRUE(reader.AppendAudio(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.GetCurrentData()[199], 199);
}

TEST(AudioReader, OversizedAppendIsRefused) {
    CAudioReader reader;
    std::uint8_t byte = 0;
    EXPECT_FALSE(reader.AppendAudio(&byte, kMaxReadBlockBytes + 1));
    EXPECT_EQ(reader.GetUsed(), 0u);
}

TEST(WaveformCache, BlockLengthAndInvalidationLevel) {
    struct Case {
        int rate, frames;
    } cases[] = {{44100, 256}, {48000, 278}, {22050, 128}, {8000, 46}, {343, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(WaveformBlockFrames(c.rate), c.frames) << c.rate;

    WaveformCache cache;
    ASSERT_TRUE(cache.Peaks.Resize(500));
    cache.Count = 400;
    cache.Invalidate(10);
    cache.Invalidate(2);
    EXPECT_EQ(cache.InvalidationLevel.load(), 10);
    EXPECT_EQ(cache.Dirty.load(), 1);
    EXPECT_EQ(cache.Count, 0);
    EXPECT_TRUE(cache.Peaks.IsInline());
}

TEST(AudioReader, GainFromDecibels) {
    struct Case {
        double decibels;
        std::int32_t gain;
    } cases[] = {
        {0.0, 32},
        {42.2, 4096}, // 4122 before the cap
        {1e9, 4096},
        {std::numeric_limits<double>::infinity(), 4096},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 32},
        {6.0206, 64},
        {-6.0206, 15}, // 10^(-6.0206/20) lies just below one half: truncated
    };
    for (const auto& c : cases)
        EXPECT_EQ(MixGainFromDecibels(c.decibels), c.gain) << c.decibels;
}

// The scaled read's multiply: ties go to the even neighbour, results saturate.
TEST(AudioReader, ScaledSamplesRoundTiesToEvenAndSaturate) {
    struct Case {
        std::int16_t sample;
        std::int32_t gain;
        std::int16_t expected;
    } cases[] = {{1000, 32, 1000}, {1, 16, 0},    {3, 16, 2},         {-1, 16, 0},
                 {-3, 16, -2},     {5, 17, 3},    {32767, 64, 32767}, {-32768, 4096, -32768},
                 {-32768, 0, 0},   {100, 48, 150}};
    for (const Case& c : cases)
        EXPECT_EQ(ScaleSample(c.sample, c.gain), c.expected) << c.sample << " x " << c.gain;
}

// An owner with the values a reader takes, in a project of 8000 Hz mono at 25 fps.
class CTestOwner : public CBaseObject {
public:
    double sourceMs = 0, speed = 1, volume = 0;
    int loop = 1, stretch = 0;
    bool backwards = false;
    double GetAudioSourceDuration() const override { return sourceMs; }
    double GetPlaybackSpeed() const override { return speed; }
    double GetAudioVolume() const override { return volume; }
    bool IsPlayingBackwards() const override { return backwards; }
    int GetLoopMode() const override { return loop; }
    int GetAudioStretchMethod() const override { return stretch; }
};

class ReaderRoadTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        p = project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().frameRate = 25.0;
        p->GetMetaTagsBlock().sampleRate = 8000;
        p->GetMetaTagsBlock().channels = 1;
        p->UpdateAudioFormat();
        scene = project::CScene::Create(p.Get(), nullptr, 0);
        owner = new CTestOwner();
        hold = ObjectRef::Attach(owner);
        ASSERT_TRUE(scene->GetContainer()->Add(owner));
        source = media::MakeRef<media::testsources::CRecordingSource>();
        source->format.sampleRate = 8000;
        reader.SetOwner(owner);
        reader.ReplaceSource(source.Get());
    }
    // Everything the reader gives until a read fails or adds nothing.
    std::vector<std::int16_t> ReadAll() {
        std::vector<std::int16_t> all;
        for (int i = 0; i < 10000 && reader.ReadNextBlock(100) && reader.GetUsed() > 0; ++i) {
            auto* pcm = reinterpret_cast<const std::int16_t*>(reader.GetCurrentData());
            all.insert(all.end(), pcm, pcm + reader.GetUsed() / 2);
            reader.SkipBytes(reader.GetUsed());
        }
        return all;
    }
    static bool AllZero(const std::vector<std::int16_t>& v, std::size_t from, std::size_t to) {
        return std::all_of(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to),
                           [](std::int16_t x) { return x == 0; });
    }
    project::ProjectRef p;
    project::SceneHandle scene;
    CTestOwner* owner = nullptr;
    ObjectRef hold;
    media::Ref<media::testsources::CRecordingSource> source;
    CAudioReader reader;
};

// Aligned to the scene: silence, the object's audio from the source's start, silence to the end.
TEST_F(ReaderRoadTest, AlignedObjectLinesUpWithTheScene) {
    scene->SetDuration(500, false, nullptr); // 20 s
    owner->SetStartAndDuration(250, 125);    // 10 s for 5 s
    source->audioFrames = 8000 * 6;
    ASSERT_TRUE(reader.InitReader(0, -1, true, true, 0, false));
    EXPECT_GE(reader.GetPartId(CAudioReader::kLeadingPart), 0);
    EXPECT_GE(reader.GetPartId(CAudioReader::kTrailingPart), 0);
    EXPECT_EQ(reader.GetPartId(CAudioReader::kExtraPart), -1);
    EXPECT_EQ(reader.GetSampleRate(), 8000);
    EXPECT_EQ(reader.GetChannels(), 1);
    EXPECT_EQ(reader.GetGain(), 32);
    const auto all = ReadAll();
    ASSERT_EQ(all.size(), 160000u);
    EXPECT_TRUE(AllZero(all, 0, 80000));
    // The content's last 0.5 ms (4 samples) fades to silence; everything before it is untouched.
    for (std::size_t i = 0; i < 39996; ++i)
        ASSERT_EQ(all[80000 + i], std::int16_t(i)) << i;
    for (std::size_t i = 39997; i < 40000; ++i)
        EXPECT_LT(std::abs(int(all[80000 + i])), std::abs(int(std::int16_t(i)))) << i;
    EXPECT_LT(std::abs(int(all[80000 + 39999])), std::abs(int(std::int16_t(39999))) / 3);
    EXPECT_TRUE(AllZero(all, 120000, 160000));

    // At scene time 0 there is no leading part; seeks are clamped to the scene.
    owner->SetStartAndDuration(0, 125);
    ASSERT_TRUE(reader.InitReader(0, -1, true, true, 0, false));
    EXPECT_EQ(reader.GetPartId(CAudioReader::kLeadingPart), -1);
    EXPECT_GE(reader.Seek(-5), 0);
    ASSERT_TRUE(reader.ReadNextBlock(1));
    EXPECT_EQ(reinterpret_cast<const std::int16_t*>(reader.GetCurrentData())[1], 1);
    reader.SkipBytes(reader.GetUsed());
    EXPECT_GE(reader.Seek(1e12), 0);
    EXPECT_TRUE(ReadAll().empty());
}

// The end fade is for a sound cut off before its own end: a content that plays its source to the
// end keeps every last sample (an export of clips whose sound ends with the scene ended in a 0.5 ms
// decay instead of the clips' sum).
TEST_F(ReaderRoadTest, ContentPlayingItsSourceToTheEndKeepsEveryLastSample) {
    scene->SetDuration(125, false, nullptr); // 5 s
    owner->SetStartAndDuration(0, 125);
    source->audioFrames = 8000 * 5;
    owner->sourceMs = 5000;
    ASSERT_TRUE(reader.InitReader(0, -1, true, true, 0, false));
    const auto all = ReadAll();
    ASSERT_EQ(all.size(), 40000u);
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], std::int16_t(i)) << i;
}

TEST_F(ReaderRoadTest, LoopModeThreeRepeatsTheSourceFromItsStart) {
    scene->SetDuration(500, false, nullptr);
    owner->SetStartAndDuration(0, 200); // 8 s
    owner->loop = 3;
    owner->sourceMs = 3000;
    source->audioFrames = 8000 * 3;
    ASSERT_TRUE(reader.InitReader(0, -1, false, true, 0, false));
    const auto all = ReadAll();
    ASSERT_EQ(all.size(), 64000u);
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], std::int16_t(i % 24000)) << i;
}

// Effects the build lacks leave the object out instead of playing it wrongly; extra silence
// follows the content.
TEST_F(ReaderRoadTest, MissingEffectsFailAndExtraSilenceFollows) {
    qc::test::LogCapture log;
    scene->SetDuration(100, false, nullptr);
    owner->SetStartAndDuration(0, 25);
    owner->backwards = true;
    EXPECT_FALSE(reader.InitReader(0, -1, true, true, 0, false));
    EXPECT_TRUE(log.Has("CReverseEffect"));
    owner->backwards = false;
    owner->speed = 2.0;
    owner->stretch = 1;
    EXPECT_FALSE(reader.InitReader(0, -1, true, true, 0, false));
    EXPECT_TRUE(log.Has("CTempoChangeEffect"));
    owner->stretch = 2;
    EXPECT_FALSE(reader.InitReader(0, -1, true, true, 0, false));
    EXPECT_TRUE(log.Has("CRateChangeEffect"));
    // Without stretching the speed is not applied by the reader.
    owner->stretch = 0;
    owner->speed = 1.0;
    owner->volume = 1e300;
    ASSERT_TRUE(reader.InitReader(0, -1, false, false, 800, false));
    EXPECT_EQ(reader.GetGain(), kMaxMixGain);
    EXPECT_GE(reader.GetPartId(CAudioReader::kExtraPart), 0);
    const auto all = ReadAll();
    ASSERT_EQ(all.size(), 8000u + 400u);
    EXPECT_TRUE(AllZero(all, 8000, 8400));
}

TEST_F(ReaderRoadTest, FormatChoices) {
    scene->SetDuration(100, false, nullptr);
    owner->SetStartAndDuration(0, 25);
    source->format.sampleRate = 22050;
    source->format.channels = 2;
    // Without scene mix the source's own format is read; forced mono takes 1 channel at 44.1 kHz.
    ASSERT_TRUE(reader.InitReader(0, -1, false, false, 0, false));
    EXPECT_EQ(reader.GetSampleRate(), 22050);
    EXPECT_EQ(reader.GetChannels(), 2);
    ASSERT_TRUE(reader.InitReader(0, 1, false, false, 0, true));
    EXPECT_EQ(reader.GetSampleRate(), 44100);
    EXPECT_EQ(reader.GetChannels(), 1);
    ASSERT_TRUE(reader.ReadNextBlock(10));
    EXPECT_EQ(reader.GetUsed(), 441u * 2);

    // A project without channels under scene mix: nothing to build, nothing to read.
    CAudioReader fresh;
    fresh.SetOwner(owner);
    fresh.ReplaceSource(source.Get());
    p->GetMetaTagsBlock().channels = 0;
    p->UpdateAudioFormat();
    EXPECT_TRUE(fresh.InitReader(0, -1, true, true, 0, false));
    EXPECT_FALSE(fresh.ReadNextBlock(100));

    // No source or no scene: false.
    fresh.Close();
    EXPECT_FALSE(fresh.InitReader(0, -1, true, true, 0, false));
    CTestOwner loose;
    CAudioReader unplaced;
    unplaced.SetOwner(&loose);
    unplaced.ReplaceSource(source.Get());
    EXPECT_FALSE(unplaced.InitReader(0, -1, true, true, 0, false));
}

// A scaled read multiplies only the samples it adds by the reader's gain.
TEST_F(ReaderRoadTest, ScaledReadAppliesTheGainToNewSamples) {
    scene->SetDuration(125, false, nullptr);
    owner->SetStartAndDuration(0, 125);
    owner->volume = -6.02; // gain 16
    source->audioFrames = 8000 * 5;
    ASSERT_TRUE(reader.InitReader(0, -1, false, false, 0, false));
    ASSERT_EQ(reader.GetGain(), 16);
    ASSERT_TRUE(reader.ReadNextBlock(1));
    const std::size_t plain = reader.GetUsed() / 2;
    ASSERT_TRUE(reader.ReadNextBlockScaled(1));
    auto* pcm = reinterpret_cast<const std::int16_t*>(reader.GetCurrentData());
    for (std::size_t i = 0; i < plain; ++i)
        EXPECT_EQ(pcm[i], std::int16_t(i)) << i;
    for (std::size_t i = plain; i < reader.GetUsed() / 2; ++i)
        EXPECT_EQ(pcm[i], ScaleSample(std::int16_t(i), 16)) << i;
}

} // namespace
} // namespace qc::audio
