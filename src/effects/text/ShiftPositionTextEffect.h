#pragma once
// The shift position text effect (4001): moves the characters into their places (or out of them)
// unit by unit, from a fixed vector, from just past the object's edge, from a point given in
// percent of the object, or from a tracking point the characters follow.

#include "effects/text/BaseTextEffect.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/EffectPointHandle.h"

class CShiftPositionTextEffect : public CEffectMember<CShiftPositionTextEffect, CBaseTextEffect> {
public:
    static constexpr const char* kClassName = "CShiftPositionTextEffect";
    static const ObjectClass kClass;
    static constexpr std::uint64_t kTrackingBindKind = 0x10000000;
    enum : int { kModeFixed = 0, kModeEdge = 1, kModeStaticPoint = 2, kModeTrackingPoint = 10 };

    CShiftPositionTextEffect();

    // In mode 10, true while visible when the bound point moved since the last layout.
    bool IsAnimatedAt(int frame) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    bool ApplyToText(richtext::TextEffectLayoutContext& context) override;
    // Selected: the static point's circle (mode 2, "Show point" checked) or the bound point's
    // square (mode 10) over the canvas image.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    std::vector<std::int32_t> GetSubSelection(bool kind) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool kind) override;

    // The static point's handle on the canvas (mode 2 with "Show point" checked): a hit is a
    // control point (hit code 10) with handle 1; the drag writes X and Y at the cursor time.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    int GetPointHit(POINT point, const RECT& rect, const IDiagramEditor* editor) const override;
    void SetActivePoint(int point) override { m_ActiveHandle = point; }
    int GetActivePoint() const override { return m_ActiveHandle; }
    // For handle 1 the static point in the unscaled rectangle, as a rectangle of no size.
    CRectD GetFrameRect() const override;
    void BeginPointDrag(int point) override;
    void DragPoint(int point, const CRectD& rect) override;
    void EndPointDrag(int point) override;

    // With bound: the bound tracking point's position ((0, 0) without one); otherwise the static
    // point in the rectangle at the editor's cursor time.
    CPointD GetShiftTargetPoint(const CRectD& rect, bool bound) const;
    void UpdateShiftItems();
    void UpdateBindList();
    int GetShiftMode() const;
    CPointD GetBoundPos() const { return m_BoundPos; }

    // The rows at a time: the mode and bound point (first keys), the angles in degrees (the
    // increase in tenths), the distance and the static point in hundredths of a percent, as
    // stored.
    struct Values {
        std::int32_t mode = kModeEdge;
        double angleIncrease = 0;
        std::int32_t bindTo = -1;
        double angle = 0, length = 0;
        double staticX = 0, staticY = 0;
    };

private:
    // The bound point in layout units (relative to the parent's rectangle).
    CPointD BoundTargetInLayout() const;
    CBaseParameter* ShowPoint() const;
    CPointD m_BoundPos{0, 0};
    int m_ActiveHandle = -1;
    qc::pointhandle::DragState m_Drag;
};
