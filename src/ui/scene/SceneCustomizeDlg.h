#pragma once
// The customise dialog of the scene window's toolbars ("SceneDlgCustomize"): one page per toolbar
// category with a check box per button (shown or hidden on its toolbar), an options page for the
// tool tips, and a reset of the chosen toolbar to its initial controls. Changes apply at once.

#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

constexpr const char* kSceneCustomizeName = "SceneDlgCustomize";
constexpr UINT IDD_SCENE_CUSTOMIZE = 35001;

struct SceneCustomizeCategory {
    std::string name;
    UINT toolbar;
};
// The five categories: the second part of the toolbar's string, or its default name.
std::vector<SceneCustomizeCategory> SceneCustomizeCategories();

class CSceneCustomizeDlg : public wk::Dialog {
public:
    // The controls on the pages.
    static constexpr UINT kPageCombo = 1001;
    static constexpr UINT kResetButton = 1002;
    static constexpr UINT kFirstButtonCheck = 1100;
    static constexpr UINT kTooltipsCheck = 1201;
    static constexpr UINT kShortcutsCheck = 1202;

    CSceneCustomizeDlg(wk::CommandBars& bars, wk::Wnd* parent);
    BOOL OnInitDialog() override;
    // Page index: the categories, then the options page.
    void ShowPage(int page);
    int GetPage() const { return m_Page; }
    int GetPageCount() const { return int(m_Categories.size()) + 1; }
    // The check boxes of the page (a category's buttons or the options).
    wk::Button* GetCheck(int index) const;
    int GetCheckCount() const { return int(m_Checks.size()); }
    void ResetToolbar();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPageChanged();
    void OnCheck(UINT id);
    void OnReset() { ResetToolbar(); }

private:
    wk::CommandBar* PageBar() const;

    wk::CommandBars& m_Bars;
    std::vector<SceneCustomizeCategory> m_Categories;
    wk::ComboBox m_PageCombo;
    wk::Button m_Reset;
    std::vector<std::unique_ptr<wk::Button>> m_Checks;
    int m_Page = 0;
};

} // namespace qc::ui
