/*
 * Stands in for a canvas behind the ISceneCanvas interface, so code that drives one can run
 * without a window. A test fills the public fields that some getters answer from, runs the code,
 * and then reads what the setters stored and what the logging commands appended to one shared
 * list. Many other overrides do nothing and leave no trace, so an empty list doesn't prove that
 * the canvas was never called.
 */
#pragma once
// Test doubles of the scene window's neighbours.

#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "ui/scene/SceneServices.h"

namespace qc::ui::test {

// A canvas that records what the scene window asks of it.
struct FakeCanvas : ISceneCanvas {
    // One log for the recording commands, in call order, so a test can check the sequence as well
    // as the content. The texts are compared as they stand: Arrange(5, 1) adds "arrange 5 1".
    std::vector<std::string> calls;
    std::uint32_t paper = 0, grid = 0;
    int repaints = 0;
    // Borrowed, like the other object pointers here: the fake never deletes them, so they must
    // outlive its use.
    CObjectsContainer* container = nullptr;
    const CBaseObject* editing = nullptr;
    std::vector<CBaseObject*> selected;
    wk::Wnd* GetWindow() override { return nullptr; }
    void SetZoom(double) override {}
    double GetZoom() const override { return 1; }
    void ZoomToFit() override {}
    void ZoomToContent() override {}
    SIZE GetPaperSize() const override { return {}; }
    void SetPaperSize(SIZE) override {}
    void SetPaperColor(std::uint32_t c) override { paper = c; }
    void SetGridColor(std::uint32_t c) override { grid = c; }
    RECT GetPaperRect() const override { return {}; }
    void ApplySettings(const CanvasEditorSettings&) override {}
    void SetShowGrid(int) override {}
    void SetSnapToGrid(int) override {}
    void SetShowMargin(int) override {}
    void SetSnapToMargin(int) override {}
    void SetShowAlignment(int) override {}
    void SetSnapToObjects(int) override {}
    void SetContainer(CObjectsContainer* c) override { container = c; }
    CObjectsContainer* GetContainer() const override { return container; }
    // Appends to out without clearing it. With topLevel set, objects that have a parent are left
    // out, so fewer may arrive than GetSelectCount() reports.
    void CollectSelected(std::vector<CBaseObject*>& out, bool, bool topLevel) override {
        for (CBaseObject* o : selected)
            if (!topLevel || !o->GetParentObject())
                out.push_back(o);
    }
    int GetSelectCount() const override { return int(selected.size()); }
    CBaseObject* drawn = nullptr;
    CBaseObject* GetDrawnObject() const override { return drawn; }
    // False: the tool's prototype is kept but nothing is being drawn.
    bool drawing = true;
    bool IsDrawingObject() const override { return drawn && drawing; }
    void StopDrawing(int) override {}
    int AddObject(CBaseObject*, int) override { return 0; }
    void PushUndo(const std::string& caption, CBaseObject*) override {
        calls.push_back("undo step " + caption);
    }
    void Undo() override { calls.push_back("undo"); }
    void Redo() override {}
    void Cut(int) override {}
    void Copy(int) override {}
    void Paste(int) override {}
    void DeleteSelected(int) override {}
    void SelectAll(int) override {}
    void Arrange(UINT id, int origin) override {
        calls.push_back("arrange " + std::to_string(id) + " " + std::to_string(origin));
    }
    void Group(bool linked) override { calls.push_back(linked ? "link" : "group"); }
    void Ungroup(bool) override {}
    void OnUpdateEditCommand(wk::CmdUI*) override {}
    void OnUpdateGroupCommands(wk::CmdUI*) override {}
    void OnUpdateAlignCommands(wk::CmdUI*) override {}
    // While editing is null, a null argument compares equal and gives true.
    bool IsTextEditing(const CBaseObject* o) const override { return o == editing; }
    void TextUndo(CBaseObject*, bool redo) override {
        calls.push_back(redo ? "text redo" : "text undo");
    }
    void BeginTextEditing(CBaseObject*) override { calls.push_back("begin text"); }
    void Repaint() override { ++repaints; }
};

} // namespace qc::ui::test
