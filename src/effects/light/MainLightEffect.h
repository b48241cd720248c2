#pragma once
// The main light (1700): a lens flare over the parent's picture, a glow with radial beams around a
// light centre and four ghost flares of red, green and blue discs or halos on the line through the
// picture's middle and the light, broken up by the device's noise, added to the source and mixed
// in by the strength. One full-picture program (1071) held as text; GPU only.

#include <string>

#include "effects/light/LightEffect.h"

class CGLFlareEffect : public CEffectMember<CGLFlareEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CGLFlareEffect";
    static const ObjectClass kClass;
    CGLFlareEffect();

    // "SetToBoundPoint" binds the light and switches "Use source alpha" off; every other name is
    // ignored. The value is cleared.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;

    // The program's text.
    static const char* ProgramText();

private:
    void UpdateLightItems();
    void UpdateFlareItems();
    CPointD m_LastBound{-1e300, -1e300};
};
