#pragma once
// The object factory: turns a class id into a new, default-constructed object. The known class ids
// are one fixed table (id and class name); each library registers the constructors of the classes
// it builds with an explicit call at start-up (tools and tests make the same calls). An id without
// a registered constructor, or outside the table, creates nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "model/objectbase/BaseObject.h"

struct ObjectClassRow {
    std::int32_t ClassId;
    const char* ClassName;
};
// The table of class ids, in id order.
std::span<const ObjectClassRow> ObjectClassTable();
// The class name of a known id, or null.
const char* FindObjectClassName(int classId);

using ObjectConstructor = std::function<CBaseObject*()>;

class CObjectFactory {
public:
    // The program's factory.
    static CObjectFactory& Instance();

    // Registers the constructor of a class (replacing an earlier one); false for an id outside the
    // table.
    bool Register(int classId, ObjectConstructor constructor);
    // Registers a class under the id it declares (T::kClass), made by its default constructor.
    template <class T> bool Register() {
        return Register(T::kClass.id, [] { return static_cast<CBaseObject*>(new T()); });
    }
    // Test doubles: classes outside the table register here too, under their own id.
    void RegisterAny(int classId, ObjectConstructor constructor);
    void Unregister(int classId);
    bool IsRegistered(int classId) const { return m_Constructors.count(classId) != 0; }

    // A new object with one reference for the caller, or null.
    CBaseObject* Create(int classId) const;

private:
    std::map<int, ObjectConstructor> m_Constructors;
};

CBaseObject* CreateObjectByClassID(int classId);
void CreateObjectByClassIDInto(ObjectRef* out, int classId);

// Registers the classes of this library: the plain object (0) and the layer (100).
void RegisterModelObjectClasses(CObjectFactory& factory = CObjectFactory::Instance());
