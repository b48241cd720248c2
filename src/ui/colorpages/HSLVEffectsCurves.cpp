/*
 * Runs a page where a colour wheel edits a list of curve points placed by hue. SetObject loads the
 * caller's list into the wheel; from then on the wheel reports to the page, which takes an undo
 * snapshot in OnPointsChanging and copies the points back to the list and to the linked objects in
 * OnPointsChanged. The buttons, the menu and the keys change only the wheel and rely on those two
 * callbacks for undo and storage. While SetObject loads points the callbacks are detached, so that
 * loading does not count as an edit.
 */
#include "ui/colorpages/HSLVEffectsCurves.h"

#include <cmath>

#include "base/colour/HueFunctions.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/UndoItem.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

enum : UINT { kReset = 2258, kPipette = 2263, kWheel = 2315 };
// The hue tables share one index. The ids come in two runs because 2258 lies between them as the
// reset button, so the message map needs two ranges.
constexpr UINT kHueIds[6] = {2254, 2255, 2256, 2257, 2261, 2262};
constexpr int kHues[6] = {0, 60, 120, 180, 240, 300};
const char* const kHueIcons[6] = {"RED_STANDBY",  "YELLOW_STANDBY", "GREEN_STANDBY",
                                  "CYAN_STANDBY", "BLUE_STANDBY",   "PINK_STANDBY"};
const char* const kHueCaptions[6] = {"Red", "Yellow", "Green", "Cyan", "Blue", "Magenta"};

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_HSLV_CURVES;
    t.size = SIZE{195, 153};
    t.style = wk::WS_CHILD;
    for (int i = 0; i < 6; ++i)
        t.items.push_back(
            dlg::Button(kHueIds[i], kHueCaptions[i], RECT{4 + 17 * i, 3, 20 + 17 * i, 17}));
    t.items.push_back(dlg::Button(kPipette, "Pick a colour", RECT{158, 3, 174, 17}));
    t.items.push_back(dlg::Button(kReset, "Reset", RECT{175, 3, 191, 17}));
    t.items.push_back(dlg::Item(kWheel, "Static", RECT{7, 19, 188, 151}));
    return t;
}

// ToRadial and FromRadial must carry the same fields: each edit rewrites the stored list from the
// wheel, so a field missing in either would be lost.
nsRadialControl::RadialPoint ToRadial(const HSLCurvePoint& p) {
    nsRadialControl::RadialPoint r;
    r.angle = p.X;
    r.value = p.Y;
    r.control = p.C;
    r.visible = p.V;
    r.enabled = p.E;
    return r;
}

HSLCurvePoint FromRadial(const nsRadialControl::RadialPoint& r) {
    HSLCurvePoint p;
    p.X = r.angle;
    p.Y = r.value;
    p.C = r.control;
    p.V = r.visible;
    p.E = r.enabled;
    return p;
}

} // namespace

INT_PTR CHSLVEffectsCurves::ShowMessage(UINT id, DWORD flags, const std::string& name) {
    if (m_ShowMessage)
        return m_ShowMessage(id, flags, name);
    if (name.empty())
        return MessageBoxId(id, flags, this);
    return MessageBoxIdFormat(id, flags, GetMainWindowOr(this), name.c_str());
}

WK_BEGIN_MESSAGE_MAP(CHSLVEffectsCurves, wk::Page)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2254, 2257, OnHueButton)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2261, 2262, OnHueButton)
WK_ON_BN_CLICKED(kReset, OnResetButton)
WK_ON_BN_CLICKED(kPipette, OnPipetteButton)
WK_ON_COMMAND(kCmdInsertPoint, OnMenuInsert)
WK_ON_COMMAND(kCmdRemovePoint, OnMenuRemove)
WK_ON_COMMAND(kCmdRemoveAllPoints, OnMenuRemoveAll)
WK_END_MESSAGE_MAP()

CHSLVEffectsCurves::CHSLVEffectsCurves() : wk::Page(IDD_HSLV_CURVES) {
    dlg::EnsureTemplate(IDD_HSLV_CURVES, MakeTemplate);
}

CHSLVEffectsCurves::CHSLVEffectsCurves(UINT templateId) : wk::Page(templateId) {}

CHSLVEffectsCurves::~CHSLVEffectsCurves() {
    // The wheel is a member and outlives this body, so it must stop reporting to a page that is
    // being torn down.
    m_Wheel.SetEventor(nullptr);
}

void CHSLVEffectsCurves::SetColorMode(int mode) {
    m_Mode = mode ? 1 : 0;
    m_Wheel.SetGradientMode(m_Mode == 1);
}

BOOL CHSLVEffectsCurves::OnInitDialog() {
    wk::Page::OnInitDialog();
    RECT own{};
    GetWindowRect(&own);
    m_nPageHeight = own.bottom - own.top;
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    for (int i = 0; i < 6; ++i) {
        wk::DDX_Control(&dx, kHueIds[i], m_HueButtons[std::size_t(i)]);
        m_HueButtons[std::size_t(i)].SetSvgIcon(SIZE{0, 0}, kHueIcons[i]);
        m_HueButtons[std::size_t(i)].SetFlatStyle(TRUE);
        MoveCaptionToTooltip(&m_HueButtons[std::size_t(i)]);
    }
    wk::DDX_Control(&dx, kPipette, m_PipetteButton);
    wk::DDX_Control(&dx, kReset, m_ResetButton);
    m_PipetteButton.SetSvgIcon(SIZE{0, 0}, "PIPETKA" + suffix);
    m_ResetButton.SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
    for (CXTPButtonEx* b : {&m_PipetteButton, &m_ResetButton}) {
        b->SetFlatStyle(TRUE);
        MoveCaptionToTooltip(b);
    }
    RECT area{};
    // The static from the template only marks the place: its rectangle is brought into client
    // coordinates, then it is destroyed so that the wheel can take over the id, which the resize
    // rule below refers to.
    if (wk::Wnd* box = GetDlgItem(kWheel)) {
        box->GetWindowRect(&area);
        ScreenToClient(&area);
        box->DestroyWindow();
    }
    m_Wheel.m_clrPointBorder = 0xFF000000;
    m_Wheel.m_clrCurve = 0xFFFFFFFF;
    m_Wheel.SetPointColors(0xFF0000FF, 0xFFFFFFFF);
    m_Wheel.SetSelectedPointColor(0xFF0000FF);
    m_Wheel.m_clrTicks = 0x80FFFFFF;
    m_Wheel.SetSquarePoints(false);
    m_Wheel.Create("CRadialControl", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, area, this,
                   kWheel);
    m_Wheel.SetRadii(49, 10);
    m_Wheel.SetEventor(this);
    SetResize(kPipette, 1, 0, 1, 0);
    SetResize(kReset, 1, 0, 1, 0);
    SetResize(kWheel, 0, 0, 1, 1);
    // While m_bInitialised is clear this call runs to the end even though nothing changed, which
    // greys the controls. An object set before the window existed is dropped here and has to be
    // set again.
    SetObject(nullptr, nullptr);
    return TRUE;
}

int CHSLVEffectsCurves::GetPageHeight() const {
    if (m_nPageHeight > 0 || !GetSafeHwnd())
        return m_nPageHeight;
    RECT r{};
    GetWindowRect(&r);
    return r.bottom - r.top;
}

void CHSLVEffectsCurves::InvalidateChildWindows() {
    InvalidateChildren(*this);
}

std::vector<CBaseObject*> CHSLVEffectsCurves::LinkedObjects() const {
    std::vector<CBaseObject*> out;
    if (!m_pObject)
        return out;
    for (CBaseObject* o : m_pObject->GetEditGroup())
        if (o && o != m_pObject.Get())
            out.push_back(o);
    return out;
}

// The page keeps the pointer to the list and later writes through it, so the list must live as
// long as it is shown. The same object with another list counts as a change. A refused object is
// treated as none, and its points are dropped with it.
void CHSLVEffectsCurves::SetObject(CBaseObject* object, PointList* points) {
    if (object && object == m_pObject.Get() && points == m_pPoints)
        return;
    if (object && !AcceptsCurvesObject(object, m_bAcceptCorrectionEffects, 1105, 1104)) {
        object = nullptr;
        points = nullptr;
    }
    if (!object)
        points = nullptr;
    const bool changed = object != m_pObject.Get() || points != m_pPoints;
    m_pObject = ObjectRef(object);
    m_pPoints = points;
    if (changed) {
        m_bUndoOnNudge = true;
        m_Wheel.SetEventor(nullptr);
        if (m_pPoints && !m_pPoints->empty()) {
            std::vector<nsRadialControl::RadialPoint> list;
            for (const HSLCurvePoint& p : *m_pPoints)
                list.push_back(ToRadial(p));
            m_Wheel.SetPoints(list);
            m_Wheel.Rebuild();
        } else {
            m_Wheel.ClearPoints();
        }
        m_Wheel.SetEventor(this);
    }
    if (m_bInitialised && !changed)
        return;
    m_bInitialised = true;
    const bool has = m_pObject != nullptr;
    if (m_Wheel.GetSafeHwnd())
        m_Wheel.EnableWindow(has);
    m_Wheel.SetRingDimmed(!has, m_Mode == 0);
    m_Wheel.Rebuild();
    if (GetSafeHwnd()) {
        for (auto& b : m_HueButtons)
            b.EnableWindow(has);
        m_ResetButton.EnableWindow(has);
    }
}

// Adds the hue and a point 20 degrees to either side, wrapping within 0 to 359: hue 0 gives 340, 0
// and 20, hue 350 gives 330, 350 and 10. The curve is exported once before the loop, so the three
// values are read from the curve as it was and not from one already altered by the new points.
void CHSLVEffectsCurves::AddHuePoints(int hue) {
    if (!m_pObject)
        return;
    LinearSpline spline;
    m_Wheel.ExportCurveSpline(spline);
    const int a = hue < 20 ? hue + 340 : hue - 20;
    const int c = hue >= 340 ? hue - 340 : hue + 20;
    for (int h : {a, hue, c})
        m_Wheel.AddPoint(h, spline.Get(h), true);
    m_Wheel.Rebuild();
}

void CHSLVEffectsCurves::OnHueButton(UINT id) {
    for (int i = 0; i < 6; ++i)
        if (kHueIds[i] == id)
            AddHuePoints(kHues[i]);
}

void CHSLVEffectsCurves::OnResetPoints() {
    if (!m_pObject)
        return;
    if (ShowMessage(24113, 262, {}) == wk::IDYES)
        m_Wheel.ClearPoints();
}

void CHSLVEffectsCurves::OnPipette() {
    std::uint32_t colour = 0;
    if (!m_PickColor || !m_PickColor(colour))
        return;
    if (m_pObject)
        AddHuePoints(colour::RgbToHue(colour));
}

void CHSLVEffectsCurves::ApplyPoints() {
    std::vector<nsRadialControl::RadialPoint> list;
    m_Wheel.GetPoints(list);
    PointList points;
    points.reserve(list.size());
    for (const auto& r : list)
        points.push_back(FromRadial(r));
    if (m_pPoints)
        *m_pPoints = points;
    // Linked objects get a copy of the whole list, not just the edited point, and one without base
    // parameters is passed over. PointsApplied comes last, once these copies are made.
    for (CBaseObject* linked : LinkedObjects())
        if (CBaseEffectsParams* params = linked->GetBaseEffectsParams())
            params->GetHSLCurvePoints() = points;
    PointsApplied();
}

void CHSLVEffectsCurves::RedrawObject() {
    if (!m_pObject)
        return;
    m_pObject->InvalidateWithLinked();
    if (m_RedrawObjectView)
        m_RedrawObjectView(m_pObject.Get());
}

// An object without a container gets no undo step. The snapshot has to be taken before the points
// change, since it must hold the old state.
void CHSLVEffectsCurves::TakeSnapshot(const char* caption) {
    if (CDiagramEntityContainer* container = m_pObject ? m_pObject->GetParent() : nullptr) {
        container->Snapshot(CUndoInfo(caption, 14, m_pObject.Get()));
        container->SetModified(true);
    }
}

void CHSLVEffectsCurves::OnPointsChanging() {
    if (!m_pObject)
        return;
    TakeSnapshot("Undo change color point(s)");
    // A mouse or menu edit ends a run of key nudges, so the next nudge gets a step of its own.
    m_bUndoOnNudge = true;
}

void CHSLVEffectsCurves::OnPointsChanged() {
    if (m_pPoints)
        ApplyPoints();
}

void CHSLVEffectsCurves::OnContextMenu(int, int, int x, int y) {
    if (!m_pObject)
        return;
    POINT pt{x, y};
    m_Wheel.ClientToScreen(&pt);
    // Kept in screen coordinates, because the insert command arrives separately; OnMenuInsert
    // converts it back to the wheel's pixels.
    m_MenuPoint = pt;
    TrackCurvePointMenu(this, pt);
}

void CHSLVEffectsCurves::OnMenuInsert() {
    if (!m_pObject)
        return;
    POINT pt = m_MenuPoint;
    m_Wheel.ScreenToClient(&pt);
    m_Wheel.AddPoint(pt.x, pt.y, false);
    m_Wheel.Rebuild();
}

void CHSLVEffectsCurves::OnMenuRemove() {
    if (!m_pObject)
        return;
    m_Wheel.DeleteSelected();
    m_Wheel.Recompose();
}

void CHSLVEffectsCurves::OnKeyDown(UINT key, UINT) {
    if (!m_pObject || m_Wheel.m_bCaptured)
        return;
    bool moved = false;
    switch (key) {
    case wk::VK_LEFT:
        moved = m_Wheel.RotateSelected(+1, m_bUndoOnNudge);
        break;
    case wk::VK_RIGHT:
        moved = m_Wheel.RotateSelected(-1, m_bUndoOnNudge);
        break;
    case wk::VK_UP:
        moved = m_Wheel.ShiftSelected(+1, m_bUndoOnNudge);
        break;
    case wk::VK_DOWN:
        moved = m_Wheel.ShiftSelected(-1, m_bUndoOnNudge);
        break;
    case wk::VK_DELETE:
        m_Wheel.DeleteSelected();
        m_Wheel.Recompose();
        return;
    default:
        return;
    }
    // Has to follow the move, since OnPointsChanging may have set the flag during it. Three
    // successful nudges in a row pass true, false, false and so share one step; a nudge that moves
    // nothing sets the flag again.
    m_bUndoOnNudge = !moved;
    m_Wheel.Recompose();
}

} // namespace qc::ui
