// The timeline's sliders on the headless backend: the composition and waveform menus drawn with
// their sliders while they are shown, the opacity, volume and waveform-height values they set with
// their undo steps, the horizontal scroll bar, the movement-map conversion and the spin buttons
// of the keys bar's point value.
#include <gtest/gtest.h>

#include <cstring>

#include "SceneFixture.h"
#include "base/objectkinds/ObjectKinds.h"
#include "effects/movement/MoveMapEffect.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/icons/IconLoader.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timeline/TimelineManagerPair.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/WaveformMenu.h"

namespace {

using namespace qc::timeline;
using namespace wk;

class ScenePort : public ISceneWindowPort {
public:
    bool playing = false, building = false;
    std::vector<std::string> steps;
    std::vector<std::pair<int, bool>> audio;
    int repaints = 0;
    bool IsPlaying() const override { return playing; }
    bool IsBuilding() const override { return building; }
    bool HasMediaPlayer() const override { return true; }
    void ApplyPlayerAudio(int volume, bool mute) override { audio.emplace_back(volume, mute); }
    void RepaintCanvas() override { ++repaints; }
    void PushUndo(CObjectsContainer* c, const std::optional<CUndoInfo>& d) override {
        steps.push_back(d ? d->m_Text : "-");
        ISceneWindowPort::PushUndo(c, d);
    }
};

class MainPort : public IMainWindowPort {
public:
    int refreshed = 0, bars = 0;
    void RefreshPropertyValues() override { ++refreshed; }
    void UpdateCommandBars() override { ++bars; }
};

class Page : public IKeyEditorPage {
public:
    std::vector<std::pair<int, int>> scrolls;
    std::vector<int> spins;
    int GetCursor() const override { return 0; }
    void SetCursor(int) override {}
    int GetTimeOrigin() const override { return 0; }
    void OnHostScroll(int code, int position) override { scrolls.emplace_back(code, position); }
    void SpinPointValue(int delta) override { spins.push_back(delta); }
};

class Conversions : public qc::effects::IMapConversionDialog {
public:
    std::vector<qc::effects::CMoveMapEffect*> shown;
    void Show(qc::effects::CMoveMapEffect* e) override { shown.push_back(e); }
};

// Layer 1: A [0,50) and B [60,110); layer 2: C [0,50).
constexpr const char* kScene = R"({"frameRate": 25, "frames": 200, "layers": [
    {"title": "Layer 1", "objects": [{"id": "A", "title": "A", "start": 0, "duration": 50},
                                     {"id": "B", "title": "B", "start": 60, "duration": 50}]},
    {"title": "Layer 2", "objects": [{"id": "C", "title": "C", "start": 0, "duration": 50}]}]})";

class TimelineSlidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        RegisterFixtureKinds();
        saved = qc::settings::GetAppParams();
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1300, 500},
                                    nullptr, 0));
        std::string error;
        auto built = BuildSceneFixture(kScene, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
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
        }
        ASSERT_TRUE(tl->CreateManager(&parent));
        ASSERT_TRUE(ke->CreateManager(&parent));
        tl->MoveWindow(RECT{0, 0, 1200, 400}, TRUE);
        h.Pump();
        tl->RebuildTimeline();
        h.Pump();
    }
    void TearDown() override {
        PopupBar::CloseAll();
        for (auto* m : {tl.get(), ke.get()})
            if (m && m->GetSafeHwnd())
                m->DestroyWindow();
        tl.reset();
        ke.reset();
        qc::settings::GetAppParams() = saved;
    }
    CObjectsContainer* Container() { return fixture.scene->GetContainer(); }
    CMyTrackControl& Track() { return tl->GetTrackControl(); }
    CBaseObject* Obj(const std::string& title) {
        for (int i = 0; i < Container()->GetSize(); ++i)
            if (CBaseObject* o = Container()->GetObjectAt(i); o && o->GetTitle() == title)
                return o;
        return nullptr;
    }
    CMyReportRecord* RowOf(const std::string& title) {
        CLayerObject* layer = Container()->GetLayerOfObject(Obj(title));
        auto* records = Track().GetRecords();
        for (int i = 0; i < records->GetCount(); ++i)
            if (auto* r = dynamic_cast<CMyReportRecord*>(records->GetAt(i));
                r && r->GetLayer() == layer)
                return r;
        return nullptr;
    }
    void Select(std::initializer_list<const char*> titles) {
        Track().GetSelectedBlocks()->RemoveAll();
        for (const char* t : titles)
            Track().GetSelectedBlocks()->Add(tl->FindTrackBlock(Obj(t)));
    }
    // The control of the open drop-down, moved as a drag of its thumb would.
    static BarControl* Shown(UINT id) {
        PopupBar* open = PopupBar::GetOpen();
        return open ? open->GetBar().FindControl(id) : nullptr;
    }
    void Slide(UINT id, int pos) {
        BarControl* c = Shown(id);
        ASSERT_NE(c, nullptr) << id;
        c->SetPos(pos);
        ExecuteControl(tl->m_hWnd, c);
    }
    // A click on an item: the drop-down closes, then the item runs.
    void Choose(UINT id) {
        BarControl* c = Shown(id);
        ASSERT_NE(c, nullptr) << id;
        PopupBar::CloseAll();
        ExecuteControl(tl->m_hWnd, c);
    }
    CmdUIState Update(UINT id) {
        CmdUIState ui;
        ui.m_nID = id;
        ui.DoUpdate(tl.get(), FALSE);
        return ui;
    }

    test::Harness h;
    Wnd parent;
    SceneFixture fixture;
    ScenePort scene;
    MainPort main;
    std::unique_ptr<CTimeLineManager> tl, ke;
    qc::settings::AppParams saved;
};

// The composition menu is drawn with its label and slider; moving the slider while it is shown
// sets the layer's opacity (slider x 10) with one "Undo change opacity" step per opening, a mode
// chosen in the same opening adds none, and the layer is let go when the menu closes.
TEST_F(TimelineSlidersTest, OpacitySliderChangesTheMenusLayerWithOneStepPerOpening) {
    CMyReportRecord* row = RowOf("A");
    CLayerObject* layer = row->GetLayer();
    std::vector<std::string> labels;
    h.DuringLoop([&] {
        BarControl* label = Shown(20328);
        BarControl* slider = Shown(26084);
        ASSERT_TRUE(label && slider);
        EXPECT_EQ(label->GetType(), ControlLabel);
        EXPECT_EQ(slider->GetType(), ControlSlider);
        EXPECT_EQ(slider->GetStyle(), 7);
        EXPECT_EQ(slider->GetRangeMax(), 100);
        EXPECT_TRUE(slider->GetEnabled());
        EXPECT_EQ(slider->GetPos(), 100);
        labels.push_back(label->GetCaption());
        EXPECT_EQ(tl->GetCompositionTarget(), layer);
        Slide(26084, 70);
        Slide(26084, 40);
        labels.push_back(label->GetCaption());
        PopupBar::CloseAll();
    });
    tl->OnLayerListClick(row, kColumnComposition);
    EXPECT_EQ(h.Unanswered(), 0);
    EXPECT_EQ(labels, (std::vector<std::string>{"Opacity: 100%", "Opacity: 40%"}));
    EXPECT_EQ(layer->GetOwnBlending().Opacity, 400);
    EXPECT_EQ(scene.steps, std::vector<std::string>{"Undo change opacity"});
    EXPECT_EQ(tl->GetCompositionTarget(), nullptr);
    EXPECT_GE(scene.repaints, 2);
    EXPECT_GE(main.bars, 2);

    // Next opening: the slider shows 40; a slide and "Invert mask" are one step together.
    h.DuringLoop([&] {
        ASSERT_TRUE(Shown(26084));
        EXPECT_EQ(Shown(26084)->GetPos(), 40);
        Slide(26084, 90);
        Choose(26157);
    });
    tl->OnLayerListClick(row, kColumnComposition);
    EXPECT_EQ(layer->GetOwnBlending().Opacity, 900);
    EXPECT_EQ(layer->GetOwnBlending().Mode, 101);
    EXPECT_EQ(layer->GetOwnBlending().InvertMask, 1);
    EXPECT_EQ(scene.steps.size(), 2u);

    // A queued answer still picks an item of the plain menu.
    ModalAnswers::Get().QueueMenu(26150);
    tl->OnLayerListClick(row, kColumnComposition);
    EXPECT_EQ(layer->GetOwnBlending().InvertMask, 0);
    EXPECT_EQ(PopupBar::GetOpen(), nullptr);
}

// The slider's state: a layer without movement effects and a drawable object show opacity / 10;
// other objects, no target and a playing scene give a disabled 100. An object's change is an
// unnamed step and refreshes the properties window.
TEST_F(TimelineSlidersTest, OpacitySliderStateAndObjectTargets) {
    CLayerObject* layer = RowOf("A")->GetLayer();
    CBaseObject* video = Obj("A");
    qc::objtest::CTestClass<CBaseObject> plain(5002, "CPlainDouble", 0x1, 0);
    BlendingSettings b = video->GetOwnBlending();
    b.Opacity = 550;
    video->SetOwnBlending(b);
    struct Case {
        const char* name;
        CBaseObject* target;
        bool playing;
        bool enabled;
        int pos;
    } cases[] = {
        {"layer", layer, false, true, 100},          {"drawable object", video, false, true, 55},
        {"plain object", &plain, false, false, 100}, {"no target", nullptr, false, false, 100},
        {"playing", layer, true, false, 100},
    };
    ASSERT_TRUE(video->HasKindFlag(kObjDrawable));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl->SetCompositionTarget(c.target);
        scene.playing = c.playing;
        BarControl slider(nullptr, ControlSlider, 26084, "Opacity");
        CmdUIState ui;
        ui.m_nID = 26084;
        ui.m_pControl = &slider;
        ui.DoUpdate(tl.get(), FALSE);
        EXPECT_EQ(ui.enabled, c.enabled);
        EXPECT_EQ(slider.GetPos(), c.pos);
        // A refused target keeps its opacity.
        const int before = c.target ? c.target->GetOwnBlending().Opacity : 0;
        tl->OnOpacitySlider(30);
        if (c.target) {
            EXPECT_EQ(c.target->GetOwnBlending().Opacity, c.enabled ? 300 : before);
        }
    }
    scene.playing = false;
    // The object's step has no caption; a second move in the same opening takes none.
    scene.steps.clear();
    tl->SetCompositionTarget(video);
    const int refreshed = main.refreshed;
    tl->OnOpacitySlider(20);
    tl->OnOpacitySlider(10);
    EXPECT_EQ(scene.steps, std::vector<std::string>{""});
    EXPECT_EQ(video->GetOwnBlending().Opacity, 100);
    EXPECT_EQ(main.refreshed, refreshed + 2);
    tl->SetCompositionTarget(nullptr);
}

// The volume slider of the playback bar: "SceneVolume" and the player take the value and mute is
// switched off; nothing while a project is built. The strip gives positions in the slider's range.
TEST_F(TimelineSlidersTest, VolumeSliderSetsTheSceneVolumeAndEndsMute) {
    auto& p = qc::settings::GetAppParams();
    p.SceneVolume = 100;
    p.SceneMutePlay = 1;
    BarControl* slider = tl->GetCommandBars()->FindControl(7028);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetRangeMax(), 100);
    slider->SetPos(35);
    qc::ui::NMBARSCROLL scroll{{0, 7028, qc::ui::kSliderScrollNotify}, 5};
    tl->SendMessage(WM_NOTIFY, 7028, reinterpret_cast<LPARAM>(&scroll));
    EXPECT_EQ(p.SceneVolume, 35);
    EXPECT_EQ(p.SceneMutePlay, 0);
    ASSERT_EQ(scene.audio.size(), 1u);
    EXPECT_EQ(scene.audio[0], std::make_pair(35, false));
    // The state update shows the setting again.
    slider->SetPos(0);
    Update(7028);
    CmdUIState ui;
    ui.m_nID = 7028;
    ui.m_pControl = slider;
    ui.DoUpdate(tl.get(), FALSE);
    EXPECT_EQ(slider->GetPos(), 35);
    scene.building = true;
    slider->SetPos(80);
    tl->SendMessage(WM_NOTIFY, 7028, reinterpret_cast<LPARAM>(&scroll));
    EXPECT_EQ(p.SceneVolume, 35);
    scene.building = false;

    // A click in the strip at three quarters of the slider gives 75, not a per-mille value.
    qc::ui::CSceneToolBarWnd* strip = nullptr;
    for (HWND c : FindWindowData(tl->m_hWnd)->children)
        if (auto* s = dynamic_cast<qc::ui::CSceneToolBarWnd*>(Wnd::FromHandle(c));
            s && s->GetBar() && s->GetBar()->GetBarID() == qc::ui::ID_VIEW_TIMELINE_PLAY_TOOLS)
            strip = s;
    ASSERT_NE(strip, nullptr);
    const int index = strip->GetBar()->IndexOf(slider);
    const RECT r = strip->GetControlRect(index);
    const int x = r.left + (r.right - r.left) * 3 / 4;
    strip->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, (r.top + r.bottom) / 2));
    EXPECT_EQ(slider->GetPos(), 75);
    EXPECT_EQ(p.SceneVolume, 75);
}

// The waveform menu's "Fixed height" slider, labelled with its value while the menu is shown,
// gives the selected blocks' waveform objects and their layers the height slider x 10 (the menu
// selects its row's blocks alone first).
TEST_F(TimelineSlidersTest, WaveformHeightSliderSetsTheSelectedObjectsAndTheirLayers) {
    Select({"C"});
    CMyReportRecord* row = RowOf("A");
    std::string label;
    h.DuringLoop([&] {
        PopupBar* open = PopupBar::GetOpen();
        ASSERT_NE(open, nullptr);
        BarControl* slider = Shown(kWaveFixedHeight);
        ASSERT_NE(slider, nullptr);
        CommandBar& bar = open->GetBar();
        const int at = bar.IndexOf(slider);
        ASSERT_GT(at, 0);
        EXPECT_EQ(bar.GetControl(at - 1)->GetType(), ControlLabel);
        EXPECT_EQ(bar.GetControl(at - 2)->GetID(), 35549u); // "Height" keeps its caption
        EXPECT_EQ(bar.GetControl(at - 2)->GetCaption(), "Height");
        Slide(kWaveFixedHeight, 60);
        label = bar.GetControl(at - 1)->GetCaption();
        PopupBar::CloseAll();
    });
    tl->OnLayerListRightClick(row, kColumnWaveform, POINT{});
    EXPECT_EQ(label, "Fixed height: 60%");
    for (const char* t : {"A", "B"}) {
        EXPECT_EQ(Obj(t)->GetWaveform().Height, 600) << t;
        EXPECT_EQ(Container()->GetLayerOfObject(Obj(t))->GetWaveform().Height, 600) << t;
    }
    EXPECT_NE(Obj("C")->GetWaveform().Height, 600);
    EXPECT_NE(Container()->GetLayerOfObject(Obj("C"))->GetWaveform().Height, 600);
    EXPECT_EQ(tl->GetWaveformMenuTarget(), nullptr);
    // Without a menu target the slider does nothing.
    tl->OnWaveformHeightSlider(10);
    EXPECT_EQ(Obj("A")->GetWaveform().Height, 600);
}

// The horizontal bar under the tracks moves a view of width W = 100 (scroll limit: the range's end
// less W); other scroll bars are not the timeline's. In key-editor mode the page gets it.
TEST_F(TimelineSlidersTest, HorizontalScrollBarMovesTheView) {
    const int hi = Track().GetTimeLineMax();
    ASSERT_EQ(Track().GetTimeLineMin(), 0);
    const int limit = hi - 100;
    struct Case {
        UINT code;
        int from, start;
    } cases[] = {
        {SB_LINELEFT, 50, 49},
        {SB_LINELEFT, 0, 0},
        {SB_LINERIGHT, 50, 51},
        {SB_LINERIGHT, limit, limit},
        {SB_PAGELEFT, 50, 0},
        {SB_PAGELEFT, limit, limit - 100},
        {SB_PAGERIGHT, 10, 110 < limit ? 110 : limit},
        {SB_PAGERIGHT, limit - 10, limit},
        {SB_TOP, 50, 0},
        {SB_BOTTOM, 10, limit},
        {SB_ENDSCROLL, 30, 30},
    };
    wk::ScrollBar* bar = nullptr;
    for (HWND c : FindWindowData(tl->m_hWnd)->children)
        if (Wnd* w = Wnd::FromHandle(c); w && w->GetDlgCtrlID() == int(kScrollBarId))
            bar = static_cast<wk::ScrollBar*>(w);
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " from " << c.from);
        tl->SetViewPort(c.from, c.from + 100, false, true);
        tl->SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, 0), LPARAM(bar->m_hWnd));
        EXPECT_EQ(int(Track().GetViewPortMin()), c.start);
        EXPECT_EQ(int(Track().GetViewPortMax()), c.start + 100);
    }
    // The thumb: the bar leaves its position to the window, the message carries the new one.
    for (UINT code : {SB_THUMBTRACK, SB_THUMBPOSITION}) {
        tl->SetViewPort(20, 120, false, true);
        EXPECT_EQ(bar->GetScrollPos(), 20);
        user::Scroll(bar->m_hWnd, code, 70);
        EXPECT_EQ(int(Track().GetViewPortMin()), 70) << code;
        EXPECT_EQ(int(Track().GetViewPortMax()), 170) << code;
        EXPECT_EQ(bar->GetScrollPos(), 70) << code;
    }
    // Another window's bar changes nothing.
    tl->SetViewPort(20, 120, false, true);
    tl->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), LPARAM(parent.m_hWnd));
    EXPECT_EQ(int(Track().GetViewPortMin()), 20);

    Page page;
    ke->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0); // no page: nothing
    ke->SetSelectedKeyEditorPage(&page);
    ke->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 33), 0);
    EXPECT_EQ(page.scrolls, (std::vector<std::pair<int, int>>{{int(SB_THUMBTRACK), 33}}));
    ke->SetSelectedKeyEditorPage(nullptr);
}

// 35694 converts the map of the one selected block when it is a movement map; other selections
// do nothing.
TEST_F(TimelineSlidersTest, ConvertToCurveNeedsOneSelectedMovementMap) {
    Conversions dialog;
    qc::effects::SetMapConversionDialog(&dialog);
    auto* map = new qc::effects::CMoveMapEffect();
    ObjectRef held(map);
    map->Release();
    CMyTrackBlock block;
    block.LinkedObject = held;
    Select({});
    tl->SendMessage(WM_COMMAND, 35694, 0);
    Select({"A"});
    tl->SendMessage(WM_COMMAND, 35694, 0);
    EXPECT_TRUE(dialog.shown.empty());
    Track().GetSelectedBlocks()->Add(&block);
    tl->SendMessage(WM_COMMAND, 35694, 0); // two blocks
    EXPECT_TRUE(dialog.shown.empty());
    Select({});
    Track().GetSelectedBlocks()->Add(&block);
    tl->SendMessage(WM_COMMAND, 35694, 0);
    EXPECT_EQ(dialog.shown, std::vector<qc::effects::CMoveMapEffect*>{map});
    Track().GetSelectedBlocks()->RemoveAll();
    qc::effects::SetMapConversionDialog(nullptr);
}

// The keys bar's point value has spin buttons; their presses reach the selected page as +1 / -1,
// and nothing happens without a page.
TEST_F(TimelineSlidersTest, PointValueSpinButtonsReachThePage) {
    BarControl* value = ke->GetCommandBars()->FindControl(7230);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->HasSpinButtons());
    Page page;
    NMBARCONTROL up{{0, 7230, CBN_SPINUP}, value}, down{{0, 7230, CBN_SPINDOWN}, value};
    EXPECT_EQ(ke->SendMessage(WM_NOTIFY, 7230, reinterpret_cast<LPARAM>(&up)), 1);
    ke->SetSelectedKeyEditorPage(&page);
    ke->SendMessage(WM_NOTIFY, 7230, reinterpret_cast<LPARAM>(&up));
    ke->SendMessage(WM_NOTIFY, 7230, reinterpret_cast<LPARAM>(&down));
    tl->SendMessage(WM_NOTIFY, 7230, reinterpret_cast<LPARAM>(&up));
    EXPECT_EQ(page.spins, (std::vector<int>{1, -1, 1}));

    ke->SetSelectedKeyEditorPage(nullptr);
}

} // namespace

namespace {

// The tracks' image manager holds the strips' pictures under their ids (16 pixels; the library and
// template-state strips also at 32, in their strip order) and the telemetry pictures at 32; the
// object kinds take the program-wide copies of the first three strips as their timeline images.
TEST_F(TimelineSlidersTest, TrackImagesHoldTheStripsUnderTheirIds) {
    wk::ImageManager* images = Track().GetImageManager();
    ASSERT_NE(images, nullptr);
    auto has = [&](UINT id, int side) { return images->GetImage(id, side) != nullptr; };
    // Id 0 of the effects strip stands for no command: the image manager skips it.
    for (auto [first, last] : {std::pair{1u, 10u}, {11u, 38u}, {50u, 64u}, {1100u, 1115u}})
        for (UINT id = first; id <= last; ++id)
            EXPECT_TRUE(has(id, 16)) << id;
    for (UINT id : {0u, 39u, 49u, 65u, 1116u})
        EXPECT_FALSE(has(id, 16)) << id;
    for (UINT id = 1000; id <= 1009; ++id) {
        EXPECT_TRUE(has(id, 16)) << id;
        EXPECT_TRUE(has(id, 32)) << id;
    }
    for (UINT id = 1100; id <= 1115; ++id)
        EXPECT_TRUE(has(id, 32)) << id;
    for (UINT id = 1200; id <= 1206; ++id)
        EXPECT_TRUE(has(id, 32)) << id;
    // The library strip's first picture is 1006's, its last 1001's.
    const gfx::Image strip = qc::ui::LoadPictureResource("TREE_LIBRARY32");
    ASSERT_EQ(strip.Height(), 32);
    ASSERT_EQ(strip.Width(), 320);
    auto same = [&](UINT id, int tile) {
        const gfx::Image p = images->GetImage(id, 32)->Render(wk::ImageNormal);
        for (int y = 0; y < 32; ++y)
            if (std::memcmp(p.Row(y), strip.Row(y) + tile * 32 * 4, 32 * 4) != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(same(1006, 0));
    EXPECT_TRUE(same(1000, 1));
    EXPECT_TRUE(same(1001, 9));
    EXPECT_FALSE(same(1001, 0));
    // Video and audio objects show their strip pictures.
    for (int classId : {33, 32})
        EXPECT_NE(qc::base::GetObjectKindTimelineImage(classId), -1) << classId;
}

} // namespace
