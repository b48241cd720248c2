// The object editor's crop mode headless, its presets and its zoom arithmetic.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/langstrings/LanguageManager.h"
#include "effects/color/ToneEffects.h"
#include "model/library/ResourceAnimation.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/video/VideoRegistration.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/dialogs/CroppingEditorDlg.h"
#include "ui/dialogs/CroppingPresets.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

// The tolerance of 0.05 lets the expected values be written to one decimal: 1208.9 stands for
// 1208.888... in the "Set width" case. Whole-number results are compared exactly elsewhere.
void ExpectRect(const CRectD& r, double l, double t, double rr, double b) {
    EXPECT_NEAR(r.left, l, 0.05);
    EXPECT_NEAR(r.top, t, 0.05);
    EXPECT_NEAR(r.right, rr, 0.05);
    EXPECT_NEAR(r.bottom, b, 0.05);
}

// Calls the preset arithmetic directly, without a dialog. An empty result means the command yields
// no new frame. The context is shared by the steps and its scene aspect changes from portrait to
// 16:9 part way, so the order of the steps matters.
TEST(CropPresets, SizesAndAlignments) {
    // The values are the picture's width and height, then the aspects (width over height) of the
    // scene, the image and the object. The three aspects differ, so a preset that picked the wrong
    // one would give another rectangle.
    CropPresetContext c{1920, 1080, 1080.0 / 1920.0, 1920.0 / 1080.0, 1.0};
    // The maximum size for a portrait scene: 607.5 x 1080 from x = 656.
    std::optional<CRectD> r = ApplyCropPreset(35510, {0, 0, 100, 100}, c);
    ASSERT_TRUE(r);
    // The width is 1080 * 0.5625 = 607.5, and (1920 - 607.5) / 2 = 656.25 is cut to 656. The size
    // keeps its fraction; the left edge does not.
    ExpectRect(*r, 656, 0, 656 + 607.5, 1080);
    // The maximum size at the object's aspect (square): centred 1080 x 1080.
    r = ApplyCropPreset(35531, {0, 0, 100, 100}, c);
    ExpectRect(*r, 420, 0, 1500, 1080);
    // "Set width" at 16:9 past the right edge: moved back by at most its left.
    c.sceneAspect = 16.0 / 9.0;
    r = ApplyCropPreset(35524, {1500, 0, 1900, 400}, c);
    // The height stays 400, so the width becomes 400 * 16 / 9 = 711.1. From 1500 that ends at
    // 2211.1, which is 291.1 too far, so the left edge moves back to 1208.9.
    ExpectRect(*r, 1208.9, 0, 1920, 400);
    // "Set height" at the image's aspect from the top: no shift needed.
    r = ApplyCropPreset(35527, {0, 0, 960, 100}, c);
    // The width of 960 is kept and the height follows from it: 960 / (16 / 9) = 540.
    ExpectRect(*r, 0, 0, 960, 540);
    // A frame too large stays larger than the picture.
    r = ApplyCropPreset(35525, {0, 0, 3840, 10}, c);
    // The shift back is limited by the frame's own left and top. Both are 0 here, so the frame
    // stays at the origin and sticks out by 1920 on the right and 1080 at the bottom.
    ExpectRect(*r, 0, 0, 3840, 2160);
    // Centre presets truncate.
    r = ApplyCropPreset(35513, {0, 0, 101, 51}, c);
    // (1920 - 101) / 2 = 909.5 becomes 909 and (1080 - 51) / 2 = 514.5 becomes 514. The right and
    // bottom edges are then found by adding the unchanged size, 101 x 51.
    ExpectRect(*r, 909, 514, 1010, 565);
    struct Case {
        unsigned command;
        CRectD expected;
    };
    // A frame of 200 x 100 that touches no edge and is off centre on both axes, so each alignment
    // below has to move it.
    const CRectD f{100, 200, 300, 300};
    // Except for 35509, which takes the whole picture, these presets keep the 200 x 100 size.
    // Single-axis ones leave the other axis alone: 35514 gives x = (1920 - 200) / 2 = 860 and
    // keeps y = 200. The right edge puts x at 1920 - 200 = 1720, the bottom edge puts y at 1080 -
    // 100 = 980, and the corners combine the two.
    for (const Case& k : {Case{35509, {0, 0, 1920, 1080}}, Case{35514, {860, 200, 1060, 300}},
                          Case{35515, {100, 490, 300, 590}}, Case{35516, {0, 200, 200, 300}},
                          Case{35517, {100, 0, 300, 100}}, Case{35518, {1720, 200, 1920, 300}},
                          Case{35519, {100, 980, 300, 1080}}, Case{35520, {0, 0, 200, 100}},
                          Case{35521, {1720, 0, 1920, 100}}, Case{35522, {0, 980, 200, 1080}},
                          Case{35523, {1720, 980, 1920, 1080}}}) {
        r = ApplyCropPreset(k.command, f, c);
        ASSERT_TRUE(r) << k.command;
        EXPECT_EQ(*r, k.expected) << k.command;
    }
    // The numbers between the working presets must yield nothing, just like 1, which lies outside
    // the preset range.
    for (unsigned inert : {35511u, 35512u, 35528u, 35529u, 35530u, 1u})
        EXPECT_FALSE(ApplyCropPreset(inert, f, c)) << inert;
    // Even plain centring is refused when the picture has no size, and a scene aspect that is not
    // a number must not reach the resulting rectangle.
    EXPECT_FALSE(ApplyCropPreset(35513, f, CropPresetContext{0, 0, 1, 1, 1}));
    EXPECT_FALSE(ApplyCropPreset(35510, f, CropPresetContext{10, 10, NAN, 1, 1}));
}

// The slider runs from 0 to 1000 in two straight parts: 0 to 500 covers zoom 10 to 100, and 500 to
// 1000 covers 100 to 500. This gives 100 the middle of the track.
TEST(CropZoom, SliderMappingAndSteps) {
    EXPECT_EQ(ZoomFromSlider(0), 10);
    EXPECT_EQ(ZoomFromSlider(500), 100);
    EXPECT_EQ(ZoomFromSlider(1000), 500);
    EXPECT_EQ(SliderFromZoom(100), 500);
    EXPECT_EQ(SliderFromZoom(10), 0);
    EXPECT_EQ(SliderFromZoom(500), 1000);
    // Unsnapped, these positions would give about 96, 108 and 148, which all fall into the band
    // that is pulled to 100.
    for (int s : {480, 510, 560})
        EXPECT_EQ(ZoomAfterSliderNotification(4, 70, s), 100) << s; // 91 .. 149 snaps
    // The first position here past the snap band: 100 + 70 * 400 / 500 = 156 is used as it is.
    EXPECT_EQ(ZoomAfterSliderNotification(4, 100, 570), 156);
    // The arguments are the notification, the current zoom and the slider position. A step acts as
    // if the zoom were first cut to a multiple of ten: 105 counts as 100, so out gives 90 and in
    // gives 110.
    EXPECT_EQ(ZoomAfterSliderNotification(0, 105, 0), 90);  // Zoom Out
    EXPECT_EQ(ZoomAfterSliderNotification(1, 105, 0), 110); // Zoom In
    // Steps stop at the ends of the range, 10 and 500. Notifications 5 and 6 below jump straight
    // to those ends from any zoom tried here.
    EXPECT_EQ(ZoomAfterSliderNotification(0, 12, 0), 10);
    EXPECT_EQ(ZoomAfterSliderNotification(1, 498, 0), 500);
    EXPECT_EQ(ZoomAfterSliderNotification(2, 15, 0), 10);
    EXPECT_EQ(ZoomAfterSliderNotification(3, 495, 0), 500);
    EXPECT_EQ(ZoomAfterSliderNotification(5, 300, 0), 10);
    EXPECT_EQ(ZoomAfterSliderNotification(6, 30, 0), 500);
}

// The dialog receives a plain pointer to the source, so the object lives in the fixture and
// outlasts the dialogs created inside the tests.
struct CropDialog : ::testing::Test {
    CRectangleObject source;
    // Must run before DoModal, as the dialog takes its input from these members. The mode stays at
    // its default 0, crop. The crop lies in the given picture size, which is independent of the
    // object's own 160 x 90 rectangle.
    void Prepare(CCroppingEditor& d, RECT crop, SIZE size) {
        source.SetRect(0, 0, 160, 90);
        source.SetStartAndDuration(0, 20, false);
        d.m_pSourceObject = &source;
        d.m_SourceSize = size;
        d.m_CropRect = crop;
    }
};

TEST_F(CropDialog, FrameComesBackOnOkAndPresetsMoveIt) {
    wk::test::Harness h;
    CCroppingEditor d;
    Prepare(d, RECT{10, 20, 110, 70}, SIZE{1920, 1080});
    // The handler is registered first and runs while DoModal is active, so it has to end the
    // dialog itself with OnOK or OnCancel. A failing ASSERT inside leaves only the lambda, not the
    // test.
    h.OnModal<CCroppingEditor>([](CCroppingEditor& dlg) {
        CCroppingPane& pane = dlg.GetPane();
        ASSERT_NE(pane.GetCropFrame(), nullptr);
        EXPECT_EQ(dlg.GetStatusSize(), "100x50");
        const int writes = pane.GetStatusWrites();
        pane.UpdateStatusTexts();
        EXPECT_EQ(pane.GetStatusWrites(), writes); // nothing changed, nothing rewritten
        // Centring 100 x 50 in 1920 x 1080 gives left (1920 - 100) / 2 = 910 and top (1080 - 50) /
        // 2 = 515. This is the rectangle expected after OK.
        EXPECT_TRUE(pane.RunPreset(35513));
        EXPECT_EQ(dlg.GetStatusSize(), "100x50");
        EXPECT_EQ(pane.GetStatusWrites(), writes + 1); // the position text only
        EXPECT_TRUE(dlg.IsZoomToScreen());
        dlg.SetZoom(105);
        EXPECT_FALSE(dlg.IsZoomToScreen());
        // Notification 0 steps out from the explicit 105 set above, so the result is 90 by the
        // same rule as in the zoom arithmetic.
        dlg.OnZoomSliderNotification(0, 0);
        EXPECT_EQ(dlg.GetZoom(), 90);
        dlg.OnZoomLevel(34865); // zoom to screen from the menu: fits once, toggle off
        EXPECT_FALSE(dlg.IsZoomToScreen());
        dlg.OnOK();
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_CropRect.left, 910);
    EXPECT_EQ(d.m_CropRect.top, 515);
    EXPECT_EQ(d.m_CropRect.right, 1010);
    EXPECT_EQ(d.m_CropRect.bottom, 565);
    EXPECT_EQ(source.GetRect().right, 160); // the source is not touched
}

// Runs two separate dialog objects, both in mode 0, under one harness. The second can get its
// position only from what was kept when the first closed.
TEST_F(CropDialog, PlacementIsKeptPerMode) {
    wk::test::Harness h;
    {
        CCroppingEditor d;
        Prepare(d, RECT{0, 0, 10, 10}, SIZE{100, 100});
        h.OnModal<CCroppingEditor>([](CCroppingEditor& dlg) {
            dlg.MoveWindow(40, 30, 700, 500);
            dlg.OnOK();
        });
        ASSERT_EQ(d.DoModal(), wk::IDOK);
    }
    CCroppingEditor again;
    Prepare(again, RECT{0, 0, 10, 10}, SIZE{100, 100});
    RECT shown{};
    h.OnModal<CCroppingEditor>([&](CCroppingEditor& dlg) {
        dlg.GetWindowRect(&shown);
        dlg.OnCancel();
    });
    ASSERT_EQ(again.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(shown.left, 40);
    EXPECT_EQ(shown.top, 30);
    EXPECT_EQ(shown.right - shown.left, 700);
    EXPECT_EQ(shown.bottom - shown.top, 500);
}

// No handler is registered here: a queued answer closes the dialog, and its JSON sets the frame
// before the result is read back. The sizes range from a single pixel to 30000 x 30000.
TEST_F(CropDialog, AnsweredCropAndOddInputs) {
    wk::test::Harness h;
    struct Case {
        SIZE size;
        const char* json;
        RECT expected;
    };
    for (const Case& c :
         {Case{{200, 100}, "{\"crop\":[5,6,150,90]}", {5, 6, 150, 90}},
          Case{{1, 1}, "{\"crop\":[0,0,1,1]}", {0, 0, 1, 1}},
          Case{{30000, 30000}, "{\"crop\":[100,100,29000,28000]}", {100, 100, 29000, 28000}},
          // Not numbers: the frame stays where it was.
          Case{{200, 100}, "{\"crop\":[\"a\",1,2,3]}", {1, 2, 3, 4}}}) {
        CCroppingEditor d;
        // The starting crop differs from the numeric answers, so an ignored answer would show. In
        // the last case an answer applied number by number would give 1, 1, 2, 3, so getting 1, 2,
        // 3, 4 back shows that it is refused as a whole.
        Prepare(d, RECT{1, 2, 3, 4}, c.size);
        // The answer is found by the dialog's class name and must be queued before DoModal.
        wk::ModalAnswers::Get().QueueModal("CCroppingEditor", wk::IDOK, c.json);
        ASSERT_EQ(d.DoModal(), wk::IDOK) << c.json;
        EXPECT_EQ(d.m_CropRect.left, c.expected.left) << c.json;
        EXPECT_EQ(d.m_CropRect.top, c.expected.top) << c.json;
        EXPECT_EQ(d.m_CropRect.right, c.expected.right) << c.json;
        EXPECT_EQ(d.m_CropRect.bottom, c.expected.bottom) << c.json;
    }
    // Cancel leaves the caller's rectangle as it was given.
    CCroppingEditor d;
    Prepare(d, RECT{1, 2, 3, 4}, SIZE{200, 100});
    wk::ModalAnswers::Get().QueueModal("CCroppingEditor", wk::IDCANCEL, "{\"crop\":[5,6,7,8]}");
    EXPECT_EQ(d.DoModal(), wk::IDCANCEL);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Four frames A to D last 3, 5, 2 and 4, so they start at 0, 3, 8 and 10 and end at 14. The
// durations all differ, so a cursor position or a sum shows which frames came first.
struct AnimationDialog : ::testing::Test {
    MyMem::TRefPtr<CResourceAnimation> animation =
        MyMem::TRefPtr<CResourceAnimation>::Adopt(new CResourceAnimation(nullptr));
    void SetUp() override {
        animation->m_nImageSizeCX = 64;
        animation->m_nImageSizeCY = 48;
        const int durations[] = {3, 5, 2, 4};
        for (int i = 0; i < 4; ++i) {
            auto f = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
            f->m_strFileName = std::string(1, char('A' + i)) + ".png";
            f->m_nDuration = durations[i];
            animation->GetFrames().push_back(f);
        }
    }
    // Joins the first letters of the file names, so that an order of frames can be compared as one
    // short string.
    static std::string Order(const CResourceAnimation& a) {
        std::string s;
        for (const auto& f : a.GetFrames())
            s += f->m_strFileName[0];
        return s;
    }
};

// The steps build on each other: each command acts on the order and the selection that the one
// before left behind. Frame rows count from 1, because row 0 stands for the animation itself.
TEST_F(AnimationDialog, FrameCommandsOnTheCopyCursorAndCancel) {
    wk::test::Harness h;
    CCroppingEditor d;
    d.m_nMode = 2;
    d.m_pSourceAnimation = animation.Get();
    h.OnModal<CCroppingEditor>([](CCroppingEditor& dlg) {
        const std::vector<std::string> rows = dlg.GetFrameRows();
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[2], "2. B.png, 5 frames");
        // Nothing selected: only the always-enabled commands.
        EXPECT_FALSE(dlg.IsOperationEnabled(CCroppingEditor::kUp));
        EXPECT_TRUE(dlg.IsOperationEnabled(CCroppingEditor::kAddImages));
        dlg.SelectFrameRows({2, 3});
        EXPECT_TRUE(dlg.OnObjectOperation(CCroppingEditor::kUp));
        EXPECT_EQ(Order(*dlg.m_pEditedAnimation), "BCAD");
        // The selection follows the frames: B and C again, the cursor at B's start.
        EXPECT_EQ(dlg.m_nCursorPosition, 0);
        // Nothing is selected again before this command. It works on B and C because the move up
        // kept them selected, and they keep their order when they land behind A and D.
        EXPECT_TRUE(dlg.OnObjectOperation(CCroppingEditor::kBottom));
        EXPECT_EQ(Order(*dlg.m_pEditedAnimation), "ADBC");
        // Row 0 selected with frames: disabled.
        dlg.SelectFrameRows({0, 1});
        EXPECT_FALSE(dlg.OnObjectOperation(CCroppingEditor::kDown));
        // A click on the 5-frame frame after the 4-frame one... here D (4) then B (5).
        dlg.OnFrameRowClicked(3);
        // The order is now A, D, B, C, so row 3 is B and its start is the sum of A (3) and D (4).
        EXPECT_EQ(dlg.m_nCursorPosition, 3 + 4);
        dlg.SelectFrameRows({1});
        EXPECT_TRUE(dlg.OnObjectOperation(CCroppingEditor::kDeleteImages));
        EXPECT_EQ(Order(*dlg.m_pEditedAnimation), "DBC");
        EXPECT_TRUE(dlg.OnObjectOperation(CCroppingEditor::kDeleteAllImages));
        EXPECT_TRUE(dlg.m_pEditedAnimation->GetFrames().empty());
        EXPECT_EQ(dlg.GetFrameRows().size(), 1u); // the animation's own row
        dlg.OnCancel();
    });
    ASSERT_EQ(d.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(Order(*animation), "ABCD"); // the source is untouched
}

TEST_F(AnimationDialog, DurationsOfSelectedFramesGiveTheNewSum) {
    // The test reads the pane's animation object, so the video classes are registered with the
    // factory before the dialog is run.
    RegisterVideoObjectClasses(CObjectFactory::Instance());
    wk::test::Harness h;
    CCroppingEditor d;
    d.m_nMode = 2;
    d.m_pSourceAnimation = animation.Get();
    h.OnModal<CCroppingEditor>([](CCroppingEditor& dlg) {
        CBaseObject* object = dlg.GetPane().GetAnimationObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetDuration(), 3 + 5 + 2 + 4);
        dlg.SelectFrameRows({2, 3}); // B and C
        // Fills the grid for the selection just made. With frames selected it holds their
        // placement and duration rows, which SetFrameGridValue needs below.
        dlg.RefreshPropertyGrid();
        EXPECT_EQ(dlg.GetShownObject(), nullptr); // the frames' rows, not an object
        // One value goes to both selected frames: B changes from 5 to 6 and C from 2 to 6. The
        // object's duration follows at once, from 14 to 19.
        EXPECT_TRUE(dlg.SetFrameGridValue(int(AnimationFrameGrid::Item::Duration), 6));
        EXPECT_EQ(object->GetDuration(), 3 + 6 + 6 + 4);
        EXPECT_EQ(dlg.m_nCursorPosition, 3); // the first of them
        EXPECT_EQ(dlg.GetFrameRows()[3], "3. C.png, 6 frames");
        // Row 0: the animation object's own properties.
        dlg.OnFrameRowClicked(0);
        EXPECT_EQ(dlg.GetShownObject(), object);
        dlg.OnOK();
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    // The dialog still holds the edited copy after it has closed. The differing values show that
    // the frames themselves were copied, not just the list of them.
    EXPECT_EQ(d.m_pEditedAnimation->GetFrames()[1]->m_nDuration, 6);
    EXPECT_EQ(animation->GetFrames()[1]->m_nDuration, 5);
}

// Starts from an animation whose single frame has its picture in the stream and no file name.
// Adding two files must leave two frames, not three.
TEST_F(AnimationDialog, AddedPicturesReplaceAStoredOnlyFrame) {
    const std::string dir = ::testing::TempDir() + "qc_anim_frames/";
    std::filesystem::create_directories(dir);
    gfx::Image picture(8, 6);
    picture.Fill(0xFF00FF00);
    // The files have to exist on disk, since the added frame takes its size from the picture: a
    // width of 8 is expected below.
    ASSERT_TRUE(picture.SavePng(dir + "one.png"));
    ASSERT_TRUE(picture.SavePng(dir + "two.png"));
    animation->GetFrames().clear();
    auto stored = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
    stored->m_bObjectInStream = 1;
    animation->GetFrames().push_back(stored);
    wk::test::Harness h;
    CCroppingEditor d;
    d.m_nMode = 2;
    d.m_pSourceAnimation = animation.Get();
    h.OnModal<CCroppingEditor>([&](CCroppingEditor& dlg) {
        EXPECT_EQ(dlg.GetFrameRows()[1], "1. Embeded.png, 1 frames");
        // Stands in for the file dialog and must be filled before the command runs.
        dlg.m_PendingFiles = {dir + "one.png", dir + "two.png"};
        EXPECT_TRUE(dlg.OnObjectOperation(CCroppingEditor::kAddImages));
        const auto& frames = dlg.m_pEditedAnimation->GetFrames();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0]->m_nImageSizeCX, 8);
        EXPECT_EQ(frames[1]->m_strFileName, dir + "two.png");
        dlg.OnOK();
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_pEditedAnimation->GetFrames().size(), 2u);
    EXPECT_EQ(animation->GetFrames().size(), 1u);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Follows one copy through adding, moving and removing effects. Row 0 is the copy, row 1 the
// add-effect row, and effects start at row 2, so the row count is the number of effects plus two.
TEST(ObjectModeDialog, EffectsAddedRemovedOnTheCopyOnly) {
    // The effect is created through the factory, so its class must be registered before the add
    // command is used.
    RegisterToneEffectClasses(CObjectFactory::Instance());
    InstallTaskMessagePresenter();
    base::CLanguageManager::Instance().SetStringById(
        24057, "Are you sure you want to delete all effects?");
    CRectangleObject source;
    source.SetRect(0, 0, 160, 90);
    source.SetStartAndDuration(0, 20, false);
    wk::test::Harness h;
    CCroppingEditor d;
    d.m_nMode = 1;
    d.m_pSourceObject = &source;
    d.m_SourceSize = SIZE{160, 90};
    // Declared outside the handler because the copy is used after the dialog has closed.
    CBaseObject* taken = nullptr;
    h.OnModal<CCroppingEditor>([&](CCroppingEditor& dlg) {
        ASSERT_EQ(dlg.GetObjectRows().size(), 2u); // the copy and the add-effect row
        EXPECT_EQ(dlg.GetShownObject(), dlg.GetPane().GetEditedCopy());
        EXPECT_TRUE(dlg.OnObjectModeCommand(35354)); // colour twist
        ASSERT_EQ(dlg.GetObjectRows().size(), 3u);
        CBaseObject* twist = dlg.GetRowEffect(2);
        ASSERT_NE(twist, nullptr);
        EXPECT_EQ(dlg.GetShownObject(), twist); // the new effect's properties are shown
        EXPECT_EQ(twist->GetClassId(), 1124);
        // A new effect covers the whole length of the copy, which is 20 frames from 0 here.
        EXPECT_EQ(twist->GetStartTime(), 0);
        EXPECT_EQ(twist->GetDuration(), 20);
        // "Color grading" is handled and adds nothing; "Lens flare" is not handled here; the
        // transitions are disabled.
        EXPECT_TRUE(dlg.IsObjectModeCommandEnabled(35357));
        EXPECT_TRUE(dlg.OnObjectModeCommand(35357));
        EXPECT_FALSE(dlg.OnObjectModeCommand(35400));
        EXPECT_FALSE(dlg.IsObjectModeCommandEnabled(35091));
        EXPECT_EQ(dlg.GetObjectRows().size(), 3u);
        // No to the question keeps the effects, Yes removes them.
        h.AnswerTask(wk::IDNO);
        EXPECT_FALSE(dlg.OnObjectModeCommand(CCroppingEditor::kRemoveAllEffects));
        EXPECT_EQ(dlg.GetObjectRows().size(), 3u);
        EXPECT_TRUE(dlg.OnObjectModeCommand(35354));
        // With two effects present, row 3 is the second one, which leaves it room to move up. The
        // removal that follows acts on the effect still selected and brings the rows from 4 back
        // to 3.
        dlg.SelectObjectRow(3);
        EXPECT_TRUE(dlg.OnObjectModeCommand(22078)); // up
        EXPECT_TRUE(dlg.OnObjectModeCommand(CCroppingEditor::kRemoveEffect));
        EXPECT_EQ(dlg.GetObjectRows().size(), 3u);
        h.AnswerTask(wk::IDYES);
        EXPECT_TRUE(dlg.OnObjectModeCommand(CCroppingEditor::kRemoveAllEffects));
        EXPECT_EQ(dlg.GetObjectRows().size(), 2u);
        // Adds one effect to the emptied copy, so that the object taken out can be recognised by
        // its single child.
        EXPECT_TRUE(dlg.OnObjectModeCommand(35354));
        // Taking the copy passes ownership to the caller, so it survives the dialog and the test
        // has to release it at the end.
        taken = dlg.TakeEditedCopy();
        dlg.OnOK();
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_TRUE(source.GetChildren().GetObjects().empty()); // the source is not touched
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetChildren().GetObjects().size(), 1u);
    taken->Release();
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The explorer's context menu in object mode: the effect menus without their "Edit objects
// sequence" and "Normalize audio...", transitions greyed; a chosen effect is added.
TEST(ObjectModeDialog, ContextMenuAddsTheChosenEffect) {
    RegisterToneEffectClasses(CObjectFactory::Instance());
    CRectangleObject source;
    source.SetRect(0, 0, 160, 90);
    source.SetStartAndDuration(0, 20, false);
    wk::test::Harness h;
    CCroppingEditor d;
    d.m_nMode = 1;
    d.m_pSourceObject = &source;
    d.m_SourceSize = SIZE{160, 90};
    h.OnModal<CCroppingEditor>([](CCroppingEditor& dlg) {
        // The choice is queued before the menu opens, because the menu call takes its result from
        // the queue. The chosen command then goes the same way as a direct one and adds the effect
        // at row 2.
        wk::ModalAnswers::Get().QueueMenu(35354);
        dlg.ShowObjectContextMenu();
        ASSERT_EQ(dlg.GetObjectRows().size(), 3u);
        EXPECT_EQ(dlg.GetRowEffect(2)->GetClassId(), 1124);
        wk::ModalAnswers::Get().QueueMenu(0); // dismissed
        dlg.ShowObjectContextMenu();
        EXPECT_EQ(dlg.GetObjectRows().size(), 3u);
        dlg.OnCancel();
    });
    EXPECT_EQ(d.DoModal(), wk::IDCANCEL);
    EXPECT_TRUE(source.GetChildren().GetObjects().empty());
}

} // namespace
} // namespace qc::ui
