/*
 * Checks how project settings survive being written to a file and read back, and how the open
 * treats damaged, extreme or unfamiliar content. Most tests follow one path: build a project, save
 * it under the test folder, open the file into a second project and compare the two or read the
 * stored keys directly. States a save would not produce are made by WriteRoot, which writes a root
 * section key by key, or by reopening a saved file for update. The tests share the factories in
 * GetProjectServices(), which some of them replace before an open, and the fixture's m_opened,
 * which has to be checked after Open because Open hands back a project even when reading failed.
 */
#include "model/project/ProjectSettings.h"

#include <filesystem>
#include <limits>

#include "base/streams/MemoryStream.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/ProjectTestDoubles.h"

namespace qc::project::testing {
namespace {

namespace fs = std::filesystem;

// Parts fill the number from the top, so "7" alone becomes 0x0007000000000000. A fifth part is
// dropped, and an empty part counts as 0 but keeps its place: in "1,,2" the 2 lands in the third
// group of 16 bits, not in the second.
TEST(ProjectVersion, PacksUpToFourParts) {
    const struct {
        const char* text;
        std::uint64_t number;
    } cases[] = {
        {"10,2,3,680", 0x000A0002000302A8ull}, {"10,2", 0x000A000200000000ull},
        {"1,2,3,4,5", 0x0001000200030004ull},  {"", 0},
        {"7", 0x0007000000000000ull},          {"1,,2", 0x0001000200000000ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseProjectVersion(c.text), c.number) << c.text;
}

// The rest of an abbreviated path is stored with backslashes, and expanding turns them into
// forward slashes again, so the stored form does not depend on the platform's separator.
TEST(ProjectPaths, AppDataAbbreviationAndGuidShape) {
    const std::string data = "/home/u/.local/share/Tolvane/Quillcut/";
    EXPECT_EQ(AbbreviateAppDataPath(data + "FileCache/ProxyMedia/", data),
              "%AppDataPath%\\FileCache\\ProxyMedia\\");
    // Only the comparison with the data folder ignores case. The prefix is cut off by its length
    // and the remainder "x" is kept as written.
    EXPECT_EQ(AbbreviateAppDataPath("/HOME/U/.local/share/Tolvane/Quillcut/x", data),
              "%AppDataPath%\\x");
    // A path outside the data folder is stored as it stands, and its slashes are not converted
    // either.
    EXPECT_EQ(AbbreviateAppDataPath("/media/proxies/", data), "/media/proxies/");
    EXPECT_EQ(ExpandAppDataPath("%AppDataPath%\\FileCache\\ProxyMedia\\", data),
              data + "FileCache/ProxyMedia/");
    // Already holding the data folder: only a leading placeholder is dropped.
    EXPECT_EQ(ExpandAppDataPath("%AppDataPath%\\" + data + "p/", data), data + "p/");
    EXPECT_EQ(ExpandAppDataPath("/media/proxies/", data), "/media/proxies/");

    EXPECT_TRUE(IsGuidShaped("6E970212-5604-4E4D-903C-91383C12A8B9"));
    // The rejected texts cover an empty one, a last group one digit short, a relative path, a
    // valid GUID with a tail, braces, and a wrong separator. The tail matters because the project
    // UID becomes a folder name in the font cache, so matching only the start of the text would
    // not be enough.
    for (const char* bad : {"", "6E970212-5604-4E4D-903C-91383C12A8B", "../../etc/passwd",
                            "6E970212-5604-4E4D-903C-91383C12A8B9/..",
                            "{6E970212-5604-4E4D-903C-"
                            "91383C12A8B9}",
                            "6E970212x5604-4E4D-903C-91383C12A8B9"})
        EXPECT_FALSE(IsGuidShaped(bad)) << bad;
}

// Works on the settings layer below CProject: SaveSettings and Open hand an already opened root
// storage to CProjectSettings, while tests that call SaveProject or OpenProject with a path on the
// project itself go through CProject's own versions.
class ProjectSettingsTest : public ProjectTest {
protected:
    // Saves the settings alone (no protocol) into a new file.
    bool SaveSettings(CProjectSettings& p, const std::string& path, ProjectSaveContext ctx = {}) {
        // The parameter is a CProjectSettings reference, so the SaveProject call below picks the
        // version that takes a storage writer, even when a CProject is passed in.
        CStorageWriter w = CStorageWriter::CreateFileStorage(path, true, false);
        const bool ok = p.SaveProject(w, path, ctx);
        // The commit runs whatever SaveProject returned. The test of a library that cannot be
        // written relies on this: it reopens the file of a failed save and looks for the scene in
        // it.
        w.Commit();
        return ok;
    }
    // For tests that don't need the load context afterwards. Those that check ctx, or preset
    // something in it, use the overload below.
    ProjectRef Open(const std::string& path, int* complete = nullptr) {
        ProjectLoadContext ctx;
        return Open(path, complete, ctx);
    }
    ProjectRef Open(const std::string& path, int* complete, ProjectLoadContext& ctx) {
        ProjectRef p = CProject::CreateNew(nullptr, false);
        CStorageReader r = CStorageReader::OpenFileStorage(path, false);
        // The class name in the call is needed because CProject has its own OpenProject taking a
        // path. The result goes into m_opened, so each Open overwrites the result of the one
        // before.
        m_opened = p->CProjectSettings::OpenProject(r, complete, ctx);
        return p;
    }
    // Result of the latest Open. The returned project is never null on account of a failed read,
    // so this flag is the only sign of failure a test gets from Open.
    bool m_opened = false;
};

// Stored numbers at the ends of their types are brought into range as they are read, before the
// audio format (rate times channels times 16) or anything else computes with them.
TEST_F(ProjectSettingsTest, ExtremeStoredNumbersReadWithinTheirRanges) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first six values are stored and the want values are expected back. Negative numbers
    // become 0, but the rate is unsigned, so 0x80000000 is a large rate and becomes 768000. NaN
    // reads as 0. The last row stands one step above the limits, except for the height of 16384,
    // which is the limit itself and stays.
    struct Case {
        std::int32_t level, width, height, channels;
        std::uint32_t rate;
        double fps;
        std::int32_t wantLevel, wantWidth, wantHeight, wantChannels;
        std::uint32_t wantRate;
        double wantFps;
    } cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, UINT32_MAX, inf, kMaxStoredLevel,
         kMaxStoredFrameSize, kMaxStoredFrameSize, kMaxStoredChannels, kMaxStoredSampleRate,
         kMaxStoredFrameRate},
        {INT32_MIN, INT32_MIN, -1, INT32_MIN, 0x80000000u, -inf, 0, 0, 0, 0, kMaxStoredSampleRate,
         0},
        {55, 1920, 1080, 2, 48000, nan, 55, 1920, 1080, 2, 48000, 0},
        {101, 16385, 16384, 33, 768001, 1000.5, 100, 16384, 16384, 32, 768000, 1000},
    };
    for (const Case& c : cases) {
        ProjectRef a = NewProject(1);
        // The values go straight into the block rather than through the setters, so SetChannels
        // and SetFrequency do not compute an audio format from the extreme numbers before they are
        // stored.
        auto& m = a->GetMetaTagsBlock();
        m.width = c.width;
        m.height = c.height;
        m.frameRate = c.fps;
        m.sampleRate = c.rate;
        m.channels = c.channels;
        a->Values().transparentLevel = c.level;
        const std::string path = PathOf("extreme.vproj");
        ProjectSaveContext save;
        save.withProjectData = true;
        ASSERT_TRUE(a->SaveProject(path, save));
        int complete = -1;
        ProjectRef b = Open(path, &complete);
        // The assertion ends the test at the first file that does not open, since the comparisons
        // below would then only see the defaults of a new project.
        ASSERT_TRUE(m_opened) << c.level;
        const auto& n = b->GetMetaTagsBlock();
        EXPECT_EQ(b->Values().transparentLevel, c.wantLevel);
        EXPECT_EQ(n.width, c.wantWidth);
        EXPECT_EQ(n.height, c.wantHeight);
        EXPECT_EQ(n.channels, c.wantChannels);
        EXPECT_EQ(n.sampleRate, c.wantRate) << c.rate;
        EXPECT_EQ(n.frameRate, c.wantFps) << c.fps;
        // The project may hold no audio format after an open, in which case the bitrate is not
        // compared.
        if (const auto& fmt = b->GetAudioFormat()) {
            // The limits keep this product inside 32 bits: the largest is 768000 * 32 * 16 =
            // 393216000, well below 2147483647. An ordinary project gives 48000 * 2 * 16 =
            // 1536000.
            EXPECT_EQ(fmt->GetInfo().bitrate, std::int32_t(c.wantRate) * c.wantChannels * 16);
        }
    }
}

// Values are moved away from their defaults where possible, such as saveMeta from 1 to 0 and
// transparentLevel from 100 to 55. A key at its default can be left out of the file, so a default
// value would read back correctly even if its key were never handled. A new stored key needs a
// line in both halves of this test.
TEST_F(ProjectSettingsTest, EveryKeyRoundTripsAndThePasswordIsNeverLogged) {
    ProjectRef a = NewProject(2);
    Scene(*a, 0).objects = 3;
    Scene(*a, 1).objects = 4;
    Library(*a).resources = 5;
    Library(*a).frames = 6;
    Library(*a).marker = "lib";
    auto& m = a->GetMetaTagsBlock();
    m.title = "Holiday";
    m.author = "Ann";
    m.publisher = "Pub";
    m.copyright = "(c)";
    m.creationTime = 1700000000;
    m.useProjectDate = true;
    m.description = "Desc";
    m.keywords = "k1;k2";
    m.identifiers = "id-1";
    m.isrc = "US-S1Z-99-00001";
    m.isrcFlag = true;
    m.includeMarkers = false;
    m.xmpExportMode = 2;
    m.thumbnailTitle = "thumb";
    m.includeThumbnail = true;
    auto thumb = std::make_shared<MemoryStream>();
    // The write leaves the stream's position behind the seventh byte and nothing here rewinds it,
    // yet all seven bytes are expected back from the file.
    thumb->Write("PNGDATA", 7, nullptr);
    m.thumbnailStream = thumb;
    m.thumbnailWidth = 16;
    m.thumbnailHeight = 9;
    m.width = 1920;
    m.height = 1080;
    m.frameRate = 29.97;
    m.sampleRate = 48000;
    m.channels = 1;
    auto& v = a->Values();
    v.projectType = 1;
    v.saveMeta = 0;
    v.useDefaultVideoFolder = 0;
    v.backgroundColor = 0x00FF8040;
    v.transparentLevel = 55;
    v.dstDevice = 0x01000003;
    v.previewQuality = 2;
    v.audioVolume = -3.5;
    // This exact text is what the log is searched for at the end, so both places have to be
    // changed together.
    a->SetPassword("5F9706BFAF87B74CDA08AE7B830DC6D0");
    a->SetInitedAppVersion("9,1,0,12");
    a->SetV1ToV2(false);
    // Two ids are taken so that the counter stands at 2. It has to be stored, or objects added
    // after a reopen would get ids that are already in use.
    a->NextObjectID();
    a->NextObjectID();
    fs::create_directories(test::TestRoot() / "myvideos");
    const std::string proxy = host.data + "FileCache/Custom/";

    const std::string path = PathOf("all.vproj");
    // The capture starts before the save and lives until the end of the test, so the password
    // check covers the messages of both the save and the open.
    CLogCapture log;
    // The folder lies inside the data folder, so it passes through the "%AppDataPath%" form in the
    // file and must come back as the full path.
    a->SetProxyPath(proxy);
    ProjectSaveContext save;
    save.withProjectData = true;
    ASSERT_TRUE(a->SaveProject(path, save));

    int complete = -1;
    ProjectRef b = Open(path, &complete);
    ASSERT_TRUE(m_opened);
    EXPECT_EQ(complete, 1);
    const auto& n = b->GetMetaTagsBlock();
    EXPECT_EQ(b->GetProjectUID(), a->GetProjectUID());
    EXPECT_EQ(b->GetObjectIDCounter(), 2);
    EXPECT_EQ(b->GetInitedAppVersion(), "9,1,0,12");
    // The number is derived from the stored text "9,1,0,12", not from the version of the writing
    // program: 9, 1, 0 and 12 give 0x0009, 0x0001, 0x0000 and 0x000C.
    EXPECT_EQ(b->GetVersionNumber(), 0x000900010000000Cull);
    EXPECT_EQ(b->GetProxyPath(), proxy);
    for (auto [got, want] : {std::pair{n.title, m.title},
                             {n.author, m.author},
                             {n.publisher, m.publisher},
                             {n.copyright, m.copyright},
                             {n.description, m.description},
                             {n.keywords, m.keywords},
                             {n.identifiers, m.identifiers},
                             {n.isrc, m.isrc},
                             {n.thumbnailTitle, m.thumbnailTitle}})
        EXPECT_EQ(got, want);
    EXPECT_EQ(n.creationTime, 1700000000);
    EXPECT_TRUE(n.useProjectDate);
    EXPECT_TRUE(n.isrcFlag);
    EXPECT_FALSE(n.includeMarkers);
    EXPECT_EQ(n.xmpExportMode, 2);
    EXPECT_TRUE(n.includeThumbnail);
    EXPECT_EQ(n.thumbnailWidth, 16);
    EXPECT_EQ(n.thumbnailHeight, 9);
    ASSERT_TRUE(n.thumbnailStream);
    // The buffer is one byte larger than the thumbnail, so a stream that came back too long would
    // show in the comparison as well as one that came back short.
    char bytes[8] = {};
    ULONG read = 0;
    n.thumbnailStream->Seek(0, 0, nullptr);
    n.thumbnailStream->Read(bytes, 8, &read);
    EXPECT_EQ(std::string(bytes, read), "PNGDATA");
    EXPECT_EQ(n.width, 1920);
    EXPECT_EQ(n.height, 1080);
    EXPECT_DOUBLE_EQ(n.frameRate, 29.97);
    EXPECT_EQ(n.sampleRate, 48000u);
    EXPECT_EQ(n.channels, 1);
    const auto& w = b->Values();
    EXPECT_EQ(w.projectType, 1);
    EXPECT_EQ(w.saveMeta, 0);
    EXPECT_EQ(w.useDefaultVideoFolder, 0);
    EXPECT_EQ(w.backgroundColor, 0x00FF8040u);
    EXPECT_EQ(w.transparentLevel, 55);
    EXPECT_EQ(w.dstDevice, 0x01000003);
    EXPECT_EQ(w.previewQuality, 2);
    EXPECT_DOUBLE_EQ(w.audioVolume, -3.5);
    EXPECT_EQ(b->GetPassword(), "5F9706BFAF87B74CDA08AE7B830DC6D0");
    ASSERT_EQ(b->GetScenes().size(), 2u);
    EXPECT_EQ(Scene(*b, 1).title, "Scene 1");
    EXPECT_EQ(Library(*b).marker, "lib");
    if (const auto& fmt = b->GetAudioFormat()) {
        EXPECT_EQ(fmt->GetInfo().channels, 1);
        EXPECT_EQ(fmt->GetInfo().sampleRate, 48000);
    }
    // Loading fills the same members the setters do, but it must not leave the project marked, or
    // the user would be asked to save a file that was only opened.
    EXPECT_FALSE(b->IsModified());

    // These two messages show that the capture really received the log of the open. Without them
    // the count of 0 for the password would prove nothing.
    EXPECT_GT(log.Count("Open project settings: done"), 0);
    EXPECT_GT(log.Count("Title=Holiday"), 0);
    EXPECT_EQ(log.Count("5F9706BFAF87B74CDA08AE7B830DC6D0"), 0);

    // The counters: objects of all scenes and resources with animation frames.
    CStorageReader r = CStorageReader::OpenFileStorage(path, false);
    CPropertiesReader s = r.OpenProperties(kProjectSettingsFmtid);
    std::int32_t total = 0, inScenes = 0, resources = 0;
    s.ReadInt("TotalObjectsCount", &total);
    s.ReadInt("ObjectInScenes", &inScenes);
    s.ReadInt("ResourceObjects", &resources);
    // The scenes hold 3 + 4 = 7 objects, the library adds 5 resources and 6 frames for 11, and the
    // total is 7 + 11 = 18.
    EXPECT_EQ(inScenes, 7);
    EXPECT_EQ(resources, 11);
    EXPECT_EQ(total, 18);
}

TEST_F(ProjectSettingsTest, MetadataSettersMarkModifiedAndPathSettersDoNot) {
    ProjectRef p = CProject::CreateNew(nullptr, false);
    // All of these but SetThumbnail are visibly built on Store, which marks the project without
    // comparing the old and new value. SetDevice, SetPreviewQuality, SetVideoFolder and
    // SetProxyPath are not listed because they mark only a change.
    const std::vector<std::function<void(CProjectSettings&)>> marking = {
        [](auto& s) { s.SetAuthor("Ann"); },
        [](auto& s) { s.SetPublisher("Pub"); },
        [](auto& s) { s.SetCopyright("(c)"); },
        [](auto& s) { s.SetDescription("d"); },
        [](auto& s) { s.SetKeywords("k"); },
        [](auto& s) { s.SetTitle("t"); },
        [](auto& s) { s.SetCreationDate(86400); },
        [](auto& s) { s.SetSaveDate(true); },
        [](auto& s) { s.SetProjectType(1); },
        [](auto& s) { s.SetAudioVolume(-2.5); },
        [](auto& s) { s.SetBackgroundColor(0xFF00FF); },
        [](auto& s) { s.SetTransparentLevel(40); },
        [](auto& s) { s.SetThumbnail(nullptr, 4, 3); },
    };
    for (std::size_t i = 0; i < marking.size(); ++i) {
        // The flag is cleared before each setter. Otherwise the first one would leave it set and
        // hide any later setter that fails to mark. The index in the message tells which entry
        // failed.
        p->SetModified(false);
        marking[i](*p);
        EXPECT_TRUE(p->IsModified()) << i;
    }
    // The last setter of the loop left the flag set, so it has to be cleared again before the path
    // setters can show that they leave it alone.
    p->SetModified(false);
    p->SetFilePath("/tmp/a.vproj");
    p->SetCloudPath("\\\\.\\zarnik_cloud\\1\\a.vproj");
    EXPECT_FALSE(p->IsModified());
    const xmp::ProjectMetaTags& meta = p->GetMetaTagsBlock();
    EXPECT_EQ(meta.author, "Ann");
    EXPECT_EQ(meta.creationTime, 86400);
    EXPECT_TRUE(meta.useProjectDate);
    EXPECT_EQ(meta.thumbnailWidth, 4);
    EXPECT_EQ(p->Values().transparentLevel, 40);
    EXPECT_EQ(p->GetFilePath(), "/tmp/a.vproj");
}

// Looks at the stored keys first and at the reopened project second, so that a default missing
// from the file and a default wrongly filled in on reading fail at different places.
TEST_F(ProjectSettingsTest, DefaultsAreLeftOutAndReadBackAndTheHeaderIsMarkedIncomplete) {
    ProjectRef a = NewProject(1);
    const std::string path = PathOf("new.vproj");
    ASSERT_TRUE(SaveSettings(*a, path));

    CStorageReader r = CStorageReader::OpenFileStorage(path, false);
    CPropertiesReader s = r.OpenProperties(kProjectSettingsFmtid);
    std::int32_t signature = 0, complete = -1, x = 0;
    std::string app, inited, proxy;
    EXPECT_TRUE(s.ReadInt("signature", &signature));
    EXPECT_EQ(signature, kProjectSignature);
    EXPECT_TRUE(s.ReadInt("IsComplete", &complete));
    EXPECT_EQ(complete, 0);
    EXPECT_TRUE(s.ReadString("AppVersion", &app));
    EXPECT_EQ(app, "10,2,3,680");
    EXPECT_TRUE(s.ReadString("InitedAppVersion", &inited));
    EXPECT_FALSE(inited.empty());
    // A failed ReadInt here means that the key is absent. The reader therefore has to supply these
    // values itself: further down, includeMarkers is expected to be true and saveMeta 1 with no
    // key behind them.
    for (const char* absent :
         {"IncludeMarkers", "SaveMeta", "V1ToV2", "SaveDate", "ExportXMP", "ThumbWidth"})
        EXPECT_FALSE(s.ReadInt(absent, &x)) << absent;
    // The string only serves as a target for the read here; its real use is the proxy folder
    // below.
    EXPECT_FALSE(s.ReadString("Identifier", &proxy));
    // The default proxy folder lies in the data folder: stored abbreviated.
    EXPECT_TRUE(s.ReadString("ProxyPath", &proxy));
    EXPECT_EQ(proxy, "%AppDataPath%\\FileCache\\ProxyMedia\\");
    // The section is closed first because ReadProjectHeader opens the same root section again from
    // this reader.
    s.CloseProperties();
    std::string uid;
    // The header is refused because "IsComplete" was stored as 0, yet the UID is still delivered.
    // A caller can thus learn which project an unfinished file belongs to, but must not take a
    // filled uid as success.
    EXPECT_FALSE(ReadProjectHeader(r, &uid));
    EXPECT_EQ(uid, a->GetProjectUID());
    r.Close();

    ProjectRef b = Open(path);
    ASSERT_TRUE(m_opened);
    EXPECT_TRUE(b->GetMetaTagsBlock().includeMarkers);
    EXPECT_EQ(b->Values().saveMeta, 1);
    EXPECT_EQ(b->GetProxyPath(), host.data + "FileCache/ProxyMedia/");
}

// Writes a root section by hand: the keys given, nothing else.
void WriteRoot(const std::string& path, const std::function<void(CPropertiesWriter&)>& keys,
               const std::vector<std::string>& storages = {}) {
    CStorageWriter w = CStorageWriter::CreateFileStorage(path, true, false);
    {
        // The block ends the section writer before the sub-storages are made and the file is
        // committed.
        CPropertiesWriter s = w.CreateProperties(kProjectSettingsFmtid);
        keys(s);
    }
    // Each sub-storage gets its own name as title and marker, so a test can tell which storage an
    // object was read from even after its position has changed.
    for (const auto& name : storages) {
        CStorageWriter child = w.CreateStorage(name);
        CPropertiesWriter s = child.CreateProperties(kFakeFmtid);
        s.WriteString("Title", name);
        s.WriteString("Marker", name);
    }
    w.Commit();
}

TEST_F(ProjectSettingsTest, MissingIsCompleteOpensAsCompleteButTheHeaderSaysIncomplete) {
    const std::string path = PathOf("old.vproj");
    WriteRoot(path, [](CPropertiesWriter& s) { s.WriteInt("signature", kProjectSignature); });
    // A missing "IsComplete" counts as 0 for the header but as 1 for the open below. Changing
    // either default to match the other would change how files without the key are treated.
    EXPECT_FALSE(ReadProjectFileHeader(path, nullptr));
    // The start value -1 is neither of the two possible answers, so it shows whether the open
    // wrote the result at all.
    int complete = -1;
    Open(path, &complete);
    EXPECT_TRUE(m_opened);
    EXPECT_EQ(complete, 1);
}

TEST_F(ProjectSettingsTest, StoredFoldersAndScenesAreTakenOnlyAsFarAsTheyHold) {
    const std::string path = PathOf("scenes.vproj");
    WriteRoot(path,
              [](CPropertiesWriter& s) {
                  s.WriteInt("signature", kProjectSignature);
                  // The folder does not exist, so the open is expected to fall back to the host's
                  // video folder instead of keeping the stored path.
                  s.WriteString("VideoFolder", "/no/such/folder/");
                  // The count claims three scenes, but "Scene1" is not there. The gap is skipped
                  // and does not end the reading, so "Scene2" becomes the second entry of the
                  // list; a scene's position therefore need not match its storage number.
                  s.WriteInt("ScenesCount", 3);
              },
              {"Scene0", "Scene2"});
    ProjectRef p = Open(path);
    ASSERT_TRUE(m_opened);
    EXPECT_EQ(p->GetVideoFolder(), host.videos);
    ASSERT_EQ(p->GetScenes().size(), 2u);
    EXPECT_EQ(Scene(*p, 1).title, "Scene2");
    EXPECT_TRUE(Scene(*p, 0).notify);

    // A count far beyond the sub-storages present costs no more than they do.
    WriteRoot(path,
              [](CPropertiesWriter& s) {
                  s.WriteInt("signature", kProjectSignature);
                  // Neither count may drive a loop or an allocation by itself: with a billion
                  // claimed and one scene storage present, one scene is the result.
                  s.WriteInt("ScenesCount", 1000000000);
                  s.WriteInt("ObjectSettingsCount", 1000000000);
              },
              {"Scene0"});
    p = Open(path);
    ASSERT_TRUE(m_opened);
    EXPECT_EQ(p->GetScenes().size(), 1u);
}

// A file may hold at most the maximum of scene sub-storages: one more and the open fails before
// any scene is made, whatever the stored count says.
TEST_F(ProjectSettingsTest, MoreScenesThanTheMaximumFailTheOpen) {
    const std::string path = PathOf("many.vproj");
    // Both sides of the limit are tried: 1000 scene storages open and 1001 do not.
    for (const std::size_t held : {kMaxProjectScenes, kMaxProjectScenes + 1}) {
        std::vector<std::string> storages;
        for (std::size_t i = 0; i < held; ++i)
            storages.push_back("Scene" + std::to_string(i));
        // Each file is written once with the true count and once claiming 10000. With 1000
        // storages the false claim still opens, which shows that the limit applies to the storages
        // present and not to the stored number.
        for (const std::int32_t claimed : {std::int32_t(held), 10000}) {
            WriteRoot(
                path,
                [&](CPropertiesWriter& s) {
                    s.WriteInt("signature", kProjectSignature);
                    s.WriteInt("ScenesCount", claimed);
                },
                storages);
            // A new capture for each round keeps the message of an earlier failed open from being
            // counted in a later one.
            CLogCapture log;
            ProjectRef p = Open(path);
            const bool fits = held <= kMaxProjectScenes;
            EXPECT_EQ(m_opened, fits) << held << " " << claimed;
            EXPECT_EQ(p->GetScenes().size(), fits ? held : 0u) << held << " " << claimed;
            EXPECT_EQ(log.Has("more than the 1000 a project may hold"), !fits) << held;
        }
    }
}

TEST_F(ProjectSettingsTest, ARequestedSceneUidTakesOnlyTheFirstMatch) {
    ProjectRef a = NewProject(3);
    Scene(*a, 0).sceneUid = "A";
    Scene(*a, 1).sceneUid = "B";
    Scene(*a, 2).sceneUid = "B";
    // Two scenes share the UID "B", so the second gets a title of its own; the title "Scene 1" at
    // the end then proves that the first match was taken.
    Scene(*a, 2).title = "second B";
    const std::string path = PathOf("uid.vproj");
    ASSERT_TRUE(SaveSettings(*a, path));
    ProjectLoadContext ctx;
    ctx.sceneUid = "B";
    ProjectRef b = Open(path, nullptr, ctx);
    ASSERT_TRUE(m_opened);
    ASSERT_EQ(b->GetScenes().size(), 1u);
    EXPECT_EQ(Scene(*b, 0).title, "Scene 1");
}

// A scene read part-way would lose its unread objects at the next save, so the open fails.
TEST_F(ProjectSettingsTest, AFailedOrCancelledSceneReadFailsTheOpen) {
    ProjectRef a = NewProject(2);
    const std::string path = PathOf("fail.vproj");
    ASSERT_TRUE(SaveSettings(*a, path));
    // The factory is replaced only after the save, so the file itself is good and the failure
    // comes from reading the scenes.
    GetProjectServices().createScene = [](CProjectSettings*, CDiagramClipboardHandler*,
                                          std::uint8_t) {
        auto* s = new CFakeScene;
        s->failLoad = true;
        return SceneRef::Adopt(s);
    };
    ProjectRef b = Open(path);
    EXPECT_FALSE(m_opened);
    // A failed open must leave no partly read scenes in the project.
    EXPECT_TRUE(b->GetScenes().empty());

    // Reports a cancel from the very first question on and records the bases it is given, which
    // shows how far the open got.
    struct Cancelling : IProjectProgress {
        void SetPos(int) override {}
        void SetRange(int) override {}
        void SetBase(int b) override { bases.push_back(b); }
        void SetStep(double) override {}
        bool IsCancelled() const override { return true; }
        std::vector<int> bases;
    } progress;
    // The failing factory is removed and the fixture's setup is run again, so that the second half
    // fails because of the cancel and not because of failLoad.
    GetProjectServices().createScene = nullptr;
    SetUp();
    ProjectLoadContext ctx;
    ctx.progress = &progress;
    b = Open(path, nullptr, ctx);
    EXPECT_FALSE(m_opened);
    EXPECT_TRUE(ctx.cancelled);
    // A single base of 0 means that the open stopped at its first step and did not go on to
    // further scenes.
    EXPECT_EQ(progress.bases, std::vector<int>{0});
}

TEST_F(ProjectSettingsTest, BadFilesFailTheOpenAndWriteNothing) {
    const std::string folder = (test::TestRoot() / "bad").string();
    fs::create_directories(folder);
    std::string good;
    {
        ProjectRef a = NewProject(1);
        ASSERT_TRUE(SaveSettings(*a, PathOf("good.vproj")));
        good = test::ReadFileBytes(PathOf("good.vproj"));
    }
    // This file is a well-formed storage with a root section, so only the signature can be the
    // reason for refusing it. The other files are already damaged as containers.
    WriteRoot(folder + "/signature.vproj",
              [](CPropertiesWriter& s) { s.WriteInt("signature", 0x12345678); });
    test::WriteFileBytes(folder + "/text.vproj", "this is not a project");
    test::WriteFileBytes(folder + "/truncated.vproj", good.substr(0, good.size() / 2));
    // The bytes come from a fixed formula rather than a random generator, so a failure can be
    // repeated with the same file.
    std::string noise(8192, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    test::WriteFileBytes(folder + "/random.vproj", noise);
    // Four files are in the folder at this point. "missing.vproj" is opened too but not created,
    // so the comparison at the end also shows that a failed open leaves no new file behind.
    const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());

    for (const char* name :
         {"signature.vproj", "text.vproj", "truncated.vproj", "random.vproj", "missing.vproj"}) {
        CLogCapture log;
        ProjectRef p = CProject::CreateNew(nullptr, false);
        ProjectLoadContext ctx;
        EXPECT_FALSE(p->OpenProject(folder + "/" + name, nullptr, ctx)) << name;
        // A file that is no storage at all fails before the settings are reached, and then the
        // message comes from opening the storage. Either message is enough, but a silent failure
        // is not.
        EXPECT_GT(log.Count("Open project settings: fail") + log.Count("StgOpenStorageEx: '"), 0)
            << name;
        EXPECT_FALSE(ReadProjectFileHeader(folder + "/" + name, nullptr)) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);
}

TEST_F(ProjectSettingsTest, ALibraryThatCannotBeWrittenFailsTheSaveAfterTheScenes) {
    ProjectRef a = NewProject(1);
    Library(*a).failSave = true;
    CLogCapture log;
    const std::string path = PathOf("lib.vproj");
    EXPECT_FALSE(SaveSettings(*a, path));
    EXPECT_EQ(log.Count("Project Library saving fail"), 1);
    {
        CStorageReader r = CStorageReader::OpenFileStorage(path, false);
        // The library is written after the scenes, so "Scene0" is already in the file when the
        // save fails. The contents of a file therefore do not show that its save succeeded; only
        // the return value does.
        EXPECT_FALSE(r.OpenStorage("Scene0").IsFailed());
    }

    Library(*a).failSave = false;
    Library(*a).failOpen = true;
    ASSERT_TRUE(SaveSettings(*a, path));
    // Open reads into a new project with a library of its own, so the flag has to be set on the
    // library this factory makes. Setting it on the saved project's library does not reach the
    // open.
    GetProjectServices().createLibrary = [](CProjectSettings*) {
        auto l = std::make_shared<CFakeLibrary>();
        l->failOpen = true;
        return l;
    };
    CLogCapture openLog;
    Open(path);
    EXPECT_FALSE(m_opened);
    EXPECT_EQ(openLog.Count("Open project library: fail"), 1);
}

TEST_F(ProjectSettingsTest, NewProjectsAreNumberedPastExistingFiles) {
    ProjectRef a = CProject::CreateNew(nullptr, true);
    // The number comes from a process-wide counter, so this expects the counter to stand at 0 when
    // the test begins.
    EXPECT_EQ(a->GetTitle(), "Project 1");
    EXPECT_EQ(a->GetFilePath(), host.projects + "Project 1.vproj");
    // The content is no project, since the existence of the name is what counts. The next number
    // would be 2, that name is taken, and so the second project becomes "Project 3".
    test::WriteFileBytes(host.projects + "Project 2.vproj", "x");
    ProjectRef b = CProject::CreateNew(nullptr, true);
    EXPECT_EQ(b->GetTitle(), "Project 3");
    EXPECT_TRUE(IsGuidShaped(a->GetProjectUID()));
    EXPECT_NE(a->GetProjectUID(), b->GetProjectUID());
}

// Remembered objects of classes this program cannot create are kept and saved back.
TEST_F(ProjectSettingsTest, ObjectDefaultsOfUnknownClassesSurviveASave) {
    // The classes have to be registered before the factory is asked for class 0 below.
    RegisterModelObjectClasses();
    ProjectRef a = NewProject(1);
    ObjectRef known = ObjectRef::Adopt(CreateObjectByClassID(0));
    ASSERT_TRUE(known);
    known->SetTitle("Remembered");
    a->AddObjectDefault(known);
    const std::string first = PathOf("defaults1.vproj");
    ASSERT_TRUE(SaveSettings(*a, first));
    {
        // Give the stored object a class id the factory does not know.
        CStorageReader r = CStorageReader::OpenFileStorage(first, true);
        // The reader, opened for update, lives only in this block, so the changed class id is in
        // place and the file released before it is opened again.
        auto s = r.OpenPropertiesForUpdate(kProjectSettingsFmtid);
        ASSERT_TRUE(s.WriteInt("ObjectSettingsClassID0", 987654));
    }
    ProjectRef b = Open(first);
    ASSERT_TRUE(m_opened);
    // The unknown object does not appear among the usable defaults. It is held apart in
    // m_StoredDefaults, so code that walks GetObjectDefaults never meets it.
    EXPECT_TRUE(b->GetObjectDefaults().empty());
    const std::string second = PathOf("defaults2.vproj");
    ASSERT_TRUE(SaveSettings(*b, second));

    CStorageReader r = CStorageReader::OpenFileStorage(second, false);
    CPropertiesReader s = r.OpenProperties(kProjectSettingsFmtid);
    std::int32_t count = 0, classId = 0;
    EXPECT_TRUE(s.ReadInt("ObjectSettingsCount", &count));
    // The stored count covers kept objects as well as live ones: here 0 live and 1 kept give 1.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(s.ReadInt("ObjectSettingsClassID0", &classId));
    EXPECT_EQ(classId, 987654);
    CStorageReader kept = r.OpenStorage("ObjectSettings0");
    ASSERT_FALSE(kept.IsFailed());
    std::vector<STATSTG> elements;
    kept.GetStorage()->EnumElements(&elements);
    // The class id alone would be of no use, so the object's own sub-storage must have been
    // carried over with content in it.
    EXPECT_FALSE(elements.empty());

    // The known class loads as an object again.
    ProjectRef c = Open(first);
    (void)c;
    // A new project is saved over the first file, which replaces the altered class id, and the
    // remembered object can be created again on reading.
    ProjectRef d = NewProject(0);
    d->AddObjectDefault(known);
    ASSERT_TRUE(SaveSettings(*d, first));
    ProjectRef e = Open(first);
    ASSERT_EQ(e->GetObjectDefaults().size(), 1u);
    EXPECT_EQ(e->GetObjectDefaults()[0]->GetTitle(), "Remembered");
}

// Stands in for a text object whose font is missing. When it does not recover, it puts its font
// and itself back into the context, as entries for a later attempt.
class FontWaiter : public IFontWaitingObject {
public:
    explicit FontWaiter(bool recovers) : m_recovers(recovers) {}
    void RecoverFont(ProjectLoadContext& context) override {
        ++calls;
        if (!m_recovers) {
            context.missingFonts.push_back({42, "Lost Sans"});
            context.waitingTextObjects.push_back(MyMem::TRefPtr<IFontWaitingObject>(this));
        }
    }
    int calls = 0;

private:
    bool m_recovers;
};

TEST_F(ProjectSettingsTest, MissingFontsComeFromTheCacheOfAGuidShapedProjectOnly) {
    ProjectRef a = NewProject(0);
    const std::string path = PathOf("fonts.vproj");
    ASSERT_TRUE(SaveSettings(*a, path));
    const std::string fontFolder = host.data + "FileCache/Fonts/" + a->GetProjectUID() + "/";
    fs::create_directories(fontFolder);
    // Only font 7 has a file in the cache. Font 42 has none, and font 99 is used by the project
    // but is not listed as missing.
    test::WriteFileBytes(fontFolder + "7.font", "font");

    auto waiter = MyMem::TRefPtr<FontWaiter>::Adopt(new FontWaiter(false));
    ProjectLoadContext ctx;
    ctx.fontIds = {7, 42, 99};
    ctx.missingFonts = {{7, "Found Sans"}, {42, "Lost Sans"}};
    ctx.waitingTextObjects.push_back(waiter);
    Open(path, nullptr, ctx);
    ASSERT_TRUE(m_opened);
    // Installing is tried for the missing fonts, in their order, and not for every id in fontIds:
    // 7 and 42 appear, 99 does not. The attempt for 42 is made although its file does not exist.
    EXPECT_EQ(host.installAttempts,
              (std::vector<std::string>{fontFolder + "7.font", fontFolder + "42.font"}));
    // The waiter puts itself back into the waiting list during the call, so a loop that kept going
    // until the list was empty would never end. One open gives each waiting object one attempt.
    EXPECT_EQ(waiter->calls, 1);
    EXPECT_EQ(host.recoveryShown, 1);

    // A UID that is not GUID-shaped builds no path at all.
    {
        CStorageReader r = CStorageReader::OpenFileStorage(path, true);
        auto s = r.OpenPropertiesForUpdate(kProjectSettingsFmtid);
        // Used as a folder name, this UID would lead out of the font cache. The open itself still
        // succeeds; only the font lookup is left out.
        ASSERT_TRUE(s.WriteString("ProjectUID", "../../../etc"));
    }
    host.installAttempts.clear();
    ProjectLoadContext ctx2;
    ctx2.missingFonts = {{7, "Found Sans"}};
    Open(path, nullptr, ctx2);
    EXPECT_TRUE(m_opened);
    EXPECT_TRUE(host.installAttempts.empty());
    // The count is still the 1 from the first open, so the second one showed nothing.
    EXPECT_EQ(host.recoveryShown, 1);
}

} // namespace
} // namespace qc::project::testing

namespace qc::project::testing {
namespace {

// The bytes of one stream of a file, or "<missing>".
std::string StreamBytes(const std::string& path, const std::vector<std::string>& storages,
                        const std::string& stream) {
    CStorageReader r = CStorageReader::OpenFileStorage(path, false);
    // Goes down one storage for each name, each opened from the one before; an empty list reads a
    // stream directly below the root.
    for (const auto& s : storages)
        r = r.OpenStorage(s);
    CStorageStream st = r.OpenStream(stream);
    if (st.IsFailed())
        return "<missing>";
    std::string bytes(std::size_t(st.GetHeldStreamSize()), '\0');
    if (FAILED(st.ReadHeldStreamBytes(bytes.data(), bytes.size())))
        return "<unreadable>";
    return bytes;
}

// Without the scene and library parts, what a file stores for them is written back unchanged.
TEST_F(ProjectSettingsTest, PartsNotReadYetAreKeptAsStored) {
    ProjectRef a = NewProject(2);
    Library(*a).marker = "resources";
    const std::string first = PathOf("parts1.vproj"), second = PathOf("parts2.vproj");
    ProjectSaveContext save;
    save.withProjectData = true;
    ASSERT_TRUE(a->SaveProject(first, save));
    {
        // A nested storage and a version-2 pool as another writer leaves them.
        CStorageReader r = CStorageReader::OpenFileStorage(first, true);
        cfb::IStoragePtr cache;
        ASSERT_EQ(r.GetStorage()->CreateStorage("TransitionsCache", 0x12, &cache), S_OK);
        IStreamPtr s;
        ASSERT_EQ(cache->CreateStream("Blob", 0x12, &s), S_OK);
        s->Write("pool", 4, nullptr);
    }
    // With both factories gone the open cannot build scenes or a library, so it has to hold on to
    // what the file stores for them.
    GetProjectServices().createScene = nullptr;
    GetProjectServices().createLibrary = nullptr;
    ProjectRef b = CProject::CreateNew(nullptr, false);
    ProjectLoadContext ctx;
    ASSERT_TRUE(b->OpenProject(first, nullptr, ctx));
    // The scenes still count as two entries although their content was not interpreted, so their
    // number and order are available for the next save.
    ASSERT_EQ(b->GetScenes().size(), 2u);
    ASSERT_TRUE(b->SaveProject(second, save));

    for (const auto& storage : {"Scene0", "Scene1", "ObjectLibrary"}) {
        // The names are collected in a block of their own, so this reader is closed before
        // StreamBytes opens the same file.
        std::vector<STATSTG> elements;
        {
            CStorageReader r = CStorageReader::OpenFileStorage(first, false);
            CStorageReader child = r.OpenStorage(storage);
            ASSERT_EQ(child.GetStorage()->EnumElements(&elements), S_OK);
        }
        ASSERT_EQ(elements.size(), 1u) << storage;
        const std::string kept = StreamBytes(second, {storage}, elements[0].name);
        // The comparison is made inside EXPECT_TRUE so that a failure does not print the binary
        // content of both streams.
        EXPECT_TRUE(kept == StreamBytes(first, {storage}, elements[0].name)) << storage;
        // Two missing streams would compare as equal above, so the result has to be checked
        // against the placeholder text too.
        EXPECT_NE(kept, "<missing>");
    }
    EXPECT_EQ(StreamBytes(second, {"TransitionsCache"}, "Blob"), "pool");
}

} // namespace
} // namespace qc::project::testing

namespace qc::project::testing {
namespace {

// An older pool layout without the transitions part is written back as it was read.
TEST_F(ProjectSettingsTest, AnOlderTransitionsPoolIsKeptAsStored) {
    const std::string first = PathOf("pool1.vproj"), second = PathOf("pool2.vproj");
    WriteRoot(first,
              [](CPropertiesWriter& s) {
                  const std::int32_t ids[] = {3, 4};
                  s.WriteInt("signature", kProjectSignature);
                  // The older layout keeps its entries as numbered keys in the root section, with
                  // a "TransitionScene" storage for each. The right-hand transitions are left out
                  // on purpose of the check below.
                  s.WriteInt("TransitionsPoolCount", 1);
                  s.WriteIntArray("LeftTransitions0", ids, 2);
                  s.WriteString("NodeUID0", "NODE");
              },
              {"TransitionScene0"});
    ProjectRef p = Open(first);
    ASSERT_TRUE(m_opened);
    // A new project starts with pool version 2, so the 1 shows that the layout was recognised from
    // the file.
    EXPECT_EQ(p->GetPoolVersion(), 1);
    ProjectSaveContext save;
    save.withProjectData = true;
    ASSERT_TRUE(SaveSettings(*p, second, save));

    CStorageReader r = CStorageReader::OpenFileStorage(second, false);
    {
        CPropertiesReader s = r.OpenProperties(kProjectSettingsFmtid);
        std::int32_t count = 0;
        std::vector<std::int32_t> left, right;
        std::string node;
        EXPECT_TRUE(s.ReadInt("TransitionsPoolCount", &count));
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(s.ReadIntArray("LeftTransitions0", &left));
        EXPECT_EQ(left, (std::vector<std::int32_t>{3, 4}));
        // The key was not in the first file and must not appear in the second, not even as an
        // empty array, since the pool is to be written back as it was read.
        EXPECT_FALSE(s.ReadIntArray("RightTransitions0", &right));
        EXPECT_TRUE(s.ReadString("NodeUID0", &node));
        EXPECT_EQ(node, "NODE");
    }
    CStorageReader scene = r.OpenStorage("TransitionScene0");
    ASSERT_FALSE(scene.IsFailed());
    CPropertiesReader kept = scene.OpenProperties(kFakeFmtid);
    std::string title;
    EXPECT_TRUE(kept.ReadString("Title", &title));
    // WriteRoot stored the storage's name as its title, so finding it here shows that the content
    // was copied and not just an empty storage made.
    EXPECT_EQ(title, "TransitionScene0");
}

} // namespace
} // namespace qc::project::testing
