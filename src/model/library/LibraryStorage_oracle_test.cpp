// The stored library read back by independent tools: olefile for the tree, the property-set
// decoder written from the format's layout for the section, fc-match and cmp for packed fonts.
#include <fontconfig/fontconfig.h>

#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "model/library/LibraryStorage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::test::RunCommand;
using qc::test::TestRoot;

const char* const kPython = "/usr/bin/python3";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Prints the root's storages and streams, one name a line, in the file's order of names.
const char* const kTree = "import sys, olefile\n"
                          "f = olefile.OleFileIO(sys.argv[1])\n"
                          "for e in sorted(f.listdir(streams=True, storages=True)):\n"
                          "    if len(e) == 1 or e[0].startswith('Object'):\n"
                          "        print('/'.join(e))\n";

// Writes one stream of the file to a path.
const char* const kExtract = "import sys, olefile\n"
                             "f = olefile.OleFileIO(sys.argv[1])\n"
                             "open(sys.argv[3], 'wb').write(f.openstream(sys.argv[2]).read())\n";

// Each test gets its own empty library. The library holds the address of project, so project is
// declared before it and destroyed after it.
class LibraryStorageOracle : public ::testing::Test {
protected:
    void SetUp() override { UseTestDataFolder(); }
    // Saves to a file under the test root and returns its path. The options are copied because
    // SaveLibrary takes them by non-const reference. The empty project path keeps the proxy step
    // out, and the file must be committed before outside tools read it.
    std::string Save(const qc::library::LibrarySaveOptions& options, const std::string& name) {
        const std::string path = (TestRoot() / name).string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        auto context = options;
        EXPECT_TRUE(library->SaveLibrary({}, root, context, nullptr, true));
        root.Commit();
        return path;
    }
    std::string Section(const std::string& path) {
        auto dump =
            RunCommand({kPython, (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                        path, "{759A78FA-EE9B-42F8-98CA-1ABDF4A3CF0C}"});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        // When the dump has no section, find returns npos and min turns that into the size, so
        // substr gives an empty text instead of throwing. A 40-character dump without the word
        // yields substr(40), which is empty.
        return dump.out.substr(std::min(dump.out.size(), dump.out.find("section")));
    }
    TestKinds kinds;
    CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

// The LUT is inserted first but must be saved last: objects are numbered by category, so type 0
// takes Object0 and Object1 and type 5 takes Object2.
TEST_F(LibraryStorageOracle, LayoutOfTwoImagesAndALut) {
    QC_REQUIRE_TOOL(kPython);
    for (auto [type, name] : {std::pair(5, "look.cube"), {0, "a.png"}, {0, "b.png"}}) {
        auto r = TestKindRef::Adopt(new CTestKind(library, type));
        ASSERT_TRUE(r->LoadFromFile(WriteFile(TestRoot() / "media" / name, name)));
        library->InsertResource(r);
        // Moves the library's ids away from the positions. The section must still list 0, 1 and 2,
        // which shows that the stored values are save numbers and not these ids.
        r->m_nObjectID += 10;
    }
    const std::string plain = Save({}, "plain.vproj");
    auto tree = RunCommand({kPython, "-c", kTree, plain});
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    // The second name begins with the first plus a slash, so this also checks that the sub-storage
    // has something in it.
    EXPECT_NE(tree.out.find("Object0\nObject0/"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("Object1\nObject1/"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("Object2\nObject2/"), std::string::npos) << tree.out;
    EXPECT_EQ(tree.out.find("Object3"), std::string::npos) << tree.out;
    EXPECT_EQ(tree.out.find("Font_"), std::string::npos) << tree.out;
    const std::string section = Section(plain);
    // Type 0x0003 is a 32-bit integer (VT_I4). Named properties start at 2 because ids 0 and 1 are
    // reserved in a property set for the dictionary and the code page. The whole text is compared,
    // so a stray PackedLibrary value in an unpacked save would fail here.
    EXPECT_EQ(section, "section {759A78FA-EE9B-42F8-98CA-1ABDF4A3CF0C} codepage 1200\n"
                       "  2 ObjectID0 0x0003 0\n"
                       "  3 ObjectID1 0x0003 1\n"
                       "  4 ObjectID2 0x0003 2\n"
                       "  5 ObjectsCount 0x0003 3\n");

    // The LUT is the last sub-storage.
    const std::string lutSection = (TestRoot() / "lut.vproj").string();
    {
        // The dump tool is given a file and a section id, so the LUT's record is copied to the
        // root of a file of its own. The block closes both storages before the tool runs.
        CStorageReader in = CStorageReader::OpenFileStorage(plain, false);
        StoredElement copy;
        ASSERT_TRUE(CopyStoredTree(in.OpenStorage("Object2").GetStorage().get(), copy));
        CStorageWriter out = CStorageWriter::CreateFileStorage(lutSection, false, false);
        ASSERT_TRUE(WriteStoredTree(out.GetStorage().get(), copy));
        out.Commit();
    }
    auto record =
        RunCommand({kPython, (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                    lutSection, "{7F36DF05-8B6B-445D-9FAF-DA7E77DABE39}"});
    EXPECT_NE(record.out.find("ObjectType 0x0003 5\n"), std::string::npos) << record.out;

    qc::library::LibrarySaveOptions pack;
    pack.pack = true;
    // The packed mark is written before the object ids, which is why it takes property id 2 here.
    EXPECT_NE(Section(Save(pack, "packed.vproj")).find("  2 PackedLibrary 0x0003 1\n"),
              std::string::npos);
}

// Packs one font from a user folder and one system font, and expects only the first in the file.
// It then covers the round trip, the option switched off, and a font that cannot be read.
TEST_F(LibraryStorageOracle, OnlyFontsTheUserInstalledArePacked) {
    QC_REQUIRE_TOOL(kPython);
    QC_REQUIRE_TOOL("fc-match");
    QC_REQUIRE_TOOL("cmp");
    if (!std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const std::filesystem::path userFonts = TestRoot() / ".local" / "share" / "fonts";
    std::filesystem::create_directories(userFonts);
    const std::string font = (userFonts / "QcPackFamily.ttf").string();
    // Gives a copy of a system font new family, full and PostScript names, so that a lookup by the
    // new name can match only the copy.
    const std::string rename = "import sys\n"
                               "from fontTools.ttLib import TTFont\n"
                               "f = TTFont(sys.argv[1])\n"
                               "for r in f['name'].names:\n"
                               "    if r.nameID in (1, 4, 6, 16): r.string = sys.argv[3]\n"
                               "f.save(sys.argv[2])\n";
    const std::string broken = (userFonts / "QcPackBroken.ttf").string();
    // A missing Python module skips the test; any other failure of the script fails it.
    for (auto [file, family] : {std::pair(font, "QcPackFamily"), {broken, "QcPackBroken"}}) {
        auto made = RunCommand({kPython, "-c", rename, kDejaVu, file, family});
        if (made.exitCode != 0 && made.err.find("No module named") != std::string::npos)
            GTEST_SKIP() << "python3-fonttools";
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    // The font folder is added to the configuration file named by the environment. This process
    // has to reload it, while fc-match reads it afresh when it starts.
    const char* conf = std::getenv("FONTCONFIG_FILE");
    ASSERT_TRUE(conf);
    std::string text = qc::test::ReadFileBytes(conf);
    text.insert(text.find("</fontconfig>"), "  <dir>" + userFonts.string() + "</dir>\n");
    qc::test::WriteFileBytes(conf, text);
    ASSERT_TRUE(FcInitReinitialize());

    const auto face = [](std::uint64_t id, const char* name) {
        qc::library::UsedFont used;
        used.id = id;
        SetWideField(used.description.lfFaceName, name);
        used.description.lfWeight = FW_NORMAL;
        return used;
    };
    qc::library::LibrarySaveOptions options;
    options.pack = true;
    options.packUserFonts = true;
    // The first id lies above the signed 64-bit limit of 9223372036854775807, so a signed
    // conversion on the way to the stream name or the id array would show up.
    options.usedFonts = {face(18446744073709551000ull, "QcPackFamily"), face(6, "DejaVu Sans")};
    const std::string path = Save(options, "fonts.vproj");

    const std::string extracted = (TestRoot() / "font.bin").string();
    auto out = RunCommand({kPython, "-c", kExtract, path, "Font_18446744073709551000", extracted});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    // Fontconfig itself says which file belongs to the family, and cmp then checks that the packed
    // stream equals it byte for byte.
    auto match = RunCommand({"fc-match", "-f", "%{file}", "QcPackFamily"});
    ASSERT_EQ(match.exitCode, 0);
    EXPECT_EQ(RunCommand({"cmp", match.out, extracted}).exitCode, 0);
    auto tree = RunCommand({kPython, "-c", kTree, path});
    EXPECT_EQ(tree.out.find("Font_6"), std::string::npos) << "system faces are not packed";
    // The ids are an array (0x2015), not a vector (0x1015).
    const std::string section = Section(path);
    EXPECT_NE(section.find("UsedFonts 0x2015 [18446744073709551000]\n"), std::string::npos)
        << section;

    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    qc::library::LibraryLoadOptions load;
    auto reopened = CResourceLibrary::Create(nullptr, &project, nullptr);
    ASSERT_TRUE(reopened->OpenLibrary(root, load, false));
    EXPECT_EQ(load.fontIds, std::vector<std::uint64_t>{18446744073709551000ull});
    root.Close();

    // Packing stays on and only the font option is off, so both the streams and the id list must
    // be absent.
    options.packUserFonts = false;
    const std::string off = Save(options, "off.vproj");
    EXPECT_EQ(RunCommand({kPython, "-c", kTree, off}).out.find("Font_"), std::string::npos);
    EXPECT_EQ(Section(off).find("UsedFonts"), std::string::npos);

    // A font file that cannot be read leaves no partial stream, is not listed, and ends the
    // packing of the fonts after it.
    std::filesystem::remove(broken);
    // A folder at the font's path cannot be read as a file, while the font list loaded earlier was
    // made when the font was still there.
    std::filesystem::create_directory(broken);
    options.packUserFonts = true;
    // The unreadable font comes first and a good one follows. That no stream exists afterwards
    // shows that the good one was not tried, and with nothing packed the id list is not written.
    options.usedFonts = {face(7, "QcPackBroken"), face(8, "QcPackFamily")};
    qc::test::LogCapture logs;
    const std::string failed = Save(options, "failed.vproj");
    EXPECT_EQ(RunCommand({kPython, "-c", kTree, failed}).out.find("Font_"), std::string::npos);
    EXPECT_EQ(Section(failed).find("UsedFonts"), std::string::npos);
    EXPECT_TRUE(logs.Contains(qc::log::Error, "Failed to read font to stream: " + broken))
        << ::testing::PrintToString(logs.Lines());
}

} // namespace
