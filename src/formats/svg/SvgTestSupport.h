#pragma once
// Test helpers of the SVG reader: parsing and drawing a text, reading pixels, and a fontconfig set
// pinned to the Liberation fonts for the program's glyph source to draw text with.

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/svg/SvgDocument.h"

namespace qc::svg::test {

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra; // top row first, width × 4 bytes a row
    int result = 0;

    const std::uint8_t* At(int x, int y) const { return &bgra[std::size_t(y * width + x) * 4]; }
    std::uint32_t Bgra(int x, int y) const {
        const std::uint8_t* p = At(x, y);
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    int Alpha(int x, int y) const { return At(x, y)[3]; }
};

inline int ParseText(const std::string& text, SvgDocument& doc) {
    return ParseSvgBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), doc);
}

// Parses at a requested size (-1 keeps a side natural) and draws at the laid-out size.
inline Pixels Render(const std::string& text, int width = -1, int height = -1,
                     bool bottomUp = false) {
    Pixels out;
    std::vector<std::uint8_t> memory;
    out.result =
        RenderSvg(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), width, height,
                  [&](std::int32_t w, std::int32_t h, std::int32_t& stride) -> std::uint8_t* {
                      out.width = w;
                      out.height = h;
                      memory.assign(std::size_t(w) * std::size_t(h) * 4, 0xCD);
                      if (bottomUp) {
                          stride = -w * 4;
                          return memory.data() + std::size_t(h - 1) * std::size_t(w) * 4;
                      }
                      stride = w * 4;
                      return memory.data();
                  });
    if (bottomUp) {
        out.bgra.resize(memory.size());
        for (int y = 0; y < out.height; ++y)
            std::copy_n(memory.data() + std::size_t(out.height - 1 - y) * out.width * 4,
                        out.width * 4, out.bgra.data() + std::size_t(y) * out.width * 4);
    } else {
        out.bgra = std::move(memory);
    }
    return out;
}

// A fontconfig set holding only the Liberation fonts, "Times New Roman" matching Liberation Serif.
inline FcConfig* LiberationFontConfig(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "cache");
    const auto file = folder / "fonts.conf";
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                        << "  <dir>/usr/share/fonts/truetype/liberation2</dir>\n"
                        << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n"
                        << "  <alias binding=\"same\"><family>Times New Roman</family>"
                        << "<accept><family>Liberation Serif</family></accept></alias>\n"
                        << "</fontconfig>\n";
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

} // namespace qc::svg::test
