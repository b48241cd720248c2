#include "formats/proxy/ProxyManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "TestEnvironment.h"
#include "model/library/ResourceVideo.h"

namespace {

using qc::formats::CProxyManager;

ResourceObjectRef Video(const std::string& proxy, bool used = true) {
    auto video = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(nullptr));
    video->SetProxyLink(proxy, "");
    video->m_nUsageCount = used ? 1 : 0;
    return ResourceObjectRef(video.Get());
}

std::string MakeFile(const std::string& name) {
    const auto path = qc::test::TestRoot() / name;
    std::ofstream(path) << "proxy";
    return path.string();
}

std::vector<std::string> Listed(const CProxyManager& manager, std::size_t project) {
    std::vector<std::string> paths;
    for (const auto& entry : manager.GetProjects().at(project).proxies)
        paths.push_back(entry.path);
    return paths;
}

TEST(ProxyManager, SharedProxyIsDeletedOnlyWhenNoProjectUsesIt) {
    const std::string shared = MakeFile("shared.mov");
    {
        CProxyManager manager;
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/a.vproj", {Video(shared)}));
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/b.vproj", {Video(shared)}));
        EXPECT_FALSE(manager.UpdateProjectProxies("/p/a.vproj", {Video(shared)}));

        // The first project stops using it: its entry and record go, the file is kept.
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/a.vproj", {Video(shared, false)}));
        ASSERT_EQ(manager.GetProjects().size(), 1u);
        EXPECT_EQ(manager.GetProjects()[0].path, "/p/b.vproj");
        EXPECT_TRUE(manager.GetDeleteList().empty());

        // The second one too: the file is scheduled and goes with the manager.
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/b.vproj", {}));
        EXPECT_TRUE(manager.GetProjects().empty());
        EXPECT_EQ(manager.GetDeleteList(), std::vector<std::string>{shared});
        EXPECT_TRUE(std::filesystem::exists(shared));
    }
    EXPECT_FALSE(std::filesystem::exists(shared));
}

TEST(ProxyManager, ProxyInUseAgainIsTakenOffTheDeleteList) {
    const std::string file = MakeFile("again.mov");
    {
        CProxyManager manager;
        manager.UpdateProjectProxies("/p/a.vproj", {Video(file)});
        manager.UpdateProjectProxies("/p/a.vproj", {});
        ASSERT_EQ(manager.GetDeleteList().size(), 1u);
        // Found again under another letter case by another project.
        std::string upper = file;
        upper.replace(upper.find("again"), 5, "AGAIN");
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/B.vproj", {Video(upper)}));
        EXPECT_TRUE(manager.GetDeleteList().empty());
    }
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(ProxyManager, EntriesFollowTheVideosInUseWithoutRegardToCase) {
    CProxyManager manager;
    // Unused videos and videos without a proxy add nothing.
    EXPECT_FALSE(manager.UpdateProjectProxies("/p/a.vproj", {Video("/x/u.mov", false), Video("")}));
    EXPECT_TRUE(manager.GetProjects().empty());

    EXPECT_TRUE(manager.UpdateProjectProxies(
        "/p/a.vproj", {Video("/x/one.mov"), Video("/x/ONE.mov"), Video("/x/two.mov")}));
    EXPECT_EQ(Listed(manager, 0), (std::vector<std::string>{"/x/one.mov", "/x/two.mov"}));
    // The same project under another case: the counts follow, nothing changes.
    EXPECT_FALSE(
        manager.UpdateProjectProxies("/P/A.VPROJ", {Video("/X/one.mov"), Video("/x/two.mov")}));
    EXPECT_EQ(manager.GetProjects()[0].proxies[0].useCount, 1);

    EXPECT_FALSE(manager.AddProxy("", "/x/three.mov"));
    EXPECT_FALSE(manager.AddProxy("/p/a.vproj", ""));
    EXPECT_FALSE(manager.AddProxy("/p/a.vproj", "/X/TWO.MOV"));
    EXPECT_TRUE(manager.AddProxy("/p/a.vproj", "/x/three.mov"));
    EXPECT_EQ(Listed(manager, 0).size(), 3u);
}

TEST(ProxyManager, ListIsWrittenAsXml) {
    CProxyManager manager;
    manager.UpdateProjectProxies("/p/a.vproj", {Video("/x/1.mov"), Video("/x/2.mov")});
    manager.UpdateProjectProxies("/p/b & c.vproj", {Video("/x/3.mov")});
    manager.UpdateProjectProxies("/p/gone.vproj", {Video("/x/4.mov")});
    manager.UpdateProjectProxies("/p/gone.vproj", {});
    const std::string path = (qc::test::TestRoot() / "Proxies.xml").string();
    ASSERT_TRUE(manager.SaveProxyInfo(path));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    std::vector<std::string> lines;
    for (pugi::xml_node project : document.child("proxies").children()) {
        std::string line = std::string(project.name()) + ":";
        for (pugi::xml_node value : project.children())
            line += std::string(" ") + value.name() + "=" + value.text().get();
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "project: path=/p/a.vproj proxy=/x/1.mov proxy=/x/2.mov",
                         "project: path=/p/b & c.vproj proxy=/x/3.mov",
                     }));

    EXPECT_FALSE(manager.SaveProxyInfo((qc::test::TestRoot() / "none" / "Proxies.xml").string()));
}

} // namespace
