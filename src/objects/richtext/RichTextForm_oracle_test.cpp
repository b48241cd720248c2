// qctext's key and rich-text commands against richtext_form.py, a reader of the stored form
// written from its field table alone: random styled texts are written by `richtext --store` and
// decoded by both `richtext --dump` and the script.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "TestEnvironment.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// Runs the program under test with the given arguments. The vector is taken by value, so putting
// the program path in front leaves the caller's list unchanged.
qc::test::CommandResult Qctext(std::vector<std::string> args) {
    args.insert(args.begin(), QC_QCTEXT_PATH);
    return qc::test::RunCommand(args);
}

// Writes each code unit low byte first, so u'F' gives the bytes 46 00. Expected text can then be
// compared with the raw bytes of a form.
std::string Utf16Le(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

// Stores the fixture, then checks that the two readers agree; returns the form's bytes.
std::string StoreAndCompare(const std::string& name, const std::string& fixture,
                            std::vector<std::string> options = {}) {
    // The files carry the fixture's name, so two calls with one name overwrite each other's files.
    const auto dir = qc::test::TestRoot();
    const auto json = dir / (name + ".json"), form = dir / (name + ".form");
    qc::test::WriteFileBytes(json, fixture);
    std::vector<std::string> store{"richtext", "--store", json.string(), "--out", form.string()};
    // Extra options reach the store command only; both readers get nothing but the form itself.
    store.insert(store.end(), options.begin(), options.end());
    auto stored = Qctext(store);
    // EXPECT is used throughout because gtest's ASSERT macros need a function returning void;
    // after a failure the later steps still run.
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    auto ours = Qctext({"richtext", "--dump", form.string()});
    EXPECT_EQ(ours.exitCode, 0) << ours.err;
    auto theirs = qc::test::RunCommand({kPython, QC_RICHTEXT_FORM_PY, form.string()});
    EXPECT_EQ(theirs.exitCode, 0) << theirs.err;
    // The script compares files, so both outputs are saved before its --same mode is called.
    qc::test::WriteFileBytes(dir / (name + "-ours.json"), ours.out);
    qc::test::WriteFileBytes(dir / (name + "-theirs.json"), theirs.out);
    auto same = qc::test::RunCommand({kPython, QC_RICHTEXT_FORM_PY, "--same",
                                      (dir / (name + "-ours.json")).string(),
                                      (dir / (name + "-theirs.json")).string()});
    EXPECT_EQ(same.exitCode, 0) << name << ": " << same.err << "\n" << fixture;
    return qc::test::ReadFileBytes(form);
}

// Builds one JSON fixture from the generator. Each pick advances it, so adding or moving a draw
// changes every fixture made afterwards from the same seed.
std::string RandomFixture(std::mt19937& rng) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto word = [&rng] { return std::uniform_int_distribution<std::uint32_t>()(rng); };
    std::ostringstream j;
    const int fonts = pick(1, 4), paragraphs = pick(1, 3);
    // The last face holds a comma, which FontString also puts between its fields; a reader
    // splitting at every comma would cut that name.
    const char* faces[] = {"Sans", "DejaVu Serif", "Noto Sans Arabic", "Name,With Comma"};
    j << "{\"fonts\": [";
    for (int i = 0; i < fonts; ++i)
        j << (i ? "," : "") << "{\"height\": " << pick(-300, 300) << ", \"width\": " << pick(0, 40)
          << ", \"weight\": " << pick(0, 9) * 100 << ", \"italic\": " << pick(0, 1)
          << ", \"charSet\": " << pick(0, 255) << ", \"quality\": " << pick(0, 5)
          << ", \"face\": \"" << faces[pick(0, 3)] << "\"}";
    j << "], \"paragraphs\": [";
    // flowCode packs two values as lineMode * 100 + overflowMode, here 0 to 3 or 100 to 103.
    // Alignment starts at 1 because ParagraphValue treats 0 as a paragraph without values.
    for (int i = 0; i < paragraphs; ++i)
        j << (i ? "," : "") << "{\"leftIndent\": " << pick(-5, 50)
          << ", \"spaceBefore\": " << pick(0, 9) << ", \"rightIndent\": " << pick(0, 50)
          << ", \"spaceAfter\": " << pick(0, 9) << ", \"lineGap\": " << pick(0, 9)
          << ", \"flowCode\": " << pick(0, 1) * 100 + pick(0, 3)
          << ", \"firstLineIndent\": " << pick(-9, 9) << ", \"alignment\": " << pick(1, 7)
          << ", \"rightToLeft\": " << pick(0, 1) << "}";
    j << "], \"records\": [";
    const int length = pick(0, 30);
    // 1e30 and -1 lie outside kMinScale..kMaxScale, and NaN never compares equal, not even with
    // the same style repeated.
    const char* scales[] = {"1.0", "0.5", "2.25", "0.3333", "NaN", "1e30", "-1", "99.999"};
    // None of these codes is a form separator (2 to 8) or a surrogate, so SanitizeText would leave
    // them all as they are.
    const int codes[] = {'a', 'b', ' ', 9, 13, 0xE9, 0x5D0, 0x645, 0x915, 0x94D};
    std::string style;
    for (int i = 0; i < length; ++i) {
        // A style is kept until a one-in-four draw replaces it, so neighbouring records often
        // share one. The first record needs a style, hence the test for an empty string.
        if (style.empty() || pick(0, 3) == 0) {
            std::ostringstream s;
            s << "\"baseFont\": " << pick(0, fonts - 1)
              << ", \"paragraph\": " << pick(0, paragraphs - 1) << ", \"bold\": " << pick(0, 1)
              << ", \"italic\": " << pick(0, 1) << ", \"upperCase\": " << pick(0, 1)
              << ", \"lowerCase\": " << pick(0, 1) << ", \"textColor\": " << word()
              << ", \"backColor\": " << word() << ", \"letterSpacing\": " << pick(-3, 3)
              << ", \"baselineShift\": " << pick(-5, 5) << ", \"script\": " << pick(-1, 1)
              << ", \"heightScale\": " << scales[pick(0, 7)]
              << ", \"widthScale\": " << scales[pick(0, 7)] << ", \"outlineWidth\": " << pick(-3, 5)
              << ", \"outlineStyle\": " << word() << ", \"outlineColor\": " << word()
              << ", \"thicken\": " << pick(-2, 9) << ", \"skew\": " << pick(-50, 50);
            // About a third of the styles name a font besides baseFont; the others leave the field
            // out, so both cases get written.
            if (pick(0, 2) == 0)
                s << ", \"font\": " << pick(0, fonts - 1);
            style = s.str();
        }
        j << (i ? "," : "") << "{\"code\": " << codes[pick(0, 9)] << ", " << style << "}";
    }
    // The caret may fall up to two places outside the text on either side, also when there are no
    // records.
    j << "], \"caret\": " << pick(-2, length + 2) << ", \"verticalAlign\": " << pick(20, 22) << "}";
    return j.str();
}

TEST(RichTextFormOracle, KeysOfKnownStrings) {
    struct Case {
        const char* text;
        // Keys are in decimal. For "abc": 5381 * 33 + 97 = 177670, then 177670 * 33 + 98 =
        // 5863208, then 5863208 * 33 + 99 = 193485963. The two strings with slashes are a default
        // typeParagraph with and without its right-to-left value.
        const char* key;
    } cases[] = {{"abc", "193485963"},
                 {"0/0/0/0/0/2/0/1/0", "189151376"},
                 {"0/0/0/0/0/2/0/1", "3435358737"},
                 {"-48,0,0,0,400,0,0,0,1,0,0,0,0,Arial", "987179240"},
                 {"", "5381"}};
    for (const Case& c : cases) {
        auto r = Qctext({"key", c.text});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, std::string(c.key) + "\n") << c.text;
    }
    EXPECT_EQ(Qctext({"key"}).exitCode, 2);
}

TEST(RichTextFormOracle, RandomTextsDecodeAlike) {
    // The fixed seed lets a failing round be repeated. All rounds draw from this one generator, so
    // a round's fixture depends on those before it.
    std::mt19937 rng(20261218);
    for (int round = 0; round < 15; ++round)
        StoreAndCompare("random" + std::to_string(round), RandomFixture(rng));
    StoreAndCompare("combined", RandomFixture(rng), {"--combined"});
    StoreAndCompare("range", RandomFixture(rng), {"--range", "5,5"});
}

TEST(RichTextFormOracle, WrittenShape) {
    // The second "a" repeats the style of the first. The two "b" records look equal too, but their
    // NaN scales never agree, so only one repeat is expected.
    const std::string two =
        R"({"records": [{"char": "a"}, {"char": "a"}, {"char": "b", "heightScale": NaN},
                       {"char": "b", "heightScale": NaN}]})";
    const std::string form = StoreAndCompare("repeats", two);
    ASSERT_GE(form.size(), 8u);
    EXPECT_EQ(form.substr(0, 8), Utf16Le(u"F06\x0004"));
    size_t repeats = 0;
    // Steps by whole code units and counts those equal to 0x0002, low byte first.
    for (size_t i = 0; i + 1 < form.size(); i += 2)
        repeats += form[i] == 2 && form[i + 1] == 0;
    EXPECT_EQ(repeats, 1u);

    const std::string empty = StoreAndCompare("empty", R"({"caret": 0, "verticalAlign": 21})");
    // The literal is split because a \x escape takes every hex digit that follows: "\x00080" would
    // be the single unit 0x80. The pieces spell the caret 0 and the vertical alignment 21, each
    // after a 0x0008.
    EXPECT_NE(empty.find(Utf16Le(u"\x0008"
                                 u"0\x0008"
                                 u"21")),
              std::string::npos);
    // Reads the form that the "empty" call above left in the test directory, so it must come after
    // that call.
    const auto dumped =
        Qctext({"richtext", "--dump", (qc::test::TestRoot() / "empty.form").string()});
    EXPECT_NE(dumped.out.find("\"records\": []"), std::string::npos);
    EXPECT_NE(dumped.out.find("\"verticalAlign\": 21"), std::string::npos);
}

// Wrong usage and malformed JSON both exit with 2, while a form that cannot be opened exits with
// 1.
TEST(RichTextFormOracle, RefusesBadArguments) {
    EXPECT_EQ(Qctext({"richtext"}).exitCode, 2);
    EXPECT_EQ(Qctext({"richtext", "--store", "x.json"}).exitCode, 2);
    const auto bad = qc::test::TestRoot() / "bad.json";
    qc::test::WriteFileBytes(bad, "{\"records\": [");
    EXPECT_EQ(Qctext({"richtext", "--store", bad.string(), "--out", "/dev/null"}).exitCode, 2);
    EXPECT_EQ(Qctext({"richtext", "--dump", "/nonexistent/form"}).exitCode, 1);
}

} // namespace
