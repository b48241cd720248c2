// The telemetry page's settings: conversions, duration rules, the linked video, the points shown,
// fixed positions and pasted coordinates.
#include "ui/telemetry/GoproSettings.h"

#include <gtest/gtest.h>

#include "base/streams/MemoryStream.h"
#include "model/library/LibraryTestSupport.h"

namespace qc::ui {
namespace {

using formats::CResourceTelemetry;
using TelemetryRef = MyMem::TRefPtr<CResourceTelemetry>;

TEST(GoproSettings, SampleCountsAndMilliseconds) {
    EXPECT_EQ(SamplesToMs(3, std::nullopt), 300);
    EXPECT_EQ(SamplesToMs(3, 55.5556), 167);
    EXPECT_EQ(SamplesToMs(-1, 1.0), 4294967295LL);
    EXPECT_EQ(MsToSamples(250, std::nullopt), 3); // 2.5 rounds away from zero
    EXPECT_EQ(MsToSamples(10, 100.0), 1);         // at least one sample
    EXPECT_EQ(MsToSamples(500, 0.0), 10);
}

TEST(GoproSettings, ClipboardCoordinates) {
    // clang-format off
    const struct { const char* text; double a, b; } cases[] = {
        {"48.1, 11.5", 48.1, 11.5}, {"48,1, 11,5", 48.1, 11.5}, {"48.1", 48.1, 0},
        {"abc", 0, 0}, {", 5", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto [a, b] = ParseClipboardCoordinates(c.text);
        EXPECT_DOUBLE_EQ(a, c.a) << c.text;
        EXPECT_DOUBLE_EQ(b, c.b) << c.text;
    }
}

class GoproSettingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (qc::test::TestRoot() / "Film.vproj").string();
        resource = TelemetryRef::Adopt(new CResourceTelemetry(library));
        resource->m_strFileName = "GX010123.gpx";
    }
    qc::libtest::TestKinds kinds;
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    TelemetryRef resource;
};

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
        page.SetDurationMode(c.mode);
        EXPECT_NEAR(page.GetDurationSeconds(), c.seconds, 1e-9) << c.mode;
    }
    page.SetDurationMode(0);
    EXPECT_FALSE(page.GetDuration().second);

    page.InitDuration(2, 0.0001);
    EXPECT_EQ(page.GetDuration().first, 2);
    EXPECT_EQ(*page.GetDuration().second, 0.001);
    page.InitDuration(2, 0.0);
    EXPECT_DOUBLE_EQ(*page.GetDuration().second, 11.0); // the samples × coeffs
    EXPECT_TRUE(page.IsFirstPositionEditable() == false && page.IsLastPositionEditable() == false);
    page.SetDurationMode(4);
    EXPECT_TRUE(page.IsLastPositionEditable());
}

TEST_F(GoproSettingsPage, LinkedVideoAndRemovedVideos) {
    ResourceObjectRef video = CreateResourceObject(kResourceVideo, library);
    ASSERT_TRUE(video);
    video->SetResourceUID("video-uid");
    library->InsertResource(video);
    resource->SetLinkUid("video-uid");
    CGoproSettings page;
    page.SetResource(resource, false);
    ASSERT_EQ(page.GetLinkedIndex(), 0);
    EXPECT_EQ(page.GetLinkedVideoUid(), "video-uid");
    library->RemoveResource(video);
    EXPECT_EQ(page.GetLinkedVideoUid(), "");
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
    page.SetSelection(2, 7, 9);
    const auto* shown = page.GetPointsToShow(resource->GetTrackSet(), false);
    EXPECT_EQ(shown, &resource->GetTrackSet().tracks[1].segments[1]);
    EXPECT_EQ(page.GetPointsToShow(resource->GetTrackSet(), true),
              &resource->GetTrackSet().tracks[0].segments[0]);

    page.First() = {true, 48.1, 11.5};
    EXPECT_TRUE(page.ApplyPositions());
    ASSERT_TRUE(resource->GetGoProSettings().firstPointPos);
    EXPECT_FALSE(page.ApplyPositions()); // nothing changed
    page.First().lon = 0;                // a coordinate of 0 switches it off
    EXPECT_TRUE(page.ApplyPositions());
    EXPECT_FALSE(resource->GetGoProSettings().firstPointPos);
    EXPECT_TRUE(page.IsModified());
}

} // namespace
} // namespace qc::ui
