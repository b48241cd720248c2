#pragma once
// The program's number rows: a whole number (the kit's number row with a drag part and a step) and
// a double. Dragging them sideways comes with the grid view of the custom property grid.

#include "ui/propertygrid/GridRow.h"

namespace qc::ui {

class CPropertyGridItemNumber : public TGridRow<wk::PGItemNumber, IGridNumberItem> {
public:
    CPropertyGridItemNumber(const std::string& caption, long value) : TGridRow(caption, value) {}
    GridItemKind GetItemKind() const override { return GridItemKind::Number; }
    void SetNumber(long value) override { wk::PGItemNumber::SetNumber(value); }
    long GetNumber() const override { return wk::PGItemNumber::GetNumber(); }
    int GetDragZone() const { return m_nDragZone; }
    void SetDragStep(int step) { m_nStep = step; }
    int GetDragStep() const { return m_nStep; }

    // Dragging the value sideways: half a step per pixel, Ctrl ten steps (or a hundredth of the
    // spin's range), clamped to the spin's range unless it is 0..0.
    bool CanDragValue() const override { return IsAllowEdit(); }
    int HitTestDragPart(wk::PGView* view, POINT pt) override;
    void DragValue(int part, int dx, int dy) override;
    wk::HCURSOR GetDragCursor(wk::PGView* view, POINT pt) override;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override;

protected:
    int m_nDragZone = -1;
    int m_nStep = 1;
};

class CPropertyGridItemDouble : public TGridRow<wk::PGItem, IGridDoubleItem> {
public:
    CPropertyGridItemDouble(const std::string& caption, double value);
    GridItemKind GetItemKind() const override { return GridItemKind::Double; }
    void SetDouble(double value) override;
    double GetDouble() const override { return m_dValue; }
    void SetValue(const std::string& value) override;
    int GetDragZone() const { return m_nDragZone; }
    void SetDragStep(int step) { m_nStep = step; }
    int GetDragStep() const { return m_nStep; }

    bool CanDragValue() const override { return IsAllowEdit(); }
    int HitTestDragPart(wk::PGView* view, POINT pt) override;
    void DragValue(int part, int dx, int dy) override;
    wk::HCURSOR GetDragCursor(wk::PGView* view, POINT pt) override;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override;

protected:
    double m_dValue = 0;
    int m_nDragZone = -1;
    int m_nStep = 1;
};

} // namespace qc::ui
