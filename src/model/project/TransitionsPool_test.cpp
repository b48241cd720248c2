/*
 * Saves projects whose scene reports transition uses, reads the files back, and checks both the
 * stored keys and the links that the loaded scene received. The real pool runs between two fakes:
 * scenes that list their uses on a save and record link calls on a load, and application services
 * whose transitions project, catalogue and copy count the tests control. A raw pool takes the real
 * one's place where a file must hold keys the real writer would not produce. The pool is picked
 * when a project is created, so a test that swaps it must do so before making the project.
 */
#include "model/project/TransitionsPool.h"

#include <fstream>
#include <sstream>

#include "ProjectTestDoubles.h"

namespace qc::project::testing {
namespace {

// Counts the Load calls on main scenes and cached scenes alike. It is global because the scenes of
// a file being opened are made by the createScene hook, out of a test's reach.
int g_SceneLoads = 0;

// A scene whose objects use transitions: it reports its uses and records what it was linked to.
class CTransitionScene : public CFakeScene, public ITransitionScene {
public:
    // What the scene reports to a save. Load does not restore it, so a scene read back from a file
    // reports no uses until a test sets them again.
    std::vector<TransitionPoolEntry> uses;
    // One call of either link method: twoSided is filled from a descriptor by LinkTransition
    // alone, withCache by ApplyTransitionLinks alone.
    struct Link {
        std::vector<std::int32_t> left, right;
        std::string name;
        bool twoSided = false;
        bool withCache = false;
    };
    std::vector<Link> links;

    bool Load(CStorageReader& storage, ProjectLoadContext& context) override {
        ++g_SceneLoads;
        return CFakeScene::Load(storage, context);
    }
    std::string GetSceneUID() const override { return sceneUid; }
    void CollectTransitionUsages(std::vector<TransitionPoolEntry>& list, bool) override {
        // Appends and keeps what is already in the list, so entries of several scenes can gather
        // in it.
        list.insert(list.end(), uses.begin(), uses.end());
    }
    void ApplyTransitionLinks(const std::vector<std::int32_t>& l,
                              const std::vector<std::int32_t>& r, CProject&, CProject* cache,
                              const std::string& name) override {
        // This call carries no descriptor, so twoSided is recorded as false whatever the
        // transition is.
        links.push_back({l, r, name, false, cache != nullptr});
    }
    void LinkTransition(const std::vector<std::int32_t>& l, const std::vector<std::int32_t>& r,
                        const TransitionDescriptor& d, CProject&) override {
        links.push_back({l, r, d.nodeUid, d.twoSided, false});
    }
};

// The object count decides later whether the scene makes a one-sided (1) or a two-sided (2 or
// more) transition, see MakeTransitionDescriptor below.
SceneRef MakeScene(const std::string& uid, std::uint32_t objects = 1) {
    auto* scene = new CTransitionScene;
    scene->sceneUid = uid;
    scene->objects = objects;
    return SceneRef::Adopt(scene);
}

class CFakeTransitionServices : public ITransitionServices {
public:
    ProjectRef transitions;
    std::map<std::string, std::string> catalogue; // NodeUID -> path
    // Counts the scenes taken over through CopySceneIntoProject; a test sets it to zero before the
    // open it measures.
    int copies = 0;

    CProject* GetTransitionsProject() override { return transitions.Get(); }
    bool HasTemplateCatalogue() const override { return true; }
    std::optional<std::string> FindTemplatePath(const std::string& uid) override {
        auto it = catalogue.find(uid);
        return it == catalogue.end() ? std::nullopt : std::optional(it->second);
    }
    // Ignores the path and adds a scene named by the NodeUID, so a catalogue entry needs no
    // readable project behind it.
    bool AddTemplateScene(const std::string&, const std::string& uid, CProject&,
                          CProject& to) override {
        to.AddScene(MakeScene(uid));
        return true;
    }
    // The copy keeps the SceneUID and the object count. A cached "Push" with 2 objects therefore
    // still makes a two-sided transition after it was copied. The reference cast throws when the
    // scene is no ITransitionScene.
    bool CopySceneIntoProject(IProjectScene& scene, CProject& to) override {
        ++copies;
        to.AddScene(MakeScene(dynamic_cast<ITransitionScene&>(scene).GetSceneUID(),
                              scene.GetObjectCount()));
        return true;
    }
    // With the scenes of SetUp, "Fade" (1 object) gives twoSided false and "Push" (2 objects)
    // gives true.
    bool MakeTransitionDescriptor(CProject&, const std::string& uid, IProjectScene& scene,
                                  TransitionDescriptor* out) override {
        *out = {uid, scene.GetObjectCount() >= 2};
        return true;
    }
};

// Writes the given keys as the pool of a saved project.
class CRawPool : public ITransitionsPool {
public:
    using Writer = std::function<void(CPropertiesWriter&, CStorageWriter&)>;
    explicit CRawPool(Writer w) : m_Write(std::move(w)) {}
    // The three load methods and SaveTransitions touch no storage and report success; the given
    // keys are written by SaveTransitionsV2 alone.
    int LoadTransitionsV2(CStorageReader&, CPropertiesReader&, ProjectLoadContext&) override {
        return 1;
    }
    int LoadTransitionLinks(CStorageReader&, CPropertiesReader&, ProjectLoadContext&) override {
        return 1;
    }
    bool LoadTransitions(CStorageReader&, CPropertiesReader&, ProjectLoadContext&) override {
        return true;
    }
    bool SaveTransitionsV2(CStorageWriter& root, CPropertiesWriter& w,
                           ProjectSaveContext&) override {
        m_Write(w, root);
        return true;
    }
    bool SaveTransitions(CStorageWriter&, CPropertiesWriter&, ProjectSaveContext&) override {
        return true;
    }

private:
    Writer m_Write;
};

// Version-2 links as a file may hold them.
void WriteLinks(CPropertiesWriter& w, std::int32_t count, const std::vector<std::string>& uids) {
    // The count is stored as given and need not match the number of NodeUIDs, which lets a test
    // store a count that the entries do not bear out.
    w.WriteInt("TransitionsPoolCountV2", count);
    for (std::size_t i = 0; i < uids.size(); ++i)
        w.WriteString("NodeUIDV2" + std::to_string(i), uids[i]);
}

class TransitionsPoolTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // Scenes made while a file is opened must be CTransitionScene too, because Main casts to
        // that type without a check. Their SceneUID starts empty.
        GetProjectServices().createScene = [](CProjectSettings*, CDiagramClipboardHandler*,
                                              std::uint8_t) { return MakeScene({}); };
        // The application knows one one-sided and one two-sided transition by default; tests that
        // need an application without them replace this project.
        services.transitions = CreateAuxiliaryProject(nullptr);
        services.transitions->AddScene(MakeScene("Fade", 1));
        services.transitions->AddScene(MakeScene("Push", 2));
        InstallTransitionsPool(&services);
        g_SceneLoads = 0;
    }
    void TearDown() override {
        // The installed pool refers to the services member, which dies with the fixture, so it is
        // taken out first.
        InstallTransitionsPool(nullptr);
        ProjectTest::TearDown();
    }
    // A project whose one scene uses the given transitions.
    ProjectRef ProjectUsing(const std::vector<TransitionPoolEntry>& uses) {
        ProjectRef p = CProject::CreateNew(nullptr, false);
        SceneRef scene = MakeScene("main");
        // The uses go straight into the scene: the pool learns of them when it asks for usages
        // during a save.
        static_cast<CTransitionScene*>(scene.Get())->uses = uses;
        p->AddScene(scene);
        return p;
    }
    TransitionPoolEntry Use(const std::string& uid, std::vector<std::int32_t> in,
                            std::vector<std::int32_t> out) {
        TransitionPoolEntry e;
        e.nodeUid = uid;
        e.mixInIds = std::move(in);
        e.mixOutIds = std::move(out);
        // The entry brings its own project with a scene of the same UID, which is what a version-1
        // save embeds.
        e.templateProject = CreateAuxiliaryProject(nullptr);
        e.templateProject->AddScene(MakeScene(uid));
        return e;
    }
    bool Save(CProject& p, const std::string& path) {
        ProjectSaveContext context;
        context.withProjectData = true;
        context.noBackup = true;
        return p.SaveProject(path, context);
    }
    // Hands back the project even when the open failed, so that a test can look at the state it
    // was left in; ok carries the result.
    ProjectRef Open(const std::string& path, bool* ok) {
        ProjectRef p = CProject::CreateNew(nullptr, false);
        ProjectLoadContext context;
        *ok = p->OpenProject(path, nullptr, context);
        return p;
    }
    // Needs a project with at least one scene: at(0) throws on an empty list, as after a failed
    // open.
    static CTransitionScene& Main(CProject& p) {
        return *static_cast<CTransitionScene*>(p.GetScenes().at(0).Get());
    }
    // The file as olefile and the section layouts read it.
    std::vector<std::string> Dump(const std::string& path) {
        // The reader is a separate Python script, so a mistake shared by the program's own writer
        // and reader would still show here.
        auto dump = test::RunCommand(
            {"/usr/bin/python3", (test::SourceDir() / "tools/qcstore/oledump.py").string(), path});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        std::vector<std::string> lines;
        std::istringstream in(dump.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Matches parts of a line. "TransitionsPoolCount" is therefore also found in
    // "TransitionsPoolCountV2", which is why the checks for an absent version 2 look for names
    // such as "NodeUIDV2".
    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    CFakeTransitionServices services;
};

// The project is saved as a converted one on version 1, but its scene reports no uses. Neither
// setting may survive the round trip: the opened project is on version 2 and not marked as
// converted.
TEST_F(TransitionsPoolTest, AProjectWithoutTransitionsReadsAsVersionTwo) {
    ProjectRef p = ProjectUsing({});
    p->SetV1ToV2(true);
    p->SetPoolVersion(1);
    ASSERT_TRUE(Save(*p, PathOf("plain.vproj")));
    bool ok = false;
    ProjectRef back = Open(PathOf("plain.vproj"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->GetPoolVersion(), 2);
    EXPECT_FALSE(back->GetV1ToV2());
}

TEST_F(TransitionsPoolTest, VersionTwoKeepsLinksAndCopiesOfTheScenesUsed) {
    ProjectRef p = ProjectUsing({Use("Fade", {5}, {}), Use("Push", {}, {7, 8})});
    const std::string path = PathOf("v2.vproj");
    ASSERT_TRUE(Save(*p, path));
    const auto dump = Dump(path);
    for (const char* key : {"TransitionsPoolCountV2", "LeftTransitionsV2", "RightTransitionsV2",
                            "NodeUIDV2", "TransitionsCache"})
        EXPECT_TRUE(Has(dump, key)) << key;
    // No scene may be embedded under its own key; version 2 keeps its copies inside the nested
    // project.
    EXPECT_FALSE(Has(dump, "TransitionScene"));

    // A program whose transitions project lacks both scenes takes them from the cache, which is
    // read once for both.
    services.transitions = CreateAuxiliaryProject(nullptr);
    g_SceneLoads = 0;
    services.copies = 0;
    bool ok = false;
    ProjectRef back = Open(path, &ok);
    ASSERT_TRUE(ok);
    // One load for the main scene and one for each of the two cached scenes. Reading the cache
    // again for the second link would give 1 + 4.
    EXPECT_EQ(g_SceneLoads, 1 + 2);
    EXPECT_EQ(services.copies, 2);
    ASSERT_EQ(Main(*back).links.size(), 2u);
    EXPECT_EQ(Main(*back).links[0].left, std::vector<std::int32_t>{5});
    // The sidedness is worked out from the cached copies, so this also shows that the object
    // counts 1 and 2 came through the file.
    EXPECT_FALSE(Main(*back).links[0].twoSided);
    EXPECT_EQ(Main(*back).links[1].right, (std::vector<std::int32_t>{7, 8}));
    EXPECT_TRUE(Main(*back).links[1].twoSided);
    EXPECT_EQ(back->GetPoolVersion(), 2);
}

TEST_F(TransitionsPoolTest, WithoutATransitionsProjectTheSaveFallsBackToVersionOne) {
    ProjectRef p = ProjectUsing({Use("Fade", {5}, {6})});
    // An empty reference makes GetTransitionsProject return null, the case in which version 2
    // cannot be written.
    services.transitions = {};
    const std::string path = PathOf("v1.vproj");
    // The save that finds no transitions project fails and leaves the project on version 1.
    EXPECT_FALSE(Save(*p, path));
    EXPECT_EQ(p->GetPoolVersion(), 1);
    ASSERT_TRUE(Save(*p, path));
    const auto dump = Dump(path);
    for (const char* key :
         {"TransitionsPoolCount", "TransitionScene0", "TransitionsLibrary", "NodeUID0"})
        EXPECT_TRUE(Has(dump, key)) << key;
    EXPECT_FALSE(Has(dump, "TransitionsCache"));
    EXPECT_FALSE(Has(dump, "NodeUIDV2"));
}

TEST_F(TransitionsPoolTest, VersionOneConvertsOnlyWhenEveryTemplateIsKnown) {
    ProjectRef p = ProjectUsing({Use("Fade", {5}, {}), Use("Wipe", {}, {6})});
    // Makes the save embed the scenes. "Wipe" is not in the transitions project, and version 1
    // does not need it there.
    p->SetPoolVersion(1);
    const std::string path = PathOf("old.vproj");
    ASSERT_TRUE(Save(*p, path));
    services.transitions = CreateAuxiliaryProject(nullptr);
    // One of the two transitions is known and the catalogue is still empty, so the pool as a whole
    // must stay on version 1 and not be converted in part.
    services.transitions->AddScene(MakeScene("Fade"));

    // "Wipe" names no template: the embedded scenes are read.
    bool ok = false;
    ProjectRef v1 = Open(path, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v1->GetPoolVersion(), 1);
    EXPECT_FALSE(v1->GetV1ToV2());
    ASSERT_EQ(Main(*v1).links.size(), 2u);
    EXPECT_EQ(Main(*v1).links[1].name, "Wipe");

    const std::string templ = PathOf("Wipe.vproj");
    // A real file stands at the catalogue's path; its content does not matter, as the fake
    // AddTemplateScene does not open it.
    std::ofstream(templ) << "x";
    services.catalogue["Wipe"] = templ;
    ProjectRef converted = Open(path, &ok);
    ASSERT_TRUE(ok);
    // The same file now converts: "Fade" comes from the transitions project and "Wipe" from the
    // catalogue.
    EXPECT_TRUE(converted->GetV1ToV2());
    EXPECT_EQ(converted->GetPoolVersion(), 2);
    ASSERT_EQ(Main(*converted).links.size(), 2u);

    // Its next save writes both versions.
    static_cast<CTransitionScene&>(Main(*converted)).uses = {Use("Fade", {5}, {}),
                                                             Use("Wipe", {}, {6})};
    ASSERT_TRUE(Save(*converted, PathOf("both.vproj")));
    const auto dump = Dump(PathOf("both.vproj"));
    EXPECT_TRUE(Has(dump, "TransitionsCache"));
    // Entries are numbered from 0, so this key proves that the second transition was embedded as
    // well, beside the version-2 cache.
    EXPECT_TRUE(Has(dump, "TransitionScene1"));
}

TEST_F(TransitionsPoolTest, BadStoredPoolsFailTheOpen) {
    struct Case {
        const char* name;
        std::int32_t count;
        std::vector<std::string> nodeUids;
        bool junkCache;
    };
    // 0x80000000 becomes the lowest 32-bit value, -2147483648, so a reader sees a negative count
    // next to two good entries. "Gone" is in no transitions project, which forces the reader to
    // the cache, and there it meets a stray stream instead of a project.
    const std::vector<Case> cases = {
        {"empty NodeUIDV2", 1, {""}, false},
        {"count 2^31 with two entries", std::int32_t(0x80000000u), {"Fade", "Fade"}, false},
        {"corrupt cache", 1, {"Gone"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw pool must be in place before ProjectUsing creates the project that is saved.
        GetProjectServices().createTransitionsPool = [&c](CProjectSettings*) {
            return std::unique_ptr<ITransitionsPool>(
                new CRawPool([&c](CPropertiesWriter& w, CStorageWriter& root) {
                    WriteLinks(w, c.count, c.nodeUids);
                    CStorageWriter cache = root.CreateStorage("TransitionsCache");
                    if (c.junkCache)
                        (void)cache.CreateStream("junk");
                }));
        };
        ProjectRef p = ProjectUsing({});
        const std::string path = PathOf("bad.vproj");
        ASSERT_TRUE(Save(*p, path));
        // Puts the real pool back before Open creates its project; otherwise the raw pool would
        // accept the file unread.
        InstallTransitionsPool(&services);
        // A scene without a SceneUID must not make an empty NodeUID acceptable.
        services.transitions = CreateAuxiliaryProject(nullptr);
        services.transitions->AddScene(MakeScene(""));
        bool ok = true;
        ProjectRef back = Open(path, &ok);
        EXPECT_FALSE(ok);
        // A failed open must not leave the main scene behind in the project.
        EXPECT_TRUE(back->GetScenes().empty());
    }
}

TEST_F(TransitionsPoolTest, ACacheInsideTheCacheIsLeftUnread) {
    // The inner project carries a cache of its own, which the writer never produces.
    const CRawPool::Writer inner = [](CPropertiesWriter& w, CStorageWriter& root) {
        WriteLinks(w, 1, {"Deeper"});
        (void)root.CreateStorage("TransitionsCache");
    };
    // Runs in the middle of saving p. It swaps the factory so that q, created next, gets the inner
    // pool, then saves q into the cache storage. The result is a cache that holds "Gone" and a
    // further cache of its own.
    const CRawPool::Writer outer = [&](CPropertiesWriter& w, CStorageWriter& root) {
        WriteLinks(w, 1, {"Gone"});
        CStorageWriter cache = root.CreateStorage("TransitionsCache");
        GetProjectServices().createTransitionsPool = [&](CProjectSettings*) {
            return std::unique_ptr<ITransitionsPool>(new CRawPool(inner));
        };
        ProjectRef q = CProject::CreateNew(nullptr, false);
        q->AddScene(MakeScene("Gone"));
        ProjectSaveContext context;
        context.withProjectData = true;
        // The qualified call picks the overload that writes into a storage, where the save of p
        // goes to a path.
        EXPECT_TRUE(q->CProjectSettings::SaveProject(cache, {}, context));
    };
    GetProjectServices().createTransitionsPool = [&](CProjectSettings*) {
        return std::unique_ptr<ITransitionsPool>(new CRawPool(outer));
    };
    ProjectRef p = ProjectUsing({});
    const std::string path = PathOf("nested.vproj");
    ASSERT_TRUE(Save(*p, path));

    // The save left the factory on the inner raw pool, so the real one is installed before
    // opening.
    InstallTransitionsPool(&services);
    CLogCapture log;
    bool ok = false;
    ProjectRef back = Open(path, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(log.Count("left unread"), 1);
    // "Gone" is still linked from the first cache, while the inner "Deeper" leads to no link.
    ASSERT_EQ(Main(*back).links.size(), 1u);
    EXPECT_EQ(Main(*back).links[0].name, "Gone");
}

TEST_F(TransitionsPoolTest, AnEmbeddedTransitionThatCannotBeReadFailsTheOpen) {
    ProjectRef p = ProjectUsing({Use("Wipe", {5}, {})});
    p->SetPoolVersion(1);
    const std::string path = PathOf("old.vproj");
    ASSERT_TRUE(Save(*p, path));
    bool ok = false;
    // The first open succeeds, which shows that the file is good and that the later failure comes
    // from the library alone.
    Open(path, &ok);
    ASSERT_TRUE(ok);

    // Only the transition's library, the one not read first, refuses to open.
    int libraries = 0;
    GetProjectServices().createLibrary = [&](CProjectSettings*) {
        auto library = std::make_shared<CFakeLibrary>();
        // The counter goes to 1 for the first library (1 > 1 is false, it opens) and to 2 for the
        // next (2 > 1, it refuses).
        library->failOpen = ++libraries > 1;
        return library;
    };
    CLogCapture log;
    Open(path, &ok);
    EXPECT_FALSE(ok);
    // The 0 is the index of the embedded transition, here the one entry of the pool.
    EXPECT_EQ(log.Count("Failed to load resource library for transition: 0"), 1);
}

} // namespace
} // namespace qc::project::testing
