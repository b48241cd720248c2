#include "model/project/ProjectResourceLibrary.h"

#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/library/ResourceImage.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/imagekit/ImageKit.h"

namespace qc::project {
namespace {

class ProjectResourceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallSceneFactory();
        InstallProjectResourceLibrary();
        RegisterImageResourceKind();
    }
    void TearDown() override { GetProjectServices() = ProjectServices{}; }

    static std::string Path(const std::string& name) { return (test::TestRoot() / name).string(); }
    // A small PNG whose colour tells the pictures apart.
    static std::string WritePng(const std::string& name, std::uint8_t shade) {
        std::vector<std::uint8_t> bgra(8 * 6 * 4, shade), png;
        EXPECT_TRUE(imgkit::EncodePng(bgra.data(), 8, 6, 8 * 4, png));
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return path;
    }
    static CResourceLibrary& Store(CProject& project) {
        CResourceLibrary* store = project.GetLibrary()->GetResourceStore();
        EXPECT_NE(store, nullptr);
        return *store;
    }
    static CScene& FirstScene(CProject& project) {
        return dynamic_cast<CScene&>(*project.GetScenes().at(0));
    }
};

// The project's library is the program's resource library: its resources survive a save and an
// open, and the ids the scene keeps point at the same pictures afterwards.
TEST_F(ProjectResourceLibraryTest, ProjectFileKeepsResourcesAndTheirIds) {
    const std::string file = Path("album.vproj");
    std::string usedMd5;
    {
        ProjectRef project = CProject::CreateNew(nullptr, false);
        project->AddNewScene();
        ResourceObjectRef used = Store(*project).GetOrAddImage(WritePng("a.png", 40));
        ResourceObjectRef spare = Store(*project).GetOrAddImage(WritePng("b.png", 200));
        ASSERT_TRUE(used && spare);
        usedMd5 = used->m_strMD5;
        FirstScene(*project).SetTemplateImages(used->GetObjectID(), -1);
        ProjectSaveContext context;
        context.withProjectData = true;
        ASSERT_TRUE(project->SaveProject(file, context));
    }
    ProjectRef reopened = CProject::CreateNew(nullptr, false);
    ProjectLoadContext context;
    int complete = 0;
    ASSERT_TRUE(reopened->OpenProject(file, &complete, context));
    CResourceLibrary& store = Store(*reopened);
    EXPECT_EQ(store.GetResourceCount(-1), 2u);
    ResourceObjectRef thumbnail =
        store.FindResourceByID(FirstScene(*reopened).GetTemplateThumbnail(), IResource::kImage);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->m_strMD5, usedMd5);
}

// A resource of one project is copied into another project's library (what a paste across projects
// does with the resources of the pasted objects): the copy is the other library's own item, with
// a new id there, and adding it again answers with that item.
TEST_F(ProjectResourceLibraryTest, ResourcesAreCarriedIntoAnotherProjectsLibrary) {
    ProjectRef from = CProject::CreateNew(nullptr, false);
    ProjectRef into = CProject::CreateNew(nullptr, false);
    ResourceObjectRef picture = Store(*from).GetOrAddImage(WritePng("carried.png", 90));
    ASSERT_TRUE(picture);
    std::shared_ptr<IResourceLibrary> target = into->GetLibrary();
    EXPECT_FALSE(target->FindOwnResource(picture.Get()));
    const ResourceRef copy = picture->CloneResource();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), static_cast<IResource*>(picture.Get()));
    bool added = false;
    const ResourceRef held = target->AddResource(copy, &added);
    ASSERT_TRUE(held);
    EXPECT_TRUE(added);
    EXPECT_EQ(target->FindOwnResource(held.Get()), held);
    EXPECT_EQ(Store(*into).GetResourceCount(-1), 1u);
    auto* carried = dynamic_cast<CResourceObject*>(held.Get());
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->m_strMD5, picture->m_strMD5);
    EXPECT_EQ(carried->GetLibrary().get(), &Store(*into));
    bool again = true;
    EXPECT_EQ(target->AddResource(picture->CloneResource(), &again), held) << "an equal item";
    EXPECT_FALSE(again);
    EXPECT_EQ(Store(*into).GetResourceCount(-1), 1u);
}

// A scene file carries only what its scene uses, and opening it into another project merges that
// resource into the other project's library.
TEST_F(ProjectResourceLibraryTest, SceneFileCarriesOnlyItsOwnResources) {
    const std::string sceneFile = Path("part.vscn");
    {
        ProjectRef project = CProject::CreateNew(nullptr, false);
        project->AddNewScene();
        ResourceObjectRef used = Store(*project).GetOrAddImage(WritePng("a.png", 40));
        ASSERT_TRUE(Store(*project).GetOrAddImage(WritePng("b.png", 200)));
        FirstScene(*project).SetTemplateImages(used->GetObjectID(), -1);
        ProjectSaveContext context;
        ASSERT_TRUE(FirstScene(*project).SaveScene(sceneFile, &context));
    }
    ProjectRef other = CProject::CreateNew(nullptr, false);
    SceneRef scene = other->AddNewScene();
    ProjectLoadContext context;
    ASSERT_TRUE(dynamic_cast<CScene&>(*scene).OpenScene(sceneFile, &context));
    CResourceLibrary& store = Store(*other);
    ASSERT_EQ(store.GetResourceCount(-1), 1u);
    EXPECT_TRUE(store.FindResourceByID(dynamic_cast<CScene&>(*scene).GetTemplateThumbnail(),
                                       IResource::kImage));
}

// Saving a project hands the application's proxy manager the project's path.
TEST_F(ProjectResourceLibraryTest, SavesReportToTheApplicationProxyManager) {
    struct Recorder : IProxyManager {
        std::vector<std::string> projects;
        bool UpdateProjectProxies(const std::string& path,
                                  const std::vector<ResourceObjectRef>&) override {
            projects.push_back(path);
            return false;
        }
        bool SaveProxyInfo(const std::string&) override { return true; }
    } recorder;
    SetApplicationProxyManager(&recorder);
    {
        ProjectRef project = CProject::CreateNew(nullptr, false);
        project->AddNewScene();
        ProjectSaveContext context;
        context.withProjectData = true;
        EXPECT_TRUE(project->SaveProject(Path("proxied.vproj"), context));
    }
    SetApplicationProxyManager(nullptr);
    ASSERT_FALSE(recorder.projects.empty());
    EXPECT_EQ(recorder.projects.back(), Path("proxied.vproj"));
}

// A scene taken out of the project takes its view in the library with it; the views of the
// scenes still there stay.
TEST_F(ProjectResourceLibraryTest, RemovedScenesReleaseTheirViews) {
    ProjectRef project = CProject::CreateNew(nullptr, false);
    std::vector<SceneRef> scenes;
    for (int i = 0; i < 3; ++i)
        scenes.push_back(project->AddNewScene());
    auto* library = dynamic_cast<CProjectResourceLibrary*>(project->GetLibrary().get());
    ASSERT_NE(library, nullptr);
    for (const SceneRef& scene : scenes)
        library->MarkResourcesToSave(scene.Get());
    EXPECT_EQ(library->CountSceneViews(), 3u);
    project->RemoveScene(scenes[0].Get());
    project->RemoveScene(scenes[1].Get());
    library->MarkResourcesToSave(scenes[2].Get());
    EXPECT_EQ(library->CountSceneViews(), 1u);
    library->MarkResourcesToSave(nullptr);
}

} // namespace
} // namespace qc::project
