/*
 * Runs the timeline window and, in its other mode, the key editor: it turns the current scene into
 * tabs, rows, blocks and markers, and carries cursor, zoom and work-area changes back to the
 * scene. Window messages enter through WindowProc, the controls' notices through OnNotify. The
 * track control counts frames from the start of the opened level while the scene counts absolute
 * frames, so handlers convert with GetOpenedLevelStart. Cursor seeks, block changes and duration
 * edits can wait on timers; OnTimer and FlushDeferredActions carry them out under the mutex that
 * SetCursorPosition also takes.
 */
#include "ui/timeline/TimeLineManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <system_error>
#include <utility>

#include "audio/reader/WaveformCache.h"
#include "base/appbase/ApplicationBase.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/MarkerObject.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/core/ReportHeader.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/WindowState.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/VolumeBars.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/ProgramImages.h"
#include "ui/panes/KeyEditorWelcomePane.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/SceneTimelineLink.h"
#include "ui/timeline/TimeCodeMaskEdit.h"
#include "ui/timelinecore/MixZones.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackMarker.h"
#include "ui/timelinecore/TimelineFinders.h"

namespace qc::timeline {

using namespace wk;

namespace {

// Stands for "no earlier object in the row" when a block is told where its predecessor ends.
// Taking the maximum of it and a real end time always yields the real one.
constexpr int kMinFrame = INT_MIN;
// An object with this kind flag, lying directly in the opened level, gets its layer pinned as the
// first row by RebuildEffects.
constexpr std::uint64_t kMovementFlag = 0x4000;
// SetNextLevelTab offers a further tab just for objects that carry this kind flag.
constexpr std::uint64_t kOpenableFlag = 4;
constexpr int kMenuBarHeight = 20;
constexpr int kTabStripHeight = 24;
constexpr UINT kMsgPopMessageString = 0x0375;
constexpr UINT kQuickStylesId = ui::ID_QUICKSTYLES_TOOL;

// The function names the manager's log lines carry.
void LogAt(int level, const char* function, const std::string& text) {
    ::qc::log::WriteText(::qc::log::Level(level), __FILE__, __LINE__, function, text);
}

// The layout is stored per mode and per id, so a timeline with id 2 uses "TimeLineCommandBars_2".
// OnInitDialog remembers the language it loaded with in m_nBarsLayoutId, and the saves use that
// value, so a layout goes back under the key it came from even if the language has changed
// meanwhile.
std::string BarsKey(bool timeline, int id) {
    char key[64];
    std::snprintf(key, sizeof key, timeline ? "TimeLineCommandBars_%i" : "KeyEditorCommandBars_%i",
                  id);
    return key;
}

int CurrentLanguage() {
    auto* app = base::CApplicationBase::GetInstance();
    return app ? app->GetCurrentLanguage() : 0;
}

// Gives the rows their marker colours. It holds a source of the model instead of a scene pointer,
// so a row that outlives a change of scene asks the current scene for its colour.
class ScenePalette : public IMarkerPalette {
public:
    explicit ScenePalette(std::function<TimelineModel()> source) : m_Source(std::move(source)) {}
    std::uint32_t GetMarkerColor(int index) const override {
        const TimelineModel m = m_Source();
        // A scene is asked for indices 0 to 7 only; another index, or no scene, answers colour 0.
        if (!m.scene || index < 0 || index > 7)
            return 0;
        return m.scene->GetMarkerColor(index);
    }

private:
    std::function<TimelineModel()> m_Source;
};

// CreateManager calls this before each Create, which looks the dialog up by its template id. The
// once flag lets both kinds of manager share the one registered template.
void RegisterManagerTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        DialogTemplate t;
        t.id = kTimelineTemplateId;
        t.size = SIZE{407, 194};
        t.style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        RegisterDialogTemplate(t);
    });
}

// The absolute start of an object (0 for none), clamped to int.
int AbsoluteStart(const CBaseObject* object) {
    if (!object)
        return 0;
    const std::int64_t s = object->GetAbsoluteStartTime();
    // Without the clamp a start of 3000000000 would narrow to -1294967296 and put the level before
    // the scene; clamped, it becomes 2147483647.
    return int(std::clamp<std::int64_t>(s, INT_MIN, INT_MAX));
}

} // namespace

// ---- ports' defaults ----------------------------------------------------------------------------

void ISceneWindowPort::UnselectAll(CObjectsContainer* container) {
    // These defaults work on the container directly and do nothing without one, so the result of
    // GetContainer can be handed to them untested.
    if (container)
        container->UnselectAll();
}

void ISceneWindowPort::SelectObject(CObjectsContainer* container, CBaseObject* object) {
    if (container && object)
        container->Select(object, 1);
}

void ISceneWindowPort::PushUndo(CObjectsContainer* container,
                                const std::optional<CUndoInfo>& description) {
    if (container)
        container->Snapshot(description);
}

INT_PTR IMainWindowPort::MessageBoxId(unsigned id, unsigned flags) {
    return ui::MessageBoxId(id, flags);
}

INT_PTR IMainWindowPort::MessageKey(const char* key, unsigned flags) {
    return ui::MessageBoxKey(key, flags);
}

// The last entry of the selection counts. If that entry is not a CBaseObject the answer is null;
// earlier entries are not tried instead.
CBaseObject* ISceneWindowPort::GetLastSelectedObject(CObjectsContainer* container) {
    if (!container || container->GetSelectedCount() == 0)
        return nullptr;
    return dynamic_cast<CBaseObject*>(container->GetSelectedAt(container->GetSelectedCount() - 1));
}

// ---- life ---------------------------------------------------------------------------------------

CTimeLineManager::CTimeLineManager(bool timelineMode) : m_bTimelineMode(timelineMode) {
    m_LevelTabs.SetOwnerManager(this);
    // The project and scene are looked up afresh on each call, so a change of project needs no
    // notice here. Callers take one model and test its project and scene, since both stay empty
    // without a projects manager.
    m_ModelSource = [] {
        TimelineModel m;
        if (auto* pm = project::GetProjectsManager()) {
            m.project = pm->GetProject().Get();
            if (m.project)
                m.scene = dynamic_cast<project::CScene*>(m.project->GetCurrentScene(false).Get());
            m.moveMapMode = pm->IsMoveMapMode();
        }
        return m;
    };
    // Going through Model() and not copying the source keeps the palette on whatever m_ModelSource
    // holds at the time a colour is asked for.
    m_pPalette = std::make_unique<ScenePalette>([this] { return Model(); });
}

CTimeLineManager::~CTimeLineManager() {
    // The scene's time listener holds a weak pointer to this link. Once it is gone the listener's
    // lock fails, so a time change during or after the teardown no longer calls into this object.
    m_pTimeLink.reset();
    m_KeyEditorPages.clear();
    m_pSelectedPage = nullptr;
    m_KeyEditorWindows.clear();
    // The program-wide hooks are given up only while they still point here. A newer timeline
    // window may have registered itself since, and clearing them without the test would cut that
    // window off.
    if (m_ZoneRefresher && GetEditedZonesListener() == m_ZoneRefresher.get())
        SetEditedZonesListener(nullptr);
    if (GetTimelineBlocksHost() == this) {
        SetTimelineBlocksHost(nullptr);
        ::timeline::SetDragBeginHook(nullptr);
    }
    if (editor::CEditorContext& ctx = editor::GetEditorContext(); ctx.TimeLineManager == this)
        ctx.TimeLineManager = nullptr;
    DetachTimelineFromScene(this);
    // The list is emptied before the callbacks run, so a callback cannot disturb the loop. Each
    // waiter hears false: the idle state it waited for was not reached.
    for (IdleWaiter& w : std::exchange(m_IdleWaiters, {}))
        w.done(false);
    m_LevelTabItems.clear();
    for (UINT_PTR id : {kTimerDuration, kTimerQuickBlocks, kTimerBlocks, kTimerSeek})
        KillOneTimer(id);
    if (m_TrackControl.GetSafeHwnd()) {
        m_TrackControl.GetMarkers()->RemoveAll();
        m_TrackControl.ResetContent();
    }
}

BOOL CTimeLineManager::CreateManager(Wnd* parent) {
    RegisterManagerTemplate();
    return Create(kTimelineTemplateId, parent);
}

// An empty source yields a model without project or scene, the same state as having no project
// open.
TimelineModel CTimeLineManager::Model() const {
    return m_ModelSource ? m_ModelSource() : TimelineModel{};
}

CObjectsContainer* CTimeLineManager::GetContainer() const {
    const TimelineModel m = Model();
    return m.scene ? m.scene->GetContainer() : nullptr;
}

// A timeline manager passes the request on to its key editor manager, whose list is the one in
// use. The walk stops at a manager in key editor mode, or at one with no partner or with itself as
// partner, and that manager's own list is returned.
std::vector<IKeyEditorPage*>& CTimeLineManager::GetKeyEditorPages() {
    CTimeLineManager* m = this;
    while (m->m_bTimelineMode && m->m_pKeyEditorManager && m->m_pKeyEditorManager != m)
        m = m->m_pKeyEditorManager;
    return m->m_KeyEditorPages;
}

// Null means that no page is selected or that the timeline has no separate key editor manager.
// Many handlers use it as the test for whether a parameter is open.
IKeyEditorPage* CTimeLineManager::GetKeyEditorPage() {
    if (m_bTimelineMode)
        return m_pKeyEditorManager && m_pKeyEditorManager != this
                   ? m_pKeyEditorManager->GetKeyEditorPage()
                   : nullptr;
    return m_pSelectedPage;
}

// Creates the children first, then the command bars, then the resize rules, and lays everything
// out at the end. Children are placed as if there were no bars; RepositionControls later moves
// them down by the height the bars really take.
BOOL CTimeLineManager::OnInitDialog() {
    Dialog::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    m_CommandBarsStore = std::make_unique<CommandBars>(this);
    m_pCommandBars = m_CommandBarsStore.get();

    RECT c{};
    GetClientRect(&c);
    // C keeps the full client area for the volume meter at the right edge, while c shrinks to the
    // room left for tabs, rows and scroll bar.
    const RECT C = c;
    if (m_bTimelineMode) {
        // Keeps room at the right for the volume meter and its narrow button. At 96 DPI a client
        // 1000 wide leaves 932 for the rows; one narrower than 68 leaves a width of zero instead
        // of a negative one.
        const int strip = ScaleX(60) + ScaleX(8);
        c.right = c.left > c.right - strip ? c.left : c.right - strip;
    }
    const int hscroll = GetSystemMetrics(SM_CYHSCROLL);
    c.bottom -= hscroll;
    // The tab row is a strip above the level's window (the rows), which fills the rest.
    const int strip = std::min<int>(kTabStripHeight, std::max<int>(0, c.bottom - c.top));
    m_LevelTabs.Create(WS_CHILD | WS_VISIBLE, RECT{c.left, c.top, c.right, c.top + strip}, this,
                       kLevelTabsId);

    if (m_bTimelineMode) {
        m_TrackControl.Create(
            WS_CHILD | WS_VISIBLE | WS_TABSTOP,
            RECT{c.left, c.top + strip, c.right, std::max<int>(c.top + strip, c.bottom)}, this,
            kTrackControlId);
        m_TrackControl.SetOwner(this);
        m_TrackControl.SetPlayingQuery([this] { return m_pScene->IsPlaying(); });
        m_pVolumeBars = std::make_unique<ui::CVolumeBars>();
        const int top = C.top + kMenuBarHeight;
        m_pVolumeBars->CreateEx(
            0, "Panel", "", WS_CHILD | WS_VISIBLE,
            RECT{c.right + ScaleX(8), top, C.right, std::max(top, int(C.bottom))}, this,
            kVolumeBarsId);
        // The button fills the gap between the rows and the meter and is centred on the meter's
        // height.
        const int half = ScaleY(40) / 2;
        const int centre = (top + C.bottom) / 2;
        m_btnVolumeExpand.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                                 RECT{c.right, centre - half, c.right + ScaleX(8), centre + half},
                                 this, kVolumeExpandId);
        // A flat button; its narrow face is all picture.
        m_btnVolumeExpand.SetFlatStyle(TRUE);
        m_btnVolumeExpand.m_bDeflateByGap = false;
        // The picture of the theme's icon set, else the plain one.
        const std::string icon = "VOLUME_EXPAND";
        if (!m_btnVolumeExpand.SetSvgIcon(
                SIZE{0, 0}, icon + settings::GetThemeSuffix(settings::GetAppParams().IconSet)))
            m_btnVolumeExpand.SetSvgIcon(SIZE{0, 0}, icon);
        m_VolumeIcon = icon;
        InitTrackControl();
    } else {
        // The key editor counts in the timeline's time codes and shows its welcome page while
        // no parameter is open (a second initialisation replaces the page).
        if (m_pTimeLineManager && m_pTimeLineManager != this)
            m_TimeCodeFormat = m_pTimeLineManager->GetFormat();
        m_pWelcomePane = std::make_unique<ui::CKeyEditorWelcomePane>();
        m_pWelcomePane->SetOwner(this);
        // Without a page the pointer goes back to null, so the rest of the window never holds a
        // pane whose creation failed.
        if (!m_pWelcomePane->CreatePane(this))
            m_pWelcomePane.reset();
    }

    m_LevelTabItems.reserve(8);
    // The first tab stands for the scene itself and stays for the life of the window. Its data is
    // -1, which OnLevelTabChanged reads back as "no object opened"; the other tabs carry an
    // object's id.
    m_LevelTabItems.push_back(m_LevelTabs.InsertItem(0, "Scene", DWORD_PTR(-1)));
    m_LevelTabs.SetCurSel(0);
    m_ScrollBar.Create(WS_CHILD | WS_VISIBLE, RECT{c.left, c.bottom, c.right, c.bottom + hscroll},
                       this, kScrollBarId);

    if (m_pCommandBars) {
        const auto& p = settings::GetAppParams();
        auto& options = m_pCommandBars->GetCommandBarsOptions();
        options.keyboardTips = options.shortcutsInTips = p.ShowToolBarAccelTips != 0;
        auto& tips = m_pCommandBars->GetToolTipContext();
        QC_LOG_INFO("Init timeline manager ToolTip context (%p): start", static_cast<void*>(&tips));
        tips.style = 5;
        tips.margin = RECT{2, 2, 2, 2};
        tips.maxWidth = ScaleX(180);
        tips.initialDelay = 900;
        QC_LOG_INFO("Init timeline manager ToolTip context: done");
        if (m_bTimelineMode) {
            wk::ToolTips* track = m_TrackControl.GetToolTipContext();
            QC_LOG_INFO("Init timeline ToolTip context (%p): start", static_cast<void*>(track));
            // The blocks' cards are markup tooltips.
            track->SetStyle(7);
            track->SetMargin(RECT{2, 2, 2, 2});
            track->SetMaxTipWidth(ScaleX(800));
            track->SetInitialDelay(900);
            QC_LOG_INFO("Init timeline ToolTip context: done");
        }
        if (m_bTimelineMode) {
            CreateTimelineBars();
            // The bars are strips along the top; RepositionControls lays them out and moves the
            // other children below them.
            for (int i = 0; i < m_pCommandBars->GetCount(); ++i) {
                // A strip that cannot be created is dropped here, so the layout loops only meet
                // strips that have a window.
                auto strip = std::make_unique<ui::CSceneToolBarWnd>(m_pCommandBars->GetAt(i));
                if (strip->Create(this))
                    m_BarStrips.push_back(std::move(strip));
            }
        } else {
            CreateKeyEditorBars();
        }
        StartBarPolling(true);
        // Recorded next to the load and used for the save. A value of -1 means there is no layout
        // left to save.
        m_nBarsLayoutId = CurrentLanguage();
        ui::LoadCommandBarsState(m_pCommandBars, BarsKey(m_bTimelineMode, m_nBarsLayoutId).c_str());
    }
    // Until this is set RepositionControls returns at once and OnSizeMessage does not repaint,
    // because size messages arrive while children are still missing.
    m_bInitDone = true;

    // The four numbers are the share of the window's growth that the left, top, right and bottom
    // edges follow. The rows (0, 0, 1, 1) therefore grow both ways, and the scroll bar (0, 1, 1,
    // 1) widens but stays at the bottom.
    SetResize(kLevelTabsId, 0, 0, 1, 0);
    SetResize(kTrackControlId, 0, 0, 1, 1);
    SetResize(kScrollBarId, 0, 1, 1, 1);
    if (m_bTimelineMode) {
        SetResize(kVolumeExpandId, 1, 0.5, 1, 0.5);
        SetResize(kVolumeBarsId, 1, 0, 1, 1);
        // Without "ShowVolume" the meter starts collapsed.
        if (!settings::GetAppParams().ShowVolume)
            LayoutVolumeMeter(false);
        // A second initialisation keeps the refresher that is already registered.
        if (!m_ZoneRefresher) {
            m_ZoneRefresher = std::make_unique<CZoneMarksRefresher>(
                [this](CBaseObject* o) { return FindLayerRecord(o); });
            SetEditedZonesListener(m_ZoneRefresher.get());
        }
        SetTimelineBlocksHost(this);
        // The drag's undo step is taken before the first placement of a drag writes mixes.
        ::timeline::SetDragBeginHook([this] { RecordDragUndo(); });
        // The canvas reaches the timeline's selection and deferred actions through the context.
        editor::GetEditorContext().TimeLineManager = this;
    }
    if (!m_bTimelineMode) {
        LayoutKeyEditorWindows();
        ShowSelectedKeyEditorWindow();
    }
    // The first layout that takes effect: the bars are loaded and their visibility is known, so
    // the children can be moved below them.
    RepositionControls();
    return TRUE;
}

// Whole pixels, rounded down: a size of 5 at 144 DPI gives 5 * 144 / 96 = 7. At 96 DPI or less the
// setting is used unchanged. The product is formed in 64 bits so that a large setting does not
// overflow.
int TimelineSnapDistance(int snapSize, int dpi) {
    return dpi > 96 ? int((long long)snapSize * dpi / 96) : snapSize;
}

// Brings the settings to a control that already exists, without rebuilding its rows. The look and
// the time-code format are renewed on restyle only; the editing, snapping and dragging options are
// set on each call.
void CTimeLineManager::ApplyTimelineOptions(bool restyle) {
    const auto& p = settings::GetAppParams();
    if (restyle) {
        m_TrackControl.ApplyTimelineStyle();
        m_TrackControl.SetTimeCodeFormat(&m_TimeCodeFormat);
    }
    m_TrackControl.EditOnClick(p.LayerNameEditOnClick != 0);
    m_TrackControl.GetTrackModel().SetSnapToBlocks(p.TimelineSnapping != 0);
    m_TrackControl.GetTrackModel().SetSnapMargin(
        TimelineSnapDistance(p.TimelineSnapSize, wk::Dpi().x));
    m_TrackControl.GetTrackModel().SetBlockDragMode(p.TimeLineBlockDragMode);
    if (m_TrackControl.GetSafeHwnd())
        m_TrackControl.Invalidate(FALSE);
}

void CTimeLineManager::InitTrackControl() {
    const auto& p = settings::GetAppParams();
    // The look's format: frame numbers without "ShowTimeScale", else the time-code setting; the
    // ruler counts in it at the project's frame rate, which a rebuild puts in.
    m_TimeCodeFormat = {p.ShowTimeScale ? p.TimeFormat + 1 : 0, m_TimeCodeFormat.frameRate};
    // The mode in this format is 0 for plain frame numbers and TimeFormat + 1 otherwise, so a
    // TimeFormat of 0 becomes mode 1. OnTimeTextChanged depends on this when it tests for a mode
    // below 1.
    m_TrackControl.SetTimeCodeFormat(&m_TimeCodeFormat);
    m_TrackControl.ApplyTimelineStyle();
    // The snap distance truncates where the columns round.
    m_TrackControl.GetTrackModel().SetSnapToBlocks(p.TimelineSnapping != 0);
    m_TrackControl.GetTrackModel().SetSnapMargin(
        TimelineSnapDistance(p.TimelineSnapSize, wk::Dpi().x));
    if (auto* header = m_TrackControl.GetReportHeader()) {
        header->SetAutoColumnSizing(TRUE);
        header->SetMaxColumnWidth(ScaleX(300));
    }
    if (auto* h = m_TrackControl.GetMyHeader()) {
        h->SetTimeCodeText("00:00:00.000", false);
        // A double click on the time text types the cursor's time.
        h->SetTimeCodeEditable(true);
    }
    m_TrackControl.EditOnClick(p.LayerNameEditOnClick != 0);
    m_TrackControl.EnableDragDrop("ZarnikTrackControl", 3, TRUE);

    struct Col {
        const char* caption;
        int width, icon;
        bool resizable;
        int minWidth, maxWidth;
    };
    // A column's place in this table is also its id, so the order has to match the kColumn
    // constants. Widths are given for 96 DPI and scaled below; an icon of -1 goes with the columns
    // that are shown by caption alone.
    static const Col cols[kColumnCount] = {
        {"Show / hide object\nDraw object on scene or not", 20, kHeaderIconVisibility, false, 20,
         0},
        {"Lock / unlock object\nMaking object unmovable and unselectable on scene. After locking "
         "you can select object via timeline or object explorer.",
         20, kHeaderIconLock, false, 20, 0},
        {"Composition mode", 60, kHeaderIconComposition, true, 20, 100},
        {"Show / hide waveform", 20, kHeaderIconWaveform, false, 20, 0},
        {"Show menu", 20, kHeaderIconMenu, false, 20, 0},
        {"Layers", 100, -1, true, 80, 0},
        {"", 80, -1, true, 80, 0},
    };
    for (int i = 0; i < kColumnCount; ++i) {
        auto* col = new ReportColumn(i, cols[i].caption, ScaleX(cols[i].width), i == kColumnTrack,
                                     cols[i].icon, TRUE);
        col->SetSortable(FALSE);
        col->EnableResize(cols[i].resizable);
        col->SetMinWidth(ScaleX(cols[i].minWidth));
        // A maximum of 0 means that none is set, which is different from a column limited to no
        // width.
        if (cols[i].maxWidth)
            col->SetMaxWidth(ScaleX(cols[i].maxWidth));
        m_TrackControl.AddColumn(col);
    }
    m_TrackControl.SetTrackColumnIndex(kColumnTrack);
    m_TrackControl.EnableMarkup(TRUE);
    m_WorkAreaStart = m_WorkAreaEnd = 0;
    // The control starts on the placeholder range 0 to 1000 until a scene is there. The view is
    // set without being remembered, so it never counts as a zoom to come back to.
    ApplyTimeRange(true);
    SetViewPort(0, 1000, false, false);
    m_TrackControl.SetWorkArea(0, 0);
    m_TrackControl.RedrawControl();
    m_TrackControl.SetTimeLinePosition(0);
    LoadTrackImages();
    m_TrackControl.AdjustLayout();
}

// Fills the control's image manager from several strips and single pictures, then copies the
// object kinds' images to the program's manager. Strips and id lists are paired by position, so a
// list must have one id per picture, in the picture order.
void CTimeLineManager::LoadTrackImages() {
    wk::ImageManager* images = m_TrackControl.GetImageManager();
    auto range = [](UINT first, UINT last) {
        std::vector<UINT> ids;
        for (UINT id = first; id <= last; ++id)
            ids.push_back(id);
        return ids;
    };
    const std::vector<UINT> effects = range(0, 10), editor = range(11, 38),
                            moreEffects = range(50, 64), states = range(1100, 1115);
    // The ids are not in rising order because they follow the strip: its first picture gets 1006,
    // the second 1000. Sorting the list would exchange the icons.
    const std::vector<UINT> library = {1006, 1000, 1002, 1003, 1004, 1007, 1008, 1005, 1009, 1001};
    // The 16-pixel strips (scaled to the screen) and the 32-pixel ones as they are.
    const std::pair<const char*, const std::vector<UINT>*> strips[] = {
        {"TREE_EFFECTS", &effects},          {"TREE_EDITOR", &editor},
        {"TREE_MOREEFFECTS", &moreEffects},  {"TREE_LIBRARY16", &library},
        {"TREE_TEMPLATE_STATES16", &states},
    };
    for (const auto& [name, ids] : strips)
        ui::LoadIconStrip(images, name, ids->data(), int(ids->size()), 0, wk::ImageNormal);
    for (const auto& [name, ids] :
         {std::pair{"TREE_LIBRARY32", &library}, std::pair{"TREE_TEMPLATE_STATES32", &states}})
        if (const gfx::Image strip = ui::LoadPictureResource(name); !strip.IsNull())
            images->SetIcons(strip, ids->data(), int(ids->size()), wk::ImageNormal);
    // The layer switches: the cells' pictures and, under their own ids, the column headers'.
    const std::pair<UINT, const char*> switches[] = {
        {kIconVisible, "TIMELINE_LAYER_VISIBLE"},
        {kIconHidden, "TIMELINE_LAYER_HIDDEN"},
        {kIconUnlocked, "TIMELINE_LAYER_UNLOCKED"},
        {kIconLocked, "TIMELINE_LAYER_LOCKED"},
        {kIconMenu, "TIMELINE_LAYER_MENU"},
        {kIconWaveformOn, "TIMELINE_LAYER_WAVEFORM_ON"},
        {kIconComposition, "TIMELINE_LAYER_COMPOSITION"},
        {kIconWaveformOff, "TIMELINE_LAYER_WAVEFORM_OFF"},
        {kHeaderIconVisibility, "TIMELINE_LAYER_VISIBLE"},
        {kHeaderIconLock, "TIMELINE_LAYER_LOCKED"},
        {kHeaderIconComposition, "TIMELINE_LAYER_COMPOSITION"},
        {kHeaderIconWaveform, "TIMELINE_LAYER_WAVEFORM_ON"},
        {kHeaderIconMenu, "TIMELINE_LAYER_MENU"},
    };
    for (const auto& [id, name] : switches)
        ui::AddSvgIconToImageManager(images, "SVG", name, id, 16, wk::ImageNormal);
    // The resource names count from 1, so id 1200 takes QA_TELEMETRY_ICON1 and id 1206 takes
    // QA_TELEMETRY_ICON7.
    for (UINT id = 1200; id <= 1206; ++id)
        ui::AddSvgIconToImageManager(images, "SVG", "QA_TELEMETRY_ICON" + std::to_string(id - 1199),
                                     id, 32, wk::ImageNormal);
    // The object kinds' timeline images: the program-wide copies of the first three strips.
    wk::ImageManager* program = ui::GetProgramImageManager();
    std::vector<UINT> shared = effects;
    shared.insert(shared.end(), editor.begin(), editor.end());
    shared.insert(shared.end(), moreEffects.begin(), moreEffects.end());
    std::set<std::int32_t> present;
    // The size asked for is 16 pixels scaled to the screen, with 48 added as half of 96 to round
    // to the nearest. At 100 DPI this gives (1600 + 48) / 96 = 17, where plain division would give
    // 16.
    for (UINT id : shared)
        if (const wk::Icon* icon = images->GetImage(id, (16 * wk::Dpi().y + 48) / 96);
            icon && program) {
            const gfx::Image picture = icon->Render(wk::ImageNormal);
            if (!picture.IsNull() && program->SetIcons(picture, &id, 1, wk::ImageNormal))
                present.insert(std::int32_t(id));
        }
    // Only ids whose picture really reached the program's manager are confirmed; the others answer
    // -1. The callback borrows the local set, so it is valid only until this function returns.
    if (!present.empty())
        base::SetObjectKindTimelineImages(
            [&](std::int32_t iconId) { return present.count(iconId) ? iconId : -1; });
}

// A handled message returns here, and the rest ends in the dialog's own procedure. Some cases run
// that procedure themselves first, because their handler needs its result.
LRESULT CTimeLineManager::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_TIMER:
        OnTimer(UINT_PTR(w));
        return 0;
    case kMsgShowPending:
        ShowPendingMessages();
        return 0;
    case WM_COMMAND:
        // A high word of 0 marks a command from a menu or a plain button click. The handlers are
        // asked from left to right and the first that accepts the id ends the search, so an id
        // known to two of them belongs to the earlier one.
        if (HIWORD(w) == 0 &&
            (OnTimelineCommand(LOWORD(w)) || OnKeyEditorCommand(LOWORD(w)) ||
             OnBarCommand(LOWORD(w)) || OnRoutedCommand(LOWORD(w)) || OnSliderCommand(LOWORD(w))))
            return 0;
        break;
    case WM_HSCROLL:
        Dialog::WindowProc(msg, w, l);
        OnHScroll(LOWORD(w), HIWORD(w), Wnd::FromHandle(HWND(l)));
        return 0;
    case wk::WM_BAR_UPDATECONTROLS:
        UpdateBarControls();
        return 0;
    case WM_DESTROY:
        StartBarPolling(false);
        // A window destroyed before its Done (its host went first) keeps its bar layout and
        // leaves no timer behind.
        if (m_nBarsLayoutId != -1 && m_pCommandBars)
            ui::SaveCommandBarsState(m_pCommandBars,
                                     BarsKey(m_bTimelineMode, m_nBarsLayoutId).c_str());
        // Marks the layout as saved, so a Done that runs after the window is gone does not save
        // again.
        m_nBarsLayoutId = -1;
        for (UINT_PTR id : {kTimerSeek, kTimerBlocks, kTimerQuickBlocks, kTimerDuration})
            KillOneTimer(id);
        KillTimer(kTimerIdleWait);
        // With the timer gone nothing would check these waiters again, so they are answered with
        // false now.
        for (IdleWaiter& waiter : std::exchange(m_IdleWaiters, {}))
            waiter.done(false);
        break;
    case WM_NOTIFY:
        // -12345 is the handlers' answer for "not mine". Zero cannot serve for that, as it is what
        // most handled notices return.
        if (LRESULT r = OnNotify(reinterpret_cast<NMHDR*>(l)); r != LRESULT(-12345))
            return r;
        break;
    case WM_SETMESSAGESTRING:
    case kMsgPopMessageString:
        // Menu and bar prompts show in the main window's status bar.
        if (Wnd* main = AfxGetMainWnd(); main && main != this && main->GetSafeHwnd())
            return main->SendMessage(msg, w, l);
        break;
    case WM_SIZE: {
        // The dialog first applies its resize rules to the children; the bars and key editor
        // windows are then laid out against the new sizes.
        const LRESULT r = Dialog::WindowProc(msg, w, l);
        OnSizeMessage(UINT(w), LOWORD(l), HIWORD(l));
        return r;
    }
    default:
        break;
    }
    return Dialog::WindowProc(msg, w, l);
}

void CTimeLineManager::OnSizeMessage(UINT, int, int) {
    RepositionControls();
    LayoutKeyEditorWindows();
    // RepositionControls resizes the children itself and can cause a nested size message, which
    // must not repaint a half-finished layout.
    if (m_bInRepositionControls || !m_bInitDone)
        return;
    if (m_bTimelineMode && m_TrackControl.GetSafeHwnd())
        m_TrackControl.Invalidate();
    else if (IKeyEditorWindow* shown = m_bTimelineMode ? nullptr : GetShownKeyEditorWindow())
        if (wk::Wnd* w = shown->GetWindow(); w && w->GetSafeHwnd()) {
            w->Invalidate(TRUE);
            w->UpdateWindow();
        }
}

// Called twice with the same client area: first without moving, to learn the height, then to place
// the strips. Lengths of 300, 250 and 100 in a client 500 wide put the second at the start of a
// new row and the third beside it at 250, so the result is two thicknesses. Hidden bars take no
// room, and no visible bar gives 0.
int CTimeLineManager::LayoutBarStrips(const RECT& client, bool move) {
    // Visible bars in a row along the top, wrapping to a further row where the width ends.
    const int thickness = ui::CSceneToolBarWnd::Thickness();
    int x = client.left, y = client.top;
    bool any = false;
    for (auto& strip : m_BarStrips) {
        wk::CommandBar* bar = strip->GetBar();
        const bool shown = bar && bar->IsVisible();
        if (move)
            strip->ShowWindow(shown ? SW_SHOWNA : SW_HIDE);
        if (!shown)
            continue;
        const int length = strip->GetLength();
        // The test for an earlier strip keeps a first bar wider than the window in the top row;
        // otherwise it would leave an empty row above itself.
        if (any && x + length > client.right) {
            x = client.left;
            y += thickness;
        }
        if (move)
            strip->MoveWindow(RECT{x, y, x + length, y + thickness}, TRUE);
        x += length;
        any = true;
    }
    return any ? y + thickness - client.top : 0;
}

// Moves the children by the difference between the old and the new bar height, so it can be called
// at any time and changes nothing when the height has stayed the same.
void CTimeLineManager::RepositionControls() {
    if (m_bInRepositionControls || !m_bInitDone)
        return;
    RECT c{};
    GetClientRect(&c);
    // A minimised or empty window has no useful width for wrapping the bars. The borders of the
    // last real layout are kept until the window has a size again.
    if (IsIconic() || c.right <= c.left || c.bottom <= c.top)
        return;
    m_bInRepositionControls = true;
    // The bars take the top; what they leave is the children's room.
    const RECT borders{0, std::min<LONG>(LayoutBarStrips(c, false), c.bottom - c.top), 0, 0};
    // This is a reference to the stored borders, so the member may be overwritten only after the
    // shift has been worked out from it.
    const RECT& old = m_rcBorders;
    if (!EqualRect(&borders, &old)) {
        // When the bars grow from 0 to 28 pixels, both the offset and the growth are 28
        // vertically: the children start 28 lower and share 28 less. Dialog::OnSize then applies
        // the changed rules to the present client size.
        const POINT offset{borders.left - old.left, borders.top - old.top};
        const SIZE growth{borders.left + borders.right - old.left - old.right,
                          borders.top + borders.bottom - old.top - old.bottom};
        ShiftResizeItems(offset, growth);
        Dialog::OnSize(SIZE_RESTORED, c.right - c.left, c.bottom - c.top);
        Invalidate(TRUE);
    }
    m_rcBorders = borders;
    // The second pass really places the strips, now that the children have left the room for them.
    LayoutBarStrips(c, true);
    m_bInRepositionControls = false;
}

// Ends the work of the window while it still exists: the key editor manager first, then the rows,
// drags and timers of this one, and the bar layout last.
void CTimeLineManager::Done() {
    if (m_pKeyEditorManager && m_pKeyEditorManager != this)
        m_pKeyEditorManager->Done();
    if (!m_bTimelineMode)
        DestroyKeyEditorWindows();
    LogAt(2, "CTimeLineManager::Done", "CTimeLineManager::Done: start");
    // A switch menu still shown ends with the window.
    if (m_bSwitchMenuOpen)
        PopupBar::CloseAll();
    if (m_TrackControl.GetSafeHwnd()) {
        // The end marker lives in this list, so its pointer is cleared together with it.
        // PlaceSceneEndMarker takes null to mean that there is nothing to move.
        m_TrackControl.GetMarkers()->RemoveAll();
        m_pSceneEndMarker = nullptr;
        m_TrackControl.ResetContent();
    }
    ReleaseDragLists();
    {
        // OnTimer holds the same lock while it carries out an action, so the timers are not ended
        // halfway through one that another thread is running.
        std::lock_guard lock(m_TimelineMutex);
        for (UINT_PTR id : {kTimerSeek, kTimerBlocks, kTimerQuickBlocks, kTimerDuration})
            KillOneTimer(id);
    }
    if (m_nBarsLayoutId != -1 && m_pCommandBars && GetSafeHwnd())
        ui::SaveCommandBarsState(m_pCommandBars, BarsKey(m_bTimelineMode, m_nBarsLayoutId).c_str());
    LogAt(2, "CTimeLineManager::Done", "CTimeLineManager::Done: done");
}

// The key editor manager follows first. The rows are then built anew from the new project, and the
// bars and the meter are brought into line with it afterwards.
void CTimeLineManager::OnProjectChanged() {
    if (m_pKeyEditorManager && m_pKeyEditorManager != this)
        m_pKeyEditorManager->OnProjectChanged();
    ReleaseDragLists();
    // Cleared before the rebuild, which would otherwise carry the previous project's work area
    // over into the new scene.
    m_WorkAreaStart = m_WorkAreaEnd = 0;
    if (m_bTimelineMode) {
        m_pScene->ResetTimelineState();
        RebuildTimeline();
        UpdateMulticamTab();
        LayoutVolumeMeter(true);
        // Without a scene the timeline bars come back when others were loaded.
        if (!Model().scene && m_nTimelineBarsKind != 0)
            CreateTimelineBars();
    }
    if (m_pCommandBars)
        m_pCommandBars->RecalcFrameLayout();
    RepositionControls();
}

// ---- rows and blocks ----------------------------------------------------------------------------

int CTimeLineManager::GetOpenedLevelStart() const {
    CObjectsContainer* c = GetContainer();
    // This is the offset between the two time scales. With an object opened that starts at frame
    // 120, position 30 in the control is frame 150 of the scene. On the scene itself it is 0.
    return c ? AbsoluteStart(c->GetActiveObject()) : 0;
}

// -1 stands for the scene, the same value that the first tab and the per-level maps use.
int CTimeLineManager::LevelId() const {
    CObjectsContainer* c = GetContainer();
    CBaseObject* level = c ? c->GetActiveObject() : nullptr;
    return level ? level->GetObjectId() : -1;
}

int CTimeLineManager::LevelDuration() const {
    const TimelineModel m = Model();
    if (!m.scene)
        return 0;
    CObjectsContainer* c = m.scene->GetContainer();
    CBaseObject* level = c ? c->GetActiveObject() : nullptr;
    return level ? level->GetDuration() : m.scene->GetDuration();
}

// The stored format's rate can lag behind the project until the next rebuild, so the project's own
// rate is put into a copy. The stored rate is left alone because OnSceneChanged compares it with
// the project to notice a change.
TimeCodeFormat CTimeLineManager::GetTimeCodeFormat() const {
    TimeCodeFormat f = m_TimeCodeFormat;
    const TimelineModel m = Model();
    if (m.project)
        f.frameRate = m.project->GetFrameRate();
    return f;
}

// Agrees with the container's active object except during playback. The range and view functions
// use this one, so that starting playback does not switch the timeline to the whole scene.
CBaseObject* CTimeLineManager::GetEditedObject() const {
    CObjectsContainer* c = GetContainer();
    if (!c)
        return nullptr;
    // While playing, the open object was put away: the container remembers its id. Playback
    // that keeps the open object (none remembered) goes on with it.
    if (m_pScene->IsPlaying())
        if (const int id = c->GetRememberedObjectId(); id != -1)
            return c->FindObjectByID(id);
    return c->GetActiveObject();
}

void CTimeLineManager::RedrawLayerList() {
    if (m_TrackControl.GetSafeHwnd()) {
        m_TrackControl.RedrawControl();
        m_TrackControl.Invalidate();
    }
}

// The marker's caption repeats its position as a time code, so both are always set together.
// Between the clearing and the refilling of the markers there is none, and the call does nothing.
void CTimeLineManager::PlaceSceneEndMarker(int frames) {
    if (!m_pSceneEndMarker)
        return;
    m_pSceneEndMarker->SetPosition(frames);
    m_pSceneEndMarker->SetCaption(FormatTimeCode(GetTimeCodeFormat(), frames, true));
}

// Builds everything anew for the current level. The order matters: a waiting seek is applied, the
// control is emptied and reset, then the range, end marker, rows, work area and cursor follow,
// since the later ones are placed within the range. The update bracket holds the drawing back
// until the end.
void CTimeLineManager::RebuildTimeline() {
    if (!m_TrackControl.GetSafeHwnd())
        return;
    // The scene first takes the time the cursor shows: the rebuild puts the cursor at the scene's.
    if (m_bSeekPending)
        ApplyDeferredSeek();
    WatchSceneTime();
    if (m_bTimelineMode)
        m_pScene->StopDrawing();
    m_TrackControl.BeginUpdate();
    ApplyTimeRange(true);
    SetViewPort(0, 1000, false, false);
    m_TrackControl.SetTimeLinePosition(0);
    // A page counts from its own time origin, so the level's start is converted: a level starting
    // at 120 with a page origin of 100 puts the page's cursor at 20.
    if (IKeyEditorPage* page = GetKeyEditorPage()) {
        page->SetCursor(GetOpenedLevelStart() - page->GetTimeOrigin());
        page->RedrawCursor();
    }
    m_TrackControl.GetSelectedBlocks()->RemoveAll();
    m_TrackControl.GetMarkers()->RemoveAll();
    m_pSceneEndMarker = nullptr;
    m_TrackControl.ResetContent();

    const TimelineModel m = Model();
    if (m_bTimelineMode && m.project) {
        const double rate = m.project->GetFrameRate();
        // Keeps the rate that this build was made with; the key editor manager gets the same one
        // so that both windows count alike.
        m_TimeCodeFormat.frameRate = rate;
        if (m_pKeyEditorManager && m_pKeyEditorManager != this)
            m_pKeyEditorManager->m_TimeCodeFormat.frameRate = rate;
        if (m.scene) {
            CObjectsContainer* c = m.scene->GetContainer();
            CBaseObject* level = c ? c->GetActiveObject() : nullptr;
            const TimeCodeFormat format = GetTimeCodeFormat();
            // The range is fitted before the marker and rows are added, as they are positioned on
            // it.
            const int E = ApplyTimeRange(false);
            auto* marker = CMyTrackMarker::NewTrackMarker();
            m_pSceneEndMarker = marker;
            m_TrackControl.GetMarkers()->Add(marker);
            const int duration = level ? level->GetDuration() : m.scene->GetDuration();
            marker->SetPosition(duration);
            marker->SetCaption(FormatTimeCode(format, duration, true));
            // Inside an opened object the end marker is hidden only in move-map mode. On the scene
            // it is hidden as well when the scene's duration is automatic, as there is then no
            // fixed end to show.
            const bool visible = level ? !m.moveMapMode : !m.scene->IsAutomatic() && !m.moveMapMode;
            marker->SetVisibleMarker(visible);
            RebuildEffects(false);
            if (!level)
                SelectBlocksOfSelectedObjects(false);
            UpdateMulticamTab();
            // The work area is held in absolute frames while the control counts from the level's
            // start. For a level that starts at 100, an area from 150 to 250 is shown as 50 to
            // 150.
            const int S = AbsoluteStart(level);
            m_WorkAreaStart = std::min(m_WorkAreaStart - S, E);
            m_WorkAreaEnd = std::min(m_WorkAreaEnd - S, E);
            m_TrackControl.SetWorkArea(m_WorkAreaStart, m_WorkAreaEnd);
            m_TrackControl.RedrawControl();
            // The range-changed notice stores the area back in absolute frames.
            m_WorkAreaStart += S;
            m_WorkAreaEnd += S;
            // Mode 0 only shows the position. The time has just been read from the container, so
            // no seek back is needed.
            SetCursorPosition(this, 0, (c ? c->GetCurrentTime() : 0) - S);
        }
    }
    m_TrackControl.Populate();
    m_TrackControl.EndUpdate();
    RedrawLayerList();
}

void CTimeLineManager::AddTrackMarker(CMyTrackMarker* marker, int absolute, int relative) {
    AddTrackMarkerTo(m_TrackControl, marker, absolute, relative);
}

// A marker gets both times: the absolute frame as its global time and the level's frame as its
// position in the track. The track is a parameter so that markers can go to a control other than
// the manager's own.
void CTimeLineManager::AddTrackMarkerTo(wk::TrackControl& track, CMyTrackMarker* marker,
                                        int absolute, int relative) {
    const TimelineModel m = Model();
    marker->UpdateFromRecord(m.project);
    marker->SetGlobalTime(absolute);
    marker->SetPosition(relative);
    track.GetMarkers()->Add(marker);
}

void CTimeLineManager::AddLevelMarkers(CBaseObject* level) {
    AddMarkersOfLevels(m_TrackControl, level, AbsoluteStart(level));
}

// Collects the markers of the opened level and of each level above it, up to the scene. The
// scene's turn comes when the holder is null, and it ends the loop; with no level opened it is the
// first and only turn. Markers from above are marked as inherited.
void CTimeLineManager::AddMarkersOfLevels(wk::TrackControl& track, CBaseObject* level, int origin) {
    CObjectsContainer* c = GetContainer();
    if (!c)
        return;
    CBaseObject* holder = level;
    bool first = true;
    for (;;) {
        const std::vector<MarkerRef>& markers =
            holder ? holder->GetChildren().GetMarkers() : c->GetLayersCollection()->GetMarkers();
        const int holderStart = AbsoluteStart(holder);
        // A record with visible area 2 shows in its own level only. Any other from an outer level
        // is shifted: a scene marker at frame 50, seen from a level that starts at 40, is placed
        // at 50 - 40 = 10.
        for (const MarkerRef& record : markers) {
            if (!record || (!first && record->m_VisibleArea == 2))
                continue;
            auto* marker = CMyTrackMarker::NewTrackMarker();
            marker->SetMarkerRecord(record);
            const int T = holderStart + record->m_StartTime;
            if (holder != level)
                marker->SetIsInherited(1);
            AddTrackMarkerTo(track, marker, T, T - origin);
        }
        first = false;
        if (!holder)
            break;
        holder = holder->GetParentObject();
    }
}

// Rebuilds the rows and the level's markers but leaves time range, zoom and cursor as they are.
// The end marker is spared and only moved. With keepScroll the list returns to the row that was on
// top.
void CTimeLineManager::RebuildEffects(bool keepScroll) {
    // A Shift selection must not continue from an anchor set before the rows changed.
    m_bAnchorActive = false;
    // Read before the content is reset, because emptying the list loses the scroll position.
    const int top = m_TrackControl.GetTopRowIndex();
    m_TrackControl.BeginUpdate();
    m_TrackControl.ResetContent();
    CObjectsContainer* c = GetContainer();
    std::set<int> shown;
    const int levelId = c && c->GetActiveObject() ? c->GetActiveObject()->GetObjectId() : -1;
    if (c) {
        CBaseObject* level = c->GetActiveObject();
        auto* markers = m_TrackControl.GetMarkers();
        // The index moves on only when a marker is kept: after a removal the next marker has slid
        // into the same place.
        for (int i = 0; i < markers->GetCount();) {
            if (markers->GetAt(i) != m_pSceneEndMarker)
                markers->RemoveAt(i);
            else
                ++i;
        }
        AddLevelMarkers(level);

        // The movement path's layer is pinned as the first row.
        CLayerObject* pinned = nullptr;
        // The search ends at the first matching object in the level, whether or not it has a
        // layer. Its layer's objects are not added to the shown ids, so RevealNewObjectRow never
        // scrolls to this row.
        for (int i = 0; i < c->GetSize(); ++i) {
            auto* o = dynamic_cast<CBaseObject*>(c->GetAt(i));
            if (o && o->GetParentObject() == level && o->HasKindFlag(kMovementFlag)) {
                pinned = c->GetLayerOfObject(o);
                if (pinned) {
                    auto* row = new CMyReportRecord(m_pPalette.get(), pinned, o, Dpi().y);
                    for (int id : pinned->GetObjectIds())
                        if (CBaseObject* x = c->GetObjectByID(id)) {
                            row->AddObjectBlocks(x, kMinFrame);
                            x->RefreshWaveform();
                        }
                    ShowCompositionCaption(row);
                    m_TrackControl.AddRecord(row);
                }
                break;
            }
        }

        const auto& layers =
            level ? level->GetChildren().GetLayers() : c->GetLayersCollection()->GetLayers();
        const int n = int(layers.size());
        // A setting other than 0 puts the last layer on top: with three layers the first row is
        // then layers[2].
        const bool lastFirst = settings::GetAppParams().TimelineLayerOrder != 0;
        for (int k = 0; k < n; ++k) {
            CLayerObject* layer = layers[std::size_t(lastFirst ? n - 1 - k : k)];
            if (!layer || layer == pinned)
                continue;
            auto* row = new CMyReportRecord(m_pPalette.get(), layer, layer, Dpi().y);
            const auto& ids = layer->GetObjectIds();
            std::vector<CBaseObject*> objects;
            objects.reserve(ids.size());
            for (int id : ids) {
                // An id without an object is logged and left out, so one stale id does not cost
                // the layer its row.
                if (CBaseObject* x = c->GetObjectByID(id))
                    objects.push_back(x);
                else
                    LogAt(5, "CTimeLineManager::RebuildEffects",
                          "RebuildEffects: layer has invalid object ID: " + layer->GetTitle() +
                              ", " + std::to_string(id));
            }
            // The predecessor's end passed along below makes sense only in time order. The sort is
            // stable, so objects with the same start keep the layer's own order.
            std::stable_sort(objects.begin(), objects.end(),
                             [](const CBaseObject* a, const CBaseObject* b) {
                                 return a->GetStartTime() < b->GetStartTime();
                             });
            // Holds the latest end seen so far, not the end of the last object. With objects at 0
            // to 100, 20 to 50 and 80 to 120, the third is told 100, so its overlap with the long
            // first one is found although a shorter one lies between.
            int P = kMinFrame;
            for (CBaseObject* x : objects) {
                shown.insert(x->GetObjectId());
                row->AddObjectBlocks(x, P);
                P = int(std::clamp<std::int64_t>(std::max<std::int64_t>(P, x->GetEndTime()),
                                                 INT_MIN, INT_MAX));
                x->RefreshWaveform();
            }
            ShowCompositionCaption(row);
            m_TrackControl.AddRecord(row);
        }
        if (m_pSceneEndMarker)
            PlaceSceneEndMarker(LevelDuration());
    }
    m_TrackControl.Populate();
    m_TrackControl.EndUpdate();
    // The list may have become shorter: top row 9 with only five rows left becomes 4, and an empty
    // list gives 0.
    if (keepScroll) {
        const int count = m_TrackControl.GetRows()->GetCount();
        m_TrackControl.SetTopRow(std::clamp(top, 0, std::max(0, count - 1)));
    }
    // Comes after the scroll position has been restored, so that a newly added object wins over
    // the old position.
    RevealNewObjectRow(c, levelId, std::move(shown));
    RedrawLayerList();
}

void CTimeLineManager::RevealNewObjectRow(CObjectsContainer* c, int levelId, std::set<int> shown) {
    // The rows of the same level as before with an object more: the newest one's row is scrolled
    // into view, wherever its layer went (a new layer lies on top, away from the rows shown).
    const bool sameLevel =
        c && c == m_pShownContainer && levelId == m_nShownLevelId && !m_ShownObjectIds.empty();
    // The highest id that was not shown before counts as the newest: after 3 and 7, the set 3, 7
    // and 9 leads to 9. If the last build showed no objects, or belonged to another level or
    // container, nothing is scrolled.
    int newest = -1;
    if (sameLevel)
        for (int id : shown)
            if (!m_ShownObjectIds.count(id))
                newest = std::max(newest, id);
    // Stored before the early return, so that the next build is compared with this one even when
    // nothing is revealed here.
    m_pShownContainer = c;
    m_nShownLevelId = levelId;
    m_ShownObjectIds = std::move(shown);
    CBaseObject* object = newest >= 0 ? c->GetObjectByID(newest) : nullptr;
    if (!object)
        return;
    if (wk::TrackBlock* block = FindTrackBlock(object))
        if (wk::TrackItem* item = block->GetItem())
            for (int i = 0; i < m_TrackControl.GetRows()->GetCount(); ++i)
                if (wk::ReportRow* row = m_TrackControl.GetRows()->GetAt(i);
                    m_TrackControl.GetTrackItem(row->GetRecord()) == item) {
                    // The base class is named because the row version is wanted; the track
                    // control's own function of this name is used with a block.
                    m_TrackControl.wk::ReportControl::EnsureVisible(row);
                    break;
                }
}

// Called after objects have changed. On the scene tab the automatic duration is renewed, the end
// marker moved and the range fitted. One tab deeper the scene's duration is renewed too, but the
// range follows the opened object; still deeper only the range is fitted. The result tells whether
// the range or, with resync, a block has changed.
bool CTimeLineManager::UpdateSceneDuration(bool resync, bool objectsChanged,
                                           const std::vector<CBaseObject*>* changed) {
    const TimelineModel m = Model();
    bool result = false;
    if (m.scene) {
        const int tab = m_LevelTabs.GetSafeHwnd() ? m_LevelTabs.GetCurSel() : 0;
        if (tab <= 0) {
            const int D = m.scene->UpdateAutoDuration(objectsChanged, changed);
            PlaceSceneEndMarker(D);
            result = UpdateTimeRange();
        } else {
            if (tab == 1)
                m.scene->UpdateAutoDuration(objectsChanged, changed);
            result = GetEditedObject() ? UpdateTimeRange() : false;
        }
        // Comes after the duration update, which therefore still sees the ends recorded before
        // this change.
        if (CObjectsContainer* c = m.scene->GetContainer())
            for (int i = 0; i < c->GetSize(); ++i)
                if (auto* o = dynamic_cast<CBaseObject*>(c->GetAt(i)))
                    o->SetRecordedEnd(
                        int(std::clamp<std::int64_t>(o->GetEndTime(), INT_MIN, INT_MAX)));
    }
    // The call stands first so that it always runs; with the operands exchanged, a true result
    // would skip the blocks.
    if (resync)
        result = SynchPositionWithObjectTime() || result;
    return result;
}

namespace {

// Gathers what the fit calculation needs, so that the three callers work from the same inputs and
// differ only in whether the whole scene is meant.
TFitRangeInput FitInput(const TimelineModel& m, CBaseObject* edited, bool wholeScene) {
    TFitRangeInput in;
    in.wholeScene = wholeScene;
    in.movementMapProject = m.moveMapMode;
    in.sceneDuration = m.scene ? m.scene->GetDuration() : 0;
    // Starting from 0 means that only negative starts widen the range: objects at 30 and -20 give
    // -20, a single one at 30 gives 0.
    int earliest = 0;
    if (CObjectsContainer* c = m.scene ? m.scene->GetContainer() : nullptr)
        for (CBaseObject* o : c->GetLayersCollection()->GetObjects())
            if (o)
                earliest = std::min(earliest, o->GetStartTime());
    in.sceneEarliestStart = earliest;
    in.editedObject = edited;
    in.scaleMode = settings::GetAppParams().TimelineScaleMode;
    return in;
}

} // namespace

// Fits the control's range to the present content while disturbing the view as little as possible.
// It returns false, and touches nothing, when the range cannot be computed or has stayed the same.
bool CTimeLineManager::UpdateTimeRange() {
    const TimelineModel m = Model();
    CBaseObject* edited = GetEditedObject();
    TFitRange range;
    // On the first tab the scene is fitted even when there is an edited object.
    const bool scene = m_LevelTabs.GetSafeHwnd() && m_LevelTabs.GetCurSel() == 0;
    if (!ComputeFitRange(FitInput(m, edited, scene || !edited), &range))
        return false;
    const int lo = range.start - range.offset, hi = range.end - range.offset;
    const int oldLo = m_TrackControl.GetTimeLineMin(), oldHi = m_TrackControl.GetTimeLineMax();
    if (lo == oldLo && hi == oldHi)
        return false;
    const int w0 = int(m_TrackControl.GetViewPortMin()), w1 = int(m_TrackControl.GetViewPortMax());
    // A view that showed the whole old range goes on showing the whole new one. Any other view is
    // kept, unless it now sticks out of the range.
    const bool whole = w0 == oldLo && w1 == oldHi;
    const bool outside = w0 < lo || w1 > hi;
    m_TrackControl.SetTimeLineRange(lo, hi);
    m_TrackControl.RedrawControl();
    if (whole) {
        SetViewPort(lo, hi, true, false);
    } else if (outside) {
        // Slides the view back inside at the same width. With a new range of 0 to 500, a view of
        // 400 to 700 becomes 200 to 500; one wider than the range starts at its lower end.
        const int e = std::clamp(w1, lo, hi);
        int s = e - (w1 - w0);
        s = s >= lo ? std::min(hi, s) : lo;
        SetViewPort(s, e, true, false);
    }
    return true;
}

// Sets the range and then the zoom that the scale mode asks for. A reset, or having no scene,
// gives the placeholder 0 to 1000. Otherwise the result is the fitted end before the level's
// offset is taken off.
int CTimeLineManager::ApplyTimeRange(bool reset) {
    const TimelineModel m = Model();
    if (reset || !m.scene) {
        m_TrackControl.SetTimeLineRange(0, 1000);
        m_TrackControl.RedrawControl();
        return 1000;
    }
    CBaseObject* R = GetEditedObject();
    TFitRange range;
    ComputeFitRange(FitInput(m, R, R == nullptr), &range);
    const int start = range.start, end = range.end, base = range.offset;
    m_TrackControl.SetTimeLineRange(start - base, end - base);
    int lo = start, hi = end;
    // Mode 1 carries one zoom across all levels, mode 2 looks up the zoom of this level, and the
    // other modes show the whole range. A view that was not zoomed is ignored, so that it grows
    // with the content.
    const int mode = settings::GetAppParams().TimelineScaleMode;
    std::optional<RememberedView> v;
    if (mode == 1 && m_View.zoomed) {
        v = m_View;
        lo = std::min(v->start, end);
        hi = std::min(v->end, end);
    } else if (mode == 2) {
        const RememberedView& own = m_LevelViews[R ? R->GetObjectId() : -1];
        if (own.zoomed) {
            v = own;
            lo = std::clamp(v->start, start, std::max(start, end));
            hi = std::clamp(v->end, start, std::max(start, end));
        }
    }
    // The limits have squeezed the remembered view to nothing. Its width is then laid against the
    // end: 800 to 1000 remembered in a range of 0 to 500 becomes 300 to 500.
    if (v && lo == hi) {
        lo = std::max(start, end - (v->end - v->start));
        hi = end;
    }
    SetViewPort(lo - base, hi - base, true, false);
    return end;
}

// Goes back to the view before the current one. SetViewPort notes the view being left as the new
// previous one, so a second call normally returns to where the first began. With no earlier view
// to go to, the whole range is shown as by the 100 % command.
void CTimeLineManager::OnRestoreView() {
    const TimelineModel m = Model();
    if (!m.scene || !m_TrackControl.GetSafeHwnd())
        return;
    CBaseObject* R = GetEditedObject();
    TFitRange range;
    ComputeFitRange(FitInput(m, R, R == nullptr), &range);
    const int A = range.start, B = range.end, O = range.offset;
    const int mode = settings::GetAppParams().TimelineScaleMode;
    // The window's previous view is kept in absolute frames, a level's in its own.
    PreviousView previous;
    if (mode == 1) {
        previous = m_PreviousView;
    } else if (mode == 0 || mode == 2) {
        previous = m_LevelPrevious[R ? R->GetObjectId() : -1];
        previous.start += O;
        previous.end += O;
    }
    if (!previous.valid) {
        OnZoomOrWorkAreaCommand(ui::ID_TIMELINE_SCALE_100);
        return;
    }
    const int F = previous.start, G = previous.end;
    int s = std::min(B, F), e = std::min(B, G);
    if (mode != 1)
        s = std::max(s, A), e = std::max(e, A);
    // Both ends were cut to the same frame, so the old width is laid against the range's end: a
    // previous view of 900 to 1000 in a range ending at 600 gives 900 + 600 - 1000 = 500 to 600.
    if (s == e) {
        s = std::max(A, F + B - G);
        e = B;
    }
    SetViewPort(s - O, e - O, true, false);
}

// Every change of zoom made by the program comes through here. With remember set, the new view is
// kept for ApplyTimeRange and the one being left for OnRestoreView, once for the window in
// absolute frames and once for the level in its own frames. A view equal to the whole range is
// stored as not zoomed.
void CTimeLineManager::SetViewPort(int s, int e, bool remember, bool redraw) {
    const bool changed =
        s != m_TrackControl.GetTimeLineMin() || e != m_TrackControl.GetTimeLineMax();
    // The old view has to be read before the control takes the new one.
    const int w0 = int(m_TrackControl.GetViewPortMin()), w1 = int(m_TrackControl.GetViewPortMax());
    const TimelineModel m = Model();
    CBaseObject* R = m.scene ? GetEditedObject() : nullptr;
    if (remember) {
        const int OR = AbsoluteStart(R);
        m_View = {changed, s + OR, e + OR};
        // Only a view that was itself remembered can become the previous one. This keeps the
        // placeholder set during a rebuild from being offered for restoring.
        if (m_bViewRemembered)
            m_PreviousView = {true, w0 + OR, w1 + OR};
        const int id = R ? R->GetObjectId() : -1;
        m_LevelViews[id] = {changed, s, e};
        if (m_bViewRemembered) {
            PreviousView& prev = m_LevelPrevious[id];
            // On the scene, setting the same view again does not overwrite the earlier one, so the
            // way back is not lost. For an opened object the entry is renewed each time.
            if (R || !prev.valid || w0 != s || w1 != e)
                prev = {true, w0, w1};
        }
    }
    // While this is set, OnViewPortChanged still updates the scroll bar and sliders but leaves the
    // remembered views alone, as they have been written above.
    m_bViewPortGuard = true;
    m_TrackControl.SetViewPort(s, e);
    m_bViewPortGuard = false;
    m_bViewRemembered = remember;
    if (redraw)
        RedrawLayerList();
}

// The leading :: reaches the free function; inside the class the member of the same name would
// hide it and call itself.
wk::TrackBlock* CTimeLineManager::FindTrackBlock(const CBaseObject* object) const {
    auto* self = const_cast<CTimeLineManager*>(this);
    return ::FindTrackBlock(*self->m_TrackControl.GetRecords(), object);
}

CMyReportRecord* CTimeLineManager::FindLayerRecord(const CBaseObject* object) {
    return ::FindLayerRecord(*m_TrackControl.GetRecords(), object);
}

int CTimeLineManager::GetSelectedLayers(std::vector<CLayerObject*>* layers) {
    return ::GetSelectedLayers(m_TrackControl.GetModel(), layers);
}

// Brings the existing blocks in line with their objects' times without rebuilding the rows, and
// redraws only if one of them moved. In a layer's row the objects go in time order, so that each
// block learns where the ones before it end, as in RebuildEffects.
bool CTimeLineManager::SynchPositionWithObjectTime() {
    auto* records = m_TrackControl.GetRecords();
    if (!records || records->GetCount() == 0)
        return false;
    CObjectsContainer* c = GetContainer();
    bool changed = false;
    for (int r = 0; r < records->GetCount(); ++r) {
        auto* row = dynamic_cast<CMyReportRecord*>(records->GetAt(r));
        if (!row || !row->GetTrackItem())
            continue;
        TrackItem* item = row->GetTrackItem();
        std::vector<const TrackBlock*> done;
        if (CLayerObject* layer = row->GetLayer(); layer && c) {
            std::vector<CBaseObject*> objects;
            for (int id : layer->GetObjectIds()) {
                if (CBaseObject* x = c->GetObjectByID(id))
                    objects.push_back(x);
                else
                    LogAt(5, "CTimeLineManager::SynchPositionWithObjectTime",
                          "SynchPositionWithObjectTime: can't find layer: " + std::to_string(id));
            }
            std::stable_sort(objects.begin(), objects.end(),
                             [](const CBaseObject* a, const CBaseObject* b) {
                                 return a->GetStartTime() < b->GetStartTime();
                             });
            int P = kMinFrame;
            for (CBaseObject* x : objects) {
                auto* block = dynamic_cast<CMyTrackBlock*>(FindTrackBlock(x));
                // Blocks that take part in a mix are left out here; they do not advance the
                // predecessor's end either, and are brought in line by the loop below.
                if (!block || !block->HasNoMix())
                    continue;
                done.push_back(block);
                // The call comes before the earlier result, so that each block is synchronised
                // even after one has reported a change.
                changed = block->SyncWithObject(this, false, P) || changed;
                P = int(std::clamp<std::int64_t>(std::max<std::int64_t>(P, x->GetEndTime()),
                                                 INT_MIN, INT_MAX));
            }
            // Takes the blocks of the row that the ordered pass did not reach, each without a
            // predecessor.
            for (int i = 0; i < item->GetBlockCount(); ++i) {
                auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
                if (b && std::find(done.begin(), done.end(), b) == done.end())
                    changed = b->SyncWithObject(this, false, kMinFrame) || changed;
            }
        } else {
            for (int i = 0; i < item->GetBlockCount(); ++i)
                if (auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i)); b && b->HasNoMix())
                    changed = b->SyncWithObject(this, false, kMinFrame) || changed;
        }
    }
    if (changed)
        m_TrackControl.RedrawControl();
    return changed;
}

// ---- level tabs ---------------------------------------------------------------------------------

int CTimeLineManager::GetObjectDepth(const CBaseObject* object) {
    return ::GetObjectDepth(object);
}

// Adds empty tabs at the end or removes them from there. The first tab, the scene's, is never
// removed, so a count of 0 leaves one. New tabs have no caption and data 0 until the caller fills
// them in.
void CTimeLineManager::SetTabCount(int n) {
    bool added = false;
    while (int(m_LevelTabItems.size()) < n) {
        const int at = int(m_LevelTabItems.size());
        m_LevelTabItems.push_back(m_LevelTabs.InsertItem(at, "", 0));
        added = true;
    }
    if (added && m_TrackControl.GetSafeHwnd())
        m_TrackControl.ShowWindow(SW_SHOW);
    while (int(m_LevelTabItems.size()) > std::max(n, 1)) {
        m_LevelTabs.DeleteItem(int(m_LevelTabItems.size()) - 1);
        m_LevelTabItems.pop_back();
    }
}

// Makes the tabs show the path to the opened level. With a count of 3, tab 2 is the opened object,
// tab 1 its parent and tab 0 the scene, so the captions are filled from the deepest tab upwards.
void CTimeLineManager::UpdateLevelTabs() {
    CObjectsContainer* c = GetContainer();
    CBaseObject* level = c ? c->GetActiveObject() : nullptr;
    const int count = GetObjectDepth(level);
    if (count > int(m_LevelTabItems.size()))
        SetTabCount(count);
    CBaseObject* o = level;
    for (int i = count - 1; i >= 1 && o; --i, o = o->GetParentObject()) {
        m_LevelTabItems[std::size_t(i)]->SetCaption(o->GetTypeAndName());
        m_LevelTabItems[std::size_t(i)]->SetData(DWORD_PTR(o->GetObjectId()));
    }
    // The tabs show the path already; selecting the tab must not open the level again.
    if (m_LevelTabs.GetCurSel() != count - 1) {
        m_bInTabSync = true;
        m_LevelTabs.SetCurSel(count - 1);
        m_bInTabSync = false;
    }
    // Extra tabs go last, after the selection has moved to a tab that stays.
    SetTabCount(count);
}

// Takes both windows back to the scene tab, as needed when the scene shown is another one. The
// opened level itself is not changed here.
void CTimeLineManager::ResetLevelTabs(const std::string& caption) {
    if (m_pKeyEditorManager && m_pKeyEditorManager != this)
        m_pKeyEditorManager->ResetLevelTabs(caption);
    if (!m_bTimelineMode)
        DestroyKeyEditorWindows();
    if (m_LevelTabItems.empty())
        return;
    m_LevelTabItems[0]->SetCaption(caption);
    // While this flag is set, OnLevelTabChanged returns before it opens a level or rebuilds the
    // rows.
    m_bInTabSync = true;
    m_LevelTabs.SetCurSel(0);
    m_bInTabSync = false;
    SetTabCount(1);
}

// Follows a change in the block selection. With nothing selected the tabs beyond the current one
// go; a single object lying directly in the level may offer its own tab; several objects, or one
// from deeper down, leave the tabs as they are.
void CTimeLineManager::UpdatePathTabs() {
    CObjectsContainer* c = GetContainer();
    CBaseObject* level = c ? c->GetActiveObject() : nullptr;
    std::vector<CBaseObject*> objects;
    CollectBlockObjects(objects);
    const int cur = m_LevelTabs.GetCurSel();
    if (objects.empty()) {
        SetTabCount(cur + 1);
        return;
    }
    if (objects.size() != 1 || objects[0]->GetParentObject() != level)
        return;
    SetNextLevelTab(objects[0], cur);
}

// The tabs up to the current one stay, and an openable object gets one more behind them: with tab
// 1 selected that makes three tabs, the last carrying the object's id. Choosing this tab opens the
// object.
void CTimeLineManager::SetNextLevelTab(CBaseObject* o, int cur) {
    if (o->HasKindFlag(kOpenableFlag)) {
        SetTabCount(cur + 2);
        m_LevelTabItems.back()->SetCaption(o->GetTypeAndName());
        m_LevelTabItems.back()->SetData(DWORD_PTR(o->GetObjectId()));
    } else {
        SetTabCount(cur + 1);
    }
}

// An object without a row leaves the row selection as it was, since the search comes before the
// clearing.
void CTimeLineManager::SelectRowOfObject(const CBaseObject* object) {
    CMyReportRecord* record = FindLayerRecord(object);
    if (!record)
        return;
    m_TrackControl.GetSelectedRows()->Clear();
    auto* rows = m_TrackControl.GetRows();
    for (int i = 0; i < rows->GetCount(); ++i)
        if (rows->GetAt(i)->GetRecord() == record) {
            m_TrackControl.GetSelectedRows()->Select(rows->GetAt(i));
            break;
        }
    RedrawLayerList();
}

void CTimeLineManager::SelectRowOfFirstSelectedBlock() {
    // Cleared before the search, so that no row stays selected when no block is.
    m_TrackControl.GetSelectedRows()->Clear();
    auto* block = ::GetFirstSelectedBlock(*m_TrackControl.GetSelectedBlocks(), nullptr);
    if (!block)
        return;
    CMyReportRecord* record = FindBlockRecord(*m_TrackControl.GetRecords(), block);
    auto* rows = m_TrackControl.GetRows();
    for (int i = 0; record && i < rows->GetCount(); ++i)
        if (rows->GetAt(i)->GetRecord() == record) {
            m_TrackControl.GetSelectedRows()->Select(rows->GetAt(i));
            break;
        }
}

// Carries the selection made in the container over to the blocks, the tabs and the row. Objects
// outside the opened level, or without a block, are skipped and stay selected in the container.
void CTimeLineManager::SelectBlocksOfSelectedObjects(bool scrollIntoView) {
    CObjectsContainer* c = GetContainer();
    if (!c)
        return;
    m_TrackControl.GetSelectedBlocks()->RemoveAll();
    CBaseObject* level = c->GetActiveObject();
    const int cur = std::max(0, m_LevelTabs.GetCurSel());
    bool found = false;
    for (int i = 0; i < c->GetSize(); ++i) {
        auto* o = dynamic_cast<CBaseObject*>(c->GetAt(i));
        if (!o || !o->IsSelected())
            continue;
        // Objects of these two classes also count when their parent lies directly in the level,
        // which is one step deeper than is allowed for others.
        const bool point = o->IsClassId(1003) || o->IsClassId(1004);
        CBaseObject* parent = o->GetParentObject();
        const bool inLevel =
            parent == level || (point && parent && parent->GetParentObject() == level);
        if (!inLevel)
            continue;
        auto* block = FindTrackBlock(o);
        if (!block)
            continue;
        found = true;
        m_TrackControl.GetSelectedBlocks()->Add(block);
        if (scrollIntoView)
            m_TrackControl.EnsureVisible(block);
        // Called for each selected object, so with several of them the last one decides whether a
        // next tab is offered.
        SetNextLevelTab(o, cur);
    }
    if (!found)
        SetTabCount(cur + 1);
    SelectRowOfFirstSelectedBlock();
    m_pScene->UpdateRibbonGroups();
    RedrawLayerList();
}

// The free function decides where the step leads; this one selects the tab, limited to the last
// one there is. If the control refuses the selection, the function's own result is returned.
int CTimeLineManager::StepLevelTab(int direction) {
    const TLevelTabStep step =
        ::StepLevelTab(m_LevelTabs.GetCurSel(), int(m_LevelTabItems.size()), direction);
    if (step.select)
        return m_LevelTabs.SetCurSel(std::min(*step.select, m_LevelTabs.GetItemCount() - 1))
                   ? *step.select
                   : step.result;
    return step.result;
}

// Unlike SelectRowOfObject this moves the focus to the row. A null record only clears the
// selection.
void CTimeLineManager::FocusRecordRow(CMyReportRecord* record) {
    m_TrackControl.GetSelectedRows()->Clear();
    auto* rows = m_TrackControl.GetRows();
    for (int i = 0; record && i < rows->GetCount(); ++i)
        if (rows->GetAt(i)->GetRecord() == record) {
            m_TrackControl.SetFocusedRow(rows->GetAt(i));
            break;
        }
}

// Choosing a tab opens its level. A key editor only shows the tab's window and places its cursor.
// The timeline opens the object named by the tab, rebuilds the rows and then restores selection
// and scroll position, which the rebuild has reset.
void CTimeLineManager::OnLevelTabChanged() {
    if (!m_bTimelineMode)
        ShowSelectedKeyEditorWindow();
    if (m_bInTabSync)
        return;
    const TimelineModel m = Model();
    if (!m_pScene->IsReady() || !m.scene)
        return;
    if (!m_bTimelineMode) {
        if (IKeyEditorPage* page = GetKeyEditorPage()) {
            // The timeline's cursor is taken to absolute frames first, because the page has a time
            // origin of its own.
            const int abs = m_pTimeLineManager
                                ? m_pTimeLineManager->GetOpenedLevelStart() +
                                      m_pTimeLineManager->m_TrackControl.GetTimeLinePosition()
                                : 0;
            page->SetCursor(abs - page->GetTimeOrigin());
            page->RedrawCursor();
        }
        return;
    }
    CObjectsContainer* c = m.scene->GetContainer();
    if (!c)
        return;
    m_pMain->SetStatusPaneText(0, "");
    CBaseObject* old = c->GetActiveObject();
    // Saved under the level being left, and before the rebuild empties the rows. Coming back to
    // that level finds it again below.
    m_LevelTopRows[old ? old->GetObjectId() : -1] = m_TrackControl.GetTopRowIndex();
    TabItem* tab = m_LevelTabs.GetSelectedItem();
    // The scene's tab holds -1, so choosing it closes the opened object.
    const int id = tab ? int(std::intptr_t(tab->GetData())) : -1;
    c->SetActiveObjectByIDEx(id, false, true);
    CBaseObject* level = c->GetActiveObject();

    m_TrackControl.BeginUpdate();
    RebuildTimeline();
    m_pScene->UnselectAll(c);
    // Selects the object one has come through. Going from the scene, or from an outer object, into
    // a level selects the level itself. Going outwards from B inside A to the scene selects A, the
    // ancestor of B that lies directly in the scene.
    if (m_bSelectPreviousLevel) {
        CBaseObject* pick = nullptr;
        if (!old)
            pick = level;
        else if (level && old->IsDescendantOf(level) == false && level->IsDescendantOf(old))
            pick = level; // went inwards
        else {
            // Outwards or sideways: the old level's ancestor that lies directly in the new level.
            for (CBaseObject* o = old; o; o = o->GetParentObject())
                if (o->GetParentObject() == level) {
                    pick = o;
                    break;
                }
        }
        if (pick)
            m_pScene->SelectObject(c, pick);
    }
    if (auto it = m_LevelTopRows.find(level ? level->GetObjectId() : -1);
        it != m_LevelTopRows.end())
        m_TrackControl.SetTopRow(it->second);
    SelectBlocksOfSelectedObjects(false);
    SelectRowOfFirstSelectedBlock();
    m_TrackControl.EndUpdate();
    m_pMain->UpdatePropertiesWindow(2);
    m_pScene->RepaintCanvas();
    m_pScene->UpdateRibbonGroups();
}

// ---- cursor and deferred actions ---------------------------------------------------------------

bool CTimeLineManager::CanEditFromTimeline() const {
    // Edits from the timeline are refused while the scene is playing, being built or busy
    // otherwise.
    return !m_pScene->IsPlaying() && !m_pScene->IsBuilding() && !m_pScene->IsBusy();
}

// A running timer is ended first, so repeated calls push the action back: it runs once, the given
// time after the last call.
void CTimeLineManager::StartTimer(UINT_PTR id, UINT ms) {
    KillOneTimer(id);
    if (GetSafeHwnd()) {
        SetTimer(id, ms); // timer 0 answers 0 as its id
        // The flag, not the timer's id, tells whether an action is waiting, because 0 is a valid
        // id here. Without a window no flag is set, so nothing waits for a timer that cannot fire.
        m_Timers[id] = true;
    }
}

void CTimeLineManager::KillOneTimer(UINT_PTR id) {
    if (m_Timers[id]) {
        if (GetSafeHwnd())
            KillTimer(id);
        m_Timers[id] = false;
    }
}

bool CTimeLineManager::HasPendingTimer() const {
    // Covers only timers begun with StartTimer. The idle-wait timer is set directly and has no
    // flag here; if it counted, a waiter would keep the manager busy by waiting.
    return std::any_of(m_Timers.begin(), m_Timers.end(), [](bool b) { return b; });
}

// Makes the cursor follow time changes that start elsewhere in the program. It is called again on
// rebuilds and cursor moves, because the container changes with the scene.
void CTimeLineManager::WatchSceneTime() {
    if (!m_bTimelineMode || !m_pTimeLink)
        return;
    // Another window's listener (one of a window that has gone) is replaced by this one's.
    CObjectsContainer* c = GetContainer();
    if (!c || (c == m_pWatchedContainer && c->HasTimeListener()))
        return;
    m_pWatchedContainer = c;
    // The container may outlive this window. The listener therefore holds a weak link, and passes
    // its container along so that news from a scene no longer shown can be ignored.
    std::weak_ptr<CTimeLineManager*> link = m_pTimeLink;
    c->SetTimeListener([link, c](int absolute) {
        // Playback moves the time on a thread of its own: the window is left to the UI thread.
        if (wk::App* app = wk::App::Get(); app && !app->IsUiThread())
            return;
        if (std::shared_ptr<CTimeLineManager*> manager = link.lock())
            (*manager)->OnSceneTimeChanged(c, absolute);
    });
}

void CTimeLineManager::OnSceneTimeChanged(CObjectsContainer* container, int absolute) {
    // Playback moves the cursor through the player's events; a deferred seek on its way sets the
    // time the cursor already shows.
    if (m_bSeekPending || !GetSafeHwnd() || m_pScene->IsPlaying() || container != GetContainer())
        return;
    // The scene reports absolute frames: 150 in a level that starts at 120 is position 30. Showing
    // it with mode 0 does not seek the scene again, which would send the change round in a circle.
    const int C = absolute - GetOpenedLevelStart();
    if (C != m_TrackControl.GetTimeLinePosition())
        SetCursorPosition(this, 0, C);
}

// The one way by which the cursor moves. Mode 0 only shows the position, mode 1 puts the scene's
// seek off to a timer, mode 2 seeks at once. The position counts from the level's start; without
// one the control's present position is used. The sender is compared with this manager so that a
// key editor page which moved the cursor is not moved in return.
void CTimeLineManager::SetCursorPosition(void* sender, int mode, std::optional<int> position) {
    std::lock_guard lock(m_TimelineMutex);
    CObjectsContainer* c = GetContainer();
    if (!Model().scene)
        return;
    WatchSceneTime();
    int C = m_TrackControl.GetTimeLinePosition();
    if (position && *position != C) {
        // Limited to the visible range and then read back, so that everything below works with the
        // position the control really took.
        m_TrackControl.SetTimeLinePosition(std::clamp(*position, m_TrackControl.GetTimeLineMin(),
                                                      m_TrackControl.GetTimeLineMax()));
        C = m_TrackControl.GetTimeLinePosition();
    }
    std::optional<int> A;
    if (m_bTimelineMode && sender == this) {
        if (IKeyEditorPage* page = GetKeyEditorPage()) {
            A = c ? GetOpenedLevelStart() + C : 0;
            // The page is redrawn only if its cursor really moves.
            if (*A - page->GetTimeOrigin() != page->GetCursor()) {
                page->SetCursor(*A - page->GetTimeOrigin());
                page->RedrawCursor();
            }
        }
    }
    if (mode == 1) {
        // Kept relative to the level, since ApplyDeferredSeek hands it to the container as a time
        // in the active object. While dragging, each call replaces it and starts the timer again,
        // so the scene seeks once at the end of the movement or at a pause.
        m_nPendingPosition = C;
        m_bSeekPending = true;
        StartTimer(kTimerSeek, UINT(m_nSeekDelay));
    } else if (mode == 2) {
        // An immediate seek outdates a deferred one.
        if (m_bSeekPending) {
            m_bSeekPending = false;
            m_nPendingPosition = -1;
            KillOneTimer(kTimerSeek);
        }
        if (!A)
            A = c ? GetOpenedLevelStart() + C : 0;
        if (c)
            c->SetCurrentTime(*A, true);
        m_pMain->RefreshPropertyValues();
    }
    UpdatePlaybackPosition(true, C, true);
}

// Takes an absolute frame, unlike SetCursorPosition, and converts it to the opened level.
void CTimeLineManager::SetCursorTime(int frame, bool seek) {
    if (Model().scene)
        SetCursorPosition(this, seek ? 2 : 0, frame - GetOpenedLevelStart());
}

// The finished move seeks at once; the handler below for a move in progress defers the seek
// instead.
void CTimeLineManager::OnCursorPositionChanged(IKeyEditorPage* page, int position) {
    SetCursorPosition(page, 2, position);
}

void CTimeLineManager::OnCursorPositionChanging(IKeyEditorPage* page, int position) {
    SetCursorPosition(page, 1, position);
}

// Runs from the timer, from a flush or before a rebuild. The pending flag decides, not the timer,
// so it also works after the caller has ended the timer, and a second call does nothing.
void CTimeLineManager::ApplyDeferredSeek() {
    KillOneTimer(kTimerSeek);
    if (!m_bSeekPending)
        return;
    // Cleared before the container takes the time, because OnSceneTimeChanged ignores changes
    // while a seek is pending.
    m_bSeekPending = false;
    if (CObjectsContainer* c = GetContainer())
        c->SetCurrentTimeInActive(m_nPendingPosition, true);
    m_nPendingPosition = -1;
    m_pMain->UpdatePropertiesWindow(-2);
    if (settings::GetAppParams().EditorScrollMode)
        m_pScene->RecalcCanvasScrollBars();
}

// Runs the deferred action of the timer that fired. Each timer acts once: it is ended before its
// action, so that the action can start it again.
void CTimeLineManager::OnTimer(UINT_PTR id) {
    // A lock failure would cross the message dispatch: it is logged and the action dropped.
    try {
        std::lock_guard lock(m_TimelineMutex);
        if (!GetSafeHwnd())
            return;
        switch (id) {
        // This timer has no action of its own; it exists to reach the check of the waiters at the
        // end.
        case kTimerIdleWait:
            break;
        case kTimerSeek:
            ApplyDeferredSeek();
            break;
        // The full update includes what the quick one would do, so a quick one still waiting is
        // dropped with it.
        case kTimerBlocks:
            KillOneTimer(kTimerBlocks);
            KillOneTimer(kTimerQuickBlocks);
            ApplyBlockChanges(true);
            break;
        case kTimerQuickBlocks:
            KillOneTimer(kTimerQuickBlocks);
            ApplyBlockChanges(false);
            break;
        case kTimerDuration:
            KillOneTimer(kTimerDuration);
            ApplyDurationEdit();
            break;
        default:
            break;
        }
        CheckIdleWaiters();
    } catch (const std::system_error& e) {
        LogAt(4, "CTimeLineManager::OnTimer",
              std::string("CTimeLineManager::OnTimer: timeline lock failed: ") + e.what());
    }
}

// Carries out at once what is waiting, for callers that need the scene up to date. The seek comes
// first, then the blocks, then the duration.
void CTimeLineManager::FlushDeferredActions() {
    std::lock_guard lock(m_TimelineMutex);
    // The flags are read before the timers are ended, since ending them clears the flags.
    const bool blocks = m_Timers[kTimerBlocks], quick = m_Timers[kTimerQuickBlocks];
    const bool duration = m_Timers[kTimerDuration];
    for (UINT_PTR id : {kTimerSeek, kTimerBlocks, kTimerDuration, kTimerQuickBlocks})
        KillOneTimer(id);
    ApplyDeferredSeek();
    // One call serves both timers: a waiting full update is passed as true and takes in the quick
    // one.
    if (blocks || quick)
        ApplyBlockChanges(blocks);
    if (duration)
        ApplyDurationEdit();
}

// Shows a position in the header, the meter, the multicam view and the status bar. Despite its
// name it also runs for ordinary cursor moves, as SetCursorPosition ends with it.
void CTimeLineManager::UpdatePlaybackPosition(bool showTime, int position, bool workAreaPanes) {
    const TimelineModel m = Model();
    const std::string T = FormatTimeCode(GetTimeCodeFormat(), position, true);
    if (m_bTimelineMode && showTime) {
        if (auto* header = m_TrackControl.GetMyHeader())
            header->SetTimeCodeText(T, false);
        // The meter has one bar per project channel. When the scene is not playing all values stay
        // 0, so the first cursor update after a stop empties the meter.
        const int n = m.project ? std::max(0, m.project->GetChannels()) : 0;
        std::vector<double> levels(std::size_t(n), 0.0), peaks(std::size_t(n), 0.0);
        if (m_pScene->IsPlaying())
            for (int i = 0; i < n; ++i) {
                std::uint32_t v = 0;
                if (!m_pScene->GetChannelLevel(i, &v))
                    continue;
                // One value packs two signed 16-bit numbers, the level in the low half and the
                // peak in the high half. The scale maps -96 to 0, -48 to 0.5 and 0 to 1. A peak of
                // 6 would give 1.0625 and is cut to 1.
                const auto low = std::int16_t(v & 0xFFFF), high = std::int16_t(v >> 16);
                levels[std::size_t(i)] = (low + 96) / 96.0;
                peaks[std::size_t(i)] = std::clamp((high + 96) / 96.0, 0.0, 1.0);
            }
        // Compared with the last values so that the bars are redrawn only when a level or peak has
        // changed.
        if (levels != m_MeterLevels || peaks != m_MeterPeaks) {
            m_MeterLevels = levels;
            m_MeterPeaks = peaks;
            if (m_pVolumeBars && m_pVolumeBars->GetSafeHwnd()) {
                m_pVolumeBars->SetLevels(levels, true);
                m_pVolumeBars->SetPeaks(peaks, true);
            }
        }
    }
    if (m_bTimelineMode)
        FollowMulticamCamera(position);
    // A shown key-editor page keeps the panes while the status bar is hidden.
    if (GetKeyEditorPage() && !m_pMain->IsStatusBarShown())
        return;
    if (showTime) {
        m_pMain->SetStatusPaneText(1, m_pMain->GetCursorCaption());
        m_pMain->SetStatusPaneText(2, T);
    }
    if (workAreaPanes)
        UpdateWorkAreaPanes();
}

void CTimeLineManager::UpdateWorkAreaPanes() {
    if (!Model().project || (GetKeyEditorPage() && !m_pMain->IsStatusBarShown()))
        return;
    const TimeCodeFormat f = GetTimeCodeFormat();
    m_pMain->SetStatusPaneText(3, m_pMain->GetWorkAreaStartCaption());
    m_pMain->SetStatusPaneText(4, FormatTimeCode(f, m_TrackControl.GetWorkAreaMin(), true));
    m_pMain->SetStatusPaneText(5, m_pMain->GetWorkAreaEndCaption());
    m_pMain->SetStatusPaneText(6, FormatTimeCode(f, m_TrackControl.GetWorkAreaMax(), true));
}

// The counterpart of SetWorkArea: the members are absolute, the result counts from the opened
// level's start.
std::pair<int, int> CTimeLineManager::GetSelectedArea() const {
    const int L = GetOpenedLevelStart();
    return {m_WorkAreaStart - L, m_WorkAreaEnd - L};
}

// Takes frames of the opened level and stores absolute ones, so that the area stays in place in
// the scene when another level is opened. The result is the absolute end.
int CTimeLineManager::SetWorkArea(int S, int E, bool follow) {
    const int L = GetOpenedLevelStart();
    if (follow) {
        // Compared with the old area, so this must come before the members are written. If just
        // one edge moved, the cursor goes there: 10 to 50 becoming 10 to 60 puts it at 60. If both
        // moved, the cursor stays.
        const bool startSame = S == m_WorkAreaStart - L, endSame = E == m_WorkAreaEnd - L;
        if (startSame && !endSame)
            SetCursorPosition(this, 1, E);
        else if (!startSame && endSame)
            SetCursorPosition(this, 1, S);
    }
    m_WorkAreaStart = S + L;
    m_WorkAreaEnd = E + L;
    return E + L;
}

void CTimeLineManager::OnWorkAreaChanged() {
    if (!CanEditFromTimeline() || !m_bTimelineMode)
        return;
    SetWorkArea(m_TrackControl.GetWorkAreaMin(), m_TrackControl.GetWorkAreaMax(),
                m_bWorkAreaFollow);
    UpdateWorkAreaPanes();
}

void CTimeLineManager::OnWorkAreaClick() {
    if (!m_bTimelineMode || !CanEditFromTimeline())
        return;
    const bool follow = m_bWorkAreaFollow;
    // Closing an area of 10 to 50 to its start moves only the end, which would otherwise pull the
    // cursor to 10. Following is switched off for the call and then put back as it was.
    m_bWorkAreaFollow = false;
    const int s = m_TrackControl.GetWorkAreaMin();
    m_TrackControl.SetWorkArea(s, s);
    OnWorkAreaChanged();
    m_bWorkAreaFollow = follow;
}

// During playback the player is sent to the cursor and the work area is left alone. Otherwise
// Shift stretches the work area from an anchor to the cursor, and in either case the scene seeks
// after the usual delay.
void CTimeLineManager::OnCursorDragged() {
    if (!m_bTimelineMode || m_pScene->IsBuilding())
        return;
    if (m_pScene->IsPlaying()) {
        m_pScene->SeekToTimelineCursor();
        if (settings::GetAppParams().TimelineScrollingByCursor == 2)
            m_pScene->FollowTimeline();
        m_bAnchorActive = false;
        return;
    }
    auto* header = m_TrackControl.GetMyHeader();
    CObjectsContainer* c = GetContainer();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Ctrl gives up the anchor, so a Shift click made with it begins a new area.
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0)
        m_bAnchorActive = false;
    if (!(header && header->WasCursorDragged()) && c && shift) {
        const int C = m_TrackControl.GetTimeLinePosition();
        // The scene's time is still the one before this click, because the seek is only deferred
        // further down. It becomes the fixed edge, and the cursor may lie on either side of it: an
        // anchor at 40 and a cursor at 25 give 25 to 40.
        if (!m_bAnchorActive)
            m_nAnchor = c->GetLocalTime();
        m_bAnchorActive = true;
        const bool follow = m_bWorkAreaFollow;
        m_bWorkAreaFollow = false;
        m_TrackControl.SetWorkArea(std::min(m_nAnchor, C), std::max(m_nAnchor, C));
        OnWorkAreaChanged();
        m_bWorkAreaFollow = follow;
    } else {
        m_bAnchorActive = false;
    }
    SetCursorPosition(this, 1);
}

// Applies a time typed into the header. The cursor is moved to it and, if that lies outside the
// view, the view is scrolled after it.
void CTimeLineManager::OnTimeTextChanged() {
    const TimelineModel m = Model();
    if (!m.project || m_pScene->IsBuilding() || m_pScene->IsPlaying())
        return;
    auto* header = m_TrackControl.GetMyHeader();
    if (!header)
        return;
    const std::string text = header->GetTimeCodeText();
    int frames = 0;
    if (m_TimeCodeFormat.mode < 1) {
        frames = std::atoi(text.c_str());
    } else {
        const double ms = ParseTimeString(GetTimeCodeFormat(), text, false);
        const double rate = m.project->GetFrameRate();
        // Milliseconds times frames per second gives thousandths of a frame, rounded up to a whole
        // frame: 1001 ms at 25 is 25025, so frame 26, while 1000 ms is exactly 25. The small
        // addend keeps a product that falls just short of a whole number from being cut down by
        // one.
        const double fv = ms * rate + 1e-8;
        const std::int64_t F = std::isfinite(fv) ? std::int64_t(std::clamp(fv, -9e18, 9e18)) : 0;
        std::int64_t q = F / 1000;
        if (F % 1000 > 0)
            ++q;
        frames = int(std::clamp<std::int64_t>(q, INT_MIN, INT_MAX));
    }
    const int delay = m_nSeekDelay;
    // A typed time waits 500 ms before the scene seeks. The usual delay is restored straight after
    // the timer has started.
    m_nSeekDelay = 500;
    SetCursorPosition(this, 1, frames);
    m_nSeekDelay = delay;
    const RECT col = m_TrackControl.GetTrackArea();
    const int px = m_TrackControl.PositionToTrack(m_TrackControl.GetTimeLinePosition());
    const bool inView = IsTimeCursorInView(px, col.left, col.right, Dpi().x);
    // Computed after the cursor was placed, from the position as limited to the range. A cursor
    // already in view leaves the zoom and scroll position alone.
    const TScrollRange r = ComputeCursorScrollRange(
        inView, m_TrackControl.GetTimeLinePosition(), m_TrackControl.GetTimeLineMin(),
        m_TrackControl.GetTimeLineMax(), m_TrackControl.GetViewPortMin(),
        m_TrackControl.GetViewPortMax(), 1);
    if (r.scroll)
        SetViewPort(r.start, r.end, true, true);
}

// Gives the editor the limits of the opened level, from 0 to its duration. The format is taken now
// because the project's frame rate may have changed since the last time.
void CTimeLineManager::OnTimeEditOpening() {
    if (m_pScene->IsBuilding() || m_pScene->IsPlaying() || !GetContainer())
        return;
    if (auto* header = m_TrackControl.GetMyHeader())
        header->SetTimeCodeFormat(GetTimeCodeFormat(), 0, LevelDuration());
}

// Keeps the scroll bar and zoom sliders in step with each change of the view, and remembers the
// view only if the user made the change.
void CTimeLineManager::OnViewPortChanged() {
    if (m_pScene->IsBuilding() || !m_bTimelineMode)
        return;
    const int lo = m_TrackControl.GetTimeLineMin(), hi = m_TrackControl.GetTimeLineMax();
    const int v0 = int(m_TrackControl.GetViewPortMin()), v1 = int(m_TrackControl.GetViewPortMax());
    if (m_ScrollBar.GetSafeHwnd()) {
        SCROLLINFO si{};
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = lo;
        // A Windows scroll bar counts its maximum as the last unit inside the range, and its
        // highest position is nMax - nPage + 1. For a range of 0 to 1000 and a view of 200 that is
        // 999 - 200 + 1 = 800, where the view ends exactly at 1000.
        si.nMax = hi - 1;
        si.nPage = UINT(std::max(0, v1 - v0));
        si.nPos = v0;
        m_ScrollBar.SetScrollInfo(&si, TRUE);
    }
    UpdateZoomSliders();
    // SetViewPort has stored its own views already. From here on the window's view is kept in
    // absolute frames and the level's in its own.
    if (m_bViewPortGuard || !Model().scene)
        return;
    const bool zoomed = !(v0 == lo && v1 == hi);
    CBaseObject* R = GetEditedObject();
    const int OR = AbsoluteStart(R);
    m_View = {zoomed, v0 + OR, v1 + OR};
    m_LevelViews[R ? R->GetObjectId() : -1] = {zoomed, v0, v1};
}

// Takes a change made outside the timeline: kind 0 checks the project's frame rate, kind 1 the
// scene's title and duration, kind 2 the object being edited. Each updates only what depends on
// it, and only a new frame rate rebuilds the rows.
void CTimeLineManager::OnSceneChanged(int kind) {
    const TimelineModel m = Model();
    if (kind == 0) {
        if (m.project) {
            // The rates are compared in whole thousandths: 25 to 25.0001 counts as unchanged,
            // 29.97 to 30 as 30. The small addend makes up for a product just below a whole
            // number. A difference that does not fit an int becomes INT_MIN and is ignored.
            const double d = (m.project->GetFrameRate() - m_TimeCodeFormat.frameRate) * 1000 + 1e-7;
            const int delta =
                std::isfinite(d) && d > double(INT_MIN) && d < double(INT_MAX) ? int(d) : INT_MIN;
            if (delta != 0 && delta != INT_MIN) {
                m_WorkAreaStart = m_WorkAreaEnd = 0;
                RebuildTimeline();
                m_TrackControl.SetWorkArea(0, 0);
                m_TrackControl.RedrawControl();
                OnWorkAreaChanged();
                SetCursorPosition(this, 2, 0);
            }
        }
    } else if (kind == 1) {
        if (m.scene && !m_LevelTabItems.empty())
            m_LevelTabItems[0]->SetCaption(m.scene->GetTitle());
        // With an object opened the range and the end marker belong to that object, so a change of
        // the scene does not touch them.
        if (m.scene && !GetEditedObject()) {
            UpdateTimeRange();
            PlaceSceneEndMarker(m.scene->GetDuration());
            if (m_pSceneEndMarker)
                m_pSceneEndMarker->SetVisibleMarker(!m.scene->IsAutomatic());
        }
    } else if (kind == 2) {
        // The changed object is taken to be that of the first selected block. With no such block
        // it is the opened object, provided it is also the last one selected. If neither applies
        // the list stays empty and the duration update is told that no objects changed.
        std::vector<CBaseObject*> changed;
        if (auto* b = ::GetFirstSelectedBlock(*m_TrackControl.GetSelectedBlocks(), nullptr);
            b && b->LinkedObject) {
            CBaseObject* o = b->LinkedObject.Get();
            changed.push_back(o);
            b->SetPosition(o->GetStartTime());
            // Objects of this class have their block moved but never resized.
            if (!o->IsClassId(1003))
                b->SetLength(o->GetDuration());
        } else if (CBaseObject* level = GetEditedObject()) {
            if (level == m_pScene->GetLastSelectedObject(GetContainer())) {
                PlaceSceneEndMarker(level->GetDuration());
                changed.push_back(level);
            }
        }
        // The change may have been a new name, so the captions of all tabs but the scene's are
        // renewed. A tab whose object cannot be found keeps its old caption.
        for (std::size_t i = 1; i < m_LevelTabItems.size(); ++i) {
            const auto id = int(std::intptr_t(m_LevelTabItems[i]->GetData()));
            if (CObjectsContainer* c = GetContainer(); c && id >= 0)
                if (CBaseObject* o = c->GetObjectByID(id))
                    m_LevelTabItems[i]->SetCaption(o->GetTypeAndName());
        }
        UpdateSceneDuration(true, !changed.empty(), changed.empty() ? nullptr : &changed);
    }
    if (settings::GetAppParams().EditorScrollMode)
        m_pScene->RecalcCanvasScrollBars();
    RedrawLayerList();
}

// Sorts the notices of the child controls. The sliders, the gallery and the tabs come first; what
// remains must come from the track control, where the layer list is asked before the timeline's
// own codes. -12345 hands the notice back to WindowProc as not handled.
LRESULT CTimeLineManager::OnNotify(NMHDR* hdr) {
    if (!hdr)
        return LRESULT(-12345);
    if (LRESULT r = OnSliderNotify(hdr); r != LRESULT(-12345))
        return r;
    // The quick-styles gallery's choice is the main window's to handle.
    if (hdr->idFrom == kQuickStylesId && hdr->code == CBN_EXECUTE) {
        if (Wnd* main = AfxGetMainWnd(); main && main != this && main->GetSafeHwnd())
            return main->SendMessage(WM_NOTIFY, WPARAM(hdr->idFrom), reinterpret_cast<LPARAM>(hdr));
        return 0;
    }
    if (hdr->idFrom == kLevelTabsId && hdr->code == TCN_SELCHANGE) {
        OnLevelTabChanged();
        return 0;
    }
    if (hdr->idFrom == kZoomSliderId && hdr->code == ui::kSliderScrollNotify) {
        OnZoomSlider();
        return 0;
    }
    if (hdr->idFrom != kTrackControlId)
        return LRESULT(-12345);
    if (LRESULT r = OnLayerListNotify(hdr); r != LRESULT(-12345))
        return r;
    auto* track = reinterpret_cast<NMTrackControl*>(hdr);
    switch (hdr->code) {
    case TRVN_TIMELINECHANGED:
        OnCursorDragged();
        return 0;
    case TRVN_MOUSEWHEEL:
        OnTrackMouseWheel(track->nFlags, track->zDelta);
        return 0;
    case TRVN_WORKAREACHANGED:
        OnWorkAreaChanged();
        return 0;
    case TRVN_WORKAREADBLCLICK:
        OnWorkAreaClick();
        return 0;
    case TRVN_TIMECODESET:
        OnTimeTextChanged();
        return 0;
    case TRVN_TIMECODEEDIT:
        OnTimeEditOpening();
        return 0;
    case TRVN_VIEWPORTCHANGED:
        OnViewPortChanged();
        return 0;
    case TRVN_SELECTEDBLOCKSCHANGED:
        OnBlockSelectionChanged();
        return 0;
    case TRVN_BLOCKCHANGED:
        OnTrackBlockChanged(dynamic_cast<CMyTrackBlock*>(track->pBlock));
        return 0;
    case TRVN_BEGINDRAGMARKER:
        OnMarkerDragStart(dynamic_cast<CMyTrackMarker*>(track->pMarker));
        return 0;
    case TRVN_MARKERCHANGED:
        OnMarkerMoved(dynamic_cast<CMyTrackMarker*>(track->pMarker));
        return 0;
    case TRVN_ENDDRAGMARKER:
        OnMarkerDragEnd();
        return 0;
    case TRVN_MARKERDBLCLICK:
    case TRVN_MARKERRCLICK: {
        // The ruler's markers of the level (the scene-end marker has neither).
        auto* marker = dynamic_cast<CMyTrackMarker*>(track->pMarker);
        CObjectsContainer* c = GetContainer();
        if (!marker || marker == m_pSceneEndMarker || !c || !CanEditFromTimeline())
            return 0;
        // The marker's record is looked up again, since a marker in the ruler may belong to an
        // outer level. Without a match the notice is taken but nothing happens.
        const MarkerReference ref = FindMarkerReference(marker->LockMarkerRecord());
        if (!ref.found)
            return 0;
        if (hdr->code == TRVN_MARKERDBLCLICK)
            EditMarker(ref, false, c->GetActiveObject());
        else
            ShowMarkerMenu(ref, false, c->GetActiveObject());
        return 0;
    }
    case TRVN_ACTIONBEGIN:
        OnTrackActionBegin();
        return 0;
    case TRVN_BEGINDRAGBLOCKS:
        OnBeginDragBlocks(track->pBlocks);
        return 0;
    case TRVN_BLOCKSCHANGING:
        OnBlocksChanged(track->pBlocks);
        return 0;
    case TRVN_BLOCKSMOVED:
        OnBlocksMoved();
        return 0;
    case TRVN_ENDDRAGBLOCKS:
        // The only case here that passes its handler's result on to the control.
        return OnEndDragBlocks() ? 1 : 0;
    case TRVN_DRAGDONE:
        OnDragDone();
        return 0;
    default:
        return LRESULT(-12345);
    }
}

// ---- what other layers ask ----------------------------------------------------------------------

void CTimeLineManager::CollectBlockObjects(std::vector<CBaseObject*>& out) {
    // Appends to what the list already holds and keeps each object once, as several blocks can be
    // linked to the same object.
    auto* selected = m_TrackControl.GetSelectedBlocks();
    for (int i = 0; i < selected->GetCount(); ++i)
        if (auto* b = dynamic_cast<CMyTrackBlock*>(selected->GetAt(i)); b && b->LinkedObject) {
            CBaseObject* o = b->LinkedObject.Get();
            if (std::find(out.begin(), out.end(), o) == out.end())
                out.push_back(o);
        }
}

// Joins two selections, that of the blocks and that of the container, without duplicates. The
// blocks' objects come first. The rest follow in the order they were selected, or with flatOrder
// in the container's order.
void CTimeLineManager::CollectSelection(std::vector<CBaseObject*>& out, bool flatOrder) {
    auto add = [&out](CBaseObject* o) {
        if (o && std::find(out.begin(), out.end(), o) == out.end())
            out.push_back(o);
    };
    CollectBlockObjects(out);
    CObjectsContainer* c = GetContainer();
    if (!c)
        return;
    if (!flatOrder)
        for (CBaseObject* o : c->GetSelection())
            if (o && o->IsSelected())
                add(o);
    // After the selection order this pass adds only objects flagged as selected that the list
    // still lacks; with flatOrder it supplies all the container's part.
    for (int i = 0; i < c->GetSize(); ++i)
        if (CBaseObject* o = c->GetObjectAt(i); o && o->IsSelected())
            add(o);
}

int CTimeLineManager::GetSelectionCount() const {
    return const_cast<CTimeLineManager*>(this)->m_TrackControl.GetSelectedBlocks()->GetCount();
}

// True only during a drag, and only for a block whose mix comes from overlapping.
bool CTimeLineManager::IsMixDetachedDrag(const CBaseObject* object) const {
    auto* block = dynamic_cast<CMyTrackBlock*>(FindTrackBlock(object));
    return block && block->MixByOverlap && m_TrackControl.IsDraggingBlocks();
}

// An empty answer means that the object has no block in the present rows, which callers can tell
// from a block that is there but not selected.
std::optional<bool> CTimeLineManager::GetTimelineBlockSelection(const CBaseObject* object) const {
    wk::TrackBlock* block = FindTrackBlock(object);
    if (!block)
        return std::nullopt;
    auto* self = const_cast<CTimeLineManager*>(this);
    return bool(self->m_TrackControl.GetSelectedBlocks()->Contains(block));
}

void CTimeLineManager::SetObjectBlockLook(const CBaseObject* object, std::uint32_t colour,
                                          int style) {
    wk::TrackBlock* block = FindTrackBlock(object);
    if (!block)
        return;
    block->SetColor(colour);
    block->SetVerticalAlignment(style);
    m_TrackControl.RedrawControl();
}

// Calls back once no deferred action is waiting, or when the time is up; the argument tells which.
// If nothing is waiting, or there is no window or clock to wait with, the callback runs before
// this returns.
void CTimeLineManager::WhenTimersIdle(int timeoutMs, std::function<void(bool)> done) {
    App* app = App::Get();
    const auto busy = [this] { return HasPendingTimer() || InMarkerRepeatWindow(); };
    if (!busy() || !app || !app->GetBackend() || !GetSafeHwnd())
        return done(!busy());
    m_IdleWaiters.push_back({(app->GetBackend() ? app->GetBackend()->NowMs() : 0) +
                                 std::uint64_t(std::max(0, timeoutMs)),
                             std::move(done)});
    // Set directly, so it is not counted as a pending action. It fires every 20 ms until the last
    // waiter has been answered.
    SetTimer(kTimerIdleWait, 20);
}

// Runs after each timer action. When the manager is idle all waiters are answered with true;
// otherwise only those past their deadline are, with false.
void CTimeLineManager::CheckIdleWaiters() {
    if (m_IdleWaiters.empty())
        return;
    App* app = App::Get();
    const std::uint64_t now = app ? (app->GetBackend() ? app->GetBackend()->NowMs() : 0) : 0;
    const bool idle = !HasPendingTimer() && !InMarkerRepeatWindow();
    // The finished waiters are taken out of the list before a callback runs, because a callback
    // may add a new waiter and so change the list.
    std::vector<IdleWaiter> ready;
    for (auto it = m_IdleWaiters.begin(); it != m_IdleWaiters.end();)
        if (idle || now >= it->deadline) {
            ready.push_back(std::move(*it));
            it = m_IdleWaiters.erase(it);
        } else {
            ++it;
        }
    // Ended before the callbacks, so that a waiter added by one of them starts the timer again and
    // keeps it.
    if (m_IdleWaiters.empty())
        KillTimer(kTimerIdleWait);
    for (IdleWaiter& w : ready)
        w.done(idle);
}

// ---- automation (the description is in TimeLineDescribe.cpp)

} // namespace qc::timeline
