/*
 * Builds one audio stream for an object out of silence, its source and its effects, then hands the
 * samples out in blocks. ReplaceSource comes first, because InitReader needs a source; InitReader
 * works out gain, format and spans and puts the parts one after another into a sequence.
 * ReadNextBlock pulls samples from it into the current one of two buffers, ReadNextBlockScaled
 * also applies the gain, and SkipBytes drops what the caller has used. Effects are applied through
 * a process-wide function that is set separately.
 */
#include "audio/reader/AudioReader.h"

#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/RangeList.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/BaseParameter.h"
#include "model/project/ProjectSettings.h"
#include "model/project/SceneSettings.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"

namespace qc::audio {

namespace {
// Null until SetAudioEffectApplier is called. Until then child effects are skipped, and InitReader
// fails for audible content that plays backwards or needs a speed effect.
std::atomic<AudioEffectApplier> g_EffectApplier{nullptr};
} // namespace

CAudioReader::~CAudioReader() {
    Close();
}

// A sequence that is already built is left as it is; the new source is used from the next
// InitReader on.
void CAudioReader::ReplaceSource(media::IMediaSource* source) {
    m_Source = media::Ref<media::IMediaSource>(source);
}

namespace {

constexpr double kSpanEpsilon = 1e-6;
// Most parts one looped content may add (a tiny source over a long object stops here).
constexpr int kMaxLoopParts = 100000;

// Whether a span of ms holds at least one sample of the format.
bool SpanHasAudio(double ms, int rate, int channels) {
    // The small addition keeps a product just under a whole frame from losing that frame. At 44100
    // Hz, 0.02 ms gives 0.88 frames, so no audio, while 1 ms gives 44. Zero and negative spans are
    // false too.
    const double frames = double(rate) * ms / 1000.0 + 0.0001;
    return std::isfinite(frames) && std::int64_t(frames) * channels * 2 > 0;
}

// 50 frames at 25 fps are 2000 ms; a rate of zero or below gives 0 instead of a division by zero.
double FramesToMs(std::int64_t frames, double fps) {
    return fps > 0 ? double(frames) * 1000.0 / fps : 0.0;
}

} // namespace

void SetAudioEffectApplier(AudioEffectApplier applier) {
    g_EffectApplier.store(applier);
}

namespace {

constexpr int kReverseEffectClass = 2015, kTempoEffectClass = 2023, kRateEffectClass = 2024;

template <class T> void SetFirstKey(CBaseObject& e, const char* key, T value) {
    if (CBaseParameter* p = e.FindParameter(key))
        p->SetKeyValue(0, value);
}

// An effect of the class over [0, frames) of the audio object, made for the moment (not one of its
// children) and put behind the stream: the processor, or null when the effect cannot be made or
// does not apply.
template <class Set>
media::Ref<media::Object> ApplyTimeEffect(CBaseObject& audioObject, int classId, int frames,
                                          media::Object* stream, Set&& set) {
    // Loaded once, so the check and the call use the same function even if another thread replaces
    // it in between.
    AudioEffectApplier apply = g_EffectApplier.load();
    if (!apply || frames <= 0)
        return {};
    ObjectRef effect = ObjectRef::Attach(CObjectFactory::Instance().Create(classId));
    if (!effect)
        return {};
    // The effect borrows the object's place in the project only for the call; both links are
    // cleared again below.
    effect->SetParentContainer(audioObject.GetParent());
    effect->SetParentObject(&audioObject);
    effect->SetStartAndDuration(0, frames, false);
    set(*effect);
    media::Ref<media::Object> next = apply(effect.Get(), stream, true);
    effect->SetParentObject(nullptr);
    effect->SetParentContainer(nullptr);
    // Getting the same stream back means the effect changed nothing, which counts as failure
    // because the caller needs the change.
    if (next.Get() == stream)
        return {};
    return next;
}

} // namespace

// The gain is in 32nds: 0 dB gives 32, which ScaleSample treats as factor 1, and -6 dB gives 16
// (0.501 * 32 = 16.04, cut down). NaN counts as 0 dB, and the clamp keeps infinite levels away
// from the integer conversion.
std::int32_t MixGainFromDecibels(double decibels) {
    if (std::isnan(decibels))
        decibels = 0.0;
    decibels = std::clamp(decibels, kMinGainDecibels, kMaxGainDecibels);
    const auto gain = std::int64_t(std::pow(10.0, decibels / 20.0) * 32.0);
    return std::int32_t(std::min<std::int64_t>(gain, kMaxMixGain));
}

bool CAudioReader::InitReader(int limitMode, int limitIndex, bool alignToScene, bool sceneMix,
                              int extraSilenceBytes, bool forceMono44k) {
    // -1 marks a part that was not added, so ids from an earlier run must not stay behind.
    m_PartIds.fill(-1);
    if (!m_Source || !m_Owner)
        return false;
    auto* project = dynamic_cast<project::CProjectSettings*>(m_Owner->GetProject());
    auto* scene = dynamic_cast<project::CSceneSettings*>(m_Owner->GetScene());
    if (!project || !scene)
        return false;
    CBaseObject* audioObject = m_Owner;

    // Level.
    double decibels = sceneMix ? project->Values().audioVolume + scene->GetAudioVolume() : 0.0;
    // Decibels add where factors multiply, so the levels become one gain. ReadNextBlockScaled
    // applies it; the stream itself is not changed by it.
    decibels += audioObject->GetAudioVolume();
    m_Gain = MixGainFromDecibels(decibels);

    const double fps = scene->GetEffectiveFrameRate();
    m_SceneDuration = FramesToMs(scene->GetDuration(), fps);

    // Format: the project's, or without scene mix the source's own.
    media::Ref<media::Object> format(project->GetAudioFormat().Get());
    media::AudioFormatInfo chosen;
    if (auto projectFormat = media::Query<media::IAudioFormat>(format))
        chosen = projectFormat->GetInfo();
    else
        chosen.sampleRate = project->GetFrequency(), chosen.channels = project->GetChannels();
    // Without the scene mix the source decides rate and channels, but samples are set to 16 bits,
    // the size ScaleSample works on. If the source reports no format, the project's stays in force
    // and forceMono44k has no effect.
    if (!sceneMix) {
        media::Ref<media::Object> sourceFormat;
        m_Source->GetSourceFormat(-1, sourceFormat);
        if (auto given = media::Query<media::IAudioFormat>(sourceFormat)) {
            media::AudioFormatInfo info;
            const media::AudioFormatInfo from = given->GetInfo();
            info.channels = forceMono44k ? 1 : from.channels;
            info.sampleRate = forceMono44k ? 44100 : from.sampleRate;
            info.channelMask = forceMono44k ? 0 : from.channelMask;
            info.bitsPerSample = 16;
            info.bitrate = info.channels * info.sampleRate * 16;
            media::Ref<media::Object> made;
            const media::Result hr = media::create(media::CLSID_AudioFormat, made);
            auto madeFormat = media::Query<media::IAudioFormat>(made);
            if (FAILED(hr) || !madeFormat) {
                QC_LOG_ERROR("Create interface fail: 0x%.8X",
                             unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
                return false;
            }
            madeFormat->SetInfo(info);
            format = made;
            chosen = info;
        }
    }
    m_SampleRate = chosen.sampleRate;
    m_Channels = chosen.channels;
    // True here means there is nothing to play, not that this call built a sequence.
    if (m_Channels < 1)
        return true;
    const int rate = m_SampleRate, channels = m_Channels;

    // The sequence and its reader.
    m_Reader.Reset();
    m_Sequence.Reset();
    {
        media::Ref<media::Object> made;
        const media::Result hr = media::create(media::CLSID_Sequence, made);
        m_Sequence = media::Query<media::ISequence>(made);
        if (FAILED(hr) || !m_Sequence) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X",
                         unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
            return false;
        }
        m_Reader = media::Query<media::IMediaSource>(made);
        if (!m_Reader)
            return false;
    }
    media::Ref<media::IPropertyBag> streamInfo = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> entry;
    if (!streamInfo ||
        FAILED(
            streamInfo->AddChild(media::keys::AudioStreamInfo, -1, media::kChildElement, entry)) ||
        !entry)
        return false;
    // The sequence, the loop and the silent parts all get this bag, so they agree on the format.
    entry->Put(media::keys::AVFormat, 0, media::Value(format));
    entry.Reset();
    m_Sequence->Command(media::kSequencePrepare, nullptr, nullptr);
    m_Sequence->SetStreamInfo(streamInfo.Get());

    // Span.
    double content = 0.0, end = 0.0;
    // Aligned to the scene, the stream starts at scene time 0: an object from 2000 to 4000 ms in a
    // 10000 ms scene gets 2000 ms of silence, 2000 of content and 6000 of silence. Otherwise the
    // object's own length is enough.
    if (!alignToScene) {
        content = FramesToMs(audioObject->GetDuration(), fps);
    } else {
        const std::int64_t startFrames = m_Owner->GetAbsoluteStartTime();
        double start = FramesToMs(startFrames, fps);
        end = FramesToMs(m_Owner->GetAbsoluteEndTime(startFrames), fps);
        // An object that starts after the scene's end gets start equal to end here, and so no
        // content.
        if (sceneMix) {
            start = std::min(start, m_SceneDuration);
            end = std::min(end, m_SceneDuration);
        }
        if (SpanHasAudio(start, rate, channels)) {
            if (!AddSilenceStream(streamInfo.Get(), start, &m_PartIds[kLeadingPart]))
                return false;
            content = end - start;
        } else {
            // A start too short for one sample gets no silent part; its time goes into the content
            // so that the total length holds.
            content = end;
        }
    }

    if (SpanHasAudio(content, rate, channels)) {
        m_Source->SetOutputFormat(-1, format.Get());
        media::Ref<media::Object> stream(static_cast<media::Object*>(m_Source.Get()));
        // The 0.5 ms fade keeps a sound that the content cuts off before its own end from
        // clicking; a content that plays its source to the end keeps every last sample.
        const double sourceEnd = audioObject->GetAudioSourceDuration();
        if (!(sourceEnd > 0) || content + 1000.0 / rate < sourceEnd)
            stream = FadeStreamEdge(std::move(stream), content, true);

        const double sourceDuration = audioObject->GetAudioSourceDuration();
        const double speed = audioObject->GetPlaybackSpeed();
        if (audioObject->GetLoopMode() == 3 && sourceDuration > kSpanEpsilon && speed > 0 &&
            std::isfinite(speed) && content > sourceDuration / speed + kSpanEpsilon) {
            media::Ref<media::Object> made;
            const media::Result hr = media::create(media::CLSID_Sequence, made);
            auto loop = media::Query<media::ISequence>(made);
            if (FAILED(hr) || !loop) {
                QC_LOG_ERROR("Create interface fail: 0x%.8X",
                             unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
                return false;
            }
            loop->Command(media::kSequencePrepare, nullptr, nullptr);
            loop->SetStreamInfo(streamInfo.Get());
            double remaining = content;
            const double piece = sourceDuration / speed;
            for (int parts = 0; remaining > kSpanEpsilon && parts < kMaxLoopParts; ++parts) {
                const double part = std::min(remaining, piece);
                // The remaining length is in playing time, but the stream is added in source time,
                // because the speed change comes later. A 1000 ms source at speed 2 filling 1200
                // ms is cut into 500, 500 and 200 and added as 1000, 1000 and 400.
                loop->AddStream(0, stream.Get(), part * speed, &m_PartIds[kContentPart]);
                remaining -= part;
            }
            loop->Start(media::kSequenceStart, nullptr, nullptr);
            stream = made;
        }
        // Playing backwards, then the speed change, through effects made for the moment over
        // the content in the source's time. An effect that cannot be made or applied leaves the
        // object out rather than playing it forwards or at the wrong speed.
        const int sourceFrames = int(std::clamp(
            std::ceil(content * std::max(speed, 0.0) * fps / 1000.0 - 1e-9), 0.0, double(INT_MAX)));
        // The reversal runs before the speed change and so covers source time: 1200 ms at speed 2
        // and 25 fps make 60 frames.
        if (audioObject->IsPlayingBackwards()) {
            media::Ref<media::Object> next =
                ApplyTimeEffect(*audioObject, kReverseEffectClass, sourceFrames, stream.Get(),
                                [](CBaseObject& e) { SetFirstKey(e, "SmoothEnabled", false); });
            if (!next) {
                QC_LOG_ERROR("Playing backwards needs the CReverseEffect audio effect, which could "
                             "not be applied; the object's audio is left out");
                return false;
            }
            stream = std::move(next);
        }
        const int stretch = audioObject->GetAudioStretchMethod();
        // Method 1 takes the tempo effect and other nonzero methods the rate effect; with 0 no
        // speed effect is applied, whatever the speed.
        if (std::abs(speed - 1.0) > kSpanEpsilon && stretch != 0) {
            const int mode = audioObject->GetAudioStretchingMode();
            const int antialiasing = audioObject->GetAudioStretchingAntialiasing();
            media::Ref<media::Object> next = ApplyTimeEffect(
                *audioObject, stretch == 1 ? kTempoEffectClass : kRateEffectClass, sourceFrames,
                stream.Get(), [&](CBaseObject& e) {
                    SetFirstKey(e, "SmoothEnabled", false);
                    // The speed is handed over in thousandths: 1.5 becomes 1500.
                    SetFirstKey(e, "Speed", std::int32_t(std::lround(speed * 1000.0)));
                    SetFirstKey(e, "Mode", mode);
                    SetFirstKey(e, "Antialiasing", antialiasing);
                });
            if (!next) {
                QC_LOG_ERROR("A speed of %.6f needs the %s audio effect, which could not be "
                             "applied; the object's audio is left out",
                             speed, stretch == 1 ? "CTempoChangeEffect" : "CRateChangeEffect");
                return false;
            }
            stream = std::move(next);
        }
        // The owner's visible audio effects in order, within the effect limit: mode 1 stops
        // before the limit index, mode 0 after it. A visualisation that follows another object's
        // audio hears that object's effects (its other values are copied into the visualisation).
        CBaseObject* effectsOwner = audioObject;
        if (audioObject->HasKindFlag(kObjAudioVisualisation) &&
            audioObject->GetSourceObjectId() != -1)
            if (IObjectsContainer* container = audioObject->GetContainer())
                if (CBaseObject* followed =
                        container->GetObjectByID(audioObject->GetSourceObjectId()))
                    effectsOwner = followed;
        if (AudioEffectApplier apply = g_EffectApplier.load()) {
            const auto& children = effectsOwner->GetChildren().GetObjects();
            // The limit index counts all children, not just audio effects. With index 2, mode 1
            // hears children 0 and 1, and mode 0 also child 2; an index that matches no child sets
            // no limit.
            for (int i = 0; i < int(children.size()); ++i) {
                if (limitMode == 1 && i == limitIndex)
                    break;
                CBaseObject* child = children[std::size_t(i)];
                if (child->HasKindFlag(kObjAudioEffect) && child->IsVisible())
                    if (media::Ref<media::Object> next = apply(child, stream.Get(), true))
                        stream = std::move(next);
                if (limitMode == 0 && i == limitIndex)
                    break;
            }
        }
        m_Sequence->AddStream(0, stream.Get(), content, &m_PartIds[kContentPart]);
        // Content that was added must not count again in the tail. Content too short to be added
        // keeps its length and becomes part of the trailing silence.
        content = 0.0;
    }

    if (alignToScene) {
        // In the example above this is 0 + 10000 - 4000 = 6000 ms. It is negative when the object
        // ends past the scene, and then nothing is added.
        const double tail = content + m_SceneDuration - end;
        if (SpanHasAudio(tail, rate, channels) &&
            !AddSilenceStream(streamInfo.Get(), tail, &m_PartIds[kTrailingPart]))
            return false;
    }
    if (extraSilenceBytes >= 1) {
        // With two bytes per sample, 176400 bytes at 44100 Hz stereo are 1000 ms.
        const double extra = double(extraSilenceBytes) * 1000.0 / (double(channels) * rate * 2);
        if (!AddSilenceStream(streamInfo.Get(), extra, &m_PartIds[kExtraPart]))
            return false;
    }
    m_Sequence->Start(media::kSequenceStart, nullptr, nullptr);
    Seek(0);
    return true;
}

// Only a silence source that cannot be created counts as failure. One without a duration control
// adds nothing, leaves the part id alone and still returns true.
bool CAudioReader::AddSilenceStream(media::IPropertyBag* streamInfo, double ms,
                                    std::int32_t* part) {
    media::Ref<media::IMediaFile> silence;
    const media::Result hr = media::create(media::CLSID_SilenceSource, silence);
    if (FAILED(hr) || !silence) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
        return false;
    }
    auto request = media::CreatePropertyBag();
    if (request) {
        request->PutInt(media::keys::Operation, 0, 1);
        request->PutInt(media::keys::OperationMode, 0, 3);
        if (auto config = GetGlobalMediaConfig())
            request->Put(media::keys::GlobalConfig, 0, media::Value(config));
    }
    silence->SetProfile(streamInfo);
    silence->Command(media::kFileCommandOpen, request.Get(), nullptr);
    if (auto duration = media::Query<media::IDurationControl>(silence)) {
        duration->SetDuration(-1, ms);
        if (m_Sequence)
            m_Sequence->AddStream(0, static_cast<media::IMediaFile*>(silence.Get()), ms, part);
    }
    return true;
}

media::Ref<media::Object> CAudioReader::FadeStreamEdge(media::Ref<media::Object> stream, double ms,
                                                       bool fadeOut) {
    // A 0.5 ms ramp to (or from) silence through the volume processor; without one the stream
    // goes on unchanged.
    media::Ref<media::Object> processor;
    if (!stream || FAILED(media::create(kVolumeProcessorClass, processor)) || !processor)
        return stream;
    auto audio = media::Query<media::IAudioProcessor>(processor);
    media::Ref<media::IPropertyBag> bag = media::CreatePropertyBag();
    media::Ref<media::IRangeList> zones = media::CreateRangeList();
    if (!audio || !bag || !zones)
        return stream;
    bag->PutDouble("dBStartLevel", 0, fadeOut ? 0.0 : -100.0);
    bag->PutDouble("dBEndLevel", 0, fadeOut ? -100.0 : 0.0);
    bag->PutInt("VolumeScale", 0, 255);
    bag->PutBool("SmoothEnabled", 0, false);
    // For 2000 ms a fade out covers 1999.5 to 2000; a stream shorter than 0.5 ms fades over its
    // whole length.
    const double start = fadeOut ? std::max(0.0, ms - 0.5) : 0.0;
    const double length = fadeOut ? ms - start : std::min(ms, 0.5);
    zones->Initialize(-1);
    zones->Add(start, length, nullptr, 0, nullptr);
    audio->SetProperties(bag.Get());
    audio->SetZones(zones.Get());
    audio->SetSource(stream.Get());
    audio->Initialize(0);
    return processor;
}

bool CAudioReader::ReadNextBlock(double ms) {
    if (!m_Reader)
        return false;
    media::Ref<media::Object> sample;
    // A read that brings no audio sample adds nothing, yet succeeds unless the result is an error,
    // so true does not promise new bytes.
    const media::Result hr = m_Reader->ReadSample(-1, 0, ms, sample);
    if (auto audio = media::Query<media::IAudioSample>(sample))
        if (!AppendAudio(audio->GetData(), audio->GetSize()))
            return false;
    return hr >= 0;
}

// Divides by 32 and rounds to the nearest value, ties to even: 1 * 48 = 48 gives 1 with rest 16,
// and 1 is odd, so 2; 5 * 16 = 80 gives 2 with rest 16 and stays 2. Loud results are clamped,
// because wrapping would flip their sign.
std::int16_t ScaleSample(std::int16_t sample, std::int32_t gain) {
    const std::int64_t product = std::int64_t(sample) * gain;
    std::int64_t q = product >> 5; // floor
    const std::int64_t rest = product - (q << 5);
    if (rest > 16 || (rest == 16 && (q & 1)))
        ++q;
    return std::int16_t(std::clamp<std::int64_t>(q, -32768, 32767));
}

bool CAudioReader::ReadNextBlockScaled(double ms) {
    const std::size_t before = m_Used;
    const bool read = ReadNextBlock(ms);
    // Taken only after the read, since appending may move the buffer. Starting at the old end
    // keeps earlier bytes from being scaled twice.
    auto* pcm = reinterpret_cast<std::int16_t*>(m_CurrentData + before);
    for (std::size_t i = 0; i < (m_Used - before) / 2; ++i) {
        std::int16_t x;
        std::memcpy(&x, pcm + i, 2);
        x = ScaleSample(x, m_Gain);
        std::memcpy(pcm + i, &x, 2);
    }
    return read;
}

bool CAudioReader::AppendAudio(const std::uint8_t* data, std::size_t n) {
    if (n == 0)
        return true;
    if (n > kMaxReadBlockBytes)
        return false;
    if (m_Used + n > m_Capacity) {
        // Both buffers keep one size so that a skip can always move the tail across.
        const std::size_t size = m_Capacity + n + 64;
        const bool sized = m_BufferA.Resize(size) && m_BufferB.Resize(size);
        m_CurrentData =
            CurrentBuffer().Data(); // the first may have moved even when the second fails
        if (!sized)
            return false;
        // Raised only once both buffers have the new size, so a failed call keeps the old limit.
        // It stays 64 below the requested size: from 0, a block of 1000 asks for 1064 and sets
        // 1000.
        m_Capacity += n;
    }
    std::memcpy(m_CurrentData + m_Used, data, n);
    m_Used += n;
    return true;
}

// The tail is copied to the start of the other buffer, which then becomes current, so source and
// target never overlap. Skipping 300 of 1000 bytes leaves 700. A count at or above what is held
// empties the buffer and returns the number really dropped.
std::size_t CAudioReader::SkipBytes(std::size_t count) {
    if (count < m_Used) {
        Buffer& other = m_Current ? m_BufferA : m_BufferB;
        std::memcpy(other.Data(), m_CurrentData + count, m_Used - count);
        m_Current = !m_Current;
        m_CurrentData = other.Data();
        m_Used -= count;
        return count;
    }
    return std::exchange(m_Used, 0);
}

// Positions are held between 0 and the scene's length, and NaN goes to 0. Bytes already buffered
// stay, so they come before the data from the new position unless the caller skips them.
std::int32_t CAudioReader::Seek(double ms) {
    if (!m_Reader)
        return S_FALSE;
    const double end = std::max(0.0, m_SceneDuration);
    return m_Reader->SeekTo(-1, 0, std::isnan(ms) ? 0.0 : std::clamp(ms, 0.0, end));
}

// The source is kept, so InitReader can build a new sequence afterwards.
void CAudioReader::ClearBuffers() {
    m_Capacity = 0;
    // Sizing down to the inline room never fails.
    (void)m_BufferA.Resize(0);
    (void)m_BufferB.Resize(0);
    m_Used = 0;
    m_Current = false;
    // Set after the resizing, which may have moved the data.
    m_CurrentData = m_BufferA.Data();
    m_Reader.Reset();
    m_Sequence.Reset();
}

// With the source gone as well, InitReader fails until ReplaceSource gives a new one.
void CAudioReader::Close() {
    ClearBuffers();
    m_Source.Reset();
}

} // namespace qc::audio
