#pragma once
// The timeline manager: the window that shows one opened level of the current scene (the scene
// or an object opened to work on its contents) as rows of layers with blocks of objects, with the
// level tabs above it, the level meter beside it, the time cursor and work area in its ruler. Its
// twin in key-editor mode keeps the key-editor pages. Cursor moves seek the scene at once or after
// a pause (one-shot timers 0 to 3 under the recursive timeline mutex); FlushDeferredActions runs
// what is pending before anything reads the model.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "model/editorcontext/EditorContext.h"
#include "model/entities/UndoItem.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/project/PlaybackHosts.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/TabControl.h"
#include "settings/appsettings/AppWindowPorts.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timeline/TabControlEx.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/TimelineFinders.h"
#include "ui/timelineports/TransitionPorts.h"
#include "ui/timelineports/ports.h"

class CObjectsContainer;
class CMyReportRecord;
class CMyTrackBlock;
class CMyTrackMarker;
class CZoneMarksRefresher;

namespace wk {
class BarControl;
class Menu;
class CommandBar;
class CommandBars;
class CustomizeCommandsPage;
struct CreateControlRequest;
} // namespace wk
namespace qc::ui {
class CJsonWriter;
class CKeyEditorWelcomePane;
class CTimelineCursorPositionDlg;
class CVolumeBars;
class CSceneToolBarWnd;
} // namespace qc::ui
namespace qc::project {
class CProject;
class CScene;
} // namespace qc::project

namespace qc::timeline {

// Control ids of the manager's window.
constexpr UINT kTimelineTemplateId = 238;
constexpr UINT kTrackControlId = 100;
constexpr UINT kLayerViewId = 1311;
constexpr UINT kLevelTabsId = 2015;
constexpr UINT kScrollBarId = 2294;
constexpr UINT kVolumeExpandId = 2587;
constexpr UINT kVolumeBarsId = 583;
constexpr UINT kZoomSliderId = ui::ID_TIMELINE_ZOOM_SLIDER;
// The cursor to the previous and to the next edge or key point.

// Timer ids: the deferred seek, the full and the quick block refresh, the scene-end marker.
enum TimelineTimer : UINT_PTR {
    kTimerSeek = 0,
    kTimerBlocks = 1,
    kTimerDuration = 2,
    kTimerQuickBlocks = 3,
    // The poll of WhenTimersIdle.
    kTimerIdleWait = 40,
};
// Posted to the window to show the messages a deferred action corrected its value for, once the
// timeline lock is let go.
constexpr UINT kMsgShowPending = wk::WM_APP + 0x95;
// The menus of a layer row's waveform and composition cells.
constexpr UINT kWaveformMenu = 279;
constexpr UINT kCompositionMenu = 26100;
// The marker menu of the ruler's markers and the rows' marker marks, and its items.
constexpr UINT kMarkerMenu = 324;
constexpr UINT kMarkerMenuEdit = 1;
constexpr UINT kMarkerMenuRemove = 2;
constexpr UINT kMarkerMenuRemoveAll = 3;
constexpr UINT kMarkerMenuHideOutOfDuration = 4;

// The zoom slider's position for a view of [viewStart, viewEnd] in the range [lo, hi]:
// 1000 - width x 1000 / range, 0 for an empty range.
int ZoomSliderPosition(int lo, int hi, int viewStart, int viewEnd);

// The program-wide multicam state: the opened level uses a multicam clip, and the camera it
// shows at the cursor (-1 none).
struct MulticamState {
    bool on = false;
    int camera = -1;
};
MulticamState& ProgramMulticamState();

// What the manager reads of the editor: the current project and scene (null: none).
struct TimelineModel {
    project::CProject* project = nullptr;
    project::CScene* scene = nullptr;
    bool moveMapMode = false;
};

// A view of the time range the window or a level remembers (absolute frames for the window,
// relative for a level).
struct RememberedView {
    bool zoomed = false;
    int start = 0, end = 0;
};
struct PreviousView {
    bool valid = false;
    int start = 0, end = 0;
};

// The snap distance in screen pixels for a snap size in pixels at 96 DPI: scaled up (truncated)
// on denser screens, kept as it is at 96 DPI and below.
int TimelineSnapDistance(int snapSize, int dpi);

class CTimeLineManager : public wk::Dialog,
                         public settings::IAppWindow,
                         public CParameterSettingsEvents,
                         public ITrackBlockFinder,
                         public ITimelineBlocksHost,
                         public project::ITimelineSelection,
                         public editor::IEditorWindow,
                         public editor::IEditorTimeline,
                         public ITimelineTrackControl {
public:
    explicit CTimeLineManager(bool timelineMode = true);
    ~CTimeLineManager() override;

    // Makes the window (template 238) as a child of parent.
    BOOL CreateManager(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    void RepositionControls();
    // The room the command bars take at the edges at the last layout.
    const RECT& GetBarBorders() const { return m_rcBorders; }
    void InitTrackControl();
    // The timeline settings the options take at once: the style (restyle), the layer-rename
    // gesture, snapping with its distance and the block drag mode.
    void ApplyTimelineOptions(bool restyle);
    // The image strips of the layer list, and the object kinds' timeline images from them.
    void LoadTrackImages();
    void Done();
    void OnProjectChanged();

    // ---- links and neighbours
    void SetKeyEditorManager(CTimeLineManager* manager) { m_pKeyEditorManager = manager; }
    void SetTimeLineManager(CTimeLineManager* manager) { m_pTimeLineManager = manager; }
    CTimeLineManager* GetKeyEditorManager() const { return m_pKeyEditorManager; }
    CTimeLineManager* GetTimeLineManager() const { return m_pTimeLineManager; }
    bool IsTimelineMode() const { return m_bTimelineMode; }
    // The model source (the editor context's current project and scene by default).
    void SetModelSource(std::function<TimelineModel()> source) {
        m_ModelSource = std::move(source);
    }
    void SetScenePort(ISceneWindowPort* port) { m_pScene = port ? port : &m_NullScene; }
    void SetMainPort(IMainWindowPort* port) { m_pMain = port ? port : &m_NullMain; }
    void SetTemplateDropPort(ITemplateDropPort* port) {
        m_pTemplates = port ? port : &m_NullTemplates;
    }
    // The key-editor pages this manager keeps and the one of the selected tab.
    std::vector<IKeyEditorPage*>& GetKeyEditorPages();
    IKeyEditorPage* GetKeyEditorPage();
    // The page of the selected key-editor tab when it edits the parameter, else null.
    IKeyEditorPage* GetKeyEditorPageFor(const CBaseParameter* parameter);
    // Whether a tab of the row may be clicked now, and the tooltip of a tab when the manager
    // decides it (none: the tab's own).
    bool CanClickTab(const wk::TabItem* item) const;
    std::optional<std::string> GetTabTooltip(const wk::TabItem* item) const;
    void SetSelectedKeyEditorPage(IKeyEditorPage* page) { m_pSelectedPage = page; }

    // ---- key-editor windows and tabs (TimeLineKeyEditors.cpp)
    using KeyEditorWindowFactory = std::function<std::unique_ptr<IKeyEditorWindow>(
        CTimeLineManager&, const KeyEditorWindowInit&)>;
    // Makes the windows the key-editor manager keeps (the program installs the page's frame).
    static void SetKeyEditorWindowFactory(KeyEditorWindowFactory factory);
    // Opens the parameter in the key editor: the tab of a window showing it is selected, a window
    // of the object showing a parameter of the same kind is re-targeted, else a new tab opens.
    // The window, or null when none could be made.
    IKeyEditorWindow* OpenKeyEditor(CBaseObject* object, CBaseParameter* parameter);
    // After the scene changed: windows follow the objects of the same ids, the others close.
    void UpdateKeyEditorWindows(bool refresh);
    // The object's parameters changed: the open pages of those parameters draw again.
    void OnParametersChanged(CBaseObject* object,
                             const std::vector<CBaseParameter*>& parameters) override;
    // The parameter leaves every window; windows left with none close.
    void RemoveObjectFromKeyEditors(CBaseParameter* parameter);
    void SetKeyEditorTabCaption(bool force, CBaseObject* object, CBaseParameter* parameter,
                                wk::TabItem* tab);
    void DestroyKeyEditorWindows();
    std::vector<IKeyEditorWindow*> GetKeyEditorWindows();
    wk::TabItem* GetKeyEditorTab(const IKeyEditorWindow* window);
    IKeyEditorWindow* GetShownKeyEditorWindow();
    // The tab row's close button and dragged items.
    void OnTabNavigate(UINT button, wk::TabItem* item);
    void OnTabsSwapped(wk::TabItem* first, wk::TabItem* second);
    // The key-editor commands handed to the shown page (true when the id is one of them).
    bool OnKeyEditorCommand(UINT id);
    bool OnUpdateKeyEditorCommand(wk::CmdUI* ui);
    // The menu of the key-editor tabs without a page (one command chosen, 0 none).
    std::function<UINT(UINT menuId)> OnTrackKeyEditorMenu;
    // The caption of the docking pane that holds the key editor shows or hides; the editor page
    // shows its key-editor pane.
    std::function<void()> OnTogglePaneCaption;
    std::function<void()> OnShowKeyEditorPane;

    // ---- rows and blocks
    void RebuildTimeline();
    void RebuildEffects(bool keepScroll);
    bool UpdateSceneDuration(bool resync, bool objectsChanged,
                             const std::vector<CBaseObject*>* changed);
    bool UpdateTimeRange();
    int ApplyTimeRange(bool reset);
    void SetViewPort(int start, int end, bool remember, bool redraw);
    bool SynchPositionWithObjectTime();

    // ---- level tabs and selection
    void UpdateLevelTabs();
    void ResetLevelTabs(const std::string& caption);
    void SetTabCount(int count);
    void UpdatePathTabs();
    void SelectBlocksOfSelectedObjects(bool scrollIntoView);
    void SelectRowOfFirstSelectedBlock();
    // The row that holds the object becomes the only selected row.
    void SelectRowOfObject(const CBaseObject* object);
    int StepLevelTab(int direction);
    static int GetObjectDepth(const CBaseObject* object);
    void FocusRecordRow(CMyReportRecord* record);
    // The main window's "Multicam" tab shows while the opened level uses a multicam clip; the
    // program-wide state follows, with the camera the clip shows at the cursor.
    void UpdateMulticamTab();
    // What the editor context answers (tests put their own): whether the opened level uses a
    // multicam clip, and the camera shown at a level time (none: at the cursor).
    void SetMulticamQueries(std::function<bool()> levelHasMulticam,
                            std::function<int(std::optional<int>)> cameraAt) {
        m_LevelHasMulticam = std::move(levelHasMulticam);
        m_CameraAt = std::move(cameraAt);
    }

    // ---- cursor and deferred actions
    void SetCursorPosition(void* sender, int mode, std::optional<int> position = std::nullopt);
    void SetCursorTime(int frame, bool seek);
    void FlushDeferredActions() override;
    void UpdatePlaybackPosition(bool showTime, int position, bool workAreaPanes);
    void UpdateWorkAreaPanes();
    int SetWorkArea(int start, int end, bool follow);
    void OnSceneChanged(int kind) override;
    void OnCursorPositionChanged(IKeyEditorPage* page, int position) override;
    void OnCursorPositionChanging(IKeyEditorPage* page, int position) override;
    // The two level arrays the meter was given last.
    const std::vector<double>& GetMeterLevels() const { return m_MeterLevels; }
    const std::vector<double>& GetMeterPeaks() const { return m_MeterPeaks; }
    // Whether a one-shot timer is armed.
    bool IsTimerArmed(UINT_PTR id) const { return m_Timers[id]; }
    bool HasPendingTimer() const;
    // Told when the deferred block and duration actions run (before they act).
    std::function<void(bool full)> OnApplyBlockChanges;
    std::function<void()> OnApplyDurationEdit;
    void SetSeekDelay(int ms) { m_nSeekDelay = ms; }
    // The timeline window's cursor, time code and status panes follow the scene's current time
    // whatever moves it (the container tells the window); installed on the shown scene's
    // container when the window is built or rebuilt and whenever it moves the cursor.
    void WatchSceneTime();
    // Restarts a one-shot timer (kill, then start).
    void StartTimer(UINT_PTR id, UINT ms);

    // ---- block edits, drags and the deferred write-back (TimeLineEdits.cpp)
    void OnTrackBlockChanged(CMyTrackBlock* block);
    void OnBlockSelectionChanged();
    void SelectLayerRow(CMyReportRecord* row, bool exclusive);
    bool SelectLayerObjects(CMyReportRecord* row, bool select);
    void SelectRowsOfSelectedBlocks();
    // The row selection becomes the rows of these layers.
    void SelectRowsOfLayers(const std::vector<CLayerObject*>& layers);
    // Track markers take the colour of their colour index from the scene's table (all of them, or
    // only the one showing the given marker).
    void RecolorTrackMarkers(wk::TrackControl& track, const CMarkerObject* only);
    // After a marker was made or edited: the ruler's markers and the rows' object-marker blocks.
    void RefreshMarkerColors();
    // A marker at the time cursor: on the selected blocks' objects (from the timeline) or on the
    // level object or the scene. Quick: without the marker dialog. False when none was made.
    bool CreateMarker(bool quick, CBaseObject* level, bool fromTimeline);
    void OnMarkerDragStart(CMyTrackMarker* marker);
    void OnMarkerMoved(CMyTrackMarker* marker);
    void OnMarkerDragEnd();
    void OnBeginDragBlocks(const wk::TrackBlockArray* blocks);
    void OnBlocksMoved();
    bool OnEndDragBlocks();
    void OnDragDone();
    void OnBlocksChanged(const wk::TrackBlockArray* blocks);
    void OnTrackActionBegin();
    void ApplyBlockChanges(bool full);
    void ApplyDurationEdit();
    // The block of an object follows its new start.
    void MoveBlockTo(CBaseObject* object, int start) override;
    bool IsDragUndoRecorded() const { return m_bDragUndoRecorded; }

    // ---- block commands
    void OnMoveBlocks();
    void OnAlignBlocks();
    void OnSetBlocksOrder();
    void OnSetOrderWithOffset();
    // Commands of the window (7031 to 7034); true when handled.
    bool OnTimelineCommand(UINT id);

    // ---- commands handed on and their states (TimelineRouting.cpp)
    // Where the editor context's cutting, splitting and snapshot requests go (null: the
    // program's editor context).
    void SetCuttingPort(IEditorCuttingPort* port) { m_pCutting = port ? port : &m_NullCutting; }
    // The commands the window passes to the canvas editor, the scene window or the editor
    // context, the cutting commands and the cursor-to-block commands; true when the id is one.
    bool OnRoutedCommand(UINT id);
    // Their states: the canvas editor's rules under the edit guard, the cursor and work-area
    // keys under the guard, quick styles; the cutting split button gets its menu. True when
    // decided.
    bool OnUpdateRoutedCommand(wk::CmdUI* ui);
    // The cursor to the start (34984) or the end (34985) of the one selected block's object,
    // seeking at once and scrolled into view.
    void OnCursorToBlockStart();
    void OnCursorToBlockEnd();
    // The scene window's undo (22060).
    void OnUndo();
    // The work area becomes the shown key-editor page's (34767).
    void OnKeyEditorWorkArea();
    // 24604, 24609 to 24611 cut out or trim, 24605 splits at the cursor; without a selected
    // block message 24050.
    void OnCutCommand(UINT id);
    void OnUpdateQuickStyles(wk::CmdUI* ui);

    // ---- layer list (TimeLineLayerList.cpp)
    struct RowDrop {
        std::vector<CMyReportRecord*> rows;
        CMyReportRecord* target = nullptr;
        bool above = false;
        bool copy = false;
        // Files from the shell (already read from the drop data).
        std::vector<std::string> files;
        POINT point{};
    };
    void OnLayerListClick(CMyReportRecord* row, int column);
    // A switch cell of a layer row: kind 0 visibility, 1 lock, 2 waveform (direct: toggled, else
    // its menu), 3 composition mode (its menu).
    void OnLayerColumnClick(CMyReportRecord* row, int kind, bool direct);
    // The layer (or object) a waveform or composition menu acts on while it is shown.
    CLayerObject* GetWaveformMenuTarget() const { return m_pWaveformMenuTarget; }
    CBaseObject* GetCompositionTarget() const { return m_pCompositionTarget; }
    static std::string GetCompositionCaption(const CBaseObject* object);
    // A new row's composition cell shows its layer's mode.
    void ShowCompositionCaption(CMyReportRecord* row);
    // The waveform menu's commands and their states, over the selected blocks' waveform objects
    // and their layers.
    bool OnWaveformCommand(UINT id);
    bool OnUpdateWaveformCommand(wk::CmdUI* ui);
    // The composition menu's modes, mask kinds and channels on the menu's target; one undo step
    // per opening of the menu.
    bool OnCompositionMode(UINT id);
    bool OnUpdateComposition(wk::CmdUI* ui);

    // ---- sliders, the horizontal bar and the map conversion (TimelineSliders.cpp)
    // The composition menu's opacity slider (26084, percent): the target's opacity becomes
    // pos x 10, with one undo step per opening of the menu ("Undo change opacity" for a layer).
    void OnOpacitySlider(int pos);
    bool OnUpdateOpacitySlider(wk::CmdUI* ui);
    // The playback bar's volume slider (7028): "SceneVolume", the player's volume, and mute off.
    void OnVolumeSlider(int value);
    // The waveform menu's "Fixed height" slider (35695): the waveform objects of the selected
    // blocks and their layers take the height pos x 10.
    void OnWaveformHeightSlider(int pos);
    // The horizontal scroll bar: the timeline's view (timeline mode) or the selected page's.
    void OnHScroll(UINT code, UINT position, wk::Wnd* bar);
    // 35694: the movement map of the one selected block is converted to a curve.
    void OnEditMovementMap();
    // The commands and notifications above; false / -12345 when not one of them.
    bool OnSliderCommand(UINT id);
    LRESULT OnSliderNotify(wk::NMHDR* hdr);
    // The open switch menu's control of the id (a slider of the drawn menu), or null.
    wk::BarControl* FindSwitchMenuControl(UINT id) const;
    // Shows a slider's position and percentage on the open switch menu.
    void ShowSwitchMenuSlider(UINT id, int pos);
    // True while a drawn switch menu is shown (its sliders report while it stays open).
    bool IsSwitchMenuOpen() const { return m_bSwitchMenuOpen; }
    // The object (or layer) a block's composition menu acts on while it is shown; its undo step
    // is taken again by the first change.
    void SetCompositionTarget(CBaseObject* target) {
        m_pCompositionTarget = target;
        m_bCompositionUndo = false;
    }
    // Makes an object's WAV and peak files now (waveforms computed in the foreground).
    void SetWaveConverter(std::function<bool(CBaseObject*)> convert) {
        m_WaveConverter = std::move(convert);
    }
    LRESULT OnBeginRowDrag(const std::vector<CMyReportRecord*>& rows);
    LRESULT OnRowDragOver(CMyReportRecord* row);
    void OnDrop(const RowDrop& drop);
    // The frame under the drop point while Ctrl is held; none otherwise.
    std::optional<int> DropFrame(const RowDrop& drop);
    // The layer of the row under a media drop (id | 0x40000000), as DropTargetLayer below the rows.
    int PointedLayer(const RowDrop& drop);
    // Templates dragged over the tracks: over the meeting point of two blocks the joint lights
    // and the drop copies; elsewhere the first applicable template decides (a transition
    // template alone cannot be dropped off a joint). The drop effect, changed or as it came.
    DWORD OnDragOverFeedback(POINT pt, DWORD effect);
    // Whether a drop of data from outside the rows is taken (1) or not (0).
    LRESULT OnBeforeDrop(POINT pt, bool hasFiles);
    // Dropped templates go to the joint under the point or onto the level; false when there were
    // none to drop.
    bool DropTemplates(const RowDrop& drop);
    void OnLayerNameEdited(CMyReportRecord* row, const std::string& text);
    void OnRowHeightChanged(CMyReportRecord* row, int height);
    // Hovering: over the tracks the meeting point of two clips under the pointer becomes the
    // hovered joint; elsewhere the hovered joint goes.
    void OnLayerListMouseMove(wk::ReportRow* row, int column, POINT pt);
    // A right click: the clip under the pointer (tracks) or the row's objects (other columns)
    // become the selection, then the objects' context menu opens at the pointer.
    void OnLayerListRightClick(CMyReportRecord* row, int column, POINT pt);
    // The objects' context menu of the rows (rightClick: the right-click form).
    void ShowLayerObjectMenu(CMyReportRecord* row, bool rightClick);
    // What the timeline's own rows of the objects' context menu read: the form of the menu and
    // the selection it was opened on.
    struct ObjectMenuFacts {
        bool rightClick = false;
        bool media = false;          // one media clip is selected
        bool mediaResources = false; // the selection uses media resources
        bool subtitle = false;       // a subtitle is among the selection
        bool text = false;           // a text is among the selection
        bool rowText = false;        // the row holds a selected text
    };
    // The commands of the objects' context menu the timeline owns, with their rules; a command
    // chosen from the menu runs the run function of its row here.
    ui::CommandRegistry TimelineMenuRows(const ObjectMenuFacts& facts);
    // The list's notifications (-12345: not one of them).
    LRESULT OnLayerListNotify(wk::NMHDR* hdr);
    // The layer of a drop's target passed to the scene window (0x40000000 | id, or -1).
    int DropTargetLayer(CMyReportRecord* target, bool above);

    // ---- transitions at mix joints and templates dropped (TimeLineTransitions.cpp)
    void SetTransitionsPanePort(ITransitionsPanePort* port) {
        m_pTransitions = port ? port : &m_NullTransitions;
    }
    // The transition template the pane applied last: its name, key and whether it may go on
    // both sides.
    void SetLastUsedTransition(const std::string& name, const std::string& key, bool bothSides);
    // The transition menu (588) at a joint: the two blocks as the hit test gave them; swapped:
    // the second of them is the outgoing one. Runs the chosen command before it returns.
    void ShowTransitionMenu(POINT screen, const std::vector<CMyTrackBlock*>& pair, bool swapped);
    bool IsTransitionMenuOpen() const { return m_TransitionMenu.has_value(); }
    bool OnTransitionCommand(UINT id);
    // "Set timeline color": the colours page alone for the kind of the one selected block.
    void OnSetTimelineColor();
    bool OnUpdateTransitionCommand(wk::CmdUI* ui);
    // Instantiates the dragged templates for the canvas selection (placement -1) or the opened
    // level and pastes what they make on the target layer (-1: none), as one undo step. False
    // when there was nothing to do or the template files did not arrive.
    bool ApplyDraggedTemplates(POINT point, int targetLayer, int placement);
    // The last template drop added something (an effect, a transition or objects).
    bool TemplateDropAdded() const { return m_bTemplateDropAdded; }

    // ---- markers (TimeLineMarkers.cpp)
    // A marker as the callers hand it on: its holder (null: the scene's own list) and record.
    struct MarkerReference {
        bool found = false;
        CBaseObject* holder = nullptr;
        MarkerRef marker;
    };
    // The holder of a record shown by a track marker or a marker mark (found false when the
    // record expired or is held by no one).
    MarkerReference FindMarkerReference(const MarkerRef& record) const;
    // The marker dialog on a record, edited in place; returns 1 OK, 3 delete, else cancelled.
    // colors: the eight palette colours it ends with. The program shows the marker settings
    // dialog; checks answer it.
    using MarkerDialogRunner =
        std::function<INT_PTR(const MarkerRef& record, std::array<std::uint32_t, 8>& colors)>;
    void SetMarkerDialogRunner(MarkerDialogRunner run) { m_MarkerDialog = std::move(run); }
    void EditMarker(const MarkerReference& ref, bool shownAsMark, CBaseObject* level);
    void RemoveMarker(const MarkerReference& ref);
    void RemoveAllMarkers(const MarkerReference& ref, bool shownAsMarks);
    // The marker menu (324): edit, remove, remove all, hide the markers out of duration limits.
    void ShowMarkerMenu(const MarkerReference& ref, bool shownAsMark, CBaseObject* level);
    // Every key-editor page's ruler shows the markers of its object and of the levels above it
    // again, at page times; the pages take their marker frames from it.
    void RebuildPageMarkers();

    // ---- queries
    CMyTrackControl& GetTrackControl() { return m_TrackControl; }
    wk::TabControl& GetLevelTabs() { return m_LevelTabs; }
    CMyTrackMarker* GetSceneEndMarker() const { return m_pSceneEndMarker; }
    wk::TrackBlock* FindTrackBlock(const CBaseObject* object) const override;
    CMyReportRecord* FindLayerRecord(const CBaseObject* object);
    int GetSelectedLayers(std::vector<CLayerObject*>* layers) override;
    // What the canvas asks: the objects of the selected blocks and the canvas selection, each
    // once (flatOrder: the canvas part in list order, otherwise in selection order).
    void CollectSelection(std::vector<CBaseObject*>& out, bool flatOrder) override;
    // The objects of the selected blocks, each once, added to out.
    void CollectBlockObjects(std::vector<CBaseObject*>& out);
    int GetSelectionCount() const override;
    // ---- what the editor context's operations use (TimeLineEditing.cpp)
    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override;
    int GetCursorTime() const override;
    void MoveCursor(int time) override;
    bool GetSelectedRange(int* start, int* end) const override;
    void SetSelectedRange(int start, int end) override;
    void UpdateTrackBlock(CBaseObject* object) override;
    void SelectTrackBlock(CBaseObject* object, bool select) override;
    void RefreshSceneDuration() override;
    void RebuildZoneMarks(CBaseObject* object) override;
    void RefreshReport() override;
    bool HasTrackBlock(CBaseObject* object) override { return FindTrackBlock(object) != nullptr; }
    void ClearBlockSelection() override { m_TrackControl.GetSelectedBlocks()->RemoveAll(); }
    void ScrollToTrackBlock(CBaseObject* object) override {
        if (wk::TrackBlock* block = FindTrackBlock(object))
            m_TrackControl.EnsureVisible(block);
    }
    // The rows are made again from the layers (the new layer's among them), with its row
    // selected; false when the layer got no row.
    bool AddLayerRow(CLayerObject* layer, int row) override;
    CBaseObject* GetEditedObject() const;
    TimeCodeFormat GetTimeCodeFormat() const;
    const TimeCodeFormat& GetFormat() const { return m_TimeCodeFormat; }
    std::pair<int, int> GetSavedWorkArea() const { return {m_WorkAreaStart, m_WorkAreaEnd}; }
    // The work area relative to the opened level (what the player's range uses).
    std::pair<int, int> GetSelectedArea() const override;
    // The block of an object: in an Alt drag that detaches it from its mixes; selected.
    bool IsMixDetachedDrag(const CBaseObject* object) const override;
    std::optional<bool> GetTimelineBlockSelection(const CBaseObject* object) const override;
    // The object's block takes the colour and style value and is drawn again.
    void SetObjectBlockLook(const CBaseObject* object, std::uint32_t colour, int style) override;
    // Calls done(true) once no one-shot timer is armed and a marker command would not be taken
    // for a repeat of the last one, or done(false) after timeoutMs.
    void WhenTimersIdle(int timeoutMs, std::function<void(bool)> done);
    // The window's state as a JSON object for the automation: level tabs, rows, blocks, markers,
    // cursor, view, work area, tool bars (TimeLineDescribe.cpp).
    void Describe(ui::CJsonWriter& w);
    // Draws the tracks again (waveform peaks or thumbnails arrived).
    void RedrawLayerList();
    const RememberedView& GetWindowView() const { return m_View; }
    int GetOpenedLevelStart() const;
    CObjectsContainer* GetContainer() const;
    // The per-level remembered views (by object id, -1 the scene).
    RememberedView& LevelView(int id) { return m_LevelViews[id]; }
    PreviousView& LevelPreviousView(int id) { return m_LevelPrevious[id]; }
    wk::CommandBars* GetCommandBars() const { return m_pCommandBars; }
    ui::CVolumeBars* GetVolumeBars() const { return m_pVolumeBars.get(); }
    ui::CKeyEditorWelcomePane* GetWelcomePane() const { return m_pWelcomePane.get(); }

    // ---- tool bars, the keys bar and their commands (TimelineBars.cpp)
    // The four timeline bars (zoom, playback, cursor, blocks) or the keys bar of the key editor
    // from their layouts, with icons and shortcuts. Nothing without command bars.
    void CreateTimelineBars();
    void CreateKeyEditorBars();
    // -1 none loaded, 0 the timeline bars, 1 the keys bar.
    int GetTimelineBarsKind() const { return m_nTimelineBarsKind; }
    // Whether the curve presets are there (the keys bar's templates pop-up offers them).
    void SetCurvePresetsQuery(std::function<bool()> query) { m_CurvePresets = std::move(query); }
    // Makes the controls the key-editor bars ask for (the template galleries); false: not made.
    using KeyEditorControlFactory =
        std::function<bool(wk::CreateControlRequest&, wk::CommandBars&)>;
    static void SetKeyEditorControlFactory(KeyEditorControlFactory factory);
    // The customisation sheet: its caption key and the commands page, one category per bar.
    struct CustomizeSheet {
        std::string captionKey;
        std::unique_ptr<wk::CustomizeCommandsPage> commands;
    };
    std::optional<CustomizeSheet> BuildCustomizeSheet();
    // Shows a built sheet modally (unset: the sheet is built and nothing is shown).
    void SetCustomizePresenter(std::function<void(CustomizeSheet&)> show) {
        m_CustomizePresenter = std::move(show);
    }
    void OnCustomize();
    // The bars ask for a control of the program's own (sliders, label).
    void OnCreateControl(wk::CreateControlRequest& request);
    // The key-editor commands go to the page of the selected key-editor tab; true when the id is
    // one of them (run, or dropped without a page).
    bool RouteKeyEditorCommand(UINT id);
    bool UpdateKeyEditorCommand(wk::CmdUI* ui);
    // The states of the timeline bars' own commands (play settings, blocks, proxy, markers).
    bool UpdateTimelineBarCommand(wk::CmdUI* ui);
    // Zoom in and out about the cursor, the whole range, the work area (7001, 7002, 7004, 7003);
    // every row 20 pixels higher, lower, back to 20 (7007 to 7009); the work area's end at the
    // cursor, the work area moved to end at the cursor (7012, 7014). True when handled.
    bool OnZoomOrWorkAreaCommand(UINT id);
    // The cursor and work-area keys (34986 to 34999; 7016 to 7019 step by frame and second):
    // true when the id is one of them.
    bool OnCursorKeyCommand(UINT id);
    // The wheel over the tracks (flags MK_*): Ctrl+Shift or "Z" held zoom, Shift alone changes
    // the selected rows' heights by -delta/60 pixels within 20..256, otherwise the view scrolls
    // a tenth of its width per notch.
    void OnTrackMouseWheel(UINT flags, short delta);
    // The zoom slider (7005) shows how much of the range the view leaves out (0 the whole range,
    // towards 1000 the closest zoom); moved, it zooms about the cursor.
    void UpdateZoomSliders();
    void OnZoomSlider();
    int GetZoomSliderPos() const;
    // One second in frames: the frame rate rounded up (29.97 gives 30).
    int SecondFrames() const;
    // An animated parameter's previous (35710) or next (35011) key button when no key-editor page
    // shows it: the cursor goes to the key frame before or after it, else to the object's start
    // or last frame, and is scrolled into view.
    void MoveCursorToKeyPoint(CBaseObject* object, CBaseParameter* parameter, UINT command);
    // The view is centred on (mode 0) or paged to (mode 1) the cursor when it is out of view.
    void ScrollCursorIntoView(int mode);

    // ---- play, work-area, time-mode and preview commands of the bars (TimelinePlayCommands.cpp)
    // True when the id is one of them.
    bool OnBarCommand(UINT id);
    // Play and pause (7023, 7211; without a player only logged), the play settings 7025, 7026,
    // 7029 and mute 7027; ignored while another runs or the editor is busy or building.
    void OnPlayerControls(UINT id);
    // The work area starts at the cursor (7011), moves to it (7013) or spans the selected
    // blocks' objects (7043).
    void OnWorkAreaBarCommand(UINT id);
    // "ShowProxy" toggled and applied to the scene's objects (7044).
    void OnToggleProxy();
    // The view before the last view change (7006; the whole range when there is none).
    void OnRestoreView();
    // Frames or time code (toggle), or the time-code form of "TimeFormat" applied again.
    void ApplyTimeMode(bool toggle);
    // "Preview" runs the main window's preview; the quality items set the project's quality.
    void OnPreviewQuality(UINT id);
    bool OnUpdatePreviewQuality(wk::CmdUI* ui);
    // The mute button shows the state of "SceneMutePlay".
    void UpdateMuteButton();
    // The bars' controls take the enabled and checked states the window's update handlers give
    // (WM_BAR_UPDATECONTROLS and the program's idle pass while polling is on); true when one
    // changed.
    bool UpdateBarControls();
    void StartBarPolling(bool on);
    // Keys go to a focused edit; otherwise the timeline's shortcuts run their command (not while
    // the focus is on a canvas), then the main window's.
    BOOL PreTranslateMessage(wk::MSG* msg) override;

    // ---- the cursor dialog, quick markers and the level meter (TimelineCursorDialog.cpp,
    // TimeLineMarkers.cpp, TimelineVolumeMeter.cpp)
    // Makes the "Set cursor position..." dialog (the program makes it in its themed frame; by
    // default the plain dialog).
    using CursorDialogFactory =
        std::function<std::unique_ptr<ui::CTimelineCursorPositionDlg>(wk::Wnd* parent)>;
    static void SetCursorDialogFactory(CursorDialogFactory factory);
    // Ctrl+G (35007 of the cursor keys): the dialog over 0 to end starting at the cursor,
    // previewing the typed frame on the tracks and the scene; the frame typed, clamped, on OK,
    // none on Cancel.
    std::optional<int> RunCursorPositionDialog(int cursor, int end);
    // 7022 (the marker dialog unless playing) and 35008 (quick): a marker at the cursor, on the
    // shown key-editor page's object in the key editor; one within 250 ms of the last is dropped.
    void OnMarkerCommand(UINT id);
    // The clock marker commands are timed by, in ms (the window layer's clock by default).
    void SetMarkerClock(std::function<std::uint64_t()> clock) { m_MarkerClock = std::move(clock); }
    // The level meter and its toggle button at the right, the tabs, tracks and scroll bar ending
    // at the button: the meter 60 px wide (scaled) with "ShowVolume", none without; neither takes
    // room in a project without audio channels. False when everything was already in place.
    bool LayoutVolumeMeter(bool redraw);
    // 2587: "ShowVolume" flipped, laid out and saved.
    void OnToggleVolumeBar();

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCmdMsg(UINT id, int code, wk::MsgCall* call) override;
    void OnTimer(UINT_PTR id);
    void OnSizeMessage(UINT type, int cx, int cy);
    LRESULT OnNotify(wk::NMHDR* hdr);
    void OnCursorDragged();
    void OnWorkAreaChanged();
    void OnWorkAreaClick();
    void OnTimeTextChanged();
    void OnTimeEditOpening();
    void OnViewPortChanged();
    void OnLevelTabChanged();
    void ApplyDeferredSeek();
    void OnSceneTimeChanged(CObjectsContainer* container, int absolute);
    // After a rows rebuild: scrolls the row of an object the level did not show before into view.
    void RevealNewObjectRow(CObjectsContainer* c, int levelId, std::set<int> shown);
    void KillOneTimer(UINT_PTR id);
    bool CanEditFromTimeline() const;

private:
    TimelineModel Model() const;
    void AddLevelMarkers(CBaseObject* level);
    void AddTrackMarker(CMyTrackMarker* marker, int absolute, int relative);
    void AddTrackMarkerTo(wk::TrackControl& track, CMyTrackMarker* marker, int absolute,
                          int relative);
    // The markers of the level and of the holders above it (the outer ones inherited), at
    // positions relative to origin.
    void AddMarkersOfLevels(wk::TrackControl& track, CBaseObject* level, int origin);
    void PlaceSceneEndMarker(int frames);
    // Lays the bar strips out in rows from the client's top left (move: the strips move);
    // the height they take.
    int LayoutBarStrips(const RECT& client, bool move);
    int LevelId() const;
    int LevelDuration() const;
    // The edges before and after the cursor that 35710, 35011, 35005 and 35006 jump to.
    TNeighbourEdges FindCursorEdges(UINT id, int cursor);
    TNeighbourEdges NeighbourMarkerEdges(int cursor);
    CMyTrackBlock* BlockOfKind(const CBaseObject* object, bool key);
    void RecordDragUndo();
    void ReleaseDragLists();
    void ArmBlockTimers(int delay, int lo, int hi);
    void PushUndo(const std::optional<CUndoInfo>& description = std::nullopt);
    // A message shown once the timeline lock is let go (not from inside a timer action).
    void PostMessageId(UINT id);
    bool BeginBlockCommand(int minimum);
    void FinishBlockCommand(const std::vector<CBaseObject*>& changed);
    void RemoveLeftoverBlocks(bool* removedAny);
    void ShowPendingMessages();
    // The tab after the selected one (cur): the object's level when it can be opened.
    void SetNextLevelTab(CBaseObject* object, int cur);
    // Shows the first pop-up of the menu at the mouse; the chosen command reaches this window
    // before the call returns. 0 when nothing was chosen or the menu did not load.
    UINT TrackSwitchMenu(UINT menuId);
    // The same as a drawn drop-down when the pop-up holds sliders or labels (shown until it
    // closes); false when it cannot be drawn (no bars, nothing to draw, no window).
    bool TrackDrawnSwitchMenu(const wk::Menu& popup, UINT* chosen);
    // The composition target takes the values (the first change of a menu's opening records the
    // undo step, captioned for a layer), then it or its layer's objects recompute and the views
    // follow.
    void SetTargetBlending(const BlendingSettings& blending, const char* layerCaption);
    std::vector<CBaseObject*> WaveformTargets();
    INT_PTR RunMarkerDialog(const MarkerRef& record, std::array<std::uint32_t, 8>& colors);
    void CopyPaletteToScene(const std::array<std::uint32_t, 8>& colors);
    // Takes the record's views off the timeline (its track marker or marker marks).
    void RemoveMarkerViews(const MarkerRef& record);
    void RemoveTransitions(UINT id);
    void ApplyLastUsedTransition(UINT id);
    void FindTransitionTemplate(UINT id);

    bool m_bTimelineMode;
    CTimeLineManager* m_pKeyEditorManager = nullptr;
    CTimeLineManager* m_pTimeLineManager = nullptr;
    std::function<TimelineModel()> m_ModelSource;
    ISceneWindowPort m_NullScene;
    IMainWindowPort m_NullMain;
    ISceneWindowPort* m_pScene = &m_NullScene;
    IMainWindowPort* m_pMain = &m_NullMain;
    ITemplateDropPort m_NullTemplates;
    ITemplateDropPort* m_pTemplates = &m_NullTemplates;
    IEditorCuttingPort m_NullCutting;
    IEditorCuttingPort* m_pCutting = &m_NullCutting;
    void MoveCursorToSelectedBlock(bool end);
    // The templates the gallery drags, when the tracks may take them (empty otherwise).
    std::vector<DraggedTemplate> DraggedTemplates();
    // A side of an object that just took a transition gets the default transition length when it
    // has no mix.
    void GiveSideItsLength(CBaseObject& object, BlockSide side);
    // The clip of the row under the point (null: none).
    static CMyTrackBlock* BlockAtPoint(POINT pt, CMyReportRecord* row);
    // The dragged templates for one target (null: the opened level) from the start frame, as one
    // undo step; true when something was added.
    bool PlaceDraggedTemplates(CBaseObject* target, int targetLayer, int placement, int start);
    // The same for the chosen objects (null: the opened level): -1 when nothing ran (no templates
    // or their files did not arrive), 0 when nothing was added, 1 when something was.
    int PlaceTemplates(const std::vector<CBaseObject*>* chosen, int targetLayer, int placement,
                       int start);
    bool m_bTemplateDropAdded = false;
    bool m_bTemplateDropRan = false;
    // The first applicable template (at scene level one that makes no effect), or null.
    static const DraggedTemplate* FirstApplicable(const std::vector<DraggedTemplate>& templates,
                                                  bool sceneLevel);
    std::vector<IKeyEditorPage*> m_KeyEditorPages;
    IKeyEditorPage* m_pSelectedPage = nullptr;
    struct KeyEditorEntry {
        std::unique_ptr<IKeyEditorWindow> window;
        wk::TabItem* tab = nullptr;
    };
    std::vector<KeyEditorEntry> m_KeyEditorWindows;
    // The key-editor manager at the end of the chain (this one without a twin).
    CTimeLineManager& KeyEditorOwner();
    void ShowSelectedKeyEditorWindow();
    void LayoutKeyEditorWindows();
    wk::Wnd* WelcomeWindow() const;
    void CloseKeyEditorWindows(const std::vector<IKeyEditorWindow*>& windows);
    // Takes the tab's window (if any) and the tab away.
    void RemoveKeyEditorTab(wk::TabItem* tab, bool selectNext);

    CMyTrackControl m_TrackControl;
    CXTPTabControlEx m_LevelTabs;
    wk::ScrollBar m_ScrollBar;
    ui::CXTPButtonEx m_btnVolumeExpand;
    std::unique_ptr<ui::CVolumeBars> m_pVolumeBars;
    // Key-editor mode: the page of the first tab.
    std::unique_ptr<ui::CKeyEditorWelcomePane> m_pWelcomePane;
    std::unique_ptr<wk::CommandBars> m_CommandBarsStore;
    // The timeline bars drawn in a row above the level tabs.
    std::vector<std::unique_ptr<ui::CSceneToolBarWnd>> m_BarStrips;
    wk::CommandBars* m_pCommandBars = nullptr;
    std::vector<wk::TabItem*> m_LevelTabItems;
    std::unique_ptr<CZoneMarksRefresher> m_ZoneRefresher;
    std::unique_ptr<IMarkerPalette> m_pPalette;
    int m_nBarsLayoutId = -1;
    int m_nTimelineBarsKind = -1;
    std::function<bool()> m_CurvePresets;
    std::function<bool()> m_LevelHasMulticam;
    std::function<int(std::optional<int>)> m_CameraAt;
    // Step 2 of a playback position: the camera at the position follows while multicam is on.
    void FollowMulticamCamera(int position);
    std::function<void(CustomizeSheet&)> m_CustomizePresenter;
    bool m_bInitDone = false;
    // Set while a player command runs.
    bool m_bPlayerCommand = false;
    std::unique_ptr<wk::CmdUIProvider> m_BarPoller;
    bool m_bInRepositionControls = false;
    RECT m_rcBorders{};

    TimeCodeFormat m_TimeCodeFormat;
    CMyTrackMarker* m_pSceneEndMarker = nullptr;
    int m_WorkAreaStart = 0, m_WorkAreaEnd = 0;
    bool m_bViewRemembered = false;
    RememberedView m_View;
    PreviousView m_PreviousView;
    std::map<int, RememberedView> m_LevelViews;
    std::map<int, PreviousView> m_LevelPrevious;
    std::map<int, int> m_LevelTopRows;
    bool m_bViewPortGuard = false;
    bool m_bSelectPreviousLevel = true;
    bool m_bInTabSync = false;

    // The drag in progress: its undo step, the objects moved between rows, the temporary layers
    // and the layers of the rows the blocks came from.
    CLayerObject* m_pWaveformMenuTarget = nullptr;
    CBaseObject* m_pCompositionTarget = nullptr;
    // Set once an open composition menu recorded its undo step.
    bool m_bCompositionUndo = false;
    std::function<bool(CBaseObject*)> m_WaveConverter;
    // Set while the work-area or cursor menu is tracked: markers then go to the level.
    bool m_bCursorMenuOpen = false;
    ITransitionsPanePort m_NullTransitions;
    ITransitionsPanePort* m_pTransitions = &m_NullTransitions;
    std::string m_LastTransitionName, m_LastTransitionKey;
    bool m_bLastTransitionBothSides = true;
    // The joint the open transition menu acts on: the blocks in hit-test order, outgoing first
    // and incoming second, and the items' states.
    struct TransitionMenuTarget {
        std::vector<CMyTrackBlock*> pair;
        CBaseObject* first = nullptr;
        CBaseObject* second = nullptr;
        TransitionMenuState state;
    };
    std::optional<TransitionMenuTarget> m_TransitionMenu;
    MarkerDialogRunner m_MarkerDialog;
    bool m_bMarkerMenuOpen = false;

    bool m_bDragUndoRecorded = false;
    // The undo count right after the drag-begin step (-1: none), and whether a block changed
    // since: a press that moved nothing takes its step back.
    int m_nDragUndoCount = -1;
    bool m_bDragChanged = false;
    std::vector<ObjectRef> m_DraggedObjects;
    std::vector<LayerRef> m_TempLayers;
    CTrackBlockList m_DragRows;
    bool m_bLayersChanged = false;
    bool m_bMarkerMovePending = false;
    bool m_bMarkerPreview = false;
    bool m_bRepopulate = false;
    std::vector<UINT> m_PendingMessages;

    std::recursive_mutex m_TimelineMutex;
    std::array<bool, 4> m_Timers{};
    int m_nSeekDelay = 250;
    // What the containers' time listeners reach this window by; emptied when the window goes.
    std::shared_ptr<CTimeLineManager*> m_pTimeLink = std::make_shared<CTimeLineManager*>(this);
    // The container whose listener is this window's (compared only, never followed).
    const CObjectsContainer* m_pWatchedContainer = nullptr;
    bool m_bSeekPending = false;
    // The objects the last rows rebuild showed, of which level of which container.
    std::set<int> m_ShownObjectIds;
    int m_nShownLevelId = -1;
    const CObjectsContainer* m_pShownContainer = nullptr;
    int m_nPendingPosition = -1;
    bool m_bWorkAreaFollow = true;
    bool m_bAnchorActive = false;
    int m_nAnchor = 0;
    std::vector<double> m_MeterLevels, m_MeterPeaks;
    struct IdleWaiter {
        std::uint64_t deadline;
        std::function<void(bool)> done;
    };
    std::vector<IdleWaiter> m_IdleWaiters;
    void CheckIdleWaiters();
    // The drawn switch menu: its holder bar (the pop-up's owner control) while it is shown and
    // until the next one.
    std::unique_ptr<wk::CommandBar> m_SwitchMenuHolder;
    bool m_bSwitchMenuOpen = false;
    // The item the drawn switch menu ran (0: none).
    UINT m_nSwitchMenuChosen = 0;

private:
    // The time of the last marker command (none yet) and the clock it is read from; whether a
    // marker command now would be dropped.
    std::optional<std::uint64_t> m_LastMarkerCommand;
    std::function<std::uint64_t()> m_MarkerClock;
    std::uint64_t MarkerClockNow() const;
    bool InMarkerRepeatWindow() const;
    // The picture the level meter's button shows.
    std::string m_VolumeIcon;
};

// Each control of the bar asks the target for its enabled and checked state and shows it; true
// when one changed.
bool UpdateBarControlStates(wk::CommandBar* bar, wk::CmdTarget* target);

// The keys bar on the bars: the layout with localised captions, the templates pop-up 7232 (its
// curve-template item only with curve presets), the keys icons and the "Curve" shortcuts. False
// when the layout is missing.
bool LoadKeyEditorBars(wk::CommandBars* bars, bool curvePresets);

} // namespace qc::timeline
