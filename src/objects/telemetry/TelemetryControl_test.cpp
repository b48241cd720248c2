// The telemetry control and its text: the pattern formatter and sign rules, the unit lists, the
// series read from GPX points, the synchronisation of a bound text, the background picture and
// the stored section.
#include <gtest/gtest.h>

#include <thread>

#include "TestEnvironment.h"
#include "base/streams/MemoryStream.h"
#include "formats/telemetry/GpmfTestData.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ComplexNumber.h"
#include "model/params/KeyTemplates.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterLong.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/telemetry/TelemetryControl.h"
#include "objects/telemetry/TelemetryText.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::telemetry {
namespace {

using qc::test::TestRoot;

TEST(TelemetryTextFormat, PatternsFormatOnlyOneBoundedFloatingConversion) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"%0.1f", 2.345, "2.3"},
        {"%0.2f", 0, "0.00"},
        {"%.3e", 1234.5, "1.234e+03"},
        {"%8.2f|", 3.14159, "    3.14|"},
        {"%-+6.1f|", 2.0, "+2.0  |"},
        {"%%", 1, "%"},
        {"%0.1f%%", 50, "50.0%"},
        // Everything else prints literally.
        {"%s", 1, "%s"},
        {"%n", 1, "%n"},
        {"%d %d", 1, "%d %d"},
        {"%*f", 1, "%*f"},
        {"%1000000f", 1, "%1000000f"},
        {"%.101f", 1, "%.101f"},
        {"%", 1, "%"},
        {"abc", 1, "abc"},
        {"%n%s", 1, "%n%s"},
        // Only the first conversion takes the number.
        {"%0.1f %0.1f", 1, "1.0 %0.1f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTelemetryValue(c.pattern, c.value), c.text) << c.pattern;
    // The widest allowed field stays bounded.
    EXPECT_EQ(FormatTelemetryValue("%100.100f", 1e300).size(), 402u);
}

TEST(TelemetryTextFormat, SignsAndPostfix) {
    struct Case {
        const char* pattern;
        double value;
        TelemetrySignOptions sign;
        const char* postfix;
        bool space;
        const char* text;
    };
    const Case cases[] = {
        {"%0.1f", -2.345, {false, false, false}, "", true, "2.3"},
        {"%0.1f", -2.345, {true, false, false}, "", true, "-2.3"},
        {"%0.0f", 3, {true, true, false}, "", true, "+3"},
        {"%0.2f", 0, {true, true, false}, "", true, "0.00"},
        {"%0.2f", 0, {true, false, true}, "", true, "+0.00"},
        {"%0.2f", 12.5, {}, "km/h", true, "12.50 km/h"},
        {"%0.2f", 12.5, {}, "km/h", false, "12.50km/h"},
        {"speed", 3, {true, true, false}, "", true, "speed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTelemetryText(c.pattern, c.value, c.sign, c.postfix, c.space), c.text)
            << c.pattern << " " << c.value;
}

TEST(TelemetryUnits, ListsByLocaleAndCaptions) {
    EXPECT_EQ(UnitsOfMetric(kMetricSpeed, true), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(UnitsOfMetric(kMetricSpeed, false), (std::vector<std::int32_t>{1, 0, 2}));
    EXPECT_EQ(UnitsOfMetric(kMetricElevation, true), (std::vector<std::int32_t>{11, 13, 10, 12}));
    EXPECT_EQ(UnitsOfMetric(kMetricElevation, false), (std::vector<std::int32_t>{10, 12, 11, 13}));
    EXPECT_EQ(UnitsOfMetric(kMetricAcceleration, true), (std::vector<std::int32_t>{22, 20, 21}));
    EXPECT_EQ(UnitsOfMetric(kMetricGyroscope, true), (std::vector<std::int32_t>{255}));
    for (auto [name, imperial] : {std::pair{"en_US", true},
                                  {"en_us", true},
                                  {"en_GB", true},
                                  {"de_DE", false},
                                  {"us", false},
                                  {"", false}})
        EXPECT_EQ(LocaleWantsImperial(name), imperial) << name;
    EXPECT_EQ(UnitPostfixOfCaption("Miles per hour (mph)"), "mph");
    EXPECT_EQ(UnitPostfixOfCaption("no unit"), "");
    EXPECT_EQ(UnitPostfixOfCaption("open (only"), "");
    EXPECT_EQ(ComponentsOfMetric(kMetricGyroscope), 3);
    EXPECT_EQ(ComponentsOfMetric(kMetricSpeed), 1);
}

qc::formats::TelemetryPoint Point(std::optional<std::uint64_t> time, const char* speed3d,
                                  const char* speed) {
    qc::formats::TelemetryPoint p;
    p.time = time;
    if (speed3d)
        p.extras["speed3d"] = speed3d;
    if (speed)
        p.extras["speed"] = speed;
    return p;
}

TEST(TelemetrySeries, GpxSpeedsAndTimes) {
    qc::formats::TelemetrySegment list;
    list.points = {Point(std::nullopt, "1", nullptr), Point(std::nullopt, "", "4.5"),
                   Point(std::nullopt, nullptr, nullptr), Point(std::nullopt, "2", "9")};
    TelemetryDataSeries series;
    auto range = BuildGpxSeries(list, kMetricSpeed, series);
    // Without times: one second a sample; the point without a speed adds nothing.
    EXPECT_EQ(series.times, (std::vector<double>{0, 1000, 2000}));
    EXPECT_EQ(series.values, (std::vector<double>{1, 4.5, 2}));
    EXPECT_EQ(range, (std::array<double, 2>{1, 4.5}));
    // With times: shifted to the first; a point without a time adds nothing.
    list.points = {Point(5000, "1", nullptr), Point(6000, "2", nullptr),
                   Point(std::nullopt, "3", nullptr), Point(7500, "4", nullptr)};
    list.timeScale = qc::formats::AxisScale{0, 1};
    BuildGpxSeries(list, kMetricSpeed, series);
    EXPECT_EQ(series.times, (std::vector<double>{0, 1000, 2500}));
    EXPECT_EQ(series.values, (std::vector<double>{1, 2, 4}));
    // Elevation without elevations gives nothing; other metrics nothing.
    EXPECT_EQ(BuildGpxSeries(list, kMetricElevation, series), (std::array<double, 2>{0, 0}));
    EXPECT_TRUE(series.values.empty());
    BuildGpxSeries(list, kMetricGyroscope, series);
    EXPECT_TRUE(series.values.empty());
}

TEST(TelemetryVideos, OverlapsAreCutAroundTheHigherLayer) {
    using Spans = std::vector<std::array<std::int64_t, 3>>; // start, last frame, trim
    auto run = [](std::vector<VideoCandidate> c, std::int64_t a, std::int64_t b) {
        ResolveVideoCandidates(c, a, b);
        Spans out;
        for (const auto& v : c)
            out.push_back({v.start, v.end, v.trim});
        return out;
    };
    // Layer 5 keeps its span; the one on layer 3 ends where it starts.
    EXPECT_EQ(run({{nullptr, 3, 0, 100, 0}, {nullptr, 5, 50, 150, 0}}, 0, 1000),
              (Spans{{0, 49, 0}, {50, 149, 0}}));
    // Starting before and ending after: split in two, the second part trimmed.
    EXPECT_EQ(run({{nullptr, 3, 0, 200, 0}, {nullptr, 5, 50, 150, 0}}, 0, 1000),
              (Spans{{0, 49, 0}, {50, 149, 0}, {150, 199, 150}}));
    // Starting inside and ending after: starts at the end, trimmed by what it lost.
    EXPECT_EQ(run({{nullptr, 3, 100, 200, 0}, {nullptr, 5, 50, 150, 0}}, 0, 1000),
              (Spans{{50, 149, 0}, {150, 199, 50}}));
    // Inside: emptied; outside the widget's span: dropped.
    EXPECT_EQ(run({{nullptr, 3, 60, 90, 0}, {nullptr, 5, 50, 150, 0}}, 0, 1000),
              (Spans{{50, 149, 0}}));
    EXPECT_EQ(run({{nullptr, 5, 50, 150, 0}}, 200, 300), Spans{});
}

class LibraryHost : public CVideoObjectHost {
public:
    std::shared_ptr<IResourceLibrary> library;
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return library; }
};

// Speeds 0, 1, ..., 9 m/s one second apart, elevations 100 + 2i.
std::string RideGpx(bool speeds = true, bool elevations = true) {
    std::string points;
    for (int i = 0; i < 10; ++i) {
        points += "<trkpt lat=\"" + std::to_string(47.0 + i * 0.001) + "\" lon=\"8.0\">";
        if (elevations)
            points += "<ele>" + std::to_string(100 + 2 * i) + "</ele>";
        points += "<time>2024-05-01T10:00:0" + std::to_string(i) + "Z</time>";
        if (speeds)
            points += "<speed>" + std::to_string(i) + "</speed>";
        points += "</trkpt>";
    }
    return "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "version=\"1.1\" creator=\"t\"><trk><trkseg>" +
           points + "</trkseg></trk></gpx>";
}

class TelemetryControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
        qc::formats::RegisterTelemetryResourceKind();
        host.library = library;
        CTelemetryControl::SetImperialOverride(0);
    }
    void TearDown() override { CTelemetryControl::SetImperialOverride(-1); }
    ResourceObjectRef Resource(const std::string& gpx, const char* name = "ride.gpx") {
        const auto path = TestRoot() / name;
        qc::test::WriteFileBytes(path, gpx);
        return library->GetOrAddTelemetry(path.string());
    }
    CTelemetryControl* Control(const std::string& gpx = RideGpx()) {
        auto* c = static_cast<CTelemetryControl*>(host.AddTop(new CTelemetryControl()));
        // 226 frames at 25 fps: the 9 s of the ride over the whole object.
        c->SetStartAndDuration(0, 226, false);
        c->SetRect(0, 0, 64, 32);
        ResourceObjectRef r = Resource(gpx);
        EXPECT_TRUE(c->SetResource(0, ResourceRef(r.Get())));
        c->UpdateGridItems(true);
        return c;
    }
    CTelemetryTextObject* Text(CTelemetryControl& control) {
        auto* t = new CTelemetryTextObject();
        control.AddChild(t);
        t->Release(); // the control holds it
        t->SetStartAndDuration(0, 226, false);
        t->SetRect(0, 0, 40, 20);
        return t;
    }
    static std::string Value(CBaseParameter* p) {
        std::string s;
        p->GetKeyValue(0, &s);
        return s;
    }
    static void Set(CBaseObject& o, const char* key, std::int32_t v) {
        o.FindParameter(key)->SetKeyValue(0, v);
    }

    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    LibraryHost host;
};

TEST_F(TelemetryControlTest, SpeedSeriesRangesAndTexts) {
    CTelemetryControl* c = Control();
    const TelemetryDataSeries* s = c->BuildDataSeries(nullptr);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->values.size(), 10u);
    EXPECT_EQ(s->times[9], 9000);
    EXPECT_EQ(c->GetRanges()[0], (std::array<double, 2>{0, 9}));
    // The stored unit (m/s) is offered, so it stays; km/h shows the range converted.
    std::int32_t unit = -1;
    c->FindParameter("TelemetryCtrlUnits")->GetKeyValue(0, &unit);
    EXPECT_EQ(unit, 0);
    Set(*c, "TelemetryCtrlUnits", 1);
    c->UpdateRangeTexts();
    EXPECT_EQ(Value(c->FindParameter("TelemetryCtrlMaxV")), "32.400");
    EXPECT_EQ(Value(c->FindParameter("TelemetryCtrlMinV")), "0.000");
    // Elevation: km/h is not offered, so the first elevation unit is chosen.
    Set(*c, "TelemetryCtrlType", kMetricElevation);
    c->ResetDataSeries();
    c->FillUnitsList(false);
    c->FindParameter("TelemetryCtrlUnits")->GetKeyValue(0, &unit);
    EXPECT_EQ(unit, 10);
    ASSERT_TRUE(c->BuildDataSeries(nullptr));
    EXPECT_EQ(c->GetRanges()[0], (std::array<double, 2>{100, 118}));
}

TEST_F(TelemetryControlTest, ImperialListsAndMissingMetrics) {
    CTelemetryControl::SetImperialOverride(1);
    CTelemetryControl* c = Control();
    auto* units = dynamic_cast<CParameterEnum*>(c->FindParameter("TelemetryCtrlUnits"));
    ASSERT_EQ(units->GetItemCount(), 3);
    EXPECT_EQ(units->GetItemValue(0), 2);
    EXPECT_EQ(UnitPostfixOfCaption(units->GetItemCaption(0)), "mph");
    // Neither speed nor elevation: no metric, and the data rows are read-only.
    CTelemetryControl* none = Control(RideGpx(false, false));
    auto* metrics = dynamic_cast<CParameterEnum*>(none->FindParameter("TelemetryCtrlType"));
    EXPECT_EQ(metrics->GetItemCount(), 0);
    // Without a resource there is no series and the ranges read zeros.
    auto* other = static_cast<CTelemetryControl*>(host.AddTop(new CTelemetryControl()));
    EXPECT_EQ(other->BuildDataSeries(nullptr), nullptr);
    other->UpdateRangeTexts();
    EXPECT_EQ(Value(other->FindParameter("TelemetryCtrlMaxV")), "0.0");
}

TEST_F(TelemetryControlTest, GpxListsAndCameraDataType) {
    const std::string pt = "<rtept lat=\"1\" lon=\"2\"><speed>1</speed></rtept>";
    const std::string gpx =
        "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
        "creator=\"t\"><wpt lat=\"1\" lon=\"2\"><speed>2</speed></wpt><rte>" +
        pt + pt + "</rte><rte></rte><rte>" + pt +
        "</rte><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>"
        "</trkseg></trk></gpx>";
    CTelemetryControl* c = Control(gpx);
    auto* kinds = dynamic_cast<CParameterEnum*>(c->FindParameter("GPSDataType"));
    ASSERT_EQ(kinds->GetItemCount(), 3);
    // Routes chosen, then rebuilt: only the last kind offered survives, so waypoints.
    Set(*c, "GPSDataType", 1);
    c->UpdateGridItems(true);
    std::int32_t kind = -1;
    kinds->GetKeyValue(0, &kind);
    EXPECT_EQ(kind, 0);
    // Routes without names: 1, 2 (the empty route leaves no gap).
    Set(*c, "GPSDataType", 1);
    EXPECT_EQ(c->FillTrackList(false), 2);
    auto* routes = dynamic_cast<CParameterEnum*>(c->FindParameter("GPSTrackNum"));
    EXPECT_EQ(routes->GetItemCaption(0), "1");
    EXPECT_EQ(routes->GetItemCaption(1), "2");
    c->ResetDataSeries();
    Set(*c, "GPSTrackNum", 1);
    ASSERT_TRUE(c->BuildDataSeries(nullptr));
    EXPECT_EQ(c->BuildDataSeries(nullptr)->values.size(), 1u);
    // Camera telemetry with acceleration: the data type is forced to raw data.
    CTelemetryControl* camera = Control(RideGpx());
    auto* t = dynamic_cast<qc::formats::CResourceTelemetry*>(camera->GetResource(0).Get());
    t->SetSourceKind(qc::formats::kTelemetryGoPro);
    camera->UpdateGridItems(true);
    Set(*camera, "TelemetryCtrlType", kMetricAcceleration);
    Set(*camera, "TelemetryCtrlDataType", 2);
    camera->UpdateGridItems(false);
    std::int32_t type = -1;
    camera->FindParameter("TelemetryCtrlDataType")->GetKeyValue(0, &type);
    EXPECT_EQ(type, 0);
    t->SetSourceKind(qc::formats::kTelemetryGpx);
}

// Camera telemetry as raw data: the metric read from the camera stream (GPS payloads with a 3-D
// and a 2-D fix, one accelerometer payload), the fix rules, three components, the filter; the
// resource's own path is left as it is.
TEST_F(TelemetryControlTest, CameraRawDataReadsTheStream) {
    using namespace qc::gpmftest;
    std::string accl;
    for (std::int16_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        accl += Int16(std::uint16_t(v));
    const std::string sensors = Nest("DEVC", Nest("STRM", Element("SCAL", 'l', 4, 1, Int32(1)) +
                                                              Element("ACCL", 's', 6, 4, accl)));
    // Two samples with a 3-D fix (3-D speed 3 m/s), two with a 2-D fix (2-D speed 2 m/s).
    const std::string bytes = GpsStream(3, 500, 2) + GpsStream(2, 500, 2, 2) + sensors;
    CTelemetryControl* c = Control(RideGpx());
    auto* t = dynamic_cast<qc::formats::CResourceTelemetry*>(c->GetResource(0).Get());
    IStreamPtr stream = MemoryStream::Create(bytes);
    ASSERT_TRUE(t->AssignTelemetryStream(stream.get()));
    t->m_MediaStream = stream;
    t->SetCoeffs(100.0); // ms per GPS sample
    ASSERT_TRUE(t->IsCameraTelemetry());
    const auto pathPoints = [&] {
        const auto& tracks = t->GetTrackSet().tracks;
        return tracks.empty() || tracks[0].segments.empty() ? std::size_t(0)
                                                            : tracks[0].segments[0].points.size();
    };
    const std::size_t before = pathPoints();
    c->UpdateGridItems(true);
    struct Case {
        std::int32_t metric, dataType, use3d;
        std::vector<double> values;
        bool triples;
    };
    const Case cases[] = {
        {kMetricSpeed, 0, 0, {3, 3, 2, 2}, false}, // raw: every sample
        {kMetricSpeed, 1, 0, {3, 3, 2, 2}, false}, // a fix; 2-D fixes count
        {kMetricSpeed, 1, 1, {3, 3}, false},       // only 3-D fixes
        {kMetricElevation, 0, 0, {12, 12, 12, 12}, false},
        // x = y, y = -z, z = x for a camera without a name.
        {kMetricAcceleration, 0, 0, {2, -3, 1, 5, -6, 4, 8, -9, 7, 11, -12, 10}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.metric) + " " + std::to_string(k.dataType) + " " +
                     std::to_string(k.use3d));
        Set(*c, "TelemetryCtrlType", k.metric);
        Set(*c, "TelemetryCtrlDataType", k.dataType);
        Set(*c, "TelemetryCtrlUse3D", k.use3d);
        c->ResetDataSeries();
        const TelemetryDataSeries* s = c->BuildDataSeries(nullptr);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->values, k.values);
        EXPECT_EQ(s->triples, k.triples);
        EXPECT_EQ(s->times.size(), k.values.size() / (k.triples ? 3 : 1));
        const TelemetryRanges& r = c->GetRanges();
        if (k.triples) {
            EXPECT_EQ(r[0], (std::array<double, 2>{2, 11}));
            EXPECT_EQ(r[1], (std::array<double, 2>{-12, -3}));
            EXPECT_EQ(r[2], (std::array<double, 2>{1, 10}));
            // Four GPS samples of 100 ms over four sensor samples.
            EXPECT_EQ(s->times[1], 100.0);
        } else {
            EXPECT_EQ(r[0],
                      (std::array<double, 2>{*std::min_element(k.values.begin(), k.values.end()),
                                             *std::max_element(k.values.begin(), k.values.end())}));
            EXPECT_EQ(r[1], (std::array<double, 2>{0, 0}));
            EXPECT_EQ(s->times[1], 100.0) << "the resource's time step";
        }
        EXPECT_EQ(pathPoints(), before) << "the resource's path is not rebuilt";
    }
    // The low-pass filter changes the raw values.
    Set(*c, "TelemetryFilter4", 1);
    c->ResetDataSeries();
    const TelemetryDataSeries* filtered = c->BuildDataSeries(nullptr);
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->values.size(), 12u);
    EXPECT_NE(filtered->values[11], 10);
    Set(*c, "TelemetryFilter4", 0);
    // No gyroscope in the stream: the raw read gives nothing and the path's first segment is
    // used, which has no gyroscope either.
    Set(*c, "TelemetryCtrlType", kMetricGyroscope);
    c->ResetDataSeries();
    const TelemetryDataSeries* none = c->BuildDataSeries(nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->values.empty());
    EXPECT_EQ(c->GetRanges()[0], (std::array<double, 2>{0, 0}));
    t->m_MediaStream = nullptr;
    t->SetSourceKind(qc::formats::kTelemetryGpx);
}

class Messages : public IObjectGridServices {
public:
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string& arg) override {
        shown.push_back(key + " " + std::to_string(flags) + (arg.empty() ? "" : " " + arg));
        return 1;
    }
    std::vector<std::string> shown;
};

TEST_F(TelemetryControlTest, PlacingOnTheVideoUnderTheCursor) {
    Messages messages;
    SetObjectGridServices(&messages);
    CTelemetryControl* c = Control();
    auto* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    video->SetStartAndDuration(50, 120, false);
    video->SetObjectId(78);
    // "Auto" with no video at the cursor: the message, nothing moves.
    host.CurrentTime = 10;
    c->OnInplaceButton(kTelemetryPlaceCommand);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Messages.TelemetryControlNoObj 769"});
    EXPECT_EQ(c->GetStartTime(), 0);
    // The cursor inside the video: the widget takes its time.
    messages.shown.clear();
    host.CurrentTime = 60;
    c->OnInplaceButton(kTelemetryPlaceCommand);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(c->GetStartTime(), 50);
    EXPECT_EQ(c->GetDuration(), 120);
    // Camera telemetry without its video on the scene: Sync changes nothing and says so.
    auto* t = dynamic_cast<qc::formats::CResourceTelemetry*>(c->GetResource(0).Get());
    t->SetSourceKind(qc::formats::kTelemetryGoPro);
    CTelemetryTextObject* text = Text(*c);
    c->BindTextObject(*text);
    messages.shown.clear();
    c->OnInplaceButton(kTelemetrySyncCommand);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Messages.TelemetryControlNoOverlap 8193"});
    t->SetSourceKind(qc::formats::kTelemetryGpx);
    SetObjectGridServices(nullptr);
}

TEST_F(TelemetryControlTest, BoundTextShowsTheSeriesInTheUnit) {
    CTelemetryControl* c = Control();
    CTelemetryTextObject* text = Text(*c);
    CTelemetryTextObject* loose = new CTelemetryTextObject();
    host.AddTop(loose);
    text->FindParameter("TTFormat")->SetKeyValue(0, std::string("%0.1f"));
    Set(*c, "TelemetryCtrlUnits", 1);
    c->BindTextObject(*text);
    ASSERT_TRUE(GetTelemetryTemplateSettings(text->FindParameter("TTData")));
    EXPECT_FALSE(GetTelemetryTemplateSettings(loose->FindParameter("TTData")));
    // Frame 25k is second k: speed k m/s in km/h.
    for (int k : {0, 1, 4, 9}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%0.1f", k * 3.6);
        EXPECT_EQ(text->TextAt(25 * k), expected) << k;
    }
    // The number typed for a frame sits centred on its line, as a new text's paragraph says.
    text->ResetText();
    text->InsertPlainText(u"3.6", false);
    ASSERT_EQ(text->GetLength(), 3);
    EXPECT_EQ(text->ParagraphAt(0).alignment, 3);
    // The postfix follows the unit when allowed.
    Set(*text, "TTUsePostfix", 1);
    c->Sync(nullptr, false);
    EXPECT_EQ(Value(text->FindParameter("TTPostfix")), "km/h");
    EXPECT_EQ(text->TextAt(25), "3.6 km/h");
    // The key editor's telemetry settings find the widget above the text and get its samples.
    auto* source = dynamic_cast<ITelemetryKeySource*>(text->GetParentObject());
    ASSERT_TRUE(source);
    EXPECT_NE(source->GetResourceTitle().find("ride"), std::string::npos);
    TelemetryTemplateContext context;
    ASSERT_TRUE(source->PrepareTemplate(context));
    EXPECT_EQ(context.Track->GetSampleCount(), 10u);
    EXPECT_DOUBLE_EQ(context.ReadingMax[0], 9 * 3.6);
    // An empty pattern: two constant keys of 0.
    text->FindParameter("TTFormat")->SetKeyValue(0, std::string());
    c->Sync(nullptr, false);
    auto* data = dynamic_cast<CParameterComplexDouble*>(text->FindParameter("TTData"));
    ASSERT_EQ(data->GetKeyPointCount(), 2);
    EXPECT_EQ(data->GetKeyValueAt(0), 0);
    EXPECT_EQ(data->GetKeyValueAt(1), 0);
}

TEST_F(TelemetryControlTest, LoadedTextAndControlKeepTheirSettings) {
    // The rows the loads replace are the ones the objects read afterwards.
    CTelemetryTextObject* text = Text(*Control());
    text->FindParameter("TTFormat")->SetKeyValue(0, std::string("%0.1f"));
    text->FindParameter("TTData")->SetKeyValue(0, 2.0);
    Set(*text, "TTShowPlus", 1);
    Set(*text, "TTAddSpace", 0);
    text->FindParameter("TTPostfix")->SetKeyValue(0, std::string("m"));
    CTelemetryControl* c = Control();
    Set(*c, "TelemetryCtrlUnits", 1);
    Set(*c, "TelemetryCtrlBrushOpacity", 17);
    const std::string file = (TestRoot() / "texts.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter t = root.CreateStorage("T");
        ASSERT_TRUE(text->Save(t, nullptr));
        CStorageWriter o = root.CreateStorage("C");
        ASSERT_TRUE(c->Save(o, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    auto* loadedText = new CTelemetryTextObject();
    host.AddTop(loadedText);
    auto* loaded = static_cast<CTelemetryControl*>(host.AddTop(new CTelemetryControl()));
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    {
        CStorageReader t = root.OpenStorage("T");
        ASSERT_TRUE(loadedText->Load(t, nullptr));
        CStorageReader o = root.OpenStorage("C");
        ASSERT_TRUE(loaded->Load(o, nullptr));
    }
    EXPECT_EQ(loadedText->TextAt(0), "+2.0m");
    EXPECT_EQ(CTelemetryTextObject().TextAt(0), "0.00");
    EXPECT_EQ(loaded->GetResource(0).Get(), c->GetResource(0).Get());
    std::int32_t opacity = 0;
    loaded->FindParameter("TelemetryCtrlBrushOpacity")->GetKeyValue(0, &opacity);
    EXPECT_EQ(opacity, 17);
    // The loaded control's lists and range texts are filled through its rows.
    loaded->UpdateGridItems(true);
    EXPECT_EQ(Value(loaded->FindParameter("TelemetryCtrlMaxV")), "32.400");
}

TEST_F(TelemetryControlTest, GpsPathsThatUseTheWidgetTakeItsTelemetry) {
    // A path that uses the widget's settings is given the widget's data when it shows other
    // data; a path with its own settings keeps its data.
    for (const bool useParent : {true, false}) {
        CTelemetryControl* c = Control();
        auto* path = new qc::gps::CGPSPathObject();
        c->AddChild(path);
        path->Release(); // the widget holds it
        path->SetStartAndDuration(0, 226, false);
        ResourceObjectRef other = Resource(RideGpx(false, true), "other.gpx");
        ASSERT_TRUE(path->SetResource(0, ResourceRef(other.Get())));
        Set(*path, "GPSUseParent", useParent ? 1 : 0);
        c->Sync(nullptr, false);
        EXPECT_EQ(path->GetResource(0).Get(), useParent ? c->GetResource(0).Get() : other.Get())
            << useParent;
    }
}

TEST_F(TelemetryControlTest, AdjustmentChangesTheRangesOnceForManyTexts) {
    CTelemetryControl* c = Control();
    Set(*c, "TelemetryCtrlModifyData", 1);
    Set(*c, "TelemetryCtrlUnits", 1);
    c->FindParameter("TelemetryCtrlDataMul")->SetKeyValue(0, 2.0);
    c->FindParameter("TelemetryCtrlDataAdd")->SetKeyValue(0, 1.0);
    std::vector<CTelemetryTextObject*> texts;
    for (int i = 0; i < 3; ++i) {
        texts.push_back(Text(*c));
        texts.back()->FindParameter("TTFormat")->SetKeyValue(0, std::string("%0.1f"));
        c->BindTextObject(*texts.back());
    }
    c->Sync(nullptr, false);
    // Speed 1 m/s = 3.6 km/h, × 2 + 1 = 8.2 on every text, not adjusted twice.
    for (CTelemetryTextObject* t : texts)
        EXPECT_EQ(t->TextAt(25), "8.2");
}

TEST_F(TelemetryControlTest, NestedControlBuildsWithoutDeadlock) {
    CTelemetryControl* outer = Control();
    auto* inner = new CTelemetryControl();
    outer->AddChild(inner);
    inner->Release();
    inner->SetResource(0, outer->GetResource(0));
    CTelemetryTextObject* text = Text(*inner);
    inner->BindTextObject(*text);
    bool done = false;
    std::thread worker([&] {
        outer->Sync(nullptr, true);
        inner->Sync(nullptr, true);
        done = true;
    });
    worker.join();
    EXPECT_TRUE(done);
}

TEST_F(TelemetryControlTest, BackgroundBrushAndOpacity) {
    CTelemetryControl* c = Control();
    const FixedRect rect{0, 0, 8 << 12, 4 << 12};
    struct Case {
        std::int32_t brush, opacity;
        bool opaque;
        std::uint32_t pixel; // 0xAARRGGBB in memory order B, G, R, A
    };
    for (const Case& k : {Case{0, 255, false, 0}, Case{1, 255, true, 0xFF203040},
                          Case{1, 254, false, 0xFE203040}}) {
        Set(*c, "TelemetryCtrlFillBrush", k.brush);
        c->FindParameter("TelemetryCtrlBrushColor")->SetKeyValue(0, std::uint32_t(0x403020));
        Set(*c, "TelemetryCtrlBrushOpacity", k.opacity);
        c->GetBufferedImage().Release();
        c->PrepareBackground(rect);
        auto& image = c->GetBufferedImage();
        ASSERT_EQ(image.Width(), 8);
        EXPECT_EQ(image.IsOpaque(), k.opaque) << k.brush << " " << k.opacity;
        for (int y = 0; y < 4; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(image.GetBits() + y * image.Stride());
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(row[x], k.pixel) << x << "," << y;
        }
    }
    // Half a pixel wide: both images released.
    Set(*c, "EchoBuffer", 1);
    c->PrepareBufferedImage();
    c->PrepareBackground({0, 0, 2048, 4 << 12});
    EXPECT_EQ(c->GetBufferedImage().GetBits(), nullptr);
    EXPECT_EQ(c->GetEchoImage().GetBits(), nullptr);
}

TEST_F(TelemetryControlTest, StoredSectionNamesTheResource) {
    CTelemetryControl* c = Control();
    c->BuildDataSeries(nullptr);
    const std::string file = (TestRoot() / "control.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        ASSERT_TRUE(c->Save(sub, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    auto* loaded = static_cast<CTelemetryControl*>(host.AddTop(new CTelemetryControl()));
    {
        CStorageReader root = CStorageReader::OpenFileStorage(file, false);
        CStorageReader sub = root.OpenStorage("O");
        ASSERT_TRUE(loaded->Load(sub, nullptr));
    }
    EXPECT_EQ(loaded->GetResource(0).Get(), c->GetResource(0).Get());
    EXPECT_EQ(loaded->GetRanges(), c->GetRanges());
    // A "ResourceUID" naming no resource leaves none and the metric read-only.
    library->RemoveResources(kResourceTelemetry);
    auto* missing = static_cast<CTelemetryControl*>(host.AddTop(new CTelemetryControl()));
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    ASSERT_TRUE(missing->Load(sub, nullptr));
    EXPECT_FALSE(missing->GetResource(0));
}

} // namespace
} // namespace qc::telemetry
