/*
 * Checks the label and mounts table helpers on fixed text, and the watcher through a fake
 * enumerator, so no optical drive is needed. Some watcher tests call ListDrives and RunPass
 * directly; others start the real thread and follow it by counting queries. The fake's mutex and
 * condition variable tie the two threads together, so the tests wait for events rather than for a
 * length of time.
 */
#include "ui/converter/DriveWatcher.h"

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/window/core/Wnd.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// Drives by root with the disc each holds; a query can be held until released.
class FakeDrives : public IDriveEnumerator {
public:
    std::vector<std::string> roots;
    std::map<std::string, std::optional<DiscVolume>> discs;
    bool holdQueries = false;

    std::vector<std::string> ListDrives() override { return roots; }
    std::optional<DiscVolume> QueryDrive(const std::string& root) override {
        std::unique_lock lock(m);
        // The query is counted and announced before it is held, so WaitForQueries returns while
        // the query is still blocked. The wait gives up the mutex, which lets Release in.
        ++queries;
        cv.notify_all();
        cv.wait(lock, [&] { return !holdQueries; });
        // A root without an entry gets an empty optional from the map, which reads as a drive
        // without a disc.
        return discs[root];
    }
    void WaitForQueries(int n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return queries >= n; });
    }
    void Release() {
        std::lock_guard lock(m);
        holdQueries = false;
        // Held queries and WaitForQueries share this condition variable, so all waiters are woken
        // and test their own condition again.
        cv.notify_all();
    }
    int Queries() {
        std::lock_guard lock(m);
        return queries;
    }
    std::mutex m;
    std::condition_variable cv;
    int queries = 0;
};

DiscVolume Video(const std::string& name, const std::string& mount = "/media/u/dvd") {
    return DiscVolume{name, mount, true};
}

TEST(DriveLabel, NamesTheDiscOfEachKind) {
    struct Case {
        std::optional<DiscVolume> disc;
        const char* label;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: written in
    // one piece, "\x01B" would be a single character.
    const Case cases[] = {
        {Video("MY_DVD"), "/dev/sr0   [My_dvd]"},
        {Video("  Holiday 2019 "), "/dev/sr0   [Holiday 2019]"},
        {Video("   "), "/dev/sr0   [DVD hasn't name]"},
        {DiscVolume{"DATA", "/media/u/data", false}, "/dev/sr0   [Disc is not DVD]"},
        {std::nullopt, "/dev/sr0   [No disc]"},
        // Control characters and bytes that are no UTF-8 are shown, not passed on.
        {Video("A\x01"
               "B\nC"),
         "/dev/sr0   [A\\x01b\\x0Ac]"},
        {Video("\xFF"
               "DISC"),
         "/dev/sr0   [\\xFFdisc]"},
        {Video("\xC3\x89T\xC3\x89"), "/dev/sr0   [\xC3\x89t\xC3\x89]"}, // "ÉTÉ": only ASCII maps
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveLabel("/dev/sr0", c.disc), c.label);
}

TEST(DriveLabel, MountPointsOfTheMountsTable) {
    // The sr1 line stands before sr0, so a lookup that took the first disc would fail. The \\040
    // reaches the parser as the text \040 and must come back as a space.
    const std::string mounts = "sysfs /sys sysfs rw 0 0\n"
                               "/dev/sr1 /media/u/OTHER iso9660 ro 0 0\n"
                               "/dev/sr0 /media/u/MY\\040DVD udf ro,nosuid 0 0\n";
    EXPECT_EQ(FindOpticalDiscMount("/dev/sr0", mounts), "/media/u/MY DVD");
    EXPECT_EQ(FindOpticalDiscMount("/dev/sr1", mounts), "/media/u/OTHER");
    EXPECT_EQ(FindOpticalDiscMount("/dev/sr2", mounts), "");
    EXPECT_EQ(FindOpticalDiscMount("/dev/sr0", ""), "");
}

// Writes a menu as comparable text: "-" for a separator, otherwise the id, "off" when greyed, and
// the item's text.
std::vector<std::string> Texts(const wk::Menu& m) {
    std::vector<std::string> out;
    for (const auto& item : m.Items())
        out.push_back((item.flags & wk::MF_SEPARATOR)
                          ? "-"
                          : std::to_string(item.id) +
                                ((item.flags & wk::MF_GRAYED) ? " off " : " ") + item.text);
    return out;
}

TEST(DriveWatcher, MenuListsEachDriveAndEnablesOnlyVideoDvds) {
    auto fake = std::make_unique<FakeDrives>();
    fake->roots = {"/dev/sr0", "/dev/sr1", "/dev/sr2"};
    fake->discs["/dev/sr0"] = Video("MY_DVD", "/media/u/MY_DVD");
    fake->discs["/dev/sr1"] = DiscVolume{"BACKUP", "/media/u/BACKUP", false};
    fake->discs["/dev/sr2"] = std::nullopt;
    CDriveWatcher w(std::move(fake));
    w.ListDrives();
    // RunPass is called on the test's own thread, so the results are settled when it returns. The
    // first pass fills the empty labels and therefore reports a change.
    EXPECT_TRUE(w.RunPass());
    EXPECT_FALSE(w.RunPass()); // nothing changed since
    EXPECT_EQ(Texts(w.BuildMenu()), (std::vector<std::string>{
                                        "34799 /dev/sr0   [My_dvd]",
                                        "34800 off /dev/sr1   [Disc is not DVD]",
                                        "34801 off /dev/sr2   [No disc]",
                                        "-",
                                        "34798 From HDD drive...",
                                    }));
    EXPECT_TRUE(w.IsDriveItemEnabled(0));
    EXPECT_FALSE(w.IsDriveItemEnabled(1));
    EXPECT_TRUE(w.IsDriveItemEnabled(7)); // outside the list
    EXPECT_EQ(w.GetDvdPath(0), "/media/u/MY_DVD/");
    EXPECT_EQ(w.GetDvdPath(9), "");
}

TEST(DriveWatcher, WithoutDrivesTheMenuSaysSo) {
    CDriveWatcher w(std::make_unique<FakeDrives>());
    // Start with no window and no drives: the thread's passes have nothing to query, and Stop must
    // still join it.
    w.Start(0);
    w.Stop();
    EXPECT_EQ(Texts(w.BuildMenu()),
              (std::vector<std::string>{"34796 Drives not found", "-", "34798 From HDD drive..."}));
}

class Listener : public wk::Wnd {
public:
    int changes = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_DRIVES_CHANGED && w == 1)
            ++changes;
        return wk::Wnd::WindowProc(msg, w, l);
    }
};

TEST(DriveWatcher, ThreadTellsTheWindowWhenADiscChanges) {
    wk::test::Harness h;
    Listener listener;
    ASSERT_TRUE(listener.Create("static", "", wk::WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    auto fake = std::make_unique<FakeDrives>();
    // The raw pointer is taken before the move. The watcher owns the fake from then on, so the
    // pointer is good only while w lives.
    FakeDrives* drives = fake.get();
    fake->roots = {"/dev/sr0"};
    fake->discs["/dev/sr0"] = Video("FILM");
    CDriveWatcher w(std::move(fake));
    w.Start(listener.m_hWnd);
    // The third query can begin only after the first two passes are over, including any message
    // they posted.
    drives->WaitForQueries(3); // three passes: the first changed the entry, the others not
    w.Stop();
    // The message is still queued until the pump delivers it. Stopping first means no later pass
    // can add another.
    h.Pump();
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(w.GetDrives()[0].label, "/dev/sr0   [Film]");
}

TEST(DriveWatcher, StopDuringABlockingQueryWaitsForItAndEndsThePass) {
    auto fake = std::make_unique<FakeDrives>();
    FakeDrives* drives = fake.get();
    fake->roots = {"/dev/sr0", "/dev/sr1"};
    fake->holdQueries = true;
    CDriveWatcher w(std::move(fake));
    w.Start(0);
    drives->WaitForQueries(1); // the first drive spins up
    // Stop blocks until the held query ends, so it needs a thread of its own; called here, it
    // would never let the test reach Release.
    auto stopped = std::async(std::launch::async, [&] { w.Stop(); });
    // The query may be released only once the stop request is visible; earlier, the pass could go
    // on to the second drive and the count would be 2.
    while (!w.IsStopRequested())
        std::this_thread::yield();
    // A zero wait merely asks for the state: Stop has not returned while the query is held.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    drives->Release();
    stopped.get();
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(drives->Queries(), 1); // the second drive was not asked any more
    // The first drive's answer is stored although the stop was already requested. The fake has no
    // disc for it, hence this label.
    EXPECT_EQ(w.GetDrives()[0].label, "/dev/sr0   [No disc]");
}

} // namespace
} // namespace qc::ui
