// A template scene of another project applied to a scene: times and rectangles converted,
// objects tagged, a second application replacing the first.

#include <gtest/gtest.h>

#include "model/objectbase/ObjectFactory.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/SceneCopies.h"

namespace qc::project::testing {
namespace {

// The duplicate object as the template application uses it: the scene it shows.
class CShowsScene : public CBaseObject {
public:
    CShowsScene() { InitClass(2, 0, 0); }
    void SetDuplicatedScene(const std::string& uid) override { shown = uid; }
    std::string shown;
};

class SceneTemplateTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        CObjectFactory::Instance().RegisterAny(2, [] { return new CShowsScene(); });
        user = Make(30.0, 1280, 720);
        templates = Make(25.0, 1920, 1080);
        target = Scene(user, 0);
        templ = Scene(templates, 0);
        templ->SetDuration(250, false, nullptr); // 10 s at 25 fps
    }
    void TearDown() override {
        CObjectFactory::Instance().Unregister(2);
        ProjectTest::TearDown();
    }
    static ProjectRef Make(double rate, int w, int h) {
        ProjectRef p = CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().frameRate = rate;
        p->GetMetaTagsBlock().width = w;
        p->GetMetaTagsBlock().height = h;
        p->AddNewScene();
        return p;
    }
    static CScene* Scene(const ProjectRef& p, int i) {
        return dynamic_cast<CScene*>(p->GetScene(i).Get());
    }
    static CBaseObject* Add(CScene& scene, int start, int duration, CRectD r = {0, 0, 10, 10},
                            std::pair<int, int> links = {0, 0}) {
        auto* object = new CBaseObject();
        ObjectRef hold = ObjectRef::Attach(object);
        EXPECT_TRUE(scene.GetContainer()->Add(object));
        object->SetStartAndDuration(start, duration);
        object->SetRect(r.left, r.top, r.right, r.bottom);
        object->SetCreationLinks(links.first, links.second);
        return object;
    }
    static std::vector<CBaseObject*> Top(CScene& scene) {
        return scene.GetContainer()->GetLayersCollection()->GetObjects();
    }
    ProjectRef user, templates;
    CScene* target = nullptr;
    CScene* templ = nullptr;
};

TEST_F(SceneTemplateTest, TimesAndRectanglesFollowTheProjectTaggedAndReplacedOnTheSecondRun) {
    // Without layers the list order is the drawing order.
    const bool layers = IsLayersMode();
    SetLayersMode(false);
    struct Restore {
        bool on;
        ~Restore() { SetLayersMode(on); }
    } restore{layers};
    Add(*templ, 25, 25, {192, 108, 960, 540});
    Add(*templ, 0, 1);   // 1/25 s: rounds to 1 frame at 30 fps
    Add(*templ, 100, 0); // a zero length still gets one frame
    CBaseObject* own = Add(*target, 0, 30);
    ASSERT_TRUE(ApplySceneTemplate(target, nullptr, templ, true));
    EXPECT_EQ(target->GetDuration(), 300);
    std::vector<CBaseObject*> top = Top(*target);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[1]->GetStartTime(), 30);
    EXPECT_EQ(top[1]->GetDuration(), 30);
    const CRectD r = top[1]->GetRectF();
    EXPECT_DOUBLE_EQ(r.left, 128);
    EXPECT_DOUBLE_EQ(r.top, 72);
    EXPECT_DOUBLE_EQ(r.right, 640);
    EXPECT_DOUBLE_EQ(r.bottom, 360);
    EXPECT_EQ(top[2]->GetDuration(), 1);
    EXPECT_EQ(top[3]->GetStartTime(), 120);
    EXPECT_EQ(top[3]->GetDuration(), 1);
    for (std::size_t i = 1; i < top.size(); ++i) {
        EXPECT_EQ(top[i]->GetStyleUID(), kEmptyStyleTag);
        EXPECT_EQ(top[i]->GetFilterUID(), target->GetSceneUID());
        EXPECT_EQ(top[i]->GetCreationSource(), 3);
    }
    // An object added after the template keeps its place behind the second application's set.
    CBaseObject* later = Add(*target, 0, 10);
    ASSERT_TRUE(ApplySceneTemplate(target, nullptr, templ, true));
    top = Top(*target);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top.front(), own);
    EXPECT_EQ(top[1]->GetStyleUID(), kEmptyStyleTag);
    EXPECT_EQ(top.back(), later);
    // A target in a template group tags with the group.
    target->SetTemplateGroup("Wedding");
    ASSERT_TRUE(ApplySceneTemplate(target, nullptr, templ, false));
    EXPECT_EQ(Top(*target).size(), 8u); // the "_empty_style_" set is another group's
    EXPECT_EQ(Top(*target).back()->GetStyleUID(), "Wedding");
}

TEST_F(SceneTemplateTest, EndLinkedObjectsStayAtTheTargetsEnd) {
    Add(*templ, 200, 50, {}, {1, 1}); // the last 2 s of a 10-s template
    for (int frames : {150, 600}) {   // targets shorter and longer than the template
        target->SetDuration(frames, false, nullptr);
        ASSERT_TRUE(ApplySceneTemplate(target, nullptr, templ, false));
        const std::vector<CBaseObject*> top = Top(*target);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0]->GetStartTime() + top[0]->GetDuration(), frames) << frames;
        EXPECT_EQ(top[0]->GetDuration(), 60) << frames;
    }
}

TEST_F(SceneTemplateTest, ASeparateReceiverIsShownThroughOneDuplicate) {
    Add(*templ, 0, 250);
    templ->SetTitle("Sunrise");
    SceneRef second = user->AddNewScene();
    auto* receiver = dynamic_cast<CScene*>(second.Get());
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(ApplySceneTemplate(target, receiver, templ, true));
    EXPECT_FALSE(receiver->IsEnabled());
    EXPECT_EQ(receiver->GetDuration(), 300);
    EXPECT_EQ(receiver->GetTitle(), "Sunrise");
    ASSERT_EQ(Top(*target).size(), 1u);
    auto* shown = dynamic_cast<CShowsScene*>(Top(*target)[0]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->shown, receiver->GetSceneName());
    EXPECT_EQ(shown->GetDuration(), 300);
    EXPECT_EQ(shown->GetCreationLinks(), (std::pair<int, int>{0, 1}));
    EXPECT_DOUBLE_EQ(shown->GetRectF().right, 1280);
    // The receiver got the template's objects twice (it is not the tagged target), the target
    // one duplicate.
    EXPECT_EQ(Top(*receiver).size(), 2u);
}

TEST_F(SceneTemplateTest, ATemplateWithoutARateOrScenesIsRefused) {
    Add(*templ, 0, 25);
    templates->GetMetaTagsBlock().frameRate = 0.0;
    EXPECT_FALSE(ApplySceneTemplate(target, nullptr, templ, true));
    EXPECT_TRUE(Top(*target).empty());
    EXPECT_FALSE(ApplySceneTemplate(target, nullptr, nullptr, true));
    EXPECT_FALSE(ApplySceneTemplate(nullptr, nullptr, templ, true));
}

} // namespace
} // namespace qc::project::testing
