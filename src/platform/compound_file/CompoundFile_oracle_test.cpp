// Our files checked by independent readers (olefile in strict mode with a red-black check,
// libolecf, libgsf), and files of an independent writer (libgsf) read by us.

#include <map>
#include <random>

#include "TestEnvironment.h"
#include "platform/compound_file/CompoundFile.h"
#include "platform/compound_file/CompoundFileTestSupport.h"

namespace cfb {
namespace {

using qc::test::RunCommand;
using qc::test::TestRoot;

// The same path goes to the tool lookups and to RunCommand, so the interpreter that is looked for
// is the one that runs.
const char* const kPython = "/usr/bin/python3";

// The generator's output is fixed by the C++ standard, so equal n and seed give equal bytes on
// every run. Each byte is the low part of one draw, and n = 0 gives an empty string.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::mt19937 rng(seed);
    for (auto& c : s)
        c = char(rng());
    return s;
}

// The script's exit code is its verdict: the tests expect 0 and print its output otherwise.
std::string CfbCheck() {
    return (qc::test::SourceDir() / "tools/qcstore/cfbcheck.py").string();
}

// Writes a tree: streams of the interesting sizes at two depths, enough siblings for deep trees.
void WriteSample(const std::string& path, bool large, std::map<std::string, std::string>* streams) {
    IStoragePtr root;
    // Handed over only when large is set. With null options the tests expect a version 3 file with
    // 512-byte sectors.
    STGOPTIONS options;
    options.ulSectorSize = 4096;
    ASSERT_EQ(StgCreateStorageEx(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                 large ? STGFMT_DOCFILE : STGFMT_STORAGE,
                                 large ? &options : nullptr, &root),
              S_OK);
    // The map key doubles as the path inside the file, such as "Layer0/S4095", and is later given
    // to gsf cat as it stands. The stream is released when the lambda returns.
    auto put = [&](IStorage& storage, const std::string& prefix, const std::string& name,
                   std::size_t size) {
        IStreamPtr s;
        ASSERT_EQ(storage.CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s), S_OK);
        // The seed comes from the size and the name's length: S4095 gets 4095 * 7 + 5 = 28670 and
        // S4096 gets 28677. Streams that agree in both, like the nine Items, hold the same bytes.
        const std::string data = Pattern(size, unsigned(size * 7 + name.size()));
        ASSERT_EQ(s->Write(data.data(), ULONG(data.size()), nullptr), S_OK);
        (*streams)[prefix + name] = data;
    };
    for (int i = 0; i < 3; ++i) {
        IStoragePtr sub;
        const std::string name = "Layer" + std::to_string(i);
        ASSERT_EQ(root->CreateStorage(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
        // A stream below 4096 bytes lives in the mini stream and one of 4096 or more in regular
        // sectors, so 4095 and 4096 are stored in different ways.
        for (std::size_t size : {0, 1, 4095, 4096, 4097})
            put(*sub, name + "/", "S" + std::to_string(size), size);
        // With the five streams above this makes 14 siblings in each storage.
        for (int k = 0; k < 9; ++k)
            put(*sub, name + "/", "Item" + std::to_string(k), 100);
    }
    // 1 MiB takes 2048 sectors of 512 bytes, whose chain fills 16 FAT sectors of 128 entries.
    put(*root, "", "Packed0", 1048576);
    // The file reaches its path when root is released on return, so readers may run only after
    // this function.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

// The parameter is true for 4096-byte sectors (version 4) and false for 512-byte sectors (version
// 3).
class OracleVersions : public ::testing::TestWithParam<bool> {};

// Writes one sample and hands it to each reader in turn. The first two readers are passed over
// when their tool is not found.
TEST_P(OracleVersions, OurFilesPassIndependentReaders) {
    const std::string path = (TestRoot() / "sample.cfb").string();
    std::map<std::string, std::string> streams;
    WriteSample(path, GetParam(), &streams);
    if (!qc::test::FindTool(kPython).empty()) {
        auto r = RunCommand({kPython, CfbCheck(), path});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    if (!qc::test::FindTool("olecfinfo").empty()) {
        auto r = RunCommand({"olecfinfo", path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Blanks are dropped so that the match does not depend on how the tool aligns its columns.
        // Line ends stay, so the sector size must follow the version directly.
        std::string compact;
        for (char c : r.out)
            if (c != ' ' && c != '\t')
                compact += c;
        EXPECT_NE(compact.find(GetParam() ? "Version:4.62\nSectorsize:4096\n"
                                          : "Version:3.62\nSectorsize:512\n"),
                  std::string::npos)
            << r.out;
    }
    // Placed after the other two readers so that their checks do not depend on gsf.
    QC_REQUIRE_TOOL("gsf");
    auto list = RunCommand({"gsf", "list", path});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    for (const char* name : {"Layer0", "Layer1", "Layer2", "Packed0"})
        EXPECT_NE(list.out.find(name), std::string::npos) << list.out;
    for (const auto& [name, data] : streams) {
        auto cat = RunCommand({"gsf", "cat", path, name});
        EXPECT_EQ(cat.exitCode, 0) << name << cat.err;
        // Compared inside EXPECT_TRUE so that a mismatch prints the name and not up to 1 MiB of
        // binary data.
        EXPECT_TRUE(cat.out == data) << name;
    }
}

// Files written by libgsf (both sector sizes, nested storages, sizes around the cutoff) read back
// the same.
TEST_P(OracleVersions, ReadsFilesOfAnIndependentWriter) {
    QC_REQUIRE_TOOL(kPython);
    const std::string path = (TestRoot() / "gsf.cfb").string();
    // Takes the output path and the sector size as arguments. Dir0 and Dir1 each hold six streams
    // and a storage Inner with the same six, and children are closed before their parents.
    const std::string script = R"(
import sys, gi
gi.require_version('Gsf', '1')
from gi.repository import Gsf
sink = Gsf.OutputStdio.new(sys.argv[1])
ole = Gsf.OutfileMSOle.new_full(sink, int(sys.argv[2]), 64)
def data(n, seed):
    return bytes(((i * 31 + seed * 7) ^ (i >> 8)) & 0xFF for i in range(n))
sizes = [0, 1, 4095, 4096, 4097, 1048576]
for d in range(2):
    st = ole.new_child('Dir%d' % d, True)
    inner = st.new_child('Inner', True)
    for n in sizes:
        for parent in (st, inner):
            c = parent.new_child('S%d' % n, False)
            if n: c.write(data(n, d))
            c.close()
    inner.close()
    st.close()
ole.close()
sink.close()
)";
    auto r = RunCommand({kPython, "-c", script, path, GetParam() ? "4096" : "512"});
    // Any failure of the script ends here as a skip, with its error text as the reason.
    if (r.exitCode != 0)
        GTEST_SKIP() << "libgsf's Python binding is not usable: " << r.err;
    // Shows that the writer really used the requested sector size before our reader is judged on
    // the file.
    EXPECT_EQ(MajorVersionOf(path), GetParam() ? 4 : 3);
    IStoragePtr root;
    ASSERT_EQ(StgOpenStorageEx(path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &root), S_OK);
    for (int d = 0; d < 2; ++d) {
        IStoragePtr dir, inner;
        ASSERT_EQ(
            root->OpenStorage("Dir" + std::to_string(d), STGM_READ | STGM_SHARE_EXCLUSIVE, &dir),
            S_OK);
        ASSERT_EQ(dir->OpenStorage("Inner", STGM_READ | STGM_SHARE_EXCLUSIVE, &inner), S_OK);
        for (std::size_t n : {0, 1, 4095, 4096, 4097, 1048576}) {
            std::string expected(n, '\0');
            // Must stay the same formula as data() in the script. For d = 1 and i = 256 it gives
            // (7936 + 7) ^ 1 = 7942, whose low byte is 6. Without the i >> 8 term the bytes would
            // repeat every 256, and swapped sectors would go unseen.
            for (std::size_t i = 0; i < n; ++i)
                expected[i] = char(((i * 31 + d * 7) ^ (i >> 8)) & 0xFF);
            for (IStorage* parent : {dir.get(), inner.get()}) {
                IStreamPtr s;
                ASSERT_EQ(parent->OpenStream("S" + std::to_string(n),
                                             STGM_READ | STGM_SHARE_EXCLUSIVE, &s),
                          S_OK);
                EXPECT_TRUE(ReadAll(*s) == expected) << d << " " << n;
            }
        }
    }
}

// Bool() yields false and true, and the lambda turns them into the test name suffixes V3 and V4.
INSTANTIATE_TEST_SUITE_P(V3AndV4, OracleVersions, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "V4" : "V3"; });

// A file we rewrite in place (opened for writing, streams grown, shrunk and removed) stays valid
// for olefile.
TEST(Oracle, UpdatedFilesStayValid) {
    QC_REQUIRE_TOOL(kPython);
    const std::string path = (TestRoot() / "update.cfb").string();
    std::map<std::string, std::string> streams;
    WriteSample(path, false, &streams);
    {
        // The block ends before the checker runs, because the changes are written out by releasing
        // the objects; there is no Commit here.
        IStoragePtr root;
        ASSERT_EQ(StgOpenStorageEx(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, nullptr, &root),
                  S_OK);
        // Removes a storage together with the 14 streams in it.
        ASSERT_EQ(root->DestroyElement("Layer1"), S_OK);
        IStreamPtr s;
        ASSERT_EQ(root->OpenStream("Packed0", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s), S_OK);
        // Going from 1 MiB to 1000 bytes crosses the 4096-byte cutoff, so the remaining data has
        // to move into the mini stream.
        ASSERT_EQ(s->SetSize(1000), S_OK);
        IStoragePtr sub;
        ASSERT_EQ(root->OpenStorage("Layer0", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
        // Takes the siblings in Layer0 from 14 to 214. A 512-byte sector holds four directory
        // entries, so the directory has to grow as well as the sibling tree.
        for (int k = 0; k < 200; ++k) {
            IStreamPtr t;
            ASSERT_EQ(sub->CreateStream("New" + std::to_string(k),
                                        STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &t),
                      S_OK);
            ASSERT_EQ(t->Write("x", 1, nullptr), S_OK);
        }
    }
    auto r = RunCommand({kPython, CfbCheck(), path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

} // namespace
} // namespace cfb
