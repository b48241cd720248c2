#pragma once
// Test helpers of the SVG reader: parsing and drawing a text, reading pixels, and a glyph source
// over FreeType and a fontconfig set pinned to the Liberation fonts (the program's own source comes
// from its text layer).

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/svg/SvgDocument.h"
#include "formats/svg/SvgGlyphSource.h"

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

class FreeTypeFace final : public ISvgFace {
public:
    FreeTypeFace(FT_Library library, const std::string& file, int index, int pixelSize) {
        if (FT_New_Face(library, file.c_str(), index, &m_face) != 0) {
            m_face = nullptr;
            return;
        }
        FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixelSize));
    }
    ~FreeTypeFace() override {
        if (m_face)
            FT_Done_Face(m_face);
    }
    bool Valid() const { return m_face != nullptr; }

    bool GetGlyph(char32_t code, SvgGlyphOutline& out) override {
        out.Clear();
        const FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(code));
        if (index == 0 || FT_Load_Glyph(m_face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            return false;
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto* o = static_cast<SvgGlyphOutline*>(user);
            if (!o->ops.empty())
                o->ops.push_back(SvgGlyphOutline::kClose);
            Add(o, SvgGlyphOutline::kMoveTo, {to});
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            Add(static_cast<SvgGlyphOutline*>(user), SvgGlyphOutline::kLineTo, {to});
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            Add(static_cast<SvgGlyphOutline*>(user), SvgGlyphOutline::kConicTo, {c, to});
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to,
                            void* user) {
            Add(static_cast<SvgGlyphOutline*>(user), SvgGlyphOutline::kCubicTo, {c1, c2, to});
            return 0;
        };
        FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &out);
        if (!out.ops.empty())
            out.ops.push_back(SvgGlyphOutline::kClose);
        out.advance = double(m_face->glyph->advance.x) / 64.0;
        return true;
    }

private:
    static void Add(SvgGlyphOutline* o, SvgGlyphOutline::Op op,
                    std::initializer_list<const FT_Vector*> points) {
        o->ops.push_back(op);
        for (const FT_Vector* v : points) {
            o->coords.push_back(float(v->x) / 64.0f);
            o->coords.push_back(-float(v->y) / 64.0f);
        }
    }
    FT_Face m_face = nullptr;
};

class FreeTypeGlyphSource final : public ISvgGlyphSource {
public:
    explicit FreeTypeGlyphSource(FcConfig* config) : m_config(config) {
        FT_Init_FreeType(&m_library);
    }
    ~FreeTypeGlyphSource() override {
        FT_Done_FreeType(m_library);
        if (m_config)
            FcConfigDestroy(m_config);
    }
    std::unique_ptr<ISvgFace> OpenFace(const std::string& family, int weight, bool italic,
                                       int pixelSize) override {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(m_config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        std::unique_ptr<FreeTypeFace> face;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            face = std::make_unique<FreeTypeFace>(m_library, reinterpret_cast<char*>(file), index,
                                                  pixelSize);
        }
        FcPatternDestroy(match);
        if (face && !face->Valid())
            face.reset();
        return face;
    }

private:
    FT_Library m_library = nullptr;
    FcConfig* m_config = nullptr;
};

} // namespace qc::svg::test
