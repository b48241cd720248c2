/*
 * Checks how the registry settings are loaded, checked, defaulted, saved and published, using a
 * user hive that the tests fill and read back. Stored values are put in place first, then a
 * simulated start loads them into two places: a CRegistrySettings object and the shared
 * application parameters, so a test may have to look at both. What was written is verified in the
 * hive file itself through jq, not through the registry calls that wrote it. Because the
 * parameters outlive a single test, the fixture puts them back before each one.
 */
#include "settings/appregistry/RegistrySettings.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "base/http/ProxySettings.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/registry/Registry.h"
#include "settings/appregistry/RegistryProfileSelection.h"
#include "settings/params/AppParams.h"

namespace fs = std::filesystem;
using namespace qc;
using settings::CRegistrySettings;

namespace {

class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine hive cannot be written: its folder would lie below a regular file.
        const fs::path plain = qc::test::TestRoot() / "plain";
        qc::test::WriteFileBytes(plain, "x");
        ::setenv("XDG_CONFIG_DIRS", (plain / "xdg").c_str(), 1);
        // The parameters object is not owned here and is shared between tests. The counter, the
        // table's values and the two paths are put back so that nothing an earlier test set is
        // taken for a loaded value.
        p = &settings::GetAppParams();
        p->RunningCounter = -1;
        base::ResetAppParameters();
        p->AppDataPath.clear();
        p->TempPath.clear();
    }

    // Stores a number under the application's key in the user hive, which has to happen before
    // Start() to be loaded. A failed ASSERT_EQ leaves only this helper, so the calling test still
    // runs on.
    static void PutDword(const char* name, std::int32_t v) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_WRITE, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
        RegCloseKey(key);
    }
    // Stores text under any name, including one that is normally a number; the LangID case of the
    // stored-value test relies on that.
    static void PutText(const char* name, const std::string& v) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_WRITE, &key, nullptr),
            ERROR_SUCCESS);
        RegSetString(key, name, v);
        RegCloseKey(key);
    }
    // Appends the filter to the path of the application's key in the hive file and returns jq's
    // compact output. Text keeps its JSON quotes ("\"Arial\""), and an absent value reads as
    // "null", so expectations must be written in that form.
    static std::string Jq(const std::string& filter) {
        auto r =
            qc::test::RunCommand({"jq", "-c", ".keys[\"Software\\\\Tolvane\\\\Quillcut\"]" + filter,
                                  regstore::HivePath(HKEY_CURRENT_USER)});
        // jq ends its output with a newline, which would make each comparison fail.
        if (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }
    // A fresh start as the program makes it: the table's variables as they are before loading.
    CRegistrySettings Start() {
        p->RunningCounter = -1;
        CRegistrySettings s;
        s.LoadRegistrySettings();
        return s;
    }

    settings::AppParams* p = nullptr;
};

TEST_F(RegistrySettingsTest, CleanMachineCountsTheStartInTheUserHive) {
    QC_REQUIRE_TOOL("jq");
    CRegistrySettings s = Start();
    EXPECT_EQ(p->RunningCounter, 1);
    // The object keeps the count from before the increment (0) while the parameter already holds
    // the new one (1).
    EXPECT_EQ(s.m_nCounterAtStart, 0);
    EXPECT_EQ(p->LangID, 0);
    EXPECT_EQ(p->UsedSkin, "vista.cjstyles");
    EXPECT_EQ(s.m_RecentFonts, (std::vector<std::string>{"Times New Roman", "Tahoma", "Arial"}));
    EXPECT_EQ(s.m_BrushColor[9], 0xFFFFFF);
    // Loading alone already writes the counter and the version; the font list stays absent until
    // SaveRegistrySettings is called.
    EXPECT_EQ(Jq(".RunningCounter.data"), "1");
    EXPECT_EQ(Jq(".Version.data"), std::to_string(settings::GetBuildVersionNumber()));
    EXPECT_EQ(Jq(".FontsCount"), "null");
    s.SaveRegistrySettings();
    EXPECT_EQ(Jq(".FontsCount.data"), "3");
    EXPECT_EQ(Jq(".Font2.data"), "\"Arial\"");
    // 16 and 28 are the last indices of the 17 groups and 29 slots, so the far corner of the table
    // is written too.
    EXPECT_EQ(Jq(".UsedProfile_16_28.data"), "0");

    Start();
    EXPECT_EQ(p->RunningCounter, 2);
    EXPECT_EQ(settings::MakeVersionNumber(1, 2, 3, 45), 1230045u);
}

TEST_F(RegistrySettingsTest, FirstStartRestoresCurrentSettingsButNotTheLanguage) {
    const std::string path = CRegistrySettings::GetCurrentSettingsPath(true);
    ASSERT_FALSE(path.empty());
    auto doc = media::CreatePropertyBag();
    // The file says language 5 and the hive says 2. After the first start the 2 must survive,
    // while ThreadsForObjects does come from the file.
    doc->PutInt("LangID", 0, 5);
    doc->PutBool("ThreadsForObjects", 0, false);
    ASSERT_GE(doc->SaveToFile(path), 0);
    PutDword("LangID", 2);

    Start();
    EXPECT_EQ(p->ThreadsForObjects, 0);
    EXPECT_EQ(p->LangID, 2);

    // Second start: the file is not read again.
    PutDword("ThreadsForObjects", 1);
    // With a stored count of 1 the next start is the second. The file still holds false for
    // ThreadsForObjects, so reading 1 afterwards shows that the hive's value won.
    PutDword("RunningCounter", 1);
    Start();
    EXPECT_EQ(p->ThreadsForObjects, 1);

    // A malformed file is not restored.
    qc::test::WriteFileBytes(path, "<Properties><v n=");
    // Restoring is called directly on an object that has loaded nothing, so the start counter
    // plays no part in the result.
    CRegistrySettings s;
    EXPECT_FALSE(s.RestoreParamsFromXML());
}

TEST_F(RegistrySettingsTest, StoredValuesAreCheckedWhenLoaded) {
    PutDword("UsedFormat_1", 4); // "Devices_DVD" offers four formats
    PutDword("UsedFormat_0", 3);
    PutDword("UsedFormat_2", -2);
    PutDword("UsedDevice", 2);
    PutText("LangID", "5");
    PutDword("FontsCount", 0x7FFFFFFF); // a hostile count must not mean two billion look-ups
    PutText("Font0", "Verdana");
    PutText("Font1", "");
    CRegistrySettings s = Start();
    // Four formats allow the indices 0 to 3, so the stored 4 falls back to 0. The negative -2 is
    // kept as it is.
    EXPECT_EQ(s.m_UsedFormat[1], 0);
    EXPECT_EQ(s.m_UsedFormat[0], 3);
    EXPECT_EQ(s.m_UsedFormat[2], -2);
    // Group 2 exists but is not among the offered ones, so it cannot stay the used device; the
    // text stored for LangID likewise yields 0.
    EXPECT_EQ(p->UsedDevice, 0);
    EXPECT_EQ(p->LangID, 0);
    // The empty Font1 is not taken into the list, and the default fonts do not fill it up once a
    // stored name was found.
    EXPECT_EQ(s.m_RecentFonts, std::vector<std::string>{"Verdana"});
    for (int g : {0, 15, 3, 16, 1, 7, 10, 5})
        EXPECT_TRUE(settings::IsOfferedDeviceGroup(g));
    EXPECT_FALSE(settings::IsOfferedDeviceGroup(2));
    EXPECT_EQ(settings::DeviceGroups().size(), 17u);
    EXPECT_EQ(settings::DeviceGroups()[15].formats.size(), 11u);
}

TEST_F(RegistrySettingsTest, RecentFontsKeepTheLastThreeDistinct) {
    QC_REQUIRE_TOOL("jq");
    CRegistrySettings s = Start();
    // Adding a font already in the list moves it to the end instead of duplicating it. The next,
    // new name then pushes out the oldest entry at the front, Times New Roman.
    s.AddRecentFont("Tahoma");
    EXPECT_EQ(s.m_RecentFonts, (std::vector<std::string>{"Times New Roman", "Arial", "Tahoma"}));
    s.AddRecentFont("Verdana");
    EXPECT_EQ(s.m_RecentFonts, (std::vector<std::string>{"Arial", "Tahoma", "Verdana"}));
    // No save is called here: AddRecentFont has written the list itself.
    EXPECT_EQ(Jq(" | [.Font0.data, .Font1.data, .Font2.data, .FontsCount.data]"),
              "[\"Arial\",\"Tahoma\",\"Verdana\",3]");
}

TEST_F(RegistrySettingsTest, FoldersAndFirstRunDefaults) {
    CRegistrySettings s = Start();
    p->TempPath = "/somewhere/else/";
    // With detection on, TempPath is replaced even without a reset, whereas a folder that is
    // already set, such as VideoFolder, is kept. With detection off TempPath stays too, and only a
    // reset replaces VideoFolder.
    p->DetectTempPath = 1;
    p->VideoFolder = "/kept/";
    s.SetDefaultFolders(false);
    EXPECT_EQ(p->TempPath, CRegistrySettings::GetTempFolder(false));
    EXPECT_TRUE(fs::is_directory(p->TempPath));
    EXPECT_EQ(p->VideoFolder, "/kept/");
    EXPECT_TRUE(p->AppDataPath.ends_with("Tolvane/Quillcut/"));
    EXPECT_TRUE(fs::is_directory(p->AppDataPath));
    EXPECT_TRUE(p->ScreenShotFolder.ends_with("Tolvane/"));
    EXPECT_TRUE(s.m_strProjectTemplatesFolder.ends_with("Quillcut/Templates/Projects/"));
    p->DetectTempPath = 0;
    p->TempPath = "/somewhere/else/";
    s.SetDefaultFolders(false);
    EXPECT_EQ(p->TempPath, "/somewhere/else/");
    s.SetDefaultFolders(true);
    EXPECT_NE(p->VideoFolder, "/kept/");

    // The memory limit lies at exactly 2 GiB: 2147483648 bytes still count as little, one byte
    // more does not. Without the flag even 1024 bytes change nothing, so the amount matters only
    // on the first starts.
    struct Case {
        bool flag;
        std::uint64_t memory;
        std::int32_t preview, closeDecoder;
    } cases[] = {
        {true, 2147483648ull, 0, 1},
        {true, 2147483649ull, 1, 0},
        {false, 1024, 1, 0},
    };
    for (const auto& c : cases) {
        // Each case needs fresh parameters, since the previous one changed them; the decoder type
        // is set after the reset or it would be lost.
        base::ResetAppParameters();
        p->HWDecoderType = 1;
        s.ApplyFirstRunDefaults(c.flag, c.memory);
        EXPECT_EQ(p->PrepareForPreview, c.preview) << c.memory;
        EXPECT_EQ(p->PrepareForExport, 0);
        EXPECT_EQ(p->CloseDecoderDueVideoInactive, c.closeDecoder) << c.memory;
        EXPECT_EQ(p->CloseHWDecoderDueVideoInactive, 1);
        EXPECT_EQ(p->HWDecoderType, c.flag ? 4 : 1);
    }
}

TEST_F(RegistrySettingsTest, PublishedBlockAndCallbackQuery) {
    CRegistrySettings::PublishCoreSettings(nullptr, "", ""); // no document: nothing happens
    auto doc = media::CreatePropertyBag();
    p->ShowWindowsShadow = 1;
    p->OpenGLDeviceName = "Mesa";
    CRegistrySettings::PublishCoreSettings(doc.Get(), "", "/opt/q/");
    const std::vector<std::string> names = {"AppCommandLine",
                                            "ExePath",
                                            "TempPath",
                                            "DeinterlacingMode",
                                            "ResizeMode",
                                            "DecoderResizeMode",
                                            "EncoderResizeMode",
                                            "UseThreadsForRead",
                                            "UseThreadsForWrite",
                                            "UseThreadsInDecoder",
                                            "UseThreadsInEncoder",
                                            "UseHWInDecoder",
                                            "UseHWInEncoder",
                                            "VideoCardName",
                                            "RibbonStyle",
                                            "ShowWindowsShadow",
                                            "AppCallbacks"};
    // The comparison covers the order of the names as well as their presence.
    EXPECT_EQ(doc->GetNames(), names);
    // A true flag is published as -1, not 1. The defaults passed to these reads differ from the
    // expected values, so a missing entry cannot pass.
    EXPECT_EQ(doc->GetInt("ShowWindowsShadow", 0, 0), -1);
    EXPECT_EQ(doc->GetInt16("UseHWInDecoder", 0, 1), 0);
    EXPECT_EQ(doc->GetInt16("UseHWInEncoder", 0, 0), -1);
    EXPECT_EQ(doc->GetString("VideoCardName", 0, ""), "Mesa");

    struct Case {
        std::int32_t id;
        std::uint32_t size;
        HRESULT result;
    } cases[] = {{1, 16, S_OK}, {1, 24, HRESULT(0x80004005u)}, {2, 16, HRESULT(0x80004005u)}};
    for (const auto& c : cases) {
        // The record carries its own size in the first 4 bytes and receives the address at offset
        // 8. The buffer has 24 bytes so that the case announcing 24 stays within it; a refused
        // query must leave the field zero.
        unsigned char record[24] = {};
        std::memcpy(record, &c.size, 4);
        EXPECT_EQ(settings::QueryAppCallback(c.id, 0, record), c.result);
        std::uint64_t fn = 0;
        std::memcpy(&fn, record + 8, 8);
        EXPECT_EQ(fn != 0, c.result == S_OK);
    }
    // The stripe callback covers every row exactly once.
    std::atomic<int> rows{0};
    // The lambda captures nothing, as it must convert to a plain function pointer; the counter
    // therefore travels through the context. It is atomic because stripes may run in parallel.
    auto count = [](void* ctx, std::int32_t, std::int32_t n) {
        *static_cast<std::atomic<int>*>(ctx) += n;
        return std::int32_t(0);
    };
    EXPECT_EQ(settings::RunStripeCallback(123, count, &rows), 0);
    EXPECT_EQ(rows.load(), 123);
}

// Needs no fixture, as the suffix depends on the number alone. 35630 lies between known sets and
// still gets an empty suffix.
TEST(ThemeSuffixTest, IconSets) {
    struct Case {
        int set;
        const char* suffix;
    } cases[] = {{35629, "_LIGHT"}, {35631, "_WHITE"}, {35632, "_BLACK"}, {35630, ""}, {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(settings::GetThemeSuffix(c.set), c.suffix);
}

TEST_F(RegistrySettingsTest, ProfileSelectionReachesTheHive) {
    CRegistrySettings s = Start();
    settings::CRegistryProfileSelection selection(s);
    selection.SetUsedFormat(15, 5);
    selection.SetUsedProfile(15, 5, 2);
    selection.SetUsedPirrotProfile(8, 3);
    // 17 and 29 are each one past the last valid index, and reading group -1 gives 0 rather than
    // touching the array.
    selection.SetUsedFormat(17, 1);     // outside: ignored
    selection.SetUsedProfile(0, 29, 1); // outside: ignored
    EXPECT_EQ(selection.GetUsedFormat(-1), 0);
    EXPECT_EQ(selection.GetUsedProfile(15, 5), 2);
    selection.SaveRegistrySettings();
    EXPECT_EQ(Jq(".UsedFormat_15.data"), "5");
    EXPECT_EQ(Jq(".UsedProfile_15_5.data"), "2");
    EXPECT_EQ(Jq(".UsedPirrotProfile_8.data"), "3");
}

TEST_F(RegistrySettingsTest, TemplateServiceAddressAndProxyReachTheDownloads) {
    CRegistrySettings none = Start();
    EXPECT_EQ(none.m_strTemplateServiceURL, ""); // no service unless one is set
    PutText("TemplateServiceURL", "http://127.0.0.1:8123/");
    PutDword("UseProxy", 1);
    PutDword("NeedAuth", 1);
    PutText("ProxyIP", "127.0.0.1");
    PutDword("ProxyPort", 3128);
    PutText("ProxyLogin", "u");
    CRegistrySettings s = Start();
    // Loading drops the trailing slash of the stored address.
    EXPECT_EQ(s.m_strTemplateServiceURL, "http://127.0.0.1:8123");
    // The password is set in memory after the start, so the proxy settings must be taken from the
    // current parameters when asked for, not from a copy made while loading.
    p->ProxyPassword = "secret";
    const http::ProxySettings proxy = http::GetProxySettings();
    EXPECT_TRUE(proxy.useProxy);
    EXPECT_TRUE(proxy.needAuth);
    EXPECT_EQ(proxy.host, "127.0.0.1");
    EXPECT_EQ(proxy.port, 3128);
    EXPECT_EQ(proxy.login, "u");
    EXPECT_EQ(proxy.password, "secret");
    // Clears the source of the proxy settings, which would otherwise remain in place for later
    // tests.
    http::SetProxySettingsSource({});
}

} // namespace
