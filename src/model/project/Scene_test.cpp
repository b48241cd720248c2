/*
 * Checks that a scene's settings survive saving and reading, that bad or partial files are refused
 * without touching the scene or its library, and that a save replaces the old file only on
 * success. It also covers the modified flag, background drawing, the scene's length and the events
 * sent on changes. The fixture gives its project a library double that counts calls. Hand-made
 * sections go from SectionFile to ReadRoot, while the other tests go through SaveScene and
 * OpenScene or through whole projects.
 */
#include "model/project/Scene.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "model/project/ProjectTestDoubles.h"
#include "model/project/TransitionProject.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::project::testing {
namespace {

// Holds no picture, just the kind and the id, which is all that translating a stored image id
// needs.
class CImage : public IResource {
public:
    explicit CImage(int id) : m_Id(id) {}
    int GetKind() const override { return kImage; }
    int GetObjectID() const override { return m_Id; }

private:
    int m_Id;
};

// A library whose resources were read with stored ids 5 and 6 and now carry ids 50 and 60.
class CMergingLibrary : public CFakeLibrary {
public:
    int resets = 0, merges = 0;
    // Stored id 5 gives an image with id 50 and 6 one with id 60. Another kind or id gives an
    // empty reference, which stands for a resource that is not in the library.
    ResourceRef FindResourceByStoredID(int kind, int storedId, bool) override {
        if (kind == IResource::kImage && (storedId == 5 || storedId == 6))
            return ResourceRef::Adopt(new CImage(storedId * 10));
        return {};
    }
    void ResetStoredObjectIDs() override { ++resets; }
    // Counts the merge and then reads as an ordinary open does, so the marker shows whose library
    // data arrived.
    bool MergeLibrary(CStorageReader& storage, ProjectLoadContext& context) override {
        ++merges;
        return OpenLibrary(storage, context);
    }
};

class SceneTest : public ProjectTest {
protected:
    // The creator is set before CreateNew so that the project gets a CMergingLibrary; the casts in
    // the tests rely on that.
    void SetUp() override {
        ProjectTest::SetUp();
        GetProjectServices().createLibrary = [](CProjectSettings*) {
            return std::make_shared<CMergingLibrary>();
        };
        project = CProject::CreateNew(nullptr, false);
    }
    // Writes a file whose root holds a scene section with the given values only.
    std::string SectionFile(const std::function<void(CPropertiesWriter&)>& fill) {
        // Every call uses the same path, so a file has to be read before the next one is written.
        const std::string path = PathOf("section.vscn");
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, true, false);
        CPropertiesWriter w = root.CreateProperties(kSceneSettingsFmtid);
        // Written before fill runs, so a test can write the key again with another value. The
        // refused signature below depends on the later value counting.
        w.WriteInt("signature", kSceneSignature);
        fill(w);
        w.CloseProperties();
        root.Commit();
        return path;
    }
    // Reads the section straight from the root storage, without the layout of a scene file around
    // it. The scene comes back even when reading fails, so the result has to be taken from ok. A
    // context passed in can name the wanted scene.
    SceneHandle ReadRoot(const std::string& path, CProjectSettings* owner, bool* ok,
                         ProjectLoadContext* context = nullptr) {
        SceneHandle scene = CScene::CreateEmpty(owner, 0);
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ProjectLoadContext local;
        *ok = scene->OpenSceneStorage(root, context ? context : &local);
        return scene;
    }
    ProjectRef project;
};

TEST_F(SceneTest, SectionRoundTripKeepsEveryValue) {
    SceneHandle scene = CScene::CreateEmpty(nullptr, 0);
    scene->SetTitle("Intro");
    scene->SetDescription("first");
    scene->SetLink("https://example.org/t");
    // The values are chosen to differ from what a new scene has, so a key lost in writing or
    // reading shows up as a default.
    scene->SetEnabled(0);
    scene->SetAutomatic(0);
    scene->SetDuration(450, false, nullptr);
    scene->SetUseParentColor(0);
    scene->SetBackgroundColor(0x00FF8800);
    scene->SetTransparentLevel(40);
    scene->SetAudioVolume(-6.5);
    scene->SetTemplateType(3);
    scene->SetOwnFrameRate(25.0);
    scene->SetMarkerColor(2, 0x123456);
    scene->TemplateObjects() = {{7, 2}, {-1, 0}};
    // Checked before saving, since the flag being clear afterwards would otherwise prove nothing.
    ASSERT_TRUE(scene->IsModified());
    const std::string path = PathOf("bare.vscn");
    ASSERT_TRUE(scene->SaveScene(path, nullptr));
    EXPECT_FALSE(scene->IsModified());

    SceneHandle back = CScene::CreateEmpty(nullptr, 0);
    ASSERT_TRUE(back->OpenScene(path, nullptr)); // no project: the bare scene storage
    EXPECT_EQ(back->GetSceneUID(), scene->GetSceneUID());
    EXPECT_EQ(back->GetTitle(), "Intro");
    EXPECT_EQ(back->GetDescription(), "first");
    EXPECT_FALSE(back->IsEnabled());
    EXPECT_FALSE(back->IsAutomatic());
    EXPECT_EQ(back->GetDuration(), 450);
    EXPECT_FALSE(back->GetUseParentColor());
    EXPECT_EQ(back->GetBackgroundColor(), 0x00FF8800u);
    EXPECT_EQ(back->GetTransparentLevel(), 40);
    EXPECT_DOUBLE_EQ(back->GetAudioVolume(), -6.5);
    EXPECT_EQ(back->GetTemplateType(), 3);
    EXPECT_DOUBLE_EQ(back->GetOwnFrameRate(), 25.0);
    EXPECT_EQ(back->GetMarkerColor(2), 0x123456u);
    // Marker 0 was not set, so it has to come back as its default although marker 2 was stored.
    EXPECT_EQ(back->GetMarkerColor(0), kDefaultMarkerColors[0]);
    ASSERT_EQ(back->TemplateObjects().size(), 2u);
    EXPECT_EQ(back->TemplateObjects()[0].id, 7);
    EXPECT_EQ(back->TemplateObjects()[0].max, 2);
    // Reading fills in all these values but must not count as an edit.
    EXPECT_FALSE(back->IsModified());

    // Default marker colours are left out; a zero frame rate is written as 30.
    SceneHandle plain = CScene::CreateEmpty(nullptr, 0);
    ASSERT_TRUE(plain->SaveScene(path, nullptr));
    // Read key by key rather than through a scene, because a scene fills in defaults and would
    // hide whether a key is missing.
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    CPropertiesReader r = root.OpenProperties(kSceneSettingsFmtid);
    std::int32_t value = 0;
    EXPECT_FALSE(r.ReadInt("MarkerColor0", &value));
    EXPECT_FALSE(r.ReadInt("ResolutionX", &value));
    EXPECT_FALSE(r.ReadInt("SceneVersion", &value));
    double rate = 0;
    ASSERT_TRUE(r.ReadDouble("FrameRate", &rate));
    EXPECT_EQ(rate, 30.0);
}

TEST_F(SceneTest, SectionReadingDefaultsAndBadValues) {
    bool ok = false;
    // Missing keys take their defaults; a negative duration, a zero or negative frame rate and a
    // huge template count are held to what makes sense.
    const std::string path = SectionFile([](CPropertiesWriter& w) {
        w.WriteInt("Duration", -20);
        w.WriteDouble("FrameRate", -5.0);
        // The count promises a billion entries but only entry 0 exists, so the list must end up
        // with one element instead of growing to the count.
        w.WriteInt("TemplateObjectsCount", 1000000000);
        w.WriteInt("TemplateObjectID_0", 4);
        w.WriteInt("TemplateObjectMax_0", 1);
    });
    SceneHandle scene = ReadRoot(path, nullptr, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(scene->IsEnabled());
    EXPECT_TRUE(scene->GetUseParentColor());
    EXPECT_EQ(scene->GetTransparentLevel(), 100);
    EXPECT_EQ(scene->GetDuration(), 1);
    // The scene's own rate of 0 means that none is set; the effective rate then falls back to 30.
    EXPECT_EQ(scene->GetOwnFrameRate(), 0.0);
    EXPECT_EQ(scene->GetEffectiveFrameRate(), 30.0);
    EXPECT_EQ(scene->TemplateObjects().size(), 1u);

    // Another signature, and a scene the context does not want, are refused.
    ReadRoot(SectionFile([](CPropertiesWriter& w) { w.WriteInt("signature", 1); }), nullptr, &ok);
    EXPECT_FALSE(ok);
    ProjectLoadContext wanted;
    wanted.sceneUid = "00000000-0000-0000-0000-000000000000";
    ReadRoot(SectionFile([](CPropertiesWriter& w) { w.WriteString("SceneUID", "ABC"); }), nullptr,
             &ok, &wanted);
    EXPECT_FALSE(ok);
    // SceneUIDs are compared without regard to case, so "abc" accepts the stored "ABC".
    wanted.sceneUid = "abc";
    ReadRoot(SectionFile([](CPropertiesWriter& w) { w.WriteString("SceneUID", "ABC"); }), nullptr,
             &ok, &wanted);
    EXPECT_TRUE(ok);
}

TEST_F(SceneTest, TemplateImagesAreTranslatedThroughStoredIds) {
    bool ok = false;
    const std::string path = SectionFile([](CPropertiesWriter& w) {
        w.WriteInt("TemplateThumbnail", 5);
        w.WriteInt("TemplatePreview", 9);
    });
    // The scene needs a project here, because the stored ids are looked up in that project's
    // library: 5 becomes 50.
    SceneHandle scene = ReadRoot(path, project.Get(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(scene->GetTemplateThumbnail(), 50);
    EXPECT_EQ(scene->GetTemplatePreview(), 9); // matches nothing: kept
}

TEST_F(SceneTest, SceneFileRoundTripWithLibrary) {
    auto& library = static_cast<CMergingLibrary&>(*project->GetLibrary());
    // The marker stands in for the library's content and is looked for in the other project after
    // loading.
    library.marker = "packed";
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    scene->SetTitle("Packed");
    const std::string path = PathOf("packed.vscn");
    ProjectSaveContext save;
    ASSERT_TRUE(scene->SaveScene(path, &save));
    EXPECT_EQ(library.markCalls, 1);
    // The file is written under a side path first, and nothing may be left there after a
    // successful save.
    EXPECT_FALSE(std::filesystem::exists(SavingSidePath(path)));

    ProjectRef other = CProject::CreateNew(nullptr, false);
    auto& into = static_cast<CMergingLibrary&>(*other->GetLibrary());
    SceneHandle back = CScene::CreateEmpty(other.Get(), 0);
    ASSERT_TRUE(back->OpenScene(path, nullptr));
    EXPECT_EQ(back->GetTitle(), "Packed");
    EXPECT_EQ(into.marker, "packed");
    // The library in the file is merged into the one the project already has, once per scene file.
    EXPECT_EQ(into.merges, 1);
    EXPECT_EQ(into.resets, 2);

    // The file names the scene it holds.
    ProjectLoadContext wrongUid;
    wrongUid.sceneUid = "11111111-2222-3333-4444-555555555555";
    // The context asks for another SceneUID than the one the file holds, so the file is refused.
    EXPECT_FALSE(CScene::CreateEmpty(other.Get(), 0)->OpenScene(path, &wrongUid));
    EXPECT_FALSE(CScene::CreateEmpty(other.Get(), 0)->OpenScene(PathOf("missing.vscn"), nullptr));
}

TEST_F(SceneTest, SceneFileWithoutItsStoragesFails) {
    // Each round writes one of the two storages a scene file needs and leaves the other out.
    for (const char* keep : {"Scene", "ObjectLibrary"}) {
        const std::string path = PathOf("partial.vscn");
        {
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, true, false);
            CPropertiesWriter w = root.CreateProperties(kSceneFileFmtid);
            // The signature and the completeness mark are in order, so the refusal can come only
            // from the missing storage.
            w.WriteInt("signature", kSceneFileSignature);
            w.WriteInt("IsComplete", 1);
            w.CloseProperties();
            CStorageWriter sub = root.CreateStorage(keep);
            CPropertiesWriter lib = sub.CreateProperties(kFakeFmtid);
            lib.WriteString("Marker", "x");
            lib.CloseProperties();
            sub.Close();
            root.Commit();
        }
        SceneHandle scene = CScene::CreateEmpty(project.Get(), 0);
        scene->SetTitle("unchanged");
        EXPECT_FALSE(scene->OpenScene(path, nullptr)) << keep;
        // Both storages have to be found before anything is read: the title is untouched and no
        // merge has begun, even when the library is the one present.
        EXPECT_EQ(scene->GetTitle(), "unchanged");
        EXPECT_EQ(static_cast<CMergingLibrary&>(*project->GetLibrary()).merges, 0) << keep;
    }
}

TEST_F(SceneTest, FailedSceneSaveLeavesTheOldFile) {
    const std::string path = PathOf("kept.vscn");
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    scene->SetTitle("Old");
    ASSERT_TRUE(scene->SaveScene(path, nullptr));
    const auto before = std::filesystem::file_size(path);

    // Makes the library double fail during the save, after an earlier save has left a good file at
    // the path.
    static_cast<CMergingLibrary&>(*project->GetLibrary()).failSave = true;
    scene->SetTitle("New");
    EXPECT_FALSE(scene->SaveScene(path, nullptr));
    // "Old" and "New" are equally long, so an equal size alone would not prove that the file was
    // kept; reading the title back below does.
    EXPECT_EQ(std::filesystem::file_size(path), before);
    EXPECT_FALSE(std::filesystem::exists(SavingSidePath(path)));
    SceneHandle back = CScene::CreateEmpty(project.Get(), 0);
    ASSERT_TRUE(back->OpenScene(path, nullptr));
    EXPECT_EQ(back->GetTitle(), "Old");
}

// A scene saved over a file took the process's umask and owner: a private 0600 scene became
// readable by all, and one saved by root over a user's file became root's. Mode, owner and group
// (run as root) of the replaced file are kept.
TEST_F(SceneTest, SceneSaveKeepsTheReplacedFilesModeAndOwner) {
    const std::string path = PathOf("owned.vscn");
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    ASSERT_TRUE(scene->SaveScene(path, nullptr));
    // Set after the first save, so the second one replaces a file whose mode is narrower than a
    // usual umask would give.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // Changing the owner needs root, so this part runs only then. The id differs from root's
        // own 0, so a file that took the owner of the process would be noticed.
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    scene->SetTitle("Again");
    ASSERT_TRUE(scene->SaveScene(path, nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions together with the
    // setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    if (asRoot) {
        EXPECT_EQ(st.st_uid, uid_t(65534));
        EXPECT_EQ(st.st_gid, gid_t(65534));
    }
}

TEST_F(SceneTest, ProjectsOpenAndSaveTheirScenesThroughTheFactory) {
    // Without the factory the project could not build its scenes on reading; the cast to CScene
    // below shows that it did.
    InstallSceneFactory();
    ProjectRef p = CProject::CreateNew(nullptr, false);
    SceneHandle scene = CScene::Create(p.Get(), nullptr, 0);
    scene->SetTitle("Only");
    p->AddScene(SceneRef::Assign(scene.Get()));
    ProjectSaveContext save;
    save.withProjectData = true;
    const std::string path = PathOf("with.vproj");
    ASSERT_TRUE(p->SaveProject(path, save));

    ProjectRef back = CProject::CreateNew(nullptr, false);
    ProjectLoadContext load;
    int complete = 0;
    ASSERT_TRUE(back->OpenProject(path, &complete, load));
    ASSERT_EQ(back->GetScenes().size(), 1u);
    auto* read = dynamic_cast<CScene*>(back->GetScenes()[0].Get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTitle(), "Only");
    EXPECT_EQ(read->GetSceneUID(), scene->GetSceneUID());
}

// An edit of a scene (its undo snapshot) makes the project modified; saving clears it, so that
// closing afterwards asks nothing; a save that keeps the flag (a cloud copy) leaves it.
TEST_F(SceneTest, SavingClearsTheScenesEdits) {
    InstallSceneFactory();
    ProjectRef p = CProject::CreateNew(nullptr, false);
    SceneHandle scene = CScene::Create(p.Get(), nullptr, 0);
    p->AddScene(SceneRef::Assign(scene.Get()));
    ProjectSaveContext save;
    save.withProjectData = true;
    // A first save brings the project to a known unmodified state, so the flag seen next can come
    // only from the snapshot.
    ASSERT_TRUE(p->SaveProject(PathOf("first.vproj"), save));
    ASSERT_FALSE(p->IsModified());
    scene->GetContainer()->Snapshot(std::nullopt);
    EXPECT_TRUE(p->IsModified());
    // Differs from the ordinary save in keepModified alone, so that field must be what leaves the
    // flag standing.
    ProjectSaveContext keep = save;
    keep.keepModified = true;
    ASSERT_TRUE(p->SaveProject(PathOf("copy.vproj"), keep));
    EXPECT_TRUE(p->IsModified());
    ASSERT_TRUE(p->SaveProject(PathOf("as.vproj"), save));
    EXPECT_FALSE(p->IsModified());
}

// The scene's container draws the scene's background, or the project's for a scene that takes its
// parent's colour, and learns the project's transitions from the scene.
TEST_F(SceneTest, SceneHostsItsContainersFrames) {
    project->SetBackgroundColor(0x00FF00);
    project->SetTransparentLevel(100);
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    scene->SetBackgroundColor(0x3366CC); // red in the low byte
    scene->SetTransparentLevel(50);
    scene->SetUseParentColor(0);
    // Fills a small 32-bit image and returns its first pixel, with the opacity reported through
    // the pointer. The bytes are copied out with memcpy, so no assumption is made about the
    // alignment of the pixel data.
    const auto firstPixel = [&](bool checkerboard, bool* opaque) {
        pixel::CBufferedImage image;
        EXPECT_TRUE(image.Create(4, 4, 32, true));
        scene->GetContainer()->FillSceneBackground(&image, nullptr, checkerboard);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, image.Pixels(), 4);
        *opaque = image.IsOpaque();
        return pixel;
    };
    bool opaque = true;
    // The colour 0x3366CC has red CC, green 66 and blue 33. Half of 255 is 127.5, cut to 127 or
    // 0x7F, and the colour is not multiplied by it, which gives 7F CC 66 33 from the top byte
    // down.
    EXPECT_EQ(firstPixel(false, &opaque), 0x7FCC6633u); // level 50: alpha 127, BGRA bytes
    EXPECT_FALSE(opaque);
    scene->SetUseParentColor(1);
    // Now the project's settings count: its green at level 100 gives full alpha, and the scene's
    // level of 50 plays no part.
    EXPECT_EQ(firstPixel(false, &opaque), 0xFF00FF00u);
    EXPECT_TRUE(opaque);

    // A scene without a project draws its own settings; none of them: opaque black (default 0).
    SceneHandle alone = CScene::CreateEmpty(nullptr, 0);
    pixel::CBufferedImage image;
    ASSERT_TRUE(image.Create(2, 2, 32, true));
    alone->GetContainer()->FillSceneBackground(&image, nullptr, false);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, image.Pixels(), 4);
    EXPECT_EQ(pixel, 0xFF000000u);

    // Transitions: the frame size of a transition's project once it has a scene; the pool version.
    ProjectRef fade = CProject::CreateNew(nullptr, false);
    fade->SetResolution(640, 360);
    TransitionRef transition = CTransitionProject::Wrap(fade);
    SIZE size{};
    // The project already has a resolution, but without a scene it gives no frame size.
    EXPECT_FALSE(scene->GetTransitionFrameSize(transition.Get(), &size));
    EXPECT_FALSE(scene->GetTransitionFrameSize(nullptr, &size));
    fade->AddScene(SceneRef::Assign(CScene::Create(fade.Get(), nullptr, 0).Get()));
    ASSERT_TRUE(scene->GetTransitionFrameSize(transition.Get(), &size));
    EXPECT_EQ(size.cx, 640);
    EXPECT_EQ(size.cy, 360);
    project->SetPoolVersion(1);
    EXPECT_TRUE(scene->IsFirstPoolVersion());
    project->SetPoolVersion(2);
    EXPECT_FALSE(scene->IsFirstPoolVersion());
    // A scene without a project has no pool version to ask for and answers false.
    EXPECT_FALSE(alone->IsFirstPoolVersion());
}

TEST_F(SceneTest, CutShortObjectsLetEndLinkedObjectsFollowTheSceneEnd) {
    SceneHandle scene = CScene::CreateEmpty(project.Get(), 0);
    CObjectsContainer& container = *scene->GetContainer();
    // Sets the recorded end to the actual end, so an object starts out as neither cut nor
    // lengthened. The container keeps the object after the local reference is gone.
    const auto add = [&](int start, int duration, int removingLink) {
        auto* object = new CBaseObject();
        ObjectRef hold = ObjectRef::Attach(object);
        EXPECT_TRUE(container.Add(object));
        object->SetStartAndDuration(start, duration);
        object->SetCreationLinks(0, removingLink);
        object->SetRecordedEnd(start + duration);
        return object;
    };
    CBaseObject* clip = add(0, 300, 0);
    CBaseObject* music = add(0, 300, 1); // ends with the scene
    add(0, 120, 0);
    EXPECT_EQ(scene->ComputeObjectsDuration(nullptr), 300);

    clip->SetStartAndDuration(0, 200); // cut short: its remembered end is still 300
    const std::vector<CBaseObject*> changed{clip};
    // The clip ends at 200 instead of its recorded 300, so it was cut. The music follows the scene
    // end and is left out, and the larger of 200 and 120 remains.
    EXPECT_EQ(scene->ComputeObjectsDuration(&changed), 200);
    // Without a list of changed objects the music counts like the others, and its end at 300
    // decides.
    EXPECT_EQ(scene->ComputeObjectsDuration(nullptr), 300);

    // Lengthened rather than cut, or the rest reaching past the remembered end: all objects count.
    clip->SetRecordedEnd(150);
    EXPECT_EQ(scene->ComputeObjectsDuration(&changed), 300);
    clip->SetRecordedEnd(300);
    // The music no longer follows the scene end, so its own end holds the length at 300 although
    // the clip is cut once more.
    music->SetCreationLinks(0, 0);
    EXPECT_EQ(scene->ComputeObjectsDuration(&changed), 300);
    // Without objects the length is one frame.
    EXPECT_EQ(CScene::CreateEmpty(nullptr, 0)->ComputeObjectsDuration(nullptr), 1);
}

TEST_F(SceneTest, SettingsChangesTellTheContainersListener) {
    // Declared before the scene, so it is destroyed after the scene handle and the pointer given
    // to the container stays good while the test uses it.
    struct CEventor : CObjectsContainerEventor {
        std::vector<int> codes;
        void OnContainerEventEx(int code, CBaseObject*, const std::vector<CBaseObject*>*,
                                std::intptr_t) override {
            codes.push_back(code);
        }
    } eventor;
    SceneHandle scene = CScene::CreateEmpty(project.Get(), 0);
    scene->GetContainer()->SetEventor(&eventor);
    scene->SetTitle("Intro");
    scene->SetAudioVolume(-6);
    // One event for each setter call: the two changes are neither merged nor reported twice.
    EXPECT_EQ(eventor.codes, (std::vector<int>{kEventModified, kEventModified}));
    EXPECT_TRUE(scene->IsModified());
}

} // namespace
} // namespace qc::project::testing
