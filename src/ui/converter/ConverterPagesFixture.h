/*
 * Builds a working export window for tests and offers short helpers that act on its pages as a
 * user would. SetUp stacks the parts in order of need: profile configuration, manager, port,
 * profile source, owner window, export window and finally the fixture project. TearDown takes them
 * apart starting from the window. A test calls Open to hand the project to the window, changes
 * controls through Click, Choose and Leave, and then uses Export and Probe to run the conversion
 * and examine the written files.
 */
#pragma once
// The export window over a fixture project, as the pages' tests drive it.
#include "ui/converter/ConverterPages.h"
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/xmp/XMPHelper.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/filedesc/FileDesc.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DrawnControl.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/LosslessManager.h"
#include "ui/converter/ManagerProfiles.h"

namespace qc::ui::test {

namespace fs = std::filesystem;

// The numbers repeat between pages: 1034 is both kJoin and kEmbed360, and 2249 both kDate and
// kProjection. An id therefore means something only together with the page it is looked up on.
inline constexpr UINT kJoin = 1034, kByMarkers = 1170, kBySize = 1296, kSizeBox = 1176,
                      kTitle = 2003, kDate = 2249, kEmbed360 = 1034, kProjection = 2249,
                      kStereo = 2251, kExportOptions = 2252;

// The export window over the background fixture (scenes "A", disabled "B", "C:1"), with the
// editor's profile manager holding qcexport's lossless MKV profile.
class ConverterPagesTest : public project::testing::ProjectTest {
protected:
    // A failed ASSERT leaves this method early, yet GoogleTest still calls TearDown, which is why
    // the window is tested for null there.
    void SetUp() override {
        ProjectTest::SetUp();
        // The preview's player plays into no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        project::InstallSceneFactory();
        ASSERT_TRUE(xmp::InitXmpToolkit());
        auto& params = settings::GetAppParams();
        params.UsedDevice = 0;
        params.ShowInfo = 1;
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        profiles::SetProfileConfig(config.Get());
        profiles::ProfileManagerOptions options;
        options.installFolder = (qc::test::TestRoot() / "install").string() + "/";
        fs::create_directories(options.installFolder);
        manager = std::make_unique<profiles::CProfileManager>("Quillcut", "Profiles", 0, options);
        manager->m_nGroup = 0;
        manager->SelectFormat(16);
        auto profile = media::CreatePropertyBag();
        ASSERT_TRUE(SUCCEEDED(profile->LoadFromFile(
            (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac-25.xml").string())));
        LeaveFrameOpen(*profile);
        manager->AddProfile(profile.Get());
        // Takes the last profile of the list as the one just added.
        manager->SetProfileIndex(manager->GetProfileCount() - 1);
        port = std::make_unique<CManagerProfiles>(*manager);
        // The source hands out a bare pointer to the port and captures the fixture, so it must be
        // cleared before either goes away.
        SetConverterProfileSource(
            [this](ConverterForm) -> IConverterProfiles* { return port.get(); });
        // Starts from an empty folder, so that files left by an earlier test cannot pass for
        // outputs of this one.
        fs::remove_all(host.videos);
        fs::create_directories(host.videos);
        ASSERT_TRUE(
            owner.Create("QcPagesOwner", "", wk::WS_POPUP, RECT{0, 0, 1000, 800}, nullptr, 0));
        window = std::make_unique<CMainDlg>();
        ASSERT_TRUE(window->CreateExportWindow(&owner));
        window->ShowWindow(wk::SW_SHOW);
        ASSERT_NE(window->GetPanel(), nullptr);
        p = MakeBackgroundFixture();
        ASSERT_TRUE(p);
    }
    // The order matters: the window lets go of the project and is destroyed first, then the
    // profile source is cleared, and only then do the port and the manager under it go.
    void TearDown() override {
        if (window) {
            window->DetachExportSource();
            window->DestroyWindow();
            window.reset();
        }
        owner.DestroyWindow();
        SetConverterProfileSource(nullptr);
        port.reset();
        manager.reset();
        profiles::SetProfileConfig(nullptr);
        ProjectTest::TearDown();
    }
    // The project is built for export before the window receives it. SetUp does not do this, so a
    // test can still alter the fixture first.
    void Open() {
        p->BuildProject(project::CProject::kBuildExport, nullptr, 0);
        window->OpenExport(*p, nullptr);
    }
    CTessalonPanel& Panel() { return *window->GetPanel(); }
    CAdditionalSettings& Additional() { return *Panel().GetAdditional(); }
    C360VideoSettings& Page360() { return *Panel().Get360(); }
    static void Click(wk::Dialog& page, UINT id) { wk::user::Click(page.GetDlgItemHwnd(id)); }
    static void Choose(wk::Dialog& page, UINT id, int item) {
        wk::user::Select(page.GetDlgItemHwnd(id), item);
    }
    // Gives -1 when nothing is selected.
    static int Selected(wk::Dialog& page, UINT id) {
        return int(wk::SendMessage(page.GetDlgItemHwnd(id), wk::CB_GETCURSEL, 0, 0));
    }
    static std::string Dump(const C360VideoSettings& page) {
        CJsonWriter w;
        page.Describe(w);
        return w.Text();
    }
    // Sends the page the notification an edit gives on losing the focus, so its handler runs
    // without any real change of focus.
    static void Leave(wk::Dialog& page, UINT id) {
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), wk::EN_KILLFOCUS),
                         LPARAM(page.GetDlgItemHwnd(id)));
    }
    // A control that does not exist also gives false, so a false result alone does not show that
    // it is there and disabled.
    static bool Enabled(wk::Dialog& page, UINT id) {
        wk::Wnd* c = page.GetDlgItem(id);
        return c && c->IsWindowEnabled();
    }
    bool Window360Enabled(UINT id) { return Enabled(Page360(), id); }
    // Shown by its own style (the export window's owner is never shown in the tests).
    static bool Shown(wk::Wnd& w) { return (w.GetStyle() & wk::WS_VISIBLE) != 0; }
    // The caller's arguments go between the fixed options and the file name. A failing exit code
    // is recorded as a test failure, but the output is returned all the same.
    std::string Probe(const std::string& file, std::vector<std::string> args) {
        std::vector<std::string> argv{qc::test::FindTool("ffprobe"), "-v", "error"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(file);
        auto r = qc::test::RunCommand(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // The outputs of a run of every row.
    std::vector<std::string> Export() {
        exporting::ExportJobEvents events;
        events.askOverwrite = [](const std::string&) { return exporting::OverwriteAnswer::Yes; };
        // The pages' values are saved before the run starts, because the run reads the record of
        // choices and not the controls.
        Panel().SavePages();
        EXPECT_TRUE(SUCCEEDED(window->GetExportRun().Run(true, events)))
            << window->GetExportRun().State().firstError;
        return window->GetExportRun().State().written;
    }

    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<profiles::CProfileManager> manager;
    // Declared after the manager it refers to, so it is also destroyed before it.
    std::unique_ptr<CManagerProfiles> port;
    wk::test::Harness h;
    wk::Wnd owner;
    std::unique_ptr<CMainDlg> window;
    project::ProjectRef p;
};

} // namespace qc::ui::test
