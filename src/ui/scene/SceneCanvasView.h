#pragma once
// The canvas view of the scene window: the diagram editor on the scene's container, its paper in
// the scene's colour. Selection, order and group requests go to the container.

#include <cstdint>
#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "ui/canvas/DiagramEditor.h"
#include "ui/scene/SceneServices.h"

namespace qc::ui {

constexpr const char* kCanvasViewClass = "CObjectsEditor";

class CSceneCanvasView : public CDiagramEditor, public ISceneCanvas, public editor::IEditorWindow {
public:
    CSceneCanvasView() = default;

    // ---- ISceneCanvas
    wk::Wnd* GetWindow() override { return this; }
    void SetZoom(double zoom) override { CDiagramEditor::SetZoom(zoom), Repaint(); }
    double GetZoom() const override { return CDiagramEditor::GetZoom(); }
    void ZoomToFit() override;
    void ZoomToContent() override;
    SIZE GetPaperSize() const override { return CDiagramEditor::GetPaperSize(); }
    void SetPaperSize(SIZE size) override;
    void SetPaperColor(std::uint32_t color) override {
        m_PaperColor = color;
        SetBackgroundColor(color);
    }
    std::uint32_t GetPaperColor() const { return m_PaperColor; }
    void SetGridColor(std::uint32_t color) override { CDiagramEditor::SetGridColor(color); }
    RECT GetPaperRect() const override;
    void ApplySettings(const CanvasEditorSettings& s) override;
    void SetShowGrid(int on) override { CDiagramEditor::SetShowGrid(on); }
    void SetSnapToGrid(int on) override { CDiagramEditor::SetSnapToGrid(on); }
    void SetShowMargin(int on) override { CDiagramEditor::SetShowMargins(on); }
    void SetSnapToMargin(int on) override { CDiagramEditor::SetSnapToMargin(on); }
    void SetShowAlignment(int on) override { CDiagramEditor::SetShowAlignment(on); }
    void SetSnapToObjects(int on) override { CDiagramEditor::SetSnapToObjects(on); }
    void SetContainer(CObjectsContainer* container) override;
    CObjectsContainer* GetContainer() const override { return m_Scene; }
    void CollectSelected(std::vector<CBaseObject*>& out, bool flag, bool topLevel) override;
    int GetSelectCount() const override { return CDiagramEditor::GetSelectCount(); }
    CBaseObject* GetDrawnObject() const override { return nullptr; }
    void StopDrawing(int) override {}
    int AddObject(CBaseObject* object, int layer) override;
    void PushUndo(const std::string& caption, CBaseObject* data) override;
    void Undo() override;
    void Redo() override;
    void Cut(int) override { CDiagramEditor::Cut(); }
    void Copy(int) override { CDiagramEditor::Copy(); }
    void Paste(int) override;
    void DeleteSelected(int) override { CDiagramEditor::DeleteSelected(); }
    void SelectAll(int) override;
    void Arrange(UINT id, int origin) override;
    void Group(bool linked) override { GroupSelected(linked); }
    void Ungroup(bool linked) override;
    void OnUpdateEditCommand(wk::CmdUI* ui) override;
    void OnUpdateGroupCommands(wk::CmdUI* ui) override;
    void OnUpdateAlignCommands(wk::CmdUI* ui) override;
    bool IsTextEditing(const CBaseObject*) const override { return false; }
    void TextUndo(CBaseObject*, bool) override {}
    void BeginTextEditing(CBaseObject*) override {}
    void Repaint() override { CDiagramEditor::Repaint(); }

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

    // ---- automation
    // JSON object: zoom, paper, the paper's client origin, each bar's scroll state, the
    // selection, the interaction mode and every object's rectangle.
    std::string DumpAutomation() const;
    // JSON object: the object under a client point (selected ones first, then the topmost), its
    // hit code, the cursor the selection asks for there ("editor_cursor") and the cursor shown:
    // that one, else a selected object's own cursor for its hit code.
    std::string DumpHit(POINT client) const;
    // Selects the objects of these ids alone, as a click would; false (nothing changed) when an
    // id names no object.
    bool SelectByIds(const std::vector<int>& ids);

private:
    CObjectsContainer* m_Scene = nullptr;
    std::uint32_t m_PaperColor = 0xFFFFFFFF;
};

} // namespace qc::ui
