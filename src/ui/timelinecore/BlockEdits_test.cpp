// Blocks written back to objects: a movement point reshaping its predecessor and its per-frame
// records, and the records' shift with its bounds.
#include "ui/timelinecore/BlockEdits.h"

#include <gtest/gtest.h>

#include "model/objectbase/MovementPath.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

using namespace qc::timeline;
using namespace qc::objtest;

PathFrameRecord Rec(double x) {
    PathFrameRecord r;
    r.First = CPointD{x, 0};
    return r;
}

// A path with two points [0,20) and [20,40), each with a trajectory child of 20 records.
struct Path {
    CTestMoveEffectEx* path = new CTestMoveEffectEx();
    CTestMovePoint* p1 = new CTestMovePoint();
    CTestMovePoint* p2 = new CTestMovePoint();
    CTestMoveEffectEx* r1 = new CTestMoveEffectEx();
    CTestMoveEffectEx* r2 = new CTestMoveEffectEx();
    Path() {
        for (auto [point, records, start] : {std::tuple{p1, r1, 0}, std::tuple{p2, r2, 20}}) {
            point->SetStartAndDuration(start, 20, false);
            for (int i = 0; i < 20; ++i)
                records->Records.push_back(Rec(start + i));
            records->SetParentObject(point);
            point->GetChildren().GetObjects().push_back(records);
            point->SetParentObject(path);
            path->GetChildren().GetObjects().push_back(point);
        }
    }
    ~Path() { path->Release(); }
};

// The point's clip block (it may overlap its neighbours).
CMyTrackBlock* ClipOf(CBaseObject* o, int position, int length) {
    auto* b = new CMyTrackBlock();
    b->LinkedObject = ObjectRef(o);
    b->MixByOverlap = TRUE;
    b->SetPosition(position);
    b->SetLength(length);
    return b;
}

TEST(BlockEdits, MovementPointMovedLeftReshapesItsPredecessor) {
    struct Case {
        int position;
        int start, duration, predecessor, grown;
    };
    // 10: the predecessor ends at 10; far left: clamped at the path's start, both keep a frame.
    const Case cases[] = {{10, 10, 30, 10, 10}, {-1073741824, 1, 39, 1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Path p;
        qc::TRef<CMyTrackBlock> block =
            qc::TRef<CMyTrackBlock>::Adopt(ClipOf(p.p2, c.position, 20));
        EXPECT_TRUE(WriteBlockToObject(block.Get(), p.p2, true, {}));
        EXPECT_EQ(p.p2->GetStartTime(), c.start);
        EXPECT_EQ(p.p2->GetDuration(), c.duration);
        EXPECT_EQ(p.p1->GetDuration(), c.predecessor);
        EXPECT_EQ(p.p1->GetStartTime() + p.p1->GetDuration(), p.p2->GetStartTime());
        EXPECT_EQ(int(p.r1->Records.size()), std::min(20, c.predecessor));
        ASSERT_EQ(int(p.r2->Records.size()), 20 + c.grown);
        // Copies of the first record in front.
        for (int i = 0; i <= c.grown; ++i)
            EXPECT_EQ(p.r2->Records[std::size_t(i)].First.x, 20.0) << i;
        EXPECT_EQ(block->GetPosition(), c.start);
    }
}

TEST(BlockEdits, FrameRecordsShiftWithinTheirBounds) {
    struct Case {
        int size, oldStart, newStart, expected;
    };
    const Case cases[] = {
        {0, 20, 10, 0}, {3, 20, 10, 13}, {3, 10, 12, 1}, {3, 10, 50, 0}, {3, 10, 10, 3}};
    for (const Case& c : cases) {
        std::vector<PathFrameRecord> records;
        for (int i = 0; i < c.size; ++i)
            records.push_back(Rec(i));
        ShiftFrameRecords(records, c.oldStart, c.newStart);
        EXPECT_EQ(int(records.size()), c.expected) << c.size << " " << c.newStart;
    }
}

// A key block moves only its object's start; a clip block writes start and duration together.
TEST(BlockEdits, KeyBlocksMoveOnlyTheStart) {
    CTestDrawable o;
    o.SetStartAndDuration(10, 30, false);
    CMyTrackBlock key;
    key.LinkedObject = ObjectRef(&o);
    key.BlockIsKey = TRUE;
    key.SetPosition(15);
    key.SetLength(3);
    EXPECT_TRUE(WriteBlockToObject(&key, &o, false, {}));
    EXPECT_EQ(o.GetStartTime(), 15);
    EXPECT_EQ(o.GetDuration(), 30);
    CMyTrackBlock clip;
    clip.LinkedObject = ObjectRef(&o);
    clip.SetPosition(15);
    clip.SetLength(30);
    EXPECT_FALSE(WriteBlockToObject(&clip, &o, false, {}));
    clip.SetLength(12);
    EXPECT_TRUE(WriteBlockToObject(&clip, &o, false, {}));
    EXPECT_EQ(o.GetDuration(), 12);
    key.LinkedObject.Reset();
    clip.LinkedObject.Reset();
}

} // namespace
