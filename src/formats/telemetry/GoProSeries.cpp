/*
 * Reads one sensor's values out of a GPMF recording as a time series. ParseGoProSeries makes a
 * single pass over the elements, storing sample indexes as times and counting GPS and motion
 * samples separately. After the pass the indexes are scaled to milliseconds by settings.coeffs,
 * the time of one GPS sample, and motion values get their axes, low-pass filter and degrees. The
 * filter's coefficients are worked out first and then applied to one axis at a time. A separate,
 * shorter walk answers whether a recording has orientation data.
 */
#include "formats/telemetry/GoProSeries.h"

#include <cmath>
#include <complex>

#include "formats/telemetry/GpmfWalk.h"

namespace qc::formats {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// wn is the cut-off as a fraction of the Nyquist frequency and must lie strictly between 0 and 1:
// the tangent below grows without bound towards 1, and at 0 the gain is zero.
ButterworthFilter ButterworthFilter::Design(double wn) {
    constexpr int n = 4;
    using C = std::complex<double>;
    // Analogue prototype poles on the left half of the unit circle, moved to the pre-warped
    // cut-off and through the bilinear transform (sampling rate 2, so Nyquist is 1).
    const double warped = 4.0 * std::tan(kPi * wn / 2.0);
    std::array<C, n> poles;
    C gainDen = 1.0;
    for (int k = 0; k < n; ++k) {
        // m takes -3, -1, 1 and 3, placing the poles 22.5 and 67.5 degrees either side of the
        // negative real axis. They form conjugate pairs, so their product in gainDen is real apart
        // from rounding.
        const double m = -n + 1 + 2 * k;
        const C analogue = -std::exp(C(0, kPi * m / (2.0 * n))) * warped;
        poles[std::size_t(k)] = (4.0 + analogue) / (4.0 - analogue);
        gainDen *= 4.0 - analogue;
    }
    // Makes a constant input pass unchanged: the b values add up to 16 times gain, and so do the a
    // values.
    const double gain = std::pow(warped, n) / gainDen.real();
    ButterworthFilter f;
    const double binomial[5] = {1, 4, 6, 4, 1};
    for (int i = 0; i < 5; ++i)
        f.b[std::size_t(i)] = gain * binomial[i];
    // a = the polynomial with the digital poles as roots.
    std::array<C, 5> poly{1.0, 0.0, 0.0, 0.0, 0.0};
    // Each pass multiplies the polynomial by (1 - pole * z^-1). i runs downwards so that poly[i -
    // 1] still holds its value from before the pass.
    for (int k = 0; k < n; ++k)
        for (int i = k + 1; i > 0; --i)
            poly[std::size_t(i)] -= poles[std::size_t(k)] * poly[std::size_t(i - 1)];
    // Conjugate poles cancel the imaginary parts, so only rounding is dropped. a[0] comes out as
    // 1, which is why FilterInPlace does not divide by it.
    for (int i = 0; i < 5; ++i)
        f.a[std::size_t(i)] = poly[std::size_t(i)].real();
    return f;
}

void FilterInPlace(const ButterworthFilter& f, std::array<double, 4>& z,
                   std::vector<double>& values) {
    for (double& x : values) {
        const double y = f.b[0] * x + z[0];
        // Each slot takes the next slot's value from the previous sample, so these updates must
        // keep their order. x is overwritten last because all of them need the input.
        z[0] = f.b[1] * x + z[1] - f.a[1] * y;
        z[1] = f.b[2] * x + z[2] - f.a[2] * y;
        z[2] = f.b[3] * x + z[3] - f.a[3] * y;
        z[3] = f.b[4] * x - f.a[4] * y;
        x = y;
    }
}

// Returns false only when the walk cannot start, and then series and result are untouched. A
// recording without the wanted sensor still gives true.
bool ParseGoProSeries(const std::uint8_t* bytes, std::size_t length,
                      const GoProSeriesSettings& settings, TelemetrySeries& series,
                      GoProSeriesResult& result) {
    CGpmfWalk walk;
    if (!walk.Init(bytes, length))
        return false;
    series.Reset(true);
    result = {};
    const int mode = settings.sensorMode;
    // The last fix read, carried over to the GPS5 blocks that follow; -1 means unknown.
    int fix = -1;
    std::uint64_t gpsCount = 0, sensorCount = 0;
    std::vector<double> values;
    while (walk.Next()) {
        const std::uint32_t key = walk.Key();
        const std::uint32_t n = walk.Samples();
        if (key == GpmfKey("GPSF")) {
            fix =
                n && walk.ScaledValues(0, 1, values) && !values.empty() ? GpmfWhole(values[0]) : -1;
        } else if (key == GpmfKey("GPS5") || key == GpmfKey("GPS9")) {
            const bool gps9 = key == GpmfKey("GPS9");
            const std::uint32_t per = walk.ValuesPerSample();
            // GPS9 needs nine values per sample because its fix is read from the ninth.
            if (mode < kSensorGyroscope && per >= (gps9 ? 9u : 5u) &&
                walk.ScaledValues(0, n, values))
                for (std::uint32_t s = 0; s < n; ++s) {
                    const double* v = values.data() + std::size_t(s) * per;
                    if (gps9)
                        fix = GpmfWhole(v[8]);
                    // With only3dFix set, an unknown fix is dropped like 0 and 1, and a 2-D fix
                    // stays only if addBad is set.
                    if (settings.only3dFix && fix < 3 && !(fix == 2 && settings.addBad))
                        continue;
                    // Speed is the fourth value (2-D) below a 3-D fix and the fifth (3-D) with
                    // one.
                    const double value = mode == kSensorAltitude ? v[2] : fix < 3 ? v[3] : v[4];
                    series.AddValue(double(gpsCount + s), value, std::uint8_t(fix));
                }
            // Counted in every mode and for dropped samples too, since indexes give the place in
            // the recording and the motion time step needs the total.
            gpsCount += n;
        } else if (key == GpmfKey("ACCL") || key == GpmfKey("GYRO")) {
            const bool wanted = key == GpmfKey("ACCL") ? (mode == kSensorAccelerometer ||
                                                          mode == kSensorAccelerationMagnitude)
                                                       : mode == kSensorGyroscope;
            if (!wanted)
                continue;
            // The count moves on before the block is checked, so an unreadable block leaves a gap
            // instead of pulling later samples forward.
            const std::uint64_t h = sensorCount;
            sensorCount += n;
            if (walk.ValuesPerSample() < 3 || !walk.ScaledValues(0, n, values))
                continue;
            const std::size_t per = walk.ValuesPerSample();
            for (std::uint32_t j = 0; j < n; ++j) {
                const double* v = values.data() + std::size_t(j) * per;
                if (mode == kSensorAccelerationMagnitude)
                    series.AddValue(double(h + j),
                                    std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 3);
                else
                    series.AddTriple(double(h + j), v[0], v[1], v[2]);
            }
        } else if (key == GpmfKey("CORI")) {
            result.hasOrientation = true;
            if (mode != kSensorOrientation)
                continue;
            const std::uint64_t h = sensorCount;
            sensorCount += n;
            if (walk.ValuesPerSample() < 4 || !walk.ScaledValues(0, n, values))
                continue;
            const std::size_t per = walk.ValuesPerSample();
            for (std::uint32_t j = 0; j < n; ++j) {
                const double* q = values.data() + std::size_t(j) * per;
                const double w = q[0], x = q[1], y = q[2], z = q[3];
                const double t = x * y + z * w;
                double heading, attitude, bank;
                // Near t = 0.5 the camera points straight up or down, where heading and bank turn
                // about the same axis, so bank is set to 0. The limits also keep the asin argument
                // within 0.9998 either way.
                if (t > 0.4999) {
                    heading = 2 * std::atan2(x, w);
                    attitude = kPi / 2;
                    bank = 0;
                } else if (t < -0.4999) {
                    heading = -2 * std::atan2(x, w);
                    attitude = -kPi / 2;
                    bank = 0;
                } else {
                    heading = std::atan2(2 * y * w - 2 * x * z, 1 - 2 * y * y - 2 * z * z);
                    attitude = std::asin(2 * t);
                    bank = std::atan2(2 * x * w - 2 * y * z, 1 - 2 * x * x - 2 * z * z);
                }
                series.AddTriple(double(h + j), bank, attitude, heading);
            }
        }
    }
    result.deviceName = walk.DeviceName();
    result.sampleCount = std::uint32_t(series.times.size());
    // Without a positive coeffs the times stay sample indexes and the values stay as read.
    if (!settings.coeffs || !(*settings.coeffs > 0))
        return true;
    const double coeffs = *settings.coeffs;
    if (mode <= kSensorAltitude) {
        for (double& t : series.times)
            t *= coeffs;
        return true;
    }
    // Spreads the GPS duration evenly over the motion samples: 5 GPS samples of 600 ms and 30
    // motion samples give a step of 100 ms.
    const double step = sensorCount ? coeffs * double(gpsCount) / double(sensorCount) : 0.0;
    for (double& t : series.times)
        t *= step;
    if (mode == kSensorGyroscope || mode == kSensorAccelerometer) {
        // The axes of the camera models.
        const std::string& name = result.deviceName;
        for (std::size_t i = 0; i + 2 < series.values.size(); i += 3) {
            // Copied first because the branches write the axes back in another order. In the last
            // one (1, 2, 3) becomes (-2, -1, 3).
            const double x = series.values[i], y = series.values[i + 1], z = series.values[i + 2];
            if (std::string("Hero5").find(name) != std::string::npos)
                series.values[i] = y, series.values[i + 1] = -z, series.values[i + 2] = x;
            else if (std::string("Fusion").find(name) != std::string::npos)
                series.values[i] = y, series.values[i + 1] = x, series.values[i + 2] = z;
            else
                series.values[i] = -y, series.values[i + 1] = -x, series.values[i + 2] = z;
        }
    }
    // Magnitudes are single values, so the steps below, which work on triples, must not see them.
    if (mode == kSensorAccelerationMagnitude)
        return true;
    if (settings.filterFlags & 1) {
        // A cut-off of 20 gives 0.2; anything from 100 up falls outside Design's range and leaves
        // the values unfiltered.
        const double wn = settings.filterCutoff / 200.0 * 2.0;
        if (wn > 0 && wn < 1) {
            const ButterworthFilter filter = ButterworthFilter::Design(wn);
            std::array<double, 4> state{};
            std::vector<double> component;
            for (std::size_t c = 0; c < 3; ++c) {
                component.clear();
                for (std::size_t i = c; i < series.values.size(); i += 3)
                    component.push_back(series.values[i]);
                FilterInPlace(filter, state, component);
                for (std::size_t i = c, k = 0; i < series.values.size(); i += 3, ++k)
                    series.values[i] = component[k];
            }
        }
    }
    // Both are in radians up to here; accelerometer values keep their unit.
    if (mode == kSensorGyroscope || mode == kSensorOrientation)
        for (double& v : series.values)
            v *= 180.0 / kPi;
    return true;
}

// Stops at the first CORI element. False can also mean that the bytes could not be walked.
bool ScanForCameraOrientation(const std::uint8_t* bytes, std::size_t length) {
    CGpmfWalk walk;
    if (!walk.Init(bytes, length))
        return false;
    while (walk.Next())
        if (walk.Key() == GpmfKey("CORI"))
            return true;
    return false;
}

} // namespace qc::formats
