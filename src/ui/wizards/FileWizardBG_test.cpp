// The background templates dialog run headless: categories and remembered templates, the double
// click, the import into the user's folder (plain names, ".vproj" only, the replace question) and
// the capture tools' launcher.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/wizards/FileWizardBG.h"
#include "ui/wizards/WizardProjectSettingsDlg.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

class TemplatesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings::GetAppParams();
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        for (int c = 0; c < 2; ++c) {
            project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
            p->GetMetaTagsBlock().title = c == 0 ? "Nature" : "Party";
            for (int s = 0; s < 3; ++s)
                p->AddNewScene()->SetTitle("T" + std::to_string(c) + std::to_string(s));
            categories.push_back(p);
        }
        BackgroundTemplateProjects() = [this] { return categories; };
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& text,
                                            DWORD, wk::Wnd*, int,
                                            const std::vector<std::int32_t>&, auto*) {
            messages.push_back(headline + "|" + text);
            return answer;
        });
    }
    void TearDown() override {
        msg::SetTaskMessagePresenter(nullptr);
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        BackgroundTemplateProjects() = nullptr;
        settings::GetAppParams() = saved;
    }
    wk::test::Harness h;
    base::CProgramStringSource strings;
    settings::AppParams saved;
    std::vector<project::ProjectRef> categories;
    std::vector<std::string> messages;
    INT_PTR answer = msg::kAnswerNo;
};

TEST_F(TemplatesDialogTest, CategoriesRememberTheirTemplateAndADoubleClickConfirms) {
    settings::GetAppParams().UsedBackgroundCat = 1;
    settings::GetAppParams().UsedBackground = 2;
    CFileWizardBG d;
    h.OnModal<CFileWizardBG>([](CFileWizardBG& w) {
        EXPECT_EQ(w.GetCategory(), 1);
        EXPECT_EQ(w.GetTemplate(), 2);
        w.ShowCategory(0); // not visited yet: its first template
        EXPECT_EQ(w.GetTemplate(), 0);
        w.SelectTemplate(1);
        w.ShowCategory(1);
        EXPECT_EQ(w.GetTemplate(), 2);
        w.ShowCategory(0);
        EXPECT_EQ(w.GetTemplate(), 1);
        // A double click selects the row, then confirms.
        wk::user::Select(w.GetDlgItemHwnd(CFileWizardBG::kList), 2);
        EXPECT_EQ(settings::GetAppParams().UsedBackground, 2);
        wk::user::Activate(w.GetDlgItemHwnd(CFileWizardBG::kList), 2);
    });
    EXPECT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(settings::GetAppParams().UsedBackgroundCat, 0);
    EXPECT_EQ(settings::GetAppParams().UsedBackground, 2);
    // A stored category out of range starts on the first.
    settings::GetAppParams().UsedBackgroundCat = 7;
    CFileWizardBG again;
    h.OnModal<CFileWizardBG>([](CFileWizardBG& w) {
        EXPECT_EQ(w.GetCategory(), 0);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(again.DoModal(), wk::IDCANCEL);
}

// The preview above the list plays the selected template from a scene of its own project: the
// template project is never played itself, and each choice replaces the previous preview scene.
TEST_F(TemplatesDialogTest, PreviewPlaysTheSelectedTemplateInAProjectOfItsOwn) {
    auto* t12 = dynamic_cast<project::CScene*>(categories[1]->GetScene(2).Get());
    auto* t01 = dynamic_cast<project::CScene*>(categories[0]->GetScene(1).Get());
    ASSERT_TRUE(t12 && t01);
    t12->SetDuration(40, false, nullptr);
    t01->SetDuration(75, false, nullptr);
    settings::GetAppParams().UsedBackgroundCat = 1;
    settings::GetAppParams().UsedBackground = 2;
    CFileWizardBG d;
    h.OnModal<CFileWizardBG>([&](CFileWizardBG& w) {
        CPreviewFileWizardBG& preview = w.GetPreview();
        ASSERT_NE(preview.GetPane(), nullptr);
        EXPECT_TRUE(preview.GetPane()->IsWindowVisible());
        project::CScene* first = preview.GetPreviewScene();
        ASSERT_NE(first, nullptr) << "the remembered template plays at once";
        EXPECT_EQ(first->GetDuration(), 40);
        EXPECT_EQ(preview.GetPlays(), 1);
        EXPECT_TRUE(preview.IsLooping());
        // The pane's own project (a project of the page's own where the pane has none).
        auto* own = dynamic_cast<project::CProject*>(first->GetProject());
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, categories[1].Get());
        if (project::CProject* pane = preview.GetPane()->GetSourcePage().GetPreviewProject())
            EXPECT_EQ(own, pane);
        EXPECT_EQ(categories[1]->GetScenes().size(), 3u) << "the template project is left alone";
        const std::size_t scenes = own->GetScenes().size();
        // Another category (its first template plays), then another template: each new preview
        // scene takes the old one's place.
        w.ShowCategory(0);
        w.SelectTemplate(1);
        project::CScene* second = preview.GetPreviewScene();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetDuration(), 75);
        EXPECT_EQ(preview.GetPlays(), 3);
        EXPECT_EQ(own->GetScenes().size(), scenes);
        // Choosing it again keeps the playing preview.
        w.SelectTemplate(1);
        EXPECT_EQ(preview.GetPlays(), 3);
        // The preview sits above the list.
        RECT pane{}, list{};
        preview.GetPane()->GetWindowRect(&pane);
        w.GetDlgItem(CFileWizardBG::kList)->GetWindowRect(&list);
        EXPECT_LE(pane.bottom, list.top);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(d.DoModal(), wk::IDCANCEL);
}

TEST_F(TemplatesDialogTest, ImportTakesProjectFilesUnderTheirPlainNames) {
    const fs::path from = test::TestRoot() / "from", to = test::TestRoot() / "Projects";
    fs::create_directories(from / "sub");
    for (const char* name : {"a.vproj", "b.VPROJ", "c.txt", "sub/d.vproj"})
        std::ofstream(from / name) << "x";
    std::ofstream(from / "empty.vproj").close();
    std::vector<std::string> failed;
    const int copied = ImportTemplateProjects(
        {(from / "a.vproj").string(), (from / "b.VPROJ").string(), (from / "c.txt").string(),
         (from / "empty.vproj").string()},
        to.string() + "/", nullptr, [&](const std::string& n) { failed.push_back(n); });
    EXPECT_EQ(copied, 2);
    EXPECT_TRUE(fs::exists(to / "a.vproj"));
    EXPECT_TRUE(fs::exists(to / "b.VPROJ"));
    EXPECT_FALSE(fs::exists(to / "c.txt"));
    EXPECT_EQ(failed, (std::vector<std::string>{"empty.vproj"})); // a 0-byte file
    // A file of that name: asked; No fails and is reported, Yes replaces through a rename.
    std::ofstream(from / "a.vproj") << "new";
    std::vector<std::string> asked;
    failed.clear();
    auto ask = [&](bool yes) {
        return [&, yes](const std::string& n) {
            asked.push_back(n);
            return yes;
        };
    };
    EXPECT_EQ(ImportTemplateProjects({(from / "a.vproj").string()}, to.string() + "/", ask(false),
                                     [&](const std::string& n) { failed.push_back(n); }),
              0);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.vproj"}));
    EXPECT_EQ(failed, (std::vector<std::string>{"a.vproj"}));
    EXPECT_EQ(test::ReadFileBytes(to / "a.vproj"), "x");
    EXPECT_EQ(ImportTemplateProjects({(from / "sub/d.vproj").string(), (from / "a.vproj").string()},
                                     to.string() + "/", ask(true), nullptr),
              2);
    EXPECT_EQ(test::ReadFileBytes(to / "a.vproj"), "new");
    EXPECT_TRUE(fs::exists(to / "d.vproj")); // the plain name, not its folder
    for (const auto& entry : fs::directory_iterator(to))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
}

TEST_F(TemplatesDialogTest, CaptureToolsStartOnlyTrustedProgramsAndWaitForThem) {
    const fs::path folder = test::TestRoot() / "prog";
    fs::create_directories(folder / "Tools");
    CaptureToolServices& tools = CaptureTools();
    const CaptureToolServices kept = tools;
    tools = {};
    tools.programFolder = folder.string() + "/";
    std::vector<std::vector<std::string>> started;
    int hidden = 0, shown = 0, saves = 0, waits = 0;
    tools.spawn = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return 4242;
    };
    tools.waitProgram = [&](int, int) { return ++waits >= 3; };
    tools.hideMainWindow = [&](bool hide) { ++(hide ? hidden : shown); };
    tools.saveSettings = [&] { ++saves; };
    test::LogCapture log;
    // Missing: reported, not started.
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 4), 2);
    EXPECT_TRUE(log.Contains("\tMorwen.exe not found"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not implemented"), std::string::npos);
    // Group-writable: refused like a missing one, with a log line.
    const fs::path tool = folder / "Tools/Delvia";
    std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
    ::chmod(tool.c_str(), 0775);
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 5), 2);
    EXPECT_TRUE(log.Has("not a trusted program"));
    EXPECT_TRUE(started.empty());
    // Trusted: the window steps aside until the tool ends; the kind is remembered.
    ::chmod(tool.c_str(), 0755);
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 5), 1);
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{tool.string()}}));
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(settings::GetAppParams().DefProjectType, 3);
    EXPECT_TRUE(log.Contains("Launch Delvia.exe: done"));
    // While the tool runs a second start is ignored and the wizard's close waits for the tool.
    project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
    CWizardProjectSettingsDlg wizard(p.Get(), 0);
    int secondStart = -1;
    bool openWhileRunning = false;
    waits = 0;
    tools.waitProgram = [&](int, int) {
        if (waits++ == 0) {
            secondStart = CWizardProjectSettingsDlg::ShowProjectSettings(0, 5);
            wizard.OnCancel();
            openWhileRunning = !wizard.IsModalDone();
        }
        return waits >= 2;
    };
    h.OnModal<CWizardProjectSettingsDlg>([](CWizardProjectSettingsDlg& w) {
        wk::user::Click(w.GetDlgItemHwnd(CWizardProjectSettingsDlg::kTileFirst + 4));
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
    });
    EXPECT_EQ(wizard.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(secondStart, 2);
    EXPECT_TRUE(openWhileRunning);
    EXPECT_EQ(started.size(), 2u);
    // Other kinds: nothing to start.
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 1), 1);
    tools = kept;
}

} // namespace
} // namespace qc::ui
