// The image object's category in the headless property grid: which rows it shows alone, in an
// edit group and without a picture, and edits read back into the object and its group.

#include <functional>

#include "model/objectbase/ObjectGrid.h"
#include "objects/image/ImageTestSupport.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using namespace qc::imagetest;
using qc::ui::test::GridFixture;

// Each test starts with a freshly written picture of 40 x 20 pixels, the size that the border and
// original-size checks below are worked out from.
class ImageGrid : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        picture = WriteHalves("grid_halves.png", 40, 20);
    }
    // Imitates an edit or a button click. A click passes an empty value, which leaves the row's
    // text alone, and its command as button; -1 stands for a plain edit. The result is the
    // object's answer, and its request for a new grid is left in last.
    int Change(CImageObject* o, IGridItem* item, const std::string& value, int button = -1) {
        if (item && !value.empty())
            item->SetValue(value);
        PropertyChange c;
        c.notice.item = item;
        c.notice.kind = button;
        last = c.refillGrid;
        const int result = o->OnPropertyChanged(c);
        last = c.refillGrid;
        return result;
    }

    MessageRecorder messages;
    CImageHost host;
    std::string picture;
    int last = 0;
};

TEST_F(ImageGrid, RowsOfAPictureAloneInAGroupAndWithout) {
    CImageObject* image = host.AddImage(picture, {0, 0, 100, 100});
    image->FillPropertyGrid(Context());
    const CImageObject::GridRows& rows = image->GetGridRows();
    ASSERT_TRUE(rows.category);
    EXPECT_EQ(rows.category->GetCaption(), "Image object settings");
    const std::vector<std::string> alone = Captions(rows.category.Get());
    for (const char* caption : {"Image", "Image size", "Set the original size", "Cropped borders",
                                "Crop tools...", "Stretch image", "Resize mode", "Fill background",
                                "Color", "Opacity", "Blur background mode"})
        EXPECT_TRUE(Has(alone, caption)) << caption;
    EXPECT_EQ(rows.size->GetValue(), "40 x 20");
    EXPECT_TRUE(rows.size->GetReadOnly());
    ASSERT_TRUE(rows.image);
    EXPECT_EQ(rows.image->GetConstraintCount(), 1);
    EXPECT_NE(rows.image->GetConstraintText(0).find("; ID="), std::string::npos);
    EXPECT_NE(rows.image->FindInplaceButton(kImageBrowseCommand), nullptr);
    EXPECT_NE(rows.borders->FindInplaceButton(kImageCropToolsCommand), nullptr);
    EXPECT_EQ(rows.resizeMode->GetConstraintCount(), 5);
    // Not the blurred fill: the blur rows are hidden.
    EXPECT_TRUE(rows.blur.mode->IsHidden());

    // In a group of image objects the differing values are marked and the crop tools left out.
    CImageObject* other = host.AddImage(picture, {0, 0, 50, 50});
    // Set directly on the second object, so the group differs in the resize mode but not in the
    // stretch setting.
    other->GetSettings().Mode = 16;
    // The group lists the other members only, not the edited object itself. The object is given
    // its address, so the group is taken away again before the vector goes out of scope.
    std::vector<CBaseObject*> group{other};
    image->SetEditGroup(&group);
    image->FillPropertyGrid(Context());
    EXPECT_TRUE(image->GetGridRows().resizeMode->GetHighlight());
    EXPECT_FALSE(image->GetGridRows().stretch->GetHighlight());
    EXPECT_FALSE(image->GetGridRows().cropTools);
    EXPECT_EQ(image->GetGridRows().borders->FindInplaceButton(kImageCropToolsCommand), nullptr);

    // A group that holds another class shows no image rows.
    CBaseObject* video = host.AddTop(new CImageObject());
    std::vector<CBaseObject*> mixed{other};
    struct OtherClass : CImageObject {
        // Still a CImageObject in C++ terms, so it is the class id alone that makes the group a
        // mixed one.
        OtherClass() { SetClassId(1); }
    } stranger;
    mixed.push_back(&stranger);
    image->SetEditGroup(&mixed);
    image->FillPropertyGrid(Context());
    // The earlier fill had created the category, so this also shows that a new fill drops the old
    // rows.
    EXPECT_FALSE(image->GetGridRows().category);
    image->SetEditGroup(nullptr);

    // Without a picture only the choice of one.
    auto* empty = static_cast<CImageObject*>(video);
    empty->FillPropertyGrid(Context());
    const std::vector<std::string> bare = Captions(empty->GetGridRows().category.Get());
    // Compares the whole list, so one extra row would fail the test.
    EXPECT_EQ(bare, std::vector<std::string>{"Image"});
}

TEST_F(ImageGrid, EditsReachTheObjectAndItsGroup) {
    CImageObject* image = host.AddImage(picture, {0, 0, 100, 100});
    CImageObject* other = host.AddImage(picture, {0, 0, 50, 50});
    std::vector<CBaseObject*> group{other};
    image->SetEditGroup(&group);
    image->FillPropertyGrid(Context());
    const CImageObject::GridRows& rows = image->GetGridRows();

    Change(image, rows.resizeMode.Get(), "Lanczos interpolation");
    EXPECT_EQ(image->GetSettings().Mode, 16);
    EXPECT_EQ(other->GetSettings().Mode, 16);

    // Borders are kept inside the picture (40 x 20).
    Change(image, rows.borders.Get(), "5; -3; 99; 7");
    // Read from the other member to show that the edit went to the group as well. Left 5 and
    // bottom 7 fit the picture, top -3 is raised to 0 and right 99 is lowered to the width, 40.
    // The row is then given the corrected text.
    const RECT b = other->GetSettings().CuttedBorders;
    EXPECT_EQ((std::vector<long>{b.left, b.top, b.right, b.bottom}),
              (std::vector<long>{5, 0, 40, 7}));
    EXPECT_EQ(rows.borders->GetValue(), "5; 0; 40; 7");

    // The blurred fill shows its rows; a change of the blur mode asks for a new grid.
    Change(image, rows.fill.Get(), "Blur background");
    EXPECT_EQ(other->GetSettings().FillBackground, kBackgroundBlurredFill);
    EXPECT_FALSE(rows.blur.mode->IsHidden());
    EXPECT_FALSE(rows.blur.levels->IsHidden());
    EXPECT_EQ(Change(image, rows.blur.mode.Get(), "Zoom motion"), 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(other->GetSettings().Blur.Mode, 2);
    // The zoom rows belong to the blur mode just chosen, so the grid has to be filled again before
    // they can be used.
    image->FillPropertyGrid(Context());
    ASSERT_TRUE(image->GetGridRows().blur.zoomShift);
    Change(image, image->GetGridRows().blur.zoomShift.Get(), "-120");
    EXPECT_EQ(other->GetSettings().Blur.ZoomShiftX, -120);
    Change(image, image->GetGridRows().opacity.Get(), "300");
    // 300 is clamped to 255, the upper limit of the opacity.
    EXPECT_EQ(other->GetSettings().Blur.Opacity, 255);

    // The original size for the whole group, centred where each object was.
    Change(image, image->GetGridRows().size.Get(), "", kImageOriginalSizeCommand);
    // Left 5 and right 40 add up to more than the width of 40, so the horizontal borders are left
    // out and the full 40 remains. Vertically 0 and 7 are taken from 20, which leaves 13.
    const CRectD r = other->GetRectF();
    EXPECT_EQ(r.right - r.left, 40) << "borders as wide as the picture count as none";
    EXPECT_EQ(r.bottom - r.top, 13);
    image->SetEditGroup(nullptr);
}

TEST_F(ImageGrid, BrowseCancelledRestoresTheChoiceAndCropToolsOpenTheEditor) {
    auto chooser = std::make_shared<ScriptedChooser>();
    qc::library::SetResourceFileChooser(chooser);
    auto editor = std::make_shared<RecordingCroppingEditor>();
    // The rectangle is the part to keep, not the border widths. In the 8 x 8 picture set below it
    // gives left 2, top 3, right 8 - 6 = 2 and bottom 8 - 7 = 1.
    editor->answer = RECT{2, 3, 6, 7};
    SetImageCroppingEditor(editor);
    CImageObject* image = host.AddImage(picture, {0, 0, 100, 100});
    image->FillPropertyGrid(Context());
    const CImageObject::GridRows& rows = image->GetGridRows();
    const std::string shown = rows.image->GetValue();

    // The chooser has no answers yet, which stands for a cancelled dialog: it is asked once, the
    // object reports no change and the row shows the old choice again.
    EXPECT_EQ(Change(image, rows.image.Get(), "", kImageBrowseCommand), 0);
    EXPECT_EQ(chooser->asked.size(), 1u);
    EXPECT_EQ(rows.image->GetValue(), shown);

    const std::string second = WriteHalves("grid_second.png", 8, 8);
    chooser->answers = {second};
    EXPECT_EQ(Change(image, rows.image.Get(), "", kImageBrowseCommand), 1);
    EXPECT_EQ(image->GetPicture()->m_nImageSizeCX, 8);

    // The picture has changed, so the rows are built anew before the crop button is used.
    image->FillPropertyGrid(Context());
    Change(image, image->GetGridRows().borders.Get(), "", kImageCropToolsCommand);
    ASSERT_EQ(editor->given.size(), 1u);
    const RECT b = image->GetSettings().CuttedBorders;
    EXPECT_EQ((std::vector<long>{b.left, b.top, b.right, b.bottom}),
              (std::vector<long>{2, 3, 2, 1}));
    // The editor and the chooser are set globally, so they are removed to keep later tests from
    // meeting them.
    SetImageCroppingEditor(nullptr);
    qc::library::SetResourceFileChooser(nullptr);
}

} // namespace
