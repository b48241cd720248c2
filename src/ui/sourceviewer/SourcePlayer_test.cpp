// The source page with the media layer's player: a scene previewed through the file emulator plays
// on the viewer's canvas, the cursor follows, and Done ends the player's threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectEmulatorFactory.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/SceneSettings.h"
#include "platform/media/core/Player.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/sourceviewer/SourceViewer.h"

namespace qc::ui {
namespace {

class StandInObject : public CBaseObject {
public:
    explicit StandInObject(int classId) { SetClassId(classId); }
};

TEST(SourcePlayerTest, ASceneFromTheRealPlayerMovesTheCursorAndDoneEndsItsThreads) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    wk::test::Harness h;
    h.SetDpi(96);
    const settings::AppParams saved = settings::GetAppParams();
    settings::GetAppParams().TimelineScrollingByCursor = 1;
    for (int id : {31, 32, 33, 39})
        CObjectFactory::Instance().RegisterAny(id, [id] { return new StandInObject(id); });
    project::InstallSceneFactory();
    InstallProjectEmulatorFactory();
    wk::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 640, 500},
                                nullptr, 0));
    auto viewer = std::make_unique<CSourceViewerPane>();
    ASSERT_TRUE(viewer->CreatePane(&parent, 0));
    viewer->MoveWindow(RECT{0, 0, 640, 500});
    viewer->ShowWindow(wk::SW_SHOW);
    CSourcePane& page = viewer->GetSourcePage();
    ASSERT_NE(page.GetPlayer(), nullptr);

    // A two-second scene of its own (the fixture's first scene, made 50 frames long).
    project::ProjectRef project = MakeBackgroundFixture();
    project::SceneRef scene = project->GetScenes().at(0);
    dynamic_cast<project::CSceneSettings*>(scene.Get())->SetDuration(50, false, nullptr);
    viewer->ShowScene(scene, false);
    ASSERT_TRUE(page.IsReady());
    EXPECT_EQ(page.GetTrack().GetTimeLineMax(), 50);
    page.TogglePlay();
    ASSERT_TRUE(page.IsPlaying());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (
        std::chrono::steady_clock::now() < deadline &&
        !(page.GetPlayer()->GetPosition() >= 1000 && page.GetTrack().GetTimeLinePosition() >= 20))
        h.Pump();
    EXPECT_GE(page.GetPlayer()->GetPosition(), 1000.0);
    EXPECT_GE(page.GetTrack().GetTimeLinePosition(), 20);
    EXPECT_EQ(page.GetPlayer()->GetState(), media::kPlayerPlaying);

    viewer->Done();
    // The threads are joined: the player answers stopped and nothing moves the cursor any more.
    EXPECT_EQ(page.GetPlayer()->GetState(), media::kPlayerStopped);
    const int cursor = page.GetTrack().GetTimeLinePosition();
    h.Pump();
    EXPECT_EQ(page.GetTrack().GetTimeLinePosition(), cursor);
    EXPECT_FALSE(page.IsPlaying());
    viewer->DestroyWindow();
    viewer.reset();
    parent.DestroyWindow();
    project::SetFileEmulatorFactory(nullptr);
    for (int id : {31, 32, 33, 39})
        CObjectFactory::Instance().Unregister(id);
    settings::GetAppParams() = saved;
}

} // namespace
} // namespace qc::ui
