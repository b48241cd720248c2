// Project files with transitions on real scenes, read back by the compound-file decoder written
// from the format's layout (olefile).
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "model/project/TransitionProject.h"
#include "model/project/TransitionsPool.h"

namespace qc::project::testing {
namespace {

constexpr int kContentClass = 9102;

// Gives the transition scenes an object to hold. SetUp registers the class under the same id, so
// the object factory can make it again when a file is read.
class CContent : public objtest::CTestClass<CDrawableObject> {
public:
    CContent() : CTestClass(kContentClass, "CTransitionContent", 0x2, 0) {}
};

// The application's side: a transitions project, or none.
class CServices : public ITransitionServices {
public:
    // Empty unless a test fills it, and then GetTransitionsProject returns null, which is the case
    // of an application without transitions.
    ProjectRef transitions;
    CProject* GetTransitionsProject() override { return transitions.Get(); }
    bool HasTemplateCatalogue() const override { return false; }
    std::optional<std::string> FindTemplatePath(const std::string&) override { return {}; }
    bool AddTemplateScene(const std::string&, const std::string&, CProject&, CProject&) override {
        return false;
    }
    // The side of each InstantiateTransition call in order, 0 for mix-in and 1 for mix-out, so a
    // test can check both the side and the number of calls.
    std::vector<int> sides;
    ProjectRef InstantiateTransition(CBaseObject&, const TransitionDescriptor&, int side, CProject&,
                                     IProjectScene&) override {
        sides.push_back(side);
        // A fresh empty project stands for the instance; null would tell the pool that the
        // transition cannot be made.
        return CreateAuxiliaryProject(nullptr);
    }
};

class TransitionsPoolOracle : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        // Comes before any test creates a project, since the pool reaches only projects created
        // after it was installed.
        InstallTransitionsPool(&services);
        CObjectFactory::Instance().RegisterAny(kContentClass, [] { return new CContent(); });
        objtest::RegisterTestObjectClasses();
    }
    void TearDown() override {
        // The installed pool refers to the services member, which is destroyed with the fixture,
        // so it is replaced first.
        InstallTransitionsPool(nullptr);
        ProjectTest::TearDown();
    }
    // Needs a project whose scene 0 is a real CScene: the result of the cast is used without a
    // check.
    static CScene& SceneOf(const ProjectRef& p) {
        return *dynamic_cast<CScene*>(p->GetScene(0).Get());
    }
    // A project whose object 7 fades in with the transition "Fade".
    ProjectRef ProjectWithTransition(std::string* nodeUid) {
        ProjectRef fade = CreateAuxiliaryProject(nullptr);
        fade->AddScene(CScene::CreateEmpty(fade.Get(), 0));
        ObjectRef content = ObjectRef::Attach(new CContent());
        EXPECT_TRUE(SceneOf(fade).GetContainer()->Add(content.Get()));
        *nodeUid = SceneOf(fade).GetSceneUID();

        ProjectRef p = CProject::CreateNew(nullptr, false);
        p->AddNewScene();
        auto* d = objtest::MakeDrawable(7, 0, 100);
        ObjectRef hold = ObjectRef::Attach(d);
        EXPECT_TRUE(SceneOf(p).GetContainer()->Add(d));
        // Set after the object has joined the container, so it ends with id 7, the one the tests
        // search for after reading the file.
        d->SetObjectId(7);
        d->GetMixBlock().LeftMix = 10;
        d->GetMixBlock().LeftName = *nodeUid;
        d->GetMixBlock().LeftTransition = CTransitionProject::Wrap(fade);
        return p;
    }
    // Decodes the file with a separate Python script and not with the project's own reader. A
    // failing run is reported, and its output is still returned for the checks that follow.
    std::string Dump(const std::string& path) {
        auto dump = test::RunCommand(
            {"/usr/bin/python3", (test::SourceDir() / "tools/qcstore/oledump.py").string(), path});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        return dump.out;
    }
    CServices services;
};

// Saves twice: the first attempt moves the project to version 1, the second writes it. The file
// must then hold the scene and library of the transition under index 0.
TEST_F(TransitionsPoolOracle, WithoutATransitionsProjectTheVersionOnePoolEmbedsTheScene) {
    QC_REQUIRE_TOOL("python3");
    std::string node;
    ProjectRef p = ProjectWithTransition(&node);
    const std::string path = PathOf("v1.vproj");
    ProjectSaveContext context;
    context.withProjectData = true;
    // The save that finds no transitions project fails and leaves the project on version 1.
    EXPECT_FALSE(p->SaveProject(path, context));
    ASSERT_TRUE(p->SaveProject(path, context));
    const std::string out = Dump(path);
    EXPECT_NE(out.find("TransitionsPoolCount"), std::string::npos) << out;
    EXPECT_NE(out.find("LeftTransitions0"), std::string::npos) << out;
    EXPECT_NE(out.find("NodeUID0"), std::string::npos) << out;
    EXPECT_NE(out.find("TransitionScene0"), std::string::npos) << out;
    EXPECT_NE(out.find("TransitionsLibrary"), std::string::npos) << out;
    // With both version-2 names absent, the file is a plain version-1 project and not the double
    // form of a converted one.
    EXPECT_EQ(out.find("TransitionsCache"), std::string::npos) << out;
    EXPECT_EQ(out.find("NodeUIDV2"), std::string::npos) << out;

    // Read back, the object gets its own copy of the embedded transition.
    ProjectRef q = CProject::CreateNew(nullptr, false);
    ProjectLoadContext load;
    ASSERT_TRUE(q->OpenProject(path, nullptr, load));
    EXPECT_EQ(q->GetPoolVersion(), 1);
    CBaseObject* object = SceneOf(q).GetContainer()->FindObjectByID(7);
    ASSERT_NE(object, nullptr);
    CProject* attached = ProjectOfTransition(object->GetMixSettings()->LeftTransition.Get());
    ASSERT_NE(attached, nullptr);
    // The embedded scene kept its SceneUID through the file, so the object is joined to the right
    // transition.
    EXPECT_EQ(SceneOf(ProjectRef(attached)).GetSceneUID(), node);
}

TEST_F(TransitionsPoolOracle, VersionTwoStoresLinksAndANestedProjectOfTheScenesUsed) {
    QC_REQUIRE_TOOL("python3");
    std::string node;
    ProjectRef p = ProjectWithTransition(&node);
    services.transitions = CreateAuxiliaryProject(nullptr);
    SceneHandle known = CScene::CreateEmpty(services.transitions.Get(), 0);
    // Links name scenes by SceneUID. Without the same UID as in the object's LeftName, the save
    // would not find this scene to copy into the cache.
    known->SetSceneUID(node);
    ObjectRef content = ObjectRef::Attach(new CContent());
    // One top-level object makes the transition one-sided.
    ASSERT_TRUE(known->GetContainer()->Add(content.Get()));
    services.transitions->AddScene(known);
    const std::string path = PathOf("v2.vproj");
    ProjectSaveContext context;
    context.withProjectData = true;
    ASSERT_TRUE(p->SaveProject(path, context));
    const std::string out = Dump(path);
    EXPECT_NE(out.find("TransitionsPoolCountV2"), std::string::npos) << out;
    // The adjacent literals join to "LeftTransitionsV20": the key of version 2 followed by the
    // entry index 0.
    EXPECT_NE(out.find("LeftTransitionsV2"
                       "0"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("NodeUIDV2"
                       "0"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("TransitionsCache"), std::string::npos) << out;
    EXPECT_NE(out.find(node), std::string::npos) << out;
    EXPECT_EQ(out.find("TransitionScene0"), std::string::npos) << out;

    // Read back, the object gets an instance of the one-sided transition on the mix-in side.
    ProjectRef q = CProject::CreateNew(nullptr, false);
    ProjectLoadContext load;
    ASSERT_TRUE(q->OpenProject(path, nullptr, load));
    EXPECT_EQ(q->GetPoolVersion(), 2);
    CBaseObject* object = SceneOf(q).GetContainer()->FindObjectByID(7);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMixSettings()->LeftName, node);
    EXPECT_TRUE(ProjectOfTransition(object->GetMixSettings()->LeftTransition.Get()));
    // The object uses the transition as its mix-in alone, so exactly one instance is made, for
    // side 0.
    EXPECT_EQ(services.sides, (std::vector<int>{0}));
}

} // namespace
} // namespace qc::project::testing
