/*
 * Exercises the stored record of base adjustments: its neutral state, saving, loading, copying,
 * resetting, and the hand-over to the installed drawer. The storage tests set values, save them
 * through a ParamFile, load them into another record and compare, or write single keys by hand to
 * see what Load makes of a sparse file. LUT references are resolved by a fake load context that
 * answers from maps. The drawer is state shared outside the records, so the test that installs one
 * also has to remove it.
 */
#include "model/objectbase/BaseEffectsParams.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterComplexLong.h"

using qc::objtest::CTestDrawable;
using qc::paramtest::ParamFile;

namespace {

// Carries just a kind and an id, which is enough to tell which LUT was installed. It offers no
// tables, so it suits tests of references, not of drawing.
struct Lut : IResource {
    explicit Lut(int id) : id(id) {}
    int GetKind() const override { return kLut; }
    int GetObjectID() const override { return id; }
    int id;
};

// Answers LUT lookups from two maps that a test fills beforehand; an id or name not in them gives
// an empty reference, which stands for a LUT the project does not know.
class FakeLoadContext : public IObjectLoadContext {
public:
    ResourceRef FindResourceByStoredID(int kind, int storedId) override {
        // Recorded before the search, so failed lookups show up too. The kind is only noted here
        // and does not narrow the search.
        lookups.emplace_back(kind, storedId);
        auto it = byId.find(storedId);
        return it == byId.end() ? ResourceRef() : it->second;
    }
    ResourceRef GetOrAddLUTByTemplateName(const std::string& name) override {
        auto it = byTemplate.find(name);
        return it == byTemplate.end() ? ResourceRef() : it->second;
    }
    std::map<int, ResourceRef> byId;
    std::map<std::string, ResourceRef> byTemplate;
    std::vector<std::pair<int, int>> lookups;
};

bool SaveTo(ParamFile& file, CBaseEffectsParams& p, bool full) {
    return file.Write([&](CStorageWriter& s, CPropertiesWriter& w) { return p.Save(s, w, full); });
}

// Context and owner may stay null for files that name no LUT, as in the tests that do not deal
// with LUT references.
void LoadFrom(const ParamFile& file, CBaseEffectsParams& p, IObjectLoadContext* context = nullptr,
              CBaseObject* owner = nullptr) {
    file.Read(
        [&](CStorageReader& s, CPropertiesReader& r) { return p.Load(s, r, context, owner); });
}

} // namespace

TEST(BaseEffectsParams, DefaultsAreNeutralAndStoreNothingWithoutFull) {
    CBaseEffectsParams p;
    EXPECT_FALSE(p.IsInUse());
    // Neutral saturation is 100 percent, not 0, so a zeroed record would not be neutral.
    EXPECT_EQ(p.GetLevel("SaturationLevel"), 100);
    EXPECT_EQ(p.GetLUTInterop3D(), 1); // the application parameter's default
    ParamFile file;
    EXPECT_TRUE(SaveTo(file, p, false));
    EXPECT_TRUE(file.Names().empty());

    // The interpolation numbers travel even when the rest is neutral.
    p.SetLUTInterop3D(0);
    p.SetLUTInterop1D(2);
    // An interpolation override alone does not put the record in use, which is why Save has to
    // write it even without full.
    EXPECT_FALSE(p.IsInUse());
    EXPECT_TRUE(SaveTo(file, p, false));
    // The list must match exactly: no other key may be written without full, and 1D comes first
    // although 3D was set first.
    EXPECT_EQ(file.Names(), (std::vector<std::string>{"LUTInterop1D", "LUTInterop3D"}));
    CBaseEffectsParams loaded;
    LoadFrom(file, loaded);
    EXPECT_TRUE(loaded.HasLUTInterop3D());
    // 0 is a real override here, distinct from an absent one, which would read as the default 1.
    EXPECT_EQ(loaded.GetLUTInterop3D(), 0);
    EXPECT_EQ(loaded.GetLUTInterop1D(), 2);
}

TEST(BaseEffectsParams, EachAdjustmentPutsTheRecordInUse) {
    // These are the levels whose neutral value is 0, so 5 is a change for each of them. Saturation
    // is tested apart because its neutral value is 100.
    for (const char* key :
         {"RotateAngle", "VFlip", "HFlip", "BrightnessLevel", "ContrastLevel", "GammaLevel",
          "RedLevel", "GreenLevel", "BlueLevel", "YLevel", "ULevel", "VLevel", "TemperatureLevel",
          "TintLevel", "HueLevel", "SharpenLevel", "BlurLevel"}) {
        // A fresh record for each key, so that no earlier level can be what puts it in use.
        CBaseEffectsParams p;
        p.SetLevel(key, 5);
        EXPECT_TRUE(p.IsInUse()) << key;
    }
    CBaseEffectsParams saturation, coeffs, points, curve, lgg, lut;
    saturation.SetLevel("SaturationLevel", 99);
    auto c = CBaseEffectsParams::kIdentityCoeffs;
    c[3] = 1;
    coeffs.SetColorCoeffs(c);
    // The point has default values and changes no saturation by itself; its mere presence counts
    // as use.
    points.GetHSLCurvePoints().push_back({});
    curve.GetYUVCurves().SetCurve(0, CBaseCurve::CreateCurveParameter(0, 1));
    lgg.GetLiftGammaGain().SetValue(CLiftGammaGainBase::kOutputHigh, 0.5);
    lut.SetLut(ResourceRef::Attach(new Lut(3)));
    for (CBaseEffectsParams* p : {&saturation, &coeffs, &points, &curve, &lgg, &lut})
        EXPECT_TRUE(p->IsInUse());
}

TEST(BaseEffectsParams, FullRecordRoundTripsInBothEncodings) {
    // The same record must survive both ways in which the test file can encode its streams.
    for (bool recordStreams : {false, true}) {
        CBaseEffectsParams p;
        p.SetRotateAngle100(9000);
        p.SetFlips(true, false);
        p.SetLevel("BrightnessLevel", -12);
        p.SetLevel("SaturationLevel", 140);
        p.SetLevel("BlurLevel", 7);
        auto c = CBaseEffectsParams::kIdentityCoeffs;
        c[1] = 250;
        p.SetColorCoeffs(c);
        // C, V and E differ from their defaults in places, so a field dropped on the way would be
        // noticed.
        p.GetHSLCurvePoints() = {{10.5, -3, 2, 0, 4}, {200, 12.25, 0, 1, 1}};
        auto curve = CBaseCurve::CreateCurveParameter(1, 0);
        SetStartEndValuesRaw(curve.get(), 30, 255);
        p.GetRGBCurves().SetCurve(1, std::move(curve));
        p.GetLiftGammaGain().SetValue(0, 0.25);
        ParamFile file("full.stg", recordStreams);
        ASSERT_TRUE(SaveTo(file, p, true));

        CBaseEffectsParams q;
        LoadFrom(file, q);
        EXPECT_EQ(q.GetRotateAngle100(), 9000);
        EXPECT_TRUE(q.GetFlipHorizontal());
        EXPECT_FALSE(q.GetFlipVertical());
        EXPECT_EQ(q.GetLevel("BrightnessLevel"), -12);
        EXPECT_EQ(q.GetLevel("SaturationLevel"), 140);
        EXPECT_EQ(q.GetLevel("BlurLevel"), 7);
        EXPECT_EQ(q.GetColorCoeffs(), c);
        EXPECT_TRUE(q.AreColorCoeffsChanged());
        EXPECT_EQ(q.GetHSLCurvePoints(), p.GetHSLCurvePoints());
        ASSERT_NE(q.GetRGBCurves().GetCurve(1), nullptr);
        // Compared by content, because the loaded record holds a curve object of its own.
        EXPECT_TRUE(q.GetRGBCurves().GetCurve(1)->IsEqual(*p.GetRGBCurves().GetCurve(1)));
        EXPECT_FALSE(q.GetYUVCurves().HasCurves());
        EXPECT_EQ(q.GetLiftGammaGain().GetSettings(), p.GetLiftGammaGain().GetSettings());
        // No override was set, so none may appear after loading. The value could not show this, as
        // the default and an override of 1 read the same.
        EXPECT_FALSE(q.HasLUTInterop3D());
    }
}

TEST(BaseEffectsParams, MissingKeysTakeTheirDefaults) {
    ParamFile file;
    // Point 0 gets only X and Y and point 1 only C, so the remaining fields have to come from the
    // defaults of HSLCurvePoint.
    file.Write([](CStorageWriter&, CPropertiesWriter& w) {
        return w.WriteInt("HSLCurvePointsCount", 2) && w.WriteDouble("HSLCurveXPoint0", 90) &&
               w.WriteDouble("HSLCurveYPoint0", -4) && w.WriteInt("HSLCurveCPoint1", 3);
    });
    CBaseEffectsParams p;
    // Values set before loading must not survive: a key that is absent from the file resets its
    // field instead of leaving it alone.
    p.SetLevel("YLevel", 9);
    auto c = CBaseEffectsParams::kIdentityCoeffs;
    c[0] = 0;
    p.SetColorCoeffs(c);
    LoadFrom(file, p);
    EXPECT_EQ(p.GetLevel("SaturationLevel"), 100);
    EXPECT_EQ(p.GetLevel("YLevel"), 0);
    EXPECT_EQ(p.GetColorCoeffs(), CBaseEffectsParams::kIdentityCoeffs);
    EXPECT_FALSE(p.AreColorCoeffsChanged());
    ASSERT_EQ(p.GetHSLCurvePoints().size(), 2u);
    EXPECT_EQ(p.GetHSLCurvePoints()[0], (HSLCurvePoint{90, -4, 0, 1, 1}));
    EXPECT_EQ(p.GetHSLCurvePoints()[1], (HSLCurvePoint{0, 0, 3, 1, 1}));

    // The identity matrix is left out on save.
    CBaseEffectsParams neutral;
    // One changed level in an otherwise neutral record shows what a full save writes regardless:
    // saturation at its default and a LUT id without a LUT, but no matrix.
    neutral.SetLevel("HueLevel", 1);
    ASSERT_TRUE(SaveTo(file, neutral, true));
    const auto names = file.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "ColorCoeffs"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "SaturationLevel"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "LUTResourceID"), 1);
}

TEST(BaseEffectsParams, PointCountsFromFilesAreBounded) {
    struct Case {
        std::int32_t stored;
        std::size_t loaded;
    };
    // A negative count loads as no points, and two billion is cut to kMaxHSLCurvePoints, so a
    // damaged file cannot force a huge allocation. A count of 3 without any point keys still gives
    // three default points.
    for (Case c : {Case{-5, 0}, Case{0, 0}, Case{3, 3}, Case{2'000'000'000, kMaxHSLCurvePoints}}) {
        ParamFile file;
        file.Write([&](CStorageWriter&, CPropertiesWriter& w) {
            return w.WriteInt("HSLCurvePointsCount", c.stored);
        });
        CBaseEffectsParams p;
        LoadFrom(file, p);
        EXPECT_EQ(p.GetHSLCurvePoints().size(), c.loaded) << c.stored;
    }
}

TEST(BaseEffectsParams, ResetAndCopyLeaveCachesAlone) {
    CBaseEffectsParams p;
    p.SetLevel("ULevel", 4);
    p.SetLevel("VLevel", -4);
    auto c = CBaseEffectsParams::kIdentityCoeffs;
    c[11] = 20;
    p.SetColorCoeffs(c);
    p.SetLUTInterop1D(0);
    p.SetLut(ResourceRef::Attach(new Lut(8)));
    p.SetHasLUTTables(true);
    p.GetLiftGammaGain().SetValue(3, 0.5);
    p.GetRGBCurves().SetCurve(0, CBaseCurve::CreateCurveParameter(0, 0));
    p.SetMaskPreview(true);

    CBaseEffectsParams copy;
    copy.CopyFrom(p);
    // The copy refers to the same LUT resource, while the flag for fetched tables stays with the
    // record that fetched them.
    EXPECT_EQ(copy.GetLut().Get(), p.GetLut().Get());
    EXPECT_FALSE(copy.HasLUTTables());
    EXPECT_FALSE(copy.GetMaskPreview());
    // The copied grading settings are new to this record, so what it derives from them must be
    // built again.
    EXPECT_TRUE(copy.GetLiftGammaGain().NeedsRebuild());
    EXPECT_EQ(copy.GetLevel("VLevel"), -4);
    EXPECT_TRUE(copy.AreColorCoeffsChanged());
    EXPECT_EQ(copy.GetLUTInterop1D(), 0);

    p.Reset();
    EXPECT_FALSE(p.IsInUse());
    EXPECT_EQ(p.GetLevel("ULevel"), 0);
    EXPECT_FALSE(p.AreColorCoeffsChanged());
    EXPECT_FALSE(p.HasLUTTables());
    EXPECT_FALSE(p.HasLUTInterop1D());
    // The mask preview is a viewing state rather than an adjustment: Reset keeps it, and CopyFrom
    // does not pass it on.
    EXPECT_TRUE(p.GetMaskPreview());
    // The copy must keep its adjustments after the source has been reset.
    EXPECT_TRUE(copy.IsInUse());
}

TEST(BaseEffectsParams, LutIsResolvedThroughTheLoadContext) {
    FakeLoadContext context;
    context.byId[7] = ResourceRef::Attach(new Lut(70));
    context.byTemplate["Warm"] = ResourceRef::Attach(new Lut(71));
    struct Case {
        std::optional<std::int32_t> storedId;
        const char* templateName;
        int installed; // the installed LUT's id, 0 for none
        int saved;     // "LUTResourceID" written back
    };
    // Id 7 resolves to the resource whose own id is 70, so 70 is saved. The unknown id 9 is kept
    // and written back. A stored id, even -1, rules out the template name; only without the key is
    // "Warm" looked up, and a name that finds nothing saves -1.
    for (Case c : {Case{7, nullptr, 70, 70}, Case{9, nullptr, 0, 9}, Case{-1, "Warm", 0, -1},
                   Case{std::nullopt, "Warm", 71, 71}, Case{std::nullopt, "Cold", 0, -1}}) {
        ParamFile file;
        file.Write([&](CStorageWriter&, CPropertiesWriter& w) {
            bool ok = w.WriteInt("HueLevel", 1);
            if (c.storedId)
                ok = w.WriteInt("LUTResourceID", *c.storedId) && ok;
            if (c.templateName)
                ok = w.WriteString("CurrentLUT", c.templateName) && ok;
            return ok;
        });
        CTestDrawable owner;
        CBaseEffectsParams& p = *owner.GetBaseEffectsParams();
        LoadFrom(file, p, &context, &owner);
        // The LUT is looked for in the owner's last resource slot, so the test depends on that
        // order of the resources.
        const IResource* lut = owner.GetResource(owner.GetResourceCount() - 1).Get();
        EXPECT_EQ(lut ? lut->GetObjectID() : 0, c.installed);
        ParamFile again("again.stg");
        ASSERT_TRUE(SaveTo(again, p, true));
        again.Read([&](CStorageReader&, CPropertiesReader& r) {
            std::int32_t id = 0;
            EXPECT_TRUE(r.ReadInt("LUTResourceID", &id));
            EXPECT_EQ(id, c.saved);
            return true;
        });
    }
    EXPECT_EQ(context.lookups.front(), (std::pair<int, int>{IResource::kLut, 7}));
}

// Catches a key declared twice, a default that disagrees with a fresh record, or a table out of
// the stored order (the walk of the table is what Save writes).
TEST(BaseEffectsParams, DeclarationsNameEachStoredLevelOnceWithItsDefault) {
    const auto table = CBaseEffectsParams::Declarations();
    // Adding or removing a declared level means changing this count, and the first and last keys
    // if the ends move.
    ASSERT_EQ(table.size(), 18u);
    EXPECT_EQ(table.front().param.key, "RotateAngle");
    EXPECT_EQ(table.back().param.key, "BlurLevel");
    const CBaseEffectsParams fresh;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& f = table[i];
        SCOPED_TRACE(std::string(f.param.key));
        // The default must be the same through the member pointer and through the lookup by key,
        // which shows that both reach the same field.
        EXPECT_EQ(fresh.GetLevels().*f.member, f.Default());
        EXPECT_EQ(fresh.GetLevel(f.param.key), f.Default());
        EXPECT_LE(f.param.minimum, f.param.defaultValue);
        EXPECT_GE(f.param.maximum, f.param.defaultValue);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(table[j].param.key, f.param.key);
    }
    EXPECT_EQ(qc::params::FindDeclared(table, "SaturationLevel")->Default(), 100);
    EXPECT_EQ(qc::params::FindDeclared(table, "NoSuchLevel"), nullptr);
}

// The object base draws its adjustments only through the installed drawer: without one nothing
// is drawn and the caller learns that the GPU did not do the work.
TEST(BaseEffectsParams, AdjustmentsAreDrawnThroughTheInstalledDrawer) {
    CTestDrawable owner;
    CBaseEffectsParams& p = *owner.GetBaseEffectsParams();
    p.SetLevel("BrightnessLevel", 10);
    qc::pixel::CBufferedImage source, destination;
    // Starts as true, so the false expected below proves that the call cleared it.
    bool gpu = true;
    EXPECT_FALSE(p.ApplyBaseEffectsSrcDst(&owner, source, destination, 1.f, &gpu));
    EXPECT_FALSE(gpu);

    struct Call {
        CBaseEffectsParams* params = nullptr;
        CBaseObject* object = nullptr;
        qc::pixel::CBufferedImage *source = nullptr, *destination = nullptr;
        float mix = 0;
    } call;
    qc::objectbase::SetBaseAdjustmentsDrawer(
        [&](CBaseEffectsParams& params, CBaseObject* object, qc::pixel::CBufferedImage& from,
            qc::pixel::CBufferedImage& to, float mix, bool* useGpu) {
            call = {&params, object, &from, &to, mix};
            // Handing the flag back as the result shows that the caller's request reaches the
            // drawer and that the drawer's answer is returned.
            return *useGpu;
        });
    gpu = true;
    EXPECT_TRUE(p.ApplyBaseEffectsSrcDst(&owner, source, destination, 0.5f, &gpu));
    // The drawer captures locals of this test by reference, so it has to go before they do;
    // removing it ahead of the checks also keeps it away from later tests.
    qc::objectbase::SetBaseAdjustmentsDrawer({});
    EXPECT_EQ(call.params, &p);
    EXPECT_EQ(call.object, &owner);
    EXPECT_EQ(call.source, &source);
    EXPECT_EQ(call.destination, &destination);
    EXPECT_EQ(call.mix, 0.5f);
}
