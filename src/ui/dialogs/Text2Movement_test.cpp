// The text conversion settings dialog answered through queued answers: the record read back from
// its controls with each kind's rules, the caption per kind, "Move to sprite" and Cancel.
#include "ui/dialogs/Text2Movement.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// Keeps the caption the dialog showed when the answer came.
class CaptionText2Movement : public CText2Movement {
public:
    std::string caption;
    void OnAutomationAnswer(const std::string& json) override {
        caption = GetWindowText();
        CText2Movement::OnAutomationAnswer(json);
    }
};

struct Text2MovementDialog : ::testing::Test {
    wk::test::Harness h;
    void TearDown() override { wk::ModalAnswers::Get().Clear(); }
    // Runs a dialog of the kind over a source of 3000 ms answered with the result and values.
    CText2MovementSettings Run(int mode, const std::string& json, bool* ok = nullptr,
                               std::string* caption = nullptr,
                               const CText2MovementSettings* preset = nullptr,
                               int result = wk::IDOK) {
        // An answer goes to the dialog's own class.
        wk::ModalAnswers::Get().QueueModal(caption ? "CaptionText2Movement" : "CText2Movement",
                                           result, json);
        CaptionText2Movement captioned;
        CText2Movement plain;
        CText2Movement& d = caption ? captioned : plain;
        d.Prepare({}, mode, 75, 3000, preset);
        const bool accepted = d.Run();
        if (ok)
            *ok = accepted;
        if (caption)
            *caption = captioned.caption;
        return d.GetSettings();
    }
};

TEST_F(Text2MovementDialog, AnsweredRecordsFollowEachKindsRules) {
    struct Case {
        int mode;
        const char* json;
        int split, fadeInType, fadeOutType, firstTime, secondTime, overlap1, effectIn, forwardIn,
            effectId;
        const char* fadeInTemplate;
    };
    const Case cases[] = {
        // Free shapes by words appearing one by one reversed with an overlap and a template.
        {0,
         R"({"TextConvertSplitMode":2,"TextConvertFadeinType":1,"TextConvertFadeinSplitFw":0,
             "TextConvertFadeinSplit":1200,"TextConvertOverlapFadein":-40,
             "TextConvertFadeinEffectDur":300,"TextConvertFadeinUID":"<fade & \"in\">"})",
         2, 1, 0, 1200, 0, -40, 300, 0, -1, "<fade & \"in\">"},
        // No split: the template cannot play on parts.
        {0, R"({"TextConvertSplitMode":0,"TextConvertFadeinType":1,"TextConvertFadeinSplit":500,
                "TextConvertFadeinEffectDur":300,"TextConvertFadeinUID":"t"})",
         0, 1, 0, 500, 0, 0, 300, 1, -1, ""},
        // Curve lines: always per character, no templates, the effect length their own.
        {1, R"({"TextConvertLineType":2,"TextConvertFadeinType":2,"TextConvertFadeinSplit":800,
                "TextConvertFadeinEffectDur":250,"TextConvertFadeinUID":"t"})",
         1, 2, 0, 800, 0, 0, 250, 1, -1, ""},
        // Tracking points: a fade-in order leaves no fade-out order; the light is kept.
        {2, R"({"TextConvertFadeinType":1,"TextConvertFadeoutType":2,"TextConvertFadeoutSplit":900,
                "TextConvertFadeinSplit":700,"TextConvertEffectID":1701})",
         1, 1, 0, 700, 900, 0, 0, 1, 1701, ""},
        // Text blocks: the split list starts at characters.
        {3, R"({"TextConvertSplitMode":3,"TextConvertFadeoutType":1,"TextConvertFadeoutSplit":600,
                "TextConvertOverlapFadein":100})",
         3, 0, 1, 0, 600, 0, 0, 1, -1, ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const CText2MovementSettings s = Run(c.mode, c.json, &ok);
        EXPECT_TRUE(ok) << c.mode;
        EXPECT_EQ(s.Mode, c.mode);
        EXPECT_EQ(s.TextBlocks, c.split) << c.mode;
        EXPECT_EQ(s.OwnFirstTime, c.fadeInType) << c.mode;
        EXPECT_EQ(s.OwnSecondTime, c.fadeOutType) << c.mode;
        EXPECT_EQ(s.FirstTime, c.firstTime) << c.mode;
        EXPECT_EQ(s.SecondTime, c.secondTime) << c.mode;
        EXPECT_EQ(s.StartOffset1, c.overlap1) << c.mode << " (an overlap needs an order)";
        EXPECT_EQ(s.FadeInDuration, c.effectIn) << c.mode;
        EXPECT_EQ(s.Value1, c.forwardIn) << c.mode;
        EXPECT_EQ(s.Value3, c.effectId) << c.mode;
        EXPECT_EQ(s.FadeInTemplate, c.fadeInTemplate) << c.mode;
        EXPECT_EQ(s.AddSprite, 0);
    }
}

TEST_F(Text2MovementDialog, CaptionSpriteAndCancel) {
    const char* const kinds[] = {"Free shape", "CurveLine", "TrackingPoint", "Text"};
    for (int mode = 0; mode < 4; ++mode) {
        std::string caption;
        Run(mode, "{}", nullptr, &caption);
        EXPECT_EQ(caption, std::string("Text conversion settings: ") + kinds[mode] + " mode");
    }
    // "Move to sprite" accepts with the sprite switch; the hide switch comes from its check box.
    bool ok = false;
    CText2MovementSettings s = Run(0, R"({"MoveToSprite":1,"TextConvertHideText":1})", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.AddSprite, 1);
    EXPECT_EQ(s.Switch1, 1);
    // A preset record shows in the controls and comes back unchanged by an empty answer; "None"
    // as the fade-in leaves no fade-in span.
    CText2MovementSettings preset;
    preset.TextBlocks = 1;
    preset.OwnSecondTime = 1;
    preset.SecondTime = 1500;
    preset.StartOffset2 = 60;
    s = Run(0, "{}", &ok, nullptr, &preset);
    EXPECT_EQ(s.TextBlocks, 1);
    EXPECT_EQ(s.OwnFirstTime, 0);
    EXPECT_EQ(s.FirstTime, 0);
    EXPECT_EQ(s.OwnSecondTime, 1);
    EXPECT_EQ(s.SecondTime, 1500);
    EXPECT_EQ(s.StartOffset2, 60);
    // Cancel.
    s = Run(0, R"({"TextConvertSplitMode":2})", &ok, nullptr, &preset, wk::IDCANCEL);
    EXPECT_FALSE(ok);
}

TEST_F(Text2MovementDialog, DefaultSpanIsAThirdOfTheSourceAtMostTheSetting) {
    CText2Movement d;
    d.Prepare({}, 0, 75, 3000, nullptr);
    EXPECT_EQ(d.GetDefaultFirstTime(), 1000);
    d.Prepare({}, 0, 10, 400, nullptr);
    EXPECT_EQ(d.GetDefaultFirstTime(), 133);
    d.Prepare({}, 0, 0, -1, nullptr);
    EXPECT_EQ(d.GetDefaultSecondTime(), 1);
}

} // namespace
} // namespace qc::ui
