/*
 * Runs the window in which the current scene is shown and edited: a canvas, toolbars along its top
 * and left sides, the zoom and a preview player. OnProjectChanged puts project and scene into the
 * shared editor context, and AttachCurrentScene then gives the scene's container to the canvas and
 * makes this window its eventor. From there container events arrive in OnContainerEventEx, which
 * refreshes the timeline and the main window's panes in a fixed order. Commands enter through the
 * message map, mostly go on to the canvas or the timeline, and write switched options back to the
 * shared parameters. Seeks share one lock, one waiting frame and one timer.
 */
#include "ui/scene/SceneDlg.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>

#include "base/appbase/ApplicationBase.h"
#include "base/appparams/AppParameters.h"
#include "model/entities/ServicePointData.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/WindowData.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/WindowState.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/RibbonContext.h"
#include "ui/scene/SceneCustomizeDlg.h"
#include "ui/scene/SceneZoom.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using namespace wk;

namespace {

// The class id of objects that are edited in place: event 10 starts typing in one, and undo goes
// to its text while it is being edited.
constexpr int kClassText = 36;
constexpr UINT kSeekTimerId = 0;
// A scrub's timer period, and the most ticks a position waits for the frame of the seek before:
// a seek that went out is given up by the next one, so the wait covers slow seeks (a long clip's
// key frames far apart take over a second) before the latest position goes out regardless.
constexpr UINT kScrubPeriodMs = 80;
// With a period of 80 ms, the nineteenth tick without a new frame lets the latest position go out,
// 1520 ms after the seek before it.
constexpr int kScrubMostTicks = 19;
// The player's state while paused.
constexpr int kPlayerStatePaused = 2;
// The toolbars' command-UI pass (the toolkit runs it when idle).
constexpr UINT kBarsTimerId = 2;
// A control's enabled or checked state can lag behind the program by up to this time, unless
// something refreshes it sooner.
constexpr UINT kBarsTimerMs = 250;

// The player of the preview: none until a player class is registered.
ScenePlayerFactory& PlayerFactory() {
    // Being local to the function, the factory is constructed at its first use. A registration
    // made during static initialisation elsewhere therefore finds it ready.
    static ScenePlayerFactory factory;
    return factory;
}

// The format must hold exactly one integer placeholder. With language 0 "ScenesCommandBars_%i"
// becomes "ScenesCommandBars_0", and 0 is also what is used without an application. OnInitDialog
// and Done have to pass the same format, or the saved bars are not found again.
std::string LanguageKey(const char* format) {
    auto* app = base::CApplicationBase::GetInstance();
    char key[96];
    std::snprintf(key, sizeof key, format, app ? app->GetCurrentLanguage() : 0);
    return key;
}

// The parameters' NonClientColor bytes b0 b1 b2 b3 (memory order) as b3<<24 | b0<<16 | b1<<8 | b2.
std::uint32_t SwapNonClientColor(std::uint32_t value) {
    // The first and third bytes change places, and the second and fourth stay. For example
    // 0x44332211 gives b0 = 0x11, b1 = 0x22, b2 = 0x33, b3 = 0x44 and so 0x44112233.
    const std::uint32_t b0 = value & 0xFF, b1 = (value >> 8) & 0xFF, b2 = (value >> 16) & 0xFF,
                        b3 = value >> 24;
    return b3 << 24 | b0 << 16 | b1 << 8 | b2;
}

// Takes a reference because the variable's address is handed on. Callers pass the field of the
// shared parameters itself, after changing it, and not a local copy.
void SaveSetting(std::int32_t& variable) {
    base::SaveAppSetting(nullptr, &variable, sizeof variable);
}

// Called by each constructor, but the template is registered just once, even if windows are made
// on several threads.
void RegisterSceneTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        DialogTemplate t;
        t.id = IDD_SCENE_WINDOW;
        t.size = SIZE{353, 166};
        t.style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        RegisterDialogTemplate(t);
    });
}

// The scene canvas put into the view before the view is created; the view owns it.
CSceneCanvasView& InstallSceneCanvas(CEditorView& view) {
    // The reference is taken before the pointer is moved into the view. Moving a unique_ptr leaves
    // the object where it is, so the reference stays good for as long as the view keeps this
    // editor.
    auto canvas = std::make_unique<CSceneCanvasView>();
    CSceneCanvasView& installed = *canvas;
    view.SetEditor(std::move(canvas));
    return installed;
}

// The open projects' fit zooms (below 0: none computed yet). A closed project's entry goes: a
// project opened later can be made at its address, and would take its fit for its own.
std::map<const project::CProject*, int>& ProjectZooms() {
    static std::map<const project::CProject*, int> zooms;
    // The clean-up runs at each access, before the caller looks anything up. Without a manager
    // there is no list of open projects to compare with, and the entries stay.
    if (const project::CProjectsManager* manager = project::GetProjectsManager())
        std::erase_if(zooms, [manager](const auto& entry) {
            for (int i = 0; i < manager->GetProjectCount(); ++i)
                if (manager->GetProjectAt(i).Get() == entry.first)
                    return false;
            // Reached when no open project has this address, which makes the entry go.
            return true;
        });
    return zooms;
}

} // namespace

void SetScenePlayerFactory(ScenePlayerFactory factory) {
    PlayerFactory() = std::move(factory);
}

// The pointer is emptied first, so a caller finds null and not an older player when no factory is
// registered. A factory can also report success without making a player, which is why the
// constructor checks both.
HRESULT CreateScenePlayer(std::unique_ptr<IScenePlayer>& player) {
    player.reset();
    if (!PlayerFactory())
        return HRESULT(0x80040154); // the class is not registered
    return PlayerFactory()(player);
}

// ---- construction --------------------------------------------------------------------------

CSceneDlg::CSceneDlg(ISceneMainWindow* main, ISceneTimeline* timeline)
    : Dialog(IDD_SCENE_WINDOW), m_pContext(&editor::GetEditorContext()),
      m_Main(main ? main : &m_NoMain), m_Timeline(timeline ? timeline : &m_NoTimeline),
      m_View(InstallSceneCanvas(m_EditorView)), m_Collectors(m_Timeline) {
    // Has to happen before Create looks the template up by its id in CreateSceneWindowIn. Note
    // also the initialisers above: the canvas is installed into m_EditorView while m_View is
    // initialised, so m_EditorView must be declared before m_View.
    RegisterSceneTemplate();
    m_pEditor = &m_View;
    // The collectors ask through this window at the time of the question, so a change in the main
    // window's state is seen without telling them.
    m_Collectors.SetStartupComplete([this] { return m_Main->IsStartupComplete(); });
    m_OwnContainer = std::make_unique<CObjectsContainer>();
    // A missing player does not stop the window from being made: the failure is logged, and later
    // code tests m_Player before using it.
    const HRESULT hr = CreateScenePlayer(m_Player);
    if (hr < 0 || !m_Player) {
        m_Player.reset();
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
    } else {
        m_Player->SetOutput(40);
    }
}

// Takes the window out of the places that point to it before its parts go. Done normally has
// released the player by then; the steps here also hold when it was not called.
CSceneDlg::~CSceneDlg() {
    // The callback given to Advise holds a pointer to this window, so it is taken back before the
    // player is released.
    if (m_Player)
        m_Player->Unadvise();
    m_Player.reset();
    // The context is cleared just when it still names this window, because another one may have
    // registered itself since.
    if (m_pContext->SceneWindow == this)
        m_pContext->SceneWindow = nullptr;
    if (m_pContext->CanvasEditor == &m_View) {
        m_pContext->CanvasEditor = nullptr;
        // The source set in OnInitDialog hands out this window and its canvas, so it must not
        // outlast them.
        SetSceneWindowSource(nullptr);
    }
    // The view's window goes before the dialog's own, while the dialog that is its parent still
    // exists.
    if (m_EditorView.IsWindow())
        m_EditorView.DestroyWindow();
    if (IsWindow())
        DestroyWindow();
}

// Null selects the built-in m_NoTimeline, so m_Timeline can be called everywhere without a test.
// The collectors have their own pointer and must be given the same timeline.
void CSceneDlg::SetTimeline(ISceneTimeline* timeline) {
    m_Timeline = timeline ? timeline : &m_NoTimeline;
    m_Collectors.SetTimeline(m_Timeline);
    // Before the canvas has a window there is nothing to hand over yet; OnInitDialog makes the
    // same call once the view exists.
    if (m_View.IsWindow())
        m_Timeline->SetCanvas(m_pEditor);
}

// Copies the whole set of canvas options in one go when the window is created. Later switches of a
// single option go straight to the canvas from OnGridCommand, so an option that can be switched
// has to be handled in both places.
void CSceneDlg::ApplyCanvasSettings() {
    if (!m_pEditor)
        return;
    const auto& p = settings::GetAppParams();
    CanvasEditorSettings s;
    s.nonClientColor = SwapNonClientColor(p.NonClientColor);
    s.showAlignment = p.ShowObjectAligment;
    s.snapToObjects = p.SnapToObjects;
    s.mouseSnapSize = p.MouseSnapSize;
    s.snapSize = p.SnapSize;
    s.alignmentColor = p.AligmentColor;
    s.alignmentInvert = p.AligmentInvColor;
    s.snapToCenters = p.UseMiddleAligment;
    s.showGrid = p.ShowGrid;
    s.snapToGrid = p.SnapToGrid;
    s.showMargin = p.ShowMargin;
    s.gridX = p.GridSizeX;
    s.gridY = p.GridSizeY;
    s.gridColor = p.GridColor;
    s.marginL = p.MarginsL, s.marginT = p.MarginsT, s.marginR = p.MarginsR, s.marginB = p.MarginsB;
    s.marginColor = p.MarginColor;
    s.snapToMargin = p.SnapToMargin;
    s.snapToSceneMiddle = p.SnapToSceneMiddle;
    // The sense is turned round here: free moving allowed means no restraints (0), and not allowed
    // means 2.
    s.restraints = p.AllowFreeMoving ? 0 : 2;
    m_pEditor->ApplySettings(s);
}

// Builds the window in an order that later steps lean on: the view first, then the toolbars, then
// the first layout, and the player's events last. Without a view the toolbars are still made, and
// m_pEditor stays null, which the command methods test for.
BOOL CSceneDlg::OnInitDialog() {
    m_bInitialising = true;
    Dialog::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    RECT client{};
    GetClientRect(&client);
    // The view hosts the canvas with its two scroll bars and the scroll-mode button.
    if (!m_EditorView.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, client, this, kCanvasViewId,
                             m_OwnContainer.get()))
        m_pEditor = nullptr;
    if (m_pEditor) {
        // Until a scene is attached the canvas shows this window's own container, so it has one
        // from the start.
        m_pEditor->SetContainer(m_OwnContainer.get());
        ApplyCanvasSettings();
        m_Timeline->SetCanvas(m_pEditor);
        m_Collectors.SetCanvas(m_pEditor);
        m_View.SetEditorContext(m_pContext);
        // Containers initialised from now on report to this window and draw on its canvas.
        SetSceneWindowSource([this] { return SceneWindowLink{this, &m_View}; });
        m_DropTarget.Register(m_View.m_hWnd, this);
    }

    m_CommandBarsStore = std::make_unique<CommandBars>(this);
    // The member is a plain pointer to what m_CommandBarsStore owns, and the rest of the class
    // works through it.
    m_pCommandBars = m_CommandBarsStore.get();
    if (m_pCommandBars) {
        const auto& p = settings::GetAppParams();
        auto& options = m_pCommandBars->GetCommandBarsOptions();
        // One parameter drives both options, so keyboard tips and shortcuts in tips are switched
        // together.
        options.keyboardTips = options.shortcutsInTips = p.ShowToolBarAccelTips != 0;
        options.animation = p.EnableCommandbarAnimation != 0;
        auto& tips = m_pCommandBars->GetToolTipContext();
        QC_LOG_INFO("Init main ToolTip context (%p): start", static_cast<void*>(&tips));
        tips.style = 5;
        tips.titleAndDescription = true;
        tips.images = true;
        tips.margin = RECT{2, 2, 2, 2};
        // The width is meant for 96 dpi and grows with the screen: at 144 dpi it is 180 * 144 / 96
        // = 270 pixels.
        tips.maxWidth = 180 * Dpi().x / 96;
        tips.initialDelay = 900;
        QC_LOG_INFO("Init main ToolTip context: done");
        // The hook and the menu loader are set before BuildSceneToolbars, so that they are in
        // place when the controls are made.
        m_pCommandBars->SetCreateControlHook([this](CreateControlRequest& request) {
            ShapeSceneToolbarControl(request, ShapeGallerySets());
        });
        m_pCommandBars->SetMenuLoader([](UINT id) -> std::unique_ptr<Menu> {
            return id == kZoomLabel ? LoadZoomMenu() : nullptr;
        });
        // The bars are built with their initial controls first, and the saved state is then loaded
        // onto them. Their windows come last, so they are made for bars that are already in their
        // final state.
        BuildSceneToolbars(*m_pCommandBars, m_ViewMenu);
        LoadCommandBarsState(m_pCommandBars, LanguageKey("ScenesCommandBars_%i").c_str());
        for (int i = 0; i < m_pCommandBars->GetCount(); ++i) {
            // A bar whose window cannot be created is dropped from this list but stays among the
            // command bars. GetToolBarWnd then returns null for it, and its callers have to allow
            // for that.
            auto bar = std::make_unique<CSceneToolBarWnd>(m_pCommandBars->GetAt(i));
            if (bar->Create(this))
                m_ToolBars.push_back(std::move(bar));
        }
    }
    // RepositionCommandBars does nothing until this is set, which keeps size messages sent during
    // creation from laying out half-built bars.
    m_bBarsReady = true;
    RepositionCommandBars();
    UpdateToolbarStates();
    SetTimer(kBarsTimerId, kBarsTimerMs);
    UpdateZoomControls();
    // The window handle is copied into the callback, so posting needs no access to the window
    // object. The player's events 1, 2 and 3 arrive in OnPlayerEvent as 0, 1 and 2. Events outside
    // playback are dropped, and event 1 is dropped during initialisation too.
    if (m_Player)
        m_Player->Advise([h = m_hWnd, this](int event) {
            // Only posts: player events are handled on the UI thread.
            if (event == 2 && m_bPlaying)
                wk::PostMessage(h, WM_SCENE_PLAYER_EVENT, 1, 0);
            else if (event == 3 && m_bPlaying)
                wk::PostMessage(h, WM_SCENE_PLAYER_EVENT, 2, 0);
            else if (event == 1 && m_bPlaying && !m_bInitialising)
                wk::PostMessage(h, WM_SCENE_PLAYER_EVENT, 0, 0);
        });
    m_bInitialising = false;
    return TRUE;
}

// Finds a bar's window by the bar's id. Null means either an unknown id or a bar whose window was
// not created.
CSceneToolBarWnd* CSceneDlg::GetToolBarWnd(UINT id) const {
    for (const auto& bar : m_ToolBars)
        if (bar->GetBar()->GetBarID() == id)
            return bar.get();
    return nullptr;
}

// Shuts the editing side down while the window still exists: playback stops, the player goes, the
// context and the canvas let go of the scene, and the toolbars are saved. Each step tests its own
// state, so the player part does nothing on a second call.
void CSceneDlg::Done() {
    QC_LOG_INFO("CSceneDlg::Done: start");
    if (m_Player) {
        if (m_bPlaying) {
            // Halted and rewound before the output is taken away and the playing flag is cleared.
            // While that flag is still set the callback can post events, which are handled later
            // as messages.
            m_Player->Halt();
            m_Player->Reset(0);
            m_Player->SetOutput(0);
            m_bPlaying = false;
        }
        // What the preview changed outside the window comes back with it.
        if (m_nSavedPriority != 0)
            GetScenePreviewSystem().SetPriorityClass(m_nSavedPriority);
        // Zero stands for no saved priority, so clearing it keeps the old priority from being set
        // a second time.
        m_nSavedPriority = 0;
        if (m_bCachingPaused)
            GetScenePreviewSystem().ResumeCaching();
        m_bCachingPaused = false;
        m_SourceSlot.source.Reset();
        // The callback is removed before the player is released, because it points to this window.
        m_Player->Unadvise();
        m_Player.reset();
    }
    // From here on Project() and Scene() give null, since both read the context.
    m_pContext->SetProjectAndScene(nullptr, nullptr);
    m_Timeline->Done();
    // Puts the canvas back on the window's own container, so it no longer points into a scene that
    // may be closed next.
    if (m_pEditor)
        m_pEditor->SetContainer(m_OwnContainer.get());
    if (m_pCommandBars)
        SaveCommandBarsState(m_pCommandBars, LanguageKey("ScenesCommandBars_%i").c_str());
    QC_LOG_INFO("CSceneDlg::Done: done");
}

// Decides who gets a key: an edit field being typed into, this window's toolbar shortcuts, the
// main window's shortcuts, and last the dialog's own keys. The first that takes it ends the
// search.
BOOL CSceneDlg::PreTranslateMessage(MSG* msg) {
    // The range runs from WM_KEYDOWN to 0x109, which is WM_KEYLAST, so key-up, character and
    // system key messages are included.
    if (msg->message >= WM_KEYDOWN && msg->message <= 0x109) {
        const int key = int(msg->wParam);
        // An edit field with the focus keeps its keys, so typing there does not set off shortcuts.
        // Tab, Enter and Escape are left out because they also serve the dialog.
        if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) {
            App* app = App::Get();
            const HWND focus = app ? app->GetFocus() : 0;
            if (focus && dynamic_cast<Edit*>(Wnd::FromHandle(focus)))
                return FALSE;
        }
        const HWND focus = App::Get() ? App::Get()->GetFocus() : 0;
        // With the focus in the canvas the toolbar shortcuts are not tried here, and the key goes
        // on to the main window's shortcuts below.
        const bool inCanvas = m_View.IsWindow() && (focus == m_View.m_hWnd);
        if (m_pCommandBars && m_pEditor && !inCanvas && msg->message == WM_KEYDOWN) {
            BYTE modifiers = 0;
            // GetKeyState sets the high bit while a key is down, which makes the result negative.
            if (GetKeyState(VK_CONTROL) < 0)
                modifiers |= FCONTROL;
            if (GetKeyState(VK_SHIFT) < 0)
                modifiers |= FSHIFT;
            if (GetKeyState(VK_MENU) < 0)
                modifiers |= FALT;
            if (const UINT command = m_pCommandBars->GetShortcutManager().TranslateKey(
                    UINT(msg->wParam), modifiers)) {
                // Sent to this window as a normal command, so it takes the same route through the
                // message map as a click on the button.
                SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
                return TRUE;
            }
        }
        // While text is being edited the main window's shortcuts would take keys away from it.
        // During playback they are tried regardless.
        if (IsPlaying() || !m_Timeline->IsTextEditing())
            if (m_Main->TranslateShortcut(*msg))
                return TRUE;
    }
    return Dialog::PreTranslateMessage(msg);
}

// ---- message map ------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CSceneDlg, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_MESSAGE(WM_SCENE_REPAINT, OnRepaintMsg)
WK_ON_MESSAGE(WM_SCENE_PLAYER_EVENT, OnPlayerEvent)
WK_ON_WM_TIMER()
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_STANDARD_UNDO, ID_INSERT_TIME_AREA, OnUpdateEditCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TOOL_FLIPH, ID_TOOL_FLIPV, OnUpdateEditCommand)
WK_ON_COMMAND_RANGE(ID_STANDARD_UNDO, ID_STANDARD_SELECTALL, OnEditCommand)
WK_ON_COMMAND_RANGE(ID_SET_RANDOM_COLORS, ID_EXPORT_TO_EXCEL, OnChartValuesCommand)
WK_ON_COMMAND_RANGE(ID_STANDARD_CREATESCREENSHOT, ID_STANDARD_CREATESCREENSHOT, OnEditCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PAPER_SHOW_GRID, ID_PAPER_SETTINGS, OnUpdateGridCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PAPER_SHOW_OBJECTALIGMENT, ID_PAPER_SNAP_TO_OBJECTS,
                              OnUpdateGridCommand)
WK_ON_COMMAND_RANGE(ID_PAPER_SHOW_GRID, ID_PAPER_SETTINGS, OnGridCommand)
WK_ON_COMMAND_RANGE(ID_PAPER_SHOW_OBJECTALIGMENT, ID_PAPER_SNAP_TO_OBJECTS, OnGridCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_ADD_LAYER, ID_INSERT_LAYER, OnUpdateArrangeCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_MAKE_SAME_WIDTH, ID_LAYOUT_MAKE_SAME_HEIGHT,
                              OnUpdateArrangeCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_ALIGN_MODE, ID_LAYOUT_MAKE_SAME_POS_SIZE,
                              OnUpdateArrangeCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_LEFT_ALIGN, ID_PROPERTIES, OnUpdateArrangeCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_HCENTER_ALIGN, ID_LAYOUT_VCENTER_ALIGN,
                              OnUpdateArrangeCommand)
WK_ON_COMMAND_RANGE(ID_ADD_LAYER, ID_INSERT_LAYER, OnArrangeCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_MAKE_SAME_WIDTH, ID_LAYOUT_MAKE_SAME_HEIGHT, OnArrangeCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_ALIGN_MODE, ID_LAYOUT_MAKE_SAME_POS_SIZE, OnArrangeCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_LEFT_ALIGN, ID_PROPERTIES, OnArrangeCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_HCENTER_ALIGN, ID_LAYOUT_VCENTER_ALIGN, OnArrangeCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_GROUPING_LINKOBJECTS, ID_LAYOUT_GROUPING_UNLINKOBJECTS,
                              OnUpdateGroupCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_GROUPING_GROUPOBJECTS, ID_LAYOUT_GROUPING_UNGROUPOBJECTS,
                              OnUpdateGroupCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_GROUPING_LINKOBJECTS, ID_LAYOUT_GROUPING_UNLINKOBJECTS,
                    OnGroupCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_GROUPING_GROUPOBJECTS, ID_LAYOUT_GROUPING_UNGROUPOBJECTS,
                    OnGroupCommand)
WK_ON_UPDATE_COMMAND_UI(kZoomLabel, OnUpdateZoomLabel)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_LEVELS, ID_ZOOM_TO_SCREEN, OnUpdateZoomCommand)
WK_ON_COMMAND(kZoomToScreen, OnZoomToScreen)
WK_ON_COMMAND(ID_ZOOM_LEVELS, OnZoom100)
WK_ON_COMMAND_RANGE(ID_ZOOM_25, ID_ZOOM_TO_FIT, OnZoomMenu)
WK_ON_MESSAGE(WM_BAR_UPDATECONTROLS, OnUpdateCommandBarsMsg)
WK_ON_NOTIFY(kSliderScrollNotify, kZoomSlider, OnZoomSliderNotify)
WK_ON_COMMAND(ID_CUSTOMIZE_TOOLBARS, OnCustomizeToolbars)
WK_ON_UPDATE_COMMAND_UI(ID_CUSTOMIZE_TOOLBARS, OnUpdateCustomize)
WK_ON_MESSAGE(0x375, OnSetMessageString)
WK_ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CURSOR_NEXT_FRAME, ID_WORK_AREA_END_TO_NEXT_EDGE,
                              OnUpdateTimelineCommand)
WK_ON_COMMAND_RANGE(ID_CURSOR_NEXT_FRAME, ID_WORK_AREA_END_TO_NEXT_EDGE, OnTimelineCommand)
WK_ON_MESSAGE(WM_SCENE_CHANGED, OnSceneChangedMsg)
WK_ON_COMMAND(kSelectionTool, OnSelectionTool)
WK_ON_COMMAND_RANGE(ID_TOOLS_SPRITE_CREATE, ID_TOOLS_ELLIPSE_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_TOOLS_TOOLTIP_CREATE, ID_TOOLS_TOOLTIP_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_TEXT_TEXT_CREATE, ID_TEXT_TEXT_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_CHART_CHART_CREATE, ID_TOOLS_SUBTITLE_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_TEXT_COUNTER_CREATE, ID_TEXT_COUNTER_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_FREESHAPE_ADD_FREE_SHAPE, ID_FREESHAPE_ADD_FREE_SHAPE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_TOOLS_SERVICEPOINT_CREATE, ID_TOOLS_SERVICEPOINT_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_TOOLS_SPLINE_CREATE, ID_TOOLS_SPLINE_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_TELEMETRY_OBJECT_CREATE, ID_TELEMETRY_TEXT_CREATE, OnAddObjectTool)
WK_ON_COMMAND_RANGE(ID_TOOLS_IMAGE_CREATE, ID_TOOLS_IMAGE_CREATE, OnAddMediaFiles)
WK_ON_COMMAND_RANGE(ID_TOOLS_SOUND_CREATE, ID_TOOLS_VIDEO_CREATE, OnAddMediaFiles)
WK_ON_COMMAND_RANGE(ID_GPX_PATH_CREATE, ID_GPX_PATH_CREATE, OnAddMediaFiles)
WK_ON_COMMAND_RANGE(ID_MOVEMENT_MOVE_CREATE, ID_MOVEMENT_MOVE_CREATE, OnAddMovement)
WK_ON_COMMAND_RANGE(ID_TOOLS_POPUP_MOVE_CREATE, ID_MOVEMENT_MOVEMAP_CREATE, OnAddMovement)
WK_ON_COMMAND(ID_TOOLS_ANIMATION_CREATE, OnAddAnimation)
WK_ON_COMMAND_RANGE(ID_TOOLS_AUDIOSPECTRUM_CREATE, ID_TOOLS_AUDIOABSTRACTION_CREATE,
                    OnAddAudioVisualization)
WK_ON_COMMAND(ID_TELEMETRY_SELECT, OnAddTelemetryTemplate)
WK_ON_COMMAND_RANGE(289, 289, OnControlPointCommand)
WK_ON_COMMAND_RANGE(ID_FREESHAPE_INSERTSERVICEPOINT, ID_FREESHAPE_INSERTSERVICEPOINT,
                    OnControlPointCommand)
WK_ON_COMMAND_RANGE(ID_FREESHAPE_INSERT_POINT, ID_FREESHAPE_INSERT_POINT, OnControlPointCommand)
WK_ON_COMMAND_RANGE(ID_FREESHAPE_START_NEW_SHAPE, ID_FREESHAPE_START_NEW_PATH,
                    OnControlPointCommand)
WK_ON_COMMAND(ID_INSERT_TEMPLATE, OnInsertTemplate)
WK_ON_COMMAND(ID_EDIT_SPRITE_SLIDESHOW, OnEditSprite)
WK_ON_COMMAND_RANGE(ID_FADE_IN, ID_DELOGO, OnObjectCommand)
WK_ON_COMMAND_RANGE(ID_EDIT_OBJECTS_SEQUENCE, ID_PAINT_BRUSH, OnObjectCommand)
WK_ON_COMMAND_RANGE(ID_FIRE, ID_SEGMENTATION, OnObjectCommand)
WK_ON_COMMAND_RANGE(ID_CROP, ID_BLUR_BACKGROUND, OnObjectCommand)
WK_ON_COMMAND_RANGE(ID_CHART_PROPERTIES_DIAGRAM, ID_CHART_PROPERTIES_SERIES, OnObjectCommand)
WK_ON_COMMAND_RANGE(ID_EQUALIZE_HISTOGRAM, ID_DUOTONE, OnObjectCommand)
WK_ON_COMMAND_RANGE(ID_LENS_FLARE, ID_GOD_RAYS, OnObjectCommand)
WK_ON_COMMAND_RANGE(ID_GATE, ID_CHANNEL_REMAPPING, OnObjectCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_INSERT_TEMPLATE, ID_TEXT_COUNTER_CREATE, OnUpdateObjectTools)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FREESHAPE_ADD_FREE_SHAPE, ID_FREESHAPE_INSERTSERVICEPOINT,
                              OnUpdateObjectTools)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_GPX_POPUP, ID_TELEMETRY_SELECT, OnUpdateObjectTools)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CURVE_LINES, ID_FREE_SHAPES, OnUpdateObjectTools)
WK_ON_UPDATE_COMMAND_UI_RANGE(289, 289, OnUpdateObjectTools)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FREESHAPE_INSERT_POINT, ID_FREESHAPE_INSERT_POINT,
                              OnUpdateObjectTools)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FREESHAPE_START_NEW_SHAPE, ID_FREESHAPE_START_NEW_PATH,
                              OnUpdateObjectTools)
WK_END_MESSAGE_MAP()

LRESULT CSceneDlg::OnRepaintMsg(WPARAM, LPARAM) {
    // RDW_UPDATENOW makes the window and its children paint before the call returns, so a sender
    // of this message finds the picture up to date.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return 0;
}

LRESULT CSceneDlg::OnUpdateCommandBarsMsg(WPARAM, LPARAM) {
    m_Main->UpdateCommandBars();
    return 0;
}

LRESULT CSceneDlg::OnSetMessageString(WPARAM w, LPARAM l) {
    m_Main->OnSetMessageString(w, l);
    return 0;
}

// Playback and a running tracking block editing alike. The command-state handlers ask here, so
// that both grey out the same commands.
bool CSceneDlg::Busy() const {
    return IsPlaying() || m_pContext->TrackingRunning.load();
}

project::CProject* CSceneDlg::Project() const {
    return m_pContext->CurrentProject;
}

// The context holds the scene through its general interface. A scene that is not a CSceneSettings
// gives null here, and SceneOpen then treats it as not open.
project::CSceneSettings* CSceneDlg::Scene() const {
    return dynamic_cast<project::CSceneSettings*>(m_pContext->CurrentScene);
}

bool CSceneDlg::SceneOpen() const {
    return Scene() != nullptr;
}

std::vector<CBaseObject*> CSceneDlg::SelectedObjects() const {
    std::vector<CBaseObject*> out;
    m_Collectors.CollectSelectedObjects(out, false);
    return out;
}

// The canvas is a window of its own inside the view, so both are switched. Each is tested first
// because this can be called before they exist.
void CSceneDlg::EnableControls(bool enable, bool includeTimeline) {
    m_Main->EnableEditor(enable, includeTimeline);
    if (m_EditorView.IsWindow())
        m_EditorView.EnableWindow(enable);
    if (m_View.IsWindow())
        m_View.EnableWindow(enable);
}

EnsureVisibleResult CSceneDlg::EnsureTimeVisible(void* nestedView, std::int64_t start,
                                                 std::int64_t end, std::int64_t time) {
    // The time is counted from the start of the view's level. Adding the level's offset puts it on
    // the same scale as the first visible frame before the range is worked out.
    const std::int64_t base = time + m_Timeline->GetLevelOffset(nestedView);
    EnsureVisibleResult r =
        EnsureTimeInRange(base, start, end, m_Timeline->GetFirstVisibleFrame(nestedView));
    // The timeline is told just when the range really moved, so a time already in view does not
    // make it scroll.
    if (r.scrolled)
        m_Timeline->SetVisibleRange(nestedView, r.start, r.end);
    return r;
}

// ---- layout and zoom ----------------------------------------------------------------------------

void CSceneDlg::OnSize(UINT type, int cx, int cy) {
    // The bars come first because laying them out also sizes the canvas, and the fits below
    // measure the canvas.
    RepositionCommandBars();
    Dialog::OnSize(type, cx, cy);
    if (!m_View.IsWindow())
        return;
    // In fit mode each new size is fitted again, whatever zoom is stored for the project.
    if (settings::GetAppParams().ZoomFitToScreen) {
        ApplyZoom(0);
        return;
    }
    project::CProject* project = Project();
    const auto& zooms = ProjectZooms();
    // A project without an entry is left alone here. ApplySceneZoom makes the entry, with -1 when
    // the window was not on screen at that moment.
    const auto it = project ? zooms.find(project) : zooms.end();
    if (it == zooms.end() || cx <= 0 || cy <= 0)
        return;
    // The fit waits for a size; while the zoom shown is still the fit (the editor page goes on
    // laying its panes out after the first size), it follows the canvas's size.
    if (it->second < 0)
        ApplySceneZoom(false);
    else if (m_nZoom == it->second && SceneOpen())
        ApplySceneZoom(true);
}

// Moving the bars and the view can cause size messages that lead back here, so the flag keeps a
// layout from starting inside another. A minimised or empty window is skipped, since its size
// would squeeze the canvas to nothing.
void CSceneDlg::RepositionCommandBars() {
    if (m_bInLayout || !m_bBarsReady || !IsWindow() || IsIconic())
        return;
    RECT client{};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    m_bInLayout = true;
    LayoutBars();
    m_bInLayout = false;
}

// Runs four times a second from the bars' timer, so it compares before it sets and repaints just
// the strips on which something changed. Hidden bars are left out.
void CSceneDlg::UpdateToolbarStates() {
    for (auto& strip : m_ToolBars) {
        CommandBar* bar = strip->GetBar();
        if (!bar->IsVisible())
            continue;
        bool changed = false;
        for (int i = 0; i < bar->GetControlCount(); ++i) {
            BarControl* c = bar->GetControl(i);
            // A slider's place and state come from elsewhere, namely from UpdateZoomControls for
            // the zoom slider.
            if (c->GetType() == ControlSlider)
                continue;
            CmdUIState ui;
            ui.m_nID = c->GetID();
            // A command that no handler answers keeps the state its control already has.
            if (!ui.DoUpdate(this, FALSE))
                continue;
            // The check mark counts just when the handler set one. Otherwise a plain button would
            // be compared with a default value and could lose its mark.
            if (c->GetEnabled() != ui.enabled ||
                (ui.checkSet && c->GetChecked() != (ui.checked != 0))) {
                c->SetEnabled(ui.enabled);
                if (ui.checkSet)
                    c->SetChecked(ui.checked != 0);
                changed = true;
            }
        }
        if (changed)
            strip->Invalidate();
    }
}

std::function<GalleryItems*(UINT)> CSceneDlg::ShapeGallerySets() {
    // The sets are looked up at the time of the call, so a gallery refreshed later finds sets the
    // main window did not have when this function was handed out.
    return [this](UINT id) { return m_Main->FindGalleryItems(id); };
}

void CSceneDlg::OnRefreshShapeGalleries(CommandBar* bar) {
    if (bar)
        RefreshShapeGalleries(*bar, ShapeGallerySets());
}

void CSceneDlg::ToggleToolbar(UINT id) {
    CommandBar* bar = m_pCommandBars ? m_pCommandBars->FindBar(id) : nullptr;
    if (!bar)
        return;
    // A bar that appears or goes changes the space left for the canvas, so the layout is done
    // again at once.
    bar->SetVisible(!bar->IsVisible());
    RepositionCommandBars();
    m_Main->UpdateCommandBars();
}

// Places the bars in two passes: the top row first, because its height decides where the left bars
// and the canvas begin. Hidden bars take no room, and their windows are hidden here too.
void CSceneDlg::LayoutBars() {
    RECT client{};
    GetClientRect(&client);
    const int t = CSceneToolBarWnd::Thickness();
    // The top bars share one row in their order; the left bar runs down below that row.
    int x = 0;
    bool anyTop = false;
    for (auto& bar : m_ToolBars) {
        CommandBar* b = bar->GetBar();
        const bool visible = b->IsVisible();
        bar->ShowWindow(visible ? SW_SHOW : SW_HIDE);
        if (!visible || b->GetDock() != BarDock::Top)
            continue;
        // Each bar starts where the one before ended: bars 200 and 300 pixels long stand at 0 and
        // 200.
        const int len = bar->GetLength();
        bar->MoveWindow(x, 0, len, t, TRUE);
        x += len;
        anyTop = true;
    }
    // Without a visible top bar the left bars and the canvas start at the upper edge.
    const int top = anyTop ? t : 0;
    int left = 0;
    for (auto& bar : m_ToolBars) {
        CommandBar* b = bar->GetBar();
        if (!b->IsVisible() || b->GetDock() != BarDock::Left)
            continue;
        // Several left bars would stand side by side, each one thickness wide. The height is kept
        // from going below zero in a very low window.
        bar->MoveWindow(left, top, t, std::max<int>(0, client.bottom - top), TRUE);
        left += t;
    }
    if (m_EditorView.IsWindow())
        m_EditorView.MoveWindow(left, top, std::max<int>(0, client.right - left),
                                std::max<int>(0, client.bottom - top), TRUE);
}

// The sign picks the mode: above zero is a percentage, zero fits the paper and below zero fits the
// content. The two fits let the canvas choose and then read the result back into m_nZoom, so that
// the label and the slider show the real value.
void CSceneDlg::ApplyZoom(int zoom) {
    if (!m_pEditor)
        return;
    if (zoom > 0) {
        m_nZoom = zoom;
        m_pEditor->SetZoom(zoom / 100.0);
    } else if (zoom == 0) {
        m_pEditor->ZoomToFit();
        // Rounded to the nearest percent: a factor of 0.666 gives 66.6 + 0.5 and so 67. The lower
        // limit of 1 keeps a tiny fit such as 0.004 from being stored as 0, which means fit when
        // passed to ApplyZoom.
        m_nZoom = std::max(1, int(m_pEditor->GetZoom() * 100 + 0.5));
    } else {
        m_pEditor->ZoomToContent();
        m_nZoom = std::max(1, int(m_pEditor->GetZoom() * 100 + 0.5));
    }
    UpdateZoomControls();
    m_Main->UpdateZoomPanes();
}

// Brings the zoom in line with the current project. The fit worked out for a project is kept and
// used again, unless the caller asks for a new one or the stored value is still -1.
void CSceneDlg::ApplySceneZoom(bool recompute) {
    project::CProject* project = Project();
    auto& zooms = ProjectZooms();
    if (project) {
        // Remembered so that OnSceneSettingsChanged can tell a new frame size from other changed
        // settings.
        m_ZoomFrame = SIZE{LONG(project->GetWidth()), LONG(project->GetHeight())};
        auto it = zooms.find(project);
        if (recompute || it == zooms.end() || it->second < 0) {
            // A window not on screen yet has no size worth fitting to: the fit waits for the
            // first size it gets while shown (the editor page lays its panes out after showing).
            RECT client{};
            if (m_View.IsWindow() && IsWindowVisible()) {
                m_View.GetClientRect(&client);
                zooms[project] = FitZoomPercent(client.right, client.bottom, project->GetWidth(),
                                                project->GetHeight());
            } else {
                // Marks the fit as still owed. OnSize sees the negative value and calls back here
                // when the window gets a size.
                zooms[project] = -1;
            }
        }
        // A fit that is still owed leaves the zoom as it was.
        if (zooms[project] > 0)
            m_nZoom = zooms[project];
    }
    if (!m_pEditor)
        return;
    // In fit mode the canvas fits itself, and the stored percentage is not used. Without a scene
    // the canvas goes to its natural size, but m_nZoom keeps its value for the next scene.
    if (SceneOpen())
        ApplyZoom(settings::GetAppParams().ZoomFitToScreen ? 0 : m_nZoom);
    else
        m_pEditor->SetZoom(1.0);
}

// Shows m_nZoom and the fit option on the zoom controls of all bars, so it has to follow each
// change of either. It changes the controls and not the zoom.
void CSceneDlg::UpdateZoomControls() {
    if (!m_pCommandBars)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%i%%", m_nZoom);
    const bool fit = settings::GetAppParams().ZoomFitToScreen != 0;
    bool repainted = false;
    for (int i = m_pCommandBars->GetCount() - 1; i >= 0; --i) {
        CommandBar* bar = m_pCommandBars->GetAt(i);
        for (int j = 0; j < bar->GetControlCount(); ++j) {
            BarControl* c = bar->GetControl(j);
            if (c->GetID() == kZoomToScreen)
                c->SetChecked(fit);
            else if (c->GetID() == kZoomSlider)
                c->SetPos(ZoomPercentToSliderPos(m_nZoom));
            else if (c->GetID() == kZoomLabel) {
                c->SetCaption(text);
                // Just the first label found redraws its bar directly. The strips are all
                // invalidated below in any case.
                if (!repainted)
                    bar->Redraw();
                repainted = true;
            }
        }
        if (CSceneToolBarWnd* w = GetToolBarWnd(bar->GetBarID()))
            w->Invalidate();
    }
}

void CSceneDlg::OnUpdateZoomLabel(CmdUI* ui) {
    // Stricter than the other zoom commands: the label is also disabled while the main window
    // reports itself busy.
    ui->Enable(!Busy() && !m_Main->IsBusy());
}

void CSceneDlg::OnUpdateZoomCommand(CmdUI* ui) {
    ui->Enable(!Busy());
    if (ui->m_nID == kZoomToScreen)
        ui->SetCheck(settings::GetAppParams().ZoomFitToScreen ? 1 : 0);
}

void CSceneDlg::OnUpdateChartCommand(CmdUI* ui) {
    // Disabled in three cases: the main window is busy, the canvas has no window, or the canvas
    // does not handle the command. Otherwise the canvas has already set the state itself.
    if (m_Main->IsBusy() || !GetCanvasView().IsWindow() ||
        !GetCanvasView().UpdateCommand(ui, false))
        ui->Enable(FALSE);
}

void CSceneDlg::OnZoomToScreen() {
    auto& p = settings::GetAppParams();
    // Switching the option off changes no zoom: the percentage of the last fit stays as a fixed
    // one.
    p.ZoomFitToScreen = p.ZoomFitToScreen ? 0 : 1;
    if (p.ZoomFitToScreen) {
        ApplyZoom(0);
    } else {
        // ApplyZoom refreshes the panes and the controls in the other branch; without it both have
        // to be done here.
        m_Main->UpdateZoomPanes();
        UpdateZoomControls();
    }
    m_Main->UpdateCommandBars();
    SaveSetting(p.ZoomFitToScreen);
}

// Opens the zoom menu at the mouse. TPM_RETURNCMD makes the call return the chosen id and send no
// command, so the choice is handed on from here; 0 means the menu was closed without one.
void CSceneDlg::OnZoom100() {
    if (!m_pCommandBars)
        return;
    std::unique_ptr<Menu> menu = m_pCommandBars->LoadMenuFor(kZoomLabel);
    Menu* items = menu ? menu->GetSubMenu(0) : nullptr;
    if (!items)
        return;
    CommandBar popup(m_pCommandBars, 0, "100%");
    popup.LoadMenu(*items);
    App* app = App::Get();
    const POINT at = app ? app->m_CursorPos : POINT{};
    if (const UINT id = m_pCommandBars->TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y))
        ChooseZoomMenuItem(id);
}

void CSceneDlg::OnZoomMenu(UINT id) {
    ChooseZoomMenuItem(id);
}

void CSceneDlg::ChooseZoomMenuItem(UINT id) {
    int zoom = 0;
    // The command range also covers ids that are no zoom entry, and those end here.
    if (!ZoomOfMenuItem(id, zoom))
        return;
    // Choosing the percentage already in use changes nothing. Values of zero and below always go
    // on, because a fit can give another result each time.
    if (zoom > 0 && zoom == m_nZoom)
        return;
    auto& p = settings::GetAppParams();
    // Choosing a zoom ends the fit mode, or the next size message would fit the canvas again and
    // lose the choice. The option is saved just when it really changed.
    if (p.ZoomFitToScreen) {
        p.ZoomFitToScreen = 0;
        SaveSetting(p.ZoomFitToScreen);
    }
    ApplyZoom(zoom);
}

void CSceneDlg::OnZoomSliderNotify(NMHDR* hdr, LRESULT* result) {
    // The scroll code follows the header.
    OnZoomSlider(hdr ? reinterpret_cast<const NMBARSCROLL*>(hdr)->nSBCode : -1);
    // The caller may pass no result; zero is given back where there is one.
    if (result)
        *result = 0;
}

void CSceneDlg::OnZoomSlider(int code) {
    // If no bar has the slider, the position that matches the present zoom is used, so a line or
    // page step still starts from the right place.
    BarControl* slider = m_pCommandBars ? m_pCommandBars->FindControl(kZoomSlider) : nullptr;
    OnZoomSlider(code, slider ? slider->GetPos() : ZoomPercentToSliderPos(m_nZoom));
}

void CSceneDlg::OnZoomSlider(int code, int position) {
    const int zoom = ZoomAfterSliderScroll(code, m_nZoom, position);
    // A scroll that does not change the zoom also leaves the fit mode on.
    if (zoom == m_nZoom)
        return;
    auto& p = settings::GetAppParams();
    if (p.ZoomFitToScreen) {
        p.ZoomFitToScreen = 0;
        SaveSetting(p.ZoomFitToScreen);
    }
    ApplyZoom(zoom);
}

void CSceneDlg::OnUpdateCustomize(CmdUI* ui) {
    ui->Enable(!IsPlaying() && !m_Main->IsExportMode() && !m_pContext->TrackingRunning.load());
}

void CSceneDlg::OnCustomizeToolbars() {
    if (!m_pCommandBars)
        return;
    // The dialog changes the bars while it is open, so their lengths and visibility can differ
    // when it returns. The layout and the repainting below catch up with that.
    CSceneCustomizeDlg dlg(*m_pCommandBars, this);
    dlg.DoModal();
    RepositionCommandBars();
    for (auto& bar : m_ToolBars)
        bar->Invalidate();
    // The user may have shown zoom controls.
    UpdateZoomControls();
}

// ---- deferred seek ----------------------------------------------------------------------------

void CSceneDlg::SetPendingSeek(int frame) {
    // The flag, the frame and the timer mark belong together, and the methods that change them
    // hold this lock.
    std::lock_guard lock(m_SeekLock);
    // A negative frame takes back a waiting seek. A timer already running then finds nothing to
    // do.
    m_bSeekPending = frame >= 0;
    m_nPendingFrame = frame;
    // A running timer is not started again, so several calls in a row end in one seek to the last
    // frame given.
    if (m_bSeekPending && IsWindow() && !m_SeekTimer) {
        // Timer 0 answers its own id: the member only records that it runs.
        SetTimer(kSeekTimerId, 250);
        m_SeekTimer = 1;
    }
}

// The frames the player has shown in its session; -1 when it does not count them.
static std::int64_t ShownFrames(IScenePlayer* player) {
    // The late and dropped counts are required by the call but not used.
    std::int64_t shown = 0, late = 0, dropped = 0;
    return player && player->GetFrameCounts(shown, late, dropped) ? shown : -1;
}

// Seeks to the timeline's cursor while it is dragged. The first position goes out at once; the
// following ones wait in m_nPendingFrame, each replacing the one before, until ScrubTick lets the
// latest go.
void CSceneDlg::ScrubToTimelineCursor() {
    if (!m_Player || !IsPlaying())
        return;
    project::CSceneSettings* scene = Scene();
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    // The cursor counts from the opened level, while the player counts from the scene's start.
    // With the cursor at 40, a level offset of 10 and an opened object that starts at 100, the
    // frame is 40 + 100 - 10 = 130. The value is limited while it is still 64 bits wide, so that
    // it cannot overflow the int.
    const std::int64_t activeStart = container ? container->GetActiveObjectStart() : 0;
    const int frame = int(std::clamp<std::int64_t>(m_Timeline->GetCursorFrame() + activeStart -
                                                       m_Timeline->GetLevelOffset(nullptr),
                                                   0, std::numeric_limits<int>::max()));
    std::lock_guard lock(m_SeekLock);
    if (m_SeekTimer) {
        // A seek went out a moment ago, or one waits: this position replaces the waiting one.
        m_bSeekPending = true;
        m_nPendingFrame = frame;
        return;
    }
    if (IsWindow()) {
        // The timer is started before the seek, so that positions arriving from now on are
        // collected. Without a window there is no timer, and each position is sought directly.
        SetTimer(kSeekTimerId, kScrubPeriodMs);
        m_SeekTimer = 1;
        m_bScrubbing = true;
    }
    // This position goes out now, so whatever waited before is dropped and the count of ticks
    // starts afresh.
    m_bSeekPending = false;
    m_nPendingFrame = -1;
    m_ScrubShown = -1;
    m_nScrubTicks = 0;
    const project::CProject* project = Project();
    const double rate = project ? project->GetFrameRate() : 0.0;
    if (rate > 0)
        ScrubSeek(frame, rate);
}

void CSceneDlg::ScrubSeek(int frame, double rate) {
    // Both callers hold the lock and have made sure that the rate is above zero. Frame 50 at 25
    // frames a second becomes 2000 ms.
    m_Player->Seek(frame * 1000.0 / rate);
    // The count is read after the seek: the program's player counts the frames of each seek
    // afresh. A paused player has shown the seek's frame before the seek returns (and counts
    // none while paused).
    if (m_Player->GetState() != kPlayerStatePaused) {
        m_ScrubShown = ShownFrames(m_Player.get());
        return;
    }
    // With -1 the next tick takes the frame as drawn and does not wait.
    m_ScrubShown = -1;
    // Paused, the player tells no positions: the timeline's time shows that of the frame.
    project::CSceneSettings* scene = Scene();
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    // The way back from the player's frame to the cursor's count: 130 - 100 gives 30, and the
    // level offset of 10 makes it 40 again.
    const std::int64_t local = frame - (container ? container->GetActiveObjectStart() : 0);
    m_Timeline->UpdatePlaybackPosition(nullptr, local + m_Timeline->GetLevelOffset(nullptr));
    // An open key editor page is a level with an offset of its own, so it gets its own position.
    if (void* page = m_Timeline->GetKeyEditorPage())
        m_Timeline->UpdatePlaybackPosition(page, local + m_Timeline->GetLevelOffset(page));
}

// Decides at each timer tick whether to wait, to send the latest position or to stop. It goes on
// past the first test when the frame of the last seek was shown, when the player does not count
// frames, or when the wait has lasted long enough.
void CSceneDlg::ScrubTick() {
    std::lock_guard lock(m_SeekLock);
    const std::int64_t shown = ShownFrames(m_Player.get());
    // A seek that went out before gives up the player's read of this one: each waits for the
    // frame of the one before, so frames show while the cursor moves.
    const bool drawn = m_ScrubShown < 0 || shown != m_ScrubShown;
    // The tick is counted just while the frame is missing, because the second half of the
    // condition is not reached otherwise.
    if (!drawn && ++m_nScrubTicks < kScrubMostTicks)
        return;
    // With no newer position waiting the drag has come to rest, so the timer stops and the next
    // move starts over with a direct seek. The same happens when playback or the scene has ended.
    if (!m_bSeekPending || !m_Player || !SceneOpen() || !IsPlaying()) {
        KillTimer(kSeekTimerId);
        m_SeekTimer = 0;
        m_bScrubbing = false;
        m_bSeekPending = false;
        m_nPendingFrame = -1;
        return;
    }
    const project::CProject* project = Project();
    const double rate = project ? project->GetFrameRate() : 0.0;
    // Copied and cleared before the seek. The timer keeps running, so the next position collects
    // in the same two members.
    const int frame = m_nPendingFrame;
    m_bSeekPending = false;
    m_nPendingFrame = -1;
    m_ScrubShown = -1;
    m_nScrubTicks = 0;
    if (rate > 0)
        ScrubSeek(frame, rate);
}

void CSceneDlg::OnTimer(UINT_PTR id) {
    // Scrubbing and a single delayed seek share timer 0, and the flag tells which of them started
    // it. The scrub has to be tested first.
    if (id == kSeekTimerId && m_bScrubbing)
        ScrubTick();
    else if (id == kSeekTimerId)
        ApplyPendingSeek();
    else if (id == kBarsTimerId)
        UpdateToolbarStates();
    else if (id == kWaitTimerId)
        CheckPositionWaiters();
}

void CSceneDlg::ApplyPendingSeek() {
    std::lock_guard lock(m_SeekLock);
    if (m_SeekTimer) {
        // The delayed seek happens once, whereas the system's timer would go on firing.
        KillTimer(kSeekTimerId);
        m_SeekTimer = 0;
    }
    m_bScrubbing = false;
    if (!m_bSeekPending || !SceneOpen())
        return;
    m_bSeekPending = false;
    const project::CProject* project = Project();
    const double rate = project ? project->GetFrameRate() : 0.0;
    if (m_Player && rate > 0)
        m_Player->Seek(m_nPendingFrame * 1000.0 / rate);
    m_nPendingFrame = -1;
}

// ---- container events and the current scene --------------------------------------------------

void CSceneDlg::TimelineRefresh() {
    // Scrolling the selection into view needs both the user's option and the context's permission
    // at this moment.
    const bool ensure = settings::GetAppParams().EnsureVisibleOnOthers != 0 &&
                        m_pContext->m_ScrollTimelineToSelection;
    // The effects are rebuilt before the selection is set, so that the selection is made on the
    // rebuilt rows.
    m_Timeline->RebuildEffects(1);
    m_Timeline->SelectBlocksOfSelectedObjects(ensure);
    m_Timeline->UpdatePreviewControls();
}

void CSceneDlg::PanesRefresh() {
    m_Main->RebuildObjectsList(settings::GetAppParams().EnsureVisibleOnOthers != 0);
    m_Main->UpdatePropertiesWindow(2);
}

// Turns a container event into the refreshes it needs. Data steps such as layers, resources and
// the scene's duration come before the timeline and the panes that display them. Codes not listed
// are ignored.
void CSceneDlg::OnContainerEventEx(int code, CBaseObject* object,
                                   const std::vector<CBaseObject*>* list, std::intptr_t extra) {
    const auto& p = settings::GetAppParams();
    switch (code) {
    case 0:
    case 17:
        m_Main->UpdateCommandBars();
        break;
    case 1:
    case 13: {
        // Event 13 shares the refreshes below, but just event 1 arranges layers and looks for
        // missing resources.
        if (code == 1) {
            if (list) {
                RearrangeLayers(list);
            } else if (m_pEditor) {
                std::vector<CBaseObject*> selected;
                m_pEditor->CollectSelected(selected, false, false);
                // An empty canvas selection is passed on as null, which makes RearrangeLayers take
                // the timeline's selected layers.
                RearrangeLayers(selected.empty() ? nullptr : &selected);
            }
            m_Main->AddMissingSceneResources();
        }
        // Declared outside the test because the pointer below may refer to it until the duration
        // is updated.
        std::vector<CBaseObject*> single;
        const std::vector<CBaseObject*>* changed = list;
        if (!changed && object) {
            single.push_back(object);
            changed = &single;
        }
        m_Timeline->UpdateSceneDuration(0, changed && !changed->empty(), changed);
        TimelineRefresh();
        // A multicam clip added or taken away shows or hides the Multicam tab at once.
        m_Timeline->UpdateMulticamTab();
        PanesRefresh();
        break;
    }
    case 2:
        RearrangeLayers(list);
        m_Timeline->UpdateSceneDuration(0, true, nullptr);
        TimelineRefresh();
        m_Timeline->UpdateMulticamTab();
        m_Timeline->RefreshKeyEditorPages(false);
        PanesRefresh();
        break;
    case 3:
    case 4:
    case 20:
        // Posted and not handled here, so the selection's followers are refreshed after the code
        // that raised the event has finished. OnSceneChangedMsg does the work.
        if (IsWindow())
            PostMessage(WM_SCENE_CHANGED, WPARAM(code), 0);
        break;
    case 5: {
        std::vector<CLayerObject*> layers;
        // The selected layers are noted before the timeline is refreshed and selected again
        // afterwards, because the refresh rebuilds what the selection stands on.
        m_Timeline->GetSelectedLayers(layers);
        TimelineRefresh();
        m_Timeline->SelectLayerRows(layers);
        PanesRefresh();
        break;
    }
    case 6:
        m_Main->AddMissingSceneResources();
        m_Timeline->UpdateLevelTabs();
        m_Timeline->UpdateSceneDuration(0, false, nullptr);
        TimelineRefresh();
        m_Timeline->RefreshKeyEditorPages(true);
        m_Main->RebuildObjectsList(p.EnsureVisibleOnOthers != 0);
        m_Main->UpdatePropertiesWindow(-2);
        break;
    case 10: {
        std::vector<CBaseObject*> selected;
        if (m_pEditor)
            m_pEditor->CollectSelected(selected, false, false);
        // A single text object is opened for typing. For any other selection the timeline changes
        // its level tab, given the number of selected objects.
        if (selected.size() == 1 && selected[0]->IsClassId(kClassText))
            m_pEditor->BeginTextEditing(selected[0]);
        else
            m_Timeline->SwitchLevelTab(int(selected.size()));
        break;
    }
    case 11: {
        const bool ensure = p.EnsureVisibleOnSCSelecting != 0;
        const int selectedCount = m_pEditor ? m_pEditor->GetSelectCount() : 0;
        // The count is zero without a canvas, so the test on it also protects the calls through
        // m_pEditor here.
        if (extra == 2 && selectedCount > 0 && SceneOpen() && m_pEditor->GetContainer()) {
            std::vector<CBaseObject*> selected;
            m_pEditor->CollectSelected(selected, false, false);
            for (CBaseObject* o : selected)
                o->UpdateParentMotion(m_pEditor->GetContainer());
            m_pEditor->Repaint();
        }
        std::vector<CBaseObject*> blocks;
        m_Timeline->GetSelectedBlockObjects(blocks);
        // The canvas selection comes first. Blocks selected on the timeline are used when the
        // canvas has none, and with neither the list and the properties are left as they are.
        if (selectedCount > 0) {
            m_Main->SyncObjectsSelection(ensure);
            m_Main->UpdatePropertiesWindow(2);
        } else if (!blocks.empty()) {
            m_Timeline->SelectBlocksOfSelectedObjects(ensure);
            m_Main->SyncObjectsSelection(ensure);
            m_Main->UpdatePropertiesWindow(2);
        }
        // The ribbon's style groups and font boxes follow the selection.
        UpdateRibbonGroups(false);
        m_Main->UpdateTextStyleCombo();
        m_Main->UpdateCommandBars();
        break;
    }
    case 12:
        m_Main->UpdatePropertiesWindow(2);
        m_Main->UpdateCommandBars();
        break;
    case 14:
        m_Main->RebuildObjectsList(p.EnsureVisibleOnOthers != 0);
        break;
    case 15:
        m_Main->UpdateTextStyleCombo();
        break;
    default:
        break;
    }
}

LRESULT CSceneDlg::OnSceneChangedMsg(WPARAM code, LPARAM) {
    const bool ensure = settings::GetAppParams().EnsureVisibleOnSCSelecting != 0;
    // Runs later than the event itself, so it reads the selection as it is now. Code 3 always
    // refreshes the properties, and code 4 does so just when they show an object.
    if (code == 3 || code == 4) {
        m_Timeline->SelectBlocksOfSelectedObjects(ensure);
        m_Main->SyncObjectsSelection(ensure);
        if (code == 3) {
            m_Main->UpdatePropertiesWindow(2);
            m_Main->UpdateTextStyleCombo();
        } else if (m_Main->GetPropertiesObject()) {
            m_Main->UpdatePropertiesWindow(2);
        }
    } else if (code == 20) {
        m_Main->UpdatePropertiesWindow(2);
    }
    return 0;
}

// Follows a change of the current project or scene. The context is set first, since Project() and
// Scene() read it in all the steps after that.
void CSceneDlg::OnProjectChanged() {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    project::IProjectScene* scene = project ? project->GetCurrentScene(false).Get() : nullptr;
    // Done while the context still holds the old scene, and skipped when the scene stays the same.
    if (m_pContext->CurrentScene != scene)
        m_Main->DetachHistogramScene();
    m_pContext->SetProjectAndScene(project.Get(), scene);
    m_Timeline->ReattachScene();
    AttachCurrentScene();
    // Passing false keeps a fit already worked out for this project, so coming back to it does not
    // compute a new one.
    ApplySceneZoom(false);
}

// Makes the canvas and the tabs show the scene in the context. Without a scene the canvas goes
// back to the window's own container, and the caption falls back to "Scene".
void CSceneDlg::AttachCurrentScene() {
    std::string caption = "Scene";
    project::CSceneSettings* scene = Scene();
    if (Project() && scene) {
        caption = scene->GetDisplayName();
        CObjectsContainer* container = scene->GetContainer();
        if (container && m_pEditor) {
            // From here on the container's events come to this window.
            container->SetEventor(this);
            m_pEditor->SetContainer(container);
            // A scene without a size of its own has the project's.
            SIZE paper{scene->GetResolutionX(), scene->GetResolutionY()};
            if (paper.cx <= 0 || paper.cy <= 0)
                paper = SIZE{Project()->GetWidth(), Project()->GetHeight()};
            m_pEditor->SetPaperSize(paper);
            container->SetActiveObjectByID(-1);
        }
        UpdateCanvasColors();
    } else {
        // A project without an open scene still has a background colour, so the canvas takes that
        // one.
        DetachScene();
        if (Project())
            UpdateCanvasColors();
    }
    m_TabCaption = caption;
    m_Timeline->ResetLevelTabs(caption);
    if (m_View.IsWindow())
        m_View.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CSceneDlg::DetachScene() {
    if (m_pEditor) {
        // The window's own container takes the scene's place, so the canvas is not left without
        // one.
        m_pEditor->SetContainer(m_OwnContainer.get());
        m_pEditor->SetPaperSize(SIZE{0, 0});
        m_pEditor->StopDrawing(0);
    }
    // The tool and the context tabs belong to the scene just left, so both go back to their
    // starting state.
    m_nCurrentTool = kSelectionTool;
    m_Main->HideContextTabs();
}

// Works out the paper and grid colours. The scene's own background counts unless it uses its
// parent's, which is the project's; without a project the paper is opaque white.
void CSceneDlg::UpdateCanvasColors() {
    if (!m_pEditor)
        return;
    std::uint32_t color = 0xFFFFFF;
    int alpha = 255;
    if (project::CProject* project = Project()) {
        project::CSceneSettings* scene = Scene();
        if (scene && !scene->GetUseParentColor()) {
            color = scene->GetBackgroundColor() & 0xFFFFFF;
            // The level is a percentage and becomes a byte by whole-number division: 50 gives 50 *
            // 255 / 100 = 127.
            alpha = scene->GetTransparentLevel() * 255 / 100;
        } else {
            color = project->Values().backgroundColor & 0xFFFFFF;
            alpha = project->Values().transparentLevel * 255 / 100;
        }
    }
    // Levels outside 0 to 100 would spill into the colour bits when shifted, so the byte is
    // limited first.
    alpha = std::clamp(alpha, 0, 255);
    m_pEditor->SetPaperColor(color | std::uint32_t(alpha) << 24);
    const auto& p = settings::GetAppParams();
    if (p.DetectGridColor) {
        // The low byte is red, as in a COLORREF.
        const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF),
                  b = int((color >> 16) & 0xFF);
        // Compares the squared distances to black and to white, and the grid takes the farther of
        // the two. Grey 0x808080 gives 3 * 128 * 128 = 49152 against 3 * 127 * 127 = 48387, so it
        // is nearer to white and gets a black grid.
        const int toBlack = r * r + g * g + b * b;
        const int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
        m_pEditor->SetGridColor(toBlack < toWhite ? 0xFFFFFFFFu : 0xFF000000u);
    } else {
        m_pEditor->SetGridColor(p.GridColor);
    }
}

void CSceneDlg::OnSceneSettingsChanged(int kind) {
    if (kind == 0 || kind == 1)
        UpdateCanvasColors();
    // The timeline hears of each kind of change, while the colours above follow kinds 0 and 1
    // alone.
    m_Timeline->OnSceneChanged(kind);
    // A new frame size is fitted into the canvas at once.
    if (const project::CProject* project = Project();
        kind == 0 && project &&
        (project->GetWidth() != m_ZoomFrame.cx || project->GetHeight() != m_ZoomFrame.cy))
        ApplySceneZoom(true);
    if (m_View.IsWindow())
        m_View.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Arranges each layer touched by the listed objects once, however many of them it holds. A null
// list means the layers selected on the timeline, which is not the same as an empty list: that one
// arranges nothing.
void CSceneDlg::RearrangeLayers(const std::vector<CBaseObject*>* list) {
    CObjectsContainer* container = m_pEditor ? m_pEditor->GetContainer() : nullptr;
    if (!container)
        return;
    std::vector<CLayerObject*> layers;
    if (list) {
        for (CBaseObject* o : *list)
            if (CLayerObject* layer = container->GetLayerOfObject(o))
                if (std::find(layers.begin(), layers.end(), layer) == layers.end())
                    layers.push_back(layer);
    } else {
        m_Timeline->GetSelectedLayers(layers);
    }
    for (CLayerObject* layer : layers)
        container->ArrangeLayerObjects(layer);
}

// ---- edit, arrange and grid commands ---------------------------------------------------------

void CSceneDlg::OnUpdateEditCommand(CmdUI* ui) {
    if (Busy() || !m_pEditor) {
        ui->Enable(FALSE);
        return;
    }
    // The flips share this handler's ranges, but their state depends on the class of the selected
    // object, which the object commands work out.
    if (ui->m_nID == ID_TOOL_FLIPH || ui->m_nID == ID_TOOL_FLIPV)
        return OnUpdateObjectCommand(ui);
    m_pEditor->OnUpdateEditCommand(ui);
}

void CSceneDlg::OnEditCommand(UINT id) {
    if (!m_pEditor)
        return;
    switch (id) {
    case ID_STANDARD_UNDO:
        return OnUndo();
    case ID_STANDARD_REDO:
        return OnRedo();
    case ID_STANDARD_CUT:
        m_pEditor->Cut(1);
        break;
    case ID_STANDARD_COPY:
        m_pEditor->Copy(1);
        break;
    case ID_STANDARD_PASTE:
        m_pEditor->Paste(1);
        break;
    case ID_STANDARD_DELETE:
        m_pEditor->DeleteSelected(1);
        break;
    case ID_STANDARD_SELECTALL:
        m_pEditor->SelectAll(1);
        break;
    case ID_STANDARD_CREATESCREENSHOT:
        m_Main->CreateScreenshot(0);
        break;
    default:
        break;
    }
}

void CSceneDlg::OnUndo() {
    UndoOrRedo(false);
}

void CSceneDlg::OnRedo() {
    UndoOrRedo(true);
}

void CSceneDlg::UndoOrRedo(bool redo) {
    if (!m_pEditor)
        return;
    // A text object typed into in place undoes its typing, not the last canvas step.
    const std::vector<CBaseObject*> selected = SelectedObjects();
    if (selected.size() == 1 && selected[0]->IsClassId(kClassText) &&
        m_pEditor->IsTextEditing(selected[0])) {
        // The undo changes the text but not its drawn picture, so the cache is dropped before the
        // canvas repaints.
        m_pEditor->TextUndo(selected[0], redo);
        selected[0]->InvalidateCache();
        m_pEditor->Repaint();
    } else if (redo) {
        m_pEditor->Redo();
    } else {
        m_pEditor->Undo();
    }
    m_Main->UpdateCommandBars();
}

void CSceneDlg::OnUpdateArrangeCommand(CmdUI* ui) {
    if (Busy() || !m_pEditor)
        return ui->Enable(FALSE);
    m_pEditor->OnUpdateAlignCommands(ui);
}

// Handles three sorts of commands in one range: the align mode is a stored option, layers are
// added by the context, and the rest goes to the canvas.
void CSceneDlg::ArrangeObjects(UINT id, int origin) {
    if (!m_pEditor)
        return;
    if (id == ID_LAYOUT_ALIGN_MODE) {
        auto& p = settings::GetAppParams();
        p.AlignMode = p.AlignMode ? 0 : 1;
        SaveSetting(p.AlignMode);
        // Event 17 does no more than refresh the command bars, which is all that the changed
        // option needs.
        OnContainerEventEx(17, nullptr, nullptr, 0);
        return;
    }
    if (id == ID_ADD_LAYER || id == ID_INSERT_LAYER) {
        // Layers are added by the editor context's layer commands.
        if (m_pContext)
            m_pContext->AddLayer(id == ID_INSERT_LAYER);
        m_Main->UpdateCommandBars();
        return;
    }
    m_pEditor->Arrange(id, origin);
    // These ids change the stacking order and may move the object's block to another place on the
    // timeline, so it is scrolled into view if the option asks for it.
    if (id >= ID_LAYOUT_UP && id <= ID_LAYOUT_BOTTOM &&
        settings::GetAppParams().EnsureVisibleOnOthers) {
        const std::vector<CBaseObject*> selected = SelectedObjects();
        if (!selected.empty())
            m_Timeline->ScrollToObjectBlock(selected.front());
    }
    m_Main->UpdateCommandBars();
}

void CSceneDlg::OnUpdateGroupCommand(CmdUI* ui) {
    if (Busy() || !m_pEditor)
        return ui->Enable(FALSE);
    m_pEditor->OnUpdateGroupCommands(ui);
}

void CSceneDlg::GroupCommand(UINT id) {
    if (!m_pEditor || !m_pEditor->GetContainer())
        return;
    // Linking and grouping go through the same canvas calls, and this flag tells them apart.
    const bool linked =
        id == ID_LAYOUT_GROUPING_LINKOBJECTS || id == ID_LAYOUT_GROUPING_UNLINKOBJECTS;
    if (id == ID_LAYOUT_GROUPING_GROUPOBJECTS || id == ID_LAYOUT_GROUPING_LINKOBJECTS)
        m_pEditor->Group(linked);
    else
        m_pEditor->Ungroup(linked);
    if (linked)
        m_Timeline->RepaintRows();
    CObjectsContainer* container = m_pEditor->GetContainer();
    // Reported to the container's eventor and not directly to this window, so that whoever listens
    // to this container hears of it. A container without one is skipped.
    if (CObjectsContainerEventor* sink = container->GetEventor())
        sink->OnContainerEvent(17, nullptr, 0);
}

namespace {
// Returns the address of the field, so the same table serves for reading the check mark, for
// switching and for saving. Ids without a stored option give null.
std::int32_t* GridSetting(UINT id) {
    auto& p = settings::GetAppParams();
    switch (id) {
    case ID_PAPER_SHOW_GRID:
        return &p.ShowGrid;
    case ID_PAPER_SNAP_TO_GRID:
        return &p.SnapToGrid;
    case ID_PAPER_MARGINS:
        return &p.ShowMargin;
    case ID_PAPER_RESTRAIN:
        return &p.SnapToMargin;
    case ID_PAPER_SHOW_OBJECTALIGMENT:
        return &p.ShowObjectAligment;
    case ID_PAPER_SNAP_TO_OBJECTS:
        return &p.SnapToObjects;
    default:
        return nullptr;
    }
}
} // namespace

void CSceneDlg::OnUpdateGridCommand(CmdUI* ui) {
    if (Busy())
        return ui->Enable(FALSE);
    ui->Enable(TRUE);
    if (const std::int32_t* setting = GridSetting(ui->m_nID))
        ui->SetCheck(*setting ? 1 : 0);
}

void CSceneDlg::OnGridCommand(UINT id) {
    if (id == ID_PAPER_SETTINGS) {
        m_Main->ShowOptions(-1);
        return;
    }
    std::int32_t* setting = GridSetting(id);
    // The command ranges also take in ids that are not options, and those end here.
    if (!setting)
        return;
    *setting = *setting ? 0 : 1;
    // The option is switched and saved even without a canvas; with one, the canvas is told at once
    // as well.
    if (m_pEditor) {
        switch (id) {
        case ID_PAPER_SHOW_GRID:
            m_pEditor->SetShowGrid(*setting);
            break;
        case ID_PAPER_SNAP_TO_GRID:
            m_pEditor->SetSnapToGrid(*setting);
            break;
        case ID_PAPER_MARGINS:
            m_pEditor->SetShowMargin(*setting);
            break;
        case ID_PAPER_RESTRAIN:
            m_pEditor->SetSnapToMargin(*setting);
            break;
        case ID_PAPER_SHOW_OBJECTALIGMENT:
            m_pEditor->SetShowAlignment(*setting);
            break;
        case ID_PAPER_SNAP_TO_OBJECTS:
            m_pEditor->SetSnapToObjects(*setting);
            break;
        default:
            break;
        }
    }
    m_Main->UpdateCommandBars();
    SaveSetting(*setting);
}

void CSceneDlg::OnUpdateTimelineCommand(CmdUI* ui) {
    if (Busy())
        return ui->Enable(FALSE);
    m_Timeline->OnUpdateTimelineCommand(ui);
}

void CSceneDlg::OnTimelineCommand(UINT id) {
    m_Timeline->OnTimelineCommand(id);
}

// ---- opacity and object command state ---------------------------------------------------------

namespace {
// Bit 32 lies beyond a 32-bit integer, so the constant needs the 64-bit suffix.
constexpr std::uint64_t kKindOpacity = 1ull << 32;
constexpr std::uint64_t kKindVideoFlag = 0x20000;

// Flipping is offered for objects with the flag and also for the listed classes, which may lack
// it.
bool Flippable(const CBaseObject* o) {
    static constexpr int kClasses[] = {31, 35, 36, 38, 44, 2, 39};
    return o->HasKindFlag(kKindVideoFlag) || std::find(std::begin(kClasses), std::end(kClasses),
                                                       o->GetClassId()) != std::end(kClasses);
}

std::string PercentCaption(int percent) {
    // A negative percentage means no value to show and is used for the disabled slider.
    return percent < 0 ? "-" : std::to_string(percent) + "%";
}
} // namespace

bool CSceneDlg::LayerRowsSelected() const {
    // The timeline works with layers and its layer rows (not blocks) hold the selection.
    return m_Timeline->IsLayerMode() && m_pContext && m_pContext->TimelineLayerRows != 0;
}

// Applies a slider value from 0 to 100 either to the selected layers or to one selected object.
// The stored opacity is in tenths of a percent, so 35 becomes 350.
void CSceneDlg::OnOpacityChanged(int value) {
    if (!SceneOpen() || !m_pEditor)
        return;
    value = std::clamp(value, 0, 100);
    if (LayerRowsSelected()) {
        std::vector<CLayerObject*> layers;
        m_Timeline->GetSelectedLayers(layers);
        for (CLayerObject* layer : layers) {
            // One undo step covers a whole drag: the latch is set at the first change and cleared
            // when OnUpdateObjectCommand next works out the slider's state.
            if (!m_bOpacityLatch) {
                m_bOpacityLatch = true;
                m_pEditor->PushUndo("", nullptr);
            }
            BlendingSettings b = layer->GetOwnBlending();
            b.Opacity = value * 10;
            layer->SetOwnBlending(b);
            layer->InvalidateCache(true);
        }
        m_Opacity.position = value;
        m_Opacity.caption = PercentCaption(value);
        m_pEditor->Repaint();
        m_Main->UpdateCommandBars();
        return;
    }
    const std::vector<CBaseObject*> selected = SelectedObjects();
    // Several objects may have different opacities, so the slider works on one alone;
    // OnUpdateObjectCommand disables it for more.
    if (selected.size() != 1)
        return;
    CBaseObject* object = selected[0];
    if (!m_bOpacityLatch) {
        m_bOpacityLatch = true;
        m_pEditor->PushUndo("Undo object opacity", object);
    }
    BlendingSettings b = object->GetOwnBlending();
    b.Opacity = value * 10;
    // Mode 102 takes the blending from the layer. Once the object gets an opacity of its own it
    // needs a mode of its own too, so the layer's present mode is copied, or 100 without a layer.
    const bool fromLayer = b.Mode == 102;
    if (fromLayer) {
        LayerRef layer = object->GetLayerObject();
        b.Mode = layer ? layer->GetOwnBlending().Mode : 100;
    }
    object->SetOwnBlending(b);
    object->InvalidateFromHere();
    // The properties window may show another object, whose values must not be overwritten.
    if (m_Main->GetPropertiesObject() == object) {
        m_Main->SetPropertyItem("Opacity", value);
        if (fromLayer) {
            m_Main->SetPropertyItem("Composition mode", b.Mode);
            // The mask settings can be edited in mode 101 alone, so they follow the mode just
            // copied from the layer.
            m_Main->SetPropertyReadOnly("Invert mask", b.Mode != 101);
            m_Main->SetPropertyReadOnly("Mode", b.Mode != 101);
            m_Main->SetPropertyReadOnly("Use alfa channel", !(b.Mode == 101 && b.MaskingMode != 4));
            m_Main->SetPropertyReadOnly("Opacity", b.Mode == 102);
        }
    }
    m_Opacity.position = value;
    m_Opacity.caption = PercentCaption(value);
    m_pEditor->Repaint();
    m_Main->UpdateCommandBars();
}

// Sets the state of the object commands from the selection. The order of the tests matters: a busy
// window first, then selected layer rows, then no scene, then one object and at last several.
void CSceneDlg::OnUpdateObjectCommand(CmdUI* ui) {
    const UINT id = ui->m_nID;
    // Keeps the slider's stored state and the command's state together. A disabled slider gets the
    // caption "-" whatever position it is given.
    auto slider = [&](int position, bool enabled) {
        m_Opacity.position = position;
        m_Opacity.caption = PercentCaption(enabled ? position : -1);
        m_Opacity.enabled = enabled;
        ui->Enable(enabled);
    };
    if (Busy())
        return ui->Enable(FALSE);
    if (LayerRowsSelected() && (id == ID_MORETOOLS || id == ID_OPACITY_SLIDER)) {
        if (id == ID_MORETOOLS)
            return ui->Enable(TRUE);
        // Working out the slider's state ends the drag before it, so the next change records a new
        // undo step.
        m_bOpacityLatch = false;
        std::vector<CLayerObject*> layers;
        m_Timeline->GetSelectedLayers(layers);
        bool movement = false;
        if (layers.size() == 1) {
            // A layer that holds a child of class 1002 to 1004 has its opacity slider disabled.
            for (const auto& c : layers[0]->GetChildren().GetObjects())
                if (c)
                    movement = movement || (c->GetClassId() >= 1002 && c->GetClassId() <= 1004);
        }
        if (layers.size() == 1 && !movement)
            slider(layers[0]->GetOwnBlending().Opacity / 10, true);
        else
            slider(100, false);
        return;
    }
    if (!SceneOpen())
        return ui->Enable(FALSE);
    ObjectSmallVector<16> selected;
    m_Collectors.GetSelectedObjects(selected, false);
    const CObjectsContainer* container = m_pEditor ? m_pEditor->GetContainer() : nullptr;
    const CBaseObject* opened = container ? container->GetActiveObject() : nullptr;
    auto cuttable = [&](const CBaseObject* o, bool kindFlag) {
        // The object that is opened itself cannot be cut from within. The extra flag is accepted
        // for a single object but not in a selection of several.
        return o != opened && (o->HasKindFlag(kKindVideoFlag) || o->IsClassId(32) ||
                               (kindFlag && o->HasKindFlag(0x40000)));
    };
    const bool flipId =
        id == ID_TOOL_FLIPH || id == ID_TOOL_FLIPV || id == ID_ROTATERIGHT || id == ID_ROTATELEFT;
    // Judged by the first selected object alone. The test for an empty selection has to stay in
    // front of the access to it.
    if (id == ID_MORETOOLS)
        return ui->Enable(!selected.empty() && selected[0]->HasKindFlag(1) &&
                          !selected[0]->IsClassId(1002));
    if (selected.size() == 1) {
        const CBaseObject* o = selected[0];
        if (flipId)
            return ui->Enable(Flippable(o));
        if ((id >= ID_CUTTINGANDSPLITTING && id <= ID_SPLITTING) ||
            (id >= ID_CUTTING_START && id <= ID_CUT_OUT_CONTENT))
            return ui->Enable(cuttable(o, true));
        if (id == ID_OPACITY_SLIDER) {
            m_bOpacityLatch = false;
            // The stored tenths become percent again: 850 is shown as 85.
            if (o->HasKindFlag(kKindOpacity))
                slider(o->GetOwnBlending().Opacity / 10, true);
            else
                slider(100, false);
            return;
        }
        return ui->Enable(FALSE);
    }
    if (selected.size() > 1) {
        // With several objects one suitable object is enough to enable the command.
        if (flipId)
            return ui->Enable(std::any_of(selected.begin(), selected.end(), Flippable));
        // Names two ids where the test for a single object takes a whole range, so ids between
        // them stay disabled for several objects.
        if (id == ID_CUTTING || id == ID_SPLITTING ||
            (id >= ID_CUTTING_START && id <= ID_CUT_OUT_CONTENT))
            return ui->Enable(
                std::any_of(selected.begin(), selected.end(),
                            [&](const CBaseObject* o) { return cuttable(o, false); }));
        if (id == ID_OPACITY_SLIDER)
            return slider(100, false);
    }
    // Reached by several selected objects with a command not handled above, and by an empty
    // selection.
    ui->Enable(FALSE);
}

// ---- ribbon context ---------------------------------------------------------------------------

void CSceneDlg::UpdateRibbonGroups(bool contextTabs) {
    // Shape galleries made before the main window had its sets take them now.
    for (int i = 0; m_pCommandBars && i < m_pCommandBars->GetCount(); ++i)
        OnRefreshShapeGalleries(m_pCommandBars->GetAt(i));
    int context = 0;
    // The object being drawn comes first, because the style chosen now is meant for it. After it
    // come the timeline's selection and then the canvas's.
    CBaseObject* reference =
        m_pEditor && m_pEditor->IsDrawingObject() ? m_pEditor->GetDrawnObject() : nullptr;
    if (!reference)
        reference = m_Timeline->GetFirstSelectedObject();
    // An object selected on the canvas alone (its block not selected on the timeline) gives the
    // context too.
    if (!reference)
        if (const std::vector<CBaseObject*> selection = SelectedObjects(); !selection.empty())
            reference = selection.front();
    context = ColorContextOf(reference);
    static constexpr std::pair<RibbonGroup, int> kGroups[] = {
        {RibbonGroup::LineStyle, 1},    {RibbonGroup::RectangleStyle, 2},
        {RibbonGroup::EllipseStyle, 3}, {RibbonGroup::Font, 4},
        {RibbonGroup::Paragraph, 4},    {RibbonGroup::TooltipStyle, 5}};
    // A group is shown when its number equals the context, so Font and Paragraph, which share 4,
    // come and go together.
    for (const auto& [group, groupContext] : kGroups)
        m_Main->ShowRibbonGroup(group, groupContext == context);
    const std::vector<CBaseObject*> selected = SelectedObjects();
    const bool quick = std::any_of(selected.begin(), selected.end(), [](const CBaseObject* o) {
        return o->HasKindFlag(kKindQuickStyle);
    });
    // Changed after the loop above on purpose: the groups still follow the object's own context,
    // while the colour pickers get 7.
    if (quick)
        context = 7;
    m_Main->ShowRibbonGroup(RibbonGroup::QuickStyle, selected.empty() || quick);
    m_Main->SetColorContext(context);
    if (contextTabs && !m_Main->IsMoveMapEditing()) {
        // The first call tells whether it has just chosen its tab. The second call needs to know,
        // or hiding its own tab would switch back to the default one.
        const bool first = UpdateContextTab(selected, 13, false);
        UpdateContextTab(selected, 41, first);
    }
    m_Main->UpdateCommandBars();
}

namespace {
constexpr int kClassServicePoint = 101;

// A service point's object: the one holding it, else the one its owner id names.
const CBaseObject* ServicePointObject(const CBaseObject* point, CObjectsContainer* container) {
    // A point held by an object needs no search. The owner id is a fallback and can be looked up
    // just with a container.
    if (const CBaseObject* held = point->GetParentObject())
        return held;
    const auto* data = dynamic_cast<const CServicePointData*>(point);
    return data && container ? container->FindObjectByID(data->m_OwnerId) : nullptr;
}
} // namespace

// Shows or hides the context tab of one class and returns true just when it also brought that tab
// to the front. A service point counts as its owner, so working on the points keeps the owner's
// tab in place.
bool CSceneDlg::UpdateContextTab(const std::vector<CBaseObject*>& selection, int classId,
                                 bool activated) {
    const bool preCheck =
        std::any_of(selection.begin(), selection.end(), [&](const CBaseObject* o) {
            return o->IsClassId(classId) || o->IsClassId(kClassServicePoint);
        });
    // Without an open scene the quick test has to do. With one, it is replaced by the full test,
    // which looks up the owners of service points and the opened object.
    bool applies = preCheck;
    if (SceneOpen()) {
        CObjectsContainer* container = m_pEditor ? m_pEditor->GetContainer() : nullptr;
        auto hasClass = [&](const CBaseObject* o) {
            if (!o)
                return false;
            if (o->IsClassId(classId))
                return true;
            const CBaseObject* owner =
                o->IsClassId(kClassServicePoint) ? ServicePointObject(o, container) : nullptr;
            return owner && owner->IsClassId(classId);
        };
        applies = std::any_of(selection.begin(), selection.end(), hasClass) ||
                  (container && hasClass(container->GetActiveObject()));
    }
    if (applies) {
        if (!m_Main->IsContextTabVisible(classId))
            m_Main->SetContextTabVisible(classId, true);
        // The tab comes to the front for a single selected object. If several are selected, or
        // just the opened object fits, it is shown without taking the user away from the present
        // tab.
        if (selection.size() == 1 && preCheck) {
            m_Main->SelectContextTab(classId);
            return true;
        }
        return false;
    }
    // The default tab is chosen before the visible one is hidden, so the ribbon is not left on a
    // tab that is gone.
    if (m_Main->IsContextTabVisible(classId) && !activated)
        m_Main->SelectDefaultTab();
    m_Main->SetContextTabVisible(classId, false);
    return false;
}

void CSceneDlg::ApplyRibbonStyle(int flags) {
    std::vector<CBaseObject*> targets;
    // The tool's prototype stays after an object is drawn: only one being drawn is the target.
    if (CBaseObject* drawn =
            m_pEditor && m_pEditor->IsDrawingObject() ? m_pEditor->GetDrawnObject() : nullptr) {
        targets.push_back(drawn);
        // An object still being drawn takes all parts of the style, whatever was asked for, and -1
        // also skips the undo step below.
        flags = -1;
    } else {
        m_Collectors.GetSelectedBlockObjectsVector(targets);
    }
    // The entry is read first: recording the undo step refreshes the ribbon, whose colour
    // pickers take the selection's colours back into the style tables.
    RibbonStyleEntry none;
    RibbonStyleEntry* entry = m_Main->GetStyleEntry(m_Main->GetColorContext());
    // A style change is one step to undo.
    if (flags != -1 && m_pEditor && !targets.empty())
        m_pEditor->PushUndo("", nullptr);
    const int treated = ApplyRibbonStyleTo(targets, flags, entry ? *entry : none);
    // The properties are refreshed when an object really took the style and the window is showing
    // one.
    if (treated > 0 && m_Main->GetPropertiesObject())
        m_Main->UpdatePropertiesWindow(2);
    if (m_pEditor)
        m_pEditor->Repaint();
}

// ---- the program's scene window ---------------------------------------------------------------

namespace {
// Owns the program's one scene window, which lives until DestroySceneDlg or the end of the
// program.
std::unique_ptr<CSceneDlg>& TheSceneDlg() {
    static std::unique_ptr<CSceneDlg> dlg;
    return dlg;
}
} // namespace

void CSceneMainWindowLink::UpdateCommandBars() {
    // The context may hold no main window, or one whose system window is gone; nothing is sent
    // then. The message is posted, so the bars are updated after the present work.
    auto* main = dynamic_cast<Wnd*>(editor::GetEditorContext().MainWindow);
    if (main && main->IsWindow())
        main->PostMessage(WM_SCENE_CHANGED, 0, 0);
}

CSceneDlg* GetSceneDlg() {
    return TheSceneDlg().get();
}

// Makes the window object at the first call and returns the same one afterwards, when the argument
// is no longer used. The system window comes later, from CreateSceneWindowIn.
CSceneDlg* CreateSceneDlg(ISceneMainWindow* main) {
    if (!TheSceneDlg())
        TheSceneDlg() = std::make_unique<CSceneDlg>(main);
    editor::GetEditorContext().SceneWindow = TheSceneDlg().get();
    return TheSceneDlg().get();
}

void DestroySceneDlg() {
    TheSceneDlg().reset();
}

// Needs CreateSceneDlg to have been called first, and returns null otherwise. A window that
// already exists is returned as it is, without moving it to the page given.
CSceneDlg* CreateSceneWindowIn(Dialog* page) {
    CSceneDlg* dlg = GetSceneDlg();
    if (!dlg || !page)
        return nullptr;
    if (dlg->IsWindow())
        return dlg;
    if (!dlg->Create(IDD_SCENE_WINDOW, page))
        return nullptr;
    // Gives the child the template's id as its control id, by which the page can find it.
    dlg->SetDlgCtrlID(IDD_SCENE_WINDOW);
    return dlg;
}

} // namespace qc::ui
