/*
 * Runs a page that edits hue points on a colour wheel together with an object's overall hue and
 * saturation. The wheel's selection fills the angle and level fields, and typing there moves the
 * selected points; hue and saturation each have a slider and a field that mirror one another.
 * Results leave over the bus: an undo caption goes out before a change, and a notification after
 * it. The handlers share m_bReady, which is cleared while code writes to controls so that those
 * writes are not taken for user edits. Each such place restores the previous state, so the calls
 * can nest.
 */
#include "ui/colorgrading/HSLVCurvesAdjustments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/colour/HueFunctions.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorgrading/GradingPageCommon.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/Eyedropper.h"
#include "ui/uihelpers/UiDetails.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::ui {

namespace {

// The message map uses kAngle to kLevel and kHue to kSaturation as id ranges, so each pair has to
// stay adjacent and in this order.
enum : UINT {
    kAngle = 2246,
    kLevel = 2247,
    kPipette = 2263,
    kResetHue = 2264,
    kResetSaturation = 2265,
    kHueSlider = 2577,
    kSaturationSlider = 2578,
    kHue = 2579,
    kSaturation = 2580,
    kInfo = 2576,
    kSeparator = 1313,
    kWheelId = 2315,
};

using grading::Argb;
using grading::Du;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_HSLV_ADJUSTMENTS;
    t.size = SIZE{314, 153};
    t.style = wk::WS_CHILD;
    const UINT hues[6] = {2254, 2255, 2256, 2257, 2261, 2262};
    const char* captions[6] = {"Red", "Yellow", "Green", "Cyan", "Blue", "Magenta"};
    // Six buttons of height 14 are stacked without gaps, at y = 3, 17, 31, 45, 59 and 73.
    for (int i = 0; i < 6; ++i)
        t.items.push_back(dlg::Button(hues[i], captions[i], Du(2, 3 + 14 * i, 16, 14)));
    // This id equals kWheelId, which the layout code uses to find the wheel's place.
    t.items.push_back(dlg::Item(2315, "Static", Du(20, 1, 153, 152)));
    t.items.push_back(dlg::Button(2258, "Delete all points", Du(174, 3, 16, 14)));
    t.items.push_back(dlg::Button(kPipette, "Pick a colour", Du(174, 17, 16, 14)));
    t.items.push_back(dlg::Label(2572, "Angle:", Du(196, 7, 33, 8), wk::SS_RIGHT));
    t.items.push_back(dlg::EditBox(kAngle, Du(234, 4, 31, 14)));
    t.items.push_back(dlg::Label(2573, "Level:", Du(200, 23, 29, 8), wk::SS_RIGHT));
    t.items.push_back(dlg::EditBox(kLevel, Du(234, 20, 31, 14)));
    t.items.push_back(dlg::Label(kSeparator, "", Du(234, 40, 76, 1)));
    t.items.push_back(dlg::Label(2574, "Hue:", Du(190, 51, 40, 8), wk::SS_RIGHT));
    t.items.push_back(dlg::Item(kHueSlider, "Static", Du(234, 47, 34, 14)));
    t.items.push_back(dlg::EditBox(kHue, Du(271, 47, 22, 14)));
    t.items.push_back(dlg::Button(kResetHue, "Reset hue shift", Du(294, 47, 16, 14)));
    t.items.push_back(dlg::Label(2575, "Saturation:", Du(190, 67, 40, 8), wk::SS_RIGHT));
    t.items.push_back(dlg::Item(kSaturationSlider, "Static", Du(234, 64, 34, 14)));
    t.items.push_back(dlg::EditBox(kSaturation, Du(271, 64, 22, 14)));
    t.items.push_back(dlg::Button(kResetSaturation, "Reset saturation", Du(294, 64, 16, 14)));
    t.items.push_back(dlg::Label(kInfo, "Hue: 0.0, Sat: 100.0", Du(176, 140, 84, 8)));
    return t;
}

} // namespace

// Packs the bytes with red lowest, the order of a COLORREF: 255, 128, 0 becomes 0x000080FF. Bits
// above the low eight of each component are dropped.
int HueFromColor(int r, int g, int b) {
    return colour::RgbToHue(std::uint32_t(r & 0xFF) | (std::uint32_t(g & 0xFF) << 8) |
                            (std::uint32_t(b & 0xFF) << 16));
}

// Corrects by one turn at most: -1 becomes 359 and 361 becomes 1, while 360 stays 360. That is
// enough for the angle field, whose range ends one degree beyond either side.
double WrapAngle(double a) {
    if (a < 0)
        return a + 360;
    if (a > 360)
        return a - 360;
    return a;
}

WK_BEGIN_MESSAGE_MAP(CHSLVCurvesAdjustments, CHSLVEffectsCurves)
WK_ON_WM_SIZE()
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, kAngle, kLevel, OnEditChangeRange)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, kHue, kSaturation, OnEditChangeRange)
WK_ON_BN_CLICKED(kResetHue, OnResetHue)
WK_ON_BN_CLICKED(kPipette, OnPagePipette)
WK_ON_BN_CLICKED(kResetSaturation, OnResetSaturation)
WK_ON_MESSAGE(WM_SLIDER_DRAGBEGIN, OnSliderDragBegin)
WK_ON_MESSAGE(WM_SLIDER_DRAGEND, OnSliderDragEnd)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnSliderChanged)
WK_END_MESSAGE_MAP()

CHSLVCurvesAdjustments::CHSLVCurvesAdjustments() : CHSLVEffectsCurves(IDD_HSLV_ADJUSTMENTS) {
    dlg::EnsureTemplate(IDD_HSLV_ADJUSTMENTS, MakeTemplate);
    // The pane's pipette takes the hue by the page's own rule.
    m_PickColor = nullptr;
}

CHSLVCurvesAdjustments::~CHSLVCurvesAdjustments() = default;

void CHSLVCurvesAdjustments::Notify(double* payload, int code) {
    grading::Notify(m_pBus, payload, code);
}

// The payload is the address of a parameter, so a receiver can use it only during the call.
void CHSLVCurvesAdjustments::NotifyValue(double value, int code) {
    grading::NotifyValue(m_pBus, value, code);
}

void CHSLVCurvesAdjustments::PushUndo(const char* caption) {
    grading::NotifyUndo(m_pBus, caption);
}

CBaseObject* CHSLVCurvesAdjustments::AskObject() {
    CBaseObject* object = nullptr;
    // The payload is really the address of the local pointer, which the receiver fills in. Without
    // a bus or an answer it stays null, so callers have to test the result.
    Notify(reinterpret_cast<double*>(&object), 5101);
    return object;
}

void CHSLVCurvesAdjustments::TakeSnapshot(const char* caption) {
    PushUndo(caption);
}

void CHSLVCurvesAdjustments::PointsApplied() {
    Notify(nullptr, 10002);
    NotifyValue(32, 5009);
}

// The layout rule: the wheel stays square and grows with the smaller growth d; the point fields
// move with it; the sliders stretch to the right edge, the fields and resets beside them keep to
// it; the information text moves with the wheel's corner.
void CHSLVCurvesAdjustments::OnSize(UINT type, int cx, int cy) {
    // Before OnInitDialog has recorded the layout there is nothing to offset from, and a minimized
    // window has no useful size.
    if (!m_bReady || type == wk::SIZE_MINIMIZED || cx <= 0 || cy <= 0 || m_Layout.empty())
        return;
    // Offsets are taken from the initial rectangles, not the current ones, so repeated resizing
    // adds up no error. If the client grows by 100 across and 40 down, d is 40: the wheel gains 40
    // both ways, a slider's left edge moves by 40 and its right edge by 100, and the hue field
    // shifts by 100.
    const int dx = cx - m_InitialClient.cx, dy = cy - m_InitialClient.cy;
    const int d = std::min(dx, dy);
    for (const auto& [id, r] : m_Layout) {
        wk::Wnd* w = id == kWheelId ? static_cast<wk::Wnd*>(&m_Wheel) : GetDlgItem(id);
        if (!w)
            continue;
        RECT n = r;
        switch (id) {
        case kWheelId:
            n.right += d, n.bottom += d;
            break;
        case 2258:
        case kPipette:
        case 2572:
        case 2573:
        case 2574:
        case 2575:
        case kAngle:
        case kLevel:
            n.left += d, n.right += d;
            break;
        case kSeparator:
        case kHueSlider:
        case kSaturationSlider:
            n.left += d, n.right += dx;
            break;
        case kHue:
        case kSaturation:
        case kResetHue:
        case kResetSaturation:
            n.left += dx, n.right += dx;
            break;
        case kInfo:
            n.left += d, n.right += d, n.top += d, n.bottom += d;
            break;
        default:
            continue; // the colour buttons keep their places
        }
        w->MoveWindow(n, TRUE);
    }
    // The up-down buttons follow their fields.
    for (CSpinEditEx* edit : std::initializer_list<CSpinEditEx*>{&m_AngleEdit, &m_LevelEdit})
        if (edit->GetSafeHwnd())
            edit->PlaceSpin();
}

BOOL CHSLVCurvesAdjustments::OnInitDialog() {
    CHSLVEffectsCurves::OnInitDialog();
    // Stays false until the end of the setup, because the ranges and positions set below are not
    // edits and must push no undo step.
    m_bReady = false;
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kResetHue, m_ResetHueButton);
    wk::DDX_Control(&dx, kResetSaturation, m_ResetSaturationButton);
    for (CXTPButtonEx* b : {&m_ResetHueButton, &m_ResetSaturationButton}) {
        b->SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
        b->SetFlatStyle(TRUE);
        MoveCaptionToTooltip(b);
    }
    auto setupSpin = [&](UINT id, CSlideredSpinEdit& edit, double scale, double step, int lo,
                         int hi, int pos) {
        // The field keeps its width with the up-down button beside it; the hue and saturation
        // fields have no room beside them (the reset buttons) and go without (their sliders and
        // the drag on the field set them).
        RECT field{};
        if (wk::Wnd* w = GetDlgItem(id)) {
            w->GetWindowRect(&field);
            // The rectangle is read in screen coordinates, while MoveWindow places a child
            // relative to its parent.
            ScreenToClient(&field);
        }
        edit.m_bSpinShown = id == kAngle || id == kLevel;
        edit.SubclassWithSpin(GetDlgItemHwnd(id), 4);
        edit.MoveWindow(field, FALSE);
        edit.PlaceSpin();
        edit.SetScale(scale, step);
        edit.SetRange(lo, hi);
        edit.SetPos(pos);
    };
    // Angle and level are held in tenths, so position 1234 stands for 123.4. The angle range of
    // -10 to 3610 lets a step pass either end by one degree, and OnEditChange then wraps it round.
    setupSpin(kAngle, m_AngleEdit, 10, 10, -10, 3610, 0);
    m_AngleEdit.SetSuffix("\xC2\xB0");
    setupSpin(kLevel, m_LevelEdit, 10, 10, 0, 2000, 0);
    setupSpin(kHue, m_HueEdit, 1, 1, 0, 360, 0);
    m_HueEdit.SetSuffix("\xC2\xB0");
    setupSpin(kSaturation, m_SaturationEdit, 1, 1, 0, 1000, 100);
    auto setupSlider = [&](CSliderBackgroundCtrlVertTop& slider, UINT id, int lo, int hi) {
        slider.SubclassWindow(GetDlgItemHwnd(id));
        slider.SetRange(lo, hi);
        slider.SetPos(0);
        slider.SetThumbSize(wk::ScaleX(1));
        slider.SetDeferredDrag(false);
        slider.SetAutoDragFactor(false);
        slider.SetDragFactor(1.0 / wk::ScaleX(2));
        slider.SetThumbHotColor(200, 200, 230);
        slider.SetThumbColor(230, 230, 255);
        slider.SetThumbBorderColor(50, 50, 100);
    };
    setupSlider(m_HueSlider, kHueSlider, 0, 360);
    FillSliderGradient(m_HueSlider, true);
    setupSlider(m_SaturationSlider, kSaturationSlider, 0, 1000);
    FillSliderGradient(m_SaturationSlider, false);
    // The shared setup leaves the slider at 0, but neutral saturation is 100.
    m_SaturationSlider.SetPos(100);
    // The controls' places at this size, by id (the first control of an id wins).
    RECT client{};
    GetClientRect(&client);
    m_InitialClient = SIZE{client.right, client.bottom};
    // OnSize moves only the controls recorded here, so a new control needs an entry both in this
    // list and in that switch.
    for (UINT id :
         {UINT(kWheelId), 2258u, UINT(kPipette), 2572u, 2573u, 2574u, 2575u, UINT(kAngle),
          UINT(kLevel), UINT(kSeparator), UINT(kHueSlider), UINT(kSaturationSlider), UINT(kHue),
          UINT(kSaturation), UINT(kResetHue), UINT(kResetSaturation), UINT(kInfo)}) {
        wk::Wnd* w = id == kWheelId ? static_cast<wk::Wnd*>(&m_Wheel) : GetDlgItem(id);
        if (!w || !w->GetSafeHwnd() || m_Layout.count(id))
            continue;
        RECT r{};
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        m_Layout[id] = r;
    }
    // Puts the page into its empty state while m_bReady is still false; these calls restore the
    // flag to false, and only the line before the return opens the page to edits.
    SetObject(nullptr, nullptr);
    EnablePointEdits(false);
    OnHover(0, 0);
    m_bReady = true;
    return TRUE;
}

// Paints a strip 100 pixels wide and one high. For hue, pixel i is the pure colour at i/100 of the
// circle, so pixel 50 is cyan.
void CHSLVCurvesAdjustments::FillSliderGradient(CSliderBackgroundCtrlVertTop& slider, bool hue) {
    gfx::Image& image = slider.GetBackgroundImage();
    if (image.Width() != 100 || image.Height() != 1)
        image = gfx::Image(100, 1);
    for (int i = 0; i < 100; ++i) {
        std::uint8_t r, g, b;
        if (hue) {
            double rf = 0, gf = 0, bf = 0;
            colour::HslToRgbD(i / 100.0, 1.0, 0.5, rf, gf, bf);
            r = std::uint8_t(std::lround(rf * 255));
            g = std::uint8_t(std::lround(gf * 255));
            b = std::uint8_t(std::lround(bf * 255));
        } else {
            // A grey ramp, steep up to pixel 20 and gentle after it. Both formulas give 175 at 20,
            // so there is no jump, and the last pixel reaches 254 without overflowing the byte.
            r = g = b = std::uint8_t(i <= 20 ? 55 + 6 * i : 155 + i);
        }
        image.SetPixel(i, 0, Argb(r, g, b));
    }
    slider.Invalidate(FALSE);
}

void CHSLVCurvesAdjustments::SetObject(CBaseObject* object, PointList* points) {
    // A refused object is handled like no object, and its points are dropped with it so that the
    // wheel does not show points without an owner.
    if (object && !AcceptsCurvesObject(object, false, -1, -1)) {
        object = nullptr;
        points = nullptr;
    }
    m_bUndoOnNudge = true;
    CHSLVEffectsCurves::SetObject(object, points);
    // The hue and saturation controls are left out here because ShowHueSaturation sets both their
    // values and their state next.
    EnablePage(object != nullptr, false);
    ShowHueSaturation(object, object != nullptr);
}

void CHSLVCurvesAdjustments::ShowHueSaturation(CBaseObject* object, bool enable) {
    if (!GetSafeHwnd())
        return;
    // RefreshHueSaturation saves and restores the flag too; it finds false here and puts false
    // back, so the guard holds to the end of this method.
    const bool ready = std::exchange(m_bReady, false);
    if (object) {
        if (enable)
            FillSliderGradient(m_SaturationSlider, false);
        RefreshHueSaturation(object);
    } else {
        m_HueSlider.SetPos(0);
        m_HueEdit.SetPos(0);
        m_SaturationSlider.SetPos(100);
        m_SaturationEdit.SetPos(100);
    }
    int rebuild = 0;
    m_HueSlider.EnableSlider(enable, rebuild);
    m_SaturationSlider.EnableSlider(enable, rebuild);
    for (wk::Wnd* w :
         std::initializer_list<wk::Wnd*>{&m_HueEdit, &m_SaturationEdit, &m_ResetHueButton,
                                         &m_ResetSaturationButton, &m_PipetteButton})
        w->EnableWindow(enable);
    m_bReady = ready;
}

// Reads the levels back from the object into sliders and fields. An object without effect
// parameters leaves the controls as they are.
void CHSLVCurvesAdjustments::RefreshHueSaturation(CBaseObject* object) {
    CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    if (!params || !GetSafeHwnd())
        return;
    const bool ready = std::exchange(m_bReady, false);
    const auto& l = params->GetLevels();
    m_HueSlider.SetPos(l.HueLevel);
    m_HueEdit.SetPos(l.HueLevel);
    m_SaturationSlider.SetPos(l.SaturationLevel);
    m_SaturationEdit.SetPos(l.SaturationLevel);
    if (GetStyle() & wk::WS_VISIBLE) {
        m_HueSlider.Invalidate(FALSE);
        m_SaturationSlider.Invalidate(FALSE);
    }
    m_bReady = ready;
}

// With all set, the hue and saturation controls follow the state as well. The wheel is updated
// before the window test, so its ring is rebuilt even if the page has no window yet.
void CHSLVCurvesAdjustments::EnablePage(bool enable, bool all) {
    if (m_Wheel.GetSafeHwnd())
        m_Wheel.EnableWindow(enable);
    m_Wheel.SetRingDimmed(!enable, m_Mode == 0);
    m_Wheel.Rebuild();
    if (!GetSafeHwnd())
        return;
    for (auto& b : m_HueButtons)
        b.EnableWindow(enable);
    m_ResetButton.EnableWindow(enable);
    if (all) {
        int rebuild = 0;
        m_HueSlider.EnableSlider(enable, rebuild);
        m_SaturationSlider.EnableSlider(enable, rebuild);
        for (wk::Wnd* w :
             std::initializer_list<wk::Wnd*>{&m_HueEdit, &m_SaturationEdit, &m_ResetHueButton,
                                             &m_ResetSaturationButton, &m_PipetteButton})
            w->EnableWindow(enable);
    }
    // The angle and level fields need a selected point as well as an enabled page, since they have
    // nothing to edit otherwise.
    EnablePointEdits(enable && m_Wheel.GetFirstSelected() >= 0);
}

void CHSLVCurvesAdjustments::EnablePointEdits(bool enable) {
    if (!GetSafeHwnd())
        return;
    const bool ready = std::exchange(m_bReady, false);
    if (!enable) {
        m_AngleEdit.SetPos(0);
        // 1000 shows as 100.0, the level of a point whose value is 0.
        m_LevelEdit.SetPos(1000);
    }
    m_AngleEdit.EnableWindow(enable);
    m_LevelEdit.EnableWindow(enable);
    m_bReady = ready;
}

std::string CHSLVCurvesAdjustments::GetHoverText() const {
    const wk::Wnd* info = GetSafeHwnd() ? GetDlgItem(kInfo) : nullptr;
    return info ? info->GetWindowText() : std::string();
}

void CHSLVCurvesAdjustments::OnHover(double angle, double level) {
    if (!GetSafeHwnd())
        return;
    const std::string format = dlg::Key("Common.HSLFormat", "Hue: %.1f\xC2\xB0, Sat: %.1f");
    // A point's value runs around 0 and is shown as a percentage: -50 gives 0, 0 gives 100 and 50
    // gives 200. Values beyond that are clamped in the text only.
    const double sat = std::clamp(2 * level + 100, 0.0, 200.0);
    SetWindowTextIfChanged(GetDlgItem(kInfo),
                           FormatToSmallString<28>(format.c_str(), angle, sat).data());
}

// Fills the fields from the selected point; -1 means no selection and disables them. An index past
// the end throws before any control is touched.
void CHSLVCurvesAdjustments::OnPointSelected(int index) {
    const auto& points = m_Wheel.Points();
    if (index >= int(points.size()))
        throw std::out_of_range("colour point index");
    if (index >= 0) {
        const auto& p = points[std::size_t(index)];
        OnHover(p.angle, p.value);
        if (GetSafeHwnd()) {
            const bool ready = std::exchange(m_bReady, false);
            m_AngleEdit.SetPos(int(std::lround(p.angle * 10)));
            // Converts the value to a percentage in tenths: 25 becomes 1500, shown as 150.0.
            // OnEditChange does the inverse.
            m_LevelEdit.SetPos(int(std::lround((2 * p.value + 100) * 10)));
            m_bReady = ready;
        }
    }
    EnablePointEdits(index != -1);
}

void CHSLVCurvesAdjustments::OnEditChange(UINT id) {
    if (!m_bReady)
        return;
    const bool ready = std::exchange(m_bReady, false);
    const std::uint64_t now = grading::NowMs();
    // Edits of one field share an undo step while each comes within 500 ms of the one before.
    // Edits at 0, 300 and 700 ms push one caption, and one at 1300 ms pushes another. The caption
    // goes out before the change below.
    if (int(id) != m_nLastEditId || now - m_nLastEditTime > 500) {
        PushUndo("Undo change color point(s)");
        m_nLastEditId = int(id);
    }
    m_nLastEditTime = now;
    if (id == kHue || id == kSaturation) {
        const bool hue = id == kHue;
        (hue ? m_HueSlider : m_SaturationSlider)
            .SetPos((hue ? m_HueEdit : m_SaturationEdit).GetPos());
        // The payload tells only which value changed, 1 for hue and -1 for saturation, so slider
        // and field have to hold the new value before this is sent.
        NotifyValue(hue ? 1 : -1, 5007);
    } else {
        const double typed = m_AngleEdit.GetPos() / 10.0;
        const double a = WrapAngle(typed);
        if (a != typed)
            m_AngleEdit.SetPos(int(std::lround(a * 10)));
        nsRadialControl::RadialPoint* first = nullptr;
        if (m_Wheel.GetFirstSelected(&first) >= 0 && first) {
            if (id == kLevel) {
                const double p = m_LevelEdit.GetPos() / 10.0;
                // The wheel is given a difference measured from the first selected point, not a
                // target. A typed 150.0 means a value of 25; if the first point has 10, the shift
                // is 15.
                if (m_Wheel.ShiftSelected((p - 100) * 0.5 - first->value, true))
                    m_Wheel.Recompose();
            } else {
                if (m_Wheel.RotateSelected(a - first->angle, true))
                    m_Wheel.Recompose();
                else
                    m_AngleEdit.SetPos(int(std::lround(first->angle * 10)));
            }
        }
    }
    m_bReady = ready;
}

void CHSLVCurvesAdjustments::OnPagePipette() {
    COLORREF colour = 0;
    // A picker set in m_PickScreen takes the place of the screen eyedropper. With either one, a
    // cancelled pick leaves the page unchanged.
    if (m_PickScreen) {
        if (!m_PickScreen(colour))
            return;
    } else {
        const PickResult picked = PickScreenColor(this, true);
        if (!picked.picked)
            return;
        colour = picked.color;
    }
    // Points are added only if the bus names an object; the colour is split with red in the low
    // byte.
    if (AskObject())
        AddHuePoints(HueFromColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
}

void CHSLVCurvesAdjustments::OnResetHue() {
    // An already neutral hue pushes no undo step and sends nothing.
    if (GetHueEdit() == 0)
        return;
    PushUndo("Undo reset hue shift");
    // With the flag cleared, the writes to both controls cannot come back through OnEditChange and
    // push a second caption; the single notification is sent by hand afterwards.
    const bool ready = std::exchange(m_bReady, false);
    m_HueSlider.SetPos(0);
    m_HueEdit.SetPos(0);
    m_bReady = ready;
    NotifyValue(1, 5007);
}

void CHSLVCurvesAdjustments::OnResetSaturation() {
    // Neutral saturation is 100, not 0; otherwise this works like OnResetHue, with -1 as the
    // payload.
    if (GetSaturationEdit() == 100)
        return;
    PushUndo("Undo reset saturation");
    const bool ready = std::exchange(m_bReady, false);
    m_SaturationSlider.SetPos(100);
    m_SaturationEdit.SetPos(100);
    m_bReady = ready;
    NotifyValue(-1, 5007);
}

LRESULT CHSLVCurvesAdjustments::OnSliderDragBegin(WPARAM, LPARAM) {
    // Only arms the undo step. OnSliderChanged pushes it at the first real change, so a drag that
    // moves nothing leaves no step behind.
    m_bSliderDrag = true;
    return 0;
}

LRESULT CHSLVCurvesAdjustments::OnSliderDragEnd(WPARAM, LPARAM) {
    m_bSliderDrag = false;
    return 0;
}

LRESULT CHSLVCurvesAdjustments::OnSliderChanged(WPARAM w, LPARAM) {
    if (!m_bReady)
        return 0;
    // The message carries the sender's window handle, which tells the two sliders apart; other
    // senders are ignored.
    const auto sender = wk::HWND(w);
    const bool hue = sender == m_HueSlider.m_hWnd;
    if (!hue && sender != m_SaturationSlider.m_hWnd)
        return 0;
    CSliderBackgroundCtrlVertTop& slider = hue ? m_HueSlider : m_SaturationSlider;
    CSlideredSpinEdit& edit = hue ? m_HueEdit : m_SaturationEdit;
    // Slider and field already agree, so there is nothing to pass on.
    if (slider.GetPos() == edit.GetPos())
        return 0;
    if (m_bSliderDrag) {
        PushUndo("Undo change base effect changes");
        // Disarmed after the first change, so the rest of the drag belongs to the same undo step.
        m_bSliderDrag = false;
    }
    const bool ready = std::exchange(m_bReady, false);
    edit.SetPos(slider.GetPos());
    m_bReady = ready;
    ApplyHueSaturation(hue ? 1 : -1);
    return 0;
}

// Sends the change only if the bus names an object with effect parameters. The field has been
// updated by then, as the payload carries just the sign.
void CHSLVCurvesAdjustments::ApplyHueSaturation(int sign) {
    if (CBaseObject* object = AskObject(); object && object->GetBaseEffectsParams())
        NotifyValue(sign, 5007);
}

} // namespace qc::ui
