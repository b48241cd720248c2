/*
 * Runs the key edits against real parameter objects and a page double that only counts undo steps
 * and keeps the texts written to it. The fixture links the two: page.active selects the parameter
 * an edit works on, and page.listed holds the candidates for linked edits. Tests call an edit,
 * then read back the key, the undo count and often the edit text, so a value that changes without
 * an undo step, or the reverse, shows up. Steps inside a test build on each other, since keys and
 * the undo count carry over from one call to the next.
 */
#include "ui/keyeditor/KeyEditorOps.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "model/objectbase/KeyEdits.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/KeyView.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// A page that records what the edits ask of it.
class RecordingPage : public IKeyEditorPage {
public:
    CBaseParameter* active = nullptr;
    CBaseObject* object = nullptr;
    // With 100 frames a key position of 0.2 is frame 20, which is the scale FrameOf uses.
    int length = 100;
    std::vector<CBaseParameter*> listed;
    int undoSteps = 0;
    // Keyed by control id and holding the last text written; a missing id means that SetEditText
    // was not called for it since the map was last cleared.
    std::map<int, std::string> texts;

    CBaseParameter* GetActiveParameter() override { return active; }
    CBaseObject* GetEditedObject() override { return object; }
    int GetObjectLength() override { return length; }
    std::vector<CBaseParameter*> GetListedParameters() override { return listed; }
    ISplineEditor* GetSplineEditor() override { return nullptr; }
    // Follows the interface's contract: a step already taken in this action is not counted again,
    // and the false result tells the caller that nothing new was recorded.
    bool TakeUndoStep(bool alreadyTaken) override {
        if (alreadyTaken)
            return false;
        ++undoSteps;
        return true;
    }
    void SetEditText(int control, const std::string& text) override { texts[control] = text; }
    wk::Wnd* GetPageWindow() override { return nullptr; }
};

// Replaces the whole key list. Pairs are position (0 to 1) and value, given in ascending position;
// the value is cast to the parameter's own type, so one helper serves double and integer
// parameters. The changing mode is set last, over the finished list.
template <class P> void SetKeys(P& p, std::vector<std::pair<double, double>> keys, int mode) {
    p.DeleteAllPoints();
    for (auto [pos, v] : keys)
        p.AppendKeyPoint(pos, static_cast<typename P::Value>(v), 0, 3, 0, 0);
    p.SetChangingModeQuiet(mode);
}

// The harness is declared before the parameters and the page, so it is constructed before them and
// destroyed after them.
class KeyEdits : public ::testing::Test {
protected:
    void SetUp() override {
        dbl.SetRange(0.0, 100.0);
        lng.SetRange(0, 10);
        // Inner keys sit at frames 20 and 50, which gives the time tests a neighbour on both sides
        // of key 1.
        SetKeys(dbl, {{0, 10}, {0.2, 20}, {0.5, 50}, {1, 90}}, 2);
        page.active = &dbl;
        page.listed = {&dbl, &lng};
    }
    int FrameOf(const CBaseParameter* p, int i) {
        // Rounds instead of truncating, because a position such as 0.29 times 100 gives 28.999...
        // in binary and would read as frame 28. The const_cast is there because the view is built
        // from a non-const pointer.
        return int(std::lround(CKeyView(const_cast<CBaseParameter*>(p)).Position(i) * 100));
    }
    wk::test::Harness h;
    CParameterComplexDouble dbl{nullptr, std::pair{0.0, 1.0}, "Level", "Level"};
    CParameterComplexLong lng{nullptr, std::pair{0, 10}, "Count", "Count"};
    CParameterComplexColor col{nullptr, 0x0000FFu, "Tint", "Tint"};
    CParameterComplexBool bln{nullptr, true, "On", "On"};
    RecordingPage page;
    const TimeCodeFormat ms{1, 25.0}; // h:m:s.milliseconds at 25 frames per second
};

// The cases move the same key in turn and depend on their order: "garbage" records nothing only
// because the case before it has already left key 1 at frame 0.
TEST_F(KeyEdits, TypedKeyTimesRoundUpAndStopAtTheNeighbours) {
    struct Case {
        const char* text;
        int frame;
        int undo;
    } cases[] = {
        {"00:00:00.500", 13, 1}, // 12.5 frames: the next frame
        {"00:00:00.480", 12, 1}, // exactly frame 12
        {"00:00:09.000", 50, 1}, // past the next key: its frame
        {"00:00:00.000", 0, 1},  // down to the previous key's frame
        {"garbage", 0, 0},       // reads as 0: the current frame again
    };
    int undo = 0;
    for (const auto& c : cases) {
        bool changed = false;
        // Cleared for each case so that the count below tells whether this call wrote the time
        // edit.
        page.texts.clear();
        ApplyKeyTime(c.text, ms, 25.0, 1, page, &changed);
        undo += c.undo;
        EXPECT_EQ(FrameOf(&dbl, 1), c.frame) << c.text;
        EXPECT_EQ(page.undoSteps, undo) << c.text;
        EXPECT_EQ(changed, c.undo == 1) << c.text;
        EXPECT_EQ(page.texts.count(kKeyTimeEdit), size_t(c.undo)) << c.text; // as typed otherwise
    }
    // End keys are not moved by the time edit.
    ApplyKeyTime("00:00:01.000", ms, 25.0, 0, page, nullptr);
    EXPECT_EQ(FrameOf(&dbl, 0), 0);
}

TEST_F(KeyEdits, LinkedParametersFollowTheKeyTimes) {
    // Both parameters need the same type name to be linked; the fixture leaves them without one.
    dbl.SetValueTypeName("Position");
    lng.SetValueTypeName("Position");
    SetKeys(lng, {{0, 1}, {0.3, 2}, {1, 3}}, 2);
    ApplyKeyTime("00:00:00.400", ms, 25.0, 1, page, nullptr);
    // 0.4 seconds at 25 frames per second is frame 10, so the integer key moves there from frame
    // 30 although only the double parameter was edited.
    EXPECT_EQ(FrameOf(&lng, 1), 10);
}

// The undo count runs through the whole test: one step for the clamped value, one for constant
// mode, then one each for the integer, colour and boolean edits, which makes five.
TEST_F(KeyEdits, ValueEditsByKindAndConstantMode) {
    bool changed = false;
    ApplyKeyValue("250", page, 2, &changed); // clamped into 0..100
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(2)->m_Value, 100);
    EXPECT_EQ(page.undoSteps, 1);
    ApplyKeyValue("100", page, 2, &changed); // the same value: nothing recorded
    EXPECT_EQ(page.undoSteps, 1);
    ApplyKeyValue("5", page, 9, &changed); // outside the list
    EXPECT_EQ(page.undoSteps, 1);
    // Constant mode writes both ends; equal to both records nothing.
    SetKeys(dbl, {{0, 40}, {1, 40}}, 0);
    ApplyKeyValue("60", page, 0, &changed);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(0)->m_Value, 60);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(1)->m_Value, 60);
    EXPECT_EQ(page.undoSteps, 2);
    ApplyKeyValue("60", page, 0, &changed);
    EXPECT_EQ(page.undoSteps, 2);
    // Integer, colour and boolean keys read and show their own forms.
    SetKeys(lng, {{0, 1}, {1, 2}}, 1);
    page.active = &lng;
    ApplyKeyValue("7.6", page, 1, &changed);
    EXPECT_EQ(lng.GetKeyPoint(1)->m_Value, 8);
    page.active = &col;
    col.SetChangingModeQuiet(1);
    ApplyKeyValue("#00FF80", page, 1, &changed);
    EXPECT_EQ(col.GetKeyPoint(1)->m_Value, ParseColorText("#00FF80"));
    // Compares the first seven characters, the "#RRGGBB" part, whatever may follow them. Had no
    // text been written, operator[] would yield an empty string and the comparison would fail.
    EXPECT_EQ(page.texts[kKeyValueEdit].substr(0, 7), "#00FF80");
    page.active = &bln;
    bln.SetChangingModeQuiet(1);
    ApplyKeyValue("0", page, 1, &changed);
    EXPECT_FALSE(bln.GetKeyPoint(1)->m_Value);
    EXPECT_EQ(page.undoSteps, 5);
}

TEST_F(KeyEdits, SpinStepsOfDoubleAndColourValues) {
    dbl.SetDividerAndStep(1, 5);
    bool changed = false;
    SpinDoubleKeyValue("20", 2, page, 1, &changed);
    EXPECT_TRUE(changed);
    // The step starts from the typed text, not from the stored value; here both are 20.
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(1)->m_Value, 20 + 2 * dbl.GetStepRatio());
    SpinDoubleKeyValue("99", 10, page, 1, &changed);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(1)->m_Value, 100); // clamped
    page.active = &col;
    col.SetChangingModeQuiet(1);
    const std::uint32_t before = col.GetKeyPoint(1)->m_Value;
    SpinColorKeyValue("#202020", 16, page, 1, &changed);
    EXPECT_NE(col.GetKeyPoint(1)->m_Value, before);
    // The low byte is the red part of a colour in RGB() order, so a spin upwards from 0x20 has to
    // raise it.
    EXPECT_GT(col.GetKeyPoint(1)->m_Value & 0xFF, 0x20u); // lighter
    // White is already at the upper end, so 40 more steps leave the text at "#FFFFFF".
    SpinColorKeyValue("#FFFFFF", 40, page, -1, &changed); // no key selected: the edit only
    EXPECT_EQ(page.texts[kKeyValueEdit].substr(0, 7), "#FFFFFF");
}

TEST_F(KeyEdits, DoubleClickInsertsAtTheClickedHeightOrLinkedAtTheirOwnValues) {
    // Index 2 is the slot between the keys at frames 20 and 50, where frame 30 belongs.
    InsertKeyAtPosition(page, 70, 30, 2);
    ASSERT_EQ(dbl.GetKeyPointCount(), 5);
    EXPECT_EQ(FrameOf(&dbl, 2), 30);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(2)->m_Value, 70);
    dbl.SetValueTypeName("Position");
    lng.SetValueTypeName("Position");
    SetKeys(lng, {{0, 0}, {1, 10}}, 2);
    SetKeys(dbl, {{0, 0}, {1, 100}}, 2);
    // The inserted keys take their values from the curves, so these are recalculated after the key
    // lists were replaced.
    dbl.RecalcCurves();
    lng.RecalcCurves();
    InsertKeyAtPosition(page, 5, 40, 1);
    ASSERT_EQ(lng.GetKeyPointCount(), 3);
    ASSERT_EQ(dbl.GetKeyPointCount(), 3);
    // The integer curve runs from 0 to 10 over 100 frames, which gives 4 at frame 40; the double
    // curve runs to 100 and gives about 40.
    EXPECT_EQ(lng.GetKeyPoint(1)->m_Value, 4);         // its own value at frame 40
    EXPECT_NEAR(dbl.GetKeyPoint(1)->m_Value, 40, 1.0); // not the clicked 5
}

TEST_F(KeyEdits, ColourDialogCancelledRecordsNothing) {
    page.active = &col;
    col.SetChangingModeQuiet(0);
    bool taken = false;
    // No answer has been queued in the harness, so the dialog comes back as cancelled.
    PickKeyColor(0, page, &taken, 0);
    EXPECT_EQ(page.undoSteps, 0);
    EXPECT_EQ(col.GetKeyPoint(0)->m_Value, 0x0000FFu);
    h.AnswerColor(RGB(0, 128, 0));
    PickKeyColor(0, page, &taken, 0);
    EXPECT_EQ(page.undoSteps, 1);
    EXPECT_TRUE(taken);
    EXPECT_EQ(col.GetKeyPoint(0)->m_Value, RGB(0, 128, 0));
    // Changing mode 0 is constant, so the picked colour goes to the last key as well as to the
    // first.
    EXPECT_EQ(col.GetKeyPoint(1)->m_Value, RGB(0, 128, 0));
    h.AnswerColor(RGB(1, 2, 3));
    // The flag is still true from the call before and is passed in again, which keeps the count at
    // one.
    PickKeyColor(0, page, &taken, 0); // already taken in this action
    EXPECT_EQ(page.undoSteps, 1);
}

TEST_F(KeyEdits, AttributeCommandsAndTheirStates) {
    dbl.SetChangingModeQuiet(3);
    SetKeyAttribute(&dbl, 7116, 1);
    bool enabled = false, checked = false;
    GetKeyAttributeState(&dbl, 1, 7118, &enabled, &checked);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(checked); // curve kind by default
    SetKeyAttribute(&dbl, 7123, 1);
    GetKeyAttributeState(&dbl, 1, 7123, &enabled, &checked);
    EXPECT_TRUE(checked);
    SetKeyAttribute(&dbl, 7117, 1); // continue the trajectory: the curve commands go grey
    for (int id : {7118, 7119, 7121, 7125}) {
        GetKeyAttributeState(&dbl, 1, id, &enabled, &checked);
        EXPECT_FALSE(enabled) << id;
    }
    GetKeyAttributeState(&dbl, 1, 7117, &enabled, &checked);
    EXPECT_TRUE(enabled && checked);
    // Ids without an attribute change nothing.
    auto* key = dbl.GetKeyPoint(1);
    const auto modes = key->GetCurveModes();
    SetKeyAttribute(&dbl, 7120, 1);
    SetKeyAttribute(&dbl, 7124, 1);
    EXPECT_EQ(key->GetCurveModes(), modes);
    // Bezier control commands follow the nearest key that ends a trajectory.
    dbl.GetKeyPoint(0)->SetCurveType(0);
    enabled = true;
    UpdateBezierControlState(&dbl, 2, &enabled);
    EXPECT_FALSE(enabled);
    // Now key 1 ends a trajectory itself and is the nearest one, so the state stays enabled. The
    // flag is set to true before both calls because the function only narrows it.
    SetKeyAttribute(&dbl, 7116, 1);
    enabled = true;
    UpdateBezierControlState(&dbl, 2, &enabled);
    EXPECT_TRUE(enabled);
    // Colour and boolean keys have no attributes.
    GetKeyAttributeState(&col, 0, 7116, &enabled, &checked);
    EXPECT_FALSE(enabled);
}

TEST_F(KeyEdits, MarkerRowsByTheirRecord) {
    auto marker = std::make_shared<CMarkerObject>();
    auto* row = CMyTrackMarker::NewTrackMarker();
    row->SetMarkerRecord(marker);
    // The null row checks that the search skips entries that are no marker row instead of
    // dereferencing them.
    std::vector<CMyTrackMarker*> rows = {nullptr, row};
    EXPECT_EQ(FindMarkerRow(rows.begin(), rows.end(), marker), rows.begin() + 1);
    EXPECT_EQ(FindMarkerRow(rows.begin(), rows.end(), std::make_shared<CMarkerObject>()),
              rows.end());
    row->Release();
}

} // namespace
} // namespace qc::ui
