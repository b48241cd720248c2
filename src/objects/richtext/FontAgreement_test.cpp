// The text engine's fonts and the application's font list agree: the family the glyph engine
// resolves for a face name is the one the font list substitutes for it, and a font installed for
// the process after a first look-up is used by the next one.

#include <gtest/gtest.h>

#include "base/fonts/FontFamilyDesc.h"
#include "base/fonts/PrivateFontInstall.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/TextTestFonts.h"

namespace richtext {
namespace {

LOGFONTW Description(const char* face, LONG weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONTW lf{};
    lf.lfHeight = -32;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    SetWideField(lf.lfFaceName, face);
    return lf;
}

TEST(FontAgreement, ResolvedFamilyIsTheFontListsSubstitute) {
    if (text::test::TestFont("LiberationSans-Regular.ttf").empty())
        GTEST_SKIP() << "test fonts not installed";
    text::test::UseFontconfig(text::test::MetricAliasesConf());
    struct Case {
        const char* face;
        LONG weight;
        BYTE italic;
    };
    // clang-format off
    const Case cases[] = {
        {"Arial",            FW_NORMAL, 0},
        {"Arial",            FW_BOLD,   1},
        {"Times New Roman",  FW_NORMAL, 0},
        {"Courier New",      FW_BOLD,   0},
        {"Liberation Serif", FW_NORMAL, 1},
        {"Qc No Such Face",  FW_NORMAL, 0},
    };
    // clang-format on
    text::GlyphEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const LOGFONTW lf = Description(c.face, c.weight, c.italic);
        const qc::fonts::FontSubstitute substitute = qc::fonts::SystemFontSubstitute(lf);
        ASSERT_TRUE(engine.CreateFont(lf, text::kGlyphOutline));
        EXPECT_EQ(engine.CurrentFont()->match.family, substitute.family);
    }
}

TEST(FontAgreement, PrivateFontInstalledAfterAFirstLookUpIsUsed) {
    QC_REQUIRE_FONT(dejavu, "DejaVuSans.ttf");
    // A copy under a family name that is installed nowhere.
    const auto file = qc::test::TestRoot() / "project-fonts" / "QcPrivSans.ttf";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(text::test::CopyRenamedFont(dejavu, file, "DejaVu Sans", "QcPriv Sans"));
    const LOGFONTW lf = Description("QcPriv Sans");
    text::GlyphEngine engine;
    ASSERT_TRUE(engine.CreateFont(lf, text::kGlyphOutline));
    EXPECT_TRUE(engine.CurrentFont()->match.substitute);
    EXPECT_NE(engine.CurrentFont()->match.file, file.string());

    ASSERT_TRUE(qc::fonts::InstallPrivateFont(file.string()));
    ASSERT_TRUE(engine.CreateFont(lf, text::kGlyphOutline));
    EXPECT_EQ(engine.CurrentFont()->match.file, file.string());
    EXPECT_FALSE(engine.CurrentFont()->match.substitute);
    EXPECT_EQ(engine.CurrentFont()->match.family, "QcPriv Sans");
}

} // namespace
} // namespace richtext
