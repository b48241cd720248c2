// The JSON reader of scene descriptions.
#include "DescriptionJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using qc::timeline::DescriptionJson;

// The text starts with a space and ends with a newline, so blanks around the one value must be
// accepted. The null second argument means that a caller who needs no reason may leave it out.
TEST(DescriptionJson, ReadsEveryKindInPlace) {
    const auto v = DescriptionJson::Parse(
        " {\"a\": [1, -2.5e2, 0.125, true, false, null, \"x\"], \"o\": {\"k\": {}}, \"e\": []}\n",
        nullptr);
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->is_object());
    ASSERT_EQ(v->size(), 3u);
    // Fields keep the order of the text, so an index finds the same value as its name does.
    EXPECT_EQ(v->at(0).key(), "a");
    EXPECT_EQ(v->at(1).key(), "o");
    EXPECT_EQ(v->at(2).key(), "e");
    // This points into the tree held by v and is good only as long as v is.
    const DescriptionJson* a = v->Find("a");
    ASSERT_TRUE(a && a->is_array());
    ASSERT_EQ(a->size(), 7u);
    // Exact comparison is right here: 1, -2.5e2 = -250 and 0.125 all have an exact double.
    EXPECT_EQ(a->at(0).as_double(), 1);
    EXPECT_EQ(a->at(1).as_double(), -250);
    EXPECT_EQ(a->at(2).as_double(), 0.125);
    EXPECT_TRUE(a->at(3).is_bool() && a->at(3).as_bool());
    EXPECT_TRUE(a->at(4).is_bool() && !a->at(4).as_bool());
    EXPECT_TRUE(a->at(5).is_null());
    EXPECT_EQ(a->at(6).as_string(), "x");
    ASSERT_TRUE(v->Find("o") && v->Find("o")->Find("k"));
    EXPECT_TRUE(v->Find("o")->Find("k")->is_object());
    EXPECT_TRUE(v->Find("e")->is_array() && v->Find("e")->size() == 0);
    EXPECT_EQ(v->Find("missing"), nullptr);
    EXPECT_EQ(a->Find("a"), nullptr); // an array has no fields
}

TEST(DescriptionJson, DecodesEscapesToUtf8) {
    struct Case {
        const char* json;
        std::string text;
    } cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83c\udfac")", "\xF0\x9F\x8E\xAC"}, // a pair of surrogates: one character
        {R"("\ud83c x")", "\xEF\xBF\xBD x"},       // a lone surrogate: the replacement
        {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},        // UTF-8 as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        const auto v = DescriptionJson::Parse(c.json, &error);
        ASSERT_TRUE(v) << error;
        EXPECT_EQ(v->as_string(), c.text);
    }
}

// Lines and columns count from 1, and the column starts again after a newline: in the second line
// of the third case, a blank and "b" with its quotes fill columns 2 to 4, a blank column 5, and
// the 2 found instead of a colon is column 6. Text that breaks off is reported one past its end,
// so the five characters of "[1, 2" give column 6.
TEST(DescriptionJson, NamesWhereTheTextIsNotJson) {
    struct Case {
        std::string json;
        const char* where;
    } cases[] = {
        {"", "line 1, column 1"},
        {"not json", "line 1, column 1"},
        {"{\"a\": 1,\n \"b\" 2}", "line 2, column 6"},
        {"[1, 2", "line 1, column 6"},
        {"[1 2]", "line 1, column 4"},
        {"{\"a\": 1} x", "line 1, column 10"},
        {"\"open", "line 1, column 6"},
        {"\"a\x01\"", "line 1, column 3"},
        {R"("\x")", "line 1, column 3"},
        {R"("\u12")", "line 1, column 4"},
        {"-", "line 1, column 2"},
        {"1.", "line 1, column 3"},
        {"1e+", "line 1, column 4"},
        {"{1: 2}", "line 1, column 2"},
        {"tru", "line 1, column 1"},
        {std::string(DescriptionJson::kMaxDepth + 1, '['), "nested too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(DescriptionJson::Parse(c.json, &error));
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
    // As deep as allowed is read.
    const std::string deep =
        std::string(DescriptionJson::kMaxDepth, '[') + std::string(DescriptionJson::kMaxDepth, ']');
    // 256 open arrays pass, while the last case above fails with 257.
    EXPECT_TRUE(DescriptionJson::Parse(deep, nullptr));
}

// A number too large for a double becomes an infinity of its sign and one too small becomes 0,
// with no parse error. 2147483648 is one more than a 32-bit int holds and must come back
// unchanged.
TEST(DescriptionJson, NumbersOutOfRangeSaturate) {
    const auto v = DescriptionJson::Parse("[1e400, -1e400, 1e-400, 2147483648]", nullptr);
    ASSERT_TRUE(v);
    EXPECT_TRUE(std::isinf(v->at(0).as_double()) && v->at(0).as_double() > 0);
    EXPECT_TRUE(std::isinf(v->at(1).as_double()) && v->at(1).as_double() < 0);
    EXPECT_EQ(v->at(2).as_double(), 0);
    EXPECT_EQ(v->at(3).as_double(), 2147483648.0);
}
