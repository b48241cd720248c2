// The packets checked by independent readers: xmllint (well-formed XML), exiftool (an XMP reader of
// its own) and file(1) for the embedded thumbnail; and a packet written by exiftool read back by
// our reader.

#include <gtest/gtest.h>

#include <sstream>

#include "TestEnvironment.h"
#include "base/thumbnail/ThumbnailImage.h"
#include "base/xmp/XMPHelper.h"
#include "base/xmp/XmpCommands.h"
#include "platform/win/Text.h"

namespace qc::xmp {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::TestRoot;
using test::WriteFileBytes;

class XmpOracleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitXmpToolkit()); }
    void TearDown() override { TerminateXmpToolkit(); }

    // Writes the packet for the JSON inputs through the command and returns its path.
    fs::path WritePacket(const std::string& tagsJson, const std::string& markersJson) {
        fs::path tags = TestRoot() / "tags.json", markers = TestRoot() / "markers.json",
                 out = TestRoot() / "out.xmp";
        WriteFileBytes(tags, tagsJson);
        WriteFileBytes(markers, markersJson);
        std::ostringstream packet, err;
        EXPECT_EQ(RunXmpWriteCommand({tags.string(), markers.string()}, packet, err), 0)
            << err.str();
        WriteFileBytes(out, packet.str());
        return out;
    }
};

std::string Exiftool(const fs::path& file) {
    auto r = RunCommand({"exiftool", "-j", "-G1", "-u", "-struct", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// The text of an attribute of the packet, found by its local name.
std::string XPathText(const fs::path& file, const std::string& name) {
    auto r = RunCommand(
        {"xmllint", "--xpath", "string(//@*[local-name()='" + name + "'])", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::string(text::Trim(r.out));
}

bool Has(const std::string& s, const std::string& what) {
    return s.find(what) != std::string::npos;
}

TEST_F(XmpOracleTest, WrittenPacketAsExiftoolReadsIt) {
    QC_REQUIRE_TOOL("exiftool");
    QC_REQUIRE_TOOL("xmllint");
    // A 640 x 360 picture as the thumbnail input.
    thumbnail::RgbImage img;
    img.width = 640;
    img.height = 360;
    img.pixels.assign(640 * 360 * 3, char(90));
    std::string jpeg;
    ASSERT_TRUE(thumbnail::EncodeJpeg(img, 90, jpeg));
    WriteFileBytes(TestRoot() / "thumb.jpg", jpeg);

    fs::path out =
        WritePacket(R"({"title": "My Title", "width": 720, "height": 576, "aspectNumerator": 4,
        "aspectDenominator": 3, "frameRate": 29.97002997, "sampleRate": 48000, "channels": 2,
        "keywords": "a, b; a", "identifiers": "A; B, A ,,", "includeThumbnail": true,
        "thumbnailWidth": 640, "thumbnailHeight": 360, "thumbnailFile": ")" +
                        (TestRoot() / "thumb.jpg").string() + R"("})",
                    R"([{"start": -1, "end": 2, "name": "Intro", "color": "#FF8000"},
                                   {"start": 3, "end": 4, "name": "Plain"}])");
    auto lint = RunCommand({"xmllint", "--noout", out.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    std::string j = Exiftool(out);
    EXPECT_TRUE(Has(j, R"("XMP-dc:Title": "My Title")")) << j;
    EXPECT_TRUE(Has(j, R"("XMP-xmpDM:VideoFrameRate": 29.97)")) << j;
    // exiftool prints the ratio as a number; the text itself comes from the XML.
    EXPECT_EQ(XPathText(out, "videoPixelAspectRatio"), "16/15");
    EXPECT_TRUE(Has(j, R"("XMP-xmpDM:AudioChannelType": "Stereo")")) << j;
    EXPECT_TRUE(Has(j, R"("XMP-dc:Subject": ["a","b"])")) << j;
    EXPECT_TRUE(Has(j, R"("XMP-dc:Identifier": ["A","B"])")) << j;
    EXPECT_TRUE(Has(j, R"("StartTime": 0)")) << j;
    EXPECT_TRUE(Has(j, R"("Duration": 3000)")) << j;
    EXPECT_TRUE(Has(j, R"("Color": "#FF8000")")) << j;
    EXPECT_FALSE(Has(j, R"("Name": "Plain",
    "Start")"))
        << j; // only coloured markers in the own list

    // The thumbnail: Base64 of a JPEG of the declared size.
    auto image = RunCommand({"exiftool", "-b", "-ThumbnailImage", out.string()});
    auto file = RunCommand({"file", "-"}, image.out);
    EXPECT_TRUE(Has(file.out, "JPEG image data")) << file.out;
    EXPECT_TRUE(Has(file.out, "320x180")) << file.out;
}

TEST_F(XmpOracleTest, MediaDefaultsAndSingleIdentifier) {
    QC_REQUIRE_TOOL("exiftool");
    QC_REQUIRE_TOOL("xmllint");
    fs::path out =
        WritePacket(R"({"width": 640, "height": 480, "frameRate": 30, "sampleRate": 44100,
        "channels": 2, "identifiers": "ISRC X"})",
                    "[]");
    std::string j = Exiftool(out);
    EXPECT_EQ(XPathText(out, "videoPixelAspectRatio"), "1/1");
    EXPECT_TRUE(Has(j, R"("W": 640)")) << j;
    EXPECT_TRUE(Has(j, R"("H": 480)")) << j;
    EXPECT_TRUE(Has(j, R"("Unit": "pixel")")) << j;
    EXPECT_TRUE(Has(j, R"("XMP-dc:Identifier": "ISRC X")")) << j;
    EXPECT_TRUE(Has(j, R"("XMP-xmp:Identifier": "ISRC X")")) << j;
}

TEST_F(XmpOracleTest, ReadsAPacketWrittenByExiftool) {
    QC_REQUIRE_TOOL("exiftool");
    fs::path s = TestRoot() / "s.xmp";
    // exiftool 12 refuses the "f30000s1001" form for this tag (it wants a number); the unit tests
    // read that form.
    auto r = RunCommand({"exiftool", "-o", s.string(), "-XMP-xmpDM:VideoFrameRate=29.97002997",
                         "-XMP-dc:Identifier=ISRC X", "-XMP-dc:Title=From exiftool",
                         "-XMP-dc:Creator=Ann"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ostringstream out, err;
    ASSERT_EQ(RunXmpReadCommand({s.string()}, out, err), 0) << err.str();
    ProjectMetaTags t = CXMPHelper::ParseXMPFromString(test::ReadFileBytes(s));
    EXPECT_NEAR(t.frameRate, 29.97002997, 1e-8);
    EXPECT_EQ(t.isrc, "X");
    EXPECT_EQ(t.title, "From exiftool");
    EXPECT_EQ(t.author, "Ann");
    EXPECT_TRUE(Has(out.str(), R"("isrc":"X")")) << out.str();
}

} // namespace
} // namespace qc::xmp
