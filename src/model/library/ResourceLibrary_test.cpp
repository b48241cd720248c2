/*
 * Drives a resource library through its public calls and checks the results, the rows and the
 * calls recorded by a list sink. Resources sit in numbered categories, and -1 as a category
 * usually means all of them. The fixture wires one library to a test project, whose scenes supply
 * the users of resources, and to the recording sink. Tests then insert, look up, match, replace,
 * count and remove resources, often overwriting ids or MD5 texts after insertion to set up a case.
 * The last tests go through storage files and a fake cloud client, where kinds that cannot be made
 * and downloaded files are followed from end to end.
 */
#include "model/library/ResourceLibrary.h"

#include "LibraryTestSupport.h"
#include "base/digest/Hashes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::test::TestRoot;

// GoogleTest builds a new fixture for each test, so ids start at 1 again and no resource carries
// over. The member order matters: the library is given the addresses of project and sink, so it is
// declared after them, and the fixture's reference to it is dropped before they are destroyed.
class ResourceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { UseTestDataFolder(); }

    // A resource of a type put into the library with a name and an MD5.
    TestKindRef Add(int type, const std::string& name = "r", const std::string& md5 = {}) {
        auto r = TestKindRef::Adopt(new CTestKind(library, type));
        // Name and MD5 are set before the insertion, so the library already sees them when it adds
        // the resource. InsertResource makes no duplicate test: several calls with the same
        // default name and MD5 give several resources.
        r->m_strFileName = name;
        r->m_strMD5 = md5;
        library->InsertResource(r);
        return r;
    }
    std::string File(const std::string& name, const std::string& bytes) {
        return WriteFile(TestRoot() / "media" / name, bytes);
    }

    TestKinds kinds;
    CTestProject project;
    CRecordingSink sink;
    // Held by shared_ptr because resources are built with a shared reference to their library, and
    // because the calls that make resources need a shared owner, as
    // MakingResourcesNeedsASharedOwner shows.
    std::shared_ptr<CResourceLibrary> library = CResourceLibrary::Create(nullptr, &project, &sink);
};

TEST_F(ResourceLibraryTest, InsertingGivesTheSmallestFreeIdARowAndMarksModified) {
    auto a = Add(0);
    auto b = Add(2);
    EXPECT_EQ(a->m_nObjectID, 1);
    EXPECT_EQ(b->m_nObjectID, 2);
    EXPECT_EQ(a->m_nStoredObjectID, -1) << "the stored id is not touched";
    EXPECT_TRUE(library->GetModifiedFlag());
    EXPECT_TRUE(a->GetListRecord());
    // The first number is the resource id. The second is 1 for an insertion, while a rebuild of
    // the view reports the same resource with 0.
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{"added 1 1", "added 2 1"}));
    EXPECT_EQ(a->GetLibrary(), library);

    // The flag is cleared first because the two insertions above have set it. Otherwise the check
    // after the camera clip could not tell whether that insertion touched it.
    library->SetModifiedFlag(false);
    auto camera = TestKindRef::Adopt(new CTestKind(library, 2));
    camera->CameraClip = true;
    // A resource marked as a camera clip is passed over without an error: the count stays at 2 and
    // the library does not become modified.
    library->InsertResource(camera);
    EXPECT_EQ(library->GetResourceCount(-1), 2u);
    EXPECT_FALSE(library->GetModifiedFlag());

    // The default sink gives no rows.
    auto quiet = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto r = TestKindRef::Adopt(new CTestKind(quiet, 0));
    quiet->InsertResource(r);
    EXPECT_FALSE(r->GetListRecord());
    EXPECT_FALSE(quiet->GetEventor()->IsReady(quiet.get()));
}

TEST_F(ResourceLibraryTest, MakingResourcesNeedsASharedOwner) {
    // Built on the stack, this library has no shared_ptr owner, so a shared reference to it cannot
    // be formed and std::bad_weak_ptr is thrown. The file exists, so the exception is not caused
    // by a missing source.
    CResourceLibrary unshared(nullptr, nullptr, nullptr);
    const std::string path = File("a.png", "png");
    EXPECT_THROW(unshared.CreateResourceFromFile(0, "", path), std::bad_weak_ptr);
    EXPECT_THROW(unshared.CreateEmptyLUT(), std::bad_weak_ptr);
}

TEST_F(ResourceLibraryTest, CategorySelectionAndLookUps) {
    auto image = Add(0, "Five.png");
    auto video = Add(2, "five.mp4");
    // Ids are overwritten after insertion so that two categories hold the same id 5. An id then
    // names one resource only together with its category, and the sound added next gets id 1, the
    // smallest free one.
    image->m_nObjectID = 5;
    video->m_nObjectID = 5;
    auto sound = Add(1, "song.mp3");
    sound->m_nStoredObjectID = 7;
    // With -1 the search goes through the categories and meets the image in 0 before the video in
    // 2. Numbers outside the table, here 9, 12 and -7, are treated as category 0. Category 1 holds
    // only the sound with id 1, so looking there for 5 finds nothing.
    const struct {
        int type;
        CResourceObject* expected;
    } byId[] = {{-1, image.Get()}, {2, video.Get()},  {9, image.Get()},
                {12, image.Get()}, {-7, image.Get()}, {1, nullptr}};
    for (auto c : byId)
        EXPECT_EQ(library->FindResourceByID(5, c.type).Get(), c.expected) << c.type;

    // The second argument picks the id to compare. 1 and 2 both reach the stored id 7, while 0
    // compares the current id: 7 is then unknown, but the sound's own current id finds it.
    EXPECT_EQ(library->FindResourceByStoredID(7, 1, -1), sound);
    EXPECT_EQ(library->FindResourceByStoredID(7, 2, -1), sound);
    EXPECT_FALSE(library->FindResourceByStoredID(7, 0, -1));
    EXPECT_EQ(library->FindResourceByStoredID(sound->m_nObjectID, 0, 1), sound);
    // File names and UIDs match without regard to case. The whole name counts, extension included,
    // so the two "five" files stay apart.
    EXPECT_EQ(library->FindResourceByFileName("FIVE.PNG", -1), image);
    EXPECT_EQ(library->FindResourceByFileName("FIVE.MP4", -1), video);
    EXPECT_EQ(library->FindResourceByUID(qc::text::ToUpper(sound->GetResourceUID()), 1), sound);
    EXPECT_EQ(library->FindResourceByRecord(video->GetListRecord().Get(), 2), video);
    EXPECT_FALSE(library->FindResourceByRecord(nullptr, -1));

    // Stored ids are cleared for the whole library, so the sound that answered to 7 above is no
    // longer found by it.
    library->ResetStoredObjectIDs();
    EXPECT_FALSE(library->FindResourceByStoredID(7, 1, -1));
}

TEST_F(ResourceLibraryTest, CountsMembershipAndConstraints) {
    for (int i = 0; i < 3; ++i)
        Add(0);
    Add(5);
    Add(5);
    auto unknown = TestKindRef::Adopt(new CTestKind(library, -1));
    // Type -1 has a list of its own beside the real categories. GetResourceCount(-1) leaves it
    // out, 3 images + 2 LUTs = 5, but GetResourceAt with -1 reads exactly that list. An index
    // taken from the total count must therefore not be used with GetResourceAt(i, -1).
    library->AppendToCategory(-1, unknown);
    EXPECT_EQ(library->GetResourceCount(-1), 5u);
    EXPECT_EQ(library->GetResourceCount(12), 3u);
    EXPECT_EQ(library->GetResourceAt(0, -1), unknown);
    EXPECT_TRUE(library->ContainsResource(unknown));

    // Being built for the library does not make a resource a member, and neither does an MD5
    // copied from one. It has to be in one of the lists.
    auto outside = TestKindRef::Adopt(new CTestKind(library, 0));
    outside->m_strMD5 = library->GetResourceAt(0, 0)->m_strMD5;
    EXPECT_FALSE(library->ContainsResource(outside));
    EXPECT_FALSE(library->ContainsResource({}));

    auto empty = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    EXPECT_FALSE(empty->HasResources(-1));
    auto track = TestKindRef::Adopt(new CTestKind(empty, 7));
    empty->InsertResource(track);
    EXPECT_TRUE(empty->HasResources(-1));
    EXPECT_FALSE(empty->HasResources(0));

    // Resources count as used from the moment they are added, so zeroing one image leaves 2 of 3
    // images and 4 of all 5 resources. The getter reads the stored counts and does not recount
    // users.
    library->GetResourceAt(1, 0)->m_nUsageCount = 0;
    EXPECT_EQ(library->GetUsedResourceCount(0), 2u);
    EXPECT_EQ(library->GetUsedResourceCount(-1), 4u);

    auto c3 = Add(1, "b.wav");
    auto c1 = Add(1, "a.wav");
    // The ids run against the order of insertion. The constraints come out as 3, then 1, so they
    // follow the list order and are not sorted by id or name.
    c3->m_nObjectID = 3;
    c1->m_nObjectID = 1;
    // A null list is accepted and ignored.
    library->AddResourceConstraints(nullptr, 1);
    std::vector<CResourceLibrary::Constraint> constraints;
    library->AddResourceConstraints(&constraints, 1);
    ASSERT_EQ(constraints.size(), 2u);
    EXPECT_EQ(constraints[0].text, "b.wav; ID=3");
    EXPECT_EQ(constraints[0].data, 3);
    EXPECT_EQ(constraints[1].data, 1);
    EXPECT_EQ(constraints[1].image, -1);
    // Entries are appended to what the list already holds: 2 sounds from before plus the 2 LUTs
    // the filter lets through make 4.
    library->AddResourceConstraintsIf(
        &constraints, -1, [](const ResourceObjectRef& r) { return r->GetObjectType() == 5; });
    EXPECT_EQ(constraints.size(), 4u);
    // An empty std::function throws when it is called, and category 1 has resources to call it
    // for.
    EXPECT_THROW(library->AddResourceConstraintsIf(&constraints, 1, nullptr),
                 std::bad_function_call);
}

TEST_F(ResourceLibraryTest, NextObjectIdIsTheSmallestFreeOne) {
    // The cases are an empty library, a gap in the middle, a gap at the start and ids without a
    // gap in mixed order. For {1, 2, 4} the answer is 3, not one more than the highest id.
    const struct {
        std::vector<int> ids;
        int next;
    } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2}, 1}, {{1, 3, 2}, 4}};
    for (const auto& c : cases) {
        auto lib = CResourceLibrary::Create(nullptr, nullptr, nullptr);
        for (int id : c.ids) {
            // id % 3 spreads the ids over categories 0 to 2, so the free id has to be searched
            // across all lists: 1 and 4 land in category 1, 2 in category 2.
            auto r = TestKindRef::Adopt(new CTestKind(lib, id % 3));
            lib->AppendToCategory(r->GetObjectType(), r);
            // The id is set after appending, so the table's value is the one that counts, whatever
            // the resource had before.
            r->m_nObjectID = id;
        }
        EXPECT_EQ(lib->GetNextObjectID(), c.next);
    }
    // The ninth list and stored ids do not count.
    auto lib = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto unknown = TestKindRef::Adopt(new CTestKind(lib, -1));
    unknown->m_nObjectID = 1;
    lib->AppendToCategory(-1, unknown);
    EXPECT_EQ(lib->GetNextObjectID(), 1);
}

TEST_F(ResourceLibraryTest, GetOrAddReusesEqualMedia) {
    const std::string bytes = RandomBytes(4000, 1);
    const std::string first = File("one.png", bytes);
    // Same bytes under another folder, another name and another case of the extension, so that
    // only the content can produce the match.
    const std::string copy = File("sub/copy.PNG", bytes);
    ResourceAddResult added = library->GetOrAddResource(0, first);
    ASSERT_TRUE(added.resource);
    EXPECT_TRUE(added.created);
    ResourceAddResult again = library->GetOrAddResource(0, copy);
    EXPECT_EQ(again.resource, added.resource) << "the same MD5 whatever the path";
    EXPECT_FALSE(again.created);
    EXPECT_EQ(library->GetResourceCount(0), 1u);

    // MD5 texts that differ in case match; a LUT get-or-add never returns an image.
    added.resource->m_strMD5 = qc::text::ToUpper(added.resource->m_strMD5);
    EXPECT_EQ(library->GetOrAddImage(copy), added.resource);
    auto lut = library->GetOrAddResource(5, copy);
    EXPECT_TRUE(lut.created);
    EXPECT_EQ(lut.resource->GetObjectType(), 5);

    // An empty MD5 falls back to the cached path for resources stored as files.
    auto sound = library->GetOrAddAudio(File("s.wav", "sound one"));
    ASSERT_TRUE(sound);
    // Without an MD5 the sound can be found only by its cached path, and that comparison ignores
    // case.
    sound->m_strMD5.clear();
    EXPECT_EQ(library->GetOrAddAudio(qc::text::ToUpper(sound->m_strCachedFile)), sound);
    sound->m_bObjectInStream = 1;
    auto other = library->GetOrAddResource(1, sound->m_strCachedFile);
    EXPECT_TRUE(other.created) << "an in-stream resource without MD5 is never matched";
    EXPECT_NE(other.resource, sound);

    // An unreadable source has no MD5: only a cached-path match can find it.
    const std::string missing = (TestRoot() / "media" / "gone.wav").string();
    sound->m_bObjectInStream = 0;
    sound->m_strCachedFile = missing;
    // The file does not exist, so a new resource could not be loaded from it. The match has to
    // come before any loading.
    auto byPath = library->GetOrAddResource(1, missing);
    EXPECT_EQ(byPath.resource, sound);
    EXPECT_FALSE(byPath.created);

    // A loader that fails: empty, created, library unchanged.
    const auto count = library->GetResourceCount(-1);
    auto failed = library->GetOrAddResource(2, File("bad.mp4", "BAD video"));
    // "created" says that no existing resource matched, not that loading worked. Callers have to
    // test the resource itself before using it.
    EXPECT_FALSE(failed.resource);
    EXPECT_TRUE(failed.created);
    EXPECT_EQ(library->GetResourceCount(-1), count);

    // From a stream: the whole-stream MD5.
    auto fromStream = library->GetOrAddImageFromStream(MemoryStream::Create(bytes).get(), "paste");
    EXPECT_EQ(fromStream, added.resource);
}

TEST_F(ResourceLibraryTest, EmptyCategoryAddsWithoutHashing) {
    const std::string path = File("first.wav", "abc");
    // This object never enters the library. It only supplies the MD5 that type 1 computes for the
    // file, which is why the added sound still gets id 1.
    auto r = CTestKind(library, 1);
    auto added = library->GetOrAddResource(1, path);
    ASSERT_TRUE(added.resource);
    // The test loader fills an empty MD5 itself; the library passed none.
    EXPECT_EQ(added.resource->m_strMD5, r.GetFileMD5(path));
    EXPECT_EQ(added.resource->m_nObjectID, 1);
}

// Sounds and videos are matched by a fingerprint of size and three 32 KiB samples: two files that
// differ only between the samples are different media.
TEST_F(ResourceLibraryTest, QuickFingerprintMatchIsConfirmedByTheBytes) {
    std::string bytes = RandomBytes(400000, 5);
    const std::string a = File("a.wav", bytes);
    // XOR with a nonzero value is certain to change the byte, and the size stays the same. Should
    // byte 100000 ever fall into one of the samples, the fingerprints would differ and the ASSERT
    // below would stop the test.
    bytes[100000] = char(bytes[100000] ^ 0x55);
    const std::string b = File("b.wav", bytes);
    ASSERT_EQ(qc::hashes::GetFileMD5(a, true), qc::hashes::GetFileMD5(b, true));
    auto first = library->GetOrAddAudio(a);
    auto second = library->GetOrAddResource(1, b);
    EXPECT_TRUE(second.created);
    EXPECT_NE(second.resource, first);
    const std::string c = File("c.wav", qc::test::ReadFileBytes(a));
    EXPECT_EQ(library->GetOrAddAudio(c), first) << "the same bytes are the same medium";

    // The same confirmation when a built resource is added with the duplicate test.
    auto built = TestKindRef::Adopt(new CTestKind(library, 1));
    // Holds the bytes of b but is given the MD5 of the first sound, so the texts agree and only
    // the comparison of the bytes can tell the two apart.
    ASSERT_TRUE(built->LoadFromFile(b));
    built->m_strMD5 = first->m_strMD5;
    // The resource with the bytes of b has to go first, or the duplicate test would have a true
    // match to find.
    library->RemoveResource(second.resource);
    EXPECT_EQ(library->AddTypedResource(1, built, true), built);
}

TEST_F(ResourceLibraryTest, TypedAddsWithAndWithoutTheDuplicateTest) {
    auto image = Add(0, "a.png", "0123456789abcdef0123456789abcdef");
    // Adding a resource that is already in the list returns it and does not enter it twice, even
    // without the duplicate test.
    EXPECT_EQ(library->AddTypedResource(0, image, false), image);
    EXPECT_EQ(library->GetResourceCount(0), 1u);
    auto twin = TestKindRef::Adopt(new CTestKind(library, 0));
    twin->m_strMD5 = image->m_strMD5;
    EXPECT_EQ(library->AddTypedResource(0, twin, true), image);
    EXPECT_EQ(library->AddResource(twin, false), image) << "images are always tested";
    EXPECT_EQ(library->AddTypedResource(0, twin, false), twin) << "equal but distinct: added";
    EXPECT_EQ(library->GetResourceCount(0), 2u);

    // LUTs are matched by the MD5 of their table.
    auto lut = Add(5, "a.cube", "11111111111111111111111111111111");
    lut->LutMD5 = "aaaa";
    auto other = TestKindRef::Adopt(new CTestKind(library, 5));
    // The file MD5 is made equal on purpose while the table MD5 differs: the LUT is still added.
    // The next one is the reverse, with only the table MD5 set and in another case, and it
    // resolves to the first LUT.
    other->m_strMD5 = lut->m_strMD5;
    other->LutMD5 = "bbbb";
    EXPECT_EQ(library->AddTypedResource(5, other, true), other);
    auto same = TestKindRef::Adopt(new CTestKind(library, 5));
    same->LutMD5 = "AAAA";
    EXPECT_EQ(library->AddTypedResource(5, same, true), lut);
    EXPECT_EQ(library->FindLUTByLUTMD5("BBBB"), other);

    auto anim = TestKindRef::Adopt(new CTestKind(library, 3));
    // AddResource takes the category from the resource's own type. Animations and move maps that
    // arrive here without a name receive a fixed one.
    EXPECT_EQ(library->AddResource(anim, true), anim);
    EXPECT_EQ(anim->m_strFileName, "Animation resource");
    auto map = TestKindRef::Adopt(new CTestKind(library, 4));
    EXPECT_EQ(library->AddResource(map, true), map);
    EXPECT_EQ(map->m_strFileName, "MoveMap resource");
    // Type 11 is refused with an empty result. This differs from the look-ups, where an unknown
    // number falls back to the images.
    EXPECT_FALSE(library->AddResource(TestKindRef::Adopt(new CTestKind(library, 11)), true));
    EXPECT_FALSE(library->AddResource({}, true));

    // Inserting at 0 puts first, at the length last.
    auto front = TestKindRef::Adopt(new CTestKind(library, 0));
    auto back = TestKindRef::Adopt(new CTestKind(library, 0));
    library->InsertIntoCategory(0, 0, front);
    // The count is read after the front insertion, so the index equals the current length, the
    // largest position allowed here.
    library->InsertIntoCategory(0, library->GetResourceCount(0), back);
    EXPECT_EQ(library->GetResourceAt(0, 0), front);
    EXPECT_EQ(library->GetResourceAt(library->GetResourceCount(0) - 1, 0), back);
}

TEST_F(ResourceLibraryTest, MoveMapsAndLutsFromFiles) {
    const std::string mapPath = File("m.mproj", "map");
    auto map = library->GetOrAddMoveMap(mapPath);
    ASSERT_TRUE(map);
    // A move map is found again by its path, compared without regard to case. LUTs below are found
    // by content, so a copy under another name gives the same resource.
    EXPECT_EQ(library->GetOrAddMoveMap(qc::text::ToUpper(mapPath)), map);

    const std::string lutPath = File("grade.cube", "LUT_3D_SIZE 2");
    // The cast to the test kind is needed to reach its Neutral switch further down.
    auto lut = TestKindRef(dynamic_cast<CTestKind*>(library->GetOrAddLUT(lutPath).Get()));
    ASSERT_TRUE(lut);
    const std::string copyPath = File("copy.cube", "LUT_3D_SIZE 2");
    EXPECT_EQ(library->GetOrAddLUT(copyPath), lut);
    lut->Neutral = true;
    EXPECT_NE(library->GetOrAddLUT(copyPath), lut) << "never a neutral LUT by MD5";
}

TEST_F(ResourceLibraryTest, EmptyLutsShareTheirMD5AndTakeTheFirstFreeName) {
    auto first = library->CreateEmptyLUT();
    // The second empty LUT is a resource of its own although its MD5 equals that of the first: no
    // duplicate test joins them.
    auto second = library->CreateEmptyLUT();
    EXPECT_EQ(first->m_strFileName, "Empty lut 1.cube");
    EXPECT_EQ(second->m_strFileName, "Empty lut 2.cube");
    EXPECT_EQ(first->m_strMD5, "18811f93526df80abbe62abe64f9406d");
    EXPECT_EQ(second->m_strMD5, first->m_strMD5);
    EXPECT_EQ(first->m_bEmptyLUT, 1);
    EXPECT_EQ(library->GetResourceCount(5), 2u);
    library->RemoveResource(first);
    // The number is the lowest whose name is free, not a running counter. With "Empty lut 1.cube"
    // removed and 2 still present, 1 is given out again.
    EXPECT_EQ(library->CreateEmptyLUT()->m_strFileName, "Empty lut 1.cube");
}

TEST_F(ResourceLibraryTest, ReplacingKeepsRowPositionIdAndUid) {
    auto a = Add(1, "a.wav");
    auto old = Add(1, "old.wav");
    auto c = Add(1, "c.wav");
    CTestScene& scene1 = project.AddScene();
    CTestScene& scene2 = project.AddScene();
    // The resource to replace sits in slot 0 of an object in one scene and slot 1 of an object in
    // another, so every scene and slot has to be walked. The neighbours a and c must stay where
    // they are.
    CSlotObject* user1 = scene1.AddObject({old, a});
    CSlotObject* user2 = scene2.AddObject({c, old});
    // Row and UID are taken before the call, because the replaced resource has lost its row
    // afterwards.
    const auto row = old->GetListRecord();
    const std::string uid = old->GetResourceUID();
    auto replacement = TestKindRef::Adopt(new CTestKind(library, 1));
    replacement->m_strFileName = "new.wav";
    sink.Calls.clear();
    library->ReplaceResource(old, replacement);
    EXPECT_EQ(user1->Slots[0].Get(), replacement.Get());
    EXPECT_EQ(user1->Slots[1].Get(), a.Get());
    EXPECT_EQ(user2->Slots[1].Get(), replacement.Get());
    EXPECT_EQ(user1->ReopenFlags, std::vector<int>{1});
    EXPECT_EQ(user1->WaveformInvalidations, 1);
    EXPECT_EQ(user2->CacheInvalidations, 1);
    EXPECT_EQ(library->GetResourceAt(1, 1), replacement);
    EXPECT_EQ(replacement->GetListRecord(), row);
    EXPECT_EQ(replacement->m_nObjectID, 2);
    EXPECT_EQ(replacement->GetResourceUID(), uid);
    EXPECT_FALSE(old->GetListRecord());
    // The replacement takes over the existing row, so the sink hears of a removal and a change but
    // of no "added". Id 2 is the one the old resource had.
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{"removed 2", "changed 2"}));
    EXPECT_EQ(library->FindResourceByID(2, 1), replacement);
}

TEST_F(ResourceLibraryTest, AutomaticResourcesGoWithTheirLastUser) {
    CTestScene& scene = project.AddScene();
    auto automatic = Add(0, "auto.png");
    automatic->m_nAutoCreated = 1;
    auto user = Add(0, "user.png");
    scene.AddObject({automatic});
    // Users are looked up in the project at each call. While an object holds the image the call
    // refuses and leaves the count at 1; once the objects are gone the same call removes it.
    EXPECT_FALSE(library->RemoveIfUnused(automatic, &project));
    EXPECT_EQ(automatic->m_nUsageCount, 1);
    scene.Objects.clear();
    EXPECT_TRUE(library->RemoveIfUnused(automatic, &project));
    EXPECT_FALSE(library->ContainsResource(automatic));
    EXPECT_FALSE(library->RemoveIfUnused(user, &project)) << "a user's resource stays";
    EXPECT_FALSE(library->RemoveIfUnused({}, &project));
}

TEST_F(ResourceLibraryTest, MarkingForSaveCountsUsesOfTheGivenScene) {
    CTestScene& s1 = project.AddScene();
    CTestScene& s2 = project.AddScene();
    auto one = Add(0), two = Add(1);
    s1.AddObject({one, one});
    s2.AddObject({two});
    library->MarkResourcesToSave(false, nullptr);
    // With false the counts do not reflect real uses: both resources get 1, although the first
    // fills two slots.
    EXPECT_EQ(one->m_nUsageCount, 1);
    EXPECT_EQ(two->m_nUsageCount, 1);
    library->MarkResourcesToSave(true, &s1);
    // Slots are counted, not objects, so one object with the same image in both slots gives 2. The
    // sound is used only in the other scene and drops to 0. A null scene with true counts over all
    // scenes.
    EXPECT_EQ(one->m_nUsageCount, 2);
    EXPECT_EQ(two->m_nUsageCount, 0);
    library->MarkResourcesToSave(true, nullptr);
    EXPECT_EQ(two->m_nUsageCount, 1);
}

TEST_F(ResourceLibraryTest, AdoptingSceneResourcesInsertsWhatTheLibraryLacks) {
    CTestScene& scene = project.AddScene();
    auto inside = Add(0);
    auto stray = TestKindRef::Adopt(new CTestKind(library, 2));
    scene.AddObject({inside, stray});
    sink.Calls.clear();
    library->AdoptSceneResources();
    EXPECT_TRUE(library->ContainsResource(stray));
    EXPECT_EQ(stray->m_nObjectID, 2);
    // Only the stray is reported. The resource already in the library is left alone, and the work
    // is bracketed by one begin and end pair.
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{"begin", "added 2 1", "end"}));
}

TEST_F(ResourceLibraryTest, RemovingSingleResources) {
    auto image = Add(0);
    auto video = Add(2);
    library->SetModifiedFlag(false);
    sink.Calls.clear();
    // 0 reports a removal, -1 that nothing matched.
    EXPECT_EQ(library->RemoveResource(image), 0);
    EXPECT_FALSE(image->GetListRecord());
    EXPECT_TRUE(library->GetModifiedFlag());
    EXPECT_EQ(sink.Calls, std::vector<std::string>{"removed 1"});

    // A copy stands in for the library resource of the same id and category.
    auto copy = video->CreateCopy();
    EXPECT_EQ(library->RemoveResource(copy), 0);
    EXPECT_FALSE(library->ContainsResource(video));
    library->SetModifiedFlag(false);
    auto stranger = TestKindRef::Adopt(new CTestKind(library, 2));
    stranger->m_nObjectID = 42;
    EXPECT_EQ(library->RemoveResource(stranger), -1);
    EXPECT_EQ(library->RemoveResource({}), -1);
    EXPECT_FALSE(library->GetModifiedFlag());
}

TEST_F(ResourceLibraryTest, BulkRemovalsAndPasses) {
    auto empty = CResourceLibrary::Create(nullptr, nullptr, &sink);
    // Cleared after the creation, so that only the calls of the removal itself are compared.
    sink.Calls.clear();
    empty->RemoveAllResources();
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(empty->GetModifiedFlag());

    CTestScene& scene = project.AddScene();
    auto preview = Add(0, "preview.png");
    auto thumb = Add(0, "thumb.png");
    auto idle = Add(0, "idle.png");
    auto used = Add(1, "used.wav");
    auto unused = Add(1, "unused.wav");
    auto lut1 = Add(5), lut2 = Add(5);
    // The scene refers to its preview and thumbnail by id, not through a slot. The unused pass has
    // to respect these references too, or it would drop images the scene still needs.
    scene.TemplatePreview = preview->m_nObjectID;
    scene.TemplateThumbnail = thumb->m_nObjectID;
    scene.AddObject({used});
    library->SetModifiedFlag(false);
    // The result is -1 although unused.wav has been removed, so it cannot be read as a failure.
    EXPECT_EQ(library->RemoveUnusedResources(1), -1);
    EXPECT_TRUE(library->ContainsResource(used));
    EXPECT_FALSE(library->ContainsResource(unused));
    EXPECT_TRUE(library->ContainsResource(idle)) << "another category";
    // The removal is limited to category 1, but the recount covers the whole library: the idle
    // image has dropped to 0 and is still there.
    EXPECT_EQ(idle->m_nUsageCount, 0);
    library->RemoveUnusedResources(0);
    EXPECT_TRUE(library->ContainsResource(preview));
    EXPECT_TRUE(library->ContainsResource(thumb));
    EXPECT_FALSE(library->ContainsResource(idle));
    library->SetModifiedFlag(false);
    library->RemoveUnusedResources(5);
    EXPECT_EQ(library->GetResourceCount(5), 0u);
    EXPECT_TRUE(library->GetModifiedFlag());

    sink.Calls.clear();
    library->RefreshAllResources();
    EXPECT_EQ(sink.Calls.front(), "begin");
    // Three resources are left here, preview, thumbnail and the used sound. One call for each plus
    // the two that bracket them makes 5.
    EXPECT_EQ(sink.Calls.size(), 2u + library->GetResourceCount(-1));
    sink.Calls.clear();
    // A rebuild asks first whether the view is ready, and stops there if it is not, leaving the
    // rows as they are.
    sink.Ready = false;
    library->RebuildResourceView();
    EXPECT_EQ(sink.Calls, std::vector<std::string>{"ready?"});
    sink.Ready = true;
    sink.Calls.clear();
    const auto oldRow = used->GetListRecord();
    library->RebuildResourceView();
    EXPECT_NE(used->GetListRecord(), oldRow);
    // Two calls come before the first row, and rows are added starting with category 0. Preview
    // has id 1, so the text is "added 1 0".
    EXPECT_EQ(sink.Calls[2], "added " + std::to_string(preview->m_nObjectID) + " 0");

    // Unlike the unused pass, this removes used resources as well and takes their rows from them.
    library->RemoveResources(-1);
    EXPECT_FALSE(library->HasResources(-1));
    EXPECT_FALSE(preview->GetListRecord());
}

TEST_F(ResourceLibraryTest, CategoryTableNames) {
    // -1 has a display name but an empty English one, while a number beyond the table, such as 9,
    // takes the names of category 0.
    const struct {
        int type;
        const char* name;
        const char* english;
    } cases[] = {{0, "Images", "Images"}, {1, "Sounds", "Sounds"}, {7, "Telemetry", "Telemetry"},
                 {-1, "Unknown", ""},     {9, "Images", "Images"}, {5, "LUTs", "LUTs"}};
    for (auto c : cases) {
        EXPECT_EQ(CResourceLibrary::GetCategoryName(c.type), c.name);
        EXPECT_EQ(CResourceLibrary::GetCategoryEnglishName(c.type), c.english);
    }
    EXPECT_EQ(CResourceLibrary::GetCategoryCaption(-1), "MetaInfo.UnknownRes");
}

TEST_F(ResourceLibraryTest, KindsAreMadeThroughTheRegistry) {
    EXPECT_EQ(CreateResourceObject(-1, library)->GetObjectType(), -1);
    EXPECT_EQ(CreateResourceObject(3, library)->GetObjectType(), 3);
    // Only numbers outside the known kinds fall back to an image. A known kind that is not
    // registered, like 6 below, gives an empty reference instead.
    EXPECT_EQ(CreateResourceObject(42, library)->GetObjectType(), 0) << "other values: images";
    UnregisterResourceKind(6);
    EXPECT_FALSE(CreateResourceObject(6, library));
    EXPECT_FALSE(IsMadeByRegisteredKind(6));
    EXPECT_FALSE(IsMadeByRegisteredKind(-1));
    // 8 is no kind of its own, even though CreateResourceObject would answer such a number with an
    // image. Asking here first is the way to tell a real kind from the fallback.
    EXPECT_FALSE(IsMadeByRegisteredKind(8));
    EXPECT_TRUE(IsMadeByRegisteredKind(1));
}

TEST_F(ResourceLibraryTest, RecordsOfKindsThatCannotBeMadeBecomePlaceholders) {
    UnregisterResourceKind(5);
    const std::string path = (TestRoot() / "kinds.vproj").string();
    // Reading a record is stricter than CreateResourceObject: -1, 8 and a missing type all become
    // placeholders, so a record is never quietly turned into an image. Type 5 is among them
    // because its kind has just been unregistered.
    const struct {
        std::optional<int> type;
        bool placeholder;
    } cases[] = {{0, false}, {2, false}, {5, true}, {-1, true}, {8, true}, {std::nullopt, true}};
    for (const auto& c : cases) {
        {
            // The writers live in an inner block and are gone before the reader opens the same
            // path.
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            CStorageWriter sub = root.CreateStorage("R");
            CPropertiesWriter w = sub.CreateProperties(kResourceSectionFmtid);
            if (c.type)
                w.WriteInt("ObjectType", *c.type);
        }
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        ResourceObjectRef r = CreateResourceForRecord(sub, *library);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->IsPlaceholder(), c.placeholder) << c.type.value_or(-99);
    }
}

// A record of a kind the program cannot make keeps its bytes and its id, and nothing else sees it.
TEST_F(ResourceLibraryTest, PlaceholdersAreKeptAndInvisible) {
    const std::string path = (TestRoot() / "p.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        {
            CPropertiesWriter w = sub.CreateProperties(kResourceSectionFmtid);
            w.WriteInt("ObjectType", 6);
            w.WriteInt("ObjectID", 2);
            // A property no shown kind is asked to understand. With the stream and the nested
            // storage below, it shows that the whole record is carried along and not just the
            // known fields.
            w.WriteString("Future", "kept as it is");
        }
        WriteBufferToStream("camera list", 11, sub.CreateStream("Cameras").GetStream());
        CStorageWriter nested = sub.CreateStorage("Angles");
        WriteBufferToStream("a", 1, nested.CreateStream("A1").GetStream());
        root.Commit();
    }
    // Unregistered before the record is read, which is what makes the result a placeholder.
    UnregisterResourceKind(6);
    // Declared outside the block because it has to outlive the readers. What it later saves must
    // already be in its own hands when they close.
    ResourceObjectRef placeholder;
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        placeholder = CreateResourceForRecord(sub, *library);
        ASSERT_TRUE(placeholder->IsPlaceholder());
        ASSERT_TRUE(placeholder->OpenObject(sub, {}));
    }
    // Kind 6 can be made again from here on, yet the object built earlier remains a placeholder.
    // The checks below therefore test the placeholder state and not a missing kind.
    RegisterResourceKind(6, [](const std::shared_ptr<CResourceLibrary>& lib) {
        return ResourceObjectRef::Adopt(new CTestKind(lib, 6));
    });
    EXPECT_EQ(placeholder->GetObjectType(), 6);
    EXPECT_EQ(placeholder->m_nObjectID, 2);
    library->AddPlaceholder(placeholder);

    Add(6, "clip");
    // The clip shares type 6 with the placeholder, but only the clip is counted.
    EXPECT_EQ(library->GetResourceCount(-1), 1u);
    EXPECT_EQ(library->GetResourceCount(6), 1u);
    EXPECT_NE(library->FindResourceByID(2, 6), placeholder);
    EXPECT_FALSE(library->FindResourceByStoredID(2, 1, -1));
    EXPECT_FALSE(library->ContainsResource(placeholder));
    EXPECT_FALSE(AsResourceKind<CTestKind>(placeholder));
    EXPECT_EQ(library->GetNextObjectID(), 3) << "id 1 was drawn, 2 is reserved";
    // The ordinary calls for adding and removing refuse a placeholder, and the unused pass skips
    // it, although no scene uses it. It stays in the separate list that AddPlaceholder fills.
    EXPECT_EQ(library->RemoveResource(placeholder), -1);
    EXPECT_FALSE(library->AddResource(placeholder, false));
    library->RemoveUnusedResources(-1);
    library->MarkResourcesToSave(true, nullptr);
    EXPECT_EQ(library->GetPlaceholders().size(), 1u);

    // Written back unchanged, with a new id when the library gave it one.
    placeholder->m_nObjectID = 9;
    const std::string out = (TestRoot() / "out.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(out, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        ASSERT_TRUE(placeholder->SaveObject(sub, {}));
        root.Commit();
    }
    CStorageReader root = CStorageReader::OpenFileStorage(out, false);
    CStorageReader sub = root.OpenStorage("R");
    CPropertiesReader section = sub.OpenProperties(kResourceSectionFmtid);
    std::int32_t id = 0, type = 0;
    std::string future;
    EXPECT_TRUE(section.ReadInt("ObjectID", &id));
    EXPECT_TRUE(section.ReadInt("ObjectType", &type));
    EXPECT_TRUE(section.ReadString("Future", &future));
    // The id is the one value that follows the object. Type, unknown property, stream and nested
    // storage come back as they were read.
    EXPECT_EQ(id, 9);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(future, "kept as it is");
    CStorageStream cameras = sub.OpenStream("Cameras");
    std::string bytes(11, '\0');
    ASSERT_GE(cameras.ReadHeldStreamBytes(bytes.data(), 11), 0);
    EXPECT_EQ(bytes, "camera list");
    CStorageReader angles = sub.OpenStorage("Angles");
    EXPECT_FALSE(angles.OpenStream("A1").IsFailed());
}

TEST_F(ResourceLibraryTest, CloudAddsKeepDownloadsInsideTheCache) {
    const std::string canary = WriteFile(TestRoot() / "canary.png", "keep");
    // The folder text already ends in a separator, since the MD5 is appended to it directly
    // further down.
    const std::string cache = qc::library::GetFileCacheFolder(true);
    CFakeCloud cloud;
    const std::string picture = RandomBytes(3000, 9);
    cloud.Cells[5] = picture;
    // The 5 links the path to the content in Cells and is also the cloud id the resource receives.
    // The remote name tries to climb two folders up.
    cloud.Paths["/pics/a"] = {1, 5, "../../canary.png"};
    cloud.Paths["/pics/b"] = {2, 5, "b.png"};
    // Nothing of ".." can serve as a file name, so this entry has to yield no resource.
    cloud.Paths["/pics/bad"] = {3, 5, ".."};
    qc::library::ResourceLoadOptions context;
    context.cloudClient = &cloud;
    auto added = library->AddResourceFromCloud(context, "/pics/a", 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(qc::test::ReadFileBytes(canary), "keep");
    const std::string md5 = qc::hashes::MD5HexOfBuffer(picture.data(), picture.size());
    // Only the last part of the remote name is kept, and the file goes into a folder named after
    // the MD5 of its content. The file of the same name outside keeps its bytes.
    EXPECT_EQ(added->m_strCachedFile, cache + md5 + "/canary.png");
    EXPECT_EQ(added->m_nCloudID, 5);
    // The same content again: the existing resource, and no second file left behind.
    EXPECT_EQ(library->AddResourceFromCloud(context, "/pics/b", 0), added);
    EXPECT_FALSE(std::filesystem::exists(cache + md5 + "/b.png"));
    EXPECT_FALSE(library->AddResourceFromCloud(context, "/pics/bad", 0));
    // A "%" of the remote name is text, never a conversion.
    CTestProgress progress;
    context.progress = &progress;
    cloud.Paths["/pics/c"] = {4, 5, "50%f%999999999f.png"};
    // The content is again the same, so the first resource comes back. The download still runs and
    // reports its progress, which is what the text check needs.
    EXPECT_EQ(library->AddResourceFromCloud(context, "/pics/c", 0), added);
    EXPECT_EQ(progress.Texts.back(), "50%f%999999999f.png\nDownloading 100%");
    context.progress = nullptr;
    EXPECT_FALSE(library->AddResourceFromCloud(context, "/pics/none", 0));
    // Lists every file below the cache after all the calls. One file in total means that neither
    // the repeated downloads nor the refused and unknown paths left anything behind.
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(cache))
        if (e.is_regular_file())
            files.push_back(e.path().string());
    EXPECT_EQ(files, std::vector<std::string>{cache + md5 + "/canary.png"});
}

} // namespace
