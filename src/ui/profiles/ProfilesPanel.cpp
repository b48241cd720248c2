/*
 * Shows a list of encoding profiles sorted into named groups and lets the user edit, move, add and
 * delete them inside a modal dialog. CProfilesEditor is the outer window; it creates
 * CProfilesPanel as a child, which hosts one settings page chosen by output format. The profile
 * manager owns the groups and the current group and profile, while tree rows and combo entries
 * carry only raw pointers to them. Handlers therefore change the manager's lists first and then
 * call FillProfiles to rebuild the controls. Two flags, m_bUpdating and m_bTreeNotify, keep the
 * panel's own writes to its controls from being taken for user input.
 */
#include <algorithm>
#include <cstdio>

#include "media/convert/StreamInfo.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/profiles/ProfilesEditor.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/UiDetails.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::ui {

using profiles::ProfileGroupItem;
using profiles::ProfileItem;

namespace {

// Group given to a copied profile when no group is current at the time of adding.
const char* const kCommonGroup = "Common";

// Groups and profiles keep their tree row as a plain void pointer; this turns it back into a
// handle for the tree calls.
wk::HTREEITEM TreeItem(void* item) {
    return reinterpret_cast<wk::HTREEITEM>(item);
}

// Lays out the panel as a child window. The numeric ids of the labels are repeated in
// OnInitDialog, where their resizing is set, so a changed id must be changed there too.
wk::DialogTemplate PanelTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{477, 366};
    t.style = wk::WS_CHILD;
    // No sort style is given: UpdateSelection uses a group's index as its combo index, so the
    // entries have to stay in the order in which FillProfiles adds them.
    const DWORD list = wk::CBS_DROPDOWN | wk::WS_VSCROLL | wk::WS_TABSTOP;
    t.items = {
        dlg::Label(IDC_PP_TITLE, "PC", RECT{7, 4, 470, 16}, wk::SS_CENTER),
        dlg::Label(1220, "Profiles:", RECT{7, 19, 120, 27}),
        dlg::Item(IDC_PP_TREE, wk::kTreeViewClass, RECT{7, 29, 448, 112},
                  wk::WS_BORDER | wk::WS_TABSTOP),
        dlg::Button(IDC_PP_UP, "Up", RECT{452, 29, 470, 47}),
        dlg::Button(IDC_PP_DOWN, "Down", RECT{452, 94, 470, 112}),
        dlg::Label(1221, "Profile filter:", RECT{7, 118, 70, 128}),
        dlg::Item(IDC_PP_GROUP, wk::kComboBoxClass, RECT{72, 116, 380, 129}, list),
        dlg::Button(IDC_PP_DEFAULTS, "Restore defaults", RECT{384, 116, 470, 130}),
        dlg::Label(1215, "Profile name:", RECT{7, 134, 70, 144}),
        dlg::EditBox(IDC_PP_NAME, RECT{72, 132, 470, 145}),
        dlg::Label(1223, "Description:", RECT{7, 150, 70, 160}),
        dlg::EditBox(IDC_PP_DESCRIPTION, RECT{72, 148, 470, 161}),
        dlg::Label(1222, "Profiles count:", RECT{7, 351, 58, 361}),
        dlg::EditBox(IDC_PP_COUNT, RECT{59, 349, 84, 362}, wk::ES_READONLY | 0x1 /* centred */),
        dlg::Button(IDC_PP_ADD, "Add profile", RECT{87, 348, 136, 363}),
        dlg::Button(IDC_PP_INSERT, "Insert profile", RECT{138, 348, 188, 363}),
        dlg::Button(IDC_PP_DELETE, "Delete profile", RECT{190, 348, 240, 363}),
        dlg::Button(IDC_PP_SAVE, "Save profiles", RECT{244, 348, 294, 363}),
        dlg::Button(IDC_PP_RESTORE, "Restore profiles", RECT{296, 348, 350, 363}),
        dlg::Button(IDC_PP_APPLY, "Apply profile", RECT{353, 348, 423, 363}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{427, 348, 470, 363}),
    };
    return t;
}

// A bare popup frame with no controls of its own; what it shows is the panel created in
// CProfilesEditor::OnInitDialog.
wk::DialogTemplate EditorTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{476, 370};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    return t;
}

std::string ProfilePosition(int position, int total) {
    // Two 32-bit integers take at most 11 characters each, so with the slash and the terminator 24
    // bytes are enough.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d", position, total);
    return buf;
}

// Cuts blanks from both ends and keeps those inside. For two spaces, "A b" and one space, the
// first kept index is 2 and the last is 4, so 4 - 2 + 1 = 3 characters are returned.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text made only of blanks ends here; going on would call substr with npos as its start, which
    // throws.
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Group names reach the tree and the profile file: control characters are dropped.
std::string CleanName(const std::string& s) {
    // The loop reads unsigned bytes so that values from 0x80 up, as in UTF-8 text, pass the test
    // against 0x20; as signed chars they would be negative and lost. A control character is
    // removed, not replaced by a space: "A", tab, "B" becomes "AB". Trimming comes last, so blanks
    // laid bare at the ends by the removal go too.
    std::string out;
    for (unsigned char c : s)
        if (c >= 0x20 && c != 0x7F)
            out += char(c);
    return Trim(out);
}

} // namespace

// Lets go of each item's document before the items and groups themselves are destroyed. Empty
// group and item pointers are tolerated here, unlike in DeleteProfileGroup.
void ClearProfileGroups(ProfileGroupList& groups) {
    for (auto& group : groups) {
        if (!group)
            continue;
        for (auto& item : group->items)
            if (item)
                item->document = {};
        group->items.clear();
    }
    groups.clear();
}

// An index out of range, including the -1 that GroupIndex gives for an unknown group, is ignored.
// The items must all be non-null, because each one is dereferenced. Pointers to the group and its
// items are dead afterwards, so the caller has to set the current group and profile anew.
void DeleteProfileGroup(int index, ProfileGroupList& groups) {
    if (index < 0 || index >= int(groups.size()))
        return;
    for (auto& item : groups[std::size_t(index)]->items)
        item->document = {};
    groups.erase(groups.begin() + index);
}

// Makes a copy that can be edited without touching the source: the bag is copied first, then the
// format object of each video and audio stream entry is cloned. Returns an empty reference for a
// null source or when a copy or clone fails; the add and insert handlers then ask the manager for
// a new profile instead.
media::Ref<media::IPropertyBag> CopyProfileDocument(media::IPropertyBag* source) {
    if (!source)
        return {};
    media::Ref<media::IPropertyBag> copy;
    if (FAILED(media::create(media::CLSID_PropertyDocument, copy)) || !copy ||
        FAILED(copy->CopyFrom(*source)))
        return {};
    // The stream formats are objects shared by reference: each gets its own copy.
    for (const char* list : {kVideoStreamInfo, kAudioStreamInfo}) {
        const int n = copy->GetCount(list);
        for (int i = 0; i < n; ++i) {
            media::Ref<media::IPropertyBag> entry;
            // An entry that can't be read, or below one without a format object, stays as CopyFrom
            // left it; that does not fail the whole copy.
            if (FAILED(copy->GetChild(list, i, 1, entry)) || !entry)
                continue;
            media::Value value;
            if (FAILED(entry->Get(media::keys::AVFormat, 0, value)) || !value.AsObject())
                continue;
            media::Ref<media::Object> clone = media::CloneFormat(value.AsObject().Get());
            // Giving up here keeps a half-separated copy, with a format still shared with the
            // source, from reaching the caller.
            if (!clone)
                return {};
            // The clone goes into a new bag that then takes the entry's place at index i, so the
            // entry obtained from the list is itself never written to.
            media::Ref<media::IPropertyBag> fresh;
            if (FAILED(media::create(media::CLSID_PropertyDocument, fresh)) || !fresh ||
                FAILED(fresh->CopyFrom(*entry)))
                return {};
            fresh->Put(media::keys::AVFormat, 0, media::Value(clone));
            copy->SetChild(list, i, fresh.Get(), media::kChildElement);
        }
    }
    return copy;
}

// ---- The panel

WK_BEGIN_MESSAGE_MAP(CProfilesPanel, wk::Dialog)
WK_ON_NOTIFY(wk::TVN_SELCHANGED, IDC_PP_TREE, OnTvnSelchangedProfiles)
WK_ON_CONTROL(wk::CBN_EDITCHANGE, IDC_PP_GROUP, OnCbnEditchangeFilter)
WK_ON_CBN_SELCHANGE(IDC_PP_GROUP, OnCbnSelchangeFilter)
WK_ON_CONTROL(wk::CBN_KILLFOCUS, IDC_PP_GROUP, OnCbnKillfocusFilter)
WK_ON_EN_CHANGE(IDC_PP_NAME, OnEnChangeName)
WK_ON_EN_CHANGE(IDC_PP_DESCRIPTION, OnEnChangeDescription)
WK_ON_BN_CLICKED(IDC_PP_SAVE, OnBnClickedSaveProfiles)
WK_ON_BN_CLICKED(IDC_PP_RESTORE, OnBnClickedRestoreProfiles)
WK_ON_BN_CLICKED(IDC_PP_DEFAULTS, OnBnClickedRestoreDefaults)
WK_ON_BN_CLICKED(IDC_PP_ADD, OnBnClickedAddProfile)
WK_ON_BN_CLICKED(IDC_PP_INSERT, OnBnClickedInsertProfile)
WK_ON_BN_CLICKED(IDC_PP_DELETE, OnBnClickedDeleteProfile)
WK_ON_BN_CLICKED(IDC_PP_UP, OnBnClickedMoveUp)
WK_ON_BN_CLICKED(IDC_PP_DOWN, OnBnClickedMoveDown)
WK_ON_BN_CLICKED(IDC_PP_APPLY, OnBnClickedApplyProfile)
WK_END_MESSAGE_MAP()

CProfilesPanel::CProfilesPanel() : wk::Dialog(IDD_PROFILES_PANEL) {
    // The template has to be known under this id before CreatePanel calls Create with it.
    dlg::EnsureTemplate(IDD_PROFILES_PANEL, PanelTemplate);
}

CProfilesPanel::~CProfilesPanel() = default;

// Takes its owner and manager from the host, so those must be set on the host beforehand. Returns
// FALSE without a manager or when the window can't be created. The controls are still empty on
// return; the host fills them with FillProfiles.
BOOL CProfilesPanel::CreatePanel(CProfilesEditor* host) {
    m_pHost = host;
    m_pOwner = host ? host->m_pOwner : nullptr;
    m_pManager = host ? host->m_pProfileManager : nullptr;
    if (!m_pManager)
        return FALSE;
    // Builds the groups that FillProfiles will list, before there is a window to show them.
    m_pManager->BuildProfileGroups();
    if (!Create(IDD_PROFILES_PANEL, host))
        return FALSE;
    ShowWindow(wk::SW_SHOW);
    const int type = m_pManager->GetOutputFormatType();
    // The three pages are members of the panel, so m_pPage only points at one of them and is never
    // deleted. Formats without a case of their own get the AVI page.
    m_pPage = type == profiles::kOutputFormatWMV ? static_cast<CProfilePage*>(&m_WMPage)
              : type == 6                        ? static_cast<CProfilePage*>(&m_RMPage)
                                                 : static_cast<CProfilePage*>(&m_AVIPage);
    // A page that fails to initialize is dropped but the panel stays usable: the other methods
    // test m_pPage before using it.
    if (!m_pPage->Initialize(this, m_pManager, type))
        m_pPage = nullptr;
    return TRUE;
}

BOOL CProfilesPanel::OnInitDialog() {
    // The flag is handed to the guard before the controls are attached and set up, since the
    // change handlers do nothing while it is true.
    dlg::Busy busy(m_bUpdating);
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_PP_TREE, m_Tree);
    wk::DDX_Control(&dx, IDC_PP_GROUP, m_cmbGroup);
    wk::DDX_Control(&dx, IDC_PP_UP, m_btnUp);
    wk::DDX_Control(&dx, IDC_PP_DOWN, m_btnDown);
    wk::DDX_Control(&dx, IDC_PP_APPLY, m_btnApply);
    // The move buttons show their pictures, their words as tips.
    for (CXTPButtonEx* b : {&m_btnUp, &m_btnDown}) {
        b->SetFlatStyle(TRUE);
        MoveCaptionToTooltip(b);
    }
    m_btnUp.SetSvgIcon(SIZE{0, 0}, "SIGNUP_SVG");
    m_btnDown.SetSvgIcon(SIZE{0, 0}, "SIGNDOWN_SVG");
    m_btnApply.SetSvgIcon(SIZE{0, 0},
                          "APPLYSVG" + settings::GetThemeSuffix(settings::GetAppParams().IconSet));
    const gfx::Font dialogFont = GetFont();
    ApplyBoldFont(&m_btnApply, m_ApplyFont, &dialogFont);
    // The title: Tahoma, semi-bold, 18 pixels at 96 dots per inch.
    gfx::Font title;
    title.face = "Tahoma";
    title.weight = 600;
    title.height = -wk::ScaleY(18);
    if (wk::Wnd* t = GetDlgItem(IDC_PP_TITLE))
        t->SetFont(title);
    SetResize(IDC_PP_TITLE, 0, 0, 1, 0);
    SetResize(IDC_PP_TREE, 0, 0, 1, 1);
    SetResize(IDC_PP_UP, 1, 0, 1, 0);
    SetResize(IDC_PP_DOWN, 1, 1, 1, 1);
    for (UINT id : {1221u, 1215u, 1223u, 1222u, UINT(IDC_PP_COUNT), UINT(IDC_PP_ADD),
                    UINT(IDC_PP_INSERT), UINT(IDC_PP_DELETE)})
        SetResize(id, 0, 1, 0, 1);
    for (UINT id : {UINT(IDC_PP_GROUP), UINT(IDC_PP_NAME), UINT(IDC_PP_DESCRIPTION)})
        SetResize(id, 0, 1, 1, 1);
    for (UINT id : {UINT(IDC_PP_DEFAULTS), UINT(IDC_PP_SAVE), UINT(IDC_PP_RESTORE),
                    UINT(IDC_PP_APPLY), UINT(wk::IDCANCEL)})
        SetResize(id, 1, 1, 1, 1);
    return TRUE;
}

// Finds a group by comparing addresses and never dereferences the argument, so it can also test
// whether a pointer taken from a control still belongs to the list. Gives -1 for a group that
// isn't there. The result doubles as the group's index in the combo box.
int CProfilesPanel::GroupIndex(const ProfileGroupItem* group) const {
    if (!m_pManager)
        return -1;
    auto& groups = m_pManager->m_ProfileGroups;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].get() == group)
            return int(i);
    return -1;
}

// Rebuilds the combo box and the tree from the manager's groups, then selects the current group or
// profile again. It has to run after groups or items are added, removed or reordered, because the
// rows hold raw pointers and would otherwise show or point to what is gone. With showPage it also
// sets the title and fills and shows the settings page, which the editor asks for once at opening.
void CProfilesPanel::FillProfiles(bool showPage) {
    if (!m_pManager)
        return;
    m_bUpdating = true;
    m_cmbGroup.ResetContent();
    SetDlgItemText(IDC_PP_NAME, "");
    SetDlgItemText(IDC_PP_DESCRIPTION, "");
    SetDlgItemText(IDC_PP_COUNT, "0/0");
    // Deleting and inserting rows can move the tree's selection; with notifications on, the
    // selection handler would overwrite the current group and profile that are to be restored
    // below.
    m_bTreeNotify = false;
    m_Tree.DeleteAllItems();
    for (auto& group : m_pManager->m_ProfileGroups) {
        const int at = m_cmbGroup.AddString(group->name);
        m_cmbGroup.SetItemData(at, LPARAM(group.get()));
        wk::HTREEITEM root = m_Tree.InsertItem(group->name);
        m_Tree.SetItemBold(root, true);
        m_Tree.SetItemData(root, LPARAM(group.get()));
        // The row is remembered in the model as well, so that later renames and selections can
        // reach it without searching the tree.
        group->treeItem = reinterpret_cast<void*>(root);
        for (auto& item : group->items) {
            wk::HTREEITEM child = m_Tree.InsertItem(item->name, root);
            m_Tree.SetItemData(child, LPARAM(item.get()));
            item->treeItem = reinterpret_cast<void*>(child);
        }
        m_Tree.Expand(root, true);
    }
    m_bTreeNotify = true;
    if (showPage) {
        const int group = m_pManager->m_nGroup;
        if (group >= 0 && group < profiles::kDeviceGroupCount) {
            const auto& row = profiles::DeviceGroupTable[std::size_t(group)];
            SetDlgItemText(IDC_PP_TITLE, dlg::Str(UINT(20000 + row.titleId), row.title));
        }
        if (m_pPage) {
            m_pPage->FillLists();
            m_pPage->ShowWindow(wk::SW_SHOW);
        }
    }
    UpdateSelection(true);
    m_bUpdating = false;
}

// Carries the manager's current group and profile over to the combo box, the edit boxes, the
// counter and the page. The tree is left alone when selectInTree is false, as in the call from the
// tree's own handler, where the row is already selected. With only a group current, the counter
// and the page are not touched.
void CProfilesPanel::UpdateSelection(bool selectInTree) {
    if (!m_pManager)
        return;
    // The earlier value is put back at the end because FillProfiles calls this while its own
    // update is still running; clearing the flag outright would end that protection early.
    const bool was = m_bUpdating;
    m_bUpdating = true;
    ProfileGroupItem* group = m_pManager->m_pCurrentGroup;
    ProfileItem* profile = m_pManager->m_pCurrentProfile;
    if (profile && group) {
        const int gi = GroupIndex(group);
        m_cmbGroup.SetCurSel(gi < 0 ? 0 : gi);
        SetDlgItemText(IDC_PP_NAME, profile->name);
        SetDlgItemText(IDC_PP_DESCRIPTION, profile->description);
        // The position counts through all groups, not within one. With groups of 2 and 3 profiles
        // and the second profile of the second group current, total is 4 at the match and 5 at the
        // end, so the box reads "4/5".
        int position = 0, total = 0;
        for (auto& g : m_pManager->m_ProfileGroups)
            for (auto& item : g->items) {
                ++total;
                if (item.get() == profile)
                    position = total;
            }
        SetDlgItemText(IDC_PP_COUNT, ProfilePosition(position, total));
        if (selectInTree) {
            m_bTreeNotify = false;
            m_Tree.SelectItem(TreeItem(profile->treeItem));
            m_bTreeNotify = true;
        }
        if (m_pPage)
            m_pPage->UpdateSelection();
    } else if (group) {
        const int gi = GroupIndex(group);
        m_cmbGroup.SetCurSel(gi < 0 ? 0 : gi);
        if (selectInTree) {
            m_bTreeNotify = false;
            m_Tree.SelectItem(TreeItem(group->treeItem));
            m_bTreeNotify = true;
        }
    }
    m_bUpdating = was;
}

// Hands out the live document, not a copy, so changes made through it change the profile. When a
// group row is selected, its first profile stands in; an empty group or no selection gives an
// empty reference.
media::Ref<media::IPropertyBag> CProfilesPanel::GetProfileConfig() const {
    if (!m_pManager)
        return {};
    if (ProfileItem* p = m_pManager->m_pCurrentProfile)
        return p->document;
    if (ProfileGroupItem* g = m_pManager->m_pCurrentGroup)
        if (!g->items.empty())
            return g->items.front()->document;
    return {};
}

// Uses the same choice as GetProfileConfig, the current profile or else the first of the current
// group, so that a document read there is written back to the same profile by SetProfileConfig.
// The two must be changed together.
ProfileItem* CProfilesPanel::GetEditedProfile() const {
    if (!m_pManager)
        return nullptr;
    ProfileItem* p = m_pManager->m_pCurrentProfile;
    if (!p)
        if (ProfileGroupItem* g = m_pManager->m_pCurrentGroup)
            if (!g->items.empty())
                p = g->items.front().get();
    return p;
}

// Replaces the profile's reference with the given document; without a profile to edit, the call
// does nothing.
void CProfilesPanel::SetProfileConfig(media::IPropertyBag* document) {
    if (ProfileItem* p = GetEditedProfile())
        p->document = media::Ref<media::IPropertyBag>(document);
}

// Lets a profile's name and description follow a change of its settings. The new texts are worked
// out by TextsAfterEdit from the made texts, the document and the present texts; here they are
// stored in the item and shown, while the document is not written. Nothing happens if made holds
// neither text or if both results equal what is there.
void CProfilesPanel::FollowEdit(ProfileItem& profile, const profiles::MadeTexts& made) {
    if (!profile.document || (!made.name && !made.description))
        return;
    const profiles::ProfileTexts texts =
        profiles::TextsAfterEdit(made, *profile.document, profile.name, profile.description);
    if (texts.name == profile.name && texts.description == profile.description)
        return;
    profile.name = texts.name;
    profile.description = texts.description;
    if (profile.treeItem)
        m_Tree.SetItemText(TreeItem(profile.treeItem), profile.name);
    // The edit boxes belong to the current profile, so a change to another one only updates its
    // tree label. The flag keeps OnEnChangeName and OnEnChangeDescription from treating these
    // writes as typing.
    if (m_pManager && m_pManager->m_pCurrentProfile == &profile) {
        const bool was = m_bUpdating;
        m_bUpdating = true;
        SetDlgItemText(IDC_PP_NAME, profile.name);
        SetDlgItemText(IDC_PP_DESCRIPTION, profile.description);
        m_bUpdating = was;
    }
}

// Makes the selected row the current one. The tree has two levels: a row without a parent is a
// group, and one with a parent is a profile whose group is the parent's item data. For a group row
// the current profile becomes null, which is how the other handlers know that they act on the
// whole group, and the name, description and page are disabled.
void CProfilesPanel::OnTvnSelchangedProfiles(wk::NMHDR*, LRESULT* result) {
    if (result)
        *result = 0;
    if (m_bUpdating || !m_bTreeNotify || !m_pManager)
        return;
    // Raised only past the guards, so selection changes made by the panel itself are not counted.
    ++m_nHandlerActions;
    wk::HTREEITEM item = m_Tree.GetSelectedItem();
    if (!item)
        return;
    wk::HTREEITEM parent = m_Tree.GetParentItem(item);
    const bool profile = parent != 0;
    if (m_pPage)
        m_pPage->EnableWindow(profile);
    dlg::Enable(*this, IDC_PP_NAME, profile);
    dlg::Enable(*this, IDC_PP_DESCRIPTION, profile);
    if (profile) {
        m_pManager->m_pCurrentGroup =
            reinterpret_cast<ProfileGroupItem*>(m_Tree.GetItemData(parent));
        m_pManager->m_pCurrentProfile = reinterpret_cast<ProfileItem*>(m_Tree.GetItemData(item));
    } else {
        m_pManager->m_pCurrentGroup = reinterpret_cast<ProfileGroupItem*>(m_Tree.GetItemData(item));
        m_pManager->m_pCurrentProfile = nullptr;
        m_bUpdating = true;
        SetDlgItemText(IDC_PP_NAME, "");
        SetDlgItemText(IDC_PP_DESCRIPTION, "");
        m_bUpdating = false;
    }
    UpdateSelection(false);
}

// Stores the text at each change, in the item only, and keeps the tree label in step without a
// refill, which would reset the box being typed in.
void CProfilesPanel::OnEnChangeName() {
    if (m_bUpdating || !m_pManager || !m_pManager->m_pCurrentProfile)
        return;
    ++m_nHandlerActions;
    ProfileItem* p = m_pManager->m_pCurrentProfile;
    p->name = GetDlgItemText(IDC_PP_NAME);
    m_Tree.SetItemText(TreeItem(p->treeItem), p->name);
}

void CProfilesPanel::OnEnChangeDescription() {
    if (m_bUpdating || !m_pManager || !m_pManager->m_pCurrentProfile)
        return;
    ++m_nHandlerActions;
    m_pManager->m_pCurrentProfile->description = GetDlgItemText(IDC_PP_DESCRIPTION);
}

// While a group is selected, shows the typed name on its tree row as a preview; group->name stays
// as it was until the box loses the focus. With a profile selected the tree is left alone, since
// the text then names the group to move the profile to. Tree notifications stay off until
// OnCbnKillfocusFilter turns them on again.
void CProfilesPanel::OnCbnEditchangeFilter() {
    if (m_bUpdating || !m_pManager)
        return;
    ++m_nHandlerActions;
    m_bTreeNotify = false;
    if (!m_pManager->m_pCurrentProfile && m_pManager->m_pCurrentGroup)
        m_Tree.SetItemText(TreeItem(m_pManager->m_pCurrentGroup->treeItem),
                           m_cmbGroup.GetWindowText());
}

// Moves the current profile to the end of another group and makes that group current. The caller
// must have checked the manager and pass a non-null target. The profile object itself doesn't move
// in memory, so m_pCurrentProfile stays valid.
void CProfilesPanel::MoveProfileTo(ProfileGroupItem* target) {
    ProfileGroupItem* from = m_pManager->m_pCurrentGroup;
    ProfileItem* profile = m_pManager->m_pCurrentProfile;
    if (!from || !profile || from == target)
        return;
    auto it = std::find_if(from->items.begin(), from->items.end(),
                           [&](auto& p) { return p.get() == profile; });
    if (it == from->items.end())
        return;
    // The iterator survives this push_back because target is a different group, as tested above.
    // What stays behind is an empty pointer, which the erase removes before anything can
    // dereference it.
    target->items.push_back(std::move(*it));
    from->items.erase(it);
    // A group that lost its last profile is removed. From here on from may be destroyed, so the
    // current group is set without using it again.
    if (from->items.empty())
        DeleteProfileGroup(GroupIndex(from), m_pManager->m_ProfileGroups);
    m_pManager->m_pCurrentGroup = target;
}

// Appends all profiles of the current group to target, keeping their order, removes the emptied
// group and makes target current. Needs a manager and a non-null target.
void CProfilesPanel::MergeCurrentGroupInto(ProfileGroupItem* target) {
    ProfileGroupItem* from = m_pManager->m_pCurrentGroup;
    if (!from || from == target)
        return;
    for (auto& item : from->items)
        target->items.push_back(std::move(item));
    // Moving out the items left empty pointers in the list; they must go first, because
    // DeleteProfileGroup dereferences each item it finds.
    from->items.clear();
    DeleteProfileGroup(GroupIndex(from), m_pManager->m_ProfileGroups);
    m_pManager->m_pCurrentGroup = target;
}

// Commits the typed group name once the box loses the focus. With a profile of group "A" selected
// and "B" typed, the profile moves to "B", which is created at the end of the list if it doesn't
// exist. With group "A" itself selected, it is renamed to "B", or merged into an existing "B" so
// that the two don't stand side by side.
void CProfilesPanel::OnCbnKillfocusFilter() {
    if (m_bUpdating || !m_pManager)
        return;
    ++m_nHandlerActions;
    m_bTreeNotify = true;
    const std::string text = CleanName(m_cmbGroup.GetWindowText());
    ProfileGroupItem* current = m_pManager->m_pCurrentGroup;
    if (!current || text == current->name)
        return;
    ProfileGroupItem* other = nullptr;
    for (auto& g : m_pManager->m_ProfileGroups)
        if (g.get() != current && g->name == text) {
            other = g.get();
            break;
        }
    if (m_pManager->m_pCurrentProfile) {
        if (!other) {
            // Growing the list may move the owning pointers but not the groups they point to, so
            // the current group's address remains good for MoveProfileTo.
            other = m_pManager->m_ProfileGroups.emplace_back(std::make_unique<ProfileGroupItem>())
                        .get();
            other->name = text;
        }
        MoveProfileTo(other);
    } else {
        current->name = text;
        if (other)
            MergeCurrentGroupInto(other);
    }
    FillProfiles(false);
}

// Picking an existing group acts at once, without waiting for the focus to leave: a selected group
// is merged into the picked one, a selected profile is moved there.
void CProfilesPanel::OnCbnSelchangeFilter() {
    if (m_bUpdating || !m_pManager)
        return;
    ++m_nHandlerActions;
    const int sel = m_cmbGroup.GetCurSel();
    if (sel < 0)
        return;
    auto* picked = reinterpret_cast<ProfileGroupItem*>(m_cmbGroup.GetItemData(sel));
    // The pointer comes from the control's item data, so it is looked up in the manager's list
    // before it is dereferenced.
    if (GroupIndex(picked) < 0)
        return;
    const std::string text = picked->name;
    ProfileGroupItem* current = m_pManager->m_pCurrentGroup;
    if (!m_pManager->m_pCurrentProfile && current) {
        // Needed even if the group picked is the current one: an earlier preview by
        // OnCbnEditchangeFilter may have left other text on the row.
        m_Tree.SetItemText(TreeItem(current->treeItem), text);
        if (picked != current) {
            MergeCurrentGroupInto(picked);
            FillProfiles(false);
        }
    } else if (m_pManager->m_pCurrentProfile && picked != current) {
        MoveProfileTo(picked);
        FillProfiles(false);
    }
    m_bUpdating = true;
    m_cmbGroup.SetWindowText(text);
    m_bUpdating = false;
}

// Adds a profile at the end of the current group and selects it. It starts as a copy of the
// current profile, or as a new one from the manager if there is none or it can't be copied.
// Without a current group, a group is made as well; OnBnClickedDeleteProfile relies on this when
// the last one is gone.
void CProfilesPanel::OnBnClickedAddProfile() {
    if (!m_pManager)
        return;
    ++m_nHandlerActions;
    // Read before the refill, which empties the combo box.
    const std::string text = CleanName(m_cmbGroup.GetWindowText());
    media::Ref<media::IPropertyBag> copy;
    if (ProfileItem* p = m_pManager->m_pCurrentProfile)
        copy = CopyProfileDocument(p->document.Get());
    auto item = std::make_unique<ProfileItem>();
    media::Ref<media::IPropertyBag> document;
    if (m_pManager->m_pCurrentGroup) {
        if (copy) {
            copy->PutString("ProfileGroup", 0, text);
            document = copy;
        } else {
            document = m_pManager->CreateProfile(&text);
        }
    } else {
        if (copy) {
            copy->PutString("ProfileGroup", 0, kCommonGroup);
            document = copy;
        } else {
            document = m_pManager->CreateProfile(nullptr);
        }
        // Tested before the group is created, so that a failure doesn't leave an empty group in
        // the list.
        if (!document) {
            QC_LOG_ERROR("CProfilesPanel::OnBnClickedAddProfile: no profile could be made");
            return;
        }
        m_pManager->m_pCurrentGroup =
            m_pManager->m_ProfileGroups.emplace_back(std::make_unique<ProfileGroupItem>()).get();
    }
    if (!document) {
        QC_LOG_ERROR("CProfilesPanel::OnBnClickedAddProfile: no profile could be made");
        return;
    }
    item->document = document;
    // Name and description are read from the new document, not taken from the source item, whose
    // own texts may have been edited since.
    item->name = document->GetString("ProfileName", 0, "");
    item->description = document->GetString("ProfileDescription", 0, "");
    ProfileGroupItem* group = m_pManager->m_pCurrentGroup;
    // The group takes the name stored in the document and keeps its present one if the document
    // has none.
    group->name = document->GetString("ProfileGroup", 0, group->name);
    // Must come before the item is moved into the list; afterwards the local pointer is empty and
    // would give null.
    m_pManager->m_pCurrentProfile = item.get();
    group->items.push_back(std::move(item));
    FillProfiles(false);
}

// Works like adding, but puts the new profile directly before the current one and selects it. With
// no profile selected there is no place to insert at, so the click is passed on to the add
// handler.
void CProfilesPanel::OnBnClickedInsertProfile() {
    if (!m_pManager)
        return;
    ProfileItem* current = m_pManager->m_pCurrentProfile;
    ProfileGroupItem* group = m_pManager->m_pCurrentGroup;
    if (!current || !group) {
        OnBnClickedAddProfile();
        return;
    }
    // Counted only after the hand-over above, since the add handler counts the click itself.
    ++m_nHandlerActions;
    const std::string text = CleanName(m_cmbGroup.GetWindowText());
    media::Ref<media::IPropertyBag> document = CopyProfileDocument(current->document.Get());
    if (document)
        document->PutString("ProfileGroup", 0, text);
    else
        document = m_pManager->CreateProfile(&text);
    if (!document) {
        QC_LOG_ERROR("CProfilesPanel::OnBnClickedInsertProfile: no profile could be made");
        return;
    }
    auto item = std::make_unique<ProfileItem>();
    item->document = document;
    item->name = document->GetString("ProfileName", 0, "");
    item->description = document->GetString("ProfileDescription", 0, "");
    auto it = std::find_if(group->items.begin(), group->items.end(),
                           [&](auto& p) { return p.get() == current; });
    m_pManager->m_pCurrentProfile = item.get();
    group->items.insert(it, std::move(item));
    FillProfiles(false);
}

// Deletes the current profile, or the whole group if a group row is selected. A group whose last
// profile goes is removed too, and a neighbour becomes current.
void CProfilesPanel::OnBnClickedDeleteProfile() {
    if (!m_pManager)
        return;
    ++m_nHandlerActions;
    auto& groups = m_pManager->m_ProfileGroups;
    ProfileGroupItem* group = m_pManager->m_pCurrentGroup;
    const int gi = GroupIndex(group);
    if (gi >= 0) {
        bool dropGroup = !m_pManager->m_pCurrentProfile;
        if (ProfileItem* p = m_pManager->m_pCurrentProfile) {
            auto it = std::find_if(group->items.begin(), group->items.end(),
                                   [&](auto& q) { return q.get() == p; });
            if (it != group->items.end()) {
                const auto at = it - group->items.begin();
                (*it)->document = {};
                group->items.erase(it);
                // The profile that slid into the gap is selected, or the last one if the end was
                // deleted. From A, B, C, deleting B at 1 leaves two items and 1 < 2, so C is
                // chosen; deleting C at 2 leads to the last item, B.
                m_pManager->m_pCurrentProfile = group->items.empty() ? nullptr
                                                : at < std::ptrdiff_t(group->items.size())
                                                    ? group->items[std::size_t(at)].get()
                                                    : group->items.back().get();
            }
            dropGroup = group->items.empty();
        }
        if (dropGroup) {
            DeleteProfileGroup(gi, groups);
            m_pManager->m_pCurrentProfile = nullptr;
            // Groups follow the same rule: the one now at the old index, or else the last. The
            // profile is set to null first, so the group row itself gets selected.
            m_pManager->m_pCurrentGroup = groups.empty()            ? nullptr
                                          : gi < int(groups.size()) ? groups[std::size_t(gi)].get()
                                                                    : groups.back().get();
        }
    }
    if (m_pManager->m_pCurrentGroup) {
        FillProfiles(false);
        return;
    }
    // The list never stays empty.
    OnBnClickedAddProfile();
}

// Swaps the current profile with its neighbour in the same group, or the current group with the
// neighbouring group, by a step of -1 or 1. A profile never crosses into another group this way.
// Only owning pointers are swapped, so the current pointers stay valid and the refill selects the
// moved row again.
void CProfilesPanel::Move(int step) {
    if (!m_pManager || !m_Tree.GetSelectedItem())
        return;
    ++m_nHandlerActions;
    ProfileGroupItem* group = m_pManager->m_pCurrentGroup;
    if (!group)
        return;
    auto swapIn = [step](auto& list, std::size_t at) {
        // Computed as a signed value so that a step up from index 0 gives -1 and is refused,
        // instead of wrapping to a huge index.
        const std::ptrdiff_t to = std::ptrdiff_t(at) + step;
        if (to < 0 || to >= std::ptrdiff_t(list.size()))
            return false;
        std::swap(list[at], list[std::size_t(to)]);
        return true;
    };
    bool moved = false;
    if (ProfileItem* p = m_pManager->m_pCurrentProfile) {
        for (std::size_t i = 0; i < group->items.size(); ++i)
            if (group->items[i].get() == p) {
                moved = swapIn(group->items, i);
                break;
            }
    } else {
        const int gi = GroupIndex(group);
        if (gi >= 0)
            moved = swapIn(m_pManager->m_ProfileGroups, std::size_t(gi));
    }
    if (moved)
        FillProfiles(false);
}

void CProfilesPanel::OnBnClickedMoveUp() {
    Move(-1);
}
void CProfilesPanel::OnBnClickedMoveDown() {
    Move(1);
}

// Tells the user what the manager altered in the profile, one bullet for each change, and stays
// silent if there was none. The callers must have tested m_pManager.
void CProfilesPanel::ReportWriterChanges() {
    const std::vector<std::string> changes = m_pManager->TakeWriterChanges();
    if (changes.empty())
        return;
    std::string text = "The profile now asks for what this format can be written with:";
    for (const std::string& change : changes)
        text += "\n\u2022 " + change;
    TaskMessageBoxSimple(nullptr, text, dlg::Str(20001, "Information"),
                         0x301 /* information icon, OK */, this);
}

void CProfilesPanel::OnBnClickedSaveProfiles() {
    if (!m_pManager)
        return;
    ++m_nHandlerActions;
    // As a click on the button does: a field of the page that has the focus stores its value.
    if (wk::Wnd* save = GetDlgItem(IDC_PP_SAVE))
        save->SetFocus();
    // The focus has to move before this call: it makes the combo box commit a typed group name,
    // and the edited groups must be complete when they are applied and then saved.
    m_pManager->ApplyProfileGroups();
    m_pManager->SaveProfiles();
    FillProfiles(false);
    ReportWriterChanges();
}

void CProfilesPanel::OnBnClickedRestoreProfiles() {
    if (!m_pManager)
        return;
    ++m_nHandlerActions;
    m_pManager->RestoreProfiles();
    // The groups are built again from the restored profiles, and the refill then replaces the rows
    // that pointed to the former groups.
    m_pManager->BuildProfileGroups();
    FillProfiles(false);
}

void CProfilesPanel::OnBnClickedRestoreDefaults() {
    if (!m_pManager)
        return;
    ++m_nHandlerActions;
    const INT_PTR answer = TaskMessageBoxSimple(
        nullptr,
        dlg::Str(23090, "All your created profiles will be deleted. Are you sure "
                        "you want to restore default profiles?"),
        dlg::Str(20002, "Confirmation"), 0x106 /* warning, Yes and No */, this);
    // An answer other than Yes, including closing the box, leaves the profiles as they are.
    if (answer != wk::IDYES)
        return;
    m_pManager->RestoreDefaultProfiles();
    // The index is reset before the groups are built, as the old one referred to the list just
    // replaced.
    m_pManager->SetProfileIndex(0);
    m_pManager->BuildProfileGroups();
    FillProfiles(false);
}

// Applies the groups and closes the whole dialog with IDOK. It does not call SaveProfiles itself.
// The report comes before EndDialog because its message box uses this panel as its parent, and the
// owner is refreshed once the new settings are in place.
void CProfilesPanel::OnBnClickedApplyProfile() {
    if (!m_pManager)
        return;
    ++m_nHandlerActions;
    // A pending group name is committed by the box's kill-focus handler.
    if (wk::Wnd* apply = GetDlgItem(IDC_PP_APPLY))
        apply->SetFocus();
    m_pManager->ApplyProfileGroups();
    ReportWriterChanges();
    if (m_pOwner)
        m_pOwner->RefreshProfileInfo();
    if (m_pHost)
        m_pHost->EndDialog(wk::IDOK);
}

// Keeps the dialog open and only commits a group name being typed. The focus may be on the combo
// box or on its inner edit field, whose parent is the box, so both are tested. Moving the focus to
// the button and back triggers the kill-focus handler; with the focus elsewhere nothing happens.
void CProfilesPanel::OnOK() {
    wk::HWND focus = wk::GetFocus();
    wk::HWND box = m_cmbGroup.m_hWnd;
    if (!focus || !box || (focus != box && wk::GetParent(focus) != box))
        return;
    if (wk::Wnd* apply = GetDlgItem(IDC_PP_APPLY))
        apply->SetFocus();
    m_cmbGroup.SetFocus();
}

// The panel is a child window, so closing is left to the host, which ends the dialog as a whole.
void CProfilesPanel::OnCancel() {
    if (m_pHost)
        m_pHost->OnBnClickedCancel();
}

// ---- The dialog

WK_BEGIN_MESSAGE_MAP(CProfilesEditor, wk::Dialog)
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

CProfilesEditor::CProfilesEditor(wk::Wnd* parent) : wk::Dialog(IDD_PROFILES_EDITOR, parent) {
    dlg::EnsureTemplate(IDD_PROFILES_EDITOR, EditorTemplate);
}

// Clears the manager's groups also when no window was ever created and OnDestroy didn't run. The
// manager must therefore outlive the editor.
CProfilesEditor::~CProfilesEditor() {
    if (m_pProfileManager)
        m_pProfileManager->ClearProfileGroups();
}

// Sets the window title from the output format, then creates and fills the panel. The manager must
// be assigned before the dialog is run; without it the frame opens empty.
BOOL CProfilesEditor::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    if (!m_pProfileManager)
        return TRUE;
    // What fitting the lists changed before the editor opened is no edit of its user.
    m_pProfileManager->TakeWriterChanges();
    if (m_pProfileManager->m_nGroup != -1) {
        const int type = m_pProfileManager->GetOutputFormatType();
        if (type >= 0 && type < profiles::kOutputFormatTypeCount) {
            const auto& row = profiles::OutputFormatTable[std::size_t(type)];
            SetWindowText(dlg::Str(UINT(20000 + row.titleId), row.title));
        }
    }
    // CreatePanel has to come first, since it passes the manager to the panel and builds the
    // groups that FillProfiles lists.
    if (m_Panel.CreatePanel(this)) {
        m_Panel.SetDlgCtrlID(IDD_PROFILES_PANEL);
        SetResize(IDD_PROFILES_PANEL, 0, 0, 1, 0);
        m_Panel.FillProfiles(true);
        m_Panel.UpdateSelection(true);
    }
    return TRUE;
}

// Ends the dialog with IDCANCEL and without applying the groups. The owner is refreshed here too,
// after the focus change has let the page store a pending value.
void CProfilesEditor::OnBnClickedCancel() {
    // An edit of the page that still has the focus stores its value when it loses it.
    if (wk::Wnd* apply = m_Panel.m_hWnd ? m_Panel.GetDlgItem(IDC_PP_APPLY) : nullptr)
        apply->SetFocus();
    if (m_pOwner)
        m_pOwner->RefreshProfileInfo();
    EndDialog(wk::IDCANCEL);
}

// Drops the groups as soon as the window goes, even if the editor object itself lives on.
void CProfilesEditor::OnDestroy() {
    if (m_pProfileManager)
        m_pProfileManager->ClearProfileGroups();
}

} // namespace qc::ui
