#pragma once
// The transparent border effect (1404): bands along chosen edges of the picture, faded out to
// transparent, painted in a solid colour, or painted as a gradient from the colour towards a
// lighter or darker variant. With resizing on, a solid or gradient band frames the picture shrunk
// into the inner rectangle instead of covering it. The strength mixes the result with the input.

#include <string>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CObjectFactory;

class CTransparentBorderEffect
    : public CEffectMember<CTransparentBorderEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CTransparentBorderEffect";
    static const ObjectClass kClass;
    enum Type { kSolid = 0, kTransparent = 1, kLightGradient = 2, kDarkGradient = 3 };

    CTransparentBorderEffect();

    using CBaseEffect::Load;
    // The adjustment base's load, then the older projects' section with "ModeType", "Mode",
    // "BorderSize" and "BorderColor" (or the older flat parameters). Always true.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // Only the position row of the chosen type is shown; colour and resizing hide for the
    // transparent type.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    using CAdjustmentsEffect::OnPropertyChanged;

    // The band width in pixels for a picture of w × h: limited to min(w / 2, h / 2) - 1, and 0
    // when that limit is not positive.
    static int ClampBorder(int border, int width, int height);

private:
    void UpdateHiddenRows();

    CParameterEnum* m_Type = nullptr;
    CParameterEnum* m_Positions[4] = {};
    CBaseParameter* m_Size = nullptr;
    CBaseParameter* m_Color = nullptr;
    CBaseParameter* m_Resize = nullptr;
    std::string m_ShaderText;
};
