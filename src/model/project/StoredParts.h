#pragma once
// Stand-ins for the parts of a project that this program does not read yet (scenes, the resource
// library, the transitions pool, remembered objects of classes the factory cannot create): each
// keeps the sub-storage its part stored as an opaque copy and writes it back unchanged, so opening
// and saving a project never drops them. A new part of this kind writes an empty sub-storage.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/project/ProjectServices.h"

namespace qc::keyed {
class Field;
}

namespace qc::project {

// Largest stored tree held in memory; a larger one fails its read (the open then fails).
constexpr std::uint64_t kMaxStoredTreeBytes = std::uint64_t(1) << 31;

// A storage and everything below it, in memory.
class CStoredTree {
public:
    struct Element {
        std::string name;
        bool isStorage = false;
        CLSID clsid{};
        std::string bytes;             // streams
        std::vector<Element> children; // storages
    };

    // Copies the storage's elements; false when an element cannot be read, the tree nests past
    // the walk's depth or holds more than kMaxStoredTreeBytes.
    [[nodiscard]] bool Read(CStorageReader& storage);
    // Writes the elements into the (new, empty) storage.
    [[nodiscard]] bool Write(CStorageWriter& storage) const;
    bool IsEmpty() const { return m_Root.children.empty(); }

private:
    Element m_Root;
};

// A scene kept as it was stored. Its title and object count are unknown (empty, 0).
class CStoredScene : public IProjectScene {
public:
    bool Load(CStorageReader& storage, ProjectLoadContext& context) override;
    bool Save(CStorageWriter& storage, ProjectSaveContext& context) override;
    std::string GetTitle() const override { return {}; }
    bool IsModified() const override { return false; }
    std::uint32_t GetObjectCount() const override { return 0; }
    void SetNotifyChanges(bool) override {}

private:
    CStoredTree m_Tree;
};

// The format id of the library's section.
constexpr FMTID kLibraryFmtid{
    0x759A78FA, 0xEE9B, 0x42F8, {0x98, 0xCA, 0x1A, 0xBD, 0xF4, 0xA3, 0xCF, 0x0C}};

// A resource library kept as it was stored; it counts no resources. A new one is written as the
// empty library.
class CStoredLibrary : public IProjectLibrary {
public:
    bool GetModifiedFlag() const override { return m_Modified; }
    void SetModifiedFlag(bool modified) override { m_Modified = modified; }
    bool OpenLibrary(CStorageReader& storage, ProjectLoadContext& context) override;
    bool SaveLibrary(CStorageWriter& storage, const std::string& filePath,
                     ProjectSaveContext& context, bool clearModified) override;
    std::uint32_t GetResourceCount() const override { return 0; }
    std::uint32_t GetAnimationFrameCount() const override { return 0; }
    void MarkResourcesToSave(IProjectScene*) override {}
    std::uint32_t GetUsedResourceCount() const override { return 0; }
    std::uint32_t GetUsedAnimationFrameCount() const override { return 0; }

private:
    CStoredTree m_Tree;
    bool m_Read = false;
    bool m_Modified = false;
};

// The keys of pool entry n: its mix-in and mix-out ids (left out when there are none) and its
// NodeUID; the version-2 keys end in "V2" before the index.
std::vector<keyed::Field> TransitionEntryFields(std::string_view version, std::size_t n,
                                                std::vector<std::int32_t>& left,
                                                std::vector<std::int32_t>& right,
                                                std::string& nodeUid);

// The transitions pool kept as it was stored: the version-2 "TransitionsCache" and the version-1
// entries (their scenes, mix-in and mix-out ids and NodeUIDs).
class CStoredTransitionsPool : public ITransitionsPool {
public:
    explicit CStoredTransitionsPool(CProjectSettings* project) : m_Project(project) {}
    int LoadTransitionsV2(CStorageReader& root, CPropertiesReader& section,
                          ProjectLoadContext& context) override;
    int LoadTransitionLinks(CStorageReader&, CPropertiesReader&, ProjectLoadContext&) override {
        return 0;
    }
    bool LoadTransitions(CStorageReader& root, CPropertiesReader& section,
                         ProjectLoadContext& context) override;
    bool SaveTransitionsV2(CStorageWriter& root, CPropertiesWriter& section,
                           ProjectSaveContext& context) override;
    bool SaveTransitions(CStorageWriter& root, CPropertiesWriter& section,
                         ProjectSaveContext& context) override;

private:
    struct Entry {
        std::unique_ptr<CStoredTree> scene, cachedScene;
        std::vector<std::int32_t> left, right;
        std::string nodeUid;
    };
    bool ReadEntries(CStorageReader& root, CPropertiesReader& section);

    CProjectSettings* m_Project;
    std::unique_ptr<CStoredTree> m_Cache;
    std::vector<Entry> m_Entries;
};

// A remembered object of a class the factory cannot create: its class id and its storage.
struct StoredObjectDefault {
    int classId = 0;
    CStoredTree tree;
};

} // namespace qc::project
