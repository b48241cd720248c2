// Resource records and cache files checked by independent tools: the property-set decoder written
// from the format's layout, md5sum and cmp.
#include "LibraryTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::test::RunCommand;
using qc::test::TestRoot;

const char* const kPython = "/usr/bin/python3";

// The path is resolved against the source tree, so the decoder runs from the checkout and needs no
// installed copy.
std::string Script(const char* name) {
    return (qc::test::SourceDir() / "tools/qcstore" / name).string();
}

class ResourceRecordOracle : public ::testing::Test {
protected:
    // Member initialisers run before SetUp, so the library already exists when the data folder is
    // chosen. The tests append "FileCache/..." directly to the returned string.
    void SetUp() override { dataFolder = UseTestDataFolder(); }
    std::string dataFolder;
    TestKinds kinds;
    CTestProject project;
    // Declared after the project because its initialiser takes the project's address; reverse
    // destruction order also drops this reference before the project goes.
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

TEST_F(ResourceRecordOracle, RecordSectionDecodesWithKeysTypesAndValues) {
    QC_REQUIRE_TOOL("python3");
    auto r = TestKindRef::Adopt(new CTestKind(library, 1));
    r->SetResourceUID("00112233445566778899aabbccddeeff");
    r->m_nObjectID = 7;
    r->m_strMD5 = "0123456789abcdef0123456789abcdef";
    r->m_strFileName = "clip.mp4";
    r->m_strCachedFile = "/media/clip.mp4";
    r->m_strSourceFile = "/card/clip.mp4";
    // Larger than 2147483647, the signed 32-bit maximum, so the dump shows 4000000000 only if the
    // value is stored unsigned, as type 0x0013.
    r->m_nVolumeNumber = 4000000000u;
    r->m_nAutoCreated = 1;
    // Needs more than 32 bits: 5000000000 cut to 32 bits would read back as 705032704. The dump
    // expects the 64-bit type 0x0014.
    r->m_nCloudID = 5000000000;
    const std::string path = (TestRoot() / "record.vproj").string();
    {
        // The inner block ends the writers' lifetime before the same file is opened for reading
        // below.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        ASSERT_TRUE(r->SaveObject(sub, {}));
        root.Commit();
    }
    // The decoder reads sections of the root storage: the record is copied up to a root of its own.
    const std::string flat = (TestRoot() / "flat.vproj").string();
    {
        CStorageReader in = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = in.OpenStorage("R");
        StoredElement tree;
        ASSERT_TRUE(CopyStoredTree(sub.GetStorage().get(), tree));
        CStorageWriter out = CStorageWriter::CreateFileStorage(flat, false, false);
        ASSERT_TRUE(WriteStoredTree(out.GetStorage().get(), tree));
        out.Commit();
    }
    auto dump = RunCommand(
        {kPython, Script("propsetdump.py"), flat, "{7F36DF05-8B6B-445D-9FAF-DA7E77DABE39}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Cuts off what the decoder prints before the section. If the word is missing, find gives npos
    // and substr throws, which fails the test as well.
    const std::string section = dump.out.substr(dump.out.find("section"));
    // An exact match fixes ids, order, types and text together. EmptyLUT and ObjectInStream appear
    // although they are 0, so these two are written even at zero.
    EXPECT_EQ(section, "section {7F36DF05-8B6B-445D-9FAF-DA7E77DABE39} codepage 1200\n"
                       "  2 ResourceUID 0x001F '00112233445566778899aabbccddeeff'\n"
                       "  3 ObjectID 0x0003 7\n"
                       "  4 EmptyLUT 0x0003 0\n"
                       "  5 ObjectType 0x0003 1\n"
                       "  6 MD5Hash 0x001F '0123456789abcdef0123456789abcdef'\n"
                       "  7 ObjectFileName 0x001F 'clip.mp4'\n"
                       "  8 ObjectCachedFile 0x001F '/media/clip.mp4'\n"
                       "  9 ObjectInStream 0x0003 0\n"
                       "  10 ObjectSourceFile 0x001F '/card/clip.mp4'\n"
                       "  11 VolumeNumber 0x0013 4000000000\n"
                       "  12 AutoCreated 0x0003 1\n"
                       "  13 CloudID 0x0014 5000000000\n");
}

TEST_F(ResourceRecordOracle, WholeFileMD5EqualsMd5sum) {
    QC_REQUIRE_TOOL("md5sum");
    const std::string path = WriteFile(TestRoot() / "lut.cube", RandomBytes(250000, 4));
    auto sum = RunCommand({"md5sum", path});
    ASSERT_EQ(sum.exitCode, 0);
    // The digest must not depend on the resource type. md5sum prints 32 hex digits before the file
    // name, hence the first 32 characters.
    for (int type : {0, 5, 7})
        EXPECT_EQ(TestKindRef::Adopt(new CTestKind(library, type))->GetFileMD5(path),
                  sum.out.substr(0, 32))
            << type;
}

TEST_F(ResourceRecordOracle, ExtractedSoundEqualsTheOriginal) {
    QC_REQUIRE_TOOL("cmp");
    const std::string original =
        WriteFile(TestRoot() / "keep" / "song.wav", RandomBytes(150000, 8));
    // A second copy under the same file name is the one loaded, so it can be deleted later while
    // the first stays as the reference for cmp.
    const std::string source =
        WriteFile(TestRoot() / "shoot" / "song.wav", qc::test::ReadFileBytes(original));
    auto sound = TestKindRef::Adopt(new CTestKind(library, 1));
    ASSERT_TRUE(sound->LoadFromFile(source));
    const std::string path = (TestRoot() / "packed.vproj").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        qc::library::ResourceSaveOptions pack;
        // A sound is linked to its file by default; packing puts its bytes into the project file.
        pack.pack = true;
        ASSERT_TRUE(sound->SaveObject(sub, pack));
        root.Commit();
    }
    // With the source gone, the open has to take the bytes from the packed stream.
    std::filesystem::remove(source);
    auto opened = TestKindRef::Adopt(new CTestKind(library, 1));
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    CStorageReader sub = root.OpenStorage("R");
    ASSERT_TRUE(opened->OpenObject(sub, {}));
    EXPECT_EQ(opened->m_strCachedFile,
              dataFolder + "FileCache/Files/" + sound->m_strMD5 + "/song.wav");
    // cmp exits with 0 only when both files are byte for byte equal.
    EXPECT_EQ(RunCommand({"cmp", original, opened->m_strCachedFile}).exitCode, 0);
}

} // namespace
