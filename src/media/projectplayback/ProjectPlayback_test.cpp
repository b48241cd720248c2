#include "media/projectplayback/ProjectPlayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "media/projectplayback/ExportFixtures.h"
#include "model/project/ProjectTestDoubles.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/Presenters.h"

namespace qc {
namespace {

using project::CScene;

// Pixel (x, y) of a served frame as 0xAARRGGBB.
std::uint32_t PixelAt(media::IVideoFrame& frame, int x, int y) {
    std::int32_t pitch = 0;
    const std::uint8_t* p = frame.GetPlane(0, &pitch) + std::ptrdiff_t(y) * pitch + x * 4;
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

class ProjectPlaybackTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        p = MakeBackgroundFixture();
    }
    project::ProjectRef p;
};

TEST_F(ProjectPlaybackTest, EnabledScenesPlayInOrderWithTheirBackgrounds) {
    media::Ref<CFileEmulator> emulator;
    ASSERT_EQ(CreateProjectEmulator(*p, nullptr, emulator), S_OK);
    ASSERT_EQ(emulator->Start(nullptr), S_OK);
    EXPECT_DOUBLE_EQ(emulator->GetTotalDurationMs(), 2000.0);
    EXPECT_TRUE(emulator->HasAudio());
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 50; ++i) {
        media::Ref<media::Object> got;
        ASSERT_EQ(emulator->ReadVideoFrame(got), S_OK) << i;
        auto frame = media::Query<media::IVideoFrame>(got);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->GetWidth(), 320);
        colours.push_back(PixelAt(*frame, 160, 120));
    }
    EXPECT_EQ(colours[10], 0xFFFF0000u);
    EXPECT_EQ(colours[24], 0xFFFF0000u);
    EXPECT_EQ(colours[25], 0xFF0000FFu); // "B" is skipped
    EXPECT_EQ(colours[49], 0xFF0000FFu);

    // The sound of scenes without sounding objects is silence.
    media::Ref<media::Object> sound;
    ASSERT_EQ(emulator->ReadAudio(100, sound), S_OK);
    auto pcm = media::Query<media::IAudioSample>(sound);
    ASSERT_TRUE(pcm);
    ASSERT_GT(pcm->GetSize(), 0u);
    const std::uint8_t* data = pcm->GetData();
    EXPECT_TRUE(std::all_of(data, data + pcm->GetSize(), [](std::uint8_t b) { return b == 0; }));
    emulator->Stop();
}

TEST_F(ProjectPlaybackTest, OneSceneAloneAndAParentColour) {
    CScene& b = *dynamic_cast<CScene*>(p->GetScene(1).Get());
    b.SetUseParentColor(1);
    p->Values().backgroundColor = 0x00FFFF; // yellow
    PlaybackSceneRef scene = MakePlaybackScene(b);
    EXPECT_FALSE(scene->IsEnabled());
    EXPECT_EQ(scene->GetDuration(), 50);
    EXPECT_FALSE(scene->HasDrawableObjects());
    pixel::CBufferedImage image;
    ASSERT_TRUE(image.Create(8, 8, 32, true));
    scene->DrawBackground(image, nullptr, false);
    std::uint32_t first = 0;
    std::memcpy(&first, image.Pixels(), 4);
    EXPECT_EQ(first, 0xFFFFFF00u);
    EXPECT_TRUE(image.IsOpaque());

    PlaybackProjectRef project = MakePlaybackProject(*p);
    EXPECT_EQ(project->GetSceneCount(), 3);
    EXPECT_FALSE(project->GetScene(3));
    EXPECT_FALSE(project->GetScene(-1));
    EXPECT_EQ(project->GetFrameWidth(), 320);
    EXPECT_DOUBLE_EQ(project->GetFrameRate(), 25.0);
}

// The player shows the frames of the project's emulator as a serial read gives them, each once
// and in order, across a seek while playing, the end, a stop and a start from the stop.
TEST_F(ProjectPlaybackTest, ThePlayerShowsTheFramesOfASerialRead) {
    // Every frame as the emulator gives it read one after the other.
    std::vector<std::vector<std::uint8_t>> serial;
    {
        media::Ref<CFileEmulator> emulator;
        ASSERT_EQ(CreateProjectEmulator(*p, nullptr, emulator), S_OK);
        ASSERT_EQ(emulator->Start(nullptr), S_OK);
        for (;;) {
            media::Ref<media::Object> got;
            ASSERT_EQ(emulator->ReadVideoFrame(got), S_OK);
            auto frame = media::Query<media::IVideoFrame>(got);
            if (!frame)
                break;
            std::int32_t pitch = 0;
            const std::uint8_t* bytes = frame->GetPlane(0, &pitch);
            std::vector<std::uint8_t> rows;
            for (int y = 0; y < frame->GetHeight(); ++y)
                rows.insert(rows.end(), bytes + std::ptrdiff_t(y) * pitch,
                            bytes + std::ptrdiff_t(y) * pitch + frame->GetWidth() * 4);
            serial.push_back(std::move(rows));
        }
    }
    ASSERT_EQ(serial.size(), 50u);

    // Played on a clock the test moves, without a sound device.
    auto clock = std::make_shared<std::atomic<double>>(0.0);
    media::PlayerEnvironment env;
    env.makeSink = [] { return std::unique_ptr<media::IAudioSink>(); };
    env.monotonicMs = [clock] { return clock->load(); };
    auto player = media::Query<media::IPlayer>(media::CreatePlayer(env));
    auto presenter = media::MakeRef<media::CRecordingPresenter>(0, 0);
    ASSERT_EQ(player->AttachWindow(presenter.Get()), S_OK);
    media::Ref<CFileEmulator> emulator;
    ASSERT_EQ(CreateProjectEmulator(*p, nullptr, emulator), S_OK);
    ASSERT_EQ(emulator->Start(nullptr), S_OK);
    ASSERT_EQ(player->SetSource(static_cast<media::IMediaSource*>(emulator.Get())), S_OK);
    auto state = [&] {
        std::int32_t s = -1;
        EXPECT_EQ(player->GetState(&s), S_OK);
        return s;
    };
    // Shows the frames of a session up to `count` in all: the first as soon as it is read, each
    // next one by moving the clock to its time (the clock starts with the first frame).
    auto showUpTo = [&](std::size_t count) {
        const std::size_t first = presenter->Count();
        ASSERT_TRUE(presenter->WaitForCount(first + 1, 20000));
        const double start = clock->load();
        for (std::size_t k = 1; first + k < count; ++k) {
            clock->store(start + 40.0 * double(k));
            ASSERT_TRUE(presenter->WaitForCount(first + k + 1, 20000)) << k;
        }
    };
    std::vector<int> expected;
    auto expect = [&](int from, int to) {
        for (int n = from; n <= to; ++n)
            expected.push_back(n);
    };
    ASSERT_EQ(player->Start(media::kStartPlay), S_OK);
    showUpTo(10);
    expect(0, 9);
    ASSERT_EQ(player->Seek(1200), S_OK); // frame 30, playing on
    showUpTo(30);
    expect(30, 49);
    for (int i = 0; i < 1000 && state() != media::kPlayerStopped; ++i)
        clock->store(clock->load() + 40.0), presenter->WaitForCount(31, 5);
    ASSERT_EQ(state(), media::kPlayerStopped);
    // After the end a start plays from the first frame; a stop keeps the place for the next.
    ASSERT_EQ(player->Start(media::kStartPlay), S_OK);
    showUpTo(35);
    expect(0, 4);
    ASSERT_EQ(player->Stop(), S_OK);
    double stoppedAt = 0;
    ASSERT_EQ(player->GetPosition(&stoppedAt), S_OK);
    const int resume = int(std::ceil(stoppedAt * 25 / 1000 - 1e-9));
    ASSERT_EQ(player->Start(media::kStartPlay), S_OK);
    showUpTo(40);
    expect(resume, resume + 4);
    ASSERT_EQ(player->Close(), S_OK);

    const auto frames = presenter->Frames();
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int n = int(std::lround(frames[i].mediaMs / 40.0));
        EXPECT_EQ(n, expected[i]) << i;
        std::int32_t pitch = 0;
        const std::uint8_t* bytes = frames[i].frame->GetPlane(0, &pitch);
        ASSERT_EQ(pitch, 320 * 4);
        ASSERT_TRUE(n >= 0 && std::size_t(n) < serial.size());
        EXPECT_TRUE(std::equal(serial[std::size_t(n)].begin(), serial[std::size_t(n)].end(), bytes))
            << "frame " << n;
    }
}

// An object's sound as the scene's mix pulls it: a constant value on every sample of the
// project's 48 kHz stereo up to the scene's end, with nothing from a frame on (a take whose file
// ends early: its reads give nothing, however often they are asked).
class CConstantReader : public project::ISceneAudioReader {
public:
    CConstantReader(std::int16_t value, std::int64_t nothingFrom, std::int64_t end)
        : m_Value(value), m_NothingFrom(nothingFrom), m_End(end) {}
    void ReadNextBlock(double ms) override {
        const std::int64_t asked = m_Position + std::int64_t(std::llround(ms * 48));
        const std::int64_t end = std::min({asked, m_End, std::max(m_Position, m_NothingFrom)});
        m_Buffer.insert(m_Buffer.end(), std::size_t(end - m_Position) * 2, m_Value);
        m_Position = end;
    }
    std::size_t GetBufferedBytes() const override { return m_Buffer.size() * 2; }
    const std::int16_t* GetBufferedData() const override { return m_Buffer.data(); }
    void SkipBytes(std::size_t bytes) override {
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + std::ptrdiff_t(bytes / 2));
    }
    void Seek(double ms) override { m_Position = std::int64_t(std::llround(ms * 48)); }
    int GetGain() const override { return 32; }

private:
    std::int16_t m_Value;
    std::int64_t m_NothingFrom, m_End, m_Position = 0;
    std::vector<std::int16_t> m_Buffer;
};

// A scene of a tone and an object whose sound stops early: the export's sound goes on with the
// tone to the scene's end and on into the next scene, as long as the scenes' pictures.
TEST_F(ProjectPlaybackTest, AnObjectWhoseSoundStopsEarlyLeavesTheScenesSoundWhole) {
    CScene& a = *dynamic_cast<CScene*>(p->GetScene(0).Get()); // 1 s, then "C" 1 s
    CConstantReader tone(1000, 48000, 48000), take(300, 14400, 48000);
    a.SetAudioReaders({&tone, &take});
    media::Ref<CFileEmulator> emulator;
    ASSERT_EQ(CreateProjectEmulator(*p, nullptr, emulator), S_OK);
    ASSERT_EQ(emulator->Start(nullptr), S_OK);
    std::vector<std::int16_t> pcm;
    double end = 0;
    for (int reads = 0;; ++reads) {
        ASSERT_LT(reads, 1000);
        media::Ref<media::Object> got;
        ASSERT_EQ(emulator->ReadAudio(40, got), S_OK);
        auto sample = media::Query<media::IAudioSample>(got);
        if (!sample)
            break;
        const auto times = media::Query<media::IMediaSample>(got);
        EXPECT_NEAR(times->GetStart(), end, 1e-6);
        end = times->GetStart() + times->GetDuration();
        const auto* data = reinterpret_cast<const std::int16_t*>(sample->GetData());
        pcm.insert(pcm.end(), data, data + sample->GetSize() / 2);
    }
    emulator->Stop();
    a.SetAudioReaders({});
    EXPECT_NEAR(end, 2000, 1e-6);
    ASSERT_EQ(pcm.size(), 96000u * 2);
    // 1300 with the take, 1000 after it, silence in "C".
    for (const auto& [from, to, value] :
         {std::tuple{0, 14400, 1300}, {14400, 48000, 1000}, {48000, 96000, 0}})
        EXPECT_EQ(std::count(pcm.begin() + from * 2, pcm.begin() + to * 2, std::int16_t(value)),
                  (to - from) * 2)
            << from;
}

} // namespace
} // namespace qc
