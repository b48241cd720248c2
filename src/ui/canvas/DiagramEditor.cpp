/*
 * Shows an entity container in a scrolling, zooming window and answers questions about it: what
 * lies under a point, which cursor fits and where a dragged object lines up. A canvas coordinate
 * becomes a client one by multiplying by m_Zoom, rounding and subtracting GetScrollOffset, and hit
 * tests add that offset back. UpdateScrollBars recomputes ranges, positions and m_ScrollOrigin
 * together, so it has to run after a change of zoom, paper size or container. Most commands act
 * through the container and then repaint. Methods that need the window check for it, so state can
 * be set up before Create.
 */
#include "ui/canvas/DiagramEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "objects/shapes/FreeShapeObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/CanvasGeometry.h"

namespace qc::ui {

using namespace wk;

WK_IMPLEMENT_DYNCREATE(CDiagramEditor, wk::Wnd)

namespace {
// Entities that count for the scroll extent and the alignment search.
constexpr std::uint64_t kKindObject = 1;
// Service points: only their bottom-right corner counts.
constexpr std::uint64_t kKindServicePoint = 16;
// Objects that may carry tracking points, and objects whose body sets the cursor.
constexpr std::uint64_t kKindTracking = 0x10000000;
constexpr std::uint64_t kKindBodyCursor = 0x20000000;
constexpr int kClassBodyCursor = 1003;
constexpr std::uint64_t kKindEffect = 1024;
constexpr int kClassServicePoint = 101;
constexpr int kClassTrackingPoint = 102;
constexpr int kClassShiftingText = 4001;
constexpr int kClassFreeShape = 13;
constexpr int kClassPolyline = 41;

// A COLORREF-ordered system colour (red in the low byte) with alpha 0.
std::uint32_t SystemColor(int index) {
    return std::uint32_t(wk::GetSysColor(index)) & 0xFFFFFF;
}
} // namespace

CDiagramEditor::CDiagramEditor() {
    m_BackgroundColor = SystemColor(wk::COLOR_WINDOW);
    // The canvas image's own 0xAARRGGBB order, opaque.
    const std::uint32_t shadow = SystemColor(wk::COLOR_BTNSHADOW);
    // The system colour has red in the low byte and the image has blue there, so the two are
    // swapped: 0x00A0B0C0 becomes 0xFFC0B0A0.
    m_NonClientColor =
        0xFF000000u | ((shadow & 0xFF) << 16) | (shadow & 0xFF00) | ((shadow >> 16) & 0xFF);
    m_WheelMode = 0;
    ResetState();
}

// The timer is stopped while its window still exists, and the owned container is deleted only
// after the window is gone, because messages sent during destruction may still use it. A container
// supplied by the caller is not deleted.
CDiagramEditor::~CDiagramEditor() {
    if (m_RefreshTimer && IsWindow())
        KillTimer(m_RefreshTimer);
    if (IsWindow())
        DestroyWindow();
    delete m_OwnContainer;
}

// With a null container the editor makes and owns an empty one. The container is attached before
// the window is created, so the window has its data from its first message; the scroll bar update
// inside SetContainer does nothing until then.
BOOL CDiagramEditor::Create(DWORD style, const RECT& rect, wk::Wnd* parent,
                            CDiagramEntityContainer* container) {
    if (container) {
        SetContainer(container);
    } else {
        auto* own = new CDiagramEntityContainer(nullptr);
        // This call releases any container owned earlier. The new one is stored only afterwards,
        // since SetContainer would delete whatever m_OwnContainer holds.
        SetContainer(nullptr);
        m_OwnContainer = own;
        m_Container = own;
    }
    if (!CreateEx(0, m_WindowClass, "", style, rect, parent, 0))
        return FALSE;
    m_Cursors = GetCursorSet();
    // In a mirrored window client x runs from the right edge leftwards, which would contradict the
    // conversions here that take x as growing to the right.
    ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
    SIZE paper = GetPaperSize();
    // GetPaperSize already falls back to the client area, so the creation rectangle serves only
    // when both the virtual size and the client area are zero.
    if (paper.cx == 0 && paper.cy == 0)
        paper = {rect.right - rect.left, rect.bottom - rect.top};
    SetPaperSize(paper);
    UpdateScrollBars();
    m_RefreshTimer = SetTimer(kRefreshTimerId, 500);
    return TRUE;
}

// An owned container is deleted as soon as another is attached, and m_Container is cleared first
// so that it does not point to freed memory. The argument must not be the owned container itself,
// which is gone before the assignment.
void CDiagramEditor::SetContainer(CDiagramEntityContainer* container) {
    if (m_OwnContainer) {
        if (m_Container == m_OwnContainer)
            m_Container = nullptr;
        delete m_OwnContainer;
        m_OwnContainer = nullptr;
    }
    m_Container = container;
    UpdateScrollBars();
}

// Ends any interaction and returns to zoom 1 at the origin, without the limits or the lock that
// SetZoom applies. The fields are reset before UpdateScrollBars because it reads the zoom, the
// origin and the previous margin; the positions are set to 0 only once the new ranges stand.
void CDiagramEditor::ResetState() {
    m_RubberBand = {};
    m_MarkerIndex = -1;
    m_InteractMode = 0;
    m_InteractSubMode = 0;
    m_Zoom = 1.0;
    m_PopupPoint = {};
    m_PaintMode = 0;
    m_ZoomAtAnchor = false;
    m_AutoScroll = false;
    m_ScrollOrigin = {};
    m_PrevScrollMargin = {};
    m_Zooming = false;
    m_ZoomRatio = 1.0;
    m_GrabOffset = {};
    m_PressPoint = {};
    m_PressPointClient = {};
    m_OwnerStateSaved = false;
    m_PointOwner.Reset();
    m_ActivePoint.Reset();
    m_ClickedObject.Reset();
    m_DragObject.Reset();
    if (IsWindow()) {
        UpdateScrollBars();
        SetHScrollPos(0);
        SetVScrollPos(0);
        Repaint();
    }
}

int CDiagramEditor::GetObjectCount() const {
    return m_Container ? m_Container->GetSize() : 0;
}

double CDiagramEditor::GetScreenScale() const {
    // 96 dots per inch is scale 1, so 144 gives 1.5.
    return wk::Dpi().x / 96.0;
}

int CDiagramEditor::GetSelectCount() const {
    int count = 0;
    for (int i = 0; i < GetObjectCount(); ++i)
        if (CDiagramEntity* e = m_Container->GetAt(i); e && e->IsSelected())
            ++count;
    return count;
}

bool CDiagramEditor::HasSelection() const {
    return GetSelectCount() > 0;
}

// Searches from the end, so with several selected entities the one latest in container order wins.
// The commands that require a count of exactly one get that one.
CDiagramEntity* CDiagramEditor::GetLastSelectedObject() const {
    for (int i = GetObjectCount() - 1; i >= 0; --i)
        if (CDiagramEntity* e = m_Container->GetAt(i); e && e->IsSelected())
            return e;
    return nullptr;
}

void CDiagramEditor::Repaint() {
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- zoom, paper and scroll bars -------------------------------------------------------------

void CDiagramEditor::SetZoom(double zoom) {
    const double next = canvas::ClampZoom(zoom, m_Zoom, m_MinZoom, m_MaxZoom, m_ZoomLocked);
    if (m_ZoomLocked || !std::isfinite(zoom))
        return;
    // The new zoom must be stored before UpdateScrollBars reads it. m_Zooming is true only during
    // that call, which tells the scroll computation that the size changed through zooming and not
    // through, say, an edit or a window resize.
    m_Zooming = true;
    // Going from zoom 2 to 3 gives a ratio of 1.5; a current zoom of 0 gives 1 instead of a
    // division by zero.
    m_ZoomRatio = m_Zoom != 0 ? next / m_Zoom : 1.0;
    m_Zoom = next;
    UpdateScrollBars();
    m_ZoomRatio = 1.0;
    m_Zooming = false;
    Repaint();
}

// Each axis falls back to the client area on its own: a virtual size of 800 by 0 in a 500 by 300
// window gives 800 by 300.
SIZE CDiagramEditor::GetPaperSize() const {
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    SIZE paper{client.right - client.left, client.bottom - client.top};
    if (m_Container) {
        const SIZE v = m_Container->GetVirtualSize();
        if (v.cx != 0)
            paper.cx = v.cx;
        if (v.cy != 0)
            paper.cy = v.cy;
    }
    return paper;
}

void CDiagramEditor::SetPaperSize(SIZE size) {
    if (!m_Container || size == GetPaperSize())
        return;
    m_Container->SetVirtualSize(size);
    UpdateScrollBars();
    Repaint();
}

// Unlike SetPaperSize, this counts as an edit and marks the container modified. The size is
// compared here too, because SetPaperSize does not report whether it changed anything and an
// unchanged size must not set the flag.
void CDiagramEditor::ResizePaper(SIZE size) {
    if (!m_Container || size == GetPaperSize())
        return;
    SetPaperSize(size);
    m_Container->SetModified(1);
}

// The bar position alone is not the offset: content left of or above zero shifts it by
// m_ScrollOrigin. Position 30 with origin 10 gives offset 20, so canvas x 50 at zoom 2 lands on
// client x 100 - 20 = 80. Without a window the position counts as 0.
POINT CDiagramEditor::GetScrollOffset() const {
    const auto pos = [&](int bar) {
        SCROLLINFO si{};
        si.fMask = SIF_POS;
        return IsWindow() && GetScrollInfo(bar, &si, SIF_POS) ? si.nPos : 0;
    };
    return {pos(SB_HORZ) - m_ScrollOrigin.x, pos(SB_VERT) - m_ScrollOrigin.y};
}

POINT CDiagramEditor::CanvasToClient(double x, double y) const {
    const POINT off = GetScrollOffset();
    // The product is rounded before the whole-number offset is subtracted, so scrolling moves
    // everything by the same number of pixels and distances between points do not jitter.
    return {canvas::RoundToInt(x * m_Zoom) - off.x, canvas::RoundToInt(y * m_Zoom) - off.y};
}

void CDiagramEditor::UpdateScrollBars() {
    if (!IsWindow())
        return;
    // Showing or hiding a bar changes the client area: the ranges are computed again for it.
    RECT before{};
    GetClientRect(&before);
    UpdateScrollBarsForClient();
    RECT after{};
    GetClientRect(&after);
    // There is one repeat at most. Looping until the size settles could go on forever if a bar
    // appears in one pass and disappears in the next.
    if (!(before == after))
        UpdateScrollBarsForClient();
}

bool CDiagramEditor::IsScrollBarActive(int bar) const {
    if (!IsWindow())
        return false;
    // A separate scroll bar control takes precedence; only without one does the window style tell
    // whether the bar is there.
    if (const wk::ScrollBar* ctrl = GetScrollBarCtrl(bar))
        return ctrl->IsWindow() && ctrl->IsWindowEnabled();
    return (GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

// Gathers the extent of the entities in unscaled canvas units, then runs the same computation for
// each axis and applies its result to the bar. Origin and margin are carried from one run to the
// next, so a second pass continues from the values of the first.
void CDiagramEditor::UpdateScrollBarsForClient() {
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left, h = client.bottom - client.top;

    canvas::Extent extent;
    if (m_Container) {
        // A non-zero mode leaves hidden entities out of the extent, so hiding an outlying entity
        // can shrink the scroll range.
        const bool shownOnly = settings::GetAppParams().EditorScrollMode != 0;
        std::vector<CPointD> points;
        for (int i = 0; i < m_Container->GetSize(); ++i) {
            CDiagramEntity* e = m_Container->GetAt(i);
            if (!e || !e->HasKindFlags(kKindObject))
                continue;
            if (shownOnly && !e->IsShownAtCursor())
                continue;
            CRectD r = e->GetRectF();
            // The vector is reused for all entities. It stays empty for a service point, or when
            // no outline is delivered, and the corners of r are then added instead; for a service
            // point both corners are the same point.
            points.clear();
            if (e->HasKindFlags(kKindServicePoint))
                r = {r.right, r.bottom, r.right, r.bottom};
            else
                e->GetOutline(1.0, r, &points, 0);
            if (points.empty()) {
                extent.Add(r.left, r.top);
                extent.Add(r.right, r.bottom);
            }
            for (const CPointD& p : points)
                extent.Add(p.x, p.y);
        }
    }
    // This takes the raw virtual size and not GetPaperSize, so a zero reaches the computation as
    // zero and is not replaced by the client size.
    const SIZE paper = m_Container ? m_Container->GetVirtualSize() : SIZE{w, h};
    // This is where the anchored canvas point falls with the new zoom but the old scrolling, so it
    // must be taken before axis changes the origin and the bars. An anchor at canvas x 100 with
    // offset 0 sits at client x 100 at zoom 1 and at 200 at zoom 2.
    const POINT anchorNew = CanvasToClient(m_ZoomAnchorCanvasX, m_ZoomAnchorCanvasY);

    // origin and prevMargin are both input and output: their old values are copied into in before
    // the result overwrites them.
    const auto axis = [&](int bar, int clientSize, double virtualSize, double eMin, double eMax,
                          LONG& origin, LONG& prevMargin, int anchorOld, int anchorNow) {
        canvas::ScrollAxisInput in;
        in.client = clientSize;
        in.virtualSize = virtualSize;
        in.zoom = m_Zoom;
        in.hasExtent = extent.counted;
        in.extentMin = eMin;
        in.extentMax = eMax;
        in.prevMargin = prevMargin;
        SCROLLINFO si{};
        if (GetScrollInfo(bar, &si, SIF_ALL))
            in.old = {si.nMin, si.nMax, int(si.nPage), si.nPos};
        in.zooming = m_Zooming;
        in.atAnchor = m_ZoomAtAnchor;
        in.anchorOld = anchorOld;
        in.anchorNew = anchorNow;
        in.oldOrigin = origin;
        const canvas::ScrollAxisResult r = canvas::ComputeScrollAxis(in);
        origin = r.origin;
        prevMargin = r.margin;
        SCROLLINFO out{};
        out.fMask = SIF_ALL;
        out.nMin = r.info.min;
        out.nMax = r.info.max;
        out.nPage = UINT(r.info.page);
        out.nPos = r.info.pos;
        // Range, page and position go in one call, because a position set on its own would be
        // clamped to the old range. The call can show or hide the bar and so resize the client
        // area, which is why UpdateScrollBars compares sizes.
        SetScrollInfo(bar, &out, TRUE);
        return r.enable;
    };
    const bool horz = axis(SB_HORZ, w, paper.cx, extent.minX, extent.maxX, m_ScrollOrigin.x,
                           m_PrevScrollMargin.x, m_ZoomAnchor.x, anchorNew.x);
    const bool vert = axis(SB_VERT, h, paper.cy, extent.minY, extent.maxY, m_ScrollOrigin.y,
                           m_PrevScrollMargin.y, m_ZoomAnchor.y, anchorNew.y);
    EnableScrollBarCtrl(SB_HORZ, horz);
    EnableScrollBarCtrl(SB_VERT, vert);
}

// The result is in canvas units without zoom and counts hidden entities as well. It starts from
// zero, so entities wholly at negative coordinates add nothing.
SIZE CDiagramEditor::GetContentExtent() const {
    SIZE size{0, 0};
    for (int i = 0; i < GetObjectCount(); ++i) {
        if (CDiagramEntity* e = m_Container->GetAt(i)) {
            const CRectD r = e->GetRectF();
            size.cx = std::max<LONG>(size.cx, canvas::RoundToInt(r.right));
            size.cy = std::max<LONG>(size.cy, canvas::RoundToInt(r.bottom));
        }
    }
    return size;
}

void CDiagramEditor::SetHScrollPos(int pos) {
    if (IsWindow())
        SetScrollPos(SB_HORZ, std::max(0, pos));
}

void CDiagramEditor::SetVScrollPos(int pos) {
    if (IsWindow())
        SetScrollPos(SB_VERT, std::max(0, pos));
}

// ---- object commands ---------------------------------------------------------------------------

void CDiagramEditor::PushUndo(std::optional<CUndoInfo> description) {
    // The counter swallows that many coming snapshots: at 2, the next two calls return here and
    // the third one records. It drops even when there is no container.
    if (m_UndoSkipCount >= 1) {
        --m_UndoSkipCount;
        return;
    }
    if (m_Container)
        m_Container->Snapshot(std::move(description));
}

// Takes no undo snapshot, so a caller that wants the addition to be undoable calls PushUndo first.
// The result is 0 when the container refuses the entity or there is none.
int CDiagramEditor::AddObject(CDiagramEntity* entity) {
    if (!m_Container)
        return 0;
    const bool added = m_Container->Add(entity);
    UpdateScrollBars();
    Repaint();
    return added ? 1 : 0;
}

void CDiagramEditor::DeleteSelected() {
    if (!m_Container)
        return;
    // The snapshot has to come before the removal, as it must hold the entities that are about to
    // go.
    PushUndo();
    m_Container->RemoveAllSelected();
    Repaint();
}

void CDiagramEditor::Cut() {
    if (!m_Container)
        return;
    PushUndo();
    // The copy must come first, because DeleteSelected removes the very entities being copied.
    m_Container->CopyAllSelected();
    DeleteSelected();
}

void CDiagramEditor::Copy() {
    if (m_Container)
        m_Container->CopyAllSelected();
}

void CDiagramEditor::Duplicate() {
    if (!m_Container || GetSelectCount() != 1)
        return;
    // The pointer is fetched before duplicating, so the Select call below deselects the original
    // whatever the container does with the selection meanwhile.
    CDiagramEntity* entity = GetLastSelectedObject();
    PushUndo();
    m_Container->Duplicate(entity);
    m_Container->Select(entity, 0);
    UpdateScrollBars();
    Repaint();
}

// Down, Front and Bottom act only on a single selected entity. They leave the scroll bars alone,
// since the extent does not depend on the order of the entities.
void CDiagramEditor::Down() {
    if (!m_Container || GetSelectCount() != 1)
        return;
    m_Container->Down(GetLastSelectedObject());
    Repaint();
}

void CDiagramEditor::Front() {
    if (!m_Container || GetSelectCount() != 1)
        return;
    m_Container->Front(GetLastSelectedObject());
    Repaint();
}

void CDiagramEditor::Bottom() {
    if (!m_Container || GetSelectCount() != 1)
        return;
    m_Container->Bottom(GetLastSelectedObject());
    Repaint();
}

void CDiagramEditor::GroupSelected(bool asLink) {
    if (!m_Container)
        return;
    // Drawing is switched off so that half-finished grouping is not shown. Switching it on again
    // does not invalidate the window by itself, hence the Repaint at the end.
    if (IsWindow())
        SetRedraw(FALSE);
    PushUndo();
    m_Container->Group(asLink);
    if (IsWindow())
        SetRedraw(TRUE);
    Repaint();
}

// Empties the container; nothing is read in here. ResetState runs first so that the editor drops
// its references to entities before they are removed. The undo and redo lists go too, so the old
// content cannot come back, and the modified flag is cleared last because the removal may set it.
void CDiagramEditor::ReloadContainer() {
    if (!m_Container)
        return;
    if (IsWindow())
        SetRedraw(FALSE);
    ResetState();
    m_Container->RemoveAll();
    m_Container->ClearUndo();
    m_Container->ClearRedo();
    m_Container->SetModified(0);
    if (IsWindow())
        SetRedraw(TRUE);
    Repaint();
}

void CDiagramEditor::SetModified(int modified) {
    if (m_Container)
        m_Container->SetModified(modified);
}

bool CDiagramEditor::FromString(const std::string& text) {
    return m_Container ? m_Container->FromString(text) : false;
}

// ---- hit testing and cursors ------------------------------------------------------------------

RECT CDiagramEditor::CanvasRectToClientInt(const CRectD& r) const {
    // Edges are rounded one by one, in the same way as in CanvasToClient, so rectangles that share
    // an edge on the canvas share it on screen. The width may therefore differ by a pixel from the
    // rounded scaled width.
    const POINT off = GetScrollOffset();
    return {canvas::RoundToInt(r.left * m_Zoom) - off.x, canvas::RoundToInt(r.top * m_Zoom) - off.y,
            canvas::RoundToInt(r.right * m_Zoom) - off.x,
            canvas::RoundToInt(r.bottom * m_Zoom) - off.y};
}

// Takes point and rect in client pixels and shifts both by the scroll offset before asking the
// entity. For an entity that may carry tracking points the search goes on when its own test finds
// nothing, or always if it is an effect; a tracking point then replaces the entity's own code, and
// child receives the object that was hit.
int CDiagramEditor::HitTestEntity(const CDiagramEntity* entity, POINT point, const RECT& rect,
                                  CDiagramEntity** child) const {
    if (child)
        *child = nullptr;
    if (!entity || !entity->IsShownAtCursor())
        return HitNone;
    const POINT off = GetScrollOffset();
    const POINT p{point.x + off.x, point.y + off.y};
    const RECT r{rect.left + off.x, rect.top + off.y, rect.right + off.x, rect.bottom + off.y};
    const int code = entity->GetHitCodeInRect(p, r, this);
    if (!entity->HasKindFlags(kKindTracking))
        return code;
    if (!entity->HasKindFlags(kKindEffect) && code != HitNone)
        return code;
    // One selected object: a tracking point of its sub-selection within half a marker.
    auto* object = dynamic_cast<CBaseObject*>(const_cast<CDiagramEntity*>(entity));
    auto* objects = dynamic_cast<IObjectsContainer*>(m_Container);
    if (!object || !objects || GetSelectCount() != 1 || !(m_Zoom > 0))
        return code;
    const SIZE marker = entity->GetSelectionMarkerSize();
    const double inv = 1.0 / m_Zoom;
    // Builds a box of marker size centred on the pointer, in canvas units. With an 8 pixel marker
    // at zoom 2, p.x = 100 gives 48 to 52, so the area to grab stays the same size on screen at
    // any zoom.
    const double ax = (p.x - marker.cx / 2.0) * inv, ay = (p.y - marker.cy / 2.0) * inv;
    const double aw = marker.cx * inv, ah = marker.cy * inv;
    for (std::int32_t id : object->GetSubSelection(true)) {
        CBaseObject* sub = id >= 0 ? objects->FindObjectByID(id) : nullptr;
        if (!sub)
            continue;
        bool hit = false;
        if (sub->GetClassId() == kClassTrackingPoint) {
            CPointD pos{sub->GetRectF().left, sub->GetRectF().top};
            // The drawn position includes the object's zoom and is divided by it to match the
            // canvas units of the box. For shifting text, or without a positive zoom, the stored
            // corner is used as it is.
            if (entity->GetClassId() != kClassShiftingText && object->GetZoom() > 0) {
                const CPointD drawn = TrackingPointPosition(object, sub);
                pos = {drawn.x / object->GetZoom(), drawn.y / object->GetZoom()};
            }
            hit = pos.x >= ax && pos.x <= ax + aw && pos.y >= ay && pos.y <= ay + ah;
        } else {
            hit = sub->BodyInRect({canvas::RoundToInt(ax), canvas::RoundToInt(ay),
                                   canvas::RoundToInt(ax + aw), canvas::RoundToInt(ay + ah)});
        }
        if (hit) {
            if (child)
                *child = sub;
            return HitTrackingPoint;
        }
    }
    return code;
}

// Expects the same client coordinates as HitTestEntity and applies the same shift, so callers can
// hand one point and rectangle to both. A null entity gives -1, the value that also stands for no
// marker.
int CDiagramEditor::GetEntityMarkerCode(const CDiagramEntity* entity, POINT point,
                                        const RECT& rect) const {
    if (!entity)
        return -1;
    const POINT off = GetScrollOffset();
    const POINT p{point.x + off.x, point.y + off.y};
    const RECT r{rect.left + off.x, rect.top + off.y, rect.right + off.x, rect.bottom + off.y};
    return entity->GetPointHit(p, r, this);
}

EntityCursor CDiagramEditor::GetEntityCursorForPoint(POINT p) const {
    EntityCursor cursor;
    if (m_AutoScroll)
        return cursor;
    if (!m_Container)
        return cursor;
    const POINT off = GetScrollOffset();
    // Stored before the loop, in scrolled coordinates, because the entities receive this editor in
    // GetCursor and can ask it for the point.
    m_CursorQueryPoint = {p.x + off.x, p.y + off.y};
    // The loop does not stop at a hit: if several selected entities overlap, the last one that
    // yields a cursor decides.
    for (int i = 0; i < m_Container->GetSize(); ++i) {
        const CDiagramEntity* e = m_Container->GetAt(i);
        if (!e || !e->IsSelected())
            continue;
        const RECT rect = CanvasRectToClientInt(e->GetRectF());
        const int code = HitTestEntity(e, p, rect);
        if (code == HitTrackingPoint)
            cursor = e->CDiagramEntity::GetCursor(HitTrackingPoint, -1, this);
        else if (code == HitControlPoint)
            cursor = e->GetCursor(HitControlPoint, GetEntityMarkerCode(e, p, rect), this);
        else if (code > HitBody || (code == HitBody && (e->GetClassId() == kClassBodyCursor ||
                                                        e->HasKindFlags(kKindBodyCursor))))
            cursor = e->GetCursor(code, -1, this);
    }
    return cursor;
}

// Before Create has stored the set it is looked up directly. The result can still be null, so
// callers test it.
CursorSet* CDiagramEditor::Cursors() const {
    return m_Cursors ? m_Cursors : GetCursorSet();
}

HCURSOR CDiagramEditor::CursorFor(const EntityCursor& c) const {
    CursorSet* const cursors = Cursors();
    if (!cursors)
        return 0;
    switch (c.kind) {
    case CursorKind::None:
        return 0;
    case CursorKind::SizeAll:
        return cursors->m_hSizeAll;
    case CursorKind::SizeNWSE:
        return cursors->m_hSizeNWSE;
    case CursorKind::SizeNS:
        return cursors->m_hSizeNS;
    case CursorKind::SizeNESW:
        return cursors->m_hSizeNESW;
    case CursorKind::SizeWE:
        return cursors->m_hSizeWE;
    case CursorKind::Arrow:
        return cursors->m_hArrow;
    case CursorKind::AddPoint:
        return cursors->m_hAddPoint;
    case CursorKind::Resource:
        // These eight identifiers index the preloaded direction cursors, 313 giving entry 3;
        // others are loaded by number.
        if (c.resourceId >= 310 && c.resourceId <= 317)
            return cursors->m_hDirection[c.resourceId - 310];
        return LoadResourceCursor(unsigned(c.resourceId));
    }
    return 0;
}

HCURSOR CDiagramEditor::GetCursorForPoint(POINT p) const {
    // Auto-scrolling outranks insert mode, and insert mode outranks the ordinary cursor of the
    // entity under the point.
    if (m_AutoScroll) {
        CursorSet* const cursors = Cursors();
        if (!cursors)
            return 0;
        const canvas::ScrollDirection d =
            canvas::AutoScrollDirection(p.x, p.y, m_AutoScrollAnchor.x, m_AutoScrollAnchor.y);
        // The direction serves directly as an index, so the order of the ScrollDirection values
        // must match that of m_hResize.
        return cursors->m_hResize[int(d)];
    }
    if (m_EditorMode == EditorInsert) {
        // Over the drawn path of a selected free shape a click inserts a point: the shapes
        // answer with the insert cursor there.
        CursorSet* const cursors = Cursors();
        if (!cursors || !m_Container)
            return 0;
        const POINT off = GetScrollOffset();
        m_CursorQueryPoint = {p.x + off.x, p.y + off.y};
        for (int i = 0; i < m_Container->GetSize(); ++i) {
            const CDiagramEntity* e = m_Container->GetAt(i);
            if (!e || !e->IsSelected() || e->GetClassId() != kClassFreeShape)
                continue;
            const RECT rect = CanvasRectToClientInt(e->GetRectF());
            const int code = HitTestEntity(e, p, rect);
            const int handle = code == HitControlPoint ? GetEntityMarkerCode(e, p, rect) : -1;
            // Only the insert cursor is accepted here. Any other answer from the shape is ignored
            // and the search goes on, ending with the plain arrow.
            if (e->GetCursor(code, handle, this).kind == CursorKind::AddPoint)
                return cursors->m_hAddPoint;
        }
        return cursors->m_hArrow;
    }
    return CursorFor(GetEntityCursorForPoint(p));
}

// ---- alignment guides -------------------------------------------------------------------------

bool CDiagramEditor::FindAlignment(bool testOnly, Alignment& out, bool useObjects,
                                   bool useMargins) const {
    // Compares the selection with lines taken from other entities, margins and the paper middle,
    // keeps the closest match for each axis and reports those within m_SnapSize. The result is
    // cleared first, so an early return leaves no old guide behind.
    out = {};
    if (m_InteractMode != InteractMovePending && m_InteractMode != InteractMoving &&
        m_InteractMode != InteractResizing)
        return false;
    if (!m_Container)
        return false;
    bool left = true, right = true, centreX = true, top = true, bottom = true, centreY = true;
    const bool resizing = m_InteractMode == InteractResizing;

    // The moving box (the selection) and the candidates (the others).
    bool moving = false;
    const CDiagramEntity* movingObject = nullptr;
    CRectD box{};
    std::vector<CPointD> points;
    std::vector<const CDiagramEntity*> candidates;
    for (int i = 0; i < m_Container->GetSize(); ++i) {
        const CDiagramEntity* e = m_Container->GetAt(i);
        if (!e || !e->IsShownAtCursor() || !e->HasKindFlags(kKindObject) ||
            e->HasKindFlags(kKindEffect))
            continue;
        if (e->IsSelected()) {
            const CRectD r = e->GetRectF();
            // The first rectangle seeds the box; otherwise the initial zeros would stretch the
            // union to the origin.
            if (!moving)
                box = r;
            box = {std::min(box.left, r.left), std::min(box.top, r.top),
                   std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
            moving = true;
            // The outline comes from the clicked object if there is one, else from the last
            // selected entity, as each replaces the points before it. If the clicked object is not
            // among the selected ones, points stays empty and the box is used.
            if (!m_ClickedObject || m_ClickedObject.Get() == e) {
                points.clear();
                e->GetOutline(1.0, r, &points, resizing ? 1 : 0);
                movingObject = e;
            }
        } else if (e->GetClassId() != kClassServicePoint) {
            candidates.push_back(e);
        }
    }
    if (!moving)
        return false;
    // The moving object's own descendants never guide it, nor the shape whose point it is while
    // that shape is not in point editing.
    if (const auto* mover = dynamic_cast<const CBaseObject*>(movingObject)) {
        const CDiagramEntity* shape = nullptr;
        const auto* parent = dynamic_cast<const CBaseObject*>(mover->GetParentEntity());
        if (mover->GetClassId() == kClassServicePoint && parent &&
            (parent->GetClassId() == kClassFreeShape || parent->GetClassId() == kClassPolyline) &&
            parent->GetPointEditingState() == 0)
            shape = parent;
        std::erase_if(candidates, [&](const CDiagramEntity* c) {
            const auto* o = dynamic_cast<const CBaseObject*>(c);
            return c == shape || (o && o != mover && o->IsDescendantOf(mover));
        });
    }
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    std::vector<bool> pointOn(points.size(), true);

    if (resizing) {
        const int marker = m_InteractSubMode;
        // Only the edges that the dragged marker moves may snap; the opposite ones stand still.
        left = marker == HitTopLeft || marker == HitBottomLeft || marker == HitLeft;
        right = marker == HitTopRight || marker == HitBottomRight || marker == HitRight;
        top = marker == HitTopLeft || marker == HitTop || marker == HitTopRight;
        bottom = marker == HitBottomLeft || marker == HitBottom || marker == HitBottomRight;
        // Only the outline point at the marker's position stays: corners 0..3 clockwise from the
        // top-left, then the edge midpoints.
        static const int kMarkerPoint[] = {-1, -1, 0, -1, 1, 3, -1, 2, -1, -1};
        // Markers 2, 4, 5 and 7 map to outline points 0, 1, 3 and 2. Entries of -1 switch no point
        // on.
        std::fill(pointOn.begin(), pointOn.end(), false);
        if (marker >= 0 && marker < 10 && kMarkerPoint[marker] >= 0 &&
            size_t(kMarkerPoint[marker]) < pointOn.size())
            pointOn[size_t(kMarkerPoint[marker])] = true;
    }
    if (resizing || !m_UseMiddleAlignment)
        centreX = centreY = false;

    canvas::AxisBest bestX, bestY;
    // v is the position of a possible guide. The number passed on is the kind: 1 for the left
    // edge, 0 for the right, 2 for the centre, and -1 for outline points, whose kind is settled at
    // the end. With an outline the box edges are not tested.
    const auto testX = [&](double v, bool margin) {
        if (!points.empty()) {
            for (size_t k = 0; k < points.size(); ++k)
                if (pointOn[k])
                    bestX.Test(points[k].x, -1, v, margin);
            if (centreX)
                bestX.Test(cx, -1, v, margin);
            return;
        }
        if (left)
            bestX.Test(box.left, 1, v, margin);
        if (right)
            bestX.Test(box.right, 0, v, margin);
        if (centreX)
            bestX.Test(cx, 2, v, margin);
    };
    const auto testY = [&](double v, bool margin) {
        if (!points.empty()) {
            for (size_t k = 0; k < points.size(); ++k)
                if (pointOn[k])
                    bestY.Test(points[k].y, -1, v, margin);
            if (centreY)
                bestY.Test(cy, -1, v, margin);
            return;
        }
        if (top)
            bestY.Test(box.top, 1, v, margin);
        if (bottom)
            bestY.Test(box.bottom, 0, v, margin);
        if (centreY)
            bestY.Test(cy, 2, v, margin);
    };

    if (useObjects) {
        std::vector<CPointD> theirs;
        for (const CDiagramEntity* c : candidates) {
            const CRectD r = c->GetRectF();
            theirs.clear();
            c->GetOutline(1.0, r, &theirs, 0);
            if (!theirs.empty()) {
                // Besides its vertices an outlined entity offers their mean: x values 0, 10, 10
                // and 0 add a line at 5.
                double mx = 0, my = 0;
                for (const CPointD& p : theirs) {
                    testX(p.x, false);
                    testY(p.y, false);
                    mx += p.x, my += p.y;
                }
                if (m_UseMiddleAlignment) {
                    testX(mx / double(theirs.size()), false);
                    testY(my / double(theirs.size()), false);
                }
            } else {
                testX(r.left, false);
                testX(r.right, false);
                testY(r.top, false);
                testY(r.bottom, false);
                if (m_UseMiddleAlignment) {
                    testX((r.left + r.right) / 2, false);
                    testY((r.top + r.bottom) / 2, false);
                }
            }
        }
    }
    if (useMargins || m_SnapToSceneMiddle) {
        const SIZE paper = GetPaperSize();
        const LONG ml = m_Margins.left, mt = m_Margins.top, mr = m_Margins.right,
                   mb = m_Margins.bottom;
        if (useMargins) {
            testX(ml, true);
            testX(paper.cx - mr, true);
            testY(mt, true);
            testY(paper.cy - mb, true);
        }
        if (m_SnapToSceneMiddle) {
            // This is the middle between the margins, not of the whole paper: width 800 with
            // margins 50 and 30 gives 410, halfway between 50 and 770. The division is on
            // integers, so a half is dropped.
            testX(double((paper.cx + ml - mr) / 2), true);
            testY(double((mt + paper.cy - mb) / 2), true);
        }
    }
    // The axes are judged separately, so one may snap without the other. A distance equal to
    // m_SnapSize does not snap.
    if (bestX.any && bestX.distance < m_SnapSize) {
        out.snapX = true;
        out.guideX = bestX.value;
        out.kindX = bestX.kind;
        out.marginX = bestX.margin;
    }
    if (bestY.any && bestY.distance < m_SnapSize) {
        out.snapY = true;
        out.guideY = bestY.value;
        out.kindY = bestY.kind;
        out.marginY = bestY.margin;
    }
    if (!(out.snapX || out.snapY))
        return false;
    if (!testOnly && !points.empty()) {
        // The outline meets the guide with its nearest point; the kind then says which end of
        // the outline (first point, the opposite end, or their middle) stands for the object.
        const size_t endIndex = points.size() >= 8 ? 4 : (points.size() >= 3 ? 2 : 0);
        const auto settle = [&](bool x, double& guide, int& kind) {
            const auto at = [x](const CPointD& p) { return x ? p.x : p.y; };
            double nearest = 0, best = std::numeric_limits<double>::infinity();
            for (size_t k = 0; k < points.size(); ++k)
                if (pointOn[k] && std::fabs(at(points[k]) - guide) < best)
                    best = std::fabs(at(points[k]) - guide), nearest = at(points[k]);
            if (!std::isfinite(best))
                return;
            // Shifts the outline so that its nearest point lies on the guide. With x values 10,
            // 50, 50, 10 and a guide at 53, the nearest is 50 and the shift 3; first becomes 13,
            // end 53 and middle 33, so end wins with kind 0 and the guide stays at 53.
            const double shift = guide - nearest;
            const double first = at(points[0]) + shift, end = at(points[endIndex]) + shift;
            const double middle = (first + end) / 2;
            kind = 1, guide = first;
            // Distances are measured to nearest + shift, the old guide position, because guide
            // itself was overwritten on the line before. The strict comparisons let the first
            // point win a tie.
            double d = std::fabs(first - (nearest + shift));
            if (std::fabs(end - (nearest + shift)) < d)
                kind = 0, guide = end, d = std::fabs(end - (nearest + shift));
            if (std::fabs(middle - (nearest + shift)) < d)
                kind = 2, guide = middle;
        };
        if (out.snapX)
            settle(true, out.guideX, out.kindX);
        if (out.snapY)
            settle(false, out.guideY, out.kindY);
    }
    return true;
}

} // namespace qc::ui
