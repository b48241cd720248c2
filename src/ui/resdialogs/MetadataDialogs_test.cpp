// The meta tag editor in both modes, the project's metadata dialog and the telemetry settings
// dialog with its waypoints picture, on the headless window backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "base/streams/MemoryStream.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceVideo.h"
#include "model/params/GridItemHelpers.h"
#include "model/project/Project.h"
#include "model/project/ProjectPassword.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/Scene.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/window/core/App.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/WindowPlacement.h"
#include "platform/window/headless/Harness.h"
#include "ui/resdialogs/MetaTagEditor.h"
#include "ui/resdialogs/ProjectSettingsDlg.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resdialogs/TelemetrySettingsDlg.h"

namespace qc::ui::test {
namespace {

namespace fs = std::filesystem;

// Drives the metadata editor, the project dialog and the telemetry dialog through a headless
// window system. The fixture installs process-wide hooks (language texts, message presenter,
// dialog services) in SetUp and takes them back in TearDown, so the tests do not affect one
// another. Helpers write a value into a grid row and then pass the notice to the editor by hand;
// dialogs are clicked, with file choices queued beforehand. Checks read the rows, the editor's own
// copy, the project or resource after closing, and the recorded messages. FindRow gives null when
// no grid item has the caption, which tests use to prove a row absent.
IGridItem* FindRow(wk::PropertyGrid& grid, const std::string& caption) {
    IGridItem* found = nullptr;
    grid.ForEachItem([&](wk::PGItem* item) {
        if (!found && item->GetCaption() == caption)
            found = dynamic_cast<IGridItem*>(item);
    });
    return found;
}

// Holds one project, one owner window and one editor for a test. The editor is not yet a window
// after SetUp: tests of the bare page call MakeEditor first, while the dialog tests use the editor
// inside their own dialog.
class MetadataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resolution is fixed before a window exists, so sizes do not depend on the machine.
        h.SetDpi(96);
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        project::InstallProjectResourceLibrary();
        // Messages are recorded as "headline|content" and answered with OK at once, so a refused
        // input cannot leave a test waiting in a message box. Tests search the joined text, so it
        // does not matter which half holds the wording.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& content,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) -> INT_PTR {
            messages.push_back(headline + "|" + content);
            return msg::kAnswerOk;
        });
        // The process id keeps test processes that run at the same time out of each other's
        // directory. Tests of one process reuse the name one after another, which works because
        // TearDown removes the directory.
        dir = fs::temp_directory_path() / ("sv_meta_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 800}, nullptr, 0));
        p = project::CProject::CreateNew(nullptr, false);
        p->SetTitle("Trip");
    }
    // The presenter captures this fixture and the string source is one of its members, so both
    // must be unhooked before the fixture is destroyed. Queued file answers that a test did not
    // use are dropped too, or the next test's file dialog would receive them.
    void TearDown() override {
        msg::SetTaskMessagePresenter(nullptr);
        wk::ModalAnswers::Get().Clear();
        GetResourceDialogServices() = ResourceDialogServices{};
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        p = nullptr;
        fs::remove_all(dir);
    }
    // The two flags have to be set before Create, because the page builds its option controls and
    // its locks from them.
    void MakeEditor(bool exportOptions, bool readOnly) {
        editor.m_bShowExportOptions = exportOptions;
        editor.m_bReadOnly = readOnly;
        ASSERT_TRUE(editor.Create(&owner, RECT{0, 0, 400, 700}));
    }
    IGridItem* Row(const std::string& caption) { return FindRow(editor.GetGrid(), caption); }
    // The text goes into the row first because the notice carries just the item, not the new
    // value. A missing row ends this helper but not the calling test, which runs on with a failure
    // recorded.
    void Type(const std::string& caption, const std::string& text) {
        IGridItem* row = Row(caption);
        ASSERT_NE(row, nullptr) << caption;
        row->SetValue(text);
        PropertyChangeNotice n;
        n.item = row;
        editor.OnGridChange(n);
    }
    // Presses the row's inplace button. The notice's kind and the button lookup use the same
    // number, 9, and must stay equal.
    void Toggle(const std::string& caption) {
        IGridItem* row = Row(caption);
        ASSERT_NE(row, nullptr) << caption;
        PropertyChangeNotice n;
        n.item = row;
        n.kind = 9;
        n.button = row->FindInplaceButton(9);
        ASSERT_NE(n.button, nullptr);
        editor.OnGridChange(n);
    }
    // Works like Type, but passes a structured date, so a test can also hand over an invalid,
    // meaning empty, date.
    void SetDate(const GridDate& date) {
        auto* row = dynamic_cast<IGridDateItem*>(Row("Creation date"));
        ASSERT_NE(row, nullptr);
        row->SetDate(date);
        PropertyChangeNotice n;
        n.item = row;
        editor.OnGridChange(n);
    }
    // Returns the path even when saving fails; the failure is recorded by the expectation. The
    // parameter h hides the fixture's harness of the same name here.
    fs::path WritePicture(const std::string& name, int w, int h) {
        gfx::Image picture(w, h);
        picture.Fill(0xFF2080C0u);
        EXPECT_TRUE(picture.SavePng((dir / name).string()));
        return dir / name;
    }

    // Members are destroyed in reverse order, so the harness, declared first, outlives the owner
    // window and the editor. Keep it above every window member.
    wk::test::Harness h;
    base::CProgramStringSource strings;
    wk::Wnd owner;
    fs::path dir;
    project::ProjectRef p;
    CMetaTagEditor editor;
    std::vector<std::string> messages;
};

// One editor is filled twice, so the second case also proves that rows missing after the first
// fill appear on a refill. The path row depends on a non-empty path and the audio row on the
// channel count, while the video row is there in both cases.
TEST_F(MetadataTest, ProjectRowsFollowTheRecord) {
    MakeEditor(true, false);
    struct Case {
        std::string path;
        int channels;
        bool pathRow, audioRow;
    } cases[] = {{"", 0, false, false}, {"/tmp/a.vproj", 2, true, true}};
    for (const Case& c : cases) {
        xmp::ProjectMetaTags tags(true);
        tags.filePath = c.path;
        tags.channels = c.channels;
        tags.title = "Trip";
        editor.SetProjectTags(tags);
        EXPECT_EQ(Row("File path") != nullptr, c.pathRow) << c.path;
        EXPECT_EQ(Row("Audio track 1") != nullptr, c.audioRow) << c.channels;
        EXPECT_NE(Row("Video track 1"), nullptr);
        // Filling the grid by code must not count as a user's edit.
        EXPECT_FALSE(editor.IsModified());
    }
}

TEST_F(MetadataTest, ProjectEditsSetTheChangedFlagOnlyWhenTheyChangeSomething) {
    MakeEditor(true, false);
    xmp::ProjectMetaTags tags(true);
    tags.title = "Trip";
    tags.creationTime = 1'700'000'000;
    editor.SetProjectTags(tags);
    Type("Title", "Trip");
    EXPECT_FALSE(editor.IsModified()) << "the same title typed again";
    // Two presses bring the toggle back to its first value, yet the flag stays set: it records
    // that an edit took place, not that the record now differs from the loaded one.
    Toggle("Creation date");
    Toggle("Creation date");
    EXPECT_EQ(editor.GetTags().useProjectDate, tags.useProjectDate);
    EXPECT_TRUE(editor.IsModified()) << "the date toggle pressed twice";

    editor.SetProjectTags(tags);
    Type("Author", "Ann");
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(editor.GetTags().author, "Ann");

    struct DateCase {
        GridDate date;
        std::int64_t stored;
    } dates[] = {
        {{true, 1950, 6, 1, 12, 0, 0}, 1'700'000'000}, // 1900 to 1969: kept
        {{false}, 0},                                  // empty: cleared
    };
    // The record is loaded afresh for each case. The 1950 date is refused and 1'700'000'000 stays,
    // while the invalid date is accepted as "no date" and stores 0.
    for (const DateCase& d : dates) {
        editor.SetProjectTags(tags);
        SetDate(d.date);
        EXPECT_EQ(editor.GetTags().creationTime, d.stored) << d.date.year;
    }
    // A date after 2038 goes through the item and back.
    xmp::ProjectMetaTags late = tags;
    // This is above 2'147'483'647, the largest signed 32-bit number, so a conversion through
    // 32-bit seconds would fail the round trip.
    late.creationTime = 4'102'444'800; // 2100-01-01 UTC
    editor.SetProjectTags(late);
    auto* date = dynamic_cast<IGridDateItem*>(Row("Creation date"));
    ASSERT_NE(date, nullptr);
    ASSERT_TRUE(date->GetDate().valid);
    // A failed conversion becomes 0 here, which cannot equal the stored time, so it shows up as a
    // mismatch.
    EXPECT_EQ(GridDateSeconds(date->GetDate()).value_or(0), late.creationTime);
}

TEST_F(MetadataTest, ReadOnlyPageLocksTheTagsAndTheOptions) {
    // The export options are switched on although the page is read-only, because the controls
    // looked up at the end have to exist before their enabled state can be asked.
    MakeEditor(true, true);
    xmp::ProjectMetaTags tags(true);
    tags.title = "Trip";
    editor.SetProjectTags(tags);
    for (const char* caption : {"Title", "Author", "Publisher", "Copyright", "Creation date",
                                "Description", "Keywords", "Identifier", "ISRC", "Thumbnail"}) {
        IGridItem* row = Row(caption);
        ASSERT_NE(row, nullptr) << caption;
        EXPECT_TRUE(row->GetReadOnly()) << caption;
    }
    for (UINT id : {CMetaTagEditor::kExportLabel, CMetaTagEditor::kExportCombo,
                    CMetaTagEditor::kIncludeMarkers})
        EXPECT_FALSE(editor.GetDlgItem(id)->IsWindowEnabled()) << id;
}

TEST_F(MetadataTest, ResourceRowsFromTheMediaDescription) {
    MakeEditor(false, false);
    auto video = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(nullptr));
    video->m_strFileName = "beach.mp4";
    struct Case {
        int container;
        // The code is read from its lowest byte up: 0x31637661 gives 0x61, 0x76, 0x63, 0x31, the
        // letters "avc1". In the second case the first byte is 5, which is not printable, so no
        // handler row is expected.
        DWORD fcc;
        // An aspect of 0 to 1 stands for an unknown ratio and shows as "-", while 16 to 9 shows as
        // "16:9".
        int ax, ay;
        std::string containerText, aspect;
        bool handler;
    } cases[] = {
        {125, 0x31637661, 0, 1, "MP4", "-", true},      // "avc1"
        {121, 0x00000005, 16, 9, "MP4", "16:9", false}, // a control byte first: no handler row
    };
    for (const Case& c : cases) {
        qc::library::MediaInfoHolder info;
        info.Info.ContainerType = c.container;
        TVideoStreamInfo v;
        v.CodecName = "h264";
        v.fccHandler = c.fcc;
        v.AspectX = c.ax;
        v.AspectY = c.ay;
        info.Info.VideoStreams.push_back(v);
        info.Info.CreationTime = "2019-05-03T10:20:30Z";
        // Storing the information is not enough to get the stream rows: the page goes by
        // HasMediaInfo, which is why the second half of the test overrides it.
        video->SetMediaInfo(info);
        editor.SetResource(ResourceObjectRef(video.Get()), true);
        // No media description yet: the rows of the description are left out.
        EXPECT_EQ(Row("Video track 1"), nullptr);
    }
    // With the description present.
    struct Described : CResourceVideo {
        using CResourceVideo::CResourceVideo;
        bool HasMediaInfo() const override { return true; }
    };
    // The same editor takes both resources in turn. The first pass ends with the changed flag set,
    // so the unchanged check in the second pass also proves that SetResource clears it.
    for (const Case& c : cases) {
        auto shown = MyMem::TRefPtr<Described>::Adopt(new Described(nullptr));
        shown->m_strFileName = "beach.mp4";
        qc::library::MediaInfoHolder info;
        info.Info.ContainerType = c.container;
        TVideoStreamInfo v;
        v.CodecName = "h264";
        v.fccHandler = c.fcc;
        v.AspectX = c.ax;
        v.AspectY = c.ay;
        info.Info.VideoStreams.push_back(v);
        info.Info.CreationTime = "2019-05-03T10:20:30Z";
        shown->SetMediaInfo(info);
        editor.SetResource(ResourceObjectRef(shown.Get()), true);
        // The title was asked for from the file name, so "beach.mp4" arrives without its
        // extension.
        EXPECT_EQ(editor.GetTitle(), "beach");
        ASSERT_NE(Row("Format"), nullptr) << "the container's row (string 27449)";
        EXPECT_EQ(Row("Format")->GetValue(), c.containerText) << c.container;
        EXPECT_EQ(Row("Aspect")->GetValue(), c.aspect) << c.ax;
        EXPECT_EQ(Row("Handler") != nullptr, c.handler) << c.fcc;
        if (c.handler) {
            EXPECT_EQ(Row("Handler")->GetValue(), "avc1");
        }
        EXPECT_EQ(Row("Audio track 1"), nullptr) << "no audio stream";
        // Both sides are turned into local time by the same function, so the check holds in any
        // time zone.
        EXPECT_EQ(Row("Creation time")->GetValue(),
                  FormatCreationTime("2019-05-03T10:20:30Z", "%m/%d/%Y"));
        // Spaces around the unchanged title are no change; a new camera name is.
        Type("Title", "  beach ");
        EXPECT_FALSE(editor.IsModified());
        Type("Camera", " B cam ");
        EXPECT_TRUE(editor.IsModified());
        // The camera name is stored without the blanks around it.
        EXPECT_EQ(editor.GetMediaInfoBlock().Camera, "B cam");
    }
}

// The table has at least one code for each of the five kinds, 0 to 4, since the same code number
// means something else in another kind.
TEST(MetaTagTexts, LabelsAndCreationTimes) {
    struct Case {
        int kind, code;
        const char* label;
    } labels[] = {{0, 1, "BT709"}, {0, 22, "EBU 3213"}, {1, 16, "SMPTE 2084"},
                  {2, 0, "RGB"},   {3, 2, "JPEG"},      {4, 3, "Top-left"}};
    for (const Case& c : labels)
        EXPECT_EQ(ColorCodeLabel(c.kind, c.code), c.label) << c.kind << " " << c.code;
    EXPECT_EQ(ContainerName(125), "MP4");
    EXPECT_EQ(ContainerName(999), "");
    // The IO core's time of a UTC text, in local time with the date format.
    const std::time_t t = 1556878830; // 2019-05-03T10:20:30Z
    std::tm tm{};
    // The expected text is built with the C library in the machine's own zone rather than written
    // out, so the test does not depend on where it runs.
    localtime_r(&t, &tm);
    char expected[64];
    std::strftime(expected, sizeof expected, "%d.%m.%Y %T", &tm);
    EXPECT_EQ(FormatCreationTime("2019-05-03T10:20:30Z", "%d.%m.%Y"), expected);
    EXPECT_EQ(FormatCreationTime("not a time", "%d.%m.%Y"), "not a time");
    // After 2038.
    const std::time_t late = 4102444800;
    // West of Greenwich this moment still falls in 2099, on both sides of the comparison alike. It
    // also lies beyond 32-bit seconds.
    localtime_r(&late, &tm);
    std::strftime(expected, sizeof expected, "%Y %T", &tm);
    EXPECT_EQ(FormatCreationTime("2100-01-01T00:00:00Z", "%Y"), expected);
}

// ---- the project's dialog ----

TEST_F(MetadataTest, ProjectDialogRefusesBlankTitlesAndKeepsAnUnchangedProject) {
    CProjectSettingsDlg d(&owner);
    // The page gets the project before the dialog is created, since creation fills the grid that
    // is searched right afterwards.
    d.GetPage().SetProject(p);
    ASSERT_TRUE(d.Create(IDD_PROJECT_SETTINGS, &owner));
    h.Pump();
    CMetaTagEditor& e = d.GetPage().GetEditor();
    ASSERT_TRUE(FindRow(e.GetGrid(), "Title"));
    const std::string title = p->GetMetaTagsBlock().title;
    // Blanks: refused with 24009, the dialog stays.
    FindRow(e.GetGrid(), "Title")->SetValue("   ");
    PropertyChangeNotice n;
    n.item = FindRow(e.GetGrid(), "Title");
    e.OnGridChange(n);
    // The refusal has to leave three things behind: a message, the old title in the project, and
    // an open dialog, which is why the test destroys the window itself.
    d.OnOK();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Title can't be empty!"), std::string::npos);
    EXPECT_EQ(p->GetMetaTagsBlock().title, title);
    d.DestroyWindow();

    // OK without a change copies nothing but saves the layouts.
    CProjectSettingsDlg again(&owner);
    again.GetPage().SetProject(p);
    ASSERT_TRUE(again.Create(IDD_PROJECT_SETTINGS, &owner));
    // Cleared after the dialog is created, so a flag found later can come from OnOK alone.
    p->SetModified(false);
    again.OnOK();
    EXPECT_FALSE(p->IsModified());
    EXPECT_FALSE(p->GetMetaTagsBlock().thumbnailStream);
    wk::WindowPlacement placement;
    // No placementIndex service is set here, so the key ends in 0. The lookup with 3 shows that
    // the layout was not stored under another index.
    EXPECT_TRUE(wk::LoadWindowPlacement("CProjectSettingsDlg_0", placement));
    EXPECT_FALSE(wk::LoadWindowPlacement("CProjectSettingsDlg_3", placement));
    ASSERT_NE(wk::App::Get(), nullptr);
    EXPECT_NE(wk::App::Get()->GetProfileString("DockingPaneLayouts", "ProjectSettingsLayout", ""),
              "");
}

// An empty thumbnail title is replaced by the picture's name without extension, "sunset", while an
// existing title such as "Cover" is kept.
TEST_F(MetadataTest, ImportedPictureBecomesAJpegThumbnail) {
    const fs::path picture = WritePicture("sunset.png", 64, 36);
    struct Case {
        std::string name, expected;
    } cases[] = {{"", "sunset"}, {"Cover", "Cover"}};
    for (const Case& c : cases) {
        // The project still carries the previous pass's title and picture, so the title is set
        // anew before the dialog reads it.
        p->GetMetaTagsBlock().thumbnailTitle = c.name;
        CProjectSettingsDlg d(&owner);
        d.GetPage().SetProject(p);
        ASSERT_TRUE(d.Create(IDD_PROJECT_SETTINGS, &owner));
        // The answer must be queued before the click, because the click opens the file dialog,
        // which takes its answer from this queue.
        wk::ModalAnswers::Get().QueueFile({picture.string()});
        wk::user::Click(d.GetDlgItemHwnd(IDC_PROJECT_IMPORT_THUMBNAIL));
        h.Pump();
        EXPECT_TRUE(d.GetPage().IsThumbnailImported());
        // Up to OK the new title lives in the editor's copy; the project's record is checked after
        // OK.
        EXPECT_EQ(d.GetPage().GetEditor().GetTags().thumbnailTitle, c.expected) << c.name;
        d.OnOK();
        EXPECT_EQ(p->GetMetaTagsBlock().thumbnailTitle, c.expected);
        ASSERT_TRUE(p->GetMetaTagsBlock().thumbnailStream);
        EXPECT_EQ(p->GetMetaTagsBlock().thumbnailWidth, 64);
        EXPECT_EQ(p->GetMetaTagsBlock().thumbnailHeight, 36);
        auto* stream = dynamic_cast<MemoryStream*>(p->GetMetaTagsBlock().thumbnailStream.get());
        ASSERT_NE(stream, nullptr);
        // The format is detected from the stored bytes, which proves that the PNG was really
        // re-encoded and not just relabelled.
        const std::string& bytes = stream->Data();
        EXPECT_EQ(
            imgkit::DetectFormat(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            imgkit::kFormatJpeg);
    }
    // A file that is no picture: 24036, nothing kept.
    std::ofstream(dir / "bad.png") << "not a picture";
    CProjectSettingsDlg d(&owner);
    d.GetPage().SetProject(p);
    ASSERT_TRUE(d.Create(IDD_PROJECT_SETTINGS, &owner));
    wk::ModalAnswers::Get().QueueFile({(dir / "bad.png").string()});
    EXPECT_FALSE(d.GetPage().ImportThumbnail());
    EXPECT_NE(messages.back().find("Error during importing image from file."), std::string::npos);
    EXPECT_FALSE(d.GetPage().IsThumbnailImported());
}

TEST_F(MetadataTest, PlacementsAreKeptPerInterfaceLanguage) {
    int language = 2;
    // The lambda refers to the local variable, so assigning language later switches the index
    // without installing the service again.
    GetResourceDialogServices().placementIndex = [&] { return language; };
    {
        CProjectSettingsDlg d(&owner);
        d.GetPage().SetProject(p);
        ASSERT_TRUE(d.Create(IDD_PROJECT_SETTINGS, &owner));
        EXPECT_EQ(d.PlacementKey(), "CProjectSettingsDlg_2");
        // Cancel stores the placement too, not just OK.
        d.OnCancel();
    }
    wk::WindowPlacement placement;
    EXPECT_TRUE(wk::LoadWindowPlacement("CProjectSettingsDlg_2", placement));
    language = 5;
    EXPECT_FALSE(wk::LoadWindowPlacement("CProjectSettingsDlg_5", placement))
        << "another language opens centred until closed once";
    // This dialog has its own key prefix but takes the same language index, now 5. It can be
    // opened and cancelled without a project or a resource.
    CTelemetrySettingsDlg t(&owner);
    ASSERT_TRUE(t.Create(IDD_TELEMETRY_SETTINGS, &owner));
    t.OnCancel();
    EXPECT_TRUE(wk::LoadWindowPlacement("GPXSettingsLayout_5", placement));
}

TEST_F(MetadataTest, PasswordLocksImportAndEditor) {
    CProjectSettingsDlg d(&owner);
    d.GetPage().SetProject(p);
    d.GetPage().m_bReadOnly = true;
    ASSERT_TRUE(d.Create(IDD_PROJECT_SETTINGS, &owner));
    EXPECT_FALSE(d.GetDlgItem(IDC_PROJECT_IMPORT_THUMBNAIL)->IsWindowEnabled());
    EXPECT_TRUE(FindRow(d.GetPage().GetEditor().GetGrid(), "Title")->GetReadOnly());
    // The disabled button does not cover a direct call, so the import itself must also refuse on a
    // read-only page. No file answer is queued for it.
    EXPECT_FALSE(d.GetPage().ImportThumbnail());
}

// ---- the telemetry dialog ----

std::uint32_t Pixel(const gfx::Image& image, int x, int y) {
    // Drops the top byte, the alpha, so that colours compare as 0xRRGGBB.
    return image.GetPixel(x, y) & 0xFFFFFFu;
}

// The pairs are latitude first, then longitude, so {1, 0} lies north of {0, 0} and {0, 1} lies
// east of it.
formats::TelemetrySegment Segment(std::vector<std::pair<double, double>> latLon) {
    formats::TelemetrySegment s;
    for (auto [lat, lon] : latLon) {
        formats::TelemetryPoint p;
        p.lat = lat;
        p.lon = lon;
        s.points.push_back(p);
    }
    return s;
}

TEST(WaypointsPicture, BackgroundLineAndMarkers) {
    // Without a segment, or with a width of 0, the result is a null image instead of an empty
    // picture.
    EXPECT_TRUE(DrawWaypointsPicture(nullptr, 100, 100, 96, 96, RGB(255, 255, 255)).IsNull());
    const formats::TelemetrySegment one = Segment({{0.5, 0.5}});
    EXPECT_TRUE(DrawWaypointsPicture(&one, 0, 100, 96, 96, RGB(255, 255, 255)).IsNull());
    struct Theme {
        // The background moves 10 steps away from the theme colour towards the middle: white 255
        // becomes 245 and black 0 becomes 10.
        COLORREF theme, background;
    } themes[] = {{RGB(255, 255, 255), RGB(245, 245, 245)}, {RGB(0, 0, 0), RGB(10, 10, 10)}};
    for (const Theme& t : themes) {
        const gfx::Image plain = DrawWaypointsPicture(&one, 100, 80, 96, 96, t.theme);
        ASSERT_FALSE(plain.IsNull());
        // A COLORREF has red in its lowest byte while Pixel returns red in the highest of its
        // three, so the channels are put in order before comparing.
        const std::uint32_t back = (std::uint32_t(GetRValue(t.background)) << 16) |
                                   (std::uint32_t(GetGValue(t.background)) << 8) |
                                   GetBValue(t.background);
        // A single point draws neither line nor marker, so samples taken 7 pixels apart over the
        // whole picture must all show the background.
        for (int y = 0; y < 80; y += 7)
            for (int x = 0; x < 100; x += 7)
                ASSERT_EQ(Pixel(plain, x, y), back) << x << "," << y;
    }
    // 100 x 80 at 96 dpi: d = 2, W = 96 - 8 = 88, m = 4; H = 76 - 8 = 68, n = 4.
    const formats::TelemetrySegment northSouth = Segment({{0, 0}, {0.5, 0}, {1, 0}});
    // The drawing area runs from x = 4 to 4 + 88 = 92 and from y = 4 to 4 + 68 = 72. Without a
    // spread in longitude the points stay at x = 4; latitude 0 falls on y = 72 and latitude 1 on y
    // = 4, as y grows downwards.
    const gfx::Image ns = DrawWaypointsPicture(&northSouth, 100, 80, 96, 96, RGB(255, 255, 255));
    EXPECT_EQ(Pixel(ns, 4, 40), 0x0000FFu) << "the line along the left edge";
    EXPECT_EQ(Pixel(ns, 4, 72 - 1), 0x00FF00u) << "the first point, green, at the bottom";
    EXPECT_EQ(Pixel(ns, 4, 4), 0xFF0000u) << "the last point, red, at the top";
    EXPECT_NE(Pixel(ns, 60, 40), 0x0000FFu);
    // Here the latitude has no spread, so the points stay at the bottom, y = 72. Longitude 1 falls
    // on x = 92, and the sample at 91 lies just inside the red marker.
    const formats::TelemetrySegment eastWest = Segment({{0, 0}, {0, 0.5}, {0, 1}});
    const gfx::Image ew = DrawWaypointsPicture(&eastWest, 100, 80, 96, 96, RGB(255, 255, 255));
    EXPECT_EQ(Pixel(ew, 50, 72), 0x0000FFu) << "the line along the bottom";
    EXPECT_EQ(Pixel(ew, 92 - 1, 72), 0xFF0000u) << "the last point at the right";
}

class TelemetryDialogTest : public MetadataTest {
protected:
    void SetUp() override {
        // The base set-up must run first: it makes the directory and the project that the lines
        // below use.
        MetadataTest::SetUp();
        auto* holder = dynamic_cast<project::CProjectResourceLibrary*>(p->GetLibrary().get());
        ASSERT_NE(holder, nullptr);
        library = holder->GetLibrary();
        track = WriteGpx("track.gpx", 40, 48.0);
        ride = WriteGpx("ride.gpx", 60, 47.0);
        resource = TelemetryRef::Adopt(new formats::CResourceTelemetry(library));
        ASSERT_TRUE(resource->LoadFromFile(track.string()));
    }
    // The seconds run from 10 to 59 so that they keep two digits. With 60 points the count starts
    // over at the 51st, so the times in the ride file repeat. The stream is closed on return,
    // before a caller reads the file.
    fs::path WriteGpx(const std::string& name, int points, double lat) {
        std::ofstream out(dir / name);
        out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>";
        for (int i = 0; i < points; ++i)
            out << "<trkpt lat=\"" << lat + i * 0.001 << "\" lon=\"" << 11.0 + i * 0.002
                << "\"><ele>" << 500 + i << "</ele><time>2024-05-01T10:00:" << (10 + i % 50)
                << "Z</time></trkpt>";
        out << "</trkseg></trk></gpx>\n";
        return dir / name;
    }
    // This share keeps the library alive after TearDown has released the project. The resource is
    // declared later and is therefore destroyed before it.
    std::shared_ptr<CResourceLibrary> library;
    fs::path track, ride;
    TelemetryRef resource;
};

TEST_F(TelemetryDialogTest, ImportKeepsAnEditedTitleAndRefusesBadFiles) {
    for (bool edited : {false, true}) {
        CTelemetrySettingsDlg d(&owner);
        d.SetProject(p);
        d.SetResource(resource);
        ASSERT_TRUE(d.Create(IDD_TELEMETRY_SETTINGS, &owner));
        h.Pump();
        EXPECT_FALSE(d.GetPreview().GetPicture().IsNull()) << "the track is drawn";
        if (edited)
            d.GetPage().SetTitle("Morning");
        wk::ModalAnswers::Get().QueueFile({ride.string()});
        wk::user::Click(d.GetDlgItemHwnd(IDC_TELEMETRY_IMPORT));
        h.Pump();
        EXPECT_TRUE(d.IsReplaced());
        // The import makes a new resource object and leaves the fixture's own in place, so the
        // second pass starts from the original track again.
        EXPECT_NE(d.GetResource(), resource);
        // An untouched title follows the imported file, while one the user has typed survives the
        // import.
        EXPECT_EQ(d.GetPage().GetTitle(), edited ? "Morning" : "ride");
        d.OnCancel();
    }
    // The temporary stream closes at the end of this statement, so the cut-off file is on disk
    // before the dialog opens it.
    std::ofstream(dir / "broken.gpx") << "<gpx";
    CTelemetrySettingsDlg d(&owner);
    d.SetProject(p);
    d.SetResource(resource);
    ASSERT_TRUE(d.Create(IDD_TELEMETRY_SETTINGS, &owner));
    wk::ModalAnswers::Get().QueueFile({(dir / "broken.gpx").string()});
    wk::user::Click(d.GetDlgItemHwnd(IDC_TELEMETRY_IMPORT));
    h.Pump();
    EXPECT_FALSE(d.IsReplaced());
    // A failed import must leave the dialog on the very object it was given.
    EXPECT_EQ(d.GetResource(), resource);
    EXPECT_NE(messages.back().find("Error during importing image from file."), std::string::npos);
    d.OnCancel();
}

TEST_F(TelemetryDialogTest, OkReportsModifiedExportFollowsThePasswordResizeRedraws) {
    {
        CTelemetrySettingsDlg d(&owner);
        d.SetProject(p);
        d.SetResource(resource);
        ASSERT_TRUE(d.Create(IDD_TELEMETRY_SETTINGS, &owner));
        EXPECT_TRUE(d.GetDlgItem(IDC_TELEMETRY_EXPORT)->IsWindowEnabled());
        // The same size again draws nothing new; another size draws once.
        const int draws = d.GetDrawCount();
        RECT r{};
        d.GetWindowRect(&r);
        d.SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       wk::SWP_NOZORDER);
        // Messages are pumped before the count is read, so a redraw that was merely queued would
        // be counted as well.
        h.Pump();
        EXPECT_EQ(d.GetDrawCount(), draws);
        d.SetWindowPos(nullptr, r.left, r.top, r.right - r.left + 40, r.bottom - r.top,
                       wk::SWP_NOZORDER);
        h.Pump();
        EXPECT_EQ(d.GetDrawCount(), draws + 1);
        // Read before OK so the later comparison can show that confirming without edits leaves the
        // duration alone, although the dialog reports a modification.
        const std::optional<double> duration = resource->GetDefaultDuration();
        d.OnOK();
        EXPECT_TRUE(d.IsModified()) << "an untouched GPX resource";
        EXPECT_EQ(resource->m_strFileName, "track.gpx");
        EXPECT_EQ(resource->GetDefaultDuration(), duration);
    }
    // With the resource unchanged, the project's password is the difference that disables the
    // export.
    p->SetPassword("0123456789abcdef0123456789abcdef");
    CTelemetrySettingsDlg d(&owner);
    d.SetProject(p);
    d.SetResource(resource);
    ASSERT_TRUE(d.Create(IDD_TELEMETRY_SETTINGS, &owner));
    EXPECT_FALSE(d.GetDlgItem(IDC_TELEMETRY_EXPORT)->IsWindowEnabled());
    d.OnCancel();
}

TEST_F(TelemetryDialogTest, CameraCancelRestoresTheFiltersOkStoresTheDuration) {
    auto camera = TelemetryRef::Adopt(new formats::CResourceTelemetry(library));
    camera->SetSourceKind(formats::kTelemetryGoPro);
    camera->m_strFileName = "GX010001";
    formats::GoProPathSettings opened = camera->GetGoProSettings();
    // These are the values the dialog finds on opening; the limit goes from 6.0 to 2.5 while it is
    // open and must be 6.0 again after Cancel.
    opened.params.maxDop = 6.0;
    opened.durationMode = 1;
    camera->SetGoProSettings(opened);
    {
        CTelemetrySettingsDlg d(&owner);
        d.SetProject(p);
        d.SetResource(camera);
        ASSERT_TRUE(d.Create(IDD_TELEMETRY_SETTINGS, &owner));
        EXPECT_FALSE(d.GetDlgItem(IDC_TELEMETRY_IMPORT)->IsWindowEnabled());
        // The page applies a filter change and a fixed first position at once.
        formats::GoProPathSettings changed = camera->GetGoProSettings();
        changed.params.maxDop = 2.5;
        changed.firstPointPos = std::pair{48.1, 11.5};
        // Written straight to the resource while the dialog is open, in place of the page's own
        // controls.
        camera->SetGoProSettings(changed);
        d.OnCancel();
    }
    EXPECT_DOUBLE_EQ(camera->GetGoProSettings().params.maxDop, 6.0) << "the filters come back";
    // Cancel puts back the filter parameters, not the whole settings block: the first position set
    // meanwhile must survive.
    EXPECT_TRUE(camera->GetGoProSettings().firstPointPos) << "the position stays";

    CTelemetrySettingsDlg d(&owner);
    d.SetProject(p);
    d.SetResource(camera);
    ASSERT_TRUE(d.Create(IDD_TELEMETRY_SETTINGS, &owner));
    d.GetPage().SetTitle("  Ride ");
    // Changes the mode from 1 to 0. After OK the resource holds 0 and reports no default duration
    // at all, an empty optional rather than a zero.
    d.GetPage().SetDurationMode(0);
    d.OnOK();
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(camera->m_strFileName, "Ride") << "camera telemetry has no extension";
    EXPECT_EQ(camera->GetGoProSettings().durationMode, 0);
    EXPECT_FALSE(camera->GetDefaultDuration());
}

} // namespace
} // namespace qc::ui::test
