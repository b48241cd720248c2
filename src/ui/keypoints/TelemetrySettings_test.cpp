// "Telemetry parameter settings" on the headless backend over a fake telemetry widget (class 43)
// holding a metric table: the value kinds, the last confirmed settings, Cancel after Apply, and an
// owner outside any widget.
#include "ui/keypoints/TelemetrySettings.h"

#include <gtest/gtest.h>

#include "model/params/KeyTemplates.h"
#include "model/params/KeyView.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/keypoints/ParamTemplateDialogs.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using splinetest::SetKeys;

// Derives from both the drawable and the interface, so the dynamic_cast in FindTelemetrySource
// succeeds. The track has 41 readings 100 ms apart, from 0 to 4000 ms, alternating between 80 at
// even and 10 at odd places, so neighbouring samples differ strongly.
class FakeWidget : public objtest::CTestDrawable, public ITelemetryKeySource {
public:
    TelemetryTrack Track;
    int Prepared = 0;
    FakeWidget() {
        SetClassId(kTelemetryControlClass);
        for (int i = 0; i <= 40; ++i) {
            Track.Times.push_back(i * 100.0);
            Track.Readings.push_back(i % 2 ? 10.0 : 80.0);
        }
    }
    // The dialog appends this to its caption after " : ", which the first test checks.
    std::string GetResourceTitle() const override { return "ride (3)"; }
    // Lends a pointer to its own track, so the widget has to outlive the use of the context.
    // Prepared lets a test count how often the dialog asked.
    bool PrepareTemplate(TelemetryTemplateContext& context) override {
        ++Prepared;
        context.Track = &Track;
        return true;
    }
};

// Builds an object with one parameter, "Level", that has a range of 0 to 100 and two key points.
// Open then places the object inside a fake widget or directly in the container, and Run shows the
// dialog on it.
class TelemetryDialog : public ::testing::Test {
protected:
    void SetUp() override {
        settings::GetAppParams().TimelineScaleMode = 0;
        // The last confirmed settings are static and would otherwise carry over from one test to
        // the next.
        LastTelemetrySettings() = {};
        container.SetUndoLimit(20);
        object = objtest::MakeDrawable(7, 0, 101);
        auto p = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0}, "Level",
                                                           "Level");
        p->SetRange(0.0, 100.0);
        SetKeys(*p, {{0, 10}, {1, 90}}, 2);
        // Taken before the move, because the object owns the parameter afterwards and the tests
        // keep using the plain pointer.
        level = p.get();
        object->GetParameters().push_back(std::move(p));
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 300}, nullptr, 0));
    }
    // Must be called before Run, since it places the object and binds the page to the parameter.
    void Open(bool inWidget) {
        if (inWidget) {
            widget = new FakeWidget();
            widget->SetObjectId(3);
            widget->SetStartAndDuration(0, 101);
            widget->AddChild(object);
            // Gives up the fixture's own reference once the widget holds the object as its child;
            // the plain pointer stays in use through the widget.
            object->Release();
            container.AddTop(widget);
        } else {
            container.AddTop(object);
        }
        page.SetObject(object, level);
        ASSERT_TRUE(page.Create(&panel, POINT{0, 0}, 500));
    }
    // The modal answers are a shared instance, so leftovers would reach the dialogs of a later
    // test.
    void TearDown() override { wk::ModalAnswers::Get().Clear(); }
    // Runs the dialog; `body` acts on it and ends it.
    template <class F> int Run(F body) {
        // Each call makes a new dialog, so nothing but the parameter, the container and the last
        // confirmed settings passes between runs. The handler is registered before DoModal, which
        // returns only after the body has ended the dialog through OnOK or OnCancel.
        CTelemetrySettings d(page, object);
        h.OnModal<CTelemetrySettings>(body);
        return int(d.DoModal());
    }

    wk::test::Harness h;
    objtest::CTestContainer container;
    objtest::CTestDrawable* object = nullptr;
    FakeWidget* widget = nullptr;
    CParameterComplexDouble* level = nullptr;
    wk::Wnd panel;
    CParameterSettings page;
};

// Kind 5 must disable both limits and the window size, and going back to kind 0 must enable them
// again. OK then has to ask the widget once and leave more than the two starting keys.
TEST_F(TelemetryDialog, ValueKindFiveTakesNoRangeAndApplyWritesTheMetric) {
    Open(true);
    Run([&](CTelemetrySettings& d) {
        EXPECT_TRUE(d.IsEnabled(2262));
        EXPECT_EQ(d.GetWindowText(), "Telemetry parameter settings : ride (3)");
        d.OnAutomationAnswer(R"({"value": 5})");
        for (UINT id : {2380u, 2381u, 2248u})
            EXPECT_FALSE(d.IsEnabled(id)) << id;
        d.OnAutomationAnswer(R"({"value": 0, "min": 0, "max": 100, "window": 1, "interval": 100})");
        for (UINT id : {2380u, 2381u, 2248u})
            EXPECT_TRUE(d.IsEnabled(id)) << id;
        d.OnOK();
    });
    // Apply was not called separately, so the single request comes from OnOK.
    EXPECT_EQ(widget->Prepared, 1);
    EXPECT_GT(CKeyView(level).Count(), 2);
    ASSERT_NE(GetTelemetryTemplateSettings(level), nullptr);
    EXPECT_EQ(LastTelemetrySettings().ParamMax, 100);
}

// The first dialog confirms a maximum of 70 and a window of 4. With the record removed, the second
// dialog has to take these from the last confirmed settings. The third checks that OnCancel takes
// back both the record and the undo step of an Apply.
TEST_F(TelemetryDialog, ASecondDialogStartsFromTheLastOkAndCancelKeepsTheOpeningRecord) {
    Open(true);
    Run([&](CTelemetrySettings& d) {
        d.OnAutomationAnswer(R"({"max": 70, "window": 4})");
        d.OnOK();
    });
    // This parameter now has its record; another without one starts from the last OK.
    level->SetTelemetrySettings(nullptr);
    TelemetryTemplateSettings shown;
    Run([&](CTelemetrySettings& d) {
        shown = d.ReadControls();
        d.OnCancel();
    });
    EXPECT_EQ(shown.ParamMax, 70);
    EXPECT_EQ(shown.WindowSize, 4);
    // Cancel after Apply: the record of the opening again, no undo step left.
    TelemetryTemplateSettings own;
    own.ParamMax = 55;
    level->SetTelemetrySettings(&own);
    // Counted here because the first dialog's OK has already added its own step, which must
    // survive the cancel.
    const int undo = container.GetUndoCount();
    EXPECT_EQ(Run([&](CTelemetrySettings& d) {
                  d.OnAutomationAnswer(R"({"max": 20})");
                  d.Apply();
                  // The record changes at Apply and not only at OK, which is why OnCancel has
                  // something to restore.
                  EXPECT_EQ(GetTelemetryTemplateSettings(level)->ParamMax, 20);
                  d.OnCancel();
              }),
              wk::IDCANCEL);
    ASSERT_NE(GetTelemetryTemplateSettings(level), nullptr);
    EXPECT_EQ(*GetTelemetryTemplateSettings(level), own);
    EXPECT_EQ(container.GetUndoCount(), undo);
}

// The object has no ancestor of class 43, so Apply returns before it touches the curve and the key
// count has to stay the same.
TEST_F(TelemetryDialog, WithoutAWidgetNothingChanges) {
    Open(false);
    const int keys = CKeyView(level).Count();
    InstallKeyTemplateDialogs();
    // Registered ahead of time, since the dialog is opened from inside ApplyKeyTemplate below.
    h.OnModal<CTelemetrySettings>([&](CTelemetrySettings& d) {
        EXPECT_FALSE(d.IsEnabled(2262));
        d.OnOK();
    });
    EXPECT_TRUE(page.ApplyKeyTemplate(22410, true)); // "Telemetry" from the key editor
    // Removes the installed dialogs again, so that other tests do not run with them.
    SetKeyTemplateDialogs(nullptr);
    EXPECT_EQ(CKeyView(level).Count(), keys);
}

} // namespace
} // namespace qc::ui
