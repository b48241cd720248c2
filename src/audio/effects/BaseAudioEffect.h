#pragma once
// CBaseAudioEffect: the base of every audio effect. An audio effect is a child of a media object
// with a start and a duration inside it; it touches no samples. When the object builds its audio
// chain, each effect's ApplyToAudio creates an audio processor (by class id), configures it through
// named properties and a zone list and puts it behind the upstream stream.

#include <cstdint>
#include <vector>

#include "audio/effects/OwnSettings.h"
#include "audio/reader/WaveformCache.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/EffectMember.h"
#include "model/params/ParamDeclaration.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/processors/AudioProcessor.h"

// The audio effect settings section and the smoothing section of older projects.
extern const FMTID FMTID_AudioEffectSettings;  // {30AB2E9B-EC15-40FD-B32F-780E2CB00699}
extern const FMTID FMTID_AudioEffectSmoothing; // {1174CFFC-D619-4A20-B8E6-3A057524E0BE}

// (time in ms, value) pairs of a key-framed parameter.
struct AudioKeyTime {
    double time = 0.0;
    double value = 0.0;
};
using AudioKeyTimes = std::vector<AudioKeyTime>;
// Key-time lists from stored parameters are bounded (further key points are left out).
constexpr std::size_t kMaxAudioKeyTimes = 4096;

class CBaseAudioEffect : public CBaseEffect {
public:
    static constexpr const char* kClassName = "CBaseAudioEffect";
    static const ObjectClass kClass;
    CBaseAudioEffect();

    const char* GetRuntimeClassName() const override { return kClassName; }
    bool IsKindOf(std::string_view className) const override;
    CBaseEffect* Clone(int flags) override;
    void AssignDefaultName() override { AssignUniqueName(kClassName); }
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    // The effect base's load, then the smoothing section of older projects.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    IWaveformCache* GetWaveformCache() override { return &m_WaveformCache; }
    // The object base's handling; a change of the object base's own items (no parameter marked)
    // of a shown effect invalidates the waveforms of the whole object tree.
    // Also re-applies the read-only rules of the smoothing times and the channel strengths when
    // their switches changed.
    int OnPropertyChanged(PropertyChange& change) override;
    // The object base's rows, then the shared settings shown as the effect uses them: the whole
    // category hidden when it uses neither smoothing nor channel strengths, the unused half
    // hidden, the times and strengths read-only while their switch is off, and only the strengths
    // of the project's channels shown.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // The read-only state of the smoothing times and the strengths by their switches.
    void UpdateSharedSettingStates();

    // The processor behind the upstream stream (a new reference), the upstream stream itself with
    // one more reference when the effect does not apply, or null (the base: no processing).
    virtual media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force);

    // Smoothing and per-channel strength into a processor's properties.
    void SetCommonProperties(media::IPropertyBag& bag);
    bool SmoothingNotUsed() const;
    bool ChannelStrengthNotUsed() const;
    // Appends the key times of a key-framed parameter: base time b (ms), over the effect's
    // duration.
    void CollectKeyTimes(const CBaseParameter* parameter, double baseMs, AudioKeyTimes& out) const;
    // The parent refreshes its children's waveforms.
    void RefreshParentWaveforms();

    // Frames to milliseconds at the project's frame rate (0 without a project).
    double FramesToMs(std::int64_t frames) const;
    // A time in ms as the frame for parameter evaluation (the ceiling).
    int MsToFrame(double ms) const;
    double ProjectFrameRate() const;
    int ProjectSampleRate() const;
    int ProjectChannels() const;
    // Whether a span of ms holds at least one sample of the project's audio.
    bool SpanHasAudio(double ms) const;
    // The absolute span clipped to the scene (ms); false when the effect does not apply.
    bool ApplicableSpan(bool force, double* start, double* end) const;

    // Values of the parameter a declared row built, at a frame of the effect's duration: the
    // key-framed whole value rounded, as stored, and the first key (0 when a load dropped it).
    int WholeAt(const qc::params::ParamDeclaration& row, int frame = 0) const;
    double ValueAt(const qc::params::ParamDeclaration& row, int frame = 0) const;
    int FirstKeyAt(const qc::params::ParamDeclaration& row) const;
    // The same by stored key, for callers outside the effect that name a parameter.
    int LongAt(const char* key, int frame = 0) const;
    int FirstKey(const char* key) const;

protected:
    // The load and save of an effect whose values are kept in the audio effect settings section:
    // this base's load, then the values the section holds; the values written into the section,
    // then the effect base's save inside it.
    bool LoadWithOwnSettings(CStorageReader& storage, CLoadContext* context,
                             qc::audio::COwnSettings& settings);
    bool SaveWithOwnSettings(CStorageWriter& writer, CSaveContext* context,
                             const qc::audio::COwnSettings& settings);
    // Common frame: creates the processor, applies the whole-span zone, the common properties
    // (unless withCommon is false) and the effect's own properties written by `own`.
    template <class Own>
    media::Ref<media::Object> ApplyFrame(media::Object* upstream, bool force, const CLSID& clsid,
                                         bool withCommon, Own&& own);
    media::Ref<media::Object> Connect(media::Ref<media::Object> processor, media::IPropertyBag* bag,
                                      media::IRangeList* zones, media::Object* upstream);

private:
    qc::audio::WaveformCache m_WaveformCache;
};

// A value of an audio effect: a key-framed whole value offered as a constant with the spin
// buttons, or a check box.
constexpr qc::params::ParamDeclaration AudioValue(const char* key, int textId, const char* caption,
                                                  std::int32_t value, std::int32_t lo,
                                                  std::int32_t hi, int divider = 0,
                                                  const char* unit = nullptr) {
    return qc::params::Keyed(key, value)
        .Texts(textId, caption)
        .Range(lo, hi)
        .Divider(divider)
        .Unit(unit)
        .Edit(5)
        .Flags(4);
}
constexpr qc::params::ParamDeclaration AudioSwitch(const char* key, int textId, const char* caption,
                                                   bool on) {
    return qc::params::Switch(key, on).Texts(textId, caption);
}

// An audio effect class: the mechanical members from its class name.
template <class Derived, class Base = CBaseAudioEffect>
using CAudioEffectMember = CEffectMember<Derived, Base>;

// Makes the processor, a property bag and a zone list; false (and all null) when one fails, with a
// log line that names the effect.
bool CreateProcessorParts(const CBaseObject& effect, const CLSID& clsid,
                          media::Ref<media::Object>& processor,
                          media::Ref<media::IPropertyBag>& bag,
                          media::Ref<media::IRangeList>& zones);

template <class Own>
media::Ref<media::Object> CBaseAudioEffect::ApplyFrame(media::Object* upstream, bool force,
                                                       const CLSID& clsid, bool withCommon,
                                                       Own&& own) {
    media::Ref<media::Object> keep(upstream);
    double s = 0, e = 0;
    if (!ApplicableSpan(force, &s, &e))
        return keep;
    media::Ref<media::Object> processor;
    media::Ref<media::IPropertyBag> bag;
    media::Ref<media::IRangeList> zones;
    if (!CreateProcessorParts(*this, clsid, processor, bag, zones))
        return keep;
    zones->Initialize(-1);
    zones->Add(FramesToMs(GetStartTime()), FramesToMs(GetDuration()), nullptr, 0, nullptr);
    if (withCommon)
        SetCommonProperties(*bag);
    own(*bag);
    return Connect(std::move(processor), bag.Get(), zones.Get(), upstream);
}
