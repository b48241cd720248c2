/*
 * Tests the automation channel at two levels. The first test feeds text lines to the parser alone,
 * with no window or socket, and checks which are refused and how the accepted ones are split into
 * verb, arguments and target window. The second starts a real channel on a Unix socket for a small
 * dialog and sends requests from a client thread, while the test thread pumps messages and idles
 * as the UI thread. Its steps share one dialog, one answer queue and one socket, so their order
 * matters: later checks rely on counters and text left by earlier requests.
 */
#include "ui/automation/AutomationChannel.h"
#include "ui/automation/AutomationHost.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Calls only the parser, so a refusal here comes from the text itself: a window id such as 65536
// is accepted although no such window exists. Whether the window is there is checked later, when
// the channel runs the request.
TEST(Automation, RequestsAreCheckedBeforeAnythingRuns) {
    struct Case {
        const char* line;
        bool ok;
        const char* verb;
        // Counts arguments after splitting, not typed words: "control 1001 set-text two  words"
        // gives 3, because everything after set-text is one argument.
        std::size_t args;
    };
    // Many rows come in pairs that mark a border. 34830 and 0x880E are the same command id in
    // decimal and hexadecimal, while 0 and 70000 fall outside what a 16-bit id can hold. "click
    // ... right alt" passes but "click ... ctrl double" does not, since the button word has to
    // come before the modifiers. "answer file /a /b" keeps its paths as separate arguments,
    // whereas "grid set General/Left 1 0 0" joins the last three words into one.
    const Case cases[] = {
        {"ready", true, "ready", 0},
        {"ready\r", true, "ready", 0},
        {"  dump   ui ", true, "dump ui", 0},
        {"dump model", true, "dump model", 0},
        {"dump", false, "", 0},
        {"dump trees", false, "", 0},
        {"command 34830", true, "command", 1},
        {"command 0x880E", true, "command", 1},
        {"command 0", false, "", 0},
        {"command 70000", false, "", 0},
        {"command x", false, "", 0},
        {"command", false, "", 0},
        {"command 1 2", false, "", 0},
        {"command 24609 to 4711", true, "command", 3},
        {"command 24609 to", false, "", 0},
        {"command 24609 at 4711", false, "", 0},
        {"update 34985 to 0x12", true, "update", 3},
        {"update 22113", true, "update", 1},
        {"tab 22010", true, "tab", 1},
        {"control 1001 get", true, "control", 2},
        {"control 1001 set-text two  words", true, "control", 3},
        {"control 1001 select 2", true, "control", 3},
        {"control 1001 wiggle", false, "", 0},
        {"key 65 ctrl shift", true, "key", 3},
        {"key 65 meta", false, "", 0},
        {"key 35 to 12 shift", true, "key", 4},
        {"key 35 to", false, "", 0},
        {"key 35 to x", false, "", 0},
        {"key 300", false, "", 0},
        {"click 65536 10 20 double", true, "click", 4},
        {"click 65536 10 20 middle", false, "", 0},
        {"click 0 10 20", false, "", 0},
        {"click 65536 10 20 ctrl shift", true, "click", 5},
        {"click 65536 10 20 right alt", true, "click", 5},
        {"click 65536 10 20 ctrl double", false, "", 0},
        {"drag 65536 10 20 50 -20 steps 8 ctrl", true, "drag", 8},
        {"drag 65536 10 20 50", false, "", 0},
        {"drag 65536 10 20 50 20 steps 0", false, "", 0},
        {"drag 65536 10 20 50 20 steps", false, "", 0},
        {"wheel 65536 10 20 -120 ctrl", true, "wheel", 5},
        {"wheel 65536 10 20 x", false, "", 0},
        {"dump canvas", true, "dump canvas", 0},
        {"dump canvas now", false, "", 0},
        {"dump timeline", true, "dump timeline", 0},
        {"idle-timers 65554", true, "idle-timers", 1},
        {"idle-timers", false, "", 0},
        {"idle-timers x", false, "", 0},
        {"tab 2015 1", true, "tab", 2},
        {"tab 2015 x", false, "", 0},
        {"tab 2015 1 2", false, "", 0},
        {"dump scene", false, "", 0},
        {"dump grid", true, "dump grid", 0},
        {"grid set \".../Composition mode/Opacity\" 80", true, "grid", 3},
        {"grid set General/Left 1 0 0", true, "grid", 3},
        {"grid button \"Common settings/Left\" 8", true, "grid", 3},
        {"grid button Left x", false, "", 0},
        {"grid set \"Left 5", false, "", 0},
        {"grid set Left", false, "", 0},
        {"grid press Left 1", false, "", 0},
        {"hit 65536 -4 20", true, "hit", 3},
        {"hit 65536 10", false, "", 0},
        {"hit 65536 10 y", false, "", 0},
        {"select 3 7", true, "select", 2},
        {"select", false, "", 0},
        {"select 3 -1", false, "", 0},
        {"answer task 6 check", true, "answer", 3},
        {"answer file /a /b", true, "answer", 3},
        {"answer modal CSwitchOff 1 {\"a\":1}", true, "answer", 4},
        {"answer nothing", false, "", 0},
        {"time-offset 2.5", true, "time-offset", 1},
        {"time-offset soon", false, "", 0},
        {"render 65536 /tmp/a.png", true, "render", 2},
        {"settle", true, "settle", 0},
        {"show popup 3000 0 0 Saved|The  file  was saved", true, "show", 5},
        {"show popup 3000 0 0 A|B", true, "show", 5},
        {"show meter 1,0.4 0.85,0.5", true, "show", 3},
        {"show", false, "", 0},
        {"quit now", false, "", 0},
        {"", false, "", 0},
        {"launch missiles", false, "", 0},
        {"ready \xff", false, "", 0},
    };
    // Each row gets a fresh request and error, so nothing left from the row before can satisfy a
    // check.
    for (const Case& c : cases) {
        AutomationRequest request;
        std::string error;
        EXPECT_EQ(ParseAutomationRequest(c.line, request, error), c.ok) << c.line;
        if (!c.ok) {
            // A refusal must also say why. The verb and argument checks are skipped for it, as the
            // row's empty verb and 0 are only fillers.
            EXPECT_FALSE(error.empty()) << c.line;
            continue;
        }
        EXPECT_EQ(request.verb, c.verb) << c.line;
        EXPECT_EQ(request.args.size(), c.args) << c.line;
    }
    // Reused by all the parses below on purpose: a successful parse has to replace the arguments
    // and the target window of the one before it, not add to them.
    AutomationRequest text;
    std::string error;
    ASSERT_TRUE(ParseAutomationRequest("control 1001 set-text two  words", text, error));
    EXPECT_EQ(text.args[2], "two  words");
    // 0 means that the request named no window.
    EXPECT_EQ(text.to, 0u);
    // A control looked for in a given window: the window is not part of the typed text.
    ASSERT_TRUE(ParseAutomationRequest("control 2358 set-text 80 to 4096", text, error));
    EXPECT_EQ(text.args[2], "80");
    EXPECT_EQ(text.to, 4096u);
    ASSERT_TRUE(ParseAutomationRequest("control 2020 execute to 77", text, error));
    // For "control" the trailing "to 77" is taken out of the arguments and kept only in the
    // target, leaving the id and "execute". "command 24609 to 4711" differs: there both words stay
    // in the arguments, which makes 3.
    EXPECT_EQ(text.args.size(), 2u);
    EXPECT_EQ(text.to, 77u);
    // A popup's caption and text keep their spaces.
    ASSERT_TRUE(ParseAutomationRequest("show  popup 3000 1 -1  Saved it|The  file", text, error));
    EXPECT_EQ(text.args,
              (std::vector<std::string>{"popup", "3000", "1", "-1", "Saved it|The  file"}));
    // A grid edit's quoted caption path and its text keep their spaces.
    ASSERT_TRUE(ParseAutomationRequest("grid set  \"Common settings/Name\"  a  b", text, error));
    // The two spaces before the quoted path and before the text only separate arguments and are
    // dropped; the two inside "a  b" belong to the text.
    EXPECT_EQ(text.args, (std::vector<std::string>{"set", "Common settings/Name", "a  b"}));
    ASSERT_TRUE(ParseAutomationRequest("grid set \"Common settings/Name\" \"\"", text, error));
    // An empty pair of quotes is still an argument, so a row's text can be cleared; leaving it out
    // is an error, as "grid set Left" shows.
    EXPECT_EQ(text.args[2], "");
    // A task dialog's input text keeps its spaces; one pair of quotes is taken off.
    for (const auto& [line, expected] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"answer task 1 nocheck \" two  words \"", {"task", "1", "nocheck", " two  words "}},
             {"answer task 1 a b", {"task", "1", "a b"}},
             {"answer task 2 check", {"task", "2", "check"}},
             {"answer task 1 \"\"", {"task", "1", ""}}}) {
        ASSERT_TRUE(ParseAutomationRequest(line, text, error)) << line;
        EXPECT_EQ(text.args, expected) << line;
    }
}

// A main window with an edit box and a command it counts.
class Host : public wk::Dialog, public IAutomationHost {
public:
    // Template() is static because the base class is constructed first, before any member of Host
    // exists.
    Host() : wk::Dialog(Template()) {}
    static wk::DialogTemplate Template() {
        wk::DialogTemplate t;
        t.caption = "Main";
        t.size = SIZE{200, 100};
        t.items = {{1001, wk::kEditClass, "", RECT{5, 5, 100, 20}, wk::WS_CHILD | wk::WS_VISIBLE}};
        return t;
    }
    wk::Wnd* GetAutomationWindow() override { return this; }
    void DescribeUi(CJsonWriter& w) override { w.String("working", "start"); }
    void DescribeModel(CJsonWriter& w) override {
        w.Array("projects", [] {});
    }
    bool SelectTab(UINT) override { return false; }
    void SetTimeOffset(double s) override { offset = s; }
    // Only counts, so the window outlives the "quit" request and the test can go on using it.
    void RequestQuit() override { ++quits; }
    int commands = 0, quits = 0;
    double offset = 0;
    INT_PTR lastTask = 0;
    CAutomationChannel channel;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnCount() {
        ++commands;
        // A command that asks: the queued answer is taken before any default.
        wk::TaskDialog task;
        task.SetMainInstruction("Question");
        task.SetCommonButtons(2 | 4);
        // The dialog opens inside the command, so the command's request cannot finish until an
        // answer closes it. The result is kept to show which answer was taken.
        lastTask = task.DoModal(this);
    }
    LRESULT OnAutomation(WPARAM w, LPARAM) {
        // Start was given this window's handle, and the message brings the request back here. The
        // work therefore runs on the thread that pumps the window's messages, not on the one that
        // reads the socket.
        channel.OnMessage(w);
        return 0;
    }
};

WK_BEGIN_MESSAGE_MAP(Host, wk::Dialog)
WK_ON_COMMAND(4242, OnCount)
WK_ON_MESSAGE(kAutomationMessage, OnAutomation)
WK_END_MESSAGE_MAP()

// Sends a raw request and reads the reply line.
std::string Send(const std::string& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the zero-filled address then guarantees a
    // terminator.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // The sending side is shut down by now, so the channel sees the end of the input while the
    // reply can still come back. This is how a request without a newline gets an error instead of
    // a wait for more bytes.
    std::string reply;
    char buf[4096];
    ssize_t k;
    // Reads until the channel closes the connection, so each request needs a connection of its
    // own.
    while ((k = ::recv(fd, buf, sizeof buf, 0)) > 0)
        reply.append(buf, std::size_t(k));
    ::close(fd);
    return reply;
}

TEST(Automation, ChannelRunsRequestsOnTheUiThreadAndRepliesWhenIdle) {
    wk::test::Harness harness;
    // The answer queue is shared by the whole process; an answer left by another test would be
    // taken by the dialog below.
    wk::ModalAnswers::Get().Clear();
    Host host;
    ASSERT_TRUE(host.Create(0, nullptr) || host.CreateIndirect(Host::Template(), nullptr));
    const std::string path = (test::TestRoot() / "automation.sock").string();
    // Needs the window to exist already, because the channel is given its handle.
    ASSERT_TRUE(host.channel.Start(path, host.m_hWnd, &host));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. Mode 0600 lets only the socket's owner connect.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The test thread is the UI thread: it pumps and idles while a client waits.
    auto request = [&](const std::string& bytes) {
        std::string reply;
        bool done = false;
        std::thread client([&] {
            reply = Send(path, bytes);
            done = true;
        });
        while (!done) {
            // Both calls are needed in each round: pumping delivers the channel's message to the
            // dialog, and idling lets the reply go out. A plain join here would block the very
            // thread the client is waiting for.
            harness.Pump();
            harness.GetApp().OnIdle(1);
            std::this_thread::yield();
        }
        client.join();
        return reply;
    };
    EXPECT_EQ(request("ready\n"), "{\"ok\":true,\"ready\":true}\n");
    // Errors: nothing runs.
    EXPECT_NE(request("command 4242").find("without a newline"), std::string::npos);
    // 70000 bytes is over the limit of 65536, so the newline at the end does not help.
    EXPECT_NE(request(std::string(70000, 'a') + "\n").find("64 KiB"), std::string::npos);
    EXPECT_NE(request("launch\n").find("\"ok\":false"), std::string::npos);
    EXPECT_NE(request("click 999999 1 1\n").find("no window"), std::string::npos);
    // "command 4242" above lacked nothing but its newline, so a count of 0 shows that an
    // incomplete request is not run.
    EXPECT_EQ(host.commands, 0);

    // A queued answer wins over the unattended default.
    EXPECT_EQ(request("answer task 7\n"), "{\"ok\":true}\n");
    EXPECT_EQ(request("command 4242\n"), "{\"ok\":true}\n");
    EXPECT_EQ(host.commands, 1); // done before the reply
    EXPECT_EQ(host.lastTask, wk::IDNO);
    // The queued 7 closed the dialog as IDNO before it reached the harness, so the harness
    // recorded no task box.
    EXPECT_TRUE(harness.ShownTasks().empty());

    EXPECT_EQ(request("control 1001 set-text hello there\n"), "{\"ok\":true}\n");
    EXPECT_EQ(host.GetDlgItem(1001)->GetWindowText(), "hello there");
    EXPECT_NE(request("control 1001 get\n").find("\"text\":\"hello there\""), std::string::npos);
    EXPECT_NE(request("control 999 get\n").find("no control"), std::string::npos);
    const std::string ui = request("dump ui\n");
    EXPECT_NE(ui.find("\"title\":\"Main\""), std::string::npos);
    EXPECT_NE(ui.find("\"working\":\"start\""), std::string::npos);
    EXPECT_NE(ui.find("\"class\":\"Edit\""), std::string::npos);
    EXPECT_EQ(request("dump model\n"), "{\"ok\":true,\"projects\":[]}\n");
    EXPECT_EQ(request("time-offset 90\n"), "{\"ok\":true}\n");
    EXPECT_EQ(host.offset, 90);
    const std::string png = (test::TestRoot() / "host.png").string();
    EXPECT_NE(request("render " + std::to_string(host.m_hWnd) + " " + png + "\n").find("\"width\""),
              std::string::npos);
    EXPECT_TRUE(fs::exists(png));
    // Drags and wheel turns reach the window (and the capture) with the modifiers held.
    struct Pad : wk::Wnd {
        struct Seen {
            UINT msg;
            WPARAM w;
            LPARAM l;
        };
        std::vector<Seen> seen;
        bool ctrlHeld = false;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m >= wk::WM_MOUSEMOVE && m <= wk::WM_MOUSEWHEEL) {
                seen.push_back({m, w, l});
                // Stays true once Ctrl has been seen down in any mouse message. The high bit of
                // the key state means that the key is down.
                ctrlHeld = ctrlHeld || (wk::GetKeyState(wk::VK_CONTROL) & 0x8000);
            }
            if (m == wk::WM_LBUTTONDOWN)
                SetCapture();
            if (m == wk::WM_LBUTTONUP)
                wk::ReleaseCapture();
            return Wnd::WindowProc(m, w, l);
        }
    } pad;
    ASSERT_TRUE(
        pad.CreateEx(0, "Pad", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 100, 100}, &host, 0));
    const std::string padId = std::to_string(pad.m_hWnd);
    EXPECT_EQ(request("drag " + padId + " 10 10 50 30 steps 4 ctrl\n"), "{\"ok\":true}\n");
    ASSERT_EQ(pad.seen.size(), 7u); // move, press, four moves, release
    EXPECT_EQ(pad.seen[1].msg, wk::WM_LBUTTONDOWN);
    // Index 3 is the second of the four moves, halfway along: x is 10 + 40 * 2 / 4 = 30 and y is
    // 10 + 20 * 2 / 4 = 20.
    EXPECT_EQ(pad.seen[3].l, wk::MAKELPARAM(30, 20));
    EXPECT_EQ(pad.seen[6].msg, wk::WM_LBUTTONUP);
    EXPECT_EQ(pad.seen[6].l, wk::MAKELPARAM(50, 30));
    EXPECT_TRUE(pad.seen[5].w & wk::MK_CONTROL);
    EXPECT_TRUE(pad.ctrlHeld);
    // The modifier must be let go after the drag, or it would leak into the requests that follow.
    EXPECT_FALSE(wk::GetKeyState(wk::VK_CONTROL) & 0x8000);
    pad.seen.clear();
    EXPECT_EQ(request("wheel " + padId + " 20 20 -120 ctrl\n"), "{\"ok\":true}\n");
    // A wheel turn arrives as a single message, with no pointer move before it.
    ASSERT_EQ(pad.seen.size(), 1u);
    EXPECT_EQ(pad.seen[0].msg, wk::WM_MOUSEWHEEL);
    // The signed turn sits in the high word of the parameter and the modifier flags in the low
    // word, so both are checked from one value.
    EXPECT_EQ(wk::GET_WHEEL_DELTA_WPARAM(pad.seen[0].w), -120);
    EXPECT_TRUE(pad.seen[0].w & wk::MK_CONTROL);
    pad.DestroyWindow();

    EXPECT_EQ(request("quit\n"), "{\"ok\":true}\n");
    EXPECT_EQ(host.quits, 1);

    // A destroyed window is named in no request.
    const HWND gone = host.GetDlgItem(1001)->m_hWnd;
    // The handle was read beforehand, since the dialog can no longer look the control up once it
    // is destroyed. Unlike 999999 above, this id did belong to a window earlier.
    wk::DestroyWindow(gone);
    EXPECT_NE(request("click " + std::to_string(gone) + " 1 1\n").find("no window"),
              std::string::npos);
    // Stopped while the dialog still exists, as the channel holds its handle; stopping also
    // removes the socket file.
    host.channel.Stop();
    EXPECT_FALSE(fs::exists(path));
    host.DestroyWindow();
}

} // namespace
} // namespace qc::ui
