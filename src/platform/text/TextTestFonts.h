#pragma once
// Fonts for the text layer's tests: the packaged test faces by file name, a copy of a face under
// another family name (so it is installed nowhere), and switching fontconfig to another
// configuration file. Used only by tests.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestEnvironment.h"
#include "platform/text/FontResolver.h"

namespace text::test {

// The configured file of a packaged test face, or empty.
inline std::string TestFont(const std::string& fileName) {
    return FontResolver::FindFontFile(fileName);
}

#define QC_REQUIRE_FONT(var, fileName)                                                             \
    const std::string var = ::text::test::TestFont(fileName);                                      \
    if (var.empty())                                                                               \
    GTEST_SKIP() << "test font not installed: " << (fileName)

// Copies a font file, replacing every name-table occurrence of `from` by `to` (same length),
// both as single bytes and as UTF-16BE. Checksums are not updated; FreeType and fontconfig do not
// check them.
inline bool CopyRenamedFont(const std::string& source, const std::filesystem::path& target,
                            const std::string& from, const std::string& to) {
    if (from.size() != to.size())
        return false;
    std::string bytes = qc::test::ReadFileBytes(source);
    if (bytes.empty())
        return false;
    auto replaceAll = [&bytes](const std::string& a, const std::string& b) {
        for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size()))
            bytes.replace(at, a.size(), b);
    };
    std::string wideFrom, wideTo;
    for (size_t i = 0; i < from.size(); ++i) {
        wideFrom += '\0';
        wideFrom += from[i];
        wideTo += '\0';
        wideTo += to[i];
    }
    replaceAll(wideFrom, wideTo);
    replaceAll(from, to);
    qc::test::WriteFileBytes(target, bytes);
    return true;
}

// Points fontconfig at a configuration made of `body` (inside <fontconfig>) and reloads it.
inline void UseFontconfig(const std::string& body) {
    const std::filesystem::path conf = qc::test::TestRoot() / "fonts-alt.conf";
    qc::test::WriteFileBytes(conf, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                                   "\"fonts.dtd\">\n<fontconfig>\n" +
                                       body + "</fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    ASSERT_TRUE(FcInitReinitialize());
}

// The test configuration with fontconfig's metric aliases ("Arial" -> Liberation Sans, ...).
inline std::string MetricAliasesConf() {
    const char* conf = std::getenv("FONTCONFIG_FILE");
    std::string text = conf ? qc::test::ReadFileBytes(conf) : std::string();
    const size_t open = text.find("<fontconfig>");
    const size_t close = text.find("</fontconfig>");
    if (open == std::string::npos || close == std::string::npos)
        return {};
    std::string body = text.substr(open + 12, close - open - 12);
    return body + "  <include ignore_missing=\"yes\">/usr/share/fontconfig/conf.avail/"
                  "30-metric-aliases.conf</include>\n";
}

} // namespace text::test
