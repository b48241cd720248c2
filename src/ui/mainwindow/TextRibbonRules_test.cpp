// The ribbon's window-free text rules: typed values, point sizes, the toggle rules, the switch
// rule, the slider labels and the recent-font list.

#include <gtest/gtest.h>

#include "ui/mainwindow/TextRibbonRules.h"

namespace qc::ui::textrules {
namespace {

TEST(TextRibbonRules, IntegerConversions) {
    struct Case {
        const char* text;
        std::int32_t leading, shell;
    } cases[] = {
        {"12", 12, 12},
        {"  -7px", -7, 0}, // the shell's conversion takes no leading blanks
        {"-7px", -7, -7},
        {"+3", 3, 3},
        {"abc", 0, 0},
        {"", 0, 0},
        {"12,5", 12, 12},
        {"99999999999", 2147483647, 2147483647},
        {"-99999999999", -2147483647 - 1, -2147483647 - 1},
        {"2147483648", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLeadingInt(c.text), c.leading) << c.text;
        EXPECT_EQ(ParseShellInt(c.text), c.shell) << c.text;
    }
    EXPECT_EQ(ParseEditValue(" 1500 px ", {"px"}), 1500);
    EXPECT_EQ(ParseEditValue("1 5 0 %", {"%"}), 1);
    EXPECT_EQ(ParseEditValue("p1x5", {"px"}), 0);
}

TEST(TextRibbonRules, PointSizes) {
    struct Case {
        const char* text;
        double points;
    } cases[] = {{"0 pt", 1},      {"abc", 1},     {"12,5", 12}, {"12.5 pt", 12.5}, {"-3", 1},
                 {"20000", 10000}, {" 36pt ", 36}, {"1e999", 1}, {"+8.25", 8.25},   {"ptpt 9", 9}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParsePointSize(c.text), c.points) << c.text;
    EXPECT_EQ(PointsToPixels(12.5, 96), 17);
    EXPECT_EQ(PointsToPixels(24, 96), 32);
    EXPECT_EQ(PointsToPixels(10000, 96), 13333);

    struct Shown {
        std::int32_t pixels;
        int dpi;
        const char* text;
    } shown[] = {{48, 288, "12 pt"}, {49, 288, "12.25 pt"}, {50, 288, "12.5 pt"},
                 {48, 96, "36 pt"},  {32, 96, "24 pt"},     {17, 96, "12.75 pt"}};
    for (const Shown& s : shown)
        EXPECT_EQ(PointSizeText(s.pixels, s.dpi), s.text) << s.pixels << " at " << s.dpi;
}

TEST(TextRibbonRules, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDivRound(5, 1, 2), 3);
    EXPECT_EQ(MulDivRound(-5, 1, 2), -3);
    EXPECT_EQ(MulDivRound(7, 3, -2), -11);
    EXPECT_EQ(MulDivRound(2147483647, 7200, 96), 161061273525);
    EXPECT_EQ(MulDivRound(1, 1, 0), 0);
}

TEST(TextRibbonRules, ToggleRules) {
    // Rule A: differing values give the first target's; equal ones toggle between 0 and on.
    EXPECT_EQ(ToggleRuleA({{0, false}, {200, false}}, 200), 0);
    EXPECT_EQ(ToggleRuleA({{0, false}, {0, false}}, 200), 200);
    EXPECT_EQ(ToggleRuleA({{200, false}, {200, false}}, 200), 0);
    EXPECT_EQ(ToggleRuleA({{100, true}}, 200), 100);
    EXPECT_EQ(ToggleRuleA({{0, false}, {0, false}}, -20), -20);
    // Only the targets up to the first difference count: a mixed one after it does not.
    EXPECT_EQ(ToggleRuleA({{50, false}, {60, false}, {60, true}}, 200), 50);

    // Rule B: the last target mixed, or none on, switches on.
    EXPECT_TRUE(ToggleRuleB({{1, false}, {0, true}}));
    EXPECT_FALSE(ToggleRuleB({{1, false}, {1, false}}));
    EXPECT_TRUE(ToggleRuleB({{0, false}, {0, false}}));
    EXPECT_FALSE(ToggleRuleB({{0, true}, {1, false}})); // only the last one's mixed flag counts

    // Rule C per target.
    EXPECT_EQ(ToggleRuleC(true, 1, false), 0);
    EXPECT_EQ(ToggleRuleC(true, 0, false), 1);
    EXPECT_EQ(ToggleRuleC(true, 1, true), 1);
    EXPECT_EQ(ToggleRuleC(false, -1, false), 0);
    EXPECT_EQ(ToggleRuleC(false, 1, false), -1);

    // Rule D: the opposite of the last.
    EXPECT_FALSE(ToggleRuleD({false, true}));
    EXPECT_TRUE(ToggleRuleD({true, false}));

    EXPECT_TRUE(SwitchRule({0, 1}));
    EXPECT_FALSE(SwitchRule({1, 1}));
    EXPECT_TRUE(SwitchRule({0, 0}));
}

TEST(TextRibbonRules, LabelsPresetsAndAlignment) {
    EXPECT_EQ(WeightLabel("Weight", 600), "Weight: 50%");
    EXPECT_EQ(WeightLabel("Weight", 0), "Weight: -100%");
    EXPECT_EQ(WeightLabel("Weight", 401), "Weight: 0%"); // truncated toward zero
    EXPECT_EQ(AngleLabel("Angle", 160), "Angle: 30\u00BA");
    EXPECT_EQ(AngleLabel("Angle", 99), "Angle: 0\u00BA");
    EXPECT_EQ(OpacityLabel("Opacity", 128), "Opacity: 50%");

    std::int32_t v = 1;
    EXPECT_TRUE(FauxBoldPreset(35634, v));
    EXPECT_EQ(v, -400);
    EXPECT_TRUE(FauxBoldPreset(35640, v));
    EXPECT_EQ(v, 200);
    EXPECT_FALSE(FauxBoldPreset(35633, v));
    EXPECT_TRUE(FauxItalicPreset(35652, v));
    EXPECT_EQ(v, -60);

    EXPECT_EQ(AlignmentOfButton(28030), 2);
    EXPECT_EQ(AlignmentOfButton(28034), 4);
    EXPECT_EQ(VerticalAlignmentOfButton(28041), 22);
    EXPECT_EQ(AlignmentCheck(28028, 1, true), 2);
    EXPECT_EQ(AlignmentCheck(28031, 5, true), 1);
    EXPECT_EQ(AlignmentCheck(28030, 1, false), 0);
}

TEST(TextRibbonRules, RecentNames) {
    std::vector<std::string> list{"Times New Roman", "Tahoma", "Arial"};
    AddRecentName(list, "DejaVu Sans");
    EXPECT_EQ(list, (std::vector<std::string>{"Tahoma", "Arial", "DejaVu Sans"}));
    AddRecentName(list, "Tahoma");
    EXPECT_EQ(list, (std::vector<std::string>{"Arial", "DejaVu Sans", "Tahoma"}));
}

} // namespace
} // namespace qc::ui::textrules
