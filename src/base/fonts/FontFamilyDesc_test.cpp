/*
 * Checks the building, refreshing and searching of a CFontFamilyDesc list, mainly against a
 * made-up font list, so that results don't depend on the fonts of the machine. Catalogue fills a
 * FakeEnumerator, EnumFontFamiliesW pulls its rows through the enumerator's callback, and the
 * tests then look up families, styles and faces or let ResolveFontFamily choose. Tests that
 * refresh change the enumerator's rows and call EnumFontFamiliesW again on the same object. The
 * last two tests use fontconfig and the real fonts instead; the DejaVu one is skipped where the
 * family is absent.
 */
#include "base/fonts/FontFamilyDesc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "LogCapture.h"
#include "base/fonts/PrivateFontFiles.h"
#include "platform/win/Log.h"

namespace qc::fonts {
namespace {

// One row of the made-up font list. type stands last and has a default, so that a row can leave it
// out; only the Raster row of Catalogue sets it.
struct FakeFace {
    std::string family, style;
    LONG weight;
    BYTE italic, charset, pitchAndFamily;
    DWORD type = TRUETYPE_FONTTYPE;
};

// Turns a row into what an enumerator reports. The full name is joined from family and style, so
// "Beta" with "Bold Italic" becomes "Beta Bold Italic", which the first test looks for.
FontEnumResult ResultOf(const FakeFace& f) {
    FontEnumResult r{};
    SetWideField(r.elf.elfLogFont.lfFaceName, f.family);
    SetWideField(r.elf.elfFullName, f.family + " " + f.style);
    SetWideField(r.elf.elfStyle, f.style);
    // Just two script names are told apart: a charset other than RUSSIAN_CHARSET is called
    // "Western", even that of the MacOnly row.
    SetWideField(r.elf.elfScript, f.charset == RUSSIAN_CHARSET ? "Cyrillic" : "Western");
    r.elf.elfLogFont.lfWeight = f.weight;
    r.elf.elfLogFont.lfItalic = f.italic;
    r.elf.elfLogFont.lfCharSet = f.charset;
    r.elf.elfLogFont.lfPitchAndFamily = f.pitchAndFamily;
    r.fontType = f.type;
    // The same figures go to each face; 50 against 100 is the width ratio of 0.5 that the first
    // test expects.
    r.aveCharWidth = 50;
    r.height = 100;
    return r;
}

// Reports its rows in the order they stand. faces is public and read afresh on each call, so a
// test can add or remove rows between two enumerations. As with the system enumerator, a callback
// that returns false ends the listing.
class FakeEnumerator : public IFontEnumerator {
public:
    std::vector<FakeFace> faces;
    void EnumFamilies(const FontEnumCallback& cb) override {
        for (const auto& f : faces)
            if (!cb(ResultOf(f)))
                return;
    }
    void EnumFaces(const LOGFONTW& lf, const FontEnumCallback& cb) override {
        std::string name = GetWideField(lf.lfFaceName);
        // The name is compared first, so the callback sees rows of the asked family only and a row
        // of another family can't end the loop. The comparison is exact, case included.
        for (const auto& f : faces)
            if (f.family == name && !cb(ResultOf(f)))
                return;
    }
};

// Pitch and family share one byte, and the tests match that byte as a whole. FIXED_PITCH |
// FF_SCRIPT is carried by no row, which is why the tests use it to get past the pitch and family
// rule.
constexpr BYTE kSwiss = VARIABLE_PITCH | FF_SWISS;
constexpr BYTE kRoman = VARIABLE_PITCH | FF_ROMAN;
constexpr BYTE kMono = FIXED_PITCH | FF_MODERN;
constexpr BYTE kDeco = VARIABLE_PITCH | FF_DECORATIVE;

// The rows are unsorted on purpose of the order check: Zeta comes first, and "alpha" is in lower
// case. The raster, "@" and Mac charset rows at the end must not reach the list. Beta has no
// upright style and Zeta no italic one, which the style and resolution tests build on.
FakeEnumerator Catalogue() {
    FakeEnumerator e;
    e.faces = {
        {"Zeta", "Regular", 400, 0, ANSI_CHARSET, kSwiss},
        {"Zeta", "Bold", 700, 0, ANSI_CHARSET, kSwiss},
        {"alpha", "Regular", 400, 0, ANSI_CHARSET, kRoman},
        {"Beta", "Italic", 400, 1, ANSI_CHARSET, kSwiss},
        {"Beta", "Bold Italic", 700, 1, RUSSIAN_CHARSET, kSwiss},
        {"Beta", "Bold Italic", 700, 1, ANSI_CHARSET, kSwiss},
        {"Cyr", "Regular", 400, 0, RUSSIAN_CHARSET, kMono},
        {"Deco", "Medium Italic", 500, 1, ANSI_CHARSET, kDeco},
        {"Raster", "Regular", 400, 0, ANSI_CHARSET, kSwiss, RASTER_FONTTYPE},
        {"@Vertical", "Regular", 400, 0, ANSI_CHARSET, kSwiss},
        {"MacOnly", "Regular", 400, 0, MAC_CHARSET, kSwiss},
    };
    return e;
}

// Builds the request that the lookups take. The defaults leave pitch and family open (0) and ask
// for charset 1, which is DEFAULT_CHARSET.
LOGFONTW Description(const char* face, LONG weight, BYTE italic, BYTE pitchAndFamily = 0,
                     BYTE charset = 1) {
    LOGFONTW lf{};
    SetWideField(lf.lfFaceName, face);
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfPitchAndFamily = pitchAndFamily;
    lf.lfCharSet = charset;
    return lf;
}

// Keeps the order of Families(), so comparing the result checks the sorting as well as the
// contents.
std::vector<std::string> Names(const CFontFamilyDesc& desc) {
    std::vector<std::string> n;
    for (const auto& f : desc.Families())
        n.push_back(f->m_Name);
    return n;
}

// Ordinal order compares character codes: 'Z' (0x5A) comes before 'a' (0x61), so "alpha" ends up
// last. The lookups by "cyr", "REGULAR" and "bold italic" show that searching, unlike sorting,
// disregards case.
TEST(FontFamilyDesc, OrdinalOrderFiltersAndSynthesisedFaces) {
    FakeEnumerator e = Catalogue();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(e);
    EXPECT_EQ(Names(desc), (std::vector<std::string>{"Beta", "Cyr", "Deco", "Zeta", "alpha"}));
    // A style whose faces are all Cyrillic gets a default-charset face in front, copied from its
    // first face.
    CFontStyle* cyr = CFontFamilyDesc::FindFontStyle(desc.FindFontFamily("cyr"), "REGULAR");
    ASSERT_TRUE(cyr);
    // Two faces from one row: the default-charset copy and the Cyrillic face it was made from.
    ASSERT_EQ(cyr->m_Faces.size(), 2u);
    EXPECT_EQ(cyr->m_Faces[0].CharSet(), DEFAULT_CHARSET);
    EXPECT_EQ(cyr->m_Faces[0].m_ScriptName, "Default charset");
    EXPECT_TRUE(cyr->m_Faces[0].m_HasRatio);
    EXPECT_DOUBLE_EQ(cyr->m_Faces[0].m_WidthRatio, 0.5);
    EXPECT_EQ(cyr->m_Faces[1].CharSet(), RUSSIAN_CHARSET);
    // With an ANSI face present, that one is copied.
    CFontStyle* bi = CFontFamilyDesc::FindFontStyle(desc.FindFontFamily("Beta"), "bold italic");
    ASSERT_TRUE(bi);
    // Beta has two Bold Italic rows, Russian and ANSI; the copy in front makes three.
    ASSERT_EQ(bi->m_Faces.size(), 3u);
    EXPECT_EQ(bi->m_Faces[0].FullName(), "Beta Bold Italic");
    EXPECT_EQ(bi->m_Faces[0].m_Style, bi);
    EXPECT_EQ(bi->m_Family, desc.FindFontFamily("Beta"));
}

// A refresh must leave known families untouched, because callers may hold pointers to them. The
// erased first row is Zeta Regular, yet Zeta keeps both its styles.
TEST(FontFamilyDesc, RefreshAddsOnlyNewFamilies) {
    FakeEnumerator e = Catalogue();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(e);
    CFontFamily* zeta = desc.FindFontFamily("Zeta");
    e.faces.push_back({"Gamma", "Regular", 400, 0, ANSI_CHARSET, kSwiss});
    e.faces.erase(e.faces.begin()); // uninstalled fonts stay in the list
    desc.EnumFontFamiliesW(e);
    EXPECT_EQ(Names(desc),
              (std::vector<std::string>{"Beta", "Cyr", "Deco", "Gamma", "Zeta", "alpha"}));
    // Compares addresses, not names: the family object itself has to survive the second
    // enumeration.
    EXPECT_EQ(desc.FindFontFamily("Zeta"), zeta);
    EXPECT_EQ(zeta->m_Styles.size(), 2u);
    EXPECT_EQ(desc.FindFontFamily("Gamma")->m_Styles.size(), 1u);
}

TEST(FontFamilyDesc, RefreshLogsTheNewFamilyOnly) {
    FakeEnumerator e = Catalogue();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(e);
    std::vector<std::pair<int, std::string>> lines;
    {
        // Capturing starts after the first enumeration, so the lines for the whole catalogue stay
        // out. The entries are copied to lines before the capture ends with the block.
        qc::test::LogCapture log;
        e.faces.push_back({"Gamma", "Regular", 400, 0, ANSI_CHARSET, kSwiss});
        desc.EnumFontFamiliesW(e);
        for (const auto& entry : log.Entries())
            lines.emplace_back(int(entry.level), entry.message);
    }
    std::vector<std::pair<int, std::string>> expected = {
        {log::Debug, "Updated fonts:"},
        {log::Debug, "Gamma"},
        {log::Info, "\tRegular"},
        {log::Info, "\t\tGamma Regular, Western, 4"},
    };
    EXPECT_EQ(lines, expected);
}

// The last argument of FindStyleForFont decides what happens when no candidate weight and slant
// fits: true gives null, false gives a style anyway.
TEST(FontFamilyDesc, StyleAndFaceChoice) {
    FakeEnumerator e = Catalogue();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(e);
    CFontFamily* zeta = desc.FindFontFamily("Zeta");
    // Bold italic on a family with Regular and Bold: (700, italic) fails, (700, regular) gives
    // Bold.
    EXPECT_EQ(CFontFamilyDesc::FindStyleForFont(zeta, Description("Zeta", 700, 1), true)->m_Name,
              "Bold");
    // Neither weight 300 nor an italic exists in Zeta; the search still reaches Regular at 400
    // upright.
    EXPECT_EQ(CFontFamilyDesc::FindStyleForFont(zeta, Description("Zeta", 300, 1), true)->m_Name,
              "Regular");
    CFontFamily* beta = desc.FindFontFamily("Beta");
    // Both Beta styles are italic, so an upright request fails in the strict search. The lenient
    // one then returns "Italic", the style of Beta's first row.
    EXPECT_EQ(CFontFamilyDesc::FindStyleForFont(beta, Description("Beta", 900, 0), true), nullptr);
    EXPECT_EQ(CFontFamilyDesc::FindStyleForFont(beta, Description("Beta", 900, 0), false)->m_Name,
              "Italic");
    CFontStyle* bi = CFontFamilyDesc::FindFontStyle(beta, "Bold Italic");
    EXPECT_EQ(
        CFontFamilyDesc::PickFaceForCharset(bi, Description("Beta", 700, 1, 0, RUSSIAN_CHARSET))
            ->CharSet(),
        RUSSIAN_CHARSET);
    // No Bold Italic face is Greek, so the default-charset face in front is taken.
    EXPECT_EQ(CFontFamilyDesc::PickFaceForCharset(bi, Description("Beta", 700, 1, 0, GREEK_CHARSET))
                  ->CharSet(),
              DEFAULT_CHARSET);
    EXPECT_EQ(CFontFamilyDesc::PickFaceForCharset(nullptr, Description("Beta", 700, 1)), nullptr);
}

TEST(FontFamilyDesc, ResolutionOrder) {
    FakeEnumerator e = Catalogue();
    CFontFamilyDesc desc;
    desc.m_Substitution = {}; // the rules without a substitution
    EXPECT_EQ(desc.ResolveFontFamily(Description("x", 400, 0)), nullptr); // empty list
    desc.EnumFontFamiliesW(e);
    EXPECT_EQ(desc.ResolveFontFamily(Description("ZETA", 400, 0))->m_Name, "Zeta");
    // Not installed: the first family of the same pitch and family byte with a style of exactly one
    // of the candidate weights and slants (Beta has no upright 700 or 400; Zeta has), else the
    // first such family.
    EXPECT_EQ(desc.ResolveFontFamily(Description("NoSuchFont", 700, 0, kSwiss))->m_Name, "Zeta");
    // Beta qualifies through its 400 italic style, although 300 was asked for.
    EXPECT_EQ(desc.ResolveFontFamily(Description("NoSuchFont", 300, 1, kSwiss))->m_Name, "Beta");
    // Deco's one style is 500 italic, which is no candidate for 700 upright; it is chosen as the
    // first family with that byte.
    EXPECT_EQ(desc.ResolveFontFamily(Description("NoSuchFont", 700, 0, kDeco))->m_Name, "Deco");
    EXPECT_EQ(desc.ResolveFontFamily(Description("NoSuchFont", 400, 0, kMono))->m_Name, "Cyr");
    // No family of that byte and none of the fall-backs: the first family of the list.
    EXPECT_EQ(
        desc.ResolveFontFamily(Description("NoSuchFont", 400, 0, FIXED_PITCH | FF_SCRIPT))->m_Name,
        "Beta");
    e.faces.push_back({"Tahoma", "Regular", 400, 0, ANSI_CHARSET, kSwiss});
    e.faces.push_back({"Arial", "Regular", 400, 0, ANSI_CHARSET, kSwiss});
    desc.EnumFontFamiliesW(e);
    EXPECT_EQ(
        desc.ResolveFontFamily(Description("NoSuchFont", 400, 0, FIXED_PITCH | FF_SCRIPT))->m_Name,
        "Arial");
}

// The substitution of a name that is not installed: a stand-in bound to the name comes before the
// pitch and family rule; any other substitute only where the rules before it find nothing, in place
// of the first family of the list.
TEST(FontFamilyDesc, SubstituteOfANameThatIsNotInstalled) {
    FakeEnumerator e = Catalogue();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(e);
    std::vector<std::string> asked;
    FontSubstitute answer;
    // The hook captures answer by reference, so each case below changes the reply without setting
    // the hook again. The names it is asked for are kept to check later that "Zeta" never got
    // here.
    desc.m_Substitution = [&](const LOGFONTW& lf) {
        asked.push_back(GetWideField(lf.lfFaceName));
        return answer;
    };
    struct Case {
        const char* face;
        BYTE pitchAndFamily;
        FontSubstitute substitute;
        const char* family;
        FontResolution how;
    };
    // Each request is for 700 upright. For "Arial" with the Swiss byte the pitch and family rule
    // gives Zeta, as Beta has no upright style, so a result of Beta can only come from the
    // substitute. A substitute that isn't in the list is passed over, and "deco" finds Deco
    // despite its case.
    const Case cases[] = {
        {"Zeta", kRoman, {"Beta", true}, "Zeta", FontResolution::ByName},
        {"Arial", kSwiss, {"Beta", true}, "Beta", FontResolution::BySameMetrics},
        {"Arial", kSwiss, {"Cyr", false}, "Zeta", FontResolution::ByPitchAndFamily},
        {"Arial", kSwiss, {"Not Installed", true}, "Zeta", FontResolution::ByPitchAndFamily},
        {"Odd", FIXED_PITCH | FF_SCRIPT, {"Cyr", false}, "Cyr", FontResolution::BySubstitute},
        {"Odd", 0, {"deco", false}, "Deco", FontResolution::BySubstitute},
        {"Odd", 0, {"Not Installed", false}, "Beta", FontResolution::FirstFamily},
        {"Odd", 0, {"", false}, "Beta", FontResolution::FirstFamily},
    };
    for (const auto& c : cases) {
        answer = c.substitute;
        // Reset for each case, so that a value left from the case before can't pass the check.
        FontResolution how = FontResolution::None;
        CFontFamily* f =
            desc.ResolveFontFamily(Description(c.face, 700, 0, c.pitchAndFamily), &how);
        ASSERT_TRUE(f) << c.face;
        EXPECT_EQ(f->m_Name, c.family) << c.face << " / " << c.substitute.family;
        EXPECT_EQ(how, c.how) << c.face << " / " << c.substitute.family;
    }
    // An installed name is never substituted; the common fall-backs come before a plain substitute.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Zeta"), 0);
    e.faces.push_back({"Tahoma", "Regular", 400, 0, ANSI_CHARSET, kSwiss});
    desc.EnumFontFamiliesW(e);
    // Cyr is the substitute and Beta the first family of the list, so a result of Tahoma can only
    // come from the common fall-backs.
    answer = {"Cyr", false};
    EXPECT_EQ(desc.ResolveFontFamily(Description("Odd", 400, 0))->m_Name, "Tahoma");
}

TEST(FontFamilyDesc, InstalledDejaVuFamilies) {
    auto enumerator = CreateSystemFontEnumerator();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(*enumerator);
    CFontFamily* sans = desc.FindFontFamily("DejaVu Sans");
    if (!sans)
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // Strictly less, so the check covers duplicate names as well as the order.
    for (size_t i = 1; i < desc.Families().size(); ++i)
        EXPECT_LT(desc.Families()[i - 1]->m_Name, desc.Families()[i]->m_Name);
    CFontStyle* bold =
        CFontFamilyDesc::FindStyleForFont(sans, Description("DejaVu Sans", 700, 0), true);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->m_Name, "Bold");
    ASSERT_FALSE(bold->m_Faces.empty());
    const CFontFace& first = bold->m_Faces.front();
    EXPECT_EQ(first.CharSet(), DEFAULT_CHARSET);
    EXPECT_EQ(first.m_ScriptName, "Default charset");
    EXPECT_EQ(first.LogFont().lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_TRUE(first.m_HasRatio);
    EXPECT_GT(first.m_WidthRatio, 0.2);
    EXPECT_LT(first.m_WidthRatio, 1.0);
    bool cyrillic = false;
    for (const auto& f : bold->m_Faces)
        cyrillic = cyrillic || f.CharSet() == RUSSIAN_CHARSET;
    EXPECT_TRUE(cyrillic);
    if (CFontFamily* mono = desc.FindFontFamily("DejaVu Sans Mono")) {
        // A fixed-pitch face is reported as FF_MODERN whatever its OS/2 table says; see Report in
        // SystemFonts.cpp.
        EXPECT_EQ(mono->m_Styles.front()->m_Faces.front().LogFont().lfPitchAndFamily,
                  FIXED_PITCH | FF_MODERN);
    }
}

TEST(PrivateFontFiles, SystemAndUnknownFamiliesGiveNothing) {
    // Starts out filled, to show that the list is emptied even when the answer is false.
    std::vector<std::string> paths = {"left over"};
    EXPECT_FALSE(GetPrivateFontFiles(Description("DejaVu Sans", 400, 0), paths));
    EXPECT_TRUE(paths.empty());
    // The quotes must pass as plain characters of the name; the function adds the name as a string
    // value and parses no pattern text.
    EXPECT_FALSE(GetPrivateFontFiles(Description("No Such Family \"quoted\"", 400, 1), paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_FALSE(GetPrivateFontFiles(Description("", 400, 0), paths));
}

} // namespace
} // namespace qc::fonts
