// SVG image resources once the program's kinds are registered, checked by independent readers:
// olefile for the stored text, qcutil svg-render for the picture.
#include "app/kinds/ProgramKinds.h"

#include <gtest/gtest.h>

#include <fstream>

#include "formats/svg/SvgDocument.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceImage.h"
#include "platform/imagekit/ImageKit.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::app {
namespace {

using qc::test::RunCommand;
using qc::test::TestRoot;
using ImageRef = MyMem::TRefPtr<CResourceImage>;

const char* const kPython = "/usr/bin/python3";
// Run with -c, so the arguments start at 1: the project file, the path of the stream inside it,
// and the file to write its bytes to.
const char* const kExtract = "import sys, olefile\n"
                             "f = olefile.OleFileIO(sys.argv[1])\n"
                             "open(sys.argv[3], 'wb').write(f.openstream(sys.argv[2]).read())\n";

// The size of 60 by 40 is twice the viewBox of 30 by 20, so a decoder that took the viewBox for
// the size would fail. The rectangle's width of 20 units becomes 40 pixels.
const std::string kPicture =
    "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40' "
    "viewBox='0 0 30 20'><rect x='2' y='2' width='20' height='12' rx='3' fill='#3366cc' "
    "stroke='black'/><circle cx='24' cy='14' r='5' fill='orange' fill-opacity='0.5'/></svg>\n";

// Copies the pixels without the padding that a row may have, so pictures with different strides
// can be compared. A 60 by 40 picture gives 40 rows of 240 bytes, 9600 in all.
std::vector<std::uint8_t> Rows(CBufferedImage& image) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* row = image.GetBits() + std::ptrdiff_t(y) * image.Stride();
        out.insert(out.end(), row, row + std::size_t(image.Width()) * 4);
    }
    return out;
}

// Catches SVG pictures that still count as unsupported, decode at another size than the fitted
// one, or whose stored text is changed on the way through a project.
TEST(ProgramKindsOracle, SvgImageResourceDecodesSavesAndReopens) {
    QC_REQUIRE_TOOL(kPython);
    // Has to come before the load, since it installs the hooks that recognise and draw SVG data.
    RegisterProgramKinds();
    qc::libtest::UseTestDataFolder();
    qc::libtest::CTestProject project;
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);

    // The stream below is a temporary that closes at the end of its statement, so the file is
    // complete when it is loaded.
    const std::string svgPath = (TestRoot() / "pic.svg").string();
    { std::ofstream(svgPath, std::ios::binary) << kPicture; }
    ImageRef image = ImageRef::Adopt(new CResourceImage(library));
    ASSERT_TRUE(image->LoadFromFile(svgPath));
    EXPECT_EQ(image->m_nImageFormat, imgkit::kFormatSvg);
    EXPECT_EQ(image->m_nImageSizeCX, 60);
    EXPECT_EQ(image->m_nImageSizeCY, 40);
    EXPECT_TRUE(HasPngSignature(image->m_ThumbnailStream.get()));
    ASSERT_TRUE(image->EnsureImage());
    // Kept as a copy, because it is compared twice: with the tool's picture and with the reopened
    // resource.
    const std::vector<std::uint8_t> decoded = Rows(image->GetImage());

    // The same picture as the developer tool draws at that size.
    const std::string pngPath = (TestRoot() / "pic.png").string();
    const auto drawn = RunCommand({(qc::test::BinaryDir() / "tools/qcutil/qcutil").string(),
                                   "svg-render", svgPath, "60x40", pngPath});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const std::string png = qc::test::ReadFileBytes(pngPath);
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(),
                               imgkit::kFormatPng, picture));
    // PNG is lossless, so the pixels must match byte for byte, with no tolerance.
    EXPECT_EQ(picture.bgra, decoded);

    const std::string vproj = (TestRoot() / "pic.vproj").string();
    {
        // The block ends the writers before another process opens the file. Locals go in reverse
        // order, so the inner storage closes before the root.
        CStorageWriter root = CStorageWriter::CreateFileStorage(vproj, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        ASSERT_TRUE(image->SaveObject(sub, {}));
        root.Commit();
    }
    const std::string stored = (TestRoot() / "stored.svg").string();
    const auto extract = RunCommand({kPython, "-c", kExtract, vproj, "R/Stream", stored});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    // Compares the stored bytes with the source text, so even a changed line break or quote would
    // fail.
    EXPECT_EQ(qc::test::ReadFileBytes(stored), kPicture);

    // A fresh resource, so its format, size and pixels come from the project and not from the
    // first image's state.
    ImageRef back = ImageRef::Adopt(new CResourceImage(library));
    {
        CStorageReader root = CStorageReader::OpenFileStorage(vproj, false);
        CStorageReader sub = root.OpenStorage("R");
        ASSERT_TRUE(back->OpenObject(sub, {}));
    }
    EXPECT_EQ(back->m_nImageFormat, imgkit::kFormatSvg);
    EXPECT_EQ(back->m_nImageSizeCX, 60);
    ASSERT_TRUE(back->EnsureImage());
    EXPECT_EQ(Rows(back->GetImage()), decoded);
}

} // namespace
} // namespace qc::app
