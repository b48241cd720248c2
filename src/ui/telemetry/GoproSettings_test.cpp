// The telemetry page's settings: conversions, duration rules, the linked video, the points shown,
// fixed positions and pasted coordinates.
#include "ui/telemetry/GoproSettings.h"

#include <gtest/gtest.h>

#include "base/messages/Message.h"
#include "base/streams/MemoryStream.h"
#include "formats/telemetry/GpmfTestData.h"
#include "model/library/LibraryTestSupport.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/headless/Harness.h"
#include "ui/propertygrid/PropertyGridItemBool.h"
#include "ui/propertygrid/PropertyGridItemNumber.h"

namespace qc::ui {
namespace {

using formats::CResourceTelemetry;
using TelemetryRef = MyMem::TRefPtr<CResourceTelemetry>;

// Each sample stands for a fixed number of milliseconds, given by the coefficient, with 100 used
// when none is set: 3 samples give 300 ms, and 3 × 55.5556 = 166.67 is rounded to 167.
TEST(GoproSettings, SampleCountsAndMilliseconds) {
    EXPECT_EQ(SamplesToMs(3, std::nullopt), 300);
    EXPECT_EQ(SamplesToMs(3, 55.5556), 167);
    // The stored count is converted as an unsigned 32-bit number, so -1 gives 4294967295 ms at 1
    // ms per sample instead of a negative time.
    EXPECT_EQ(SamplesToMs(-1, 1.0), 4294967295LL);
    EXPECT_EQ(MsToSamples(250, std::nullopt), 3); // 2.5 rounds away from zero
    // 10 / 100 = 0.1 would round to 0, so the lower limit of one sample applies here.
    EXPECT_EQ(MsToSamples(10, 100.0), 1);         // at least one sample
    // A coefficient of 0 must not reach the division, and it is not treated like an unset one: the
    // default of 100 would give 5 samples here, while 10 are expected.
    EXPECT_EQ(MsToSamples(500, 0.0), 10);
}

// The rows cover both roles of the comma. In "48,1, 11,5" the first and last commas are decimal
// points and the middle one separates the numbers. In ", 5" nothing stands before the separator,
// and both results are 0, so the 5 is not taken as a second coordinate.
TEST(GoproSettings, ClipboardCoordinates) {
    // clang-format off
    const struct { const char* text; double a, b; } cases[] = {
        {"48.1, 11.5", 48.1, 11.5}, {"48,1, 11,5", 48.1, 11.5}, {"48.1", 48.1, 0},
        {"abc", 0, 0}, {", 5", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The input text is added to both checks, because the rows share these lines and a failure
        // would not otherwise tell which row it came from.
        const auto [a, b] = ParseClipboardCoordinates(c.text);
        EXPECT_DOUBLE_EQ(a, c.a) << c.text;
        EXPECT_DOUBLE_EQ(b, c.b) << c.text;
    }
}

// Base fixture with a project, a library and one empty telemetry resource, and no window. The
// pages built on it have no grid items, so these tests cover the settings logic alone. The members
// are destroyed in reverse order: the resource is released before the library, and the library
// goes before the project whose address it was given.
class GoproSettingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (qc::test::TestRoot() / "Film.vproj").string();
        // Adopt takes over the newly created object, so the reference is responsible for releasing
        // it. The resource is created for the library but not inserted into it; a test that needs
        // it listed there has to insert it.
        resource = TelemetryRef::Adopt(new CResourceTelemetry(library));
        // The title is taken from this name without its extension, which gives "GX010123".
        resource->m_strFileName = "GX010123.gpx";
    }
    qc::libtest::TestKinds kinds;
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    TelemetryRef resource;
};

// With 55 ms per sample, 200 samples in all and good samples from 10 to 99, each mode counts a
// different range. Mode 1 takes all 200 (11.0 s), mode 3 the good ones, 99 - 10 + 1 = 90 (4.95 s),
// mode 4 from the first good one to the end, 200 - 10 = 190 (10.45 s), and mode 5 from the start
// through the last good one, 99 + 1 = 100 (5.5 s). Mode 0 gives 0, and -1 gives the same as mode
// 1.
TEST_F(GoproSettingsPage, DurationRules) {
    formats::GoProPathSettings s;
    s.params.firstSample = 10;
    s.params.lastSample = 99;
    s.params.sampleCount = 200;
    resource->SetGoProSettings(s);
    resource->SetCoeffs(55.0);
    CGoproSettings page;
    page.SetResource(resource, true);
    EXPECT_EQ(page.GetTitle(), "GX010123");
    // clang-format off
    const struct { int mode; double seconds; } cases[] = {
        {0, 0}, {1, 11.0}, {3, 4.95}, {4, 10.45}, {5, 5.5}, {-1, 11.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Setting the mode recomputes the seconds at once from the resource's sample range, so
        // each row can be checked without taking the resource again.
        page.SetDurationMode(c.mode);
        EXPECT_NEAR(page.GetDurationSeconds(), c.seconds, 1e-9) << c.mode;
    }
    // The loop ended in mode -1, so mode 0 is set again here; in this mode no seconds are returned
    // at all, rather than a value of 0.
    page.SetDurationMode(0);
    EXPECT_FALSE(page.GetDuration().second);

    // In mode 2 a given default duration is used, but seconds are returned as at least 0.001, so
    // 0.0001 is raised to that limit.
    page.InitDuration(2, 0.0001);
    EXPECT_EQ(page.GetDuration().first, 2);
    EXPECT_EQ(*page.GetDuration().second, 0.001);
    // A default of 0 counts as not given, so the duration falls back to 200 × 55 ms = 11 s.
    page.InitDuration(2, 0.0);
    EXPECT_DOUBLE_EQ(*page.GetDuration().second, 11.0); // the samples × coeffs
    EXPECT_TRUE(page.IsFirstPositionEditable() == false && page.IsLastPositionEditable() == false);
    // Mode 4 starts at the first good sample and runs to the end of the recording, so the last
    // position can be overridden and the first cannot; mode 5 is the reverse.
    page.SetDurationMode(4);
    EXPECT_TRUE(page.IsLastPositionEditable());
}

// The page stores the ids of the library's videos and an index into that list, not the video
// itself. The UID is therefore looked up when asked for, and the answer changes once the video has
// left the library.
TEST_F(GoproSettingsPage, LinkedVideoAndRemovedVideos) {
    ResourceObjectRef video = CreateResourceObject(kResourceVideo, library);
    ASSERT_TRUE(video);
    video->SetResourceUID("video-uid");
    library->InsertResource(video);
    // The link has to be set before the page takes the resource, because that is when the UID is
    // matched to an index in the video list.
    resource->SetLinkUid("video-uid");
    CGoproSettings page;
    page.SetResource(resource, false);
    ASSERT_EQ(page.GetLinkedIndex(), 0);
    EXPECT_EQ(page.GetLinkedVideoUid(), "video-uid");
    library->RemoveResource(video);
    // The page was not told about the removal and still holds the old id; the lookup of that id
    // fails and gives an empty UID.
    EXPECT_EQ(page.GetLinkedVideoUid(), "");
    // The list holds one video, so index 4 is accepted by the setter and yields an empty UID when
    // it is resolved.
    page.SetLinkedIndex(4);
    EXPECT_EQ(page.GetLinkedVideoUid(), "");
}

TEST_F(GoproSettingsPage, PointsToShowAndPositions) {
    const std::string gpx =
        "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"
        "<trk><trkseg><trkpt lat=\"3\" lon=\"4\"/></trkseg><trkseg><trkpt lat=\"5\" lon=\"6\"/>"
        "</trkseg></trk></gpx>";
    IStreamPtr stream = MemoryStream::Create(gpx);
    ASSERT_TRUE(resource->LoadFromStream(stream.get(), "t.gpx"));
    CGoproSettings page;
    page.SetResource(resource, false);
    // Kind 2 means tracks. The file has two tracks and the second has two segments, so number 7
    // and segment 9 are both clamped to index 1.
    page.SetSelection(2, 7, 9);
    const auto* shown = page.GetPointsToShow(resource->GetTrackSet(), false);
    EXPECT_EQ(shown, &resource->GetTrackSet().tracks[1].segments[1]);
    // Camera telemetry ignores the page's selection and shows the first segment of the first
    // track, even though the second track is selected.
    EXPECT_EQ(page.GetPointsToShow(resource->GetTrackSet(), true),
              &resource->GetTrackSet().tracks[0].segments[0]);

    // The override is changed directly in the page's state, and nothing reaches the resource until
    // ApplyPositions is called.
    page.First() = {true, 48.1, 11.5};
    EXPECT_TRUE(page.ApplyPositions());
    ASSERT_TRUE(resource->GetGoProSettings().firstPointPos);
    // The result tells whether the resource changed, so applying the same values twice reports
    // false the second time.
    EXPECT_FALSE(page.ApplyPositions()); // nothing changed
    page.First().lon = 0;                // a coordinate of 0 switches it off
    EXPECT_TRUE(page.ApplyPositions());
    EXPECT_FALSE(resource->GetGoProSettings().firstPointPos);
    EXPECT_TRUE(page.IsModified());
}

// The page in a window of its own with a dialog that counts its preview redraws.
class GoproGrid : public GoproSettingsPage, public ITelemetryPreviewHost {
protected:
    void SetUp() override {
        // The base fixture has to run first, since it creates the resource that the loading
        // helpers use.
        GoproSettingsPage::SetUp();
        // The DPI is fixed before any window is created, so that the layout does not depend on the
        // machine running the test.
        h.SetDpi(96);
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 500, 700}, nullptr, 0));
        ASSERT_TRUE(page.Create(&owner, RECT{0, 0, 500, 700}));
        page.SetDialog(this);
        // Messages are recorded instead of shown, so no test waits for a user. Only bits 8 to 15
        // of the flags are kept, and the answer is always 1.
        msg::SetTaskMessagePresenter([this](const std::string&, const std::string&, DWORD flags,
                                            wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) {
            messages.push_back(flags & 0xFF00);
            return INT_PTR(1);
        });
    }
    // The presenter captures this fixture, so it has to be removed before the fixture is
    // destroyed; a later message would otherwise call into a dead object.
    void TearDown() override { msg::SetTaskMessagePresenter(nullptr); }
    void UpdatePreview() override { ++previews; }

    void LoadGpx(const std::string& text) {
        IStreamPtr stream = MemoryStream::Create(text);
        ASSERT_TRUE(resource->LoadFromStream(stream.get(), "ride.gpx"));
    }
    // The check for camera telemetry matters because the page builds its filter, duration and
    // position items for that kind of resource only.
    void LoadCamera(int samples) {
        IStreamPtr stream = MemoryStream::Create(gpmftest::GpsStream(3, 500, samples));
        ASSERT_TRUE(resource->LoadFromStream(stream.get(), "GX010123.gpmf"));
        ASSERT_TRUE(resource->IsCameraTelemetry());
    }
    // Items are looked up by id on each use and not kept, because a choice can rebuild the grid:
    // the route description exists for "Loop" and is gone after "2" is chosen.
    wk::PGItem* Item(CGoproSettings::Item id) { return page.GetItem(id); }
    // A missing item and an item without choices both give an empty list, so a test that cares
    // about the difference has to check the item itself.
    std::vector<std::string> Choices(CGoproSettings::Item id) {
        std::vector<std::string> out;
        if (wk::PGItem* item = Item(id))
            for (int i = 0; i < item->GetConstraintCount(); ++i)
                out.push_back(item->GetConstraint(i)->text);
        return out;
    }
    void Choose(CGoproSettings::Item id, const std::string& text) {
        wk::PGItem* item = Item(id);
        ASSERT_NE(item, nullptr);
        // The function returns right after the selection and does not go on with the loop, because
        // the selection may rebuild the grid and the item pointer may no longer be valid.
        for (int i = 0; i < item->GetConstraintCount(); ++i)
            if (item->GetConstraint(i)->text == text)
                return item->OnConstraintSelected(i);
        FAIL() << text;
    }
    // The text goes through the item's change handler, as an edit by the user would, so the page's
    // notification code runs as well. Check boxes take "1" and "0".
    void Set(CGoproSettings::Item id, const std::string& value) {
        wk::PGItem* item = Item(id);
        ASSERT_NE(item, nullptr);
        item->OnValueChanged(value);
    }
    double Number(CGoproSettings::Item id) {
        auto* item = dynamic_cast<CPropertyGridItemDouble*>(Item(id));
        // -12345 marks a missing item or one that does not hold a double; no coordinate, distance
        // or duration expected in these tests equals it.
        return item ? item->GetDouble() : -12345;
    }
    // Presses a position button with the clipboard holding text and the menu answered by id.
    void PressPosition(bool first, const std::string& clip, UINT answer) {
        // The clipboard and the menu answer are both prepared before the button is pressed, since
        // the menu is opened and answered within that call. An answer of 0 stands for closing the
        // menu without a command.
        wk::Clipboard::SetText(clip);
        h.AnswerMenu(answer);
        wk::PGItem* box =
            Item(first ? CGoproSettings::kItemFirstPoint : CGoproSettings::kItemLastPoint);
        ASSERT_NE(box, nullptr);
        box->OnInplaceButtonDown(box->FindInplaceButton(
            first ? CGoproSettings::kFirstPositionButton : CGoproSettings::kLastPositionButton));
    }

    // A missing item also reads as false, so only a true result proves that the box exists.
    bool BoolOfItem(CGoproSettings::Item id) {
        auto* item = dynamic_cast<CPropertyGridItemBool*>(Item(id));
        return item && item->GetBool();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // page goes before its owner window and the harness outlives both.
    wk::test::Harness h;
    wk::Wnd owner;
    CGoproSettings page;
    int previews = 0;
    std::vector<DWORD> messages;
};

// The file holds all three kinds of lists. The first route has a name, description and link and
// the second has none, which tests the fallback to numbers and the items left out. The single
// track has two segments, so its list has one choice and its segment list two. The metadata has no
// author.
constexpr const char* kRideGpx =
    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"Logger 2\">"
    "<metadata><name>Morning ride</name><desc>Hills</desc>"
    "<link href=\"https://ride.example/1\"><text>Club</text></link>"
    "<time>2019-05-03T10:20:30Z</time></metadata>"
    "<wpt lat=\"1\" lon=\"2\"/><wpt lat=\"1.5\" lon=\"2.5\"/>"
    "<rte><name>Loop</name><desc>The long one</desc><link href=\"https://ride.example/r\"/>"
    "<rtept lat=\"1\" lon=\"2\"/><rtept lat=\"2\" lon=\"3\"/></rte>"
    "<rte><rtept lat=\"1\" lon=\"2\"/></rte>"
    "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg>"
    "<trkseg><trkpt lat=\"3\" lon=\"4\"/></trkseg></trk></gpx>";

TEST_F(GoproGrid, GpxResourceShowsTitleMetadataSelectionAndVideo) {
    ResourceObjectRef video = CreateResourceObject(kResourceVideo, library);
    video->m_strFileName = "/clips/ride.mp4";
    video->SetResourceUID("v1");
    library->InsertResource(video);
    LoadGpx(kRideGpx);
    resource->SetLinkUid("v1");
    // Inserting the resource gives it the object id shown in the category caption; a resource
    // outside a library gets the plain caption "Telemetry".
    library->InsertResource(resource);
    page.SetResource(resource, true);

    wk::PropertyGrid& grid = page.GetGrid();
    EXPECT_EQ(grid.GetCategory(0)->GetCaption(),
              "Telemetry resource #" + std::to_string(resource->GetObjectID()));
    EXPECT_EQ(Item(CGoproSettings::kItemTitle)->GetValue(), "ride");
    EXPECT_EQ(Item(CGoproSettings::kItemMetaCreator)->GetValue(), "Logger 2");
    EXPECT_EQ(Item(CGoproSettings::kItemMetaName)->GetValue(), "Morning ride");
    EXPECT_EQ(Item(CGoproSettings::kItemMetaLink)->GetValue(), "https://ride.example/1");
    // The link's text goes into the caption, while the value stays the address.
    EXPECT_EQ(Item(CGoproSettings::kItemMetaLink)->GetCaption(), "Link (Club)");
    EXPECT_EQ(Item(CGoproSettings::kItemMetaTime)->GetValue(), "2019-05-03 10:20:30");
    EXPECT_EQ(Item(CGoproSettings::kItemMetaTime)->GetDescription(),
              "Date when the project was created");
    EXPECT_TRUE(Item(CGoproSettings::kItemMetaName)->GetReadOnly());
    EXPECT_EQ(Item(CGoproSettings::kItemMetaAuthor), nullptr); // empty values get no item
    EXPECT_EQ(Choices(CGoproSettings::kItemShowData),
              (std::vector<std::string>{"Waypoints", "Routes", "Tracks"}));
    // No kind has been chosen yet, so the page starts with the first kind the file contains; a
    // file with tracks only starts with "Tracks".
    EXPECT_EQ(Item(CGoproSettings::kItemShowData)->GetValue(), "Waypoints");
    EXPECT_EQ(Item(CGoproSettings::kItemList), nullptr); // waypoints: no list, no segment
    EXPECT_EQ(Choices(CGoproSettings::kItemLinkedVideo),
              (std::vector<std::string>{"ride.mp4; ID=" + std::to_string(video->GetObjectID())}));
    EXPECT_EQ(Item(CGoproSettings::kItemLinkedVideo)->GetValue(),
              Choices(CGoproSettings::kItemLinkedVideo)[0]);
    EXPECT_TRUE(Item(CGoproSettings::kItemLinkedVideo)->GetReadOnly());
    EXPECT_EQ(grid.GetCategoryCount(), 1); // no camera settings

    // Routes: the route list (names, else numbers) with the chosen route's description and link.
    Choose(CGoproSettings::kItemShowData, "Routes");
    // The kinds are numbered in the order of the choices: 0 for waypoints, 1 for routes, 2 for
    // tracks.
    EXPECT_EQ(resource->GetGpxSelection().listType, 1);
    // The count is exactly one: taking the resource and filling the grid did not redraw the
    // preview, the choice did.
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(Choices(CGoproSettings::kItemList), (std::vector<std::string>{"Loop", "2"}));
    EXPECT_EQ(Item(CGoproSettings::kItemListDescription)->GetValue(), "The long one");
    EXPECT_EQ(Item(CGoproSettings::kItemListLink)->GetValue(), "https://ride.example/r");
    EXPECT_FALSE(Item(CGoproSettings::kItemList)->GetReadOnly());
    Choose(CGoproSettings::kItemList, "2");
    // The list shows numbers from 1 while the selection counts from 0, so "2" is stored as index
    // 1.
    EXPECT_EQ(resource->GetGpxSelection().listIndex, 1);
    EXPECT_EQ(Item(CGoproSettings::kItemListDescription), nullptr);

    // Tracks: one track of two segments; the segment chosen reaches the resource.
    Choose(CGoproSettings::kItemShowData, "Tracks");
    EXPECT_EQ(Choices(CGoproSettings::kItemList), (std::vector<std::string>{"1"}));
    // With a single track there is nothing to choose, so the list is locked; the two routes above
    // left it editable.
    EXPECT_TRUE(Item(CGoproSettings::kItemList)->GetReadOnly());
    EXPECT_EQ(page.GetSelection().listIndex, 0); // clamped to the only track
    EXPECT_EQ(Choices(CGoproSettings::kItemSegment), (std::vector<std::string>{"1", "2"}));
    Choose(CGoproSettings::kItemSegment, "2");
    EXPECT_EQ(resource->GetGpxSelection().segmentIndex, 1);
    // The points shown come from the same selection that the grid items edit, so the second
    // segment is returned without a further call.
    EXPECT_EQ(page.GetPointsToShow(resource->GetTrackSet(), false),
              &resource->GetTrackSet().tracks[0].segments[1]);

    // The title: compared trimmed.
    page.SetTitle("ride");
    EXPECT_EQ(Item(CGoproSettings::kItemTitle)->GetValue(), "ride");
}

TEST_F(GoproGrid, OnlyTracksChoosesTracksReadOnlyWithoutSegments) {
    LoadGpx("<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>");
    page.SetResource(resource, true);
    EXPECT_EQ(page.GetGrid().GetCategory(0)->GetCaption(), "Telemetry"); // not in a library
    EXPECT_EQ(Item(CGoproSettings::kItemShowData)->GetValue(), "Tracks");
    EXPECT_TRUE(Item(CGoproSettings::kItemShowData)->GetReadOnly());
    // A single segment gets no item at all, unlike a single track, which keeps a locked one.
    EXPECT_EQ(Item(CGoproSettings::kItemSegment), nullptr);
    EXPECT_EQ(page.GetSelection().segmentIndex, 0);
    EXPECT_EQ(Item(CGoproSettings::kItemMetaCreator), nullptr); // no metadata
    // A route number beyond the routes of a later file falls back to the last one.
    LoadGpx("<gpx><rte><rtept lat=\"1\" lon=\"2\"/></rte><rte><rtept lat=\"1\" "
            "lon=\"2\"/></rte></gpx>");
    page.SetSelection(1, 7, 0);
    // The new file was loaded into the same resource without the page being told, so the grid has
    // to be filled again. Number 7 is then clamped to index 1, the second of the two routes, and
    // written back into the selection.
    page.FillGrid();
    EXPECT_EQ(Item(CGoproSettings::kItemList)->GetValue(), "2");
    EXPECT_EQ(page.GetSelection().listIndex, 1);
}

TEST_F(GoproGrid, CameraResourceShowsTheFilterSettings) {
    LoadCamera(4);
    // The settings are copied, changed and set back as a whole, so that the values found while
    // loading the stream are kept.
    formats::GoProPathSettings s = resource->GetGoProSettings();
    s.params.minDistance2 = 4;
    s.params.minSampleGap = 3;
    s.params.firstSample = 10;
    s.params.lastSample = 99;
    resource->SetGoProSettings(s);
    resource->SetAddBad(true);
    page.SetResource(resource, true);
    page.InitDuration(1, std::nullopt);
    // The duration mode is set after the resource was taken, so the grid is filled once more to
    // build the items for that mode.
    page.FillGrid();

    EXPECT_TRUE(Item(CGoproSettings::kItemShowData)->IsHidden());
    EXPECT_FALSE(Item(CGoproSettings::kItemLinkedVideo)->GetReadOnly());
    EXPECT_EQ(page.GetGrid().GetCategory(1)->GetCaption(), "GoPro settings");
    // The distance is stored squared, so a stored 4 is shown as 2.
    EXPECT_DOUBLE_EQ(Number(CGoproSettings::kItemMinDistance), 2.0);
    EXPECT_DOUBLE_EQ(Number(CGoproSettings::kItemMinSamples), 300.0); // coeffs unset: 100 ms
    // When bad samples are included, the DOP and 3D fix filters are locked, while keeping the
    // position stays available.
    EXPECT_TRUE(Item(CGoproSettings::kItemDop)->GetReadOnly());       // addBad
    EXPECT_TRUE(Item(CGoproSettings::kItem3dFix)->GetReadOnly());
    EXPECT_FALSE(Item(CGoproSettings::kItemKeepPosition)->GetReadOnly());
    EXPECT_EQ(Item(CGoproSettings::kItemDuration)->GetValue(), "Source");
    EXPECT_TRUE(Item(CGoproSettings::kItemDurationSeconds)->GetReadOnly());
    EXPECT_EQ(Item(CGoproSettings::kItemFirstPoint)
                  ->FindInplaceButton(CGoproSettings::kFirstPositionButton)
                  ->GetTooltip(),
              "Paste from clipboard");

    // Times are shown in ms and stored as sample counts; distances stored squared.
    Set(CGoproSettings::kItemMinSamples, "250");
    EXPECT_EQ(resource->GetGoProSettings().params.minSampleGap, 3); // 2.5 rounds up
    Set(CGoproSettings::kItemMinDistance, "3");
    // The edited distance is squared on its way back: 3 is stored as 9.
    EXPECT_DOUBLE_EQ(resource->GetGoProSettings().params.minDistance2, 9.0);
    const int before = previews;
    Set(CGoproSettings::kItemMinDistance, "3.0000001"); // within 1e-6: no change
    EXPECT_EQ(previews, before);
    Set(CGoproSettings::kItemDetectBad, "0");
    EXPECT_FALSE(resource->GetGoProSettings().params.filterJitter);
    EXPECT_GT(previews, before);

    // Mode 3: the good samples found by the last read at 55 ms each; only manual seconds are
    // editable.
    resource->SetCoeffs(55.0);
    Choose(CGoproSettings::kItemDuration, "Only good points");
    const formats::GoProParams& found = resource->GetGoProSettings().params;
    // The expected seconds use the range now in the resource, not the 10 and 99 set above, because
    // the filter changes may have read the samples again and replaced it. Both ends count, hence
    // the + 1.
    EXPECT_NEAR(Number(CGoproSettings::kItemDurationSeconds),
                (found.lastSample - found.firstSample + 1) * 0.055, 1e-9);
    EXPECT_TRUE(Item(CGoproSettings::kItemDurationSeconds)->GetReadOnly());
    // The first position can be changed in modes 1 and 5 only, so mode 3 locks its box.
    EXPECT_TRUE(Item(CGoproSettings::kItemFirstPoint)->GetReadOnly());
    Choose(CGoproSettings::kItemDuration, "Manual");
    EXPECT_FALSE(Item(CGoproSettings::kItemDurationSeconds)->GetReadOnly());
    Set(CGoproSettings::kItemDurationSeconds, "12.5");
    EXPECT_EQ(page.GetDuration(), (std::pair<std::int32_t, std::optional<double>>{2, 12.5}));

    // Positions: editable in mode 5 (first) only; a coordinate of 0 clears the override.
    Choose(CGoproSettings::kItemDuration, "To last good point");
    EXPECT_FALSE(Item(CGoproSettings::kItemFirstPoint)->GetReadOnly());
    // Mode 5 runs from the start of the recording to the last good sample, so that end is fixed by
    // the data and its override is locked.
    EXPECT_TRUE(Item(CGoproSettings::kItemLastPoint)->GetReadOnly());
    EXPECT_TRUE(Item(CGoproSettings::kItemFirstLat)->GetReadOnly()); // box still off
    Set(CGoproSettings::kItemFirstPoint, "1");
    EXPECT_TRUE(Item(CGoproSettings::kItemFirstPoint)->IsExpanded());
    EXPECT_FALSE(Item(CGoproSettings::kItemFirstLat)->GetReadOnly());
    Set(CGoproSettings::kItemFirstLat, "48.1");
    EXPECT_FALSE(resource->GetGoProSettings().firstPointPos); // longitude still 0
    Set(CGoproSettings::kItemFirstLon, "11.5");
    ASSERT_TRUE(resource->GetGoProSettings().firstPointPos);
    // The pair is latitude first, then longitude.
    EXPECT_EQ(*resource->GetGoProSettings().firstPointPos, std::pair(48.1, 11.5));
    Set(CGoproSettings::kItemFirstLat, "0");
    EXPECT_FALSE(resource->GetGoProSettings().firstPointPos);
    EXPECT_TRUE(BoolOfItem(CGoproSettings::kItemFirstPoint)); // the box stays on
}

TEST_F(GoproGrid, PositionMenuPastesCopiesAndSetsTrackPoints) {
    LoadCamera(4);
    page.SetResource(resource, true);
    // Mode 1 is the one mode in which both ends can be edited, so the first position's box may be
    // switched on below.
    page.InitDuration(1, std::nullopt);
    page.FillGrid();
    Set(CGoproSettings::kItemFirstPoint, "1");
    // clang-format off
    const struct { const char* clip; UINT answer; double lat, lon; const char* offLines; } cases[] = {
        {"48.1, 11.5", 35767, 48.1, 11.5, ""},
        {"48,1, 11,5", 35767, 48.1, 11.5, ""},
        {"47.5", 35769, 48.1, 47.5, "Paste both coordinates (off)"},
        {"46.25", 35768, 46.25, 47.5, "Paste both coordinates (off)"},
        {"no number", 0, 46.25, 47.5, "Paste longitude only (off)"},
    };
    // clang-format on
    for (const auto& c : cases) {
        PressPosition(true, c.clip, c.answer);
        EXPECT_DOUBLE_EQ(Number(CGoproSettings::kItemFirstLat), c.lat) << c.clip;
        EXPECT_DOUBLE_EQ(Number(CGoproSettings::kItemFirstLon), c.lon) << c.clip;
        const auto& lines = h.ShownMenus().back();
        if (*c.offLines) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.offLines), lines.end()) << c.clip;
        }
        // The first button offers only the first track point.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Set same as first track point"),
                  lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Set same as last track point"),
                  lines.end());
    }
    // The pasted values must have reached the resource as well, not only the grid items.
    ASSERT_TRUE(resource->GetGoProSettings().firstPointPos);
    EXPECT_EQ(*resource->GetGoProSettings().firstPointPos, std::pair(46.25, 47.5));

    // The clipboard is emptied first, so the text read back can only come from the copy command.
    // Coordinates are written with eight decimals.
    PressPosition(true, "", CGoproSettings::kCopyCoordinates);
    std::string text;
    ASSERT_TRUE(wk::Clipboard::GetText(text));
    EXPECT_EQ(text, "46.25000000, 47.50000000");
    PressPosition(true, "", CGoproSettings::kCopyLink);
    ASSERT_TRUE(wk::Clipboard::GetText(text));
    EXPECT_EQ(text, "https://maps.google.com/?q=46.25000000,47.50000000");
    // Each of the two copy commands shows one message, and the pastes before them showed none.
    EXPECT_EQ(messages, (std::vector<DWORD>{0x300, 0x300}));

    // The track's own first position is copied before the button is pressed, because the command
    // leads to the path being read again.
    const auto orig = resource->GetGoProSettings().params.firstPointOrig;
    ASSERT_TRUE(orig);
    const int before = previews;
    PressPosition(true, "", CGoproSettings::kSameAsFirst);
    EXPECT_DOUBLE_EQ(Number(CGoproSettings::kItemFirstLat), orig->first);
    EXPECT_GT(previews, before); // the path was read again
}

} // namespace
} // namespace qc::ui
