#pragma once
// The echo (up to ten reflections in plain fields, saved in the audio effect settings section),
// the noise gate and the spectral median filter (constant parameters).

#include <array>
#include <cstdint>

#include "audio/effects/BaseAudioEffect.h"
#include "audio/effects/OwnSettings.h"
#include "model/params/GridItem.h"

class CEchoEffect : public CAudioEffectMember<CEchoEffect> {
public:
    static constexpr const char* kClassName = "CEchoEffect";
    static const ObjectClass kClass;
    static constexpr int kMaxReflections = 10;
    CEchoEffect();

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // Takes the edited reflections number (a grown number places the new last reflection 200 ms
    // after the old one), shows the groups in use, replaces each offset in use with what its
    // time-code text says and takes an edited volume.
    int OnPropertyChanged(PropertyChange& change) override;
    // The base rows, then "Echo effect settings": the number and ten reflection groups (time
    // offset as a time code, volume), those beyond the number hidden.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;

    struct GridRows {
        GridItemRef category, number;
        std::array<GridItemRef, kMaxReflections> groups, offsets, volumes;
    };
    const GridRows& GetGridRows() const { return m_Rows; }

    // Reflections in use, always 1 to 10.
    int GetReflectionsNumber() const;
    // A new number (bounded to 1..10); when it grows the new last reflection lies 200 ms after
    // the old last one; the reflections between keep their offsets.
    void SetReflectionsNumber(int n);
    // Reflection i's time offset (ms) and volume (dB); an i outside 0..9 throws out_of_range.
    double GetOffset(int i) const;
    double GetVolume(int i) const;
    void SetOffset(int i, double ms);
    void SetVolume(int i, double dB);

private:
    GridRows m_Rows;
    // The number, then each reflection's offset and volume, in the audio effect settings section.
    qc::audio::COwnSettings m_Settings;
};

class CAGateEffect : public CAudioEffectMember<CAGateEffect> {
public:
    static constexpr const char* kClassName = "CAGateEffect";
    static const ObjectClass kClass;
    CAGateEffect();
    int OnPropertyChanged(PropertyChange& change) override;
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;
};

class CAMedianEffect : public CAudioEffectMember<CAMedianEffect> {
public:
    static constexpr const char* kClassName = "CAMedianEffect";
    static const ObjectClass kClass;
    CAMedianEffect();
    int OnPropertyChanged(PropertyChange& change) override;
    // The base rows with the frequencies narrowed to the project's band and the overlap
    // coefficient read-only unless the overlap mode is custom.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;

    // What the grid does before it shows the effect: the start and end frequencies get the range
    // 0 to half the project's sample rate and a value above it becomes it (nothing without a
    // sample rate).
    void NarrowFrequencyRange();
    // The overlap coefficient is edited only with the custom overlap mode (2).
    bool IsOverlapCoefReadOnly() const;
    // The spectrum bin of a frequency for block size n at a sample rate: 0 (with a log line)
    // without a sample rate.
    static int FrequencyToBin(double hz, int n, int sampleRate);
};
