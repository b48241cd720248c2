// Property-set sections checked by independent readers: libgsf's property listing, and a decoder
// written from the property-set layout (olefile only for the bytes); and libgsf's own property sets
// read by us.
#include "TestEnvironment.h"
#include "storage/keyed/Properties.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::RunCommand;
using qc::test::TestRoot;

const char* const kPython = "/usr/bin/python3";
// The user-defined section, which shares the \005DocumentSummaryInformation stream with the
// document summary. libgsf keeps custom names there, so a name such as LayersCount can be
// exchanged with it in both directions.
const FMTID kUserDefined = *GuidFromString("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");
const FMTID kProgramSection = *GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}");

std::string Script(const char* name) {
    return (qc::test::SourceDir() / "tools/qcstore" / name).string();
}

// One value of each of the 13 kinds.
void WriteAllKinds(CPropertiesWriter& w, bool withCharBlob) {
    const std::int32_t ints[] = {1, -2};
    const std::uint32_t uints[] = {3, 4};
    const double doubles[] = {0.5, 2.25};
    const std::uint64_t wides[] = {5, 6};
    const BYTE blob[] = {1, 2, 3};
    const char chars[] = {-1, 5};
    // Several values are picked so that a wrong type shows in the text: 200 taken as a signed byte
    // would print as -56, 4000000000 taken as a signed int as -294967296, and the two 64-bit
    // numbers do not fit 32 bits at all.
    EXPECT_TRUE(w.WriteByte("KindByte", 200));
    EXPECT_TRUE(w.WriteInt("KindInt", -42));
    EXPECT_TRUE(w.WriteUInt("KindUInt", 4000000000u));
    EXPECT_TRUE(w.WriteDouble("KindDouble", 1.5));
    EXPECT_TRUE(w.WriteInt64("KindInt64", -5000000000ll));
    EXPECT_TRUE(w.WriteUInt64("KindUInt64", 9000000000ull));
    EXPECT_TRUE(w.WriteString("KindString", "Hello"));
    EXPECT_TRUE(w.WriteBlob("KindBlob", blob, 3));
    // This kind can be left out because it alone raises the version of the set, and the layout
    // test checks both cases. Without it, the kinds written after it get ids one lower.
    if (withCharBlob) {
        EXPECT_TRUE(w.WriteCharBlob("KindCharBlob", chars, 2));
    }
    EXPECT_TRUE(w.WriteIntArray("KindIntArray", ints, 2));
    EXPECT_TRUE(w.WriteUIntArray("KindUIntArray", uints, 2));
    EXPECT_TRUE(w.WriteDoubleArray("KindDoubleArray", doubles, 2));
    EXPECT_TRUE(w.WriteUInt64Array("KindUInt64Array", wides, 2));
}

// Has to match the names in WriteAllKinds with the signed-byte blob included; the listing test
// looks for each of them.
const char* const kKindNames[] = {
    "KindByte",      "KindInt",         "KindUInt",       "KindDouble",   "KindInt64",
    "KindUInt64",    "KindString",      "KindBlob",       "KindCharBlob", "KindIntArray",
    "KindUIntArray", "KindDoubleArray", "KindUInt64Array"};

TEST(PropertiesOracle, GsfListsAndPrintsEveryKind) {
    QC_REQUIRE_TOOL("gsf");
    const std::string path = (TestRoot() / "user.vproj").string();
    {
        // The last argument, false, selects property sets, the encoding libgsf understands. The
        // inner block ends the lives of both writers before another process opens the file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        auto w = root.CreateProperties(kUserDefined);
        WriteAllKinds(w, true);
    }
    auto list = RunCommand({"gsf", "listprops", path});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    for (const char* name : kKindNames)
        EXPECT_NE(list.out.find(name), std::string::npos) << name << list.out;
    // Fragments to find in the output, not whole outputs. Doubles print with six decimals, so 1.5
    // appears as 1.500000, and each vector element stands on a tabbed line of its own with its
    // index.
    const std::vector<std::pair<const char*, std::string>> expected{
        {"KindByte", "= 200"},
        {"KindInt", "= -42"},
        {"KindUInt", "= 4000000000"},
        {"KindDouble", "= 1.500000"},
        {"KindInt64", "= -5000000000"},
        {"KindUInt64", "= 9000000000"},
        {"KindString", "= \"Hello\""},
        {"KindBlob", "[0] = 1\n\t[1] = 2\n\t[2] = 3"},
        {"KindCharBlob", "[0] = -1\n\t[1] = 5"},
        {"KindIntArray", "[0] = 1\n\t[1] = -2"},
        {"KindUIntArray", "[0] = 3\n\t[1] = 4"},
        {"KindDoubleArray", "[0] = 0.500000\n\t[1] = 2.250000"},
        {"KindUInt64Array", "[0] = 5\n\t[1] = 6"},
    };
    // One process per value, so that a fragment such as "= 200" cannot be matched by the output
    // for another name.
    for (const auto& [name, text] : expected) {
        auto props = RunCommand({"gsf", "props", path, name});
        EXPECT_EQ(props.exitCode, 0) << name << props.err;
        EXPECT_NE(props.out.find(text), std::string::npos) << name << ": " << props.out;
    }
}

TEST(PropertiesOracle, LayoutDecoderSeesVersionCodePageNamesAndIds) {
    QC_REQUIRE_TOOL(kPython);
    for (bool charBlob : {false, true}) {
        const std::string path = (TestRoot() / "program.vproj").string();
        {
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            auto w = root.CreateProperties(kProgramSection);
            WriteAllKinds(w, charBlob);
        }
        auto dump =
            RunCommand({kPython, Script("propsetdump.py"), path, GuidToString(kProgramSection)});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        // Version 1 only with a signed-byte vector; ids from 2 in write order; Unicode code page.
        const int shift = charBlob ? 1 : 0;
        // Compared as a whole at the end, so an extra property, another order, a changed type code
        // or a different stream name fails the test. The version is the same number as the id
        // shift, 0 or 1.
        std::string expected =
            "stream 0meqvsfcje2jes4hkvxvqw11oe\nversion " + std::to_string(shift) +
            "\nsection {6558119A-8911-44F0-A43F-AADE0AEDDE8E} codepage 1200\n"
            "  2 KindByte 0x0011 200\n  3 KindInt 0x0003 -42\n  4 KindUInt 0x0013 4000000000\n"
            "  5 KindDouble 0x0005 1.5\n  6 KindInt64 0x0014 -5000000000\n"
            "  7 KindUInt64 0x0015 9000000000\n  8 KindString 0x001F 'Hello'\n"
            "  9 KindBlob 0x1011 [1, 2, 3]\n";
        if (charBlob)
            expected += "  10 KindCharBlob 0x1010 [-1, 5]\n";
        // Takes the id a value has without the signed-byte blob. With the blob, which takes id 10
        // itself, line(10, ...) gives id 11 for KindIntArray.
        auto line = [&](int id, const char* rest) {
            return "  " + std::to_string(id + shift) + rest;
        };
        expected += line(10, " KindIntArray 0x1003 [1, -2]\n") +
                    line(11, " KindUIntArray 0x1013 [3, 4]\n") +
                    line(12, " KindDoubleArray 0x1005 [0.5, 2.25]\n") +
                    line(13, " KindUInt64Array 0x1015 [5, 6]\n");
        EXPECT_EQ(dump.out, expected);
    }
}

TEST(PropertiesOracle, ReadsLibgsfMetadata) {
    QC_REQUIRE_TOOL(kPython);
    const std::string path = (TestRoot() / "gsf.ole").string();
    // LayersCount is not a standard metadata name, so libgsf files it in the user-defined section,
    // while dc:title belongs to the standard ones. The raw string leaves \x05 for Python to
    // interpret. The child is closed before its container, and the container before the process
    // ends.
    const std::string script = R"(
import sys, gi
gi.require_version('Gsf', '1')
from gi.repository import Gsf, GObject
sink = Gsf.OutputStdio.new(sys.argv[1])
ole = Gsf.OutfileMSOle.new(sink)
md = Gsf.DocMetaData.new()
v = GObject.Value(); v.init(GObject.TYPE_INT); v.set_int(4242)
md.insert("LayersCount", v)
t = GObject.Value(); t.init(GObject.TYPE_STRING); t.set_string("Demo")
md.insert("dc:title", t)
child = ole.new_child("\x05DocumentSummaryInformation", False)
md.write_to_msole(child, True)
child.close()
ole.close()
sys.stdout.flush()
)";
    RunCommand(
        {kPython, "-c", script, path}); // the binding may crash at exit, after the file is written
    // The exit code proves nothing here, so the file itself decides: without it the binding did
    // not work, and the test is skipped rather than failed.
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "libgsf's Python binding is not usable";
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    ASSERT_FALSE(root.IsFailed());
    auto r = root.OpenProperties(kUserDefined);
    ASSERT_FALSE(r.IsPropertiesFailed());
    std::int32_t layers = 0;
    // The default of -1 differs from the stored 4242, and the call returns true only for a value
    // that was found, so a missing property cannot pass.
    EXPECT_TRUE(r.ReadIntDef("LayersCount", &layers, -1));
    EXPECT_EQ(layers, 4242);
}

} // namespace
