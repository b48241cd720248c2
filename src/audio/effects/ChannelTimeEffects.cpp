/*
 * Implements channel remapping, reversal, pitch shift, rate change and tempo change as audio
 * effects. Their ApplyToAudio methods go through ApplyFrame, which checks the span, creates the
 * processor and writes the common properties before it calls the lambda for the effect's own.
 * Pitch, rate and tempo share one processor class and differ in the property key they write; their
 * values are evaluated at time 0, so one amount holds for the whole effect. Remapping also fits
 * its channel lists to the project before its grid is filled.
 */
#include "audio/effects/ChannelTimeEffects.h"

#include <algorithm>
#include <cmath>

#include "base/appparams/AppParameters.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"

using namespace qc::params;

namespace {

// "Mode" and "Antialiasing" of the time/pitch effects, and the values the three evaluate.
struct TimePitchValues {
    // Kept in stored units, not displayed ones: 1000 is a speed of 100 % and 150 is 1.5 semitones.
    // The Into bindings below name the member each row fills when EvaluateDeclared runs.
    double amount = 0; // the speed or the semitones
    int mode = 0, antialiasing = 1;
};
constexpr ParamChoice kModes[] = {ChoiceId(27403, 0), ChoiceId(27404, 1)};
constexpr ParamChoice kAntialiasing[] = {ChoiceId(26283, 0), ChoiceId(26284, 1)};
constexpr ParamDeclaration kMode =
    Choice("Mode", 0).Texts(27402).Choices(kModes).Into<&TimePitchValues::mode>();
constexpr ParamDeclaration kAntialias = Choice("Antialiasing", 1)
                                            .Texts(26089)
                                            .Choices(kAntialiasing)
                                            .Into<&TimePitchValues::antialiasing>();
// The divider of 10 makes the stored range 10 to 100000 show as 1 to 10000 %. PutSpeed repeats
// these limits, so they have to change together.
constexpr ParamDeclaration kSpeed =
    AudioValue("Speed", 27401, nullptr, 1000, 10, 100000, 10, "%").Into<&TimePitchValues::amount>();

constexpr ParamDeclaration kPitch[] = {
    Category("PitchShiftSettings").Texts(27420),
    AudioValue("Semitones", 27421, nullptr, 0, -1200, 1200, 100).Into<&TimePitchValues::amount>(),
    kMode, kAntialias};
constexpr ParamDeclaration kRate[] = {Category("RateChangeSettings").Texts(27410), kSpeed, kMode,
                                      kAntialias};
constexpr ParamDeclaration kTempo[] = {Category("TempoChangeSettings").Texts(27400), kSpeed, kMode,
                                       kAntialias};

// The speed at time 0 (kept inside its range: a stored 0 would divide by zero) as the rate and
// as the named ratio of the tempo or the rate change, with the mode settings.
void PutSpeed(media::IPropertyBag& bag, const TimePitchValues& v, const char* ratioKey) {
    // A speed that isn't finite becomes 1000, normal speed, because clamp alone would let NaN
    // through. The two properties are reciprocals: a stored 2000 gives Rate 0.5 and a ratio of
    // 2.0, and the lowest value, 10, gives 100 and 0.01.
    const double speed = std::isfinite(v.amount) ? std::clamp(v.amount, 10.0, 100000.0) : 1000.0;
    bag.PutDouble(media::keys::Rate, 0, 1000.0 / speed);
    bag.PutDouble(ratioKey, 0, speed / 1000.0);
    bag.PutInt(media::keys::Mode, 0, v.mode);
    bag.PutInt(media::keys::Antialiasing, 0, v.antialiasing);
}

// The remapping's category, then (after the preset row) its two channels.
constexpr ParamDeclaration kRemapCategory[] = {
    Category("RemapChSettings").TextKey("RemapChannels.Settings")};
// The defaults 0 and 1 map each channel to itself. No choices are declared, since their number
// depends on the project; UpdateChannelLists adds them. The position in this array is also the
// index ChannelChoice takes.
constexpr ParamDeclaration kRemap[] = {Choice("Channel1", 0).TextKey("RemapChannels.Channel1"),
                                       Choice("Channel2", 1).TextKey("RemapChannels.Channel2")};

} // namespace

// The base matches this id in SmoothingNotUsed and ChannelStrengthNotUsed; another id would bring
// both groups of settings back for remapping.
const ObjectClass CRemapChannelsEffect::kClass{.id = 2028,
                                               .name = "CRemapChannelsEffect",
                                               .kind = {.flags = 0x100012,
                                                        .command = 35505,
                                                        .name = "RemapChannels",
                                                        .icon = 6,
                                                        .color1 = 0xDEC9F6,
                                                        .order = 161},
                                               .placement = EffectPlacement::Whole};

CRemapChannelsEffect::CRemapChannelsEffect() {
    InitClass(kClass);
    // The argument is evaluated first, so the category exists before the preset row is added. A
    // single DeclareParameters call for all rows would leave no place for the preset between them.
    AddPresetParameter(DeclareParameters(kRemapCategory), 0);
    DeclareParameters(kRemap);
}

void CRemapChannelsEffect::UpdateChannelLists() {
    const int n = ProjectChannels();
    auto* first = dynamic_cast<CParameterEnum*>(Declared(kRemap[0]));
    auto* second = dynamic_cast<CParameterEnum*>(Declared(kRemap[1]));
    // Both lists are filled together, so the size of the first stands for both, and a matching
    // count leaves them as they are. Labels count from 1 and values from 0: two channels give
    // Channel1 with 0 and Channel2 with 1.
    if (!first || !second || int(first->GetItems().size()) == n)
        return;
    first->ClearItems();
    second->ClearItems();
    for (int i = 0; i < n; ++i) {
        const std::string key = "RemapChannels.Channel" + std::to_string(i + 1);
        first->AddItemByKey(key, i);
        second->AddItemByKey(key, i);
    }
}

void CRemapChannelsEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // Runs before the base fills the grid, so the rows are laid out with choices for the current
    // channel count.
    UpdateChannelLists();
    CAudioRefreshingMember<CRemapChannelsEffect>::FillPropertyGrid(context);
    const int n = ProjectChannels();
    SetParameterItemHidden(Declared(kRemap[0]), n < 1);
    SetParameterItemHidden(Declared(kRemap[1]), n < 2);
}

int CRemapChannelsEffect::ChannelChoice(int channel) const {
    const int channels = ProjectChannels();
    std::int32_t choice = 0;
    if (const CBaseParameter* p = Declared(kRemap[std::clamp(channel, 0, 1)]))
        p->GetKeyValue(0, &choice);
    // A choice beyond the project's channels falls back to the last one: the second row's default
    // 1 becomes 0 in mono. The inner max keeps the upper limit from dropping below 0 without
    // channels, since clamp requires ordered limits.
    return std::clamp(choice, 0, std::max(channels - 1, 0));
}

media::Ref<media::Object> CRemapChannelsEffect::ApplyToAudio(media::Object* upstream, bool force) {
    // Common properties are requested, yet SetCommonProperties adds none for this class id. A mono
    // project writes MapArray index 0 alone.
    return ApplyFrame(upstream, force, media::CLSID_RemapProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          const int channels = ProjectChannels();
                          bag.PutInt(media::keys::FilterType, 0, 3);
                          if (channels >= 1)
                              bag.PutInt(media::keys::MapArray, 0, ChannelChoice(0));
                          if (channels >= 2)
                              bag.PutInt(media::keys::MapArray, 1, ChannelChoice(1));
                      });
}

const ObjectClass CReverseEffect::kClass{.id = 2015,
                                         .name = "CReverseEffect",
                                         .kind = {.flags = 0x100012,
                                                  .command = 35488,
                                                  .nameString = 27159,
                                                  .name = "Reverse",
                                                  .icon = 6,
                                                  .color1 = 0xDEC9F6,
                                                  .order = 160},
                                         .placement = EffectPlacement::Whole};

CReverseEffect::CReverseEffect() {
    // Declares no rows of its own. Of the shared settings it uses only smoothing, because
    // ChannelStrengthNotUsed lists its id, 2015.
    InitClass(kClass);
}

media::Ref<media::Object> CReverseEffect::ApplyToAudio(media::Object* upstream, bool force) {
    // ApplyFrame calls the lambda before it returns and doesn't keep it, so capturing this is
    // enough.
    return ApplyFrame(upstream, force, media::CLSID_ReverseProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          bag.PutString(media::keys::TempPath, 0,
                                        qc::base::GetAppParameterString(media::keys::TempPath, ""));
                          if (GetProject()) {
                              bag.PutInt(media::keys::nSamplesPerSec, 0, ProjectSampleRate());
                              bag.PutInt(media::keys::nChannels, 0, ProjectChannels());
                              bag.PutUInt(media::keys::ChannelsMask, 0, 0u);
                          }
                      });
}

// This id is on neither list of the base, so smoothing and channel strengths both reach the
// processor, unlike the rate and tempo changes, which get smoothing only.
const ObjectClass CPitchShiftEffect::kClass{.id = 2025,
                                            .name = "CPitchShiftEffect",
                                            .kind = {.flags = 0x80012,
                                                     .command = 35478,
                                                     .nameString = 27429,
                                                     .name = "PitchShift",
                                                     .icon = 6,
                                                     .color1 = 0xDEC9F6,
                                                     .order = 159},
                                            .placement = EffectPlacement::Whole};

CPitchShiftEffect::CPitchShiftEffect() {
    InitClass(kClass);
    DeclareParameters(kPitch);
}

media::Ref<media::Object> CPitchShiftEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(
        upstream, force, media::CLSID_TimePitchProcessor, true, [this](media::IPropertyBag& bag) {
            const auto v = EvaluateDeclared<TimePitchValues>(kPitch, 0);
            // A stored 150 becomes 1.5, and a value that isn't finite becomes 0, meaning no shift.
            // The clamp repeats the range declared in kPitch and has to change with it.
            bag.PutDouble(media::keys::PitchShift, 0,
                          std::isfinite(v.amount) ? std::clamp(v.amount, -1200.0, 1200.0) / 100.0
                                                  : 0.0);
            bag.PutInt(media::keys::Mode, 0, v.mode);
            bag.PutInt(media::keys::Antialiasing, 0, v.antialiasing);
        });
}

const ObjectClass CRateChangeEffect::kClass{.id = 2024,
                                            .name = "CRateChangeEffect",
                                            .kind = {.flags = 0x80012,
                                                     .command = 35479,
                                                     .nameString = 27419,
                                                     .name = "RateChange",
                                                     .icon = 6,
                                                     .color1 = 0xDEC9F6,
                                                     .order = 158},
                                            .placement = EffectPlacement::Whole};

CRateChangeEffect::CRateChangeEffect() {
    InitClass(kClass);
    DeclareParameters(kRate);
}

media::Ref<media::Object> CRateChangeEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(
        upstream, force, media::CLSID_TimePitchProcessor, true, [this](media::IPropertyBag& bag) {
            // The ratio key is what separates this from the tempo change; the processor class and
            // the other properties PutSpeed writes are the same.
            PutSpeed(bag, EvaluateDeclared<TimePitchValues>(kRate, 0), media::keys::RateRate);
        });
}

const ObjectClass CTempoChangeEffect::kClass{.id = 2023,
                                             .name = "CTempoChangeEffect",
                                             .kind = {.flags = 0x80012,
                                                      .command = 35480,
                                                      .nameString = 27409,
                                                      .name = "TempoChange",
                                                      .icon = 6,
                                                      .color1 = 0xDEC9F6,
                                                      .order = 157},
                                             .placement = EffectPlacement::Whole};

CTempoChangeEffect::CTempoChangeEffect() {
    InitClass(kClass);
    DeclareParameters(kTempo);
}

media::Ref<media::Object> CTempoChangeEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(
        upstream, force, media::CLSID_TimePitchProcessor, true, [this](media::IPropertyBag& bag) {
            // Passing RateRate here would turn this into a rate change, since PutSpeed treats both
            // keys alike.
            PutSpeed(bag, EvaluateDeclared<TimePitchValues>(kTempo, 0), media::keys::TempoRate);
        });
}
