#include "audio/reader/AudioReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace qc::audio {

CAudioReader::~CAudioReader() {
    Close();
}

void CAudioReader::ReplaceSource(media::IMediaSource* source) {
    m_Source = media::Ref<media::IMediaSource>(source);
}

bool CAudioReader::InitReader(int /*limitMode*/, int /*limitIndex*/, bool /*alignToScene*/,
                              bool /*sceneMix*/, int /*extraSilenceBytes*/, bool /*forceMono44k*/) {
    m_PartIds.fill(-1);
    // The chain over the source is built by the reading road, which comes with the audio object.
    return false;
}

bool CAudioReader::ReadNextBlock(double ms) {
    if (!m_Reader)
        return false;
    media::Ref<media::Object> sample;
    const media::Result hr = m_Reader->ReadSample(-1, 0, ms, sample);
    if (auto audio = media::Query<media::IAudioSample>(sample))
        if (!AppendAudio(audio->GetData(), audio->GetSize()))
            return false;
    return hr >= 0;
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
        m_Capacity += n;
    }
    std::memcpy(m_CurrentData + m_Used, data, n);
    m_Used += n;
    return true;
}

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

std::int32_t CAudioReader::Seek(double ms) {
    if (!m_Reader)
        return S_FALSE;
    const double end = std::max(0.0, m_SceneDuration);
    return m_Reader->SeekTo(-1, 0, std::isnan(ms) ? 0.0 : std::clamp(ms, 0.0, end));
}

void CAudioReader::ClearBuffers() {
    m_Capacity = 0;
    // Sizing down to the inline room never fails.
    (void)m_BufferA.Resize(0);
    (void)m_BufferB.Resize(0);
    m_Used = 0;
    m_Current = false;
    m_CurrentData = m_BufferA.Data();
    m_Reader.Reset();
    m_Sequence.Reset();
}

void CAudioReader::Close() {
    ClearBuffers();
    m_Source.Reset();
}

} // namespace qc::audio
