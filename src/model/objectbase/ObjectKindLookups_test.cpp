/*
 * Checks that the look-ups taking an object agree with the class-id forms for a layer, and what
 * they give for null.
 */
#include "model/objectbase/ObjectKindLookups.h"

#include <gtest/gtest.h>

#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"

TEST(ObjectKindLookups, ObjectFormsEqualClassIdForms) {
    RegisterModelObjectClasses(); // the layer's kind
    CLayerObject layer;
    EXPECT_EQ(GetObjectKindGroup(&layer), qc::base::GetObjectKindGroupById(100));
    EXPECT_EQ(GetObjectKindIcon(&layer), qc::base::GetObjectKindIcon(100));
    EXPECT_EQ(GetObjectTimelineColors(&layer), qc::base::GetObjectTimelineColors(100));
    EXPECT_EQ(GetObjectKindGroup(nullptr), -1);
    EXPECT_EQ(GetObjectKindIcon(nullptr), -1);
    // For null the pair's two colours must be equal; which colour it is stays open here.
    const auto fallback = GetObjectTimelineColors(nullptr);
    EXPECT_EQ(fallback.first, fallback.second);
}
