/*
 * Checks a keying effect from four sides: the alpha it writes for a plain picture, its mask mode,
 * loading and saving its mask id, and edits of the mask in the property grid. Fill makes a picture
 * of one colour and Draw pushes it through the effect at time 0, so a test can compare the
 * output's bytes with what went in. The tests that need a mask attach a resource which carries
 * little more than an id. The storage test writes its own file first, so it decides exactly which
 * values the effect finds.
 */
#include "effects/transparency/BackgroundRemoverEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestEnvironment.h"
#include "effects/base/EffectTestSupport.h"
#include "model/library/LibraryStorage.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/ParameterComplexLong.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"
// clang-format off
#include "objects/text/TextGridTestRows.h"
// clang-format on

using namespace qc::objtest;

namespace {

// The load test writes its properties under this id, and the saved file is read back under the
// same one, so it has to equal the id the effect itself uses.
const FMTID kSection = {
    0xF9D48D32, 0xA447, 0x4F31, {0xA6, 0x06, 0x0B, 0xFA, 0x3E, 0xB7, 0x6B, 0xE7}};

// A resource reduced to its kind and id, which is enough to see which mask the effect holds after
// a load or an edit.
class CImageResource : public IResource {
public:
    explicit CImageResource(int id) : m_Id(id) {}
    int GetKind() const override { return kImage; }
    int GetObjectID() const override { return m_Id; }

private:
    int m_Id;
};

// Takes the mask's pixels from a member, so the test needs no image file. A resource must still be
// set: with none, the effect passes its input through.
class CMasked : public CBackgroundRemoverEffect {
public:
    CBufferedImage Picture;

protected:
    CBufferedImage* MaskPicture() override { return &Picture; }
};

void Fill(CBufferedImage& image, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // ASSERT_TRUE returns from Fill alone, which is why Fill returns void; the calling test runs
    // on.
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are Stride() bytes apart and pixels 4 bytes, in the order blue, green, red,
            // alpha.
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    image.SetOpaque(false);
}

// Sizes are passed in 1/4096 of a pixel, so a width of 8 becomes 32768. The result belongs to the
// effect and has to be read before the effect goes away.
const PreparedPicture& Draw(CTestContainer& container, CBaseObject* e, CBufferedImage& image) {
    container.CurrentTime = 0;
    e->ApplyFilter(nullptr, {},
                   PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 4});
    return e->GetPreparedPicture();
}

} // namespace

// Each block builds its own container and effect, so no result of the first colour can be reused
// for the second.
TEST(BackgroundRemoverEffect, KeysGreenHardOrSoft) {
    {
        CTestContainer container;
        auto* e = new CBackgroundRemoverEffect();
        qc::effecttest::AttachShown(container, e);
        EXPECT_EQ(e->GetClassId(), 1403);
        EXPECT_TRUE(e->IsKindOf("CBackgroundRemoverEffect"));
        CBufferedImage image;
        Fill(image, 8, 4, 0, 255, 0);
        const PreparedPicture& out = Draw(container, e, image);
        // The keyed picture has to come from the effect's own image; the input is not the place
        // where alpha is removed.
        ASSERT_EQ(out.Image, &e->GetBufferedImage());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(out.Image->Pixels()[y * out.Image->Stride() + x * 4 + 3], 0);
        EXPECT_FALSE(out.Image->IsOpaque());
    }
    {
        // A green far outside the inner thresholds stays as it was with adaptive alpha off.
        CTestContainer container;
        auto* e = new CBackgroundRemoverEffect();
        qc::effecttest::AttachShown(container, e);
        CBufferedImage image;
        Fill(image, 8, 4, 60, 180, 60);
        const PreparedPicture& out = Draw(container, e, image);
        // 8 * 4 = 32 bytes is the first row, compared with colour and alpha together.
        EXPECT_EQ(std::memcmp(out.Image->Pixels(), image.Pixels(), 8 * 4), 0);
    }
}

TEST(BackgroundRemoverEffect, MaskModeShrinksTheMaskOrPassesThrough) {
    CTestContainer container;
    auto* e = new CMasked();
    qc::effecttest::AttachShown(container, e);
    // The mode is set before the first draw, so the pass-through below is that of mask mode.
    e->FindParameter("Mode")->SetKeyValue(0, std::int32_t(1));
    CBufferedImage image;
    Fill(image, 8, 4, 255, 0, 0);
    EXPECT_EQ(Draw(container, e, image).Image, &image) << "no mask resource";
    Fill(e->Picture, 30, 20, 255, 0, 0);
    // Start and end are equal, so the factor does not depend on the time within the effect.
    qc::effects::SetStartEndValues(e->FindParameter("MaskResizeFactor"), 2048, 2048);
    ASSERT_TRUE(
        e->SetResource(0, ResourceRef::Attach(static_cast<IResource*>(new CImageResource(6)))));
    // Both draws happen at time 0 with the same picture; flag 4 asks for a new result now that the
    // mask has changed.
    e->SetPictureFlags(4);
    const PreparedPicture& out = Draw(container, e, image);
    ASSERT_EQ(out.Image, &e->GetBufferedImage());
    EXPECT_EQ(e->MaskImage().Width(), 1);
    EXPECT_EQ(e->MaskImage().Height(), 1);
    // Byte 3 is the alpha of the first pixel.
    EXPECT_EQ(out.Image->Pixels()[3], 0) << "the mask's blue keyed";
}

TEST(BackgroundRemoverEffect, OlderSectionAndMaskIdLoad) {
    class LookUps : public IObjectLoadContext {
    public:
        // Adding 100 keeps the two ids apart: the stored 4 becomes resource 104, so a test value
        // of 104 can only come from the resource that was found.
        ResourceRef FindResourceByStoredID(int, int id) override {
            return ResourceRef::Attach(static_cast<IResource*>(new CImageResource(id + 100)));
        }
    } lookUps;
    CTestContainer container;
    auto* e = new CBackgroundRemoverEffect();
    qc::effecttest::AttachShown(container, e);
    const std::string path = (qc::test::TestRoot() / "remover1.stg").string();
    {
        // The inner block ends the writer's life before the same path is opened for reading.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CPropertiesWriter w = root.CreateProperties(kSection);
        // Only three values are stored. MaxBrightnessThreshold is left out on purpose, and the
        // load must still succeed with 128 in that parameter.
        w.WriteInt("Mode", 1);
        w.WriteInt("AlfaFactor", 300);
        w.WriteInt("ObjectID", 4);
        w.CloseProperties();
        ASSERT_TRUE(root.Commit());
    }
    CLoadContext context;
    context.Resources = &lookUps;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(e->Load(root, &context));
    std::int32_t v = 0;
    e->FindParameter("Mode")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 1);
    e->FindParameter("AlfaFactor")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 300);
    e->FindParameter("MaxBrightnessThreshold")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 128);
    e->FindParameter("Image")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 104);
    ASSERT_TRUE(e->GetResource(0));
    // Saving writes the mask's id.
    const std::string saved = (qc::test::TestRoot() / "remover1b.stg").string();
    {
        CStorageWriter out = CStorageWriter::CreateFileStorage(saved, false, false);
        ASSERT_TRUE(e->Save(out, nullptr));
        ASSERT_TRUE(out.Commit());
    }
    CStorageReader back = CStorageReader::OpenFileStorage(saved, false);
    CPropertiesReader r = back.OpenProperties(kSection);
    // The id written is that of the resource now held, 104, and not the 4 from the first file.
    ASSERT_TRUE(r.ReadInt("ObjectID", &v));
    EXPECT_EQ(v, 104);
}

namespace {

// Answers each request as a cancelled dialog would and counts the requests.
class CCancellingChooser : public qc::library::IResourceFileChooser {
public:
    int asked = 0;
    std::optional<std::string> ChooseFile(const std::string&, const std::string&, DWORD) override {
        ++asked;
        return std::nullopt;
    }
};

} // namespace

// "Image" edited in the grid to 0 ("New...") asks for a file; a cancel puts the previous mask's
// id back; -1 clears the mask.
TEST(BackgroundRemoverEffect, NewMaskCancelledKeepsTheImage) {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    CTestContainer container;
    auto* e = new CBackgroundRemoverEffect();
    qc::effecttest::AttachShown(container, e);
    // The resource and the parameter are set separately to the same id, 7, so both can be checked
    // after the cancel.
    ASSERT_TRUE(
        e->SetResource(0, ResourceRef::Attach(static_cast<IResource*>(new CImageResource(7)))));
    CBaseParameter* image = e->FindParameter("Image");
    image->SetKeyValue(0, std::int32_t(7));
    e->FillPropertyGrid(GridRefreshContext{&grid});
    // The row is found by asking the parameter which grid item it owns, so the test does not
    // depend on the order of rows or categories.
    IGridItem* row = nullptr;
    for (IGridItem* c : grid.categories)
        for (int i = 0; i < c->GetChildCount(); ++i)
            if (image->OwnsGridItem(c->GetChild(i)))
                row = c->GetChild(i);
    auto* item = dynamic_cast<IGridEnumItem*>(row);
    // Also catches a row that was not found, since a dynamic_cast of null gives null.
    ASSERT_NE(item, nullptr);
    auto chooser = std::make_shared<CCancellingChooser>();
    qc::library::SetResourceFileChooser(chooser);
    // SetEnum only changes the row; the effect learns of it through the OnPropertyChanged call
    // below.
    item->SetEnum(0);
    PropertyChange change;
    change.notice.item = row;
    (void)e->OnPropertyChanged(change);
    EXPECT_EQ(chooser->asked, 1);
    std::int32_t v = 0;
    image->GetKeyValue(0, &v);
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(e->GetResource(0));
    EXPECT_EQ(e->GetResource(0)->GetObjectID(), 7);
    // The same notice serves again because it still points to this row, whose value is now -1.
    item->SetEnum(-1);
    EXPECT_EQ(e->OnPropertyChanged(change), 1);
    EXPECT_FALSE(e->GetResource(0));
    image->GetKeyValue(0, &v);
    EXPECT_EQ(v, -1);
    // The chooser is shared by the whole program, so it is taken out again before other tests run.
    qc::library::SetResourceFileChooser(nullptr);
}
