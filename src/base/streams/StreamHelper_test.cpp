/*
 * Exercises the stream helpers and the memory and file streams beneath them through their public
 * calls, comparing return codes, contents and sizes. A table drives the text readers. The copy
 * test passes a recording stream as the source, so that the size of the reads the helpers issue
 * can be checked from outside. The file and resource tests work on real files in the test root and
 * on the resources of the source tree. Streams are built afresh inside each test, and where one is
 * reused the helpers are expected to start at position 0 again.
 */
#include "base/streams/StreamHelper.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/resources/ResourceStore.h"
#include "base/streams/MemoryStream.h"

namespace fs = std::filesystem;

namespace {

// A memory stream that remembers the largest read asked of it, and can claim a larger size than it
// holds.
class RecordingStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    // Notes the size asked for rather than the size delivered, so a helper that requests the whole
    // stream at once is caught even if the read comes back short.
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        largestRead = std::max(largestRead, cb);
        return MemoryStream::Read(pv, cb, pcbRead);
    }
    // Inflates only the reported size. The data stays as it is, so a caller that sizes its read
    // from the status runs out of bytes before it reaches that size.
    HRESULT Stat(STATSTG* stat, DWORD flag) override {
        HRESULT hr = MemoryStream::Stat(stat, flag);
        stat->cbSize += extraSize;
        return hr;
    }
    // Keeps the maximum over the stream's life; a test must set it to 0 before it measures another
    // operation.
    ULONG largestRead = 0;
    ULONGLONG extraSize = 0;
};

// Takes ints so that values such as 0xFF can be listed without a narrowing error, and builds the
// string byte by byte so that zeros inside it survive.
std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s += char(b);
    return s;
}

} // namespace

// Runs each row on a fresh stream, then checks the failures: no stream, an unknown code page and a
// stream shorter than its stated size.
TEST(StreamHelper, TextReaders) {
    enum Reader { Text, Utf8 };
    struct Case {
        Reader reader;
        int codePage;
        std::string in;
        std::string out;
    };
    // Expected texts are UTF-8. With page 0 the two UTF-8 bytes of U+00DC, C3 9C, are read as two
    // Windows-1252 characters, U+00C3 and U+0153. The Utf8 rows show that naming page 1200
    // converts the FF FE mark into EF BB BF, while -1 drops it. Strings with an inner zero carry
    // an explicit length, since a plain literal would stop there.
    const Case cases[] = {
        {Text, -1, Bytes({0xFF, 0xFE, 0x41, 0x00}), "A"},
        {Text, -1, Bytes({0xEF, 0xBB, 0xBF, 0x41}), "A"},
        {Text, -1, "AB", "AB"},
        {Text, -1, Bytes({0x80, 0xE9}), "\u20AC\u00E9"}, // through Windows-1252
        {Text, -1, "\u00DCmlaut \u00FCnd \u00DF", "\u00DCmlaut \u00FCnd \u00DF"}, // UTF-8, no mark
        {Text, 0, "\u00DC", "\u00C3\u0153"}, // 0 is the ANSI page whatever the bytes
        {Text, -1, Bytes({0xFF, 0xFE, 0x41}), "\u00FF\u00FEA"}, // odd size: no UTF-16 mark
        {Text, -1, Bytes({0xEF, 0xBB, 0xBF, 0x41, 0x00, 0x42}),
         std::string("A\0B", 3)},                                     // converted: full length
        {Text, -1, Bytes({0xEF, 0xBB, 0xBF, 0xC3, 0x28}), "\uFFFD("}, // invalid UTF-8
        {Text, 0, std::string("A\0B", 3), "A"},                       // ANSI ends at its first zero
        {Text, 1200, Bytes({0x41, 0x00, 0x42, 0x00, 0x00, 0x00, 0x43, 0x00}), "AB"},
        {Text, 1200, Bytes({0x41, 0x00, 0x42}), "AB"},            // odd length
        {Text, 1200, Bytes({0x00, 0xD8, 0x41, 0x00}), "\uFFFDA"}, // lone surrogate
        {Text, 1251, Bytes({0xC0, 0xE1}), "\u0410\u0431"},
        {Text, 932, Bytes({0x41, 0x81}), "A\uFFFD"}, // a cut-off double-byte character
        {Text, -1, "", ""},
        {Utf8, 1200, Bytes({0xFF, 0xFE, 0x41, 0x00}), Bytes({0xEF, 0xBB, 0xBF, 0x41})},
        {Utf8, -1, Bytes({0xFF, 0xFE, 0x41, 0x00}), "A"},
        {Utf8, -1, Bytes({0xEF, 0xBB, 0xBF, 0x41}), "A"},
        {Utf8, -1, Bytes({0xC3, 0x28, 0x00, 0x41}),
         Bytes({0xC3, 0x28})}, // as it is, up to the zero
        {Utf8, 1252, Bytes({0xE9}), Bytes({0xE9})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.reader == Text ? "Text " : "Utf8 ") << c.codePage
                                        << " on " << testing::PrintToString(c.in));
        auto stream = MemoryStream::Create(c.in);
        stream->Seek(1, STREAM_SEEK_SET,
                     nullptr); // readers start from position 0 wherever the stream is
        // Old content shows that the reader replaces the output; for the empty input, a reader
        // that returned without touching it would leave "stale" here.
        std::string out = "stale";
        HRESULT hr = c.reader == Text ? ReadStreamText(stream.get(), c.codePage, &out)
                                      : ReadStreamUtf8A(stream.get(), c.codePage, &out);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(out, c.out);
    }
    std::string out;
    EXPECT_EQ(ReadStreamTextAuto(nullptr, &out), E_FAIL);
    EXPECT_EQ(ReadStreamText(MemoryStream::Create("A").get(), 99999, &out),
              E_FAIL); // unknown code page
    // The stream holds 2 bytes but its status says 5, so the reader must fail instead of returning
    // a partial text.
    auto shortStream = std::make_shared<RecordingStream>("AB");
    shortStream->extraSize = 3; // fewer bytes arrive than the size says
    EXPECT_EQ(ReadStreamUtf8Auto(shortStream.get(), &out), E_FAIL);
}

// Copies hold one 64 KB buffer at a time, never the whole stream.
TEST(StreamHelper, CopiesMoveOneChunkAtATime) {
    // The size is 16 full chunks of 65536 bytes plus 5, so the copy also has to handle a short
    // last chunk.
    std::string big(1024 * 1024 + 5, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    auto source = std::make_shared<RecordingStream>(big);
    // The destination starts out longer than the source. Equal contents afterwards prove that the
    // copy also cut it to the source's size.
    auto destination = MemoryStream::Create(std::string(3 * 1024 * 1024, 'x'));
    ASSERT_EQ(CopyStream(source.get(), destination.get()), S_OK);
    EXPECT_EQ(destination->Data(), big);
    EXPECT_LE(source->largestRead, kStreamChunkBytes);

    // Without this reset the maximum left by CopyStream would be carried into the check of the
    // clone. The source now stands wherever that copy left it, which the helper must undo itself.
    source->largestRead = 0;
    IStreamPtr clone;
    ASSERT_EQ(CloneStreamToMemory(source.get(), &clone), S_OK);
    // The cast is unchecked and relies on the helper making a MemoryStream.
    EXPECT_EQ(static_cast<MemoryStream*>(clone.get())->Data(), big);
    EXPECT_LE(source->largestRead, kStreamChunkBytes);

    source->largestRead = 0;
    fs::path file = qc::test::TestRoot() / "big.bin";
    ASSERT_EQ(SaveStreamToFile(source.get(), file.string()), S_OK);
    EXPECT_EQ(qc::test::ReadFileBytes(file), big);
    EXPECT_LE(source->largestRead, kStreamChunkBytes);

    EXPECT_EQ(CopyStream(nullptr, destination.get()), E_FAIL);
    EXPECT_EQ(CopyStream(source.get(), nullptr), E_FAIL);
    // Emptied first, so that a non-null pointer after the failing call can only have been set by
    // that call.
    clone.reset();
    EXPECT_EQ(CloneStreamToMemory(nullptr, &clone), E_FAIL);
    EXPECT_NE(clone, nullptr); // the new stream is made before the source is checked
}

TEST(StreamHelper, BuffersAndFiles) {
    // Reading more than the stream holds reads it whole.
    auto stream = MemoryStream::Create("hello");
    // Zeroed so that the bytes after the 5 that are read end the string for the comparison below.
    char buf[16] = {};
    EXPECT_EQ(ReadStreamBytes(stream.get(), buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(GetStreamSize(stream.get()), 5u);
    EXPECT_EQ(GetStreamSize(nullptr), 0u);

    IStreamPtr made;
    ASSERT_EQ(CreateMemoryStreamFromBuffer("abc", 3, &made), S_OK);
    EXPECT_EQ(GetStreamSize(made.get()), 3u);
    // The stream held 3 bytes; writing 1 must leave "z" and not "zbc".
    ASSERT_EQ(WriteBufferToStream("z", 1, made.get()), S_OK);
    EXPECT_EQ(static_cast<MemoryStream*>(made.get())->Data(), "z");
    EXPECT_EQ(WriteBufferToStream("z", 1, nullptr), E_FAIL);
    EXPECT_EQ(CreateMemoryStreamFromBuffer("abc", 3, nullptr), E_FAIL);

    CHeapBuffer heap;
    // The holder is empty, so the helper allocates a block of the stream's 5 bytes; the next
    // holder already owns 2 bytes and must be refused.
    ASSERT_EQ(ReadStreamToHeap(stream.get(), heap), S_OK);
    ASSERT_EQ(heap.Size(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(heap.Get()), 5), "hello");
    CHeapBuffer small;
    ASSERT_TRUE(small.Allocate(2));
    EXPECT_EQ(ReadStreamToHeap(stream.get(), small),
              E_FAIL); // never overrun a block that is too small

    // A file loaded into a longer stream leaves exactly the file.
    fs::path file = qc::test::TestRoot() / "in.txt";
    qc::test::WriteFileBytes(file, "file bytes");
    IStreamPtr target = MemoryStream::Create(std::string(100, 'x'));
    ASSERT_EQ(LoadFileToStream(file.string(), target), S_OK);
    EXPECT_EQ(static_cast<MemoryStream*>(target.get())->Data(), "file bytes");
    // A null pointer asks the helper for a new stream, whereas the target above is filled in
    // place.
    IStreamPtr fresh;
    ASSERT_EQ(LoadFileToStream(file.string(), fresh), S_OK);
    EXPECT_EQ(GetStreamSize(fresh.get()), 10u);
    IStreamPtr none;
    EXPECT_EQ(LoadFileToStream((qc::test::TestRoot() / "missing").string(), none), E_FAIL);
    EXPECT_EQ(none, nullptr);

    // Saving: an empty stream makes an empty file, a missing folder fails, a file's mode is kept.
    fs::path empty = qc::test::TestRoot() / "empty.bin";
    ASSERT_EQ(SaveStreamToFile(MemoryStream::Create().get(), empty.string()), S_OK);
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);
    EXPECT_EQ(SaveStreamToFile(stream.get(), (qc::test::TestRoot() / "no/such/dir/f").string()),
              E_FAIL);
    EXPECT_EQ(SaveStreamToFile(nullptr, empty.string()), E_FAIL);
    ::chmod(file.c_str(), 0640);
    // The save replaces the file by a rename, so the mode 0640 set just before survives only if it
    // is carried over to the new file.
    ASSERT_EQ(SaveStreamToFile(stream.get(), file.string()), S_OK);
    EXPECT_EQ(qc::test::ReadFileBytes(file), "hello");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Neither the completed saves nor the failed ones may leave a temporary file in the test root.
    for (const auto& e : fs::directory_iterator(qc::test::TestRoot())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

TEST(StreamHelper, ResourceStreams) {
    IStreamPtr s;
    ASSERT_EQ(LoadResourceStream("en.strings", "STRINGS", &s), S_OK);
    // The size is compared with the file in the source tree, so the test needs no fixed number
    // when the strings change.
    EXPECT_EQ(
        GetStreamSize(s.get()),
        qc::test::ReadFileBytes(qc::test::SourceDir() / "resources/STRINGS/en.strings").size());
    EXPECT_EQ(LoadResourceStream("missing.svg", "SVG", &s), E_FAIL);
    // The path climbs out of the SVG folder to a file that the check above has just read, so the
    // failure comes from the name being refused and not from a missing file.
    EXPECT_EQ(LoadResourceStream("../STRINGS/en.strings", "SVG", &s), E_FAIL);
    const IStreamPtr copy = LoadResourceToStream(nullptr, "en.strings", "STRINGS");
    ASSERT_TRUE(copy);
    EXPECT_EQ(
        GetStreamSize(copy.get()),
        qc::test::ReadFileBytes(qc::test::SourceDir() / "resources/STRINGS/en.strings").size());
    EXPECT_EQ(LoadResourceToStream(nullptr, "missing.svg", "SVG"), nullptr);

    fs::path install = qc::test::TestRoot() / "install";
    fs::create_directories(install / "Resources/SVG");
    qc::test::WriteFileBytes(install / "Resources/SVG/a.svg", "<svg/>");
    qc::resources::ResourceStore module(install.string());
    // The file lies at SVG/a.svg while the request says "A.svg" and "svg": the store matches the
    // name and the type without regard to case.
    ASSERT_EQ(LoadModuleResourceStream(&module, "A.svg", "svg", &s), S_OK);
    std::string text;
    ASSERT_EQ(ReadStreamUtf8Auto(s.get(), &text), S_OK);
    EXPECT_EQ(text, "<svg/>");
}

// Puts both stream kinds through the same steps, so that code holding an IStream can rely on one
// behaviour for either.
TEST(MemoryStream, SeekReadWriteAndSize) {
    for (bool file : {false, true}) {
        SCOPED_TRACE(file ? "file stream" : "memory stream");
        IStreamPtr s;
        if (file)
            ASSERT_EQ(FileStream::Create((qc::test::TestRoot() / "s.bin").string(), &s), S_OK);
        else
            s = MemoryStream::Create();
        ULONG n = 0;
        ASSERT_EQ(s->Write("abc", 3, &n), S_OK);
        EXPECT_EQ(n, 3u);
        ULONGLONG pos = 0;
        // From position 3, a move by -4 would end at -1. The following lines check that the
        // refused seek left the position at 3.
        EXPECT_EQ(s->Seek(-4, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION); // before the start
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
        EXPECT_EQ(pos, 3u);
        // Two past the end of 3 bytes is position 5, so the one-byte write that follows makes the
        // stream 6 bytes long.
        ASSERT_EQ(s->Seek(2, STREAM_SEEK_END, &pos), S_OK);
        ASSERT_EQ(s->Write("d", 1, &n), S_OK); // past the end: the gap reads as zeros
        char buf[8] = {};
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
        ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
        EXPECT_EQ(std::string(buf, n), std::string("abc\0\0d", 6));
        ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK); // at the end: no bytes, no error
        EXPECT_EQ(n, 0u);
        ASSERT_EQ(s->SetSize(2), S_OK);
        EXPECT_EQ(GetStreamSize(s.get()), 2u);
        EXPECT_EQ(s->Commit(0), S_OK);
    }
    IStreamPtr missing;
    EXPECT_EQ(FileStream::Open((qc::test::TestRoot() / "missing").string(), false, &missing),
              STG_E_FILENOTFOUND);
    IStreamPtr readOnly;
    qc::test::WriteFileBytes(qc::test::TestRoot() / "r.bin", "r");
    // Opened with false as the second argument, the file can be read, but a write is refused.
    ASSERT_EQ(FileStream::Open((qc::test::TestRoot() / "r.bin").string(), false, &readOnly), S_OK);
    EXPECT_EQ(readOnly->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
}
