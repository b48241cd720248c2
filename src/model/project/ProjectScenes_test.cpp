/*
 * Exercises a project's scene list, timing, resolution and setters through a real project object
 * whose scenes come from an installed factory. The fixture builds a fresh 1920x1080 project at 30
 * frames per second for each test and takes the message presenter down again afterwards. Tests
 * reach concrete scenes through SceneAt, fill them through AddObject, and script the replies to
 * questions through Answer, which counts them. Several tests run steps that build on each other,
 * so the numbers expected late in a test depend on the earlier calls.
 */
#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "model/objectbase/MarkerObject.h"
#include "model/project/ProjectTestDoubles.h"

namespace qc::project::testing {
namespace {

class ProjectScenesTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // Goes before any scene is added, because SceneAt casts the project's scenes to CScene.
        InstallSceneFactory();
        p = CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().frameRate = 30.0;
        p->GetMetaTagsBlock().width = 1920;
        p->GetMetaTagsBlock().height = 1080;
    }
    // The presenter installed by Answer captures this fixture, so it is removed before the fixture
    // is destroyed.
    void TearDown() override {
        msg::SetTaskMessagePresenter(nullptr);
        ProjectTest::TearDown();
    }
    // The index must name an existing scene, since the result of the cast is dereferenced
    // unchecked.
    CScene& SceneAt(int i) { return *dynamic_cast<CScene*>(p->GetScene(i).Get()); }
    // The local reference keeps the object alive while the container takes it. The raw pointer
    // returned is good for as long as the scene holds the object.
    CBaseObject* AddObject(CScene& scene, int start, int duration) {
        auto* object = new CBaseObject();
        ObjectRef hold = ObjectRef::Attach(object);
        EXPECT_TRUE(scene.GetContainer()->Add(object));
        object->SetStartAndDuration(start, duration);
        return object;
    }
    // Every question is answered with the given button; counts the questions.
    void Answer(INT_PTR button) {
        msg::SetTaskMessagePresenter([this, button](auto&&...) {
            ++questions;
            return button;
        });
    }
    ProjectRef p;
    int questions = 0;
};

TEST_F(ProjectScenesTest, NewScenesTakeTheFirstFreeTitleAndTheDefaultLength) {
    SceneRef first = p->AddNewScene();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetTitle(), "Scene 0");
    EXPECT_EQ(SceneAt(0).GetContainer()->GetVirtualSize().cx, 1920);

    // Three scenes titled "Scene 1", "Scene 2" and another title: the next is "Scene 3"; a given
    // scene loses its own title.
    first->SetTitle("Scene 1");
    p->AddNewScene()->SetTitle("Scene 2");
    p->AddNewScene()->SetTitle("Intro");
    SceneHandle given = CScene::Create(p.Get(), nullptr, 0);
    given->SetTitle("Mine");
    p->AddScene(given);
    EXPECT_EQ(given->GetTitle(), "Scene 3");

    // At 30000/1001 frames per second, 10000 ms are 299.7 frames and give 300. At 25, one
    // millisecond is 0.025 frames and still gives one whole frame. At 24, 999 ms are 23.976 frames
    // and give 24.
    struct Case {
        double rate;
        int defaultMs;
        int frames;
    } cases[] = {{30000 / 1001.0, 10000, 300}, {30.0, 10000, 300}, {25.0, 1, 1}, {24.0, 999, 24}};
    for (const Case& c : cases) {
        std::int32_t ms = c.defaultMs;
        // The entry holds the address of ms, a local of this pass, so the table must not stay
        // installed after the pass. The empty second entry ends the table.
        base::AppParameterEntry table[] = {{base::kAppParamInt, "DefSceneDuration", &ms, 10000},
                                           {}};
        base::SetAppParameterTable(table);
        p->GetMetaTagsBlock().frameRate = c.rate;
        ASSERT_TRUE(p->AddNewScene());
        EXPECT_EQ(SceneAt(int(p->GetScenes().size()) - 1).GetDuration(), c.frames) << c.rate;
        base::SetAppParameterTable(nullptr);
    }
    // A project without a frame rate still gets scenes of at least one frame.
    p->GetMetaTagsBlock().frameRate = 0.0;
    p->AddNewScene();
    EXPECT_EQ(SceneAt(int(p->GetScenes().size()) - 1).GetDuration(), 1);
}

TEST_F(ProjectScenesTest, SceneListLookUpsCurrentSceneRemovalAndOrder) {
    SceneRef a = p->AddNewScene(), b = p->AddNewScene(), c = p->AddNewScene();
    EXPECT_FALSE(p->GetScene(-1));
    EXPECT_FALSE(p->GetScene(3));
    EXPECT_EQ(p->GetCurrentScene(false).Get(), a.Get()); // none current: the first
    EXPECT_FALSE(p->GetCurrentScene(true));

    // The two look-ups differ: FindSceneByUID accepts the lowercased text, FindSceneIndex wants
    // the exact spelling.
    std::string uid = b->GetSceneUID();
    for (char& ch : uid)
        ch = char(std::tolower(ch));
    EXPECT_EQ(p->FindSceneByUID(uid).Get(), b.Get());
    EXPECT_EQ(p->FindSceneIndex(uid), -1); // case counts here
    SceneRef found;
    EXPECT_EQ(p->FindSceneIndex(b->GetSceneUID(), &found), 1);
    EXPECT_EQ(found.Get(), b.Get());

    ProjectRef other = CProject::CreateNew(nullptr, false);
    p->SetCurrentScene(b.Get());
    EXPECT_EQ(p->GetCurrentScene(true).Get(), b.Get());
    // A scene of another project is not accepted as current, and the earlier choice of b is lost
    // as well.
    p->SetCurrentScene(other->AddNewScene().Get());
    EXPECT_FALSE(p->GetCurrentScene(true));

    // Moving exchanges the positions with the tree items staying at their positions.
    a->SetTreeItem(100);
    b->SetTreeItem(200);
    // IsModified also asks the scenes, so their flags are cleared along with the project's;
    // otherwise the next check could not tell what a move did.
    p->SetModified(false);
    for (int i = 0; i < 3; ++i)
        SceneAt(i).SetModified(0);
    // The first scene cannot go up nor the last one down, and such a move leaves the project
    // unmarked.
    p->MoveSceneUp(a.Get());
    p->MoveSceneDown(c.Get());
    EXPECT_FALSE(p->IsModified());
    // The order becomes b, a, c. Item 100 belongs to position 0, so b takes it over and a gets
    // 200.
    p->MoveSceneUp(b.Get());
    EXPECT_TRUE(p->IsModified());
    EXPECT_EQ(p->GetScene(0).Get(), b.Get());
    EXPECT_EQ(b->GetTreeItem(), 100);
    EXPECT_EQ(a->GetTreeItem(), 200);

    // Removing the current last scene makes the previous one current; a stranger still marks.
    p->SetCurrentScene(c.Get());
    p->RemoveScene(c.Get());
    EXPECT_EQ(p->GetCurrentScene(true).Get(), a.Get());
    p->SetModified(false);
    p->RemoveScene(c.Get());
    EXPECT_TRUE(p->IsModified());
    p->RemoveScene(b.Get());
    p->RemoveScene(a.Get());
    EXPECT_FALSE(p->GetCurrentScene(false));
}

// Rates are passed multiplied by 1001: 60060 stands for 60 and 10010 for 10. Going from 30 to 60
// doubles starts, lengths and markers, for example start 10 to 20 and length 45 to 90.
TEST_F(ProjectScenesTest, FrameRateChangeRescalesTimings) {
    CScene& scene = dynamic_cast<CScene&>(*p->AddNewScene());
    scene.SetAutomatic(0);
    scene.SetDuration(300, false, nullptr);
    CBaseObject* object = AddObject(scene, 10, 45);
    CBaseObject* blip = AddObject(scene, 0, 1);
    CBaseObject* keep = AddObject(scene, 0, 1);
    keep->AddKindFlags(16);
    // Markers live in two places, the layers collection of the container and the single object,
    // and both have to be rescaled.
    auto marker = std::make_shared<CMarkerObject>();
    marker->m_StartTime = 33;
    scene.GetContainer()->GetLayersCollection()->GetMarkers().push_back(marker);
    auto own = std::make_shared<CMarkerObject>();
    own->m_StartTime = 7;
    object->AddMarker(own);

    ASSERT_TRUE(p->ChangeFrameRate(60060, true, true));
    EXPECT_EQ(object->GetStartTime(), 20);
    EXPECT_EQ(object->GetDuration(), 90);
    EXPECT_EQ(marker->m_StartTime, 66);
    EXPECT_EQ(own->m_StartTime, 14);
    EXPECT_EQ(scene.GetDuration(), 600);
    EXPECT_DOUBLE_EQ(p->GetFrameRate(), 60.0);

    // 60 -> 10: a one-frame object shrinks to nothing and is kept one frame long but hidden,
    // unless its kind keeps zero lengths.
    blip->SetStartAndDuration(0, 1);
    keep->SetStartAndDuration(0, 1);
    ASSERT_TRUE(p->ChangeFrameRate(10010, true, false));
    EXPECT_EQ(blip->GetDuration(), 1);
    EXPECT_FALSE(blip->IsVisible());
    EXPECT_EQ(keep->GetDuration(), 0);
    EXPECT_TRUE(keep->IsVisible());
    EXPECT_EQ(scene.GetDuration(), 100);

    // A project read with no frame rate changes its rate without dividing by zero.
    p->GetMetaTagsBlock().frameRate = 0.0;
    ASSERT_TRUE(p->ChangeFrameRate(30030, true, true));
    EXPECT_EQ(scene.GetDuration(), 100);

    // Declined: nothing changes.
    Answer(msg::kAnswerNo);
    // With false as the second argument the user is asked first, and the count shows that one
    // question was put.
    EXPECT_FALSE(p->ChangeFrameRate(60060, false, true));
    EXPECT_EQ(questions, 1);
    EXPECT_DOUBLE_EQ(p->GetFrameRate(), 30.0);
}

TEST_F(ProjectScenesTest, ResolutionChangesScaleFromOneSnapshot) {
    CScene& scene = dynamic_cast<CScene&>(*p->AddNewScene());
    CBaseObject* object = AddObject(scene, 0, 10);
    // Odd coordinates make rounding visible, so the exact comparison after going there and back
    // means something.
    object->SetRect(101.0, 37.0, 777.0, 1001.0);
    const CRectD before = object->GetRectF();

    Answer(msg::kAnswerNo);
    EXPECT_FALSE(p->ChangeResolution(nullptr, SIZE{1280, 720}, 0, 0, false));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(p->GetWidth(), 1920);
    EXPECT_EQ(object->GetRectF(), before);

    // Odd sizes are brought down to even ones: 1281x721 becomes 1280x720.
    ASSERT_TRUE(p->ChangeResolution(nullptr, SIZE{1281, 721}, 0, 0, true));
    EXPECT_EQ(p->GetWidth(), 1280);
    EXPECT_EQ(p->GetHeight(), 720);
    EXPECT_EQ(scene.GetContainer()->GetVirtualSize().cx, 1280);
    EXPECT_NE(object->GetRectF(), before);
    // The way back gives the exact first rectangle because it is computed from the snapshot, not
    // from the already rounded one.
    ASSERT_TRUE(p->ChangeResolution(nullptr, SIZE{1920, 1080}, 0, 0, true));
    EXPECT_EQ(object->GetRectF(), before);

    // The size changed from can be given; it is cleared for the caller.
    SIZE from{3840, 2160};
    // The target equals the present size, so the size to scale from comes from the caller's value
    // alone.
    ASSERT_TRUE(p->ChangeResolution(&from, SIZE{1920, 1080}, 0, 0, true));
    EXPECT_EQ(from.cx, 0);
    p->DropResolutionSnapshot();
    EXPECT_FALSE(p->HasResolutionSnapshot());
}

TEST_F(ProjectScenesTest, SettersMarkOnlyRealChangesAndDefaultsArePerClass) {
    // Setting the folder already in use must return early, or the project would lose its
    // default-folder flag.
    p->SetVideoFolder(p->GetVideoFolder());
    EXPECT_EQ(p->Values().useDefaultVideoFolder, 1);
    p->SetModified(false);
    p->SetDevice(p->Values().dstDevice);
    p->SetPreviewQuality(p->Values().previewQuality);
    EXPECT_FALSE(p->IsModified());
    p->SetVideoFolder("/videos/other");
    EXPECT_EQ(p->Values().useDefaultVideoFolder, 0);
    EXPECT_TRUE(p->IsModified());
    // The new rate has to reach the audio format object too, not just the stored tags.
    p->SetFrequency(48000);
    EXPECT_EQ(p->GetAudioFormat()->GetInfo().sampleRate, 48000);

    // One remembered object per class: a second one of the same class takes its place.
    ObjectRef first = ObjectRef::Adopt(new CBaseObject());
    ObjectRef second = ObjectRef::Adopt(new CBaseObject());
    const std::size_t before = p->GetObjectDefaults().size();
    p->RememberObjectDefaults(first.Get());
    ASSERT_EQ(p->GetObjectDefaults().size(), before + 1);
    const CBaseObject* copy = p->GetObjectDefaults().back().Get();
    // The project keeps a copy, so later edits to the caller's object do not alter the remembered
    // default.
    EXPECT_NE(copy, first.Get());
    p->RememberObjectDefaults(second.Get());
    EXPECT_EQ(p->GetObjectDefaults().size(), before + 1);
    EXPECT_NE(p->GetObjectDefaults().back().Get(), copy);
}

} // namespace
} // namespace qc::project::testing
