// Reading and writing resource records: where the medium goes and where it is found again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "base/digest/Hashes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::library::ResourceLoadOptions;
using qc::library::ResourceSaveOptions;
using qc::test::ReadFileBytes;
using qc::test::TestRoot;

// Fixture with two libraries whose projects lie in different folders: records are mostly saved
// through one and opened through the other, as if the project file had moved. Save and WriteRecord
// set the member path, and Open and Elements read whatever file it names, so a test must write
// before it opens.
class ResourceRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataFolder = UseTestDataFolder();
        // The folder and the stem "Film" matter to the search for moved files, which looks beside
        // the project and in a folder named after it.
        project.Path = (TestRoot() / "here" / "Film.vproj").string();
        otherProject.Path = (TestRoot() / "elsewhere" / "Copy.vproj").string();
    }

    // Writes the resource as the sub-storage "R" of a new project file.
    bool Save(CResourceObject& r, const ResourceSaveOptions& options = {},
              const std::string& name = "saved.vproj") {
        // Without a name of its own, a later Save replaces "saved.vproj", so Open sees the latest
        // save.
        path = (TestRoot() / name).string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        // The result is kept until after the commit, so a failed save still leaves a project file
        // at path.
        const bool ok = r.SaveObject(sub, options);
        root.Commit();
        return ok;
    }
    // Writes a record by hand: the section's values and, when given, "Stream".
    void WriteRecord(const std::function<void(CPropertiesWriter&)>& values,
                     const std::optional<std::string>& stream,
                     const std::optional<std::string>& thumbnail = std::nullopt) {
        path = (TestRoot() / "crafted.vproj").string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        {
            // The inner block ends the section writer before the streams are created and the root
            // is committed.
            CPropertiesWriter w = sub.CreateProperties(kResourceSectionFmtid);
            values(w);
        }
        // An absent optional creates no stream at all, which differs from a stream of zero length.
        if (stream)
            WriteBufferToStream(stream->data(), DWORD(stream->size()),
                                sub.CreateStream("Stream").GetStream());
        if (thumbnail)
            WriteBufferToStream(thumbnail->data(), DWORD(thumbnail->size()),
                                sub.CreateStream("ThumbnailStream").GetStream());
        root.Commit();
    }
    // Returns the result of OpenObject alone. The readers are local, so the resource must remain
    // usable after both have been destroyed.
    bool Open(CResourceObject& r, const ResourceLoadOptions& options = {}) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        return r.OpenObject(sub, options);
    }
    std::vector<std::string> Elements() {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        std::vector<STATSTG> elements;
        sub.GetStorage()->EnumElements(&elements);
        std::vector<std::string> names;
        for (const STATSTG& e : elements)
            names.push_back(e.name);
        // Sorted so that the result does not depend on the order in which the storage lists its
        // elements.
        std::sort(names.begin(), names.end());
        return names;
    }
    TestKindRef Make(const std::shared_ptr<CResourceLibrary>& lib, int type) {
        return TestKindRef::Adopt(new CTestKind(lib, type));
    }
    std::string MediaBytes(CResourceObject& r) {
        // The buffer gets the full stream size, so comparing the result checks length and content
        // at once.
        std::string bytes(GetStreamSize(r.m_MediaStream.get()), '\0');
        EXPECT_GE(ReadStreamBytes(r.m_MediaStream.get(), bytes.data(), bytes.size()), 0);
        return bytes;
    }
    // Every regular file below a folder.
    static std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
        std::vector<std::string> files;
        // A missing folder gives an empty list; the recursive iterator would throw on it.
        if (std::filesystem::exists(folder))
            for (auto& e : std::filesystem::recursive_directory_iterator(folder))
                if (e.is_regular_file())
                    files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string dataFolder, path;
    CTestProject project, otherProject;
    TestKinds kinds;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    std::shared_ptr<CResourceLibrary> otherLibrary =
        CResourceLibrary::Create(nullptr, &otherProject, nullptr);
};

TEST_F(ResourceRecordTest, RecordRoundTripKeepsEveryValueAndOmitsZeros) {
    auto r = Make(library, 2);
    r->SetResourceUID("00112233445566778899aabbccddeeff");
    r->m_nObjectID = 12;
    // This is not the digest of the text "video" in the linked file. The open below succeeds all
    // the same, which shows that a linked file is not compared with its MD5.
    r->m_strMD5 = "0123456789ABCDEF0123456789ABCDEF";
    r->m_strFileName = "clip.mp4";
    r->m_strCachedFile = WriteFile(TestRoot() / "clip.mp4", "video");
    r->m_strSourceFile = "/media/card/clip.mp4";
    // The top bit is set, so the value survives only if the sign is not mixed up on the way
    // through the record.
    r->m_nVolumeNumber = 0xDEADBEEF;
    r->m_nAutoCreated = 1;
    r->m_nCloudID = 5000000000;
    ASSERT_TRUE(Save(*r));
    auto back = Make(otherLibrary, 2);
    EXPECT_TRUE(Open(*back)) << "a linked file that exists is opened without a check";
    EXPECT_EQ(back->GetResourceUID(), r->GetResourceUID());
    EXPECT_EQ(back->m_nObjectID, 12);
    // The stored id is kept in a second field beside the current one.
    EXPECT_EQ(back->m_nStoredObjectID, 12);
    EXPECT_EQ(back->m_strMD5, r->m_strMD5);
    EXPECT_EQ(back->m_strFileName, "clip.mp4");
    EXPECT_EQ(back->m_strSourceFile, "/media/card/clip.mp4");
    EXPECT_EQ(back->m_nVolumeNumber, 0xDEADBEEFu);
    EXPECT_EQ(back->m_nAutoCreated, 1);
    EXPECT_EQ(back->m_nCloudID, 5000000000);
    EXPECT_EQ(back->m_bObjectInStream, 0);

    // Zero values are not written; an empty source takes the cached file.
    auto plain = Make(library, 1);
    // Only the cached file is set; source, volume, auto-created flag and cloud id keep their
    // initial values.
    plain->m_strCachedFile = r->m_strCachedFile;
    ASSERT_TRUE(Save(*plain));
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        CPropertiesReader section = sub.OpenProperties(kResourceSectionFmtid);
        // The variables only receive output; the test is that each read reports the name as
        // absent.
        std::int32_t value = 0;
        std::int64_t wide = 0;
        EXPECT_FALSE(section.ReadInt("VolumeNumber", &value));
        EXPECT_FALSE(section.ReadInt("AutoCreated", &value));
        EXPECT_FALSE(section.ReadInt64("CloudID", &wide));
    }
    auto back2 = Make(otherLibrary, 1);
    // Set to 1 beforehand to prove that opening resets a value missing from the record to 0
    // instead of leaving the old one.
    back2->m_nAutoCreated = 1;
    EXPECT_TRUE(Open(*back2));
    EXPECT_EQ(back2->m_strSourceFile, r->m_strCachedFile);
    EXPECT_EQ(back2->m_nAutoCreated, 0);
    EXPECT_GE(back2->GetFileHandle(), 0) << "a file-based sound holds its file open";
}

TEST_F(ResourceRecordTest, WrittenInStreamFlagFollowsPackAndCloud) {
    // Expected flag by type, field and options. Packing turns it on for types 1 and 4 but not for
    // 3; type 0 has it on by its field and a cloud save turns it off; type 2 stays at 0 even with
    // pack and cloud both set.
    const struct {
        int type;
        int field;
        bool pack, cloud;
        int written;
    } cases[] = {
        {1, 0, false, false, 0}, {1, 0, true, false, 1},  {3, 0, true, false, 0},
        {0, 1, false, false, 1}, {0, 1, false, true, 0},  {2, 0, true, true, 0},
        {4, 0, true, false, 1},  {5, 0, false, false, 0},
    };
    const std::string media = WriteFile(TestRoot() / "m.bin", "medium");
    qc::libtest::CFakeCloud cloud;
    for (const auto& c : cases) {
        auto r = Make(library, c.type);
        r->m_bObjectInStream = c.field;
        r->m_strCachedFile = media;
        // Gives the resource an open medium, so a case that needs "Stream" has bytes to write.
        r->m_MediaStream = MemoryStream::Create("medium");
        ResourceSaveOptions options;
        options.pack = c.pack;
        options.cloud = c.cloud;
        options.cloudClient = &cloud;
        // The result is not checked here; the case is judged by the record that was written.
        Save(*r, options);
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        // Starts at -1, a value no case expects, so a failed read cannot pass for a written 0.
        std::int32_t written = -1;
        sub.OpenProperties(kResourceSectionFmtid).ReadInt("ObjectInStream", &written);
        EXPECT_EQ(written, c.written) << c.type << " pack " << c.pack << " cloud " << c.cloud;
        // The flag and the stream have to agree: a record claiming an embedded medium without
        // "Stream" could not be opened.
        const bool hasStream = !sub.OpenStream("Stream").IsFailed();
        EXPECT_EQ(hasStream, c.written == 1 && c.type != 3) << c.type;
    }
}

TEST_F(ResourceRecordTest, PackedSoundIsExtractedToTheCacheOnAnotherMachine) {
    const std::string bytes = RandomBytes(200000, 7);
    const std::string source = WriteFile(TestRoot() / "shoot" / "song.wav", bytes);
    const std::string md5 = qc::hashes::GetFileMD5(source, true);
    auto sound = Make(library, 1);
    ASSERT_TRUE(sound->LoadFromFile(source));
    ResourceSaveOptions pack;
    pack.pack = true;
    ASSERT_TRUE(Save(*sound, pack));
    // Drops the reference, and with it the loaded sound, before its source file is deleted.
    sound = {};
    std::filesystem::remove(source);

    auto opened = Make(otherLibrary, 1);
    ASSERT_TRUE(Open(*opened));
    // The cache path is built from the digest and the file name, so files of the same name but
    // different content get separate folders.
    const std::string target = dataFolder + "FileCache/Files/" + md5 + "/song.wav";
    EXPECT_EQ(opened->m_strCachedFile, target);
    EXPECT_EQ(opened->m_strMD5, md5);
    EXPECT_EQ(ReadFileBytes(target), bytes);
    // The record says the medium is in the stream, but after extraction the sound counts as a file
    // again: the flag is 0 and a file handle is held.
    EXPECT_EQ(opened->m_bObjectInStream, 0);
    EXPECT_GE(opened->GetFileHandle(), 0);
    EXPECT_EQ(opened->m_nMediaSize, std::int64_t(bytes.size()));

    // A second open finds the valid cache file and writes nothing.
    qc::library::SetPathFileTime(target, 1, 1000000000);
    const timespec before = ModificationTime(target);
    auto again = Make(otherLibrary, 1);
    ASSERT_TRUE(Open(*again));
    const timespec after = ModificationTime(target);
    EXPECT_EQ(before.tv_sec, after.tv_sec);
    EXPECT_EQ(before.tv_nsec, after.tv_nsec);
    EXPECT_EQ(again->m_strCachedFile, target);
}

TEST_F(ResourceRecordTest, InStreamPicturesGoToMemoryOrToTheCacheBySize) {
    // 10 KiB stays in memory and 2 MiB goes to the cache. At 300 KiB the project decides: an
    // auxiliary one keeps the picture in memory, another one extracts it.
    const struct {
        std::size_t size;
        bool auxiliary;
        bool extracted;
    } cases[] = {{10 * 1024, false, false},
                 {2 * 1024 * 1024, false, true},
                 {300 * 1024, true, false},
                 {300 * 1024, false, true}};
    int n = 0;
    for (const auto& c : cases) {
        // The counter seeds the bytes, so the four pictures have different content, and each gets
        // its own digest and cache folder.
        const std::string bytes = RandomBytes(c.size, unsigned(++n));
        const std::string source =
            WriteFile(TestRoot() / "pics" / ("pic" + std::to_string(n) + ".png"), bytes);
        auto image = Make(library, 0);
        ASSERT_TRUE(image->LoadFromFile(source));
        ASSERT_TRUE(Save(*image));
        // Without the source the picture can come only from the project file or from a cache copy
        // made out of it.
        std::filesystem::remove(source);
        // Set before the open, because the project of the opening library is the one that counts.
        otherProject.Auxiliary = c.auxiliary;
        auto opened = Make(otherLibrary, 0);
        ASSERT_TRUE(Open(*opened)) << c.size;
        const std::string target =
            dataFolder + "FileCache/Files/" + image->m_strMD5 + "/" + image->m_strFileName;
        EXPECT_EQ(std::filesystem::exists(target), c.extracted) << c.size;
        // A picture kept in memory retains the stored source path, although no file exists there
        // any more.
        EXPECT_EQ(opened->m_strCachedFile, c.extracted ? target : source) << c.size;
        // The stream's type tells the two ways apart: a MemoryStream means the bytes were loaded,
        // any other stream means they come from a file.
        EXPECT_EQ(dynamic_cast<MemoryStream*>(opened->m_MediaStream.get()) != nullptr, !c.extracted)
            << c.size;
        EXPECT_EQ(MediaBytes(*opened), bytes);
        EXPECT_EQ(opened->m_bObjectInStream, 1) << "pictures keep reading a stream";
    }
}

TEST_F(ResourceRecordTest, ChangedCacheFileIsNotUsed) {
    const std::string source = WriteFile(TestRoot() / "pic.png", "original picture");
    auto image = Make(library, 0);
    ASSERT_TRUE(image->LoadFromFile(source));
    ASSERT_TRUE(Save(*image));
    // The file still exists under the stored path but no longer has the stored content, so
    // existence alone must not be enough to use it.
    WriteFile(source, "edited since");
    auto opened = Make(otherLibrary, 0);
    ASSERT_TRUE(Open(*opened));
    EXPECT_EQ(MediaBytes(*opened), "original picture");

    // Unchanged, the file itself is read.
    WriteFile(source, "original picture");
    auto direct = Make(otherLibrary, 0);
    ASSERT_TRUE(Open(*direct));
    // With the content matching again, the stream is no MemoryStream: the file is read in place
    // instead of the embedded copy.
    EXPECT_EQ(dynamic_cast<MemoryStream*>(direct->m_MediaStream.get()), nullptr);
    EXPECT_EQ(MediaBytes(*direct), "original picture");
}

TEST_F(ResourceRecordTest, MovedFilesAreFoundInCandidateOrder) {
    // Made up and not the digest of "x": the search goes by path and does not compare content.
    const std::string md5 = "00000000000000000000000000000abc";
    const auto dir = std::filesystem::path(project.Path).parent_path();
    // In order of preference: beside the project, in the folder named after the project, in its
    // subfolder named after the object id (7), and last in the cache folder of the digest.
    const std::vector<std::string> candidates = {
        (dir / "a.wav").string(), (dir / "Film" / "a.wav").string(),
        (dir / "Film" / "7" / "a.wav").string(), dataFolder + "FileCache/Files/" + md5 + "/a.wav"};
    for (const std::string& c : candidates)
        WriteFile(c, "x");
    for (const std::string& expected : candidates) {
        // All four files exist at first and each winner is deleted afterwards, so the next round
        // must find the next candidate. Only the last part of "C:\old\a.wav" is used, so a
        // backslash path has to be split on this platform too.
        EXPECT_EQ(CResourceObject::LocateCachedFile(&project, "", 0, "C:\\old\\a.wav", md5, 7),
                  expected);
        std::filesystem::remove(expected);
    }
    // The source is used only on the volume it was added from.
    const std::string source = WriteFile(TestRoot() / "src" / "a.wav", "x");
    const std::uint32_t volume = qc::library::GetPathVolumeSerial(source);
    EXPECT_EQ(CResourceObject::LocateCachedFile(&project, source, volume, "/old/a.wav", md5, 7),
              source);
    // The source file exists, but the serial differs by one, as it would for another disk mounted
    // at the same place, so it is not accepted.
    EXPECT_EQ(CResourceObject::LocateCachedFile(&project, source, volume + 1, "/old/a.wav", md5, 7),
              std::nullopt);
    // When the cached path equals the source path, the search reports nothing even though the file
    // is there.
    EXPECT_EQ(CResourceObject::LocateCachedFile(&project, source, volume, source, md5, 7),
              std::nullopt);
    // A drive-letter path yields serial 0 here.
    EXPECT_EQ(qc::library::GetPathVolumeSerial("C:\\Media\\a.wav"), 0u);
}

TEST_F(ResourceRecordTest, LinkedFileMissingFailsUnlessTheCloudHasIt) {
    const std::string bytes = RandomBytes(5000, 3);
    const std::string source = WriteFile(TestRoot() / "a" / "voice.wav", bytes);
    auto sound = Make(library, 1);
    ASSERT_TRUE(sound->LoadFromFile(source));
    // The id alone is set and the save runs without the cloud option, so nothing is uploaded; the
    // record merely remembers cell 77.
    sound->m_nCloudID = 77;
    ASSERT_TRUE(Save(*sound));
    std::filesystem::remove(source);
    // The link points to a deleted file and no cloud is offered, so neither way to the medium is
    // open.
    EXPECT_FALSE(Open(*Make(otherLibrary, 1)));

    CFakeCloud cloud;
    ResourceLoadOptions options;
    options.cloud = true;
    options.cloudClient = &cloud;
    // The cell exists but its bytes do not match the stored digest, so a finished download alone
    // is not enough.
    cloud.Cells[77] = "something else";
    EXPECT_FALSE(Open(*Make(otherLibrary, 1), options)) << "a download of other bytes fails";
    cloud.Cells[77] = bytes;
    auto opened = Make(otherLibrary, 1);
    ASSERT_TRUE(Open(*opened, options));
    // The download ends up at the same digest-based cache path that an extracted sound would get.
    EXPECT_EQ(opened->m_strCachedFile,
              dataFolder + "FileCache/Files/" + sound->m_strMD5 + "/voice.wav");
    EXPECT_EQ(ReadFileBytes(opened->m_strCachedFile), bytes);
    // No temporary download is left behind.
    EXPECT_EQ(FilesBelow(dataFolder), std::vector<std::string>{opened->m_strCachedFile});
}

// Stored names are outside text: MD5 and UID folder names and file names never leave the cache.
TEST_F(ResourceRecordTest, StoredNamesCannotEscapeTheCache) {
    // This file lies outside the cache at a place the crafted names point to; its content must
    // remain "keep" after every case.
    const std::string canary = WriteFile(TestRoot() / "canary" / "x", "keep");
    // The digest of the six bytes that each crafted record carries as its stream, so the last case
    // passes the content check.
    const std::string goodMd5 = qc::hashes::MD5HexOfBuffer("packed", 6);
    // The first four rows must fail: a digest that climbs out, two UIDs that do so for type 4, and
    // a file name that is just "..". The last row opens, because its backslash path is cut to
    // "passwd" and lands inside the digest folder.
    const struct {
        int type;
        const char* md5;
        const char* uid;
        const char* cached;
        bool opens;
    } cases[] = {
        {1, "../../canary", "00112233445566778899aabbccddeeff", "/x/song.wav", false},
        {4, "empty", "../../canary/x", "/x/map.mproj", false},
        {4, "empty", "00112233445566778899aabbccddeeff/../..", "/x/map.mproj", false},
        {1, "", "00112233445566778899aabbccddeeff", "/x/..", false},
        {1, goodMd5.c_str(), "00112233445566778899aabbccddeeff", "..\\..\\etc\\passwd", true},
    };
    for (const auto& c : cases) {
        WriteRecord(
            [&](CPropertiesWriter& w) {
                w.WriteString("ResourceUID", c.uid);
                w.WriteInt("ObjectID", 1);
                w.WriteInt("ObjectType", c.type);
                w.WriteString("MD5Hash", c.md5);
                w.WriteString("ObjectCachedFile", c.cached);
                w.WriteInt("ObjectInStream", 1);
            },
            std::string("packed"));
        // Taken after the record is written, so the project file itself does not count as new.
        const auto before = FilesBelow(TestRoot());
        auto r = Make(otherLibrary, c.type);
        EXPECT_EQ(Open(*r), c.opens) << c.md5 << " " << c.uid << " " << c.cached;
        EXPECT_EQ(ReadFileBytes(canary), "keep");
        for (const std::string& file : FilesBelow(TestRoot()))
            if (std::find(before.begin(), before.end(), file) == before.end()) {
                // rfind with position 0 matches only at the start, so this asks whether the new
                // file's path begins with the permitted cache folder.
                EXPECT_EQ(file.rfind(dataFolder + "FileCache/Files/" + goodMd5 + "/", 0), 0u)
                    << file;
            }
    }
    // Over all cases together exactly one file may have reached the data folder, the one from the
    // row that opens.
    EXPECT_EQ(FilesBelow(dataFolder),
              std::vector<std::string>{dataFolder + "FileCache/Files/" + goodMd5 + "/passwd"});
}

TEST_F(ResourceRecordTest, BadRecordsFailOrDropWhatIsDamaged) {
    qc::test::LogCapture log;
    // In the project, but without "Stream".
    WriteRecord(
        [](CPropertiesWriter& w) {
            w.WriteInt("ObjectType", 0);
            w.WriteString("MD5Hash", "0123456789abcdef0123456789abcdef");
            w.WriteString("ObjectCachedFile", "/nowhere/p.png");
            w.WriteInt("ObjectInStream", 1);
        },
        std::nullopt);
    // The flag promises an embedded medium, the stream is missing and the cached path does not
    // exist, so no source is left.
    EXPECT_FALSE(Open(*Make(otherLibrary, 0)));

    // A thumbnail that is not PNG is dropped; the resource still opens.
    WriteRecord(
        [](CPropertiesWriter& w) {
            w.WriteInt("ObjectType", 0);
            w.WriteString("ObjectCachedFile", "/nowhere/p.png");
            w.WriteInt("ObjectInStream", 1);
        },
        std::string("pixels"), std::string("GIF89a......"));
    auto r = Make(otherLibrary, 0);
    EXPECT_TRUE(Open(*r));
    // The bad thumbnail leaves a null stream, and the error log is the trace of why it is missing.
    EXPECT_FALSE(r->m_ThumbnailStream);
    EXPECT_TRUE(log.Contains(qc::log::Error, "Invalid ThumbnailImage header"));

    // A linked "file" that is a FIFO would block the open: it is no medium.
    const std::string fifo = (TestRoot() / "pipe.wav").string();
    // Opening a FIFO for reading waits until some process opens it for writing; none does here, so
    // a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteRecord(
        [&](CPropertiesWriter& w) {
            w.WriteInt("ObjectType", 1);
            w.WriteString("ObjectCachedFile", fifo);
            w.WriteInt("ObjectInStream", 0);
        },
        std::nullopt);
    EXPECT_FALSE(Open(*Make(otherLibrary, 1)));

    // No properties section at all: the values stay as made.
    path = (TestRoot() / "empty.vproj").string();
    {
        // Creates "R" with nothing inside, neither properties nor streams.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        root.CreateStorage("R");
        root.Commit();
    }
    auto blank = Make(otherLibrary, 3);
    EXPECT_TRUE(Open(*blank));
    // An object id of -1 is the value from construction, which shows that opening did not replace
    // it with 0.
    EXPECT_EQ(blank->m_nObjectID, -1);
}

// An in-stream resource whose medium is not open must not be saved as an empty "Stream".
TEST_F(ResourceRecordTest, SavingWithoutMediaStreamCopiesTheCachedFileOrFails) {
    qc::test::LogCapture log;
    auto image = Make(library, 0);
    // Only the path is set and nothing is loaded, so there is no open media stream and the save
    // must read the file itself.
    image->m_strCachedFile = WriteFile(TestRoot() / "p.png", "picture bytes");
    ASSERT_TRUE(Save(*image));
    auto back = Make(otherLibrary, 0);
    // Removing the file makes the open depend on the bytes copied into the project.
    std::filesystem::remove(image->m_strCachedFile);
    ASSERT_TRUE(Open(*back));
    EXPECT_EQ(MediaBytes(*back), "picture bytes");

    // The same resource now has neither a stream nor a file. The save must report failure instead
    // of writing an embedded medium with no content.
    EXPECT_FALSE(Save(*image)) << "no medium anywhere";
    EXPECT_TRUE(log.Contains(qc::log::Error, "Resource saving fail"));
    EXPECT_TRUE(log.Contains(qc::log::Info, "ResourceStream: nullptr"));
}

TEST_F(ResourceRecordTest, EmptyLutsAndTelemetryWriteOnlyWhatTheyHave) {
    auto lut = Make(library, 5);
    lut->m_bEmptyLUT = 1;
    // Starts with the PNG signature, so a thumbnail left out of the file cannot be explained by a
    // bad header.
    lut->m_ThumbnailStream = MemoryStream::Create("\x89PNG\r\n\x1a\n....");
    ResourceSaveOptions pack;
    pack.pack = true;
    ASSERT_TRUE(Save(*lut, pack));
    // Neither "Stream" nor "ThumbnailStream" is created for an empty LUT, even with packing on and
    // a thumbnail set. The open below still succeeds.
    EXPECT_EQ(Elements().size(), 1u) << "only the properties section";
    auto back = Make(otherLibrary, 5);
    EXPECT_TRUE(Open(*back));
    EXPECT_EQ(back->m_bEmptyLUT, 1);

    auto track = Make(library, 7);
    // Reuses the thumbnail from above, yet type 7 writes no "ThumbnailStream"; its medium goes
    // into "Stream" without the pack option.
    track->m_ThumbnailStream = lut->m_ThumbnailStream;
    track->m_MediaStream = MemoryStream::Create("<gpx/>");
    ASSERT_TRUE(Save(*track));
    const auto names = Elements();
    EXPECT_EQ(std::count(names.begin(), names.end(), "ThumbnailStream"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Stream"), 1);
}

TEST_F(ResourceRecordTest, CloudSavesUploadOnceAndLinkAfterwards) {
    CFakeCloud cloud;
    ResourceSaveOptions options;
    options.cloud = true;
    options.cloudClient = &cloud;
    auto sound = Make(library, 1);
    sound->m_strCachedFile = WriteFile(TestRoot() / "s.wav", "sound");
    ASSERT_TRUE(Save(*sound, options));
    ASSERT_EQ(cloud.Uploads.size(), 1u);
    // The fake cloud logs the folder id and the file name: 10 is the id given to "Sounds", which
    // is checked below.
    EXPECT_EQ(cloud.Uploads[0], "file 10 s.wav");
    EXPECT_EQ(sound->m_nCloudID, 100);
    EXPECT_EQ(cloud.Folders["Sounds"], 10);
    // The resource now carries id 100 from the first save, so the second one links to that cell
    // instead of sending the bytes again.
    ASSERT_TRUE(Save(*sound, options));
    EXPECT_EQ(cloud.Uploads.back(), "link 100 s.wav");
    // Reads the file of the second save, so the id must be stored in the record as well as set in
    // the object.
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    std::int64_t id = 0;
    EXPECT_TRUE(
        root.OpenStorage("R").OpenProperties(kResourceSectionFmtid).ReadInt64("CloudID", &id));
    EXPECT_EQ(id, 100);
}

} // namespace
