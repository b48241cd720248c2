/*
 * Checks the prefix test, the full parse and the formatting of cloud paths against each other,
 * with a table of accepted and refused texts followed by round trips at the limits.
 */
#include "base/support/CloudPath.h"

#include <gtest/gtest.h>

namespace qc::cloud {
namespace {

const std::string P(kCloudPathPrefix);

TEST(CloudPathText, PrefixAndParseTests) {
    struct Case {
        const char* path;
        bool prefix, parsed;
    };
    const std::string upper = "\\\\.\\ZARNIK_CLOUD\\12\\a.txt";
    // These strings must outlive the table, which stores only their c_str pointers. The huge id
    // has 20 digits and exceeds even an unsigned 64-bit number, so the path keeps its prefix but
    // does not parse.
    const std::string a = P + "12\\a.txt", bare = P, abc = P + "abc\\a.txt",
                      noSlash = P + "12a.txt", lone = P + "12\\", negative = P + "-1\\x",
                      spaced = P + " 7\\x", huge = P + "99999999999999999999\\x";
    const Case table[] = {
        {upper.c_str(), true, true},     {a.c_str(), true, true},
        {bare.c_str(), true, false},     {abc.c_str(), true, false},
        {noSlash.c_str(), true, false},  {lone.c_str(), true, false},
        {negative.c_str(), true, true},  {spaced.c_str(), true, true},
        {huge.c_str(), true, false},     {"/home/u/a.vproj", false, false},
        {"\\\\.\\zarnik", false, false},
    };
    for (const Case& c : table) {
        EXPECT_EQ(IsCloudPath(c.path), c.prefix) << c.path;
        EXPECT_EQ(IsCloudPath(c.path, true), c.parsed) << c.path;
        EXPECT_EQ(ParseCloudPath(c.path).has_value(), c.parsed) << c.path;
    }
    EXPECT_FALSE(IsCloudPath(static_cast<const char*>(nullptr)));
}

TEST(CloudPathText, FormatAndParse) {
    for (const CloudPath& path : {CloudPath{42, "report.mp4"}, CloudPath{-1, "x"},
                                  CloudPath{0, std::string(255, 'n')}, CloudPath{7, "a\\b.txt"}}) {
        const std::string text = FormatCloudPath(path);
        EXPECT_EQ(ParseCloudPath(text), path) << text;
    }
    EXPECT_EQ(FormatCloudPath({-1, "x"}), P + "-1\\x");
    // Only the first backslash after the id separates; later ones belong to the name.
    EXPECT_EQ(ParseCloudPath(P + "7\\a\\b.txt"), (CloudPath{7, "a\\b.txt"}));
    EXPECT_FALSE(ParseCloudPath(P + "7\\" + std::string(256, 'n')));
    EXPECT_EQ(ParseCloudPath(P + "7\\name\nrest"), (CloudPath{7, "name"}));
    // The text is shorter than the prefix, so it must be refused before any character is compared.
    EXPECT_FALSE(ParseCloudPath("short"));
}

} // namespace
} // namespace qc::cloud
