/*
 * Exercises the item tree through the public interface, without making an image. The tests cover
 * building, moving and removing items, the refusal of bad arguments, and the handling of items
 * from an earlier session. Two helpers turn sibling walks and name lookups into values that can be
 * compared directly.
 */
#include "platform/media/disc/DiscImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Walks one level only, from the first child through its siblings until -1, and so also checks
// their order.
std::vector<std::int32_t> Children(IDiscImage& image, std::int32_t parent) {
    std::vector<std::int32_t> out;
    std::int32_t at = -1;
    EXPECT_EQ(image.GetFirstChild(parent, &at), S_OK);
    while (at != -1) {
        out.push_back(at);
        // The index is passed by value, so the same variable can take the answer.
        EXPECT_EQ(image.GetNextSibling(at, &at), S_OK);
    }
    return out;
}

// Reads property 2, so a folder's name comes back with its backslash; "?" stands for a value that
// is no string.
std::string Name(IDiscImage& image, std::int32_t item) {
    Value v;
    EXPECT_EQ(image.GetItemProperty(2, item, &v), S_OK);
    return v.AsString().value_or("?");
}

TEST(DiscImage, ItemsFormATreeWithStableIndexes) {
    const fs::path root = qc::test::TestRoot();
    qc::test::WriteFileBytes(root / "a.txt", std::string(3000, 'a'));
    Ref<IDiscImage> image = CreateDiscImage();
    ASSERT_TRUE(Query<IDiscImage>(image));
    EXPECT_EQ(image->GetMode(), kDiscImageData);
    std::int32_t docs = -1, sub = -1, file = -1;
    ASSERT_EQ(image->AddFolderItem(0, "Docs", &docs), S_OK);
    ASSERT_EQ(image->AddFolderItem(docs, "Sub", &sub), S_OK);
    ASSERT_EQ(image->AddFileItem(docs, (root / "a.txt").string(), &file), S_OK);
    // The new image numbers its items from 1: docs is 1, sub 2 and file 3.
    EXPECT_EQ(Children(*image, 0), std::vector<std::int32_t>{docs});
    // Children come in the order they were added, folders and files mixed.
    EXPECT_EQ(Children(*image, docs), (std::vector<std::int32_t>{sub, file}));
    EXPECT_EQ(Name(*image, docs), "Docs\\");
    EXPECT_EQ(Name(*image, file), "a.txt");
    Value v;
    ASSERT_EQ(image->GetItemProperty(3, file, &v), S_OK);
    EXPECT_EQ(v.AsInt64(), 2); // 3000 bytes: 2 whole KB
    ASSERT_EQ(image->GetItemProperty(5, docs, &v), S_OK);
    EXPECT_EQ(v.AsInt64(), 1);
    ASSERT_EQ(image->GetItemProperty(5, file, &v), S_OK);
    EXPECT_EQ(v.AsInt64(), 0);
    ASSERT_EQ(image->GetItemProperty(7, file, &v), S_OK);
    EXPECT_GT(v.AsDouble().value_or(0), 25569.0); // after 1970
    ASSERT_EQ(image->GetItemProperty(1, file, &v), S_OK);
    // The parent is reported as an index, here that of docs; the move below changes it.
    EXPECT_EQ(v.AsInt64(), docs);

    // Moves keep indexes; a folder cannot go below itself.
    EXPECT_EQ(image->MoveItem(file, sub), S_OK);
    EXPECT_EQ(Children(*image, sub), std::vector<std::int32_t>{file});
    // sub lies inside docs, so the climb from sub reaches docs and the move is refused.
    EXPECT_EQ(image->MoveItem(docs, sub), E_INVALIDARG);
    EXPECT_EQ(image->MoveItem(docs, file), E_INVALIDARG); // a file is no folder
    EXPECT_EQ(image->RenameItem(file, "b.txt"), S_OK);
    EXPECT_EQ(Name(*image, file), "b.txt");
    // Removing a folder removes what it holds; indexes are not reused.
    EXPECT_EQ(image->RemoveItem(sub), S_OK);
    // The file was moved into sub before, so it went with that folder and its index is now
    // unknown.
    EXPECT_EQ(image->GetItemProperty(2, file, &v), E_INVALIDARG);
    std::int32_t again = -1;
    ASSERT_EQ(image->AddFolderItem(0, "Again", &again), S_OK);
    // The numbering goes on at 4 although 2 and 3 are free again.
    EXPECT_GT(again, file);
    EXPECT_EQ(image->RemoveItem(0), E_INVALIDARG);
    EXPECT_EQ(image->ClearItems(), S_OK);
    EXPECT_TRUE(Children(*image, 0).empty());
}

TEST(DiscImage, BadArgumentsAreRefused) {
    const fs::path root = qc::test::TestRoot();
    qc::test::WriteFileBytes(root / "f.bin", "x");
    // A directory passes stat but is no regular file, while "missing" fails in stat itself; both
    // cases end in E_FAIL.
    fs::create_directories(root / "dir");
    Ref<IDiscImage> image = CreateDiscImage();
    std::int32_t item = -1, file = -1;
    ASSERT_EQ(image->AddFileItem(0, (root / "f.bin").string(), &file), S_OK);
    // The calls run while the array is built, in the order of the rows, and the loop only compares
    // the stored results. The row with a null output and property 4 shows that the pointer is
    // checked before the property.
    const struct {
        Result got;
        Result want;
    } cases[] = {
        {image->AddFolderItem(0, "", &item), E_INVALIDARG},
        {image->AddFolderItem(0, "a/b", &item), E_INVALIDARG},
        {image->AddFolderItem(0, "..", &item), E_INVALIDARG},
        {image->AddFolderItem(file, "x", &item), E_INVALIDARG},
        {image->AddFolderItem(99, "x", &item), E_INVALIDARG},
        {image->AddFileItem(0, (root / "missing").string(), &item), E_FAIL},
        {image->AddFileItem(0, (root / "dir").string(), &item), E_FAIL},
        {image->AddFolderItem(0, "x", nullptr), E_POINTER},
        {image->RenameItem(file, ""), E_INVALIDARG},
        {image->SetMode(4), E_INVALIDARG},
        {image->SetMode(7), S_OK},
        {image->GetItemProperty(4, file, nullptr), E_POINTER},
    };
    // The row number is printed on failure, as the rows carry no names.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << i;
    Value v;
    // With a valid output the same call reaches the property switch, where 4 is not among the
    // cases.
    EXPECT_EQ(image->GetItemProperty(4, file, &v), E_INVALIDARG);
}

TEST(DiscImage, ImportedItemsAreListedAndDroppedTogether) {
    Ref<IDiscImage> image = CreateDiscImage();
    std::int32_t old = -1, inner = -1, fresh = -1;
    ASSERT_EQ(image->AddImportedItem(0, "Old", true, 0, 0, &old), S_OK);
    // No file is needed for an imported item: its size and time are taken from the arguments.
    // 86400 seconds are one day after 1970 began, hence the 25570.0 below.
    ASSERT_EQ(image->AddImportedItem(old, "clip.mp4", false, 5000, 86400, &inner), S_OK);
    ASSERT_EQ(image->AddFolderItem(0, "New", &fresh), S_OK);
    Value v;
    ASSERT_EQ(image->GetItemProperty(6, inner, &v), S_OK);
    EXPECT_EQ(v.AsInt64(), 1);
    // Items added in the usual way are not marked as imported, even beside imported ones.
    ASSERT_EQ(image->GetItemProperty(6, fresh, &v), S_OK);
    EXPECT_EQ(v.AsInt64(), 0);
    ASSERT_EQ(image->GetItemProperty(7, inner, &v), S_OK);
    EXPECT_DOUBLE_EQ(v.AsDouble().value_or(0), 25570.0);
    // Only the folder is unlinked directly, because the clip's parent is itself imported; the clip
    // goes when the folder's branch is erased.
    EXPECT_EQ(image->DropImported(), S_OK);
    // The new folder keeps its index and its place under the root.
    EXPECT_EQ(Children(*image, 0), std::vector<std::int32_t>{fresh});
    EXPECT_EQ(image->GetItemProperty(2, inner, &v), E_INVALIDARG);
}

} // namespace
} // namespace media
