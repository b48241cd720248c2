/*
 * Checks that a wrapper from the installed factory yields an emulator only once it has a project,
 * and that scene and frame step arrive in it. The scene factory is installed before the fixture
 * project is built.
 */
#include "media/projectplayback/ProjectEmulatorFactory.h"

#include <gtest/gtest.h>

#include "media/emulator/FileEmulator.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"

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
        // Unregisters the factory that SetUp installed, so that later tests do not build through
        // it.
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
    // The 5 given to SetDropFrames reads back as a step of 3: the emulator does not keep the
    // number as passed.
    EXPECT_EQ(emulator->GetFrameStep(), 3);
    ASSERT_TRUE(emulator->GetScene());
    ASSERT_EQ(emulator->Start(nullptr), S_OK);
    // Only the chosen one-second scene counts; the whole fixture project would last 2000 ms.
    EXPECT_DOUBLE_EQ(emulator->GetTotalDurationMs(), 1000.0);
}

} // namespace
} // namespace qc
