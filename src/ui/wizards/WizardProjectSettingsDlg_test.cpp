// The new-project wizard run headless: its tiles, device lists and size rules, the template menu,
// the import's cancel paths and what Finish writes into the project.

#include <gtest/gtest.h>

#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/wizards/WizardProjectSettingsDlg.h"

namespace qc::ui {
namespace {

using Dlg = CWizardProjectSettingsDlg;

// Drives the new-project wizard through a headless window harness and checks what it shows, what
// it refuses and what it leaves in the project and the settings. Each dialog test passes a
// responder to Run, which plays the user inside the modal loop, and the checks after DoModal read
// the project or the settings. The fixture replaces the language source and the message presenter,
// both global, so warnings land in a list instead of waiting for an answer. Settings are global
// too: they are copied before the test and put back after it, so a test may overwrite them freely.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings::GetAppParams();
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        p = project::CProject::CreateNew(nullptr, false);
        // Every task message is answered with OK at once and kept as "headline|text". Tests count
        // these entries, so the list grows over a whole test unless it is cleared.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& text,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            auto*) {
            messages.push_back(headline + "|" + text);
            return INT_PTR(msg::kAnswerOk);
        });
    }
    // The presenter captures this fixture and the string source is one of its members, so both are
    // unhooked here, before the fixture is destroyed.
    void TearDown() override {
        msg::SetTaskMessagePresenter(nullptr);
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        settings::GetAppParams() = saved;
    }
    // The cast is unchecked: the id must belong to an existing combo box of this dialog.
    static wk::ComboBox& Combo(Dlg& d, UINT id) {
        return *static_cast<wk::ComboBox*>(d.GetDlgItem(id));
    }
    static std::vector<std::string> Texts(Dlg& d, UINT id) {
        std::vector<std::string> out;
        for (int i = 0; i < Combo(d, id).GetCount(); ++i)
            out.push_back(Combo(d, id).GetLBText(i));
        return out;
    }
    static std::string Selected(Dlg& d, UINT id) {
        const int sel = Combo(d, id).GetCurSel();
        return sel < 0 ? "" : Combo(d, id).GetLBText(sel);
    }
    // The text must match an entry exactly. A failed ASSERT leaves this helper but not the calling
    // test, which goes on with the old selection.
    static void Choose(Dlg& d, UINT id, const std::string& text) {
        const int at = Combo(d, id).FindStringExact(-1, text);
        ASSERT_GE(at, 0) << text;
        wk::user::Select(d.GetDlgItemHwnd(id), at);
    }
    // Runs the dialog with the responder; the result.
    INT_PTR Run(Dlg& d, std::function<void(Dlg&)> respond) {
        // The responder has to be registered before DoModal, which does not return until the
        // dialog has ended.
        h.OnModal<Dlg>(std::move(respond));
        return d.DoModal();
    }
    wk::test::Harness h;
    base::CProgramStringSource strings;
    settings::AppParams saved;
    project::ProjectRef p;
    std::vector<std::string> messages;
};

TEST_F(WizardTest, TheRememberedKindPreselectsItsTile) {
    // The remembered kind is not the tile index: kind 1 selects tile 2, while kinds 2 and 3 share
    // tile 1.
    struct Case {
        int defType, tile;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 1}};
    for (const Case& c : cases) {
        settings::GetAppParams().DefProjectType = c.defType;
        Dlg d(p.Get(), 0);
        Run(d, [&](Dlg& w) {
            EXPECT_EQ(w.GetSelectedTile(), c.tile) << c.defType;
            EXPECT_FALSE(w.TilesHidden());
            wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
        });
    }
    // A kind from the caller removes the strip: the rows move into its place.
    RECT withTiles{}, withTitle{};
    {
        // Mode 0 keeps the tile strip. Its frame and title position are the reference for the
        // dialog without tiles below. The title is converted to client coordinates, so the
        // window's place on the screen does not matter.
        Dlg shown(p.Get(), 0);
        Run(shown, [&](Dlg& w) {
            w.GetWindowRect(&withTiles);
            w.GetDlgItem(Dlg::kTitle)->GetWindowRect(&withTitle);
            w.ScreenToClient(&withTitle);
            wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
        });
    }
    Dlg d(p.Get(), 1);
    Run(d, [&](Dlg& w) {
        EXPECT_TRUE(w.TilesHidden());
        RECT frame{}, title{}, tile{}, ok{};
        w.GetWindowRect(&frame);
        w.GetDlgItem(Dlg::kTitle)->GetWindowRect(&title);
        w.ScreenToClient(&title);
        w.GetDlgItem(Dlg::kTileFirst)->GetWindowRect(&tile);
        w.ScreenToClient(&tile);
        // The hidden tile keeps its rectangle, so its top still tells where the strip began and
        // where the title must now be.
        EXPECT_EQ(title.top, tile.top);
        EXPECT_LT(title.top, withTitle.top);
        // The frame must lose at the bottom exactly the height by which the rows moved up. If the
        // title rises by 80 pixels, the bottom edge rises by 80 as well.
        EXPECT_EQ(withTiles.bottom - frame.bottom, withTitle.top - title.top);
        w.GetDlgItem(wk::IDOK)->GetWindowRect(&ok);
        EXPECT_LT(ok.bottom, frame.bottom + 1);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
}

TEST_F(WizardTest, DeviceListsAndTheSizeRules) {
    settings::GetAppParams().DefDevice = 0;
    Dlg d(p.Get(), 1);
    Run(d, [&](Dlg& w) {
        Choose(w, Dlg::kDevice, "DVD");
        EXPECT_EQ(Texts(w, Dlg::kFrameRate),
                  (std::vector<std::string>{"DVD PAL 25 fps", "DVD NTSC 29.970 fps"}));
        EXPECT_EQ(Texts(w, Dlg::kFrequency), (std::vector<std::string>{"48000 Hz"}));
        // 1920 x 1080 has no DVD preset near it.
        EXPECT_EQ(w.GetFrameWidth(), 1024);
        EXPECT_EQ(Selected(w, Dlg::kResolution), "DVD PAL p576 pixels (16:9)");
        // An odd width typed and left: even, and the custom entry.
        wk::user::TypeText(w.GetDlgItemHwnd(Dlg::kWidth), "1919");
        // The width is corrected when the field loses the focus, so that notification is sent by
        // hand: the control's id and the code packed in wParam, its handle in lParam. 1919 then
        // becomes 1918, rounded down to even.
        w.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(Dlg::kWidth, wk::EN_KILLFOCUS),
                      LPARAM(w.GetDlgItemHwnd(Dlg::kWidth)));
        EXPECT_EQ(w.GetFrameWidth(), 1918);
        EXPECT_EQ(Selected(w, Dlg::kResolution), "Custom resolution");
        // Free configuration at 96000 Hz and 90 fps, then YouTube: 48000 Hz and 60 fps.
        Choose(w, Dlg::kDevice, "Free configuration");
        Choose(w, Dlg::kFrameRate, "90 fps");
        Choose(w, Dlg::kFrequency, "96000 Hz");
        // The count covers the test from its start, so it also proves that the earlier device,
        // size and frame rate changes raised no message.
        EXPECT_EQ(messages.size(), 1u); // the high-frequency warning
        Choose(w, Dlg::kDevice, "YouTube");
        EXPECT_EQ(Selected(w, Dlg::kFrequency), "48000 Hz");
        EXPECT_EQ(Selected(w, Dlg::kFrameRate), "60 fps");
        // The warning line shows with the devices that have one.
        EXPECT_FALSE(w.GetDlgItem(Dlg::kWarning)->IsWindowVisible());
        Choose(w, Dlg::kDevice, "Instagram");
        EXPECT_TRUE(w.GetDlgItem(Dlg::kWarning)->IsWindowVisible());
        // No audio: the sample rate is off.
        Choose(w, Dlg::kChannels, "No Audio");
        EXPECT_FALSE(w.GetDlgItem(Dlg::kFrequency)->IsWindowEnabled());
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
}

TEST_F(WizardTest, TemplateMenuDropsTheChoiceAndRestoresTheCaption) {
    project::ProjectRef templates = project::CProject::CreateNew(nullptr, false);
    templates->GetMetaTagsBlock().frameRate = 25;
    templates->AddNewScene()->SetTitle("Sunrise");
    // The lambda holds a reference to a local variable while the hook itself is global, so the
    // hook must be emptied before this test returns.
    BackgroundTemplateProjects() = [&] { return std::vector<project::ProjectRef>{templates}; };
    settings::GetAppParams().UsedBackgroundCat = 0;
    settings::GetAppParams().UsedBackground = 0;
    Dlg d(p.Get(), 1);
    // Stands for a template dialog closed with a choice. The choice itself is taken from the two
    // settings above, category 0 and background 0.
    d.runTemplateDialog = [] { return true; };
    Run(d, [&](Dlg& w) {
        // Read before any choice, so the restored caption is compared with what the dialog really
        // showed and not with a fixed text.
        const std::string first = w.GetDlgItemText(Dlg::kTemplate);
        w.OnTemplateCommand(Dlg::kChooseTemplate);
        EXPECT_TRUE(w.m_Template);
        EXPECT_EQ(w.GetDlgItemText(Dlg::kTemplate), "Sunrise");
        w.OnTemplateCommand(Dlg::kNoTemplate);
        EXPECT_FALSE(w.m_Template);
        EXPECT_EQ(w.GetDlgItemText(Dlg::kTemplate), first);
        // An index outside the list chooses nothing.
        settings::GetAppParams().UsedBackgroundCat = 4;
        // The list has one project, so category 4 is out of range. The template was dropped just
        // before, so one found now could come from this call alone.
        w.OnTemplateCommand(Dlg::kChooseTemplate);
        EXPECT_FALSE(w.m_Template);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    BackgroundTemplateProjects() = nullptr;
}

TEST_F(WizardTest, FinishWritesTheProjectAndABlankTitleIsRefused) {
    // The folder setting without its trailing "/": the file goes into it, not beside it.
    settings::GetAppParams().ProjectPath = "/tmp/projects";
    Dlg d(p.Get(), 1);
    const INT_PTR result = Run(d, [&](Dlg& w) {
        // Blanks instead of an empty text: the title is trimmed before it is tested. The refused
        // dialog stays open, and the same one is filled in again below.
        w.SetDlgItemText(Dlg::kTitle, "   ");
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
        EXPECT_FALSE(w.IsModalDone());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Title can't be empty!"), std::string::npos) << messages[0];
        // The title loses its outer blanks but keeps the slash. In the file name the slash becomes
        // an underscore, since it would otherwise separate folders.
        w.SetDlgItemText(Dlg::kTitle, " Holiday/2026 ");
        w.SetDlgItemText(Dlg::kAuthor, " Ann ");
        w.SetDlgItemText(Dlg::kDate, "2026-03-04 10:20");
        Choose(w, Dlg::kDevice, "Twitter");
        Choose(w, Dlg::kFrameRate, "25 fps");
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
    });
    ASSERT_EQ(result, wk::IDOK);
    EXPECT_EQ(d.m_nMode, 1);
    EXPECT_EQ(p->GetTitle(), "Holiday/2026");
    EXPECT_EQ(p->GetFilePath(), "/tmp/projects/Holiday_2026.vproj");
    EXPECT_EQ(p->GetMetaTagsBlock().author, "Ann");
    // Only the low 24 bits are compared with the device number, the same 9 that is remembered in
    // DefDevice below.
    EXPECT_EQ(p->Values().dstDevice & 0xFFFFFF, 9);
    // 1920 x 1080 has no Twitter preset near it: the first not larger in area.
    EXPECT_EQ(p->GetWidth(), 1280);
    EXPECT_EQ(p->GetHeight(), 720);
    EXPECT_DOUBLE_EQ(p->GetFrameRate(), 25.0);
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026. With tm_isdst at
    // -1, mktime finds out itself whether summer time applies: the typed date is local time.
    tm.tm_year = 126, tm.tm_mon = 2, tm.tm_mday = 4, tm.tm_hour = 10, tm.tm_min = 20;
    tm.tm_isdst = -1;
    EXPECT_EQ(p->GetMetaTagsBlock().creationTime, std::int64_t(std::mktime(&tm)));
    EXPECT_EQ(p->GetScenes().size(), 1u);
    EXPECT_EQ(settings::GetAppParams().DefAuthor, "Ann");
    EXPECT_EQ(settings::GetAppParams().DefDevice, 9);
    // Mode 1 is remembered as kind 0, the kind that preselects the first tile.
    EXPECT_EQ(settings::GetAppParams().DefProjectType, 0);
}

TEST_F(WizardTest, FinishAddsTheTemplateSceneAndRefusesATemplateWithoutARate) {
    for (double rate : {25.0, 0.0}) {
        project::ProjectRef templates = project::CProject::CreateNew(nullptr, false);
        templates->GetMetaTagsBlock().frameRate = rate;
        templates->AddNewScene()->SetTitle("Sunrise");
        // Refers to the project of this pass, so each pass sets the hook again before its dialog
        // runs, and it is emptied after the loop.
        BackgroundTemplateProjects() = [&] { return std::vector<project::ProjectRef>{templates}; };
        project::ProjectRef target = project::CProject::CreateNew(nullptr, false);
        Dlg d(target.Get(), 1);
        // A queued answer takes the place of a responder: it gives the dialog's result and its
        // choices as JSON, here mode 1 and the first template of the first project.
        wk::ModalAnswers::Get().QueueModal("CWizardProjectSettingsDlg", wk::IDOK,
                                           R"({"mode":1,"template":[0,0]})");
        messages.clear();
        ASSERT_EQ(d.DoModal(), wk::IDOK) << rate;
        // At 25 fps the template's scene joins the project's own, giving two scenes and no
        // message. At rate 0 the wizard still finishes with OK, but with one scene and one
        // message.
        EXPECT_EQ(target->GetScenes().size(), rate > 0 ? 2u : 1u) << rate;
        EXPECT_EQ(messages.size(), rate > 0 ? 0u : 1u) << rate;
    }
    BackgroundTemplateProjects() = nullptr;
}

TEST_F(WizardTest, DatesBefore1970AndNoDatesAreRefused) {
    Dlg d(p.Get(), 1);
    Run(d, [&](Dlg& w) {
        std::int64_t s = 0;
        // Covers a time before the epoch, a date without a time, text that is no date, a
        // thirteenth month and an empty field.
        for (const char* bad : {"1969-12-31 23:59", "1900-01-01", "abc", "2026-13-01", ""}) {
            w.SetDlgItemText(Dlg::kDate, bad);
            EXPECT_FALSE(w.ReadDate(s)) << bad;
        }
        w.SetDlgItemText(Dlg::kDate, "2000-01-01");
        EXPECT_TRUE(w.ReadDate(s));
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    // The time is read as UTC and its fraction dropped, so the result does not depend on the
    // machine's time zone. The refused inputs below give -1.
    EXPECT_EQ(ParseMediaCreationTime("2021-05-06T07:08:09.000000Z"), 1620284889);
    EXPECT_EQ(ParseMediaCreationTime("1969-05-06T07:08:09Z"), -1);
    EXPECT_EQ(ParseMediaCreationTime("9999-01-01T00:00:00Z"), -1);
    EXPECT_EQ(ParseMediaCreationTime(""), -1);
}

TEST_F(WizardTest, CancelledImportClosesAWizardOpenedForItElseKeepsTheTiles) {
    Dlg forImport(p.Get(), 2);
    // An empty list stands for a file dialog that was cancelled. The responder below does nothing,
    // so the IDCANCEL comes from the wizard itself.
    forImport.chooseFiles = [] { return std::vector<std::string>{}; };
    EXPECT_EQ(Run(forImport, [](Dlg&) {}), wk::IDCANCEL);

    // Starts on the first tile, so it is the click on the third that selects the import.
    settings::GetAppParams().DefProjectType = 0;
    Dlg byTile(p.Get(), 0);
    byTile.chooseFiles = [] { return std::vector<std::string>{}; };
    Run(byTile, [](Dlg& w) {
        wk::user::Click(w.GetDlgItemHwnd(Dlg::kTileFirst + 2)); // "Import content"
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
        EXPECT_FALSE(w.IsModalDone());
        EXPECT_FALSE(w.TilesHidden());
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    // A file that is no media is reported and the import abandoned.
    Dlg notMedia(p.Get(), 0);
    notMedia.chooseFiles = [] { return std::vector<std::string>{"/nonexistent/a.txt"}; };
    Run(notMedia, [&](Dlg& w) {
        wk::user::Click(w.GetDlgItemHwnd(Dlg::kTileFirst + 2));
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
        EXPECT_FALSE(w.IsModalDone());
        // Stops the responder here if nothing was reported, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find("/nonexistent/a.txt"), std::string::npos);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
}

TEST_F(WizardTest, AspectCorrectionOfAnImportedVideo) {
    // Mode 1 keeps the height: 1080 x 16 / 9 gives 1920. Mode 0 keeps the width: 1440 x 9 / 16
    // gives 810. An aspect of 0:0 leaves even odd sizes alone, as 1441 x 1081 shows. In the last
    // case 577 x 4 / 3 is about 769.3, and the expected 770 x 576 is even in both directions.
    struct Case {
        int w, h, ax, ay, mode, ew, eh;
    } cases[] = {
        {1440, 1080, 16, 9, 1, 1920, 1080}, {1440, 1080, 16, 9, 0, 1440, 810},
        {1920, 1080, 16, 9, 1, 1920, 1080}, {1441, 1081, 0, 0, 1, 1441, 1081},
        {721, 577, 4, 3, 1, 770, 576},
    };
    for (const Case& c : cases) {
        // ApplyVideoAspect changes its first two arguments in place, so it gets copies and the
        // failure text can still name the original size.
        int w = c.w, h = c.h;
        ApplyVideoAspect(w, h, c.ax, c.ay, c.mode);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " " << c.mode;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " " << c.mode;
    }
}

} // namespace
} // namespace qc::ui
