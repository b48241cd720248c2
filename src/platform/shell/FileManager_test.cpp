/*
 * Checks the percent-encoding against written-out URIs, and checks through a replacement call
 * which lists ShowItems passes on.
 */
#include "platform/shell/FileManager.h"

#include <gtest/gtest.h>

namespace qc::shell {
namespace {

TEST(FileManager, FileUrisEncodeEverythingButUnreservedCharactersAndSlashes) {
    struct Case {
        const char* path;
        const char* uri;
    };
    // clang-format off
    const Case cases[] = {
        {"/home/u/a.mp4",            "file:///home/u/a.mp4"},
        {"/home/u/my file.qcp",      "file:///home/u/my%20file.qcp"},
        {"/x/\"q\"'s&;$(rm).txt",    "file:///x/%22q%22%27s%26%3B%24%28rm%29.txt"},
        {"/x/100%/#?",               "file:///x/100%25/%23%3F"},
        {"/x/\xC3\xA9t\xC3\xA9",     "file:///x/%C3%A9t%C3%A9"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FileUri(c.path), c.uri) << c.path;
}

TEST(FileManager, ShowItemsGoesToTheCallAndRefusesAnEmptyList) {
    std::vector<std::string> seen;
    SetShowItemsCall([&](const std::vector<std::string>& uris) {
        seen = uris;
        return true;
    });
    // The replacement would return true, so a false here shows that the empty list was turned away
    // before reaching it.
    EXPECT_FALSE(ShowItems({}));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(ShowItems({"file:///a", "file:///b"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"file:///a", "file:///b"}));
    // The replacement lives in a process-wide static and refers to the local `seen`, so it has to
    // be removed before this test returns.
    SetShowItemsCall(nullptr);
}

} // namespace
} // namespace qc::shell
