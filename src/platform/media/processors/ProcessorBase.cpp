/*
 * Applies an effect to the parts of a pulled audio stream that lie inside timed zones. ReadAudio
 * takes a block from the upstream source and edits its 16-bit samples in place: BeginBlock sees
 * the whole block, then each frame inside a zone goes through BeginFrame and, per channel, Wet,
 * with Smoothing and Strength weighting the result. Properties and zones should be set before
 * Initialize, which caches the smoothing settings and then calls Configure. Remaining stream calls
 * are forwarded to the source and return E_FAIL while there is none.
 */
#include "platform/media/processors/ProcessorBase.h"

#include <algorithm>
#include <cmath>

#include "platform/media/core/Frames.h"
#include "platform/media/core/ProcessorKeys.h"

namespace media {

// NaN is caught first because converting it to an integer is undefined. Clamping before the cast
// handles overflow and infinities: 40000.6 becomes 32767, and -2.5 becomes -3.
std::int16_t SaturateSample(double x) {
    if (std::isnan(x))
        return 0;
    const double r = std::round(x);
    return std::int16_t(std::clamp(r, -32768.0, 32767.0));
}

void* CAudioProcessorBase::Query(const GUID& iid) {
    MEDIA_ANSWER(IAudioProcessor);
    MEDIA_ANSWER(IMediaSource);
    return Object::Query(iid);
}

Result CAudioProcessorBase::SetProperties(IPropertyBag* properties) {
    m_Properties = Ref<IPropertyBag>(properties);
    return S_OK;
}

// Replaces the whole zone list; a null list just empties it. The list's order is kept, and it
// decides which zone wins where two overlap.
Result CAudioProcessorBase::SetZones(IRangeList* zones) {
    m_Zones.clear();
    for (std::int32_t i = 0; zones && i < zones->GetCount(); ++i) {
        Zone z;
        zones->GetTime(i, &z.start, &z.length);
        zones->GetProperties(i, z.properties);
        // Later code counts on finite times and a positive length, so other entries are dropped.
        if (std::isfinite(z.start) && std::isfinite(z.length) && z.length > 0)
            m_Zones.push_back(std::move(z));
    }
    return S_OK;
}

// Passing null detaches the source and succeeds. An object that is not a media source also leaves
// m_Source null, but returns E_NOINTERFACE.
Result CAudioProcessorBase::SetSource(Object* source) {
    m_Source = media::Query<IMediaSource>(source);
    return m_Source || !source ? S_OK : E_NOINTERFACE;
}

Result CAudioProcessorBase::Initialize(std::int32_t /*flags*/) {
    // An empty bag stands in for missing properties, so Strength can use m_Properties without a
    // null check.
    if (!m_Properties)
        m_Properties = CreatePropertyBag();
    // Smoothing times are whole milliseconds, limited to 0 through ten seconds.
    auto ms = [&](const char* key) {
        const double v = m_Properties->GetInt(key, 0, 0);
        return std::clamp(v, 0.0, 10000.0);
    };
    m_Smooth = m_Properties->GetBool(media::keys::SmoothEnabled, 0, false);
    m_LeftSmooth = ms("LSmoothTime");
    m_RightSmooth = ms("RSmoothTime");
    m_PerChannel = m_Properties->GetBool(media::keys::UseStrengthPerCh, 0, false);
    // Comes last, so that an override finds the properties and the smoothing settings in place.
    Configure();
    return S_OK;
}

bool CAudioProcessorBase::TouchesZones(double startMs, double endMs, double* firstMs) const {
    bool touches = false;
    double first = endMs;
    // Both intervals are half-open, so a zone ending exactly at startMs does not count. A zone
    // from 1000 to 1500 against 1200 to 1300 gives first = 1200; with no overlap, first stays
    // endMs.
    for (const Zone& z : m_Zones)
        if (z.start < endMs && z.start + z.length > startMs) {
            touches = true;
            first = std::min(first, std::max(z.start, startMs));
        }
    if (firstMs)
        *firstMs = first;
    return touches;
}

double CAudioProcessorBase::Smoothing(double t, const Zone& zone) const {
    if (!m_Smooth)
        return 1.0;
    // The lower of the two edge ramps wins. For a zone from 1000 to 2000 with 200 ms on the left
    // and 500 on the right, t = 1100 gives 0.5 and t = 1900 gives 0.2. When the ramps overlap, the
    // weight peaks below 1. A time of 0 skips its ramp and so avoids dividing by zero.
    double m = 1.0;
    if (m_LeftSmooth > 0)
        m = std::min(m, (t - zone.start) / m_LeftSmooth);
    if (m_RightSmooth > 0)
        m = std::min(m, (zone.start + zone.length - t) / m_RightSmooth);
    return std::clamp(m, 0.0, 1.0);
}

double CAudioProcessorBase::Strength(int channel, int channels, double t, const Zone& zone) const {
    if (!m_PerChannel)
        return 1.0;
    // Mono takes the centre key; in wider formats, channels from the third on have no key and play
    // at full strength.
    const char* key = channels == 1  ? "CenterStrength"
                      : channel == 0 ? "LeftStrength"
                      : channel == 1 ? "RightStrength"
                                     : nullptr;
    if (!key)
        return 1.0;
    const std::string end = std::string(key) + "End";
    // A missing end value falls back to the start value and holds the strength constant. Going
    // from 0.2 to 0.8 over 1000 ms gives 0.35 at 250 ms. A length of 0 stays at the start value.
    auto ramp = [&](const IPropertyBag& bag, double from, double length) {
        const double a = bag.GetDouble(key, 0, 1.0);
        const double b = bag.GetDouble(end, 0, a);
        const double f = length > 0 ? std::clamp((t - from) / length, 0.0, 1.0) : 0.0;
        const double s = a + (b - a) * f;
        return std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 1.0;
    };
    const double local = t - zone.start;
    auto* self = const_cast<IPropertyBag*>(m_Properties.Get());
    const int zones = self->GetCount(media::keys::StrengthZone);
    for (int i = 0; i < zones; ++i) {
        Ref<IPropertyBag> child;
        if (FAILED(self->GetChild(media::keys::StrengthZone, i, 0, child)) || !child)
            continue;
        const double from = child->GetDouble(media::keys::EffectStart, 0, 0.0);
        const double length = child->GetDouble(media::keys::EffectDuration, 0, 0.0);
        // Takes the first child that ends after this moment, so the children must be in time
        // order. The clamp in ramp makes a gap before a child hold that child's start value, and
        // time after the last child hold its end value.
        if (local < from + length || i == zones - 1)
            return ramp(*child, from, length);
    }
    // Reached when there are no children, or when the last one cannot be fetched and none before
    // it matched.
    return ramp(*m_Properties, 0.0, zone.length);
}

Result CAudioProcessorBase::ReadAudio(double ms, Ref<Object>& sample) {
    if (!m_Source)
        return E_FAIL;
    const Result hr = m_Source->ReadAudio(ms, sample);
    auto audio = media::Query<IAudioSample>(sample);
    auto timed = media::Query<IMediaSample>(sample);
    // Without zones the block goes out untouched and BeginBlock is not called either.
    if (!audio || !timed || m_Zones.empty())
        return hr;
    const AudioFormatInfo format = audio->GetFormat();
    // The mixing below reads samples as 16-bit integers, so other depths pass unprocessed.
    if (format.channels <= 0 || format.sampleRate <= 0 || format.bitsPerSample != 16)
        return hr;
    auto* pcm = reinterpret_cast<std::int16_t*>(audio->GetData());
    // Bytes to samples to frames: 4096 bytes of stereo are 1024 frames. A partial frame at the end
    // is left alone.
    const std::size_t frames = audio->GetSize() / 2 / std::size_t(format.channels);
    const double start = timed->GetStart();
    // Must precede the loop, which overwrites pcm in place. It runs even when no zone touches this
    // block.
    BeginBlock(pcm, frames, format, start);
    // Times from the absolute frame, so that a frame gets the same time however the stream is
    // cut into blocks.
    const auto first = std::int64_t(std::llround(start * format.sampleRate / 1000.0));
    const Zone* zone = nullptr;
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = double(first + std::int64_t(f)) * 1000.0 / format.sampleRate;
        // Keeps the zone of the previous frame until time leaves it, so the list is searched only
        // then. Where zones overlap, the one already playing runs to its end.
        if (!zone || t < zone->start || t >= zone->start + zone->length) {
            zone = nullptr;
            for (const Zone& z : m_Zones)
                if (t >= z.start && t < z.start + z.length) {
                    zone = &z;
                    break;
                }
        }
        if (!zone)
            continue;
        m_CurrentFrame = f;
        const double smooth = Smoothing(t, *zone);
        // Has to run before the channel loop, because the loop replaces each dry value and later
        // channels would see processed neighbours.
        BeginFrame(pcm + f * std::size_t(format.channels), format.channels);
        for (int c = 0; c < format.channels; ++c) {
            std::int16_t& x = pcm[f * std::size_t(format.channels) + std::size_t(c)];
            const double dry = x;
            const double wet = Wet(dry, c, t, *zone);
            const double mix = smooth * Strength(c, format.channels, t, *zone);
            // A mix of 0 returns the dry sample exactly, as it is already a whole number in range.
            x = SaturateSample(dry + (wet - dry) * mix);
        }
    }
    return hr;
}

// ---- Everything else passes to the upstream stream.
#define PASS(call)                                                                                 \
    if (!m_Source)                                                                                 \
        return E_FAIL;                                                                             \
    return m_Source->call

Result CAudioProcessorBase::ReleaseResources(std::int32_t s, std::uint32_t m) {
    // PASS expands to a null check with its own return, followed by the forwarding return, so it
    // has to be the last statement of a function.
    PASS(ReleaseResources(s, m));
}
Result CAudioProcessorBase::GetVideoStreamCount(std::int32_t* c) {
    PASS(GetVideoStreamCount(c));
}
Result CAudioProcessorBase::GetAudioStreamCount(std::int32_t* c) {
    PASS(GetAudioStreamCount(c));
}
Result CAudioProcessorBase::SelectVideoStream(std::int32_t i) {
    PASS(SelectVideoStream(i));
}
Result CAudioProcessorBase::SelectAudioStream(std::int32_t i) {
    PASS(SelectAudioStream(i));
}
Result CAudioProcessorBase::GetVideoDuration(std::int32_t s, double* ms) {
    PASS(GetVideoDuration(s, ms));
}
Result CAudioProcessorBase::GetAudioDuration(std::int32_t s, double* ms) {
    PASS(GetAudioDuration(s, ms));
}
Result CAudioProcessorBase::GetTotalDuration(std::int32_t s, double* ms) {
    PASS(GetTotalDuration(s, ms));
}
Result CAudioProcessorBase::GetVideoFormat(std::int32_t s, Ref<Object>& f) {
    PASS(GetVideoFormat(s, f));
}
Result CAudioProcessorBase::GetAudioFormat(std::int32_t s, Ref<Object>& f) {
    PASS(GetAudioFormat(s, f));
}
Result CAudioProcessorBase::GetSourceFormat(std::int32_t s, Ref<Object>& f) {
    PASS(GetSourceFormat(s, f));
}
Result CAudioProcessorBase::SetVideoOutputFormat(const VideoFormatInfo& f) {
    PASS(SetVideoOutputFormat(f));
}
Result CAudioProcessorBase::GetVideoOutputFormat(VideoFormatInfo* f) {
    PASS(GetVideoOutputFormat(f));
}
Result CAudioProcessorBase::Seek(std::int32_t s, std::int32_t m, double ms) {
    PASS(Seek(s, m, ms));
}
Result CAudioProcessorBase::ReadFrame(std::int32_t s, std::int32_t r, Ref<Object>& f) {
    PASS(ReadFrame(s, r, f));
}
Result CAudioProcessorBase::SetAudioOutputFormat(const AudioFormatInfo& f) {
    PASS(SetAudioOutputFormat(f));
}
Result CAudioProcessorBase::GetAudioOutputFormat(AudioFormatInfo* f) {
    PASS(GetAudioOutputFormat(f));
}
Result CAudioProcessorBase::SeekAudio(double ms) {
    // Runs before the source moves, and also when there is no source and the call then fails.
    Reset();
    PASS(SeekAudio(ms));
}
Result CAudioProcessorBase::PutProperty(std::string_view k, const Value& v) {
    PASS(PutProperty(k, v));
}
Result CAudioProcessorBase::GetProperty(std::string_view k, Value& v) {
    PASS(GetProperty(k, v));
}
Result CAudioProcessorBase::Execute(std::int32_t c, Object* i, Ref<Object>* o) {
    PASS(Execute(c, i, o));
}
#undef PASS

} // namespace media
