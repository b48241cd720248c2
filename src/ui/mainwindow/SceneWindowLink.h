#pragma once
// The main window as the scene window reaches it: its command bars, status bar and zoom panes,
// its busy and start-up states, the export view, the ribbon's colour context, style groups and
// contextual tabs. Made by the main window with the frame and the parts it reaches.

#include <atomic>
#include <cstdint>
#include <memory>

#include "ui/scene/SceneServices.h"

namespace wk {
class Dialog;
}

namespace qc::ui {

class CExportCommands;
class COptionsCommand;
class CQuillcutDlg;
class CQuillcutMainDlg;
class CRibbonText;
class CToolColorCommands;
class CViewCommands;
class IMainWindowFrame;
class CMainRibbon;

// The parts of the main window the scene window reaches.
struct SceneLinkParts {
    CQuillcutDlg& editorPage;
    CMainRibbon& ribbon;
    CRibbonText& text;
    CViewCommands& view;
    CExportCommands& exportView;
    CToolColorCommands& colors;
    COptionsCommand& options;
    // The window's running tasks (bits 0 and 1: a conversion or an export runs).
    const std::atomic<std::uint32_t>& taskFlags;
};

class CMainWindowSceneLink : public ISceneMainWindow {
public:
    CMainWindowSceneLink(IMainWindowFrame& frame, SceneLinkParts parts)
        : m_Frame(frame), m_Parts(parts) {}
    void UpdateCommandBars() override;
    // The font boxes follow the selected text.
    void UpdateTextStyleCombo() override;
    void UpdateZoomPanes() override;
    bool IsExportMode() const override;
    // A task of the main window runs, or a tracking analysis.
    bool IsBusy() const override;
    bool IsMoveMapEditing() const override;
    bool IsStartupComplete() const override;
    // The status bar's text (a string id in w, or a text in l).
    void OnSetMessageString(WPARAM w, LPARAM l) override;
    wk::GalleryItems* FindGalleryItems(UINT id) override;
    void SetColorContext(int context) override;
    int GetColorContext() const override;
    // The context's pen, brush and text colours and style preset as the ribbon holds them.
    RibbonStyleEntry* GetStyleEntry(int context) override;
    void ShowRibbonGroup(RibbonGroup group, bool visible) override;
    void HideContextTabs() override;
    bool IsContextTabVisible(int classId) const override;
    void SetContextTabVisible(int classId, bool visible) override;
    void SelectContextTab(int classId) override;
    void SelectDefaultTab() override;
    void UpdatePropertiesWindow(int mode) override;
    CBaseObject* GetPropertiesObject() const override;
    // The properties window's row of that caption (the blending rows under "Composition mode"
    // first): a number or a choice by its value, and its read-only state.
    void SetPropertyItem(const std::string& caption, int value) override;
    void SetPropertyReadOnly(const std::string& caption, bool readOnly) override;
    // The editor page's pane windows (the timeline's only with includeTimeline).
    void EnableEditor(bool enable, bool includeTimeline) override;
    // The objects pane.
    void RebuildObjectsList(bool ensureVisible) override;
    void SyncObjectsSelection(bool ensureVisible) override;
    // The scene goes: the scopes pane drops its pin and the flags it set.
    void DetachHistogramScene() override;
    void ShowOptions(int page) override;
    // The resources the current scene's objects use join the current library.
    void AddMissingSceneResources() override;

private:
    IMainWindowFrame& m_Frame;
    SceneLinkParts m_Parts;
    RibbonStyleEntry m_Entry;
};

// Creates the program's scene window (hidden) in the editor page and links it to the page's main
// window; null when there is no scene window to make.
class CSceneDlg;
CSceneDlg* AttachSceneWindowToPage(wk::Dialog* page, CQuillcutMainDlg* main);

} // namespace qc::ui
