#pragma once
// CRectangleObject: an axis-aligned rectangle shape with optional rounded corners.

#include "objects/shapes/BaseShapeObject.h"

class CObjectFactory;

constexpr int kClassRectangle = 11;

// The section of the rectangle (and of the free shape).
inline const FMTID kRectangleSection{
    0xCB08FBF9, 0xB0F3, 0x4B93, {0x82, 0x0E, 0x1F, 0xD6, 0x75, 0x3D, 0x74, 0xF1}};

class CRectangleObject : public CBaseShapeObject {
public:
    static const ObjectClass kClass;
    CRectangleObject();

    const char* GetRuntimeClassName() const override { return "CRectangleObject"; }
    bool IsKindOf(std::string_view className) const override;
    CRectangleObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void AssignDefaultName() override;
    void PreparePreOwnBufferedImage() override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;

    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // The "Round size" row and its "All", "cx" and "cy" children (null while no grid shows it).
    struct RoundRows {
        GridItemRef category, size, all, cx, cy;
    };
    const RoundRows& GetRoundRows() const { return m_RoundRows; }

    SIZE GetRoundSize() const { return m_RoundSize; }
    void SetRoundSize(SIZE size) { m_RoundSize = size; }
    // Draws into the canvas for a target rectangle in 1/4096 pixel.
    void PrepareImage(const FixedRect& target);

private:
    void ShowRoundRows();
    SIZE m_RoundSize{0, 0};
    RoundRows m_RoundRows;
};

void RegisterShapeObjectClasses(CObjectFactory& factory);
