// qctext and the text layer against independent tools, run under the test's FONTCONFIG_FILE:
// fc-match for font resolution (with fontconfig's metric aliases), fontTools' ttx for the OS/2,
// hhea, post and kern tables, python3-freetype for glyph pixels and hb-shape for cluster glyphs.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "TestEnvironment.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/TextTestFonts.h"

namespace {

// Runs the qctext program as a child process and compares what it prints and draws with the
// answers of other tools for the same fonts and texts. Fields and LineRanges pick values out of
// printed text, Ttx turns dumps of font tables into numbers, and ReadPgm loads pictures, so that
// both sides meet as plain values. Kerning is the exception: it calls GlyphEngine directly in the
// test's own process. Expected numbers for metrics, kerning and pixels come from the font at run
// time, not from constants kept here. Tests that use Python modules are skipped when these cannot
// be imported.
const char* const kPython = "/usr/bin/python3";

// Takes args by value, so putting the program's path in front leaves the caller's list as it was.
// The caller starts the list with the command's name.
qc::test::CommandResult Qctext(std::vector<std::string> args) {
    args.insert(args.begin(), QC_QCTEXT_PATH);
    return qc::test::RunCommand(args);
}

// "key: value" lines.
std::map<std::string, std::string> Fields(const std::string& out) {
    std::map<std::string, std::string> fields;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first ": " only, so a value may contain that sequence itself. Lines
        // without it are passed over, and a key printed twice keeps its last value. Callers look
        // fields up with operator[], where an absent one reads as an empty string; std::stod then
        // throws on it.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return fields;
}

bool HaveFontTools() {
    // Imports the very module that Ttx runs. Python ends with a nonzero status when an import
    // fails, so the exit code alone answers the question.
    return qc::test::RunCommand({kPython, "-c", "import fontTools.ttx"}).exitCode == 0;
}

// The values of ttx's dump of some tables, by element name ("usWinAscent" -> 1854); kern pairs
// as "l r" -> value.
struct TtxDump {
    // Keyed by element name without the table's name, so two tables that share an element name
    // share one entry.
    std::map<std::string, long> values;
    std::map<std::string, long> kern;
    // The position in this list is the glyph index, since the dump lists glyphs in index order.
    std::vector<std::string> glyphOrder;
};

TtxDump Ttx(const std::string& font, const std::vector<std::string>& tables) {
    // "-o -" sends the dump to standard output, where RunCommand collects it, and each "-t" limits
    // it to one more table.
    std::vector<std::string> argv{kPython, "-m", "fontTools.ttx", "-q", "-o", "-"};
    for (const auto& t : tables) {
        argv.push_back("-t");
        argv.push_back(t);
    }
    argv.push_back(font);
    auto r = qc::test::RunCommand(argv);
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void.
    // After a failure the dump is returned with whatever was parsed, and the callers' at() throws
    // for a value that is not there.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    TtxDump dump;
    // Each pattern works on a single line, as ttx writes one element per line. The closing quote
    // must follow the digits directly, so hexadecimal and fractional values such as "0x10" or
    // "1.0" are left out instead of being read in part. The patterns are static to be compiled
    // only once.
    static const std::regex value(R"re(<(\w+) value="(-?\d+)"/>)re");
    static const std::regex pair(R"re(<pair l="([^"]+)" r="([^"]+)" v="(-?\d+)"/>)re");
    static const std::regex glyph(R"re(<GlyphID id="\d+" name="([^"]+)"/>)re");
    std::istringstream in(r.out);
    std::string line;
    std::smatch m;
    // For a repeated element name emplace keeps the first value, while a repeated kern pair takes
    // the last one.
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, value))
            dump.values.emplace(m[1], std::stol(m[2]));
        else if (std::regex_search(line, m, pair))
            dump.kern[m[1].str() + " " + m[2].str()] = std::stol(m[3]);
        else if (std::regex_search(line, m, glyph))
            dump.glyphOrder.push_back(m[1]);
    }
    return dump;
}

TEST(QctextOracle, FontResolvePrintsTheFileFcMatchPrints) {
    QC_REQUIRE_TOOL("fc-match");
    QC_REQUIRE_FONT(liberation, "LiberationSans-Regular.ttf");
    // Comes before any child process is started: comparing file paths makes sense only when
    // fc-match and qctext look at the same font configuration.
    text::test::UseFontconfig(text::test::MetricAliasesConf());
    struct Case {
        std::vector<std::string> args;
        const char* pattern;
    };
    // Each pattern says in fontconfig's words what the options say in numbers: weight 700 is bold,
    // italic 1 is italic, and options left out are spelled regular and roman. The last face is not
    // installed, so there both sides have to agree on the fallback.
    const Case cases[] = {
        {{"--face", "Arial", "--height", "-48", "--weight", "700", "--italic", "1"},
         "Arial:bold:italic"},
        {{"--face", "Arial", "--height", "-48"}, "Arial:regular:roman"},
        {{"--face", "Times New Roman", "--weight", "700"}, "Times New Roman:bold:roman"},
        {{"--face", "Courier New", "--italic", "1"}, "Courier New:regular:italic"},
        {{"--face", "DejaVu Sans", "--weight", "700"}, "DejaVu Sans:bold:roman"},
        {{"--face", "Qc No Such Face"}, "Qc No Such Face:regular:roman"},
    };
    for (const Case& c : cases) {
        // The format has no line break, so the output is the bare path and can be compared with
        // the field, whose line break getline has removed.
        auto fc = qc::test::RunCommand({"fc-match", "-f", "%{file}", c.pattern});
        ASSERT_EQ(fc.exitCode, 0) << fc.err;
        std::vector<std::string> args{"font-resolve"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = Qctext(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Fields(r.out)["file"], fc.out) << c.pattern;
    }
    // Agreement with fc-match would also hold if both fell back to some unrelated font. This pins
    // the result to the bold italic of the metric-compatible family.
    auto arial = Qctext({"font-resolve", "--face", "Arial", "--weight", "700", "--italic", "1"});
    EXPECT_NE(Fields(arial.out)["file"].find("LiberationSans-BoldItalic.ttf"), std::string::npos);
    // The substitute is named in the log, once.
    auto unknown = Qctext({"font-resolve", "--face", "Qc No Such Face"});
    // Takes the fallback's name from the output, as it depends on the fonts installed.
    const std::string family = Fields(unknown.out)["family"];
    const std::string line = "Font \"Qc No Such Face\" is not installed; \"" + family + "\"";
    size_t count = 0;
    for (size_t at = unknown.err.find(line); at != std::string::npos;
         at = unknown.err.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << unknown.err;
}

TEST(QctextOracle, HeightRuleAndMetricsMatchTheFontTables) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    if (!HaveFontTools())
        GTEST_SKIP() << "python3-fonttools";
    TtxDump t = Ttx(path, {"head", "OS/2", "hhea", "post"});
    // The height rule in font units. A negative height is the em itself; a positive one is the
    // cell, the sum of the two usWin values. With 2048 units to the em and a cell of 2288, for
    // instance, height 48 gives an em of 48 * 2048 / 2288 = 42.97 pixels.
    const double upem = double(t.values.at("unitsPerEm"));
    const double cell = double(t.values.at("usWinAscent") + t.values.at("usWinDescent"));

    auto em = Qctext({"font-resolve", "--face", "Liberation Sans", "--height", "-48"});
    EXPECT_NEAR(std::stod(Fields(em.out)["em"]), 48.0, 1e-3);
    auto byCell = Qctext({"font-resolve", "--face", "Liberation Sans", "--height", "48"});
    EXPECT_NEAR(std::stod(Fields(byCell.out)["cell"]), 48.0, 1e-3);
    EXPECT_NEAR(std::stod(Fields(byCell.out)["em"]), 48.0 * upem / cell, 1e-3);

    auto r = Qctext({"metrics", "--font", "LiberationSans-Regular.ttf", "--height", "-48"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto m = Fields(r.out);
    const double s = 48.0 / upem;
    struct Row {
        const char* field;
        double units;
    };
    // Signs are compared as the tables store them: usWinDescent counts downwards as a positive
    // number, while sTypoDescender and underlinePosition are negative below the baseline.
    const Row rows[] = {
        {"tmAscent", double(t.values.at("usWinAscent"))},
        {"tmDescent", double(t.values.at("usWinDescent"))},
        {"otmAscent", double(t.values.at("sTypoAscender"))},
        {"otmDescent", double(t.values.at("sTypoDescender"))},
        {"otmsUnderscorePosition", double(t.values.at("underlinePosition"))},
        {"otmsUnderscoreSize", double(t.values.at("underlineThickness"))},
        {"otmsStrikeoutPosition", double(t.values.at("yStrikeoutPosition"))},
        {"otmsStrikeoutSize", double(t.values.at("yStrikeoutSize"))},
        {"tmAveCharWidth", double(t.values.at("xAvgCharWidth"))},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(m.count(row.field)) << row.field;
        // Half a pixel of tolerance admits values rounded to whole pixels: 1854 units at 2048 to
        // the em make 43.45 pixels, and a printed 43 passes.
        EXPECT_NEAR(std::stod(m[row.field]), row.units * s, 0.5) << row.field;
    }
}

// 8-bit PGM pictures as written by qctext and by the Python oracle.
std::vector<int> ReadPgm(const std::filesystem::path& p, int& w, int& h) {
    const std::string bytes = qc::test::ReadFileBytes(p);
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Takes the one whitespace byte that ends the header. Skipping whitespace with >> would also
    // swallow leading pixels whose value happens to be 10 or 32.
    in.get();
    std::vector<int> pixels;
    // An unexpected header yields an empty vector, which the caller's size check turns into a
    // failure.
    if (magic != "P5" || maxval != 255)
        return pixels;
    const size_t at = size_t(in.tellg());
    // Takes all remaining bytes without regard to w and h, so a file that is too long or too short
    // shows in the size. The cast keeps values above 127 from turning negative.
    for (size_t i = at; i < bytes.size(); ++i)
        pixels.push_back(static_cast<unsigned char>(bytes[i]));
    return pixels;
}

TEST(QctextOracle, GlyphPixelsMatchFreeTypesRasteriser) {
    QC_REQUIRE_FONT(path, "LiberationSans-Regular.ttf");
    if (qc::test::RunCommand({kPython, "-c", "import freetype"}).exitCode != 0 || !HaveFontTools())
        GTEST_SKIP() << "python3-freetype and python3-fonttools";
    // The same em as the height rule gives for a cell of 48 pixels, drawn unhinted with normal
    // anti-aliasing, the baseline origin at (20, 70) of a 128 x 128 picture.
    const char* script = R"py(
import sys, freetype
from fontTools.ttLib import TTFont
path, char, out = sys.argv[1], sys.argv[2], sys.argv[3]
face = freetype.Face(path)
os2 = TTFont(path)['OS/2']
em = 48.0 * face.units_per_EM / (os2.usWinAscent + os2.usWinDescent)
face.set_char_size(int(round(em * 64)), 0, 72, 72)
face.load_char(char, freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_RENDER)
g = face.glyph
b = g.bitmap
W = H = 128
pix = bytearray(W * H)
ox, oy = 20 + g.bitmap_left, 70 - g.bitmap_top
for y in range(b.rows):
    for x in range(b.width):
        X, Y = ox + x, oy + y
        if 0 <= X < W and 0 <= Y < H:
            pix[Y * W + X] = b.buffer[y * b.pitch + x]
with open(out, 'wb') as f:
    f.write(b'P5\n%d %d\n255\n' % (W, H) + bytes(pix))
)py";
    for (const char* c : {"g", "a", "Q"}) {
        const auto ours = qc::test::TestRoot() / (std::string(c) + "-ours.pgm");
        const auto theirs = qc::test::TestRoot() / (std::string(c) + "-ft.pgm");
        auto r = Qctext({"glyph", "--font", "LiberationSans-Regular.ttf", "--height", "48",
                         "--char", c, "--origin", "20,70", "--pgm", ours.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // After "-c" and the script, Python puts the remaining arguments into sys.argv from index
        // 1: font path, letter and output file.
        auto o = qc::test::RunCommand({kPython, "-c", script, path, c, theirs.string()});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        int w1, h1, w2, h2;
        auto a = ReadPgm(ours, w1, h1);
        auto b = ReadPgm(theirs, w2, h2);
        // Both sizes are settled before the loop, which indexes the two pictures with one counter.
        ASSERT_EQ(a.size(), size_t(128 * 128));
        ASSERT_EQ(b.size(), a.size());
        // Three measures, since none is enough alone: equal ink would not notice a shifted glyph.
        // The mean difference of 0.5 allows a sum of 8192 over the 16384 pixels, and the 98
        // percent allows 327 pixels to differ by more than 2. Empty background counts as close.
        double inkA = 0, inkB = 0, diff = 0;
        size_t close = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            inkA += a[i];
            inkB += b[i];
            diff += std::abs(a[i] - b[i]);
            close += std::abs(a[i] - b[i]) <= 2;
        }
        // An empty reference picture would make the ratio below a division by zero.
        ASSERT_GT(inkB, 0);
        EXPECT_NEAR(inkA / inkB, 1.0, 0.01) << c;
        EXPECT_LE(diff / double(a.size()), 0.5) << c;
        EXPECT_GE(double(close) / double(a.size()), 0.98) << c;
    }
}

TEST(QctextOracle, KerningIsTheKernTableScaledToTheHeight) {
    QC_REQUIRE_FONT(sans, "DejaVuSans.ttf");
    QC_REQUIRE_FONT(mono, "DejaVuSansMono.ttf");
    if (!HaveFontTools())
        GTEST_SKIP() << "python3-fonttools";
    TtxDump t = Ttx(sans, {"GlyphOrder", "head", "kern"});
    // Without pairs the loop below would pass having checked nothing. With at least 101 pairs,
    // every seventh leaves 15 or more.
    ASSERT_GT(t.kern.size(), 100u);
    // The kern dump names its glyphs while AddKerning takes indices; this map leads from one to
    // the other.
    std::map<std::string, unsigned> ids;
    for (size_t i = 0; i < t.glyphOrder.size(); ++i)
        ids[t.glyphOrder[i]] = unsigned(i);
    text::GlyphEngine engine;
    LOGFONTW lf{};
    // Negative, so 48 pixels is the em and the scale is simply 48 / unitsPerEm. At 2048 units a
    // pair of -100 moves by -2.34375 pixels.
    lf.lfHeight = -48;
    ASSERT_TRUE(engine.LoadFontFile(sans, 0, lf, text::kGlyphOutline));
    const double scale = 48.0 / double(t.values.at("unitsPerEm"));
    size_t checked = 0;
    for (const auto& [pair, value] : t.kern) {
        if (checked++ % 7 != 0) // every seventh pair keeps the test short
            continue;
        const size_t space = pair.find(' ');
        const unsigned l = ids.at(pair.substr(0, space)), r = ids.at(pair.substr(space + 1));
        double x = 0, y = 0;
        ASSERT_TRUE(engine.AddKerning(l, r, &x, &y));
        // The narrow tolerance demands an unrounded result; kerning rounded to whole pixels would
        // fail.
        EXPECT_NEAR(x, value * scale, 1e-9) << pair;
    }
    // Pairs the table does not list.
    for (const char* pair : {"a b", "o o", "H H", "one two"}) {
        // Passes over a pair that the installed font does list after all.
        if (t.kern.count(pair))
            continue;
        const std::string p(pair);
        const size_t space = p.find(' ');
        double x = 0, y = 0;
        engine.AddKerning(ids.at(p.substr(0, space)), ids.at(p.substr(space + 1)), &x, &y);
        EXPECT_EQ(x, 0) << pair;
    }
    // DejaVu Sans Mono has no 'kern' table (its pairs are in GPOS): nothing for any pair.
    ASSERT_TRUE(engine.LoadFontFile(mono, 0, lf, text::kGlyphOutline));
    // The steps of 13 and 17 sample the square of all pairs: 3000 glyphs would give 231 * 177 =
    // 40887 calls instead of nine million.
    TtxDump monoTables = Ttx(mono, {"GlyphOrder"});
    for (unsigned l = 0; l < monoTables.glyphOrder.size(); l += 13)
        for (unsigned r = 0; r < monoTables.glyphOrder.size(); r += 17) {
            double x = 0, y = 0;
            engine.AddKerning(l, r, &x, &y);
            ASSERT_EQ(x, 0) << l << " " << r;
        }
}

TEST(QctextOracle, ShapeClusterPrintsHbShapesGlyphs) {
    QC_REQUIRE_TOOL("hb-shape");
    QC_REQUIRE_FONT(deva, "Lohit-Devanagari.ttf");
    QC_REQUIRE_FONT(taml, "Lohit-Tamil.ttf");
    // One font in two forms: the file name for qctext to resolve, and the full path for hb-shape.
    struct Case {
        const char* font;
        const std::string* path;
        const char* text;
    };
    const Case cases[] = {
        {"Lohit-Devanagari.ttf", &deva, "क्षि"}, {"Lohit-Devanagari.ttf", &deva, "र्कि"},
        {"Lohit-Devanagari.ttf", &deva, "द्ध"},  {"Lohit-Tamil.ttf", &taml, "கொ"},
        {"Lohit-Tamil.ttf", &taml, "க்ஷ"},
    };
    for (const Case& c : cases) {
        // The three switches strip names, positions and clusters, so every run of digits left in
        // the output is a glyph index.
        auto hb = qc::test::RunCommand(
            {"hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters", *c.path, c.text});
        ASSERT_EQ(hb.exitCode, 0) << hb.err;
        // "[707|520]" -> "0x202c3 0x20208"
        std::string expected;
        std::regex number(R"(\d+)");
        for (auto it = std::sregex_iterator(hb.out.begin(), hb.out.end(), number);
             it != std::sregex_iterator(); ++it) {
            char buf[24];
            std::snprintf(buf, sizeof buf, "0x%x", 0x20000u + unsigned(std::stoul(it->str())));
            expected += (expected.empty() ? "" : " ") + std::string(buf);
        }
        auto r = Qctext({"shape-cluster", "--font", c.font, "--text", c.text});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Compares the whole output, so the order of the glyphs counts as well as their choice.
        EXPECT_EQ(r.out, expected + "\n") << c.text;
    }
}

} // namespace

namespace {

// The (start, length) pairs of the "lines" of JSON text, in order.
std::vector<std::pair<int, int>> LineRanges(const std::string& json, const char* startKey,
                                            const char* lengthKey) {
    std::vector<std::pair<int, int>> ranges;
    // Finds the start key, then the nearest length key after it. Since [^}] cannot step over a
    // closing brace, both belong to the same object: {"start": 4, "length": 9} gives (4, 9). The
    // start key has to be written first. The quotes around the key keep "start" from matching
    // "start-index".
    const std::regex pattern(std::string("\"") + startKey + "\"\\s*:\\s*(\\d+)[^}]*?\"" +
                             lengthKey + "\"\\s*:\\s*(\\d+)");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern);
         it != std::sregex_iterator(); ++it)
        ranges.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    return ranges;
}

} // namespace

// Words are never wider than the box here: a longer word is broken between characters (as the
// plain text objects break it), where pango-view's word wrapping lets it overflow.
TEST(QctextOracle, StringWrapsWherePangoViewWraps) {
    QC_REQUIRE_TOOL("pango-view");
    QC_REQUIRE_FONT(dejavu, "DejaVuSans.ttf");
    const std::string paragraphs[] = {
        "The quick brown fox jumps over the lazy dog, then rests a while by the river bank.",
        "Short words a b c d e f g h i j k l m n o p q r s t u v w x y z and one longer ending",
        "Mixed sizes of words: national, of, a, characteristic, long text, and more"};
    for (const std::string& paragraph : paragraphs) {
        // Height -20 here and size 20 with --pixels there both ask for an em of 20 pixels, and
        // both sides wrap at 200. The box is 2000 high to leave room for every line.
        const auto ours = Qctext({"string", "--font", "DejaVu Sans", "--height", "-20", "--box",
                                  "200x2000", "--text", paragraph, "--out",
                                  (qc::test::TestRoot() / "s.png").string(), "--dump-layout"});
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        const auto serialized = qc::test::TestRoot() / "pv.json";
        const auto theirs = qc::test::RunCommand(
            {"pango-view", "-q", "--pixels", "--width=200", "--wrap=word", "--font=DejaVu Sans 20",
             "--text", paragraph, "--serialize-to=" + serialized.string(), "-o",
             (qc::test::TestRoot() / "pv.png").string()});
        ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
        const auto expected =
            LineRanges(qc::test::ReadFileBytes(serialized), "start-index", "length");
        const auto got = LineRanges(ours.out, "start", "length");
        // Two empty lists would compare equal, so the reference has to show at least one wrap
        // first.
        ASSERT_GT(expected.size(), 1u) << paragraph;
        // The paragraphs are plain ASCII, so offsets in bytes and in characters are the same
        // numbers.
        EXPECT_EQ(got, expected) << paragraph;
    }
}
