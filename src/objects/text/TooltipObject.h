#pragma once
// CTooltipObject (class id 21), the callout: a plain text drawn inside a frame, a filled
// rectangle or rounded rectangle with an outline and, for twelve of its thirteen shape types, a
// triangular pointer leaving the frame on one side. It always draws its whole text (no subtitle
// mode). The frame is drawn through the image's canvas, the text through the string layer.

#include <array>

#include "objects/text/TextObject.h"

extern const FMTID FMTID_TooltipObject; // {BBE43E2E-E255-4640-9ED0-D67B82F4125A}

// Where the pointer and the body lie, as fractions of the frame area (tip, body) and of the body
// (base points).
struct CalloutGeometry {
    double tipX = 0, tipY = 0;
    double base1X = 0, base1Y = 0, base2X = 0, base2Y = 0;
    double left = 0, top = 0, right = 1, bottom = 1;
};
// The geometry of a shape type (types outside 0 to 11 have no pointer).
CalloutGeometry CalloutGeometryOf(int type);

class CTooltipObject : public CTextObject {
public:
    static const ObjectClass kClass;
    CTooltipObject();
    ~CTooltipObject() override;

    const char* GetRuntimeClassName() const override { return "CTooltipObject"; }
    bool IsKindOf(std::string_view className) const override;
    CTooltipObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void PreparePreOwnBufferedImage() override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;
    void ResetParameterCaches() override;
    void FillPropertyGrid(IGrid* grid) override;
    bool OnPropertyChanged(PropertyChangeNotice& notice) override;

    // Stores the shape type and its geometry.
    void SetCalloutType(int type);
    const CalloutGeometry& Geometry() const { return m_geometry; }

    std::int32_t m_objectType = 12;
    std::int32_t m_lineWidth = 1;
    std::int32_t m_roundCX = 20, m_roundCY = 20;
    std::int32_t m_transparency = 0;
    std::uint32_t m_shapeColor = 0x808080;
    std::int32_t m_useAntiAliasing = 1;

    enum CalloutRow {
        kCalloutCategory,
        kCalloutRound,
        kCalloutPen,
        kCalloutTransparency,
        kCalloutPenColor,
        kCalloutThickness,
        kCalloutAntialiasing,
        kCalloutRowCount,
    };
    IGridItem* GetCalloutRow(CalloutRow row) const { return m_calloutRows[size_t(row)]; }

private:
    CalloutGeometry m_geometry;
    std::array<IGridItem*, kCalloutRowCount> m_calloutRows{};
};
