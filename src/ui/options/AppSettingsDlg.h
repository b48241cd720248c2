#pragma once
// The "Options" dialog: the tree of option pages on the left, the selected page beside it, and the
// buttons that reset the settings to their defaults, import them from a "*.settings" file and
// export them to one. The dialog changes the parameter table only through the pages' OK: reset and
// import fill the pages' controls only, so Cancel still discards them.

#include <functional>
#include <string>
#include <vector>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/options/OptionsPage.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

constexpr UINT IDD_APP_SETTINGS = 281;

// The page tree: every item shows the arrow picture while selected.
class COptionsList : public wk::TreeCtrl {
public:
    void Attach(wk::Dialog& parent, UINT id);
};

class CAppSettingsDlg : public wk::Dialog {
public:
    explicit CAppSettingsDlg(wk::Wnd* parent = nullptr);

    void AddPage(COptionsPage* page) { m_Pages.push_back(page); }
    void SetActivePage(int index, bool remember) {
        m_nActivePage = index;
        m_bRememberPage = remember;
    }
    int GetActiveIndex() const { return m_nActivePage; }
    COptionsPage* GetActivePage() const;
    const std::vector<COptionsPage*>& GetPages() const { return m_Pages; }
    // The index of the page of that title, or -1.
    int FindPage(const std::string& title) const;
    // Shows the page of that index (as a tree selection does).
    void SelectPage(int index);

    void RefreshPages(int reason);
    void ApplyPages();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    // {"page": <title or index>, "set": {"<Parameter>": value, ...}, "shortcuts": [...]}
    void OnAutomationAnswer(const std::string& json) override;

    // Reset to defaults: asks first unless told not to (tests).
    void ResetToDefaults(bool ask = true);
    // Import and export of a settings file (the dialogs' choice given).
    bool ImportFrom(const std::string& path);
    bool ExportTo(const std::string& path);

    bool m_bShowFileButtons = true;
    // Writes the settings to the registry after OK (the main window's saving).
    std::function<void()> m_SaveSettings;

    COptionsList& GetTree() { return m_List; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTreeSelChanged(wk::NMHDR*, LRESULT*);
    void OnReset() { ResetToDefaults(true); }
    void OnImport();
    void OnExport();
    void OnDestroy();

private:
    void ShowPage(int index);
    // {"shortcuts": [{"group": "Main", "command": <id>, "keys": "Ctrl+Shift+K"}, ...]}
    void AnswerShortcuts(const std::string& json);
    // The tree inside a frame drawn in the theme's colours.
    CThemedBorder<COptionsList> m_List;
    RECT m_PageRect{};
    std::vector<COptionsPage*> m_Pages;
    int m_nActivePage = 0;
    bool m_bRememberPage = true;
    bool m_bFilling = false;
    bool m_bClosed = false; // OK or Cancel ran
};

} // namespace qc::ui
