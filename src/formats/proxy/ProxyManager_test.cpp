/*
 * Drives the proxy manager through successive project updates and checks its records, its delete
 * list and the files left on disk. Video makes the input resources and MakeFile real files that
 * meet the rules for deletion. Where deletion matters, the manager lives in an inner block,
 * because its destructor is what removes the files; the checks after the block see the result.
 */
#include "formats/proxy/ProxyManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "TestEnvironment.h"
#include "model/library/ResourceVideo.h"

namespace {

using qc::formats::CProxyManager;

// The usage count decides whether the manager sees the video at all: with used false, its link is
// ignored.
ResourceObjectRef Video(const std::string& proxy, bool used = true) {
    auto video = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(nullptr));
    video->SetProxyLink(proxy, "");
    video->m_nUsageCount = used ? 1 : 0;
    return ResourceObjectRef(video.Get());
}

std::string ProxyRoot() {
    return (qc::test::TestRoot() / "proxies").string();
}

// A proxy file "<root>/<32 times the digit>/<name>".
std::string MakeFile(char digit, const std::string& name) {
    // 32 equal digits satisfy the digest folder rule, and a different digit per call keeps the
    // tests' files in separate folders.
    const auto folder = std::filesystem::path(ProxyRoot()) / std::string(32, digit);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name) << "proxy";
    return (folder / name).string();
}

// Uses at(), so a missing project record throws and fails the test instead of reading out of
// range.
std::vector<std::string> Listed(const CProxyManager& manager, std::size_t project) {
    std::vector<std::string> paths;
    for (const auto& entry : manager.GetProjects().at(project).proxies)
        paths.push_back(entry.path);
    return paths;
}

TEST(ProxyManager, SharedProxyIsDeletedOnlyWhenNoProjectUsesIt) {
    const std::string shared = MakeFile('a', "480p_dnxhr_hq.mov");
    {
        CProxyManager manager;
        // Without this folder the destructor would refuse the file and the last check would fail.
        manager.AddProxyFolder(ProxyRoot());
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/a.vproj", {Video(shared)}));
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/b.vproj", {Video(shared)}));
        // Repeating an update with the same video recounts the entry to 1 and adds nothing, so no
        // change is reported.
        EXPECT_FALSE(manager.UpdateProjectProxies("/p/a.vproj", {Video(shared)}));

        // The first project stops using it: its entry and record go, the file is kept.
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/a.vproj", {Video(shared, false)}));
        ASSERT_EQ(manager.GetProjects().size(), 1u);
        EXPECT_EQ(manager.GetProjects()[0].path, "/p/b.vproj");
        EXPECT_TRUE(manager.GetDeleteList().empty());

        // The second one too: the file is scheduled and goes with the manager.
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/b.vproj", {}));
        EXPECT_TRUE(manager.GetProjects().empty());
        // Scheduled only now, when no other record lists the path; the file itself is still there
        // until the block ends.
        EXPECT_EQ(manager.GetDeleteList(), std::vector<std::string>{shared});
        EXPECT_TRUE(std::filesystem::exists(shared));
    }
    EXPECT_FALSE(std::filesystem::exists(shared));
}

TEST(ProxyManager, ProxyInUseAgainIsTakenOffTheDeleteList) {
    const std::string file = MakeFile('b', "720p.mov");
    {
        CProxyManager manager;
        manager.AddProxyFolder(ProxyRoot());
        manager.UpdateProjectProxies("/p/a.vproj", {Video(file)});
        manager.UpdateProjectProxies("/p/a.vproj", {});
        ASSERT_EQ(manager.GetDeleteList().size(), 1u);
        // Found again under another letter case by another project.
        std::string upper = file;
        // Changes only the file name's case; the path still matches the scheduled one because
        // paths are compared without regard to case.
        upper.replace(upper.find("720p.mov"), 8, "720P.MOV");
        EXPECT_TRUE(manager.UpdateProjectProxies("/p/B.vproj", {Video(upper)}));
        EXPECT_TRUE(manager.GetDeleteList().empty());
    }
    // The second project still lists the path when the manager goes, and only the delete list is
    // worked off, so the file survives.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(ProxyManager, EntriesFollowTheVideosInUseWithoutRegardToCase) {
    CProxyManager manager;
    // Unused videos and videos without a proxy add nothing.
    EXPECT_FALSE(manager.UpdateProjectProxies("/p/a.vproj", {Video("/x/u.mov", false), Video("")}));
    EXPECT_TRUE(manager.GetProjects().empty());

    EXPECT_TRUE(manager.UpdateProjectProxies(
        "/p/a.vproj", {Video("/x/one.mov"), Video("/x/ONE.mov"), Video("/x/two.mov")}));
    // The second spelling of one.mov counts as a duplicate, and the spelling seen first is kept.
    EXPECT_EQ(Listed(manager, 0), (std::vector<std::string>{"/x/one.mov", "/x/two.mov"}));
    // The same project under another case: the counts follow, nothing changes.
    EXPECT_FALSE(
        manager.UpdateProjectProxies("/P/A.VPROJ", {Video("/X/one.mov"), Video("/x/two.mov")}));
    // The entry was added with a count of 0; the second update is the first to count it and finds
    // one matching video.
    EXPECT_EQ(manager.GetProjects()[0].proxies[0].useCount, 1);

    EXPECT_FALSE(manager.AddProxy("", "/x/three.mov"));
    EXPECT_FALSE(manager.AddProxy("/p/a.vproj", ""));
    EXPECT_FALSE(manager.AddProxy("/p/a.vproj", "/X/TWO.MOV"));
    // Added directly, so its count stays 0 and the next update would drop it unless a used video
    // links to it.
    EXPECT_TRUE(manager.AddProxy("/p/a.vproj", "/x/three.mov"));
    EXPECT_EQ(Listed(manager, 0).size(), 3u);
}

TEST(ProxyManager, ListIsWrittenAsXml) {
    CProxyManager manager;
    manager.UpdateProjectProxies("/p/a.vproj", {Video("/x/1.mov"), Video("/x/2.mov")});
    manager.UpdateProjectProxies("/p/b & c.vproj", {Video("/x/3.mov")});
    // This project gets a record and loses it again, so it must not show up in the file.
    manager.UpdateProjectProxies("/p/gone.vproj", {Video("/x/4.mov")});
    manager.UpdateProjectProxies("/p/gone.vproj", {});
    const std::string path = (qc::test::TestRoot() / "Proxies.xml").string();
    ASSERT_TRUE(manager.SaveProxyInfo(path));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    std::vector<std::string> lines;
    // Each project becomes one line of name=value pairs in document order, which also checks that
    // the path comes before the proxies.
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

    // Saving does not create the folder "none", so the file cannot be opened and the failure is
    // returned.
    EXPECT_FALSE(manager.SaveProxyInfo((qc::test::TestRoot() / "none" / "Proxies.xml").string()));
}

// A project names any file as its proxy: only proxy files inside a proxy folder's digest folders
// are ever deleted, never through a link.
TEST(ProxyManager, OnlyProxyFilesAreDeleted) {
    namespace fs = std::filesystem;
    const fs::path root = qc::test::TestRoot();
    // Writes a file that must survive, making its folders first, and returns its path for the
    // list.
    const auto canary = [&](const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "user data";
        return path.string();
    };
    const std::string hex(32, 'c');
    // Each path breaks a rule of IsDeletableProxy. The second has a valid name and digest folder,
    // so only the comparison with the proxy folders stops it.
    const std::vector<std::string> kept = {
        canary(root / "documents" / "thesis.odt"),            // anything
        canary(root / "documents" / hex / "480p.mov"),        // outside the proxy folder
        canary(root / "proxies" / hex / "holiday.mov"),       // not a proxy name
        canary(root / "proxies" / "notadigest" / "480p.mov"), // not a digest folder
        canary(root / "proxies" / hex / "sub" / "480p.mov"),  // deeper
        canary(root / "proxies" / hex / "480p_h264.mov.bak"),
    };
    // A proxy-named link to a user file, and a digest folder that links elsewhere.
    const std::string target = canary(root / "documents" / "linked.mov");
    fs::create_directories(root / "proxies" / std::string(32, 'd'));
    // Name and folder are both valid here; only the check that the file is not a link keeps it.
    fs::create_symlink(target, root / "proxies" / std::string(32, 'd') / "480p.mov");
    canary(root / "documents" / "elsewhere" / "720p.mov");
    // Here the file is a regular one with a valid name, reached through a digest-named link, so
    // the check on the folder has to refuse it.
    fs::create_directory_symlink(root / "documents" / "elsewhere",
                                 root / "proxies" / std::string(32, 'e'));
    std::vector<std::string> listed = kept;
    listed.push_back((root / "proxies" / std::string(32, 'd') / "480p.mov").string());
    listed.push_back((root / "proxies" / std::string(32, 'e') / "720p.mov").string());
    listed.push_back("relative/" + hex + "/480p.mov");
    // The one path that meets every rule; it shows that the others were kept by the checks and not
    // because nothing was deleted.
    const std::string real = MakeFile('f', "1080p_prores_422.mov");
    listed.push_back(real);
    {
        CProxyManager manager;
        manager.AddProxyFolder(ProxyRoot());
        std::vector<ResourceObjectRef> videos;
        for (const std::string& path : listed)
            videos.push_back(Video(path));
        // The first update lists all the paths as proxies in use, the second, without videos,
        // schedules them all.
        manager.UpdateProjectProxies("/p/crafted.vproj", videos);
        manager.UpdateProjectProxies("/p/crafted.vproj", {});
        // Scheduling does not filter: all ten paths are on the list, and the rules apply only at
        // deletion.
        EXPECT_EQ(manager.GetDeleteList().size(), listed.size());
    }
    for (const std::string& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
    // The link's target must be intact too, not just the link.
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::exists(root / "documents" / "elsewhere" / "720p.mov"));
    EXPECT_FALSE(fs::exists(real));
    // The trailing slash must not matter, as both folders are resolved before they are compared.
    EXPECT_TRUE(qc::formats::IsDeletableProxy(MakeFile('1', "144p.mov"), {ProxyRoot() + "/"}));
    // With no proxy folder named, nothing may be deleted, however well the path fits.
    EXPECT_FALSE(qc::formats::IsDeletableProxy(MakeFile('2', "144p.mov"), {}));
}

} // namespace
