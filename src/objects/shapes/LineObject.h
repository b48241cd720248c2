#pragma once
// CLineObject: one straight segment from the stored rectangle's (left, top) corner to its
// (right, bottom) corner, in one colour and thickness.

#include "model/objectbase/DrawableObject.h"

constexpr int kClassLine = 10;

inline const FMTID kLineSection{
    0xD8360C40, 0x2DFB, 0x4727, {0x87, 0x54, 0x83, 0x17, 0x83, 0x86, 0x5F, 0x22}};

class CLineObject : public CDrawableObject {
public:
    static const ObjectClass kClass;
    CLineObject();

    const char* GetRuntimeClassName() const override { return "CLineObject"; }
    bool IsKindOf(std::string_view className) const override;
    CLineObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void AssignDefaultName() override;
    void PreparePreOwnBufferedImage() override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;

    // 7 on the end handle, 2 on the start handle, 1 near the line, else 0.
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    bool BodyInRect(RECT rect) const override;

    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    struct GridRows {
        GridItemRef category, pen, color, thickness, antialiasing;
    };
    const GridRows& GetGridRows() const { return m_Rows; }

    // Draws the canvas for the line's start and end on the frame, in 1/4096 pixel.
    void PrepareImage(const FixedRect& ends);

    std::int32_t LineWidth = 6;
    std::uint32_t Color = 0xFFFFFF;
    std::int32_t UseAntiAliasing = 1;

private:
    GridRows m_Rows;
    // Start and end of the line through the outline transform at the scale.
    void TransformedEnds(double zoom, const CRectD& rect, POINT& start, POINT& end) const;
    int HitCodeFor(POINT point, POINT start, POINT end, const RECT& handles) const;
};
