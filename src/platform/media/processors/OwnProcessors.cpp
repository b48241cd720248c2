// The equalizer (and gate), reverb, wah-wah and median processors.

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/processors/BlockProcessor.h"
#include "platform/media/processors/ColouringProcessors.h"
#include "platform/win/Log.h"

namespace media {

// The equalizer's gate mode appends this text to its aformat stage to build the filter graph.
std::string GateFilters(const IPropertyBag& bag);

namespace {

constexpr double kPi = std::numbers::pi;

// ---- Equalizer: peaking sections (RBJ) in direct form II transposed.
struct Section {
    // The defaults pass the signal through unchanged. Peaking divides the coefficients by a0, so
    // a0 itself is not stored.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The response is dB at f and falls back to 0 dB away from it. dB / 40 makes a the square root
    // of the linear gain, because a enters once above and once below the fraction: 12 dB gives a =
    // 1.995 and a centre gain of a * a = 3.98. A negative dB swaps numerator and denominator, so a
    // cut exactly undoes the boost of the same size. q must be above 0 and f below half the rate.
    static Section Peaking(double f, double q, double dB, double rate) {
        const double a = std::pow(10.0, dB / 40), w = 2 * kPi * f / rate;
        const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha / a;
        return {(1 + alpha * a) / a0, -2 * c / a0, (1 - alpha * a) / a0, -2 * c / a0,
                (1 - alpha / a) / a0};
    }
    double ResponseDb(double f, double rate) const {
        // This is the inverse of z, a delay of one sample, so the b and a terms multiply it
        // directly.
        const std::complex<double> z = std::polar(1.0, -2 * kPi * f / rate);
        const std::complex<double> num = b0 + b1 * z + b2 * z * z;
        const std::complex<double> den = 1.0 + a1 * z + a2 * z * z;
        return 20 * std::log10(std::abs(num) / std::abs(den));
    }
};

// Solves a x = b (n x n, row-major) by elimination with partial pivoting; false when singular.
bool Solve(std::vector<double> a, std::vector<double> b, std::size_t n, std::vector<double>& x) {
    // After the pass for column c, the entries below its diagonal are zero. a and b are the
    // function's own copies, so Design can pass the same matrix at each step.
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c]))
                pivot = r;
        // The pivot is the largest entry left in the column, so when it is this small no row can
        // serve. x is left untouched on failure.
        if (std::fabs(a[pivot * n + c]) < 1e-12)
            return false;
        if (pivot != c) {
            for (std::size_t k = 0; k < n; ++k)
                std::swap(a[c * n + k], a[pivot * n + k]);
            std::swap(b[c], b[pivot]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            const double m = a[r * n + c] / a[c * n + c];
            if (m == 0)
                continue;
            // Columns left of c are already zero in both rows, so the update starts at c.
            for (std::size_t k = c; k < n; ++k)
                a[r * n + k] -= m * a[c * n + k];
            b[r] -= m * b[c];
        }
    }
    x.assign(n, 0.0);
    // Back substitution from the last row up, since x[r] needs the later values. The test comes
    // before the decrement, so the unsigned index runs from n - 1 to 0 and n = 0 does nothing.
    for (std::size_t r = n; r-- > 0;) {
        double s = b[r];
        for (std::size_t k = r + 1; k < n; ++k)
            s -= a[r * n + k] * x[k];
        x[r] = s / a[r * n + r];
    }
    return true;
}

// Reads a byte property as packed 64-bit doubles, low byte first. It returns false for a missing
// property, one that is not bytes, or a length that is not a multiple of 8; an empty byte value
// gives true and an empty array.
bool ReadDoubles(const IPropertyBag& bag, const char* key, std::vector<double>& out) {
    Value v;
    if (FAILED(bag.Get(key, 0, v)) || !v.AsBytes())
        return false;
    const Bytes& bytes = *v.AsBytes();
    if (bytes.size() % 8)
        return false;
    out.resize(bytes.size() / 8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Building the bits by shifts makes the result independent of the machine's byte order;
        // byte 7 moves up by 56 and carries the sign. The memcpy then turns the bits into a double
        // without an aliasing cast.
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= std::uint64_t(bytes[i * 8 + std::size_t(b)]) << (8 * b);
        std::memcpy(&out[i], &bits, 8);
    }
    return true;
}

// Works in one of two modes fixed by Prepare: a filter graph for the gate, or a cascade of peaking
// sections followed by a volume factor. Process reads only what Prepare built for the chosen mode.
class CEqualizerProcessor final : public CBlockProcessor {
    bool Prepare(int rate, int channels) override {
        // Only the value 2 selects the gate; any other value, and a missing one, gives the
        // equalizer.
        m_Gate = Properties()->GetInt(media::keys::FilterType, 0, 1) == 2;
        if (m_Gate)
            return m_Graph.Open("aformat=sample_fmts=fltp|flt," + GateFilters(*Properties()), rate,
                                channels);
        return Design(rate, channels);
    }
    // Turns the curve into sections. Neighbouring peaks overlap, so giving each section its own
    // target gain would overshoot where they add up. Instead it searches for section gains whose
    // summed decibels meet the target at each centre frequency.
    bool Design(int rate, int channels) {
        std::vector<double> f, g, w;
        if (!ReadDoubles(*Properties(), "FrequencyArray", f) ||
            !ReadDoubles(*Properties(), "dbGainArray", g) ||
            !ReadDoubles(*Properties(), "WidthArray", w) || f.size() != g.size() ||
            f.size() != w.size()) {
            // The three arrays run in parallel, one entry per point, so a length mismatch leaves
            // no way to pair them and the design stops here.
            QC_LOG_ERROR("Equalizer: the curve arrays are missing, not whole doubles or of "
                         "different lengths; the stream passes unchanged");
            return false;
        }
        struct Point {
            double f, q, g;
        };
        std::vector<Point> points;
        // An unusable point is dropped without rejecting the rest. The limit of 0.49 * rate keeps
        // centres just under half the rate, 21609 Hz at 44100. Q is the centre over twice the
        // width: 1000 Hz with a width of 250 gives 2. A gain that is not finite counts as 0 dB.
        for (std::size_t i = 0; i < f.size(); ++i)
            if (std::isfinite(f[i]) && std::isfinite(w[i]) && f[i] > 0 && f[i] < 0.49 * rate &&
                w[i] > 0)
                points.push_back({f[i], std::clamp(f[i] / (2.0 * w[i]), 0.3, 30.0),
                                  std::isfinite(g[i]) ? std::clamp(g[i], -24.0, 24.0) : 0.0});
        const std::size_t n = points.size();
        // Decibels to a linear factor: -6 becomes about 0.501.
        m_Gain = std::pow(10.0, Prop("dBVolumeLevel", 0, -20, 20) / 20);
        m_Sections.clear();
        std::vector<double> target(n), gains(n, 0.0), a(n * n);
        // With no points, or 0 dB at each, the search is skipped and no section is made; Process
        // then applies only m_Gain.
        bool flat = true;
        for (std::size_t i = 0; i < n; ++i) {
            target[i] = points[i].g;
            flat = flat && target[i] == 0.0;
        }
        if (!flat) {
            // Entry (i, j) is the decibels that a 1 dB section at point j adds at point i. The
            // diagonal is 1 and the other entries measure the overlap.
            for (std::size_t j = 0; j < n; ++j) {
                const Section unit = Section::Peaking(points[j].f, points[j].q, 1.0, rate);
                for (std::size_t i = 0; i < n; ++i)
                    a[i * n + j] = unit.ResponseDb(points[i].f, rate);
            }
            // Newton steps on the (nearly linear) decibel responses.
            for (int step = 0; step < 4; ++step) {
                // The error comes from the sections' real responses at the current gains, while
                // the matrix keeps its 1 dB slopes. Repeating the step takes up the small bend
                // between the two.
                std::vector<double> error(n);
                for (std::size_t i = 0; i < n; ++i) {
                    double r = 0;
                    for (std::size_t j = 0; j < n; ++j)
                        if (gains[j] != 0)
                            r += Section::Peaking(points[j].f, points[j].q, gains[j], rate)
                                     .ResponseDb(points[i].f, rate);
                    error[i] = target[i] - r;
                }
                std::vector<double> delta;
                // Two points at one frequency give equal rows and a singular matrix. As a does not
                // change between steps, that shows at the first step, with the gains still 0.
                if (!Solve(a, error, n, delta))
                    break;
                // The bound stops strongly overlapping points from driving neighbouring gains to
                // huge opposite values.
                for (std::size_t j = 0; j < n; ++j)
                    gains[j] = std::clamp(gains[j] + delta[j], -60.0, 60.0);
            }
            for (std::size_t j = 0; j < n; ++j)
                if (std::fabs(gains[j]) > 1e-9)
                    m_Sections.push_back(
                        Section::Peaking(points[j].f, points[j].q, gains[j], rate));
        }
        // Two delay values per section and channel, indexed (s * channels + c) * 2 in Process.
        // Filling with zeros starts the filters at rest.
        m_State.assign(m_Sections.size() * std::size_t(channels) * 2, 0.0);
        return true;
    }
    void Process(const std::int16_t* in, std::size_t frames, double* wet) override {
        if (m_Gate) {
            m_Graph.Run(in, frames, m_Out);
            // Copies the whole of m_Out, so wet must have room for as many values as Run delivers.
            std::copy(m_Out.begin(), m_Out.end(), wet);
            return;
        }
        const std::size_t ch = std::size_t(Channels());
        for (std::size_t fr = 0; fr < frames; ++fr)
            for (std::size_t c = 0; c < ch; ++c) {
                double x = in[fr * ch + c];
                for (std::size_t s = 0; s < m_Sections.size(); ++s) {
                    const Section& q = m_Sections[s];
                    // Each channel has its own memory in each section; sharing it would mix the
                    // channels.
                    double* z = &m_State[(s * ch + c) * 2];
                    const double y = q.b0 * x + z[0];
                    // z[0] takes the old z[1], so it must be updated before z[1] is overwritten.
                    z[0] = q.b1 * x - q.a1 * y + z[1];
                    z[1] = q.b2 * x - q.a2 * y;
                    x = y;
                }
                wet[fr * ch + c] = x * m_Gain;
            }
    }
    bool m_Gate = false;
    CFilterGraph m_Graph;
    std::vector<double> m_Out;
    std::vector<Section> m_Sections;
    std::vector<double> m_State;
    double m_Gain = 1.0;
};

// ---- Reverb: damped feedback combs.
class CReverbProcessor final : public CBlockProcessor {
    // Builds a row of combs per channel, stored channel by channel, so comb k of channel c is at c
    // * m_Taps + k.
    bool Prepare(int rate, int channels) override {
        const double delay = Prop("DelayTime", 25, 1, kMaxReverbDelayMs);
        const int taps = int(Prop("nTapDelay", 10, 1, 10));
        // The cap holds the loop gain below 1, so the echoes die away even when 100 percent is
        // asked for.
        m_Feedback = std::min(Prop("FeedBackGain", 8, 0, 100) / 100, 0.97);
        // Two percentages multiply: the default 40 and 40 give 0.16.
        m_Level = Prop("ReverbrationGain", 40, 0, 100) / 100 * Prop("MixDepth", 40, 0, 100) / 100;
        const double cutoff = Prop("ReverbrationFrequency", 11025, 10, 0.49 * rate);
        // Coefficient of the one-pole low pass in the feedback path. A cutoff of 11025 at 44100
        // gives 1 - exp(-pi / 2), about 0.79; a lower cutoff gives a smaller value and duller
        // echoes.
        m_Damp = 1 - std::exp(-2 * kPi * cutoff / rate);
        m_Combs.clear();
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < taps; ++k) {
                Comb comb;
                // Each further comb is 13 percent of the base delay longer, which spreads the
                // echoes out. With 25 ms at 44100, comb 0 has 1102 samples and comb 9, at 54.25
                // ms, has 2392. The minimum of 1 keeps the line from being empty, which the modulo
                // in Process relies on.
                comb.line.assign(std::size_t(std::max(1.0, delay * (1 + 0.13 * k) * rate / 1000)),
                                 0.0);
                m_Combs.push_back(std::move(comb));
            }
        m_Taps = std::size_t(taps);
        return true;
    }
    void Process(const std::int16_t* in, std::size_t frames, double* wet) override {
        const std::size_t ch = std::size_t(Channels());
        for (std::size_t fr = 0; fr < frames; ++fr)
            for (std::size_t c = 0; c < ch; ++c) {
                const double x = in[fr * ch + c];
                double sum = 0;
                for (std::size_t k = 0; k < m_Taps; ++k) {
                    Comb& comb = m_Combs[c * m_Taps + k];
                    // The slot holds what was written line.size() frames ago, so it must be read
                    // before the new value replaces it.
                    const double delayed = comb.line[comb.at];
                    comb.low += m_Damp * (delayed - comb.low);
                    // The filtered echo goes back into the line, so each round trip loses more
                    // treble, while the output takes the unfiltered delayed value.
                    comb.line[comb.at] = x + m_Feedback * comb.low;
                    comb.at = (comb.at + 1) % comb.line.size();
                    sum += delayed;
                }
                // Wet includes the direct sample. Dividing by the root of the comb count keeps the
                // level about even as combs are added; with the defaults the first echo of one
                // comb is 0.16 * 2 / sqrt(10), about 0.1 of the input.
                wet[fr * ch + c] = x + m_Level * sum / std::sqrt(double(m_Taps)) * 2;
            }
    }
    // One ring buffer: at marks the oldest slot, the next to be read and overwritten, and low is
    // the memory of the feedback low pass.
    struct Comb {
        std::vector<double> line;
        std::size_t at = 0;
        double low = 0;
    };
    std::vector<Comb> m_Combs;
    std::size_t m_Taps = 1;
    double m_Feedback = 0, m_Level = 0, m_Damp = 1;
};

// ---- Wah-wah: a swept state-variable band pass.
class CWahWahProcessor final : public CBlockProcessor {
    bool Prepare(int, int channels) override {
        // The property counts tenths of a hertz, so the default 10 is one sweep per second.
        m_Lfo = Prop("LFOFrequency", 10, 0, 400) / 10;
        m_Phase = Prop("LFOStartPhase", 0, 0, 359) * kPi / 180;
        m_Depth = Prop("Depth", 59, 0, 100) / 100;
        m_Offset = Prop("WahFreqOffset", 26, 0, 100) / 100;
        // More resonance means less damping and a narrower peak: 7 gives 0.937, 100 gives 0.1. The
        // floor keeps the damping above zero, where the filter would ring without end.
        m_Damping = std::max(0.1, 1 - Prop("Resonance", 7, 1, 100) / 100 * 0.9);
        m_Clip = Properties()->GetBool(media::keys::ClippingData, 0, false);
        m_State.assign(std::size_t(channels) * 2, 0.0);
        m_Frame = 0;
        return true;
    }
    void Process(const std::int16_t* in, std::size_t frames, double* wet) override {
        const std::size_t ch = std::size_t(Channels());
        // m_Frame runs on across blocks, so the sweep does not jump at a block edge.
        for (std::size_t fr = 0; fr < frames; ++fr, ++m_Frame) {
            const double t = double(m_Frame) / Rate();
            // The sine is moved to 0..1 before scaling, so the sweep runs upward from the offset.
            // The defaults give 0.26 to 0.85, or about 546 to 2124 Hz after the next step.
            const double sweep = std::clamp(
                m_Offset + m_Depth * (1 + std::sin(2 * kPi * m_Lfo * t + m_Phase)) / 2, 0.0, 1.0);
            // The sweep covers 300 to 3000 Hz, a decade on a logarithmic scale. The cap at a fifth
            // of the rate, 1600 Hz at 8000, holds f to about 1.18, since this filter form goes
            // unstable as f grows.
            const double fc = std::min(300.0 * std::pow(10.0, sweep), 0.2 * Rate());
            const double f = 2 * std::sin(kPi * fc / Rate());
            for (std::size_t c = 0; c < ch; ++c) {
                double& low = m_State[c * 2];
                double& band = m_State[c * 2 + 1];
                const double x = in[fr * ch + c];
                // The order matters: low uses the previous band, high the new low, and band the
                // new high.
                low += f * band;
                const double high = x - low - m_Damping * band;
                band += f * high;
                // The band output peaks at about 1 / damping, so multiplying by the damping evens
                // out the peak level across resonance settings, leaving a gain of about 2 at the
                // centre.
                double y = band * m_Damping * 2;
                // Only the output is limited; the filter's own memory keeps the full values.
                if (m_Clip)
                    y = std::clamp(y, -32768.0, 32767.0);
                wet[fr * ch + c] = y;
            }
        }
    }
    double m_Lfo = 1, m_Phase = 0, m_Depth = 0.59, m_Offset = 0.26, m_Damping = 0.9;
    bool m_Clip = false;
    std::vector<double> m_State;
    std::size_t m_Frame = 0;
};

// ---- Median over short-time spectra.
std::mutex& PlanLock() {
    // FFTW's planner works on global state and may not run in two threads at once, so the
    // processors share this one lock. Running a finished plan does not need it.
    static std::mutex lock;
    return lock;
}

// Gives the window at sample i of n, with x going from 0 at the first sample to 1 at the last. n
// must be above 1; Prepare gives at least 16. An unlisted type falls through to Hann.
double WindowValue(int type, double i, double n) {
    const double x = i / (n - 1), c = 2 * kPi * x;
    switch (type) {
    case 0:
        return 1;
    case 2:
        return 0.54 - 0.46 * std::cos(c);
    case 3:
        return 0.42 - 0.5 * std::cos(c) + 0.08 * std::cos(2 * c);
    case 4:
        return 1 - std::fabs(2 * x - 1);
    case 6:
        return 1 - (2 * x - 1) * (2 * x - 1);
    case 7:
        return 0.21557895 - 0.41663158 * std::cos(c) + 0.277263158 * std::cos(2 * c) -
               0.083578947 * std::cos(3 * c) + 0.006947368 * std::cos(4 * c);
    case 8:
    case 16:
        return 0.35875 - 0.48829 * std::cos(c) + 0.14128 * std::cos(2 * c) -
               0.01168 * std::cos(3 * c);
    case 9:
        return 0.3635819 - 0.4891775 * std::cos(c) + 0.1365995 * std::cos(2 * c) -
               0.0106411 * std::cos(3 * c);
    case 10:
        return std::sin(kPi * x);
    case 11:
        return 0.355768 - 0.487396 * std::cos(c) + 0.144232 * std::cos(2 * c) -
               0.012604 * std::cos(3 * c);
    case 12:
        return 0.62 - 0.48 * std::fabs(x - 0.5) - 0.38 * std::cos(c);
    case 13: {
        const double a = 2 * x - 1;
        // The centre would be 0 / 0, so its limit of 1 is returned directly.
        return a == 0 ? 1 : std::sin(kPi * a) / (kPi * a);
    }
    case 14:
        return std::exp(-0.5 * std::pow((2 * x - 1) / 0.4, 2));
    case 15: {
        const double r = 0.5;
        // Cosine tapers over the first and last quarter with a flat middle: x = 0 gives 0, x =
        // 0.25 reaches 1.
        if (x < r / 2)
            return 0.5 * (1 + std::cos(2 * kPi / r * (x - r / 2)));
        if (x > 1 - r / 2)
            return 0.5 * (1 + std::cos(2 * kPi / r * (x - 1 + r / 2)));
        return 1;
    }
    case 17:
        return 1 / (1 + std::pow(3 * (2 * x - 1), 2));
    case 18: {
        const double a = std::fabs(2 * x - 1);
        // The two cubic pieces meet at a = 0.5, where both give 0.25.
        return a <= 0.5 ? 1 - 6 * a * a * (1 - a) : 2 * std::pow(1 - a, 3);
    }
    default:
        return 0.5 - 0.5 * std::cos(c); // Hann
    }
}

// Cuts the stream into overlapping windowed frames, replaces each chosen bin's magnitude by the
// median of its neighbours, and adds the transformed frames back together. The frames lie on a
// grid counted from m_Position, and m_History supplies the samples before the block.
class CMedianProcessor final : public CBlockProcessor {
public:
    ~CMedianProcessor() override { Free(); }

private:
    // Can run repeatedly, because the pointers are cleared and fftwf_free accepts null. Destroying
    // a plan also touches the planner's state, hence the lock.
    void Free() {
        std::lock_guard lock(PlanLock());
        if (m_Forward)
            fftwf_destroy_plan(m_Forward);
        if (m_Backward)
            fftwf_destroy_plan(m_Backward);
        m_Forward = m_Backward = nullptr;
        fftwf_free(m_Time);
        fftwf_free(m_Spectrum);
        m_Time = nullptr;
        m_Spectrum = nullptr;
    }
    bool Prepare(int, int channels) override {
        // Drops the plans and buffers of the previous size. Free takes PlanLock itself, so it must
        // not be called inside the locked block below.
        Free();
        const int asked = Properties()->GetInt(media::keys::FFTBlockSize, 0, 2048);
        // Finds the largest power of two not above the request, within 16 to 131072: 3000 becomes
        // 2048 and 5 becomes 16.
        int n = 16;
        while (n * 2 <= std::min(asked, 131072))
            n *= 2;
        if (n != asked)
            QC_LOG_ERROR("Median filter: block size %d taken as %d", asked, n);
        m_N = std::size_t(n);
        const int mode = Properties()->GetInt(media::keys::OverlapMode, 0, 1);
        const double overlap = mode == 2   ? Prop("OverlapSize", 0.5, 0, 0.9375)
                               : mode == 0 ? 0
                                           : 0.5;
        // Half overlap of 2048 gives a hop of 1024. The floor of n / 16 equals the largest overlap
        // allowed, 0.9375, and keeps the hop above zero so that the loop in Process advances.
        m_Hop =
            std::max<std::size_t>(m_N / 16, std::size_t(std::lround(double(n) * (1 - overlap))));
        m_Mask = std::size_t(std::clamp(Properties()->GetInt(media::keys::MaskSize, 0, 2), 1, 20));
        const int bins = n / 2 + 1;
        // Start and end form a half-open range of bins. The default covers all n / 2 + 1 of them,
        // 1025 for 2048; when start is not below end, no bin is changed.
        m_Start =
            std::size_t(std::clamp(Properties()->GetInt(media::keys::StartBin, 0, 0), 0, bins));
        m_End =
            std::size_t(std::clamp(Properties()->GetInt(media::keys::EndBin, 0, bins), 0, bins));
        m_Window.resize(m_N);
        const int type = Properties()->GetInt(media::keys::WindowType, 0, 1);
        for (std::size_t i = 0; i < m_N; ++i)
            m_Window[i] = WindowValue(type, double(i), double(n));
        {
            std::lock_guard lock(PlanLock());
            m_Time = fftwf_alloc_real(m_N);
            m_Spectrum = fftwf_alloc_complex(m_N / 2 + 1);
            // A plan is tied to the buffers it was made with, so Process has to fill and read
            // exactly these two.
            m_Forward = fftwf_plan_dft_r2c_1d(n, m_Time, m_Spectrum, FFTW_ESTIMATE);
            m_Backward = fftwf_plan_dft_c2r_1d(n, m_Spectrum, m_Time, FFTW_ESTIMATE);
        }
        m_History.assign(m_N * std::size_t(channels), 0.0);
        m_Position = 0;
        return m_Forward && m_Backward;
    }
    void Process(const std::int16_t* in, std::size_t frames, double* wet) override {
        const std::size_t ch = std::size_t(Channels()), n = m_N;
        // Per channel: [history n][block][n zeros]; sample 0 of the block is global m_Position.
        const std::size_t length = n + frames + n;
        std::vector<double> signal(length), acc(frames), norm(frames);
        std::vector<float> magnitudes(n / 2 + 1), around;
        for (std::size_t c = 0; c < ch; ++c) {
            std::fill(signal.begin(), signal.end(), 0.0);
            for (std::size_t i = 0; i < n; ++i)
                signal[i] = m_History[c * n + i];
            for (std::size_t f = 0; f < frames; ++f)
                signal[n + f] = in[f * ch + c];
            std::fill(acc.begin(), acc.end(), 0.0);
            std::fill(norm.begin(), norm.end(), 0.0);
            // Frames on the global grid of the hop that touch the block.
            const std::int64_t first = std::int64_t(m_Position) - std::int64_t(n) + 1;
            // Rounds up to the grid. With n = 2048, a hop of 1024 and position 4410, first is 2363
            // and p becomes 3072. Frames do not start before sample 0.
            std::int64_t p = first <= 0 ? 0
                                        : (first + std::int64_t(m_Hop) - 1) / std::int64_t(m_Hop) *
                                              std::int64_t(m_Hop);
            for (; p < std::int64_t(m_Position + frames); p += std::int64_t(m_Hop)) {
                // The frame's index in signal; 3072 in that example gives 710. The loop bounds
                // keep it between 1 and n + frames - 1, so offset + i stays inside signal.
                const std::int64_t offset = p - std::int64_t(m_Position) + std::int64_t(n);
                for (std::size_t i = 0; i < n; ++i)
                    m_Time[i] = float(signal[std::size_t(offset) + i] * m_Window[i]);
                fftwf_execute(m_Forward);
                for (std::size_t k = 0; k <= n / 2; ++k)
                    magnitudes[k] = std::hypot(m_Spectrum[k][0], m_Spectrum[k][1]);
                for (std::size_t k = m_Start; k < m_End; ++k) {
                    // The comparison avoids an unsigned underflow near the start. A mask of 2
                    // spans five bins, cut to three at either end of the range.
                    const std::size_t lo = k >= m_Start + m_Mask ? k - m_Mask : m_Start;
                    const std::size_t hi = std::min(m_End, k + m_Mask + 1);
                    around.assign(magnitudes.begin() + std::ptrdiff_t(lo),
                                  magnitudes.begin() + std::ptrdiff_t(hi));
                    // Works on a copy, since nth_element reorders it and magnitudes must stay in
                    // bin order. An even count yields the upper of the two middle values.
                    std::nth_element(around.begin(),
                                     around.begin() + std::ptrdiff_t(around.size() / 2),
                                     around.end());
                    const float median = around[around.size() / 2];
                    // Scaling both parts by one factor changes the magnitude to the median and
                    // keeps the phase. A bin of zero has no phase to keep and stays zero.
                    const float scale = magnitudes[k] > 0 ? median / magnitudes[k] : 0.0f;
                    m_Spectrum[k][0] *= scale;
                    m_Spectrum[k][1] *= scale;
                }
                fftwf_execute(m_Backward);
                for (std::size_t i = 0; i < n; ++i) {
                    // Samples outside this block are skipped; frames that straddle an edge are
                    // worked out again for the neighbouring block.
                    const std::int64_t at = offset + std::int64_t(i) - std::int64_t(n);
                    if (at < 0 || at >= std::int64_t(frames))
                        continue;
                    // FFTW's inverse is not scaled, so the sum is divided by n. The window is
                    // applied a second time, and norm gathers its squares so that the division
                    // below restores the level.
                    acc[std::size_t(at)] += double(m_Time[i]) / double(n) * m_Window[i];
                    norm[std::size_t(at)] += m_Window[i] * m_Window[i];
                }
            }
            // Where the windows add up to almost nothing, as at the very first sample under Hann,
            // dividing would blow up noise, so the dry sample is used.
            for (std::size_t f = 0; f < frames; ++f)
                wet[f * ch + c] = norm[f] > 1e-3 ? acc[f] / norm[f] : in[f * ch + c];
            // The last n samples seen become the history.
            for (std::size_t i = 0; i < n; ++i)
                m_History[c * n + i] = signal[frames + i];
        }
        // Moves on only after the last channel, since the channels share one frame grid.
        m_Position += frames;
    }
    std::size_t m_N = 2048, m_Hop = 1024, m_Mask = 2, m_Start = 0, m_End = 0, m_Position = 0;
    std::vector<double> m_Window, m_History;
    float* m_Time = nullptr;
    fftwf_complex* m_Spectrum = nullptr;
    fftwf_plan m_Forward = nullptr, m_Backward = nullptr;
};

} // namespace

Ref<Object> CreateEqualizerProcessor() {
    return Ref<Object>(MakeRef<CEqualizerProcessor>().Get());
}
Ref<Object> CreateReverbProcessor() {
    return Ref<Object>(MakeRef<CReverbProcessor>().Get());
}
Ref<Object> CreateWahWahProcessor() {
    return Ref<Object>(MakeRef<CWahWahProcessor>().Get());
}
Ref<Object> CreateMedianProcessor() {
    return Ref<Object>(MakeRef<CMedianProcessor>().Get());
}

} // namespace media
