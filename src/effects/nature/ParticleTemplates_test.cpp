/*
 * Tests the template list, the import and download into it, and how the particles effect picks up
 * the result. Each import test installs its own list and a scripted file chooser through
 * ImportScope, then calls the import directly or presses a button on the effect's template row.
 * The files live in folders under the test root, and the download test adds a local template
 * service. The apply test skips files altogether and hands the effect a project built in memory.
 */
#include "effects/nature/ParticleTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "effects/nature/ParticlesTestSupport.h"
#include "model/container/ObjectsContainer.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"

namespace nature = qc::effects::nature;
namespace fs = std::filesystem;
using namespace qc::particlestest;

// Puts a project straight into the effect, so ApplyTemplate can be tested without a template file,
// a list or an import.
struct ParticlesAccess {
    static void SetTemplate(CParticlesEffect& e, MyMem::TRefPtr<qc::project::CProject> p) {
        e.m_TemplateProject = std::move(p);
    }
};

namespace {

// The result ends in "/" because the tests append file names to it directly and the list's user
// folder is given in that form.
std::string Folder(const std::string& name) {
    const fs::path p = qc::test::TestRoot() / name;
    fs::create_directories(p);
    return p.string() + "/";
}

// Binary mode keeps the bytes as given, and opening truncates, so writing "snow v2" over "snow v1"
// leaves only the new text. The temporary stream closes at the end of the statement, so the file
// is complete before the next step reads it.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A list whose records and folder stay open to the test, so that it can seed records beforehand
// and check them after an import.
class ListScope : public qc::effects::ITemplateList {
public:
    std::vector<qc::effects::TemplateRecord> records;
    std::string folder;
    explicit ListScope(std::string f) : folder(std::move(f)) {}
    std::vector<qc::effects::TemplateRecord>& Records() override { return records; }
    std::string UserFolder() const override { return folder; }
};

// Plays back prepared answers, one per dialog, in place of a real file dialog. The flags of the
// last call are kept for the test to check.
struct Chooser : qc::effects::ITemplateFileChooser {
    std::vector<std::vector<std::string>> answers;
    std::uint32_t flags = 0;
    std::optional<std::vector<std::string>> ChooseFiles(const std::string&,
                                                        std::uint32_t f) override {
        // Recorded before the answer is looked up, so a cancelled dialog leaves its flags behind
        // too.
        flags = f;
        // An empty queue plays the user cancelling.
        if (answers.empty())
            return std::nullopt;
        // Copied first, because erasing the front element would destroy what a reference pointed
        // to.
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// Installs the list and the chooser for one test and takes both away again at its end. The scope
// shares ownership of both, so the test can go on reading them.
struct ImportScope {
    std::shared_ptr<ListScope> list;
    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
    explicit ImportScope(const std::string& folder) : list(std::make_shared<ListScope>(folder)) {
        nature::SetParticleTemplateList(list);
        qc::effects::SetTemplateFileChooser(chooser);
    }
    ~ImportScope() {
        // With null installed, the next lookup makes a fresh empty list, so no records leak into a
        // later test.
        nature::SetParticleTemplateList(nullptr);
        qc::effects::SetTemplateFileChooser(nullptr);
    }
};

} // namespace

TEST(ParticleTemplates, ImportSkipsKnownFilesUpdatesChangedOnesAndTakesSeveral) {
    const std::string user = Folder("user-templates");
    const std::string outside = Folder("outside");
    ImportScope scope(user);
    Write(outside + "snow.vproj", "snow v1");
    Write(outside + "leaves.vproj", "leaves");
    Write(outside + "sparks.vproj", "sparks");
    std::string md5;
    // Cancelled.
    EXPECT_FALSE(nature::ImportTemplateFiles(&md5));
    // No answer is queued yet, so this call was the cancelled one, and it still passed its flags.
    EXPECT_EQ(scope.chooser->flags, qc::effects::kTemplateDialogFlags);
    // One file: imported, its digest selected.
    scope.chooser->answers = {{outside + "snow.vproj"}};
    ASSERT_TRUE(nature::ImportTemplateFiles(&md5));
    ASSERT_EQ(scope.list->records.size(), 1u);
    EXPECT_EQ(md5, scope.list->records[0].md5);
    EXPECT_EQ(scope.list->records[0].path, user + "snow.vproj");
    EXPECT_EQ(scope.list->records[0].title, "snow.vproj"); // not a project: its file name
    // The same file again: skipped, false as it was the only one.
    scope.chooser->answers = {{outside + "snow.vproj"}};
    EXPECT_FALSE(nature::ImportTemplateFiles(&md5));
    EXPECT_EQ(scope.list->records.size(), 1u);
    // A changed version: the record's digest changes, no second record.
    const std::string before = scope.list->records[0].md5;
    Write(outside + "snow.vproj", "snow v2");
    scope.chooser->answers = {{outside + "snow.vproj"}};
    ASSERT_TRUE(nature::ImportTemplateFiles(&md5));
    ASSERT_EQ(scope.list->records.size(), 1u);
    EXPECT_NE(scope.list->records[0].md5, before);
    // Two at once: both listed, nothing to select; the list is in title order.
    scope.chooser->answers = {{outside + "sparks.vproj", outside + "leaves.vproj"}};
    ASSERT_TRUE(nature::ImportTemplateFiles(&md5));
    EXPECT_TRUE(md5.empty());
    ASSERT_EQ(scope.list->records.size(), 3u);
    // Title order gives leaves, snow, sparks, so the older snow record now sits at index 1 between
    // the two new ones.
    EXPECT_EQ(scope.list->records[0].title, "leaves.vproj");
    EXPECT_EQ(scope.list->records[2].title, "sparks.vproj");
    // The import also leaves an index file in the user folder.
    EXPECT_TRUE(fs::exists(user + "templates.xml"));
    // The effect's list items are numbered from 1 in list order.
    CParticlesEffect e;
    e.FillTemplateFileItems();
    auto* file = dynamic_cast<CParameterEnum*>(e.FindParameter("TemplateFile"));
    ASSERT_EQ(file->GetItemCount(), 3);
    // Item positions count from 0 while the captions count from 1, so item 0 reads "1." and item 2
    // reads "3.".
    EXPECT_EQ(file->GetItemCaption(0), "1. leaves.vproj");
    EXPECT_EQ(file->GetItemCaption(2), "3. sparks.vproj");
    // A file that cannot be opened as a project resets the choice on load.
    EXPECT_FALSE(e.LoadTemplateFile(0));
    // Index 7 lies outside the three records and is refused before any file is opened.
    EXPECT_FALSE(e.LoadTemplateFile(7));
}

// Builds a scene whose first object carries a particles effect with settings unlike the defaults,
// then applies that scene to a second effect and compares.
TEST(ParticleTemplates, ApplyingATemplateCopiesItsSettings) {
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    auto scene = project->AddNewScene();
    auto* container = dynamic_cast<qc::project::CScene*>(scene.Get())->GetContainer();
    ASSERT_NE(container, nullptr);
    auto* holder = qc::objtest::MakeDrawable(1, 0, 100);
    ASSERT_TRUE(container->Add(holder));
    auto* source = new CParticlesEffect();
    // MaxLayers is a switch, so 0 means a single layer; that is what GetLayerCount is checked for
    // below.
    SetValue(*source, "MaxLayers", 0);
    SetValue(*source, "MaxFlakes", 300);
    SetValue(*source, "WindAngle", 45);
    // The space at the end belongs to the key; without it the row is not the one declared.
    SetValue(*source, "EnableRotationAxis2Z ", 0);
    ASSERT_TRUE(container->AttachEffect(holder, source, -1));
    // Gives up the test's own reference now that the effect is attached to the holder.
    source->Release();

    CParticlesEffect e;
    EXPECT_FALSE(e.ApplyTemplate(0)); // no file
    ParticlesAccess::SetTemplate(e, project);
    // The project has one scene, so only index 0 exists.
    EXPECT_FALSE(e.ApplyTemplate(3)); // no such scene
    ASSERT_TRUE(e.ApplyTemplate(0));
    const auto layers = e.LayersCopy();
    // With one layer, all 300 particles of MaxFlakes are in layer 0.
    EXPECT_EQ(layers[0].size(), 300u);
    EXPECT_EQ(e.GetLayerCount(), 1);
    EXPECT_EQ(e.SwitchAt(e.FindParameter("EnableRotationAxis2Z ")), 0);
    EXPECT_EQ(e.SwitchAt(e.FindParameter("WindAngle")), 45);
    EXPECT_EQ(e.SpriteSourceId(), -1);
    // The scene's title is its "Template" item.
    e.FillTemplateItems();
    auto* items = dynamic_cast<CParameterEnum*>(e.FindParameter("Template"));
    ASSERT_EQ(items->GetItemCount(), 1);
    EXPECT_EQ(items->GetItemCaption(0), scene->GetTitle());
}

// The template row's Browse imports a project file and selects it; its scenes fill "Template".
TEST(ParticleTemplates, BrowseOnTheTemplateRowImportsAndSelects) {
    const std::string user = Folder("browse-user");
    const std::string outside = Folder("browse-outside");
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    // Two scenes, so that the Template row must end up with two items.
    project->AddNewScene();
    project->AddNewScene();
    qc::project::ProjectSaveContext save;
    save.noBackup = true;
    ASSERT_TRUE(project->SaveProject(outside + "rain.vproj", save));
    ImportScope scope(user);
    // A record is listed beforehand, so the effect has to find the imported one among two rather
    // than take the only entry.
    scope.list->records.push_back({"00", outside + "x.vproj", "A first"});
    scope.chooser->answers = {{outside + "rain.vproj"}};
    CParticlesEffect e;
    // 1203 is the effect's button id for Browse on this row.
    EXPECT_TRUE(e.OnInplaceButton(e.FindParameter("TemplateFile"), 1203));
    ASSERT_EQ(scope.list->records.size(), 2u);
    std::int32_t value = -1;
    // The row's value at time 0 is an index into the records, so it must lead to the copy in the
    // user folder, not to the file outside.
    e.FindParameter("TemplateFile")->GetKeyValue(0, &value);
    EXPECT_EQ(scope.list->records[std::size_t(value)].path, user + "rain.vproj");
    ASSERT_NE(e.TemplateProject(), nullptr);
    auto* items = dynamic_cast<CParameterEnum*>(e.FindParameter("Template"));
    EXPECT_EQ(items->GetItemCount(), 2);
    // A cancelled dialog changes nothing.
    EXPECT_FALSE(e.OnInplaceButton(e.FindParameter("TemplateFile"), 1203));
    EXPECT_EQ(scope.list->records.size(), 2u);
}

// Serves a project with three scenes from a local service and presses the download button in four
// situations. The proxy exception comes first, so that requests to the local address go straight
// to the service.
TEST(ParticleTemplates, DownloadNowFetchesTheSetFromTheTemplateService) {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    qc::test::TemplateService service(qc::test::TestRoot() / "served");
    ASSERT_GT(service.Port(), 0);
    const std::string user = Folder("download-user");
    const std::string made = Folder("download-made");
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    project->AddNewScene();
    project->AddNewScene();
    project->AddNewScene();
    qc::project::ProjectSaveContext save;
    save.noBackup = true;
    ASSERT_TRUE(project->SaveProject(made + "Particles.vproj", save));
    // Stored under the same path that the address set below asks for.
    service.Put("v3/Particles/Particles.vproj", qc::test::ReadFileBytes(made + "Particles.vproj"));
    ImportScope scope(user);
    CParticlesEffect e;
    // Without a service the button does nothing.
    nature::SetParticleTemplateSetUrl("");
    // 1222 is the effect's button id for the download.
    EXPECT_FALSE(e.OnInplaceButton(e.FindParameter("TemplateFile"), 1222));
    nature::SetParticleTemplateSetUrl(service.Url("/v3/Particles/Particles.vproj"));
    EXPECT_TRUE(e.OnInplaceButton(e.FindParameter("TemplateFile"), 1222));
    ASSERT_EQ(scope.list->records.size(), 1u);
    EXPECT_EQ(scope.list->records[0].path, user + "Particles.vproj");
    EXPECT_EQ(qc::test::ReadFileBytes(user + "Particles.vproj"),
              qc::test::ReadFileBytes(made + "Particles.vproj"));
    auto* items = dynamic_cast<CParameterEnum*>(e.FindParameter("Template"));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetItemCount(), 3); // the scenes of the downloaded set
    // A second press finds the same file: nothing new.
    EXPECT_FALSE(e.OnInplaceButton(e.FindParameter("TemplateFile"), 1222));
    EXPECT_EQ(scope.list->records.size(), 1u);
    // A page in place of the file: nothing imported.
    service.SetRules(R"({"*": {"html": true}})");
    // With the earlier copy and its record gone, the false below cannot come from the check for a
    // file that is already known.
    fs::remove(user + "Particles.vproj");
    scope.list->records.clear();
    EXPECT_FALSE(e.OnInplaceButton(e.FindParameter("TemplateFile"), 1222));
    EXPECT_TRUE(scope.list->records.empty());
    // The address is process-wide and ImportScope does not reset it, so the test clears it for
    // those that follow.
    nature::SetParticleTemplateSetUrl("");
}
