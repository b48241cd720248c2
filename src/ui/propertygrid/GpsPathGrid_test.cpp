// The GPS path object's rows in the headless property grid: the lists built from the telemetry
// data and the rows made read-only or hidden by the data and the modes.

#include <fstream>
#include <map>

#include "TestEnvironment.h"
#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/video/VideoObjectHost.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using qc::formats::CResourceTelemetry;
using qc::gps::CGPSPathObject;
using qc::ui::test::GridFixture;

// A host with a real resource library, so telemetry files can be loaded and listed. The member
// initialisers run before the constructor body, so the library is created while Project.Path is
// still unset; the body then fills in the path on that same Project object.
class GpsHost : public CVideoObjectHost {
public:
    GpsHost() {
        qc::libtest::UseTestDataFolder();
        Project.Path = (qc::test::TestRoot() / "Film.vproj").string();
        qc::formats::RegisterTelemetryResourceKind();
    }
    qc::libtest::CTestProject Project;
    // Must be declared after Project: its initialiser takes the project's address, and members are
    // destroyed in reverse order, so this reference goes before the project does.
    std::shared_ptr<CResourceLibrary> Library =
        CResourceLibrary::Create(nullptr, &Project, nullptr);
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return Library; }
};

std::string Gpx(const std::string& body) {
    return "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "version=\"1.1\" creator=\"Test\">" +
           body + "</gpx>";
}
// Writes n points that differ only in latitude and, with ele, in height. Pts("trkpt", 2, true,
// "A") gives latitude 1.000000 with elevation 10 and the name A, then 1.001000 with elevation 11
// and no name, since only the first point is named.
std::string Pts(const char* tag, int n, bool ele, const char* name = nullptr) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += "<" + std::string(tag) + " lat=\"" + std::to_string(1 + i * 0.001) + "\" lon=\"2\">";
        if (ele)
            s += "<ele>" + std::to_string(10 + i) + "</ele>";
        if (name && i == 0)
            s += "<name>" + std::string(name) + "</name>";
        s += "</" + std::string(tag) + ">";
    }
    return s;
}

// The shipped English texts: string ids from the program's table, the GPS path's keys from the
// language file (only those, so the other tests keep their built-in captions).
struct ShippedTexts : qc::base::IStringGetter {
    std::map<std::string, std::string> keys;
    // Reads the file into one flat map keyed "Section.key". A file that cannot be opened leaves
    // the map empty, and GetKeyString then answers false for each key.
    ShippedTexts() {
        std::ifstream in(qc::test::SourceDir() / "resources/LANG/en.ini");
        std::string line, section;
        while (std::getline(in, line)) {
            if (!line.empty() && line.front() == '[')
                section = line.substr(1, line.find(']') - 1);
            else if (const auto eq = line.find('='); eq != std::string::npos)
                keys[section + "." + line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    bool GetKeyString(const std::string& key, std::string& text) override {
        // rfind with position 0 matches only at the start of the key, which makes this a prefix
        // test.
        if (key.rfind("GPSPath.", 0) != 0 && key.rfind("TelemetryControl.", 0) != 0)
            return false;
        const auto it = keys.find(key);
        if (it == keys.end())
            return false;
        text = it->second;
        return true;
    }
    int GetString(std::uint32_t id, std::string& text) override {
        text = qc::resources::ResourceStore::Program().LoadString(id);
        return int(text.size());
    }
};

class GpsGrid : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        qc::base::CLanguageManager::Instance().SetStringSource(&strings);
    }
    // The manager is given a plain pointer to a member of this fixture, so it has to be cleared
    // before the fixture is destroyed.
    void TearDown() override { qc::base::CLanguageManager::Instance().SetStringSource(nullptr); }
    ShippedTexts strings;
    // Gives an object whose rows are already built. The resource is set before FillPropertyGrid so
    // that the lists come from its data; an empty gpx leaves the object without telemetry.
    CGPSPathObject* Add(const std::string& gpx) {
        auto* gps = static_cast<CGPSPathObject*>(host.AddTop(new CGPSPathObject()));
        gps->SetStartAndDuration(0, 100, false);
        gps->SetRect(0, 0, 320, 240);
        if (!gpx.empty()) {
            // The counter gives each file of one test its own name, t1.gpx, then t2.gpx, so a
            // second object would not overwrite the first one's data.
            const auto path = qc::test::TestRoot() / ("t" + std::to_string(++files) + ".gpx");
            qc::test::WriteFileBytes(path, gpx);
            ResourceObjectRef telemetry = host.Library->GetOrAddTelemetry(path.string());
            EXPECT_TRUE(telemetry);
            gps->SetResource(0, ResourceRef(telemetry.Get()));
        }
        gps->FillPropertyGrid(Context());
        return gps;
    }
    // Null both for an unknown key and for a parameter that has no row in the grid.
    IGridItem* Row(CGPSPathObject* o, const char* key) {
        CBaseParameter* p = o->FindParameter(key);
        return p ? p->GetGridItem() : nullptr;
    }
    // A missing row is recorded as a failure with its key and answered with false, so a check that
    // expects false cannot pass unnoticed on a row that is not there.
    bool ReadOnly(CGPSPathObject* o, const char* key) {
        IGridItem* row = Row(o, key);
        EXPECT_TRUE(row) << key;
        return row && row->GetReadOnly();
    }
    // A missing row gives an empty list, just like a row without choices, so an empty result alone
    // does not prove that the row exists.
    std::vector<std::string> Choices(CGPSPathObject* o, const char* key) {
        std::vector<std::string> out;
        if (IGridItem* row = Row(o, key))
            for (int i = 0; i < row->GetConstraintCount(); ++i)
                out.push_back(row->GetConstraintText(i));
        return out;
    }
    // Imitates an edit by the user: the row takes the new value first, then the object gets a
    // notice that names only the row and has to fetch the value from it. The row must exist, as it
    // is used unchecked.
    int Change(CGPSPathObject* o, const char* key, const std::string& value) {
        IGridItem* item = Row(o, key);
        item->SetValue(value);
        PropertyChange c;
        c.notice.item = item;
        return o->OnPropertyChanged(c);
    }

    GpsHost host;
    int files = 0;
};

TEST_F(GpsGrid, OneTrackOfOneSegmentWithoutElevationOrNames) {
    CGPSPathObject* o = Add(Gpx("<trk><trkseg>" + Pts("trkpt", 4, false) + "</trkseg></trk>"));
    EXPECT_EQ(Choices(o, "GPSDataType").size(), 1u);
    EXPECT_TRUE(ReadOnly(o, "GPSDataType"));
    EXPECT_TRUE(ReadOnly(o, "GPSTrackNum"));
    EXPECT_TRUE(ReadOnly(o, "GPSSegmentNum"));
    EXPECT_EQ(o->GetSelection().segment, 0);
    // No elevation: the path mode only, no elevation gradient.
    EXPECT_EQ(Choices(o, "GPSPathMode").size(), 1u);
    EXPECT_EQ(Choices(o, "GPSColorMode").size(), 2u);
    // No names or comments: the text rows are read-only.
    for (const char* key : {"GPSShowTextMode", "GPSTextType", "GPSPathTextFont", "GPSForceText"})
        EXPECT_TRUE(ReadOnly(o, key)) << key;
    // GPX: the video rows are read-only, and the list starts with "None".
    for (const char* key : {"TelemetryCtrlVideos", "TelemetryAddVideos", "GPSWholePath",
                            "GPSUseParent", "TelemetryVideoDuration"})
        EXPECT_TRUE(ReadOnly(o, key)) << key;
    // Stops the test on an empty list, because the next line reads element 0.
    ASSERT_FALSE(Choices(o, "TelemetryCtrlVideos").empty());
    EXPECT_EQ(Choices(o, "TelemetryCtrlVideos")[0], "None");
    // The library holds the resource: its list and the browse button.
    EXPECT_EQ(Choices(o, "GPSResources").size(), 1u);
    EXPECT_NE(Row(o, "GPSResources")->FindInplaceButton(qc::gps::kGpsBrowseCommand), nullptr);
}

TEST_F(GpsGrid, TracksAndRoutesWithNamesAndElevation) {
    // One route of 3 points, a first track with segments of 3 and 5 points, and a second track
    // with one segment of 2. The differing sizes let a point count tell which segment was picked.
    CGPSPathObject* o =
        Add(Gpx("<rte>" + Pts("rtept", 3, true) + "</rte><trk><trkseg>" +
                Pts("trkpt", 3, true, "A") + "</trkseg><trkseg>" + Pts("trkpt", 5, true) +
                "</trkseg></trk><trk><trkseg>" + Pts("trkpt", 2, true) + "</trkseg></trk>"));
    EXPECT_EQ(Choices(o, "GPSDataType"), (std::vector<std::string>{"Routes", "Tracks"}));
    // Writing the selection directly bypasses the rows, so UpdateDataItems has to rebuild the
    // track and segment lists before they are checked.
    o->GetSelection().type = qc::gps::kGpsTracks;
    o->UpdateDataItems(true);
    EXPECT_FALSE(ReadOnly(o, "GPSTrackNum"));
    EXPECT_EQ(Choices(o, "GPSTrackNum"), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(ReadOnly(o, "GPSSegmentNum"));
    // These are the segments of the first track; the second track has only one.
    EXPECT_EQ(Choices(o, "GPSSegmentNum"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Choices(o, "GPSPathMode").size(), 3u);
    EXPECT_EQ(Choices(o, "GPSColorMode").size(), 3u);
    EXPECT_FALSE(ReadOnly(o, "GPSShowTextMode"));
    EXPECT_EQ(Choices(o, "GPSTextType").size(), 1u);

    // The second segment chosen: its points are drawn.
    Change(o, "GPSSegmentNum", "2");
    ASSERT_TRUE(o->GetSelectedPointList());
    // Only the second segment of the first track has 5 points, so the count proves that the row's
    // "2" reached the selection.
    EXPECT_EQ(o->GetSelectedPointList()->points.size(), 5u);

    // An elevation profile leaves the path-only rows read-only.
    Change(o, "GPSPathMode", "Filled elevation profile");
    EXPECT_TRUE(ReadOnly(o, "GPSPathStart"));
    EXPECT_TRUE(ReadOnly(o, "GPXMapType"));

    // Text modes 1 and 2 show "Show text position" in place of the previous and next ones.
    Change(o, "GPSShowTextMode", "All texts");
    EXPECT_TRUE(Row(o, "GPSPositionPrev")->IsHidden());
    EXPECT_FALSE(Row(o, "GPSPositionAll")->IsHidden());
    // Gradient colours only with a gradient.
    EXPECT_TRUE(ReadOnly(o, "GPSPathColorFrom"));
    Change(o, "GPSColorMode", "Gradient along the path");
    EXPECT_FALSE(ReadOnly(o, "GPSPathColorFrom"));
    // The two kinds of colour row trade places: with the gradient on, its start colour can be
    // edited and the plain path colour cannot.
    EXPECT_TRUE(ReadOnly(o, "GPSPathColor"));
}

TEST_F(GpsGrid, CustomMapTypeMakesTheUrlEditableAndTheKeyARowSecret) {
    CGPSPathObject* o = Add({});
    ASSERT_TRUE(Row(o, "GPXMapType"));
    EXPECT_TRUE(Row(o, "GPXAPIKey")->IsSecret());
    Change(o, "GPXMapType", "Custom");
    EXPECT_EQ(o->ParamInt(qc::gps::gpspath::kMapType, 0), qc::gps::kCustomMapType);
    EXPECT_FALSE(ReadOnly(o, "GPXMapURL"));
    EXPECT_FALSE(ReadOnly(o, "GPXCopyright"));
    // The key is stored under the map type selected at that moment, so the type has to be changed
    // to the custom one first.
    Change(o, "GPXAPIKey", "typed");
    ASSERT_EQ(o->GetApiKeys().size(), 1u);
    EXPECT_EQ(o->GetApiKeys()[0].id, qc::gps::kCustomMapType);
}

TEST_F(GpsGrid, WithoutALibraryNoListsNorBrowseButton) {
    // Overrides nothing, so unlike GpsHost it supplies no library of its own. The object is added
    // here by hand because Add always uses the fixture's host.
    struct Bare : CVideoObjectHost {
    } bare;
    auto* o = static_cast<CGPSPathObject*>(bare.AddTop(new CGPSPathObject()));
    o->SetStartAndDuration(0, 100, false);
    o->FillPropertyGrid(Context());
    EXPECT_TRUE(Choices(o, "GPSResources").empty());
    EXPECT_EQ(Row(o, "GPSResources")->FindInplaceButton(qc::gps::kGpsBrowseCommand), nullptr);
    EXPECT_TRUE(Choices(o, "GPSImageRes").empty());
    EXPECT_EQ(o->ParamText(qc::gps::gpspath::kVideoDuration), "");
}

} // namespace
