#include "ui/timelinecore/MyReportRecord.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/movement/MovePointEffect.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

class CMixed : public CBaseObject {
public:
    int Left = 0;
    int GetLeftMix() const override { return Left; }
};

class CPalette : public IMarkerPalette {
public:
    std::uint32_t GetMarkerColor(int index) const override { return 0x100 + index; }
};

template <class T> T* Add(CVideoObjectHost& host, T* object, int start, int duration) {
    host.AddTop(object);
    object->SetStartTime(start);
    object->SetDurationSimple(duration, false);
    return object;
}

CMyTrackBlock* BlockAt(const CMyReportRecord& row, int index) {
    return dynamic_cast<CMyTrackBlock*>(row.GetTrackItem()->GetBlock(index));
}

std::vector<CMyTrackBlock*> BlocksOfKind(const CMyReportRecord& row, int kind) {
    std::vector<CMyTrackBlock*> out;
    for (int i = 0; i < row.GetTrackItem()->GetBlockCount(); ++i)
        if (BlockAt(row, i)->MarkerType == kind)
            out.push_back(BlockAt(row, i));
    return out;
}

} // namespace

TEST(MyReportRecord, ClipBlocksFollowTheRunningPreviousEnd) {
    struct Case {
        int start, duration, mix, previousEnd;
        int position, length, minLength;
    };
    // clang-format off
    const Case cases[] = {
        {50, 100, 0,  100, 100, 50, 1},   // B after A [0,100)
        {20, 40,  0,  100, 100, 0, 0},    // C under A: nothing shown
        {50, 100, 10, 100, 50, 100, 1},   // B mixed into A keeps its own start
        {-10, 30, 0,  kNoPreviousEnd, -10, 30, 1}, // a negative start survives the cell
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CVideoObjectHost host;
        auto* o = Add(host, new CMixed(), c.start, c.duration);
        o->Left = c.mix;
        CMyReportRecord row(nullptr, nullptr, o);
        row.AddObjectBlocks(o, c.previousEnd);
        ASSERT_EQ(row.GetTrackItem()->GetBlockCount(), 1);
        CMyTrackBlock* b = BlockAt(row, 0);
        EXPECT_EQ(b->GetPosition(), c.position);
        EXPECT_EQ(b->GetLength(), c.length);
        EXPECT_EQ(b->GetMinLength(), c.minLength);
        EXPECT_EQ(b->LinkedObject.Get(), o);
        EXPECT_TRUE(row.CanReceiveBlocks());
    }
}

TEST(MyReportRecord, MovementPathRowHoldsKeysOnly) {
    CObjectFactory::Instance().Declare<qc::effects::CMovePointEffect>(); // its kind's colours
    using qc::objtest::CTestMoveEffectEx;
    using qc::objtest::CTestMovePoint;
    CVideoObjectHost host;
    auto* path = Add(host, new CTestMoveEffectEx(), 0, 100);
    CMyReportRecord empty(nullptr, nullptr, path);
    empty.AddObjectBlocks(path, kNoPreviousEnd);
    EXPECT_EQ(empty.GetTrackItem()->GetBlockCount(), 0);
    EXPECT_FALSE(empty.CanReceiveBlocks());

    const int starts[] = {40, 10, 70};
    for (int i = 0; i < 3; ++i) {
        auto* point = new CTestMovePoint();
        point->SetStartTime(starts[i]);
        point->Data.TrackStartPoint = i == 1 ? 0 : 1;
        path->AddChild(point);
        point->Release();
    }
    CMyReportRecord row(nullptr, nullptr, path);
    row.AddObjectBlocks(path, kNoPreviousEnd);
    ASSERT_EQ(row.GetTrackItem()->GetBlockCount(), 3);
    const auto colors = qc::base::GetObjectTimelineColors(kClassMovePointEffect);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CMyTrackBlock* key = BlockAt(row, i); // list order, not time order
        EXPECT_EQ(key->GetPosition(), starts[i]);
        EXPECT_TRUE(key->BlockIsKey);
        EXPECT_EQ(key->GetColor(), i == 1 ? colors.second : colors.first);
        EXPECT_EQ(key->GetVerticalAlignment(), i == 1 ? 8 : 0);
    }
}

TEST(MyReportRecord, DeleteZoneMarksInSourceTime) {
    struct Case {
        double zone;
        int backwards;
        double trim;
        int mark;
    };
    // clang-format off
    const Case cases[] = {
        {2000, 0, 0,    150},  // 100 + 2 s at 25 fps
        {2000, 1, 0,    250},  // backwards: from the end (100 + 200)
        {2000, 0, 3000, 75},   // before the start trim: before the object's start
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        CVideoObjectHost host;
        host.FrameRate = 25;
        auto* v = Add(host, new CVideoObject(), 100, 200);
        v->GetSettings().PlayingBackwards = c.backwards;
        v->SetCuttedOffsets(c.trim, std::nullopt);
        v->GetDeleteZones() = {{c.zone, 400, 0}};
        CMyReportRecord row(nullptr, nullptr, v);
        row.AddObjectBlocks(v, kNoPreviousEnd);
        auto marks = BlocksOfKind(row, kBlockKindCutFragment);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->GetPosition(), c.mark);
        EXPECT_EQ(marks[0]->GetColor(), kCutFragmentColor);
        EXPECT_TRUE(marks[0]->IsLocked());
        EXPECT_EQ(marks[0]->OwnerObject.Get(), v);
    }
}

TEST(MyReportRecord, ZonesAtOnePositionAndBadZones) {
    CVideoObjectHost host;
    host.FrameRate = 25;
    auto* v = Add(host, new CVideoObject(), 100, 200);
    v->GetDeleteZones() = {
        {2000, 400, 0}, {2000, 800, 0}, {double(NAN), 10, 0}, {4000, INFINITY, 0}};
    CMyReportRecord row(nullptr, nullptr, v);
    row.AddDeleteZoneMarks(v);
    auto marks = BlocksOfKind(row, kBlockKindCutFragment);
    ASSERT_EQ(marks.size(), 2u); // the non-finite zones are skipped
    EXPECT_EQ(marks[0]->GetPosition(), 150);
    EXPECT_EQ(marks[1]->GetPosition(), 150);

    // Without a project: no marks, and the zones no longer claim one.
    CVideoObject* loose = new CVideoObject();
    loose->GetDeleteZones() = {{2000, 400, 1}};
    CMyReportRecord other(nullptr, nullptr, loose);
    other.AddDeleteZoneMarks(loose);
    EXPECT_EQ(other.GetTrackItem()->GetBlockCount(), 0);
    EXPECT_EQ(loose->GetDeleteZones()[0].Reserved, 0);
    loose->Release();
}

// Each mark subtracts the zones that start earlier. A clip of many zones, given out of order and
// with some sharing a start, has every mark where the cuts before it put it (this took quadratic
// time: 100,000 zones were 13 s).
TEST(MyReportRecord, ManyZonesEachMarkedAfterTheCutsBeforeIt) {
    constexpr int kZones = 20000;
    CVideoObjectHost host;
    host.FrameRate = 25;
    auto* v = Add(host, new CVideoObject(), 100, kZones * 2);
    // Zone k starts at 40 + 80k ms and cuts 40 ms, so 40k ms are cut before it and its mark
    // falls at source 40 + 40k ms: frame 1 + k. Every tenth is doubled (same start, 0 ms long),
    // and the list is walked backwards with the odd ones first.
    std::vector<TDeleteZone>& zones = v->GetDeleteZones();
    std::vector<int> frameOf;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = kZones - 1; k >= 0; --k) {
            if (k % 2 != 1 - pass)
                continue;
            zones.push_back({40.0 + 80.0 * k, 40, 0});
            frameOf.push_back(1 + k);
            if (k % 10 == 0) {
                zones.push_back({40.0 + 80.0 * k, 0, 0});
                frameOf.push_back(1 + k);
            }
        }
    CMyReportRecord row(nullptr, nullptr, v);
    row.AddDeleteZoneMarks(v);
    const auto marks = BlocksOfKind(row, kBlockKindCutFragment);
    ASSERT_EQ(marks.size(), zones.size());
    int wrong = 0;
    for (const CMyTrackBlock* mark : marks) {
        ASSERT_GE(mark->ZoneIndex, 0);
        ASSERT_LT(std::size_t(mark->ZoneIndex), zones.size());
        wrong += mark->GetPosition() != 100 + frameOf[std::size_t(mark->ZoneIndex)];
    }
    EXPECT_EQ(wrong, 0);
    for (const TDeleteZone& zone : zones)
        ASSERT_EQ(zone.Reserved, 1);
}

TEST(MyReportRecord, MarkerMarksAndTheirRemoval) {
    CVideoObjectHost host;
    CPalette palette;
    auto* v = Add(host, new CVideoObject(), 100, 200);
    auto* w = Add(host, new CVideoObject(), 300, 200);
    for (int index : {-1, 3, 9}) {
        auto m = std::make_shared<CMarkerObject>();
        m->m_StartTime = 20;
        m->m_ColorIndex = index;
        m->m_Color = 0xABCDEF;
        v->AddMarker(m);
    }
    w->AddMarker(std::make_shared<CMarkerObject>());
    v->GetDeleteZones() = {{2000, 400, 0}};
    CMyReportRecord row(&palette, nullptr, v);
    row.AddObjectBlocks(v, kNoPreviousEnd);
    row.AddObjectBlocks(w, 300);
    auto marks = BlocksOfKind(row, kBlockKindMarker);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0]->GetPosition(), 120);
    EXPECT_EQ(marks[0]->GetColor(), 0xABCDEFu); // own colour
    EXPECT_EQ(marks[1]->GetColor(), 0x103u);    // palette entry 3
    EXPECT_EQ(marks[2]->GetColor(), 0xABCDEFu); // out of the palette: own colour
    EXPECT_FALSE(marks[0]->IsShown());

    row.RemoveDeleteZoneMarks(v);
    EXPECT_EQ(BlocksOfKind(row, kBlockKindCutFragment).size(), 0u);
    EXPECT_EQ(BlocksOfKind(row, kBlockKindMarker).size(), 4u);
    row.RemoveObjectMarks(v);
    EXPECT_EQ(BlocksOfKind(row, kBlockKindMarker).size(), 1u); // w's mark stays
    EXPECT_EQ(BlocksOfKind(row, kBlockKindObject).size(), 2u); // clips stay
    row.AddObjectMarks(v);
    EXPECT_EQ(BlocksOfKind(row, kBlockKindMarker).size(), 4u);
    EXPECT_EQ(BlocksOfKind(row, kBlockKindCutFragment).size(), 1u);

    // An object without a project gets no marker marks.
    CVideoObject* loose = new CVideoObject();
    loose->AddMarker(std::make_shared<CMarkerObject>());
    CMyReportRecord other(&palette, nullptr, loose);
    other.AddMarkerMarks(loose);
    EXPECT_EQ(other.GetTrackItem()->GetBlockCount(), 0);
    loose->Release();
}

TEST(MyReportRecord, CellsExchangeAndRecreation) {
    CVideoObjectHost host;
    auto* layer = new CLayerObject();
    host.AddTop(layer);
    layer->SetObjectId(77);
    layer->SetTitle("Layer 1");
    layer->SetLayerHeight(40);
    CMyReportRecord row(nullptr, nullptr, layer, 192);
    EXPECT_EQ(row.GetLayer(), layer);
    EXPECT_EQ(row.GetRowHeight(), 80);
    EXPECT_EQ(row.GetItemCount(), kColumnCount);
    EXPECT_EQ(row.GetCell(kColumnName)->GetCaption(nullptr), " Layer 1");
    EXPECT_TRUE(row.GetCell(kColumnName)->IsEditable());
    EXPECT_FALSE(row.GetCell(kColumnMenu)->IsEditable());
    EXPECT_EQ(row.GetCell(kColumnMenu)->GetIconIndex(), kIconMenu);
    EXPECT_EQ(row.GetCell(kColumnComposition)->GetAlignment(), 0x400004);
    EXPECT_TRUE(row.GetTrackItem()->IsUnbounded());

    wk::PropExchange px;
    row.StoreTo(&px);
    auto loaded = wk::PropExchange::Parse(px.GetBytes(), nullptr);
    ASSERT_TRUE(loaded);
    qc::TRef<wk::ReportRecord> copy =
        qc::TRef<wk::ReportRecord>::Adopt(wk::ReportRecord::CreateFrom(loaded.get()));
    auto* again = dynamic_cast<CMyReportRecord*>(copy.Get());
    ASSERT_NE(again, nullptr);
    again->BindItems(nullptr);
    EXPECT_NE(again->GetTrackItem(), nullptr);
    EXPECT_FALSE(again->GetLayer()); // the window gives it its layer by id

    // A re-created row with fewer cells: the missing ones are null.
    CMyReportRecord bare;
    bare.BindItems(nullptr);
    EXPECT_EQ(bare.GetTrackItem(), nullptr);
    EXPECT_EQ(bare.GetCell(kColumnName), nullptr);
    EXPECT_NE(bare.GetCell(kColumnLock), nullptr);
}
