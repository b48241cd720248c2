/*
 * Runs blocks of interleaved 16-bit audio through a libavfilter chain and hands back as many
 * frames as went in. Open builds the chain between a buffer source and a buffer sink and primes it
 * with silence; Run pushes one block, drains the sink into a queue and fills the output from the
 * front of that queue. The queue, the running timestamp and the channel layout last from one Run
 * to the next, so blocks must arrive in stream order. Close resets all three, and Open calls it
 * first, so an object can be reopened.
 */
#include "platform/media/processors/FilterGraph.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/Log.h"

namespace media {

struct CFilterGraph::Impl {
    AVFilterGraph* graph = nullptr;
    // Both contexts belong to the graph and are freed with it, so Close only clears the pointers.
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int rate = 0, channels = 0;
    // Counted in samples. The silence run by Open advances it too: at 48000 Hz the first real
    // block starts at 9600.
    std::int64_t pts = 0;
    std::deque<float> pending;
    AVChannelLayout layout{};
};

CFilterGraph::CFilterGraph() : m(std::make_unique<Impl>()) {}
CFilterGraph::~CFilterGraph() {
    Close();
}

bool CFilterGraph::IsOpen() const {
    return m->graph != nullptr;
}

void CFilterGraph::Close() {
    avfilter_graph_free(&m->graph);
    m->source = m->sink = nullptr;
    m->pending.clear();
    m->pts = 0;
    av_channel_layout_uninit(&m->layout);
}

bool CFilterGraph::Open(const std::string& filters, int rate, int channels) {
    Close();
    if (rate <= 0 || channels <= 0 || channels > 64)
        return false;
    m->rate = rate;
    m->channels = channels;
    av_channel_layout_default(&m->layout, channels);
    char layout[128] = {};
    av_channel_layout_describe(&m->layout, layout, sizeof layout);
    m->graph = avfilter_graph_alloc();
    const std::string args =
        "sample_rate=" + std::to_string(rate) + ":sample_fmt=s16:channel_layout=" + layout;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // Each later step runs only while err is not negative, so a failure falls through to the
    // shared cleanup and log.
    int err = m->graph && outputs && inputs ? 0 : AVERROR(ENOMEM);
    if (err >= 0)
        err = avfilter_graph_create_filter(&m->source, avfilter_get_by_name("abuffer"), "in",
                                           args.c_str(), nullptr, m->graph);
    if (err >= 0)
        err = avfilter_graph_create_filter(&m->sink, avfilter_get_by_name("abuffersink"), "out",
                                           nullptr, nullptr, m->graph);
    // The closing aformat brings any chain back to the rate, layout and interleaved floats that
    // Run reads from data[0].
    const std::string chain = filters +
                              ",aformat=sample_fmts=flt:sample_rates=" + std::to_string(rate) +
                              ":channel_layouts=" + layout;
    if (err >= 0) {
        // Named from the chain's side: the source's open output feeds the chain's input, and the
        // chain's end feeds the sink's open input.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m->source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m->sink;
        err = avfilter_graph_parse_ptr(m->graph, chain.c_str(), &inputs, &outputs, nullptr);
    }
    if (err >= 0)
        err = avfilter_graph_config(m->graph, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (err < 0) {
        char text[128] = {};
        av_strerror(err, text, sizeof text);
        QC_LOG_ERROR("Audio filter '%s' not built: %s", chain.c_str(), text);
        Close();
        return false;
    }
    // Some filters leave their delay lines uninitialised: 200 ms of silence fill them, and what
    // comes out of it is dropped.
    const std::vector<std::int16_t> silence(std::size_t(rate / 5) * std::size_t(channels), 0);
    std::vector<double> dropped;
    Run(silence.data(), std::size_t(rate / 5), dropped);
    m->pending.clear();
    return true;
}

bool CFilterGraph::Run(const std::int16_t* in, std::size_t frames, std::vector<double>& out) {
    // At least 1, because the queue size is divided by it even when Open has never set the
    // channels.
    const std::size_t ch = std::size_t(std::max(m->channels, 1));
    out.resize(frames * ch);
    bool ok = m->graph != nullptr && frames > 0;
    if (ok) {
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = m->rate;
        av_channel_layout_copy(&frame->ch_layout, &m->layout);
        frame->nb_samples = int(frames);
        frame->pts = m->pts;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (ok) {
            std::memcpy(frame->data[0], in, frames * ch * 2);
            ok = av_buffersrc_add_frame_flags(m->source, frame, 0) >= 0;
        }
        // With flags 0 a successful push takes over the frame's data, leaving an empty shell to
        // free here.
        av_frame_free(&frame);
        m->pts += std::int64_t(frames);
        AVFrame* got = av_frame_alloc();
        while (ok && av_buffersink_get_frame(m->sink, got) >= 0) {
            const auto* f = reinterpret_cast<const float*>(got->data[0]);
            m->pending.insert(m->pending.end(), f, f + std::size_t(got->nb_samples) * ch);
            av_frame_unref(got);
        }
        av_frame_free(&got);
    }
    // Frames the filter has not given yet stay dry at the front.
    const std::size_t have = std::min(m->pending.size() / ch, frames);
    // With 480 frames asked and 300 queued, the first 180 come from the input and the queued 300
    // follow.
    const std::size_t missing = frames - have;
    for (std::size_t i = 0; i < missing * ch; ++i)
        out[i] = in[i];
    for (std::size_t i = 0; i < have * ch; ++i) {
        out[missing * ch + i] = double(m->pending.front()) * 32768.0;
        m->pending.pop_front();
    }
    return ok;
}

} // namespace media
