// xmllint, an independent XML reader, accepts every card even when titles, paths and stream
// values carry markup characters.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include "TestEnvironment.h"
#include "model/filedesc/MediaInfoText.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "platform/media/reader/TestClips.h"
#include "ui/timelinecore/MarkupText.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

// Writes the card to a file under the test root and lets xmllint parse it; --noout drops the
// parsed copy, so the exit code alone decides. A failure prints the card itself. The names must
// differ between cards, or one file overwrites another.
void ExpectWellFormed(const std::string& card, const std::string& name) {
    auto path = qc::test::TestRoot() / (name + ".xml");
    qc::test::WriteFileBytes(path, card);
    auto r = qc::test::RunCommand({qc::test::FindTool("xmllint"), "--noout", path.string()});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err << "\n" << card;
}

} // namespace

TEST(MarkupCardsOracle, XmllintAcceptsEveryCard) {
    // Holds all five characters that EscapeMarkup replaces, so a single unescaped use in a card
    // breaks the parse.
    const std::string hostile = "A & B <x> 'q' \"z\"";
    TMediaStreamsView view;
    view.Path = "/tmp/" + hostile + ".mp4";
    TVideoStreamInfo v;
    v.CodecName = hostile;
    v.Width = 1920;
    v.Height = 1080;
    TAudioStreamInfo a;
    a.Name = hostile;
    a.CodecName = "<aac>";
    view.Video = {v};
    view.Audio = {a};
    ExpectWellFormed(timeline::MarkupPageHeader() +
                         BuildStreamCards(view, timeline::EscapeMarkup(hostile)) +
                         timeline::MarkupPageFooter(),
                     "streams");

    CVideoObjectHost host;
    auto* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    video->SetTitle(hostile);
    video->SetDurationSimple(100, false);
    // One cut of 500 starting at 1000, so that ZoneIndex 0 below refers to an existing zone.
    video->GetDeleteZones() = {{1000, 500, 0}};
    CMyTrackBlock cut;
    cut.MarkerType = kBlockKindCutFragment;
    cut.OwnerObject = ObjectRef(video);
    cut.ZoneIndex = 0;
    // Runs after the kind, owner and zone index are set, the same order the row code uses for its
    // cut marks.
    cut.UpdateTexts();
    ExpectWellFormed(cut.GetTooltip(), "cut");
    ExpectWellFormed(BuildImageCard(3, timeline::EscapeMarkup(hostile), ".p<n>g", 640, 480),
                     "image");
}

namespace {

// Counts matches that do not overlap. The part must not be empty, since the position would then
// stand still and the loop would not end.
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = 0; (p = text.find(part, p)) != std::string::npos; p += part.size())
        ++n;
    return n;
}

} // namespace

TEST(MarkupCardsOracle, QctimelineCardOfAClipWithThreeStreams) {
    using namespace media::testclips;
    // Two video streams of different size and rate plus one sound stream, under a file name that
    // itself carries markup characters. 30000/1001 frames a second is the 29.97 expected below.
    auto clip = Make("A & B <x> 'q'.mkv",
                     {TestSource(1920, 1080, 25, 1),
                      {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=1"},
                      SineSource(48000, 1)},
                     {"-map", "0:v", "-map", "1:v", "-map", "2:a", "-c:v", "mpeg4", "-c:a",
                      "pcm_s16le", "-aspect:v:0", "16:9"});
    ASSERT_FALSE(clip.empty());
    auto tool = qc::test::BinaryDir() / "tools" / "qctimeline" / "qctimeline";
    auto card = qc::test::RunCommand({tool.string(), "card", "--media", clip.string()});
    ASSERT_EQ(card.exitCode, 0) << card.err;
    ExpectWellFormed(card.out, "card");
    EXPECT_EQ(CountOf(card.out, "Video track 1:"), 1);
    EXPECT_EQ(CountOf(card.out, "Video track 2:"), 1);
    EXPECT_EQ(CountOf(card.out, "Audio track 1:"), 1);
    // The sound stream is the third of the file but the first of its type, so numbering by file
    // position would show up here.
    EXPECT_EQ(CountOf(card.out, "track 3:"), 0);
    EXPECT_NE(card.out.find(">29.97 fps<"), std::string::npos);
    EXPECT_NE(card.out.find(">25 fps<"), std::string::npos);
    EXPECT_NE(card.out.find(">1:1<"), std::string::npos); // 16:9 on 1920 x 1080: square pixels

    auto probe = qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error",
                                       "-show_streams", "-of", "json", clip.string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const web::json::value probed = web::json::value::parse(probe.out);
    for (const auto& s : probed.at("streams").as_array()) {
        if (s.at("codec_type").as_string() != "video")
            continue;
        // The surrounding > and < in the check below tie the match to a whole text element, so a
        // longer value that merely contains this size does not pass.
        const std::string size = std::to_string(s.at("width").as_integer()) + "x" +
                                 std::to_string(s.at("height").as_integer()) + " pixels";
        EXPECT_NE(card.out.find(">" + size + "<"), std::string::npos) << size;
        EXPECT_NE(card.out.find(">" + s.at("codec_name").as_string() + "<"), std::string::npos);
    }
    auto info = qc::test::RunCommand(
        {qc::test::FindTool("mediainfo"), "--Inform=Video;%Width%x%Height%\\n", clip.string()});
    // This checks the clip itself rather than the card, and is skipped when mediainfo does not run
    // successfully.
    if (info.exitCode == 0) {
        for (const std::string size : {"1920x1080", "320x240"})
            EXPECT_NE(info.out.find(size), std::string::npos) << info.out;
    }
}
