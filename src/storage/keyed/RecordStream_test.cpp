/*
 * Runs the record functions on a real stream in a fresh compound file and checks both raw bytes
 * and values read back. Record builds the expected or deliberately damaged bytes without
 * WriteRecord, SetBytes plants them in the stream and Bytes returns all it holds. Each test that
 * touches the stream makes its own Index, which has to describe the stream as it stands, so
 * planted bytes are followed by BuildIndex.
 */
#include "storage/keyed/RecordStream.h"

#include <cstring>

#include "TestEnvironment.h"
#include "storage/keyed/StorageWriter.h"

namespace record_stream {
namespace {

// A section stream inside a fresh compound file.
class RecordStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = CStorageWriter::CreateFileStorage((qc::test::TestRoot() / "r.vproj").string(),
                                                   false, true);
        m_holder = m_root.CreateStream("section");
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so s is not used
        // while null.
        ASSERT_FALSE(m_holder.IsFailed());
        s = m_holder.GetStream();
    }
    std::string Bytes() {
        std::string out(m_holder.GetHeldStreamSize(), '\0');
        EXPECT_EQ(m_holder.ReadHeldStreamBytes(out.data(), out.size()), S_OK);
        return out;
    }
    // The stream is emptied first so that no tail of a longer earlier case remains, and the seek
    // is needed because earlier calls on s moved its position. The caller's Index is not touched.
    void SetBytes(const std::string& bytes) {
        ASSERT_EQ(m_holder.SetHeldStreamSize(0), S_OK);
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
        ASSERT_EQ(s->Write(bytes.data(), ULONG(bytes.size()), nullptr), S_OK);
    }
    bool PutInt(Index& index, std::u16string_view name, std::int32_t v) {
        return WriteRecord(s, index, name, kInt, &v, 4);
    }
    bool PutString(Index& index, std::u16string_view name, std::u16string_view v) {
        return WriteRecord(s, index, name, kString, v.data(), v.size() * 2);
    }

    CStorageWriter m_root;
    CStorageStream m_holder;
    IStream* s = nullptr;
};

// The size is taken as given rather than computed, so a test can state a wrong one. Copying size
// and type from memory assumes a little-endian host.
std::string Record(std::uint32_t size, WORD type, std::u16string_view name,
                   const std::string& value) {
    std::string r(7, '\0');
    std::memcpy(r.data(), &size, 4);
    std::memcpy(r.data() + 4, &type, 2);
    r[6] = char(name.size());
    for (char16_t c : name)
        r += std::string{char(c & 0xFF), char(c >> 8)};
    return r + value;
}

TEST(RecordStreamName, BaseTwentyFourOfBothHalves) {
    EXPECT_EQ(StreamName(*GuidFromString("{BB419701-82F8-419C-BD16-C3873FD951E0}")),
              "59amn41b15d401iaea332g7m5i2d");
    EXPECT_EQ(StreamName(*GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}")),
              "5g0db4m29222bibhlbl56db5l0hc");
    EXPECT_EQ(StreamName(GUID_NULL), "00");
    EXPECT_EQ(HashName(u""), 0xcbf29ce484222325ull);
    EXPECT_EQ(HashName(u"a"), 0xaf63dc4c8601ec8cull);
    // U+0161 has the low byte 0x61, the same as a, so a hash that dropped the high byte would make
    // these two equal.
    EXPECT_NE(HashName(u"\u0161"), HashName(u"a")); // units enter whole, not byte by byte
}

TEST_F(RecordStreamTest, RecordLayoutIsExact) {
    Index index;
    ASSERT_TRUE(PutInt(index, u"IsComplete", 1));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(Bytes(), Record(31, 3, u"IsComplete", std::string("\x01\0\0\0", 4)));
    EXPECT_EQ(index.endOffset, 31u);
}

TEST_F(RecordStreamTest, SameSizeOverwritesOtherSizesAppendAndTheLastRecordWins) {
    Index index;
    ASSERT_TRUE(PutString(index, u"Name", u"ab"));
    ASSERT_TRUE(PutString(index, u"Name", u"cd"));
    // A record of 7 + 2 * 4 + 4 = 19 bytes, the same size as the first, so just one is left. The
    // next text, "abc", makes 21 bytes, is appended at 19 and ends at 40.
    EXPECT_EQ(Bytes(), Record(19, kString, u"Name", std::string("c\0d\0", 4)));
    ASSERT_TRUE(PutString(index, u"Name", u"abc"));
    EXPECT_EQ(Bytes().size(), 19u + 21u);
    std::u16string text;
    EXPECT_TRUE(ReadString(s, index, u"Name", &text));
    EXPECT_EQ(text, u"abc");
    Index rebuilt;
    ASSERT_TRUE(BuildIndex(s, rebuilt));
    EXPECT_EQ(rebuilt.endOffset, 40u);
    EXPECT_TRUE(ReadString(s, rebuilt, u"Name", &text));
    EXPECT_EQ(text, u"abc");
}

TEST_F(RecordStreamTest, NameLengthLimits) {
    Index index;
    const std::u16string n255(255, u'x'), n256(256, u'x');
    // The one-byte length field holds at most 255; 256 would be stored as 0. Both refusals come
    // before any byte is written.
    EXPECT_FALSE(PutInt(index, n256, 1));
    EXPECT_FALSE(PutInt(index, u"", 1));
    EXPECT_EQ(Bytes().size(), 0u);
    ASSERT_TRUE(PutInt(index, n255, 7));
    const std::string bytes = Bytes();
    ASSERT_EQ(bytes.size(), 7u + 510u + 4u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0xFFu);
    std::int32_t v = 0;
    EXPECT_TRUE(ReadScalar(s, index, n255, &v, 4));
    EXPECT_EQ(v, 7);
}

TEST_F(RecordStreamTest, IndexSkipsTypeZeroAndStopsAtCutOrCorruptRecords) {
    // A and B take 7 + 2 + 4 = 13 bytes each, so a damaged tail leaves the end at 26 and a whole
    // third record moves it to 39. B counts toward the end though it is not indexed.
    const std::string a = Record(13, kInt, u"A", std::string("\x05\0\0\0", 4));
    const std::string skipped = Record(13, 0, u"B", std::string("\x06\0\0\0", 4));
    struct Case {
        const char* what;
        std::string tail;
        std::size_t end; // expected end offset
    };
    // Size 8 is too small for CC, which needs 7 + 2 * 2 = 11 before its value. Size 0, if
    // accepted, would keep the walk on the same record forever.
    const std::vector<Case> cases{
        {"cut header", std::string("\x20\0\0\0\x03", 5), 26},
        {"record size 0", Record(0, kInt, u"C", "xxxx"), 26},
        {"record size below header and name", Record(8, kInt, u"CC", "xxxx"), 26},
        {"record size beyond the stream", Record(0xFFFFFFF0u, kString, u"C", "xxxx"), 26},
        {"complete", Record(13, kInt, u"C", std::string("\x07\0\0\0", 4)), 39},
    };
    for (const Case& c : cases) {
        SetBytes(a + skipped + c.tail);
        Index index;
        EXPECT_TRUE(BuildIndex(s, index)) << c.what;
        EXPECT_EQ(index.endOffset, c.end) << c.what;
        EXPECT_EQ(index.offsets.count(u"B"), 0u) << c.what;
        EXPECT_EQ(index.offsets.count(u"C"), c.end == 39 ? 1u : 0u) << c.what;
        std::int32_t v = 0;
        EXPECT_TRUE(ReadScalar(s, index, u"A", &v, 4));
        EXPECT_EQ(v, 5);
        // The next append starts at the end offset, over the damaged piece.
        ASSERT_TRUE(PutInt(index, u"D", 9)) << c.what;
        EXPECT_EQ(index.offsets.at(u"D"), c.end) << c.what;
        EXPECT_TRUE(ReadScalar(s, index, u"D", &v, 4));
        EXPECT_EQ(v, 9);
    }
}

TEST_F(RecordStreamTest, ValuesAreReadAtTheWidthAsked) {
    Index index;
    const std::uint8_t byte = 0xAB;
    ASSERT_TRUE(WriteRecord(s, index, u"X", kByte, &byte, 1));
    // Starting from -1 shows that the upper three bytes are really cleared.
    std::int32_t asInt = -1;
    EXPECT_TRUE(ReadScalar(s, index, u"X", &asInt, 4));
    EXPECT_EQ(asInt, 0xAB);
    std::u16string text = u"unchanged";
    EXPECT_FALSE(ReadString(s, index, u"X", &text)); // odd size

    const double three[] = {1.5, 2.5};
    ASSERT_TRUE(
        WriteRecord(s, index, u"D", kDoubleArray, three, 12)); // 12 bytes: one and a half doubles
    // The three old elements show that the output is replaced by the one whole double, even though
    // the call returns false.
    std::vector<double> doubles{9, 9, 9};
    EXPECT_FALSE(ReadVectorOf(s, index, u"D", &doubles));
    EXPECT_EQ(doubles, std::vector<double>{1.5});

    const std::uint64_t wide = 0x1122334455667788ull;
    ASSERT_TRUE(WriteRecord(s, index, u"W", kUInt64, &wide, 8));
    std::uint32_t low = 0;
    EXPECT_TRUE(ReadScalar(s, index, u"W", &low, 4));
    // These are the first four of the eight stored bytes, the low half on a little-endian host.
    EXPECT_EQ(low, 0x55667788u);

    const std::int32_t four[] = {1, 2, 3, 4};
    ASSERT_TRUE(WriteRecord(s, index, u"Arr", kIntArray, four, 16));
    std::int32_t three_[3] = {7, 7, 7};
    EXPECT_FALSE(ReadFixed(s, index, u"Arr", three_, 12));
    EXPECT_EQ(three_[0], 7); // untouched when the stored size differs
    std::int32_t four_[4] = {};
    EXPECT_TRUE(ReadFixed(s, index, u"Arr", four_, 16));
    EXPECT_EQ(four_[3], 4);

    // Case-sensitive names.
    EXPECT_FALSE(ReadScalar(s, index, u"x", &asInt, 4));
    EXPECT_FALSE(ReadScalar(s, index, u"arr", &asInt, 4));
}

TEST_F(RecordStreamTest, HugeValueSizesAreCappedToTheStream) {
    // A record claiming 4 GB of string: the index stops before it, and a hand-made index entry
    // reads only what is there.
    SetBytes(Record(0xFFFFFFF0u, kString, u"S", std::string("a\0b\0", 4)));
    Index index;
    ASSERT_TRUE(BuildIndex(s, index));
    EXPECT_EQ(index.endOffset, 0u);
    // BuildIndex left the record out, so this entry is what lets Locate reach it. The value starts
    // at offset 9 of a 13-byte stream, so 4 bytes are available while the header claims 0xFFFFFFF0
    // - 9. They come back as the two units of "ab", and below as a 4-byte blob, each time with
    // false.
    index.offsets[u"S"] = 0;
    std::u16string text;
    EXPECT_FALSE(ReadString(s, index, u"S", &text));
    EXPECT_EQ(text, u"ab");
    std::vector<std::uint8_t> blob;
    EXPECT_FALSE(ReadVectorOf(s, index, u"S", &blob));
    EXPECT_EQ(blob.size(), 4u);
}

} // namespace
} // namespace record_stream
