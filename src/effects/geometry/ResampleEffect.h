#pragma once
// The resample effect (1305): the parent's picture filled with smaller copies of itself, shrunk by
// Times x the X and Y values about a fixed centre and repeated edge to edge, neighbouring copies
// optionally mirrored; mixed with the untouched picture by the adjustment strength. The centre is
// a handle on the canvas. Older files keep "BegAngle"/"EndAngle" in the section
// {0E9F18D4-6A3F-4BD1-87FE-AFF8FCE2611B}: the first and last key of "Times".

#include <string>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CResampleEffect : public CEffectMember<CResampleEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CResampleEffect";
    static const ObjectClass kClass;
    CResampleEffect();

    void DrawAdjustments(CBufferedImage& source) override;
    bool OnPropertyChanged(CBaseParameter* item) override;

    // The centre handle (hit code 1) of the object's rectangle.
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;

private:
    double m_DragStartX = 0, m_DragStartY = 0;
    CBaseParameter* m_Direction = nullptr;
    CBaseParameter* m_Times = nullptr;
    CBaseParameter* m_XValue = nullptr;
    CBaseParameter* m_YValue = nullptr;
    CBaseParameter* m_CenterX = nullptr;
    CBaseParameter* m_CenterY = nullptr;
    CBaseParameter* m_ShowCenter = nullptr;
    std::string m_ShaderText;
};
