#include <cmath>
#include <deque>
#include <limits>
#include <numeric>

#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"

namespace qc::project::testing {
namespace {

// A reader that adds `perRead` bytes of a ramp to its buffer on every read.
class CRampReader : public ISceneAudioReader {
public:
    CRampReader(std::size_t perRead, int gain, std::int16_t seed)
        : m_PerRead(perRead), m_Gain(gain), m_Next(seed) {}
    void ReadNextBlock(double) override {
        for (std::size_t i = 0; i < m_PerRead / 2; ++i)
            m_Buffer.push_back(m_Next = std::int16_t(m_Next * 7 + 3));
        m_Flat.assign(m_Buffer.begin(), m_Buffer.end());
    }
    // oddByte: a reader that holds half a sample more.
    std::size_t GetBufferedBytes() const override { return m_Buffer.size() * 2 + oddByte; }
    const std::int16_t* GetBufferedData() const override { return m_Flat.data(); }
    void SkipBytes(std::size_t bytes) override {
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + std::ptrdiff_t(bytes / 2));
        m_Flat.assign(m_Buffer.begin(), m_Buffer.end());
    }
    void Seek(double ms) override { seekedTo = ms; }
    int GetGain() const override { return m_Gain; }
    double seekedTo = -1;
    std::size_t oddByte = 0;

private:
    std::size_t m_PerRead;
    int m_Gain;
    std::int16_t m_Next;
    std::deque<std::int16_t> m_Buffer;
    std::vector<std::int16_t> m_Flat;
};

// A reader over a sound whose frame n holds base + n % 100 on both channels, that has nothing for
// the frames [gapFrom, gapTo) of it (a file that ends early, or that fails to read there) and ends
// with the test scene's 10 s at 44.1 kHz, as the readers of a scene do: a read gives frames up to
// the gap, and in the gap nothing, without moving on. A seek moves it to a time.
class CGapReader : public ISceneAudioReader {
public:
    CGapReader(std::int16_t base, std::int64_t gapFrom, std::int64_t gapTo)
        : m_Base(base), m_GapFrom(gapFrom), m_GapTo(gapTo) {}
    static std::int16_t Value(std::int16_t base, std::int64_t frame) {
        return std::int16_t(base + frame % 100);
    }
    void ReadNextBlock(double ms) override {
        std::int64_t end = std::min<std::int64_t>(m_Position + std::llround(ms * 44.1), 441000);
        if (m_Position < m_GapFrom)
            end = std::min(end, m_GapFrom);
        else if (m_Position < m_GapTo)
            return;
        for (; m_Position < end; ++m_Position)
            m_Buffer.insert(m_Buffer.end(), 2, Value(m_Base, m_Position));
    }
    std::size_t GetBufferedBytes() const override { return m_Buffer.size() * 2; }
    const std::int16_t* GetBufferedData() const override { return m_Buffer.data(); }
    void SkipBytes(std::size_t bytes) override {
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + std::ptrdiff_t(bytes / 2));
    }
    void Seek(double ms) override {
        m_Position = std::llround(ms * 44.1);
        ++seeks;
    }
    int GetGain() const override { return 32; }
    int seeks = 0;

private:
    std::int16_t m_Base;
    std::int64_t m_Position = 0, m_GapFrom, m_GapTo;
    std::vector<std::int16_t> m_Buffer;
};

class SceneAudioTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        p = CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().frameRate = 30.0;
        p->GetMetaTagsBlock().sampleRate = 44100;
        p->GetMetaTagsBlock().channels = 2;
        p->UpdateAudioFormat();
        scene = CScene::Create(p.Get(), nullptr, 0);
        scene->SetDuration(300, false, nullptr);
    }
    void TearDown() override {
        SetSceneAudioAllocationFailures(false, false);
        ProjectTest::TearDown();
    }
    static const std::int16_t* Pcm(const media::Ref<media::IAudioSample>& s) {
        return reinterpret_cast<const std::int16_t*>(s->GetData());
    }
    ProjectRef p;
    SceneHandle scene;
};

TEST_F(SceneAudioTest, SilenceStopsExactlyAtTheSceneEnd) {
    std::size_t total = 0;
    int blocks = 0;
    while (auto sample = scene->ReadAudio(100)) {
        auto media = media::Query<media::IMediaSample>(sample);
        ASSERT_TRUE(media);
        EXPECT_EQ(media->GetMark(), blocks == 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(media->GetStart(), blocks * 100.0);
        EXPECT_DOUBLE_EQ(media->GetDuration(), 100.0);
        EXPECT_EQ(sample->GetFormat().sampleRate, 44100);
        EXPECT_TRUE(std::all_of(Pcm(sample), Pcm(sample) + sample->GetSize() / 2,
                                [](std::int16_t v) { return v == 0; }));
        total += sample->GetSize();
        ASSERT_LT(++blocks, 1000);
    }
    EXPECT_EQ(total, 1764000u);
    EXPECT_FALSE(scene->ReadAudio(100));

    // Seeking clamps to the scene and marks the next block.
    scene->SeekAudio(-5);
    EXPECT_EQ(scene->GetAudioPosition(), 0.0);
    scene->SeekAudio(1e9);
    EXPECT_EQ(scene->GetAudioPosition(), 10000.0);
    scene->SeekAudio(9950);
    auto last = scene->ReadAudio(100);
    ASSERT_TRUE(last);
    EXPECT_EQ(media::Query<media::IMediaSample>(last)->GetMark(), 1);
    EXPECT_EQ(last->GetSize(), 2u * 2205 * 2);
}

TEST_F(SceneAudioTest, ReadersMixUpToTheShortestAndKeepTheRest) {
    // The block is what the mixing kernels make of the same input in the chosen mode.
    CRampReader a2(1000, 32, 1), b2(700, 40, 2);
    a2.ReadNextBlock(0);
    b2.ReadNextBlock(0);
    CRampReader x(1000, 32, 1), y(700, 40, 2);
    y.oddByte = 1; // 701 bytes: the block is made even
    scene->SetAudioReaders({&x, &y});
    auto sample = scene->ReadAudio(100);
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->GetSize(), 700u);
    EXPECT_EQ(x.GetBufferedBytes(), 300u);
    EXPECT_EQ(y.GetBufferedBytes(), 1u);
    AudioMixSource sources[2] = {{a2.GetBufferedData(), 32}, {b2.GetBufferedData(), 40}};
    const int mode = ChooseAudioMixMode(sources, 2, CpuHasSse2(), CpuHasSse41());
    EXPECT_EQ(scene->GetMixMode(), mode);
    const auto pairs = BuildWeightPairTable(sources, 2);
    std::vector<std::int16_t> expected(350);
    MixAudio(mode, sources, 2, expected.data(), expected.size(), pairs.data());
    EXPECT_EQ(expected, std::vector<std::int16_t>(Pcm(sample), Pcm(sample) + 350));
    EXPECT_DOUBLE_EQ(media::Query<media::IMediaSample>(sample)->GetDuration(),
                     700.0 * 1000.0 / (2 * 44100 * 2));
}

TEST_F(SceneAudioTest, MissingGainTableOrWideBufferFallsBack) {
    struct Case {
        std::vector<int> gains;
        int sse2, sse41;
        int normal, fallback;
    } cases[] = {
        {{40, 20}, 1, 1, 4, 1},
        {{40000, 30000}, 1, 1, 8, 2},
        {{40000, 30000}, 1, 0, 5, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CRampReader>> owned;
        std::vector<ISceneAudioReader*> readers;
        for (int g : c.gains) {
            owned.push_back(std::make_unique<CRampReader>(64, g, 5));
            readers.push_back(owned.back().get());
        }
        SetSceneAudioAllocationFailures(false, false);
        scene->SetAudioReaders(readers, c.sse2, c.sse41);
        EXPECT_EQ(scene->GetMixMode(), c.normal);
        SetSceneAudioAllocationFailures(true, false);
        scene->SetAudioReaders(readers, c.sse2, c.sse41);
        EXPECT_EQ(scene->GetMixMode(), c.fallback);
    }

    // Twenty unity readers mix through the wide buffer; without it the sums are the same.
    if (!CpuHasSse2())
        GTEST_SKIP() << "no SSE2";
    std::vector<std::unique_ptr<CRampReader>> owned;
    std::vector<ISceneAudioReader*> readers;
    for (int i = 0; i < 20; ++i) {
        owned.push_back(std::make_unique<CRampReader>(64, 32, std::int16_t(i)));
        readers.push_back(owned.back().get());
    }
    SetSceneAudioAllocationFailures(false, true);
    scene->SetAudioReaders(readers);
    EXPECT_EQ(scene->GetMixMode(), 7);
    auto sample = scene->ReadAudio(100);
    ASSERT_TRUE(sample);
    std::vector<std::int16_t> expected(32);
    std::vector<CRampReader> copies;
    for (int i = 0; i < 20; ++i)
        copies.emplace_back(64, 32, std::int16_t(i));
    std::vector<AudioMixSource> sources;
    for (auto& r : copies) {
        r.ReadNextBlock(0);
        sources.push_back({r.GetBufferedData(), 32});
    }
    MixAudio(kMixUnity, sources.data(), 20, expected.data(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Pcm(sample)));
}

// A reader with nothing for a while (a file shorter than its object, a read that fails, a take
// still being written) is silent there: the scene's sound goes on with the other readers, lasts
// the scene's length, and the reader's later sound keeps its time.
TEST_F(SceneAudioTest, AReaderWithNothingForAWhileIsSilentThereAndTheSceneGoesOn) {
    constexpr std::int64_t kFrames = 441000; // the scene's 10 s at 44.1 kHz
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    const struct Case {
        const char* what;
        bool tone;
        std::int64_t gapFrom, gapTo;
        double block;
    } cases[] = {
        {"nothing for 0.3 s from 2 s", true, 88200, 101430, 100},
        {"ends inside a block at 1 s", true, 44100 + 1234, kNever, 100},
        {"nothing from the start", true, 0, kNever, 40},
        {"alone, nothing for 1 s", false, 88200, 132300, 100},
        {"alone, nothing at all", false, 0, kNever, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGapReader tone(1000, kNever, kNever), gap(20000, c.gapFrom, c.gapTo);
        std::vector<ISceneAudioReader*> readers;
        if (c.tone)
            readers.push_back(&tone);
        readers.push_back(&gap);
        scene->SetAudioReaders(readers);
        scene->SeekAudio(0);
        std::vector<std::int16_t> pcm;
        double end = 0;
        for (int blocks = 0; auto sample = scene->ReadAudio(c.block); ++blocks) {
            ASSERT_LT(blocks, 1000);
            const auto media = media::Query<media::IMediaSample>(sample);
            EXPECT_NEAR(media->GetStart(), end, 1e-6);
            end = media->GetStart() + media->GetDuration();
            pcm.insert(pcm.end(), Pcm(sample), Pcm(sample) + sample->GetSize() / 2);
        }
        ASSERT_EQ(pcm.size(), std::size_t(kFrames) * 2);
        EXPECT_NEAR(end, 10000.0, 1e-6);
        std::int64_t wrong = 0, first = -1;
        for (std::int64_t n = 0; n < kFrames; ++n) {
            const bool inGap = n >= c.gapFrom && n < c.gapTo;
            const int want = (c.tone ? CGapReader::Value(1000, n) : 0) +
                             (inGap ? 0 : CGapReader::Value(20000, n));
            if (pcm[std::size_t(n) * 2] != want || pcm[std::size_t(n) * 2 + 1] != want) {
                first = first < 0 ? n : first;
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "first wrong frame " << first;
        EXPECT_EQ(tone.seeks, c.tone ? 1 : 0); // the tone reader is only sought to the start
    }
}

} // namespace
} // namespace qc::project::testing
