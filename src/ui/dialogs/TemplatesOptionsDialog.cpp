/*
 * Shows the flags and preview paths of the chosen templates and writes the user's changes back
 * into the public members. The caller fills those members before DoModal; OnInitDialog copies them
 * to the controls, and ReadBack copies them back before the dialog ends with OK or with the update
 * command. An optional member without a value switches its control off, and the control's state
 * then tells ReadBack to leave that flag absent. Cancel does not go through ReadBack, so the
 * members keep what the caller set.
 */
#include "ui/dialogs/TemplatesOptionsDialog.h"

#include <filesystem>

#include "platform/win/Text.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
// kUpdate has the same value as kUpdateTemplateFile in the header, the result the caller gets for
// that button. The two constants are declared separately and should be changed together.
constexpr UINT kPresets = 2589, kDefaults = 2590, kTransition = 2591, kDuration = 2592,
               kDefaultDuration = 2593, kDefaultGroup = 2596, kSync = 2597, kThumbnail = 2594,
               kPreview = 2595, kFileSize = 2609, kUpdate = 6;

// The two edit boxes only mark a position and size: SetUpPath destroys each of them and creates a
// browse edit with the same id in its place.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Template settings";
    t.size = SIZE{260, 215};
    t.items = {
        dlg::Check(kPresets, "Included in effect presets", RECT{7, 7, 253, 19}),
        dlg::Check(kDefaults, "Use default properties", RECT{7, 21, 253, 33}),
        dlg::Check(kTransition, "Use as a transition", RECT{7, 35, 253, 47}),
        dlg::Check(kDuration, "Use template duration", RECT{7, 49, 253, 61}),
        dlg::Check(kSync, "Sync with server", RECT{7, 63, 253, 75}),
        dlg::Label(0xFFFF, "Thumbnails path:", RECT{7, 79, 253, 89}),
        dlg::EditBox(kThumbnail, RECT{7, 91, 253, 105}),
        dlg::Label(0xFFFF, "Path to template preview video:", RECT{7, 109, 253, 119}),
        dlg::EditBox(kPreview, RECT{7, 121, 253, 135}),
        dlg::Label(kFileSize, "File size: %.2f Mb", RECT{7, 139, 253, 149}),
        dlg::Group(kDefaultGroup, "Default template settings", RECT{7, 152, 253, 176}),
        dlg::Check(kDefaultDuration, "Use template duration", RECT{14, 162, 246, 174}),
        dlg::Button(kUpdate, "Update file", RECT{7, 194, 67, 208}),
        dlg::Button(wk::IDOK, "OK", RECT{146, 194, 196, 208}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{203, 194, 253, 208}),
    };
    return t;
}
} // namespace

WK_BEGIN_MESSAGE_MAP(CTemplatesOptionsDialog, wk::Dialog)
WK_ON_BN_CLICKED(kUpdate, OnUpdateFile)
WK_END_MESSAGE_MAP()

CTemplatesOptionsDialog::CTemplatesOptionsDialog(wk::Wnd* parent)
    : wk::Dialog(IDD_TEMPLATES_OPTIONS, parent) {
    dlg::EnsureTemplate(IDD_TEMPLATES_OPTIONS, MakeTemplate);
}

// A missing path gives a disabled, empty edit, which ReadBack later turns into a missing path
// again. The position must be read before the placeholder is destroyed, and the placeholder must
// go first so that the id belongs to one control only.
void CTemplatesOptionsDialog::SetUpPath(CMyBrowseEdit& edit, UINT id,
                                        const std::optional<std::string>& path,
                                        const char* filter) {
    // The template's placeholder becomes a browse edit (with its button) at the same place.
    RECT r{};
    if (wk::Wnd* placeholder = GetDlgItem(id)) {
        r = placeholder->GetRectInParent();
        placeholder->DestroyWindow();
    }
    edit.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::WS_BORDER, r, this, id);
    edit.SetFolderMode(false);
    edit.SetFont(GetFont());
    if (path) {
        edit.EnableWindow(TRUE);
        edit.SetWindowText(*path);
        edit.SetDlgFilter(filter);
        // Browsing starts in the folder of the current file: for thumbs/a.jpg that is thumbs.
        edit.SetInitialFolder(std::filesystem::path(*path).parent_path().string());
    } else {
        edit.EnableWindow(FALSE);
        edit.SetWindowText("");
    }
}

BOOL CTemplatesOptionsDialog::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // A flag without a value shows as a disabled, cleared box. The disabled state carries the
    // meaning, since a cleared box alone would look the same as false.
    for (auto [id, value] :
         {std::pair{kPresets, &m_IncludedInPresets}, std::pair{kDefaults, &m_UseDefaultProperties},
          std::pair{kTransition, &m_UseAsTransition},
          std::pair{kDuration, &m_UseTemplateDuration}}) {
        dlg::Enable(*this, id, value->has_value());
        dlg::SetChecked(*this, id, value->value_or(false));
    }
    // The sync box is hidden rather than disabled when it has no value, so ReadBack tests the
    // optional itself for it.
    dlg::Show(*this, kSync, m_SyncWithServer.has_value());
    dlg::SetChecked(*this, kSync, m_SyncWithServer.value_or(false));
    dlg::Show(*this, kUpdate, m_bPublisherMode);
    dlg::Show(*this, kFileSize, m_bPublisherMode);
    if (m_bPublisherMode)
        SetDlgItemText(kFileSize, text::Format("File size: %.2f Mb", m_FileSizeMb.value_or(0.0)));
    dlg::SetChecked(*this, kDefaultDuration, m_bDefaultUseTemplateDuration);
    SetUpPath(m_Thumbnail, kThumbnail, m_ThumbnailPath, "|*.jpg|");
    SetUpPath(m_Preview, kPreview, m_PreviewVideoPath, "|*.mp4|");
    return TRUE;
}

// Must run while the controls still exist, so both callers use it before EndDialog. A disabled
// flag box is skipped, which keeps its member without a value instead of turning it into false.
void CTemplatesOptionsDialog::ReadBack() {
    for (auto [id, value] :
         {std::pair{kPresets, &m_IncludedInPresets}, std::pair{kDefaults, &m_UseDefaultProperties},
          std::pair{kTransition, &m_UseAsTransition}, std::pair{kDuration, &m_UseTemplateDuration}})
        if (GetDlgItem(id)->IsWindowEnabled())
            *value = dlg::IsChecked(*this, id);
    m_bDefaultUseTemplateDuration = dlg::IsChecked(*this, kDefaultDuration);
    if (m_SyncWithServer)
        m_SyncWithServer = dlg::IsChecked(*this, kSync);
    for (auto [edit, path] :
         {std::pair{&m_Thumbnail, &m_ThumbnailPath}, std::pair{&m_Preview, &m_PreviewVideoPath}}) {
        const std::string text = edit->GetWindowText();
        // An edit the user has emptied and a disabled one both end as an absent path; an empty
        // string is never stored.
        if (edit->IsWindowEnabled() && !text.empty())
            *path = text;
        else
            path->reset();
    }
}

void CTemplatesOptionsDialog::OnOK() {
    ReadBack();
    EndDialog(wk::IDOK);
}

// Saves the fields just as OK does, and only the dialog's result tells the caller that the file is
// to be updated too.
void CTemplatesOptionsDialog::OnUpdateFile() {
    ReadBack();
    EndDialog(int(kUpdateTemplateFile));
}

} // namespace qc::ui
