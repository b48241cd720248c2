/*
 * Runs the editor context's file wizard entry points and its selection preview against doubles,
 * then checks what the wizard was handed and what the scene holds afterwards. The fixture installs
 * its factories in the context's ports: ShowFileWizard asks for a wizard, prepare scripts it, the
 * context fills in its data, and DoModal calls onRun, where a test can look at that data. The
 * results a test put into the wizard's own scene are then expected back in the project's scene.
 * Tests that need a wizard to outlive the run build a FakeWizard themselves and call
 * RunNewFileWizard or RunOldFileWizard directly. Counters, texts and logs add up over a whole
 * test, so a test with several runs clears them or counts on the sum.
 */
#include "model/editorcontext/EditorOpsTestSupport.h"
#include "model/objectbase/ObjectFactory.h"

#include <set>

namespace qc::editortest {
namespace {

// A wizard double: its scene holds the result objects; it records what it was given.
class FakeWizard : public IFileWizard {
public:
    FileWizardData data;
    project::CProject* project = nullptr;
    std::uint64_t size = 0;
    // Starts at -1 so that a position that was never set cannot pass for the expected 0, 0.
    double left = -1, top = -1;
    // DoModal returns answer: with 1 the result is taken over, while the tests use 0 and 2 for
    // runs that should leave the scene alone.
    int answer = 1, runs = 0;
    // templatesChanged starts true so that a test can see the context clear it before the run;
    // changeTemplates makes the run itself set it again.
    bool changeTemplates = false, templatesChanged = true;
    project::SceneHandle scene;
    std::function<void()> onRun;
    std::set<const CBaseObject*> withTransition;
    // Stays null unless a test checks the order of calls; the test's own port lambdas write to the
    // same vector.
    std::vector<std::string>* log = nullptr;

    explicit FakeWizard(project::CProject* p) { scene = project::CScene::CreateEmpty(p, 0); }
    // The local reference ends with this method, so the returned pointer is valid only because the
    // scene's container holds the object.
    CBaseObject* AddResult(int start, int duration) {
        ObjectRef o = ObjectRef::Attach(new CFakeMedia(33));
        // Editable sets the same flag. Selected media without it is left out of the edits the
        // wizard gets, as the plain object in the first test shows.
        o->AddKindFlags(64);
        o->SetStartAndDuration(start, duration, false);
        EXPECT_TRUE(scene->GetContainer()->Add(o.Get()));
        return o.Get();
    }
    FileWizardData& GetData() override { return data; }
    void SetProject(project::CProject* p) override { project = p; }
    void SetTargetSize(std::uint64_t packed) override { size = packed; }
    void SetTargetPosition(double l, double t) override { left = l, top = t; }
    project::IProjectScene* GetResultScene() override { return scene.Get(); }
    bool GetTemplatesChanged() const override { return templatesChanged; }
    void SetTemplatesChanged(bool changed) override { templatesChanged = changed; }
    void RefreshTransitions() override {
        if (log)
            log->push_back("refresh");
    }
    bool HasTransitionRecord(const CBaseObject* o) const override {
        return withTransition.count(o) != 0;
    }
    // The template flag is set last, after onRun, so onRun still sees the value the context left
    // there before the run.
    int DoModal() override {
        if (log)
            log->push_back("modal");
        ++runs;
        if (onRun)
            onRun();
        if (changeTemplates)
            templatesChanged = true;
        return answer;
    }
};

// Writes into vectors of the fixture because the progress object belongs to the context and is
// gone by the time a test checks it.
struct FakeProgress : IProgressPort {
    std::vector<std::string>* texts;
    std::vector<int>* positions;
    FakeProgress(std::vector<std::string>* t, std::vector<int>* p) : texts(t), positions(p) {}
    void SetText(const std::string& text) override { texts->push_back(text); }
    void SetPos(int position) override { positions->push_back(position); }
};

class WizardTest : public OpsTest {
protected:
    std::vector<std::pair<bool, FakeWizard*>> made; // older?, wizard (alive during the run)
    // Called inside the factory, before the context has handed over its data, so checks on that
    // data belong in onRun. It is looked up at each call, which lets a test replace it between
    // runs.
    std::function<void(FakeWizard&)> prepare;
    std::vector<std::string> texts;
    std::vector<int> positions;
    int rebuilt = 0;
    void SetUp() override {
        OpsTest::SetUp();
        // The context receives the ownership; the raw pointer kept in made must not be followed
        // once ShowFileWizard has returned, only the older flag beside it.
        ctx.Ports.wizards = [this](bool older) {
            auto w = std::make_unique<FakeWizard>(project.Get());
            made.emplace_back(older, w.get());
            if (prepare)
                prepare(*w);
            return w;
        };
        // Drops the parent argument; the test that cares about it installs its own port.
        ctx.Ports.progress = [this](int) {
            return std::make_unique<FakeProgress>(&texts, &positions);
        };
        ctx.Ports.rebuildTemplates = [this] { ++rebuilt; };
    }
    // Media that the wizard accepts for re-editing. Passing a layer's id puts several of them on
    // one layer.
    CFakeMedia* Editable(int start, int duration, int layer = -1) {
        CFakeMedia* o = AddMedia(start, duration, 33, layer);
        o->AddKindFlags(64);
        return o;
    }
};

TEST_F(WizardTest, AWizardSpriteGoesToTheOlderWizardAndTwoObjectsToTheNewOne) {
    ObjectRef sprite = ObjectRef::Attach(CreateObjectByClassID(kClassSprite));
    // A creation source of 1 marks the sprite as made by a wizard, which is what sends it to the
    // older one.
    sprite->SetCreationSource(1);
    sprite->SetStartAndDuration(0, 50);
    ASSERT_TRUE(c->Add(sprite.Get()));
    layersTimeline.blocks = {sprite.Get()};
    // An answer of 0 keeps the scene as it is, so that the next steps can go on using it.
    prepare = [](FakeWizard& w) { w.answer = 0; };
    ctx.ShowFileWizard(nullptr, nullptr, true);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].first);

    CFakeMedia* later = Editable(60, 10);
    CFakeMedia* plain = AddMedia(30, 10);
    CFakeMedia* earlier = Editable(20, 10);
    // Given out of time order and with a plain object in between: the wizard must get the objects
    // starting at 20 and 60, in that order, without the one at 30.
    layersTimeline.blocks = {later, plain, earlier};
    std::vector<CBaseObject*> edited;
    prepare = [&](FakeWizard& w) {
        w.answer = 0;
        // The edits are copied out during the run, as the wizard and its data do not outlive it.
        w.onRun = [&] {
            for (auto& e : w.data.edits)
                edited.push_back(e.edited.Get());
        };
    };
    ctx.ShowFileWizard(nullptr, nullptr, true);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FALSE(made[1].first);
    EXPECT_EQ(edited, (std::vector<CBaseObject*>{earlier, later}));
    // Edit mode without selected blocks ends before the wizard shows.
    layersTimeline.blocks = {};
    int runs = 0;
    prepare = [&](FakeWizard& w) { w.onRun = [&] { ++runs; }; };
    ctx.ShowFileWizard(nullptr, nullptr, false);
    EXPECT_EQ(runs, 1); // not edit mode: the new wizard runs (and its result is empty)
    layersTimeline.blocks = {};
    ctx.ShowFileWizard(nullptr, later, false);
    EXPECT_EQ(runs, 2);
    // Calling the method directly shows that the refusal is its own and does not depend on
    // ShowFileWizard.
    FakeWizard direct(project.Get());
    ctx.RunNewFileWizard(direct, true, nullptr, nullptr);
    EXPECT_EQ(direct.runs, 0);
}

// Two edited neighbours are replaced by two results, once with a free layer and once with another
// object in the way. Shifted by 100, the results cover 100 to 120: an object at 200 leaves room on
// the old layer, while one at 115 forces both results onto one new layer.
TEST_F(WizardTest, ReEditingGoesBackIntoTheOldLayerWhenNothingOverlaps) {
    for (bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping);
        CFakeMedia* a = Editable(100, 10);
        CLayerObject* layer = LayerOf(a);
        CFakeMedia* b = Editable(110, 10, layer->GetObjectId());
        CFakeMedia* rest = AddMedia(overlapping ? 115 : 200, 10, 33, layer->GetObjectId());
        // The later object comes first, so the start of 100 has to come from the earliest edited
        // object, not from the first one listed.
        layersTimeline.blocks = {b, a};
        texts.clear(), positions.clear();
        prepare = [&](FakeWizard& w) {
            w.AddResult(0, 10);
            w.AddResult(10, 10);
        };
        const std::size_t layersBefore = Layers().size();
        ctx.ShowFileWizard(nullptr, nullptr, true);
        EXPECT_EQ(a->GetContainer(), nullptr);
        EXPECT_EQ(b->GetContainer(), nullptr);
        EXPECT_EQ(rest->GetContainer(), c);
        // The result starts where the edited objects started.
        std::vector<CBaseObject*> results;
        // The remaining object is left out by pointer, because in the overlapping pass its start
        // of 115 lies inside the window too.
        for (CBaseObject* o : Top())
            if (o != rest && o->GetStartTime() >= 100 && o->GetStartTime() < 130)
                results.push_back(o);
        ASSERT_EQ(results.size(), 2u);
        if (!overlapping) {
            EXPECT_EQ(LayerOf(results[0]), layer);
            EXPECT_EQ(Layers().size(), layersBefore);
        } else {
            EXPECT_NE(LayerOf(results[0]), layer);
            EXPECT_EQ(LayerOf(results[0]), LayerOf(results[1]));
            EXPECT_EQ(Layers().size(), layersBefore + 1);
        }
        EXPECT_EQ(texts, std::vector<std::string>{"Initializing sprite. Please wait."});
        // One step for each result object after the initial 0: with two objects the first ends at
        // 50 and the second at 100.
        EXPECT_EQ(positions, (std::vector<int>{0, 50, 100}));
        // Settings must read the same after the run as before it; the second pass of the loop
        // starts from them as well.
        EXPECT_EQ(ops.DelLayer, 1);
        EXPECT_EQ(c->GetRemovalFlags(), (std::pair{false, false}));
        EXPECT_TRUE(c->IsNotifying());
        // Empties the scene for the next pass. The loop goes over a copy of the list, so removing
        // objects cannot disturb the iteration.
        for (CBaseObject* o : std::vector<CBaseObject*>(Top()))
            c->Remove(o);
    }
    // The double starts with templatesChanged true, so a count of 0 also proves that the flag was
    // cleared before each run.
    EXPECT_EQ(rebuilt, 0);
}

// Edited objects that were alone on their layer: the emptied layer stays for the result (layers
// are kept while the edited objects leave), and the setting is back afterwards.
TEST_F(WizardTest, TheEmptiedLayerOfTheEditedObjectsTakesTheResult) {
    CFakeMedia* a = Editable(100, 10);
    CLayerObject* layer = LayerOf(a);
    // The id is kept because the layer pointer is good only as long as the layer exists, which is
    // the very thing under test.
    const int layerId = layer->GetObjectId();
    CFakeMedia* b = Editable(110, 10, layerId);
    AddMedia(0, 300); // another layer
    layersTimeline.blocks = {a, b};
    prepare = [&](FakeWizard& w) {
        w.AddResult(0, 10);
        w.AddResult(10, 10);
    };
    const std::size_t layersBefore = Layers().size();
    ctx.ShowFileWizard(nullptr, nullptr, true);
    ASSERT_TRUE(c->FindLayerByID(layerId));
    EXPECT_EQ(Layers().size(), layersBefore);
    std::size_t onLayer = 0;
    // Counts by layer id and allows for objects without a layer; the two results must be the ones
    // found there, since both edited objects have left.
    for (CBaseObject* o : Top())
        onLayer += LayerOf(o) && LayerOf(o)->GetObjectId() == layerId ? 1 : 0;
    EXPECT_EQ(onLayer, 2u);
    EXPECT_EQ(ops.DelLayer, 1);
}

// A cancelled run may still have changed the templates, so the reload must not depend on the
// answer, whereas the result object waiting in the wizard's scene has to be ignored.
TEST_F(WizardTest, CancelAndEmptyResultsChangeNothingButReloadChangedTemplates) {
    CFakeMedia* a = Editable(0, 10);
    layersTimeline.blocks = {a};
    prepare = [](FakeWizard& w) {
        w.answer = 2;
        w.changeTemplates = true;
        w.AddResult(0, 10);
    };
    ctx.ShowFileWizard(nullptr, nullptr, true);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(a->GetContainer(), c);
    EXPECT_EQ(Undos(), 0);
    // OK with an empty result would only lose the edited objects: nothing happens.
    prepare = [](FakeWizard& w) { w.answer = 1; };
    ctx.ShowFileWizard(nullptr, nullptr, true);
    EXPECT_EQ(a->GetContainer(), c);
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(ops.DelLayer, 1);
}

TEST_F(WizardTest, TheNewWizardGetsTheTargetAndFiles) {
    std::vector<std::string> files{"/a.png", "/b.png"};
    prepare = [&](FakeWizard& w) {
        // Compared inside the run, when the context has already passed the files on and the wizard
        // still exists.
        w.onRun = [&w, &files] { EXPECT_EQ(w.data.files, files); };
        w.AddResult(0, 10);
    };
    layersTimeline.cursor = 40;
    ctx.ShowFileWizard(&files, nullptr, false);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(Top().size(), 1u);
    // The result's start of 0 is moved to the cursor at 40.
    EXPECT_EQ(Top()[0]->GetStartTime(), 40);
    const CRectD r = Top()[0]->GetRectF();
    // The placed object fills the project's frame of 640 by 360.
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 360);
}

// What the new wizard is given as its target, and the templates it changed on Apply reload too.
TEST_F(WizardTest, TheNewWizardsTargetFollowsTheObjectTheActiveObjectOrTheFrame) {
    ObjectRef sprite = ObjectRef::Attach(CreateObjectByClassID(kClassSprite));
    sprite->SetStartAndDuration(0, 100);
    ASSERT_TRUE(c->Add(sprite.Get()));
    // From 10, 20 to 110, 220 gives the size of 100 by 200 and the position 10, 20 expected inside
    // the sprite.
    sprite->SetRect(10, 20, 110, 220);
    CFakeMedia* given = AddMedia(0, 10);
    struct Case {
        const char* what;
        CBaseObject* active;
        CBaseObject* object;
        std::uint64_t size;
        double left, top;
    } cases[] = {
        {"scene level", nullptr, nullptr, PackTargetSize(640, 360), 0, 0},
        {"inside a sprite", sprite.Get(), nullptr, PackTargetSize(100, 200), 10, 20},
        {"for an object", nullptr, given, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c->SetActiveObject(k.active, false, false);
        FakeWizard w(project.Get());
        // Cancelling keeps each case from adding objects, so all three see the same scene.
        w.answer = 2;
        ctx.RunNewFileWizard(w, false, k.object, nullptr);
        EXPECT_EQ(w.size, k.size);
        EXPECT_EQ(w.left, k.left);
        EXPECT_EQ(w.top, k.top);
        EXPECT_FALSE(w.templatesChanged); // cleared before the run
    }
    // Back to scene level, so that the applied result does not land in the sprite.
    c->SetActiveObject(nullptr, false, false);
    FakeWizard applied(project.Get());
    applied.changeTemplates = true;
    applied.AddResult(0, 10);
    ctx.RunNewFileWizard(applied, false, nullptr, nullptr);
    EXPECT_EQ(rebuilt, 1);
    // Counted over all four runs: only the applied one touches the scroll bars, the three
    // cancelled ones do not.
    EXPECT_EQ(selecting.scrollBars, 1);
}

// The older wizard without a sprite: the transitions load first (progress over the main window),
// and a result with transitions becomes a new wizard sprite at the cursor holding the result.
TEST_F(WizardTest, TheOlderWizardLoadsTransitionsAndMakesASequenceSprite) {
    // Makes the context create sprites of the test's class, whose mode can be read back after the
    // cast below.
    CObjectFactory::Instance().Register(kClassSprite, [] { return new CModeSprite(); });
    std::vector<std::string> log;
    std::vector<int> parents;
    bool loaded = false;
    ctx.Ports.transitionsLoaded = [&] { return loaded; };
    ctx.Ports.loadTransitions = [&] {
        log.push_back("load");
        loaded = true;
    };
    // Replaces the fixture's port to record the parent too: 1 for the loading progress, 0 for the
    // one shown while the result is placed.
    ctx.Ports.progress = [&](int parent) {
        parents.push_back(parent);
        return std::make_unique<FakeProgress>(&texts, &positions);
    };
    layersTimeline.cursor = 40;
    FakeWizard w(project.Get());
    w.log = &log;
    // One object with a transition is enough for the whole result to go into a sprite.
    w.withTransition.insert(w.AddResult(0, 10));
    // Selected on purpose; otherwise the check that the clones come unselected would prove
    // nothing.
    w.AddResult(10, 15)->Select(1);
    // 10 and 15 in sequence make 25, which the new sprite must take as its duration.
    w.scene->SetDuration(25, false, nullptr);
    ctx.RunOldFileWizard(w, false, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"load", "refresh", "modal"}));
    EXPECT_EQ(parents, (std::vector<int>{1, 0}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Initializing sprite. Please wait.");
    // Both progress objects write here: the first 0 comes from loading, and 0, 50, 100 from
    // placing the two objects.
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 50, 100}));
    ASSERT_EQ(Top().size(), 1u);
    auto* sprite = dynamic_cast<CModeSprite*>(Top()[0]);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetCreationSource(), 1);
    EXPECT_EQ(sprite->mode, 2);
    EXPECT_EQ(sprite->GetStartTime(), 40);
    EXPECT_EQ(sprite->GetDuration(), 25);
    EXPECT_EQ(sprite->GetRectF().right, 640);
    std::vector<int> starts;
    for (CBaseObject* child : sprite->GetChildren().GetObjects()) {
        starts.push_back(child->GetStartTime());
        EXPECT_FALSE(child->IsSelected()); // clones going into a sprite come unselected
    }
    // Child times count from the sprite's start, so the cursor at 40 moves the sprite and leaves 0
    // and 10 alone.
    EXPECT_EQ(starts, (std::vector<int>{0, 10}));
    EXPECT_EQ(c->GetActiveObject(), nullptr);
    // Making the sprite and filling it must form a single undo step.
    EXPECT_EQ(Undos(), 1);
    EXPECT_EQ(ops.DelLayer, 1);
    EXPECT_TRUE(c->IsNotifying());

    // Loaded once: the next run shows no loading progress.
    log.clear(), parents.clear();
    FakeWizard again(project.Get());
    again.log = &log;
    again.answer = 2;
    ctx.RunOldFileWizard(again, false, nullptr, nullptr);
    // Neither the load nor the refresh is repeated.
    EXPECT_EQ(log, std::vector<std::string>{"modal"});
    EXPECT_TRUE(parents.empty());
    // A given object that is not a sprite: nothing runs.
    ctx.RunOldFileWizard(again, false, AddMedia(0, 5), nullptr);
    EXPECT_EQ(again.runs, 1);
}

// Re-editing a wizard sprite: its wizard children go to the wizard and are replaced by the result
// from where the first of them started; its other children stay; it grows to hold the result.
TEST_F(WizardTest, ReEditingAWizardSpriteReplacesItsSequence) {
    ObjectRef sprite = ObjectRef::Attach(CreateObjectByClassID(kClassSprite));
    sprite->SetCreationSource(1);
    sprite->SetStartAndDuration(100, 30);
    ASSERT_TRUE(c->Add(sprite.Get()));
    // While the sprite is active, AddMedia puts the objects into it instead of the scene.
    c->SetActiveObject(sprite.Get(), false, false);
    // Added before the earlier child, so the order of the edits must come from the start times and
    // not from the order of adding.
    CFakeMedia* later = AddMedia(15, 10);
    later->SetCreationSource(1);
    CFakeMedia* first = AddMedia(5, 10);
    first->SetCreationSource(1);
    // Has no creation source of 1, which is why it is not handed to the wizard and must survive.
    CFakeMedia* other = AddMedia(0, 30);
    c->SetActiveObject(nullptr, false, false);
    const auto flagsBefore = c->GetRemovalFlags();
    std::vector<CBaseObject*> edited;
    prepare = [&](FakeWizard& w) {
        w.onRun = [&] {
            for (auto& e : w.data.edits)
                edited.push_back(e.edited.Get());
        };
        w.AddResult(0, 20);
        w.AddResult(20, 20);
        w.scene->SetDuration(40, false, nullptr);
    };
    // The sprite is passed as the object and edit mode is off; the object alone must lead to the
    // older wizard.
    ctx.ShowFileWizard(nullptr, sprite.Get(), false);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].first);
    EXPECT_EQ(edited, (std::vector<CBaseObject*>{first, later}));
    EXPECT_EQ(first->GetContainer(), nullptr);
    EXPECT_EQ(later->GetContainer(), nullptr);
    std::vector<int> starts;
    for (CBaseObject* child : sprite->GetChildren().GetObjects())
        if (child != other)
            starts.push_back(child->GetStartTime());
    std::sort(starts.begin(), starts.end());
    // The first edited child started at 5, so results at 0 and 20 land at 5 and 25.
    EXPECT_EQ(starts, (std::vector<int>{5, 25}));
    EXPECT_EQ(other->GetParentObject(), sprite.Get());
    EXPECT_EQ(sprite->GetDuration(), 45); // the wizard scene's 40 from its start 5
    EXPECT_EQ(c->GetRemovalFlags(), flagsBefore);
    EXPECT_EQ(c->GetActiveObject(), nullptr);
    EXPECT_EQ(Undos(), 1);
}

// ---- the preview of the selection -----------------------------------------------------------

TEST_F(OpsTest, PreviewBuildsAThrowAwayProjectOfTheShiftedClones) {
    std::vector<std::string> log;
    // Both pause ports write to one log, so the order between caching and the source player can be
    // checked.
    ctx.Ports.pauseCaching = [&](bool p) { log.push_back(p ? "pause" : "resume"); };
    ctx.Ports.pauseSourcePlayer = [&](bool p) { log.push_back(p ? "player pause" : "player on"); };
    int builds = 0, sceneDuration = -1;
    std::vector<int> starts;
    std::size_t scenes = 0;
    int result = 0;
    // Copies out everything the checks need, because the project passed in is a temporary one. Its
    // return value lets the test play a failed preview.
    ctx.Ports.previewProject = [&](project::CProject& p) {
        ++builds;
        scenes = p.GetScenes().size();
        auto* s = dynamic_cast<project::CSceneSettings*>(p.GetScenes().front().Get());
        sceneDuration = s->GetDuration();
        for (CBaseObject* o : s->GetContainer()->GetLayersCollection()->GetObjects())
            starts.push_back(o->GetStartTime());
        EXPECT_EQ(p.GetWidth(), 640);
        return result;
    };
    // A selection of nothing but an effect gives no preview, and nothing may be paused for it
    // either.
    CFakeMedia* effect = AddMedia(0, 10);
    effect->AddKindFlags(kObjEffect);
    selecting.selection = {effect};
    ctx.BuildSelectionProject(0);
    EXPECT_EQ(builds, 0);
    EXPECT_TRUE(log.empty());

    CFakeMedia* a = AddMedia(30, 20);
    CFakeMedia* b = AddMedia(60, 30);
    selecting.canvasOnly = {a, b};
    ctx.BuildSelectionProject(1);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(scenes, 1u);
    // The selection runs from 30 to 90, hence 60; with 30 taken off, the clones start at 0 and 30.
    EXPECT_EQ(sceneDuration, 60);
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int>{0, 30}));
    // Resuming goes in the reverse order of pausing.
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "player pause", "player on", "resume"}));
    EXPECT_EQ(layersTimeline.flushes, 2);
    // The originals stay where they were.
    EXPECT_EQ(a->GetStartTime(), 30);
    EXPECT_TRUE(answeringMain.messages.empty());
    result = 2;
    ctx.BuildSelectionProject(1);
    ASSERT_EQ(answeringMain.messages.size(), 1u);
    EXPECT_EQ(answeringMain.messages[0].first, "24083");
    // Four entries for each build: the failed one has to resume the player and the caching as
    // well.
    EXPECT_EQ(log.size(), 8u);
}

} // namespace
} // namespace qc::editortest
