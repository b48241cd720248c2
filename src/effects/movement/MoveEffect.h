#pragma once
// The move effect (1001): an older, simple movement whose own rectangle is a vector from its
// left, top (the start) to its right, bottom (the end; either may be smaller than the start). It
// leaves the picture alone; on the canvas it shows the vector with an arrowhead, the parent's
// bounds at the effect's start and end, and takes drags of the vector and of its two ends.

#include <vector>

#include "model/objectbase/EffectMember.h"

namespace qc::effects {

// Hit codes of the vector: on the line, its start handle, its end handle.
constexpr int kMoveEffectClass = 1001;
constexpr int kHitVector = 1;
constexpr int kHitVectorStart = 2;
constexpr int kHitVectorEnd = 7;

class CMoveEffect : public CEffectMember<CMoveEffect, CBaseEffect> {
public:
    static constexpr const char* kClassName = "CMoveEffect";
    static const ObjectClass kClass;
    CMoveEffect();

    bool BodyInRect(RECT rect) const override;
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;
    // Shown only while the parent is selected unless the overlay shows always.
    void DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect, CBufferedImage* clip,
                          POINT clipPosition) override;
    // Draws otherwise than the base's copy: the frame is always filled first.
    bool CopiesOpaquelyOver(const CBufferedImage&) override { return false; }
    // The markers of the start and the end (hit codes 2 and 7).
    SelectionFrameParts GetSelectionFrameParts() const override {
        return {false, {kHitVectorStart, kHitVectorEnd}};
    }

    // The hit code of a point for the vector start -> end (pixels).
    int HitCodeOnLine(POINT point, POINT start, POINT end) const;
    // The figure drawn for the vector: the polyline from the start through the arrowhead's base
    // and tip (when longer than 70 pixels) to the end, and the arrowhead's triangle.
    struct Figure {
        std::vector<POINT> line;
        std::vector<POINT> arrow; // empty without an arrowhead
    };
    // Lengths are scaled by sx, sy (the display's DPI over 96).
    static Figure VectorFigure(POINT start, POINT end, double sx = 1, double sy = 1);
};

} // namespace qc::effects
