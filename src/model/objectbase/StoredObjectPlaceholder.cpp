/*
 * Carries objects of classes the factory cannot create through a load and a save.
 * CreateObjectOrPlaceholder makes the placeholder, Load fills its tree and object id, and Save
 * writes the tree first and then corrects the id if it has changed. IsEmptyPlaceholder tells
 * callers when Load got no tree, in which case Save fails.
 */
#include "model/objectbase/StoredObjectPlaceholder.h"

#include <string>

#include "model/objectbase/ObjectFactory.h"
#include "platform/win/Log.h"

const ObjectClass CStoredObjectPlaceholder::kClass{.id = kClassStoredPlaceholder,
                                                   .setFlags = 0,
                                                   .clearFlags = ~std::uint64_t(0),
                                                   .name = "CStoredObjectPlaceholder",
                                                   .noKind = true};

CStoredObjectPlaceholder::CStoredObjectPlaceholder(int storedClassId)
    : m_StoredClassId(storedClassId) {
    // The kind table has no entry for the placeholder's id: it keeps the plain object's type.
    const std::string type = GetType();
    InitClass(kClass);
    SetType(type);
}

bool CStoredObjectPlaceholder::IsKindOf(std::string_view className) const {
    return className == "CStoredObjectPlaceholder" || CBaseObject::IsKindOf(className);
}

CStoredObjectPlaceholder* CStoredObjectPlaceholder::Clone(int flags) {
    auto* clone = new CStoredObjectPlaceholder(m_StoredClassId);
    clone->Copy(this, flags);
    return clone;
}

void CStoredObjectPlaceholder::Copy(const CDiagramEntity* source, int flags) {
    CBaseObject::Copy(source, flags);
    // A source of another class supplies only the base part, and the stored data here stays. The
    // check also makes the cast below valid.
    if (!source || source == this || !source->IsKindOf("CStoredObjectPlaceholder"))
        return;
    const auto* other = static_cast<const CStoredObjectPlaceholder*>(source);
    m_StoredClassId = other->m_StoredClassId;
    m_HasStoredId = other->m_HasStoredId;
    m_StoredId = other->m_StoredId;
    // Sharing the tree is enough, since it is const once Load has set it.
    m_Tree = other->m_Tree;
}

bool CStoredObjectPlaceholder::Load(CStorageReader& storage, CLoadContext* /*context*/) {
    auto tree = std::make_shared<StoredTreeNode>();
    // Dropped before the copy is tried, so a failed second load cannot leave the earlier object's
    // tree behind. A partly filled tree is discarded too.
    m_Tree.reset();
    if (SUCCEEDED(CopyStoredTree(storage, tree.get())))
        m_Tree = std::move(tree);
    CPropertiesReader section = storage.OpenProperties(FMTID_BaseObject);
    // Without a readable id the object gets -1, and m_HasStoredId keeps Save from adding an id
    // that the stored data never had.
    m_HasStoredId = !section.IsPropertiesFailed() && section.ReadInt("ObjectID", &m_StoredId);
    SetObjectId(m_HasStoredId ? m_StoredId : -1);
    SetLoadedId(GetObjectId());
    QC_LOG_INFO("Object of class %d kept as stored", m_StoredClassId);
    return true;
}

bool CStoredObjectPlaceholder::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = m_Tree && WriteStoredTree(*m_Tree, writer);
    // The tree still holds the id it was read with. If 7 was stored and the object is now 12, the
    // tree writes 7 and this replaces it with 12, so it must come after WriteStoredTree.
    if (ok && m_HasStoredId && GetObjectId() != m_StoredId) {
        auto section = CPropertiesWriter_T<random_write_t>::OpenProperties(writer.GetStorage(),
                                                                           FMTID_BaseObject);
        ok = !section.IsPropertiesFailed() && section.WriteInt("ObjectID", GetObjectId());
    }
    // Counts the step for a failed write as well.
    StepSaveProgress(context);
    return ok;
}

ObjectRef CreateObjectOrPlaceholder(int classId) {
    ObjectRef object = ObjectRef::Attach(CreateObjectByClassID(classId));
    if (!object)
        object = ObjectRef::Attach(new CStoredObjectPlaceholder(classId));
    return object;
}

bool IsEmptyPlaceholder(const CBaseObject* object) {
    // The cast gives null for a null object or another class, so both answer false.
    const auto* placeholder = dynamic_cast<const CStoredObjectPlaceholder*>(object);
    return placeholder && !placeholder->HasStoredContent();
}
