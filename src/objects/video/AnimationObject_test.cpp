// The animation object: a video object in every respect (kind, copies, stored section) that shows
// the stock picture until its animation is opened, and spreads an edited animation to every
// animation object of the project that uses it.
#include "objects/video/AnimationObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TestEnvironment.h"
#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/Scene.h"
#include "objects/text/TextGridTestRows.h"
#include "objects/video/VideoObjectHost.h"
#include "objects/video/VideoRegistration.h"

namespace {

// Creates the object through the factory by its class id, so the registration is tested along with
// the class itself. The clone has to report the same id, which would fail if Clone were left to
// the base class.
TEST(AnimationObject, IsAVideoObjectOfItsOwnClass) {
    RegisterVideoObjectClasses(CObjectFactory::Instance());
    ObjectRef made = ObjectRef::Attach(CObjectFactory::Instance().Create(kClassAnimation));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf("CAnimationObject"));
    EXPECT_TRUE(made->IsKindOf("CVideoObject"));
    EXPECT_FALSE(made->IsKindOf("CImageObject"));
    EXPECT_EQ(made->GetClassId(), kClassAnimation);
    EXPECT_FALSE(made->HasKindFlag(448));
    CVideoObject video;
    // Compares the whole set of flags: apart from the three cleared bits, the animation object
    // must carry just what a video object carries.
    EXPECT_EQ(made->GetKindFlags(), video.GetKindFlags() & ~std::uint64_t(448));
    ObjectRef clone = ObjectRef::Attach(made->Clone(0));
    EXPECT_EQ(clone->GetClassId(), kClassAnimation);
}

// Copies an animation object and a video object side by side under the same flags and compares the
// copies with each other. What a flag copies is not written down here, so the test still holds if
// the video object's copy rules change, as long as both classes follow them.
TEST(AnimationObject, CopyModesTakeWhatTheVideoObjectTakes) {
    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    resource->m_nObjectType = IResource::kAnimation;
    for (int flags : {0, 1, 2, 4, 8}) {
        // A new host for each flag value, so no round sees objects of an earlier one.
        CVideoObjectHost host;
        auto* animation = static_cast<CAnimationObject*>(host.AddTop(new CAnimationObject()));
        auto* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
        // Both sources get equal settings and the same resource, so a difference between the
        // copies can only come from their classes.
        for (CVideoObject* o : {static_cast<CVideoObject*>(animation), video}) {
            o->GetSettings().LoopMode = 2;
            o->GetSettings().PlayingBackwards = 1;
            o->SetAudioTrackValue(-1);
            ASSERT_TRUE(o->SetResource(0, ResourceRef(resource.Get())));
        }
        CAnimationObject animationCopy;
        CVideoObject videoCopy;
        animationCopy.Copy(animation, flags);
        videoCopy.Copy(video, flags);
        EXPECT_EQ(animationCopy.GetSettings().LoopMode, videoCopy.GetSettings().LoopMode) << flags;
        EXPECT_EQ(animationCopy.GetSettings().PlayingBackwards,
                  videoCopy.GetSettings().PlayingBackwards)
            << flags;
        EXPECT_EQ(animationCopy.GetAudioTrack(), videoCopy.GetAudioTrack()) << flags;
        // Only compares whether a resource was copied, not which one.
        EXPECT_EQ(bool(animationCopy.GetResource(0)), bool(videoCopy.GetResource(0))) << flags;
    }
}

TEST(AnimationObject, ShowsTheStockPictureUntilItsAnimationIsOpened) {
    CVideoObjectHost host;
    auto* animation = static_cast<CAnimationObject*>(host.AddTop(new CAnimationObject()));
    animation->SetStartAndDuration(0, 25, false);
    animation->SetRect(0, 0, 160, 120);
    animation->PreparePreOwnBufferedImage();
    const CBufferedImage* stock = GetBuiltInStockImage(true);
    ASSERT_TRUE(stock && stock->Pixels());
    EXPECT_EQ(animation->GetFrameImage().Width(), stock->Width());
    EXPECT_EQ(animation->GetFrameImage().Height(), stock->Height());
    // Without an animation the object opens nothing.
    EXPECT_EQ(animation->ReOpenSourceFile(1), nullptr);
    // This is the telling check, because ReOpenSourceFile returns null after a successful open as
    // well.
    EXPECT_EQ(animation->GetFileDesc(), nullptr);
}

TEST(AnimationObject, AnimationWhoseFramesAreAllMissingShowsItsEmptyCanvas) {
    CVideoObjectHost host;
    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    // The kind has to be known before CreateResourceObject is asked for it below.
    qc::library::RegisterAnimationResourceKind();
    ResourceObjectRef made = CreateResourceObject(3, library);
    auto* animation = dynamic_cast<CResourceAnimation*>(made.Get());
    ASSERT_NE(animation, nullptr);
    animation->ApplyAnimationSettings(64, 48, 25 * 1001);
    // Three frames of length 10 add up to the 30 frames the object is given below. Their files are
    // never written by this test, so no frame can load a picture.
    for (int i = 0; i < 3; ++i) {
        AnimationFrameRef frame = AnimationFrameRef::Attach(new CAnimationFrameInfo());
        frame->m_strFileName =
            (qc::test::TestRoot() / ("missing" + std::to_string(i) + ".png")).string();
        frame->m_nDuration = 10;
        animation->GetFrames().push_back(frame);
    }
    auto* object = static_cast<CAnimationObject*>(host.AddTop(new CAnimationObject()));
    object->SetStartAndDuration(0, 30, false);
    object->SetRect(0, 0, 64, 48);
    ASSERT_TRUE(object->SetResource(0, ResourceRef(made.Get())));
    // The result is not checked, since it is null either way; the picture below shows whether the
    // animation was opened.
    object->ReOpenSourceFile(1);
    object->PreparePreOwnBufferedImage();
    // The animation still plays: frames without a picture show its empty canvas, all alike.
    CBufferedImage& frame = object->GetFrameImage();
    ASSERT_EQ(frame.Width(), 64);
    ASSERT_EQ(frame.Height(), 48);
    const std::uint8_t* first = frame.Pixels();
    // Compares each pixel with the first one, four bytes at a time. Rows are stepped by the
    // stride, which may be longer than 64 * 4 bytes: pixel x = 2, y = 1 lies at the stride plus 8.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(
                std::memcmp(first, frame.Pixels() + std::int64_t(y) * frame.Stride() + x * 4, 4),
                0);
}

// Fills a grid twice, first for the object alone and then as part of a group, and expects the row
// and its kept reference only the first time. The scoped factory must live through both passes,
// because without a factory no row would be made in either.
TEST(AnimationObject, EditorIsOfferedOnlyOutsideAGroup) {
    textobj::test::ScopedFactory factory;
    CVideoObjectHost host;
    auto* object = static_cast<CAnimationObject*>(host.AddTop(new CAnimationObject()));
    CAnimationObject other;
    std::vector<CBaseObject*> group{&other};
    for (bool grouped : {false, true}) {
        object->SetEditGroup(grouped ? &group : nullptr);
        textobj::test::Grid grid;
        GridRefreshContext context;
        context.grid = &grid;
        object->FillPropertyGrid(context);
        EXPECT_EQ(object->GetEditButtonRow() != nullptr, !grouped);
        EXPECT_EQ(grid.Find("Edit animation object") != nullptr, !grouped);
    }
    // The group is a local that is destroyed before the host and its object, so the object is
    // detached from it first.
    object->SetEditGroup(nullptr);
}

// Two scenes of a project, each with an animation object on one shared animation, and an editor
// that answers with a copy of another length.
struct EditedAnimation : IAnimationEditor {
    double newDurationMs = 0;
    // The starting value -1 cannot come from EditAnimation, which limits the frame to 0 or more,
    // so it shows that no call was made.
    int calls = 0, initialFrame = -1;
    bool Edit(CResourceAnimation& resource, int initial,
              MyMem::TRefPtr<CResourceAnimation>& edited) override {
        ++calls;
        initialFrame = initial;
        ResourceObjectRef copy = resource.CreateCopy();
        // Takes a reference of its own, as the local one ends with this call. If the copy were of
        // another kind, edited would stay empty and EditAnimation would report false in spite of
        // the true returned here.
        edited = MyMem::TRefPtr<CResourceAnimation>(dynamic_cast<CResourceAnimation*>(copy.Get()));
        if (edited) {
            // The edited animation: one frame of newDurationMs at 25 frames per second.
            edited->GetFrames().clear();
            AnimationFrameRef frame = AnimationFrameRef::Attach(new CAnimationFrameInfo());
            // One frame lasts 40 ms at this rate, so 4000 ms give a length of 100.
            frame->m_nDuration = int(std::lround(newDurationMs / 40.0));
            edited->GetFrames().push_back(frame);
        }
        return true;
    }
};

// Runs the whole edit once with the answer 7, which keeps the lengths, and once with 6, which
// takes over the new one. The two objects are in different scenes, and the edit is started from
// the first, so the second changes only if the loop over the scenes reaches it.
TEST(AnimationObject, EditedAnimationReachesEveryObjectThatUsesIt) {
    for (int answer : {7, 6}) {
        qc::project::InstallSceneFactory();
        qc::project::InstallProjectResourceLibrary();
        RegisterVideoObjectClasses(CObjectFactory::Instance());
        auto project = qc::project::CProject::CreateNew(nullptr, false);
        project->SetFrameRate(25);
        CResourceLibrary* library = project->GetLibrary()->GetResourceStore();
        ASSERT_NE(library, nullptr);
        qc::library::RegisterAnimationResourceKind();
        ResourceObjectRef fresh = CreateResourceObject(3, library->shared_from_this());
        ASSERT_NE(fresh, nullptr);
        dynamic_cast<CResourceAnimation*>(fresh.Get())->InitNewAnimation(25);
        ResourceObjectRef resource = library->AddResource(fresh, true);
        ASSERT_NE(resource, nullptr);
        std::vector<CAnimationObject*> objects;
        for (int i = 0; i < 2; ++i) {
            auto scene = project->AddNewScene();
            auto* s = dynamic_cast<qc::project::CScene*>(scene.Get());
            auto* o = new CAnimationObject();
            o->SetStartAndDuration(0, 50, false);
            s->GetContainer()->Add(o);
            o->SetResource(0, ResourceRef(resource.Get()));
            // The container holds its own reference after Add, so the one from new is given up.
            // The pointers kept in the list stay valid until the scenes are removed at the end of
            // the round.
            o->Release();
            objects.push_back(o);
        }
        auto editor = std::make_shared<EditedAnimation>();
        editor->newDurationMs = 4000;
        SetAnimationEditor(editor);
        std::vector<std::string> asked;
        // Answers the question without a window and records its text, so the number of questions
        // can be checked later.
        msg::SetTaskMessagePresenter([&](const std::string& headline, const std::string& content,
                                         DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                         qc::base::MessageSettings*) {
            asked.push_back(headline + content);
            return INT_PTR(answer);
        });
        auto* first = dynamic_cast<qc::project::CScene*>(project->GetScene(0).Get());
        // Opens the object, so that closing and reopening it around the change is tested as well.
        first->GetContainer()->SetActiveObject(objects[0], false, false);
        EXPECT_TRUE(objects[0]->EditAnimation());
        // The open object of the scene is open again afterwards.
        EXPECT_EQ(first->GetContainer()->GetActiveObject(), objects[0]);
        // The presenter refers to locals of this round, so it has to be removed before they go out
        // of scope.
        msg::SetTaskMessagePresenter(nullptr);
        SetAnimationEditor(nullptr);
        EXPECT_EQ(editor->calls, 1);
        EXPECT_EQ(editor->initialFrame, 0);
        for (CAnimationObject* o : objects) {
            // Both now use the edited animation.
            ASSERT_NE(o->GetAnimation(), nullptr);
            // Another resource object than before proves that the copy was put in place, not that
            // the old one was altered.
            EXPECT_NE(o->GetAnimation(), resource.Get());
            const double length = o->GetAnimation()->GetDuration();
            // One question covers both scenes.
            EXPECT_EQ(asked.size(), 1u);
            if (answer != 6)
                EXPECT_EQ(o->GetDuration(), 50) << answer;
            else
                EXPECT_EQ(o->GetDuration(), std::max(1, int(std::ceil(length / 1000.0 * 25))));
        }
        project->RemoveAllScenes();
    }
}

} // namespace
