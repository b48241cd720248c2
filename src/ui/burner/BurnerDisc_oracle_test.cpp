/*
 * Runs the burner panel through continuing a multisession disc and checks the outcome with
 * xorriso, a tool independent of the panel. An image file with two sessions plays the disc of a
 * scripted drive, which the panel gets through its disc object factory. Answers to dialogs are
 * queued ahead, and a second event listener tells the test when each asynchronous step is over. As
 * the panel posts disc events to its own window, each wait is followed by pumping messages before
 * its state is checked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "platform/media/disc/DiscIOTestSink.h"
#include "platform/media/disc/ScriptedDrives.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/burner/BurnerPanel.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui::burner {
namespace {

namespace fs = std::filesystem;

// Keeps in plain fields what the panel tells its host. The stop request starts at 1, its value
// while idle; the panel sets it to 0 when a burn begins.
struct Host : IConverterHost {
    std::string panes[4];
    std::uint32_t busy = 0;
    std::int32_t stop = 1;
    void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void RecalcCommandBars() override {}
    std::uint32_t GetBusyFlags() const override { return busy; }
    void AddBusyFlags(std::uint32_t f) override { busy |= f; }
    void RemoveBusyFlags(std::uint32_t f) override { busy &= ~f; }
    std::int32_t ExchangeStopRequest(std::int32_t v) override { return std::exchange(stop, v); }
    std::int32_t GetStopRequest() const override { return stop; }
};

// Counts the "ISO session" entries in the table of contents that xorriso prints.
int Sessions(const fs::path& iso) {
    const auto toc = qc::test::RunCommand({"xorriso", "-indev", iso.string(), "-toc"});
    int n = 0;
    for (std::size_t at = toc.out.find("ISO session"); at != std::string::npos;
         at = toc.out.find("ISO session", at + 1))
        ++n;
    return n;
}

// A disc of two sessions (an image file made by xorriso) continued: the old items come in
// greyed, and writing the compilation adds a third session that keeps them.
TEST(BurnerDiscOracle, AContinuedSessionGrowsTheDiscByOneSession) {
    QC_REQUIRE_TOOL("xorriso");
    wk::test::Harness h;
    InstallTaskMessagePresenter();
    wk::ModalAnswers::Get().Clear();
    const fs::path root = qc::test::TestRoot();
    const fs::path ms = root / "ms.iso";
    qc::test::WriteFileBytes(root / "one.txt", "first session");
    qc::test::WriteFileBytes(root / "two.txt", "second session");
    qc::test::WriteFileBytes(root / "three.txt", "third session");
    // Each run ends with its own commit, so the two files land in separate sessions.
    ASSERT_EQ(qc::test::RunCommand({"xorriso", "-dev", "stdio:" + ms.string(), "-map",
                                    (root / "one.txt").string(), "/old/one.txt", "-commit"})
                  .exitCode,
              0);
    ASSERT_EQ(qc::test::RunCommand({"xorriso", "-dev", "stdio:" + ms.string(), "-map",
                                    (root / "two.txt").string(), "/two.txt", "-commit"})
                  .exitCode,
              0);
    ASSERT_EQ(Sessions(ms), 2);

    auto script = std::make_shared<media::ScriptedDriveProvider::Script>();
    media::ScriptedDisc disc;
    disc.drive = media::DiscDrive{"/dev/sr0", "VEND", "Writer", "1.0"};
    disc.status.media = 26; // DVD+RW
    disc.status.state = 1;
    disc.status.capacityBlocks = 2000000;
    // The used size is taken from the real file in 2048-byte blocks, so the scripted status agrees
    // with the image.
    disc.status.usedBlocks = std::int64_t(fs::file_size(ms) / 2048);
    disc.status.sessions = 2;
    disc.status.sessionImage = ms.string();
    disc.writesSessions = true;
    script->drives = {disc};
    // Must be set before the panel is created, since the panel makes its disc object just once.
    CBurnerPanel::SetDiscIOFactory([script] {
        return media::CreateDiscIO(std::make_unique<media::ScriptedDriveProvider>(script));
    });
    wk::Wnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 900, 600},
                               nullptr, 0));
    Host host;
    CBurnerPanel panel;
    ASSERT_TRUE(panel.Create(&owner, &host));
    auto events = media::MakeRef<media::DiscEventRecorder>();
    // Queued before messages are pumped, because the question comes up while the disc's reading is
    // being handled.
    h.AnswerTask(wk::IDYES); // continue the multisession disc
    panel.ShowWindow(wk::SW_SHOW);
    std::uint32_t cookie = 0;
    panel.DiscIO()->Advise(media::IID_IDiscIOEvents, events.Get(), &cookie);
    h.Pump();
    events->WaitEvent(media::kDiscEventDrives);
    h.Pump();
    // The disc's reading is handled here (it asks whether to continue the session) before the
    // import can start.
    std::int32_t serial = 0;
    panel.DiscIO()->GetInfoSerial(&serial);
    // Readings replaced by a newer drive selection carry an older serial and are passed over, just
    // as OnDiscEvent does.
    while (events->WaitEvent(media::kDiscEventInfo) != serial) {
    }
    h.Pump();
    ASSERT_EQ(events->WaitEvent(media::kDiscEventImported), media::kDiscOk);
    h.Pump();
    std::vector<std::string> names;
    for (const auto& c : panel.Root().children) {
        names.push_back(c->name);
        EXPECT_TRUE(c->imported) << c->name;
    }
    std::sort(names.begin(), names.end());
    // The root holds the folder and the later file; one.txt lies inside "old", whose name must
    // come without the extra end character.
    EXPECT_EQ(names, (std::vector<std::string>{"old", "two.txt"}));

    panel.AddFile(panel.Root(), (root / "three.txt").string());
    panel.RefreshFileList();
    // OnBurn returns after its dialog, the write and the closing message, so both answers have to
    // be ready beforehand.
    wk::ModalAnswers::Get().QueueModal("CBurnSettings", wk::IDOK, "");
    h.AnswerTask(wk::IDOK); // the closing message
    panel.OnBurn();
    // OnBurn returns nothing, and the closing message would be answered the same way after a
    // failure, so the result is read from the disc object.
    std::int32_t result = 0;
    panel.DiscIO()->GetResult(&result);
    ASSERT_EQ(result, media::kDiscOk) << panel.DiscIO()->GetLastError();
    EXPECT_EQ(Sessions(ms), 3);
    // The old paths must be listed next to the new one, which shows that the added session kept
    // the imported items.
    const auto listed = qc::test::RunCommand({"xorriso", "-indev", ms.string(), "-find", "/"});
    for (const char* path : {"'/old/one.txt'", "'/two.txt'", "'/three.txt'"})
        EXPECT_NE(listed.out.find(path), std::string::npos) << path << "\n" << listed.out;
    // The factory outlives this test, so it is emptied to keep later panels from getting the
    // scripted drive.
    CBurnerPanel::SetDiscIOFactory(nullptr);
}

} // namespace
} // namespace qc::ui::burner
