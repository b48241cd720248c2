// The plain kinds: values, copies and stored forms.

#include <ctime>

#include "base/langstrings/LanguageManager.h"
#include "model/params/KeyStreams.h"
#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterDuration.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"

namespace {

using qc::paramtest::ParamFile;
using Names = std::vector<std::string>;

bool Save(ParamFile& f, CBaseParameter& p) {
    return f.Write([&](CStorageWriter& s, CPropertiesWriter& w) { return p.SaveParameter(s, w); });
}
bool Load(const ParamFile& f, CBaseParameter& p) {
    return f.Read([&](CStorageReader& s, CPropertiesReader& r) { return p.LoadParameter(s, r); });
}
// A file whose parameter section holds only what the callback writes.
void WriteSet(ParamFile& f, const std::function<void(CPropertiesWriter&)>& fn) {
    f.Write([&](CStorageWriter&, CPropertiesWriter& w) {
        fn(w);
        return true;
    });
}

TEST(PlainKinds, SingleValuesStoreStretchModeAndValue) {
    struct Case {
        std::function<std::unique_ptr<CBaseParameter>()> make;
        Names names;
    } cases[] = {
        {[] { return std::make_unique<CParameterBool>(nullptr, 1, "On"); },
         {"ChangingMode", "ParamValue", "StretchMode"}},
        {[] { return std::make_unique<CParameterCat>(nullptr, 1, "Group"); },
         {"ChangingMode", "StretchMode"}},
        {[] { return std::make_unique<CParameterCatBool>(nullptr, 0, 1, "Part"); },
         {"ChangingMode", "ParamValue", "StretchMode"}},
        {[] { return std::make_unique<CParameterColor>(nullptr, 0x00FF8000, "Fill"); },
         {"ChangingMode", "ParamValue", "StretchMode"}},
        {[] { return std::make_unique<CParameterLong>(nullptr, -12, "Count"); },
         {"ChangingMode", "ParamValue", "StretchMode"}},
        {[] { return std::make_unique<CParameterEnum>(nullptr, 3, "Kind"); },
         {"ChangingMode", "ParamValue", "StretchMode"}},
        {[] { return std::make_unique<CParameterDuration>(nullptr, 1500, "Delay"); },
         {"ChangingMode", "ParamValue", "StretchMode"}},
        {[] { return std::make_unique<CParameterButton>(nullptr, 7, "Go"); }, {"ChangingMode"}},
    };
    for (const Case& c : cases) {
        auto a = c.make();
        SCOPED_TRACE(a->GetKeyName());
        a->SetStretchMode(2);
        ParamFile f;
        EXPECT_TRUE(Save(f, *a));
        EXPECT_EQ(f.Names(), c.names);
        auto b = c.make();
        EXPECT_TRUE(Load(f, *b));
        EXPECT_TRUE(a->IsEqual(*b));
        EXPECT_TRUE(b->HasState(kStateLoadedFromOwnSet));
        EXPECT_FALSE(b->IsAnimated());
    }
}

TEST(PlainKinds, MissingValuesReadAsZero) {
    ParamFile f;
    WriteSet(f, [](CPropertiesWriter& w) { w.WriteInt("StretchMode", 0); });
    CParameterBool b(nullptr, 1, "On");
    CParameterColor c(nullptr, 0xFFFFFF, "Fill");
    CParameterDuration d(nullptr, 1500, "Delay");
    CParameterCatBool cb(nullptr, 1, 1, "Part");
    for (CBaseParameter* p : std::initializer_list<CBaseParameter*>{&b, &c, &d, &cb}) {
        EXPECT_TRUE(Load(f, *p));
        EXPECT_EQ(p->GetStretchMode(), 0);
    }
    EXPECT_EQ(b.GetValue(), 0);
    EXPECT_EQ(c.GetValue(), 0u);
    EXPECT_EQ(d.GetValue(), 0.0);
    EXPECT_FALSE(cb.GetFirstKeyValue());
    EXPECT_EQ(b.GetCurrentValue(), 1); // the current value is not stored

    ParamFile g("g.stg");
    WriteSet(g, [](CPropertiesWriter& w) { w.WriteUInt("ParamValue", 0x00FF8000); });
    EXPECT_TRUE(Load(g, c));
    EXPECT_EQ(c.GetValue(), 0x00FF8000u);
    EXPECT_EQ(c.GetStretchMode(), 0); // missing: unchanged
}

TEST(PlainKinds, OlderPrefixedForms) {
    ParamFile f;
    f.WriteOwner([](CPropertiesWriter& w) {
        w.WriteInt("OnStretchMode", 2);
        w.WriteInt("OnParamValue", 1);
        w.WriteInt("PartParamValue", 0);
        w.WriteInt("FillParamValue", 0x0000FF);
        w.WriteInt("CountParamValue", -4);
        w.WriteDouble("DelayParamValue", 250.5);
        w.WriteString("TitleTextValue", "Hello");
        w.WriteInt("FontlfWeight", 700);
        w.WriteString("FontlfFaceName", "Serif");
        w.WriteInt("ListMaxValue", 5);
        w.WriteInt("ListParametersCount", 1);
        w.WriteString("ListParameterName0", "Series1");
        w.WriteString("ListParentName0", "Chart");
    });
    CParameterBool on(nullptr, 0, "On");
    CParameterCatBool part(nullptr, 1, 1, "Part");
    CParameterColor fill(nullptr, 0, "Fill");
    CParameterLong count(nullptr, 0, "Count");
    CParameterDuration delay(nullptr, 0, "Delay");
    CParameterText title(nullptr, "", "Title");
    CParameterFont font(nullptr, LOGFONTW{}, "Font");
    CParameterVar list("List");
    f.ReadOwner([&](CPropertiesReader& r) {
        for (CBaseParameter* p : std::initializer_list<CBaseParameter*>{
                 &on, &part, &fill, &count, &delay, &title, &font, &list})
            EXPECT_TRUE(p->LoadLegacy(r));
        return true;
    });
    EXPECT_EQ(on.GetValue(), 1);
    EXPECT_EQ(on.GetStretchMode(), 2);
    EXPECT_TRUE(part.GetFirstKeyValue()); // the older check-box category holds no value
    EXPECT_EQ(fill.GetValue(), 0x0000FFu);
    EXPECT_EQ(count.GetValue(), -4);
    EXPECT_EQ(delay.GetValue(), 250.5);
    EXPECT_EQ(title.GetText(), "Hello");
    EXPECT_EQ(font.GetFont().lfWeight, 700);
    EXPECT_EQ(GetWideField(font.GetFont().lfFaceName), "Serif");
    ASSERT_EQ(list.GetParametersCount(), 1);
    EXPECT_EQ(list.GetParameterName(0), "Series1");
    EXPECT_EQ(list.GetParentName(0), "Chart");
    EXPECT_EQ(list.GetMaxValue(), 5);
}

TEST(PlainKinds, CategoriesButtonsAndCopies) {
    CParameterCat cat(nullptr, 1, "Group", "Group");
    cat.SetFlags(kParamFlagHiddenInGrid);
    auto clone = cat.Clone();
    EXPECT_TRUE(clone->HasState(kStateExpanded));
    EXPECT_EQ(clone->GetFlags(), kParamFlagHiddenInGrid);
    EXPECT_EQ(cat.GetKeyPointCount(), 0);

    CParameterCatBool part(&cat, 0, 5, "Part");
    EXPECT_TRUE(part.GetFirstKeyValue());
    EXPECT_EQ(part.GetParentKey(), "Group");
    part.SetChecked(0x100, false); // the low byte
    EXPECT_FALSE(part.GetFirstKeyValue());

    CParameterButton go(nullptr, 7, "Go");
    CParameterButton other(nullptr, 1, "Other");
    go.CopyFrom(&other, 0);
    EXPECT_EQ(other.GetCommandId(), 7);
    EXPECT_EQ(go.Clone()->GetKind(), kParamButton);
}

TEST(PlainKinds, ColourTextAndEditButton) {
    CParameterColor red(nullptr, 0x0000FF, "Fill");
    EXPECT_EQ(red.FormatCurrentValue(), "#FF0000");
    red.SetUnit("x");
    EXPECT_EQ(red.FormatCurrentValue(), "#FF0000 x");
    EXPECT_EQ(red.GetEditFlags(), 8);
    red.SetEditFlags(7);
    EXPECT_EQ(red.GetEditFlags(), 7);
    red.SetCurrentValue(0x123456);
    red.ApplyCurrentValue();
    EXPECT_EQ(red.GetValue(), 0x123456u);
}

TEST(PlainKinds, EnumerationItems) {
    auto& lang = qc::base::CLanguageManager::Instance();
    lang.SetStringById(4242, "Soft");
    CParameterEnum e(nullptr, 2, "Edge");
    e.AddItem("Hard", 1)
        ->AddItemById(4242, 2)
        ->AddItemById(987654321, 3)
        ->AddItemByKey("No.Such.Key", 4);
    ASSERT_EQ(e.GetItemCount(), 4);
    EXPECT_EQ(e.GetItemCaption(1), "Soft");
    EXPECT_EQ(e.GetItemCaption(2), "");
    EXPECT_EQ(e.GetItemValue(2), 3);
    EXPECT_TRUE(e.HasItemValue(4));
    EXPECT_FALSE(e.HasItemValue(5));
    e.SetUnit("px");
    EXPECT_EQ(e.FormatCurrentValue(), "2 px");

    CParameterEnum t(nullptr, 9, "Edge");
    t.AddItem("Own", 0);
    e.CopyFrom(&t, 1); // value, not items
    EXPECT_EQ(t.GetValue(), 2);
    EXPECT_EQ(t.GetItemCount(), 1);
    e.CopyFrom(&t, 0);
    EXPECT_EQ(t.GetItems(), e.GetItems());
    e.CopyFrom(&e, 0);
    EXPECT_EQ(e.GetItemCount(), 4);
}

TEST(PlainKinds, DurationTimeCodes) {
    CParameterDuration d(nullptr, 1500, "Delay");
    double mn = 1, mx = 0;
    EXPECT_TRUE(d.GetDoubleRange(&mn, &mx));
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 2147483647.0);
    EXPECT_FALSE(d.HasRange());
    d.SetTimeCodeFormat({0, 30.0});
    EXPECT_EQ(d.FormatTimeText(d.GetValue()), "45");
    EXPECT_FALSE(d.IsSignedDisplay());
    EXPECT_EQ(d.RangeBoundFrames(2147483647.0), 64424510);
    EXPECT_EQ(d.RangeBoundFrames(-1001), -31);

    d.SetRange(-2147483648.0, 2147483647.0);
    d.SetTimeCodeFormat({0, 30.0});
    EXPECT_TRUE(d.IsSignedDisplay());
    EXPECT_EQ(d.FormatTimeText(1500), "+45");
    EXPECT_EQ(d.FormatTimeText(-1500), "-45");
    d.SetRange(5, 5);
    d.SetTimeCodeFormat({0, 30.0});
    EXPECT_FALSE(d.IsSignedDisplay());
}

LOGFONTW Font(const char* face, int weight, int italic) {
    LOGFONTW f;
    f.lfHeight = -16;
    f.lfWeight = weight;
    f.lfItalic = BYTE(italic);
    f.lfCharSet = 204;
    f.lfPitchAndFamily = 0x22;
    SetWideField(f.lfFaceName, face);
    return f;
}

TEST(PlainKinds, FontRoundTripAndFaceNames) {
    CParameterFont a(nullptr, Font("DejaVu Sans", 700, 1), "Font");
    ParamFile f;
    EXPECT_TRUE(Save(f, a));
    CParameterFont b(nullptr, Font("Other", 400, 0), "Font");
    EXPECT_TRUE(Load(f, b));
    EXPECT_TRUE(b.IsSameFont(a.GetFont()));
    EXPECT_FALSE(b.IsSameFont(Font("Dejavu Sans", 700, 1)));         // case counts
    EXPECT_EQ(GetWideField(b.GetCurrentFont().lfFaceName), "Other"); // not touched by loading

    // Missing face: empty; a face of 40 units: cut to 31 with its terminator.
    ParamFile g("g.stg");
    WriteSet(g, [](CPropertiesWriter& w) { w.WriteInt("lfWeight", 300); });
    EXPECT_TRUE(Load(g, b));
    EXPECT_EQ(b.GetFont().lfFaceName[0], 0);
    EXPECT_EQ(b.GetFont().lfWeight, 300);
    EXPECT_EQ(b.GetFont().lfItalic, 1); // missing: unchanged
    const std::string longFace(40, 'W');
    ParamFile h("h.stg");
    WriteSet(h, [&](CPropertiesWriter& w) { w.WriteString("lfFaceName", longFace); });
    EXPECT_TRUE(Load(h, b));
    EXPECT_EQ(GetWideField(b.GetFont().lfFaceName), std::string(31, 'W'));
    EXPECT_EQ(b.GetFont().lfFaceName[31], 0);
}

TEST(PlainKinds, TextFollowsItsCurrentValue) {
    CParameterText t(nullptr, "first", "Title");
    t.SetCurrentText("second");
    t.ApplyCurrentValue();
    ParamFile f;
    EXPECT_TRUE(Save(f, t));
    CParameterText u(nullptr, "", "Title");
    EXPECT_TRUE(Load(f, u));
    EXPECT_EQ(u.GetText(), "second");
    EXPECT_EQ(u.GetCurrentText(), "");
}

TEST(PlainKinds, VariableListEntries) {
    CParameterCat chart(nullptr, 1, "Chart");
    CParameterLong s1(&chart, 0, "Series1"), s2(&chart, 0, "Series2");
    CParameterVar list("List");
    list.AddParameter(s1);
    list.AddParameter(s2);
    list.IncrementMaxValue();
    ParamFile f;
    EXPECT_TRUE(Save(f, list));
    EXPECT_EQ(f.Names(), (Names{"MaxValue", "ParameterName0", "ParameterName1", "ParametersCount",
                                "ParentName0", "ParentName1"}));
    CParameterVar back("List");
    EXPECT_TRUE(Load(f, back));
    ASSERT_EQ(back.GetParametersCount(), 2);
    EXPECT_EQ(back.GetParameterName(1), "Series2");
    EXPECT_EQ(back.GetParentName(1), "Chart");
    EXPECT_EQ(back.GetMaxValue(), 1);
    back.CopyFrom(&back, 0);
    EXPECT_EQ(back.GetParametersCount(), 2);

    // Removal moves later entries up; eleven entries end with index 10.
    CParameterVar many("Many");
    for (int i = 0; i < 11; ++i) {
        CParameterLong p(&chart, 0, ("S" + std::to_string(i)).c_str());
        many.AddParameter(p);
    }
    many.RemoveParameter(0);
    EXPECT_EQ(many.GetParameterName(0), "S1");
    EXPECT_EQ(many.GetParentName(0), "Chart");
    many.AddParameter(s1);
    ParamFile g("g.stg");
    EXPECT_TRUE(Save(g, many));
    g.Read([](CStorageReader&, CPropertiesReader& r) {
        std::string s;
        EXPECT_TRUE(r.ReadString("ParameterName10", &s));
        EXPECT_EQ(s, "Series1");
        return true;
    });

    ParamFile e("e.stg");
    CParameterVar empty("Empty");
    EXPECT_TRUE(Save(e, empty));
    EXPECT_EQ(e.Names(), (Names{"MaxValue", "ParametersCount"}));
}

TEST(PlainKinds, BadListCountsAreHeld) {
    for (std::int32_t count : {-3, 2147483647}) {
        ParamFile f;
        WriteSet(f, [&](CPropertiesWriter& w) {
            w.WriteInt("ParametersCount", count);
            w.WriteString("ParameterName0", "A");
        });
        CParameterVar v("List");
        EXPECT_TRUE(Load(f, v));
        EXPECT_EQ(v.GetParametersCount(), count < 0 ? 0 : int(kStoredCountFloor)) << count;
    }
}

TEST(PlainKinds, DateRowValues) {
    std::int64_t seconds = 99;
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    EXPECT_TRUE(ConvertDateItemValue({true, 2000, 1, 1, 0, 0, 0}, &seconds));
    EXPECT_EQ(seconds, std::int64_t(std::mktime(&tm)));
    EXPECT_TRUE(ConvertDateItemValue({true, 1899, 12, 31}, &seconds));
    EXPECT_EQ(seconds, 0);
    seconds = 99;
    EXPECT_TRUE(ConvertDateItemValue({false, 2000, 1, 1}, &seconds));
    EXPECT_EQ(seconds, 0);
    seconds = 99;
    EXPECT_FALSE(ConvertDateItemValue({true, 1950, 6, 1}, &seconds));
    EXPECT_EQ(seconds, 99);
}

} // namespace
