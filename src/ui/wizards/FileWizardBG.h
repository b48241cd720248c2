#pragma once
// "Templates": the dialog in which the user picks a background template, one scene of a template
// project. Each template project is a category (a tree on the left), its scenes are the templates
// (a list on the right). The choice is kept in "UsedBackgroundCat" and "UsedBackground" as the
// selection changes; callers act on it after IDOK. Template projects can be imported into the
// user's "Projects" templates folder, from the import button or dropped files.

#include <functional>
#include <string>
#include <vector>

#include "model/project/Project.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

#include "ui/controls/SSplitter.h"
#include "ui/wizards/PreviewFileWizard.h"

namespace qc::ui {

constexpr UINT IDD_FILE_WIZARD_BG = 248;

// The user's template projects folder (ends in "/"), where imports go; empty: none.
std::string& UserProjectTemplatesFolder();
// Every ".vproj" of a folder opened as a template project, in name order; files that do not open
// are left out.
std::vector<project::ProjectRef> LoadTemplateProjects(const std::string& folder);
// The copy of the template projects of the user's folder (loaded at the first use and after an
// import).
std::vector<project::ProjectRef>& LoadedTemplateProjects(bool reload = false);

// Copies template project files into the folder: only names ending in ".vproj" (any case), under
// their plain file name, through the program's save (a temporary file and a rename; a folder,
// FIFO or device of the name refused and left, a link followed). exists answers whether an
// existing file is replaced (false: the copy fails and is reported through failed). The number
// copied.
int ImportTemplateProjects(const std::vector<std::string>& paths, const std::string& folder,
                           const std::function<bool(const std::string& name)>& replace,
                           const std::function<void(const std::string& name)>& failed);

// A template's plain thumbnail (100 by 70 pixels; null: none), from the settings' template
// pictures unless a source is set (tests).
std::function<gfx::Image(project::CProject* category, int scene)>& TemplateThumbnailSource();
gfx::Image TemplateThumbnail(project::CProject* category, int scene);
// The highlighted look of a thumbnail (selected or under the mouse): framed and tinted in the
// theme's highlight colour.
gfx::Image HighlightedThumbnail(const gfx::Image& plain);

class CFileWizardBG;

constexpr UINT IDD_EFFECTS_FILE_WIZARD_BG = 247;
constexpr UINT IDD_EM_FILE_WIZARD_BG = 249;

// The templates list: tells the row under the mouse as it moves (-1 when it leaves).
class CMyListCtrlHelperBG : public wk::ListCtrl {
public:
    std::function<void(int item)> onHover;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT flags, POINT pt);
    void OnMouseLeave();

private:
    bool m_bTracking = false;
};

// The list of the current category's templates (a child of the splitter); its notifications go to
// the dialog.
class CEMFileWizardBG : public wk::Dialog {
public:
    explicit CEMFileWizardBG(CFileWizardBG& dialog);
    BOOL OnInitDialog() override;
    // Enter inside the list does nothing; Escape reaches the dialog.
    void OnOK() override {}
    void OnCancel() override;
    wk::ListCtrl* GetList();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnItemChanged(wk::NMHDR*, LRESULT*);
    void OnClick(wk::NMHDR*, LRESULT*);
    void OnDoubleClick(wk::NMHDR*, LRESULT*);

private:
    CFileWizardBG& m_Dialog;
    CMyListCtrlHelperBG m_List;
};

// The child over the dialog's room: the preview above the list, divided by a splitter bar.
class CEffectsFileWizardBG : public wk::Dialog {
public:
    enum : UINT { kSplitter = 2258 };
    explicit CEffectsFileWizardBG(CFileWizardBG& dialog);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    CPreviewFileWizardBG& GetPreview() { return m_Preview; }
    CEMFileWizardBG& GetListPage() { return m_List; }
    CSSplitter& GetSplitter() { return m_Splitter; }

private:
    CFileWizardBG& m_Dialog;
    CPreviewFileWizardBG m_Preview;
    CEMFileWizardBG m_List;
    CSSplitter m_Splitter;
};

class CFileWizardBG : public wk::Dialog {
public:
    explicit CFileWizardBG(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // {"category":n,"template":n}
    void OnAutomationAnswer(const std::string& json) override;

    enum : UINT { kTree = 1302, kList = 1266, kImport = 2259, kPreview = 2357, kSeparator = 2360 };
    // Posted at the end of initialisation: the selected template's preview starts.
    static constexpr UINT kMsgPreview = wk::WM_USER + 184;
    // The category shown and the template selected (-1 none).
    int GetCategory() const { return m_nCategory; }
    int GetTemplate() const;
    void ShowCategory(int category);
    void SelectTemplate(int index);
    // Imports the files and refreshes the lists (the drop and the import button come here).
    void ImportFiles(const std::vector<std::string>& paths);
    // The file choice of the import button (empty: cancelled); a seam for tests.
    std::function<std::vector<std::string>()> chooseFiles;
    // The preview above the list, playing the selected template.
    CPreviewFileWizardBG& GetPreview() { return m_Effects.GetPreview(); }
    CEffectsFileWizardBG& GetEffectsPage() { return m_Effects; }
    wk::ListCtrl* GetList() { return m_Effects.GetListPage().GetList(); }
    // The item drawn with its highlighted thumbnail as the selection (-1 none).
    int GetHighlighted() const { return m_nHighlighted; }
    // The item under the mouse, drawn highlighted unless it is the selection (-1 none).
    int GetHovered() const { return m_nHovered; }
    void HighlightHovered(int index);

    // An item became selected or was clicked (-1: none), or was double-clicked (from the list
    // page).
    void OnListChanged(int item);
    void OnListDoubleClick(int item);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTreeChanged(wk::NMHDR*, LRESULT*);
    void OnImportButton();

public:
    void OnDropFiles(const std::vector<std::string>& paths) { ImportFiles(paths); }

private:
    void FillTree();
    void PreviewSelected();
    void HighlightSelected(int index);
    LRESULT OnDeferredPreview(WPARAM, LPARAM);
    CEffectsFileWizardBG m_Effects;
    project::CScene* m_pPreviewed = nullptr;
    bool m_bInitialised = false;
    std::vector<project::ProjectRef> m_Categories;
    std::vector<int> m_Remembered;
    std::vector<wk::HTREEITEM> m_Items;
    int m_nCategory = 0;
    bool m_bFilling = false;
    // The current category's pictures: the plain thumbnails first, then their highlighted looks;
    // m_ImageOf[i] is item i's plain picture (-1: the scene has none).
    std::vector<gfx::Image> m_Images;
    std::vector<int> m_ImageOf;
    int m_nHighlighted = -1;
    int m_nHovered = -1;
};

// Runs the dialog modally; true after "Apply settings".
bool RunBackgroundTemplateDialog(wk::Wnd* parent);

} // namespace qc::ui
