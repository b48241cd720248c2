#include "storage/keyed/StorageWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::TestRoot;

// Writes a chain of storages "a" nested depth deep, with a stream "s" in the innermost one.
std::string MakeChain(int depth) {
    const std::string path = (TestRoot() / ("chain" + std::to_string(depth) + ".cfb")).string();
    std::vector<CStorageWriter> chain;
    chain.push_back(CStorageWriter::CreateFileStorage(path, false, false));
    for (int i = 0; i < depth; ++i)
        chain.push_back(chain.back().CreateStorage("a"));
    EXPECT_FALSE(chain.back().CreateStream("s").IsFailed());
    EXPECT_TRUE(chain.front().Commit());
    while (!chain.empty())
        chain.pop_back(); // children before their parents
    return path;
}

struct Recorded {
    std::vector<std::string> elements, failures;
    HRESULT result = E_FAIL;
};

Recorded WalkFile(const std::string& path, int maxDepth = kMaxStorageDepth) {
    Recorded r;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    StorageWalker walker;
    walker.element = [&](const StorageWalkItem& item) {
        r.elements.push_back(item.path + "@" + std::to_string(item.depth));
        return true;
    };
    walker.failed = [&](const StorageWalkItem& item, HRESULT hr) {
        char code[16];
        std::snprintf(code, sizeof code, "%.8X", unsigned(hr));
        r.failures.push_back(item.path + " " + code);
    };
    r.result = WalkStorageTree(root, walker, maxDepth);
    return r;
}

TEST(StorageWalk, VisitsEveryElementInNameOrderStorageFirst) {
    const std::string path = (TestRoot() / "tree.cfb").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter b = root.CreateStorage("b");
        ASSERT_FALSE(b.CreateStorage("inner").CreateStream("deep").IsFailed());
        ASSERT_FALSE(b.CreateStream("x").IsFailed());
        ASSERT_FALSE(root.CreateStream("c").IsFailed());
        ASSERT_FALSE(root.CreateStream("a").IsFailed());
        ASSERT_TRUE(root.Commit());
    }
    const Recorded r = WalkFile(path);
    EXPECT_EQ(r.result, S_OK);
    EXPECT_EQ(r.elements, (std::vector<std::string>{"a@0", "b@0", "b/inner@1", "b/inner/deep@2",
                                                    "b/x@1", "c@0"}));
    EXPECT_TRUE(r.failures.empty());
}

// Hostile trees end the walk cleanly: nesting past the depth (thousands deep would overflow the
// stack) is reported, not entered; a sub-storage that cannot be opened (a stored name the name
// rules refuse) is reported and its parent's other elements are still walked.
TEST(StorageWalk, HostileTreesAreReportedNotEntered) {
    const Recorded deep = WalkFile(MakeChain(kMaxStorageDepth + 50));
    EXPECT_EQ(deep.result, kStorageTooDeep);
    EXPECT_EQ(deep.elements.size(), std::size_t(kMaxStorageDepth + 1));
    std::string tooDeep = "a";
    for (int i = 0; i < kMaxStorageDepth; ++i)
        tooDeep += "/a";
    EXPECT_EQ(deep.failures, std::vector<std::string>{tooDeep + " 80030109"});

    const Recorded shallow = WalkFile(MakeChain(5), 2);
    EXPECT_EQ(shallow.elements, (std::vector<std::string>{"a@0", "a/a@1", "a/a/a@2"}));
    EXPECT_EQ(shallow.failures, std::vector<std::string>{"a/a/a 80030109"});

    const std::string path = (TestRoot() / "badname.cfb").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_FALSE(root.CreateStorage("Bxd").CreateStream("s").IsFailed());
        ASSERT_FALSE(root.CreateStream("ok").IsFailed());
        ASSERT_TRUE(root.Commit());
    }
    std::string bytes = qc::test::ReadFileBytes(path);
    const std::string name("B\0x\0d\0", 6);
    const std::size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = '/'; // "B/d": listed, but refused by the name rules when opened
    qc::test::WriteFileBytes(path, bytes);
    const Recorded bad = WalkFile(path);
    EXPECT_EQ(bad.result, STG_E_INVALIDNAME);
    EXPECT_EQ(bad.elements, (std::vector<std::string>{"B/d@0", "ok@0"}));
    EXPECT_EQ(bad.failures, std::vector<std::string>{"B/d 800300FC"});
}

// A root that is not open gives its result, and nothing is visited.
TEST(StorageWalk, FailedRootGivesItsResult) {
    const Recorded r = WalkFile((TestRoot() / "missing.cfb").string());
    EXPECT_EQ(r.result, STG_E_FILENOTFOUND);
    EXPECT_TRUE(r.elements.empty());
}

} // namespace
