/*
 * Pins the basic behaviour of a model object: its defaults, what each copy mode carries over, who
 * keeps parents and children alive, how its times map to the cursor, and how resources and
 * waveforms are refreshed. Heap objects are counted by reference and mostly held through
 * ObjectRef, while many tests simply put an object on the stack. Small stubs for LUTs, caches and
 * parameters count the calls that reach them. Some tests switch process-wide state (layers mode,
 * the parameter table, the waveform computer) and must put it back before they end, or later tests
 * would run under it.
 */
#include "model/objectbase/BaseObject.h"

#include <new>

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"

using namespace qc::objtest;

TEST(BaseObject, FreshObjectDefaults) {
    CBaseObject o;
    EXPECT_EQ(o.GetClassId(), 0);
    EXPECT_EQ(o.GetObjectId(), -1);
    EXPECT_EQ(o.GetLoadedId(), -1);
    EXPECT_EQ(o.GetKindFlags(), 0x8000025u);
    EXPECT_EQ(o.GetOwnBlending(), (BlendingSettings{102, 0, 0, 1, 0, 1000}));
    EXPECT_EQ(o.GetWaveform(), (WaveformSettings{0, 1, 0, 1, 1, 250}));
    EXPECT_EQ(o.GetEffectDuration(), -1);
    EXPECT_EQ(o.GetStartTime(), 0);
    EXPECT_EQ(o.GetDuration(), 0);
    EXPECT_EQ(o.GetRelativeRect(), (CRectD{0, 0, 1, 1}));
    EXPECT_EQ(o.GetRefCount(), 1);
    EXPECT_EQ(o.GetPictureFlags(), 4u);
    EXPECT_EQ(o.GetVisibilityState(), 6);

    // The default blending mode is chosen while the object is being built: the check runs after
    // layers mode is back on and still reads 100, not 102. Turning it back on also keeps the other
    // tests on their usual defaults.
    SetLayersMode(false);
    CBaseObject withoutLayers;
    SetLayersMode(true);
    EXPECT_EQ(withoutLayers.GetBlendingMode(), 100);
}

TEST(BaseObject, KindTestsAreExact) {
    CBaseObject o;
    for (const char* yes : {"CBaseObject", "CDiagramEntity"})
        EXPECT_TRUE(o.IsKindOf(yes)) << yes;
    for (const char* no : {"cbaseobject", "CBaseObject ", "CBase", ""})
        EXPECT_FALSE(o.IsKindOf(no)) << no;
    // The first argument adds bits and the second removes them: 0x8000025 without 0x8000005 leaves
    // 0x20, and 0x400 on top gives 0x420. Bit 0x1 is then gone, so a test for either of 0x400 |
    // 0x1 passes and a test for both fails.
    o.SetKindFlags(0x400, 0x8000005);
    EXPECT_EQ(o.GetKindFlags(), 0x420u);
    EXPECT_TRUE(o.HasKindFlag(0x400 | 0x1));
    EXPECT_FALSE(o.HasAllKindFlags(0x400 | 0x1));
    EXPECT_FALSE(IsClassIdOf(nullptr, 0));
    EXPECT_TRUE(IsClassIdOf(&o, 0));
}

namespace {
// Sets the id, times, rectangles, links, blending, waveform and template ids away from their
// defaults, so that a group copied by mistake or left out shows up. The caller takes over the one
// reference the object is born with.
CBaseObject* MakeSource() {
    auto* s = MakeObject(7, 10, 50);
    s->SetRect(1, 2, 30, 40);
    s->SetCreationLinks(1, 1);
    s->SetRelativeRect(0.1, 0.2, 0.3, 0.4);
    s->SetOwnBlending({5, 1, 1, 0, 1, 500});
    s->GetWaveform().Height = 77;
    s->SetTemplateIds("f", "s", "e", 12);
    return s;
}
} // namespace

TEST(BaseObject, CopyFlagsChooseWhatIsCopied) {
    ObjectRef source = ObjectRef::Attach(MakeSource());
    {
        CBaseObject t;
        t.Copy(source.Get(), 4); // settings only
        EXPECT_EQ(t.GetObjectId(), -1);
        EXPECT_EQ(t.GetDuration(), 0);
        EXPECT_EQ(t.GetCreationLinks(), (std::pair<int, int>{0, 0}));
        EXPECT_EQ(t.GetRelativeRect(), (CRectD{0, 0, 1, 1}));
        EXPECT_EQ(t.GetBlendingMode(), 5);
        EXPECT_EQ(t.GetWaveform().Height, 77);
        EXPECT_EQ(t.GetEffectUID(), "e");
    }
    // Both modes carry the identity, times and geometry. They part over the children, which mode 1
    // leaves behind; FullCopyClonesChildrenLayersAndMarkers checks that.
    for (int flags : {0, 1}) {
        CBaseObject t;
        t.Copy(source.Get(), flags);
        EXPECT_EQ(t.GetObjectId(), 7);
        EXPECT_EQ(t.GetStartTime(), 10);
        EXPECT_EQ(t.GetDuration(), 50);
        EXPECT_EQ(t.GetRectF(), (CRectD{1, 2, 30, 40}));
        EXPECT_EQ(t.GetRelativeRect(), (CRectD{0.1, 0.2, 0.3, 0.4}));
        EXPECT_EQ(t.GetCreationLinks(), (std::pair<int, int>{1, 1}));
    }
    {
        CBaseObject t;
        t.Copy(source.Get(), 2); // the id and the waveform block only
        EXPECT_EQ(t.GetObjectId(), 7);
        EXPECT_EQ(t.GetWaveform().Height, 77);
        EXPECT_EQ(t.GetBlendingMode(), 102);
        EXPECT_EQ(t.GetDuration(), 0);
    }
    {
        // From a plain entity only the entity part is copied.
        CDiagramEntity entity;
        entity.SetTitle("plain");
        CBaseObject t;
        t.SetObjectId(3);
        t.Copy(&entity, 0);
        EXPECT_EQ(t.GetTitle(), "plain");
        EXPECT_EQ(t.GetObjectId(), 3);
    }
}

TEST(BaseObject, CopyRebuildsTheParameterList) {
    CBaseObject source;
    auto* category = source.InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "Cat"));
    auto* level =
        source.InsertParameter(1, std::make_unique<CParameterComplexLong>(category, 40, "Level"));
    auto* mode =
        source.InsertParameter(2, std::make_unique<CParameterComplexLong>(category, 2, "Mode"));
    // Marks the parameter as level 2, which a settings copy passes over: the target's Mode keeps
    // its 9 instead of taking the source's 2.
    mode->SetLevel(2);
    source.InsertParameter(3, std::make_unique<CParameterBool>(nullptr, 1, "Loose"));

    CBaseObject target;
    CParameterCat categoryKey(nullptr, 1,
                              "Cat"); // gives the target's parameters their category key
    auto* own = target.InsertParameter(
        0, std::make_unique<CParameterComplexLong>(&categoryKey, 1, "Level"));
    target.InsertParameter(1, std::make_unique<CParameterComplexLong>(&categoryKey, 9, "Mode"));
    target.Copy(&source, 4);
    // Order of the source; the matching parameter object is kept; kind 1 without category is
    // dropped, the category (kind 0) stays and links its members.
    ASSERT_EQ(target.GetParameters().size(), 3u);
    EXPECT_EQ(target.GetParameters()[0]->GetKeyName(), "Cat");
    // The target's own Level object survives at a new index and only takes over the value, 1
    // becoming 40, so a pointer held to it stays valid across the copy.
    EXPECT_EQ(target.GetParameters()[1].get(), own);
    // Before the copy its category was categoryKey, which lives on this test's stack and was never
    // inserted into the target. The copy has to relink it to the target's own Cat, or the link
    // would outlast the key.
    EXPECT_EQ(own->GetOwner(), target.GetParameters()[0].get());
    std::int32_t v = 0;
    own->GetKeyValue(0, &v);
    EXPECT_EQ(v, 40);
    target.GetParameters()[2]->GetKeyValue(0, &v);
    EXPECT_EQ(v, 9) << "level-2 parameters are not copied by a settings copy";
    EXPECT_EQ(target.GetParameters()[2]->GetOwner(), target.GetParameters()[0].get());
    (void)level;

    // A source without parameters empties the target, whatever the flags.
    CBaseObject empty;
    target.Copy(&empty, 2);
    EXPECT_TRUE(target.GetParameters().empty());
}

TEST(BaseObject, FullCopyClonesChildrenLayersAndMarkers) {
    ObjectRef source = ObjectRef::Attach(MakeObject(1, 0, 100));
    ObjectRef child = ObjectRef::Attach(MakeObject(2, 5, 10));
    source->AddChild(child.Get());
    auto* layer = new CLayerObject();
    layer->GetObjectIds() = {2};
    source->AddLayer(layer);
    layer->Release();
    auto marker = MakeSharedMarker();
    marker->m_Name = "m";
    source->AddMarker(marker);

    CBaseObject target;
    target.Copy(source.Get(), 0);
    ASSERT_EQ(target.GetChildren().GetObjects().size(), 1u);
    CBaseObject* copied = target.GetChildren().GetObjects()[0];
    // A new object, not a shared one: it points to the target as its parent, and moving it to 99
    // leaves the original at 5.
    EXPECT_NE(copied, child.Get());
    EXPECT_EQ(copied->GetParentObject(), &target);
    copied->SetStartTime(99);
    EXPECT_EQ(child->GetStartTime(), 5);
    ASSERT_EQ(target.GetChildren().GetLayers().size(), 1u);
    EXPECT_NE(target.GetChildren().GetLayers()[0], layer);
    EXPECT_EQ(target.GetChildren().GetLayers()[0]->GetObjectIds(), std::vector<std::int32_t>{2});
    ASSERT_EQ(target.GetChildren().GetMarkers().size(), 1u);
    EXPECT_NE(target.GetChildren().GetMarkers()[0], marker);
    EXPECT_EQ(*target.GetChildren().GetMarkers()[0], *marker);

    CBaseObject settingsOnly;
    settingsOnly.Copy(source.Get(), 1);
    EXPECT_TRUE(settingsOnly.GetChildren().GetObjects().empty());
}

TEST(BaseObject, DestroyedParentLeavesHeldChildAliveAndFree) {
    ObjectRef child = ObjectRef::Attach(MakeObject(2, 0, 10));
    {
        // Holds the parent's only reference, so the parent dies at the end of this block. It must
        // then drop its reference to the child, bringing the count from 2 to 1, and clear the
        // child's parent link, which does not keep the parent alive and would otherwise dangle.
        ObjectRef parent = ObjectRef::Attach(MakeObject(1, 0, 10));
        parent->AddChild(child.Get());
        EXPECT_EQ(child->GetRefCount(), 2);
        EXPECT_EQ(child->GetParentObject(), parent.Get());
    }
    EXPECT_EQ(child->GetRefCount(), 1);
    EXPECT_EQ(child->GetParentObject(), nullptr);
    EXPECT_EQ(child->GetAbsoluteStartTime(), 0);
}

TEST(BaseObject, KeyDurations) {
    RegisterTestObjectClasses();
    struct Case {
        int duration, expected;
    };
    // The span is the duration less one, but at least 1: 10 gives 9, while 0, 1 and 2 all give 1.
    // The object of class 2003 below counts its full 10 frames instead.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{10, 9}}) {
        CBaseObject o;
        o.SetDurationSimple(c.duration);
        EXPECT_EQ(o.GetKeyFrameSpan(), c.expected) << c.duration;
    }
    ObjectRef audio = ObjectRef::Attach(CreateObjectByClassID(2003));
    audio->SetDurationSimple(10);
    EXPECT_EQ(audio->GetKeyFrameSpan(), 10);
}

TEST(BaseObject, TimeSpansAtTheCursor) {
    CTestContainer container;
    CBaseObject* parent = container.AddTop(MakeObject(1, 100, 120));
    ObjectRef child = ObjectRef::Attach(MakeObject(2, 50, 100));
    parent->AddChild(child.Get());
    container.Bind(child.Get());
    // The child starts at 100 + 50 = 150. Its own end would be 250, but the parent ends at 220 and
    // cuts it there.
    EXPECT_EQ(child->GetAbsoluteStartTime(), 150);
    EXPECT_EQ(child->GetAbsoluteEndTime(150), 220);
    // 50 + 100, the end of the child in the parent's own time; it may exceed the parent's 120
    // frames.
    EXPECT_EQ(parent->GetContentDuration(), 150);
    EXPECT_EQ(child->GetParentDuration(), 120);
    EXPECT_EQ(parent->GetParentDuration(), 1000);

    struct Case {
        int time;
        bool shown;
    };
    // The start frame counts and the end frame does not: a span of 100 to 220 shows at 219 but not
    // at 220.
    for (Case c : {Case{99, false}, Case{100, true}, Case{219, true}, Case{220, false}}) {
        container.CurrentTime = c.time;
        EXPECT_EQ(parent->IsShownAtCursor(), c.shown) << c.time;
    }
    int local = 0;
    EXPECT_TRUE(child->GetLocalCursorTime(&local));
    EXPECT_EQ(local, 220 - 150);

    CBaseObject* empty = container.AddTop(MakeObject(3, 0, 0));
    container.CurrentTime = 0;
    EXPECT_FALSE(empty->IsShownAtCursor());
    parent->SetVisible(0);
    container.CurrentTime = 160;
    EXPECT_FALSE(child->IsShownAtCursor()) << "hidden with its parent";
}

TEST(BaseObject, LeavingTheCursorReleasesCachesOnce) {
    CTestContainer container;
    auto* o = static_cast<CTestDrawable*>(container.AddTop(MakeDrawable(1, 0, 10)));
    // The object has to be seen as shown first: it is the step from shown to hidden that releases
    // the caches, so the second hidden update below releases nothing more.
    EXPECT_TRUE(o->UpdateShownAtCursor());
    container.CurrentTime = 20;
    EXPECT_FALSE(o->UpdateShownAtCursor());
    EXPECT_FALSE(o->UpdateShownAtCursor());
    EXPECT_EQ(o->ReleaseCacheCalls, 1);
}

// The container follows the object from one parent to the next, also to a plain entity container
// (no objects container) made where the last container was.
TEST(BaseObject, ContainerFollowsTheParent) {
    CBaseObject o;
    // Raw storage lets two containers of different types live at the same address one after the
    // other. An object that recognised its container by address alone would then hand out the old
    // container's interface.
    alignas(CTestContainer) unsigned char storage[sizeof(CTestContainer)];
    auto* first = new (storage) CTestContainer();
    CTestContainer second;
    o.SetParentContainer(first);
    EXPECT_EQ(o.GetContainer(), static_cast<IObjectsContainer*>(first));
    o.SetParentContainer(&second);
    EXPECT_EQ(o.GetContainer(), static_cast<IObjectsContainer*>(&second));
    o.SetParentContainer(first);
    EXPECT_EQ(o.GetContainer(), static_cast<IObjectsContainer*>(first));
    CDiagramEntityContainer* at = first;
    first->~CTestContainer();
    auto* plain = new (storage) CDiagramEntityContainer();
    ASSERT_EQ(static_cast<CDiagramEntityContainer*>(plain), at);
    o.SetParentContainer(plain);
    EXPECT_EQ(o.GetContainer(), nullptr);
    o.SetParentContainer(nullptr);
    EXPECT_EQ(o.GetContainer(), nullptr);
    plain->~CDiagramEntityContainer();
}

TEST(BaseObject, NullLinksGiveNullAccessors) {
    CBaseObject o;
    EXPECT_EQ(o.GetContainer(), nullptr);
    EXPECT_EQ(o.GetScene(), nullptr);
    EXPECT_EQ(o.GetProject(), nullptr);
    EXPECT_EQ(o.GetResourceLibrary(), nullptr);
    EXPECT_EQ(o.GetOwnerList(), nullptr);
    EXPECT_FALSE(o.GetLayerObject());
    EXPECT_EQ(o.GetParentDuration(), 0);
    EXPECT_EQ(o.GetProcessingMode(), 1);
    int t = 5;
    EXPECT_FALSE(o.GetLocalCursorTime(&t));
    // The output is written even on failure, so the 5 must not survive.
    EXPECT_EQ(t, 0);
    // Two objects return the same address, one of them a temporary, so the default is shared and
    // not a part of either object.
    EXPECT_EQ(&o.GetBaseEffectsParamsOrDefault(), &CBaseObject().GetBaseEffectsParamsOrDefault());
}

// Leaving play mode: a LUT that changed meanwhile is taken again (its tables and the object's are
// dropped, a LUT effect's picture too) and the whole parameter list becomes active again.
TEST(BaseObject, ReloadChangedResourcesTakesChangedLutsAgain) {
    struct Lut : IResource {
        int GetKind() const override { return kLut; }
        bool IsChanged() const override { return Changed; }
        void SetChanged(bool changed) override { Changed = changed; }
        void ReleaseCachedTables() override { ++Released; }
        bool Changed = false;
        int Released = 0;
    };
    struct LutEffect : CTestDrawable {
        LutEffect() { SetClassId(kClassLutEffect2); }
    };
    struct Case {
        bool changed;
        bool lutEffect;
        int released, invalidated;
    };
    for (const Case c : {Case{false, false, 0, 0}, Case{true, false, 1, 0}, Case{false, true, 0, 0},
                         Case{true, true, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.changed << c.lutEffect);
        std::unique_ptr<CTestDrawable> d(c.lutEffect ? new LutEffect() : new CTestDrawable());
        auto* lut = new Lut();
        ResourceRef ref = ResourceRef::Attach(lut);
        d->SetResource(d->GetResourceCount() - 1, ref);
        lut->Changed = c.changed;
        d->PrepareForPlayback(1, false);
        const int generation = d->GetBaseEffectsParams()->GetLutCacheGeneration();
        const int invalidated = d->InvalidateCalls;
        d->ReloadChangedResources(0);
        EXPECT_FALSE(lut->Changed);
        EXPECT_EQ(lut->Released, c.released);
        EXPECT_EQ(d->GetBaseEffectsParams()->GetLutCacheGeneration(), generation + c.released);
        EXPECT_EQ(d->InvalidateCalls - invalidated, c.invalidated);
        EXPECT_TRUE(d->GetAnimatedParameters().empty());
    }
}

TEST(BaseObject, ReleaseGridItemsReachesEveryParameter) {
    struct Row : CParameterBool {
        explicit Row(int* released) : CParameterBool(nullptr, 1, "Row"), Released(released) {}
        void ReleaseGridItem() override { ++*Released; }
        int* Released;
    };
    int released = 0;
    CTestDrawable d;
    const std::size_t before = d.GetParameters().size();
    d.InsertParameter(0, std::make_unique<Row>(&released));
    // The first insertion made the list one longer, so before + 1 is its end. With a row at each
    // end, a loop that starts late or stops early is noticed.
    d.InsertParameter(int(before) + 1, std::make_unique<Row>(&released));
    d.ReleaseGridItems();
    EXPECT_EQ(released, 2);
}

// Without the waveform worker a shown waveform is computed at once, and hidden when it cannot be.
TEST(BaseObject, WaveformsWithoutTheWorker) {
    std::int32_t worker = 0;
    // The table refers to the local variable, so writing to worker switches the setting. It is
    // passed without a length, and the empty entry ends it.
    qc::base::AppParameterEntry table[2] = {{qc::base::kAppParamBool, "UseWaveformThread", &worker},
                                            {}};
    qc::base::SetAppParameterTable(table);
    struct Cache : IWaveformCache {
        void Invalidate(int level) override { Levels.push_back(level); }
        std::vector<int> Levels;
    };
    struct Sounding : CTestDrawable {
        Sounding(int classId, std::uint64_t kinds, bool withCache) : HasCache(withCache) {
            if (classId)
                SetClassId(classId);
            AddKindFlags(kinds);
        }
        IWaveformCache* GetWaveformCache() override { return HasCache ? &Own : nullptr; }
        bool HasCache;
        Cache Own;
    };
    static int computed;
    static bool succeeds;
    SetWaveformComputer([](IWaveformCache&, CBaseObject*) {
        ++computed;
        return succeeds;
    });
    struct Case {
        int worker, show, classId;
        std::uint64_t kinds;
        bool cache, ok;
        int computations, showAfter;
    };
    // Show is cleared in two cases, a missing cache and a failed computation. With the worker on,
    // with Show at 0, or for an object without a waveform of its own, nothing is computed and Show
    // stays as it was.
    for (const Case c : {
             Case{1, 1, kClassAudio, 0, true, true, 0, 1},      // the worker computes it
             Case{0, 0, kClassAudio, 0, true, true, 0, 0},      // not shown
             Case{0, 1, 0, 0, true, true, 0, 1},                // no waveform of its own
             Case{0, 1, kClassVideo, 0, true, true, 1, 1},      // computed
             Case{0, 1, kClassAudio, 0, true, false, 1, 0},     // failed: hidden
             Case{0, 1, 0, kObjAudioEffect, false, true, 0, 0}, // no cache: hidden
             Case{0, 1, 0, kObjAudioVisualisation, true, true, 1, 1},
         }) {
        SCOPED_TRACE(::testing::Message() << c.classId << " " << c.kinds << " " << c.worker);
        worker = c.worker;
        computed = 0;
        succeeds = c.ok;
        Sounding o(c.classId, c.kinds, c.cache);
        o.GetWaveform().Show = c.show;
        o.RefreshWaveform();
        EXPECT_EQ(computed, c.computations);
        EXPECT_EQ(o.GetWaveform().Show, c.showAfter);
    }

    // Invalidating from a child reaches the root and every child; without the worker the
    // waveforms are hidden.
    for (const int on : {0, 1}) {
        worker = on;
        auto* root = new Sounding(kClassVideo, 0, true);
        ObjectRef holder = ObjectRef::Attach(root);
        auto* effect = new Sounding(0, kObjAudioEffect, true);
        ObjectRef effectHolder = ObjectRef::Attach(effect);
        root->AddChild(effect);
        effect->SetParentObject(root);
        root->GetWaveform().Show = effect->GetWaveform().Show = 1;
        // Called on the child, yet the root's cache is reached too, and each of the two exactly
        // once. Show then ends equal to on: the waveforms stay visible with the worker and are
        // hidden without it.
        effect->InvalidateRootWaveforms(1);
        EXPECT_EQ(root->Own.Levels, std::vector<int>{1});
        EXPECT_EQ(effect->Own.Levels, std::vector<int>{1});
        EXPECT_EQ(root->GetWaveform().Show, on);
        EXPECT_EQ(effect->GetWaveform().Show, on);
    }
    // Both settings outlive the test, and the table refers to a local variable, so they are
    // withdrawn before returning.
    SetWaveformComputer(nullptr);
    qc::base::SetAppParameterTable(nullptr);
}

TEST(BaseObject, LutSlotAndProperties) {
    struct Lut : IResource {
        int GetKind() const override { return kLut; }
    };
    CTestDrawable d;
    ResourceRef lut = ResourceRef::Attach(new Lut());
    EXPECT_FALSE(d.GetResource(0));
    d.SetResource(d.GetResourceCount() - 1, lut);
    EXPECT_EQ(d.GetResource(d.GetResourceCount() - 1).Get(), lut.Get());
    // The uses list of {0} puts the LUT in slot 0, which is also the last one. The index here is
    // therefore -1, and it reads as an empty reference.
    EXPECT_FALSE(d.GetResource(d.GetResourceCount() - 2));
    EXPECT_EQ(d.FindResourceUses(lut.Get()), std::vector<int>{0});
    EXPECT_TRUE(d.HasResources());
    CTestDrawable copy;
    copy.Copy(&d, 8);
    EXPECT_EQ(copy.GetResource(0).Get(), lut.Get());

    PropertyValue value = std::int32_t(3);
    d.SetProperty("CompositionMode", value);
    EXPECT_EQ(d.GetBlendingMode(), 3);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
    value = std::int32_t(4);
    // Names match by case, so this one changes nothing and the mode stays 3; the value passed in
    // is emptied all the same.
    d.SetProperty("compositionmode", value);
    EXPECT_EQ(d.GetBlendingMode(), 3);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));

    // Whole turns are taken off and the fraction is kept: 370.25 - 360 = 10.25.
    d.SetRotateAngle(370.25);
    EXPECT_DOUBLE_EQ(d.GetRotateAngle(), 10.25);
}
