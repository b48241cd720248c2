// Key points copied between key-framed integers and doubles: values in shown units, rescaling
// into the target's range, the mirrored copy under Ctrl, the preset scenes and refused inputs.

#include "model/params/KeyPointTransfer.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/params/InputState.h"
#include "model/params/KeyListTestSupport.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"

namespace {

using Key = KeyPV;

// A parameter whose keys are exactly the given ones.
template <class P> void SetKeys(P& p, const std::vector<Key>& keys) {
    p.DeleteAllPoints();
    for (const Key& k : keys)
        p.AppendKeyPoint(k.position, static_cast<typename P::Value>(k.value), 0, 3, 0, 0);
}

// Levels 0..100 % stored with divider 100.
std::unique_ptr<CParameterComplexLong> Percent(const char* key = "Level") {
    auto p = std::make_unique<CParameterComplexLong>(nullptr, 0, key);
    p->SetDivider(100);
    p->SetRange(0, 10000);
    return p;
}

std::unique_ptr<CParameterComplexDouble> Unit(const char* key = "Opacity") {
    auto p = std::make_unique<CParameterComplexDouble>(nullptr, 0.0, key);
    p->SetRange(0.0, 1.0);
    return p;
}

struct FakeEffect : IEffectParameters {
    std::vector<CBaseParameter*> list;
    int GetParameterCount() const override { return int(list.size()); }
    CBaseParameter* GetParameterAt(int i) const override { return list[std::size_t(i)]; }
};

struct HeldCtrl : IInputState {
    bool IsCtrlDown() const override { return true; }
};

TEST(KeyPointTransfer, ValuesInShownUnitsAcrossKinds) {
    auto source = Percent();
    SetKeys(*source, {{0, 0}, {0.5, 5000}, {1, 10000}});
    source->SetChangingModeQuiet(2);
    FakeEffect effect;
    effect.list = {Percent("Other").release(), source.get()};
    source->SetKeyName("TransparencyLevels");
    std::unique_ptr<CBaseParameter> other(effect.list[0]);

    // Rescaled (the preset road): 0..100 % into 0..1.
    auto rescaled = Unit();
    EXPECT_EQ(TransferKeyPoints(&effect, rescaled.get(), nullptr), 2);
    EXPECT_THAT(KeysOf(*rescaled), KeysAre(std::vector<Key>{{0, 0}, {0.5, 0.5}, {1, 1}}));

    // Unscaled (the paste road): shown values, clamped by the target.
    auto pasted = Unit();
    EXPECT_EQ(TransferKeyPoints(nullptr, pasted.get(), source.get()), 2);
    EXPECT_THAT(KeysOf(*pasted), KeysAre(std::vector<Key>{{0, 0}, {0.5, 1}, {1, 1}}));

    // A double target without a range keeps the values (its bounds 0..0 are no range), and an
    // integer target with divider 10 stores shown × 10.
    CParameterComplexDouble open(nullptr, 0.0, "Open");
    TransferKeyPoints(nullptr, &open, source.get());
    EXPECT_THAT(KeysOf(open), KeysAre(std::vector<Key>{{0, 0}, {0.5, 50}, {1, 100}}));
    CParameterComplexLong tenths(nullptr, 0, "Tenths");
    tenths.SetDivider(10);
    SetKeys(open, {{0, 0.25}, {1, -3.5}});
    TransferKeyPoints(nullptr, &tenths, &open);
    EXPECT_THAT(KeysOf(tenths), KeysAre(std::vector<Key>{{0, 3}, {1, -35}}));

    // Integer into integer, rescaled by hand into a range with another divider; rounded.
    CParameterComplexLong degrees(nullptr, 0, "Angle");
    degrees.SetRange(-180, 180);
    KeyPointTransfer(*source, degrees, true, false);
    EXPECT_THAT(KeysOf(degrees), KeysAre(std::vector<Key>{{0, -180}, {0.5, 0}, {1, 180}}));
    SetKeys(*source, {{0, 3333}});
    KeyPointTransfer(*source, degrees, true, false);
    EXPECT_THAT(KeysOf(degrees), KeysAre(std::vector<Key>{{0, -60}})); // -60.012 rounded
}

TEST(KeyPointTransfer, TargetEndsAndOpenRanges) {
    auto source = Percent();
    SetKeys(*source, {{0, 0}, {0.3, 2500}, {1, 10000}});

    // A target whose ends differ takes the curve into its own span, whatever its declared range.
    CParameterComplexLong target(nullptr, {80, 20}, "Level");
    target.SetRange(0, 1000);
    KeyPointTransfer(*source, target, true, false);
    EXPECT_THAT(KeysOf(target), KeysAre(std::vector<Key>{{0, 20}, {0.3, 35}, {1, 80}}));

    // Open ranges or equal bounds on either side: copied in shown units.
    struct Case {
        int sMin, sMax;
    } cases[] = {{0, 2147483647}, {-2147483647 - 1, 100}, {500, 500}};
    for (const auto& c : cases) {
        auto s = Percent();
        s->SetRange(c.sMin, c.sMax);
        SetKeys(*s, {{0, 2500}});
        CParameterComplexDouble t(nullptr, 0.0, "T");
        t.SetRange(0.0, 1000.0);
        KeyPointTransfer(*s, t, true, false);
        EXPECT_THAT(KeysOf(t), KeysAre(std::vector<Key>{{0, 25}})) << c.sMin << ".." << c.sMax;
    }
    CParameterComplexDouble flat(nullptr, 0.0, "Flat"); // declared 0..0, equal ends
    KeyPointTransfer(*source, flat, true, false);
    EXPECT_THAT(KeysOf(flat), KeysAre(std::vector<Key>{{0, 0}, {0.3, 25}, {1, 100}}));
}

TEST(KeyPointTransfer, CtrlMirrorsTheCurveInTime) {
    CParameterComplexDouble source(nullptr, 0.0, "S");
    SetKeys(source, {{0, 1}, {0.2, 2}, {1, 3}});
    auto* k = source.GetKeyPoint(1);
    k->SetHandle1(-0.05, -1); // incoming, set
    k->SetHandle2(0.1, 3);    // outgoing, set
    k->SetCurveFlags(kCurveHandle1Set | kCurveHandle2Set | kCurveBuilt);
    k->SetSmooth(true);
    k->SetCurveType(4);
    k->SetLowCount(2);
    k->SetHighCount(5);
    auto* last = source.GetKeyPoint(2);
    last->SetHandle1(-0.3, 7);
    last->SetHandle2(0.4, 9); // outgoing but not set
    last->SetCurveFlags(kCurveHandle1Set);

    HeldCtrl ctrl;
    SetInputState(&ctrl);
    CParameterComplexDouble target(nullptr, 0.0, "T");
    TransferKeyPoints(nullptr, &target, &source);
    SetInputState(nullptr);

    EXPECT_THAT(KeysOf(target), KeysAre(std::vector<Key>{{0, 3}, {0.8, 2}, {1, 1}}));
    const auto* m = target.GetKeyPoint(1);
    EXPECT_EQ(m->GetHandle1(), (CurveVector{-0.1, 3}));
    EXPECT_EQ(m->GetHandle2(), (CurveVector{0.05, -1}));
    EXPECT_EQ(m->GetCurveFlags(), kCurveHandle1Set | kCurveHandle2Set | kCurveBuilt);
    EXPECT_TRUE(m->GetSmooth());
    EXPECT_EQ(m->GetCurveType(), 4);
    EXPECT_EQ(m->GetLowCount(), 2);
    EXPECT_EQ(m->GetHighCount(), 5);
    // The source's last key: only its incoming handle was set, so it goes out and nothing comes in.
    const auto* first = target.GetKeyPoint(0);
    EXPECT_EQ(first->GetHandle1(), (CurveVector{}));
    EXPECT_EQ(first->GetHandle2(), (CurveVector{0.3, 7}));
    EXPECT_EQ(first->GetCurveFlags(), kCurveHandle2Set);

    // Forward: handles keep their roles; their heights follow the rescaling (0..10 into 0..1000).
    source.SetRange(0.0, 10.0);
    CParameterComplexLong scaled(nullptr, 0, "L");
    scaled.SetRange(0, 1000);
    KeyPointTransfer(source, scaled, true, false);
    EXPECT_EQ(scaled.GetKeyPoint(1)->GetHandle2(), (CurveVector{0.1, 300}));
    EXPECT_EQ(scaled.GetKeyPoint(1)->GetHandle1(), (CurveVector{-0.05, -100}));
    EXPECT_EQ(scaled.GetKeyPoint(1)->m_Position, 0.2);
}

TEST(KeyPointTransfer, RefusedInputsChangeNothing) {
    auto source = Percent();
    auto target = Unit();
    SetKeys(*target, {{0, 0.1}, {1, 0.9}});
    CParameterLong plain(nullptr, 5, "TransparencyLevels");
    CParameterEnum choice(nullptr, 1, "Choice");
    FakeEffect wrongKind;
    wrongKind.list = {&plain};
    FakeEffect none;

    EXPECT_EQ(TransferKeyPoints(nullptr, nullptr, source.get()), -1);
    EXPECT_EQ(TransferKeyPoints(nullptr, &choice, source.get()), -1);
    EXPECT_EQ(TransferKeyPoints(nullptr, target.get(), &choice), -1);
    EXPECT_EQ(TransferKeyPoints(nullptr, target.get(), nullptr), -1);
    EXPECT_EQ(TransferKeyPoints(&none, target.get(), nullptr), -1);
    EXPECT_EQ(TransferKeyPoints(&wrongKind, target.get(), nullptr), -1);
    EXPECT_EQ(TransferKeyPoints(nullptr, &choice, &choice), -1);
    EXPECT_EQ(TransferKeyPoints(nullptr, target.get(), target.get()), 0); // onto itself
    EXPECT_THAT(KeysOf(*target), KeysAre(std::vector<Key>{{0, 0.1}, {1, 0.9}}));

    // A source without keys: the target gets its two end keys back, not an empty list.
    source->DeleteAllPoints();
    EXPECT_EQ(TransferKeyPoints(nullptr, target.get(), source.get()), 0);
    EXPECT_THAT(KeysOf(*target), KeysAre(std::vector<Key>{{0, 0.1}, {1, 0.9}}));
    EXPECT_EQ(target->GetKeyValueAt(0), 0.1);
}

struct FakeScene : ITransparencyPresetScene {
    FakeEffect effect;
    bool hasEffect = true;
    int* released;
    explicit FakeScene(int* r) : released(r) {}
    ~FakeScene() override { ++*released; }
    IEffectParameters* GetFirstEffectOfFirstObject() override {
        return hasEffect ? &effect : nullptr;
    }
};

struct FakeProject : ITransparencyPresetProject {
    std::unique_ptr<CParameterComplexLong> levels = Percent("TransparencyLevels");
    int released = 0;
    int asked = -1;
    std::shared_ptr<ITransparencyPresetScene> GetScene(int index) override {
        asked = index;
        if (index > 1)
            return nullptr;
        auto scene = std::make_shared<FakeScene>(&released);
        scene->hasEffect = index == 0;
        scene->effect.list = {levels.get()};
        return scene;
    }
};

TEST(KeyPointTransfer, PresetScenes) {
    auto target = Unit();
    EXPECT_EQ(ApplyTransparencyLevelsFromTemplate(0, target.get()), -1); // no preset project

    FakeProject project;
    SetKeys(*project.levels, {{0, 10000}, {0.5, 0}, {1, 10000}});
    project.levels->SetChangingModeQuiet(3);
    SetTransparencyPresetProject(&project);
    EXPECT_EQ(ApplyTransparencyLevelsFromTemplate(0, target.get()), 3);
    EXPECT_THAT(KeysOf(*target), KeysAre(std::vector<Key>{{0, 1}, {0.5, 0}, {1, 1}}));
    EXPECT_EQ(project.released, 1);

    EXPECT_EQ(ApplyTransparencyLevelsFromTemplate(1, target.get()), -1); // no effect
    EXPECT_EQ(project.released, 2);
    EXPECT_EQ(ApplyTransparencyLevelsFromTemplate(7, target.get()), -1); // no scene
    EXPECT_EQ(project.asked, 7);
    EXPECT_THAT(KeysOf(*target), KeysAre(std::vector<Key>{{0, 1}, {0.5, 0}, {1, 1}}));
    SetTransparencyPresetProject(nullptr);
}

} // namespace
