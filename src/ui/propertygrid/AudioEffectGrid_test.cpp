// The audio effects' shared settings in the headless property grid: which of smoothing and the
// per-channel strengths each effect shows, the read-only rules of their switches, and the volume
// effect's scale switch.

#include <algorithm>
#include <cmath>

#include "base/timecode/TimeCode.h"

#include "audio/effects/AudioEffectTestSupport.h"
#include "audio/effects/ChannelTimeEffects.h"
#include "audio/effects/EchoGateMedianEffects.h"
#include "audio/effects/EqualizerEffect.h"
#include "audio/effects/LevelEffects.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "objects/image/ImageTestSupport.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using qc::ui::test::GridOwner;

// Counts the timeline notices of changed parameters.
struct TimelineNotices : IObjectGridServices {
    // One entry per call, however many parameters it names, so the size tells how often the
    // timeline was notified.
    std::vector<std::pair<CBaseObject*, std::vector<CBaseParameter*>>> notices;
    bool HasTimeline(CBaseObject*) override { return true; }
    void OnParametersChanged(CBaseObject* object,
                             const std::vector<CBaseParameter*>& parameters) override {
        notices.emplace_back(object, parameters);
    }
};

// Puts a real property grid in a headless window on top of the audio effect fixture. Tests add an
// effect, call Fill to create its rows, then imitate an edit and look at the rows and the effect.
class AudioEffectGrid : public qc::audio::testing::AudioEffectTest {
protected:
    // The order matters: the base fixture comes first, the owner window must exist before the grid
    // is created as its child, and the services are installed last. The fixed 96 DPI keeps the
    // layout independent of the machine.
    void SetUp() override {
        AudioEffectTest::SetUp();
        h.SetDpi(96);
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 500, 600}, nullptr, 0));
        ASSERT_TRUE(grid.Create(RECT{0, 0, 500, 600}, &owner, 5));
        owner.grid = &grid;
        SetObjectGridServices(&services);
    }
    void TearDown() override {
        // The services object is a member of this fixture, so the globally installed pointer has
        // to be cleared before the fixture is destroyed.
        SetObjectGridServices(nullptr);
        AudioEffectTest::TearDown();
    }
    // The channel count is written in place in the meta tags, and UpdateAudioFormat has to follow
    // it. Call this before Fill, since the rows depend on the count.
    void SetChannels(int channels) {
        p->GetMetaTagsBlock().channels = channels;
        p->UpdateAudioFormat();
    }
    void Fill(CBaseObject& effect) {
        // Emptying the grid first lets a test fill it repeatedly, as after a change of the channel
        // count, without rows piling up.
        grid.ResetContent();
        GridRefreshContext c;
        c.grid = &grid;
        c.duration = effect.GetDuration();
        effect.FillPropertyGrid(c);
    }
    static IGridItem* Row(CBaseObject& e, const char* key) {
        return GetParamGridItem(e.FindParameter(key));
    }
    // Whether the row of a key shows (it and its parents are not hidden).
    static bool Shown(CBaseObject& e, const char* key) {
        // A key that has no row at all also counts as not shown, so a false result does not tell a
        // hidden row from an absent one.
        IGridItem* row = Row(e, key);
        return row && !IsGridItemOrParentHidden(row);
    }
    // Imitates an edit of a switch: the first key is set, the changed flag marks which parameter
    // the notice is about, and the effect is notified. The flag is lowered afterwards so that the
    // next notice does not report this parameter again.
    static void Switch(CBaseObject& e, const char* key, bool on) {
        CBaseParameter* p = e.FindParameter(key);
        p->SetKeyValue(0, on);
        p->SetChangedFlag(true);
        PropertyChange change;
        change.parameterStep = 0;
        e.OnPropertyChanged(change);
        p->SetChangedFlag(false);
    }

    qc::imagetest::MessageRecorder strings; // the shipped English texts
    wk::test::Harness h;
    GridOwner owner;
    qc::ui::CPropertyGridEx grid;
    TimelineNotices services;
};

TEST_F(AudioEffectGrid, SharedSettingsShowAsEachEffectUsesThem) {
    struct Case {
        const char* what;
        int channels;
        // A factory rather than an effect, so that the effect is added only after the case's
        // channel count has been set.
        std::function<CBaseObject*()> make;
        bool category, smoothing, left, center, right, perChannel;
    };
    const Case cases[] = {
        {"invert: no settings at all", 2, [&] { return Add<CInvertWaveEffect>(0, 50); }, false,
         false, false, false, false, false},
        {"volume, stereo: strengths, no smoothing", 2, [&] { return Add<CVolumeEffect>(0, 50); },
         true, false, true, false, true, true},
        {"volume, mono: only the centre", 1, [&] { return Add<CVolumeEffect>(0, 50); }, true, false,
         false, true, false, true},
        {"silence, 6 channels: both halves", 6, [&] { return Add<CSilenceEffect>(0, 50); }, true,
         true, true, false, true, true},
        {"reverse, no channels: smoothing only", 0, [&] { return Add<CReverseEffect>(0, 50); },
         true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetChannels(c.channels);
        CBaseObject* e = c.make();
        Fill(*e);
        EXPECT_EQ(Shown(*e, "AudioSettings"), c.category);
        // The switch and both smoothing times show or hide together, so one flag covers the three
        // rows.
        EXPECT_EQ(Shown(*e, "SmoothEnabled"), c.smoothing);
        EXPECT_EQ(Shown(*e, "LSmoothTime"), c.smoothing);
        EXPECT_EQ(Shown(*e, "RSmoothTime"), c.smoothing);
        EXPECT_EQ(Shown(*e, "StrengthPerCh"), c.perChannel);
        EXPECT_EQ(Shown(*e, "LeftStrength"), c.left);
        EXPECT_EQ(Shown(*e, "CenterStrength"), c.center);
        EXPECT_EQ(Shown(*e, "RightStrength"), c.right);
    }
}

TEST_F(AudioEffectGrid, SwitchesMakeTheirValuesReadOnly) {
    auto* e = Add<CSilenceEffect>(0, 50);
    // Switched off before the fill, so the first checks test the state Fill itself sets up; the
    // later ones test the reaction to a change notice.
    e->FindParameter("SmoothEnabled")->SetKeyValue(0, false);
    Fill(*e);
    EXPECT_TRUE(Row(*e, "LSmoothTime")->GetReadOnly()) << "smoothing off at the fill";
    EXPECT_TRUE(Row(*e, "RSmoothTime")->GetReadOnly());
    EXPECT_TRUE(Row(*e, "LeftStrength")->GetReadOnly()) << "per-channel strength is off";
    Switch(*e, "SmoothEnabled", true);
    EXPECT_FALSE(Row(*e, "LSmoothTime")->GetReadOnly());
    EXPECT_FALSE(Row(*e, "RSmoothTime")->GetReadOnly());
    Switch(*e, "StrengthPerCh", true);
    EXPECT_FALSE(Row(*e, "LeftStrength")->GetReadOnly());
    EXPECT_FALSE(Row(*e, "RightStrength")->GetReadOnly());
    // The two switches are independent: turning smoothing off again locks the smoothing times but
    // leaves the strengths editable.
    Switch(*e, "SmoothEnabled", false);
    EXPECT_TRUE(Row(*e, "LSmoothTime")->GetReadOnly());
    EXPECT_FALSE(Row(*e, "LeftStrength")->GetReadOnly());
}

TEST_F(AudioEffectGrid, RemapListsFollowTheProjectsChannels) {
    auto* e = Add<CRemapChannelsEffect>(0, 50);
    struct Case {
        int channels;
        bool first, second;
    } cases[] = {
        {6, true, true}, {6, true, true}, {1, true, false}, {0, false, false}, {2, true, true}};
    // One effect goes through all the counts, so its lists have to shrink, become empty and grow
    // again. The repeated 6 covers a refill without a change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        SetChannels(c.channels);
        Fill(*e);
        EXPECT_FALSE(Shown(*e, "AudioSettings"));
        for (const char* key : {"Channel1", "Channel2"}) {
            IGridItem* row = Row(*e, key);
            // The rows must exist even with no channels; they are then hidden with an empty list,
            // not left out. With one channel only the first list shows.
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->GetConstraintCount(), c.channels) << key;
        }
        EXPECT_EQ(Shown(*e, "Channel1"), c.first);
        EXPECT_EQ(Shown(*e, "Channel2"), c.second);
    }
    // A second fill at the same count keeps the lists.
    auto* list = dynamic_cast<CParameterEnum*>(e->FindParameter("Channel1"));
    // Compares the address of the list's storage, not its contents: an equal list built in a new
    // buffer would fail the check.
    const auto* before = list->GetItems().data();
    Fill(*e);
    EXPECT_EQ(list->GetItems().data(), before);
}

TEST_F(AudioEffectGrid, EchoShowsItsReflectionsAndReadsTimeCodes) {
    auto* e = Add<CEchoEffect>(0, 50);
    // A frame lasts 40 ms at 25 fps, so 130 ms is 3.25 frames.
    e->SetOffset(0, 130.0); // not a whole number of frames at 25 fps
    Fill(*e);
    const CEchoEffect::GridRows& r = e->GetGridRows();
    ASSERT_TRUE(r.category);
    EXPECT_EQ(r.category->GetCaption(), "Echo effect settings");
    int shown = 0;
    // Every group has a row from the first fill, and the number of reflections only decides which
    // are hidden; at the start one is visible.
    for (const GridItemRef& group : r.groups) {
        ASSERT_TRUE(group);
        shown += !group->IsHidden();
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(r.number->GetFirstSpin()->GetMax(), 10);

    // Three reflections: the new last one lies 200 ms after the old last one, three groups show.
    r.number->SetValue("3");
    PropertyChange grow;
    // SetValue changes only the row. The effect takes the value over when a notice names that row
    // as its item, and the other typed edits below work the same way.
    grow.notice.item = r.number.Get();
    e->OnPropertyChanged(grow);
    EXPECT_EQ(e->GetReflectionsNumber(), 3);
    EXPECT_FALSE(r.groups[2]->IsHidden());
    EXPECT_TRUE(r.groups[3]->IsHidden());
    // Every offset in use now is what its time-code text says.
    const qc::TimeCodeFormat format = qc::MakeTimeCodeFormatForRate(25.0);
    // Turns an offset into its time-code text and back, which drops whatever the text cannot
    // express. The effect is expected to hold this value, not the exact milliseconds.
    const auto shownAs = [&](double ms) {
        return qc::ParseTimeString(format, qc::FormatTimeCodeMs(format, ms, false), true);
    };
    EXPECT_NE(e->GetOffset(0), 130.0);
    EXPECT_EQ(e->GetOffset(0), shownAs(130.0));
    EXPECT_EQ(e->GetOffset(2), shownAs(330.0));

    // A typed time code replaces the offset; text that is no time code gives the parser's value,
    // kept inside the spin's range.
    for (const char* text : {"00:00:01:00", "garbage", "-00:00:05:00", "99:99:99:99"}) {
        SCOPED_TRACE(text);
        r.offsets[1]->SetValue(text);
        PropertyChange typed;
        typed.notice.item = r.offsets[1].Get();
        e->OnPropertyChanged(typed);
        // The expected value comes from the same parser, so the test does not fix what "garbage"
        // means, only that the result is bounded. A negative result ends at 0, and the upper bound
        // is the largest signed 32-bit integer.
        const double parsed = qc::ParseTimeString(format, text, true);
        EXPECT_EQ(e->GetOffset(1), std::clamp(parsed, 0.0, 2147483647.0));
        EXPECT_GE(e->GetOffset(1), 0.0);
    }
    // A volume typed out of range is kept inside -100 .. 100.
    r.volumes[2]->SetValue("1e9");
    PropertyChange loud;
    loud.notice.item = r.volumes[2].Get();
    e->OnPropertyChanged(loud);
    EXPECT_EQ(e->GetVolume(2), 100.0);
}

TEST_F(AudioEffectGrid, MedianNarrowsItsBandAndLocksTheOverlap) {
    auto* e = Add<CAMedianEffect>(0, 50);
    Fill(*e); // 44.1 kHz
    auto* end = dynamic_cast<CParameterComplexLong*>(e->FindParameter("EndBin"));
    ASSERT_NE(end, nullptr);
    // The band ends at half the sample rate: 44100 / 2 = 22050.
    EXPECT_EQ(end->GetMaxValue(), 22050);
    EXPECT_EQ(e->LongAt("EndBin"), 22050) << "96000 Hz brought down to the band";
    EXPECT_NE(Row(*e, "EndBin")->GetValue().find("22050"), std::string::npos);
    EXPECT_TRUE(Row(*e, "OverlapCoef")->GetReadOnly()) << "default overlap";
    CBaseParameter* mode = e->FindParameter("OverlapMode");
    // Only mode 2 unlocks the coefficient. The sequence enters and leaves it, so both locking and
    // unlocking are tested.
    for (auto [value, readOnly] : {std::pair{0, true}, {2, false}, {1, true}, {2, false}}) {
        SCOPED_TRACE(value);
        mode->SetKeyValue(0, std::int32_t(value));
        mode->SetChangedFlag(true);
        PropertyChange change;
        change.parameterStep = 0;
        e->OnPropertyChanged(change);
        mode->SetChangedFlag(false);
        EXPECT_EQ(Row(*e, "OverlapCoef")->GetReadOnly(), readOnly);
    }
    // The mode is still 2, so a new fill must take the lock from the current mode and not from the
    // default.
    Fill(*e);
    EXPECT_FALSE(Row(*e, "OverlapCoef")->GetReadOnly());
}

// Answers the equalizer dialog as a user would.
struct EqualizerAnswer : IEqualizerSettingsDialog {
    // An empty answer stands for "Cancel"; a filled one is what the user confirmed with "OK".
    std::optional<EqualizerSettings> answer;
    // The values each run of the dialog was opened with, in order, so the size is also the number
    // of runs.
    std::vector<EqualizerSettings> shown;
    std::optional<EqualizerSettings> Run(const EqualizerSettings& values) override {
        shown.push_back(values);
        return answer;
    }
};

TEST_F(AudioEffectGrid, EqualizerRowsAndItsDialog) {
    // Shared ownership lets the test keep its own handle to the installed dialog, to set the
    // answer and read what was shown.
    auto dialog = std::make_shared<EqualizerAnswer>();
    SetEqualizerSettingsDialog(dialog);
    auto* e = Add<CEqualizeWaveEffect>(0, 50);
    // Set before the fill, so the row of band 4 must pick it up when it is created.
    e->SetGain(4, 3.0);
    Fill(*e);
    const CEqualizeWaveEffect::GridRows& r = e->GetGridRows();
    ASSERT_TRUE(r.category);
    EXPECT_EQ(r.category->GetCaption(), "Equalize filter settings");
    EXPECT_EQ(r.type->GetConstraintCount(), 3);
    EXPECT_EQ(r.gains[4]->GetCaption(), "1000 Hz (dB)");
    EXPECT_EQ(r.gains[9]->GetFirstSpin()->GetMax(), 12);
    EXPECT_EQ(dynamic_cast<IGridDoubleItem*>(r.gains[4].Get())->GetDouble(), 3.0);

    // A gain typed in its row.
    r.gains[0]->SetValue("-4.5");
    PropertyChange typed;
    typed.notice.item = r.gains[0].Get();
    e->OnPropertyChanged(typed);
    EXPECT_EQ(e->GetGain(0), -4.5);

    // Imitates a click on the row's button: the notice names the button as its item, and the
    // effect then runs the installed dialog.
    const auto press = [&] {
        auto* button = dynamic_cast<IGridButtonItem*>(r.button.Get());
        button->SetCheck(0);
        PropertyChange pressed;
        pressed.notice.item = button;
        e->OnPropertyChanged(pressed);
    };
    // Cancel: nothing changes.
    press();
    ASSERT_EQ(dialog->shown.size(), 1u);
    // The dialog opens with the effect's current values, including the gain just typed in the row.
    EXPECT_EQ(dialog->shown[0].gains[0], -4.5);
    EXPECT_EQ(e->GetGain(4), 3.0);
    // OK: its values, out-of-range ones bounded, shown in the rows.
    EqualizerSettings chosen;
    chosen.type = 2;
    chosen.normalization = 1e9;
    for (int i = 0; i < 10; ++i)
        chosen.gains[std::size_t(i)] = i - 5.0;
    // These two replace values written by the loop, so they must come after it. The loop gives
    // band i the gain i - 5, which makes band 9 equal to 4.
    chosen.gains[1] = -1e9;
    chosen.gains[2] = std::nan("");
    dialog->answer = chosen;
    press();
    EXPECT_EQ(dialog->shown.size(), 2u);
    EXPECT_EQ(e->GetEqualizerType(), 2);
    EXPECT_EQ(e->GetNormalization(), 20.0);
    EXPECT_EQ(e->GetGain(1), -CEqualizeWaveEffect::kMaxCurveGain);
    // NaN compares false with both limits, so bounding alone would let it through; it is expected
    // to become 0.
    EXPECT_EQ(e->GetGain(2), 0.0);
    EXPECT_EQ(e->GetGain(9), 4.0);
    // The rows must show the accepted values without another fill.
    EXPECT_EQ(dynamic_cast<IGridDoubleItem*>(r.gains[9].Get())->GetDouble(), 4.0);
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(r.type.Get())->GetEnum(), 2);
    // The dialog is installed globally, so it is removed here to keep it out of later tests.
    SetEqualizerSettingsDialog(nullptr);
}

TEST_F(AudioEffectGrid, ScaleSwitchConvertsTheLevelAndTellsTheTimelineOnce) {
    auto* e = Add<CVolumeEffect>(0, 50);
    auto* level = dynamic_cast<CParameterComplexDouble*>(e->FindParameter("AudioVolume"));
    ASSERT_NE(level, nullptr);
    Fill(*e);
    // Decibels to percent: 0 dB and -6.02 dB become 0 % and -50 %.
    level->SetStartEndValues(0.0, -6.0206);
    // The grid's row chooses percent.
    auto* row = dynamic_cast<IGridEnumItem*>(Row(*e, "VolumeScale"));
    ASSERT_NE(row, nullptr);
    // Changes only the row; the parameter and the level follow when the notice below names this
    // row.
    row->SetEnum(0);
    PropertyChange change;
    change.notice.item = row;
    e->OnPropertyChanged(change);
    EXPECT_EQ(e->FirstKey("VolumeScale"), 0);
    EXPECT_EQ(level->GetUnit(), "%");
    // Start and end values are both converted, yet a single notice is expected, and it names only
    // the level.
    ASSERT_EQ(services.notices.size(), 1u);
    EXPECT_EQ(services.notices[0].first, e);
    EXPECT_EQ(services.notices[0].second, std::vector<CBaseParameter*>{level});
    EXPECT_NEAR(level->GetPoints().front()->m_Value, 0.0, 1e-9);
    // The percentage is the change in amplitude: 10^(-6.0206 / 20) is about 0.5, and (0.5 - 1) *
    // 100 = -50. In the same way 0 dB is a factor of 1 and gives 0 %.
    EXPECT_NEAR(level->GetPoints().back()->m_Value, -50.0, 1e-3);

    // A change of another value converts nothing and tells nothing.
    PropertyChange other;
    // This notice names no row, so the scale must not be taken as switched again; a second
    // conversion would alter a level that is already in percent.
    other.parameterStep = 0;
    e->OnPropertyChanged(other);
    EXPECT_EQ(services.notices.size(), 1u);
}

} // namespace
