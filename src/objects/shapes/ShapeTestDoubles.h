#pragma once
// Test double: a rectangle shape that keeps its settings in the rectangle's section, and an image
// resource with a stored id.

#include "base/appparams/AppParameters.h"
#include "model/objectbase/StoreContext.h"
#include "objects/shapes/BaseShapeObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::shapetest {

// "ThreadsForObjects" for the life of the object (1: fills may run in stripes).
class ThreadsSetting {
public:
    std::int32_t Threads = 1;
    // The table entry holds the address of Threads, so the object must stay where it was built.
    // The destructor clears the table instead of restoring an earlier one, so instances must not
    // be nested.
    ThreadsSetting() {
        m_Table[0] = {qc::base::kAppParamBool, "ThreadsForObjects", &Threads};
        qc::base::SetAppParameterTable(m_Table);
    }
    ~ThreadsSetting() { qc::base::SetAppParameterTable(nullptr); }

private:
    qc::base::AppParameterEntry m_Table[2] = {};
};

constexpr int kTestRectangleClass = 9101;
inline const FMTID kTestRectangleSection{
    0xCB08FBF9, 0xB0F3, 0x4B93, {0x82, 0x0E, 0x1F, 0xD6, 0x75, 0x3D, 0x74, 0xF1}};

class CTestRectangleShape : public CBaseShapeObject {
public:
    CTestRectangleShape() { SetClassId(kTestRectangleClass); }
    const char* GetRuntimeClassName() const override { return "CTestRectangleShape"; }
    CTestRectangleShape* Clone(int flags) override {
        auto* copy = new CTestRectangleShape;
        copy->Copy(this, flags);
        return copy;
    }
    bool Load(CStorageReader& storage, CLoadContext* context) override {
        CDrawableObject::Load(storage, context);
        auto section = storage.OpenProperties(kTestRectangleSection);
        return LoadShapeSettings(section, context);
    }
    bool Save(CStorageWriter& writer, CSaveContext* context) override {
        bool ok = false;
        {
            // The inner block closes the section before the base class writes to the same writer.
            auto section = writer.CreateProperties(kTestRectangleSection);
            ok = section.GetResult() && SaveShapeSettings(section) && section.GetResult();
        }
        // The base Save comes first in the condition, so it runs even when the section failed.
        return CDrawableObject::Save(writer, context) && ok;
    }
};

// Not a CResourceImage, so as a shape's pattern it makes ResolvedBrushKind return kBrushNone.
class CTestImageResource : public IResource {
public:
    CTestImageResource(int kind, int id) : m_kind(kind), m_id(id) {}
    int GetKind() const override { return m_kind; }
    int GetObjectID() const override { return m_id; }

private:
    int m_kind;
    int m_id;
};

inline ResourceRef MakeResource(int kind, int id) {
    return ResourceRef::Attach(static_cast<IResource*>(new CTestImageResource(kind, id)));
}

} // namespace qc::shapetest
