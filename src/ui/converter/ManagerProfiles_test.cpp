/*
 * Runs the port against a real profile manager over an install folder below the test root. The
 * first test makes choices through the port and compares what the port and the manager then
 * report. The second opens the main dialog headless with the port as its profile source and reads
 * the profile box.
 */
#include "ui/converter/ManagerProfiles.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/converter/ConverterWindow.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

class ManagerProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        // The config is published before the manager is constructed, and TearDown withdraws it
        // only after the manager is gone.
        profiles::SetProfileConfig(config.Get());
        install = (test::TestRoot() / "install").string() + "/";
        fs::create_directories(install);
        profiles::ProfileManagerOptions options;
        options.installFolder = install;
        manager = std::make_unique<profiles::CProfileManager>("Quillcut", "Profiles", 0, options);
        port = std::make_unique<CManagerProfiles>(*manager);
    }
    // Takes things down in reverse: the source goes first because its lambda hands out the port,
    // then the port because it refers to the manager.
    void TearDown() override {
        SetConverterProfileSource(nullptr);
        port.reset();
        manager.reset();
        profiles::SetProfileConfig(nullptr);
    }

    media::Ref<media::IProfileConfig> config;
    std::string install;
    std::unique_ptr<profiles::CProfileManager> manager;
    std::unique_ptr<CManagerProfiles> port;
    wk::test::Harness h;
};

TEST_F(ManagerProfilesTest, DevicesFormatsAndProfilesAreTheManagers) {
    ASSERT_TRUE(port->IsInitialized());
    port->RestoreChoices(0);
    EXPECT_EQ(manager->m_nGroup, 0);
    EXPECT_EQ(port->GetOutputFormat(), 27); // the PC's MP4
    ASSERT_GT(port->GetProfileCount(), 0);
    EXPECT_FALSE(port->GetProfileValue(0, "ProfileName").empty());
    EXPECT_EQ(port->GetProfileValue(0, "ProfileName"),
              manager->GetProfile(0)->GetString("ProfileName", 0, ""));
    // An index past the list finds no profile, which the port turns into an empty string.
    EXPECT_EQ(port->GetProfileValue(99, "ProfileName"), "");
    EXPECT_GT(port->GetFormatProfileCount(27), 0);

    port->SelectOutputFormat(16);
    EXPECT_EQ(port->GetOutputFormat(), 16);
    EXPECT_EQ(port->GetFormatExtension(16), ".mkv");
    // A format the group does not offer changes nothing.
    port->SelectOutputFormat(9);
    EXPECT_EQ(port->GetOutputFormat(), 16);
    // Another device: its own format list, remembered per group.
    port->SetDevice(1);
    EXPECT_EQ(port->GetDevice(), 1);
    EXPECT_EQ(port->GetOutputFormat(), 1);
    EXPECT_EQ(port->GetFormatExtension(1), "");
    port->SetDevice(0);
    // Format 16 was chosen on device 0 before the switch to device 1, so coming back must find it
    // again.
    EXPECT_EQ(port->GetOutputFormat(), 16);
    // Out of range: the PC.
    port->SetDevice(40);
    EXPECT_EQ(port->GetDevice(), 0);
    // A profile index past the list goes back to the first.
    port->SetCurrentProfile(port->GetProfileCount() + 3);
    EXPECT_EQ(port->GetCurrentProfile(), 0);
}

TEST_F(ManagerProfilesTest, TheWindowsProfileBoxListsTheManagersProfiles) {
    settings::GetAppParams().UsedDevice = 0;
    SetConverterProfileSource([this](ConverterForm) -> IConverterProfiles* { return port.get(); });
    ToolWindowOptions o;
    o.form = ConverterForm::Burner; // no drive watcher
    CMainDlg d(o, nullptr);
    // The handler is set before DoModal, which returns only once the dialog has ended; the handler
    // ends it.
    h.OnModal<CMainDlg>([&](CMainDlg& w) {
        ASSERT_TRUE(w.GetPanel());
        wk::ComboBox& box = w.GetPanel()->GetProfileBox();
        ASSERT_GT(box.GetCount(), 0);
        // Index -1 stands for the current profile here, the one the box should have selected.
        const std::string current = port->GetProfileValue(-1, "ProfileName");
        const std::string shown = box.GetLBText(box.GetCurSel());
        // The box text may hold more than the name, so the name only has to occur in it.
        EXPECT_NE(shown.find(current), std::string::npos) << shown << " / " << current;
        w.EndDialog(wk::IDCANCEL);
    });
    d.DoModal();
}

} // namespace
} // namespace qc::ui
