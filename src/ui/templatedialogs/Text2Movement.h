#pragma once
// "Text conversion settings: %s mode": the window in which the selected text objects become
// moving free shapes, curve lines, tracking points or text blocks. It hosts the kind's settings
// page beside the preview pane, keeps its placement per kind and interface language, and hands
// the page's record back to the canvas, which runs the conversion after OK.

#include <memory>
#include <string>
#include <vector>

#include "model/project/Project.h"
#include <boost/signals2/connection.hpp>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/DockingFrames.h"
#include "platform/window/core/DockingPane.h"
#include "ui/canvas/EditorConversions.h"
#include "ui/templatedialogs/Text2MovementParams.h"

class CBaseObject;

namespace qc::ui {

constexpr UINT IDD_TEXT_TO_MOVEMENT = 594;

class CSourceViewerPane;
class CTemplatesPane;

class CText2Movement : public wk::Dialog, public IText2MovementDialog, public IText2MovementHost {
public:
    // The docking panes of the templates pane and of the preview pane.
    static constexpr UINT kTemplatesPaneId = 110, kPreviewPaneId = 111;
    explicit CText2Movement(wk::Wnd* parent = nullptr);
    ~CText2Movement() override;

    // ---- IText2MovementDialog
    void Prepare(const std::vector<CBaseObject*>& objects, int mode, int durationFrames,
                 std::int64_t durationMs, const CText2MovementSettings* settings) override;
    bool Run() override { return DoModal() == wk::IDOK; }
    CText2MovementSettings GetSettings() const override { return m_Page.GetSettings(); }
    // The spans' default: the "DefTransitionDuration" setting, at most a third of the source
    // duration, at least 1 ms.
    std::int64_t GetDefaultFirstTime() const override { return DefaultDuration(); }
    std::int64_t GetDefaultSecondTime() const override { return DefaultDuration(); }

    // ---- IText2MovementHost
    void EndFromPage(int result) override;
    void PreviewFromPage(const CText2MovementSettings& settings) override;
    void PreviewOutdated() override;
    bool IsPreviewMessageShown() const override;
    catalogue::TemplateRef DraggedTemplate() const override;
    catalogue::TemplateRef ParentOf(const catalogue::TemplateRef& t) const override;
    // Through the templates pane's downloader, with a progress window while it waits.
    std::vector<std::string> FetchTemplates(const std::vector<std::string>& nodes,
                                            const std::vector<std::string>& names) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void EndDialog(int result) override;
    // The record's fields by their stored names ("TextConvertSplitMode", "TextConvertFadeinType",
    // ..., "TextConvertFadeinUID", "MoveToSprite") and "preset" (1-based entry of the preset
    // list): written into the page's controls before the answer ends the window.
    void OnAutomationAnswer(const std::string& json) override;

    CText2MovementParams& GetPage() { return m_Page; }
    // The effect templates the page offers (else the catalogue's, read at opening).
    void SetEffectTemplates(std::vector<CText2MovementParams::EffectTemplate> templates) {
        m_Page.SetEffectTemplates(std::move(templates));
        m_bTemplatesGiven = true;
    }
    const CText2MovementParams& GetPage() const { return m_Page; }
    CSourceViewerPane* GetPreviewPane() const { return m_pPreview.get(); }
    CTemplatesPane* GetTemplatesPane() const { return m_pTemplates.get(); }
    int GetMode() const { return m_nMode; }
    const project::SceneRef& GetPreviewScene() const { return m_PreviewScene; }
    // The settings keys of the window's placement and of its panes' layout.
    static std::string PlacementKey(int kind);
    static std::string LayoutKey(int kind);
    // The presets project below the templates folder ("Templates/text_presets.vproj").
    static std::string PresetsPath();
    // The presets of the kind in a presets project: each scene whose "TemplateGroup" holds the
    // kind's digit and whose first object is a text keeping a record for the kind, under its
    // title (translated when there is one). A file that does not open gives none.
    static std::vector<TextConvertPreset> LoadPresets(const std::string& path, int kind);
    // The panes' manager and frames (the panes 110 and 111 when the kind has them).
    wk::DockingPaneManager& GetPaneManager() { return m_Manager; }
    wk::DockingFrames* GetPaneFrames() const { return m_pFrames.get(); }
    // What follows a change of the panes' arrangement (the manager's pane actions).
    void OnPanesChanged(wk::DockingPane* pane, int action);
    SIZE GetBaseSize() const { return m_BaseSize; }
    // The template actions of the window's own templates pane (the application's signal).
    void OnTemplateAction(void* sender, int action, const catalogue::TemplateRef& t);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnDockingPaneNotify(WPARAM code, LPARAM l);
    static constexpr UINT kMsgFocusPage = wk::WM_USER + 186;
    LRESULT OnFocusPage(WPARAM, LPARAM);
    LRESULT OnActivateWindow(WPARAM state, LPARAM);
    bool HoldsFocus() const;
    wk::HWND m_hLastFocus = 0;
    // Idle time: while the templates pane's synchronisation runs, its indicator is refreshed.
    LRESULT OnKickIdle(WPARAM, LPARAM);

private:
    std::int64_t DefaultDuration() const;
    void Closing();
    double SourceFrameRate() const;
    // The preview scene: copies of the sources in a project of their own, converted with the
    // record; the user's scene is never touched.
    bool BuildPreviewScene(const CText2MovementSettings& settings);
    // The page in the room the panes leave.
    void PlacePanes();
    void BuildPanes();
    bool LoadLayout(wk::DockingLayout& layout) const;
    void SaveLayout();
    bool AnyPaneShown() const;
    void UpdateSizingBorder();

    std::vector<CBaseObject*> m_Objects;
    CText2MovementSettings m_Settings;
    CText2MovementParams m_Page;
    std::unique_ptr<CSourceViewerPane> m_pPreview;
    std::unique_ptr<CTemplatesPane> m_pTemplates;
    boost::signals2::scoped_connection m_TemplateActions;
    wk::DockingPaneManager m_Manager;
    std::unique_ptr<wk::DockingFrames> m_pFrames;
    project::ProjectRef m_PreviewProject;
    project::SceneRef m_PreviewScene;
    project::SceneRef m_RetiredScene;
    std::string m_PreviewMessage;
    SIZE m_BaseSize{};
    int m_nMode = 0;
    int m_nDurationFrames = 0;
    std::int64_t m_nDurationMs = -1;
    bool m_bInitialised = false;
    bool m_bResizing = false;
    bool m_bBuildingPanes = false;
    bool m_bTemplatesGiven = false;
};

} // namespace qc::ui
