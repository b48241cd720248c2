#include "platform/win/Text.h"

#include <gtest/gtest.h>

using namespace qc::text;

TEST(Text, Utf16RoundTripsAndCountsUnits) {
    std::string s = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC"; // "Aé€🎬"
    std::u16string w = Utf8ToUtf16(s);
    EXPECT_EQ(w.size(), 5u); // the clapper board is a surrogate pair
    EXPECT_EQ(Utf16Length(s), 5u);
    EXPECT_EQ(Utf16ToUtf8(w), s);
    EXPECT_EQ(Utf16LeBytesToUtf8(Utf8ToUtf16LeBytes(s)), s);
    EXPECT_EQ(Utf8ToUtf16LeBytes("Ab"), std::string("A\0b\0", 4));
}

TEST(Text, BrokenInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD})); // overlong '/'
    EXPECT_EQ(Utf8ToUtf16("a\xE2\x82"), (std::u16string{u'a', 0xFFFD, 0xFFFD}));
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx"); // lone surrogate
    EXPECT_FALSE(IsValidUtf8("\xFF"));
    EXPECT_TRUE(IsValidUtf8("\xD0\x9F\xD1\x80\xD0\xB8"));
}

TEST(Text, CaseInsensitiveComparisonCoversNonLatinLetters) {
    EXPECT_EQ(CompareNoCase("Recent File List", "RECENT file list"), 0);
    EXPECT_EQ(CompareNoCase("\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"),
              0); // "при" / "ПРИ"
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(ToUpper("stra\xC3\x9f"
                      "e"),
              "STRA\xC3\x9f"
              "E"); // simple mapping keeps ß
}

TEST(Text, CodePages) {
    EXPECT_EQ(CodePageToUtf8("caf\xE9 \x80", 1252), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(Utf8ToCodePage("\xE2\x82\xAC", 1252), "\x80");
    EXPECT_EQ(CodePageToUtf8("\xCF\xF0\xE8", 1251), "\xD0\x9F\xD1\x80\xD0\xB8");
    EXPECT_FALSE(CodePageToUtf8("x", 99999));
    EXPECT_FALSE(CodePageToUtf8("\xFF", 65001));
}

// "Auto" takes a text without a mark as UTF-8 when its bytes are UTF-8 beyond ASCII (a subtitle
// file most tools write), never plain ASCII or Latin bytes that are not UTF-8.
TEST(Text, DetectTextCodePage) {
    const struct {
        std::string bytes;
        unsigned page;
    } cases[] = {
        {"\xFF\xFE"
         "A",
         1252}, // odd: not UTF-16
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         1200},
        {"\xEF\xBB\xBF"
         "A",
         65001},
        {"\xC3\x9Cmlaut \xC3\xBCnd \xC3\x9F", 65001},
        {"plain ASCII", 1252},
        {"\xDCmlaut", 1252},    // Latin-1 bytes
        {"\xC3\x9C\xFF", 1252}, // UTF-8, then a byte UTF-8 never has
        {"", 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectTextCodePage(c.bytes, 1252), c.page) << c.bytes;
}

TEST(Text, FormatGrowsPastItsBuffer) {
    EXPECT_EQ(Format("Init IOCore = 0x%.8X", 0x80040154u), "Init IOCore = 0x80040154");
    std::string big(5000, 'q');
    EXPECT_EQ(Format("%s!", big.c_str()).size(), 5001u);
    EXPECT_EQ(Trim("  a b \r\n"), "a b");
}

TEST(Text, XmlEscapingForms) {
    const std::string text = "a&b<c>d\"e'f\tg\nh\ri\xC3\xA9";
    EXPECT_EQ(EscapeXml(text), "a&amp;b&lt;c&gt;d&quot;e&apos;f\tg\nh\ri\xC3\xA9");
    EXPECT_EQ(EscapeXml(text, {.numeric = true}),
              "a&#38;b&#60;c&#62;d&#34;e&#39;f\tg\nh\ri\xC3\xA9");
    EXPECT_EQ(EscapeXml(text, {.apostrophe = false, .controls = true}),
              "a&amp;b&lt;c&gt;d&quot;e'f&#9;g&#10;h&#13;i\xC3\xA9");
    EXPECT_EQ(EscapeXml(""), "");
}
