/*
 * Shows the incoming and outgoing transitions of one object and lets the user remove them, replace
 * them by drag and drop, or limit their length. A timer polls the selection and a text fingerprint
 * of the mix data; any difference leads to Refresh, which rebuilds names, reset buttons, durations
 * and pictures from the model. Removal by button or menu goes through RemoveTransition, which also
 * considers the transition facing this one on the neighbouring object. The maximum duration is a
 * shared application setting whose sign holds the checkbox state, and edits to it are saved after
 * a delay.
 */
#include "ui/templates/TransitionsProperties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/project/Project.h"
#include "platform/window/core/Messages.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

constexpr UINT_PTR kFollowTimer = 116;
constexpr UINT_PTR kSaveTimer = 115;

// Returns a reference, so writing through it changes the application setting itself. The magnitude
// is milliseconds; a negative value means the limit is switched off but remembered.
double& MaxTransition() {
    return settings::GetAppParams().MaxTransition;
}

// Drops the sign, because the checkbox shows it: -1500 is displayed as "1500".
std::string FormatMs(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::fabs(ms));
    return text;
}

std::string Key(const std::string& key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

bool HasScene(const TransitionRef& t) {
    return t && !t->GetTopLevelObjects().empty();
}
bool IsTemplate(const TransitionRef& t) {
    return t && t->GetFirstSceneTemplateType() > 0;
}

// Without a parent container there is nothing to search, so both neighbours stay at their
// defaults.
MixNeighbours Neighbours(CBaseObject* o) {
    MixNeighbours n;
    if (o && o->GetParent())
        o->FindMixNeighbours(&n);
    return n;
}

} // namespace

// Compares the two transitions that meet at one edge: for the left side, the object's
// LeftTransition and the previous object's RightTransition; for the right side, the mirror image.
// A transition counts only when it has top-level objects, and the template flags are set only for
// one that counts. An object without mix settings gives the default state.
TransitionRemoveState GetRemoveState(CBaseObject* previous, CBaseObject* object, CBaseObject* next,
                                     bool left) {
    TransitionRemoveState s;
    const MixSettings* own = object ? object->GetMixSettings() : nullptr;
    if (!own)
        return s;
    const TransitionRef& mine = left ? own->LeftTransition : own->RightTransition;
    s.own = HasScene(mine);
    s.ownTemplate = s.own && IsTemplate(mine);
    CBaseObject* other = left ? previous : next;
    const MixSettings* theirs = other ? other->GetMixSettings() : nullptr;
    if (theirs) {
        const TransitionRef& facing = left ? theirs->RightTransition : theirs->LeftTransition;
        s.neighbour = HasScene(facing);
        s.neighbourTemplate = s.neighbour && IsTemplate(facing);
    }
    return s;
}

wk::Menu BuildRemoveMenu(CBaseObject* object, bool left) {
    wk::Menu menu;
    menu.AppendMenu(wk::MF_STRING, 1,
                    left ? Key("Transitions.RemoveLeft", "Remove fade")
                         : Key("Transitions.RemoveRight", "Remove fade"));
    menu.AppendMenu(wk::MF_STRING, 2, Key("Transitions.Remove", "Remove"));
    bool first = false, second = false;
    if (object && object->GetMixSettings()) {
        const MixNeighbours n = Neighbours(object);
        const TransitionRemoveState s = GetRemoveState(n.Previous, object, n.Next, left);
        // Item 1 removes the object's own transition alone. It stays grey when both facing
        // transitions are templates, because RemoveTransition would clear both in that case
        // anyway.
        first = (s.own && !s.ownTemplate) || (s.ownTemplate && s.neighbour && !s.neighbourTemplate);
        second = s.neighbour;
    }
    menu.EnableMenuItem(1, wk::MF_BYCOMMAND | (first ? wk::MF_ENABLED : wk::MF_GRAYED));
    menu.EnableMenuItem(2, wk::MF_BYCOMMAND | (second ? wk::MF_ENABLED : wk::MF_GRAYED));
    return menu;
}

// Clears one side and, if asked or if the template rules below demand it, the facing side of the
// neighbour. Does nothing for an object without mix settings.
void RemoveTransition(CBaseObject* object, bool left, bool withNeighbour) {
    if (!object || !object->GetMixSettings())
        return;
    // The undo snapshot has to come before the first change, or undo would restore an already
    // altered state.
    if (CDiagramEntityContainer* c = object->GetParent())
        c->Snapshot(CUndoInfo("Remove transition", 0));
    // Neighbours and state are read before anything is cleared, since the decisions below depend
    // on the transitions as they were.
    const MixNeighbours n = Neighbours(object);
    const TransitionRemoveState s = GetRemoveState(n.Previous, object, n.Next, left);
    // A facing template goes too when this side has nothing of its own or is a template itself.
    // Beside an own transition that is not a template, the caller's choice stands.
    if (!s.own && s.neighbour && s.neighbourTemplate)
        withNeighbour = true;
    if (s.own && s.ownTemplate && s.neighbour && s.neighbourTemplate)
        withNeighbour = true;
    if (left) {
        // The empty reference clears the left side; nullopt stands for the side not being set.
        object->SetMixTransitions(TransitionRef{}, std::nullopt, {}, {});
        if (n.Previous) {
            // If the previous object's transition survives, it is passed on to this object again.
            // The right branch has no such step.
            if (withNeighbour)
                n.Previous->SetMixTransitions(std::nullopt, TransitionRef{}, {}, {});
            else
                n.Previous->CopyMixTransitionToNext(object);
        }
    } else {
        object->SetMixTransitions(std::nullopt, TransitionRef{}, {}, {});
        if (withNeighbour && n.Next)
            n.Next->SetMixTransitions(TransitionRef{}, std::nullopt, {}, {});
    }
    object->InvalidateFromHere();
    // The neighbour is invalidated only if it exists and its transition was cleared as well.
    if (withNeighbour && (left ? n.Previous : n.Next))
        (left ? n.Previous : n.Next)->InvalidateFromHere();
}

// Creates the page and its controls with placeholder rectangles; Layout gives them their real
// places. Returns FALSE only if the page window itself cannot be created.
BOOL CTransitionsProperties::CreatePage(wk::Wnd* parent, UINT id) {
    if (!CreateEx(0, "QcTransitionsPage", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_CLIPCHILDREN,
                  RECT{0, 0, 200, 160}, parent, id))
        return FALSE;
    const DWORD child = wk::WS_CHILD | wk::WS_VISIBLE;
    for (CTransitionNameBox* box : {&m_LeftName, &m_RightName}) {
        const bool left = box == &m_LeftName;
        box->Create(child | wk::ES_READONLY, RECT{0, 0, 90, 20}, this,
                    left ? kTransitionLeftName : kTransitionRightName);
        box->SetClearButtonIcon("IDR_SVG_CLOSE_RESOURCE");
        box->GetClearButton().SetTooltip(Key("Transitions.Remove", "Remove transition"));
        box->m_bLeft = left;
        box->m_pOwner = this;
        ShowResetButton(*box, false);
    }
    m_LeftItem.Create("QcTransitionItem", "", child, RECT{0, 0, 90, 20}, this, kTransitionLeftItem);
    m_RightItem.Create("QcTransitionItem", "", child, RECT{0, 0, 90, 20}, this,
                       kTransitionRightItem);
    m_LeftMs.CreateEx(0, "Static", "0 ms", child | wk::SS_CENTER, RECT{0, 0, 90, 20}, this,
                      kTransitionLeftMs);
    m_RightMs.CreateEx(0, "Static", "0 ms", child | wk::SS_CENTER, RECT{0, 0, 90, 20}, this,
                       kTransitionRightMs);
    m_UseMax.CreateEx(0, "Button", Key("Transitions.UseMaxDuration", "Use max duration:"),
                      child | wk::BS_AUTOCHECKBOX, RECT{0, 0, 90, 20}, this, kTransitionUseMax);
    m_MaxEdit.CreateEx(0, "Edit", FormatMs(MaxTransition()), child, RECT{0, 0, 90, 20}, this,
                       kTransitionMaxEdit);
    m_MaxUnit.CreateEx(0, "Static",
                       " " + base::CLanguageManager::Instance().GetStringById(20075, "ms"), child,
                       RECT{0, 0, 40, 20}, this, 0xFFFF);
    m_UseMax.SendMessage(wk::BM_SETCHECK, MaxTransition() >= 0 ? 1 : 0, 0);
    // A save function set by the host beforehand is kept; the default writes the shared setting.
    if (!m_SaveMaxTransition)
        m_SaveMaxTransition = [] { base::SaveAppSetting(nullptr, &MaxTransition(), -1); };
    // Must be set before Refresh, because UpdateDurations returns at once while it is false. Until
    // here it also makes OnMaxDurationChange ignore changes caused by creating the edit.
    m_bInitialized = true;
    Layout();
    SetTimer(kFollowTimer, 250);
    Refresh();
    return TRUE;
}

// Splits the width into two columns with margins. For a width of 200, half is 100 and box is 84,
// so the columns span 8 to 92 and 108 to 192. The lower bounds keep a narrow page from producing
// tiny or negative widths.
void CTransitionsProperties::Layout() {
    RECT r{};
    GetClientRect(&r);
    const int w = std::max(120, int(r.right - r.left));
    const int half = w / 2;
    const int box = std::max(40, half - 16);
    auto place = [](wk::Wnd& wnd, int x, int y, int cx, int cy) {
        // A resize may come before the controls exist, so those without a window are skipped.
        if (wnd.GetSafeHwnd())
            wnd.MoveWindow(RECT{x, y, x + cx, y + cy});
    };
    place(m_LeftName, 8, 4, box, 20);
    place(m_RightName, half + 8, 4, box, 20);
    place(m_LeftItem, 8, 28, box, 48);
    place(m_RightItem, half + 8, 28, box, 48);
    place(m_LeftMs, 8, 78, box, 16);
    place(m_RightMs, half + 8, 78, box, 16);
    place(m_UseMax, 8, 96, w - 16, 24);
    place(m_MaxEdit, 8, 122, box, 22);
    place(m_MaxUnit, 8 + box + 4, 124, std::max(20, w - box - 20), 20);
}

// The box's clear button removes the transition in the model; the text then follows through
// Refresh. Without an owner it is an ordinary edit that clears its text.
void CTransitionNameBox::ClearText() {
    if (m_pOwner)
        m_pOwner->RemoveSideTransition(m_bLeft);
    else
        CXTPEditEx::ClearText();
}

// The flag is stored apart from the button's window state, so IsResetShown also works before the
// windows exist.
void CTransitionsProperties::ShowResetButton(CTransitionNameBox& box, bool show) {
    bool& shown = &box == &m_LeftName ? m_bLeftReset : m_bRightReset;
    shown = show;
    if (box.GetSafeHwnd() && box.GetClearButton().GetSafeHwnd())
        box.GetClearButton().ShowWindow(show ? wk::SW_SHOW : wk::SW_HIDE);
    if (box.GetSafeHwnd())
        box.RepositionClearButton();
}

bool CTransitionsProperties::IsResetShown(bool left) const {
    return left ? m_bLeftReset : m_bRightReset;
}

void CTransitionsProperties::RemoveSideTransition(bool left) {
    CBaseObject* o = m_pObject.Get();
    // A hidden reset button means there is nothing to remove on this side, so the request is
    // ignored.
    if (!o || !IsResetShown(left))
        return;
    RemoveTransition(o, left, false);
    Refresh();
}

// Falls back to 25 when there is no object, no project or no positive frame rate, so callers can
// divide by the result.
double CTransitionsProperties::Rate() const {
    if (auto* p = m_pObject ? dynamic_cast<project::CProject*>(m_pObject->GetProject()) : nullptr)
        if (p->GetFrameRate() > 0)
            return p->GetFrameRate();
    return 25;
}

void CTransitionsProperties::UpdateDurations() {
    if (!m_bInitialized)
        return;
    const double rate = Rate();
    const TimeCodeFormat format =
        m_TimeCodeFormat ? m_TimeCodeFormat(rate) : MakeTimeCodeFormatForRate(rate);
    // SetWindowText on the edit raises a change notification. With the flag down,
    // OnMaxDurationChange does not take it for user input and schedules no save.
    m_bInitialized = false;
    m_nFramesMirror = MaxTransitionFrames(MaxTransition(), rate);
    // Mode 0 shows the limit as a plain frame count without a unit; other modes show milliseconds.
    m_bFramesUnit = format.mode == 0;
    const std::string value =
        m_bFramesUnit ? std::to_string(std::abs(m_nFramesMirror)) : FormatMs(MaxTransition());
    // Text is written only when it differs, which leaves the caret alone while the user types.
    if (m_MaxEdit.GetSafeHwnd() && m_MaxEdit.GetWindowText() != value)
        m_MaxEdit.SetWindowText(value);
    if (m_MaxUnit.GetSafeHwnd())
        m_MaxUnit.SetWindowText(
            m_bFramesUnit ? std::string()
                          : " " + base::CLanguageManager::Instance().GetStringById(20075, "ms"));
    m_bInitialized = true;
    CBaseObject* o = m_pObject.Get();
    const MixSettings* mix = o ? o->GetMixSettings() : nullptr;
    const std::string left = FormatTimeCode(format, mix ? mix->LeftMix : 0, false),
                      right = FormatTimeCode(format, mix ? mix->RightMix : 0, false);
    if (m_LeftMs.GetSafeHwnd() && m_LeftMs.GetWindowText() != left)
        m_LeftMs.SetWindowText(left);
    if (m_RightMs.GetSafeHwnd() && m_RightMs.GetWindowText() != right)
        m_RightMs.SetWindowText(right);
}

// Called by the follow timer. A new selection switches the object; for the same object only a
// changed fingerprint causes a refresh, so an idle page does no repainting.
void CTransitionsProperties::FollowSelection() {
    if (!m_Follow)
        return;
    CBaseObject* o = m_Follow();
    if (o != m_pObject.Get())
        SetObject(o);
    else if (MixState() != m_LastMixState)
        Refresh(); // an undo or a drop elsewhere changed the shown transitions
}

void CTransitionsProperties::SetObject(CBaseObject* object) {
    if (object == m_pObject.Get()) {
        Refresh();
        return;
    }
    m_pObject = ObjectRef::Assign(object);
    const bool mix = object && object->GetMixSettings();
    // Both sides are activated without the mix-in requirement, so a transition template may hover
    // over either one; ApplyDroppedTemplates then checks for the neighbour it needs.
    if (mix) {
        m_LeftItem.Activate(this, m_pDragSource, m_DragFormat, false);
        m_RightItem.Activate(this, m_pDragSource, m_DragFormat, false);
    } else {
        m_LeftItem.Deactivate();
        m_RightItem.Deactivate();
    }
    Refresh();
}

// Joins what the page displays into one string for comparison. A left transition named "A" with
// mixes 5 and 0, and no transition on the previous object's right, gives "A||5|0|L|". The previous
// object's part is included because its mix-out can appear on the left.
std::string CTransitionsProperties::MixState() const {
    CBaseObject* o = m_pObject.Get();
    const MixSettings* mix = o ? o->GetMixSettings() : nullptr;
    if (!mix)
        return {};
    const MixNeighbours n = Neighbours(o);
    const MixSettings* prev = n.Previous ? n.Previous->GetMixSettings() : nullptr;
    return mix->LeftName + "|" + mix->RightName + "|" + std::to_string(mix->LeftMix) + "|" +
           std::to_string(mix->RightMix) + "|" + (mix->LeftTransition ? "L" : "") +
           (mix->RightTransition ? "R" : "") + "|" +
           (prev && prev->RightTransition ? prev->RightName : "");
}

void CTransitionsProperties::Refresh() {
    // Stored first, so the next poll compares against the state being shown now.
    m_LastMixState = MixState();
    CBaseObject* o = m_pObject.Get();
    const MixSettings* mix = o ? o->GetMixSettings() : nullptr;
    // Falls back to the raw key when no resolver is set or it knows no name.
    auto nameOf = [this](const std::string& key) {
        const std::string n = m_NameOf && !key.empty() ? m_NameOf(key) : std::string();
        return n.empty() ? key : n;
    };
    m_LeftText.clear();
    m_RightText.clear();
    m_bLeftNeighbour = false;
    double rate = 25;
    if (auto* p = o ? dynamic_cast<project::CProject*>(o->GetProject()) : nullptr)
        if (p->GetFrameRate() > 0)
            rate = p->GetFrameRate();
    if (mix) {
        if (mix->LeftTransition)
            m_LeftText = nameOf(mix->LeftName);
        else {
            // The previous object's mix-out shows on the left, marked as not the object's own.
            const MixNeighbours n = Neighbours(o);
            const MixSettings* prev = n.Previous ? n.Previous->GetMixSettings() : nullptr;
            if (prev && prev->RightTransition) {
                m_LeftText = nameOf(prev->RightName);
                m_bLeftNeighbour = true;
            }
        }
        // A mix-out length without a transition is shown as a plain fade-out. It gets no reset
        // button, since that needs a RightTransition.
        if (mix->RightTransition)
            m_RightText = nameOf(mix->RightName);
        else if (mix->RightMix != 0)
            m_RightText = Key("Transitions.DefRightName", "Fade out");
    }
    if (m_LeftName.GetSafeHwnd()) {
        m_LeftName.SetWindowText(m_LeftText);
        m_RightName.SetWindowText(m_RightText);
        (void)rate;
        // m_LeftText is filled only when mix is non-null, so testing it first guards the
        // dereference.
        ShowResetButton(m_LeftName,
                        !m_LeftText.empty() && (mix->LeftTransition || m_bLeftNeighbour));
        ShowResetButton(m_RightName, mix && mix->RightTransition);
        UpdateDurations();
        // Marking comes before the thumbnails, because SetMarked(false) drops the picture. For a
        // neighbour's transition the left item is unmarked and then still receives that template's
        // thumbnail.
        m_LeftItem.SetMarked(mix && mix->LeftTransition, false);
        m_RightItem.SetMarked(mix && mix->RightTransition, mix && mix->RightMix != 0);
        // A template transition shows its template's cached thumbnail (by its scene's uid).
        TransitionRef left = mix ? mix->LeftTransition : TransitionRef();
        if (!left && m_bLeftNeighbour)
            if (const MixSettings* prev =
                    Neighbours(o).Previous ? Neighbours(o).Previous->GetMixSettings() : nullptr)
                left = prev->RightTransition;
        if (IsTemplate(left) && !left->GetFirstSceneUID().empty())
            m_LeftItem.SetTemplateThumbnail(left->GetFirstSceneUID());
        if (mix && IsTemplate(mix->RightTransition) &&
            !mix->RightTransition->GetFirstSceneUID().empty())
            m_RightItem.SetTemplateThumbnail(mix->RightTransition->GetFirstSceneUID());
        m_LeftItem.Invalidate();
        m_RightItem.Invalidate();
    }
}

// Applies only the first template and reports whether that worked, which becomes the drop effect.
bool CTransitionsProperties::ApplyDroppedTemplates(
    timeline::CTransitionItem& item, const std::vector<timeline::DraggedTemplate>& templates) {
    CBaseObject* o = m_pObject.Get();
    if (!o || templates.empty() || !m_Apply)
        return false;
    const timeline::DraggedTemplate& t = templates.front();
    const bool left = &item == &m_LeftItem;
    const MixNeighbours n = Neighbours(o);
    bool done = false;
    if (left) {
        // A transition needs the object before this one; without it nothing is applied and the
        // drop is refused.
        if (t.IsTransition() && n.Previous)
            done = m_Apply(t.key, n.Previous, o, 1);
        else if (!t.IsTransition())
            done = m_Apply(t.key, o, nullptr, 256);
    } else {
        // Unlike the left side, a transition without a next object is still applied, to this
        // object alone.
        if (t.IsTransition() && n.Next)
            done = m_Apply(t.key, o, n.Next, 1);
        else
            done = m_Apply(t.key, o, nullptr, 128);
    }
    Refresh();
    return done;
}

void CTransitionsProperties::OnItemRightClick(timeline::CTransitionItem& item, POINT pt) {
    const bool left = &item == &m_LeftItem;
    wk::Menu menu = BuildRemoveMenu(m_pObject.Get(), left);
    // The click arrives in the item's coordinates, while the popup menu expects screen
    // coordinates.
    item.ClientToScreen(&pt);
    const UINT id = UINT(menu.TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, pt.x, pt.y, this));
    // TPM_RETURNCMD makes the menu return the chosen id; 0 means it was dismissed and nothing is
    // removed.
    if (id == 1 || id == 2) {
        RemoveTransition(m_pObject.Get(), left, id == 2);
        Refresh();
    }
}

// Rounds up to whole frames and carries the sign over: 1010 ms at 25 frames per second is 25.25,
// so 26, and -1010 gives -26.
int CTransitionsProperties::MaxTransitionFrames(double maxTransition, double rate) {
    const int frames = int(std::ceil((std::fabs(maxTransition) * rate + 1e-8) / 1000.0));
    return maxTransition < 0 ? -frames : frames;
}

void CTransitionsProperties::OnUseMaxDuration() {
    const bool on = m_UseMax.SendMessage(wk::BM_GETCHECK, 0, 0) != 0;
    if (!m_bFramesUnit)
        m_nFramesMirror = MaxTransitionFrames(MaxTransition(), Rate());
    // Only the sign changes, so switching off 2000 stores -2000 and switching on again brings 2000
    // back. This is saved at once, without the delay used for typing.
    MaxTransition() = on ? std::fabs(MaxTransition()) : -std::fabs(MaxTransition());
    m_nFramesMirror = on ? std::abs(m_nFramesMirror) : -std::abs(m_nFramesMirror);
    if (m_SaveMaxTransition)
        m_SaveMaxTransition();
}

void CTransitionsProperties::OnMaxDurationChange() {
    if (!m_bInitialized)
        return;
    const std::string text = m_MaxEdit.GetWindowText();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Half-typed or unusable input leaves the setting untouched. The upper limit also keeps the
    // rounded frame count within int.
    if (end == text.c_str() || !std::isfinite(value) || value < 0 || value > 1e7)
        return;
    const double sign = m_UseMax.SendMessage(wk::BM_GETCHECK, 0, 0) != 0 ? 1.0 : -1.0;
    const double rate = Rate();
    if (m_bFramesUnit) {
        // The edit holds frames: the setting follows in milliseconds.
        const int frames = int(std::lround(value));
        // An unchanged value returns before the timer is touched, so it causes no save.
        if (frames == std::abs(m_nFramesMirror))
            return;
        m_nFramesMirror = frames * int(sign);
        // For example, 50 frames at 25 per second become 2000 ms, or -2000 while the checkbox is
        // clear.
        MaxTransition() = frames * 1000.0 / rate * sign;
    } else {
        if (value == std::fabs(MaxTransition()))
            return;
        MaxTransition() = value * sign;
        m_nFramesMirror = MaxTransitionFrames(MaxTransition(), rate);
    }
    // One save 1 s after the last change.
    if (m_nSaveTimer)
        KillTimer(kSaveTimer);
    m_nSaveTimer = SetTimer(kSaveTimer, 1000);
}

LRESULT CTransitionsProperties::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_TIMER && w == kSaveTimer) {
        // The timer would repeat, so it is stopped on its first tick to save once.
        KillTimer(kSaveTimer);
        m_nSaveTimer = 0;
        if (m_SaveMaxTransition)
            m_SaveMaxTransition();
        return 0;
    }
    if (msg == wk::WM_COMMAND) {
        const UINT id = LOWORD(w), code = HIWORD(w);
        if (id == kTransitionUseMax && code == wk::BN_CLICKED) {
            OnUseMaxDuration();
            return 0;
        }
        if (id == kTransitionMaxEdit && code == wk::EN_CHANGE) {
            OnMaxDurationChange();
            return 0;
        }
    }
    if (msg == wk::WM_TIMER && w == kFollowTimer) {
        FollowSelection();
        return 0;
    }
    // After the layout the message still goes on to the base class.
    if (msg == wk::WM_SIZE)
        Layout();
    return wk::Wnd::WindowProc(msg, w, l);
}

} // namespace qc::ui
