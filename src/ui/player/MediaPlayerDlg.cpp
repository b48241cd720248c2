// The player window: its pages, full screen, the idle hiding of the bars, the caption cycle, the
// shortcuts and window commands, and the closing sequence.

#include <cmath>

#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/LanguageManager.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commands/CommandIds.h"
#include "ui/player/PlayerWindow.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {

namespace {

// Runs the player window on a 100 ms timer whose ticks come back as posted notices and end in
// Tick, which drives the idle hiding, the overlay text, the caption and the position waiters.
// Layout is the one place that arranges the pages, going by m_bControlsHidden, so state changes
// set their flag and then call it. Menu and shortcut commands meet in OnCommand, which passes them
// to the bars or to the file collection. RequestClose leads, at once or after the recorder has
// stopped, to CloseDown, and from then on m_bClosing turns away late notices and further close
// requests.
CMediaPlayerDlg* g_Open = nullptr;
std::function<void()> g_KeepAwake;

// An id handled in OnCommand also has to lie in one of the command ranges of the message map, or
// it does not get there; 1014, for example, is the last id of the first range.
constexpr UINT kCmdRecord = 32858, kCmdRecorderMute = 32859;
constexpr UINT kCmdSeekForward = 32878, kCmdSeekBack = 32879,
               kCmdFrameForward = ID_CURSOR_NEXT_FRAME, kCmdSecondForward = ID_CURSOR_NEXT_SECOND,
               kCmdFrameBack = ID_CURSOR_PREVIOUS_FRAME, kCmdSecondBack = ID_CURSOR_PREVIOUS_SECOND,
               kCmdFileInfo = 32911, kCmdVolumeUp = 32912, kCmdVolumeDown = 32913,
               kCmdPlayList = 32914, kCmdMinimize = 32915, kCmdFullScreen = 32916,
               kCmdBackToStart = 32918, kCmdExit = ID_TRAY_EXIT, kCmdOnTop = 1014;

settings::AppParams& Params() {
    return settings::GetAppParams();
}

std::string Text(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

} // namespace

void SetPlayerKeepAwake(std::function<void()> keepAwake) {
    g_KeepAwake = std::move(keepAwake);
}

void KeepPlayerDisplayAwake() {
    if (g_KeepAwake)
        g_KeepAwake();
}

// Rounds a position up to a frame count, working in thousandths of a frame: 40 ms at 25 frames a
// second is 1000, so frame 1, and 41 ms is 1025, so frame 2. Zero, negative, infinite or NaN input
// gives 0.
int PlayerFrameOf(double ms, double frameRate) {
    if (!std::isfinite(ms) || !std::isfinite(frameRate) || ms <= 0 || frameRate <= 0)
        return 0;
    // The cast drops what is below a thousandth of a frame, so 40.01 ms at 25 (1000.25) still
    // counts as frame 1. The added 1e-8 lets a product that floating point left just under a whole
    // number count as that number.
    const auto n = static_cast<long long>(ms * frameRate + 1e-8);
    return int(n / 1000 + (n % 1000 ? 1 : 0));
}

void CenterOnWorkArea(wk::Wnd& window) {
    RECT r{};
    window.GetWindowRect(&r);
    const RECT work = wk::GetWorkArea(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A window larger than the work area would get a negative offset and lose its caption beyond
    // the edge; the clamp puts it at the area's left or top instead. A width of 1200 in an area of
    // 1000 gives 0, not -100.
    const int x = work.left + std::max<int>(0, (work.right - work.left - w) / 2);
    const int y = work.top + std::max<int>(0, (work.bottom - work.top - h) / 2);
    window.SetWindowPos(nullptr, x, y, 0, 0,
                        wk::SWP_NOSIZE | wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
}

// The template has no items of its own: the pages that fill the window are created as children in
// OnInitDialog and placed by Layout.
const wk::DialogTemplate& CMediaPlayerDlg::Template() {
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.caption = "Media Player";
        t.size = SIZE{396, 241};
        t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
        return t;
    }();
    return t;
}

CMediaPlayerDlg::CMediaPlayerDlg(media::IPlayer* player, wk::Wnd* parent)
    : wk::Dialog(Template(), parent) {
    QC_LOG_INFO("CMediaPlayerDlg constructer");
    // The window owns the collection, while the transport bar and later the recorder borrow the
    // plain pointer, so it is created before they are given it.
    m_pCollection = std::make_unique<CFileCollection>(player);
    QC_LOG_INFO("FileCollection: created");
    m_TransportBar.m_pCollection = m_pCollection.get();
    m_TransportBar.m_pWindow = this;
    m_AddonBar.m_pOwner = this;
}

CMediaPlayerDlg::~CMediaPlayerDlg() {
    // The comparison leaves the entry alone when another player window has registered itself
    // since.
    if (g_Open == this)
        g_Open = nullptr;
    // The recorder goes before the collection because it holds a borrowed pointer to it.
    m_pRecorder.reset();
    m_StartFile.Reset();
    m_pCollection.reset();
}

CMediaPlayerDlg* CMediaPlayerDlg::GetOpen() {
    return g_Open;
}

WK_BEGIN_MESSAGE_MAP(CMediaPlayerDlg, wk::Dialog)
WK_ON_MESSAGE(WM_PLAYER_NOTIFY, OnPlayerNotify)
WK_ON_MESSAGE(WM_PLAYER_CLOSE, OnCloseSequence)
WK_ON_MESSAGE(wk::WM_SYSCOMMAND, OnSysCommand)
WK_ON_MESSAGE(wk::WM_MOVE, OnMoveMessage)
WK_ON_MESSAGE(wk::WM_DISPLAYCHANGE, OnDisplayChange)
WK_ON_WM_TIMER()
WK_ON_WM_CLOSE()
WK_ON_WM_DESTROY()
WK_ON_WM_SIZE()
WK_ON_WM_MOUSEWHEEL()
WK_ON_COMMAND_RANGE(1001, 1014, OnCommand)
WK_ON_COMMAND_RANGE(2036, 2036, OnCommand)
WK_ON_COMMAND_RANGE(32858, 32918, OnCommand)
WK_ON_COMMAND_RANGE(ID_TRAY_EXIT, ID_TRAY_EXIT, OnCommand)
WK_ON_COMMAND_RANGE(ID_CURSOR_NEXT_FRAME, ID_CURSOR_PREVIOUS_SECOND, OnCommand)
WK_END_MESSAGE_MAP()

BOOL CMediaPlayerDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    g_Open = this;
    if (Params().OnStartMoveWindowToCenter)
        CenterOnWorkArea(*this);
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    SetWindowText(app && !app->GetApplicationName().empty() ? app->GetApplicationName()
                                                            : Template().caption);
    QC_LOG_INFO("CMediaPlayerDlg OnInitDialog: start");
    RECT client{};
    GetClientRect(&client);
    // Page templates are measured in dialog units; this turns their size into pixels by the base
    // units of the template's own font.
    const auto pageRect = [](const wk::DialogTemplate& t) {
        return wk::MapDialogRect(RECT{0, 0, t.size.cx, t.size.cy}, gfx::GetDialogBaseUnits(t.font));
    };
    m_AddonBar.CreatePage(this, pageRect(CAddonControl::Template()));
    m_AddonBar.EnableWindow(FALSE);
    QC_LOG_INFO("AddonControl: created");
    m_VideoArea.CreatePage(this, client);
    QC_LOG_INFO("VideoViewControl: created");
    m_TransportBar.CreatePage(this, pageRect(CPlayerControl::Template()));
    QC_LOG_INFO("PlayerControl: created");
    // The overlay belongs to the video page, so that page is created before the bars are given its
    // address.
    m_TransportBar.SetOverlay(&m_VideoArea.m_View.m_Overlay);
    QC_LOG_INFO("PlayerControl: inited");
    // Taken before the first Layout stretches the bar. Layout uses this stored height at later
    // sizes, and m_RecorderSize serves the recorder in the same way.
    m_TransportBar.GetClientRect(&m_TransportSize);
    if (m_bVoiceOver) {
        m_pRecorder = std::make_unique<CRecorderControl>();
        m_pRecorder->m_pWindow = this;
        m_pRecorder->m_pCollection = m_pCollection.get();
        m_pRecorder->CreatePage(this, pageRect(CRecorderControl::Template()));
        QC_LOG_INFO("RecorderControl: created");
        m_pRecorder->SetOverlay(&m_VideoArea.m_View.m_Overlay);
        QC_LOG_INFO("RecorderControl: inited");
        m_pRecorder->GetClientRect(&m_RecorderSize);
        m_pRecorder->FirstShow();
    }
    // Init takes the windows of the transport bar and the overlay as well as the view's presenter,
    // so it has to wait until the pages exist.
    m_pCollection->Init(m_TransportBar.m_hWnd, m_VideoArea.m_View.GetPresenter(),
                        m_VideoArea.m_View.m_Overlay.m_hWnd);
    QC_LOG_INFO("FileCollection: inited");
    m_VideoArea.Setup(this, m_pCollection.get());
    Layout();
    m_VideoArea.m_View.SetFocus();
    QC_LOG_INFO("VideoViewControl: inited");
    LoadKeyboardShortcuts(&m_Shortcuts, 544, "Player");
    if (Params().StayOnTop) {
        // The saved setting is applied by sending the bar its own on-top command; the flag is put
        // to 0 first so that the command starts from the off state.
        PlayerOnTopFlag = 0;
        m_AddonBar.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAddonControl::IDC_ONTOP, 0), 0);
    }
    if (Params().OnStartMoveWindowToCenter)
        CenterOnWorkArea(*this);
    SetTimer(kTickTimer, 100);
    // Posted, not sent, so that Start runs from the message loop once OnInitDialog has returned
    // and the pages are ready.
    PostMessage(WM_PLAYER_NOTIFY, kNotifyPlayState, 0);
    QC_LOG_INFO("CMediaPlayerDlg OnInitDialog: done");
    return TRUE;
}

void CMediaPlayerDlg::Start() {
    if (m_StartFile) {
        // The file just added is taken to be the last one, so the index selected below is the
        // count less one: 2 when there are three files.
        m_pCollection->AddFile(m_StartFile);
        // An opener whose player does not have the file yet has it loaded here, with the output
        // format the window plays it in.
        if (m_bLoadStartFile)
            m_pCollection->SelectFile(int(m_pCollection->GetFiles().size()) - 1);
        m_TransportBar.Notify(kNotifyPlayState);
    }
    // Centring comes before full screen because SetFullScreen saves the window's rectangle on
    // entry, and that is the place the window returns to on leaving.
    if (Params().OnStartMoveWindowToCenter && !m_bFullScreen)
        CenterOnWorkArea(*this);
    if (m_bFullScreenAtStart)
        SetFullScreen(true);
    if (m_StartFile && m_pCollection->GetCurrentFile()) {
        // A negative start position means that none was asked for. Zero is a real position: the
        // player is cued and then moved to the very beginning.
        if (m_StartPosition >= 0) {
            m_pCollection->Start(media::kStartCue);
            m_pCollection->Seek(m_StartPosition);
        }
        if (m_bPlayAtStart && !m_bVoiceOver)
            m_TransportBar.PlayPause();
        // A player that had the medium before (a preview gone full screen) may stand anywhere,
        // paused or at the end, and tells no position until it moves.
        if (m_pCollection->GetPlayer())
            m_TransportBar.ShowPosition();
    }
    // Set with or without a start file, so it tells that this sequence has run, not that something
    // is playing.
    m_bStarted = true;
}

LRESULT CMediaPlayerDlg::OnPlayerNotify(WPARAM w, LPARAM) {
    // Notices can still be in the queue when CloseDown has detached the collection; they are
    // dropped here.
    if (m_bClosing)
        return 0;
    if (w == kNotifyPosition)
        Tick();
    else if (w == kNotifyPlayState)
        Start();
    return 0;
}

void CMediaPlayerDlg::OnTimer(UINT_PTR id) {
    // The tick is posted, not run here, so it passes the closing check in OnPlayerNotify like
    // other notices.
    if (id == kTickTimer)
        PostMessage(WM_PLAYER_NOTIFY, kNotifyPosition, 0);
    // The flag keeps a second close tick from being handled while Stop or the close message of the
    // first is still running.
    if (id != kCloseTimer || m_bInCloseTimer)
        return;
    m_bInCloseTimer = true;
    CRecorderControl* recorder = m_pRecorder.get();
    if (recorder && recorder->IsRecording())
        recorder->Stop(false);
    // With a recorder, the window closes once the low four bits of its state are clear and
    // RequestClose has marked it as closing. Until then the timer stays on and the test is made
    // again 100 ms later.
    if (!recorder || ((recorder->GetState() & 0xF) == 0 && recorder->IsClosing())) {
        KillTimer(kCloseTimer);
        SendMessage(WM_PLAYER_CLOSE, 0, 0);
    }
    m_bInCloseTimer = false;
}

// ShowCursor counts its calls, so hides and shows have to balance. Without the early return two
// hides would take the counter down by 2, and a single show would leave the cursor invisible.
void CMediaPlayerDlg::SetCursorHidden(bool hidden) {
    if (hidden == m_bCursorHidden)
        return;
    m_bCursorHidden = hidden;
    m_nCursorCount = wk::ShowCursor(hidden ? FALSE : TRUE);
}

void CMediaPlayerDlg::ShowControls(bool show) {
    if (show == !m_bControlsHidden)
        return;
    // Layout reads this flag and does the actual moving, showing and hiding, so it has to be set
    // before the call.
    m_bControlsHidden = !show;
    Layout();
}

void CMediaPlayerDlg::Tick() {
    // The idle cursor: the bars and the cursor go after 3 s without a move in full screen.
    POINT cursor{};
    wk::GetCursorPos(&cursor);
    if (cursor.x == m_LastCursor.x && cursor.y == m_LastCursor.y) {
        // The count also runs outside full screen and stops at the limit, so a window left alone
        // for a while would lose its bars on the first tick in full screen. SetFullScreen
        // therefore sets it back to 0.
        if (m_nIdleTicks >= kIdleTicks) {
            if (m_bFullScreen && !m_bControlsHidden)
                ShowControls(false);
        } else {
            ++m_nIdleTicks;
        }
    } else {
        m_LastCursor = cursor;
        m_nIdleTicks = 0;
        if (m_bControlsHidden)
            ShowControls(true);
    }
    // The volume text stays about a second after the last change.
    if (m_nOverlayTicks != -1) {
        CStaticText& overlay = m_VideoArea.m_View.m_Overlay;
        // The counter goes from 0 to 9 over ten ticks of 100 ms with the text showing; the next
        // tick finds 10, hides the text and stores -1, which means that nothing is being timed.
        if (m_nOverlayTicks >= 10) {
            if (overlay.m_hWnd)
                overlay.ShowWindow(wk::SW_HIDE);
            m_nOverlayTicks = -1;
        } else {
            if (overlay.m_hWnd && !overlay.IsWindowVisible())
                overlay.ShowWindow(wk::SW_SHOW);
            ++m_nOverlayTicks;
        }
    }
    AdvanceCaption();
    // Position waiters the position has passed answer true (also when its notices were missed),
    // those past their time false.
    OnPositionNotice();
    // The time is read after the position check, so a waiter that is both reached and late has
    // already been answered true and is gone from the list.
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_Waiters.begin(); it != m_Waiters.end();) {
        if (now >= it->deadline) {
            // The callback is moved out and its entry erased before the call, so it is no longer
            // listed while it runs and cannot be answered twice.
            auto done = std::move(it->done);
            it = m_Waiters.erase(it);
            done(false);
        } else {
            ++it;
        }
    }
}

std::string CMediaPlayerDlg::GetCaptionText() const {
    return m_AddonBar.m_Text.m_hWnd ? m_AddonBar.m_Text.GetText() : std::string();
}

// Steps through a cycle of 280 ticks made of four slots of 70: artist and title, album, the year
// line, comment. A slot shows its text for 50 ticks and stays blank for 20, which at 100 ms makes
// 5 and 2 seconds. m_nCaptionTicks is the place in the cycle, with -1 for no file.
void CMediaPlayerDlg::AdvanceCaption() {
    const FileRef file = m_pCollection->GetCurrentFile();
    const auto show = [this](const std::string& text) {
        // Ticks come ten times a second, so the control is written to just when the text differs
        // from what it shows.
        if (m_AddonBar.m_Text.m_hWnd && m_AddonBar.m_Text.GetText() != text)
            m_AddonBar.m_Text.SetText(text);
    };
    if (!file) {
        if (m_nCaptionTicks != -1)
            show({});
        m_nCaptionTicks = -1;
        return;
    }
    if (m_nCaptionTicks < 0)
        m_nCaptionTicks = 0;
    const CFileDesc2& f = *file;
    const bool nothingMore = f.m_Album.empty() && f.m_Comment.empty() && f.m_Genre.empty() &&
                             f.m_Year <= 0 && f.m_Track <= 0;
    const bool noYearLine = f.m_Year <= 0 && f.m_Track <= 0 && f.m_Genre.empty();
    int& t = m_nCaptionTicks;
    if (t >= 0 && t < 50) {
        show(f.m_Artist.empty() ? f.m_Title : f.m_Artist + " - " + f.m_Title);
    } else if (t == 50) {
        show({});
        // Jumps over the slot of a missing album. The counter becomes 120 and the increment at the
        // end makes it 121, so 19 blank ticks follow this one and the gap before the year line at
        // 140 keeps its 20.
        if (f.m_Album.empty())
            t += 70;
    } else if (t >= 70 && t < 120) {
        if (f.m_Album.empty()) {
            show({});
            t += 70;
        } else {
            show(Text("PlayerAlbum", "Album:") + " " + f.m_Album);
        }
    } else if (t == 120) {
        show({});
        if (noYearLine)
            t += 70;
    } else if (t >= 140 && t < 190) {
        // This test is needed besides the one at 120: when the album is missing too, the jump from
        // 50 lands on 121 and the test at 120 is passed over.
        if (noYearLine) {
            show({});
            t += 70;
        } else {
            std::string text;
            if (f.m_Year > 0)
                text = std::to_string(f.m_Year);
            // Year 1999, genre Rock and track 3 give "1999 - Rock, Track 3" with the fallback
            // words. Without the year the line starts with the genre label, "Genre - Rock, Track
            // 3", and a track alone gives "Track 3".
            if (!f.m_Genre.empty())
                text = text.empty() ? Text("PlayerGenre", "Genre -") + " " + f.m_Genre
                                    : text + " - " + f.m_Genre;
            if (f.m_Track > 0)
                text += (text.empty() ? "" : ", ") + Text("PlayerTrackTag", "Track") + " " +
                        std::to_string(f.m_Track);
            show(text);
        }
    } else if (t == 190) {
        show({});
        if (f.m_Comment.empty())
            t += 70;
    } else if (t >= 210 && t < 260) {
        if (f.m_Comment.empty()) {
            show({});
            t += 70;
        } else {
            show(Text("PlayerComment", "Comment:") + " " + f.m_Comment);
        }
    } else if (t == 260) {
        show({});
    }
    // For a file with nothing but artist and title the counter halts at 49, the last tick of the
    // first slot, so the blank at 50 is not reached.
    if (nothingMore && t >= 49)
        return; // the first line stays
    ++t;
    if (t >= 280)
        t = 0;
}

void CMediaPlayerDlg::Layout() {
    // Size messages can arrive before OnInitDialog has created the video page, and there is
    // nothing to place then.
    if (!m_VideoArea.m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    CStaticText& overlay = m_VideoArea.m_View.m_Overlay;
    if (m_bControlsHidden) {
        SetCursorHidden(true);
        // With the bars hidden the video takes the whole client area. The bars keep their old
        // rectangles and are placed anew when they come back.
        m_VideoArea.SetWindowPos(nullptr, 0, 0, client.right, client.bottom,
                                 wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
        m_AddonBar.ShowWindow(wk::SW_HIDE);
        m_TransportBar.ShowWindow(wk::SW_HIDE);
        if (m_pRecorder)
            m_pRecorder->ShowWindow(wk::SW_HIDE);
    } else {
        SetCursorHidden(false);
        m_AddonBar.SetWindowPos(nullptr, 0, 0, client.right, 0,
                                wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
        const int bar = m_TransportSize.bottom - m_TransportSize.top;
        const int recorder = m_pRecorder ? m_RecorderSize.bottom - m_RecorderSize.top : 0;
        // The bars stack up from the bottom: a client height of 600, a bar of 60 and a recorder of
        // 100 give 440, so the video takes 0 to 440, the bar starts at 440 and the recorder at
        // 500. A window too low for them leaves the video no height instead of a negative one.
        const int top = std::max<int>(0, client.bottom - bar - recorder);
        m_TransportBar.SetWindowPos(nullptr, 0, top, client.right, bar,
                                    wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
        if (m_pRecorder) {
            m_pRecorder->SetWindowPos(nullptr, 0, top + bar, client.right, recorder,
                                      wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
            m_pRecorder->ShowWindow(wk::SW_SHOW);
        }
        m_VideoArea.SetWindowPos(nullptr, 0, 0, client.right, top,
                                 wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
        m_AddonBar.ShowWindow(wk::SW_SHOW);
        m_TransportBar.ShowWindow(wk::SW_SHOW);
        m_VideoArea.ShowWindow(wk::SW_SHOW);
    }
    if (overlay.m_hWnd) {
        // The overlay keeps its horizontal place and width; just its top and height are set again.
        const RECT r = overlay.GetRectInParent();
        overlay.SetWindowPos(nullptr, r.left, 0, r.right - r.left, 33,
                             wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
    }
    m_VideoArea.ApplyPlayList();
}

void CMediaPlayerDlg::OnSize(UINT type, int cx, int cy) {
    // A minimized window has no useful client area, so the pages keep their last places until it
    // is restored.
    if (type == wk::SIZE_MINIMIZED)
        return;
    wk::Dialog::OnSize(type, cx, cy);
    Layout();
    Invalidate(TRUE);
}

void CMediaPlayerDlg::ApplyZOrder() {
    Params().StayOnTop = PlayerOnTopFlag;
    // Full screen takes the window out of the topmost order but leaves the flag and the setting as
    // they are, so the call made on leaving full screen brings the chosen order back.
    const bool top = PlayerOnTopFlag && !m_bFullScreen;
    wk::SetWindowPos(m_hWnd, top ? wk::HWND_TOPMOST : wk::HWND_NOTOPMOST, 0, 0, 0, 0,
                     wk::SWP_NOMOVE | wk::SWP_NOSIZE | wk::SWP_NOACTIVATE);
}

void CMediaPlayerDlg::SetFullScreen(bool on) {
    if (on == m_bFullScreen)
        return;
    if (on) {
        m_nIdleTicks = 0;
        // Rectangle and style are saved before anything is changed, as the way back relies on
        // both.
        GetWindowRect(&m_SavedRect);
        m_SavedStyle = GetStyle();
        // Set before ApplyZOrder, which reads it to decide on the topmost order.
        m_bFullScreen = true;
        ApplyZOrder();
        ModifyStyle(wk::WS_CAPTION | wk::WS_THICKFRAME, 0);
        RECT area{};
        wk::GetMonitorArea(POINT{(m_SavedRect.left + m_SavedRect.right) / 2,
                                 (m_SavedRect.top + m_SavedRect.bottom) / 2},
                           &area);
        // The area is that of the monitor under the middle of the saved rectangle.
        // SWP_FRAMECHANGED is needed for the removed caption and border to take effect, as Windows
        // caches the frame.
        SetWindowPos(nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     wk::SWP_NOACTIVATE | wk::SWP_FRAMECHANGED);
        wk::SetFullScreen(m_hWnd, true);
        ShowWindow(wk::SW_SHOW);
        Invalidate(TRUE);
    } else {
        // Done first so that the bars and the cursor are back whatever follows, including the
        // close below.
        ShowControls(true);
        m_bFullScreen = false;
        wk::SetFullScreen(m_hWnd, false);
        // Puts back just the caption and border bits the window had on entry; other style bits
        // stay as they are now.
        ModifyStyle(0, m_SavedStyle & (wk::WS_CAPTION | wk::WS_THICKFRAME));
        SetWindowPos(nullptr, m_SavedRect.left, m_SavedRect.top,
                     m_SavedRect.right - m_SavedRect.left, m_SavedRect.bottom - m_SavedRect.top,
                     wk::SWP_NOACTIVATE | wk::SWP_FRAMECHANGED);
        ApplyZOrder();
        // A preview window lives just for its full screen time. The message is sent, so the window
        // has closed down when it returns, and the layout after this block must be skipped.
        if (m_bCloseOnLeavingFullScreen) {
            m_TransportBar.ShowFullScreenImages();
            SendMessage(WM_PLAYER_CLOSE, 0, 0);
            return;
        }
    }
    Layout();
    m_TransportBar.ShowFullScreenImages();
}

// The first cancel in full screen merely leaves it and a further one closes, unless the window is
// set to close on leaving full screen.
void CMediaPlayerDlg::OnCancel() {
    if (m_bFullScreen)
        SetFullScreen(false);
    else
        RequestClose();
}

void CMediaPlayerDlg::OnClose() {
    RequestClose();
}

void CMediaPlayerDlg::RequestClose() {
    if (m_bClosing)
        return;
    // Without a recorder nothing has to finish first, so the close sequence runs before this call
    // returns.
    if (!m_bVoiceOver || !m_pRecorder) {
        SendMessage(WM_PLAYER_CLOSE, 0, 0);
        return;
    }
    // A close is already waiting for the recorder, so a second request neither asks again nor
    // restarts the timer.
    if (m_pRecorder->IsClosing())
        return;
    if (m_pRecorder->IsRecording()) {
        const INT_PTR answer = TaskMessageBoxSimple(
            nullptr,
            base::CLanguageManager::Instance().GetStringById(
                23080, "Recording isn't complete! Are you sure you want to stop it?"),
            base::CLanguageManager::Instance().GetStringById(20002, "Confirmation"), 774, this);
        if (answer != wk::IDYES)
            return;
    }
    // The recorder is marked before the timer starts because OnTimer closes the window just when
    // it finds this mark. The timer also stops a running recording, so nothing is stopped here.
    m_pRecorder->SetClosing();
    SetTimer(kCloseTimer, 100);
}

LRESULT CMediaPlayerDlg::OnCloseSequence(WPARAM, LPARAM) {
    if (m_bClosing)
        return 0;
    // CloseDown sets m_bClosing, so the OnDestroy that follows the end of the dialog does not
    // repeat it.
    CloseDown();
    EndDialog(wk::IDOK);
    return 0;
}

// A window ended from outside (the quit cancels the windows open in their own loops) goes without
// its close sequence: the player would go on reading what it plays while the window and then the
// projects went. It closes down here instead, before its children go.
void CMediaPlayerDlg::OnDestroy() {
    if (!m_bClosing)
        CloseDown();
}

void CMediaPlayerDlg::CloseDown() {
    // Set first, so that messages handled during the steps below find the window closing and
    // return.
    m_bClosing = true;
    KillTimer(kTickTimer);
    KillTimer(kCloseTimer);
    // The listener is told, and the recorder shut down, while the collection is still attached.
    if (m_TransportBar.m_pListener)
        m_TransportBar.m_pListener->OnPlayerEvent(this, kNotifyClosing, 0);
    if (m_pRecorder)
        m_pRecorder->Shutdown();
    m_pCollection->Detach();
    if (CCanvasPresenter* presenter = m_VideoArea.m_View.GetCanvasPresenter())
        presenter->Detach();
    // The cursor counter outlives the window, so a hide still in force has to be undone here.
    SetCursorHidden(false);
    if (base::CApplicationBase* app = base::CApplicationBase::GetInstance())
        app->SaveRegistrySettings();
    // Waiters still open are answered false, so that nobody waits for a position this window will
    // not reach.
    for (Waiter& w : m_Waiters)
        w.done(false);
    m_Waiters.clear();
    if (g_Open == this)
        g_Open = nullptr;
}

LRESULT CMediaPlayerDlg::OnSysCommand(WPARAM w, LPARAM) {
    // Windows uses the low four bits of this parameter itself, so they are masked off before
    // comparing.
    const UINT command = UINT(w) & 0xFFF0;
    if (command == kSysMinimize) {
        if (m_bFullScreen)
            SetFullScreen(false);
        // Leaving full screen can close a preview window, hence the check before minimizing what
        // may be gone.
        if (!m_bClosing && IsWindow())
            ShowWindow(wk::SW_MINIMIZE);
        return 0;
    }
    // Maximizing is replaced by full screen, and restoring, while in full screen, by leaving it.
    if (command == kSysMaximize) {
        if (!m_bFullScreen)
            SetFullScreen(true);
        return 0;
    }
    if (command == kSysRestore && m_bFullScreen) {
        SetFullScreen(false);
        return 0;
    }
    return Default();
}

LRESULT CMediaPlayerDlg::OnMoveMessage(WPARAM w, LPARAM l) {
    const LRESULT r = Default();
    m_pCollection->WindowNotice(media::kNoticeMove, std::int64_t(w), std::int64_t(l));
    return r;
}

LRESULT CMediaPlayerDlg::OnDisplayChange(WPARAM w, LPARAM l) {
    m_pCollection->WindowNotice(media::kNoticeDisplayChange, std::int64_t(w), std::int64_t(l));
    return 0;
}

BOOL CMediaPlayerDlg::OnMouseWheel(UINT, short delta, POINT) {
    OnWheel(delta);
    return TRUE;
}

void CMediaPlayerDlg::OnWheel(short delta) {
    // Mode 0 changes the volume by 5, mode 1 moves by one second, and other values ignore the
    // wheel. Just the sign of the delta counts, so 240 does no more than 120.
    const int mode = Params().WheelButton;
    if (mode == 0)
        VolumeStep(delta > 0 ? 5 : -5);
    else if (mode == 1)
        Seek(delta > 0 ? 1000 : -1000);
}

void CMediaPlayerDlg::VolumeStep(int delta) {
    int lo = 0, hi = 100;
    m_TransportBar.m_Volume.GetRange(lo, hi);
    // The step starts from the slider's value and stays in its range: 98 plus 5 in a range of 0 to
    // 100 gives 100.
    const int value = std::clamp(m_TransportBar.m_Volume.GetValue() + delta, lo, hi);
    m_TransportBar.m_Volume.SetValue(value);
    m_TransportBar.ApplyVolume(value);
}

void CMediaPlayerDlg::Seek(double deltaMs) {
    if (m_pCollection->GetState() == media::kPlayerStopped)
        return;
    const FileRef file = m_pCollection->GetCurrentFile();
    const double duration = file ? file->GetDuration() : 0;
    double target = m_pCollection->GetPosition() + deltaMs;
    if (!std::isfinite(target))
        return;
    // The inner max keeps the upper limit from falling below 0, which std::clamp requires. Going
    // back 30000 ms from 20000 ends at 0, and so does a seek in a file without a known duration.
    // The finite check above matters because a NaN would pass through the clamp.
    target = std::clamp(target, 0.0, std::max(0.0, duration));
    m_pCollection->Seek(target);
}

void CMediaPlayerDlg::StepFrame(int direction) {
    if (m_pCollection->GetState() == media::kPlayerStopped)
        return;
    // Playback is paused first, or it would run on past the frame stepped to.
    m_pCollection->PauseIfPlaying();
    m_pCollection->StepFrame(direction);
}

void CMediaPlayerDlg::OnCommand(UINT id) {
    const bool recording = m_pRecorder && m_pRecorder->IsRecording();
    switch (id) {
    case kCmdRecord:
        if (m_pRecorder)
            m_pRecorder->ToggleRecording();
        return;
    case kCmdRecorderMute:
        if (m_pRecorder)
            m_pRecorder->ToggleMute();
        return;
    // These commands would move the position under a running recording, so they are dropped here
    // before the main switch sees them.
    case CPlayerControl::IDC_NEXT:
    case CPlayerControl::IDC_PREV:
    case kCmdSeekForward:
    case kCmdSeekBack:
    case kCmdSecondForward:
    case kCmdSecondBack:
    case kCmdFrameForward:
    case kCmdFrameBack:
    case kCmdBackToStart:
        if (recording)
            return;
        break;
    default:
        break;
    }
    switch (id) {
    // Handed on as the bar's own button commands, so a shortcut takes the same path as a click.
    case CPlayerControl::IDC_PLAY:
    case CPlayerControl::IDC_STOP:
    case CPlayerControl::IDC_FULLSCREEN:
    case CPlayerControl::IDC_MUTE:
        m_TransportBar.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        return;
    // Next and previous act just in voice-over mode and are swallowed otherwise.
    case CPlayerControl::IDC_NEXT:
    case CPlayerControl::IDC_PREV:
        if (m_bVoiceOver)
            m_TransportBar.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        return;
    case kCmdOnTop:
        m_AddonBar.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAddonControl::IDC_ONTOP, 0), 0);
        return;
    case kCmdSeekForward:
        Seek(30000);
        return;
    case kCmdSeekBack:
        Seek(-30000);
        return;
    case kCmdSecondForward:
        Seek(1000);
        return;
    case kCmdSecondBack:
        Seek(-1000);
        return;
    case kCmdFrameForward:
        StepFrame(1);
        return;
    case kCmdFrameBack:
        StepFrame(-1);
        return;
    case kCmdFileInfo:
        // The play list, while it shows, tells of its selected take (else of the current file).
        if (m_VideoArea.IsPaneOpen() && m_VideoArea.m_PlayList.m_hWnd)
            m_VideoArea.m_PlayList.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        else
            m_TransportBar.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        return;
    case kCmdVolumeUp:
        VolumeStep(1);
        return;
    case kCmdVolumeDown:
        VolumeStep(-1);
        return;
    case kCmdPlayList:
        if (m_bVoiceOver)
            m_AddonBar.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAddonControl::IDC_PLAYLIST, 0),
                                   0);
        return;
    case kCmdMinimize:
        // Goes through OnSysCommand, which leaves full screen before it minimizes.
        SendMessage(wk::WM_SYSCOMMAND, kSysMinimize, 0);
        return;
    case kCmdFullScreen:
        m_TransportBar.ToggleFullScreen();
        return;
    case kCmdBackToStart:
        m_TransportBar.BackToStart();
        return;
    case kCmdExit:
        RequestClose();
        return;
    default:
        return;
    }
}

bool CMediaPlayerDlg::IsTakeListKey(const wk::MSG& msg) const {
    // The take list, while it has the focus, moves its selection with these keys itself.
    const wk::ListCtrl& list = m_VideoArea.m_PlayList.m_List;
    // With Ctrl or Alt held the key stays a shortcut of the window. Shift is not tested, so
    // extending a selection with Shift and an arrow is left to the list.
    if (msg.message != wk::WM_KEYDOWN || !list.m_hWnd || msg.hwnd != list.m_hWnd ||
        wk::GetKeyState(wk::VK_CONTROL) < 0 || wk::GetKeyState(wk::VK_MENU) < 0)
        return false;
    switch (int(msg.wParam)) {
    case wk::VK_UP:
    case wk::VK_DOWN:
    case wk::VK_HOME:
    case wk::VK_END:
    case wk::VK_PRIOR:
    case wk::VK_NEXT:
        return true;
    default:
        return false;
    }
}

BOOL CMediaPlayerDlg::PreTranslateMessage(wk::MSG* msg) {
    if ((msg->message == wk::WM_KEYDOWN || msg->message == wk::WM_SYSKEYDOWN) &&
        IsWindowVisible() && !IsTakeListKey(*msg)) {
        // The modifiers are built from the accelerator flags, the form in which TranslateKey
        // compares them with the loaded shortcuts. Keys pressed with Alt arrive as WM_SYSKEYDOWN,
        // hence the two messages tested above.
        BYTE modifiers = wk::FVIRTKEY;
        if (wk::GetKeyState(wk::VK_CONTROL) < 0)
            modifiers |= wk::FCONTROL;
        if (wk::GetKeyState(wk::VK_SHIFT) < 0)
            modifiers |= wk::FSHIFT;
        if (wk::GetKeyState(wk::VK_MENU) < 0)
            modifiers |= wk::FALT;
        // A result of 0 means no shortcut, and the key goes on to the dialog's own handling. A
        // match is sent as WM_COMMAND and so ends in OnCommand.
        if (const UINT command = m_Shortcuts.TranslateKey(UINT(msg->wParam), modifiers)) {
            SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(command), 0), 0);
            return TRUE;
        }
    }
    return wk::Dialog::PreTranslateMessage(msg);
}

// Answers once: true at once if the position is already there, true later from OnPositionNotice,
// or false from Tick at the deadline or from CloseDown. The deadline uses the steady clock, so
// setting the system time does not shift it.
void CMediaPlayerDlg::WhenPositionPasses(double ms, int timeoutMs, std::function<void(bool)> done) {
    if (m_pCollection->GetPosition() >= ms)
        return done(true);
    m_Waiters.push_back({ms,
                         std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
                         std::move(done)});
}

void CMediaPlayerDlg::OnPositionNotice() {
    if (m_Waiters.empty())
        return;
    // Read once, so the waiters in this pass are measured against the same position.
    const double position = m_pCollection->GetPosition();
    for (auto it = m_Waiters.begin(); it != m_Waiters.end();) {
        if (position >= it->ms) {
            auto done = std::move(it->done);
            it = m_Waiters.erase(it);
            done(true);
        } else {
            ++it;
        }
    }
}

// Can be called before the controls exist: those without a window are reported with empty text
// instead of being asked for it.
void CMediaPlayerDlg::Describe(CJsonWriter& w) const {
    RECT r{};
    GetWindowRect(&r);
    const FileRef file = m_pCollection->GetCurrentFile();
    const CStaticText& overlay = m_VideoArea.m_View.m_Overlay;
    w.Object("player_window", [&] {
        w.Int("id", m_hWnd)
            .String("caption", GetWindowText())
            .Rect("rect", r)
            .Bool("full_screen", m_bFullScreen)
            .Bool("controls_hidden", m_bControlsHidden)
            .Int("state", m_pCollection->GetState())
            .Fixed("position", m_pCollection->GetPosition(), 3)
            .Fixed("duration", file ? file->GetDuration() : 0.0, 3)
            .Int("volume", Params().Volume)
            .Bool("mute", Params().Mute != 0)
            .String("overlay", overlay.m_hWnd ? overlay.GetText() : std::string())
            .Bool("overlay_shown", overlay.m_hWnd && overlay.IsWindowVisible())
            .String("caption_cycle", GetCaptionText())
            .Int("video_page", m_VideoArea.m_View.m_hWnd)
            .Int("transport_bar", m_TransportBar.m_hWnd)
            .String("left_time", m_TransportBar.m_LeftTime.m_hWnd
                                     ? m_TransportBar.m_LeftTime.GetText()
                                     : std::string())
            .String("right_time", m_TransportBar.m_RightTime.m_hWnd
                                      ? m_TransportBar.m_RightTime.GetText()
                                      : std::string())
            .Int("slider", m_TransportBar.m_Position.GetValue())
            .Bool("voice_over", m_bVoiceOver);
        if (m_pRecorder)
            m_pRecorder->Describe(w);
        m_VideoArea.m_PlayList.Describe(w);
    });
}

FullScreenPreviewResult RunFullScreenPreview(media::IPlayer* player, media::IMediaFile* file,
                                             const std::string& path, bool wasPlaying,
                                             wk::Wnd* parent) {
    FileRef desc = FileRef::Adopt(new CFileDesc2());
    desc->SetMediaFile(media::Ref<media::IMediaFile>(file));
    // A failed open is logged and no more, since the player already has the source and the window
    // can still show it.
    if (desc->OpenFile(path) < 0)
        QC_LOG_ERROR("Preview source open fail: %s", path.c_str());
    CMediaPlayerDlg window(player, parent);
    // The preview plays on with the player afterwards.
    window.GetCollection().KeepPlayerOpen();
    window.m_bFullScreenAtStart = true;
    window.m_bCloseOnLeavingFullScreen = true;
    window.m_bPlayAtStart = wasPlaying;
    window.m_bLoadStartFile = false; // the player plays the source already
    window.m_StartFile = desc;
    window.DoModal();
    // The local reference keeps the descriptor alive past the modal loop, so the title and audio
    // track it holds at the end can be handed back to the caller.
    return {desc->m_CurrentTitle, desc->m_SelectedAudio};
}

} // namespace qc::ui
