#pragma once
// The editor page as the project commands see it: its panes and properties mode through the
// editor shell, and its projects explorer kept level with the main window's tree model (every
// change goes to both; the model's item numbers are the ones handed out).

#include <map>

#include "model/project/PlaybackHosts.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/mainwindow/ProjectShell.h"
#include "ui/panehosts/ResourcesPaneHost.h"
#include "ui/panehosts/SourceViewerHost.h"

namespace qc::ui {

class CEditorPageShell : public IEditorShell {
public:
    explicit CEditorPageShell(CQuillcutDlg& page) : m_Page(page) {}
    void RefreshAfterProjectChange() override { m_Page.RefreshAfterProjectChange(); }
    void RefreshResourceViews() override { RefreshResourcesPane(); }
    void PauseSourcePlayer(bool pause) override { PauseSourceViewer(pause); }
    void RedrawMulticamList() override { RecheckSourceMulticam(); }
    void CloseConverterFiles() override {
        if (project::IPlaybackServices* services = project::GetPlaybackServices())
            services->CloseAllConverterFiles();
    }
    void UpdatePropertiesWindow(int index) override { m_Page.UpdatePropertiesWindow(index); }
    void DestroyPanes() override { m_Page.DestroyPanes(true, false); }
    void CreatePanes() override { m_Page.CreatePanes(); }
    void ShowSceneWindow(bool show) override {
        if (wk::Wnd* scene = m_Page.GetSceneWindow(); scene && scene->GetSafeHwnd())
            scene->ShowWindow(show ? wk::SW_SHOW : wk::SW_HIDE);
    }
    void FocusSceneWindow() override {
        if (wk::Wnd* scene = m_Page.GetSceneWindow(); scene && scene->GetSafeHwnd())
            scene->SetFocus();
    }
    // Peaks or thumbnails the caching threads finished: the timeline draws them.
    void RedrawTimelineList() override;
    // The ribbon's colours and style preset go to the scene window's selection.
    void ApplyRibbonStyle(int which) override;
    // The scene window takes the commands handed on (its edit commands); one it routes back
    // here again is only logged.
    void HandOver(UINT id) override {
        wk::Wnd* scene = m_Page.GetSceneWindow();
        if (m_HandingOver || !scene || !scene->GetSafeHwnd())
            return IEditorShell::HandOver(id);
        m_HandingOver = true;
        scene->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        m_HandingOver = false;
    }

private:
    CQuillcutDlg& m_Page;
    bool m_HandingOver = false;
};

class CExplorerTree : public IProjectsTree {
public:
    CExplorerTree(CProjectsTreeModel& model, CProjectsExplorer& explorer)
        : m_Model(model), m_Explorer(explorer) {}
    TreeItem InsertItem(TreeItem parent, const std::string& text, int image,
                        int selectedImage) override;
    void DeleteItem(TreeItem item) override;
    void SetItemText(TreeItem item, const std::string& text) override;
    void SetItemData(TreeItem item, const void* data) override;
    void SetItemBold(TreeItem item, bool bold) override;
    void SetItemColor(TreeItem item, std::uint32_t color) override;
    void SelectItem(TreeItem item) override;
    void Expand(TreeItem item) override;
    std::vector<TreeItem> GetChildren(TreeItem parent) const override {
        return m_Model.GetChildren(parent);
    }

private:
    HTREEITEM Shown(TreeItem item) const;
    CProjectsTreeModel& m_Model;
    CProjectsExplorer& m_Explorer;
    std::map<TreeItem, HTREEITEM> m_Shown;
};

} // namespace qc::ui
