// Image resources of pictures that outside encoders wrote.
#include "model/library/ResourceImage.h"

#include "LibraryTestSupport.h"
#include "TestEnvironment.h"
#include "platform/imagekit/ImageKit.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::test::RunCommand;
using qc::test::TestRoot;
using ImageRef = MyMem::TRefPtr<CResourceImage>;

// Catches a stored HEIF picture that was never decoded again after the project reopened.
TEST(ResourceImageOracle, StoredHeifPictureDecodesAfterReopening) {
    QC_REQUIRE_TOOL("heif-enc");
    UseTestDataFolder();
    const int w = 16, h = 8;
    // The picture needs 16 * 8 * 4 = 512 bytes, each set to 200. Its content does not matter, as
    // only format and size are checked.
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4, 200), png;
    ASSERT_TRUE(imgkit::EncodePng(bgra.data(), w, h, std::ptrdiff_t(w) * 4, png));
    const std::string source = (TestRoot() / "p.png").string();
    const std::string heic = (TestRoot() / "p.heic").string();
    qc::test::WriteFileBytes(source, std::string(png.begin(), png.end()));
    ASSERT_EQ(RunCommand({"heif-enc", source, "-o", heic}).exitCode, 0);

    CTestProject project;
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    ImageRef image = ImageRef::Adopt(new CResourceImage(library));
    ASSERT_TRUE(image->LoadFromFile(heic));
    ASSERT_EQ(image->m_nImageFormat, imgkit::kFormatHeif);

    const std::string path = (TestRoot() / "saved.vproj").string();
    {
        // The inner block ends the writers' lifetime before the same path is opened for reading.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        ASSERT_TRUE(image->SaveObject(sub, {}));
        root.Commit();
    }
    ImageRef back = ImageRef::Adopt(new CResourceImage(library));
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    CStorageReader sub = root.OpenStorage("R");
    // The record holds a nonzero size, so opening does not decode, and the format checked next is
    // the stored one.
    ASSERT_TRUE(back->OpenObject(sub, {}));
    EXPECT_EQ(back->m_nImageFormat, imgkit::kFormatHeif);
    // The first load detected the format, while EnsureImage passes the stored HEIF code as the
    // known one. This call therefore takes the other way through LoadRawImage and fails if the kit
    // cannot decode by that code.
    ASSERT_TRUE(back->EnsureImage());
    EXPECT_EQ(back->GetImage().Width(), w);
    EXPECT_EQ(back->GetImage().Height(), h);
}

} // namespace
