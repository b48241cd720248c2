/*
 * Drives a colour page that edits four tone curves, one for all channels together and one per
 * channel, for an object's RGB or YUV curve set. SetObject attaches an object and shows its own
 * curves, or the page's default curves when the object has none. Edits reach the active curve from
 * the curve view, the In and Out fields, the menu or a template. CommitCurves hands edited default
 * curves over to the object, while DropIdentityCurves goes the other way once all curves are
 * neutral again. Most edits take an undo snapshot, change the keys, rebind the view and end with a
 * change notification.
 */
#include "ui/colorpages/RGBYUVEffectsCurves.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/lut/LutFiles.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/UndoItem.h"
#include "model/params/ParameterComplexLong.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/UiDetails.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::ui {

namespace {

// The four channel buttons take kChannel0 to kChannel0 + 3, that is 2254 to 2257, so these ids
// must stay consecutive and unused by other controls. OnChannelButton subtracts kChannel0 to get
// the channel number.
enum : UINT {
    kTemplatesCombo = 2249,
    kChannel0 = 2254,
    kReset = 2258,
    kApply = 2259,
    kSettings = 2260,
    kInEdit = 2246,
    kOutEdit = 2247,
    kCursorText = 2372,
    kEditor = 2315,
    kInLabel = 2358,
    kOutLabel = 2359,
};

// The index in these icon tables is the channel number, with the combined curve at 0. The plain
// and selected tables must keep the same order, because UpdateChannelIcons reads both with one
// index.
const char* const kRgbIcons[4] = {"RGBCURVE", "REDCURVE", "GREENCURVE", "BLUECURVE"};
const char* const kRgbSelIcons[4] = {"RGBCURVE_SEL", "REDCURVE_SEL", "GREENCURVE_SEL",
                                     "BLUECURVE_SEL"};
const char* const kYuvIcons[4] = {"YUVCURVE", "YCURVE", "UCURVE", "VCURVE"};
const char* const kYuvSelIcons[4] = {"YUVCURVE_SEL", "YCURVE_SEL", "UCURVE_SEL", "VCURVE_SEL"};

using LongKey = CParameterComplexLong::KeyPoint;

// Yields null for a null pointer as well as for a parameter of another type, so callers test only
// the result.
CParameterComplexLong* AsLong(CBaseParameter* p) {
    return dynamic_cast<CParameterComplexLong*>(p);
}

// Turns a key position of 0 to 1 into a whole step of 0 to 255, rounding halves up: 0.5 gives
// 127.5 + 0.5 = 128. Comparing steps instead of doubles lets two nearly equal positions count as
// the same place.
int Steps(double position) {
    return int(std::trunc(position * 255 + 0.5));
}

// Apply has to remain the last item, because its visible style is cleared through items.back().
// The combo has no sort style, which keeps its entries in the order they are added; the template
// code relies on "None" being first and "Custom" last.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_RGBYUV_CURVES;
    t.size = SIZE{195, 202};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Label(UINT(-1), "Templates:", RECT{4, 5, 42, 14}),
        dlg::Item(kTemplatesCombo, "ComboBox", RECT{44, 3, 172, 17},
                  wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP),
        dlg::Button(kSettings, "Templates", RECT{175, 3, 191, 17}),
        dlg::Button(kChannel0, "Curve: all channels", RECT{4, 20, 20, 34}),
        dlg::Button(kChannel0 + 1, "Curve: channel 1", RECT{21, 20, 37, 34}),
        dlg::Button(kChannel0 + 2, "Curve: channel 2", RECT{38, 20, 54, 34}),
        dlg::Button(kChannel0 + 3, "Curve: channel 3", RECT{55, 20, 71, 34}),
        dlg::Label(kCursorText, "X: 255, Y: 255", RECT{78, 23, 150, 32}),
        dlg::Button(kReset, "Reset", RECT{175, 20, 191, 34}),
        dlg::Item(kEditor, "Static", RECT{4, 37, 191, 182}),
        dlg::Label(kInLabel, "In:", RECT{4, 187, 18, 196}),
        dlg::EditBox(kInEdit, RECT{20, 185, 62, 198}),
        dlg::Label(kOutLabel, "Out:", RECT{72, 187, 90, 196}),
        dlg::EditBox(kOutEdit, RECT{92, 185, 134, 198}),
        dlg::Button(kApply, "Apply", RECT{150, 185, 160, 195}, wk::BS_DEFPUSHBUTTON),
    };
    // The apply button is the hidden default button: Enter in the fields applies them.
    t.items.back().style &= ~DWORD(wk::WS_VISIBLE);
    return t;
}

} // namespace

// A set m_ShowMessage callback replaces the message box entirely and supplies the answer.
// Otherwise a non-empty name is formatted into the message text, and an empty one selects the
// plain message.
INT_PTR CRGBYUVEffectsCurves::ShowMessage(UINT id, DWORD flags, const std::string& name) {
    if (m_ShowMessage)
        return m_ShowMessage(id, flags, name);
    if (name.empty())
        return MessageBoxId(id, flags, this);
    return MessageBoxIdFormat(id, flags, GetMainWindowOr(this), name.c_str());
}

// The In and Out fields apply on each text change and again when they lose focus. Both routes end
// in OnEditChange, which m_bEditNotify can mute while code fills the fields.
WK_BEGIN_MESSAGE_MAP(CRGBYUVEffectsCurves, wk::Page)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kChannel0, kChannel0 + 3, OnChannelButton)
WK_ON_BN_CLICKED(kReset, OnResetButton)
WK_ON_BN_CLICKED(kApply, OnApplyButton)
WK_ON_BN_CLICKED(kSettings, OnSettingsButton)
WK_ON_EN_CHANGE(kInEdit, OnEditChange)
WK_ON_EN_CHANGE(kOutEdit, OnEditChange)
WK_ON_EN_KILLFOCUS(kInEdit, OnEditChange)
WK_ON_EN_KILLFOCUS(kOutEdit, OnEditChange)
WK_ON_CBN_SELCHANGE(kTemplatesCombo, OnTemplateCombo)
WK_ON_COMMAND(kCmdInsertPoint, OnMenuInsert)
WK_ON_COMMAND(kCmdRemovePoint, OnMenuRemove)
WK_ON_COMMAND(kCmdRemoveAllPoints, OnMenuRemoveAll)
WK_ON_COMMAND(kCmdSavePreset, OnSaveCommand)
WK_ON_COMMAND(kCmdLoadPreset, OnLoadCommand)
WK_ON_COMMAND(kCmdDeletePreset, OnDeleteCommand)
WK_END_MESSAGE_MAP()

CRGBYUVEffectsCurves::CRGBYUVEffectsCurves() : CRGBYUVEffectsCurves(IDD_RGBYUV_CURVES, kReset) {
    dlg::EnsureTemplate(IDD_RGBYUV_CURVES, MakeTemplate);
}

// resetId lets a page with another template use its own reset button id; OnInitDialog binds and
// anchors the button through m_nResetId. The editor works in 255 steps, matching the 0 to 255
// scale of the fields.
CRGBYUVEffectsCurves::CRGBYUVEffectsCurves(UINT templateId, UINT resetId)
    : wk::Page(templateId), m_nResetId(resetId) {
    m_Editor.m_pEventor = this;
    m_Editor.m_nSteps = 255;
    m_Editor.m_bKeyboard = true;
    m_Editor.m_bMovableEnds = true;
    m_Editor.m_bCentreLine = false;
    m_Editor.m_bDiagonal = true;
    m_Editor.m_bCursorLine = false;
    m_Editor.m_bParameterColors = true;
}

// The event link is cut first, so that detaching the edited object cannot call back into a page
// that is being destroyed.
CRGBYUVEffectsCurves::~CRGBYUVEffectsCurves() {
    m_Editor.m_pEventor = nullptr;
    m_Editor.SetEditedObject(nullptr);
}

// Keeps a pointer to the template list, not a copy, so the list must outlive its use here. Any
// non-zero mode becomes 1. The page falls back to default curves even with an object attached; a
// later SetObject with the same object and a filled set sees the mismatch and attaches again. Icon
// names are only stored here and drawn by UpdateChannelIcons.
void CRGBYUVEffectsCurves::SetCurveMode(int mode, Templates* templates) {
    m_pTemplates = templates;
    m_Mode = mode ? 1 : 0;
    m_pIconNames = m_Mode ? kYuvIcons : kRgbIcons;
    m_pSelectedIconNames = m_Mode ? kYuvSelIcons : kRgbSelIcons;
    CreateDefaultCurves();
    UseDefaultCurves();
    BindEditor();
}

void CRGBYUVEffectsCurves::CreateDefaultCurves() {
    for (int i = 0; i < 4; ++i)
        m_DefaultCurves[std::size_t(i)] = CBaseCurve::CreateCurveParameter(i, m_Mode);
}

// m_ActiveCurves holds plain pointers, here into curves owned by m_DefaultCurves. Replacing the
// defaults while they are active would leave these pointers stale, so the two must be refreshed
// together, as SetCurveMode does.
void CRGBYUVEffectsCurves::UseDefaultCurves() {
    for (int i = 0; i < 4; ++i)
        m_ActiveCurves[std::size_t(i)] = m_DefaultCurves[std::size_t(i)].get();
    m_bDefaultsInUse = true;
}

// The pointers now lead into the object's set, which owns the curves. Entries may be null, and
// after the set frees or replaces its curves they must be fetched again.
void CRGBYUVEffectsCurves::UseObjectCurves() {
    for (int i = 0; i < 4; ++i)
        m_ActiveCurves[std::size_t(i)] = m_pCurves ? m_pCurves->GetCurve(i) : nullptr;
    m_bDefaultsInUse = false;
}

// Copies m_ActiveCurves into the editor, so it has to run after those pointers change. Null curves
// are left out of the parameter list, but the active parameter itself can be null, which is why
// the editing methods test it.
void CRGBYUVEffectsCurves::BindEditor() {
    m_Editor.m_pActiveParameter = m_ActiveCurves[std::size_t(m_Channel)];
    m_Editor.m_Parameters.clear();
    for (CBaseParameter* c : m_ActiveCurves)
        if (c)
            m_Editor.m_Parameters.push_back(c);
}

// Rebuilds the shown list from scratch and hides identity curves, so that only curves with an
// effect are marked as shown. With redraw set, UpdateWindow paints at once instead of waiting for
// the next paint message.
void CRGBYUVEffectsCurves::UpdateShownCurves(bool redraw) {
    m_Editor.m_ShownParameters.clear();
    for (CBaseParameter* p : m_Editor.m_Parameters)
        m_Editor.SetParameterShown(p, !IsIdentityCurve(p));
    if (redraw && m_Editor.GetSafeHwnd()) {
        m_Editor.Invalidate(TRUE);
        m_Editor.UpdateWindow();
    }
}

// Looks at the curves bound by BindEditor. One curve with an inner point, or with end values other
// than 0 and 255, is enough to answer false; an empty list answers true.
bool CRGBYUVEffectsCurves::AreAllCurvesIdentity() const {
    for (CBaseParameter* p : m_Editor.m_Parameters) {
        auto* c = AsLong(p);
        if (!c || c->GetKeyPointCount() != 2)
            return false;
        int first = 0, last = 0;
        GetStartEndIntValues(c, &first, &last);
        if (first != 0 || last != 255)
            return false;
    }
    return true;
}

// Has to run before the change it covers, so that the stored state is the old one. A null caption
// takes the container's unnamed snapshot. Without an object or a parent container nothing is
// recorded and nothing is marked as modified.
void CRGBYUVEffectsCurves::Snapshot(const char* caption) {
    if (!m_pObject)
        return;
    if (CDiagramEntityContainer* container = m_pObject->GetParent()) {
        if (caption)
            container->Snapshot(CUndoInfo(caption, 14, m_pObject.Get()));
        else
            container->Snapshot();
        container->SetModified(true);
    }
}

// Gives the other members of the object's edit group, leaving out null entries and the object
// itself, so callers can repeat a change on them without touching the source.
std::vector<CBaseObject*> CRGBYUVEffectsCurves::LinkedObjects() const {
    std::vector<CBaseObject*> out;
    if (!m_pObject)
        return out;
    for (CBaseObject* o : m_pObject->GetEditGroup())
        if (o && o != m_pObject.Get())
            out.push_back(o);
    return out;
}

// Finds the matching set by address: if m_pCurves is the object's own RGB set, the linked object's
// RGB set is returned, and likewise for YUV. A set that belongs to neither gives null, and callers
// then skip that linked object.
CBaseCurve* CRGBYUVEffectsCurves::GetLinkedCurveSet(CBaseObject* linked) const {
    CBaseEffectsParams* own = m_pObject ? m_pObject->GetBaseEffectsParams() : nullptr;
    CBaseEffectsParams* other = linked ? linked->GetBaseEffectsParams() : nullptr;
    if (!own || !other || !m_pCurves)
        return nullptr;
    if (m_pCurves == &own->GetRGBCurves())
        return &other->GetRGBCurves();
    if (m_pCurves == &own->GetYUVCurves())
        return &other->GetYUVCurves();
    return nullptr;
}

// Attaches an object and its curve set, or detaches with null. Calling it again with the same pair
// returns early if the curves are unchanged, which keeps the selected point.
void CRGBYUVEffectsCurves::SetObject(CBaseObject* object, CBaseCurve* curves) {
    if (object && object == m_pObject.Get() && curves == m_pCurves) {
        // The same set, unless its curves were replaced meanwhile (an undo reloads them).
        bool same = true;
        // With object curves in use, each active pointer must still equal the set's curve. With
        // defaults in use, the set must still be empty; a curve found there means it was filled
        // from elsewhere.
        for (int i = 0; i < 4; ++i)
            if (!m_bDefaultsInUse ? m_ActiveCurves[std::size_t(i)] != m_pCurves->GetCurve(i)
                                  : m_pCurves->GetCurve(i) != nullptr)
                same = false;
        if (same)
            return;
        // Clearing the reference makes the code below treat the object as new, and it also skips
        // the clean-up of the previous object's curves.
        m_pObject.Reset(); // attach again from the current curves
    }
    if (object && !AcceptsCurvesObject(object, m_bAcceptCorrectionEffects, 1103, 1106)) {
        object = nullptr;
        curves = nullptr;
    }
    if (!object)
        curves = nullptr;
    const bool changed = object != m_pObject.Get();
    if (changed) {
        // CommitCurves can leave an object holding curves that still count as default, for example
        // when an edit changed no value. They are freed on leaving the object. This must happen
        // before m_pObject and m_pCurves are replaced, since LinkedObjects and GetLinkedCurveSet
        // read both.
        if (m_pObject && m_pCurves && m_pCurves->IsDefault() && m_pCurves->HasCurves()) {
            m_pCurves->FreeCurves();
            for (CBaseObject* linked : LinkedObjects())
                if (CBaseCurve* set = GetLinkedCurveSet(linked))
                    set->FreeCurves();
        }
        m_Editor.SelectPoint(-1);
        if (GetSafeHwnd()) {
            m_InEdit.EnableWindow(FALSE);
            m_OutEdit.EnableWindow(FALSE);
        }
    }
    m_pObject = ObjectRef(object);
    m_Editor.SetEditedObject(object);
    m_pCurves = curves;
    const bool has = object != nullptr;
    if (GetSafeHwnd()) {
        m_Editor.EnableWindow(has);
        for (auto& b : m_ChannelButtons)
            b.EnableWindow(has);
        m_ResetButton.EnableWindow(has);
        m_SettingsButton.EnableWindow(has);
        m_Templates.EnableWindow(has);
    }
    if (has) {
        const int templates = m_pTemplates ? int(m_pTemplates->size()) : 0;
        // The combo holds one entry per template plus "None" and "Custom", so 5 templates need 7
        // entries. A different count means the list grew or shrank since the last fill.
        if (m_Templates.GetSafeHwnd() && m_Templates.GetCount() != templates + 2)
            FillTemplateCombo();
        // Curve 0 stands for the whole set: if it exists, the object's curves are shown and the
        // last entry, "Custom", is selected. Otherwise the defaults appear under "None".
        if (m_pCurves && m_pCurves->GetCurve(0)) {
            UseObjectCurves();
            SelectCombo(m_Templates.GetSafeHwnd() ? m_Templates.GetCount() - 1 : -1);
        } else {
            UseDefaultCurves();
            SelectCombo(0);
        }
    } else {
        if (GetSafeHwnd()) {
            m_InEdit.EnableWindow(FALSE);
            m_OutEdit.EnableWindow(FALSE);
            // Muted because SetPos changes the text, which would otherwise send the zeros through
            // OnEditChange.
            m_bEditNotify = false;
            m_InEdit.SetPos(0);
            m_OutEdit.SetPos(0);
            m_bEditNotify = true;
            SetWindowTextIfChanged(GetDlgItem(kCursorText), "X: 0, Y: 0");
        }
        m_Editor.SelectPoint(-1);
        UseDefaultCurves();
    }
    BindEditor();
    UpdateShownCurves(changed);
}

// Makes sure that the object owns the curves being edited. Callers may use it before or after
// changing the active curve, and a call with curves already in place only fills linked sets that
// have none.
void CRGBYUVEffectsCurves::CommitCurves() {
    if (!m_pObject || !m_pCurves)
        return;
    if (m_bDefaultsInUse) {
        m_pCurves->FreeCurves();
        // Ownership moves to the object's set, but m_ActiveCurves is not reassigned: the curves
        // being edited are the same ones, now held by the set. An edit made on a default curve
        // just before this call is therefore carried over.
        for (int i = 0; i < 4; ++i)
            m_pCurves->SetCurve(i, std::move(m_DefaultCurves[std::size_t(i)]));
        for (CBaseObject* linked : LinkedObjects())
            if (CBaseCurve* set = GetLinkedCurveSet(linked); set && set != m_pCurves)
                set->CopyFrom(*m_pCurves);
        m_bDefaultsInUse = false;
        // The move emptied m_DefaultCurves, so a new set is made for the next UseDefaultCurves.
        CreateDefaultCurves();
    } else {
        for (CBaseObject* linked : LinkedObjects())
            if (CBaseCurve* set = GetLinkedCurveSet(linked); set && !set->GetCurve(0))
                set->CopyFrom(*m_pCurves);
    }
    // Selects "Custom". A caller that wants to keep another entry, such as ApplyTemplate, must
    // save the selection before and restore it after.
    SelectCombo(m_Templates.GetSafeHwnd() ? m_Templates.GetCount() - 1 : -1);
}

void CRGBYUVEffectsCurves::CopyActiveToLinked() {
    CBaseParameter* active = m_Editor.m_pActiveParameter;
    if (!m_pObject || !active)
        return;
    // The position of the active curve in m_ActiveCurves is its slot number, which picks the curve
    // of the same channel in each linked set. A curve that is not among the active ones ends the
    // call.
    const auto it = std::find(m_ActiveCurves.begin(), m_ActiveCurves.end(), active);
    if (it == m_ActiveCurves.end())
        return;
    const int slot = int(it - m_ActiveCurves.begin());
    for (CBaseObject* linked : LinkedObjects())
        if (CBaseCurve* set = GetLinkedCurveSet(linked); set && set != m_pCurves)
            if (CBaseParameter* target = set->GetCurve(slot))
                active->CopyFrom(target, 2);
}

// Fills the chosen fields from the selected point, or with 0 when there is none. In changing mode
// 0 the first key stands in for a missing selection. A position of 0.5 shows as 128.
void CRGBYUVEffectsCurves::UpdateEdits(bool in, bool out) {
    auto* curve = AsLong(m_Editor.m_pActiveParameter);
    if (!GetSafeHwnd())
        return;
    int index = m_Editor.m_SelectedPoint;
    if (index == -1 && curve && curve->GetChangingMode() == 0)
        index = 0;
    const bool valid = curve && index >= 0 && index < curve->GetKeyPointCount();
    // The former state is saved and restored instead of simply set to true, because this can run
    // inside ApplyEdits or OnInitDialog while notifications are already muted.
    const bool notify = m_bEditNotify;
    m_bEditNotify = false;
    if (in)
        m_InEdit.SetPos(valid ? int(std::lround(curve->GetKeyPoint(index)->m_Position * 255)) : 0);
    if (out)
        m_OutEdit.SetPos(valid ? curve->GetKeyPoint(index)->m_Value : 0);
    m_bEditNotify = notify;
    if ((in || out) && m_pObject && curve)
        CopyActiveToLinked();
}

// The common last step of an edit: the curve is recalculated first so that the repaint and the
// notified object work with the new shape.
void CRGBYUVEffectsCurves::EditorChanged() {
    if (auto* c = m_Editor.m_pActiveParameter) {
        c->RecalcCurves();
        c->UpdateGridItem();
    }
    CopyActiveToLinked();
    if (m_Editor.GetSafeHwnd()) {
        m_Editor.Invalidate(FALSE);
        m_Editor.UpdateWindow();
    }
    m_Editor.NotifyObjectChanged();
    CurvesEdited();
}

// Applies both fields to the selected point. CommitCurves and BindEditor come first, so the values
// are written to curves that the object owns. The undo step, the redraw and the notification
// follow only if a value really differs.
void CRGBYUVEffectsCurves::ApplyEdits() {
    if (!m_pObject)
        return;
    CommitCurves();
    BindEditor();
    auto* curve = AsLong(m_Editor.m_pActiveParameter);
    if (!curve)
        return;
    bool changed = false;
    const int count = curve->GetKeyPointCount();
    // In.
    if (curve->GetChangingMode() < 2) {
        // Below mode 2 points cannot move sideways, so the field is set back to the stored
        // position.
        UpdateEdits(true, false);
    } else {
        const int i = m_Editor.m_SelectedPoint;
        if (i < 0 || i >= count) {
            UpdateEdits(true, false);
        } else {
            const int v = m_InEdit.GetPos();
            int c = v;
            // The position is held between its neighbours so that the keys stay in order. With
            // neighbours at 64 and 128, an entry of 200 becomes 128 and is stored as 128 / 255.
            // The first and last points are limited on their inner side only.
            if (i >= 1)
                c = std::max(c, Steps(curve->GetKeyPoint(i - 1)->m_Position));
            if (i < count - 1)
                c = std::min(c, Steps(curve->GetKeyPoint(i + 1)->m_Position));
            const double x = c / 255.0;
            const bool notify = m_bEditNotify;
            m_bEditNotify = false;
            if (curve->GetKeyPoint(i)->m_Position != x) {
                Snapshot("Undo change color In value");
                if (c != v)
                    m_InEdit.SetPos(c);
                curve->GetKeyPoint(i)->m_Position = x;
                changed = true;
            } else if (c != v) {
                // The point already sits at the limit, so only the number in the field is
                // corrected and no undo step is made.
                m_InEdit.SetPos(c);
            }
            m_bEditNotify = notify;
        }
    }
    // Out.
    {
        int lo = 0, hi = 255;
        curve->GetIntRange(&lo, &hi);
        const int mode = curve->GetChangingMode();
        // Mode 0 needs no selected point: index 0 merely passes the range test, and the value then
        // goes to both the first and the last key, which keeps the curve level.
        const int i = mode != 0 ? m_Editor.m_SelectedPoint : 0;
        if (i >= 0 && i < count) {
            const int c = std::clamp(m_OutEdit.GetPos(), lo, hi);
            const bool notify = m_bEditNotify;
            m_bEditNotify = false;
            if (mode != 0) {
                if (c != curve->GetKeyPoint(i)->m_Value) {
                    Snapshot("Undo change color Out value");
                    m_OutEdit.SetPos(c);
                    curve->GetKeyPoint(i)->m_Value = c;
                    changed = true;
                }
            } else if (c != curve->FirstKey()->m_Value || c != curve->LastKey()->m_Value) {
                Snapshot(m_bNamedSteps ? "Undo change color Out value" : nullptr);
                curve->FirstKey()->m_Value = c;
                curve->LastKey()->m_Value = c;
                m_OutEdit.SetPos(c);
                changed = true;
            }
            m_bEditNotify = notify;
        }
    }
    if (changed) {
        UpdateShownCurves(false);
        EditorChanged();
    }
}

void CRGBYUVEffectsCurves::OnEditChange() {
    if (m_bEditNotify)
        ApplyEdits();
}

void CRGBYUVEffectsCurves::UpdateChannelIcons() {
    if (!GetSafeHwnd() || !m_pIconNames)
        return;
    for (int i = 0; i < 4; ++i)
        m_ChannelButtons[std::size_t(i)].SetSvgIcon(
            SIZE{0, 0}, i == m_Channel ? m_pSelectedIconNames[i] : m_pIconNames[i]);
}

void CRGBYUVEffectsCurves::OnChannelButton(UINT id) {
    SelectChannel(int(id - kChannel0));
}

// Accepts channels 0 to 3, which keeps m_Channel a valid index for BindEditor. The selection is
// cleared because a point index from the old curve means nothing on the new one, and the fields
// stay disabled until a point is chosen.
void CRGBYUVEffectsCurves::SelectChannel(int channel) {
    if (!m_pObject || channel < 0 || channel > 3)
        return;
    m_Channel = channel;
    UpdateChannelIcons();
    m_Editor.m_pActiveParameter = m_ActiveCurves[std::size_t(channel)];
    if (m_Editor.m_pActiveParameter)
        m_Editor.m_pActiveParameter->RecalcCurves();
    m_Editor.SelectPoint(-1);
    if (GetSafeHwnd()) {
        m_InEdit.EnableWindow(FALSE);
        m_OutEdit.EnableWindow(FALSE);
    }
    UpdateShownCurves(true);
}

// Returns object and page to the "None" state once no curve has an effect. Freeing the set leaves
// m_ActiveCurves pointing at removed curves, so UseDefaultCurves and BindEditor must follow
// directly.
void CRGBYUVEffectsCurves::DropIdentityCurves() {
    if (!AreAllCurvesIdentity())
        return;
    if (m_pCurves && m_pCurves->GetCurve(0)) {
        m_pCurves->FreeCurves();
        for (CBaseObject* linked : LinkedObjects())
            if (CBaseCurve* set = GetLinkedCurveSet(linked))
                set->FreeCurves();
    }
    UseDefaultCurves();
    BindEditor();
    SelectCombo(0);
}

// Resets only the active channel to a straight line from 0 to 255. The whole set is dropped only
// if the other channels are neutral too.
void CRGBYUVEffectsCurves::OnReset() {
    if (!m_pObject)
        return;
    Snapshot("Undo reset color curves");
    if (auto* curve = AsLong(m_Editor.m_pActiveParameter)) {
        // Index 1 is removed each time because the later keys move down: 5 keys mean 3 removals
        // and leave the two ends. With fewer than 3 keys the loop does not run.
        const int inner = curve->GetKeyPointCount() - 2;
        for (int k = 0; k < inner; ++k)
            curve->RemoveKeyPointAt(1);
        SetStartEndValuesRaw(curve, 0, 255);
        if (curve->FirstKey())
            curve->FirstKey()->m_Position = 0;
        if (curve->LastKey())
            curve->LastKey()->m_Position = 1;
        curve->RecalcCurves();
    }
    m_Editor.SelectPoint(-1);
    DropIdentityCurves();
    OnPointSelected();
    if (GetSafeHwnd()) {
        m_InEdit.EnableWindow(FALSE);
        m_OutEdit.EnableWindow(FALSE);
    }
    UpdateShownCurves(true);
    EditorChanged();
}

// Adds a key at the nearest of the 255 steps and selects it. Constant-only curves are refused, and
// a step that already holds a key gives a message and no change.
void CRGBYUVEffectsCurves::InsertPointAt(double position, double value) {
    if (!m_pObject)
        return;
    auto* curve = AsLong(m_Editor.m_pActiveParameter);
    if (!curve || (curve->GetFlags() & kParamFlagConstantOnly))
        return;
    int lo = 0, hi = 255;
    curve->GetIntRange(&lo, &hi);
    const int p = Steps(position);
    // Finds the first key beyond the new step, so that the list stays sorted. With keys at 0 and
    // 255, a point at 128 gets index 1; if no key lies beyond it, the point is appended at the
    // end.
    int index = curve->GetKeyPointCount();
    for (int k = 0; k < curve->GetKeyPointCount(); ++k) {
        const int kp = Steps(curve->GetKeyPoint(k)->m_Position);
        if (kp == p) {
            ShowMessage(24060, 513, {});
            return;
        }
        if (kp > p) {
            index = k;
            break;
        }
    }
    Snapshot("Undo Add color point");
    const int v = std::clamp(int(std::lround(value)), lo, hi);
    auto& points = curve->GetPoints();
    points.insert(points.begin() + index, std::make_unique<LongKey>(p / 255.0, v));
    curve->RecalcCurves();
    m_Editor.SelectPoint(index);
    // The point was added to the active curve, possibly a default one. Committing now hands that
    // curve, new point included, to the object.
    CommitCurves();
    BindEditor();
    OnPointSelected();
    UpdateShownCurves(false);
    EditorChanged();
}

// Works on the editor's selected point, and only from changing mode 2 up. The end points are
// refused, so a curve keeps both its ends.
void CRGBYUVEffectsCurves::RemoveSelectedPoint(bool ask) {
    auto* curve = AsLong(m_Editor.m_pActiveParameter);
    if (!m_pObject || !curve || curve->GetChangingMode() < 2)
        return;
    const int i = m_Editor.m_SelectedPoint;
    if (i < 0 || i >= curve->GetKeyPointCount())
        return;
    if (ask && ShowMessage(24063, 262, {}) != wk::IDYES)
        return;
    if (i == 0 || i == curve->GetKeyPointCount() - 1) {
        ShowMessage(24061, 513, {});
        return;
    }
    Snapshot(m_bNamedSteps ? "Undo Remove color point" : nullptr);
    curve->RemoveKeyPointAt(i);
    curve->RecalcCurves();
    // The old index would now name the next point or run past the end, so the selection is cleared
    // before the fields are refreshed.
    m_Editor.SelectPoint(-1);
    CommitCurves();
    DropIdentityCurves();
    OnPointSelected();
    UpdateShownCurves(true);
    EditorChanged();
}

// Removes the inner points after a confirmation. Unlike OnReset, it leaves the end points where
// they are, so the result need not be neutral.
void CRGBYUVEffectsCurves::RemoveAllPoints() {
    auto* curve = AsLong(m_Editor.m_pActiveParameter);
    if (!m_pObject || !curve || curve->GetChangingMode() <= 1)
        return;
    if (ShowMessage(24062, 262, {}) != wk::IDYES)
        return;
    m_Editor.SelectPoint(-1);
    Snapshot(m_bNamedSteps ? "Undo Remove all color points" : nullptr);
    // Going backwards keeps the remaining indices valid: with 5 keys, it removes 3, 2 and 1.
    for (int k = curve->GetKeyPointCount() - 2; k >= 1; --k)
        curve->RemoveKeyPointAt(k);
    curve->RecalcCurves();
    CommitCurves();
    DropIdentityCurves();
    OnPointSelected();
    UpdateShownCurves(true);
    EditorChanged();
}

// ---- eventor ----

void CRGBYUVEffectsCurves::OnPointSelected() {
    if (!GetSafeHwnd())
        return;
    const bool selected = m_Editor.m_SelectedPoint != -1;
    m_InEdit.EnableWindow(selected);
    m_OutEdit.EnableWindow(selected);
    UpdateEdits(true, true);
}

// Handles points changed in the curve view. Committing first means that a change made on the
// default curves becomes the object's own before the object is notified. No undo snapshot is taken
// here.
void CRGBYUVEffectsCurves::OnPointsChanged() {
    CommitCurves();
    BindEditor();
    UpdateShownCurves(false);
    if (m_Editor.m_pActiveParameter)
        m_Editor.m_pActiveParameter->RecalcCurves();
    OnPointSelected();
    m_Editor.NotifyObjectChanged();
    CurvesEdited();
}

// An index of -1 means an empty spot and inserts a point there. For an existing point the index
// only selects the branch: the point removed is the editor's selected one.
void CRGBYUVEffectsCurves::OnDoubleClick(int index, double position, double value) {
    auto* curve = AsLong(m_Editor.m_pActiveParameter);
    if (!curve || (curve->GetFlags() & kParamFlagConstantOnly))
        return;
    if (index == -1) {
        InsertPointAt(position, value);
        return;
    }
    if (index >= 0)
        RemoveSelectedPoint(true);
}

void CRGBYUVEffectsCurves::OnKeyDown(unsigned key, unsigned, unsigned) {
    auto* curve = m_Editor.m_pActiveParameter;
    if (!curve)
        return;
    // The plus and minus keys step through the points and stop at both ends. With nothing selected
    // (-1), plus goes to point 0 and minus changes nothing.
    if (key == wk::VK_ADD) {
        if (m_Editor.m_SelectedPoint + 1 < curve->GetKeyPointCount())
            m_Editor.SelectPoint(m_Editor.m_SelectedPoint + 1);
        OnPointSelected();
    } else if (key == wk::VK_SUBTRACT) {
        if (m_Editor.m_SelectedPoint >= 1)
            m_Editor.SelectPoint(m_Editor.m_SelectedPoint - 1);
        OnPointSelected();
    } else if (key == wk::VK_DELETE) {
        RemoveSelectedPoint(true);
    }
}

// The screen position is stored when the menu opens, because the mouse will have moved to a menu
// item by the time OnMenuInsert needs the spot.
void CRGBYUVEffectsCurves::OnContextMenu() {
    wk::GetCursorPos(&m_MenuPoint);
    TrackCurvePointMenu(this, m_MenuPoint);
}

void CRGBYUVEffectsCurves::OnMenuInsert() {
    POINT pt = m_MenuPoint;
    m_Editor.ScreenToClient(&pt);
    const SplineDrawArea a = m_Editor.GetDrawArea();
    const auto [position, value] = m_Editor.PointToValue(a, pt, true);
    OnDoubleClick(-1, position, value);
}

// The position is scaled from 0 to 1 up to 0 to 255 for display, so 0.25 shows as X: 64; the value
// is shown on its own scale, only rounded.
void CRGBYUVEffectsCurves::OnCursorMoved(double position, double value) {
    if (!GetSafeHwnd())
        return;
    char text[64];
    std::snprintf(text, sizeof text, "X: %ld, Y: %ld", std::lround(position * 255),
                  std::lround(value));
    SetWindowTextIfChanged(GetDlgItem(kCursorText), text);
}

// ---- the window ----

BOOL CRGBYUVEffectsCurves::OnInitDialog() {
    wk::Page::OnInitDialog();
    // Muted during set-up, since subclassing the fields and setting their ranges could otherwise
    // trigger edits before the page is ready.
    m_bEditNotify = false;
    RECT own{};
    GetWindowRect(&own);
    // Measured before any resizing, so GetPageHeight can keep reporting the height of the
    // template.
    m_nPageHeight = own.bottom - own.top;
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kTemplatesCombo, m_Templates);
    wk::DDX_Control(&dx, kSettings, m_SettingsButton);
    wk::DDX_Control(&dx, m_nResetId, m_ResetButton);
    wk::DDX_Control(&dx, kApply, m_ApplyButton);
    for (int i = 0; i < 4; ++i)
        wk::DDX_Control(&dx, kChannel0 + UINT(i), m_ChannelButtons[std::size_t(i)]);
    m_SettingsButton.SetSvgIcon(SIZE{0, 0}, "SETTINGS" + suffix);
    for (auto& b : m_ChannelButtons) {
        b.SetFlatStyle(TRUE);
        MoveCaptionToTooltip(&b);
    }
    UpdateChannelIcons();
    for (CXTPButtonEx* b : {&m_SettingsButton, &m_ResetButton, &m_ApplyButton}) {
        b->SetFlatStyle(TRUE);
        MoveCaptionToTooltip(b);
    }
    m_ResetButton.SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
    m_ApplyButton.SetSvgIcon(SIZE{0, 0}, "APPLYSVG" + suffix);
    m_InEdit.SubclassWithSpin(GetDlgItemHwnd(kInEdit), wk::UDS_ALIGNRIGHT);
    m_OutEdit.SubclassWithSpin(GetDlgItemHwnd(kOutEdit), wk::UDS_ALIGNRIGHT);
    m_InEdit.SetRange(0, 255);
    m_OutEdit.SetRange(0, 255);
    // The curve view takes the place of its template box.
    RECT area{};
    if (wk::Wnd* box = GetDlgItem(kEditor)) {
        // The rectangle must be read and converted to client coordinates before the box is
        // destroyed. The editor is created with the same id, so the resize rule for kEditor
        // applies to it.
        box->GetWindowRect(&area);
        ScreenToClient(&area);
        box->DestroyWindow();
    }
    m_Editor.Create("CSplineEditor", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, area, this,
                    kEditor);
    SetResize(kTemplatesCombo, 0, 0, 1, 0);
    SetResize(kSettings, 1, 0, 1, 0);
    SetResize(m_nResetId, 1, 0, 1, 0);
    SetResize(kEditor, 0, 0, 1, 1);
    for (UINT id : {UINT(kInLabel), UINT(kInEdit), UINT(kOutLabel), UINT(kOutEdit)})
        SetResize(id, 0, 1, 0, 1);
    m_bEditNotify = true;
    // Starts in the detached state, with controls disabled, fields at 0 and the default curves
    // bound.
    SetObject(nullptr, nullptr);
    return TRUE;
}

int CRGBYUVEffectsCurves::GetPageHeight() const {
    if (m_nPageHeight > 0 || !GetSafeHwnd())
        return m_nPageHeight;
    RECT r{};
    GetWindowRect(&r);
    return r.bottom - r.top;
}

void CRGBYUVEffectsCurves::InvalidateChildWindows() {
    InvalidateChildren(*this);
}

// ---- templates ----

void CRGBYUVEffectsCurves::SelectCombo(int index) {
    if (m_Templates.GetSafeHwnd() && index >= 0)
        m_Templates.SetCurSel(index);
}

// Lists "None", the built-in templates, the user's templates and "Custom". Since this order can
// differ from the list's, each entry stores its list index as item data: a list of one user
// template followed by one built-in gives the data 1, then 0.
void CRGBYUVEffectsCurves::FillTemplateCombo() {
    m_Templates.ResetContent();
    m_Templates.AddString(dlg::Str(20329, "None"));
    if (m_pTemplates) {
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < m_pTemplates->size(); ++i)
                if (((*m_pTemplates)[i].builtIn != 0) == (pass == 0)) {
                    const int item = m_Templates.AddString((*m_pTemplates)[i].name);
                    m_Templates.SetItemData(item, LPARAM(i));
                }
    }
    m_Templates.AddString(dlg::Str(20330, "Custom"));
}

// Creates the folder on demand, ignoring errors, and returns it with a closing slash so that a
// file name can be appended. An empty setting returns an empty string, which callers take as no
// folder.
std::string CRGBYUVEffectsCurves::TemplateFolder() const {
    std::string folder = m_TemplateFolder;
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (folder.back() != '/')
            folder += '/';
    }
    return folder;
}

// Replaces the keys of all the curves with those of the template, as one undo step taken before
// anything changes. The linked sets receive a full copy afterwards.
void CRGBYUVEffectsCurves::ApplyTemplate(const settings::structCurvesTemplate& record) {
    if (!m_pObject)
        return;
    // The grading pane's pages name the step the same in both modes.
    Snapshot(m_Mode && !m_bNamedSteps ? "Undo YUV template change" : "Undo RGB template change");
    m_Editor.SelectPoint(-1);
    // CommitCurves switches the combo to "Custom", so the chosen template entry is remembered here
    // and selected again below.
    const int selected = m_Templates.GetSafeHwnd() ? m_Templates.GetCurSel() : -1;
    CommitCurves();
    BindEditor();
    OnPointSelected();
    SelectCombo(selected);
    for (int i = 0; i < 4; ++i) {
        auto* curve = AsLong(m_ActiveCurves[std::size_t(i)]);
        if (!curve)
            continue;
        const auto& points = record.curves[std::size_t(i)];
        curve->DeleteAllPoints();
        if (points.size() < 2) {
            // A curve of fewer than two points would leave the curve without its ends.
            curve->AddKeyPoint(0.0, 0);
            curve->AddKeyPoint(1.0, 255);
        } else {
            // Values are limited to the ranges the curves use: an input of 1.2 becomes 1.0 and an
            // output of 300 becomes 255.
            for (const CurvePoint& p : points)
                curve->AddKeyPoint(std::clamp(p.input, 0.0, 1.0), std::clamp(p.output, 0, 255));
        }
        curve->RecalcCurves();
    }
    for (CBaseObject* linked : LinkedObjects())
        if (CBaseCurve* set = GetLinkedCurveSet(linked); set && set != m_pCurves)
            set->CopyFrom(*m_pCurves);
    UpdateShownCurves(true);
    m_Editor.NotifyObjectChanged();
    CurvesEdited();
}

// Entries between the first and the last are templates, found through their item data. "None"
// frees the object's curves and those of linked objects, unless the page already shows defaults or
// the set still counts as default.
void CRGBYUVEffectsCurves::OnTemplateSelChange() {
    if (!m_pObject || !m_Templates.GetSafeHwnd())
        return;
    const int sel = m_Templates.GetCurSel();
    const int last = m_Templates.GetCount() - 1;
    if (sel > 0 && sel < last && m_pTemplates) {
        const auto index = std::size_t(m_Templates.GetItemData(sel));
        if (index < m_pTemplates->size())
            ApplyTemplate((*m_pTemplates)[index]);
        return;
    }
    if (sel != 0)
        return; // "Custom" does nothing
    if (m_bDefaultsInUse || !m_pCurves || m_pCurves->IsDefault())
        return;
    Snapshot(m_bNamedSteps ? "Undo RGB template change" : nullptr);
    m_pCurves->FreeCurves();
    for (CBaseObject* linked : LinkedObjects())
        if (CBaseCurve* set = GetLinkedCurveSet(linked))
            set->FreeCurves();
    UseDefaultCurves();
    BindEditor();
    m_Editor.SelectPoint(-1);
    OnPointSelected();
    UpdateShownCurves(true);
    m_Editor.NotifyObjectChanged();
    CurvesEdited();
}

// Loads the file before anything else, so a failed read leaves list and combo untouched. On
// success the record joins the list and its new entry is selected, but the curves are not changed;
// that is left to ApplyTemplate.
bool CRGBYUVEffectsCurves::AddTemplateFromFile(const std::string& path, bool overwriteCopy,
                                               int* comboIndex) {
    if (!m_pTemplates)
        return false;
    settings::structCurvesTemplate record;
    if (!LoadAcvCurves(record.curves, path))
        return false;
    const std::filesystem::path chosen(path);
    record.name = chosen.stem().string();
    record.builtIn = 0;
    const std::string folder = TemplateFolder();
    const std::string copy = folder + chosen.filename().string();
    std::error_code ec;
    const auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    // The file is copied only if it comes from another folder. The paths are compared as
    // lower-case text, and remove_filename keeps the closing slash, which matches the form
    // TemplateFolder returns.
    if (!folder.empty() &&
        lower(std::filesystem::path(chosen).remove_filename().string()) != lower(folder)) {
        std::filesystem::copy_file(chosen, copy,
                                   overwriteCopy ? std::filesystem::copy_options::overwrite_existing
                                                 : std::filesystem::copy_options::skip_existing,
                                   ec);
    }
    record.path = folder.empty() ? path : copy;
    record.path2 = path;
    m_pTemplates->push_back(std::move(record));
    const int index = int(m_pTemplates->size()) - 1;
    // Inserts just before "Custom", which must remain last: with None, A and Custom the count is
    // 3, so the new entry gets index 2.
    const int item =
        m_Templates.InsertString(m_Templates.GetCount() - 1, m_pTemplates->back().name);
    m_Templates.SetItemData(item, LPARAM(index));
    m_Templates.SetCurSel(item);
    if (comboIndex)
        *comboIndex = item;
    return true;
}

void CRGBYUVEffectsCurves::OnSavePreset() {
    if (!m_pObject)
        return;
    CFileDialogEx dialog(false, "acv", TemplateFolder(), 0x802, "ACV Files (*.acv)|*.acv||",
                         GetMainWindowOr(this));
    if (dialog.DoModal() != wk::IDOK)
        return;
    const std::string path = dialog.GetPathName();
    CurvePointLists lists;
    // Reads the active curves, so the defaults are written when the object has no curves of its
    // own.
    for (int i = 0; i < 4; ++i)
        if (auto* curve = AsLong(m_ActiveCurves[std::size_t(i)]))
            for (const auto& key : curve->GetPoints())
                lists[std::size_t(i)].push_back({key->m_Position, key->m_Value});
    if (!SaveAcvCurves(lists, path)) {
        const std::string name = std::filesystem::path(path).filename().string();
        ShowMessage(24105, 513, name);
        return;
    }
    AddTemplateFromFile(path, false, nullptr);
}

void CRGBYUVEffectsCurves::OnLoadPreset() {
    if (!m_pObject)
        return;
    CFileDialogEx dialog(true, "acv", TemplateFolder(), 0x1A00, "ACV Files (*.acv)|*.acv||",
                         GetMainWindowOr(this));
    if (dialog.DoModal() != wk::IDOK)
        return;
    // The dialog allows several files. Each one that loads is added and applied in turn with its
    // own undo step, so the last one determines the final curves. A file that fails gives a
    // message and the loop goes on.
    std::vector<std::string> paths = dialog.GetPathNames();
    if (paths.empty())
        paths.push_back(dialog.GetPathName());
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        if (!AddTemplateFromFile(path, true, nullptr)) {
            const std::string name = std::filesystem::path(path).filename().string();
            ShowMessage(24106, 513, name);
            continue;
        }
        ApplyTemplate(m_pTemplates->back());
    }
}

// Deletes a user template from disk, list and combo. "None", "Custom", an empty selection and
// built-in templates are refused.
void CRGBYUVEffectsCurves::OnDeletePreset() {
    if (!m_Templates.GetSafeHwnd() || !m_pTemplates)
        return;
    const int sel = m_Templates.GetCurSel();
    const int last = m_Templates.GetCount() - 1;
    if (sel <= 0 || sel >= last)
        return;
    const auto index = std::size_t(m_Templates.GetItemData(sel));
    if (index >= m_pTemplates->size())
        return;
    if ((*m_pTemplates)[index].builtIn) {
        ShowMessage(24107, 513, {});
        return;
    }
    std::error_code ec;
    std::filesystem::remove((*m_pTemplates)[index].path, ec);
    m_pTemplates->erase(m_pTemplates->begin() + std::ptrdiff_t(index));
    m_Templates.DeleteString(sel);
    // Erasing moved the later records down by one, so the stored indices must follow: after
    // removing record 2, an entry with data 3 gets 2. "None" and "Custom" carry no index and are
    // skipped.
    for (int i = 1; i < m_Templates.GetCount() - 1; ++i) {
        const auto data = std::size_t(m_Templates.GetItemData(i));
        if (data > index)
            m_Templates.SetItemData(i, LPARAM(data - 1));
    }
    m_Templates.SetCurSel(0);
    // Setting the selection from code sends no change message, so the handler is called directly.
    // It then acts as if the user had picked "None".
    OnTemplateSelChange();
}

void CRGBYUVEffectsCurves::OnSettingsButton() {
    ShowCurveTemplateMenu(this);
}

} // namespace qc::ui
