// The key-point operations at a frame over the four key-framed kinds, on an object in a container.
#include "model/objectbase/KeyPointOps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/KeyView.h"

namespace qc {
namespace {

// Replaces all keys with the given position and value pairs, casting each value to the parameter's
// own type. The mode is set after the points, so a test can pair a mode with keys it would not
// normally hold together, such as a linear parameter (1) with an inner key.
template <class P> void SetKeys(P& p, std::vector<std::pair<double, double>> keys, int mode) {
    p.DeleteAllPoints();
    for (auto [pos, v] : keys)
        p.AppendKeyPoint(pos, static_cast<typename P::Value>(v), 0, 3, 0, 0);
    p.SetChangingModeQuiet(mode);
}

// Reads the keys through CKeyView as plain pairs of position and stored value, so a test can
// compare the whole key list in one check, order included.
std::vector<std::pair<double, double>> Keys(CBaseParameter* p) {
    CKeyView k(p);
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < k.Count(); ++i)
        out.emplace_back(k.Position(i), k.StoredValue(i));
    return out;
}

// Stands in for the key editor page and records what the operations ask of it. The box starts
// empty, so GetPointBoxValue returns none until a test fills it.
class RecordingPage : public IKeyEditorPageHooks {
public:
    std::vector<int> messages;
    std::optional<double> box;
    std::vector<int> selected;
    int cleared = 0, changed = 0, hostBars = 0, mainBars = 0;
    void ShowKeyMessage(int id) override { messages.push_back(id); }
    std::optional<double> GetPointBoxValue(CBaseParameter*) override { return box; }
    void SelectPointAtFrame(int frame) override { selected.push_back(frame); }
    void ClearPointSelection() override { ++cleared; }
    void OnKeysChanged() override { ++changed; }
    void RefreshCommandBars(bool host, bool main) override {
        hostBars += host;
        mainBars += main;
    }
};

// Catches the message ids that go through the grid's service when no page is passed, and answers 1
// without showing a box.
class RecordingServices : public IObjectGridServices {
public:
    std::vector<int> messages;
    int MessageBoxId(int id, unsigned) override {
        messages.push_back(id);
        return 1;
    }
};

// Gives each test a "Level" parameter with free keys on frames 0, 50 and 100 of the 100-frame
// span, on an object whose container records undo steps.
class KeyPointOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        object = container.AddTop(new CBaseObject());
        object->SetDurationSimple(101); // key-frame span 100
        level = Add(std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 1.0}, "Level",
                                                              "Level"));
        level->SetRange(0.0, 100.0);
        SetKeys(*level, {{0, 10}, {0.5, 50}, {1, 90}}, 2);
        SetObjectGridServices(&services);
        container.SetUndoLimit(10);
    }
    // The installed service is a member of the fixture, so the global pointer has to be dropped
    // before the fixture dies.
    void TearDown() override { SetObjectGridServices(nullptr); }
    // Appends the parameter after the object's existing ones. The raw pointer is taken before the
    // move, since the unique_ptr is empty afterwards; the object holds the parameter from then on.
    template <class P> P* Add(std::unique_ptr<P> p) {
        P* raw = p.get();
        object->InsertParameter(int(object->GetParameters().size()), std::move(p));
        return raw;
    }
    objtest::CTestContainer container;
    CBaseObject* object = nullptr;
    CParameterComplexDouble* level = nullptr;
    RecordingPage page;
    RecordingServices services;
};

// With a duration of 101 the middle key sits at 0.5 × 101 = 50.5, which rounds to 51. Frame 50
// therefore only finds key 1 as the next key, while frame 51 hits it exactly. Frame 102 lies after
// the last key and gives -1; frame -1 lies before the first and gives index 0, not exact.
TEST_F(KeyPointOpsTest, FindRoundsHalvesUpAndSkipsNaNPositions) {
    SetKeys(*level, {{0, 0}, {0.5, 0}, {1, 0}}, 2);
    struct Case {
        int frame, index;
        bool exact;
    };
    for (Case c : {Case{50, 1, false}, Case{51, 1, true}, Case{101, 2, true}, Case{102, -1, false},
                   Case{-1, 0, false}}) {
        // Starts at the opposite of the expected result, so the check fails unless the function
        // writes the flag in both cases.
        bool exact = !c.exact;
        EXPECT_EQ(FindKeyPointAtFrame(c.frame, 101, level, &exact), c.index) << c.frame;
        EXPECT_EQ(exact, c.exact) << c.frame;
    }
    // A NaN position counts as the largest frame. Key 1 is then the first key after frame 50, and
    // the search stops there instead of going on to key 2 on frame 100.
    SetKeys(*level, {{0, 0}, {std::nan(""), 0}, {1, 0}}, 2);
    bool exact = true;
    EXPECT_EQ(FindKeyPointAtFrame(50, 100, level, &exact), 1);
    EXPECT_FALSE(exact);
    EXPECT_EQ(FindKeyPointAtFrame(5, 100, nullptr, &exact), -1);
}

// Constant parameters (mode 0) need no key. A linear one (1) can be edited directly on its end
// keys, frames 0 and 100, but not on frame 1. With free keys (2 and 4) even an end frame needs
// one.
TEST_F(KeyPointOpsTest, NeedsKeyPointOnlySetsTheFlag) {
    struct Case {
        int mode, frame;
        bool needed;
    };
    for (Case c : {Case{0, 30, false}, Case{1, 0, false}, Case{1, 100, false}, Case{1, 1, true},
                   Case{2, 0, true}, Case{4, 50, true}}) {
        level->SetChangingModeQuiet(c.mode);
        bool needed = false;
        NeedsKeyPointAtTime(c.frame, 100, level, &needed);
        EXPECT_EQ(needed, c.needed) << c.mode << " " << c.frame;
        // A flag that is already set must survive the cases that need no key, so a caller can pass
        // one flag over several parameters.
        needed = true;
        NeedsKeyPointAtTime(c.frame, 100, level, &needed);
        EXPECT_TRUE(needed);
    }
}

TEST_F(KeyPointOpsTest, AddIfMissingSwitchesToFreeKeysAndNeverDoubles) {
    SetKeys(*level, {{0, 10}, {1, 90}}, 0);
    // A key already stands on frame 0, so the value 40 is dropped and the key keeps its 10. The
    // switch from constant to free keys happens all the same.
    AddKeyPointIfMissing(0, 100, level, 40);
    EXPECT_EQ(level->GetChangingMode(), 2);
    EXPECT_EQ(level->GetKeyPointCount(), 2);
    AddKeyPointIfMissing(25, 100, level, 400); // clamped to the range
    EXPECT_EQ(Keys(level), (std::vector<std::pair<double, double>>{{0, 10}, {0.25, 100}, {1, 90}}));
    AddKeyPointIfMissing(25, 100, level, 5);
    AddKeyPointIfMissing(150, 100, level, 5); // after the last key: nothing
    EXPECT_EQ(level->GetKeyPointCount(), 3);
    // The other kinds convert the value.
    auto* count = Add(std::make_unique<CParameterComplexLong>(nullptr, std::pair{0, 10}, "Count"));
    count->SetRange(0, 10);
    // The value always arrives as a double and is converted for each kind: 7.6 rounds to 8 for the
    // integer, 0.9 becomes true, and the colour comes through unchanged. The new key is at index
    // 1, behind the key at the start.
    AddKeyPointIfMissing(50, 100, count, 7.6);
    EXPECT_EQ(count->GetKeyPoint(1)->m_Value, 8);
    auto* on = Add(std::make_unique<CParameterComplexBool>(nullptr, false, "On", "On"));
    AddKeyPointIfMissing(50, 100, on, 0.9);
    EXPECT_TRUE(on->GetKeyPoint(1)->m_Value);
    auto* tint = Add(std::make_unique<CParameterComplexColor>(nullptr, 0x0000FFu, "Tint", "Tint"));
    AddKeyPointIfMissing(50, 100, tint, double(0x123456));
    EXPECT_EQ(tint->GetKeyPoint(1)->m_Value, 0x123456u);
}

TEST_F(KeyPointOpsTest, SetValueAtFrameOnConstantAndFreeKeys) {
    SetKeys(*level, {{0, 30}, {1, 30}}, 0);
    // The end key of a constant parameter already has its place, so the parameter only becomes
    // linear and still has two keys. The -1 here means that the edit went through, not that it
    // failed.
    EXPECT_EQ(SetKeyValueAtFrame(0, 100, level, object, &page, false, false, true), -1);
    EXPECT_EQ(level->GetChangingMode(), 1);
    EXPECT_EQ(level->GetKeyPointCount(), 2);
    SetKeys(*level, {{0, 30}, {1, 30}}, 0);
    page = RecordingPage();
    // Frame 40 lies between the keys, so this time the parameter gets free keys and a new key with
    // the value the constant had there, 30.
    EXPECT_EQ(SetKeyValueAtFrame(40, 100, level, object, &page, false, false, true), -1);
    EXPECT_EQ(level->GetChangingMode(), 2);
    EXPECT_EQ(Keys(level), (std::vector<std::pair<double, double>>{{0, 30}, {0.4, 30}, {1, 30}}));
    EXPECT_EQ(page.selected, std::vector<int>{40});
    EXPECT_EQ(page.hostBars, 1);
    // A key already there: returned unchanged, a message when interactive, replaced by the box.
    EXPECT_EQ(SetKeyValueAtFrame(40, 100, level, object, &page, false, false, false), 1);
    // The box is asked for but still empty, so the key stays as it is and its index comes back.
    // Being interactive, this call also shows the message, which the silent call before it did
    // not.
    EXPECT_EQ(SetKeyValueAtFrame(40, 100, level, object, &page, true, true, false), 1);
    EXPECT_EQ(page.messages, std::vector<int>{kKeyAlreadySetMessage});
    // No undo step exists yet, although the first two calls changed the keys. The replacement from
    // the box below is the first edit here to record one.
    EXPECT_EQ(container.GetUndoCount(), 0);
    page.box = 77;
    EXPECT_EQ(SetKeyValueAtFrame(40, 100, level, object, &page, true, false, false), -1);
    EXPECT_DOUBLE_EQ(level->GetKeyPoint(1)->m_Value, 77);
    EXPECT_EQ(container.GetUndoCount(), 1);
    EXPECT_TRUE(container.IsModified());
    // An inner key of a linear parameter: nothing stored, free keys.
    SetKeys(*level, {{0, 0}, {0.5, 5}, {1, 100}}, 1);
    // Without a page there is no box to read, so key 1 keeps its 5 and only the mode changes. The
    // result is -1, not the index, because the switch to free keys counts as a change.
    EXPECT_EQ(SetKeyValueAtFrame(50, 100, level, object, nullptr, true, false, false), -1);
    EXPECT_EQ(level->GetChangingMode(), 2);
    EXPECT_DOUBLE_EQ(level->GetKeyPoint(1)->m_Value, 5);
    // No object, a frame after every key, a zero duration.
    EXPECT_EQ(SetKeyValueAtFrame(20, 100, level, nullptr, nullptr, false, false, false), -1);
    EXPECT_EQ(SetKeyValueAtFrame(120, 100, level, object, nullptr, false, false, false), -1);
    EXPECT_EQ(SetKeyValueAtFrame(0, 0, level, object, nullptr, false, false, false), -1);
    // Successful edits return -1 too, so it is the unchanged count that shows these three calls
    // added nothing.
    EXPECT_EQ(level->GetKeyPointCount(), 3);
}

TEST_F(KeyPointOpsTest, ToggleTwiceRestoresTheKeys) {
    const auto before = Keys(level);
    EXPECT_TRUE(ToggleKeyPointAtFrame(20, 100, level, object, nullptr));
    EXPECT_EQ(level->GetKeyPointCount(), 4);
    // The value reader takes the object's duration, 101, while the key operations take the span,
    // 100. Both mean the same frame 20.
    EXPECT_DOUBLE_EQ(level->GetKeyPoint(1)->m_Value, GetDoubleParamValueAt(level, 20, 101));
    EXPECT_TRUE(ToggleKeyPointAtFrame(20, 100, level, object, nullptr));
    EXPECT_EQ(Keys(level), before);
}

TEST_F(KeyPointOpsTest, RemovalKeepsTheEndsUnlessMadeConstant) {
    // Non-interactive removal of an end of a two-point linear parameter: constant.
    SetKeys(*level, {{0, 10}, {1, 90}}, 1);
    // The constant takes the value of the key that remains: removing key 0 of 10 and 90 leaves 90,
    // and removing key 1 further down leaves 10.
    EXPECT_TRUE(RemoveKeyPointAt(0, level, object, &page, false, true));
    EXPECT_EQ(level->GetChangingMode(), 0);
    EXPECT_DOUBLE_EQ(level->GetKeyPoint(0)->m_Value, 90);
    EXPECT_EQ(page.cleared, 1);
    EXPECT_EQ(page.mainBars, 1);
    SetKeys(*level, {{0, 10}, {1, 90}}, 2);
    EXPECT_TRUE(RemoveKeyPointAt(1, level, object, nullptr, false, false));
    EXPECT_EQ(level->GetChangingMode(), 0);
    EXPECT_DOUBLE_EQ(level->GetKeyPoint(0)->m_Value, 10);
    // Interactive removal of an end: the message and nothing else; with a page through it, else
    // through the grid's message service.
    SetKeys(*level, {{0, 10}, {0.5, 50}, {1, 90}}, 2);
    const auto before = Keys(level);
    EXPECT_FALSE(RemoveKeyPointAt(2, level, object, &page, true, false));
    EXPECT_FALSE(RemoveKeyPointAt(0, level, object, nullptr, true, false));
    EXPECT_EQ(page.messages, std::vector<int>{kKeyEndsMessage});
    EXPECT_EQ(services.messages, std::vector<int>{kKeyEndsMessage});
    // Non-interactive removal of an end of three points, bad indexes, constant parameters.
    EXPECT_FALSE(RemoveKeyPointAt(0, level, object, nullptr, false, false));
    EXPECT_FALSE(RemoveKeyPointAt(-1, level, object, nullptr, false, false));
    EXPECT_FALSE(RemoveKeyPointAt(3, level, object, nullptr, false, false));
    EXPECT_FALSE(RemoveKeyPointAt(1, level, nullptr, nullptr, false, false));
    // A constant parameter refuses removal even though key 1 exists. The interactive call with
    // index -1 is refused without a message, so the page still has only the one from before.
    level->SetChangingModeQuiet(0);
    EXPECT_FALSE(RemoveKeyPointAt(1, level, object, nullptr, false, false));
    EXPECT_FALSE(RemoveKeyPointAt(-1, level, object, &page, true, false));
    EXPECT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(Keys(level), before);
    // Neither the refusals nor the two silent removals at the top recorded an undo step.
    EXPECT_EQ(container.GetUndoCount(), 0);
    // An inner key interactively: one snapshot.
    level->SetChangingModeQuiet(3);
    EXPECT_TRUE(RemoveKeyPointAt(1, level, object, &page, true, false));
    EXPECT_EQ(level->GetKeyPointCount(), 2);
    EXPECT_EQ(container.GetUndoCount(), 1);
}

// Keys of parameters that share a value type name are removed together, matched by frame and not
// by index. Key 1 of X is on frame 30, which is key 2 of Y; Y's own key 1, on frame 20, has to
// stay. The third parameter has no such name and keeps its key on frame 30.
TEST_F(KeyPointOpsTest, RemovingAKeyOfAValueTypeRemovesItFromItsSiblings) {
    auto* x = Add(std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 1.0}, "X"));
    auto* y = Add(std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 1.0}, "Y"));
    auto* other = Add(std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 1.0}, "Z"));
    x->SetValueTypeName("Position");
    y->SetValueTypeName("Position");
    SetKeys(*x, {{0, 1}, {0.3, 2}, {1, 3}}, 2);
    SetKeys(*y, {{0, 1}, {0.2, 2}, {0.3, 3}, {1, 3}}, 2);
    SetKeys(*other, {{0, 1}, {0.3, 2}, {1, 3}}, 2);
    EXPECT_TRUE(RemoveKeyPointAt(1, x, object, nullptr, false, false));
    EXPECT_EQ(Keys(x), (std::vector<std::pair<double, double>>{{0, 1}, {1, 3}}));
    EXPECT_EQ(Keys(y), (std::vector<std::pair<double, double>>{{0, 1}, {0.2, 2}, {1, 3}}));
    EXPECT_EQ(other->GetKeyPointCount(), 3);
}

TEST_F(KeyPointOpsTest, InstalledOnceBehindThePort) {
    // The port is one global pointer and installing keeps whatever is there, so it is emptied
    // first. The previous operations are put back at the end for the tests that follow.
    IKeyPointOps* previous = SetKeyPointOps(nullptr);
    InstallKeyPointOps();
    IKeyPointOps* ops = GetKeyPointOps();
    ASSERT_NE(ops, nullptr);
    InstallKeyPointOps();
    EXPECT_EQ(GetKeyPointOps(), ops);
    bool exact = false;
    EXPECT_EQ(ops->FindKeyPointAtFrame(50, 100, level, &exact), 1);
    EXPECT_TRUE(exact);
    SetKeyPointOps(previous);
}

} // namespace
} // namespace qc
