/*
 * Turns a tracked movement map into a chain of editable move points, either straight pieces or
 * Bezier curves, with a live preview of how many points remain. Show attaches the modeless dialog
 * to one effect, and each change of a setting leads to UpdateEstimate, which recomputes the
 * conversion on that effect. OnOK refreshes the estimate once more and lets Convert replace the
 * effect in its container, while OnCancel clears the preview. The window is hidden between uses,
 * not destroyed, and m_Target is held only while a conversion is being set up. A watchdog timer
 * lets go of the effect once it can no longer be edited.
 */
#include "ui/dialogs/Convert2PolySpline.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "effects/movement/MovePointEffect.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/ProjectsManager.h"
#include "platform/win/Log.h"
#include "platform/window/core/Controls.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

namespace {

// Class ids for CreateObjectByClassID: the first must yield a CMovePointEffect, the second an
// object with a "Levels" parameter.
constexpr int kClassMovePoint = 1003, kClassTransparent = 1402;

wk::DialogTemplate MakeTemplate() {
    using C = CConvert2PolySpline;
    wk::DialogTemplate t;
    t.caption = "Movement map conversion settings";
    t.size = SIZE{230, 196};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    t.items = {
        dlg::Group(C::kMovementType, "Movement type", RECT{7, 5, 223, 33}),
        dlg::Radio(C::kBroken, "Broken curve", RECT{14, 17, 110, 27}, true),
        dlg::Radio(C::kBezier, "Bezier curve", RECT{116, 17, 216, 27}, false),
        dlg::Label(0xFFFF, "Tracking inaccuracy:", RECT{7, 42, 120, 52}),
        dlg::EditBox(C::kInaccuracy, RECT{130, 40, 223, 54}),
        dlg::Label(0xFFFF, "Curve delta:", RECT{7, 60, 120, 70}),
        dlg::EditBox(C::kCurveDelta, RECT{130, 58, 223, 72}),
        dlg::Label(0xFFFF, "Curve control:", RECT{7, 78, 120, 88}),
        dlg::EditBox(C::kCurveControl, RECT{130, 76, 223, 90}),
        dlg::Check(C::kAreaCheck, "", RECT{7, 96, 17, 106}),
        dlg::Label(0xFFFF, "Area delta: ", RECT{20, 96, 120, 106}),
        dlg::EditBox(C::kAreaDelta, RECT{130, 94, 223, 108}),
        dlg::Label(0xFFFF, "Max section length:", RECT{7, 114, 120, 124}),
        dlg::EditBox(C::kMaxSection, RECT{130, 112, 223, 126}),
        dlg::Check(C::kHideLost, "Hide object when tracking is lost", RECT{7, 132, 223, 142}),
        dlg::Label(C::kCount, "0 / 0", RECT{7, 150, 100, 160}),
        dlg::Item(C::kProgress, wk::kProgressClass, RECT{7, 164, 223, 172}),
        dlg::Button(wk::IDOK, "OK", RECT{116, 176, 166, 190}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{173, 176, 223, 190}),
    };
    return t;
}

// Gives null for a null object and for a parent that is not a container, so callers need one check
// only.
CObjectsContainer* ContainerOf(const CBaseObject* o) {
    return o ? dynamic_cast<CObjectsContainer*>(o->GetParent()) : nullptr;
}

// The argument is not used: the canvas of the current editor context is redrawn, if there is one.
void RedrawEditorOf(const CBaseObject*) {
    if (auto* canvas = editor::GetEditorContext().GetCanvas())
        canvas->RedrawCanvas();
}

} // namespace

CConvert2PolySpline::CConvert2PolySpline(wk::Wnd* parent)
    : wk::Dialog(IDD_CONVERT_TO_POLYSPLINE, parent) {
    dlg::EnsureTemplate(IDD_CONVERT_TO_POLYSPLINE, MakeTemplate);
}

// Closing the dialog only hides it, so the window may still exist here.
CConvert2PolySpline::~CConvert2PolySpline() {
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CConvert2PolySpline::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // Kept so that Show can build each title from the bare caption; otherwise the effect names
    // would pile up over repeated use.
    m_Caption = GetWindowText();
    const std::string px = " " + dlg::Str(20064, "px");
    // lo and pos are spin positions, that is, the value times scale: 300 at scale 10 is 30.0 px,
    // while 80 at scale 1 is 80 px.
    struct Spin {
        CSpinEditEx* spin;
        UINT id;
        double scale;
        int lo, pos;
        std::string suffix;
    };
    const Spin spins[] = {
        {&m_Inaccuracy, kInaccuracy, 10, 1, 50, ""},
        {&m_CurveDelta, kCurveDelta, 10, 1, 300, px},
        {&m_CurveControl, kCurveControl, 10, 1, 10, ""},
        {&m_AreaDelta, kAreaDelta, 10, 1, 500, px},
        {&m_MaxSection, kMaxSection, 1, 0, 80, px},
    };
    for (const Spin& s : spins) {
        s.spin->SubclassWithSpin(GetDlgItemHwnd(s.id), wk::UDS_ALIGNRIGHT);
        s.spin->SetScale(s.scale, 1);
        s.spin->SetRange(s.lo, 100000);
        s.spin->SetPos(s.pos);
        if (!s.suffix.empty())
            s.spin->SetSuffix(s.suffix);
    }
    dlg::SetChecked(*this, kBroken, true);
    dlg::SetChecked(*this, kHideLost, true);
    dlg::SetChecked(*this, kAreaCheck, false);
    wk::SendMessage(GetDlgItemHwnd(kProgress), wk::PBM_SETRANGE32, 0, 1000);
    wk::SendMessage(GetDlgItemHwnd(kProgress), wk::PBM_SETPOS, 0);
    dlg::CenterOnOwner(*this);
    EnableControls(true);
    // Set last, so that change notifications raised while the controls are being filled do not
    // start an estimate or a timer.
    m_bReady = true;
    return TRUE;
}

// With enable true the fields still follow the mode: a broken curve uses only the inaccuracy, a
// Bezier curve adds delta and control, and the two area fields also need the area check. Convert
// passes false to lock the settings while it works.
void CConvert2PolySpline::EnableControls(bool enable) {
    const bool bezier = dlg::IsChecked(*this, kBezier);
    const bool area = dlg::IsChecked(*this, kAreaCheck);
    for (UINT id : {kBroken, kBezier, kAreaCheck, kHideLost})
        dlg::Enable(*this, id, enable);
    m_Inaccuracy.EnableWindow(enable);
    m_CurveDelta.EnableWindow(enable && bezier);
    m_CurveControl.EnableWindow(enable && bezier);
    m_AreaDelta.EnableWindow(enable && bezier && area);
    m_MaxSection.EnableWindow(enable && bezier && area);
    dlg::Enable(*this, kCount, enable);
    dlg::Enable(*this, wk::IDCANCEL, enable);
}

void CConvert2PolySpline::Show(effects::CMoveMapEffect* effect) {
    if (!effect)
        return;
    // The window is made on first use and kept. Creating it has to come before the title is set,
    // because OnInitDialog fills m_Caption.
    if (!GetSafeHwnd() && !Create(IDD_CONVERT_TO_POLYSPLINE, m_pParentWnd))
        return;
    m_Target = MyMem::TRefPtr<effects::CMoveMapEffect>(effect);
    SetWindowText(m_Caption + ": " + effect->GetTitle());
    KillTimer(kWatchdogTimer);
    SetTimer(kWatchdogTimer, kTimerMs);
    UpdateEstimate(true);
    ShowWindow(wk::SW_SHOW);
}

void CConvert2PolySpline::SetProgress(int value) {
    if (GetSafeHwnd())
        wk::SendMessage(GetDlgItemHwnd(kProgress), wk::PBM_SETPOS, WPARAM(value));
}

std::string CConvert2PolySpline::GetCountText() const {
    return GetSafeHwnd() ? GetDlgItemText(kCount) : std::string();
}

// Recomputes the conversion on the target from the current controls and shows the result as kept /
// tracked points. Without a visible target nothing changes, not even the old count.
// ExportConversion takes none of these numeric settings, so this must run before Convert if the
// export is to match the fields.
void CConvert2PolySpline::UpdateEstimate(bool redraw) {
    effects::CMoveMapEffect* target = m_Target.Get();
    if (!target || !target->IsVisible())
        return;
    ++m_nEstimates;
    effects::movemap::ConversionSettings s;
    const bool broken = dlg::IsChecked(*this, kBroken);
    s.tolerance = m_Inaccuracy.GetValue();
    // The sign carries the mode: a control value of 1.0 is passed as 1.0 for Bezier and as -1.0
    // for a broken curve.
    s.curveControl = broken ? -m_CurveControl.GetValue() : m_CurveControl.GetValue();
    s.areaDelta = m_AreaDelta.GetValue();
    s.curveDelta = m_CurveDelta.GetValue();
    s.maxSectionLength = double(m_MaxSection.GetPos());
    s.areaCheckOff = !dlg::IsChecked(*this, kAreaCheck);
    const auto [tracked, kept] = target->ComputeConversion(s, broken ? nullptr : this);
    char text[64];
    std::snprintf(text, sizeof text, "%d / %d", kept, tracked);
    SetDlgItemText(kCount, text);
    if (redraw)
        RedrawEditorOf(target);
}

// Tells whether something other than this dialog still holds the effect and, if checkEditing is
// set, whether the effect can be edited right now. The dialog's own reference counts as one, so
// with extraReferences 0 a count of 1 means that nobody else has it; OnOK holds a second one and
// passes 1, which makes 2 the failing count.
bool CConvert2PolySpline::IsTargetValid(bool checkEditing, int extraReferences) const {
    effects::CMoveMapEffect* target = m_Target.Get();
    if (!target || target->GetRefCount() <= extraReferences + 1)
        return false;
    if (!checkEditing)
        return true;
    CObjectsContainer* c = ContainerOf(target);
    CBaseObject* trajectory = target->GetParentObject();
    if (!c || !trajectory || c->RefusesPaste())
        return false;
    // The second test is needed because two null pointers would compare equal and pass the first.
    if (trajectory->GetParentObject() != c->GetActiveObject() || !c->GetActiveObject())
        return false;
    auto* manager = project::GetProjectsManager();
    return !(manager && manager->IsMoveMapMode());
}

void CConvert2PolySpline::StopTimers() {
    if (GetSafeHwnd()) {
        KillTimer(kWatchdogTimer);
        KillTimer(kValueTimer);
    }
    m_bValueTimer = false;
}

void CConvert2PolySpline::EndPreview() {
    if (effects::CMoveMapEffect* target = m_Target.Get()) {
        target->ClearConversion(true);
        RedrawEditorOf(target);
    }
}

void CConvert2PolySpline::Release() {
    m_Target = {};
}

// Both timers check the target first. If it has gone or is no longer editable, the dialog hides
// and drops its reference.
void CConvert2PolySpline::OnTimer(UINT_PTR id) {
    if (!IsTargetValid(true, 0)) {
        StopTimers();
        if (GetSafeHwnd())
            ShowWindow(wk::SW_HIDE);
        Release();
        return;
    }
    if (id == kValueTimer) {
        // The value timer is used as a one-shot, so it is stopped on its first tick.
        KillTimer(kValueTimer);
        m_bValueTimer = false;
        UpdateEstimate(true);
    }
}

void CConvert2PolySpline::OnModeChanged() {
    if (!m_bReady)
        return;
    EnableControls(true);
    UpdateEstimate(true);
}

// Restarts the delay on every edit, so a burst of typing costs one estimate, run kTimerMs after
// the last change.
void CConvert2PolySpline::OnValueChanged() {
    if (!m_bReady)
        return;
    KillTimer(kValueTimer);
    SetTimer(kValueTimer, kTimerMs);
    m_bValueTimer = true;
}

// The preview has to be cleared before Release, as EndPreview finds the effect through m_Target.
void CConvert2PolySpline::OnCancel() {
    StopTimers();
    EndPreview();
    ShowWindow(wk::SW_HIDE);
    Release();
}

// Keeps the fraction and sends a message only when the whole part changes: with 4000 points the
// step is 0.25, so the bar moves on every fourth point.
void CConvert2PolySpline::AdvanceProgress(double step) {
    const int before = int(m_Progress);
    m_Progress += step;
    if (int(m_Progress) != before)
        SetProgress(int(m_Progress));
}

// Builds one move point per exported frame, removes the effect, then adds transparency over the
// spans where tracking was lost. Returns true only if all of it worked; a failure at any stage
// undoes the edits.
bool CConvert2PolySpline::Convert() {
    effects::CMoveMapEffect* target = m_Target.Get();
    CObjectsContainer* c = ContainerOf(target);
    if (!c)
        return false;
    // Notifications are held back during the edits. The earlier setting is put back at the end,
    // and one notification is sent if it was on and nothing failed.
    const bool notify = c->TakeNotifyFlag();
    c->SetNotify(false);
    // Taken before the first change, so that the Undo on failure has a state to go back to.
    c->Snapshot();
    c->Select(target, 1);
    const bool broken = dlg::IsChecked(*this, kBroken);
    const bool hide = dlg::IsChecked(*this, kHideLost);
    std::vector<CPointD> positions;
    std::vector<std::int64_t> frames;
    std::vector<std::pair<std::int64_t, std::int64_t>> lost;
    target->ExportConversion(&positions, &frames, &lost, broken, hide);
    const std::size_t n = frames.size();
    // A broken curve exports one position per frame, a Bezier curve three: incoming handle, point,
    // outgoing handle. Point 2 of a Bezier curve is thus at index 7, with its handles at 6 and 8.
    const std::size_t per = broken ? 1 : 3;
    bool failed = false, added = false;
    // With no frames or too few positions neither flag is set: no object is added or removed and
    // the result is false.
    if (n >= 1 && positions.size() >= n * per) {
        const double step = 1000.0 / double(n);
        m_Progress = 0;
        SetProgress(0);
        EnableControls(false);
        wk::PumpPaintMessages(m_hWnd);
        int firstId = 0;
        for (std::size_t i = 0; i < n && !failed; ++i) {
            ObjectRef point = ObjectRef::Attach(CreateObjectByClassID(kClassMovePoint));
            auto* mp = dynamic_cast<effects::CMovePointEffect*>(point.Get());
            if (!mp) {
                failed = true;
                break;
            }
            const CPointD at = positions[i * per + (broken ? 0 : 1)];
            mp->SetCreationLinks(0, 0);
            mp->SetKeyPoint(true);
            mp->SetMode(effects::kMoveBezier);
            mp->SetSymmetric(false);
            mp->SetRect(at.x, at.y, at.x, at.y);
            // Each point lasts until the next one begins and the last gets 0: frames 10, 25 and 40
            // give lengths 15, 15 and 0.
            const std::int64_t length = i + 1 < n ? frames[i + 1] - frames[i] : 0;
            mp->SetStartAndDuration(int(frames[i]), int(length), false);
            if (!broken) {
                // Exported handles are absolute, but SetHandles is given offsets from the point: a
                // point at (100, 50) with its outgoing handle at (110, 50) gets (10, 0). The outer
                // handles of the first and last points have no neighbour and are zero.
                const CPointD in = positions[i * 3], out = positions[i * 3 + 2];
                const CPointD first = i == 0 ? CPointD{0, 0} : CPointD{in.x - at.x, in.y - at.y};
                const CPointD second =
                    i + 1 == n ? CPointD{0, 0} : CPointD{out.x - at.x, out.y - at.y};
                mp->SetHandles(first, second);
            } else {
                mp->SetHandles({0, 0}, {0, 0});
            }
            if (!c->Add(mp)) {
                failed = true;
                break;
            }
            // Bezier points are all linked to the id of the first one, which links to itself. The
            // id is read only after Add has succeeded.
            if (!broken) {
                if (i == 0)
                    firstId = mp->GetObjectId();
                mp->SetCreationLinks(firstId, 0);
            }
            AdvanceProgress(step);
        }
        if (!failed) {
            // The original goes only after every point is in. OnOK holds a reference, so target
            // stays valid past this call.
            c->Remove(target);
            added = true;
        }
    }
    if (added && !lost.empty()) {
        CLayerObject* layer = nullptr;
        for (const auto& [start, length] : lost) {
            ObjectRef fx = ObjectRef::Attach(CreateObjectByClassID(kClassTransparent));
            if (!fx) {
                failed = true;
                break;
            }
            SetStartEndValuesRaw(fx->FindParameter("Levels"), 0, 0);
            fx->SetStartAndDuration(int(start), int(length), false);
            // The first span is added with -1 in place of a layer id; the layer it lands on is
            // then reused, so the remaining spans are all sent to the same one.
            if (!c->Add(fx.Get(), layer ? layer->GetObjectId() : -1)) {
                failed = true;
                break;
            }
            if (!layer)
                layer = c->GetLayerOfObject(fx.Get());
        }
    }
    // A failed transparency effect also lands here, after the points were added and the original
    // removed, which is why the return value tests both flags.
    if (failed) {
        QC_LOG_WARNING("The movement map conversion failed; the scene is restored");
        c->Undo(true);
    }
    c->SetNotify(notify);
    if (!failed && notify)
        c->Notify(1, nullptr, 0);
    if (wk::Wnd* bar = GetSafeHwnd() ? GetDlgItem(kProgress) : nullptr)
        bar->Invalidate(FALSE);
    return !failed && added;
}

// Stopping the timers may cancel a pending estimate, so it is run directly, without a redraw, to
// bring the last edits into the conversion.
void CConvert2PolySpline::OnOK() {
    StopTimers();
    UpdateEstimate(false);
    // Held for the conversion (one extra reference beside the dialog's).
    MyMem::TRefPtr<effects::CMoveMapEffect> hold = m_Target;
    if (IsTargetValid(true, 1) && ContainerOf(hold.Get()))
        Convert();
    // Dropped before the next test, which allows for no extra reference; otherwise an effect held
    // only by this dialog would still look in use.
    hold = {};
    if (IsTargetValid(false, 0))
        EndPreview();
    EnableControls(true);
    ShowWindow(wk::SW_HIDE);
    Release();
}

// Mode switches update at once, while the five edit fields go through the delay in OnValueChanged.
WK_BEGIN_MESSAGE_MAP(CConvert2PolySpline, wk::Dialog)
WK_ON_WM_TIMER()
WK_ON_BN_CLICKED(kBroken, OnModeChanged)
WK_ON_BN_CLICKED(kBezier, OnModeChanged)
WK_ON_BN_CLICKED(kAreaCheck, OnModeChanged)
WK_ON_EN_CHANGE(kInaccuracy, OnValueChanged)
WK_ON_EN_CHANGE(kCurveDelta, OnValueChanged)
WK_ON_EN_CHANGE(kCurveControl, OnValueChanged)
WK_ON_EN_CHANGE(kAreaDelta, OnValueChanged)
WK_ON_EN_CHANGE(kMaxSection, OnValueChanged)
WK_END_MESSAGE_MAP()

// ---- the program's dialog -----------------------------------------------------------------------

namespace {
// One dialog for the whole program, empty until InstallMapConversionDialog creates it.
std::unique_ptr<CThemedDialog<CConvert2PolySpline>>& ProgramDialog() {
    static std::unique_ptr<CThemedDialog<CConvert2PolySpline>> dialog;
    return dialog;
}
} // namespace

// A repeated call keeps the existing dialog with its first owner and merely registers it again.
// The effects side gets a plain pointer; ownership stays with the static above.
void InstallMapConversionDialog(wk::Wnd* owner) {
    auto& dialog = ProgramDialog();
    if (!dialog)
        dialog = std::make_unique<CThemedDialog<CConvert2PolySpline>>(owner);
    effects::SetMapConversionDialog(dialog.get());
}

} // namespace qc::ui
