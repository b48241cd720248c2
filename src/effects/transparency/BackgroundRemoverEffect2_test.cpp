#include "effects/transparency/BackgroundRemoverEffect2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "effects/base/EffectTestSupport.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/ParameterText.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::objtest;

namespace {

const FMTID kSection = {
    0xF9D48D32, 0xA447, 0x4F31, {0xA6, 0x06, 0x0B, 0xFA, 0x3E, 0xB7, 0x6B, 0xE7}};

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

class LookUps : public IObjectLoadContext {
public:
    ResourceRef Found;
    std::vector<int> Asked;
    ResourceRef FindResourceByStoredID(int kind, int id) override {
        EXPECT_EQ(kind, IResource::kImage);
        Asked.push_back(id);
        return Found;
    }
};

std::int32_t First(CBaseObject& e, const std::string& key) {
    std::int32_t v = 0;
    e.FindParameter(key)->GetKeyValue(0, &v);
    return v;
}

// Saves the effect into a file and loads it into `into` (placed in a container).
void RoundTrip(CBackgroundRemoverEffect2& from, CBackgroundRemoverEffect2& into,
               CLoadContext* context = nullptr) {
    const std::string path = (qc::test::TestRoot() / "remover.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(from.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(into.Load(root, context));
}

} // namespace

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
    const std::size_t base = list.size() - 66;
    for (std::size_t i = 0; i < 66; ++i)
        EXPECT_EQ(list[base + i]->GetKeyName(), expected[i]) << i;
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
        EXPECT_EQ(First(e, "StageFilterType" + std::to_string(i)), i >= 2 ? i - 2 : -1);
        EXPECT_EQ(First(e, "StageOrder" + std::to_string(i)), i);
        EXPECT_EQ(e.StageParameter(i, "MedianLevel")->GetOwner(),
                  e.FindParameter("StageFilterType" + std::to_string(i)));
    }
    EXPECT_EQ(First(e, "StageFilterType3"), 1);
    EXPECT_EQ(First(e, "MinimizeLevel3"), 8);
}

TEST(BackgroundRemoverEffect2, ExtraColoursRenumberAndListInColorsVar) {
    CBackgroundRemoverEffect2 e;
    e.AddKeyColor(0x0000FF);
    e.AddKeyColor(0x00FF00);
    e.AddKeyColor(0xFF0000);
    ASSERT_EQ(e.KeyColors().size(), 3u);
    EXPECT_TRUE(e.RemoveKeyColor(1));
    EXPECT_FALSE(e.RemoveKeyColor(5));
    ASSERT_EQ(e.KeyColors().size(), 2u);
    EXPECT_EQ(e.KeyColors()[0]->GetKeyName(), "Color1Settings");
    EXPECT_EQ(e.KeyColors()[1]->GetKeyName(), "Color2Settings");
    std::uint32_t c = 0;
    e.KeyColors()[1]->GetKeyValue(0, &c);
    EXPECT_EQ(c, 0xFF0000u) << "the old third colour";
    CParameterVar* var = e.ColorsVar();
    ASSERT_EQ(var->GetParametersCount(), 2);
    EXPECT_EQ(var->GetMaxValue(), 2);
    EXPECT_EQ(var->GetParameterName(1), "Color2Settings");
    EXPECT_EQ(var->GetParentName(1), "BackgroundRemoverSettings");
    // The colours sit right before "ColorsVar".
    const auto& list = e.GetParameters();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == var) {
            EXPECT_EQ(list[i - 1].get(), e.KeyColors()[1]);
            EXPECT_EQ(list[i - 2].get(), e.KeyColors()[0]);
        }
    e.RemoveAllKeyColors();
    EXPECT_TRUE(e.KeyColors().empty());
    EXPECT_EQ(var->GetMaxValue(), 0);
    EXPECT_EQ(e.FindParameter("Color1Settings"), nullptr);
}

TEST(BackgroundRemoverEffect2, SavesAndLoadsMaskIdAndExtraColours) {
    CTestContainer container;
    CBackgroundRemoverEffect2 saved;
    saved.AddKeyColor(0x123456);
    saved.AddKeyColor(0x654321);
    auto* loaded = new CBackgroundRemoverEffect2();
    qc::effecttest::AttachShown(container, loaded);
    RoundTrip(saved, *loaded);
    ASSERT_EQ(loaded->KeyColors().size(), 2u);
    std::uint32_t c = 0;
    loaded->KeyColors()[1]->GetKeyValue(0, &c);
    EXPECT_EQ(c, 0x654321u);
    EXPECT_EQ(loaded->ColorsVar()->GetMaxValue(), 2);
    EXPECT_FALSE(loaded->MaskImage());

    // No mask image writes -1; 0, missing or -1 sets none; a found id sets it and "Image".
    struct Case {
        bool write;
        int id;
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
        CLoadContext context;
        context.Resources = &lookUps;
        const std::string path = (qc::test::TestRoot() / "remover_id.stg").string();
        {
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            CPropertiesWriter w = root.CreateProperties(kSection);
            if (k.write)
                w.WriteInt("ObjectID", k.id);
            w.CloseProperties();
            ASSERT_TRUE(root.Commit());
        }
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        EXPECT_TRUE(e->Load(root, &context));
        const bool expectMask = k.id > 0 && k.found;
        EXPECT_EQ(bool(e->MaskImage()), expectMask) << k.id;
        EXPECT_EQ(lookUps.Asked.size(), k.id > 0 ? 1u : 0u);
        if (k.id > 0) {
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
        std::int32_t id = 0;
        ASSERT_TRUE(r.ReadInt("ObjectID", &id));
        EXPECT_EQ(id, withMask ? 12 : -1);
    }
}

TEST(BackgroundRemoverEffect2, MaskSlotAndCopies) {
    CBackgroundRemoverEffect2 a;
    EXPECT_FALSE(a.SetResource(0, MakeResource(IResource::kVideo, 3)));
    EXPECT_FALSE(a.GetResource(0));
    ResourceRef mask = MakeResource(IResource::kImage, 3);
    ASSERT_TRUE(a.SetResource(0, mask));
    a.AddKeyColor(0x0000FF);
    const int references = mask->GetRefCount();
    for (int flags : {0, 8, 9, 1, 2}) {
        CBackgroundRemoverEffect2 b;
        b.Copy(&a, flags);
        const bool shared = flags == 0 || (flags & 8);
        EXPECT_EQ(b.GetResource(0).Get(), shared ? mask.Get() : nullptr) << flags;
        EXPECT_EQ(mask->GetRefCount(), references + (shared ? 1 : 0)) << flags;
        ASSERT_EQ(b.KeyColors().size(), 1u) << flags;
    }
    EXPECT_EQ(mask->GetRefCount(), references);
    ASSERT_TRUE(a.SetResource(0, {}));
    EXPECT_EQ(mask->GetRefCount(), references - 1);
}
