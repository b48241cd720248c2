/*
 * Checks the manager with three listed projects and a window that records what it is told.
 * Reference counts show when the manager lets go of a project or resource, and the recorded calls
 * show the order of the switches. Later tests register the manager for a save in movement-map mode
 * and feed file names to its clipboard handler.
 */
#include "model/project/ProjectsManager.h"

#include "model/entities/SystemClipboardTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"

namespace qc::project::testing {
namespace {

// Keeps bare pointers for comparison, null included, and takes no reference, so it does not
// disturb the counts under test.
class CWindowSpy : public IProjectWindow {
public:
    void OnCurrentProjectChanged(CProject* project) override { told.push_back(project); }
    std::vector<CProject*> told;
};

class CMoveMap : public IMoveMapResource {
public:
    bool LoadFromFile(const std::string&) override { return true; }
};

class ProjectsManagerTest : public ProjectTest {
protected:
    // Three listed projects: a, b, c.
    void SetUp() override {
        ProjectTest::SetUp();
        manager.SetWindow(&window);
        for (auto* p : {&a, &b, &c}) {
            *p = manager.CreateProject(false);
            // Listing does not notify, so the window's record is still empty when a test starts.
            manager.AddProject(p->Get());
        }
    }
    // Declared first and so destroyed last, after the window. Its destructor does not call the
    // window.
    CProjectsManager manager;
    CWindowSpy window;
    ProjectRef a, b, c;
};

TEST_F(ProjectsManagerTest, RemovingTheCurrentProjectMovesToItsNeighbour) {
    EXPECT_EQ(manager.GetProjectCount(), 3);
    EXPECT_EQ(a->GetClipboardHandler(), manager.GetClipboardHandler());
    // One reference is the fixture's and one the list's. Being current would add a third.
    EXPECT_EQ(a->GetRefCount(), 2);

    manager.SetCurrentProject(b.Get());
    EXPECT_EQ(Library(*b).readyCalls, 1);
    EXPECT_EQ(Library(*b).rebuildCalls, 1);
    manager.RemoveProject(b.Get());
    EXPECT_EQ(manager.GetProject(), c);
    // Back to the fixture's reference alone: the list and the current project have both let go.
    EXPECT_EQ(b->GetRefCount(), 1);

    // The last one gives way to the one before it.
    manager.RemoveProject(c.Get());
    EXPECT_EQ(manager.GetProject(), a);
    manager.RemoveProject(a.Get());
    EXPECT_FALSE(manager.GetProject());
    EXPECT_EQ(manager.GetProjectCount(), 0);
    // One call per switch: b chosen, then c, a and none as each current project is removed.
    EXPECT_EQ(window.told, (std::vector<CProject*>{b.Get(), c.Get(), a.Get(), nullptr}));

    // Projects not listed are neither removed nor made current.
    ProjectRef stray = manager.CreateProject(false);
    manager.RemoveProject(stray.Get());
    // The project is not listed, so the manager keeps having no current project.
    manager.SetCurrentProject(stray.Get());
    EXPECT_FALSE(manager.GetProject());
    manager.AddProject(nullptr);
    EXPECT_EQ(manager.GetProjectCount(), 0);
}

TEST_F(ProjectsManagerTest, IndexesAndMovementMapMode) {
    EXPECT_EQ(manager.GetProjectAt(1), b);
    EXPECT_FALSE(manager.GetProjectAt(5));
    EXPECT_FALSE(manager.GetProjectAt(-1));

    manager.SetCurrentProject(a.Get());
    ProjectRef map1 = manager.CreateProject(false), map2 = manager.CreateProject(false);
    auto* resource = new CMoveMap;
    resource->AddRef(); // the reference the manager takes over
    manager.SetMoveMapMode(resource, map1.Get(), 7);
    EXPECT_TRUE(manager.IsMoveMapMode());
    EXPECT_EQ(manager.GetMoveMapValue(), 7);
    EXPECT_EQ(manager.GetProjectCount(), 1);
    // An index outside the list still gives the map's project while the mode lasts.
    EXPECT_EQ(manager.GetProjectAt(5), map1);
    EXPECT_EQ(manager.GetProject(), map1);

    // Entering again keeps the first saved project; the list may change meanwhile.
    manager.SetMoveMapMode(nullptr, map2.Get(), 8);
    // The current project is map2, so only the list changes. The saved reference keeps a available
    // for the return.
    manager.RemoveProject(a.Get());
    manager.SetMoveMapMode(nullptr, nullptr, 0);
    EXPECT_FALSE(manager.IsMoveMapMode());
    EXPECT_EQ(manager.GetProject(), a);
    EXPECT_EQ(manager.GetMoveMapValue(), -1);
    EXPECT_FALSE(manager.GetMoveMapResource());
    // Only the test's own reference is left, which is released below.
    EXPECT_EQ(resource->GetRefCount(), 1);
    // These are b and c: a is current again but is no longer listed.
    EXPECT_EQ(manager.GetProjectCount(), 2);
    resource->Release();

    // Leaving when not in the mode changes nothing but tells the window.
    const auto told = window.told.size();
    manager.SetMoveMapMode(nullptr, nullptr, 0);
    EXPECT_EQ(manager.GetProject(), a);
    EXPECT_EQ(window.told.size(), told + 1);
}

TEST_F(ProjectsManagerTest, UserStylesCloseAllAndDone) {
    EXPECT_FALSE(manager.HasUserStylesProject());
    b->SetProjectKind(3);
    EXPECT_TRUE(manager.HasUserStylesProject());
    manager.SetCurrentProject(c.Get());
    manager.CloseAllProjects();
    EXPECT_FALSE(manager.GetProject());
    EXPECT_EQ(manager.GetProjectCount(), 0);
    // Once when c became current and once when closing left it.
    EXPECT_EQ(Library(*c).readyCalls, 2);
    EXPECT_EQ(a->GetRefCount(), 1);

    // Listed and current at once, so Done has two references to give up.
    manager.AddProject(a.Get());
    manager.SetCurrentProject(a.Get());
    CLogCapture log;
    manager.Done();
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(log.Count("CProjectsManager::Done: start"), 1);
    EXPECT_EQ(log.Count("CProjectsManager::Done: done"), 1);
}

} // namespace
} // namespace qc::project::testing

namespace qc::project::testing {
namespace {

// Records the paths it is asked to load, so a test can count reloads and check which file they
// used.
class CRecordingMoveMap : public IMoveMapResource {
public:
    bool LoadFromFile(const std::string& path) override {
        loaded.push_back(path);
        return true;
    }
    std::vector<std::string> loaded;
};

TEST_F(ProjectsManagerTest, SavingInMovementMapModeReloadsTheMap) {
    // The save is handed no manager, so this one is registered for the program to find.
    SetProjectsManager(&manager);
    const std::string path = PathOf("map.mproj");
    ProjectRef map = manager.CreateProject(false);
    ProjectSaveContext save;
    save.withProjectData = true;
    // This first save happens outside the mode and merely puts the file in place.
    ASSERT_TRUE(map->SaveProject(path, save));

    auto* resource = new CRecordingMoveMap;
    resource->AddRef();
    manager.SetMoveMapMode(resource, map.Get(), 0);
    ASSERT_TRUE(map->SaveProject(path, save));
    // Exactly one load, of the path just saved, comes from the save made inside the mode.
    EXPECT_EQ(resource->loaded, std::vector<std::string>{path});
    manager.SetMoveMapMode(nullptr, nullptr, 0);
    resource->Release();
    SetProjectsManager(nullptr);
}

TEST_F(ProjectsManagerTest, TheHandlerTakesPastedFilesOfTheOpenFileFilters) {
    auto clipboard = std::make_shared<CRecordingClipboard>();
    SetSystemClipboard(clipboard);
    CDiagramClipboardHandler* handler = manager.GetClipboardHandler();
    handler->ClearPaste();
    // Extensions match whatever their case, as MP4 and PNG show, and have to match in full:
    // ".mp4x" is refused although it begins like a known one.
    for (const auto& [file, available] :
         std::vector<std::pair<std::string, bool>>{{"/m/clip.MP4", true},
                                                   {"/m/notes.txt", false},
                                                   {"/m/.mp4x", false},
                                                   {"/m/look.cube", true},
                                                   {"/m/track.gpx", true},
                                                   {"/m/song.flac", true},
                                                   {"/m/photo.PNG", true}}) {
        // Each round offers a single file, so the answer depends on that name alone.
        clipboard->files = {file};
        EXPECT_EQ(handler->IsPasteAvailable(), available) << file;
    }
    SetSystemClipboard(nullptr);
}

} // namespace
} // namespace qc::project::testing
