#pragma once
// What the timeline manager uses of the windows around it, each behind a narrow port whose
// operations do nothing by default: the scene window with its canvas, the main window with its
// status bar and properties window, the key-editor pages and the preview player's levels. The
// windows implement the ports as they land; the checks use recording fakes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/entities/UndoItem.h"
#include "platform/window/core/Messages.h"
#include "ui/commands/CommandRegistry.h"

class CBaseObject;
class CBaseParameter;
class CObjectsContainer;
namespace qc::project {
class CProject;
class CScene;
} // namespace qc::project
namespace wk {
class DataObject;
class Wnd;
class CmdUI;
class TrackControl;
} // namespace wk

namespace qc::timeline {

// The scene window and its canvas editor.
class ISceneWindowPort {
public:
    virtual ~ISceneWindowPort() = default;
    // The scene window is made and attached to a scene.
    virtual bool IsReady() const { return true; }
    virtual bool IsPlaying() const { return false; }
    // A project is being built for preview or export.
    virtual bool IsBuilding() const { return false; }
    // The editor context is busy (a hand-over, an open).
    virtual bool IsBusy() const { return false; }
    // The preview player: whether the scene window has one; play, or stop a playing scene (the
    // scene window builds the preview and reports a failed build); its volume and mute.
    virtual bool HasMediaPlayer() const { return false; }
    virtual void TogglePlayback() {}
    virtual void ApplyPlayerAudio(int /*volume*/, bool /*mute*/) {}
    // The canvas drops the entity it is drawing and ends drawing.
    virtual void StopDrawing() {}
    virtual void UnselectAll(CObjectsContainer* container);
    virtual void SelectObject(CObjectsContainer* container, CBaseObject* object);
    // The object the canvas selected last (null: none).
    virtual CBaseObject* GetLastSelectedObject(CObjectsContainer* container);
    virtual void UpdateRibbonGroups() {}
    virtual void RepaintCanvas() {}
    virtual void RecalcCanvasScrollBars() {}
    // While playing: the scene seeks to the timeline's cursor dragged (frames show as it moves).
    virtual void SeekToTimelineCursor() {}
    virtual void FollowTimeline() {}
    // The preview player's level of a channel: low and high 16-bit halves, signed dB.
    virtual bool GetChannelLevel(int /*channel*/, std::uint32_t* /*level*/) { return false; }
    virtual void ResetTimelineState() {}
    // One undo step of the container (the canvas editor's, with its skip count).
    virtual void PushUndo(CObjectsContainer* container,
                          const std::optional<CUndoInfo>& description);
    // The project hears that an object changed; visible: the details pane showing it refreshes.
    virtual void ObjectChanged(CBaseObject* /*object*/, bool /*visible*/) {}
    // A mouse action on the tracks begins and ends: the waveform work pauses while it runs.
    virtual void BeginTimelineAction(bool /*pauseWaveforms*/) {}
    virtual void EndTimelineAction(bool /*resumeWaveforms*/) {}
    virtual void RebuildObjectsPane(bool /*ensureVisible*/) {}
    // Files dropped on a row: added to the scene on the target layer (0x40000000 | id, or -1), from
    // the given frame when there is one (the drop point with Ctrl held).
    virtual void AddFilesToScene(const std::vector<std::string>& /*files*/, int /*layer*/,
                                 std::optional<int> /*frame*/) {}
    virtual void ShowFileWizard(const std::vector<std::string>& /*files*/) {}
    // Whether the panes drag items of their own (library resources) and, at a drop, their
    // placing at the screen point on the target layer (as for files).
    virtual bool HasDraggedItems() const { return false; }
    virtual void DropDraggedItems(int /*screenX*/, int /*screenY*/, int /*layer*/,
                                  std::optional<int> /*frame*/) {}
    // Commands the timeline passes on: the scene window's layer and alignment commands and its
    // redo, and the canvas editor's paste, select-all and size commands.
    virtual void LayerOrAlignCommand(unsigned /*id*/) {}
    virtual void Redo() {}
    virtual void CanvasCommand(unsigned /*id*/) {}
    // The scene window's undo, and its group and link commands with the id.
    virtual void Undo() {}
    virtual void SceneCommand(unsigned /*id*/) {}
    // The canvas editor's state of a command it decides (on the canvas and timeline selection);
    // false when there is no canvas editor or the id is not one of its commands.
    virtual bool UpdateCanvasCommand(wk::CmdUI* /*ui*/) { return false; }
    // The objects' context menu (menu resource menuId) at a screen point, with the commands the
    // rows offer the timeline; the chosen command comes back to the timeline window.
    virtual void ShowObjectMenu(unsigned /*menuId*/, int /*screenX*/, int /*screenY*/,
                                const ui::CommandRegistry& /*rows*/) {}
    // Whether the scene window has its canvas and its canvas editor (the timeline's shortcuts
    // need them), and whether a window is the canvas or the canvas editor's (keys typed there are
    // the canvas's, not the timeline's).
    virtual bool HasCanvas() const { return true; }
    virtual bool IsCanvasWindow(wk::HWND /*hwnd*/) const { return false; }
};

// The editor context's operations on the timeline's selection that the window hands on: cutting
// out and trimming (24604, 24609 to 24611), splitting at the cursor (24605) and the snapshot.
// The defaults run the program's editor context.
class IEditorCuttingPort {
public:
    virtual ~IEditorCuttingPort() = default;
    virtual void RunCuttingCommand(unsigned id);
    virtual void SplitAtCursor();
    virtual void CreateScreenshot();
};

// The main window: status-bar panes, properties window and command bars.
class IMainWindowPort {
public:
    virtual ~IMainWindowPort() = default;
    virtual void SetStatusPaneText(int /*pane*/, const std::string& /*text*/) {}
    virtual std::string GetCursorCaption() const { return "Cursor:"; }
    virtual std::string GetWorkAreaStartCaption() const { return "Start:"; }
    virtual std::string GetWorkAreaEndCaption() const { return "End:"; }
    // The properties window shows the selected object and nothing plays or is built.
    virtual void RefreshPropertyValues() {}
    virtual void UpdatePropertiesWindow(int /*mode*/) {}
    virtual void UpdateCommandBars() {}
    // The main window's preview command (the bars' "Preview" button).
    virtual void RunPreview() {}
    // The status bar the cursor and work-area panes are written to is shown.
    virtual bool IsStatusBarShown() const { return true; }
    // The ribbon's "Multicam" tab: whether the window has it and shows it, showing or hiding it,
    // and selecting the "Editor" tab in its place.
    virtual bool HasMulticamTab() const { return false; }
    virtual bool IsMulticamTabVisible() const { return false; }
    virtual void ShowMulticamTab(bool /*show*/) {}
    virtual void SelectEditorTab() {}
    // The multicam pane looks again at which clip it shows.
    virtual void RecheckMulticamPane() {}
    // A message box of the language strings by id, and one by message key (the pressed id).
    // The main window's keyboard shortcuts for a key the timeline did not take; true when one
    // ran.
    virtual bool TranslateShortcut(wk::MSG& /*msg*/) { return false; }
    virtual INT_PTR MessageBoxId(unsigned id, unsigned flags);
    virtual INT_PTR MessageKey(const char* key, unsigned flags);
};

// A key-editor page as the timeline manager reaches it.
class IKeyEditorPage {
public:
    virtual ~IKeyEditorPage() = default;
    virtual int GetCursor() const = 0;
    virtual void SetCursor(int frame) = 0;
    // The absolute frame the page's time 0 stands for.
    virtual int GetTimeOrigin() const = 0;
    virtual void RedrawCursor() {}
    // The keys bar's commands: run one (false: not the page's), whether it is enabled and checked.
    virtual bool RunPageCommand(unsigned /*id*/) { return false; }
    // The cursor to the edited parameter's previous or next key point (no stops); false when the
    // page cannot move it.
    virtual bool MoveCursorToKey(bool /*next*/) { return false; }
    virtual bool IsPageCommandEnabled(unsigned /*id*/) { return false; }
    virtual bool IsPageCommandChecked(unsigned /*id*/) { return false; }
    // The host's horizontal scroll bar moved (WM_HSCROLL code and position).
    virtual void OnHostScroll(int /*code*/, int /*position*/) {}
    // The spin buttons of the keys bar's point value (7230): up +1, down -1.
    virtual void SpinPointValue(int /*delta*/) {}
    // The ruler that shows the markers of the page's object and of the levels above it (the
    // timeline puts them there), the object, and the page's marker frames taken again from the
    // ruler. None by default.
    virtual wk::TrackControl* GetMarkerRuler() { return nullptr; }
    // The page's work area in page frames (none: the page has no ruler).
    virtual std::optional<std::pair<int, int>> GetPageWorkArea() const { return std::nullopt; }
    virtual CBaseObject* GetPageObject() const { return nullptr; }
    virtual void RefreshMarkerFrames() {}
    // While the scene plays and the page follows it: the page's visible range and its time line's
    // limits (page frames), a new visible range, and the playing position shown as the page's
    // cursor without telling anyone.
    struct PageView {
        int start = 0, end = 0, min = 0, max = 0;
    };
    virtual PageView GetPageView() const { return {}; }
    virtual void SetPageView(int /*start*/, int /*end*/) {}
    virtual void ShowPlaybackCursor(int /*frame*/) {}
};

// An error of the template instantiation: its code and the template's name.
struct TemplateError {
    int code = 0;
    std::string name = {};
};

// What one instantiation produced: the objects, held by their own container (owned by the
// port until Release).
struct TemplateInstance {
    bool ok = false;
    CObjectsContainer* container = nullptr;
    std::vector<CBaseObject*> objects;
    // The template's frame kept its aspect ratio inside a frame of another one.
    bool fitted = false;
};

// What a dragged template is, as a drop uses it: its objects added where it lands, its effects
// given to the object it lands on, or a transition for a clip's start, end or an overlap. A
// template the catalogue does not say more of (Either) gives its effects to the object it lands
// on and adds its objects elsewhere.
enum class TemplateRole { Objects, Effect, Transition, Either };

// A template dragged from the template gallery, as the tracks examine it.
struct DraggedTemplate {
    TemplateRole role = TemplateRole::Objects;
    // Usable at the meeting point of two blocks.
    bool fitsMixPoints = false;
    bool applicable = false;
    // It makes an effect object: not for the scene level.
    bool makesEffect = false;
    // The catalogue key and the display name.
    std::string key = {};
    std::string name = {};
    bool IsTransition() const { return role == TemplateRole::Transition; }
    bool FitsTracks() const { return IsTransition() || fitsMixPoints; }
};

// Where a transition template goes on one block: its start (mix-in) or its end (mix-out).
enum class BlockSide { Start, End };

// The editor page's template drag and where dropped templates go: the transitions pane for the
// meeting point of two blocks, the timeline's placing of templates otherwise.
class ITemplateDropPort {
public:
    virtual ~ITemplateDropPort() = default;
    // The editor page is there (its lists of dragged things can be read).
    virtual bool HasEditorPage() const { return false; }
    // A drop's data: the template ids it carries are the dragged templates until DropDone.
    virtual void TakeDropData(wk::DataObject& /*data*/) {}
    virtual void DropDone() {}
    // The templates being dragged from the gallery, in order (none: no template drag).
    virtual std::vector<DraggedTemplate> GetDraggedTemplates() const { return {}; }
    // The templates go onto the meeting point of the two objects, the earlier first (mode 1 for
    // a transition template, else 2); true when a transition was set.
    virtual bool ApplyTemplateToPair(CBaseObject* /*first*/, CBaseObject* /*second*/,
                                     int /*mode*/) {
        return false;
    }
    // The first dragged template as the transition of one side of the object; true when set.
    virtual bool ApplyTemplateToSide(CBaseObject* /*object*/, BlockSide /*side*/) { return false; }
    // The templates go onto the opened level at the point (track control coordinates), on the
    // target layer (0x40000000 | id, or -1), placed before (0) or after (1) its objects.
    virtual void ApplyDraggedTemplates(int /*x*/, int /*y*/, int /*layer*/, int /*placement*/) {}

    // ---- what the timeline's own placing of templates uses
    // A drag of the page's own templates is in progress (its own-drag flag).
    virtual bool IsOwnTemplateDrag() const { return false; }
    // Waits until every template has its files on disk; pump is called while waiting so that the
    // window paints. False when they did not arrive.
    virtual bool WaitForTemplateFiles(const std::vector<DraggedTemplate>& /*templates*/,
                                      const std::function<void()>& /*pump*/) {
        return false;
    }
    // One template made for the target (null: the scene) from the start frame; errors collects
    // what failed. intoTarget: the template's effects go into the target (the instance's objects
    // are those effects, entering the target when released), else its objects are made.
    virtual TemplateInstance
    InstantiateTemplate(const DraggedTemplate& /*t*/, project::CProject* /*project*/,
                        project::CScene* /*scene*/, CBaseObject* /*target*/, int /*start*/,
                        int /*placement*/, std::vector<TemplateError>& /*errors*/,
                        bool /*keepAspect*/, bool /*intoTarget*/) {
        return {};
    }
    virtual void Release(TemplateInstance& /*instance*/) {}
};

class CParameterSettingsEvents;

// A key-editor window of the key-editor manager: the page of one parameter of an object in its
// frame, one tab each. Made by the factory the program installs (the page lives above the
// timeline).
class IKeyEditorWindow {
public:
    virtual ~IKeyEditorWindow() = default;
    virtual IKeyEditorPage* GetPage() = 0;
    virtual wk::Wnd* GetWindow() = 0;
    virtual CBaseObject* GetObject() const = 0;
    virtual CBaseParameter* GetParameter() const = 0;
    // The parameters the window edits together (its curve's list).
    virtual std::vector<CBaseParameter*> GetParameters() const = 0;
    // The curve shows the parameter among its others.
    virtual bool IsParameterShown(CBaseParameter* parameter) const = 0;
    // The parameter becomes the edited one (the old one stays shown as edited).
    virtual void SwitchToParameter(CBaseParameter* parameter) = 0;
    // The window follows the object of the same id after the scene was loaded again: the time
    // origin is its absolute start, the cursor the given page time.
    virtual void FollowObject(CBaseObject* object, int origin, int cursor) = 0;
    // The parameter leaves the window's lists; false when the window did not list it.
    virtual bool RemoveParameter(CBaseParameter* parameter) = 0;
    // Draws the page again (its curve and status).
    virtual void Repaint() = 0;
    // The object's title as it was when the edited parameter was chosen (none: not kept).
    virtual std::optional<std::string> GetRememberedObjectTitle() const { return std::nullopt; }
    // The page's commands: run (false when not one of them) and their states (false when the
    // page does not decide).
    virtual bool RunCommand(unsigned id) = 0;
    virtual bool UpdateCommand(wk::CmdUI* ui) = 0;
};

// What a new key-editor window starts from: its object and parameter, the time origin (the
// object's absolute start), the page cursor and the remembered work area (page times).
struct KeyEditorWindowInit {
    CBaseObject* object = nullptr;
    CBaseParameter* parameter = nullptr;
    wk::Wnd* parent = nullptr;
    int origin = 0;
    int cursor = 0;
    int workStart = 0, workEnd = 0;
    CParameterSettingsEvents* events = nullptr;
};

// What a key-editor page reports of its cursor to its owner (times in the shown level).
class CParameterSettingsEvents {
public:
    virtual ~CParameterSettingsEvents() = default;
    virtual void OnCursorPositionChanged(IKeyEditorPage* page, int position) = 0;
    virtual void OnCursorPositionChanging(IKeyEditorPage* page, int position) = 0;
};

} // namespace qc::timeline
