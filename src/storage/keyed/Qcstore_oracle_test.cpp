// qcstore's samples against independent readers, and qcstore's dump of files written by libgsf
// against an independent decoder (olefile and the record layout).
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "storage/keyed/RecordStream.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::RunCommand;
using qc::test::TestRoot;

const char* const kPython = "/usr/bin/python3";

std::string Qcstore() {
    return (qc::test::BinaryDir() / "tools/qcstore/qcstore").string();
}
std::string Script(const char* name) {
    return (qc::test::SourceDir() / "tools/qcstore" / name).string();
}

// Our dump and the independent decoder agree line for line.
void ExpectSameDump(const std::string& path) {
    // These checks are not fatal, so when one side fails the comparison still runs and shows how
    // far the two dumps differ.
    auto ours = RunCommand({Qcstore(), "dump", path});
    EXPECT_EQ(ours.exitCode, 0) << ours.err;
    auto theirs = RunCommand({kPython, Script("oledump.py"), path});
    EXPECT_EQ(theirs.exitCode, 0) << theirs.err;
    EXPECT_EQ(ours.out, theirs.out);
}

// The first flag asks for 4096-byte sectors, the second for record streams. The order has to match
// the structured binding in the test; both are bool, so a swap would still compile.
class SampleVersions : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

// Writes one sample per flag pair with qcstore and reads it back with a Python checker, olecfinfo,
// gsf and the independent decoder. A failed make-sample stops the test at once, since nothing
// after it could be judged.
TEST_P(SampleVersions, SamplePassesIndependentReaders) {
    QC_REQUIRE_TOOL(kPython);
    QC_REQUIRE_TOOL("gsf");
    QC_REQUIRE_TOOL("olecfinfo");
    const auto [large, records] = GetParam();
    // The sample gets a folder of its own, so the listing near the end can demand exactly one
    // file.
    std::filesystem::create_directories(TestRoot() / "sample");
    const std::string out = (TestRoot() / "sample" / "sample.vproj").string();
    std::vector<std::string> argv{Qcstore(), "make-sample", out};
    if (large)
        argv.push_back("--large-sectors");
    if (records)
        argv.push_back("--record-streams");
    auto made = RunCommand(argv);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    auto check = RunCommand({kPython, Script("cfbcheck.py"), out});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    auto info = RunCommand({"olecfinfo", out});
    // Blanks and tabs are dropped so the match does not depend on how olecfinfo aligns its
    // columns. Line breaks stay, so the sector size line must directly follow the version line.
    std::string compact;
    for (char c : info.out)
        if (c != ' ' && c != '\t')
            compact += c;
    EXPECT_NE(
        compact.find(large ? "Version:4.62\nSectorsize:4096\n" : "Version:3.62\nSectorsize:512\n"),
        std::string::npos)
        << info.out;
    auto list = RunCommand({"gsf", "list", out});
    std::vector<std::string> names{"Layer0", "Layer1/Packed0", "Layer2", "Data100"};
    if (records) {
        names.push_back("59amn41b15d401iaea332g7m5i2d");
        names.push_back("Layer2/5g0db4m29222bibhlbl56db5l0hc");
    } else {
        names.push_back("\005Byfdu3c5Cehdu40cD4b5tmhkAh");
        // An octal escape takes at most three digits, so \005 is one control character and the 0
        // after it belongs to the name.
        names.push_back("Layer2/\0050meqvsfcJe2jes4hKvxvqw11Oe");
    }
    for (const std::string& name : names)
        EXPECT_NE(list.out.find(name), std::string::npos) << name << "\n" << list.out;
    // The default "Packed0" holds 10 MB from the fixed seed, and nothing but the sample is left
    // beside it or in the temporary folder.
    auto cat = RunCommand({"gsf", "cat", out, "Layer1/Packed0"});
    // mt19937 yields the same sequence with every standard library, so the content can be rebuilt
    // here: 10485760 / 4 = 2621440 draws of four bytes each.
    std::string expected;
    std::mt19937 rng(20240601);
    for (int i = 0; i < 10485760 / 4; ++i) {
        const std::uint32_t v = rng();
        expected.append(reinterpret_cast<const char*>(&v), 4);
    }
    // Compared as a bool, because EXPECT_EQ would print both 10 MB strings on a mismatch.
    EXPECT_TRUE(cat.out == expected) << cat.out.size() << " bytes";
    std::vector<std::string> left;
    for (const char* folder : {"sample", "tmp"})
        for (const auto& entry : std::filesystem::directory_iterator(TestRoot() / folder))
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"sample.vproj"});
    ExpectSameDump(out);
}

INSTANTIATE_TEST_SUITE_P(Versions, SampleVersions,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST(RecordStreamOracle, IsCompleteRecordAsGsfDumpsIt) {
    QC_REQUIRE_TOOL("gsf");
    const std::string out = (TestRoot() / "c.vproj").string();
    const GUID fmtid = *GuidFromString("{BB419701-82F8-419C-BD16-C3873FD951E0}");
    {
        // The inner scope destroys the stream and then the root before gsf opens the file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(out, true, true);
        CStorageStream s = root.CreateStream(record_stream::StreamName(fmtid));
        record_stream::Index index;
        const std::int32_t one = 1;
        ASSERT_TRUE(record_stream::WriteRecord(s.GetStream(), index, u"IsComplete",
                                               record_stream::kInt, &one, 4));
        ASSERT_TRUE(root.Commit());
    }
    auto dump = RunCommand({"gsf", "dump", out, "59amn41b15d401iaea332g7m5i2d"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("1f 00 00 00 03 00 0a 49 00 73 00"), std::string::npos) << dump.out;
}

// Trees written by libgsf (its library in both sector sizes, and its createole command) dump the
// same through our reader as through olefile.
TEST(QcstoreOracle, DumpsFilesOfAnIndependentWriter) {
    QC_REQUIRE_TOOL(kPython);
    QC_REQUIRE_TOOL("gsf");
    // The writer prints the tree it wrote, in the dump's format (olefile cannot serve here: libgsf
    // leaves out a trailing FAT sector of its 4096-byte files, which olefile refuses).
    const std::string script = R"(
import hashlib, sys, gi
gi.require_version('Gsf', '1')
from gi.repository import Gsf
sink = Gsf.OutputStdio.new(sys.argv[1])
ole = Gsf.OutfileMSOle.new_full(sink, int(sys.argv[2]), 64)
lines = []
def data(n, seed):
    return bytes(((i * 131 + seed) ^ (i >> 9)) & 0xFF for i in range(n))
def fill(parent, prefix, depth):
    items = ['S%d' % n for n in [0, 1, 4095, 4096, 4097, 1048576]] + (['Dir0', 'Dir1'] if depth < 2 else [])
    for name in sorted(items):
        if name.startswith('S'):
            n = int(name[1:])
            c = parent.new_child(name, False)
            d = data(n, depth)
            if n: c.write(d)
            c.close()
            lines.append('%s%s\t%d\t%s' % (prefix, name, n, hashlib.md5(d).hexdigest()))
        else:
            lines.append(prefix + name + '/')
            st = parent.new_child(name, True)
            fill(st, prefix + name + '/', depth + 1)
            st.close()
fill(ole, '', 0)
ole.close()
print('\n'.join(lines))
)";
    // Streams of 4095, 4096 and 4097 bytes surround the limit below which a compound file keeps
    // data in its mini stream. The script's i >> 9 term changes every 512 bytes; without it the
    // pattern would repeat every 256 bytes, neighbouring sectors would be equal and a wrong sector
    // order could pass.
    for (const char* sector : {"512", "4096"}) {
        const std::string out = (TestRoot() / (std::string("gsf") + sector + ".ole")).string();
        auto made = RunCommand({kPython, "-c", script, out, sector});
        // Skipping returns from the whole test, so the createole part below does not run either.
        if (made.exitCode != 0)
            GTEST_SKIP() << "libgsf's Python binding is not usable: " << made.err;
        auto ours = RunCommand({Qcstore(), "dump", out});
        EXPECT_EQ(ours.exitCode, 0) << ours.err;
        EXPECT_EQ(ours.out, made.out) << sector;
    }
    // gsf createole from a folder tree.
    const auto tree = TestRoot() / "tree";
    std::filesystem::create_directories(tree / "Dir" / "Inner");
    for (auto [name, size] : {std::pair{"Dir/zero", 0},
                              {"Dir/Inner/big", 1048576},
                              {"one", 1},
                              {"Dir/a", 4097},
                              {"Dir/b", 4096},
                              {"Dir/c", 4095}}) {
        std::string bytes(std::size_t(size), '\0');
        // Adding i / 1000 shifts the pattern every 1000 bytes; i * 17 alone repeats every 256 once
        // cut to a char.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 17 + i / 1000);
        qc::test::WriteFileBytes(tree / name, bytes);
    }
    const std::string out = (TestRoot() / "created.ole").string();
    auto created = RunCommand({"gsf", "createole", out, tree.string()});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    ExpectSameDump(out);
}

// A file nesting storages thousands deep (anyone may write one) is dumped down to a fixed depth and
// reported, without running out of stack.
TEST(QcstoreOracle, DeeplyNestedStoragesEndTheDumpCleanly) {
    const std::string out = (TestRoot() / "deep.vproj").string();
    {
        std::vector<CStorageWriter> chain;
        chain.push_back(CStorageWriter::CreateFileStorage(out, false, false));
        for (int depth = 0; depth < 20000; ++depth) {
            // The child is built before push_back can move the elements, so the reference from
            // back() still holds while it is used.
            chain.push_back(chain.back().CreateStorage("a"));
            ASSERT_FALSE(chain.back().IsFailed()) << depth;
        }
        ASSERT_TRUE(chain.front().Commit());
        // The standard leaves open in which order a vector destroys its elements, so they are
        // popped one by one from the deep end.
        while (!chain.empty())
            chain.pop_back(); // children before their parents
    }
    auto dump = RunCommand({Qcstore(), "dump", out});
    // Exit code 1 together with the marker line tells an orderly stop from a crash partway.
    EXPECT_EQ(dump.exitCode, 1) << dump.err;
    EXPECT_NE(dump.out.find("\t<nested too deep>\n"), std::string::npos);
}

} // namespace
