// The scopes pane on the headless backend: its data states, the request it registers, its layout,
// the toggles and their menus, the choice of source over a real scene container, hiding and the LUT
// editor's settings, and the real histogram service delivering pictures on its own thread.
#include "ui/scopes/ColorHistogramPane.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>

#include "base/threads/HistogramService.h"
#include "base/threads/ScopeKernels.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/scopes/ScopesQueue.h"

namespace {

using namespace qc;
using namespace qc::ui;
using qc::pixel::CBufferedImage;

struct HostModel : IScopesHostModel {
    std::vector<int> events;
    void OnScopesEvent(int code) override { events.push_back(code); }
};

// A 256-bin RGB histogram result (1024 cells, maxima in 768-770) with a peak per channel.
std::shared_ptr<CScopeImage> RgbResult(int rows = 1) {
    auto r = std::make_shared<CScopeImage>(1024, rows);
    for (int bin = 0; bin < 256; ++bin)
        for (int ch = 0; ch < 3; ++ch)
            r->Cells()[bin * 3 + ch] = std::uint32_t(bin % 7 == 0 ? 100 : 10);
    r->Cells()[768] = r->Cells()[769] = r->Cells()[770] = 100;
    return r;
}

std::vector<std::uint8_t> Bytes(CBufferedImage& image) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* row = image.Pixels() + std::int64_t(y) * image.Stride();
        out.insert(out.end(), row, row + image.Width() * 4);
    }
    return out;
}

class ScopesPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        objtest::RegisterTestObjectClasses();
        auto& p = settings::GetAppParams();
        p.HistogramType = 0;
        p.HistogramTypeLUT = 3;
        p.HistogramSmooth = p.HistogramSmoothLUT = 1;
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 800, 600}, nullptr, 0));
    }
    void TearDown() override {
        pane.reset();
        service.StopHistogramThread();
    }
    CColorHistogramPane& MakePane(HostModel* model = nullptr, bool show = true) {
        pane = std::make_unique<CColorHistogramPane>();
        pane->AttachHost(model, model != nullptr);
        pane->SetService(&service);
        auto& s = pane->GetServices();
        s.container = [this] { return &container; };
        s.redrawCanvas = [this] { ++redraws; };
        s.sceneShown = [this] { return sceneShown; };
        EXPECT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(RECT{0, 0, 480, 234});
        if (show)
            pane->ShowWindow(wk::SW_SHOW);
        h.Pump();
        return *pane;
    }
    CBaseObject* AddObject(int id) {
        CBaseObject* o = objtest::MakeObject(id, 0, 100);
        ObjectRef hold = ObjectRef::Attach(o);
        EXPECT_TRUE(container.Add(o, -1));
        return o;
    }
    void Deliver(std::shared_ptr<CScopeImage> result, int kind) {
        histogramInfo info;
        info.owner = pane.get();
        info.kind = std::int8_t(kind);
        info.result = std::move(result);
        pane->OnHistogram(&info);
    }

    wk::test::Harness h;
    wk::test::Recorder host;
    CHistogramService service;
    objtest::CTestScene scene;
    CObjectsContainer container{&scene};
    int redraws = 0;
    bool sceneShown = true;
    std::unique_ptr<CColorHistogramPane> pane;
};

TEST_F(ScopesPaneTest, TheDataStatesFollowRequestsResultsAndTimerTicks) {
    CColorHistogramPane& p = MakePane();
    ASSERT_EQ(p.GetScopeKind(), 0);
    ASSERT_GT(p.GetCanvas().Width(), 0);
    EXPECT_EQ(p.GetTimerId(), kScopesTimer); // shown: the timer runs
    struct Step {
        const char* what;
        std::function<void()> act;
        int state;
    };
    const std::vector<Step> steps = {
        {"register", [&] { p.RegisterScopeRequest(); }, kScopesWaiting},
        {"a result", [&] { Deliver(RgbResult(), kScopeHistogram); }, kScopesWaiting},
        {"the timer draws it", [&] { h.Advance(100); }, kScopesDrawn},
        {"an empty result", [&] { Deliver(nullptr, kScopeHistogram); }, kScopesEmptyData},
        {"the timer shows the empty scope", [&] { h.Advance(100); }, kScopesEmptyShown},
        {"a result of another kind is discarded", [&] { Deliver(RgbResult(), kScopeParade); },
         kScopesEmptyShown},
        {"a result of the wrong height", [&] { Deliver(RgbResult(256), kScopeHistogram); },
         kScopesWaiting},
        {"is not drawn by the timer", [&] { h.Advance(300); }, kScopesWaiting},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(p.GetDataState(), s.state) << s.what;
    }
    // Records of other panes are ignored.
    histogramInfo other;
    other.owner = &other;
    other.kind = kScopeHistogram;
    p.OnHistogram(&other);
    EXPECT_TRUE(p.HasResult());
}

TEST_F(ScopesPaneTest, AResultThatComesWhileTheFrameIsAskedForIsDrawn) {
    // The canvas redraw that a kind change asks for hands the new kind's data over at once.
    CColorHistogramPane& p = MakePane();
    p.SetWatchedObject(AddObject(3)->GetObjectId(), true);
    bool deliver = false;
    p.GetServices().redrawCanvas = [&] {
        if (deliver)
            Deliver(RgbResult(), kScopeHistogram);
    };
    p.GetKindCombo().SetCurSel(2);
    p.OnScopeKindChange();
    p.DrawEmpty(false);
    const auto empty = Bytes(p.GetCanvas());
    deliver = true;
    p.GetKindCombo().SetCurSel(0);
    p.OnScopeKindChange();
    EXPECT_EQ(p.GetDataState(), kScopesWaiting);
    h.Advance(100);
    EXPECT_EQ(p.GetDataState(), kScopesDrawn);
    p.DrawEmpty(false);
    const auto emptyRgb = Bytes(p.GetCanvas());
    p.DrawFromResult(false, false);
    EXPECT_NE(Bytes(p.GetCanvas()), emptyRgb);
    EXPECT_NE(emptyRgb, empty);
}

TEST_F(ScopesPaneTest, TheRequestAndTheLayoutFollowTheKindAndTheCanvas) {
    CColorHistogramPane& p = MakePane();
    p.ResizeCanvas(300, 200);
    const struct {
        int kind, requestKind, width, height;
        double radius;
        int left, top, plotWidth, plotHeight;
    } cases[] = {
        // f = 10 at 96 dpi: left 25, top 15, right 4, bottom 10 for the three kinds with scales.
        {0, 101, 0, 0, 0, 4, 10, 292, 186},
        {1, 102, 0, 0, 0, 25, 15, 271, 175},
        {2, 103, 0, 0, 0, 25, 15, 271, 175},
        {3, 2, 200, 202, 100, 25, 15, 271, 175},
    };
    for (const auto& c : cases) {
        p.GetKindCombo().SetCurSel(c.kind);
        p.OnScopeKindChange();
        p.UpdateLayout();
        const histogramInfo r = p.MakeRequest();
        EXPECT_EQ(r.kind, c.requestKind) << c.kind;
        EXPECT_EQ(r.width, c.width) << c.kind;
        EXPECT_EQ(r.height, c.height) << c.kind;
        EXPECT_DOUBLE_EQ(r.radius, c.radius) << c.kind;
        EXPECT_EQ(r.owner, &p);
        const auto& d = p.GetDrawState();
        EXPECT_EQ(d.left, c.left) << c.kind;
        EXPECT_EQ(d.top, c.top) << c.kind;
        EXPECT_EQ(d.plotWidth, c.plotWidth) << c.kind;
        EXPECT_EQ(d.plotHeight, c.plotHeight) << c.kind;
        EXPECT_TRUE(service.IsSubscribed(&p, -1)) << c.kind;
    }
    // A small canvas: margins are held to a quarter of each side; the vectorscope's request by
    // the shorter side (odd sizes give half radii).
    p.ResizeCanvas(41, 23);
    EXPECT_EQ(p.GetDrawState().left, 10);
    EXPECT_EQ(p.GetDrawState().top, 5);
    EXPECT_EQ(p.MakeRequest().width, 23);
    EXPECT_DOUBLE_EQ(p.MakeRequest().radius, 11.5);
    // A canvas of no size: nothing to draw, no plot.
    p.ResizeCanvas(0, 0);
    EXPECT_EQ(p.GetCanvas().Pixels(), nullptr);
    EXPECT_EQ(p.GetDrawState().plotWidth, 0);
    p.DrawEmpty(true);
    EXPECT_EQ(p.MakeRequest().width, 0);
    // The kind was saved as it changed.
    EXPECT_EQ(settings::GetAppParams().HistogramType, 3);
}

TEST_F(ScopesPaneTest, TogglesRedrawAndTheirButtonsFollow) {
    CColorHistogramPane& p = MakePane();
    // All three channels off: only the scales and grid, the same as the empty scope.
    Deliver(RgbResult(), kScopeHistogram);
    h.Advance(100);
    const auto withData = Bytes(p.GetCanvas());
    for (int i = 0; i < 3; ++i)
        p.OnToggleButton(i);
    const auto allOff = Bytes(p.GetCanvas());
    EXPECT_NE(allOff, withData);
    p.DrawEmpty(false);
    EXPECT_EQ(Bytes(p.GetCanvas()), allOff);
    EXPECT_FALSE(p.GetToggleButton(0).GetChecked());
    EXPECT_FALSE(p.GetToggleButton(3).IsWindowVisible()); // not used by the histogram

    // Waveform: luma sets the channels to its opposite; a channel switches luma off.
    p.GetKindCombo().SetCurSel(2);
    p.OnScopeKindChange();
    EXPECT_FALSE(p.GetToggle(2, 3));
    EXPECT_TRUE(p.GetToggleButton(3).IsWindowVisible());
    p.OnToggleButton(3);
    EXPECT_TRUE(p.GetToggle(2, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(p.GetToggle(2, i));
    p.OnToggleButton(1);
    EXPECT_TRUE(p.GetToggle(2, 1));
    EXPECT_FALSE(p.GetToggle(2, 3));

    // Vectorscope: the graticule button opens menu 582.
    p.GetKindCombo().SetCurSel(3);
    p.OnScopeKindChange();
    ASSERT_EQ(p.GetGraticuleStyle(), 1);
    const struct {
        UINT answer;
        int style;
        bool graticule;
    } menu[] = {{2, 2, true}, {0, 2, true}, {3, 2, false}, {1, 1, false}, {3, 1, true}};
    for (const auto& m : menu) {
        h.AnswerMenu(m.answer);
        p.OnToggleButton(3);
        EXPECT_EQ(p.GetGraticuleStyle(), m.style) << m.answer;
        EXPECT_EQ(p.GetToggle(3, 3), m.graticule) << m.answer;
    }
    ASSERT_FALSE(h.ShownMenus().empty());
    EXPECT_EQ(h.ShownMenus().back().size(), 4u); // with the separator
    // The other vectorscope toggles need no menu.
    p.OnToggleButton(1);
    EXPECT_FALSE(p.GetToggle(3, 1));
    // Out of range indexes change nothing.
    p.OnToggleButton(-1);
    p.OnToggleButton(4);
    EXPECT_FALSE(p.GetToggle(-1, 0));
}

TEST_F(ScopesPaneTest, TheSourceFollowsTheSelectionUntilPinnedAndTheSceneSetsTheFlag) {
    CColorHistogramPane& p = MakePane();
    CBaseObject* a = AddObject(11);
    a->SetTitle("Clip A");
    CBaseObject* b = AddObject(12);
    const int ida = a->GetObjectId(), idb = b->GetObjectId();
    // Pinning with nothing selected is refused.
    p.OnSourceButtonClick();
    EXPECT_FALSE(p.IsPinned());
    EXPECT_FALSE(p.GetSourceButton().GetChecked());

    // The selection reaches the pane: the object becomes the scope's source.
    p.SetWatchedObject(ida, true);
    EXPECT_EQ(p.GetWatchedObjectID(), ida);
    EXPECT_TRUE(a->IsScopeSource());
    EXPECT_TRUE(service.IsSubscribed(&p, ida));
    EXPECT_EQ(p.GetSourceButton().GetWindowText(), "Clip A");
    p.SetWatchedObject(idb, true);
    EXPECT_FALSE(a->IsScopeSource());
    EXPECT_TRUE(b->IsScopeSource());
    EXPECT_GE(redraws, 2);

    // Pinned to the watched object: a selection change no longer moves it.
    b->Select(1);
    p.OnSourceButtonClick();
    EXPECT_TRUE(p.IsPinned());
    EXPECT_EQ(p.GetSavedObjectID(), idb);
    p.SetWatchedObject(ida, true);
    EXPECT_EQ(p.GetWatchedObjectID(), idb);

    // "Scene": watched -1, the container's flag set, pinned.
    h.AnswerMenu(2);
    p.OnSourceMenu();
    EXPECT_EQ(p.GetSourceMode(), 2);
    EXPECT_EQ(p.GetWatchedObjectID(), -1);
    EXPECT_TRUE(container.GetSceneScopeFlag());
    EXPECT_TRUE(p.IsPinned());
    EXPECT_TRUE(p.GetSourceButton().GetChecked());
    EXPECT_EQ(p.GetSourceButton().GetWindowText(), "Scene");
    EXPECT_TRUE(service.IsSubscribed(&p, -1));
    // A click on the main part unpins: back to the selected object, the flag cleared.
    p.OnSourceButtonClick();
    EXPECT_FALSE(p.IsPinned());
    EXPECT_EQ(p.GetSourceMode(), 1);
    EXPECT_FALSE(container.GetSceneScopeFlag());
    EXPECT_EQ(p.GetWatchedObjectID(), idb);

    // A scene change while pinned to the scene clears the flag and the pin.
    h.AnswerMenu(2);
    p.OnSourceMenu();
    p.OnSceneChanged();
    EXPECT_FALSE(container.GetSceneScopeFlag());
    EXPECT_FALSE(p.IsPinned());
    EXPECT_EQ(p.GetSourceMode(), 1);
    // A cancelled menu changes nothing.
    h.AnswerMenu(0);
    p.OnSourceMenu();
    EXPECT_EQ(p.GetSourceMode(), 1);
}

TEST_F(ScopesPaneTest, HidingRemovesEveryRequestAndShowingRegistersAgain) {
    CColorHistogramPane& p = MakePane();
    const int id = AddObject(5)->GetObjectId();
    p.SetWatchedObject(id, true);
    ASSERT_TRUE(service.IsSubscribed(&p, id));
    sceneShown = false;
    h.AnswerMenu(2);
    p.OnSourceMenu();
    p.ShowWindow(wk::SW_HIDE);
    h.Pump();
    EXPECT_FALSE(service.IsSubscribed(&p, -1));
    EXPECT_FALSE(service.IsSubscribed(&p, id));
    EXPECT_EQ(p.GetTimerId(), 0u);
    EXPECT_FALSE(p.IsPinned()); // no scene shown: the pin is reset
    p.ShowWindow(wk::SW_SHOW);
    h.Pump();
    EXPECT_TRUE(service.IsSubscribed(&p, p.GetWatchedObjectID()));
    EXPECT_EQ(p.GetTimerId(), kScopesTimer);
    // The automation's view of it.
    CJsonWriter w;
    w.BeginObject();
    p.Describe(w);
    w.EndObject();
    const std::string json = w.Take();
    EXPECT_NE(json.find("\"scopes_pane\":{\"window\":"), std::string::npos) << json;
    EXPECT_NE(json.find("\"toggles\":[[true,true,true,true]"), std::string::npos) << json;
}

TEST_F(ScopesPaneTest, TheLutEditorHidesTheSourceAndUsesItsOwnSettings) {
    HostModel model;
    CColorHistogramPane& p = MakePane(&model);
    EXPECT_FALSE(p.IsEditor());
    EXPECT_FALSE(p.GetSourceButton().IsWindowVisible());
    EXPECT_EQ(p.GetScopeKind(), 3);     // HistogramTypeLUT
    EXPECT_FALSE(model.events.empty()); // showing asked the host for a frame
    model.events.clear();
    p.GetKindCombo().SetCurSel(1);
    p.OnScopeKindChange();
    EXPECT_EQ(settings::GetAppParams().HistogramTypeLUT, 1);
    EXPECT_EQ(settings::GetAppParams().HistogramType, 0);
    EXPECT_EQ(model.events, std::vector<int>{kScopesFrameRequest});
    // The context menu's smoothing item changes the LUT editor's setting.
    RECT image{};
    p.GetImageWnd().GetWindowRect(&image);
    h.AnswerMenu(kScopesSmoothingItem);
    p.OnContextMenu(POINT{image.left + 5, image.top + 5});
    EXPECT_EQ(settings::GetAppParams().HistogramSmoothLUT, 0);
    EXPECT_EQ(settings::GetAppParams().HistogramSmooth, 1);
    // Outside the image window there is no menu.
    h.AnswerMenu(kScopesSmoothingItem);
    p.OnContextMenu(POINT{image.left - 5, image.top - 5});
    EXPECT_EQ(settings::GetAppParams().HistogramSmoothLUT, 0);
    // Editing locked: every control of the pane is disabled, and enabled again.
    p.EnableControls(FALSE);
    EXPECT_FALSE(p.GetKindCombo().IsWindowEnabled());
    EXPECT_FALSE(p.GetToggleButton(2).IsWindowEnabled());
    p.EnableControls(TRUE);
    EXPECT_TRUE(p.GetKindCombo().IsWindowEnabled());
}

// A canvas picture for the service, filled with one colour.
std::unique_ptr<CBufferedImage> Picture(int w, int h, std::uint32_t bgra) {
    auto image = std::make_unique<CBufferedImage>();
    EXPECT_TRUE(image->Create(w, h, 32, true) != 0);
    for (int y = 0; y < h; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(image->Pixels() + std::int64_t(y) * image->Stride());
        for (int x = 0; x < w; ++x)
            row[x] = bgra;
    }
    return image;
}

TEST_F(ScopesPaneTest, APicturePushedForTheWatchedObjectIsDrawnWithinTwoTicks) {
    service.StartHistogramThread();
    CColorHistogramPane& p = MakePane();
    const int id = AddObject(7)->GetObjectId();
    p.SetWatchedObject(id, true);
    std::mutex m;
    std::condition_variable cv;
    int delivered = 0;
    boost::signals2::scoped_connection watch = service.ConnectResult([&](histogramInfo* info) {
        if (info->owner == &p && info->result) {
            std::lock_guard<std::mutex> lock(m);
            ++delivered;
            cv.notify_all();
        }
    });
    const auto empty = Bytes(p.GetCanvas());
    scopes::CScopesQueue queue(service);
    ASSERT_TRUE(queue.Watches(id));
    queue.Put(id, Picture(64, 48, 0xFF2060C0u));
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return delivered > 0; }));
    }
    h.Advance(200);
    EXPECT_EQ(p.GetDataState(), kScopesDrawn);
    EXPECT_NE(Bytes(p.GetCanvas()), empty);
}

TEST_F(ScopesPaneTest, TheServiceDeliversWhileTheTimerDraws) {
    // The service's thread swaps results while the UI thread draws them, kind changes between.
    service.StartHistogramThread();
    CColorHistogramPane& p = MakePane();
    const int id = AddObject(9)->GetObjectId();
    p.SetWatchedObject(id, true);
    scopes::CScopesQueue queue(service);
    for (int round = 0; round < 40; ++round) {
        queue.Put(id, Picture(48, 32, 0xFF000000u | std::uint32_t(round * 6)));
        h.Advance(100);
        if (round % 10 == 9) {
            p.GetKindCombo().SetCurSel((round / 10) % 4);
            p.OnScopeKindChange();
        }
    }
    EXPECT_TRUE(service.IsSubscribed(&p, id));
}

TEST_F(ScopesPaneTest, ThePaneGoesWhileTheServiceDelivers) {
    service.StartHistogramThread();
    for (int round = 0; round < 20; ++round) {
        CColorHistogramPane& p = MakePane();
        const int id = AddObject(100 + round)->GetObjectId();
        p.SetWatchedObject(id, true);
        scopes::CScopesQueue queue(service);
        queue.Put(id, Picture(32, 24, 0xFF808080u));
        pane.reset(); // the destructor unsubscribes before its data goes
        EXPECT_FALSE(service.IsObjectWatched(id));
    }
}

} // namespace
