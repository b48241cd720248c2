#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/core/SeekAbandon.h"
#include "platform/media/core/Tables.h"
#include "platform/media/reader/DecoderBudget.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/reader/Reader.h"
#include "platform/media/reader/SharedFrames.h"
#include "platform/media/reader/StreamPcmReader.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace media {

namespace {

constexpr std::uint32_t kTagGpmd = 0x646D7067; // "gpmd"
constexpr std::uint32_t kTagTmcd = 0x64636D74; // "tmcd"
constexpr std::uint32_t kTagText = 0x74786574; // "text" (chapter titles of MP4/MOV)
constexpr std::size_t kMaxDataChunkBytes = 64u << 20;
// How far past the last frame given out a shown seek decodes on instead of sending the demuxer
// back, when the stream's index of key frames does not tell where the seek would land.
constexpr double kDecodeOnWindowMs = 500;
// How many prepared frames wait at most (kKeyDecodeAheadFrames, 0 unless set: none).
constexpr std::string_view kDecodeAheadKey = kKeyDecodeAheadFrames;
constexpr std::int32_t kMaxDecodeAhead = 8;
// Reads in a row that went on from the frame before, before the worker starts.
constexpr int kSequentialReadsToDecodeAhead = 2;
// How many packets a seek reads ahead at most to tell whether a picture before the target is
// shown, and how many packet times it remembers (more than the deepest reordering of H.264).
constexpr std::size_t kMaxLookAhead = 16;
constexpr std::size_t kRememberedPacketTimes = 48;

double ToMs(std::int64_t ts, AVRational tb) {
    return ff::ToMs(ts, tb.num, tb.den);
}
std::int64_t FromMs(double ms, AVRational tb) {
    return ff::FromMs(ms, tb.num, tb.den);
}

std::string Lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return Lower(path.substr(dot + 1));
}

std::int32_t ContainerCode(const AVFormatContext* ctx, const std::string& path) {
    return ff::ContainerCodeOfDemuxer(ctx->iformat->name, Extension(path));
}

// Tag names the program reads, from FFmpeg's metadata keys (in any case); other keys keep their
// own name. Looked up without making strings: every open names the tags of its file.
std::string_view TagName(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"album", "Album"},
        {"album_artist", "AlbumArtist"},
        {"artist", "Artist"},
        {"author", "Author"},
        {"comment", "Comment"},
        {"composer", "Composer"},
        {"copyright", "Copyright"},
        {"creation_time", "CreationTime"},
        {"date", "Date"},
        {"description", "Description"},
        {"encoder", "Encoder"},
        {"genre", "Genre"},
        {"isrc", "ISRC"},
        {"keywords", "Keywords"},
        {"language", "Language"},
        {"publisher", "Publisher"},
        {"synopsis", "Synopsis"},
        {"timecode", "timecode"},
        {"title", "Title"},
        {"track", "Track"},
        {"xmp", "XMP"},
    };
    static_assert(std::is_sorted(std::begin(kNames), std::end(kNames)));
    char lower[16];
    if (key.size() > sizeof lower)
        return key; // longer than every name above
    for (std::size_t i = 0; i < key.size(); ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(key[i])));
    const std::string_view folded(lower, key.size());
    const auto* it =
        std::lower_bound(std::begin(kNames), std::end(kNames), folded,
                         [](const auto& e, std::string_view k) { return e.first < k; });
    return it != std::end(kNames) && it->first == folded ? it->second : key;
}

// The program's entry of a codec by FFmpeg's name, the last answer of the thread kept: the files
// of a scene mostly share their codecs, and each open asks for its streams' formats twice.
const CodecEntry* CodecEntryNamed(const std::string& name) {
    thread_local std::string lastName;
    thread_local const CodecEntry* lastEntry = nullptr;
    thread_local bool known = false;
    if (known && name == lastName)
        return lastEntry;
    lastEntry = FindCodecByName(name);
    lastName = name;
    known = true;
    return lastEntry;
}

const char* DictGet(AVDictionary* d, const char* key) {
    AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
    return e ? e->value : nullptr;
}

// The hardware device of a decoder type: 1 CUDA, 3 VAAPI, 6 QSV; 4 and 5 name Windows device kinds
// and, like every other type, decode in software.
AVHWDeviceType HardwareDeviceOfType(std::int32_t type) {
    switch (type) {
    case 1:
        return AV_HWDEVICE_TYPE_CUDA;
    case 3:
        return AV_HWDEVICE_TYPE_VAAPI;
    case 6:
        return AV_HWDEVICE_TYPE_QSV;
    default:
        return AV_HWDEVICE_TYPE_NONE;
    }
}

// The decoder's output format for a hardware device: the device's surfaces when the codec offers
// them, else the first software format.
AVPixelFormat PickHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* formats) {
    const auto wanted = static_cast<AVPixelFormat>(reinterpret_cast<std::intptr_t>(ctx->opaque));
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == wanted)
            return *f;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (!(av_pix_fmt_desc_get(*f)->flags & AV_PIX_FMT_FLAG_HWACCEL))
            return *f;
    return AV_PIX_FMT_NONE;
}

class CMediaFile;

// ---- Decoder control of one video stream ----
class CDecoderControl final : public IDecoderControl {
public:
    CDecoderControl(CMediaFile* file, int videoIndex);
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IDecoderControl);
        return Object::Query(iid);
    }
    Result Command(std::uint64_t code, std::int64_t param, Ref<Object>* output) override;
    Result PutProperty(std::string_view key, const Value& value) override;
    Result GetProperty(std::string_view key, Value& value) override;

private:
    Ref<Object> m_fileRef;
    CMediaFile* m_file;
    int m_videoIndex;
    std::mutex m_lock;
    std::map<std::string, Value, std::less<>> m_props;
};

// ---- Decoder of one data stream: its own demuxer, so reading it never moves the video position
// ----
class CDataDecoder final : public IDataDecoder {
public:
    CDataDecoder(std::string path, int streamIndex, double durationMs)
        : m_path(std::move(path)), m_stream(streamIndex), m_duration(durationMs) {}
    ~CDataDecoder() override {
        av_packet_free(&m_held);
        ff::CloseInput(&m_ctx);
    }
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IDataDecoder);
        return Object::Query(iid);
    }
    Result GetDuration(double* ms) override { return SetOut(ms, m_duration); }
    Result Read(std::int32_t command, double seconds, Ref<Object>& chunk) override {
        chunk.Reset();
        if (command != kDataReadSeconds || !(seconds > 0))
            return E_INVALIDARG;
        if (!m_ctx) {
            Result r = ff::OpenInput(m_path, &m_ctx);
            if (FAILED(r))
                return r;
            if (m_stream >= int(m_ctx->nb_streams))
                return E_FAIL;
            for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
                m_ctx->streams[i]->discard = int(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        if (m_eof && !m_held)
            return S_FALSE;
        AVStream* st = m_ctx->streams[m_stream];
        double end = m_position + seconds * 1000.0;
        Bytes bytes;
        double first = -1;
        AVPacket* pkt = av_packet_alloc();
        if (!pkt)
            return E_OUTOFMEMORY;
        Result result = S_OK;
        for (;;) {
            AVPacket* p = m_held;
            if (p) {
                m_held = nullptr;
            } else {
                int err = av_read_frame(m_ctx, pkt);
                if (err == AVERROR_EOF) {
                    m_eof = true;
                    break;
                }
                if (err < 0) {
                    result = ff::FromAvError(err);
                    break;
                }
                if (pkt->stream_index != m_stream) {
                    av_packet_unref(pkt);
                    continue;
                }
                p = av_packet_clone(pkt);
                av_packet_unref(pkt);
                if (!p) {
                    result = E_OUTOFMEMORY;
                    break;
                }
            }
            double t = p->pts != AV_NOPTS_VALUE
                           ? ToMs(p->pts - (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0),
                                  st->time_base)
                           : m_position;
            // A piece holds at least one packet, so a sparse stream never reads as ended early.
            if (t >= end && !bytes.empty()) {
                m_held = p;
                break;
            }
            if (bytes.size() + std::size_t(p->size) > kMaxDataChunkBytes) {
                m_held = p;
                break;
            }
            if (first < 0)
                first = t;
            bytes.insert(bytes.end(), p->data, p->data + p->size);
            av_packet_free(&p);
        }
        av_packet_free(&pkt);
        m_position = end;
        if (FAILED(result))
            return result;
        if (bytes.empty())
            return S_FALSE;
        chunk = Ref<Object>(CreateDataChunk(std::move(bytes), first, seconds * 1000.0).Get());
        return S_OK;
    }

private:
    std::string m_path;
    int m_stream;
    double m_duration;
    AVFormatContext* m_ctx = nullptr;
    AVPacket* m_held = nullptr;
    double m_position = 0;
    bool m_eof = false;
};

// A queue that holds no memory until something is put in it: a media file keeps a few of them
// for decoding, and a project of many clips keeps one media file per clip, most of which never
// decode (a std::deque allocates on being made). Elements keep their places as in a deque.
template <class T> class LazyQueue {
public:
    using iterator = typename std::deque<T>::iterator;
    bool empty() const { return !m_items || m_items->empty(); }
    std::size_t size() const { return m_items ? m_items->size() : 0; }
    T& front() { return m_items->front(); }
    T& operator[](std::size_t i) { return (*m_items)[i]; }
    void pop_front() { m_items->pop_front(); }
    void push_back(T item) { Items().push_back(std::move(item)); }
    void clear() {
        if (m_items)
            m_items->clear();
    }
    iterator begin() { return m_items ? m_items->begin() : None().begin(); }
    iterator end() { return m_items ? m_items->end() : None().end(); }
    iterator erase(iterator from, iterator to) { return m_items->erase(from, to); }

private:
    std::deque<T>& Items() {
        if (!m_items)
            m_items = std::make_unique<std::deque<T>>();
        return *m_items;
    }
    // What an empty queue walks over: never changed.
    static std::deque<T>& None() {
        static std::deque<T> none;
        return none;
    }
    std::unique_ptr<std::deque<T>> m_items;
};

// ---- The media-file object ----
class CMediaFile final : public IMediaFile,
                         public IMediaSource,
                         public ISourceProvider,
                         public IGrowingFile,
                         public IDecoderHolder,
                         public ISharedDecoder {
public:
    ~CMediaFile() override {
        CSharedFrames::Instance().Withdraw(this, true);
        CDecoderBudget::Instance().Forget(this);
        Close();
    }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaFile);
        MEDIA_ANSWER(IMediaSource);
        MEDIA_ANSWER(ISourceProvider);
        MEDIA_ANSWER(IGrowingFile);
        return Object::Query(iid);
    }

    // ---- Events ----
    Result Advise(const GUID& iid, IEventSink* sink, std::uint32_t* cookie) override {
        if (!sink || !cookie)
            return E_POINTER;
        if (iid != IID_IMediaFileEvents)
            return E_NOINTERFACE;
        std::lock_guard l(m_sinkLock);
        *cookie = ++m_lastCookie;
        m_sinks.emplace_back(*cookie, Ref<IEventSink>(sink));
        return S_OK;
    }
    Result Unadvise(std::uint32_t cookie) override {
        std::lock_guard l(m_sinkLock);
        auto n = std::erase_if(m_sinks, [&](const auto& s) { return s.first == cookie; });
        return n ? S_OK : E_INVALIDARG;
    }
    Result Raise(std::int32_t dispatchId, std::span<Value> args,
                 std::span<const bool> byRef) override {
        std::vector<Ref<IEventSink>> sinks;
        {
            std::lock_guard l(m_sinkLock);
            for (auto& s : m_sinks)
                sinks.push_back(s.second);
        }
        Result r = S_OK;
        for (auto& s : sinks)
            r = s->Invoke(dispatchId, args, byRef);
        return r;
    }

    // ---- Open and close ----
    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        std::lock_guard call(m_callLock);
        if (output)
            output->Reset();
        if (code == kFileCommandClose) {
            Close();
            return S_OK;
        }
        if (code != kFileCommandOpen)
            return E_NOTIMPL;
        Ref<IPropertyBag> request = media::Query<IPropertyBag>(input);
        if (!request)
            return E_INVALIDARG;
        return Open(request);
    }

    Result GetFileType(std::int32_t* type) override {
        std::lock_guard call(m_callLock);
        if (!type)
            return E_POINTER;
        if (!m_ctx)
            return E_FAIL;
        *type = m_type;
        return S_OK;
    }

    Result GetTags(Ref<Object>& tags) override {
        tags.Reset();
        if (!m_ctx)
            return E_FAIL;
        tags = Ref<Object>(m_tags.Get());
        return S_OK;
    }

    Result GetVideoStreamCount(std::int32_t* count) override {
        std::lock_guard call(m_callLock);
        return Count(m_video, count);
    }
    Result GetAudioStreamCount(std::int32_t* count) override {
        std::lock_guard call(m_callLock);
        return Count(m_audio, count);
    }
    Result GetDataStreamCount(std::int32_t* count) override {
        std::lock_guard call(m_callLock);
        return Count(m_data, count);
    }

    Result SelectVideoStream(std::int32_t index) override {
        std::lock_guard call(m_callLock);
        if (!m_ctx || index < 0 || std::size_t(index) >= m_video.size())
            return E_INVALIDARG;
        if (index != m_curVideo) {
            AheadPause pause(*this);
            DropAhead();
            CloseDecoder();
            m_curVideo = index;
            m_position = 0;
            m_seekPending = false;
            m_resume = false;
        }
        return S_OK;
    }
    Result SelectAudioStream(std::int32_t index) override {
        if (!m_ctx || index < 0 || std::size_t(index) >= m_audio.size())
            return E_INVALIDARG;
        if (index != m_curAudio)
            m_audioReader.reset();
        m_curAudio = index;
        return S_OK;
    }

    // ---- Audio ----
    Result SetAudioOutputFormat(const AudioFormatInfo& format) override {
        if (FAILED(CheckAudioOutputFormat(format)))
            return E_INVALIDARG;
        m_audioOut = format;
        if (m_audioReader)
            return m_audioReader->SetOutput(format);
        return S_OK;
    }
    Result GetAudioOutputFormat(AudioFormatInfo* format) override {
        if (!format)
            return E_POINTER;
        Result r = EnsureAudio();
        if (FAILED(r))
            return r;
        *format = m_audioReader->GetOutput();
        return S_OK;
    }
    Result GetSourceFormat(std::int32_t stream, Ref<Object>& format) override {
        return GetAudioFormat(stream, format);
    }
    Result GetTotalDuration(std::int32_t stream, double* ms) override {
        if (!ms)
            return E_POINTER;
        double v = 0, a = 0;
        bool any = SUCCEEDED(GetVideoDuration(stream, &v));
        any = SUCCEEDED(GetAudioDuration(stream, &a)) || any;
        *ms = std::max(v, a);
        return any ? S_OK : E_FAIL;
    }
    Result Execute(std::int32_t, Object*, Ref<Object>* output) override {
        if (output)
            output->Reset();
        return E_NOTIMPL;
    }
    Result SetProfile(Object*) override { return E_NOTIMPL; }

    // ---- Video output ----
    Result SetVideoOutputFormat(const VideoFormatInfo& format) override {
        if (FAILED(CheckVideoOutputFormat(format)))
            return E_INVALIDARG;
        m_videoOut = format;
        return S_OK;
    }
    Result GetVideoOutputFormat(VideoFormatInfo* format) override {
        return SetOut(format, m_videoOut);
    }

    Result SeekAudio(double ms) override {
        Result r = EnsureAudio();
        return FAILED(r) ? r : m_audioReader->Seek(ms);
    }
    Result ReadAudio(double ms, Ref<Object>& sample) override {
        sample.Reset();
        Result r = EnsureAudio();
        if (FAILED(r))
            return r;
        AudioFormatInfo out = m_audioReader->GetOutput();
        if (!std::isfinite(ms) || ms <= 0)
            return E_INVALIDARG;
        std::int64_t count = ff::RoundSaturating(ms * out.sampleRate / 1000.0);
        if (count <= 0)
            count = 1;
        if (double(count) * out.channels * 2 > double(kMaxAudioSampleBytes))
            return E_INVALIDARG;
        std::vector<std::int16_t> pcm;
        double start = 0;
        r = m_audioReader->Read(count, pcm, &start);
        if (r != S_OK)
            return r;
        return CreatePcmSample(pcm.data(), pcm.size(), out, start, sample);
    }

    Result GetVideoDecoder(std::int32_t, std::int32_t index, Ref<Object>& decoder) override {
        std::lock_guard call(m_callLock);
        decoder.Reset();
        if (index == -1)
            index = m_curVideo;
        if (!m_ctx || index < 0 || std::size_t(index) >= m_video.size())
            return E_INVALIDARG;
        decoder = Ref<Object>::Adopt(new CDecoderControl(this, index));
        return S_OK;
    }

    Result ReleaseResources(std::int32_t, std::uint32_t mask) override {
        std::lock_guard call(m_callLock);
        if (!m_ctx)
            return S_OK;
        if (mask & (kReleaseDecoders | kReleaseAll)) {
            StopAheadThread();
            if (m_dec && m_haveLast) {
                // The next read reopens the decoder and goes on after the last frame given out.
                m_resume = true;
                m_seekPending = true;
                m_seekTarget = m_lastPts;
            }
            CloseDecoder();
            if (m_audioReader)
                m_audioReader->Release();
        }
        if ((mask & kReleaseAll) == kReleaseAll && m_own) {
            // Everything the reader can rebuild: its own demuxer too. The streams are looked at
            // in the shared probe again; the next read opens the demuxer and seeks back.
            ff::CloseInput(&m_own);
            m_ctx = m_probe.get();
        }
        return S_OK;
    }

    Result GetCapability(std::int32_t, std::int32_t capability, std::int16_t* flag) override {
        if (!flag)
            return E_POINTER;
        std::lock_guard call(m_callLock);
        *flag = 0;
        if (!m_ctx)
            return E_FAIL;
        if (capability != kCapabilitySeek)
            return E_INVALIDARG;
        bool seekable = m_ctx->pb && (m_ctx->pb->seekable & AVIO_SEEKABLE_NORMAL) &&
                        !(m_ctx->iformat->flags & AVFMT_NOTIMESTAMPS) && m_ctx->duration > 0;
        *flag = seekable ? -1 : 0;
        return S_OK;
    }

    // A shown seek of a file whose source other files have open is only noted: the read that
    // follows takes the picture another reader made for the same time, or makes it for them.
    Result Seek(std::int32_t stream, std::int32_t mode, double ms) override {
        std::lock_guard call(m_callLock);
        m_afterShared = false;
        m_deferred = false;
        m_seekMode = mode;
        m_seekMs = ms;
        m_readsSinceSeek = 0;
        if (mode != kSeekKeyFrame && SharesFrames()) {
            if (!CurrentVideo())
                return E_FAIL;
            if (!std::isfinite(ms) || ms < 0)
                return E_INVALIDARG;
            m_deferred = true;
            return S_OK;
        }
        return SeekNow(stream, mode, ms);
    }

    Result ReadFrame(std::int32_t stream, std::int32_t flags, Ref<Object>& frame) override {
        frame.Reset();
        if (std::exchange(m_deferred, false)) {
            // Waiting for another reader's picture holds no lock of this file, so the budget can
            // close this file's decoder meanwhile for the reader that makes it.
            const std::string prefix = SharedPrefix();
            const std::string key = SharedKey(prefix, m_seekMs);
            Ref<IVideoFrame> shared;
            Result result = S_OK;
            if (CSharedFrames::Instance().Find(key, shared, result)) {
                std::lock_guard call(m_callLock);
                m_afterShared = true;
                m_readsSinceSeek = 1;
                if (result != S_OK || !shared)
                    return result;
                frame = Ref<Object>(CreateSharedFrameView(shared).Get());
                return S_OK;
            }
            // Made by the file whose decoder goes on from picture to picture for the source, else
            // by this file's own decoder (which is then offered).
            Result r = E_FAIL;
            if (CSharedFrames::Instance().MakeWithOffered(prefix, this, m_seekMode, m_seekMs, frame,
                                                          r) == Answer::kMade) {
                std::lock_guard call(m_callLock);
                m_afterShared = true;
                m_readsSinceSeek = 1;
            } else {
                std::lock_guard call(m_callLock);
                r = SeekNow(stream, m_seekMode, m_seekMs);
                if (SUCCEEDED(r))
                    r = ReadFrameNow(stream, flags, frame);
                m_afterShared = false;
                m_readsSinceSeek = 1;
                if (r == S_OK && m_dec)
                    CSharedFrames::Instance().Offer(prefix, this);
            }
            auto made = media::Query<IVideoFrame>(frame);
            if (r == S_OK && made) {
                CSharedFrames::Instance().Publish(key, made, S_OK);
                frame = Ref<Object>(CreateSharedFrameView(made).Get());
            } else if (r == S_FALSE) {
                CSharedFrames::Instance().Publish(key, {}, S_FALSE);
            } else {
                CSharedFrames::Instance().Abandon(key);
            }
            return r;
        }
        std::lock_guard call(m_callLock);
        if (std::exchange(m_afterShared, false)) {
            // This file's decoder was moved for another reader, or the picture given was another
            // reader's: the decoder goes back to the last seek and the reads since first, so the
            // next picture is the one after those given.
            Result r = SeekNow(stream, m_seekMode, m_seekMs);
            for (int i = 0; SUCCEEDED(r) && i < m_readsSinceSeek; ++i) {
                Ref<Object> again;
                r = ReadFrameNow(stream, flags, again);
                if (r != S_OK)
                    return r;
            }
            if (FAILED(r))
                return r;
        }
        Result r = ReadFrameNow(stream, flags, frame);
        if (r == S_OK)
            ++m_readsSinceSeek;
        return r;
    }

    // ISharedDecoder: the picture another reader of the source asks for, made with this file's
    // decoder; this file's own next read goes back to where its reader was first.
    Answer MakeFor(const std::string& prefix, std::int32_t mode, double ms, Ref<Object>& frame,
                   Result& result) override {
        // Waiting here is safe: a call of this file never waits for another reader's picture.
        std::lock_guard call(m_callLock);
        if (!m_dec || SharedPrefix() != prefix)
            return Answer::kUnfit;
        result = SeekNow(-1, mode, ms);
        if (SUCCEEDED(result))
            result = ReadFrameNow(-1, 0, frame);
        m_afterShared = true;
        return Answer::kMade;
    }

    // IDecoderHolder: what a release of the decoders does, with the file's own demuxer closed too
    // (the next read opens both and goes on where this one was).
    bool TryCloseDecoder() override {
        std::unique_lock call(m_callLock, std::try_to_lock);
        if (!call)
            return false;
        StopAheadThread();
        if (m_dec && m_haveLast) {
            m_resume = true;
            m_seekPending = true;
            m_seekTarget = m_lastPts;
        }
        // The demuxer first: the slot is free once the decoder is closed.
        if (m_own && m_probe) {
            ff::CloseInput(&m_own);
            m_ctx = m_probe.get();
        }
        CloseDecoder();
        return true;
    }

    std::recursive_mutex& CallLock() { return m_callLock; }

    Result SeekNow(std::int32_t, std::int32_t mode, double ms) {
        AVStream* st = CurrentVideo();
        if (!st)
            return E_FAIL;
        if (!std::isfinite(ms) || ms < 0)
            return E_INVALIDARG;
        // A seek asked for replaces going on after a release.
        m_resume = false;
        Result r = EnsureDecoder();
        if (FAILED(r))
            return r;
        st = CurrentVideo(); // the reader's own stream from here
        // A still image shows its one picture at every position. The image demuxers refuse a
        // seek past it and end after a seek to it, so the picture is given again instead.
        if (ContainerCode(m_ctx, m_path) == kContainerImageSequence) {
            m_stillAgain = true;
            return S_OK;
        }
        const std::int64_t target =
            ff::LatestStampShownAt(ms, st->time_base.num, st->time_base.den) + StartOf(st);
        if (mode != kSeekKeyFrame && CanDecodeOnWithinWindow(target)) {
            // Decoding on a short way: nothing of the demuxer is looked at, so a worker decoding
            // ahead goes on meanwhile.
            DecodeOnTo(target);
            return S_OK;
        }
        AheadPause pause(*this);
        if (mode != kSeekKeyFrame && CanDecodeOnTo(target)) {
            // The next read decodes on from the last frame given out, which gives the frames a
            // seek back to the key frame would decode again.
            DecodeOnTo(target);
            return S_OK;
        }
        return SeekTo(target, mode != kSeekKeyFrame);
    }

    Result ReadFrameNow(std::int32_t, std::int32_t, Ref<Object>& frame) {
        frame.Reset();
        AVStream* st = CurrentVideo();
        if (!st)
            return E_FAIL;
        Result r = EnsureDecoder();
        if (FAILED(r))
            return r;
        st = CurrentVideo(); // the reader's own stream from here
        AVFrame* pic = nullptr;
        if (std::exchange(m_stillAgain, false) && m_still) {
            pic = av_frame_clone(m_still);
            if (!pic)
                return E_OUTOFMEMORY;
        } else {
            r = NextShown(&pic);
            if (r != S_OK)
                return r;
            if (!m_still && ContainerCode(m_ctx, m_path) == kContainerImageSequence)
                m_still = av_frame_clone(pic);
        }
        int turn = Rotation(st);
        std::int32_t w = pic->width, h = pic->height;
        if (m_useProxy && m_proxyWidth > 0 && m_proxyHeight > 0) {
            // The proxy size is the size as shown, so it is turned back for the decoded picture.
            w = turn % 180 ? m_proxyHeight : m_proxyWidth;
            h = turn % 180 ? m_proxyWidth : m_proxyHeight;
        }
        std::uint32_t pixelFormat = kPixelFormatBGRA;
        if (m_videoOut.width > 0 && m_videoOut.height > 0) {
            // The output size is the size as shown, so it is turned back for the decoded picture.
            w = turn % 180 ? m_videoOut.height : m_videoOut.width;
            h = turn % 180 ? m_videoOut.width : m_videoOut.height;
        }
        if (!turn)
            pixelFormat = m_videoOut.pixelFormat;
        const OutputShape shape{w, h, pixelFormat, ff::ResizeModeFlags(m_videoOut.flags),
                                m_planarFrames && !turn};
        Ref<IVideoFrame> out = TakePrepared(pic, shape);
        r = out ? S_OK : ShapePicture(pic, shape, &m_sws, out);
        if (SUCCEEDED(r) && turn)
            r = ff::RotateFrame(out, turn);
        std::int64_t pts = PtsOf(pic);
        double duration =
            pic->pkt_duration > 0 ? ToMs(pic->pkt_duration, st->time_base) : FrameDurationMs(st);
        av_frame_free(&pic);
        if (FAILED(r))
            return r;
        Ref<IMediaSample> sample = media::Query<IMediaSample>(out);
        sample->SetTimes(ToMs(pts - StartOf(st), st->time_base), duration);
        frame = Ref<Object>(out.Get());
        CDecoderBudget::Instance().Touch(this);
        DecodeAheadAfterRead(shape);
        return S_OK;
    }

    Result GetVideoDuration(std::int32_t stream, double* ms) override {
        if (!ms)
            return E_POINTER;
        std::lock_guard call(m_callLock);
        AVStream* st = VideoAt(stream);
        if (!st)
            return E_FAIL;
        *ms = StreamDuration(st);
        return S_OK;
    }
    Result GetAudioDuration(std::int32_t stream, double* ms) override {
        if (!ms)
            return E_POINTER;
        std::lock_guard call(m_callLock);
        AVStream* st = AudioAt(stream);
        if (!st)
            return E_FAIL;
        *ms = StreamDuration(st);
        return S_OK;
    }

    Result GetVideoFormat(std::int32_t stream, Ref<Object>& format) override {
        std::lock_guard call(m_callLock);
        format.Reset();
        AVStream* st = VideoAt(stream);
        if (!st)
            return E_FAIL;
        format = MakeVideoFormat(st);
        return S_OK;
    }

    Result GetAudioFormat(std::int32_t stream, Ref<Object>& format) override {
        std::lock_guard call(m_callLock);
        format.Reset();
        AVStream* st = AudioAt(stream);
        if (!st)
            return E_FAIL;
        const AVCodecParameters* cp = st->codecpar;
        AudioFormatInfo info;
        const AVCodecDescriptor* desc = avcodec_descriptor_get(cp->codec_id);
        info.codecName = desc ? desc->name : "none";
        info.codecDescription = desc && desc->long_name ? desc->long_name : "";
        const CodecEntry* entry = CodecEntryNamed(info.codecName);
        info.codecId = entry ? entry->id : 0;
        info.channels = cp->ch_layout.nb_channels;
        if (cp->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
            info.channelMask = cp->ch_layout.u.mask;
        } else {
            AVChannelLayout def{};
            av_channel_layout_default(&def, cp->ch_layout.nb_channels);
            info.channelMask = def.order == AV_CHANNEL_ORDER_NATIVE ? def.u.mask : 0;
            av_channel_layout_uninit(&def);
        }
        info.sampleRate = cp->sample_rate;
        info.bitrate = std::int32_t(std::clamp<std::int64_t>(cp->bit_rate, 0, INT32_MAX));
        format = CreateAudioFormat(info);
        return S_OK;
    }

    Result GetDataFormat(std::int32_t index, Ref<Object>& format) override {
        std::lock_guard call(m_callLock);
        format.Reset();
        if (!m_ctx || index < 0 || std::size_t(index) >= m_data.size())
            return E_INVALIDARG;
        AVStream* st = m_ctx->streams[m_data[index]];
        format = CreateDataFormat();
        auto props = media::Query<IAVFormat>(format)->GetProperties();
        props->PutInt(media::keys::CodecTag, 0, std::int32_t(st->codecpar->codec_tag));
        if (const char* h = DictGet(st->metadata, "handler_name"))
            props->PutString(media::keys::HandlerName, 0, h);
        return S_OK;
    }

    Result GetDataDecoder(std::int32_t index, Ref<Object>& decoder) override {
        std::lock_guard call(m_callLock);
        decoder.Reset();
        if (!m_ctx || index < 0 || std::size_t(index) >= m_data.size())
            return E_INVALIDARG;
        AVStream* st = m_ctx->streams[m_data[index]];
        decoder = Ref<Object>::Adopt(new CDataDecoder(m_path, m_data[index], StreamDuration(st)));
        return S_OK;
    }

    Result PutProperty(std::string_view key, const Value& value) override {
        if (key == kKeyAbandonSeek) {
            // From any thread: nothing else is touched.
            m_abandons.fetch_add(1);
            return S_OK;
        }
        if (key == kKeySeekGroup) {
            const auto group = value.AsUInt64();
            if (!group)
                return E_INVALIDARG;
            m_seekGroup = *group;
            return S_OK;
        }
        if (key == kDecodeAheadKey) {
            const auto depth = value.AsInt64();
            if (!depth)
                return E_INVALIDARG;
            std::lock_guard l(m_aheadLock);
            m_aheadDepth = std::int32_t(std::clamp<std::int64_t>(*depth, 0, kMaxDecodeAhead));
            if (!m_aheadDepth)
                m_aheadRun = false; // what waits is still given out; nothing more is decoded
        }
        if (key == kKeyPlanarFrames) {
            const auto on = value.AsInt64();
            if (!on)
                return E_INVALIDARG;
            m_planarFrames = *on != 0;
        }
        return m_props.Put(key, value);
    }

    Result GetProperty(std::string_view key, Value& value) override {
        if (key == kKeyAbandonSeek) {
            value = Value(true); // a seek in progress can be given up
            return S_OK;
        }
        std::lock_guard call(m_callLock);
        if (key == "GoProExist") {
            bool found = false;
            if (m_ctx)
                for (int i : m_data)
                    found = found || m_ctx->streams[i]->codecpar->codec_tag == kTagGpmd;
            value = Value(found);
            return S_OK;
        }
        if (key == "Protected") {
            value = Value(std::int32_t(0));
            return S_OK;
        }
        if (key == "LanguageName") {
            AVStream* st = AudioAt(-1);
            if (!st)
                return E_FAIL;
            const char* lang = DictGet(st->metadata, "language");
            value = Value(std::string(lang ? lang : ""));
            return S_OK;
        }
        if (key == "TotalDuration") {
            if (!m_ctx)
                return E_FAIL;
            value = Value(m_ctx->duration > 0 ? double(m_ctx->duration) / 1000.0 : 0.0);
            return S_OK;
        }
        return m_props.Get(key, value);
    }

    // ---- Source and growing file ----
    Result GetSource(Ref<Object>& source) override {
        source = Ref<Object>(static_cast<IMediaFile*>(this));
        return S_OK;
    }
    Result Refresh() override {
        std::lock_guard call(m_callLock);
        if (!m_opened)
            return E_FAIL;
        std::int32_t video = m_curVideo, audio = m_curAudio;
        Result r = Open(OpenRequest(*m_opened));
        if (FAILED(r))
            return r;
        if (std::size_t(video) < m_video.size())
            m_curVideo = video;
        if (std::size_t(audio) < m_audio.size())
            m_curAudio = audio;
        return S_OK;
    }

    // For the decoder control.
    AVStream* VideoAt(std::int32_t index) {
        if (index == -1)
            index = m_curVideo;
        if (!m_ctx || index < 0 || std::size_t(index) >= m_video.size())
            return nullptr;
        return m_ctx->streams[m_video[index]];
    }
    Ref<Object> MakeVideoFormat(AVStream* st) {
        const AVCodecParameters* cp = st->codecpar;
        VideoFormatInfo info;
        const AVCodecDescriptor* desc = avcodec_descriptor_get(cp->codec_id);
        info.codecName = desc ? desc->name : "none";
        const CodecEntry* entry = CodecEntryNamed(info.codecName);
        info.codecId = entry ? entry->id : 0;
        info.fccHandler = cp->codec_tag;
        info.bitrate = cp->bit_rate > 0 ? cp->bit_rate : 0;
        bool turned = Rotation(st) % 180 != 0;
        info.width = turned ? cp->height : cp->width;
        info.height = turned ? cp->width : cp->height;
        AVRational fr = av_guess_frame_rate(m_ctx, st, nullptr);
        info.frameRate = fr.num > 0 && fr.den > 0 ? av_q2d(fr) : 0.0;
        // A stream of variable frame rate names its fastest rate as its own; what it has is its
        // average (a clip of 38 frames a second on average read "60 fps").
        if (const AVRational avg = st->avg_frame_rate; avg.num > 0 && avg.den > 0) {
            const double average = av_q2d(avg);
            if (info.frameRate > 0 && std::abs(average - info.frameRate) > 0.01 * info.frameRate)
                info.frameRate = average;
        }
        AVRational sar =
            st->sample_aspect_ratio.num ? st->sample_aspect_ratio : cp->sample_aspect_ratio;
        if (sar.num > 0 && sar.den > 0 && cp->width > 0 && cp->height > 0) {
            // The display aspect ratio, reduced (4:3, 16:9).
            int x = 0, y = 0;
            av_reduce(&x, &y, std::int64_t(cp->width) * sar.num, std::int64_t(cp->height) * sar.den,
                      1 << 20);
            info.aspectX = x;
            info.aspectY = y;
            info.displayWidth = std::int32_t(std::llround(double(cp->width) * sar.num / sar.den));
            info.displayHeight = cp->height;
            if (turned) {
                // The shown picture is the stored one turned a quarter.
                std::swap(info.aspectX, info.aspectY);
                std::swap(info.displayWidth, info.displayHeight);
            }
        }
        const AVPixFmtDescriptor* pd = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(cp->format));
        info.hasTransparency = pd && (pd->flags & AV_PIX_FMT_FLAG_ALPHA);
        info.pixelFormat = kPixelFormatBGRA;
        ColorInfo color;
        color.primaries = cp->color_primaries;
        color.transfer = cp->color_trc;
        color.matrix = cp->color_space;
        color.range = cp->color_range;
        color.chromaLocation = cp->chroma_location;
        return CreateVideoFormat(info, color);
    }
    std::string TimeCodeOf(AVStream* st) {
        if (const char* tc = DictGet(st->metadata, "timecode"))
            return tc;
        return m_timecode;
    }
    void SetUseProxy(bool on) { m_useProxy = on; }

    // Clockwise quarter turns (0, 90, 180, 270) of the stream's display matrix, unless the open
    // request turned it off ("ForceUseDisplayMatrix" false); 0 otherwise.
    int Rotation(AVStream* st) const {
        if (!m_applyDisplayMatrix)
            return 0;
        const std::uint8_t* matrix =
            av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
        if (!matrix)
            return 0;
        double ccw = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
        if (std::isnan(ccw))
            return 0;
        int cw = int(std::lround(-ccw / 90.0)) * 90 % 360;
        return cw < 0 ? cw + 360 : cw;
    }
    bool HasProxySize() const { return m_proxyWidth > 0 && m_proxyHeight > 0; }
    // The decoder type of the next decoder opened (command 25); the open decoder is closed so the
    // choice applies at the next read.
    void SetDecoderType(std::int32_t type) {
        if (type == m_decoderType)
            return;
        m_decoderType = type;
        if (!m_dec)
            return;
        if (m_haveLast) {
            // The reopened decoder goes on after the last frame given out.
            m_resume = true;
            m_seekPending = true;
            m_seekTarget = m_lastPts;
        }
        CloseDecoder();
    }
    bool IsHardwareDecoding() const { return m_hwActive; }

private:
    Result Count(const std::vector<int>& v, std::int32_t* count) {
        return SetOut(count, m_ctx ? std::int32_t(v.size()) : 0, m_ctx ? S_OK : E_FAIL);
    }

    AVStream* CurrentVideo() { return VideoAt(-1); }
    AVStream* AudioAt(std::int32_t index) {
        if (index == -1)
            index = m_curAudio;
        if (!m_ctx || index < 0 || std::size_t(index) >= m_audio.size())
            return nullptr;
        return m_ctx->streams[m_audio[index]];
    }

    static std::int64_t StartOf(AVStream* st) {
        return st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    }

    double StreamDuration(AVStream* st) {
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            return ToMs(st->duration, st->time_base);
        if (m_ctx->duration > 0)
            return double(m_ctx->duration) / 1000.0;
        return 0.0;
    }

    double FrameDurationMs(AVStream* st) {
        AVRational fr = av_guess_frame_rate(m_ctx, st, nullptr);
        return fr.num > 0 && fr.den > 0 ? 1000.0 / av_q2d(fr) : 0.0;
    }

    // What an open asked for, kept for the refresh of a growing file: the request document is
    // the caller's, which may change it after the open (and a document held by each of many
    // media files would cost more than the file's streams).
    struct OpenRequest {
        std::string path;
        bool onlyVideo = false, onlyAudio = false, onlyData = false;
        std::int32_t proxyWidth = 0, proxyHeight = 0;
        bool applyDisplayMatrix = false;
        std::int32_t decoderType = 0;
        std::optional<Value> decoderSettings;
    };

    Result Open(const Ref<IPropertyBag>& request) {
        std::int32_t operation = request->GetInt(kKeyOperation, 0, 0);
        std::int32_t mode = request->GetInt(kKeyOperationMode, 0, 1);
        if (operation != 1)
            return E_NOTIMPL; // writing comes with the writer
        if (mode != 1)
            return E_NOTIMPL; // sources and image sequences are not read here
        OpenRequest asked;
        asked.path = request->GetString(kKeyFileName, 0, "");
        if (asked.path.empty())
            return E_INVALIDARG;
        asked.onlyVideo = request->GetBool(media::keys::OnlyVideoOpen, 0, false);
        asked.onlyAudio = request->GetBool(media::keys::OnlyAudioOpen, 0, false);
        asked.onlyData = request->GetBool(media::keys::OnlyDataOpen, 0, false);
        asked.proxyWidth = request->GetInt(media::keys::ProxyWidth, 0, 0);
        asked.proxyHeight = request->GetInt(media::keys::ProxyHeight, 0, 0);
        // A display matrix applies unless the request turns it off (a resource's "UseDisplayMatrix"
        // 0): a phone clip stored on its side is shown upright.
        asked.applyDisplayMatrix = request->GetBool(media::keys::ForceUseDisplayMatrix, 0, true);
        asked.decoderType = request->GetInt(media::keys::HWDecoderType, 0, 0);
        if (Value settings; SUCCEEDED(request->Get(media::keys::VDecoderSettings, 0, settings)))
            asked.decoderSettings = std::move(settings);
        return Open(std::move(asked));
    }

    Result Open(OpenRequest asked) {
        Close();
        // The streams come from the file's shared probe; the demuxer that reads them opens with
        // the first frame asked for (EnsureReader).
        std::string identity;
        Result r = ff::ProbeShared(asked.path, &m_probe, nullptr, &identity);
        if (FAILED(r))
            return r;
        AVFormatContext* ctx = m_probe.get();
        m_ctx = ctx;
        m_path = asked.path;
        JoinSource(std::move(identity));

        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            AVStream* st = ctx->streams[i];
            const AVCodecParameters* cp = st->codecpar;
            if (cp->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                if (!asked.onlyAudio && !asked.onlyData)
                    m_video.push_back(int(i));
            } else if (cp->codec_type == AVMEDIA_TYPE_AUDIO) {
                if (!asked.onlyVideo && !asked.onlyData)
                    m_audio.push_back(int(i));
            } else if (cp->codec_type == AVMEDIA_TYPE_DATA && cp->codec_tag != kTagTmcd &&
                       cp->codec_tag != kTagText) {
                m_data.push_back(int(i));
            }
        }
        m_type = ContainerCode(ctx, m_path);
        m_proxyWidth = asked.proxyWidth;
        m_proxyHeight = asked.proxyHeight;
        if (m_proxyWidth < 0 || m_proxyHeight < 0 || m_proxyWidth > kMaxFrameDimension ||
            m_proxyHeight > kMaxFrameDimension)
            m_proxyWidth = m_proxyHeight = 0;
        m_useProxy = HasProxySize();
        m_applyDisplayMatrix = asked.applyDisplayMatrix;
        // The decoder the opener chose (its hardware device is tried when the decoder opens), and
        // the decoder settings it hands over: kept for the tone mapping to come.
        m_decoderType = asked.decoderType;
        if (asked.decoderSettings)
            m_props.Put(media::keys::VDecoderSettings, *asked.decoderSettings);
        BuildTags();
        m_opened = std::move(asked);
        return S_OK;
    }

    void BuildTags() {
        m_tags = CreatePropertyBag();
        m_timecode.clear();
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(m_ctx->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
            m_tags->PutString(TagName(e->key), 0, e->value);
        // The time code may sit on the container, a video stream or the time-code track.
        if (const char* tc = DictGet(m_ctx->metadata, "timecode"))
            m_timecode = tc;
        for (unsigned i = 0; i < m_ctx->nb_streams && m_timecode.empty(); ++i)
            if (const char* tc = DictGet(m_ctx->streams[i]->metadata, "timecode"))
                m_timecode = tc;
        if (!m_timecode.empty())
            m_tags->PutString(media::keys::timecode, 0, m_timecode);
        if (m_ctx->nb_chapters > 0) {
            Ref<IPropertyBag> desc;
            m_tags->AddChild("ChaptersDesc", -1, kChildElement, desc);
            for (unsigned i = 0; i < m_ctx->nb_chapters; ++i) {
                const AVChapter* ch = m_ctx->chapters[i];
                Ref<IPropertyBag> c;
                desc->AddChild("Chapter", -1, kChildElement, c);
                c->PutDouble(media::keys::ChapterTime, 0, ToMs(ch->start, ch->time_base));
                c->PutDouble(media::keys::ChapterEndTime, 0, ToMs(ch->end, ch->time_base));
                const char* title = DictGet(ch->metadata, "title");
                c->PutString(media::keys::ChapterName, 0, title ? title : "");
                const char* comment = DictGet(ch->metadata, "comment");
                c->PutString(media::keys::ChapterDesc, 0, comment ? comment : "");
            }
        }
    }

    Result EnsureAudio() {
        if (m_audioReader)
            return S_OK;
        if (!m_ctx || m_audio.empty())
            return E_FAIL;
        auto reader = std::make_unique<CStreamPcmReader>(m_path, m_audio[m_curAudio]);
        Result r = reader->SetOutput(m_audioOut);
        if (FAILED(r))
            return r;
        m_audioReader = std::move(reader);
        return S_OK;
    }

    void Close() {
        // Under the call lock: a reader waiting for it finds no decoder.
        CSharedFrames::Instance().Withdraw(this, false);
        if (!m_source.empty()) {
            CSharedFrames::Instance().Leave(m_source);
            m_source.clear();
        }
        m_deferred = m_afterShared = false;
        m_audioReader.reset();
        CloseDecoder();
        ff::CloseInput(&m_own);
        m_probe.reset();
        m_ctx = nullptr;
        m_video.clear();
        m_audio.clear();
        m_data.clear();
        m_curVideo = m_curAudio = 0;
        m_tags.Reset();
        m_type = 0;
        m_seekPending = m_resume = m_haveLast = m_stillAgain = false;
        m_position = 0;
    }

    // Tries the hardware device of the selected decoder type; without one (or when it does not
    // start) the decoder stays a software decoder.
    void AttachHardwareDevice(const AVCodec* codec) {
        m_hwActive = false;
        const AVHWDeviceType device = HardwareDeviceOfType(m_decoderType);
        if (device == AV_HWDEVICE_TYPE_NONE)
            return;
        AVPixelFormat surface = AV_PIX_FMT_NONE;
        for (int i = 0;; ++i) {
            const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
            if (!config)
                break;
            if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) &&
                config->device_type == device) {
                surface = config->pix_fmt;
                break;
            }
        }
        AVBufferRef* context = nullptr;
        if (surface == AV_PIX_FMT_NONE ||
            av_hwdevice_ctx_create(&context, device, nullptr, nullptr, 0) < 0) {
            QC_LOG_INFO("Hardware decoder %d not available: software decoding", m_decoderType);
            return;
        }
        m_dec->hw_device_ctx = context;
        m_dec->opaque = reinterpret_cast<void*>(std::intptr_t(surface));
        m_dec->get_format = &PickHardwareFormat;
        m_hwFormat = surface;
        m_hwActive = true;
    }

    void CloseDecoder() {
        StopAheadThread();
        if (m_dec)
            CDecoderBudget::Instance().Release(this);
        m_hwActive = false;
        av_frame_free(&m_next);
        av_frame_free(&m_last);
        av_frame_free(&m_abandonedHeld);
        av_frame_free(&m_still);
        avcodec_free_context(&m_dec);
        ForgetReadPackets();
        av_packet_free(&m_packet);
        ff::FreeScaler(&m_sws);
        m_decEof = m_flushed = false;
    }

    // The file's own demuxer, opened when a frame is first asked for; from then on the streams are
    // looked at in it. A file changed since the probe (other streams) is not read.
    Result EnsureReader() {
        if (m_own)
            return S_OK;
        if (!m_probe)
            return E_FAIL;
        AVFormatContext* own = nullptr;
        Result r = ff::OpenInput(m_path, &own);
        if (FAILED(r))
            return r;
        bool same = own->nb_streams == m_probe->nb_streams;
        for (unsigned i = 0; same && i < own->nb_streams; ++i)
            same = own->streams[i]->codecpar->codec_type ==
                       m_probe->streams[i]->codecpar->codec_type &&
                   own->streams[i]->codecpar->codec_id == m_probe->streams[i]->codecpar->codec_id;
        if (!same) {
            QC_LOG_ERROR("%s changed since it was opened", m_path.c_str());
            ff::CloseInput(&own);
            return HRESULT_ERROR_FILE_CORRUPT;
        }
        m_own = own;
        m_ctx = own;
        return S_OK;
    }

    Result EnsureDecoder() {
        if (m_dec)
            return S_OK;
        if (Result r = EnsureReader(); FAILED(r))
            return r;
        AVStream* st = CurrentVideo();
        if (!st)
            return E_FAIL;
        const AVCodecParameters* cp = st->codecpar;
        // Declared sizes are checked before the decoder allocates anything.
        if (cp->width <= 0 || cp->height <= 0 || cp->width > kMaxFrameDimension ||
            cp->height > kMaxFrameDimension)
            return E_INVALIDARG;
        const AVCodec* codec = avcodec_find_decoder(cp->codec_id);
        if (!codec)
            return E_NOTIMPL;
        // The decoder opens once the budget has a slot for it, with the threads it allows.
        const int threadsAllowed = CDecoderBudget::Instance().Acquire(this);
        m_dec = avcodec_alloc_context3(codec);
        m_packet = av_packet_alloc();
        if (!m_dec || !m_packet) {
            CDecoderBudget::Instance().Release(this);
            CloseDecoder();
            return E_OUTOFMEMORY;
        }
        if (avcodec_parameters_to_context(m_dec, cp) < 0) {
            CloseDecoder();
            return E_FAIL;
        }
        m_dec->pkt_timebase = st->time_base;
        m_dec->max_pixels = std::int64_t(kMaxFrameDimension) * kMaxFrameDimension / 4;
        m_dec->thread_count = threadsAllowed;
        Value threads;
        if (SUCCEEDED(GetProperty(media::keys::NumThreadsInHWDecoder, threads)) &&
            threads.AsInt64())
            m_dec->thread_count = int(std::clamp<std::int64_t>(*threads.AsInt64(), 0, 64));
        AttachHardwareDevice(codec);
        int err = avcodec_open2(m_dec, codec, nullptr);
        if (err < 0) {
            CloseDecoder();
            return ff::FromAvError(err);
        }
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
            m_ctx->streams[i]->discard = st->index == int(i) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        m_skipNotShown = SkipsPicturesNotShown();
        if (m_resume) {
            // Going on after a release: back to where the last frame was.
            Result r = SeekTo(m_seekTarget, true);
            if (FAILED(r))
                return r;
        } else if (m_position > 0) {
            return SeekTo(m_seekTarget, true);
        }
        return S_OK;
    }

    // Whether a shown seek to the target can decode on from the last frame given out: the decoder
    // has given that frame since its last seek, the target is not before it, and the key frame a
    // seek would go back to is not after it (or, for a stream without an index of key frames, the
    // target lies within a short window after it).
    bool CanDecodeOnTo(std::int64_t target) {
        if (!m_dec || !m_last || m_seekPending || m_resume || target < m_lastPts)
            return false;
        if (CanDecodeOnWithinWindow(target))
            return true;
        AVStream* st = CurrentVideo();
        const int key = av_index_search_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(st, key) : nullptr;
        return entry && entry->timestamp <= m_lastPts;
    }

    // The next read decodes on from the last frame given out until the target.
    void DecodeOnTo(std::int64_t target) {
        m_seekPending = true;
        m_seekTarget = target;
        m_seekFrom = target;
        m_position = 1;
    }

    // The first case of CanDecodeOnTo: the target lies within a short window after the last frame
    // given out.
    bool CanDecodeOnWithinWindow(std::int64_t target) {
        if (!m_dec || !m_last || m_seekPending || m_resume || target < m_lastPts)
            return false;
        return target - m_lastPts <= FromMs(kDecodeOnWindowMs, CurrentVideo()->time_base);
    }

    Result SeekTo(std::int64_t target, bool shown) {
        AheadPause pause(*this);
        DropAhead();
        AVStream* st = CurrentVideo();
        QC_LOG_DEBUG("Stream %d sought to %lld", st->index, static_cast<long long>(target));
        int err = avformat_seek_file(m_ctx, st->index, INT64_MIN, target, target, 0);
        if (err < 0)
            err = av_seek_frame(m_ctx, st->index, target, AVSEEK_FLAG_BACKWARD);
        if (err < 0)
            return ff::FromAvError(err);
        avcodec_flush_buffers(m_dec);
        ForgetReadPackets();
        av_frame_free(&m_next);
        av_frame_free(&m_last);
        av_frame_free(&m_abandonedHeld);
        m_decEof = m_flushed = false;
        m_seekPending = shown;
        m_seekTarget = target;
        m_seekFrom = target;
        m_position = 1; // a seek happened: a reopened decoder goes back to the target
        return S_OK;
    }

    // In a container without an index of key frames (an MPEG transport stream) the demuxer stops
    // at a packet near the target, and the decoder shows nothing before the next key frame, which
    // may lie far past the target. Seeks further back, twice as far each time, until decoding
    // starts at or before the target; false once the stream's start has been tried.
    bool SeekBackFurther() {
        AheadPause pause(*this);
        DropAhead();
        AVStream* st = CurrentVideo();
        const std::int64_t start = StartOf(st);
        // The start is sought a second before it: a search for the start time itself may stop
        // past the first key frame when decoding times lie below the presentation times.
        const std::int64_t beforeStart = start - FromMs(1000, st->time_base);
        if (m_seekFrom <= beforeStart)
            return false;
        const std::int64_t step =
            std::max<std::int64_t>(2 * (m_seekTarget - m_seekFrom), FromMs(1000, st->time_base));
        std::int64_t from = std::max(start, m_seekTarget - step);
        int err = -1;
        if (from == start) {
            err = avformat_seek_file(m_ctx, st->index, INT64_MIN, beforeStart, beforeStart, 0);
            if (err >= 0)
                from = beforeStart;
            else if (m_seekFrom <= start)
                return false;
        }
        if (err < 0)
            err = avformat_seek_file(m_ctx, st->index, INT64_MIN, from, from, 0);
        if (err < 0)
            err = av_seek_frame(m_ctx, st->index, from, AVSEEK_FLAG_BACKWARD);
        if (err < 0)
            return false;
        QC_LOG_DEBUG("Stream %d sought back to %lld", st->index, static_cast<long long>(from));
        avcodec_flush_buffers(m_dec);
        ForgetReadPackets();
        m_decEof = m_flushed = false;
        m_seekFrom = from;
        return true;
    }

    std::int64_t PtsOf(const AVFrame* f) const {
        if (f->best_effort_timestamp != AV_NOPTS_VALUE)
            return f->best_effort_timestamp;
        if (f->pts != AV_NOPTS_VALUE)
            return f->pts;
        return m_haveLast ? m_lastPts + 1 : 0;
    }

    // Decodes the next picture of the current stream. S_FALSE at the end. With the time a seek
    // shows, pictures not shown then may be left out.
    Result Decode(AVFrame** out, std::optional<std::int64_t> shownAt = {}) {
        AVFrame* f = av_frame_alloc();
        if (!f)
            return E_OUTOFMEMORY;
        for (;;) {
            int err = avcodec_receive_frame(m_dec, f);
            if (err == 0 && m_hwActive && f->format == m_hwFormat) {
                // Surfaces of the device come back to system memory for the converter.
                AVFrame* soft = av_frame_alloc();
                if (!soft || av_hwframe_transfer_data(soft, f, 0) < 0 ||
                    av_frame_copy_props(soft, f) < 0) {
                    av_frame_free(&soft);
                    av_frame_free(&f);
                    return E_FAIL;
                }
                av_frame_free(&f);
                f = soft;
            }
            if (err == 0) {
                *out = f;
                return S_OK;
            }
            if (err == AVERROR_EOF) {
                av_frame_free(&f);
                return S_FALSE;
            }
            if (err != AVERROR(EAGAIN)) {
                av_frame_free(&f);
                return ff::FromAvError(err);
            }
            if (m_decEof && m_looked.empty()) {
                if (m_flushed) {
                    av_frame_free(&f);
                    return S_FALSE;
                }
                avcodec_send_packet(m_dec, nullptr);
                m_flushed = true;
                continue;
            }
            AVPacket* packet = nullptr;
            if (!m_looked.empty()) {
                packet = m_looked.front();
                m_looked.pop_front();
            } else {
                Result r = ReadVideoPacket(m_packet);
                if (r == S_FALSE)
                    continue; // the end: the decoder is drained next
                if (FAILED(r)) {
                    av_frame_free(&f);
                    return r;
                }
                packet = m_packet;
            }
            const bool skip = shownAt && NotShownBefore(*packet, *shownAt);
            m_dec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            m_notDecoded += skip;
            // A damaged packet is skipped; the decoder goes on with the next one.
            (void)avcodec_send_packet(m_dec, packet);
            if (packet == m_packet)
                av_packet_unref(m_packet);
            else
                av_packet_free(&packet);
        }
    }

    // ---- Pictures a seek does not show ----
    // After a seek the decoder decodes on from the key frame to the picture shown at the target;
    // a picture that nothing refers to (H.264 nal_ref_idc 0, an HEVC sub-layer non-reference
    // picture) and that a later one at or before the target replaces is neither decoded nor
    // converted. Which pictures those are is told by
    // the packets' presentation times, looking a few packets ahead where needed, so the frames
    // given are those of a plain decode.

    // The next packet of the current video stream from the demuxer into `into`; S_FALSE at the
    // end.
    Result ReadVideoPacket(AVPacket* into) {
        for (;;) {
            const int err = av_read_frame(m_ctx, into);
            if (err == AVERROR_EOF) {
                m_decEof = true;
                return S_FALSE;
            }
            if (err < 0)
                return ff::FromAvError(err);
            if (into->stream_index == CurrentVideo()->index)
                break;
            av_packet_unref(into);
        }
        if (into->pts != AV_NOPTS_VALUE) {
            m_readPts.push_back(into->pts);
            if (m_readPts.size() > kRememberedPacketTimes)
                m_readPts.pop_front();
        }
        if (into->pts == AV_NOPTS_VALUE)
            m_readUntimed = true;
        if (into->dts != AV_NOPTS_VALUE) // Matroska gives none
            m_lastReadDts = into->dts;
        return S_OK;
    }

    // Whether the picture of this packet is not shown for a seek to `target`: a picture read
    // since the demuxer was last sent (and not given out yet) lies after it and at or before the
    // target. Reads up to kMaxLookAhead packets ahead to find one. Only for streams whose
    // pictures bear the packets' times and whose non-reference pictures may be left out
    // (SkipsPicturesNotShown).
    bool NotShownBefore(const AVPacket& packet, std::int64_t target) {
        if (!m_skipNotShown || packet.pts == AV_NOPTS_VALUE || packet.pts >= target ||
            m_dec->pts_correction_num_faulty_pts > 0 || m_readUntimed)
            return false;
        // Pictures given out before (decoding on without sending the demuxer back) are not shown
        // again.
        const std::int64_t after = m_last ? std::max(packet.pts, m_lastPts) : packet.pts;
        for (;;) {
            for (std::int64_t pts : m_readPts)
                if (pts > after && pts <= target)
                    return true;
            // Once a packet's decoding time is past the target, every later one shows after it.
            if (m_decEof || m_looked.size() >= kMaxLookAhead || m_lastReadDts > target)
                return false;
            AVPacket* next = av_packet_alloc();
            if (!next)
                return false;
            if (ReadVideoPacket(next) != S_OK) {
                av_packet_free(&next);
                return false;
            }
            m_looked.push_back(next);
        }
    }

    // Whether the current stream's pictures may be left out as above: software H.264, or HEVC of
    // one temporal layer (its sub-layer non-reference pictures are then referred to by nothing:
    // numTemporalLayers of the hvcC record), in a container with an index of key frames (a seek
    // lands on a key frame, not somewhere between).
    bool SkipsPicturesNotShown() const {
        AVStream* st = m_ctx->streams[m_video[std::size_t(m_curVideo)]];
        const AVCodecParameters* cp = st->codecpar;
        const bool oneLayerHevc = cp->codec_id == AV_CODEC_ID_HEVC && cp->extradata &&
                                  cp->extradata_size > 22 && cp->extradata[0] == 1 &&
                                  ((cp->extradata[21] >> 3) & 7) == 1;
        if ((cp->codec_id != AV_CODEC_ID_H264 && !oneLayerHevc) || m_hwActive || !m_own ||
            (m_ctx->ctx_flags & AVFMTCTX_NOHEADER) || (m_ctx->iformat->flags & AVFMT_GENERIC_INDEX))
            return false;
        const std::string_view names = m_ctx->iformat->name;
        return names.starts_with("mov,") || names.starts_with("matroska") || names == "avi";
    }

    // Requests to give up a seek so far, the file's own and its group's.
    std::uint64_t Abandons() const { return m_abandons.load() + SeekGroupGeneration(m_seekGroup); }

    // Forgets the packets read (the demuxer was sent elsewhere or the decoder closed).
    void ForgetReadPackets() {
        for (AVPacket*& p : m_looked)
            av_packet_free(&p);
        m_looked.clear();
        m_readPts.clear();
        m_readUntimed = false;
        m_lastReadDts = INT64_MIN;
    }

    // The next picture to give out: after a seek the one shown at the target, else the following
    // one.
    Result NextShown(AVFrame** out) {
        *out = nullptr;
        if (!m_seekPending) {
            if (m_next) {
                *out = std::exchange(m_next, nullptr);
            } else {
                Result r = NextDecoded(out);
                if (r != S_OK)
                    return r;
            }
            Remember(*out);
            return S_OK;
        }
        // Decoding on from the last frame given out (the demuxer was not sent back), that frame is
        // the one shown until a later one starts at or before the target. A read that gave up
        // this seek goes on from the picture it held.
        AVFrame* held = m_abandonedHeld ? std::exchange(m_abandonedHeld, nullptr)
                        : m_last        ? av_frame_clone(m_last)
                                        : nullptr;
        if (m_last && !held)
            return E_OUTOFMEMORY;
        const std::uint64_t abandons = Abandons();
        for (;;) {
            if (Abandons() != abandons) {
                // Given up from another thread: what was decoded stays for a read that goes on.
                QC_LOG_DEBUG("Stream %d: the seek to %lld given up", CurrentVideo()->index,
                             static_cast<long long>(m_seekTarget));
                av_frame_free(&m_abandonedHeld);
                m_abandonedHeld = held;
                return E_ABORT;
            }
            AVFrame* f = std::exchange(m_next, nullptr);
            Result r = f ? S_OK : NextDecoded(&f, m_seekTarget);
            if (FAILED(r)) {
                av_frame_free(&held);
                return r;
            }
            if (r == S_FALSE) {
                if (!held && SeekBackFurther())
                    continue; // nothing could be decoded from the point reached to the end
                break;
            }
            if (PtsOf(f) <= m_seekTarget) {
                av_frame_free(&held);
                held = f;
                continue;
            }
            if (!held) {
                if (SeekBackFurther()) {
                    av_frame_free(&f); // decoding began past the target
                    continue;
                }
                held = f;
            } else {
                m_next = f;
            }
            break;
        }
        m_seekPending = false;
        if (m_notDecoded > 0)
            QC_LOG_DEBUG("Stream %d: %d pictures before the one shown not decoded",
                         CurrentVideo()->index, m_notDecoded);
        m_notDecoded = 0;
        if (!held)
            return S_FALSE;
        if (m_resume) {
            // The frame already given out before the release is not given again.
            m_resume = false;
            if (PtsOf(held) <= m_seekTarget) {
                av_frame_free(&held);
                return NextShown(out);
            }
        }
        *out = held;
        Remember(held);
        return S_OK;
    }

    // Keeps the frame given out: a seek that decodes on may give it again.
    void Remember(const AVFrame* f) {
        m_lastPts = PtsOf(f);
        m_haveLast = true;
        if (!m_last)
            m_last = av_frame_alloc();
        else
            av_frame_unref(m_last);
        if (m_last && av_frame_ref(m_last, f) < 0)
            av_frame_free(&m_last);
    }

    // ---- Decoding ahead ----
    // While reads go on from frame to frame (playback, export), a worker thread decodes the
    // following pictures and scales them with the last read's output settings into a bounded
    // queue: the pictures are what Decode gives next, in the same order from the same packets, so
    // a read that takes one gives what it would have decoded itself. Everything else that touches
    // the demuxer or the decoder (a seek elsewhere, a release, a stream or decoder change, closing)
    // pauses the worker first and drops what waits when it moves the demuxer.

    // The scaled size, format and scaler flags a read converts its picture to.
    struct OutputShape {
        std::int32_t width = 0, height = 0;
        std::uint32_t pixelFormat = 0;
        int swsFlags = 0;
        bool planar = false; // a plain 4:2:0 picture of this size is given as it is
        friend bool operator==(const OutputShape&, const OutputShape&) = default;
    };
    static Result ShapePicture(const AVFrame* picture, const OutputShape& shape, SwsContext** sws,
                               Ref<IVideoFrame>& out) {
        if (shape.planar) {
            Result r = ff::CopyPlanarPicture(picture, shape.width, shape.height, out);
            if (r != S_FALSE)
                return r;
        }
        return ff::ScalePicture(picture, shape.width, shape.height, shape.pixelFormat, sws, out,
                                shape.swsFlags);
    }
    struct AheadItem {
        AVFrame* picture = nullptr; // null with a result other than S_OK
        Result result = S_OK;
        Ref<IVideoFrame> scaled; // null when the scaling failed or no shape was known
        OutputShape shape;
    };
    // A picture taken from the queue with its scaled frame, until a read gives it out; the own
    // reference keeps the picture's buffers, so its data pointer names it.
    struct Prepared {
        AVFrame* picture = nullptr;
        Ref<IVideoFrame> scaled;
        OutputShape shape;
    };

    // Holds the worker off the demuxer and decoder while it lives (waits for the picture the
    // worker is decoding). Nests.
    class AheadPause {
    public:
        explicit AheadPause(CMediaFile& file) : m_file(file) {
            std::unique_lock l(m_file.m_aheadLock);
            ++m_file.m_aheadPaused;
            m_file.m_aheadCv.wait(l, [&] { return !m_file.m_aheadBusy; });
        }
        ~AheadPause() {
            std::lock_guard l(m_file.m_aheadLock);
            --m_file.m_aheadPaused;
            m_file.m_aheadCv.notify_all();
        }
        AheadPause(const AheadPause&) = delete;
        AheadPause& operator=(const AheadPause&) = delete;

    private:
        CMediaFile& m_file;
    };

    // Drops the pictures decoded ahead; the worker waits until a read asks again. The caller holds
    // the worker paused (or it is stopped).
    void DropAhead() {
        // Nothing is allocated when nothing waits (a file is released many times while idle).
        std::vector<AheadItem> items;
        {
            std::lock_guard l(m_aheadLock);
            items.reserve(m_ahead.size());
            for (auto& item : m_ahead)
                items.push_back(std::move(item));
            m_ahead.clear();
            m_aheadRun = false;
            m_aheadEnd = false;
        }
        for (auto& item : items)
            av_frame_free(&item.picture);
        for (auto& p : m_prepared)
            av_frame_free(&p.picture);
        m_prepared.clear();
        m_sequentialReads = 0;
    }

    void StopAheadThread() {
        if (m_aheadThread.joinable()) {
            {
                std::lock_guard l(m_aheadLock);
                m_aheadQuit = true;
                m_aheadCv.notify_all();
            }
            m_aheadThread.join();
            m_aheadQuit = false;
            CDecoderBudget::Instance().EndWorker();
        }
        ff::FreeScaler(&m_aheadSws);
        DropAhead();
    }

    // Whether the worker may read this file's demuxer: one of the containers whose header
    // declares every stream (MP4/MOV, Matroska/WebM, AVI), so reading ahead changes nothing the
    // reading thread looks at meanwhile, and whose seeks land by the stream's key frames wherever
    // the demuxer was. Hardware decoding stays on the reading thread.
    bool CanDecodeAheadIn() const {
        if (!m_own || m_hwActive || (m_ctx->ctx_flags & AVFMTCTX_NOHEADER) ||
            (m_ctx->iformat->flags & AVFMT_GENERIC_INDEX))
            return false;
        const std::string_view names = m_ctx->iformat->name;
        return names.starts_with("mov,") || names.starts_with("matroska") || names == "avi";
    }

    // After a read that went on from the frame before: the worker fills the queue with the
    // following pictures, scaled to this read's shape.
    void DecodeAheadAfterRead(const OutputShape& shape) {
        if (++m_sequentialReads < kSequentialReadsToDecodeAhead)
            return;
        {
            std::lock_guard l(m_aheadLock);
            if (!m_aheadDepth)
                return;
        }
        if (!CanDecodeAheadIn())
            return;
        if (!m_aheadThread.joinable()) {
            // As many workers as the budget allows; the other files decode on the reading
            // thread.
            if (!CDecoderBudget::Instance().TryStartWorker())
                return;
            QC_LOG_DEBUG("Stream %d decodes ahead", CurrentVideo()->index);
            m_aheadThread = std::thread([this] { AheadLoop(); });
        }
        std::lock_guard l(m_aheadLock);
        m_aheadShape = shape;
        m_aheadRun = true;
        m_aheadCv.notify_all();
    }

    void AheadLoop() {
        std::unique_lock l(m_aheadLock);
        for (;;) {
            m_aheadCv.wait(l, [&] {
                return m_aheadQuit || (m_aheadRun && !m_aheadPaused && !m_aheadEnd &&
                                       m_ahead.size() < std::size_t(m_aheadDepth));
            });
            if (m_aheadQuit)
                return;
            m_aheadBusy = true;
            AheadItem item;
            item.shape = m_aheadShape;
            l.unlock();
            item.result = Decode(&item.picture);
            if (item.result == S_OK &&
                FAILED(ShapePicture(item.picture, item.shape, &m_aheadSws, item.scaled)))
                item.scaled.Reset(); // the read scales it again and answers the failure
            l.lock();
            m_aheadBusy = false;
            if (item.result != S_OK)
                m_aheadEnd = true; // the read that takes this goes on by itself
            m_ahead.push_back(std::move(item));
            m_aheadCv.notify_all();
        }
    }

    // The next picture Decode gives: the first one decoded ahead, or one decoded here while the
    // worker waits.
    Result NextDecoded(AVFrame** out, std::optional<std::int64_t> shownAt = {}) {
        if (!m_aheadThread.joinable())
            return Decode(out, shownAt);
        std::unique_lock l(m_aheadLock);
        m_aheadCv.wait(l, [&] { return !m_ahead.empty() || !m_aheadBusy; });
        if (!m_ahead.empty()) {
            AheadItem item = std::move(m_ahead.front());
            m_ahead.pop_front();
            m_aheadCv.notify_all();
            l.unlock();
            if (item.picture && item.scaled) {
                AVFrame* ref = av_frame_clone(item.picture);
                if (ref) {
                    m_prepared.push_back({ref, std::move(item.scaled), item.shape});
                    // Pictures passed over without being given out are not kept long.
                    while (m_prepared.size() > std::size_t(kMaxDecodeAhead) + 2) {
                        av_frame_free(&m_prepared.front().picture);
                        m_prepared.pop_front();
                    }
                }
            }
            *out = item.picture;
            return item.result;
        }
        ++m_aheadPaused;
        l.unlock();
        Result r = Decode(out, shownAt);
        l.lock();
        --m_aheadPaused;
        m_aheadCv.notify_all();
        return r;
    }

    // The frame the worker scaled from this picture to this shape, once; null when there is none.
    // Pictures decoded before it are not given out any more.
    Ref<IVideoFrame> TakePrepared(const AVFrame* picture, const OutputShape& shape) {
        for (std::size_t i = 0; i < m_prepared.size(); ++i) {
            if (m_prepared[i].picture->data[0] != picture->data[0])
                continue;
            Ref<IVideoFrame> scaled;
            if (m_prepared[i].shape == shape)
                scaled = std::move(m_prepared[i].scaled);
            for (std::size_t k = 0; k <= i; ++k)
                av_frame_free(&m_prepared[k].picture);
            m_prepared.erase(m_prepared.begin(), m_prepared.begin() + std::ptrdiff_t(i) + 1);
            return scaled;
        }
        return {};
    }

    std::mutex m_aheadLock;
    std::condition_variable m_aheadCv;
    std::thread m_aheadThread;
    LazyQueue<AheadItem> m_ahead;     // what Decode gives next, in order
    LazyQueue<Prepared> m_prepared;   // the reading thread's alone
    SwsContext* m_aheadSws = nullptr; // the worker's scaler
    OutputShape m_aheadShape;
    std::int32_t m_aheadDepth = 0;
    int m_aheadPaused = 0;
    bool m_aheadRun = false;  // a read asked for pictures ahead
    bool m_aheadBusy = false; // the worker is decoding
    bool m_aheadEnd = false;  // the worker met the end or a failure
    bool m_aheadQuit = false;
    int m_sequentialReads = 0; // reads since the last demuxer seek

    // ---- Sharing pictures with the other files of the source ----
    // The source's identity on disk (device, inode, size, time of change): files opened through
    // other names of the same file share too.
    // `identity`: the file's identity on disk when it was probed.
    void JoinSource(std::string identity) {
        m_source = std::move(identity);
        CSharedFrames::Instance().Join(m_source);
    }
    bool SharesFrames() {
        return !m_source.empty() && CurrentVideo() &&
               ContainerCode(m_ctx, m_path) != kContainerImageSequence &&
               CSharedFrames::Instance().IsShared(m_source);
    }
    // Everything the picture given for a shown seek depends on: the source, the stream, the output
    // shape, the proxy size, the turn, the decoder and the time asked for.
    std::string SharedPrefix() const {
        char text[256];
        // Files that give their pictures otherwise (size, layout, decoded planes) share none.
        std::snprintf(text, sizeof text, "|%d|%d:%d:%u:%u|%d:%d:%d|%d|%d|%d", m_curVideo,
                      m_videoOut.width, m_videoOut.height, unsigned(m_videoOut.pixelFormat),
                      unsigned(m_videoOut.flags), int(m_useProxy), m_proxyWidth, m_proxyHeight,
                      int(m_applyDisplayMatrix), m_decoderType, int(m_planarFrames));
        return m_source + text;
    }
    static std::string SharedKey(const std::string& prefix, double ms) {
        char text[64];
        std::snprintf(text, sizeof text, "|%a", ms);
        return prefix + text;
    }
    std::recursive_mutex m_callLock; // the calls that touch the demuxer or the decoder
    std::string m_source;
    bool m_deferred = false;     // a shown seek waits for the next read
    bool m_afterShared = false;  // the decoder is not where the pictures given leave it
    std::int32_t m_seekMode = 0; // the last seek asked for
    double m_seekMs = 0;
    int m_readsSinceSeek = 0; // pictures given since it

    NamedValues m_props;
    std::optional<OpenRequest> m_opened; // the last open that found the file
    Ref<IPropertyBag> m_tags;
    std::string m_path;
    std::string m_timecode;
    // The file's streams are looked at in m_ctx: the shared probe until the file's own demuxer
    // (m_own) is opened to read, that demuxer from then on.
    std::shared_ptr<AVFormatContext> m_probe;
    AVFormatContext* m_own = nullptr;
    AVFormatContext* m_ctx = nullptr;
    std::vector<int> m_video, m_audio, m_data;
    std::int32_t m_curVideo = 0;
    std::int32_t m_curAudio = 0;
    std::int32_t m_type = 0;
    std::int32_t m_proxyWidth = 0;
    std::int32_t m_proxyHeight = 0;
    bool m_useProxy = false;
    bool m_planarFrames = false; // kKeyPlanarFrames
    std::int32_t m_decoderType = 0;
    bool m_hwActive = false;
    AVPixelFormat m_hwFormat = AV_PIX_FMT_NONE;
    bool m_applyDisplayMatrix = false;

    AVCodecContext* m_dec = nullptr;
    AVPacket* m_packet = nullptr;
    // Requests to give up the seek in progress (kKeyAbandonSeek), the group of readers asked as
    // one, and the picture a read that gave up held.
    std::atomic<std::uint64_t> m_abandons{0};
    std::uint64_t m_seekGroup = 0;
    AVFrame* m_abandonedHeld = nullptr;
    // Packets read ahead to tell whether a picture is shown (NotShownBefore), in order, and the
    // presentation times of the last packets read since the demuxer was last sent.
    LazyQueue<AVPacket*> m_looked;
    LazyQueue<std::int64_t> m_readPts;
    std::int64_t m_lastReadDts = INT64_MIN;
    bool m_readUntimed = false; // a packet without times was read: nothing is left out
    bool m_skipNotShown = false;
    int m_notDecoded = 0; // pictures left out for the seek now decoding
    AVFrame* m_next = nullptr;
    AVFrame* m_last = nullptr; // the last frame given out since the last demuxer seek
    SwsContext* m_sws = nullptr;
    VideoFormatInfo m_videoOut; // zero size: the stream's
    bool m_decEof = false;
    bool m_flushed = false;
    bool m_seekPending = false;
    bool m_resume = false;
    bool m_haveLast = false;
    // A still image's picture, given again after each seek (the image demuxers read it once).
    AVFrame* m_still = nullptr;
    bool m_stillAgain = false;
    std::int64_t m_seekTarget = 0;
    std::int64_t m_seekFrom = 0; // where the demuxer was last sent for m_seekTarget
    std::int64_t m_lastPts = 0;
    int m_position = 0;

    AudioFormatInfo m_audioOut; // zero fields: the stream's own values
    std::unique_ptr<CStreamPcmReader> m_audioReader;

    std::mutex m_sinkLock;
    std::vector<std::pair<std::uint32_t, Ref<IEventSink>>> m_sinks;
    std::uint32_t m_lastCookie = 0;
};

CDecoderControl::CDecoderControl(CMediaFile* file, int videoIndex)
    : m_fileRef(static_cast<IMediaFile*>(file)), m_file(file), m_videoIndex(videoIndex) {}

Result CDecoderControl::Command(std::uint64_t code, std::int64_t param, Ref<Object>* output) {
    std::lock_guard call(m_file->CallLock());
    if (output)
        output->Reset();
    AVStream* st = m_file->VideoAt(m_videoIndex);
    if (!st)
        return E_FAIL;
    switch (code & 0xFFFFFFFFu) {
    case kDecoderParameters: {
        if (!output)
            return E_POINTER;
        auto bag = CreatePropertyBag();
        bag->PutInt(media::keys::UsedHWDecoderState, 0, m_file->IsHardwareDecoding() ? 2 : 0);
        *output = Ref<Object>(bag.Get());
        return S_OK;
    }
    case kDecoderCameraMetadata: {
        if (!output)
            return E_POINTER;
        auto bag = CreatePropertyBag();
        // With 1 in the upper word: the stream's property view of its embedded LUT, which stays
        // empty until embedded LUTs are read.
        if ((code >> 32) == kDecoderLutViewFlag) {
            *output = Ref<Object>(bag.Get());
            return S_OK;
        }
        std::string tc = m_file->TimeCodeOf(st);
        if (!tc.empty())
            bag->PutString(media::keys::TimeCode, 0, tc);
        if (const char* reel = DictGet(st->metadata, "reel_name"))
            bag->PutString(media::keys::ReelName, 0, reel);
        *output = Ref<Object>(bag.Get());
        return S_OK;
    }
    case kDecoderStreamDescription:
        return SetOut(output, m_file->MakeVideoFormat(st));
    case kDecoderCanUseProxy:
        PutProperty(media::keys::CanUseProxy, Value(m_file->HasProxySize()));
        return S_OK;
    case kDecoderProxySize:
        if (!m_file->HasProxySize())
            return E_FAIL;
        m_file->SetUseProxy(true);
        return S_OK;
    case kDecoderFullSize:
        m_file->SetUseProxy(false);
        return S_OK;
    case kDecoderSelectType:
        m_file->SetDecoderType(std::int32_t(code >> 32));
        return S_OK;
    default:
        (void)param;
        return E_NOTIMPL;
    }
}

Result CDecoderControl::PutProperty(std::string_view key, const Value& value) {
    // The decoder's thread count is the file's: it applies when the decoder is next opened.
    if (key == "NumThreadsInHWDecoder")
        return m_file->PutProperty(key, value);
    std::lock_guard l(m_lock);
    m_props[std::string(key)] = value;
    return S_OK;
}

Result CDecoderControl::GetProperty(std::string_view key, Value& value) {
    if (key == "NumThreadsInHWDecoder")
        return m_file->GetProperty(key, value);
    if (key == "TimeCode") {
        std::lock_guard call(m_file->CallLock());
        AVStream* st = m_file->VideoAt(m_videoIndex);
        if (!st)
            return E_FAIL;
        value = Value(m_file->TimeCodeOf(st));
        return S_OK;
    }
    std::lock_guard l(m_lock);
    auto it = m_props.find(key);
    if (it == m_props.end())
        return E_FAIL;
    value = it->second;
    return S_OK;
}

} // namespace

Ref<Object> CreateMediaFile() {
    return Ref<Object>::Adopt(static_cast<IMediaFile*>(new CMediaFile()));
}

} // namespace media
