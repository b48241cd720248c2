/*
 * Keeps two maps keyed by class id, one of constructors and one of declarations, and answers
 * creation from the first and name lookups from the second. An id can therefore have a name yet
 * create nothing, or create objects without appearing in the class table. Registration has to run
 * before the first creation or lookup that depends on it.
 */
#include "model/objectbase/ObjectFactory.h"

#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/TrackingPoint.h"

std::vector<ObjectClassRow> ObjectClassTable() {
    std::vector<ObjectClassRow> rows;
    for (const ObjectClass* declaration : CObjectFactory::Instance().Declarations())
        rows.push_back({declaration->id, declaration->name});
    return rows;
}

const char* FindObjectClassName(int classId) {
    const ObjectClass* declaration = CObjectFactory::Instance().FindDeclaration(classId);
    return declaration ? declaration->name : nullptr;
}

CObjectFactory& CObjectFactory::Instance() {
    static CObjectFactory factory;
    return factory;
}

bool CObjectFactory::Declare(const ObjectClass& declaration) {
    if (!declaration.name)
        return false;
    // Only the address is stored, so the declaration must outlive the factory's use of it, as a
    // static kClass does.
    m_Declarations[declaration.id] = &declaration;
    if (!declaration.noKind)
        qc::base::RegisterObjectKind(declaration.id, declaration.kind);
    return true;
}

bool CObjectFactory::Register(const ObjectClass& declaration, ObjectConstructor constructor) {
    // The constructor is tested first, so a refused registration leaves no declaration behind.
    if (!constructor || !Declare(declaration))
        return false;
    m_Constructors[declaration.id] = std::move(constructor);
    return true;
}

bool CObjectFactory::Register(int classId, ObjectConstructor constructor) {
    if (!constructor)
        return false;
    m_Constructors[classId] = std::move(constructor);
    return true;
}

std::vector<const ObjectClass*> CObjectFactory::Declarations() const {
    std::vector<const ObjectClass*> all;
    all.reserve(m_Declarations.size());
    for (const auto& [id, declaration] : m_Declarations)
        all.push_back(declaration);
    return all;
}

const ObjectClass* CObjectFactory::FindDeclaration(int classId) const {
    auto it = m_Declarations.find(classId);
    return it != m_Declarations.end() ? it->second : nullptr;
}

void CObjectFactory::RegisterAny(int classId, ObjectConstructor constructor) {
    if (constructor)
        m_Constructors[classId] = std::move(constructor);
}

// The declaration stays, so the id keeps its name and table row while Create returns null for it.
void CObjectFactory::Unregister(int classId) {
    m_Constructors.erase(classId);
}

CBaseObject* CObjectFactory::Create(int classId) const {
    auto it = m_Constructors.find(classId);
    return it != m_Constructors.end() ? it->second() : nullptr;
}

CBaseObject* CreateObjectByClassID(int classId) {
    return CObjectFactory::Instance().Create(classId);
}

// Attach takes over the caller's reference from Create; an unknown id leaves out empty, dropping
// what it held.
void CreateObjectByClassIDInto(ObjectRef* out, int classId) {
    *out = ObjectRef::Attach(CreateObjectByClassID(classId));
}

void RegisterModelObjectClasses(CObjectFactory& factory) {
    factory.Register(kBaseObjectClass, [] { return new CBaseObject(); });
    factory.Register<CLayerObject>();
    // Declared only: id 1000 gets a name, but creating it yields null.
    factory.Declare<CBaseEffect>();
    RegisterPointObjectClasses(factory);
}
