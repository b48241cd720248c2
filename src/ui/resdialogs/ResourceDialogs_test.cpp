// The resource settings dialogs and the picture preview on the headless window backend: titles as
// file names, import, export, the saved layout and placement, and the player controls over a
// scripted player.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceVideo.h"
#include "model/project/Project.h"
#include "model/project/ProjectPassword.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/Scene.h"
#include "platform/window/core/App.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowPlacement.h"
#include "platform/window/headless/Harness.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"

namespace qc::ui::test {
namespace {

namespace fs = std::filesystem;

// Checks the resource settings dialogs, from plain helper functions up to the call that applies a
// dialog's result to the library. Title rules, pane sizes and preview geometry run through tables
// of cases, and the preview is painted into its back buffer and read by pixel. The dialog tests
// share a fixture with a real project, its library, two small pictures and process-wide hooks for
// messages, exports and players. The scripted player writes its calls to a shared log and takes
// its state and position from it, so a test can act as the player. Folder names carry the process
// id to keep parallel runs apart.
fs::path TempDir(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("pp_" + name + "_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

TEST(ResourceTitles, FileNameRulesCreateNothing) {
    const fs::path dir = TempDir("titles");
    struct Case {
        std::string title;
        bool usable;
    };
    // The extension counts towards the length: 251 letters plus the four of ".mp4" make 255, the
    // longest accepted name, and 252 make 256. Device names are refused whatever their case and
    // even with an extension, as in "com3.txt". Letters outside ASCII are fine.
    for (const Case& c : std::vector<Case>{{"Holiday", true},
                                           {"a/b", false},
                                           {"a\\b", false},
                                           {"a:b", false},
                                           {"what?", false},
                                           {"x|y", false},
                                           {".", false},
                                           {"..", false},
                                           {"", false},
                                           {"bell\x07", false},
                                           {"NUL", false},
                                           {"com3.txt", false},
                                           {std::string(251, 'x'), true},
                                           {std::string(252, 'x'), false},
                                           {"Ünïcödé 1", true}})
        EXPECT_EQ(IsUsableFileTitle(c.title, ".mp4"), c.usable) << c.title.substr(0, 16);
    // The rule looks at the name only: the temporary folder stays empty.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(ResourceTitles, MetadataPaneSizes) {
    struct Case {
        int w, h, dpi;
        SIZE size;
    };
    // A screen of 1920 x 1080 at 96 dpi gives the base size of 250 x 600. Twice the screen or
    // twice the dpi doubles it. A smaller screen, or one reported as 0 x 0, does not shrink it.
    for (const Case& c : std::vector<Case>{{1920, 1080, 96, {250, 600}},
                                           {1280, 720, 96, {250, 600}},
                                           {3840, 2160, 96, {500, 1200}},
                                           {0, 0, 96, {250, 600}},
                                           {1920, 1080, 192, {500, 1200}}}) {
        const SIZE s = MetadataPaneSize(c.w, c.h, c.dpi);
        EXPECT_EQ(s.cx, c.size.cx) << c.w << "x" << c.h << "@" << c.dpi;
        EXPECT_EQ(s.cy, c.size.cy) << c.w << "x" << c.h << "@" << c.dpi;
    }
}

TEST(ImagePreviewTest, DestinationScalesDownOnlyAndCentres) {
    struct Case {
        int cw, ch, pw, ph;
        bool enlarge, centre;
        RECT r;
    };
    // Centring leaves a margin of 2 on each side. In the first case the inside is 200 x 100, so a
    // 100 x 50 picture starts at 2 + (200 - 100) / 2 = 52 and 2 + (100 - 50) / 2 = 27. In the
    // second, 200 x 100 is halved to fit a width of 100. Without centring the size is still fitted
    // to the inside, but the corner is 0, 0. An empty client or picture gives an empty rectangle.
    for (const Case& c : std::vector<Case>{
             {204, 104, 100, 50, false, true, {52, 27, 152, 77}}, // smaller: unscaled, centred
             {104, 104, 200, 100, false, true, {2, 27, 102, 77}}, // larger: fitted to 100
             {104, 104, 50, 25, true, true, {2, 27, 102, 77}},    // enlarged to 100
             {104, 104, 200, 100, false, false, {0, 0, 100, 50}}, // top left without centring
             {0, 100, 10, 10, false, true, {0, 0, 0, 0}},         // empty client
             {100, 100, 0, 10, false, true, {0, 0, 0, 0}}}) {     // no picture
        const RECT r = PreviewDestination(c.cw, c.ch, c.pw, c.ph, c.enlarge, c.centre);
        EXPECT_EQ(r.left, c.r.left) << c.cw << " " << c.pw;
        EXPECT_EQ(r.top, c.r.top) << c.cw << " " << c.pw;
        EXPECT_EQ(r.right, c.r.right) << c.cw << " " << c.pw;
        EXPECT_EQ(r.bottom, c.r.bottom) << c.cw << " " << c.pw;
    }
}

// A preview of 104 x 104 inside a popup owner, which leaves 100 x 100 within the margins used by
// the geometry test above.
class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The dpi is fixed before any window exists, so that the pixel positions in the tests are
        // not scaled.
        h.SetDpi(96);
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 300, 200}, nullptr, 0));
        ASSERT_TRUE(preview.Create("CImagePreview", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                   RECT{0, 0, 104, 104}, &owner, 2260));
    }
    // Declared first so that it is built before the windows and destroyed after them.
    wk::test::Harness h;
    wk::Wnd owner;
    CImagePreview preview;
};

TEST_F(PreviewFixture, CheckerboardEdgeFillBlendAndClick) {
    // The 10 x 10 picture is centred and covers 47 to 57 in both directions, so the point 52, 52
    // lies inside it and the points near the corner do not.
    gfx::Image picture(10, 10);
    picture.Fill(0x800000FFu); // half-transparent blue
    preview.SetPicture(picture);
    // The painting method is called directly, so the test does not have to wait for a paint
    // message.
    preview.PaintBackBuffer();
    const gfx::Image& back = preview.GetBackBuffer();
    ASSERT_EQ(back.Width(), 104);
    // The sunken edge at the border, the checkerboard around the picture.
    EXPECT_EQ(back.GetPixel(0, 0),
              0xFF000000u | ((wk::GetSysColor(wk::COLOR_BTNSHADOW) & 0xFF) << 16 |
                             (wk::GetSysColor(wk::COLOR_BTNSHADOW) & 0xFF00) |
                             ((wk::GetSysColor(wk::COLOR_BTNSHADOW) >> 16) & 0xFF)));
    // Both points lie outside the picture and are 8 pixels apart in one row, so they fall on
    // different squares of the checkerboard.
    EXPECT_NE(back.GetPixel(4, 4), back.GetPixel(12, 4));
    // Without the blend flag the picture replaces what is under it; with it, it mixes.
    EXPECT_EQ(back.GetPixel(52, 52), 0xFF0000FFu);
    preview.m_bBlend = true;
    preview.PaintBackBuffer();
    const std::uint32_t mixed = preview.GetBackBuffer().GetPixel(52, 52);
    EXPECT_NE(mixed, 0xFF0000FFu);
    // Half-transparent blue alone contributes 0x80 to the blue channel. A higher value means that
    // the checkerboard beneath it shows through as well.
    EXPECT_GT(mixed & 0xFF, 0x80u);
    // With the fill flag: the background colour, no edge.
    preview.m_bFillBackground = true;
    preview.m_nBackgroundColor = wk::COLOR_BTNFACE;
    preview.PaintBackBuffer();
    const COLORREF face = wk::GetSysColor(wk::COLOR_BTNFACE);
    // A COLORREF holds red in its lowest byte and the image holds blue there, so the two outer
    // bytes are swapped before the comparison. The pixel at 0, 0 showed the edge earlier and must
    // now show the background.
    EXPECT_EQ(preview.GetBackBuffer().GetPixel(0, 0) & 0xFFFFFF,
              ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF));
    // A click hands over the back buffer's pixel as a COLORREF.
    preview.m_bBlend = false;
    // Blending is turned off and the buffer painted again, so the clicked pixel is plain blue and
    // the picked colour can be given exactly.
    preview.PaintBackBuffer();
    std::vector<COLORREF> picked;
    preview.m_ColorCallback = [&](COLORREF c) { picked.push_back(c); };
    h.Click(preview.GetSafeHwnd(), POINT{52, 52});
    // The click's messages are processed here, before the list of picked colours is read.
    h.Pump();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], COLORREF(0xFF0000)); // blue as 0x00BBGGRR
}

// ---- the dialogs over a real project and library ----

class TestVideo : public CResourceVideo {
public:
    using CResourceVideo::CResourceVideo;
    // Sets the length directly, so the dialog has a duration to show without any video file being
    // opened.
    void SetLength(double ms) { m_dSrcDuration = ms; }
};

// A player that records what the dialog asks and answers from a script.
class ScriptedPlayer : public IDialogPlayer {
public:
    // Shared by the test and the player, so the test can still read it after the dialog has closed
    // its player. The test also writes the state and the position to steer what the dialog sees.
    struct Log {
        std::vector<std::string> calls;
        int state = 0;
        double position = 0;
        // One entry for each time the dialog applied its sound settings: the volume and whether it
        // was muted.
        std::vector<std::pair<int, bool>> audio;
        std::function<void(int, double)> handler;
        bool closed = false;
    };
    explicit ScriptedPlayer(std::shared_ptr<Log> log) : m_Log(std::move(log)) {}
    bool HasAudioOutput() override { return true; }
    void ApplyAudio(int volume, bool mute) override { m_Log->audio.emplace_back(volume, mute); }
    // Attaching and setting a source both succeed, so the dialog goes on as if the media had
    // opened. The order of the two calls can be read from the log.
    bool AttachVideo(void*) override {
        m_Log->calls.push_back("attach");
        return true;
    }
    bool SetSource(media::Object*) override {
        m_Log->calls.push_back("source");
        return true;
    }
    int GetState() override { return m_Log->state; }
    double GetPosition() override { return m_Log->position; }
    void Start(int mode) override {
        m_Log->calls.push_back("start " + std::to_string(mode));
        // A start leaves the player in state 1 and a pause in state 2. The dialog's single play
        // button decides by this state what the next press does, so the script has to keep it up
        // to date.
        m_Log->state = 1;
    }
    void Pause() override {
        m_Log->calls.push_back("pause");
        m_Log->state = 2;
    }
    // Records the call without changing the state; a test that needs another state sets it in the
    // log.
    void Stop() override { m_Log->calls.push_back("stop"); }
    // The time is cut to whole milliseconds to give a stable text. The scripted position does not
    // move, so a test that needs a new one sets it itself.
    void Seek(double ms) override { m_Log->calls.push_back("seek " + std::to_string(int(ms))); }
    void SetEventHandler(std::function<void(int, double)> handler) override {
        // An empty handler is stored as well, which lets a test see that the dialog has
        // disconnected itself.
        m_Log->handler = std::move(handler);
    }
    // Kept apart from the list of calls, so closing does not change the number of recorded calls.
    void Close() override { m_Log->closed = true; }

private:
    std::shared_ptr<Log> m_Log;
};

class ResourceDialogTest : public ::testing::Test {
protected:
    // The string source, the scene factory, the library and the image kind are installed before
    // the project is created and the first picture is added, because those steps build on them.
    void SetUp() override {
        h.SetDpi(96);
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        project::InstallProjectResourceLibrary();
        RegisterImageResourceKind();
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& content,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) -> INT_PTR {
            messages.push_back(headline + "|" + content);
            // The answer is OK for any message, as the tests here care about the text and not
            // about a choice.
            return msg::kAnswerOk;
        });
        dir = TempDir("dialogs");
        // Temporary files of the dialogs land in the test's own folder, which TearDown removes as
        // a whole.
        GetResourceDialogServices().tempFolder = [this] { return dir.string(); };
        // The export is replaced by a counter, so a press of the button can be checked without
        // writing a file.
        GetResourceDialogServices().exportResource = [this](CResourceObject*) { ++exports; };
        log = std::make_shared<ScriptedPlayer::Log>();
        // Each dialog gets a player of its own, but they write to the same log.
        SetDialogPlayerFactory([this](const char*) -> std::unique_ptr<IDialogPlayer> {
            return std::make_unique<ScriptedPlayer>(log);
        });
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 800, 600}, nullptr, 0));
        p = project::CProject::CreateNew(nullptr, false);
        auto* holder = dynamic_cast<project::CProjectResourceLibrary*>(p->GetLibrary().get());
        // The cast also proves that the project was created with the installed library; without it
        // there is nothing to add pictures to.
        ASSERT_NE(holder, nullptr);
        library = holder->GetLibrary();
        // Two solid and opaque colours, so one pixel of the preview tells which picture is shown.
        // The red one is in the library from the start, the green one is kept for imports.
        red = WritePng("red.png", 0xFFFF0000u);
        green = WritePng("green.png", 0xFF00FF00u);
        image = library->GetOrAddImage(red.string());
        ASSERT_TRUE(image);
    }
    void TearDown() override {
        // The factory, the services and the presenter hold lambdas that capture this fixture, so
        // they are removed before its members go.
        SetDialogPlayerFactory({});
        GetResourceDialogServices() = ResourceDialogServices{};
        msg::SetTaskMessagePresenter(nullptr);
        wk::ModalAnswers::Get().Clear();
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        // The resource is released before the library and the library before the project, and the
        // folder with the pictures is deleted last.
        image = nullptr;
        library.reset();
        p = nullptr;
        fs::remove_all(dir);
    }
    fs::path WritePng(const std::string& name, std::uint32_t argb) {
        gfx::Image picture(40, 30);
        picture.Fill(argb);
        // A plain expectation is used because an assertion that returns early cannot stand in a
        // function with a result.
        EXPECT_TRUE(picture.SavePng((dir / name).string()));
        return dir / name;
    }
    void Click(wk::Dialog& d, UINT id) {
        wk::user::Click(d.GetDlgItemHwnd(id));
        // The messages raised by the click are handled before the helper returns, so the caller
        // can check the outcome at once.
        h.Pump();
    }

    // The harness comes first among the members, so it is there before the owner window and
    // outlasts it.
    wk::test::Harness h;
    base::CProgramStringSource strings;
    wk::Wnd owner;
    fs::path dir, red, green;
    project::ProjectRef p;
    std::shared_ptr<CResourceLibrary> library;
    ResourceObjectRef image;
    std::vector<std::string> messages;
    int exports = 0;
    std::shared_ptr<ScriptedPlayer::Log> log;
};

TEST_F(ResourceDialogTest, ImageTitlesExportAndTheSavedLayout) {
    CImageSettingsDlg d(&owner);
    d.SetResource(image, p);
    // The dialog is created without a modal loop, so the test can press its buttons one after
    // another and look at its state in between.
    ASSERT_TRUE(d.Create(IDD_IMAGE_SETTINGS, &owner));
    h.Pump();
    EXPECT_EQ(d.GetPaneSize().cx, 250);
    EXPECT_EQ(d.GetPaneSize().cy, 600);
    // The default title is the file's name without its extension.
    EXPECT_EQ(d.GetMetaTagEditor().GetTitle(), "red");
    EXPECT_TRUE(wk::IsWindowEnabled(d.GetDlgItemHwnd(IDC_RES_EXPORT)));
    Click(d, IDC_RES_EXPORT);
    EXPECT_EQ(exports, 1);
    // The picture reached the preview, opaque: no blending.
    EXPECT_EQ(d.GetPreview().GetPicture().Width(), 40);
    EXPECT_FALSE(d.GetPreview().m_bBlend);

    // Blanks count as an empty title, and a slash or a colon cannot be part of a file name. In all
    // three cases OK is refused with a message and the dialog stays open, so the user can correct
    // the entry.
    for (const auto& [title, message] : std::vector<std::pair<std::string, std::string>>{
             {"   ", "Title can't be empty!"},
             {"a/b", "File with the same name can't be created"},
             {"a:b", "File with the same name can't be created"}}) {
        d.GetMetaTagEditor().SetTitle(title);
        Click(d, wk::IDOK);
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find(message), std::string::npos) << title;
        EXPECT_FALSE(d.IsModalDone()) << title;
    }
    d.GetMetaTagEditor().SetTitle(" Sunset ");
    Click(d, wk::IDOK);
    // A new title marks the dialog as modified but not as replaced, since the resource itself is
    // still the same object.
    EXPECT_TRUE(d.IsModified());
    EXPECT_FALSE(d.IsReplaced());
    // The title is trimmed and the resource's own extension is added, because the editor shows the
    // name without one.
    EXPECT_EQ(image->m_strFileName, "Sunset" + image->GetFileExtension(-1));
    EXPECT_TRUE(fs::is_empty(dir / "..") || !fs::exists(dir / "Sunset"));
    // The layout and the placement are in the settings store.
    wk::WindowPlacement placement;
    // The placement is stored under the dialog's class name followed by a number, here 0.
    EXPECT_TRUE(wk::LoadWindowPlacement("CImageSettingsDlg_0", placement));
    const std::string layout =
        wk::App::Get()->GetProfileString("DockingPaneLayouts", "ImageSettingsLayout", "");
    // The saved layout holds the pane's size, the same 250 x 600 as reported after creation.
    EXPECT_NE(layout.find("Id=\"110\" Width=\"250\" Height=\"600\""), std::string::npos) << layout;
}

TEST_F(ResourceDialogTest, ExportIsOffWithAPassword) {
    // The password is set before any of the dialogs is created, so they open with the project
    // already locked.
    p->SetPassword(project::HashProjectPassword("pw"));
    CImageSettingsDlg image1(&owner);
    image1.SetResource(image, p);
    ASSERT_TRUE(image1.Create(IDD_IMAGE_SETTINGS, &owner));
    EXPECT_FALSE(wk::IsWindowEnabled(image1.GetDlgItemHwnd(IDC_RES_EXPORT)));
    // The click on the disabled button must have no effect, which the export counter confirms.
    Click(image1, IDC_RES_EXPORT);
    EXPECT_EQ(exports, 0);
    CSoundSettingsDlg sound(&owner);
    // The picture also serves the sound and the video dialog; the password decides here, not the
    // kind of resource.
    sound.SetResource(image, p);
    ASSERT_TRUE(sound.Create(IDD_SOUND_SETTINGS, &owner));
    EXPECT_FALSE(wk::IsWindowEnabled(sound.GetDlgItemHwnd(IDC_RES_EXPORT)));
    CVideoSettingsDlg video(&owner);
    video.SetResource(image, p);
    ASSERT_TRUE(video.Create(IDD_VIDEO_SETTINGS, &owner));
    EXPECT_FALSE(wk::IsWindowEnabled(video.GetDlgItemHwnd(IDC_RES_EXPORT)));
}

TEST_F(ResourceDialogTest, ImportFollowsTheDefaultTitleAndKeepsAChangedOne) {
    {
        CImageSettingsDlg d(&owner);
        d.SetResource(image, p);
        ASSERT_TRUE(d.Create(IDD_IMAGE_SETTINGS, &owner));
        // The answer is queued before the click because the file chooser opens while the click is
        // being handled.
        wk::ModalAnswers::Get().QueueFile({green.string()});
        Click(d, IDC_RES_IMPORT);
        EXPECT_TRUE(d.IsReplaced());
        EXPECT_TRUE(d.IsModified());
        // The import puts a new resource into the dialog and leaves the original object alone, so
        // the later dialogs in this test can start from the red picture again.
        EXPECT_NE(d.GetResource().Get(), image.Get());
        // The title was still the default "red", so it follows the new file. In the next dialog it
        // was changed to "Mine" first, and the import must not overwrite it.
        EXPECT_EQ(d.GetMetaTagEditor().GetTitle(), "green");
        EXPECT_EQ(d.GetPreview().GetPicture().GetPixel(0, 0), 0xFF00FF00u);
    }
    {
        CImageSettingsDlg d(&owner);
        d.SetResource(image, p);
        ASSERT_TRUE(d.Create(IDD_IMAGE_SETTINGS, &owner));
        d.GetMetaTagEditor().SetTitle("Mine");
        wk::ModalAnswers::Get().QueueFile({green.string()});
        Click(d, IDC_RES_IMPORT);
        EXPECT_TRUE(d.IsReplaced());
        EXPECT_EQ(d.GetMetaTagEditor().GetTitle(), "Mine");
    }
    // Failed imports: a file that is no picture, a folder; the old resource stays.
    std::ofstream(dir / "bad.png") << "no picture";
    // The first path exists but does not hold a picture, and the second is a folder. Either way
    // the dialog must keep the old resource and report one error.
    for (const fs::path& path : {dir / "bad.png", dir}) {
        CImageSettingsDlg d(&owner);
        d.SetResource(image, p);
        ASSERT_TRUE(d.Create(IDD_IMAGE_SETTINGS, &owner));
        // The messages are cleared for each path, so the count of one belongs to this import.
        messages.clear();
        wk::ModalAnswers::Get().QueueFile({path.string()});
        Click(d, IDC_RES_IMPORT);
        EXPECT_FALSE(d.IsReplaced()) << path;
        EXPECT_EQ(d.GetResource().Get(), image.Get());
        ASSERT_EQ(messages.size(), 1u) << path;
        EXPECT_NE(messages[0].find("Error during importing image"), std::string::npos);
    }
}

TEST_F(ResourceDialogTest, VideoPlayerControls) {
    // Adopt takes over the reference that came with the new object instead of adding another one.
    auto video = ResourceObjectRef::Adopt(new TestVideo(library));
    // 180000 ms are three minutes, which gives the "03:00" in the position texts below.
    static_cast<TestVideo*>(video.Get())->SetLength(180000);
    video->m_strFileName = "clip.mkv";
    CVideoSettingsDlg d(&owner);
    d.SetResource(video, p);
    ASSERT_TRUE(d.Create(IDD_VIDEO_SETTINGS, &owner));
    d.ShowWindow(wk::SW_SHOW);
    h.Pump();
    int lo = -1, hi = -1;
    d.GetSlider().GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    // One step of the slider is 100 ms, so three minutes make 180000 / 100 = 1800 steps.
    EXPECT_EQ(hi, 1800);
    EXPECT_EQ(d.GetPlayIcon(), "PLAYSVG");
    EXPECT_EQ(d.GetMuteIcon(), "MUTE1SVG");
    ASSERT_FALSE(log->audio.empty());
    // The dialog applies its sound settings while it opens: full volume and not muted.
    EXPECT_EQ(log->audio.back(), (std::pair<int, bool>{100, false}));
    // The video window is attached before anything else is asked of the player.
    EXPECT_EQ(log->calls.front(), "attach");

    // Playing: the position event moves the slider and the text.
    log->state = 1;
    log->position = 65000;
    // The handler must have been set by the dialog; calling an empty one would throw.
    ASSERT_TRUE(log->handler);
    log->handler(1, 65000);
    h.Pump();
    // 65000 ms are 650 steps of the slider, and 65 seconds read as 01:05.
    EXPECT_EQ(d.GetSlider().m_nPos, 650);
    EXPECT_EQ(d.GetDlgItemText(IDC_RES_POSITION), "01:05/03:00");
    // Dragging shows the dragged time and ignores playback; the release seeks.
    d.GetSlider().m_nPos = 900;
    // Step 900 stands for 90000 ms, shown as 01:30. The control sends this message while it is
    // being dragged, and a different one when it is released.
    d.SendMessage(WM_CONTROL_CHANGING, WPARAM(d.GetSlider().GetSafeHwnd()), 0);
    EXPECT_TRUE(d.IsDragging());
    EXPECT_EQ(d.GetDlgItemText(IDC_RES_POSITION), "01:30/03:00");
    log->position = 70000;
    d.OnPositionChanged();
    // The new playback position would be step 700, but the slider stays where the user holds it.
    EXPECT_EQ(d.GetSlider().m_nPos, 900);
    d.SendMessage(WM_CONTROL_FINAL, WPARAM(d.GetSlider().GetSafeHwnd()), 0);
    EXPECT_FALSE(d.IsDragging());
    // The seek comes with the release, so dragging alone does not make the player jump about.
    EXPECT_EQ(log->calls.back(), "seek 90000");
    // Pause and play again from the slider.
    d.OnPlayPause();
    // The scripted state is still 1, playing, so the press means pause.
    EXPECT_EQ(log->calls.back(), "pause");
    EXPECT_EQ(d.GetPlayIcon(), "PLAYSVG");
    // The player reports 70000 while the slider stands at 90000. The seek that follows shows that
    // playback resumes from the slider and not from the player's own position.
    log->position = 70000;
    d.OnPlayPause();
    EXPECT_EQ(d.GetPlayIcon(), "PAUSESVG");
    // The seek has to come before the start, so that playback begins at the chosen place.
    EXPECT_EQ(log->calls[log->calls.size() - 2], "seek 90000");
    EXPECT_EQ(log->calls.back(), "start 0");
    // Muted: the volume control is ignored; unmuting applies its value.
    d.OnMute();
    EXPECT_TRUE(d.IsMuted());
    EXPECT_EQ(d.GetMuteIcon(), "MUTE2SVG");
    EXPECT_EQ(log->audio.back().second, true);
    // The number of applied settings is kept, so that a change made while muted can be shown to
    // apply nothing.
    const std::size_t applied = log->audio.size();
    d.GetVolumeControl().m_nPos = 40;
    d.SendMessage(WM_CONTROL_CHANGING, WPARAM(d.GetVolumeControl().GetSafeHwnd()), 0);
    EXPECT_EQ(log->audio.size(), applied);
    // The volume in use stays at 100 although the control already stands at 40; the control is
    // read again when the sound comes back.
    EXPECT_EQ(d.GetVolume(), 100);
    d.OnMute();
    EXPECT_EQ(log->audio.back(), (std::pair<int, bool>{40, false}));
    // The end of playback: the play icon and the slider at the end.
    log->handler(3, 0);
    h.Pump();
    EXPECT_EQ(d.GetPlayIcon(), "PLAYSVG");
    // The event carries position 0, yet the slider goes to its last step, so the end is taken from
    // the length and not from the event.
    EXPECT_EQ(d.GetSlider().m_nPos, 1800);
    // Cancel stops the player for good; later events and controls do nothing.
    Click(d, wk::IDCANCEL);
    EXPECT_TRUE(d.IsClosing());
    EXPECT_TRUE(log->closed);
    // The dialog removes its handler when it closes, so a late event from the player cannot reach
    // it.
    EXPECT_FALSE(log->handler);
    // The number of calls is noted after closing. The three methods below are then called directly
    // and must add none.
    const std::size_t calls = log->calls.size();
    d.OnPlayPause();
    d.OnPositionChanged();
    d.OnEndOfPlayback();
    EXPECT_EQ(log->calls.size(), calls);
    wk::WindowPlacement placement;
    EXPECT_TRUE(wk::LoadWindowPlacement("CVideoSettingsDlg_0", placement));
}

TEST_F(ResourceDialogTest, SoundDialogTitleAndNoPlayer) {
    // Replaces the fixture's factory with one that supplies no player; TearDown removes it like
    // the first.
    SetDialogPlayerFactory([](const char*) { return std::unique_ptr<IDialogPlayer>(); });
    CSoundSettingsDlg d(&owner);
    d.SetResource(image, p);
    ASSERT_TRUE(d.Create(IDD_SOUND_SETTINGS, &owner));
    EXPECT_EQ(d.GetDlgItemText(IDC_RES_TITLE), "red");
    EXPECT_EQ(d.GetPlayer(), nullptr);
    // The press must be harmless without a player and must not switch the icon to pause.
    d.OnPlayPause(); // nothing to play
    EXPECT_EQ(d.GetPlayIcon(), "PLAYSVG");
    d.SetDlgItemText(IDC_RES_TITLE, "");
    // The title is required even when nothing can be played. OK is refused with a message, and
    // Cancel still closes the dialog afterwards.
    Click(d, wk::IDOK);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Title can't be empty!"), std::string::npos);
    Click(d, wk::IDCANCEL);
    EXPECT_TRUE(d.IsClosing());
}

TEST_F(ResourceDialogTest, ThePanesEntryAppliesTheOutcomeToTheLibrary) {
    // Counts the notices the library sends about changed resources.
    struct Sink : CResourceEventorUI {
        int changed = 0;
        void OnResourceChanged(CResourceLibrary*, CResourceObject*) override { ++changed; }
    } sink;
    library->SetEventor(&sink);
    // Adding the picture in SetUp may have marked the library as modified, so the flag is cleared
    // to make the later checks meaningful.
    library->SetModifiedFlag(false);
    // Cancel: told of the resource, not modified.
    h.OnAnyModal([](wk::Dialog& d) { d.EndDialog(wk::IDCANCEL); });
    EXPECT_EQ(ShowResourceSettings(image, p, &owner), wk::IDCANCEL);
    // The notice is sent even after Cancel, while the library's modified flag stays off.
    EXPECT_EQ(sink.changed, 1);
    EXPECT_FALSE(library->GetModifiedFlag());
    // An import: the library holds the new resource in the old one's place, modified.
    h.OnAnyModal([this](wk::Dialog& d) {
        // The file is queued from inside the modal run, right before the import button asks for
        // it. The click on OK then ends the dialog, and the waiting call returns.
        wk::ModalAnswers::Get().QueueFile({green.string()});
        wk::user::Click(d.GetDlgItemHwnd(IDC_RES_IMPORT));
        wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
    });
    EXPECT_EQ(ShowResourceSettings(image, p, &owner), wk::IDOK);
    EXPECT_TRUE(library->GetModifiedFlag());
    // The library no longer holds the old resource, but the fixture's own reference keeps the
    // object alive for this check and the call.
    EXPECT_FALSE(library->ContainsResource(image));
    // The sink is a local object, so the library must let go of it before the test ends.
    library->SetEventor(nullptr);
    // Kinds without a dialog are refused.
    EXPECT_EQ(ShowResourceSettings(ResourceObjectRef(), p, &owner), wk::IDCANCEL);
}

} // namespace
} // namespace qc::ui::test
