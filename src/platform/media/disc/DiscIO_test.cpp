/*
 * Drives the disc I/O object with scripted drives, so that detection, selection, erasing, writing
 * and cancelling can be checked without hardware, and tests the session import on small ISO files.
 * Rig shares one script with the provider: a test fills in the drives, calls Start, and later
 * reads from the script what the provider was asked to do. Since the work runs on another thread,
 * the tests wait for the matching event before they read a result. The import tests need no Rig,
 * because ImportIsoSession works directly on an image.
 */
#include <gtest/gtest.h>

#include "platform/media/disc/DiscIO.h"
#include "platform/media/disc/DiscIOTestSink.h"
#include "platform/media/disc/ScriptedDrives.h"

#include <algorithm>

#include "TestEnvironment.h"

namespace media {
namespace {

// The script is held here and by the provider, so settings changed after Start still reach it. The
// drives have to be filled in before Start, which runs the detection.
struct Rig {
    std::shared_ptr<ScriptedDriveProvider::Script> script =
        std::make_shared<ScriptedDriveProvider::Script>();
    Ref<IDiscIO> io;
    Ref<DiscEventRecorder> sink = MakeRef<DiscEventRecorder>();
    std::uint32_t cookie = 0;

    // Creates the object only now, with the sink advised before detection so that the drives event
    // cannot be missed. On return that event is taken and the drive list can be used.
    void Start() {
        io = CreateDiscIO(std::make_unique<ScriptedDriveProvider>(script));
        io->Advise(IID_IDiscIOEvents, sink.Get(), &cookie);
        io->AttachImage(CreateDiscImage().Get());
        io->DetectDrives();
        EXPECT_EQ(sink->WaitEvent(kDiscEventDrives), kDiscOk);
    }
    std::int32_t Prop(std::int32_t p) {
        // -99 is none of the values the tests expect, while -1 can mean "unknown". A getter that
        // leaves its output untouched therefore shows up as a mismatch.
        std::int32_t v = -99;
        io->GetDiscProperty(p, &v);
        return v;
    }
    std::string Str(std::int32_t p) {
        std::string s;
        io->GetDriveString(p, &s);
        return s;
    }
};

// Builds a drive whose usage follows from the state: an appendable disc (1) gets 20000 used blocks
// and 2 sessions, any other state none. The free capacity is 100000 blocks in each case.
ScriptedDisc Drive(const char* path, std::int32_t media, std::int32_t state,
                   std::vector<std::int32_t> speeds = {}) {
    ScriptedDisc d;
    d.drive = DiscDrive{path, "VEND", "Writer", "1.0"};
    d.status.media = media;
    d.status.state = state;
    d.status.capacityBlocks = 100000;
    d.status.usedBlocks = state == 1 ? 20000 : 0;
    d.status.sessions = state == 1 ? 2 : 0;
    d.status.speeds = std::move(speeds);
    return d;
}

TEST(DiscIO, DrivesComeFromTheProviderWithTheImageRecorderLast) {
    Rig r;
    r.script->drives = {Drive("/dev/sr0", 9, 1, {1418240, 2836480}), Drive("/dev/sr1", 26, 0)};
    r.Start();
    std::int32_t count = 0;
    r.io->GetDriveCount(&count);
    // Two scripted drives and the image recorder.
    ASSERT_EQ(count, 3);
    struct Case {
        int index;
        const char* path;
        int media, state, capacity, used, speeds;
    };
    // The last case is the recorder: an empty path, a blank disc of the image file type, capacity
    // unknown (-1) and no speeds.
    for (const Case c :
         {Case{0, "/dev/sr0", 9, 1, 100000, 20000, 2}, Case{1, "/dev/sr1", 26, 0, 100000, 0, 0},
          Case{2, "", kDiscMediaImageFile, 0, -1, 0, 0}}) {
        ASSERT_EQ(r.io->SelectDrive(c.index), S_OK);
        // The disc is read on the worker, so its properties are asked for only once the info event
        // is in.
        r.sink->WaitEvent(kDiscEventInfo);
        EXPECT_EQ(r.Str(4), c.path);
        EXPECT_EQ(r.Prop(8), c.media) << c.index;
        EXPECT_EQ(r.Prop(9), c.state) << c.index;
        EXPECT_EQ(r.Prop(12), c.capacity) << c.index;
        EXPECT_EQ(r.Prop(13), c.used) << c.index;
        std::int32_t speeds = -1;
        r.io->GetSpeedCount(&speeds);
        EXPECT_EQ(speeds, c.speeds) << c.index;
    }
    // With three entries the last valid index is 2.
    EXPECT_EQ(r.io->SelectDrive(3), E_INVALIDARG);
    // The loop ended on the image recorder, so the scripted drive is selected again before its
    // strings are read.
    r.io->SelectDrive(0);
    r.sink->WaitEvent(kDiscEventInfo);
    EXPECT_EQ(r.Str(5), "VEND");
    EXPECT_EQ(r.Str(6), "Writer");
    EXPECT_EQ(r.Str(7), "1.0");
    std::int32_t speed = -1;
    // Index 1 of {1418240, 2836480} gives 2836480; index 2 is already past the end.
    r.io->SelectSpeed(1);
    r.io->GetSpeed(&speed);
    EXPECT_EQ(speed, 2836480);
    EXPECT_EQ(r.io->SelectSpeed(2), E_INVALIDARG);
}

TEST(DiscIO, EraseReportsItsOutcomeAndRereadsTheDisc) {
    Rig r;
    ScriptedDisc rw = Drive("/dev/sr0", 10, 2);
    rw.hasAfterErase = true;
    // Copied first and then changed, so that the state, going from 2 to 0, is all that differs
    // after the erase.
    rw.afterErase = rw.status;
    rw.afterErase.state = 0;
    ScriptedDisc bad = Drive("/dev/sr1", 10, 2);
    bad.eraseResult = kDiscFailed;
    r.script->drives = {rw, bad};
    r.Start();
    r.io->SelectDrive(0);
    r.sink->WaitEvent(kDiscEventInfo);
    r.io->EraseDisc(1, true);
    EXPECT_EQ(r.sink->WaitEvent(kDiscEventErased), kDiscOk);
    // Once erased, the disc is read anew; without this wait the property could still show the full
    // disc. WaitEvent picks by kind, so it does not matter which of the two events came first.
    r.sink->WaitEvent(kDiscEventInfo);
    EXPECT_EQ(r.Prop(9), 0);
    EXPECT_EQ(r.script->lastMethod, 1);
    r.io->SelectDrive(1);
    r.sink->WaitEvent(kDiscEventInfo);
    r.io->EraseDisc(0, false);
    EXPECT_EQ(r.sink->WaitEvent(kDiscEventErased), kDiscFailed);
    // The image recorder has nothing to erase.
    r.io->SelectDrive(2);
    r.sink->WaitEvent(kDiscEventInfo);
    r.io->EraseDisc(0, true);
    EXPECT_EQ(r.sink->WaitEvent(kDiscEventErased), kDiscFailed);
}

TEST(DiscIO, WriteIsBusyUntilItEndsAndACancelAnswerStopsIt) {
    Rig r;
    r.script->drives = {Drive("/dev/sr0", 9, 0, {1418240})};
    // The scripted write now stops at a gate until Open is called, which gives the test time to
    // look at a write in progress.
    r.script->gated = true;
    r.Start();
    r.io->SelectDrive(0);
    r.sink->WaitEvent(kDiscEventInfo);
    r.io->SelectSpeed(0);
    ASSERT_EQ(r.io->WriteImage(0), S_OK);
    // From here until Open the write cannot end, so the busy flag and the refused second write do
    // not depend on timing.
    r.script->WaitRunning();
    std::int16_t busy = 0;
    r.io->GetBusy(&busy);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(r.io->WriteImage(0), E_UNEXPECTED); // one write at a time
    r.script->Open();
    EXPECT_EQ(r.sink->WaitEvent(kDiscEventDone), kDiscOk);
    // Read right after the end event, so the object has to clear its busy flag before it sends
    // that event.
    r.io->GetBusy(&busy);
    EXPECT_EQ(busy, 0);
    std::int32_t result = 0;
    r.io->GetResult(&result);
    EXPECT_EQ(result, kDiscOk);
    // Flag 0 reaches the provider as close = true, and the selected speed arrives in bytes per
    // second, not as an index.
    EXPECT_TRUE(r.script->lastClose);
    EXPECT_EQ(r.script->lastSpeed, 1418240);
    std::vector<std::int32_t> states;
    // The sink keeps the events of its whole life, so the states are collected before the second
    // write adds its own.
    for (const auto& e : r.sink->Events())
        if (e.id == kDiscDispatchProgress) {
            EXPECT_EQ(e.a, kDiscOperationWrite);
            states.push_back(e.b);
        }
    // Lead-in, two reports while writing, then lead-out: the order must hold, and no report may be
    // lost or doubled.
    EXPECT_EQ(states, (std::vector<std::int32_t>{9, 10, 11, 11, 12, 13}));

    // Flag 1 leaves the disc open; a cancel answered in the lead-in ends the write cancelled.
    r.script->gated = false;
    // Set while no write is running, because the worker's thread reads it during progress events.
    // The sink then answers the report of state 9 with true.
    r.sink->cancelAt9 = true;
    ASSERT_EQ(r.io->WriteImage(1), S_OK);
    EXPECT_EQ(r.sink->WaitEvent(kDiscEventDone), kDiscCancelled);
    EXPECT_FALSE(r.script->lastClose);
}

TEST(DiscIO, UnadvisedSinksHearNothingAndTheWorkerIsJoined) {
    Rig r;
    r.Start();
    EXPECT_EQ(r.io->Unadvise(r.cookie), S_OK);
    EXPECT_EQ(r.io->Unadvise(r.cookie), E_INVALIDARG);
    // Counted after Unadvise, so that events from Start do not matter. The two jobs queued next
    // would each have an event to send.
    const std::size_t before = r.sink->Events().size();
    r.io->DetectDrives();
    r.io->SelectDrive(0);
    // Once the worker is joined nothing can add an event any more, so the count below is final and
    // needs no waiting.
    r.io.Reset(); // joins the worker with its jobs dropped or done
    EXPECT_EQ(r.sink->Events().size(), before);
}

} // namespace
} // namespace media

namespace media {
namespace {

// Lists the root's direct children only, in the image's order, with a mark on imported ones.
// Folder names end in a backslash, and a name that is not a string becomes "?".
std::vector<std::string> ImportedNames(IDiscImage& image) {
    std::vector<std::string> names;
    // Starting at -1, the end mark, makes an image without children give an empty list.
    std::int32_t at = -1;
    image.GetFirstChild(0, &at);
    for (; at != -1; image.GetNextSibling(at, &at)) {
        Value name, imported;
        image.GetItemProperty(2, at, &name);
        image.GetItemProperty(6, at, &imported);
        names.push_back(name.AsString().value_or("?") +
                        (imported.AsInt64().value_or(0) == 1 ? " (imported)" : ""));
    }
    return names;
}

// The last session of an image comes in as imported items; a file that is no image, or a damaged
// one, leaves the compilation as it was.
TEST(DiscSessionImport, ReadsTheTreeAndRefusesDamagedImages) {
    const auto root = qc::test::TestRoot();
    qc::test::WriteFileBytes(root / "a.txt", "a");
    // The byte 0xFF occurs nowhere in valid UTF-8, so the import has to replace it: it comes back
    // as EF BF BD, the replacement character U+FFFD.
    const std::string bad = std::string("bad") + char(0xFF) + ".txt";
    qc::test::WriteFileBytes(root / bad, "b");
    Ref<IDiscImage> old = CreateDiscImage();
    std::int32_t item = -1, folder = -1;
    old->AddFolderItem(0, "dir", &folder);
    old->AddFileItem(folder, (root / "a.txt").string(), &item);
    old->AddFileItem(0, (root / bad).string(), &item);
    const std::string iso = (root / "s.iso").string();
    ASSERT_EQ(old->WriteIsoFile(iso), S_OK) << old->GetLastError();

    Ref<IDiscImage> image = CreateDiscImage();
    // An item of the image's own, there before the import: it must survive and stay without the
    // imported mark.
    image->AddFolderItem(0, "mine", &item);
    ASSERT_EQ(ImportIsoSession(*image, iso), S_OK) << image->GetLastError();
    auto names = ImportedNames(*image);
    // Sorted because the order of the imported items is not what is tested. a.txt is absent from
    // the list since it lies inside "dir".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bad\xEF\xBF\xBD.txt (imported)", "dir\\ (imported)",
                                               "mine\\"}));

    // The same session read the way a drive's disc is (libisoburn, by a drive address).
    Ref<IDiscImage> viaDrive = CreateDiscImage();
    // The "stdio:" prefix makes libburn treat an ordinary file as a drive, so this way of reading
    // is tested without a real one.
    ASSERT_EQ(ImportIsoSession(*viaDrive, "stdio:" + iso), S_OK) << viaDrive->GetLastError();
    auto driveNames = ImportedNames(*viaDrive);
    std::sort(driveNames.begin(), driveNames.end());
    EXPECT_EQ(driveNames,
              (std::vector<std::string>{"bad\xEF\xBF\xBD.txt (imported)", "dir\\ (imported)"}));

    // Random bytes, a cut image and an image with its volume descriptors overwritten.
    std::string noise(64 * 1024, '\0');
    // The bytes come from a formula, so each run tests the same noise.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    // An ISO image's volume descriptors start at block 16, byte 32768. The cut leaves 32868 bytes,
    // which ends 100 bytes into the first descriptor.
    std::string cut = qc::test::ReadFileBytes(iso).substr(0, 16 * 2048 + 100);
    std::string garbled = qc::test::ReadFileBytes(iso);
    // Overwrites blocks 16 and 17, bytes 32768 to 36863, and keeps the file's length, so only the
    // content can give the damage away.
    for (std::size_t i = 16 * 2048; i < 18 * 2048; ++i)
        garbled[i] = char(i * 31);
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"noise.iso", noise},
                                      {"cut.iso", cut},
                                      {"garbled.iso", garbled}}) {
        qc::test::WriteFileBytes(root / name, bytes);
        // A new image for each file, so that leftovers of one failed import cannot be blamed on
        // the next. Finding "mine" alone afterwards shows that nothing was half imported.
        Ref<IDiscImage> fresh = CreateDiscImage();
        fresh->AddFolderItem(0, "mine", &item);
        EXPECT_EQ(ImportIsoSession(*fresh, (root / name).string()), E_FAIL) << name;
        EXPECT_EQ(ImportedNames(*fresh), std::vector<std::string>{"mine\\"}) << name;
    }
    EXPECT_EQ(ImportIsoSession(*image, (root / "missing.iso").string()), E_FAIL);
}

} // namespace
} // namespace media
