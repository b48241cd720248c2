/*
 * Adapts the editor context to the operations interface, so that callers depend on the interface
 * and not on the context. Calls are passed on with their arguments to a context member, under a
 * different name in many cases. A few add a guard of their own: optional ports are tested before
 * they are called, and the objects pane needs an editor page. The adapter holds no state besides
 * its reference to the context.
 */
#pragma once
// The editor's operations as the canvas and the timeline reach them through the context: each
// runs the context's own member.

#include "model/editorcontext/EditorContext.h"

namespace qc::editor {

class CEditorContextOperations : public IEditorOperations {
public:
    // The context is kept by reference and not owned, so it must outlive this object.
    explicit CEditorContextOperations(CEditorContext& context) : m_Context(context) {}
    void MoveSelectedObjects(bool canvasOnly, int mode) override {
        m_Context.MoveObjectsBetweenLayers(canvasOnly, mode);
    }
    void MoveSelectedLayersUp() override { m_Context.MoveLayersUp(); }
    void MoveSelectedLayersDown() override { m_Context.MoveLayersDown(); }
    void MoveSelectedLayersToTop() override { m_Context.MoveLayersToFront(); }
    void MoveSelectedLayersToBottom() override { m_Context.MoveLayersToBottom(); }
    void SetZoomPercent(int percent) override { m_Context.SetZoom(percent); }
    void AddLayer(bool insert) override { m_Context.AddLayer(insert); }
    void BuildSelectionProject(int mode) override { m_Context.BuildSelectionProject(mode); }
    void PreviewInSources(CBaseObject* object) override { m_Context.ShowInSourceViewer(object); }
    bool IsSourceViewerEnabled() const override {
        // The port may be unset, and calling it then would fail; an unset port counts as a
        // disabled viewer.
        return m_Context.Ports.sourceViewerEnabled && m_Context.Ports.sourceViewerEnabled();
    }
    void RevealSelectedResources() override { m_Context.RevealSelectedResources(); }
    void ShowSelectedSourceFiles() override { m_Context.ShowSelectedSourceFiles(); }
    void ShowPropertiesPane() override { m_Context.ShowPropertiesWindow(); }
    void ShowTimelinePane() override { m_Context.ShowTimelineWindow(); }
    // The objects pane comes to the front with the objects' rows selected and in view.
    void ShowObjectsPane(const std::vector<CBaseObject*>& objects) override {
        // Without a page there is no pane to show, and an empty list leaves the pane in front
        // unchanged.
        IContextEditorPage* page = m_Context.GetEditorPage();
        if (!page || objects.empty())
            return;
        // The pane is brought up before its rows are revealed.
        page->ShowPane(IContextEditorPage::kObjectsExplorerPane);
        page->RevealObjectsRows();
    }
    bool HasEditorPage() const override { return m_Context.GetEditorPage() != nullptr; }
    void ApplyCutAndSplit(CBaseObject* object, bool split, bool intoSprite,
                          bool removeSource) override {
        if (split)
            m_Context.SplitByMarkers(object, intoSprite, removeSource);
    }
    void ShowFileWizard(CBaseObject* object) override {
        m_Context.ShowFileWizard(nullptr, object, false);
    }
    void RunVideoObjectAction(CBaseObject* object) override {
        m_Context.SplitVideoAndAudio(object);
    }
    void LayoutColorGrading(CBaseObject* object) override {
        // Without a handler installed the request is dropped silently.
        if (m_Context.Ports.layoutColorGrading)
            m_Context.Ports.layoutColorGrading(object);
    }

private:
    CEditorContext& m_Context;
};

} // namespace qc::editor
