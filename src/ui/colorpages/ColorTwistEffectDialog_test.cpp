// The colour twist page on the headless backend, with a recording pane double on its signal.
#include "ui/colorpages/ColorTwistEffectDialog.h"

#include <gtest/gtest.h>

#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"
#include "ui/colorpages/ColorPagesTestSupport.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using objtest::CTestDrawable;

// Two drawables share an edit group, and only the first is ever selected; whatever reaches the
// second came through the group. The template list, its saving and the message boxes are replaced
// by members that the tests set and read.
class Twist : public ::testing::Test {
protected:
    void SetUp() override {
        object = new CTestDrawable();
        other = new CTestDrawable();
        container.AddTop(object);
        container.AddTop(other);
        group = {object, other};
        // The object gets a pointer to the fixture's vector, which is why TearDown has to detach
        // it.
        object->SetEditGroup(&group);
        // The pane double: gives the object, records undo captions and refreshes.
        signal.connect([this](double* a, int code) {
            // The argument means something different for each code: a place for the object
            // pointer, a caption, nothing, or a double.
            if (code == kPaneGetObject)
                *reinterpret_cast<CBaseObject**>(a) = selected;
            else if (code == kPaneUndoStep)
                undo.push_back(reinterpret_cast<const char*>(a));
            else if (code == kPaneTwistChanged)
                ++changes;
            else if (code == kPaneRefreshPage) {
                EXPECT_EQ(*a, 2.0);
            }
        });
        // The signal and the list are set before Create, since OnInitDialog already reads the list
        // to fill the box.
        page.SetEventHub(&signal);
        // In flat slots the red row holds 1200 at 10 and 5000 at 11, the two values that differ
        // from the identity.
        templates = {{"Warm", {{{1000, 0, 0, 0}, {0, 1000, 0, 0}, {0, 0, 1200, 5000}}}}};
        page.SetTemplates(&templates, [this] {
            ++saves;
            return saveWorks;
        });
        page.m_ShowMessage = [this](UINT id, DWORD, const std::string& name) -> INT_PTR {
            messages.push_back(id);
            names.push_back(name);
            return answer;
        };
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 800, 500}, nullptr, 0));
        ASSERT_TRUE(page.Create(IDD_COLOR_TWIST, &panel));
        page.ShowWindow(wk::SW_SHOW);
        // Nothing is selected yet, so this returns early and the fields keep the identity set by
        // OnInitDialog.
        page.LoadTwistFromObject();
    }
    // The vector is destroyed before the container, so the object must let go of it first.
    void TearDown() override { object->SetEditGroup(nullptr); }
    const CBaseEffectsParams::Coeffs& Coeffs(CBaseObject* o) {
        return o->GetBaseEffectsParams()->GetColorCoeffs();
    }
    // Setting the text raises the same change message as typing, so OnEditChange runs.
    void Type(int i, const char* text) { page.GetEdit(i).SetWindowText(text); }
    void Click(UINT id) {
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                         LPARAM(page.GetDlgItemHwnd(id)));
    }
    // The literal is the id of the template box, whose name is local to the page's source file.
    wk::ComboBox& Box() { return *static_cast<wk::ComboBox*>(page.GetDlgItem(2505)); }

    wk::test::Harness h;
    splinetest::CountingContainer container;
    CTestDrawable* object = nullptr;
    CTestDrawable* other = nullptr;
    std::vector<CBaseObject*> group;
    CBaseObject* selected = nullptr;
    ColorPageSignal signal;
    // Declared before the page, so the page is destroyed first and its parent after it.
    pagetest::Panel panel;
    CColorTwistEffectDialog page;
    CColorTwistEffectDialog::Templates templates;
    std::vector<std::string> undo;
    std::vector<UINT> messages;
    std::vector<std::string> names;
    INT_PTR answer = wk::IDYES;
    int changes = 0, saves = 0;
    bool saveWorks = true;
};

// The edits of field 0 fall at 0, 200 and 701 ms. The second is within 500 ms of the first and
// shares its step; the third comes 501 ms after the second and starts another.
TEST_F(Twist, TypingIsOneUndoStepPerEditAndPause) {
    selected = object;
    Type(0, "1.1");
    h.Advance(200);
    Type(0, "1.2");
    EXPECT_EQ(undo.size(), 1u);
    h.Advance(501);
    Type(0, "1.3");
    EXPECT_EQ(undo.size(), 2u);
    // No time passes here, yet another field starts a third step at once.
    Type(5, "0.9");
    EXPECT_EQ(undo, (std::vector<std::string>(3, "Undo change effect parameter")));
    EXPECT_EQ(Coeffs(object)[0], 1300);
    // Slot 5 is the green factor of the green row, read from the object that was never selected.
    EXPECT_EQ(Coeffs(other)[5], 900);
    EXPECT_TRUE(object->GetBaseEffectsParams()->AreColorCoeffsChanged());
    // One notification per edit, also for the one that made no undo step.
    EXPECT_EQ(changes, 4);
    // 10.0 is taken by the field while its slider stops at 3.0.
    Type(1, "10.0");
    EXPECT_EQ(Coeffs(object)[1], 10000);
    EXPECT_EQ(page.GetSlider(1).GetPos(), 3000);
}

TEST_F(Twist, RowResetsRecordOnlyWhenTheMatrixIsChanged) {
    selected = object;
    // The matrix is still the identity, so the reset stops before the undo request.
    Click(2495);
    EXPECT_TRUE(undo.empty());
    // The blue offset becomes 12000. The step this typing made is cleared, so that only the
    // reset's own is counted.
    Type(3, "12");
    undo.clear();
    Click(2495); // blue row
    EXPECT_EQ(undo, (std::vector<std::string>{"Undo color coefficients reset"}));
    EXPECT_EQ(Coeffs(object), CBaseEffectsParams::kIdentityCoeffs);
    EXPECT_EQ(Coeffs(other), CBaseEffectsParams::kIdentityCoeffs);
    EXPECT_FALSE(object->GetBaseEffectsParams()->AreColorCoeffsChanged());
    EXPECT_EQ(page.GetEdit(3).GetPos(), 0);
    // Without a selected object the click on the red reset does nothing, and the count stays at
    // one.
    selected = nullptr;
    Click(2496);
    EXPECT_EQ(undo.size(), 1u);
}

TEST_F(Twist, ChoosingATemplateWritesTheMatrixWithoutAnUndoStep) {
    selected = object;
    Box().SetCurSel(0);
    // The notification is sent by hand, as selecting an entry in code does not raise it.
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2505, wk::CBN_SELCHANGE), LPARAM(Box().m_hWnd));
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(Coeffs(object)[10], 1200);
    EXPECT_EQ(Coeffs(other)[11], 5000);
    // The field shows the value too, so the page was loaded again from the object after the write.
    EXPECT_EQ(page.GetEdit(10).GetPos(), 1200);
    EXPECT_EQ(page.GetSelectedTemplate(), 0);
}

// The cases run in order on one list, and count is its size after each. The first two stop before
// saving, so the single save belongs to "Cool".
TEST_F(Twist, NewReplaceAndDeleteTemplates) {
    selected = object;
    struct Case {
        const char* name;
        INT_PTR answer;
        std::vector<UINT> messages;
        std::size_t count;
    } cases[] = {
        {"   ", wk::IDYES, {24079}, 1},   // an empty name after trimming
        {" Warm ", wk::IDNO, {24078}, 1}, // an existing name, "No": nothing changes
        {" Cool ", wk::IDYES, {}, 2},     // a new one, trimmed
    };
    // Makes the object's matrix differ from "Warm", so the checks below can tell which entry was
    // written.
    Type(0, "0.5");
    for (const Case& c : cases) {
        messages.clear();
        answer = c.answer;
        Box().SetWindowText(c.name);
        Click(2506);
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(templates.size(), c.count) << c.name;
    }
    EXPECT_EQ(templates[0].matrix[0][0], 1000); // "Warm" kept
    EXPECT_EQ(templates[1].name, "Cool");
    EXPECT_EQ(templates[1].matrix[0][0], 500);
    EXPECT_EQ(saves, 1);
    // The same name again with "Yes" replaces the entry in place.
    Type(0, "0.25");
    messages.clear();
    answer = wk::IDYES;
    Box().SetWindowText("Cool");
    Click(2506);
    EXPECT_EQ(messages, (std::vector<UINT>{24078}));
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[1].matrix[0][0], 250);
    // Delete asks with the name; "Yes" removes it.
    Box().SetCurSel(0);
    messages.clear();
    Click(2507);
    EXPECT_EQ(messages, (std::vector<UINT>{24080}));
    EXPECT_EQ(names.back(), "Warm");
    ASSERT_EQ(templates.size(), 1u);
    // "Cool" has moved from index 1 to 0.
    EXPECT_EQ(templates[0].name, "Cool");
    EXPECT_EQ(Box().GetCount(), 1);
}

// The entry is added to the list and the box before saving fails, so the counts of 1 show that
// both were rolled back. The message carries the typed name.
TEST_F(Twist, ATemplateFileThatCannotBeWrittenKeepsTheList) {
    selected = object;
    saveWorks = false;
    Box().SetWindowText("Lost");
    Click(2506);
    EXPECT_EQ(messages, (std::vector<UINT>{24105}));
    EXPECT_EQ(names.back(), "Lost");
    EXPECT_EQ(templates.size(), 1u);
    EXPECT_EQ(Box().GetCount(), 1);
}

TEST(TwistPictures, RampsFromBlackThroughTheMiddleToTheTopAndHalfWhenDisabled) {
    gfx::Image picture;
    CColorTwistEffectDialog::PaintTwistSliderBackground(picture, 0, 100, false);
    ASSERT_EQ(picture.Height(), 100);
    EXPECT_EQ(picture.GetPixel(0, 99), 0xFF000000u);           // bottom: black
    // Row 49 from the top is step 50 from the bottom, the first of the upper half, where the
    // middle colour appears unmixed.
    EXPECT_EQ(picture.GetPixel(0, 49) & 0xFFFFFFu, 0x0000A0u); // the middle colour (0, 0, 160)
    EXPECT_EQ(picture.GetPixel(0, 0) & 0xFFFFFFu, 0x00D5FFu);  // the top (0, 213, 255)
    // The size is the same, so the picture is painted over in place. Disabled, 255 / 2 is cut to
    // 127 (7F), and 160 / 2 is 80 (50).
    CColorTwistEffectDialog::PaintTwistSliderBackground(picture, 3, 100, true);
    EXPECT_EQ(picture.GetPixel(0, 0) & 0xFFFFFFu, 0x7F7F7Fu); // offset top halved
    EXPECT_EQ(picture.GetPixel(0, 49) & 0xFFFFFFu, 0x505050u);
}

} // namespace
} // namespace qc::ui
