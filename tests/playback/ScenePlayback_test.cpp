// A two-scene synthetic project played through the file emulator: every frame n is presented in
// order with its computed picture, and every sample of each scene reaches the device, none lost
// where one scene ends and the next begins.

#include <gtest/gtest.h>

#include "media/emulator/FileEmulator.h"
#include "media/synthetic/SyntheticProject.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/PlayerTestDoubles.h"
#include "platform/media/player/Presenters.h"

namespace qc {
namespace {

using media::Ref;

TEST(ScenePlayback, EmulatedProjectPlaysEveryFrameAndSample) {
    SyntheticProjectDesc desc;
    desc.width = 32;
    desc.height = 8;
    desc.frameRate = 25;
    desc.sampleRate = 48000;
    desc.channels = 2;
    desc.scenes = {{10, true}, {8, true}};
    PlaybackProjectRef project = CreateSyntheticProject(desc);
    Ref<CFileEmulator> emulator;
    ASSERT_EQ(CreateFileEmulator(project.Get(), nullptr, emulator), S_OK);
    ASSERT_EQ(emulator->Start(nullptr), S_OK);

    auto sink = std::make_shared<media::playertest::SinkLog>();
    media::PlayerEnvironment env;
    env.makeSink = [sink] { return std::make_unique<media::playertest::CTestSink>(sink); };
    auto player = media::Query<media::IPlayer>(media::CreatePlayer(env));
    ASSERT_TRUE(player);
    auto presenter = media::MakeRef<media::CRecordingPresenter>(0, 0);
    ASSERT_EQ(player->AttachWindow(presenter.Get()), S_OK);
    ASSERT_EQ(player->SetSource(static_cast<media::IMediaSource*>(emulator.Get())), S_OK);
    ASSERT_EQ(player->Start(media::kStartPlay), S_OK);
    ASSERT_TRUE(media::playertest::PlayOnAudioClock(*player, *sink, *presenter, 40, 18, 480));

    const auto frames = presenter->Frames();
    ASSERT_EQ(frames.size(), 18u);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        EXPECT_DOUBLE_EQ(frames[n].mediaMs, 40.0 * double(n));
        std::int32_t pitch = 0;
        const std::uint8_t* p = frames[n].frame->GetPlane(0, &pitch);
        for (int y = 0; y < 8; ++y) {
            const std::uint8_t* px = p + std::ptrdiff_t(y) * pitch + 5 * 4;
            EXPECT_EQ(px[0], n & 0xFF) << n;
            EXPECT_EQ(px[1], (n >> 8) & 0xFF) << n;
            EXPECT_EQ(px[2], y) << n << " row " << y;
        }
    }
    // 400 ms of scene 1 and 320 ms of scene 2 at 48 kHz, both channels alike.
    const std::vector<std::int16_t>& pcm = sink->pulled;
    ASSERT_EQ(pcm.size(), (19200u + 15360u) * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        const bool first = i < 19200;
        const std::int16_t want =
            SyntheticSample(first ? 1 : 2, std::int64_t(first ? i : i - 19200));
        ASSERT_EQ(pcm[2 * i], want) << i;
        ASSERT_EQ(pcm[2 * i + 1], want) << i;
    }
}

} // namespace
} // namespace qc
