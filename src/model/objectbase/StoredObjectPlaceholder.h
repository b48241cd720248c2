#pragma once
// An object whose class the program cannot create (not built yet, or unknown) is kept as a
// placeholder: it holds a copy of the object's stored sub-storage and writes it back unchanged
// under the stored class id. Its own class id matches no class, its kind flags are 0 (never drawn,
// hit, selected or given children), and of its content it reads only the object id, so that its
// layer and the references to it hold; when opening a scene gave it a new id, that one value is
// written back changed. Copies share the stored data.

#include <memory>

#include "model/objectbase/BaseObject.h"
#include "storage/keyed/StoredTree.h"

// The class id of placeholders (outside the class table).
constexpr int kClassStoredPlaceholder = -2;

class CStoredObjectPlaceholder : public CBaseObject {
public:
    // Outside the class table, with no kind flags.
    static const ObjectClass kClass;
    explicit CStoredObjectPlaceholder(int storedClassId);

    const char* GetRuntimeClassName() const override { return "CStoredObjectPlaceholder"; }
    bool IsKindOf(std::string_view className) const override;
    CStoredObjectPlaceholder* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override {}

    using CBaseObject::Load;
    using CBaseObject::Save;
    // Takes the copy and the object id; true (a copy that could not be taken leaves it empty).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    // Writes the copy back; false when there is none or a write failed.
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    int GetStoredClassId() const override { return m_StoredClassId; }

    bool HasStoredContent() const { return m_Tree != nullptr; }

private:
    int m_StoredClassId;
    bool m_HasStoredId = false;
    std::int32_t m_StoredId = -1;
    std::shared_ptr<const StoredTreeNode> m_Tree;
};

// A new object of the class (one reference, held by the result), or a placeholder when the
// factory cannot create the class.
ObjectRef CreateObjectOrPlaceholder(int classId);
// True for a placeholder whose stored content could not be copied (its entry is skipped).
bool IsEmptyPlaceholder(const CBaseObject* object);
