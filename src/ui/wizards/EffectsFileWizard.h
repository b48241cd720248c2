#pragma once
// The transitions page of the older files sequence wizard: the program's transition templates by
// category (each transition template project is a category, each of its scenes a transition) in
// a tree and a list. The choice is kept in "UsedTransitionCat" and "UsedTransition" so that the
// page opens on it next time; the wizard's strip takes the transition to insert from here.

#include <functional>
#include <string>
#include <vector>

#include "model/project/Project.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SSplitter.h"
#include "ui/wizards/PreviewFileWizard.h"

namespace qc::ui {

constexpr UINT IDD_EFFECTS_FILE_WIZARD = 247;

// The transition template projects: the application's list, loaded from the user's
// "Transitions" templates folder on first use (reload: again).
std::vector<project::ProjectRef>& TransitionTemplateProjects(bool reload = false);
bool TransitionTemplatesLoaded();
// The user's transitions folder (ends in "/"; empty: none).
std::string UserTransitionsFolder();

class CEffectsFileWizard : public wk::Dialog {
public:
    enum : UINT { kTree = 1302, kList = 1266, kSplitter = 2258 };
    explicit CEffectsFileWizard(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // Reads the categories again (after the opener loaded the transitions).
    void Refresh();
    const std::vector<project::ProjectRef>& GetCategories() const { return m_Categories; }
    int GetCategory() const { return m_nCategory; }
    int GetTransition() const;
    // The scene at the selected index of the current category (null: none).
    project::CScene* GetCurrentScene() const;
    void ShowCategory(int category);
    void SelectTransition(int index);
    // A transition was chosen or chosen again (preview hook; tests count it).
    std::function<void(project::CScene* scene)> onPreview;
    // The preview page beside the list (without an owner): the chosen transition plays in it.
    CPreviewFileWizard& GetPreview() { return m_Preview; }
    CSSplitter& GetSplitter() { return m_Splitter; }
    // Stops the preview (before the wizard goes).
    void Done();
    wk::ListBox* List();
    // The categories shown (null: TransitionTemplateProjects()).
    std::function<std::vector<project::ProjectRef>()> categories;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTreeChanged(wk::NMHDR*, LRESULT*);
    void OnListChanged();
    void OnListDoubleClick();

private:
    void FillTree();
    std::vector<project::ProjectRef> m_Categories;
    std::vector<int> m_Remembered;
    std::vector<wk::HTREEITEM> m_Items;
    int m_nCategory = -1;
    bool m_bFilling = false;
    wk::ListBox m_ListBox;
    CPreviewFileWizard m_Preview;
    CSSplitter m_Splitter;
};

} // namespace qc::ui
