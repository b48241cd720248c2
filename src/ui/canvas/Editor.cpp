// The scene canvas window: links, selection queries, drawing the scene frame, mouse, keys, the
// context menu, posted object actions and the player surface's layout.
#include "ui/canvas/Editor.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/appbase/AppStarted.h"
#include "pixel/core/AppCallbacks.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::ui {

using namespace wk;

// Adds scene editing to the base diagram window. WindowProc takes posted object actions, the
// layout timer, focus, moves and painting during playback, and hands other messages to the base
// class, whose mouse and key handlers are wrapped here to inform the timeline and the container's
// event receiver. Painting draws the container's frame only while holding its frame lock, since a
// player thread may share it. The editor context, player and container may each be null and are
// tested before use. Selection queries add nothing until the application has started.
WK_IMPLEMENT_DYNCREATE(CEditor, CDiagramEditor)

namespace {

// Null when the setting is off; DrawBackground passes the result as it is to both the checkerboard
// and the final blend.
const pixel::StripeOptions* StripeOptionsForObjects() {
    return settings::GetAppParams().ThreadsForObjects ? pixel::DefaultStripeOptions() : nullptr;
}

// Compares addresses in a linear search; the selection methods use it to keep an object from
// entering a list twice.
bool Contains(const CEditor::ObjectList& list, const CBaseObject* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

} // namespace

CEditor::CEditor() {
    m_WindowClass = kEditorClassName;
    // White paper (top byte set), grid snapping on an 8 x 8 grid, objects may leave the paper; the
    // host then pushes the user's values.
    m_BackgroundColor = 0xFFFFFFFF;
    m_SnapToGrid = 1;
    m_GridSize = {8, 8};
    m_Restraints = 0;
}

CEditor::~CEditor() {
    // The timer belongs to the window, so it is killed only while the window still exists; the
    // flag is cleared either way.
    if (m_LayoutTimerActive && IsWindow())
        KillTimer(kLayoutTimerId);
    m_LayoutTimerActive = false;
    m_ComposeImage.Release();
    // Another editor may have registered with the context since, and its link must stay, so the
    // pointer is cleared only if it still names this window.
    if (m_pEditorContext && m_pEditorContext->CanvasEditor == this)
        m_pEditorContext->CanvasEditor = nullptr;
}

BOOL CEditor::Create(DWORD style, const RECT& rect, wk::Wnd* parent,
                     CDiagramEntityContainer* container) {
    return CDiagramEditor::Create(style, rect, parent, container);
}

bool CEditor::InsertObject(CBaseObject* object, int position) {
    auto* container = dynamic_cast<CObjectsContainer*>(GetContainer());
    if (!container || !object)
        return false;
    // The repaint follows whether or not Add accepted the object; the caller learns the outcome
    // from the return value.
    const bool added = container->Add(object, position);
    Repaint();
    return added;
}

void CEditor::UnselectObject(CBaseObject* object) {
    if (auto* container = dynamic_cast<CObjectsContainer*>(GetContainer()); container && object)
        container->Select(object, 0);
}

// Sets the link in both directions; the context's side is the one the destructor checks and
// clears.
void CEditor::SetEditorContext(editor::CEditorContext* context) {
    m_pEditorContext = context;
    if (context)
        context->CanvasEditor = this;
}

void CEditor::AttachToTimeline(editor::IEditorTimeline* timeline) {
    if (timeline)
        timeline->SetCanvasEditor(this);
}

// Null both when there is no container and when it is a plain diagram container, so callers have
// to test the result.
CObjectsContainer* CEditor::GetObjectsContainer() const {
    return dynamic_cast<CObjectsContainer*>(m_Container);
}

// Only queues the action: true means it was posted, not that it was carried out. Ids below 1 are
// refused here, although OnObjectAction itself reads id 0 as the last selected object.
bool CEditor::PostObjectAction(int objectId, int action) {
    if (!IsWindow() || objectId <= 0)
        return false;
    return PostMessage(WM_OBJECT_ACTION, WPARAM(objectId), LPARAM(action)) != FALSE;
}

IEditorFrame* CEditor::GetEditorFrame() const {
    return m_pEditorContext;
}

// True means the timeline was asked, even if it had no selected layers to add. GetTrackLayers
// differs: it reports whether the list ends up non-empty, counting entries the caller had already
// put there.
bool CEditor::GetTimelineSelectedLayers(std::vector<CLayerObject*>* layers) {
    editor::IEditorTimeline* timeline =
        m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr;
    if (!timeline || !layers)
        return false;
    timeline->GetSelectedLayers(layers);
    return true;
}

bool CEditor::GetTrackLayers(const CTrackBlockList* tracks, std::vector<CLayerObject*>* layers) {
    auto* container = dynamic_cast<CObjectsContainer*>(GetDiagramEntityContainer());
    if (!tracks || !layers || !container)
        return false;
    // Ids that no longer match a layer are skipped without an error.
    for (int id : tracks->LayerIds)
        if (CLayerObject* layer = container->FindLayerByID(id))
            layers->push_back(layer);
    return !layers->empty();
}

bool CEditor::Started() const {
    return appbase::IsAppStarted();
}

bool CEditor::TrackingMode() const {
    const CObjectsContainer* c = GetObjectsContainer();
    return c && c->GetTrackingMode() != 0;
}

void CEditor::ClearTimelineFlags() {
    if (m_pEditorContext)
        m_pEditorContext->ClearTimelineFlags();
}

// ---- selection --------------------------------------------------------------------------------

int CEditor::GetSelectedObjects(ObjectList& list, bool includeDrawn) const {
    const CObjectsContainer* c = GetObjectsContainer();
    // An early return leaves the list untouched and still reports its size, so the count covers
    // what the caller passed in.
    if (!Started() || !c)
        return int(list.size());
    // The container's selection list comes first in its own order, then a pass over all objects
    // picks up those marked selected but not in that list. With selection C, A and objects A, B, C
    // all marked, the result is C, A, B.
    for (CBaseObject* o : c->GetSelection())
        if (o && o->IsSelected() && !Contains(list, o))
            list.push_back(o);
    for (int i = 0; i < c->GetSize(); ++i) {
        auto* o = c->GetObjectAt(i);
        if (o && o->IsSelected() && !Contains(list, o))
            list.push_back(o);
    }
    if (includeDrawn && IsDrawingObject())
        if (auto* drawn = dynamic_cast<CBaseObject*>(GetDrawingObject());
            drawn && !Contains(list, drawn))
            list.push_back(drawn);
    return int(list.size());
}

int CEditor::GetSelectedObjectsInOrder(ObjectList& list, bool includeDrawn) const {
    const CObjectsContainer* c = GetObjectsContainer();
    if (!Started() || !c)
        return int(list.size());
    // Selected objects are gathered in container order, removed from wherever they stood in the
    // caller's list, and put in front as one block. A list X, B with A and B selected becomes A,
    // B, X.
    ObjectList block;
    for (int i = 0; i < c->GetSize(); ++i)
        if (auto* o = c->GetObjectAt(i); o && o->IsSelected())
            block.push_back(o);
    std::erase_if(list, [&](CBaseObject* o) { return Contains(block, o); });
    list.insert(list.begin(), block.begin(), block.end());
    if (includeDrawn && IsDrawingObject())
        if (auto* drawn = dynamic_cast<CBaseObject*>(GetDrawingObject());
            drawn && !Contains(list, drawn))
            list.push_back(drawn);
    return int(list.size());
}

// The timeline, if there is one, answers instead of the canvas unless canvasOnly is set. Without
// it, flatOrder chooses between container order and the order of the selection list.
int CEditor::CollectSelection(ObjectList& list, bool canvasOnly, bool flatOrder) const {
    if (!Started())
        return int(list.size());
    editor::IEditorTimeline* timeline =
        m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr;
    if (!canvasOnly && timeline) {
        timeline->CollectSelection(list, flatOrder);
        return int(list.size());
    }
    return flatOrder ? GetSelectedObjectsInOrder(list, false) : GetSelectedObjects(list, false);
}

// The cast only satisfies the signature of AsText; the object is read, not changed. Anything that
// is not a text gives false.
bool CEditor::IsInTextEditing(const CBaseObject* object) const {
    auto* text = AsText(const_cast<CBaseObject*>(object));
    return text && text->m_editing;
}

bool CEditor::IsTextBeingEdited(bool includeDrawn) const {
    if (!Started())
        return false;
    ObjectList list;
    GetSelectedObjects(list, includeDrawn);
    return std::any_of(list.begin(), list.end(), [this](CBaseObject* o) {
        return o->IsClassId(kClassRichText) && IsInTextEditing(o);
    });
}

// Stricter than IsTextBeingEdited: exactly one object must be selected and it must be the text in
// editing. With canvasOnly false the answer is null before the selection is looked at.
CBaseObject* CEditor::EditedTextObject(bool canvasOnly) const {
    if (!canvasOnly)
        return nullptr;
    ObjectList list;
    GetSelectedObjects(list, false);
    if (list.size() != 1 || !list[0]->IsClassId(kClassRichText) || !IsInTextEditing(list[0]))
        return nullptr;
    return list[0];
}

CBaseObject* CEditor::GetSelectedShapePoint(CBaseObject* shape) const {
    if (!shape || !(shape->IsClassId(kClassFreeShape) || shape->IsClassId(kClassPolyline)))
        return nullptr;
    // An id below 1 means there is no selected point. The child must match both the id and the
    // control point class, so another kind of child with the same id is passed over.
    const int id = GetShapeSelectedPointId(shape);
    if (id < 1)
        return nullptr;
    for (CBaseObject* child : shape->GetChildren().GetObjects())
        if (child && child->IsObjectId(id) && child->IsClassId(kClassControlPoint))
            return child;
    return nullptr;
}

// ---- notifications -----------------------------------------------------------------------------

void CEditor::NotifyThroughFlag(int code, std::intptr_t parameter) {
    CObjectsContainer* c = GetObjectsContainer();
    if (c && c->IsNotifying() && c->GetEventor())
        c->GetEventor()->OnContainerEvent(code, nullptr, parameter);
}

// Skips the IsNotifying test that NotifyThroughFlag makes, so the event receiver gets these codes
// even while the container's notifications are switched off.
void CEditor::NotifyDirectly(CObjectsContainer* c, int code, std::intptr_t parameter) {
    if (c && c->GetEventor())
        c->GetEventor()->OnContainerEvent(code, nullptr, parameter);
}

// ---- drawing -----------------------------------------------------------------------------------

void CEditor::DrawBackground(pixel::CBufferedImage& image, const RECT& paper) {
    const double zoom = m_Zoom;
    CObjectsContainer* c = GetObjectsContainer();
    // A player thread may be drawing a frame of the same container: the lists are rebuilt, the
    // frame drawn and the overlays read only while this paint holds the container's frame lock,
    // and when another thread holds it the objects are left out of this paint.
    std::unique_lock<std::recursive_mutex> frameLock;
    // The attempt does not wait, so painting never stalls behind the player. The mutex is
    // recursive, so a paint entered while this same thread holds it still gets the lock.
    if (c)
        frameLock = std::unique_lock(c->GetFrameMutex(), std::try_to_lock);
    // With no scene container there is nothing to lock, and the frame step below falls back to
    // DrawObjects.
    const bool withObjects = !c || frameLock.owns_lock();
    bool compose = false;
    if (c && withObjects) {
        c->RebuildFrameLists(zoom);
        compose = c->NeedsCompositing(nullptr, false);
    }
    const pixel::StripeOptions* stripes = StripeOptionsForObjects();
    pixel::CBufferedImage* target = &image;
    // The checkerboard goes into the window's image and the scene into a separate one that starts
    // empty. Blending them at the end lets the board show wherever the scene stays transparent.
    if (compose) {
        image.DrawCheckerboard(paper.left, paper.top, paper.right - paper.left,
                               paper.bottom - paper.top, 0, stripes);
        image.SetOpaque(true);
        if (m_ComposeImage.CreateDIB(image.Width(), image.Height(), 32)) {
            // Both images need the same origin, because the drawing below uses the same
            // coordinates whichever one is the target.
            const POINT o = image.Origin();
            m_ComposeImage.SetOrigin(o.x, o.y);
            m_ComposeImage.Fill(0);
            EraseBackground(m_ComposeImage, paper);
            m_ComposeImage.SetOpaque(false);
            target = &m_ComposeImage;
        } else {
            // If the second image cannot be created, the scene is drawn straight over an erased
            // background. Clearing the flag also keeps the final blend from using the missing
            // image.
            compose = false;
            EraseBackground(image, paper);
        }
    } else {
        EraseBackground(image, paper);
    }
    // The scene frame as the player and the export draw it: mixes with their transitions.
    const auto frame = [&] {
        if (!c)
            DrawObjects(*target, zoom);
        else if (withObjects)
            c->TryPrepareObjects(target, zoom, -1, false, false, false, true, true);
    };
    const auto gridAndMargins = [&] {
        if (m_ShowGrid)
            DrawGrid(*target, paper, zoom);
        if (m_ShowMargins)
            DrawMargins(*target, paper, zoom);
    };
    // The setting decides the stacking: when on, grid and margins are drawn over the objects,
    // otherwise under them.
    if (settings::GetAppParams().GridLayer) {
        frame();
        gridAndMargins();
    } else {
        gridAndMargins();
        frame();
    }
    if (m_ShowAlignment)
        DrawAlignmentGuides(*target, zoom);
    if (c && withObjects)
        c->DrawServiceOverlays(target);
    if (compose) {
        // The blend has to cover the images from pixel corner to pixel corner, so both origins are
        // set to zero for it. The window image gets its own back afterwards, because the markers
        // below are still drawn into it.
        const POINT o = image.Origin();
        image.SetOrigin(0, 0);
        m_ComposeImage.SetOrigin(0, 0);
        m_ComposeImage.FastBlendTo(image, 0, 0, stripes);
        image.SetOrigin(o.x, o.y);
        m_ComposeImage.Release();
    }
    // Markers go into the window's image after the blend, so they lie above the scene whether or
    // not it was composed separately.
    DrawSelectionMarkers(image);
    if (m_AutoScroll)
        DrawPanMarker(image);
}

// ---- zoom, size and scrolling -------------------------------------------------------------------

void CEditor::SetZoom(double zoom) {
    CDiagramEditor::SetZoom(zoom);
    // The context gets a whole percentage, so 1.254 is reported as 125. The finite test comes
    // first because rounding NaN or infinity to an integer has no defined result.
    if (m_pEditorContext && std::isfinite(zoom))
        m_pEditorContext->Ops().SetZoomPercent(int(std::lround(zoom * 100)));
}

void CEditor::OnSizeUpdate(UINT type, int cx, int cy) {
    CDiagramEditor::OnSizeUpdate(type, cx, cy);
    if (!IsWindow())
        return;
    // Each size change stops the running timer and starts it again, so during a resize the player
    // is adjusted only once the changes pause for 100 ms.
    if (m_LayoutTimerActive)
        KillTimer(kLayoutTimerId);
    m_LayoutTimerActive = false;
    if (m_pPlayer && m_pPlayer->IsPlaying()) {
        SetTimer(kLayoutTimerId, 100);
        m_LayoutTimerActive = true;
    }
}

void CEditor::OnLayoutTimer() {
    // The timer would repeat, so it is killed at once to make it a single shot. Playback may have
    // ended during the delay, hence the new test of the player below.
    if (IsWindow())
        KillTimer(kLayoutTimerId);
    m_LayoutTimerActive = false;
    if (!m_pPlayer || !m_pPlayer->IsPlaying() || !m_pPlayer->HasFileEmulator())
        return;
    const DWORD style = IsWindow() ? GetStyle() : 0;
    // A position counts only if a scroll bar exists, as a window style or as a separate control;
    // otherwise it is 0. The player gets the position less the scroll origin: position 30 with
    // origin 10 gives 20.
    const int x = ((style & WS_HSCROLL) || GetScrollBarCtrl(SB_HORZ) ? GetScrollPos(SB_HORZ) : 0) -
                  m_ScrollOrigin.x;
    const int y = ((style & WS_VSCROLL) || GetScrollBarCtrl(SB_VERT) ? GetScrollPos(SB_VERT) : 0) -
                  m_ScrollOrigin.y;
    const SIZE client = GetClientSize();
    m_pPlayer->SetFormat(client.cx, client.cy, x, y, m_Zoom,
                         settings::GetAppParams().NonClientColor);
}

void CEditor::SetHScrollPos(int pos) {
    CDiagramEditor::SetHScrollPos(pos);
    // The player draws its own picture, so it is given the same offset that OnLayoutTimer
    // computes; otherwise it would stay behind when the canvas scrolls.
    if (m_pPlayer && m_pPlayer->IsPlaying() && m_pPlayer->HasFileEmulator())
        m_pPlayer->SetScrollX(pos - m_ScrollOrigin.x);
}

void CEditor::SetVScrollPos(int pos) {
    CDiagramEditor::SetVScrollPos(pos);
    if (m_pPlayer && m_pPlayer->IsPlaying() && m_pPlayer->HasFileEmulator())
        m_pPlayer->SetScrollY(pos - m_ScrollOrigin.y);
}

// ---- mouse and keys -----------------------------------------------------------------------------

void CEditor::OnLButtonDown(UINT flags, POINT point) {
    ClearTimelineFlags();
    // A click that inserts a shape point is used up here; the base class must not also start a
    // selection or drag with it.
    if (InsertShapePoint(point))
        return;
    CDiagramEditor::OnLButtonDown(flags, point);
}

void CEditor::OnLButtonUp(UINT flags, POINT point) {
    ClearTimelineFlags();
    CDiagramEditor::OnLButtonUp(flags, point);
    // The scene window refreshes the objects the drag touched.
    NotifyDirectly(GetObjectsContainer(), 11, 2);
}

void CEditor::OnRButtonDown(UINT flags, POINT point) {
    ClearTimelineFlags();
    CDiagramEditor::OnRButtonDown(flags, point);
}

void CEditor::OnRButtonUp(UINT flags, POINT point) {
    ClearTimelineFlags();
    CDiagramEditor::OnRButtonUp(flags, point);
}

void CEditor::OnLButtonDblClk(UINT flags, POINT point) {
    ClearTimelineFlags();
    CDiagramEditor::OnLButtonDblClk(flags, point);
    // With Ctrl or Shift held, the double click resets a control point and sends no notification.
    // Otherwise code 10 goes out, but only outside tracking mode. The base class has handled the
    // click in both cases.
    if (flags & (MK_CONTROL | MK_SHIFT)) {
        ResetControlPoint(point);
        return;
    }
    CObjectsContainer* c = GetObjectsContainer();
    if (c && c->GetTrackingMode() == 0)
        NotifyDirectly(c, 10);
}

void CEditor::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // The base class handles the key first, so the receiver reads coordinates that already include
    // its effect.
    CDiagramEditor::OnKeyDown(key, repeat, flags);
    // Navigation and editing keys: the scene window refreshes the objects' coordinates.
    if (key >= 32 && key <= 47)
        NotifyDirectly(GetObjectsContainer(), 12);
}

void CEditor::OnSetFocusCanvas() {
    ClearTimelineFlags();
}

// ---- context menu ------------------------------------------------------------------------------

ui::CommandRegistry CEditor::ContextMenuRows() const {
    ObjectList selection;
    GetSelectedObjects(selection, false);
    bool editText = false, convertText = false, subtitle = false;
    // Editing is offered only for a single text that is not already in editing. With several
    // objects, one suitable member is enough for the conversions: two texts and a subtitle turn on
    // both conversions but not editing.
    if (GetSelectCount() == 1) {
        auto* last = dynamic_cast<CBaseObject*>(GetLastSelectedObject());
        editText = convertText = last && last->IsClassId(kClassRichText) && !IsInTextEditing(last);
        subtitle = last && last->IsClassId(kClassSubtitle);
    } else {
        convertText = std::any_of(selection.begin(), selection.end(), [this](auto* o) {
            return o->IsClassId(kClassRichText) && !IsInTextEditing(o);
        });
        subtitle = std::any_of(selection.begin(), selection.end(),
                               [](auto* o) { return o->IsClassId(kClassSubtitle); });
    }
    constexpr unsigned canvas = unsigned(ui::CommandWindow::Canvas);
    ui::CommandRegistry rows = ui::ObjectMenuRows();
    rows.Add({ID_PASTE_TO_POSITION, 0, 0, canvas});
    // The predicates capture their flags by value, because the returned rows outlive this method's
    // locals.
    rows.Add({ID_EDIT_TEXT, 0, 0, canvas, [editText] { return editText; }});
    rows.Add({ID_TEXT_2SHAPE, 0, 0, canvas, [convertText] { return convertText; }});
    rows.Add({ID_SUBTITLES2TEXT, 0, 0, canvas, [subtitle] { return subtitle; }});
    return rows;
}

void CEditor::ShowPopup(POINT screenPoint) {
    // A menu id of 0 means the canvas has no context menu.
    if (m_nContextMenu == 0)
        return;
    // Packs x into the low 32 bits and y into the high ones. The step through an unsigned 32-bit
    // type stops a negative x, as on a screen left of the main one, from filling the upper half:
    // (-1, 2) gives 0x2FFFFFFFF.
    const std::uint64_t packed = std::uint64_t(std::uint32_t(screenPoint.x)) |
                                 (std::uint64_t(std::uint32_t(screenPoint.y)) << 32);
    ShowObjectContextMenu(UINT(m_nContextMenu), packed, this, ContextMenuRows(),
                          ui::CommandWindow::Canvas);
}

// ---- posted object actions ---------------------------------------------------------------------

void CEditor::OnObjectAction(int objectId, int action) {
    if (!IsWindow())
        return;
    CObjectsContainer* c = GetObjectsContainer();
    CBaseObject* object = nullptr;
    if (objectId == 0)
        object = dynamic_cast<CBaseObject*>(GetLastSelectedObject());
    else if (c)
        object = c->GetObjectByID(objectId);
    // An object removed since the message was posted is not found: nothing happens.
    if (!object)
        return;
    // Kept until the method returns, because an action such as the removal below can end the
    // container's hold on the object.
    const ObjectRef hold = ObjectRef::Assign(object);
    editor::IEditorOperations& ops =
        m_pEditorContext ? m_pEditorContext->Ops() : editor::CEditorContext{}.Ops();
    // Any of the low four bits selects cut and split and takes precedence over the codes below.
    // Action 6 passes 0, true and true; the bits are independent, while the later codes are
    // matched as whole values.
    if (action & 0x0F) {
        ops.ApplyCutAndSplit(object, action & 1, (action & 2) != 0, (action & 4) != 0);
        return;
    }
    switch (action) {
    case 16:
        ops.ShowFileWizard(object);
        break;
    case 32:
        ops.RunVideoObjectAction(object);
        break;
    case 48: {
        editor::IEditorTimeline* timeline =
            m_pEditorContext ? m_pEditorContext->GetTimeline() : nullptr;
        // The timeline drops its block while the object is still in its container, before the
        // removal below.
        if (timeline)
            timeline->ForgetTrackBlock(object);
        if (auto* owner = dynamic_cast<CObjectsContainer*>(object->GetContainer())) {
            // While the timeline's state is above 0, the removal runs with notifications off. The
            // earlier setting is then restored instead of being forced on, so a container that was
            // already silent stays silent.
            const bool notify = owner->IsNotifying();
            const bool quiet = timeline && timeline->GetState() > 0;
            if (quiet)
                owner->SetNotify(false);
            owner->Remove(object);
            if (quiet)
                owner->SetNotify(notify);
        }
        RepaintNow();
        break;
    }
    case 64:
        // Only a colour twist effect has the dialog and the preset list it refills.
        if (!object->IsClassId(kClassColorTwist))
            break;
        // A false result leaves the cache and the screen as they are. Otherwise the cache is
        // dropped before the repaint, which would else show the old colours.
        if (RunTwistDialog(object)) {
            object->InvalidateCache();
            RepaintNow();
        }
        break;
    case 128:
        ops.LayoutColorGrading(object);
        break;
    default:
        break;
    }
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT CEditor::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_NOTIFY:
        // A style chosen in the quick-styles gallery is the main window's to apply.
        if (const auto* nm = reinterpret_cast<const NMHDR*>(l);
            nm && nm->idFrom == kQuickStylesGallery && nm->code == kQuickStylesNotify) {
            wk::Wnd* main = wk::AfxGetMainWnd();
            // The test against this window matters: if the canvas were itself the main window, it
            // would send the message to itself without end.
            return main && main != this ? main->SendMessage(WM_NOTIFY, w, l) : 0;
        }
        break;
    case WM_OBJECT_ACTION:
        // The flag is cleared before the message is posted again, so the delay happens once:
        // 0x8030 returns as 0x30 and then runs as action 48.
        if (l & 0x8000) {
            // Once more, after what is queued now.
            PostMessage(WM_OBJECT_ACTION, w, l & ~LPARAM(0x8000));
            return 0;
        }
        OnObjectAction(int(w), int(l));
        return 0;
    case WM_TIMER:
        if (w == kLayoutTimerId) {
            OnLayoutTimer();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        OnSetFocusCanvas();
        break;
    case WM_MOVE: {
        // The base class handles the move first and its result is returned; the player then
        // follows the window to its new place.
        const LRESULT r = CDiagramEditor::WindowProc(msg, w, l);
        if (m_pPlayer && m_pPlayer->IsPlaying())
            m_pPlayer->Reposition();
        return r;
    }
    case WM_PAINT:
        if (GetPaintMode() == 2 && m_pPlayer && m_pPlayer->IsPlaying()) {
            // Nothing is drawn through dc here; it opens and closes the paint for this message
            // while the player supplies the picture.
            wk::PaintCanvas dc(this);
            m_pPlayer->Paint();
            return 0;
        }
        break;
    default:
        break;
    }
    return CDiagramEditor::WindowProc(msg, w, l);
}

wk::ScrollBar* CEditor::GetScrollBarCtrl(int bar) const {
    // A bar supplied by the host replaces the window's own. If that bar has no window yet the
    // answer is null, and the base class is not asked.
    if (bar == SB_HORZ || bar == SB_VERT)
        if (wk::ScrollBar* host = m_pHostBars[bar == SB_HORZ ? 0 : 1])
            return host->IsWindow() ? host : nullptr;
    return CDiagramEditor::GetScrollBarCtrl(bar);
}

BOOL CEditor::OnCmdMsg(UINT id, int code, MsgCall* call) {
    if (code == CN_COMMAND) {
        // A probe only asks whether the command is handled here, so a canvas command is confirmed
        // before RunCommand could carry it out.
        if (call && call->probe && IsCanvasCommand(id))
            return TRUE;
        if (RunCommand(id))
            return TRUE;
    } else if (code == CN_UPDATE_COMMAND_UI && call && call->cmdUI) {
        if (UpdateCommand(call->cmdUI, true))
            return TRUE;
    }
    // Commands and updates that the canvas does not claim go on to the base class.
    return CDiagramEditor::OnCmdMsg(id, code, call);
}

} // namespace qc::ui
