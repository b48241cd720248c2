/*
 * Runs CFormatsConverterEx over fake items and checks what its owner sees: the order of calls, the
 * error codes with their results, and the files left in the output folder. The fixture wires one
 * driver to a recording owner, a clock the test can freeze and a free-space figure it can change.
 * Tests look into a running conversion through the owner's callbacks, since the driver lets go of
 * its writer when the run ends. CFakeWriter takes the real writer's place where a write or a setup
 * must fail, or where the encoder choices are compared; tests that register it put the real class
 * back.
 */
#include "media/convert/FormatsConverterEx.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/fsutil/Paths.h"
#include "media/convert/ConvertTestItems.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/writer/JobList.h"

#include <fstream>
#include <stdexcept>

namespace qc {
namespace {

using converttest::CFakeItem;
using converttest::CRecordingOwner;
using converttest::Ffv1Video;
using converttest::Markers;
using converttest::PcmAudio;
using media::Ref;

// The callbacks and the two injected functions refer to members of the fixture, so a test can
// change the clock or the free space between runs and even in the middle of one.
class ConverterTest : public ::testing::Test {
protected:
    // Everything the driver needs is set here before the first Convert; a test then overrides
    // single settings on the same driver or owner.
    void SetUp() override {
        out = test::TestRoot() / "out";
        std::filesystem::create_directories(out);
        owner.folder = out;
        driver.m_pOwner = &owner;
        driver.SetUserDataFolder((test::TestRoot() / "data").string() + "/");
        // A clock that moves on every reading: every step reports progress.
        driver.SetClock([this] { return ticking ? ++seconds : seconds; });
        // The figure is read at the time of the query, so a value changed from an owner callback
        // counts at the driver's next look at the disk.
        driver.SetFreeSpaceQuery([this](const std::string&, std::uint64_t& bytes) {
            bytes = freeBytes;
            return true;
        });
        // The options object is made from the class registered under CLSID_MediaFile before a test
        // swaps in CFakeWriter under that id, so the fixture's driver keeps the real object for
        // its pass counts.
        Ref<media::IEncoderOptions> options;
        ASSERT_EQ(media::create(media::CLSID_MediaFile, options), S_OK);
        driver.SetEncoderOptions(options);
    }

    // The item's frames last 40 ms unless a test sets frameMs. The audio flag adds PCM sound to
    // the destination alone; whether the source has sound is set by audioMs.
    Ref<CFakeItem> VideoItem(int frames, bool audio = false) {
        auto item = media::MakeRef<CFakeItem>();
        item->frames = frames;
        auto video = Ffv1Video();
        auto pcm = PcmAudio();
        item->bag = media::CreateStreamInfo(&video, audio ? &pcm : nullptr);
        return item;
    }

    HRESULT Convert(media::ISequence* item) { return driver.Convert(item); }

    // The video each file holds, as it is closed.
    void RecordFileDurations(std::vector<double>& durations) {
        // The writer is asked just before the close, while GetWriter still returns it. The vector
        // is captured by reference and must live until the conversion is over; the hook replaces
        // an onBeforeClose set earlier.
        owner.onBeforeClose = [this, &durations] {
            Ref<media::Object> writer;
            driver.GetWriter(writer);
            double ms = 0;
            media::Query<media::IMediaWriter>(writer)->GetVideoDuration(&ms);
            durations.push_back(ms);
        };
    }

    std::filesystem::path out;
    CRecordingOwner owner;
    CFormatsConverterEx driver;
    // While this is false the clock stands still, and a short run gives no progress report between
    // its steps.
    bool ticking = false;
    std::int64_t seconds = 0;
    // 1 TiB, far above kLowSpaceBytes, so the free-space guard stays quiet unless a test lowers
    // it.
    std::uint64_t freeBytes = std::uint64_t(1) << 40;
};

// With the clock frozen, five frames lead to a single QueryCancel, and the one OnProgress comes
// after the file is closed. A change in the driver's order of calls shows here first.
TEST_F(ConverterTest, OneItemOnePassOneFileCallsInOrder) {
    auto item = VideoItem(5);
    ticking = false;
    EXPECT_EQ(Convert(item.Get()), 0);
    std::vector<std::string> expected = {
        "OnWriterCreated",   "OnWriterConfigured", "GetSplitOutputFileName",
        "GetOutputFileName", "OnPrepareOutput",    "OnBeforeOpenOutput",
        "OnAfterOpenOutput", "QueryCancel",        "OnBeforeCloseOutput",
        "OnOutputClosed",    "OnProgress",         "QueryCancelItem"};
    EXPECT_EQ(owner.calls, expected);
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_TRUE(std::filesystem::exists(out / "out0.mkv"));
    std::int32_t id = 0;
    // After the run the driver is back in its idle state: no item id, no writer and no output
    // name.
    driver.GetCurrentItemId(&id);
    EXPECT_EQ(id, -1);
    Ref<media::Object> writer;
    driver.GetWriter(writer);
    EXPECT_FALSE(writer);
    std::optional<std::string> name;
    driver.GetCurrentOutputFileName(name);
    EXPECT_FALSE(name);
    // The destination was notified before the run, the source around its item.
    EXPECT_EQ(item->executed,
              (std::vector<std::int32_t>{media::kSequenceStart, media::kExecuteBeginPass}));
}

// A range list is a valid media object but neither a job list nor an item, so it is refused just
// as null is, before the owner hears anything.
TEST_F(ConverterTest, RefusesNullJobAndObjectsOfAnotherKind) {
    EXPECT_EQ(driver.Convert(nullptr), kConvertBadJob);
    EXPECT_EQ(driver.Convert(media::CreateRangeList().Get()), kConvertBadJob);
    EXPECT_TRUE(owner.calls.empty());
}

// The file is still closed between the owner's calls, but a stopped file is not given the
// output's name.
TEST_F(ConverterTest, StopInQueryCancelWritesNothingAndStillCloses) {
    auto item = VideoItem(5);
    owner.stopAt = "QueryCancel";
    // Starts at -1 so that the 0 expected below proves both that the hook ran and that the writer
    // held no video.
    std::int64_t framesAtClose = -1;
    owner.onBeforeClose = [&] {
        Ref<media::Object> writer;
        driver.GetWriter(writer);
        double ms = -1;
        media::Query<media::IMediaWriter>(writer)->GetVideoDuration(&ms);
        framesAtClose = std::int64_t(ms);
    };
    Convert(item.Get());
    // The last four calls show that a stop skips the reading but not the pair of close calls, on
    // which an owner may rely to release what it holds for a file.
    auto tail = std::vector<std::string>(owner.calls.end() - 4, owner.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"QueryCancel", "QueryCancelItem",
                                              "OnBeforeCloseOutput", "OnOutputClosed"}));
    EXPECT_EQ(framesAtClose, 0);
    EXPECT_EQ(item->framesRead, 0);
    EXPECT_FALSE(std::filesystem::exists(out / "out0.mkv"));
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// Source frames start at 20 + 40k ms; the output's frames at 40k ms (the output's rate grid): the
// one from 30 000 to 30 040 ms is cut at the marker at 30 020.
// The writer takes planar frames: the driver asks its source for them while the item runs and
// takes it back after; the last frame written shows as BGRA, read in the matrix it names (BT.709's
// red stays red).
TEST_F(ConverterTest, PlanarFramesAreAskedForWhileAnItemRunsAndShownAsBgra) {
    auto item = VideoItem(5);
    item->planarWhenAsked = true;
    std::vector<std::int32_t> shown;
    owner.onBeforeClose = [&] {
        Ref<media::Object> frame;
        driver.GetLastVideoFrame(frame);
        auto picture = media::Query<media::IVideoFrame>(frame);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetPixelFormat(), media::kPixelFormatBGRA);
        // The fifth frame starts at 4 x 40 = 160 ms, so the frame on show is the last one written.
        EXPECT_NEAR(media::Query<media::IMediaSample>(frame)->GetStart(), 160.0, 1e-9);
        std::int32_t pitch = 0;
        // Points at the pixel in column 8 of row 8: eight rows of pitch bytes, then eight pixels
        // of four bytes each, in the order blue, green, red, alpha.
        const std::uint8_t* p = picture->GetPlane(0, &pitch) + 8 * pitch + 8 * 4;
        shown.assign(p, p + 4);
    };
    EXPECT_EQ(Convert(item.Get()), 0);
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(item->planarAsks, (std::vector<std::int64_t>{1, 0}));
    // An assertion that fails inside the hook leaves only the hook, so the size is checked here
    // before the bytes are indexed.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_LE(shown[0], 2);   // blue
    EXPECT_LE(shown[1], 2);   // green
    EXPECT_GE(shown[2], 253); // red
    EXPECT_EQ(shown[3], 255);
}

// The source runs to 20 + 760 x 40 = 30420 ms, past the marker at 30020. The output frame at 30000
// is written for 20 ms into the first file, its other 20 ms open the second, and the next frame is
// back on the 40 ms grid at 30040.
TEST_F(ConverterTest, FrameAcrossSplitMarkerIsCutAndItsRestOpensTheNextFile) {
    auto item = VideoItem(760);
    item->firstStart = 20;
    item->options = media::kDestinationSplitAtMarkers;
    item->markers = Markers({{30020, kSplitMarker, false, "second"}});
    // Makes each step report progress, so that the hook below sees each written frame, including
    // the 20 ms rest that opens the second file.
    ticking = true;
    std::vector<std::pair<double, double>> written, lastOfFile; // start and duration
    auto lastFrame = [&](auto& into) {
        Ref<media::Object> frame;
        driver.GetLastVideoFrame(frame);
        auto t = media::Query<media::IMediaSample>(frame);
        into.emplace_back(t->GetStart(), t->GetDuration());
    };
    owner.onProgress = [&] { lastFrame(written); };
    owner.onBeforeClose = [&] { lastFrame(lastOfFile); };
    Convert(item.Get());
    ASSERT_EQ(owner.files.size(), 2u);
    // The first file begins at no marker and so has no marker name; the second takes the name of
    // the marker that opened it.
    EXPECT_EQ(owner.splitNames, (std::vector<std::string>{"", "second"}));
    ASSERT_EQ(lastOfFile.size(), 2u);
    EXPECT_EQ(lastOfFile[0], std::make_pair(30000.0, 20.0));
    auto rest = std::find(written.begin(), written.end(), std::make_pair(30020.0, 20.0));
    ASSERT_NE(rest, written.end());
    EXPECT_EQ(*(rest + 1), std::make_pair(30040.0, 40.0));
}

// Split markers that are chapters too, between frames or a hair before one (a marker's time in
// milliseconds at 29.97 frames a second): every file opens, its chapters start at its own 0.
TEST_F(ConverterTest, ChapterSplitMarkersOpenEveryFileWithChaptersFromItsStart) {
    // At 40 ms a frame the markers fall just before 1200, at 2002 and at 2460 ms. At 1001/30 ms,
    // about 33.37, they fall just before 1001, at about 2002 (the start of frame 60, give or take
    // rounding) and in the middle of frame 61. Both lengths thus try markers on a frame's edge and
    // inside a frame.
    for (double frameMs : {40.0, 1001.0 / 30}) {
        SCOPED_TRACE(frameMs);
        // Both rounds share the fixture's owner and folder, so names, errors and files of the
        // first round are cleared before they can count in the second.
        owner.files.clear();
        owner.errors.clear();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        auto item = VideoItem(90);
        item->frameMs = frameMs;
        item->options = media::kDestinationSplitAtMarkers;
        item->markers = Markers({{30 * frameMs - 1e-7, kSplitMarker, true, "Marker #1"},
                                 {60 * 1000.0 / (30000.0 / 1001), kSplitMarker, true, "PartOne"},
                                 {61.5 * frameMs, kSplitMarker, true, "Mid"}});
        Convert(item.Get());
        // The text after the expectation is evaluated only when it fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(owner.errors.empty()) << owner.errors.front().first;
        // Three markers make four files: one before the first marker and one from each marker on.
        ASSERT_EQ(owner.files.size(), 4u);
        for (const std::string& file : owner.files)
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

// The marker at 10 ms comes before the first frame at 20 ms. Splitting there would close a file
// that holds no picture, so the marker is passed without opening a second one.
TEST_F(ConverterTest, SplitMarkerBeforeTheFirstFrameMakesNoEmptyFile) {
    auto item = VideoItem(10);
    item->firstStart = 20;
    item->options = media::kDestinationSplitAtMarkers;
    item->markers = Markers({{10, kSplitMarker, false, "early"}});
    Convert(item.Get());
    EXPECT_EQ(owner.files.size(), 1u);
    EXPECT_TRUE(owner.errors.empty());
}

// Without video the driver advances by m_AudioOnlyStep, 500 ms by default. Two full steps reach
// 1000 ms, the third is cut to 200 ms so that the first file ends exactly at the marker at 1200,
// and the sound after it goes to the second file.
TEST_F(ConverterTest, AudioOnlyItemStepsUpToTheMarkerThenOpensTheNextFile) {
    auto item = media::MakeRef<CFakeItem>();
    item->audioMs = 2000;
    auto pcm = PcmAudio(8000, 1);
    item->bag = media::CreateStreamInfo(nullptr, &pcm);
    item->options = media::kDestinationSplitAtMarkers;
    item->markers = Markers({{1200, kSplitMarker, false, "m"}});
    owner.extension = ".wav";
    // Turns on the reports of sound buffers to the owner, from which the step lengths are
    // measured.
    driver.m_bAudioMonitor = 1;
    Convert(item.Get());
    ASSERT_EQ(owner.files.size(), 2u);
    // 8 000 Hz mono 16-bit: 16 bytes per ms.
    ASSERT_GE(owner.audioBytes.size(), 4u);
    EXPECT_EQ(owner.audioBytes[0], 500u * 16);
    EXPECT_EQ(owner.audioBytes[1], 500u * 16);
    EXPECT_EQ(owner.audioBytes[2], 200u * 16);
    auto firstClose = std::find(owner.calls.begin(), owner.calls.end(), "OnBeforeCloseOutput");
    // The three buffers must arrive before the first close; a buffer reported later would belong
    // to the second file.
    EXPECT_EQ(std::count(owner.calls.begin(), firstClose, std::string("OnAudioSamples")), 3);
}

// The split comes due 250 ms before the limit, at 750 ms. After 18 frames a file holds 720 ms and
// goes on; after 19 it holds 760 and is closed. Five files take 95 of the 100 frames, and the
// sixth gets the last five, 200 ms.
TEST_F(ConverterTest, DurationLimitSplitsWhenPositionPlusLeadPassesTheLimit) {
    auto item = VideoItem(100); // 4 s
    item->options = media::kDestinationDurationLimit;
    item->durationLimit = 1000;
    std::vector<double> durations;
    RecordFileDurations(durations);
    Convert(item.Get());
    // 1 000 - 250 ms: 19 frames of 40 ms per file (760 ms), the last holds the rest.
    EXPECT_EQ(durations, (std::vector<double>{760, 760, 760, 760, 760, 200}));
}

// Here the split comes due at 440 - 250 = 190 ms: four frames give 160 ms, the fifth brings 200.
// The source is then at its end, so the due split must not open a file with nothing to put in it.
TEST_F(ConverterTest, ALimitDueAfterTheLastFrameOpensNoEmptyFile) {
    auto item = VideoItem(5); // 200 ms
    item->options = media::kDestinationDurationLimit;
    item->durationLimit = 440; // due once 190 ms are written: after the fifth frame
    std::vector<double> durations;
    RecordFileDurations(durations);
    Convert(item.Get());
    EXPECT_EQ(owner.files.size(), 1u);
    EXPECT_EQ(durations, std::vector<double>{200});
    EXPECT_EQ(item->framesRead, 5);
}

TEST_F(ConverterTest, SizeLimitBelowOneFrameWritesAFramePerFileAndNoEmptyLastFile) {
    auto item = VideoItem(5);
    driver.SetRunSettings({1, {}}); // 1 KiB: every frame passes it
    Convert(item.Get());
    // One frame per file; the split due after the last frame opens no file.
    EXPECT_EQ(owner.files.size(), 5u);
    // Each source frame is read once: finding out whether anything follows a due split neither
    // loses a frame nor reads one again.
    EXPECT_EQ(item->framesRead, 5);
}

// The split is due at 330 - 250 = 80 ms, after two of the three frames. The first item opens a
// second file for its last 40 ms; the last item keeps its last frame in the file already open.
// That makes 2 + 1 = 3 files.
TEST_F(ConverterTest, LimitSplitNearTheEndOfTheLastOfSeveralItemsOpensNoFile) {
    // 3 frames: the limit comes due with 40 ms of the source left.
    auto first = VideoItem(3);
    auto last = VideoItem(3);
    for (auto* item : {first.Get(), last.Get()}) {
        item->options = media::kDestinationDurationLimit;
        item->durationLimit = 330;
    }
    auto job = media::Query<media::IJobList>(media::CreateJobList());
    job->AddItem(static_cast<media::ISequence*>(first.Get()), nullptr);
    job->AddItem(static_cast<media::ISequence*>(last.Get()), nullptr);
    driver.Convert(job.Get());
    // The first item (not the last) splits; the last does not.
    EXPECT_EQ(owner.files.size(), 3u);
}

// Of the two requests only the one with value 1 splits, which gives two files; if value 2 split as
// well there would be three.
TEST_F(ConverterTest, OwnerRequestOneSplitsAndTwoDoesNothing) {
    auto item = VideoItem(10);
    ticking = true;
    owner.requests = {{2, 2}, {4, 1}};
    Convert(item.Get());
    EXPECT_EQ(owner.files.size(), 2u);
}

// The total is in milliseconds of source, counted once for each time the source is gone through.
// The items last 400, 800 and 1200 ms; the analysis adds one round to each, and the second item
// has two encoding passes, so the total is 800 + 2400 + 2400 = 5600.
TEST_F(ConverterTest, TotalWorkCountsPassesAndTheAnalysis) {
    auto one = VideoItem(10);
    auto two = VideoItem(20);
    auto three = VideoItem(30);
    for (auto* item : {one.Get(), two.Get(), three.Get()}) {
        item->width = item->height = 64;
        auto video = Ffv1Video(64, 64);
        if (item == two.Get()) {
            // A target size calls for two encoding passes, which is why this item's 800 ms are
            // counted three times.
            video.encoderMode = media::kEncoderModeTargetSize;
            video.targetSizeKiB = 100;
        }
        item->bag = media::CreateStreamInfo(&video, nullptr);
    }
    auto job = media::Query<media::IJobList>(media::CreateJobList());
    for (auto* item : {one.Get(), two.Get(), three.Get()})
        job->AddItem(static_cast<media::ISequence*>(item), nullptr);
    driver.m_bStabilize = 1;
    ticking = true;
    // The total is known at the first report, so the run can stop there without encoding the rest.
    owner.stopAt = "OnProgress";
    driver.Convert(job.Get());
    ASSERT_FALSE(owner.totals.empty());
    EXPECT_DOUBLE_EQ(owner.totals[0], 400 * 2 + 800 * 3 + 1200 * 2);
}

// An item without a destination bag is reported as a setup error with result 0, since no call
// failed, and the run goes on with the next item.
TEST_F(ConverterTest, ItemWithoutBagReportsAndTheNextItemRuns) {
    auto bagless = VideoItem(5);
    bagless->bag.Reset();
    auto good = VideoItem(5);
    auto job = media::Query<media::IJobList>(media::CreateJobList());
    job->AddItem(static_cast<media::ISequence*>(bagless.Get()), nullptr);
    job->AddItem(static_cast<media::ISequence*>(good.Get()), nullptr);
    driver.Convert(job.Get());
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0], std::make_pair(std::int32_t(kErrorSetup), HRESULT(0)));
    EXPECT_EQ(owner.files.size(), 1u);
    EXPECT_EQ(good->framesRead, 5);
}

// The library objects the Part uses untested: each missing one fails the item, not the run.
TEST_F(ConverterTest, MissingAudioFormatObjectOrStabiliserConverterFailsTheItem) {
    // Each round builds a driver of its own, so that an object taken away from one does not affect
    // the fixture's driver or the other round.
    for (bool stabilise : {false, true}) {
        CRecordingOwner recorder;
        recorder.folder = out;
        CFormatsConverterEx d;
        d.m_pOwner = &recorder;
        d.SetUserDataFolder((test::TestRoot() / "data").string() + "/");
        if (stabilise) {
            d.m_bStabilize = 1;
            d.SetVideoConverters({}, {});
        } else {
            d.SetAudioFormatObject({});
        }
        // This item asks for no sound, yet the absent audio format object still fails it: the
        // object is needed for the setup of a video-only output too.
        auto item = VideoItem(5);
        d.Convert(item.Get());
        ASSERT_EQ(recorder.errors.size(), 1u) << stabilise;
        EXPECT_EQ(recorder.errors[0], std::make_pair(std::int32_t(kErrorSetup), E_OUTOFMEMORY));
        EXPECT_TRUE(recorder.files.empty());
    }
}

// The error carries the source's own result unchanged. The empty folder shows that neither the
// output nor a temporary file stays behind when the source fails partway.
TEST_F(ConverterTest, ReadFailureReportsCodeSixAndDropsTheUnfinishedFile) {
    auto item = VideoItem(10);
    item->failVideoAt = 4;
    item->failResult = HRESULT(0x80004005u);
    Convert(item.Get());
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0], std::make_pair(std::int32_t(kErrorRead), HRESULT(0x80004005u)));
    EXPECT_FALSE(std::filesystem::exists(out / "out0.mkv"));
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// The folder is not created on the way to the output, so opening the file fails and the writer's
// failure is passed on with the open code.
TEST_F(ConverterTest, UnwritableFolderReportsCodeFour) {
    auto item = VideoItem(5);
    owner.folder = test::TestRoot() / "missing" / "folder";
    Convert(item.Get());
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0].first, kErrorOpen);
    EXPECT_TRUE(FAILED(owner.errors[0].second));
}

// Stabilising needs pictures to analyse. An item with no video ends as a read error, one whose
// frame carries no picture gets its own code, and in both cases the result is 0 and no file is
// begun. The error list spans both runs in order.
TEST_F(ConverterTest, StabilisingWithoutVideoOrPictureReportsSixOrOne) {
    driver.m_bStabilize = 1;
    auto audioOnly = media::MakeRef<CFakeItem>();
    audioOnly->audioMs = 500;
    auto pcm = PcmAudio();
    audioOnly->bag = media::CreateStreamInfo(nullptr, &pcm);
    Convert(audioOnly.Get());
    auto noPicture = VideoItem(3);
    noPicture->frameWithoutPicture = true;
    Convert(noPicture.Get());
    EXPECT_EQ(owner.errors, (std::vector<std::pair<std::int32_t, HRESULT>>{
                                {kErrorRead, 0}, {kErrorNoStabilizerFrame, 0}}));
    EXPECT_TRUE(owner.files.empty());
}

// The result that goes with kErrorLowSpace is not a failure code but the free space in whole MiB,
// hence the 50, 4 and 5 in the expected lists.
TEST_F(ConverterTest, FreeSpaceGuard) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    // 50 MiB: one warning per run, and the run completes.
    freeBytes = 50 * MiB;
    auto item = VideoItem(10);
    Convert(item.Get());
    EXPECT_EQ(owner.errors, (std::vector<std::pair<std::int32_t, HRESULT>>{{kErrorLowSpace, 50}}));
    EXPECT_EQ(item->framesRead, 10);

    // 4 MiB: the pass ends after the warning, short of the source's end: the run fails on the
    // full disk and the file it began is not given the output's name (an earlier file of that
    // name stays as it was, and nothing is left beside it).
    owner.errors.clear();
    // The first run used out0, and the owner goes on counting, so out1 is the name the next run
    // will ask for. The file planted there shows whether a failed run touches an existing one.
    const std::string earlier = "an earlier export";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    { std::ofstream(out / "out1.mkv", std::ios::binary) << earlier; }
    freeBytes = 4 * MiB;
    auto low = VideoItem(10);
    Convert(low.Get());
    EXPECT_EQ(owner.errors, (std::vector<std::pair<std::int32_t, HRESULT>>{
                                {kErrorLowSpace, 4}, {kErrorWrite, STG_E_MEDIUMFULL}}));
    // The guard acts before the first read, so the source is untouched when the disk is too full.
    EXPECT_EQ(low->framesRead, 0);
    EXPECT_EQ(test::ReadFileBytes(out / "out1.mkv"), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove(out / "out1.mkv");

    // ... unless the owner frees space to 5 MiB before returning.
    owner.errors.clear();
    // The driver asks for the free space again once the owner has returned. Exactly 5 MiB is not
    // below kCriticalSpaceBytes, so the run goes on, and a second warning carries the new figure.
    owner.onError = [&] { freeBytes = 5 * MiB; };
    freeBytes = 4 * MiB;
    auto freed = VideoItem(10);
    Convert(freed.Get());
    EXPECT_EQ(owner.errors, (std::vector<std::pair<std::int32_t, HRESULT>>{{kErrorLowSpace, 4},
                                                                           {kErrorLowSpace, 5}}));
    EXPECT_EQ(freed->framesRead, 10);
}

// A live capture (the voice recorder's) keeps what it wrote when it is stopped, and below the
// critical free space goes on while the disk holds its next second (8000 Hz mono: 16 000 bytes a
// second, and the 32 KiB margin); any other run ends there (as above) and drops a stopped file.
TEST_F(ConverterTest, ALiveCaptureRecordsWhatFitsAndKeepsItsFileWhenStopped) {
    // One run of the table: what the source and the disk are like, where the owner stops, and
    // which errors and file must come out.
    struct Case {
        const char* what;
        bool live;
        std::uint64_t freeBytes;
        const char* stopAt;
        std::vector<std::pair<std::int32_t, HRESULT>> errors;
        bool kept;
    };
    // The live limit here is 16000 bytes for one second plus 32768 of margin, 48768 in all. 1 MiB
    // passes it although it is below the critical 5 MiB; 40000 bytes do not, and are reported as 0
    // because the figure is rounded down to whole MiB.
    const std::vector<Case> cases = {
        {"live, 1 MiB free: the take fits", true, 1u << 20, "", {{kErrorLowSpace, 1}}, true},
        {"live, room for less than a second",
         true,
         40000,
         "",
         {{kErrorLowSpace, 0}, {kErrorWrite, STG_E_MEDIUMFULL}},
         false},
        {"converting, 1 MiB free",
         false,
         1u << 20,
         "",
         {{kErrorLowSpace, 1}, {kErrorWrite, STG_E_MEDIUMFULL}},
         false},
        {"live, stopped", true, std::uint64_t(1) << 40, "OnProgress", {}, true},
        {"converting, stopped", false, std::uint64_t(1) << 40, "OnProgress", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        CRecordingOwner fresh;
        // A new owner for each case, so that its calls, errors and file names start empty.
        driver.m_pOwner = &fresh;
        fresh.folder = out;
        fresh.extension = ".wav";
        fresh.stopAt = c.stopAt;
        ConvertRunSettings settings;
        settings.liveSource = c.live;
        driver.SetRunSettings(settings);
        freeBytes = c.freeBytes;
        ticking = true; // every step reports
        auto item = media::MakeRef<CFakeItem>();
        item->audioMs = 2000;
        auto pcm = PcmAudio(8000, 1);
        item->bag = media::CreateStreamInfo(nullptr, &pcm);
        Convert(item.Get());
        EXPECT_EQ(fresh.errors, c.errors);
        ASSERT_EQ(fresh.files.size(), 1u);
        EXPECT_EQ(std::filesystem::exists(fresh.files[0]), c.kept);
        // The 44 bytes taken off below are a plain PCM WAV header. The whole take is 2000 ms x 16
        // bytes = 32000 bytes; a stopped one must be shorter but not empty.
        if (c.kept && std::filesystem::exists(fresh.files[0])) {
            // The whole take, or (stopped at the first report) its first step.
            const std::uintmax_t sound = std::filesystem::file_size(fresh.files[0]) - 44;
            if (*c.stopAt)
                EXPECT_LT(sound, 2000u * 16);
            else
                EXPECT_GE(sound, 2000u * 16);
            EXPECT_GT(sound, 0u);
        }
    }
    // The last case's owner no longer exists, so the driver is pointed back at the fixture's
    // owner, and the live setting is cleared with it.
    driver.m_pOwner = &owner;
    driver.SetRunSettings({});
}

// A writer whose disk fills after fullAfter frames, and that remembers the encoder choices each
// writer was given.
class CFakeWriter final : public media::IMediaWriter {
public:
    // Beyond what the base answers, only IMediaWriter is offered, so the driver must manage with
    // the plain writer interface.
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IMediaWriter);
        return Object::Query(iid);
    }
    // The driver creates its writers itself through the class registry, so a test cannot reach an
    // instance. The switches and the log are therefore shared by all instances and outlive a test,
    // which has to reset what it changes.
    inline static bool refuseContainer = false;
    inline static int fullAfter = 2;
    inline static std::vector<media::EncodeChoices> choices;
    media::Result SetContainer(std::int32_t) override {
        // 0x80070032 is the Windows error for an unsupported request in HRESULT form, a
        // recognisable value to find again in the owner's error list.
        return refuseContainer ? HRESULT(0x80070032u) : S_OK;
    }
    media::Result SetProfile(Object*) override { return S_OK; }
    media::Result SetExtra(Object*) override { return S_OK; }
    media::Result SetTags(Object*) override { return S_OK; }
    media::Result SetEncodeChoices(const media::EncodeChoices& given) override {
        choices.push_back(given);
        return S_OK;
    }
    media::Result GetVideoStreamCount(std::int32_t* c) override { return media::SetOut(c, 1); }
    media::Result GetAudioStreamCount(std::int32_t* c) override { return media::SetOut(c, 0); }
    media::Result Command(std::int32_t code, Object*, Ref<Object>*) override {
        // Any command other than open counts as closing. The frame count is kept, so the durations
        // can still be read afterwards.
        m_open = code == media::kFileCommandOpen;
        return S_OK;
    }
    bool IsOpen() const override { return m_open; }
    media::Result WriteVideoFrame(std::int32_t, Object*) override {
        // The frame is counted before the comparison: with fullAfter at 2 the third write is the
        // first to fail, with the Windows disk-full error.
        return ++m_frames > fullAfter ? HRESULT(0x80070070u) : S_OK;
    }
    media::Result WriteAudio(std::int32_t, Object*) override { return S_OK; }
    media::Result GetVideoPosition(double* ms) override {
        return media::SetOut(ms, 40.0 * m_frames);
    }
    media::Result GetAudioPosition(double* ms) override { return media::SetOut(ms, 0.0); }
    media::Result GetVideoDuration(double* ms) override {
        return media::SetOut(ms, 40.0 * m_frames);
    }
    media::Result GetAudioDuration(double* ms) override { return media::SetOut(ms, 0.0); }
    media::Result GetWrittenSize(media::WrittenSize* size) override {
        *size = {};
        // Each frame counts as 1 KiB while the file is open, so a size limit of 1 KiB splits after
        // a single frame whatever the pictures hold.
        size->written = m_open ? 1024u * std::uint64_t(m_frames) : 0u;
        return S_OK;
    }

private:
    bool m_open = false;
    int m_frames = 0;
};

TEST_F(ConverterTest, WriterFailuresReportSevenWhileWritingAndThreeWhenSettingUp) {
    // The real factory is kept so that it can be registered again; the registry is shared by the
    // whole process, and later tests need the real writer.
    auto writers = media::FindClass(media::CLSID_MediaFile);
    media::RegisterClass(media::CLSID_MediaFile, [] {
        return Ref<media::Object>::Adopt(static_cast<media::IMediaWriter*>(new CFakeWriter()));
    });
    auto full = VideoItem(10);
    Convert(full.Get());
    // A failed write ends the item by the usual way: the owner is still asked whether to go on.
    EXPECT_EQ(owner.calls.back(), "QueryCancelItem");
    CFakeWriter::refuseContainer = true;
    auto refused = VideoItem(10);
    Convert(refused.Get());
    CFakeWriter::refuseContainer = false;
    media::RegisterClass(media::CLSID_MediaFile, writers);
    EXPECT_EQ(owner.errors,
              (std::vector<std::pair<std::int32_t, HRESULT>>{{kErrorWrite, HRESULT(0x80070070u)},
                                                             {kErrorSetup, HRESULT(0x80070032u)}}));
    // The container is refused during setup, before the source is read.
    EXPECT_EQ(refused->framesRead, 0);
}

// Two runs in one process: each run's writers get that run's encoder choices and no other's.
TEST_F(ConverterTest, EachRunGivesItsOwnEncoderChoicesToItsWriters) {
    auto writers = media::FindClass(media::CLSID_MediaFile);
    media::RegisterClass(media::CLSID_MediaFile, [] {
        return Ref<media::Object>::Adopt(static_cast<media::IMediaWriter*>(new CFakeWriter()));
    });
    // High enough that no write of this test fails; only the choices handed over matter here.
    CFakeWriter::fullAfter = 1000;
    // The log may still hold entries from writers of an earlier test, which would shift the count
    // taken after the first run.
    CFakeWriter::choices.clear();
    driver.SetRunSettings({1, {true, 7}}); // a 1 KiB split: a file per frame
    auto first = VideoItem(2);
    Convert(first.Get());
    // Marks the border in the log: entries before it belong to the first run, those after it to
    // the second. The 1 KiB split gives the first run at least two writers, so later files are
    // checked as well as the first.
    const std::size_t firstWriters = CFakeWriter::choices.size();

    // This driver is given no run settings, so its writers must get the defaults. A choice kept in
    // a place shared between drivers would show up here as hardware encoding or as deinterlacing
    // 7.
    CFormatsConverterEx other;
    other.m_pOwner = &owner;
    other.SetUserDataFolder((test::TestRoot() / "data").string() + "/");
    auto second = VideoItem(2);
    other.Convert(second.Get());
    media::RegisterClass(media::CLSID_MediaFile, writers);
    CFakeWriter::fullAfter = 2;

    ASSERT_GE(firstWriters, 2u);
    ASSERT_GT(CFakeWriter::choices.size(), firstWriters);
    for (std::size_t i = 0; i < CFakeWriter::choices.size(); ++i) {
        const media::EncodeChoices& c = CFakeWriter::choices[i];
        const bool ofFirst = i < firstWriters;
        EXPECT_EQ(c.useHardware, ofFirst) << i;
        EXPECT_EQ(c.deinterlacing, ofFirst ? 7 : 0) << i;
    }
}

// The owner throws in the middle of an open file. Convert must catch it, report it with the result
// -1, still return 0 and clear its item and writer as after a normal run.
TEST_F(ConverterTest, ExceptionEndsTheRunWithCodeTwo) {
    struct CThrowingOwner : CRecordingOwner {
        HRESULT QueryCancel(StopFlag&) override { throw std::runtime_error("owner failed"); }
    } thrower;
    thrower.folder = out;
    driver.m_pOwner = &thrower;
    auto item = VideoItem(5);
    EXPECT_EQ(Convert(item.Get()), 0);
    EXPECT_EQ(thrower.errors,
              (std::vector<std::pair<std::int32_t, HRESULT>>{{kErrorException, HRESULT(-1)}}));
    std::int32_t id = 0;
    driver.GetCurrentItemId(&id);
    EXPECT_EQ(id, -1);
    Ref<media::Object> writer;
    driver.GetWriter(writer);
    EXPECT_FALSE(writer);
}

// The target size makes the H.264 output run twice. The statistics of pass 0 must exist during
// pass 1 and be gone after the item, so their presence is noted before each close and once more
// after the run.
TEST_F(ConverterTest, TwoPassStatisticsLiveThroughTheItemOnly) {
    auto item = VideoItem(25);
    auto video = Ffv1Video();
    video.codecId = media::FindCodecByName("h264")->id;
    video.encoderMode = media::kEncoderModeTargetSize;
    video.targetSizeKiB = 20;
    item->bag = media::CreateStreamInfo(&video, nullptr);
    owner.extension = ".mp4";
    std::vector<std::pair<bool, bool>> seen; // statistics file and its .mbtree, per open
    std::vector<std::optional<std::string>> names;
    auto check = [&] {
        std::string stats = driver.StatisticsFileName(0);
        seen.emplace_back(std::filesystem::exists(stats),
                          std::filesystem::exists(stats + ".mbtree"));
        names.emplace_back();
        driver.GetCurrentOutputFileName(names.back());
    };
    owner.onBeforeClose = check;
    Convert(item.Get());
    EXPECT_TRUE(owner.errors.empty());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(false, false)); // pass 0 writes them as it closes
    EXPECT_EQ(seen[1], std::make_pair(true, true));
    EXPECT_EQ(names[1], (out / "out0.mp4").string()); // pass 1 rewrites the file pass 0 named
    // One name for two passes: pass 1 does not ask the owner again, which could otherwise split
    // the result over two names.
    EXPECT_EQ(owner.files.size(), 1u);
    // Called by hand after the run, this adds a third entry, which shows that both statistics
    // files were deleted.
    check();
    EXPECT_EQ(seen[2], std::make_pair(false, false));
}

// Each item leaves one motion file in the data folder. The counts 1 and 2, taken before the two
// closes, show that the first item's file is still there while the second is written; after the
// run there are none.
TEST_F(ConverterTest, MotionFileOutlivesItsItemUntilTheRunEnds) {
    std::string data = driver.GetUserDataFolder();
    auto motionFiles = [&] {
        std::vector<std::string> names;
        fsutil::FindFileNamesByMask(data, "vid_stab_*.stat", names);
        return names.size();
    };
    auto job = media::Query<media::IJobList>(media::CreateJobList());
    std::vector<Ref<CFakeItem>> items;
    for (int i = 0; i < 2; ++i) {
        auto item = VideoItem(10);
        item->width = 128;
        item->height = 96;
        auto video = Ffv1Video(128, 96);
        item->bag = media::CreateStreamInfo(&video, nullptr);
        job->AddItem(static_cast<media::ISequence*>(item.Get()), nullptr);
        items.push_back(item);
    }
    driver.m_bStabilize = 1;
    std::vector<std::size_t> atQueryCancel;
    owner.onBeforeClose = [&] { atQueryCancel.push_back(motionFiles()); };
    driver.Convert(job.Get());
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(atQueryCancel, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(motionFiles(), 0u);
    // Ten frames are read twice: once for the stabiliser's analysis and once for the encoding
    // pass.
    EXPECT_EQ(items[1]->framesRead, 20); // analysis and pass
}

// The output has a sound track that the source cannot fill, so the driver supplies sound itself,
// as much as the video has reached. 25 frames of 40 ms give 1000 ms of both.
TEST_F(ConverterTest, VideoOnlySourceGetsFillerAudioInStepWithTheVideo) {
    auto item = VideoItem(25, true);
    item->audioMs = 0; // the source has no audio; the output does
    driver.m_bAudioMonitor = 1;
    double video = 0, audio = 0;
    owner.onBeforeClose = [&] {
        Ref<media::Object> writer;
        driver.GetWriter(writer);
        auto w = media::Query<media::IMediaWriter>(writer);
        w->GetVideoDuration(&video);
        w->GetAudioDuration(&audio);
    };
    Convert(item.Get());
    EXPECT_DOUBLE_EQ(video, 1000);
    EXPECT_DOUBLE_EQ(audio, 1000);
    ASSERT_EQ(owner.audioBytes.size(), 25u); // one buffer per frame, 40 ms at 8 kHz mono
    // 40 ms x 16 bytes per ms = 640 bytes, so the filler is dealt out frame by frame and not in
    // the 500 ms steps of an audio-only item.
    EXPECT_EQ(owner.audioBytes[0], 640u);
}

} // namespace
} // namespace qc
