/*
 * Carries a stored resource through a load and a save without understanding it. CopyStoredTree
 * reads the record's sub-storage into nested StoredElement values, and WriteStoredTree recreates
 * them in another storage. CreateResourceForRecord falls back to a placeholder when no registered
 * kind makes the type. OpenObject must run before SaveObject, because it fills the tree that is
 * written back and notes the ObjectID found in it.
 */
#include "model/library/ResourcePlaceholder.h"

#include "base/streams/StreamHelper.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::library;

namespace {

// Running totals for one whole tree, passed by reference through the recursion so that many small
// branches count together.
struct CopyBudget {
    std::uint64_t bytes = 0;
    std::size_t elements = 0;
};

bool CopyChildren(cfb::IStorage* storage, StoredElement& out, int depth, CopyBudget& budget) {
    // The root is depth 0, so storages nested down to depth 32 are read and one at depth 33 fails
    // the whole copy.
    if (depth > kMaxStoredCopyDepth)
        return false;
    std::vector<STATSTG> elements;
    if (storage->EnumElements(&elements) < 0)
        return false;
    for (const STATSTG& st : elements) {
        if (++budget.elements > kMaxStoredCopyElements)
            return false;
        StoredElement child;
        child.name = st.name;
        if (st.type == STGTY_STORAGE) {
            cfb::IStoragePtr sub;
            if (storage->OpenStorage(st.name, cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE, &sub) <
                    0 ||
                !sub)
                return false;
            child.isStorage = true;
            child.clsid = st.clsid;
            if (!CopyChildren(sub.get(), child, depth + 1, budget))
                return false;
        } else if (st.type == STGTY_STREAM) {
            IStreamPtr stream;
            if (storage->OpenStream(st.name, cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE, &stream) <
                    0 ||
                !stream)
                return false;
            // The size is tested alone as well as in the sum, because a huge stored size could
            // wrap the 64-bit total back under the limit. Both tests come before the resize, so no
            // oversized buffer is allocated.
            const ULONGLONG size = GetStreamSize(stream.get());
            budget.bytes += size;
            if (size > kMaxStoredCopyBytes || budget.bytes > kMaxStoredCopyBytes)
                return false;
            child.bytes.resize(std::size_t(size));
            if (size && ReadStreamBytes(stream.get(), child.bytes.data(), size) < 0)
                return false;
        } else {
            // An element that is neither storage nor stream is left out of the copy, though it has
            // already counted against the element limit.
            continue;
        }
        out.children.push_back(std::move(child));
    }
    return true;
}

constexpr DWORD kCreateMode = cfb::STGM_CREATE | cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE;

} // namespace

bool CopyStoredTree(cfb::IStorage* storage, StoredElement& out) {
    // The tree is built in a local and moved out only on success, so a failed copy leaves the
    // caller's tree as it was.
    StoredElement copy;
    copy.isStorage = true;
    CopyBudget budget;
    if (!storage || !CopyChildren(storage, copy, 0, budget))
        return false;
    out = std::move(copy);
    return true;
}

// Stops at the first failure and leaves the children already written in place. The root's own name
// and class are not applied; only what lies below it is.
bool WriteStoredTree(cfb::IStorage* storage, const StoredElement& tree) {
    if (!storage)
        return false;
    for (const StoredElement& child : tree.children) {
        if (child.isStorage) {
            cfb::IStoragePtr sub;
            if (storage->CreateStorage(child.name, kCreateMode, &sub) < 0 || !sub)
                return false;
            if (child.clsid != CLSID{})
                sub->SetClass(child.clsid);
            if (!WriteStoredTree(sub.get(), child))
                return false;
        } else {
            IStreamPtr stream;
            if (storage->CreateStream(child.name, kCreateMode, &stream) < 0 || !stream)
                return false;
            // The narrowing to DWORD holds for trees from CopyStoredTree, whose streams are at
            // most 1 GiB.
            if (WriteBufferToStream(child.bytes.data(), DWORD(child.bytes.size()), stream.get()) <
                0)
                return false;
        }
    }
    return true;
}

// The range test comes first, so a negative or too large type from a file never reaches the
// registry lookup.
bool IsMadeByRegisteredKind(int type) {
    return type >= 0 && type < kResourceCategoryCount && IsResourceKindRegistered(type);
}

ResourceObjectRef CreateResourceForRecord(CStorageReader& storage, CResourceLibrary& library) {
    std::shared_ptr<CResourceLibrary> owner = library.shared_from_this();
    std::int32_t type = kResourceUnknown;
    storage.OpenProperties(kResourceSectionFmtid).ReadInt("ObjectType", &type);
    // A registered type whose factory returns null also ends as a placeholder, so the caller gets
    // an object either way.
    if (IsMadeByRegisteredKind(type))
        if (ResourceObjectRef resource = CreateResourceObject(type, owner))
            return resource;
    return ResourceObjectRef::Adopt(new CResourcePlaceholder(owner));
}

bool CResourcePlaceholder::OpenObject(CStorageReader& storage,
                                      const ResourceLoadOptions& /*options*/) {
    if (!CopyStoredTree(storage.GetStorage().get(), m_Stored)) {
        QC_LOG_ERROR("Stored resource is over its bounds or unreadable");
        return false;
    }
    CPropertiesReader section = storage.OpenProperties(kResourceSectionFmtid);
    std::int32_t value = 0;
    if (section.ReadInt("ObjectType", &value))
        m_nObjectType = value;
    if (section.ReadInt("ObjectID", &value))
        m_nObjectID = value;
    // Remembers the ID that the copied tree contains; SaveObject compares against it to see
    // whether the library has renumbered the resource.
    m_nStoredObjectID = m_nObjectID;
    return true;
}

bool CResourcePlaceholder::SaveObject(CStorageWriter& storage,
                                      const ResourceSaveOptions& /*options*/) {
    // The tree goes first because it contains the property section that is patched below. With a
    // stored ID of 12 and a current ID of 40, the section is written with 12 and then reopened to
    // set 40; with 12 and 12 the tree alone is enough.
    if (!WriteStoredTree(storage.GetStorage().get(), m_Stored))
        return false;
    if (m_nObjectID == m_nStoredObjectID)
        return true;
    auto section = CPropertiesWriter_T<random_write_t>::OpenProperties(storage.GetStorage(),
                                                                       kResourceSectionFmtid);
    return !section.IsPropertiesFailed() && section.WriteInt("ObjectID", m_nObjectID) &&
           section.GetResult();
}

ResourceObjectRef CResourcePlaceholder::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourcePlaceholder>::Adopt(new CResourcePlaceholder(GetLibrary()));
    copy->CopyFrom(*this);
    // The tree and the ID noted from it must travel together: if the copy is renumbered later,
    // SaveObject still sees the difference and patches the section.
    copy->m_Stored = m_Stored;
    copy->m_nStoredObjectID = m_nStoredObjectID;
    return copy;
}
