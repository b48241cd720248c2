// The embedded LUT export takes its size, data and name from the media file: a fake decoder
// control hands it what a damaged or hostile file could.
#include <cstring>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "objects/video/VideoObject.h"

namespace {

using media::Result;

// Stands in for a decoder that knows a single command: it hands out a property bag that the test
// fills beforehand. Property writes succeed and do nothing, and property reads fail, so the bag is
// the one way for data to reach the export.
class CFakeDecoder final : public media::IDecoderControl {
public:
    media::Ref<media::IPropertyBag> View = media::CreatePropertyBag();
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IDecoderControl);
        return Object::Query(iid);
    }
    Result Command(std::uint64_t code, std::int64_t, media::Ref<media::Object>* out) override {
        // The view flag sits in the upper 32 bits of the code, so the plain metadata command
        // without it is refused. A null out pointer is refused too, before it could be written
        // through.
        if (code != (media::kDecoderCameraMetadata | (media::kDecoderLutViewFlag << 32)) || !out)
            return E_NOTIMPL;
        *out = media::Ref<media::Object>(View.Get());
        return S_OK;
    }
    Result PutProperty(std::string_view, const media::Value&) override { return S_OK; }
    Result GetProperty(std::string_view, media::Value&) override { return E_FAIL; }
};

// A media file whose only answer is its decoder control.
class CFakeMediaFile final : public media::IMediaFile {
public:
    media::Ref<CFakeDecoder> Decoder = media::MakeRef<CFakeDecoder>();
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IMediaFile);
        return Object::Query(iid);
    }
    // Stream and decoder index are ignored: each request gets the same decoder, so whatever a test
    // puts into its View is what the export reads.
    Result GetVideoDecoder(std::int32_t, std::int32_t, media::Ref<media::Object>& d) override {
        d = media::Ref<media::Object>(static_cast<media::IDecoderControl*>(Decoder.Get()));
        return S_OK;
    }
    Result Advise(const GUID&, media::IEventSink*, std::uint32_t*) override { return E_NOTIMPL; }
    Result Unadvise(std::uint32_t) override { return E_NOTIMPL; }
    Result Raise(std::int32_t, std::span<media::Value>, std::span<const bool>) override {
        return E_NOTIMPL;
    }
    Result Command(std::int32_t, media::Object*, media::Ref<media::Object>*) override {
        return E_NOTIMPL;
    }
    Result GetFileType(std::int32_t*) override { return E_NOTIMPL; }
    Result GetTags(media::Ref<media::Object>&) override { return E_NOTIMPL; }
    Result GetVideoStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    Result GetAudioStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    Result SelectVideoStream(std::int32_t) override { return E_NOTIMPL; }
    Result SelectAudioStream(std::int32_t) override { return E_NOTIMPL; }
    Result ReleaseResources(std::int32_t, std::uint32_t) override { return E_NOTIMPL; }
    Result GetCapability(std::int32_t, std::int32_t, std::int16_t*) override { return E_NOTIMPL; }
    Result Seek(std::int32_t, std::int32_t, double) override { return E_NOTIMPL; }
    Result ReadFrame(std::int32_t, std::int32_t, media::Ref<media::Object>&) override {
        return E_NOTIMPL;
    }
    Result GetVideoDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    Result GetAudioDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    Result GetVideoFormat(std::int32_t, media::Ref<media::Object>&) override { return E_NOTIMPL; }
    Result GetAudioFormat(std::int32_t, media::Ref<media::Object>&) override { return E_NOTIMPL; }
    Result PutProperty(std::string_view, const media::Value&) override { return E_NOTIMPL; }
    Result GetProperty(std::string_view, media::Value&) override { return E_NOTIMPL; }
    Result GetDataStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    Result GetDataFormat(std::int32_t, media::Ref<media::Object>&) override { return E_NOTIMPL; }
    Result GetDataDecoder(std::int32_t, media::Ref<media::Object>&) override { return E_NOTIMPL; }
    Result SetProfile(media::Object*) override { return E_NOTIMPL; }
};

// Builds a cube of size³ entries at 12 bytes each, three floats per entry. Size 2 gives 8 entries,
// 96 bytes and 24 floats. The conversion of the first factor makes the whole product std::size_t.
media::Bytes LutBytes(int size) {
    media::Bytes bytes(std::size_t(size) * size * size * 12);
    for (std::size_t i = 0; i < bytes.size() / 4; ++i) {
        // The values run 0, 0.25, 0.5, 0.75, 1 and start over. Five does not divide by three, so
        // neighbouring entries differ: the first is (0, 0.25, 0.5), the second (0.75, 1, 0).
        const float v = float(i % 5) / 4.0f;
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    return bytes;
}

// A video object with the fake media file attached. The members are destroyed in reverse order, so
// the object outlives the descriptor and the media file; the destructor detaches the descriptor
// while all of them still exist.
struct LutScene {
    CVideoObject object;
    media::Ref<CFakeMediaFile> media = media::MakeRef<CFakeMediaFile>();
    FileDescRef file;
    std::string offered;
    LutScene() {
        CFileDesc* made = nullptr;
        CreateFileDesc(&made, nullptr);
        file = FileDescRef::Adopt(made);
        // The media file goes in before SetFileDesc, because attaching already works from the
        // descriptor's contents.
        file->m_pMediaFile = media::Ref<media::IMediaFile>(media.Get());
        object.SetFileDesc(file.Get());
    }
    ~LutScene() { object.SetFileDesc(nullptr); }
    media::IPropertyBag& View() { return *media->Decoder->View; }
    // The callback plays the file dialog: it records the suggested name in offered and answers
    // with the given path. An empty path means the user cancelled.
    int Export(const std::string& path) {
        return object.ExportEmbeddedLUT([&](const std::string& name) {
            offered = name;
            return path;
        });
    }
};

TEST(VideoLutExport, WritesTheTableUnderAPlainName) {
    LutScene s;
    s.View().PutInt("LutSize", 0, 2);
    s.View().PutBytes("LutData", 0, LutBytes(2));
    s.View().PutString("LutName", 0, "../../home/user/.bashrc");
    s.View().PutString("LutTitle", 0, "  Camera  ");
    const std::string path = (qc::test::TestRoot() / "out.cube").string();
    EXPECT_EQ(s.Export(path), 1);
    EXPECT_EQ(s.offered, ".bashrc.cube"); // the folders of the file's name are dropped
    const std::string text = qc::test::ReadFileBytes(path);
    // rfind with position 0 can match only at the very start, so the title has to be the first
    // line, with its surrounding spaces trimmed.
    EXPECT_EQ(text.rfind("TITLE \"Camera\"\n", 0), 0u) << text.substr(0, 60);
    EXPECT_NE(text.find("LUT_3D_SIZE 2\n\n#LUT data points\n0.0000000000 0.2500000000"),
              std::string::npos)
        << text.substr(0, 200);

    // Names that already hold ".cube", in capitals or ahead of another extension, are offered
    // unchanged, while the bare "grade" below gets the extension added.
    for (const char* name : {"Grade.CUBE", "grade.cube.txt"}) {
        s.View().PutString("LutName", 0, name);
        EXPECT_EQ(s.Export(""), 0); // cancelled
        EXPECT_EQ(s.offered, name);
    }
    s.View().PutString("LutName", 0, "grade");
    s.Export("");
    EXPECT_EQ(s.offered, "grade.cube");
}

TEST(VideoLutExport, RefusesSizesTheDataDoesNotHold) {
    struct Case {
        int size, dataSize, expected;
    } cases[] = {
        {0, 2, 0},       // nothing to export
        {-3, 2, 0},      //
        {257, 2, -1},    // above the cap: no allocation of size³ entries
        {100000, 2, -1}, // a declared size whose cube overflows 32 bits
        {4, 3, -1},      // fewer bytes than the size needs
    };
    // The size 4 needs 4³ * 12 = 768 bytes and LutBytes(3) holds 324, hence -1. A new scene per
    // case keeps one case's bag from reaching the next.
    for (const Case& c : cases) {
        LutScene s;
        s.View().PutInt("LutSize", 0, c.size);
        s.View().PutBytes("LutData", 0, LutBytes(c.dataSize));
        s.View().PutString("LutName", 0, "x");
        EXPECT_EQ(s.Export((qc::test::TestRoot() / "x.cube").string()), c.expected) << c.size;
    }
    LutScene none; // no "LutSize" (what the reader answers today)
    EXPECT_EQ(none.Export("x.cube"), 0);
    // An empty offered shows that the callback was not called: without a table no name is asked
    // for.
    EXPECT_TRUE(none.offered.empty());
}

} // namespace
