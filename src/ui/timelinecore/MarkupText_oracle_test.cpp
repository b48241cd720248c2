// xmllint, an independent XML reader, accepts every card even when titles, paths and stream
// values carry markup characters.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/filedesc/MediaInfoText.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "ui/timelinecore/MarkupText.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

void ExpectWellFormed(const std::string& card, const std::string& name) {
    auto path = qc::test::TestRoot() / (name + ".xml");
    qc::test::WriteFileBytes(path, card);
    auto r = qc::test::RunCommand({qc::test::FindTool("xmllint"), "--noout", path.string()});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err << "\n" << card;
}

} // namespace

TEST(MarkupCardsOracle, XmllintAcceptsEveryCard) {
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
    video->GetDeleteZones() = {{1000, 500, 0}};
    CMyTrackBlock cut;
    cut.MarkerType = kBlockKindCutFragment;
    cut.OwnerObject = ObjectRef(video);
    cut.ZoneIndex = 0;
    cut.UpdateTexts();
    ExpectWellFormed(cut.GetTooltip(), "cut");
}
