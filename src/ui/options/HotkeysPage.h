#pragma once
// The keyboard shortcuts page: a keyboard scheme, every command of the editor, the player and the
// burner grouped as in their ribbons and tool bars (filterable), the shortcuts of the selected
// command, and the capture, assignment and removal of a combination. Schemes are files of the
// user's "Shortcuts" folder (copies of the program's); the page keeps a ".orig" twin of every
// user scheme from its first showing so that Cancel can put them back.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/window/core/Shortcuts.h"
#include "ui/options/OptionsPage.h"

namespace wk {
class ComboBox;
class CommandBar;
class ReportControl;
class ReportRecord;
class HotKeyEdit;
} // namespace wk

namespace qc::ui {

class CXTPEditEx;

// A row of the command list: a command (id above 0) or a sub-menu (id 0) with its controls.
struct ShortcutCommandRow {
    UINT id = 0;
    std::string caption, tooltip;
    std::vector<ShortcutCommandRow> children;
};
// A top-level section of the list and the shortcut group its commands belong to.
struct ShortcutSection {
    std::string title;
    unsigned group = 0;
    std::vector<ShortcutCommandRow> rows;
};

// The rows of a command bar's controls: buttons are commands, a split button a command with its
// items under it, a pop-up a sub-menu (its controls go to the parent when it has no caption);
// other controls, empty captions and ids above 60000 give no row; empty sub-menus go.
void AppendBarCommands(const wk::CommandBar& bar, std::vector<ShortcutCommandRow>& out);

struct HotkeysServices {
    // The main window's ribbon tabs, one section per tab (group 221).
    std::function<std::vector<ShortcutSection>()> ribbonSections;
    // The main window's manager: it accepts a plain Escape while the page lives.
    wk::ShortcutManager* mainShortcuts = nullptr;
};

class CHotkeysPageDlg : public COptionsPage {
public:
    explicit CHotkeysPageDlg(HotkeysServices services = {});
    ~CHotkeysPageDlg() override;

    void ReloadFromSettings(int reason) override;
    void OnOK() override;
    void OnCancel() override;

    bool IsLoaded() const { return m_bLoaded; }
    // True once a shortcut was assigned or removed, or another scheme chosen or the scheme reset.
    bool ShortcutsChanged() const { return m_bShortcutsChanged; }
    const std::string& GetSchemeName() const { return m_strScheme; }
    // The scheme list's entry (0 "Default", then the program's schemes).
    void ChooseScheme(int index);
    void ResetScheme();
    // Selects the command row of a group (false when none); the list's selection handling runs.
    bool SelectCommand(unsigned group, UINT command);
    void OnCommandSelected();
    // The capture edit takes a key text; then the capture handling runs.
    bool CaptureKeys(const std::string& keys);
    void OnCaptureChanged();
    void OnAssign();
    void OnRemove();
    void SetFilterText(const std::string& text);
    void ApplyFilter();
    // What the conflict box shows.
    std::string GetConflictText() const;
    // The shortcut texts of a command, as its second column shows them.
    std::string GetShortcutText(unsigned group, UINT command) const;
    wk::ShortcutManager* GetGroupManager(unsigned group);
    wk::ReportControl& GetList();
    // The captions of every command row of the list (for tests and automation).
    std::vector<std::string> GetCommandCaptions() const;
    // The group id of a group name ("Main"), 0 when unknown.
    static unsigned FindGroup(const std::string& name);
    // The built-in rows of the timeline, curve, editor, player and burner groups.
    static std::vector<ShortcutCommandRow> BuiltInRows(unsigned group);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void InitControls() override;
    void OnPageShown(bool first) override;
    void OnSchemeChanged();
    void OnFilterChanged();
    void OnTimer(UINT_PTR id);
    void OnListSelChanged(wk::NMHDR*, LRESULT*);

private:
    struct Group {
        std::string name;
        wk::ShortcutManager manager;
    };
    std::string UserFolder() const;
    std::string UserSchemePath() const;
    void LoadGroups();
    void BuildList();
    void RefreshShortcutColumn();
    void FillShortcuts(int selectIndex);
    void SaveScheme();
    wk::ReportRecord* SelectedCommandRecord() const;
    std::vector<std::string> m_Schemes; // file names of the program's schemes
    std::string m_strScheme;
    bool m_bLoaded = false;
    bool m_bModified = false;
    bool m_bShortcutsChanged = false;
    bool m_bGuard = false;
    UINT_PTR m_nFilterTimer = 0;
    std::map<unsigned, Group> m_Groups;
    std::vector<std::string> m_BackedUp;
    HotkeysServices m_Services;
    std::unique_ptr<wk::ReportControl> m_pList;
    std::unique_ptr<wk::HotKeyEdit> m_pCapture;
    std::unique_ptr<wk::ComboBox> m_pSchemeList, m_pShortcutList;
    std::unique_ptr<CXTPEditEx> m_pFilter;
    std::set<std::string> m_Written; // scheme files this page wrote
};

} // namespace qc::ui
