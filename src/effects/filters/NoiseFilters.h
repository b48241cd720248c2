#pragma once
// Noise (1205: random noise on the colour channels and optionally alpha, CPU or GL, reproducible
// from its seed), pixelize (1204: flat cells by pixels, percent or count) and Wiener (1211: the
// adaptive noise filter over a mask with an anchor cell), the last two on the CPU only.

#include <cstdint>

#include "effects/filters/NeighbourFilters.h"

class CParameterEnum;

class CNoiseEffect : public CEffectMember<CNoiseEffect, CSeededFilter> {
public:
    static constexpr const char* kClassName = "CNoiseEffect";
    static const ObjectClass kClass;
    CNoiseEffect();
    using CBaseEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
};

class CPixelizeEffect : public CEffectMember<CPixelizeEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CPixelizeEffect";
    static const ObjectClass kClass;
    CPixelizeEffect();
    void DrawAdjustments(CBufferedImage& source) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The cell size at the current frame for a result of width x height pixels.
    void CellSize(int width, int height, int* cellWidth, int* cellHeight);

private:
    void ShowModeRows();
};

class CWienerEffect : public CEffectMember<CWienerEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CWienerEffect";
    static const ObjectClass kClass;
    CWienerEffect();
    using CBaseEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The anchor's ranges follow the mask; after a change of "Center", "MaskWidth" or
    // "MaskHeight" a centred anchor moves to the mask's middle, another one inside the mask.
    void UpdateAnchor(const CBaseParameter* changed);
};
