/*
 * Checks the writer in two ways: against exact expected bytes, form by form, and by handing a
 * larger text to an independent parser and comparing what it reads. The first catches a changed
 * number format or escape, the second a text that is no longer JSON or has lost data.
 */
#include "ui/automation/JsonWriter.h"

#include <cmath>
#include <limits>
#include <string>

// gtest first: cpprestsdk's platform macros break its headers otherwise.
#include <gtest/gtest.h>

#include <cpprest/json.h>

namespace qc::ui {
namespace {

// The bytes of each form: the replies that scenarios compare byte for byte depend on them.
TEST(JsonWriter, WritesTheFormsTheRepliesUse) {
    // Gives each case a writer of its own, so no comma or nesting carries over from another.
    const auto one = [](auto&& write) {
        CJsonWriter w;
        write(w);
        return w.Take();
    };
    struct Case {
        std::string got, expected;
    };
    // clang-format off
    const Case cases[] = {
        {one([](CJsonWriter& w) { w.String("a\"b\\c\n\r\t\x01\x08\x1f/é"); }),
         "\"a\\\"b\\\\c\\n\\r\\u0009\\u0001\\u0008\\u001f/é\""},
        {one([](CJsonWriter& w) { w.Int(-7); }), "-7"},
        {one([](CJsonWriter& w) { w.Int(std::uint32_t(4294967295u)); }), "4294967295"},
        {one([](CJsonWriter& w) { w.Int(std::numeric_limits<long long>::min()); }), "-9223372036854775808"},
        {one([](CJsonWriter& w) { w.Double(29.97); }), "29.97"},
        {one([](CJsonWriter& w) { w.Double(0.1); }), "0.1"},
        {one([](CJsonWriter& w) { w.Double(1234567.0); }), "1.23457e+06"},
        {one([](CJsonWriter& w) { w.Double(2.5e-7); }), "2.5e-07"},
        {one([](CJsonWriter& w) { w.Double(std::nan("")); }), "null"},
        {one([](CJsonWriter& w) { w.Double(HUGE_VAL); }), "null"},
        {one([](CJsonWriter& w) { w.Fixed(1.5, 3); }), "1.500"},
        {one([](CJsonWriter& w) { w.Fixed(-2.0 / 3, 6); }), std::to_string(-2.0 / 3)},
        {one([](CJsonWriter& w) { w.Rect(RECT{-1, 2, 30, 40}); }), "[-1,2,30,40]"},
        {one([](CJsonWriter& w) { w.Object([] {}); }), "{}"},
        {one([](CJsonWriter& w) { w.Array([&] { w.Array([] {}).Object([] {}).Null(); }); }), "[[],{},null]"},
        {one([](CJsonWriter& w) {
             // Members and elements that follow a closed bracket matter here: each needs its comma
             // from the outer level's flag once the inner one is popped.
             w.BeginObject().Bool("z", true).Int("a", 1).Raw("r", "[1,2]").Array("l", [&] {
                 w.String("x").Raw("{\"k\":0}").Bool(false);
             }).Object("o", [&] { w.Null("n"); }).EndObject();
         }),
         "{\"z\":true,\"a\":1,\"r\":[1,2],\"l\":[\"x\",{\"k\":0},false],\"o\":{\"n\":null}}"},
        {AutomationOk(), "{\"ok\":true}"},
        {AutomationOk([](CJsonWriter& w) { w.Int("id", 3); }), "{\"ok\":true,\"id\":3}"},
        {AutomationError("no \"x\""), "{\"ok\":false,\"error\":\"no \\\"x\\\"\"}"},
        {JsonQuote("tab\there"), "\"tab\\u0009here\""},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// Another JSON reader takes what the writer wrote, every text and number as it was given.
TEST(JsonWriter, AnotherReaderReadsItBack) {
    std::string every;
    // Every ASCII character but NUL, so the escapes and the characters left as they are both get
    // read back.
    for (int c = 1; c < 128; ++c)
        every += char(c);
    // A two-byte and a three-byte UTF-8 sequence, which the writer copies byte by byte.
    every += "\xc3\xa9\xe2\x82\xac";
    CJsonWriter w;
    // The integer is 2^53 - 1, which a double still holds exactly, and 29.97 fits in the six
    // significant digits of "%g", so both can be compared without loss.
    w.BeginObject()
        .String("text", every)
        .Int("big", 9007199254740991LL)
        .Double("rate", 29.97)
        .Array("rects",
               [&] {
                   w.Rect(RECT{1, 2, 3, 4}).Rect(RECT{});
               })
        .EndObject();
    std::error_code error;
    // With an error code the parse reports bad text without throwing; the assertion then stops the
    // test before v is used.
    const web::json::value v = web::json::value::parse(w.Text(), error);
    ASSERT_FALSE(error) << w.Text();
    EXPECT_EQ(v.at("text").as_string(), every);
    EXPECT_EQ(v.at("big").as_number().to_int64(), 9007199254740991LL);
    EXPECT_DOUBLE_EQ(v.at("rate").as_double(), 29.97);
    EXPECT_EQ(v.at("rects").as_array().size(), 2u);
    EXPECT_EQ(v.at("rects").at(0).at(3).as_integer(), 4);
}

} // namespace
} // namespace qc::ui
