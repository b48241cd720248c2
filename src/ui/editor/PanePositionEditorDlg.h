#pragma once
// "Panes position settings": the list of saved pane arrangements (a name and a ".layout" file
// each). The user captures the editor's arrangement into a new or an existing file, renames
// entries in place, reorders and removes them, adds the program's own layouts, and tries one out
// on the editor at once; Cancel puts the editor's arrangement back. The caller hands the list in
// and takes it back after OK.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/DockingPane.h"
#include "platform/window/core/ReportControl.h"
#include "ui/editor/PaneLayouts.h"

namespace qc::ui {

class CQuillcutDlg;

constexpr UINT IDD_PANE_POSITION_EDITOR = 453;
constexpr UINT IDC_PANE_LIST_PLACE = 1266;
constexpr UINT IDC_PANE_LIST = 100;
constexpr UINT IDC_NEW_CONFIG = 2253;
constexpr UINT IDC_UPDATE_CONFIG = 2254;
constexpr UINT IDC_REMOVE_CONFIG = 2259;
constexpr UINT IDC_MOVE_UP = 2260;
constexpr UINT IDC_MOVE_DOWN = 2261;
constexpr UINT IDC_RESTORE_CONFIG = 2262;
constexpr UINT IDC_ADD_DEFAULTS = 2264;

class CPanePositionEditorDlg : public wk::Dialog {
public:
    // The page the arrangements are captured from and tried on (may be null in tests of the list
    // alone); the user's and the program's folders (their "PanesLayout" folders hold the files).
    CPanePositionEditorDlg(wk::Wnd* parent, CQuillcutDlg* page, std::filesystem::path userFolder,
                           std::filesystem::path programFolder);
    ~CPanePositionEditorDlg() override;

    std::vector<PaneLayoutEntry> m_Entries;
    std::optional<PaneLayoutEntry> m_Current;
    bool m_bReadOnly = false;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    // A queued answer may name rows to remove first: {"remove":[1,3]}.
    void OnAutomationAnswer(const std::string& json) override;

    // The commands (as their buttons run them) and the rows' texts.
    void OnNewConfig();
    void OnUpdateConfig();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnAddDefaults();
    void OnRestore();
    void TryOut(int index);
    void Rename(int index, const std::string& name);
    // The selected rows (ascending) and selecting rows by index.
    std::vector<int> GetSelection() const;
    void SetSelection(const std::vector<int>& rows);
    std::vector<std::vector<std::string>> RowTexts() const;
    wk::ReportControl& GetList() { return m_List; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnListSelChanged(wk::NMHDR* nm, LRESULT* result);
    void OnListValueChanged(wk::NMHDR* nm, LRESULT* result);
    void OnListDblClk(wk::NMHDR* nm, LRESULT* result);

private:
    void Rebuild();
    void SelectRow(int index);
    void UpdateButtons();
    std::filesystem::path UserLayoutFolder() const;
    bool Capture(const std::filesystem::path& path) const;

    CQuillcutDlg* m_pPage;
    std::filesystem::path m_UserFolder, m_ProgramFolder;
    wk::ReportControl m_List;
    std::unique_ptr<wk::DockingLayout> m_pPrevious;
    bool m_bTried = false;
    bool m_bNotify = false;
};

} // namespace qc::ui
