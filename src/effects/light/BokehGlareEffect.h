#pragma once
// The bokeh glare (1701): flares (hexagons, circles, hearts or stars) orbiting a light centre
// around an ellipse, fading in and out over their lifetimes, with an aura outside the ellipse (a
// darkening ramp, a radial blur, a repeated blur or a motion blur). The pattern is generated on
// the CPU for every frame from a saved seed and the frame's time, so a project renders the same
// flares on every run; the drawing is one program (1072) held as text, GPU only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "effects/light/LightEffect.h"

// One drawn flare.
struct FlareRecord {
    std::uint32_t seed = 0;
    std::int32_t lifetime = 0;
    float x = 0, y = 0;
    float power = 0;
    float width = 0, height = 0; // size / image width, size / image height
    float red = 0, green = 0, blue = 0;
    float fadeX = 0, fadeY = 0;
    float rotation = 0;
};

// The generator's input for one frame.
struct FlareParams {
    float centerX = 0, centerY = 0;
    float radiusX = 0, radiusY = 0;
    float minSpread = 0, spreadRange = 0;
    float width = 0, height = 0;
    float ratio = 1;
    float minSize = 0, sizeRange = 0;
    std::int32_t minLifetime = 0, lifetimeRange = 0;
    std::uint8_t destinationAlpha = 1;
    std::uint8_t auraMode = 1;
    float auraStrength = 0;
    std::int32_t startInvisible = 0;
    std::int32_t randomColour = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
    float colourDeviation = 0;
    float minPower = 0, powerRange = 0;
    float fade = 0;
    float sharpness = 1;
    std::uint8_t rotation = 0;
    float minOrbit = 0, orbitRange = 0;
    std::uint8_t selfRotation = 0;
    float minSelf = 0, selfRange = 0;
    float level = 1;
};

class CGLFlareRadialEffect : public CEffectMember<CGLFlareRadialEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CGLFlareRadialEffect";
    static const ObjectClass kClass;
    CGLFlareRadialEffect();

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    // "SetToBoundPoint" binds the centre and sets the blending to "Source"; every other name is
    // ignored. The value is cleared.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;

    std::uint32_t Seed() const { return m_Seed; }
    void SetSeed(std::uint32_t seed) { m_Seed = seed; }
    // Fills the flare list for a time in milliseconds.
    void GenerateFlares(std::int32_t time, const FlareParams& params, int count);
    const std::vector<FlareRecord>& Flares() const { return m_Flares; }
    const FlareParams& FrameBlock() const { return m_Block; }
    // The frame block of the current frame for an output of w × h (fills the uniform values too).
    FlareParams MakeFrameBlock(int w, int h);
    // How many quads the last render drew (the aura counts as one).
    int LastQuads() const { return m_LastQuads; }
    // The "iDrawAll" of the last aura pass.
    int LastAuraPass() const { return m_LastAuraPass; }

    static const char* ProgramText();

private:
    void UpdateItems();
    std::int32_t RenderFlares(qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* fb);
    std::uint32_t m_Seed = 0;
    std::vector<FlareRecord> m_Flares;
    FlareParams m_Block;
    std::optional<CRectD> m_LastParentRect;
    int m_LastQuads = 0;
    int m_LastAuraPass = 0;
    float m_AuraStrength = 0;
    int m_AuraMode = 1;
};
