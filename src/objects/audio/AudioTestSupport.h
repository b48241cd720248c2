#pragma once
// Sound files the audio tests write for themselves.

#include <cstdint>
#include <fstream>
#include <string>

#include "TestEnvironment.h"

namespace qc::test {

// A 16-bit PCM WAV of `seconds` in the test folder, with a ramp per channel; answers its path.
inline std::string WriteWav(const std::string& name, int rate, int channels, double seconds) {
    const std::string path = (TestRoot() / name).string();
    const auto frames = std::uint32_t(rate * seconds);
    const std::uint32_t bytes = frames * std::uint32_t(channels) * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(std::uint16_t(channels));
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate * channels * 2));
    u16(std::uint16_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (std::uint32_t i = 0; i < frames * std::uint32_t(channels); ++i)
        u16(std::uint16_t(i % 20000));
    return path;
}

} // namespace qc::test
