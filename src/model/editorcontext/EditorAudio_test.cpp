#include "model/editorcontext/EditorOpsTestSupport.h"
#include "model/objectbase/BaseEffectsParams.h"

namespace qc::editortest {
namespace {

TEST_F(OpsTest, RotatingInQuarterTurns) {
    CFakeMedia* v = AddMedia(0, 50);
    layersTimeline.blocks = {v};
    for (int i = 0; i < 4; ++i)
        ctx.RotateSelected(90);
    EXPECT_EQ(v->GetBaseEffectsParams()->GetRotateAngle100(), 0);
    EXPECT_EQ(Undos(), 4);
    ctx.RotateSelected(-90);
    EXPECT_EQ(v->GetBaseEffectsParams()->GetRotateAngle100(), -9000);
    EXPECT_EQ(selecting.redraws, 5);
    EXPECT_EQ(answeringMain.commandBars, 5);
    EXPECT_TRUE(page.flipBoxes.empty());
    // The basic-effects pane shows each new angle.
    EXPECT_EQ(page.angleBoxes, std::vector<CBaseObject*>(5, v));
}

TEST_F(OpsTest, FlipsToggleAndOnlyRotatableObjectsTakePart) {
    CFakeMedia* v = AddMedia(0, 50);
    CFakeMedia* sound = AddMedia(0, 50, 32);
    layersTimeline.blocks = {sound};
    ctx.RotateSelected(90);
    ctx.FlipSelected(true);
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(selecting.redraws, 0);
    EXPECT_EQ(answeringMain.commandBars, 0);
    layersTimeline.blocks = {sound, v};
    ctx.FlipSelected(true);
    ctx.FlipSelected(false);
    EXPECT_TRUE(v->GetBaseEffectsParams()->GetFlipHorizontal());
    EXPECT_TRUE(v->GetBaseEffectsParams()->GetFlipVertical());
    ctx.FlipSelected(true);
    EXPECT_FALSE(v->GetBaseEffectsParams()->GetFlipHorizontal());
    EXPECT_EQ(Undos(), 3);
    // The basic-effects pane's flip boxes follow every flip of the object, not the rotation.
    EXPECT_EQ(page.flipBoxes, (std::vector<CBaseObject*>{v, v, v}));
    // Redraw before the command bars, once per command.
    EXPECT_EQ(selecting.redraws, 3);
    EXPECT_EQ(answeringMain.commandBars, 3);
}

// Icons go right of the frame in a column from the top in steps of 48, then 48 units right.
TEST_F(OpsTest, AudioIconsFillAColumnThenTheNext) {
    std::vector<CRectD> placed;
    for (int i = 0; i < 8; ++i) {
        CFakeMedia* a = AddMedia(0, 10, 32);
        ctx.PlaceAudioIcon(a);
        placed.push_back(a->GetRectF());
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(placed[i].left, 656) << i;
        EXPECT_EQ(placed[i].top, 48 * i) << i;
        EXPECT_EQ(placed[i].right, 688) << i;
    }
    EXPECT_EQ(placed[7].left, 704);
    EXPECT_EQ(placed[7].top, 0);
}

TEST_F(OpsTest, AVideoWithoutAnAudioResourceIsNotSplit) {
    CFakeMedia* v = AddMedia(0, 50);
    ctx.SplitVideoAndAudio(v);
    v->res0 = ResourceRef::Attach(new FakeResource(IResource::kVideo, 7));
    ctx.SplitVideoAndAudio(v);
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(Top().size(), 1u);
    EXPECT_EQ(v->track, 0);
}

TEST_F(OpsTest, VoiceOverAsksFirstAndStopsOnAnUnreadableFile) {
    project->SetRecordedTakes(
        {{"/nonexistent/a.wav", 0, 0, 0, 0}, {"/nonexistent/b.wav", 0, 0, 0, 0}});
    answeringMain.answers["24088"] = {7};
    ctx.AddVoiceOverRecordings();
    ASSERT_EQ(answeringMain.messages.size(), 1u);
    EXPECT_EQ(answeringMain.messages[0].first, "24088");
    // Yes, then No at the first file that cannot be read: the second is never tried.
    answeringMain.answers["24088"] = {6};
    answeringMain.answers["24006"] = {7};
    answeringMain.messages.clear();
    ctx.AddVoiceOverRecordings();
    ASSERT_EQ(answeringMain.messages.size(), 2u);
    EXPECT_EQ(answeringMain.messages[1].first, "24006");
    EXPECT_EQ(answeringMain.messages[1].second, "/nonexistent/a.wav");
    // Yes goes on to the next file.
    answeringMain.answers["24006"] = {6, 6};
    answeringMain.messages.clear();
    ctx.AddVoiceOverRecordings(false);
    EXPECT_EQ(answeringMain.messages.size(), 2u);
    EXPECT_EQ(Undos(), 0);
    EXPECT_TRUE(Top().empty());
}

} // namespace
} // namespace qc::editortest
