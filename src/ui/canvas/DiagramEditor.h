// The canvas window: shows one entity container on a virtual paper at a zoom, with scroll bars
// whose ranges follow the paper and the objects' extent, and the object commands that work on the
// selection. Mouse, keyboard and painting handlers extend it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/EntityServices.h"
#include "model/entities/UndoItem.h"
#include "model/project/PlaybackHosts.h"
#include "objects/richtext/EditContainer.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/RefCounted.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Wnd.h"
#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/CanvasPresenter.h"
#include "ui/cursors/CursorSet.h"

namespace qc::ui {

class CDiagramEditor : public wk::Wnd, public IDiagramEditor, public qc::project::IPlaybackCanvas {
    WK_DECLARE_DYNCREATE(CDiagramEditor)
    WK_DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT_PTR kRefreshTimerId = 101;
    static constexpr UINT_PTR kAutoScrollTimerId = 100;
    // Notifications to the container.
    enum : int {
        NotifyObjectHit = 3,
        NotifyNothingHit = 4,
        NotifyViewerPress = 18,
        NotifyViewerRightRelease = 19,
        NotifyPendingPoint = 20,
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    CDiagramEditor();
    ~CDiagramEditor() override;

    // ---- creation and attachment
    virtual BOOL Create(DWORD style, const RECT& rect, wk::Wnd* parent,
                        CDiagramEntityContainer* container = nullptr);
    virtual void ResetState();
    void SetContainer(CDiagramEntityContainer* container);
    CDiagramEntityContainer* GetContainer() const { return m_Container; }
    int GetObjectCount() const;
    int GetSelectCount() const;
    bool HasSelection() const override;
    CDiagramEntity* GetLastSelectedObject() const;
    // The object being edited: the last selected one, else the object being drawn (or, for a
    // control point that names its owner shape, that shape).
    CDiagramEntity* GetEditedObject() const;
    // The control point being edited: the active child point of an edited free shape or
    // polyline, or an edited control point of one.
    CDiagramEntity* GetActiveServicePoint() const;

    // ---- IDiagramEditor
    bool ShowsRotationMarkers() const override { return m_ShowRotationMarkers; }
    const CDiagramEntity* GetPointTarget() const override { return m_PointTarget; }
    bool IsContinuousDrawing() const override { return m_ContinuousDrawing; }
    int GetInteractionMode() const override { return GetInteractMode(); }
    int GetSelectedEntityCount() const override { return GetSelectCount(); }
    double GetScreenScale() const override;
    int GetInteractionSubMode() const override { return m_InteractSubMode; }
    const CDiagramEntity* GetDrawnEntity() const override { return m_DrawingObject.Get(); }
    bool IsInsertMode() const override { return m_EditorMode == EditorInsert; }
    POINT GetCursorQueryPoint() const override { return m_CursorQueryPoint; }
    CDiagramEntityContainer* GetDiagramEntityContainer() const override { return m_Container; }

    // ---- IPlaybackCanvas
    SIZE GetClientSize() const override;
    POINT GetScrollPosition() const override;
    // The scroll position at which image pixel 0 is at the client's edge: position - offset is
    // the image pixel shown at the client's top-left.
    POINT GetCanvasOffset() const override { return m_ScrollOrigin; }
    // 2 draws the frames the player presents in place of the scene.
    void SetPaintMode(int mode) override;
    void Repaint() override;
    // The presenter the player shows its frames through on this window (made on first use).
    CCanvasPresenter* GetCanvasPresenter();

    // ---- zoom, paper and scroll bars
    virtual void SetZoom(double zoom);
    double GetZoom() const override { return m_Zoom; }
    double GetZoomStep() const { return m_ZoomStep; }
    void SetZoomLocked(bool locked) { m_ZoomLocked = locked; }
    void SetZoomLimits(double minZoom, double maxZoom) { m_MinZoom = minZoom, m_MaxZoom = maxZoom; }
    double GetMinZoom() const { return m_MinZoom; }
    double GetMaxZoom() const { return m_MaxZoom; }
    SIZE GetPaperSize() const;
    void SetPaperSize(SIZE size);
    void ResizePaper(SIZE size);
    void UpdateScrollBars();
    // Whether the bar (SB_HORZ, SB_VERT) is in use: the hosting view's bar control when there is
    // one, else the window's own bar.
    bool IsScrollBarActive(int bar) const;
    POINT GetScrollOffset() const;
    POINT GetScrollOrigin() const { return m_ScrollOrigin; }
    SIZE GetContentExtent() const;
    virtual void SetHScrollPos(int pos);
    virtual void SetVScrollPos(int pos);

    // ---- object commands
    virtual int AddObject(CDiagramEntity* entity);
    virtual void DeleteSelected();
    virtual void Cut();
    virtual void Copy();
    virtual void Duplicate();
    virtual void Down();
    virtual void Front();
    virtual void Bottom();
    void GroupSelected(bool asLink);
    virtual void ReloadContainer();
    void PushUndo(std::optional<CUndoInfo> description = std::nullopt);
    void SetUndoSkipCount(int count) { m_UndoSkipCount = count; }
    int GetUndoSkipCount() const { return m_UndoSkipCount; }
    void SetModified(int modified);
    virtual bool FromString(const std::string& text);

    // ---- settings pushed by the hosts
    void SetBackgroundColor(std::uint32_t c) { m_BackgroundColor = c, Repaint(); }
    void SetFillPaper(int fill) { m_FillPaper = fill, Repaint(); }
    void SetNonClientColor(std::uint32_t c) { m_NonClientColor = c, Repaint(); }
    void SetShowGrid(int show) { m_ShowGrid = show, Repaint(); }
    void SetGridSize(int x, int y) { m_GridSize = {x, y}, Repaint(); }
    void SetGridColor(std::uint32_t c) { m_GridColor = c, Repaint(); }
    void SetShowMargins(int show) { m_ShowMargins = show, Repaint(); }
    void SetMargins(int l, int t, int r, int b) { m_Margins = {l, t, r, b}; }
    void SetMarginColor(std::uint32_t c) { m_MarginColor = c, Repaint(); }
    void SetShowAlignment(int show) { m_ShowAlignment = show, Repaint(); }
    void SetAlignmentColor(std::uint32_t c) { m_AlignmentColor = c, Repaint(); }
    void SetAlignmentInvertColor(int invert) { m_AlignmentInvert = invert; }
    void SetSnapToCenters(int on) { m_UseMiddleAlignment = on; }
    void SetSnapToObjects(int on) { m_SnapToObjects = on, Repaint(); }
    void SetSnapSize(int size) { m_SnapSize = size; }
    void SetMouseSnapSize(int size) { m_MouseSnapSize = size; }
    void SetSnapToGrid(int on) { m_SnapToGrid = on; }
    void SetSnapToMargin(int on) { m_SnapToMargin = on; }
    void SetSnapToSceneMiddle(int on) { m_SnapToSceneMiddle = on; }
    void SetRestraints(int mode) { m_Restraints = mode; }
    void SetShowRotationMarkers(bool show) { m_ShowRotationMarkers = show; }
    void SetWheelMode(int mode) { m_WheelMode = mode; }
    void SetPopupPoint(POINT p) { m_PopupPoint = p; }
    POINT GetPopupPoint() const { return m_PopupPoint; }

    std::uint32_t GetBackgroundColor() const { return m_BackgroundColor; }
    int GetFillPaper() const { return m_FillPaper; }
    std::uint32_t GetNonClientColor() const { return m_NonClientColor; }
    int GetShowGrid() const { return m_ShowGrid; }
    SIZE GetGridSize() const { return m_GridSize; }
    std::uint32_t GetGridColor() const { return m_GridColor; }
    int GetShowMargins() const { return m_ShowMargins; }
    void GetMargins(int& l, int& t, int& r, int& b) const {
        l = m_Margins.left, t = m_Margins.top, r = m_Margins.right, b = m_Margins.bottom;
    }
    std::uint32_t GetMarginColor() const { return m_MarginColor; }
    int GetShowAlignment() const { return m_ShowAlignment; }
    std::uint32_t GetAlignmentColor() const { return m_AlignmentColor; }
    int GetSnapSize() const { return m_SnapSize; }
    int GetMouseSnapSize() const { return m_MouseSnapSize; }
    int GetSnapToGrid() const { return m_SnapToGrid; }
    int GetSnapToObjects() const { return m_SnapToObjects; }
    int GetSnapToMargin() const { return m_SnapToMargin; }
    int GetSnapToSceneMiddle() const { return m_SnapToSceneMiddle; }
    int GetUseMiddleAlignment() const { return m_UseMiddleAlignment; }
    int GetRestraints() const { return m_Restraints; }
    bool GetShowRotationMarkers() const { return m_ShowRotationMarkers; }
    int GetWheelMode() const { return m_WheelMode; }
    int GetPaintMode() const { return m_PaintMode; }
    UINT_PTR GetRefreshTimer() const { return m_RefreshTimer; }

    // ---- interaction modes
    enum : int {
        InteractNone = 0,
        InteractRubberBand = 1,
        InteractMovePending = 2,
        InteractMoving = 3,
        InteractResizing = 4,
        InteractDrawing = 5,
        InteractRotating = 7,
    };
    virtual void SetInteractMode(int mode, int subMode = 0) {
        m_InteractMode = mode;
        m_InteractSubMode = subMode;
    }
    virtual int GetInteractMode() const { return m_InteractMode; }
    // What clicks do: 0 normal editing, 4 no service drawing, 5 inserting points into the
    // selected free shapes (the insert cursor over their paths).
    enum EditorMode { EditorNormal = 0, EditorNoService = 4, EditorInsert = 5 };
    void SetEditorMode(int mode) { m_EditorMode = mode; }
    int GetEditorMode() const { return m_EditorMode; }

    // ---- alignment guides
    struct Alignment {
        bool snapX = false, snapY = false;
        int kindX = 0, kindY = 0; // 0 right/bottom edge, 1 left/top edge, 2 centre
        double guideX = 0, guideY = 0;
        bool marginX = false, marginY = false; // a margin or paper-middle guide
    };
    // The guides the moving selection meets within the snap size, from the other objects
    // (useObjects) and the margins (useMargins) or the paper's middle. Only while a move or a
    // resize is under way.
    bool FindAlignment(bool testOnly, Alignment& out, bool useObjects, bool useMargins) const;

    // ---- hit testing and cursors
    // The entity's hit code at a client point; `rect` is its rectangle in client pixels. Hidden
    // entities are never hit.
    // With one selected object that carries tracking points, a tracking point of its
    // sub-selection within half a marker gives HitTrackingPoint and that point in `child`.
    int HitTestEntity(const CDiagramEntity* entity, POINT point, const RECT& rect,
                      CDiagramEntity** child = nullptr) const;
    // The extra handle of the entity under a client point (-1 for none).
    int GetEntityMarkerCode(const CDiagramEntity* entity, POINT point, const RECT& rect) const;
    // The cursor that the selection (or auto-scrolling) asks for at a client point, as the
    // entities describe it; the last selected entity in container order that yields a cursor
    // decides, also when it yields none.
    EntityCursor GetEntityCursorForPoint(POINT point) const;
    virtual HCURSOR GetCursorForPoint(POINT point) const;
    // A canvas pixel where a child point of the entity (point code 32 + id) is dragged, in the
    // entity's own space (through its turn and transforms back).
    CPointD IntoPointOwner(const CDiagramEntity* entity, int point, CPointD canvasPixel) const;
    HCURSOR CursorFor(const EntityCursor& cursor) const;
    RECT CanvasRectToClientInt(const CRectD& rect) const;
    // Switching on (re)starts the 10 ms auto-scroll timer at the anchor; off kills it.
    void SetAutoScroll(bool on, POINT anchor = {0, 0});
    bool GetAutoScroll() const { return m_AutoScroll; }
    POINT GetAutoScrollAnchor() const { return m_AutoScrollAnchor; }

    // ---- drawing into the canvas image (image pixels: canvas units x zoom; the image's origin is
    // the scroll offset)
    virtual void DrawBackground(pixel::CBufferedImage& image, const RECT& paper);
    virtual void FillBackgroundImage(pixel::CBufferedImage& image);
    virtual void EraseBackground(pixel::CBufferedImage& image, const RECT& paper);
    virtual void DrawGrid(pixel::CBufferedImage& image, const RECT& paper, double zoom);
    virtual void DrawMargins(pixel::CBufferedImage& image, const RECT& paper, double zoom);
    virtual void DrawAlignmentGuides(pixel::CBufferedImage& image, double zoom);
    virtual void DrawObjects(pixel::CBufferedImage& image, double zoom);
    virtual void DrawSelectionMarkers(pixel::CBufferedImage& image);
    virtual void DrawPanMarker(pixel::CBufferedImage& image);
    // Objects and paper without selection markers.
    void Print(pixel::CBufferedImage& image, const RECT& paper, double zoom);
    pixel::CBufferedImage& GetCanvasImage() { return m_CanvasImage; }

    // ---- mouse
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnLButtonDblClk(UINT flags, POINT point);
    virtual void OnRButtonDown(UINT flags, POINT point);
    virtual void OnRButtonUp(UINT flags, POINT point);
    virtual void OnMButtonDown(UINT flags, POINT point);
    virtual void OnMouseMove(UINT flags, POINT point);
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT screenPoint);
    virtual BOOL OnSetCursor(wk::Wnd* wnd, UINT hitTest, UINT message);
    void OnCaptureChanged(wk::Wnd* newHolder);
    void OnKillFocus(wk::Wnd* newFocus);
    virtual CDiagramEntity* GetObjectAt(POINT canvasPoint) const;
    // A click while a shape is drawn, before a point is added for it (client point); false when
    // the click was used otherwise and no point is to be added.
    virtual bool OnDrawingClick(POINT) { return true; }
    // The control point under a client point (none here).
    virtual CDiagramEntity* GetServicePointAt(POINT) const { return nullptr; }
    virtual bool CanPlaceNewObject(POINT canvasPoint);
    virtual void StartDrawingObject(CDiagramEntity* prototype, int kind = -1);
    virtual void ClearDrawingObject();
    void StopDrawing(bool keepDrawing);
    CDiagramEntity* GetDrawingObject() const { return m_DrawingObject.Get(); }
    bool IsDrawingObject() const { return m_DrawingObject && m_IsDrawing; }
    bool GetDrawingMode() const { return m_ContinuousDrawing; }
    void SetViewerMode(bool on) { m_ViewerMode = on; }
    bool GetViewerMode() const { return m_ViewerMode; }
    void SetMarkerIndex(int index) { m_MarkerIndex = index; }
    int GetMarkerIndex() const { return m_MarkerIndex; }
    int GetInteractSubMode() const { return m_InteractSubMode; }
    const RECT& GetRubberBand() const { return m_RubberBand; }
    void SetAutoScrollAnchor(POINT p) { m_AutoScrollAnchor = p; }
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    int GetWheelZoomSpeed() const { return m_WheelZoomSpeed; }
    void SetEditorCursor(HCURSOR cursor);
    HCURSOR GetEditorCursor() const { return m_Cursor; }
    void ShowSelectedProperties();
    void HideUnselectedProperties();
    POINT ClientToCanvas(POINT p) const;
    RECT ClientRectToCanvas(RECT r) const;
    CRectD CanvasRectToClient(const CRectD& r) const;
    virtual void SetEntityRect(CDiagramEntity* entity, const CRectD& rect);
    bool IsOutsideDrawArea(POINT canvasPoint) const;
    // Effects that keep a centre of their own follow the object they sit on.
    void PrepareRotateEffects(CDiagramEntity* entity);
    void MoveRotateCentresTo(CDiagramEntity* entity, double left, double top);
    void MoveRotateCentresBy(CDiagramEntity* entity, double dx, double dy);
    void RecenterEffects(CDiagramEntity* entity);
    void UpdateEffectKeysAfterResize(CDiagramEntity* entity);
    // Scrolls by a step when the client point lies outside the client area; answers the amount.
    POINT AutoScrollTo(POINT clientPoint);

    // ---- keyboard, commands, scrolling
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnImeChar(wchar_t ch);
    virtual void OnObjectCommand(UINT id);
    virtual void OnHScroll(UINT code, UINT pos, wk::Wnd* bar);
    virtual void OnVScroll(UINT code, UINT pos, wk::Wnd* bar);
    void ScrollByCode(int bar, UINT code, UINT pos);
    virtual void OnSizeUpdate(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnPaint();
    BOOL OnEraseBkgnd() { return 1; }
    UINT OnGetDlgCode() { return 4; }
    void OnDestroy();
    LRESULT OnPresentedFrame(WPARAM, LPARAM);
    int ScrollHorizontally(int n);
    int ScrollVertically(int n);
    void ZoomToFit(std::optional<double> factor = std::nullopt);
    // The objects' extent, with a marker's border around it, fills the client area.
    void ZoomToSelection();
    void ZoomAndScrollToRect(POINT topLeft, SIZE size);
    bool ZoomToContentSize(SIZE size);
    POINT ScalePointByZoom(POINT p) const;
    // The container's header and every entity's text form; the container is then unmodified.
    void ExportStrings(std::vector<std::string>& lines);
    void ExportObjectStrings(std::vector<std::string>& lines) const;
    POINT KeyboardStep() const;
    virtual void Paste();
    void PasteAt(POINT canvasPoint);
    void PasteAtPopupPoint() { PasteAt(m_PopupPoint); }
    virtual void Undo();
    virtual void Redo();
    virtual void SelectObject(CDiagramEntity* entity, bool select);
    virtual void SelectAll();
    virtual void UnselectAll();
    virtual void Up();
    void Ungroup(bool asLink);
    virtual void ShowPopup(POINT screenPoint);
    void OnUpdateCutCopy(wk::CmdUI* ui);
    void OnUpdatePaste(wk::CmdUI* ui);
    void OnUpdateUndo(wk::CmdUI* ui);
    void OnUpdateRedo(wk::CmdUI* ui);
    void OnEditCut() { Cut(); }
    void OnEditCopy() { Copy(); }
    void OnEditPaste() { Paste(); }

protected:
    void UpdateScrollBarsForClient();
    CursorSet* Cursors() const;
    POINT CanvasToClient(double x, double y) const;

    // The window class the window is created under.
    const char* m_WindowClass = "CDiagramEditor";
    CDiagramEntityContainer* m_Container = nullptr;
    CDiagramEntityContainer* m_OwnContainer = nullptr;
    int m_UndoSkipCount = 0;
    int m_WheelMode = 0;
    double m_Zoom = 1.0;
    double m_ZoomStep = 0.01;
    double m_MaxZoom = 10.0;
    double m_MinZoom = 0.0;
    bool m_ZoomLocked = false;
    bool m_Zooming = false;
    double m_ZoomRatio = 1.0;
    POINT m_ScrollOrigin{0, 0};
    POINT m_PrevScrollMargin{0, 0};
    int m_PaintMode = 0;
    media::Ref<CCanvasPresenter> m_Presenter;
    std::uint32_t m_BackgroundColor = 0x00FFFFFF;
    int m_FillPaper = 1;
    std::uint32_t m_NonClientColor = 0xFF808080;
    int m_ShowGrid = 1;
    SIZE m_GridSize{8, 8};
    std::uint32_t m_GridColor = 0xFFC0C0C0;
    int m_ShowMargins = 0;
    RECT m_Margins{8, 8, 8, 16};
    std::uint32_t m_MarginColor = 0xFFFF8080;
    int m_ShowAlignment = 1;
    std::uint32_t m_AlignmentColor = 0xFFFFFFFF;
    int m_AlignmentInvert = 1;
    int m_UseMiddleAlignment = 0;
    int m_SnapSize = 8;
    int m_MouseSnapSize = 8;
    int m_SnapToGrid = 0;
    int m_SnapToObjects = 1;
    int m_SnapToMargin = 0;
    int m_SnapToSceneMiddle = 0;
    int m_Restraints = 0;
    bool m_ShowRotationMarkers = true;
    UINT_PTR m_RefreshTimer = 0;
    POINT m_PopupPoint{0, 0};

    // ---- mouse steps
    void BeginMove(CDiagramEntity* entity, POINT clientPoint, int point);
    CDiagramEntity* FindOwnerOf(CDiagramEntity* point) const;
    // The rectangle grabbed for a point code (-1: the body).
    CRectD PointRect(CDiagramEntity* entity, int point) const;
    void MoveStep(POINT client, CPointD canvasPoint, UINT flags);
    void MoveSeveralStep(CPointD canvasPoint);
    // Left/top of a box of the size w x h moved onto the guides by their kinds.
    void SnapToAlignment(const Alignment& a, double& left, double& top, double w, double h) const;
    // The viewer mode's click target (a rectangle object) under a client point.
    CDiagramEntity* ViewerTargetAt(POINT client) const;
    void MoveOneStep(CPointD canvasPoint);
    void ResizeStep(CPointD canvasPoint, UINT flags);
    // Starts resizing the entity by a marker, as a press on it would.
    void BeginResize(CDiagramEntity* entity, int marker) {
        SetInteractMode(InteractResizing, marker);
        m_DragObject = qc::TRef<CDiagramEntity>(entity);
        m_DragStartRect = entity->GetRectF();
    }
    void RotateStep(CPointD canvasPoint);
    // The outline-rule resize of an entity: its four corners with the marker's sides moved
    // through the target, stepping back until the size limits hold.
    std::optional<CRectD> OutlineResizeOf(CDiagramEntity* e, const std::vector<CPointD>& corners,
                                          int marker, CPointD target) const;
    void RubberBandStep(POINT client);
    void ReleaseSnap(CDiagramEntity* entity, bool resized);
    void EndDrag(UINT flags, POINT point);
    // The point owner and active point of a move that begins on the entity (point: its code).
    void TakePointOwner(CDiagramEntity* entity, int point);
    // When a move begins: the owner's point-editing state is kept and set to 1.
    void SaveOwnerState();
    // The release's bookkeeping of the moved point's owner (in moving mode).
    void RestoreOwnerState();
    // The end of a release for the owner kept at its start: its pending point.
    void SettlePendingPoint(CDiagramEntity* owner, UINT flags, int modeBefore, bool drawing);
    void DrawingPress(UINT flags, POINT point, POINT canvasPoint);
    void DrawingHover(UINT flags, POINT canvasPoint);
    void SelectingPress(UINT flags, POINT point, POINT canvasPoint);
    void StartRotation(CDiagramEntity* entity, CPointD canvasPoint);
    // The text engine of a text object, or null.
    static richtext::CEditContainer* AsText(CDiagramEntity* entity);
    // The single selected object when it is a text object in text editing, or null.
    richtext::CEditContainer* EditedText() const;
    canvas::RestraintArea Restraint() const;
    std::chrono::steady_clock::time_point Now() const;
    void RepaintNow();
    bool ShiftHeld() const;
    bool CtrlHeld() const;
    bool AltHeld() const;

    pixel::CBufferedImage m_CanvasImage;
    std::unique_ptr<CDiagramMenu> m_PopupMenu;

    // Interaction state the mouse handlers fill; the scroll update reads the wheel-zoom anchor.
    int m_InteractMode = 0;
    int m_EditorMode = 0;
    int m_InteractSubMode = 0;
    int m_MarkerIndex = -1;
    RECT m_RubberBand{0, 0, 0, 0};
    bool m_AutoScroll = false;
    POINT m_AutoScrollAnchor{0, 0};
    CursorSet* m_Cursors = nullptr;
    bool m_ZoomAtAnchor = false;
    POINT m_ZoomAnchor{0, 0};       // the wheel's client point
    double m_ZoomAnchorCanvasX = 0; // the canvas point under it
    double m_ZoomAnchorCanvasY = 0;
    HCURSOR m_Cursor = 0;

    // Drag state.
    qc::TRef<CDiagramEntity> m_DragObject;
    CRectD m_DragStartRect{};
    CPointD m_GrabOffset{};
    CPointD m_PressPoint{};
    POINT m_PressPointClient{0, 0};
    qc::TRef<CDiagramEntity> m_ClickedObject;
    // The free shape or polyline whose control point a drag moves, and that point; the owner's
    // point-editing state as it was when the move began.
    qc::TRef<CDiagramEntity> m_PointOwner;
    qc::TRef<CDiagramEntity> m_ActivePoint;
    bool m_OwnerStateSaved = false;
    int m_SavedOwnerState = 0;
    POINT m_ButtonDownPoint{0, 0};
    bool m_Moved = false; // the mouse moved since the press
    // The control point being edited while drawing; never counted and cleared on every press,
    // release and loss of the capture, so a removed object is never reached through it.
    CDiagramEntity* m_PointTarget = nullptr;
    qc::TRef<CDiagramEntity> m_DrawingObject;
    int m_DrawingKind = -1;
    bool m_IsDrawing = false;
    bool m_ContinuousDrawing = false;
    // Where the cursor was last asked for (canvas pixels).
    mutable POINT m_CursorQueryPoint{0, 0};
    bool m_ViewerMode = false;
    CPointD m_RotateCenter{};
    double m_RotateStartAngle = 0;
    double m_RotateStartMouseAngle = 0;
    bool m_RotateClockwise = true;
    bool m_InRelease = false;

    // Wheel zoom bursts.
    int m_WheelZoomSpeed = 1;
    double m_WheelZoomStart = 1.0;
    std::chrono::steady_clock::time_point m_LastWheelTime{};
    Clock m_Clock;
    UINT_PTR m_AutoScrollTimer = kAutoScrollTimerId;
};

} // namespace qc::ui
