/*
 * Turns the beats of an audio track into key points of a numeric parameter.
 * GenerateRhythmicKeyPoints picks the parameter type and Run does the work: it reads the audio in
 * blocks of up to four seconds, filters them, reduces them with a four-level Haar transform and
 * lets ScanPeaks find the marks. The rule functions then work on one vector of marks sorted by
 * time, mainly by switching their Kept flags, and the kept marks become keys. Their order matters:
 * weak marks go first, then the boundary marks are added, then spacing and smoothing follow.
 * Results and progress go through the context and its host.
 */
#include "ui/keypoints/core/BeatAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "model/objectbase/ModelInterfaces.h"
#include "model/params/KeyTemplates.h"
#include "model/params/KeyValue.h"
#include "platform/ipp/IppSignal.h"

namespace {

// These constants belong together: 44100 samples per second at 2 bytes each make 88200 bytes, and
// 4000 ms make 176400 samples.
constexpr std::int64_t kBytesPerSecond = 88200;
constexpr int kBlockMs = 4000;
constexpr int kBlockSamples = 176400;
constexpr int kFirTaps = 499;

// The four wavelet levels, sized once for a full block.
struct WaveletBuffers {
    std::vector<std::int16_t> low[4], high[4];
    // Each level halves the one before, so the bands hold 88200, 44100, 22050 and 11025 values,
    // each with one spare element. Shorter blocks reuse the same buffers.
    WaveletBuffers() {
        int n = kBlockSamples;
        for (int level = 0; level < 4; ++level) {
            n /= 2;
            low[level].resize(std::size_t(n) + 1);
            high[level].resize(std::size_t(n) + 1);
        }
    }
};

// The block's S samples filtered in place by the band-pass; false when the design failed.
bool FilterBlock(std::int16_t* samples, int count, int lowHz, int highHz) {
    // The cut-off frequencies are passed as fractions of the sampling rate, so 441 Hz becomes
    // 0.01. Samples are written back only after both failure checks, so a false result leaves the
    // block unfiltered and intact.
    std::vector<double> taps64(kFirTaps);
    if (qc::ipp::FIRGenBandpass_64f(lowHz / 44100.0, highHz / 44100.0, taps64.data(), kFirTaps) !=
        qc::ipp::kStsNoErr)
        return false;
    std::vector<float> taps(taps64.begin(), taps64.end()), row(static_cast<std::size_t>(count));
    std::int32_t bytes = 0;
    if (qc::ipp::FIRSRGetBufferSize(count, &bytes) != qc::ipp::kStsNoErr)
        return false;
    std::vector<std::uint8_t> work(static_cast<std::size_t>(bytes));
    qc::ipp::Convert_16s32f(samples, row.data(), count);
    qc::ipp::FIRSR_32f(row.data(), row.data(), count, taps.data(), kFirTaps, work.data());
    qc::ipp::Convert_32f16s(row.data(), samples, count);
    return true;
}

template <class P> double KeyValueAt(const P& p, int index) {
    return double(p.GetPoints()[std::size_t(index)]->m_Value);
}

// Works in stored units and converts to the parameter's own value type. An index equal to the size
// appends; one outside the list is ignored. Later points move up by one, so callers have to keep
// their own index in step.
template <class P> void InsertKeyAt(P& p, int index, double position, double value) {
    auto& points = p.GetPoints();
    if (index < 0 || index > int(points.size()))
        return;
    using Key = typename P::KeyPoint;
    points.insert(points.begin() + index, std::make_unique<Key>(CParameterSplinePoints(0, 3, 0, 0),
                                                                position, ToKeyValue(p, value)));
}

// Status becomes 1 if the reader cannot be opened and 2 if the selected range is empty; both
// return before any key point is touched. After that the old keys are removed first and the new
// ones are inserted at the very end.
template <class P> void Run(BeatAnalysisContext& cx, P& p) {
    IBeatRunHost& host = *cx.Host;
    IAudioReader& reader = *cx.Reader;
    const BeatTimeline& tl = cx.Timeline;
    cx.Stats = {};

    // 1. Preparation.
    const double div = p.GetDivider() > 0 ? p.GetDivider() : 1;
    const double pMin = double(p.GetMinValue()), pMax = double(p.GetMaxValue());
    // Also works when the parameter's minimum is greater than its maximum, a case std::clamp does
    // not allow.
    const auto clampRange = [&](double v) {
        return std::clamp(v, std::min(pMin, pMax), std::max(pMin, pMax));
    };
    const RhythmicRunSettings s = host.ReadSettings();
    const int mode = std::clamp(s.Distribution, 0, 5);
    const double silence = s.Silence * div;
    double amplitude = s.Amplitude * div;
    // In modes 0 and 1 the amplitude becomes an absolute peak level: silence 10 and amplitude 50
    // give 60, capped at the maximum. In the other modes it stays a swing around the silence
    // level.
    if (mode <= 1)
        amplitude = std::min(pMax, silence + amplitude);
    const double peak = amplitude;
    {
        int low = s.LowHz, high = s.HighHz, minT = s.MinTime, maxT = s.MaxTime;
        if (low >= high)
            low = high - 1;
        if (low >= high)
            high = low + 1;
        if (low != s.LowHz || high != s.HighHz)
            host.CorrectFrequency(low, high);
        // The minimum counts in steps of 10 ms and the maximum in steps of 100 ms, hence the
        // factor of 10. A minimum of 20 and a maximum of 2 are both 200 ms, so the pair reported
        // to the host has a maximum of 3.
        if (minT / 10 >= maxT)
            maxT = minT / 10 + 1;
        if (minT >= maxT * 10)
            minT = maxT * 10 - 1;
        if (minT != s.MinTime || maxT != s.MaxTime)
            host.CorrectTimes(minT, maxT);
    }
    const double minMs = s.MinTime * 10.0, maxMs = s.MaxTime * 100.0;
    int lowHz = s.LowHz, highHz = s.HighHz;

    if (!reader.InitReader(0, 1, false, false, 0, true)) {
        cx.Status = 1;
        return;
    }
    const double fps = tl.Fps > 0 ? tl.Fps : 25;
    const int n = tl.OwnerFrames;
    // Length from the first to the last frame: 101 frames at 25 fps give 4000 ms. Key positions
    // are times divided by this value, so it is kept at 1 or more.
    const double e = std::max(1.0, (n - 1) * 1000.0 / fps);
    const int g = tl.RangeStart, f = tl.RangeEnd;
    // A selection that covers every frame is treated as no selection.
    const bool useRange = s.SelectedOnly && g >= 0 && f >= 0 && (g > 0 || f != n - 1);
    if (useRange && g == f) {
        host.ShowMessageId(kMsgWorkAreaNotDefined);
        cx.Status = 2;
        reader.Close();
        return;
    }
    const double l = useRange ? g * 1000.0 / fps : 0, h = useRange ? f * 1000.0 / fps : e;
    host.ClearKeySelection();

    auto& points = p.GetPoints();
    int K = int(points.size());
    double before = clampRange(tl.FirstValue * div), after = clampRange(tl.LastValue * div);
    int m = -1;
    if (useRange && K >= 2) {
        // Finds the first inner key at or after the start of the range. The value K - 1 means that
        // there is none, and the two end points of the curve are left out of the search.
        m = K - 1;
        for (int i = 1; i <= K - 2; ++i)
            if (points[std::size_t(i)]->m_Position >= l / e) {
                m = i;
                break;
            }
        // Removes the inner keys within the range and remembers the values of the neighbours on
        // both sides, which are needed later to close the edges. The last point is not erased even
        // if the range reaches it.
        if (m < K - 1 && points[std::size_t(m)]->m_Position <= h / e) {
            before = KeyValueAt(p, m - 1);
            while (m < int(points.size()) - 1 && points[std::size_t(m)]->m_Position <= h / e)
                points.erase(points.begin() + m);
            after = KeyValueAt(p, m);
        } else if (m < K - 1) {
            after = KeyValueAt(p, 1);
        }
    } else if (!useRange && K > 2) {
        // Without a range all inner keys go and only the two end points remain.
        points.erase(points.begin() + 1, points.end() - 1);
    }

    // Time alignment.
    double o = tl.AudioDurationMs;
    const double s0 = tl.OwnerStartFrames * 1000.0 / fps;
    double t = 0, w = 0, offset = 0, span = 0;
    // With a positive t the audio began before the owner and is read from t onwards. An owner at
    // 1000 ms lasting 4000 ms and audio from 400 to 3400 ms give t = 600 and an overlap of 2400
    // ms. With a negative t the audio begins later, and offset holds how far into the owner that
    // is.
    if (s.OverlappedOnly) {
        const double L = tl.AudioStartMs;
        t = s0 - L;
        if (t >= 0) {
            span = std::min(s0 + e, L + o) - s0;
            o = span;
            w = t;
        } else {
            offset = std::floor(-t);
            span = std::min(o, t + e);
        }
    } else {
        span = o;
        o = std::min(o, e);
    }
    // Moves the reading position to the start of the range. If the audio starts 500 ms after the
    // owner and the range starts at 2000 ms, x is 1500: the reader skips 1500 ms and offset
    // becomes 2000, the start of the range.
    if (useRange) {
        span = h - l;
        if (t < 0) {
            const double x = std::max(0.0, t + l);
            w += x;
            offset += std::floor(x);
        } else {
            w += l;
            offset += std::floor(l);
        }
    }
    if (w > 0)
        reader.Seek(w);
    const std::int64_t total = std::int64_t(std::max(0.0, o + 0.5));
    // A span of 9000 ms gives three blocks. An exact multiple such as 8000 also gives three, and
    // the loop leaves at the last one because nothing remains to be read.
    const std::int64_t blockCount = std::max<std::int64_t>(0, std::llround(span)) / kBlockMs + 1;

    WaveletBuffers wb;
    std::vector<std::int16_t> block(kBlockSamples);
    host.SetProgress(0);
    host.ShowProgress(true);
    host.BeginRun(s);
    host.PumpMessagesUntilEscape();
    int lastProgress = 0;
    // Progress runs from 0 to 1000, and the host is told only when the number changes.
    const auto progress = [&](std::int64_t index, std::int64_t count) {
        const int pos = count > 0 ? int(index * 1000 / count) : 0;
        if (pos != lastProgress)
            host.SetProgress(lastProgress = pos);
    };

    // 2.–5. Reading and detection.
    std::vector<BeatMark> marks;
    std::uint64_t lastCheck = host.TickMs();
    std::int64_t consumed = 0, prevU = kBlockMs;
    double blockStart = 0;
    bool modeSet = false;
    for (std::int64_t bi = 0; bi < blockCount; ++bi) {
        progress(bi, blockCount);
        const std::uint64_t now = host.TickMs();
        // Messages are handled at most about twice a second. Stopping only ends the reading; the
        // marks found so far still go through the rules and become keys.
        if (now - lastCheck > 500) {
            lastCheck = now;
            if (host.PumpMessagesUntilEscape()) {
                cx.Stats.Stopped = true;
                break;
            }
        }
        const std::int64_t U = std::min(prevU, total - consumed);
        prevU = U;
        std::int64_t V = U > 0 ? ReadAudioMs(reader, U, kBytesPerSecond) : 0;
        if (V < 0) {
            cx.Stats.Stopped = true;
            break;
        }
        V = std::min<std::int64_t>(V, std::max<std::int64_t>(U, 0)); // a reader may deliver more
        int S = kBlockSamples;
        // Fewer milliseconds than a full block mean that the audio is ending, so this pass is made
        // the last one. With 1000 ms delivered, 44100 samples are processed.
        if (V != kBlockMs) {
            bi = blockCount; // the last block
            S = int(V * 44100 / 1000);
            if (V == 0)
                break;
        }
        // The copy below must not read past what the reader holds, so the sample count is limited
        // to its buffered bytes.
        S = std::min<int>(S, int(reader.GetUsed() / 2));
        std::memcpy(block.data(), reader.GetCurrentData(), std::size_t(S) * 2);
        // 3. Frequency filter.
        if (lowHz != 0 && S > 0) {
            if (lowHz >= highHz) {
                highHz = lowHz + 1;
                host.CorrectFrequency(lowHz, highHz);
            }
            if (FilterBlock(block.data(), S, lowHz, highHz))
                ++cx.Stats.FilteredBlocks;
        }
        // 4. Wavelet bands.
        const int count = S / 16;
        // Four halvings leave one value for every 16 samples, so fewer than 16 samples give
        // nothing to scan. A full block gives 11025 values of about 0.36 ms each.
        if (count > 0) {
            ++cx.Stats.Blocks;
            const std::int16_t* src = block.data();
            int len = S;
            // Each level transforms the low band of the one before. Only the high band of the
            // fourth level is used afterwards.
            for (int level = 0; level < 4; ++level) {
                qc::ipp::WTHaarFwd_16s(src, len, wb.low[level].data(), wb.high[level].data());
                src = wb.low[level].data();
                len /= 2;
            }
            // Done once, at the first block that has something to analyse, and before any key is
            // inserted.
            if (!modeSet) {
                p.SetChangingMode(2, true);
                modeSet = true;
            }
            std::int16_t* d = wb.high[3].data();
            qc::ipp::Abs_16s_I(d, count);
            qc::ipp::FilterMedian3_16s_I(d, count);
            std::int16_t M = 0;
            qc::ipp::Max_16s(d, count, &M);
            // With a maximum of 1000 and a sensitivity of 40 the threshold is 600. Dividing by it
            // brings values far below it to 0, which ScanPeaks treats as silence. The limit of M -
            // 1 keeps the threshold under the loudest value even at sensitivity 0.
            const int threshold = std::min(M - 1, M * (100 - s.Sensitivity) / 100);
            // A silent block gives −1: no division, as for 0.
            if (threshold >= 1) {
                qc::ipp::DivC_16s_I(std::int16_t(threshold), d, count);
                ++cx.Stats.DividedBlocks;
            }
            const double msPerSample = double(V) / count;
            // Half the minimum distance, counted in values: 200 ms in a full block are 551.25
            // values, so half is 275.
            const int half = int(minMs / msPerSample * 0.5);
            const double limit = std::min(h, offset + o);
            for (BeatMark mk : ScanPeaks(d, count, msPerSample, half)) {
                // ScanPeaks counts from the start of the block, so the offset and the blocks
                // already read are added to get a time within the owner. Marks at or after the end
                // of the range or of the audio are left out.
                mk.Time += offset + blockStart;
                if (mk.Time < limit && marks.size() < kMaxBeatMarks)
                    marks.push_back(mk);
            }
        }
        // Drops the part just analysed, so that the next pass reads on from there and does not get
        // the same data again.
        reader.SkipBytes(std::size_t(V * kBytesPerSecond / 1000));
        consumed += U;
        blockStart += double(U);
        if (marks.size() >= kMaxBeatMarks) {
            cx.Stats.Stopped = true;
            break;
        }
    }
    // Keeps the marks as found, before the rules below change them.
    cx.Stats.Detected = marks;

    if (!marks.empty()) {
        // 6.–7.
        std::int32_t maxE = 1;
        // The maximum starts at 1, so the later divisions by it cannot hit zero.
        for (const BeatMark& mk : marks)
            maxE = std::max(maxE, mk.Energy);
        host.SetProgress(lastProgress = 0);
        host.PumpMessagesUntilEscape();
        // Has to run before the boundary marks are added: their energy is 0, so any positive cut
        // would drop them.
        ApplyDropoutRule(marks, s.MaxDropout, minMs, maxE);
        // 8. Boundary marks.
        double lastT = marks.back().Time;
        // Boundary marks give the time rules a neighbour on each side. With the last beat at 3000
        // ms, a minimum of 200 and a length of 4000, marks are added at 0, 3200 and 4000. As lastT
        // stays at 3000, the time rules pass over the two at the end.
        if (!useRange) {
            if (lastT + minMs < e)
                marks.push_back({lastT + minMs, 0, 1});
            else
                lastT = e;
            marks.insert(marks.begin(), BeatMark{0, 0, 1});
            marks.push_back({e, 0, 1});
        } else {
            marks.insert(marks.begin(), BeatMark{offset, 0, 1});
            marks.push_back({h, 0, 1});
        }
        // 9.–10.
        host.PumpMessagesUntilEscape();
        ApplyTimeRules(marks, minMs, maxMs, lastT);
        host.PumpMessagesUntilEscape();
        ApplySmoothing(marks, s.MaxInterpolation, s.KeepPeaks, maxE);
        // 11. Clean-up and scaling.
        marks.pop_back();
        // The closing mark has served its purpose and is gone by now. A beat exactly on a boundary
        // moves inwards by a tenth of the minimum distance, 20 ms for 200, so that its key does
        // not fall on the boundary.
        if (marks.size() >= 2) {
            if (marks[1].Time == offset)
                marks[1].Time += minMs / 10;
            if (marks.back().Time == h)
                marks.back().Time -= minMs / 10;
        }
        // The scale counts in tenths, so 15 turns an energy of 100 into 150; the product is formed
        // in 64 bits to avoid overflow. Since maxE is not scaled along, values above 10 raise the
        // resulting keys.
        if (s.Scale != 10)
            for (BeatMark& mk : marks)
                if (mk.Kept)
                    mk.Energy = std::int32_t(std::int64_t(s.Scale) * mk.Energy / 10);

        // 12. Key points.
        host.PumpMessagesUntilEscape();
        // New keys go where the old ones of the range were, or right after the first point of the
        // curve.
        int index = useRange && m >= 0 ? m : 1;
        if (int(points.size()) < 1)
            index = 0;
        index = std::min(index, int(points.size()));
        // Modes 3 and 5 begin with a downward swing.
        double sign = (mode == 3 || mode == 5) ? -1 : 1;
        const auto nextKept = [&](std::size_t from) -> std::optional<std::size_t> {
            for (std::size_t j = from; j < marks.size(); ++j)
                if (marks[j].Kept)
                    return j;
            return std::nullopt;
        };
        // Starts at 1 because the first mark is the opening boundary and not a beat.
        for (std::size_t j = 1; j < marks.size(); ++j) {
            const BeatMark& mk = marks[j];
            if (!mk.Kept)
                continue;
            // With silence 10, peak 60, maxE 100 and an energy of 49, mode 0 gives 10 + 50 * 50 /
            // 100 = 35. The added 1 lets the strongest beat go slightly past the peak, which the
            // limits below cut off.
            const double E = double(mk.Energy) + 1;
            double v = 0;
            if (mode == 0)
                v = std::min(peak, silence + E * (peak - silence) / maxE);
            else if (mode == 1)
                v = std::max(pMin, silence - E * (peak - silence) / maxE);
            else {
                v = clampRange(silence + sign * E * amplitude / maxE * 0.5);
                // Modes 4 and 5 change direction at every key. Modes 2 and 3 change it only where
                // the energy of the next two kept marks turns: 10, 50, 20 gives differences of 40
                // and -30, whose product is negative.
                if (mode >= 4)
                    sign = -sign;
                else if (auto q1 = nextKept(j + 1)) {
                    if (auto q2 = nextKept(*q1 + 1)) {
                        const double a = double(marks[*q1].Energy) - mk.Energy;
                        const double b = double(marks[*q2].Energy) - marks[*q1].Energy;
                        if (a * b < 0)
                            sign = -sign;
                    }
                }
            }
            // The marks are sorted by time, so counting the index up keeps the key positions in
            // order.
            InsertKeyAt(p, index++, mk.Time / e, v);
        }
        // Takes a value in the user's units and holds it within the band the mode can produce;
        // from mode 2 on the ends rest at the silence level.
        const auto endValue = [&](double shown) {
            const double v = shown * div;
            if (mode == 0)
                return std::max(silence, std::min(v, peak));
            if (mode == 1)
                return std::max(pMin, std::min(v, peak));
            return silence;
        };
        if (!points.empty()) {
            // An end point is rewritten only if the range touches it: the first needs a start at
            // frame 0, the last an end at the final frame.
            if (g == 0)
                points.front()->m_Value = ToKeyValue(p, endValue(tl.FirstValue));
            if (f == n - 1)
                points.back()->m_Value = ToKeyValue(p, endValue(tl.LastValue));
        }
        // When the audio starts after the owner, a key at that moment holds the silence level
        // until then, so the curve does not drift towards the first beat early.
        if (mode >= 2 && !useRange && offset > 0 && marks.size() > 1 && marks[1].Time > offset)
            InsertKeyAt(p, 1, offset / e, silence);
        // Closes the edges of the range with the values found before, so that the curve outside it
        // is disturbed less. The index goes up after the first insertion because the beat keys
        // have moved by one.
        if (useRange && m > 0) {
            if (offset > 0 && m < int(points.size()) && KeyValueAt(p, m) != before) {
                InsertKeyAt(p, m, l / e, before);
                ++index;
            }
            if (f != n - 1)
                InsertKeyAt(p, index, h / e, after);
        }
    }

    // 13. Finish.
    host.SetProgress(0);
    // Also reached after a stop or when no beat was found, so the reader is closed and the curve
    // recalculated, which the earlier removal of keys makes necessary.
    host.SetPointsCreated();
    reader.Close();
    p.RecalcCurves();
}

} // namespace

// Returns how many milliseconds are buffered, which can be more than requested, or fewer at the
// end of the audio. A failed read or a rate that is not positive gives -1. At 88200 bytes per
// second, 44100 buffered bytes count as 500 ms.
std::int64_t ReadAudioMs(IAudioReader& reader, std::int64_t ms, std::int64_t bytesPerSecond) {
    if (bytesPerSecond <= 0)
        return -1;
    const auto buffered = [&] { return std::int64_t(reader.GetUsed()) * 1000 / bytesPerSecond; };
    while (buffered() < ms) {
        const std::size_t before = reader.GetUsed();
        if (!reader.ReadNextBlock(double(ms - buffered())))
            return -1;
        // A successful read that adds nothing marks the end of the data; without this check the
        // loop would not finish.
        if (reader.GetUsed() == before)
            break;
    }
    return buffered();
}

// Adds up positive values into peaks; a is where a peak starts and Z its energy. A peak closes
// after 100 values at or below zero, counted since its start even if positive ones lie between, or
// after half further positive values, which splits a long sound into several marks.
std::vector<BeatMark> ScanPeaks(const std::int16_t* d, int count, double msPerSample, int half) {
    struct Peak {
        int a;
        std::int64_t z;
    };
    std::vector<Peak> peaks;
    std::int64_t Z = 0, total = 0;
    int a = 0, z = 0, c = 0;
    const auto emit = [&] {
        peaks.push_back({a, Z});
        total += Z;
        Z = 0, z = 0, c = 0;
    };
    for (int i = 0; i < count; ++i) {
        const int v = d[i];
        if (v <= 0) {
            if (++z == 100 && Z != 0)
                emit();
        } else if (Z == 0) {
            a = i, Z = v, z = 0;
        } else {
            Z += v;
            if (++c == half)
                emit();
        }
    }
    if (Z != 0 && a > 0)
        emit();
    // Peaks under one percent of the average energy are dropped: three peaks with 30000 in total
    // average 10000, so the cut is 100. The lower bound of 1 avoids a division by zero when there
    // are no peaks.
    const std::int64_t cut = (total / std::max<std::int64_t>(1, std::int64_t(peaks.size()))) / 100;
    std::vector<BeatMark> marks;
    for (const Peak& pk : peaks)
        if (pk.z >= cut)
            marks.push_back(
                {pk.a * msPerSample, std::int32_t(std::min<std::int64_t>(pk.z, INT32_MAX)), 1});
    return marks;
}

// First drops marks below a percentage of the highest energy: 500 at 20 percent gives a cut of
// 100. For each strong mark it then looks back for a beat about one to two minimum distances
// earlier, and if none is kept there, it brings back the nearest dropped one.
void ApplyDropoutRule(std::vector<BeatMark>& marks, int maxDropout, double minMs,
                      std::int32_t maxE) {
    const std::int64_t dropCut = std::int64_t(maxE) * maxDropout / 100;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].Energy < dropCut) {
            marks[i].Kept = 0;
            continue;
        }
        if (i < 2)
            continue;
        // For a mark at 1000 ms and a minimum of 200 the window runs from 600 to 800.002. The
        // factor just under 1 lets a mark exactly 200 ms earlier count despite rounding.
        const double t = marks[i].Time, lower = std::max(0.0, t - 2 * minMs),
                     limit = std::max(0.0, t - 0.99999 * minMs);
        std::optional<std::size_t> nearest;
        bool found = false;
        // Stops at index 1, so the first mark is not brought back and the unsigned index cannot
        // wrap around.
        for (std::size_t j = i - 1; j >= 1 && marks[j].Time > lower; --j) {
            if (marks[j].Time < limit) {
                if (marks[j].Kept) {
                    found = true;
                    break;
                }
                if (!nearest)
                    nearest = j;
            }
        }
        if (!found && nearest)
            marks[*nearest].Kept = 1;
    }
}

// Walks the sorted marks with two times: W, after which a gap is too long and gets filled, and Y,
// up to which a mark is too close to the last kept one and is dropped. Both move on with each kept
// mark.
void ApplyTimeRules(std::vector<BeatMark>& marks, double minMs, double maxMs, double lastT) {
    if (marks.empty())
        return;
    double W = maxMs, Y = marks[0].Time + minMs;
    for (std::size_t i = 1; i < marks.size(); ++i) {
        // Marks after the last beat are closing boundaries and stay as they are.
        if (marks[i].Time > lastT)
            continue;
        if (marks[i].Time > W) {
            std::size_t pi = 0;
            for (std::size_t j = i; j-- > 0;)
                if (marks[j].Kept) {
                    pi = j;
                    break;
                }
            std::size_t qi = marks.size() - 1;
            for (std::size_t j = i; j < marks.size(); ++j)
                if (marks[j].Kept) {
                    qi = j;
                    break;
                }
            // Copied by value, because the insertions below can move the vector's storage.
            const BeatMark p = marks[pi], q = marks[qi];
            std::optional<std::size_t> first;
            // Fills the gap at steps of maxMs with energies on a straight line. From 0 ms with
            // energy 0 to 3500 ms with energy 70 and a step of 1000, marks appear at 1000, 2000
            // and 3000 with energies 20, 40 and 60. A step of 0 is excluded, since the loop would
            // not end.
            for (int k = 1; maxMs > 0 && p.Time + k * maxMs < q.Time; ++k) {
                const double time = p.Time + k * maxMs;
                const double r = (time - p.Time) / (q.Time - p.Time);
                const BeatMark mk{
                    time, std::int32_t(std::lround(p.Energy + r * (q.Energy - p.Energy))), 1};
                const auto at =
                    std::upper_bound(marks.begin(), marks.end(), time,
                                     [](double v, const BeatMark& b) { return v < b.Time; });
                const std::size_t index = std::size_t(at - marks.begin());
                marks.insert(at, mk);
                if (!first || index < *first)
                    first = index;
            }
            W = q.Time + maxMs;
            // The walk goes on at the first inserted mark, so each inserted one is visited.
            if (first && *first >= 1)
                i = *first;
        }
        // Looked up only now, since an insertion above may have moved the marks and changed i.
        BeatMark& mk = marks[i];
        if (mk.Kept) {
            // The comparison is strict: after a kept mark at 1000 with a minimum of 200, one at
            // exactly 1200 is still dropped.
            if (mk.Time > Y) {
                W = mk.Time + maxMs;
                Y = mk.Time + minMs;
            } else {
                mk.Kept = 0;
            }
        }
    }
}

// Thins out stretches where the energy hardly changes, keeping their first and last mark. With a
// limit of 21, energies 100, 110, 120, 200 lose only the 110, because the step from 120 to 200
// ends the stretch. A threshold below 1 switches this off.
void ApplySmoothing(std::vector<BeatMark>& marks, int threshold, bool keepPeaks,
                    std::int32_t maxE) {
    if (threshold < 1)
        return;
    const std::int64_t limit = std::int64_t(maxE) * threshold / 100 + 1;
    const auto next = [&](std::size_t from) -> std::optional<std::size_t> {
        for (std::size_t j = from; j < marks.size(); ++j)
            if (marks[j].Kept)
                return j;
        return std::nullopt;
    };
    for (auto p = next(0); p;) {
        std::size_t e0 = *p;
        auto e1 = next(e0 + 1);
        auto e2 = e1 ? next(*e1 + 1) : std::nullopt;
        bool moved = false;
        while (e1 && e2) {
            const std::int64_t d1 = std::int64_t(marks[*e1].Energy) - marks[e0].Energy;
            const std::int64_t d2 = std::int64_t(marks[*e2].Energy) - marks[*e1].Energy;
            // With keepPeaks set, differences of opposite sign end the stretch, so a small local
            // high or low survives.
            if (!(std::llabs(d1) < limit && std::llabs(d2) < limit && (!keepPeaks || d1 * d2 >= 0)))
                break;
            moved = true;
            e0 = *e1;
            e1 = e2;
            e2 = next(*e2 + 1);
        }
        if (moved && e1) {
            for (std::size_t j = *p + 1; j < *e1; ++j)
                marks[j].Kept = 0;
            p = next(*e1 + 1);
        } else {
            p = next(*p + 1);
        }
    }
}

// With a missing host, reader or parameter, or with a parameter of another type, nothing happens
// and Status stays 0, so 0 alone does not prove that a run took place.
void GenerateRhythmicKeyPoints(BeatAnalysisContext& context, CBaseParameter* parameter) {
    context.Status = 0;
    if (!context.Host || !context.Reader || !parameter)
        return;
    if (auto* d = dynamic_cast<CParameterComplexDouble*>(parameter))
        Run(context, *d);
    else if (auto* l = dynamic_cast<CParameterComplexLong*>(parameter))
        Run(context, *l);
}
