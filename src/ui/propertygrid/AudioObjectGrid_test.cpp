// The audio object's category in the headless property grid: the rows it shows alone and in an
// edit group, the read-only rules, edits spread over the group, and the source row's library and
// dialog paths.

#include <cmath>

#include "base/timecode/TimeCode.h"

#include "model/library/MediaResource.h"
#include "model/library/MediaResourceRegistration.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/AudioTestSupport.h"
#include "objects/image/ImageTestSupport.h"
#include "objects/mediaedits/CutSplitPanel.h"
#include "objects/mediaedits/CutSplitTestSupport.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using namespace qc::imagetest;
using qc::objects::test::PanelDouble;
using qc::objects::test::WizardServices;
using qc::test::WriteWav;
using qc::ui::test::GridFixture;

// Fixture whose tests drive the grid's rows directly: Sound writes a WAV and puts it in the host's
// library, AddAudio places an object on it, FillPropertyGrid builds the rows, and Change plays the
// part of the grid by handing an edit straight to OnPropertyChanged. Expected durations reckon
// with 25 fps, so 1 s is 25 frames.
class AudioGrid : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        qc::library::RegisterMediaResourceKinds();
    }
    // The chooser is set through a free function, not held by the fixture, so it is cleared here;
    // otherwise one test's ScriptedChooser would still be set when the next test runs.
    void TearDown() override { qc::library::SetResourceFileChooser(nullptr); }

    // A library resource of a WAV of the given length.
    ResourceRef Sound(const std::string& name, double seconds, int rate = 8000) {
        ResourceObjectRef added = host.Library->GetOrAddAudio(WriteWav(name, rate, 2, seconds));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_TRUE(added) << name;
        return ResourceRef(added.Get());
    }
    // An audio object of 100 frames on a resource, its source opened.
    CAudioObject* AddAudio(const ResourceRef& resource) {
        auto* audio = static_cast<CAudioObject*>(host.AddTop(new CAudioObject()));
        // 100 frames are 4 s whatever the resource's length, so a later duration of 75 or 50 shows
        // that an edit re-timed the object.
        audio->SetStartAndDuration(0, 100, false);
        EXPECT_TRUE(audio->SetResource(0, resource));
        audio->ReOpenSourceFile(1);
        EXPECT_NE(audio->GetFileDesc(), nullptr);
        return audio;
    }
    // Plays one edit and returns what OnPropertyChanged answers. An empty value leaves the row as
    // it is, for tests that have already set it through ShowEnumValue or SetNumber. button stays
    // -1 unless a test names a command such as kAudioBrowseCommand. The row's read-only state is
    // not consulted.
    int Change(CAudioObject* o, IGridItem* item, const std::string& value, int button = -1) {
        if (item && !value.empty())
            item->SetValue(value);
        PropertyChange c;
        c.notice.item = item;
        c.notice.kind = button;
        return o->OnPropertyChanged(c);
    }
    // Changes only what the row shows; the object hears of it through a following Change with an
    // empty value. The row must implement IGridEnumItem, because the cast's result is used at
    // once.
    static void ShowEnumValue(IGridItem* row, int value) {
        dynamic_cast<IGridEnumItem*>(row)->SetEnum(value);
    }
    static int EnumOf(const GridItemRef& row) {
        return dynamic_cast<IGridEnumItem*>(row.Get())->GetEnum();
    }

    // Declared before host, so it is destroyed after it and outlives the objects' host.
    MessageRecorder messages;
    CImageHost host;
};

TEST_F(AudioGrid, OneObjectShowsEveryRow) {
    CAudioObject* audio = AddAudio(Sound("one.wav", 2.0));
    audio->FillPropertyGrid(Context());
    const CAudioObject::GridRows& r = audio->GetGridRows();
    ASSERT_TRUE(r.category);
    EXPECT_EQ(r.category->GetCaption(), "Audio object settings");
    std::vector<std::string> top;
    // Only direct children are collected, and comparing the whole vector fixes their order as well
    // as their captions.
    for (int i = 0; i < r.category->GetChildCount(); ++i)
        top.push_back(r.category->GetChild(i)->GetCaption());
    EXPECT_EQ(top, (std::vector<std::string>{"Audio", "Audio duration", "Cutting and splitting",
                                             "Loop mode", "Playing backwards", "Speed (%)",
                                             "Audio stretching mode", "Audio volume (dB)",
                                             "Audio track"}));
    // These rows are not in the top-level list above, so they sit deeper in the category; only
    // their presence is checked, not their order.
    const std::vector<std::string> captions = Captions(r.category.Get());
    for (const char* caption :
         {"Sync audio", "Set the source duration", "Trimmed area (frames)", "Mode", "Antialiasing"})
        EXPECT_TRUE(Has(captions, caption)) << caption;
    // The source row has one entry per library resource: one sound here, two in the source row
    // test. Its enum value is the resource's object ID.
    EXPECT_EQ(r.audio->GetConstraintCount(), 1);
    EXPECT_EQ(EnumOf(r.audio), audio->GetResource(0)->GetObjectID());
    // The first pair is spelled out so that the list's element type is deduced from it; the braced
    // entries then convert to that type. The duration row appears three times because it carries
    // three buttons.
    for (auto [row, id] : {std::pair{r.audio.Get(), 1002},
                           {r.duration.Get(), 1007},
                           {r.duration.Get(), 1010},
                           {r.duration.Get(), 1011},
                           {r.startTrim.Get(), 1008},
                           {r.endTrim.Get(), 1009}})
        EXPECT_NE(row->FindInplaceButton(id), nullptr) << id;
    EXPECT_TRUE(r.duration->GetReadOnly());
    EXPECT_EQ(r.loopMode->GetConstraintCount(), 3);
    EXPECT_EQ(r.stretchMode->GetConstraintCount(), 2);
    EXPECT_EQ(r.speed->GetFirstSpin()->GetMin(), 1);
    EXPECT_EQ(r.speed->GetFirstSpin()->GetMax(), 20000);
    // "Don't use audio" and the file's one track.
    EXPECT_EQ(r.audioTrack->GetConstraintCount(), 2);
    EXPECT_FALSE(r.volume->GetReadOnly());
    EXPECT_FALSE(r.speed->GetReadOnly());
    // The end trim shows the source's length: 2 s at 25 fps.
    EXPECT_EQ(dynamic_cast<IGridNumberItem*>(r.endFrames.Get())->GetNumber(), 50);

    // Without a resource only the source rows.
    audio->SetResource(0, ResourceRef());
    // The rows follow the new state only once the grid is filled again. The source row stays, so a
    // sound can still be picked.
    audio->FillPropertyGrid(Context());
    EXPECT_TRUE(audio->GetGridRows().audio);
    EXPECT_FALSE(audio->GetGridRows().duration);
    EXPECT_FALSE(audio->GetGridRows().loopMode);
}

TEST_F(AudioGrid, GroupsLeaveOutSingleRowsAndMarkDifferences) {
    CAudioObject* audio = AddAudio(Sound("g1.wav", 1.0));
    CAudioObject* other = AddAudio(Sound("g2.wav", 1.5));
    // Set directly, so that the two objects differ in loop mode as well as in resource while their
    // speed is the same; the highlight checks below rely on exactly this.
    other->m_LoopMode = 3;
    // The group names the other objects only; the object whose rows are shown is not in it.
    std::vector<CBaseObject*> group{other};
    audio->SetEditGroup(&group);
    audio->FillPropertyGrid(Context());
    const CAudioObject::GridRows& r = audio->GetGridRows();
    ASSERT_TRUE(r.category);
    EXPECT_FALSE(r.startTrim);
    EXPECT_FALSE(r.endTrim);
    EXPECT_FALSE(r.cutting);
    EXPECT_TRUE(r.sourceDuration) << "the source-duration button stays";
    EXPECT_TRUE(r.audio->GetHighlight());
    EXPECT_TRUE(r.loopMode->GetHighlight());
    EXPECT_FALSE(r.speed->GetHighlight());

    // An edit reaches the member and clears the mark.
    ASSERT_EQ(Change(audio, r.loopMode.Get(), "Play entire audio"), 0);
    EXPECT_EQ(audio->m_LoopMode, 4);
    EXPECT_EQ(other->m_LoopMode, 4);
    EXPECT_FALSE(r.loopMode->GetHighlight());
    EXPECT_TRUE(r.speed->GetReadOnly()) << "loop mode 4 plays the whole source";

    // Another class in the selection: no category.
    struct Picture : CImageObject {
        // The class ID sets the picture apart from the audio objects. It lives on the stack and is
        // never added to the host.
        Picture() { SetClassId(35); }
    } picture;
    std::vector<CBaseObject*> mixed{other, &picture};
    audio->SetEditGroup(&mixed);
    audio->FillPropertyGrid(Context());
    EXPECT_FALSE(audio->GetGridRows().category);
    // The group was handed over by address and both the vector and the picture are local, so it is
    // taken back before they go out of scope.
    audio->SetEditGroup(nullptr);
}

TEST_F(AudioGrid, ReadOnlyRulesFollowTheEdits) {
    CAudioObject* audio = AddAudio(Sound("r.wav", 1.0));
    // Set before the grid is filled, so the first check covers the rule as applied by
    // FillPropertyGrid; the edit below covers it as applied by OnPropertyChanged, with no refill
    // between.
    audio->m_LoopMode = 4;
    audio->FillPropertyGrid(Context());
    const CAudioObject::GridRows& r = audio->GetGridRows();
    EXPECT_TRUE(r.speed->GetReadOnly());
    Change(audio, r.loopMode.Get(), "Loop audio");
    EXPECT_EQ(audio->m_LoopMode, 3);
    EXPECT_FALSE(r.speed->GetReadOnly());

    Change(audio, r.audioTrack.Get(), "Don't use audio");
    // No track is stored as -1, which also locks the volume row.
    EXPECT_EQ(audio->GetAudioTrack(), -1);
    EXPECT_TRUE(r.volume->GetReadOnly());
    audio->FillPropertyGrid(Context());
    EXPECT_TRUE(audio->GetGridRows().volume->GetReadOnly()) << "also when the grid is filled";

    // Volume: kept inside -100 .. 100.
    Change(audio, audio->GetGridRows().volume.Get(), "1e9");
    EXPECT_EQ(audio->m_AudioVolume, 100.0);
}

TEST_F(AudioGrid, TrimRowsTrimTheSource) {
    CAudioObject* audio = AddAudio(Sound("t.wav", 4.0));
    audio->SetStartAndDuration(50, 50, false); // room before it on the layer
    audio->FillPropertyGrid(Context());
    const CAudioObject::GridRows& r = audio->GetGridRows();
    auto* frames = dynamic_cast<IGridNumberItem*>(r.startFrames.Get());
    ASSERT_NE(frames, nullptr);
    // The number is set on the row itself, so Change gets an empty value. 5 frames at 40 ms each
    // give the 200 ms expected below, and the start trim row must be refreshed to the same time.
    frames->SetNumber(5);
    Change(audio, frames, "");
    EXPECT_EQ(audio->GetCuttedOffset(), 200.0) << "5 frames at 25 fps";
    EXPECT_EQ(r.startTrim->GetValue(),
              qc::FormatTimeCodeMs(qc::MakeTimeCodeFormatForRate(25.0), 200.0, false));
    // The object was placed at 50 with 50 frames, so its end is 100 before and after the trim.
    EXPECT_EQ(audio->GetStartTime() + audio->GetDuration(), 100) << "the end stays";
}

TEST_F(AudioGrid, SpeedRetimesTheObjectAndItsGroup) {
    CAudioObject* audio = AddAudio(Sound("s1.wav", 4.0));
    CAudioObject* other = AddAudio(Sound("s2.wav", 4.0));
    // A length unlike the first object's shows that each duration is scaled from its own value: at
    // 200 % 100 frames become 50 and 60 become 30.
    other->SetStartAndDuration(0, 60, false);
    std::vector<CBaseObject*> group{other};
    audio->SetEditGroup(&group);
    audio->FillPropertyGrid(Context());
    Change(audio, audio->GetGridRows().speed.Get(), "200");
    EXPECT_EQ(audio->m_Reframing, 200);
    EXPECT_EQ(other->m_Reframing, 200);
    EXPECT_EQ(audio->GetDuration(), 50);
    EXPECT_EQ(other->GetDuration(), 30);
    audio->SetEditGroup(nullptr);
}

TEST_F(AudioGrid, SourceRowLibraryAndDialogPaths) {
    auto chooser = std::make_shared<ScriptedChooser>();
    qc::library::SetResourceFileChooser(chooser);
    const ResourceRef first = Sound("a.wav", 1.0);
    const ResourceRef second = Sound("b.wav", 3.0);
    CAudioObject* audio = AddAudio(first);
    // Both objects start on the same resource, so the later checks on other show that the change
    // was spread to the group.
    CAudioObject* other = AddAudio(first);
    std::vector<CBaseObject*> group{other};
    audio->SetEditGroup(&group);
    audio->FillPropertyGrid(Context());
    const CAudioObject::GridRows& r = audio->GetGridRows();
    ASSERT_EQ(r.audio->GetConstraintCount(), 2);

    // The same resource again: nothing happens, no dialog.
    ShowEnumValue(r.audio.Get(), first->GetObjectID());
    EXPECT_EQ(Change(audio, r.audio.Get(), ""), 0);
    EXPECT_TRUE(chooser->asked.empty());

    // Browse opens the dialog even on the current resource; Cancel shows the current one again.
    EXPECT_EQ(Change(audio, r.audio.Get(), "", kAudioBrowseCommand), 0);
    // ASSERT, because the next lines index the first entry. No answer has been scripted yet, which
    // the chooser plays as Cancel.
    ASSERT_EQ(chooser->asked.size(), 1u);
    EXPECT_EQ(chooser->asked[0].second, DWORD(0x1004));
    // rfind with position 0 can match only at the very start, so this is a prefix test and the
    // rest of the filter is left open.
    EXPECT_EQ(chooser->asked[0].first.rfind("All Audio Files|*.mp3;", 0), 0u);
    EXPECT_EQ(EnumOf(r.audio), first->GetObjectID());

    // A file that is no sound: 24005 with its path, the resource kept.
    const std::string garbage = (qc::test::TestRoot() / "noise.wav").string();
    // The name ends in .wav but the bytes are no WAV, so the content, not the extension, must
    // decide the refusal.
    qc::test::WriteFileBytes(garbage, std::string("garbage"));
    chooser->answers = {garbage};
    EXPECT_EQ(Change(audio, r.audio.Get(), "", kAudioBrowseCommand), 0);
    EXPECT_EQ(chooser->asked.size(), 2u);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().find(garbage), std::string::npos);
    EXPECT_NE(messages.shown.back().find("Audio format is not recognized"), std::string::npos);
    EXPECT_EQ(audio->GetResource(0).Get(), first.Get());
    EXPECT_EQ(EnumOf(r.audio), first->GetObjectID());

    // Another library resource: the object and its group take it and are re-timed (3 s at 25 fps).
    ShowEnumValue(r.audio.Get(), second->GetObjectID());
    EXPECT_EQ(Change(audio, r.audio.Get(), ""), 1);
    EXPECT_EQ(audio->GetResource(0).Get(), second.Get());
    EXPECT_EQ(other->GetResource(0).Get(), second.Get());
    EXPECT_EQ(audio->GetDuration(), 75);
    EXPECT_EQ(other->GetDuration(), 75);
    EXPECT_NE(audio->GetFileDesc(), nullptr);
    EXPECT_EQ(chooser->asked.size(), 2u);

    // A file picked with Browse: added to the library and taken.
    chooser->answers = {WriteWav("c.wav", 8000, 1, 2.0)};
    // The rows are filled and fetched anew before the last edit. The new file lasts 2 s, so both
    // objects go from 75 to 50 frames.
    audio->FillPropertyGrid(Context());
    EXPECT_EQ(Change(audio, audio->GetGridRows().audio.Get(), "", kAudioBrowseCommand), 1);
    EXPECT_EQ(audio->GetDuration(), 50);
    EXPECT_EQ(other->GetDuration(), 50);
    EXPECT_NE(audio->GetResource(0).Get(), second.Get());
    audio->SetEditGroup(nullptr);
}

TEST_F(AudioGrid, CutAndSplitWizardTakesOverOrPutsBack) {
    // The second value is the length cut out, 1000 ms, as the 2.75 s that remain show.
    const TDeleteZone cut{500, 1000, 0};
    // One run of the wizard. ok and settings script the panel, where no settings means that dialog
    // was cancelled; answer is the reply to the duration question, 6 for Yes and 7 for No; posted
    // is -1 when nothing may be posted.
    struct Case {
        const char* what;
        bool ok;
        std::vector<double> markers;
        std::optional<unsigned> settings;
        int answer;
        bool backwards;
        // 4 s less 1 s cut out and 250 ms trimmed: 2.75 s, 69 frames at 25 fps.
        // Expected: the zones taken, the question asked, the duration and start, the message.
        bool taken;
        bool askedDuration;
        int duration, start;
        int posted;
    };
    // The object covers frames 10 to 110. Re-timed to 69 frames it keeps its start at 10, but when
    // playing backwards it keeps its end, so the start becomes 110 - 69 = 41.
    const Case cases[] = {
        {"trims only, Yes: re-timed", true, {}, 13u, 6, false, true, true, 69, 10, -1},
        {"trims only, No: kept", true, {}, 13u, 7, false, true, true, 100, 10, -1},
        {"trims only, Yes, backwards: the end kept",
         true,
         {},
         13u,
         6,
         true,
         true,
         true,
         69,
         41,
         -1},
        {"markers, defaults: split posted, no re-time",
         true,
         {1000},
         13u,
         6,
         false,
         true,
         false,
         100,
         10,
         13},
        {"markers, settings cancelled: put back",
         true,
         {1000},
         std::nullopt,
         6,
         false,
         false,
         false,
         100,
         10,
         -1},
        {"panel cancelled: put back", false, {1000}, 13u, 6, false, false, false, 100, 10, -1},
    };
    // c must be a reference into the array, since the index below is worked out from its address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardServices services;
        services.answer = c.answer;
        // The services object is local to this pass of the loop, so the pointer is cleared again
        // at the end of the pass.
        SetObjectGridServices(&services);
        auto panel = std::make_shared<PanelDouble>();
        panel->ok = c.ok;
        panel->zones = {cut};
        panel->markers = c.markers;
        panel->settings = c.settings;
        panel->startTrim = 250.0;
        qc::objects::SetCutSplitPanel(panel);

        // Sources of 4 s, each its own file.
        const int index = int(&c - cases);
        CAudioObject* audio =
            AddAudio(Sound("w" + std::to_string(index) + ".wav", 4.0, 8000 + 10 * index));
        audio->SetStartAndDuration(10, 100, false);
        audio->m_PlayingBackwards = c.backwards ? 1 : 0;
        // Frame 35 is 25 frames, or 1 s, into the object. Backwards, the same frame shows the 4 s
        // source at 4 - 1 = 3 s, which is the start the panel must be given.
        host.CurrentTime = 35;
        audio->FillPropertyGrid(Context());
        const double sourceBefore = audio->m_SourceDuration;
        // The button pressed.
        auto* cutting = dynamic_cast<IGridButtonItem*>(audio->GetGridRows().cutting.Get());
        ASSERT_NE(cutting, nullptr);
        cutting->SetCheck(0);
        EXPECT_EQ(Change(audio, cutting, ""), 1);
        ASSERT_EQ(panel->runs, 1);
        EXPECT_TRUE(panel->cloneHadSource);
        EXPECT_TRUE(panel->seen.audioMode); // the panel shows no video for sound
        EXPECT_EQ(panel->seen.frameRate, 25.0);
        ASSERT_TRUE(panel->seen.startSeconds);
        EXPECT_NEAR(*panel->seen.startSeconds, c.backwards ? 3.0 : 1.0, 1e-9);

        // Fetched after the wizard has run, so the checks read the descriptor the object holds
        // now.
        CDstFileDesc* dst = audio->GetFileDesc()->m_pDstFileDesc.get();
        if (c.taken) {
            EXPECT_EQ(audio->m_DeleteZones.size(), 1u);
            EXPECT_EQ(audio->GetCuttedOffset(), 250.0);
            EXPECT_LT(audio->m_SourceDuration, sourceBefore);
        } else {
            // The descriptor as the object has it.
            EXPECT_TRUE(audio->m_DeleteZones.empty());
            EXPECT_TRUE(dst->GetAppliedZones().empty());
            EXPECT_TRUE(dst->GetCutAreas().empty());
            EXPECT_TRUE(dst->GetOutputMarkers().empty());
            EXPECT_EQ(dst->GetTrimStart(), 0.0);
            EXPECT_EQ(dst->GetTrimEnd(), kNoTrimEnd);
            EXPECT_EQ(audio->GetCuttedOffset(), 0.0);
        }
        // Compares two bools: true means that exactly this one question was asked, false that the
        // list is anything else.
        EXPECT_EQ(services.asked == std::vector<int>{24047}, c.askedDuration);
        EXPECT_EQ(audio->GetDuration(), c.duration);
        EXPECT_EQ(audio->GetStartTime(), c.start);
        if (c.posted < 0)
            EXPECT_TRUE(services.posted.empty());
        else
            EXPECT_EQ(services.posted, (std::vector<std::pair<int, int>>{{1208, c.posted}}));
        qc::objects::SetCutSplitPanel(nullptr);
        SetObjectGridServices(nullptr);
    }
}

TEST_F(AudioGrid, CutAndSplitWizardWithoutASourceSaysSo) {
    WizardServices services;
    SetObjectGridServices(&services);
    auto panel = std::make_shared<PanelDouble>();
    qc::objects::SetCutSplitPanel(panel);
    // The object gets no resource, so the wizard must refuse with message 24092 before the panel
    // runs.
    auto* audio = static_cast<CAudioObject*>(host.AddTop(new CAudioObject()));
    EXPECT_FALSE(audio->ShowCutAndSplitWizard(false));
    EXPECT_EQ(services.asked, std::vector<int>{24092});
    EXPECT_EQ(panel->runs, 0);

    // From the menu an accepted edit is one undo step.
    CAudioObject* sound = AddAudio(Sound("menu.wav", 2.0));
    panel->startTrim = 100.0;
    services.answer = 7;
    // Counted after the sound is added, so that only the wizard's own snapshot makes the
    // difference. The answer 7 set above declines the re-timing.
    const int snapshots = host.Snapshots;
    EXPECT_TRUE(sound->ShowCutAndSplitWizard(true));
    EXPECT_EQ(host.Snapshots, snapshots + 1);
    EXPECT_EQ(sound->GetCuttedOffset(), 100.0);
    qc::objects::SetCutSplitPanel(nullptr);
    SetObjectGridServices(nullptr);
}

} // namespace
