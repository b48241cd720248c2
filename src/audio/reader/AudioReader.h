#pragma once
// CAudioReader: turns one media object (its owner) into a stream of 16-bit PCM that the program
// mixes and analyses itself. The owner hands it its own media chain (the source: trims, delete
// zones and audio track already applied); InitReader builds a sequence over that source that plays
// it as the owner plays it on the time line, and ReadNextBlock pulls blocks of it into a pair of
// byte buffers. A reader is used from one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/reader/InlineArray.h"
#include "model/objectbase/ModelInterfaces.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Sequence.h"
#include "platform/media/processors/AudioProcessor.h"

class CBaseObject;

namespace qc::audio {

// Inline room of each of the reader's two buffers.
constexpr std::size_t kReaderInlineBytes = 128;
// Most bytes one read may append: the media layer's largest audio sample.
constexpr std::size_t kMaxReadBlockBytes = media::kMaxAudioSampleBytes;

// The mix gain bounds: decibels are clamped into this range before they become a gain, so values
// from a project (NaN, infinities) cannot overflow; +42.2 dB still reaches the cap.
constexpr double kMinGainDecibels = -100.0;
constexpr double kMaxGainDecibels = 42.2;
constexpr std::int32_t kMaxMixGain = 4096;
// 10^(dB / 20) x 32 (32 = unity) truncated, at most kMaxMixGain; NaN counts as 0 dB.
std::int32_t MixGainFromDecibels(double decibels);
// sample x gain / 32, rounded to nearest (ties to even) and saturated to 16 bits.
std::int16_t ScaleSample(std::int16_t sample, std::int32_t gain);

// The volume processor class the end fade uses.
inline constexpr CLSID kVolumeProcessorClass = media::CLSID_VolumeProcessor;

// Puts an audio effect's processor behind a stream: the processor (a new reference), the stream
// itself with one more reference, or null (the stream stays). The audio effects install it; without
// one, effects are passed over.
using AudioEffectApplier = media::Ref<media::Object> (*)(CBaseObject* effect, media::Object* stream,
                                                         bool force);
void SetAudioEffectApplier(AudioEffectApplier applier);

class CAudioReader : public IAudioReader {
public:
    // Which silence or content part the sequence holds (index into the part ids).
    enum Part : int { kLeadingPart = 0, kContentPart = 1, kTrailingPart = 2, kExtraPart = 3 };

    CAudioReader() = default;
    ~CAudioReader() override;
    CAudioReader(const CAudioReader&) = delete;
    CAudioReader& operator=(const CAudioReader&) = delete;

    // The object whose values and time line the reader follows (not owned).
    void SetOwner(CBaseObject* owner) { m_Owner = owner; }
    CBaseObject* GetOwner() const { return m_Owner; }
    // Puts a new source into the source slot (a reference of its own; null empties it). The owner
    // calls it whenever it rebuilds its media chain; the chain built over the old source stays
    // until the next InitReader or ClearBuffers.
    void ReplaceSource(media::IMediaSource* source);
    media::IMediaSource* GetSource() const { return m_Source.Get(); }

    // ---- IAudioReader
    bool InitReader(int limitMode, int limitIndex, bool alignToScene, bool sceneMix,
                    int extraSilenceBytes, bool forceMono44k) override;
    bool ReadNextBlock(double ms) override;
    // ReadNextBlock, then the new samples multiplied in place by the gain: sample x gain / 32,
    // rounded to nearest with ties to even and saturated to 16 bits.
    bool ReadNextBlockScaled(double ms);
    std::size_t SkipBytes(std::size_t count) override;
    std::int32_t Seek(double ms) override;
    void ClearBuffers() override;
    void Close() override;
    std::size_t GetUsed() const override { return m_Used; }
    const std::uint8_t* GetCurrentData() const override { return m_CurrentData; }
    int GetSampleRate() const override { return m_SampleRate; }
    int GetChannels() const override { return m_Channels; }
    int GetGain() const override { return m_Gain; }

    // Appends n bytes of audio in the reader's format after the buffered audio (what a read
    // does with its sample); false when n exceeds kMaxReadBlockBytes or the room cannot be had.
    [[nodiscard]] bool AppendAudio(const std::uint8_t* data, std::size_t n);

    double GetSceneDuration() const { return m_SceneDuration; }
    std::int32_t GetPartId(Part part) const { return m_PartIds[part]; }
    std::size_t GetCapacity() const { return m_Capacity; }
    // Which buffer holds the audio (false: the first).
    bool IsSecondBufferCurrent() const { return m_Current; }
    media::ISequence* GetSequence() const { return m_Sequence.Get(); }

    // Appends a silence part of ms to the sequence; false when the silence source cannot be made.
    bool AddSilenceStream(media::IPropertyBag* streamInfo, double ms, std::int32_t* part);

private:
    // A short fade to silence at the end of the content (fadeOut) or from it at the start.
    media::Ref<media::Object> FadeStreamEdge(media::Ref<media::Object> stream, double ms,
                                             bool fadeOut);

    using Buffer = TInlineArray<std::uint8_t, kReaderInlineBytes>;
    Buffer& CurrentBuffer() { return m_Current ? m_BufferB : m_BufferA; }

    CBaseObject* m_Owner = nullptr;
    double m_SceneDuration = 0.0;
    std::int32_t m_Gain = 32;
    std::array<std::int32_t, 4> m_PartIds{-1, -1, -1, -1};
    media::Ref<media::IMediaSource> m_Source;
    media::Ref<media::ISequence> m_Sequence;
    media::Ref<media::IMediaSource> m_Reader;
    Buffer m_BufferA;
    Buffer m_BufferB;
    std::size_t m_Capacity = 0;
    std::size_t m_Used = 0;
    bool m_Current = false;
    std::uint8_t* m_CurrentData = m_BufferA.Data();
    std::int32_t m_SampleRate = 44100;
    std::int32_t m_Channels = 2;
};

} // namespace qc::audio
