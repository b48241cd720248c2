// The timeline manager's bars on the headless backend: the four timeline bars and the keys bar
// from their layouts, icons, shortcuts, the customisation sheet, and the key-editor commands
// reaching the page of the selected tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "LogCapture.h"
#include "SceneFixture.h"
#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/resources/ResourceStore.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/MoveMapBuilder.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/BarLayout.h"
#include "ui/commands/CommandIds.h"
#include "ui/icons/IconLoader.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timeline/TimelineManagerPair.h"
#include "ui/timelinecore/MyReportRecord.h"

namespace {

using namespace qc::timeline;
using namespace wk;
namespace fs = std::filesystem;

// Stands in for the main window. It records instead of acting: message ids are kept in the order
// they arrive, previews are counted, and a message box is answered with 1 at once, so no dialog
// has to be closed during a test.
class MainPort : public IMainWindowPort {
public:
    std::vector<unsigned> messages;
    int previews = 0;
    void RunPreview() override { ++previews; }
    INT_PTR MessageBoxId(unsigned id, unsigned) override {
        messages.push_back(id);
        return 1;
    }
};

// Stands in for the scene window, and starts as an idle scene with a player. A test flips these
// flags between two commands, and the managers read them through the const getters. TogglePlayback
// counts the call but leaves playing alone, so a test that needs a playing scene must set the flag
// itself.
class ScenePort : public ISceneWindowPort {
public:
    bool playing = false, building = false, busy = false, player = true;
    int toggles = 0;
    // Volume and mute pairs in call order; back() is therefore the last state sent to the player.
    std::vector<std::pair<int, bool>> audio;
    bool IsPlaying() const override { return playing; }
    bool IsBuilding() const override { return building; }
    bool IsBusy() const override { return busy; }
    bool HasMediaPlayer() const override { return player; }
    void TogglePlayback() override { ++toggles; }
    void ApplyPlayerAudio(int volume, bool mute) override { audio.emplace_back(volume, mute); }
};

// A key-editor page that logs the command ids it is given and answers state queries from two
// flags. The answer does not depend on the id, so when a test flips a flag and the command's state
// follows, that state came from the page.
class RecordingPage : public IKeyEditorPage {
public:
    std::vector<unsigned> ran;
    bool enabled = true, checked = false;
    int GetCursor() const override { return 0; }
    void SetCursor(int) override {}
    int GetTimeOrigin() const override { return 0; }
    bool RunPageCommand(unsigned id) override {
        // The log keeps the order and the repeats, so a test that looks at one command has to
        // clear it first.
        ran.push_back(id);
        return true;
    }
    bool IsPageCommandEnabled(unsigned) override { return enabled; }
    bool IsPageCommandChecked(unsigned) override { return checked; }
};

// A movement path of a movement-map project and its movement effect's point records.
class PathDouble : public qc::objtest::CTestClass<CBaseObject> {
public:
    PathDouble() : CTestClass(5001, "CPathDouble", 0x200000, 0) {}
};
// One record per point of the path, indexed from the path's first frame. All points share the
// position 0,0, so the kind of a record is the sole thing that differs between them.
class PathPoints : public qc::objtest::CTestClass<CBaseEffect>,
                   public qc::project::ITrajectoryPoints {
public:
    // The kind of each point; its size is also the number of records. With {0, 0, 1, 1, 1, 0} the
    // kind changes at indexes 2 and 5, which for a path starting at frame 10 means frames 12 and
    // 15.
    std::vector<std::uint8_t> flags;
    PathPoints() : CTestClass(kClassMoveEffectEx, "CMoveEffectEx", 0x400, 0) {}
    std::size_t GetPointRecordCount() const override { return flags.size(); }
    std::uint8_t GetPointRecordType(std::size_t i) const override { return flags[i]; }
    std::pair<double, double> GetPointPosition(std::size_t) const override { return {0, 0}; }
};

struct Item {
    UINT id;
    int type;
    const char* caption;
};

// Lists the ids of the direct controls in bar order, without going down into pop-ups. A null bar
// gives an empty list, so a missing drop-down shows up as a failed comparison and not as a crash.
std::vector<UINT> Ids(const CommandBar* bar) {
    std::vector<UINT> out;
    for (int i = 0; bar && i < bar->GetControlCount(); ++i)
        out.push_back(bar->GetControl(i)->GetID());
    return out;
}

// Builds both managers over one parent window. A test first sets what creation reads (settings,
// scene flags, presets, LoadScene), then calls Make, then sends commands and looks at the
// managers, the ports and the settings. The application settings and the language manager are
// shared by the whole process, so a test that changes them has to put back what later tests rely
// on.
class TimelineBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed 96 DPI keeps the pixel sizes the tests compare, such as row heights, independent
        // of the machine.
        h.SetDpi(96);
        // The language manager is given a pointer to a member of this fixture, which is why
        // TearDown sets it back to null before the member goes away.
        qc::base::CLanguageManager::Instance().SetStringSource(&strings);
        // No scheme file anywhere: the built-in tables.
        fs::create_directories(user / "Shortcuts");
        fs::create_directories(program / "Shortcuts");
        // The folder is the same for all tests of the fixture, so a scheme file left by an aborted
        // run would otherwise replace the built-in keys here.
        fs::remove(user / "Shortcuts" / "Default.xml");
        qc::settings::GetAppParams().AppDataPath = user.string() + "/";
        qc::settings::GetAppParams().UsedShortcuts.clear();
        qc::ui::SetShortcutsProgramFolder(program.string());
        // A fatal failure in SetUp skips the test body but still runs TearDown, which therefore
        // has to cope with managers that were never made.
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 500},
                                    nullptr, 0));
    }
    void TearDown() override {
        // Windows are destroyed while both managers, the parent and the ports still exist. A
        // manager may be null when Make was not called, and its window may already be gone when
        // the test destroyed it itself, so both are checked.
        for (auto* m : {tl.get(), ke.get()})
            if (m && m->GetSafeHwnd())
                m->DestroyWindow();
        tl.reset();
        ke.reset();
        qc::ui::SetShortcutsProgramFolder({});
        // Several tests mute playback; the setting outlives the fixture and would change the
        // pictures and states the next test sees.
        qc::settings::GetAppParams().SceneMutePlay = 0;
        qc::base::CLanguageManager::Instance().SetStringSource(nullptr);
    }
    // Creates both managers and their windows. It may be called again in one test after both
    // windows were destroyed, which is how a test checks what is read at creation. An ASSERT in
    // this helper leaves the helper and not the calling test.
    void Make() {
        // The model is put together anew each time the source is called, so a later change of
        // moveMap or fixture is seen without making the managers again. Without a scene the
        // project and scene fields keep their defaults.
        auto source = [this] {
            TimelineModel m;
            if (fixture.scene) {
                m.project = fixture.project.Get();
                m.scene = fixture.scene;
            }
            m.moveMapMode = moveMap;
            return m;
        };
        timeline_test::MakeManagerPair(tl, ke, source);
        tl->SetScenePort(&scene);
        ke->SetScenePort(&scene);
        tl->SetMainPort(&main);
        // The query reads the flag through the fixture when it is called, so the flag counts as it
        // stands at that moment.
        ke->SetCurvePresetsQuery([this] { return presets; });
        ASSERT_TRUE(tl->CreateManager(&parent));
        ASSERT_TRUE(ke->CreateManager(&parent));
        tl->MoveWindow(RECT{0, 0, 1100, 400}, TRUE);
        // Lets the messages queued by creation and sizing run before the test takes its first
        // measurements.
        h.Pump();
    }
    // Loads a scene of 100 frames with clip a over [0, 40) and clip b over [60, 100), leaving a
    // gap from 40 to 60. The rate is pasted into the JSON as a bare number, so it has to be valid
    // there: "25" or "29.97".
    void LoadScene(const char* rate = "25") {
        qc::timeline::RegisterFixtureKinds();
        std::string error;
        auto built = BuildSceneFixture(std::string(R"({"frameRate": )") + rate +
                                           R"(, "width": 320, "height": 240,
            "frames": 100, "layers": [{"title": "Layer 1", "objects": [
            {"id": "a", "title": "a", "start": 0, "duration": 40},
            {"id": "b", "title": "b", "start": 60, "duration": 40}]}]})",
                                       {}, &error);
        ASSERT_TRUE(built) << error;
        // The fixture member takes over the built scene, so the pointers that the model source
        // hands out stay good for the rest of the test.
        fixture = std::move(*built);
    }
    // Runs the command-state update of id through the manager's routing.
    CmdUIState Update(CTimeLineManager& m, UINT id) {
        // No control is attached, so the outcome is read from the returned object's own fields. A
        // test that checks a caption written to a button has to fill m_pControl itself.
        CmdUIState ui;
        ui.m_nID = id;
        ui.DoUpdate(&m, FALSE);
        return ui;
    }

    // Members are destroyed in reverse order: the harness comes first and so outlives the windows,
    // while the managers come last and go before the scene, the ports and the parent they use.
    test::Harness h;
    qc::base::CProgramStringSource strings;
    Wnd parent;
    ScenePort scene;
    MainPort main;
    bool presets = false;
    bool moveMap = false;
    SceneFixture fixture;
    // The user's data folder and the program's folder both lie under the test root, so shortcut
    // files installed on the machine are not picked up.
    fs::path user = qc::test::TestRoot() / "bars-data";
    fs::path program = qc::test::TestRoot() / "bars-install";
    std::unique_ptr<CTimeLineManager> tl, ke;
};

TEST_F(TimelineBarsTest, TimelineBarsLoadInOrderWithLocalisedCaptionsAndSliders) {
    Make();
    EXPECT_EQ(tl->GetTimelineBarsKind(), 0);
    CommandBars* bars = tl->GetCommandBars();
    ASSERT_EQ(bars->GetCount(), 4);
    const UINT order[] = {qc::ui::ID_VIEW_TIMELINE_ZOOM_TOOLS, qc::ui::ID_VIEW_TIMELINE_PLAY_TOOLS,
                          qc::ui::ID_VIEW_TIMELINE_CURSOR_TOOLS,
                          qc::ui::ID_VIEW_TIMELINE_BLOCKS_TOOLS};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bars->GetAt(i)->GetBarID(), order[i]) << i;
    // The ids are compared in the order the controls stand on the bar, which is not numeric: 7004
    // stands before 7003.
    EXPECT_EQ(Ids(bars->FindBar(7000)), (std::vector<UINT>{7001, 7002, 7004, 7003, 7005}));
    EXPECT_EQ(Ids(bars->FindBar(7050)),
              (std::vector<UINT>{7044, 7035, 7023, 7025, 7026, 7029, 7027, 7028}));
    EXPECT_EQ(Ids(bars->FindBar(7010)), (std::vector<UINT>{7021, 7015, 7016, 7017, 7022, 7018, 7019,
                                                           7020, 7043, 7011, 7012, 7013, 7014}));
    EXPECT_EQ(Ids(bars->FindBar(7030)), (std::vector<UINT>{24604, 24605, 7031, 7032, 7033, 7034}));
    // Captions and descriptions come from the language keys.
    const struct {
        UINT id;
        int type;
        const char *caption, *description;
    } controls[] = {
        {7001, ControlButton, "Increase scale", "Increase timeline scale"},
        {7003, ControlButton, "Scale by work area", "Set timeline scale by work area"},
        {7035, ControlSplitButtonPopup, "Preview", "Preview video with the choosen quality"},
        {7027, ControlButton, "Mute", "Mute"},
        {7043, ControlButton, "Set work area", "Set the work area size to fit the selected object"},
        {24604, ControlSplitButtonPopup, "Cut out fragment",
         "Cut out highlighted section of chosen objects"},
        {7034, ControlButton, "Set order with offset", "Set order with offset"},
    };
    // One failed lookup ends the test here, because the lines below use the control without a
    // further check.
    for (const auto& c : controls) {
        BarControl* control = bars->FindControl(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->GetType(), c.type) << c.id;
        EXPECT_EQ(control->GetCaption(), c.caption) << c.id;
        EXPECT_EQ(control->GetDescription(), c.description) << c.id;
    }
    // rfind with position 0 can match nowhere but at index 0, so npos means that the title does
    // not begin with a dollar sign.
    EXPECT_EQ(bars->FindBar(7050)->GetTitle().rfind('$', 0), std::string::npos);
    // The two sliders.
    for (auto [id, high] : {std::pair{7005u, 1000}, std::pair{7028u, 100}}) {
        BarControl* s = bars->FindControl(id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetStyle(), 7);
        EXPECT_EQ(s->GetPos(), 0);
        EXPECT_EQ(s->GetRangeMin(), 0);
        // The upper ends differ: 1000 steps for the zoom slider and 100 for the volume.
        EXPECT_EQ(s->GetRangeMax(), high);
    }
    // The drop-downs: preview qualities from the layout, the cutting menu from its resource.
    EXPECT_EQ(Ids(bars->FindControl(7035)->GetCommandBar()),
              (std::vector<UINT>{7042, 7041, 7040, 7039, 7038, 7037, 7036}));
    // Id 24604 is both the split button and the first item of its own menu. The lookup has to
    // return the button, since that is the one expected to carry the drop-down.
    CommandBar* cut = bars->FindControl(24604)->GetCommandBar();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(Ids(cut), (std::vector<UINT>{24604, 24611, 24609, 24610}));
    // Index 2 is item 24609: a group line separates it from the two items before it.
    EXPECT_TRUE(cut->GetControl(2)->GetBeginGroup());
}

TEST_F(TimelineBarsTest, KeysBarLoadsWithTemplatesPopupAndCurveShortcuts) {
    Make();
    EXPECT_EQ(ke->GetTimelineBarsKind(), 1);
    CommandBars* bars = ke->GetCommandBars();
    ASSERT_EQ(bars->GetCount(), 1);
    EXPECT_EQ(bars->GetAt(0)->GetBarID(), 7100u);
    // The whole bar in order, 20 controls; the customisation test counts the same 20 in the "Keys"
    // category.
    EXPECT_EQ(Ids(bars->GetAt(0)),
              (std::vector<UINT>{35550, 7209, 7201, 7211, 7200, 7240, 7241, 7242, 7246, 7243,
                                 7244,  7245, 7212, 7213, 7220, 7221, 7234, 7230, 7231, 7232}));
    EXPECT_EQ(bars->FindControl(7211)->GetCaption(), "Play");
    EXPECT_EQ(bars->FindControl(7234)->GetType(), ControlEdit);
    EXPECT_EQ(bars->FindControl(7234)->GetCaption(), "Position:");
    EXPECT_EQ(Ids(bars->FindControl(7213)->GetCommandBar()), (std::vector<UINT>{7227, 7228, 7229}));
    // Control 7247 is not among the ids listed above, so the search has to go below the bar's top
    // level to find it.
    EXPECT_EQ(bars->FindControl(7247)->GetDescription(), "Parameter change along a Bezier curve");
    // Without curve presets the templates pop-up holds the single item 22400.
    EXPECT_EQ(Ids(bars->FindControl(7232)->GetCommandBar()), (std::vector<UINT>{22400}));
    // The curve's shortcuts.
    ShortcutManager& keys = bars->GetShortcutManager();
    // The keys are Windows virtual-key codes: 45 Insert, 46 Delete, 37 and 39 the left and right
    // arrows, 36 Home, 35 End. The modifiers are part of the match: the left arrow alone gives
    // 7242, and with Ctrl it gives 7241.
    const struct {
        UINT vk;
        BYTE mods;
        UINT command;
    } table274[] = {{45, 0, 7220},        {46, 0, 7221},        {37, 0, 7242},
                    {37, FCONTROL, 7241}, {39, 0, 7243},        {39, FCONTROL, 7244},
                    {36, FCONTROL, 7240}, {35, FCONTROL, 7245}, {107, 0, 7001},
                    {0xbd, 0, 7002},      {0xdc, 0, 7004}};
    // The modifiers are cast to int for the failure message, because a BYTE would be printed as a
    // character.
    for (const auto& k : table274)
        EXPECT_EQ(keys.TranslateKey(k.vk, k.mods), k.command) << k.vk << "/" << int(k.mods);
}

TEST_F(TimelineBarsTest, CurvePresetsAddTheSecondTemplatesItem) {
    // Set before Make, so the query already answers true when the keys bar and its templates
    // pop-up are built.
    presets = true;
    Make();
    EXPECT_EQ(Ids(ke->GetCommandBars()->FindControl(7232)->GetCommandBar()),
              (std::vector<UINT>{22400, 22399}));
}

TEST_F(TimelineBarsTest, TimelineShortcutsAreTheBuiltInTableUntilASchemeOverridesThem) {
    Make();
    ShortcutManager& keys = tl->GetCommandBars()->GetShortcutManager();
    // Different keys may lead to one command, as 107 and 0xbb both do to 7001, while one key with
    // other modifiers leads elsewhere: 39 is 7018 alone, 7019 with Ctrl, 34990 with Shift and
    // 34991 with both.
    const struct {
        UINT vk;
        BYTE mods;
        UINT command;
    } table223[] = {
        {'M', FCONTROL, 7027},
        {39, 0, 7018},
        {37, 0, 7017},
        {39, FCONTROL, 7019},
        {37, FCONTROL, 7016},
        {36, FCONTROL, 7015},
        {35, FCONTROL, 7020},
        {107, 0, 7001},
        {0xbb, 0, 7001},
        {109, 0, 7002},
        {0xbd, 0, 7002},
        {0xdc, FSHIFT, 7009},
        {107, FSHIFT, 7007},
        {0xbd, FSHIFT, 7008},
        {0xbf, FSHIFT, 7009},
        {39, FSHIFT, 34990},
        {37, FSHIFT, 34992},
        {39, FCONTROL | FSHIFT, 34991},
        {37, FCONTROL | FSHIFT, 34993},
        {36, FSHIFT, 34994},
        {35, FSHIFT, 34995},
        {36, FCONTROL | FSHIFT, 35005},
        {35, FCONTROL | FSHIFT, 35006},
        {'G', FCONTROL, 35007},
        {36, 0, 34996},
        {35, 0, 34997},
        {0xdb, FALT, 34984},
        {0xdd, FALT, 34985},
        {'A', FCONTROL, 22066},
        {46, 0, 35000},
    };
    for (const auto& k : table223)
        EXPECT_EQ(keys.TranslateKey(k.vk, k.mods), k.command) << k.vk << "/" << int(k.mods);
    // The divide keys zoom to 100 percent at once and also start the two-stroke restore: a
    // second press completes it.
    EXPECT_EQ(keys.TranslateKey(0x6f, 0), 7004u);
    // TranslateKey remembers the stroke before it: the same key without modifiers gave 7004 a
    // moment ago and now gives 7006. The order of these two calls matters, and no other key may be
    // translated between them.
    EXPECT_EQ(keys.TranslateKey(0x6f, 0), 7006u);

    // A user scheme names the timeline's keys: it replaces the table.
    qc::test::WriteFileBytes(
        user / "Shortcuts" / "Default.xml",
        R"(<Shortcuts CompactMode="1"><Timeline><Shortcut Id="7023" Key="Space"/></Timeline></Shortcuts>)");
    // The scheme file is read when the manager is created, so both windows are destroyed and made
    // again for it to take effect.
    tl->DestroyWindow();
    ke->DestroyWindow();
    Make();
    // This local hides the fixture's folder of the same name, hence this->user when the file is
    // removed below.
    ShortcutManager& user = tl->GetCommandBars()->GetShortcutManager();
    EXPECT_EQ(user.TranslateKey(32, 0), 7023u);
    // Home was 34996 in the built-in table. It now translates to nothing, which shows that the
    // scheme replaces the group's table and is not merged into it.
    EXPECT_EQ(user.TranslateKey(36, 0), 0u);
    // The keys bar keeps its table: the scheme has no "Curve" group.
    EXPECT_EQ(ke->GetCommandBars()->GetShortcutManager().TranslateKey(45, 0), 7220u);
    // Takes the scheme away again, so that it does not reach the keys of a later test that shares
    // the folder.
    fs::remove(this->user / "Shortcuts" / "Default.xml");
}

TEST_F(TimelineBarsTest, MuteAndPlayButtonsStartInTheStateOfSettingAndScene) {
    // The build's own pictures, whatever icon theme the machine has installed.
    qc::ui::SetFreedesktopIconRoot("");
    // Returns the SVG text of the normal picture of a command at size 32, or an empty string when
    // the icon or the picture is missing.
    const auto svgOf = [](UINT id) {
        const Icon* icon = ImageManager::Global().GetImage(id, 32);
        const Icon::Picture* p = icon ? icon->Get(ImageNormal) : nullptr;
        return p ? p->svg : std::string();
    };
    const auto resource = [](const char* name) {
        return qc::resources::ResourceStore::Current().Load("SVG", name).value_or("");
    };
    // Both helpers return an empty string on failure, and two empty strings would compare equal.
    // This makes sure that the first comparison below has a real picture behind it.
    ASSERT_FALSE(resource("UNMUTEVOLUME").empty());
    // The setting and the playing flag are set before Make, because the test is about the pictures
    // the buttons are given at creation.
    qc::settings::GetAppParams().SceneMutePlay = 1;
    scene.playing = true;
    Make();
    // The button shows what a press would do next: a muted scene gets the unmute picture, and a
    // playing one the pause picture.
    EXPECT_EQ(svgOf(7027), resource("UNMUTEVOLUME"));
    EXPECT_EQ(svgOf(7023), resource("PAUSESCENE"));
    EXPECT_EQ(svgOf(7001), resource("SCALEINCREASE"));
    // The pictures sit in a global image manager and not in the window, so the second Make has to
    // replace those registered by the first.
    tl->DestroyWindow();
    ke->DestroyWindow();
    qc::settings::GetAppParams().SceneMutePlay = 0;
    scene.playing = false;
    Make();
    EXPECT_EQ(svgOf(7027), resource("MUTEVOLUME"));
    EXPECT_EQ(svgOf(7023), resource("PLAYSCENE"));
    // The icon folders are a process-wide setting too, so theme folders are set again for the
    // tests that follow.
    qc::ui::SetThemeIconRoots({"/usr/share/icons/breeze", "/usr/share/icons/Adwaita"});
}

TEST_F(TimelineBarsTest, CustomisationSheetListsOneCategoryPerBarInOrder) {
    // Without command bars nothing is built.
    CTimeLineManager never(true);
    EXPECT_FALSE(never.BuildCustomizeSheet());
    // With neither bars nor a presenter the command has nothing to show and has to return quietly.
    never.OnCustomize();

    Make();
    int shown = 0;
    // The presenter receives the finished sheet in place of a dialog on the screen. An ASSERT
    // inside it leaves just the lambda, so the count below is checked as well to prove that it
    // ran.
    tl->SetCustomizePresenter([&](CTimeLineManager::CustomizeSheet& sheet) {
        ++shown;
        EXPECT_EQ(sheet.captionKey, "TimelineCustomize");
        ASSERT_EQ(sheet.commands->GetCategoryCount(), 4);
        const char* names[] = {"Zoom", "Playback", "Cursor", "Blocks"};
        const UINT bars[] = {
            qc::ui::ID_VIEW_TIMELINE_ZOOM_TOOLS, qc::ui::ID_VIEW_TIMELINE_PLAY_TOOLS,
            qc::ui::ID_VIEW_TIMELINE_CURSOR_TOOLS, qc::ui::ID_VIEW_TIMELINE_BLOCKS_TOOLS};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(sheet.commands->GetCategoryName(i), names[i]);
            // A category has to offer the same controls as its bar, in the same order.
            EXPECT_EQ(Ids(sheet.commands->GetControls(names[i], false)),
                      Ids(tl->GetCommandBars()->FindBar(bars[i])))
                << i;
        }
    });
    // SendMessage returns after the command has been handled, so the presenter has already run
    // when the count is read.
    tl->SendMessage(WM_COMMAND, 35001, 0);
    EXPECT_EQ(shown, 1);
    // The key editor's sheet is built directly, without a presenter, and inspected here.
    auto sheet = ke->BuildCustomizeSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->captionKey, "KeyEditorCustomize");
    ASSERT_EQ(sheet->commands->GetCategoryCount(), 1);
    EXPECT_EQ(sheet->commands->GetCategoryName(0), "Keys");
    EXPECT_EQ(sheet->commands->GetControls("Keys", false)->GetControlCount(), 20);
}

// The commands are sent to the timeline's manager while the page is selected in the key editor's
// manager, so each one has to cross from one manager to the other before it reaches the page.
TEST_F(TimelineBarsTest, KeyEditorCommandsReachTheSelectedPageAndFollowTheEditGuard) {
    Make();
    RecordingPage page;
    // The routed ids are six single ones and two closed ranges, 7220 to 7232 and 7240 to 7249.
    // 7234 is listed by itself because its neighbour 7233 is not routed.
    std::vector<UINT> routed = {7209, 7210, 7212, 7213, 7234, 20334};
    for (UINT id = 7220; id <= 7232; ++id)
        routed.push_back(id);
    for (UINT id = 7240; id <= 7249; ++id)
        routed.push_back(id);

    // No page: the commands are disabled and dropped.
    for (UINT id : routed) {
        tl->SendMessage(WM_COMMAND, id, 0);
        // The state of the cursor-to-point command is left unchecked while no page is selected.
        if (id != qc::ui::ID_SET_CURSOR_TO_POINT_POSITION) {
            EXPECT_FALSE(Update(*tl, id).enabled) << id;
        }
    }
    ke->SetSelectedKeyEditorPage(&page);
    for (UINT id : routed) {
        // Cleared for each id, so that the comparison proves one delivery of this id and nothing
        // else.
        page.ran.clear();
        tl->SendMessage(WM_COMMAND, id, 0);
        EXPECT_EQ(page.ran, std::vector<unsigned>{id}) << id;
        page.enabled = true;
        EXPECT_TRUE(Update(*tl, id).enabled) << id;
        page.enabled = false;
        EXPECT_FALSE(Update(*tl, id).enabled) << id;
        page.enabled = true;
        // Playing or building refuses the edits (the cursor-to-point command keeps the page's
        // rule).
        scene.playing = true;
        // The expected value is itself a comparison: true for the cursor-to-point command, which
        // goes on following the page's answer, and false for the other ids, which are refused
        // while the scene plays.
        EXPECT_EQ(Update(*tl, id).enabled, id == qc::ui::ID_SET_CURSOR_TO_POINT_POSITION) << id;
        scene.playing = false;
        scene.building = true;
        EXPECT_EQ(Update(*tl, id).enabled, id == qc::ui::ID_SET_CURSOR_TO_POINT_POSITION) << id;
        scene.building = false;
    }
    page.checked = true;
    EXPECT_EQ(Update(*tl, 7224).checked, 1);
    // Ids outside the ranges stay the window's; zoom reaches the page only in key-editor mode.
    page.ran.clear();
    // 7208, 7233 and 7250 lie directly beside routed ids, so a range that is one too wide fails
    // here. The zoom id sent to the timeline has to zoom the timeline and not the page.
    for (UINT id : {7208u, 7233u, 7250u, qc::ui::ID_TIMELINE_SCALE_INCREASE})
        tl->SendMessage(WM_COMMAND, id, 0);
    EXPECT_TRUE(page.ran.empty());
    for (UINT id : {qc::ui::ID_TIMELINE_SCALE_INCREASE, qc::ui::ID_TIMELINE_SCALE_DECREASE,
                    qc::ui::ID_TIMELINE_SCALE_100})
        ke->SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(page.ran, (std::vector<unsigned>{7001, 7002, 7004}));
    // The page is a local of this test and the manager holds a pointer to it, so it is deselected
    // before it goes out of scope.
    ke->SetSelectedKeyEditorPage(nullptr);
}

TEST_F(TimelineBarsTest, ZoomKeepsTheCursorInPlaceAndWorkAreaCommandsEndAtTheCursor) {
    LoadScene();
    Make();
    CMyTrackControl& t = tl->GetTrackControl();
    tl->SetCursorTime(50, true);
    tl->SendMessage(WM_COMMAND, 7004, 0);
    // The view after 7004 covers the whole time range and is the measure for the zoom steps that
    // follow.
    const double lo = t.GetViewPortMin(), hi = t.GetViewPortMax();
    EXPECT_EQ(lo, t.GetTimeLineMin());
    EXPECT_EQ(hi, t.GetTimeLineMax());
    // The pixel column of the cursor's frame before zooming; the zoom has to keep frame 50 close
    // to it.
    const int x = t.PositionToTrack(50);
    tl->SendMessage(WM_COMMAND, 7001, 0);
    const double in = t.GetViewPortMax() - t.GetViewPortMin();
    // One step in divides the width of the view by 1.5 and cuts the result to whole frames: a
    // width of 100 would become 66.
    EXPECT_EQ(int(in), int((int(hi) - int(lo)) / 1.5));
    EXPECT_NEAR(t.PositionToTrack(50), x, 1);
    tl->SendMessage(WM_COMMAND, 7002, 0);
    EXPECT_GT(t.GetViewPortMax() - t.GetViewPortMin(), in);
    EXPECT_LE(t.GetViewPortMax() - t.GetViewPortMin(), hi - lo);
    // Zooming out rounds the start to whole frames: the cursor stays in view near its place.
    EXPECT_NEAR(t.PositionToTrack(50), x, 8);
    // Repeated zooming stays within 1 frame and the whole range.
    for (int i = 0; i < 30; ++i)
        tl->SendMessage(WM_COMMAND, 7001, 0);
    // Thirty steps are far more than the range allows, so the loop ends at the lower limit of one
    // frame; the next loop does the same for the upper one.
    EXPECT_GE(t.GetViewPortMax() - t.GetViewPortMin(), 1);
    for (int i = 0; i < 30; ++i)
        tl->SendMessage(WM_COMMAND, 7002, 0);
    EXPECT_LE(t.GetViewPortMax() - t.GetViewPortMin(), hi - lo);
    EXPECT_GE(t.GetViewPortMin(), lo);

    // Work area 20..60, cursor 30: "End work area" gives 20..30; the cursor before the start
    // pulls the start along.
    const struct {
        int a, b, cursor;
        UINT id;
        int wantA, wantB;
    } cases[] = {{20, 60, 30, 7012, 20, 30},
                 {20, 60, 10, 7012, 10, 10},
                 {20, 60, 90, 7014, 50, 90},
                 {20, 60, 30, 7014, 0, 30}};
    // 7014 moves the area so that it ends at the cursor. The area 20..60 is 40 frames long: with
    // the cursor at 90 it becomes 50..90, while at 30 the start would be -10, is held at 0, and
    // the area shrinks to 0..30.
    for (const auto& c : cases) {
        // The manager's saved work area and the track's own are two copies. Both are set to the
        // same start values, and both have to agree again after the command.
        tl->SetWorkArea(c.a, c.b, false);
        t.SetWorkArea(c.a, c.b);
        tl->SetCursorTime(c.cursor, true);
        tl->SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(t.GetWorkAreaMin(), c.wantA) << c.id << " " << c.cursor;
        EXPECT_EQ(t.GetWorkAreaMax(), c.wantB) << c.id << " " << c.cursor;
        EXPECT_EQ(tl->GetSavedWorkArea(), (std::pair{c.wantA, c.wantB})) << c.id;
    }
    // A running build disables the zoom commands.
    EXPECT_TRUE(Update(*tl, 7001).enabled);
    scene.building = true;
    EXPECT_FALSE(Update(*tl, 7001).enabled);
    EXPECT_FALSE(Update(*tl, 7009).enabled);
    scene.building = false;
}

TEST_F(TimelineBarsTest, CursorAndWorkAreaKeysStepWithinTheSceneAndSeekAtOnce) {
    LoadScene();
    Make();
    CMyTrackControl& t = tl->GetTrackControl();
    CObjectsContainer* c = fixture.scene->GetContainer();
    // The keys below are typed into the focused window, so the track needs the focus for them to
    // arrive as timeline shortcuts.
    t.SetFocus();
    // End and Home: the cursor and the scene move at once.
    h.Key(VK_END);
    EXPECT_EQ(t.GetTimeLinePosition(), 100);
    // The scene's own time is compared as well: the key has to seek the scene at once and not just
    // move the cursor on the track.
    EXPECT_EQ(c->GetCurrentTime(), 100);
    h.Key(VK_HOME);
    EXPECT_EQ(t.GetTimeLinePosition(), 0);
    EXPECT_EQ(c->GetCurrentTime(), 0);
    // Shift+End: the work area reaches the end; Shift+Left at start 0 stays 0.
    tl->SetWorkArea(0, 40, false);
    t.SetWorkArea(0, 40);
    h.Key(VK_END, {VK_SHIFT});
    EXPECT_EQ(t.GetWorkAreaMax(), 100);
    h.Key(VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(t.GetWorkAreaMin(), 0);
    // Ctrl+Shift+Right never passes the duration.
    t.SetWorkArea(0, 90);
    // One second is 25 frames here, so the end would go from 90 to 115 and is held at the
    // duration, 100.
    h.Key(VK_RIGHT, {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(t.GetWorkAreaMax(), 100);
    // Steps by frame and by second (25 frames), clamped to 0..duration.
    const struct {
        int from;
        int vk;
        std::initializer_list<int> mods;
        int want;
    } steps[] = {{50, VK_RIGHT, {}, 51},           {50, VK_LEFT, {}, 49},
                 {50, VK_RIGHT, {VK_CONTROL}, 75}, {80, VK_RIGHT, {VK_CONTROL}, 100},
                 {20, VK_LEFT, {VK_CONTROL}, 0},   {0, VK_LEFT, {}, 0}};
    // The limits are met in both directions: 80 plus 25 gives 105 and is held at 100, 20 minus 25
    // gives -5 and is held at 0, and a single step back from 0 stays there.
    for (const auto& st : steps) {
        tl->SetCursorTime(st.from, true);
        h.Key(st.vk, st.mods);
        EXPECT_EQ(t.GetTimeLinePosition(), st.want) << st.from << " " << st.vk;
        EXPECT_EQ(c->GetCurrentTime(), st.want) << st.from << " " << st.vk;
    }
    // The cursor buttons step the same way.
    tl->SetCursorTime(50, true);
    tl->SendMessage(WM_COMMAND, 7019, 0);
    EXPECT_EQ(t.GetTimeLinePosition(), 75);
    // A key typed into an edit box is the box's, not a shortcut.
    Edit edit;
    // The box is a child of the timeline's window, so its keys pass near the same shortcuts as the
    // track's.
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, tl.get(), 4321));
    edit.SetFocus();
    h.Key(VK_HOME);
    // Home would have taken the cursor to 0; it stays at 75 because the box kept the key.
    EXPECT_EQ(t.GetTimeLinePosition(), 75);
}

TEST_F(TimelineBarsTest, EdgeKeysVisitBlockEdgesAndMarkersOrOnlyTheSelection) {
    qc::timeline::RegisterFixtureKinds();
    std::string error;
    // A [0,40) with a mark at 20, B [60,100), a scene marker at 50.
    auto built = BuildSceneFixture(R"({"frameRate": 25, "width": 320, "height": 240,
        "frames": 100, "layers": [{"title": "Layer 1", "objects": [
        {"id": "a", "title": "a", "start": 0, "duration": 40,
         "markers": [{"time": 20, "name": "m"}]},
        {"id": "b", "title": "b", "start": 60, "duration": 40}]}],
        "markers": [{"time": 50, "name": "M"}]})",
                                   {}, &error);
    ASSERT_TRUE(built) << error;
    fixture = std::move(*built);
    Make();
    CMyTrackControl& t = tl->GetTrackControl();
    CObjectsContainer* c = fixture.scene->GetContainer();
    // Puts the cursor at a frame, sends the same command several times and returns the position
    // after each. It also checks at each stop that the scene's time has followed the cursor.
    const auto walk = [&](int from, UINT id, int steps) {
        tl->SetCursorTime(from, true);
        std::vector<int> seen;
        for (int i = 0; i < steps; ++i) {
            tl->SendMessage(WM_COMMAND, id, 0);
            seen.push_back(t.GetTimeLinePosition());
            EXPECT_EQ(c->GetCurrentTime(), seen.back());
        }
        return seen;
    };
    // Nothing selected: every edge and the marker; past the last the end, before the first 0.
    EXPECT_EQ(walk(0, 7020, 6), (std::vector<int>{20, 40, 50, 60, 100, 100}));
    // The way back meets the same stops in reverse, and further presses at 0 stay at 0.
    EXPECT_EQ(walk(100, 7015, 6), (std::vector<int>{60, 50, 40, 20, 0, 0}));
    // B selected: only its edges; the marker and A do not count.
    tl->SelectTrackBlock(fixture.objects.at("b"), true);
    // The edges of B are 60 and 100, both after 45, so no stop is left before the cursor and it
    // goes to 0, passing over 40 and 20.
    EXPECT_EQ(walk(45, 7015, 1), (std::vector<int>{0}));
    EXPECT_EQ(walk(10, 7020, 3), (std::vector<int>{60, 100, 100}));
    // A selected on the canvas too: its mark counts, its clip edges do not.
    fixture.objects.at("a")->Select(1);
    // Going back from 45 the clip edge of A at 40 is skipped and its mark at 20 is taken.
    EXPECT_EQ(walk(45, qc::ui::ID_GOTO_PREVIOUS_KEY, 1), (std::vector<int>{20}));
    fixture.objects.at("a")->Select(0);
    tl->SelectTrackBlock(fixture.objects.at("b"), false);

    // Ctrl+Shift+Home and Ctrl+Shift+End move the work area's ends to the edges about the cursor.
    tl->SetCursorTime(45, true);
    t.SetWorkArea(10, 90);
    t.SetFocus();
    h.Key(VK_HOME, {VK_CONTROL, VK_SHIFT});
    // 40, the end of A, is the nearest edge before 45.
    EXPECT_EQ(t.GetWorkAreaMin(), 40);
    h.Key(VK_END, {VK_CONTROL, VK_SHIFT});
    // 50, the scene marker, is the nearest stop after 45. The cursor itself has to stay where it
    // is while the work area's ends move.
    EXPECT_EQ(t.GetWorkAreaMax(), 50);
    EXPECT_EQ(t.GetTimeLinePosition(), 45);
    // Ctrl+Home and Ctrl+End are the edge buttons.
    h.Key(VK_END, {VK_CONTROL});
    EXPECT_EQ(t.GetTimeLinePosition(), 50);
    h.Key(VK_HOME, {VK_CONTROL});
    EXPECT_EQ(t.GetTimeLinePosition(), 40);
}

TEST_F(TimelineBarsTest, MovementMapEdgesArePathEndsAndPointKindChanges) {
    LoadScene();
    Make();
    // Set after Make on purpose: the model source reads the flag when it is called, so the running
    // managers switch to the rules of a movement map.
    moveMap = true;
    CObjectsContainer* c = fixture.scene->GetContainer();
    // A path over [10, 50) whose points change kind at 12 and 15.
    auto* path = new PathDouble;
    // Start 10 and length 40 put the end of the path at 50.
    path->SetStartTime(10);
    path->SetDurationSimple(40);
    auto* points = new PathPoints;
    points->SetDurationSimple(40);
    points->flags = {0, 0, 1, 1, 1, 0};
    path->AddChild(points);
    ASSERT_TRUE(c->Add(path));
    CMyTrackControl& t = tl->GetTrackControl();
    std::vector<int> seen;
    // Starts one frame past the path's start, so the first stop is the change of kind at 12 and
    // not the start itself.
    tl->SetCursorTime(11, true);
    for (int i = 0; i < 4; ++i) {
        tl->SendMessage(WM_COMMAND, 7020, 0);
        seen.push_back(t.GetTimeLinePosition());
    }
    // The clips' edges do not count; past the path the scene's end.
    EXPECT_EQ(seen, (std::vector<int>{12, 15, 50, 100}));
    tl->SetCursorTime(50, true);
    tl->SendMessage(WM_COMMAND, 7015, 0);
    // Backwards from 50 the nearest change is at 15; the clip edge at 40 lies between them and is
    // passed over.
    EXPECT_EQ(t.GetTimeLinePosition(), 15);
    moveMap = false;
}

TEST_F(TimelineBarsTest, KeyButtonsOfTheGridMoveTheCursorToKeyFramesOfTheObject) {
    qc::timeline::RegisterFixtureKinds();
    std::string error;
    auto built = BuildSceneFixture(R"({"frameRate": 25, "width": 320, "height": 240,
        "frames": 300, "layers": [{"title": "Layer 1", "objects": [
        {"id": "k", "title": "k", "start": 100, "duration": 50}]}]})",
                                   {}, &error);
    ASSERT_TRUE(built) << error;
    fixture = std::move(*built);
    Make();
    CBaseObject* k = fixture.objects.at("k");
    CParameterComplexLong p(nullptr, 0, "Test");
    // Clears the parameter first, so that the two keys added next are the sole ones.
    p.DeleteAllPoints();
    p.AddKeyPoint(0.0, 0);
    // Key times are fractions of the object's length: 0.5 of 50 frames, counted from the start at
    // 100, is frame 125, and 0.0 is frame 100 itself.
    p.AddKeyPoint(0.5, 5);
    p.SetChangingModeQuiet(2);
    CMyTrackControl& t = tl->GetTrackControl();
    CObjectsContainer* c = fixture.scene->GetContainer();
    // Keys at 100 and 125; none after 130: the object's last frame 149.
    tl->SetCursorTime(110, true);
    tl->MoveCursorToKeyPoint(k, &p, qc::ui::ID_GOTO_NEXT_KEY);
    EXPECT_EQ(t.GetTimeLinePosition(), 125);
    EXPECT_EQ(c->GetCurrentTime(), 125);
    tl->SetCursorTime(130, true);
    tl->MoveCursorToKeyPoint(k, &p, qc::ui::ID_GOTO_NEXT_KEY);
    // No key follows 130, so the cursor goes to the last frame that belongs to the object: 100 +
    // 50 - 1 = 149.
    EXPECT_EQ(t.GetTimeLinePosition(), 149);
    tl->MoveCursorToKeyPoint(k, &p, qc::ui::ID_GOTO_PREVIOUS_KEY);
    EXPECT_EQ(t.GetTimeLinePosition(), 125);
    // The key editor's manager hands it to the timeline; without a parameter nothing moves.
    ke->MoveCursorToKeyPoint(k, &p, qc::ui::ID_GOTO_PREVIOUS_KEY);
    // The call went to the key editor's manager, yet it is the timeline's cursor that moved, from
    // 125 to the key at 100.
    EXPECT_EQ(t.GetTimeLinePosition(), 100);
    tl->MoveCursorToKeyPoint(k, nullptr, qc::ui::ID_GOTO_NEXT_KEY);
    EXPECT_EQ(t.GetTimeLinePosition(), 100);
    // A cursor far out of a zoomed view is brought back into it.
    tl->SetViewPort(0, 50, true, true);
    // The next key after 100 is 125, outside the view 0..50, so the view has to move until it
    // contains the cursor.
    tl->MoveCursorToKeyPoint(k, &p, qc::ui::ID_GOTO_NEXT_KEY);
    EXPECT_LE(t.GetViewPortMin(), 125);
    EXPECT_GE(t.GetViewPortMax(), 125);
}

TEST_F(TimelineBarsTest, PlayNeedsAPlayerAndPlaySettingsToggle) {
    LoadScene();
    Make();
    auto& p = qc::settings::GetAppParams();
    // Without a player Play only logs, and the play commands are disabled.
    scene.player = false;
    {
        // The capture lives in its own block, so the single entry expected below comes from this
        // one command.
        qc::test::LogCapture log;
        tl->SendMessage(WM_COMMAND, 7023, 0);
        EXPECT_EQ(scene.toggles, 0);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "m_MediaPlayer == nullptr");
        EXPECT_EQ(log.Entries()[0].function, "CTimeLineManager::OnPlayerControls");
        EXPECT_EQ(int(log.Entries()[0].level), 4);
    }
    for (UINT id :
         {qc::ui::ID_TIMELINE_CREATE_MARKER, qc::ui::ID_TIMELINE_PLAY, qc::ui::ID_KEYS_PLAY,
          qc::ui::ID_QUICK_MARKER, qc::ui::ID_TIMELINE_MUTE, qc::ui::ID_TIMELINE_VOLUME_SLIDER})
        EXPECT_FALSE(Update(*tl, id).enabled) << id;
    scene.player = true;
    EXPECT_TRUE(Update(*tl, 7023).enabled);
    // Play and the key editor's play reach the scene window; not while it is busy or building.
    tl->SendMessage(WM_COMMAND, 7023, 0);
    // 7211 is the play button of the keys bar; it ends in the same toggle of the scene port, which
    // brings the count to two.
    ke->SendMessage(WM_COMMAND, 7211, 0);
    EXPECT_EQ(scene.toggles, 2);
    scene.busy = true;
    tl->SendMessage(WM_COMMAND, 7023, 0);
    scene.busy = false;
    scene.building = true;
    tl->SendMessage(WM_COMMAND, 7023, 0);
    scene.building = false;
    // Still two: the commands sent while the scene was busy and while it was building did not get
    // through.
    EXPECT_EQ(scene.toggles, 2);
    // The play settings toggle and show as checked.
    const struct {
        UINT id;
        std::int32_t* setting;
    } toggles[] = {{7025, &p.SceneAreaPlay}, {7026, &p.SceneEndToStart}, {7029, &p.SceneLoopPlay}};
    // Each setting is cleared through its pointer first, so the test does not depend on what an
    // earlier one left behind.
    for (const auto& t : toggles) {
        *t.setting = 0;
        tl->SendMessage(WM_COMMAND, t.id, 0);
        EXPECT_EQ(*t.setting, 1) << t.id;
        EXPECT_EQ(Update(*tl, t.id).checked, 1) << t.id;
        tl->SendMessage(WM_COMMAND, t.id, 0);
        EXPECT_EQ(*t.setting, 0) << t.id;
    }
    // Mute goes to the player with the volume and the button shows the muted picture.
    p.SceneVolume = 70;
    tl->SendMessage(WM_COMMAND, 7027, 0);
    EXPECT_EQ(p.SceneMutePlay, 1);
    // One press sends the sound state to the player once, and the stored volume goes along even
    // when muting.
    ASSERT_EQ(scene.audio.size(), 1u);
    EXPECT_EQ(scene.audio[0], std::make_pair(70, true));
    EXPECT_FALSE(Update(*tl, 7028).enabled);
    tl->SendMessage(WM_COMMAND, 7027, 0);
    EXPECT_EQ(scene.audio.back(), std::make_pair(70, false));
    // The volume is a shared setting, so it is put back to 100 for the tests that follow.
    p.SceneVolume = 100;
}

TEST_F(TimelineBarsTest, WorkAreaButtonsStartMoveAndFitTheSelection) {
    LoadScene();
    Make();
    CMyTrackControl& t = tl->GetTrackControl();
    // An end of -1 stands for the highest frame of the time range, which is known at run time
    // only. For 7011 the cursor at 50 lies past the old end of 30, so both ends become 50; for
    // 7013 the length of 20 is kept and gives 50..70.
    const struct {
        UINT id;
        int start, end, cursor;
        int wantStart, wantEnd;
    } cases[] = {
        // Start at the cursor, the end kept or pushed to the cursor.
        {7011, 10, 30, 20, 20, 30},
        {7011, 10, 30, 50, 50, 50},
        // Moved to the cursor with its length, cut at the range's end.
        {7013, 10, 30, 50, 50, 70},
        {7013, 10, 40, 90, 90, -1},
    };
    // The time range's highest frame (the range reaches past the scene's end).
    const int H = t.GetTimeLineMax();
    // The last case moves an area of 30 frames to 90 and would end at 120. It tests the cut at the
    // end of the range only as long as the range stops before that.
    ASSERT_LT(H, 120);
    for (const auto& c : cases) {
        t.SetWorkArea(c.start, c.end);
        tl->SetCursorTime(c.cursor, true);
        tl->SendMessage(WM_COMMAND, c.id, 0);
        const int wantEnd = c.wantEnd < 0 ? H : c.wantEnd;
        EXPECT_EQ(t.GetWorkAreaMin(), c.wantStart) << c.id << " " << c.cursor;
        EXPECT_EQ(t.GetWorkAreaMax(), wantEnd) << c.id << " " << c.cursor;
        EXPECT_EQ(tl->GetSavedWorkArea(), std::make_pair(c.wantStart, wantEnd));
    }
    // Fit to the selection: nothing without one, else the span of the selected objects.
    t.SetWorkArea(5, 6);
    tl->SendMessage(WM_COMMAND, 7043, 0);
    // The area is still 5..6, because nothing was selected to fit it to.
    EXPECT_EQ(t.GetWorkAreaMax(), 6);
    tl->SelectTrackBlock(fixture.objects.at("a"), true);
    // Selecting B leaves A selected, so the fitted span runs from the start of A at 0 to the end
    // of B at 100.
    tl->SelectTrackBlock(fixture.objects.at("b"), true);
    tl->SendMessage(WM_COMMAND, 7043, 0);
    EXPECT_EQ(t.GetWorkAreaMin(), 0);
    EXPECT_EQ(t.GetWorkAreaMax(), 100);
    EXPECT_EQ(tl->GetSavedWorkArea(), std::make_pair(0, 100));
}

TEST_F(TimelineBarsTest, TimeModeTogglesAndPreviewQualityFollowsTheProject) {
    LoadScene();
    Make();
    auto& p = qc::settings::GetAppParams();
    p.TimeFormat = 1;
    EXPECT_EQ(Update(*tl, 7021).checked, 1);
    tl->SendMessage(WM_COMMAND, 7021, 0);
    // One command changes the display of both managers, so the timeline and the key editor keep
    // showing time in the same way.
    EXPECT_EQ(tl->GetFormat().mode, 0);
    EXPECT_EQ(ke->GetFormat().mode, 0);
    EXPECT_EQ(Update(*tl, 7021).checked, 0);
    // Re-applied without toggling, frames stay frames; the key editor's button toggles too.
    tl->ApplyTimeMode(false);
    EXPECT_EQ(tl->GetFormat().mode, 0);
    ke->SendMessage(WM_COMMAND, 7200, 0);
    EXPECT_EQ(tl->GetFormat().mode, 2);
    p.TimeFormat = 0;
    tl->ApplyTimeMode(false);
    // The setting picks which time display is used when frames are off: with 1 the mode is 2, as
    // just before, and with 0 it is 1.
    EXPECT_EQ(tl->GetFormat().mode, 1);
    p.TimeFormat = 1;

    // The quality items set the project's quality and carry the check; "Preview" shows the
    // marked item's caption, "Original" for the sources' own.
    qc::project::CProject& project = *fixture.project.Get();
    tl->SendMessage(WM_COMMAND, 7039, 0);
    EXPECT_EQ(project.Values().previewQuality, 4);
    EXPECT_EQ(Update(*tl, 7039).checked, 1);
    EXPECT_EQ(Update(*tl, 7036).checked, 0);
    BarControl* preview = tl->GetCommandBars()->FindControl(7035);
    ASSERT_NE(preview, nullptr);
    {
        // The caption is written to the control itself, so this update needs the button attached,
        // which the Update helper does not do.
        CmdUIState ui;
        ui.m_nID = 7035;
        ui.m_pControl = preview;
        ui.DoUpdate(tl.get(), FALSE);
        EXPECT_TRUE(ui.enabled);
    }
    EXPECT_EQ(preview->GetCaption(), "480p");
    tl->SendMessage(WM_COMMAND, 7042, 0);
    EXPECT_EQ(project.Values().previewQuality, 0);
    {
        CmdUIState ui;
        ui.m_nID = 7035;
        ui.m_pControl = preview;
        ui.DoUpdate(tl.get(), FALSE);
    }
    EXPECT_EQ(preview->GetCaption(), "Original");
    EXPECT_EQ(Update(*tl, 7042).checked, 1);
    // The proxy switch toggles its setting; the button's caption follows it.
    p.ShowProxy = 1;
    tl->SendMessage(WM_COMMAND, 7044, 0);
    EXPECT_EQ(p.ShowProxy, 0);
    BarControl* proxy = tl->GetCommandBars()->FindControl(7044);
    ASSERT_NE(proxy, nullptr);
    // Polls the bars directly, so the button's check and caption are up to date without waiting
    // for an idle pass.
    tl->UpdateBarControls();
    EXPECT_FALSE(proxy->GetChecked());
    // The caption with the proxy switched off, kept to show that switching it on again gives a
    // different one.
    const std::string montage = proxy->GetCaption();
    tl->SendMessage(WM_COMMAND, 7044, 0);
    EXPECT_EQ(p.ShowProxy, 1);
    tl->UpdateBarControls();
    EXPECT_TRUE(proxy->GetChecked());
    EXPECT_NE(proxy->GetCaption(), montage);
    // "Preview" itself runs the main window's preview; playing disables the items.
    tl->SendMessage(WM_COMMAND, 7035, 0);
    EXPECT_EQ(main.previews, 1);
    scene.playing = true;
    EXPECT_FALSE(Update(*tl, 7039).enabled);
    scene.playing = false;
    EXPECT_TRUE(Update(*tl, 7039).enabled);
}

TEST_F(TimelineBarsTest, BarControlsTakeTheirStatesWhenPolled) {
    LoadScene();
    Make();
    auto& p = qc::settings::GetAppParams();
    CommandBars* bars = tl->GetCommandBars();
    BarControl* move = bars->FindControl(7031);
    BarControl* area = bars->FindControl(7025);
    BarControl* play = bars->FindControl(7023);
    ASSERT_TRUE(move && area && play);
    // The bars ask for their states: playing disables the block commands, settings check.
    scene.playing = true;
    p.SceneAreaPlay = 1;
    tl->SendMessage(WM_BAR_UPDATECONTROLS, 0, 0);
    EXPECT_FALSE(move->GetEnabled());
    EXPECT_TRUE(area->GetChecked());
    // The play button stays enabled while the scene plays, since the same button has to be able to
    // stop it.
    EXPECT_TRUE(play->GetEnabled());
    // The program's idle pass polls them too.
    scene.playing = false;
    p.SceneAreaPlay = 0;
    scene.player = false;
    App::Get()->OnIdle(0);
    EXPECT_TRUE(move->GetEnabled());
    EXPECT_FALSE(area->GetChecked());
    EXPECT_FALSE(play->GetEnabled());
    // Nothing changed: nothing to draw again.
    EXPECT_FALSE(tl->UpdateBarControls());
    scene.player = true;
    // The player is back, so the play commands change state, and the poll reports that something
    // has to be redrawn.
    EXPECT_TRUE(tl->UpdateBarControls());
    // A destroyed window is no longer polled.
    tl->DestroyWindow();
    // The manager object still exists here without a window; the idle pass has to leave it out.
    App::Get()->OnIdle(0);
}

TEST_F(TimelineBarsTest, RestoreViewGoesBackToTheViewBeforeTheLastChange) {
    LoadScene();
    Make();
    CMyTrackControl& t = tl->GetTrackControl();
    auto& p = qc::settings::GetAppParams();
    const int hi = t.GetTimeLineMax();
    // Restoring has to work alike in both scale modes.
    for (int mode : {0, 1}) {
        p.TimelineScaleMode = mode;
        tl->SetViewPort(20, 60, true, true);
        tl->SendMessage(WM_COMMAND, 7004, 0);
        ASSERT_EQ(int(t.GetViewPortMax()), hi);
        tl->SendMessage(WM_COMMAND, 7006, 0);
        EXPECT_EQ(int(t.GetViewPortMin()), 20) << mode;
        EXPECT_EQ(int(t.GetViewPortMax()), 60) << mode;
        // And back again: the previous view ends at the range's end.
        tl->SendMessage(WM_COMMAND, 7006, 0);
        // The second restore does not go further back but returns to the full view that the first
        // one left, so the command swaps two views.
        EXPECT_EQ(int(t.GetViewPortMin()), 0) << mode;
    }
    p.TimelineScaleMode = 0;
}

TEST_F(TimelineBarsTest, OneSecondIsTheFrameRateRoundedUp) {
    LoadScene("29.97");
    Make();
    EXPECT_EQ(tl->SecondFrames(), 30);
    // With a second of 30 frames the command below moves the cursor from 10 to 40.
    tl->SetCursorTime(10, true);
    tl->SendMessage(WM_COMMAND, 34987, 0);
    EXPECT_EQ(tl->GetTrackControl().GetTimeLinePosition(), 40);
}

TEST_F(TimelineBarsTest, BarCommandStatesFollowSettingsSelectionPlayingAndMovementMaps) {
    LoadScene();
    Make();
    auto& p = qc::settings::GetAppParams();
    p.SceneAreaPlay = 1, p.SceneEndToStart = 0, p.SceneLoopPlay = 1;
    EXPECT_EQ(Update(*tl, 7025).checked, 1);
    EXPECT_EQ(Update(*tl, 7026).checked, 0);
    EXPECT_EQ(Update(*tl, 7029).checked, 1);
    p.SceneAreaPlay = p.SceneLoopPlay = 0;
    // Cutting and splitting need selected blocks.
    const UINT cutting[] = {qc::ui::ID_CUTTING, qc::ui::ID_SPLITTING, qc::ui::ID_CUTTING_START,
                            qc::ui::ID_CUTTING_END, qc::ui::ID_CUT_OUT_CONTENT};
    // Nothing is selected yet, so the cutting commands have no block to work on.
    for (UINT id : cutting)
        EXPECT_FALSE(Update(*tl, id).enabled) << id;
    tl->SelectTrackBlock(fixture.objects.at("a"), true);
    for (UINT id : cutting)
        EXPECT_TRUE(Update(*tl, id).enabled) << id;
    // Playing keeps the time display but not the edits.
    scene.playing = true;
    EXPECT_TRUE(Update(*tl, 7021).enabled);
    EXPECT_FALSE(Update(*tl, 7031).enabled);
    EXPECT_FALSE(Update(*tl, 24605).enabled);
    scene.playing = false;
    // A movement map: the block, cutting and proxy commands are disabled, the cursor ones not.
    moveMap = true;
    for (UINT id :
         {qc::ui::ID_TIMELINE_MOVE_BLOCKS, qc::ui::ID_TIMELINE_ALIGN_BLOCKS,
          qc::ui::ID_TIMELINE_SET_BLOCKS_ORDER, qc::ui::ID_TIMELINE_SET_ORDER_WITH_OFFSET,
          qc::ui::ID_CUTTING, qc::ui::ID_SPLITTING, qc::ui::ID_CUTTING_START,
          qc::ui::ID_CUTTING_END, qc::ui::ID_CUT_OUT_CONTENT, qc::ui::ID_TIMELINE_SHOW_PROXY})
        EXPECT_FALSE(Update(*tl, id).enabled) << id;
    // Moving the cursor changes nothing in the project, so it stays available in a movement map.
    EXPECT_TRUE(Update(*tl, 7018).enabled);
    moveMap = false;
    EXPECT_TRUE(Update(*tl, 7031).enabled);
    EXPECT_TRUE(Update(*tl, 7044).enabled);
    // Muted: the volume slider is disabled.
    p.SceneMutePlay = 1;
    EXPECT_FALSE(Update(*tl, 7028).enabled);
    p.SceneMutePlay = 0;
    EXPECT_TRUE(Update(*tl, 7028).enabled);
}

TEST_F(TimelineBarsTest, WheelScrollsATenthAndShiftChangesSelectedRowHeights) {
    LoadScene();
    Make();
    CMyTrackControl& t = tl->GetTrackControl();
    // The view is 50 frames wide, so a full notch scrolls 5 frames: 20..70 becomes 25..75.
    tl->SetViewPort(20, 70, true, true);
    // A notch towards the user scrolls a tenth of the width to the right; the range holds it.
    tl->OnTrackMouseWheel(0, -120);
    EXPECT_EQ(t.GetViewPortMin(), 25);
    EXPECT_EQ(t.GetViewPortMax(), 75);
    tl->OnTrackMouseWheel(0, 50); // part of a notch: 50 x 50 / 1200 truncates to 2 frames
    EXPECT_EQ(t.GetViewPortMin(), 23);
    for (int i = 0; i < 40; ++i)
        tl->OnTrackMouseWheel(0, 120);
    EXPECT_EQ(t.GetViewPortMin(), t.GetTimeLineMin());
    // At the start of the range the view stops with its width intact; it is not squeezed against
    // the edge.
    EXPECT_EQ(t.GetViewPortMax() - t.GetViewPortMin(), 50);
    // Shift: the selected rows grow by 2 pixels per notch towards the user, within 20..256.
    auto* row = dynamic_cast<CMyReportRecord*>(t.GetRecords()->GetAt(0));
    ASSERT_NE(row, nullptr);
    CLayerObject* layer = row->GetLayer();
    // A height of 0 acts as the least height, 20: the first notch below gives 22 and not 2.
    layer->SetLayerHeight(0);
    tl->OnTrackMouseWheel(MK_SHIFT, 120); // nothing selected
    EXPECT_EQ(layer->GetLayerHeight(), 0);
    tl->SelectLayerRow(row, true);
    tl->OnTrackMouseWheel(MK_SHIFT, -120);
    EXPECT_EQ(layer->GetLayerHeight(), 22);
    EXPECT_EQ(row->GetRowHeight(), 22);
    // Three notches the other way would give 22 - 6 = 16, which is held at 20.
    tl->OnTrackMouseWheel(MK_SHIFT, 360);
    EXPECT_EQ(layer->GetLayerHeight(), 20);
    layer->SetLayerHeight(255);
    // Two notches add 4, and 255 + 4 = 259 is held at 256.
    tl->OnTrackMouseWheel(MK_SHIFT, -240);
    EXPECT_EQ(layer->GetLayerHeight(), 256);
    // Ctrl+Shift zooms.
    tl->SetViewPort(0, 100, true, true);
    tl->OnTrackMouseWheel(MK_SHIFT | MK_CONTROL, 120);
    EXPECT_LT(t.GetViewPortMax() - t.GetViewPortMin(), 100);
}

TEST_F(TimelineBarsTest, LayerHeightStepsStopAtTheLimitsAndScaleByWorkAreaNeedsOne) {
    LoadScene();
    Make();
    CMyTrackControl& t = tl->GetTrackControl();
    auto* row = dynamic_cast<CMyReportRecord*>(t.GetRecords()->GetAt(0));
    ASSERT_NE(row, nullptr);
    CLayerObject* layer = row->GetLayer();
    layer->SetLayerHeight(0);
    tl->SendMessage(WM_COMMAND, 7007, 0);
    // The command steps by 20 pixels and 0 again counts as 20, which gives 40. No row is selected
    // here, so unlike the wheel the command does not need a selection.
    EXPECT_EQ(layer->GetLayerHeight(), 40);
    EXPECT_EQ(row->GetRowHeight(), 40);
    // Twenty more steps would lead to 440, so the height stops at 256 on the way.
    for (int i = 0; i < 20; ++i)
        tl->SendMessage(WM_COMMAND, 7007, 0);
    EXPECT_EQ(layer->GetLayerHeight(), 256);
    tl->SendMessage(WM_COMMAND, 7008, 0);
    // The step down counts from the limit itself, 256 - 20, and does not return to the multiples
    // of 20.
    EXPECT_EQ(layer->GetLayerHeight(), 236);
    tl->SendMessage(WM_COMMAND, 7009, 0);
    EXPECT_EQ(layer->GetLayerHeight(), 20);
    tl->SendMessage(WM_COMMAND, 7008, 0);
    EXPECT_EQ(layer->GetLayerHeight(), 20);
    // An empty work area refuses "Scale by work area"; a real one becomes the view.
    tl->SetViewPort(0, 100, true, true);
    t.SetWorkArea(30, 30);
    tl->SendMessage(WM_COMMAND, 7003, 0);
    // The refusal is a message box, which the main window's double recorded; the view keeps its
    // width of 100.
    EXPECT_EQ(main.messages, std::vector<unsigned>{24049});
    EXPECT_EQ(t.GetViewPortMax() - t.GetViewPortMin(), 100);
    t.SetWorkArea(30, 60);
    tl->SendMessage(WM_COMMAND, 7003, 0);
    EXPECT_EQ(t.GetViewPortMin(), 30);
    EXPECT_EQ(t.GetViewPortMax(), 60);
}

TEST(BarLayout, MissingOrMalformedLayoutsAddNothingAndUnknownTypesAreSkipped) {
    CommandBars bars;
    EXPECT_FALSE(qc::ui::LoadBarLayout(&bars, "IDR_XCB_NO_SUCH_LAYOUT"));
    EXPECT_FALSE(qc::ui::LoadBarLayout(nullptr, "IDR_XCB_TIMELINE_EN"));
    qc::ui::BarLayout layout;
    // This text breaks off inside a tag, whereas the next one is well formed but has the wrong
    // root element. Both have to fail without leaving a bar behind, which the count below confirms
    // for all four attempts.
    EXPECT_FALSE(qc::ui::LoadBarLayoutText(&bars, "<CommandBars><ToolBar", &layout));
    EXPECT_FALSE(qc::ui::LoadBarLayoutText(&bars, "<Menu/>", &layout));
    EXPECT_EQ(bars.GetCount(), 0);
    ASSERT_TRUE(qc::ui::LoadBarLayoutText(&bars,
                                          R"(<CommandBars><ToolBar Id="5" Caption="T">
            <Control Type="Button" Id="1" Caption="a"/><Control Type="Dial" Id="2"/>
            <Separator/><Control Type="Button" Id="3" Category="C"/></ToolBar>
            <Controls><Control Id="1" Caption="A" Description="B"/></Controls></CommandBars>)",
                                          &layout));
    ASSERT_EQ(bars.GetCount(), 1);
    // The "Dial" control with id 2 is dropped, and the two buttons around it are loaded all the
    // same.
    EXPECT_EQ(Ids(bars.GetAt(0)), (std::vector<UINT>{1, 3}));
    // A separator is not a control of its own: it marks the control after it, id 3, as the start
    // of a group.
    EXPECT_TRUE(bars.GetAt(0)->GetControl(1)->GetBeginGroup());
    // Texts come from the Controls section, so there is one entry although the bar itself holds
    // two buttons.
    ASSERT_EQ(layout.texts.size(), 1u);
    EXPECT_EQ(layout.texts[0].description, "B");
    ASSERT_EQ(layout.categories.size(), 1u);
    EXPECT_EQ(layout.categories[0].second, "C");
    // The keys layout's path-properties pop-up and its English texts.
    CommandBars keys;
    qc::ui::BarLayout keysLayout;
    ASSERT_TRUE(qc::ui::LoadBarLayout(&keys, "IDR_XCB_TOOLBAR4_EN", &keysLayout));
    const auto play = std::find_if(keysLayout.texts.begin(), keysLayout.texts.end(),
                                   [](const auto& t) { return t.id == qc::ui::ID_KEYS_PLAY; });
    ASSERT_NE(play, keysLayout.texts.end());
    EXPECT_EQ(play->description, "Play / pause scene");
    // Pop-ups that belong to no bar are handed out through the layout and stay owned by it, so the
    // layout has to live as long as they are used.
    ASSERT_EQ(keysLayout.popups.size(), 1u);
    EXPECT_EQ(keysLayout.popups[0]->GetBarID(), 7115u);
    EXPECT_EQ(Ids(keysLayout.popups[0].get()),
              (std::vector<UINT>{7117, 7116, 7118, 7119, 7124, 7120}));
    EXPECT_EQ(Ids(keysLayout.popups[0]->FindControl(7120)->GetCommandBar()),
              (std::vector<UINT>{7121, 7122, 7123}));
}

} // namespace
