#pragma once
// The effects that change the level or the sign of the signal: volume (a key-framed level in
// percent or decibels), its two preset forms fade-in and fade-out (linear ramps from or to
// silence), silence and invert.

#include "audio/effects/BaseAudioEffect.h"

class CVolumeEffect : public CAudioEffectMember<CVolumeEffect> {
public:
    static constexpr const char* kClassName = "CVolumeEffect";
    static const ObjectClass kClass;
    CVolumeEffect();

    using CBaseEffect::Load;
    using CBaseEffect::Save;
    // Old projects: a level of the settings section, and the legacy decibel scale (255).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // A scale switch shows the level in the new unit, converts its keys and tells the timeline.
    int OnPropertyChanged(PropertyChange& change) override;
    // Zones with their own start and end levels, one per pair of neighbouring level keys.
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;

    bool IsLegacyMode() const { return m_LegacyMode; }
    // Converts every key of "AudioVolume" from the old scale's unit to the new one's (percent 0,
    // decibels 1), clamped to the level's range; nothing from or to the legacy scale. True when
    // the keys were converted.
    bool ConvertVolumeScale(int oldScale, int newScale);
    // The level's unit text for a scale.
    void UpdateVolumeUnit();

protected:
    // The first and last level of an old project's single stored value.
    virtual void SetStoredLevel(double v);

private:
    void EnterLegacyMode();
    bool m_LegacyMode = false;
};

class CAudioFadeInEffect : public CAudioEffectMember<CAudioFadeInEffect, CVolumeEffect> {
public:
    static constexpr const char* kClassName = "CAudioFadeInEffect";
    static const ObjectClass kClass;
    CAudioFadeInEffect();

protected:
    void SetStoredLevel(double v) override;
};

class CAudioFadeOutEffect : public CAudioEffectMember<CAudioFadeOutEffect, CVolumeEffect> {
public:
    static constexpr const char* kClassName = "CAudioFadeOutEffect";
    static const ObjectClass kClass;
    CAudioFadeOutEffect();

protected:
    void SetStoredLevel(double v) override;
};

class CSilenceEffect : public CAudioEffectMember<CSilenceEffect> {
public:
    static constexpr const char* kClassName = "CSilenceEffect";
    static const ObjectClass kClass;
    CSilenceEffect();
    int OnPropertyChanged(PropertyChange& change) override;
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};

class CInvertWaveEffect : public CAudioEffectMember<CInvertWaveEffect> {
public:
    static constexpr const char* kClassName = "CInvertWaveEffect";
    static const ObjectClass kClass;
    CInvertWaveEffect();
    int OnPropertyChanged(PropertyChange& change) override;
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
