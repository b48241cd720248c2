#pragma once
// The key editor page: one animated parameter of one object as a curve over the object's key-frame
// span, under a time ruler with the cursor, the work area and the markers, with a vertical scroll
// bar, a vertical zoom slider and two zoom buttons. The host (a timeline tab or the key editor
// window) lends the keys bar's boxes, the status bar, the horizontal scroll bar and the command
// bars through IKeyEditorHost, and hears of cursor moves through CParameterSettingsEvents.
//
// The page runs the key-point commands (insert, remove, remove all, changing mode and alignment,
// copy and paste, the point boxes, path properties, Bezier handles, double clicks), the cursor and
// work-area commands, and follows its object's start and duration.

#include <boost/signals2/connection.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/KeyPointOps.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ToolTips.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/dialogs/TimelineCursorPositionDlg.h"
#include "ui/keyeditor/KeyEditorOps.h"
#include "ui/splineeditor/SplineEditor.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timelinecore/KeyEditorRules.h"
#include "ui/timelineports/ports.h"

namespace wk {
class CommandBars;
class Menu;
struct CreateControlRequest;
} // namespace wk

namespace qc::ui {

// Control ids of the page.
constexpr UINT kKeyRulerId = 2293;
constexpr UINT kKeyCurveId = 2315;
constexpr UINT kKeyVScrollId = 2316;
constexpr UINT kKeyZoomSliderId = 2252;
constexpr UINT kKeyZoomInId = 2253;
constexpr UINT kKeyZoomOutId = 2254;

// Key-point commands of the keys bar and the curve's menu.
enum : UINT {
    kCmdIncreaseScale = ID_TIMELINE_SCALE_INCREASE,
    kCmdDecreaseScale = ID_TIMELINE_SCALE_DECREASE,
    kCmdScale100 = ID_TIMELINE_SCALE_100,
    kCmdCopyPoints = 7209,
    kCmdPastePoints = 7210,
    kCmdInsertPoint = 7220,
    kCmdRemovePoint = 7221,
    kCmdRemoveAllPoints = 7222,
    kCmdApplyPointBoxes = 7231,
    kCmdCursorPrevKey = 7240,
    kCmdCursorPrevSecond = 7241,
    kCmdCursorPrevFrame = 7242,
    kCmdCursorNextFrame = 7243,
    kCmdCursorNextSecond = 7244,
    kCmdCursorNextKey = 7245,
    kCmdSetCursorPosition = 7246,
    kCmdCreateMarker = ID_TIMELINE_CREATE_MARKER,
    kCmdBezierMirrorLeft = 7248,
    kCmdBezierMirrorRight = 7249,
};

// The parameter choice: "Edit parameter" and "Show parameter" items under "Common.More" for the
// parameters after the first twenty (ids of their own; the first twenty follow
// ID_EDIT_PARAMETER_FIRST and ID_SHOW_PARAMETER_FIRST).
enum : UINT {
    kCmdEditParameterMore = 0xD800,
    kCmdShowParameterMore = 0xDC00,
};
// The command of parameter n in the "Edit parameter" (edit) or "Show parameter" popup.
UINT ParameterMenuCommand(bool edit, int n);

// Key templates: the template gallery's items and the curve templates' (22500 + index).
enum : UINT {
    kFirstKeyTemplate = 22401,
    kKeyTemplateRemoveAll = 22401,
    kKeyTemplateBeat = 22408,
    kKeyTemplateFadingSine = 22409,
    kKeyTemplateTelemetry = 22410,
    kLastKeyTemplate = 22410,
    kFirstCurveTemplate = 22500,
    kLastCurveTemplate = 22600,
};
// The longest tab caption a rename keeps.
constexpr std::size_t kMaxTabCaption = 260;

class CParameterSettings;

// The modeless "Edit the beat" dialog of a page.
class IBeatDialog {
public:
    virtual ~IBeatDialog() = default;
    // Shown, focused and brought to the front.
    virtual void Show() = 0;
};

// The key templates' dialogs and the application's curve templates.
class IKeyTemplateDialogs {
public:
    virtual ~IKeyTemplateDialogs() = default;
    // Runs a template dialog modally over the page (kind 0: the shape templates, numbers 1..6;
    // 1: the fading sine, number 8; 2: telemetry); it writes the edited parameter's keys. True on
    // OK.
    virtual bool RunTemplateDialog(int kind, int number, CParameterSettings& page,
                                   CBaseObject* object) = 0;
    virtual std::unique_ptr<IBeatDialog> MakeBeatDialog(CParameterSettings& /*page*/,
                                                        CBaseObject* /*object*/) {
        return nullptr;
    }
    // Copies the key points of curve template `index` into the parameter and gives its changing
    // mode; nothing for an index beyond the collection.
    virtual std::optional<int> ApplyCurveTemplate(int /*index*/, CBaseParameter* /*parameter*/) {
        return std::nullopt;
    }
    // The application's curve templates in order: the language key of each name, the plain name
    // and the picture's resource name.
    struct CurveTemplate {
        std::string nameKey, name, picture;
    };
    virtual std::vector<CurveTemplate> GetCurveTemplates() { return {}; }
};
// The dialogs the pages use (none: the templates that need one do nothing).
void SetKeyTemplateDialogs(IKeyTemplateDialogs* dialogs);
// The template galleries the bars ask for: 22400 (344 x 160, the key templates) and, with curve
// templates, 22399 (524 x 228, items of 72 x 68). False for other ids.
bool CreateKeyTemplateGallery(wk::CreateControlRequest& request, wk::CommandBars& bars);
// The application has curve templates (the templates pop-up then offers their gallery).
bool HasCurveTemplates();

// What the page's host lends it.
class IKeyEditorHost {
public:
    virtual ~IKeyEditorHost() = default;
    // The host's command bars (menus are tracked through them; none: no menus).
    virtual wk::CommandBars* GetCommandBars() { return nullptr; }
    // The page's tab in the host, its caption and a new one.
    virtual bool HasTab() { return false; }
    virtual std::string GetTabCaption() { return {}; }
    virtual void SetTabCaption(const std::string& /*caption*/) {}
    // Finds the object in the timeline window (34983) or the objects explorer (22027).
    virtual void FindObject(UINT /*command*/, CBaseObject* /*object*/) {}
    // The keys bar's "Point value" (7230) and "Point position" (7234) boxes.
    virtual std::string GetBoxText(int /*id*/) { return {}; }
    virtual void SetBoxText(int /*id*/, const std::string& /*text*/) {}
    // The host's and the main window's command bars.
    virtual void RefreshCommandBars() {}
    virtual void RefreshMainCommandBars() {}
    // The host's status bar panes 1..6.
    virtual void SetStatusPane(int /*pane*/, const std::string& /*text*/) {}
    // The host's timeline-scale control (7005 on bar 7000).
    virtual void SetScaleControl(int /*value*/) {}
    // Message boxes of string ids over the main window (the pressed button: 6 Yes, 7 No, 1 OK).
    virtual int MessageBoxId(int id, unsigned flags);
    // The scene window plays; while it does, ruler cursor moves seek it (scene time) with its
    // deferred seek, and with the follow scrolling mode its follow logic takes the page.
    virtual bool IsScenePlaying() { return false; }
    virtual void SeekScene(int /*sceneTime*/) {}
    virtual void FollowScenePlayback(int /*sceneTime*/) {}
    // The status panes are written only while this answers true (the key-editor pane holds the
    // keyboard focus, when there is such a pane).
    virtual bool IsStatusShown() { return true; }
    // Editing is allowed: an editor context, the scene not playing, nothing built or busy.
    virtual bool IsEditingAllowed() { return true; }
    // The timeline manager's popup-open flag while a ruler menu is open.
    virtual void SetPopupOpen(bool /*open*/) {}
    // The timeline creates a marker for the object (false: no timeline manager).
    virtual bool CreateMarker(CBaseObject* /*object*/) { return false; }
    // The timeline window's work area in level times (none without an active editor context).
    virtual std::optional<std::pair<int, int>> GetTimelineWorkArea() { return std::nullopt; }
    // The timeline's marker dialog and marker menu for a record shown on the page's ruler.
    virtual void EditMarker(const MarkerRef& /*record*/, CBaseObject* /*object*/) {}
    virtual void ShowMarkerMenu(const MarkerRef& /*record*/, CBaseObject* /*object*/) {}
    // The timeline's track marker and the marker blocks of the record follow to a level time.
    virtual void SyncTimelineMarker(const MarkerRef& /*record*/, int /*levelTime*/) {}
    // The timeline renames the page's tab after the edited parameter.
    virtual void OnParameterSwitched(CBaseParameter* /*parameter*/) {}
    // The timeline's marker stops (frames of the ruler's markers are always stops).
    virtual std::vector<int> GetExtraStops(bool /*next*/, int /*cursor*/) { return {}; }
};

class CParameterSettings : public wk::Wnd,
                           public CSplineEditorEventor,
                           public IKeyEditorPageHooks,
                           public IKeyEditorPage,
                           public timeline::IKeyEditorPage,
                           public CTimelineCursorPositionEvents,
                           public wk::ToolTipSource {
public:
    CParameterSettings();
    ~CParameterSettings() override;

    // ---- set by the host before Create ----
    void SetObject(CBaseObject* object, CBaseParameter* parameter);
    void SetHost(IKeyEditorHost* host) { m_pHost = host; }
    IKeyEditorHost* GetHost() const { return m_pHost; }
    void SetEvents(timeline::CParameterSettingsEvents* events) { m_pEvents = events; }
    void SetHostScrollBar(wk::ScrollBar* bar) { m_pHostScroll = bar; }
    void SetInitialCursor(int frame) { m_nInitialCursor = frame; }
    void SetRememberedWorkArea(int start, int end) { m_WorkArea = {start, end}; }
    void SetAbsoluteStart(int start) { m_nAbsoluteStart = start; }
    // Creates the page and its controls (524 × 111 dialog units at the given origin) and
    // initialises it.
    BOOL Create(wk::Wnd* parent, POINT origin, UINT id);

    // ---- the parts ----
    CMyTrackControl& GetRuler() { return m_Ruler; }
    CSplineEditor& GetCurve() { return m_Curve; }
    wk::SliderCtrl& GetZoomSlider() { return m_ZoomSlider; }
    wk::ScrollBar& GetVerticalBar() { return m_VScroll; }
    CBaseObject* GetObject() const { return m_Object.Get(); }
    CBaseParameter* GetParameter() const { return m_Curve.m_pActiveParameter; }
    // The object's title when the edited parameter was chosen.
    const std::string& GetRememberedObjectTitle() const { return m_ObjectTitle; }
    int GetDuration() const { return m_nDuration; }

    // ---- operations of the hosts ----
    // Runs a command of the page; false when it is not one.
    bool RunCommand(UINT id);
    bool IsCommandEnabled(UINT id);
    // The check mark of mode, alignment and path-property commands.
    bool IsCommandChecked(UINT id);
    // The same for the host that routes the keys bar's commands.
    bool RunPageCommand(unsigned id) override { return RunCommand(id); }
    bool IsPageCommandEnabled(unsigned id) override { return IsCommandEnabled(id); }
    bool IsPageCommandChecked(unsigned id) override { return IsCommandChecked(id); }
    void OnHostScroll(int code, int position) override { HandleHScroll(code, position); }
    void SpinPointValue(int delta) override { OnPointValueSpin(delta); }
    void SetCursorFrame(int frame, bool final);
    int GetCursorFrame() const { return m_Ruler.GetTimeLinePosition(); }
    void MoveCursorBy(int n);
    void MoveCursorToNextKey(CBaseParameter* parameter, bool considerStops);
    void MoveCursorToPreviousKey(CBaseParameter* parameter, bool considerStops);
    void RefreshCurve(bool paintNow, bool updateStatus);
    void UpdateStatusBar();
    void ShowStatus(bool showCursor, int frame, bool showPoint);
    void SetTimeLineRange(int minimum, int maximum);
    void SetViewRange(int minimum, int maximum, bool store);
    TViewRange GetViewRange() const;
    void UpdateHostScrollBar();
    void UpdateCurveMapping();
    void RebuildMarkers(bool repaint);
    void CollectMarkerFrames(bool repaint);
    void RefreshPointControls(bool positionBox, bool valueBox, bool statusAndBars);
    void RefreshAfterParameterChange();
    // The nearest telemetry gauge at or above the object (a reference of the caller's), or null.
    CDiagramEntity* GetTelemetryGauge();
    void HandleHScroll(int code, int position);
    void HandleVScroll(int code, int position);
    // The wheel over the curve or the vertical scroll bar (keys: MK_CONTROL, MK_SHIFT; z: the Z
    // key).
    void HandleWheel(int delta, unsigned keys, bool zHeld);
    // Vertical zoom steps (commands 2253 / 2254) and the slider.
    void ZoomVertically(bool in);
    void OnZoomSlider(int position);
    double GetVerticalZoom() const { return m_Curve.m_ZoomY; }
    // The ruler's notifications (codes TRVN_*), also reachable directly.
    LRESULT OnRulerNotify(UINT code, wk::TrackMarker* marker, bool shift, bool ctrl);
    // The slots of the object's start and duration signals.
    void OnObjectStartChanged(CBaseObject* object, int oldStart, int newStart);
    void OnObjectDurationChanged(CBaseObject* object);
    // A double click on the curve (hit: point, -1 empty, -10/-20 handles; t 0..1; v stored).
    void OnSplineDoubleClick(int hit, double t, double v, bool ctrl);
    // Whether the hover tip shows now (text of the last mouse move with no button held).
    bool IsTipShown() const { return m_bTipShown; }
    const std::string& GetTipText() const { return m_TipText; }
    void OnCurveMouseMove(POINT pt, unsigned buttons);
    // The shared copied parameter (one for every page).
    static CBaseParameter* GetCopiedParameter();

    // ---- CSplineEditorEventor ----
    void OnPointSelected() override { OnSplineChanged(); }
    void OnActiveParameterChanged() override;
    void OnPointsChanged() override { OnSplineChanged(); }
    void OnCurveShifted() override { OnSplineChanged(); }
    void OnDoubleClick(int index, double position, double value) override;

    // ---- IKeyEditorPageHooks ----
    void ShowKeyMessage(int stringId) override;
    std::optional<double> GetPointBoxValue(CBaseParameter* parameter) override;
    void SelectPointAtFrame(int frame) override;
    void ClearPointSelection() override;
    void OnKeysChanged() override;
    void RefreshCommandBars(bool hostBars, bool mainBars) override;

    // ---- IKeyEditorPage (the key edits by kind) ----
    CBaseParameter* GetActiveParameter() override { return GetParameter(); }
    CBaseObject* GetEditedObject() override { return m_Object.Get(); }
    int GetObjectLength() override { return m_nDuration; }
    std::vector<CBaseParameter*> GetListedParameters() override { return m_Curve.m_Parameters; }
    ISplineEditor* GetSplineEditor() override { return &m_Curve; }
    bool TakeUndoStep(bool alreadyTaken) override;
    void SetEditText(int control, const std::string& text) override;
    wk::Wnd* GetPageWindow() override { return this; }

    // ---- the timeline's view of the page ----
    int GetCursor() const override { return GetCursorFrame(); }
    // The timeline's cursor shown on the page (at the span's nearer end when it lies outside),
    // told to no one: the timeline keeps the time it set.
    void SetCursor(int frame) override { ShowPlaybackCursor(frame); }
    int GetTimeOrigin() const override { return m_nAbsoluteStart; }
    wk::TrackControl* GetMarkerRuler() override { return &m_Ruler; }
    std::optional<std::pair<int, int>> GetPageWorkArea() const override {
        return std::pair{m_WorkArea.start, m_WorkArea.end};
    }
    CBaseObject* GetPageObject() const override { return m_Object.Get(); }
    void RefreshMarkerFrames() override { CollectMarkerFrames(true); }
    bool MoveCursorToKey(bool next) override;
    PageView GetPageView() const override;
    void SetPageView(int start, int end) override { SetViewRange(start, end, false); }
    void ShowPlaybackCursor(int frame) override;

    // ---- the cursor-position dialog ----
    void OnCursorPositionChanged(int frames) override { SetCursorFrame(frames, true); }
    // ---- the hover tip over the curve ----
    INT_PTR OnToolHitTest(POINT point, wk::ToolInfo* ti) override;
    wk::ToolTips& GetToolTips() { return m_Tips; }
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    // Spin of the "Point value" box (delta steps up or down).
    void OnPointValueSpin(int delta);

    // ---- parameter choice, tab and templates ----
    void ShowParameterMenu();
    // The curve's context menu.
    void OnContextMenu() override;
    // Inserts the "Edit parameter" and "Show parameter" popups at the position.
    void AppendParameterMenuItems(wk::Menu& menu, UINT position);
    // Parameter n edited (and shown, with its value-type siblings), or its shown state flipped.
    void EditParameterAt(int n);
    void ToggleShownParameterAt(int n);
    // The parameter number of an "Edit parameter" or "Show parameter" command, or -1.
    static int ParameterNumberOfCommand(UINT id, bool* edit);
    bool IsParameterCommandChecked(int n, bool edit) const;
    bool IsParameterCommandEnabled(int n, bool edit) const;
    std::string ParameterCommandCaption(int n) const;
    void RenameTab();
    // A template gallery's item applied to the edited parameter: false when nothing changed.
    bool ApplyKeyTemplate(UINT id, bool recordUndo);
    // The item chosen in the host's template gallery (22400 or 22399) applied.
    void ApplySelectedTemplate(UINT galleryId);

    void OnSplineChanged();
    // The selected point's frame, or -1.
    int SelectedPointFrame() const;

protected:
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;

private:
    void Layout(int width, int height);
    void InitTrackControl();
    void InitialVerticalZoomFromValues();
    void OnViewChanged();
    std::vector<CBaseParameter*> Siblings() const;
    int LevelTime(int frame) const;
    void SetTrackWorkArea(TViewRange area, bool react);
    void RefreshTail(int select);
    // Command handlers.
    void InsertPoint();
    void RemoveAllPoints();
    void SetChangingMode(int mode);
    void SetAlignment(int alignment);
    void CopyPoints();
    void PastePoints();
    bool ApplyPositionBox();
    bool ApplyValueBox();
    void CommitPointEdit();
    void PathProperty(UINT id);
    void MirrorBezierHandle(bool left);
    void WorkAreaCommand(UINT id);
    void RunCursorPositionDialog();
    void MoveCursorToKey(CBaseParameter* parameter, bool considerStops, bool next);
    // The range that centres the cursor, when it is out of view.
    void CentreCursor();
    void ShowRulerMenu(UINT menuId, const std::vector<UINT>& removed);
    // A dragged ruler marker's record takes its new time (relative to its owner).
    void MoveMarkerRecord(wk::TrackMarker* marker);
    void SynchWithTimeline();

    CMyTrackControl m_Ruler;
    // The format of the ruler's labels.
    qc::TimeCodeFormat m_RulerFormat{1, 30.0};
    CSplineEditor m_Curve;
    wk::ScrollBar m_VScroll;
    wk::SliderCtrl m_ZoomSlider;
    CXTPButtonEx m_ZoomIn, m_ZoomOut;

    MyMem::TRefPtr<CBaseObject> m_Object;
    CBaseParameter* m_pInitialParameter = nullptr;
    IKeyEditorHost* m_pHost = nullptr;
    timeline::CParameterSettingsEvents* m_pEvents = nullptr;
    wk::ScrollBar* m_pHostScroll = nullptr;
    boost::signals2::scoped_connection m_StartConnection, m_DurationConnection;
    std::string m_ObjectTitle;
    int m_nDuration = 1;
    int m_nAbsoluteStart = 0;
    int m_nInitialCursor = 0;
    TViewRange m_WorkArea{0, 0};
    bool m_bMarkerUndoPending = false;
    bool m_bCursorSeekPending = false;
    bool m_bWorkAreaReaction = true;
    std::optional<int> m_ShiftAnchor;
    bool m_bViewStoreSuppressed = false;
    bool m_bTipShown = false;
    std::string m_TipText;
    std::string m_Captions[5];
    wk::ToolTips m_Tips;
    std::unique_ptr<IBeatDialog> m_pBeatDialog;
    UINT TrackHostMenu(wk::Menu& menu);
};

} // namespace qc::ui
