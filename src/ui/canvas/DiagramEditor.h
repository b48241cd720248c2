// The canvas window: shows one entity container on a virtual paper at a zoom, with scroll bars
// whose ranges follow the paper and the objects' extent, and the object commands that work on the
// selection. Mouse, keyboard and painting handlers extend it.
#pragma once

#include <cstdint>
#include <optional>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/EntityServices.h"
#include "model/entities/UndoItem.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Wnd.h"
#include "ui/cursors/CursorSet.h"

namespace qc::ui {

class CDiagramEditor : public wk::Wnd, public IDiagramEditor {
    WK_DECLARE_DYNCREATE(CDiagramEditor)
public:
    static constexpr UINT_PTR kRefreshTimerId = 101;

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
    // The object being edited: the last selected one (the object being drawn joins with the
    // mouse handlers).
    CDiagramEntity* GetEditedObject() const { return GetLastSelectedObject(); }

    // ---- IDiagramEditor
    bool ShowsRotationMarkers() const override { return m_ShowRotationMarkers; }
    CDiagramEntityContainer* GetDiagramEntityContainer() const override { return m_Container; }

    // ---- zoom, paper and scroll bars
    virtual void SetZoom(double zoom);
    double GetZoom() const { return m_Zoom; }
    double GetZoomStep() const { return m_ZoomStep; }
    void SetZoomLocked(bool locked) { m_ZoomLocked = locked; }
    void SetZoomLimits(double minZoom, double maxZoom) { m_MinZoom = minZoom, m_MaxZoom = maxZoom; }
    double GetMinZoom() const { return m_MinZoom; }
    double GetMaxZoom() const { return m_MaxZoom; }
    SIZE GetPaperSize() const;
    void SetPaperSize(SIZE size);
    void ResizePaper(SIZE size);
    void UpdateScrollBars();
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
    void SetPaintMode(int mode) { m_PaintMode = mode; }
    void SetPopupPoint(POINT p) { m_PopupPoint = p; }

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
    int HitTestEntity(const CDiagramEntity* entity, POINT point, const RECT& rect) const;
    // The extra handle of the entity under a client point (-1 for none).
    int GetEntityMarkerCode(const CDiagramEntity* entity, POINT point, const RECT& rect) const;
    // The cursor that the selection (or auto-scrolling) asks for at a client point, as the
    // entities describe it; the last selected entity in container order that yields a cursor
    // decides, also when it yields none.
    EntityCursor GetEntityCursorForPoint(POINT point) const;
    virtual HCURSOR GetCursorForPoint(POINT point) const;
    HCURSOR CursorFor(const EntityCursor& cursor) const;
    RECT CanvasRectToClientInt(const CRectD& rect) const;
    void SetAutoScroll(bool on, POINT anchor = {0, 0}) {
        m_AutoScroll = on;
        m_AutoScrollAnchor = anchor;
    }
    bool GetAutoScroll() const { return m_AutoScroll; }
    POINT GetAutoScrollAnchor() const { return m_AutoScrollAnchor; }

protected:
    void Repaint();
    void UpdateScrollBarsForClient();
    CursorSet* Cursors() const;
    POINT CanvasToClient(double x, double y) const;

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

    // Interaction state the mouse handlers fill; the scroll update reads the wheel-zoom anchor.
    int m_InteractMode = 0;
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
};

} // namespace qc::ui
