// The stored sections of the plain text object and the callout read by propsetdump.py (olefile and
// the property-set layout alone): every value at its default is written, in order and with its
// type, and a reloaded object saves the same sections.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "objects/text/TooltipObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// The same interpreter path serves the olefile probe and the dump script, so a passed probe also
// holds for the later Dump calls.
const char* const kPython = "/usr/bin/python3";

// Commits the root only after the object has written itself into the sub-storage "O". The checks
// are non-fatal, so the path is returned even when a step failed; Load and Dump take that path and
// look for the same "O".
std::string Save(CTextObject& o, const char* name) {
    const std::string file = (qc::test::TestRoot() / name).string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
    CStorageWriter sub = root.CreateStorage("O");
    EXPECT_TRUE(o.Save(sub, nullptr));
    EXPECT_TRUE(root.Commit());
    return file;
}

void Load(CTextObject& o, const std::string& file) {
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, nullptr));
}

// "NAME 0xTYPE" of each property line of the dump.
std::vector<std::string> Properties(const std::string& dump) {
    std::vector<std::string> names;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests only the start of the line, so this keeps the lines indented
        // by two spaces and skips the others.
        if (line.rfind("  ", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string id, name, type;
        // The leading id is read only to get past it, and whatever follows the type stays unread.
        // A line ending in "ObjectType 0x0003 13" therefore gives "ObjectType 0x0003", and the
        // lists compare names, types and order but not values.
        fields >> id >> name >> type;
        names.push_back(name + " " + type);
    }
    return names;
}

std::string Dump(const std::string& file, const char* fmtid) {
    const auto script = (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string();
    // The script's error output becomes the failure message. A failed run still returns what was
    // printed, so the comparisons in the test fail as well.
    const auto r = qc::test::RunCommand({kPython, script, file, fmtid, "O"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(TextObjectOracle, SectionsHoldEveryValueInOrder) {
    QC_REQUIRE_TOOL("python3");
    // An interpreter without the olefile module leads to a skip, not a failure.
    if (qc::test::RunCommand({kPython, "-c", "import olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-olefile not installed";
    const char* textId = "{4D63C018-B2AD-45DA-8D02-E71291E1F90C}";
    const char* calloutId = "{BBE43E2E-E255-4640-9ED0-D67B82F4125A}";
    CTooltipObject callout;
    // A new callout has type 13 nowhere by itself (it starts at 12), so a 13 found after the
    // reload must have travelled through the file.
    callout.SetCalloutType(13);
    const std::string file = Save(callout, "c.obj");
    const std::vector<std::string> text = Properties(Dump(file, textId));
    // In a property set 0x001F is a wide string, 0x0013 an unsigned and 0x0003 a signed 32-bit
    // integer. The key "Aligment" is compared letter by letter, so changing its spelling in the
    // object breaks this list.
    const std::vector<std::string> expected{"Text 0x001F",
                                            "TextColor 0x0013",
                                            "FillBackground 0x0003",
                                            "BackgroundColor 0x0013",
                                            "Mode 0x0003",
                                            "Aligment 0x0003",
                                            "Layout 0x0003",
                                            "RenderingHint 0x0003",
                                            "HotkeyPrefixMode 0x0003",
                                            "TrimmingMode 0x0003",
                                            "TextFlags 0x0003",
                                            "MarginTop 0x0003",
                                            "MarginLeft 0x0003",
                                            "MarginRight 0x0003",
                                            "MarginBottom 0x0003",
                                            "Charset 0x0003",
                                            "Height 0x0003",
                                            "Name 0x001F",
                                            "Orientation 0x0003",
                                            "Pitch 0x0003",
                                            "fsBold 0x0003",
                                            "fsItalic 0x0003",
                                            "fsUnderline 0x0003",
                                            "fsStrikeOut 0x0003"};
    EXPECT_EQ(text, expected);
    const std::vector<std::string> own = Properties(Dump(file, calloutId));
    const std::vector<std::string> expectedOwn{
        "ObjectType 0x0003",   "LineWidth 0x0003",  "RoundCX 0x0003",        "RoundCY 0x0003",
        "Transparency 0x0003", "ShapeColor 0x0013", "UseAntiAliasing 0x0003"};
    EXPECT_EQ(own, expectedOwn);

    CTooltipObject back;
    Load(back, file);
    const std::string again = Save(back, "d.obj");
    // Unlike the lists above, this compares the complete dumps, values included, between the first
    // file and the one saved from the reloaded object.
    EXPECT_EQ(Dump(again, textId), Dump(file, textId));
    EXPECT_EQ(Dump(again, calloutId), Dump(file, calloutId));
    // Equal dumps alone would also pass if both files held the same wrong type, so the value
    // itself is looked up once.
    EXPECT_NE(Dump(again, calloutId).find("ObjectType 0x0003 13"), std::string::npos);
}

} // namespace
