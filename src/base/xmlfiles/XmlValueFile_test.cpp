/*
 * Exercises CXmlValueFile, which keeps named values at backslash-separated element paths, and
 * LoadElementTexts, which fills a table of texts from such a file. The tests write real files
 * under the test root, because saving happens when a writing object is destroyed and can only be
 * checked from outside. Each round trip therefore closes the writer in an inner scope before a
 * second object or a plain byte read looks at the file. The read-mode test covers the opposite
 * promise, that setters change the values in memory and leave the file alone. Missing and
 * malformed files are expected to behave as empty documents.
 */
#include "base/xmlfiles/XmlValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {
std::string PathOf(const char* name) {
    return (qc::test::TestRoot() / name).string();
}

// Steps on by one character after a hit, so overlapping occurrences would count too; the tag texts
// searched for here cannot overlap.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}
} // namespace

TEST(XmlValueFile, WriteThenReadValues) {
    std::string file = PathOf("weblinks.xml");
    {
        // The inner scope matters: the destructor saves, so the file must not be read before the
        // closing brace.
        CXmlValueFile xml(file.c_str(), true);
        EXPECT_TRUE(xml.SetInt("WebTasks", "Count", 1));
        // The ampersand and angle brackets would break the markup if they were stored raw, so this
        // value tests escaping on the way out and in.
        EXPECT_TRUE(xml.SetString("WebTasks\\Task-0", "Url", "https://example.org/a?b=1&c=<2>"));
        // Needs more than 32 bits, so a value cut to a 32-bit integer anywhere on the way would
        // not compare equal below.
        EXPECT_TRUE(xml.SetInt64("WebTasks\\Task-0", "Size", 0x123456789ALL));
        EXPECT_TRUE(xml.SetString("WebTasks\\Task-0", "Empty", ""));
        EXPECT_TRUE(xml.SetInt("WebTasks", "Count", 2)); // a second set replaces the text
        EXPECT_FALSE(xml.SetInt("Other", "Count", 1));   // a second document element
        EXPECT_FALSE(xml.SetInt("WebTasks", "Not a name", 1));
        EXPECT_FALSE(xml.SetInt("WebTasks\\", "Count", 1)); // empty last path part
        EXPECT_FALSE(fs::exists(file));                     // saved when the object goes
    }
    std::string text = qc::test::ReadFileBytes(file);
    // One element each shows that the later sets went into the existing WebTasks and Count
    // elements, and that the refused sets left no second Count behind.
    EXPECT_EQ(Count(text, "<WebTasks>"), 1u) << text;
    EXPECT_EQ(Count(text, "<Count>"), 1u) << text;

    CXmlValueFile xml(file.c_str(), false);
    LONG count = -1;
    EXPECT_TRUE(xml.GetLong("WebTasks", "Count", &count));
    EXPECT_EQ(count, 2);
    std::string url;
    EXPECT_TRUE(xml.GetString("WebTasks\\Task-0", "Url", &url));
    EXPECT_EQ(url, "https://example.org/a?b=1&c=<2>");
    std::int64_t size = 0;
    EXPECT_TRUE(xml.GetInt64("WebTasks\\Task-0", "Size", &size));
    EXPECT_EQ(size, 0x123456789ALL);
    // Starts as a non-empty text, so the check shows that an empty element really overwrites the
    // caller's string.
    std::string empty = "x";
    EXPECT_TRUE(xml.GetString("WebTasks\\Task-0", "Empty", &empty));
    EXPECT_EQ(empty, "");
    // The return value tells whether the element exists, not whether it held a number: Url gives
    // true and leaves 7 in place, while the absent Task-1 gives false.
    LONG untouched = 7;
    EXPECT_TRUE(xml.GetLong("WebTasks\\Task-0", "Url", &untouched)); // present but not a number
    EXPECT_EQ(untouched, 7);
    EXPECT_FALSE(xml.GetLong("WebTasks\\Task-1", "Url", &untouched));
    EXPECT_FALSE(xml.GetLong("Missing", "Count", &untouched));
    EXPECT_FALSE(xml.GetLong("WebTasks\\", "Count", &untouched));
    EXPECT_TRUE(
        xml.GetLong("\\WebTasks", "Count", nullptr)); // empty parts before the last are skipped
}

// A file opened for reading is never written, whatever the setters did.
TEST(XmlValueFile, ReadModeNeverWrites) {
    std::string file = PathOf("values.xml");
    qc::test::WriteFileBytes(file, "<A><B><V>12abc</V></B></A>");
    // A modification time far in the past reveals a save even if it wrote the same bytes again,
    // which a comparison of contents alone would miss.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    {
        CXmlValueFile xml(file.c_str(), false);
        LONG v = 0;
        EXPECT_TRUE(xml.GetLong("A\\B", "V", &v));
        // Only the leading digits of "12abc" count, so trailing text does not make the number
        // unreadable.
        EXPECT_EQ(v, 12);
        // The setter succeeds and the next read sees 99, yet the checks after the scope still find
        // the old bytes and the old time.
        EXPECT_TRUE(xml.SetInt("A\\B", "V", 99));
        EXPECT_TRUE(xml.GetLong("A\\B", "V", &v));
        EXPECT_EQ(v, 99);
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(qc::test::ReadFileBytes(file), "<A><B><V>12abc</V></B></A>");

    // Not well formed, or missing: an empty document.
    for (const char* bad : {"<A><B><V>1</V></B>", "not xml", "<A><B><V>1</W></B></A>"}) {
        // The three inputs fail differently: a root element left open, no markup at all, and an
        // end tag that does not match its start tag.
        qc::test::WriteFileBytes(file, bad);
        CXmlValueFile xml(file.c_str(), false);
        EXPECT_FALSE(xml.GetLong("A\\B", "V", nullptr)) << bad;
    }
    CXmlValueFile missing(PathOf("missing.xml").c_str(), false);
    EXPECT_FALSE(missing.GetString("A", "B", nullptr));
    CXmlValueFile none(nullptr, true); // no path: nothing to save
    EXPECT_TRUE(none.SetInt("A", "B", 1));
}

TEST(XmlValueFile, ElementTexts) {
    std::string file = PathOf("texts.xml");
    // In a raw string literal the backslash sequences stay two characters each, so it is the
    // loader that must turn \s into a space and \n, \t and \r into control characters. The huge
    // Count with a handful of elements shows that the count is an upper limit for the index and
    // not a promise that the elements exist. Element-3 stands before Element-2 to show that file
    // order does not matter.
    qc::test::WriteFileBytes(file, R"(<Elements><CodePage>1251</CodePage><Count>2147483647</Count>
<Element-0><ID>5</ID><Text>first</Text><Description>d\spone</Description></Element-0>
<Element-1><ID>5</ID><Text>Line\nbreak\tand\rend</Text></Element-1>
<Element-3><ID>7</ID><Text>sparse</Text></Element-3>
<Element-03><ID>8</ID><Text>not an index</Text></Element-03>
<Element-2><ID>9</ID><Text></Text></Element-2>
</Elements>)");
    CElementTexts table;
    EXPECT_TRUE(LoadElementTexts(table, file.c_str()));
    EXPECT_EQ(table.m_CodePage, 1251);
    EXPECT_EQ(table.m_Texts.at(5), "Line\nbreak\tand\rend"); // the second element with id 5 wins
    EXPECT_EQ(table.m_Descriptions.at(5), "d one");
    EXPECT_EQ(table.m_Texts.at(7), "sparse");
    EXPECT_EQ(table.m_Texts.count(8), 0u);
    EXPECT_EQ(table.m_Texts.count(9), 0u); // empty texts are not stored

    // With a Count of 1 only index 0 is below the limit, so Element-1 is ignored although it is
    // complete. The absent CodePage gives the default 1252.
    qc::test::WriteFileBytes(
        file, "<Elements><Count>1</Count><Element-0><ID>1</ID><Text>a</Text></Element-0>"
              "<Element-1><ID>2</ID><Text>b</Text></Element-1></Elements>");
    CElementTexts limited;
    EXPECT_TRUE(LoadElementTexts(limited, file.c_str()));
    EXPECT_EQ(limited.m_CodePage, 1252);
    EXPECT_EQ(limited.m_Texts.size(), 1u); // only the elements below the count

    // A missing file still returns true; callers can tell it only by the empty table.
    CElementTexts fromMissing;
    EXPECT_TRUE(LoadElementTexts(fromMissing, PathOf("missing.xml").c_str()));
    EXPECT_TRUE(fromMissing.m_Texts.empty());
}
