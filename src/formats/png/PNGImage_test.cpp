/*
 * Tests the PNG layer and its stream adapter entirely on memory streams. The PNG tests encode a
 * small pattern, look at fixed byte offsets and chunks of the file, then decode it again and
 * compare pixels; damaged and hand-made files cover the decoder's result codes. Log output counts
 * as behaviour too: a scope object swaps the program's log sink for a capturing one and puts the
 * old one back. The adapter tests run one sequence of calls on a single stream, so each
 * expectation depends on the position left by the call before it.
 */
#include "formats/png/PNGImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/streams/MemoryStream.h"
#include "formats/png/CxIStreamFile.h"
#include "formats/png/PngTestSupport.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"
#include "storage/keyed/Storage.h"

namespace {

using namespace qc::png;
using namespace qc::png::test;

// Keeps each message as "level function: text", for example "3 PNGImage::CheckPNGHeader: ...", so
// that a test can compare whole lines. The lock covers writers only; tests read the lines once the
// call under test has returned.
class CapturedLog : public qc::log::ISink {
public:
    void Write(qc::log::Level level, const char*, int, std::string_view function,
               std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.push_back(std::to_string(int(level)) + " " + std::string(function) + ": " +
                        std::string(message));
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The old sink is fetched before the new one is installed and goes back in the destructor, so a
// test that leaves early through an ASSERT restores it as well. Scopes may nest, because each
// restores what it found.
struct LogScope {
    LogScope() : previous(qc::log::GetSink()), sink(std::make_shared<CapturedLog>()) {
        qc::log::SetSink(sink);
    }
    ~LogScope() { qc::log::SetSink(previous); }
    std::shared_ptr<qc::log::ISink> previous;
    std::shared_ptr<CapturedLog> sink;
};

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// Uses EXPECT because ASSERT cannot leave a function that returns a value; after a failure the
// caller gets whatever bytes were written.
std::string Encode(const std::uint8_t* top, int w, int h, int stride, bool opaque) {
    auto stream = MemoryStream::Create();
    EXPECT_TRUE(PNGImage::SavePNGToStream(stream.get(), top, w, h, stride, opaque));
    return stream->Data();
}

TEST(PNGImage, SignatureCheck) {
    // Eight signature bytes alone are not enough, a ninth makes the check succeed. Three bytes of
    // "GIF" are too short to be compared and log nothing, while the 26 bytes of the longer GIF
    // text log two lines.
    const struct {
        const char* what;
        std::string bytes;
        bool png;
        std::size_t logLines;
    } cases[] = {
        {"signature alone", kSignature, false, 0},
        {"signature and one byte", kSignature + "x", true, 0},
        {"short", "GIF", false, 0},
        {"gif", "GIF89a and some more bytes", false, 2},
        {"empty", "", false, 0},
    };
    for (const auto& c : cases) {
        LogScope log;
        auto stream = MemoryStream::Create(c.bytes);
        // Starting at 99 shows that the size is written even when it is 0, as for the empty
        // stream.
        std::uint64_t size = 99;
        EXPECT_EQ(PNGImage::CheckPNGHeader(stream.get(), &size), c.png) << c.what;
        EXPECT_EQ(size, c.bytes.size()) << c.what;
        EXPECT_EQ(log.sink->lines.size(), c.logLines) << c.what;
        // This second check runs on a stream the first has already read from, so its result must
        // not depend on the position left behind. It comes after the line count, which therefore
        // covers one check only.
        CStorageStream held(stream, S_OK);
        EXPECT_EQ(PNGImage::CheckPNGHeader(held), c.png) << c.what;
    }
    LogScope log;
    auto gif = MemoryStream::Create(std::string("GIF89a and some more bytes"));
    EXPECT_FALSE(PNGImage::CheckPNGHeader(gif.get()));
    ASSERT_EQ(log.sink->lines.size(), 2u);
    // The message shows just the first four bytes of the wrong signature, and the 26 bytes of the
    // stream come out as 0 Mb.
    EXPECT_EQ(log.sink->lines[0], "3 PNGImage::CheckPNGHeader: Invalid PNG header - GIF8");
    EXPECT_EQ(log.sink->lines[1], "3 PNGImage::CheckPNGHeader: ThumbnailImage size = 0 Mb");
    EXPECT_FALSE(PNGImage::CheckPNGHeader(static_cast<IStream*>(nullptr)));
    CStorageStream none;
    EXPECT_FALSE(PNGImage::CheckPNGHeader(none));
}

TEST(PNGImage, EncodesHeaderChunksAndPixels) {
    const int w = 5, h = 4;
    const std::vector<std::uint8_t> pixels = Pattern(w, h);
    for (bool opaque : {true, false}) {
        const std::string png = Encode(pixels.data(), w, h, w * 4, opaque);
        // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13, CRC
        // 4. The data starts at 16, so after two 4-byte sizes the bit depth is at 24, the colour
        // type at 25 and the interlace method at 28.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), kSignature);
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], opaque ? 2 : 6) << "colour type";
        EXPECT_EQ(png[28], 0) << "not interlaced";
        std::string chunk;
        ASSERT_TRUE(FindChunk(png, "bKGD", chunk));
        // The explicit length is needed because the text starts with a zero byte. White is stored
        // as three 16-bit samples of 255, high byte first.
        EXPECT_EQ(chunk, std::string("\0\xff\0\xff\0\xff", 6));
        ASSERT_TRUE(FindChunk(png, "pHYs", chunk));
        // 0x0ec4 is 3780, given for x and y; the last byte 1 makes the unit a metre.
        EXPECT_EQ(chunk, std::string("\0\0\x0e\xc4\0\0\x0e\xc4\x01", 9));

        auto stream = MemoryStream::Create(png);
        CBufferedImage image;
        const std::uint16_t result = PNGImage::DecodePNGToImage(stream.get(), &image);
        EXPECT_EQ(result, 0x101);
        ASSERT_EQ(image.Width(), w);
        ASSERT_EQ(image.Height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* want = &pixels[(std::size_t(y) * w + x) * 4];
                // The row offset is computed as a signed value because the image's stride may be
                // negative.
                const std::uint8_t* got =
                    image.Pixels() + std::ptrdiff_t(y) * image.Stride() + x * 4;
                // Blue, green and red must survive unchanged in both rounds; alpha is compared
                // apart, since an opaque file has none and decodes to 255.
                EXPECT_EQ(std::memcmp(got, want, 3), 0) << x << "," << y;
                EXPECT_EQ(got[3], opaque ? 255 : want[3]);
            }
    }
}

TEST(PNGImage, BottomUpRowsComeOutUpright) {
    const int w = 3, h = 4;
    const std::vector<std::uint8_t> upright = Pattern(w, h);
    // Stored last row first; the writer gets the top row and a negative stride.
    std::vector<std::uint8_t> bottomUp(upright.size());
    // Row y goes to slot h - 1 - y. With 12 bytes per row, row 0 lands at byte 36 and row 3 at
    // byte 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(&bottomUp[std::size_t(h - 1 - y) * w * 4], &upright[std::size_t(y) * w * 4],
                    w * 4);
    // The pointer is to the top row at byte 36, and a stride of -12 walks back to byte 0.
    const std::string fromBottomUp =
        Encode(&bottomUp[std::size_t(h - 1) * w * 4], w, h, -w * 4, false);
    EXPECT_EQ(fromBottomUp, Encode(upright.data(), w, h, w * 4, false));

    // The canvas image's own stride is passed along (its DIB is bottom-up).
    CBufferedImage image;
    ASSERT_TRUE(image.CreateDIB(w, h, 32));
    // With a negative stride the loop below fills the top row at GetBits() and each further row at
    // a lower address.
    ASSERT_LT(image.Stride(), 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.GetBits() + std::ptrdiff_t(y) * image.Stride(),
                    &upright[std::size_t(y) * w * 4], w * 4);
    // The file compared with was encoded with opaque false, so the image needs the same setting
    // for the bytes to match.
    image.SetOpaque(false);
    auto stream = MemoryStream::Create();
    EXPECT_TRUE(PNGImage::SaveImageToPNGStream(stream.get(), image));
    EXPECT_EQ(stream->Data(), fromBottomUp);
    EXPECT_FALSE(PNGImage::SaveImageToPNGStream(nullptr, image));
}

TEST(PNGImage, SavingRewindsAndRefusesNothingToWrite) {
    const std::vector<std::uint8_t> pixels = Pattern(2, 2);
    auto stream = MemoryStream::Create(std::string(100, 'x'));
    // The position in the middle shows the rewind: without it the signature would start at byte
    // 50.
    ASSERT_EQ(stream->Seek(50, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_TRUE(PNGImage::SavePNGToStream(stream.get(), pixels.data(), 2, 2, 8, true));
    EXPECT_EQ(stream->Data().substr(0, 8), kSignature);
    // EncodePNG itself writes where the stream stands.
    auto appended = MemoryStream::Create(std::string("abc"));
    ASSERT_EQ(appended->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_TRUE(PNGImage::EncodePNG(appended.get(), pixels.data(), 2, 2, 8, true));
    EXPECT_EQ(appended->Data().substr(0, 11), "abc" + kSignature);

    // A missing stream, missing pixels and a zero width are each refused with false.
    EXPECT_FALSE(PNGImage::SavePNGToStream(nullptr, pixels.data(), 2, 2, 8, true));
    EXPECT_FALSE(PNGImage::SavePNGToStream(stream.get(), nullptr, 2, 2, 8, true));
    EXPECT_FALSE(PNGImage::SavePNGToStream(stream.get(), pixels.data(), 0, 2, 8, true));
    EXPECT_FALSE(PNGImage::SavePNGToFile("/tmp/never-written.png", nullptr, false));
    EXPECT_FALSE(PNGImage::SavePNGToFile("/nonexistent-folder/x.png", nullptr, false));
}

TEST(PNGImage, DecodingBadInput) {
    const std::vector<std::uint8_t> pixels = Pattern(4, 4);
    const std::string good = Encode(pixels.data(), 4, 4, 16, false);
    std::string badCrc = good;
    // The CRC follows 8 signature, 4 length, 4 type and 13 data bytes, so it starts at 29. An XOR
    // with a value other than zero is sure to change the byte.
    badCrc[29] ^= 0x55; // IHDR's CRC
    std::string huge;
    {
        // One filter byte and one pixel stand for an image that would need 60000 × 60000 × 4
        // bytes, 14.4 GB, so decoding has to give up.
        std::string row(1 + 4, '\0');
        huge = MakePng(60000, 60000, 0, row);
    }
    // 2 × 2 Adam7: pass 1 holds (0, 0), pass 6 (1, 0), pass 7 the second row.
    const std::string interlacedRaw = std::string("\0", 1) + "\x10\x20\x30\xff" +
                                      std::string("\0", 1) + "\x40\x50\x60\x80" +
                                      std::string("\0", 1) + "\x70\x80\x90\xff\xa0\xb0\xc0\x40";
    // Each filter byte is built with a length of 1, because a plain literal would end at the zero
    // and lose it.
    const std::string interlaced = MakePng(2, 2, 1, interlacedRaw);

    // 0x000 is for data that carries the signature but cannot be decoded. Input that fails the
    // header check gives 0x100: nothing was filled, yet decoding did not fail.
    const struct {
        const char* what;
        std::string bytes;
        std::uint16_t result;
        const char* logged;
    } cases[] = {
        {"good", good, 0x101, nullptr},
        {"truncated", good.substr(0, good.size() / 2), 0x000, "Can't decode image"},
        {"bad CRC", badCrc, 0x000, "Can't decode image"},
        {"60000 x 60000", huge, 0x000, "Can't decode image"},
        {"interlaced", interlaced, 0x101, nullptr},
        {"not PNG", "GIF89a and then some", 0x100, "Invalid PNG header - GIF8"},
        {"signature only", kSignature, 0x100, nullptr},
    };
    for (const auto& c : cases) {
        LogScope log;
        auto stream = MemoryStream::Create(c.bytes);
        CBufferedImage image;
        EXPECT_EQ(PNGImage::DecodePNGToImage(stream.get(), &image), c.result) << c.what;
        // The image has pixels exactly when the low byte says so, so a failed decode leaves none
        // behind.
        EXPECT_EQ(image.Pixels() != nullptr, (c.result & 1) != 0) << c.what;
        if (c.logged) {
            bool found = false;
            for (const std::string& line : log.sink->lines)
                found = found || line.find(c.logged) != std::string::npos;
            EXPECT_TRUE(found) << c.what;
        }
    }
    auto stream = MemoryStream::Create(interlaced);
    CBufferedImage image;
    ASSERT_EQ(PNGImage::DecodePNGToImage(stream.get(), &image), 0x101);
    // Row 1, pixel 1 was given as R, G, B, A = a0, b0, c0, 40 in pass 7. In B, G, R, A memory blue
    // c0 comes first, red a0 third and alpha 40 last.
    const std::uint8_t* row1 = image.Pixels() + image.Stride();
    EXPECT_EQ(row1[4 + 0], 0xc0);
    EXPECT_EQ(row1[4 + 2], 0xa0);
    EXPECT_EQ(row1[4 + 3], 0x40);

    // An image that already holds pixels is left alone, without a decode error.
    auto again = MemoryStream::Create(good);
    CBufferedImage full;
    ASSERT_TRUE(full.Create(2, 2, 32, true));
    EXPECT_EQ(PNGImage::DecodePNGToImage(again.get(), &full), 0x100);
    EXPECT_EQ(full.Width(), 2);
    // A missing stream or image also counts as nothing done, not as a decoding failure.
    EXPECT_EQ(PNGImage::DecodePNGToImage(nullptr, &full), 0x100);
    EXPECT_EQ(PNGImage::DecodePNGToImage(again.get(), nullptr), 0x100);
}

// ---- the stream adapter

TEST(CxIStreamFile, ReadWriteSeekAndSize) {
    auto stream = MemoryStream::Create(std::string("0123456789"));
    // The stream is left at 7 on purpose, to show that the adapter's constructor goes back to the
    // start.
    ASSERT_EQ(stream->Seek(7, STREAM_SEEK_SET, nullptr), S_OK);
    CxIStreamFile file(stream);
    EXPECT_EQ(file.Tell(), 0) << "rewound";
    std::uint8_t buffer[16] = {};
    // 12 bytes are asked for and 10 are there; the result counts whole elements, 10 / 4 = 2. The
    // short read also sets the end-of-file state.
    EXPECT_EQ(file.Read(buffer, 4, 3), 2u) << "10 bytes left, elements of 4";
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Read(buffer, 0, 3), 0u);
    EXPECT_EQ(file.Read(nullptr, 1, 3), 0u);
    // A byte count beyond 32 bits is refused before the stream is asked.
    EXPECT_EQ(file.Read(buffer, 0x10000, 0x10000), 0u);
    // 0x10000 × 0x10000 is 2^32, which would wrap to 0 in a 32-bit count.
    EXPECT_EQ(file.Error(), E_INVALIDARG);

    // Origin 2 counts from the end, 10 - 3 = 7, and origin 1 from the current position, so the
    // next step lands on 8.
    EXPECT_TRUE(file.Seek(-3, 2));
    EXPECT_EQ(file.Tell(), 7);
    EXPECT_TRUE(file.Seek(1, 1));
    EXPECT_EQ(file.GetC(), '8');
    EXPECT_TRUE(file.Seek(2, 99)) << "any other origin is the start";
    EXPECT_EQ(file.GetC(), '2');
    // The position is 3 after reading '2', and the refused seek leaves it there: the 'x' below
    // replaces the character at index 3.
    EXPECT_FALSE(file.Seek(-100, 1));
    EXPECT_TRUE(FAILED(file.Error()));
    EXPECT_TRUE(file.PutC('x'));
    EXPECT_EQ(stream->Data(), "012x456789");
    EXPECT_EQ(file.Write("ab", 1, 2), 2u);
    // The two bytes overwrite indexes 4 and 5, so the size stays 10.
    EXPECT_EQ(file.Size(), 10);
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    // After Close the adapter acts as if it had no stream: calls return -1 or false and the error
    // is E_POINTER.
    EXPECT_EQ(file.GetC(), -1);
    EXPECT_EQ(file.Error(), E_POINTER);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Size(), -1);
    EXPECT_FALSE(file.Eof());

    CxIStreamFile none(nullptr);
    EXPECT_EQ(none.Error(), E_POINTER);
}

TEST(CxIStreamFile, LinesAndScannedValues) {
    auto lines = MemoryStream::Create(std::string("ab\ncd"));
    CxIStreamFile file(lines);
    char buffer[8] = {'z', 'z', 0};
    // The length includes the closing zero, so 1 leaves no room for a character and 2, further
    // down, returns a single one.
    EXPECT_EQ(file.GetS(buffer, 1), nullptr);
    EXPECT_EQ(file.Tell(), 0) << "length 1 reads nothing";
    EXPECT_EQ(file.GetS(buffer, 0), nullptr);
    EXPECT_EQ(file.GetS(nullptr, 5), nullptr);
    ASSERT_EQ(file.GetS(buffer, 5), buffer);
    EXPECT_STREQ(buffer, "ab\n");
    ASSERT_EQ(file.GetS(buffer, 2), buffer);
    EXPECT_STREQ(buffer, "c");
    // The end of the data ends a line as well; only a call that finds no character at all returns
    // null.
    ASSERT_EQ(file.GetS(buffer, 8), buffer);
    EXPECT_STREQ(buffer, "d");
    EXPECT_EQ(file.GetS(buffer, 8), nullptr) << "nothing left";

    auto numbers = MemoryStream::Create(std::string("  42 word -7 3.5  x"));
    CxIStreamFile scan(numbers);
    std::int32_t value = 0;
    ASSERT_TRUE(scan.Scanf("%d", &value, sizeof value));
    EXPECT_EQ(value, 42);
    // Two spaces, "42" and the space that ended the token make 5, so a scan uses up the one
    // character after its token.
    EXPECT_EQ(scan.Tell(), 5) << "just after the space behind the digits";
    char word[5] = {};
    EXPECT_FALSE(scan.Scanf("%s", word, 4)) << "'word' and its zero need 5 bytes";
    EXPECT_EQ(scan.Error(), E_INVALIDARG);
    // The failed scan may have moved the stream, so the test goes back to the start of "word".
    ASSERT_TRUE(scan.Seek(5, 0));
    ASSERT_TRUE(scan.Scanf("%s", word, sizeof word));
    EXPECT_STREQ(word, "word");
    std::int32_t negative = 0;
    ASSERT_TRUE(scan.Scanf("%d", &negative, sizeof negative));
    EXPECT_EQ(negative, -7);
    float f = 0;
    ASSERT_TRUE(scan.Scanf("%g", &f, sizeof f));
    EXPECT_FLOAT_EQ(f, 3.5f);
    char c = 0;
    // Two spaces follow "3.5". The %g scan took the first as its end mark, so %c gets the second.
    ASSERT_TRUE(scan.Scanf("%c", &c, 1));
    EXPECT_EQ(c, ' ') << "%c alone skips no white space";
    std::uint32_t u = 0;
    EXPECT_FALSE(scan.Scanf("%u", &u, sizeof u)) << "x is no number";
    EXPECT_FALSE(scan.Scanf("%d", &value, sizeof value)) << "end of the stream";
    EXPECT_FALSE(scan.Scanf("%c", &c, 1));

    auto other = MemoryStream::Create(std::string("12"));
    CxIStreamFile odd(other);
    // An unknown format gives E_NOTIMPL, a missing format or target E_INVALIDARG.
    EXPECT_FALSE(odd.Scanf("%x", &value, sizeof value));
    EXPECT_EQ(odd.Error(), E_NOTIMPL);
    EXPECT_FALSE(odd.Scanf(nullptr, &value, sizeof value));
    EXPECT_EQ(odd.Error(), E_INVALIDARG);
    EXPECT_FALSE(odd.Scanf("%d", nullptr, 4));

    // A token stops at 4096 characters.
    auto longToken = MemoryStream::Create(std::string(5000, 'a'));
    CxIStreamFile tokens(longToken);
    // 6000 bytes are more than the token needs, so the stop at 4096 comes from the token limit and
    // not from the buffer.
    std::vector<char> big(6000);
    ASSERT_TRUE(tokens.Scanf("%s", big.data(), big.size()));
    EXPECT_EQ(std::strlen(big.data()), CxIStreamFile::kMaxToken);
}

} // namespace
