// The editor panel's player: play and pause with the controls they change, the player's
// notices, the position slider, volume and mute, and the screenshots written from its frame
// (read back by ImageMagick).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/EditorPanel.h"
#include "ui/converter/ScreenShot.h"
#include "ui/player/EmbeddedPlayer.h"
#include "ui/player/PlayerWindowTestDoubles.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using test::FakeMediaFile;
using test::FakePlayer;

// Collects the command's standard output until a read returns nothing. A pipe that can't be opened
// gives an empty string and the exit status is dropped, so the tests judge by the text alone.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// A 6 x 4 picture of four flat colours (a GIF palette holds them exactly).
std::vector<std::uint8_t> Picture(int w = 6, int h = 4) {
    // Four bytes per pixel and no padding between rows; SaveScreenShot is given only the width and
    // height with this buffer.
    std::vector<std::uint8_t> p(std::size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = &p[std::size_t((y * w + x) * 4)];
            // Integer halves: 6 x 4 splits at x = 3 and y = 2, 5 x 3 at x = 2 and y = 1, so the
            // odd picture has quarters of unequal size.
            const bool right = x >= w / 2, low = y >= h / 2;
            px[0] = right ? 255 : 0;         // blue
            px[1] = low ? 200 : 0;           // green
            // The quarters come out red, blue, green and light blue. As all four differ, a picture
            // saved upside down, mirrored or with red and blue swapped can't compare equal.
            px[2] = right || low ? 40 : 255; // red
            px[3] = 255;
        }
    return p;
}

// ImageMagick's reading of a file as RGB bytes.
std::string ReadBack(const std::string& path) {
    // Error output is discarded, so a file that convert can't read gives an empty string. A 6 x 4
    // picture gives 72 bytes.
    return Shell("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
}
std::string Rgb(const std::vector<std::uint8_t>& bgra) {
    std::string s;
    // Turns the frame's blue, green, red order round to match ReadBack and leaves out the fourth
    // byte, which the RGB output doesn't have.
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        s += char(bgra[i + 2]);
        s += char(bgra[i + 1]);
        s += char(bgra[i]);
    }
    return s;
}

// Gives each test an empty folder of its own. The process id in its name keeps test programs
// running side by side apart, and SetUp clears what an earlier run may have left.
class ScreenShotFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qc_shots_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Write permission comes back before the removal, because entries can't be deleted from a
    // folder set to 0555 by an ordinary user.
    void TearDown() override {
        ::chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
    }
    fs::path dir;
};

// The cases share one folder and depend on their order. The second JPEG gets 1 because 0 is taken,
// while PNG starts again at 0, so numbers are counted per extension. Formats 7 and 2 both write
// PNG, which is why the last case gets 1.
TEST_F(ScreenShotFiles, NamesTakeTheFirstFreeNumberAndTheFormatsExtension) {
    const auto pic = Picture();
    struct Case {
        int format;
        std::string name, magick;
    } cases[] = {{1, "Screenshot_0.jpg", "JPEG"}, {1, "Screenshot_1.jpg", "JPEG"},
                 {7, "Screenshot_0.png", "PNG"},  {0, "Screenshot_0.bmp", "BMP3"},
                 {3, "Screenshot_0.gif", "GIF"},  {2, "Screenshot_1.png", "PNG"}};
    // A folder typed without its separator still receives the files inside it.
    const std::string typed = dir.string();
    for (const auto& c : cases) {
        std::string error;
        const std::string path = SaveScreenShot(pic.data(), 6, 4, typed, c.format, &error);
        EXPECT_EQ(path, (dir / c.name).string()) << error;
        // identify names the format from the file's content, so a right extension on wrong data
        // still fails. BMP3 is ImageMagick's name for the Windows 3 kind of BMP.
        EXPECT_EQ(Shell("identify -format '%m %w %h' '" + path + "'"), c.magick + " 6 4");
    }
}

TEST_F(ScreenShotFiles, LosslessFormatsReadBackAsTheFrame) {
    const auto pic = Picture();
    for (int format : {0, 2, 3}) {
        std::string error;
        // The folder ends with a separator here, the counterpart of the typed folder in the test
        // above.
        const std::string path =
            SaveScreenShot(pic.data(), 6, 4, dir.string() + "/", format, &error);
        ASSERT_FALSE(path.empty()) << error;
        const std::string back = ReadBack(path), want = Rgb(pic);
        // Must stop the test on a mismatch, because the loop below indexes both strings by the
        // length of one.
        ASSERT_EQ(back.size(), want.size()) << "format " << format;
        // GIF keeps the colours within its palette's steps; BMP and PNG exactly.
        const int tolerance = format == 3 ? 8 : 0;
        // Each char goes through an unsigned byte first: where char is signed, 200 would otherwise
        // read as -56 and the difference would be wrong.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_LE(std::abs(int(std::uint8_t(back[i])) - int(std::uint8_t(want[i]))), tolerance)
                << "format " << format << " byte " << i;
    }
    // An odd width pads BMP rows to four bytes.
    const auto odd = Picture(5, 3);
    // Also shows that the error pointer may be null.
    const std::string bmp = SaveScreenShot(odd.data(), 5, 3, dir.string(), 0, nullptr);
    // Headers of 14 + 40 bytes, then three rows of 5 x 3 = 15 bytes padded to 16: 54 + 48 = 102.
    EXPECT_EQ(fs::file_size(bmp), 54u + 16u * 3u);
    EXPECT_EQ(ReadBack(bmp), Rgb(odd));
}

TEST_F(ScreenShotFiles, AMissingOrReadOnlyFolderWritesNothing) {
    const auto pic = Picture();
    std::string error;
    EXPECT_EQ(SaveScreenShot(pic.data(), 6, 4, (dir / "missing").string(), 1, &error), "");
    EXPECT_NE(error.find("missing"), std::string::npos);
    // Root may write to a folder whatever its permission bits say, so this half runs for ordinary
    // users only.
    if (::geteuid() != 0) {
        ::chmod(dir.c_str(), 0555);
        // Cleared so that the text left by the missing folder can't satisfy the check below.
        error.clear();
        EXPECT_EQ(SaveScreenShot(pic.data(), 6, 4, dir.string(), 2, &error), "");
        EXPECT_FALSE(error.empty());
        ::chmod(dir.c_str(), 0755);
    }
    // Covers both refusals at once: neither a file nor a half-written remainder may stay behind.
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(SaveScreenShot(nullptr, 6, 4, dir.string(), 2, &error), "");
}

// ---- the panel over a fake player

class EditorPlaybackTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so they are copied first and put back in
    // TearDown. Mute and volume get fixed values here because the tests compare against them.
    void SetUp() override {
        saved = settings::GetAppParams();
        settings::GetAppParams().Mute = 0;
        settings::GetAppParams().Volume = 80;
        player = media::MakeRef<FakePlayer>();
        clip = media::MakeRef<FakeMediaFile>();
        clip->video = {media::VideoFormatInfo{
            .codecName = "h264", .width = 320, .height = 180, .frameRate = 25}};
        // Ten seconds, the same as the stream's Duration below. The slider tests rely on it: one
        // step of 100 is 100 ms.
        clip->durationMs = 10000;
        source.m_pMediaFile = media::Ref<media::IMediaFile>(clip.Get());
        source.m_FileName = "clip.mp4";
        source.m_MediaInfo.VideoStreams.resize(1);
        source.m_MediaInfo.VideoStreams[0].Duration = 10000;
        source.m_MediaInfo.VideoStreams[0].FrameRate = 25;
        panel.m_pDstFileDesc = &desc;
        // The panel gets bare pointers to the fixture's own objects, so these must stay alive as
        // long as the panel does.
        panel.m_Sources = {&source};
        panel.m_pPlayerToUse = player.Get();
    }
    void TearDown() override { settings::GetAppParams() = saved; }
    // SendMessage returns after the command has been handled, so expectations can follow directly
    // without pumping.
    static void Command(CTessalonQuillcut& d, UINT id) {
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, 0), 0);
    }
    // Looks for the whole text in the fake's call log, so "seek 100" doesn't match "seek 1000".
    // Tests clear the log to ask about later calls only.
    bool Calls(const std::string& call) const {
        return std::count(player->calls.begin(), player->calls.end(), call) > 0;
    }
    // The player's event as its thread raises it, then the posted notice handled.
    void Raise(std::int32_t id) {
        player->Raise(id);
        h.Pump();
    }

    // Members are destroyed from the last to the first: the panel goes before the source,
    // description, clip and player it points to, and the harness goes last.
    wk::test::Harness h;
    settings::AppParams saved;
    media::Ref<FakePlayer> player;
    media::Ref<FakeMediaFile> clip;
    CDstFileDesc desc{nullptr, false};
    CFileDesc source{nullptr};
    CTessalonQuillcut panel;
};

TEST_F(EditorPlaybackTest, SpacePlaysAndPausesEscPausesOnlyWhilePlaying) {
    // The callback runs while DoModal is still inside the dialog, so what it sees is carried out
    // in captured variables and checked afterwards.
    bool stillOpen = false;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        CEmbeddedPlayer* p = d.GetPlayer();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->HasMedia());
        EXPECT_TRUE(Calls("source"));
        EXPECT_TRUE(Calls("start -1")); // cued
        Command(d, kEdSecondForward);   // cursor 1 s: the player seeks there
        EXPECT_EQ(player->position, 1000);
        // The cursor step above has already moved the player to 1000; without this the check for
        // an unneeded seek would see older calls.
        player->calls.clear();
        Command(d, kEdPlayPause); // Space
        EXPECT_TRUE(p->IsPlaying());
        EXPECT_FALSE(Calls("seek 1000")); // already at the cursor
        EXPECT_TRUE(Calls("start 0"));
        EXPECT_FALSE(d.GetDlgItem(IDC_ED_CUT)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_ED_START_SEL)->IsWindowEnabled());
        // Keys that move the cursor do nothing while playing.
        Command(d, kEdSecondForward);
        // Still 1 s from the step made before playback, not 2.
        EXPECT_EQ(d.Ruler().GetSelectionMin(), 1);
        // The player's position notices move the cursor.
        player->position = 2500;
        Raise(media::kPlayerEventPosition);
        // The notice carries only an id, so the time has to come from the player: 2500 ms is 2.5
        // s.
        EXPECT_DOUBLE_EQ(d.Ruler().GetSelectionMin(), 2.5);
        EXPECT_EQ(d.GetDlgItemText(IDC_ED_POSITION_PANE), "Position: 00:00:02.500");
        Command(d, kEdPlayPause);
        EXPECT_FALSE(p->IsPlaying());
        EXPECT_TRUE(d.GetDlgItem(IDC_ED_CUT)->IsWindowEnabled());
        // Playback has to run again here, as Escape is to be tested against a playing clip.
        Command(d, kEdPlayPause);
        ASSERT_TRUE(p->IsPlaying());
        h.Key(wk::VK_ESCAPE, {}, d.m_hWnd);
        h.Pump();
        EXPECT_FALSE(p->IsPlaying());
        // Read before the cancel command below, to show that Escape paused without also closing
        // the dialog.
        stillOpen = d.IsWindow();
        Command(d, wk::IDCANCEL);
    });
    EXPECT_EQ(panel.DoModal(), wk::IDCANCEL);
    EXPECT_TRUE(stillOpen);
    // Closing stops the player and lets it go before the lists are written.
    EXPECT_TRUE(player->closed);
}

// The converter's clip is a box with the source's picture: the thumbnail of its video.
TEST_F(EditorPlaybackTest, TheClipBoxShowsTheSourcesPicture) {
    media::Ref<media::IVideoFrame> frame = media::CreateVideoFrame();
    ASSERT_EQ(frame->Allocate(320, 180, media::kPixelFormatBGRA), S_OK);
    std::int32_t pitch = 0;
    std::uint8_t* bits = frame->GetPlane(0, &pitch);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            // Rows are reached through the pitch the frame reports, since an allocated row may be
            // longer than 320 x 4 bytes.
            std::uint8_t* px = bits + std::ptrdiff_t(y) * pitch + x * 4;
            px[0] = 200, px[1] = 40, px[2] = 10, px[3] = 255; // a blue picture
        }
    clip->frame = media::Ref<media::Object>(frame.Get());
    source.m_MediaInfo.VideoStreams[0].Width = 320;
    source.m_MediaInfo.VideoStreams[0].Height = 180;
    // Size and colour are copied out of the callback, because the thumbnail belongs to the
    // dialog's clip.
    int width = 0, height = 0;
    std::vector<std::uint8_t> centre;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        const TimeLineClip* c = d.Ruler().FindClip(0);
        ASSERT_NE(c, nullptr);
        const gfx::Image& thumb = c->m_Thumbnail;
        width = thumb.Width(), height = thumb.Height();
        // A missing thumbnail leaves centre empty, and the size check after DoModal then stops the
        // test before it is indexed.
        if (!thumb.IsNull()) {
            const std::uint8_t* px = thumb.Row(thumb.Height() / 2) + thumb.Width() / 2 * 4;
            centre.assign(px, px + 3);
        }
        Command(d, wk::IDCANCEL);
    });
    EXPECT_EQ(panel.DoModal(), wk::IDCANCEL);
    EXPECT_GT(width, 0);
    // The height is raised to at least 1 so that an empty thumbnail doesn't divide by zero. The
    // margin allows for whole pixels: 53 x 30 gives 1.767 against 1.778.
    EXPECT_NEAR(double(width) / std::max(1, height), 16.0 / 9.0, 0.06); // its shape kept
    ASSERT_EQ(centre.size(), 3u);
    EXPECT_NEAR(centre[0], 200, 8);
    EXPECT_NEAR(centre[1], 40, 8);
    EXPECT_NEAR(centre[2], 10, 8);
}

TEST_F(EditorPlaybackTest, TheEndOfTheOutputPutsCursorAndSliderAtTheEnd) {
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        CEmbeddedPlayer* p = d.GetPlayer();
        Command(d, kEdPlayPause);
        // State and position are set by hand before the notice, because the panel looks them up in
        // the player when it handles it.
        player->state = media::kPlayerPaused;
        player->position = 10000;
        Raise(media::kPlayerEventEnd);
        EXPECT_DOUBLE_EQ(d.Ruler().GetSelectionMin(), 10);
        // The slider runs to 100, so 10000 of 10000 ms is its last step.
        EXPECT_EQ(p->m_Position.GetValue(), 100);
        EXPECT_FALSE(d.Cuts().m_bPlaying);
        EXPECT_TRUE(d.GetDlgItem(IDC_ED_CUT)->IsWindowEnabled());
        EXPECT_EQ(d.GetDlgItemText(IDC_ED_PLAY), "Play");
        // A state notice of a pause the player made itself gives the controls back too.
        Command(d, kEdToBeginning);
        // A second playback is started because the end notice has already cleared m_bPlaying.
        Command(d, kEdPlayPause);
        player->state = media::kPlayerPaused;
        Raise(media::kPlayerEventState);
        EXPECT_FALSE(d.Cuts().m_bPlaying);
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
}

TEST_F(EditorPlaybackTest, ASliderDragMovesTheCursorAndSeeksOnRelease) {
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        CEmbeddedPlayer* p = d.GetPlayer();
        // Drops the calls made while opening, so that the whole log can be compared after the
        // release.
        player->calls.clear();
        p->m_Position.SetValue(42); // 4.2 s
        // The slider's window handle says which slider moved; the volume slider sends the same
        // message to the same window.
        p->SendMessage(WM_CONTROL_CHANGING, WPARAM(p->m_Position.m_hWnd), 0);
        EXPECT_DOUBLE_EQ(d.Ruler().GetSelectionMin(), 4.2);
        EXPECT_EQ(d.GetDlgItemText(IDC_ED_POSITION_PANE), "Position: 00:00:04.200");
        EXPECT_TRUE(player->calls.empty());                  // no seek while held
        EXPECT_FALSE(d.Cuts().MoveCursor(kEdSecondForward)); // keys wait for the release
        p->m_Position.SetValue(61);
        p->SendMessage(WM_CONTROL_FINAL, WPARAM(p->m_Position.m_hWnd), 0);
        // Comparing the whole log proves a single seek, to the released place (61 of 100 steps in
        // 10 s) and none to the 4200 passed on the way.
        EXPECT_EQ(player->calls, std::vector<std::string>{"seek 6100"});
        EXPECT_DOUBLE_EQ(d.Ruler().GetSelectionMin(), 6.1);
        EXPECT_TRUE(d.Cuts().MoveCursor(kEdSecondForward));
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
}

TEST_F(EditorPlaybackTest, VolumeChangesNothingWhileMutedAndScreenshotsUseTheFrame) {
    const fs::path dir =
        fs::temp_directory_path() / ("qc_panel_shots_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto& params = settings::GetAppParams();
    // Folder and format need no resetting here, as TearDown restores the complete settings.
    params.ScreenShotFolder = dir.string();
    params.ScreenShotFormat = 1;
    media::Ref<media::IVideoFrame> frame = media::CreateVideoFrame();
    ASSERT_EQ(frame->Allocate(320, 180, 28), S_OK);
    std::string shot0, shot1;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        CEmbeddedPlayer* p = d.GetPlayer();
        // No frame yet: nothing is written.
        EXPECT_EQ(d.SaveScreenshot(), "");
        player->grabbed = media::Ref<media::Object>(frame.Get());
        Command(d, IDC_ED_SCREENSHOT);
        // The command above took number 0, so this direct call gets 1. The names cross over: shot0
        // holds Screenshot_1 and shot1 holds Screenshot_0.
        shot0 = d.SaveScreenshot();
        shot1 = (dir / "Screenshot_0.jpg").string();
        // Sent to the player's window, which owns the mute button, not to the dialog.
        p->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CEmbeddedPlayer::IDC_MUTE, 0), 0);
        EXPECT_EQ(params.Mute, 1);
        EXPECT_EQ(player->volume, media::kVolumeSilent);
        EXPECT_FALSE(p->m_Volume.IsWindowEnabled());
        player->calls.clear();
        p->m_Volume.SetValue(30);
        p->SendMessage(WM_CONTROL_CHANGING, WPARAM(p->m_Volume.m_hWnd), 0);
        // Still the value from SetUp: a slider message that arrives while muted reaches neither
        // the settings nor the player.
        EXPECT_EQ(params.Volume, 80);
        EXPECT_TRUE(player->calls.empty());
        p->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CEmbeddedPlayer::IDC_MUTE, 0), 0);
        EXPECT_TRUE(p->m_Volume.IsWindowEnabled());
        p->m_Volume.SetValue(30);
        // The same move to 30 as before, now accepted because the sound is back on.
        p->SendMessage(WM_CONTROL_CHANGING, WPARAM(p->m_Volume.m_hWnd), 0);
        EXPECT_EQ(params.Volume, 30);
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
    EXPECT_EQ(shot0, (dir / "Screenshot_1.jpg").string());
    EXPECT_EQ(Shell("identify -format '%m %w %h' '" + shot1 + "'"), "JPEG 320 180");
    EXPECT_NE(Shell("file '" + shot0 + "'").find("JPEG image data"), std::string::npos);
    fs::remove_all(dir);
}

TEST_F(EditorPlaybackTest, WithoutAPlayerPlaybackAndScreenshotsDoNothing) {
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        // A player that cannot be made: a host given no player and no media layer here.
        d.GetPlayer()->Shutdown();
        Command(d, kEdPlayPause);
        // Playing locks the editing controls, and with no player there would be no notice to
        // unlock them.
        EXPECT_FALSE(d.Cuts().m_bPlaying);
        EXPECT_EQ(d.SaveScreenshot(), "");
        // The cursor still moves.
        EXPECT_TRUE(d.Cuts().MoveCursor(kEdSecondForward));
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
}

} // namespace
} // namespace qc::ui
