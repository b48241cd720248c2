/*
 * Checks how a scene reports the transitions its objects use, how a transition project is cloned,
 * what a scene file stores of them, and how scenes are copied between projects. The transitions
 * are auxiliary projects with one scene, wrapped and put straight into the mix blocks of test
 * drawables. The fixture installs the scene factory, a recording library and the object classes
 * before a test creates its projects, because both creation and reading back depend on them.
 */
#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "model/project/SceneCopies.h"
#include "model/project/TransitionProject.h"
#include "model/project/TransitionsPool.h"
#include "storage/keyed/StorageReader.h"

namespace qc::project::testing {
namespace {

constexpr int kContentClass = 9101;

// The content of a transition (kind bit 0x2).
class CContent : public objtest::CTestClass<CDrawableObject> {
public:
    CContent() : CTestClass(kContentClass, "CTransitionContent", 0x2, 0) {}
};

// The generation counts how often a resource was cloned: the original is 0 and its clone 1, which
// lets a test tell a copy from a shared original.
class CImageResource : public IResource {
public:
    explicit CImageResource(int generation) : generation(generation) {}
    int generation;
    int GetKind() const override { return kImage; }
    ResourceRef CloneResource() const override {
        return ResourceRef::Adopt(new CImageResource(generation + 1));
    }
};

// An object with one resource slot.
class CResourceHolder : public objtest::CTestClass<CDrawableObject> {
public:
    // The factory builds a CContent for this same class id, so a copy is a CResourceHolder only if
    // it was made through Clone.
    CResourceHolder() : CTestClass(kContentClass, "CTransitionContent", 0x2, 0) {}
    ResourceRef slot;
    int GetResourceCount() const override { return 1; }
    ResourceRef GetResource(int) const override { return slot; }
    bool SetResource(int, const ResourceRef& r) override {
        slot = r;
        return true;
    }
    // Copy knows nothing of the slot, so it is carried over by hand. Source and copy then hold the
    // same resource until SetResource gives the copy another.
    CResourceHolder* Clone(int flags) override {
        auto* c = new CResourceHolder();
        c->Copy(this, flags);
        c->slot = slot;
        return c;
    }
};

// Records what is handed in and reports it as new, so a test can check both the number of
// resources taken over and which ones.
class CAddingLibrary : public CFakeLibrary {
public:
    std::vector<ResourceRef> added;
    ResourceRef AddResource(const ResourceRef& r, bool* addedNew) override {
        added.push_back(r);
        *addedNew = true;
        return r;
    }
};

// Lets the tests compare ids without depending on the order in which the container lists its
// objects.
std::vector<std::int32_t> Sorted(std::vector<std::int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

class SceneTransitionsTest : public ProjectTest {
protected:
    // The library creator has to be in place before a test creates a project, since the clone test
    // casts the project's library to CAddingLibrary. Registering the content class lets a scene
    // read from a file rebuild its content object from the class id.
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        GetProjectServices().createLibrary = [](CProjectSettings*) {
            return std::make_shared<CAddingLibrary>();
        };
        CObjectFactory::Instance().RegisterAny(kContentClass, [] { return new CContent(); });
        objtest::RegisterTestObjectClasses();
    }
    // Needs a CScene at index i, because the result of the cast is dereferenced at once.
    static CScene& SceneOf(const ProjectRef& p, int i = 0) {
        return *dynamic_cast<CScene*>(p->GetScene(i).Get());
    }
    // A transition project of one scene holding one content object.
    ProjectRef TransitionProject(CBaseObject* content = nullptr) {
        // Takes over the content passed in. The local reference ends with the function, after
        // which the scene's container keeps the object alive. The check inside is an EXPECT
        // because a gtest ASSERT cannot be used in a function that returns a value.
        ProjectRef t = CreateAuxiliaryProject(nullptr);
        t->AddScene(CScene::CreateEmpty(t.Get(), 0));
        ObjectRef object = ObjectRef::Attach(content ? content : new CContent());
        EXPECT_TRUE(SceneOf(t).GetContainer()->Add(object.Get()));
        return t;
    }
    // The returned pointer is not owned by the caller and stays good as long as the container
    // holds the object. Id and rectangle are set after Add, so they are the final values whatever
    // adding does.
    objtest::CTestDrawable* AddDrawable(CScene& scene, int id, int width) {
        auto* d = objtest::MakeDrawable(id, 0, 100);
        ObjectRef hold = ObjectRef::Attach(d);
        EXPECT_TRUE(scene.GetContainer()->Add(d));
        d->SetObjectId(id);
        d->SetRect(0, 0, width, 100);
        return d;
    }
};

TEST_F(SceneTransitionsTest, UsagesGroupObjectsByNameSideAndOptionallySize) {
    ProjectRef p = CProject::CreateNew(nullptr, false);
    p->AddNewScene();
    CScene& scene = SceneOf(p);
    ProjectRef fade = TransitionProject(), wipe = TransitionProject(),
               partner = TransitionProject();
    // Every call makes its own wrapper around the same project, so the objects have to be grouped
    // by name and side and not by wrapper.
    const auto setIn = [&](objtest::CTestDrawable* d) {
        d->GetMixBlock().LeftName = "Fade";
        d->GetMixBlock().LeftTransition = CTransitionProject::Wrap(fade);
    };
    setIn(AddDrawable(scene, 1, 100));
    setIn(AddDrawable(scene, 2, 100));
    objtest::CTestDrawable* wide = AddDrawable(scene, 3, 200);
    setIn(wide);
    wide->GetMixBlock().RightName = "Fade"; // same name on the other side: an entry of its own
    wide->GetMixBlock().RightTransition = CTransitionProject::Wrap(wipe);
    wide->GetMixBlock().NeighbourTransition = CTransitionProject::Wrap(partner);

    std::vector<TransitionPoolEntry> any;
    scene.CollectTransitionUsages(any, false);
    // Two entries: "Fade" as the opening of objects 1, 2 and 3, and "Fade" as the closing of
    // object 3. The opening comes first because it is added first for each object.
    ASSERT_EQ(any.size(), 2u);
    EXPECT_EQ(Sorted(any[0].mixInIds), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(any[0].side, 1);
    EXPECT_EQ(any[0].templateProject.Get(), fade.Get());
    EXPECT_EQ(any[1].mixOutIds, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(any[1].side, 0);
    EXPECT_EQ(any[1].templateProject.Get(), wipe.Get());
    EXPECT_EQ(any[1].cachedProject.Get(), partner.Get());

    std::vector<TransitionPoolEntry> sized;
    scene.CollectTransitionUsages(sized, true);
    // The opening entry now splits by width into 1 and 2 at 100 and 3 at 200. The closing of
    // object 3 makes the third entry.
    ASSERT_EQ(sized.size(), 3u);
    EXPECT_EQ(Sorted(sized[0].mixInIds), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(sized[1].mixInIds, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(sized[1].width, 200);
}

TEST_F(SceneTransitionsTest, CloneKeepsOnlyTheTransitionWithCopiedResources) {
    // Without transition content there is nothing to clone.
    ProjectRef plain = CreateAuxiliaryProject(nullptr);
    plain->AddScene(CScene::CreateEmpty(plain.Get(), 0));
    EXPECT_FALSE(plain->CloneTransitionProject());
    // A scene with an object in it is still not enough: the object has to be transition content.
    ProjectRef other = TransitionProject(new objtest::CTestDrawable());
    EXPECT_FALSE(other->CloneTransitionProject());

    // The raw pointer stays usable to the end of the test because the project t keeps the object,
    // and the copy is compared against it below.
    auto* holder = new CResourceHolder();
    holder->slot = ResourceRef::Adopt(new CImageResource(0));
    ProjectRef t = TransitionProject(holder);
    SceneOf(t).SetTitle("Dissolve");
    SceneOf(t).SetAudioVolume(-3);
    ProjectRef clone = t->CloneTransitionProject();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.Get(), t.Get());
    EXPECT_TRUE(clone->IsAuxiliary());
    ASSERT_EQ(clone->GetScenes().size(), 1u);
    CScene& scene = SceneOf(clone);
    EXPECT_EQ(scene.GetSceneUID(), SceneOf(t).GetSceneUID());
    EXPECT_EQ(scene.GetTitle(), "Dissolve");
    EXPECT_EQ(scene.GetAudioVolume(), -3);
    // The clone's container is expected to have its notifications switched off.
    EXPECT_FALSE(scene.GetContainer()->IsNotifying());
    ASSERT_EQ(scene.GetContainer()->GetSize(), 1);
    auto* copied = dynamic_cast<CResourceHolder*>(scene.GetContainer()->GetObjectAt(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, holder);
    // The copy holds a copy of the resource, taken into the new project's library.
    auto& library = static_cast<CAddingLibrary&>(*clone->GetLibrary());
    // One resource slot in the source must lead to exactly one AddResource call, and the copy must
    // hold the very resource that was added.
    ASSERT_EQ(library.added.size(), 1u);
    EXPECT_EQ(copied->slot.Get(), library.added[0].Get());
    // Generation 1 shows a single clone; 0 would be the shared original and 2 a copy of a copy.
    // The source must still hold generation 0.
    EXPECT_EQ(static_cast<CImageResource*>(copied->slot.Get())->generation, 1);
    EXPECT_EQ(static_cast<CImageResource*>(holder->slot.Get())->generation, 0);
}

TEST_F(SceneTransitionsTest, SceneFileCarriesTheTransitionsOfItsObjects) {
    ProjectRef p = CProject::CreateNew(nullptr, false);
    p->AddNewScene();
    CScene& scene = SceneOf(p);
    ProjectRef fade = TransitionProject();
    objtest::CTestDrawable* d = AddDrawable(scene, 7, 100);
    // An object with no positive mix is passed over by LinkTransition, so the drawable gets a mix
    // length as well as a transition.
    d->GetMixBlock().LeftMix = 10;
    d->GetMixBlock().LeftName = "Fade";
    d->GetMixBlock().LeftTransition = CTransitionProject::Wrap(fade);
    const std::string path = PathOf("t.vscn");
    ASSERT_TRUE(scene.SaveScene(path, nullptr));

    {
        // The block ends the reader before the same file is opened again through OpenScene.
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CPropertiesReader section = root.OpenProperties(kSceneFileFmtid);
        std::int32_t count = 0;
        std::vector<std::int32_t> left;
        std::string node;
        // Key names end in the index of the pool entry, so the single entry is found under
        // LeftTransitions0, NodeUID0 and the storage TransitionScene0.
        EXPECT_TRUE(section.ReadInt("TransitionsPoolCount", &count));
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(section.ReadIntArray("LeftTransitions0", &left));
        EXPECT_EQ(left, (std::vector<std::int32_t>{7}));
        EXPECT_TRUE(section.ReadString("NodeUID0", &node));
        EXPECT_EQ(node, "Fade");
        section.CloseProperties();
        CStorageReader embedded = root.OpenStorage("TransitionScene0");
        EXPECT_FALSE(embedded.IsFailed());
        EXPECT_FALSE(embedded.OpenStorage("TransitionsLibrary").IsFailed());
    }

    ProjectRef q = CProject::CreateNew(nullptr, false);
    q->AddNewScene();
    CScene& read = SceneOf(q);
    ASSERT_TRUE(read.OpenScene(path, nullptr));
    // The stored link names the object by id, so the id has to survive the file for the transition
    // to find its object again.
    CBaseObject* object = read.GetContainer()->FindObjectByID(7);
    ASSERT_NE(object, nullptr);
    const MixSettings* mix = object->GetMixSettings();
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->LeftName, "Fade");
    CProject* attached = ProjectOfTransition(mix->LeftTransition.Get());
    ASSERT_NE(attached, nullptr);
    // Reading builds a new project: it is not the one that was saved, but its scene has the same
    // SceneUID and a content object of the same class.
    EXPECT_NE(attached, fade.Get());
    EXPECT_EQ(SceneOf(ProjectRef(attached)).GetSceneUID(), SceneOf(fade).GetSceneUID());
    EXPECT_EQ(SceneOf(ProjectRef(attached)).GetContainer()->GetObjectAt(0)->GetClassId(),
              kContentClass);
}

TEST_F(SceneTransitionsTest, ScenesCopyIntoOtherProjectsWithOrWithoutTheirIdentity) {
    ProjectRef t = TransitionProject();
    CScene& source = SceneOf(t);
    source.SetTitle("Wipe");
    source.SetDescription("left to right");
    source.SetOwnFrameRate(25);
    source.SetAudioVolume(-4);
    // The second top-level object is what makes this scene count as two-sided in the checks on the
    // node and the descriptor below.
    ObjectRef second = ObjectRef::Attach(new objtest::CTestDrawable());
    ASSERT_TRUE(source.GetContainer()->Add(second.Get()));

    ProjectRef target = CProject::CreateNew(nullptr, false);
    target->AddNewScene();
    // With true the copy keeps the SceneUID and its own frame rate; with false, further down, it
    // gets another SceneUID and a frame rate of 0.
    SceneHandle copy = CopySceneIntoProject(target.Get(), &source, true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(target->GetScenes().size(), 2u);
    EXPECT_EQ(copy->GetSceneUID(), source.GetSceneUID());
    EXPECT_EQ(copy->GetTitle(), "Wipe");
    EXPECT_EQ(copy->GetDescription(), "left to right");
    EXPECT_EQ(copy->GetOwnFrameRate(), 25);
    EXPECT_EQ(copy->GetAudioVolume(), -4);
    EXPECT_EQ(copy->GetContainer()->GetLayersCollection()->GetObjects().size(), 2u);
    EXPECT_NE(copy->GetContainer()->GetObjectAt(0), source.GetContainer()->GetObjectAt(0));

    SceneHandle plain = CopySceneIntoProject(target.Get(), &source, false);
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->GetSceneUID(), source.GetSceneUID());
    EXPECT_EQ(plain->GetOwnFrameRate(), 0);
    EXPECT_FALSE(CopySceneIntoProject(nullptr, &source, true));

    // The node of a scene: found by its SceneUID, two-sided with two top-level objects.
    const TemplateSceneNode node =
        MakeTemplateNodeForScene(target.Get(), source.GetSceneUID(), nullptr);
    ASSERT_TRUE(node.ok);
    EXPECT_EQ(node.scene.Get(), copy.Get());
    EXPECT_TRUE(node.severalObjects);
    EXPECT_TRUE(node.notStylePreset);
    EXPECT_FALSE(MakeTemplateNodeForScene(target.Get(), "none", nullptr).ok);
    // The pool's default services use the same routines.
    struct CServices : ITransitionServices {
        CProject* GetTransitionsProject() override { return nullptr; }
        bool HasTemplateCatalogue() const override { return false; }
        std::optional<std::string> FindTemplatePath(const std::string&) override { return {}; }
        bool AddTemplateScene(const std::string&, const std::string&, CProject&,
                              CProject&) override {
            return false;
        }
    } services;
    // The project reaches the application's transitions project unless it keeps version 1.
    struct CHolding : CServices {
        ProjectRef transitions = CreateAuxiliaryProject(nullptr);
        CProject* GetTransitionsProject() override { return transitions.Get(); }
    } holding;
    // The pool is given the address of a local object, so it has to be uninstalled again before
    // the test ends and the object is gone.
    InstallTransitionsPool(&holding);
    EXPECT_EQ(target->GetTransitionsProject(), holding.transitions.Get());
    target->SetPoolVersion(1);
    EXPECT_EQ(target->GetTransitionsProject(), nullptr);
    InstallTransitionsPool(nullptr);

    TransitionDescriptor descriptor;
    ASSERT_TRUE(services.MakeTransitionDescriptor(*t, "Wipe-node", source, &descriptor));
    // The descriptor carries the node name passed in, not the SceneUID of the scene it was made
    // from.
    EXPECT_EQ(descriptor.nodeUid, "Wipe-node");
    EXPECT_TRUE(descriptor.twoSided);
    ProjectRef other = CProject::CreateNew(nullptr, false);
    EXPECT_TRUE(services.CopySceneIntoProject(source, *other));
    EXPECT_TRUE(FindSceneByUid(*other, source.GetSceneUID(), false));
}

} // namespace
} // namespace qc::project::testing
