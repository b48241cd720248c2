/*
 * Checks how the editor context finds, lists and switches multicam clips, using fake clips placed
 * on the current level. A test lays out objects with AddClipObject, moves the cursor with At and
 * calls the context, then looks at the objects by class, their sources and groups, and the number
 * of undo steps. The fixture's own clip has three cameras, and some tests add a second clip to
 * compete with it.
 */
#include "model/editorcontext/EditorContextTestSupport.h"

namespace qc::editortest {
namespace {

class MulticamTest : public ContextTest {
protected:
    ResourceRef clip = ResourceRef::Attach(new FakeClip(3));
    FakeClip* Clip() { return static_cast<FakeClip*>(clip.Get()); }
    // A clip object showing the camera.
    CFakeMedia* AddClipObject(int start, int duration, int camera, int classId = 33,
                              ResourceRef of = {}) {
        // The camera goes to res0 and the clip to res1, the order in which the context looks for
        // them. Passing another clip in the last argument takes both from that clip, so the camera
        // index must fit its camera count.
        CFakeMedia* m = AddMedia(start, duration, classId);
        FakeClip* owner = static_cast<FakeClip*>((of ? of : clip).Get());
        m->res0 = owner->cameras[std::size_t(camera)];
        m->res1 = of ? of : clip;
        return m;
    }
    // The container's time and the timeline's cursor are separate values here and must agree, or
    // lookup and splitting could work at different moments.
    void At(int time) {
        c->SetCurrentTime(time, false);
        timeline.cursor = time;
    }
};

TEST_F(MulticamTest, TheClipAtTheCursor) {
    ResourceRef other = ResourceRef::Attach(new FakeClip(2));
    AddClipObject(0, 10, 0, 33, other); // [0, 10)
    AddClipObject(30, 10, 0);           // [30, 40)
    At(20); // 11 after the first (counting from the frame after its end), 10 before the second
    EXPECT_EQ(ctx.GetMulticamAtCursor().Get(), clip.Get());
    At(19); // 10 and 11
    EXPECT_EQ(ctx.GetMulticamAtCursor().Get(), other.Get());
    At(10); // the end itself counts 1, the second is 20 away
    EXPECT_EQ(ctx.GetMulticamAtCursor().Get(), other.Get());
    At(35);
    EXPECT_EQ(ctx.GetMulticamAtCursor().Get(), clip.Get());
    EXPECT_TRUE(ctx.LevelHasMulticam());
}

TEST_F(MulticamTest, EqualDistanceTakesTheEarlierInTheLevel) {
    ResourceRef other = ResourceRef::Attach(new FakeClip(2));
    AddClipObject(20, 10, 0);           // first in the level; 5 after 15
    AddClipObject(0, 11, 0, 33, other); // ends at 11: 15 - 11 + 1 = 5
    At(15);
    EXPECT_EQ(ctx.GetMulticamAtCursor().Get(), clip.Get());
}

TEST_F(MulticamTest, NoClipObjects) {
    // Plain media without a clip: the level has an object, but none that counts as multicam.
    AddMedia(0, 100);
    EXPECT_EQ(ctx.GetMulticamAtCursor(), nullptr);
    EXPECT_EQ(ctx.GetActiveCameraIndex(), -1);
    EXPECT_FALSE(ctx.LevelHasMulticam());
    ctx.SwitchMulticamCamera(0, 0);
    EXPECT_EQ(Undos(), 0);
}

TEST_F(MulticamTest, ActiveCameraAndCollectedObjects) {
    // The later object is added first, so the order b, a expected below comes from sorting by
    // start time and not from the level.
    CFakeMedia* a = AddClipObject(50, 50, 2);
    CFakeMedia* b = AddClipObject(0, 50, 1);
    AddClipObject(0, 100, 0, 32);
    At(10);
    EXPECT_EQ(ctx.GetActiveCameraIndex(), 1);
    // The cursor stays at 10 and still selects the clip, while the lookup happens at 60, inside
    // [50, 100).
    EXPECT_EQ(ctx.GetActiveCameraIndex(60), 2);
    // Time 500 lies beyond the last object, so the clip is found but no camera is active.
    EXPECT_EQ(ctx.GetActiveCameraIndex(500), -1);
    std::vector<ObjectRef> videos;
    ctx.CollectMulticamVideoObjects(videos);
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0].Get(), b);
    EXPECT_EQ(videos[1].Get(), a);
}

TEST_F(MulticamTest, SwitchingSplitsVideoAndAudioIntoOneGroup) {
    CFakeMedia* video = AddClipObject(0, 100, 0);
    CFakeMedia* audio = AddClipObject(0, 100, 0, 32);
    At(40);
    ctx.SwitchMulticamCamera(0, 0); // the camera already shown still splits
    EXPECT_EQ(Undos(), 1);
    auto videos = OfClass(33), audios = OfClass(32);
    ASSERT_EQ(videos.size(), 2u);
    ASSERT_EQ(audios.size(), 2u);
    EXPECT_GT(videos[1]->GetGroup(), 0);
    EXPECT_EQ(videos[1]->GetGroup(), audios[1]->GetGroup());
    // The original object keeps the left part, [0, 40), and the new object starts at the cursor.
    EXPECT_EQ(video->GetDuration(), 40);
    At(60);
    ctx.SwitchMulticamCamera(2, 0);
    EXPECT_EQ(Undos(), 2);
    videos = OfClass(33);
    audios = OfClass(32);
    // At 60 the cursor is inside the right part of the first switch, [40, 100), so that part is
    // split and the first one stays as it was.
    ASSERT_EQ(videos.size(), 3u);
    auto* right = static_cast<CFakeMedia*>(videos[2]);
    EXPECT_EQ(right->res0.Get(), Clip()->cameras[2].Get());
    EXPECT_EQ(right->track, 2);
    // Same camera, different track: the clip is asked separately for video and audio objects,
    // giving 2 and 12.
    EXPECT_EQ(static_cast<CFakeMedia*>(audios[2])->track, 12);
    EXPECT_EQ(main.commandBars, 2);
    (void)audio;
}

TEST_F(MulticamTest, SwitchingAtAnObjectsStartReplacesItsSource) {
    CFakeMedia* video = AddClipObject(0, 50, 0);
    CFakeMedia* next = AddClipObject(50, 50, 0);
    // Time 50 is the end of the first object, which is exclusive, and the start of the second.
    // There is nothing to split, so the second changes its source and the level keeps two objects.
    At(50);
    ctx.SwitchMulticamCamera(1, 1);
    EXPECT_EQ(Top().size(), 2u);
    EXPECT_EQ(next->res0.Get(), Clip()->cameras[1].Get());
    EXPECT_EQ(next->track, 1);
    EXPECT_EQ(next->reopened, 1);
    EXPECT_EQ(video->res0.Get(), Clip()->cameras[0].Get());
    EXPECT_EQ(Undos(), 1);
    ctx.SwitchMulticamCamera(1, 1); // already that camera: nothing
    EXPECT_EQ(Undos(), 1);
    EXPECT_EQ(next->reopened, 1);
}

TEST_F(MulticamTest, ModesLeaveTheOtherKindAlone) {
    AddClipObject(0, 100, 0);
    AddClipObject(0, 100, 0, 32);
    At(40);
    ctx.SwitchMulticamCamera(1, 1);
    EXPECT_EQ(OfClass(33).size(), 2u);
    EXPECT_EQ(OfClass(32).size(), 1u);
    // Outside mode 0 the right part is taken out of any group, so it does not move along with the
    // untouched audio.
    EXPECT_EQ(OfClass(33)[1]->GetGroup(), 0);
    At(70);
    ctx.SwitchMulticamCamera(1, 2);
    EXPECT_EQ(OfClass(33).size(), 2u);
    EXPECT_EQ(OfClass(32).size(), 2u);
}

TEST_F(MulticamTest, ACameraOutsideTheListDoesNothing) {
    AddClipObject(0, 100, 0);
    At(40);
    // 3 is the first index past the three cameras, 99 is far outside and -1 is below the range.
    for (int index : {3, 99, -1}) {
        ctx.SwitchMulticamCamera(index, 0);
        EXPECT_EQ(Top().size(), 1u);
        EXPECT_EQ(Undos(), 0);
    }
}

} // namespace
} // namespace qc::editortest
