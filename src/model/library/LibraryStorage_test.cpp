/*
 * Exercises saving a resource library to a storage file and opening it again, with the files on
 * disk or the stored records changed in between. The fixture owns a project, a library and two
 * process-wide hooks, a file chooser and a message presenter, whose recorded calls show what an
 * open asked the user. Tests add file-backed resources, save them into the test folder, and then
 * read the raw storage or open it into a second library of the same project. The later tests cover
 * recovering fonts from a storage and filling the description record of a resource.
 */
#include "model/library/LibraryStorage.h"

#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "base/digest/Hashes.h"
#include "base/messages/Message.h"
#include "model/library/ResourceInfo.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::library::LibraryLoadOptions;
using qc::library::LibrarySaveOptions;
using qc::test::TestRoot;

// A file chooser that hands out scripted answers and keeps the initial names it was shown.
class CScriptedChooser : public qc::library::IResourceFileChooser {
public:
    // Used up from the front, one per request. An empty optional declines that request, and so
    // does running out of answers.
    std::vector<std::optional<std::string>> Answers;
    std::vector<std::string> Initial;
    std::optional<std::string> ChooseFile(const std::string& initial, const std::string&,
                                          DWORD flags) override {
        EXPECT_EQ(flags, 0x1004u);
        // Recorded before the answer is picked, so declined requests are counted too.
        Initial.push_back(initial);
        if (Answers.empty())
            return std::nullopt;
        auto answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
};

// The chooser and the presenter are global, so SetUp installs them for each test and TearDown
// removes them. Stored libraries are opened against the same project as the one saved, which makes
// its path the starting point for missing files.
class LibraryStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestDataFolder();
        // The folder of this path is where the search for a missing file is expected to start.
        // Saves go to other names directly under the test root, so the two can be told apart.
        project.Path = (TestRoot() / "work" / "movie.vproj").string();
        chooser = std::make_shared<CScriptedChooser>();
        qc::library::SetResourceFileChooser(chooser);
        msg::SetTaskMessagePresenter([this](const std::string&, const std::string&, DWORD flags,
                                            wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            qc::base::MessageSettings*) -> INT_PTR {
            // Keeps just this byte of the flags, which is enough to tell an offer to find a file
            // (0x100) from a plain error (0x200). Messages without a yes button get the answer 1.
            Asked.push_back(flags & 0xFF00);
            return (flags & msg::kYes) ? YesNo : 1;
        });
    }
    void TearDown() override {
        // The presenter's lambda captures this fixture, so it must be gone before the fixture is
        // destroyed.
        qc::library::SetResourceFileChooser(nullptr);
        msg::SetTaskMessagePresenter(nullptr);
    }

    // Writes the bytes to a file in the media folder, loads a resource of the given kind from it
    // and inserts that into the fixture's library. Tests that need a certain object id overwrite
    // it after this returns.
    TestKindRef Add(int type, const std::string& name, const std::string& bytes) {
        auto r = TestKindRef::Adopt(new CTestKind(library, type));
        EXPECT_TRUE(r->LoadFromFile(WriteFile(TestRoot() / "media" / name, bytes)));
        library->InsertResource(r);
        return r;
    }
    qc::test::LogCapture logs;
    // Saves with the project's path but into a separate file, and commits before the writer goes
    // out of scope, so the returned path can be opened at once. A failed save prints the captured
    // log lines.
    std::string Save(CResourceLibrary& lib, LibrarySaveOptions options = {},
                     const std::string& name = "lib.vproj") {
        const std::string path = (TestRoot() / name).string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(lib.SaveLibrary(project.Path, root, options, nullptr, true))
            << ::testing::PrintToString(logs.Lines());
        root.Commit();
        return path;
    }
    // Opens into a fresh library unless one is passed in, which the merge test does to fill a
    // library that already has content.
    std::shared_ptr<CResourceLibrary> Open(const std::string& path, bool merge = false,
                                           std::shared_ptr<CResourceLibrary> into = {}) {
        if (!into)
            into = CResourceLibrary::Create(nullptr, &project, nullptr);
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        LibraryLoadOptions options;
        EXPECT_TRUE(into->OpenLibrary(root, options, merge));
        fontIds = options.fontIds;
        return into;
    }
    // Copies one sub-storage into memory, so records from two files can be compared after both are
    // closed.
    static StoredElement Tree(const std::string& path, const std::string& name) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage(name);
        StoredElement tree;
        EXPECT_TRUE(CopyStoredTree(sub.GetStorage().get(), tree)) << name;
        return tree;
    }
    static bool SameTree(const StoredElement& a, const StoredElement& b) {
        if (a.name != b.name || a.isStorage != b.isStorage || a.bytes != b.bytes ||
            a.children.size() != b.children.size())
            return false;
        // Children are compared by position, so the same children in another order count as a
        // difference. The size check above keeps the index within both lists.
        for (std::size_t i = 0; i < a.children.size(); ++i)
            if (!SameTree(a.children[i], b.children[i]))
                return false;
        return true;
    }

    TestKinds kinds;
    CTestProject project;
    std::shared_ptr<CScriptedChooser> chooser;
    // One entry per message shown, in order. Tests clear it before an open whose questions they
    // count.
    std::vector<DWORD> Asked;
    // The answer to questions that have a yes button: 6 accepts the offer to look for a file, 7
    // declines it.
    INT_PTR YesNo = 6;
    std::vector<std::uint64_t> fontIds;
    // Must stay declared after project, whose address the initializer takes. Members are destroyed
    // in reverse order, so the project also outlives this reference.
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

// The LUT is added first but must come out last: images take Object0 and Object1, the sound
// Object2 and the LUT Object3.
TEST_F(LibraryStorageTest, SavesByCategoryAndReopensWithStoredIds) {
    auto lut = Add(5, "grade.cube", "LUT 1");
    auto a = Add(0, "a.png", "image a");
    auto b = Add(0, "b.png", "image b");
    auto song = Add(1, "song.wav", RandomBytes(4000, 1));
    lut->m_nObjectID = 40; // stored ids are the resources' own, not the sub-storage numbers
    const std::string path = Save(*library);
    EXPECT_FALSE(library->GetModifiedFlag());

    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CPropertiesReader section = root.OpenProperties(qc::library::kLibrarySectionFmtid);
        std::int32_t value = -1;
        for (int n = 0; n < 4; ++n) {
            // These values number the sub-storages, so they run from 0 to 3 even though the LUT's
            // own id is 40.
            ASSERT_TRUE(section.ReadInt("ObjectID" + std::to_string(n), &value));
            EXPECT_EQ(value, n);
        }
        EXPECT_TRUE(section.ReadInt("ObjectsCount", &value));
        EXPECT_EQ(value, 4);
        // A plain save leaves this value out instead of writing 0, and the font list is likewise
        // absent when no fonts are used.
        EXPECT_FALSE(section.ReadInt("PackedLibrary", &value));
        std::vector<std::uint64_t> fonts;
        EXPECT_FALSE(section.ReadUInt64Array("UsedFonts", &fonts));
        std::int32_t type = -1;
        root.OpenStorage("Object3")
            .OpenProperties(kResourceSectionFmtid)
            .ReadInt("ObjectType", &type);
        EXPECT_EQ(type, 5) << "the LUT is saved after images and sounds";
    }

    auto opened = Open(path);
    ASSERT_EQ(opened->GetResourceCount(-1), 4u);
    EXPECT_EQ(opened->FindResourceByID(40, 5)->m_strMD5, lut->m_strMD5);
    // The arguments are the index within a category and then the category, so this is the second
    // image.
    EXPECT_EQ(opened->GetResourceAt(1, 0)->m_nObjectID, b->m_nObjectID);
    // The id a resource had in the file is kept beside its current one, so references stored with
    // the file can still be resolved.
    EXPECT_EQ(opened->GetResourceAt(0, 1)->m_nStoredObjectID, song->m_nObjectID);
    EXPECT_FALSE(opened->GetModifiedFlag());
    EXPECT_EQ(opened->GetPackedFlag(), 0);
}

TEST_F(LibraryStorageTest, OnlyUsedResourcesOfTheSceneAreSaved) {
    auto used = Add(0, "used.png", "used");
    Add(0, "unused.png", "unused");
    // A reference from a scene object is what makes a resource count as used; the other image has
    // none and must be dropped.
    project.AddScene().AddObject({used});
    LibrarySaveOptions options;
    options.onlyUsedResources = true;
    auto opened = Open(Save(*library, options));
    ASSERT_EQ(opened->GetResourceCount(-1), 1u);
    EXPECT_EQ(opened->GetResourceAt(0, 0)->m_strFileName, "used.png");
}

// Records what the library's save asks of the proxy list.
class CRecordingProxyManager : public IProxyManager {
public:
    // The result of the update call. The library is expected to write the list only when this is
    // true.
    bool Changed = true;
    std::vector<std::pair<std::string, std::size_t>> Updates; // project path, number of videos
    std::vector<std::string> Saved;
    bool UpdateProjectProxies(const std::string& projectPath,
                              const std::vector<ResourceObjectRef>& videos) override {
        Updates.emplace_back(projectPath, videos.size());
        return Changed;
    }
    bool SaveProxyInfo(const std::string& path) override {
        Saved.push_back(path);
        return true;
    }
};

TEST_F(LibraryStorageTest, PlainSavesOfAProjectUpdateTheProxyList) {
    CRecordingProxyManager proxies;
    // Replaces the fixture's library before anything is added, so the resources belong to the one
    // that knows the proxy list.
    library = CResourceLibrary::Create(&proxies, &project, nullptr);
    Add(2, "clip.mp4", "video");
    Add(0, "still.png", "image");
    const std::string listFile = qc::library::GetAppDataFolder() + "Proxies.xml";

    Save(*library);
    ASSERT_EQ(proxies.Updates.size(), 1u);
    // Only the video is handed over, not the still image, hence a count of 1 for two resources.
    EXPECT_EQ(proxies.Updates[0], std::pair(project.Path, std::size_t(1)));
    EXPECT_EQ(proxies.Saved, std::vector<std::string>{listFile});

    proxies.Changed = false; // an unchanged list is not written again
    Save(*library);
    EXPECT_EQ(proxies.Updates.size(), 2u);
    EXPECT_EQ(proxies.Saved.size(), 1u);

    // Packed saves and saves without a project path (scene files) leave the list alone.
    LibrarySaveOptions packed;
    packed.pack = true;
    Save(*library, packed, "packed.vproj");
    CStorageWriter root =
        CStorageWriter::CreateFileStorage((TestRoot() / "s.qsf").string(), false, false);
    LibrarySaveOptions plain;
    // The empty first argument is the missing project path; the options themselves are those of a
    // plain save.
    EXPECT_TRUE(library->SaveLibrary("", root, plain, nullptr, true));
    EXPECT_EQ(proxies.Updates.size(), 2u);
}

// Sounds are stored before videos, so the sounds become Object0 and Object1 and the videos Object2
// and Object3. The first pair shares one file. The second pair agrees in MD5 but differs in one
// byte, so an equal MD5 alone must not be enough to drop a stream.
TEST_F(LibraryStorageTest, PackedVideoLeavesItsBytesToASoundOfTheSameContent) {
    const std::string bytes = RandomBytes(300000, 2);
    const std::string file = WriteFile(TestRoot() / "media" / "clip.mp4", bytes);
    auto sound = TestKindRef::Adopt(new CTestKind(library, 1));
    ASSERT_TRUE(sound->LoadFromFile(file));
    library->InsertResource(sound);
    auto video = TestKindRef::Adopt(new CTestKind(library, 2));
    ASSERT_TRUE(video->LoadFromFile(file));
    library->InsertResource(video);
    // A second video whose quick MD5 matches a sound of other bytes keeps its own stream.
    std::string other = bytes;
    // Changes one byte out of 300000 at a place the quick MD5 does not cover, which the assertion
    // further down confirms. If the quick hash ever samples this offset, another one has to be
    // chosen.
    other[50000] ^= 0x5A;
    const std::string otherFile = WriteFile(TestRoot() / "media2" / "take.mp4", other);
    const std::string twinFile = WriteFile(TestRoot() / "media3" / "take.mp4", bytes);
    auto otherSound = TestKindRef::Adopt(new CTestKind(library, 1));
    ASSERT_TRUE(otherSound->LoadFromFile(twinFile));
    // A stand-by value for the insertion; it is replaced below by the MD5 of the second video,
    // which creates the false match.
    otherSound->m_strMD5 = "00000000000000000000000000000000";
    library->InsertResource(otherSound);
    auto otherVideo = TestKindRef::Adopt(new CTestKind(library, 2));
    ASSERT_TRUE(otherVideo->LoadFromFile(otherFile));
    ASSERT_EQ(otherVideo->m_strMD5, qc::hashes::GetFileMD5(twinFile, true))
        << "the fixture needs equal quick MD5s";
    otherSound->m_strMD5 = otherVideo->m_strMD5;
    library->InsertResource(otherVideo);

    LibrarySaveOptions options;
    options.pack = true;
    const std::string path = Save(*library, options);
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        std::int32_t packed = 0;
        EXPECT_TRUE(root.OpenProperties(qc::library::kLibrarySectionFmtid)
                        .ReadInt("PackedLibrary", &packed));
        EXPECT_EQ(packed, 1);
        EXPECT_FALSE(root.OpenStorage("Object0").OpenStream("Stream").IsFailed());
        // No stream of its own, because Object0 already carries the same 300000 bytes.
        EXPECT_TRUE(root.OpenStorage("Object2").OpenStream("Stream").IsFailed())
            << "the video of the sound's bytes";
        EXPECT_FALSE(root.OpenStorage("Object3").OpenStream("Stream").IsFailed())
            << "the video whose sound only shares the quick MD5";
    }
    // Takes clip.mp4 away, so the video, which has no stream of its own, has to get its bytes back
    // from what was packed.
    std::filesystem::remove_all(TestRoot() / "media");
    auto opened = Open(path);
    ASSERT_EQ(opened->GetResourceCount(2), 2u);
    const ResourceObjectRef reopened = opened->FindResourceByID(video->m_nObjectID, 2);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(qc::test::ReadFileBytes(reopened->m_strCachedFile), bytes);
}

TEST_F(LibraryStorageTest, MissingMediaAreFoundAgainPerKindFolder) {
    auto image = Add(0, "photo.png", "photo");
    auto second = Add(0, "other.png", "other");
    auto sound = Add(1, "voice.wav", "voice");
    // Makes the images refer to their files instead of carrying the bytes, so deleting the media
    // folder leaves their records without content.
    for (auto& r : {image, second})
        r->m_bObjectInStream = 0; // linked files
    const std::string path = Save(*library);
    const std::string moved = WriteFile(TestRoot() / "F" / "photo.png", "photo");
    std::filesystem::remove_all(TestRoot() / "media");

    // One answer for each missing file in stored order: the first image is found, the second image
    // and the sound are declined.
    chooser->Answers = {moved, std::nullopt, std::nullopt};
    auto opened = Open(path);
    ASSERT_EQ(chooser->Initial.size(), 3u);
    const std::string work = (TestRoot() / "work").string() + "/";
    const std::string chosenFolder = (TestRoot() / "F").string() + "/";
    // The first search starts in the project's folder with the file's old name.
    EXPECT_EQ(chooser->Initial[0], work + "photo.png");
    // Once a file has been chosen, the next missing file of the same kind is looked for in that
    // folder.
    EXPECT_EQ(chooser->Initial[1], chosenFolder + "other.png");
    EXPECT_EQ(chooser->Initial[2], work + "voice.wav") << "sounds keep their own folder";
    const ResourceObjectRef found = opened->FindResourceByID(image->m_nObjectID, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->m_strCachedFile, moved);
    // The record now points to another file, so the library needs saving even though the user
    // edited nothing.
    EXPECT_TRUE(opened->GetModifiedFlag());
    EXPECT_EQ(opened->GetResourceCount(-1), 1u) << "the others were not found";
    // The declined image and sound stay behind as placeholders that hold their stored records.
    EXPECT_EQ(opened->GetPlaceholders().size(), 2u);

    // Declined records are written back unchanged and tried again on the next open.
    const std::string again = Save(*opened, {}, "again.vproj");
    // The found image is still Object0, so both declined records keep their numbers and can be
    // compared name by name.
    EXPECT_TRUE(SameTree(Tree(path, "Object1"), Tree(again, "Object1")));
    EXPECT_TRUE(SameTree(Tree(path, "Object2"), Tree(again, "Object2")));
    YesNo = 7;
    Asked.clear();
    auto third = Open(again);
    // Two and not three: the first image was saved with its new path and opens without a question.
    EXPECT_EQ(Asked.size(), 2u) << "each missing file is asked about again";
    EXPECT_EQ(third->GetResourceCount(-1), 1u);
}

// An image kind whose record fails to open when its file holds bad bytes.
class CStrictImage : public CTestKind {
public:
    explicit CStrictImage(const std::shared_ptr<CResourceLibrary>& library)
        : CTestKind(library, 0) {}
    // The base class goes first because the cached file's path is read only after it has
    // succeeded. Searching backwards from position 0 is a test for the prefix, so any file
    // starting with BAD makes the record fail.
    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override {
        return CTestKind::OpenObject(storage, options) &&
               qc::test::ReadFileBytes(m_strCachedFile).rfind("BAD", 0) != 0;
    }
};

TEST_F(LibraryStorageTest, AuxiliaryProjectsAskNothingAndExistingBrokenFilesAreOnlyReported) {
    // Affects only resources made while opening a storage; Add still creates the plain test kind,
    // so the save below succeeds.
    RegisterResourceKind(0, [](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CStrictImage(library));
    });
    auto image = Add(0, "photo.png", "photo");
    image->m_bObjectInStream = 0;
    const std::string path = Save(*library);
    // The file is still there but its content no longer opens. Looking for it elsewhere would not
    // help, so one error is expected and the image is left out.
    WriteFile(TestRoot() / "media" / "photo.png", "BAD changed content");
    auto opened = Open(path);
    EXPECT_EQ(Asked, std::vector<DWORD>{0x200}) << "the plain error, no offer to find";
    EXPECT_TRUE(chooser->Initial.empty());
    EXPECT_EQ(opened->GetResourceCount(-1), 0u);

    // Now the file is really missing, which would normally bring up the offer to find it. Only the
    // auxiliary flag keeps the open silent.
    std::filesystem::remove_all(TestRoot() / "media");
    project.Auxiliary = true;
    Asked.clear();
    Open(path);
    EXPECT_TRUE(Asked.empty());
}

// An animation whose record never opens fully; its frames are the given files.
class CFramedAnimation : public CTestKind {
public:
    // The frame list stays with the test and is shared by pointer, so the test sees which paths
    // were replaced and can reset them between opens.
    CFramedAnimation(const std::shared_ptr<CResourceLibrary>& library,
                     std::vector<std::string>* frames)
        : CTestKind(library, 3), Frames(frames) {}
    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override {
        // Called for the state it reads from the record; its result is ignored, since failing is
        // what sends the open into the search for frames.
        CTestKind::OpenObject(storage, options);
        return false;
    }
    std::vector<std::string> GetFramePaths() const override { return *Frames; }
    bool RelocateFrame(std::size_t frame, const std::string& path) override {
        // A refused file leaves the list as it was, so the frame still counts as missing.
        if (qc::test::ReadFileBytes(path).rfind("BAD", 0) == 0)
            return false;
        (*Frames)[frame] = path;
        return true;
    }
    std::vector<std::string>* Frames;
};

TEST_F(LibraryStorageTest, AnimationsStayWhileTheirMissingFramesAreLookedFor) {
    std::vector<std::string> frames = {(TestRoot() / "shots" / "f1.png").string(),
                                       WriteFile(TestRoot() / "shots" / "f2.png", "frame 2"),
                                       (TestRoot() / "shots" / "f3.png").string(),
                                       ""}; // an embedded picture: nothing to look for
    RegisterResourceKind(3, [&frames](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CFramedAnimation(library, &frames));
    });
    auto animation = ResourceObjectRef::Adopt(new CFramedAnimation(library, &frames));
    library->InsertResource(animation);
    const std::string path = Save(*library);

    const std::string bad = WriteFile(TestRoot() / "F" / "bad.png", "BAD");
    const std::string good = WriteFile(TestRoot() / "F" / "f1.png", "frame 1");
    chooser->Answers = {bad, good, std::nullopt};
    auto opened = Open(path);
    // The first frame brings the offer (0x100), the bad file is refused with an error (0x200), and
    // the good one is accepted. The third frame brings another offer and is declined. The existing
    // second frame and the empty path cause no message.
    EXPECT_EQ(Asked, (std::vector<DWORD>{0x100, 0x200, 0x100}));
    ASSERT_EQ(chooser->Initial.size(), 3u);
    EXPECT_EQ(chooser->Initial[0], (TestRoot() / "work").string() + "/f1.png");
    // Even a refused choice moves the starting folder, so the retry begins where the bad file was
    // picked.
    EXPECT_EQ(chooser->Initial[1], (TestRoot() / "F").string() + "/f1.png");
    EXPECT_EQ(chooser->Initial[2], (TestRoot() / "F").string() + "/f3.png");
    EXPECT_EQ(frames[0], good);
    EXPECT_EQ(opened->GetResourceCount(3), 1u) << "an animation always stays";
    EXPECT_TRUE(opened->GetModifiedFlag());

    // Declining asks about each missing frame and keeps the animation all the same.
    YesNo = 7;
    Asked.clear();
    // Undoes the relocation, so that two frames, the first and the third, are missing again.
    frames[0] = (TestRoot() / "shots" / "f1.png").string();
    auto declined = Open(path);
    EXPECT_EQ(Asked.size(), 2u);
    EXPECT_EQ(declined->GetResourceCount(3), 1u);
    // No path was replaced this time, so nothing needs saving.
    EXPECT_FALSE(declined->GetModifiedFlag());
}

// A progress display that asks to stop after a number of steps.
class CStoppingProgress : public CTestProgress {
public:
    // Counts down with each step; the display reports a cancel once it reaches zero.
    int StepsLeft = 1;
    void StepIt() override { --StepsLeft; }
    bool IsCancelled() const override { return StepsLeft <= 0; }
};

TEST_F(LibraryStorageTest, ProgressNamesEachResourceAndCancelStopsTheSave) {
    Add(0, "a.png", "a");
    Add(1, "b.wav", "b");
    CStoppingProgress progress;
    // More steps than the two resources use up, so this save runs to its end.
    progress.StepsLeft = 5;
    LibrarySaveOptions options;
    options.progress = &progress;
    Save(*library, options);
    ASSERT_EQ(progress.Texts.size(), 2u);
    EXPECT_EQ(progress.Texts[1], library->GetResourceAt(0, 1)->GetNameWithID() +
                                     "\nType: " + CResourceLibrary::GetCategoryCaption(1));

    // The step for the first resource brings the count to 0, and the save must stop before writing
    // the second.
    progress.StepsLeft = 1;
    // A completed save clears this flag, so it is set again to show that a cancelled one leaves it
    // alone.
    library->SetModifiedFlag(true);
    const std::string cut = (TestRoot() / "cut.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(cut, false, false);
        EXPECT_FALSE(library->SaveLibrary({}, root, options, nullptr, true));
        // Committed in spite of the failed save, so that the partly written file can be examined
        // below.
        root.Commit();
    }
    EXPECT_TRUE(library->GetModifiedFlag());
    CStorageReader root = CStorageReader::OpenFileStorage(cut, false);
    EXPECT_FALSE(root.OpenStorage("Object0").IsFailed());
    EXPECT_TRUE(root.OpenStorage("Object1").IsFailed()) << "stopped after the first resource";
}

TEST_F(LibraryStorageTest, MergingKeepsOneCopyAndMapsTheStoredId) {
    auto image = Add(0, "photo.png", "photo");
    auto extra = Add(0, "extra.png", "extra");
    // Differs from the id 1 that the same picture gets in the target, so a lookup by stored id
    // cannot succeed by chance.
    image->m_nObjectID = 3;
    const std::string scene = Save(*library);

    auto target = CResourceLibrary::Create(nullptr, &project, nullptr);
    auto own = TestKindRef::Adopt(new CTestKind(target, 0));
    // Loaded from the same file as the stored image, which makes the two the same content under
    // different ids.
    ASSERT_TRUE(own->LoadFromFile((TestRoot() / "media" / "photo.png").string()));
    target->InsertResource(own);
    // A sound that takes up the next id in the target. Ids are shared by all kinds, so the image
    // added by the merge gets 3 and not 2.
    auto blocker = TestKindRef::Adopt(new CTestKind(target, 1));
    blocker->m_strMD5 = "ffffffffffffffffffffffffffffffff";
    target->InsertResource(blocker);
    ASSERT_EQ(own->m_nObjectID, 1);
    Open(scene, true, target);
    EXPECT_EQ(target->GetResourceCount(0), 2u);
    // Stored id 3 leads to the target's own copy, whose id is 1. The added image has 3 as its
    // current id, yet the lookup must not return it, because stored and current ids are kept
    // apart.
    EXPECT_EQ(target->FindResourceByStoredID(3, 1, 0), own);
    const ResourceObjectRef added = target->FindResourceByStoredID(extra->m_nObjectID, 1, 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_nObjectID, 3) << "the next free id of the project";
    Open(scene, true, target);
    EXPECT_EQ(target->GetResourceCount(0), 2u) << "a second open adds no copy";
}

// Records whose kind cannot be created must survive an open and a save byte for byte and in the
// right places. Two such kinds come from unregistering them, a third from an unknown type number
// and the fourth from a record without a type.
TEST_F(LibraryStorageTest, RecordsOfKindsNotMadeAreWrittenBackInCategoryOrder) {
    Add(0, "a.png", "a");
    Add(5, "look.cube", "look");
    Add(6, "multi", "multi");
    Add(2, "clip.mp4", "clip");
    const std::string path = (TestRoot() / "kinds.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        LibrarySaveOptions options;
        // Calls the library directly instead of using Save, because the storage must stay open for
        // the records added by hand before the commit.
        ASSERT_TRUE(library->SaveLibrary({}, root, options, nullptr, false));
        // A record of type 12 and one without a type, appended by hand.
        auto section = CPropertiesWriter_T<random_write_t>::OpenProperties(
            root.GetStorage(), qc::library::kLibrarySectionFmtid);
        section.WriteInt("ObjectID4", 4);
        section.WriteInt("ObjectID5", 5);
        // Must match the two added entries; the count written by the save was 4 and would leave
        // them out.
        section.WriteInt("ObjectsCount", 6);
        section.CloseProperties();
        CStorageWriter twelve = root.CreateStorage("Object4");
        auto record = twelve.CreateProperties(kResourceSectionFmtid);
        record.WriteInt("ObjectID", 20);
        record.WriteInt("ObjectType", 12);
        record.CloseProperties();
        // A stream beyond the properties shows that the whole sub-storage is carried over, not
        // just the values that are understood.
        twelve.CreateStream("Extra").StreamWrite("xyz", 3, nullptr);
        CStorageWriter untyped = root.CreateStorage("Object5");
        untyped.CreateProperties(kResourceSectionFmtid).WriteInt("ObjectID", 21);
        root.Commit();
    }
    // Done after the first save, so the LUT and the multicam are properly stored but can no longer
    // be made when opening.
    UnregisterResourceKind(5);
    UnregisterResourceKind(6);
    auto opened = Open(path);
    EXPECT_EQ(opened->GetResourceCount(-1), 2u);
    ASSERT_EQ(opened->GetPlaceholders().size(), 4u);
    const std::string again = Save(*opened, {}, "again.vproj");
    // image, video, LUT, multicam, then the types outside the categories.
    const std::vector<std::pair<const char*, const char*>> moved = {{"Object2", "Object2"},
                                                                    {"Object3", "Object3"},
                                                                    {"Object4", "Object4"},
                                                                    {"Object5", "Object5"}};
    {
        std::int32_t type = -1;
        CStorageReader root = CStorageReader::OpenFileStorage(again, false);
        root.OpenStorage("Object1")
            .OpenProperties(kResourceSectionFmtid)
            .ReadInt("ObjectType", &type);
        // The video is a real resource and is written between the image and the LUT placeholder,
        // so placeholders are sorted in with the others rather than appended.
        EXPECT_EQ(type, 2);
    }
    for (auto [before, after] : moved)
        EXPECT_TRUE(SameTree(Tree(path, before), Tree(again, after))) << before;
    // The only-used marking leaves placeholders alone.
    LibrarySaveOptions used;
    used.onlyUsedResources = true;
    const std::string third = Save(*opened, used, "third.vproj");
    std::int32_t count = 0;
    CStorageReader(CStorageReader::OpenFileStorage(third, false))
        .OpenProperties(qc::library::kLibrarySectionFmtid)
        .ReadInt("ObjectsCount", &count);
    // No scene uses the image or the video, so both are dropped and the four placeholders remain.
    EXPECT_EQ(count, 4);
}

TEST_F(LibraryStorageTest, BadCountsAndIdsAreBoundedByTheStoragesPresent) {
    Add(0, "a.png", "a");
    Add(0, "b.png", "b");
    const std::string path = Save(*library);
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, true);
        auto section = root.OpenPropertiesForUpdate(qc::library::kLibrarySectionFmtid);
        // Far more entries than the file has sub-storages. The open must limit itself to those
        // present instead of trying a billion numbers.
        section.WriteInt("ObjectsCount", 1000000000);
        // ObjectID1 already holds 1, so Object1 is named twice and must be opened once, while
        // Object0 is no longer named at all. That leaves one resource.
        section.WriteInt("ObjectID0", 1); // both values name one sub-storage
        // An entry without a sub-storage is skipped and leaves no placeholder, since there is no
        // record to keep.
        section.WriteInt("ObjectID2", 7); // names a missing one
        section.CloseProperties();
        root.Commit();
    }
    auto opened = Open(path);
    EXPECT_EQ(opened->GetResourceCount(-1), 1u);
    EXPECT_TRUE(opened->GetPlaceholders().empty());

    auto orphan = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    LibraryLoadOptions options;
    EXPECT_FALSE(orphan->OpenLibrary(root, options, false)) << "a library without a project";
    auto empty = CResourceLibrary::Create(nullptr, &project, nullptr);
    // The sub-storage of a single resource, opened as if it were a library: this counts as an
    // empty library, not as a failure.
    CStorageReader none = CStorageReader::OpenFileStorage(path, false).OpenStorage("Object0");
    EXPECT_TRUE(empty->OpenLibrary(none, options, false));
    EXPECT_EQ(empty->GetResourceCount(-1), 0u);
}

TEST_F(LibraryStorageTest, RecoveredFontsAreWrittenOnceWithTheirMD5) {
    const std::string path = (TestRoot() / "fonts.vproj").string();
    const std::string font = RandomBytes(20000, 9);
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        // The stream name carries the font id; the recovered files are named after the same
        // number.
        root.CreateStream("Font_17").StreamWrite(font.data(), ULONG(font.size()), nullptr);
        root.Commit();
    }
    const std::string uid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    // Font 18 has no stream in this storage. It is passed over without making the call fail or
    // creating a file.
    EXPECT_TRUE(CResourceLibrary::RecoverFonts(root, uid, {17, 18}));
    const std::string folder = qc::library::GetAppDataFolder() + "FileCache/Fonts/" + uid + "/";
    EXPECT_EQ(qc::test::ReadFileBytes(folder + "17.font"), font);
    EXPECT_EQ(qc::test::ReadFileBytes(folder + "17.md5"),
              qc::hashes::MD5HexOfBuffer(font.data(), font.size()));
    EXPECT_FALSE(std::filesystem::exists(folder + "18.font"));

    // Taken before a second recovery of the same font, which must leave both files untouched. The
    // nanosecond part reveals a rewrite even within the same second.
    const timespec before = ModificationTime(folder + "17.font");
    const timespec md5Before = ModificationTime(folder + "17.md5");
    EXPECT_TRUE(CResourceLibrary::RecoverFonts(root, uid, {17}));
    EXPECT_EQ(ModificationTime(folder + "17.font").tv_nsec, before.tv_nsec);
    EXPECT_EQ(ModificationTime(folder + "17.md5").tv_nsec, md5Before.tv_nsec);

    // With the content changed and the MD5 file gone, nothing vouches for the cached font, so it
    // must be written again from the storage.
    WriteFile(folder + "17.font", "changed");
    std::filesystem::remove(folder + "17.md5");
    EXPECT_TRUE(CResourceLibrary::RecoverFonts(root, uid, {17}));
    EXPECT_EQ(qc::test::ReadFileBytes(folder + "17.font"), font);

    // The id becomes a folder name below the font cache, so only a complete GUID in braces is
    // accepted. The cases include path parts, an empty id, a valid id with a trailing path, and
    // one without braces that is a digit short.
    for (const char* name : {"../x", "a/b", "", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}/..",
                             "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F"})
        EXPECT_FALSE(CResourceLibrary::RecoverFonts(root, name, {17})) << name;
}

// A kind that reports fixed facts, for the description record.
class CDescribed : public CTestKind {
public:
    // Hands out the same facts and a duration of 2.5 whatever the kind is, so a field left empty
    // in the record was left out by the code that fills it.
    CDescribed(const std::shared_ptr<CResourceLibrary>& library, int type,
               qc::library::ResourceMediaFacts facts, std::string extension)
        : CTestKind(library, type), Facts(std::move(facts)), Extension(std::move(extension)) {}
    void DescribeMedia(qc::library::ResourceMediaFacts& facts) const override { facts = Facts; }
    std::string GetFileExtension(int) const override { return Extension; }
    double GetDuration() const override { return 2.5; }
    qc::library::ResourceMediaFacts Facts;
    std::string Extension;
};

// Every kind is given nearly the same facts, and the checks look at which of them arrive. Expected
// blanks matter as much as expected values.
TEST_F(LibraryStorageTest, DescriptionRecordTakesTheFieldsEachKindKnows) {
    using Info = qc::library::ResourceInfo;
    qc::library::ResourceMediaFacts facts;
    facts.width = 640;
    facts.height = 480;
    facts.hasTransparency = true;
    facts.frameRate = 25.0;
    // Bit rates are divided by 1000 and cut off, not rounded: 4999999 becomes 4999, and 128999
    // below becomes 128.
    facts.videoBitrate = 4999999;
    facts.audioFrequency = 48000;
    facts.audioChannels = 2;
    facts.audioChannelMask = 3;
    facts.audioBitrate = 128999;
    facts.sourceWidth = 320;
    facts.sourceHeight = 200;
    const auto describe = [&](int type, qc::library::ResourceMediaFacts f, const char* ext) {
        auto r = MyMem::TRefPtr<CDescribed>::Adopt(new CDescribed(library, type, f, ext));
        r->m_nMediaSize = 1234;
        return qc::library::FillResourceInfo(*r);
    };
    const Info image = describe(0, facts, ".png");
    // Without a codec the format is the extension in capitals and without its dot.
    EXPECT_EQ(image.format, "PNG");
    EXPECT_EQ(image.size, 1234);
    EXPECT_EQ(image.transparency, true);
    EXPECT_EQ(image.frameSize, std::pair(640, 480));
    // The resource does report 2.5, but a still image has no use for a duration.
    EXPECT_FALSE(image.duration);

    const Info sound = describe(1, facts, ".flac");
    EXPECT_EQ(sound.audioFormat, "FLAC") << "the extension stands for an empty codec";
    EXPECT_EQ(sound.audioBitrate, 128);
    EXPECT_EQ(sound.duration, 2.5);
    EXPECT_FALSE(sound.frameSize);

    const Info silent = describe(2, facts, ".mp4");
    EXPECT_EQ(silent.format, "MP4");
    EXPECT_EQ(silent.videoBitrate, 4999);
    // For a video the empty audio codec means there is no sound track, so the frequency, channels
    // and bit rate in the facts are ignored. The extension does not step in as it does for a
    // sound.
    EXPECT_TRUE(silent.audioFormat.empty());
    EXPECT_FALSE(silent.audioFrequency || silent.audioChannels || silent.audioChannelMask ||
                 silent.audioBitrate);
    auto withAudio = facts;
    withAudio.videoCodec = "H.264";
    withAudio.audioCodec = "AAC";
    const Info video = describe(2, withAudio, ".mp4");
    EXPECT_EQ(video.format, "H.264");
    EXPECT_EQ(video.audioFormat, "AAC");
    EXPECT_TRUE(video.audioFrequency && video.audioChannels && video.audioChannelMask &&
                video.audioBitrate);

    struct LutCase {
        int size;
        bool oneDimensional;
        std::int64_t bytes;
        std::pair<int, int> frame;
    };
    // The size is worked out from the table's dimensions and not taken from the media size of
    // 1234: 33 * 33 * 33 * 12 is 431244 bytes, and the one-dimensional table has 1024 * 12 =
    // 12288.
    for (const LutCase& c : {LutCase{33, false, 33 * 33 * 33 * 12, {3, 33}},
                             LutCase{1024, true, 1024 * 12, {1, 1024}}}) {
        auto lut = facts;
        lut.lutSize = c.size;
        lut.lutOneDimensional = c.oneDimensional;
        const Info info = describe(5, lut, ".cube");
        EXPECT_EQ(info.format, "CUBE");
        EXPECT_EQ(info.size, c.bytes);
        EXPECT_EQ(info.frameSize, c.frame);
    }
    const Info map = describe(4, facts, "");
    // Kind 4 takes the source dimensions, 320 by 200, and not the 640 by 480 used for images.
    EXPECT_EQ(map.frameSize, std::pair(320, 200));
    const Info telemetry = describe(7, facts, ".gpx");
    EXPECT_EQ(telemetry.size, 1234);
    // The last term is negated because the format is the one field expected to be filled here
    // besides the size.
    EXPECT_FALSE(telemetry.duration || telemetry.frameSize || !telemetry.format.empty());
    const Info multicam = describe(6, facts, "");
    EXPECT_EQ(multicam.duration, 2.5);
    // Left empty although the helper set a media size of 1234.
    EXPECT_FALSE(multicam.size);

    auto placeholder = ResourceObjectRef::Adopt(new CResourcePlaceholder(library));
    // A type outside the known categories still reports its number, and these other fields stay
    // empty.
    placeholder->m_nObjectType = 12;
    const Info other = qc::library::FillResourceInfo(*placeholder);
    EXPECT_EQ(other.type, 12);
    EXPECT_FALSE(other.size || other.duration || other.frameSize || other.transparency);
}

} // namespace
