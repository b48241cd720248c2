/*
 * Drives the burner panel and its two dialogs through whole disc jobs against scripted drives and
 * a fake host window. A test describes its discs, queues the answers to the questions it expects,
 * and lets Start show the panel and wait for the first disc reading. The disc layer reports from
 * its own worker, so Await and AwaitInfo first wait for the recorded event and then pump messages
 * until the panel has handled it. Answers must be queued before the call that raises the question,
 * because that call does not return until it is answered. Checks then read the panel, the host's
 * recorded state and the script's counters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "TestEnvironment.h"
#include "platform/media/disc/DiscIOTestSink.h"
#include "platform/media/disc/ScriptedDrives.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/burner/BurnDialogs.h"
#include "ui/burner/BurnerPanel.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui::burner {
namespace {

namespace fs = std::filesystem;
using media::ScriptedDisc;
using media::ScriptedDriveProvider;

constexpr std::int64_t MiB = 1048576;

// The converter window as the panel sees it.
struct Host : IConverterHost {
    // Indexed by the pane number without a range check. The panel writes panes 1 and 2 for the
    // disc texts and blanks 0 to 3 when it is hidden, so four entries cover its use.
    std::string panes[4];
    std::uint32_t busy = 0;
    std::map<UINT, bool> shown{{CBurnerPanel::kBurnDisc, true},
                               {CBurnerPanel::kCancelBurning, false}};
    bool tabsOn = true;
    std::mutex lock;
    std::condition_variable stopChanged;
    // Rests at 1. The cancel test waits for 0 as the sign that burning has begun and for 1 again
    // as the sign that the cancel was handled.
    std::atomic<std::int32_t> stop{1};

    void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void RecalcCommandBars() override {}
    std::uint32_t GetBusyFlags() const override { return busy; }
    void AddBusyFlags(std::uint32_t f) override { busy |= f; }
    void RemoveBusyFlags(std::uint32_t f) override { busy &= ~f; }
    // The value changes under the lock so that a thread in WaitStop cannot test the old value,
    // miss this notification and then sleep for good.
    std::int32_t ExchangeStopRequest(std::int32_t v) override {
        std::lock_guard l(lock);
        const std::int32_t was = stop.exchange(v);
        stopChanged.notify_all();
        return was;
    }
    std::int32_t GetStopRequest() const override { return stop.load(); }
    void ShowCommandBarControl(UINT id, bool on) override { shown[id] = on; }
    void EnableBurnerTabs(bool on) override { tabsOn = on; }
    // Blocks without a time limit until the stop value equals v, so it belongs on a helper thread
    // while the test thread runs the panel. Returns at once if the value is already there.
    void WaitStop(std::int32_t v) {
        std::unique_lock l(lock);
        stopChanged.wait(l, [&] { return stop.load() == v; });
    }
};

// Builds a drive whose shown name becomes "path : Writer VEND 1.0". Capacity and used space are in
// blocks of 2048 bytes, so the default 300000 blocks is about 586 MiB.
ScriptedDisc Disc(const char* path, int media, int state, std::int64_t capacity = 300000,
                  std::int64_t used = 0, int sessions = 0) {
    ScriptedDisc d;
    d.drive = media::DiscDrive{path, "VEND", "Writer", "1.0"};
    d.status.media = media;
    d.status.state = state;
    d.status.capacityBlocks = capacity;
    d.status.usedBlocks = used;
    d.status.sessions = sessions;
    return d;
}

class BurnerDiscTest : public ::testing::Test {
protected:
    // The queued answers and the remembered drive outlive a single test, so both are reset here. A
    // leftover UsedDrive would change which drive the next test starts on.
    void SetUp() override {
        InstallTaskMessagePresenter();
        wk::ModalAnswers::Get().Clear();
        root = qc::test::TestRoot();
        settings::GetAppParams().UsedDrive.clear();
    }
    // The factory's lambda captures this fixture, so it must be dropped before the fixture is
    // destroyed.
    void TearDown() override {
        wk::ModalAnswers::Get().Clear();
        CBurnerPanel::SetDiscIOFactory(nullptr);
    }
    // The panel shown with the scripted drives; returns once the drives are listed and the
    // chosen drive's disc is shown.
    void Start(std::vector<ScriptedDisc> drives) {
        // The drives go into the script and the factory is set before the panel is shown, because
        // showing it creates the disc object and posts the detection that reads them.
        script->drives = std::move(drives);
        CBurnerPanel::SetDiscIOFactory([this] {
            return media::CreateDiscIO(std::make_unique<ScriptedDriveProvider>(script));
        });
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 600}, nullptr, 0));
        ASSERT_TRUE(panel.Create(&owner, &host));
        panel.MoveWindow(0, 0, 880, 560, TRUE);
        panel.ShowWindow(wk::SW_SHOW);
        ASSERT_NE(panel.DiscIO(), nullptr);
        // The recorder is attached after the show has created the disc object but before the first
        // pump. Detection waits in the message queue until then, so its events cannot be missed.
        panel.DiscIO()->Advise(media::IID_IDiscIOEvents, events.Get(), &cookie);
        h.Pump(); // detection starts
        Await(media::kDiscEventDrives);
        AwaitInfo();
    }
    // Waits for the disc layer's event and lets the panel handle it.
    std::int32_t Await(std::int32_t kind) {
        // Waiting comes before pumping: the event is raised on the disc layer's side, and only the
        // pump lets the panel act on it. The returned code belongs to the event.
        const std::int32_t code = events->WaitEvent(kind);
        h.Pump();
        return code;
    }
    // The reading of the newest drive selection.
    void AwaitInfo() {
        // Readings of earlier selections may still arrive, each with its own serial. They are
        // discarded until the serial of the newest selection turns up, so the checks never look at
        // a stale disc.
        std::int32_t serial = 0;
        panel.DiscIO()->GetInfoSerial(&serial);
        while (events->WaitEvent(media::kDiscEventInfo) != serial) {
        }
        h.Pump();
    }
    // The dialog hears the disc layer through its own sink, which may post its message after ours
    // is told: pumps until the dialog has ended (or 20 s passed).
    void AwaitEnd(wk::Dialog& d) {
        // After the deadline this returns quietly with the dialog still open, so the caller's own
        // expectations have to notice it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!d.IsModalDone() && std::chrono::steady_clock::now() < deadline)
            if (!h.Pump())
                std::this_thread::yield();
    }
    std::string File(const std::string& rel, std::size_t bytes) {
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        qc::test::WriteFileBytes(p, std::string(bytes, 'x'));
        return p.string();
    }
    // AddFile changes only the compilation. The refresh rebuilds the list and recomputes the
    // sizes, without which panel.Sizes() would still hold the earlier figures.
    void Add(const std::string& path) {
        panel.AddFile(panel.Root(), path);
        panel.RefreshFileList();
    }
    std::string LastTask() const {
        return h.ShownTasks().empty() ? "" : h.ShownTasks().back().content;
    }

    // Members are destroyed in reverse order, so the panel goes before the host and the owner
    // window it points to, and the harness goes last. Keep that order when adding members.
    wk::test::Harness h;
    std::shared_ptr<ScriptedDriveProvider::Script> script =
        std::make_shared<ScriptedDriveProvider::Script>();
    media::Ref<media::DiscEventRecorder> events = media::MakeRef<media::DiscEventRecorder>();
    std::uint32_t cookie = 0;
    wk::Wnd owner;
    Host host;
    CBurnerPanel panel;
    fs::path root;
};

TEST_F(BurnerDiscTest, TheDriveBoxListsTheDrivesWithTheImageRecorderLast) {
    settings::GetAppParams().UsedDrive = "/dev/gone : Writer VEND 1.0";
    Start({Disc("/dev/sr0", 9, 0), Disc("/dev/sr1", 26, 0)});
    ASSERT_EQ(panel.DriveCombo().GetCount(), 3);
    EXPECT_EQ(panel.DriveCombo().GetLBText(0), "/dev/sr0 : Writer VEND 1.0");
    EXPECT_EQ(panel.DriveCombo().GetLBText(2), "Image Recorder");
    // UsedDrive names no present drive: drive 0.
    EXPECT_EQ(panel.DriveCombo().GetCurSel(), 0);
    EXPECT_EQ(host.panes[1], "Disc: CD-R");
    // Choosing a drive remembers it.
    panel.DriveCombo().SetCurSel(2);
    // The handler is called directly, as the panel's WM_COMMAND code does for a user's choice in
    // the box.
    panel.OnDriveChanged();
    AwaitInfo();
    EXPECT_EQ(settings::GetAppParams().UsedDrive, "Image Recorder");
    EXPECT_EQ(host.panes[1], "Disc: HDD");
    // Refresh lists them again and keeps the remembered drive.
    panel.OnRefreshDrives();
    EXPECT_EQ(panel.DriveCombo().GetLBText(0), "CD drives detection...");
    Await(media::kDiscEventDrives);
    AwaitInfo();
    EXPECT_EQ(panel.DriveCombo().GetCurSel(), 2);
}

TEST_F(BurnerDiscTest, ALongDriveScanShowsTheDetectionTextUntilTheDrivesAreFound) {
    script->gatedScan = true; // the scan waits until the test has looked
    script->drives = {Disc("/dev/sr0", 9, 0)};
    CBurnerPanel::SetDiscIOFactory(
        [this] { return media::CreateDiscIO(std::make_unique<ScriptedDriveProvider>(script)); });
    // These steps repeat Start by hand, since Start waits for the drive list and that cannot
    // arrive while the scan is held.
    ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 900, 600},
                               nullptr, 0));
    ASSERT_TRUE(panel.Create(&owner, &host));
    panel.ShowWindow(wk::SW_SHOW);
    panel.DiscIO()->Advise(media::IID_IDiscIOEvents, events.Get(), &cookie);
    h.Pump();
    script->WaitRunning();
    h.Pump();
    // Only the placeholder line is in the box. After the gate opens, the count becomes 2: the
    // scripted drive and the image recorder.
    ASSERT_EQ(panel.DriveCombo().GetCount(), 1);
    EXPECT_EQ(panel.DriveCombo().GetLBText(0), "CD drives detection...");
    EXPECT_FALSE(panel.DriveCombo().IsWindowEnabled());
    EXPECT_FALSE(panel.IsDiscCommandEnabled(CBurnerPanel::kBurnDisc));
    script->Open();
    Await(media::kDiscEventDrives);
    AwaitInfo();
    EXPECT_EQ(panel.DriveCombo().GetCount(), 2);
    EXPECT_TRUE(panel.DriveCombo().IsWindowEnabled());
    EXPECT_TRUE(panel.IsDiscCommandEnabled(CBurnerPanel::kBurnDisc));
}

// An appendable CD-R whose last session is continued: its items come in greyed, the used blocks
// leave out the CD's lead-in and the total takes 13 MiB of overheads.
TEST_F(BurnerDiscTest, AContinuedCdSessionIsImportedAndCountsItsBlocks) {
    const std::string session = (root / "session.iso").string();
    {
        // Writes a real ISO file holding old_folder/a.txt, which stands for the disc's last
        // session. The image object is released at the end of the block, before the panel reads
        // the file.
        media::Ref<media::IDiscImage> old = media::CreateDiscImage();
        std::int32_t folder = -1, item = -1;
        old->AddFolderItem(0, "old_folder", &folder);
        old->AddFileItem(folder, File("old/a.txt", 10), &item);
        ASSERT_EQ(old->WriteIsoFile(session), S_OK) << old->GetLastError();
    }
    ScriptedDisc cd = Disc("/dev/sr0", 9, 1, 100000, 20000, 2);
    cd.status.sessionImage = session;
    // Queued before Start, because the question appears while Start is still waiting for the first
    // disc reading.
    h.AnswerTask(wk::IDYES); // continue the multisession disc
    Start({cd});
    EXPECT_EQ(LastTask(), "Do you want to continue multisession disc?");
    EXPECT_EQ(Await(media::kDiscEventImported), media::kDiscOk);
    // 20000 used blocks less 11264 leaves 8736 blocks, and this is the figure that enters the
    // total checked further down.
    EXPECT_EQ(panel.UsedBlocks(), 20000 - 11264);
    EXPECT_FALSE(panel.MustClear());
    ASSERT_EQ(panel.Root().children.size(), 1u);
    const BurnerFile& imported = *panel.Root().children.front();
    EXPECT_EQ(imported.name, "old_folder");
    EXPECT_TRUE(imported.imported);
    ASSERT_EQ(imported.children.size(), 1u);
    EXPECT_EQ(imported.children.front()->name, "a.txt");
    Add(File("new/b.bin", 50000));
    const BurnSizesOut& s = panel.Sizes();
    EXPECT_EQ(s.total, (panel.UsedBlocks() + s.imageBlocks) * 2048 + 13 * MiB);
    // A new disc reading drops the imported items; declining to continue asks for an erase.
    h.AnswerTask(wk::IDNO);
    // Selecting the same drive again forces a new reading, which raises the continue question a
    // second time.
    panel.DiscIO()->SelectDrive(0);
    AwaitInfo();
    EXPECT_TRUE(panel.MustClear());
    EXPECT_EQ(panel.UsedBlocks(), 0);
    ASSERT_EQ(panel.Root().children.size(), 1u);
    EXPECT_EQ(panel.Root().children.front()->name, "b.bin");
}

// On a continued CD an excess below 3 MiB is burned over (flag 0, total = capacity - 1024); a
// larger one is refused. A blank DVD refuses any excess.
TEST_F(BurnerDiscTest, TheExcessOverTheCapacityIsBurnedOverOnlyOnAContinuedCd) {
    ScriptedDisc cd = Disc("/dev/sr0", 9, 1, 100000, 20000, 1);
    ScriptedDisc dvd = Disc("/dev/sr1", 17, 0, 100000);
    h.AnswerTask(wk::IDYES);
    Start({cd, dvd});
    Await(media::kDiscEventImported); // no session image: nothing imported
    Add(File("data/big.bin", 20 * MiB));
    // Measured on the continued CD, so it includes the used blocks and overheads. The DVD case
    // below takes the image blocks alone, as a blank DVD has nothing else to count here.
    const std::int64_t total = panel.Sizes().total;
    struct Case {
        int drive;
        std::int64_t excess;
        bool written;
    };
    for (const Case c :
         {Case{0, 2 * MiB, true}, Case{0, 4 * MiB, false}, Case{1, 2 * MiB, false}}) {
        SCOPED_TRACE(c.drive);
        {
            // The script is shared with the disc layer's worker, so its drive data is changed
            // under the script's lock.
            std::lock_guard l(script->lock);
            // Rounding the capacity down to a whole MiB only enlarges the excess. With 50.5 MiB of
            // data and an excess of 2 MiB, 48.5 becomes 48 MiB, or 24576 blocks, and the real
            // excess is 2.5 MiB, still under the 3 MiB limit.
            const std::int64_t bytes = c.drive == 1 ? panel.Sizes().imageBlocks * 2048 : total;
            // Whole MB of capacity: the excess is between the case's and 1 MiB more.
            script->drives[size_t(c.drive)].status.capacityBlocks =
                (bytes - c.excess) / MiB * MiB / 2048;
        }
        h.AnswerTask(wk::IDYES);
        panel.DiscIO()->SelectDrive(c.drive);
        AwaitInfo();
        // Writes add up over the loop, so each case compares with the count it started from.
        const int writes = script->writes;
        wk::ModalAnswers::Get().QueueModal("CBurnSettings", wk::IDOK, "");
        h.AnswerTask(wk::IDOK); // the closing message
        panel.OnBurn();
        if (c.written) {
            EXPECT_EQ(script->writes, writes + 1);
            EXPECT_TRUE(script->lastClose); // flag 0
            // The overburned total is cut to just under the capacity: 48 MB gives 50331648 - 1024
            // = 50330624 bytes.
            EXPECT_EQ(panel.Sizes().total, panel.Sizes().capacityMB * MiB - 1024);
            EXPECT_EQ(LastTask(), "Burning is completed successfully!");
        } else {
            EXPECT_EQ(script->writes, writes);
            EXPECT_EQ(LastTask(), "The size of the recording data is too large.");
        }
    }
}

TEST_F(BurnerDiscTest, ADvdProjectIsRefusedOnMediaThatCannotHoldIt) {
    Start({Disc("/dev/cdrw", 10, 0), Disc("/dev/bdr", 65, 0), Disc("/dev/odd", 255, -1),
           Disc("/dev/empty", 0, -1)});
    // The compilation is still empty, so no question is asked and AUDIO_TS and VIDEO_TS are
    // created in that order. This is why children[1] below is VIDEO_TS.
    panel.SetProjectType(kProjectDvd);
    h.Pump();
    Add(File("VIDEO_TS/VTS_01_1.VOB", 100)); // into the root: the VIDEO_TS folder takes it below
    panel.AddFile(*panel.Root().children[1], File("v/VTS_01_1.VOB", 100));
    for (int drive = 0; drive < 3; ++drive) {
        panel.DriveCombo().SetCurSel(drive);
        panel.OnDriveChanged();
        AwaitInfo();
        panel.OnBurn();
        EXPECT_EQ(LastTask(), "You can not write DVD Video into a CD disc.") << drive;
    }
    // An empty drive reaches the settings dialog, which reports the missing disc.
    panel.DriveCombo().SetCurSel(3);
    panel.OnDriveChanged();
    AwaitInfo();
    wk::ModalAnswers::Get().QueueModal("CBurnSettings", wk::IDOK, "");
    h.AnswerTask(wk::IDCANCEL);
    panel.OnBurn();
    EXPECT_NE(LastTask().find("no disc in the chosen CD drive"), std::string::npos) << LastTask();
    EXPECT_EQ(script->writes, 0);
}

// Declining to continue a disc makes Burn! ask to clear it; the erase dialog starts by itself and
// the settings dialog closes with OK after the erase.
TEST_F(BurnerDiscTest, ADiscThatMustBeClearedIsErasedOnTheWayToBurning) {
    ScriptedDisc rw = Disc("/dev/sr0", 10, 1, 100000, 20000, 1);
    rw.hasAfterErase = true;
    // The reading after the erase finds this blank status, so the burn can go on without asking to
    // clear the disc again.
    rw.afterErase = Disc("/dev/sr0", 10, 0).status;
    h.AnswerTask(wk::IDNO);
    Start({rw});
    ASSERT_TRUE(panel.MustClear());
    Add(File("d/a.txt", 100));
    // The body runs while OnBurn is inside the erase dialog. It must wait until the dialog has
    // ended, or the checks after OnBurn would run against an unfinished erase.
    h.OnModal<CEraseDialog>([&](CEraseDialog& d) {
        EXPECT_TRUE(d.m_bErasing); // started by itself
        EXPECT_FALSE(d.GetDlgItem(wk::IDCANCEL)->IsWindowEnabled());
        events->WaitEvent(media::kDiscEventErased);
        AwaitEnd(d);
    });
    wk::ModalAnswers::Get().QueueModal("CBurnSettings", wk::IDOK, "");
    h.AnswerTask(wk::IDYES); // clear the disc
    h.AnswerTask(wk::IDOK);  // the closing message
    panel.OnBurn();
    EXPECT_EQ(script->erases, 1);
    EXPECT_EQ(script->lastMethod, 0);
    EXPECT_FALSE(panel.MustClear());
    EXPECT_EQ(script->writes, 1);
    EXPECT_EQ(LastTask(), "Burning is completed successfully!");
}

TEST_F(BurnerDiscTest, CancelDuringTheLeadInEndsWithoutAMessageAndRestoresThePanel) {
    Start({Disc("/dev/sr0", 9, 0)});
    Add(File("d/a.txt", 100));
    // Holds the write at its start, so that it cannot finish before the cancel command has been
    // handled.
    script->gated = true;
    // OnBurn occupies this thread until the write ends, handling messages meanwhile. A second
    // thread is therefore needed to send the commands and to open the gate.
    std::thread opener([&] {
        script->WaitRunning(); // the write reported its first lead-in state
        host.WaitStop(0);
        // Commands that would change the compilation are refused while it is written.
        panel.PostMessage(wk::WM_COMMAND, CBurnerPanel::kCreateFolder, 0);
        // Commands are posted, not called, so they run on the panel's own thread. They are handled
        // in posting order, so both edits are tried before the cancel takes effect.
        panel.PostMessage(wk::WM_COMMAND, CBurnerPanel::kNewImageTree, 0);
        panel.PostMessage(wk::WM_COMMAND, CBurnerPanel::kCancelBurning, 0);
        host.WaitStop(1); // Cancel burning handled
        script->Open();
    });
    wk::ModalAnswers::Get().QueueModal("CBurnSettings", wk::IDOK, "");
    // Counted just before the burn: a cancelled write must add no message to the ones already
    // shown.
    const std::size_t tasks = h.ShownTasks().size();
    panel.OnBurn();
    // The thread uses locals and members by reference, and destroying an unjoined std::thread ends
    // the program, so it is joined before any check can leave the test.
    opener.join();
    EXPECT_EQ(h.ShownTasks().size(), tasks);
    // A folder that got through would make this 2, and a new image would have removed a.txt.
    ASSERT_EQ(panel.Root().children.size(), 1u);
    EXPECT_EQ(panel.Root().children.front()->name, "a.txt");
    EXPECT_EQ(host.busy & kBusyBurning, 0u);
    EXPECT_TRUE(host.shown[CBurnerPanel::kBurnDisc]);
    EXPECT_FALSE(host.shown[CBurnerPanel::kCancelBurning]);
    EXPECT_EQ(host.stop.load(), 1);
    EXPECT_TRUE(host.tabsOn);
    EXPECT_TRUE(panel.Tree().IsWindowEnabled());
    std::int32_t result = 0;
    panel.DiscIO()->GetResult(&result);
    EXPECT_EQ(result, media::kDiscCancelled);
}

TEST_F(BurnerDiscTest, APendingDvdFolderIsBurnedFromItsVideoTs) {
    Start({Disc("/dev/sr0", 17, 0)});
    File("dvd/VIDEO_TS/VIDEO_TS.IFO", 10);
    File("dvd/VIDEO_TS/VTS_01_1.VOB", 100);
    File("dvd/VIDEO_TS/sub/x.VOB", 1);
    // The same folder is given without and with a trailing slash. The second round starts with the
    // first round's compilation in place and must replace it, not add to it.
    for (const std::string& folder : {(root / "dvd").string(), (root / "dvd").string() + "/"}) {
        const int writes = script->writes;
        wk::ModalAnswers::Get().QueueModal("CBurnSettings", wk::IDOK, "");
        h.AnswerTask(wk::IDOK);
        panel.SetPendingDvdFolder(folder);
        // The pending folder is handled from the message queue: this one pump switches the
        // project, fills VIDEO_TS and burns.
        h.Pump();
        EXPECT_EQ(panel.GetProjectType(), kProjectDvd);
        ASSERT_EQ(panel.Root().children.size(), 2u);
        const BurnerFile& video = *panel.Root().children[1];
        EXPECT_EQ(video.name, "VIDEO_TS");
        std::vector<std::string> names;
        for (const auto& c : video.children)
            names.push_back(c->name);
        // x.VOB lies in a folder below VIDEO_TS and must not appear.
        EXPECT_EQ(names, (std::vector<std::string>{"VIDEO_TS.IFO", "VTS_01_1.VOB"}));
        EXPECT_EQ(script->writes, writes + 1) << folder;
        EXPECT_TRUE(panel.PendingDvdFolder().empty());
    }
}

// ---- the dialogs

TEST_F(BurnerDiscTest, TheSettingsDialogListsSpeedsCleansTheNameAndTicksFinalizeForDvd) {
    ScriptedDisc dvd = Disc("/dev/sr0", 17, 0);
    // Bytes per second, shown in units of 1048576: 1418240 gives 1.35 and 2836480 gives 2.705,
    // rounded to 2.71. The second is exactly twice the first, hence 1x and 2x.
    dvd.status.speeds = {1418240, 2836480};
    Start({dvd});
    for (const int project : {kProjectData, kProjectDvd}) {
        bool must = false;
        CBurnSettings d(&panel);
        // The dialog takes its input from these members, so they are set before DoModal. The flag
        // behind m_pMustClear is a local that has to outlive the dialog.
        d.m_nProjectType = project;
        d.m_strDiscName = "New_disc";
        d.m_pMustClear = &must;
        d.m_pDisc = media::Ref<media::IDiscIO>(panel.DiscIO());
        h.OnModal<CBurnSettings>([&](CBurnSettings& s) {
            const bool dvdProject = project == kProjectDvd;
            // A DVD project forces finalizing: the box is ticked and greyed. A data project leaves
            // it unticked and free to change.
            EXPECT_EQ(s.IsDlgButtonChecked(CBurnSettings::kFinalize) != 0, dvdProject);
            EXPECT_EQ(s.GetDlgItem(CBurnSettings::kFinalize)->IsWindowEnabled() != 0, !dvdProject);
            ASSERT_EQ(s.SpeedBox().GetCount(), 3);
            EXPECT_EQ(s.SpeedBox().GetLBText(0), "Maximum");
            EXPECT_EQ(s.SpeedBox().GetLBText(1), "1x (1.35 Mb/sec)");
            EXPECT_EQ(s.SpeedBox().GetLBText(2), "2x (2.71 Mb/sec)");
            EXPECT_EQ(s.m_nFastestSpeed, 1);
            std::int32_t speed = 0;
            panel.DiscIO()->GetSpeed(&speed);
            // Nothing was chosen in the box, yet the disc layer already holds the faster of the
            // two speeds.
            EXPECT_EQ(speed, 2836480);
            // Leaving the field trims the spaces and turns the colon into an underscore.
            s.SetDlgItemText(CBurnSettings::kNameEdit, " my:disc ");
            s.OnNameKillFocus();
            EXPECT_EQ(s.GetDlgItemText(CBurnSettings::kNameEdit), "my_disc");
            EXPECT_EQ(s.m_strButtonMarkup, MakeButtonMarkup("Burn!", "FF0000A0"));
            s.OnOK();
        });
        ASSERT_EQ(d.DoModal(), wk::IDOK);
        EXPECT_EQ(d.m_strDiscName, "my_disc");
        EXPECT_EQ(d.m_nFinalize, project == kProjectDvd ? 1 : 0);
    }
    EXPECT_EQ(MakeButtonMarkup("Burn!", "FF0000A0"),
              "<StackPanel Orientation='Vertical'><TextBlock HorizontalAlignment='Center' "
              "Foreground='#FF0000A0' FontWeight='Bold'>Burn!</TextBlock></StackPanel>");
    EXPECT_EQ(MakeButtonMarkup("Erase Now!"),
              "<StackPanel Orientation='Vertical'><TextBlock HorizontalAlignment='Center'>Erase "
              "Now!</TextBlock></StackPanel>");
    // A null caption leaves out the text block altogether, while a caption without a colour only
    // drops the colour and the bold weight.
    EXPECT_EQ(MakeButtonMarkup(nullptr), "<StackPanel Orientation='Vertical'></StackPanel>");
}

// A quick erase lasting 40 s: the bar fills to 59 in 30 s and then cycles through 41 to 59; the
// full erase's description comes from its hidden text.
TEST_F(BurnerDiscTest, TheEraseBarAdvancesOnItsEstimate) {
    Start({Disc("/dev/sr0", 10, 2)});
    // With the erase held back, the bar can move only by the timer ticks that the loop below
    // produces.
    script->gated = true;
    CEraseDialog d(&panel);
    d.m_pDisc = media::Ref<media::IDiscIO>(panel.DiscIO());
    std::vector<int> positions;
    h.OnModal<CEraseDialog>([&](CEraseDialog& e) {
        EXPECT_TRUE(e.GetDlgItem(wk::IDOK)->IsWindowEnabled()); // CD-RW is rewritable
        // Choosing the second method and going back also proves that the last choice counts: the
        // script must end with method 0.
        e.MethodBox().SetCurSel(1);
        e.OnMethodChanged();
        // rfind with a start of 0 can match only at the beginning, so this is a test for a prefix.
        EXPECT_EQ(e.GetDlgItemText(CEraseDialog::kDescription).rfind("Selecting this option", 0),
                  0u);
        e.MethodBox().SetCurSel(0);
        e.OnMethodChanged();
        e.OnOK();
        EXPECT_FALSE(e.GetDlgItem(wk::IDCANCEL)->IsWindowEnabled());
        e.OnCancel(); // refused while erasing
        EXPECT_FALSE(e.IsModalDone());
        for (int tick = 0; tick < 80; ++tick) { // 40 s of 500 ms ticks
            h.Advance(500);
            positions.push_back(e.Bar().GetPos());
        }
        script->Open();
        events->WaitEvent(media::kDiscEventErased);
        AwaitEnd(e);
    });
    EXPECT_EQ(d.DoModal(), wk::IDOK);
    ASSERT_EQ(positions.size(), 80u);
    // Index i is read after (i + 1) * 0.5 s. Index 58 is thus 29.5 s, where the bar peaks at 59,
    // and index 59 is 30 s, where it drops back to 41.
    EXPECT_EQ(positions[58], 59); // after 29.5 s
    for (std::size_t i = 59; i < positions.size(); ++i) {
        EXPECT_GE(positions[i], 41);
        EXPECT_LE(positions[i], 59);
    }
    EXPECT_EQ(positions[59], 41);
    EXPECT_EQ(script->lastMethod, 0);
}

} // namespace
} // namespace qc::ui::burner
