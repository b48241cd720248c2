// Names that are not installed resolve as fontconfig substitutes them: the family fc-match gives
// for the name, weight and slant (the test's fontconfig file lists the system fonts and no
// aliases), and a metric-compatible stand-in that the configuration binds to the name even where a
// family of the same pitch and family byte exists.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/fonts/FontFamilyDesc.h"

namespace qc::fonts {
namespace {

LOGFONTW Description(const char* face, LONG weight, BYTE italic, BYTE pitchAndFamily = 0) {
    LOGFONTW lf{};
    SetWideField(lf.lfFaceName, face);
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfPitchAndFamily = pitchAndFamily;
    lf.lfCharSet = DEFAULT_CHARSET;
    return lf;
}

std::string FcMatchFamily(const std::string& pattern) {
    auto r = test::RunCommand({"fc-match", "-f", "%{family[0]}", pattern});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

CFontFamily* Resolve(const CFontFamilyDesc& desc, const LOGFONTW& lf, FontResolution& how) {
    CFontFamily* f = desc.ResolveFontFamily(lf, &how);
    EXPECT_TRUE(f) << GetWideField(lf.lfFaceName);
    return f;
}

TEST(FontFamilyDescOracle, UninstalledNamesResolveAsFcMatchSubstitutesThem) {
    QC_REQUIRE_TOOL("fc-match");
    auto enumerator = CreateSystemFontEnumerator();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(*enumerator);
    if (!desc.FindFontFamily("DejaVu Serif"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    struct Case {
        const char* face;
        LONG weight;
        BYTE italic;
        const char* pattern;
    };
    const Case cases[] = {
        {"Arial", 400, 0, "Arial:weight=regular:slant=roman"},
        {"Times New Roman", 700, 0, "Times New Roman:weight=bold:slant=roman"},
        {"Qc No Such Face", 400, 1, "Qc No Such Face:weight=regular:slant=italic"},
    };
    for (const auto& c : cases) {
        FontResolution how;
        CFontFamily* f = Resolve(desc, Description(c.face, c.weight, c.italic), how);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->m_Name, FcMatchFamily(c.pattern)) << c.face;
        EXPECT_EQ(how, FontResolution::BySubstitute) << c.face;
    }

    // A metric-compatible stand-in bound to "Times New Roman" (a serif family here, so that it
    // differs from the first sans-serif family that the pitch and family rule would give).
    const char* conf = std::getenv("FONTCONFIG_FILE");
    ASSERT_TRUE(conf);
    std::string text = test::ReadFileBytes(conf);
    const size_t at = text.find("</fontconfig>");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "  <alias binding=\"same\"><family>Times New Roman</family>"
                    "<accept><family>DejaVu Serif</family></accept></alias>\n");
    test::WriteFileBytes(conf, text);
    ASSERT_TRUE(FcInitReinitialize());
    ASSERT_EQ(FcMatchFamily("Times New Roman:weight=bold"), "DejaVu Serif");
    FontResolution how;
    const BYTE swiss = VARIABLE_PITCH | FF_SWISS;
    CFontFamily* f = Resolve(desc, Description("Times New Roman", 700, 0, swiss), how);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_Name, "DejaVu Serif");
    EXPECT_EQ(how, FontResolution::BySameMetrics);
    // Without such a binding the pitch and family rule stands.
    f = Resolve(desc, Description("Qc No Such Face", 400, 0, swiss), how);
    ASSERT_TRUE(f);
    EXPECT_EQ(how, FontResolution::ByPitchAndFamily);
}

} // namespace
} // namespace qc::fonts
