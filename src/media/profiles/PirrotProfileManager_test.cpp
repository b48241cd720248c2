/*
 * Checks the recorder's profile manager against real profile files under a test root, with an
 * install folder for factory lists and a data folder for user lists. Most checks build a manager,
 * select a format and compare the list, the profile contents or the files on disk. Some tests
 * change the process-wide XDG_DATA_HOME or the media class registry, and they set these back at
 * the end for the tests that follow.
 */
#include "media/profiles/PirrotProfileManager.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/writer/MediaFileRoles.h"

namespace qc::profiles {
namespace {

namespace fs = std::filesystem;

class PirrotProfileManagerTest : public ::testing::Test {
protected:
    // Both paths end in a slash so that tests can append relative names directly. Only the factory
    // folder is created; the data folder is left to the code under test.
    void SetUp() override {
        install = (test::TestRoot() / "install").string() + "/";
        data = (test::TestRoot() / "data").string() + "/";
        fs::create_directories(install + "PirrotProfiles");
    }
    // saveRestoredDefaults keeps its initial value here, under which a generated default is
    // written at once; the AMR check relies on that.
    ProfileManagerOptions Options() {
        ProfileManagerOptions options;
        options.installFolder = install;
        return options;
    }
    // Writes the file through a profile system, so it has the form that Load expects. A failed
    // ASSERT leaves only this helper, not the calling test.
    static void WriteList(const fs::path& path, std::initializer_list<const char*> names) {
        fs::create_directories(path.parent_path());
        media::Ref<media::IProfileSystem> system;
        ASSERT_EQ(media::create(media::CLSID_ProfileSystem, system), S_OK);
        for (const char* name : names) {
            auto profile = media::CreatePropertyBag();
            profile->PutString("ProfileName", 0, name);
            system->AppendProfile(profile.Get());
        }
        ASSERT_EQ(system->Save(path), S_OK);
    }
    static std::string NameAt(const CPirrotProfileManager& m, std::int32_t i) {
        auto p = m.GetProfile(i);
        return p ? p->GetString("ProfileName", 0, "") : "<none>";
    }
    std::string install;
    std::string data;
};

// Follows the path CreateDefaultProfile lays down: the AudioStreamInfo child, then the AVFormat
// object in it. Missing pieces give an empty info, so a comparison fails instead of crashing. kind
// is left unchanged if the child itself is absent.
media::AudioFormatInfo AudioOf(media::IPropertyBag* profile, std::int32_t* kind = nullptr) {
    media::Ref<media::IPropertyBag> entry;
    if (!profile || FAILED(profile->GetChild("AudioStreamInfo", 0, 1, entry)))
        return {};
    media::Value v;
    entry->Get(media::keys::AVFormat, 0, v);
    auto format = media::Query<media::IAudioFormat>(v.AsObject());
    if (kind)
        *kind = format ? format->GetKind() : 0;
    return format ? format->GetInfo() : media::AudioFormatInfo{};
}

TEST_F(PirrotProfileManagerTest, FactoryFilesDefaultsAndLogOrder) {
    // AMR is left out on purpose, so that one format has neither a user nor a factory file.
    for (const auto& row : RecorderFormatTable)
        if (std::string(row.profileFile) != "AMRProfiles.prop")
            WriteList(install + "PirrotProfiles/" + row.profileFile, {"factory"});
    // Two names against the factory's one, so the count alone shows which file was loaded.
    WriteList(data + "Tolvane/Pirrot/MP3Profiles.prop", {"mine", "mine 2"});
    // Must exist before the manager, because the messages checked below are logged in its
    // constructor.
    test::LogCapture log;
    CPirrotProfileManager m("Pirrot", "PirrotProfiles", Options());
    EXPECT_EQ(m.IsReady(), 1);
    EXPECT_EQ(m.GetFormat(), -1);
    EXPECT_EQ(m.GetProfileCount(), 0);
    EXPECT_FALSE(m.GetProfile(0));
    // Positions, not format ids: WAV (4) is 0, AIFF (5) is 8.
    EXPECT_TRUE(log.Contains("create profile system (0): done"));
    EXPECT_TRUE(log.Contains("create profile system (8): done"));
    EXPECT_TRUE(log.Contains("Init Pirrot WMV: done"));

    m.SetFormat(0);
    EXPECT_EQ(m.GetProfileCount(), 2) << "the user file wins";
    m.SetFormat(4);
    EXPECT_EQ(NameAt(m, 0), "factory");
    // Loading a factory list must not copy it into the user's folder.
    EXPECT_FALSE(fs::exists(data + "Tolvane/Pirrot/WAVProfiles.prop"));
    // AMR has no factory file: a default, saved at once.
    m.SetFormat(7);
    ASSERT_EQ(m.GetProfileCount(), 1);
    EXPECT_EQ(NameAt(m, 0), "AMR-NB - 8000 Hz, Mono");
    const media::AudioFormatInfo amr = AudioOf(m.GetProfile(0).Get());
    EXPECT_EQ(amr.codecId, 0x12000);
    EXPECT_EQ(amr.sampleRate, 8000);
    EXPECT_EQ(amr.channels, 1);
    EXPECT_EQ(amr.bitrate, 7000);
    EXPECT_TRUE(fs::exists(data + "Tolvane/Pirrot/AMRProfiles.prop"));
    EXPECT_EQ(m.GetUserProfilePath(false), data + "Tolvane/Pirrot/AMRProfiles.prop");
    EXPECT_EQ(m.GetFactoryProfilePath(), install + "PirrotProfiles/AMRProfiles.prop");
}

// Writes no profile files, so the lists come from CreateDefaultProfile.
TEST_F(PirrotProfileManagerTest, DefaultProfileOfEveryFormat) {
    CPirrotProfileManager m("Pirrot", "PirrotProfiles", Options());
    struct Case {
        std::int32_t format;
        const char* name;
        std::int32_t codec;
        std::int32_t kind;
    };
    // WMA, format 1, is missing from the table because its name and codec come from the codec
    // list; it is checked at the end.
    const Case cases[] = {
        {0, "MP3 - 44100 Hz, Stereo", 0x15001, media::kAudioFormatMp3Encoder},
        {2, "AAC - 44100 Hz, Stereo", 0x15002, media::kAudioFormatAacEncoder},
        {3, "AAC - 44100 Hz, Stereo", 0x15002, media::kAudioFormatAacEncoder},
        {4, "PCM - 44100 Hz, Stereo", 0x10000, media::kAudioFormatGeneric},
        {5, "a-Law - 44100 Hz, Stereo", 0x10007, media::kAudioFormatGeneric},
        {6, "Vorbis - 44100 Hz, Stereo", 0x15006, media::kAudioFormatGeneric},
        {8, "a-Law - 44100 Hz, Stereo", 0x10007, media::kAudioFormatGeneric},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        m.SetFormat(c.format);
        ASSERT_EQ(m.GetProfileCount(), 1);
        auto p = m.GetProfile(0);
        // The fallback 0 differs from the expected -1, so a missing key fails too. The "x"
        // fallback for the comment below works the same way.
        EXPECT_EQ(p->GetInt("ContainerType", 0, 0), -1);
        EXPECT_EQ(p->GetString("ProfileName", 0, ""), c.name);
        EXPECT_EQ(p->GetString("ProfileDescription", 0, ""), c.name);
        EXPECT_EQ(p->GetString("ProfileComment", 0, "x"), "");
        std::int32_t kind = 0;
        EXPECT_EQ(AudioOf(p.Get(), &kind).codecId, c.codec);
        EXPECT_EQ(kind, c.kind);
    }
    // The raw AAC file's stream format.
    m.SetFormat(2);
    media::Ref<media::IPropertyBag> entry;
    m.GetProfile(0)->GetChild("AudioStreamInfo", 0, 1, entry);
    media::Value v;
    entry->Get(media::keys::AVFormat, 0, v);
    EXPECT_EQ(media::Query<media::IAACSettings>(v.AsObject())->GetStreamFormat(),
              media::kAacStreamRaw);
    // WMA: a copy of the first Windows Media audio format.
    m.SetFormat(1);
    ASSERT_EQ(m.GetProfileCount(), 1);
    EXPECT_EQ(AudioOf(m.GetProfile(0).Get()).codecTag, 0x160u);
    // The name depends on the codec found, so the test only asks that there is one.
    EXPECT_FALSE(m.GetProfile(0)->GetString("ProfileName", 0, "").empty());
}

TEST_F(PirrotProfileManagerTest, ListOperations) {
    CPirrotProfileManager m("Pirrot", "PirrotProfiles", Options());
    m.InsertProfile(false, -1); // no format: nothing
    m.SetFormat(4);
    // This is a reference to the stored document, so renaming it renames the list entry, as the
    // NameAt checks below show.
    auto first = m.GetProfile(0);
    first->PutString("ProfileName", 0, "A");
    m.SetProfileIndex(0);
    // Copies the selected profile 0 and appends it at index 1.
    m.InsertProfile(true, -1);
    ASSERT_EQ(m.GetProfileCount(), 2);
    auto copy = m.GetProfile(1);
    EXPECT_NE(copy.Get(), first.Get());
    copy->PutString("ProfileName", 0, "B");
    EXPECT_EQ(NameAt(m, 0), "A") << "the copy is its own document";
    // The target comes first: the profile at 1 moves to 0, turning A, B into B, A.
    m.MoveProfile(0, 1);
    EXPECT_EQ(NameAt(m, 0), "B");
    EXPECT_EQ(NameAt(m, 1), "A");
    // With two profiles the valid indexes are 0 and 1, so 2 is the first one out of range.
    m.SetProfileIndex(2);
    EXPECT_FALSE(m.GetProfile(-1)) << "current index equal to the count";
    // The first call removes B and the second removes A; the emptied list is then refilled, which
    // is why the count is 1 and not 0.
    m.DeleteProfile(0);
    m.DeleteProfile(0);
    ASSERT_EQ(m.GetProfileCount(), 1) << "deleting the only profile leaves a default";
    EXPECT_EQ(NameAt(m, 0), "PCM - 44100 Hz, Stereo");

    // Copy-insert on an empty list makes a default.
    media::Ref<media::IProfileSystem> system = m.m_pProfileSystem[4];
    // Emptying the system directly bypasses DeleteProfile, which would have put a default back.
    system->RemoveAll();
    m.SetProfileIndex(0);
    m.InsertProfile(true, -1);
    EXPECT_EQ(NameAt(m, 0), "PCM - 44100 Hz, Stereo");

    // Saved and restored.
    m.SaveProfiles();
    // Cleared first, so that the count below can only come from RestoreProfiles.
    system->RemoveAll();
    m.RestoreProfiles();
    EXPECT_EQ(m.GetProfileCount(), 1);
}

TEST_F(PirrotProfileManagerTest, WithoutWindowsMediaCodecsTheWmaListStaysEmpty) {
    // A null factory makes creating a media file fail, so LoadWMV gets no lister and the codec
    // list stays empty.
    media::RegisterClass(media::CLSID_MediaFile, nullptr);
    {
        test::LogCapture log;
        CPirrotProfileManager m("Pirrot", "PirrotProfiles", Options());
        EXPECT_TRUE(log.Contains(log::Error, "Create media file: fail"));
        EXPECT_TRUE(m.m_WMAudioCodecs.empty());
        m.SetFormat(1);
        // No codec means no default profile to insert, yet RestoreProfiles still saves the list,
        // hence the file with no profiles in it.
        EXPECT_EQ(m.GetProfileCount(), 0);
        EXPECT_TRUE(fs::exists(data + "Tolvane/Pirrot/WMAProfiles.prop")) << "saved empty";
        // The missing codecs affect WMA alone; MP3 still gets its default.
        m.SetFormat(0);
        EXPECT_EQ(m.GetProfileCount(), 1);
    }
    // The media file class is put back before the next case, so that only the profile system is
    // missing there.
    media::RegisterClass(media::CLSID_MediaFile, [] { return media::CreateMediaFileRoles(); });
    media::RegisterClass(media::CLSID_ProfileSystem, nullptr);
    {
        CPirrotProfileManager m("Pirrot", "PirrotProfiles", Options());
        // With no profile system created, m_bReady drops to 0 and the list calls answer as if no
        // format were selected.
        EXPECT_EQ(m.IsReady(), 0);
        m.SetFormat(0);
        EXPECT_EQ(m.GetProfileCount(), 0);
    }
    // The registry outlives this test, so later ones need the class back.
    media::RegisterClass(media::CLSID_ProfileSystem, media::CreateProfileSystem);
}

// A lister's store reads the factory set and keeps a missing file's default in memory: nothing
// appears in the user's data folder, not even the folder itself, and a later store still finds the
// factory set.
TEST_F(PirrotProfileManagerTest, AListerRestoresWithoutWritingAnything) {
    WriteList(install + "PirrotProfiles/MP3Profiles.prop", {"factory 1", "factory 2"});
    // A folder that does not exist yet, so even an empty folder left by the manager would be
    // noticed.
    const std::string fresh = data + "fresh/";
    ::setenv("XDG_DATA_HOME", fresh.c_str(), 1);
    ProfileManagerOptions options = Options();
    options.saveRestoredDefaults = false;
    // The second pass would expose anything the first had written, since a user file takes
    // precedence over the factory set.
    for (int pass = 0; pass < 2; ++pass) {
        CPirrotProfileManager m("Pirrot", "PirrotProfiles", options);
        m.SetFormat(0);
        ASSERT_EQ(m.GetProfileCount(), 2) << pass;
        EXPECT_EQ(NameAt(m, 1), "factory 2");
        m.SetFormat(7);
        ASSERT_EQ(m.GetProfileCount(), 1) << "the default of a missing file";
        EXPECT_EQ(NameAt(m, 0), "AMR-NB - 8000 Hz, Mono");
        // The path still names the place a save would use, although none of its folders exist.
        EXPECT_EQ(m.GetUserProfilePath(false), fresh + "Tolvane/Pirrot/AMRProfiles.prop");
        EXPECT_FALSE(fs::exists(fresh)) << pass;
    }
    // Saving on request still writes the user's file, which then wins.
    CPirrotProfileManager m("Pirrot", "PirrotProfiles", options);
    m.SetFormat(0);
    // Removes "factory 1" in memory only. The saved list then differs from the factory file in
    // both count and first name, so the next manager shows which file it read.
    m.DeleteProfile(0);
    m.SaveProfiles();
    EXPECT_TRUE(fs::exists(fresh + "Tolvane/Pirrot/MP3Profiles.prop"));
    // A new manager has to read from disk, so it proves the saved file wins over the factory list
    // of two.
    CPirrotProfileManager again("Pirrot", "PirrotProfiles", options);
    again.SetFormat(0);
    ASSERT_EQ(again.GetProfileCount(), 1);
    EXPECT_EQ(NameAt(again, 0), "factory 2");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
}

// A data folder that cannot be made: the lookup and the save both take the folder beside the
// factory files.
TEST_F(PirrotProfileManagerTest, FallbackFolderWhenTheDataFolderCannotBeMade) {
    // With mode 0555 no folder can be made inside, so the data path below it cannot come into
    // being.
    const fs::path locked = test::TestRoot() / "locked";
    fs::create_directories(locked);
    ::chmod(locked.c_str(), 0555);
    ::setenv("XDG_DATA_HOME", (locked / "data").c_str(), 1);
    // The unprivileged run has to reach the install folder and create Changed in it, so
    // permissions are widened along the way.
    fs::permissions(test::TestRoot(), fs::perms::all, fs::perm_options::add);
    fs::permissions(install, fs::perms::all, fs::perm_options::add);
    fs::permissions(install + "PirrotProfiles", fs::perms::all, fs::perm_options::add);
    // Runs without privileges because root would ignore the 0555 mode and create the folder. The
    // returned number names the failed step: 1 for a wrong lookup path, 2 for a file that was not
    // saved.
    const int result = test::RunUnprivileged([&] {
        CPirrotProfileManager m("Pirrot", "PirrotProfiles", Options());
        m.SetFormat(0);
        // The lookup creates nothing, yet it must already give the fallback that the later save
        // uses.
        if (m.GetUserProfilePath(false) != install + "PirrotProfiles/Changed/MP3Profiles.prop")
            return 1;
        m.DeleteProfile(0);
        m.SaveProfiles();
        return fs::exists(install + "PirrotProfiles/Changed/MP3Profiles.prop") ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
}

// Checks both directions: three product names give the general manager, while Pirrot gives the
// recorder's manager and is not accepted as the general one.
TEST(ProfileStoreTest, TheProductChoosesItsManager) {
    for (const char* product : {"Quillcut", "Tessalon", "Ormbrel"}) {
        auto store = CreateProfileStore(product, "x", 0);
        EXPECT_TRUE(AsProfileManager(store.get())) << product;
        EXPECT_EQ(store->GetProductName(), product);
    }
    auto recorder = CreateProfileStore("Pirrot", "PirrotProfiles", 0);
    EXPECT_TRUE(AsPirrotProfileManager(recorder.get()));
    EXPECT_FALSE(AsProfileManager(recorder.get()));
}

} // namespace
} // namespace qc::profiles
