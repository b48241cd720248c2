// The timeline manager's keyboard on the headless backend: which keys reach its shortcuts and
// which stay with an edit or the canvas, the Shift-click range, Ctrl+G's cursor dialog, quick
// markers pressed twice, the default shortcut tables, and the level meter beside the tracks.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "SceneFixture.h"
#include "TestEnvironment.h"
#include "base/resources/ResourceStore.h"
#include "model/container/ObjectsContainer.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/VolumeBars.h"
#include "ui/dialogs/TimelineCursorPositionDlg.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/TimeCodeMaskEdit.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timeline/TimelineManagerPair.h"

namespace {

using namespace qc::timeline;
using namespace wk;
namespace fs = std::filesystem;

class ScenePort : public ISceneWindowPort {
public:
    bool canvas = true, playing = false;
    HWND canvasWindow = 0;
    bool HasCanvas() const override { return canvas; }
    bool IsCanvasWindow(HWND h) const override { return h && h == canvasWindow; }
    bool IsPlaying() const override { return playing; }
    bool HasMediaPlayer() const override { return true; }
};

class MainPort : public IMainWindowPort {
public:
    int shortcuts = 0;
    bool TranslateShortcut(MSG& msg) override {
        shortcuts += msg.message == WM_KEYDOWN;
        return false;
    }
};

class MarkerPage : public IKeyEditorPage {
public:
    CBaseObject* object = nullptr;
    int refreshed = 0;
    int GetCursor() const override { return 0; }
    void SetCursor(int) override {}
    int GetTimeOrigin() const override { return 0; }
    CBaseObject* GetPageObject() const override { return object; }
    void RefreshMarkerFrames() override { ++refreshed; }
};

class TimelineKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        RegisterFixtureKinds();
        std::string error;
        auto built = BuildSceneFixture(R"({"frameRate": 25, "width": 320, "height": 240,
            "frames": 100, "layers": [{"title": "Layer 1", "objects": [
            {"id": "a", "title": "a", "start": 0, "duration": 40},
            {"id": "b", "title": "b", "start": 60, "duration": 40}]}]})",
                                       {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        // No scheme file anywhere: the built-in tables.
        fs::create_directories(user / "Shortcuts");
        fs::remove_all(user / "Shortcuts" / "Default.xml");
        qc::settings::GetAppParams().AppDataPath = user.string() + "/";
        qc::settings::GetAppParams().UsedShortcuts.clear();
        qc::ui::SetShortcutsProgramFolder(program.string());
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 500},
                                    nullptr, 0));
        Make();
    }
    void TearDown() override {
        for (auto* m : {tl.get(), ke.get()})
            if (m && m->GetSafeHwnd())
                m->DestroyWindow();
        tl.reset();
        ke.reset();
        CTimeLineManager::SetCursorDialogFactory({});
        ModalAnswers::Get().Clear();
        qc::ui::SetShortcutsProgramFolder({});
        qc::settings::GetAppParams().ShowVolume = 1;
        fs::remove_all(user / "Shortcuts" / "Default.xml");
    }
    void Make() {
        for (auto* m : {tl.get(), ke.get()})
            if (m && m->GetSafeHwnd())
                m->DestroyWindow();
        auto source = [this] {
            TimelineModel m;
            m.project = fixture.project.Get();
            m.scene = fixture.scene;
            return m;
        };
        timeline_test::MakeManagerPair(tl, ke, source);
        for (auto* m : {tl.get(), ke.get()}) {
            m->SetScenePort(&scene);
            m->SetMainPort(&main);
            m->SetMarkerClock([this] { return now; });
            ASSERT_TRUE(m->CreateManager(&parent));
        }
        tl->MoveWindow(RECT{0, 0, 1100, 400}, TRUE);
        h.Pump();
        Track().SetFocus();
    }
    CMyTrackControl& Track() { return tl->GetTrackControl(); }
    CObjectsContainer* Container() { return fixture.scene->GetContainer(); }
    int Cursor() { return Track().GetTimeLinePosition(); }
    RECT Child(UINT id) { return tl->GetDlgItem(id)->GetRectInParent(); }
    void NotifyCursorDragged() {
        NMTrackControl nm;
        nm.hdr.code = TRVN_TIMELINECHANGED;
        nm.hdr.idFrom = kTrackControlId;
        tl->SendMessage(WM_NOTIFY, kTrackControlId, reinterpret_cast<LPARAM>(&nm.hdr));
    }

    test::Harness h;
    Wnd parent;
    ScenePort scene;
    MainPort main;
    SceneFixture fixture;
    std::uint64_t now = 0;
    fs::path user = qc::test::TestRoot() / "keyboard-data";
    fs::path program = qc::test::TestRoot() / "keyboard-install";
    std::unique_ptr<CTimeLineManager> tl, ke;
};

// End reaches the timeline's shortcuts from the tracks only: an edit box keeps it (the ruler's
// time edit and a bar's edit), the canvas keeps it too but the main window's shortcuts are
// tried, and without the scene's canvas the timeline's shortcuts are not used at all.
TEST_F(TimelineKeyboardTest, KeysReachTheShortcutsOnlyWhereNoEditOrCanvasHasThem) {
    CMyTrackHeader* header = Track().GetMyHeader();
    ASSERT_NE(header, nullptr);
    const RECT text = header->GetTextBox();
    h.DoubleClick(Track().m_hWnd, POINT{text.left + 10, (text.top + text.bottom) / 2});
    CTimeCodeMaskEdit* rulerEdit = header->GetEdit();
    ASSERT_NE(rulerEdit, nullptr) << "the ruler's time text opens its edit";
    Wnd barEdit; // a bar's edit: a window of the edit class without the edit object
    ASSERT_TRUE(barEdit.CreateEx(0, kEditClass, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20},
                                 tl.get(), 4000));
    Wnd canvas; // the canvas editor, as the manager's own child
    ASSERT_TRUE(
        canvas.CreateEx(0, "Panel", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20}, tl.get(), 4001));
    scene.canvasWindow = canvas.m_hWnd;
    const struct {
        const char* what;
        HWND focus;
        bool hasCanvas;
        int cursor;    // after End from 30
        int shortcuts; // the main window's tries
    } cases[] = {
        {"tracks", Track().m_hWnd, true, 100, 0},
        {"ruler's time edit", rulerEdit->m_hWnd, true, 30, 0},
        {"bar edit", barEdit.m_hWnd, true, 30, 0},
        {"canvas", canvas.m_hWnd, true, 30, 1},
        {"no canvas", Track().m_hWnd, false, 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tl->SetCursorTime(30, true);
        scene.canvas = c.hasCanvas;
        main.shortcuts = 0;
        Wnd::FromHandle(c.focus)->SetFocus();
        h.Key(VK_END, {}, c.focus);
        EXPECT_EQ(Cursor(), c.cursor);
        EXPECT_EQ(main.shortcuts, c.shortcuts);
    }
}

// A Shift-click range keeps its anchor from click to click; Ctrl, or a message while the focus is
// off the tracks, ends it, and the next Shift-click anchors at the scene's time.
TEST_F(TimelineKeyboardTest, ShiftClickRangeEndsWithCtrlOrWhenTheFocusLeavesTheTracks) {
    enum Drop { None, Ctrl, FocusAway };
    for (Drop drop : {None, Ctrl, FocusAway}) {
        SCOPED_TRACE(int(drop));
        Track().SetFocus();
        NotifyCursorDragged(); // a plain click: no range yet
        tl->SetCursorTime(40, true);
        h.SetKeyState(VK_SHIFT, true);
        Track().SetTimeLinePosition(60);
        NotifyCursorDragged();
        EXPECT_EQ(Track().GetWorkAreaMin(), 40);
        EXPECT_EQ(Track().GetWorkAreaMax(), 60);
        h.Advance(300); // the deferred seek: the scene is at 60 now
        ASSERT_EQ(Container()->GetCurrentTime(), 60);
        MSG m{};
        m.message = WM_MOUSEMOVE;
        m.hwnd = Track().m_hWnd;
        if (drop == Ctrl)
            h.SetKeyState(VK_CONTROL, true);
        if (drop == FocusAway)
            tl->GetLevelTabs().SetFocus();
        tl->PreTranslateMessage(&m);
        h.SetKeyState(VK_CONTROL, false);
        Track().SetTimeLinePosition(20);
        NotifyCursorDragged();
        h.SetKeyState(VK_SHIFT, false);
        EXPECT_EQ(Track().GetWorkAreaMin(), 20);
        EXPECT_EQ(Track().GetWorkAreaMax(), drop == None ? 40 : 60);
        h.Advance(300);
    }
}

// Ctrl+G opens the dialog over the scene's frames at the cursor; the answer's frame, clamped,
// becomes the cursor and the scene's time, Cancel leaves both; a cursor out of view is centred.
TEST_F(TimelineKeyboardTest, CtrlGMovesTheCursorToTheTypedFrameWithinTheScene) {
    const struct {
        INT_PTR result;
        const char* json;
        int want;
    } cases[] = {
        {IDOK, R"({"frame": 70})", 70},     {IDOK, R"({"frame": 500})", 100},
        {IDOK, R"({"frame": -5})", 0},      {IDOK, R"({"time": "00:00:02.000"})", 50},
        {IDCANCEL, R"({"frame": 70})", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        tl->SetCursorTime(30, true);
        // Automation names the dialog by its class, whatever frame the program gives it.
        ModalAnswers::Get().QueueModal("CTimelineCursorPositionDlg", c.result, c.json);
        h.Key('G', {VK_CONTROL}, Track().m_hWnd);
        EXPECT_TRUE(ModalAnswers::Get().Describe().empty());
        EXPECT_EQ(Cursor(), c.want);
        EXPECT_EQ(Container()->GetCurrentTime(), c.want);
    }
    // Typed by hand: the dialog shows the range and the cursor, the tracks and the scene follow
    // what is typed, and Cancel takes them back.
    tl->SetCursorTime(30, true);
    int shown = 0;
    h.OnModal<qc::ui::CTimelineCursorPositionDlg>([&](qc::ui::CTimelineCursorPositionDlg& dlg) {
        ++shown;
        EXPECT_EQ(dlg.m_nMinimum, 0);
        EXPECT_EQ(dlg.m_nMaximum, 100);
        EXPECT_EQ(dlg.GetFrameSpin().GetPos(), 30);
        dlg.GetFrameSpin().SetPos(80);
        h.Pump();
        EXPECT_EQ(Cursor(), 80);
        EXPECT_EQ(Container()->GetCurrentTime(), 80);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    h.Key('G', {VK_CONTROL}, Track().m_hWnd);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Cursor(), 30);
    EXPECT_EQ(Container()->GetCurrentTime(), 30);
    // A frame out of view: the view is centred on it.
    tl->SetViewPort(0, 40, true, true);
    ModalAnswers::Get().QueueModal("CTimelineCursorPositionDlg", IDOK, R"({"frame": 90})");
    tl->SendMessage(WM_COMMAND, 35007, 0);
    EXPECT_EQ(Cursor(), 90);
    EXPECT_LT(Track().GetViewPortMin(), 90);
    EXPECT_GT(Track().GetViewPortMax(), 90);
    // Inside an opened object (b: 60 + 40 frames) the range is the object's frames, and the
    // scene goes to the frame from the object's start on.
    Container()->SetActiveObject(fixture.objects.at("b"), false, false);
    tl->UpdateLevelTabs();
    tl->RebuildTimeline();
    h.OnModal<qc::ui::CTimelineCursorPositionDlg>([&](qc::ui::CTimelineCursorPositionDlg& dlg) {
        EXPECT_EQ(dlg.m_nMaximum, 40);
        dlg.GetFrameSpin().SetPos(500);
        h.Pump();
        EXPECT_EQ(Container()->GetCurrentTime(), 100) << "previewed within the object";
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    tl->SendMessage(WM_COMMAND, 35007, 0);
    EXPECT_EQ(Cursor(), 40);
    EXPECT_EQ(Container()->GetCurrentTime(), 100);
    ModalAnswers::Get().QueueModal("CTimelineCursorPositionDlg", IDOK, R"({"frame": 15})");
    tl->SendMessage(WM_COMMAND, 35007, 0);
    EXPECT_EQ(Cursor(), 15);
    EXPECT_EQ(Container()->GetCurrentTime(), 75);
    Container()->SetActiveObject(nullptr, false, false);
    tl->UpdateLevelTabs();
    tl->RebuildTimeline();
    // The program's factory makes the dialog (its themed frame).
    int made = 0;
    CTimeLineManager::SetCursorDialogFactory([&made](Wnd* parent) {
        ++made;
        return std::make_unique<qc::ui::CTimelineCursorPositionDlg>(parent);
    });
    ModalAnswers::Get().QueueModal("CTimelineCursorPositionDlg", IDOK, R"({"frame": 10})");
    tl->SendMessage(WM_COMMAND, 35007, 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Cursor(), 10);
}

// Marker commands 250 ms or less apart are one press, whichever of the two ids and whether or not
// the earlier one made a marker; while the scene plays 7022 makes its marker without the dialog.
TEST_F(TimelineKeyboardTest, MarkerCommandsWithin250msOfTheLastOneAreDropped) {
    int dialogs = 0;
    tl->SetMarkerDialogRunner([&dialogs](const MarkerRef&, std::array<std::uint32_t, 8>&) {
        ++dialogs;
        return INT_PTR(IDOK);
    });
    const auto& markers = Container()->GetLayersCollection()->GetMarkers();
    const struct {
        std::uint64_t at;
        UINT id;
        bool playing;
        std::size_t markers;
        int dialogs;
    } presses[] = {
        {1000, 35008, false, 1, 0}, {1100, 35008, false, 1, 0}, // 100 ms: dropped
        {1349, 7022, false, 1, 0},                              // 249 ms after the dropped one
        {1600, 7022, false, 2, 1},                              // 251 ms: the dialog
        {1700, 35008, false, 2, 1}, {5000, 7022, true, 3, 1},   // playing: quick
        {6000, 35008, true, 4, 1},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.at);
        now = p.at;
        scene.playing = p.playing;
        tl->SendMessage(WM_COMMAND, p.id, 0);
        EXPECT_EQ(markers.size(), p.markers);
        EXPECT_EQ(dialogs, p.dialogs);
    }
    scene.playing = false;
    // Waiting for the timers waits the repeat window out too.
    std::optional<bool> idle;
    tl->WhenTimersIdle(5000, [&idle](bool done) { idle = done; });
    h.Advance(100);
    EXPECT_FALSE(idle.has_value());
    now += 250;
    h.Advance(100);
    EXPECT_EQ(idle, std::optional<bool>(true));
    // The key editor's M makes the marker for the shown page (a quick one is shown to all levels)
    // and the page takes its marker frames again; pressed twice quickly it is one.
    MarkerPage page;
    page.object = fixture.objects.at("b");
    ke->SetSelectedKeyEditorPage(&page);
    now = 9000;
    ke->SendMessage(WM_COMMAND, 35008, 0);
    now = 9100;
    ke->SendMessage(WM_COMMAND, 35008, 0);
    EXPECT_EQ(markers.size(), 5u);
    EXPECT_EQ(page.refreshed, 1);
    ke->SetSelectedKeyEditorPage(nullptr);
}

// Every line of the timeline's and the key editor's default tables binds its key (the keypad and
// punctuation keys with Shift among them); a scheme file that cannot be read leaves them; one
// that names the group replaces them.
TEST_F(TimelineKeyboardTest, EveryDefaultShortcutBindsUntilASchemeReplacesIt) {
    struct Line {
        UINT command;
        std::string keys;
    };
    const auto lines = [](const char* table) {
        std::vector<Line> out;
        std::istringstream text(
            qc::resources::ResourceStore::Program().Load("ACCELERATORS", table).value_or(""));
        for (std::string line; std::getline(text, line);)
            if (!line.empty() && line[0] != ';')
                out.push_back({UINT(std::stoul(line.substr(0, line.find('=')))),
                               line.substr(line.find('=') + 1)});
        return out;
    };
    const auto bindsAll = [](ShortcutManager& keys, const std::vector<Line>& table) {
        for (const Line& l : table) {
            Shortcut s;
            ASSERT_TRUE(ParseShortcutKeys(l.keys, s)) << l.keys;
            ASSERT_TRUE(s.second.IsEmpty()) << l.keys;
            const BYTE mods = s.first.fVirt & (FSHIFT | FCONTROL | FALT);
            EXPECT_EQ(keys.TranslateKey(s.first.key, mods), l.command) << l.keys;
        }
    };
    const std::vector<Line> timeline = lines("223"), curve = lines("274");
    ASSERT_EQ(timeline.size(), 37u);
    ASSERT_EQ(curve.size(), 16u);
    bindsAll(tl->GetCommandBars()->GetShortcutManager(), timeline);
    bindsAll(ke->GetCommandBars()->GetShortcutManager(), curve);
    EXPECT_EQ(tl->GetCommandBars()->GetShortcutManager().TranslateKey(107, FSHIFT), 7007u);
    EXPECT_EQ(tl->GetCommandBars()->GetShortcutManager().TranslateKey(0xdb, FALT), 34984u);

    // Not readable as a scheme: a folder in the file's place, or bytes that are no XML.
    fs::create_directories(user / "Shortcuts" / "Default.xml");
    Make();
    bindsAll(tl->GetCommandBars()->GetShortcutManager(), timeline);
    fs::remove_all(user / "Shortcuts" / "Default.xml");
    qc::test::WriteFileBytes(user / "Shortcuts" / "Default.xml", std::string("\xff\xfe\0<", 4));
    Make();
    bindsAll(tl->GetCommandBars()->GetShortcutManager(), timeline);
    qc::test::WriteFileBytes(user / "Shortcuts" / "Default.xml",
                             R"(<Shortcuts CompactMode="1"><Timeline>
        <Shortcut Id="7001" Key="Shift+Num +"/><Shortcut Id="35007" Key="Ctrl+\"/>
        </Timeline></Shortcuts>)");
    Make();
    ShortcutManager& own = tl->GetCommandBars()->GetShortcutManager();
    EXPECT_EQ(own.TranslateKey(107, FSHIFT), 7001u);
    EXPECT_EQ(own.TranslateKey(0xdc, FCONTROL), 35007u);
    EXPECT_EQ(own.TranslateKey('G', FCONTROL), 0u);
    bindsAll(ke->GetCommandBars()->GetShortcutManager(), curve);
}

// The meter is 60 px wide (scaled) beside its 8 px button with "ShowVolume", gone without it, and
// both go in a project without audio; the tabs, the tracks and the scroll bar end at the button.
// A second layout moves nothing; the toggle flips the setting; the new places follow resizing.
TEST_F(TimelineKeyboardTest, LevelMeterTakesItsWidthFromTheSettingAndTheProjectsAudio) {
    auto& p = qc::settings::GetAppParams();
    const auto iconOf = [this]() {
        auto* button = dynamic_cast<qc::ui::CXTPButtonEx*>(tl->GetDlgItem(kVolumeExpandId));
        const Icon* icon = button && button->GetIcon() ? button->GetIcon().get() : nullptr;
        const Icon::Picture* picture = icon ? icon->Get(ImageNormal) : nullptr;
        return picture ? picture->svg : std::string();
    };
    const auto svg = [](const char* name) {
        return qc::resources::ResourceStore::Current().Load("SVG", name).value_or("?");
    };
    const struct {
        int show, channels, dpi;
        int meter, button;
        const char* icon;
    } cases[] = {
        {1, 2, 96, 60, 8, "VOLUME_EXPAND"},   {0, 2, 96, 0, 8, "VOLUME_WRAP"},
        {1, 0, 96, 0, 0, "VOLUME_EXPAND"},    {0, 0, 96, 0, 0, "VOLUME_WRAP"},
        {1, 2, 144, 90, 12, "VOLUME_EXPAND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.show) + " " + std::to_string(c.channels) + " " +
                     std::to_string(c.dpi));
        p.ShowVolume = c.show;
        fixture.project->SetChannels(c.channels);
        h.SetDpi(c.dpi);
        tl->LayoutVolumeMeter(true);
        RECT client{};
        tl->GetClientRect(&client);
        const RECT meter = Child(kVolumeBarsId), button = Child(kVolumeExpandId);
        EXPECT_EQ(meter.right - meter.left, c.meter);
        EXPECT_EQ(button.right - button.left, c.button);
        EXPECT_EQ(meter.left + c.meter, client.right);
        EXPECT_EQ(button.right, meter.left);
        for (UINT id : {kLevelTabsId, kTrackControlId, kScrollBarId})
            EXPECT_EQ(Child(id).right, button.left) << id;
        EXPECT_EQ((tl->GetVolumeBars()->GetStyle() & WS_VISIBLE) != 0, c.meter > 0);
        EXPECT_EQ(iconOf(), svg(c.icon));
        EXPECT_FALSE(tl->LayoutVolumeMeter(true)) << "already in place";
    }
    h.SetDpi(96);
    fixture.project->SetChannels(2);
    p.ShowVolume = 1;
    tl->LayoutVolumeMeter(true);
    // The button's command hides the meter and shows it again; resized, the window keeps it at
    // its right edge.
    tl->SendMessage(WM_COMMAND, kVolumeExpandId, 0);
    EXPECT_EQ(p.ShowVolume, 0);
    EXPECT_EQ(Child(kVolumeBarsId).right - Child(kVolumeBarsId).left, 0);
    tl->SendMessage(WM_COMMAND, kVolumeExpandId, 0);
    EXPECT_EQ(p.ShowVolume, 1);
    tl->MoveWindow(RECT{0, 0, 900, 400}, TRUE);
    h.Pump();
    EXPECT_EQ(Child(kVolumeBarsId).left, 900 - 60);
    EXPECT_EQ(Child(kTrackControlId).right, 900 - 68);
}

} // namespace
