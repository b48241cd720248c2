// The shared writers of the colour pages: the object, then its edit group in list order, each
// once; only objects with their own colour parameters written; a LUT only when the resource is one.
#include "ui/colorpages/EditGroupColour.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "formats/lut/ResourceLUT.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/ObjectTestDoubles.h"

namespace qc::ui {
namespace {

std::vector<int> g_Visits;

class Counted : public objtest::CTestDrawable {
public:
    void InvalidateFromHere() override {
        g_Visits.push_back(GetObjectId());
        if (m_OnVisit)
            m_OnVisit();
    }
    std::function<void()> m_OnVisit;
};

ObjectRef Make(int id) {
    auto* o = new Counted();
    o->SetObjectId(id);
    o->AddKindFlags(kObjAcceptsEffects);
    return ObjectRef::Attach(o);
}

TEST(EditGroupColour, WritersVisitTheObjectThenItsGroupOnce) {
    ObjectRef a = Make(1), b = Make(2), c = Make(3);
    std::vector<CBaseObject*> group{b.Get(), a.Get(), c.Get(), b.Get()}; // the object listed too
    a->SetEditGroup(&group);
    auto lut = MyMem::TRefPtr<formats::CResourceLUT>::Adopt(new formats::CResourceLUT(nullptr));
    struct Case {
        const char* what;
        void (*run)(CBaseObject*, IResource*);
        bool lutAfter;
    } cases[] = {
        {"set", [](CBaseObject* o, IResource* r) { SetObjectLUT(o, r); }, true},
        {"clear", [](CBaseObject* o, IResource*) { ClearObjectLUT(o); }, false},
        {"set again", [](CBaseObject* o, IResource* r) { SetObjectLUT(o, r); }, true},
        // A resource that is not a LUT clears the LUT of the object and its whole group.
        {"not a LUT", [](CBaseObject* o, IResource*) { SetObjectLUT(o, nullptr); }, false},
    };
    for (const Case& t : cases) {
        t.run(a.Get(), lut.Get());
        for (const ObjectRef& o : {a, b, c})
            EXPECT_EQ(bool(o->GetBaseEffectsParams()->GetLut()), t.lutAfter)
                << t.what << " " << o->GetObjectId();
    }
    g_Visits.clear();
    InvalidateObjectAndGroup(a.Get());
    EXPECT_EQ(g_Visits, (std::vector<int>{1, 2, 3}));
    SetObjectInterpolation3D(a.Get(), 2);
    SetObjectInterpolation1D(a.Get(), 4);
    for (const ObjectRef& o : {a, b, c}) {
        EXPECT_EQ(o->GetBaseEffectsParams()->GetLUTInterop3D(), 2);
        EXPECT_EQ(o->GetBaseEffectsParams()->GetLUTInterop1D(), 4);
    }
    // A null object and an object without a group.
    g_Visits.clear();
    InvalidateObjectAndGroup(nullptr);
    SetObjectLUT(nullptr, lut.Get());
    EXPECT_TRUE(g_Visits.empty());
    SetObjectLUT(c.Get(), lut.Get());
    EXPECT_TRUE(c->GetBaseEffectsParams()->GetLut());
    EXPECT_FALSE(b->GetBaseEffectsParams()->GetLut());
    EXPECT_EQ(AsResourceLUT(nullptr).Get(), nullptr);
    EXPECT_EQ(AsResourceLUT(lut.Get()).Get(), lut.Get());
    // A member that an earlier visit removed from the group (and released) is skipped; it lives
    // on until the visit ends.
    {
        ObjectRef d = Make(4);
        group = {b.Get(), d.Get(), c.Get()};
        CBaseObject* gone = d.Get();
        static_cast<Counted*>(b.Get())->m_OnVisit = [&] {
            group.erase(std::find(group.begin(), group.end(), gone));
            d = ObjectRef();
        };
        g_Visits.clear();
        InvalidateObjectAndGroup(a.Get());
        EXPECT_EQ(g_Visits, (std::vector<int>{1, 2, 3}));
        static_cast<Counted*>(b.Get())->m_OnVisit = nullptr;
    }
    a->SetEditGroup(nullptr);
}

TEST(EditGroupColour, EqualDoubleVectors) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> a, b;
        bool equal;
    } cases[] = {
        {{}, {}, true},
        {{1, 2}, {1, 2}, true},
        {{1, 2}, {1, 2, 3}, false},
        {{1, 2}, {1, 2.5}, false},
        {{nan}, {nan}, false},
        {{0.0}, {-0.0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualDoubleVectors(c.a, c.b), c.equal) << c.a.size() << " " << c.b.size();
}

} // namespace
} // namespace qc::ui
