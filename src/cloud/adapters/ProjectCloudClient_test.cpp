/*
 * Runs project saving and loading through ProjectCloudClient against a FakeCloud. The fixture
 * supplies the server and a logged-in adapter, and the test saves one project twice to the same
 * path, then opens both the file and its backup to see which title each holds.
 */
#include "cloud/adapters/ProjectCloudClient.h"

#include <gtest/gtest.h>

#include "FakeCloud.h"
#include "model/project/Project.h"
#include "model/project/ProjectTestDoubles.h"

namespace qc::project::testing {
namespace {

class CloudProjectTest : public ProjectTest {
protected:
    // Each call makes a new client with its own login. A failed login is recorded by EXPECT_EQ but
    // doesn't stop here, so later steps would fail too.
    std::shared_ptr<cloud::ProjectCloudClient> Adapter() {
        auto client = std::make_shared<cloud::CCloudClient>(m_Cloud.Address());
        EXPECT_EQ(client->Login(std::nullopt, {"user@example.test", "secret"}), 0);
        return std::make_shared<cloud::ProjectCloudClient>(client);
    }
    qc::test::FakeCloud m_Cloud;
};

TEST_F(CloudProjectTest, SavesTwiceWithABackupAndOpensBack) {
    auto adapter = Adapter();
    auto folder = adapter->Client()->CreateCloudFolder({0, "Projects"});
    ASSERT_TRUE(folder);
    // The folder-name form, as a path typed or given on the command line.
    const auto resolved = adapter->ResolveCloudPath("Projects\\movie.vproj");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->first, folder->getId());
    // Saving uses the id form, because the adapter's lookup by path doesn't accept folder names.
    const std::string path = MakeCloudPath(folder->getId(), "movie.vproj");

    ProjectRef p = NewProject(1);
    // The first save creates the file; the second must keep that content as the .bak before
    // storing its own.
    for (const char* title : {"first", "second"}) {
        p->GetMetaTagsBlock().title = title;
        ProjectSaveContext save;
        save.withProjectData = true;
        save.cloud = true;
        save.cloudClient = adapter;
        ASSERT_TRUE(p->SaveProject(path, save)) << title;
    }
    // Deleted nodes can still be listed, so they are filtered out, and sorting makes the
    // comparison independent of the listing order.
    std::vector<std::string> names;
    for (const auto& node : adapter->Client()->GetNodeChilds(folder->getId()))
        if (!node->getDeleted())
            names.push_back(node->getName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"movie.vproj", "movie.vproj.bak"}));

    // Loading into a fresh project ensures that the title comes from the cloud and not from p.
    ProjectRef back = CProject::CreateNew(nullptr, false);
    ProjectLoadContext load;
    load.cloud = true;
    load.cloudClient = adapter;
    int complete = 0;
    ASSERT_TRUE(back->OpenProject(path, &complete, load));
    EXPECT_EQ(back->GetMetaTagsBlock().title, "second");
    ProjectRef backup = CProject::CreateNew(nullptr, false);
    ASSERT_TRUE(backup->OpenProject(path + ".bak", &complete, load));
    EXPECT_EQ(backup->GetMetaTagsBlock().title, "first");
}

} // namespace
} // namespace qc::project::testing
