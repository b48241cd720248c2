/*
 * Checks how the preset library is filtered on loading, using real files in a test folder. Each
 * test writes preset files and a "presets.xml" through the fixture, calls LoadAudioPresets, and
 * then looks at the return value and the public members of the settings. The fixture registers a
 * substitute renderer class before each test, since loading stops early without one, and
 * unregisters it afterwards because the class registry outlives the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "base/digest/Hashes.h"
#include "platform/media/analysis/AudioAbstraction.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Ids.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSettingsTestDoubles.h"
#include "settings/params/AppParams.h"

#include "LogCapture.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;

struct PresetsFixture : ::testing::Test {
    opengl::AdapterList adapters;
    AppParams params;
    test::EventLog log;
    // Holds a reference to log, so log has to be declared before it.
    test::RecordingAppWindows windows{log};
    std::unique_ptr<CAppSettings> settings =
        std::make_unique<CAppSettings>(&adapters, params, &windows);
    fs::path folder = qc::test::TestRoot() / "AudioVis";

    void SetUp() override {
        // Files of an earlier test must not satisfy a path that the next one expects to be
        // missing.
        fs::remove_all(folder);
        fs::create_directories(folder / "g");
        // A stand-in renderer class: the library only has to be there.
        media::RegisterClass(media::CLSID_AudioAbstraction5,
                             [] { return media::MakeRef<StandIn>(); });
    }
    void TearDown() override { media::RegisterClass(media::CLSID_AudioAbstraction5, nullptr); }
    struct StandIn : media::Object {};
    void WriteFile(const fs::path& relative, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the loading looks for it.
        std::ofstream(folder / relative, std::ios::binary) << text;
    }
    // Groups of (title, paths) written as the library document.
    void WriteLibrary(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups) {
        media::Ref<media::IPropertyBag> doc;
        // ASSERT macros leave the enclosing function with a plain return, which is why this helper
        // returns void.
        ASSERT_TRUE(SUCCEEDED(media::create(media::CLSID_PropertyDocument, doc)));
        for (const auto& [title, paths] : groups) {
            media::Ref<media::IPropertyBag> group;
            ASSERT_TRUE(SUCCEEDED(doc->AddChild("PresetsGroup", -1, media::kChildElement, group)));
            group->PutString("Title", 0, title);
            for (const std::string& path : paths) {
                media::Ref<media::IPropertyBag> preset;
                ASSERT_TRUE(SUCCEEDED(
                    group->AddChild("PresetProperties", -1, media::kChildElement, preset)));
                preset->PutString("Title", 0, path);
                preset->PutString("Path", 0, path);
            }
        }
        ASSERT_TRUE(SUCCEEDED(doc->SaveToFile(folder / "presets.xml")));
    }
    std::string Folder() const { return folder.string() + "/"; }
};

TEST_F(PresetsFixture, MissingFilesAndEmptyGroupsAreDropped) {
    WriteFile("g/a.milk", "preset a");
    WriteFile("outside.milk", "x");
    // Of the four paths in "kept" only the first may survive: the second has no file, the third
    // names an existing file but goes through "..", and the fourth is absolute. "empty" loses its
    // only preset and so the whole group.
    WriteLibrary(
        {{"kept", {"g/a.milk", "g/missing.milk", "../AudioVis/outside.milk", "/etc/hostname"}},
         {"empty", {"g/none.milk"}}});
    EXPECT_TRUE(settings->LoadAudioPresets(Folder()));
    ASSERT_TRUE(settings->m_AudioPresets);
    auto& doc = *settings->m_AudioPresets;
    ASSERT_EQ(doc.GetCount("PresetsGroup"), 1);
    media::Ref<media::IPropertyBag> group;
    ASSERT_TRUE(SUCCEEDED(doc.GetChild("PresetsGroup", 0, media::kChildElement, group)));
    EXPECT_EQ(group->GetString("Title", 0, ""), "kept");
    ASSERT_EQ(group->GetCount("PresetProperties"), 1);
    media::Ref<media::IPropertyBag> preset;
    ASSERT_TRUE(SUCCEEDED(group->GetChild("PresetProperties", 0, media::kChildElement, preset)));
    std::string expected;
    ASSERT_TRUE(
        ComputeFileFingerprint((folder / "g/a.milk").string(), kFingerprintSamples, expected));
    EXPECT_EQ(preset->GetString("Hash", 0, ""), expected);
    // An empty fingerprint would equal the default that GetString is given above, and the
    // comparison would then prove nothing.
    EXPECT_FALSE(expected.empty());
}

// Three ways to end without presets: every group filtered away, no library file, and a library
// file that is not well-formed. The same settings object is used throughout, so each load also
// starts from the state the previous one left.
TEST_F(PresetsFixture, NothingLeftOrNoLibrary) {
    WriteLibrary({{"gone", {"g/none.milk"}}});
    EXPECT_FALSE(settings->LoadAudioPresets(Folder()));
    EXPECT_FALSE(settings->m_HasAudioPresets);
    fs::remove(folder / "presets.xml");
    EXPECT_FALSE(settings->LoadAudioPresets(Folder()));
    EXPECT_FALSE(settings->m_HasAudioPresets);
    WriteFile("presets.xml", "<not closed");
    EXPECT_FALSE(settings->LoadAudioPresets(Folder()));
    EXPECT_FALSE(settings->m_HasAudioPresets);
}

// Without the visualisation library nothing is read, and the log says why.
TEST_F(PresetsFixture, NoRendererNoPresets) {
    WriteFile("g/a.milk", "preset a");
    WriteLibrary({{"kept", {"g/a.milk"}}});
    // The library and its preset file are valid here, so the unregistered class is the only reason
    // for the load to fail.
    media::RegisterClass(media::CLSID_AudioAbstraction5, nullptr);
    qc::test::LogCapture capture;
    EXPECT_FALSE(settings->LoadAudioPresets(Folder()));
    EXPECT_FALSE(settings->m_HasAudioPresets);
    EXPECT_FALSE(settings->m_AudioPresets);
    const auto lines = capture.Lines();
    // Exactly two lines: the messages about loaded and filtered groups must not appear, since the
    // document is not reached.
    ASSERT_EQ(lines.size(), 2u);
    // 0x80040154 is the COM code for a class that is not registered.
    EXPECT_NE(lines[0].find("Create interface fail: 0x80040154"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("IAudioAbstraction5 did not created"), std::string::npos) << lines[1];
}

} // namespace
} // namespace qc::settings
