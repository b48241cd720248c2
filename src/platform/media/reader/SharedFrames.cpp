#include "platform/media/reader/SharedFrames.h"

#include <algorithm>

namespace media {

namespace {

// Enough for the pictures of a few positions of a few sources at once (playback of tiles of two or
// three clips); a 1080p BGRA frame is about 8 MB. Kept low: a source that a second file (a
// thumbnail reader) has open takes part with every picture its one object shows.
constexpr std::size_t kMaxFrames = 8;
constexpr std::size_t kMaxBytes = 64u << 20;

std::size_t BytesOf(IVideoFrame* frame) {
    if (!frame)
        return 0;
    const std::size_t packed = PackedBytesPerPixel(frame->GetPixelFormat());
    return std::size_t(frame->GetWidth()) * std::size_t(frame->GetHeight()) * (packed ? packed : 2);
}

} // namespace

CSharedFrames& CSharedFrames::Instance() {
    // Never destroyed: files closed while the process ends still find it.
    static CSharedFrames* frames = new CSharedFrames();
    return *frames;
}

void CSharedFrames::Join(const std::string& source) {
    std::lock_guard l(m_lock);
    ++m_readers[source];
}

void CSharedFrames::Leave(const std::string& source) {
    std::lock_guard l(m_lock);
    auto it = m_readers.find(source);
    if (it == m_readers.end() || --it->second > 0)
        return;
    m_readers.erase(it);
    // The pictures of a source nobody shares any more are of no use to anyone.
    for (auto e = m_entries.begin(); e != m_entries.end();) {
        if (e->second.ready && e->first.starts_with(source) && e->first.size() > source.size() &&
            e->first[source.size()] == '|') {
            m_bytes -= e->second.bytes;
            m_ages.erase(e->second.age);
            e = m_entries.erase(e);
        } else {
            ++e;
        }
    }
}

bool CSharedFrames::IsShared(const std::string& source) const {
    std::lock_guard l(m_lock);
    auto it = m_readers.find(source);
    return it != m_readers.end() && it->second > 1;
}

bool CSharedFrames::Find(const std::string& key, Ref<IVideoFrame>& frame, Result& result) {
    frame.Reset();
    std::unique_lock l(m_lock);
    for (;;) {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            m_entries[key]; // claimed: the caller makes it
            return false;
        }
        Entry& e = it->second;
        if (e.ready) {
            m_ages.splice(m_ages.end(), m_ages, e.age);
            frame = e.frame;
            result = e.result;
            return true;
        }
        m_made.wait(l);
    }
}

void CSharedFrames::Publish(const std::string& key, const Ref<IVideoFrame>& frame, Result result) {
    std::lock_guard l(m_lock);
    Entry& e = m_entries[key];
    if (e.ready) {
        m_bytes -= e.bytes;
        m_ages.erase(e.age);
    }
    e.ready = true;
    e.result = result;
    e.frame = frame;
    e.bytes = BytesOf(frame.Get());
    m_bytes += e.bytes;
    e.age = m_ages.insert(m_ages.end(), key);
    Trim();
    m_made.notify_all();
}

void CSharedFrames::Abandon(const std::string& key) {
    std::lock_guard l(m_lock);
    auto it = m_entries.find(key);
    if (it != m_entries.end() && !it->second.ready)
        m_entries.erase(it);
    m_made.notify_all();
}

void CSharedFrames::Trim() {
    const std::size_t frames = m_maxFrames ? m_maxFrames : kMaxFrames;
    const std::size_t bytes = m_maxBytes ? m_maxBytes : kMaxBytes;
    // The newest entry stays whatever it weighs: its readers are waking to take it.
    while (m_ages.size() > 1 && (m_ages.size() > frames || m_bytes > bytes)) {
        auto it = m_entries.find(m_ages.front());
        m_ages.pop_front();
        if (it == m_entries.end())
            continue;
        m_bytes -= it->second.bytes;
        m_entries.erase(it);
    }
}

void CSharedFrames::Offer(const std::string& prefix, ISharedDecoder* file) {
    std::lock_guard l(m_lock);
    m_offered.try_emplace(prefix, file);
}

void CSharedFrames::Withdraw(ISharedDecoder* file, bool wait) {
    std::unique_lock l(m_lock);
    if (wait)
        m_used.wait(
            l, [&] { return std::find(m_using.begin(), m_using.end(), file) == m_using.end(); });
    std::erase_if(m_offered, [&](const auto& o) { return o.second == file; });
}

ISharedDecoder::Answer CSharedFrames::MakeWithOffered(const std::string& prefix,
                                                      ISharedDecoder* asking, std::int32_t mode,
                                                      double ms, Ref<Object>& frame,
                                                      Result& result) {
    std::unique_lock l(m_lock);
    auto it = m_offered.find(prefix);
    if (it == m_offered.end() || it->second == asking)
        return ISharedDecoder::Answer::kUnfit;
    // The readers that ask at once take turns on the one decoder.
    ISharedDecoder* file = it->second;
    m_using.push_back(file);
    l.unlock();
    const ISharedDecoder::Answer answer = file->MakeFor(prefix, mode, ms, frame, result);
    l.lock();
    m_using.erase(std::find(m_using.begin(), m_using.end(), file));
    if (answer == ISharedDecoder::Answer::kUnfit) {
        auto again = m_offered.find(prefix);
        if (again != m_offered.end() && again->second == file)
            m_offered.erase(again);
    }
    m_used.notify_all();
    return answer;
}

std::size_t CSharedFrames::HeldFrames() const {
    std::lock_guard l(m_lock);
    return m_ages.size();
}

void CSharedFrames::SetLimits(std::size_t frames, std::size_t bytes) {
    std::lock_guard l(m_lock);
    m_maxFrames = frames;
    m_maxBytes = bytes;
    Trim();
}

} // namespace media
