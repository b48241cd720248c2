#include "model/objectbase/ObjectFactory.h"

#include <gtest/gtest.h>

#include "model/objectbase/LayerObject.h"

TEST(ObjectFactory, TableAndUnknownIds) {
    RegisterModelObjectClasses();
    EXPECT_EQ(ObjectClassTable().size(), 165u);
    for (int id : {1000, 3, 45, 103, 1005, 2000, 2029, 3002, 4004, -1}) {
        EXPECT_EQ(CreateObjectByClassID(id), nullptr) << id;
        ObjectRef out = ObjectRef::Attach(new CBaseObject());
        CreateObjectByClassIDInto(&out, id);
        EXPECT_FALSE(out) << id;
    }
    EXPECT_FALSE(CObjectFactory::Instance().Register(1000, [] { return new CBaseObject(); }));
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
