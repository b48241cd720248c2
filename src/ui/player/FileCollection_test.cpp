/*
 * Tests the collection, the file descriptions and the recorder helpers, mostly on fake media
 * objects, with a final test on the media layer's own player. A headless harness holds the message
 * queue: posted messages arrive when Pump runs, sent ones at once, and checks on both sides of a
 * Pump tell the two apart. The fakes log their calls as text, which lets a test compare the exact
 * order of player commands. The recorder settings, the class registry and the disc probe are
 * shared by the whole process, so tests that change them clear them at their end.
 */
#include "ui/player/FileCollection.h"

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Ids.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/PlayerTestDoubles.h"
#include "platform/media/player/Presenters.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/player/PlayerPages.h"
#include "ui/player/PlayerWindowTestDoubles.h"

namespace qc::ui {
namespace {

using test::FakeMediaFile;
using test::FakePlayer;

// Receives the collection's notifications.
class Owner : public wk::Wnd {
public:
    std::vector<int> codes;
    // Keeps the codes in order of arrival, then passes the message on to the base class like any
    // other.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_PLAYER_NOTIFY)
            codes.push_back(int(w));
        return wk::Wnd::WindowProc(msg, w, l);
    }
};

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The process id keeps test programs running side by side apart, and the counter separates
        // several folders within one, as in a test that holds two at once.
        path = std::filesystem::temp_directory_path() /
               ("qc_player_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // The error code overload keeps the destructor from throwing when something cannot be
        // removed.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
    // The name may contain folders, which are made as needed. The stream is a temporary, closed at
    // the end of its statement, so the content is on disk before the path is returned.
    std::string Touch(const std::string& rel, const std::string& content = "data") const {
        const auto p = path / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
};

media::Ref<FakeMediaFile> ClipFile(int rate = 48000, int channels = 2) {
    auto f = media::MakeRef<FakeMediaFile>();
    f->video = {
        media::VideoFormatInfo{.codecName = "h264", .width = 640, .height = 360, .frameRate = 25}};
    media::AudioFormatInfo a;
    a.codecName = "aac";
    a.sampleRate = rate;
    a.channels = channels;
    // Two equal audio streams leave a second track to switch to, while the single video stream
    // makes video index 1 out of range.
    f->audio = {a, a};
    return f;
}

// Adopt takes over the reference the new object starts with. The path is only stored here; the
// file is opened when OpenFile is called, by the test or by SelectFile.
FileRef Desc(media::Ref<FakeMediaFile> file, const std::string& path) {
    FileRef d = FileRef::Adopt(new CFileDesc2());
    d->SetMediaFile(media::Ref<media::IMediaFile>(file.Get()));
    d->m_Path = path;
    return d;
}

// The player pages' shared handlers: the size handler posts the update after the page's own
// resizing; the event handler posts the refresh only to a window that exists.
TEST(PlayerPages, SizeAndRefreshHandlersPostToThePage) {
    wk::test::Harness h;
    struct Page : wk::Wnd {
        std::vector<std::string> seen;
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_PLAYER_UPDATE_WINDOW)
                seen.push_back("update " + std::to_string(w) + " " + std::to_string(l & 0xFFFF) +
                               "x" + std::to_string((l >> 16) & 0xFFFF));
            if (msg == WM_PLAYER_REFRESH)
                seen.push_back("refresh " + std::to_string(w));
            return wk::Wnd::WindowProc(msg, w, l);
        }
    } page;
    ASSERT_TRUE(page.CreateEx(0, "Page", "", wk::WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    EXPECT_EQ(WM_PLAYER_UPDATE_WINDOW, 1201u);
    EXPECT_EQ(WM_PLAYER_REFRESH, 1204u);
    // Lets the messages from creating the window through, so that the list starts empty.
    h.Pump();
    page.seen.clear();
    OnPlayerPageSize(page, 0, 320, 200, [&] { page.seen.push_back("resize"); });
    EXPECT_EQ(page.seen, std::vector<std::string>{"resize"}); // posted, not sent
    EXPECT_EQ(PostPlayerRefresh(page.m_hWnd, 2), 0);
    h.Pump();
    EXPECT_EQ(page.seen, (std::vector<std::string>{"resize", "update 0 320x200", "refresh 2"}));
    // Copied before the window is destroyed, to post to a handle that no longer names a window.
    const wk::HWND gone = page.m_hWnd;
    page.DestroyWindow();
    EXPECT_EQ(PostPlayerRefresh(gone, 0), 0);
    EXPECT_EQ(PostPlayerRefresh(0, 0), 0);
    // The return value is 0 whether or not something was posted, so the empty queue is the proof
    // that nothing was.
    EXPECT_FALSE(h.GetApp().HasPending());
}

TEST(FileDesc2, TitlesAndNamesFromTagsAndPaths) {
    TempDir dir;
    // Answers that no path is on a disc, so the titles come from the tag or from the path.
    SetOpticalDiscProbe([](const std::string&, std::string*) { return false; });
    // A tag is trimmed, its underscore becomes a space and its case is evened out. The title set
    // type takes the folder above VIDEO_TS and keeps its underscore. The last case, with type 1
    // and a lower-case folder, is named after the file.
    struct Case {
        const char* path;
        std::int32_t type;
        const char* titleTag;
        const char* title;
        const char* display;
    } cases[] = {
        {"holiday_trip.mp4", 1, nullptr, "Holiday trip", "holiday_trip.mp4"},
        {"a.mkv", 1, "  my_SONG ", "My song", "a.mkv"},
        {"summer_2010/VIDEO_TS/VTS_01_1.VOB", kMediaTypeDvdTitleSets, nullptr, "Summer_2010",
         "VTS_01_1.VOB"},
        {"summer_2010/video_ts/VTS_01_1.VOB", 1, nullptr, "Vts 01 1", "VTS_01_1.VOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto file = ClipFile();
        file->type = c.type;
        if (c.titleTag)
            file->tags->PutString("Title", 0, c.titleTag);
        // A track tag may carry the total as well: "7/12" is read as track 7.
        file->tags->PutString("Track", 0, "7/12");
        // Held by a plain pointer, so the test owns the first reference and gives it back with
        // Release at the end of the pass.
        CFileDesc2* d = new CFileDesc2();
        d->SetMediaFile(media::Ref<media::IMediaFile>(file.Get()));
        EXPECT_EQ(d->OpenFile(dir.Touch(c.path)), 0);
        EXPECT_EQ(d->m_Title, c.title);
        EXPECT_EQ(d->m_DisplayName, c.display);
        EXPECT_EQ(d->m_Track, 7);
        EXPECT_EQ(d->m_VideoCount, 1);
        EXPECT_EQ(d->m_AudioCount, 2);
        // Unnamed tracks are numbered from 0, so the second stream is "Track 1".
        EXPECT_EQ(d->m_AudioStreams[1].Name, "Track 1");
        EXPECT_EQ(d->m_VideoStreams[0].FramesCount, 100);
        d->Release();
    }
    // A disc in a drive takes its label, or "DVDVideo" without one.
    for (const auto& [label, title] : {std::pair{"MY_HOLIDAY", "My holiday"}, {"", "DVDVideo"}}) {
        // The label is copied into the probe, which is kept until the next one is set and so must
        // not depend on the loop's variables.
        SetOpticalDiscProbe([l = std::string(label)](const std::string&, std::string* out) {
            *out = l;
            return true;
        });
        auto file = ClipFile();
        file->type = kMediaTypeDvd;
        file->dvd = true;
        file->titles = 3;
        FileRef d = Desc(file, "");
        EXPECT_EQ(d->OpenFile(dir.Touch("VIDEO_TS/VTS_01_1.VOB")), 0);
        EXPECT_EQ(d->m_Title, title);
        EXPECT_EQ(d->m_TitleCount, 3);
    }
    // Takes the test's probe away, so that later tests do not find a disc in a drive.
    SetOpticalDiscProbe({});
}

TEST(FileDesc2, TagTextsAreEscapedAndCut) {
    EXPECT_EQ(NormalizeTagText("my_SONG"), "My song");
    EXPECT_EQ(NormalizeTagText("   "), "");
    // C3 A9 is a valid UTF-8 pair and stays a letter. The byte FF cannot occur in UTF-8, so it is
    // written out as the four characters \xff.
    EXPECT_EQ(NormalizeTagText("caf\xC3\xA9 \xFFx"), "Café \\xffx");
    const std::string huge(5000, 'a');
    const std::string cut = NormalizeTagText(huge);
    // The three characters beyond the limit are the dots that mark the cut.
    EXPECT_EQ(cut.size(), kMaxTagChars + 3);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
}

TEST(FileDesc2, SwfOnceOpenedAndLength) {
    TempDir dir;
    auto file = ClipFile();
    FileRef swf = Desc(file, "");
    // The name says nothing about the type, so it must come from the first bytes, "FWS".
    EXPECT_EQ(swf->OpenFile(dir.Touch("movie.bin", "FWS\x05....")), 0);
    EXPECT_EQ(swf->m_MediaType, kMediaTypeSwf);
    EXPECT_TRUE(swf->m_Swf);
    EXPECT_TRUE(swf->m_VideoStreams.empty());
    // The media file was not asked for its streams at all, which is stricter than finding the list
    // empty.
    EXPECT_EQ(std::count(file->calls.begin(), file->calls.end(), "streams"), 0);

    // A second opening with another path answers the first result and changes nothing.
    auto broken = ClipFile();
    // Makes the opening fail at a stream, after the media file itself has been opened.
    broken->missingFormat = true;
    FileRef d = Desc(broken, "");
    const std::string first = dir.Touch("first.mkv");
    EXPECT_EQ(d->OpenFile(first), -1);
    // The media file is closed when a stream has no format.
    EXPECT_NE(std::find(broken->calls.begin(), broken->calls.end(), "command 3"),
              broken->calls.end());
    // The cause of the failure is gone, so the second -1 can only be the stored result of the
    // first opening.
    broken->missingFormat = false;
    EXPECT_EQ(d->OpenFile(dir.Touch("second.mkv")), -1);
    EXPECT_EQ(d->m_Path, first);

    // A description that was not opened has no media file to ask, and its duration comes from
    // m_Length.
    FileRef never = FileRef::Adopt(new CFileDesc2());
    never->m_Length = 1234;
    EXPECT_EQ(never->GetDuration(), 1234.0);
    // A new description of the same kind of clip opens well, so the failure above belongs to that
    // one object and not to the clip.
    EXPECT_EQ(Desc(ClipFile(), "")->OpenFile(dir.Touch("ok.mkv")), 0);
}

// Gives a test a collection on a fake player, bound to an owner that records notices. Members are
// destroyed in reverse order, so the collection goes before the player and the window it refers
// to, and the harness goes last.
class FileCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        player = media::MakeRef<FakePlayer>();
        collection = std::make_unique<CFileCollection>(player.Get());
        collection->Init(owner.m_hWnd, nullptr, 0);
    }
    // Opens entry 0, so a test that adds a second clip clears the list first. The owner gets
    // kNotifyFileCurrent twice, from adding and from selecting.
    FileRef AddClip(media::Ref<FakeMediaFile> file) {
        FileRef d = Desc(file, dir.Touch("clip.mkv"));
        collection->AddFile(d);
        EXPECT_TRUE(collection->SelectFile(0));
        return d;
    }
    wk::test::Harness h;
    TempDir dir;
    Owner owner;
    media::Ref<FakePlayer> player;
    std::unique_ptr<CFileCollection> collection;
};

TEST_F(FileCollectionTest, OutputSoundFormatIsClampedForThePlayer) {
    // The cases are a rate below the range, one above it, and a channel count above two; the
    // values inside the limits must come through unchanged.
    struct Case {
        int rate, channels, outRate, outChannels;
    } cases[] = {{11025, 1, 22050, 1}, {96000, 2, 48000, 2}, {44100, 6, 44100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto file = ClipFile(c.rate, c.channels);
        collection->ClearFiles(true);
        AddClip(file);
        EXPECT_EQ(player->audioFormat.sampleRate, c.outRate);
        EXPECT_EQ(player->audioFormat.channels, c.outChannels);
        EXPECT_EQ(file->output.sampleRate, c.outRate);
        // The player gets the media file object itself as its source.
        EXPECT_EQ(player->source.Get(), static_cast<media::Object*>(file.Get()));
    }
}

TEST_F(FileCollectionTest, NotificationsOfSelectionEventsAndFailures) {
    TempDir d2;
    auto file = ClipFile();
    collection->AddFile(Desc(file, dir.Touch("x.mkv")));
    // Adding a file is enough for this notice; nothing has been selected yet.
    EXPECT_EQ(owner.codes, (std::vector<int>{kNotifyFileCurrent}));
    owner.codes.clear();
    // One file is listed, so 5 is out of range. That is a valid way to select nothing, and
    // therefore answers true.
    EXPECT_TRUE(collection->SelectFile(5));
    EXPECT_EQ(owner.codes, (std::vector<int>{kNotifyNoFile}));
    EXPECT_FALSE(collection->GetCurrentFile());

    // A file that fails to open: false, nothing current, no notification.
    auto broken = ClipFile();
    broken->missingFormat = true;
    collection->ClearFiles(true);
    collection->AddFile(Desc(broken, d2.Touch("bad.mkv")));
    // Drops the notice from AddFile, so that the empty list below speaks for SelectFile alone.
    owner.codes.clear();
    EXPECT_FALSE(collection->SelectFile(0));
    EXPECT_FALSE(collection->GetCurrentFile());
    EXPECT_TRUE(owner.codes.empty());

    // Player events are posted, not sent: they arrive when the queue runs.
    player->Raise(media::kPlayerEventPosition);
    player->Raise(media::kPlayerEventState);
    player->Raise(media::kPlayerEventEnd);
    // The events have been raised, but their notices are still in the queue; a sent one would be
    // here already.
    EXPECT_TRUE(owner.codes.empty());
    h.Pump();
    EXPECT_EQ(owner.codes,
              (std::vector<int>{kNotifyPosition, kNotifyPlayState, kNotifyEndOfStream}));

    // Detached: the player is closed and later events reach nobody.
    collection->Detach();
    EXPECT_TRUE(player->closed);
    EXPECT_FALSE(collection->GetCurrentFile());
    player->Raise(media::kPlayerEventPosition);
    // Cleared before the pump, so a notice that had been posted after Detach would still show up
    // in the check.
    owner.codes.clear();
    h.Pump();
    EXPECT_TRUE(owner.codes.empty());
}

TEST_F(FileCollectionTest, AudioTrackSwitchKeepsPositionAndPlayState) {
    auto file = ClipFile();
    FileRef d = AddClip(file);
    // Paused: stays paused at the position.
    player->state = media::kPlayerPaused;
    player->position = 1500;
    player->calls.clear();
    collection->SelectAudioTrack(1);
    EXPECT_EQ(d->m_SelectedAudio, 1);
    EXPECT_EQ(file->selectedAudio, 1);
    // "source" comes from loading the file again, "start -1" is the cue. There is no "start 0",
    // which would set the player going.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"stop", "source", "start -1", "seek 1500"}));
    EXPECT_EQ(player->state, media::kPlayerPaused);
    // Playing: plays on from the position.
    player->state = media::kPlayerPlaying;
    player->position = 2500;
    player->calls.clear();
    collection->SelectAudioTrack(0);
    // The same steps as above, with the final "start 0" that makes it play on.
    EXPECT_EQ(player->calls,
              (std::vector<std::string>{"stop", "source", "start -1", "seek 2500", "start 0"}));
    // The same track, or one past the count: nothing.
    player->calls.clear();
    // Track 0 is the current one by now, 2 equals the track count, -3 is negative, and the clip
    // has no second video stream. None of them may touch the player.
    collection->SelectAudioTrack(0);
    collection->SelectAudioTrack(2);
    collection->SelectAudioTrack(-3);
    collection->SelectVideoTrack(1);
    EXPECT_TRUE(player->calls.empty());
    // Play/pause toggles.
    collection->PlayPause(true);
    // The player was left playing by the last switch, so the first toggle pauses it and the second
    // starts it.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"pause"}));
    collection->PlayPause(true);
    EXPECT_EQ(player->state, media::kPlayerPlaying);
}

TEST_F(FileCollectionTest, RecordingsAreDeletedOnlyWhenTheRecorderMadeThem) {
    // The folder setting decides which files may be deleted, so it has to be set before any take
    // is removed.
    settings::GetAppParams().AudioRecorderFolder = dir.path.string();
    const std::string take1 = dir.Touch("Record-001.mp3");
    const std::string take2 = dir.Touch("Record-0002.wav");
    const std::string other = dir.Touch("notes.mp3");
    // The name fits, but the file lies one folder too deep, which tests the folder rule on its
    // own; notes.mp3 tests the name rule.
    const std::string outside = dir.Touch("sub/Record-003.mp3");
    for (const std::string& p : {take1, take2, other, outside}) {
        FileRef t = FileRef::Adopt(new CFileDesc2());
        t->m_Path = p;
        collection->AddRecording(t);
    }
    // Without deleteFiles the list is emptied and nothing on disk changes.
    collection->ClearRecordings(false);
    EXPECT_TRUE(collection->GetRecordings().empty());
    for (const std::string& p : {take1, take2, other, outside})
        EXPECT_TRUE(std::filesystem::exists(p)) << p;

    std::vector<FileRef> takes;
    for (const std::string& p : {take1, take2, other, outside}) {
        FileRef t = FileRef::Adopt(new CFileDesc2());
        t->m_Path = p;
        collection->AddRecording(t);
        // Keeps a reference of its own, so the pointers compared below stay valid after the
        // collection has dropped the take.
        takes.push_back(t);
    }
    collection->RemoveRecording(takes[0].Get(), true);
    EXPECT_FALSE(std::filesystem::exists(take1));
    ASSERT_EQ(collection->GetRecordings().size(), 3u);
    // The remaining takes keep their order, so the second one has moved to the front.
    EXPECT_EQ(collection->GetRecordings()[0].Get(), takes[1].Get());
    // Three takes are listed and deletion is asked for all of them, but only take2 passes both the
    // name and the folder rule.
    collection->ClearRecordings(true);
    EXPECT_FALSE(std::filesystem::exists(take2));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(outside));
    settings::GetAppParams().AudioRecorderFolder.clear();
}

// A capture object with the devices and lines a test gives.
class FakeCapture final : public media::ICapture {
public:
    // Answers for ICapture itself and leaves other interfaces to the base class.
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::ICapture);
        return Object::Query(iid);
    }
    // "Mic" stands at 0 and 2, so that choosing the first match and choosing the last give
    // different results.
    std::vector<std::string> devices{"Mic", "USB", "Mic"};
    // -1 until something is selected, which tells an untouched object from one set to index 0.
    int device = -1, line = -1;
    media::Result RefreshDevices() override { return S_OK; }
    media::Result GetDeviceCount(std::int32_t* n) override {
        return media::SetOut(n, devices.size());
    }
    media::Result GetDeviceName(std::int32_t i, std::string* n) override {
        *n = devices[std::size_t(i)];
        return S_OK;
    }
    media::Result SelectDevice(std::int32_t i) override {
        device = i;
        return S_OK;
    }
    media::Result RefreshLines() override { return S_OK; }
    media::Result GetLineCount(std::int32_t* n) override { return media::SetOut(n, 1); }
    media::Result GetLineName(std::int32_t, std::string* n) override {
        *n = "Default";
        return S_OK;
    }
    media::Result SelectLine(std::int32_t i) override {
        line = i;
        return S_OK;
    }
    media::Result SetVolume(std::int32_t) override { return S_OK; }
    media::Result SetMute(bool) override { return S_OK; }
    media::Result Start(std::int32_t) override { return S_OK; }
    media::Result Pause() override { return S_OK; }
    media::Result Stop() override { return S_OK; }
    media::Result GetState(std::int32_t* s) override { return media::SetOut(s, 0); }
};

TEST(InitRecorder, ChoosesTheLastDeviceOfTheNameAndNeedsBothSettings) {
    int made = 0;
    media::Ref<FakeCapture> last;
    // Counts the objects made and keeps a reference to the newest, so the test can read what was
    // selected on it.
    media::RegisterClass(media::CLSID_Capture, [&] {
        ++made;
        last = media::MakeRef<FakeCapture>();
        return media::Ref<media::Object>(last.Get());
    });
    settings::AppParams& p = settings::GetAppParams();
    p.AudioRecorderDevice = "Mic";
    p.AudioRecorderLine = "Default";
    media::Ref<media::ICapture> c = InitRecorder();
    ASSERT_TRUE(c);
    // The later of the two "Mic" entries.
    EXPECT_EQ(last->device, 2);
    EXPECT_EQ(last->line, 0);
    // The device is found but not the line. The next call fails earlier, at the device. Both
    // return null although an object was made.
    p.AudioRecorderLine = "Line in";
    EXPECT_FALSE(InitRecorder());
    p.AudioRecorderDevice = "Nothing";
    EXPECT_FALSE(InitRecorder());
    EXPECT_EQ(made, 3);
    // An empty setting is noticed before anything is made, so the count stays at 3.
    p.AudioRecorderLine.clear();
    EXPECT_FALSE(InitRecorder());
    EXPECT_EQ(made, 3);
    p.AudioRecorderDevice.clear();
    // Leaves the class without a maker, so that later tests do not receive the fake.
    media::RegisterClass(media::CLSID_Capture, {});
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The media layer's player on a clock of the test: frames come out in order through the window's
// presenter, its events reach the owner only through the queue, the end is told, and after
// Detach the player's threads are gone.
TEST(FileCollectionOnThePlayer, PlaysInOrderPostsItsEventsAndDetaches) {
    wk::test::Harness h;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    // Atomic, because the player reads it on its own threads while the test moves it. It is
    // declared before the player, which refers to it and so must not outlive it.
    std::atomic<double> clock{0};
    media::PlayerEnvironment env;
    env.monotonicMs = [&clock] { return clock.load(); };
    media::Ref<media::IPlayer> player = media::Query<media::IPlayer>(media::CreatePlayer(env));
    ASSERT_TRUE(player);
    media::playertest::SourceSpec spec;
    // Ten frames at 40 ms each make 400 ms of video, the basis of the frame count worked out in
    // the loop.
    spec.frames = 10;
    spec.audio = false;
    auto source = media::MakeRef<media::playertest::CTestSource>(spec);
    auto presenter = media::MakeRef<media::CRecordingPresenter>(16, 8);
    {
        CFileCollection collection(player.Get());
        collection.Init(owner.m_hWnd, presenter.Get(), 0);
        // The source goes straight to the player. The file added below has no media file and is
        // there for its references.
        ASSERT_EQ(player->SetSource(source.Get()), S_OK);
        FileRef file = FileRef::Adopt(new CFileDesc2());
        file->m_Length = 400;
        collection.AddFile(file);
        owner.codes.clear();
        collection.PlayPause(false);
        // The player's clock starts with the first frame: it is shown before the clock moves.
        ASSERT_TRUE(presenter->WaitForCount(1, 20000));
        bool ended = false;
        // 100 steps of 20 ms reach 2000 ms, well past the 400 ms of video, so the loop ends even
        // when the end notice is late.
        for (int step = 0; step < 100 && !ended; ++step) {
            clock = clock.load() + 20;
            // The frames due at this time: 20 ms gives 0 + 1 = 1, 40 ms gives 2, and from 360 ms
            // on it is 10, the number there is.
            const std::size_t due = std::min<std::size_t>(10, std::size_t(clock / 40) + 1);
            // Waiting for the frame before the clock moves on keeps a slow thread from falling
            // behind and dropping frames.
            ASSERT_TRUE(presenter->WaitForCount(due, 20000));
            h.Pump();
            ended = std::find(owner.codes.begin(), owner.codes.end(), kNotifyEndOfStream) !=
                    owner.codes.end();
        }
        // The end arrives once the player has finished (its thread may still be on its way, late
        // on a loaded machine).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            clock = clock.load() + 20;
            std::this_thread::yield();
            h.Pump();
            ended = std::find(owner.codes.begin(), owner.codes.end(), kNotifyEndOfStream) !=
                    owner.codes.end();
        }
        EXPECT_TRUE(ended);
        const std::vector<media::PresentedFrame> frames = presenter->Frames();
        ASSERT_EQ(frames.size(), 10u);
        // Starts at 1 to compare with the frame before. Times that strictly rise rule out both a
        // wrong order and a repeated frame.
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_GT(frames[i].mediaMs, frames[i - 1].mediaMs);
        EXPECT_NE(std::find(owner.codes.begin(), owner.codes.end(), kNotifyPosition),
                  owner.codes.end());
        collection.Detach();
        EXPECT_FALSE(collection.GetCurrentFile());
        EXPECT_EQ(file->GetRefCount(), 2u); // this test's and the play list's
        // Closed and joined: nothing is presented or posted any more (what was posted before
        // is let through first).
        h.Pump();
        const std::size_t shown = presenter->Count();
        owner.codes.clear();
        // One second further on, a thread still running would have reason to act; the unchanged
        // count shows that none does.
        clock = clock.load() + 1000;
        h.Pump();
        EXPECT_EQ(presenter->Count(), shown);
        EXPECT_TRUE(owner.codes.empty());
        // The test still holds its own reference, so the player exists, but a closed one refuses
        // to start.
        EXPECT_EQ(player->Start(media::kStartPlay), E_UNEXPECTED);
    }
}

} // namespace
} // namespace qc::ui
