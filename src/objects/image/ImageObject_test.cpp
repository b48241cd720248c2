// The image object's data: stored section, copies, picture slot, size lock, the picture choice,
// cropping and fitting commands and scripted properties.
#include "objects/image/ImageObject.h"

#include <utility>

#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::imagetest;

// SaveObject, LoadObject, WriteSection and StoredKeys all use this one path, so a read sees
// whatever was saved last. A test that needs an earlier state has to read it before the next save.
std::string ObjectFile() {
    return (qc::test::TestRoot() / "image.obj").string();
}

// The object goes into a sub-storage named "O"; LoadObject, WriteSection and StoredKeys must use
// the same name. The checks are EXPECT, so a failed save is reported but the calling test runs on.
void SaveObject(CImageObject& o) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    EXPECT_TRUE(o.Save(sub, nullptr));
    EXPECT_TRUE(root.Commit());
}

// Loads into an object that already exists, so a test can give its members values beforehand and
// see which of them the load replaces.
void LoadObject(CImageObject& o) {
    CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, nullptr));
}

// Writes a section of the image object's format with the given integer keys only.
void WriteSection(const std::vector<std::pair<const char*, std::int32_t>>& keys) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    {
        // The inner scope destroys the section writer before the root storage is committed.
        auto section = sub.CreateProperties(FMTID_ImageObject);
        for (const auto& [key, value] : keys)
            section.WriteInt(key, value);
    }
    EXPECT_TRUE(root.Commit());
}

// Returns the keys in the order of the list below, not in the order of the file. A key that is not
// in the list goes unnoticed, so a new setting has to be added here as well.
std::vector<std::string> StoredKeys() {
    CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    auto section = sub.OpenProperties(FMTID_ImageObject);
    std::vector<std::string> keys;
    for (const char* key :
         {"StretchImage", "FillBackground", "BackgroundColor", "Mode", "LockResize", "BlurBGMode",
          "BlurBGLevel", "BlurBGOpacity", "BlurBGShiftX", "BlurBGShiftY", "BlurBGDistance",
          "BlurBGAngle", "BlurZoomBGShiftX", "BlurZoomBGShiftY", "CuttedBordersLeft",
          "CuttedBordersTop", "CuttedBordersRight", "CuttedBordersBottom", "ObjectID"}) {
        double d = 0;
        std::int32_t i = 0;
        // Some settings are stored as integers and others as doubles, so a key counts as present
        // if either read succeeds.
        if (section.ReadInt(key, &i) || section.ReadDouble(key, &d))
            keys.push_back(key);
    }
    return keys;
}

TEST(ImageObjectStorage, NewObjectWritesOnlyItsPlainKeys) {
    CImageObject object;
    SaveObject(object);
    // None of the blur and border keys appear: while they hold the values of a new object they are
    // left out of the file.
    EXPECT_EQ(StoredKeys(),
              (std::vector<std::string>{"StretchImage", "FillBackground", "BackgroundColor", "Mode",
                                        "LockResize", "ObjectID"}));
    CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    auto section = sub.OpenProperties(FMTID_ImageObject);
    // Zero is neither of the expected values, so a read that leaves the variables alone cannot
    // pass the checks below.
    std::int32_t mode = 0, id = 0;
    EXPECT_TRUE(section.ReadInt("Mode", &mode));
    EXPECT_TRUE(section.ReadInt("ObjectID", &id));
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(id, -1);
}

TEST(ImageObjectStorage, SettingsComeBackAndMissingKeysTakeTheirDefaults) {
    CImageObject object;
    auto& s = object.GetSettings();
    s.StretchImage = -1, s.FillBackground = 5, s.BackgroundColor = 0x00FF8040u, s.Mode = 16;
    s.LockResize = 1, s.Blur.Mode = 2, s.Blur.Level = 20, s.Blur.Opacity = 100;
    // The shift 12.5 has a fraction, so it survives only if stored as a double; it is exact in
    // binary, which lets the check below use plain equality.
    s.Blur.ShiftX = 12.5, s.Blur.ZoomShiftY = -40, s.CuttedBorders = {1, 2, 3, 4};
    SaveObject(object);
    // A fresh object, so the values checked below can only have come from the file.
    CImageObject loaded;
    LoadObject(loaded);
    const auto& l = loaded.GetSettings();
    EXPECT_EQ(l.StretchImage, -1);
    EXPECT_EQ(l.FillBackground, 5);
    EXPECT_EQ(l.BackgroundColor, 0x00FF8040u);
    EXPECT_EQ(l.Mode, 16);
    EXPECT_EQ(l.LockResize, 1);
    EXPECT_EQ(l.Blur.Mode, 2);
    EXPECT_EQ(l.Blur.Level, 20);
    EXPECT_EQ(l.Blur.Opacity, 100);
    EXPECT_EQ(l.Blur.ShiftX, 12.5);
    EXPECT_EQ(l.Blur.ZoomShiftY, -40);
    EXPECT_EQ(l.CuttedBorders.left, 1);
    EXPECT_EQ(l.CuttedBorders.bottom, 4);

    // Missing keys: the plain ones keep the member, the others read as their defaults; a
    // negative border read from a file cuts nothing.
    WriteSection({{"FillBackground", 1}, {"CuttedBordersLeft", -7}, {"CuttedBordersTop", 9}});
    CImageObject older;
    // Level is not in the section just written. Setting it to 3 first tells the two rules apart: a
    // kept member would still be 3, while the default reads as 8.
    older.GetSettings().Blur.Level = 3;
    LoadObject(older);
    // Mode is one of the plain keys and is missing too, so it keeps the 4 that a new object starts
    // with.
    EXPECT_EQ(older.GetSettings().Mode, 4);
    EXPECT_EQ(older.GetSettings().Blur.Level, 8);
    EXPECT_EQ(older.GetSettings().FillBackground, 1);
    EXPECT_EQ(older.GetSettings().CuttedBorders.left, 0);
    EXPECT_EQ(older.GetSettings().CuttedBorders.top, 9);
}

TEST(ImageObjectStorage, StoredPictureIsLookedUpAmongTheImages) {
    CImageHost host;
    const std::string pic = WriteHalves("pic.png", 40, 20);
    CImageObject* object = host.AddImage(pic);
    const int id = object->GetPictureId();
    // A real id is needed here: with -1 the comparison after loading would also hold for an object
    // that found no picture.
    ASSERT_GT(id, 0);
    SaveObject(*object);

    CImageObject* loaded = host.AddImage();
    LoadObject(*loaded);
    EXPECT_EQ(loaded->GetPictureId(), id);

    // Outside a container nothing is looked up.
    CImageObject loose;
    // The file still holds the valid id saved above, so only the absence of a container explains
    // the null picture.
    LoadObject(loose);
    EXPECT_EQ(loose.GetPicture(), nullptr);

    // An id that names a resource of another kind, or none, leaves the object without a picture.
    // Saving it again writes -1 for the other kind, and keeps an id that names nothing (a medium
    // that is offline now may come back).
    ResourceObjectRef sound = CreateResourceObject(-1, host.Library);
    // The kind is set before the resource joins the library, so the lookup by id finds a resource
    // that is not an image.
    sound->m_nObjectType = kResourceAudio;
    ResourceObjectRef added = host.Library->AddResource(sound, false);
    ASSERT_TRUE(added);
    for (auto [stored, expected] : {std::pair{added->GetObjectID(), -1}, std::pair{999, 999}}) {
        WriteSection({{"ObjectID", stored}});
        // The object starts out with a picture, so the null pointer after loading shows that a
        // failed lookup clears the old one.
        CImageObject* other = host.AddImage(pic);
        LoadObject(*other);
        EXPECT_EQ(other->GetPicture(), nullptr) << stored;
        SaveObject(*other);
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
        CStorageReader sub = root.OpenStorage("O");
        // Starts at 0, which is neither -1 nor 999, so a failed read cannot look like a correct
        // result.
        std::int32_t written = 0;
        EXPECT_TRUE(sub.OpenProperties(FMTID_ImageObject).ReadInt("ObjectID", &written));
        EXPECT_EQ(written, expected) << stored;
    }
}

// Fill, colour, mode and blur level come across under each flag tried. Flags 0x2 and 0x8 hold back
// stretching, size lock and borders; 0x1, 0x2 and 0x4 hold back the picture. Flag 0 copies
// everything checked here.
TEST(ImageObject, CopyFlagsChooseWhatIsCopied) {
    CImageHost host;
    CImageObject* source = host.AddImage(WriteHalves("pic.png", 40, 20));
    auto& s = source->GetSettings();
    s.FillBackground = 5, s.BackgroundColor = 0x123456, s.Mode = 8, s.Blur.Level = 30;
    s.StretchImage = 1, s.LockResize = 1, s.CuttedBorders = {1, 2, 3, 4};
    struct Case {
        int flags;
        bool settings, picture;
    } cases[] = {{0, true, true},
                 {0x1, true, false},
                 {0x2, false, false},
                 {0x4, true, false},
                 {0x8, false, true}};
    for (const Case& c : cases) {
        CImageObject copy;
        copy.Copy(source, c.flags);
        const auto& t = copy.GetSettings();
        EXPECT_EQ(t.FillBackground, 5) << c.flags;
        EXPECT_EQ(t.BackgroundColor, 0x123456u) << c.flags;
        EXPECT_EQ(t.Mode, 8) << c.flags;
        EXPECT_EQ(t.Blur.Level, 30) << c.flags;
        EXPECT_EQ(t.StretchImage == 1 && t.LockResize == 1 && t.CuttedBorders.right == 3,
                  c.settings)
            << c.flags;
        // Compares pointers: a copied picture is the same shared resource, not a duplicate of it.
        EXPECT_EQ(copy.GetPicture() == source->GetPicture(), c.picture) << c.flags;
    }
    CImageObject* clone = source->Clone(0);
    EXPECT_EQ(clone->GetPicture(), source->GetPicture());
    EXPECT_TRUE(clone->IsKindOf("CImageObject"));
    EXPECT_TRUE(clone->IsKindOf("CDrawableObject"));
    // Clone hands a reference to its caller, who has to release it.
    clone->Release();
}

TEST(ImageObject, ClassKindsAndResourceSlots) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 40, 20));
    EXPECT_EQ(object->GetClassId(), 31);
    // The two masks together are 0x13CA, and every one of those bits must be set.
    EXPECT_TRUE(object->HasAllKindFlags(0x100A | 0x3C0));
    EXPECT_EQ(object->GetResourceCount(), 2);
    EXPECT_EQ(object->GetResource(0).Get(), static_cast<IResource*>(object->GetPicture()));

    // A resource of another kind clears the picture and fails; an empty one clears it.
    ResourceObjectRef other = CreateResourceObject(-1, host.Library);
    other->m_nObjectType = kResourceVideo;
    EXPECT_FALSE(object->SetResource(0, ResourceRef(other.Get())));
    EXPECT_EQ(object->GetPicture(), nullptr);
    // Puts a picture back, so that the clearing by an empty reference is a visible change. Unlike
    // the wrong kind above, the empty reference reports success.
    EXPECT_TRUE(object->SetResource(0, host.Picture(WriteHalves("b.png", 8, 8))));
    EXPECT_TRUE(object->SetResource(0, {}));
    EXPECT_EQ(object->GetPicture(), nullptr);

    object->SetResource(0, host.Picture(WriteHalves("holiday.png", 12, 8)));
    EXPECT_EQ(object->GetSourceReaderKey(), object->GetPicture());
    // The title is emptied first so that the default name has to be made: "holiday.png" loses its
    // extension and gains an underscore.
    object->SetTitle("");
    object->AssignDefaultName();
    EXPECT_EQ(object->GetTitle(), "holiday_");
}

// Each axis gives up its two borders: 200 - 10 - 20 = 170 and 100 - 5 - 15 = 80. An axis with
// nothing left ignores its borders, as with 100 + 100 = 200 of 200 columns, so the size never
// reaches zero.
TEST(ImageObject, SourceSizeLessCutBorders) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 200, 100));
    struct Case {
        RECT borders;
        int w, h;
    } cases[] = {
        {{0, 0, 0, 0}, 200, 100},
        {{10, 5, 20, 15}, 170, 80},
        {{100, 0, 100, 0}, 200, 100},  // borders taking the whole width keep it
        {{150, 60, 90, 50}, 200, 100}, // larger than the picture
    };
    for (const Case& c : cases) {
        object->GetSettings().CuttedBorders = c.borders;
        const auto size = object->GetSourceSize();
        ASSERT_TRUE(size);
        EXPECT_EQ(size->cx, c.w) << c.borders.left;
        EXPECT_EQ(size->cy, c.h) << c.borders.left;
    }
    CImageObject empty;
    // Without a picture the result is an empty optional, not a size of 0 x 0.
    EXPECT_FALSE(empty.GetSourceSize());
}

TEST(ImageObject, SizeLockKeepsTheSourceSizeAndHitsOnlyTheBody) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 200, 100), {0, 0, 50, 50});
    object->GetSettings().LockResize = 1;
    object->GetSettings().CuttedBorders = {10, 0, 30, 20};
    // Only the left and top of this request are kept. The lock sets the size to the picture less
    // its borders: 200 - 10 - 30 = 160 wide and 100 - 0 - 20 = 80 high, so right is 5 + 160 = 165
    // and bottom 6 + 80 = 86.
    object->SetRect(5, 6, 400, 900);
    const CRectD r = object->GetRectF();
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right, 165);
    EXPECT_EQ(r.bottom, 86);
    const RECT rect{5, 6, 165, 86};
    EXPECT_EQ(object->GetHitCodeInRect({5, 6}, rect, nullptr), 1); // on a corner handle
    EXPECT_EQ(object->GetHitCodeInRect({164, 85}, rect, nullptr), 1);
    // This point lies beyond the right edge at 165. It is inside the 400 that was asked for, but
    // the size lock refused that width.
    EXPECT_EQ(object->GetHitCodeInRect({200, 85}, rect, nullptr), 0);
}

TEST(ImageObject, LockedSelectionFrameShowsOnlyTheCornerHandles) {
    // Packs the bytes B, G, R, A into 0xAARRGGBB, so that pixels compare directly with constants
    // such as kGrey.
    const auto pixel = [](CBufferedImage& image, int x, int y) {
        const std::uint8_t* p = image.GetBits() + y * image.Stride() + x * 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    };
    constexpr std::uint32_t kGrey = 0xFF808080;
    struct Case {
        int lock, group;
        bool outline, sideHandle, cornerHandle;
    } cases[] = {
        {0, 0, true, true, true},
        {1, 0, false, false, true},
        {1, 1, true, false, false}, // grouped: the outline alone
    };
    for (const Case& c : cases) {
        CImageObject object;
        object.GetSettings().LockResize = c.lock;
        object.SetRect(10, 10, 70, 70);
        object.SetGroup(c.group);
        CBufferedImage image;
        ASSERT_EQ(image.CreateIfNeeded(80, 80, 32, true), 1);
        image.Fill(kGrey);
        object.DrawSelectionFrame(image, RECT{10, 10, 70, 70});
        // The three probes sit apart from each other: (32, 10) on the top edge between handles,
        // (72, 42) by the middle of the right edge, (12, 12) at the top left corner. The outline
        // only has to differ from the grey, while the handles must be opaque black.
        EXPECT_EQ(pixel(image, 32, 10) != kGrey, c.outline) << c.lock << c.group;
        EXPECT_EQ(pixel(image, 72, 42) == 0xFF000000, c.sideHandle) << c.lock << c.group;
        EXPECT_EQ(pixel(image, 12, 12) == 0xFF000000, c.cornerHandle) << c.lock << c.group;
    }
}

// The crop keeps the largest centred part with the object's proportions. For 1920 x 1080 in a
// square, 1080 columns stay and (1920 - 1080) / 2 = 420 go from each side. For 1000 x 500 at 3:1,
// 333.33 rows stay and 166.67 go: 83 from the top, and the remaining 83.67 rounds to 84 at the
// bottom.
TEST(ImageObject, CropToObjectAspect) {
    CImageHost host;
    struct Case {
        int w, h;
        CRectD rect;
        RECT borders;
    } cases[] = {
        {1920, 1080, {0, 0, 100, 100}, {420, 0, 420, 0}},
        {1080, 1920, {0, 0, 100, 100}, {0, 420, 0, 420}},
        {1000, 500, {0, 0, 300, 100}, {0, 83, 0, 84}}, // 83.33 and 83.67 rounded
        {200, 100, {0, 0, 200, 100}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CImageObject* object = host.AddImage(
            WriteHalves("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png", c.w, c.h),
            c.rect);
        // Borders of 1 make the first call a real change even for the 200 x 100 case, whose result
        // is all zeros. They also show that the crop starts from the whole picture: adding to the
        // old borders would give 421 in the first case, not 420.
        object->GetSettings().CuttedBorders = {1, 1, 1, 1};
        const int before = host.Snapshots;
        EXPECT_TRUE(object->CropToObjectAspect()) << c.w;
        const RECT& b = object->GetSettings().CuttedBorders;
        EXPECT_EQ(b.left, c.borders.left) << c.w;
        EXPECT_EQ(b.top, c.borders.top) << c.w;
        EXPECT_EQ(b.right, c.borders.right) << c.w;
        EXPECT_EQ(b.bottom, c.borders.bottom) << c.w;
        // One undo step for each call that changes the borders; the repeated call returns false
        // and takes none.
        EXPECT_EQ(host.Snapshots, before + 1);
        EXPECT_FALSE(object->CropToObjectAspect()) << "unchanged borders take no step";
        EXPECT_EQ(host.Snapshots, before + 1);
    }
    CImageObject none;
    EXPECT_FALSE(none.CropToObjectAspect());
}

TEST(ImageObject, FittingResettingAndOriginalSize) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 200, 100), {10, 10, 110, 110});
    // The picture is 2:1 and the object 100 high, so the width becomes 200 and right is 10 + 200 =
    // 210. The second call finds nothing to change and returns false.
    EXPECT_TRUE(object->FitWidthToSourceAspect());
    EXPECT_EQ(object->GetRectF().right, 210);
    EXPECT_FALSE(object->FitWidthToSourceAspect());
    object->SetRect(10, 10, 110, 110);
    // From the square again, the width of 100 stays and the height becomes 50, so bottom is 10 +
    // 50 = 60.
    EXPECT_TRUE(object->FitHeightToSourceAspect());
    EXPECT_EQ(object->GetRectF().bottom, 60);
    EXPECT_EQ(host.Snapshots, 2);

    // No borders are set yet, so there is nothing to reset and no undo step is taken.
    EXPECT_FALSE(object->ResetCropping());
    object->GetSettings().CuttedBorders = {10, 0, 20, 30};
    EXPECT_TRUE(object->ResetCropping());
    EXPECT_EQ(object->GetSettings().CuttedBorders.right, 0);
    EXPECT_EQ(host.Snapshots, 3);

    // The picture less its borders, centred where the object was; no undo step.
    object->GetSettings().CuttedBorders = {10, 0, 21, 31};
    object->SetRect(0, 0, 100, 100);
    object->SetOriginalSize();
    const CRectD r = object->GetRectF();
    // The size is 200 - 10 - 21 = 169 by 100 - 0 - 31 = 69, around the old centre (50, 50). Odd
    // sizes are halved to whole pixels, 84 and 34, so the corner stays on whole coordinates: -34
    // and 16.
    EXPECT_EQ(r.left, 50 - 84);
    EXPECT_EQ(r.top, 50 - 34);
    EXPECT_EQ(r.right - r.left, 169);
    EXPECT_EQ(r.bottom - r.top, 69);
    EXPECT_EQ(host.Snapshots, 3);
}

TEST(ImageObject, CroppingEditorGetsTheCropAndGivesBackBorders) {
    CImageHost host;
    MessageRecorder messages;
    CImageObject* empty = host.AddImage();
    EXPECT_FALSE(empty->ShowCroppingEditor());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("No resource indicated"), std::string::npos);

    auto editor = std::make_shared<RecordingCroppingEditor>();
    SetImageCroppingEditor(editor);
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 200, 100));
    object->SetStartAndDuration(10, 20, false);
    object->GetSettings().CuttedBorders = {5, 6, 7, 8};
    // Time 50 is 40 after the start at 10, more than the duration of 20, so the editor is given
    // position 20.
    host.CurrentTime = 50; // past the object's end: the last frame
    // The editor works with the edges of the visible part, the settings with widths cut off each
    // side. On the way in, borders 7 and 8 become right 200 - 7 = 193 and bottom 100 - 8 = 92. On
    // the way back, right 150 and bottom 90 become borders 50 and 10.
    editor->answer = RECT{20, 10, 150, 90};
    EXPECT_TRUE(object->ShowCroppingEditor());
    ASSERT_EQ(editor->given.size(), 1u);
    EXPECT_EQ(editor->given[0].left, 5);
    EXPECT_EQ(editor->given[0].top, 6);
    EXPECT_EQ(editor->given[0].right, 193);
    EXPECT_EQ(editor->given[0].bottom, 92);
    EXPECT_EQ(editor->positions[0], 20);
    EXPECT_EQ(editor->shadows[0], 2);
    const RECT& b = object->GetSettings().CuttedBorders;
    EXPECT_EQ(b.left, 20);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.right, 50);
    EXPECT_EQ(b.bottom, 10);
    EXPECT_EQ(host.Snapshots, 1);

    // A refused edit leaves the borders of the accepted one in place and adds no undo step.
    editor->accept = false;
    EXPECT_FALSE(object->ShowCroppingEditor());
    EXPECT_EQ(object->GetSettings().CuttedBorders.left, 20);
    EXPECT_EQ(host.Snapshots, 1);
    // The editor is registered globally, so it is taken out again to keep it from later tests.
    SetImageCroppingEditor(nullptr);
}

TEST(ImageObject, ChoosingThePicture) {
    CImageHost host;
    MessageRecorder messages;
    auto chooser = std::make_shared<ScriptedChooser>();
    qc::library::SetResourceFileChooser(chooser);
    const std::string first = WriteHalves("first.png", 40, 20);
    const std::string second = WriteHalves("second.png", 30, 30);
    CImageObject* object = host.AddImage(first);
    CImageObject* member = host.AddImage(first);
    const std::vector<CBaseObject*> group{member};
    object->SetEditGroup(&group);
    const int current = object->GetPictureId();

    // The same id chosen again does nothing.
    EXPECT_FALSE(object->ChooseImage(current, 0));
    EXPECT_TRUE(chooser->asked.empty());

    // "Browse" cancelled: the item goes back to the current picture.
    int restore = 0;
    EXPECT_FALSE(object->ChooseImage(current, kImageBrowseCommand, &restore));
    EXPECT_EQ(restore, current);
    ASSERT_EQ(chooser->asked.size(), 1u);
    EXPECT_EQ(chooser->asked[0].first.rfind("All Image Files", 0), 0u);
    EXPECT_EQ(chooser->asked[0].second, 0x1004u);

    // A file that is no picture: the message, the picture unchanged.
    chooser->answers = {WriteText("notes.png", "not a picture at all")};
    EXPECT_FALSE(object->ChooseImage(current, kImageBrowseCommand, &restore));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("Unknown image format"), std::string::npos);
    EXPECT_NE(messages.shown[0].find("notes.png"), std::string::npos);
    EXPECT_EQ(object->GetPictureId(), current);

    // A picture chosen goes to the object and its edit group.
    chooser->answers = {second};
    EXPECT_TRUE(object->ChooseImage(current, kImageBrowseCommand));
    EXPECT_EQ(object->GetPicture()->m_nImageSizeCX, 30);
    // Both objects hold the same resource, not two loaded from the same file.
    EXPECT_EQ(member->GetPicture(), object->GetPicture());

    // A choice from the list by id; an id of nothing still counts as handled.
    EXPECT_TRUE(object->ChooseImage(current, 0));
    EXPECT_EQ(object->GetPictureId(), current);
    EXPECT_EQ(member->GetPictureId(), current);
    // An id that is not in the library returns true like a real choice, so the return value alone
    // does not tell that the picture changed.
    EXPECT_TRUE(object->ChooseImage(12345, 0));
    EXPECT_EQ(object->GetPictureId(), current);

    // No library reached: nothing to choose from.
    CImageObject loose;
    EXPECT_FALSE(loose.ChooseImage(-1, kImageBrowseCommand));
    // The group vector is declared after the host and so is destroyed before it; the object must
    // not keep its address until then.
    object->SetEditGroup(nullptr);
    qc::library::SetResourceFileChooser(nullptr);
}

TEST(ImageObject, ScriptedProperties) {
    CImageObject object;
    PropertyValue on = std::int32_t(1);
    object.SetProperty("StretchImage", on);
    EXPECT_EQ(object.GetSettings().StretchImage, 1);
    // SetProperty takes the value by reference and leaves it empty, so a caller cannot use the
    // same variable for a second call.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(on));
    PropertyValue truth = std::int32_t(0xFFFF); // a 16-bit true
    object.SetProperty("StretchImage", truth);
    // 0xFFFF read as a signed 16-bit number is -1, and that is what is stored, not 65535. Code
    // testing this setting should compare with zero, since both 1 and -1 occur.
    EXPECT_EQ(object.GetSettings().StretchImage, -1);
    PropertyValue mode = std::int32_t(101);
    object.SetProperty("CompositionMode", mode);
    // The scripted name differs from the accessor: "CompositionMode" sets what GetBlendingMode
    // returns.
    EXPECT_EQ(object.GetBlendingMode(), 101);
}

} // namespace
