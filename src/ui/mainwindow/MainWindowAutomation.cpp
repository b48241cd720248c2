// The main window as the automation channel's host: the requests it routes to the editor page,
// the scene window, the timeline and the caching threads (what it adds to "dump ui" and "dump
// model" is in MainWindowDescribe.cpp).

#include <cstdlib>

#include "settings/appsettings/AppSettings.h"
#include "ui/automation/WindowDescribe.h"
#include "ui/mainwindow/MainWindowAutomation.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/panehosts/SourceViewerHost.h"
#include "ui/panehosts/TemplatesPaneHost.h"
#include "ui/player/EmbeddedPlayer.h"
#include "ui/player/PlayerWindow.h"
#include "ui/scene/SceneDlg.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {

CMainWindowAutomation::CMainWindowAutomation(IMainWindowFrame& frame, MainWindowParts parts)
    : m_Frame(frame), m_Parts(parts) {}

CMainWindowAutomation::~CMainWindowAutomation() = default;

// Destroys the showcase with whatever it holds; the next Show request makes a new one.
void CMainWindowAutomation::CloseShowcase() {
    m_Showcase.reset();
}

wk::Wnd* CMainWindowAutomation::GetAutomationWindow() {
    return &m_Frame.Window();
}
wk::CommandBars* CMainWindowAutomation::GetAutomationCommandBars() {
    return m_Frame.GetCommandBars();
}
wk::Wnd* CMainWindowAutomation::GetAutomationToolWindow() {
    CMainDlg* tool = m_Parts.tools.GetToolWindow();
    // A tool dialog whose window does not exist counts as no tool, so callers get null for it.
    return tool && tool->m_hWnd ? tool : nullptr;
}
wk::CommandBars* CMainWindowAutomation::GetAutomationToolCommandBars() {
    // The first call is the test for a live window; the tool is then fetched again because
    // GetAutomationToolWindow gives a plain wk::Wnd, which hides the dialog's own type.
    return GetAutomationToolWindow() ? m_Parts.tools.GetToolWindow()->GetCommandBars() : nullptr;
}
void CMainWindowAutomation::RefreshCommandBars() {
    m_Parts.ribbon.Refresh();
}
bool CMainWindowAutomation::SelectTab(UINT id) {
    return m_Frame.SelectTab(id);
}
void CMainWindowAutomation::SetTimeOffset(double seconds) {
    m_Parts.files.SetTimeOffset(seconds);
}
void CMainWindowAutomation::RequestQuit() {
    m_Frame.RequestQuit();
}

// Takes exactly a pane id and an action. The action's text is not checked here: the editor page
// decides, and its false becomes "pane request refused".
std::string CMainWindowAutomation::PaneRequest(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return AutomationError("pane <id> float|dock|hide|show|autohide");
    char* end = nullptr;
    const unsigned long id = std::strtoul(args[0].c_str(), &end, 10);
    // The whole argument must be a decimal number: "12x" stops at the x and "0x10" stops after the
    // 0, so both are refused. An empty argument passes as id 0 and then depends on a pane of that
    // id.
    if (!end || *end || !m_Parts.editorPage.GetPane(UINT(id)))
        return AutomationError("no such pane");
    if (!m_Parts.editorPage.PaneRequest(UINT(id), args[1]))
        return AutomationError("pane request refused");
    return AutomationOk();
}

namespace {

// Shared by the timeline and caching requests, so both answer idleness in the same form.
std::string IdleReply() {
    return AutomationOk([](CJsonWriter& w) { w.Bool("idle", true); });
}

} // namespace

// The dump and the errors are answered before this returns; a wait for the timeline's own timers
// is answered later through the same callback, so done must stay usable after the call.
void CMainWindowAutomation::TimelineRequest(const std::string& verb,
                                            const std::vector<std::string>& args,
                                            std::function<void(std::string)> done) {
    // The cast gives null both for no manager and for one of another type; a manager without a
    // window is refused too, as its handle is needed below.
    auto* manager = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
    if (!manager || !manager->GetSafeHwnd())
        return done(AutomationError("no timeline"));
    if (verb == "dump timeline")
        return done(AutomationOk([&](CJsonWriter& w) {
            w.Key("timeline");
            manager->Describe(w);
        }));
    // idle-timers: the timeline's window (or any other) answers once its one-shot timers ran.
    const unsigned long long h = std::strtoull(args.empty() ? "" : args[0].c_str(), nullptr, 10);
    // A missing argument parses as 0, which cannot equal the handle checked above, so it is
    // answered as idle at once, just like a handle of some other window.
    if (HWND(h) != manager->GetSafeHwnd())
        return done(IdleReply());
    manager->WhenTimersIdle(5000, [done](bool idle) {
        done(idle ? IdleReply() : AutomationError("timers still pending"));
    });
}

// Holds back a reply that is already made until the builds started by the commands have ended. On
// a timeout that reply is dropped and the error goes out in its place.
void CMainWindowAutomation::CommandsRanRequest(std::string reply,
                                               std::function<void(std::string)> done) {
    // The Export tab builds the project for the export window after the change, the play
    // command the scene's preview: the reply waits for the build, which shows its progress and
    // so runs the requests' idle callbacks meanwhile.
    const auto built = [this] {
        // The scene is looked up at each check, since it can come or go during the wait; no scene
        // counts as no preview being built.
        const CSceneDlg* scene = GetSceneDlg();
        return !m_Parts.exportView.IsPreparing() && !(scene && scene->IsBuildingPreview());
    };
    // With nothing being built the reply goes out here, without a waiter or a timer.
    if (built())
        return done(std::move(reply));
    AddWaiter({std::chrono::steady_clock::now() + std::chrono::seconds(300), std::move(done), built,
               [reply = std::move(reply)] { return reply; },
               "the build of the preview or of the export window has not ended"});
}

// Waits up to 10 seconds for the rendering threads. Missing settings are an error when the request
// arrives, but settings that vanish during the wait count as idle, because no threads are left to
// wait for.
void CMainWindowAutomation::CachingIdleRequest(std::function<void(std::string)> done) {
    if (!settings::GetAppSettingsPointer())
        return done(AutomationError("no caching threads"));
    AddWaiter({std::chrono::steady_clock::now() + std::chrono::seconds(10), std::move(done),
               [] {
                   settings::CAppSettings* app = settings::GetAppSettingsPointer();
                   return !app || app->GetRenderingThreads().IsIdle();
               },
               IdleReply, "caching threads still busy after 10 s"});
}

// Waits for a run to start (running true) or for none to be active (running false), up to ms
// milliseconds. With ms 0 the first check already answers, with the converter's description or
// with the timeout text.
void CMainWindowAutomation::ConverterWaitRequest(bool running, int ms,
                                                 std::function<void(std::string)> done) {
    // A tool open over this window, else the export window.
    const auto converter = [this]() -> CMainDlg& {
        // Resolved anew on each call, so a tool opened or closed during the wait changes which
        // dialog is watched and described.
        CMainDlg* tool = m_Parts.tools.GetToolWindow();
        return tool && tool->m_hWnd ? *tool : m_Parts.converter;
    };
    AddWaiter({std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), std::move(done),
               // Running: a run goes on, or one began (and maybe ended) since the last wait.
               [converter, running] {
                   const CMainDlg& c = converter();
                   // Bit 0 alone tells an active run: an activity of 3 is active, 2 is not. A
                   // short run that began and ended between two requests leaves the bit clear, and
                   // HasUnansweredRun still lets the wait for a start succeed.
                   const bool active = (c.GetActivity() & 1) != 0;
                   return running ? active || c.HasUnansweredRun() : !active;
               },
               [converter] {
                   CMainDlg& c = converter();
                   // Done when the reply is made, so the next wait for a start needs a new run. A
                   // wait that times out does not get here and leaves the runs unanswered.
                   c.MarkRunsAnswered();
                   return AutomationOk(
                       [&](CJsonWriter& w) { w.Object("converter", [&] { c.Describe(w); }); });
               },
               running ? "the converter did not start" : "the converter is still running"});
}

// Checks once right away, so a condition that already holds is answered inside this call. The
// timer is set just for what remains, and each later check goes over all the waiters, whichever
// request added them.
void CMainWindowAutomation::AddWaiter(Waiter waiter) {
    m_Waiters.push_back(std::move(waiter));
    CheckCachingIdle();
    if (!m_Waiters.empty() && m_Frame.Window().IsWindow())
        m_Frame.Window().SetTimer(kCachingIdleTimer, 20);
}

// Answers the waiters that are ready or past their deadline and keeps the rest. It works in two
// passes, first taking the finished ones out of the list and then calling them back, because a
// callback may add a waiter and so change the list during the loop.
void CMainWindowAutomation::CheckCachingIdle() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<Waiter, bool>> answers;
    for (auto it = m_Waiters.begin(); it != m_Waiters.end();) {
        const bool ready = it->ready();
        // Readiness is tested before the deadline counts, so a condition met late but before this
        // check still gets its proper reply and not the timeout.
        if (ready || now >= it->deadline) {
            // The waiter is moved out before its slot is erased, together with the result of
            // ready(), which is not asked a second time.
            answers.emplace_back(std::move(*it), ready);
            it = m_Waiters.erase(it);
        } else {
            ++it;
        }
    }
    // Has to come before the callbacks: a waiter added by one of them sets the same timer again,
    // and stopping it afterwards would leave that waiter unchecked.
    if (m_Waiters.empty() && m_Frame.Window().IsWindow())
        m_Frame.Window().KillTimer(kCachingIdleTimer);
    // The reply is built now, not when the waiter was added, so it describes the state at the end
    // of the wait.
    for (auto& [waiter, ready] : answers)
        waiter.done(ready ? waiter.reply() : AutomationError(waiter.timeout));
}

namespace {

// "player state | pause | wait <ms>" on the open player window.
void PlayerWindowRequest(CMediaPlayerDlg& window, const std::vector<std::string>& args,
                         std::function<void(std::string)> done) {
    // The handle is kept instead of the window's address, because a wait may be answered after the
    // window has gone.
    const wk::HWND h = window.m_hWnd;
    const auto state = [h] {
        // The open window is looked up anew and compared by handle; if another player window has
        // replaced the first, the answer is that the player closed, not the newcomer's state.
        CMediaPlayerDlg* w = CMediaPlayerDlg::GetOpen();
        if (!w || w->m_hWnd != h)
            return AutomationError("the player window closed");
        CFileCollection& c = w->GetCollection();
        media::PresentationCounts counts;
        if (media::IPlayer* p = c.GetPlayer())
            (void)p->GetPresentationCounts(&counts);
        double presented = 0;
        const CCanvasPresenter* presenter = w->m_VideoArea.m_View.GetCanvasPresenter();
        // With no presenter or no presented time, "presented" is false, which tells this case from
        // a frame presented at 0 ms.
        const bool hasFrame = presenter && presenter->GetPresentedTime(&presented);
        return AutomationOk([&](CJsonWriter& out) {
            out.Int("window", h)
                .Int("state", c.GetState())
                .Fixed("positionMs", c.GetPosition(), 3)
                .Fixed("presentedMs", presented, 3)
                .Bool("presented", hasFrame)
                .Int("frames", static_cast<long long>(counts.presented))
                .Int("late", static_cast<long long>(counts.late))
                .Int("dropped", static_cast<long long>(counts.dropped));
        });
    };
    if (args[0] == "state")
        return done(state());
    if (args[0] == "pause") {
        // PlayPause is reached from the playing state alone, so a pause request for a stopped or
        // paused player ends in an error and changes nothing.
        if (window.GetCollection().GetState() != media::kPlayerPlaying)
            return done(AutomationError("not playing"));
        window.m_TransportBar.PlayPause();
        return done(state());
    }
    // Whatever is neither "state" nor "pause" is taken as a wait, so args[1] must exist. Text that
    // is not a number reads as 0.
    const double until = std::strtod(args[1].c_str(), nullptr);
    // The callback holds copies of done and state, as this function's locals are gone when it runs
    // late; state then reads the position of that moment.
    window.WhenPositionPasses(until, 10000, [done, state](bool passed) {
        done(passed ? state() : AutomationError("position not reached"));
    });
}

// The same requests on a player shown inside another window (the cutting panel, the
// downloader's preview, the multicam dialog), the last one shown with a medium.
void EmbeddedPlayerRequest(CEmbeddedPlayer& player, const std::vector<std::string>& args,
                           std::function<void(std::string)> done) {
    const wk::HWND h = player.m_hWnd;
    const auto state = [h] {
        CEmbeddedPlayer* p = CEmbeddedPlayer::GetActive();
        // Another embedded player may have become the active one during a wait; its handle
        // differs, so its values are not reported as this one's.
        if (!p || p->m_hWnd != h)
            return AutomationError("the player closed");
        double presented = 0;
        const CCanvasPresenter* presenter = p->m_View.GetCanvasPresenter();
        const bool hasFrame = presenter && presenter->GetPresentedTime(&presented);
        RECT video{};
        p->m_View.GetWindowRect(&video);
        return AutomationOk([&](CJsonWriter& out) {
            out.Int("window", h)
                .Rect("video_rect", video)
                .Int("state", p->GetState())
                .Fixed("positionMs", p->GetPosition(), 3)
                .Fixed("presentedMs", presented, 3)
                .Bool("presented", hasFrame)
                .Int("audio_track", p->GetAudioTrack())
                .Bool("embedded", true);
        });
    };
    if (args[0] == "state")
        return done(state());
    if (args[0] == "pause") {
        // Checked first so that a player at rest gives an error instead of a state that looks like
        // a successful pause.
        if (!player.IsPlaying())
            return done(AutomationError("not playing"));
        player.Pause();
        return done(state());
    }
    const double until = std::strtod(args[1].c_str(), nullptr);
    player.WhenPositionPasses(until, 10000, [done, state](bool passed) {
        done(passed ? state() : AutomationError("position not reached"));
    });
}

} // namespace

// Picks the player in a fixed order: the source viewer when the last argument is "source", else
// the open player window, else the active embedded player, else the scene's. An open player window
// therefore hides the scene's player from these requests.
void CMainWindowAutomation::PlayerRequest(const std::vector<std::string>& args,
                                          std::function<void(std::string)> done) {
    if (args.size() > 1 && args.back() == "source") {
        CSourceViewerPane* viewer = GetSourceViewer();
        if (!viewer)
            return done(AutomationError("no source viewer"));
        const auto state = [viewer] {
            CSourcePane& page = viewer->GetSourcePage();
            ISourcePlayer* player = page.GetPlayer();
            return AutomationOk([&](CJsonWriter& w) {
                // A source page without a player is not an error: it reports state 0 and position
                // 0, and the cursor is 0 while the track has no window.
                w.Int("state", player ? player->GetState() : 0)
                    .Fixed("positionMs", player ? player->GetPosition() : 0.0, 3)
                    .Bool("playing", page.IsPlaying())
                    .Int("cursor",
                         page.GetTrack().m_hWnd ? page.GetTrack().GetTimeLinePosition() : 0);
            });
        };
        if (args[0] == "state")
            return done(state());
        if (args[0] == "pause") {
            // TogglePlay is called only while playing, so a pause request does not reach it from a
            // paused page.
            if (!viewer->GetSourcePage().IsPlaying())
                return done(AutomationError("not playing"));
            viewer->GetSourcePage().TogglePlay();
            return done(state());
        }
        const double until = std::strtod(args[1].c_str(), nullptr);
        viewer->WhenPositionPasses(until, 10000, [done, state](bool passed) {
            done(passed ? state() : AutomationError("position not reached"));
        });
        // A source request ends here even while its answer is pending; going on would hand it to
        // one of the players below as well.
        return;
    }
    // done is moved only in a branch that returns, so it is still whole for the next candidate
    // when this one is absent.
    if (CMediaPlayerDlg* window = CMediaPlayerDlg::GetOpen(); window && window->IsWindow())
        return PlayerWindowRequest(*window, args, std::move(done));
    if (CEmbeddedPlayer* embedded = CEmbeddedPlayer::GetActive())
        return EmbeddedPlayerRequest(*embedded, args, std::move(done));
    CSceneDlg* scene = GetSceneDlg();
    if (!scene || !scene->IsWindow() || !scene->GetScenePlayer())
        return done(AutomationError("no player"));
    const auto state = [scene] {
        const CSceneDlg::PlayerStatus s = scene->GetPlayerStatus();
        return AutomationOk([&](CJsonWriter& w) {
            w.Int("state", s.state)
                .Fixed("positionMs", s.positionMs, 3)
                .Fixed("presentedMs", s.presentedMs, 3)
                .Bool("presented", s.presented)
                .Int("frames", static_cast<long long>(s.frames))
                .Int("late", static_cast<long long>(s.late))
                .Int("dropped", static_cast<long long>(s.dropped));
        });
    };
    if (args[0] == "state")
        return done(state());
    // PausePlayer runs before state(), so the reported values are those after the pause; false
    // from it means nothing was playing.
    if (args[0] == "pause")
        return done(scene->PausePlayer() ? state() : AutomationError("not playing"));
    const double until = std::strtod(args[1].c_str(), nullptr);
    scene->WhenPositionPasses(until, 10000, [done, state](bool passed) {
        done(passed ? state() : AutomationError("position not reached"));
    });
}

std::string CMainWindowAutomation::TemplatesRequest(const std::string& verb,
                                                    const std::vector<std::string>& args) {
    return TemplatesPaneRequest(verb, args);
}

std::string CMainWindowAutomation::GridRequest(const std::string& verb,
                                               const std::vector<std::string>& args) {
    // "in <window>": another property grid (a dialog's), found by its window.
    const bool other = verb == "dump grid" ? args.size() == 2 : args.size() == 4;
    wk::PropertyGrid* grid = &m_Parts.editorPage.GetPropertyGrid();
    if (other) {
        // Base 0 accepts decimal and 0x forms, so "31" and "0x1F" name the same window.
        const HWND h = HWND(std::strtoull(args.back().c_str(), nullptr, 0));
        // A handle of no known window and one of a window of another kind both end as null here
        // and share the error below.
        grid = dynamic_cast<wk::PropertyGrid*>(wk::Wnd::FromHandlePermanent(h));
        if (!grid)
            return AutomationError("window " + args.back() + " is not a property grid");
    }
    if (!grid->GetSafeHwnd())
        return AutomationError("no properties grid");
    if (verb == "dump grid")
        return AutomationOk([&](CJsonWriter& w) {
            w.Key("grid");
            DescribePropertyGrid(w, *grid);
        });
    // Both helpers return the reason for a failure, and an empty text means success. Any first
    // argument but "set" presses a button, whose number is read as decimal from args[2].
    const std::string why =
        args[0] == "set"
            ? GridSetTextIn(*grid, args[1], args[2])
            : GridPressButtonIn(*grid, args[1], int(std::strtol(args[2].c_str(), nullptr, 10)));
    return why.empty() ? AutomationOk() : AutomationError(why);
}

// Serves "dump canvas" and "hit" by name and treats any other verb as a selection by ids. All of
// them need a scene whose canvas has a window.
std::string CMainWindowAutomation::CanvasRequest(const std::string& verb,
                                                 const std::vector<std::string>& args) {
    CSceneDlg* scene = GetSceneDlg();
    if (!scene || !scene->GetCanvasView().IsWindow())
        return AutomationError("no scene canvas");
    CSceneCanvasView& view = scene->GetCanvasView();
    if (verb == "dump canvas")
        return AutomationOk([&](CJsonWriter& w) {
            w.Key("canvas");
            view.Describe(w);
        });
    if (verb == "hit") {
        // The point is meant for one window, so a hit naming another window is refused instead of
        // being tested against the canvas.
        if (std::strtoul(args[0].c_str(), nullptr, 0) != view.m_hWnd)
            return AutomationError("window " + args[0] + " is not the scene canvas");
        const POINT p{int(std::strtol(args[1].c_str(), nullptr, 0)),
                      int(std::strtol(args[2].c_str(), nullptr, 0))};
        return AutomationOk([&](CJsonWriter& w) { view.DescribeHit(w, p); });
    }
    // Each argument is one object id, in decimal or 0x form; text that is not a number becomes id
    // 0.
    std::vector<int> ids;
    for (const std::string& id : args)
        ids.push_back(int(std::strtol(id.c_str(), nullptr, 0)));
    return view.SelectByIds(ids) ? AutomationOk() : AutomationError("no object of such an id");
}

std::string CMainWindowAutomation::Show(const std::vector<std::string>& args) {
    // Made at the first request and kept for the following ones, so they work on the same showcase
    // until CloseShowcase or this object's end.
    if (!m_Showcase)
        m_Showcase = std::make_unique<CAutomationShowcase>(&m_Frame.Window());
    return m_Showcase->Show(args);
}

} // namespace qc::ui
