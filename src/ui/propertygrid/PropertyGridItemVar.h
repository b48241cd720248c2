#pragma once
// The rows of key-framed numbers: one value, or a first and a last value separated by ";" with the
// unit after the last, and the "Initial value" and "Final value" sub-rows. Typing one number makes
// the row show one value, typing two makes it show two; a constant-only row takes one value and
// has no sub-rows. Values can be dragged with the mouse, and a right click on the changing-mode
// button opens the changing-mode menu.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/propertygrid/GridRow.h"

namespace qc::ui {

template <class TValue> class CVarSubRow;

// What the integer and the double rows share. Integer values are stored units (shown value ×
// divider); double values are shown values.
template <class TValue, class TIface> class CVarRowBase : public TGridRow<wk::PGItem, TIface> {
public:
    using Value = TValue;
    using Pair = std::pair<TValue, TValue>;

    CVarRowBase(const std::string& caption, const std::string& unit, TValue step, int divider,
                bool constantOnly, bool compound, int twoValueMode, TValue first, TValue second);

    void SetValues(TValue first, TValue second, bool redraw) override;
    Pair GetValues() const override;
    bool GetChildValues(TValue* first, TValue* second) const override;
    int IsTwoValueMode() const override { return m_nTwoValueMode; }
    void SetTwoValueMode(int mode) override { m_nTwoValueMode = m_bConstantOnly ? 0 : mode; }
    void AddChildSpins() override;

    // The value text of the current values (one value when two-value mode is off or the row is
    // constant only).
    std::string FormatValues() const;
    std::string FormatOne(TValue value, bool withUnit = true) const;
    std::string FormatPair(TValue first, TValue second) const;
    // A number read from the start of a text in the row's stored form.
    TValue ParseOne(const std::string& text) const;
    // Into the spin's range (thousandths for doubles); unchanged without a spin.
    TValue Clamp(TValue value) const;
    bool HasSpinRange(TValue* minimum, TValue* maximum) const;

    // Text typed or set: "a" or "a; b" (constant-only rows ignore what follows ";").
    void SetValue(const std::string& value) override;
    void SetReadOnly(bool readOnly) override;
    void OnAddedToGrid() override;
    bool OnRButtonDown(UINT flags, POINT pt) override;

    // ---- dragging ----
    bool CanDragValue() const override { return this->IsAllowEdit(); }
    int HitTestDragPart(wk::PGView* view, POINT pt) override;
    void DragValue(int part, int dx, int dy) override;
    wk::HCURSOR GetDragCursor(wk::PGView* view, POINT pt) override;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override;
    int GetDragZone() const { return m_nDragZone; }

    bool IsConstantOnly() const { return m_bConstantOnly; }
    bool IsCompound() const { return m_bCompound; }
    int GetDivider() const { return m_nDivider; }
    TValue GetStep() const { return m_Step; }
    const std::string& GetUnit() const { return m_strUnit; }
    TValue GetFirst() const { return m_First; }
    TValue GetSecond() const { return m_Second; }
    // A sub-row's edit: its value replaces the first or second value and the parent reports the
    // change as its own user edit.
    void OnChildEdited(int which, TValue value);

protected:
    std::string m_strUnit;
    TValue m_Step;
    int m_nDivider;
    bool m_bConstantOnly;
    bool m_bCompound;
    int m_nTwoValueMode;
    TValue m_First;
    TValue m_Second;
    int m_nDragZone = -1;
    qc::TRef<CVarSubRow<TValue>> m_Initial;
    qc::TRef<CVarSubRow<TValue>> m_Final;
};

class CPropertyGridItemVar : public CVarRowBase<int, IGridVarItem> {
public:
    explicit CPropertyGridItemVar(const GridVarSpec& spec);
    GridItemKind GetItemKind() const override { return GridItemKind::Var; }
};

class CPropertyGridItemVarD : public CVarRowBase<double, IGridVarDItem> {
public:
    explicit CPropertyGridItemVarD(const GridVarDSpec& spec);
    GridItemKind GetItemKind() const override { return GridItemKind::VarD; }
    void SetUnit(const std::string& unit) override;
    void SetInitialValueCaption(const std::string& caption) override;
    void SetFinalValueCaption(const std::string& caption) override;
};

// The "Initial value" (which 0) and "Final value" (which 1) sub-rows. Read-only exactly when the
// parent is (a detached sub-row counts as read-only).
template <class TValue> class CVarSubRow : public TGridRow<wk::PGItem> {
public:
    CVarSubRow(const std::string& caption, int which);
    GridItemKind GetItemKind() const override {
        return std::is_same_v<TValue, double> ? GridItemKind::VarDouble : GridItemKind::VarNumber;
    }
    int GetWhich() const { return m_nWhich; }
    TValue GetNumber() const { return m_Value; }
    void SetNumber(TValue value);
    void OnValueChanged(const std::string& value) override;
    bool CanDragValue() const override { return this->IsAllowEdit(); }
    int HitTestDragPart(wk::PGView* view, POINT pt) override;
    void DragValue(int part, int dx, int dy) override;
    void OnAddedToGrid() override;

private:
    template <class, class> friend class CVarRowBase;
    int m_nWhich;
    TValue m_Value{};
};
using CPropertyGridItemVarNumber = CVarSubRow<int>;
using CPropertyGridItemVarDouble = CVarSubRow<double>;

// The template galleries the changing-mode menu offers: the main window's template items (ids 1 to
// 99 go to the "..." button) and the application's key-point curve items (ids from 105 go to the
// changing-mode button); each source answers its items, or none.
struct GalleryEntry {
    UINT id = 0;
    std::string caption;
};
using GallerySource = std::function<std::vector<GalleryEntry>()>;
void SetChangingModeGallerySources(GallerySource mainWindowTemplates, GallerySource curveItems);

// Shows the changing-mode menu of a number row at a screen point and carries out the choice.
void ShowChangingModeMenu(wk::PGItem* row, bool compound, POINT screen);

} // namespace qc::ui
