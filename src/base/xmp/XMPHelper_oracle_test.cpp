// The packets checked by independent readers: xmllint (well-formed XML), exiftool (an XMP reader of
// its own) and file(1) for the embedded thumbnail; and a packet written by exiftool read back by
// our reader.

#include <gtest/gtest.h>

#include <sstream>

#include "TestEnvironment.h"
#include "base/thumbnail/ThumbnailImage.h"
#include "base/xmp/XMPHelper.h"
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

    // Writes the packet for a record and markers and returns its path.
    fs::path WritePacket(const ProjectMetaTags& tags, const std::vector<MediaMarker>& markers) {
        fs::path out = TestRoot() / "out.xmp";
        std::string packet = CXMPHelper::CreateXMP(tags, markers.data(), markers.size());
        EXPECT_FALSE(packet.empty());
        WriteFileBytes(out, packet);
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

MediaMarker Marker(double start, double end, const char* name, int color = -1) {
    MediaMarker m;
    m.start = start;
    m.end = end;
    m.name = name;
    m.hasColor = color >= 0;
    m.color = color >= 0 ? std::uint32_t(color) : 0;
    return m;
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

    ProjectMetaTags tags;
    tags.title = "My Title";
    tags.width = 720;
    tags.height = 576;
    tags.aspectNumerator = 4;
    tags.aspectDenominator = 3;
    tags.frameRate = 29.97002997;
    tags.sampleRate = 48000;
    tags.channels = 2;
    tags.keywords = "a, b; a";
    tags.identifiers = "A; B, A ,,";
    tags.includeThumbnail = true;
    tags.thumbnailWidth = 640;
    tags.thumbnailHeight = 360;
    tags.thumbnailStream = thumbnail::CreateThumbnailStream(jpeg);
    fs::path out = WritePacket(tags, {Marker(-1, 2, "Intro", 0x0080FF), Marker(3, 4, "Plain")});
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
    ProjectMetaTags tags(true); // the media defaults
    tags.identifiers = "ISRC X";
    fs::path out = WritePacket(tags, {});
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
    ProjectMetaTags t = CXMPHelper::ParseXMPFromString(test::ReadFileBytes(s));
    EXPECT_NEAR(t.frameRate, 29.97002997, 1e-8);
    EXPECT_EQ(t.isrc, "X");
    EXPECT_EQ(t.title, "From exiftool");
    EXPECT_EQ(t.author, "Ann");
}

// The chapter track as a standard reader takes it: exiftool lists the track's frame rate and the
// markers' start times and durations as written, and a time in seconds is the count divided by the
// rate ("f<n>" or "f<n>s<d>": n/d units a second).
TEST_F(XmpOracleTest, ChapterTimesAsAStandardReaderCountsThem) {
    QC_REQUIRE_TOOL("exiftool");
    ProjectMetaTags tags;
    tags.frameRate = 25;
    fs::path out = WritePacket(tags, {Marker(1.5, 2.25, "A"), Marker(3.5, 3.5, "B", 0xFF)});
    auto r = RunCommand({"exiftool", "-s3", "-sep", ",", "-XMP-xmpDM:TracksFrameRate",
                         "-XMP-xmpDM:TracksMarkersStartTime", "-XMP-xmpDM:TracksMarkersDuration",
                         out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string rate, starts, durations;
    std::getline(lines, rate);
    std::getline(lines, starts);
    std::getline(lines, durations);
    ASSERT_EQ(rate.substr(0, 1), "f") << r.out;
    const std::size_t s = rate.find('s');
    const double unitsPerSecond =
        std::stod(rate.substr(1)) / (s == std::string::npos ? 1.0 : std::stod(rate.substr(s + 1)));
    std::istringstream startList(starts);
    std::vector<double> seconds;
    for (std::string item; std::getline(startList, item, ',');)
        seconds.push_back(std::stod(item) / unitsPerSecond);
    EXPECT_EQ(seconds, (std::vector<double>{1.5, 3.5})) << r.out;
    EXPECT_DOUBLE_EQ(std::stod(durations) / unitsPerSecond, 0.75) << r.out;
}

// Markers that exiftool writes into a chapter track of its own come back as markers, their times
// counted at that track's frame rate.
TEST_F(XmpOracleTest, ReadsTrackMarkersWrittenByExiftool) {
    QC_REQUIRE_TOOL("exiftool");
    fs::path s = TestRoot() / "tracks.xmp";
    auto r = RunCommand({"exiftool", "-o", s.string(),
                         "-XMP-xmpDM:Tracks={TrackName=Cues,TrackType=Cue,FrameRate=f30000s1001,"
                         "Markers=[{Name=Open,StartTime=60,Duration=30,Comment=first},"
                         "{Name=Close,StartTime=300}]}"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ProjectMetaTags t = CXMPHelper::ParseXMPFromString(test::ReadFileBytes(s));
    ASSERT_EQ(t.markers.size(), 2u);
    EXPECT_EQ(t.markers[0].name, "Open");
    EXPECT_EQ(t.markers[0].comment, "first");
    EXPECT_DOUBLE_EQ(t.markers[0].start, 60 * 1.001 / 30);
    EXPECT_DOUBLE_EQ(t.markers[0].end, 90 * 1.001 / 30);
    EXPECT_FALSE(t.markers[0].hasColor);
    EXPECT_EQ(t.markers[1].name, "Close");
    EXPECT_DOUBLE_EQ(t.markers[1].start, 10.01);
}

} // namespace
} // namespace qc::xmp
