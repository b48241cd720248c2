#pragma once
// The frame every audio processor shares. It passes every call but the audio read to its upstream
// stream; a read takes the upstream block and, for each sample inside a zone, mixes the dry sample
// with the processor's wet sample:
//   out = dry + (wet - dry) * smoothing * strength
// Smoothing ("SmoothEnabled", "LSmoothTime"/"RSmoothTime" in ms) ramps linearly from 0 at a zone's
// edge to 1 after the smoothing time; strength is the channel's "Left/Right/CenterStrength"
// interpolated in time to its "...End" value over the zone, or over each "StrengthZone" child's
// "EffectStart"/"EffectDuration" (ms from the zone's start), when "UseStrengthPerCh" is set. The
// result rounds to nearest (halves away from zero) and saturates to 16 bits. Outside every zone the
// samples pass unchanged. A processor keeps its input's length.

#include <cstdint>
#include <vector>

#include "platform/media/core/MediaSource.h"
#include "platform/media/processors/AudioProcessor.h"

namespace media {

// A rounded, saturated 16-bit sample.
std::int16_t SaturateSample(double x);

class CAudioProcessorBase : public IAudioProcessor, public IMediaSource {
public:
    void* Query(const GUID& iid) override;

    Result SetProperties(IPropertyBag* properties) override;
    Result SetZones(IRangeList* zones) override;
    Result SetSource(Object* source) override;
    Result Initialize(std::int32_t flags) override;

    Result ReleaseResources(std::int32_t stream, std::uint32_t mask) override;
    Result GetVideoStreamCount(std::int32_t* count) override;
    Result GetAudioStreamCount(std::int32_t* count) override;
    Result SelectVideoStream(std::int32_t index) override;
    Result SelectAudioStream(std::int32_t index) override;
    Result GetVideoDuration(std::int32_t stream, double* ms) override;
    Result GetAudioDuration(std::int32_t stream, double* ms) override;
    Result GetTotalDuration(std::int32_t stream, double* ms) override;
    Result GetVideoFormat(std::int32_t stream, Ref<Object>& format) override;
    Result GetAudioFormat(std::int32_t stream, Ref<Object>& format) override;
    Result GetSourceFormat(std::int32_t stream, Ref<Object>& format) override;
    Result SetVideoOutputFormat(const VideoFormatInfo& format) override;
    Result GetVideoOutputFormat(VideoFormatInfo* format) override;
    Result Seek(std::int32_t stream, std::int32_t mode, double ms) override;
    Result ReadFrame(std::int32_t stream, std::int32_t reserved, Ref<Object>& frame) override;
    Result SetAudioOutputFormat(const AudioFormatInfo& format) override;
    Result GetAudioOutputFormat(AudioFormatInfo* format) override;
    Result SeekAudio(double ms) override;
    Result ReadAudio(double ms, Ref<Object>& sample) override;
    Result PutProperty(std::string_view key, const Value& value) override;
    Result GetProperty(std::string_view key, Value& value) override;
    Result Execute(std::int32_t command, Object* input, Ref<Object>* output) override;

protected:
    struct Zone {
        double start = 0.0, length = 0.0;
        Ref<IPropertyBag> properties; // the zone's own settings, may be null
    };
    // The wet value of one sample inside a zone at time t (ms of the stream).
    virtual double Wet(double dry, int channel, double t, const Zone& zone) = 0;
    // Called before the channels of one frame inside a zone (their dry values), for processors
    // whose wet sample depends on other channels.
    virtual void BeginFrame(const std::int16_t* /*dry*/, int /*channels*/) {}
    // Called once the properties and zones are in place.
    virtual void Configure() {}
    // Called with every block read (its dry interleaved samples and its start in ms) before its
    // samples inside zones are mixed, for processors that compute their wet block at once.
    virtual void BeginBlock(const std::int16_t* /*pcm*/, std::size_t /*frames*/,
                            const AudioFormatInfo& /*format*/, double /*startMs*/) {}
    // Called before a seek passes upstream: the processor forgets the signal it has seen.
    virtual void Reset() {}
    // Whether any zone overlaps [startMs, endMs); firstMs (when given) receives the earliest start
    // of such a zone, or startMs when one began before.
    bool TouchesZones(double startMs, double endMs, double* firstMs = nullptr) const;
    // The frame of the current block whose channels Wet is asked for.
    std::size_t CurrentFrame() const { return m_CurrentFrame; }
    const IPropertyBag* Properties() const { return m_Properties.Get(); }
    // The upstream stream (null before SetSource) and the zones in time order of their list.
    IMediaSource* Source() const { return m_Source.Get(); }
    const std::vector<Zone>& Zones() const { return m_Zones; }
    // The dry/wet weights of the frame: the zone's edge smoothing and the channel's strength.
    double Strength(int channel, int channels, double t, const Zone& zone) const;
    double Smoothing(double t, const Zone& zone) const;

private:
    Ref<IPropertyBag> m_Properties;
    Ref<IMediaSource> m_Source;
    std::vector<Zone> m_Zones;
    bool m_Smooth = false;
    double m_LeftSmooth = 0.0, m_RightSmooth = 0.0;
    bool m_PerChannel = false;
    std::size_t m_CurrentFrame = 0;
};

// The processors of the level effects.
Ref<Object> CreateVolumeProcessor();
Ref<Object> CreateSilenceProcessor();
Ref<Object> CreateInvertProcessor();
// Channel remapping ("FilterType" 3): output channel c of the first two plays input channel
// "MapArray"[c], clamped to the channels there are; the other channels pass.
Ref<Object> CreateRemapProcessor();
// Plays each zone backwards ("TempPath": the folder of its buffer file, else $TMPDIR).
Ref<Object> CreateReverseProcessor();
// Pitch shift ("PitchShift" semitones), tempo ("TempoRate") and rate ("RateRate") changes.
Ref<Object> CreateTimePitchProcessor();

} // namespace media
