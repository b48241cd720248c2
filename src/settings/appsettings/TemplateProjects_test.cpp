// Whole template projects: project templates per folder, transitions with their strong copies and
// the style projects, over project files of the test's own.

#include <filesystem>
#include <fstream>

#include "model/project/Project.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/Scene.h"
#include "settings/appsettings/TemplateSetsFixture.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;
using test::TemplateSetsFixture;

// Exercises the settings object's project, transition and style template loading against real
// project files. Each test first writes projects through CProject into the fixture's program and
// user folders, optionally adds a templates.xml beside them, then calls a loader and compares the
// scene uids that survive. The scene type decides survival: here 1 and 4 stay in project folders,
// 2 in transition folders and 3 in style projects.
struct SceneSpec {
    std::string uid;
    int type;
};

struct TemplateProjects : TemplateSetsFixture {
    // Runs after the fixture constructor has built the settings object, but before a test creates
    // or loads a project; AddNewScene in WriteProject relies on the installed scene factory.
    void SetUp() override {
        project::InstallSceneFactory();
        project::InstallProjectResourceLibrary();
    }
    // The services are process-wide, so they go back to their blank state; otherwise the factories
    // would stay installed for later tests in the same binary.
    void TearDown() override { project::GetProjectServices() = project::ProjectServices{}; }

    // The project uid comes from the file name: fade.vproj gets "P-fade". A failed ASSERT leaves
    // only this helper, not the calling test, which goes on and fails at its own checks.
    static void WriteProject(const fs::path& path, const std::vector<SceneSpec>& scenes,
                             const std::string& title = "T", double rate = 25) {
        fs::create_directories(path.parent_path());
        project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
        p->SetFrameRate(rate);
        p->SetTitle(title);
        p->SetProjectUID("P-" + path.stem().string());
        for (const SceneSpec& s : scenes) {
            auto* scene = dynamic_cast<project::CScene*>(p->AddNewScene().Get());
            ASSERT_NE(scene, nullptr);
            scene->SetSceneUID(s.uid);
            scene->SetTemplateType(s.type);
        }
        project::ProjectSaveContext context;
        context.noBackup = true;
        ASSERT_TRUE(p->SaveProject(path.string(), context));
    }
    static void WriteList(const fs::path& folder, const std::string& entries) {
        fs::create_directories(folder);
        std::ofstream(folder / "templates.xml")
            << "<?xml version=\"1.0\"?><Properties>" << entries << "</Properties>";
    }
    // The path goes into the XML unescaped, so it must not hold characters such as & or <. The
    // Spec value is written only when asked for, which also covers entries without it.
    static std::string Entry(const std::string& path, bool spec = false) {
        return R"(<bag n="TemplateProperties" f="33"><v n="Path" t="str">)" + path + "</v>" +
               (spec ? R"(<v n="Spec" t="bool">1</v>)" : "") + "</bag>";
    }
    // Flattens in project order, then scene order, so a comparison checks the order too. A project
    // without scenes leaves no trace here, which is why the tests check the list size as well.
    static std::vector<std::string> Uids(const std::vector<project::ProjectRef>& projects) {
        std::vector<std::string> out;
        for (const auto& p : projects)
            for (const auto& s : p->GetScenes())
                out.push_back(s->GetSceneUID());
        return out;
    }
};

TEST_F(TemplateProjects, ProjectFoldersKeepTheirTypesOnceAndTheUserFirst) {
    const fs::path u = user / "Projects", p = program / "Templates/Projects";
    WriteProject(u / "mine.vproj", {{"shared", 1}, {"own", 4}});
    // Listed and scanned: opened once. Listed in another letter case: opened again, its scenes
    // all duplicates, so the copy is not kept. A style scene in a project template goes.
    WriteProject(p / "wide.vproj", {{"shared", 1}, {"wide", 1}, {"style", 3}});
    WriteProject(p / "dup.vproj", {{"own", 4}});
    // The two passwd entries point outside the folder and missing.vproj names no file; none of the
    // three adds a project, and the load still returns true.
    WriteList(p, Entry("wide.vproj") + Entry("WIDE.vproj") + Entry("../../etc/passwd") +
                     Entry("/etc/passwd") + Entry("missing.vproj"));
    // The user folder goes first, so "shared" is taken from mine.vproj and the later one in
    // wide.vproj is the duplicate.
    ASSERT_TRUE(settings->LoadProjectsTemplates(u.string() + "/"));
    ASSERT_TRUE(settings->LoadProjectsTemplates(p.string() + "/"));
    EXPECT_EQ(Uids(settings->m_ProjectTemplates),
              (std::vector<std::string>{"shared", "own", "wide"}));
    // Two projects, mine and wide: the only scene of dup.vproj, "own", is already known, so that
    // project is dropped whole.
    EXPECT_EQ(settings->m_ProjectTemplates.size(), 2u);
    // A second load of the same folder adds nothing.
    ASSERT_TRUE(settings->LoadProjectsTemplates(p.string() + "/"));
    EXPECT_EQ(settings->m_ProjectTemplates.size(), 2u);
    // A missing folder or one without a list still loads (nothing).
    ASSERT_TRUE(settings->LoadProjectsTemplates((user / "none/").string()));
}

TEST_F(TemplateProjects, StrongTransitionsAreListedTwiceWithMarkedIds) {
    const fs::path t = program / "Templates/Transitions";
    WriteProject(t / "fade.vproj", {{"fade", 2}, {"notmine", 3}}, "Fade");
    WriteProject(t / "wipe.vproj", {{"wipe", 2}}, "Wipe");
    WriteProject(t / "styles.vproj", {{"only-style", 3}}, "Styles");
    // Only fade is listed, marked Spec; wipe and styles have to be found by scanning the folder.
    WriteList(t, Entry("fade.vproj", true));
    struct Steps : IProgressSteps {
        // The range starts at -1 so that a SetRange call that never came differs from a range of
        // 0.
        int range = -1, steps = 0;
        void SetRange(int n) override { range = n; }
        void StepIt() override { ++steps; }
    } progress;
    ASSERT_TRUE(settings->LoadTransitionTemplates(&progress));
    EXPECT_TRUE(settings->m_TransitionTemplatesLoaded);
    // All three files count as steps, including styles.vproj, which ends up giving no project.
    EXPECT_EQ(progress.range, 3);
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(Uids(settings->m_TransitionTemplates),
              (std::vector<std::string>{"fade", "fade-0", "wipe"}));
    // The strong copy directly follows its original, with "-0" added to the scene and project uids
    // and " Strong" to the title.
    ASSERT_EQ(settings->m_TransitionTemplates.size(), 3u);
    EXPECT_EQ(settings->m_TransitionTemplates[1]->GetTitle(), "Fade Strong");
    EXPECT_EQ(settings->m_TransitionTemplates[1]->GetProjectUID(), "P-fade-0");
    settings->ReleaseTransitionTemplates();
    EXPECT_TRUE(settings->m_TransitionTemplates.empty());
    EXPECT_FALSE(settings->m_TransitionTemplatesLoaded);
}

TEST_F(TemplateProjects, StyleProjectsKeepOnlyStylesAndTheDefaultPreview) {
    WriteProject(program / "Templates/quickstyles.vproj", {{"q1", 3}, {"x", 1}, {"q2", 3}});
    WriteProject(program / "Templates/shapes.vproj", {{"s", 1}});
    // Its scene is a proper style, so the frame rate of 0 is the only reason left to refuse this
    // project.
    WriteProject(program / "Templates/delogo.vproj", {{"d", 3}}, "Zero", 0);
    WriteProject(user / "userstyles.vproj", {{"u", 3}});
    // With preloading off, InitTemplates still loads the style projects but leaves the transitions
    // for later, as checked below.
    params.PreloadTemplates = 0;
    ASSERT_TRUE(settings->InitTemplates(nullptr));
    ASSERT_TRUE(settings->m_QuickStyles);
    EXPECT_EQ(Uids({settings->m_QuickStyles}), (std::vector<std::string>{"q1", "q2"}));
    EXPECT_FALSE(settings->m_ShapesStyles); // no style scene left
    EXPECT_FALSE(settings->m_DelogoStyles); // 0 fps
    EXPECT_FALSE(settings->m_CurvesStyles); // no file
    EXPECT_FALSE(settings->m_TransitionTemplatesLoaded);
    ASSERT_TRUE(settings->m_UserStyles);
    // A scene without a thumbnail resource shows the default picture; none past the last scene.
    EXPECT_EQ(settings->GetTemplatePreview(settings->m_QuickStyles.Get(), 1, true),
              &settings->m_DefaultTemplatePicture);
    // Indexes count the scenes left after filtering: q2 was third in the file but is now index 1,
    // so index 2 is already past the end.
    EXPECT_EQ(settings->GetTemplatePreview(settings->m_QuickStyles.Get(), 2, true), nullptr);
    EXPECT_EQ(settings->GetTemplatePreview(nullptr, 0, true), nullptr);
    // The user's styles again after the file went.
    fs::remove(user / "userstyles.vproj");
    // Loading again without the file must also drop the styles held from before, not just report
    // 0.
    EXPECT_EQ(settings->LoadUserStyles(), 0);
    EXPECT_FALSE(settings->m_UserStyles);
}

} // namespace
} // namespace qc::settings
