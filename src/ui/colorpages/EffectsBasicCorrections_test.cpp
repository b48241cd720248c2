// The basic corrections page on the headless backend with drawable objects in a container that
// counts its undo snapshots.
#include "ui/colorpages/EffectsBasicCorrections.h"

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/sprite/SpriteObject.h"
#include "platform/window/headless/Harness.h"
#include "ui/colorpages/ColorPagesTestSupport.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using objtest::CTestDrawable;

// Two drawables sit in one counting container, so a test can look at the stored levels, the shown
// text and the undo captions of the same action. Only object is selected at the start; other
// serves as a group member or as the object that is not shown.
class BasicCorrections : public ::testing::Test {
protected:
    void SetUp() override {
        object = new CTestDrawable();
        other = new CTestDrawable();
        container.AddTop(object);
        container.AddTop(other);
        ASSERT_TRUE(object->GetBaseEffectsParams());
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 600, 700}, nullptr, 0));
        ASSERT_TRUE(page.Create(IDD_BASIC_CORRECTIONS, &panel));
        page.ShowWindow(wk::SW_SHOW);
        page.m_NotifyGradingPane = [this](CBaseObject*) { ++paneNotices; };
        page.m_RedrawObjectView = [this](CBaseObject*) { ++redraws; };
        page.SetObject(object);
    }
    // A test's edit group is a vector local to its body and is gone by now, so the object must let
    // go of it before the container is destroyed.
    void TearDown() override {
        page.SetObject(nullptr);
        object->SetEditGroup(nullptr);
    }
    int Level(CBaseObject* o, const char* key) { return o->GetBaseEffectsParams()->GetLevel(key); }
    // Packs the scroll code into the low word and the position into the high word, as WM_HSCROLL
    // carries them. A negative position goes through a signed 16-bit value: -200 travels as 65336
    // and has to be read back as signed.
    void Scroll(int row, UINT code, int pos = 0) {
        page.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(code, std::uint16_t(std::int16_t(pos))),
                         LPARAM(page.GetRow(row).slider.m_hWnd));
    }
    void Type(int row, const char* text) { page.GetRow(row).edit.SetWindowText(text); }
    // The command goes straight to the page and not to the button. A check box is therefore not
    // toggled by the click itself, and a mark found afterwards was set by the page.
    void Click(UINT id) {
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                         LPARAM(page.GetDlgItemHwnd(id)));
    }
    std::string Text(UINT id) { return page.GetDlgItem(id)->GetWindowText(); }
    bool Enabled(UINT id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

    // Members are destroyed in reverse order: the page goes before its parent panel, both before
    // the container, and the harness, which the windows run on, goes last.
    wk::test::Harness h;
    splinetest::CountingContainer container;
    CTestDrawable* object = nullptr;
    CTestDrawable* other = nullptr;
    pagetest::Panel panel;
    CEffectsBasicCorrections page;
    int paneNotices = 0, redraws = 0;
};

// Angles are hundredths of a degree, and a turn is reduced by a remainder that keeps the
// dividend's sign: 0 - 9000 stays -9000 and is not shown as 270 degrees, while -27000 - 9000 =
// -36000 and 27000 + 9000 = 36000 both give 0.
TEST_F(BasicCorrections, RotateButtonsWrapTheAngleWithTheSignOfTheDividend) {
    struct Case {
        int start;
        UINT button;
        int expected;
        const char* text;
    } cases[] = {
        {0, 2270, -9000, "-90.00 \xC2\xB0"},
        {-27000, 2270, 0, "0.00 \xC2\xB0"},
        {27000, 2271, 0, "0.00 \xC2\xB0"},
        {9000, 2271, 18000, "180.00 \xC2\xB0"},
    };
    for (const Case& c : cases) {
        object->GetBaseEffectsParams()->SetRotateAngle100(c.start);
        page.SetObject(nullptr);
        page.SetObject(object);
        container.snapshots.clear();
        Click(c.button);
        EXPECT_EQ(object->GetBaseEffectsParams()->GetRotateAngle100(), c.expected) << c.start;
        EXPECT_EQ(Text(2246), c.text);
        EXPECT_EQ(container.snapshots.size(), 1u);
    }
    // Reset records a step only when an angle is set.
    container.snapshots.clear();
    Click(2266);
    EXPECT_EQ(object->GetBaseEffectsParams()->GetRotateAngle100(), 0);
    Click(2266);
    EXPECT_EQ(container.snapshots, (std::vector<std::string>{"Undo reset angle"}));
}

TEST_F(BasicCorrections, ADragIsOneUndoStepAndEndScrollStartsANewOne) {
    // Forty tracking messages arrive without an end of scroll between them, so only the first,
    // which moves 0 to 1, takes a snapshot.
    for (int pos = 1; pos <= 40; ++pos)
        Scroll(0, wk::SB_THUMBTRACK, pos);
    EXPECT_EQ(Level(object, "BrightnessLevel"), 40);
    EXPECT_EQ(Text(2358), "40");
    EXPECT_EQ(page.GetRow(0).slider.GetScrollPos(), 40);
    EXPECT_EQ(container.snapshots, (std::vector<std::string>{"Undo change effect parameter"}));
    Scroll(0, wk::SB_ENDSCROLL);
    // After the end of the drag the line and page steps each lower the level by one, 40 to 39 to
    // 38, and share the second snapshot because no end of scroll separates them.
    Scroll(0, wk::SB_LINELEFT);
    Scroll(0, wk::SB_PAGELEFT);
    EXPECT_EQ(Level(object, "BrightnessLevel"), 38);
    EXPECT_EQ(container.snapshots.size(), 2u);
    // A position that changes nothing records nothing, even after the end of a drag.
    Scroll(0, wk::SB_ENDSCROLL);
    Scroll(0, wk::SB_THUMBTRACK, 38);
    EXPECT_EQ(container.snapshots.size(), 2u);
    // Negative positions and the ends.
    Scroll(3, wk::SB_THUMBTRACK, -200);
    EXPECT_EQ(Level(object, "RedLevel"), -200);
    Scroll(3, wk::SB_TOP);
    EXPECT_EQ(Level(object, "RedLevel"), -255);
    Scroll(3, wk::SB_LINELEFT);
    EXPECT_EQ(Level(object, "RedLevel"), -255);
}

// Tint is kept in hundredths, so 1.5 is stored as 150 and -250 is held at -10000, shown as -100.
// Text that is no number reads as 0, which for saturation differs from its neutral 100 and so
// still costs a step.
TEST_F(BasicCorrections, TypingIsOneStepPerFocusPeriodAndIsClampedAndFormatted) {
    struct Case {
        int row;
        const char* typed;
        const char* key;
        int stored;
        const char* shown;
    } cases[] = {
        {7, "1.5", "TintLevel", 150, "1.5"},      {7, "2.00", "TintLevel", 200, "2"},
        {7, "-250", "TintLevel", -10000, "-100"}, {0, "900", "BrightnessLevel", 255, "255"},
        {8, "abc", "SaturationLevel", 0, "0"},    {10, "12", "BlurLevel", 12, "12"},
    };
    for (const Case& c : cases) {
        Type(c.row, c.typed);
        EXPECT_EQ(Level(object, c.key), c.stored) << c.typed;
        EXPECT_EQ(page.GetRow(c.row).edit.GetWindowText(), c.shown) << c.typed;
    }
    // Tint, brightness, saturation and blur: one step each, the tint row's three typings one.
    EXPECT_EQ(container.snapshots.size(), 4u);
    // Leaving and coming back to the field starts a new step.
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2372, wk::EN_KILLFOCUS),
                     LPARAM(page.GetRow(7).edit.m_hWnd));
    Type(7, "3");
    EXPECT_EQ(container.snapshots.size(), 5u);
    Type(7, "3");
    EXPECT_EQ(container.snapshots.size(), 5u);
}

// Rewriting a half-typed number would make some values impossible to enter: -1. or -1.0 turned
// into -1 would lose the point before the 5 of -1.05 arrives. The real focus matters here, unlike
// in the tests that use Type.
TEST_F(BasicCorrections, KeysTypedInTheFocusedFieldAreNotRewrittenUntilTheFocusLeaves) {
    CSlideredSpinEdit& tint = page.GetRow(7).edit;
    tint.SetFocus();
    for (const char* typed : {"-", "-1", "-1.", "-1.0", "-1.05"}) {
        tint.SetWindowText(typed);
        EXPECT_EQ(tint.GetWindowText(), typed);
    }
    EXPECT_EQ(Level(object, "TintLevel"), -105);
    tint.SetWindowText("-250"); // beyond the range: the end is shown at once
    EXPECT_EQ(tint.GetWindowText(), "-100");
    tint.SetWindowText("2.50");
    page.GetRow(0).edit.SetFocus();
    EXPECT_EQ(tint.GetWindowText(), "2.5");
    EXPECT_EQ(Level(object, "TintLevel"), 250);
}

TEST_F(BasicCorrections, ResetsNotifyThePaneExceptSharpenAndBlur) {
    Type(9, "50");
    Type(0, "20");
    paneNotices = 0;
    container.snapshots.clear();
    Click(2268); // Sharpen
    EXPECT_EQ(Level(object, "SharpenLevel"), 0);
    EXPECT_EQ(paneNotices, 0);
    Click(2259); // Brightness
    EXPECT_EQ(Level(object, "BrightnessLevel"), 0);
    EXPECT_EQ(paneNotices, 1);
    EXPECT_EQ(container.snapshots, (std::vector<std::string>{"Undo reset effect parameter",
                                                             "Undo reset effect parameter"}));
    // A reset of a neutral row records nothing but still redraws.
    const int before = redraws;
    Click(2265); // Saturation, already 100
    EXPECT_EQ(container.snapshots.size(), 2u);
    EXPECT_EQ(redraws, before + 1);
}

// The group names other twice, and the single invalidation expected below shows that a duplicate
// is visited once.
TEST_F(BasicCorrections, EveryChangeReachesEachGroupMemberOnceAndInvalidatesIt) {
    std::vector<CBaseObject*> group{object, other, other};
    object->SetEditGroup(&group);
    page.SetObject(nullptr);
    page.SetObject(object);
    other->InvalidateCalls = 0;
    Type(1, "30");
    EXPECT_EQ(Level(other, "ContrastLevel"), 30);
    EXPECT_EQ(other->InvalidateCalls, 1);
    Click(2020);
    EXPECT_TRUE(other->GetBaseEffectsParams()->GetFlipVertical());
    EXPECT_TRUE(object->GetBaseEffectsParams()->GetFlipVertical());
    EXPECT_EQ(page.GetDlgItem(2020)->SendMessage(wk::BM_GETCHECK, 0, 0), 1);
    // A value the object already has but a member lacks still changes the member.
    other->GetBaseEffectsParams()->SetLevel("ContrastLevel", 0);
    container.snapshots.clear();
    // The first typing used up this row's undo step. The focus notice opens a new one, without
    // which the change to other would be stored but no snapshot counted.
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2359, wk::EN_SETFOCUS),
                     LPARAM(page.GetRow(1).edit.m_hWnd));
    Type(1, "30");
    EXPECT_EQ(Level(other, "ContrastLevel"), 30);
    EXPECT_EQ(container.snapshots.size(), 1u);
    // A member that goes away leaves the page working on the rest.
    group.assign({object});
    Type(1, "31");
    EXPECT_EQ(Level(object, "ContrastLevel"), 31);
}

TEST_F(BasicCorrections, ObjectsTheEditCannotTakeDisableThePage) {
    // An effect without base parameters in the group refuses the object.
    auto* effect = new objtest::CTestFadeOut();
    container.AddTop(effect);
    std::vector<CBaseObject*> group{object, effect};
    object->SetEditGroup(&group);
    page.SetObject(nullptr);
    page.SetObject(object);
    EXPECT_EQ(page.GetObject(), nullptr);
    EXPECT_FALSE(Enabled(2358));
    EXPECT_FALSE(Enabled(2246));
    // The text is set even though the field is disabled, which shows that without an object a
    // change notice stores nothing.
    Type(0, "10");
    EXPECT_EQ(Level(object, "BrightnessLevel"), 0);
    object->SetEditGroup(nullptr);
    page.SetObject(effect);
    EXPECT_EQ(page.GetObject(), nullptr);
}

// Locked rows differ from a refusal: the sprite stays the page's object while its corrections and
// flips are greyed. The angle field is not part of the lock and follows CanRotate.
TEST_F(BasicCorrections, ASpriteWithItsOwnImageIsShownWithItsRowsLocked) {
    auto* sprite = new CSpriteObject();
    container.AddTop(sprite);
    sprite->GetSettings().UseAsContainer = kSpriteImageMode;
    ASSERT_FALSE(sprite->DrawsChildrenDirectly());
    page.SetObject(sprite);
    EXPECT_EQ(page.GetObject(), sprite);
    EXPECT_TRUE(page.RowsLocked());
    EXPECT_FALSE(Enabled(2358));
    EXPECT_FALSE(Enabled(2316));
    EXPECT_FALSE(Enabled(2020));
    EXPECT_TRUE(Enabled(2246) == sprite->CanRotate());
}

// A colour grading effect's stand-in: a drawable of that class.
struct GradingEffectDouble : CTestDrawable {
    GradingEffectDouble() { SetClassId(kClassColorGrading); }
};

TEST_F(BasicCorrections, AColourGradingEffectHasNoSharpenBlurAngleOrFlips) {
    auto* grading = new GradingEffectDouble();
    container.AddTop(grading);
    page.SetObject(grading);
    ASSERT_EQ(page.GetObject(), grading);
    for (UINT id :
         {2322u, 2370u, 2268u, 2323u, 2371u, 2269u, 2246u, 2270u, 2271u, 2266u, 2020u, 2240u})
        EXPECT_FALSE(Enabled(id)) << id;
    for (UINT id : {2316u, 2358u, 2259u, 2327u})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(BasicCorrections, MoveToGradingActsOnlyOnCorrectedObjects) {
    int moved = 0;
    page.m_MoveToGrading = [&](CBaseObject*) { ++moved; };
    // With each correction at its neutral value there is nothing to move, so the click stops
    // before the callback; the -20 typed next lets it through.
    Click(1271);
    EXPECT_EQ(moved, 0);
    Type(6, "-20");
    Click(1271);
    EXPECT_EQ(moved, 1);
}

TEST_F(BasicCorrections, TheHiddenLutListIsRefreshedForEveryObject) {
    const int before = page.m_nLutRefreshes;
    page.SetObject(other);
    page.SetObject(object);
    EXPECT_EQ(page.m_nLutRefreshes, before + 2);
    EXPECT_FALSE(page.GetDlgItem(2249)->IsWindowVisible());
    // The button's visibility proves that the page itself is shown, so the LUT control above is
    // hidden in its own right and not through its parent.
    EXPECT_TRUE(page.GetDlgItem(1271)->IsWindowVisible());
}

TEST_F(BasicCorrections, RefreshesFromElsewhereShowTheValuesWithoutASecondStep) {
    object->SetRotateAngle(45);
    // Showing the new angle sets the field's text, which could look like typing; passing false
    // must keep it from taking a snapshot.
    page.UpdateAngle(object, false);
    EXPECT_EQ(Text(2246), "45.00 \xC2\xB0");
    EXPECT_TRUE(container.snapshots.empty());
    object->GetBaseEffectsParams()->SetFlips(true, false);
    page.UpdateFlips(object);
    EXPECT_EQ(page.GetDlgItem(2240)->SendMessage(wk::BM_GETCHECK, 0, 0), 1);
    page.UpdateFlips(other); // another object's flips are not shown
    EXPECT_EQ(page.GetDlgItem(2240)->SendMessage(wk::BM_GETCHECK, 0, 0), 1);
}

} // namespace
} // namespace qc::ui
