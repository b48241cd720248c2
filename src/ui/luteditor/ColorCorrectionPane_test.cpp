// The LUT settings dialog's colour web: a dragged point reaches the working record's current stage
// 250 ms later with one undo step, a range typed meanwhile is kept, Undo shows the web as before,
// and the stage choice shows that stage's web.
#include "ui/luteditor/ColorCorrectionPane.h"

#include <cstdio>
#include <map>

#include "base/threads/HistogramService.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"
#include "ui/luteditor/LUTSettingsDlgTestSupport.h"
#include "ui/scopes/ScopesQueue.h"

namespace qc::ui::luttest {
namespace {

TEST_F(LutDialogTest, AWebPointDraggedInTheDialogReachesTheWorkingStage) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    ASSERT_TRUE(pane && pane->GetSafeHwnd());
    CSpiderwebControl& web = pane->GetWeb();
    ASSERT_EQ(web.GetPointCount(), 37);
    EXPECT_FALSE(d.CanUndo());
    const colorweb::CColorWebPoint& p = web.Web().Point(2, 3);
    const POINT at = web.WebToClient(p.x, p.y);
    h.Drag(web.m_hWnd, at, POINT{at.x + 10, at.y + 10});
    EXPECT_TRUE(d.CanUndo());
    EXPECT_TRUE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty()); // not before the rest
    d.CoefficientsPane()->GetEdit(2453)->SetWindowText("30");           // saturation low
    h.Advance(300);
    EXPECT_FALSE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty());
    EXPECT_NEAR(d.WorkingRecord().m_Stages[0].m_Ranges[2], 0.3, 1e-9); // the range stays
    // Typing a saturation for the selected point: one more step, written after the rest.
    pane->GetEdit(1).SetWindowText("40");
    h.Advance(300);
    bool found = false;
    const auto& stage = d.WorkingRecord().m_Stages[0];
    for (std::size_t i = 0; i < stage.m_ChangedPoints.size(); ++i)
        if (stage.m_ChangedPoints[i] == colorweb::MakePointId(2, 3)) {
            found = true;
            EXPECT_NEAR(stage.m_ChangedSaturation[i], 0.4, 1e-9);
        }
    EXPECT_TRUE(found);
    // Undo until the start: the web shows no moved point again.
    for (int i = 0; i < 10 && d.CanUndo(); ++i)
        Click(2467);
    EXPECT_TRUE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty());
    EXPECT_TRUE(web.Web().Point(2, 3).IsAtRestPosition());
    // A second stage has its own (untouched) web; the first keeps its points.
    for (int i = 0; i < 10 && d.CanRedo(); ++i)
        Click(2468);
    EXPECT_FALSE(web.Web().Point(2, 3).IsAtRestPosition());
    Click(2505);
    EXPECT_TRUE(web.Web().Point(2, 3).IsAtRestPosition());
    EXPECT_FALSE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty());
}

TEST_F(LutDialogTest, TheSampleObjectAndTheHistogramStyleAreChosenInTheWebPane) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    std::vector<std::pair<int, std::string>> users = {{7, "Video: a"}, {9, "Video: b"}};
    pane->SetObjectLister([&] { return users; });
    std::vector<int> chosen;
    boost::signals2::scoped_connection watch = d.GetEventSignal().connect([&](double* p, int code) {
        if (code == kSampleObjectChosen && p)
            chosen.push_back(int(p[0]));
    });
    auto* objects = static_cast<wk::ComboBox*>(pane->GetDlgItem(2632));
    auto* style = static_cast<wk::ComboBox*>(pane->GetDlgItem(2465));
    ASSERT_TRUE(objects && style);
    EXPECT_EQ(style->GetCount(), 2);
    pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2633, wk::BN_CLICKED),
                      LPARAM(pane->GetDlgItemHwnd(2633)));
    struct Step {
        const char* what;
        int select; // -1: the list is refreshed instead
        std::vector<std::pair<int, std::string>> list;
        int sample, announced;
    } steps[] = {
        {"the first user is the sample", -2, {}, 7, 1},
        {"the second chosen", 1, {}, 9, 2},
        {"a refresh keeps it", -1, {{9, "Video: b"}, {11, "Video: c"}}, 9, 2},
        {"gone: the first again", -1, {{11, "Video: c"}}, 11, 3},
        {"no users: none", -1, {}, -1, 4},
    };
    for (const Step& s : steps) {
        if (s.select >= 0) {
            objects->SetCurSel(s.select);
            pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2632, wk::CBN_SELCHANGE),
                              LPARAM(objects->m_hWnd));
        } else if (s.select == -1) {
            users = s.list;
            pane->RefreshObjectList();
        }
        EXPECT_EQ(pane->GetSelectedObjectID(), s.sample) << s.what;
        EXPECT_EQ(d.GetSampleObjectID(), s.sample) << s.what;
        EXPECT_EQ(pane->Histogram().GetObjectId(), s.sample) << s.what;
        EXPECT_EQ(int(chosen.size()), s.announced) << s.what;
    }
    style->SetCurSel(1);
    pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2465, wk::CBN_SELCHANGE),
                      LPARAM(style->m_hWnd));
    EXPECT_EQ(pane->Histogram().GetHistogramMode(), 1);
}

// The chosen object is the colour sample (the others listed are not, an object the scopes pane
// watches keeps its mark), and the web's overlay takes sample frames only while the pane shows.
TEST_F(LutDialogTest, TheWebPaneMarksItsSampleAndSamplesOnlyWhileShown) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    ASSERT_TRUE(pane && pane->IsWindowVisible());
    std::map<int, ObjectRef> scene;
    for (int id : {7, 9, 11})
        scene[id] = ObjectRef::Attach(objtest::MakeObject(id, 0, 100));
    scene[11]->SetScopeSource(true); // the scopes pane's own
    pane->SetObjectFinder([&](int id) -> CBaseObject* {
        auto it = scene.find(id);
        return it == scene.end() ? nullptr : it->second.Get();
    });
    pane->SetObjectLister([] {
        return std::vector<std::pair<int, std::string>>{
            {7, "Video: a"}, {9, "Video: b"}, {11, "Video: c"}};
    });
    CHistogramService service;
    service.StartHistogramThread();
    CSpiderwebHistogram& overlay = pane->Histogram();
    overlay.SetService(&service);
    scopes::CFrameSampleRegistry& registry = scopes::GetFrameSampleRegistry();
    auto* objects = static_cast<wk::ComboBox*>(pane->GetDlgItem(2632));
    ASSERT_TRUE(objects);
    auto marks = [&] {
        return std::string(scene[7]->IsScopeSource() ? "a" : "-") +
               (scene[9]->IsScopeSource() ? "b" : "-") + (scene[11]->IsScopeSource() ? "c" : "-");
    };
    pane->RefreshObjectList();
    EXPECT_EQ(marks(), "a-c");
    EXPECT_TRUE(overlay.IsSampling());
    EXPECT_TRUE(service.IsObjectWatched(7));
    struct Step {
        int select;
        const char* marks;
    } steps[] = {{1, "-bc"}, {2, "--c"}, {0, "a-c"}};
    for (const Step& s : steps) {
        objects->SetCurSel(s.select);
        pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2632, wk::CBN_SELCHANGE),
                          LPARAM(objects->m_hWnd));
        EXPECT_EQ(marks(), s.marks) << s.select;
    }
    // Hidden: off the registry's list, the request withdrawn, none placed again meanwhile.
    pane->ShowWindow(wk::SW_HIDE);
    EXPECT_FALSE(registry.IsListening(&pane->GetWeb()));
    EXPECT_FALSE(overlay.HasRequest());
    EXPECT_FALSE(service.IsObjectWatched(7));
    overlay.RegisterHistogramRequest();
    EXPECT_FALSE(overlay.HasRequest());
    EXPECT_EQ(marks(), "a-c"); // the marks stay while hidden
    // Shown again: listening, the chosen object's frames asked for.
    pane->ShowWindow(wk::SW_SHOW);
    EXPECT_TRUE(registry.IsListening(&pane->GetWeb()));
    EXPECT_TRUE(overlay.HasRequest());
    EXPECT_TRUE(service.IsObjectWatched(7));
    // Closing the dialog takes its marks away; the scopes pane's stays.
    Click(wk::IDCANCEL);
    EXPECT_EQ(marks(), "--c");
    EXPECT_FALSE(service.IsObjectWatched(7));
    pane->SetObjectFinder(nullptr); // the scene goes before the dialog
    overlay.SetService(nullptr);
    service.StopHistogramThread();
}

TEST_F(LutDialogTest, TheWebSizesFollowEachOtherWhileLocked) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    auto* rays = static_cast<wk::ComboBox*>(pane->GetDlgItem(2636));
    auto* rings = static_cast<wk::ComboBox*>(pane->GetDlgItem(2637));
    ASSERT_TRUE(rays && rings);
    EXPECT_TRUE(pane->AreSizesLocked());
    EXPECT_EQ(pane->LockTip(), "Unlock");
    auto choose = [&](wk::ComboBox* combo, UINT id, int index) {
        combo->SetCurSel(index);
        pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::CBN_SELCHANGE),
                          LPARAM(combo->m_hWnd));
    };
    auto size = [&] {
        int r = 0, c = 0;
        pane->GetWeb().GetWebSize(&r, &c);
        return std::to_string(r) + "x" + std::to_string(c);
    };
    struct Step {
        const char* what;
        int action; // 0 rays combo, 1 rings combo, 2 lock button
        int index;
        int raysShown, ringsShown;
        const char* web; // rays x rings
    } steps[] = {
        {"locked: 12 rays make 12 rings", 0, 2, 2, 2, "12x12"},
        {"unlocked", 2, 0, 2, 2, "12x12"},
        {"unlocked: 16 rings alone", 1, 3, 2, 3, "12x16"},
        {"locked again: the rings follow the rays", 2, 0, 2, 2, "12x12"},
        {"locked: the rings combo leads too", 1, 1, 1, 1, "8x8"},
    };
    for (const Step& s : steps) {
        if (s.action == 2)
            pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2638, wk::BN_CLICKED),
                              LPARAM(pane->GetDlgItemHwnd(2638)));
        else
            choose(s.action ? rings : rays, s.action ? 2637 : 2636, s.index);
        EXPECT_EQ(rays->GetCurSel(), s.raysShown) << s.what;
        EXPECT_EQ(rings->GetCurSel(), s.ringsShown) << s.what;
        EXPECT_EQ(size(), s.web) << s.what;
    }
    EXPECT_TRUE(d.CanUndo());
    // The rested web reaches the stage; Undo back to the start shows 6 and 6 again.
    h.Advance(300);
    EXPECT_EQ(d.WorkingRecord().m_Stages[0].m_Rays, 8);
    for (int i = 0; i < 10 && d.CanUndo(); ++i)
        Click(2467);
    EXPECT_EQ(size(), "6x6");
    EXPECT_EQ(rays->GetCurSel(), 0);
    EXPECT_EQ(rings->GetCurSel(), 0);
}

TEST_F(LutDialogTest, SelectionToolsAndKeysOfTheWebPane) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    CSpiderwebControl& web = pane->GetWeb();
    auto press = [&](UINT id) {
        pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                          LPARAM(pane->GetDlgItemHwnd(id)));
    };
    struct Step {
        const char* what;
        UINT id;
        int selected;
    } steps[] = {
        {"the centre", 2629, 1},   {"grown by its neighbours", 2640, 7},
        {"shrunk again", 2641, 1}, {"the outer ring", 2639, 6},
        {"all", 2626, 37},
    };
    for (const Step& s : steps) {
        press(s.id);
        EXPECT_EQ(web.SelectedCount(), s.selected) << s.what;
    }
    press(2629);
    EXPECT_FALSE(d.CanUndo());
    // Resetting a channel no selected point changed leaves the history as it was; a changed
    // one goes back to rest with one step.
    press(2644);
    EXPECT_FALSE(d.CanUndo());
    pane->GetEdit(1).SetWindowText("40");
    ASSERT_TRUE(d.CanUndo());
    h.Advance(600);
    const int before = d.UndoDepth();
    press(2645);
    EXPECT_EQ(d.UndoDepth(), before + 1);
    EXPECT_TRUE(web.Web().Centre().IsAtRestPosition());
    press(2642); // pin nearest: one undo step
    EXPECT_TRUE(d.CanUndo());
    // Ctrl+A selects all unless an edit has the focus; Ctrl+Z undoes from anywhere in the pane.
    pane->GetEdit(0).SetFocus();
    h.Key('A', {wk::VK_CONTROL}, pane->GetEdit(0).m_hWnd);
    EXPECT_EQ(web.SelectedCount(), 1);
    web.SetFocus();
    h.Key('A', {wk::VK_CONTROL}, web.m_hWnd);
    EXPECT_EQ(web.SelectedCount(), 37);
    pane->GetEdit(1).SetFocus();
    h.Key('Z', {wk::VK_CONTROL}, pane->GetEdit(1).m_hWnd);
    EXPECT_TRUE(d.CanRedo());
    h.Key('Y', {wk::VK_CONTROL}, pane->GetEdit(1).m_hWnd);
    EXPECT_FALSE(d.CanRedo());
}

TEST_F(LutDialogTest, TheCoefficientsRangesReachTheWeb) {
    CLUTSettingsDlg& d = Open(Empty());
    const colorweb::CColorWeb& web = d.WebPane()->GetWeb().Web();
    struct Case {
        int code;
        double a, b;
        std::size_t index; // of the two values written (ranges, or fades for even codes)
        double wantA, wantB;
    } cases[] = {
        {3, 0.2, 0.8, 2, 0.2, 0.8},      // saturation range
        {5, -1, 0.6, 4, 0, 0.6},         // lightness range, the low bound kept
        {2, 0.3, 0.25, 0, 0.225, 0.075}, // hue fade width and balance
        {6, 0.1, 0.05, 4, 0.1, 0.05},    // lightness fades
    };
    for (const Case& c : cases) {
        double v[2] = {c.a, c.b};
        d.GetEventSignal()(v, c.code);
        const std::vector<double>& got = c.code % 2 ? web.m_Ranges : web.m_Fades;
        EXPECT_NEAR(got[c.index], c.wantA, 1e-12) << c.code;
        EXPECT_NEAR(got[c.index + 1], c.wantB, 1e-12) << c.code;
    }
}

// The channel rows: disabled without a selection, offset mode for mixed values (a drag turns every
// selected point from where it was, one step per drag), the slider following a typed value.
TEST_F(LutDialogTest, TheChannelSlidersOfTheWebPaneFollowTheSelection) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    CSpiderwebControl& web = pane->GetWeb();
    colorweb::CColorWeb& w = web.Web();
    w.ClearSelection();
    pane->UpdateFromSelection();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(pane->GetSlider(i).IsWindowEnabled()) << i;
        EXPECT_TRUE(pane->GetEdit(i).GetStyle() & wk::WS_VISIBLE) << i;
        wk::Wnd* offset = pane->GetDlgItem(2647 + UINT(i));
        ASSERT_TRUE(offset);
        EXPECT_FALSE(offset->GetStyle() & wk::WS_VISIBLE) << i;
        EXPECT_EQ(offset->GetWindowText(), "") << i;
    }
    // Pin, pin nearest, ray, circle, grow, shrink and the three resets need a selection.
    for (UINT id : {2630u, 2642u, 2627u, 2628u, 2640u, 2641u, 2644u, 2645u, 2646u})
        EXPECT_FALSE(pane->GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(pane->GetDlgItem(2626)->IsWindowEnabled()); // select all
    colorweb::CColorWebPoint& a = w.Point(0, 2);
    colorweb::CColorWebPoint& b = w.Point(1, 2);
    a.hue = 10 / 360.0;
    b.hue = 20 / 360.0;
    a.selected = b.selected = true;
    pane->UpdateFromSelection();
    EXPECT_TRUE(pane->GetDlgItem(2630)->IsWindowEnabled());
    CSliderBackgroundCtrl& hue = pane->GetSlider(0);
    EXPECT_TRUE(hue.IsWindowEnabled());
    EXPECT_FALSE(pane->GetEdit(0).GetStyle() & wk::WS_VISIBLE);
    EXPECT_EQ(pane->GetDlgItem(2647)->GetWindowText(), "+0");
    EXPECT_EQ(hue.GetPos(), 180);
    EXPECT_TRUE(pane->GetEdit(1).GetStyle() & wk::WS_VISIBLE); // a shared saturation
    const int depth = d.UndoDepth();
    RECT r{};
    hue.GetClientRect(&r);
    const POINT thumb{(r.right * 180) / 360, r.bottom / 2};
    h.Drag(hue.m_hWnd, thumb, POINT{thumb.x + 20, thumb.y}, 5);
    const int delta = hue.GetDragDelta();
    ASSERT_GT(delta, 0);
    EXPECT_NEAR(a.hue * 360, 10 + delta, 1e-6);
    EXPECT_NEAR(b.hue * 360, 20 + delta, 1e-6);
    char text[16];
    std::snprintf(text, sizeof text, "+%d\xC2\xB0", delta);
    EXPECT_EQ(pane->GetDlgItem(2647)->GetWindowText(), text);
    EXPECT_EQ(d.UndoDepth(), depth + 1);
    // The rested web reaches the stage.
    h.Advance(300);
    EXPECT_FALSE(d.WorkingRecord().m_Stages[0].m_ChangedPoints.empty());
    // One point: absolute mode; a typed hue moves the slider.
    w.ClearSelection();
    a.selected = true;
    pane->UpdateFromSelection();
    EXPECT_TRUE(pane->GetEdit(0).GetStyle() & wk::WS_VISIBLE);
    EXPECT_FALSE(pane->GetDlgItem(2647)->GetStyle() & wk::WS_VISIBLE);
    pane->GetEdit(0).SetWindowText("90");
    EXPECT_EQ(hue.GetPos(), 90);
    EXPECT_NEAR(a.hue, 0.25, 1e-9);
    // The lightness slider sets the point's lightness and its field.
    CSliderBackgroundCtrl& light = pane->GetSlider(2);
    light.SetPos(-40);
    pane->SendMessage(WM_SLIDER_CHANGED, WPARAM(light.m_hWnd), 0);
    pane->SendMessage(WM_SLIDER_DRAGEND, WPARAM(light.m_hWnd), 0);
    EXPECT_NEAR(a.lightness, -0.4, 1e-9);
    EXPECT_EQ(pane->GetEdit(2).GetPos(), -4000);
}

// Typing in bursts: three changes under 500 ms apart leave the states before the first and
// before the third; after a pause a change is a step of its own.
TEST_F(LutDialogTest, ABurstOfTypingLeavesTwoStepsInTheWebPane) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    colorweb::CColorWeb& w = pane->GetWeb().Web();
    w.ClearSelection();
    w.Point(2, 3).selected = true;
    pane->UpdateFromSelection();
    const int depth = d.UndoDepth();
    h.Advance(600);
    for (const char* text : {"40", "50", "60"}) {
        pane->GetEdit(1).SetWindowText(text);
        h.Advance(100);
    }
    EXPECT_EQ(d.UndoDepth(), depth + 2);
    EXPECT_NEAR(w.Point(2, 3).saturation, 0.6, 1e-9);
    Click(2467);
    EXPECT_NEAR(pane->GetWeb().Web().Point(2, 3).saturation, 0.5, 1e-9); // before the third
    Click(2467);
    EXPECT_TRUE(pane->GetWeb().Web().Point(2, 3).IsAtRestPosition()); // before the first
    // A pause, then one change: a step of its own.
    h.Advance(600);
    const int now = d.UndoDepth();
    pane->GetWeb().Web().Point(2, 3).selected = true;
    pane->UpdateFromSelection();
    pane->GetEdit(1).SetWindowText("70");
    EXPECT_EQ(d.UndoDepth(), now + 1);
}

// The range strips stand upright beside the web; a hue range that wraps paints the saturation
// strip at its middle; a moved strip reaches the stage and the coefficients pane, a reset one
// rebuilds at once.
TEST_F(LutDialogTest, TheWebPanesRangeStripsReachTheStage) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    std::vector<double> codes;
    int rebuilt = 0;
    boost::signals2::scoped_connection watch = d.GetEventSignal().connect([&](double* p, int code) {
        if (code == 10003 && p)
            codes.push_back(p[0]);
        if (code == 10009)
            ++rebuilt;
    });
    CSliderBackgroundCtrlVert& hue = pane->GetStrip(0);
    CSliderBackgroundCtrlVert& sat = pane->GetStrip(1);
    CSliderBackgroundCtrlVert& light = pane->GetStrip(2);
    EXPECT_TRUE(hue.IsVertical());
    RECT r{};
    light.GetClientRect(&r);
    ASSERT_GT(r.bottom, 40);
    EXPECT_GT(r.bottom - r.top, 3 * (r.right - r.left)); // upright
    const gfx::Image& ramp = light.GetBackgroundImage();
    EXPECT_EQ(ramp.GetPixel(0, 0), 0xFFFFFFFFu);                  // white at the top
    EXPECT_LT(ramp.GetPixel(0, ramp.Height() - 1) & 0xFF, 0x08u); // black at the bottom
    const int depth = d.UndoDepth();
    hue.SetValues(3300, 900);
    pane->SendMessage(WM_SLIDER_CHANGED, WPARAM(hue.m_hWnd), 0);
    pane->SendMessage(WM_SLIDER_CHANGED, WPARAM(hue.m_hWnd), 0);
    pane->SendMessage(WM_SLIDER_DRAGEND, WPARAM(hue.m_hWnd), 0);
    EXPECT_EQ(d.UndoDepth(), depth + 1); // one step for the drag
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 1);
    // 30 degrees at full saturation (the top of the saturation strip): orange.
    const std::uint32_t top = sat.GetBackgroundImage().GetPixel(0, 0);
    EXPECT_EQ((top >> 16) & 0xFF, 255u);
    EXPECT_NEAR(double((top >> 8) & 0xFF), 127, 1);
    EXPECT_EQ(top & 0xFF, 0u);
    const colorweb::CColorWebStage& stage = d.WorkingRecord().m_Stages[0];
    EXPECT_NEAR(stage.m_Ranges[0], 3300 / 3600.0, 1e-9);
    EXPECT_NEAR(stage.m_Ranges[1], 900 / 3600.0, 1e-9);
    EXPECT_NEAR(d.CoefficientsPane()->GetCoefficients().ranges[0], 3300 / 3600.0, 1e-9);
    // The lightness strip: its band alone.
    light.SetValues(200, 800);
    pane->SendMessage(WM_SLIDER_CHANGED, WPARAM(light.m_hWnd), 0);
    pane->SendMessage(WM_SLIDER_DRAGEND, WPARAM(light.m_hWnd), 0);
    EXPECT_EQ(codes.back(), 1000);
    EXPECT_NEAR(stage.m_Ranges[4], 0.2, 1e-9);
    EXPECT_NEAR(stage.m_Ranges[0], 3300 / 3600.0, 1e-9);
    // A double click resets the hue strip: 10003 with -1 and the table rebuilt now.
    const int before = rebuilt;
    RECT hr{};
    hue.GetClientRect(&hr);
    h.DoubleClick(hue.m_hWnd, POINT{hr.right / 2, hr.bottom / 2});
    EXPECT_EQ(codes.back(), -1);
    EXPECT_GT(rebuilt, before);
    EXPECT_NEAR(stage.m_Ranges[0], 0, 1e-9);
    EXPECT_NEAR(stage.m_Ranges[1], 1, 1e-9);
    EXPECT_NEAR(stage.m_Ranges[4], 0.2, 1e-9);
    // The coefficients pane's ranges come back onto the strips.
    double v[2] = {0.25, 0.75};
    d.GetEventSignal()(v, 3);
    int lo = 0, hi = 0;
    sat.GetValues(lo, hi);
    EXPECT_EQ(lo, 250);
    EXPECT_EQ(hi, 750);
}

// Esc ends picking in the web and stays in the pane; Shift with the arrow keys moves the
// selection unless an edit has the focus.
TEST_F(LutDialogTest, PickingAndShiftArrowKeysOfTheWebPane) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorCorrectionPane* pane = d.WebPane();
    CSpiderwebControl& web = pane->GetWeb();
    colorweb::CColorWeb& w = web.Web();
    auto press = [&](UINT id) {
        pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                          LPARAM(pane->GetDlgItemHwnd(id)));
    };
    press(2643);
    EXPECT_TRUE(web.IsPickingColor());
    auto* pick = static_cast<CXTPButtonEx*>(pane->GetDlgItem(2643));
    EXPECT_TRUE(pick->GetChecked());
    h.Key(wk::VK_ESCAPE, {}, web.m_hWnd);
    EXPECT_FALSE(web.IsPickingColor());
    EXPECT_FALSE(pick->GetChecked());
    EXPECT_TRUE(d.IsWindowVisible()); // the dialog did not take the key
    w.ClearSelection();
    w.Point(0, 2).selected = true;
    pane->UpdateFromSelection();
    web.SetFocus();
    h.Key(wk::VK_UP, {wk::VK_SHIFT}, web.m_hWnd);
    EXPECT_TRUE(w.Point(0, 3).selected);
    EXPECT_FALSE(w.Point(0, 2).selected);
    h.Key(wk::VK_RIGHT, {wk::VK_SHIFT}, web.m_hWnd);
    EXPECT_EQ(web.SelectedCount(), 1);
    EXPECT_FALSE(w.Point(0, 3).selected);
    h.Key(wk::VK_DOWN, {wk::VK_SHIFT}, web.m_hWnd);
    EXPECT_EQ(web.SelectedCount(), 1);
    const colorweb::CColorWebPoint* moved = w.FirstSelectedPoint();
    // In an edit the keys are the edit's.
    pane->GetEdit(0).SetFocus();
    h.Key(wk::VK_LEFT, {wk::VK_SHIFT}, pane->GetEdit(0).m_hWnd);
    EXPECT_EQ(w.FirstSelectedPoint(), moved);
}

} // namespace
} // namespace qc::ui::luttest
