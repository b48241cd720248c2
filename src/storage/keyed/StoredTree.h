#pragma once
// A memory copy of one storage with everything below it, taken from a file that is read and
// written back unchanged into another (for stored content that the program cannot interpret). The
// copy is bounded in depth and in bytes like any outside data.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Deepest storage a copy descends into below its root, and most bytes of stream data it holds.
constexpr int kMaxStoredTreeDepth = 64;
constexpr std::uint64_t kMaxStoredTreeBytes = std::uint64_t(256) << 20;

struct StoredTreeNode {
    std::string name;
    bool isStorage = false;
    CLSID clsid{};
    std::vector<BYTE> bytes; // a stream's content
    std::vector<StoredTreeNode> children;
};

// Copies every element below source into out (whose name is left empty). A failure, or a tree past
// the depth or the byte limit, gives an error result and an empty out.
[[nodiscard]] HRESULT CopyStoredTree(CStorageReader& source, StoredTreeNode* out);
// Writes the elements of a copy into target (which must be empty); false when any create or write
// failed.
[[nodiscard]] bool WriteStoredTree(const StoredTreeNode& tree, CStorageWriter& target);

// The indices i of the storages named prefix + i (decimal, no leading zeros) directly inside
// storage that are below limit, in ascending order. Counts read from a file are checked against
// this before anything is reserved.
std::vector<int> FindIndexedStorages(CStorageReader& storage, std::string_view prefix, int limit);
