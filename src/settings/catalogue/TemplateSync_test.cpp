#include "settings/catalogue/TemplateSync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "LogCapture.h"
#include "TemplateService.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace qc::catalogue;
using qc::test::ReadFileBytes;
using qc::test::TemplateService;
using qc::test::TestRoot;
using qc::test::WriteFileBytes;

namespace {

TemplateRef Node(const std::string& id, const std::string& uid = {}, const std::string& path = {},
                 int version = 0, std::vector<TemplateRef> children = {}) {
    auto n = CEffectTemplate::Create();
    n->m_NodeUid = id;
    n->m_SourceUid = uid;
    n->m_Path = path;
    n->m_Version = version;
    n->m_User = false;
    n->m_Type = path.empty() ? 0 : 2;
    for (auto& c : children)
        n->AddChild(c);
    return n;
}

class Host : public ISyncHost {
public:
    std::vector<std::int64_t> stored;
    void StoreLastUpdate(std::int64_t s) override { stored.push_back(s); }
};

std::vector<std::string> Ids(CEffectTemplate& node) {
    std::vector<std::string> ids;
    for (auto& c : node.m_Children)
        ids.push_back(c->m_NodeUid);
    return ids;
}

int Count(const TemplateService& service, const std::string& text) {
    int n = 0;
    for (const auto& line : service.Requests())
        n += line.find(text) != std::string::npos;
    return n;
}

class TemplateSync : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        saved = Environment();
        m_Service = std::make_unique<TemplateService>(TestRoot() / "served");
        ASSERT_GT(m_Service->Port(), 0);
        auto& env = Environment();
        env = {};
        env.userTemplateFolder = (TestRoot() / "user").string() + "/";
        env.userDataFolder = (TestRoot() / "data").string() + "/";
        env.serviceBase = m_Service->Url("");
        fs::create_directories(env.userTemplateFolder);
        PreferredBackend() = false;
        host.m_Templates = CEffectTemplate::Create();
        host.m_Templates->m_PathType = 1;
    }
    void TearDown() override {
        Environment() = saved;
        PreferredBackend() = false;
    }
    // Serves a catalogue tree (and its packed form) and project files.
    void Serve(CEffectTemplate& root,
               const std::vector<std::pair<std::string, std::string>>& files = {}) {
        std::string text;
        ASSERT_TRUE(SaveCatalogueText(root, text));
        m_Service->Put("v3/templates.xml", text);
        m_Service->Pack("v3");
        for (const auto& [path, bytes] : files)
            m_Service->Put("v3/" + path, bytes);
        m_Service->ClearLog();
    }
    std::string User(const std::string& relative) {
        return Environment().userTemplateFolder + relative;
    }
    CatalogueEnvironment saved;
    std::unique_ptr<TemplateService> m_Service;
    Host host;
};

TEST_F(TemplateSync, DigestAndPackedCatalogueDownloads) {
    const std::string hex = "0123456789abcdef0123456789ABCDEF";
    m_Service->Put("d1", hex + "\n");
    m_Service->Put("d2", hex + "01234567");
    m_Service->Put("big", std::string(10 << 20, 'a'));
    EXPECT_EQ(DownloadFile(nullptr, m_Service->Url("/d1"), kKindDigest, nullptr, false), hex);
    EXPECT_EQ(DownloadFile(nullptr, m_Service->Url("/d2"), kKindDigest, nullptr, false), hex);
    EXPECT_FALSE(DownloadFile(nullptr, m_Service->Url("/big"), kKindDigest, nullptr, false));
    EXPECT_FALSE(DownloadFile(nullptr, m_Service->Url("/missing"), kKindDigest, nullptr, false));

    auto root = Node("", {}, {}, 0, {Node("A", "a", ".\\a.vproj", 1)});
    Serve(*root);
    const std::string md5 = ReadFileBytes(m_Service->Root() / "v3/templates.md5").substr(0, 32);
    const std::string xml = ReadFileBytes(m_Service->Root() / "v3/templates.xml");
    EXPECT_EQ(DownloadFile(nullptr, m_Service->Url("/v3/templates.zip"), kKindZip, &md5, false),
              xml);
    // A digest that does not match fails on both back ends and leaves the preference.
    m_Service->ClearLog();
    const std::string wrong(32, '0');
    EXPECT_FALSE(
        DownloadFile(nullptr, m_Service->Url("/v3/templates.zip"), kKindZip, &wrong, false));
    EXPECT_EQ(Count(*m_Service, "\"backend\": \"httplib\""), 1);
    EXPECT_EQ(Count(*m_Service, "\"backend\": \"curl\""), 1);
    EXPECT_FALSE(PreferredBackend().load());
    // Not an archive, a zip without entries.
    m_Service->Put("v3/plain.zip", "no zip");
    EXPECT_FALSE(DownloadFile(nullptr, m_Service->Url("/v3/plain.zip"), kKindZip, nullptr, false));
    m_Service->Put("v3/empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_FALSE(DownloadFile(nullptr, m_Service->Url("/v3/empty.zip"), kKindZip, nullptr, false));

    // Two entries: the first is the catalogue.
    const auto two =
        qc::test::RunCommand({"python3", "-c",
                              "import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n "
                              "z.writestr('first','one')\n z.writestr('second','two')\n",
                              (m_Service->Root() / "v3" / "two.zip").string()});
    ASSERT_EQ(two.exitCode, 0) << two.err;
    const std::string firstMd5 = "f97c5d29941bfb1b2fdab0874906ab82"; // MD5 of "one"
    EXPECT_EQ(DownloadFile(nullptr, m_Service->Url("/v3/two.zip"), kKindZip, &firstMd5, false),
              "one");

    // The first back end refused, the other served: the next download starts with the other.
    m_Service->SetRules(R"({"/d1": {"refuse": "httplib"}})");
    EXPECT_EQ(
        DownloadFile(nullptr, m_Service->Url("/d1"), kKindDigest, nullptr, PreferredBackend()),
        hex);
    EXPECT_TRUE(PreferredBackend().load());
    m_Service->ClearLog();
    EXPECT_EQ(
        DownloadFile(nullptr, m_Service->Url("/d1"), kKindDigest, nullptr, PreferredBackend()),
        hex);
    ASSERT_EQ(m_Service->Requests().size(), 1u);
    EXPECT_EQ(Count(*m_Service, "\"backend\": \"curl\""), 1);
    PreferredBackend() = false;

    // A proxy's 407 fails that attempt; a stop during the body gives no text.
    m_Service->SetRules(R"({"/d1": {"status": 407}})");
    m_Service->ClearLog();
    EXPECT_FALSE(DownloadFile(nullptr, m_Service->Url("/d1"), kKindDigest, nullptr, false));
    EXPECT_FALSE(PreferredBackend().load());
    m_Service->SetRules(R"({"*": {"slow": true}})");
    m_Service->Put("slow", std::string(20000, 'x'));
    SyncWorker worker;
    std::thread stopper([&] {
        while (Count(*m_Service, "/slow") == 0) // the request arrived
            std::this_thread::yield();
        worker.m_Stop = 1;
    });
    EXPECT_FALSE(DownloadFile(&worker, m_Service->Url("/slow"), kKindXml, nullptr, false));
    stopper.join();
}

TEST_F(TemplateSync, MergeRemovalsFoldersOrderAndVersions) {
    // Local: a service template E (with its file and a second template sharing another file), a
    // folder K, and a user-removed id R.
    fs::create_directories(User("Effects"));
    WriteFileBytes(User("Effects/e.vproj"), "e");
    WriteFileBytes(User("Effects/shared.vproj"), "s");
    auto local = host.m_Templates;
    auto fx = Node("FX", {}, {}, 0,
                   {Node("E", "e", ".\\Effects\\e.vproj", 1),
                    Node("S1", "s1", ".\\Effects\\shared.vproj", 1),
                    Node("S2", "s2", ".\\Effects\\shared.vproj", 1)});
    for (auto& c : fx->m_Children)
        c->m_PathType = 1;
    fx->m_PathType = 1;
    local->AddChild(fx);
    auto m = Node("M", "m", ".\\m.vproj", 1);
    m->m_PathType = 1;
    auto k = Node("K", {}, {}, 0, {m});
    k->m_PathType = 1;
    local->AddChild(k);
    local->m_Removed.push_back("R");
    // The service: E and S1 removed, S2 newer, R offered again, a new top-level template N and a
    // template in a folder chain A/B that is missing locally.
    auto service = Node(
        "", {}, {}, 0,
        {Node("FX", {}, {}, 0,
              {Node("S2", "s2", ".\\Effects\\shared.vproj", 3), Node("M", "m", ".\\m.vproj", 1)}),
         Node("K"), Node("R", "r", ".\\r.vproj", 1), Node("N", "n", ".\\n.vproj", 1),
         Node("A", {}, {}, 0, {Node("B", {}, {}, 0, {Node("T", "t", ".\\A\\t.vproj", 1)})})});
    service->m_Removed = {"E", "S1"};
    Serve(*service);

    ASSERT_TRUE(DownloadTemplates(host, nullptr, false));
    ASSERT_FALSE(fs::exists(User("Effects/e.vproj")));     // unshared file deleted
    EXPECT_TRUE(fs::exists(User("Effects/shared.vproj"))); // still used by S2
    EXPECT_FALSE(local->FindTemplate("E"));
    EXPECT_FALSE(local->FindTemplate("R"));
    EXPECT_EQ(Ids(*local), (std::vector<std::string>{"A", "N", "FX", "K"}));
    // A template the service moved follows it, the same node.
    ASSERT_EQ(local->FindParent(m.Get())->m_NodeUid, "FX");
    EXPECT_TRUE(k->m_Children.empty());
    auto t = local->FindTemplate("T");
    ASSERT_TRUE(t);
    EXPECT_EQ(local->FindParent(t.Get())->m_NodeUid, "B");
    auto s2 = local->FindTemplate("S2");
    ASSERT_TRUE(s2);
    EXPECT_TRUE(s2->m_State & kStateUpdate);
    // Without the full flag and with nothing pending: only the two catalogue requests.
    EXPECT_EQ(m_Service->Requests().size(), 2u);
    // Saved once as the user catalogue.
    auto reread = CEffectTemplate::Create();
    ASSERT_TRUE(LoadCatalogue(*reread, nullptr, User("templates.xml")));
    EXPECT_TRUE(reread->FindTemplate("T"));
}

TEST_F(TemplateSync, TemplatesMadeFromAnAppProjectOutliveTheNextRun) {
    // Local: app project A with the two templates made from its scenes (the service lists only A),
    // and a template O the service no longer lists.
    fs::create_directories(User("Effects"));
    WriteFileBytes(User("Effects/A.vproj"), "a");
    auto local = host.m_Templates;
    auto a = Node("A", {}, ".\\Effects\\A.vproj", 1,
                  {Node("a1", "a-one", ".\\Effects\\A.vproj", 1),
                   Node("a2", "a-two", ".\\Effects\\A.vproj", 1)});
    for (auto* n : {a.Get(), a->m_Children[0].Get(), a->m_Children[1].Get()})
        n->m_PathType = 1;
    local->AddChild(a);
    auto o = Node("O", "o", ".\\o.vproj", 1);
    o->m_PathType = 1;
    local->AddChild(o);
    for (bool app : {true, false}) {
        auto service = Node("", {}, {}, 0, {Node("A", {}, ".\\Effects\\A.vproj", 1)});
        std::string text;
        ASSERT_TRUE(SaveCatalogueText(*service, text));
        // The file form has no writer of "app": the service's catalogue marks A as it would.
        const std::string id = R"(<v n="node" t="str">A</v>)";
        if (app)
            text.replace(text.find(id), id.size(), id + R"(<v n="app" t="bool">1</v>)");
        m_Service->Put("v3/templates.xml", text);
        m_Service->Pack("v3");
        ASSERT_TRUE(DownloadTemplates(host, nullptr, false));
        EXPECT_FALSE(local->FindTemplate("O"));
        // Once the service no longer marks A as an app project, the local mark still keeps them.
        EXPECT_EQ(Ids(*a), (std::vector<std::string>{"a1", "a2"})) << app;
        a->m_App = true;
    }
    // A gone from the service: its templates go with it.
    auto empty = Node("");
    Serve(*empty);
    ASSERT_TRUE(DownloadTemplates(host, nullptr, false));
    EXPECT_FALSE(local->FindTemplate("a1"));
    EXPECT_FALSE(local->FindTemplate("A"));
}

TEST_F(TemplateSync, FullRunFetchesEachFileOnceAndDropsBadNodes) {
    const fs::path canary = TestRoot() / "canary";
    WriteFileBytes(canary, "alive");
    fs::create_directories(Environment().userDataFolder + "FileCache/Templates/Thumbnails");
    fs::create_directories(Environment().userDataFolder + "FileCache/Templates/Video");
    WriteFileBytes(GetThumbnailCachePath("g1"), "old thumb");
    WriteFileBytes(GetVideoCachePath("g1"), "old video");
    auto g1 = Node("G1", "g1", ".\\Effects\\glow.vproj", 1);
    g1->m_PathType = 1;
    g1->m_PreviewVersion = 1;
    host.m_Templates->AddChild(g1);

    auto s1 = Node("G1", "g1", ".\\Effects\\glow.vproj", 2);
    s1->m_PreviewVersion = 2;
    auto service = Node("", {}, {}, 0, {s1, Node("G2", "g2", ".\\Effects\\glow.vproj", 1)});
    for (const char* bad :
         {".\\..\\..\\..\\home\\x\\.bashrc", "/etc/passwd", "C:\\Windows\\x", "\\\\host\\share\\x"})
        service->AddChild(Node("BAD" + std::to_string(service->m_Children.size()), "b", bad, 1));
    service->AddChild(Node("U1", "../../x", ".\\u1.vproj", 1));
    service->AddChild(Node("U2", std::string(10000, 'a'), ".\\u2.vproj", 1));
    Serve(*service, {{"Effects/glow.vproj", "glow project"}});

    ASSERT_TRUE(DownloadTemplates(host, nullptr, true));
    EXPECT_EQ(Count(*m_Service, "glow.vproj"), 1);
    EXPECT_EQ(ReadFileBytes(User("Effects/glow.vproj")), "glow project");
    EXPECT_EQ(host.m_Templates->FindTemplate("G1")->m_State, 9u);
    EXPECT_EQ(host.m_Templates->FindTemplate("G2")->m_State, 9u);
    EXPECT_FALSE(fs::exists(GetThumbnailCachePath("g1"))); // the preview grew
    EXPECT_FALSE(fs::exists(GetVideoCachePath("g1")));
    for (const char* id : {"BAD2", "BAD3", "BAD4", "BAD5", "U1", "U2"})
        EXPECT_FALSE(host.m_Templates->FindTemplate(id)) << id;
    EXPECT_EQ(ReadFileBytes(canary), "alive");
    std::lock_guard lock(host.m_DownloadsLock);
    EXPECT_EQ(host.m_NewDownloads.size(), 1u); // G1 was there before and shown as busy
}

TEST_F(TemplateSync, ModesStopsAndCallbacks) {
    auto service =
        Node("", {}, {}, 0, {Node("P", "p", ".\\p.vproj", 1), Node("Q", "q", ".\\q.vproj", 1)});
    Serve(*service, {{"p.vproj", "p"}, {"q.vproj", "q"}});

    // Mode 1: no catalogue request; only the pending template's file.
    Host wizard;
    wizard.m_Mode = 1;
    wizard.m_Templates = Node("", {}, {}, 0, {Node("P", "p", ".\\p.vproj", 1)});
    wizard.m_Templates->m_Children[0]->m_PathType = 1;
    ASSERT_TRUE(DownloadTemplates(wizard, nullptr, false));
    EXPECT_TRUE(m_Service->Requests().empty());
    wizard.m_PendingTemplates = {"P"};
    ASSERT_TRUE(DownloadTemplates(wizard, nullptr, false));
    EXPECT_EQ(m_Service->Requests().size(), 1u);
    EXPECT_TRUE(wizard.m_bModified);
    SyncWorker worker;
    AutoSyncThreadFunc(wizard, worker);
    EXPECT_TRUE(wizard.stored.empty()); // never in modes 1 to 3
    EXPECT_TRUE(worker.StopRequested());

    // A stop during the catalogue downloads: false, nothing saved.
    SyncWorker stopped;
    stopped.m_Stop = 1;
    EXPECT_FALSE(DownloadTemplates(host, &stopped, true));
    EXPECT_FALSE(fs::exists(User("templates.xml")));
    // A stop that arrives during the walk: the current template finishes, the rest waits.
    SyncWorker walk;
    int calls = 0;
    class StopAfterFirst : public Host {
    public:
        SyncWorker* worker = nullptr;
        bool OpenProject(const std::string& p,
                         std::optional<std::vector<std::string>>& s) override {
            worker->m_Stop = 1;
            return ISyncHost::OpenProject(p, s);
        }
    } stopping;
    stopping.worker = &walk;
    stopping.m_Templates = CEffectTemplate::Create();
    stopping.m_Templates->m_PathType = 1;
    (void)calls;
    EXPECT_TRUE(DownloadTemplates(stopping, &walk, true));
    EXPECT_EQ(stopping.m_Templates->FindTemplate("P")->m_State, 9u);
    EXPECT_FALSE(stopping.m_Templates->FindTemplate("Q"));
    auto reread = CEffectTemplate::Create();
    ASSERT_TRUE(LoadCatalogue(*reread, nullptr, User("templates.xml")));
    EXPECT_TRUE(reread->FindTemplate("P"));

    // Callbacks in mode 0.
    SyncWorker automatic;
    AutoSyncThreadFunc(host, automatic);
    EXPECT_EQ(host.stored.size(), 1u);
    EXPECT_TRUE(automatic.StopRequested());
    m_Service->ClearLog();
    SyncWorker pendingNone;
    SyncThreadFunc(host, pendingNone);
    EXPECT_TRUE(m_Service->Requests().empty());
    EXPECT_TRUE(pendingNone.StopRequested());
    // No service address: nothing fetched, a failed run.
    Environment().serviceBase.clear();
    SyncWorker none;
    AutoSyncThreadFunc(host, none);
    EXPECT_EQ(host.stored.size(), 1u);
}

TEST_F(TemplateSync, PreviewSourcesAndDownloads) {
    auto root = host.m_Templates;
    auto plain = Node("A", "uid-a", ".\\a.vproj", 1);
    plain->m_PathType = 0;
    auto user = Node("B", "uid-b", ".\\Mine\\title.vproj", 1);
    user->m_PathType = 1;
    user->m_PreviewVersion = 3;
    auto dotless = Node("C", "uid-c", ".\\Mine\\nodot", 1);
    dotless->m_PathType = 1;
    root->AddChild(plain);
    root->AddChild(user);
    root->AddChild(dotless);
    const std::string base = m_Service->Url("/videos/");
    EXPECT_EQ(GetPreviewVideoSource(root.Get(), "uid-a").url, base + "uid-a.mp4");
    EXPECT_EQ(GetPreviewVideoSource(root.Get(), "uid-b").url, base + "title-v3.mp4");
    EXPECT_EQ(GetPreviewImageSource(root.Get(), "uid-b").url, base + "title-v3.jpg");
    EXPECT_EQ(GetPreviewImageSource(root.Get(), "uid-b").cachePath,
              Environment().userDataFolder + "FileCache/Templates/Thumbnails/uid-b.jpg");
    EXPECT_TRUE(GetPreviewVideoSource(root.Get(), "uid-c").url.empty());
    EXPECT_TRUE(GetPreviewVideoSource(root.Get(), "none").url.empty());
    EXPECT_TRUE(GetPreviewVideoSource(nullptr, "uid-a").url.empty());
    PreviewBaseOverrides() = {"http://127.0.0.1:1/v%d/", ""};
    EXPECT_EQ(GetPreviewVideoSource(root.Get(), "uid-a").url, "http://127.0.0.1:1/v%d/uid-a.mp4");
    EXPECT_EQ(GetPreviewImageSource(root.Get(), "uid-a").url, base + "uid-a.jpg");
    PreviewBaseOverrides() = {};

    // The abort byte during a video download: the partial file is gone; the fallback is not
    // abortable and, succeeding, becomes the preferred back end.
    m_Service->Put("videos/uid-a.mp4", std::string(30000, 'v'));
    m_Service->SetRules(R"({"*": {"slow": true}})");
    std::atomic<std::uint8_t> abort{1};
    auto result = DownloadPreviewFileAbortable(nullptr, base + "uid-a.mp4", &abort, true);
    EXPECT_FALSE(result.first); // true is not the preferred back end: no second try
    EXPECT_TRUE(fs::is_empty(std::getenv("TMPDIR")));
    m_Service->SetRules(R"({"*": {"slow": true, "refuse": "curl"}})");
    result = DownloadPreviewFileAbortable(nullptr, base + "uid-a.mp4", &abort, false);
    EXPECT_FALSE(result.first); // httplib aborted; curl refused
    m_Service->SetRules(R"({"*": {"refuse": "httplib"}})");
    result = DownloadPreviewFileAbortable(nullptr, base + "uid-a.mp4", &abort, false);
    ASSERT_TRUE(result.first);
    EXPECT_EQ(ReadFileBytes(result.second), std::string(30000, 'v'));
    EXPECT_TRUE(PreferredBackend().load());
    fs::remove(result.second);

    EXPECT_TRUE(IsPreviewRequestHidden({0, 0, 100, 100}, std::nullopt));
    EXPECT_TRUE(IsPreviewRequestHidden({0, 0, 100, 100}, PreviewRect{100, 0, 200, 100}));
    EXPECT_FALSE(IsPreviewRequestHidden({0, 0, 100, 100}, PreviewRect{99, 99, 200, 200}));
}

TEST_F(TemplateSync, LoggedAddressesCarryNoPassword) {
    qc::test::LogCapture capture;
    auto service = Node("", {}, {}, 0, {Node("P", "p", ".\\p.vproj", 1)});
    Serve(*service); // p.vproj is not served: its download fails and is logged
    const std::string port = std::to_string(m_Service->Port());
    Environment().serviceBase = "http://u:hunter2@127.0.0.1:" + port;
    ASSERT_TRUE(DownloadTemplates(host, nullptr, true));
    bool logged = false;
    for (const auto& line : capture.Lines()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        logged = logged || line.find("Fail to download file: URL=http://127.0.0.1:" + port) !=
                               std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(TemplateSync, VariationsOfAnUnchangedTemplateGoBesideTheirOriginals) {
    auto v1 = Node("V1", "v1", ".\\p.vproj", 1);
    auto local = Node("P", "p", ".\\p.vproj", 1, {v1});
    local->m_PathType = 1;
    local->m_Variation = kVariationChildren;
    host.m_Templates->AddChild(local);
    auto source = Node("P", "p", ".\\p.vproj", 1);
    source->m_Variation = kVariationChildren;
    // The service asks for the children's variations ("variate_childs" is read, never written).
    std::string text;
    ASSERT_TRUE(SaveCatalogueText(*Node("", {}, {}, 0, {source}), text));
    const std::string node = "<v n=\"node\" t=\"str\">P</v>";
    ASSERT_NE(text.find(node), std::string::npos);
    text.replace(text.find(node), node.size(), node + "<v n=\"variate_childs\" t=\"bool\">1</v>");
    m_Service->Put("v3/templates.xml", text);
    m_Service->Pack("v3");
    Environment().expandFromProject = [](CEffectTemplate& node, const std::string&) {
        auto original = Node("V1", "v1", {}, 1);
        auto variant = Node("gen~s", "gen~s", {}, 1);
        variant->m_Variation = 0x80;
        node.AddChild(original);
        node.AddChild(variant);
        return true;
    };
    ASSERT_TRUE(DownloadTemplates(host, nullptr, false));
    ASSERT_EQ(Ids(*local), (std::vector<std::string>{"V1", "V1~s"}));
    EXPECT_TRUE(v1->m_Variation & 0x40);
    EXPECT_EQ(local->m_Children[1]->m_SourceUid, "v1~s");
    EXPECT_EQ(local->m_Children[1]->m_Variation, 0x80);
    Environment().expandFromProject = nullptr;
}

TEST(TemplateSyncInput, PathAndUidChecks) {
    auto saved = Environment();
    Environment().userTemplateFolder = "/home/u/T/";
    for (const char* good :
         {".\\Effects\\a.vproj", "./x/y.vproj", "C:\\Users\\me\\AppData\\.\\Effects\\a.vproj"})
        EXPECT_TRUE(IsSafeTemplatePath(good)) << good;
    for (const char* bad :
         {".\\..\\..\\..\\home\\x\\.bashrc", "/etc/passwd", "C:\\Windows\\x", "\\\\host\\share\\x",
          ".\\a\\..\\..\\b", ".\\C:\\x", ".\\\\abs", "plain"})
        EXPECT_FALSE(IsSafeTemplatePath(bad)) << bad;
    EXPECT_FALSE(IsSafeTemplatePath(std::string(".\\a\0b", 5)));
    for (const char* good : {"", "abc-DEF_1.2", "{AB-12}"})
        EXPECT_TRUE(IsSafeUid(good));
    for (const std::string& bad : {std::string("../../x"), std::string("a\0b", 3),
                                   std::string(10000, 'a'), std::string("a/b"), std::string("..")})
        EXPECT_FALSE(IsSafeUid(bad));
    EXPECT_EQ(GetThumbnailCachePathIn("/d", "../x"), "");
    EXPECT_EQ(GetThumbnailCachePathIn("/d", "{AB-12}"),
              "/d/FileCache/Templates/Thumbnails/{AB-12}.jpg");
    Environment() = saved;
}

} // namespace
