// The wave and fading-sine template dialogs opened from a key editor page on the headless
// backend: live keys, OK storing the record, Cancel restoring the keys point by point.
#include "ui/keypoints/ParamTemplateDialogs.h"

#include <gtest/gtest.h>

#include "model/params/KeyView.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using splinetest::SetKeys;

// Stands in for the editor that hosts the page.
class Host : public IKeyEditorHost {
public:
    // Answers a message box with OK at once, so that a test cannot hang waiting for a user.
    int MessageBoxId(int, unsigned) override { return wk::IDOK; }
};

class KeyTemplateDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The application's settings are shared by the whole process, so the mode is set here and
        // not inherited from an earlier test.
        settings::GetAppParams().TimelineScaleMode = 0;
        container.SetUndoLimit(20);
        object = objtest::MakeDrawable(7, 0, 101);
        container.AddTop(object);
        auto p = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0}, "Level",
                                                           "Level");
        p->SetRange(0.0, 100.0);
        SetKeys(*p, {{0, 10}, {0.5, 40}, {1, 90}}, 2);
        // The raw pointer is taken before the move below empties p. From then on the object's
        // parameter list owns the parameter, and level stays usable only as long as that list
        // keeps it.
        level = p.get();
        object->GetParameters().push_back(std::move(p));
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 300}, nullptr, 0));
        page.SetObject(object, level);
        page.SetHost(&host);
        ASSERT_TRUE(page.Create(&panel, POINT{0, 0}, 500));
        InstallKeyTemplateDialogs();
    }
    void TearDown() override {
        // The installed dialogs, the application's sine record and the queued answers outlive the
        // fixture, so each is taken back here to keep one test from steering the next.
        SetKeyTemplateDialogs(nullptr);
        SetAppSineTemplateSettings(nullptr);
        wk::ModalAnswers::Get().Clear();
    }
    // Copies the keys as position and stored value, so that a later comparison is exact and does
    // not follow further edits.
    std::vector<std::pair<double, double>> Keys() {
        std::vector<std::pair<double, double>> out;
        CKeyView k(level);
        for (int i = 0; i < k.Count(); ++i)
            out.emplace_back(k.Position(i), k.StoredValue(i));
        return out;
    }

    wk::test::Harness h;
    objtest::CTestContainer container;
    objtest::CTestDrawable* object = nullptr;
    CParameterComplexDouble* level = nullptr;
    wk::Wnd panel;
    Host host;
    CParameterSettings page;
};

TEST_F(KeyTemplateDialogs, SinusoidAnsweredSpansTheLevelsOncePerSecondAndIsStored) {
    const int undo = container.GetUndoCount();
    // Queued before the call, because the dialog is modal and ApplyKeyTemplate does not return
    // until it has been answered.
    wk::ModalAnswers::Get().QueueModal("CParamTemplateSettings", wk::IDOK,
                                       R"({"min": 20, "max": 80, "frequency": 4})");
    ASSERT_TRUE(page.ApplyKeyTemplate(22407, true)); // "Sinusoid"
    EXPECT_EQ(container.GetUndoCount(), undo + 1);
    const auto keys = Keys();
    ASSERT_GT(keys.size(), 3u);
    // The start values lie far outside 0 to 100, so the first key replaces both.
    double lo = 1e9, hi = -1e9;
    for (const auto& [pos, v] : keys)
        lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_NEAR(lo, 20, 1e-6);
    EXPECT_NEAR(hi, 80, 1e-6);
    // Four periods over the owner: every key repeats a quarter later.
    for (const auto& [pos, v] : keys)
        for (const auto& [pos2, v2] : keys)
            if (std::abs(pos2 - pos - 0.25) < 1e-9) {
                // With frequency 4 a period is 1 / 4 = 0.25 of the owner, so a key at 0.1 is held
                // against one at 0.35. Keys in the last quarter have no partner and are passed
                // over.
                EXPECT_NEAR(v2, v, 1e-6) << pos;
            }
    ASSERT_NE(level->GetStoredTemplateSettings(), nullptr);
    EXPECT_EQ(level->GetStoredTemplateSettings()->Num, 6);
    EXPECT_EQ(level->GetStoredTemplateSettings()->MaxValue, 80);
    // Reopened, the dialog starts from the stored record.
    wk::ModalAnswers::Get().QueueModal("CParamTemplateSettings", wk::IDCANCEL, "");
    // Built directly with template number 6, the number found in the stored record above.
    CParamTemplateSettings d(page, 6);
    ParamTemplateSettings shown;
    h.OnModal<CParamTemplateSettings>([&](CParamTemplateSettings& dlg) {
        // Read before EndDialog, while the controls still exist.
        shown = dlg.ReadControls();
        dlg.EndDialog(wk::IDCANCEL);
    });
    // Drops the queued Cancel, which leaves the handler above to read the controls and end the
    // dialog.
    wk::ModalAnswers::Get().Clear();
    d.DoModal();
    EXPECT_EQ(shown.MinValue, 20);
    EXPECT_EQ(shown.Frequency, 4);
}

TEST_F(KeyTemplateDialogs, OkWithDefaultsStoresNothingAndCancelRestoresEveryKey) {
    wk::ModalAnswers::Get().QueueModal("CParamTemplateSettings", wk::IDOK, "");
    ASSERT_TRUE(page.ApplyKeyTemplate(22402, true)); // "ZigZag 1" with its defaults
    EXPECT_EQ(level->GetStoredTemplateSettings(), nullptr);
    // Taken after the first template was applied, so Cancel has to bring back that template's keys
    // and not the three from SetUp.
    const auto before = Keys();
    // Several live previews, then Cancel: the keys as they were, point by point.
    wk::ModalAnswers::Get().Clear();
    h.OnModal<CParamTemplateSettings>([&](CParamTemplateSettings& dlg) {
        // Two previews follow each other, so the keys must return to their state before the dialog
        // and not to the state before the last preview.
        dlg.OnAutomationAnswer(R"({"frequency": 7})");
        dlg.OnAutomationAnswer(R"({"min": 50, "phase": 90})");
        // Shows that the previews did reach the parameter; without this the final comparison would
        // also pass if nothing had ever changed.
        EXPECT_NE(Keys(), before);
        dlg.EndDialog(wk::IDCANCEL);
    });
    EXPECT_FALSE(page.ApplyKeyTemplate(22403, true));
    EXPECT_EQ(Keys(), before);
}

TEST_F(KeyTemplateDialogs, FadingSineResetsARecordThatNoLongerFitsAndKeepsTheAppRecord) {
    FadingSineSettings stale;
    InitFadingSineSettings(&stale);
    stale.HasValues = 1;
    stale.MinValue = -50; // below the parameter's range
    stale.MaxValue = 300;
    // Differs from the 1337 expected below, which shows that the record is replaced as a whole and
    // its limits are not merely clamped to 0 and 100.
    stale.Seed = 99;
    level->SetFadingSineSettings(stale);
    FadingSineSettings shown;
    h.OnModal<CSineTemplateSettings>([&](CSineTemplateSettings& dlg) {
        // Captured before the frequency is answered, so it holds what the dialog opened with.
        shown = dlg.ReadControls();
        dlg.OnAutomationAnswer(R"({"frequency": 2})");
        dlg.OnOK();
    });
    ASSERT_TRUE(page.ApplyKeyTemplate(22409, true));
    EXPECT_EQ(shown.MinValue, 0);
    EXPECT_EQ(shown.MaxValue, 100);
    EXPECT_EQ(shown.StartValue, 100);
    EXPECT_EQ(shown.EndValue, 0);
    EXPECT_EQ(shown.Seed, 1337u);
    EXPECT_GT(Keys().size(), 3u);
    ASSERT_NE(level->GetFadingSineSettings(), nullptr);
    EXPECT_EQ(level->GetFadingSineSettings()->Frequency, 2);
    // OK has to reach three places: the parameter's record, the application's sine record and the
    // saved frequency.
    ASSERT_NE(GetAppSineTemplateSettings(), nullptr);
    EXPECT_EQ(settings::GetAppParams().FadeSinFreq, 2);
}

} // namespace
} // namespace qc::ui
