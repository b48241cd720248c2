/*
 * Builds the processors and parameters of the effects that scale, mute or invert a clip's sound.
 * The volume effect holds a scale choice and a key-framed level; both fades inherit these and
 * change only the starting values and the way an old single level is spread over the ramp. Loading
 * may switch the effect to a legacy scale, which then stays out of unit conversion and is marked
 * again on saving. On playback each pair of neighbouring level keys becomes one zone of a volume
 * processor, whose bag also carries the scale. Silence and invert have no rows of their own here
 * and just connect a processor.
 */
#include "audio/effects/LevelEffects.h"

#include <algorithm>
#include <cmath>

#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/media/core/ProcessorKeys.h"

using namespace qc::params;

namespace {

// Not among kScales, so the scale row lists this key only after EnterLegacyMode has added it.
// ConvertVolumeScale refuses to convert from or to it.
constexpr int kLegacyScale = 255;

// The keys 0 and 1 are the numbers ConvertVolumeScale tests and ApplyToAudio hands to the
// processor, so they cannot be renumbered here alone.
constexpr ParamChoice kScales[] = {ChoiceKey("AudioAmplify.VolumeScale0", 0),
                                   ChoiceKey("AudioAmplify.VolumeScale1", 1)};
// clang-format off
constexpr ParamDeclaration kVolume[] = {
    Category("VolumeSettings").Texts(26440),
    Choice("VolumeScale", 1).TextKey("AudioAmplify.VolumeScale").Choices(kScales),
    KeyedReal("AudioVolume", 0.0).TextKey("AudioAmplify.AudioVolume").Range(-100.0, 100.0)
        .ShownDivider(10).Divider(100, 100).Edit(7).Flags(16),
};
// clang-format on
constexpr const ParamDeclaration& kScale = kVolume[1];
// Both references pick a row by its position, so a row inserted ahead of them in kVolume shifts
// the indexes. The row object itself is what Declared looks up.
constexpr const ParamDeclaration& kLevel = kVolume[2];

// Null when the object has no parameter for the row or one of another type, so callers test the
// result.
CParameterComplexDouble* Level(const CBaseObject& o) {
    return dynamic_cast<CParameterComplexDouble*>(o.Declared(kLevel));
}

// The first key of the volume scale (0 without the row).
int Scale(const CBaseObject& o) {
    std::int32_t scale = 0;
    if (const CBaseParameter* p = o.Declared(kScale))
        p->GetKeyValue(0, &scale);
    return scale;
}

} // namespace

const ObjectClass CVolumeEffect::kClass{.id = 2003,
                                        .name = "CVolumeEffect",
                                        .kind = {.flags = 0x10012,
                                                 .command = 35500,
                                                 .nameString = 26449,
                                                 .name = "Amplify",
                                                 .icon = 6,
                                                 .color1 = 0xDEC9F6,
                                                 .order = 136},
                                        .placement = EffectPlacement::Whole};

// The rows must exist before the unit is set. The scale starts at 1, so a new volume effect shows
// its level in dB; the fades set scale 0 afterwards and refresh the unit again.
CVolumeEffect::CVolumeEffect() {
    InitClass(kClass);
    DeclareParameters(kVolume);
    UpdateVolumeUnit();
}

// Any scale but 0 counts as decibels, so the legacy key 255 shows "dB" as well.
void CVolumeEffect::UpdateVolumeUnit() {
    if (CParameterComplexDouble* level = Level(*this))
        level->SetUnit(Scale(*this) != 0 ? "dB" : "%");
}

// Gives both ends the same value, a constant level. The fades override this to keep their silent
// end.
void CVolumeEffect::SetStoredLevel(double v) {
    if (CParameterComplexDouble* level = Level(*this))
        level->SetStartEndValues(v, v);
}

// May run on an effect already in legacy mode: the list is searched first, so the extra choice is
// added once. The flag is set even when there is no scale row, and Save depends on the flag alone.
void CVolumeEffect::EnterLegacyMode() {
    m_LegacyMode = true;
    auto* scale = dynamic_cast<CParameterEnum*>(Declared(kScale));
    if (!scale)
        return;
    bool listed = false;
    for (const auto& item : scale->GetItems())
        listed = listed || item.value == kLegacyScale;
    if (!listed)
        scale->AddItemByKey("AudioAmplify.VolumeScaleDep", kLegacyScale);
    // The parameter's current value and its first key are both set; Scale reads the key.
    scale->SetCurrentValue(kLegacyScale);
    scale->SetKeyValue(0, std::int32_t(kLegacyScale));
}

// Runs the base load first, then lets a level found directly in the settings section replace the
// loaded keys. The scale is examined last, because both the section and the loaded row can call
// for legacy mode.
bool CVolumeEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseAudioEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_AudioEffectSettings);
    if (!section.IsPropertiesFailed()) {
        // A stored 150 becomes 100 and a value that is not finite becomes 0. SetStoredLevel is
        // virtual, so a fade turns the same number into its ramp.
        double v = 0.0;
        if (section.ReadDouble("AudioVolume", &v))
            SetStoredLevel(std::isfinite(v) ? std::clamp(v, -100.0, 100.0) : 0.0);
        else
            (void)LoadLegacyParameters(section);
        // Starts at 0, so a section without the mark clears a flag left from before this load.
        std::int32_t legacy = 0;
        section.ReadIntDef("LegacyMode", &legacy, 0);
        m_LegacyMode = legacy != 0;
    }
    const CBaseParameter* scale = Declared(kScale);
    if (Scale(*this) == kLegacyScale)
        m_LegacyMode = true;
    // A scale row that lacks the loaded-from-own-set state also means legacy mode, whatever key it
    // holds now. Without this the default scale 1 would pass for a saved choice.
    if ((scale && !scale->HasState(kStateLoadedFromOwnSet)) || m_LegacyMode)
        EnterLegacyMode();
    // Has to follow EnterLegacyMode, which may have just replaced the scale.
    UpdateVolumeUnit();
    return true;
}

bool CVolumeEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    if (!m_LegacyMode)
        return CBaseAudioEffect::Save(writer, context);
    CPropertiesWriter section = writer.CreateProperties(FMTID_AudioEffectSettings);
    bool ok = !section.IsPropertiesFailed() && section.WriteIntDef("LegacyMode", 1, 0);
    // The base save stands left of && and so runs even when writing the mark failed; the result is
    // true only if both succeeded.
    ok = section.UpdatePropertiesResult(CBaseAudioEffect::Save(writer, context)) && ok;
    section.CloseProperties();
    return ok;
}

// Percent is a change from the original level: -100 is silence, 0 unchanged, 100 double. So -50
// percent gives 20*log10(0.5), about -6.02 dB, and -6.02 dB gives about -50 percent back. The
// direction follows from newScale alone, as the two scales are known to differ by then.
bool CVolumeEffect::ConvertVolumeScale(int oldScale, int newScale) {
    CParameterComplexDouble* level = Level(*this);
    if (!level || oldScale >= kLegacyScale || oldScale == newScale ||
        (newScale != 0 && newScale != 1))
        return false;
    // The lowest level also floors the ratio before the logarithm. With a minimum of -100 the
    // floor is 10^-5, so -100 percent becomes -100 dB and not minus infinity.
    const double minimum = level->GetMinValue();
    for (auto& key : level->GetPoints()) {
        double v = std::isfinite(key->m_Value) ? key->m_Value : 0.0;
        if (newScale == 1)
            v = 20.0 * std::log10(std::max((v + 100.0) / 100.0, std::pow(10.0, minimum / 20.0)));
        else
            v = std::pow(10.0, v / 20.0) * 100.0 - 100.0;
        // Clamping loses information: 20 dB would be 900 percent, is held at 100, and converts
        // back to about 6.02 dB.
        key->m_Value = level->ClampValue(v, false);
    }
    level->SetChangingMode(level->GetChangingMode(), true);
    return true;
}

int CVolumeEffect::OnPropertyChanged(PropertyChange& change) {
    // Must be read before the base call, which may store the new scale over it.
    const int oldScale = Scale(*this);
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    const CBaseParameter* scale = Declared(kScale);
    if (scale && scale->IsChanged()) {
        UpdateVolumeUnit();
        CParameterComplexDouble* level = Level(*this);
        // Leaving the legacy scale changes the unit text but converts no keys, so the timeline is
        // not told in that case.
        const bool converted = ConvertVolumeScale(oldScale, Scale(*this));
        if (level)
            level->UpdateGridItem();
        IObjectGridServices& services = GetObjectGridServices();
        if (converted && level && services.HasTimeline(this))
            services.OnParametersChanged(this, {level});
    }
    RefreshParentWaveforms();
    return result;
}

// Hands back the upstream object itself whenever the effect does not apply or the processor parts
// cannot be made, so the chain stays connected.
media::Ref<media::Object> CVolumeEffect::ApplyToAudio(media::Object* upstream, bool force) {
    media::Ref<media::Object> keep(upstream);
    double s = 0, e = 0;
    if (!ApplicableSpan(force, &s, &e))
        return keep;
    AudioKeyTimes keys;
    CollectKeyTimes(Declared(kLevel), FramesToMs(GetStartTime()), keys);
    media::Ref<media::Object> processor;
    media::Ref<media::IPropertyBag> bag;
    media::Ref<media::IRangeList> zones;
    if (!CreateProcessorParts(*this, media::CLSID_VolumeProcessor, processor, bag, zones))
        return keep;
    zones->Initialize(-1);
    // Keys at 0, 1000 and 3000 ms give zones 0+1000 and 1000+2000, each starting at the level
    // where the one before it ended. With fewer than two keys no zone is added.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const AudioKeyTime& a = keys[i - 1];
        const AudioKeyTime& b = keys[i];
        const double zs = std::min(s, a.time);
        const double ze = std::min(e, zs + (b.time - a.time));
        if (!SpanHasAudio(ze - zs))
            continue;
        media::Ref<media::IPropertyBag> zone = media::CreatePropertyBag();
        zone->PutDouble(media::keys::dBStartLevel, 0, a.value);
        zone->PutDouble(media::keys::dBEndLevel, 0, b.value);
        zones->Add(a.time, b.time - a.time, zone.Get(), 0, nullptr);
    }
    SetCommonProperties(*bag);
    // The levels go into the zones as collected, without conversion here, so the processor needs
    // the scale to tell percent from decibels.
    bag->PutInt(media::keys::VolumeScale, 0, Scale(*this));
    bag->PutBool(media::keys::UseZoneProperties, 0, true);
    return Connect(std::move(processor), bag.Get(), zones.Get(), upstream);
}

const ObjectClass CAudioFadeInEffect::kClass{.id = kClassAudioFadeIn,
                                             .name = "CAudioFadeInEffect",
                                             .kind = {.flags = 0x10012,
                                                      .command = 35501,
                                                      .nameString = 27019,
                                                      .name = "FadeInWave",
                                                      .icon = 6,
                                                      .color1 = 0xDEC9F6,
                                                      .order = 134},
                                             .placement = EffectPlacement::Start};

// The volume constructor has already run and declared the rows with scale 1. Here the scale
// becomes percent and the level rises from -100 to 0, silence to unchanged.
CAudioFadeInEffect::CAudioFadeInEffect() {
    InitClass(kClass);
    if (CBaseParameter* scale = Declared(kScale)) {
        dynamic_cast<CParameterEnum*>(scale)->SetCurrentValue(0);
        scale->SetKeyValue(0, std::int32_t(0));
    }
    if (CParameterComplexDouble* level = Level(*this)) {
        level->SetCurrentValue({-100.0, 0.0});
        level->SetStartEndValues(-100.0, 0.0);
    }
    // Replaces the "dB" set by the volume constructor with "%".
    UpdateVolumeUnit();
}
// A stored level is where the fade ends: -20 gives a ramp from -100 to -20.
void CAudioFadeInEffect::SetStoredLevel(double v) {
    if (CParameterComplexDouble* level = Level(*this))
        level->SetStartEndValues(-100.0, v);
}

const ObjectClass CAudioFadeOutEffect::kClass{.id = kClassAudioFadeOut,
                                              .name = "CAudioFadeOutEffect",
                                              .kind = {.flags = 0x10012,
                                                       .command = 35502,
                                                       .nameString = 27029,
                                                       .name = "FadeOutWave",
                                                       .icon = 6,
                                                       .color1 = 0xDEC9F6,
                                                       .order = 135},
                                              .placement = EffectPlacement::End};

// Mirror of the fade-in: percent scale, with the level falling from 0 to -100.
CAudioFadeOutEffect::CAudioFadeOutEffect() {
    InitClass(kClass);
    if (CBaseParameter* scale = Declared(kScale)) {
        dynamic_cast<CParameterEnum*>(scale)->SetCurrentValue(0);
        scale->SetKeyValue(0, std::int32_t(0));
    }
    if (CParameterComplexDouble* level = Level(*this)) {
        level->SetCurrentValue({0.0, -100.0});
        level->SetStartEndValues(0.0, -100.0);
    }
    UpdateVolumeUnit();
}
// Here a stored level is where the fade starts: -20 gives a ramp from -20 to -100.
void CAudioFadeOutEffect::SetStoredLevel(double v) {
    if (CParameterComplexDouble* level = Level(*this))
        level->SetStartEndValues(v, -100.0);
}

const ObjectClass CSilenceEffect::kClass{.id = 2018,
                                         .name = "CSilenceEffect",
                                         .kind = {.flags = 0x10012,
                                                  .command = 35485,
                                                  .nameString = 27189,
                                                  .name = "Silence",
                                                  .icon = 6,
                                                  .color1 = 0xDEC9F6,
                                                  .order = 137},
                                         .placement = EffectPlacement::Whole};

CSilenceEffect::CSilenceEffect() {
    InitClass(kClass);
}
// The base call comes first so that the waveforms are refreshed after the change has been taken
// in.
int CSilenceEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    RefreshParentWaveforms();
    return result;
}
// The processor takes no settings of its own, hence the empty callback.
media::Ref<media::Object> CSilenceEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_SilenceProcessor, true,
                      [](media::IPropertyBag&) {});
}

const ObjectClass CInvertWaveEffect::kClass{.id = 2005,
                                            .name = "CInvertWaveEffect",
                                            .kind = {.flags = 0x10012,
                                                     .command = 35498,
                                                     .nameString = 27049,
                                                     .name = "InvertWave",
                                                     .icon = 6,
                                                     .color1 = 0xDEC9F6,
                                                     .order = 138},
                                            .placement = EffectPlacement::Whole};

CInvertWaveEffect::CInvertWaveEffect() {
    InitClass(kClass);
}
int CInvertWaveEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    RefreshParentWaveforms();
    return result;
}
// As with silence, there is nothing to put in the bag; the inverting is left to the processor.
media::Ref<media::Object> CInvertWaveEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_InvertProcessor, false,
                      [](media::IPropertyBag&) {});
}
