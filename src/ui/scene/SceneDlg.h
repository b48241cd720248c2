#pragma once
// The scene window: the child dialog in the middle of the editor page that shows the current
// scene's canvas with five toolbars around it, receives the events of the scene's objects
// container, runs the edit, arrange, grid and zoom commands of the scene, keeps the ribbon's
// colour context in step with the selection and owns the media player of the preview. It lives
// for the whole run; projects and scenes come and go underneath it through the editor context.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/PlaybackHosts.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Dialog.h"
#include "ui/canvas/EditorView.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DragDrop.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scene/SceneCanvasView.h"
#include "ui/scene/SceneServices.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/scene/SceneZoom.h"
#include "ui/scene/SelectionCollectors.h"

namespace qc::ui {

class CJsonWriter;

constexpr UINT IDD_SCENE_WINDOW = 105;
constexpr UINT kCanvasViewId = 2010;
constexpr UINT WM_SCENE_REPAINT = 1201;
constexpr UINT WM_SCENE_PLAYER_EVENT = 1204;
constexpr UINT WM_SCENE_CHANGED = 1208;
constexpr UINT kSelectionTool = ID_TOOLS_SELECTION_TOOL;
// The scene window's timer that answers waits for a playback position.
constexpr UINT kWaitTimerId = 3;

class CSceneDlg : public wk::Dialog,
                  public CObjectsContainerEventor,
                  public editor::ISceneWindow,
                  public CDragDropEventor,
                  public project::IScenePlayerWindow {
public:
    // The neighbours are optional: without them the window works alone.
    CSceneDlg(ISceneMainWindow* main = nullptr, ISceneTimeline* timeline = nullptr);
    ~CSceneDlg() override;

    void SetMainWindow(ISceneMainWindow* main) {
        m_Main = main ? main : &m_NoMain;
        for (int i = 0; m_pCommandBars && i < m_pCommandBars->GetCount(); ++i)
            OnRefreshShapeGalleries(m_pCommandBars->GetAt(i));
    }
    void SetTimeline(ISceneTimeline* timeline);
    // Where the main menu's "View" captions of the toolbars come from (none: built-in captions).
    void SetViewMenuCaptions(std::function<std::optional<std::string>(UINT)> lookup) {
        m_ViewMenu = std::move(lookup);
    }

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    void Done();

    // ---- editor::ISceneWindow
    bool IsPlaying() const override { return m_bPlaying.load(); }
    void StopPreview() override { StopScene(false); }
    // The play command's build of the preview has begun and not yet returned.
    bool IsBuildingPreview() const { return m_bBuildingPreview; }
    void SetPlaying(bool playing) { m_bPlaying = playing; }

    // ---- access
    ISceneCanvas* GetCanvas() { return m_pEditor; }
    // Puts another canvas in place of the window's own view (tests watch the calls on it).
    void UseCanvas(ISceneCanvas* canvas) {
        m_pEditor = canvas;
        m_Collectors.SetCanvas(canvas);
    }
    CSceneCanvasView& GetCanvasView() { return m_View; }
    // The view that hosts the canvas with its scroll bars and scroll-mode button.
    CEditorView& GetEditorView() { return m_EditorView; }
    wk::CommandBars* GetCommandBars() const { return m_pCommandBars; }
    SelectionCollectors& GetCollectors() { return m_Collectors; }
    CObjectsContainer& GetOwnContainer() { return *m_OwnContainer; }
    IScenePlayer* GetScenePlayer() const { return m_Player.get(); }
    int GetZoom() const { return m_nZoom; }
    int GetCurrentTool() const { return m_nCurrentTool; }
    void SetCurrentTool(int tool) { m_nCurrentTool = tool; }
    bool IsInitialising() const { return m_bInitialising; }
    const std::string& GetTabCaption() const { return m_TabCaption; }
    CSceneToolBarWnd* GetToolBarWnd(UINT id) const;
    // The "scene_window" member of the automation's "dump ui": the canvas and paper on the
    // screen, the zoom and the toolbars with their buttons (SceneDescribe.cpp).
    void Describe(CJsonWriter& w) const;

    // ---- preview playback
    void PlayScene();
    void StopScene(bool exact);
    // Halts a playing preview and lets the project reload its changed resources; the position
    // it had (ms).
    double PauseScene();
    void SeekAndPlay(double ms);
    // Whether the main window's play command shows its playing look.
    bool IsPlayLook() const { return m_bPlayLook; }
    // A preview setting changed: a playing preview pauses, the change rebuilds it and it plays on
    // from the same position (stops when the rebuild fails). Not playing: only the change runs.
    void ReplayAfterChange(const std::function<bool()>& rebuild);
    // Builds the scene's preview again (as the play command does); true when it is ready to play.
    bool RebuildPreview();
    void RestartPlayback();
    // The play command: stops a playing preview, else builds the preview and plays it; the
    // build's result (0 built, -1 stopped).
    int TogglePlayback();
    // A key point or block picked while editing: the player seeks there 250 ms later
    // (nestedView: the key-editor page that picked it, null: the timeline).
    void SeekToBlock(void* nestedView);
    // The timeline's cursor dragged while playing: the player seeks to it at once, and while the
    // drag goes on at most once a scrub period to where the cursor is then (the latest position
    // wins), so frames show while the cursor moves.
    void ScrubToTimelineCursor();
    // The display changed (the main window forwards it).
    void OnDisplayChange();
    // The view's visible range remembered when the preview started, with the cursor's offset.
    struct PlayRange {
        std::int64_t start = 0, end = 0, offset = 0;
        bool centred = false;
    };
    void FollowPlaybackPosition(void* nestedView, std::int64_t frame, PlayRange& range);
    PlayRange& GetPlayRange(bool page) { return page ? m_PageRange : m_TimelineRange; }
    // ms → frames of the project (ceil, NaN and rate 0 give 0) and frames → ms.
    static std::int64_t MsToFrame(double ms, double rate);
    static double FrameToMs(std::int64_t frame, double rate);
    // What the player reports for automation: state, position, the last shown frame's time and
    // the frames of the last playing session (shown, shown late, never shown).
    struct PlayerStatus {
        int state = 0;
        double positionMs = 0, presentedMs = 0;
        bool presented = false;
        std::int64_t frames = 0, late = 0, dropped = 0;
    };
    PlayerStatus GetPlayerStatus();
    // Halts a playing preview where it is (it stays a preview until stopped); false when none
    // plays.
    bool PausePlayer();
    // Calls done(true) once the player's position passes ms, done(false) after timeoutMs or when
    // the preview stops first.
    void WhenPositionPasses(double ms, int timeoutMs, std::function<void(bool)> done);
    // ---- project::IScenePlayerWindow
    int GetPlaybackStart() const override { return m_nStartFrame; }
    void SetPlaybackStart(int frame) override { m_nStartFrame = frame; }
    project::IPlaybackPlayer* GetPlayer() override { return &m_SourceSlot; }
    void SetFileDesc(qc::TRef<CFileDesc> file) override;

    // ---- zoom
    void ApplyZoom(int zoom);
    void ApplySceneZoom(bool recompute);
    void UpdateZoomControls();
    void RepositionCommandBars();
    // Runs the command-UI pass over the toolbars' controls (enabled, checked) and redraws the
    // strips that changed.
    void UpdateToolbarStates();
    // Shows a hidden toolbar or hides a shown one (22100-22104).
    void ToggleToolbar(UINT id);
    // The shape galleries of the bar that have no items yet take the main window's sets.
    void OnRefreshShapeGalleries(wk::CommandBar* bar);

    // ---- container and scene
    void OnContainerEventEx(int code, CBaseObject* object, const std::vector<CBaseObject*>* list,
                            std::intptr_t extra) override;
    // ---- pasting another program's files, pictures and text (SceneTools.cpp)
    void PasteDroppedFiles(const std::vector<std::string>& paths,
                           std::optional<CPointD> target) override;
    bool GetNewObjectSpan(CBaseObject* object, int* start, int* duration) override;
    int GetPasteLayerHint() override;
    void UnselectAllOnCanvas() override;
    bool PasteClipboardTextInto(CBaseObject* text) override;
    void OnProjectChanged();
    void AttachCurrentScene();
    void DetachScene();
    void UpdateCanvasColors();
    // The canvas takes the paper, grid, margin and snapping settings of the parameter table.
    void ApplyCanvasSettings();
    void OnSceneSettingsChanged(int kind);
    void RearrangeLayers(const std::vector<CBaseObject*>* list);
    void ApplyPendingSeek();
    // A tick of a scrub's timer: the position waiting is sought once the frame of the seek before
    // is shown (or after a longest wait); the timer ends when nothing waits.
    void ScrubTick();
    // A seek of the player waiting for timer 0 (frame, -1 for none).
    void SetPendingSeek(int frame);
    bool IsSeekPending() const { return m_bSeekPending; }
    int GetPendingFrame() const { return m_nPendingFrame; }
    UINT_PTR GetSeekTimer() const { return m_SeekTimer; }

    // ---- commands
    void OnUndo();
    void OnRedo();
    void ArrangeObjects(UINT id, int origin);
    void GroupCommand(UINT id);
    void OnGridCommand(UINT id);
    void OnOpacityChanged(int value);
    // The main window passes these on: the zoom commands (22111-22113), and chart "Diagram" and
    // "Series" (35300, 35301): the canvas editor's state unless the main window is busy.
    void OnUpdateZoomCommand(wk::CmdUI* ui);
    void OnUpdateChartCommand(wk::CmdUI* ui);
    // The opacity slider acts on layers: layer rows are selected in a timeline with layers.
    bool LayerRowsSelected() const;
    void OnUpdateObjectCommand(wk::CmdUI* ui);
    // The opacity slider's value and caption value as the last command-UI pass set them.
    struct OpacityState {
        int position = 100;
        std::string caption;
        bool enabled = false;
    };
    const OpacityState& GetOpacityState() const { return m_Opacity; }
    bool GetOpacityLatch() const { return m_bOpacityLatch; }

    // ---- ribbon
    // contextTabs false: the style groups and the colour context only (a selection change).
    void UpdateRibbonGroups(bool contextTabs = true);
    // Shows, hides or selects the contextual tab of a class for the selection; true when the tab
    // was made the current one.
    bool UpdateContextTab(const std::vector<CBaseObject*>& selection, int classId, bool activated);
    void ApplyRibbonStyle(int flags);

    void EnableControls(bool enable, bool includeTimeline);
    // Keeps a container time visible in the timeline (or in a nested track view of it).
    EnsureVisibleResult EnsureTimeVisible(void* nestedView, std::int64_t start, std::int64_t end,
                                          std::int64_t time);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    LRESULT OnRepaintMsg(WPARAM, LPARAM);
    LRESULT OnPlayerEvent(WPARAM, LPARAM);
    LRESULT OnSceneChangedMsg(WPARAM code, LPARAM);
    LRESULT OnUpdateCommandBarsMsg(WPARAM, LPARAM);
    LRESULT OnSetMessageString(WPARAM w, LPARAM l);
    void OnUpdateEditCommand(wk::CmdUI* ui);
    void OnEditCommand(UINT id);
    // The chart values menu (35594..35606) on the selected series.
    void OnChartValuesCommand(UINT id);
    void OnUpdateGridCommand(wk::CmdUI* ui);
    void OnUpdateArrangeCommand(wk::CmdUI* ui);
    void OnArrangeCommand(UINT id) { ArrangeObjects(id, 1); }
    void OnUpdateGroupCommand(wk::CmdUI* ui);
    void OnGroupCommand(UINT id) { GroupCommand(id); }
    void OnUpdateZoomLabel(wk::CmdUI* ui);
    void OnZoom100();
    void OnZoomMenu(UINT id);
    void OnZoomSliderNotify(wk::NMHDR* hdr, LRESULT* result);
    void OnUpdateTimelineCommand(wk::CmdUI* ui);
    void OnTimelineCommand(UINT id);
    void OnUpdateCustomize(wk::CmdUI* ui);

public:
    // Runs the customise dialog of the toolbars (command 35001).
    void OnCustomizeToolbars();

protected:
public:
    // "Zoom to screen" (22113): flips the fit setting; turned on, the frame is fitted at once.
    void OnZoomToScreen();
    // The zoom slider's scroll notification (code 0-7; the slider's position for the thumb).
    void OnZoomSlider(int code);
    // The same for a slider of another bar (the main window's status bar) at this position.
    void OnZoomSlider(int code, int position);
    // Applies a zoom chosen from the zoom menu (an item id 34852-34866).
    void ChooseZoomMenuItem(UINT id);

    // ---- adding objects
    void SetAddDialogs(ISceneAddDialogs* dialogs) { m_Dialogs = dialogs ? dialogs : &m_NoDialogs; }
    void SetMediaSource(ISceneMediaSource* source) { m_Media = source ? source : &m_NoMedia; }
    ISceneAddDialogs* GetAddDialogs() const { return m_Dialogs; }
    // A new object of a class (or a clone of a gallery template), placed through the position
    // wizard: added at once, or drawn by the user. The new object (for a free shape or curve line
    // from the tool: its service point), or none.
    ObjectRef AddObject(int classId, bool addNow, const ResourceObjectRef& resource = {},
                        int galleryIndex = -1);
    ObjectRef AddMovementPoint();
    ObjectRef AddMovementMap();
    CBaseObject* GetOrCreateMovement(CBaseObject* object, bool& created);
    // The start and duration in frames a new object gets on the timeline.
    void GetNewObjectTimeSpan(CBaseObject* object, bool apply, int& start, int& duration);
    // Files as objects one after another on the timeline; true when anything was added.
    bool AddFilesToTimeline(const std::vector<std::string>& paths, bool classify, bool audioAllowed,
                            bool useDropPosition, int target,
                            std::optional<int> dropX = std::nullopt);
    ObjectRef AddResourceObject(const ResourceObjectRef& resource, const ResourceObjectRef& second,
                                std::int64_t start, bool audioOnly, int batchSize,
                                bool useGivenStart, PlacementState& state);
    void AddMulticamMarkers(CBaseObject* object);
    // With a start frame (a drop with Ctrl held) the first object starts there.
    bool AddDraggedResources(POINT screen, int target, std::optional<int> start = std::nullopt);
    void ShowTelemetryTemplates(IResource* telemetry);
    // What makes the chosen telemetry templates' objects at the cursor (the program installs it;
    // true when any was made).
    static void
    SetTemplateInstantiator(std::function<bool(const std::vector<std::string>& nodes)> instantiate);

    // ---- object tools (the current tool follows a successful add)
    void OnSelectionTool();
    void OnAddObjectTool(UINT id);
    void OnAddMovement(UINT id);
    void OnAddMediaFiles(UINT id);
    void OnAddAnimation();
    void OnAddAudioVisualization(UINT id);
    void OnAddTelemetryTemplate();
    void OnControlPointCommand(UINT id);
    // A gallery item (1-based; 0: none) chosen in 22257 "Curve lines" or 22258 "Free shapes".
    void OnShapeGallery(UINT id, int item);
    // A quick style of the ribbon's gallery (0: every preset's effects off) onto the selection.
    void OnQuickStyle(int preset);
    void OnUpdateObjectTools(wk::CmdUI* ui);

    // ---- effect commands and wizards
    void OnObjectCommand(UINT id);
    void OnInsertTemplate();
    void OnEditSprite();
    void NormalizeAudio();

    // ---- drops on the canvas
    void OnDragEnter(DropInfo& info, DWORD keyState, DWORD* effect) override;
    void OnDragOver(DropInfo& info, DWORD keyState, DWORD* effect) override;
    void OnDragLeave(DropInfo& info) override;
    void OnDropData(wk::DataObject* data, DWORD keyState, POINT screen, DWORD* effect) override;
    // The dragged templates onto the selected blocks' joints or the timeline.
    void DropTemplates(wk::DataObject* data, DWORD* effect);
    void OnDropFiles(DropInfo& info, DWORD keyState, DWORD* effect) override;
    int ApplyTransitionToSelectedBlocks();
    CDragDropTarget& GetDropTarget() { return m_DropTarget; }

private:
    bool DropPossible() const;
    void DragHover(bool enter, DWORD* effect);
    bool TimelineShowsScene() const;
    void BeginTool();
    void EndTool(UINT id);
    int SelectedLayerTarget() const;
    // Unselects all, gives the object the opened object's rectangle (or the whole frame), adds it
    // on the target, selects it and raises the selection event; false when the container refuses.
    bool PlaceOverFrame(CBaseObject* object, int target);
    // The icon rectangle of a sound beside the paper.
    void PlaceAudioIcon(CBaseObject* object);
    CBaseObject* ControlPointTarget(UINT id, bool* fromSelection) const;
    bool ToolEnabled(UINT id) const;
    ResourceObjectRef ResolveFile(const std::string& path, bool imageFirst);
    CResourceLibrary* Library() const;
    void RaiseSelectionChanged();

    ISceneAddDialogs m_NoDialogs;
    ISceneMediaSource m_NoMedia;
    ISceneAddDialogs* m_Dialogs = &m_NoDialogs;
    ISceneMediaSource* m_Media = &m_NoMedia;
    CDragDropTarget m_DropTarget;

private:
    void UndoOrRedo(bool redo);
    bool Busy() const;
    bool SceneOpen() const;
    project::CProject* Project() const;
    project::CSceneSettings* Scene() const;
    std::vector<CBaseObject*> SelectedObjects() const;
    void TimelineRefresh();
    void PanesRefresh();
    void LayoutBars();
    std::function<wk::GalleryItems*(UINT)> ShapeGallerySets();

    editor::CEditorContext* m_pContext;
    ISceneMainWindow m_NoMain;
    ISceneTimeline m_NoTimeline;
    ISceneMainWindow* m_Main;
    ISceneTimeline* m_Timeline;
    std::function<std::optional<std::string>(UINT)> m_ViewMenu;

    wk::CommandBars* m_pCommandBars = nullptr;
    std::unique_ptr<wk::CommandBars> m_CommandBarsStore;
    std::vector<std::unique_ptr<CSceneToolBarWnd>> m_ToolBars;
    bool m_bInLayout = false;
    bool m_bBarsReady = false;
    int m_nZoom = 100;
    // The project's frame size when its zoom was last fitted: a new size fits the canvas again.
    SIZE m_ZoomFrame{0, 0};
    // The canvas lives inside the view that hosts it (declared in this order: the view first).
    CEditorView m_EditorView;
    CSceneCanvasView& m_View;
    ISceneCanvas* m_pEditor = nullptr;
    std::unique_ptr<CObjectsContainer> m_OwnContainer;
    int m_nCurrentTool = kSelectionTool;
    std::unique_ptr<IScenePlayer> m_Player;
    bool m_bInitialising = true;
    std::atomic<bool> m_bPlaying{false};
    bool m_bBuildingPreview = false;
    std::recursive_mutex m_SeekLock;
    UINT_PTR m_SeekTimer = 0;
    // A scrub runs timer 0: the frames the player had shown just after its last seek (-1: it
    // counts none, or that seek's frame is shown already) and the ticks since.
    bool m_bScrubbing = false;
    std::int64_t m_ScrubShown = -1;
    int m_nScrubTicks = 0;
    // The player sought to a frame of the scene for a scrub, with what tells that the seek's
    // frame is shown; paused, the timeline shows the frame's time.
    void ScrubSeek(int frame, double rate);
    bool m_bSeekPending = false;
    int m_nPendingFrame = -1;

    // ---- preview playback
    // Keeps the source a build hands to the scene window's player until the preview starts.
    struct SourceSlot : project::IPlaybackPlayer {
        media::Ref<media::Object> source;
        void SetSource(media::Object* s) override { source = media::Ref<media::Object>(s); }
    };
    project::PlaybackViewContext ViewContext();
    // The preview's start after the player is given its sources and output; false when the player
    // refused a setting.
    bool StartPlayer();
    void EndPlayback(double positionMs, bool known);
    SourceSlot m_SourceSlot;
    qc::TRef<CFileDesc> m_PreviewFile;
    int m_nStartFrame = 0;
    int m_nSavedPriority = 0;
    wk::HWND m_FocusBefore = 0;
    PlayRange m_TimelineRange, m_PageRange;
    bool m_bCachingPaused = false;
    bool m_bPlayLook = false;
    struct PositionWaiter {
        double ms;
        std::chrono::steady_clock::time_point deadline;
        std::function<void(bool)> done;
    };
    std::vector<PositionWaiter> m_PositionWaiters;
    void CheckPositionWaiters();

    SelectionCollectors m_Collectors;
    bool m_bOpacityLatch = false;
    OpacityState m_Opacity;
    std::string m_TabCaption = "Scene";
};

// The main window as the running program's scene window reaches it: command-bar refreshes are
// posted to it as message 1208 with WPARAM 0; the rest waits for the windows that answer it.
class CSceneMainWindowLink : public ISceneMainWindow {
public:
    void UpdateCommandBars() override;
};

// The program's scene window (null before it is made or after it is gone).
CSceneDlg* GetSceneDlg();
// Makes the program's scene window object (once) with the main window's services.
CSceneDlg* CreateSceneDlg(ISceneMainWindow* main);
void DestroySceneDlg();
// Creates the program's scene window (hidden) as a child of the editor page, which places it in
// its free rectangle; the window itself when it exists already, null when it cannot be made.
CSceneDlg* CreateSceneWindowIn(wk::Dialog* page);

} // namespace qc::ui
