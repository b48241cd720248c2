/*
 * Checks that a set of level curves tells identity curves from changed ones, and that saving,
 * loading and copying follow that distinction. A set holding only identity curves is stored as one
 * default flag, while a changed curve goes into a sub-storage named by prefix and slot. The
 * storage tests write through a ParamFile and read the same file back; HasSubStorage reopens it by
 * path, so it has to run after the write. Where a test must show that old curves are dropped, the
 * receiving set is filled first.
 */
#include "model/params/BaseCurve.h"

#include <gtest/gtest.h>

#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterComplexLong.h"

using qc::paramtest::ParamFile;

namespace {

// A curve whose end value is lowered: no longer the identity.
std::unique_ptr<CBaseParameter> DarkenedCurve(int slot, int end) {
    // The fresh curve is the identity over 0 to 255, so an end below 255 is enough to make it
    // count as changed.
    auto c = CBaseCurve::CreateCurveParameter(slot, 0);
    SetStartEndValuesRaw(c.get(), 0, end);
    return c;
}

bool HasSubStorage(const ParamFile& file, const std::string& name) {
    CStorageReader root = CStorageReader::OpenFileStorage(file.Path(), false);
    return !root.OpenStorage("Param0").OpenStorage(name).IsFailed();
}

} // namespace

TEST(BaseCurve, CurveParametersAreIdentityOverTheLevels) {
    for (int slot = 0; slot < CBaseCurve::kSlotCount; ++slot) {
        auto c = CBaseCurve::CreateCurveParameter(slot, 1);
        ASSERT_TRUE(c);
        EXPECT_TRUE(IsIdentityCurve(c.get()));
        int min = 0, max = 0;
        ASSERT_TRUE(c->GetIntRange(&min, &max));
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 255);
        EXPECT_EQ(c->GetChangingMode(), 3);
    }
    // Slots run from 0 to 3, so both neighbours of that range must give null.
    EXPECT_EQ(CBaseCurve::CreateCurveParameter(4, 0), nullptr);
    EXPECT_EQ(CBaseCurve::CreateCurveParameter(-1, 0), nullptr);
    // One level below the top, 254 instead of 255, already ends the identity.
    EXPECT_FALSE(IsIdentityCurve(DarkenedCurve(0, 254).get()));
    EXPECT_FALSE(IsIdentityCurve(nullptr));
}

TEST(BaseCurve, IdentitySetIsStoredAsDefaultWithoutSubStorages) {
    ParamFile file;
    CBaseCurve curves;
    curves.SetCurve(0, CBaseCurve::CreateCurveParameter(0, 0)); // present but the identity
    EXPECT_TRUE(curves.IsDefault());
    ASSERT_TRUE(file.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
        return curves.SaveCurve(s, w, "RGBCurve");
    }));
    EXPECT_EQ(file.Names(), std::vector<std::string>{"DefaultRGBCurve"});
    EXPECT_FALSE(HasSubStorage(file, "RGBCurve0"));
    file.Read([](CStorageReader& s, CPropertiesReader& r) {
        std::int32_t v = 0;
        EXPECT_TRUE(r.ReadInt("DefaultRGBCurve", &v));
        EXPECT_EQ(v, 1);
        CBaseCurve loaded;
        // Without this curve the HasCurves check below would also pass for a load that does
        // nothing.
        loaded.SetCurve(1, DarkenedCurve(1, 10)); // released by the load
        EXPECT_TRUE(loaded.LoadCurve(s, r, "RGBCurve", 0));
        EXPECT_FALSE(loaded.HasCurves());
        return true;
    });
}

TEST(BaseCurve, ChangedCurvesRoundTripInTheirSlots) {
    // The round trip must give the same result with either setting of recordStreams.
    for (bool recordStreams : {false, true}) {
        ParamFile file("c.stg", recordStreams);
        CBaseCurve curves;
        curves.SetCurve(2, DarkenedCurve(2, 200));
        ASSERT_TRUE(file.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
            return curves.SaveCurve(s, w, "YUVCurve");
        }));
        EXPECT_TRUE(HasSubStorage(file, "YUVCurve2"));
        EXPECT_FALSE(HasSubStorage(file, "YUVCurve0"));
        EXPECT_TRUE(file.Read([&](CStorageReader& s, CPropertiesReader& r) {
            CBaseCurve loaded;
            loaded.LoadCurve(s, r, "YUVCurve", 1);
            EXPECT_EQ(loaded.GetCurve(0), nullptr);
            // Returning false here makes the surrounding EXPECT_TRUE fail instead of letting the
            // next lines dereference null.
            if (!loaded.GetCurve(2))
                return false;
            EXPECT_TRUE(loaded.GetCurve(2)->IsEqual(*curves.GetCurve(2)));
            // The key name is "Curves" plus the slot and does not depend on the "YUVCurve" storage
            // prefix.
            EXPECT_TRUE(loaded.GetCurve(2)->KeyNameEquals("Curves2"));
            return true;
        }));
    }
}

TEST(BaseCurve, MissingDefaultKeyMeansIdentityAndMissingSubStoragesAreSkipped) {
    ParamFile file;
    ASSERT_FALSE(file.Write([](CStorageWriter&, CPropertiesWriter& w) {
        w.WriteInt("DefaultRGBCurve", 0); // says curves follow, but none was stored
        return false;
    }));
    file.Read([](CStorageReader& s, CPropertiesReader& r) {
        CBaseCurve a, b;
        EXPECT_TRUE(a.LoadCurve(s, r, "RGBCurve", 0));
        EXPECT_FALSE(a.HasCurves());
        EXPECT_TRUE(b.LoadCurve(s, r, "YUVCurve", 1)); // no "DefaultYUVCurve": identity
        EXPECT_FALSE(b.HasCurves());
        return true;
    });
}

TEST(BaseCurve, CopyClonesChangedCurvesAndDropsIdentitySets) {
    CBaseCurve source, target;
    source.SetCurve(0, CBaseCurve::CreateCurveParameter(0, 0));
    // The target starts with a changed curve in slot 3, so an empty result proves that copying an
    // identity set clears it.
    target.SetCurve(3, DarkenedCurve(3, 100));
    EXPECT_TRUE(target.CopyFrom(source));
    EXPECT_FALSE(target.HasCurves());

    source.SetCurve(1, DarkenedCurve(1, 128));
    target.CopyFrom(source);
    ASSERT_NE(target.GetCurve(1), nullptr);
    // Different pointers with equal content show a clone, not a shared curve.
    EXPECT_NE(target.GetCurve(1), source.GetCurve(1));
    EXPECT_TRUE(target.GetCurve(1)->IsEqual(*source.GetCurve(1)));
    EXPECT_NE(target.GetCurve(0), nullptr); // the identity master travels with a changed set
    // Freeing the source must leave the target changed, which holds only if the target owns its
    // curves.
    source.FreeCurves();
    EXPECT_FALSE(source.HasCurves());
    EXPECT_FALSE(target.IsDefault());
}
