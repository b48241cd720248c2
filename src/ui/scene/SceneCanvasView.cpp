#include "ui/scene/SceneCanvasView.h"

#include "model/objectbase/BaseEffectsParams.h"

#include "model/library/ResourceObject.h"
#include "objects/richtext/EditContainer.h"
#include "objects/text/SubtitleObject.h"
#include "objects/text/TextObject.h"
#include "platform/win/Text.h"
#include "platform/window/core/Controls.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/dialogs/ConvertToMovement.h"
#include "ui/dialogs/Text2Movement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qc::ui {

std::unique_ptr<IConvertToMovementDialog> CSceneConversionServices::MakeConvertToMovementDialog() {
    CEditor* canvas = &m_Canvas;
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
    return settings &&
           ConvertTextToMovementObjects(text, work, frames, mode, sprite, *settings, &fades);
}

bool CSceneConversionServices::LoadFadeTemplate(const std::string& name, int width, int height,
                                                FadeTemplateScene* out) {
    if (!m_pTemplateFiles || name.empty())
        return false;
    return LoadFadeTemplateScene(m_pTemplateFiles->FindTemplateFile(name), width, height, out);
}

using namespace wk;

void CSceneCanvasView::SetContainer(CObjectsContainer* container) {
    m_Scene = container;
    CDiagramEditor::SetContainer(container);
    if (container)
        container->SetCanvas(this);
    Repaint();
}

void CSceneCanvasView::CollectQuickStyles(CBaseObject* object, std::vector<int>& styles) const {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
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
        for (int j = 0;; ++j) {
            const project::SceneRef scene = set.project->GetScene(j);
            if (!scene)
                break;
            const std::string name = scene->GetTitle();
            for (CBaseObject* child : object->GetChildren().GetObjects())
                if (child && child->GetTitle() == name) {
                    styles.push_back(set.first + j);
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
    if (IsWindow())
        GetClientRect(&client);
    if (extent.cx <= 0 || extent.cy <= 0 || client.right <= 0 || client.bottom <= 0)
        return;
    SetRedraw(FALSE);
    CEditor::SetZoom(std::min(double(client.right) / extent.cx, double(client.bottom) / extent.cy));
    SetRedraw(TRUE);
    Repaint();
}

RECT CSceneCanvasView::GetPaperRect() const {
    const SIZE paper = GetPaperSize();
    if (paper.cx <= 0 || paper.cy <= 0)
        return RECT{};
    const POINT tl = CanvasToClient(0, 0);
    const POINT br = CanvasToClient(paper.cx, paper.cy);
    return RECT{tl.x, tl.y, br.x, br.y};
}

void CSceneCanvasView::ApplySettings(const CanvasEditorSettings& s) {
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
    for (int i = 0; i < m_Scene->GetSelectedCount(); ++i) {
        auto* object = dynamic_cast<CBaseObject*>(m_Scene->GetSelectedAt(i));
        if (object && (!topLevel || object->GetParentObject() == nullptr))
            out.push_back(object);
    }
}

int CSceneCanvasView::AddObject(CBaseObject* object, int layer) {
    if (!m_Scene || !object)
        return 0;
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

void CSceneCanvasView::Redo() {
    if (m_Scene && m_Scene->CanRedo())
        m_Scene->Redo();
    Repaint();
}

void CSceneCanvasView::Ungroup(bool linked) {
    if (!m_Scene)
        return;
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
    const LRESULT r = CEditor::WindowProc(msg, w, l);
    // The scroll ranges (and the centred paper) follow the window's size.
    if (msg == WM_SIZE)
        UpdateScrollBars();
    return r;
}

// ---- automation
// ----------------------------------------------------------------------------------

namespace {

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

const char* CursorKindName(CursorKind kind) {
    switch (kind) {
    case CursorKind::None:
        return "None";
    case CursorKind::SizeAll:
        return "SizeAll";
    case CursorKind::SizeNWSE:
        return "SizeNWSE";
    case CursorKind::SizeNS:
        return "SizeNS";
    case CursorKind::SizeNESW:
        return "SizeNESW";
    case CursorKind::SizeWE:
        return "SizeWE";
    case CursorKind::Resource:
        return "Resource";
    case CursorKind::Arrow:
        return "Arrow";
    case CursorKind::AddPoint:
        return "AddPoint";
    }
    return "None";
}

} // namespace

namespace {
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if ((unsigned char)c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        } else
            out += c;
    }
    return out + "\"";
}

// The class, timing and medium of an object: its resource's file and duration in milliseconds.
std::string MediaJson(const CDiagramEntity* e) {
    const auto* o = dynamic_cast<const CBaseObject*>(e);
    if (!o)
        return {};
    std::string json = ",\"class\":" + std::to_string(o->GetClassId()) +
                       ",\"start\":" + std::to_string(o->GetStartTime()) +
                       ",\"duration\":" + std::to_string(o->GetDuration());
    // The mix block: mix-in and mix-out frames and the audio fade bits.
    if (const MixSettings* mix = o->GetMixSettings())
        json += ",\"mix\":[" + std::to_string(mix->LeftMix) + "," + std::to_string(mix->RightMix) +
                "],\"flagsMix\":" + std::to_string(mix->FlagsMix);
    const ResourceRef resource = o->GetResourceCount() > 0 ? o->GetResource(0) : ResourceRef();
    if (const auto* r = dynamic_cast<const CResourceObject*>(resource.Get()))
        json += ",\"resource\":" + JsonString(r->m_strSourceFile) +
                ",\"media_ms\":" + Num(r->GetDuration());
    // Text objects (plain texts, callouts, rich texts, counters, subtitles): their text.
    if (const auto* rich = dynamic_cast<const richtext::CEditContainer*>(o))
        json += ",\"text\":" + JsonString(qc::text::Utf16ToUtf8(rich->GetSourceText())) +
                ",\"editing\":" + (rich->m_editing ? "true" : "false");
    else if (const auto* plain = dynamic_cast<const CTextObject*>(o))
        json += ",\"text\":" + JsonString(plain->m_text);
    else if (const auto* subtitles = dynamic_cast<const CSubtitleObject*>(o))
        json += ",\"text\":" + JsonString(subtitles->m_text);
    return json;
}
} // namespace

std::string CSceneCanvasView::DumpAutomation() const {
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    const SIZE paper = GetPaperSize();
    const POINT origin = CanvasToClient(0, 0);
    std::string json = "{\"window\":" + std::to_string(m_hWnd) + ",\"zoom\":" + Num(GetZoom()) +
                       ",\"client\":[" + std::to_string(client.right - client.left) + "," +
                       std::to_string(client.bottom - client.top) + "],\"paper\":[" +
                       std::to_string(paper.cx) + "," + std::to_string(paper.cy) +
                       "],\"paper_origin\":[" + std::to_string(origin.x) + "," +
                       std::to_string(origin.y) + "]";
    const struct {
        const char* name;
        int bar;
        LONG origin;
    } bars[] = {{"horz", SB_HORZ, m_ScrollOrigin.x}, {"vert", SB_VERT, m_ScrollOrigin.y}};
    for (const auto& b : bars) {
        SCROLLINFO si{};
        if (IsWindow())
            GetScrollInfo(b.bar, &si, SIF_ALL);
        json += ",\"" + std::string(b.name) + "\":{\"pos\":" + std::to_string(si.nPos) +
                ",\"min\":" + std::to_string(si.nMin) + ",\"max\":" + std::to_string(si.nMax) +
                ",\"page\":" + std::to_string(si.nPage) +
                ",\"origin\":" + std::to_string(b.origin) +
                ",\"enabled\":" + (IsScrollBarActive(b.bar) ? "true" : "false") + ",\"control\":" +
                std::to_string(GetScrollBarCtrl(b.bar) ? GetScrollBarCtrl(b.bar)->m_hWnd : 0) + "}";
    }
    std::string selection, objects;
    for (int i = 0; m_Container && i < m_Container->GetSize(); ++i) {
        const CDiagramEntity* e = m_Container->GetAt(i);
        if (!e)
            continue;
        if (e->IsSelected())
            selection += (selection.empty() ? "" : ",") + std::to_string(e->GetObjectId());
        const CRectD r = e->GetRectF();
        const RECT c = CanvasRectToClientInt(r);
        objects += std::string(objects.empty() ? "" : ",") +
                   "{\"id\":" + std::to_string(e->GetObjectId()) + ",\"type\":\"" + e->GetType() +
                   "\",\"rect\":[" + Num(r.left) + "," + Num(r.top) + "," + Num(r.right) + "," +
                   Num(r.bottom) + "],\"client\":[" + std::to_string(c.left) + "," +
                   std::to_string(c.top) + "," + std::to_string(c.right) + "," +
                   std::to_string(c.bottom) +
                   "],\"selected\":" + (e->IsSelected() ? "true" : "false") +
                   ",\"visible\":" + (e->IsVisible() ? "true" : "false") +
                   ",\"locked\":" + (e->GetUserLock() ? "true" : "false") + MediaJson(e);
        if (const auto* object = dynamic_cast<const CBaseObject*>(e)) {
            const CBaseObject* parent = object->GetParentObject();
            // The class is written with the timing above.
            objects += ",\"BlendingOpacity\":" + std::to_string(object->GetOwnBlending().Opacity) +
                       ",\"parent\":" +
                       (parent ? std::to_string(parent->GetObjectId()) : std::string("null"));
            if (const CBaseEffectsParams* params = object->GetBaseEffectsParams())
                objects += ",\"RotateAngle\":" + std::to_string(params->GetRotateAngle100()) +
                           ",\"HFlip\":" + (params->GetFlipHorizontal() ? "true" : "false") +
                           ",\"VFlip\":" + (params->GetFlipVertical() ? "true" : "false");
        }
        objects += "}";
    }
    json += std::string(",\"can_undo\":") +
            (m_Container && m_Container->CanUndo() ? "true" : "false") +
            ",\"can_redo\":" + (m_Container && m_Container->CanRedo() ? "true" : "false");
    return json + ",\"selection\":[" + selection +
           "],\"mode\":" + std::to_string(GetInteractMode()) + ",\"objects\":[" + objects + "]}";
}

std::string CSceneCanvasView::DumpHit(POINT client) const {
    const CDiagramEntity* hit = nullptr;
    int code = 0;
    // Selected objects first (their markers reach beyond their rectangles), then the topmost.
    for (int pass = 0; pass < 2 && !hit; ++pass) {
        for (int i = m_Container ? m_Container->GetSize() - 1 : -1; i >= 0; --i) {
            const CDiagramEntity* e = m_Container->GetAt(i);
            if (!e || (pass == 0 && !e->IsSelected()))
                continue;
            if (const int c = HitTestEntity(e, client, CanvasRectToClientInt(e->GetRectF()))) {
                hit = e, code = c;
                break;
            }
        }
    }
    // The selection's cursor for the point; where it gives none, a selected object's own cursor
    // for its hit code (what the window shows over its body). Unselected objects give none.
    const EntityCursor editor = GetEntityCursorForPoint(client);
    EntityCursor cursor = editor;
    if (cursor.kind == CursorKind::None && hit && hit->IsSelected())
        cursor = hit->GetCursor(code, -1, this);
    return "{\"id\":" + (hit ? std::to_string(hit->GetObjectId()) : std::string("null")) +
           ",\"code\":" + std::to_string(code) + ",\"cursor\":\"" + CursorKindName(cursor.kind) +
           "\",\"resource\":" + std::to_string(cursor.resourceId) + ",\"editor_cursor\":\"" +
           CursorKindName(editor.kind) + "\"}";
}

bool CSceneCanvasView::SelectByIds(const std::vector<int>& ids) {
    if (!m_Container)
        return ids.empty();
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
    UnselectAll();
    for (CDiagramEntity* e : chosen)
        SelectObject(e, true);
    Repaint();
    return true;
}

} // namespace qc::ui
