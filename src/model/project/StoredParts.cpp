/*
 * Copies whole branches of a structured storage into memory as trees of named streams and
 * storages, and writes them back without interpreting their contents. ReadElements and
 * WriteElements do the recursive walk; CStoredTree wraps them, and the scene, library and
 * transitions pool classes keep such trees. The pool also holds a few keyed values per entry, and
 * its load calls have an order: LoadTransitionsV2 fills the entries and the cache, and
 * LoadTransitions only looks at what it left.
 */
#include "model/project/StoredParts.h"

#include <algorithm>

#include "model/project/ProjectSettings.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageWalk.h"

namespace qc::project {
namespace {

// Fills into.children, calling itself for each sub-storage. On false the element may be partly
// filled, and CStoredTree::Read then discards it. The recursion shares total, so the byte limit
// covers the whole tree and not a single stream.
bool ReadElements(const cfb::IStoragePtr& storage, CStoredTree::Element& into, int depth,
                  std::uint64_t& total) {
    if (depth > kMaxStorageDepth)
        return false;
    std::vector<STATSTG> elements;
    if (FAILED(storage->EnumElements(&elements)))
        return false;
    for (const STATSTG& e : elements) {
        CStoredTree::Element item;
        item.name = e.name;
        if (e.type == STGTY_STORAGE) {
            cfb::IStoragePtr child;
            if (FAILED(storage->OpenStorage(e.name, cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE,
                                            &child)))
                return false;
            item.isStorage = true;
            item.clsid = e.clsid;
            if (!ReadElements(child, item, depth + 1, total))
                return false;
        } else if (e.type == STGTY_STREAM) {
            // Subtracting avoids overflow, since total never passes the limit. With 1.5 GiB
            // already counted, 512 MiB are left, so a stream of 600 MiB fails here before its
            // buffer is allocated.
            if (e.cbSize > kMaxStoredTreeBytes - total)
                return false;
            total += e.cbSize;
            IStreamPtr stream;
            if (FAILED(storage->OpenStream(e.name, cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE,
                                           &stream)))
                return false;
            item.bytes.resize(std::size_t(e.cbSize));
            ULONG done = 0;
            // Reads at most 16 MiB (1 << 24) at a time, so 40 MiB take 16, 16 and 8 when each read
            // is full. A short read advances by what arrived; a successful read of 0 bytes has to
            // count as a failure, or the loop would never end.
            for (std::size_t at = 0; at < item.bytes.size(); at += done) {
                const ULONG chunk = ULONG(std::min<std::size_t>(item.bytes.size() - at, 1 << 24));
                if (FAILED(stream->Read(item.bytes.data() + at, chunk, &done)) || done == 0)
                    return false;
            }
        } else {
            // Other element types are left out; falling through would store them as empty streams.
            continue;
        }
        into.children.push_back(std::move(item));
    }
    return true;
}

bool WriteElements(const cfb::IStoragePtr& storage, const CStoredTree::Element& from) {
    constexpr DWORD kMode = cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE;
    for (const CStoredTree::Element& e : from.children) {
        if (e.isStorage) {
            cfb::IStoragePtr child;
            if (FAILED(storage->CreateStorage(e.name, kMode, &child)))
                return false;
            if (e.clsid != GUID_NULL && FAILED(child->SetClass(e.clsid)))
                return false;
            if (!WriteElements(child, e))
                return false;
        } else {
            IStreamPtr stream;
            if (FAILED(storage->CreateStream(e.name, kMode, &stream)))
                return false;
            ULONG done = 0;
            // An empty stream skips this loop but was created above, so it is still there after a
            // save.
            for (std::size_t at = 0; at < e.bytes.size(); at += done) {
                const ULONG chunk = ULONG(std::min<std::size_t>(e.bytes.size() - at, 1 << 24));
                if (FAILED(stream->Write(e.bytes.data() + at, chunk, &done)) || done == 0)
                    return false;
            }
        }
    }
    return true;
}

} // namespace

bool CStoredTree::Read(CStorageReader& storage) {
    m_Root = Element{};
    std::uint64_t total = 0;
    // The walk starts at depth 1, so this storage itself counts towards kMaxStorageDepth. After a
    // failure the tree is empty, never half read.
    if (!storage.GetStorage() || !ReadElements(storage.GetStorage(), m_Root, 1, total)) {
        m_Root = Element{};
        return false;
    }
    return true;
}

bool CStoredTree::Write(CStorageWriter& storage) const {
    return storage.GetStorage() && WriteElements(storage.GetStorage(), m_Root);
}

bool CStoredScene::Load(CStorageReader& storage, ProjectLoadContext&) {
    return m_Tree.Read(storage);
}

bool CStoredScene::Save(CStorageWriter& storage, ProjectSaveContext&) {
    return m_Tree.Write(storage);
}

bool CStoredLibrary::OpenLibrary(CStorageReader& storage, ProjectLoadContext&) {
    m_Read = m_Tree.Read(storage);
    return m_Read;
}

bool CStoredLibrary::SaveLibrary(CStorageWriter& storage, const std::string&,
                                 ProjectSaveContext& context, bool clearModified) {
    bool ok;
    if (m_Read) {
        ok = m_Tree.Write(storage);
    } else {
        // A new library holds no resources.
        CPropertiesWriter section = storage.CreateProperties(kLibraryFmtid);
        if (context.pack)
            section.UpdateResult(section.WriteInt("PackedLibrary", 1));
        section.UpdateResult(section.WriteInt("ObjectsCount", 0));
        ok = section.GetResult();
    }
    // A failed save leaves the flag as it was, so the library still counts as modified.
    if (ok && clearModified)
        m_Modified = false;
    return ok;
}

namespace {

// A sub-storage that cannot be opened gives null and leaves *ok alone, so an entry may lack either
// scene. One that opens but cannot be read sets *ok to false. Nothing here sets it to true, so the
// caller has to initialise it.
std::unique_ptr<CStoredTree> ReadSubTree(CStorageReader& root, const std::string& name, bool* ok) {
    CStorageReader storage = root.OpenStorage(name);
    if (storage.IsFailed())
        return nullptr;
    auto tree = std::make_unique<CStoredTree>();
    if (!tree->Read(storage))
        *ok = false;
    return tree;
}

bool WriteSubTree(CStorageWriter& root, const std::string& name, const CStoredTree& tree) {
    CStorageWriter storage = root.CreateStorage(name);
    return !storage.IsFailed() && tree.Write(storage);
}

} // namespace

// The fields are built on pointers to left, right and nodeUid, so those must outlive the returned
// vector. For n = 3 the keys end in "3" with an empty version and in "V23" with "V2".
std::vector<keyed::Field> TransitionEntryFields(std::string_view version, std::size_t n,
                                                std::vector<std::int32_t>& left,
                                                std::vector<std::int32_t>& right,
                                                std::string& nodeUid) {
    const std::string suffix = std::string(version) + std::to_string(n);
    return {keyed::Field("LeftTransitions" + suffix, &left).SkipEmpty(),
            keyed::Field("RightTransitions" + suffix, &right).SkipEmpty(),
            keyed::Field("NodeUID" + suffix, &nodeUid)};
}

bool CStoredTransitionsPool::ReadEntries(CStorageReader& root, CPropertiesReader& section) {
    m_Entries.clear();
    std::int32_t count = 0;
    section.ReadIntDef("TransitionsPoolCount", &count, 0);
    // The count comes from the stored section: a negative one becomes 0 and a huge one is cut
    // before it drives the loop.
    count = std::clamp(count, 0, kMaxStoredListEntries);
    bool ok = true;
    for (std::int32_t i = 0; i < count && ok; ++i) {
        const std::string n = std::to_string(i);
        Entry entry;
        entry.scene = ReadSubTree(root, "TransitionScene" + n, &ok);
        entry.cachedScene = ReadSubTree(root, "TransitionCachedScene" + n, &ok);
        keyed::LoadFields(section, TransitionEntryFields("", std::size_t(i), entry.left,
                                                         entry.right, entry.nodeUid));
        m_Entries.push_back(std::move(entry));
    }
    return ok;
}

// Returns -1 when a stored tree cannot be read, 0 when there is no cache but version-1 entries
// exist, and 1 when the cache was read or there is neither. In that last case the project is set
// to pool version 2.
int CStoredTransitionsPool::LoadTransitionsV2(CStorageReader& root, CPropertiesReader& section,
                                              ProjectLoadContext&) {
    m_Cache.reset();
    // The older layout stays beside the cache when the pool was converted.
    if (!ReadEntries(root, section))
        return -1;
    CStorageReader cache = root.OpenStorage("TransitionsCache");
    if (cache.IsFailed()) {
        if (!m_Entries.empty())
            return 0;
        m_Project->SetPoolVersion(2);
        m_Project->SetV1ToV2(false);
        return 1;
    }
    auto tree = std::make_unique<CStoredTree>();
    if (!tree->Read(cache))
        return -1;
    m_Cache = std::move(tree);
    return 1;
}

bool CStoredTransitionsPool::LoadTransitions(CStorageReader&, CPropertiesReader&,
                                             ProjectLoadContext&) {
    // Nothing is read here; LoadTransitionsV2 has to run first, since it fills m_Entries.
    if (!m_Entries.empty())
        m_Project->SetPoolVersion(1);
    return true;
}

bool CStoredTransitionsPool::SaveTransitionsV2(CStorageWriter& root, CPropertiesWriter&,
                                               ProjectSaveContext&) {
    if (!m_Cache)
        return true;
    return WriteSubTree(root, "TransitionsCache", *m_Cache);
}

bool CStoredTransitionsPool::SaveTransitions(CStorageWriter& root, CPropertiesWriter& section,
                                             ProjectSaveContext&) {
    bool ok = section.WriteIntDef("TransitionsPoolCount", std::int32_t(m_Entries.size()), 0);
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        const Entry& e = m_Entries[i];
        const std::string n = std::to_string(i);
        if (e.scene && !WriteSubTree(root, "TransitionScene" + n, *e.scene))
            ok = false;
        std::vector<std::int32_t> left = e.left, right = e.right;
        std::string nodeUid = e.nodeUid;
        // SaveFields stands before "&& ok" so that it runs even after an earlier failure. The loop
        // still writes the remaining entries and reports false at the end.
        ok = keyed::SaveFields(section, TransitionEntryFields("", i, left, right, nodeUid)) && ok;
        if (e.cachedScene && !WriteSubTree(root, "TransitionCachedScene" + n, *e.cachedScene))
            ok = false;
    }
    return ok;
}

} // namespace qc::project
