#include "ui/converter/ConverterWindow.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "platform/window/core/WindowPlacement.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/burner/BurnerPanel.h"
#include "ui/converter/ConverterTables.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/SwitchOff.h"
#include "ui/ribbon/RibbonControls.h"

namespace qc::ui {
namespace {

// The window works on the fixture's own profiles object, so a test can fill the file list before
// the window opens and read the chosen device and format afterwards. Setting missing to true
// before the run makes the source answer null.
class ConverterWindowTest : public ::testing::Test {
protected:
    // The settings outlive a test, and several tests change the device, the information area or
    // the ribbon state, so those three start from known values here.
    void SetUp() override {
        auto& p = settings::GetAppParams();
        p.UsedDevice = 0;
        p.ShowInfo = 1;
        p.MinimizedRibbon = 0;
        // Each request adds one entry to sources, true for the stabilisation form, which shows
        // both how often and for which form a manager was asked for.
        SetConverterProfileSource([this](ConverterForm form) -> IConverterProfiles* {
            sources.push_back(form == ConverterForm::Stabilization);
            return missing ? nullptr : &profiles;
        });
        h.SetWorkArea(RECT{0, 0, 1920, 1040});
    }
    // The installed source holds a pointer to this fixture; left in place it would dangle once the
    // test object is gone.
    void TearDown() override { SetConverterProfileSource(nullptr); }

    // Runs a tool window; act sees it after its initialisation and ends it (else it is ended).
    INT_PTR Run(ConverterForm form, std::function<void(CMainDlg&)> act) {
        ToolWindowOptions o;
        o.form = form;
        // A form without a menu text id gets an empty title, which the options take as the default
        // caption. Otherwise the text is capitalised and prefixed, so "Video converter" becomes
        // "Zarnik Video Converter".
        o.title = ToolTextId(form) ? ToolCaption(Text(ToolTextId(form))) : "";
        CMainDlg d(o, nullptr);
        // The enumerator has to be handed over before DoModal creates the window; with it the
        // result does not depend on the drives of the machine running the test.
        d.SetDriveEnumerator(std::make_unique<NoDrives>());
        // Registered before DoModal because that call returns only once the dialog has ended. The
        // callback uses act by reference, which is still alive for that whole time.
        h.OnModal<CMainDlg>([&](CMainDlg& w) {
            act(w);
            // Some tests close the window themselves, so it is ended here only if still open. A
            // failed ASSERT inside act leaves only act, so this still runs and DoModal can return.
            if (!w.IsModalDone())
                w.EndDialog(wk::IDCANCEL);
        });
        return d.DoModal();
    }
    // Reports a machine without optical drives: an empty list and no volume for any name asked
    // about.
    struct NoDrives : IDriveEnumerator {
        std::vector<std::string> ListDrives() override { return {}; }
        std::optional<DiscVolume> QueryDrive(const std::string&) override { return {}; }
    };
    // Captions come in ribbon order with hidden tabs left out, so a comparison checks both the
    // order and the visibility.
    static std::vector<std::string> VisibleTabs(const CMainDlg& w) {
        std::vector<std::string> tabs;
        for (int i = 0; i < w.GetRibbon()->GetTabCount(); ++i)
            if (w.GetRibbon()->GetTab(i)->IsVisible())
                tabs.push_back(w.GetRibbon()->GetTab(i)->GetCaption());
        return tabs;
    }
    // Sends a command update for the id to the target and reads the resulting state, so a test can
    // see whether a button is greyed without executing its command.
    static bool Enabled(wk::Wnd& target, UINT id) {
        wk::CmdUIState s;
        s.m_nID = id;
        s.DoUpdate(&target, TRUE);
        return s.enabled;
    }
    wk::test::Harness h;
    CConverterProfiles profiles;
    bool missing = false;
    std::vector<bool> sources;
};

TEST_F(ConverterWindowTest, EachFormShowsItsTabsAndStartsOnItsTab) {
    struct Case {
        ConverterForm form;
        const char* caption;
        std::vector<std::string> tabs;
        const char* start;
        // Whether the form creates a drive watcher. The burner form expects none, although it is
        // the one that writes discs.
        bool drives;
    };
    const Case cases[] = {
        {ConverterForm::Converter,
         "Zarnik Video Converter",
         {"Devices", "Formats", "Editor", "Conversion", "Disc Burner", "Information"},
         "Formats",
         true},
        {ConverterForm::Stabilization,
         "Zarnik Video Stabilization",
         {"Stabilization", "Formats", "Editor", "Conversion", "Information"},
         "Stabilization",
         true},
        {ConverterForm::Downloader,
         "Zarnik Video Downloader",
         {"Formats", "Editor", "Conversion", "Downloader", "Disc Burner", "Information"},
         "Downloader",
         false},
        {ConverterForm::Burner,
         "Zarnik Disc Burner",
         {"Disc Burner", "Information"},
         "Disc Burner",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The window is inspected as it stands after initialisation, before any command, so the
        // selected tab is the form's start tab.
        Run(c.form, [&](CMainDlg& w) {
            EXPECT_EQ(w.GetWindowText(), c.caption);
            EXPECT_EQ(VisibleTabs(w), c.tabs);
            EXPECT_EQ(w.GetRibbon()->GetSelectedTab()->GetCaption(), c.start);
            EXPECT_EQ(w.GetDriveWatcher() != nullptr, c.drives);
        });
    }
    // The stabilisation tool asked for its own profile manager.
    EXPECT_EQ(sources, (std::vector<bool>{false, true, false, false}));
    // The export form is not in the table because it does not run as a modal tool; its flags are
    // checked directly below.
    EXPECT_EQ(PlacementKeyOf(ConverterForm::Stabilization), "CMainDlgVideoStab");
    const ConverterFlags e = FlagsOf(ConverterForm::Export);
    EXPECT_TRUE(e.exportMode && e.formatsTab && e.fixedFiles);
    EXPECT_FALSE(e.dvdDrives || e.addFiles || e.devicesTab || e.burner || e.downloader);
}

// After a DVD conversion the stand-alone converter offers to write the DVD: Yes makes the folder
// the burner's pending one and shows the Disc Burner tab; No leaves both.
TEST_F(ConverterWindowTest, AFinishedDvdIsOfferedToTheBurner) {
    // An empty device reference keeps real drives out of the test. The page starts on a pending
    // folder as soon as it knows the disc, and here it gets no device to learn one from.
    burner::CBurnerPanel::SetDiscIOFactory([] { return media::Ref<media::IDiscIO>(); });
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        ASSERT_NE(w.GetBurnerPanel(), nullptr);
        const int before = w.GetRibbon()->GetSelectedIndex();
        // The offer is a question that blocks until answered, so the answer is queued first. No
        // must return false, leave no pending folder and keep the selected tab.
        h.AnswerTask(wk::IDNO);
        EXPECT_FALSE(w.OfferDvdBurning("/out/Movie/"));
        EXPECT_TRUE(w.GetBurnerPanel()->PendingDvdFolder().empty());
        EXPECT_EQ(w.GetRibbon()->GetSelectedIndex(), before);
        h.AnswerTask(wk::IDYES);
        EXPECT_TRUE(w.OfferDvdBurning("/out/Movie/"));
        EXPECT_EQ(h.ShownTasks().back().content, Text(23051));
        EXPECT_EQ(w.GetBurnerPanel()->PendingDvdFolder(), "/out/Movie/");
        EXPECT_EQ(w.GetRibbon()->GetSelectedTab()->GetCaption(), "Disc Burner");
    });
    // The burner window opened for a DVD folder has it pending.
    ToolWindowOptions o;
    o.form = ConverterForm::Burner;
    // The folder travels in the options, which Run does not fill in, so this part builds its
    // dialog by hand.
    o.pendingDvdFolder = "/out/Other/";
    CMainDlg d(o, nullptr);
    d.SetDriveEnumerator(std::make_unique<NoDrives>());
    h.OnModal<CMainDlg>([&](CMainDlg& w) {
        ASSERT_NE(w.GetBurnerPanel(), nullptr);
        EXPECT_EQ(w.GetBurnerPanel()->PendingDvdFolder(), "/out/Other/");
        w.EndDialog(wk::IDCANCEL);
    });
    d.DoModal();
    // The factory is static and would otherwise carry over into later tests.
    burner::CBurnerPanel::SetDiscIOFactory(nullptr);
}

TEST_F(ConverterWindowTest, EnterEscapeAndTheEditorTabLeaveTheWindowAsItIs) {
    profiles.AddFile("/media/a.mp4", 1000);
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        h.Key(wk::VK_RETURN, {}, w.m_hWnd);
        h.Key(wk::VK_ESCAPE, {}, w.m_hWnd);
        // The same ids sent as plain commands take the route of a dialog's default buttons rather
        // than the keyboard's, and must not end the window either.
        w.SendMessage(wk::WM_COMMAND, wk::IDOK, 0);
        w.SendMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
        EXPECT_FALSE(w.IsModalDone());
        wk::RibbonBar* ribbon = w.GetRibbon();
        const int before = ribbon->GetSelectedIndex();
        // The tab acts as a button: selecting it is refused and the selection stays, yet the
        // editor is opened once.
        EXPECT_FALSE(ribbon->SelectTab(ribbon->IndexOfTab(w.GetTab(CMainDlg::TabEditor))));
        EXPECT_EQ(ribbon->GetSelectedIndex(), before);
        EXPECT_EQ(w.m_nEditorOpens, 1);
    });
}

TEST_F(ConverterWindowTest, WithoutAReadyProfileManagerTheWindowEndsWithTwo) {
    missing = true;
    // Queued for the error message that the window shows while it initialises, before any test
    // callback could act.
    h.AnswerTask(wk::IDOK);
    ToolWindowOptions o;
    o.form = ConverterForm::Converter;
    CMainDlg d(o, nullptr);
    // No modal callback is registered, so the window has to end itself for DoModal to return.
    EXPECT_EQ(d.DoModal(), 2);
    ASSERT_EQ(h.ShownTasks().size(), 1u);
    EXPECT_EQ(h.ShownTasks()[0].instruction, "Integration of application is corrupted");
    EXPECT_EQ(h.ShownTasks()[0].title, "Error");
}

TEST_F(ConverterWindowTest, FirstPlacementFollowsTheWorkAreaAndIsKeptPerLanguage) {
    struct Case {
        RECT work;
        int height;
        bool infoShown;
    };
    // A work area 690 high gives a window of 650 without the information area, 790 gives 730 with
    // it, and 1040 gives 760. The width stays 960 throughout.
    const Case cases[] = {
        {RECT{0, 0, 1280, 690}, 650, false},
        {RECT{0, 0, 1280, 790}, 730, true},
        {RECT{0, 0, 1920, 1040}, 760, true},
    };
    for (const Case& c : cases) {
        // Set again for each case so that the short screen, which opens without the information
        // area, cannot influence the next one.
        settings::GetAppParams().ShowInfo = 1;
        h.SetWorkArea(c.work);
        // These runs finish through EndDialog and not through the closing command. Were the
        // placement stored on that path, the second case would come back with the first one's
        // height.
        Run(ConverterForm::Burner, [&](CMainDlg& w) {
            RECT r{};
            w.GetWindowRect(&r);
            EXPECT_EQ(r.bottom - r.top, c.height);
            EXPECT_EQ(r.right - r.left, 960);
            EXPECT_EQ(w.GetPanel()->IsInformationShown(), c.infoShown);
        });
    }
    // Closing stores the placement under the key and the language; the next window takes it.
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        w.MoveWindow(40, 30, 900, 700, TRUE);
        w.GetRibbon()->SetRibbonMinimized(true);
        // This command closes the window in timed steps, so the modal loop is over only after some
        // time has been let pass.
        w.SendMessage(wk::WM_COMMAND, 34829, 0);
        h.Advance(250);
        EXPECT_TRUE(w.IsModalDone());
    });
    wk::WindowPlacement stored;
    // The stored name is the form's key, an underscore and the language number, here 0.
    ASSERT_TRUE(wk::LoadWindowPlacement("CMainDlgConverter_0", stored));
    EXPECT_EQ(stored.normal.right - stored.normal.left, 900);
    EXPECT_EQ(settings::GetAppParams().MinimizedRibbon, 1);
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        RECT r{};
        w.GetWindowRect(&r);
        // 700 is the height set by the earlier window, not the 760 a first placement would give on
        // this work area.
        EXPECT_EQ(r.bottom - r.top, 700);
        EXPECT_TRUE(w.GetRibbon()->IsRibbonMinimized());
    });
}

TEST_F(ConverterWindowTest, DevicesFormatsAndTheProjectsPreset) {
    auto& p = settings::GetAppParams();
    p.UsedDevice = 99; // out of range: device 0
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        // The setting itself is corrected, not just the device handed to the profiles.
        EXPECT_EQ(p.UsedDevice, 0);
        EXPECT_EQ(profiles.GetDevice(), 0);
        EXPECT_TRUE(w.GetFormatGroup(0)->IsVisible());
        // Device commands are 25150 plus the device number, so 25165 selects device 15. Its format
        // group replaces that of device 0.
        w.SendMessage(wk::WM_COMMAND, 25165, 0);
        EXPECT_EQ(p.UsedDevice, 15);
        EXPECT_TRUE(w.GetFormatGroup(15)->IsVisible());
        EXPECT_FALSE(w.GetFormatGroup(0)->IsVisible());
        w.SendMessage(wk::WM_COMMAND, 25158, 0); // not shown: device 0
        EXPECT_EQ(profiles.GetDevice(), 0);
        // A format the device does not offer changes nothing.
        const int format = profiles.GetOutputFormat();
        // Format commands are 25100 plus the format number, so this asks for format 10 while
        // device 0 is selected.
        w.SendMessage(wk::WM_COMMAND, 25110, 0);
        EXPECT_EQ(profiles.GetOutputFormat(), format);
        // Preset 7 (Android, MP4) as the editor applies it, then another format.
        std::uint32_t word = 7 | kPresetChangedFlag;
        // The window now writes to the local word. Choosing device 16 and format 8 matches preset
        // 7, so the changed flag is cleared and plain 7 remains.
        w.SetExportPresetWord(&word);
        w.SendMessage(wk::WM_COMMAND, 25166, 0);
        w.SendMessage(wk::WM_COMMAND, 25108, 0);
        EXPECT_EQ(word, 7u);
        // Device 15 with format 19 no longer matches the preset: the flag comes back, while the
        // preset number 7 is kept in the word.
        w.SendMessage(wk::WM_COMMAND, 25165, 0);
        w.SendMessage(wk::WM_COMMAND, 25119, 0);
        EXPECT_EQ(profiles.GetOutputFormat(), 19);
        EXPECT_EQ(word, 7u | kPresetChangedFlag);
        // The word is local to this callback and the window outlives it, so the pointer is taken
        // back before the callback returns.
        w.SetExportPresetWord(nullptr);
        // A device of one format hides the Formats tab.
        w.SendMessage(wk::WM_COMMAND, 25153, 0);
        EXPECT_FALSE(w.GetTab(CMainDlg::TabFormats)->IsVisible());
        w.SendMessage(wk::WM_COMMAND, 25150, 0);
        EXPECT_TRUE(w.GetTab(CMainDlg::TabFormats)->IsVisible());
    });
    // The stored device is written to the hive when it changes.
    p.UsedDevice = 7;
    // The 7 exists only in memory. Reading the stored settings again has to replace it with 0, the
    // device last chosen in the window.
    base::ReadAppParameters(nullptr);
    EXPECT_EQ(p.UsedDevice, 0);
}

TEST_F(ConverterWindowTest, StabilisationControlsClampAndReset) {
    auto& p = settings::GetAppParams();
    Run(ConverterForm::Stabilization, [&](CMainDlg& w) {
        wk::BarControl* shakiness = w.GetRibbon()->FindControl(28431);
        ASSERT_NE(shakiness, nullptr);
        // Setting the text alone does not apply it; the command that follows does. 12 is above the
        // upper limit of 10, so both the box and the setting end at 10.
        shakiness->SetEditText("12");
        w.SendMessage(wk::WM_COMMAND, 28431, 0);
        EXPECT_EQ(shakiness->GetEditText(), "10");
        EXPECT_EQ(p.StabShakiness, 10);
        p.StabSharpen = 0.2;
        // The reset covers settings changed outside the ribbon as well: sharpening was altered
        // directly, and shakiness goes to its default of 5 rather than to its earlier value.
        w.SendMessage(wk::WM_COMMAND, 20319, 0);
        EXPECT_EQ(p.StabShakiness, 5);
        EXPECT_EQ(p.StabSharpen, 0.8);
    });
}

TEST_F(ConverterWindowTest, CloseDuringAConversionAsksAndWaitsForTheRunToStop) {
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        // Bit 0 is the converting bit, so the window believes a run is going although none was
        // started.
        w.SetTaskRunning(0, true);
        // The stop request starts out as 1; a run in progress has it at 0, which lets the test see
        // it being raised.
        w.m_bAbortConversion = 0;
        h.AnswerTask(wk::IDNO);
        w.SendMessage(wk::WM_CLOSE, 0, 0);
        // After No, a full second passes to show that no delayed step closes the window or stops
        // the run.
        h.Advance(1000);
        EXPECT_FALSE(w.IsClosing());
        EXPECT_EQ(w.m_bAbortConversion.load(), 0);
        h.AnswerTask(wk::IDYES);
        w.SendMessage(wk::WM_CLOSE, 0, 0);
        // The closing bit is set at once on Yes, whereas the window itself stays until the run has
        // stopped.
        EXPECT_TRUE(w.GetTaskFlags()->load() & kActivityClosing);
        h.Advance(1000);
        EXPECT_EQ(w.m_bAbortConversion.load(), 1);
        EXPECT_FALSE(w.IsModalDone());
        // Stands for the run reacting to the stop request. Only when the bit is gone does the next
        // step of the wait end the window.
        w.SetTaskRunning(0, false);
        h.Advance(250);
        EXPECT_TRUE(w.IsModalDone());
    });
    // One question for each close message: the waiting steps do not ask again.
    EXPECT_EQ(h.ShownTasks().size(), 2u);
}

TEST_F(ConverterWindowTest, ADeletedSourceIsClosedWhenIdleAndStopsARun) {
    const auto file = test::TestRoot() / "clip.mp4";
    test::WriteFileBytes(file, "x");
    profiles.AddFile(file.string(), 1000);
    profiles.AddFile((test::TestRoot() / "kept.mp4").string(), 1000);
    // The second file has to exist on disk, or the periodic check would treat it as deleted too.
    test::WriteFileBytes(test::TestRoot() / "kept.mp4", "x");
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        // Removed once the window is open, so the loss is found by the check that runs over time.
        std::filesystem::remove(file);
        w.SetTaskRunning(0, true);
        w.m_bAbortConversion = 0;
        h.Advance(500);
        // During a run the loss only raises the stop request. The list keeps both entries until
        // the run is over, and the next check then drops the missing one.
        EXPECT_EQ(w.m_bAbortConversion.load(), 1);
        EXPECT_EQ(profiles.GetFileCount(), 2);
        w.SetTaskRunning(0, false);
        h.Advance(500);
        EXPECT_EQ(profiles.GetFileCount(), 1);
        EXPECT_EQ(profiles.GetFilePath(0), (test::TestRoot() / "kept.mp4").string());
    });
}

TEST_F(ConverterWindowTest, ShutdownWhenDoneStaysOffWhenTheSettingsAreCancelled) {
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        // The command opens the settings window modally inside its own handling, so the answer to
        // it must be registered before the command is sent.
        h.OnModal<CSwitchOff>([](CSwitchOff& s) { s.EndDialog(wk::IDCANCEL); });
        w.SendMessage(wk::WM_COMMAND, 21002, 0);
        EXPECT_FALSE(w.IsShutdownWhenDone());
        h.OnModal<CSwitchOff>([](CSwitchOff& s) { s.EndDialog(wk::IDOK); });
        w.SendMessage(wk::WM_COMMAND, 21002, 0);
        EXPECT_TRUE(w.IsShutdownWhenDone());
    });
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// RM has no video encoder in this build: its button is greyed and its tip says why; MXF, which
// this build writes, is offered as before.
TEST_F(ConverterWindowTest, FormatsThisBuildCannotWriteAreGreyedWithTheReason) {
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        wk::BarControl* rm = w.GetRibbon()->FindControl(25106);
        wk::BarControl* mxf = w.GetRibbon()->FindControl(25126);
        ASSERT_NE(rm, nullptr);
        ASSERT_NE(mxf, nullptr);
        // The tip is printed when the check fails, because its wording is what is being tested.
        EXPECT_NE(rm->GetTooltip().find("has no encoder"), std::string::npos) << rm->GetTooltip();
        EXPECT_NE(rm->GetTooltip().find("RealVideo"), std::string::npos) << rm->GetTooltip();
        EXPECT_EQ(mxf->GetTooltip().find("encoder"), std::string::npos) << mxf->GetTooltip();
        EXPECT_FALSE(Enabled(w, 25106));
        EXPECT_TRUE(Enabled(w, 25126));
    });
}

TEST_F(ConverterWindowTest, TheSiteLinkCarriesThePartnerEncoded) {
    EXPECT_EQ(SiteAddressWithPartner("https://s/", ""), "https://s/");
    // An address that already has a query gets the partner joined with "&"; one without gets "?",
    // as the link opened further down shows.
    EXPECT_EQ(SiteAddressWithPartner("https://s/?a=1", "x"), "https://s/?a=1&Partner=x");
    auto& p = settings::GetAppParams();
    // Holds characters that mean something in a query or to a shell, and one two-byte UTF-8
    // letter. Each of those bytes must come out as a percent code, a space as %20, while the
    // hyphen stays as it is.
    p.Partner = "a b&c=d/\xC3\xA9;rm -rf";
    std::vector<std::string> opened;
    RibbonLinkServices links = GetRibbonLinkServices();
    // The link services are shared by the whole process, so the originals are kept and restored
    // once the window is gone.
    const RibbonLinkServices saved = links;
    links.siteAddress = "https://www.example.com/";
    // Records the address in place of opening a browser.
    links.open = [&](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    SetRibbonLinkServices(links);
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        wk::BarControl* site = w.GetRibbon()->FindControl(22304);
        ASSERT_NE(site, nullptr);
        site->OnExecute();
    });
    SetRibbonLinkServices(saved);
    // The fixture's set-up does not reset the partner, so it is cleared here for the tests that
    // follow.
    p.Partner.clear();
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://www.example.com/?Partner=a%20b%26c%3Dd%2F%C3%A9%3Brm%20-rf"});
}

TEST_F(ConverterWindowTest, TheExportWindowDrivesTheMainWindowsExportTab) {
    wk::Wnd owner;
    ASSERT_TRUE(owner.Create("QcTestOwner", "", wk::WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 0));
    wk::CommandBars bars(&owner);
    wk::RibbonBar* ribbon = bars.AddRibbonBar("The Ribbon");
    ExportRibbonHost host;
    host.ribbon = ribbon;
    host.formatsTab = ribbon->AddTab(22019, "Export project");
    // Disabled beforehand so that finding it enabled later proves the export window did it.
    host.formatsTab->SetEnabled(false);
    // Only the shown devices get a group; the other slots of the array stay null.
    for (int d : kShownDevices)
        host.formatGroups[size_t(d)] = host.formatsTab->AddGroup(25006, "Formats");
    std::atomic<std::uint32_t> mainWord{0};
    // Declared after the word, the ribbon and the owner, all of which it points to, so it is
    // destroyed before them.
    CMainDlg w;
    // The word and the ribbon are handed over before creation, because creating the window already
    // enables the tab and selects a device's group.
    w.SetTaskFlags(&mainWord);
    w.SetExportRibbon(host);
    ASSERT_TRUE(w.CreateExportWindow(&owner));
    EXPECT_TRUE(w.IsExportMode());
    EXPECT_TRUE(host.formatsTab->GetEnabled()); // the idle window enables it
    EXPECT_TRUE(host.formatGroups[0]->IsVisible());
    // The main window passes on the same command ids that the tools use: 25165 for device 15 and
    // 25119 for format 19.
    w.OnExportRibbonCommand(25165);
    EXPECT_TRUE(host.formatGroups[15]->IsVisible());
    EXPECT_FALSE(host.formatGroups[0]->IsVisible());
    w.OnExportRibbonCommand(25119);
    EXPECT_EQ(profiles.GetOutputFormat(), 19);
    // Its panel comes with the first show; the Convert button is the run's.
    EXPECT_EQ(w.GetPanel(), nullptr);
    // Creation leaves the window hidden and without a panel; the first show builds it.
    w.ShowWindow(wk::SW_SHOW);
    ASSERT_NE(w.GetPanel(), nullptr);
    w.SendMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    EXPECT_EQ(w.m_ExportCommands, 1);
    // The activity word is the main window's; closing marks it and ends nothing itself.
    w.SetTaskRunning(0, true);
    EXPECT_EQ(mainWord.load(), kActivityConverting);
    w.SetTaskRunning(0, false);
    w.OnClose();
    EXPECT_TRUE(mainWord.load() & kActivityClosing);
    EXPECT_TRUE(wk::IsWindow(w.m_hWnd));
    // The child goes before its owner, while the ribbon it drives still exists.
    w.DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST_F(ConverterWindowTest, EveryRibbonControlHasItsWords) {
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        wk::RibbonBar* ribbon = w.GetRibbon();
        for (int t = 0; t < ribbon->GetTabCount(); ++t) {
            const wk::RibbonTab* tab = ribbon->GetTab(t);
            EXPECT_FALSE(tab->GetCaption().empty()) << tab->GetID();
            for (int g = 0; g < tab->GetGroupCount(); ++g) {
                const wk::RibbonGroup* group = tab->GetGroup(g);
                EXPECT_FALSE(group->GetCaption().empty()) << group->GetID();
                for (int i = 0; i < group->GetControlCount(); ++i) {
                    const wk::BarControl* c = group->GetControl(i);
                    // Logos, galleries and progress bars are drawn without a caption, so an empty
                    // one is accepted for these types only.
                    if (c->GetType() == wk::ControlLogo || c->GetType() == wk::ControlGallery ||
                        c->GetType() == wk::ControlProgress)
                        continue;
                    EXPECT_FALSE(c->GetCaption().empty()) << c->GetID();
                }
            }
        }
        // The site link is the converter's (it names the partner); the others the main window's.
        EXPECT_EQ(ribbon->FindControl(22304)->GetClassName(), "CTessalonSiteControlHyperlink");
        EXPECT_EQ(ribbon->FindControl(22304)->GetCaption(), "Visit Tolvane Site");
    });
    // A tool's run button converts its files: it does not say "Export project".
    for (ConverterForm form : {ConverterForm::Converter, ConverterForm::Stabilization})
        Run(form, [&](CMainDlg& w) {
            // The stand-alone tools must label this button for their own file list; its tip has to
            // be the same as that of control 25037.
            const wk::BarControl* run = w.GetRibbon()->FindControl(25036);
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->GetCaption(), "Start conversion");
            EXPECT_EQ(run->GetTooltip(), w.GetRibbon()->FindControl(25037)->GetTooltip());
        });
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST_F(ConverterWindowTest, AddDvdDropsDownTheDrives) {
    Run(ConverterForm::Converter, [&](CMainDlg& w) {
        // The menu is answered with 0, so no item is chosen and only its content is examined.
        h.AnswerMenu(0);
        w.SendMessage(wk::WM_COMMAND, 25031, 0);
        ASSERT_FALSE(h.ShownMenus().empty());
        const std::vector<std::string>& items = h.ShownMenus().back();
        // With no drives the menu still opens: a message takes the place of the drive list, and
        // the folder choice stays available as the last item.
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items.front(), "Drives not found");
        EXPECT_EQ(items.back(), "From HDD drive...");
    });
}

} // namespace
} // namespace qc::ui
