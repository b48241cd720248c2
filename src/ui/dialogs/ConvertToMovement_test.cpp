// A shape's path turned into a movement: the stretch and timing rules on a square and an open
// path, and the dialog rebuilding the tracking point's movement in a real container.
#include "ui/dialogs/ConvertToMovement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/movement/MovePointEffect.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "objects/shapes/FreeShapeObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

using namespace qc::objtest;
using namespace qc::containertest;

// Four corners joined by 100-unit sides, the last of which leads back to the first, so a fraction
// of 0.25 is exactly one side. The handles are zero and the mode stays 0, which makes every side
// straight.
MovementPathInput Square() {
    MovementPathInput p;
    for (CPointD at : {CPointD{0, 0}, CPointD{100, 0}, CPointD{100, 100}, CPointD{0, 100}})
        p.Nodes.push_back({at, {0, 0}, {0, 0}});
    p.Lengths = {100, 100, 100, 100};
    p.TotalLength = 400;
    p.Closed = true;
    return p;
}

// Two sides of the square without the way back. The length list still has one entry per node, so
// the last is 0 for the closing side that an open path lacks.
MovementPathInput OpenCorner() {
    MovementPathInput p;
    for (CPointD at : {CPointD{0, 0}, CPointD{100, 0}, CPointD{100, 100}})
        p.Nodes.push_back({at, {0, 0}, {0, 0}});
    p.Lengths = {100, 100, 0};
    p.TotalLength = 200;
    p.OpenPath = true;
    return p;
}

// Writes each stop as "(x,y)length", separated by spaces, so a whole result can be compared with
// one string. %g keeps six significant digits, which lets 89.6 match even when the computed double
// is off in its last bits.
std::string Describe(const std::vector<MovementStop>& stops) {
    std::string out;
    for (const MovementStop& s : stops) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s(%g,%g)%g", out.empty() ? "" : " ", s.Node.Position.x,
                      s.Node.Position.y, s.Length);
        out += buf;
    }
    return out;
}

// Each row gives start and length as fractions of the path, for a shape of 100 frames. On the
// square one frame therefore covers 4 units, the limit below which a piece at either end gives no
// stop.
TEST(PathMovement, StretchesOfClosedAndOpenPaths) {
    struct Case {
        const char* what;
        MovementPathInput path;
        double start, length;
        bool opposite;
        const char* stops;
    };
    // The 80 % row starts at 320 of 400, 20 units into the last side. The split parameter is 0.2,
    // and with zero handles the point moves by 3t²-2t³ = 0.104 of the side, from y 100 to 89.6.
    // The stretch ends at 520, that is 120 after the wrap, 20 units into the second side at y
    // 10.4. In the 0.245 row the start is at 98, and the 2 units left before the corner are less
    // than a frame's 4.
    const Case cases[] = {
        {"whole closed path: every point, back to the first", Square(), 0, 1, false,
         "(0,0)100 (100,0)100 (100,100)100 (0,100)100 (0,0)0"},
        // Straight sides are split as cubics with zero handles: a split point lies on its side
        // but not at its share of the side's length.
        {"80 % for 50 %: past the first point into the second side", Square(), 0.8, 0.5, false,
         "(0,89.6)80 (0,0)100 (100,0)20 (100,10.4)0"},
        {"open path beyond its end stops at its last point", OpenCorner(), 0.5, 0.8, false,
         "(100,0)100 (100,100)0"},
        {"pieces under a frame at both ends are no points", Square(), 0.245, 1, false,
         "(100,0)100 (100,100)100 (0,100)100 (0,0)98 (100,0)0"},
        {"opposite walks backwards", Square(), 0, 0.25, true, "(0,0)100 (0,100)0"},
        {"inside one segment", Square(), 0.05, 0.1, false, "(10.4,0)80 (64.8,0)60"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Describe(ComputePathMovement(k.path, k.start, k.length, k.opposite, 100)),
                  k.stops)
            << k.what;
}

// Three inputs that must give an empty result: a single node, a path whose sides all have length
// 0, and a stretch of length 0.
TEST(PathMovement, NothingFromPathsItCannotWalk) {
    MovementPathInput one = Square();
    one.Nodes.resize(1);
    one.Lengths.resize(1);
    EXPECT_TRUE(ComputePathMovement(one, 0, 1, false, 100).empty());
    MovementPathInput flat = Square();
    flat.Lengths = {0, 0, 0, 0};
    flat.TotalLength = 0;
    EXPECT_TRUE(ComputePathMovement(flat, 0, 1, false, 100).empty()) << "no division by 0";
    EXPECT_TRUE(ComputePathMovement(Square(), 0.3, 0, false, 100).empty());
}

// Mode 3 ignores the zero handles stored in the nodes. Node (100,0) gets a quarter of the
// difference between its neighbours, (100,100) / 4 = (25,25), as its outgoing handle and the
// negative of it as its incoming one.
TEST(PathMovement, SmoothPathsTakeHandlesFromTheNeighbours) {
    MovementPathInput p = Square();
    p.Mode = 3;
    const auto stops = ComputePathMovement(p, 0, 1, false, 100);
    ASSERT_EQ(stops.size(), 5u);
    // Node (100,0): its neighbours (0,0) and (100,100) give ±(25, 25).
    EXPECT_DOUBLE_EQ(stops[1].Node.Out.x, 25);
    EXPECT_DOUBLE_EQ(stops[1].Node.Out.y, 25);
    EXPECT_DOUBLE_EQ(stops[1].Node.In.x, -25);
    // A split keeps the curve: the halves' handles are shorter than the whole one's.
    const auto half = ComputePathMovement(p, 0.125, 0.25, false, 100);
    ASSERT_GE(half.size(), 2u);
    EXPECT_LT(std::hypot(half[0].Node.Out.x, half[0].Node.Out.y), 25 * std::sqrt(2.0));
}

// Puts a closed square shape and a tracking point into a real container and collects the shape's
// paths, so the dialog runs on the same records the canvas would hand it.
struct MovementDialogFixture : ContainerTest {
    wk::test::Harness h;
    CFreeShapeObject* shape = nullptr;
    CBaseObject* point = nullptr;
    std::vector<MovementPathRecord> paths;

    void SetUp() override {
        ContainerTest::SetUp();
        // The movement classes have to be registered before the dialog builds a trajectory, since
        // its objects are identified by these class ids.
        effects::RegisterMovementEffectClasses(CObjectFactory::Instance());
        shape = new CFreeShapeObject();
        shape->SetStartAndDuration(10, 100);
        shape->SetRect(0, 0, 100, 100);
        shape->SetTitle("Square");
        const CPointD corners[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        for (std::size_t i = 0; i < 4; ++i) {
            // Each corner is a rectangle without extent at its position. Only the first carries
            // the start and closed flags, which is why the four points count as one closed path.
            // Release gives back the creation reference once the shape has the child.
            auto* p = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
            p->SetStartAndDuration(0, 100);
            p->SetRect(corners[i].x, corners[i].y, corners[i].x, corners[i].y);
            p->m_TrackStartPoint = i == 0;
            p->m_NewShapeStartPoint = i == 0;
            p->SetClosedPolygon(i == 0);
            shape->AddChild(p);
            p->Release();
        }
        Add(shape);
        paths = CollectMovementPaths(shape, 1.0);
        ASSERT_EQ(paths.size(), 1u);
        point = Add(CreateObjectByClassID(kClassTrackingPoint));
        c.SetActiveObjectByIDEx(point->GetObjectId(), false, false);
    }
    // Drops answers a failed test may have left queued, so that they cannot end a dialog of the
    // next test.
    void TearDown() override { wk::ModalAnswers::Get().Clear(); }

    // The movement points of the tracking point's trajectory, in order.
    std::vector<effects::CMovePointEffect*> Points() {
        // Stays empty when the point has no trajectory. Children of other classes are skipped by
        // the cast.
        std::vector<effects::CMovePointEffect*> out;
        const ObjectRef move = point->GetChildren().FindObjectOfClass(kClassMoveEffectEx);
        if (move)
            for (CBaseObject* o : move->GetChildren().GetObjects())
                if (auto* p = dynamic_cast<effects::CMovePointEffect*>(o))
                    out.push_back(p);
        return out;
    }
    int Count(int classId) {
        int n = 0;
        for (int i = 0; i < c.GetSize(); ++i)
            n += c.GetObjectAt(i)->IsClassId(classId);
        return n;
    }
    // Queues the answer before the dialog opens, because DoModal picks it up while running. The
    // counters 3 and 5 are the same on each call, which is what lets two runs be compared by
    // object name. Returns how often the canvas was asked to repaint.
    int Run(const std::string& json, int result = wk::IDOK) {
        wk::ModalAnswers::Get().QueueModal("CConvertToMovement", result, json);
        int redraws = 0;
        CConvertToMovement d(nullptr, [&] { ++redraws; });
        d.Prepare(point, paths, 3, 5);
        EXPECT_EQ(d.DoModal(), result);
        return redraws;
    }
};

TEST_F(MovementDialogFixture, AnswersRebuildTheTrackingPointsMovement) {
    EXPECT_GE(Run(R"({"start": 80, "end": 50})"), 2) << "built at opening and after the answer";
    EXPECT_EQ(Count(kClassMoveEffectEx), 1);
    // The points are the stops of the answered stretch.
    const auto stops = ComputePathMovement(MovementPathFromRecord(paths[0]), 0.8, 0.5, false, 100);
    ASSERT_GE(stops.size(), 3u);
    auto points = Points();
    ASSERT_EQ(points.size(), stops.size());
    EXPECT_EQ(points[0]->GetParentObject()->GetClassId(), kClassMoveEffectEx);
    EXPECT_EQ(points[0]->GetParentObject()->GetParentObject(), point);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i]->Position().x, stops[i].Node.Position.x) << i;
        EXPECT_DOUBLE_EQ(points[i]->Position().y, stops[i].Node.Position.y) << i;
        if (i == 0) {
            EXPECT_EQ(points[i]->GetStartTime(), 0); // the trajectory times the others itself
        }
        EXPECT_EQ(points[i]->IsKeyPoint(), i == 0);
        EXPECT_EQ(points[i]->GetDuration(), i == 0 ? 100 : 0);
    }
    // The tracking point takes over the shape's time, start 10 and duration 100, and is moved to
    // the first stop.
    EXPECT_EQ(point->GetStartTime(), 10);
    EXPECT_EQ(point->GetDuration(), 100);
    EXPECT_DOUBLE_EQ(point->GetLeft(), stops[0].Node.Position.x);
    EXPECT_DOUBLE_EQ(point->GetTop(), stops[0].Node.Position.y);
    const std::string firstName = points[0]->GetTitle();

    // Rebuilt: the previous movement goes, and the names come out alike.
    Run(R"({"opposite": 0})");
    EXPECT_EQ(Count(kClassMoveEffectEx), 1);
    points = Points();
    ASSERT_EQ(points.size(),
              ComputePathMovement(MovementPathFromRecord(paths[0]), 0, 1, false, 100).size())
        << "the defaults: the whole path";
    EXPECT_EQ(points[0]->GetTitle(), firstName);
}

TEST_F(MovementDialogFixture, PathLinesAreNamedAfterTheShape) {
    wk::ModalAnswers::Get().QueueModal("CConvertToMovement", wk::IDCANCEL, "");
    CConvertToMovement d;
    d.Prepare(point, paths, 1, 1);
    std::string line;
    // The list text has to be read while the dialog is open, so the hook does it during DoModal
    // and then ends the dialog itself.
    h.OnModal<CConvertToMovement>([&](CConvertToMovement& dlg) {
        line = static_cast<wk::ListBox*>(dlg.GetDlgItem(1266))->GetText(0);
        dlg.EndDialog(wk::IDCANCEL);
    });
    wk::ModalAnswers::Get().Clear();
    EXPECT_EQ(d.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(line, "Square: path 1");
    // Path 0 was applied on opening. Cancel leaves that index as it is instead of resetting it to
    // -1.
    EXPECT_EQ(d.GetAppliedPath(), 0);
}

} // namespace
} // namespace qc::ui
