#pragma once
// A stored resource whose kind the program cannot make (a kind not built, type -1 or outside 0 to
// 7, or a medium that failed to open and was not relocated). Stored data is never dropped: the
// placeholder keeps a copy of the record's sub-storage, interprets only "ObjectType" and
// "ObjectID", and writes the copy back unchanged (with its ObjectID rewritten when the library gave
// it another one).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/library/ResourceObject.h"
#include "platform/compound_file/CompoundFile.h"

// A copy of a stored tree of storages and streams.
struct StoredElement {
    std::string name;
    bool isStorage = false;
    CLSID clsid{};
    std::string bytes; // a stream's content
    std::vector<StoredElement> children;
};

// Bounds of a copy: what is read from a file is never trusted to be small.
constexpr std::uint64_t kMaxStoredCopyBytes = std::uint64_t(1) << 30;
constexpr int kMaxStoredCopyDepth = 32;
constexpr std::size_t kMaxStoredCopyElements = 100000;

// Copies everything below the storage; false (and nothing kept) when it is over the bounds or
// cannot be read.
[[nodiscard]] bool CopyStoredTree(cfb::IStorage* storage, StoredElement& out);
// Writes the copy's children into the storage.
[[nodiscard]] bool WriteStoredTree(cfb::IStorage* storage, const StoredElement& tree);

class CResourcePlaceholder : public CResourceObject {
public:
    explicit CResourcePlaceholder(const std::shared_ptr<CResourceLibrary>& library)
        : CResourceObject(library) {}

    bool IsPlaceholder() const override { return true; }
    // Copies the sub-storage and reads "ObjectType" and "ObjectID"; false when the copy is over its
    // bounds or unreadable.
    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    // Writes the copy back; "ObjectID" is rewritten only when it changed since the read.
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void AddUse() override {}

    const StoredElement& GetStoredCopy() const { return m_Stored; }

private:
    StoredElement m_Stored;
};

// Whether a stored type is made by a registered kind; records of other types become placeholders.
bool IsMadeByRegisteredKind(int type);
// The resource that reads a stored record: its kind's class when that kind is registered, else a
// placeholder (not opened yet; the caller runs OpenObject). Raises std::bad_weak_ptr for a library
// that is not shared-owned.
ResourceObjectRef CreateResourceForRecord(CStorageReader& storage, CResourceLibrary& library);
