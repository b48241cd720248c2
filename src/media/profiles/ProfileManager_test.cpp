/*
 * Exercises CProfileManager against real list files in per-test install and data folders. The
 * manager reads its lists while it is being constructed, so a test first writes the files and
 * seeds the selection spy, then builds the manager. It next sets m_nGroup directly and picks a
 * type with SelectFormat, because without a group the getters give 0 and the setters do nothing.
 * Results are read back through the public members, captured log lines and the files left on disk.
 * The profile configuration and the class registry are process-wide, so whatever changes them has
 * to put them back.
 */
#include "media/profiles/ProfileManager.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"
#include "media/profiles/ValueTables.h"
#include "media/profiles/WriterChecks.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/MediaKeys.h"

namespace qc::profiles {
namespace {

namespace fs = std::filesystem;

// Counts the saves of the remembered selection.
class SpySelection final : public IProfileSelectionStore {
public:
    // No index or value is checked here. An out-of-range number put into the arrays reaches the
    // manager as it is, which the selection test uses to see the manager clamp 99 and -5.
    std::int32_t GetUsedFormat(std::int32_t g) const override { return format[g]; }
    void SetUsedFormat(std::int32_t g, std::int32_t p) override { format[g] = p; }
    // p is the position of a format in the group's list, not its type number: type 8 of group 15
    // is kept under [15][5].
    std::int32_t GetUsedProfile(std::int32_t g, std::int32_t p) const override {
        return profile[g][p];
    }
    void SetUsedProfile(std::int32_t g, std::int32_t p, std::int32_t i) override {
        profile[g][p] = i;
    }
    std::int32_t GetUsedPirrotProfile(std::int32_t f) const override { return pirrot[f]; }
    void SetUsedPirrotProfile(std::int32_t f, std::int32_t i) override { pirrot[f] = i; }
    // The setters store without counting, so a test can tell a value that was only stored from one
    // that was also saved.
    void SaveRegistrySettings() override { ++saves; }

    // Zero-filled and public, so that a test can seed them before it constructs the manager. Zero
    // also means that selecting position or index 0 on an untouched spy is no change.
    std::int32_t format[kDeviceGroupCount] = {};
    std::int32_t profile[kDeviceGroupCount][kOutputFormatTypeCount] = {};
    std::int32_t pirrot[9] = {};
    int saves = 0;
};

// Both folder strings end in a slash, so tests append relative paths by plain concatenation. Only
// the install folder is created up front; user paths are expected under the data folder, and its
// absence lets tests prove that reading a path creates nothing.
class ProfileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This local reference is gone when SetUp returns. From then on the tests depend on the
        // configuration that SetProfileConfig holds.
        media::Ref<media::IProfileConfig> config;
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        SetProfileConfig(config.Get());
        install = (test::TestRoot() / "install").string() + "/";
        data = (test::TestRoot() / "data").string() + "/";
        fs::create_directories(install);
    }
    // Clears the process-wide configuration so that the next test cannot inherit it. Tests that
    // already set it to null themselves are unaffected by the second call.
    void TearDown() override { SetProfileConfig(nullptr); }

    // The selection store is passed as a bare pointer, so the caller declares it before the
    // manager, which is then destroyed first.
    ProfileManagerOptions Options(IProfileSelectionStore* selection = nullptr) {
        ProfileManagerOptions options;
        options.installFolder = install;
        options.selection = selection;
        return options;
    }

    // A list file of profiles named by the texts.
    static void WriteList(const fs::path& path, std::initializer_list<const char*> names) {
        // The folders have to exist before Save writes into them. A failing ASSERT in this helper
        // ends only the helper, not the test that called it.
        fs::create_directories(path.parent_path());
        media::Ref<media::IProfileSystem> system;
        ASSERT_EQ(media::create(media::CLSID_ProfileSystem, system), S_OK);
        for (const char* name : names) {
            // Each name gets its own bag, without any stream entries: lists written here are told
            // apart by profile name alone.
            auto profile = media::CreatePropertyBag();
            profile->PutInt("ContainerType", 0, -1);
            profile->PutString("ProfileGroup", 0, "Common");
            profile->PutString("ProfileName", 0, name);
            system->AppendProfile(profile.Get());
        }
        ASSERT_EQ(system->Save(path), S_OK);
    }

    // Needs a current group. With m_nGroup at -1 the count is 0 and the result is an empty vector,
    // whatever the manager has loaded.
    static std::vector<std::string> Names(const CProfileManager& m) {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < m.GetProfileCount(); ++i)
            names.push_back(m.GetProfile(i)->GetString("ProfileName", 0, ""));
        return names;
    }

    static std::vector<std::string> PropFiles(const fs::path& folder) {
        std::vector<std::string> files;
        std::error_code error;
        // Through the error code a missing folder gives the end iterator instead of an exception,
        // so a data folder that was never made yields an empty list. Files moved aside are not
        // counted either, since the extension of "x.prop.corrupt-1" is ".corrupt-1".
        for (auto it = fs::recursive_directory_iterator(folder, error);
             it != fs::recursive_directory_iterator(); ++it)
            if (it->path().extension() == ".prop")
                files.push_back(it->path().string());
        return files;
    }

    std::string install;
    std::string data;
};

// Returns an empty reference for a null profile or one without a video entry, so callers can
// assert on the result. Callers that dereference it at once rely on the entry being there.
media::Ref<media::IVideoFormat> VideoOf(media::IPropertyBag* profile) {
    media::Ref<media::IPropertyBag> entry;
    if (!profile || FAILED(profile->GetChild("VideoStreamInfo", 0, 1, entry)))
        return {};
    media::Value v;
    entry->Get(media::keys::AVFormat, 0, v);
    return media::Query<media::IVideoFormat>(v.AsObject());
}

// The audio counterpart of VideoOf, with the same empty result. GIF profiles, for example, have no
// audio entry at all.
media::Ref<media::IAudioFormat> AudioOf(media::IPropertyBag* profile) {
    media::Ref<media::IPropertyBag> entry;
    if (!profile || FAILED(profile->GetChild("AudioStreamInfo", 0, 1, entry)))
        return {};
    media::Value v;
    entry->Get(media::keys::AVFormat, 0, v);
    return media::Query<media::IAudioFormat>(v.AsObject());
}

// ---- Start-up
// ---------------------------------------------------------------------------------------

TEST_F(ProfileManagerTest, StartUpReadsTheFilesThatWin) {
    // The three flags say which files exist before start-up. The factory list comes first with the
    // hardware list appended, a user list replaces both, and one built-in default appears only
    // when none of the three exists; the hardware file alone is enough to suppress it.
    struct Case {
        const char* name;
        bool user, factory, hardware;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"factory and hardware", false, true, true, {"F1", "F2", "F3", "H1", "H2"}},
        {"user file only counts", true, true, true, {"U1"}},
        {"no file at all",
         false,
         false,
         false,
         {"MPEG-4 - 320x240, 24 fps - 600 kbps - AAC 128 kbps"}},
        {"hardware only", false, false, true, {"H1", "H2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the same folders. Without this, U1 of the second case would still win in
        // the third, which expects the default profile.
        fs::remove_all(install);
        fs::remove_all(data);
        fs::create_directories(install);
        if (c.factory)
            WriteList(install + "TessalonProfiles/PC_MP4Profile.prop", {"F1", "F2", "F3"});
        if (c.hardware)
            WriteList(install + "TessalonProfiles/HW_PC_MP4Profile.prop", {"H1", "H2"});
        if (c.user)
            WriteList(data + "Tolvane/Tessalon/Profiles/PC_MP4Profile.prop", {"U1"});
        CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
        EXPECT_EQ(m.IsReady(), 1);
        // With no selection store the position in group 0 is 0, and the first type of that group
        // is 27, the one whose files were written above.
        m.m_nGroup = 0;
        ASSERT_EQ(m.GetOutputFormatType(), 27);
        EXPECT_EQ(Names(m), c.expected);
        // Loading factory lists or making a default must not write a user file, because that file
        // would win over the factory files at every later start.
        if (!c.user) {
            EXPECT_TRUE(PropFiles(data).empty());
        }
    }
}

// Runs start-up twice, first with the profile-system class registered and then without it, to see
// both outcomes in the log and in IsReady.
TEST_F(ProfileManagerTest, StartUpLogsEveryPairAndFailsWithoutTheProfileSystem) {
    {
        test::LogCapture log;
        CProfileManager m("Quillcut", "Profiles", kDefaultDecodeColorSpace, Options());
        int done = 0;
        std::size_t n = 0;
        // The log numbers a group by its place in kOfferedDeviceGroups, not by its group number.
        // Group 15 stands second, so its first format is logged as (1-0).
        for (std::int32_t g : kOfferedDeviceGroups) {
            for (std::size_t i = 0; i < DeviceGroupTable[std::size_t(g)].formats.size(); ++i)
                done += log.Contains("create profile system (" + std::to_string(n) + "-" +
                                     std::to_string(i) + "): done");
            ++n;
        }
        EXPECT_EQ(done, 38);
        EXPECT_TRUE(log.Contains("All profiles loaded: done"));
        // A failed DivX probe is the normal result here, as CVfwCompressor::Open never obtains a
        // handle. The name checked next is what the manager holds in spite of that failure.
        EXPECT_TRUE(log.Contains("init divx: fail"));
        EXPECT_EQ(m.m_strDivXName, "DivX Video Codec");
        EXPECT_EQ(m.m_WMVideoCodecs.size(), 2u);
        EXPECT_EQ(m.m_WMAudioCodecs.size(), 2u);
        EXPECT_EQ(m.m_RMAudioCodecs.size(), 1u);
        EXPECT_EQ(m.m_nGroup, -1);
        EXPECT_EQ(m.GetDefaultColorSpace(), kDefaultDecodeColorSpace);
    }
    // With a null factory the class can no longer be created. Up to the call that registers it
    // again only EXPECT checks are used: an ASSERT would leave the test early, and later tests in
    // the process would find no profile system.
    media::RegisterClass(media::CLSID_ProfileSystem, nullptr);
    {
        test::LogCapture log;
        CProfileManager m("Quillcut", "Profiles", 0, Options());
        EXPECT_EQ(m.IsReady(), 0);
        EXPECT_TRUE(log.Contains(log::Error, "create profile system (0-0): fail"));
        EXPECT_TRUE(log.Contains("All profiles loaded: fail"));
        // Even with a valid group there is no list behind it, so the count is 0 and the profile
        // null rather than a crash.
        m.m_nGroup = 0;
        EXPECT_EQ(m.GetProfileCount(), 0);
        EXPECT_FALSE(m.GetProfile(0));
    }
    media::RegisterClass(media::CLSID_ProfileSystem, media::CreateProfileSystem);
}

// ---- Selection
// --------------------------------------------------------------------------------------

TEST_F(ProfileManagerTest, SelectionFollowsTheGroupAndSavesOnlyChanges) {
    // Seeded before the manager is built, because the constructor copies the remembered selection.
    // The 99 becomes 10, the last position of group 0, and the -5 becomes 0.
    SpySelection spy;
    spy.format[0] = 99;     // clamped
    spy.profile[0][0] = -5; // clamped
    CProfileManager m("Tessalon", "TessalonProfiles", 0, Options(&spy));
    EXPECT_EQ(m.m_nFormatPos[0], 10);
    EXPECT_EQ(m.m_nProfileIndex[0][0], 0);

    // No group: getters 0, setters change nothing.
    m.m_nFormatPos[0] = 0;
    EXPECT_EQ(m.GetOutputFormatType(), 0);
    EXPECT_EQ(m.GetFormatPosition(), 0);
    EXPECT_EQ(m.GetProfileIndex(), 0);
    EXPECT_EQ(m.GetProfileCount(), 0);
    EXPECT_FALSE(m.GetProfile(-1));
    // The group is still -1, which is no valid index into the per-group arrays, so the setters
    // have to return before they store or save.
    m.SetFormatPosition(3);
    m.SetProfileIndex(4);
    m.SelectFormat(16);
    EXPECT_EQ(spy.saves, 0);

    m.m_nGroup = 15; // Web
    m.SetFormatPosition(0);
    // SelectFormat turns a type into its position in the current group's list. Type 5 is not in
    // the list of group 15, so the position stays 0 and nothing is saved.
    m.SelectFormat(5); // not offered
    EXPECT_EQ(m.GetFormatPosition(), 0);
    EXPECT_EQ(spy.saves, 0) << "the stored value again";
    // Type 8 is at position 5 of this group. The position, not the type, goes to the store, and
    // this first real change causes the first save.
    m.SelectFormat(8);
    EXPECT_EQ(m.GetFormatPosition(), 5);
    EXPECT_EQ(m.GetOutputFormatType(), 8);
    EXPECT_EQ(spy.format[15], 5);
    EXPECT_EQ(spy.saves, 1);
    // Index 0 is already current for this pair, so the save count stays at 1. Index 2 below is a
    // change and raises it to 2.
    m.SetProfileIndex(0);
    EXPECT_EQ(spy.saves, 1);
    m.SetProfileIndex(2);
    EXPECT_EQ(spy.profile[15][5], 2);
    EXPECT_EQ(spy.saves, 2);
}

// ---- Groups
// -------------------------------------------------------------------------------------------

TEST_F(ProfileManagerTest, ProfileGroupsKeepCaseAndOrder) {
    CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
    m.m_nGroup = 0;
    // Removes the default profile made at start-up, so that the list holds exactly the five
    // profiles added below.
    m.ClearProfiles();
    const char* groups[] = {"A", "B", "A", "common", "Common"};
    for (int i = 0; i < 5; ++i) {
        auto p = media::CreatePropertyBag();
        p->PutString("ProfileGroup", 0, groups[i]);
        p->PutString("ProfileName", 0, "P" + std::to_string(i));
        m.AddProfile(p.Get());
    }
    // Index 1 is P1, the only profile of group B. BuildProfileGroups has to turn this index into
    // the current item and group pointers.
    m.SetProfileIndex(1);
    m.BuildProfileGroups();
    // Groups appear in the order of their first profile, and names are compared with case. A takes
    // P0 and P2, B takes P1, and "common" and "Common" stay apart with P3 and P4.
    ASSERT_EQ(m.m_ProfileGroups.size(), 4u);
    EXPECT_EQ(m.m_ProfileGroups[0]->name, "A");
    EXPECT_EQ(m.m_ProfileGroups[0]->items.size(), 2u);
    EXPECT_EQ(m.m_ProfileGroups[1]->name, "B");
    EXPECT_EQ(m.m_ProfileGroups[2]->name, "common");
    EXPECT_EQ(m.m_ProfileGroups[3]->name, "Common");
    EXPECT_EQ(m.m_pCurrentProfile->name, "P1");
    EXPECT_EQ(m.m_pCurrentGroup, m.m_ProfileGroups[1].get());

    // Writes the list back group by group: P2 moves up behind P0, which pushes P1 from index 1 to
    // 2. The selection follows the profile, not the old number.
    m.ApplyProfileGroups();
    EXPECT_EQ(Names(m), (std::vector<std::string>{"P0", "P2", "P1", "P3", "P4"}));
    EXPECT_EQ(m.GetProfileIndex(), 2) << "the current profile moved with its group";

    // A whole group selected: its first item.
    m.m_pCurrentProfile = nullptr;
    // The group view still stands after ApplyProfileGroups and can be used again. Group 2 is
    // "common", whose first item P3 is at index 3 of the flattened list.
    m.m_pCurrentGroup = m.m_ProfileGroups[2].get();
    m.ApplyProfileGroups();
    EXPECT_EQ(m.GetProfileIndex(), 3);
}

// ---- Creation
// -----------------------------------------------------------------------------------------

TEST_F(ProfileManagerTest, CreateProfileOverEveryFormatType) {
    CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
    EXPECT_FALSE(m.CreateProfile(nullptr)) << "no current group";
    struct Expect {
        std::int32_t videoCodec; // -1: no video entry
        std::int32_t audioCodec; // -1: no audio entry
    };
    // Type -> (group offering it, codec ids); types no offered group lists use group 4 / 5 / 14.
    std::map<std::int32_t, std::int32_t> groupOf;
    // Covers all groups, not just the offered ones, and try_emplace keeps the lowest group that
    // lists a type. SelectFormat needs such a group, because it ignores types that the current
    // group does not list.
    for (std::int32_t g = 0; g < kDeviceGroupCount; ++g)
        for (std::int32_t t : DeviceGroupTable[std::size_t(g)].formats)
            groupOf.try_emplace(t, g);
    // Keyed by type, with -2 as a further mark beside the -1 of Expect: the formats of type 5 come
    // from the codec lists and are checked on their own.
    const std::map<std::int32_t, Expect> expected = {
        {0, {63, 0x15001}},  {1, {2, 0x15000}},   {2, {1, 0x15000}},   {3, {1, 0x15000}},
        {4, {63, 0x15002}},  {5, {-2, -2}},       {6, {72, 0x15017}},  {7, {22, 0x15001}},
        {8, {63, 0x15002}},  {9, {63, 0x15002}},  {10, {63, 0x15002}}, {11, {5, 0x12000}},
        {12, {5, 0x12000}},  {13, {22, 0x15001}}, {14, {14, 0x15001}}, {15, {111, 0x11013}},
        {16, {28, 0x15002}}, {17, {100, -1}},     {18, {32782, -1}},   {19, {173, 0x15006}},
        {20, {63, 0x15002}}, {21, {63, 0x15002}}, {23, {28, 0x15002}}, {24, {63, 0x15002}},
        {25, {63, 0x15002}}, {26, {28, 0x10000}}, {27, {63, 0x15002}}, {28, {28, 0x15002}},
    };
    for (const auto& [type, e] : expected) {
        SCOPED_TRACE("type " + std::to_string(type));
        // Checked first because groupOf[type] would insert group 0 for a type it does not know,
        // and the wrong group would be used silently.
        ASSERT_TRUE(groupOf.count(type));
        m.m_nGroup = groupOf[type];
        m.SelectFormat(type);
        ASSERT_EQ(m.GetOutputFormatType(), type);
        auto p = m.CreateProfile(nullptr);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetInt("ContainerType", 0, 0), -1);
        EXPECT_EQ(p->GetString("ProfileGroup", 0, ""), "Common");
        EXPECT_TRUE(p->Exists("ProfileComment"));
        // The default "x" tells an empty comment from an absent one: the key has to be present
        // with an empty string.
        EXPECT_EQ(p->GetString("ProfileComment", 0, "x"), "");
        auto video = VideoOf(p.Get());
        auto audio = AudioOf(p.Get());
        if (e.videoCodec == -2) { // WMV: copies of the codec lists' first entries
            ASSERT_TRUE(video);
            EXPECT_EQ(video->GetInfo().bitrate, 600000);
            EXPECT_EQ(video->GetInfo().fccHandler, m.m_WMVideoCodecs[0].fourCC);
            // The pointers must differ: a profile sharing the list's object would pass its edits
            // on to the codec list and so to later WMV defaults.
            EXPECT_NE(video.Get(), m.m_WMVideoCodecs[0].format.Get());
            ASSERT_TRUE(audio);
            EXPECT_EQ(audio->GetInfo().codecTag, 0x160u);
            EXPECT_NE(audio.Get(), m.m_WMAudioCodecs[0].formats[0].format.Get());
            continue;
        }
        ASSERT_TRUE(video);
        EXPECT_EQ(video->GetInfo().codecId, e.videoCodec);
        if (e.audioCodec < 0) {
            // For types without sound the whole entry must be missing, not just its format.
            EXPECT_FALSE(p->Exists("AudioStreamInfo"));
        } else {
            ASSERT_TRUE(audio);
            EXPECT_EQ(audio->GetInfo().codecId, e.audioCodec);
        }
    }

    // The name and description say what the profile writes: the WMV default holds WMV 7 and
    // WMA 1 at 22,050 Hz mono, not the "Uncompressed ... PCM 8000 Hz" the type's name promises.
    struct Named {
        std::int32_t group, type;
        const char *name, *description;
    };
    // clang-format off
    const Named named[] = {
        {1, 1, "MPEG-2 - 720x480, 29.97 fps - 6200 kbps - MP2 224 kbps",
               "720x480, 29.97 fps, 6200 kbps; MP2 224 kbps, 48000 Hz, Stereo"},
        {0, 5, "WMV 7 - 352x288, 25 fps - 600 kbps - WMA 1 32 kbps",
               "352x288, 25 fps, 600 kbps; WMA 1 32 kbps, 22050 Hz, Mono"},
        {15, 17, "GIF - 320x240, 24 fps - no audio", "320x240, 24 fps; No audio"},
    };
    // clang-format on
    for (const Named& n : named) {
        // The texts follow the formats in the profile: a rate of 30000/1001 is shown as 29.97,
        // 6,200,000 bits per second as 6200 kbps, and a missing audio entry as "no audio" in the
        // name and "No audio" in the description.
        m.m_nGroup = n.group;
        m.SelectFormat(n.type);
        auto p = m.CreateProfile(nullptr);
        EXPECT_EQ(p->GetString("ProfileName", 0, ""), n.name);
        EXPECT_EQ(p->GetString("ProfileDescription", 0, ""), n.description);
    }

    // The editor's export manager leaves the frame of its defaults open, and says so.
    ProfileManagerOptions open = Options();
    open.openFrameDefaults = true;
    CProfileManager exporting("Quillcut", "Profiles", 0, open);
    exporting.m_nGroup = 0;
    auto original = exporting.CreateProfile(nullptr);
    EXPECT_EQ(original->GetString("ProfileName", 0, ""),
              "MPEG-4 - original size - 600 kbps - AAC 128 kbps");
    EXPECT_EQ(original->GetString("ProfileDescription", 0, ""),
              "Original size and rate, 600 kbps; AAC 128 kbps, 44100 Hz, Stereo");
    // Zero in width, height and rate is how a format says that the frame is left open, while the
    // bit rate is still set.
    const media::VideoFormatInfo left = VideoOf(original.Get())->GetInfo();
    EXPECT_EQ(left.width, 0);
    EXPECT_EQ(left.height, 0);
    EXPECT_EQ(left.frameRate, 0);

    // DVD: the figures of its name.
    m.m_nGroup = 1;
    m.SelectFormat(1);
    auto dvd = m.CreateProfile(nullptr);
    const media::VideoFormatInfo v = VideoOf(dvd.Get())->GetInfo();
    EXPECT_EQ(v.width, 720);
    EXPECT_EQ(v.height, 480);
    // The rate has to be the exact fraction, about 29.97003; a stored 29.97 would fail this
    // comparison.
    EXPECT_DOUBLE_EQ(v.frameRate, 30000.0 / 1001);
    EXPECT_EQ(v.bitrate, 6200000);
    EXPECT_EQ(AudioOf(dvd.Get())->GetInfo().sampleRate, 48000);

    // An empty group name is kept as it is.
    const std::string empty;
    // A null pointer and an empty string mean different things here: null writes "Common", the
    // empty name is stored as given.
    EXPECT_EQ(m.CreateProfile(&empty)->GetString("ProfileGroup", 0, "x"), "");

    // No profile configuration: no stream entries, an error line for the audio side.
    SetProfileConfig(nullptr);
    test::LogCapture log;
    // The bag is still returned, only without streams. One log line in total means that the video
    // side gives up silently and only the audio side reports.
    auto bare = m.CreateProfile(nullptr);
    EXPECT_FALSE(bare->Exists("VideoStreamInfo"));
    EXPECT_FALSE(bare->Exists("AudioStreamInfo"));
    EXPECT_EQ(log.Count("pProfileConfig not inited"), 1);
}

// ---- Files
// ----------------------------------------------------------------------------------------------

TEST_F(ProfileManagerTest, ProfileFilePathsPerProduct) {
    // The user path takes the product name and a fixed "Profiles" folder, while the factory path
    // takes the folder name given to the constructor. For Ormbrel that is "Ormbrel/Profiles/"
    // against "OrmbrelProfiles/".
    struct Case {
        const char* product;
        const char* folder;
        const char* user;
        const char* factory;
    };
    const Case cases[] = {
        {"Quillcut", "Profiles", "Tolvane/Quillcut/Profiles/PC_MP4Profile.prop",
         "Profiles/PC_MP4Profile.prop"},
        {"Tessalon", "TessalonProfiles", "Tolvane/Tessalon/Profiles/PC_MP4Profile.prop",
         "TessalonProfiles/PC_MP4Profile.prop"},
        {"Ormbrel", "OrmbrelProfiles", "Tolvane/Ormbrel/Profiles/PC_MP4Profile.prop",
         "OrmbrelProfiles/PC_MP4Profile.prop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        CProfileManager m(c.product, c.folder, 0, Options());
        EXPECT_TRUE(m.GetUserProfilePath(false).empty());
        m.m_nGroup = 0;
        EXPECT_EQ(m.GetUserProfilePath(false), data + c.user);
        EXPECT_EQ(m.GetFactoryProfilePath(false), install + c.factory);
        EXPECT_EQ(m.GetFactoryProfilePath(true),
                  install + std::string(c.folder) + "/HW_PC_MP4Profile.prop");
        // Neither constructing the manager nor asking for a path with createFolders false may
        // leave a folder behind.
        EXPECT_FALSE(fs::exists(data + "Tolvane"));
    }

    // Saving makes the folders; restoring defaults deletes only the current pair's file.
    CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
    // Each SaveProfiles call writes the file of the current pair only, hence the change of type
    // between the two calls. After the restore the MKV list holds its one default again, as no
    // factory file exists.
    m.m_nGroup = 0;
    m.SaveProfiles();
    m.SelectFormat(16);
    m.SaveProfiles();
    EXPECT_TRUE(fs::exists(data + "Tolvane/Tessalon/Profiles/PC_MP4Profile.prop"));
    EXPECT_TRUE(fs::exists(data + "Tolvane/Tessalon/Profiles/PC_MKVProfile.prop"));
    m.RestoreDefaultProfiles();
    EXPECT_FALSE(fs::exists(data + "Tolvane/Tessalon/Profiles/PC_MKVProfile.prop"));
    EXPECT_TRUE(fs::exists(data + "Tolvane/Tessalon/Profiles/PC_MP4Profile.prop"));
    EXPECT_EQ(m.GetProfileCount(), 1);
}

// The data home is pointed below a folder with mode 0555, where nothing can be created, so the
// manager has to turn to the install folder. Root ignores such mode bits, which is why the manager
// runs unprivileged.
TEST_F(ProfileManagerTest, FallbackFolderWhenTheDataFolderCannotBeMade) {
    const fs::path locked = test::TestRoot() / "locked";
    fs::create_directories(locked);
    ::chmod(locked.c_str(), 0555);
    ::setenv("XDG_DATA_HOME", (locked / "data").c_str(), 1);
    // The unprivileged user must be able to pass through the test root and write into the install
    // folder, otherwise the fallback itself would fail too.
    fs::permissions(test::TestRoot(), fs::perms::all, fs::perm_options::add);
    fs::permissions(install, fs::perms::all, fs::perm_options::add);
    // The outcome is carried by the return value: 0 for success, 1 for a wrong path, 2 when saving
    // left no file.
    const int result = test::RunUnprivileged([&] {
        CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
        m.m_nGroup = 0;
        if (m.GetUserProfilePath(false) != install + "Profiles/Changed/PC_MP4Profile.prop")
            return 1;
        m.SaveProfiles();
        return fs::exists(install + "Profiles/Changed/PC_MP4Profile.prop") ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

// Contrasts two failures of a user file: contents that cannot be parsed get the file moved aside,
// whereas a file that cannot be opened is left alone.
TEST_F(ProfileManagerTest, DamagedUserFileIsMovedAsideUnreadableOneIsLeft) {
    const std::string mp4 = data + "Tolvane/Tessalon/Profiles/PC_MP4Profile.prop";
    const std::string mkv = data + "Tolvane/Tessalon/Profiles/PC_MKVProfile.prop";
    fs::create_directories(fs::path(mp4).parent_path());
    test::WriteFileBytes(mp4, "<ProfileList><bag n=\"Profile\">"); // truncated
    WriteList(mkv, {"Mine"});
    WriteList(install + "TessalonProfiles/PC_MP4Profile.prop", {"F1"});
    fs::create_directories(install + "TessalonProfiles/PC_AVIProfile.prop"); // not a file
    {
        // The capture has to start before the manager, since the damaged file is met and logged
        // during construction.
        test::LogCapture log;
        CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
        m.m_nGroup = 0;
        // Once the damaged user file is out of the way the factory list is read, just as if no
        // user file had existed.
        EXPECT_EQ(Names(m), std::vector<std::string>{"F1"});
        m.SelectFormat(0);
        EXPECT_EQ(m.GetProfileCount(), 1) << "a factory path that is a folder: the default";
        m.SelectFormat(27);
        EXPECT_FALSE(fs::exists(mp4));
        bool aside = false;
        // The new name ends in a time, so the test looks for the prefix instead of a fixed name.
        for (const auto& entry : fs::directory_iterator(fs::path(mp4).parent_path()))
            aside |= entry.path().filename().string().starts_with("PC_MP4Profile.prop.corrupt-");
        EXPECT_TRUE(aside);
        EXPECT_TRUE(log.ContainsPrefix("Damaged profile file"));
    }
    // A user file that cannot be read is treated as absent and stays where it is.
    for (fs::path folder = fs::path(mkv).parent_path(); folder != test::TestRoot();
         folder = folder.parent_path())
        fs::permissions(folder, fs::perms::all, fs::perm_options::add);
    ::chmod(mkv.c_str(), 0);
    // The folders above were opened to everyone, so the read fails only because of the file's own
    // mode 0. The process could also rename the file, so finding it in place shows that the
    // manager chose to leave it.
    const int result = test::RunUnprivileged([&] {
        CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
        m.m_nGroup = 0;
        m.SelectFormat(16);
        if (m.GetProfileCount() != 1)
            return 10 + m.GetProfileCount();
        return fs::exists(mkv) ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

// ---- Source files and output paths
// ----------------------------------------------------------------

CFileDesc* Source(CProfileManager& m, const std::string& output) {
    // AddFile takes over the reference returned here, so the tests do not release it.
    CFileDesc* file = nullptr;
    CreateFileDesc(&file, &m);
    file->m_pDstFileDesc = std::make_unique<CDstFileDesc>(&m, false);
    file->m_DefaultOutputFileName = output;
    // Keeps the last slash: "/x/a.avi" gives "/x/". For a path without a slash, rfind gives npos,
    // adding 1 wraps to 0, and the folder is empty.
    file->m_OutputFolder = output.substr(0, output.rfind('/') + 1);
    return file;
}

// In the path calls, -1 stands for the current output, which is the joined file or, with separate
// outputs, the selected source; -2 stands for the selected source's own path.
TEST_F(ProfileManagerTest, OutputPathsOfJoinedAndSeparateOutputs) {
    CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
    m.m_nGroup = 0;
    m.SelectFormat(0); // AVI
    EXPECT_EQ(m.GetOutputPath(-1), "") << "no source";
    m.AddFile(Source(m, "/x/a.avi"));
    m.AddFile(Source(m, "/x/b.avi"));
    // Each added source also becomes a source of the joined file, which exists beside m_Files and
    // is not counted there.
    EXPECT_EQ(m.m_pJoinedFile->m_pDstFileDesc->GetSources().size(), 2u);
    EXPECT_EQ(m.GetOutputPath(-1), "/x/a.avi") << "empty joined path: the first source's";

    m.SetOutputPath(-1, "/out/movie.avi");
    EXPECT_EQ(m.m_Files[0]->m_DefaultOutputFileName, "/x/a.avi") << "no source selected";
    // With two sources, index 2 is out of range, so both selection pointers are cleared instead of
    // keeping the last choice.
    m.SelectFile(2);
    EXPECT_FALSE(m.m_pSelectedFile);
    EXPECT_FALSE(m.m_pSelectedOutput);
    m.SelectFile(0);
    EXPECT_EQ(m.m_pSelectedOutput, m.m_pJoinedFile);
    // The joined file takes the whole path. The sources take only its folder and keep their own
    // names, so b.avi becomes /out/b.avi and cannot collide with movie.avi or a.avi.
    m.SetOutputPath(-1, "/out/movie.avi");
    EXPECT_EQ(m.m_Files[0]->m_DefaultOutputFileName, "/out/a.avi");
    EXPECT_EQ(m.m_Files[1]->m_DefaultOutputFileName, "/out/b.avi");
    EXPECT_EQ(m.m_Files[1]->m_OutputFolder, "/out/");
    EXPECT_EQ(m.m_pJoinedFile->m_DefaultOutputFileName, "/out/movie.avi");
    EXPECT_EQ(m.m_pJoinedFile->m_OutputFolder, "/out/");
    m.SelectFormat(27);
    // The extension is adapted when the path is read: the stored value remains /out/movie.avi, as
    // a later check shows, while type 27 makes it .mp4.
    EXPECT_EQ(m.GetOutputPath(-1), "/out/movie.mp4");
    EXPECT_EQ(m.GetOutputPath(-2), "/out/a.mp4") << "-2: the selected source's own";

    // The second source also moves to the new folder, again under its own name b and not the x of
    // the given path.
    m.SetOutputPath(-2, "/other/x.mp4");
    EXPECT_EQ(m.m_Files[1]->m_DefaultOutputFileName, "/other/b.mp4");
    EXPECT_EQ(m.m_pJoinedFile->m_DefaultOutputFileName, "/out/movie.avi") << "-2 keeps it";

    // Separate outputs.
    m.SetSeparateOutputs(true);
    // SetSeparateOutputs only sets a flag. SelectFile has to run after it for m_pSelectedOutput to
    // change from the joined file to the source.
    m.SelectFile(1);
    EXPECT_EQ(m.m_pSelectedOutput, m.m_Files[1]);
    m.SetOutputPath(-1, "/sep/b2.mkv");
    EXPECT_EQ(m.m_Files[1]->m_DefaultOutputFileName, "/sep/b2.mkv");
    EXPECT_EQ(m.m_Files[1]->m_OutputFolder, "/sep/");
    EXPECT_EQ(m.GetOutputPath(-1), "/sep/b2.mp4");
    m.SetSeparateOutputs(false);

    // DVD: a folder.
    m.m_nGroup = 1;
    m.SelectFormat(1);
    // DVD output is a folder, so the path is given a closing slash, and an extension left from
    // another format is dropped first: both /out/Movie and /out/Movie.avi read as /out/Movie/.
    m.m_pJoinedFile->m_DefaultOutputFileName = "/out/Movie";
    EXPECT_EQ(m.GetOutputPath(-1), "/out/Movie/");
    m.m_pJoinedFile->m_DefaultOutputFileName = "/out/Movie.avi";
    EXPECT_EQ(m.GetOutputPath(-1), "/out/Movie/");
    m.m_nGroup = 0;

    m.RemoveFile(1);
    EXPECT_EQ(m.m_pJoinedFile->m_pDstFileDesc->GetSources().size(), 1u);
    EXPECT_FALSE(m.m_pJoinedFile->m_DefaultOutputFileName.empty());
    // Removing the last source empties the joined path and folder as well, so sources added later
    // start from their own paths. The removal before it left them in place.
    m.RemoveFile(0);
    EXPECT_TRUE(m.m_pJoinedFile->m_DefaultOutputFileName.empty());
    EXPECT_TRUE(m.m_pJoinedFile->m_OutputFolder.empty());
    EXPECT_TRUE(m.m_pJoinedFile->m_pDstFileDesc->GetSources().empty());

    for (int i = 0; i < 10000; ++i)
        m.AddFile(Source(m, "/x/f" + std::to_string(i) + ".avi"));
    // A source must be selected before SetOutputPath reaches the sources. The last of the 10,000
    // then shows that the whole list was moved: /x/f9999.avi becomes /many/f9999.mp4.
    m.SelectFile(9999);
    m.SetOutputPath(-1, "/many/out.mp4");
    EXPECT_EQ(m.m_Files[9999]->m_DefaultOutputFileName, "/many/f9999.mp4");
    // This bare pointer belongs to the joined file's output description and is used after both
    // CloseAllFiles calls, so closing the sources must not replace that description.
    CProfileFileDesc* applied = m.m_pJoinedFile->m_pDstFileDesc->GetProfileDesc();
    ASSERT_TRUE(applied);
    m.CloseAllFiles(false);
    EXPECT_EQ(m.GetFileCount(), 0);
    EXPECT_EQ(m.m_nSelectedFile, -1);
    EXPECT_TRUE(applied->m_MediaInfo.VideoStreams.empty()) << "nothing re-applied";
    // The list is already empty, so the one video stream can only come from re-applying the
    // current profile, which works without any source.
    m.CloseAllFiles(true);
    EXPECT_EQ(applied->m_MediaInfo.VideoStreams.size(), 1u) << "the profile applied";
}

// ---- Look-ups
// -------------------------------------------------------------------------------------

TEST_F(ProfileManagerTest, TableLookUps) {
    CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
    // The look-ups depend on the current group and type, so each block switches both and confirms
    // that the type was really selected.
    auto at = [&](std::int32_t group, std::int32_t type) {
        m.m_nGroup = group;
        m.SelectFormat(type);
        EXPECT_EQ(m.GetOutputFormatType(), type);
    };
    at(0, 27);
    EXPECT_EQ(m.GetVideoCodecIndex(63, 0), 6);
    at(0, 0);
    // Codec 63 has several rows in the codec table, and the current type decides which one is
    // meant: 6 for type 27, but 16 for type 0.
    EXPECT_EQ(m.GetVideoCodecIndex(63, 0), 16);
    at(4, 14);
    EXPECT_EQ(m.GetVideoCodecIndex(14, media::MakeFourCC("565 ")), 27);
    // Codec 14 needs its FourCC as well. Without it no row matches, and the result 0 is also what
    // the other look-ups here give for a value they do not know.
    EXPECT_EQ(m.GetVideoCodecIndex(14, 0), 0);
    EXPECT_EQ(m.GetFramerateIndex(29.97), 15);
    // The rate is not rounded to the nearest entry: 29.9 is only 0.07 away from 29.97 and still
    // finds nothing.
    EXPECT_EQ(m.GetFramerateIndex(29.9), 0);
    // Both values are 128 whole kilobits, so the remainder of up to 999 bits does not matter.
    for (std::int64_t b : {128000, 128999})
        EXPECT_EQ(m.GetAudioBitrateIndex(b), 9);
    EXPECT_EQ(m.GetAudioCodecIndex(0x15002), 3);
    EXPECT_EQ(m.GetFrequencyIndex(12000), 12);
    EXPECT_EQ(m.GetChannelsIndex(2), 2);
    EXPECT_EQ(m.GetChannelsIndex(6), 0);

    // Aspect of a profile's video format.
    auto profile = media::CreatePropertyBag();
    EXPECT_EQ(m.GetAspectIndex(profile.Get()), 0) << "no video stream";
    m.SetAspect(profile.Get(), 3); // no effect, no crash
    auto bare = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> empty;
    bare->AddChild("VideoStreamInfo", -1, media::kChildElement, empty);
    EXPECT_EQ(m.GetAspectIndex(bare.Get()), 0) << "a stream entry without a format";
    media::VideoFormatInfo info;
    info.aspectX = 16;
    info.aspectY = 10;
    auto video = media::CreateVideoFormat(info);
    media::Ref<media::IPropertyBag> entry;
    profile->AddChild("VideoStreamInfo", -1, media::kChildElement, entry);
    entry->Put(media::keys::AVFormat, 0, media::Value(video));
    EXPECT_EQ(m.GetAspectIndex(profile.Get()), 2);
    m.SetAspect(profile.Get(), 1);
    EXPECT_EQ(m.GetAspectIndex(profile.Get()), 2) << "index 1 leaves it";
    m.SetAspect(profile.Get(), 3);
    EXPECT_EQ(m.GetAspectIndex(profile.Get()), 3);
    // Index 2 writes 320 by 240 as it stands, not reduced to 4:3. Reading it through the original
    // reference shows that SetAspect changes the very format object the profile holds.
    m.SetAspect(profile.Get(), 2);
    EXPECT_EQ(media::Query<media::IVideoFormat>(video)->GetInfo().aspectX, 320);
    EXPECT_EQ(media::Query<media::IVideoFormat>(video)->GetInfo().aspectY, 240);

    // Group -1 of FindLimitationEntry is the current group.
    at(7, 1);
    const FormatLimitations limits = m.GetFormatLimitations();
    ASSERT_TRUE(limits.VideoCodecLimitations);
    // Compares row pointers, so -1 must lead to the same table row as the explicit group 7, not
    // merely to an equal one.
    EXPECT_EQ(m.FindLimitationEntry(-1, limits.VideoCodecLimitations),
              FindLimitationEntry(7, limits.VideoCodecLimitations));
}

TEST_F(ProfileManagerTest, VideoInterfacesAndBitrateModes) {
    // Defaults by type.
    auto mp4 = CreateVideoInterface(8, 6);
    // The starting values depend on the type as well as the codec row: row 7 begins at H.264 level
    // 13 for type 27 but at level 0 for type 20 below.
    ASSERT_TRUE(mp4);
    EXPECT_EQ(media::Query<media::IXviDSettings>(mp4)->GetXviD().profileLevel, 3);
    auto h264 = CreateVideoInterface(27, 7);
    EXPECT_EQ(media::Query<media::IH264Settings>(h264)->GetH264().level, 13);
    EXPECT_EQ(media::Query<media::IH264Settings>(h264)->GetH264().bufferSize, 472000);
    auto mobile = CreateVideoInterface(11, 3)->GetInfo();
    EXPECT_EQ(mobile.width, 176);
    EXPECT_EQ(mobile.bitrate, 200000);
    EXPECT_EQ(CreateVideoInterface(14, 27)->GetInfo().fccHandler, media::MakeFourCC("565 "));
    EXPECT_EQ(CreateVideoInterface(17, 31)->GetInfo().bitrate, 1228800);
    EXPECT_EQ(media::Query<media::IH264Settings>(CreateVideoInterface(20, 7))->GetH264().level, 0);
    {
        test::LogCapture log;
        EXPECT_FALSE(CreateVideoInterface(5, 6));
        EXPECT_TRUE(log.Entries().size() == 1 && log.Entries()[0].level == log::Error);
    }
    EXPECT_FALSE(CreateVideoInterface(29, 6));

    // Rate control.
    std::int64_t max = 0, size = -1;
    // Mode 3 together with a size makes this a target-size format, so the result is 1. The size
    // starts at -1 to show that the function really writes it.
    auto xvid = CreateVideoInterface(0, 16);
    media::VideoFormatInfo info = xvid->GetInfo();
    info.encoderMode = 3;
    info.targetSizeKiB = 700;
    xvid->SetInfo(info);
    EXPECT_EQ(GetVideoBitrateMode(xvid.Get(), &max, &size), 1);
    // A ceiling of 0 here means unrestricted, whereas a format with neither an XviD profile nor an
    // H.264 level gives INT64_MAX. A caller has to accept both.
    EXPECT_EQ(max, 0) << "XviD code 0 is the unrestricted row";
    EXPECT_EQ(size, 700);
    auto h = media::Query<media::IH264Settings>(h264);
    media::H264Settings s = h->GetH264();
    // Level 41 has a ceiling of 32,000 kilobits, returned as 32,000,000 bits per second. The
    // default format is in average-bit-rate mode, hence the result 0.
    s.level = 41;
    h->SetH264(s);
    EXPECT_EQ(GetVideoBitrateMode(h264.Get(), &max, &size), 0);
    EXPECT_EQ(max, 32000000);
    auto plain = media::Query<media::IVideoFormat>(media::CreateVideoFormat());
    EXPECT_EQ(GetVideoBitrateMode(plain.Get(), &max, &size), 2);
    EXPECT_EQ(max, std::numeric_limits<std::int64_t>::max());

    SetProfileConfig(nullptr);
    test::LogCapture log;
    // Without a configuration the result is null and nothing is logged, unlike type 5, which logs
    // an error.
    EXPECT_FALSE(CreateVideoInterface(8, 6));
    EXPECT_TRUE(log.Entries().empty());
}

} // namespace
} // namespace qc::profiles

namespace qc::profiles {
namespace {

// A stored profile that asks for what this build cannot write is fitted when it is loaded: MXF's
// PCM moves to 48 kHz, the mobile 3GP's AMR (no encoder here) gives way to the format's AAC; RM,
// whose video codecs have no encoder here, stays as it is and its format reads as unwritable.
TEST_F(ProfileManagerTest, LoadedProfilesAskOnlyForWhatTheWriterCanWrite) {
    // A fittedRate of -1 means that the rate is not checked. The last two rows expect no change
    // for opposite reasons: MP4 can be written as stored, RM cannot be written at all.
    struct Case {
        const char* file;
        std::int32_t group, type, videoCodec, audioCodec, sampleRate;
        std::int32_t fittedCodec, fittedRate; // the audio after loading
        bool changed;
    } cases[] = {
        {"PC_MXFProfile.prop", 0, 26, 28, 0x10000, 44100, 0x10000, 48000, true},
        {"MD_3GPProfile.prop", 5, 11, 5, 0x12000, 8000, 0x15002, -1, true},
        {"PC_MP4Profile.prop", 0, 27, 28, 0x15002, 44100, 0x15002, 44100, false},
        {"PC_RMProfile.prop", 0, 6, 72, 0x13000, 8000, 0x13000, 8000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Drops the previous case's file, which would otherwise be loaded and fitted again by the
        // next manager.
        fs::remove_all(data);
        media::VideoFormatInfo v;
        v.codecId = c.videoCodec;
        v.width = 176;
        v.height = 144;
        v.frameRate = c.type == 26 ? 24 : 15;
        media::AudioFormatInfo a;
        a.codecId = c.audioCodec;
        a.sampleRate = c.sampleRate;
        a.channels = 1;
        a.channelMask = 4;
        auto profile = media::CreatePropertyBag();
        profile->PutInt("ContainerType", 0, -1);
        profile->PutString("ProfileGroup", 0, "Common");
        profile->PutString("ProfileName", 0, "stored");
        media::Ref<media::IPropertyBag> entry;
        profile->AddChild("VideoStreamInfo", -1, media::kChildElement, entry);
        entry->Put(media::keys::AVFormat, 0, media::Value(media::CreateVideoFormat(v)));
        // The same reference is reused: AddChild points it at the new audio entry, while the video
        // entry stays with the profile.
        profile->AddChild("AudioStreamInfo", -1, media::kChildElement, entry);
        entry->Put(media::keys::AVFormat, 0, media::Value(media::CreateAudioFormat(a)));
        const fs::path path = data + "Tolvane/Tessalon/Profiles/" + c.file;
        fs::create_directories(path.parent_path());
        media::Ref<media::IProfileSystem> system;
        ASSERT_EQ(media::create(media::CLSID_ProfileSystem, system), S_OK);
        system->AppendProfile(profile.Get());
        ASSERT_EQ(system->Save(path), S_OK);

        CProfileManager m("Tessalon", "TessalonProfiles", 0, Options());
        m.m_nGroup = c.group;
        m.SelectFormat(c.type);
        ASSERT_EQ(m.GetOutputFormatType(), c.type);
        // The constructor has already loaded and fitted this file along with the other lists, so
        // its sentences are discarded first. RestoreProfiles then reads the file again; it still
        // holds the original request, because fitting changes only the loaded profile, and so the
        // change is reported anew for this pair alone.
        m.TakeWriterChanges(); // of the lists made at start-up
        m.RestoreProfiles();
        auto audio = AudioOf(m.GetProfile(0).Get());
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->GetInfo().codecId, c.fittedCodec);
        if (c.fittedRate > 0) {
            EXPECT_EQ(audio->GetInfo().sampleRate, c.fittedRate);
        }
        const std::vector<std::string> changes = m.TakeWriterChanges();
        EXPECT_EQ(!changes.empty(), c.changed) << (changes.empty() ? "" : changes[0]);
        EXPECT_TRUE(m.TakeWriterChanges().empty()) << "each change is taken once";
        std::string reason;
        EXPECT_EQ(FormatHasWriter(c.type, &reason), c.type != 6) << reason;
    }
}

} // namespace
} // namespace qc::profiles
