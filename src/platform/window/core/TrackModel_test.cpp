// The track control's data half without a window: frame <-> pixel, the view port, block positions
// and lengths at the edges of the position range, the remembered position, gap placement and the
// exchange of track items with blocks of a derived class.
#include "platform/window/core/TrackModel.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace wk {
namespace {

TEST(TrackModel, FramesMapToPixelsOfTheTrackColumn) {
    struct Case {
        double viewMin, viewMax;
        int left, right;
        double frame;
        int x;
    };
    const Case cases[] = {
        {0, 1000, 100, 1100, 0, 100},     {0, 1000, 100, 1100, 1, 101},
        {0, 1000, 100, 1100, 1000, 1100}, {250, 750, 100, 1100, 250, 100},
        {250, 750, 100, 1100, 251, 102},  {250, 750, 100, 1100, 500, 600},
        {500, 500, 100, 1100, 700, 100}, // an empty view: nothing to divide by
        {0, 1000, 100, 100, 700, 100},   // a track column of no width
    };
    for (const Case& c : cases) {
        TrackModel m;
        m.SetTimeLineRange(0, 1000);
        ASSERT_TRUE(m.SetViewPort(c.viewMin, c.viewMax));
        m.SetTrackArea(c.left, c.right);
        EXPECT_EQ(m.PositionToTrack(c.frame), c.x)
            << c.viewMin << ".." << c.viewMax << " f" << c.frame;
        if (c.viewMax > c.viewMin && c.right > c.left)
            EXPECT_EQ(m.TrackToPosition(c.x), int(c.frame));
        else
            EXPECT_EQ(m.TrackToPosition(c.x + 50), int(c.viewMin));
    }
    // Frames far outside the view stay inside the int range.
    TrackModel m;
    m.SetTrackArea(0, 1000);
    ASSERT_TRUE(m.SetViewPort(0, 1));
    EXPECT_EQ(m.PositionToTrack(kTrackMaxPosition), kTrackMaxPosition);
    EXPECT_EQ(m.PositionToTrack(std::nan("")), 0);
}

TEST(TrackModel, ViewPortShiftsIntoTheRangeAndRefusesNonNumbers) {
    struct Case {
        double min, max, wantMin, wantMax;
    };
    const Case cases[] = {
        {-50, 150, 0, 200},   {900, 1100, 800, 1000}, {100, 300, 100, 300},
        {300, 100, 100, 300}, {-10, 2000, 0, 1000},
    };
    for (const Case& c : cases) {
        TrackModel m;
        m.SetTimeLineRange(0, 1000);
        ASSERT_TRUE(m.SetViewPort(c.min, c.max));
        EXPECT_DOUBLE_EQ(m.GetViewPortMin(), c.wantMin);
        EXPECT_DOUBLE_EQ(m.GetViewPortMax(), c.wantMax);
    }
    TrackModel m;
    m.SetTimeLineRange(0, 1000);
    ASSERT_TRUE(m.SetViewPort(10, 20));
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [a, b] : {std::pair{std::nan(""), 5.0}, std::pair{1.0, inf}, std::pair{-inf, 4.0}}) {
        EXPECT_FALSE(m.SetViewPort(a, b));
        EXPECT_DOUBLE_EQ(m.GetViewPortMin(), 10);
        EXPECT_DOUBLE_EQ(m.GetViewPortMax(), 20);
    }
    // A reversed range is put right; an empty one collapses the view onto it.
    m.SetTimeLineRange(500, 200);
    EXPECT_EQ(m.GetTimeLineMin(), 200);
    EXPECT_EQ(m.GetTimeLineMax(), 500);
    m.SetTimeLineRange(7, 7);
    ASSERT_TRUE(m.SetViewPort(0, 100));
    EXPECT_DOUBLE_EQ(m.GetViewPortMin(), 7);
    EXPECT_DOUBLE_EQ(m.GetViewPortMax(), 7);
}

TEST(TrackBlock, PositionsAndLengthsStayInsideTheirRanges) {
    TrackItem item;
    TrackBlock* b = item.Add(new TrackBlock);
    b->SetMinLength(10);
    b->SetMaxLength(100);
    b->SetLength(5);
    EXPECT_EQ(b->GetLength(), 10); // below the minimum
    b->SetLength(500);
    EXPECT_EQ(b->GetLength(), 100);
    b->SetLength(-3);
    EXPECT_EQ(b->GetLength(), 10);
    b->SetPosition(std::numeric_limits<int>::min());
    EXPECT_EQ(b->GetPosition(), kTrackMinPosition);
    b->SetPosition(std::numeric_limits<int>::max());
    EXPECT_EQ(b->GetPosition(), kTrackMaxPosition);
    // At the end of the range the length shrinks so the end does not overflow.
    EXPECT_EQ(b->GetEnd(), kTrackMaxPosition);
    b->SetMinLength(0);
    b->SetPosition(kTrackMaxPosition - 30);
    b->SetLength(100);
    EXPECT_EQ(b->GetLength(), 30);
    EXPECT_EQ(b->GetEnd(), kTrackMaxPosition);
    // A minimum raised above the length lengthens the block.
    b->SetPosition(0);
    b->SetLength(20);
    b->SetMinLength(40);
    EXPECT_EQ(b->GetLength(), 40);
}

TEST(TrackBlock, SettingTheRememberedPositionIsIgnoredUntilItIsChanged) {
    TrackItem item;
    TrackBlock* b = item.Add(new TrackBlock);
    b->SetPosition(100);
    EXPECT_EQ(b->GetRememberedPosition(), 100);
    EXPECT_EQ(b->GetDrawnPosition(), 100);
    b->SetDrawnPosition(130); // a placement moved it for display
    b->SetPosition(100);
    EXPECT_EQ(b->GetDrawnPosition(), 130); // ignored: equal to the remembered position
    b->SetRememberedPosition(0);           // what a forced update does first
    b->SetPosition(100);
    EXPECT_EQ(b->GetDrawnPosition(), 100);
}

TEST(TrackItem, NearestGapPrefersTheNearerPlaceAndTheEarlierOnATie) {
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    struct Case {
        int position, length;
        Ranges ranges;
        int min;
        int want;
    };
    const Case cases[] = {
        {120, 40, {{0, 100}, {150, 300}}, 0, 110}, // ends where the second begins
        {140, 20, {{100, 200}}, 0, 80},            // 60 back or 60 forward: back
        {150, 20, {{100, 200}}, 0, 200},           // nearer forward
        {50, 10, {}, 0, 50},
        {10, 20, {{0, 15}, {25, 60}}, kTrackMinPosition, -20}, // no room between: before
        {10, 20, {{0, 15}, {25, 60}}, 0, 60},                  // ...unless that is out of range
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackItem::NearestGap(c.position, c.length, c.ranges, c.min), c.want)
            << c.position;
}

TEST(TrackItem, BlocksMoveBetweenItemsAndLeaveTheSelectionWhenRemoved) {
    TrackModel model;
    TrackItem a, b;
    a.SetModel(&model);
    b.SetModel(&model);
    TrackBlock* block = a.Add(new TrackBlock);
    qc::TRef<TrackBlock> keep(block);
    model.GetSelectedBlocks()->Add(block);
    EXPECT_TRUE(block->IsSelected());
    b.Add(block);
    EXPECT_EQ(a.GetBlockCount(), 0);
    EXPECT_EQ(b.GetBlockCount(), 1);
    EXPECT_EQ(block->GetItem(), &b);
    EXPECT_TRUE(b.Remove(block));
    EXPECT_FALSE(block->IsSelected());
    EXPECT_EQ(block->GetItem(), nullptr);
}

// A block of the program's kind: its own value exchanged besides the kit's.
class ClipBlock : public TrackBlock {
    WK_DECLARE_TRACK_DYNCREATE(ClipBlock)
public:
    void ExchangeProperties(PropExchange* px) override {
        PX_Int(px, "ObjectID", objectId, -1);
        TrackBlock::ExchangeProperties(px);
    }
    int objectId = -1;
};
WK_IMPLEMENT_TRACK_DYNCREATE(ClipBlock)

TEST(TrackItem, ExchangeRecreatesBlocksByClass) {
    TrackItem item;
    item.SetUnbounded(TRUE);
    auto* clip = new ClipBlock;
    clip->objectId = 42;
    item.Add(clip);
    clip->SetMinLength(2);
    clip->SetPosition(-30);
    clip->SetLength(70);
    clip->SetColor(RGB(1, 2, 3));
    clip->SetCuttedLOffset(1500.5);
    auto* key = new TrackKey;
    item.Add(key);
    key->SetPosition(12);

    PropExchange out;
    item.DoPropExchange(&out);
    std::string error;
    auto in = PropExchange::Parse(out.GetBytes(), &error);
    ASSERT_TRUE(in) << error;
    TrackItem back;
    back.DoPropExchange(in.get());
    ASSERT_FALSE(in->HasError()) << in->GetError();
    EXPECT_TRUE(back.IsUnbounded());
    ASSERT_EQ(back.GetBlockCount(), 2);
    auto* c = dynamic_cast<ClipBlock*>(back.GetBlock(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->objectId, 42);
    EXPECT_EQ(c->GetPosition(), -30);
    EXPECT_EQ(c->GetLength(), 70);
    EXPECT_EQ(c->GetMinLength(), 2);
    EXPECT_EQ(c->GetColor(), RGB(1, 2, 3));
    EXPECT_DOUBLE_EQ(c->GetCuttedLOffset(), 1500.5);
    EXPECT_TRUE(back.GetBlock(1)->IsKeyBlock());
    EXPECT_EQ(back.GetBlock(1)->GetPosition(), 12);

    // An unknown class refuses the whole exchange and leaves the item as it was.
    PropExchange bad;
    int count = 1;
    PX_Int(&bad, "BlockCount", count, 0);
    std::string cls = "NoSuchBlock";
    PX_String(bad.GetSection("Block0"), "ClassName", cls);
    auto badIn = PropExchange::Parse(bad.GetBytes(), &error);
    ASSERT_TRUE(badIn);
    qc::test::LogCapture log;
    back.DoPropExchange(badIn.get());
    EXPECT_TRUE(badIn->HasError());
    EXPECT_EQ(back.GetBlockCount(), 2);
}

} // namespace
} // namespace wk
