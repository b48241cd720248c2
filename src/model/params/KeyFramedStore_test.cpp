// Stored forms of the key-framed kinds through their classes.

#include "LogCapture.h"
#include "model/params/KeyStreams.h"
#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

using qc::paramtest::ParamFile;
using qc::test::LogCapture;

// Runs SaveParameter inside ParamFile's callback, because the storage and section writers exist as
// arguments of that callback; its result goes back through Write to the test.
bool Save(ParamFile& f, CBaseParameter& p) {
    return f.Write([&](CStorageWriter& s, CPropertiesWriter& w) { return p.SaveParameter(s, w); });
}
// Fills a parameter that already exists, so whatever p held before the call shows up in a later
// compare if the load leaves it alone.
bool Load(const ParamFile& f, CBaseParameter& p) {
    return f.Read([&](CStorageReader& s, CPropertiesReader& r) { return p.LoadParameter(s, r); });
}

// Keys spread over the duration with run settings and, in mode 4, handles.
template <class P> void FillNumberKeys(P& p, int n, int mode) {
    // The list is emptied first because AppendKeyPoint adds to the keys already there. n must be
    // at least 2: a single key would get the position 0.0 / 0.0.
    p.DeleteAllPoints();
    for (int i = 0; i < n; ++i) {
        // Values run from -40 to 248, so negative ones are covered: key 96 gets 96 * 3 - 40 = 248
        // and key 97 starts again at -40. The run settings repeat with periods of 4, 3 and 5,
        // which lets a compare show swapped or shifted columns.
        auto* k = p.AppendKeyPoint(double(i) / double(n - 1), typename P::Value(i % 97 * 3 - 40),
                                   i % 4 == 0, 3, i % 3, i % 5);
        if (mode == 4) {
            // The handle offsets shrink with n and so stay inside the gap between two keys: with 3
            // keys, 0.25 / 3 is about 0.083 against a gap of 0.5.
            k->SetCurveFlags(kCurveHandle1Set | kCurveHandle2Set);
            k->SetHandle1(-0.25 / n, 2);
            k->SetHandle2(0.25 / n, -2);
        }
    }
    p.SetChangingMode(mode, false);
}

TEST(KeyFramedStore, NumbersRoundTripInEveryForm) {
    for (bool records : {false, true}) {
        // Two keys take the per-key fields, three the arrays, and 30000 the binary key stream.
        for (int n : {2, 3, 30000}) {
            for (int mode : {0, 2, 4}) {
                SCOPED_TRACE(testing::Message()
                             << n << " keys, mode " << mode << (records ? ", records" : ""));
                CParameterComplexLong a(nullptr, 7, "Size");
                a.SetUserName("Mine");
                FillNumberKeys(a, n, mode);
                a.RecalcCurves();
                ParamFile f("l.stg", records);
                EXPECT_TRUE(Save(f, a));
                CParameterComplexLong b(nullptr, 0, "Size");
                EXPECT_TRUE(Load(f, b));
                EXPECT_TRUE(a.IsEqual(b));
                EXPECT_EQ(b.GetUserName(), "Mine");

                CParameterComplexDouble d(nullptr, 0.5, "Angle");
                FillNumberKeys(d, n, mode);
                d.RecalcCurves();
                ParamFile g("d.stg", records);
                EXPECT_TRUE(Save(g, d));
                CParameterComplexDouble e(nullptr, 0.0, "Angle");
                EXPECT_TRUE(Load(g, e));
                EXPECT_TRUE(d.IsEqual(e));
                // Below the stream threshold SaveDoubleKeyList writes the integer form beside the
                // double form, so a load finds AValuesCount or ValuesCount. With 30000 keys there
                // is just DValuesCount and the stream.
                EXPECT_EQ(e.HasState(kStateStoredAsDoubles), n < 30000);
            }
        }
    }
}

// The section encoding of record streams holds the same forms.
TEST(KeyFramedStore, ColourAndSwitchKeyListsInRecordStreams) {
    // Nine keys are the smallest count whose switch values need a second byte of bits; two keys
    // use the end-value fields and 30000 the stream.
    for (int n : {2, 9, 30000}) {
        SCOPED_TRACE(n);
        CParameterComplexColor c(nullptr, 0, "Fill");
        CParameterComplexBool b(nullptr, true, "Shadow");
        c.DeleteAllPoints();
        b.DeleteAllPoints();
        for (int i = 0; i < n; ++i) {
            // The step of 0x0301 (769) changes the two low bytes from key to key and passes 24
            // bits from key 21817 on, so the top byte of a stored colour is used as well.
            c.AddKeyPoint(double(i) / (n - 1), std::uint32_t(i * 0x0301));
            b.AddKeyPoint(double(i) / (n - 1), i % 5 != 1);
        }
        c.SetChangingMode(2, false);
        b.SetChangingMode(2, false);
        ParamFile f("c.stg", true), g("b.stg", true);
        EXPECT_TRUE(Save(f, c));
        EXPECT_TRUE(Save(g, b));
        CParameterComplexColor c2(nullptr, 0, "Fill");
        CParameterComplexBool b2(nullptr, false, "Shadow");
        EXPECT_TRUE(Load(f, c2));
        EXPECT_TRUE(Load(g, b2));
        EXPECT_TRUE(c.IsEqual(c2));
        EXPECT_TRUE(b.IsEqual(b2));
    }
}

// A parameter nobody edited saves two keys of the same value. In the double form nearly everything
// then equals a default and is left out, so this checks that the defaults used on load rebuild
// both keys, including the run start that differs between them.
TEST(KeyFramedStore, DoubleTwoKeysKeepTheFirstKeysRunStart) {
    CParameterComplexDouble d(nullptr, 5.0, "Level");
    d.SetDivider(100);
    ParamFile f;
    EXPECT_TRUE(Save(f, d));
    f.Read([](CStorageReader&, CPropertiesReader& r) {
        std::int32_t v = 0;
        EXPECT_TRUE(r.ReadInt("ParamValue0", &v));
        // The integer form holds the value times the divider: 5.0 * 100 = 500.
        EXPECT_EQ(v, 500);
        return true;
    });
    CParameterComplexDouble e(nullptr, 1.0, "Level");
    e.SetDivider(100);
    EXPECT_TRUE(Load(f, e));
    ASSERT_EQ(e.GetKeyPointCount(), 2);
    EXPECT_TRUE(e.GetKeyPoint(0)->GetSmooth());
    EXPECT_FALSE(e.GetKeyPoint(1)->GetSmooth());
    // The second value was left out of the file as equal to the first, and it must come back as
    // 5.0, not as the 1.0 that e was built with.
    EXPECT_EQ(e.GetKeyPoint(1)->m_Value, 5.0);
    EXPECT_TRUE(d.IsEqual(e));
}

// Two kinds of template settings are set on the saved side and a third on the loading side, so one
// load has to create settings as well as remove them.
TEST(KeyFramedStore, TemplateRecordsFollowTheKeys) {
    CParameterComplexLong a(nullptr, 7, "Size");
    a.SetDivider(10);
    BeatsSettings beats;
    beats.MinimumValue = 1.25;
    a.SetBeatsSettings(beats);
    TelemetryTemplateSettings telemetry;
    a.SetTelemetrySettings(&telemetry);
    ParamFile f;
    EXPECT_TRUE(Save(f, a));
    CParameterComplexLong b(nullptr, 7, "Size");
    FadingSineSettings sine;
    b.SetFadingSineSettings(sine); // not in the file: removed by the load
    EXPECT_TRUE(Load(f, b));
    ASSERT_NE(b.GetBeatsSettings(), nullptr);
    EXPECT_EQ(*b.GetBeatsSettings(), beats);
    EXPECT_NE(b.GetTelemetryTemplateSettings(), nullptr);
    EXPECT_EQ(b.GetFadingSineSettings(), nullptr);
}

TEST(KeyFramedStore, DamagedLongStreamIsLoggedUnderItsLoader) {
    LogCapture log;
    CParameterComplexLong a(nullptr, 7, "Size");
    FillNumberKeys(a, 30000, 0);
    ParamFile f;
    ASSERT_TRUE(Save(f, a));
    // Cut the stream inside record 5.
    std::vector<BYTE> table;
    // Takes the intact table that Save has just written, so the damage made below is limited to
    // its length.
    f.Read([&](CStorageReader& s, CPropertiesReader&) {
        return ReadKeyStream(s, "ComplexLong", &table);
    });
    // Keeps the 2 leading bytes, four whole records of 28 bytes (mode 0 has no handles) and 10
    // bytes of the fifth: 124 bytes in all.
    table.resize(2 + 4 * 28 + 10);
    {
        // The parameter's storage is built by hand here, because SaveParameter would encode
        // complete records again.
        CStorageWriter root = CStorageWriter::CreateFileStorage(f.Path(), false, false);
        CStorageWriter sub = root.CreateStorage("Param0");
        {
            CPropertiesWriter w = sub.CreateProperties(qc::paramtest::kParamSection);
            w.WriteInt("AValuesCount", 30000);
            w.WriteInt("ChangingMode", 2);
        }
        ASSERT_TRUE(WriteKeyStream(sub, "ComplexLong", table));
        // The inner storage is committed before the root, so that the root's commit can take in
        // its changes.
        sub.Commit();
        root.Commit();
    }
    CParameterComplexLong b(nullptr, 0, "Size");
    EXPECT_TRUE(Load(f, b));
    // The number of keys follows AValuesCount, not the length of the cut table; keys without a
    // whole record stay at their defaults.
    ASSERT_EQ(b.GetKeyPointCount(), 30000);
    EXPECT_EQ(b.GetKeyPoint(3)->m_Value, a.GetKeyPoint(3)->m_Value);
    EXPECT_EQ(b.GetKeyPoint(3)->m_Position, a.GetKeyPoint(3)->m_Position);
    // Key 4 was saved with the value 4 * 3 - 40 = -28 and a position above zero, so two zeros show
    // that nothing of the cut record was applied.
    EXPECT_EQ(b.GetKeyPoint(4)->m_Value, 0);
    EXPECT_EQ(b.GetKeyPoint(4)->m_Position, 0.0);
    // One entry is expected, not one for each absent record, because the exception ends the
    // decoding.
    ASSERT_EQ(log.Count("Read beyond buffer"), 1);
    for (const auto& l : log.Entries())
        if (l.message == "Read beyond buffer") {
            EXPECT_EQ(l.function, "CParameterComplexLong::LoadParameter");
        }
}

TEST(KeyFramedStore, ColourAndSwitchRoundTrip) {
    CParameterComplexColor c(nullptr, 0xFFFFFF, "Fill");
    c.SetStartEndColors(0x0000FF, 0x00FF00);
    ParamFile f;
    EXPECT_TRUE(Save(f, c));
    CParameterComplexColor c2(nullptr, 0, "Fill");
    EXPECT_TRUE(Load(f, c2));
    EXPECT_TRUE(c.IsEqual(c2));
    EXPECT_EQ(c2.GetKeyPoint(1)->m_Value, 0x00FF00u);

    CParameterComplexBool b(nullptr, true, "Shadow");
    b.SetKeyValue(1, false);
    ParamFile g("b.stg");
    EXPECT_TRUE(Save(g, b));
    // ParamValue is missing because the first key is on, the default of that field; the second key
    // is off, differs from the first and is written.
    EXPECT_EQ(g.Names(), (std::vector<std::string>{"ChangingMode", "ParamValue2", "StretchMode"}));
    CParameterComplexBool b2(nullptr, true, "Shadow");
    EXPECT_TRUE(Load(g, b2));
    EXPECT_TRUE(b.IsEqual(b2));
}

// Every key-framed kind reads the values that older projects kept in the owner's section.
TEST(KeyFramedStore, OlderPrefixedFormsLoad) {
    ParamFile f;
    f.WriteOwner([](CPropertiesWriter& w) {
        w.WriteInt("SizeChangingMode", 1);
        w.WriteInt("SizeStretchMode", 2);
        w.WriteInt("SizeValuesCount", 2);
        w.WriteInt("SizeParamValue0", 3);
        w.WriteDouble("SizeStartTime1", 1.0);
        w.WriteInt("SizeParamValue1", 9);
        // There is no AngleValuesCount, so this single value goes to both end keys: 450 / 10 =
        // 45.0.
        w.WriteInt("AngleParamValue", 450);
        w.WriteString("FillUserName", "Paint");
        w.WriteInt("FillParamValue", 0x0080FF);
        w.WriteInt("ShadowParamValue", 0);
        w.WriteInt("TmpltNum", 2); // template records are never taken from the older form
    });
    CParameterComplexLong size(nullptr, 0, "Size");
    CParameterComplexDouble angle(nullptr, 0.0, "Angle");
    // The divider has to be set before the load, as the stored integer is divided by it while the
    // keys are read.
    angle.SetDivider(10);
    CParameterComplexColor fill(nullptr, 0xFFFFFF, "Fill");
    CParameterComplexBool shadow(nullptr, true, "Shadow");
    // One reader serves the four parameters in turn; each finds its own values by its name used as
    // a prefix.
    f.ReadOwner([&](CPropertiesReader& r) {
        for (CBaseParameter* p :
             std::initializer_list<CBaseParameter*>{&size, &angle, &fill, &shadow})
            EXPECT_TRUE(p->LoadLegacy(r));
        return true;
    });
    EXPECT_EQ(size.GetChangingMode(), 1);
    EXPECT_EQ(size.GetStretchMode(), 2);
    EXPECT_EQ(size.GetKeyPoint(0)->m_Value, 3);
    EXPECT_EQ(size.GetKeyPoint(1)->m_Value, 9);
    ASSERT_EQ(angle.GetKeyPointCount(), 2);
    EXPECT_EQ(angle.GetKeyPoint(0)->m_Value, 45.0);
    EXPECT_EQ(angle.GetKeyPoint(1)->m_Value, 45.0);
    EXPECT_TRUE(angle.HasState(kStateStoredAsDoubles));
    EXPECT_EQ(fill.GetUserName(), "Paint");
    EXPECT_EQ(fill.GetKeyPoint(0)->m_Value, 0x0080FFu);
    EXPECT_EQ(fill.GetKeyPoint(1)->m_Value, 0xFFFFFFu); // left as it was
    EXPECT_FALSE(shadow.GetKeyPoint(0)->m_Value);
    // The older form gave one value for the switch, and it reaches the first key alone; the second
    // stays on.
    EXPECT_TRUE(shadow.GetKeyPoint(1)->m_Value);
    EXPECT_EQ(size.GetStoredTemplateSettings(), nullptr);
}

} // namespace
