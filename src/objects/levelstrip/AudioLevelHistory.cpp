/*
 * Turns 16-bit audio into a rolling buffer of block peaks and paints it as a mirrored strip.
 * Update takes one of three paths: return when enough is stored, shift the buffer and append, or
 * seek and refill. Both reading paths go through Fill, which pulls up to a second at a time with
 * ReadAudioMilliseconds, hands it to AddBlocks and then drops it from the reader. Draw only reads
 * the state left behind: StartTime maps a time to a block index, Count bounds it and PeakValue
 * sets the vertical scale. The constructor allocates nothing, so Allocate or SetResolution must
 * have made a buffer before Update stores blocks.
 */
#include "objects/levelstrip/AudioLevelHistory.h"

#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "pixel/agg_ext/PixelFormat.h"
#include "pixel/core/ImageView.h"
#include "platform/ipp/IppCore.h"

namespace qc::levelstrip {

namespace {

// Rounding up means that a capacity counted from the resolution covers the time needed: 300 a
// second gives 4 ms, and 3600 such blocks span 14.4 s where 12 s are wanted. Zero and negative
// values are answered before the division.
int BlockDurationFor(int resolution) {
    if (resolution <= 0)
        return 1;
    return std::max(1, int(std::ceil(1000.0 / resolution)));
}

// Colour value in the renderer's byte order: red in the low byte.
agg::rgba8 RendererColor(std::uint32_t v) {
    return agg::rgba8(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
}
// Colour word with blue in the low byte, drawn opaque.
agg::rgba8 WordColor(std::uint32_t v) {
    return agg::rgba8((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, 255);
}

} // namespace

AudioLevelHistory::AudioLevelHistory() {
    // The member initialiser has already made Peaks null, so the Destroy inside meets no stray
    // pointer.
    InitAudioLevelHistory(*this);
}
AudioLevelHistory::~AudioLevelHistory() {
    Destroy();
}

void InitAudioLevelHistory(AudioLevelHistory& h) {
    h.Destroy();
    h.Resolution = 200;
    // With an end below zero and a start beyond any real time, Update's test for stored audio
    // fails, so the first call takes the seek path.
    h.EndTime = -1.0;
    h.StartTime = DBL_MAX;
    h.LookAhead = 2000.0;
    h.Window = 5000.0;
    h.Capacity = 0;
    h.Count = 0;
    h.BlockDuration = 5;
    h.PeakHoldThreshold = 0.2f;
    h.MarkerHalfWidth = 0.5;
    h.MarkerColor = 0xFF0040FF;
    h.DrawMarker = true;
    h.DrawCentreBand = false;
    h.BandColor = 0;
    h.BandHalfHeight = 1.0;
    h.DrawOutline = true;
    h.OutlineWidth = 1.0;
    h.OutlineColor = 0xFF00FF00;
    h.ChannelStride = 1;
    h.ChannelOffset = 0;
    h.FillColor = 0xFF96FF96;
    h.PerPixelMaximum = false;
    h.AntiAliasing = true;
    h.PeakTime = -1.0;
    h.PeakValue = -1.0f;
    h.ReaderPosition = 0.0;
    h.BlockMoves = 0;
}

void AudioLevelHistory::Destroy() {
    // Capacity and Count keep their values here; the functions that go on using the history set
    // Capacity to 0 themselves.
    ipp::Free(Peaks);
    Peaks = nullptr;
}

void AudioLevelHistory::SetResolution(int resolution, bool release) {
    const int duration = BlockDurationFor(resolution);
    if (resolution == Resolution && duration == BlockDuration)
        return;
    Resolution = resolution;
    BlockDuration = duration;
    // Without release the old buffer stays and Allocate keeps it when it is large enough: going
    // from 200 to 100 blocks a second needs 1200 and reuses the 2400.
    if (release)
        ReleaseBuffer();
    else
        Reset();
    Allocate();
}

void AudioLevelHistory::CopySettings(const AudioLevelHistory& from) {
    // This sizes the buffer with the window and look-ahead held before the copy; a later Allocate
    // fits it to the copied ones.
    SetResolution(from.Resolution, true);
    SetFillColor(from.FillColor);
    LookAhead = from.LookAhead;
    Window = from.Window;
    PerPixelMaximum = from.PerPixelMaximum;
    AntiAliasing = from.AntiAliasing;
    ChannelStride = from.ChannelStride;
    ChannelOffset = from.ChannelOffset;
    PeakHoldThreshold = from.PeakHoldThreshold;
    MarkerHalfWidth = from.MarkerHalfWidth;
    MarkerColor = from.MarkerColor;
    DrawMarker = from.DrawMarker;
    DrawCentreBand = from.DrawCentreBand;
    BandColor = from.BandColor;
    BandHalfHeight = from.BandHalfHeight;
    DrawOutline = from.DrawOutline;
    OutlineWidth = from.OutlineWidth;
    OutlineColor = from.OutlineColor;
}

std::int64_t AudioLevelHistory::NeededCapacity() const {
    // With the initial settings this is (2 × 5000 + 2000) / 1000 × 200 = 2400 blocks.
    const double blocks = std::round((Window * 2.0 + LookAhead) / 1000.0 * Resolution);
    // Written as a negated comparison so that NaN fails it too and never reaches the integer
    // conversion.
    if (!(blocks <= double(kMaxLevelBlocks)))
        return -1;
    return blocks > 0.0 ? std::int64_t(blocks) : 0;
}

bool AudioLevelHistory::Allocate() {
    const std::int64_t needed = NeededCapacity();
    // A needed count of 0 also passes here, so true alone does not promise a buffer; HasBuffer
    // tells.
    if (needed >= 0 && Capacity >= needed)
        return true;
    Reset();
    Destroy();
    Capacity = 0;
    if (needed > 0) {
        // (needed + 2) floats rounded up to 128 bytes, and 192 bytes to spare.
        const std::size_t bytes =
            ((std::size_t(needed + 2) * sizeof(float) + 127) & ~std::size_t(127)) + 192;
        // For 2400 blocks: 2402 floats are 9608 bytes, rounded up to 9728, plus 192 makes 9920.
        Peaks = static_cast<float*>(ipp::Malloc(bytes));
        if (Peaks != nullptr) {
            Capacity = needed;
            return true;
        }
    }
    LookAhead = 0.0;
    Window = 0.0;
    return false;
}

void AudioLevelHistory::ReleaseBuffer() {
    Destroy();
    Capacity = 0;
    Reset();
}

void AudioLevelHistory::Reset() {
    Count = 0;
    EndTime = -1.0;
    StartTime = DBL_MAX;
    PeakTime = -1.0;
    PeakValue = -1.0f;
}

void AudioLevelHistory::SelectChannel(int mixingMode, int channels) {
    if (mixingMode == kMixChannels) {
        ChannelStride = 1;
        ChannelOffset = 0;
        return;
    }
    ChannelStride = std::max(channels, 1);
    // Clamped at both ends: mode 5 of 2 channels reads the last channel, offset 1, and 0 channels
    // give offset 0 with stride 1.
    ChannelOffset = std::max(0, std::min(channels - 1, mixingMode));
}

// Audio already buffered counts towards the result, which may be more than asked for, or less at
// the end of the source. A bad format or a time that is not positive gives 0 without touching the
// reader.
int ReadAudioMilliseconds(const AudioLevelHistory&, IAudioReader& reader, double ms) {
    const std::int64_t rate = reader.GetSampleRate();
    const std::int64_t channels = reader.GetChannels();
    if (rate <= 0 || channels <= 0 || !(ms > 0.0))
        return 0;
    if (!reader.ReadNextBlock(ms))
        return -1;
    const double bytesPerSecond = double(channels * rate * 2);
    double buffered = double(reader.GetUsed()) * 1000.0 / bytesPerSecond;
    const double wanted = std::round(ms);
    while (buffered < wanted) {
        const std::size_t before = reader.GetUsed();
        if (!reader.ReadNextBlock(ms - buffered))
            return -1;
        // A read that succeeds but adds nothing means the source has ended; without this test the
        // loop would not finish.
        if (reader.GetUsed() <= before)
            break;
        buffered = double(reader.GetUsed()) * 1000.0 / bytesPerSecond;
    }
    return int(std::min(buffered, double(INT32_MAX)));
}

void AudioLevelHistory::StorePeak(float peak) {
    Peaks[Count++] = peak;
}

void AudioLevelHistory::AddBlocks(IAudioReader& reader, int ms) {
    const std::int64_t rate = reader.GetSampleRate();
    const std::int64_t channels = reader.GetChannels();
    const auto* data = reinterpret_cast<const std::int16_t*>(reader.GetCurrentData());
    // Blocks are stored with no check in StorePeak, so the buffer must exist here and both loops
    // below must test Count against Capacity.
    if (!HasBuffer() || rate <= 0 || channels <= 0 || data == nullptr || ms <= 0)
        return;
    // Samples present after the channel offset: a block never reads past the buffered audio.
    const std::int64_t total = std::int64_t(reader.GetUsed() / 2);
    const std::int64_t offset = std::max(0, ChannelOffset);
    const std::int64_t stride = std::max(1, ChannelStride);
    // The offset is capped so that the pointer stays within the buffer when it holds fewer samples
    // than the offset.
    const std::int16_t* samples = data + std::min(offset, total);
    const std::int64_t available = std::max<std::int64_t>(0, total - offset);
    // A block spans whole frames: from the frame at its start time to the frame at its end time
    // (rounded down), so that every block of one channel starts on that channel even when a
    // block is not a whole number of frames long (5 ms at 44.1 kHz).
    const auto firstSample = [&](std::int64_t ms) { return channels * (ms * rate / 1000); };
    // At 44.1 kHz the block from 5 to 10 ms covers frames 220 to 440. Samples are widened to int
    // before abs, so -32768 gives 32768 instead of overflowing.
    const auto blockPeak = [&](std::int64_t fromMs, std::int64_t toMs) {
        const std::int64_t end = std::min(available, firstSample(toMs));
        int peak = 0;
        for (std::int64_t j = firstSample(fromMs); j < end; j += stride)
            peak = std::max(peak, std::abs(int(samples[j])));
        return float(peak);
    };

    float best = -1.0f;
    std::int64_t bestIndex = -1;
    // Only a strictly larger peak moves the index, so the first of several equal maxima gives the
    // peak time. The index is taken before StorePeak raises Count.
    const auto keep = [&](float peak) {
        if (peak > best) {
            best = peak;
            bestIndex = Count;
        }
        StorePeak(peak);
    };
    std::int64_t used = 0;
    // The strict comparison leaves the last block, whole or short, to the line after the loop: 100
    // ms makes 19 blocks here and 1 there. A short last block still counts as a full BlockDuration
    // in EndTime.
    while (used + BlockDuration < ms && Count < Capacity) {
        keep(blockPeak(used, used + BlockDuration));
        used += BlockDuration;
    }
    if (used < ms && Count < Capacity)
        keep(blockPeak(used, ms));

    if (bestIndex >= 0) {
        // With the threshold at 0.2, a held 700 against a new 1000 gives 1 - 0.7 = 0.3 and is
        // replaced, while 900 gives 0.1 and stays. Quieter audio gives a ratio above 1 and never
        // lowers the held peak. Silence takes ratio 1 to avoid dividing by zero.
        const float ratio = best == 0.0f ? 1.0f : PeakValue / best;
        if (PeakHoldThreshold <= 1.0f - ratio || PeakValue < 0.0f) {
            PeakValue = best;
            PeakTime = double(bestIndex) * BlockDuration + StartTime;
        }
    }
    EndTime = double(Count) * BlockDuration + StartTime;
}

void AudioLevelHistory::Fill(IAudioReader& reader, double ms) {
    const std::int64_t rate = reader.GetSampleRate();
    const std::int64_t channels = reader.GetChannels();
    if (rate <= 0 || channels <= 0)
        return;
    double remaining = ms;
    while (remaining > 0.0) {
        // The result is 0 at the end of the source and -1 on failure; either one ends the fill and
        // keeps the blocks stored so far.
        const int got = ReadAudioMilliseconds(*this, reader, std::min(remaining, 1000.0));
        if (got < 1)
            break;
        AddBlocks(reader, got);
        // The whole buffer is dropped, even audio that found no room in Peaks. ReaderPosition
        // follows what was really dropped, which lets Update notice that the reader has run ahead
        // of EndTime.
        const std::size_t dropped = reader.SkipBytes(reader.GetUsed());
        ReaderPosition += double(dropped) * 1000.0 / double(channels * rate * 2);
        remaining -= got;
    }
}

// Takes the plain maximum with no hold threshold, for when the held peak has left the stored
// range. Silence or an empty store gives 0 at StartTime.
void AudioLevelHistory::FindHeldPeak() {
    std::int64_t index = 0;
    float best = 0.0f;
    for (std::int64_t i = 0; i < Count; ++i) {
        if (Peaks[i] > best) {
            best = Peaks[i];
            index = i;
        }
    }
    PeakValue = best;
    PeakTime = double(index) * BlockDuration + StartTime;
}

void AudioLevelHistory::Update(IAudioReader& reader, double now, double limit) {
    if (!std::isfinite(now) || !HasBuffer())
        return;
    double windowStart = std::max(0.0, now - Window);
    // Appending is valid only while the window starts inside the stored range and the reader has
    // not passed its end; otherwise new blocks would not join the old ones.
    if (EndTime > windowStart && windowStart >= StartTime && EndTime >= ReaderPosition) {
        // Whole seconds that left the window; the audio to read is at most that much.
        const double drop = std::max(0.0, std::floor((now - Window - StartTime) / 1000.0) * 1000.0);
        double add = std::min(std::min(limit, now + Window) - EndTime, drop);
        if (!(add > 0.0))
            return;
        // Since drop is a multiple of 1000, rounding up cannot exceed it, so StartTime never moves
        // past the start of the window.
        add = std::ceil(add / 1000.0) * 1000.0;
        const std::int64_t blocks = std::llround(add / BlockDuration);
        if (Count + blocks >= Capacity) {
            // Capped at Count so that a partly filled store is emptied rather than driven to a
            // negative count.
            const std::int64_t moved = std::min(blocks, Count);
            std::memmove(Peaks, Peaks + moved, std::size_t(Count - moved) * sizeof(float));
            Count -= moved;
            StartTime += add;
            ++BlockMoves;
        }
        Fill(reader, add);
        if (PeakTime < StartTime || PeakTime > EndTime)
            FindHeldPeak();
        return;
    }
    // A jump, or the first call: start again at the whole second before the window.
    windowStart = std::floor(windowStart / 1000.0) * 1000.0;
    // Buffered audio belongs to the old position and has to go before the seek, or it would be
    // stored as the first blocks of the new one.
    reader.SkipBytes(reader.GetUsed());
    reader.Seek(windowStart);
    ReaderPosition = windowStart;
    Count = 0;
    PeakTime = windowStart;
    PeakValue = -1.0f;
    StartTime = EndTime = windowStart;
    Fill(reader, Window * 2.0 + LookAhead);
}

void MirrorRows(std::uint8_t* pixels, std::ptrdiff_t stride, int centreRow, int height, int width) {
    if (pixels == nullptr || width <= 0 || centreRow <= 0)
        return;
    // For height 101 and centre row 51 this is 50, so row 51 goes to row 50 and row 100 to row 1.
    // Rows read lie at or below the centre and rows written above it, so the two never overlap.
    const int n = std::min(height - centreRow, centreRow);
    for (int i = 0; i < n; ++i)
        std::memcpy(pixels + std::ptrdiff_t(centreRow - 1 - i) * stride,
                    pixels + std::ptrdiff_t(centreRow + i) * stride, std::size_t(width) * 4);
}

namespace {

using Pixfmt = pixel::agg_ext::PixfmtBgra32Plain;
using Renderer = agg::renderer_base<Pixfmt>;

// Renders the rasteriser's outline in one colour, anti-aliased or with whole-pixel coverage.
void RenderSolid(agg::rasterizer_scanline_aa<>& ras, Renderer& ren, const agg::rgba8& color,
                 bool antiAliasing) {
    // The binary scanline drops partial coverage, so an edge pixel gets the full colour or none.
    if (antiAliasing) {
        agg::scanline_u8 sl;
        agg::render_scanlines_aa_solid(ras, sl, ren, color);
    } else {
        agg::scanline_bin sl;
        agg::render_scanlines_bin_solid(ras, sl, ren, color);
    }
}

void AddRectangle(agg::rasterizer_scanline_aa<>& ras, double x0, double y0, double x1, double y1) {
    // The rasteriser keeps its cells between shapes; without the reset the previous outline would
    // be painted again in this colour.
    ras.reset();
    ras.move_to_d(x0, y0);
    ras.line_to_d(x1, y0);
    ras.line_to_d(x1, y1);
    ras.line_to_d(x0, y1);
    ras.close_polygon();
}

} // namespace

void AudioLevelHistory::Draw(std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height,
                             bool clear, std::uint32_t background, double now) const {
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        std::int64_t(width) * 4 > std::abs(stride))
        return;
    if (clear) {
        pixel::FillPixels32(pixels, width, height, std::int32_t(stride), background);
    } else {
        for (int y = 0; y < height; ++y)
            std::memset(pixels + std::ptrdiff_t(y) * stride, 0, std::size_t(width) * 4);
    }

    const double cx = width / 2.0;
    const double cy = height / 2.0;
    // Two rows are kept free of the envelope's full height; pictures of one or two rows get 0,
    // which flattens envelope and marker.
    const double room = std::max(height - 2, 0);
    const double t = std::isfinite(now) ? now : 0.0;
    const double bd = BlockDuration;
    // The index of the current time, counted from block 0. An empty store has no usable StartTime,
    // hence the test on Count.
    const double u =
        HasBuffer() && Count > 0 ? std::round(std::max(0.0, (t - StartTime) / bd)) : 0.0;
    const double windowBlocks = std::round(Window / bd);
    const std::int64_t first = std::int64_t(std::max(0.0, u - windowBlocks));
    const std::int64_t last =
        HasBuffer()
            ? std::int64_t(std::min(double(Count), std::max(0.0, std::round(u + Window / bd))))
            : 0;
    // The held peak reaches half the room. Blocks can be somewhat louder than it because of the
    // hold threshold, and the clip box cuts what leaves the picture. Values up to 1 use the scale
    // unchanged, which avoids dividing by zero or by the -1 that means none.
    const double k = PeakValue > 1.0f ? room * 0.5 / PeakValue : room * 0.5;
    // Pixels per block: a width of 200 with 5 ms blocks and a 5000 ms window gives 0.1, so 2000
    // blocks fill the width.
    const double step = Window > 0.0 ? width * bd * 0.5 / Window : 0.0;

    // AGG walks memory upwards from its buffer pointer: hand it the lowest row so that row y of
    // AGG's view is row y of ours for either sign of the stride.
    std::uint8_t* lowest = stride >= 0 ? pixels : pixels + std::ptrdiff_t(height - 1) * stride;
    agg::rendering_buffer buffer(lowest, unsigned(width), unsigned(height), int(stride));
    Pixfmt format(buffer);
    Renderer ren(format);
    agg::rasterizer_scanline_aa<> ras;
    ras.gamma(agg::gamma_linear());
    ras.clip_box(0, 0, width, height);

    if (DrawCentreBand) {
        AddRectangle(ras, 0, cy - BandHalfHeight, width, cy + BandHalfHeight);
        RenderSolid(ras, ren, WordColor(BandColor), AntiAliasing);
    }
    if (first < last && step > 0.0) {
        agg::path_storage path;
        // When less than a window of past audio is stored, first is 0 and the envelope starts
        // right of the left edge.
        double x = cx - (u - double(first)) * step;
        path.move_to(x, cy);
        if (!PerPixelMaximum) {
            for (std::int64_t i = first; i < last; ++i) {
                path.line_to(x, cy + Peaks[i] * k);
                x += step;
            }
            // x is already one step past the last point, so this drops straight down from it to
            // the centre line.
            path.line_to(x - step, cy);
        } else {
            // Columns one pixel apart, each with the largest block that ends in it.
            const double perPixel = 1.0 / step;
            // At 0.1 pixels per block a column takes 10 blocks, so the first ends at first + 10;
            // rounding the running sum keeps fractional widths from drifting.
            double columnEnd = double(first) + perPixel;
            std::int64_t i = first;
            while (i < last) {
                const std::int64_t n = std::min<std::int64_t>(last, std::llround(columnEnd));
                float peak = 0.0f;
                for (; i < n; ++i)
                    peak = std::max(peak, Peaks[i]);
                path.line_to(x, cy + peak * k);
                columnEnd += perPixel;
                x += 1.0;
            }
            path.line_to(x - 1.0, cy);
        }
        ras.reset();
        ras.add_path(path);
        RenderSolid(ras, ren, RendererColor(FillColor), AntiAliasing);
        if (DrawOutline && OutlineWidth > 0.0) {
            // The path is never closed, so the stroke follows the envelope and leaves the centre
            // line bare, while the rasteriser closes the shape itself for the fill.
            agg::conv_stroke<agg::path_storage> outline(path);
            outline.width(OutlineWidth);
            ras.reset();
            ras.add_path(outline);
            RenderSolid(ras, ren, WordColor(OutlineColor), AntiAliasing);
        }
    }
    // The envelope was drawn only below the centre, so this makes the upper half. The marker has
    // to follow it: at height 101 it stops before rows 99 and 100, and mirroring later would wipe
    // it from rows 2 and 1.
    MirrorRows(pixels, stride, int(std::ceil(cy)), height, width);
    if (DrawMarker) {
        AddRectangle(ras, cx - MarkerHalfWidth, 0, cx + MarkerHalfWidth, room);
        RenderSolid(ras, ren, RendererColor(MarkerColor), AntiAliasing);
    }
}

} // namespace qc::levelstrip
