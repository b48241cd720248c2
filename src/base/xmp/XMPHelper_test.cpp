/*
 * Checks the packet writer, the reader and their text and number helpers against fixed expected
 * values. The helper tests call plain functions and need no toolkit, while the tests on the
 * fixture run with the toolkit initialised around them. Writer tests search the serialised text
 * for exact attributes and often parse it again, so both directions are held to the same record.
 * Reader tests build small packets by hand around one rdf:Description, to reach forms and faults
 * that the writer does not produce. The last tests cover packets past the bounds, numbers past
 * their field's range and packets that must leave the default record.
 */
#include "base/xmp/XMPHelper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <clocale>

#include "base/thumbnail/ThumbnailImage.h"

namespace qc::xmp {
namespace {

// The toolkit is global state, so it is started and ended around each test instead of once for the
// whole run. A test may therefore end it early without affecting the next one.
class XmpTest : public ::testing::Test {
protected:
    // ASSERT stops here when the start-up fails, so the test body does not run and report
    // misleading empty packets.
    void SetUp() override { ASSERT_TRUE(InitXmpToolkit()); }
    void TearDown() override { TerminateXmpToolkit(); }
};

// A plain substring search, so the expected texts depend on the serialiser writing simple
// properties as attributes in double quotes. Including the closing quote in the text keeps a value
// from matching as the start of a longer one.
bool Has(const std::string& packet, const std::string& text) {
    return packet.find(text) != std::string::npos;
}

// A packet around one rdf:Description body.
std::string Packet(const std::string& attributes, const std::string& body = "") {
    // The attributes land inside the start tag, so they must be complete name='value' pairs, and
    // the body becomes the child elements. A test that uses a prefix not declared here has to add
    // its declaration, since an undeclared prefix is a namespace error and would fail the packet
    // for the wrong reason.
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
           "xmlns:dc='http://purl.org/dc/elements/1.1/' "
           "xmlns:xmpDM='http://ns.adobe.com/xmp/1.0/DynamicMedia/' "
           "xmlns:stDim='http://ns.adobe.com/xap/1.0/sType/Dimensions#' "
           "xmlns:quillcut='http://ns.tolvane.com/quillcut/1.0/' " +
           attributes + ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Builds an array property; kind is the RDF container, "Bag" for unordered and "Seq" for ordered
// items. The items are inserted unescaped, so they must not contain markup characters.
std::string Bag(const char* name, std::initializer_list<const char*> items,
                const char* kind = "Bag") {
    std::string s = std::string("<") + name + "><rdf:" + kind + ">";
    for (const char* i : items)
        s += std::string("<rdf:li>") + i + "</rdf:li>";
    return s + "</rdf:" + kind + "></" + name + ">";
}

TEST(XmpHelpers, ListOperations) {
    // Splitting drops empty pieces but keeps the spaces: the two commas at the end add nothing,
    // while " A " stays padded. Trimming and removing duplicates are separate steps, and trimming
    // has to come first for " A " and "A" to count as equal.
    std::vector<std::string> pieces = SplitAtAny(" A ;B, A ,,", ",;");
    EXPECT_EQ(pieces, (std::vector<std::string>{" A ", "B", " A "}));
    EXPECT_TRUE(SplitAtAny(",;;,", ",;").empty());
    EXPECT_EQ(TrimAsciiSpace("\t\v a b \r\n\f"), "a b");
    std::vector<std::string> list = {"a", "b", "a", "c", "b"};
    // The first occurrence stays in its place, so the order of the list is the order in which the
    // values first appeared.
    RemoveLaterDuplicates(list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Gcd64(0, 7), 7);
    EXPECT_EQ(Gcd64(-12, 18), 6);
    // Two zeros give 0, not 1, so a caller that divides by the result must handle that case first.
    EXPECT_EQ(Gcd64(0, 0), 0);
    // The magnitude of INT64_MIN does not fit in a signed 64-bit integer, so simply negating it
    // would overflow. This row holds the function to the correct answer there.
    EXPECT_EQ(Gcd64(INT64_MIN, 2), 2);
}

TEST(XmpHelpers, FormatDecimal) {
    struct Case {
        double v;
        int n;
        bool trim;
        const char* text;
    };
    // Trimming applies to the fraction alone: 29.97002997 becomes "29.970" and then "29.97", 30
    // becomes "30.000" and then "30", but "100" with no decimals has no point and must keep its
    // zeros. In exponent form the digits before the "e" are trimmed and the exponent stays, so
    // 1e20 goes from "1.00e+20" to "1e+20".
    const Case cases[] = {
        {29.97002997, 3, true, "29.97"}, {30.0, 3, true, "30"},   {23.976023976, 3, true, "23.976"},
        {25.0, 3, false, "25.000"},      {0.5, -1, false, "0.5"}, {1e20, 2, true, "1e+20"},
        {1.5e-7, 3, true, "1.5e-07"},    {100.0, 0, true, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimal(c.v, c.n, c.trim), c.text) << c.v;
}

TEST(XmpHelpers, RationalApprox) {
    EXPECT_EQ(RationalApprox(1.0925, 100000), (std::pair<std::int64_t, std::int64_t>{437, 400}));
    // The input is a little below 4/3, yet the next term of the continued fraction is so large
    // that its denominator passes 100000, so the expansion stops at 4/3.
    EXPECT_EQ(RationalApprox(1.333333333333, 100000),
              (std::pair<std::int64_t, std::int64_t>{4, 3}));
    EXPECT_EQ(RationalApprox(2.0, 100000), (std::pair<std::int64_t, std::int64_t>{2, 1}));
    // The fractions for pi run 3/1, 22/7, 333/106. As 106 is above the limit of 100, the last one
    // that fits is returned.
    EXPECT_EQ(RationalApprox(3.14159265358979, 100),
              (std::pair<std::int64_t, std::int64_t>{22, 7}));
    // The value is far past 64 bits, so the whole part cannot be converted as it is. A denominator
    // of 1 shows that the expansion ended at once.
    auto huge = RationalApprox(1e300, 100000); // no overflow
    EXPECT_EQ(huge.second, 1);
}

TEST(XmpHelpers, Base64RoundTrip) {
    EXPECT_EQ(EncodeToBase64(""), "");
    EXPECT_EQ(EncodeToBase64("f"), "Zg==");
    EXPECT_EQ(EncodeToBase64("fo"), "Zm8=");
    EXPECT_EQ(EncodeToBase64("foobar"), "Zm9vYmFy");
    std::string all;
    // Uses every byte value, including zero and those above 127, so that neither a C-string length
    // nor a signed char can corrupt the data unnoticed.
    for (int i = 0; i < 256; ++i)
        all += char(i);
    std::string back;
    ASSERT_TRUE(DecodeFromBase64(EncodeToBase64(all), back));
    EXPECT_EQ(back, all);
    EXPECT_FALSE(DecodeFromBase64("Zm9v!", back));
    // The length is a correct multiple of four, so this must be refused because a data character
    // follows the padding.
    EXPECT_FALSE(DecodeFromBase64("Zg=a", back));
}

TEST_F(XmpTest, WithoutTheToolkitNothingIsMadeOrRead) {
    // Undoes SetUp for this test. TearDown calls it again afterwards, so ending a toolkit that has
    // already ended must be harmless.
    TerminateXmpToolkit();
    // All three setters count into one number, so calls staying at 0 proves that no property of
    // any kind was set on the output.
    struct Output : IOutputTags {
        int calls = 0;
        HRESULT SetStringProperty(const std::string&, int, const std::string&) override {
            return ++calls, S_OK;
        }
        HRESULT SetIntProperty(const std::string&, int, std::int64_t) override {
            return ++calls, S_OK;
        }
        HRESULT SetStreamProperty(const std::string&, int, std::int64_t,
                                  const IStreamPtr&) override {
            return ++calls, S_OK;
        }
    } output;
    ProjectMetaTags tags(true);
    EXPECT_EQ(CXMPHelper::CreateXMP(tags, nullptr, 0), "");
    EmbedResult r = EmbedXmpInOutput(tags, nullptr, 0, &output);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.packet, "");
    EXPECT_EQ(output.calls, 0);
    // The packet itself is well formed and carries a creator tool, so the default encoder coming
    // back shows that it was not read.
    ProjectMetaTags read = CXMPHelper::ParseXMPFromString(Packet("xmp:CreatorTool='x'"));
    EXPECT_EQ(read.encoder, ProjectMetaTags().encoder);
}

TEST_F(XmpTest, EmbedSetsThePacketAsUtf8) {
    struct Output : IOutputTags {
        std::string name, value;
        HRESULT SetStringProperty(const std::string& n, int, const std::string& v) override {
            name = n;
            value = v;
            return S_OK;
        }
        HRESULT SetIntProperty(const std::string&, int, std::int64_t) override { return S_OK; }
        HRESULT SetStreamProperty(const std::string&, int, std::int64_t,
                                  const IStreamPtr&) override {
            return S_OK;
        }
    } output;
    ProjectMetaTags tags;
    tags.title = "Ünïcødé ✓";
    // A null output is an accepted argument and is reported as not written.
    EXPECT_FALSE(EmbedXmpInOutput(tags, nullptr, 0, nullptr).written);
    EmbedResult r = EmbedXmpInOutput(tags, nullptr, 0, &output);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(output.name, "XMP");
    EXPECT_EQ(output.value, r.packet);
    EXPECT_TRUE(Has(r.packet, "Ünïcødé ✓"));
}

TEST_F(XmpTest, WriterProperties) {
    ProjectMetaTags tags(true);
    tags.identifiers = " A ;B, A ,,";
    tags.keywords = "a, b, a";
    tags.filePath = "C:\\v\\clip.final.mp4";
    tags.copyright = "(c) me";
    std::string p = CXMPHelper::CreateXMP(tags, nullptr, 0);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Has(p, "quillcut:appId=\"uuid:"));
    EXPECT_TRUE(Has(p, "xmp:CreatorTool=\"Quillcut v1.0.0.1\""));
    EXPECT_TRUE(Has(p, "xmpDM:videoPixelAspectRatio=\"1/1\""));
    EXPECT_TRUE(Has(p, "stDim:w=\"640\""));
    EXPECT_TRUE(Has(p, "stDim:unit=\"pixel\""));
    EXPECT_TRUE(Has(p, "xmpDM:videoFrameRate=\"30\""));
    EXPECT_TRUE(Has(p, "xmpDM:audioSampleRate=\"44100\""));
    EXPECT_TRUE(Has(p, "xmpDM:audioChannelType=\"Stereo\""));
    EXPECT_TRUE(Has(p, "xmpDM:projectName=\"clip.final\""));
    EXPECT_TRUE(Has(p, "dc:source=\"file://C:\\v\\clip.final.mp4\""));
    EXPECT_TRUE(Has(p, "xmpRights:Marked=\"True\""));
    EXPECT_FALSE(Has(p, "xmpDM:Tracks"));
    ProjectMetaTags back = CXMPHelper::ParseXMPFromString(p);
    // The input " A ;B, A ,," is split, trimmed and freed of duplicates before writing, and the
    // reader joins the array with ", ". The text that comes back is therefore the normalised one,
    // not the one that was set.
    EXPECT_EQ(back.identifiers, "A, B");
    EXPECT_EQ(back.keywords, "a, b");
    EXPECT_EQ(back.copyright, "(c) me");
    EXPECT_EQ(back.width, 640);
    // The display aspect is derived from the frame size and the pixel aspect: 640 x 1 to 480 x 1
    // reduces to 4:3.
    EXPECT_EQ(back.aspectNumerator, 4);
    EXPECT_EQ(back.aspectDenominator, 3);
    EXPECT_EQ(back.frameRate, 30.0);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.sampleRate, 44100u);
    EXPECT_FALSE(back.creationTimeText.empty());
}

TEST_F(XmpTest, SourceIsAFileUriWithoutAHost) {
    // Relative paths are resolved against the working directory and "rel/.." is folded away. The
    // three slashes in the first case are the two of the scheme, an empty host and the leading
    // slash of the path.
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::string path, source;
    } cases[] = {
        {"/abs/out/bg.mp4", "file:///abs/out/bg.mp4"},
        {"rel/bg.mp4", "file://" + cwd + "/rel/bg.mp4"},
        {"./rel/../bg.mp4", "file://" + cwd + "/bg.mp4"},
    };
    for (const auto& c : cases) {
        ProjectMetaTags tags;
        tags.filePath = c.path;
        const std::string p = CXMPHelper::CreateXMP(tags, nullptr, 0);
        EXPECT_TRUE(Has(p, "dc:source=\"" + c.source + "\"")) << c.path << "\n" << p;
    }
}

TEST_F(XmpTest, PixelAspectRatioCases) {
    struct Case {
        std::int32_t w, h, a, b;
        const char* par;
        bool frameSize;
    };
    // The pixel aspect is (a x h) / (b x w), reduced. For 720 x 576 at 4:3 that is 2304/2160, and
    // dividing by 144 gives 16/15. A zero in the display aspect falls back to 1/1. With no frame
    // size both products are 0, which also gives 1/1, while a height of 0 alone gives 0/6480 and
    // so 0/1. The frame size is written when both sides are set.
    const Case cases[] = {
        {1920, 1080, 16, 9, "1/1", true}, {720, 576, 4, 3, "16/15", true},
        {720, 576, 0, 0, "1/1", true},    {720, 576, 4, 0, "1/1", true},
        {0, 0, 16, 9, "1/1", false}, // no frame size: nothing to reduce
        {720, 0, 16, 9, "0/1", false},
    };
    for (const auto& c : cases) {
        ProjectMetaTags tags;
        tags.width = c.w;
        tags.height = c.h;
        tags.aspectNumerator = c.a;
        tags.aspectDenominator = c.b;
        std::string p = CXMPHelper::CreateXMP(tags, nullptr, 0);
        EXPECT_TRUE(Has(p, std::string("xmpDM:videoPixelAspectRatio=\"") + c.par + "\""))
            << c.w << "x" << c.h;
        EXPECT_EQ(Has(p, "xmpDM:videoFrameSize"), c.frameSize);
    }
}

TEST_F(XmpTest, SingleIdentifierIsSimpleAndSeparatorsOnlyWriteNothing) {
    ProjectMetaTags tags;
    tags.identifiers = "ISRC X";
    std::string p = CXMPHelper::CreateXMP(tags, nullptr, 0);
    // A lone identifier is written as a simple value instead of an array with one item, and it
    // goes to both schemas.
    EXPECT_TRUE(Has(p, "dc:identifier=\"ISRC X\""));
    EXPECT_TRUE(Has(p, "xmp:Identifier=\"ISRC X\""));
    ProjectMetaTags back = CXMPHelper::ParseXMPFromString(p);
    // The "ISRC " label marks the identifier that also fills the isrc field, without the label.
    // The full text stays in the identifier list.
    EXPECT_EQ(back.isrc, "X");
    EXPECT_EQ(back.identifiers, "ISRC X");
    // Splitting leaves pieces made of a single space, which become empty once trimmed. They must
    // be dropped at that point, or an array of blank identifiers would be written.
    tags.identifiers = " , ;; ,";
    p = CXMPHelper::CreateXMP(tags, nullptr, 0);
    // Both spellings are searched because the two schemas differ in case: dc:identifier and
    // xmp:Identifier.
    EXPECT_FALSE(Has(p, "identifier"));
    EXPECT_FALSE(Has(p, "Identifier"));
}

TEST_F(XmpTest, MarkersWithAndWithoutColour) {
    ProjectMetaTags tags;
    tags.frameRate = 25;
    MediaMarker m[3];
    m[0].start = -1;
    m[0].end = 2;
    m[0].name = "first";
    m[0].hasColor = true;
    m[0].color = 0x0080FF; // red 255, green 128, blue 0
    m[1].start = 1.5;
    m[1].end = 4.25;
    m[1].name = "second";
    m[1].comment = "c & d";
    m[1].hasColor = true;
    m[1].color = 0x123456;
    m[2].start = 5;
    m[2].end = 4; // ends before it starts: no duration
    std::string p = CXMPHelper::CreateXMP(tags, m, 3);
    EXPECT_TRUE(Has(p, "xmpDM:trackName=\"Chapters\""));
    // Milliseconds, and a track rate that says so.
    EXPECT_TRUE(Has(p, "xmpDM:frameRate=\"f1000\""));
    // The negative start of the first marker is raised to 0, but its track duration is still
    // counted from -1, giving 2 - (-1) = 3 seconds. The program's own list counts from the raised
    // start and holds 2000.
    EXPECT_TRUE(Has(p, "xmpDM:startTime=\"0\""));
    EXPECT_TRUE(Has(p, "xmpDM:duration=\"3000\""));
    EXPECT_TRUE(Has(p, "quillcut:duration=\"2000\""));
    // The colour number keeps red in its lowest byte, while the text puts red first, so 0x0080FF
    // becomes "#FF8000".
    EXPECT_TRUE(Has(p, "quillcut:color=\"#FF8000\""));
    EXPECT_TRUE(Has(p, "quillcut:timeScale=\"1000000\""));
    EXPECT_FALSE(Has(p, "xmpDM:duration=\"-1000\""));

    // Every marker comes back, the coloured ones with their colours and own times.
    ProjectMetaTags back = CXMPHelper::ParseXMPFromString(p);
    ASSERT_EQ(back.markers.size(), 3u);
    EXPECT_EQ(back.markers[0].name, "first");
    EXPECT_EQ(back.markers[0].start, 0.0);
    // The track alone would end this marker at 0 + 3000 ms, so 2.0 shows that the times in the own
    // list take precedence over those in the track for a coloured marker.
    EXPECT_EQ(back.markers[0].end, 2.0);
    EXPECT_EQ(back.markers[0].color, 0x0080FFu);
    EXPECT_EQ(back.markers[1].start, 1.5);
    EXPECT_EQ(back.markers[1].end, 4.25);
    EXPECT_EQ(back.markers[1].comment, "c & d");
    EXPECT_TRUE(back.markers[1].hasColor);
    EXPECT_EQ(back.markers[2].start, 5.0);
    // The third marker was written without a duration, so it comes back ending where it starts and
    // not at the 4 it was given.
    EXPECT_EQ(back.markers[2].end, 5.0);
    EXPECT_FALSE(back.markers[2].hasColor);

    // Without colours: the chapter track only. Without a frame rate: no markers at all.
    m[0].hasColor = m[1].hasColor = false;
    p = CXMPHelper::CreateXMP(tags, m, 3);
    EXPECT_TRUE(Has(p, "xmpDM:Tracks"));
    EXPECT_FALSE(Has(p, "quillcut:timeScale"));
    EXPECT_FALSE(Has(p, "quillcut:Markers"));
    back = CXMPHelper::ParseXMPFromString(p);
    ASSERT_EQ(back.markers.size(), 3u);
    // With no own list left, these values come from the track alone: 1500 at "f1000" is 1.5, and
    // the duration of 2750 leads to 4.25.
    EXPECT_EQ(back.markers[1].name, "second");
    EXPECT_EQ(back.markers[1].start, 1.5);
    EXPECT_EQ(back.markers[1].end, 4.25);
    tags.frameRate = 0;
    p = CXMPHelper::CreateXMP(tags, m, 3);
    EXPECT_FALSE(Has(p, "xmpDM:Tracks"));
    EXPECT_FALSE(Has(p, "xmpDM:videoFrameRate"));
}

TEST_F(XmpTest, InvalidUtf8InTheRecordStillGivesAValidPacket) {
    ProjectMetaTags tags;
    // 0xC3 opens a two-byte sequence but a space follows, and 0xFF cannot occur in UTF-8 at all.
    // Each is replaced by U+FFFD and the space survives. The keyword below ends in the middle of a
    // three-byte sequence, so the cut at the end of a string is covered too.
    tags.title = "bad \xC3 text \xFF";
    tags.keywords = "k\xE2\x82";
    std::string p = CXMPHelper::CreateXMP(tags, nullptr, 0);
    ASSERT_FALSE(p.empty());
    ProjectMetaTags back = CXMPHelper::ParseXMPFromString(p);
    EXPECT_EQ(back.title, "bad \xEF\xBF\xBD text \xEF\xBF\xBD");
}

TEST_F(XmpTest, ThumbnailIsReencodedWhenLarge) {
    thumbnail::RgbImage img;
    img.width = 640;
    img.height = 360;
    img.pixels.assign(640 * 360 * 3, char(200));
    std::string png;
    ASSERT_TRUE(thumbnail::EncodePng(img, png));
    ProjectMetaTags tags;
    tags.includeThumbnail = true;
    tags.thumbnailWidth = 640;
    tags.thumbnailHeight = 360;
    tags.thumbnailTitle = "Cover";
    tags.thumbnailStream = thumbnail::CreateThumbnailStream(png);
    std::string p = CXMPHelper::CreateXMP(tags, nullptr, 0);
    // The 640 x 360 picture is scaled to 320 x 180, which keeps its 16:9 shape.
    EXPECT_TRUE(Has(p, "xmpGImg:width=\"320\""));
    EXPECT_TRUE(Has(p, "xmpGImg:height=\"180\""));
    EXPECT_TRUE(Has(p, "quillcut:title=\"Cover\""));
    size_t at = p.find("xmpGImg:image=\"");
    ASSERT_NE(at, std::string::npos);
    // 15 is the length of the searched text including its opening quote, so the position moves to
    // the first Base64 character. Base64 contains no quote, so the next one ends the value.
    at += 15;
    std::string bytes;
    ASSERT_TRUE(DecodeFromBase64(p.substr(at, p.find('"', at) - at), bytes));
    thumbnail::RgbImage decoded;
    ASSERT_TRUE(thumbnail::DecodeImage(bytes, decoded));
    // FF D8 opens a JPEG stream, which shows that the PNG input was converted and not just scaled.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(decoded.width, 320);

    // Bytes that do not decode were embedded as they were, labelled JPEG: they are left out,
    // large or small.
    tags.thumbnailStream = thumbnail::CreateThumbnailStream("not a picture");
    EXPECT_FALSE(Has(CXMPHelper::CreateXMP(tags, nullptr, 0), "xmp:Thumbnails"));
    // At 300 x 200 no scaling is called for, so this shows that the bytes are checked even when
    // their size would let them pass unchanged. The later small pictures rely on this size staying
    // set.
    tags.thumbnailWidth = 300;
    tags.thumbnailHeight = 200;
    EXPECT_FALSE(Has(CXMPHelper::CreateXMP(tags, nullptr, 0), "xmp:Thumbnails"));
    // A small JPEG goes in untouched; a small picture of another format becomes a JPEG.
    img.width = 300;
    img.height = 200;
    img.pixels.assign(300 * 200 * 3, char(30));
    std::string jpeg;
    ASSERT_TRUE(thumbnail::EncodeJpeg(img, 90, jpeg));
    tags.thumbnailStream = thumbnail::CreateThumbnailStream(jpeg);
    p = CXMPHelper::CreateXMP(tags, nullptr, 0);
    EXPECT_TRUE(Has(p, "xmpGImg:width=\"300\""));
    // The whole Base64 text is compared, because a second JPEG encoding would still decode and
    // show the right size but would have different bytes.
    EXPECT_TRUE(Has(p, "xmpGImg:image=\"" + EncodeToBase64(jpeg) + "\""));
    ASSERT_TRUE(thumbnail::EncodePng(img, png));
    tags.thumbnailStream = thumbnail::CreateThumbnailStream(png);
    p = CXMPHelper::CreateXMP(tags, nullptr, 0);
    at = p.find("xmpGImg:image=\"");
    ASSERT_NE(at, std::string::npos);
    at += 15;
    ASSERT_TRUE(DecodeFromBase64(p.substr(at, p.find('"', at) - at), bytes));
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_TRUE(Has(p, "xmpGImg:height=\"200\""));
    // The stream and the size are still set here, so the flag alone must keep the thumbnail out.
    tags.includeThumbnail = false;
    EXPECT_FALSE(Has(CXMPHelper::CreateXMP(tags, nullptr, 0), "xmp:Thumbnails"));
}

TEST_F(XmpTest, ReaderRows) {
    std::string body =
        Bag("dc:publisher", {"a", "", "b"}) + Bag("dc:subject", {" x ", "", "y"}) +
        Bag("dc:identifier", {"A", "B"}) + Bag("xmp:Identifier", {"C", " isrc Y1 ", "E"}) +
        Bag("dc:creator", {"Ann", "Bob"}, "Seq") + Bag("dc:date", {"05/01/2024"}, "Seq") +
        "<xmpDM:videoFrameSize "
        "rdf:parseType='Resource'><stDim:w>720</stDim:w><stDim:h>480</stDim:h>"
        "</xmpDM:videoFrameSize>";
    std::string packet =
        Packet("xmp:CreateDate='2024-05-01T22:30:00+09:00' xmpDM:videoPixelAspectRatio='1.0925' "
               "xmpDM:videoFrameRate='f30000s1001' xmpDM:audioSampleRate='48000' "
               "xmpDM:audioChannelType='5.1' "
               "dc:format='video/mp4'",
               body);
    ProjectMetaTags t = CXMPHelper::ParseXMPFromString(packet);
    // Publishers keep their empty item, so a gap remains in the joined text, whereas keywords are
    // trimmed and lose theirs.
    EXPECT_EQ(t.publisher, "a, , b");
    EXPECT_EQ(t.keywords, "x, y");
    // Both identifier arrays are in the packet, and the one from the xmp schema takes precedence
    // over the one from dc.
    EXPECT_EQ(t.identifiers, "C, isrc Y1, E");
    // The label is recognised in lower case and after the surrounding spaces are removed, and also
    // when it is not the first item.
    EXPECT_EQ(t.isrc, "Y1");
    EXPECT_EQ(t.author, "Ann");
    EXPECT_EQ(t.dateText, "05/01/2024");
    // The offset is applied on reading: 22:30 at +09:00 is 13:30 UTC. The date field follows from
    // this time, while dateText keeps the dc:date text as it stands.
    EXPECT_EQ(t.creationTimeText, "2024-05-01T13:30:00Z");
    EXPECT_EQ(t.date, "2024-05-01");
    EXPECT_EQ(t.width, 720);
    // 1.0925 becomes 437/400, so the display aspect is 720 x 437 to 480 x 400, or 314640 to
    // 192000. Dividing by 240 gives 1311:800.
    EXPECT_EQ(t.aspectNumerator, 1311);
    EXPECT_EQ(t.aspectDenominator, 800);
    EXPECT_NEAR(t.frameRate, 29.97002997, 1e-8);
    EXPECT_EQ(t.sampleRate, 48000u);
    EXPECT_EQ(t.channels, 6);
    EXPECT_EQ(t.format, "video/mp4");
}

TEST_F(XmpTest, ReaderFrameRatesAndAspects) {
    struct Case {
        const char* rate;
        double expected;
    };
    // Both the "f" form and a plain number are accepted. Missing digits, a zero divisor and a
    // negative rate all give 0, which stands for no rate.
    const Case rates[] = {{"f25", 25},  {"fs", 0},        {"f0", 0},
                          {"f30s0", 0}, {"29.97", 29.97}, {"-5", 0}};
    for (const auto& c : rates) {
        ProjectMetaTags t = CXMPHelper::ParseXMPFromString(
            Packet(std::string("xmpDM:videoFrameRate='") + c.rate + "'"));
        EXPECT_DOUBLE_EQ(t.frameRate, c.expected) << c.rate;
    }
    struct Aspect {
        const char* par;
        int w, h, a, b;
    };
    // 720 x 16 to 576 x 15 is 11520 to 8640, which reduces to 4:3. The unusable ratio "0/0" counts
    // as square pixels, so the frame size alone gives 16:9. Without a frame size no aspect can be
    // derived and both parts stay 0.
    const Aspect aspects[] = {
        {"16/15", 720, 576, 4, 3}, {"0/0", 1920, 1080, 16, 9}, {"16/15", 0, 0, 0, 0}};
    for (const auto& c : aspects) {
        std::string size = c.w ? "<xmpDM:videoFrameSize rdf:parseType='Resource'><stDim:w>" +
                                     std::to_string(c.w) + "</stDim:w><stDim:h>" +
                                     std::to_string(c.h) + "</stDim:h></xmpDM:videoFrameSize>"
                               : "";
        ProjectMetaTags t = CXMPHelper::ParseXMPFromString(
            Packet(std::string("xmpDM:videoPixelAspectRatio='") + c.par + "'", size));
        EXPECT_EQ(t.aspectNumerator, c.a) << c.par;
        EXPECT_EQ(t.aspectDenominator, c.b) << c.par;
    }
}

TEST_F(XmpTest, ReaderMarkerUnitsAndColours) {
    auto markers = [](const std::string& scale, const std::string& items) {
        return CXMPHelper::ParseXMPFromString(Packet(scale, "<quillcut:Markers><rdf:Seq>" + items +
                                                                "</rdf:Seq></quillcut:Markers>"))
            .markers;
    };
    auto item = [](const char* fields) {
        return std::string("<rdf:li rdf:parseType='Resource'>") + fields + "</rdf:li>";
    };
    // No time scale: 2500 ms. A start without duration ends where it starts.
    auto m = markers("", item("<quillcut:start>2500</quillcut:start>"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].start, 2.5);
    EXPECT_EQ(m[0].end, 2.5);
    // A time scale of 0 or below does not divide by zero: the writer's scale is used.
    for (const char* scale :
         {"quillcut:timeScale='0'", "quillcut:timeScale='-5'", "quillcut:timeScale='x'"}) {
        m = markers(
            scale,
            item(
                "<quillcut:start>2500</quillcut:start><quillcut:duration>500</quillcut:duration>"));
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].start, 2.5) << scale;
        EXPECT_EQ(m[0].end, 3.0) << scale;
    }
    // The seconds are the count times 1000 divided by the scale: 2000 x 1000 / 2000000 = 1. At the
    // writer's own scale of 1000000 the counts are therefore milliseconds.
    m = markers("quillcut:timeScale='2000000'", item("<quillcut:start>2000</quillcut:start>"));
    EXPECT_EQ(m[0].start, 1.0);
    // A colour needs the "#" and exactly six digits. "FF8000x" has the right length but no "#". A
    // bad colour costs the marker its colour but not its place in the list, and a missing start
    // does not drop it here either.
    for (const char* color : {"#FF80", "#FF800000", "FF8000x", "#ABCDEF"}) {
        m = markers("",
                    item((std::string("<quillcut:color>") + color + "</quillcut:color>").c_str()));
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].hasColor, std::string(color) == "#ABCDEF") << color;
        if (m[0].hasColor) {
            // The digits AB are red and go to the lowest byte, so the number reads in reverse
            // order of the text.
            EXPECT_EQ(m[0].color, 0xEFCDABu);
        }
    }
}

// Markers of the tracks of the dynamic-media schema, as other programs write them: times counted
// at the track's frame rate or at a rate of their own.
TEST_F(XmpTest, TrackMarkersOfOtherPrograms) {
    auto marker = [](const char* fields) {
        return std::string("<rdf:li rdf:parseType='Resource'>") + fields + "</rdf:li>";
    };
    // A null rate leaves the frameRate element out entirely, which is a different case from a rate
    // of "f0".
    auto track = [](const char* rate, const std::string& markers) {
        return std::string("<rdf:li rdf:parseType='Resource'>") +
               (rate ? std::string("<xmpDM:frameRate>") + rate + "</xmpDM:frameRate>" : "") +
               "<xmpDM:markers><rdf:Seq>" + markers + "</rdf:Seq></xmpDM:markers></rdf:li>";
    };
    auto tracks = [](const std::string& items, const char* attributes = "") {
        return CXMPHelper::ParseXMPFromString(Packet(attributes, "<xmpDM:Tracks><rdf:Bag>" + items +
                                                                     "</rdf:Bag></xmpDM:Tracks>"))
            .markers;
    };
    struct Case {
        const char* rate;
        const char* fields;
        double start, end; // -1: left out
    };
    // At "f25", 50 is second 2 and a duration of 25 adds one second. At "f30000s1001", 30 x 1001 /
    // 30000 is 1.001. A rate in the time itself wins over the track's, so "100f50" is 2 and not 4.
    // An unreadable duration counts as none. A marker is left out when its start is missing,
    // negative or not a whole number, or when no usable rate gives the count a meaning.
    const Case cases[] = {
        {"f25", "<xmpDM:startTime>50</xmpDM:startTime><xmpDM:duration>25</xmpDM:duration>", 2, 3},
        {"f30000s1001", "<xmpDM:startTime>30</xmpDM:startTime>", 1.001, 1.001},
        {"f25", "<xmpDM:startTime>100f50</xmpDM:startTime>", 2, 2},
        {nullptr, "<xmpDM:startTime>100f50</xmpDM:startTime>", 2, 2},
        {"f1000", "<xmpDM:startTime>1500</xmpDM:startTime><xmpDM:duration>x</xmpDM:duration>", 1.5,
         1.5},
        {nullptr, "<xmpDM:startTime>50</xmpDM:startTime>", -1, -1},
        {"f0", "<xmpDM:startTime>50</xmpDM:startTime>", -1, -1},
        {"f25", "<xmpDM:startTime>-50</xmpDM:startTime>", -1, -1},
        {"f25", "<xmpDM:startTime>1.5</xmpDM:startTime>", -1, -1},
        {"f25", "<xmpDM:name>no start</xmpDM:name>", -1, -1},
    };
    for (const auto& c : cases) {
        auto m = tracks(track(c.rate, marker(c.fields)));
        if (c.start < 0) {
            EXPECT_TRUE(m.empty()) << c.fields;
            continue;
        }
        ASSERT_EQ(m.size(), 1u) << c.fields;
        EXPECT_DOUBLE_EQ(m[0].start, c.start) << c.fields;
        EXPECT_DOUBLE_EQ(m[0].end, c.end) << c.fields;
    }

    // Two tracks in order, names and comments kept.
    auto m = tracks(
        track("f25", marker("<xmpDM:name>A</xmpDM:name><xmpDM:startTime>25</xmpDM:startTime>"
                            "<xmpDM:comment>first</xmpDM:comment>")) +
        track("f10", marker("<xmpDM:name>B</xmpDM:name><xmpDM:startTime>5</xmpDM:startTime>")));
    // The list follows the order of the tracks, not of the times: A starts at 25 / 25 = 1 second
    // and still comes before B at 5 / 10 = 0.5.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].name, "A");
    EXPECT_EQ(m[0].comment, "first");
    EXPECT_EQ(m[1].name, "B");
    EXPECT_DOUBLE_EQ(m[1].start, 0.5);

    // Packets of earlier builds of this program declared "f1000000" over milliseconds; from any
    // other program that rate means microseconds.
    const std::string earlier =
        track("f1000000", marker("<xmpDM:startTime>1500</xmpDM:startTime>"));
    // The application id in the packet is what selects the millisecond reading, so 1500 is 1.5
    // seconds here and 1500 / 1000000 without it. Changing the id would shift the markers of such
    // packets.
    m = tracks(earlier, "quillcut:appId='uuid:6f1c2b8e-4d3a-4b7e-9a51-2c0d8e7f3a64'");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_DOUBLE_EQ(m[0].start, 1.5);
    m = tracks(earlier);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_DOUBLE_EQ(m[0].start, 0.0015);

    // An own coloured marker that no track holds follows the track markers.
    m = CXMPHelper::ParseXMPFromString(
            Packet("", "<xmpDM:Tracks><rdf:Bag>" +
                           track("f25", marker("<xmpDM:name>T</xmpDM:name><xmpDM:startTime>25"
                                               "</xmpDM:startTime>")) +
                           "</rdf:Bag></xmpDM:Tracks><quillcut:Markers><rdf:Seq>" +
                           marker("<quillcut:name>T</quillcut:name><quillcut:start>1000</"
                                  "quillcut:start><quillcut:color>#FF0000</quillcut:color>") +
                           marker("<quillcut:name>O</quillcut:name><quillcut:start>3000</"
                                  "quillcut:start><quillcut:color>#00FF00</quillcut:color>") +
                           "</rdf:Seq></quillcut:Markers>"))
            .markers;
    // The own marker T starts at 1000 ms and the track's T at 25 / 25 = 1 second, so they are one
    // marker, which takes its colour from the own list. O matches nothing in the track and is
    // appended, hence two markers and not three.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].name, "T");
    EXPECT_EQ(m[0].color, 0x0000FFu);
    EXPECT_EQ(m[1].name, "O");
    EXPECT_DOUBLE_EQ(m[1].start, 3.0);
}

// Packets from outside that the toolkit must not see: nesting and attributes past the bounds (its
// parser recurses per element and compares attributes pairwise), and a packet past the size cap.
TEST_F(XmpTest, HostilePacketsAreRefusedBeforeTheToolkit) {
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    auto attributes = [&](std::size_t n) {
        // The names are numbered because repeating an attribute is an XML error, which would fail
        // the packet regardless of any bound.
        std::string a;
        for (std::size_t i = 0; i < n; ++i)
            a += " quillcut:a" + std::to_string(i) + "='v'";
        return Packet("dc:format='kept'" + a);
    };
    auto utf16 = [](const std::string& s) {
        // Little-endian byte order mark, then a zero byte after each character. This is valid for
        // ASCII text, which is what these packets hold.
        std::string out = "\xFF\xFE";
        for (char c : s)
            out += {c, '\0'};
        return out;
    };
    const std::string deep = repeat("<a>", 100000) + repeat("</a>", 100000);
    struct Case {
        const char* what;
        std::string packet;
        const char* refusal; // null: accepted
    };
    // The bound is 256 levels, and the UTF-16 row shows that it also holds when the markup is not
    // stored as single bytes. Empty elements close at once and add no depth, and tags inside a
    // comment or CDATA are text, though 1000 of them would pass the bound if counted. The
    // attribute row leaves 20 spare for what the packet adds itself: rdf:about, five namespace
    // declarations and dc:format, so 1004 + 7 = 1011 of 1024.
    const Case cases[] = {
        {"deep nesting", Packet("", deep), "nest"},
        {"deep nesting, UTF-16", utf16(Packet("", deep)), "nest"},
        {"deep empty elements are not nesting", Packet("", repeat("<a/>", 100000)), nullptr},
        {"60,000 attributes", attributes(60000), "attributes"},
        {"attributes at the bound", attributes(kMaxXmpAttributesPerElement - 20), nullptr},
        {"markup in comments and CDATA",
         Packet("", "<!--" + repeat("<a>", 1000) + "--><dc:format><![CDATA[" + repeat("<a>", 1000) +
                        "]]></dc:format>"),
         nullptr},
    };
    for (const auto& c : cases) {
        std::string refusal = CheckXmpPacketBounds(c.packet);
        if (!c.refusal) {
            EXPECT_EQ(refusal, "") << c.what;
            continue;
        }
        EXPECT_TRUE(Has(refusal, c.refusal)) << c.what << ": " << refusal;
        ProjectMetaTags t = CXMPHelper::ParseXMPFromString(c.packet);
        EXPECT_EQ(t.format, "") << c.what;
    }
    // The counterpart of the refused attribute packet: the same builder with 100 attributes is
    // read, so the empty format above comes from the refusal.
    EXPECT_EQ(CXMPHelper::ParseXMPFromString(attributes(100)).format, "kept");

    // Past the size cap nothing of the packet is looked at (its pages are never touched here).
    std::unique_ptr<char[]> huge(new char[kMaxXmpPacketBytes + 1]);
    std::string_view hugePacket(huge.get(), kMaxXmpPacketBytes + 1);
    EXPECT_TRUE(Has(CheckXmpPacketBounds(hugePacket), "bytes"));
    EXPECT_EQ(CXMPHelper::ParseXMPFromString(hugePacket).format, "");
}

// Numbers past the range of the field they go to are refused or saturate, never converted out of
// range.
TEST_F(XmpTest, NumbersOutOfRange) {
    struct Case {
        const char* attributes;
        std::uint32_t sampleRate;
        double frameRate;
    };
    // 4294967295 is the largest value an unsigned 32-bit field holds and passes, and one more is
    // refused as 0. 1e300 still fits a double and is kept, while 1e999 does not and gives 0. In
    // the "f" form the numerator is a 64-bit integer that stops at its maximum instead.
    const Case cases[] = {
        {"xmpDM:audioSampleRate='-1'", 0, 0},
        {"xmpDM:audioSampleRate='4294967296'", 0, 0},
        {"xmpDM:audioSampleRate='99999999999999999999999'", 0, 0},
        {"xmpDM:audioSampleRate='4294967295'", 4294967295u, 0},
        {"xmpDM:videoFrameRate='1e300'", 0, 1e300},
        {"xmpDM:videoFrameRate='1e999'", 0, 0},
        {"xmpDM:videoFrameRate='f99999999999999999999s1'", 0, 9223372036854775807.0},
    };
    for (const auto& c : cases) {
        ProjectMetaTags t = CXMPHelper::ParseXMPFromString(Packet(c.attributes));
        EXPECT_EQ(t.sampleRate, c.sampleRate) << c.attributes;
        EXPECT_DOUBLE_EQ(t.frameRate, c.frameRate) << c.attributes;
    }
    // A pixel aspect ratio past 64 bits saturates (the widest display aspect) rather than wrapping
    // round to a negative value.
    ProjectMetaTags t = CXMPHelper::ParseXMPFromString(
        Packet("xmpDM:videoPixelAspectRatio='1e300'",
               "<xmpDM:videoFrameSize rdf:parseType='Resource'><stDim:w>720</stDim:w>"
               "<stDim:h>576</stDim:h></xmpDM:videoFrameSize>"));
    // The aspect fields have 32 bits, so the ratio is limited a second time after the 64-bit
    // arithmetic.
    EXPECT_EQ(t.aspectNumerator, INT32_MAX);
    EXPECT_EQ(RationalApprox(-1e300, 10), std::make_pair(INT64_MIN, std::int64_t(1)));
    EXPECT_EQ(RationalApprox(1e19, 10), std::make_pair(INT64_MAX, std::int64_t(1)));
}

TEST_F(XmpTest, BadPacketsGiveTheDefaultRecord) {
    // Reading is all or nothing: the first property that fails discards what was read before it,
    // so the title in the third packet must not survive. In the last one a fractional start in the
    // own list rejects the whole packet, whereas in a track it costs just that marker.
    const std::string packets[] = {
        "this is not XML",
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF", // cut short
        Packet("dc:title='read before the error' quillcut:Markers='simple instead of a Seq'"),
        Packet("xmp:CreateDate='yesterday'"),
        Packet("xmpDM:videoFrameSize='640x480'"),
        Packet("", "<quillcut:Markers><rdf:Seq><rdf:li "
                   "rdf:parseType='Resource'><quillcut:start>1.5</quillcut:start>"
                   "</rdf:li></rdf:Seq></quillcut:Markers>"),
    };
    for (const auto& p : packets) {
        ProjectMetaTags t = CXMPHelper::ParseXMPFromString(p);
        EXPECT_EQ(t.title, "") << p;
        EXPECT_EQ(t.encoder, ProjectMetaTags().encoder);
        EXPECT_TRUE(t.markers.empty());
    }
    // Empty input is handled like a bad packet and gives the default record.
    EXPECT_EQ(CXMPHelper::ParseXMPFromString("").width, 0);
}

} // namespace
} // namespace qc::xmp
