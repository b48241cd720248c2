#pragma once
// The matrix rain (1614): up to three layers of falling glyph columns over the parent's picture,
// each a grid of cells holding a procedural rune or a character of a fixed glyph set, with bright
// trails falling at layer-specific speeds. The mix mode draws coloured glyphs over the picture,
// the picture seen only through the glyphs, the picture with the glyphs cut out, or the glyph
// colours modulated by the picture's luminance. GPU only ("GL_SHADER_MATRIX" 1079,
// "GL_SHADER_MATRIX_LUMA" 1080); without a device the picture passes unchanged. The glyph set is
// rendered once per effect into a single-channel atlas of 64 x 64 cells.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/light/LightEffect.h"

class CMatrixEffect : public CEffectMember<CMatrixEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CMatrixEffect";
    static const ObjectClass kClass;
    CMatrixEffect();
    ~CMatrixEffect() override;

    void ResetWaveformState() override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The colour items are read-only for "Source in" and "Destination in".
    void UpdateColorItemStates();

    // The glyph set (UTF-16) and its grid: n glyphs, rows and columns.
    static const std::u16string& GlyphSet();
    static int GetGlyphGrid(const std::u16string& glyphs, int* rows, int* columns);
    // The atlas of columns·64 × rows·64 coverage bytes, each cell's glyph bottom row first; empty
    // when no font renders.
    static std::vector<std::uint8_t> BuildGlyphAtlas(const std::u16string& glyphs, int* rows,
                                                     int* columns);

    // The per-layer arrays of the last frame (layer 1 first).
    struct LayerUniforms {
        std::array<float, 9> runes{}, cellsTime{}, fallHighl{}, spChOp{}, color{};
        std::array<float, 3> start{};
    };
    const LayerUniforms& LastUniforms() const { return m_LayerUniforms; }
    std::int32_t GlyphTexture() const { return m_nGlyphTexture; }

private:
    std::int32_t RenderMatrix(qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* W);

    std::int32_t m_nGlyphTexture = -1;
    std::string m_strShader, m_strShaderLuma;
    LayerUniforms m_LayerUniforms;
};
