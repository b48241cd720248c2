// A face installed in the user's font folder is found as a private file; the font is made by
// renaming the family of a DejaVu copy with fontTools, so the name table comes from an independent
// writer.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestEnvironment.h"
#include "base/fonts/PrivateFontFiles.h"

namespace qc::fonts {
namespace {

namespace fs = std::filesystem;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(PrivateFontFilesOracle, UserInstalledFaceIsPrivate) {
    // Debian's interpreter, which has python3-fonttools (another python3 may come first on PATH).
    QC_REQUIRE_TOOL("/usr/bin/python3");
    if (!fs::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    fs::path userFonts = test::TestRoot() / ".local" / "share" / "fonts";
    fs::create_directories(userFonts);
    fs::path font = userFonts / "QcTestFamily.ttf";
    const std::string script = "import sys\n"
                               "from fontTools.ttLib import TTFont\n"
                               "f = TTFont(sys.argv[1])\n"
                               "for r in f['name'].names:\n"
                               "    if r.nameID in (1, 16): r.string = 'QcTestFamily'\n"
                               "    if r.nameID in (4,): r.string = 'QcTestFamily'\n"
                               "    if r.nameID == 6: r.string = 'QcTestFamily'\n"
                               "f.save(sys.argv[2])\n";
    auto r = test::RunCommand({"/usr/bin/python3", "-c", script, kDejaVu, font.string()});
    if (r.exitCode != 0 && r.err.find("No module named") != std::string::npos)
        GTEST_SKIP() << "python3-fonttools";
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The test's fontconfig file names the system fonts only; add the user's folder as the desktop
    // does.
    const char* conf = std::getenv("FONTCONFIG_FILE");
    ASSERT_TRUE(conf);
    std::string text = test::ReadFileBytes(conf);
    size_t at = text.find("</fontconfig>");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "  <dir>" + userFonts.string() + "</dir>\n");
    test::WriteFileBytes(conf, text);
    ASSERT_TRUE(FcInitReinitialize());

    auto files = [](const char* face, LONG weight = FW_NORMAL, BYTE italic = 0) {
        LOGFONTW lf{};
        SetWideField(lf.lfFaceName, face);
        lf.lfWeight = weight;
        lf.lfItalic = italic;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::vector<std::string> paths;
        bool found = GetPrivateFontFiles(lf, paths);
        EXPECT_EQ(found, !paths.empty()) << face;
        return paths;
    };
    EXPECT_EQ(files("QcTestFamily"), std::vector<std::string>{font.string()});
    // Matched anyway in another case and style.
    EXPECT_EQ(files("qctestfamily", FW_BOLD, 1), std::vector<std::string>{font.string()});
    EXPECT_TRUE(files("DejaVu Sans").empty());
    EXPECT_TRUE(files("NoSuchFamily").empty());
}

} // namespace
} // namespace qc::fonts
