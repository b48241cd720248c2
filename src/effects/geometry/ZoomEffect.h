#pragma once
// The zoom effect (1306): the parent's picture scaled about a centre point by an overall level and
// separate horizontal and vertical levels (percent). The output grows or shrinks with the zoom
// and is placed so that the centre keeps its place on the canvas. The centre is a point in
// percent of the effect's rectangle, shown and dragged as a round handle on the canvas.

#include <cstdint>
#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CZoomEffect : public CEffectMember<CZoomEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CZoomEffect";
    static const ObjectClass kClass;
    CZoomEffect();

    using CBaseEffect::Load;
    // The adjustment base's load, then "XBegLevel"/"XEndLevel"/"YBegLevel"/"YEndLevel", "Mode",
    // "Aligment" and "Layout" of the older section {3143B01B-ED6B-4FFC-8E02-A683AE827039}.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The position buttons 1003 ("CenterX") and 1004 ("CenterY") on the adjustment base's grid.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // A position button: left/top, centre or right/bottom at the cursor frame (a dismissed menu
    // changes nothing).
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;

    // The output rectangle of a picture at (x, y) of size (w, h), all in 1/4096 pixel, scaled by
    // (sx, sy) about the centre (cx, cy) relative to the picture: whole pixels, at least one, and
    // the half rounding excess (dx, dy) by which the output starts before the scaled picture.
    struct ZoomRect {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        double dx = 0, dy = 0;
    };
    virtual ZoomRect GetZoomRect(double cx, double cy, double sx, double sy, std::int32_t x,
                                 std::int32_t y, std::int32_t w, std::int32_t h) const;

    // The centre handle (hit code 1): a selection-marker square around the centre while
    // "ShowCenter" is checked.
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    // Hit code 1: the centre at the cursor's frame (scene coordinates).
    CRectD GetHandleFrame(int hitCode) const override;
    // The centre of the rectangle at the cursor's frame (the frozen one while frozen).
    CPointD CenterOf(const CRectD& rect) const;
    // Draws the centre handle into the canvas image (context) while selected.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;

    // Scales the outline points about the centre, then hands them to the shown geometric
    // children; the transformed outline maps them back.
    void GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                    int midpoints) const override;
    bool GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                               int flag) override;

    // Around a move or resize of the parent: the centre keeps its canvas point while frozen; on
    // unfreezing the parent moves so that the zoomed picture stays where it was left.
    void FreezeCenter();
    void UnfreezeCenter();
    bool IsCenterFrozen() const { return m_Frozen; }

private:
    // The scales (sx, sy) at the frame.
    void ScalesAt(int frame, double* sx, double* sy) const;
    int CursorFrame() const;

    bool m_Frozen = false;
    double m_FrozenX = 0, m_FrozenY = 0;
    CRectD m_FrozenRect{};
    double m_DragStartX = 0, m_DragStartY = 0;
    std::string m_ShaderText;
    CBaseParameter* m_Mode = nullptr;
    CBaseParameter* m_Levels = nullptr;
    CBaseParameter* m_XLevels = nullptr;
    CBaseParameter* m_YLevels = nullptr;
    CBaseParameter* m_ShowCenter = nullptr;
    CBaseParameter* m_CenterX = nullptr;
    CBaseParameter* m_CenterY = nullptr;
};
