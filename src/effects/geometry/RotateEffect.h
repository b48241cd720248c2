#pragma once
// The rotate effect (1304): the parent's picture turned by a key-framed angle (plus an offset)
// about a centre given in percent of the effect's rectangle or in scene pixels. The output is the
// bounding box of the turned picture, placed so that the picture turns about the centre; the
// centre is a handle on the canvas and the object's outline turns with the picture.

#include <cstdint>
#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CRotateEffect : public CEffectMember<CRotateEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CRotateEffect";
    static const ObjectClass kClass;
    // The most whole turns an older file's start and end angles are read with, either way.
    static constexpr int kMaxStoredTurns = 1000;
    CRotateEffect();

    using CBaseEffect::Load;
    // The adjustment base's load, then "BegAngle"/"EndAngle" and "Mode" of the older section
    // {3143B01B-ED6B-4FFC-8E02-A683AE827039}: angles beyond a turn become key points that jump
    // between 360 and 0 at every whole turn.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The position buttons 1003/1004 on both centre pairs, then the pair not in use hidden.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // A position button: left/top, centre or right/bottom (of the effect's rectangle for an
    // absolute centre) at the cursor frame; a dismissed menu changes nothing.
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    // Shows the relative or the absolute centre's rows, whichever the coordinate type uses.
    void UpdateCenterItems();
    // With an absolute centre a moved or resized picture is drawn again.
    bool IsAnimatedAt(int time) const override;

    // The bounding box of the rectangle (x, y, w, h) turned by the angle (degrees) about the
    // centre, in whole multiples of 4096 in size; false (the rectangle unchanged) for a whole
    // number of turns.
    static bool CalcRotatedBounds(double angle, double cx, double cy, std::int32_t x,
                                  std::int32_t y, std::int32_t w, std::int32_t h,
                                  std::int32_t* outX, std::int32_t* outY, std::int32_t* outW,
                                  std::int32_t* outH);
    // Turns the point by the angle (radians) about the centre.
    static void RotatePointRadians(double angle, double cx, double cy, double* x, double* y);

    // True when the centre is given in percent of the effect's rectangle.
    bool IsCenterRelative() const;
    // The centre in scene coordinates at the frame (the frozen point not used).
    CPointD CenterAt(int frame) const;
    // The angle (angle plus offset) at the frame.
    double AngleAt(int frame) const;

    // The centre handle (hit code 1), in canvas pixels at the effect's zoom.
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    // Hit code 1: the centre at the cursor's frame (scene coordinates).
    CRectD GetHandleFrame(int hitCode) const override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;

    void GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                    int midpoints) const override;
    bool GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                               int flag) override;

    // Around a resize of the parent, a relative centre keeps its scene point.
    void FreezeCenter();
    void UnfreezeCenter() { m_Frozen = false; }
    bool IsCenterFrozen() const { return m_Frozen; }

private:
    int CursorFrame() const;
    // The centre used by the outline for the rectangle at the scale.
    CPointD OutlineCenter(double zoom, const CRectD& rect) const;
    void WriteConstant(CBaseParameter* parameter, double value);

    mutable bool m_HasPlacement = false;
    mutable std::int32_t m_Placement[4] = {0, 0, 0, 0};
    bool m_Frozen = false;
    double m_FrozenX = 0, m_FrozenY = 0;
    double m_DragStartX = 0, m_DragStartY = 0;
    CBaseParameter* m_Angles = nullptr;
    CBaseParameter* m_Offset = nullptr;
    CBaseParameter* m_Mode = nullptr;
    CBaseParameter* m_CoordType = nullptr;
    CBaseParameter* m_CenterX = nullptr;
    CBaseParameter* m_CenterY = nullptr;
    CBaseParameter* m_AbsCenterX = nullptr;
    CBaseParameter* m_AbsCenterY = nullptr;
    CBaseParameter* m_ShowCenter = nullptr;
    std::string m_ShaderText;
};
