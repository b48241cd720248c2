#include "ui/dialogs/MarkerSettingsDlg.h"

#include <gtest/gtest.h>

#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

class MarkerDialogTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project = project::CProject::CreateNew(nullptr, false);
        scene = project::CScene::Create(project.Get(), nullptr, 0);
        marker = MakeSharedMarker();
        marker->m_Name = "intro";
        marker->m_StartTime = 45;
        marker->m_ColorIndex = 2;
        scene->GetContainer()->GetLayersCollection()->GetMarkers().push_back(marker);
    }
    // Runs the dialog with the responder; the result.
    INT_PTR Run(std::function<void(CMarkerSettingsDlg&)> act) {
        CMarkerSettingsDlg d;
        d.m_pScene = scene.Get();
        d.m_pMarker = marker;
        h.OnModal<CMarkerSettingsDlg>(std::move(act));
        const INT_PTR r = d.DoModal();
        colors = d.m_Colors;
        return r;
    }
    wk::test::Harness h;
    project::ProjectRef project;
    project::SceneHandle scene;
    MarkerRef marker;
    std::array<std::uint32_t, 8> colors{};
};

void Click(wk::Dialog& d, UINT id) {
    wk::user::Click(d.GetDlgItemHwnd(id));
}

TEST_F(MarkerDialogTest, OtherTypeOpensUncheckedAndOkStoresZero) {
    marker->m_Type = 1;
    marker->m_VisibleArea = 7;
    ASSERT_EQ(Run([](CMarkerSettingsDlg& d) {
                  EXPECT_EQ(d.GetDlgItemText(2263), "00:01.500 / 45");
                  EXPECT_FALSE(d.IsDlgButtonChecked(2232));
                  EXPECT_FALSE(d.IsDlgButtonChecked(2233));
                  EXPECT_FALSE(d.IsDlgButtonChecked(2229));
                  EXPECT_TRUE(d.GetSwatch(2).IsChecked());
                  Click(d, wk::IDOK);
              }),
              wk::IDOK);
    EXPECT_EQ(marker->m_Type, 0);
    EXPECT_EQ(marker->m_VisibleArea, 0);
}

TEST_F(MarkerDialogTest, PopupRecolouringChangesThePaletteNotTheIndex) {
    SetLastMarkerColorIndex(6);
    ASSERT_EQ(Run([&](CMarkerSettingsDlg& d) {
                  // A single click is an ordinary click: it checks, and opens nothing.
                  const int menus = int(h.ShownMenus().size());
                  Click(d, 2261);
                  EXPECT_EQ(int(h.ShownMenus().size()), menus);
                  // A double click opens the popup (on the checked swatch).
                  h.AnswerMenu(wk::kFirstPaletteItem); // the first standard colour
                  h.DoubleClick(d.GetSwatch(3).m_hWnd, POINT{3, 3});
                  EXPECT_EQ(int(h.ShownMenus().size()), menus + 1);
                  // Down on a focused swatch: "More colors..." through the colour dialog, the
                  // swatch stays unchecked.
                  d.GetSwatch(4).SetFocus();
                  h.AnswerMenu(wk::kMoreColorsItem);
                  h.AnswerColor(RGB(1, 2, 3));
                  h.Key(wk::VK_DOWN);
                  EXPECT_EQ(d.GetSwatch(4).GetColor(), RGB(1, 2, 3));
                  EXPECT_FALSE(d.GetSwatch(4).IsChecked());
                  // Enter on a focused swatch opens it too and does not end the dialog.
                  d.GetSwatch(0).SetFocus();
                  h.AnswerMenu(wk::kAutomaticColorItem);
                  h.Key(wk::VK_RETURN);
                  EXPECT_FALSE(d.IsModalDone());
                  EXPECT_EQ(d.GetSwatch(0).GetColor(), RGB(112, 133, 54));
                  // No swatch checked: the marker keeps its index.
                  d.GetSwatch(3).SetChecked(false);
                  Click(d, wk::IDOK);
              }),
              wk::IDOK);
    EXPECT_EQ(colors[4], RGB(1, 2, 3));
    EXPECT_EQ(marker->m_ColorIndex, 2);
    EXPECT_EQ(GetLastMarkerColorIndex(), 6);
}

TEST_F(MarkerDialogTest, UndoRestoresTheMarkerAndDeleteChangesNothing) {
    EXPECT_EQ(Run([](CMarkerSettingsDlg& d) { Click(d, 2253); }), kDeleteMarker);
    EXPECT_EQ(marker->m_Name, "intro");
    ASSERT_EQ(Run([](CMarkerSettingsDlg& d) {
                  wk::user::TypeText(d.GetDlgItemHwnd(2246), std::string(10000, 'n'));
                  Click(d, 2264); // swatch 4
                  Click(d, 2233);
                  Click(d, wk::IDOK);
              }),
              wk::IDOK);
    EXPECT_EQ(marker->m_Name.size(), 10000u);
    EXPECT_EQ(marker->m_ColorIndex, 4);
    EXPECT_EQ(marker->m_Type, 2);
    EXPECT_EQ(GetLastMarkerColorIndex(), 4);
    scene->GetContainer()->Undo();
    const auto& markers = scene->GetContainer()->GetLayersCollection()->GetMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->m_Name, "intro");
    EXPECT_EQ(markers[0]->m_ColorIndex, 2);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// A queued answer with values: the name, scope, type and chapter flag are taken before the OK ends
// the dialog; a Cancel answer changes nothing.
TEST_F(MarkerDialogTest, AQueuedAnswerSetsTheNameAndScope) {
    marker->m_VisibleArea = 1;
    wk::ModalAnswers::Get().QueueModal("CMarkerSettingsDlg", wk::IDOK,
                                       R"({"name": "Cut \"here\"", "visibleArea": 0, "type": 2,
                                          "chapter": 1})");
    CMarkerSettingsDlg d;
    d.m_pScene = scene.Get();
    d.m_pMarker = marker;
    EXPECT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(marker->m_Name, "Cut \"here\"");
    EXPECT_EQ(marker->m_VisibleArea, 0);
    EXPECT_EQ(marker->m_Type, 2);
    EXPECT_EQ(marker->m_ChapterMarker, 1);
    wk::ModalAnswers::Get().QueueModal("CMarkerSettingsDlg", wk::IDCANCEL,
                                       R"({"name": "other", "visibleArea": 2})");
    CMarkerSettingsDlg again;
    again.m_pScene = scene.Get();
    again.m_pMarker = marker;
    EXPECT_EQ(again.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(marker->m_Name, "Cut \"here\"");
    EXPECT_EQ(marker->m_VisibleArea, 0);
}

} // namespace
} // namespace qc::ui
