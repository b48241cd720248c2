/*
 * Checks timeline blocks against real scene objects held by an object host, with no timeline
 * control or block finder involved. A test sets up an object, links a block to it as its shown
 * object or its owner, calls the sync, text or property method, and reads the block's state back.
 * Since a block copies times and texts only when told to, a change to the object is followed by
 * another sync or text update before the next check. The card tests also feed hand-made stream
 * data straight to the markup builder.
 */
#include "ui/timelinecore/MyTrackBlock.h"

#include <cmath>
#include <gtest/gtest.h>

#include "base/sharedhelpers/ValueRestorer.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "model/library/ResourceLibrary.h"
#include "objects/image/ImageObject.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "ui/timelinecore/MarkupText.h"

namespace {

// An object whose playback speed comes from a file as it stands.
class CSpeedObject : public CBaseObject {
public:
    // Returned unfiltered, so zero, negative and non-finite speeds reach the block's own
    // conversion code.
    double Speed = 1.0;
    double GetPlaybackSpeed() const override { return Speed; }
};

// Declared first in the tests that use it, so blocks made on the stack are destroyed, and drop
// their object references, before the host goes.
struct Scene {
    CVideoObjectHost host;
    CVideoObject* AddVideo(int start, int duration) {
        auto* v = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
        v->SetStartTime(start);
        v->SetDurationSimple(duration, false);
        return v;
    }
};

// A kind-1 block over zone index of a video object.
CMyTrackBlock* CutFragment(CVideoObject* owner, int index) {
    auto* block = new CMyTrackBlock();
    block->MarkerType = kBlockKindCutFragment;
    block->BlockIsKey = TRUE;
    block->OwnerObject = ObjectRef(owner);
    block->ZoneIndex = index;
    return block;
}

} // namespace

TEST(MyTrackBlock, SourceTimeToFramesRoundsUpWithAProject) {
    Scene s;
    s.host.FrameRate = 30;
    CVideoObject* video = s.AddVideo(0, 100);
    CMyTrackBlock block;
    block.LinkedObject = ObjectRef(video);
    EXPECT_EQ(block.SourceTimeToFrames(1), 1);
    EXPECT_EQ(block.SourceTimeToFrames(33.3), 1);
    EXPECT_EQ(block.SourceTimeToFrames(33.4), 2);
    EXPECT_EQ(block.SourceTimeToFrames(0), 0);
    EXPECT_DOUBLE_EQ(block.FramesToSourceTime(3), 100.0);
    EXPECT_DOUBLE_EQ(block.OffsetSourceTime(50, 3), 150.0);
    // Beyond int: clamped, not undefined.
    EXPECT_EQ(block.SourceTimeToFrames(1e300), INT32_MAX);
    CMyTrackBlock plain;
    // Without an object there is no frame rate, so the value passes through as a frame count, and
    // halves round away from zero on both sides.
    EXPECT_EQ(plain.SourceTimeToFrames(2.5), 3);
    EXPECT_EQ(plain.SourceTimeToFrames(-2.5), -3);
    EXPECT_DOUBLE_EQ(plain.FramesToSourceTime(7), 7.0);
}

TEST(MyTrackBlock, BadSpeedsCountAsOne) {
    Scene s;
    s.host.FrameRate = 25;
    // At speed 1 and 25 fps, 1000 ms is exactly 25 frames, so a bad speed leaking into either
    // conversion would change the result. Infinity is included because it passes a plain check for
    // positive values.
    for (double speed : {0.0, -2.0, double(NAN), double(INFINITY)}) {
        auto* o = static_cast<CSpeedObject*>(s.host.AddTop(new CSpeedObject()));
        o->Speed = speed;
        CMyTrackBlock block;
        block.LinkedObject = ObjectRef(o);
        EXPECT_EQ(block.SourceTimeToFrames(1000), 25) << speed;
        EXPECT_DOUBLE_EQ(block.FramesToSourceTime(25), 1000.0) << speed;
    }
}

TEST(MyTrackBlock, SyncWithObjectHidesWhatEarlierObjectsCover) {
    Scene s;
    // The first three numbers are the input, the last three the state expected after one sync. The
    // end of the earlier objects is passed in, so the videos left in the scene by previous cases
    // have no influence.
    struct Case {
        int start, duration, previousEnd;
        int position, length, minLength;
    };
    // clang-format off
    const Case cases[] = {
        {50, 100, kNoPreviousEnd, 50, 100, 5},  // the object's own span
        {50, 100, 100,            100, 50, 5},  // B after A [0,100): the covered half hidden
        {20, 40,  100,            100, 0, 0},   // C inside A: nothing left, no minimum length
        {-10, 40, kNoPreviousEnd, -10, 40, 5},  // a negative start is kept
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CVideoObject* v = s.AddVideo(c.start, c.duration);
        CMyTrackBlock block;
        block.LinkedObject = ObjectRef(v);
        // A minimum length is set beforehand because a fully covered block must lose it. In the
        // third case the object ends at 60, before 100, and a minimum of 5 would keep a visible
        // stub at 100.
        block.SetMinLength(5);
        EXPECT_TRUE(block.SyncWithObject(nullptr, false, c.previousEnd));
        EXPECT_EQ(block.GetPosition(), c.position);
        EXPECT_EQ(block.GetLength(), c.length);
        EXPECT_EQ(block.GetMinLength(), c.minLength);
        // A second sync with the same input must report no change, so callers can rely on the
        // result to tell whether anything moved.
        EXPECT_FALSE(block.SyncWithObject(nullptr, false, c.previousEnd));
    }
}

TEST(MyTrackBlock, CutFragmentFollowsTheZoneInSourceTime) {
    Scene s;
    s.host.FrameRate = 25;
    CVideoObject* v = s.AddVideo(100, 200);
    // Zone starts and lengths are in source milliseconds, and one frame at 25 fps is 40 ms. Starts
    // are measured in the uncut source, so a mark moves left by the lengths of the zones that
    // start before it.
    v->GetDeleteZones() = {{2000, 400, 0}, {6000, 200, 0}};
    CMyTrackBlock* first = CutFragment(v, 0);
    CMyTrackBlock* second = CutFragment(v, 1);
    EXPECT_TRUE(first->SyncWithObject(nullptr, false, kNoPreviousEnd));
    EXPECT_EQ(first->GetPosition(), 150); // 100 + 2 s at 25 fps
    EXPECT_TRUE(second->SyncWithObject(nullptr, false, kNoPreviousEnd));
    // The first zone removes 400 ms ahead of this one: 5600 ms is 140 frames, which puts the mark
    // at 240.
    EXPECT_EQ(second->GetPosition(), 100 + (6000 - 400) / 40);

    // A later zone growing leaves the first mark; an earlier one moves the second left.
    v->GetDeleteZones()[1].Length = 1000;
    EXPECT_FALSE(first->SyncWithObject(nullptr, false, kNoPreviousEnd));
    v->GetDeleteZones()[0].Length = 800;
    EXPECT_TRUE(second->SyncWithObject(nullptr, false, kNoPreviousEnd));
    // With 800 ms removed ahead, 5200 ms is 130 frames and the mark moves from 240 to 230.
    EXPECT_EQ(second->GetPosition(), 100 + (6000 - 800) / 40);

    // Played backwards, marks count from the object's end.
    v->GetSettings().PlayingBackwards = 1;
    EXPECT_TRUE(first->SyncWithObject(nullptr, false, kNoPreviousEnd));
    // The object spans 100 to 300, and the zone's 50 frames are taken back from 300, giving 250.
    EXPECT_EQ(first->GetPosition(), 300 - 50);

    // Two zones at one source position do not count each other.
    v->GetSettings().PlayingBackwards = 0;
    v->GetDeleteZones() = {{2000, 400, 0}, {2000, 800, 0}};
    EXPECT_TRUE(second->SyncWithObject(nullptr, false, kNoPreviousEnd));
    // Only zones with a strictly smaller start are subtracted. Counting the first zone here would
    // give 140 instead of 150.
    EXPECT_EQ(second->GetPosition(), 150);

    // Zones with non-finite values from a file are skipped, the mark stays.
    v->GetDeleteZones()[1].Start = NAN;
    EXPECT_FALSE(second->SyncWithObject(nullptr, false, kNoPreviousEnd));
    first->Release();
    second->Release();
}

TEST(MyTrackBlock, KitQueriesByKind) {
    Scene s;
    CVideoObject* v = s.AddVideo(0, 100);
    CMyTrackBlock clip;
    clip.LinkedObject = ObjectRef(v);
    EXPECT_TRUE(clip.IsShown());
    EXPECT_FALSE(clip.IsKeyBlock());
    EXPECT_TRUE(clip.CanResize());
    EXPECT_TRUE(clip.CanDragThroughRows());
    EXPECT_EQ(clip.GetMediaDirection(), wk::kTrackMediaForward);
    v->GetSettings().PlayingBackwards = 1;
    EXPECT_EQ(clip.GetMediaDirection(), wk::kTrackMediaReverse);
    // An overlap mix makes an ordinary clip answer as a key block although BlockIsKey stays false.
    // It also outranks the playback direction: the object still plays backwards, yet no direction
    // is reported.
    clip.MixByOverlap = TRUE;
    EXPECT_TRUE(clip.IsKeyBlock());
    EXPECT_TRUE(clip.AllowsOverlap());
    EXPECT_FALSE(clip.HasNoMix());
    EXPECT_EQ(clip.GetMediaDirection(), wk::kTrackMediaNone);

    CMyTrackBlock marker;
    marker.MarkerType = kBlockKindMarker;
    marker.BlockIsKey = TRUE;
    EXPECT_TRUE(marker.CanResize());
    EXPECT_FALSE(marker.CanDragThroughRows());
    // The kit's hit testing skips object markers unless the timeline asks for them.
    EXPECT_FALSE(marker.IsShown());
    {
        // The flag is global, so it is raised through a scoped restorer; left raised, it would
        // change the answers of every later query on markers.
        CValueRestorer<bool> include(&IncludeObjectMarkersInHitTest, true);
        EXPECT_TRUE(marker.IsShown());
        // Raising the flag is not enough by itself: a marker with this visibility stays hidden
        // even then.
        marker.KeyVisibility = 2;
        EXPECT_FALSE(marker.IsShown());
    }
    EXPECT_FALSE(IncludeObjectMarkersInHitTest);
    // A key block of the default kind cannot be resized, unlike the marker above; the kind makes
    // the difference, not the key flag alone.
    CMyTrackBlock key;
    key.BlockIsKey = TRUE;
    EXPECT_FALSE(key.CanResize());
}

TEST(MyTrackBlock, ExchangeWritesTheCurrentObjectId) {
    Scene s;
    CVideoObject* v = s.AddVideo(0, 100);
    v->SetObjectId(42);
    CMyTrackBlock block;
    block.ObjectID = 7;
    {
        wk::PropExchange px;
        block.ExchangeProperties(&px);
        std::string bytes = px.GetBytes();
        auto back = wk::PropExchange::Parse(bytes, nullptr);
        ASSERT_TRUE(back);
        CMyTrackBlock copy;
        // The default is already -1, so a different value is planted to prove that -1 was read
        // from the bytes. The source block held 7 but had no object, and the id written comes from
        // the linked object.
        copy.ObjectID = 5;
        copy.ExchangeProperties(back.get());
        EXPECT_EQ(copy.ObjectID, -1);
    }
    block.LinkedObject = ObjectRef(v);
    block.MarkerType = kBlockKindCutFragment;
    block.ImageID = 3;
    wk::PropExchange px;
    block.ExchangeProperties(&px);
    auto back = wk::PropExchange::Parse(px.GetBytes(), nullptr);
    ASSERT_TRUE(back);
    CMyTrackBlock copy;
    copy.ExchangeProperties(back.get());
    EXPECT_EQ(copy.ObjectID, 42);
    EXPECT_EQ(copy.MarkerType, kBlockKindCutFragment);
    EXPECT_EQ(copy.ImageID, 3);
    // Only the id travels through the exchange. The reference to the object has to be set again
    // separately after loading.
    EXPECT_FALSE(copy.LinkedObject);
}

TEST(MyTrackBlock, TextsEscapeTitlesAndNameCutFragments) {
    Scene s;
    CVideoObject* v = s.AddVideo(0, 100);
    v->SetTitle("A & B <x> 'q'");
    CMyTrackBlock clip;
    clip.LinkedObject = ObjectRef(v);
    // Set beforehand to show that refreshing the texts also ends the state in which a transition
    // card replaces the tooltip.
    clip.TransitionCardShown = TRUE;
    clip.UpdateTexts();
    EXPECT_EQ(clip.GetCaption(), "A &#38; B &#60;x&#62; &#39;q&#39;");
    EXPECT_FALSE(clip.TransitionCardShown);

    v->GetDeleteZones() = {{2000, 500, 0}};
    CMyTrackBlock* cut = CutFragment(v, 0);
    cut->UpdateTexts();
    EXPECT_EQ(cut->GetCaption(), "Cut fragment");
    EXPECT_NE(cut->GetDescription().find(" - "), std::string::npos);
    // A reverse search limited to position 0 is a starts-with test: the tooltip must begin with
    // the page header.
    EXPECT_EQ(cut->GetTooltip().rfind(timeline::MarkupPageHeader(), 0), 0u);
    cut->ZoneIndex = 5; // a zone that is gone: no texts
    cut->UpdateTexts();
    EXPECT_EQ(cut->GetCaption(), "");
    cut->Release();
}

TEST(MyTrackBlock, StreamCardsNumberEachKindAndEscapeValues) {
    TMediaStreamsView view;
    TVideoStreamInfo v;
    v.Width = 1920;
    v.Height = 1080;
    v.FrameRate = 29.97;
    // The pixel aspect is the display aspect divided by the frame's own ratio: 16 * 1080 / (9 *
    // 1920) is 1, shown as 1:1. The second stream states the same shape unreduced, as 1920:1080.
    v.AspectX = 16; // display aspect: square pixels
    v.AspectY = 9;
    v.CodecName = "h<264>";
    view.Video = {v, v};
    view.Video[1].FrameRate = 25;
    view.Video[1].AspectX = 1920;
    view.Video[1].AspectY = 1080;
    TAudioStreamInfo a;
    a.Name = "en'g";
    // A stream with a zero sample rate must still get its card and its number.
    a.SampleRate = 0;
    view.Audio = {a};
    const std::string body = BuildStreamCards(view, "clip");
    EXPECT_NE(body.find("Video track 1:"), std::string::npos);
    EXPECT_NE(body.find("Video track 2:"), std::string::npos);
    EXPECT_NE(body.find("Audio track 1:"), std::string::npos);
    EXPECT_EQ(body.find("Audio track 2:"), std::string::npos);
    EXPECT_NE(body.find(">29.97 fps<"), std::string::npos);
    EXPECT_NE(body.find(">25 fps<"), std::string::npos);
    EXPECT_NE(body.find(">1:1<"), std::string::npos);
    EXPECT_NE(body.find(">1920x1080 pixels<"), std::string::npos);
    EXPECT_NE(body.find("h&#60;264&#62;"), std::string::npos);
    EXPECT_NE(body.find("en&#39;g"), std::string::npos);
    EXPECT_EQ(body.find("h<264>"), std::string::npos);
    // This check works because none of the values supplied contains a percent sign.
    EXPECT_EQ(body.find('%'), std::string::npos); // every placeholder filled
}

TEST(MyTrackBlock, ImageObjectCardShowsItsPictureFormatAndSize) {
    CVideoObjectHost host;
    auto* image = static_cast<CImageObject*>(host.AddTop(new CImageObject()));
    image->SetTitle("sea & sky");
    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    // The pointer is kept so that the test can later give a thumbnail to the very resource the
    // object shows.
    auto picture = MyMem::TRefPtr<CResourceImage>::Adopt(new CResourceImage(library));
    picture->m_nImageFormat = 4; // PNG
    picture->m_nImageSizeCX = 200;
    picture->m_nImageSizeCY = 100;
    ASSERT_TRUE(image->SetResource(0, ResourceRef(picture.Get())));

    // Without a thumbnail the block keeps its plain tooltip.
    CMyTrackBlock block;
    block.LinkedObject = ObjectRef(image);
    block.UpdateTexts();
    EXPECT_EQ(block.GetTooltip(), image->GetTypeAndName());
    const int icon = block.ImageID;

    picture->m_nThumbnailImageID = 7;
    // The thumbnail index is picked up only when the texts are updated again.
    block.UpdateTexts();
    const std::string card = block.GetTooltip();
    EXPECT_EQ(card.rfind(timeline::MarkupPageHeader(), 0), 0u);
    // The picture box has a fixed size that does not follow the 200x100 picture; the true size
    // appears only in the resolution line.
    EXPECT_NE(card.find("<Image Stretch='Fill' Width='128' Height='96' Source='7'/>"),
              std::string::npos);
    EXPECT_NE(card.find(timeline::EscapeMarkup(image->GetTypeAndName())), std::string::npos);
    EXPECT_NE(card.find(">Codec:<"), std::string::npos);
    EXPECT_NE(card.find(">PNG<"), std::string::npos);
    EXPECT_NE(card.find(">Resolution:<"), std::string::npos);
    EXPECT_NE(card.find(">200x100 pixels<"), std::string::npos);
    EXPECT_EQ(card.find('%'), std::string::npos);
    EXPECT_EQ(block.ImageID, icon); // the card leaves the block's picture alone
}
