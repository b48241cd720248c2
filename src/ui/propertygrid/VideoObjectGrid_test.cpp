// The video object's category in the headless property grid: the rows it shows alone, in an edit
// group, for an animation object and without a library; edits spread over the group and pushed
// into the open media files; the marks of differing values; the source item's dialog paths; the
// geometry and cropping commands.

#include <cmath>
#include <functional>
#include <limits>

#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/RecordingJoiner.h"
#include "model/library/MediaResource.h"
#include "model/library/MediaResourceRegistration.h"
#include "model/library/ResourceAnimation.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/image/ImageTestSupport.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/video/AnimationObject.h"
#include "objects/video/VideoObject.h"
#include "platform/media/classes/RecordingMediaFile.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using namespace qc::imagetest;
using media::test::CRecordingMediaFile;
using qc::ui::test::GridFixture;

// Counts the messages shown by key (the object grid's service).
struct KeyMessages : IObjectGridServices {
    std::vector<std::string> keys;
    // Message and code of each post, in the order they came, so a test can compare the whole
    // sequence.
    std::vector<std::pair<int, int>> posted;
    // Answers at once and shows nothing, so an edit that reports an error does not wait for a
    // user. Only the key is kept; the flags and the text are dropped.
    int MessageBoxKey(const std::string& key, unsigned, const std::string&) override {
        keys.push_back(key);
        return 1;
    }
    bool PostToCanvas(CBaseObject*, int message, int code) override {
        posted.emplace_back(message, code);
        return true;
    }
};

// Gives each test a host, a grid and recorders. AddVideo builds an object whose media file logs
// what it is told, Change reports an edit the way the grid does, and the test then compares
// settings, rows and logs. Objects are handed to the host, so the raw pointers the tests hold are
// never deleted by them.
class VideoGrid : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        // The services are a member of this fixture, so the registration made here has to be taken
        // back in TearDown before the member is destroyed.
        SetObjectGridServices(&services);
        qc::library::RegisterMediaResourceKinds();
        qc::library::RegisterAnimationResourceKind();
    }
    void TearDown() override { SetObjectGridServices(nullptr); }

    // A video object on a resource of the given frame size, with an open descriptor whose media
    // file records what it is told.
    CVideoObject* AddVideo(int width, int height, int id, int audioStreams = 1,
                           CBaseObject* made = nullptr) {
        // A caller may pass an object of a derived class in made; its presence also switches the
        // resource below to the animation type, so made is meant for animation objects only.
        auto* video = static_cast<CVideoObject*>(host.AddTop(made ? made : new CVideoObject()));
        video->SetStartAndDuration(0, 100, false);
        video->SetRect(0, 0, 320, 240);
        auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
        resource->m_nObjectType = made ? IResource::kAnimation : IResource::kVideo;
        resource->m_nImageSizeCX = width;
        resource->m_nImageSizeCY = height;
        resource->m_nObjectID = id;
        EXPECT_TRUE(video->SetResource(0, ResourceRef(resource.Get())));
        // Holds a reference for the whole test, so the resource outlives a test that takes it off
        // the object again.
        resources.push_back(resource);
        CFileDesc* file = nullptr;
        CreateFileDesc(&file, nullptr);
        file->m_bOpened = 1;
        file->m_nVideoStreams = 1;
        TVideoStreamInfo info;
        info.Width = width;
        info.Height = height;
        file->m_MediaInfo.VideoStreams.push_back(info);
        // The stream count and the length of the info list describe the same thing and are set
        // together. With two streams the names become "Track 0" and "Track 1", so the number in a
        // name is the index of the track.
        file->m_nAudioStreams = audioStreams;
        file->m_MediaInfo.AudioStreams.resize(std::size_t(audioStreams));
        for (int i = 0; i < audioStreams; ++i)
            file->m_MediaInfo.AudioStreams[std::size_t(i)].Name = "Track " + std::to_string(i);
        auto* recording = new CRecordingMediaFile();
        // Adopt takes over the reference that new created, so the descriptor owns the file. The
        // pointer put into files is a plain one and is valid only while the descriptor lives.
        file->m_pMediaFile = media::Ref<media::IMediaFile>::Adopt(recording);
        files.push_back(recording);
        video->ShareFileDesc(file);
        // Gives up the reference from CreateFileDesc. This has to follow ShareFileDesc, by which
        // time the object holds the descriptor itself.
        file->Release();
        video->SetJoinedDurations(2000, 2000);
        // Without audio streams the track is -1, the value that stands for no audio; otherwise the
        // first track is chosen.
        video->SetAudioTrackValue(audioStreams > 0 ? 0 : -1);
        return video;
    }
    // The cast is unchecked: it holds only for objects from AddVideo that still have the
    // descriptor and media file made there.
    CRecordingMediaFile& FileOf(CVideoObject* video) {
        return *static_cast<CRecordingMediaFile*>(video->GetFileDesc()->m_pMediaFile.Get());
    }
    // Plays one grid notice and returns what the object answers. The text goes into the row first,
    // since the object reads the new value from there; an empty value leaves the row alone, which
    // is what button clicks and commands without a row need. A button of -1 stands for a plain
    // change of the value.
    int Change(CVideoObject* o, IGridItem* item, const std::string& value, int button = -1,
               int member = 0) {
        if (item && !value.empty())
            item->SetValue(value);
        PropertyChange c;
        c.notice.item = item;
        c.notice.kind = button;
        // Only the synch menu carries a member index and the reapply flag. The flag is 1 just when
        // the object has an edit group, so a lone object sends 0.
        if (button == kSynchWithKind) {
            c.notice.menuIndex = member;
            c.notice.reapply = o->GetEditGroup().empty() ? 0 : 1;
        }
        return o->OnPropertyChanged(c);
    }

    MessageRecorder messages;
    KeyMessages services;
    CImageHost host;
    std::vector<VideoResourceRef> resources;
    std::vector<CRecordingMediaFile*> files;
};

// Fills the grid for a single object with default settings and checks the order of the rows, their
// ranges, their buttons and which of them start hidden or read-only.
TEST_F(VideoGrid, OneObjectShowsEveryRowInOrder) {
    CVideoObject* video = AddVideo(1920, 1080, 7);
    video->FillPropertyGrid(Context());
    const CVideoObject::GridRows& r = video->GetGridRows();
    ASSERT_TRUE(r.category);
    EXPECT_EQ(r.category->GetCaption(), "Video object settings");
    const std::vector<std::string> captions = Captions(r.category.Get());
    // The top rows in grid order.
    std::vector<std::string> top;
    // Walks the direct children only, so rows nested under another row do not disturb the order
    // compared here. The nested ones are looked up in captions, which reaches deeper levels.
    for (int i = 0; i < r.category->GetChildCount(); ++i)
        top.push_back(r.category->GetChild(i)->GetCaption());
    EXPECT_EQ(top, (std::vector<std::string>{
                       "Video", "Resolution", "Video duration", "Cutting and splitting",
                       "Cropped borders", "Stretch video", "Resize mode", "Fill background",
                       "Loop mode", "Playing backwards", "Speed (%)", "Audio stretching mode",
                       "Audio volume (dB)", "Audio track", "Split to video and audio"}));
    for (const char* caption : {"Set the original size", "Set the source duration",
                                "Trimmed area (frames)", "Crop tools...", "Left", "Bottom"})
        EXPECT_TRUE(Has(captions, caption)) << caption;
    // Kinds, ranges and buttons.
    EXPECT_EQ(r.speed->GetItemKind(), GridItemKind::Number);
    // The speed is a percentage: 1 is the lowest value the row offers, and 20000 is 200 times the
    // normal speed.
    EXPECT_EQ(r.speed->GetFirstSpin()->GetMin(), 1);
    EXPECT_EQ(r.speed->GetFirstSpin()->GetMax(), 20000);
    EXPECT_EQ(r.decoder->GetConstraintCount(), 7);
    EXPECT_EQ(r.deinterlacing->GetConstraintCount(), 10);
    EXPECT_EQ(r.loopMode->GetConstraintCount(), 4);
    EXPECT_EQ(r.resolution->GetValue(), "1920; 1080");
    EXPECT_TRUE(r.resolution->GetReadOnly());
    // Pairs a row with the id of a button it must carry. The duration row is listed three times
    // because three of its buttons are checked.
    for (auto [row, id] : {std::pair{r.video.Get(), 1002},
                           {r.resolution.Get(), 1006},
                           {r.duration.Get(), 1007},
                           {r.duration.Get(), 1010},
                           {r.duration.Get(), 1011},
                           {r.startTrim.Get(), 1008},
                           {r.endTrim.Get(), 1009},
                           {r.borders.Get(), 1005}})
        EXPECT_NE(row->FindInplaceButton(id), nullptr) << id;
    // The HDR value rows carry their toggles.
    EXPECT_NE(r.npl->FindInplaceButton(9), nullptr);
    EXPECT_TRUE(r.npl->GetReadOnly()) << "the colour profile 0 leaves it off";
    // A frame size without a display aspect: no re-aspect row; no embedded LUT.
    EXPECT_FALSE(r.reaspect);
    EXPECT_FALSE(r.embeddedLut);
    // The optical-flow rows only for mode 2.
    EXPECT_TRUE(r.flowType->IsHidden());
    // These rows are built and then hidden, not left out, so their pointers are valid at other
    // modes too. The test of the fill states sees quality shown at mode 2.
    EXPECT_TRUE(r.quality->IsHidden());
    EXPECT_TRUE(r.blurLevel->IsHidden());
    // Audio present: the volume editable, the split shown.
    EXPECT_FALSE(r.volume->GetReadOnly());
    EXPECT_FALSE(r.split->IsHidden());
}

// Checks a group of two that differs in resource, frame size and resize mode but not in loop mode:
// the first three are marked and the last is not. Rows that make sense for one clip only, such as
// the trims, must be missing.
TEST_F(VideoGrid, TwoObjectsMarkDifferencesAndLeaveOutSingleRows) {
    CVideoObject* video = AddVideo(1920, 1080, 7);
    CVideoObject* other = AddVideo(1280, 720, 8);
    other->GetSettings().Mode = 16;
    // The group lists the other members; the object that fills the grid is not in it.
    std::vector<CBaseObject*> group{other};
    video->SetEditGroup(&group);
    video->FillPropertyGrid(Context());
    const CVideoObject::GridRows& r = video->GetGridRows();
    ASSERT_TRUE(r.category);
    const std::vector<std::string> captions = Captions(r.category.Get());
    for (const char* absent : {"Cutting and splitting", "Crop tools..."})
        EXPECT_FALSE(Has(captions, absent)) << absent;
    EXPECT_FALSE(r.startTrim);
    EXPECT_FALSE(r.endTrim);
    // The borders row itself stays for a group and only loses the button that it has for a single
    // object.
    EXPECT_EQ(r.borders->FindInplaceButton(1005), nullptr);
    EXPECT_TRUE(r.resolution->GetHighlight());
    EXPECT_TRUE(r.resizeMode->GetHighlight());
    EXPECT_TRUE(r.video->GetHighlight());
    EXPECT_FALSE(r.loopMode->GetHighlight());

    // With an audio object in the selection the category is left out.
    struct Sound : CImageObject {
        // The class id is all that sets this apart from a plain CImageObject. One such member is
        // enough to drop the category, although the other member is still a video.
        Sound() { SetClassId(35); }
    } sound;
    std::vector<CBaseObject*> mixed{other, &sound};
    video->SetEditGroup(&mixed);
    video->FillPropertyGrid(Context());
    EXPECT_FALSE(video->GetGridRows().category);
    // The group names sound, which lives on this stack, while the video stays in the fixture's
    // host after the test body ends. The group therefore has to be taken off here.
    video->SetEditGroup(nullptr);
}

// Each case builds a fresh pair of equal objects, lets setup change one thing and looks at one row
// of the first object. A case without a change guards against marks that appear for equal values.
TEST_F(VideoGrid, MarksFollowTheGroupsValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(CVideoObject&, CVideoObject&)> setup;
        std::function<IGridItem*(const CVideoObject::GridRows&)> row;
        bool marked;
    } cases[] = {
        {"NaN volumes differ",
         [nan](CVideoObject& a, CVideoObject& b) {
             // NaN compares unequal even to itself, so two volumes that are both NaN still count
             // as different.
             a.GetSettings().AudioVolume = nan;
             b.GetSettings().AudioVolume = nan;
         },
         [](const auto& r) { return r.volume.Get(); }, true},
        {"equal volumes", [](CVideoObject&, CVideoObject&) {},
         [](const auto& r) { return r.volume.Get(); }, false},
        {"one edge of the borders",
         [](CVideoObject&, CVideoObject& b) { b.GetSettings().CuttedBorders.bottom = 1; },
         [](const auto& r) { return r.borders.Get(); }, true},
        {"equal resolution", [](CVideoObject&, CVideoObject&) {},
         [](const auto& r) { return r.resolution.Get(); }, false},
        {"a member without a resource",
         [](CVideoObject&, CVideoObject& b) { b.SetResource(0, ResourceRef()); },
         [](const auto& r) { return r.resolution.Get(); }, true},
        {"a check box and its key buttons",
         [](CVideoObject&, CVideoObject& b) { b.GetSettings().PlayingBackwards = 1; },
         [](const auto& r) { return r.backwards.Get(); }, true},
    };
    for (const Case& c : cases) {
        // Both objects get the same size and the same resource id, through two separate resources.
        // Only what setup does can cause a mark, and equal values must agree without being the
        // same resource object.
        CVideoObject* a = AddVideo(1920, 1080, 7);
        CVideoObject* b = AddVideo(1920, 1080, 7);
        c.setup(*a, *b);
        std::vector<CBaseObject*> group{b};
        a->SetEditGroup(&group);
        a->FillPropertyGrid(Context());
        IGridItem* row = c.row(a->GetGridRows());
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(row->GetHighlight(), c.marked) << c.what;
        // A check box row also has button 8 for taking over a member's value. It is visible
        // exactly when the row is marked.
        if (row->GetItemKind() == GridItemKind::BoolCtrl) {
            IGridInplaceButton* synch = row->FindInplaceButton(8);
            ASSERT_NE(synch, nullptr) << c.what;
            EXPECT_EQ(synch->IsVisible(), c.marked) << c.what;
        }
        a->SetEditGroup(nullptr);
    }
    // No resource and a resource of id -1 agree; an empty group marks nothing.
    CVideoObject plain;
    CVideoObject* a = AddVideo(1920, 1080, -1);
    a->FillPropertyGrid(Context());
    EXPECT_FALSE(a->GetGridRows().video->GetHighlight());
    std::vector<CBaseObject*> none;
    a->SetEditGroup(&none);
    // Changes the value away from its default to show that the mark depends on members that
    // differ, not on the value being unusual.
    a->GetSettings().Mode = 4;
    a->FillPropertyGrid(Context());
    EXPECT_FALSE(a->GetGridRows().resizeMode->GetHighlight());
    a->SetEditGroup(nullptr);
    // Passes a null row together with an object that has no group. Nothing is compared afterwards:
    // the call passes by returning without touching the row.
    qc::objects::MarkItemIfGroupDiffers<IGridItem>(true, &plain, nullptr,
                                                   [](const CVideoObject&) { return 1; });
}

// Covers the two fills that build only a part of the rows: an animation object has no decoder, HDR
// or audio rows, and a video object whose host has no library has no source row.
TEST_F(VideoGrid, AnimationObjectsAndObjectsWithoutALibrary) {
    CVideoObject* animation = AddVideo(640, 360, 3, 1, new CAnimationObject());
    animation->FillPropertyGrid(Context());
    const CVideoObject::GridRows& r = animation->GetGridRows();
    ASSERT_TRUE(r.video);
    // The source row keeps the same button id as for a video; the tooltip is what tells the two
    // apart.
    EXPECT_NE(r.video->FindInplaceButton(1002), nullptr);
    EXPECT_EQ(r.video->FindInplaceButton(1002)->GetTooltip(), "New...");
    for (const GridItemRef* row :
         {&r.decoder, &r.processing, &r.hdrMode, &r.deinterlacing, &r.reaspect, &r.embeddedLut,
          &r.syncAudio, &r.volume, &r.audioTrack, &r.split})
        EXPECT_FALSE(*row);

    // Without a library: part A is left out, part B built.
    CVideoObjectHost bare;
    // Put together by hand because AddVideo always uses the fixture's own host. No file descriptor
    // is shared in either, so the fill must also cope with an object that has only a resource.
    auto* video = static_cast<CVideoObject*>(bare.AddTop(new CVideoObject()));
    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    resource->m_nObjectType = IResource::kVideo;
    resource->m_nImageSizeCX = 320;
    resource->m_nImageSizeCY = 240;
    video->SetResource(0, ResourceRef(resource.Get()));
    video->FillPropertyGrid(Context());
    EXPECT_FALSE(video->GetGridRows().video);
    EXPECT_TRUE(video->GetGridRows().resolution);
}

// Sets stored values before a fill and checks the state the rows start in, as opposed to the tests
// that change a value through a row.
TEST_F(VideoGrid, FillStatesOfHdrReframingAudioAndTrims) {
    struct HdrCase {
        // In these cases mode 1 locks all the rows. At modes 0 and 2 the profile stays editable,
        // the level row needs only its own flag, and the npl row needs its flag and profile 1
        // together: the third case has the flag on and is still locked, because its profile is 0.
        int mode, profile;
        bool useNpl, useLevel;
        bool profileRo, nplRo, nplButtons, levelRo, levelButtons;
    } hdr[] = {
        {1, 1, true, true, true, true, false, true, false},
        {0, 1, true, true, false, false, true, false, true},
        {0, 0, true, true, false, true, false, false, true},
        {2, 1, false, false, false, true, true, true, true},
    };
    for (const HdrCase& c : hdr) {
        CVideoObject* v = AddVideo(1920, 1080, 7);
        auto& s = v->GetSettings();
        s.HDRUsingMode = c.mode;
        // What the table calls the profile is stored in HDRToneMappingAlgo. The tone mapping row
        // has a setting of its own, HDRToneMapping, which this loop leaves at its default.
        s.HDRToneMappingAlgo = c.profile;
        s.HDRUseNPL = c.useNpl;
        s.HDRUseTMLevel = c.useLevel;
        v->FillPropertyGrid(Context());
        const auto& r = v->GetGridRows();
        EXPECT_EQ(r.colorProfile->GetReadOnly(), c.profileRo) << c.mode << c.profile;
        EXPECT_EQ(r.toneMapping->GetReadOnly(), c.profileRo) << c.mode << c.profile;
        EXPECT_EQ(r.npl->GetReadOnly(), c.nplRo) << c.mode << c.profile;
        EXPECT_EQ(r.level->GetReadOnly(), c.levelRo) << c.mode << c.profile;
    }
    for (int mode : {0, 1, 2}) {
        CVideoObject* v = AddVideo(1920, 1080, 7);
        v->GetSettings().ReframingMode = mode;
        v->FillPropertyGrid(Context());
        EXPECT_EQ(v->GetGridRows().quality->IsHidden(), mode != 2) << mode;
    }
    // No audio stream.
    CVideoObject* silent = AddVideo(1920, 1080, 7, 0);
    silent->FillPropertyGrid(Context());
    const auto& r = silent->GetGridRows();
    EXPECT_EQ(r.audioTrack->GetValue(), "Don't use audio");
    EXPECT_TRUE(r.volume->GetReadOnly());
    EXPECT_TRUE(r.split->IsHidden());
    // Trims at 25 fps: a partial frame counts.
    for (auto [ms, frames] : {std::pair{1000.0, 25L}, {1001.0, 26L}}) {
        CVideoObject* v = AddVideo(1920, 1080, 7);
        v->SetCuttedOffsets(ms, std::nullopt);
        v->FillPropertyGrid(Context());
        auto* n = dynamic_cast<IGridNumberItem*>(v->GetGridRows().startFrames.Get());
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->GetNumber(), frames) << ms;
    }
    // "Blending method" stores 1 and the refilled list shows the first option of value 1.
    CVideoObject* v = AddVideo(1920, 1080, 7);
    v->FillPropertyGrid(Context());
    Change(v, v->GetGridRows().deinterlacing.Get(), "Blending method");
    EXPECT_EQ(v->GetSettings().DeinterlacingMode, 1);
    // Compares the complete log, so the edit must put the property once and follow it with one
    // release request, in that order.
    EXPECT_EQ(FileOf(v).log, (std::vector<std::string>{"put DeinterlacingMode", "release -2,1"}));
    v->FillPropertyGrid(Context());
    // More than one caption stands for the value 1. Only the number is stored, so a refill cannot
    // know which caption was picked and settles on index 1.
    EXPECT_NE(v->GetGridRows().deinterlacing->GetValue(), "Blending method");
    EXPECT_EQ(v->GetGridRows().deinterlacing->GetSelectedConstraintIndex(), 1);
}

// Follows edits made on the first object of a group of three to the other two, with durations
// chosen to reach the limits: a clip of one frame, a source slightly longer than a whole number of
// frames and a decoder that is refused.
TEST_F(VideoGrid, SpeedRetimingAndDecoderEditsReachTheGroup) {
    CVideoObject* a = AddVideo(1920, 1080, 7);
    CVideoObject* b = AddVideo(1920, 1080, 7);
    CVideoObject* c = AddVideo(1920, 1080, 7);
    b->SetStartAndDuration(0, 1, false);
    std::vector<CBaseObject*> group{b, c};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    // At 200 % the 100 frames become 50. The clip of one frame would come to half a frame and is
    // held at 1.
    Change(a, a->GetGridRows().speed.Get(), "200");
    EXPECT_EQ(a->GetDuration(), 50);
    EXPECT_EQ(b->GetDuration(), 1) << "a one-frame object stays one frame";
    EXPECT_EQ(c->GetSettings().Reframing, 200);
    // Starts from the result of the edit before: 50 frames at 200 % give 50 * 200 / 300 = 33.3
    // frames at 300 %, stored as 33.
    Change(a, a->GetGridRows().speed.Get(), "300");
    EXPECT_EQ(a->GetDuration(), 33);

    // Re-time from the source: 1000 ms at 30 fps.
    host.FrameRate = 30;
    b->SetStartAndDuration(1000, 100, false);
    c->SetStartAndDuration(2000, 33, false);
    a->GetSettings().Reframing = 100;
    a->SetJoinedDurations(1000, 1000);
    // The extra thirtieth of a millisecond makes 30.001 frames, which rounds up to 31, while
    // exactly 1000 ms stays at 30.
    b->SetJoinedDurations(1000.0 + 1.0 / 30.0, 1000);
    b->GetSettings().Reframing = 100;
    // This command belongs to no row, so Change gets a null item and sends only the command
    // number.
    Change(a, nullptr, "", kVideoSourceDurationCommand);
    EXPECT_EQ(a->GetDuration(), 30);
    EXPECT_EQ(b->GetDuration(), 31);
    // Back to the rate the fixture started with, so that what follows does not run at 30.
    host.FrameRate = 25;

    // A hardware decoder that cannot be used: each falls back, one message, nothing later.
    for (CVideoObject* o : {a, b, c})
        FileOf(o).hardwareState = 1;
    a->FillPropertyGrid(Context());
    a->GetSettings().PlayingBackwards = 0;
    Change(a, a->GetGridRows().decoder.Get(), "HWSettings.DXVA");
    for (CVideoObject* o : {a, b, c})
        EXPECT_EQ(o->GetSettings().HWDecoderType, 0);
    // Comparing the whole list, and not just its last entry, proves that three refused objects
    // lead to a single message.
    EXPECT_EQ(services.keys, std::vector<std::string>{"Errors.HWAccelNotSupported"});
    a->SetEditGroup(nullptr);
}

// Checks values that depend on each other: choosing a tone mapping resets its level, a toggle
// changes whether a row can be edited, and the synch menu copies one member's value to all.
TEST_F(VideoGrid, ToneMappingSyncAndSynchWith) {
    CVideoObject* a = AddVideo(1920, 1080, 7);
    CVideoObject* b = AddVideo(1920, 1080, 7);
    CVideoObject* c = AddVideo(1920, 1080, 7);
    // This member already has the tone mapping that is chosen below, with a level of its own. The
    // edit changes nothing for it, so its level must not be reset to 1.
    c->GetSettings().HDRToneMapping = 2;
    c->GetSettings().HDRToneMappingLevel = 7;
    std::vector<CBaseObject*> group{b, c};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    Change(a, a->GetGridRows().toneMapping.Get(), "HDR.ToneMapping2");
    EXPECT_DOUBLE_EQ(a->GetSettings().HDRToneMappingLevel, 1.0);
    EXPECT_DOUBLE_EQ(b->GetSettings().HDRToneMappingLevel, 1.0);
    EXPECT_DOUBLE_EQ(c->GetSettings().HDRToneMappingLevel, 7.0) << "already at 2: kept";
    ASSERT_TRUE(a->GetDecoderSettings());
    // The decoder gets a tenth of the stored level here: 1.0 in the settings arrives as 0.1.
    EXPECT_DOUBLE_EQ(a->GetDecoderSettings()->GetDouble("HDRToneMappingLevel", 0, 0), 0.1);
    EXPECT_FALSE(FileOf(a).Values("VDecoderSettings").empty());

    // The toggle of "Level": the group's flags flip and the row's state follows.
    {
        a->GetSettings().HDRToneMappingAlgo = 1;
        a->FillPropertyGrid(Context());
        IGridInplaceButton* toggle = a->GetGridRows().level->FindInplaceButton(9);
        ASSERT_NE(toggle, nullptr);
        // Built by hand instead of through Change, because this notice must name the clicked
        // button itself.
        PropertyChange click;
        click.notice.kind = 9;
        click.notice.button = toggle;
        const bool before = a->GetSettings().HDRUseTMLevel;
        a->OnPropertyChanged(click);
        for (CVideoObject* o : {a, b, c})
            EXPECT_EQ(o->GetSettings().HDRUseTMLevel, !before);
        // Read-only is the opposite of the flag. If the flag was on before, the click turned it
        // off and the row is locked, so the row's state now equals the old flag.
        EXPECT_EQ(a->GetGridRows().level->GetReadOnly(), before) << "editable once used";
    }

    // "Sync audio": a 16-bit -1 to each media file, then 0.
    Change(a, a->GetGridRows().syncAudio.Get(), "1");
    for (CVideoObject* o : {a, b, c}) {
        const auto values = FileOf(o).Values("UseAudioResync");
        ASSERT_EQ(values.size(), 1u);
        // The type is checked apart from the number, since AsInt64 widens the value and -1 alone
        // would not show that it was sent with 16 bits.
        EXPECT_EQ(values[0].Type(), media::ValueType::Int16);
        EXPECT_EQ(values[0].AsInt64().value_or(0), -1);
    }

    // Synch with member 2 copies its value; index 0 or beyond the group: the object's own.
    a->FillPropertyGrid(Context());
    // Three different values show where the copy comes from. Members count from 1 in the order of
    // the group, so index 2 is c and all objects end at 3.
    c->GetSettings().LoopMode = 3;
    a->GetSettings().LoopMode = 1;
    b->GetSettings().LoopMode = 2;
    Change(a, a->GetGridRows().loopMode.Get(), "", kSynchWithKind, 2);
    EXPECT_EQ(a->GetSettings().LoopMode, 3);
    EXPECT_EQ(b->GetSettings().LoopMode, 3);
    for (int index : {0, 5}) {
        a->GetSettings().LoopMode = 4;
        // The setting and the row are both put to 4, because an index that names no member spreads
        // the object's own value and the fill above left the row showing an older one.
        dynamic_cast<IGridEnumItem*>(a->GetGridRows().loopMode.Get())->SetEnum(4);
        Change(a, a->GetGridRows().loopMode.Get(), "", kSynchWithKind, index);
        EXPECT_EQ(b->GetSettings().LoopMode, 4) << index;
        EXPECT_EQ(c->GetSettings().LoopMode, 4) << index;
    }
    // A check box takes the copied value.
    b->GetSettings().PlayingBackwards = 1;
    // Index 1 is b. The row is checked as well as the setting, since the copied value must show
    // without a new fill.
    Change(a, a->GetGridRows().backwards.Get(), "", kSynchWithKind, 1);
    EXPECT_EQ(a->GetSettings().PlayingBackwards, 1);
    EXPECT_TRUE(dynamic_cast<IGridBoolItem*>(a->GetGridRows().backwards.Get())->GetBool());
    a->SetEditGroup(nullptr);
}

// Goes through edits whose effect reaches beyond one setting: the current stream of the
// descriptor, the rows that depend on audio, the split markers, the request posted to the editor
// and the duration.
TEST_F(VideoGrid, TracksTrimsSplitAndStoredSpeedsOutsideTheRange) {
    CVideoObject* a = AddVideo(1920, 1080, 7, 2);
    CVideoObject* b = AddVideo(1920, 1080, 7, 2);
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    Change(a, a->GetGridRows().audioTrack.Get(), "Track 1");
    EXPECT_EQ(a->GetAudioTrack(), 1);
    EXPECT_EQ(b->GetAudioTrack(), 1);
    // The choice must reach the open descriptor too, not just the stored track number of the
    // member.
    EXPECT_EQ(b->GetFileDesc()->m_nCurrentAudioStream, 1);
    Change(a, a->GetGridRows().audioTrack.Get(), "Don't use audio");
    EXPECT_EQ(b->GetAudioTrack(), -1);
    // There is no fill after the edit, so the edit itself has to lock the volume and hide the
    // split.
    EXPECT_TRUE(a->GetGridRows().volume->GetReadOnly());
    EXPECT_TRUE(a->GetGridRows().split->IsHidden());

    // A decoder change ends the change: the split markers stay (a later step would drop them).
    a->SplitMarkers().push_back(500);
    Change(a, a->GetGridRows().decoder.Get(), "HWSettings.Software");
    EXPECT_EQ(a->GetMarkers().size(), 1u);
    EXPECT_TRUE(services.keys.empty()) << "software needs no check";
    a->SetEditGroup(nullptr);

    // Alone: the split button posts the split to the editor and shows no audio.
    a->SetAudioTrackValue(0);
    a->FillPropertyGrid(Context());
    auto* split = dynamic_cast<IGridButtonItem*>(a->GetGridRows().split.Get());
    ASSERT_NE(split, nullptr);
    split->SetCheck(0);
    Change(a, split, "");
    // The whole list is compared, so one click must post exactly one request.
    EXPECT_EQ(services.posted, (std::vector<std::pair<int, int>>{{1208, 32}}));
    EXPECT_EQ(a->GetGridRows().audioTrack->GetValue(), "Don't use audio");

    // The end trim's reset button: no end trim.
    a->SetCuttedOffsets(std::nullopt, 1500);
    a->FillPropertyGrid(Context());
    Change(a, a->GetGridRows().endTrim.Get(), "", kVideoResetEndTrimCommand);
    // A missing end trim is stored as a very late offset and not as 0, so code that reads it must
    // compare with the threshold.
    EXPECT_GE(a->GetCuttedROffset(), kNoEndTrimThreshold);

    // A stored speed of 0 or below counts as 1 %: a speed edit gives a finite duration.
    CVideoObject* odd = AddVideo(1920, 1080, 7);
    // Taken as it stands, -5 would give 100 * -5 / 100 = -5 frames. Counted as 1 % it gives 100 *
    // 1 / 100 = 1 frame.
    odd->GetSettings().Reframing = -5;
    odd->FillPropertyGrid(Context());
    Change(odd, odd->GetGridRows().speed.Get(), "100");
    EXPECT_EQ(odd->GetSettings().Reframing, 100);
    EXPECT_EQ(odd->GetDuration(), 1) << "100 frames at 1 % play one frame at 100 %";
}

// Changes the stream info between fills to show that the re-aspect row and the LUT row come and go
// with it.
TEST_F(VideoGrid, ReaspectRowForNonSquarePixels) {
    CVideoObject* v = AddVideo(720, 576, 7);
    // A reference into the descriptor's own list, so each change below is seen by the next fill
    // without sharing the descriptor again.
    TVideoStreamInfo& info = v->GetFileDesc()->m_MediaInfo.VideoStreams[0];
    info.AspectX = 16;
    info.AspectY = 9;
    v->FillPropertyGrid(Context());
    ASSERT_TRUE(v->GetGridRows().reaspect);
    EXPECT_EQ(v->GetGridRows().reaspect->GetConstraintCount(), 3);
    // An aspect equal to the frame size means square pixels, so there is nothing to correct and
    // the row disappears.
    info.AspectX = 720;
    info.AspectY = 576;
    v->FillPropertyGrid(Context());
    EXPECT_FALSE(v->GetGridRows().reaspect);
    EXPECT_FALSE(v->GetGridRows().embeddedLut);
    TCameraMetaInfo meta;
    meta.LutSize = 17;
    info.MetaInfo = meta;
    v->FillPropertyGrid(Context());
    ASSERT_TRUE(v->GetGridRows().embeddedLut);
    EXPECT_NE(v->GetGridRows().embeddedLut->FindInplaceButton(kVideoExportLutCommand), nullptr);
    // A row of another class is no row for the marks.
    CVideoObject* other = AddVideo(720, 576, 8);
    std::vector<CBaseObject*> group{other};
    v->SetEditGroup(&group);
    v->FillPropertyGrid(Context());
    IGridItem* plain = v->GetGridRows().duration.Get();
    // Clears the mark first, so the check below sees only what the call does. The ids 7 and 8
    // differ and would mark a matching row, but the duration row is not an enum item and must be
    // left alone.
    plain->SetHighlight(false);
    qc::objects::MarkItemIfGroupDiffers<IGridEnumItem>(
        true, v, plain, [](const CVideoObject& o) { return o.GetResource(0)->GetObjectID(); });
    EXPECT_FALSE(plain->GetHighlight());
    v->SetEditGroup(nullptr);
}

// The clips lie at 0 to 50, 40 to 140 and 130 to 180, so the middle one overlaps each neighbour by
// 10 frames. At 200 % it shrinks to 50 frames, and the mixes must go on both sides, including the
// neighbours' halves.
TEST(VideoGroupSpeed, RemovesTheMixesWithTheNeighbours) {
    qc::objtest::CTestLayerScene s;
    auto* before = s.Add(1, 0, 50, 0, 10);
    auto* video = new CVideoObject();
    video->SetObjectId(2);
    video->SetStartAndDuration(40, 100, false);
    video->SetMix(10, 10);
    s.container.AddTop(video, s.layer);
    auto* after = s.Add(3, 130, 50, 10, 0);
    // Makes sure the scene really starts with a mix; without one, the zeros checked below would
    // prove nothing.
    ASSERT_TRUE(video->HasMix());
    video->ApplyGroupSpeed(nullptr, 200, qc::MakeTimeCodeFormatForRate(25), nullptr);
    EXPECT_EQ(video->GetDuration(), 50);
    EXPECT_EQ(video->GetLeftMix() + video->GetRightMix(), 0);
    EXPECT_EQ(before->GetRightMix(), 0);
    EXPECT_EQ(after->GetLeftMix(), 0);
}

// Transitions that overlap no neighbour are the clip's own and the next clip's own: a speed change
// keeps them, cut down to the clip's new length.
TEST(VideoGroupSpeed, KeepsTransitionsOfTheClipsOwn) {
    struct Case {
        int reframing, duration, in, out;
    };
    // At 200 % the clip has 50 frames and both transitions, 25 and 15, still fit. At 1000 % it has
    // 10 frames, so each of them is cut to 10.
    for (const Case& c : {Case{200, 50, 25, 15}, Case{1000, 10, 10, 10}}) {
        SCOPED_TRACE(c.reframing);
        qc::objtest::CTestLayerScene s;
        s.Add(1, 0, 50);
        auto* video = new CVideoObject();
        video->SetObjectId(2);
        // The clip runs from 60 to 160, with a gap of 10 frames to the clip that ends at 50 and to
        // the one that starts at 170. Nothing overlaps, so these transitions are not mixes.
        video->SetStartAndDuration(60, 100, false);
        video->SetMix(25, 15);
        s.container.AddTop(video, s.layer);
        auto* after = s.Add(3, 170, 50, 15, 0);
        // Calls the object directly, without a grid, as the test above does. The next clip's
        // transition of 15 must survive although the gap before it grows.
        video->ApplyGroupSpeed(nullptr, c.reframing, qc::MakeTimeCodeFormatForRate(25), nullptr);
        EXPECT_EQ(video->GetDuration(), c.duration);
        EXPECT_EQ(video->GetLeftMix(), c.in);
        EXPECT_EQ(video->GetRightMix(), c.out);
        EXPECT_EQ(after->GetLeftMix(), 15);
    }
}

TEST_F(VideoGrid, WaveformListsSynchFromAMemberAndRefreshKeepsTheRows) {
    CVideoObject* a = AddVideo(1920, 1080, 7);
    CVideoObject* b = AddVideo(1920, 1080, 7);
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    // Differs from the default the first object keeps, which is why the row is marked before the
    // synch.
    b->GetSettings().UseAudioStretchMode = 0;
    a->FillPropertyGrid(Context());
    EXPECT_TRUE(a->GetGridRows().stretchMode->GetHighlight());
    Change(a, a->GetGridRows().stretchMode.Get(), "", kSynchWithKind, 1);
    EXPECT_EQ(a->GetSettings().UseAudioStretchMode, 0);
    // The synch makes the values equal, and the mark must go at once, without another fill.
    EXPECT_FALSE(a->GetGridRows().stretchMode->GetHighlight());
    // A refresh of the cursor time keeps the category's rows.
    GridRefreshContext refresh = Context();
    refresh.refresh = 1;
    a->FillPropertyGrid(refresh);
    EXPECT_TRUE(a->GetGridRows().speed);
    a->SetEditGroup(nullptr);
}

// Tests the arithmetic behind the group edits without objects or rows, so a wrong rounding shows
// here apart from the grid.
TEST_F(VideoGrid, SmallSumsOfTheGroupEdits) {
    using qc::objects::CalcReaspectedSize;
    // The height is kept and the width follows the aspect: 576 * 16 / 9 = 1024. The width is cut
    // to a whole number first and an odd one then goes up to the next even one: 853 becomes 854,
    // but 852.9 becomes 852. An aspect with a zero side leaves the size as it is.
    struct Case {
        SIZE size, aspect, expected;
    } cases[] = {
        {{720, 576}, {16, 9}, {1024, 576}},      {{720, 480}, {4, 3}, {640, 480}},
        {{1920, 1080}, {16, 9}, {1920, 1080}},   {{1, 1000}, {853, 1000}, {854, 1000}},
        {{1, 1000}, {8529, 10000}, {852, 1000}}, {{720, 576}, {0, 9}, {720, 576}},
        {{720, 576}, {720, 576}, {720, 576}},
    };
    for (const Case& c : cases) {
        const SIZE got = CalcReaspectedSize(c.size, c.aspect);
        EXPECT_EQ(got.cx, c.expected.cx) << c.size.cx << "x" << c.size.cy;
        EXPECT_EQ(got.cy, c.expected.cy);
    }
    EXPECT_EQ(qc::objects::FramesOfSourceTime(1000, 1.0, 30), 30);
    EXPECT_EQ(qc::objects::FramesOfSourceTime(1000 + 1.0 / 30, 1.0, 30), 31);
    // A duration that is not a number counts as no frames, so NaN never reaches a conversion to an
    // integer.
    EXPECT_EQ(qc::objects::FramesOfSourceTime(std::nan(""), 1.0, 30), 0);
    // The speeds here are factors, not percentages: going from 1.0 to 2.0 halves the 100 frames.
    // The result never drops below one frame in these cases, and a new speed of NaN or 0 keeps the
    // old duration.
    EXPECT_EQ(qc::objects::DurationAfterSpeedChange(100, 1.0, 2.0), 50);
    EXPECT_EQ(qc::objects::DurationAfterSpeedChange(100, 1.0, 3.0), 33);
    EXPECT_EQ(qc::objects::DurationAfterSpeedChange(1, 1.0, 3.0), 1);
    EXPECT_EQ(qc::objects::DurationAfterSpeedChange(100, 1.0, std::nan("")), 100);
    EXPECT_EQ(qc::objects::DurationAfterSpeedChange(100, 1.0, 0.0), 100);
}

// Drives the source row's button through its three outcomes: a cancelled dialog, a file that
// cannot be used and a newly made animation. The first two return 0 and keep the old resource; the
// last returns 1.
TEST_F(VideoGrid, SourceItemDialogPaths) {
    auto chooser = std::make_shared<ScriptedChooser>();
    // The chooser is set for the whole library, not for this fixture, so it is taken out again at
    // the end of the test. With no scripted answer it acts like a cancelled dialog.
    qc::library::SetResourceFileChooser(chooser);
    CVideoObject* video = AddVideo(1920, 1080, 7);
    video->FillPropertyGrid(Context());
    const auto& r = video->GetGridRows();
    // Cancel: the item shows the current resource again.
    EXPECT_EQ(Change(video, r.video.Get(), "", kVideoBrowseCommand), 0);
    ASSERT_EQ(chooser->asked.size(), 1u);
    EXPECT_EQ(chooser->asked[0].second, DWORD(0x1004));
    // A search from the back that is limited to position 0 is a test for the beginning of the
    // filter text.
    EXPECT_EQ(chooser->asked[0].first.rfind("All Video Files", 0), 0u);
    // The entries of the source list carry resource ids as their values, so 7 is the id given to
    // AddVideo.
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(r.video.Get())->GetEnum(), 7);
    // A file that is no video: 24001 with its path, the old resource kept.
    const std::string garbage = WriteHalves("not_a_video.png", 4, 4) + ".mkv";
    qc::test::WriteFileBytes(garbage, std::string("garbage"));
    chooser->answers = {garbage};
    EXPECT_EQ(Change(video, r.video.Get(), "", kVideoBrowseCommand), 0);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().find(garbage), std::string::npos);
    EXPECT_EQ(video->GetResource(0)->GetObjectID(), 7);

    // The animation object's "New...": a 640 x 360 animation of 5 s at the project rate.
    CVideoObject* animation = AddVideo(640, 360, 3, 1, new CAnimationObject());
    // Takes the first resource off, so a resource found after the click can only be the new one.
    animation->SetResource(0, ResourceRef());
    animation->FillPropertyGrid(Context());
    EXPECT_EQ(Change(animation, animation->GetGridRows().video.Get(), "", kVideoBrowseCommand), 1);
    const CResourceVideo* made = animation->GetVideoResource();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectType(), IResource::kAnimation);
    EXPECT_EQ(made->m_nImageSizeCX, 640);
    EXPECT_EQ(made->m_nImageSizeCY, 360);
    const auto* animationResource = dynamic_cast<const CResourceAnimation*>(made);
    ASSERT_NE(animationResource, nullptr);
    ASSERT_EQ(animationResource->GetFrameCount(), 1);
    EXPECT_EQ(animationResource->GetFrames()[0]->m_nDuration, 125) << "5 s at 25 fps";
    qc::library::SetResourceFileChooser(nullptr);
}

// Checks each command twice where it reports a change: the second call finds nothing to do,
// returns false and takes no further snapshot.
TEST_F(VideoGrid, GeometryAndCroppingCommands) {
    struct Crop {
        // The crop gives the 1920 x 1080 source the shape of the rectangle. A square keeps 1080
        // columns, so (1920 - 1080) / 2 = 420 go on the left and right; a shape of 4 to 1 keeps
        // 480 rows, so (1080 - 480) / 2 = 300 go at the top and bottom.
        CRectD rect;
        RECT expected;
    } crops[] = {{{0, 0, 1000, 1000}, {420, 0, 420, 0}}, {{0, 0, 2000, 500}, {0, 300, 0, 300}}};
    for (const Crop& c : crops) {
        CVideoObject* v = AddVideo(1920, 1080, 7);
        v->SetRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        const int before = host.Snapshots;
        EXPECT_TRUE(v->AutoCrop());
        const RECT b = v->GetSettings().CuttedBorders;
        EXPECT_EQ((std::vector<long>{b.left, b.top, b.right, b.bottom}),
                  (std::vector<long>{c.expected.left, c.expected.top, c.expected.right,
                                     c.expected.bottom}));
        EXPECT_FALSE(v->AutoCrop());
        EXPECT_EQ(host.Snapshots, before + 1);
        EXPECT_TRUE(v->ResetCropping());
        EXPECT_FALSE(v->ResetCropping());
        EXPECT_EQ(host.Snapshots, before + 2);
    }
    CVideoObject* fit = AddVideo(1280, 720, 7);
    fit->SetRect(0, 0, 100, 300);
    EXPECT_TRUE(fit->FitWidthToSourceAspect());
    // The height of 300 is kept: 300 * 1280 / 720 = 533.33.
    EXPECT_NEAR(fit->GetRectF().right, 533.333333, 1e-5);
    EXPECT_FALSE(fit->FitWidthToSourceAspect());

    CVideoObject* original = AddVideo(1920, 1080, 7);
    original->SetRect(400, 200, 600, 400);
    original->GetSettings().CuttedBorders = RECT{10, 0, 10, 0};
    const int before = host.Snapshots;
    // The cropped source is 1900 x 1080 and is centred on the middle of the old rectangle, (500,
    // 300). That gives 500 - 950 = -450 and 500 + 950 = 1450 across, and 300 - 540 = -240 and 300
    // + 540 = 840 down.
    original->SetOriginalSize();
    const CRectD r = original->GetRectF();
    EXPECT_EQ((std::vector<double>{r.left, r.top, r.right, r.bottom}),
              (std::vector<double>{-450, -240, 1450, 840}));
    // Unlike the cropping commands above, this one takes no snapshot itself.
    EXPECT_EQ(host.Snapshots, before);

    // The cropping editor's display height; a zero frame size changes nothing.
    auto anamorphic = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    anamorphic->m_nObjectType = IResource::kVideo;
    anamorphic->m_nImageSizeCX = 720;
    anamorphic->m_nImageSizeCY = 576;
    anamorphic->m_nImageAspectCX = 1024;
    anamorphic->m_nImageAspectCY = 576;
    CVideoObject* wide = AddVideo(720, 576, 9);
    wide->SetResource(0, ResourceRef(anamorphic.Get()));
    // A width of 720 at an aspect of 1024 to 576 gives 720 * 576 / 1024 = 405 rows; the expected
    // height is the even number below.
    EXPECT_EQ(wide->GetCropDisplayHeight(), 404);
    CVideoObject* empty = AddVideo(0, 0, 10);
    EXPECT_FALSE(empty->AutoCrop());
    EXPECT_FALSE(empty->FitWidthToSourceAspect());
    EXPECT_FALSE(empty->FitHeightToSourceAspect());
}

} // namespace

namespace {
// A trimmed clip is read through its joined stream: "Sync audio" and the HDR rows reach it as they
// reach the source media file, each pushed value followed by its release request.
TEST_F(VideoGrid, TrimmedClipsJoinedStreamTakesThePushes) {
    CVideoObject* a = AddVideo(1920, 1080, 7);
    CVideoObject* b = AddVideo(1920, 1080, 7);
    // Keeps a reference to each joiner, in the order a, b, so that its records can be read after
    // the edits.
    std::vector<media::Ref<qc::test::CRecordingJoiner>> joined;
    for (CVideoObject* o : {a, b}) {
        CFileDesc* file = o->GetFileDesc();
        file->m_pDstFileDesc = std::make_unique<CDstFileDesc>(nullptr, false);
        joined.push_back(
            media::Ref<qc::test::CRecordingJoiner>::Adopt(new qc::test::CRecordingJoiner));
        ASSERT_TRUE(file->m_pDstFileDesc->ReplaceJoiner(
            media::Ref<media::Object>(static_cast<media::ISequence*>(joined.back().Get()))));
        // Drops anything recorded while the joiner was attached, so that later only the edits
        // count.
        joined.back()->releases.clear();
    }
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    Change(a, a->GetGridRows().syncAudio.Get(), "1");
    for (auto& j : joined) {
        ASSERT_EQ(j->properties.count("UseAudioResync"), 1u);
        const media::Value& v = j->properties["UseAudioResync"];
        EXPECT_EQ(v.Type(), media::ValueType::Int16);
        EXPECT_EQ(v.AsInt64().value_or(0), -1);
        // Cleared again before the next edit, because the release list below is compared as a
        // whole and must hold that edit's request alone.
        j->releases.clear();
    }
    Change(a, a->GetGridRows().hdrMode.Get(), "HDR.Mode1");
    for (std::size_t i = 0; i < joined.size(); ++i) {
        SCOPED_TRACE(i);
        CVideoObject* o = i == 0 ? a : b;
        EXPECT_EQ(o->GetSettings().HDRUsingMode, 1);
        ASSERT_EQ(joined[i]->properties.count("VDecoderSettings"), 1u);
        // Compares addresses: the joined stream must be given the object's own decoder settings,
        // not a copy and not those of the other member.
        EXPECT_EQ(joined[i]->properties["VDecoderSettings"].AsObject().Get(),
                  static_cast<media::Object*>(o->GetDecoderSettings()));
        EXPECT_EQ(joined[i]->releases,
                  (std::vector<std::pair<std::int32_t, std::uint32_t>>{{-2, 1}}));
    }
    a->SetEditGroup(nullptr);
}
} // namespace
