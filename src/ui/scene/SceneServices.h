#pragma once
// What the scene window uses of its neighbours, each behind a narrow interface of its own so that
// the window works (and is tested) before and without them: the canvas that shows the scene, the
// timeline with its selected blocks and layers, the main window with its ribbon and status bar,
// the panes that follow the container, and the media player of the preview. Every operation of
// the neighbours has a default that does nothing, so a test double overrides only what it
// watches.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "platform/win/WinTypes.h"
#include "platform/window/core/Messages.h"
#include "platform/window/core/Wnd.h"

class CObjectsContainer;
namespace wk {
class CmdUI;
class GalleryItems;
} // namespace wk

namespace media {
class Object;
}
namespace qc::settings {
class IPlayerAudioOutput;
}
namespace qc::project {
class IPlaybackCanvas;
class ITimelineSelection;
} // namespace qc::project

namespace qc::ui {

// The editor settings the scene window pushes into its canvas at start-up.
struct CanvasEditorSettings {
    std::uint32_t nonClientColor = 0;
    int showAlignment = 1, snapToObjects = 1, mouseSnapSize = 12, snapSize = 12;
    std::uint32_t alignmentColor = 0;
    int alignmentInvert = 1, snapToCenters = 0, showGrid = 0, snapToGrid = 0, showMargin = 1;
    int gridX = 16, gridY = 16;
    std::uint32_t gridColor = 0;
    int marginL = 0, marginT = 0, marginR = 0, marginB = 0;
    std::uint32_t marginColor = 0;
    int snapToMargin = 1, snapToSceneMiddle = 1, restraints = 0;
};

// The canvas (the diagram editor and the view that hosts it) as the scene window drives it.
class ISceneCanvas {
public:
    virtual ~ISceneCanvas() = default;
    virtual wk::Wnd* GetWindow() = 0;

    // ---- zoom and paper
    virtual void SetZoom(double zoom) = 0;
    virtual double GetZoom() const = 0;
    virtual void ZoomToFit() = 0;
    virtual void ZoomToContent() = 0;
    virtual SIZE GetPaperSize() const = 0;
    virtual void SetPaperSize(SIZE size) = 0;
    // The colour in the low 24 bits (0x00BBGGRR), the alpha in the top byte.
    virtual void SetPaperColor(std::uint32_t color) = 0;
    virtual void SetGridColor(std::uint32_t color) = 0;
    // The paper's rectangle in client pixels (empty without paper).
    virtual RECT GetPaperRect() const = 0;

    // ---- settings
    virtual void ApplySettings(const CanvasEditorSettings& settings) = 0;
    virtual void SetShowGrid(int on) = 0;
    virtual void SetSnapToGrid(int on) = 0;
    virtual void SetShowMargin(int on) = 0;
    virtual void SetSnapToMargin(int on) = 0;
    virtual void SetShowAlignment(int on) = 0;
    virtual void SetSnapToObjects(int on) = 0;

    // ---- container and selection
    virtual void SetContainer(CObjectsContainer* container) = 0;
    virtual CObjectsContainer* GetContainer() const = 0;
    // The selected objects of the container (topLevel: only those of its top-level list).
    virtual void CollectSelected(std::vector<CBaseObject*>& out, bool flag, bool topLevel) = 0;
    virtual int GetSelectCount() const = 0;
    // The object being drawn, or null when no drawing is under way.
    virtual CBaseObject* GetDrawnObject() const = 0;
    virtual void StopDrawing(int flags) = 0;
    virtual int AddObject(CBaseObject* object, int layer) = 0;
    virtual void PushUndo(const std::string& caption, CBaseObject* data) = 0;
    // Drawing a new object by mouse: the prototype (the canvas keeps a reference) on a target
    // layer, dropping it, whether one is being drawn and whether drawing goes on after it.
    virtual void StartDrawingObject(CBaseObject* /*prototype*/, int /*target*/) {}
    virtual void ClearDrawingObject() {}
    virtual bool IsDrawingObject() const { return GetDrawnObject() != nullptr; }
    virtual bool IsContinuousDrawing() const { return false; }
    // A client point of the canvas window in paper coordinates.
    virtual POINT ClientToPaper(POINT client) const { return client; }

    // ---- commands
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Cut(int flag) = 0;
    virtual void Copy(int flag) = 0;
    virtual void Paste(int flag) = 0;
    virtual void DeleteSelected(int flag) = 0;
    virtual void SelectAll(int flag) = 0;
    // Alignment, same size and z-order commands (ids 22073-22082, 22097-22098, 22105-22109).
    virtual void Arrange(UINT id, int origin) = 0;
    virtual void Group(bool linked) = 0;
    virtual void Ungroup(bool linked) = 0;
    virtual void OnUpdateEditCommand(wk::CmdUI* ui) = 0;
    virtual void OnUpdateGroupCommands(wk::CmdUI* ui) = 0;
    virtual void OnUpdateAlignCommands(wk::CmdUI* ui) = 0;

    // ---- text edited in place
    virtual bool IsTextEditing(const CBaseObject* object) const = 0;
    virtual void TextUndo(CBaseObject* object, bool redo) = 0;
    virtual void BeginTextEditing(CBaseObject* object) = 0;

    virtual void Repaint() = 0;

    // ---- preview playback
    // The canvas as a build for playback sees it (paint modes, client size, scroll position).
    virtual project::IPlaybackCanvas* GetPlaybackCanvas() { return nullptr; }
    // The presenter (media::IVideoPresenter) the player shows its frames through.
    virtual void* GetPresenter() { return nullptr; }
    // Recomputes the scroll bars (after a preview with EditorScrollMode on).
    virtual void RecalcScrollBars() {}
};

// The timeline manager as the scene window sees it.
class ISceneTimeline {
public:
    virtual ~ISceneTimeline() = default;
    // The objects of the selected track blocks, in the order of the timeline's selection.
    virtual void GetSelectedBlockObjects(std::vector<CBaseObject*>& /*out*/) {}
    virtual CBaseObject* GetFirstSelectedObject() { return nullptr; }
    virtual bool IsLayerMode() const { return false; }
    virtual void GetSelectedLayers(std::vector<CLayerObject*>& /*out*/) {}
    virtual void SetCanvas(ISceneCanvas* /*canvas*/) {}
    virtual bool IsTextEditing() { return false; }

    virtual void RebuildEffects(int /*mode*/) {}
    virtual void SelectBlocksOfSelectedObjects(bool /*ensureVisible*/) {}
    virtual void UpdatePreviewControls() {}
    virtual void UpdateSceneDuration(int /*a*/, bool /*changed*/,
                                     const std::vector<CBaseObject*>* /*list*/) {}
    virtual void RefreshKeyEditorPages(bool /*rebuild*/) {}
    virtual void SelectLayerRows(const std::vector<CLayerObject*>& /*layers*/) {}
    virtual void UpdateLevelTabs() {}
    // 1: the next level tab, 0: the previous one (the canvas selection's count).
    virtual void SwitchLevelTab(int /*count*/) {}
    virtual void ResetLevelTabs(const std::string& /*caption*/) {}
    virtual void ReattachScene() {}
    virtual void OnSceneChanged(int /*kind*/) {}
    virtual void ScrollToObjectBlock(CBaseObject* /*object*/) {}
    // The time base of a nested track view (or of the scene's level for none): the offset added
    // to a container time, and the view's first visible frame.
    virtual std::int64_t GetLevelOffset(void* /*nestedView*/) { return 0; }
    virtual std::int64_t GetFirstVisibleFrame(void* /*nestedView*/) { return 0; }
    virtual void SetVisibleRange(void* /*nestedView*/, std::int64_t /*start*/,
                                 std::int64_t /*end*/) {}
    virtual void RepaintRows() {}
    virtual void OnTimelineCommand(UINT /*id*/) {}
    virtual void OnUpdateTimelineCommand(wk::CmdUI* /*ui*/) {}
    virtual void Done() {}

    // ---- placing new objects
    // Whether the timeline shows a scene (it has its scene-end marker).
    virtual bool HasSceneEnd() const { return true; }
    // The scene-end marker's frame (the end of the shown scene or opened object; 0 without one).
    virtual int GetSceneEnd() const { return 0; }
    virtual int GetCursorFrame() const { return 0; }
    // The marked range (start == end: none).
    virtual std::pair<int, int> GetMarkedRange() const { return {0, 0}; }
    // The track control's default length of a new object.
    virtual int GetDefaultLength() const { return 0; }
    virtual void SetCursorTime(std::int64_t /*frame*/, bool /*seek*/) {}
    virtual int GetSelectedRowCount() const { return 0; }
    // The layer of the selected row (none: null).
    virtual CLayerObject* GetSelectedLayer() const { return nullptr; }
    // Whether the timeline has layer rows (layer mode).
    virtual bool HasLayers() const { return false; }
    // The track control's frame at a client x position.
    virtual int FrameAtX(int x) const { return x; }
    virtual bool HasTrackControl() const { return true; }
    // The row list's external-drag state; returns the previous state.
    virtual bool SetExternalDrag(bool on) { return !on; }
    // Whether a drag hovers over the timeline's blocks.
    virtual bool IsDropOverBlocks() const { return false; }
    // The dragged template items applied at a row and frame (-1, -1: the cursor, on the selected
    // or opened objects).
    // True when the drop added something.
    virtual bool DropTemplates(void* /*data*/, int /*row*/, int /*frame*/) { return false; }
    // The timeline block of an object follows its new start.
    virtual void UpdateObjectBlock(CBaseObject* /*object*/) {}
    // The row of an object shows its markers again.
    virtual void RefreshMarkers(CBaseObject* /*object*/) {}
    virtual void RebuildTimeline() {}
    // The main window's "Multicam" tab follows whether the opened level uses a multicam clip.
    virtual void UpdateMulticamTab() {}

    // ---- preview playback
    // The selected area a build for playback reads (null: none).
    virtual project::ITimelineSelection* GetSelection() { return nullptr; }
    // A view's visible frames and the frames it can show (nestedView null: the timeline).
    struct ViewRange {
        std::int64_t start = 0, end = 0, min = 0, max = 0;
    };
    virtual ViewRange GetViewRange(void* /*nestedView*/) const { return {}; }
    virtual std::int64_t GetViewCursor(void* /*nestedView*/) const { return GetCursorFrame(); }
    // Moves a view's cursor to a playback position and updates its time displays.
    virtual void UpdatePlaybackPosition(void* /*nestedView*/, std::int64_t /*frame*/) {}
    // The key-editor page shown (null: none).
    virtual void* GetKeyEditorPage() const { return nullptr; }
    virtual void FocusTimeline() {}
    // Editing flags off and the scene-end marker fixed while playing.
    virtual void SetPlayingState(bool /*playing*/) {}
    virtual void SetSceneEndDraggable(bool /*draggable*/) {}
    // The play buttons 7023 and 7211 in their playing look; both toolbars repaint.
    virtual void SetPlayButtonsLook(bool /*playing*/) {}
};

// A colour context's entry of the main window's style tables.
struct RibbonStyleEntry {
    std::uint32_t pen = 0, brush = 0xFFFFFF, text = 0;
    bool noPen = false, noBrush = false, noText = false;
    int preset = 0;
};

// The style groups of the ribbon the scene window shows and hides.
enum class RibbonGroup {
    LineStyle,
    RectangleStyle,
    EllipseStyle,
    Font,
    Paragraph,
    TooltipStyle,
    QuickStyle
};

// The main window and the panes, as the scene window calls them.
class ISceneMainWindow {
public:
    virtual ~ISceneMainWindow() = default;
    virtual void UpdateCommandBars() {}
    virtual void UpdateZoomPanes() {}
    // The main window's busy state, export view and movement-map editing.
    virtual bool IsBusy() const { return false; }
    virtual bool IsExportMode() const { return false; }
    virtual bool IsMoveMapEditing() const { return false; }
    virtual bool IsStartupComplete() const { return true; }
    virtual void OnSetMessageString(WPARAM /*w*/, LPARAM /*l*/) {}
    virtual void ShowOptions(int /*page*/) {}
    virtual void SaveRegistrySettings() {}
    // The main window's shortcuts; true when the message was one.
    virtual bool TranslateShortcut(const wk::MSG& /*msg*/) { return false; }
    virtual void UpdateTextStyleCombo() {}
    virtual void CreateScreenshot(int /*mode*/) {}

    // ---- ribbon
    // The main window's gallery item set of an id (the shape galleries' sets; null: none).
    virtual wk::GalleryItems* FindGalleryItems(UINT /*id*/) { return nullptr; }
    virtual void SetColorContext(int /*context*/) {}
    virtual int GetColorContext() const { return 0; }
    virtual RibbonStyleEntry* GetStyleEntry(int /*context*/) { return nullptr; }
    virtual void ShowRibbonGroup(RibbonGroup /*group*/, bool /*visible*/) {}
    // The two contextual tabs (the object-settings and the curve-line tab): hidden, switching to
    // the default tab first when one of them is current.
    virtual void HideContextTabs() {}
    // The contextual tab of a class (13 free shape, 41 curve line): shown, current, switched.
    virtual bool IsContextTabVisible(int /*classId*/) const { return false; }
    virtual void SetContextTabVisible(int /*classId*/, bool /*visible*/) {}
    virtual void SelectContextTab(int /*classId*/) {}
    // Switches the ribbon to its default tab.
    virtual void SelectDefaultTab() {}

    // ---- panes
    virtual void RebuildObjectsList(bool /*ensureVisible*/) {}
    virtual void SyncObjectsSelection(bool /*ensureVisible*/) {}
    // Mode 2: the selected objects; -2: the current mode again.
    virtual void UpdatePropertiesWindow(int /*mode*/) {}
    virtual CBaseObject* GetPropertiesObject() const { return nullptr; }
    // The properties window's item of the shown object (by caption): value and read-only flag.
    virtual void SetPropertyItem(const std::string& /*caption*/, int /*value*/) {}
    virtual void SetPropertyReadOnly(const std::string& /*caption*/, bool /*readOnly*/) {}
    virtual void DetachHistogramScene() {}
    virtual void AddMissingSceneResources() {}
    virtual void EnableEditor(bool /*enable*/, bool /*includeTimeline*/) {}
    // ---- preview playback
    // The play command 22022 in its playing look.
    virtual void SetPlayCommandLook(bool /*playing*/) {}
    // The editor page's previewing mark (its object items refresh when it is cleared).
    virtual void SetPreviewing(bool /*previewing*/) {}
};

// The media player of the scene preview.
class IScenePlayer {
public:
    virtual ~IScenePlayer() = default;
    virtual void Halt() = 0;
    // The further operation Done calls with 0.
    virtual void Reset(int value) = 0;
    // The value given to the player's output control.
    virtual void SetOutput(int value) = 0;
    virtual void Seek(double milliseconds) = 0;
    // The callbacks of the player's events (1 stop, 2 state, 3 play), called on its own threads.
    virtual void Advise(std::function<void(int event)> sink) = 0;
    virtual void Unadvise() = 0;

    // ---- preview playback (the defaults: a player without these operations)
    // Whether the player has its named-property document; without one it is driven directly.
    virtual bool HasDocument() const { return false; }
    // A named value put into the document; E_OUTOFMEMORY when the name cannot be stored.
    virtual HRESULT PutInt(const std::string& /*name*/, std::int64_t /*value*/) {
        return E_NOTIMPL;
    }
    virtual HRESULT PutDouble(const std::string& /*name*/, double /*value*/) { return E_NOTIMPL; }
    // Gives the document to the player: 0 applies the settings, 202 also seeks and runs.
    virtual HRESULT ApplyDocument(int /*code*/) { return E_NOTIMPL; }
    // The media source (IMediaSource) shown and the one heard.
    virtual HRESULT SetVideoSource(media::Object* /*source*/) { return E_NOTIMPL; }
    virtual HRESULT SetAudioSource(media::Object* /*source*/) { return E_NOTIMPL; }
    // The player as the players' audio and window settings drive it (null: none).
    virtual settings::IPlayerAudioOutput* GetAudioOutput() { return nullptr; }
    // The output control, given the window the video shows in.
    virtual bool HasOutputControl() const { return false; }
    virtual void SetOutputWindow(void* /*presenter*/) {}
    // The position in milliseconds (NaN when unknown); exact: the last shown frame's time.
    virtual double GetPosition() { return 0.0; }
    virtual double GetExactPosition() { return GetPosition(); }
    // 0 stopped, 1 playing, 2 paused.
    virtual int GetState() { return 0; }
    // A state call: 0 runs, -1 makes the player ready and paused.
    virtual void Start(int /*mode*/) {}
    virtual void DetachSource() {}
    // Ends the preview's session; the player stays usable for the next preview.
    virtual void Close() {}
    // The display changed (1) while playing.
    virtual void DisplayNotice(int /*value*/) {}
    // Frames of the last playing session: shown, shown after their own time, never shown; false
    // when the player does not count them.
    virtual bool GetFrameCounts(std::int64_t& /*presented*/, std::int64_t& /*late*/,
                                std::int64_t& /*dropped*/) {
        return false;
    }
};

// What a preview changes outside the windows: the process priority class, the display kept
// awake, the background caching threads. The default changes nothing and answers priority 0.
class IScenePreviewSystem {
public:
    virtual ~IScenePreviewSystem() = default;
    virtual int GetPriorityClass() { return 0; }
    virtual void SetPriorityClass(int /*priority*/) {}
    virtual void KeepDisplayAwake() {}
    virtual void PauseCaching() {}
    virtual void ResumeCaching() {}
};
void SetScenePreviewSystem(IScenePreviewSystem* system);
IScenePreviewSystem& GetScenePreviewSystem();

// Makes the player of the preview: S_OK with the player, or an error code (0x80040154 while no
// player class is registered).
using ScenePlayerFactory = std::function<HRESULT(std::unique_ptr<IScenePlayer>&)>;
void SetScenePlayerFactory(ScenePlayerFactory factory);
HRESULT CreateScenePlayer(std::unique_ptr<IScenePlayer>& player);

} // namespace qc::ui
