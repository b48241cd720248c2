#include "media/projectplayback/ProjectPlayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "media/projectplayback/ExportFixtures.h"
#include "model/project/ProjectTestDoubles.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/PropertyBag.h"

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

} // namespace
} // namespace qc
