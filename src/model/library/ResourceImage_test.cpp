// The image resource: decoding chain, orientation, thumbnails, caching rules and its record.
#include "model/library/ResourceImage.h"

#include <string_view>

#include "LibraryTestSupport.h"
#include "base/sysinfo/MemoryStatus.h"
#include "platform/imagekit/ImageKit.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::test::TestRoot;
using Bytes = std::vector<std::uint8_t>;
using ImageRef = MyMem::TRefPtr<CResourceImage>;

// w×h BGRA: left half red, right half blue, alpha as given.
Bytes Halves(int w, int h, std::uint8_t alpha = 255) {
    Bytes p(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* px = &p[(std::size_t(y) * w + x) * 4];
            // Bytes run blue, green, red, alpha, so red sits at index 2. With an odd width the
            // middle column is blue, since w / 2 rounds down.
            px[0] = x < w / 2 ? 0 : 255, px[1] = 0, px[2] = x < w / 2 ? 255 : 0, px[3] = alpha;
        }
    return p;
}

std::string Png(int w, int h, std::uint8_t alpha = 255) {
    Bytes out;
    EXPECT_TRUE(imgkit::EncodePng(Halves(w, h, alpha).data(), w, h, std::ptrdiff_t(w) * 4, out));
    return std::string(out.begin(), out.end());
}

// A JPEG of the halves with an APP1 "Exif" block holding one orientation entry (0: none).
std::string JpegWithOrientation(int w, int h, int orientation) {
    Bytes jpeg;
    EXPECT_TRUE(imgkit::EncodeJpeg(Halves(w, h).data(), w, h, std::ptrdiff_t(w) * 4, 95, jpeg));
    if (!orientation)
        return std::string(jpeg.begin(), jpeg.end());
    const Bytes tiff = {'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
                        0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, std::uint8_t(orientation),
                        0,    0,    0, 0,  0, 0};
    // The length counts its own two bytes, the six of the Exif mark and the 26 of the block: 2 + 6
    // + 26 = 34. That fits the low byte, so the high one stays 0.
    Bytes app1 = {0xFF, 0xE1, 0, std::uint8_t(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // Offset 2 is just behind the two-byte marker that opens a JPEG; the block has to follow it.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return std::string(jpeg.begin(), jpeg.end());
}

const std::uint8_t* PixelAt(CBufferedImage& image, int x, int y) {
    // Rows are Stride bytes apart, which need not be width * 4. The pointer holds only as long as
    // the image keeps its pixels.
    return image.GetBits() + std::ptrdiff_t(y) * image.Stride() + x * 4;
}

// Gives each test its own library and project in the test folder. Save, SaveWithImageSection and
// Open share the path member, so Open reads the file that was written last, and one of the writers
// has to run before it.
class ResourceImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
        qc::sysinfo::SetMemoryStatusSource([] {
            qc::sysinfo::MemoryStatus s;
            // Reports 64 GiB available, far above the starting limit of 512 MiB, so a picture is
            // released for its size alone unless a test installs another source.
            s.ullAvailVirtual = s.ullAvailPageFile = std::uint64_t(64) << 30;
            return std::optional(s);
        });
    }
    // The source is global, so it has to be taken out again or it would reach into later tests.
    void TearDown() override { qc::sysinfo::SetMemoryStatusSource(nullptr); }

    ImageRef Make() { return ImageRef::Adopt(new CResourceImage(library)); }
    ImageRef FromBytes(const std::string& bytes, const std::string& name, bool* ok = nullptr) {
        ImageRef image = Make();
        // The temporary stream may end with this statement, because the resource loads from its
        // own memory copy.
        const bool loaded = image->LoadFromStream(MemoryStream::Create(bytes).get(), name);
        if (ok)
            *ok = loaded;
        return image;
    }
    bool Save(CResourceObject& r) {
        path = (TestRoot() / "saved.vproj").string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        const bool ok = r.SaveObject(sub, {});
        // The commit comes after the record is written and runs even when SaveObject failed; the
        // caller learns of that through the result.
        root.Commit();
        return ok;
    }
    bool Open(CResourceObject& r) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        return r.OpenObject(sub, {});
    }
    // Saves the base record of r with an image section of the given values.
    void SaveWithImageSection(CResourceImage& r,
                              const std::function<void(CPropertiesWriter&)>& values) {
        path = (TestRoot() / "crafted.vproj").string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        // The qualified call bypasses the image class's own SaveObject. Only the base record is
        // written, which leaves the image section to the values callback.
        ASSERT_TRUE(r.CResourceObject::SaveObject(sub, {}));
        {
            // The section's writer lives in its own block so that it is finished before the
            // commit.
            CPropertiesWriter w = sub.CreateProperties(kResourceImageSectionFmtid);
            values(w);
        }
        root.Commit();
    }

    CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    std::string path;
};

TEST_F(ResourceImageTest, StreamDecodesWithFormatSizeTransparencyAndThumbnail) {
    bool ok = false;
    // An alpha of 128 throughout makes the picture count as transparent. The later one uses the
    // default of 255 and must not.
    ImageRef image = FromBytes(Png(40, 20, 128), "a.png", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->m_nImageFormat, imgkit::kFormatPng);
    EXPECT_EQ(image->m_nImageSizeCX, 40);
    EXPECT_EQ(image->m_nImageSizeCY, 20);
    EXPECT_EQ(image->m_nImageHasTransparent, 1);
    EXPECT_FALSE(image->m_strMD5.empty());
    // Loading alone has to produce the icon and the thumbnail stream, without a further call.
    EXPECT_NE(image->m_nThumbnailImageID, -1);
    EXPECT_TRUE(HasPngSignature(image->m_ThumbnailStream.get()));
    EXPECT_EQ(image->GetFileExtension(-1), ".png");

    ImageRef opaque = FromBytes(Png(4, 4), "b.png");
    EXPECT_EQ(opaque->m_nImageHasTransparent, 0);
}

TEST_F(ResourceImageTest, ThumbnailFormatPicksTheStream) {
    const struct {
        int format;
        const char* signature; // null: no stream
    } cases[] = {{3, "\xFF\xD8\xFF"}, {4, "\x89PNG"}, {0, nullptr}, {7, nullptr}};
    for (const auto& c : cases) {
        ImageRef image = Make();
        // The format must be set before loading, because the thumbnail is made during the first
        // decode.
        image->SetThumbnailFormat(c.format);
        ASSERT_TRUE(image->LoadFromStream(MemoryStream::Create(Png(30, 30)).get(), "t.png"));
        // The icon does not depend on the thumbnail format, so even formats 0 and 7, which give no
        // stream, must have one.
        EXPECT_NE(image->m_nThumbnailImageID, -1) << c.format;
        if (!c.signature) {
            EXPECT_FALSE(image->m_ThumbnailStream) << c.format;
            continue;
        }
        ASSERT_TRUE(image->m_ThumbnailStream) << c.format;
        // Only as many bytes are read as the signature has: three for JPEG, four for PNG.
        std::string head(std::strlen(c.signature), '\0');
        ASSERT_GE(ReadStreamBytes(image->m_ThumbnailStream.get(), head.data(), head.size()), 0);
        EXPECT_EQ(head, c.signature) << c.format;
    }
}

TEST_F(ResourceImageTest, CameraRawNameFallsBackToDetection) {
    bool ok = false;
    // The name sends the bytes to the camera raw decoder first. Its refusal must lead on to
    // detection and not end the load.
    ImageRef image = FromBytes(Png(8, 8), "x.cr2", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(image->m_nImageFormat, imgkit::kFormatPng);
}

// Catches a decoder that ignores the EXIF orientation, or applies it when asked not to.
TEST_F(ResourceImageTest, ExifOrientationTurnsThePictureOnlyWhenAsked) {
    // Orientation 6 asks for a quarter turn clockwise, so the 40 by 30 picture must come out 30
    // wide and 40 high.
    const std::string jpeg = JpegWithOrientation(40, 30, 6);
    ImageRef upright = FromBytes(jpeg, "o.jpg");
    ASSERT_EQ(upright->m_nImageSizeCX, 30);
    ASSERT_EQ(upright->m_nImageSizeCY, 40);
    // Turned clockwise: the red left half is now on top.
    EXPECT_GT(PixelAt(upright->GetImage(), 15, 5)[2], 200);
    // Blue, the right half before the turn, is now at the bottom. JPEG does not keep colours
    // exact, so the checks ask for more than 200 and not for 255.
    EXPECT_GT(PixelAt(upright->GetImage(), 15, 35)[0], 200);

    ImageRef stored = Make();
    // A new resource has the orientation bit set, so it must be cleared before loading for the
    // stored layout to remain.
    stored->m_nMediaInfo = 0;
    ASSERT_TRUE(stored->LoadFromStream(MemoryStream::Create(jpeg).get(), "o.jpg"));
    EXPECT_EQ(stored->m_nImageSizeCX, 40);
    EXPECT_GT(PixelAt(stored->GetImage(), 5, 15)[2], 200);
}

TEST_F(ResourceImageTest, UndecodableStreamsFailAndKeepWhatWasThere) {
    ImageRef image = FromBytes(Png(8, 6), "p.png");
    // A known format of WebP tries nothing else on PNG bytes.
    image->m_MediaStream = MemoryStream::Create(Png(10, 10));
    image->m_nImageFormat = imgkit::kFormatWebP;
    // Without this release EnsureImage would find the old pixels and return true without decoding.
    image->GetImage().Release();
    EXPECT_FALSE(image->EnsureImage());
    EXPECT_EQ(image->m_nImageFormat, imgkit::kFormatWebP);
    // The width is still that of the first picture, 8, and not the 10 of the stream that failed.
    EXPECT_EQ(image->m_nImageSizeCX, 8);

    for (const std::string& bytes : {std::string(), std::string("not a picture at all")}) {
        bool ok = true;
        ImageRef bad = FromBytes(bytes, "bad.png", &ok);
        EXPECT_FALSE(ok);
        // A load that fails from the start leaves format and size at the zeros of a new resource.
        EXPECT_EQ(bad->m_nImageFormat, 0);
        EXPECT_EQ(bad->m_nImageSizeCX, 0);
    }
}

TEST_F(ResourceImageTest, LargePicturesAndLowMemoryReleaseTheDecodedPicture) {
    const struct {
        int width, height;
        bool low;
        std::int64_t result;
    } cases[] = {{1921, 1080, false, 2}, {1920, 1080, false, 0}, {10, 10, true, 1}};
    for (const auto& c : cases) {
        // The low-memory source stays in place until TearDown, so this case has to be the last of
        // the table.
        if (c.low)
            qc::sysinfo::SetMemoryStatusSource(
                [] { return std::optional(qc::sysinfo::MemoryStatus{}); });
        ImageRef image = Make();
        // The sizes are set by hand while the real image is only 4 by 4. This works because the
        // size rule looks at the recorded numbers, and it spares the test a large allocation.
        image->m_nImageSizeCX = c.width, image->m_nImageSizeCY = c.height;
        ASSERT_TRUE(image->GetImage().Create(4, 4, 32, true));
        EXPECT_EQ(image->ReleaseCachedData(), c.result) << c.width;
        EXPECT_EQ(image->GetImage().Pixels() != nullptr, c.result == 0) << c.width;
    }
    // Memory still counts as low here, yet a resource without a picture has nothing to release and
    // returns 0.
    ImageRef empty = Make();
    EXPECT_EQ(empty->ReleaseCachedData(), 0);
}

TEST_F(ResourceImageTest, PreviewTilesAreColourAndGreyWithTheBadge) {
    // The picture has exactly the size of a tile, so the probes are not disturbed by scaling.
    ImageRef image = FromBytes(Png(100, 70, 200), "bg.png");
    CBufferedImage badge;
    ASSERT_TRUE(badge.Create(10, 10, 32, false));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint8_t* p = badge.GetBits() + y * badge.Stride() + x * 4;
            p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 255;
        }
    ASSERT_TRUE(image->CreatePreviewTiles(&badge, true));
    // Building the tiles drops the decoded picture, which from here on has to be decoded again.
    EXPECT_FALSE(image->GetImage().Pixels());
    auto& tiles = *image->GetPreviewTiles();
    EXPECT_EQ(tiles[0].Width(), 100);
    EXPECT_EQ(PixelAt(tiles[0], 95, 65)[1], 255); // badge at the bottom-right
    EXPECT_EQ(PixelAt(tiles[0], 5, 5)[2], 255);   // red picture elsewhere
    // The three points hit the red half, the blue half and the badge, which covers x 90 to 99 and
    // y 60 to 69. Pure green there gives 183 * 255 >> 8 = 182, so the badge must show in the grey
    // tiles as well.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{80, 30}, std::pair{95, 65}}) {
        const std::uint8_t* c = PixelAt(tiles[0], x, y);
        const int grey = (19 * c[0] + 183 * c[1] + 54 * c[2]) >> 8;
        for (int t : {1, 2}) {
            const std::uint8_t* g = PixelAt(tiles[t], x, y);
            EXPECT_EQ(g[0], grey);
            EXPECT_EQ(g[1], grey);
            EXPECT_EQ(g[2], grey);
            EXPECT_EQ(g[3], c[3]);
        }
    }
    // The tiles exist already, so this returns true without decoding, and the missing badge is not
    // looked at.
    EXPECT_TRUE(image->CreatePreviewTiles(nullptr, false));
}

TEST_F(ResourceImageTest, RecordRoundTripOpensWithoutDecoding) {
    ImageRef image = FromBytes(Png(12, 9, 100), "r.png");
    ImageExtraInfo info;
    // Fractions, a negative and a large number show whether the doubles come back bit for bit.
    info.values = {1.5, -2.25, 3e10, 4};
    // The line must not be empty, or opening would drop the whole extra information.
    info.copyright = "Map data";
    info.flag = 7;
    // The two bytes differ, so a swapped order between writing and reading would show.
    info.value = 0xBEEF;
    ASSERT_TRUE(image->SetExtraInfo(info));
    ASSERT_TRUE(Save(*image));

    ImageRef back = Make();
    ASSERT_TRUE(Open(*back));
    EXPECT_EQ(back->m_nImageSizeCX, 12);
    EXPECT_EQ(back->m_nImageSizeCY, 9);
    EXPECT_EQ(back->m_nImageFormat, imgkit::kFormatPng);
    EXPECT_EQ(back->m_nImageHasTransparent, 1);
    EXPECT_EQ(back->m_nMediaInfo, CResourceImage::kUseExifOrientation);
    // The record holds a size, so opening must leave the picture undecoded; the call to
    // EnsureImage below then decodes it on demand.
    EXPECT_FALSE(back->GetImage().Pixels());
    ASSERT_TRUE(back->GetExtraInfo());
    EXPECT_EQ(back->GetExtraInfo()->values, info.values);
    EXPECT_EQ(back->GetExtraInfo()->copyright, "Map data");
    EXPECT_EQ(back->GetExtraInfo()->flag, 7);
    EXPECT_EQ(back->GetExtraInfo()->value, 0xBEEF);
    EXPECT_TRUE(back->EnsureImage());
    EXPECT_EQ(back->GetImage().Width(), 12);
}

// Catches a short or unattributed map record kept, and a record without sizes trusted.
TEST_F(ResourceImageTest, DamagedImageSectionsDropOrDecode) {
    ImageRef image = FromBytes(Png(6, 4), "d.png");
    const BYTE bytes[48] = {1};
    const struct {
        const char* name;
        std::size_t extraBytes;
        const char* copyright;
        bool keptExtra;
    } cases[] = {{"34 bytes", 34, "c", false},
                 {"no attribution", 48, "", false},
                 {"48 bytes", 48, "c", true}};
    for (const auto& c : cases) {
        SaveWithImageSection(*image, [&](CPropertiesWriter& w) {
            w.WriteInt("ExtendedInfoExist", 1);
            w.WriteInt("ImageSizeCX", 6);
            w.WriteInt("ImageSizeCY", 4);
            w.WriteInt("ImageFormat", 4);
            // Only the first extraBytes of the array are written, which lets one array serve the
            // short and the full case.
            w.WriteBlob("ExtraInfo", bytes, c.extraBytes);
            w.WriteStringNonEmpty("ExtraInfoCpyright", c.copyright);
        });
        ImageRef back = Make();
        // Dropping the extra information must not make the record itself fail to open.
        ASSERT_TRUE(Open(*back)) << c.name;
        EXPECT_EQ(back->GetExtraInfo() != nullptr, c.keptExtra) << c.name;
    }
    // No stored size: the picture is decoded while opening.
    SaveWithImageSection(*image, [](CPropertiesWriter& w) { w.WriteInt("ExtendedInfoExist", 0); });
    ImageRef decoded = Make();
    ASSERT_TRUE(Open(*decoded));
    // The section holds no size at all, so the 6 can only come from decoding the stored stream.
    EXPECT_EQ(decoded->m_nImageSizeCX, 6);
    EXPECT_EQ(decoded->m_nImageFormat, imgkit::kFormatPng);
}

} // namespace

namespace {

using qc::libtest::CTestProject;

// Adds to the base fixture a recogniser without a rasteriser, the state in which SVG records are
// only carried along. StreamBytes reads a stream straight from the saved file, past the resource
// classes, so stored bytes can be compared before and after a save.
class ResourceImageSvgTest : public ResourceImageTest {
protected:
    void SetUp() override {
        ResourceImageTest::SetUp();
        // Stands in for the SVG reader's sniffing: SVG text starts with "<svg" here.
        SetSvgImageHooks({[](const std::uint8_t* data, std::size_t size) {
                              return std::string_view(reinterpret_cast<const char*>(data), size)
                                  .starts_with("<svg");
                          },
                          nullptr});
    }
    void TearDown() override {
        // The hooks are shared by all image resources, so they are emptied again for the tests
        // that follow.
        SetSvgImageHooks({});
        ResourceImageTest::TearDown();
    }
    std::string StreamBytes(const char* name) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        CStorageStream stream = sub.OpenStream(name);
        // A missing stream gets a text of its own, so that it is not taken for an empty one.
        if (stream.IsFailed())
            return "<missing>";
        IStream* s = stream.GetStream();
        std::string bytes(GetStreamSize(s), '\0');
        EXPECT_GE(ReadStreamBytes(s, bytes.data(), bytes.size()), 0);
        return bytes;
    }

    const std::string svgText = "<svg xmlns='http://www.w3.org/2000/svg' width='8'></svg>";
};

// Catches SVG text handed to the other decoders, or an SVG record rewritten or dropped while no
// rasteriser exists.
TEST_F(ResourceImageSvgTest, SvgWithoutRasteriserIsKeptAsStored) {
    bool ok = true;
    ImageRef fresh = FromBytes(svgText, "new.svg", &ok);
    EXPECT_FALSE(ok);
    // The decode stops before it writes a format, so the new resource still has 0 although the
    // text was recognised as SVG.
    EXPECT_EQ(fresh->m_nImageFormat, 0);

    ImageRef stored = Make();
    // The members are filled directly because loading SVG text fails while there is no rasteriser.
    stored->m_MediaStream = MemoryStream::Create(svgText);
    stored->m_ThumbnailStream = MemoryStream::Create(Png(4, 4));
    stored->m_strFileName = "logo.svg";
    const struct {
        const char* name;
        int width, height;
        bool described;
    } cases[] = {{"described", 300, 200, true}, {"undescribed", 0, 0, false}};
    for (const auto& c : cases) {
        SaveWithImageSection(*stored, [&](CPropertiesWriter& w) {
            w.WriteInt("ExtendedInfoExist", c.described ? 1 : 0);
            w.WriteInt("ImageSizeCX", c.width);
            w.WriteInt("ImageSizeCY", c.height);
            w.WriteInt("ImageFormat", c.described ? 100 : 0);
        });
        // The bytes are read now because Save below points path at another file, and the later
        // calls of StreamBytes read that one.
        const std::string stream = StreamBytes("Stream");
        const std::string thumbnail = StreamBytes("ThumbnailStream");
        ImageRef back = Make();
        // The two cases open by different ways. The described record has a size and is not
        // decoded. The undescribed one is tried, fails, is marked as SVG text by that attempt and
        // must open all the same.
        ASSERT_TRUE(Open(*back)) << c.name;
        EXPECT_EQ(back->m_nImageSizeCX, c.width) << c.name;
        if (c.described) {
            // The second call finds the warning already given and must still refuse.
            EXPECT_FALSE(back->EnsureImage());
            EXPECT_FALSE(back->EnsureImage());
        }
        ASSERT_TRUE(Save(*back)) << c.name;
        EXPECT_EQ(StreamBytes("Stream"), stream) << c.name;
        EXPECT_EQ(StreamBytes("ThumbnailStream"), thumbnail) << c.name;
        ImageRef again = Make();
        ASSERT_TRUE(Open(*again)) << c.name;
        // After a second save and open the format and size must be the stored ones, also where
        // both were zero: nothing may be filled in for a picture that was never decoded.
        EXPECT_EQ(again->m_nImageFormat, c.described ? 100 : 0) << c.name;
        EXPECT_EQ(again->m_nImageSizeCY, c.height) << c.name;
    }
}

} // namespace
