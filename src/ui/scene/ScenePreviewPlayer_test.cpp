// The scene preview with the media layer's player: the scene built for preview plays through the
// file emulator into the canvas's presenter.
#include "ui/scene/ScenePreviewPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "LogCapture.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectEmulatorFactory.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/media/classes/Create.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {
namespace {

using namespace wk;

// Runs the scene window with a real player instead of a fake one. SetUp changes process-wide
// settings, factories and the editor context, and TearDown puts them back or clears them for the
// next test.
struct RealPlayerPreview : ::testing::Test {
    wk::test::Harness h;
    Wnd parent;
    settings::AppParams saved = settings::GetAppParams();
    project::ProjectRef project;
    std::unique_ptr<CSceneDlg> dlg;

    void SetUp() override {
        // SDL's dummy driver lets audio play on a machine without a sound device. It has to be
        // chosen before the player opens its audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 480},
                                    nullptr, 0));
        // The margin checks in the test expect this colour without its top byte: 0x505050.
        settings::GetAppParams().NonClientColor = 0xFF505050;
        // Looping keeps the preview running until the test stops it, however long the frames take
        // to arrive.
        settings::GetAppParams().SceneLoopPlay = 1;
        project::InstallSceneFactory();
        InstallProjectEmulatorFactory();
        // Installed before the window is made, because the window gets its player through this
        // factory.
        InstallScenePreviewPlayer([] {
            media::Ref<media::IPlayer> player;
            (void)media::create(media::CLSID_Player, player);
            return player;
        });
        project = MakeBackgroundFixture();
        auto* scene = dynamic_cast<project::CSceneSettings*>(project->GetScenes().at(0).Get());
        ASSERT_NE(scene, nullptr);
        project->SetCurrentScene(project->GetScenes().at(0).Get());
        auto& context = editor::GetEditorContext();
        // The context holds plain pointers into the fixture's project, so they are cleared again
        // in TearDown.
        context.CurrentProject = project.Get();
        context.CurrentScene = scene;
        dlg = std::make_unique<CSceneDlg>();
        ASSERT_TRUE(dlg->Create(IDD_SCENE_WINDOW, &parent));
        dlg->MoveWindow(0, 0, 640, 480, TRUE);
        dlg->ShowWindow(SW_SHOW);
        dlg->AttachCurrentScene();
        dlg->GetCanvasView().SetZoom(1.0);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the window may not
        // exist here.
        if (dlg)
            dlg->StopScene(false);
        // The window goes while the project, the context and the factories it works with are still
        // in place.
        dlg.reset();
        auto& context = editor::GetEditorContext();
        context.CurrentProject = nullptr;
        context.CurrentScene = nullptr;
        InstallScenePreviewPlayer({});
        project::SetFileEmulatorFactory(nullptr);
        settings::GetAppParams() = saved;
    }
};

TEST_F(RealPlayerPreview, TheSceneShowsOnItsPaperInTheCanvasClient) {
    qc::test::LogCapture log;
    CSceneCanvasView& view = dlg->GetCanvasView();
    ASSERT_NE(dlg->GetScenePlayer(), nullptr);
    // Zero means that playback started; a window without a player answers -1.
    ASSERT_EQ(dlg->TogglePlayback(), 0);
    ASSERT_TRUE(dlg->IsPlaying());
    CCanvasPresenter* presenter = view.GetCanvasPresenter();
    // Real threads play: pump until two frames were shown (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    double presented = 0;
    while (std::chrono::steady_clock::now() < deadline &&
           !(presenter->GetPresentedTime(&presented) && presented >= 40)) {
        // Pumping handles the window's messages on this thread, and the short sleep leaves time to
        // the player's threads.
        h.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(presented, 40) << "frames reached the canvas; player state "
                             << dlg->GetScenePlayer()->GetState() << " at "
                             << dlg->GetScenePlayer()->GetPosition() << "\n"
                             << ::testing::PrintToString(log.Lines());
    const gfx::Image picture = presenter->Snapshot();
    const SIZE client = view.GetClientSize();
    ASSERT_EQ(picture.Width(), client.cx);
    ASSERT_EQ(picture.Height(), client.cy);
    // Reads four bytes a pixel with blue first and ignores the fourth: the bytes 00 00 FF give
    // 0xFF0000.
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = picture.Row(y) + x * 4;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    const RECT paper = view.GetPaperRect();
    // The samples below need a paper of real size; on an empty one they would hit other pixels.
    ASSERT_GT(paper.right - paper.left, 100);
    // Scene "A" is red on its paper; around it the non-client colour.
    EXPECT_EQ(pixel((paper.left + paper.right) / 2, (paper.top + paper.bottom) / 2), 0xFF0000u);
    // Just inside the corner, this shows that the picture fills the paper and not only its middle.
    EXPECT_EQ(pixel(paper.left + 2, paper.top + 2), 0xFF0000u);
    // A margin exists only where the paper does not fill the client area, so each side is tested
    // only if it has one.
    if (paper.left > 2) {
        EXPECT_EQ(pixel(1, client.cy / 2), 0x505050u);
    }
    if (paper.top > 2) {
        EXPECT_EQ(pixel(client.cx / 2, 1), 0x505050u);
    }
    // The canvas paints the presented picture while the preview plays.
    EXPECT_EQ(view.GetPaintMode(), 2);
    // Stopping must also switch the canvas back from the presented picture, seen as paint mode 2
    // turning to 0.
    dlg->StopScene(false);
    EXPECT_FALSE(dlg->IsPlaying());
    EXPECT_EQ(view.GetPaintMode(), 0);
    EXPECT_EQ(dlg->GetScenePlayer()->GetState(), 0);
}

} // namespace
} // namespace qc::ui
