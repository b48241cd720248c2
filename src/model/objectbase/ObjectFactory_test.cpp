#include "model/objectbase/ObjectFactory.h"

#include <gtest/gtest.h>

#include "model/objectbase/LayerObject.h"

// The table is what was declared: this library's classes with their names, the effect base
// declared but making nothing, and ids nobody declared making nothing either.
TEST(ObjectFactory, TableAndUnknownIds) {
    RegisterModelObjectClasses();
    EXPECT_STREQ(FindObjectClassName(0), "CBaseObject");
    EXPECT_STREQ(FindObjectClassName(100), "CLayerObject");
    EXPECT_STREQ(FindObjectClassName(1000), "CBaseEffect");
    EXPECT_EQ(FindObjectClassName(3), nullptr);
    const std::vector<ObjectClassRow> table = ObjectClassTable();
    ASSERT_GE(table.size(), 3u);
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].ClassId, table[i].ClassId);
    for (int id : {1000, 3, 45, 103, 1005, 2000, 2029, 3002, 4004, -1}) {
        EXPECT_EQ(CreateObjectByClassID(id), nullptr) << id;
        ObjectRef out = ObjectRef::Attach(new CBaseObject());
        CreateObjectByClassIDInto(&out, id);
        EXPECT_FALSE(out) << id;
    }
    // A declaration without a name, or no constructor, registers nothing.
    static const ObjectClass unnamed{.id = 4005};
    EXPECT_FALSE(CObjectFactory::Instance().Register(unnamed, [] { return new CBaseObject(); }));
    EXPECT_FALSE(CObjectFactory::Instance().Register(CLayerObject::kClass, nullptr));
    EXPECT_FALSE(CObjectFactory::Instance().IsRegistered(4005));
}

TEST(ObjectFactory, RegisteredIdsCreateTheirClass) {
    RegisterModelObjectClasses();
    int registered = 0;
    for (const ObjectClassRow& row : ObjectClassTable()) {
        ObjectRef o;
        CreateObjectByClassIDInto(&o, row.ClassId);
        if (!o)
            continue;
        ++registered;
        EXPECT_EQ(o->GetClassId(), row.ClassId);
        EXPECT_TRUE(o->IsKindOf(row.ClassName)) << row.ClassName;
        EXPECT_TRUE(o->IsKindOf("CBaseObject"));
        EXPECT_EQ(o->GetRefCount(), 1);
        EXPECT_EQ(o->GetObjectId(), -1);
    }
    EXPECT_GE(registered, 2);
    ObjectRef plain = ObjectRef::Attach(CreateObjectByClassID(0));
    EXPECT_EQ(plain->GetKindFlags(), 0x8000025u);
    ObjectRef layer = ObjectRef::Attach(CreateObjectByClassID(100));
    EXPECT_NE(dynamic_cast<CLayerObject*>(layer.Get()), nullptr);
}

// Turned on when the last class of the table is built.
TEST(ObjectFactory, DISABLED_EveryTableIdIsRegistered) {
    RegisterModelObjectClasses();
    for (const ObjectClassRow& row : ObjectClassTable())
        EXPECT_TRUE(CObjectFactory::Instance().IsRegistered(row.ClassId)) << row.ClassId;
}
