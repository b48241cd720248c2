#include "ui/scene/SceneCanvasView.h"

#include <algorithm>
#include <cmath>

#include "pixel/image/BufferedImage.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

using namespace wk;

void CSceneCanvasView::SetContainer(CObjectsContainer* container) {
    m_Scene = container;
    CDiagramEditor::SetContainer(container);
    Repaint();
}

void CSceneCanvasView::SetPaperSize(SIZE size) {
    CDiagramEditor::SetPaperSize(size);
    Repaint();
}

void CSceneCanvasView::ZoomToFit() {
    const SIZE paper = GetPaperSize();
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    if (paper.cx <= 0 || paper.cy <= 0 || client.right <= 0 || client.bottom <= 0)
        return;
    SetZoom(std::min(double(client.right) / paper.cx, double(client.bottom) / paper.cy));
}

void CSceneCanvasView::ZoomToContent() {
    const SIZE extent = GetContentExtent();
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    if (extent.cx <= 0 || extent.cy <= 0 || client.right <= 0 || client.bottom <= 0)
        return;
    SetRedraw(FALSE);
    CDiagramEditor::SetZoom(
        std::min(double(client.right) / extent.cx, double(client.bottom) / extent.cy));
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

void CSceneCanvasView::Paste(int) {
    if (!m_Scene || !m_Scene->IsPasteAvailable())
        return;
    CDiagramEditor::PushUndo(CUndoInfo("Undo paste objects", 0));
    m_Scene->Paste();
    Repaint();
}

void CSceneCanvasView::SelectAll(int) {
    if (m_Scene)
        m_Scene->SelectAll();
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
    switch (id) {
    case 22078:
        if (GetSelectCount() == 1 && m_Scene)
            m_Scene->Up(GetLastSelectedObject());
        break;
    case 22079:
        Down();
        break;
    case 22080:
        Front();
        break;
    case 22081:
        Bottom();
        break;
    default:
        // Alignment and same-size come with the canvas's editing commands.
        break;
    }
    Repaint();
}

void CSceneCanvasView::OnUpdateEditCommand(CmdUI* ui) {
    const bool any = GetSelectCount() > 0;
    switch (ui->m_nID) {
    case 22060:
        ui->Enable(m_Scene && m_Scene->CanUndo());
        break;
    case 22061:
        ui->Enable(m_Scene && m_Scene->CanRedo());
        break;
    case 22064:
        ui->Enable(m_Scene && m_Scene->IsPasteAvailable());
        break;
    case 22066:
        ui->Enable(GetObjectCount() > 0);
        break;
    default:
        ui->Enable(any);
        break;
    }
}

void CSceneCanvasView::OnUpdateGroupCommands(CmdUI* ui) {
    ui->Enable(ui->m_nID == 22083 || ui->m_nID == 24500 ? GetSelectCount() > 1
                                                        : GetSelectCount() > 0);
}

void CSceneCanvasView::OnUpdateAlignCommands(CmdUI* ui) {
    const int n = GetSelectCount();
    switch (ui->m_nID) {
    case 22001:
    case 22002:
        ui->Enable(m_Scene != nullptr);
        break;
    case 22105:
        ui->Enable(TRUE);
        break;
    case 22078:
    case 22079:
    case 22080:
    case 22081:
        ui->Enable(n == 1);
        break;
    default:
        ui->Enable(n > 0);
        break;
    }
}

LRESULT CSceneCanvasView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_PAINT) {
        Paint();
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    const LRESULT r = CDiagramEditor::WindowProc(msg, w, l);
    // The scroll ranges (and the centred paper) follow the window's size.
    if (msg == WM_SIZE)
        UpdateScrollBars();
    return r;
}

void CSceneCanvasView::Paint() {
    PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, COLORREF(GetNonClientColor() & 0xFFFFFF));
    const RECT paper = GetPaperRect();
    const int pw = paper.right - paper.left, ph = paper.bottom - paper.top;
    if (pw <= 0 || ph <= 0)
        return;
    dc.FillSolidRect(paper, COLORREF(0xFFFFFF));
    dc.FillRectArgb(paper, gfx::Color::FromCOLORREF(COLORREF(m_PaperColor & 0xFFFFFF),
                                                    BYTE(m_PaperColor >> 24)));
    if (!m_Scene || m_Scene->GetSize() == 0)
        return;
    // The frame at the scene's own size, scaled onto the visible part of the paper.
    const SIZE size = GetPaperSize();
    CBufferedImage frame;
    if (frame.Create(size.cx, size.cy, 32, true) != 0 || !frame.Pixels())
        return;
    m_Scene->PrepareObjects(&frame, 1.0, 0, false, false, false, true, true);
    RECT visible{};
    if (!IntersectRect(&visible, &paper, &client))
        return;
    gfx::Image scaled;
    const int vw = visible.right - visible.left, vh = visible.bottom - visible.top;
    if (!scaled.Create(vw, vh))
        return;
    for (int y = 0; y < vh; ++y) {
        const int sy = std::clamp(int(std::int64_t(y + visible.top - paper.top) * size.cy / ph), 0,
                                  size.cy - 1);
        const std::uint8_t* src = frame.Pixels() + std::int64_t(sy) * frame.Stride();
        std::uint8_t* dst = scaled.Row(y);
        for (int x = 0; x < vw; ++x) {
            const int sx = std::clamp(
                int(std::int64_t(x + visible.left - paper.left) * size.cx / pw), 0, size.cx - 1);
            std::copy_n(src + std::size_t(sx) * 4, 4, dst + std::size_t(x) * 4);
        }
    }
    dc.DrawImage(visible.left, visible.top, scaled, nullptr, true);
}

} // namespace qc::ui
