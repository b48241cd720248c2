/*
 * Builds a working editor for each test: a panel window, the editor as its child, and a drawable
 * object with four parameters that tests reach through raw pointers. SetUp gives the parameters to
 * the object before it creates the windows, and activates the double parameter last. Tests then
 * change keys and editor fields directly and either call the editor's methods or take a picture
 * through Shot. When asked for a background the panel answers with its public colour, while the
 * container and the eventor log the calls they receive.
 */
#pragma once
// Fixtures of the spline editor tests: a panel giving the editor its background, an object with
// parameters of the four kinds in a container that counts its undo snapshots, and a recording
// eventor.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/KeyView.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/splineeditor/SplineEditor.h"

namespace qc::ui::splinetest {

class Panel : public wk::Wnd {
public:
    COLORREF background = RGB(240, 240, 240);

protected:
    // The map is declared here but defined in a source file of its own, so that several tests can
    // include this header without defining it twice.
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnCtlColor(WPARAM w, LPARAM) {
        auto* c = reinterpret_cast<wk::CtlColor*>(w);
        c->background = c->brush = background;
        return 1;
    }
};

class CountingContainer : public objtest::CTestContainer {
public:
    std::vector<std::string> snapshots;
    int modified = 0;
    // Each call adds one entry, an empty string when there is no undo info, so the size of the
    // list is the number of snapshots.
    void Snapshot(std::optional<CUndoInfo> d) override {
        snapshots.push_back(d ? d->m_Text : std::string());
    }
    void SetModified(int m) override {
        modified += m;
        objtest::CTestContainer::SetModified(m);
    }
};

struct Recorder : CSplineEditorEventor {
    std::vector<std::string> calls;
    int lastIndex = 0;
    double lastPosition = 0, lastValue = 0;
    unsigned lastKey = 0;
    void OnPointSelected() override { calls.push_back("selected"); }
    void OnActiveParameterChanged() override { calls.push_back("active"); }
    void OnPointsChanged() override { calls.push_back("points"); }
    void OnCurveShifted() override { calls.push_back("shifted"); }
    void OnDoubleClick(int index, double position, double value) override {
        calls.push_back("dblclk");
        lastIndex = index, lastPosition = position, lastValue = value;
    }
    void OnKeyDown(unsigned key, unsigned, unsigned) override {
        calls.push_back("key");
        lastKey = key;
    }
    void OnContextMenu() override { calls.push_back("menu"); }
    void OnCursorMoved(double, double) override {}
    int Count(const std::string& c) const { return int(std::count(calls.begin(), calls.end(), c)); }
};

// Keys (position, value) replace a numeric parameter's keys; mode is set without side effects.
template <class P> void SetKeys(P& p, std::vector<std::pair<double, double>> keys, int mode) {
    // Old keys go first and the mode is set last. Values are cast to the parameter's own type, so
    // 2.7 would become 2 where that is an integer.
    p.DeleteAllPoints();
    for (auto [pos, v] : keys)
        p.AppendKeyPoint(pos, static_cast<typename P::Value>(v), 0, 3, 0, 0);
    p.SetChangingModeQuiet(mode);
}

class SplineFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 413, kHeight = 204; // plot 400 x 200 at 96 DPI

    void SetUp() override {
        settings::GetAppParams().TimelineSnapping = 1;
        settings::GetAppParams().TimelineSnapSize = 5;
        object = objtest::MakeDrawable(7, 0, 101); // 100 steps
        container.AddTop(object);
        auto d = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0}, "Level",
                                                           "Level");
        d->SetRange(0.0, 100.0);
        // The raw pointer is taken before the move, which leaves the unique_ptr empty; from then
        // on it is valid only as long as the object keeps the parameter.
        dbl = d.get();
        object->GetParameters().push_back(std::move(d));
        auto l =
            std::make_unique<CParameterComplexLong>(nullptr, std::pair{0, 10}, "Count", "Count");
        l->SetRange(0, 10);
        lng = l.get();
        object->GetParameters().push_back(std::move(l));
        auto c = std::make_unique<CParameterComplexColor>(nullptr, 0x0000FFu, "Tint", "Tint");
        col = c.get();
        object->GetParameters().push_back(std::move(c));
        auto b = std::make_unique<CParameterComplexBool>(nullptr, true, "On", "On");
        bln = b.get();
        object->GetParameters().push_back(std::move(b));
        // The panel has to exist first, as the editor is created as its child. A failed ASSERT
        // here makes GoogleTest skip the test body.
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 600, 400}, nullptr, 0));
        ASSERT_TRUE(editor.Create("CSplineEditor", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                  RECT{0, 0, kWidth, kHeight}, &panel, 100));
        editor.m_pEventor = &events;
        editor.m_LabelFont = "DejaVu Sans";
        editor.m_Parameters = {dbl, lng, col, bln};
        Activate(dbl);
    }
    void Activate(CBaseParameter* p) {
        editor.m_pActiveParameter = p;
        editor.SetObject(object);
    }
    gfx::Image Shot(const char* name) {
        // Tests write the editor's fields directly, which asks for no repaint, so the window is
        // invalidated before each picture.
        editor.Invalidate(FALSE);
        gfx::Image img = h.Render(editor.m_hWnd);
        // QC_SHOT_DIR keeps the pictures for a look.
        if (const char* dir = std::getenv("QC_SHOT_DIR"); name && dir)
            (void)img.SavePng(std::string(dir) + "/spline-" + name + ".png");
        return img;
    }
    POINT At(double p, double v) { return editor.ValueToPoint(editor.GetDrawArea(), p, v); }
    wk::HWND W() const { return editor.m_hWnd; }

    // Members are destroyed in reverse order, so the harness and the container outlive the panel
    // and the editor.
    wk::test::Harness h;
    CountingContainer container;
    objtest::CTestDrawable* object = nullptr;
    CParameterComplexDouble* dbl = nullptr;
    CParameterComplexLong* lng = nullptr;
    CParameterComplexColor* col = nullptr;
    CParameterComplexBool* bln = nullptr;
    Panel panel;
    CSplineEditor editor;
    Recorder events;
};

} // namespace qc::ui::splinetest
