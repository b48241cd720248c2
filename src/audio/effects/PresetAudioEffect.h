#pragma once
// The audio effects whose settings are a preset list and a few constant whole-number values
// under one category: choosing a preset fills the values it controls from its row, editing one of
// those values by hand switches the list back to "Custom" (item 0), and older projects carry
// "Preset" and the values in the audio effect settings section.

#include <cstdint>
#include <span>
#include <vector>

#include "audio/effects/BaseAudioEffect.h"
#include "model/params/ParamDeclaration.h"

// One preset: its caption (or string id) and the values of the first controlled values.
struct AudioPresetRow {
    const char* caption;
    int textId;
    std::vector<std::int32_t> values;
};

// One key of the audio effect settings section of older projects: the value it feeds (-1 the
// preset), whether it is a double, its default and the factor to the stored value.
struct AudioSectionKey {
    const char* key;
    int target;
    bool isDouble;
    double defaultValue;
    double factor = 1.0;
};

struct AudioPresetFamily {
    // The member class's own class (its kClass).
    const ObjectClass& objectClass;
    const char* categoryKey;
    const char* categoryCaption;
    int categoryTextId;
    std::int32_t defaultPreset;
    std::span<const qc::params::ParamDeclaration> values;
    std::span<const AudioPresetRow> presets;
    // How many values (from the first) the presets control and an edit marks as custom.
    int controlled;
    // Keys read from the settings section, the preset first.
    std::span<const AudioSectionKey> section;
    // Outside a container the change handler stops after the base's handling.
    bool needsContainer = false;
    // A chosen preset other than "Custom" and the rows sets this value (index) to this number.
    int otherPresetValue = -1;
    std::int32_t otherPresetNumber = 0;
};

class CPresetAudioEffect : public CBaseAudioEffect {
public:
    static constexpr const char* kClassName = "CPresetAudioEffect";
    explicit CPresetAudioEffect(const AudioPresetFamily& family);

    using CBaseEffect::Load;
    using CBaseEffect::Save;
    // The audio effect base's load, then the older values of the settings section.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    // The preset rules, then the parent refreshes its children's waveforms.
    int OnPropertyChanged(PropertyChange& change) override;

    const AudioPresetFamily& Family() const { return *m_Family; }
    // Fills the controlled values from preset p (1..n); any other p keeps them. Every controlled
    // value becomes constant and its row shows it.
    void ApplyPreset(int p);
    // Value row i of the family at time 0: its key, rounded, its first key, or stored / divider.
    const char* KeyAt(std::size_t i) const { return m_Family->values[i].key.data(); }
    int WholeAt(std::size_t i) const { return CBaseAudioEffect::WholeAt(m_Family->values[i]); }
    int FirstKeyAt(std::size_t i) const {
        return CBaseAudioEffect::FirstKeyAt(m_Family->values[i]);
    }
    double ScaledAt(std::size_t i) const;

protected:
    // The stored value of a section key into its parameter.
    void SetLoadedValue(int target, double stored);

private:
    const AudioPresetFamily* m_Family;
};

// A category (texts from the id) appended to the effect's list.
CBaseParameter* AddAudioCategory(CBaseObject& effect, const char* key, const char* caption,
                                 int textId);

template <class Derived> using CPresetAudioMember = CAudioEffectMember<Derived, CPresetAudioEffect>;

// The processor properties of the preset effects: the families of delayed and modulated copies
// (chorus, flanger, delay, phaser, reverb, vibrato).
class CChorusEffect : public CPresetAudioMember<CChorusEffect> {
public:
    static constexpr const char* kClassName = "CChorusEffect";
    static const ObjectClass kClass;
    CChorusEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CFlangerEffect : public CPresetAudioMember<CFlangerEffect> {
public:
    static constexpr const char* kClassName = "CFlangerEffect";
    static const ObjectClass kClass;
    CFlangerEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CDelayEffect : public CPresetAudioMember<CDelayEffect> {
public:
    static constexpr const char* kClassName = "CDelayEffect";
    static const ObjectClass kClass;
    CDelayEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CPhaserEffect : public CPresetAudioMember<CPhaserEffect> {
public:
    static constexpr const char* kClassName = "CPhaserEffect";
    static const ObjectClass kClass;
    CPhaserEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CReverbEffect : public CPresetAudioMember<CReverbEffect> {
public:
    static constexpr const char* kClassName = "CReverbEffect";
    static const ObjectClass kClass;
    CReverbEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CVibratoEffect : public CPresetAudioMember<CVibratoEffect> {
public:
    static constexpr const char* kClassName = "CVibratoEffect";
    static const ObjectClass kClass;
    CVibratoEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};

// The second-order filters (one filter processor told apart by "FilterType") and the wah-wah.
class CBandPassEffect : public CPresetAudioMember<CBandPassEffect> {
public:
    static constexpr const char* kClassName = "CBandPassEffect";
    static const ObjectClass kClass;
    CBandPassEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CLowPassEffect : public CPresetAudioMember<CLowPassEffect> {
public:
    static constexpr const char* kClassName = "CLowPassEffect";
    static const ObjectClass kClass;
    CLowPassEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CHighPassEffect : public CPresetAudioMember<CHighPassEffect> {
public:
    static constexpr const char* kClassName = "CHighPassEffect";
    static const ObjectClass kClass;
    CHighPassEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CNotchEffect : public CPresetAudioMember<CNotchEffect> {
public:
    static constexpr const char* kClassName = "CNotchEffect";
    static const ObjectClass kClass;
    CNotchEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CLowShelfEffect : public CPresetAudioMember<CLowShelfEffect> {
public:
    static constexpr const char* kClassName = "CLowShelfEffect";
    static const ObjectClass kClass;
    CLowShelfEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CHighShelfEffect : public CPresetAudioMember<CHighShelfEffect> {
public:
    static constexpr const char* kClassName = "CHighShelfEffect";
    static const ObjectClass kClass;
    CHighShelfEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CPeakingEffect : public CPresetAudioMember<CPeakingEffect> {
public:
    static constexpr const char* kClassName = "CPeakingEffect";
    static const ObjectClass kClass;
    CPeakingEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
class CWahWahEffect : public CPresetAudioMember<CWahWahEffect> {
public:
    static constexpr const char* kClassName = "CWahWahEffect";
    static const ObjectClass kClass;
    CWahWahEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
