// The GPS path object: its settings, the data selection over a telemetry resource, copies,
// scaling, and its stored section with the user's map keys sealed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceImage.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterText.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/gps/GpsPathParameters.h"
#include "objects/text/TooltipObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::gps {
namespace {

using qc::formats::CResourceTelemetry;
using qc::test::TestRoot;
using TelemetryRef = MyMem::TRefPtr<CResourceTelemetry>;
using ObjectPtr = MyMem::TRefPtr<CGPSPathObject>;

// The sealing test searches the file for the start of this text, "QCKEY", in 8-bit and 16-bit
// form, and the log in 8-bit form. If the value changes, those searches must change with it, or
// they pass without testing anything.
constexpr const char* kSecret = "QCKEY-1234-SECRET";

// Wraps the body in a GPX 1.1 root element, so that a test writes only the routes and tracks it
// needs.
std::string Gpx(const std::string& body) {
    return "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "version=\"1.1\" creator=\"Test\">" +
           body + "</gpx>";
}
// Builds n points on the meridian 10.0 whose latitude rises by 0.001 degrees per point. Three
// points from latitude 1 lie at 1.000, 1.001 and 1.002, with elevations 100, 101 and 102 when ele
// is set. The selection tests tell lists apart by their number of points, so lists within one
// resource need different counts.
std::string Points(const char* tag, int n, double lat, bool ele) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += "<" + std::string(tag) + " lat=\"" + std::to_string(lat + i * 0.001) +
             "\" lon=\"10.0\">";
        if (ele)
            s += "<ele>" + std::to_string(100 + i) + "</ele>";
        s += "</" + std::string(tag) + ">";
    }
    return s;
}
// Routes and tracks, no waypoints: two routes, two tracks (the first of two segments).
const std::string kRoutesAndTracks =
    Gpx("<rte><name>R1</name>" + Points("rtept", 3, 1, true) + "</rte><rte>" +
        Points("rtept", 4, 2, true) + "</rte><trk><trkseg>" + Points("trkpt", 5, 3, true) +
        "</trkseg><trkseg>" + Points("trkpt", 6, 4, true) + "</trkseg></trk><trk><trkseg>" +
        Points("trkpt", 7, 5, false) + "</trkseg></trk>");

class GpsPath : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
    }
    // Parses the bytes into a new resource of the fixture's library. The name is only passed along
    // with the stream: two calls with equal bytes and different names must give equal MD5s, which
    // the selection test relies on. A failed parse is reported but does not stop the caller,
    // because EXPECT is used in a function that returns a value.
    TelemetryRef Telemetry(const std::string& bytes, const char* name = "track.gpx") {
        auto r = TelemetryRef::Adopt(new CResourceTelemetry(library));
        IStreamPtr stream = MemoryStream::Create(bytes);
        EXPECT_TRUE(r->LoadFromStream(stream.get(), name));
        return r;
    }
    ObjectPtr Make() { return ObjectPtr::Adopt(new CGPSPathObject()); }

    // Must stay declared before the library: members are initialised in declaration order and the
    // library receives this project's address. Destruction runs the other way, so the library
    // releases its hold first.
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

// Saves one object into storage "O" of a new file and loads another from it. The writers live in
// their own block, so they are gone before the file is opened for reading. Both contexts are null,
// so no library is at hand to resolve resource references. A failed ASSERT leaves only this
// helper; the calling test goes on.
void RoundTrip(CGPSPathObject& saved, CGPSPathObject& loaded, const char* fileName) {
    const std::string file = (TestRoot() / fileName).string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        ASSERT_TRUE(saved.Save(sub, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    ASSERT_TRUE(loaded.Load(sub, nullptr));
}

TEST_F(GpsPath, IsAVideoObjectWithItsOwnSettings) {
    ObjectPtr o = Make();
    EXPECT_EQ(o->GetClassId(), kClassGpsPath);
    EXPECT_TRUE(o->IsKindOf("CVideoObject"));
    EXPECT_TRUE(o->IsKindOf("CGPSPathObject"));
    EXPECT_TRUE(o->HasAllKindFlags(0x10001C0));
    EXPECT_FALSE(o->HasKindFlag(0x20000));
    // Every row built once, the markers' rows numbered, the font present.
    std::set<std::string> keys;
    // The insert reports false for a key already in the set, so this loop finds duplicates while
    // it collects the keys that the next loops look up.
    for (const auto& p : o->GetParameters())
        EXPECT_TRUE(keys.insert(p->GetKeyName()).second) << p->GetKeyName();
    for (const auto& row : gpspath::kGpsPathRows)
        EXPECT_TRUE(keys.count(std::string(row.key))) << row.key;
    // The marker rows carry their set number as a suffix, 0 to 4, giving keys such as
    // "GPSMarkerSize4".
    for (int m = 0; m < 5; ++m)
        for (const char* base : {"GPSMarkerColor", "GPSMarkerOpacity", "GPSMarkerSize",
                                 "GPSStrokeColor", "GPSStrokeOpacity", "GPSStrokeSize"})
            EXPECT_TRUE(keys.count(base + std::to_string(m))) << base << m;
    EXPECT_EQ(o->FindParameter("GPSMarkerOpacity2")->GetParentKey(), "GPSMarkerColor2");
    EXPECT_EQ(o->FindParameter("GPSMarkerSize4")->GetParentKey(), "GPSLinesType");
    EXPECT_EQ(o->Declared(gpspath::kStretch)->GetParentKey(), kGpsLineCategory);
    EXPECT_EQ(o->Declared(gpspath::kCopyright)->GetParentKey(), "GPXMapURL");
    EXPECT_TRUE(o->Declared(gpspath::kAPIKey));
    EXPECT_TRUE(dynamic_cast<CParameterText*>(o->Declared(gpspath::kAPIKey))->IsSecret());
    // The marker runs from 0 to 100 over the object, linearly.
    auto* marker = dynamic_cast<CParameterComplexDouble*>(o->Declared(gpspath::kOffsetMarker));
    // Two keys are the least that can describe a run; the count is asserted first because the next
    // lines read keys 0 and 1.
    ASSERT_EQ(marker->GetKeyPointCount(), 2);
    EXPECT_EQ(marker->GetKeyValueAt(0), 0);
    EXPECT_EQ(marker->GetKeyValueAt(1), 100);
    EXPECT_EQ(marker->GetChangingMode(), 1);
    ASSERT_EQ(o->GetColorStops().size(), 2u);
    // Colours are 0xAABBGGRR, so this is opaque green. A section loaded without stops gives the
    // same green with alpha 0 instead, see OlderSectionsLoadWithTheirDefaults.
    EXPECT_EQ(o->GetColorStops()[0].value, 0xFF00FF00u);
    EXPECT_EQ(o->GetColorStops()[1].source, 2);
    // The object adds two resource slots to the count. Index 2 is compared with the base's own
    // index 2, not its index 0, so the indexes are not shifted by the two slots.
    EXPECT_EQ(o->GetResourceCount(), o->CVideoObject::GetResourceCount() + 2);
    EXPECT_EQ(o->GetResource(2).Get(), o->CVideoObject::GetResource(2).Get());
}

TEST_F(GpsPath, TheSelectionFollowsTheResourceContent) {
    TelemetryRef data = Telemetry(kRoutesAndTracks);
    ObjectPtr o = Make();
    ASSERT_TRUE(o->SetResource(0, ResourceRef(data.Get())));
    // Routes before tracks, no waypoints: the first route, the resource's own selection aside.
    o->GetSelection() = {data->m_strMD5, -1, -1, -1};
    // With the flag false the resource's own selection is not taken, so the type of -1 has to be
    // replaced by a choice among the lists present.
    o->ResolveSelection(false);
    EXPECT_EQ(o->GetSelection().type, kGpsRoutes);
    EXPECT_EQ(o->GetSelection().track, 0);
    ASSERT_TRUE(o->GetSelectedPointList());
    EXPECT_EQ(o->GetSelectedPointList()->points.size(), 3u);

    struct Case {
        std::int32_t type, track, segment;
        std::size_t points; // 0: no list
    };
    // The indices are clamped to the lists that exist. Track 99, segment 99 becomes the second
    // track's only segment (7 points); -1, -1 becomes the first segment of the first track (5);
    // route 7 becomes the second route (4). Type 5 is read like tracks, giving track 0, segment 1
    // (6). Waypoints yield no list because this data has none.
    for (const Case& c :
         {Case{kGpsTracks, 0, 1, 6}, Case{kGpsTracks, 99, 99, 7}, Case{kGpsTracks, -1, -1, 5},
          Case{kGpsRoutes, 7, 0, 4}, Case{kGpsWaypoints, 0, 0, 0}, Case{kGpsDataNone, 0, 0, 0},
          Case{5, 0, 1, 6}}) {
        // The selection is written directly and ResolveSelection is not called, so the clamping
        // seen here happens in the const lookup itself.
        o->GetSelection() = {data->m_strMD5, c.type, c.track, c.segment};
        const auto* list = o->GetSelectedPointList();
        EXPECT_EQ(list ? list->points.size() : 0u, c.points) << c.type << " " << c.track;
    }
    // A stale MD5 selects nothing.
    o->GetSelection() = {"0123", kGpsTracks, 0, 0};
    EXPECT_FALSE(o->GetSelectedPointList());

    // The same content keeps the selection, another clears and chooses it again.
    o->GetSelection() = {data->m_strMD5, kGpsTracks, 0, 1};
    TelemetryRef same = Telemetry(kRoutesAndTracks, "copy.gpx");
    // The bytes are equal and only the name differs, so the MD5 still matches and the selection is
    // kept.
    o->SetResource(0, ResourceRef(same.Get()));
    EXPECT_EQ(o->GetSelection().md5, data->m_strMD5);
    TelemetryRef other =
        Telemetry(Gpx("<trk><trkseg>" + Points("trkpt", 4, 7, false) + "</trkseg></trk>"));
    // The new content has one track with one segment, so the earlier segment index 1 would no
    // longer fit; the selection is bound to the new MD5 and starts at segment 0.
    o->SetResource(0, ResourceRef(other.Get()));
    EXPECT_EQ(o->GetSelection().md5, other->m_strMD5);
    EXPECT_EQ(o->GetSelection().type, kGpsTracks);
    EXPECT_EQ(o->GetSelection().segment, 0);
    ASSERT_TRUE(o->GetSelectedPointList());
    EXPECT_EQ(o->GetSelectedPointList()->points.size(), 4u);
}

TEST_F(GpsPath, OneSegmentInAllTracksAlwaysSelectsSegmentZero) {
    TelemetryRef data =
        Telemetry(Gpx("<trk><trkseg>" + Points("trkpt", 3, 1, false) + "</trkseg></trk>"));
    ObjectPtr o = Make();
    o->SetResource(0, ResourceRef(data.Get()));
    // The segment number is held both in the row's parameter and in the selection. Both get the
    // impossible value 5, so neither can supply the expected 0.
    o->SetParamInt(gpspath::kDataType, kGpsTracks);
    o->SetParamInt(gpspath::kSegmentNum, 5);
    o->GetSelection().segment = 5;
    o->ResolveSelection(false);
    EXPECT_EQ(o->GetSelection().segment, 0);
}

TEST_F(GpsPath, CopiesFollowTheirFlags) {
    TelemetryRef data = Telemetry(kRoutesAndTracks);
    ObjectPtr source = Make();
    source->SetResource(0, ResourceRef(data.Get()));
    source->GetSelection() = {data->m_strMD5, kGpsTracks, 1, 0};
    // A new object already has two colour stops, so the third one shows below that the list was
    // copied and not just left at its default.
    source->GetColorStops().push_back({5000, 0xFF123456u, 0});
    source->GetApiKeys().push_back({3, "k3"});

    ObjectPtr full = Make();
    full->Copy(source.Get(), 0);
    EXPECT_EQ(full->GetResource(0).Get(), data.Get());
    EXPECT_EQ(full->GetSelection(), source->GetSelection());
    EXPECT_EQ(full->GetColorStops().size(), 3u);
    EXPECT_EQ(full->GetApiKeys().size(), 1u);

    // Flag 4 leaves the target's resource and selection alone. The made-up MD5 "x" matches no
    // resource, yet it must survive, because the copy may not resolve or clear it.
    ObjectPtr look = Make();
    look->GetSelection() = {"x", kGpsRoutes, 0, -1};
    look->Copy(source.Get(), 4);
    EXPECT_EQ(look->GetSelection(), (GpsDataSelection{"x", kGpsRoutes, 0, -1}));
    EXPECT_FALSE(look->GetResource(0));

    // Clone hands back a raw pointer, which Adopt takes over; the clone shares the telemetry
    // resource with its source instead of duplicating it.
    ObjectPtr clone = ObjectPtr::Adopt(source->Clone(0));
    EXPECT_EQ(clone->GetSelection(), source->GetSelection());
    EXPECT_EQ(clone->GetResource(0).Get(), data.Get());
}

TEST_F(GpsPath, HalvingTheHeightHalvesTheLabelFontNeverBelowOne) {
    ObjectPtr o = Make();
    auto* font = dynamic_cast<CParameterFont*>(o->FindParameter(kGpsTextFontKey));
    o->ScaleParameterValues(0.5, {0, 0}, {160, 120}, {320, 240});
    EXPECT_EQ(font->GetFont().lfHeight, -9); // -17 / 2, halves away from zero
    // Halving with rounding away from zero goes -9, -5, -3, -2, -1 and then stays, since -0.5
    // rounds to -1. The height must not reach 0, which in a LOGFONT asks for a default size
    // instead of the smallest one.
    for (int i = 0; i < 8; ++i)
        o->ScaleParameterValues(0.5, {0, 0}, {160, 120}, {320, 240});
    EXPECT_EQ(font->GetFont().lfHeight, -1);
    // By the sizes alone, 240 over 120, the height would double to -2. The ratio is practically 1
    // and the height has to stay at -1.
    o->ScaleParameterValues(1.0 + 1e-9, {0, 0}, {320, 240}, {160, 120});
    EXPECT_EQ(font->GetFont().lfHeight, -1);
}

TEST(GpsApiKeys, TextFormAndItsFaults) {
    // An entry with an empty key is still written, with nothing between its two marks. The
    // literals are split because a hex escape takes in every hex digit after it: "\x0Cabc" would
    // be read as one oversized character.
    EXPECT_EQ(FormatApiKeys({{3, "abc"}, {9999, ""}}), "3\x0C"
                                                       "abc\x1B"
                                                       "9999\x0C\x1B");
    struct Case {
        std::string text;
        MapApiKeyList keys;
    };
    // An id of 0 is skipped while its neighbour is kept, and a last piece without its closing 0x1B
    // still counts, even with an empty key. Pieces with an empty, non-numeric or negative id, or
    // without the 0x0C mark, give nothing. 99999999999 does not fit 32 bits and is dropped.
    for (const Case& c : std::vector<Case>{{"3\x0C"
                                            "abc\x1B"
                                            "0\x0C"
                                            "zero\x1B",
                                            {{3, "abc"}}},
                                           {"7\x0C", {{7, ""}}},
                                           {"\x0C"
                                            "k\x1B"
                                            "x\x0C"
                                            "k\x1B"
                                            "-2\x0C"
                                            "k\x1B"
                                            "nomark\x1B\x1B",
                                            {}},
                                           {"99999999999\x0C"
                                            "k",
                                            {}},
                                           {"", {}}}) {
        const MapApiKeyList keys = ParseApiKeys(c.text);
        EXPECT_EQ(std::vector<MapApiKeyEntry>(keys.begin(), keys.end()),
                  std::vector<MapApiKeyEntry>(c.keys.begin(), c.keys.end()));
    }
    std::string many;
    // The ids start at 1, as 0 would be skipped for another reason; of the 1000 valid entries only
    // 256 are taken.
    for (int i = 1; i <= 1000; ++i)
        many += std::to_string(i) + "\x0C"
                                    "k\x1B";
    EXPECT_EQ(ParseApiKeys(many).size(), kMaxApiKeyEntries);
}

TEST_F(GpsPath, SavedSectionKeepsStopsSelectionAndSealsTheKeys) {
    TelemetryRef data = Telemetry(kRoutesAndTracks);
    ObjectPtr saved = Make();
    saved->SetResource(0, ResourceRef(data.Get()));
    saved->GetSelection() = {data->m_strMD5, kGpsTracks, 0, 1};
    saved->GetColorStops() = {{0, 0xFF0000FFu, 1}, {4000, 0x80FFFFFFu, 0}, {10000, 1u, 2}};
    // The secret goes into the key list here and into the "GPXAPIKey" row below, two separate
    // places from which it could reach the file in plain form.
    saved->GetApiKeys() = {{3, kSecret}, {9999, "custom"}};
    saved->SetParamText(gpspath::kAPIKey, kSecret);
    saved->SetParamInt(gpspath::kStretch, 0);

    ObjectPtr loaded = Make();
    RoundTrip(*saved, *loaded, "t.vproj");
    const std::string bytes = qc::test::ReadFileBytes(TestRoot() / "t.vproj");
    std::u16string wide = u"QCKEY";
    // The same prefix as UTF-16 code units, two bytes each, so that text stored in wide form is
    // found as well.
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    EXPECT_EQ(bytes.find("QCKEY"), std::string::npos);
    EXPECT_EQ(bytes.find(wideBytes), std::string::npos);

    ASSERT_EQ(loaded->GetColorStops().size(), 3u);
    EXPECT_EQ(loaded->GetColorStops()[1].position, 4000);
    EXPECT_EQ(loaded->GetColorStops()[1].value, 0x80FFFFFFu);
    EXPECT_EQ(loaded->GetColorStops()[2].source, 2);
    // Without a library the resource stays unset, the selection's indices come back.
    EXPECT_EQ(loaded->GetSelection().type, kGpsTracks);
    EXPECT_EQ(loaded->GetSelection().segment, 1);
    EXPECT_EQ(loaded->GetApiKeys().size(), 2u);
    EXPECT_EQ(loaded->GetApiKeys()[0].key, kSecret);
    EXPECT_EQ(loaded->ParamText(gpspath::kAPIKey), kSecret);
    // The default of this row is 1, so 0 can only come from the file; -1 would mean that the
    // parameter is missing.
    EXPECT_EQ(loaded->ParamInt(gpspath::kStretch, -1), 0);

    // Another user's key: the keys load empty, and the log says so without them.
    qc::test::LogCapture log;
    ::setenv("XDG_CONFIG_HOME", (TestRoot() / "other").c_str(), 1);
    // The configuration folder was switched only after the first object had loaded, so the same
    // file is now read without the key that sealed it. Loading must still succeed and merely leave
    // the keys empty.
    ObjectPtr stranger = Make();
    CStorageReader root = CStorageReader::OpenFileStorage((TestRoot() / "t.vproj").string(), false);
    CStorageReader sub = root.OpenStorage("O");
    ASSERT_TRUE(stranger->Load(sub, nullptr));
    EXPECT_EQ(stranger->ParamText(gpspath::kAPIKey), "");
    EXPECT_TRUE(stranger->GetApiKeys().empty());
    // The message names the row concerned, while the check after it makes sure that no part of the
    // key is logged.
    EXPECT_TRUE(log.Has("GPXAPIKey"));
    EXPECT_FALSE(log.Has("QCKEY"));
}

// A section written as older files hold it: zero stops, plain keys, no "GPSStretch", a selection
// of another length.
TEST_F(GpsPath, OlderSectionsLoadWithTheirDefaults) {
    const std::string file = (TestRoot() / "old.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        {
            // The section has its own block so that it is closed before the commit below.
            auto section = sub.CreateProperties(FMTID_GPSPathObject);
            section.WriteInt("GradientColorsCount", 0);
            section.WriteInt("GradientAlfasCount", 1000000); // more than the section holds
            // A selection consists of three integers. An array of two is not filled up but
            // rejected as a whole, so the loaded selection equals a default one.
            const std::int32_t two[2] = {2, 0};
            section.WriteIntArray("Selection", two, 2);
            section.WriteString("APIKeys", "3\x0C"
                                           "plain\x1B"
                                           "0\x0C"
                                           "skip\x1B");
        }
        ASSERT_TRUE(root.Commit());
    }
    ObjectPtr o = Make();
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    ASSERT_TRUE(o->Load(sub, nullptr));
    // Both counts, the zero and the one far too large, lead to two default stops. They differ from
    // the stops of a new object: the colour has alpha 0 and the last stop's source is 0 instead of
    // 2.
    ASSERT_EQ(o->GetColorStops().size(), 2u);
    EXPECT_EQ(o->GetColorStops()[0].value, 0x0000FF00u);
    EXPECT_EQ(o->GetColorStops()[1].position, 10000);
    EXPECT_EQ(o->GetColorStops()[1].source, 0);
    EXPECT_EQ(o->GetAlphaStops().size(), 2u);
    EXPECT_EQ(o->GetSelection(), GpsDataSelection{});
    ASSERT_EQ(o->GetApiKeys().size(), 1u);
    EXPECT_EQ(o->GetApiKeys()[0].key, "plain");
    EXPECT_EQ(o->ParamInt(gpspath::kStretch, -1), 1);
}

// A refused resource makes SetResource return false and leaves the slot empty. Null is no wrong
// kind: it clears the slot and returns true.
TEST_F(GpsPath, ResourcesOfTheWrongKindAreNotKept) {
    TelemetryRef data = Telemetry(kRoutesAndTracks);
    auto image = MyMem::TRefPtr<CResourceImage>::Adopt(new CResourceImage(library));
    ObjectPtr o = Make();
    EXPECT_FALSE(o->SetResource(0, ResourceRef(image.Get())));
    EXPECT_FALSE(o->GetResource(0));
    EXPECT_FALSE(o->SetResource(1, ResourceRef(data.Get())));
    EXPECT_FALSE(o->GetResource(1));
    EXPECT_TRUE(o->SetResource(1, ResourceRef(image.Get())));
    EXPECT_EQ(o->GetResource(1).Get(), image.Get());
    EXPECT_TRUE(o->SetResource(1, nullptr));
    EXPECT_FALSE(o->GetResource(1));
}

// A stored selection that is no array of three 32-bit integers is none.
TEST_F(GpsPath, ASelectionOfOtherValuesIsNone) {
    const std::string file = (TestRoot() / "odd.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        {
            auto section = sub.CreateProperties(FMTID_GPSPathObject);
            // None of the first two values fits a 32-bit integer: one is not a number, the other
            // is 2^31, one above the largest. The valid 0 beside them does not save the selection.
            const double odd[3] = {std::nan(""), 2147483648.0, 0};
            section.WriteDoubleArray("Selection", odd, 3);
            // This text contains no 0x0C mark, so even when read as plain text it would give no
            // entry; the load itself must not fail over it.
            section.WriteString("APIKeys", "qcsealed:1:garbage");
        }
        ASSERT_TRUE(root.Commit());
    }
    ObjectPtr o = Make();
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    ASSERT_TRUE(o->Load(sub, nullptr));
    EXPECT_EQ(o->GetSelection(), GpsDataSelection{});
    EXPECT_TRUE(o->GetApiKeys().empty());
    // The largest index still selects an entry (the last).
    TelemetryRef data = Telemetry(kRoutesAndTracks);
    o->SetResource(0, ResourceRef(data.Get()));
    // Adding one to this index would overflow, so the clamp has to compare without doing so. The
    // result is the second track's only segment, with 7 points.
    o->GetSelection() = {data->m_strMD5, kGpsTracks, 2147483647, 2147483647};
    ASSERT_TRUE(o->GetSelectedPointList());
    EXPECT_EQ(o->GetSelectedPointList()->points.size(), 7u);
}

// The callout keeps a section of the same identifier; each object reads only its own storage.
TEST_F(GpsPath, TheCalloutsSectionOfTheSameIdStaysApart) {
    ObjectPtr gps = Make();
    gps->GetApiKeys() = {{4, "four"}};
    MyMem::TRefPtr<CTooltipObject> callout =
        MyMem::TRefPtr<CTooltipObject>::Adopt(new CTooltipObject());
    const std::string file = (TestRoot() / "both.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        // The two objects write sections of one identifier, so each needs a storage of its own; in
        // a shared one the sections would meet under the same identifier.
        CStorageWriter a = root.CreateStorage("A");
        ASSERT_TRUE(gps->Save(a, nullptr));
        CStorageWriter b = root.CreateStorage("B");
        ASSERT_TRUE(callout->Save(b, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    ObjectPtr gpsBack = Make();
    CStorageReader a = root.OpenStorage("A");
    ASSERT_TRUE(gpsBack->Load(a, nullptr));
    // Load of the GPS object returns true in any case, so the key count is what shows that its own
    // section was read and not the callout's.
    EXPECT_EQ(gpsBack->GetApiKeys().size(), 1u);
    auto calloutBack = MyMem::TRefPtr<CTooltipObject>::Adopt(new CTooltipObject());
    CStorageReader b = root.OpenStorage("B");
    EXPECT_TRUE(calloutBack->Load(b, nullptr));
}

} // namespace
} // namespace qc::gps
