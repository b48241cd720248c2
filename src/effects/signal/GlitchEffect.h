#pragma once
// The glitch effect (1609): the parent's picture made to look like a corrupted digital signal by
// three stages applied in a chosen order. Each stage cuts the picture into blocks, moves or
// exchanges them (the transfer) and changes them with one of eleven block effects; frequency and
// fades decide when a stage shows, and every quantity may fall randomly below its setting by its
// "Delta value". Each stage draws its randomness from its own 32-bit seed, saved and copied with
// the effect, so every frame is reproducible until "Generate another map" asks for a new one.
//
// The effect owns the settings and turns them into the renderer's stage records each frame; the
// pixel work is the glitch renderer's (pixel/kernels/glitch). CPU only, through the effects'
// one draw path.

#include <array>
#include <cstdint>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"
#include "pixel/kernels/glitch/Glitch.h"

class CObjectFactory;

class CGlitchEffect : public CEffectMember<CGlitchEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CGlitchEffect";
    static const ObjectClass kClass;
    CGlitchEffect();

    // What the effect keeps of a stage beside its parameters: its seed, its position in the
    // last frame's processing order and its index.
    struct Stage {
        std::uint32_t seed = 1;
        int order = 0;
        int index = 0;
    };
    // The effect's own rows at a time, as stored (dividers not applied).
    struct Values {
        double transferPower = 0, effectPower = 0, intensity = 0;
    };
    // A stage's rows at a time, as stored (dividers not applied; sizes and distances in the
    // order width, height, X distance, Y distance).
    struct StageValues {
        bool use = false;
        double order = 0;
        double intensity = 0, intensityDelta = 0;
        double power = 0, powerDelta = 0;
        double effectPower = 0, effectPowerDelta = 0;
        std::int32_t effectType = 0;
        double wave = 0, waveDelta = 0;
        bool red = false, green = false, blue = false;
        std::uint32_t colour = 0;
        std::int32_t transferType = 0;
        double block[4] = {}, blockDelta[4] = {};
        double startOffset = 0;
        double frequency = 0, frequencyDelta = 0;
        double fadeIn = 0, fadeInDelta = 0, fadeOut = 0, fadeOutDelta = 0;
    };

    using CBaseEffect::Load;
    // The adjustment base's load, then "RandValue1".."RandValue3" of the effect's section (a
    // missing value keeps the seed).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // The renderer's records of the three stages at an effect-local frame, in processing order
    // (stable by "StageOrder"), and the stage colours by stage index.
    struct FrameRecords {
        qc::pixel::GlitchStageList list;
        qc::pixel::GlitchEffectColours colours;
        int order[3] = {0, 1, 2}; // stage index at each processing position
    };
    FrameRecords BuildRecords(int frame) const;

    std::uint32_t Seed(int stage) const { return m_Stages[std::size_t(stage)].seed; }
    void SetSeed(int stage, std::uint32_t seed) { m_Stages[std::size_t(stage)].seed = seed; }
    // Which rows of a stage the grid hides for an effect type (key without the stage digit).
    static bool RowHiddenForType(const char* key, int effectType);
    // Hides and shows a stage's effect rows for its current type.
    void ApplyVisibility(int stage);

    // The minimum of a value with a delta: doubles with a delta in hundredths of a percent,
    // integers with one in tenths.
    static double MinimumOf(double value, double delta);
    static std::int32_t MinimumOf(std::int32_t value, std::int32_t delta);
    // ceil(ms x fps / 1000) frames.
    static std::int32_t FramesOf(std::int32_t ms, double fps);

private:
    std::array<Stage, 3> m_Stages;
    bool m_CapLogged = false;
};
