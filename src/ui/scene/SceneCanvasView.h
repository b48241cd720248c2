#pragma once
// The canvas view of the scene window: the diagram editor on the scene's container, its paper in
// the scene's colour. Selection, order and group requests go to the container.

#include <cstdint>
#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "ui/canvas/Editor.h"
#include "ui/canvas/EditorConversions.h"
#include "ui/scene/SceneServices.h"

namespace qc::ui {

class CJsonWriter;

constexpr const char* kCanvasViewClass = "CObjectsEditor";

// The dialogs the canvas's conversion commands open, over this canvas, and the text's own
// conversion. Fade templates are found through the templates pane's files when one is set.
class CSceneConversionServices : public IEditorConversionServices {
public:
    explicit CSceneConversionServices(CEditor& canvas) : m_Canvas(canvas) {}
    std::unique_ptr<IConvertToMovementDialog> MakeConvertToMovementDialog() override;
    std::unique_ptr<IText2MovementDialog> MakeText2MovementDialog() override;
    bool ConvertText(CBaseObject* text, CBaseObject* work, const TextMovementFrames& frames,
                     int mode, CBaseObject* sprite, const Text2MovementSettingsRef& settings,
                     const FadeParts& fades, bool preview) override;
    bool LoadFadeTemplate(const std::string& name, int width, int height,
                          FadeTemplateScene* out) override;
    void SetFadeTemplateFiles(IFadeTemplateFiles* files) { m_pTemplateFiles = files; }
    void StopTemplateWorker() override {
        if (m_pTemplateFiles)
            m_pTemplateFiles->StopTemplateWorker();
    }
    void OnTemplatesDownloaded() override {
        if (m_pTemplateFiles)
            m_pTemplateFiles->OnTemplatesDownloaded();
    }
    // Through the main window to the resources pane.
    bool CreateMovementMap(CBaseObject* video) override {
        auto* main = editor::GetEditorContext().GetMainWindow();
        return main && main->CreateMovementMapFor(video);
    }
    bool CanCreateMovementMap() const override {
        auto* main = editor::GetEditorContext().GetMainWindow();
        return main && main->CanCreateMovementMap();
    }

private:
    CEditor& m_Canvas;
    IFadeTemplateFiles* m_pTemplateFiles = nullptr;
};

class CSceneCanvasView : public CEditor, public ISceneCanvas {
public:
    CSceneCanvasView() { SetConversionServices(&m_Conversions); }
    // Where the text conversion's fades find their templates' files (null: nowhere).
    void SetFadeTemplateFiles(IFadeTemplateFiles* files) {
        m_Conversions.SetFadeTemplateFiles(files);
    }

    // ---- ISceneCanvas
    wk::Wnd* GetWindow() override { return this; }
    void SetZoom(double zoom) override { CEditor::SetZoom(zoom), Repaint(); }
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
    CBaseObject* GetDrawnObject() const override {
        return dynamic_cast<CBaseObject*>(GetDrawingObject());
    }
    void StopDrawing(int keep) override { CDiagramEditor::StopDrawing(keep != 0); }
    void StartDrawingObject(CBaseObject* prototype, int target) override {
        CDiagramEditor::StartDrawingObject(prototype, target);
    }
    using CDiagramEditor::StartDrawingObject;
    void ClearDrawingObject() override { CDiagramEditor::ClearDrawingObject(); }
    bool IsDrawingObject() const override { return CDiagramEditor::IsDrawingObject(); }
    bool IsContinuousDrawing() const override { return GetDrawingMode(); }
    POINT ClientToPaper(POINT client) const override { return ClientToCanvas(client); }
    int AddObject(CBaseObject* object, int layer) override;
    void PushUndo(const std::string& caption, CBaseObject* data) override;
    void Undo() override;
    void Redo() override;
    void Cut(int flag) override { CEditor::Cut(flag != 0); }
    void Copy(int flag) override { CEditor::Copy(flag != 0); }
    void Paste(int flag) override { CEditor::Paste(flag != 0); }
    void DeleteSelected(int flag) override { CEditor::DeleteSelected(flag != 0); }
    void SelectAll(int flag) override { CEditor::SelectAll(flag != 0); }
    void Arrange(UINT id, int origin) override;
    void Group(bool linked) override { GroupSelected(linked); }
    void Ungroup(bool linked) override;
    void OnUpdateEditCommand(wk::CmdUI* ui) override { OnUpdateEditCommands(ui, true); }
    void OnUpdateGroupCommands(wk::CmdUI* ui) override { CEditor::OnUpdateGroupCommands(ui, true); }
    void OnUpdateAlignCommands(wk::CmdUI* ui) override { CEditor::OnUpdateAlignCommands(ui, true); }
    bool IsTextEditing(const CBaseObject* object) const override { return IsInTextEditing(object); }
    void TextUndo(CBaseObject* object, bool redo) override;
    void BeginTextEditing(CBaseObject* object) override { CEditor::BeginTextEditing(object); }
    void Repaint() override { CDiagramEditor::Repaint(); }
    project::IPlaybackCanvas* GetPlaybackCanvas() override { return this; }
    void* GetPresenter() override {
        return static_cast<media::IVideoPresenter*>(GetCanvasPresenter());
    }
    void RecalcScrollBars() override { UpdateScrollBars(); }

    // The styles of the program's three style projects (numbered from 1, 10000 and 20000 by
    // scene) whose scene names a child of the picture.
    void CollectQuickStyles(CBaseObject* object, std::vector<int>& styles) const override;

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    using CEditor::Copy;
    using CEditor::Cut;
    using CEditor::DeleteSelected;
    using CEditor::OnUpdateAlignCommands;
    using CEditor::OnUpdateGroupCommands;
    using CEditor::Paste;
    using CEditor::SelectAll;

    // ---- automation (SceneDescribe.cpp)
    // A JSON object: zoom, paper, the paper's client origin, each bar's scroll state, the
    // selection, the interaction mode and every object (DescribeObjects).
    void Describe(CJsonWriter& w) const;
    // A JSON array: every object's id, type, rectangles, state, class, timing, medium and text.
    void DescribeObjects(CJsonWriter& w) const;
    // JSON members: the object under a client point (selected ones first, then the topmost), its
    // hit code, the cursor the selection asks for there ("editor_cursor") and the cursor shown:
    // that one, else a selected object's own cursor for its hit code.
    void DescribeHit(CJsonWriter& w, POINT client) const;
    // Selects the objects of these ids alone, as a click would; false (nothing changed) when an
    // id names no object.
    bool SelectByIds(const std::vector<int>& ids);

private:
    CObjectsContainer* m_Scene = nullptr;
    std::uint32_t m_PaperColor = 0xFFFFFFFF;
    CSceneConversionServices m_Conversions{*this};
};

} // namespace qc::ui
