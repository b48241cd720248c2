#pragma once
// The object factory: turns a class id into a new, default-constructed object. Each class declares
// its identity beside it (`kClass`: id, class name, kind, placement) and each library registers the
// classes it builds with an explicit call at start-up (tools and tests make the same calls); the
// registration records the declaration, so the class names, the kind table and the editor's
// effect commands are views over what was registered. An id without a registered constructor
// creates nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"

struct ObjectClassRow {
    std::int32_t ClassId;
    const char* ClassName;
};
// The classes declared to the program's factory, in id order.
std::vector<ObjectClassRow> ObjectClassTable();
// The class name of a declared id, or null.
const char* FindObjectClassName(int classId);

using ObjectConstructor = std::function<CBaseObject*()>;

class CObjectFactory {
public:
    // The program's factory.
    static CObjectFactory& Instance();

    // Registers a class with the constructor that makes it (replacing an earlier one) and records
    // its declaration and its kind; false for a declaration without a name or no constructor.
    bool Register(const ObjectClass& declaration, ObjectConstructor constructor);
    // Registers a class under the declaration it carries (T::kClass), made by its default
    // constructor.
    template <class T> bool Register() {
        return Register(T::kClass, [] { return static_cast<CBaseObject*>(new T()); });
    }
    // Records the declaration and kind of a class that makes no objects of its own (a base).
    bool Declare(const ObjectClass& declaration);
    template <class T> bool Declare() { return Declare(T::kClass); }
    // Test doubles: a constructor under any id, declared or not (false for no constructor).
    bool Register(int classId, ObjectConstructor constructor);
    void RegisterAny(int classId, ObjectConstructor constructor);
    void Unregister(int classId);
    bool IsRegistered(int classId) const { return m_Constructors.count(classId) != 0; }

    // A new object with one reference for the caller, or null.
    CBaseObject* Create(int classId) const;

    // The declarations recorded, in id order, and the one of an id (or null).
    std::vector<const ObjectClass*> Declarations() const;
    const ObjectClass* FindDeclaration(int classId) const;

private:
    std::map<int, ObjectConstructor> m_Constructors;
    std::map<int, const ObjectClass*> m_Declarations;
};

CBaseObject* CreateObjectByClassID(int classId);
void CreateObjectByClassIDInto(ObjectRef* out, int classId);

// Registers the classes of this library: the plain object, the layer and the points.
void RegisterModelObjectClasses(CObjectFactory& factory = CObjectFactory::Instance());
