#pragma once
// The distortion warps: every kind is an inverse map that gives, for each target pixel, the source
// position it shows; the maps are built one target row at a time and the row is resampled from the
// whole source. Rows count from the lowest-addressed row of each image; target pixels whose source
// position lies outside the source (or is not a number) are left as they were.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qc::pixel {

// The two images: row-0 pointers and signed strides; W x H the target, Ws x Hs the source.
struct DistortImages {
    const uint8_t* source = nullptr;
    uint8_t* target = nullptr;
    int32_t width = 0, height = 0;
    int32_t sourceStride = 0, targetStride = 0;
    int32_t sourceWidth = 0, sourceHeight = 0;
};

// What each kind reads, as the distort effect fills it (angles in radians, lengths in pixels).
struct DistortParameters {
    struct FishEye { // kind 2
        float radiusFraction = 1, distortionX = 1, distortionY = 1, centreX = 0, centreY = 0;
    } fishEye;
    struct Swirl { // kind 3
        float angle = 0, zoom = 0, objectZoom = 1;
    } swirl;
    struct Whirlpool { // kind 11
        float angle = 0, widthDelta = 0, objectZoom = 1;
    } whirlpool;
    struct Twirl { // kinds 12 (stretched) and 13 (round)
        float angle = 0, zoom = 0, objectZoom = 1;
    } twirl;
    struct Lens { // kind 6: the target holds a copy of the source
        float centreX = 0, centreY = 0, radius = 0, depth = 0;
    } lens;
    struct Wave { // kind 5
        float frequency = 10, amplitude = 10, phase = 0, direction = 0;
    } wave;
    struct ZWave { // kind 7
        float frequency = 10, phase = 0, objectZoom = 1;
    } zWave;
    struct Cells { // kind 1: code -1 random, else 1, 2 or 3 quarter turns
        int32_t code = -1, cellSize = 16, seed = 0;
    } cells;
    struct Explode { // kind 4
        float shift = 10;
        int32_t seed = 0;
    } explode;
    struct ZDrop { // kind 8: 0 for the maximum radius is the farthest corner's distance
        float maxRadius = 0, minRadius = 20, maxDistance = 5.7f, minDistance = 2.85f;
        float maxWidth = 40, minWidth = 0, distortion = 4;
        int32_t seed = 0, offsetX = 0, offsetY = 0;
    } zDrop;
    struct Polar { // kind 10: 0 for the maximum radius is the farthest corner's distance
        float startAngle = 0, stepClockwise = 0, stepCounterClockwise = 0, maxRadius = 0,
              width = 100;
        int32_t offsetX = 0, offsetY = 0;
        bool oneAngle = false, random = true;
        int32_t seed = 0;
    } polar;
    struct Circle { // kind 14
        float innerRadius = 0, thickness = 0, startAngle = 0, sectorStart = 0, sectorEnd = 0;
        bool reflect = true;
    } circle;
};

// The distort effect's mapper: two row buffers made again at every warp, and the swirl's whole
// map kept between warps with the same swirl parameters and target size.
class DistortMapper {
public:
    DistortMapper() = default;
    DistortMapper(const DistortMapper&) = delete;
    DistortMapper& operator=(const DistortMapper&) = delete;
    ~DistortMapper();

    // Sizes, centre, lowest rows and the two buffers (2W + 64 floats each); false when a buffer
    // can't be had.
    bool Prepare(const DistortImages& images);
    // Runs a kind with the interpolation (1 nearest, 2 linear, 4 cubic, plus the smooth-edge flag
    // 0x80000000): the OR of the row resamplings' statuses; -9 without buffers or a generator
    // state, -4 without a work array, -10 for cells of size 0, -2 for a drop without rings; 0 for
    // a kind it does not know (nothing drawn).
    int32_t Warp(const DistortImages& images, const DistortParameters& parameters, int32_t kind,
                 int32_t interpolation);

private:
    // Whole-frame swirl maps are kept up to this many target pixels (2 floats each).
    static constexpr size_t kKeptMapPixels = size_t(3840) * 2160;

    int32_t Resample(int64_t y, int32_t interpolation, const float* xs, const float* ys);
    void Release();
    void ReleaseKeptMap();
    // Fills the maps of rows y0 .. y1 - 1 into `maps` (rows of W x floats then W y floats, the
    // first row y0's), resampling nothing.
    using MapInto = std::function<void(float* maps, int64_t y0, int64_t y1)>;
    // Rows and columns of the tiles resampled from a kept map or a band of rows.
    static constexpr int64_t kTile = 128;
    // Resamples target rows y0 .. y1 - 1 from their maps; `order` (0 at the first call of a warp)
    // is set by row 0 to 1 (tiles) or 2 (rows).
    int32_t ResampleFrom(const float* maps, int64_t y0, int64_t y1, int32_t interpolation,
                         int32_t& order);
    // The swirl: from the kept map when it was made for `p` and this size; else mapped into the
    // kept map (the second call in a row with `p`, where the map can be had) or into a band of
    // kTile rows at a time, and resampled from there; rowByRow when neither can be had.
    int32_t KeptSwirl(const DistortParameters::Swirl& p, int32_t interpolation,
                      const MapInto& mapInto, const std::function<int32_t()>& rowByRow);

    int32_t m_width = 0, m_height = 0, m_sourceWidth = 0, m_sourceHeight = 0;
    float m_cx = 0, m_cy = 0;
    float* m_map = nullptr;
    float* m_work = nullptr;
    uint8_t* m_target = nullptr;
    const uint8_t* m_source = nullptr;
    int32_t m_sourcePitch = 0, m_targetPitch = 0;
    bool m_sourceFromTop = false, m_targetFromTop = false;
    // The kept swirl map (rows of W x floats then W y floats) and its size in pixels; whether it
    // holds the map of the last swirl's settings and target size.
    float* m_keptMap = nullptr;
    size_t m_keptPixels = 0;
    bool m_keptValid = false;
    bool m_haveLast = false;
    int32_t m_lastWidth = 0, m_lastHeight = 0;
    DistortParameters::Swirl m_lastSwirl;
    // The band of kTile rows of maps for settings seen once, and the width it was made for.
    float* m_band = nullptr;
    size_t m_bandWidth = 0;
};

} // namespace qc::pixel
