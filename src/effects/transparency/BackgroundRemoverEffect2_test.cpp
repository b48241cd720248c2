/*
 * Checks an effect that makes chosen colours of a picture transparent, from its parameter table
 * and stored form to the pixels it writes. Pixel tests draw a picture with known areas, run it
 * through the effect and read alpha at chosen points, or compare the result with the kernel called
 * directly or with the processor's own run. Small doubles take the place of the mask resource, the
 * resource look-up, the file dialog and the message box. Storage files must be committed and their
 * writer gone before a reader opens them. The grid services, the file chooser and the device's
 * limit hook outlive one check, so the tests that set them also put them back.
 */
#include "effects/transparency/BackgroundRemoverEffect2.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "effects/base/EffectTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/library/LibraryStorage.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterText.h"
#include "pixel/chroma/ChromaKey.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::objtest;

namespace {

// Section under which the effect keeps "ObjectID". The storage test writes and reads this section
// directly, without the effect on the other side, so the id has to match the one used by the
// effect's Load and Save.
const FMTID kSection = {
    0xF9D48D32, 0xA447, 0x4F31, {0xA6, 0x06, 0x0B, 0xFA, 0x3E, 0xB7, 0x6B, 0xE7}};

// Resource with nothing but a kind and an id, which is all these tests need: the kind decides
// whether the mask slot takes it, and the id is what gets saved and shown in "Image".
class CTestResource : public IResource {
public:
    CTestResource(int kind, int id) : m_Kind(kind), m_Id(id) {}
    int GetKind() const override { return m_Kind; }
    int GetObjectID() const override { return m_Id; }

private:
    int m_Kind, m_Id;
};

ResourceRef MakeResource(int kind, int id) {
    return ResourceRef::Attach(static_cast<IResource*>(new CTestResource(kind, id)));
}

// Look-up double that answers any id with the same resource and records what was asked. Because
// the answer's own id can differ from the id asked for, a test can tell which of the two the
// effect keeps.
class LookUps : public IObjectLoadContext {
public:
    // Left empty, it plays a library in which the stored id no longer exists.
    ResourceRef Found;
    std::vector<int> Asked;
    ResourceRef FindResourceByStoredID(int kind, int id) override {
        EXPECT_EQ(kind, IResource::kImage);
        Asked.push_back(id);
        return Found;
    }
};

// Reads an integer parameter at key 0. The parameter must exist, because the pointer from
// FindParameter is used unchecked; the zero start means that an untouched value reads as 0.
std::int32_t First(CBaseObject& e, const std::string& key) {
    std::int32_t v = 0;
    e.FindParameter(key)->GetKeyValue(0, &v);
    return v;
}

// Saves the effect into a file and loads it into `into` (placed in a container).
void RoundTrip(CBackgroundRemoverEffect2& from, CBackgroundRemoverEffect2& into,
               CLoadContext* context = nullptr) {
    // The name is fixed, so a second call writes to the same path again.
    const std::string path = (qc::test::TestRoot() / "remover.stg").string();
    {
        // The inner scope destroys the writer before the reader below opens the same path. A
        // failed ASSERT here returns from this helper alone; the calling test is marked as failed
        // but carries on.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(from.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(into.Load(root, context));
}

} // namespace

// Pins key names, order, owners and defaults together. A parameter that is added, renamed or moved
// in the effect's table has to be changed here as well.
TEST(BackgroundRemoverEffect2, ParametersInTableOrderWithDefaults) {
    CBackgroundRemoverEffect2 e;
    EXPECT_EQ(e.GetClassId(), 1405);
    EXPECT_TRUE(e.HasKindFlag(0x100000));
    EXPECT_TRUE(e.HasKindFlag(0x800000));
    EXPECT_TRUE(e.IsKindOf("CBackgroundRemoverEffect2"));
    EXPECT_EQ(e.GetResourceCount(), 2);
    std::vector<std::string> expected = {"ApplyEffectToSource",
                                         "BackgroundRemoverSettings",
                                         "EffectHWModes",
                                         "Mode",
                                         "OutputMode",
                                         "Image",
                                         "MaskResizeFactor",
                                         "ResizeMode",
                                         "BackgroundColor",
                                         "ColorsVar",
                                         "AddColor",
                                         "RemoveAllColors",
                                         "ResetHSLToDefaults",
                                         "HueDelta",
                                         "HueDeltaMax",
                                         "LightnessDelta",
                                         "LightnessDeltaMax",
                                         "SaturationDelta",
                                         "SaturationDeltaMax",
                                         "ReduceContrast"};
    // Six stages with six parameters each give 36 keys, grouped by stage: "StageFilterType0" to
    // "StageOrder0", then the same names ending in 1. With the 20 keys above and the 10 below the
    // total is 66.
    for (int i = 0; i < 6; ++i)
        for (const char* name : {"StageFilterType", "MaximizeLevel", "MinimizeLevel", "MedianLevel",
                                 "BlurLevel", "StageOrder"})
            expected.push_back(name + std::to_string(i));
    for (const char* key :
         {"MinBrightnessThreshold", "MinChromaticityUThreshold", "MinChromaticityVThreshold",
          "AddaptiveAlfa", "MaxBrightnessThreshold", "MaxChromaticityUThreshold",
          "MaxChromaticityVThreshold", "SimilarityValue", "BlendValue", "KernelSize"})
        expected.push_back(key);
    ASSERT_EQ(expected.size(), 66u);
    const auto& list = e.GetParameters();
    ASSERT_GE(list.size(), 66u);
    // Parameters inherited from the base classes come first and their number is not fixed here, so
    // the comparison covers the last 66 entries of the list.
    const std::size_t base = list.size() - 66;
    for (std::size_t i = 0; i < 66; ++i)
        EXPECT_EQ(list[base + i]->GetKeyName(), expected[i]) << i;
    // The first of the effect's own parameters hangs under "AdjustmentsSettings", a group that is
    // not among the 66 and so comes from before them.
    EXPECT_EQ(list[base]->GetOwner(), e.FindParameter("AdjustmentsSettings"));
    EXPECT_EQ(First(e, "Mode"), 0);
    EXPECT_EQ(First(e, "EffectHWModes"), 1);
    EXPECT_EQ(First(e, "Image"), -1);
    EXPECT_EQ(First(e, "MaskResizeFactor"), 40);
    std::uint32_t green = 0;
    e.FindParameter("BackgroundColor")->GetKeyValue(0, &green);
    EXPECT_EQ(green, 0x00FF00u);
    // Stages: 0 and 1 off, then maximum, minimum, median, box blur in order.
    for (int i = 0; i < 6; ++i) {
        // For stages 2 to 5 the type is the stage number minus 2, so stage 2 gives 0 (maximum) and
        // stage 5 gives 3 (box blur). Stages 0 and 1 hold -1, which means off.
        EXPECT_EQ(First(e, "StageFilterType" + std::to_string(i)), i >= 2 ? i - 2 : -1);
        EXPECT_EQ(First(e, "StageOrder" + std::to_string(i)), i);
        // A stage's level belongs to that stage's filter type, not to the effect's top group.
        EXPECT_EQ(e.StageParameter(i, "MedianLevel")->GetOwner(),
                  e.FindParameter("StageFilterType" + std::to_string(i)));
    }
    EXPECT_EQ(First(e, "StageFilterType3"), 1);
    EXPECT_EQ(First(e, "MinimizeLevel3"), 8);
}

// Extra colours carry one-based names, "Color1Settings" onwards, while RemoveKeyColor takes a
// zero-based index. After a removal the names close up, so a name identifies a position and not a
// particular colour.
TEST(BackgroundRemoverEffect2, ExtraColoursRenumberAndListInColorsVar) {
    CBackgroundRemoverEffect2 e;
    e.AddKeyColor(0x0000FF);
    e.AddKeyColor(0x00FF00);
    e.AddKeyColor(0xFF0000);
    ASSERT_EQ(e.KeyColors().size(), 3u);
    // Index 1 is the second colour, 0x00FF00. The former third one then moves up and takes the
    // name "Color2Settings", which the value check below confirms.
    EXPECT_TRUE(e.RemoveKeyColor(1));
    // An index past the end is refused with false and leaves the two remaining colours as they
    // are.
    EXPECT_FALSE(e.RemoveKeyColor(5));
    ASSERT_EQ(e.KeyColors().size(), 2u);
    EXPECT_EQ(e.KeyColors()[0]->GetKeyName(), "Color1Settings");
    EXPECT_EQ(e.KeyColors()[1]->GetKeyName(), "Color2Settings");
    std::uint32_t c = 0;
    e.KeyColors()[1]->GetKeyValue(0, &c);
    EXPECT_EQ(c, 0xFF0000u) << "the old third colour";
    // This pointer is used again after RemoveAllKeyColors, so the test also relies on the
    // "ColorsVar" parameter itself surviving while its entries go.
    CParameterVar* var = e.ColorsVar();
    ASSERT_EQ(var->GetParametersCount(), 2);
    EXPECT_EQ(var->GetMaxValue(), 2);
    EXPECT_EQ(var->GetParameterName(1), "Color2Settings");
    EXPECT_EQ(var->GetParentName(1), "BackgroundRemoverSettings");
    // The colours sit right before "ColorsVar".
    const auto& list = e.GetParameters();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == var) {
            // Order matters as well as closeness: the second colour is directly before "ColorsVar"
            // and the first colour before that one.
            EXPECT_EQ(list[i - 1].get(), e.KeyColors()[1]);
            EXPECT_EQ(list[i - 2].get(), e.KeyColors()[0]);
        }
    e.RemoveAllKeyColors();
    EXPECT_TRUE(e.KeyColors().empty());
    EXPECT_EQ(var->GetMaxValue(), 0);
    EXPECT_EQ(e.FindParameter("Color1Settings"), nullptr);
}

// Covers the stored form in three steps: extra colours through a full save and load, then
// hand-written "ObjectID" values through Load alone, then the "ObjectID" that Save writes.
TEST(BackgroundRemoverEffect2, SavesAndLoadsMaskIdAndExtraColours) {
    CTestContainer container;
    CBackgroundRemoverEffect2 saved;
    saved.AddKeyColor(0x123456);
    saved.AddKeyColor(0x654321);
    auto* loaded = new CBackgroundRemoverEffect2();
    qc::effecttest::AttachShown(container, loaded);
    // No load context is passed, so there is no resource look-up; the colours must load all the
    // same and the mask stays empty.
    RoundTrip(saved, *loaded);
    ASSERT_EQ(loaded->KeyColors().size(), 2u);
    std::uint32_t c = 0;
    loaded->KeyColors()[1]->GetKeyValue(0, &c);
    EXPECT_EQ(c, 0x654321u);
    EXPECT_EQ(loaded->ColorsVar()->GetMaxValue(), 2);
    EXPECT_FALSE(loaded->MaskImage());

    // No mask image writes -1; 0, missing or -1 sets none; a found id sets it and "Image".
    struct Case {
        // False leaves "ObjectID" out of the section altogether, which differs from storing 0 even
        // though both must end without a mask.
        bool write;
        int id;
        // True in the first three cases on purpose: a resource could be found there, so an empty
        // mask shows that the id itself stopped the look-up.
        bool found;
    } cases[] = {
        {true, -1, true}, {true, 0, true}, {false, 0, true}, {true, 7, true}, {true, 9, false}};
    for (const Case& k : cases) {
        CTestContainer box;
        auto* e = new CBackgroundRemoverEffect2();
        qc::effecttest::AttachShown(box, e);
        LookUps lookUps;
        if (k.found)
            lookUps.Found = MakeResource(IResource::kImage, 31);
        // The context holds a plain pointer to the look-up, so both have to live until Load
        // returns.
        CLoadContext context;
        context.Resources = &lookUps;
        const std::string path = (qc::test::TestRoot() / "remover_id.stg").string();
        {
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            CPropertiesWriter w = root.CreateProperties(kSection);
            if (k.write)
                w.WriteInt("ObjectID", k.id);
            // The section is closed first and the root committed after it, so that the value is
            // part of the file opened next.
            w.CloseProperties();
            ASSERT_TRUE(root.Commit());
        }
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        EXPECT_TRUE(e->Load(root, &context));
        const bool expectMask = k.id > 0 && k.found;
        EXPECT_EQ(bool(e->MaskImage()), expectMask) << k.id;
        // Ids of 0 or below must not reach the look-up at all, while a positive id is asked for
        // exactly once, whether or not it is found.
        EXPECT_EQ(lookUps.Asked.size(), k.id > 0 ? 1u : 0u);
        if (k.id > 0) {
            // With stored id 7 the found resource has id 31, and "Image" must show 31: the
            // parameter follows the resource and not the stored number. With id 9 nothing is found
            // and the default of -1 remains.
            EXPECT_EQ(First(*e, "Image"), k.found ? 31 : -1);
        }
    }
    // The saved "ObjectID".
    for (bool withMask : {false, true}) {
        CBackgroundRemoverEffect2 e;
        if (withMask) {
            ASSERT_TRUE(e.SetResource(0, MakeResource(IResource::kImage, 12)));
        }
        const std::string path = (qc::test::TestRoot() / "remover_save.stg").string();
        {
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            ASSERT_TRUE(e.Save(root, nullptr));
            ASSERT_TRUE(root.Commit());
        }
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CPropertiesReader r = root.OpenProperties(kSection);
        // Zero is neither of the expected values (12 or -1), so a read that reports success
        // without filling the variable still fails the check.
        std::int32_t id = 0;
        ASSERT_TRUE(r.ReadInt("ObjectID", &id));
        EXPECT_EQ(id, withMask ? 12 : -1);
    }
}

// Follows the mask through refusal, copying and release by watching its reference count, so that a
// leaked or doubly released reference shows up as a wrong number.
TEST(BackgroundRemoverEffect2, MaskSlotAndCopies) {
    CBackgroundRemoverEffect2 a;
    // Slot 0 refuses a video resource and stays empty afterwards.
    EXPECT_FALSE(a.SetResource(0, MakeResource(IResource::kVideo, 3)));
    EXPECT_FALSE(a.GetResource(0));
    ResourceRef mask = MakeResource(IResource::kImage, 3);
    ASSERT_TRUE(a.SetResource(0, mask));
    a.AddKeyColor(0x0000FF);
    // Taken once the local reference and the one in `a` both exist, so the checks below count
    // changes from here and do not depend on the absolute number.
    const int references = mask->GetRefCount();
    for (int flags : {0, 8, 9, 1, 2}) {
        CBackgroundRemoverEffect2 b;
        b.Copy(&a, flags);
        // The mask is shared for flags 0 or when bit 8 is set: 0, 8 and 9 share it, 1 and 2 leave
        // the copy without one. The extra colours are copied for all five values.
        const bool shared = flags == 0 || (flags & 8);
        EXPECT_EQ(b.GetResource(0).Get(), shared ? mask.Get() : nullptr) << flags;
        // The temporary reference returned by GetResource on the line above is gone by now, so a
        // shared mask counts exactly one more, the one held by `b`.
        EXPECT_EQ(mask->GetRefCount(), references + (shared ? 1 : 0)) << flags;
        ASSERT_EQ(b.KeyColors().size(), 1u) << flags;
    }
    // Every `b` was destroyed at the end of its turn, so any reference it took must have been
    // given back.
    EXPECT_EQ(mask->GetRefCount(), references);
    ASSERT_TRUE(a.SetResource(0, {}));
    EXPECT_EQ(mask->GetRefCount(), references - 1);
}

namespace {

// 48 × 24: a grey-blue background with a pure green box at columns [8, 20) and a pure blue box at
// columns [28, 40), rows [4, 20).
void Boxes(CBufferedImage& image) {
    // Pixels are 32 bits in the order blue, green, red, alpha. The background varies with x and y
    // but stays within a byte: blue runs from 90 to 137 and red from 140 to 163.
    ASSERT_TRUE(image.Create(48, 24, 32, false));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            const bool rows = y >= 4 && y < 20;
            if (rows && x >= 8 && x < 20)
                p[0] = 0, p[1] = 255, p[2] = 0;
            else if (rows && x >= 28 && x < 40)
                p[0] = 255, p[1] = 0, p[2] = 0;
            else
                p[0] = std::uint8_t(90 + x), p[1] = 70, p[2] = std::uint8_t(140 + y);
            p[3] = 255;
        }
    // The picture starts out marked opaque, which lets the tests see that keying clears the mark
    // on its result.
    image.SetOpaque(true);
}

// Alpha is the fourth byte of a pixel. The coordinates are not checked, so they must lie inside
// the picture.
std::uint8_t AlphaAt(const CBufferedImage& image, int x, int y) {
    return image.Pixels()[y * image.Stride() + x * 4 + 3];
}

// Effect placed in a container and ready to run. The frame numbers that tests pass to Run are set
// as the container's current time; at frame 100 a key-framed value has reached its end value.
struct Remover {
    CTestContainer container;
    CBackgroundRemoverEffect2* effect = new CBackgroundRemoverEffect2();
    Remover() { qc::effecttest::AttachShown(container, effect, 0, 101); }
    // The result refers to the effect's current picture, so a test has to finish its checks on it
    // before calling Run again.
    const PreparedPicture& Run(CBufferedImage& image, int frame = 0) {
        container.CurrentTime = frame;
        // Width and height go in multiplied by 4096, so the 48 pixel wide picture is passed as
        // 196608.
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0});
        return effect->GetPreparedPicture();
    }
};

// The kernel called directly with the switches the settings give.
void Expected(CBufferedImage& input, CBufferedImage& out, const std::vector<std::uint32_t>& bgr,
              const CBackgroundRemoverEffect2::KeySettings& s) {
    // The output has the input's size, so that rows and columns can be compared one to one with
    // the effect's result.
    ASSERT_TRUE(out.Create(input.Width(), input.Height(), 32, false));
    qc::pixel::EffectKernelParams k;
    qc::pixel::SetKernelOpacity(k, 1.0);
    qc::pixel::InitSourceImageView(k, input.GetBits(), input.Stride(), input.Width(),
                                   input.Height(), 1);
    qc::pixel::InitTargetImageView(k, out.GetBits(), out.Stride(), out.Width(), out.Height(), 1);
    // The switches are derived from the numbers: several colours when the list has more than one
    // entry, blending above 0.0001, a lower bound when any minimum is above 0, and an open upper
    // bound when all three maxima are 255. The colours are read as bytes, four per entry, and the
    // count is in colours, not bytes.
    qc::pixel::ChromaKeyRemoveColors(
        &k, bgr.size() > 1 ? 1 : 0, s.adaptive, s.blend > 0.0001f,
        s.minY > 0 || s.minU > 0 || s.minV > 0, s.maxY == 255 && s.maxU == 255 && s.maxV == 255,
        s.kernel, reinterpret_cast<const std::uint8_t*>(bgr.data()), std::int32_t(bgr.size()),
        s.minY, s.minU, s.minV, s.maxY, s.maxU, s.maxV, s.similarity, s.blend);
    // The parameter block may hold private data from the calls above, so it is released once the
    // kernel has run.
    qc::pixel::DeletePrivateSettings(k);
}

} // namespace

// Compares the effect byte for byte with a direct kernel call, so it checks how settings are
// turned into kernel arguments. The alpha checks at the end make sure that both sides do not agree
// on a wrong picture.
TEST(BackgroundRemoverEffect2, KeyColoursOnTheCpuEqualTheKernel) {
    struct Case {
        std::vector<std::uint32_t> extra; // COLORREF
        bool adaptive;
        int kernel;
    } cases[] = {{{}, false, 1}, {{0xFF0000, 0x0000FF}, false, 1}, {{0xFF0000}, true, 3}};
    for (const Case& c : cases) {
        Remover r;
        for (std::uint32_t colour : c.extra)
            r.effect->AddKeyColor(colour);
        r.effect->FindParameter("AddaptiveAlfa")->SetKeyValue(0, std::int32_t(c.adaptive));
        r.effect->FindParameter("KernelSize")->SetKeyValue(0, std::int32_t(c.kernel));
        CBufferedImage image, expected;
        Boxes(image);
        const PreparedPicture& out = r.Run(image);
        // The result lies in the effect's own buffer, which leaves the input unkeyed for the
        // direct kernel call below.
        ASSERT_EQ(out.Image, &r.effect->GetBufferedImage());
        EXPECT_FALSE(out.Image->IsOpaque());
        // "BackgroundColor" keeps its default green and leads the list. Green is the middle byte,
        // so its value is the same in both byte orders.
        std::vector<std::uint32_t> bgr{0x00FF00};
        // Swaps the outer bytes from red-low to blue-low order. The extra 0xFF0000 becomes
        // 0x0000FF, whose first byte in memory is blue 255 and so matches the blue box.
        for (std::uint32_t colour : c.extra)
            bgr.push_back(((colour & 0xFF) << 16) | (colour & 0xFF00) | (colour >> 16));
        Expected(image, expected, bgr, r.effect->SettingsAt(0));
        // Only the 48 × 4 picture bytes of a row are compared; the two images may have different
        // strides, and padding is not part of the result.
        for (int y = 0; y < 24; ++y)
            for (int i = 0; i < 48 * 4; ++i)
                ASSERT_EQ(out.Image->Pixels()[y * out.Image->Stride() + i],
                          expected.Pixels()[y * expected.Stride() + i])
                    << c.extra.size() << " row " << y << " byte " << i;
        EXPECT_EQ(AlphaAt(*out.Image, 12, 10), 0) << "green box keyed";
        EXPECT_EQ(AlphaAt(*out.Image, 2, 2), 255) << "background kept";
        // Red in the low byte: the extra 0xFF0000 is blue, keyed only when listed.
        EXPECT_EQ(AlphaAt(*out.Image, 32, 10), c.extra.empty() ? 255 : 0);
    }
}

TEST(BackgroundRemoverEffect2, KeyFramedColourFollowsTheFrame) {
    Remover r;
    auto* key = static_cast<CParameterComplexColor*>(r.effect->FindParameter("BackgroundColor"));
    // Green at the start and blue (0xFF0000, red in the low byte) at the end, so the two boxes
    // swap roles between the first and last frame.
    key->SetStartEndValues(0x00FF00u, 0xFF0000u);
    CBufferedImage image;
    Boxes(image);
    const PreparedPicture& first = r.Run(image, 0);
    EXPECT_EQ(AlphaAt(*first.Image, 12, 10), 0);
    EXPECT_EQ(AlphaAt(*first.Image, 32, 10), 255);
    // The same picture is run again. The green box can come back with alpha 255 because the first
    // run wrote its result elsewhere and not into this image.
    const PreparedPicture& last = r.Run(image, 100);
    EXPECT_EQ(AlphaAt(*last.Image, 12, 10), 255);
    EXPECT_EQ(AlphaAt(*last.Image, 32, 10), 0);
}

TEST(BackgroundRemoverEffect2, AppliedToTheSourceKeysTheFrameAtItsSize) {
    Remover r;
    r.effect->SetApplyEffectToSource(1);
    CBufferedImage source, target;
    Boxes(source);
    // In this mode the keying is done before the frame's pass: the keyed pixels land in `target`,
    // created here by the call, while the opaque mark is cleared on the source as well.
    r.effect->PrepareSourceImage(&source, &target);
    ASSERT_EQ(target.Width(), 48);
    ASSERT_EQ(target.Height(), 24);
    EXPECT_EQ(AlphaAt(target, 12, 10), 0);
    EXPECT_FALSE(source.IsOpaque());
    // The frame's own pass then leaves the picture alone.
    CBufferedImage keyed;
    Boxes(keyed);
    const PreparedPicture& out = r.Run(keyed);
    // The same pointer comes back, so the picture was neither copied nor keyed a second time.
    EXPECT_EQ(out.Image, &keyed);
    // Off: nothing happens to the source.
    r.effect->SetApplyEffectToSource(0);
    CBufferedImage other, untouched;
    Boxes(other);
    r.effect->PrepareSourceImage(&other, &untouched);
    // A width of 0 shows that the target was not even created.
    EXPECT_EQ(untouched.Width(), 0);
}

namespace {

// A remover whose mask picture is a test image (the resource's picture in the program).
class CMaskedRemover : public CBackgroundRemoverEffect2 {
public:
    CBufferedImage Picture;
    // False plays a mask resource that is present but has no picture to offer.
    bool HasPicture = true;

protected:
    // Replaces only the source of the pixels. Whether a mask is assigned at all is still decided
    // by SetResource, so mask mode needs both.
    CBufferedImage* MaskPicture() override { return HasPicture ? &Picture : nullptr; }
};

// Fills an image with one colour, given as blue, green, red, so a table of mask colours made from
// it holds a single colour whatever its size.
void Fill(CBufferedImage& image, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
}

} // namespace

// The table size is the picture size divided by the factor, rounded down and at least 1. For 1000
// × 500, factor 40 gives 25 × 12 (from 12.5), and 2048 gives 1 × 1 instead of 0. Factors of 0 and
// below act like 1.
TEST(BackgroundRemoverEffect2, MaskTablesShrinkByTheFactor) {
    struct Case {
        int w, h, factor, tw, th;
    } cases[] = {{1000, 500, 40, 25, 12},
                 {1000, 500, 2048, 1, 1},
                 {30, 20, 1, 30, 20},
                 {30, 20, 0, 30, 20},
                 {30, 20, -5, 30, 20}};
    for (const Case& c : cases) {
        CMaskedRemover e;
        Fill(e.Picture, c.w, c.h, 0, 255, 0);
        e.FindParameter("MaskResizeFactor")->SetKeyValue(0, std::int32_t(c.factor));
        ASSERT_TRUE(e.PrepareMaskColors(true)) << c.factor;
        EXPECT_EQ(e.MaskTableSize(), (std::pair{c.tw, c.th})) << c.w << "/" << c.factor;
    }
    // Without a picture the call reports false and the size reads 0 × 0, the same as for freed
    // tables.
    CMaskedRemover none;
    none.HasPicture = false;
    EXPECT_FALSE(none.PrepareMaskColors(false));
    EXPECT_EQ(none.MaskTableSize(), (std::pair{0, 0}));
}

TEST(BackgroundRemoverEffect2, MaskModeKeysTheMaskColoursOrDrawsNothing) {
    CTestContainer container;
    auto* e = new CMaskedRemover();
    qc::effecttest::AttachShown(container, e);
    e->FindParameter("Mode")->SetKeyValue(0, std::int32_t(CBackgroundRemoverEffect2::kByMask));
    // A blue mask keys the blue box, not the green one.
    Fill(e->Picture, 80, 40, 255, 0, 0);
    CBufferedImage image;
    Boxes(image);
    // The explicit return type keeps the result a reference to the effect's picture. The flag
    // value 4 is set on the effect and passed with the picture, so the two agree.
    auto run = [&]() -> const PreparedPicture& {
        container.CurrentTime = 0;
        e->SetPictureFlags(4);
        e->ApplyFilter(nullptr, {}, PreparedPicture{&image, 0, 0, 48 * 4096, 24 * 4096, 4});
        return e->GetPreparedPicture();
    };
    // Without a mask resource the picture passes unchanged.
    EXPECT_EQ(run().Image, &image);
    ASSERT_TRUE(e->SetResource(0, MakeResource(IResource::kImage, 4)));
    const PreparedPicture& out = run();
    ASSERT_EQ(out.Image, &e->GetBufferedImage());
    EXPECT_EQ(AlphaAt(*out.Image, 32, 10), 0);
    EXPECT_EQ(AlphaAt(*out.Image, 12, 10), 255);
    // The 80 × 40 mask with the default factor 40 gives 2 × 1. Nothing here called
    // PrepareMaskColors, so the frame itself made the tables.
    EXPECT_EQ(e->MaskTableSize(), (std::pair{2, 1}));
    // A new mask resource frees the tables; a mask without a picture draws nothing.
    ASSERT_TRUE(e->SetResource(0, MakeResource(IResource::kImage, 5)));
    EXPECT_EQ(e->MaskTableSize(), (std::pair{0, 0}));
    // The tables are already freed, so this run has to rebuild them and cannot; the input picture
    // comes back as it is.
    e->HasPicture = false;
    EXPECT_EQ(run().Image, &image);
}

// Grid edits free and rebuild the mask tables on another thread while frames key with them: a
// frame keeps the tables it took, so every frame keys the blue box whole (run under the thread
// sanitiser too).
TEST(BackgroundRemoverEffect2, MaskTablesFreedWhileAFrameKeysStayAliveForIt) {
    CTestContainer container;
    auto* e = new CMaskedRemover();
    qc::effecttest::AttachShown(container, e);
    e->FindParameter("Mode")->SetKeyValue(0, std::int32_t(CBackgroundRemoverEffect2::kByMask));
    Fill(e->Picture, 80, 40, 255, 0, 0);
    ASSERT_TRUE(e->SetResource(0, MakeResource(IResource::kImage, 4)));
    container.CurrentTime = 0;
    // Atomic because the main thread writes it while the editor thread polls it.
    std::atomic<bool> done{false};
    std::thread editor([&] {
        while (!done.load()) {
            // Freeing and rebuilding run back to back, so frames meet the tables present, absent
            // and replaced. The mask, its picture and the parameters were set before the thread
            // started and stay unchanged during the loop.
            e->FreeMaskTables();
            e->PrepareMaskColors(false);
        }
    });
    int keyed = 0;
    // The checks in this loop are EXPECT and not ASSERT: returning early would destroy a thread
    // that has not been joined, and that ends the program.
    for (int frame = 0; frame < 300; ++frame) {
        CBufferedImage image;
        Boxes(image);
        e->SetPictureFlags(4);
        e->ApplyFilter(nullptr, {}, PreparedPicture{&image, 0, 0, 48 * 4096, 24 * 4096, 4});
        const PreparedPicture& out = e->GetPreparedPicture();
        if (out.Image == &image)
            continue; // the tables were freed between making them and taking them
        ++keyed;
        EXPECT_EQ(AlphaAt(*out.Image, 32, 10), 0) << frame;
        EXPECT_EQ(AlphaAt(*out.Image, 12, 10), 255) << frame;
    }
    // This has to come before join, since the editor loop has no other way to stop.
    done = true;
    editor.join();
    // Frames that found no tables were skipped, so at least one keyed frame is needed for the test
    // to have checked anything.
    EXPECT_GT(keyed, 0);
}

// The cases run with the device requested. The table says whether the result should be on the
// device and what alpha the green and blue boxes should end with.
TEST(BackgroundRemoverEffect2, OpenGlKeysTheBoxAndFallsBackPastTheShadersColours) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        const char* name;
        std::function<void(CBackgroundRemoverEffect2&)> setUp;
        bool onDevice;
        int greenAlpha, blueAlpha;
    } cases[] = {
        {"defaults", [](CBackgroundRemoverEffect2&) {}, true, 0, 255},
        {"thresholds 0 pass every texel",
         [](CBackgroundRemoverEffect2& e) {
             // Lowering just the three minimums to 0 is enough to stop the default green key: both
             // boxes are expected to keep alpha 255.
             for (const char* k : {"MinBrightnessThreshold", "MinChromaticityUThreshold",
                                   "MinChromaticityVThreshold"})
                 qc::effects::SetStartEndValues(e.FindParameter(k), 0, 0);
         },
         true, 255, 255},
        {"extra colour", [](CBackgroundRemoverEffect2& e) { e.AddKeyColor(0xFF0000); }, true, 0, 0},
        {"mask mode without a mask keys nothing",
         [](CBackgroundRemoverEffect2& e) {
             e.FindParameter("Mode")->SetKeyValue(0, std::int32_t(1));
         },
         true, 255, 255},
        {"300 extra colours run on the CPU",
         [](CBackgroundRemoverEffect2& e) {
             // The first extra colour is blue, so the blue box must go. The other 299 are repeats
             // of black and dark reds with a low byte of up to 39, far from the background's red
             // of 140 and more, whose alpha must stay 255.
             for (int i = 0; i < 300; ++i)
                 e.AddKeyColor(i == 0 ? 0xFF0000u : 0x000001u * std::uint32_t(i % 40));
         },
         false, 0, 0},
    };
    for (const Case& c : cases) {
        Remover r;
        // Value 2 asks for the device; the default is 1, with which the other tests get their
        // processor results.
        r.effect->FindParameter("EffectHWModes")->SetKeyValue(0, std::int32_t(2));
        c.setUp(*r.effect);
        CBufferedImage image;
        Boxes(image);
        const PreparedPicture& out = r.Run(image);
        ASSERT_NE(out.Image, nullptr) << c.name;
        // A texture id of 0 or more marks a result left on the device. It is read before GetBits
        // asks for the pixels, so it shows where the effect itself put the picture.
        EXPECT_EQ(out.Image->TextureId() >= 0, c.onDevice) << c.name;
        ASSERT_NE(out.Image->GetBits(), nullptr);
        EXPECT_EQ(AlphaAt(*out.Image, 12, 10), c.greenAlpha) << c.name;
        EXPECT_EQ(AlphaAt(*out.Image, 32, 10), c.blueAlpha) << c.name;
        EXPECT_EQ(AlphaAt(*out.Image, 2, 2), 255) << c.name;
    }
}

TEST(BackgroundRemoverEffect2, HslRangeKeysWithStagesOnTheCpu) {
    auto hsl = [](Remover& r) { r.effect->FindParameter("Mode")->SetKeyValue(0, std::int32_t(3)); };
    auto stagesOff = [](Remover& r) {
        // Stages 2 to 5 are on by default and would filter the mask, so all six are set to -1 to
        // see the bare key.
        for (int i = 0; i < 6; ++i)
            r.effect->FindParameter("StageFilterType" + std::to_string(i))
                ->SetKeyValue(0, std::int32_t(-1));
    };
    {
        // Stages off: the mask is the alpha; the green box goes, the blue box and background stay.
        Remover r;
        hsl(r);
        stagesOff(r);
        CBufferedImage image;
        Boxes(image);
        const PreparedPicture& out = r.Run(image);
        ASSERT_EQ(out.Image, &r.effect->GetBufferedImage());
        EXPECT_FALSE(out.Image->IsOpaque());
        EXPECT_EQ(AlphaAt(*out.Image, 12, 10), 0);
        EXPECT_EQ(AlphaAt(*out.Image, 32, 10), 255);
        EXPECT_EQ(AlphaAt(*out.Image, 2, 2), 255);
    }
    {
        // Output 1: an opaque grey picture of the mask.
        Remover r;
        hsl(r);
        stagesOff(r);
        r.effect->FindParameter("OutputMode")->SetKeyValue(0, std::int32_t(1));
        CBufferedImage image;
        Boxes(image);
        const PreparedPicture& out = r.Run(image);
        EXPECT_TRUE(out.Image->IsOpaque());
        // Points at column 12, row 10 in the green box and column 2, row 2 in the background. In
        // this output the mask is written to the three colour bytes: 0 where keyed, 255 where
        // kept, with alpha 255 in both.
        const std::uint8_t* keyed = out.Image->Pixels() + 10 * out.Image->Stride() + 12 * 4;
        const std::uint8_t* kept = out.Image->Pixels() + 2 * out.Image->Stride() + 2 * 4;
        EXPECT_EQ((std::array{keyed[0], keyed[1], keyed[2], keyed[3]}),
                  (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
        EXPECT_EQ((std::array{kept[0], kept[1], kept[2], kept[3]}),
                  (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    }
    {
        // A maximum stage of level 3 grows the kept area by 2 pixels into the box edge.
        Remover r;
        hsl(r);
        stagesOff(r);
        r.effect->FindParameter("StageFilterType0")->SetKeyValue(0, std::int32_t(0));
        // The green box starts at column 8. Growing by level minus 1, here 2, covers columns 8 and
        // 9, so column 9 is kept and column 10 is the first keyed one; column 14 in the middle is
        // out of reach.
        qc::effects::SetStartEndValues(r.effect->FindParameter("MaximizeLevel0"), 3, 3);
        CBufferedImage image;
        Boxes(image);
        const PreparedPicture& out = r.Run(image);
        EXPECT_EQ(AlphaAt(*out.Image, 9, 10), 255);
        EXPECT_EQ(AlphaAt(*out.Image, 10, 10), 0);
        EXPECT_EQ(AlphaAt(*out.Image, 14, 10), 0);
    }
    {
        // Reduce contrast 100: every pixel is tested as mid grey, so nothing is keyed.
        Remover r;
        hsl(r);
        stagesOff(r);
        qc::effects::SetStartEndValues(r.effect->FindParameter("ReduceContrast"), 100, 100);
        CBufferedImage image;
        Boxes(image);
        const PreparedPicture& out = r.Run(image);
        EXPECT_EQ(AlphaAt(*out.Image, 12, 10), 255);
    }
    {
        // Stage order: sorted by "StageOrder", ties by stage number.
        CBackgroundRemoverEffect2 e;
        // The order values start as 0 to 5 and become 5, 1, 2, 3, 2, 5 for stages 0 to 5. Sorting
        // gives stage 1, then 2 and 4 (both 2), then 3, then 0 and 5 (both 5). Stages that are off
        // are listed too.
        qc::effects::SetStartEndValues(e.FindParameter("StageOrder0"), 5, 5);
        qc::effects::SetStartEndValues(e.FindParameter("StageOrder4"), 2, 2);
        std::vector<int> order;
        for (const auto& stage : e.StagesAt(0))
            order.push_back(stage.index);
        EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3, 0, 5}));
    }
}

// Row visibility is worked out from the current parameter values: setting "Mode" is enough, with
// no change notice in between. Within a stage, a type of -1 hides its order and levels, and an
// active type shows just the level belonging to it.
TEST(BackgroundRemoverEffect2, GridRowsFollowModeStagesAndAdaptiveAlpha) {
    CBackgroundRemoverEffect2 e;
    // Adds one extra colour so that the "Color1Settings" row exists for the cases below.
    e.AddKeyColor();
    struct Case {
        int mode;
        const char* key;
        bool shown;
    } cases[] = {
        {0, "BackgroundColor", true},
        {0, "Color1Settings", true},
        {0, "AddColor", true},
        {0, "Image", false},
        {0, "HueDelta", false},
        {0, "KernelSize", true},
        {1, "Image", true},
        {1, "MaskResizeFactor", true},
        {1, "BackgroundColor", false},
        {1, "Color1Settings", false},
        {1, "MinBrightnessThreshold", true},
        {3, "BackgroundColor", true},
        {3, "AddColor", false},
        {3, "OutputMode", true},
        {3, "ResetHSLToDefaults", true},
        {3, "MinBrightnessThreshold", false},
        {3, "StageFilterType0", true},
        {3, "StageOrder0", false},
        {3, "MaximizeLevel0", false},
        {3, "StageOrder2", true},
        {3, "MaximizeLevel2", true},
        {3, "MinimizeLevel2", false},
        {3, "MinimizeLevel3", true},
        {3, "MedianLevel4", true},
        {3, "BlurLevel5", true},
        {3, "BlurLevel4", false},
    };
    for (const Case& c : cases) {
        e.FindParameter("Mode")->SetKeyValue(0, std::int32_t(c.mode));
        EXPECT_EQ(e.IsRowShown(c.key), c.shown) << c.mode << " " << c.key;
    }
    // The similarity row can be edited only while "AddaptiveAlfa" is on, and that is off by
    // default; the minimum brightness row does not depend on it.
    EXPECT_TRUE(e.IsRowReadOnly("SimilarityValue"));
    EXPECT_FALSE(e.IsRowReadOnly("MinBrightnessThreshold"));
    e.FindParameter("AddaptiveAlfa")->SetKeyValue(0, std::int32_t(1));
    EXPECT_FALSE(e.IsRowReadOnly("SimilarityValue"));
}

TEST(BackgroundRemoverEffect2, EditsAddColoursResetHslAndFreeMaskTables) {
    CMaskedRemover e;
    Fill(e.Picture, 20, 10, 0, 255, 0);
    // "AddColor" works as a button: the change notice alone adds a colour, without a new value
    // being set first, so sending it twice adds two.
    EXPECT_TRUE(e.OnPropertyChanged(e.FindParameter("AddColor")));
    EXPECT_TRUE(e.OnPropertyChanged(e.FindParameter("AddColor")));
    EXPECT_EQ(e.KeyColors().size(), 2u);
    EXPECT_EQ(e.ColorsVar()->GetMaxValue(), 2);
    for (const char* key : {"MaskResizeFactor", "ResizeMode", "Mode"}) {
        // The tables are built again on each turn because the previous key has just freed them;
        // the check after it proves that there was something to free.
        ASSERT_TRUE(e.PrepareMaskColors(false));
        EXPECT_NE(e.MaskTableSize(), (std::pair{0, 0}));
        e.OnPropertyChanged(e.FindParameter(key));
        EXPECT_EQ(e.MaskTableSize(), (std::pair{0, 0})) << key;
    }
    // Four settings are moved away from their defaults first, so that the reset has something to
    // undo: 40 back to 10, 9 back to 4, stage type 2 back to -1 and output 1 back to 0.
    qc::effects::SetStartEndValues(e.FindParameter("HueDelta"), 40, 40);
    qc::effects::SetStartEndValues(e.FindParameter("BlurLevel5"), 9, 9);
    e.FindParameter("StageFilterType0")->SetKeyValue(0, std::int32_t(2));
    e.FindParameter("OutputMode")->SetKeyValue(0, std::int32_t(1));
    EXPECT_TRUE(e.OnPropertyChanged(e.FindParameter("ResetHSLToDefaults")));
    EXPECT_EQ(First(e, "HueDelta"), 10);
    EXPECT_EQ(First(e, "BlurLevel5"), 4);
    EXPECT_EQ(First(e, "StageFilterType0"), -1);
    EXPECT_EQ(First(e, "OutputMode"), 0);
    // This value and the next were not changed above, so they show that the reset leaves defaults
    // at the same numbers.
    EXPECT_EQ(First(e, "LightnessDelta"), 50);
    EXPECT_EQ(First(e, "SaturationDelta"), 100);
}

namespace {

// A picture for the HSL key whose hues lie well inside or outside the key's window: greens of
// every other lightness (the soft band of the lightness), pure green, a blue box and greys.
void HslPicture(CBufferedImage& image) {
    // Columns 0 to 31 hold greens from 61 to 249 in steps of 4 per row, 32 to 47 pure green, and
    // the rest blue above greys of 120 to 235. None of the formulas leaves the byte range in 48
    // rows.
    ASSERT_TRUE(image.Create(64, 48, 32, false));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            if (x < 32)
                p[0] = 0, p[1] = std::uint8_t(61 + 4 * y), p[2] = 0;
            else if (x < 48)
                p[0] = 0, p[1] = 255, p[2] = 0;
            else if (y < 24)
                p[0] = 255, p[1] = 0, p[2] = 0;
            else
                p[0] = p[1] = p[2] = std::uint8_t(y * 5);
            p[3] = 255;
        }
}

} // namespace

// The HSL key as one GL job: the key pass, the stages in their order and the final pass agree
// with the processor's masks; stage sets the programs cannot take run on the processor.
TEST(BackgroundRemoverEffect2, HslRangeOnTheDeviceAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // Parameters of the complex kind have a start and an end value, and both must be set to get a
    // constant; other kinds take a single value at key 0. Choosing by kind lets the cases below
    // use one call for all of them.
    auto set = [](CBackgroundRemoverEffect2& e, const char* key, int v) {
        CBaseParameter* p = e.FindParameter(key);
        if (p->GetKind() == kParamComplexLong)
            qc::effects::SetStartEndValues(p, v, v);
        else
            p->SetKeyValue(0, std::int32_t(v));
    };
    auto stagesOff = [&](CBackgroundRemoverEffect2& e) {
        for (int i = 0; i < 6; ++i)
            set(e, ("StageFilterType" + std::to_string(i)).c_str(), -1);
    };
    struct Case {
        const char* name;
        std::function<void(CBackgroundRemoverEffect2&)> setUp;
        bool onDevice;
        int worst; // largest alpha difference allowed
    } cases[] = {
        {"hard key, stages off", [&](CBackgroundRemoverEffect2& e) { stagesOff(e); }, true, 1},
        {"soft bands, stages off",
         [&](CBackgroundRemoverEffect2& e) {
             // The deltas default to 10, 50 and 100. Raising the maxima above them opens a band in
             // which alpha changes gradually, so rounding differs more between the two paths and 4
             // steps are allowed here.
             stagesOff(e);
             set(e, "HueDeltaMax", 30);
             set(e, "LightnessDeltaMax", 90);
             set(e, "SaturationDeltaMax", 140);
         },
         true, 4},
        {"maximum then minimum",
         [&](CBackgroundRemoverEffect2& e) {
             // Stage orders keep their defaults, so stage 0 (maximum) runs before stage 1
             // (minimum). The two do not cancel out, since their levels differ.
             stagesOff(e);
             set(e, "StageFilterType0", 0);
             set(e, "MaximizeLevel0", 3);
             set(e, "StageFilterType1", 1);
             set(e, "MinimizeLevel1", 2);
         },
         true, 1},
        {"median 2",
         [&](CBackgroundRemoverEffect2& e) {
             stagesOff(e);
             set(e, "StageFilterType0", 2);
             set(e, "MedianLevel0", 2);
         },
         true, 1},
        {"box blur 3 (two passes)",
         [&](CBackgroundRemoverEffect2& e) {
             stagesOff(e);
             set(e, "StageFilterType0", 3);
             set(e, "BlurLevel0", 3);
         },
         true, 2},
        {"default stages", [](CBackgroundRemoverEffect2&) {}, true, 2},
        {"grey mask",
         [&](CBackgroundRemoverEffect2& e) {
             stagesOff(e);
             set(e, "OutputMode", 1);
         },
         true, 1},
        {"median 7 runs on the CPU",
         [&](CBackgroundRemoverEffect2& e) {
             // Falling back means that both removers run the same processor code, so the allowed
             // alpha difference is 0.
             stagesOff(e);
             set(e, "StageFilterType0", 2);
             set(e, "MedianLevel0", 7);
         },
         false, 0},
        {"blur 51 runs on the CPU",
         [&](CBackgroundRemoverEffect2& e) {
             stagesOff(e);
             set(e, "StageFilterType0", 3);
             set(e, "BlurLevel0", 51);
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remover cpu, gpu;
        // Both removers get the same mode and case settings. Only the second is then asked to use
        // the device, so any difference comes from the path taken.
        for (Remover* r : {&cpu, &gpu}) {
            set(*r->effect, "Mode", 3);
            c.setUp(*r->effect);
        }
        set(*gpu.effect, "EffectHWModes", 2);
        // Two pictures with the same content keep the runs independent of each other.
        CBufferedImage a, b;
        HslPicture(a);
        HslPicture(b);
        const PreparedPicture& x = cpu.Run(a);
        const PreparedPicture& y = gpu.Run(b);
        ASSERT_NE(x.Image, nullptr);
        ASSERT_NE(y.Image, nullptr);
        EXPECT_EQ(y.Image->TextureId() >= 0, c.onDevice);
        ASSERT_NE(x.Image->GetBits(), nullptr);
        ASSERT_NE(y.Image->GetBits(), nullptr);
        int worst = 0, keyed = 0, differs = 0;
        for (int row = 0; row < 48; ++row)
            for (int col = 0; col < 64; ++col) {
                const std::uint8_t* p = x.Image->Pixels() + row * x.Image->Stride() + col * 4;
                const std::uint8_t* q = y.Image->Pixels() + row * y.Image->Stride() + col * 4;
                for (int ch = 0; ch < 4; ++ch)
                    worst = std::max(worst, std::abs(int(p[ch]) - int(q[ch])));
                // Counts pixels whose alpha is off by more than the case allows, whereas `worst`
                // covers all four channels and serves as the failure message.
                differs += std::abs(int(p[3]) - int(q[3])) > c.worst;
                // A keyed pixel has alpha 0 or, in the opaque grey output, a black colour with
                // alpha 255. At least one is required below, so two untouched pictures cannot pass
                // as agreement.
                keyed += p[3] == 0 || (p[3] == 255 && p[0] == 0 && x.Image->IsOpaque());
            }
        EXPECT_EQ(differs, 0) << worst;
        EXPECT_GT(keyed, 0);
    }
    // A device whose limit is below a median window of 121 samples leaves level 6 to the CPU.
    for (int limit : {120, 121}) {
        // Level 6 needs an 11 × 11 window, which is 121 samples. A limit of 120 must therefore
        // send it to the processor, and 121 is the smallest limit that keeps it on the device.
        device.device->TestHooks().maxFragmentUniformComponents = limit;
        Remover r;
        set(*r.effect, "Mode", 3);
        stagesOff(*r.effect);
        set(*r.effect, "StageFilterType0", 2);
        set(*r.effect, "MedianLevel0", 6);
        set(*r.effect, "EffectHWModes", 2);
        CBufferedImage image;
        HslPicture(image);
        EXPECT_EQ(r.Run(image).Image->TextureId() >= 0, limit == 121) << limit;
    }
    // The hook belongs to the device and not to the remover, so it is put back after the loop.
    device.device->TestHooks().maxFragmentUniformComponents = -1;
}

namespace {

// The open-file dialog answering with a path, or cancelled.
class CAnsweringChooser : public qc::library::IResourceFileChooser {
public:
    // Empty means that the user cancelled, which is also how the double starts.
    std::optional<std::string> answer;
    int asked = 0;
    std::optional<std::string> ChooseFile(const std::string&, const std::string&,
                                          DWORD flags) override {
        EXPECT_EQ(flags, 4100u);
        ++asked;
        return answer;
    }
};

// The grid services answering every question with one button.
class CAnsweringServices : public IObjectGridServices {
public:
    // The tests use 7 for No and 6 for Yes.
    int button = 7;
    std::vector<int> asked;
    int MessageBoxId(int id, unsigned flags) override {
        EXPECT_EQ(flags, 0x506u);
        asked.push_back(id);
        return button;
    }
};

} // namespace

// Drives the grid's buttons as a user would, with the doubles above answering the questions. Each
// refusal is checked for leaving both the effect and its parameters as they were.
TEST(BackgroundRemoverEffect2, GridButtonsRemoveColoursAndBrowseForTheMask) {
    CTestContainer container;
    auto* e = new CBackgroundRemoverEffect2();
    qc::effecttest::AttachShown(container, e);
    for (std::uint32_t c : {0x0000FFu, 0x00FF00u, 0xFF0000u})
        e->AddKeyColor(c);
    // The remove button of the second colour (1005 + 3): the third becomes colour 2.
    EXPECT_TRUE(e->OnInplaceButton(e->KeyColors()[1], 1008));
    ASSERT_EQ(e->KeyColors().size(), 2u);
    EXPECT_EQ(e->KeyColors()[1]->GetKeyName(), "Color2Settings");
    std::uint32_t c = 0;
    e->KeyColors()[1]->GetKeyValue(0, &c);
    EXPECT_EQ(c, 0xFF0000u);
    EXPECT_EQ(e->ColorsVar()->GetParametersCount(), 2);
    EXPECT_EQ(e->ColorsVar()->GetMaxValue(), 2);
    // Ids whose remainder is 0 or 1 remove nothing.
    EXPECT_TRUE(e->OnInplaceButton(e->KeyColors()[0], 1006));
    EXPECT_EQ(e->KeyColors().size(), 2u);

    // "Remove all colors": No keeps them, Yes removes them.
    CAnsweringServices services;
    // The services are registered as a plain pointer to a local object, so they have to be
    // unregistered before this test ends.
    SetObjectGridServices(&services);
    CBaseParameter* removeAll = e->FindParameter("RemoveAllColors");
    ASSERT_NE(removeAll, nullptr);
    services.button = 7;
    (void)e->OnPropertyChanged(removeAll);
    EXPECT_EQ(e->KeyColors().size(), 2u);
    services.button = 6;
    EXPECT_TRUE(e->OnPropertyChanged(removeAll));
    EXPECT_TRUE(e->KeyColors().empty());
    EXPECT_EQ(e->ColorsVar()->GetMaxValue(), 0);
    // Two entries mean that the question came up both times, for No and for Yes, and with the same
    // message.
    EXPECT_EQ(services.asked, (std::vector<int>{24070, 24070}));
    SetObjectGridServices(nullptr);

    // "Browse" cancelled keeps the mask image and "Image"; "Not assigned" clears it.
    auto chooser = std::make_shared<CAnsweringChooser>();
    qc::library::SetResourceFileChooser(chooser);
    ASSERT_TRUE(e->SetResource(0, MakeResource(IResource::kImage, 4)));
    CBaseParameter* image = e->FindParameter("Image");
    // SetResource filled the slot, and "Image" is set by hand to the same id, so both sides start
    // equal and a change in either one would show.
    image->SetKeyValue(0, std::int32_t(4));
    // (Every in-place button of 1000..1999 asks for the grid to be filled again.)
    (void)e->OnInplaceButton(image, 1002);
    EXPECT_EQ(chooser->asked, 1);
    EXPECT_EQ(First(*e, "Image"), 4);
    ASSERT_TRUE(e->MaskImage());
    EXPECT_EQ(e->MaskImage()->GetObjectID(), 4);
    // A chosen file that no library takes is reported and changes nothing.
    chooser->answer = "/nowhere/mask.png";
    (void)e->OnInplaceButton(image, 1002);
    // The count proves that the dialog was asked again and did answer this time, so the unchanged
    // mask is due to the file being refused.
    EXPECT_EQ(chooser->asked, 2);
    EXPECT_EQ(e->MaskImage()->GetObjectID(), 4);
    EXPECT_EQ(First(*e, "Image"), 4);
    // Setting the value does not touch the mask; the change notice that follows makes the effect
    // drop it.
    image->SetKeyValue(0, std::int32_t(-1));
    EXPECT_TRUE(e->OnPropertyChanged(image));
    EXPECT_FALSE(e->MaskImage());
    EXPECT_EQ(First(*e, "Image"), -1);
    // Takes the answering dialog out again, so that later tests do not get its prepared path.
    qc::library::SetResourceFileChooser(nullptr);
}
