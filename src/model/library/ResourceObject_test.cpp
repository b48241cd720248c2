/*
 * Checks the base resource through real objects: identity and defaults, names and digests, reset
 * and destruction, copying, export, thumbnail icons, and the conversion of kit pictures to 32-bit
 * rows. The resource tests share a fixture that GoogleTest builds anew for each test, so each gets
 * its own library, and its Make() hands out test kinds of a chosen type bound to that library.
 * Tests put a resource into a state by writing its public fields directly, call one method and
 * then read the fields, files or icon ids it leaves. The pixel conversion needs no library and
 * runs as a plain test on hand-made byte arrays.
 */
#include "model/library/ResourceObject.h"

#include <png.h>

#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "base/digest/Hashes.h"
#include "pixel/image/BufferedImage.h"

namespace {

using namespace qc::libtest;
using namespace qc::library;

// Returns a PNG of the given size in which every B, G, R and A byte is 0x80. libpng is called
// twice with the same arguments: without a buffer it only reports the size needed, then it writes
// into a string of that size. The row stride of 0 tells libpng that the rows are packed without
// padding.
std::string EncodePng(int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(std::size_t(width * height * 4), 0x80);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    return bytes;
}

class ResourceObjectTest : public ::testing::Test {
protected:
    void SetUp() override { UseTestDataFolder(); }
    // Built with the fixture object, so it exists before SetUp runs. Resources hold their library
    // only weakly; this member keeps it alive for the whole test.
    std::shared_ptr<CResourceLibrary> library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    ResourceObjectRef Make(int type = -1) {
        // Adopt takes over the reference the new object is born with instead of adding one, which
        // is why a fresh resource shows a count of 1.
        auto r = ResourceObjectRef::Adopt(new CTestKind(library, type));
        return r;
    }
};

TEST_F(ResourceObjectTest, NewResourceHasDefaultsAndItsOwnUid) {
    // The base class is built directly, not through Make(), so the values below are its own
    // defaults and not those of the test kind.
    auto a = ResourceObjectRef::Adopt(new CResourceObject(library));
    auto b = ResourceObjectRef::Adopt(new CResourceObject(library));
    EXPECT_EQ(a->GetObjectType(), -1);
    EXPECT_EQ(a->m_nObjectID, -1);
    EXPECT_EQ(a->m_nStoredObjectID, -1);
    EXPECT_EQ(a->m_nUsageCount, 1);
    EXPECT_EQ(a->GetThumbnailSize(), std::make_pair(84, 62));
    EXPECT_EQ(a->GetThumbnailFormat(), 4);
    EXPECT_EQ(a->GetRefCount(), 1);
    const std::string uid = a->GetResourceUID();
    // Stops the test here if the length is wrong, since the checks on the characters below mean
    // little for an empty or cut UID.
    ASSERT_EQ(uid.size(), 32u);
    EXPECT_EQ(uid.find_first_not_of("0123456789abcdef"), std::string::npos) << uid;
    EXPECT_NE(uid, b->GetResourceUID());
    // UIDs are generated in lower case but compared without regard to case.
    EXPECT_TRUE(a->IsSameUID(qc::text::ToUpper(uid)));
    EXPECT_EQ(a->GetLibrary(), library);
}

TEST_F(ResourceObjectTest, NamesExtensionsAndKeys) {
    auto r = Make(2);
    r->m_strFileName = "clip.mp4";
    r->m_nObjectID = 7;
    EXPECT_EQ(r->GetNameWithID(), "clip.mp4; ID=7");
    // An unassigned id is printed like any other; -1 gets no special text.
    r->m_nObjectID = -1;
    EXPECT_EQ(r->GetNameWithID(), "clip.mp4; ID=-1");

    struct Case {
        const char* name;
        const char* ext;
    } extensions[] = {{"photo.JPG", ".JPG"}, {"noextension", ""}, {"a.b.png", ".png"}};
    // The extension runs from the last dot, includes the dot and keeps its case; a name without a
    // dot gives an empty string.
    for (const Case& c : extensions) {
        r->m_strFileName = c.name;
        EXPECT_EQ(r->GetFileExtension(-1), c.ext) << c.name;
    }

    r->m_strMD5 = "0123456789abcdef0123456789abcdef";
    // Types 0, 2 and 6 have a picture per content and so use the MD5 as key; each of the other
    // types shares one fixed key among all its resources.
    const std::pair<int, const char*> keys[] = {{0, "0123456789abcdef0123456789abcdef"},
                                                {1, "AUDIO"},
                                                {2, "0123456789abcdef0123456789abcdef"},
                                                {3, "ANIMATION"},
                                                {4, "MOVEMAP"},
                                                {5, "LUTS"},
                                                {6, "0123456789abcdef0123456789abcdef"},
                                                {7, "GPX"}};
    for (auto [type, key] : keys) {
        r->m_nObjectType = type;
        EXPECT_EQ(r->GetThumbnailKey(), key) << type;
    }
}

TEST_F(ResourceObjectTest, FileMD5ByType) {
    // Large enough that the quick form samples instead of reading whole.
    const std::string bytes = RandomBytes(300000, 1);
    const std::string path = WriteFile(qc::test::TestRoot() / "media.bin", bytes);
    const std::string whole = qc::hashes::GetFileMD5(path, false);
    const std::string quick = qc::hashes::GetFileMD5(path, true);
    // If both forms gave the same digest, the table below could not tell which one a type had
    // used.
    ASSERT_NE(whole, quick);
    // Quick is the rule and whole the exception: UseQuickMD5 excludes only 0, 5 and 7, so the
    // unknown type -1 and the undefined 9 fall to the quick form. Type 4 answers "empty" whatever
    // the file holds.
    const std::pair<int, std::string> cases[] = {{0, whole}, {5, whole},  {7, whole}, {1, quick},
                                                 {2, quick}, {3, quick},  {6, quick}, {-1, quick},
                                                 {9, quick}, {4, "empty"}};
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(Make(type)->GetFileMD5(path), expected) << type;
}

TEST_F(ResourceObjectTest, ListImageIdPrefersTheSmallIcon) {
    auto r = Make();
    const struct {
        int small, main, expected;
    } cases[] = {{3, 5, 3}, {-1, 5, 5}, {-1, -1, -1}, {3, -1, 3}};
    // The small id wins even when there is no main one; -1 comes back only when both are unset.
    for (auto c : cases) {
        r->m_nSmallThumbnailImageID = c.small;
        r->m_nThumbnailImageID = c.main;
        EXPECT_EQ(r->GetListImageID(), c.expected);
    }
}

TEST_F(ResourceObjectTest, ResetFileDataDropsEverythingAndTheWaveformOfTheOldMD5) {
    const std::string md5 = "00112233445566778899aabbccddeeff";
    // The folder name is derived from the MD5, so a reset can find this file only while the
    // resource still knows its old digest.
    const std::string wave = *GetMediaCacheFolder(md5, true) + "waveform.wav";
    WriteFile(wave, "RIFF");
    const std::string media = WriteFile(qc::test::TestRoot() / "a.wav", "data");
    auto r = Make(1);
    ASSERT_TRUE(r->LoadFromFile(media));
    // Set after loading, so that the resource carries the digest whose folder holds the waveform
    // file, whatever the load stored.
    r->m_strMD5 = md5;
    r->m_nThumbnailImageID = 4;
    r->m_nSmallThumbnailImageID = 5;
    r->m_ThumbnailStream = MemoryStream::Create("x");
    r->m_MediaStream = MemoryStream::Create("y");
    r->m_nWaveformState = 2;
    r->m_WaveformData = MyMem::TRefPtr<MyMem::IBaseUnknown>::Adopt(new CRow);
    r->ResetFileData();
    EXPECT_TRUE(r->m_strMD5.empty());
    EXPECT_TRUE(r->m_strFileName.empty());
    EXPECT_TRUE(r->m_strCachedFile.empty());
    EXPECT_EQ(r->m_nThumbnailImageID, -1);
    EXPECT_EQ(r->m_nSmallThumbnailImageID, -1);
    EXPECT_FALSE(r->m_ThumbnailStream);
    EXPECT_FALSE(r->m_MediaStream);
    EXPECT_FALSE(r->m_WaveformData);
    EXPECT_EQ(r->m_nWaveformState, 0);
    // The load went through a file on disk; after the reset no handle may be held on it.
    EXPECT_EQ(r->GetFileHandle(), -1);
    EXPECT_FALSE(std::filesystem::exists(wave));
}

// Stored MD5 text names the waveform file: anything but 32 hex digits must not reach the file
// system, neither on reset nor on destruction.
TEST_F(ResourceObjectTest, WaveformDeletionStaysInsideTheCache) {
    const std::string cache = GetFileCacheFolder(true);
    const std::string canary = WriteFile(qc::test::TestRoot() / "x" / "waveform.wav", "keep");
    // Lies directly in the cache folder, where an empty digest would lead if it were joined to the
    // path unchecked.
    const std::string canary2 = WriteFile(std::filesystem::path(cache) / "waveform.wav", "keep");
    // "empty" is not a made-up value: it is the digest movement maps really carry. The others are
    // empty, climb out of the folder or are absolute.
    for (const char* md5 : {"../../x", "empty", "..", "", "/tmp", "../../../x"}) {
        auto r = Make(4);
        r->m_strMD5 = md5;
        r->ResetFileData();
        // The reset has cleared the digest, so it is put back for the destructor, which runs at
        // the end of this pass and must refuse it too.
        r->m_strMD5 = md5;
    }
    EXPECT_TRUE(std::filesystem::exists(canary));
    EXPECT_TRUE(std::filesystem::exists(canary2));

    const std::string md5 = "ffeeddccbbaa99887766554433221100";
    const std::string wave = WriteFile(*GetMediaCacheFolder(md5, true) + "waveform.wav", "RIFF");
    {
        // The inner block drops the last reference, so the destructor has finished before the file
        // is looked for.
        auto r = Make(1);
        r->m_strMD5 = md5;
    }
    EXPECT_FALSE(std::filesystem::exists(wave)) << "the destructor deletes the waveform file";
}

TEST_F(ResourceObjectTest, CopyHasSameIdentityAndItsOwnMediaCopy) {
    auto r = Make(1);
    r->m_nObjectID = 9;
    r->m_nStoredObjectID = 4;
    r->m_strMD5 = "abc";
    r->m_strFileName = "song.mp3";
    // This flag, the usage count of 0 and the thumbnail format of 3 differ from the defaults on
    // purpose: only then do the checks below prove that the copy starts with fresh values instead
    // of taking these over.
    r->m_nAutoCreated = 1;
    r->m_nUsageCount = 0;
    r->m_MediaStream = MemoryStream::Create("media bytes");
    r->m_ThumbnailStream = MemoryStream::Create("thumb");
    r->SetListRecord(MyMem::TRefPtr<MyMem::IBaseUnknown>::Adopt(new CRow));
    r->SetThumbnailFormat(3);
    ResourceObjectRef copy = r->CreateCopy();
    // A UID names the resource, not one object in memory, so the copy keeps it along with the
    // object id.
    EXPECT_EQ(copy->GetResourceUID(), r->GetResourceUID());
    EXPECT_EQ(copy->m_nObjectID, 9);
    EXPECT_EQ(copy->GetObjectType(), 1);
    EXPECT_EQ(copy->m_strFileName, "song.mp3");
    EXPECT_EQ(copy->m_nStoredObjectID, -1);
    EXPECT_EQ(copy->m_nUsageCount, 1);
    EXPECT_EQ(copy->m_nAutoCreated, 0);
    EXPECT_EQ(copy->GetThumbnailFormat(), 4);
    // The row in the resources pane belongs to the original alone.
    EXPECT_FALSE(copy->GetListRecord());
    ASSERT_TRUE(copy->m_MediaStream);
    // The medium is duplicated into a stream of its own, so reading one does not move the position
    // of the other.
    EXPECT_NE(copy->m_MediaStream, r->m_MediaStream);
    // Eleven is the length of "media bytes".
    std::string bytes(11, '\0');
    ASSERT_GE(ReadStreamBytes(copy->m_MediaStream.get(), bytes.data(), 11), 0);
    EXPECT_EQ(bytes, "media bytes");
    // Unlike the medium, the thumbnail is shared: both resources point to the same stream object.
    EXPECT_EQ(copy->m_ThumbnailStream, r->m_ThumbnailStream);
    // The base copy is a plain resource of the same type.
    auto plain = ResourceObjectRef::Adopt(new CResourceObject(library));
    // The base constructor leaves the type at -1, so it is set by hand to show that the copy takes
    // it over.
    plain->m_nObjectType = 1;
    EXPECT_EQ(plain->CreateCopy()->GetObjectType(), 1);
}

TEST_F(ResourceObjectTest, CopyToFileWritesTheStreamOrCopiesTheFile) {
    auto r = Make(0);
    r->m_MediaStream = MemoryStream::Create("in the project");
    const std::string out = (qc::test::TestRoot() / "out.bin").string();
    EXPECT_TRUE(r->CopyToFile(out));
    EXPECT_EQ(qc::test::ReadFileBytes(out), "in the project");
    auto f = Make(1);
    f->m_strCachedFile = WriteFile(qc::test::TestRoot() / "cached.wav", "on disk");
    // Writes over the file of the first export. The new content has 7 bytes and the old had 14, so
    // a target that was not cut first would show leftover text.
    EXPECT_TRUE(f->CopyToFile(out));
    EXPECT_EQ(qc::test::ReadFileBytes(out), "on disk");
    f->m_strCachedFile = (qc::test::TestRoot() / "missing.wav").string();
    EXPECT_FALSE(f->CopyToFile(out));
}

TEST_F(ResourceObjectTest, AutoRemovableUnlessALutHoldsColourWebPoints) {
    auto image = Make(0);
    // Without the auto-created flag a resource is not removable, whatever its type.
    EXPECT_EQ(image->IsAutoRemovable(), 0);
    image->m_nAutoCreated = 1;
    EXPECT_EQ(image->IsAutoRemovable(), 1);
    // Held as the test kind because ColorWeb is not a member of the base class. Points in the
    // colour web outweigh the auto-created flag.
    auto lut = TestKindRef::Adopt(new CTestKind(library, 5));
    lut->m_nAutoCreated = 1;
    lut->ColorWeb = true;
    EXPECT_EQ(lut->IsAutoRemovable(), 0);
}

TEST_F(ResourceObjectTest, ThumbnailIconsFromPng) {
    auto r = Make(0);
    // 84 × 62 is the default thumbnail size of a resource.
    r->m_ThumbnailStream = MemoryStream::Create(EncodePng(84, 62));
    EXPECT_TRUE(r->CreateThumbnailImages());
    EXPECT_NE(r->m_nThumbnailImageID, -1);
    EXPECT_NE(r->m_nSmallThumbnailImageID, -1);
    EXPECT_NE(r->m_nThumbnailImageID, r->m_nSmallThumbnailImageID);
    // Ids already set are kept: nothing more is decoded or added.
    const int main = r->m_nThumbnailImageID;
    EXPECT_TRUE(r->CreateThumbnailImages());
    EXPECT_EQ(r->m_nThumbnailImageID, main);

    // Not PNG at all: nothing to show, but no failure; PNG that does not decode: failure.
    auto junk = Make(0);
    junk->m_ThumbnailStream = MemoryStream::Create("GIF89a not a png");
    EXPECT_TRUE(junk->CreateThumbnailImages());
    EXPECT_EQ(junk->GetListImageID(), -1);
    auto broken = Make(0);
    // Forty bytes keep the 8-byte signature and the 25-byte header chunk, plus 7 bytes of the next
    // chunk. The data therefore passes as PNG, but decoding runs out of input before any pixels.
    broken->m_ThumbnailStream = MemoryStream::Create(EncodePng(8, 8).substr(0, 40));
    EXPECT_FALSE(broken->CreateThumbnailImages());
    // A resource without a thumbnail stream has nothing to do, which counts as success.
    auto none = Make(0);
    EXPECT_TRUE(none->CreateThumbnailImages());
}

// The sixteen cases: alpha channel, global alpha below 255, transparent index, palette alpha.
TEST(ConvertTo32Image, SixteenCasesOfTheKitPicture) {
    // Two rows of two pixels, stored bottom-up; palette indices 3 and 1.
    const std::uint8_t rgb[] = {10, 20, 30, 40, 50, 60, /*top row:*/ 1, 2, 3, 4, 5, 6};
    // Both pixels checked in the table, top left and bottom right, have index 3. Index 1 sits at
    // the other two corners and is checked after the loop.
    const std::uint8_t indices[] = {1, 3, /*top row:*/ 3, 1};
    std::uint8_t palette[256 * 4] = {};
    // Only the entries in use are filled, each as B, G, R, alpha: entry 1 has alpha 127 and entry
    // 3 has 255, so palette alpha changes only pixels of index 1.
    palette[4 * 1 + 0] = 11, palette[4 * 1 + 1] = 12, palette[4 * 1 + 2] = 13,
                    palette[4 * 1 + 3] = 127;
    palette[4 * 3 + 0] = 31, palette[4 * 3 + 1] = 32, palette[4 * 3 + 2] = 33,
                    palette[4 * 3 + 3] = 255;
    // The checked pixels have alpha 50 (top left) and 100 (bottom right). With global alpha 128
    // they become (129 * 50) >> 8 = 25 and (129 * 100) >> 8 = 50.
    const std::uint8_t alpha[] = {200, 100, /*top row:*/ 50, 255};

    struct Case {
        bool palette, alphaChannel;
        int global;
        // When it matches the pixel's index, the result is alpha 0, whatever the alpha plane,
        // global alpha or palette alpha say; the colour bytes are still written. With index 1 as
        // the transparent one, the checked pixels of index 3 keep their alpha.
        int transparent;
        bool paletteAlpha;
        std::uint8_t topLeft[4];     // first target row, first pixel
        std::uint8_t bottomRight[4]; // second target row, second pixel
    };
    // Global alpha 128: with alpha ((129 * a) >> 8), without (128 * 255 + 255) >> 8 = 128.
    const Case cases[] = {
        {false, false, 255, -1, false, {1, 2, 3, 255}, {40, 50, 60, 255}},
        {false, true, 255, -1, false, {1, 2, 3, 50}, {40, 50, 60, 100}},
        {false, false, 128, -1, false, {1, 2, 3, 128}, {40, 50, 60, 128}},
        {false, true, 128, -1, false, {1, 2, 3, 25}, {40, 50, 60, 50}},
        {true, false, 255, -1, false, {31, 32, 33, 255}, {31, 32, 33, 255}},
        {true, true, 255, -1, false, {31, 32, 33, 50}, {31, 32, 33, 100}},
        {true, false, 128, -1, false, {31, 32, 33, 128}, {31, 32, 33, 128}},
        {true, true, 128, -1, false, {31, 32, 33, 25}, {31, 32, 33, 50}},
        {true, false, 255, 3, false, {31, 32, 33, 0}, {31, 32, 33, 0}},
        {true, true, 255, 3, false, {31, 32, 33, 0}, {31, 32, 33, 0}},
        {true, false, 128, 3, false, {31, 32, 33, 0}, {31, 32, 33, 0}},
        {true, true, 128, 3, false, {31, 32, 33, 0}, {31, 32, 33, 0}},
        {true, false, 255, -1, true, {31, 32, 33, 255}, {31, 32, 33, 255}},
        {true, true, 255, -1, true, {31, 32, 33, 50}, {31, 32, 33, 100}},
        {true, false, 128, 1, true, {31, 32, 33, 128}, {31, 32, 33, 128}},
        {true, true, 128, 3, true, {31, 32, 33, 0}, {31, 32, 33, 0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        KitPicture p;
        p.width = 2;
        p.height = 2;
        p.palette = c.palette;
        p.pixels = c.palette ? indices : rgb;
        // Two index bytes per row, or two pixels of three bytes.
        p.rowStep = c.palette ? 2 : 6;
        p.paletteEntries = palette;
        p.alpha = c.alphaChannel ? alpha : nullptr;
        p.alphaStep = 2;
        p.globalAlpha = c.global;
        p.transparentIndex = c.transparent;
        p.paletteAlpha = c.paletteAlpha;
        // Rows are 12 bytes apart although two pixels fill only 8, so a conversion that ignored
        // the step would put the second row in the wrong place.
        std::uint8_t out[2 * 12] = {};
        ConvertTo32Image(p, out, 12);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4),
                  std::vector<std::uint8_t>(c.topLeft, c.topLeft + 4))
            << "case " << i;
        // The second pixel of the second row starts at 12 + 4 = 16.
        EXPECT_EQ(std::vector<std::uint8_t>(out + 16, out + 20),
                  std::vector<std::uint8_t>(c.bottomRight, c.bottomRight + 4))
            << "case " << i;
    }
    // Palette alpha applies p + 1 to the pixel of index 1 (alpha 127): (255 * 128) >> 8 = 127.
    KitPicture p;
    p.width = 2;
    p.height = 2;
    p.palette = true;
    p.pixels = indices;
    p.rowStep = 2;
    p.paletteEntries = palette;
    p.paletteAlpha = true;
    std::uint8_t out[2 * 8] = {};
    ConvertTo32Image(p, out, 8);
    // With a step of 8, byte 7 is the alpha of the top right pixel and byte 11 that of the bottom
    // left one, the two pixels of index 1.
    EXPECT_EQ(out[7], 127);
    EXPECT_EQ(out[11], 127);

    // The capture has to exist before the call whose message it should catch. The picture itself
    // is valid, so the missing target is the only cause of the error.
    qc::test::LogCapture log;
    ConvertTo32Image(p, nullptr, 8);
    EXPECT_TRUE(log.Contains(qc::log::Error, "Buffer mapping failed"));
}

} // namespace
