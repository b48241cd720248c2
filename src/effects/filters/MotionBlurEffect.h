#pragma once
// The motion blur (1202): the picture smeared along a direction (linear), along arcs around a
// centre (radial) or along rays through it (zoom). The centre is a point in percent of the object,
// moved by a round handle on the canvas, or a bound tracking point. With the extend switch the
// result grows by margins that take in the smear.

#include <functional>
#include <optional>

#include "effects/base/AdjustmentDraw.h"
#include "effects/filters/FilterEffect.h"
#include "model/entities/DiagramEntity.h"

class CParameterEnum;

class CMotionBlurEffect : public CEffectMember<CMotionBlurEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CMotionBlurEffect";
    static const ObjectClass kClass;
    // Older files keep the distance and angle as "BegLevel"/"EndLevel" and "BegAngle"/"EndAngle"
    // of {6EC5115A-939F-4491-8976-78FF7656E0F3}.
    CMotionBlurEffect();
    void DrawAdjustments(CBufferedImage& source) override;
    // With a bound centre: true when the bound point moved since the last frame.
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    std::vector<std::int32_t> GetSubSelection(bool want) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) override;

    // The centre handle: hit code 1 within a selection-marker square around the centre (none while
    // "ShowCenter" is off or the centre is bound).
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    // The centre in canvas coordinates at the cursor's frame.
    CPointD CenterOnCanvas(const CRectD& objectRect) const;
    // Hit code 1: the centre (canvas coordinates of the effect's rectangle) as an empty rectangle
    // and as the handle's left and top; other codes the entity's own.
    CRectD GetHandleFrame(int hitCode) const override;
    double GetLeft(int hitCode) const override;
    double GetTop(int hitCode) const override;
    using CFilterEffect::GetLeft;
    using CFilterEffect::GetTop;
    // Draws the centre handle (or the bound point's frame) into the canvas image (context).
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;

    // Splits the user's total margin e between two sides in the proportion of the computed ones
    // (all to the first when both are 0).
    static void SplitMargin(int total, int* first, int* second);
    // The margins of the last frame: left, top, right, bottom.
    struct Margins {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
    };
    const Margins& LastMargins() const { return m_Margins; }
    // The sample count the linear blur took in the last frame (0: none).
    int LastLinearSamples() const { return m_LinearSamples; }

private:
    // The bound tracking point's position in source pixels, or none.
    std::optional<CPointD> BoundCenter(double width, double height) const;
    CRectD ObjectRect() const;
    void ShowRows();
    void DrawLinear(CBufferedImage& source, double distance, double angle);
    void DrawRadial(CBufferedImage& source, double cx, double cy, double degrees);
    void DrawZoom(CBufferedImage& source, double cx, double cy, double amount);
    // The bounding-box margins of the four corners moved by the mapping, split by the user's
    // border sizes.
    template <class Map> Margins CornerMargins(double width, double height, Map map) const;
    // The motion type, the centre's coordinate type, its bound point and its coordinates.
    struct Values {
        int type = 0, coordType = 0, bindTo = -1;
        double centerX = 50, centerY = 50;
    };
    Values ValuesAt(int frame) const;
    // The blur into the own image at the result's size with the strength; false: nothing drawn.
    using CpuBlur = std::function<bool(CBufferedImage& target, std::int32_t opacity)>;
    // One frame: the GL program in mode (1 linear, 2 radial, 3 zoom) with its uniforms, else the
    // CPU blur; the result placement is given back when nothing was drawn.
    qc::effects::Drawn Draw(CBufferedImage& source, int mode, int count, float x, float y, float z,
                            double cx, double cy, const char* glName, const CpuBlur& blur);

    mutable CPointD m_LastBound{-1e300, -1e300};
    double m_DragStartX = 0, m_DragStartY = 0;
    Margins m_Margins;
    int m_LinearSamples = 0;
};
