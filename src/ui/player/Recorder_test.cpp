// The recorder bar and the take list in the player window: take names, a WAV take captured over
// SDL's disk driver, the run's error answers, mute, closing while recording and the take list's
// commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "TestEnvironment.h"
#include "media/profiles/PirrotProfileManager.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/player/PlayerWindow.h"
#include "ui/player/PlayerWindowTestDoubles.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using test::FakeMediaFile;
using test::FakePlayer;

settings::AppParams& Params() {
    return settings::GetAppParams();
}

struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name) {
        path = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string Folder() const { return path.string() + "/"; }
};

void Touch(const fs::path& p) {
    std::ofstream(p) << "x";
}

// ---- take names

TEST(TakeNames, NextFreeNumberIsCreatedInTheFolder) {
    TempDir dir("qc_takes");
    struct Case {
        std::vector<std::string> existing;
        std::string folder; // relative to the temporary folder; "/" appended or not
        std::string extension;
        std::string expected; // "" : no file is created
    };
    const std::vector<Case> cases = {
        {{"Record-000.mp3", "Record-001.mp3"}, "a/", ".mp3", "Record-002.mp3"},
        {{"Record-000.mp3", "Record-001.mp3"}, "b/", ".aac", "Record-000.aac"},
        {{"Record-000.wav", "Record-002.wav"}, "c", ".wav", "Record-001.wav"},
        {{}, "d", ".wav", "Record-000.wav"},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir.path / c.folder;
        fs::create_directories(folder);
        for (const std::string& f : c.existing)
            Touch(folder / f);
        const std::string got = CreateTakeFile((dir.path / c.folder).string(), c.extension);
        EXPECT_EQ(got, (folder / c.expected).lexically_normal().string()) << c.folder;
        EXPECT_TRUE(fs::exists(got)) << got;
        EXPECT_EQ(fs::file_size(got), 0u);
    }
    // 1000 and above keep every digit.
    const fs::path many = dir.path / "many";
    fs::create_directories(many);
    char name[32];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "Record-%03d.ogg", i);
        Touch(many / name);
    }
    EXPECT_EQ(CreateTakeFile(many.string(), ".ogg"), (many / "Record-1000.ogg").string());
    // A folder that cannot take the file: the first name, nothing made.
    const std::string missing = (dir.path / "missing").string();
    EXPECT_EQ(CreateTakeFile(missing, ".wav"), missing + "/Record-000.wav");
    EXPECT_FALSE(fs::exists(dir.path / "missing"));
}

// ---- the window in voice-over mode

media::Ref<FakeMediaFile> Project(double ms) {
    auto f = media::MakeRef<FakeMediaFile>();
    f->video = {
        media::VideoFormatInfo{.codecName = "h264", .width = 320, .height = 180, .frameRate = 25}};
    media::AudioFormatInfo a;
    a.sampleRate = 48000;
    a.channels = 2;
    f->audio = {a};
    f->durationMs = ms;
    return f;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        saved = Params();
        Params().OnStartMoveWindowToCenter = 0;
        Params().OnLoadResizeToMovieBound = 0;
        Params().ShowNumbersInPlayList = 1;
        Params().RecorderMute = 1;
        Params().AudioRecorderVolume = 100;
        Params().AudioRecorderFolder = rec.path.string(); // no trailing separator
        setenv("XDG_DATA_HOME", data.path.c_str(), 1);
        // Two seconds of a distinct pattern as the microphone, read without real-time pacing.
        WriteMicrophone(2);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", micPath.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", (data.path / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        profiles = std::make_unique<profiles::CPirrotProfileManager>(
            "Quillcut", "PirrotProfiles",
            profiles::ProfileManagerOptions{data.Folder(), nullptr, {}});
        profiles->SetFormat(4); // WAV
        player = media::MakeRef<FakePlayer>();
    }
    void TearDown() override {
        window.reset();
        Params() = saved;
        for (const char* v :
             {"SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY", "SDL_AUDIODRIVER"})
            unsetenv(v);
    }
    void Open(bool withCapture = true) {
        window = std::make_unique<CMediaPlayerDlg>(player.Get());
        window->m_bVoiceOver = true;
        window->m_bFullScreenAtStart = false;
        window->m_bCloseOnLeavingFullScreen = false;
        window->m_StartPosition = 0;
        project = Project(10000);
        FileRef d = FileRef::Adopt(new CFileDesc2());
        d->SetMediaFile(media::Ref<media::IMediaFile>(project.Get()));
        ASSERT_EQ(d->OpenFile("Project"), 0);
        window->m_StartFile = d;
        if (withCapture) {
            capture = media::Query<media::ICapture>(media::CreateCapture());
            capture->RefreshDevices();
            capture->SelectDevice(0);
            window->GetCollection().SetCapture(capture);
        }
        ASSERT_TRUE(window->CreateIndirect(CMediaPlayerDlg::Template(), nullptr));
        window->ShowWindow(wk::SW_SHOW);
        h.Pump();
        ASSERT_TRUE(Rec());
        Rec()->m_pProfiles = profiles.get();
        Rec()->m_Messages.startHint = [this] { ++hints; };
        Rec()->m_Messages.completed = [this] { ++completions; };
        Rec()->m_Messages.unableToStart = [this] { ++unable; };
    }
    CRecorderControl* Rec() { return window->GetRecorder(); }
    CPlayList& List() { return window->m_VideoArea.m_PlayList; }
    // Pumps the window's messages until the condition holds (the worker answers through them).
    template <class F> bool PumpUntil(F done) {
        for (int i = 0; i < 2000000 && !done(); ++i) {
            h.Pump();
            std::this_thread::yield();
        }
        return done();
    }
    // The microphone's sound: a distinct pattern of this many seconds (silence after it).
    void WriteMicrophone(int seconds) {
        mic.resize(std::size_t(48000) * 2 * std::size_t(seconds));
        for (std::size_t i = 0; i < mic.size(); ++i)
            mic[i] = std::int16_t((i * 7919 + 13) & 0x7FFF);
        micPath = data.path / "mic.raw";
        std::FILE* f = std::fopen(micPath.c_str(), "wb");
        std::fwrite(mic.data(), 2, mic.size(), f);
        std::fclose(f);
    }
    double Captured() {
        double ms = 0;
        media::Query<media::IMediaSource>(capture)->GetAudioDuration(-1, &ms);
        return ms;
    }
    // Records one take: start, Play, until `ms` of sound were captured, then the stop given.
    void RecordTake(double ms, double stopPosition, bool atEnd) {
        Rec()->ToggleRecording();
        ASSERT_TRUE(PumpUntil([&] { return Rec()->GetCurrentTake() != nullptr; }));
        window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayerControl::IDC_PLAY, 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return Captured() >= ms; }));
        player->position = stopPosition;
        if (atEnd) {
            Rec()->Stop(true);
        } else {
            window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(32858, 0), 0);
        }
        h.Pump();
    }

    wk::test::Harness h;
    test::ResourceFolder res;
    TempDir rec{"qc_rec"}, data{"qc_recdata"};
    settings::AppParams saved;
    std::vector<std::int16_t> mic;
    fs::path micPath;
    std::unique_ptr<profiles::CPirrotProfileManager> profiles;
    media::Ref<FakePlayer> player;
    media::Ref<FakeMediaFile> project;
    media::Ref<media::ICapture> capture;
    std::unique_ptr<CMediaPlayerDlg> window;
    int hints = 0, completions = 0, unable = 0;
};

// The PCM of a WAV file after its header ("data" chunk).
std::vector<std::int16_t> WavPcm(const std::string& path, int* rate = nullptr,
                                 int* channels = nullptr) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> pcm;
    for (std::size_t i = 12; i + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[i + 4], 4);
        const std::string id(&bytes[i], 4);
        if (id == "fmt " && size >= 16 && i + 24 <= bytes.size()) {
            std::uint16_t ch = 0;
            std::uint32_t r = 0;
            std::memcpy(&ch, &bytes[i + 10], 2);
            std::memcpy(&r, &bytes[i + 12], 4);
            if (rate)
                *rate = int(r);
            if (channels)
                *channels = ch;
        }
        if (id == "data") {
            const std::size_t n = std::min<std::size_t>(size, bytes.size() - i - 8) / 2;
            pcm.resize(n);
            std::memcpy(pcm.data(), bytes.data() + i + 8, n * 2);
            break;
        }
        i += 8 + size + (size & 1);
    }
    return pcm;
}

TEST_F(RecorderTest, WavTakeHoldsTheCapturedSoundAndEndsAtThePlayerPosition) {
    // The device delivers at its real pace from a long microphone, so the meters still read the
    // pattern when they are asked, however late a loaded machine asks.
    unsetenv("SDL_DISKAUDIODELAY");
    WriteMicrophone(10);
    Open();
    // Showing the bar cleared the mute setting.
    EXPECT_EQ(Params().RecorderMute, 0);
    EXPECT_EQ(Rec()->m_btnMute.GetPrefix(), "rec_volume_");
    player->position = 1200;
    Rec()->ToggleRecording();
    EXPECT_EQ(hints, 1);
    EXPECT_TRUE(Rec()->IsRecording());
    EXPECT_TRUE(Rec()->IsCapturePaused());
    EXPECT_EQ(player->state, media::kPlayerPaused);
    EXPECT_FALSE(window->m_TransportBar.m_Position.IsWindowEnabled());
    EXPECT_EQ(Rec()->m_Caption.GetText(), "Stop recording");
    ASSERT_TRUE(PumpUntil([&] { return Rec()->GetCurrentTake() != nullptr; }));
    EXPECT_EQ(Rec()->GetOutputPath(), rec.Folder() + "Record-000.wav");
    // Nothing is captured before Play.
    EXPECT_EQ(Captured(), 0.0);
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayerControl::IDC_PLAY, 0), 0);
    EXPECT_FALSE(Rec()->IsCapturePaused());
    ASSERT_TRUE(PumpUntil([&] { return Captured() >= 700; }));
    // The meters show the level of what was read (the pattern reaches full scale).
    ASSERT_TRUE(PumpUntil([&] { return Rec()->GetLevel(0) > -6; }));
    Rec()->OnPosition(player->position);
    EXPECT_GT(Rec()->m_LeftLevel.GetValue(), -6);
    EXPECT_GT(Rec()->m_RightLevel.GetValue(), -6);
    // Pausing playback pauses the capture.
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayerControl::IDC_PLAY, 0), 0);
    EXPECT_TRUE(Rec()->IsCapturePaused());
    Rec()->OnPosition(player->position);
    EXPECT_EQ(Rec()->m_LeftLevel.GetValue(), -60); // nothing is captured while paused
    std::int32_t state = 0;
    capture->GetState(&state);
    EXPECT_EQ(state, media::kPlayerPaused);
    player->position = 3200;
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(32858, 0), 0);
    h.Pump();
    EXPECT_FALSE(Rec()->IsRecording());
    EXPECT_TRUE(Rec()->IsStopped());
    EXPECT_EQ(completions, 0); // a stop is no completion
    EXPECT_EQ(Rec()->m_Caption.GetText(), "Start recording");
    EXPECT_TRUE(window->m_TransportBar.m_Position.IsWindowEnabled());

    ASSERT_EQ(window->GetCollection().GetRecordings().size(), 1u);
    const CFileDesc2& take = *window->GetCollection().GetRecordings()[0];
    EXPECT_FALSE(take.m_BeingRecorded);
    EXPECT_EQ(take.m_Start, 1200);
    EXPECT_EQ(take.m_End, 3200);
    EXPECT_EQ(take.m_Length, 2000);
    EXPECT_EQ(List().GetRowText(0, 0), "1. Record-000");
    EXPECT_EQ(List().GetRowText(0, 1), "00:02");

    int rate = 0, channels = 0;
    const std::vector<std::int16_t> pcm = WavPcm(take.m_Path, &rate, &channels);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);
    ASSERT_GE(pcm.size(), std::size_t(48000 * 2 * 7 / 10));
    // The microphone's sound from its start; past its end the device delivers silence.
    const std::size_t heard = std::min(pcm.size(), mic.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + std::ptrdiff_t(heard), mic.begin()))
        << "not the microphone's start";
    EXPECT_TRUE(std::all_of(pcm.begin() + std::ptrdiff_t(heard), pcm.end(),
                            [](std::int16_t v) { return v == 0; }));
}

// Takes recorded one after another in the same window each hold the microphone's sound as it
// was, at full level: each run takes the capture's format and volume afresh.
TEST_F(RecorderTest, EveryTakeOfTheWindowHoldsTheMicrophonesSound) {
    WriteMicrophone(6);
    Open();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        player->position = 1000.0 * i;
        RecordTake(300, 1000.0 * i + 400, false);
        const auto& takes = window->GetCollection().GetRecordings();
        ASSERT_EQ(takes.size(), std::size_t(i + 1));
        int rate = 0, channels = 0;
        const std::vector<std::int16_t> pcm = WavPcm(takes.back()->m_Path, &rate, &channels);
        EXPECT_EQ(rate, 48000);
        EXPECT_EQ(channels, 2);
        ASSERT_GE(pcm.size(), std::size_t(4800));
        // The take is the microphone's pattern from some point of it on, sample for sample.
        const auto at = std::search(mic.begin(), mic.end(), pcm.begin(), pcm.begin() + 64);
        ASSERT_NE(at, mic.end()) << "not the microphone's sound (first sample " << pcm[0] << ")";
        const std::size_t n = std::min<std::size_t>(pcm.size(), std::size_t(mic.end() - at));
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + std::ptrdiff_t(n), at));
    }
}

TEST_F(RecorderTest, AtTheEndOfTheMediaTheTakeEndsAtTheDuration) {
    Open();
    RecordTake(300, 4000, true);
    ASSERT_EQ(window->GetCollection().GetRecordings().size(), 1u);
    const CFileDesc2& take = *window->GetCollection().GetRecordings()[0];
    EXPECT_EQ(take.m_End, 10000);
    EXPECT_EQ(take.m_Length, 10000);
    EXPECT_TRUE(fs::exists(rec.path / "Record-000.wav"));
}

// Each recorder format row writes its container and its default profile's codec (ffprobe
// judges), whatever rate the profile asks of the capture.
TEST_F(RecorderTest, FormatRowsWriteTheirCodecs) {
    Open();
    std::vector<int> asked;
    Rec()->m_Messages.error = [&](int code) {
        asked.push_back(code);
        return INT_PTR(wk::IDNO);
    };
    struct Case {
        int format;
        const char* file;
        const char* codec; // "" : the run fails
    };
    const std::vector<Case> cases = {
        {0, "Record-000.mp3", "mp3"},
        {2, "Record-000.aac", "aac"},
        {3, "Record-000.m4a", "aac"},
        {6, "Record-000.ogg", "vorbis"},
        // The default AU, AIFF and WMA profiles: a-Law, a-Law, Windows Media Audio 1.
        {8, "Record-000.au", "pcm_alaw"},
        {5, "Record-000.aif", "pcm_alaw"},
        {1, "Record-000.wma", "wmav1"},
    };
    for (const Case& c : cases) {
        profiles->SetFormat(c.format);
        RecordTake(400, 2000, false);
        const fs::path take = rec.path / c.file;
        ASSERT_TRUE(fs::exists(take)) << c.file;
        const auto r = qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error",
                                             "-select_streams", "a:0", "-show_entries",
                                             "stream=codec_name", "-of", "csv=p=0", take.string()});
        EXPECT_EQ(r.out, std::string(c.codec) + "\n") << c.file << " " << r.err;
    }
    EXPECT_TRUE(asked.empty());
}

// The answer to the worker's error question decides whether the run ends.
TEST_F(RecorderTest, ErrorAnswersDecideWhetherTheRunGoesOn) {
    Open();
    struct Case {
        int code;
        INT_PTR answer;
        bool fails;
    };
    const std::vector<Case> cases = {
        {6, wk::IDYES, false}, {1, wk::IDOK, true},   {2, wk::IDOK, true},   {3, wk::IDOK, true},
        {4, wk::IDNO, true},   {4, wk::IDYES, false}, {5, wk::IDNO, true},   {6, wk::IDYES, false},
        {7, wk::IDNO, true},   {8, wk::IDNO, true},   {8, wk::IDYES, false}, {9, wk::IDNO, false},
    };
    for (const Case& c : cases) {
        StopFlag stop = 0;
        Rec()->ApplyErrorAnswer(c.code, c.answer, stop);
        EXPECT_EQ(stop != 0, c.fails) << "code " << c.code << " answer " << c.answer;
    }
    EXPECT_EQ(Rec()->GetFirstError(), 1); // the first failing code is kept
    EXPECT_TRUE(Rec()->HasFailed());
    StopFlag stop = 0;
    Rec()->QueryCancel(stop);
    EXPECT_EQ(stop, kStop);
}

TEST_F(RecorderTest, AFolderThatCannotTakeTheFileAsksAndNoEndsTheRunWithoutCompletion) {
    Params().AudioRecorderFolder = (rec.path / "missing").string();
    Open();
    std::vector<int> asked;
    Rec()->m_Messages.error = [&](int code) {
        asked.push_back(code);
        return INT_PTR(wk::IDNO);
    };
    Rec()->ToggleRecording();
    ASSERT_TRUE(PumpUntil([&] { return !Rec()->IsRecording(); }));
    h.Pump();
    EXPECT_EQ(asked, std::vector<int>{4});
    EXPECT_EQ(Rec()->GetFirstError(), 4);
    EXPECT_EQ(completions, 0);
    Rec()->Stop(false);
}

// With 1 MiB free in the takes' folder a 2-second WAV take (48 kHz stereo: 192 000 bytes a second)
// records: the low disk is told once and the take is whole. A disk that cannot hold the next
// second ends the take as a full disk. Both messages name the folder.
TEST_F(RecorderTest, ATakeThatFitsInALowDiskRecordsAndAFullDiskIsNamed) {
    Open();
    std::uint64_t freeBytes = 1u << 20;
    Rec()->m_FreeSpaceQuery = [&](const std::string&, std::uint64_t& bytes) {
        bytes = freeBytes;
        return true;
    };
    std::vector<int> asked;
    Rec()->m_Messages.error = [&](int code) {
        asked.push_back(code);
        return INT_PTR(code == 8 ? wk::IDYES : wk::IDOK);
    };
    player->position = 1000;
    RecordTake(2000, 3000, false);
    ASSERT_TRUE(PumpUntil([&] { return !Rec()->IsRecording(); }));
    h.Pump();
    EXPECT_EQ(asked, std::vector<int>{8});
    EXPECT_EQ(Rec()->GetFirstError(), 0);
    ASSERT_EQ(window->GetCollection().GetRecordings().size(), 1u);
    const CFileDesc2& take = *window->GetCollection().GetRecordings()[0];
    EXPECT_EQ(take.m_Length, 2000);
    int rate = 0, channels = 0;
    EXPECT_GE(WavPcm(take.m_Path, &rate, &channels).size(), std::size_t(48000 * 2 * 19 / 10));
    EXPECT_EQ(rate, 48000);

    // Room for less than a second: the take fails on the full disk and is not listed.
    asked.clear();
    freeBytes = 100000;
    Rec()->ToggleRecording();
    ASSERT_TRUE(PumpUntil([&] { return !Rec()->IsRecording(); }));
    h.Pump();
    EXPECT_EQ(asked, (std::vector<int>{8, 7}));
    EXPECT_EQ(Rec()->GetFirstError(), 7);
    EXPECT_TRUE(PumpUntil([&] { return window->GetCollection().GetRecordings().size() == 1; }));
    Rec()->Stop(false);
}

TEST(RecorderErrorTextTest, ALowOrFullDiskNamesTheFolder) {
    const std::string folder = "/home/me/Takes/";
    struct Case {
        int code;
        HRESULT result;
        bool namesFolder;
        DWORD style;
    };
    for (const Case& c :
         {Case{8, 0, true, 518}, Case{7, STG_E_MEDIUMFULL, true, 513}, Case{7, E_FAIL, false, 518},
          Case{6, STG_E_MEDIUMFULL, false, 518}, Case{1, 0, false, 513}, Case{4, 0, false, 518}}) {
        SCOPED_TRACE(c.code);
        const RecorderErrorMessage m = RecorderErrorText(c.code, c.result, folder);
        EXPECT_EQ(m.text.find(folder) != std::string::npos, c.namesFolder) << m.text;
        EXPECT_EQ(m.text.find("disk") != std::string::npos, c.namesFolder) << m.text;
        EXPECT_EQ(m.style, c.style);
    }
}

// AMR has no encoder here: the run reports an error, is not announced as completed and leaves no
// take behind; the next run in the window records as the first would.
TEST_F(RecorderTest, AFailedAmrTakeLeavesNothingAndTheNextRunRecords) {
    Open();
    profiles->SetFormat(7);
    std::vector<int> asked;
    Rec()->m_Messages.error = [&](int code) {
        asked.push_back(code);
        return INT_PTR(wk::IDNO);
    };
    Rec()->ToggleRecording();
    ASSERT_TRUE(PumpUntil([&] { return !Rec()->IsRecording(); }));
    h.Pump();
    // The writer cannot be opened: code 4, answered No.
    EXPECT_EQ(asked, std::vector<int>{4});
    EXPECT_EQ(Rec()->GetFirstError(), 4);
    EXPECT_EQ(completions, 0);
    Rec()->Stop(false);
    h.Pump();
    // The failed run leaves nothing at its target and lists no take.
    EXPECT_TRUE(fs::is_empty(rec.path)) << fs::directory_iterator(rec.path)->path();
    EXPECT_TRUE(window->GetCollection().GetRecordings().empty());
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_EQ(Rec()->GetCurrentTake(), nullptr);
    EXPECT_TRUE(window->m_TransportBar.m_Position.IsWindowEnabled());
    // The next run in the same window records a whole take of its own.
    profiles->SetFormat(4);
    player->position = 500;
    RecordTake(300, 1500, false);
    ASSERT_EQ(window->GetCollection().GetRecordings().size(), 1u);
    const CFileDesc2& take = *window->GetCollection().GetRecordings()[0];
    EXPECT_EQ(take.m_Path, rec.Folder() + "Record-000.wav");
    EXPECT_EQ(take.m_Length, 1000);
    const std::vector<std::int16_t> pcm = WavPcm(take.m_Path);
    ASSERT_GE(pcm.size(), std::size_t(48000 * 2 * 3 / 10));
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + 4800, mic.begin()));
    EXPECT_EQ(List().GetRowText(0, 0), "1. Record-000");
}

TEST_F(RecorderTest, ACaptureThatCannotStartRecordsNothing) {
    Open(false);
    Rec()->ToggleRecording();
    EXPECT_EQ(unable, 1);
    EXPECT_FALSE(Rec()->IsRecording());
    EXPECT_TRUE(Rec()->IsStopped());
    EXPECT_EQ(hints, 0);
    EXPECT_TRUE(window->GetCollection().GetRecordings().empty());
    EXPECT_TRUE(fs::is_empty(rec.path));
}

TEST_F(RecorderTest, MuteSetsTheSettingAndTheOverlay) {
    Open();
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(32859, 0), 0);
    EXPECT_EQ(Params().RecorderMute, 1);
    EXPECT_EQ(Rec()->m_btnMute.GetPrefix(), "rec_mute_");
    EXPECT_EQ(window->m_VideoArea.m_View.m_Overlay.GetText(), "Mute");
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(32859, 0), 0);
    EXPECT_EQ(Params().RecorderMute, 0);
    EXPECT_EQ(window->m_VideoArea.m_View.m_Overlay.GetText(), "Volume: 100%");
}

TEST_F(RecorderTest, ClosingWhileRecordingAsksAndClosesOnceTheWorkerEnded) {
    Open();
    Rec()->ToggleRecording();
    ASSERT_TRUE(PumpUntil([&] { return Rec()->GetCurrentTake() != nullptr; }));
    h.AnswerTask(wk::IDNO);
    window->SendMessage(wk::WM_CLOSE, 0, 0);
    h.Pump();
    EXPECT_FALSE(window->m_bClosing);
    EXPECT_TRUE(Rec()->IsRecording());
    EXPECT_FALSE(Rec()->IsClosing());
    h.AnswerTask(wk::IDYES);
    window->SendMessage(wk::WM_CLOSE, 0, 0);
    h.Pump();
    EXPECT_TRUE(Rec()->IsClosing());
    h.Advance(100);
    h.Pump();
    EXPECT_TRUE(window->m_bClosing);
    EXPECT_FALSE(Rec()->IsRecording());
    ASSERT_EQ(window->GetCollection().GetRecordings().size(), 1u);
    EXPECT_FALSE(window->GetCollection().GetRecordings()[0]->m_BeingRecorded);
    EXPECT_EQ(h.Unanswered(), 0);
}

// A stop ends the run whatever state the recording is in: the capture stopped, the worker
// ended, the take (when the run had listed one) finished and no take appears after the stop.
TEST_F(RecorderTest, AStopInEveryStateEndsTheRunAndFinishesTheTake) {
    // The device delivers at its real pace: a held device leaves the reader nothing to take.
    unsetenv("SDL_DISKAUDIODELAY");
    Open();
    const auto captureState = [&] {
        std::int32_t state = -1;
        capture->GetState(&state);
        return state;
    };
    struct Case {
        const char* name;
        // Starts the recording and brings it to the state the stop meets.
        std::function<void()> reach;
        bool listed; // the run listed its take before the stop
        bool sound;  // the take holds captured sound
    };
    const auto listed = [&] {
        Rec()->ToggleRecording();
        ASSERT_TRUE(PumpUntil([&] { return Rec()->GetCurrentTake() != nullptr; }));
    };
    const auto playing = [&] {
        listed();
        window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayerControl::IDC_PLAY, 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return Captured() >= 200; }));
    };
    const std::vector<Case> cases = {
        // The worker asked for the take's file; the stop comes before the bar listed it.
        {"before the take is listed",
         [&] {
             Rec()->ToggleRecording();
             for (int i = 0; i < 2000000 && Rec()->GetOutputPath().empty(); ++i)
                 std::this_thread::yield();
             ASSERT_FALSE(Rec()->GetOutputPath().empty());
         },
         false, false},
        // The record command comes again while the start's message box shows.
        {"while starting",
         [&] {
             Rec()->m_Messages.startHint = [&] {
                 window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(32858, 0), 0);
             };
             Rec()->ToggleRecording();
             Rec()->m_Messages.startHint = [this] { ++hints; };
         },
         false, false},
        {"paused, waiting for Play", listed, true, false},
        {"capturing", playing, true, true},
        // The capture holds although the recorder believes it captures (a resume the device
        // refused): the stop must not wait for sound that never comes.
        {"capturing while the device holds",
         [&] {
             playing();
             capture->Pause();
         },
         true, true},
    };
    std::size_t takes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        if (!Rec()->IsRecording()) {
            // The stop was taken while starting: nothing runs and the bar shows the start.
            EXPECT_EQ(Rec()->m_Caption.GetText(), "Start recording");
        } else {
            // The watchdog turns a stop that would never return into a failure.
            std::mutex lock;
            std::condition_variable changed;
            bool returned = false, rescued = false;
            std::thread watchdog([&] {
                std::unique_lock l(lock);
                if (!changed.wait_for(l, std::chrono::seconds(30), [&] { return returned; })) {
                    rescued = true;
                    capture->Stop();
                }
            });
            window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(32858, 0), 0);
            {
                std::lock_guard l(lock);
                returned = true;
            }
            changed.notify_all();
            watchdog.join();
            EXPECT_FALSE(rescued) << "the stop waited for the capture";
        }
        h.Pump();
        EXPECT_FALSE(Rec()->IsRecording());
        EXPECT_TRUE(Rec()->IsStopped());
        EXPECT_EQ(captureState(), media::kPlayerStopped);
        EXPECT_EQ(Rec()->GetCurrentTake(), nullptr);
        EXPECT_EQ(Rec()->m_Caption.GetText(), "Start recording");
        const auto& recordings = window->GetCollection().GetRecordings();
        EXPECT_EQ(recordings.size(), takes + (c.listed ? 1 : 0));
        if (c.listed && recordings.size() > takes) {
            const CFileDesc2& take = *recordings.back();
            EXPECT_FALSE(take.m_BeingRecorded);
            int rate = 0;
            const std::vector<std::int16_t> pcm = WavPcm(take.m_Path, &rate);
            EXPECT_EQ(rate, 48000) << "the WAV file was not finished";
            EXPECT_EQ(pcm.empty(), !c.sound);
        }
        takes = recordings.size();
        // Only the takes listed left files.
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(rec.path))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, takes);
        Rec()->Stop(false); // a take left current by the case goes
    }
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(h.Unanswered(), 0);
}

// ---- the take list

TEST_F(RecorderTest, TakeListRenumbersAndKeepsFilesWhenAskedTo) {
    Open();
    for (int i = 0; i < 3; ++i)
        RecordTake(100, 1000.0 * (i + 1), false);
    ASSERT_EQ(List().GetCount(), 3);
    EXPECT_EQ(List().GetRowText(2, 0), "3. Record-002");
    // Row 1 removed, its file kept: the others close up.
    List().m_List.SetItemState(0, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    h.AnswerTask(wk::IDNO);
    List().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayList::kCmdRemoveItems, 0), 0);
    ASSERT_EQ(List().GetCount(), 2);
    EXPECT_EQ(List().GetRowText(0, 0), "1. Record-001");
    EXPECT_EQ(List().GetRowText(1, 0), "2. Record-002");
    EXPECT_EQ(window->GetCollection().GetRecordings().size(), 2u);
    EXPECT_TRUE(fs::exists(rec.path / "Record-000.wav"));
    // Yes deletes the file the recorder made.
    List().m_List.SetItemState(0, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    h.AnswerTask(wk::IDYES);
    List().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayList::kCmdRemoveItems, 0), 0);
    EXPECT_FALSE(fs::exists(rec.path / "Record-001.wav"));
    EXPECT_EQ(List().GetRowText(0, 0), "1. Record-002");
    // Move to begin and end of the selected take.
    List().m_List.SetItemState(0, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    List().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayList::kCmdMoveToEnd, 0), 0);
    const CFileDesc2& last = *window->GetCollection().GetRecordings()[0];
    EXPECT_EQ(player->position, last.m_Start + double(last.m_Length));
    EXPECT_EQ(h.Unanswered(), 0);
}

TEST_F(RecorderTest, WhileRecordingTheListRefusesToMoveClearOrDeleteTheTake) {
    Open();
    RecordTake(100, 1500, false);
    player->position = 2000;
    Rec()->ToggleRecording();
    ASSERT_TRUE(PumpUntil([&] { return Rec()->GetCurrentTake() != nullptr; }));
    ASSERT_EQ(List().GetCount(), 2);
    const double before = player->position;
    List().m_List.SetItemState(0, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    List().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayList::kCmdMoveToBegin, 0), 0);
    List().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayList::kCmdMoveToEnd, 0), 0);
    List().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayList::kCmdRemoveAll, 0), 0);
    EXPECT_EQ(player->position, before);
    EXPECT_EQ(List().GetCount(), 2);
    // The take being recorded cannot be deleted.
    List().m_List.SetItemState(0, 0, wk::LVIS_SELECTED);
    List().m_List.SetItemState(1, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    std::string shown;
    h.AnswerTask([&](wk::TaskDialog& d) {
        shown = d.m_strContent;
        return INT_PTR(wk::IDOK);
    });
    List().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayList::kCmdRemoveItems, 0), 0);
    EXPECT_EQ(shown, "You can't delete files during recording");
    EXPECT_EQ(List().GetCount(), 2);
    Rec()->Stop(false);
    EXPECT_EQ(h.Unanswered(), 0);
}

} // namespace
} // namespace qc::ui
