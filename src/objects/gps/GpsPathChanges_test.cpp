// A GPS path's buttons and reactions: the key points written by the synchronisation with a video,
// the map links on the clipboard, the marker's default keys, the gradient editor's cancel and the
// video list choice that waits for the Sync button.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/entities/SystemClipboardTestDoubles.h"
#include "model/library/LibraryStorage.h"
#include "model/library/LibraryTestSupport.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/gps/GpsSyncWindow.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/video/VideoObjectHost.h"

namespace qc::gps {
namespace {

using qc::test::TestRoot;
using Keys = std::vector<std::pair<double, double>>;

// Runs a GPS path object on a small host and checks what its buttons and property notices leave
// behind. Add writes a GPX file, loads it through the test's library and attaches it to a new
// object; the tests then call the object directly and compare key points, stops, clipboard text or
// logged messages. Message boxes, the file dialog, the clipboard and the gradient editor are
// replaced by recording doubles installed through global setters. Those doubles belong to the
// fixture or a test body, so the setters get nullptr again at the end.
std::vector<std::int64_t> Flat(const std::vector<qc::pixel::agg_ext::GradientStop>& stops) {
    std::vector<std::int64_t> out;
    for (const auto& s : stops)
        out.insert(out.end(), {s.position, std::int64_t(s.value), s.source});
    return out;
}

// Tries both parameter types and widens the values to double, so integer path lengths and floating
// marker offsets compare against the same literals. A null pointer or another parameter type
// matches neither cast and gives an empty list, which then fails the comparison instead of
// crashing the test.
Keys KeysOf(CBaseParameter* p) {
    Keys out;
    if (auto* l = dynamic_cast<CParameterComplexLong*>(p))
        for (int i = 0; i < l->GetKeyPointCount(); ++i)
            out.emplace_back(l->GetKeyPoint(i)->m_Position, double(l->GetKeyPoint(i)->m_Value));
    if (auto* d = dynamic_cast<CParameterComplexDouble*>(p))
        for (int i = 0; i < d->GetKeyPointCount(); ++i)
            out.emplace_back(d->GetKeyPoint(i)->m_Position, double(d->GetKeyPoint(i)->m_Value));
    return out;
}

// Stands in for the message boxes: it logs the call and answers 1 without waiting for a user. An
// entry is the key or id, a space and the flags, and for the formatted kind also the argument. The
// third argument of MessageBoxKey is not logged.
class MessageServices : public IObjectGridServices {
public:
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string&) override {
        messages.push_back(key + " " + std::to_string(flags));
        return 1;
    }
    int MessageBoxIdFormat(int id, unsigned flags, const std::string& arg) override {
        messages.push_back(std::to_string(id) + " " + std::to_string(flags) + " " + arg);
        return 1;
    }
    std::vector<std::string> messages;
};

// Answers the file dialog with a path the test sets beforehand and keeps the filter and flags it
// was called with, so a test can check both the request and the reaction to the chosen file.
class Chooser : public qc::library::IResourceFileChooser {
public:
    std::optional<std::string> answer;
    std::string filter;
    DWORD flags = 0;
    std::optional<std::string> ChooseFile(const std::string&, const std::string& f,
                                          DWORD fl) override {
        filter = f;
        flags = fl;
        return answer;
    }
};

// A host whose objects reach the test's library.
class LibraryHost : public CVideoObjectHost {
public:
    // Empty until SetUp assigns it. Objects added to this host look their library up here, so the
    // assignment has to come before the first Add.
    std::shared_ptr<IResourceLibrary> library;
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return library; }
};

class GpsPathChanges : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
        qc::formats::RegisterTelemetryResourceKind();
        // The object reports through this global pointer, so it must be set before a test triggers
        // a message; otherwise nothing would be logged in the fixture's list.
        SetObjectGridServices(&services);
        host.library = library;
    }
    // The services are a fixture member and are destroyed after this call. Clearing the global
    // pointer keeps it from outliving them into the next test.
    void TearDown() override { SetObjectGridServices(nullptr); }
    // Ten points one second apart along a line, as camera telemetry of 1 ms per time unit.
    CGPSPathObject* Add(bool camera = true) {
        const auto path = TestRoot() / (camera ? "cam.gpx" : "plain.gpx");
        std::string points;
        // The index is appended to a single zero to form the seconds, so ten points is the limit
        // of this pattern. Point 0 lies at 47.0, 8.0 and point 9 at 47.009, 8.018, the two ends
        // the map link test expects. The plain file starts at latitude 46 instead.
        for (int i = 0; i < 10; ++i)
            points += "<trkpt lat=\"" + std::to_string((camera ? 47.0 : 46.0) + i * 0.001) +
                      "\" lon=\"" + std::to_string(8.0 + i * 0.002) +
                      "\"><time>2024-05-01T10:00:0" + std::to_string(i) + "Z</time></trkpt>";
        qc::test::WriteFileBytes(
            path, "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                  "version=\"1.1\" creator=\"t\"><trk><trkseg>" +
                      points + "</trkseg></trk></gpx>");
        ResourceObjectRef r = library->GetOrAddTelemetry(path.string());
        auto* telemetry = dynamic_cast<qc::formats::CResourceTelemetry*>(r.Get());
        // The file itself is ordinary GPX. What makes it count as camera telemetry here is the
        // source kind plus a coefficient, and the plain variant gets neither, so the
        // synchronisation has to turn it down.
        if (camera) {
            telemetry->SetSourceKind(qc::formats::kTelemetryGoPro);
            telemetry->SetCoeffs(1.0);
        }
        auto* o = static_cast<CGPSPathObject*>(host.AddTop(new CGPSPathObject()));
        // 227 frames at 25 fps: (227 - 1) × 40 ms = 9040 ms, the telemetry's whole span.
        o->SetStartAndDuration(0, 227, false);
        o->SetRect(0, 0, 320, 240);
        // Slot 0 is the telemetry slot. A failure here is reported but does not stop the test,
        // since a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(o->SetResource(0, ResourceRef(r.Get())));
        return o;
    }

    // The declaration order matters. The library is created with a pointer to the project, so the
    // project comes first, and members are destroyed in reverse, so the host goes before the
    // library its objects use.
    MessageServices services;
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    LibraryHost host;
};

TEST_F(GpsPathChanges, SyncWritesThePathAndMarkerKeys) {
    // Empty length keys mark a case that is checked by position within a tolerance rather than by
    // exact equality. The marker mode of such a case is not read, hence the -1 in the last row.
    struct Case {
        const char* name;
        double sceneStart, sceneEnd;
        int wholePath;
        Keys length, marker;
        int markerMode;
    };
    // The video shows the whole telemetry (0 to 9040 ms) over the whole object.
    const double end = 9040 + 40;
    // The place of the video's start on the object's 0 to 1 key scale. The divisor is 9040 and not
    // 9080, because the last key sits on the last frame: 50 frames of 226 steps is the same
    // 0.2212.
    const double u0 = 2000.0 / 9040;
    const Case cases[] = {
        {"whole, growing", 0, end, 0, {{0, 0}, {1, 1000}}, {{0, 0}, {1, 100}}, 1},
        {"whole, always whole", 0, end, 1, {{0, 1000}, {1, 1000}}, {{0, 0}, {1, 100}}, 1},
        // The video starts 2 s after the object: both hold 0 until u0.
        {"later", 2000, end + 2000, 1, {}, {}, -1},
    };
    for (const Case& c : cases) {
        // A new object for this case, so keys written by an earlier synchronisation cannot make a
        // later comparison pass.
        CGPSPathObject* o = Add();
        o->SetParamInt(gpspath::kWholePath, c.wholePath);
        TelemetryVideoSegment s{0, 9040, c.sceneStart, c.sceneEnd, false};
        ASSERT_TRUE(o->SyncToVideo(s)) << c.name;
        const Keys length = KeysOf(o->Declared(gpspath::kPathLength));
        const Keys marker = KeysOf(o->Declared(gpspath::kOffsetMarker));
        if (!c.length.empty()) {
            EXPECT_EQ(length, c.length) << c.name;
            EXPECT_EQ(marker, c.marker) << c.name;
            EXPECT_EQ(o->Declared(gpspath::kOffsetMarker)->GetChangingMode(), c.markerMode);
        } else {
            // The late start needs an extra key: one at 0, one at u0 that still holds 0, and at
            // least one more for the length after it. Sizes are asserted first because the lines
            // below index into the lists.
            ASSERT_GE(length.size(), 3u);
            EXPECT_EQ(length[0], (std::pair<double, double>{0, 0}));
            EXPECT_NEAR(length[1].first, u0, 1e-9);
            EXPECT_EQ(length[1].second, 0);
            ASSERT_GE(marker.size(), 2u);
            EXPECT_EQ(marker[0], (std::pair<double, double>{0, 0}));
            EXPECT_NEAR(marker[1].first, u0, 1e-9);
            EXPECT_EQ(marker[1].second, 0);
        }
        // Holds in all three cases: the synchronisation moves the end of the drawn path and the
        // marker, while the start of the path stays at 0 from the first key to the last.
        EXPECT_EQ(KeysOf(o->Declared(gpspath::kPathStart)), (Keys{{0, 0}, {1, 0}}));
    }
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(GpsPathChanges, NoOverlapLeavesTheKeysAndSaysSo) {
    CGPSPathObject* o = Add();
    // Taken before the call so that the later comparison shows the refusal changed no marker key,
    // whatever the default keys are.
    const Keys before = KeysOf(o->Declared(gpspath::kOffsetMarker));
    // The video lies before the object on the time line.
    EXPECT_FALSE(o->SyncToVideo(TelemetryVideoSegment{0, 9040, -20000, -10000, false}));
    EXPECT_EQ(services.messages,
              std::vector<std::string>{"Messages.TelemetryControlNoOverlap 8193"});
    EXPECT_EQ(KeysOf(o->Declared(gpspath::kOffsetMarker)), before);
    // Not camera telemetry, or no coefficient: nothing and no message.
    services.messages.clear();
    // The segment covers the object fully this time, so a missing overlap cannot be the reason for
    // the refusal. What differs is the telemetry, and that case must stay silent.
    CGPSPathObject* plain = Add(false);
    EXPECT_FALSE(plain->SyncToVideo(TelemetryVideoSegment{0, 9040, 0, 9080, false}));
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(GpsPathChanges, ChoosingAVideoWaitsForTheSyncButton) {
    CGPSPathObject* o = Add();
    auto* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    // A start at frame 50 is 2000 ms at 40 ms a frame, and 227 frames last 9080 ms, so the window
    // ends at 11080 ms.
    video->SetStartAndDuration(50, 227, false);
    video->SetObjectId(77);
    const Keys before = KeysOf(o->Declared(gpspath::kOffsetMarker));
    o->SetParamInt(gpspath::kVideos, video->GetObjectId());
    // The window ComputeSyncWindow gives: 50 frames in, 9080 ms long.
    const auto w = ComputeSyncWindow(video->GetObjectId(), &host, &host, 0);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->sceneStart, 2000);
    EXPECT_EQ(w->sceneEnd, 2000 + 227 * 40);
    // An id that belongs to no object on the host gives no window at all rather than an empty one.
    EXPECT_FALSE(ComputeSyncWindow(12345, &host, &host, 0));
    // The choice itself only shows the duration.
    PropertyChange change;
    int refill = 0;
    // The notice has no button id yet, so this is the plain change of the list value. It fills the
    // duration text and must leave the marker keys as they were.
    o->OnGpsPropertyChanged("TelemetryCtrlVideos", change, refill);
    EXPECT_EQ(KeysOf(o->Declared(gpspath::kOffsetMarker)), before);
    EXPECT_EQ(o->ParamText(gpspath::kVideoDuration).empty(), false);
    // The Sync button on that row.
    change.notice.kind = kGpsSyncCommand;
    o->OnGpsPropertyChanged("TelemetryCtrlVideos", change, refill);
    const Keys after = KeysOf(o->Declared(gpspath::kOffsetMarker));
    EXPECT_NE(after, before);
    ASSERT_GE(after.size(), 2u);
    EXPECT_NEAR(after[1].first, 2000.0 / 9040, 1e-9);
}

TEST_F(GpsPathChanges, PlacingOnAVideoTakesItsTime) {
    CGPSPathObject* o = Add();
    auto* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    video->SetStartAndDuration(50, 120, false);
    video->SetObjectId(78);
    // No object on the host has the id 99, as after the chosen video was deleted. The button must
    // report this and leave the start time at 0.
    o->SetParamInt(gpspath::kVideos, 99); // gone
    o->OnInplaceButton(kGpsPlaceOnVideoCommand);
    EXPECT_EQ(services.messages, std::vector<std::string>{"Messages.TelemetryControlNoObj 769"});
    EXPECT_EQ(o->GetStartTime(), 0);
    services.messages.clear();
    o->SetParamInt(gpspath::kVideos, 78);
    o->OnInplaceButton(kGpsPlaceOnVideoCommand);
    EXPECT_TRUE(services.messages.empty());
    // Both values are copied in frames from the video: start 50 and length 120, replacing the 0
    // and 227 that Add had set.
    EXPECT_EQ(o->GetStartTime(), 50);
    EXPECT_EQ(o->GetDuration(), 120);
}

TEST_F(GpsPathChanges, TheMarkerResetsToItsDefaultKeys) {
    CGPSPathObject* o = Add();
    // Starting 2000 ms late puts an additional key at 2000 / 9040 into the marker row, so the
    // reset below has something to remove.
    ASSERT_TRUE(o->SyncToVideo(TelemetryVideoSegment{0, 9040, 2000, 11080, false}));
    // The button's notice as the grid sends it: its id, without the row's parameter.
    PropertyChange change;
    change.notice.kind = kGpsResetMarkerCommand;
    o->OnPropertyChanged(change);
    EXPECT_EQ(KeysOf(o->Declared(gpspath::kOffsetMarker)), (Keys{{0, 0}, {1, 100}}));
    EXPECT_EQ(o->Declared(gpspath::kOffsetMarker)->GetChangingMode(), 1);
}

TEST_F(GpsPathChanges, MapLinksGoToTheClipboard) {
    auto clipboard = std::make_shared<CRecordingClipboard>();
    SetSystemClipboard(clipboard);
    CGPSPathObject* o = Add();
    struct Case {
        int command;
        std::string tail;
    };
    for (const Case& c :
         {Case{kMapLinkStart, "/maps/place/47.00000000,8.00000000"},
          Case{kMapLinkStartEnd, "/maps/dir/47.00000000,8.00000000/47.00900000,8.01800000//@"},
          Case{kMapLinkCycling, "/maps/dir/?api=1&origin=47.00000000,8.00000000&destination="
                                "47.00900000,8.01800000&travelmode=bicycling"}}) {
        services.messages.clear();
        ASSERT_TRUE(o->CopyMapLink(c.command));
        // The clipboard holds UTF-16 bytes. The links consist of ASCII characters, so narrowing
        // them one by one for the comparison loses nothing.
        const std::u16string text =
            ClipboardBytesToString(clipboard->data[IClipboard::kUnicodeText]);
        EXPECT_EQ(std::string(text.begin(), text.end()), std::string(kMapLinkHost) + c.tail);
        EXPECT_EQ(services.messages, std::vector<std::string>{"Messages.TelemetryCopyLink 769"});
    }
    // A refused clipboard: no message.
    services.messages.clear();
    // The command must return false when the clipboard cannot be opened, and the confirmation must
    // not appear, since nothing was copied.
    clipboard->refuseOpen = true;
    EXPECT_FALSE(o->CopyMapLink(kMapLinkWalking));
    EXPECT_TRUE(services.messages.empty());
    SetSystemClipboard(nullptr);
}

TEST_F(GpsPathChanges, BrowseTakesAnotherGpxFileOrSaysItCannot) {
    auto chooser = std::make_shared<Chooser>();
    qc::library::SetResourceFileChooser(chooser);
    CGPSPathObject* o = Add();
    const ResourceRef first = o->GetResource(0);
    // Not a GPX file: the message with the path, the resource kept.
    chooser->answer = (TestRoot() / "notes.txt").string();
    qc::test::WriteFileBytes(*chooser->answer, "just text");
    o->OnInplaceButton(kGpsBrowseCommand);
    EXPECT_EQ(chooser->filter, "GPX telemetry files (*.gpx)|*.gpx||");
    EXPECT_EQ(chooser->flags, 4100u);
    EXPECT_EQ(services.messages, std::vector<std::string>{"24003 513 " + *chooser->answer});
    // Compares the resource object itself, not its path: the failed load must not have replaced it
    // with a newly loaded one.
    EXPECT_EQ(o->GetResource(0).Get(), first.Get());
    // Another GPX file: taken.
    services.messages.clear();
    chooser->answer = (TestRoot() / "other.gpx").string();
    // Two points without times are enough for a valid file, so a path without a time line is
    // accepted here as well.
    qc::test::WriteFileBytes(
        *chooser->answer, "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                          "version=\"1.1\" creator=\"t\"><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>"
                          "<trkpt lat=\"1.1\" lon=\"2.1\"/></trkseg></trk></gpx>");
    EXPECT_TRUE(o->OnInplaceButton(kGpsBrowseCommand));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_NE(o->GetResource(0).Get(), first.Get());
    qc::library::SetResourceFileChooser(nullptr);
}

// Changes the stops in place before it answers, as a live editor does, so a cancel has real
// changes to undo. Mirroring turns position 2500 into 7500 and so reverses an ascending list,
// which the OK case must sort again. The answer 2 cancels and 1 accepts.
class MovingEditor : public IPolylineGradientEditor {
public:
    int answer = 2;
    Values seen;
    int Run(std::vector<GradientStop>& colours, std::vector<GradientStop>& alphas, std::int32_t&,
            const Values& values) override {
        seen = values;
        for (GradientStop& s : colours)
            s.position = 10000 - s.position;
        alphas.clear();
        return answer;
    }
};

TEST_F(GpsPathChanges, CancellingTheGradientEditorRestoresTheStops) {
    MovingEditor editor;
    SetPolylineGradientEditor(&editor);
    CGPSPathObject* o = Add();
    const auto colours = o->GetColorStops();
    const auto alphas = o->GetAlphaStops();
    host.SetUndoLimit(10);
    // Taken after the limit is set and before the editor runs, so the two later checks measure
    // just what the editor calls add: nothing on cancel, one record on OK.
    const int undo = host.GetUndoCount();
    o->RunGradientEditor();
    EXPECT_EQ(host.GetUndoCount(), undo); // the undo record is dropped again
    EXPECT_EQ(Flat(o->GetColorStops()), Flat(colours));
    EXPECT_EQ(Flat(o->GetAlphaStops()), Flat(alphas));
    EXPECT_EQ(editor.seen.colours[2], editor.seen.colours[0]);
    // OK keeps the moved stops, sorted by position.
    editor.answer = 1;
    o->RunGradientEditor();
    EXPECT_EQ(host.GetUndoCount(), undo + 1);
    // The editor emptied the opacity stops, and OK must keep that too instead of putting defaults
    // back.
    EXPECT_TRUE(o->GetAlphaStops().empty());
    ASSERT_GE(o->GetColorStops().size(), 2u);
    EXPECT_LE(o->GetColorStops()[0].position, o->GetColorStops()[1].position);
    // The editor is a local variable, so the global pointer has to be cleared before this function
    // returns.
    SetPolylineGradientEditor(nullptr);
}

} // namespace
} // namespace qc::gps
