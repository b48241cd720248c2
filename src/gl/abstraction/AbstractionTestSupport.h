#pragma once
// Test helpers of the abstraction renderer: a preset written by the test (no preset ships with
// the program) that draws the sound's wave as a white line across the middle on black, without
// motion, and counts of what a picture shows.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace qc::opengl::test {

// The preset file `name` in the test's folder.
inline std::filesystem::path WriteWavePreset(const std::string& name = "wave.milk") {
    const std::filesystem::path path = qc::test::TestRoot() / name;
    qc::test::WriteFileBytes(path, "[preset00]\n"
                                   "fDecay=0.0\n"
                                   "zoom=1.0\n"
                                   "rot=0.0\n"
                                   "warp=0.0\n"
                                   "nWaveMode=0\n"
                                   "bAdditiveWaves=0\n"
                                   "bWaveDots=0\n"
                                   "bMaximizeWaveColor=1\n"
                                   "fWaveAlpha=1.0\n"
                                   "fWaveScale=1.0\n"
                                   "fWaveSmoothing=0.0\n"
                                   "wave_r=1.0\n"
                                   "wave_g=1.0\n"
                                   "wave_b=1.0\n"
                                   "wave_x=0.5\n"
                                   "wave_y=0.5\n"
                                   "ob_size=0.0\n"
                                   "ib_size=0.0\n"
                                   "mv_a=0.0\n");
    return path;
}

// Interleaved stereo 16-bit samples of a sine (amplitude 0: silence).
inline std::vector<std::int16_t> StereoSine(int frames, double hz, double amplitude,
                                            int rate = 44100, int first = 0) {
    std::vector<std::int16_t> pcm(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        pcm[std::size_t(i) * 2] = pcm[std::size_t(i) * 2 + 1] = std::int16_t(
            std::lround(amplitude * std::sin(2 * M_PI * hz * double(first + i) / rate)));
    return pcm;
}

// Rows of a BGRA picture holding a pixel brighter than `level` in any colour.
inline int LitRows(const std::uint8_t* pixels, int width, int height, int stride, int level = 40) {
    int rows = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x)
            if (row[x * 4] > level || row[x * 4 + 1] > level || row[x * 4 + 2] > level) {
                ++rows;
                break;
            }
    }
    return rows;
}

} // namespace qc::opengl::test
