#include "ui/automation/AutomationVerbs.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::ui {
namespace {

// Spaces and line breaks of a Markdown text as single spaces.
std::string Collapse(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!(space && !out.empty() && out.back() == ' '))
            out += space ? ' ' : c;
    }
    return out;
}

// The README's automation section names every request's form and reply as the table has them,
// and each form begins with its verb (so the parser's counts and the lists cannot part).
TEST(AutomationVerbs, ReadmeListsEveryRequestAndReply) {
    std::ifstream in(test::SourceDir() / "README.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::size_t at = readme.find("\n## Automation\n");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = readme.find("\n## ", at + 1);
    const std::string section = Collapse(readme.substr(at, end - at));
    for (const AutomationVerb& v : kAutomationVerbs) {
        EXPECT_NE(section.find("- `" + std::string(v.form) + "` — " + v.reply + "."),
                  std::string::npos)
            << v.verb;
        EXPECT_EQ(std::string(v.form).rfind(v.verb, 0), 0u) << v.form;
    }
}

} // namespace
} // namespace qc::ui
