#include "media/projectplayback/ProjectEmulatorFactory.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "media/emulator/FileEmulator.h"
#include "model/filedesc/FileDesc.h"
#include "model/project/PlaybackHosts.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/PropertyBag.h"

namespace qc {
namespace {

class ProjectEmulatorFactoryTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        InstallProjectEmulatorFactory();
    }
    void TearDown() override {
        project::SetFileEmulatorFactory(nullptr);
        ProjectTest::TearDown();
    }
};

// The project's builds get an emulator over the project carrying the caller's settings, and none
// without a project.
TEST_F(ProjectEmulatorFactoryTest, SourcesCarryTheCallersSettings) {
    project::IFileEmulatorFactory* factory = project::GetFileEmulatorFactory();
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<project::IProjectFileEmulator> wrapper = factory->CreateFileEmulator();
    ASSERT_TRUE(wrapper);
    EXPECT_FALSE(wrapper->GetMediaSource());

    project::ProjectRef p = MakeBackgroundFixture();
    wrapper->SetProject(p.Get());
    wrapper->SetScene(dynamic_cast<project::CScene*>(p->GetScenes().at(2).Get()));
    wrapper->SetBackgroundDrawingMode(1);
    wrapper->SetDropFrames(5);
    media::Ref<media::Object> source = wrapper->GetMediaSource();
    ASSERT_TRUE(source);
    auto* emulator = dynamic_cast<CFileEmulator*>(source.Get());
    ASSERT_NE(emulator, nullptr);
    EXPECT_EQ(emulator->GetFrameStep(), 3);
    ASSERT_TRUE(emulator->GetScene());
    ASSERT_EQ(emulator->Start(nullptr), S_OK);
    EXPECT_DOUBLE_EQ(emulator->GetTotalDurationMs(), 1000.0);
}

// The player window's services: the window only keeps what it was given.
class CKeepingServices : public project::IPlaybackServices {
public:
    std::vector<project::PlayerWindowSetup> windows;
    std::unique_ptr<project::IProjectProgress> ShowProgress(std::intptr_t,
                                                            const std::string&) override {
        return nullptr;
    }
    std::unique_ptr<project::IVoiceRecorder> CreateRecorder() override { return nullptr; }
    bool ShowRecorderSettings() override { return false; }
    std::unique_ptr<project::IPlaybackPlayer> CreatePlayer() override {
        struct Player : project::IPlaybackPlayer {
            void SetSource(media::Object*) override {}
        };
        return std::make_unique<Player>();
    }
    void RunPlayerWindow(const project::PlayerWindowSetup& setup) override {
        windows.push_back(setup);
    }
    IFileDescProfileManager* GetConverterEngine() override { return nullptr; }
};

// A preview opens the project's play source with its video format and logs no error: the
// source was opened before it had started, so its format was missing ("get_videoFormat
// failed", "Open play source fail") in every preview that then played well.
TEST_F(ProjectEmulatorFactoryTest, APreviewsPlaySourceOpensWithItsFormats) {
    // The media library's classes (the emulator's formats) are there once it is asked for one;
    // the IO core that the program's start registers has a stand-in.
    media::Ref<media::Object> format;
    ASSERT_TRUE(SUCCEEDED(media::create(media::CLSID_VideoFormat, format)));
    constexpr GUID kIoCore{
        0x324AF2E8, 0xD9A2, 0x4AEA, {0x8F, 0xC9, 0xA9, 0x31, 0x09, 0x44, 0xF7, 0x95}};
    media::RegisterClass(kIoCore,
                         [] { return media::Ref<media::Object>(media::CreatePropertyBag().Get()); });
    CKeepingServices services;
    project::SetPlaybackServices(&services);
    project::ProjectRef p = MakeBackgroundFixture();
    qc::test::LogCapture log;
    ASSERT_EQ(p->BuildProject(project::CProject::kBuildWholeProject, nullptr, 0),
              project::CProject::kBuildDone);
    project::SetPlaybackServices(nullptr);
    media::RegisterClass(kIoCore, nullptr);
    ASSERT_EQ(services.windows.size(), 1u);
    const qc::TRef<CFileDesc>& file = services.windows[0].file;
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_bOpened, 1);
    ASSERT_EQ(file->m_MediaInfo.VideoStreams.size(), 1u);
    EXPECT_EQ(file->m_MediaInfo.VideoStreams[0].Width, p->GetWidth());
    for (const auto& e : log.Entries())
        EXPECT_LT(int(e.level), int(qc::log::Error)) << e.function << ": " << e.message;
}

} // namespace
} // namespace qc
