/*
 * Runs a curves page whose three colour shifts, one per channel, are each shown in a slider and in
 * a number field. An edit in one control is copied to its partner without setting off a second
 * edit. ApplyColorShift then writes the three field values to the attached object and its edit
 * group, and sends the notifications. Undo snapshots go out before the levels are written, so they
 * can hold the old values. Mode zero means RGB and any other mode YUV, which decides the level
 * keys, the slider backgrounds and the bit depth reported.
 */
#include "ui/colorgrading/RGBYUVCurvesAdjustments.h"

#include <algorithm>
#include <cmath>

#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorgrading/GradingPageCommon.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

enum : UINT { kResetCurves = 2563, kSeparator = 1313 };
// Entry i of each table belongs to row i. The slider ids run downwards and the reset ids have a
// gap, so only a field's row can be found by subtracting the first id.
constexpr UINT kSliderIds[3] = {2503, 2502, 2501};
constexpr UINT kShiftIds[3] = {2566, 2567, 2568};
constexpr UINT kShiftResetIds[3] = {2261, 2262, 2264};
const char* const kRgbKeys[3] = {"RedLevel", "GreenLevel", "BlueLevel"};
const char* const kYuvKeys[3] = {"YLevel", "ULevel", "VLevel"};
// The YUV sliders' gradients (red, green, blue at the left and right ends).
constexpr std::uint8_t kYuvEnds[3][2][3] = {
    {{50, 50, 50}, {165, 165, 165}},
    {{134, 222, 0}, {134, 27, 255}},
    {{0, 255, 117}, {255, 1, 117}},
};

using grading::Argb;
using grading::Du;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_RGBYUV_ADJUSTMENTS;
    t.size = SIZE{391, 202};
    t.style = wk::WS_CHILD;
    t.items = std::vector<wk::DialogItem>{
        // The closed box's height (the template's 30 units include the drop-down list).
        dlg::Item(2249, "ComboBox", Du(7, 4, 125, 14),
                  wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP),
        dlg::Button(2260, "Templates", Du(132, 3, 16, 14)),
        dlg::Item(2315, "Static", Du(153, 3, 218, 180)),
        dlg::Button(kResetCurves, "Reset", Du(373, 3, 16, 14)),
        dlg::Button(2254, "Curve: all channels", Du(373, 23, 16, 14)),
        dlg::Button(2255, "Curve: channel 1", Du(373, 39, 16, 14)),
        dlg::Button(2256, "Curve: channel 2", Du(373, 55, 16, 14)),
        dlg::Button(2257, "Curve: channel 3", Du(373, 71, 16, 14)),
        dlg::Label(2358, "In:", Du(155, 189, 12, 8)),
        dlg::EditBox(2246, Du(169, 186, 40, 14)),
        dlg::Label(2359, "Out:", Du(216, 189, 18, 8)),
        dlg::EditBox(2247, Du(236, 186, 40, 14)),
        dlg::Label(2372, "X: 255, Y: 255", Du(316, 189, 55, 8), wk::SS_RIGHT),
        dlg::Label(kSeparator, "", Du(7, 26, 141, 1)),
        dlg::Button(2259, "Apply", Du(127, 164, 16, 14), wk::BS_DEFPUSHBUTTON),
    };
    // Hides the Apply button, which is back() only until the loop below appends the shift rows, so
    // this must run before it. The rows are 19 units apart, with tops at 37, 56 and 75.
    t.items.back().style &= ~DWORD(wk::WS_VISIBLE);
    for (int i = 0; i < 3; ++i) {
        t.items.push_back(dlg::Item(kSliderIds[i], "Static", Du(7, 37 + 19 * i, 100, 14)));
        t.items.push_back(dlg::EditBox(kShiftIds[i], Du(110, 37 + 19 * i, 22, 14)));
        t.items.push_back(dlg::Button(kShiftResetIds[i], "Reset", Du(133, 37 + 19 * i, 16, 14)));
    }
    return t;
}

} // namespace

// The reset buttons need two range entries because id 2263 lies between them and is not one of
// theirs.
WK_BEGIN_MESSAGE_MAP(CRGBYUVCurvesAdjustments, CRGBYUVEffectsCurves)
WK_ON_WM_SIZE()
WK_ON_BN_CLICKED(kResetCurves, OnResetCurves)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, 2566, 2568, OnShiftEdit)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2261, 2262, OnResetShift)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2264, 2264, OnResetShift)
WK_ON_MESSAGE(WM_SLIDER_DRAGBEGIN, OnSliderDragBegin)
WK_ON_MESSAGE(WM_SLIDER_DRAGEND, OnSliderDragEnd)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnSliderChanged)
WK_END_MESSAGE_MAP()

CRGBYUVCurvesAdjustments::CRGBYUVCurvesAdjustments()
    : CRGBYUVEffectsCurves(IDD_RGBYUV_ADJUSTMENTS, kResetCurves) {
    dlg::EnsureTemplate(IDD_RGBYUV_ADJUSTMENTS, MakeTemplate);
    m_bNamedSteps = true;
}

CRGBYUVCurvesAdjustments::~CRGBYUVCurvesAdjustments() = default;

void CRGBYUVCurvesAdjustments::Notify(double* payload, int code) {
    grading::Notify(m_pBus, payload, code);
}

void CRGBYUVCurvesAdjustments::Snapshot(const char* caption) {
    if (Object())
        grading::NotifyUndo(m_pBus, caption);
}

void CRGBYUVCurvesAdjustments::CurvesEdited() {
    // The payload is a local variable, so a receiver has to read it during the notification and
    // must not keep the pointer.
    double bits = GetMode() ? 16 : 8;
    Notify(&bits, 5009);
}

// The base class lays out the controls first, since each up-down button is placed from its field's
// new position. Size messages can come before OnInitDialog has attached the fields, hence the
// handle test.
void CRGBYUVCurvesAdjustments::OnSize(UINT type, int cx, int cy) {
    CRGBYUVEffectsCurves::OnSize(type, cx, cy);
    // The up-down buttons follow their fields.
    for (CSpinEditEx* edit : std::initializer_list<CSpinEditEx*>{
             &InEdit(), &OutEdit(), &m_ShiftEdits[0], &m_ShiftEdits[1], &m_ShiftEdits[2]})
        if (edit->GetSafeHwnd())
            edit->PlaceSpin();
}

BOOL CRGBYUVCurvesAdjustments::OnInitDialog() {
    CRGBYUVEffectsCurves::OnInitDialog();
    // Setting ranges and positions below can raise change notifications. With the flag off
    // OnShiftEdit drops them, so filling the page is not taken for a user's edit.
    m_bShiftLive = false;
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    for (int i = 0; i < 3; ++i) {
        auto& slider = m_ShiftSliders[std::size_t(i)];
        slider.SubclassWindow(GetDlgItemHwnd(kSliderIds[i]));
        slider.SetRange(-255, 255);
        slider.SetPos(0);
        slider.SetDeferredDrag(false);
        // The factor falls as the display scale rises: 0.5 when ScaleY(2) gives 2, and 0.25 when
        // it gives 4.
        slider.SetDragFactor(1.0 / wk::ScaleY(2));
        slider.SetThumbHotColor(200, 200, 230);
        slider.SetThumbColor(230, 230, 255);
        slider.SetThumbBorderColor(50, 50, 100);
        auto& edit = m_ShiftEdits[std::size_t(i)];
        // No room for an up-down button beside the field (the reset button follows it): the
        // slider and the drag on the field set it.
        edit.m_bSpinShown = false;
        edit.SubclassWithSpin(GetDlgItemHwnd(kShiftIds[i]), wk::UDS_ALIGNRIGHT);
        edit.SetRange(-255, 255);
        edit.SetPos(0);
        auto& reset = m_ShiftResets[std::size_t(i)];
        wk::DDX_Control(&dx, kShiftResetIds[i], reset);
        reset.SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
        reset.SetFlatStyle(TRUE);
        MoveCaptionToTooltip(&reset);
    }
    PaintSliderBackgrounds(true);
    // Neighbours share the same fraction where they meet: a slider ends at 0.5, where its field
    // and reset button start, so a wider page stretches the slider and moves the other two along
    // without overlap.
    SetResize(2315, 0.5, 0, 1, 1);
    SetResize(2249, 0, 0, 0.5, 0);
    SetResize(kSeparator, 0, 0, 0.5, 0);
    for (int i = 0; i < 3; ++i) {
        SetResize(kSliderIds[i], 0, 0, 0.5, 0);
        SetResize(kShiftIds[i], 0.5, 0, 0.5, 0);
        SetResize(kShiftResetIds[i], 0.5, 0, 0.5, 0);
    }
    SetResize(2260, 0.5, 0, 0.5, 0);
    for (UINT id : {2254u, 2255u, 2256u, 2257u})
        SetResize(id, 1, 0, 1, 0);
    for (UINT id : {2358u, 2246u, 2359u, 2247u})
        SetResize(id, 0.5, 1, 0.5, 1);
    SetResize(2372, 1, 1, 1, 1);
    // Puts the page in its empty, disabled state. It needs the sliders and fields attached above,
    // and runs before the flag goes on.
    SetObject(nullptr, nullptr);
    m_bShiftLive = true;
    return TRUE;
}

// RGB mode uses one pixel of the row's pure channel, at 255 when enabled and 170 when disabled.
// YUV mode uses a gradient 100 pixels wide.
void CRGBYUVCurvesAdjustments::PaintSliderBackgrounds(bool enabled) {
    for (int i = 0; i < 3; ++i) {
        gfx::Image& image = m_ShiftSliders[std::size_t(i)].GetBackgroundImage();
        if (GetMode() == 0) {
            if (image.Width() != 1 || image.Height() != 1)
                image = gfx::Image(1, 1);
            const std::uint8_t c = enabled ? 255 : 170;
            image.SetPixel(0, 0, Argb(i == 0 ? c : 0, i == 1 ? c : 0, i == 2 ? c : 0));
        } else {
            // A disabled YUV slider keeps the image it had, and is not invalidated here either.
            if (!enabled)
                continue;
            if (image.Width() != 100 || image.Height() != 1)
                image = gfx::Image(100, 1);
            for (int x = 0; x < 100; ++x) {
                std::uint8_t rgb[3];
                for (int k = 0; k < 3; ++k) {
                    const double a = kYuvEnds[i][0][k], b = kYuvEnds[i][1][k];
                    // For the second row's green at x = 50 this is 222 + (27 - 222) * 50 / 100 =
                    // 124.5, rounded to 125. The last pixel, x = 99, gives 29, just short of the
                    // end colour.
                    rgb[k] = std::uint8_t(std::lround(a + (b - a) * x / 100.0));
                }
                image.SetPixel(x, 0, Argb(rgb[0], rgb[1], rgb[2]));
            }
        }
        m_ShiftSliders[std::size_t(i)].Invalidate(FALSE);
    }
}

void CRGBYUVCurvesAdjustments::SetObject(CBaseObject* object, CBaseCurve* curves) {
    // The base class takes the object even when there is no window yet. What it holds is then read
    // back, so the controls follow its state and not the argument.
    CRGBYUVEffectsCurves::SetObject(object, curves);
    CBaseObject* shown = GetAttachedObject();
    if (!GetSafeHwnd())
        return;
    if (shown) {
        ReadColorShift(shown);
    } else {
        const bool live = std::exchange(m_bShiftLive, false);
        for (int i = 0; i < 3; ++i) {
            m_ShiftSliders[std::size_t(i)].SetPos(0);
            m_ShiftEdits[std::size_t(i)].SetPos(0);
        }
        m_bShiftLive = live;
    }
    EnablePage(shown != nullptr, true);
}

void CRGBYUVCurvesAdjustments::ReadColorShift(CBaseObject* object) {
    CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    if (!params || !GetSafeHwnd())
        return;
    // Restores the previous value instead of plain true, so a call made while the flag is already
    // off does not switch it on early.
    const bool live = std::exchange(m_bShiftLive, false);
    const char* const* keys = GetMode() ? kYuvKeys : kRgbKeys;
    for (int i = 0; i < 3; ++i) {
        const int v = params->GetLevel(keys[i]);
        m_ShiftSliders[std::size_t(i)].SetPos(v);
        m_ShiftSliders[std::size_t(i)].Invalidate(FALSE);
        m_ShiftEdits[std::size_t(i)].SetPos(v);
    }
    m_bShiftLive = live;
}

void CRGBYUVCurvesAdjustments::EnablePage(bool enable, bool withInOut) {
    if (!GetSafeHwnd())
        return;
    Editor().EnableWindow(enable);
    for (UINT id : {2254u, 2255u, 2256u, 2257u, UINT(kResetCurves), 2259u, 2260u, 2249u})
        if (wk::Wnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
    if (withInOut) {
        // The In and Out fields edit the selected curve point, so they stay disabled while the
        // selection index is negative.
        const bool selected = enable && Editor().GetSelectedPoint() >= 0;
        InEdit().EnableWindow(selected);
        OutEdit().EnableWindow(selected);
    }
    // The first slider stands for all three rows, so the rows must only be enabled or disabled
    // together. An unchanged state skips the repaint.
    if (m_ShiftSliders[0].IsWindowEnabled() == enable)
        return;
    for (int i = 0; i < 3; ++i) {
        int rebuild = 0;
        m_ShiftSliders[std::size_t(i)].EnableSlider(enable, rebuild);
        m_ShiftEdits[std::size_t(i)].EnableWindow(enable);
        m_ShiftResets[std::size_t(i)].EnableWindow(enable);
    }
    PaintSliderBackgrounds(enable);
}

void CRGBYUVCurvesAdjustments::OnShiftEdit(UINT id) {
    if (!m_bShiftLive || !GetAttachedObject())
        return;
    const int i = int(id - kShiftIds[0]);
    if (i < 0 || i > 2)
        return;
    const std::uint64_t now = grading::NowMs();
    // Quick edits of one field share an undo step, and each edit restarts the 500 ms wait. Edits
    // at 0, 400 and 800 ms make one snapshot; another at 1301 ms makes a second. Moving to a
    // different field always starts a new one.
    if (int(id) != m_nLastShiftEdit || now - m_nLastShiftTime > 500)
        Snapshot("Undo change base effect color shift");
    m_nLastShiftEdit = int(id);
    m_nLastShiftTime = now;
    // If the slider reports this change back, OnSliderChanged finds both positions equal and stops
    // there.
    m_ShiftSliders[std::size_t(i)].SetPos(m_ShiftEdits[std::size_t(i)].GetPos());
    m_ShiftSliders[std::size_t(i)].Invalidate(FALSE);
    ApplyColorShift();
}

void CRGBYUVCurvesAdjustments::OnResetShift(UINT id) {
    for (int i = 0; i < 3; ++i) {
        // A shift already at zero is skipped, so pressing its reset button adds no empty undo
        // step.
        if (kShiftResetIds[i] != id || m_ShiftSliders[std::size_t(i)].GetPos() == 0)
            continue;
        Snapshot("Undo reset color");
        const bool live = std::exchange(m_bShiftLive, false);
        m_ShiftSliders[std::size_t(i)].SetPos(0);
        m_ShiftEdits[std::size_t(i)].SetPos(0);
        m_bShiftLive = live;
        ApplyColorShift();
    }
}

LRESULT CRGBYUVCurvesAdjustments::OnSliderDragBegin(WPARAM, LPARAM) {
    // Only arms the snapshot. The first real change of the drag takes it and clears the flag, so a
    // drag makes one undo step and a press without movement makes none.
    m_bSliderDrag = true;
    return 0;
}

LRESULT CRGBYUVCurvesAdjustments::OnSliderDragEnd(WPARAM, LPARAM) {
    m_bSliderDrag = false;
    return 0;
}

LRESULT CRGBYUVCurvesAdjustments::OnSliderChanged(WPARAM w, LPARAM) {
    for (int i = 0; i < 3; ++i) {
        auto& slider = m_ShiftSliders[std::size_t(i)];
        if (slider.m_hWnd != wk::HWND(w))
            continue;
        auto& edit = m_ShiftEdits[std::size_t(i)];
        // Equal positions mean the field already has this value, as after OnShiftEdit has moved
        // the slider.
        if (slider.GetPos() == edit.GetPos() || !GetAttachedObject())
            return 0;
        if (m_bSliderDrag) {
            Snapshot("Undo change base effect color shift");
            m_bSliderDrag = false;
        }
        const bool live = std::exchange(m_bShiftLive, false);
        edit.SetPos(slider.GetPos());
        m_bShiftLive = live;
        ApplyColorShift();
    }
    return 0;
}

void CRGBYUVCurvesAdjustments::ApplyColorShift() {
    CBaseObject* object = GetAttachedObject();
    if (!object)
        return;
    const char* const* keys = GetMode() ? kYuvKeys : kRgbKeys;
    // The attached object goes first and is skipped in its own group, so it is not written twice.
    std::vector<CBaseObject*> group{object};
    for (CBaseObject* o : object->GetEditGroup())
        if (o && o != object)
            group.push_back(o);
    // All three levels are written, from the fields and not the sliders, so callers must update
    // the field first. Fields of 10, 0 and -5 in RGB mode set RedLevel 10, GreenLevel 0 and
    // BlueLevel -5 on every group member that has effect parameters, replacing levels that
    // differed.
    for (CBaseObject* o : group)
        if (CBaseEffectsParams* p = o->GetBaseEffectsParams())
            for (int i = 0; i < 3; ++i)
                p->SetLevel(keys[i], m_ShiftEdits[std::size_t(i)].GetPos());
    // The notifications follow the writes, so whoever redraws in response reads the new levels.
    Editor().NotifyObjectChanged();
    Notify(nullptr, 10002);
    CurvesEdited();
}

} // namespace qc::ui
