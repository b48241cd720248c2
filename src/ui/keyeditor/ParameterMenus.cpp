// The key editor page's parameter choice (the parameters menu and the curve's context menu with
// their "Edit parameter" and "Show parameter" popups), its tab command and its key templates.

#include <algorithm>

#include "base/langstrings/LanguageManager.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/params/BaseParameter.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/Menu.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DialogKit.h"
#include "ui/keyeditor/ParameterSettings.h"
#include "ui/ribbon/RibbonGalleries.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {
constexpr UINT kParametersMenu = 267;
// The cursor entry's text id is its command id, so one number both finds the string and is
// returned when the entry is chosen.
constexpr UINT kEditParameterText = 20331, kShowParameterText = 20332,
               kCursorToPointText = ID_SET_CURSOR_TO_POINT_POSITION;
// The split between direct entries and the "More" popup. Building the popups, making command ids
// and decoding them share it, so the direct id ranges must have room for this many ids.
constexpr int kParametersPerPopup = 20;

// Holds the application's template dialogs as a plain pointer, null until SetKeyTemplateDialogs
// stores one. Returning a reference to the static lets the setter assign through the same function
// that the readers call.
IKeyTemplateDialogs*& TemplateDialogs() {
    static IKeyTemplateDialogs* dialogs = nullptr;
    return dialogs;
}

std::string Text(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

// The "Edit parameter" or "Show parameter" popup of the parameters: the first twenty directly,
// the others under "Common.More" with their own command ids.
wk::Menu ParameterPopup(const std::vector<CBaseParameter*>& parameters, bool edit,
                        CBaseParameter* edited, const std::vector<CBaseParameter*>& siblings,
                        const CSplineEditor& curve) {
    wk::Menu popup, more;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        CBaseParameter* p = parameters[i];
        const int n = int(i);
        UINT flags = wk::MF_STRING;
        // The edit popup ticks just the edited parameter, while the show popup ticks it together
        // with the parameters the curve shows. IsParameterCommandChecked applies the same rule to
        // a command number and has to stay in step.
        if (edit ? p == edited : (p == edited || curve.IsParameterShown(p)))
            flags |= wk::MF_CHECKED;
        // The edited parameter and its siblings are kept on the curve by EditParameterAt, so the
        // show popup greys them. IsParameterCommandEnabled repeats this rule.
        if (!edit &&
            (p == edited || std::find(siblings.begin(), siblings.end(), p) != siblings.end()))
            flags |= wk::MF_GRAYED;
        // The id is made from the index in the whole list, not from the place in the popup.
        // Parameter 23 is the fourth entry under "More" and still decodes to 23.
        const UINT id = ParameterMenuCommand(edit, n);
        (n < kParametersPerPopup ? popup : more).AppendMenu(flags, id, p->GetQualifiedCaption());
    }
    // Twenty parameters or fewer leave the second menu empty, and then no "More" entry appears.
    if (more.GetMenuItemCount() > 0)
        popup.AppendPopup(Text("Common.More", "More"), more);
    return popup;
}
} // namespace

// Turns a parameter's index into its menu command; ParameterNumberOfCommand is the inverse and
// both must change together. Index 19 gives the first direct id plus 19, and index 20 gives the
// first "More" id plus 0. The decoder takes 1000 "More" ids, so indices 0 to 1019 come back
// unchanged.
UINT ParameterMenuCommand(bool edit, int n) {
    if (n < kParametersPerPopup)
        return UINT(int(edit ? ID_EDIT_PARAMETER_FIRST : ID_SHOW_PARAMETER_FIRST) + n);
    return UINT(int(edit ? kCmdEditParameterMore : kCmdShowParameterMore) + n -
                kParametersPerPopup);
}

// Stores the pointer without taking ownership, so the object must outlive its use by the
// templates. Passing null withdraws it: no curve gallery is built after that and the templates
// that need a dialog are not applied.
void SetKeyTemplateDialogs(IKeyTemplateDialogs* dialogs) {
    TemplateDialogs() = dialogs;
}

bool HasCurveTemplates() {
    IKeyTemplateDialogs* dialogs = TemplateDialogs();
    return dialogs && !dialogs->GetCurveTemplates().empty();
}

// Fills the request with a gallery for the two template ids. For another id, or for curve
// templates when there are none, it returns false and leaves the request's type and control as
// they were.
bool CreateKeyTemplateGallery(wk::CreateControlRequest& request, wk::CommandBars& bars) {
    if (request.id != ID_KEY_TEMPLATES && request.id != ID_CURVE_TEMPLATES)
        return false;
    wk::GalleryItemsRegistry& registry = bars.GetGalleryItems();
    // The item set is looked up by control id and created just once, so a gallery made later for
    // the same id gets the same set.
    wk::GalleryItems* set = registry.Find(request.id);
    if (!set)
        set = registry.Create(request.id);
    SIZE size{344, 160};
    if (request.id == ID_KEY_TEMPLATES) {
        FillKeyTemplateItems(*set, [](unsigned id) { return dlg::Str(UINT(id), ""); });
    } else {
        IKeyTemplateDialogs* dialogs = TemplateDialogs();
        const auto curves = dialogs ? dialogs->GetCurveTemplates()
                                    : std::vector<IKeyTemplateDialogs::CurveTemplate>{};
        if (curves.empty())
            return false;
        size = SIZE{524, 228};
        // The set may already hold the curves of an earlier call; without emptying it the label
        // and the curves would be added a second time.
        set->RemoveAll();
        set->SetItemSize({72, 68});
        set->AddLabel(Text("Common.InvertCurve", "Invert curve"));
        for (std::size_t i = 0; i < curves.size(); ++i) {
            // The caption is the translation of the name key. A template without a key, or whose
            // key has no text, shows its plain name instead.
            std::string caption =
                curves[i].nameKey.empty() ? std::string() : Text(curves[i].nameKey.c_str(), "");
            if (caption.empty())
                caption = curves[i].name;
            // Picture, item and command share the index: the third curve (i = 2) uses image 2 and
            // id kFirstCurveTemplate + 2, and ApplyKeyTemplate subtracts the base again to find
            // the curve.
            set->Images()[int(i)] = curves[i].picture;
            set->AddItem(int(kFirstCurveTemplate + i), int(i), caption);
        }
    }
    auto gallery = std::make_unique<wk::Gallery>(request.bar, request.id, request.caption);
    gallery->SetItems(set);
    gallery->SetControlSize(size);
    request.type = wk::ControlGallery;
    request.control = std::move(gallery);
    return true;
}

// Applies the item picked in the given gallery, with an undo step. The chain of null checks makes
// it do nothing when the host, its bars, the gallery, its items or the selection is absent.
void CParameterSettings::ApplySelectedTemplate(UINT galleryId) {
    wk::CommandBars* bars = m_pHost ? m_pHost->GetCommandBars() : nullptr;
    wk::Gallery* gallery = bars ? wk::AsGallery(bars->FindControl(galleryId)) : nullptr;
    wk::GalleryItems* items = gallery ? gallery->GetItems() : nullptr;
    const wk::GalleryItem* item = items ? items->GetItem(gallery->GetSelectedItem()) : nullptr;
    // A label such as "Invert curve" can't be applied, and an id of zero or less names no
    // template.
    if (item && !item->IsLabel() && item->id > 0)
        ApplyKeyTemplate(UINT(item->id), true);
}

// Inserts the edit popup at the position and the show popup right after it. The edit popup goes
// first, because the second position counts on it being there.
void CParameterSettings::AppendParameterMenuItems(wk::Menu& menu, UINT position) {
    const std::vector<CBaseParameter*>& list = m_Curve.m_Parameters;
    const std::vector<CBaseParameter*> siblings = Siblings();
    CBaseParameter* edited = GetParameter();
    menu.InsertPopup(position, dlg::Str(kEditParameterText, "Edit parameter"),
                     ParameterPopup(list, true, edited, siblings, m_Curve));
    menu.InsertPopup(position + 1, dlg::Str(kShowParameterText, "Show parameter"),
                     ParameterPopup(list, false, edited, siblings, m_Curve));
}

// Shows the menu at the mouse and returns the chosen command instead of having it sent to the
// window. The result is 0 when nothing was chosen or the bars have no live window, so callers run
// the command themselves and treat 0 as no choice.
UINT CParameterSettings::TrackHostMenu(wk::Menu& menu) {
    wk::CommandBars* bars = m_pHost ? m_pHost->GetCommandBars() : nullptr;
    wk::Wnd* site = bars ? bars->GetSite() : nullptr;
    if (!site || !site->GetSafeHwnd())
        return 0;
    POINT at{};
    wk::GetCursorPos(&at);
    return UINT(menu.TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD,
                                    at.x, at.y, site));
}

void CParameterSettings::ShowParameterMenu() {
    if (!m_pHost || !m_pHost->GetCommandBars())
        return;
    std::optional<wk::Menu> loaded = LoadMenuResource(kParametersMenu);
    // The popup is reached through the loaded menu, which therefore has to stay in scope until
    // tracking ends.
    wk::Menu* menu = loaded ? loaded->GetSubMenu(0) : nullptr;
    if (!menu)
        return;
    // Positions count from zero: the separator becomes the third entry, and the two parameter
    // popups follow at 3 and 4.
    menu->InsertMenu(2, wk::MF_BYPOSITION | wk::MF_SEPARATOR, 0, {});
    AppendParameterMenuItems(*menu, 3);
    if (const UINT id = TrackHostMenu(*menu))
        RunCommand(id);
}

// Builds the curve's menu in code on every call, so the parameter popups reflect the current list
// and ticks. The choice goes through RunCommand, the same way as in ShowParameterMenu.
void CParameterSettings::OnContextMenu() {
    if (!m_pHost || !m_pHost->GetCommandBars())
        return;
    wk::Menu menu;
    menu.AppendMenu(wk::MF_STRING, 7220, Text("KeysToolbar.InsertPoint", "Insert point"));
    menu.AppendMenu(wk::MF_STRING, 7221, Text("KeysToolbar.RemovePoint", "Remove"));
    menu.AppendMenu(wk::MF_STRING, 7222, Text("KeysToolbar.RemoveAllPoints", "Remove all points"));
    menu.AppendMenu(wk::MF_SEPARATOR);
    menu.AppendMenu(wk::MF_STRING, ID_KEYS_MODE_CONSTANT,
                    Text("KeysToolbar.ConstantMode", "Constant parameter value"));
    menu.AppendMenu(wk::MF_STRING, ID_KEYS_MODE_LINEAR,
                    Text("KeysToolbar.LinearMode", "Linear parameter change"));
    menu.AppendMenu(
        wk::MF_STRING, ID_KEYS_MODE_MULTILINEAR,
        Text("KeysToolbar.MultiLineMode", "Linear parameter change along a trajectory"));
    menu.AppendMenu(wk::MF_STRING, ID_KEYS_MODE_SPLINE,
                    Text("KeysToolbar.SplineMode", "Parameter change along a curve"));
    menu.AppendMenu(wk::MF_STRING, ID_KEYS_MODE_BEZIER_SPLINE,
                    Text("KeysToolbar.BezierModeDesc", "Parameter change along a Bezier curve"));
    // The nested menus are filled first and attached afterwards: the two point-number popups to
    // the path menu, then the path menu to the main one.
    wk::Menu path, previous, next;
    path.AppendMenu(wk::MF_STRING, ID_KEYS_TRAJECTORY_LAST_POINT,
                    Text("KeysToolbar.TrajectoryLastPoint", "Last point of trajectory"));
    path.AppendMenu(wk::MF_STRING, ID_KEYS_CONTINUE_TRAJECTORY,
                    Text("KeysToolbar.ContinueTrajectory", "Continue trajectory"));
    path.AppendMenu(wk::MF_SEPARATOR);
    path.AppendMenu(wk::MF_STRING, ID_KEYS_CHANGE_BY_CURVE,
                    Text("KeysToolbar.ChangeByCurve", "Curve parameter change"));
    path.AppendMenu(wk::MF_STRING, ID_KEYS_CHANGE_BY_LINEAR,
                    Text("KeysToolbar.ChangeByLinear", "Linear parameter change"));
    path.AppendMenu(wk::MF_SEPARATOR);
    previous.AppendMenu(wk::MF_STRING, ID_KEYS_USE_0_PREV_POINTS,
                        Text("KeysToolbar.Use0PrevPoints", "0 points"));
    previous.AppendMenu(wk::MF_STRING, ID_KEYS_USE_1_PREV_POINT,
                        Text("KeysToolbar.Use1PrevPoint", "1 point"));
    previous.AppendMenu(wk::MF_STRING, ID_KEYS_USE_2_PREV_POINTS,
                        Text("KeysToolbar.Use2PrevPoints", "2 points"));
    next.AppendMenu(wk::MF_STRING, ID_KEYS_USE_0_NEXT_POINTS,
                    Text("KeysToolbar.Use0NextPoints", "0 points"));
    next.AppendMenu(wk::MF_STRING, ID_KEYS_USE_1_NEXT_POINT,
                    Text("KeysToolbar.Use1NextPoint", "1 point"));
    next.AppendMenu(wk::MF_STRING, ID_KEYS_USE_2_NEXT_POINTS,
                    Text("KeysToolbar.Use2NextPoints", "2 points"));
    path.AppendPopup(Text("KeysToolbar.PrevPointsNumber", "Points number from previous paths"),
                     previous);
    path.AppendPopup(Text("KeysToolbar.NextPointsNumber", "Points number from next paths"), next);
    path.AppendMenu(wk::MF_SEPARATOR);
    path.AppendMenu(wk::MF_STRING, 7248, Text("Common.BezierCPL", "Mirror the left handle"));
    path.AppendMenu(wk::MF_STRING, 7249, Text("Common.BezierCPR", "Mirror the right handle"));
    menu.AppendPopup(Text("KeysToolbar.PathProperties", "Path properties"), path);
    menu.AppendMenu(wk::MF_SEPARATOR);
    menu.AppendMenu(wk::MF_STRING, ID_KEYS_ALIGN_LEFT,
                    Text("KeysToolbar.LeftAlign", "Lock point positions to left edge"));
    menu.AppendMenu(wk::MF_STRING, ID_KEYS_ALIGN_CENTER,
                    Text("KeysToolbar.CenterAlign", "Scale point positions"));
    menu.AppendMenu(wk::MF_STRING, ID_KEYS_ALIGN_RIGHT,
                    Text("KeysToolbar.RightAlign", "Lock point positions to right edge"));
    menu.AppendMenu(wk::MF_SEPARATOR);
    // The entry count as position means the end of the menu: with n entries the popups land at n
    // and n + 1.
    AppendParameterMenuItems(menu, UINT(menu.GetMenuItemCount()));
    menu.AppendMenu(wk::MF_SEPARATOR);
    menu.AppendMenu(wk::MF_SEPARATOR);
    menu.AppendMenu(wk::MF_STRING, ID_SET_CURSOR_TO_POINT_POSITION,
                    dlg::Str(kCursorToPointText, "Set cursor to point position"));
    if (const UINT id = TrackHostMenu(menu))
        RunCommand(id);
}

// Decodes a menu command into the parameter's index and tells through edit which popup it came
// from. The fourth "More" id of the show popup gives 20 + 3 = 23 with edit false. For a foreign id
// it returns -1 and leaves edit untouched, so the caller must look at the result first.
int CParameterSettings::ParameterNumberOfCommand(UINT id, bool* edit) {
    const auto in = [id](UINT first, int count) { return id >= first && id < first + UINT(count); };
    if (in(ID_EDIT_PARAMETER_FIRST, kParametersPerPopup) || in(kCmdEditParameterMore, 1000)) {
        *edit = true;
        // The id has already passed one of the two range checks, and this comparison tells which.
        // It relies on the direct ids being lower than the "More" ids.
        return id >= kCmdEditParameterMore ? kParametersPerPopup + int(id - kCmdEditParameterMore)
                                           : int(id - ID_EDIT_PARAMETER_FIRST);
    }
    if (in(ID_SHOW_PARAMETER_FIRST, kParametersPerPopup) || in(kCmdShowParameterMore, 1000)) {
        *edit = false;
        return id >= kCmdShowParameterMore ? kParametersPerPopup + int(id - kCmdShowParameterMore)
                                           : int(id - ID_SHOW_PARAMETER_FIRST);
    }
    return -1;
}

// Makes the parameter at the index the edited one; an index outside the list changes nothing. The
// active parameter is switched before the host is told and the siblings are asked for, so both
// steps run with the new one in place.
void CParameterSettings::EditParameterAt(int n) {
    if (n < 0 || n >= int(m_Curve.m_Parameters.size()))
        return;
    CBaseParameter* p = m_Curve.m_Parameters[std::size_t(n)];
    m_Curve.m_pActiveParameter = p;
    m_Curve.SetParameterShown(p, true);
    // The object may be gone, in which case the title stays as it was.
    if (CBaseObject* object = m_Object.Get())
        m_ObjectTitle = object->GetTitle();
    if (m_pHost)
        m_pHost->OnParameterSwitched(p);
    // Siblings are switched on along with the edited parameter, which is why the show popup offers
    // no way to untick them.
    for (CBaseParameter* s : Siblings())
        m_Curve.SetParameterShown(s, true);
    // The selected index belonged to the previous parameter's keys and could point at an unrelated
    // key or past the end of the new ones, so the selection is cleared before the page refreshes.
    m_Curve.SelectPoint(-1);
    OnSplineChanged();
    m_Curve.UpdateScrollBar(true);
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
}

void CParameterSettings::ToggleShownParameterAt(int n) {
    if (n < 0 || n >= int(m_Curve.m_Parameters.size()))
        return;
    CBaseParameter* p = m_Curve.m_Parameters[std::size_t(n)];
    // The edited parameter stays on the curve, so a request to toggle it is dropped.
    if (p == GetParameter())
        return;
    // The new state is worked out once from the chosen parameter and then given to the others of
    // its value type, not flipped for each. If the chosen one is hidden and another of its type is
    // shown, both end up shown.
    const bool shown = !m_Curve.IsParameterShown(p);
    m_Curve.SetParameterShown(p, shown);
    // An empty type name stands for no group, and just the one parameter is toggled.
    if (!p->GetValueTypeName().empty())
        for (CBaseParameter* other : m_Curve.m_Parameters)
            if (other != p && other->HasSameValueType(p))
                m_Curve.SetParameterShown(other, shown);
    m_Curve.UpdateScrollBar(true);
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
}

bool CParameterSettings::IsParameterCommandChecked(int n, bool edit) const {
    if (n < 0 || n >= int(m_Curve.m_Parameters.size()))
        return false;
    CBaseParameter* p = m_Curve.m_Parameters[std::size_t(n)];
    return edit ? p == GetParameter() : (p == GetParameter() || m_Curve.IsParameterShown(p));
}

bool CParameterSettings::IsParameterCommandEnabled(int n, bool edit) const {
    if (n < 0 || n >= int(m_Curve.m_Parameters.size()))
        return false;
    if (edit)
        return true;
    CBaseParameter* p = m_Curve.m_Parameters[std::size_t(n)];
    const std::vector<CBaseParameter*> siblings = Siblings();
    return p != GetParameter() && std::find(siblings.begin(), siblings.end(), p) == siblings.end();
}

std::string CParameterSettings::ParameterCommandCaption(int n) const {
    if (n < 0 || n >= int(m_Curve.m_Parameters.size()))
        return {};
    return m_Curve.m_Parameters[std::size_t(n)]->GetQualifiedCaption();
}

// The result tells whether there was a parameter to work on, not whether the cursor moved.
bool CParameterSettings::MoveCursorToKey(bool next) {
    CBaseParameter* p = GetParameter();
    if (!p)
        return false;
    if (next)
        MoveCursorToNextKey(p, false);
    else
        MoveCursorToPreviousKey(p, false);
    return true;
}

// Asks for a new tab caption and stores it as the parameter's user name. Cancelling leaves the
// name, the caption and the undo stack alone.
void CParameterSettings::RenameTab() {
    CBaseParameter* p = GetParameter();
    if (!m_pHost || !p)
        return;
    std::string caption = m_pHost->GetTabCaption();
    // The trailing star is set aside so that it doesn't become part of the name, and is put back
    // at the end. "Level*" is offered as "Level", and typing "Speed" gives the tab "Speed*".
    const bool starred = !caption.empty() && caption.back() == '*';
    if (starred)
        caption.pop_back();
    wk::TaskDialog dialog;
    dialog.SetWindowTitle(Text("ProgressDialog.RenameTabDlg", "Rename tab"));
    dialog.SetCommonButtons(wk::TDCBF_OK_BUTTON | wk::TDCBF_CANCEL_BUTTON);
    dialog.ShowInputBox(true);
    dialog.SetInputBoxText(caption);
    if (dialog.DoModal(wk::AfxGetMainWnd()) != wk::IDOK)
        return;
    // Without a line break the search yields npos, the largest value, so the minimum falls to
    // kMaxTabCaption. "Speed", a line break and "fast" become "Speed".
    std::string text = dialog.GetInputBoxText();
    // A tab caption is one short line.
    text = text.substr(0, std::min(text.find_first_of("\r\n"), kMaxTabCaption));
    // Typing the parameter's own caption counts as having no user name, the same as an empty box,
    // so the name is cleared rather than stored as a copy.
    if (text.empty() || text == p->GetCaption())
        text.clear();
    const std::string shown = text.empty() ? p->GetCaption() : text;
    // An undo step is taken just when the displayed name really changes and the object is still in
    // its container. It has to come before SetUserName, or it would record the new name.
    if (shown != p->GetDisplayName())
        if (CBaseObject* object = m_Object.Get())
            if (auto* container = dynamic_cast<CDiagramEntityContainer*>(object->GetContainer());
                container && container->IndexOf(object) >= 0)
                container->Snapshot();
    p->SetUserName(text.empty() ? nullptr : text.c_str());
    m_pHost->SetTabCaption(starred ? shown + "*" : shown);
}

// Applies a gallery template to the edited parameter. It returns false without a parameter or
// object, for an id outside both template ranges, when the curve isn't applied and when the dialog
// isn't accepted.
bool CParameterSettings::ApplyKeyTemplate(UINT id, bool recordUndo) {
    CBaseParameter* p = GetParameter();
    CBaseObject* object = m_Object.Get();
    const bool curve = id >= kFirstCurveTemplate && id <= kLastCurveTemplate;
    if (!p || !object || (!curve && (id < kFirstKeyTemplate || id > kLastKeyTemplate)))
        return false;
    IKeyTemplateDialogs* dialogs = TemplateDialogs();
    // Removing the points is left to the ordinary command, so recordUndo has no influence here and
    // the refresh at the end is skipped.
    if (id == kKeyTemplateRemoveAll) {
        RunCommand(kCmdRemoveAllPoints);
        return true;
    }
    // The beat dialog is made on first use and kept in m_pBeatDialog, so choosing the template
    // again shows the same dialog.
    if (id == kKeyTemplateBeat) {
        if (m_pBeatDialog)
            m_pBeatDialog->Show();
        else if (dialogs && (m_pBeatDialog = dialogs->MakeBeatDialog(*this, object)))
            m_pBeatDialog->Show();
        return true;
    }
    // The cast gives null when the object sits in another kind of container or in none; the
    // template is then applied without an undo step.
    auto* container = dynamic_cast<CDiagramEntityContainer*>(object->GetContainer());
    if (curve) {
        // The undo step holds the keys as they were: the parameter as it was is put back for the
        // snapshot and the template's keys after it. An index beyond the application's collection
        // does nothing, the undo stack included.
        const std::unique_ptr<CBaseParameter> before =
            recordUndo && container ? p->Clone() : nullptr;
        const std::optional<int> mode =
            dialogs ? dialogs->ApplyCurveTemplate(int(id - kFirstCurveTemplate), p) : std::nullopt;
        // Leaving here, before the snapshot, is what keeps the undo stack unchanged when no curve
        // was applied.
        if (!mode)
            return false;
        if (before) {
            // The template's result is cloned first, because putting the old keys back for the
            // snapshot overwrites it in the parameter.
            const std::unique_ptr<CBaseParameter> applied = p->Clone();
            before->CopyFrom(p, 0);
            p->RecalcCurves();
            container->Snapshot(CUndoInfo("Undo changes to control points", 0, object));
            applied->CopyFrom(p, 0);
        }
        // The mode is set after the snapshot, so the undo step doesn't take in this change.
        if (*mode != p->GetChangingMode())
            p->SetChangingModeQuiet(*mode);
    } else {
        // Remembered so that the failure path discards a snapshot just when this call took one;
        // otherwise it would remove an earlier step of the user's.
        const bool recorded = recordUndo && container;
        if (recorded)
            container->Snapshot(CUndoInfo("Undo changes to control points", 0, object));
        // The parameters are kept, not the whole object: a copy of the object would make new
        // parameters and leave the open pages on the old ones.
        std::vector<std::unique_ptr<CBaseParameter>> kept;
        // An empty slot gets a null placeholder, so that an index in the kept list means the same
        // parameter as in the object's list.
        for (const auto& parameter : object->GetParameters())
            kept.push_back(parameter ? parameter->Clone() : nullptr);
        // An ordinary shape is kind 0 with its distance from the "remove all" id as number: the id
        // three above it gives number 3. The two special templates below replace both values.
        int kind = 0, number = int(id - kKeyTemplateRemoveAll); // 1..6 the shapes
        if (id == kKeyTemplateFadingSine)
            kind = 1, number = 8;
        else if (id == kKeyTemplateTelemetry)
            kind = 2, number = 0;
        // With no dialogs installed this is false, just as when the dialog reports failure, and
        // the same undoing follows.
        const bool ok = dialogs && dialogs->RunTemplateDialog(kind, number, *this, object);
        if (!ok) {
            if (recorded)
                container->DiscardLastSnapshot();
            // The list is fetched again after the dialog and walked to the shorter of the two
            // lengths, so a changed number of parameters can't lead past either end. Pairs with a
            // null side are skipped.
            auto& now = object->GetParameters();
            for (std::size_t i = 0; i < kept.size() && i < now.size(); ++i)
                if (kept[i] && now[i]) {
                    kept[i]->CopyFrom(now[i].get(), 0);
                    now[i]->RecalcCurves();
                }
            // The page is refreshed on failure too, since the curve may still show keys from while
            // the dialog ran.
            OnSplineChanged();
            m_Curve.Redraw();
            return false;
        }
        if (container)
            container->SetModified(1);
    }
    // Curve and dialog templates meet here: the curves are recalculated first, so that the redraw,
    // the status bar and the command bars work from the new keys.
    p->RecalcCurves();
    object->InvalidateRootWaveforms(1);
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
    UpdateStatusBar();
    RefreshCommandBars(true, true);
    return true;
}

} // namespace qc::ui
