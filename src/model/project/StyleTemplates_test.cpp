// Style presets on objects, the mix transition ids and the template variants.
#include "model/project/StyleTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/container/ContainerTestSupport.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/Project.h"
#include "model/project/TransitionProject.h"

namespace qc::project {
namespace {

using namespace qc::objtest;

// An effect child for the tests. The filter goes in as the first template id and the style as the
// second, so Effect("user", 0) later shows up in Styles() as "/user/0": no filter, style "user",
// source 0.
ObjectRef Effect(const std::string& style = {}, int source = 0, const std::string& filter = {}) {
    // A class whose copies keep their kind flags.
    ObjectRef e = ObjectRef::Attach(new CTestSolidDrawable());
    e->SetStartAndDuration(0, 10);
    e->AddKindFlags(kObjEffect);
    e->SetTemplateIds(filter, style, "", 0);
    e->SetCreationSource(source);
    return e;
}

// Presets in memory: project 0 scene 0 "A1" and scene 1 "A2" of group "glow", scene 2 "B" of
// group "frame".
struct Presets : IStylePresetProjects {
    std::vector<ObjectRef> scenes;
    // The lists run parallel to scenes by index. The third identifier holds markup characters and
    // has to come back unchanged on the effect that the preset adds.
    std::vector<std::string> uids{"A1", "A2", "<B & \"c\">"}, groups{"glow", "glow", "frame"};
    Presets() {
        for (std::size_t i = 0; i < uids.size(); ++i) {
            ObjectRef root = ObjectRef::Attach(MakeDrawable(-1, 0, 50));
            root->AddChild(Effect().Get());
            scenes.push_back(root);
        }
    }
    bool GetPresetScene(int project, int index, StylePreset* out) override {
        if (project != 0 || index < 0 || index >= int(scenes.size()))
            return false;
        *out = {uids[std::size_t(index)], groups[std::size_t(index)],
                scenes[std::size_t(index)].Get()};
        return true;
    }
};

struct StyleFixture : ::testing::Test {
    // The container is built with the scene's address, so scene is declared first: it is
    // constructed before c and destroyed after it.
    CTestScene scene;
    CObjectsContainer c{&scene};
    Presets presets;
    ObjectRef target;
    void SetUp() override {
        RegisterTestObjectClasses();
        c.SetUndoLimit(-1);
        target = ObjectRef::Attach(MakeDrawable(-1, 5, 40));
        // Kind flag 256 is what ApplyStyleTemplate looks for: the plain object in a later test
        // lacks it and gets neither children nor an undo step.
        target->AddKindFlags(256);
        ASSERT_TRUE(c.Add(target.Get()));
    }
    // One "filter/style/source" string per child, in child order, so that a single comparison
    // checks ids and positions together. Preset 1 gives "A1/glow/2".
    std::vector<std::string> Styles() const {
        std::vector<std::string> out;
        for (CBaseObject* e : target->GetChildren().GetObjects())
            out.push_back(e->GetFilterUID() + "/" + e->GetStyleUID() + "/" +
                          std::to_string(e->GetCreationSource()));
        return out;
    }
};

TEST_F(StyleFixture, PresetsReplaceTheirGroupAndToggle) {
    // Without layers a preset goes before the first effect that stayed after the removed one;
    // with layers each preset effect has a layer of its own, the new one next to (after) that
    // effect's layer, and a layer left empty goes.
    const std::string b = "<B & \"c\">/frame/2";
    // Before the replacing step the children are user, mine, A1 and B. Preset 2 shares the group
    // "glow" with A1, so A1 goes. Without layers A2 takes the place in front of B; with layers it
    // ends up behind B.
    struct Mode {
        bool layers;
        std::vector<std::string> replaced;
    } const modes[] = {{false, {"/user/0", "/mine/1", "A2/glow/2", b}},
                       {true, {"/user/0", "/mine/1", b, "A2/glow/2"}}};
    // ASSERT_TRUE leaves the test function early, so a destructor puts the layers mode back;
    // otherwise a failed run with layers off would carry over into later tests.
    struct Restore {
        ~Restore() { SetLayersMode(true); }
    } restore;
    for (const Mode& m : modes) {
        SetLayersMode(m.layers);
        target = ObjectRef::Attach(MakeDrawable(-1, 5, 40));
        target->AddKindFlags(256);
        ASSERT_TRUE(c.Add(target.Get()));
        // The sources are 0, 2 and 1 in that order. Source 2 is the mark that applying a preset
        // leaves, so "old" counts as preset-made and is the one that preset 0 removes.
        target->AddChild(Effect("user", 0).Get());
        target->AddChild(Effect("old", 2).Get());
        target->AddChild(Effect("mine", 1).Get());
        // Preset 0 takes off only what a preset put there.
        const int undo = c.GetUndoCount();
        // The result is false although an effect is removed, since no active object has been set.
        // The removal takes exactly one undo step.
        EXPECT_FALSE(ApplyStyleTemplate({target.Get()}, 0, &c, true, &presets));
        EXPECT_EQ(Styles(), (std::vector<std::string>{"/user/0", "/mine/1"}));
        EXPECT_EQ(c.GetUndoCount(), undo + 1);

        struct Step {
            int preset;
            std::vector<std::string> styles;
        } steps[] = {
            {1, {"/user/0", "/mine/1", "A1/glow/2"}},
            {3, {"/user/0", "/mine/1", "A1/glow/2", b}}, // another group stays
            {2, m.replaced},                             // the same group replaces
            {2, {"/user/0", "/mine/1", b}},              // applied again: off
        };
        for (const Step& s : steps) {
            ApplyStyleTemplate({target.Get()}, s.preset, &c, false, &presets);
            EXPECT_EQ(Styles(), s.styles) << s.preset << " layers " << m.layers;
            const auto& layers = target->GetChildren().GetLayers();
            // The two effects added directly with AddChild have no layer, hence the minus 2: four
            // children after preset 3 make two layers. With layers off the count stays 0.
            EXPECT_EQ(layers.size(), m.layers ? s.styles.size() - 2 : 0u) << s.preset;
            for (const CLayerObject* layer : layers)
                EXPECT_FALSE(layer->GetObjectIds().empty()) << "no empty layer stays";
        }
        // The preset's effects took the object's time and stayed off the preset itself.
        ApplyStyleTemplate({target.Get()}, 1, &c, false, &presets);
        // Source 0 on the preset's own effect shows that the mark 2 was put on a copy only.
        EXPECT_EQ(presets.scenes[0]->GetChildren().GetObjects().front()->GetCreationSource(), 0);
    }
}

TEST_F(StyleFixture, ObjectsWithoutTheFlagAndTheActiveObjectResult) {
    ObjectRef plain = ObjectRef::Attach(MakeDrawable(-1, 0, 10));
    ASSERT_TRUE(c.Add(plain.Get()));
    const int undo = c.GetUndoCount();
    EXPECT_FALSE(ApplyStyleTemplate({plain.Get()}, 1, &c, true, &presets));
    EXPECT_TRUE(plain->GetChildren().GetObjects().empty());
    EXPECT_EQ(c.GetUndoCount(), undo) << "no object taken: no snapshot";
    // Unknown preset numbers change nothing.
    EXPECT_FALSE(ApplyStyleTemplate({target.Get()}, 10001, &c, true, &presets));
    // 10001 lies in project 1 by the numbering checked below, and Presets answers for project 0
    // only, so no preset is found.
    EXPECT_TRUE(target->GetChildren().GetObjects().empty());
    // True only when the active object changed.
    EXPECT_FALSE(ApplyStyleTemplate({target.Get()}, 1, &c, false, &presets));
    // Up to here target was not active, so applying preset 1 returned false even though the preset
    // exists. Once target is active, the next call returns true.
    c.SetActiveObject(target.Get(), false, false);
    EXPECT_TRUE(ApplyStyleTemplate({target.Get()}, 3, &c, false, &presets));
    EXPECT_FALSE(ApplyStyleTemplate({target.Get()}, 0, nullptr, false, &presets));
}

// Numbers start at 1. Project 0 has 1 to 9999 with index number - 1, project 1 has 10000 to 19999
// with index number - 10000, and project 2 takes the rest: 2147483646 - 20000 = 2147463646.
TEST(StylePresets, NumbersNameScenesOfTheThreeProjects) {
    struct Case {
        int number, project, index;
        bool ok;
    } cases[] = {{0, 0, 0, false},    {-5, 0, 0, false},
                 {1, 0, 0, true},     {9999, 0, 9998, true},
                 {10000, 1, 0, true}, {19999, 1, 9999, true},
                 {20000, 2, 0, true}, {2147483646, 2, 2147463646, true}};
    for (const Case& k : cases) {
        int p = -1, i = -1;
        EXPECT_EQ(ResolvePresetNumber(k.number, &p, &i), k.ok) << k.number;
        if (k.ok) {
            EXPECT_EQ(std::make_pair(p, i), std::make_pair(k.project, k.index)) << k.number;
        }
    }
}

TEST(StyleTemplates, TagsReachEveryEffectOfTheTree) {
    ObjectRef root = ObjectRef::Attach(MakeDrawable(-1, 0, 10));
    ObjectRef outer = Effect(), inner = Effect(),
              drawable = ObjectRef::Attach(MakeDrawable(-1, 0, 10));
    // inner hangs below outer, not directly below root, so the tag reaches it only if the walk
    // goes on into an effect's own children.
    outer->AddChild(inner.Get());
    root->AddChild(outer.Get());
    root->AddChild(drawable.Get());
    TagTemplateEffects(root.Get(), "P", "G");
    for (CBaseObject* e : {outer.Get(), inner.Get()}) {
        EXPECT_EQ(e->GetFilterUID(), "P");
        EXPECT_EQ(e->GetStyleUID(), "G");
        EXPECT_EQ(e->GetCreationSource(), 2);
    }
    EXPECT_EQ(drawable->GetCreationSource(), 0) << "not an effect";
}

TEST(StyleTemplates, VariantsAreMadeOnce) {
    TemplateCatalogue cat;
    TemplateNode folder;
    folder.Names = {{0, "Fades"}, {1, "Fondus"}};
    folder.Ids[0] = "F", folder.Ids[1] = "f";
    TemplateNode leaf;
    leaf.Type = 3;
    leaf.Names = {{0, "Cross"}};
    leaf.Ids[0] = "C", leaf.Ids[1] = "c";
    folder.Children = {leaf};
    TemplateNode fixed = folder;
    fixed.State = kTemplateStateFixed;
    cat.Nodes = {folder, fixed};
    // The folder gets its two copies directly behind it, soft at 1 and sharp at 2. The fixed node
    // gets none and moves from 1 to 3, which makes four nodes.
    MakeTemplateVariants(cat, true);
    ASSERT_EQ(cat.Nodes.size(), 4u);
    EXPECT_EQ(cat.Nodes[0].Names[0], "Fades");
    EXPECT_EQ(cat.Nodes[1].Children[0].Names[0], "Cross soft");
    // Both ids of the leaf get the same suffix, "~5" for soft and "~0" for sharp.
    EXPECT_EQ(cat.Nodes[1].Children[0].Ids[0], "C~5");
    EXPECT_EQ(cat.Nodes[1].Children[0].Ids[1], "c~5");
    EXPECT_EQ(cat.Nodes[1].Children[0].State, kTemplateStateVariant);
    EXPECT_EQ(cat.Nodes[1].Names[0], "Fades") << "a node without a type keeps its names";
    EXPECT_EQ(cat.Nodes[2].Children[0].Names[0], "Cross sharp");
    EXPECT_EQ(cat.Nodes[2].Children[0].Ids[0], "C~0");
    EXPECT_EQ(cat.Nodes[3].State, kTemplateStateFixed);
    MakeTemplateVariants(cat, false);
    EXPECT_EQ(cat.Nodes.size(), 4u) << "no variants of variants, none made twice";
    // The order flag puts "sharp" first.
    TemplateCatalogue other;
    other.Nodes = {folder};
    MakeTemplateVariants(other, false);
    EXPECT_EQ(other.Nodes[1].Children[0].Ids[0], "C~0");
}

TEST(StyleTemplates, MixTransitionIdsOnce) {
    std::vector<std::string> ids{"keep"};
    CollectMixTransitionIds(nullptr, ids);
    const TransitionRef t = TransitionRef::Attach(new CTestTransition());
    struct Case {
        const char* left;
        bool leftSet;
        const char* right;
        bool rightSet;
    } cases[] = {{"Fade", true, "Wipe", true},   // both new
                 {"Fade", true, "fade", true},   // exact comparison: "fade" is another id
                 {"Slide", false, "Wipe", true}, // an unset transition gives none
                 {"keep", true, "", true}};      // already listed; empty ids are none
    // The list grows from "keep" by "Fade" and "Wipe", then by "fade". The third row adds nothing,
    // because "Slide" has no transition and "Wipe" is listed; the fourth adds nothing either.
    for (const Case& k : cases) {
        ObjectRef o = ObjectRef::Attach(MakeDrawable(-1, 0, 10));
        MixSettings& mix = static_cast<CDrawableObject*>(o.Get())->GetMixBlock();
        mix.LeftName = k.left, mix.RightName = k.right;
        if (k.leftSet)
            mix.LeftTransition = t;
        if (k.rightSet)
            mix.RightTransition = t;
        CollectMixTransitionIds(o.Get(), ids);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"keep", "Fade", "Wipe", "fade"}));
    // A transition that carries its scene's identifier is listed by it, not by the name.
    auto* named = new CTestTransition();
    named->SceneUID = "{7A1C}";
    const TransitionRef withId = TransitionRef::Attach(named);
    for (int i = 0; i < 2; ++i) {
        ObjectRef o = ObjectRef::Attach(MakeDrawable(-1, 0, 10));
        MixSettings& mix = static_cast<CDrawableObject*>(o.Get())->GetMixBlock();
        mix.LeftName = "Fade";
        mix.LeftTransition = withId;
        // The second pass names the right side "Zoom", yet neither that name nor a second "{7A1C}"
        // may appear, since both sides carry the same identifier.
        mix.RightName = i ? "Zoom" : "";
        mix.RightTransition = withId;
        CollectMixTransitionIds(o.Get(), ids);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"keep", "Fade", "Wipe", "fade", "{7A1C}"}));
}

TEST(StyleTemplates, TransitionProjectsIdentifyThemselvesByTheirScene) {
    containertest::Settings settings;
    ProjectRef project = CProject::CreateNew(nullptr, false);
    auto* scene = dynamic_cast<CScene*>(project->AddNewScene().Get());
    ASSERT_TRUE(scene);
    scene->SetSceneUID("{B00C}");
    const TransitionRef t = CTransitionProject::Wrap(project);
    ASSERT_TRUE(t);
    // The wrapper holds the project and asks its first scene at the time of the call, so the scene
    // tagged above must be the project's first.
    EXPECT_EQ(t->GetFirstSceneUID(), "{B00C}");
}

} // namespace
} // namespace qc::project
