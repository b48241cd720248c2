/*
 * Binds a scene's object container to the diagram editor and turns the scene window's requests
 * into calls on one or the other. SetContainer passes the container to the base editor and keeps
 * it in m_Scene, which the methods for adding, undo, grouping and selection test before they use
 * it. Changes that affect the picture mostly end in Repaint. The conversion services at the top
 * work over the same canvas: they make its conversion dialogs, run the text conversion and load
 * fade templates.
 */
#include "ui/scene/SceneCanvasView.h"

#include "model/objectbase/BaseEffectsParams.h"

#include "model/library/ResourceObject.h"
#include "objects/richtext/EditContainer.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/SubtitleObject.h"
#include "objects/text/TextObject.h"
#include "platform/win/Text.h"
#include "platform/window/core/Controls.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/dialogs/ConvertToMovement.h"
#include "ui/templatedialogs/Text2Movement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qc::ui {

std::unique_ptr<IConvertToMovementDialog> CSceneConversionServices::MakeConvertToMovementDialog() {
    CEditor* canvas = &m_Canvas;
    // The callback holds a copy of the canvas pointer, so it does not depend on this function's
    // locals. IsWindow covers a canvas whose window is gone; the canvas object itself must still
    // outlive the dialog.
    return std::make_unique<CConvertToMovement>(canvas, [canvas] {
        if (canvas->IsWindow())
            canvas->Repaint();
    });
}

std::unique_ptr<IText2MovementDialog> CSceneConversionServices::MakeText2MovementDialog() {
    return std::make_unique<CText2Movement>(&m_Canvas);
}

bool CSceneConversionServices::ConvertText(CBaseObject* text, CBaseObject* work,
                                           const TextMovementFrames& frames, int mode,
                                           CBaseObject* sprite,
                                           const Text2MovementSettingsRef& settings,
                                           const FadeParts& fades, bool preview) {
    // A preview shows in the dialog's own preview scene, which this canvas has none of: nothing
    // is converted into the user's scene.
    if (preview)
        return false;
    // The null test has to come first, because the call dereferences settings; without settings
    // the result is false and nothing is converted.
    return settings &&
           ConvertTextToMovementObjects(text, work, frames, mode, sprite, *settings, &fades);
}

bool CSceneConversionServices::LoadFadeTemplate(const std::string& name, int width, int height,
                                                FadeTemplateScene* out) {
    // Without a file source or a name the load fails here and out is left as it was.
    if (!m_pTemplateFiles || name.empty())
        return false;
    return LoadFadeTemplateScene(m_pTemplateFiles->FindTemplateFile(name), width, height, out);
}

using namespace wk;

void CSceneCanvasView::SetContainer(CObjectsContainer* container) {
    m_Scene = container;
    CDiagramEditor::SetContainer(container);
    // Null is accepted and leaves the view without a scene; only a real container is told which
    // canvas shows it.
    if (container)
        container->SetCanvas(this);
    Repaint();
}

void CSceneCanvasView::CollectQuickStyles(CBaseObject* object, std::vector<int>& styles) const {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    // Objects without this kind flag have no quick styles, so the list is left as the caller
    // passed it.
    if (!app || !object || !object->HasKindFlag(0x100))
        return;
    const struct {
        const project::ProjectRef& project;
        int first;
    } sets[] = {
        {app->m_QuickStyles, 1}, {app->m_InstagramStyles, 10000}, {app->m_UserStyles, 20000}};
    for (const auto& set : sets) {
        if (!set.project)
            continue;
        // The first null scene marks the end of a project, so no count is needed. A style's number
        // is the set's first number plus the scene index: the third scene of m_InstagramStyles
        // gives 10000 + 2 = 10002. The ranges stay apart as long as the first set has at most 9999
        // scenes and the second at most 10000.
        for (int j = 0;; ++j) {
            const project::SceneRef scene = set.project->GetScene(j);
            if (!scene)
                break;
            const std::string name = scene->GetTitle();
            for (CBaseObject* child : object->GetChildren().GetObjects())
                if (child && child->GetTitle() == name) {
                    styles.push_back(set.first + j);
                    // One matching child is enough: a scene adds its number once, even if several
                    // children carry its name.
                    break;
                }
        }
    }
}

void CSceneCanvasView::SetPaperSize(SIZE size) {
    CDiagramEditor::SetPaperSize(size);
    Repaint();
}

void CSceneCanvasView::ZoomToFit() {
    // The scene's frame fills the window, without an extra factor.
    CDiagramEditor::ZoomToFit();
}

void CSceneCanvasView::ZoomToContent() {
    const SIZE extent = GetContentExtent();
    RECT client{};
    // Without a window the rectangle stays zero, and the test below then returns before the zoom
    // is worked out. That test also keeps an empty content extent out of the divisions.
    if (IsWindow())
        GetClientRect(&client);
    if (extent.cx <= 0 || extent.cy <= 0 || client.right <= 0 || client.bottom <= 0)
        return;
    SetRedraw(FALSE);
    // The smaller ratio makes both directions fit: content of 1600 x 600 in a client area of 800 x
    // 600 gives 0.5 and 1.0, so the zoom is 0.5. The base SetZoom is called because this class's
    // own one would add a repaint while redrawing is off.
    CEditor::SetZoom(std::min(double(client.right) / extent.cx, double(client.bottom) / extent.cy));
    SetRedraw(TRUE);
    Repaint();
}

RECT CSceneCanvasView::GetPaperRect() const {
    const SIZE paper = GetPaperSize();
    if (paper.cx <= 0 || paper.cy <= 0)
        return RECT{};
    // The paper's two corners are mapped from canvas to client coordinates; a paper without a size
    // has given an empty rectangle above.
    const POINT tl = CanvasToClient(0, 0);
    const POINT br = CanvasToClient(paper.cx, paper.cy);
    return RECT{tl.x, tl.y, br.x, br.y};
}

void CSceneCanvasView::ApplySettings(const CanvasEditorSettings& s) {
    // The qualified calls go straight to the base setters that this class overrides under the same
    // names.
    SetNonClientColor(s.nonClientColor);
    CDiagramEditor::SetShowAlignment(s.showAlignment);
    CDiagramEditor::SetSnapToObjects(s.snapToObjects);
    SetMouseSnapSize(s.mouseSnapSize);
    SetSnapSize(s.snapSize);
    SetAlignmentColor(s.alignmentColor);
    SetAlignmentInvertColor(s.alignmentInvert);
    SetSnapToCenters(s.snapToCenters);
    CDiagramEditor::SetShowGrid(s.showGrid);
    CDiagramEditor::SetSnapToGrid(s.snapToGrid);
    SetShowMargins(s.showMargin);
    SetGridSize(s.gridX, s.gridY);
    CDiagramEditor::SetGridColor(s.gridColor);
    SetMargins(s.marginL, s.marginT, s.marginR, s.marginB);
    SetMarginColor(s.marginColor);
    CDiagramEditor::SetSnapToMargin(s.snapToMargin);
    SetSnapToSceneMiddle(s.snapToSceneMiddle);
    SetRestraints(s.restraints);
}

void CSceneCanvasView::CollectSelected(std::vector<CBaseObject*>& out, bool, bool topLevel) {
    if (!m_Scene)
        return;
    // Objects are appended in the container's selection order and out is not cleared first.
    // Entities that are not a CBaseObject are skipped, and topLevel leaves out those that have a
    // parent. The unnamed flag has no effect.
    for (int i = 0; i < m_Scene->GetSelectedCount(); ++i) {
        auto* object = dynamic_cast<CBaseObject*>(m_Scene->GetSelectedAt(i));
        if (object && (!topLevel || object->GetParentObject() == nullptr))
            out.push_back(object);
    }
}

int CSceneCanvasView::AddObject(CBaseObject* object, int layer) {
    if (!m_Scene || !object)
        return 0;
    // The result is 1 only when the container took the object; a missing scene or object gives 0.
    return m_Scene->Add(object, layer) ? 1 : 0;
}

void CSceneCanvasView::PushUndo(const std::string& caption, CBaseObject* data) {
    if (!m_Scene)
        return;
    m_Scene->Snapshot(CUndoInfo(caption, 0, data));
}

void CSceneCanvasView::Undo() {
    if (m_Scene && m_Scene->CanUndo())
        m_Scene->Undo();
    Repaint();
}

void CSceneCanvasView::TextUndo(CBaseObject* object, bool redo) {
    // This steps through typing, not through the scene's undo list, so it acts only on a text
    // object that is being edited at the moment.
    if (auto* text = dynamic_cast<CAdvTextObject*>(object); text && IsInTextEditing(object))
        text->UndoTyping(redo);
}

void CSceneCanvasView::Redo() {
    if (m_Scene && m_Scene->CanRedo())
        m_Scene->Redo();
    Repaint();
}

void CSceneCanvasView::Ungroup(bool linked) {
    if (!m_Scene)
        return;
    // The snapshot must come before the ungrouping, or undo would have no state with the groups to
    // return to. The base is named because the two-argument PushUndo of this class hides its
    // version without arguments.
    CDiagramEditor::PushUndo();
    m_Scene->Ungroup(linked);
    Repaint();
}

void CSceneCanvasView::Arrange(UINT id, int) {
    // Alignment, same size and z-order are the canvas's own commands.
    RunCommand(id);
    Repaint();
}

LRESULT CSceneCanvasView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The base handles the message first, so the scroll bars are worked out after it has dealt
    // with the new size.
    const LRESULT r = CEditor::WindowProc(msg, w, l);
    // The scroll ranges (and the centred paper) follow the window's size.
    if (msg == WM_SIZE)
        UpdateScrollBars();
    return r;
}

// ---- automation (the descriptions are in SceneDescribe.cpp)

bool CSceneCanvasView::SelectByIds(const std::vector<int>& ids) {
    if (!m_Container)
        return ids.empty();
    // All ids are resolved before anything is touched, so a failure leaves the selection intact:
    // {3, 99} with no object 99 returns false and selects nothing. An empty list passes and simply
    // clears the selection.
    std::vector<CDiagramEntity*> chosen;
    for (int id : ids) {
        CDiagramEntity* found = nullptr;
        for (int i = 0; i < m_Container->GetSize() && !found; ++i)
            if (CDiagramEntity* e = m_Container->GetAt(i); e && e->GetObjectId() == id)
                found = e;
        if (!found)
            return false;
        chosen.push_back(found);
    }
    // Objects outside the opened object cannot be picked while it is open: their level opens
    // first, as choosing them in the objects pane does, so that the canvas, the timeline and
    // the commands on the selection agree on what is selected.
    if (CBaseObject* active = m_Scene ? m_Scene->GetActiveObject() : nullptr; active) {
        auto* first = chosen.empty() ? nullptr : dynamic_cast<CBaseObject*>(chosen.front());
        // Only the first chosen object decides whether the level changes. The walk goes up its
        // parents, and the opened object itself counts as inside. With nothing chosen, or an
        // entity that is not a CBaseObject, inside starts true, so first is never null where it is
        // used below.
        bool inside = !first;
        for (CBaseObject* o = first; o && !inside; o = o->GetParentObject())
            inside = o == active;
        if (!inside) {
            // The first object's parent becomes the opened level; for a top-level object that is
            // null. The timeline may be absent, and is rebuilt only when the level changed.
            m_Scene->SetActiveObject(first->GetParentObject(), false, false);
            if (editor::IEditorTimeline* timeline = editor::GetEditorContext().GetTimeline()) {
                timeline->UpdateLevelTabs();
                timeline->RebuildTimeline();
            }
        }
    }
    UnselectAll();
    for (CDiagramEntity* e : chosen)
        SelectObject(e, true);
    Repaint();
    return true;
}

} // namespace qc::ui
