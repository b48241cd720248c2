/*
 * Tests the configure buttons by driving the profile editor in a headless window harness and
 * checking what ends up in the stored profile and the registry hives. The fixture builds a manager
 * with one profile in a fresh folder and puts a spy around the real profile configuration. A test
 * sets the codec and rate, then calls Run, which opens the editor, lets the test pick a row and
 * click, and applies the result. For the driver codecs the hook plays the part of the driver's
 * dialog, so a test can look at or change the registry between the write and the read back.
 */
#include "ui/profiles/CodecSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/convert/StreamInfo.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/FormatSettings.h"
#include "platform/registry/Registry.h"
#include "platform/window/headless/Harness.h"
#include "ui/profiles/ProfileConfigSpy_test.h"
#include "ui/profiles/ProfilesEditor.h"
#include "ui/profiles/XviDSettings.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using profiles::CProfileManager;
using testing_support::SpyConfig;

constexpr int kMP4 = 27;

class CodecSettingsTest : public ::testing::Test {
public:
    void SetUp() override {
        // The real configuration comes first because the spy is built around it.
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, real), S_OK);
        spy = media::MakeRef<SpyConfig>(real.Get());
        profiles::SetProfileConfig(spy.Get());
        root = qc::test::TestRoot() / "codec_settings";
        // Clears what an earlier test or run left, so hives and profiles start empty.
        fs::remove_all(root);
        fs::create_directories(root / "install");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "machine").c_str(), 1);
        profiles::ProfileManagerOptions options;
        options.installFolder = (root / "install").string() + "/";
        manager = std::make_unique<CProfileManager>("Tessalon", "Profiles", 0, options);
        manager->m_nGroup = 0;
        manager->SelectFormat(kMP4);
        // Leaves the profile added below as the one at index 0, which Document and SetProfileIndex
        // count on.
        manager->ClearProfiles();
        std::string group = "A";
        auto doc = manager->CreateProfile(&group);
        ASSERT_TRUE(doc);
        doc->PutString("ProfileName", 0, "p");
        manager->AddProfile(doc.Get());
        manager->SetProfileIndex(0);
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, so none may stay installed after
        // it.
        SetVfwDialogHook({});
        manager.reset();
        // Takes the spy out of use before the fixture's members, which hold it, are destroyed.
        profiles::SetProfileConfig(nullptr);
    }
    // The returned pointer is not owned by the caller: either the manager's group list keeps the
    // document alive or held does, until the next call replaces it.
    media::IPropertyBag* Document() {
        if (!manager->m_ProfileGroups.empty())
            return manager->m_ProfileGroups.at(0)->items.at(0)->document.Get();
        held = manager->GetProfile(0);
        return held.Get();
    }
    // Looked up anew on each call, because applying the editor can put another document in the
    // manager's list.
    media::Ref<media::IVideoFormat> Video() { return GetVideoStreamFormat(Document(), 0, 1); }
    media::Ref<media::IAudioFormat> Audio() { return GetAudioStreamFormat(Document(), 0, 1); }
    void SetVideo(std::int32_t codec, std::int64_t bitrate) {
        auto v = Video();
        auto info = v->GetInfo();
        info.codecId = codec;
        info.bitrate = bitrate;
        v->SetInfo(info);
    }
    // The combo's selection set to a row without its change notice (the row need not be listed).
    static void SelectRow(wk::Dialog& page, UINT id, int row) {
        auto* box = static_cast<wk::ComboBox*>(page.GetDlgItem(id));
        const int at = box->AddString("row " + std::to_string(row));
        // The row number travels as item data, separate from the list position AddString returns,
        // so a row can be tested wherever it lands in the list.
        box->SetItemData(at, row);
        box->SetCurSel(at);
    }
    // Opens the editor, runs the given steps on its generic page, applies and closes. Checks made
    // inside the steps see the page before Apply; checks after Run see the manager's profile.
    void Run(std::function<void(CAVIProfilesEditor&)> act) {
        CProfilesEditor editor;
        editor.m_pProfileManager = manager.get();
        // Registered before DoModal, which does not return until the dialog has ended.
        h.OnModal<CProfilesEditor>([&](CProfilesEditor& d) {
            act(d.GetPanel().GetAVIPage());
            // Apply: the manager's list takes the edited documents.
            d.GetPanel().OnBnClickedApplyProfile();
            // Ends the dialog if applying has not, since DoModal would otherwise keep waiting.
            // Cancelling loses nothing that was already applied.
            if (!d.IsModalDone())
                d.EndDialog(wk::IDCANCEL);
        });
        editor.DoModal();
    }
    static void Click(wk::Dialog& d, UINT id) {
        // Sends the command message a button sends its parent when clicked. SendMessage returns
        // after the handler has finished, dialogs included, so the result can be checked on the
        // next line.
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), wk::BN_CLICKED),
                      LPARAM(d.GetDlgItemHwnd(id)));
    }
    std::string Shell(const std::string& cmd) {
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            // Output arrives in pieces of at most 511 characters, which are joined.
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            ::pclose(p);
        }
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // The bytes of a binary value of a hive file, as hex (jq and base64 read the file).
    std::string HiveBytes(const fs::path& hive, const std::string& key, const std::string& value) {
        // Searches the file at any depth for the first object with a member of the value's name,
        // decodes its base64 text and prints the bytes as hex digits without spaces. Errors are
        // silenced, so a missing file or value gives an empty string and the comparison fails.
        return Shell(
            "jq -r '.. | objects | select(has(\"" + value + "\")) | .\"" + value +
            "\" | .data // .value // empty' '" + hive.string() +
            "' 2>/dev/null | head -1 | base64 -d 2>/dev/null | od -An -tx1 -v | tr -d ' \\n'" +
            (key.empty() ? "" : ""));
    }
    fs::path UserHive() const { return regstore::HivePath(HKEY_CURRENT_USER); }
    fs::path MachineHive() const { return regstore::HivePath(HKEY_LOCAL_MACHINE); }

    media::Ref<media::IPropertyBag> held;
    wk::test::Harness h;
    media::Ref<media::IProfileConfig> real;
    media::Ref<SpyConfig> spy;
    std::unique_ptr<CProfileManager> manager;
    fs::path root;
};

TEST_F(CodecSettingsTest, ProfileConfigCodecsStoreOnlyWhenAcceptedAndReload) {
    // The same rows as the first branch of OnBnClickedConfigureVideo; a row added there belongs
    // here too.
    const int rows[] = {1, 2, 3, 4, 5, 7, 12, 14, 15, 30, 31, 34, 35, 36, 37, 38, 39, 40, 41, 42};
    for (int row : rows)
        for (int answer : {0, 1}) {
            // Set again each round, so a rate stored by the round before cannot pass for this
            // one's result.
            SetVideo(28, 500000);
            spy->answer = answer;
            spy->shown = 0;
            Run([&](CAVIProfilesEditor& page) {
                SelectRow(page, IDC_PG_VCODEC, row);
                Click(page, IDC_PG_VCONFIG);
                // The page shows the profile again: the bit rate box follows the stored value.
                EXPECT_EQ(page.GetDlgItemText(IDC_PG_BITRATE).substr(0, answer ? 4 : 3),
                          answer ? "1234" : "500")
                    << row;
            });
            // The dialog is asked exactly once per click, whichever answer it gives.
            EXPECT_EQ(spy->shown, 1) << row;
            // Only the accepted answer may change the profile; after a refusal the 500000 set
            // above must still be there.
            EXPECT_EQ(Video()->GetInfo().bitrate, answer ? 1234000 : 500000)
                << row << " " << answer;
        }
    // Rows without a dialog of their own: nothing is asked.
    for (int row : {0, 8, 18, 26, 33}) {
        spy->shown = 0;
        Run([&](CAVIProfilesEditor& page) {
            SelectRow(page, IDC_PG_VCODEC, row);
            Click(page, IDC_PG_VCONFIG);
        });
        // These rows match no branch of the handler, so the spy must not be reached.
        EXPECT_EQ(spy->shown, 0) << row;
    }
}

TEST_F(CodecSettingsTest, AudioConfigureAsksOnlyForCodecsWithSettings) {
    // Pairs of a row and whether a dialog is expected. Rows 1 and 5 are not in the audio handler's
    // list and return early.
    for (auto [row, asked] :
         {std::pair{1, false}, {2, true}, {3, true}, {9, true}, {24, true}, {5, false}}) {
        spy->shown = 0;
        spy->answer = 1;
        Run([&](CAVIProfilesEditor& page) {
            SelectRow(page, IDC_PG_ACODEC, row);
            Click(page, IDC_PG_ACONFIG);
        });
        EXPECT_EQ(spy->shown, asked ? 1 : 0) << row;
    }
    EXPECT_EQ(Audio()->GetInfo().bitrate, 96000);
}

TEST_F(CodecSettingsTest, XviDRowsOpenTheSettingsOnTheFormatAndOkStores) {
    // Both XviD rows are tried with OK, and one again with Cancel to show that the edited copy is
    // dropped.
    for (auto [row, result] : {std::pair{6, wk::IDOK}, {16, wk::IDOK}, {16, wk::IDCANCEL}}) {
        SetVideo(media::kCodecXviD, 700000);
        auto x = media::Query<media::IXviDSettings>(Video());
        ASSERT_TRUE(x);
        auto s = x->GetXviD();
        // Back to 0 each round, because an earlier OK leaves 2 in the profile and would hide a
        // failure.
        s.profileLevel = 0;
        x->SetXviD(s);
        int opened = 0;
        // This dialog opens from inside the editor's own steps, so its handler must be in place
        // before Run.
        h.OnModal<CThemedDialog<CXviDSettings>>([&](CXviDSettings& d) {
            ++opened;
            // The dialog counts in thousands: 700000 shows as 700.
            EXPECT_EQ(d.m_Main.m_nBitrate, 700);
            d.m_Main.m_cmbProfile.SetCurSel(2); // "Simple @ L2"
            if (result == wk::IDOK)
                d.OnOK();
            else
                d.OnCancel();
        });
        Run([&](CAVIProfilesEditor& page) {
            SelectRow(page, IDC_PG_VCODEC, row);
            Click(page, IDC_PG_VCONFIG);
        });
        EXPECT_EQ(opened, 1) << row;
        // The level follows the list position, so choosing entry 2 must store 2, while Cancel
        // leaves the 0 set above.
        EXPECT_EQ(media::Query<media::IXviDSettings>(Video())->GetXviD().profileLevel,
                  result == wk::IDOK ? 2 : 0)
            << row;
    }
}

TEST_F(CodecSettingsTest, DivXBitrateGoesThroughTheUserHive) {
    // 1500000 is 0x16E360, so the hook must find the bytes 60 E3 16 00 in the hive, lowest first.
    SetVideo(0, 1500000);
    std::uint32_t seen = 0;
    SetVfwDialogHook([&](std::uint32_t fcc) {
        seen = fcc;
        // The codec's dialog: the user hive holds the profile's rate, the codec changes it.
        EXPECT_EQ(HiveBytes(UserHive(), kDivXSettingsKey, kDivXBitrateValue), "60e31600");
        HKEY k = nullptr;
        // The key was created just before the hook by WriteDivXBitrate, so opening it must
        // succeed.
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\DivXNetworks\\DivX4Windows", 0,
                               KEY_WRITE, &k),
                  ERROR_SUCCESS);
        const BYTE v[4] = {0x40, 0x0D, 0x03, 0x00}; // 200000
        RegSetValueEx(k, kDivXBitrateValue, 0, REG_BINARY, v, 4);
        // Closed before the hook returns, since the read back follows at once.
        RegCloseKey(k);
    });
    Run([&](CAVIProfilesEditor& page) {
        SelectRow(page, IDC_PG_VCODEC, 17);
        Click(page, IDC_PG_VCONFIG);
    });
    EXPECT_EQ(seen, media::MakeFourCC("DIVX"));
    // The rate the hook stored has come back through ReadDivXBitrate, the document copy and Apply.
    EXPECT_EQ(Video()->GetInfo().bitrate, 200000);

    // A value of two bytes does not read: the profile keeps its rate.
    SetVideo(0, 900000);
    SetVfwDialogHook([&](std::uint32_t) {
        HKEY k = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\DivXNetworks\\DivX4Windows", 0, KEY_WRITE, &k);
        // Replaces the four bytes the click has just written for 900000. The query then succeeds
        // with a size of 2, which ReadDivXBitrate turns away.
        const BYTE v[2] = {1, 2};
        RegSetValueEx(k, kDivXBitrateValue, 0, REG_BINARY, v, 2);
        RegCloseKey(k);
    });
    Run([&](CAVIProfilesEditor& page) {
        SelectRow(page, IDC_PG_VCODEC, 17);
        Click(page, IDC_PG_VCONFIG);
    });
    EXPECT_EQ(Video()->GetInfo().bitrate, 900000);
}

TEST_F(CodecSettingsTest, On2BlockKeepsItsBytesButTheRate) {
    struct Case {
        int row;
        const char* profile;
        std::size_t existing; // 0: no block
    };
    // No block, a small one, and one over the limit: the lengths written are 8, 16 and 102400.
    for (Case c : {Case{23, "VP60", 0}, Case{24, "VP61", 16}, Case{25, "VP62", 200000}}) {
        const std::string key = On2SettingsKey(c.profile);
        std::vector<BYTE> before(c.existing);
        // Neighbouring bytes differ (1, 8, 15 and so on), so a block shifted or zeroed by mistake
        // would show.
        for (std::size_t i = 0; i < before.size(); ++i)
            before[i] = BYTE(i * 7 + 1);
        if (c.existing) {
            HKEY k = nullptr;
            ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, &k),
                      ERROR_SUCCESS);
            RegSetValueEx(k, kOn2SettingsValue, 0, REG_BINARY, before.data(), DWORD(before.size()));
            RegCloseKey(k);
        }
        // No hook is set here, so the click only writes the rate and reads it back.
        SetVideo(0, 2500000);
        Run([&](CAVIProfilesEditor& page) {
            SelectRow(page, IDC_PG_VCODEC, c.row);
            Click(page, IDC_PG_VCONFIG);
        });
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
        // Larger than the 200000 byte case, so a block that was not cut would be read whole and
        // fail the length check.
        std::vector<BYTE> after(300000);
        DWORD type = 0, size = DWORD(after.size());
        ASSERT_EQ(RegQueryValueEx(k, kOn2SettingsValue, nullptr, &type, after.data(), &size),
                  ERROR_SUCCESS);
        RegCloseKey(k);
        const std::size_t expected =
            c.existing == 0 ? 8 : std::min<std::size_t>(c.existing, kOn2SettingsMax);
        ASSERT_EQ(size, expected) << c.profile;
        // 2500000 / 1000, put together from bytes 4 to 7, lowest first.
        EXPECT_EQ(after[4] | after[5] << 8 | after[6] << 16 | after[7] << 24, 2500) << c.profile;
        for (std::size_t i = 0; i < expected; ++i)
            if (i < 4 || i > 7) {
                // Outside the rate, a block keeps its old bytes and a new one holds zeros.
                ASSERT_EQ(after[i], c.existing ? before[i] : 0) << c.profile << " byte " << i;
            }
        // The rate is a multiple of 1000, so it returns from the registry unchanged.
        EXPECT_EQ(Video()->GetInfo().bitrate, 2500000);
    }
    // The bytes of the hive file itself, read by outside tools.
    EXPECT_EQ(HiveBytes(MachineHive(), "", kOn2SettingsValue).substr(0, 16), "00000000c4090000");
}

TEST_F(CodecSettingsTest, ReadOnlyMachineHiveIsSkippedSilently) {
    // A machine hive whose folder cannot be made (a plain file stands in its way).
    fs::create_directories(root / "machine");
    // The path is taken by a file, so creating the hive's folder fails even for a user whom the
    // permissions below do not stop.
    std::ofstream(root / "machine" / "Tolvane") << "not a folder";
    ::chmod((root / "machine").c_str(), 0555);
    SetVideo(0, 2500000);
    int asked = 0;
    SetVfwDialogHook([&](std::uint32_t) { ++asked; });
    Run([&](CAVIProfilesEditor& page) {
        SelectRow(page, IDC_PG_VCODEC, 24);
        Click(page, IDC_PG_VCONFIG);
    });
    ::chmod((root / "machine").c_str(), 0755);
    // The driver step runs although the rate could not be written before it.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(MachineHive()));
    // With no key to open, ReadOn2Bitrate returns early and the profile keeps its rate.
    EXPECT_EQ(Video()->GetInfo().bitrate, 2500000);
    // Lagarith: the driver step only.
    asked = 0;
    Run([&](CAVIProfilesEditor& page) {
        SelectRow(page, IDC_PG_VCODEC, 29);
        Click(page, IDC_PG_VCONFIG);
    });
    // The counter was reset, so this one call comes from row 29 alone.
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace qc::ui
