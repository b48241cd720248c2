/*
 * Checks how the converter sorts and filters a marker list and turns it into the chapters of its
 * output files. The chapter tests call ReadMarkers first, copy the retained list into a queue and
 * hand that to StartOutputRecord, whose records are then looked up in the order the files were
 * started. Times are in milliseconds.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/convert/ConvertTestItems.h"

namespace qc {
namespace {

using converttest::Markers;
using converttest::MarkerSpec;

// Keeps the start and chapter flag of each marker in list order, so that one comparison checks
// filtering, sorting and ties together.
std::vector<std::pair<double, bool>> Retained(const CFormatsConverterEx& d) {
    std::vector<std::pair<double, bool>> out;
    for (const auto& m : d.GetMarkers())
        out.emplace_back(m.start, m.chapter);
    return out;
}

TEST(OutputMarkers, RetainsSortsAndDropsMarkers) {
    struct Case {
        const char* what;
        std::vector<MarkerSpec> markers;
        bool split;
        std::vector<std::pair<double, bool>> retained;
    };
    const double D = 30000;
    // The chapter flag tells the two markers at 2000 apart, so swapping them would fail the first
    // case. In the last, the marker at 2000 survives without splitting because it is also a
    // chapter.
    const std::vector<Case> cases = {
        {"equal times keep their reading order",
         {{5000, 2, false, ""}, {2000, 0, true, ""}, {2000, 2, false, ""}},
         true,
         {{2000, true}, {2000, false}, {5000, false}}},
        {"a marker within 0.0001 ms of the end is dropped",
         {{D - 0.00005, 0, true, ""}, {D - 0.001, 0, true, ""}},
         false,
         {{D - 0.001, true}}},
        {"split markers are kept only when splitting",
         {{1000, 2, false, ""}, {2000, 2, true, ""}},
         false,
         {{2000, true}}},
    };
    for (const auto& c : cases) {
        CFormatsConverterEx d;
        d.ReadMarkers(Markers(c.markers).Get(), D, c.split);
        EXPECT_EQ(Retained(d), c.retained) << c.what;
    }
}

TEST(OutputMarkers, MarkerAtZeroOnlyNamesTheFirstFile) {
    CFormatsConverterEx d;
    d.ReadMarkers(Markers({{0, 2, false, "intro"}, {4000, 2, false, "next"}}).Get(), 10000, true);
    // The marker at 0 becomes the current split marker and stays out of the list, since nothing
    // comes before it to split off.
    EXPECT_EQ(d.GetCurrentSplitMarker().name, "intro");
    ASSERT_EQ(d.GetMarkers().size(), 1u);
    EXPECT_EQ(d.GetMarkers()[0].start, 4000);
}

TEST(OutputMarkers, ChapterAfterTheStartGetsADefaultFirstChapter) {
    converttest::CRecordingOwner owner; // answers no name: the file's title is used
    CFormatsConverterEx d;
    d.m_pOwner = &owner;
    d.ReadMarkers(Markers({{10000, 0, true, "Second part"}}).Get(), 30000, false);
    std::deque<CMarkerRecord> queue(d.GetMarkers().begin(), d.GetMarkers().end());
    d.StartOutputRecord("/videos/out.mp4", 0, 30000, queue);
    const auto& chapters = d.GetOutputRecords().at(0).chapters;
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].name, "out");
    EXPECT_FALSE(chapters[0].chapter);
    // The added chapter fills the gap before the first marker; the marker's own chapter runs on to
    // the end of the file.
    EXPECT_EQ(std::make_pair(chapters[0].start, chapters[0].end), std::make_pair(0.0, 10000.0));
    EXPECT_EQ(chapters[1].name, "Second part");
    EXPECT_EQ(std::make_pair(chapters[1].start, chapters[1].end), std::make_pair(10000.0, 30000.0));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"GetDefaultChapterInfo"}));

    auto open = media::CreatePropertyBag();
    d.WriteChapters(open.Get(), d.GetOutputRecords().at(0));
    media::Ref<media::IPropertyBag> desc, second;
    ASSERT_EQ(open->GetChild("ChaptersDesc", 0, 0, desc), S_OK);
    ASSERT_EQ(desc->GetCount("Chapter"), 2);
    ASSERT_EQ(desc->GetChild("Chapter", 1, 0, second), S_OK);
    EXPECT_EQ(second->GetDouble("ChapterTime", 0, -1), 10000);
    EXPECT_EQ(second->GetDouble("ChapterEndTime", 0, -1), 30000);
    EXPECT_FALSE(second->Exists("ChapterDesc")); // empty descriptions are left out
}

// Chapters of a file that starts at a split marker are relative to the file and end at the next
// split marker.
TEST(OutputMarkers, ChaptersOfALaterFileAreRelativeToItsStart) {
    CFormatsConverterEx d;
    d.m_bMarkerSplit = 1;
    d.ReadMarkers(
        Markers({{4000, 2, true, "B"}, {6000, 0, true, "C"}, {9000, 2, false, "D"}}).Get(), 20000,
        true);
    std::deque<CMarkerRecord> queue(d.GetMarkers().begin(), d.GetMarkers().end());
    d.StartOutputRecord("a.mkv", 0, 20000, queue); // no chapters before the first split
    // Crossing 20 ms after the marker still makes B current; the next file starts at the marker's
    // own time, 4000.
    d.CrossSplitMarker(4020, queue);
    EXPECT_EQ(d.GetCurrentSplitMarker().name, "B");
    d.StartOutputRecord("b.mkv", 4000, 20000, queue);
    const auto& chapters = d.GetOutputRecords().at(1).chapters;
    ASSERT_EQ(chapters.size(), 2u);
    // B lasts from 4000 to C at 6000, and C to the split at 9000. Less the file's start of 4000,
    // that is 0 to 2000 and 2000 to 5000.
    EXPECT_EQ(std::make_pair(chapters[0].start, chapters[0].end), std::make_pair(0.0, 2000.0));
    EXPECT_EQ(std::make_pair(chapters[1].start, chapters[1].end), std::make_pair(2000.0, 5000.0));
    EXPECT_TRUE(d.GetOutputRecords().at(0).chapters.empty());
}

} // namespace
} // namespace qc
