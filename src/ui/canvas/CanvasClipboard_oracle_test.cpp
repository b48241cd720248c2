// The model's clipboard over the desktop's, checked with xclip: what a copy writes under the
// object format and as text, and the file lists and text other programs put there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "platform/win/Log.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/canvas/CanvasClipboard.h"

extern char** environ;

namespace qc::ui {
namespace {

// Runs a program while this process keeps serving the desktop (it owns the clipboard), and
// returns what it printed; input, when given, is written to its standard input.
std::string RunServing(const std::vector<std::string>& argv, const std::string& input = {}) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return "<pipe>";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // xclip -i stays in the background serving the clipboard: it must not hold the test's own
    // output open, or the test runner waits for it long after the test ended.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    if (spawned != 0)
        return "<spawn>";
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0)
        return "<write>";
    close(in[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
        wk::wxb::ProcessPending();
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, std::size_t(n));
                continue;
            }
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        if (exited) {
            char buffer[4096];
            ssize_t n;
            while ((n = read(out[0], buffer, sizeof buffer)) > 0)
                text.append(buffer, std::size_t(n));
            break;
        }
    }
    close(out[0]);
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return "<timeout>";
    }
    return text;
}

class CanvasClipboardOracle : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display to own a clipboard on";
        ASSERT_TRUE(wk::wxb::Initialize());
        m_Started = true;
        InstallCanvasClipboard();
    }
    void TearDown() override {
        SetSystemClipboard(nullptr);
        if (m_Started)
            wk::wxb::Shutdown();
    }
    bool m_Started = false;
};

using Ref = MyMem::TRefPtr<CDiagramEntity>;
Ref MakeEntity(const std::string& type, const std::string& title) {
    Ref e = Ref::Attach(new CDiagramEntity);
    e->SetType(type);
    e->SetTitle(title);
    return e;
}

TEST_F(CanvasClipboardOracle, XclipReadsTheObjectFormatAndTheTextAlike) {
    QC_REQUIRE_TOOL("xclip");
    Ref text = MakeEntity("Text", "Title"), image = MakeEntity("Image", "Logo é");
    CDiagramClipboardHandler handler;
    handler.Copy(nullptr, {text.Get(), image.Get()});
    const std::string own =
        RunServing({"xclip", "-selection", "clipboard", "-t", "ZarnikQuillcut", "-o"});
    const std::string plain =
        RunServing({"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"});
    EXPECT_EQ(own, "Text: Title; Image: Logo é");
    EXPECT_EQ(plain, own);
    const std::string targets =
        RunServing({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_NE(targets.find("ZarnikQuillcut"), std::string::npos) << targets;
    EXPECT_TRUE(handler.IsPasteAvailable());
}

TEST_F(CanvasClipboardOracle, FileListsAndTextOfOtherProgramsArriveAsPathsAndUtf16) {
    QC_REQUIRE_TOOL("xclip");
    // xclip stays in the background serving what it was given until the clipboard changes.
    RunServing({"xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i"},
               "file:///media/a%20b.mkv\r\n# a comment\r\nhttp://example.org/c.mp4\r\n"
               "file://localhost/media/d.mp4\r\n");
    IClipboard* clipboard = GetSystemClipboard();
    ASSERT_TRUE(clipboard && clipboard->Open(nullptr));
    EXPECT_TRUE(clipboard->IsFormatAvailable(IClipboard::kFileList));
    std::vector<std::string> files;
    EXPECT_TRUE(clipboard->GetFiles(files));
    EXPECT_EQ(files, (std::vector<std::string>{"/media/a b.mkv", "/media/d.mp4"}));
    EXPECT_FALSE(clipboard->IsFormatAvailable(CDiagramClipboardHandler::GetObjectFormat()));
    clipboard->Close();

    RunServing({"xclip", "-selection", "clipboard", "-i"}, "plain ü");
    ASSERT_TRUE(clipboard->Open(nullptr));
    std::string bytes;
    ASSERT_TRUE(clipboard->GetData(IClipboard::kUnicodeText, bytes));
    EXPECT_EQ(ClipboardBytesToString(bytes), u"plain ü");
    clipboard->Close();
    // Taking the clipboard back ends the xclip that served it.
    EXPECT_TRUE(wk::Clipboard::SetText("done"));
}

// An owner that takes the clipboard and then stops answering (here: xclip, stopped) makes every
// read fail after a few seconds, not after the toolkit's half a minute per request; once it
// answers again, reads work again.
TEST_F(CanvasClipboardOracle, AnOwnerThatDoesNotAnswerMakesReadsFailInSeconds) {
    QC_REQUIRE_TOOL("xclip");
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"xclip", "-selection", "clipboard", "-quiet", "-i", nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    ASSERT_EQ(spawned, 0);
    const std::string text = "held";
    ASSERT_EQ(write(in[1], text.data(), text.size()), ssize_t(text.size()));
    close(in[1]);
    // xclip owns the clipboard once another reader gets its text.
    std::string seen;
    for (int i = 0; i < 50 && seen != text; ++i)
        seen = RunServing({"xclip", "-selection", "clipboard", "-o"});
    ASSERT_EQ(seen, text);

    struct Warnings : qc::log::ISink {
        std::vector<std::string> lines;
        void Write(qc::log::Level level, const char*, int, std::string_view,
                   std::string_view message) override {
            if (level == qc::log::Warning)
                lines.emplace_back(message);
        }
    };
    auto warnings = std::make_shared<Warnings>();
    const std::shared_ptr<qc::log::ISink> previous = qc::log::GetSink();
    qc::log::SetSink(warnings);
    kill(pid, SIGSTOP);
    IClipboard* clipboard = GetSystemClipboard();
    ASSERT_TRUE(clipboard && clipboard->Open(nullptr));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(clipboard->IsFormatAvailable(IClipboard::kUnicodeText));
    std::string bytes;
    EXPECT_FALSE(clipboard->GetData(IClipboard::kUnicodeText, bytes));
    std::vector<std::string> files;
    EXPECT_FALSE(clipboard->GetFiles(files));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Three unanswered requests: the toolkit alone would wait 90 s.
    EXPECT_LT(waited, std::chrono::seconds(30));
    clipboard->Close();
    qc::log::SetSink(previous);
    ASSERT_FALSE(warnings->lines.empty());
    EXPECT_NE(warnings->lines[0].find("did not answer"), std::string::npos) << warnings->lines[0];

    kill(pid, SIGCONT);
    // Once xclip has worked through what came while it was stopped, it answers other readers.
    seen.clear();
    for (int i = 0; i < 50 && seen != text; ++i)
        seen = RunServing({"xclip", "-selection", "clipboard", "-o"});
    ASSERT_EQ(seen, text);
    ASSERT_TRUE(clipboard->Open(nullptr));
    EXPECT_TRUE(clipboard->GetData(IClipboard::kUnicodeText, bytes));
    EXPECT_EQ(ClipboardBytesToString(bytes), u"held");
    clipboard->Close();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace
} // namespace qc::ui
