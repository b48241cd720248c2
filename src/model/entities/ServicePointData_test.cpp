/*
 * Checks a service point's stored section, flag exclusions, handle dragging, mirroring, resetting
 * and copying. The storage tests write a file under the test root and read it back, either key by
 * key or through the point's own load; the other tests work on points in memory and compare the
 * exact offsets and flag bits.
 */
#include "model/entities/ServicePointData.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestEnvironment.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using P = CServicePointData;

std::string PathOf(const char* name) {
    return (qc::test::TestRoot() / name).string();
}

TEST(ServicePointData, NewPointWritesOnlyWhatDiffersFromTheStoredDefaults) {
    const std::string path = PathOf("p.stg");
    P point;
    {
        // The writer lives only in this block, so it is destroyed before the file is opened for
        // reading.
        auto w = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(point.SaveServicePointSection(w));
    }
    auto r = CStorageReader::OpenFileStorage(path, false);
    auto props = r.OpenProperties(FMTID_ServicePoint);
    ASSERT_FALSE(props.IsPropertiesFailed());
    // -7 is neither a stored value nor a default, so a read that leaves v alone would show up in
    // the comparison.
    std::int32_t v = -7;
    // Mode 0 and TrackStartPoint 1 are a new point's values but differ from the stored defaults 4
    // and 0, so both keys are present.
    EXPECT_TRUE(props.ReadInt("Mode", &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(props.ReadInt("TrackStartPoint", &v));
    EXPECT_EQ(v, 1);
    // ClosedPolygon has no default in the field table and is therefore present even when false;
    // the same goes for the all-zero CP array below.
    EXPECT_TRUE(props.ReadInt("ClosedPolygon", &v));
    EXPECT_EQ(v, 0);
    for (const char* omitted : {"NewShapeStartPoint", "CWStartPoint", "PointsNumberPrevPath",
                                "PointsNumberNextPath", "CPSymmetrical"})
        EXPECT_FALSE(props.ReadInt(omitted, &v)) << omitted;
    std::vector<double> cp;
    EXPECT_TRUE(props.ReadDoubleArray("CP", &cp));
    EXPECT_EQ(cp.size(), 4u);
}

TEST(ServicePointData, RoundTripAndDefaultsOfMissingKeys) {
    const std::string path = PathOf("p.stg");
    P saved;
    // Mode 4 and track start 0 equal the stored defaults, so they return by way of missing keys. A
    // new point starts with 0 and 1, so the load has to apply those defaults for the checks to
    // pass.
    saved.m_Mode = 4;
    saved.m_TrackStartPoint = 0;
    saved.m_NewShapeStartPoint = 1;
    saved.m_CWStartPoint = 0;
    saved.m_PointsNumberPrevPath = 5;
    saved.m_PointsNumberNextPath = 6;
    saved.m_CP.v = {1.5, -2, 3, 4.25};
    saved.m_CPRel.v = {0.1, 0.2, 0.3, 0.4};
    saved.m_CPSymmetrical = false;
    saved.SetClosedPolygon(true);
    {
        auto w = CStorageWriter::CreateFileStorage(path, false, true);
        ASSERT_TRUE(saved.SaveServicePointSection(w));
        auto sub = w.CreateStorage("Sparse");
        auto props = sub.CreateProperties(FMTID_ServicePoint);
        props.WriteInt("NewShapeStartPoint", 1); // no ClosedPolygon: an old file
        // One value short of the four that two handles need.
        const double three[3] = {9, 9, 9};
        props.WriteDoubleArray("CP", three, 3);
        auto sub2 = w.CreateStorage("Open");
        auto props2 = sub2.CreateProperties(FMTID_ServicePoint);
        // One value too many; copying them all would run past the end of the handle array.
        const double five[5] = {9, 9, 9, 9, 9};
        props2.WriteDoubleArray("CP_rel", five, 5);
    }
    auto r = CStorageReader::OpenFileStorage(path, false);
    P loaded;
    // These two bits do not exclude each other, so the point enters the load with 0x28 set.
    loaded.SetPointFlag(P::FlagPullingOut, true);
    loaded.SetPointFlag(P::FlagNewShapeMode4, true);
    loaded.LoadServicePointSection(r);
    EXPECT_EQ(loaded.m_Mode, 4);
    EXPECT_EQ(loaded.m_TrackStartPoint, 0);
    EXPECT_EQ(loaded.m_NewShapeStartPoint, 1);
    EXPECT_EQ(loaded.m_CWStartPoint, 0);
    EXPECT_EQ(loaded.m_PointsNumberPrevPath, 5);
    EXPECT_EQ(loaded.m_PointsNumberNextPath, 6);
    EXPECT_EQ(loaded.m_CP, saved.m_CP);
    EXPECT_EQ(loaded.m_CPRel, saved.m_CPRel);
    EXPECT_FALSE(loaded.m_CPSymmetrical);
    // Loading sets "handles changed" and "placed by user", which clears 0x08 and 0x20.
    EXPECT_EQ(loaded.m_PointFlags,
              P::FlagHandlesChanged | P::FlagPlacedByUser | P::FlagClosedPolygon);

    // Missing keys: mode 4, no track start; a CP of three values is ignored; a new-shape start
    // point without "ClosedPolygon" is closed.
    auto sparse = r.OpenStorage("Sparse");
    P old;
    // Preset to values other than 9, so that an ignored array shows as unchanged handles.
    old.m_CP.v = {1, 2, 3, 4};
    old.LoadServicePointSection(sparse);
    EXPECT_EQ(old.m_Mode, 4);
    EXPECT_EQ(old.m_TrackStartPoint, 0);
    EXPECT_EQ(old.m_CP.v, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(old.m_CPSymmetrical);
    EXPECT_TRUE(old.IsClosedPolygon());

    auto open = r.OpenStorage("Open");
    P five;
    // Closed beforehand to show that loading can also clear the bit: this section has neither
    // ClosedPolygon nor NewShapeStartPoint, and the latter's default 0 means open.
    five.SetClosedPolygon(true);
    five.m_CPRel.v = {1, 2, 3, 4};
    five.LoadServicePointSection(open);
    EXPECT_FALSE(five.IsClosedPolygon());
    EXPECT_EQ(five.m_CPRel.v, (std::array<double, 4>{1, 2, 3, 4}));

    // No section: nothing changes.
    P untouched;
    untouched.m_Mode = 2;
    auto empty = r.OpenStorage("none");
    // The load returns before it sets "handles changed" and "placed by user", so the flags stay 0
    // as well.
    untouched.LoadServicePointSection(empty);
    EXPECT_EQ(untouched.m_Mode, 2);
    EXPECT_EQ(untouched.m_PointFlags, 0);
}

TEST(ServicePointData, FlagBitsExcludeEachOther) {
    struct Case {
        std::uint8_t before, set, after;
    };
    // The first row starts with both bits that "placed by user" clears, 0x08 and 0x20. The last
    // sets a bit without exclusions, so 0x80 survives and the result is 0xC0.
    const Case cases[] = {
        {0x28, P::FlagPlacedByUser, 0x10}, {0x10, P::FlagPullingOut, 0x08},
        {0x04, P::FlagRedActive, 0x02},    {0x02, P::FlagGreenActive, 0x04},
        {0x80, P::FlagNoHandles, 0xC0},
    };
    for (const Case& c : cases) {
        P p;
        // Assigned directly, so the starting state does not depend on the method under test.
        p.m_PointFlags = c.before;
        p.SetPointFlag(c.set, true);
        EXPECT_EQ(p.m_PointFlags, c.after) << int(c.set);
    }
}

TEST(ServicePointData, DraggingHandles) {
    // Symmetrical: the other handle mirrors the active one.
    P p;
    // Without the red bit the drag would move green.
    p.SetPointFlag(P::FlagRedActive, true);
    p.SetActiveControlHandle(3, 4, false);
    EXPECT_EQ(p.m_CP.v, (std::array<double, 4>{3, 4, -3, -4}));
    EXPECT_TRUE(p.m_CPSymmetrical);
    EXPECT_TRUE(p.HasPointFlag(P::FlagHandlesChanged | P::FlagPlacedByUser));

    // With Ctrl the other handle stays and the symmetry ends.
    p.SetActiveControlHandle(5, 0, true);
    EXPECT_EQ(p.m_CP.v, (std::array<double, 4>{5, 0, -3, -4}));
    EXPECT_FALSE(p.m_CPSymmetrical);

    // Not symmetrical, no Ctrl: the other handle turns by the same angle and keeps its length.
    P q;
    q.m_CPSymmetrical = false;
    q.m_CP.v = {0, 0, 2, 0}; // green active (red bit clear)
    q.m_CP.X(P::RedHandle) = 0;
    q.m_CP.Y(P::RedHandle) = 3;
    q.SetActiveControlHandle(0, 2, false); // green turns by +90 degrees
    // Red keeps its length 3 and goes from 90 to 180 degrees. The tolerance absorbs the rounding
    // of atan2, cos and sin.
    EXPECT_NEAR(q.m_CP.X(P::RedHandle), -3, 1e-12);
    EXPECT_NEAR(q.m_CP.Y(P::RedHandle), 0, 1e-12);

    // Ctrl with the no-handles bit still mirrors.
    P r;
    r.SetPointFlag(P::FlagNoHandles, true);
    r.SetActiveControlHandle(1, 1, true);
    // No active bit is set, so green takes (1, 1) and red becomes its mirror image.
    EXPECT_EQ(r.m_CP.v, (std::array<double, 4>{-1, -1, 1, 1}));

    // While handles are pulled out, a move does not mark them placed.
    P s;
    s.SetPointFlag(P::FlagPullingOut, true);
    // The point does move here, by 1, so only the pulling-out bit keeps the placed bit from being
    // set.
    s.SetActiveControlHandle(1, 0, false);
    EXPECT_FALSE(s.HasPointFlag(P::FlagPlacedByUser));
}

TEST(ServicePointData, ResetMirrorAndCopy) {
    P p;
    p.m_CP.v = {1, 2, 3, 4};
    p.m_CPRel.v = {0.1, 0.2, 0.3, 0.4};
    p.m_CPSymmetrical = false;
    EXPECT_TRUE(p.HasControlHandles());
    // Red is the target: it takes the negated green offset (3, 4), and its own (1, 2) is lost.
    p.MirrorHandle(P::RedHandle);
    EXPECT_EQ(p.m_CP.v, (std::array<double, 4>{-3, -4, 3, 4}));
    EXPECT_TRUE(p.m_CPSymmetrical);
    p.ResetHandle(P::GreenHandle);
    EXPECT_EQ(p.m_CP.v, (std::array<double, 4>{-3, -4, 0, 0}));
    // Mirroring left the relative offsets alone; the reset then zeroed only the green pair.
    EXPECT_EQ(p.m_CPRel.v, (std::array<double, 4>{0.1, 0.2, 0, 0}));
    EXPECT_FALSE(p.m_CPSymmetrical);

    // Written directly because SetPointFlag would not leave mutually exclusive bits set together.
    // Of 0xFF the copy keeps 0x01, 0x10 and 0x80, which makes 0x91.
    p.m_PointFlags = 0xFF;
    p.m_Mode = 4;
    P copy;
    copy.CopyServicePointData(p);
    EXPECT_EQ(copy.m_PointFlags, 0x91);
    EXPECT_EQ(copy.m_Mode, 4);
    EXPECT_EQ(copy.m_CP, p.m_CP);

    p.ResetHandles();
    EXPECT_FALSE(p.HasControlHandles());
    EXPECT_EQ(p.m_CPRel, CPHandles{});
    EXPECT_TRUE(p.m_CPSymmetrical);
}

} // namespace
