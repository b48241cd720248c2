/*
 * Exercises the stored-tree copy and the index search on real compound files under the test root.
 * Each test builds its file in an inner scope, commits it and lets the writers go before a reader
 * opens the same path. The cases cover a full round trip, the depth limit and the filtering of
 * names.
 */
#include "storage/keyed/StoredTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

using qc::test::TestRoot;

std::string Path(const std::string& name) {
    return (TestRoot() / name).string();
}

// A copied storage writes back with the same streams, storages and class ids.
TEST(StoredTree, CopyWritesBackTheSameTree) {
    const std::string source = Path("source.cfb"), target = Path("target.cfb");
    // A class id other than null is needed here, because the writer sets only those.
    const CLSID clsid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(source, false, true);
        CStorageWriter object = root.CreateStorage("Object0");
        CStorageWriter inner = object.CreateStorage("Effect0");
        ASSERT_EQ(inner.GetStorage()->SetClass(clsid), S_OK);
        CStorageStream stream = inner.CreateStream("data");
        ULONG written = 0;
        ASSERT_EQ(stream.StreamWrite("abcdef", 6, &written), S_OK);
        // The property section is added through its own writer, yet the copy has to carry it like
        // any other content, without interpreting it.
        CPropertiesWriter section = object.CreateProperties({1, 2, 3, {4}});
        section.WriteInt("ObjectID", 12);
        section.CloseProperties();
        ASSERT_TRUE(root.Commit());
    }
    StoredTreeNode tree;
    {
        // The source is closed again at the end of this scope, so the write below works from the
        // tree in memory alone.
        CStorageReader root = CStorageReader::OpenFileStorage(source, false);
        CStorageReader object = root.OpenStorage("Object0");
        ASSERT_EQ(CopyStoredTree(object, &tree), S_OK);
    }
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(target, false, false);
        CStorageWriter copy = root.CreateStorage("Copy");
        ASSERT_TRUE(WriteStoredTree(tree, copy));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(target, false);
    CStorageReader copy = root.OpenStorage("Copy");
    // Reading the value back through the properties reader shows that the section is still well
    // formed after the copy.
    CPropertiesReader section = copy.OpenProperties({1, 2, 3, {4}});
    std::int32_t id = 0;
    EXPECT_TRUE(section.ReadInt("ObjectID", &id));
    EXPECT_EQ(id, 12);
    CStorageReader inner = copy.OpenStorage("Effect0");
    STATSTG stat;
    ASSERT_EQ(inner.GetStorage()->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.clsid, clsid);
    CStorageStream stream = inner.OpenStream("data");
    char bytes[6] = {};
    ASSERT_EQ(stream.ReadHeldStreamBytes(bytes, 6), S_OK);
    // The buffer has no terminating zero, so the length is given explicitly.
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
}

// A tree nested past the limit is not copied at all.
TEST(StoredTree, TooDeepTreeIsRefused) {
    const std::string path = Path("deep.cfb");
    {
        std::vector<CStorageWriter> chain;
        chain.push_back(CStorageWriter::CreateFileStorage(path, false, false));
        // This makes 66 nested storages below the root. The copy reaches depth 64 and fails on
        // entering depth 65.
        for (int i = 0; i < kMaxStoredTreeDepth + 2; ++i)
            chain.push_back(chain.back().CreateStorage("a"));
        ASSERT_TRUE(chain.front().Commit());
        // Taking writers from the back releases each inner storage before the one that contains
        // it; the vector's own destructor promises no such order.
        while (!chain.empty())
            chain.pop_back();
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    StoredTreeNode tree;
    EXPECT_EQ(CopyStoredTree(root, &tree), STG_E_DOCFILECORRUPT);
    // The levels read before the limit was met must be gone too.
    EXPECT_TRUE(tree.children.empty());
}

// Only plain decimal indices below the limit count, in ascending order.
TEST(StoredTree, IndexedStoragesArePlainDecimalsBelowTheLimit) {
    const std::string path = Path("indexed.cfb");
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        // Besides the valid 0, 2 and 9, the names try a leading zero, no digits, a letter, another
        // prefix and an eleven-digit number that is rejected by its length.
        for (const char* name : {"Object2", "Object0", "Object01", "Object", "Objectx", "Object9",
                                 "Layer1", "Object99999999999"})
            ASSERT_FALSE(root.CreateStorage(name).IsFailed()) << name;
        // A stream with a fitting name must not count, so 1 is absent from the results below.
        ASSERT_FALSE(root.CreateStream("Object1").IsFailed());
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_EQ(FindIndexedStorages(root, "Object", 5), (std::vector<int>{0, 2}));
    EXPECT_EQ(FindIndexedStorages(root, "Object", 10), (std::vector<int>{0, 2, 9}));
    EXPECT_TRUE(FindIndexedStorages(root, "Object", 0).empty());
}

} // namespace
