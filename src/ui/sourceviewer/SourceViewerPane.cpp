// The source viewer: canvas, track strip, page band, message and download offer; layout,
// navigation commands, shortcuts, resource signals and the template download wait.

#include <algorithm>
#include <climits>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commands/CommandIds.h"
#include "ui/icons/IconLoader.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/sourceviewer/SourceViewer.h"

namespace qc::ui {

using namespace sourceview;

namespace {

// Every viewer alive, oldest first (the automation channel finds a dialog's viewer here).
std::vector<CSourceViewerPane*>& LiveViewers() {
    // Never destroyed: a viewer held by a static goes at exit, after this list would have.
    static auto* viewers = new std::vector<CSourceViewerPane*>;
    return *viewers;
}

// A SetTimer call with the same id replaces the running timer, so each WM_SIZE starts the 120 ms
// again. The layout therefore runs once the sizes have stopped coming, not on every step of a
// drag. The equal numbers here are an id and a delay and need not stay equal.
constexpr UINT_PTR kResizeTimerId = 120;
constexpr UINT kResizeDelayMs = 120;
constexpr UINT_PTR kDownloadTimerId = 121;
constexpr UINT kDownloadRoundMs = 50;
// The round is counted before it is compared, so rounds 1 to 100 go on waiting and round 101 ends
// the wait: 101 rounds of 50 ms are 5050 ms.
constexpr int kDownloadRounds = 101;
constexpr UINT_PTR kWaitTimerId = 122;
// The multicam page's timer (it follows the timeline cursor).
constexpr UINT_PTR kMulticamTimerId = 123;
constexpr int kBandHeight = 40;
constexpr UINT ID_PREVIEW_SCENE_TOGGLE = 22022;

// Scales a length given for 96 dpi to the current one: at 144 dpi the band's 40 becomes 60. Layout
// numbers that skip this stay the same at every dpi.
int Px(int v) {
    return wk::MulDiv(v, wk::Dpi().x, 96);
}

std::string Key(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

// Registers the dialog template once for the process, however many viewers are made. The
// constructor calls it, so the template is there before CreatePane asks for it by id.
void RegisterViewerTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kSourceViewerTemplate;
        t.size = SIZE{310, 177};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
        wk::RegisterDialogTemplate(t);
    });
}

} // namespace

// The view owns the canvas, and m_pCanvas is only a borrowed pointer to it. It becomes null when
// the view's window cannot be made, which is why the other methods test it before use. The empty
// container is what the canvas draws whenever no scene is bound, so it has to exist before
// OnInitDialog hands it over.
CSourceViewerPane::CSourceViewerPane() : wk::Dialog(kSourceViewerTemplate) {
    RegisterViewerTemplate();
    auto canvas = std::make_unique<CSourceCanvas>();
    m_pCanvas = canvas.get();
    m_View.SetEditor(std::move(canvas));
    m_EmptyContainer = std::make_unique<CObjectsContainer>();
    LiveViewers().push_back(this);
}

// Searches from the newest viewer back, so with two dialogs open the later one answers. A viewer
// whose window is not created yet, or is already destroyed, is passed over; null means that no
// dialog shows a viewer.
CSourceViewerPane* CSourceViewerPane::GetDialogViewer() {
    const auto& viewers = LiveViewers();
    for (auto it = viewers.rbegin(); it != viewers.rend(); ++it)
        if ((*it)->IsDialogMode() && (*it)->GetSafeHwnd())
            return *it;
    return nullptr;
}

// Leaves the list first, so that GetDialogViewer cannot find a half-destroyed viewer. The canvas
// is then turned from the preview's objects to the empty container before the members go.
CSourceViewerPane::~CSourceViewerPane() {
    std::erase(LiveViewers(), this);
    if (m_nResizeTimer && m_hWnd)
        KillTimer(kResizeTimerId);
    m_Context.Detach();
    if (m_pCanvas)
        m_pCanvas->SetContainer(m_EmptyContainer.get());
}

// The mode is stored before Create because creating the dialog runs OnInitDialog, and the layout
// done there already asks whether this is a dialog's viewer.
BOOL CSourceViewerPane::CreatePane(wk::Wnd* parent, int mode) {
    m_nMode = mode;
    return Create(kSourceViewerTemplate, parent);
}

// Builds the children in a fixed order: canvas, message and download controls, multicam buttons,
// then the source page, whose state decides the first page. The controls start as 10 by 10
// rectangles, since Layout gives them their places afterwards.
BOOL CSourceViewerPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    RECT client{};
    GetClientRect(&client);
    RECT canvas = client;
    // A provisional height only, as Layout below sets the real one. The max keeps the rectangle
    // from turning upside down in a client area lower than the 168 scaled pixels.
    canvas.bottom = std::max(canvas.top, canvas.bottom - Px(168));
    if (m_View.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, canvas, this, kSourceCanvasId,
                      m_EmptyContainer.get())) {
        m_pCanvas->SetEditorContext(&m_Context);
        m_pCanvas->SetContainer(m_EmptyContainer.get());
        const std::uint32_t bg = settings::GetAppParams().NonClientColor;
        // Keeps the three low bytes of the setting and forces the top byte to 0xFF, so 0x00F0F0F0
        // becomes 0xFFF0F0F0.
        m_pCanvas->SetBackgroundColor(0xFF000000 | (bg & 0xFFFFFF));
        m_pCanvas->SetSnapToCenters(0);
        // 25/26 is about 0.96. Reset and OnResizeTimer pass the same factor, so the picture has
        // the same fit after a reset or a new size as at the start.
        m_pCanvas->ZoomToFit(25.0 / 26.0);
    } else {
        // The canvas has no window to work with, so the pointer is dropped and every later canvas
        // step is skipped.
        m_pCanvas = nullptr;
    }
    m_Message.Create("", wk::WS_CHILD | wk::SS_CENTER, RECT{0, 0, 10, 10}, this, kSourceMessageId);
    m_Progress.Create(wk::WS_CHILD, RECT{0, 0, 10, 10}, this, kSourceProgressId);
    m_Progress.SetRange32(0, 100);
    m_Progress.SetPos(0);
    m_btnDownload.Create(Key("Multicam.Download", "Download"), wk::WS_CHILD | wk::WS_TABSTOP,
                         RECT{0, 0, 10, 10}, this, kSourceDownloadButtonId);
    m_btnDownload.SetSvgIcon(SIZE{Px(24), Px(24)}, "REDOWNLOAD_TEMPLATE" + GetIconThemeSuffix());
    m_DownloadLink.Create(Key("Multicam.Download", "Download"), wk::WS_CHILD, RECT{0, 0, 10, 10},
                          this, kSourceDownloadLinkId);

    m_btnMulticamPage.Create(Key("Multicam.SourceName", "Multicam"), wk::WS_CHILD | wk::WS_TABSTOP,
                             RECT{0, 0, 10, 10}, this, kMulticamPageButton);
    m_btnMulticamPage.SetSvgIcon(SIZE{Px(16), Px(16)}, "SHOW_SOURCEVIEW" + GetIconThemeSuffix());
    static const char* const kSplitIcons[] = {"MULTICAM_SPLIT_VIDEOAUDIO", "MULTICAM_SPLIT_VIDEO",
                                              "MULTICAM_SPLIT_AUDIO"};
    // The index is at once the offset of the command id and the stored splitting mode: 0 for video
    // and audio, 1 for video, 2 for audio. WM_COMMAND gets the mode back by subtracting
    // kMulticamSplitButton, so the order of icons and tips must stay in step with it.
    for (int i = 0; i < 3; ++i) {
        m_btnSplit[i].Create("", wk::WS_CHILD | wk::WS_TABSTOP, RECT{0, 0, 10, 10}, this,
                             kMulticamSplitButton + UINT(i));
        m_btnSplit[i].SetSvgIcon(SIZE{Px(16), Px(16)}, kSplitIcons[i] + GetIconThemeSuffix());
        static const char* const kTips[] = {"Multicam.Mode0", "Multicam.Mode1", "Multicam.Mode2"};
        m_btnSplit[i].SetTooltip(Key(kTips[i], ""));
    }
    m_btnGrid.Create("", wk::WS_CHILD | wk::WS_TABSTOP, RECT{0, 0, 10, 10}, this,
                     kMulticamGridButton);
    m_btnGrid.SetTooltip(Key("Multicam.DefPlace", "Automatic"));
    UpdateMulticamButtons();
    m_SourcePage.CreatePage(this);
    // Without an opened preview project there is nothing to show on the source page, so the viewer
    // starts on the multicam page, and SetActivePage also disables the button that leads back.
    if (!m_SourcePage.IsOpened()) {
        SetActivePage(0);
    } else {
        m_SourcePage.ShowWindow(wk::SW_SHOW);
    }
    // Called directly, because WM_SIZE starts the resize timer only after m_bInitialised is set
    // and no delayed layout would follow for the sizes received so far.
    Layout(false);
    SetupShortcuts();
    // Set last: from here on a WM_SIZE may start the timer that leads to Layout and the zoom.
    m_bInitialised = true;
    return TRUE;
}

// Ends the viewer's work while its window still exists, since the timers can be killed only
// through the window. The context and the canvas let go of the preview scene before the source
// page closes, so neither is left on objects that the page gives up. Call it before DestroyWindow.
void CSourceViewerPane::Done() {
    QC_LOG_INFO("CSourceViewerPane::Done: start");
    if (m_nResizeTimer && m_hWnd)
        KillTimer(kResizeTimerId);
    m_nResizeTimer = 0;
    if (m_nDownloadRounds >= 0 && m_hWnd)
        KillTimer(kDownloadTimerId);
    // -1 stands for no wait running; 0 and above count the rounds of one.
    m_nDownloadRounds = -1;
    // A size message that arrives after this starts no new resize timer.
    m_bInitialised = false;
    m_Context.Detach();
    if (m_pCanvas)
        m_pCanvas->SetContainer(m_EmptyContainer.get());
    m_SourcePage.Done();
    if (m_pMulticam)
        m_pMulticam->Done();
    StopMulticamTimer();
    QC_LOG_INFO("CSourceViewerPane::Done: done");
}

bool CSourceViewerPane::IsSourcePageShown() const {
    return m_nActivePage == 1 && m_hWnd && IsWindowVisible();
}

// Goes by the text, not by visibility. That works because HideMessage empties the text as well as
// hiding the control.
bool CSourceViewerPane::IsShowingDialogMessage() const {
    return m_nMode == 2 && m_Message.m_hWnd && !m_Message.GetWindowText().empty();
}

// Sets the visibility of the band's buttons on every call, even for the page already active, but
// stops the preview and switches only on a real change. The split and grid buttons need both the
// multicam page and a multicam object behind it.
void CSourceViewerPane::SetActivePage(int page) {
    if (m_SourcePage.m_hWnd)
        m_SourcePage.ShowWindow(page == 1 ? wk::SW_SHOW : wk::SW_HIDE);
    for (CXTPButtonEx* b : {&m_btnSplit[0], &m_btnSplit[1], &m_btnSplit[2], &m_btnGrid})
        if (b->m_hWnd)
            b->ShowWindow(page == 1 || !m_pMulticam ? wk::SW_HIDE : wk::SW_SHOW);
    if (m_btnMulticamPage.m_hWnd) {
        m_btnMulticamPage.ShowWindow(page == 1 ? wk::SW_HIDE : wk::SW_SHOW);
        // Back to the source page only when it has its preview project.
        m_btnMulticamPage.EnableWindow(m_SourcePage.IsOpened());
    }
    if (page != m_nActivePage) {
        // Stopped before the switch, while the source page is still the active one.
        m_SourcePage.StopPreview(false);
        SwitchPage(page);
    }
}

// Binds the canvas to what the given page shows. It may be called with the current page, as Reset
// does: the message, Activate(false) and OnShow are then left out, and only the binding is done
// again.
void CSourceViewerPane::SwitchPage(int page) {
    if (page != m_nActivePage) {
        HideMessage();
        if (m_nActivePage == 0 && m_pMulticam)
            m_pMulticam->Activate(false);
        m_SourcePage.OnShow(page == 1);
    }
    // Stored before the canvas test, so the page changes even when the viewer has no canvas.
    m_nActivePage = page;
    if (!m_pCanvas)
        return;
    // The canvas takes mouse and keys on the multicam page only; on the source page it just
    // displays.
    m_View.EnableWindow(page != 1);
    if (page == 1 && m_SourcePage.IsOpened()) {
        // The preview or its current scene may be missing. The context then gets null for it.
        project::CProject* preview = m_SourcePage.GetPreviewProject();
        project::SceneRef scene = preview ? preview->GetCurrentScene(false) : project::SceneRef();
        m_Context.SetProjectAndScene(preview, scene.Get());
        m_SourcePage.Refresh();
    } else if (page == 0) {
        // The context is detached before the container is swapped, and the multicam object is
        // activated last, when the canvas no longer shows the source page's scene.
        m_Context.Detach();
        m_pCanvas->SetContainer(m_EmptyContainer.get());
        if (m_pMulticam)
            m_pMulticam->Activate(true);
        m_pCanvas->Repaint();
    }
}

// Brings the band's buttons in line with the stored settings. The placement is clamped to the
// seven icons, so a stored 9 shows the 5x5 icon instead of reading past the table.
void CSourceViewerPane::UpdateMulticamButtons() {
    const auto& p = settings::GetAppParams();
    for (int i = 0; i < 3; ++i)
        if (m_btnSplit[i].m_hWnd)
            m_btnSplit[i].SetChecked(p.MulticamSplittingMode == i);
    static const char* const kGridIcons[] = {
        "MULTICAM_GRID_DEF", "MULTICAM_GRID_1x1", "MULTICAM_GRID_2x1", "MULTICAM_GRID_2x2",
        "MULTICAM_GRID_3x3", "MULTICAM_GRID_4x4", "MULTICAM_GRID_5x5"};
    if (m_btnGrid.m_hWnd)
        m_btnGrid.SetSvgIcon(SIZE{Px(16), Px(16)},
                             std::string(kGridIcons[std::clamp(p.MulticamPlacement, 0, 6)]) +
                                 GetIconThemeSuffix());
}

// The ids 23123 to 23129 stand for the placements 0 to 6, so 23126 is "2x2". With TPM_RETURNCMD
// the choice comes back as the return value, and closing the menu without a choice gives 0, which
// the range test drops.
void CSourceViewerPane::MulticamLayoutMenu() {
    wk::Menu menu;
    const int placement = settings::GetAppParams().MulticamPlacement;
    static const char* const kNames[] = {nullptr, "1x1", "2x1", "2x2", "3x3", "4x4", "5x5"};
    for (int i = 0; i < 7; ++i)
        menu.AppendMenu(wk::MF_STRING | (placement == i ? wk::MF_CHECKED : 0), 23123 + UINT(i),
                        i == 0 ? Key("Multicam.DefPlace", "Automatic") : std::string(kNames[i]));
    RECT r{};
    m_btnGrid.GetWindowRect(&r);
    const UINT id = UINT(menu.TrackPopupMenu(wk::TPM_RETURNCMD, r.left, r.top, this));
    if (id >= 23123 && id <= 23129 && m_pMulticam) {
        m_pMulticam->OnLayoutCommand(id);
        UpdateMulticamButtons();
    }
}

// Calling it again while the timer runs just sets the new interval. The flag records that there is
// a timer for StopMulticamTimer to kill.
void CSourceViewerPane::StartMulticamTimer(UINT ms) {
    if (!m_hWnd)
        return;
    SetTimer(kMulticamTimerId, ms);
    m_bMulticamTimer = true;
}

void CSourceViewerPane::StopMulticamTimer() {
    if (m_bMulticamTimer && m_hWnd)
        KillTimer(kMulticamTimerId);
    m_bMulticamTimer = false;
}

// On the source page the preview is paused or resumed along with the window, so a disabled viewer
// does not play on. The refresh flag matters only on that way back.
void CSourceViewerPane::SetEnabled(bool enabled, bool refresh) {
    if (m_nActivePage == 1) {
        if (enabled)
            m_SourcePage.ResumePreview(false, refresh);
        else
            m_SourcePage.PausePreview();
    }
    m_SourcePage.SetEnabled(enabled);
    if (m_hWnd)
        EnableWindow(enabled);
}

// Touches the preview alone and leaves the windows enabled, unlike SetEnabled. On the multicam
// page it does nothing.
void CSourceViewerPane::PauseOrResume(bool pause) {
    if (m_nActivePage != 1)
        return;
    if (pause)
        m_SourcePage.PausePreview();
    else
        m_SourcePage.ResumePreview(false, false);
}

// The old message goes first. Hiding it afterwards would wipe a message that showing the resource
// has just raised, together with its state. The false means not forced: a resource already on show
// keeps its running preview.
void CSourceViewerPane::ShowResource(const ResourceObjectRef& resource) {
    HideMessage();
    m_SourcePage.ShowResource(resource, false);
}

// Only a selection of exactly one resource changes the preview. With none or several, the message
// goes and the item shown before stays.
void CSourceViewerPane::ShowSelectedResource(const std::vector<ResourceObjectRef>& resources) {
    HideMessage();
    if (resources.size() == 1)
        m_SourcePage.ShowResource(resources.front(), false);
}

void CSourceViewerPane::RefreshResource() {
    m_SourcePage.RefreshResource();
}

void CSourceViewerPane::ShowTemplate(const catalogue::TemplateRef& t) {
    m_SourcePage.ShowTemplate(t);
}

void CSourceViewerPane::ShowScene(const project::SceneRef& scene, bool redraw) {
    HideMessage();
    m_SourcePage.ShowScene(scene, redraw);
    m_SourcePage.SetEnabled(true);
}

// Switching to the page that is already active looks idle but binds the canvas again, to the
// preview's scene or to the empty container, once the sources are released.
void CSourceViewerPane::Reset() {
    m_SourcePage.ReleaseSources();
    SwitchPage(m_nActivePage);
    if (m_pCanvas)
        m_pCanvas->ZoomToFit(25.0 / 26.0);
}

// Clears the text, the page's message state and the download offer together, so none outlives the
// others. Visibility is read before hiding, because the area needs a repaint only if something was
// on it.
void CSourceViewerPane::HideMessage() {
    if (!m_Message.m_hWnd)
        return;
    const bool visible = m_Message.IsWindowVisible() != FALSE;
    m_Message.SetWindowText("");
    m_Message.ShowWindow(wk::SW_HIDE);
    ShowDownloadControls(false);
    m_SourcePage.m_nMessageState = 0;
    if (visible)
        Invalidate(TRUE);
}

void CSourceViewerPane::ShowDownloadControls(bool shown) {
    // The casts give the list one element type; three different control pointers would not
    // compile.
    for (wk::Wnd* w : {static_cast<wk::Wnd*>(&m_Progress), static_cast<wk::Wnd*>(&m_btnDownload),
                       static_cast<wk::Wnd*>(&m_DownloadLink)})
        if (w->m_hWnd)
            w->ShowWindow(shown ? wk::SW_SHOW : wk::SW_HIDE);
    if (shown) {
        m_btnDownload.EnableWindow(TRUE);
        m_DownloadLink.EnableWindow(TRUE);
    }
}

// Returns the chosen page command to the caller, which compares it itself. A dismissed menu
// matches neither id.
UINT CSourceViewerPane::PageMenu(const RECT& screen) {
    wk::Menu menu;
    menu.AppendMenu(wk::MF_STRING | (m_nActivePage == 1 ? wk::MF_CHECKED : 0),
                    ID_SOURCE_PAGE_SOURCES, Key("Multicam.SourceName2", "Sources"));
    menu.AppendMenu(wk::MF_STRING | (m_nActivePage == 0 ? wk::MF_CHECKED : 0),
                    ID_SOURCE_PAGE_MULTICAM, Key("Multicam.SourceName", "Multicam"));
    return UINT(menu.TrackPopupMenu(352, screen.left, screen.top, this));
}

// Divides the client area from the bottom up: first the band, then the track strip above it if it
// takes part, and the canvas gets the rest. In a 640 by 500 client at 96 dpi the band starts at
// 460, its buttons at 468, the split buttons at x 279, 307 and 335, and the grid button at 586.
void CSourceViewerPane::Layout(bool forceTrack) {
    if (!m_hWnd)
        return;
    RECT c{};
    GetClientRect(&c);
    const int band = Px(kBandHeight);
    // A client lower than the band gives the band all the height there is instead of a negative
    // top.
    const int bandTop = std::max(c.top, c.bottom - band);
    if (m_SourcePage.m_hWnd)
        m_SourcePage.MoveWindow(c.left, bandTop, c.right - c.left, c.bottom - bandTop);
    const int buttonTop = bandTop + (c.bottom - bandTop - Px(24)) / 2;
    if (m_btnMulticamPage.m_hWnd)
        m_btnMulticamPage.MoveWindow(c.left + Px(6), buttonTop, Px(120), Px(24));
    const int middle = (c.left + c.right) / 2;
    for (int i = 0; i < 3; ++i)
        if (m_btnSplit[i].m_hWnd)
            m_btnSplit[i].MoveWindow(middle + (i - 1) * Px(28) - Px(13), buttonTop, Px(26), Px(24));
    if (m_btnGrid.m_hWnd)
        m_btnGrid.MoveWindow(c.right - Px(6) - Px(48), buttonTop, Px(48), Px(24));
    // The message is centred on the area above the band, not on the canvas, so it does not move
    // when the track appears.
    const MessagePlace place = PlaceMessage(c.right - c.left, c.top, bandTop, IsDialogMode());
    if (m_Message.m_hWnd)
        m_Message.MoveWindow(c.left + 8, place.top, std::max(0, int(c.right - c.left) - 16),
                             place.height);
    // The download controls hang under the message: with its bottom at 240 and 96 dpi, progress is
    // at 250, the button at 275 and the link at 320.
    const int below = place.top + place.height, mid = (c.left + c.right) / 2;
    if (m_Progress.m_hWnd)
        m_Progress.MoveWindow(mid - Px(150), below + Px(10), Px(300), Px(15));
    if (m_btnDownload.m_hWnd)
        m_btnDownload.MoveWindow(mid - Px(25), below + Px(35), Px(50), Px(40));
    if (m_DownloadLink.m_hWnd)
        m_DownloadLink.MoveWindow(mid - Px(150), below + Px(80), Px(300), Px(25));
    int canvasBottom = bandTop;
    wk::TrackControl& track = m_SourcePage.GetTrack();
    // A hidden track gives its strip to the canvas. forceTrack reserves the strip even while the
    // track is not visible, and a dialog's viewer does so every time.
    if (track.m_hWnd && (forceTrack || IsDialogMode() || track.IsWindowVisible())) {
        const int h = Px(m_SourcePage.GetTrackHeight());
        track.MoveWindow(c.left, bandTop - h, c.right - c.left, h);
        // The track's one column spans its width.
        if (wk::ReportColumn* column = track.GetColumns()->GetAt(0)) {
            RECT tc{};
            track.GetClientRect(&tc);
            // Skipped when the width already fits, which saves a new layout and redraw on each
            // call, and when the track has no width at all.
            if (tc.right - tc.left > 0 && column->GetWidth() != tc.right - tc.left) {
                column->SetWidth(tc.right - tc.left);
                track.AdjustLayout();
                track.RedrawControl();
            }
        }
        canvasBottom = bandTop - h;
    }
    if (m_View.m_hWnd)
        m_View.MoveWindow(c.left, c.top, c.right - c.left, std::max(0, canvasBottom - int(c.top)));
    if (m_btnDownload.m_hWnd)
        m_btnDownload.Invalidate(TRUE);
}

// SetTimer repeats by itself, so the timer is killed at its first tick to act once per resize.
void CSourceViewerPane::OnResizeTimer() {
    if (m_nResizeTimer && m_hWnd)
        KillTimer(kResizeTimerId);
    m_nResizeTimer = 0;
    if (!m_bInitialised)
        return;
    Layout(false);
    if (m_pCanvas) {
        // The lock is lifted just for this fit and put back for a dialog's viewer; elsewhere the
        // zoom stays free.
        m_pCanvas->SetZoomLocked(false);
        m_pCanvas->ZoomToFit(25.0 / 26.0);
        m_pCanvas->SetZoomLocked(IsDialogMode());
    }
    m_SourcePage.UpdateEmulatorFormat();
}

// Resource signals count only for a mode 0 viewer on its source page. 33333 shows the resource by
// force, even if it is the one on show; 33334 passes on a change to it. Other codes are ignored.
void CSourceViewerPane::OnResourceSignal(const ResourceObjectRef& resource, int code) {
    if (m_nMode != 0 || m_nActivePage != 1 || !resource)
        return;
    if (code == 33333)
        m_SourcePage.ShowResource(resource, true);
    else if (code == 33334)
        m_SourcePage.OnResourceChanged(resource);
}

// Returns true when the command was used, and sets m_bCommandHandled for PreTranslateMessage.
// While the preview plays only the toggle is accepted, and it pauses. While it does not play the
// toggle ends in the default branch, so nothing here starts playback.
bool CSourceViewerPane::OnNavigationCommand(UINT id) {
    if (m_nActivePage != 1)
        return false;
    CSourcePane& page = m_SourcePage;
    if (page.IsPlaying()) {
        if (id != ID_PREVIEW_SCENE_TOGGLE)
            return false;
        page.TogglePlay();
        m_bCommandHandled = true;
        return true;
    }
    // -2 means that no cursor command ran. The page answers -1 when its track is hidden; the
    // command still counts as used then, but there is nothing to seek to.
    int result = -2;
    switch (id) {
    case ID_TIMELINE_SCALE_INCREASE:
    case ID_TIMELINE_ZOOM_IN:
        page.ZoomTrack(true);
        break;
    case ID_TIMELINE_SCALE_DECREASE:
    case ID_TIMELINE_ZOOM_OUT:
        page.ZoomTrack(false);
        break;
    case ID_TIMELINE_SCALE_100:
        page.ShowWholeRange();
        break;
    case ID_TIMELINE_PREVIOUS_KEYFRAME:
    case ID_CURSOR_TO_BEGIN:
    case ID_GOTO_PREVIOUS_KEY:
        result = page.MoveCursor(0, true);
        break;
    case ID_TIMELINE_PREVIOUS_SECOND:
    case ID_CURSOR_PREVIOUS_SECOND:
        // With false the step is in milliseconds, with true in frames: at 25 frames a second 1000
        // moves the cursor by 25 frames.
        result = page.StepCursor(-1000, false, true);
        break;
    case ID_TIMELINE_PREVIOUS_FRAME:
    case ID_CURSOR_PREVIOUS_FRAME:
        result = page.StepCursor(-1, true, true);
        break;
    case ID_TIMELINE_NEXT_FRAME:
    case ID_CURSOR_NEXT_FRAME:
        result = page.StepCursor(1, true, true);
        break;
    case ID_TIMELINE_NEXT_SECOND:
    case ID_CURSOR_NEXT_SECOND:
        result = page.StepCursor(1000, false, true);
        break;
    case ID_TIMELINE_NEXT_KEYFRAME:
    case ID_CURSOR_TO_END:
    case ID_GOTO_NEXT_KEY:
        // INT_MAX only asks for the far end; the cursor stops at the end of the range.
        result = page.MoveCursor(INT_MAX, true);
        break;
    default:
        return false;
    }
    m_bCommandHandled = true;
    if (result >= 0) {
        // The seek and the immediate repaint happen under the track's mutex, so whoever else takes
        // it does not get in between the two.
        std::lock_guard lock(page.GetTrackMutex());
        page.SeekTo(result);
        if (page.GetTrack().m_hWnd)
            page.GetTrack().UpdateWindow();
    }
    return true;
}

// Esc is added on top of the timeline's set. This is how the key reaches OnNavigationCommand as
// the toggle.
void CSourceViewerPane::SetupShortcuts() {
    LoadKeyboardShortcuts(&m_Shortcuts, 223, "Timeline");
    m_Shortcuts.AddShortcut(ID_PREVIEW_SCENE_TOGGLE, "Esc");
}

BOOL CSourceViewerPane::PreTranslateMessage(wk::MSG* msg) {
    // Keys on the viewer or its page go through the timeline's shortcuts; a translated key that a
    // navigation command used is eaten (Esc only pauses: a preview that does not play ignores it).
    if (msg && (msg->message == wk::WM_KEYDOWN || msg->message == wk::WM_SYSKEYDOWN) &&
        m_nActivePage == 1) {
        // The window the message is meant for. The pane, its page and the direct children of both
        // qualify; a window nested deeper keeps its keys.
        const wk::HWND focus = msg->hwnd;
        const wk::HWND parent = focus ? wk::GetParent(focus) : 0;
        if (focus == m_hWnd || parent == m_hWnd || parent == m_SourcePage.m_hWnd ||
            focus == m_SourcePage.m_hWnd) {
            BYTE modifiers = wk::FVIRTKEY;
            // GetKeyState returns a negative value while the key is down.
            if (wk::GetKeyState(wk::VK_CONTROL) < 0)
                modifiers |= wk::FCONTROL;
            if (wk::GetKeyState(wk::VK_SHIFT) < 0)
                modifiers |= wk::FSHIFT;
            if (wk::GetKeyState(wk::VK_MENU) < 0)
                modifiers |= wk::FALT;
            // Cleared for every key, since a flag left from an earlier command would eat this one.
            // A shortcut whose command is not used falls through to the dialog's own handling.
            m_bCommandHandled = false;
            if (const UINT command = m_Shortcuts.TranslateKey(UINT(msg->wParam), modifiers)) {
                OnNavigationCommand(command);
                if (m_bCommandHandled)
                    return TRUE;
            }
        }
    }
    return wk::Dialog::PreTranslateMessage(msg);
}

// Does nothing while a wait is running, so repeated clicks start one download only. A template
// that is already present is shown instead, and the download follows only if showing it leaves a
// message.
void CSourceViewerPane::StartTemplateDownload() {
    if (!m_pTemplates || m_nDownloadRounds >= 0)
        return;
    catalogue::TemplateRef t = m_pTemplates->FindTemplate(m_DownloadName);
    const bool upToDate = t && t->m_State == catalogue::kStatePresent;
    if (t && upToDate) {
        m_SourcePage.ShowTemplate(t);
        if (m_SourcePage.GetMessageState() == 0)
            return;
    }
    m_pTemplates->StartDownload(m_DownloadName);
    // Already finished: the tick runs its closing part directly. The round count is still -1, so
    // it neither counts nor kills a timer.
    if (m_pTemplates->IsDownloadDone()) {
        OnDownloadTick();
        return;
    }
    m_nDownloadRounds = 0;
    if (m_hWnd)
        SetTimer(kDownloadTimerId, kDownloadRoundMs);
}

// One round of the wait, or its end when no round is being counted. The wait ends when the
// download is done or after the last round; only a finished download shows the template, and never
// in a dialog's viewer.
void CSourceViewerPane::OnDownloadTick() {
    const bool done = m_pTemplates && m_pTemplates->IsDownloadDone();
    if (m_nDownloadRounds >= 0) {
        ++m_nDownloadRounds;
        // Shows that something is going on, not how much is done: 7 a round, wrapping at 100, so
        // round 14 stands at 98 and round 15 at 5.
        m_Progress.SetPos((m_nDownloadRounds * 7) % 100);
        if (!done && m_nDownloadRounds < kDownloadRounds)
            return;
        if (m_hWnd)
            KillTimer(kDownloadTimerId);
    }
    // Reset before the template is shown, so that a new download can be started from then on.
    m_nDownloadRounds = -1;
    m_Progress.SetPos(0);
    if (done && !IsDialogMode() && m_pTemplates)
        if (catalogue::TemplateRef t = m_pTemplates->FindTemplate(m_DownloadName))
            m_SourcePage.ShowTemplate(t);
}

// Calls done once: true when the playing position goes beyond ms, false when the time runs out or
// nothing plays. The first check runs here, so done may be called before this method returns; the
// 20 ms timer runs only while someone is left waiting.
void CSourceViewerPane::WhenPositionPasses(double ms, int timeoutMs,
                                           std::function<void(bool)> done) {
    m_PositionWaiters.push_back(
        {ms, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
         std::move(done)});
    CheckPositionWaiters();
    if (!m_PositionWaiters.empty() && m_hWnd)
        SetTimer(kWaitTimerId, 20);
}

void CSourceViewerPane::CheckPositionWaiters() {
    ISourcePlayer* player = m_SourcePage.GetPlayer();
    const bool playing = m_SourcePage.IsPlaying() && player;
    const double position = playing ? player->GetPosition() : 0.0;
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<std::function<void(bool)>, bool>> answers;
    for (auto it = m_PositionWaiters.begin(); it != m_PositionWaiters.end();) {
        // The position must go beyond the mark; reaching it exactly is not enough. A waiter that
        // passes after its deadline still gets true.
        const bool passed = playing && position > it->ms;
        if (passed || !playing || now >= it->deadline) {
            answers.push_back({std::move(it->done), passed});
            it = m_PositionWaiters.erase(it);
        } else {
            ++it;
        }
    }
    // The timer is killed before the callbacks run, since a callback may add a new waiter and
    // start the timer again. The answers are collected first for the same reason: adding to the
    // list during the loop would invalidate its iterator.
    if (m_PositionWaiters.empty() && m_hWnd)
        KillTimer(kWaitTimerId);
    for (auto& [done, passed] : answers)
        done(passed);
}

LRESULT CSourceViewerPane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_SIZE: {
        // The dialog handles the size first; the pane's own layout follows from the timer.
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        if (m_bInitialised)
            m_nResizeTimer = SetTimer(kResizeTimerId, kResizeDelayMs);
        return r;
    }
    case wk::WM_TIMER:
        if (w == kResizeTimerId) {
            OnResizeTimer();
            return 0;
        }
        if (w == kDownloadTimerId) {
            OnDownloadTick();
            return 0;
        }
        if (w == kWaitTimerId) {
            CheckPositionWaiters();
            return 0;
        }
        if (w == kMulticamTimerId) {
            if (m_pMulticam)
                m_pMulticam->OnTimer();
            return 0;
        }
        break;
    case wk::WM_SHOWWINDOW: {
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        // A nonzero w means the window is being shown. The source page counts as shown only if it
        // is also the active one.
        m_SourcePage.OnShow(w != 0 && m_nActivePage == 1);
        return r;
    }
    case wk::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
        if (hdr && hdr->idFrom == kSourceTrackId) {
            m_SourcePage.OnTrackNotify(hdr->code);
            return 0;
        }
        break;
    }
    case wk::WM_COMMAND: {
        // The low word is the command id; the notification code in the high word is not looked at.
        const UINT id = LOWORD(std::uint64_t(w));
        if (id == kSourceDownloadButtonId || id == kSourceDownloadLinkId) {
            StartTemplateDownload();
            return 0;
        }
        if (id == kMulticamPageButton) {
            RECT r{};
            m_btnMulticamPage.GetWindowRect(&r);
            // Only the sources entry acts. The button is visible on the multicam page alone, so
            // choosing multicam or closing the menu leaves things as they are.
            if (PageMenu(r) == ID_SOURCE_PAGE_SOURCES)
                SetActivePage(1);
            return 0;
        }
        if (id >= kMulticamSplitButton && id < kMulticamSplitButton + 3) {
            auto& params = settings::GetAppParams();
            params.MulticamSplittingMode = int(id - kMulticamSplitButton);
            base::SaveAppSetting(nullptr, &params.MulticamSplittingMode,
                                 sizeof params.MulticamSplittingMode);
            UpdateMulticamButtons();
            return 0;
        }
        if (id == kMulticamGridButton) {
            MulticamLayoutMenu();
            return 0;
        }
        if (id >= 23123 && id <= 23129 && m_pMulticam) {
            m_pMulticam->OnLayoutCommand(id);
            return 0;
        }
        // Commands that are not the viewer's own may be navigation. Those not used go on to the
        // dialog.
        if (OnNavigationCommand(id))
            return 0;
        break;
    }
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

// Writes the viewer's state for the automation channel. It changes nothing, and it works before
// the window exists and after it is gone: missing windows give 0, false or empty values.
void CSourceViewerPane::Describe(CJsonWriter& w, const char* key) const {
    w.Object(key, [&] {
        w.Int("window", m_hWnd).Int("canvas", m_pCanvas ? m_pCanvas->m_hWnd : 0);
        w.Int("mode", m_nMode).Bool("visible", m_hWnd && IsWindowVisible());
        RECT paper{};
        if (m_pCanvas && m_pCanvas->m_hWnd) {
            const SIZE size = m_pCanvas->GetPaperSize();
            // The paper's two corners go through the canvas mapping, so the rectangle follows zoom
            // and scroll. Without a canvas window it stays all zero.
            const POINT a = m_pCanvas->CanvasToClient(0, 0);
            const POINT b = m_pCanvas->CanvasToClient(size.cx, size.cy);
            paper = RECT{a.x, a.y, b.x, b.y};
        }
        w.Rect("paper", paper);
        w.String("page", m_nActivePage == 1 ? "sources" : "multicam");
        const CSourcePane& page = m_SourcePage;
        // One item is reported, in the order resource, template, scene; an empty kind means that
        // the page shows none of them.
        w.Object("shows", [&] {
            if (const ResourceObjectRef& r = page.GetResource()) {
                w.String("kind", "resource").Int("resource", r->GetObjectID());
                w.String("file", r->m_strSourceFile);
            } else if (const catalogue::TemplateRef& t = page.GetTemplate()) {
                w.String("kind", "template").String("template", t->GetName());
            } else if (const project::SceneRef& s = page.GetScene()) {
                w.String("kind", "scene").String("scene", s->GetTitle());
            } else {
                w.String("kind", "");
            }
        });
        page.Describe(w);
        w.String("message", m_Message.m_hWnd && m_Message.IsWindowVisible()
                                ? m_Message.GetWindowText()
                                : std::string());
        w.Int("message_state", page.GetMessageState());
        w.Bool("download_offer", m_btnDownload.m_hWnd && m_btnDownload.IsWindowVisible());
        w.String("download_name", m_DownloadName);
        w.Int("multicam_grid_button", m_btnGrid.m_hWnd);
    });
    if (m_pMulticam && !IsDialogMode())
        m_pMulticam->Describe(w);
}

} // namespace qc::ui
