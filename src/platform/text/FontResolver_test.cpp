// Resolving descriptions to font files: fontconfig's choice for name, weight and slant, GDI's
// height rule, the 31-unit face name, the substitute logged once, broken files giving way to the
// next choice, refused heights and a configuration without fonts.

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "LogCapture.h"
#include "platform/text/FreeTypeFace.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/TextTestFonts.h"

namespace text {
namespace {

// The remaining fields are zero, so width and escapement stay neutral unless a test sets them. The
// default height is negative and so asks for an em of 48 pixels.
LOGFONTW Description(const char* face, LONG height = -48, LONG weight = 400, BYTE italic = 0) {
    LOGFONTW lf{};
    SetWideField(lf.lfFaceName, face);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    return lf;
}

std::string BaseName(const std::string& path) {
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole string is returned.
    return path.substr(path.rfind('/') + 1);
}

TEST(FontResolver, WeightAndItalicPickTheFaceOfTheFamily) {
    QC_REQUIRE_FONT(regular, "LiberationSans-Regular.ttf");
    struct Case {
        LONG weight;
        BYTE italic;
        const char* file;
    };
    // clang-format off
    const Case cases[] = {
        {400, 0, "LiberationSans-Regular.ttf"},
        {700, 0, "LiberationSans-Bold.ttf"},
        {400, 1, "LiberationSans-Italic.ttf"},
        {700, 1, "LiberationSans-BoldItalic.ttf"},
        {0,   0, "LiberationSans-Regular.ttf"},  // FW_DONTCARE
    };
    // clang-format on
    for (const Case& c : cases) {
        // The file name shows which face was picked, since all four share the family name checked
        // below. The row with weight 0 covers a pattern that carries no weight.
        auto m = FontResolver::Match(Description("Liberation Sans", -48, c.weight, c.italic));
        ASSERT_TRUE(m);
        EXPECT_EQ(BaseName(m->file), c.file) << c.weight << " " << int(c.italic);
        EXPECT_EQ(m->family, "Liberation Sans");
        EXPECT_FALSE(m->substitute);
    }
}

TEST(FontResolver, HeightRuleEmForNegativeCellForPositiveDefaultForZero) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    FreeTypeLibrary library;
    auto face = FreeTypeFace::Open(library, path, 0, nullptr);
    ASSERT_TRUE(face);
    const double em = face->UnitsPerEm(), cell = face->CellUnits();
    // The two unit counts are pinned first, because the expected sizes and the refused row below
    // depend on them.
    ASSERT_EQ(em, 2048);
    ASSERT_EQ(cell, 1854 + 434); // usWinAscent + usWinDescent
    struct Case {
        LONG height;
        double emPixels;
        double cellPixels;
    };
    // Each row gives the height and both sizes it must produce. For -48 the cell is 48 * 2288 /
    // 2048 = 53.625; for 0 the cell is the default 16 and the em about 14.32.
    const Case cases[] = {
        {-48, 48, 48 * cell / em},
        {48, 48 * em / cell, 48},
        {0, kDefaultCellHeight * em / cell, kDefaultCellHeight},
        {-15000, 15000, 15000 * cell / em}, // refused: the cell passes the maximum
        {-1, 1, cell / em},
    };
    for (const Case& c : cases) {
        auto size = FontResolver::Size(Description("Liberation Sans", c.height), *face);
        // The table marks a refusal by its own cell size: 15000 * 2288 / 2048 is about 16758,
        // above the limit of 15000.
        if (c.cellPixels > kMaxFontHeight) {
            EXPECT_FALSE(size) << c.height;
            continue;
        }
        ASSERT_TRUE(size) << c.height;
        EXPECT_NEAR(size->emPixels, c.emPixels, 1e-9) << c.height;
        EXPECT_NEAR(size->cellPixels, c.cellPixels, 1e-9) << c.height;
    }
    // These pass the limit by the given height alone. The last is the lowest LONG, whose magnitude
    // does not fit in a LONG.
    for (LONG h : {100000, -100000, 15001, -15001, LONG(-2147483647 - 1)})
        EXPECT_FALSE(FontResolver::Size(Description("Liberation Sans", h), *face)) << h;
}

TEST(FontResolver, WidthScalesByTheAverageCharacterWidthAndEscapementRotates) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    FreeTypeLibrary library;
    auto face = FreeTypeFace::Open(library, path, 0, nullptr);
    ASSERT_TRUE(face);
    LOGFONTW lf = Description("Liberation Sans", -48);
    // xAvgCharWidth 1187 of 2048 units: 27.82 pixels at an em of 48.
    lf.lfWidth = 55;
    lf.lfEscapement = 900;
    auto size = FontResolver::Size(lf, *face);
    ASSERT_TRUE(size);
    // 55 wanted pixels over an average of 27.82 give a scale of about 1.977. The em stays 48, as
    // the width changes just the horizontal scale.
    EXPECT_NEAR(size->scaleX, 55.0 / (1187 * 48.0 / 2048), 1e-9);
    EXPECT_DOUBLE_EQ(size->escapement, 90.0);
    lf.lfWidth = -55; // GDI takes the magnitude
    EXPECT_NEAR(FontResolver::Size(lf, *face)->scaleX, size->scaleX, 1e-12);
}

TEST(FontResolver, FaceNamesAreCutToThirtyOneUnits) {
    LOGFONTW lf{};
    // A full field without a terminator, as a stored record may carry it.
    for (auto& c : lf.lfFaceName)
        c = u'A';
    // The field has 32 units and all are filled, so the result stops at 31 by the bound and not at
    // a zero.
    EXPECT_EQ(FontResolver::FaceName(lf), std::string(31, 'A'));
    SetWideField(lf.lfFaceName, "Liberation Sans and a very long tail");
    // The expected text is exactly 31 characters; the space and "tail" after it are cut.
    EXPECT_EQ(FontResolver::FaceName(lf), "Liberation Sans and a very long");
    // The cut name is what fontconfig is asked: still resolves, as a substitute.
    auto m = FontResolver::Match(lf);
    // "Liberation Sans" is only the beginning of the cut name. Names are compared whole, so even a
    // match from that family counts as a substitute.
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->substitute);
}

TEST(FontResolver, UnknownFaceFallsBackAsFontconfigDoesAndIsLoggedOnce) {
    QC_REQUIRE_FONT(path, "DejaVuSans.ttf");
    qc::test::LogCapture log;
    FreeTypeLibrary library;
    // The record of names already logged lasts for the whole process, so this name must not be
    // resolved by an earlier test or the expected line would be missing.
    const LOGFONTW lf = Description("Qc No Such Face");
    auto first = FontResolver::Resolve(lf, library);
    auto second = FontResolver::Resolve(lf, library);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->instance.match.substitute);
    EXPECT_EQ(first->instance.match.file, second->instance.match.file);
    const std::string line = "Font \"Qc No Such Face\" is not installed; \"" +
                             first->instance.match.family + "\" stands in for it";
    // Two resolves and one line: the second call finds its key already recorded.
    EXPECT_EQ(log.Count(line), 1) << ::testing::PrintToString(log.Lines());
    // An installed name is no substitute and logs nothing.
    log.Clear();
    auto dejavu = FontResolver::Resolve(Description("DejaVu Sans"), library);
    ASSERT_TRUE(dejavu);
    EXPECT_FALSE(dejavu->instance.match.substitute);
    EXPECT_TRUE(log.Lines().empty());
}

// fontconfig must read each copy while it is intact; the damage comes afterwards. It then still
// offers the file as the best match, and the failure appears when FreeType opens it, which is the
// path through Fallbacks.
TEST(FontResolver, BrokenFontFilesGiveWayToTheNextChoiceWithOneLogLine) {
    QC_REQUIRE_FONT(dejavu, "DejaVuSans.ttf");
    struct Case {
        const char* family; // same length as "DejaVu Sans"
        const char* damage;
    };
    const Case cases[] = {{"QcTruncated", "truncated"}, {"QcCorrupted", "corrupt"}};
    for (const Case& c : cases) {
        const auto file = qc::test::TestRoot() / (std::string(c.family) + ".ttf");
        ASSERT_TRUE(test::CopyRenamedFont(dejavu, file, "DejaVu Sans", c.family));
        // Added to the current configuration of the process, the one that a null configuration
        // stands for in Match and Fallbacks too.
        ASSERT_TRUE(
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())));
        auto m = FontResolver::Match(Description(c.family));
        ASSERT_TRUE(m);
        ASSERT_EQ(m->file, file.string()) << "fontconfig knows the copy";
        // Damaged after fontconfig read it.
        std::string bytes = qc::test::ReadFileBytes(file);
        if (std::string(c.damage) == "truncated")
            bytes.resize(100);
        else
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = char(i * 7 + 3);
        qc::test::WriteFileBytes(file, bytes);

        qc::test::LogCapture log;
        FreeTypeLibrary library;
        std::string error;
        // The error text has to name the file, because Resolve puts this text into its warning and
        // the log check below looks for the path there.
        EXPECT_FALSE(FreeTypeFace::Open(library, file.string(), 0, &error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        // Resolved twice to show that the fallback works each time while the warning is written
        // once.
        for (int i = 0; i < 2; ++i) {
            auto resolved = FontResolver::Resolve(Description(c.family), library);
            ASSERT_TRUE(resolved) << c.damage;
            EXPECT_NE(resolved->instance.match.file, file.string());
            // The family was found under its asked name, so this flag comes from the failed open
            // and not from comparing names.
            EXPECT_TRUE(resolved->instance.match.substitute);
        }
        // One line in total also shows that the message about a font not being installed is not
        // added to the warning.
        EXPECT_EQ(log.Lines().size(), 1u) << ::testing::PrintToString(log.Lines());
        EXPECT_TRUE(log.Has(file.string())) << ::testing::PrintToString(log.Lines());
    }
}

TEST(FontResolver, OnlyRegularFilesOfBoundedSizeAreOpened) {
    FreeTypeLibrary library;
    const auto dir = qc::test::TestRoot() / "folder.ttf";
    std::filesystem::create_directories(dir);
    const auto fifo = qc::test::TestRoot() / "pipe.ttf";
    // Opening a pipe for reading normally waits for a writer, so this case also shows that the
    // open returns instead of hanging.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto empty = qc::test::TestRoot() / "empty.ttf";
    qc::test::WriteFileBytes(empty, "");
    // A folder, a pipe, an empty file and a missing one: each must fail and give a reason.
    for (const auto& p : {dir, fifo, empty, qc::test::TestRoot() / "missing.ttf"}) {
        std::string error;
        EXPECT_FALSE(FreeTypeFace::Open(library, p.string(), 0, &error)) << p;
        EXPECT_FALSE(error.empty()) << p;
    }
    // Required this late so that the checks above do not depend on an installed font.
    QC_REQUIRE_FONT(path, "DejaVuSans.ttf");
    // A good file with a face index past its end or below zero must be refused too. The null error
    // pointer is allowed.
    EXPECT_FALSE(FreeTypeFace::Open(library, path, 7, nullptr)) << "no such face in the file";
    EXPECT_FALSE(FreeTypeFace::Open(library, path, -1, nullptr));
}

// The configuration names a cache folder and no font folders, so fontconfig starts normally but
// has nothing to offer.
TEST(FontResolver, ConfigurationWithoutFontsResolvesNothingAndDrawsNothing) {
    test::UseFontconfig("  <cachedir>" + (qc::test::TestRoot() / "fc-empty").string() +
                        "</cachedir>\n");
    // The three lookups that ask fontconfig must each come back empty, not with an entry that
    // lacks a file.
    EXPECT_FALSE(FontResolver::Match(Description("DejaVu Sans")));
    EXPECT_TRUE(FontResolver::Fallbacks(Description("DejaVu Sans"), 4).empty());
    EXPECT_TRUE(FontResolver::FindFontFile("DejaVuSans.ttf").empty());
    GlyphEngine engine;
    // A failed CreateFont must leave the engine without a font, and the calls after it must return
    // empty results.
    EXPECT_FALSE(engine.CreateFont(Description("DejaVu Sans"), kGlyphAggGray8));
    EXPECT_FALSE(engine.HasFont());
    EXPECT_FALSE(engine.PrepareGlyph('A'));
    EXPECT_FALSE(engine.GetOutlineMetrics());
    EXPECT_EQ(engine.FontSignature(), std::string());
}

} // namespace
} // namespace text
