/*
 * Checks the marker tooltip, the copying of a record into a marker, the colour lookup by index,
 * the tooltip of an object marker block and the search for the marker that a timeline item shows.
 * The cases run at 30 frames per second, so frame 90 reads as three seconds. Objects sit in a
 * CVideoObjectHost, which stands for the project, while marker records are shared pointers held by
 * the tests, so that resetting one shows what happens once a record has gone.
 */
#include "ui/timelinecore/MyTrackMarker.h"

#include <gtest/gtest.h>

#include "model/objectbase/ModelInterfaces.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

// Returns 0x100 plus the index, so an expected colour tells which entry was asked for and cannot
// be confused with the record's own colour.
class CPalette : public IMarkerPalette {
public:
    std::uint32_t GetMarkerColor(int index) const override { return 0x100 + index; }
};

} // namespace

// The first four rows have equal times and cover each mix of name and comment; the last two differ
// in time and need both lines. Frame 150 at 30 fps is 5 seconds, frame 60 is 2.
TEST(MyTrackMarker, TooltipTable) {
    struct Case {
        const char* name;
        const char* comment;
        int global, local;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"Intro", "", 90, 90, "Intro\nGlobal time: 00:00:03.00 / 90"},
        {"Intro", "see", 90, 90, "Intro\nGlobal time: 00:00:03.00 / 90\n\nsee"},
        {"", "see", 90, 90, "Global time: 00:00:03.00 / 90\n\nsee"},
        {"", "", 90, 90, "00:00:03.00 / 90"},
        {"In", "", 150, 60, "In\nGlobal time: 00:00:05.00 / 150\nLocal time: 00:00:02.00 / 60"},
        {"", "", 150, 60, "Global time: 00:00:05.00 / 150\nLocal time: 00:00:02.00 / 60"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FormatMarkerTooltip(c.name, c.comment, true, c.global, c.local, 30.0), c.text)
            << c.name << "/" << c.comment << "/" << c.global;
}

TEST(MyTrackMarker, RecordFillsTheMarker) {
    CVideoObjectHost project;
    project.FrameRate = 30;
    auto record = std::make_shared<CMarkerObject>();
    record->m_Name = "Chapter";
    record->m_ShowName = 0;
    record->m_Comment = "c";
    record->m_ColorIndex = -1;
    record->m_Color = 0x123456;
    // NewTrackMarker hands over its one reference; Adopt takes it on, and the TRef releases it at
    // the end of the test.
    qc::TRef<CMyTrackMarker> marker =
        qc::TRef<CMyTrackMarker>::Adopt(CMyTrackMarker::NewTrackMarker());
    EXPECT_EQ(marker->GetTooltipText(), ""); // tooltips off until filled
    marker->SetMarkerRecord(record);
    marker->UpdateFromRecord(&project);
    EXPECT_EQ(marker->GetCaption(), "Chapter");
    EXPECT_FALSE(marker->IsCaptionVisible());
    EXPECT_EQ(marker->GetBackColor(), 0x123456u);
    EXPECT_FALSE(marker->IsUseDefaultColor());
    marker->SetPosition(90);
    // Position and global time are both 90, so the tooltip below has a single time line.
    marker->SetGlobalTime(90);
    EXPECT_EQ(marker->GetTooltipText(), "Chapter\nGlobal time: 00:00:03.00 / 90\n\nc");
    marker->SetToolTipVisible(FALSE);
    EXPECT_EQ(marker->GetTooltipText(), "");

    // A palette colour keeps the marker's own colour but leaves the default colour.
    record->m_ColorIndex = 3;
    record->m_Color = 0x654321;
    // Set back to TRUE so that the check below proves the update clears it, and not that it was
    // still clear from the first one.
    marker->SetUseDefaultColor(TRUE);
    // Without a project the frame rate is left alone and the rest is still copied.
    marker->UpdateFromRecord(nullptr);
    EXPECT_EQ(marker->GetBackColor(), 0x123456u);
    EXPECT_FALSE(marker->IsUseDefaultColor());
    // A record that has gone leaves the last texts.
    record.reset();
    // The test held the only strong reference, so the marker's weak one no longer locks and the
    // update returns before touching anything.
    marker->UpdateFromRecord(&project);
    EXPECT_EQ(marker->GetCaption(), "Chapter");
}

TEST(MyTrackMarker, RecordColourIndexIsRangeChecked) {
    CPalette palette;
    CMarkerObject record;
    record.m_Color = 0xABCDEF;
    // Both sides of the range: -1 and 8 are the nearest indexes outside 0..7, and 100 and -5 lie
    // further out.
    for (int index : {-1, 8, 100, -5}) {
        record.m_ColorIndex = index;
        EXPECT_EQ(MarkerRecordColor(record, &palette), 0xABCDEFu) << index;
    }
    record.m_ColorIndex = 7;
    EXPECT_EQ(MarkerRecordColor(record, &palette), 0x107u);
    record.m_ColorIndex = 0;
    EXPECT_EQ(MarkerRecordColor(record, &palette), 0x100u);
}

// The block's position is the owner's start plus the marker's start inside it, 90 + 60 = 150; that
// is the global time, and 60 the local one.
TEST(MyTrackMarker, ObjectMarkerBlockTooltipUsesGlobalAndLocalTimes) {
    CVideoObjectHost host;
    host.FrameRate = 30;
    auto* owner = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    owner->SetStartTime(90);
    owner->SetDurationSimple(300, false);
    auto record = std::make_shared<CMarkerObject>();
    record->m_Name = "M";
    record->m_StartTime = 60;
    CMyTrackBlock block;
    block.MarkerType = kBlockKindMarker;
    block.BlockIsKey = TRUE;
    block.OwnerObject = ObjectRef(owner);
    block.LinkedMarker = record;
    // A stored text that must lose to the record's tooltip while the record lives and come back
    // once it is gone.
    block.SetTooltip("stored");
    EXPECT_TRUE(block.SyncWithObject(nullptr, false, kNoPreviousEnd));
    EXPECT_EQ(block.GetPosition(), 150);
    EXPECT_EQ(block.GetTooltipText(),
              "M\nGlobal time: 00:00:05.00 / 150\nLocal time: 00:00:02.00 / 60");
    // The block does not keep the record alive, so this reset ends it.
    record.reset();
    EXPECT_EQ(block.GetTooltipText(), "stored");
}

// Covers an item with no record, a null item and an item whose record belongs to an object,
// searched from the whole level and from the owner itself.
TEST(MyTrackMarker, LayersCollectionFindsTheMarkerAnItemShows) {
    CVideoObjectHost host;
    auto* owner = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    auto record = std::make_shared<CMarkerObject>();
    owner->AddMarker(record);
    CLayersCollection& level = *host.GetLayersCollection();
    qc::TRef<CMyTrackMarker> marker =
        qc::TRef<CMyTrackMarker>::Adopt(CMyTrackMarker::NewTrackMarker());
    // An item without a record: absent, not the first marker found.
    EXPECT_FALSE(level.FindMarker(nullptr, static_cast<const ITimelineItem*>(marker.Get())));
    EXPECT_FALSE(level.FindMarker(nullptr, static_cast<const ITimelineItem*>(nullptr)));
    marker->SetMarkerRecord(record);
    // The cast picks the overload that takes an ITimelineItem, since a marker is a track marker as
    // well.
    auto hit = level.FindMarker(nullptr, static_cast<const ITimelineItem*>(marker.Get()));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Owner.Get(), owner);
    EXPECT_EQ(hit->Marker, record);
    auto fromObject =
        level.FindMarkerFromObject(owner, static_cast<const ITimelineItem*>(marker.Get()));
    ASSERT_TRUE(fromObject);
    EXPECT_EQ(fromObject->Owner.Get(), owner);
}
