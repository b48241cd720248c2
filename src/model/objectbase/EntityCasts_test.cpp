#include "model/objectbase/EntityCasts.h"

#include <gtest/gtest.h>

namespace {

// The id is set without the matching concrete class, which is enough because the casts look at the
// id and at CBaseObject only.
class CClassed : public CBaseObject {
public:
    explicit CClassed(int id) { SetClassId(id); }
};

class CTestResource : public IResource {
public:
    explicit CTestResource(int kind) : m_Kind(kind) {}
    int GetKind() const override { return m_Kind; }

private:
    int m_Kind;
};

} // namespace

TEST(EntityCasts, MatchingClassGivesTheEntityAndOneReference) {
    // All these casts share one signature, so a table of function pointers runs the same checks
    // over each of them.
    struct Case {
        int id;
        MyMem::TRefPtr<CDiagramEntity> (*cast)(CDiagramEntity*);
    };
    // clang-format off
    const Case cases[] = {
        {36, AdvTextObjectRef}, {40, AudioAbstractionObjectRef}, {35, ChartObjectRef},
        {3000, DiagramPropertiesRef}, {13, FreeShapeObjectRef}, {41, PolylineObjectRef},
        {3001, SeriesPropertiesRef}, {37, SubtitleObjectRef},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The neighbouring id is often another entry of the table: 35 + 1 is 36, 36 + 1 is 37, 40
        // + 1 is 41 and 3000 + 1 is 3001. A cast wired to its neighbour's id would therefore be
        // noticed.
        CClassed match(c.id), other(c.id + 1);
        const int before = match.GetRefCount();
        {
            // The inner block ends the handle's life, so the count after it shows that the one
            // added reference was given back.
            auto ref = c.cast(&match);
            EXPECT_EQ(ref.Get(), &match);
            EXPECT_EQ(match.GetRefCount(), before + 1);
        }
        EXPECT_EQ(match.GetRefCount(), before);
        EXPECT_FALSE(c.cast(&other));
        EXPECT_EQ(other.GetRefCount(), before);
        EXPECT_FALSE(c.cast(nullptr));
    }
}

TEST(EntityCasts, ObjectFormsTakeNoReferenceAndRefFormsOne) {
    CClassed point(101), map(1004), video(33), path(1002), text(36);
    const int before = point.GetRefCount();
    EXPECT_EQ(AsServicePoint(&point), &point);
    EXPECT_EQ(AsMoveMapEffect(&map), &map);
    EXPECT_EQ(AsVideoObject(&video), &video);
    // Plain forms are borrowed pointers: after the casts above the count must be what it was.
    EXPECT_EQ(point.GetRefCount(), before);
    EXPECT_EQ(AsServicePoint(&text), nullptr);
    EXPECT_EQ(AsMoveMapEffect(&video), nullptr);
    EXPECT_EQ(AsVideoObject(nullptr), nullptr);
    {
        auto p = AsServicePointRef(&point);
        auto v = AsVideoObjectRef(&video);
        auto m = AsMoveEffectExRef(&path);
        EXPECT_EQ(p.Get(), &point);
        EXPECT_EQ(v.Get(), &video);
        EXPECT_EQ(m.Get(), &path);
        // The starting count was read from another object, which works because all five are built
        // in the same way.
        EXPECT_EQ(path.GetRefCount(), before + 1);
    }
    EXPECT_EQ(path.GetRefCount(), before);
    // Another class or null: empty handles, counts untouched.
    EXPECT_FALSE(AsServicePointRef(&video));
    EXPECT_FALSE(AsVideoObjectRef(&map));
    EXPECT_FALSE(AsMoveEffectExRef(nullptr));
    EXPECT_EQ(video.GetRefCount(), before);
    EXPECT_EQ(map.GetRefCount(), before);
}

TEST(EntityCasts, ResourceVideoByKind) {
    CTestResource video(IResource::kVideo), image(IResource::kImage);
    const int before = video.GetRefCount();
    {
        auto ref = AsResourceVideo(&video);
        EXPECT_EQ(ref.Get(), &video);
        EXPECT_EQ(video.GetRefCount(), before + 1);
    }
    // An image has a valid kind but not the wanted one, so it is refused just like null, and its
    // count stays as it was.
    EXPECT_FALSE(AsResourceVideo(&image));
    EXPECT_FALSE(AsResourceVideo(nullptr));
    EXPECT_EQ(image.GetRefCount(), before);
}
