#pragma once
// The lens distortion effect (1312): the parent's picture corrected for (or given) radial lens
// distortion with the two coefficients k1, k2 about a centre in percent of the effect's rectangle,
// the focal length a share of the picture's diagonal (mode 0) or of its width and height (mode
// 1). It draws on the CPU through the image layer's radial undistortion; the result is opaque in
// its alpha bytes but not flagged opaque. The centre is a round handle on the canvas.

#include <map>
#include <string>

#include "effects/base/VisualEffect.h"
#include "model/entities/DiagramEntity.h"
#include "model/objectbase/EffectMember.h"

class CLensDistortionEffect : public CEffectMember<CLensDistortionEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CLensDistortionEffect";
    static const ObjectClass kClass;
    CLensDistortionEffect();

    // What one frame hands to the undistortion, in pixels of the input with rows counted from the
    // picture's bottom.
    struct Camera {
        float fx = 0, fy = 0, cx = 0, cy = 0, k1 = 0, k2 = 0;
    };
    // The camera at the effect-local frame for a W x H input placed at (x0, y0) (1/4096 pixels);
    // false when a value is not a number.
    bool CameraAt(int frame, int width, int height, double x0, double y0, Camera* camera) const;

    void DrawAdjustments(CBufferedImage& source) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // Rows the grid hides for the current mode (key: hidden).
    std::map<std::string, bool> RowsHidden() const;
    // The position menus of the centre rows: button 1003 (CenterX) or 1004 (CenterY), choice 1
    // the middle (50), 2 the far edge (100), anything else (the first item, no choice) 0.
    void ApplyCentrePosition(int buttonId, int choice);
    // Buttons 1003 and 1004 open the position menus at the mouse.
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;

    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;

private:
    bool CentreShown() const;
    double m_DragStartX = 0, m_DragStartY = 0;
};
