#pragma once
// The effects that change which channel plays what, the direction of time, or the relation of time
// and pitch: channel remapping, reverse, pitch shift, rate change and tempo change (the last three
// share one time/pitch processor).

#include "audio/effects/BaseAudioEffect.h"

// The common change handling of the effects without settings of their own to react to: the base
// handling, then the parent refreshes its children's waveforms.
template <class Derived> class CAudioRefreshingMember : public CAudioEffectMember<Derived> {
public:
    int OnPropertyChanged(PropertyChange& change) override {
        const int result = CBaseAudioEffect::OnPropertyChanged(change);
        this->RefreshParentWaveforms();
        return result;
    }
};

class CRemapChannelsEffect : public CAudioRefreshingMember<CRemapChannelsEffect> {
public:
    static constexpr const char* kClassName = "CRemapChannelsEffect";
    static const ObjectClass kClass;
    CRemapChannelsEffect();
    // Gives both channel lists one item per project channel when their count differs.
    void UpdateChannelLists();
    // The lists made for the project's channels, the base rows, and a list hidden where the
    // project has no such channel.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // The stored choice of channel list 0 ("Channel1") or 1 ("Channel2") clamped to the
    // project's channels.
    int ChannelChoice(int channel) const;
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};

class CReverseEffect : public CAudioRefreshingMember<CReverseEffect> {
public:
    static constexpr const char* kClassName = "CReverseEffect";
    static const ObjectClass kClass;
    CReverseEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};

class CPitchShiftEffect : public CAudioRefreshingMember<CPitchShiftEffect> {
public:
    static constexpr const char* kClassName = "CPitchShiftEffect";
    static const ObjectClass kClass;
    CPitchShiftEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};

// Rate (2024) and tempo (2023): a speed in tenths of a percent.
class CRateChangeEffect : public CAudioRefreshingMember<CRateChangeEffect> {
public:
    static constexpr const char* kClassName = "CRateChangeEffect";
    static const ObjectClass kClass;
    CRateChangeEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};

class CTempoChangeEffect : public CAudioRefreshingMember<CTempoChangeEffect> {
public:
    static constexpr const char* kClassName = "CTempoChangeEffect";
    static const ObjectClass kClass;
    CTempoChangeEffect();
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};
