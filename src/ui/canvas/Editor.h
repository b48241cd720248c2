// The scene canvas window: the diagram editor specialised for a scene's objects container. It draws
// the scene frame through the container, edits control points and movement-point handles, runs
// the canvas's editing commands on its own selection or the timeline's, decides which of them are
// available, and keeps the scene window, the timeline and the player inside the canvas informed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "objects/richtext/TextConversionJob.h"
#include "ui/canvas/DiagramEditor.h"
#include "ui/canvas/EditorConversions.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRegistry.h"

namespace wk {
class CmdUI;
}

namespace qc::ui {

constexpr const char* kEditorClassName = "CObjectsEditor";
// Posted to the canvas: an object id in wParam (0: the last selected object), an action in lParam.
constexpr UINT WM_OBJECT_ACTION = 1208;
constexpr UINT_PTR kLayoutTimerId = 120;
constexpr UINT kEditorContextMenu = 222;
// The ribbon's quick-styles gallery and the notification it sends when a style is chosen.
constexpr UINT kQuickStylesGallery = ID_QUICKSTYLES_TOOL;
constexpr UINT kQuickStylesNotify = 100;

// The player that plays the scene inside the canvas, as the canvas lays its surface out.
class ICanvasPlayer {
public:
    virtual ~ICanvasPlayer() = default;
    virtual bool IsPlaying() const = 0;
    // Whether the player's source is the scene served as a file (its offsets follow the view).
    virtual bool HasFileEmulator() const = 0;
    virtual void SetFormat(int width, int height, int x, int y, double zoom,
                           std::uint32_t colour) = 0;
    virtual void SetScrollX(int x) = 0;
    virtual void SetScrollY(int y) = 0;
    virtual void Reposition() {}
    // Paints the canvas's area while painting is suspended.
    virtual void Paint() {}
};

class CEditor : public CDiagramEditor,
                public IContainerCanvas,
                public editor::IEditorWindow,
                public editor::IContextCanvas,
                public richtext::ITextConversionWindow {
    WK_DECLARE_DYNCREATE(CEditor)
public:
    CEditor();
    ~CEditor() override;
    // ---- a text laid out for a conversion: the canvas stops redrawing; then the objects pane,
    // the timeline and the canvas show what it made.
    void SetConversionRedraw(bool on) override;
    void RefreshObjectLists() override;
    void RefreshTimeline() override;
    void RedrawConversion() override { Repaint(); }
    std::uint32_t GetCanvasBackgroundColor() const override { return GetBackgroundColor(); }

    BOOL Create(DWORD style, const RECT& rect, wk::Wnd* parent,
                CDiagramEntityContainer* container = nullptr) override;

    // ---- links
    // Two-way: the context's canvas becomes this window.
    void SetEditorContext(editor::CEditorContext* context);
    editor::CEditorContext* GetEditorContext() const { return m_pEditorContext; }
    void AttachToTimeline(editor::IEditorTimeline* timeline);
    CObjectsContainer* GetObjectsContainer() const;
    void SetPlayer(ICanvasPlayer* player) { m_pPlayer = player; }
    ICanvasPlayer* GetPlayer() const { return m_pPlayer; }
    void SetContextMenu(int menuId) { m_nContextMenu = menuId; }
    int GetContextMenu() const { return m_nContextMenu; }
    int GetQuickStyle() const { return m_nQuickStyle; }
    void SetQuickStyle(int style) { m_nQuickStyle = style; }
    bool IsLayoutTimerActive() const { return m_LayoutTimerActive; }
    // The scroll bars of the hosting view stand for the window's own (null: its own again).
    void SetHostScrollBars(wk::ScrollBar* horz, wk::ScrollBar* vert) {
        m_pHostBars[0] = horz, m_pHostBars[1] = vert;
    }
    wk::ScrollBar* GetScrollBarCtrl(int bar) const override;

    // ---- IContainerCanvas
    const IDiagramEditor* GetDiagramEditor() const override { return this; }
    void Redraw() override { Repaint(); }
    // Posts message 1208 with the object's id; false without a window.
    bool PostObjectAction(int objectId, int action) override;
    IEditorFrame* GetEditorFrame() const override;
    int SwapPaintMode(int mode) override {
        const int old = GetPaintMode();
        SetPaintMode(mode);
        return old;
    }
    bool GetTimelineSelectedLayers(std::vector<CLayerObject*>* layers) override;
    // The layers of the dragged rows that a timeline step names.
    bool GetTrackLayers(const CTrackBlockList* tracks, std::vector<CLayerObject*>* layers) override;
    // While a shape is drawn continuously: the shape a new control point goes into (its owner by
    // id, else the active object when that is a free shape or polyline), with the point's time
    // set to the rest of the shape's span; null for the normal path.
    // A point that carries a shape not in the container yet (its owner id finds nothing) adds a
    // copy of that shape first and binds itself and the drawing prototype to it; refused when the
    // container refuses the copy.
    CBaseObject* TakeDrawnPoint(CObjectsContainer* container, CBaseObject* point, int* positionCode,
                                bool* refused) override;
    // The position code of a point drawn into an existing shape from where the shape says it
    // goes.
    void PlaceDrawnPoint(CObjectsContainer* container, CBaseObject* shape, int* positionCode) const;
    // An existing shape rebuilds itself around the point added to it while drawing.
    void OnDrawnPointAttached(CBaseObject* shape, CBaseObject* point) override;

    // ---- selection
    using ObjectList = std::vector<CBaseObject*>;
    int GetSelectedObjects(ObjectList& list, bool includeDrawn) const;
    int GetSelectedObjectsInOrder(ObjectList& list, bool includeDrawn) const;
    // The commands' selection: with canvasOnly 0 and a timeline, the timeline's blocks together
    // with the canvas selection; else the canvas's own, without the object being drawn.
    int CollectSelection(ObjectList& list, bool canvasOnly, bool flatOrder = false) const;
    bool IsTextBeingEdited(bool includeDrawn) const;

    // ---- what the editor context's operations call
    void CollectSelectedObjects(std::vector<CBaseObject*>& out) override {
        CollectSelection(out, false);
    }
    // Adds the object to the container at the insertion position and repaints.
    bool InsertObject(CBaseObject* object, int position) override;
    void CollectCanvasSelection(std::vector<CBaseObject*>& out) override {
        CollectSelection(out, true);
    }
    CBaseObject* GetCanvasLastSelected() override {
        return dynamic_cast<CBaseObject*>(GetLastSelectedObject());
    }
    void CanvasUnselectAll() override { UnselectAll(); }
    void CanvasSelect(CBaseObject* object) override { SelectObject(object, true); }
    void CanvasUpdateScrollBars() override { UpdateScrollBars(); }
    void UnselectObject(CBaseObject* object) override;
    void RedrawCanvas() override { Redraw(); }
    // The control point selected in a free shape or polyline (null when none).
    CBaseObject* GetSelectedShapePoint(CBaseObject* shape) const;

    // ---- overrides of the base
    void DrawBackground(pixel::CBufferedImage& image, const RECT& paper) override;
    void SetZoom(double zoom) override;
    void OnSizeUpdate(UINT type, int cx, int cy) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnRButtonUp(UINT flags, POINT point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void SetHScrollPos(int pos) override;
    void SetVScrollPos(int pos) override;
    void ShowPopup(POINT screenPoint) override;
    // A click while a shape is drawn; false when it was used here (no point is added).
    bool OnDrawingClick(POINT point) override;
    // In insert mode: a click over the drawn path of a selected free shape inserts a control
    // point there, into the segment under it (one undo step); false when none was inserted.
    bool InsertShapePoint(POINT client);
    CDiagramEntity* GetServicePointAt(POINT point) const override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCmdMsg(UINT id, int code, wk::MsgCall* call) override;
    static bool IsCanvasCommand(UINT id);

    // The context menu's rows for the current selection: the shared ones and the canvas's own.
    CommandRegistry ContextMenuRows() const;
    // Message 1208: id 0 names the last selected object.
    void OnObjectAction(int objectId, int action);
    void OnLayoutTimer();
    void OnSetFocusCanvas();

    // ---- alignment and size
    void AlignLeft(bool canvasOnly);
    void AlignRight(bool canvasOnly);
    void AlignTop(bool canvasOnly);
    void AlignBottom(bool canvasOnly);
    void AlignHorizontalCenter(bool canvasOnly);
    void AlignVerticalCenter(bool canvasOnly);
    void MakeSameWidth(bool canvasOnly);
    void MakeSameHeight(bool canvasOnly);
    void MakeSameSize(bool canvasOnly);
    void MakeSameSizeAndPosition(bool canvasOnly);
    void FitToParent(bool canvasOnly);
    void SetOriginalSize(bool canvasOnly);
    void FitWidthToImage(bool canvasOnly);
    void FitHeightToImage(bool canvasOnly);
    void AutoCropSelected(bool canvasOnly);
    void CancelCropping(bool canvasOnly);
    void CropCustomRegion(bool canvasOnly);
    void ShowCutAndSplit(bool canvasOnly);

    // ---- editing (the base's operations act on the canvas: canvasOnly 1)
    void Cut() override { Cut(true); }
    void Copy() override { Copy(true); }
    void Paste() override { Paste(true); }
    void DeleteSelected() override { DeleteSelected(true); }
    void Duplicate() override { Duplicate(true); }
    void SelectAll() override { SelectAll(true); }
    void UnselectAll() override;
    void Up() override { Up(true); }
    void Down() override { Down(true); }
    void Front() override { Front(true); }
    void Bottom() override { Bottom(true); }
    virtual void Cut(bool canvasOnly);
    virtual void Copy(bool canvasOnly);
    virtual void Paste(bool canvasOnly);
    virtual void DeleteSelected(bool canvasOnly);
    virtual void Duplicate(bool canvasOnly);
    virtual void SelectAll(bool canvasOnly);
    virtual void Up(bool canvasOnly);
    virtual void Down(bool canvasOnly);
    virtual void Front(bool canvasOnly);
    virtual void Bottom(bool canvasOnly);
    void OnPasteToPosition();
    void OnGroupCommand(UINT id);
    void EditText();
    void ShowProperties();
    void FindInTimeline();
    void FindInObjectsPane(bool includeDrawn);
    void OpenSelectedLevel();
    void OnToggleAlignMode();
    void OnEffectCommand(UINT id);
    // ---- conversions (each on the canvas's own selection, in selection order)
    void SetConversionServices(IEditorConversionServices* services) { m_pConversions = services; }
    IEditorConversionServices* GetConversionServices() const { return m_pConversions; }
    // Asks before the first subtitle until one is accepted; one undo step covers every object.
    void ConvertSubtitlesToText();
    void ConvertTextToMovement(UINT id);
    // Converts the text objects with the record (previewTarget null: the real conversion, with
    // one undo step); every conversion works on a copy of the text. The objects converted.
    int ApplyTextToMovement(CBaseObject* previewTarget, const ObjectList& objects,
                            const CText2MovementSettings& settings, IText2MovementDialog* dialog);
    Text2MovementSettingsRef GetTextMovementDefault(int mode) const {
        return m_TextMovementDefaults[std::size_t(mode & 3)];
    }
    void ConvertToMovementPath();
    void ConvertToSprite(UINT id);
    // The editor context's, once it holds a scene.
    bool CanConvertToSprite() const;
    void CreateMovementMap();
    // The telemetry of the selected videos into their libraries; the imports that gave a
    // resource.
    int ImportGoProTelemetry();
    double ProjectFrameRate() const;

    // Runs a command of the canvas's command map; false when the id is not one.
    bool RunCommand(UINT id);

    // ---- command enabling, shared with the timeline and the main window
    void OnUpdateEditCommands(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateAlignCommands(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateGroupCommands(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateObjectCommands(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateOpenLevel(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateTimelineWindow(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdatePasteToPosition(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateAudioEffectCommands(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateEffectCommands(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateQuickStyles(wk::CmdUI* ui, bool canvasOnly);
    void OnUpdateChartCommands(wk::CmdUI* ui);
    void OnUpdateTimelineCursorCommands(wk::CmdUI* ui);
    // Routes an update to the handler of its id's group; false when the id is not the canvas's.
    bool UpdateCommand(wk::CmdUI* ui, bool canvasOnly);

    // ---- operations of other object kinds, reached through these hooks (the object classes
    // that own them override or install them)
    // Text objects in text editing.
    virtual bool TextHasSelection(CBaseObject* text) const;
    virtual bool TextIsEmpty(CBaseObject* text) const;
    virtual bool TextCanUndo(CBaseObject* text, bool redo) const;
    virtual void TextCopy(CBaseObject* text);
    virtual void TextDelete(CBaseObject* text);
    virtual void TextPaste(CBaseObject* text);
    virtual void TextSelectAll(CBaseObject* text);
    virtual void TextRelayout(CBaseObject* text, int option);
    virtual void BeginTextEditing(CBaseObject* text);
    virtual void ShowTextEditor(CBaseObject* text);
    virtual bool IsInTextEditing(const CBaseObject* object) const;
    // Free shapes and polylines: rebuild from their points (notify: tell the container).
    virtual void RebuildShape(CBaseObject* shape, bool notify);
    virtual void SetShapeActiveMarker(CBaseObject* shape, int markerCode);
    virtual void SetShapeHotPoint(CBaseObject* shape, int id);
    // The id of the shape's selected control point (below 1: none).
    virtual int GetShapeSelectedPointId(const CBaseObject* shape) const;
    virtual bool IsShapeOpened(const CBaseObject* shape) const;
    virtual bool ShapeClipsBorders(const CBaseObject* shape) const;
    // Movement points: both handles cleared; handle 0 or 1 becomes the other one negated.
    virtual void ResetMovePointHandles(CBaseObject* point);
    virtual void MirrorMovePointHandle(CBaseObject* point, int handle);
    // 1 when the zoomed canvas point lies on one of the control point's handle squares (that
    // handle becomes the active one), else -1.
    virtual int HitTestPointHandles(CBaseObject* point, POINT zoomed);
    // Whether the point sits on a Bezier sub-path of its shape.
    virtual bool IsOnBezierPath(CBaseObject* point) const;
    // The colour-twist dialog on the effect (the one installed with SetTwistDialogRunner); true
    // when it ran.
    virtual bool RunTwistDialog(CBaseObject* effect);
    static void SetTwistDialogRunner(std::function<bool(CBaseObject*)> runner);
    // The quick-styles of a picture object (style numbers).
    virtual void CollectQuickStyles(CBaseObject* object, std::vector<int>& styles) const;
    virtual bool SpriteDrawsChildrenDirectly(const CBaseObject* sprite) const;
    virtual bool HasDeLogoResource() const;
    // The clipboard holds the text engine's own format or Unicode text.
    virtual bool TextClipboardAvailable(CBaseObject* text) const;
    virtual std::string GetResourceFilePath(CBaseObject* object) const;
    virtual bool HasTelemetryFile(CBaseObject* object) const;

protected:
    // The control-point reset of a double click with Ctrl or Shift.
    void ResetControlPoint(POINT point);
    void AfterTextCommand(CBaseObject* text, int option);
    // A handle hit mirrors the active handle (on a Bezier sub-path only), else both are reset.
    void MirrorOrReset(CBaseObject* point, bool onHandle);
    // Code sent through the container's flag, or straight to the listener.
    void NotifyThroughFlag(int code, std::intptr_t parameter = 0);
    void NotifyDirectly(CObjectsContainer* container, int code, std::intptr_t parameter = 0);
    bool TrackingMode() const;
    bool Started() const;
    CBaseObject* EditedTextObject(bool canvasOnly) const;
    void AlignOrSize(int op, bool canvasOnly);
    void SizeCommand(int op, bool canvasOnly);
    void MoveLayers(int command, bool canvasOnly);
    void ClearTimelineFlags();

    editor::CEditorContext* m_pEditorContext = nullptr;
    // The conversion bracket stopped the redrawing (and starts it again).
    bool m_bConversionFroze = false;
    pixel::CBufferedImage m_ComposeImage;
    int m_nContextMenu = static_cast<int>(kEditorContextMenu);
    int m_nQuickStyle = -1;
    bool m_LayoutTimerActive = false;
    ICanvasPlayer* m_pPlayer = nullptr;
    wk::ScrollBar* m_pHostBars[2] = {nullptr, nullptr};
    // The id of the shape that the last drawn point's carried shape was copied into (0: none).
    int m_DrawnShapeCreated = 0;
    IEditorConversionServices* m_pConversions = nullptr;
    std::array<Text2MovementSettingsRef, 4> m_TextMovementDefaults{};
};

} // namespace qc::ui
