// The colour grading pane on the headless backend: layout, page choice, the page bus, the apply
// timer on the virtual clock, undo steps, markers and the conversion into a grading effect.
#include "ui/colorgrading/ColorGradingPane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/color/GradingEffects.h"
#include "formats/lut/ResourceLUT.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/UndoItem.h"
#include "model/library/LibraryTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/colorgrading/HSLVCurvesAdjustments.h"
#include "ui/colorgrading/RGBYUVCurvesAdjustments.h"
#include "ui/colorpages/ColorTwistEffectDialog.h"
#include "ui/colorpages/LGGWheelsAdjustments.h"
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::ui {
namespace {

using V = LiftGammaGainValues;

// A container that keeps the captions and kinds of its undo steps.
class UndoContainer : public CObjectsContainer {
public:
    using CObjectsContainer::CObjectsContainer;
    std::vector<std::string> steps;
    std::vector<int> kinds;
    void Snapshot(std::optional<CUndoInfo> d) override {
        steps.push_back(d ? d->m_Text : std::string());
        kinds.push_back(d ? d->m_Kind : 0);
    }
};

class GradingPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        settings::GetAppParams().LGGTabAndWheel = 0;
        ASSERT_TRUE(host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1400, 500}, nullptr, 0));
        a = AddDrawable(1);
        b = AddDrawable(2);
    }
    void TearDown() override {
        pane.reset();
        settings::GetAppParams().LGGTabAndWheel = 0;
    }
    CBaseObject* AddDrawable(int id) {
        auto* o = new objtest::CTestDrawable();
        o->SetObjectId(id);
        o->SetStartAndDuration(0, 100);
        o->SetRect(0, 0, 10, 10);
        o->AddKindFlags(kObjAcceptsEffects);
        ObjectRef hold = ObjectRef::Attach(o);
        EXPECT_TRUE(container.Add(o, -1));
        return o;
    }
    CColorGradingPane& MakePane(int width = 1000, int wheel = 0) {
        pane = std::make_unique<CColorGradingPane>();
        auto& s = pane->GetServices();
        s.wheelHeight = [wheel] { return wheel; };
        s.redrawView = [this](CBaseObject*) { ++redraws; };
        s.selectedObjects = [this](CBaseObject* p) {
            return selection.empty() ? std::vector<CBaseObject*>{p} : selection;
        };
        EXPECT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(RECT{0, 0, width, 400});
        pane->ShowWindow(wk::SW_SHOW);
        h.Pump();
        return *pane;
    }
    CBaseEffectsParams& P(CBaseObject* o) { return *o->GetBaseEffectsParams(); }
    void Send(std::vector<double> payload, int code) {
        pane->GetPageBus()(payload.empty() ? nullptr : payload.data(), code);
    }
    RECT RectOf(wk::Wnd* w) {
        RECT r{};
        w->GetWindowRect(&r);
        pane->ScreenToClient(&r);
        return r;
    }

    wk::test::Harness h;
    wk::Wnd host;
    objtest::CTestScene scene;
    UndoContainer container{&scene};
    CBaseObject* a = nullptr;
    CBaseObject* b = nullptr;
    std::vector<CBaseObject*> selection;
    int redraws = 0;
    std::unique_ptr<CColorGradingPane> pane;
};

TEST_F(GradingPaneTest, WidthDecidesBetweenTheWideAndTheNarrowLayout) {
    struct Case {
        int width;
        bool wide;
    } cases[] = {{1196, true}, {1195, false}, {1400, true}, {600, false}};
    for (const Case& c : cases) {
        CColorGradingPane& p = MakePane(c.width, 150);
        EXPECT_EQ(p.IsWide(), c.wide) << c.width;
        if (c.width == 1196) {
            // Right pages at 744 (toolbar 24 + left span 720), the right strip at 721.
            EXPECT_EQ(RectOf(p.PageWindow(5)).left, 744);
            EXPECT_EQ(RectOf(p.GetDlgItem(2571)).left, 721);
            EXPECT_TRUE(p.GetDlgItem(2571)->GetStyle() & wk::WS_VISIBLE);
        }
        if (!c.wide) {
            EXPECT_EQ(RectOf(p.PageWindow(5)).left, 24) << c.width;
            EXPECT_FALSE(p.GetDlgItem(2571)->GetStyle() & wk::WS_VISIBLE);
        }
    }
}

// A pane docked beside many others (300 pixels) squeezed its pages below the width they are drawn
// for: the wheels page's labels and fields lay over one another. The pages keep that width and the
// pane clips them.
TEST_F(GradingPaneTest, ANarrowPaneKeepsItsPagesFromOverlappingTheirFields) {
    for (int width : {300, 1000}) {
        SCOPED_TRACE(width);
        CColorGradingPane& p = MakePane(width, 150);
        wk::Wnd* wheels = p.PageWindow(0);
        ASSERT_TRUE(wheels && wheels->GetSafeHwnd());
        EXPECT_GE(RectOf(wheels).right - RectOf(wheels).left, 696);
        // The basic levels' labels (Temp, Tint, Contrast, Brightness) and their fields, and the
        // lift wheel's three channel fields, each clear of its neighbour.
        const std::vector<std::vector<UINT>> rows = {{2559, 2499, 2563, 2505, 2564, 2493, 2565},
                                                     {2513, 2514, 2515}};
        for (const std::vector<UINT>& row : rows)
            for (std::size_t i = 0; i + 1 < row.size(); ++i) {
                const RECT left = RectOf(wheels->GetDlgItem(row[i]));
                const RECT right = RectOf(wheels->GetDlgItem(row[i + 1]));
                EXPECT_LE(left.right, right.left) << row[i] << " and " << row[i + 1];
            }
    }
}

TEST_F(GradingPaneTest, ARightPageChosenInTheNarrowLayoutMovesRightWhenThePaneWidens) {
    CColorGradingPane& p = MakePane(1000);
    ASSERT_FALSE(p.IsWide());
    p.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2566, wk::BN_CLICKED), 0); // HSL curves
    EXPECT_EQ(p.GetLeftPage(), 5);
    EXPECT_TRUE(p.IsPageShown(5));
    EXPECT_FALSE(p.LeftButton(5).IsWindowEnabled()); // the shown page's button is off
    p.MoveWindow(RECT{0, 0, 1300, 400});
    h.Pump();
    ASSERT_TRUE(p.IsWide());
    EXPECT_EQ(p.GetLeftPage(), 0); // the last left page again
    EXPECT_EQ(p.GetRightPage(), 3);
    EXPECT_TRUE(p.IsPageShown(0));
    EXPECT_TRUE(p.IsPageShown(5));
    // Wide: left buttons 2..6 hidden, right buttons shown.
    EXPECT_FALSE(p.LeftButton(3).GetStyle() & wk::WS_VISIBLE);
    EXPECT_TRUE(p.RightButton(0).GetStyle() & wk::WS_VISIBLE);
}

TEST_F(GradingPaneTest, ThePageChoiceIsSavedWithBit31Kept) {
    settings::GetAppParams().LGGTabAndWheel = int(0x80000000u | (2u << 8) | 1u);
    CColorGradingPane& p = MakePane(1300);
    EXPECT_EQ(p.GetLeftPage(), 1);
    EXPECT_EQ(p.GetRightPage(), 2);
    p.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2568, wk::BN_CLICKED), 0); // right HSL
    EXPECT_EQ(unsigned(settings::GetAppParams().LGGTabAndWheel), 0x80000000u | (3u << 8) | 1u);
    EXPECT_EQ(PackPageChoice(0x12345678, 4, 0), 4);
    EXPECT_EQ(unsigned(PackPageChoice(int(0x80000000u), 0, 4)), 0x80000400u);
}

TEST_F(GradingPaneTest, TheBusActsOnItsCodes) {
    CColorGradingPane& p = MakePane();
    p.SetObject(a);
    ASSERT_EQ(p.GetObject(), a);
    struct Case {
        const char* what;
        std::vector<double> payload;
        int code;
        std::size_t steps; // undo steps taken
    } cases[] = {
        {"1001 -2: the gesture goes on", {-2}, 1001, 0},
        {"1001 -1", {-1}, 1001, 1},
        {"1001 1", {1}, 1001, 1},
        {"1001 without payload", {}, 1001, 0},
        {"a wheel drag begins", {}, 5004, 1},
        {"33334 is the pane's own", {0}, 33334, 0},
        {"an unknown code", {1}, 4242, 0},
        {"5009 without payload", {}, 5009, 0},
        {"a hue range without payload", {}, 1, 0},
    };
    for (const Case& c : cases) {
        container.steps.clear();
        Send(c.payload, c.code);
        EXPECT_EQ(container.steps.size(), c.steps) << c.what;
        EXPECT_FALSE(p.IsApplyPending()) << c.what;
    }
    container.steps.clear();
    container.kinds.clear();
    Send({}, 5102);
    const char caption[] = "Undo change color point(s)";
    p.GetPageBus()(reinterpret_cast<double*>(const_cast<char*>(caption)), 5102);
    Send({}, 10010);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo Color Twist changes", caption,
                                                         "Undo Lift Gamma gain changes"}));
    EXPECT_EQ(container.kinds, (std::vector<int>{15, 15, 19}));
    // 5101 hands out the object.
    CBaseObject* asked = nullptr;
    p.GetPageBus()(reinterpret_cast<double*>(&asked), 5101);
    EXPECT_EQ(asked, a);
}

TEST_F(GradingPaneTest, MasterWheelsStopAtTheirLimits) {
    struct Case {
        int wheel;
        double start, master, delta;
        bool ctrl;
        double applied;
    } cases[] = {
        {2, 0.9, 0, 0.1, false, 0.0375},   // gain: the largest component stops at 0.9375
        {2, 0, 0.9, 0.1, false, 0.0375},   // ... or the master without Ctrl
        {2, 0, 0.9, 0.1, true, 0.1},       // Ctrl: the master does not count
        {2, -0.95, 0, -0.1, false, -0.05}, // downwards the smallest stops at -1
        {0, 0.95, 0, 0.1, false, 0.05},    // lift: magnitude 1
        {1, -0.95, 0, -0.1, false, -0.05}, // gamma below as well
        {0, 0, -0.95, -0.1, false, -0.1},  // the master bounds only the positive side
        {3, 0.5, 0, 0.7, false, 0.5},      // offset has no master
    };
    for (const Case& c : cases) {
        V v;
        double* t = v.Triple(c.wheel);
        t[0] = c.start, t[1] = c.start / 2, t[2] = 0;
        if (double* m = v.Master(c.wheel))
            *m = c.master;
        EXPECT_NEAR(ApplyMasterDelta(v, c.wheel, c.delta, c.ctrl), c.applied, 1e-12)
            << c.wheel << " " << c.start << " " << c.delta;
        EXPECT_NEAR(t[0], c.start + c.applied, 1e-12);
    }
    // Through the bus: {wheel, delta} moves the working values and waits for the timer.
    CColorGradingPane& p = MakePane();
    p.SetObject(a);
    Send({2, 2.0}, 5010);
    EXPECT_NEAR(p.WorkingValues().at(V::kGain), 0.9375, 1e-12);
    EXPECT_NEAR(p.WorkingValues().at(V::kMaster + 2), 0.9375, 1e-12);
    EXPECT_TRUE(p.IsApplyPending());
}

TEST_F(GradingPaneTest, TheTimerWritesTheValues100msAfterTheLastReport) {
    CColorGradingPane& p = MakePane();
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    p.SetObject(a);
    auto hueLow = [](CBaseObject* o) {
        return o->GetBaseEffectsParams()->GetLiftGammaGain().GetValue(V::kRanges);
    };
    Send({0.25, 0.5}, 1);
    h.Advance(60);
    Send({0.3, 0.5}, 1); // restarts the wait
    h.Advance(99);
    EXPECT_EQ(hueLow(a), 0);
    EXPECT_TRUE(p.IsApplyPending());
    EXPECT_TRUE(p.GetMarker(2)); // the ranges marker follows the working values at once
    h.Advance(1);
    EXPECT_FALSE(p.IsApplyPending());
    EXPECT_DOUBLE_EQ(hueLow(a), 0.3);
    EXPECT_DOUBLE_EQ(hueLow(b), 0.3); // every member of the edit group
    // A member leaves the group while the timer runs: the others still get the values.
    Send({0.1, 0.2}, 3);
    group.clear();
    h.Advance(100);
    EXPECT_DOUBLE_EQ(a->GetBaseEffectsParams()->GetLiftGammaGain().GetValue(V::kRanges + 2), 0.1);
    EXPECT_DOUBLE_EQ(b->GetBaseEffectsParams()->GetLiftGammaGain().GetValue(V::kRanges + 2), 0);
    // The end of an edit writes at once.
    Send({0.5, 0.6}, 5);
    Send({}, 5003);
    EXPECT_FALSE(p.IsApplyPending());
    EXPECT_DOUBLE_EQ(a->GetBaseEffectsParams()->GetLiftGammaGain().GetValue(V::kRanges + 4), 0.5);
    a->SetEditGroup(nullptr);
}

TEST_F(GradingPaneTest, PendingValuesGoToThePreviousObjectOnASwitch) {
    CColorGradingPane& p = MakePane();
    p.SetObject(a);
    Send({0.2, 0.4}, 1);
    p.SetObject(b);
    EXPECT_FALSE(p.IsApplyPending());
    EXPECT_DOUBLE_EQ(P(a).GetLiftGammaGain().GetValue(V::kRanges), 0.2);
    EXPECT_DOUBLE_EQ(P(b).GetLiftGammaGain().GetValue(V::kRanges), 0);
    h.Advance(200);
    EXPECT_DOUBLE_EQ(P(b).GetLiftGammaGain().GetValue(V::kRanges), 0);
    // "Show corrected area" from the ranges page, switched off again for the object the
    // properties window stops showing, when pending values are written too.
    Send({1}, 10005);
    EXPECT_TRUE(P(b).GetMaskPreview());
    EXPECT_FALSE(P(a).GetMaskPreview());
    Send({0.7, 0.8}, 1);
    p.FinishWithObject(b);
    EXPECT_DOUBLE_EQ(P(b).GetLiftGammaGain().GetValue(V::kRanges), 0.7);
    EXPECT_FALSE(P(b).GetMaskPreview());
}

TEST_F(GradingPaneTest, ObjectsWithoutSettingsOrWithSuchAGroupMemberAreRefused) {
    CColorGradingPane& p = MakePane();
    CBaseObject* plain = objtest::MakeObject(9, 0, 100); // no colour settings
    ObjectRef hold = ObjectRef::Attach(plain);
    p.SetObject(plain);
    EXPECT_EQ(p.GetObject(), nullptr);
    std::vector<CBaseObject*> group{b, plain};
    a->SetEditGroup(&group);
    p.SetObject(a);
    EXPECT_EQ(p.GetObject(), nullptr);
    EXPECT_FALSE(p.HslPage()->Wheel().IsWindowEnabled());
    a->SetEditGroup(nullptr);
    p.SetObject(a);
    EXPECT_EQ(p.GetObject(), a);
    EXPECT_TRUE(p.HslPage()->Wheel().IsWindowEnabled());
}

TEST_F(GradingPaneTest, MarkersFollowTheObjectsSettings) {
    CColorGradingPane& p = MakePane();
    P(a).SetLevel("RedLevel", 10);
    P(a).SetLevel("SaturationLevel", 120);
    p.SetObject(a);
    EXPECT_TRUE(p.GetMarker(0));  // saturation is a level
    EXPECT_FALSE(p.GetMarker(1)); // no colour twist
    EXPECT_FALSE(p.GetMarker(2));
    EXPECT_TRUE(p.GetMarker(3)); // red shift
    EXPECT_FALSE(p.GetMarker(4));
    EXPECT_TRUE(p.GetMarker(5));
    EXPECT_TRUE(p.IsConvertAvailable());
    P(a).SetLevel("RedLevel", 0);
    Send({16}, 5009); // only the YUV marker is looked at
    EXPECT_TRUE(p.GetMarker(3));
    Send({8}, 5009);
    EXPECT_FALSE(p.GetMarker(3));
    p.SetObject(nullptr);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(p.GetMarker(i)) << i;
}

TEST_F(GradingPaneTest, ConvertingMovesTheGradingIntoEffects) {
    CColorGradingPane& p = MakePane();
    for (CBaseObject* o : {a, b}) {
        P(o).SetLevel("SaturationLevel", 150);
        P(o).SetRotateAngle100(4500);
        P(o).SetFlips(true, false);
        P(o).SetLevel("SharpenLevel", 7);
        P(o).SetLevel("BlurLevel", 3);
    }
    container.SetActiveObject(b, false, false);
    selection = {a, b};
    p.SetObject(a);
    container.steps.clear();
    p.ConvertToEffect(a);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Convert to effect"}));
    for (CBaseObject* o : {a, b}) {
        ObjectRef effect = o->GetChildren().FindObjectOfClass(kClassColorGrading);
        ASSERT_TRUE(effect) << o->GetObjectId();
        CBaseEffectsParams& e = *effect->GetBaseEffectsParams();
        EXPECT_EQ(e.GetLevel("SaturationLevel"), 150);
        EXPECT_EQ(e.GetRotateAngle100(), 0);
        EXPECT_FALSE(e.GetFlipHorizontal());
        EXPECT_EQ(e.GetLevel("SharpenLevel"), 0);
        EXPECT_EQ(e.GetLevel("BlurLevel"), 0);
        EXPECT_EQ(effect->GetDuration(), o->GetDuration());
        // The object keeps its rotation, flips, sharpening and blur; its grading is reset.
        EXPECT_EQ(P(o).GetLevel("SaturationLevel"), 100);
        EXPECT_EQ(P(o).GetRotateAngle100(), 4500);
        EXPECT_TRUE(P(o).GetFlipHorizontal());
        EXPECT_EQ(P(o).GetLevel("SharpenLevel"), 7);
        EXPECT_EQ(P(o).GetLevel("BlurLevel"), 3);
    }
    EXPECT_EQ(container.GetActiveObject(), b); // the active object before stays active
    // One object: the new effect becomes active and selected.
    container.SetActiveObject(nullptr, false, false);
    CBaseObject* c = AddDrawable(3);
    P(c).SetLevel("HueLevel", 30);
    selection = {c};
    p.SetObject(c);
    EXPECT_TRUE(p.IsConvertAvailable());
    p.ConvertToEffect(c);
    ObjectRef effect = c->GetChildren().FindObjectOfClass(kClassColorGrading);
    ASSERT_TRUE(effect);
    EXPECT_EQ(container.GetActiveObject(), effect.Get());
    EXPECT_TRUE(effect->IsSelected());
    EXPECT_FALSE(p.IsConvertAvailable());
    // Nothing without a container.
    p.ConvertToEffect(nullptr);
}

TEST_F(GradingPaneTest, HueAndSaturationEditsReachTheObjectThroughThePane) {
    CColorGradingPane& p = MakePane();
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    p.SetObject(a);
    CHSLVCurvesAdjustments& hsl = *p.HslPage();
    // The basic corrections page is told to read the levels again (it kept the old ones).
    std::vector<CBaseObject*> reloaded;
    p.GetServices().loadBasicRows = [&](CBaseObject* o) { reloaded.push_back(o); };
    container.steps.clear();
    hsl.SaturationEdit().SetWindowText("150");
    EXPECT_EQ(P(a).GetLevel("SaturationLevel"), 150);
    EXPECT_EQ(reloaded, std::vector<CBaseObject*>{a});
    EXPECT_EQ(P(b).GetLevel("SaturationLevel"), 150);
    EXPECT_TRUE(p.GetMarker(5));
    EXPECT_EQ(container.steps.size(), 1u);
    h.Advance(200);
    hsl.SaturationEdit().SetWindowText("160"); // within 500 ms of the last edit: same step
    EXPECT_EQ(container.steps.size(), 1u);
    hsl.HueEdit().SetWindowText("40"); // another edit: a new step
    EXPECT_EQ(container.steps.size(), 2u);
    EXPECT_EQ(P(a).GetLevel("HueLevel"), 40);
    h.Advance(501);
    hsl.HueEdit().SetWindowText("45");
    EXPECT_EQ(container.steps.size(), 3u);
    // Resets take a step only when they change something.
    hsl.OnResetSaturation();
    EXPECT_EQ(P(a).GetLevel("SaturationLevel"), 100);
    EXPECT_EQ(container.steps.size(), 4u);
    hsl.OnResetSaturation();
    hsl.OnResetHue();
    hsl.OnResetHue();
    EXPECT_EQ(container.steps.size(), 5u);
    EXPECT_EQ(container.steps.back(), "Undo reset hue shift");
    EXPECT_EQ(P(b).GetLevel("HueLevel"), 0);
    p.GetServices().loadBasicRows = nullptr;
    a->SetEditGroup(nullptr);
}

TEST_F(GradingPaneTest, TheHslPagesPointFields) {
    CColorGradingPane& p = MakePane();
    p.SetObject(a);
    CHSLVCurvesAdjustments& hsl = *p.HslPage();
    hsl.AddHuePoints(120);
    ASSERT_EQ(P(a).GetHSLCurvePoints().size(), 3u);
    auto& points = hsl.Wheel().Mapping().points;
    points[0].selected = 1;
    hsl.OnPointSelected(0);
    ASSERT_TRUE(hsl.AngleEdit().IsWindowEnabled());
    struct Case {
        const char* typed;
        double shown; // the angle field afterwards
    } cases[] = {{"361", 1.0}, {"-1", 359.0}, {"365", 1.0}};
    for (const Case& c : cases) {
        hsl.AngleEdit().SetWindowText(c.typed);
        EXPECT_NEAR(hsl.AngleEdit().GetPos() / 10.0, c.shown, 1e-9) << c.typed;
    }
    // A level of 100.0 puts the first selected point at 0 and moves the others as much.
    for (auto& q : points)
        q.selected = 0;
    points[0].value = 10;
    points[1].value = 20;
    points[0].selected = points[1].selected = 1;
    hsl.LevelEdit().SetWindowText("100.0");
    EXPECT_NEAR(points[0].value, 0, 1e-9);
    EXPECT_NEAR(points[1].value, 10, 1e-9);
}

TEST_F(GradingPaneTest, HueButtonsPipetteAndHoverText) {
    CColorGradingPane& p = MakePane();
    p.SetObject(a);
    CHSLVCurvesAdjustments& hsl = *p.HslPage();
    container.steps.clear();
    hsl.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2254, wk::BN_CLICKED), 0); // red
    std::vector<int> hues;
    for (const HSLCurvePoint& q : P(a).GetHSLCurvePoints())
        hues.push_back(int(std::lround(q.X)));
    EXPECT_EQ(hues, (std::vector<int>{0, 20, 340}));
    const std::size_t steps = container.steps.size();
    EXPECT_GT(steps, 0u);
    hsl.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2254, wk::BN_CLICKED), 0);
    EXPECT_EQ(P(a).GetHSLCurvePoints().size(), 3u); // again: nothing changes
    EXPECT_EQ(container.steps.size(), steps);
    struct Pick {
        int r, g, b, hue;
    } picks[] = {{255, 0, 0, 0}, {255, 0, 255, 300}, {128, 128, 128, 0}, {0, 255, 0, 120}};
    for (const Pick& c : picks)
        EXPECT_EQ(HueFromColor(c.r, c.g, c.b), c.hue) << c.r << "," << c.g << "," << c.b;
    hsl.m_PickScreen = [](COLORREF& c) {
        c = RGB(255, 0, 255);
        return true;
    };
    hsl.OnPagePipette();
    EXPECT_EQ(P(a).GetHSLCurvePoints().size(), 6u); // 280, 300, 320 added
    hsl.OnHover(10, -50);
    EXPECT_EQ(hsl.GetHoverText(), "Hue: 10.0\xC2\xB0, Sat: 0.0");
    hsl.OnHover(10, 50);
    EXPECT_EQ(hsl.GetHoverText(), "Hue: 10.0\xC2\xB0, Sat: 200.0");
    EXPECT_EQ(std::string(FormatToSmallString<28>("%d-%s", 5, "x").data()), "5-x");
}

TEST_F(GradingPaneTest, CurvesPagesReportOnTheBus) {
    CColorGradingPane& p = MakePane();
    p.SetObject(a);
    CRGBYUVCurvesAdjustments& rgb = *p.RgbPage();
    ASSERT_EQ(rgb.GetAttachedObject(), a);
    container.steps.clear();
    container.kinds.clear();
    rgb.InsertPointAt(0.5, 200);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo Add color point"}));
    EXPECT_EQ(container.kinds, (std::vector<int>{15}));
    EXPECT_TRUE(P(a).GetRGBCurves().HasCurves());
    EXPECT_TRUE(p.GetMarker(3));
    EXPECT_FALSE(p.GetMarker(4));
    // A point at an existing input is refused with message 24060.
    std::vector<UINT> messages;
    rgb.m_ShowMessage = [&](UINT id, DWORD, const std::string&) {
        messages.push_back(id);
        return INT_PTR(wk::IDYES);
    };
    rgb.InsertPointAt(0.5, 100);
    EXPECT_EQ(messages, (std::vector<UINT>{24060}));
    // Removing the only inner point returns to no curves.
    rgb.Editor().SelectPoint(1);
    rgb.RemoveSelectedPoint(false);
    EXPECT_FALSE(P(a).GetRGBCurves().HasCurves());
    EXPECT_EQ(rgb.TemplateCombo().GetCurSel(), 0);
    EXPECT_FALSE(p.GetMarker(3));
    // Shift edits: typing within 500 ms in the same field is one step.
    container.steps.clear();
    rgb.ShiftEdit(0).SetWindowText("20");
    h.Advance(100);
    rgb.ShiftEdit(0).SetWindowText("30");
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo change base effect color shift"}));
    EXPECT_EQ(P(a).GetLevel("RedLevel"), 30);
    EXPECT_EQ(rgb.ShiftSlider(0).GetPos(), 30);
    rgb.ShiftEdit(1).SetWindowText("5");
    EXPECT_EQ(container.steps.size(), 2u);
    EXPECT_TRUE(p.GetMarker(3));
    rgb.OnResetShift(2261);
    EXPECT_EQ(P(a).GetLevel("RedLevel"), 0);
    EXPECT_EQ(container.steps.back(), "Undo reset color");
    // The YUV page writes its own shift.
    p.YuvPage()->ShiftEdit(2).SetWindowText("-40");
    EXPECT_EQ(P(a).GetLevel("VLevel"), -40);
    EXPECT_TRUE(p.GetMarker(4));
    // A template on the YUV page is the same step as on the RGB page.
    settings::structCurvesTemplate record;
    for (auto& list : record.curves)
        list = {{0.0, 0}, {0.5, 90}, {1.0, 255}};
    container.steps.clear();
    p.YuvPage()->ApplyTemplate(record);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo RGB template change"}));
    EXPECT_TRUE(P(a).GetYUVCurves().HasCurves());
}

TEST_F(GradingPaneTest, AnEditedColourWebMovesIntoTheObjectsLut) {
    CColorGradingPane& p = MakePane();
    qc::libtest::UseTestDataFolder();
    qc::libtest::CTestProject project;
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    auto lut = MyMem::TRefPtr<formats::CResourceLUT>::Adopt(new formats::CResourceLUT(library));
    lut->SetEmptyLUT(true);
    P(a).SetLut(ResourceRef(lut.Get()));
    p.SetObject(a);
    int announced = 0;
    double* announcedLut = nullptr;
    auto watch = p.GetPageBus().connect([&](double* payload, int code) {
        if (code == kBusLutChanged)
            ++announced, announcedLut = payload;
    });
    colorweb::CColorWebData web;
    web.m_Coefficients = {0.3, 0, 0, 0, 0, 0};
    ASSERT_FALSE(lut->ColorWebEquals(web));
    p.GetPageBus()(reinterpret_cast<double*>(&web), kBusWebEdited);
    EXPECT_TRUE(lut->ColorWebEquals(web));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(announcedLut,
              reinterpret_cast<double*>(static_cast<formats::CResourceLUT*>(lut.Get())));
    // The same record again changes nothing and announces nothing.
    p.GetPageBus()(reinterpret_cast<double*>(&web), kBusWebEdited);
    EXPECT_EQ(announced, 1);
    // Without a LUT the edit writes nothing.
    p.SetObject(b);
    p.GetPageBus()(reinterpret_cast<double*>(&web), kBusWebEdited);
    EXPECT_EQ(announced, 1);
    watch.disconnect();
}

TEST_F(GradingPaneTest, WhilePreviewPlaysNothingIsWrittenOrRedrawn) {
    CColorGradingPane& p = MakePane();
    bool playing = false;
    p.GetServices().previewPlaying = [&] { return playing; };
    p.SetObject(a);
    Send({0.2, 0.4}, 1);
    playing = true;
    p.EnablePages(false);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(p.LeftButton(i).IsWindowEnabled()) << i;
    EXPECT_FALSE(p.HslPage()->Wheel().IsWindowEnabled());
    redraws = 0;
    h.Advance(100);
    EXPECT_FALSE(p.IsApplyPending());
    EXPECT_DOUBLE_EQ(P(a).GetLiftGammaGain().GetValue(V::kRanges), 0); // not written
    Send({}, 10002);
    EXPECT_EQ(redraws, 0);
    playing = false;
    p.EnablePages(true);
    EXPECT_TRUE(p.LeftButton(1).IsWindowEnabled());
    EXPECT_TRUE(p.HslPage()->Wheel().IsWindowEnabled());
    Send({}, 10002);
    EXPECT_EQ(redraws, 1);
}

TEST_F(GradingPaneTest, TheSameObjectShownAgainIsReadAgain) {
    CColorGradingPane& p = MakePane();
    p.SetObject(a);
    // An undo step (or another window) changes the object behind the pane's back.
    P(a).SetLevel("SaturationLevel", 140);
    P(a).SetLevel("RedLevel", -20);
    CLiftGammaGainBase::Settings changed;
    changed.Values[V::kRanges] = 0.4;
    P(a).GetLiftGammaGain().SetSettings(changed);
    p.SetObject(a);
    EXPECT_EQ(p.HslPage()->GetSaturationEdit(), 140);
    EXPECT_EQ(p.RgbPage()->ShiftEdit(0).GetPos(), -20);
    EXPECT_DOUBLE_EQ(p.WorkingValues().at(V::kRanges), 0.4);
    // A later apply writes what the object holds, not older working values.
    Send({0.5, 0.9}, 3);
    h.Advance(100);
    EXPECT_DOUBLE_EQ(P(a).GetLiftGammaGain().GetValue(V::kRanges), 0.4);
    EXPECT_DOUBLE_EQ(P(a).GetLiftGammaGain().GetValue(V::kRanges + 2), 0.5);
}

TEST_F(GradingPaneTest, TheWheelsAndTwistPagesAreHostedOnTheBus) {
    P(a).GetLiftGammaGain().SetValue(V::kLift, 0.2);
    P(a).GetLiftGammaGain().SetValue(V::kGainWhite, 0.5);
    P(a).SetLevel("BrightnessLevel", 7);
    CColorGradingPane& p = MakePane(1000);
    CLGGWheelsAdjustments& wheels = *p.WheelsPage();
    CColorTwistEffectDialog& twist = *p.TwistPage();
    EXPECT_EQ(p.PageWindow(0), &wheels);
    EXPECT_EQ(p.PageWindow(1), &twist);
    EXPECT_TRUE(wheels.GetStyle() & wk::WS_VISIBLE); // page 0 is the first choice
    EXPECT_FALSE(wheels.IsWindowEnabled());          // nothing to edit yet
    EXPECT_FALSE(twist.GetEdit(0).IsWindowEnabled());
    p.SetObject(a);
    EXPECT_TRUE(wheels.IsWindowEnabled());
    EXPECT_TRUE(twist.GetEdit(0).IsWindowEnabled());
    // The object's values are shown on the page.
    EXPECT_DOUBLE_EQ(wheels.GetLiftColor().r, 0.2);
    EXPECT_EQ(wheels.GetEdit(2490)->GetPos(), 7);
    double low = 0, high = 0;
    wheels.GetWheel(CLGGWheelsAdjustments::kGain).GetArcValues(low, high);
    EXPECT_DOUBLE_EQ(high, 0.5);
    EXPECT_NEAR(wheels.GetEdit(2531)->GetValue(), 0.75, 1e-9);

    struct Case {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> steps;
        std::function<bool()> written;
    } cases[] = {
        {"a wheel field",
         [&] { wheels.GetEdit(2516)->SetWindowText("0.3"); },
         {"Undo change Lift/Gamma/Gain parameter"},
         [&] { return std::abs(P(a).GetLiftGammaGain().GetValue(V::kGamma) - 0.3) < 1e-9; }},
        {"a level field",
         [&] { wheels.GetEdit(2490)->SetWindowText("25"); },
         {"Undo change base parameter"},
         [&] { return P(a).GetLevel("BrightnessLevel") == 25; }},
        {"a twist field",
         [&] { twist.GetEdit(0).SetWindowText("1.5"); },
         {"Undo change effect parameter"},
         [&] { return P(a).GetColorCoeffs()[0] == 1500 && P(a).AreColorCoeffsChanged(); }},
        {"the lift wheel's reset",
         [&] {
             wheels.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2532, wk::BN_CLICKED),
                                LPARAM(wheels.GetDlgItemHwnd(2532)));
         },
         {"Undo change Lift/Gamma/Gain parameter"},
         [&] { return P(a).GetLiftGammaGain().GetValue(V::kLift) == 0; }},
    };
    for (const Case& c : cases) {
        container.steps.clear();
        c.edit();
        h.Advance(250); // the wheels page reports a burst 250 ms after its last change
        h.Advance(100);
        EXPECT_EQ(container.steps, c.steps) << c.what;
        EXPECT_TRUE(c.written()) << c.what;
    }
    EXPECT_TRUE(p.GetMarker(0));
    EXPECT_TRUE(p.GetMarker(1));
    // A puck drag: the drag base plus the wheel's movement becomes the working triple, shown on
    // the page and written after the pause.
    CCircleEditControl& gamma = wheels.GetWheel(CLGGWheelsAdjustments::kGamma);
    p.GetPageBus()(reinterpret_cast<double*>(&gamma), kWheelPuckDragBegins);
    p.GetPageBus()(reinterpret_cast<double*>(&gamma), kWheelPuckMoved);
    double r = 0, g = 0, b = 0;
    gamma.WheelDeltaToRgb(r, g, b);
    EXPECT_NEAR(wheels.GetGammaColor().r, 0.3 + r, 1e-3);
    EXPECT_TRUE(p.IsApplyPending());
    h.Advance(100);
    EXPECT_NEAR(P(a).GetLiftGammaGain().GetValue(V::kGamma), 0.3 + r, 1e-3);
    // Without an object both pages are off again.
    p.SetObject(nullptr);
    EXPECT_FALSE(wheels.IsWindowEnabled());
    EXPECT_FALSE(twist.GetEdit(0).IsWindowEnabled());
}

TEST_F(GradingPaneTest, TheColourRangesPageIsEmbeddedWithShowCorrectedArea) {
    P(a).GetLiftGammaGain().SetValue(V::kRanges + 2, 0.2); // saturation low
    CColorGradingPane& p = MakePane(1000);
    CColorCorrectionCoeffsPane& ranges = *p.RangesPage();
    EXPECT_EQ(p.PageWindow(2), &ranges);
    p.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2559, wk::BN_CLICKED), 0);
    ASSERT_TRUE(ranges.GetStyle() & wk::WS_VISIBLE);
    wk::Wnd* check = ranges.GetDlgItem(2534);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->GetStyle() & wk::WS_VISIBLE); // embedded: the check box is shown
    p.SetObject(a);
    EXPECT_NEAR(ranges.GetEdit(2453)->GetValue(), 20.0, 1e-9); // the object's qualifier shown
    // The check box reaches the object through the pane's bus.
    ranges.CheckDlgButton(2534, 1);
    ranges.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2534, wk::BN_CLICKED), LPARAM(check->m_hWnd));
    EXPECT_TRUE(P(a).GetMaskPreview());
    // A typed bound goes into the working values, the object after the pause, one undo step.
    container.steps.clear();
    ranges.GetEdit(2451)->SetWindowText("60"); // saturation high
    EXPECT_TRUE(p.IsApplyPending());
    EXPECT_TRUE(p.GetMarker(2));
    h.Advance(100);
    EXPECT_NEAR(P(a).GetLiftGammaGain().GetValue(V::kRanges + 3), 0.6, 1e-9);
    EXPECT_EQ(container.steps.size(), 1u);
    // Leaving the object clears the check and the flag.
    p.SetObject(nullptr);
    EXPECT_FALSE(P(a).GetMaskPreview());
    EXPECT_FALSE(ranges.IsDlgButtonChecked(2534));
}

} // namespace
} // namespace qc::ui
