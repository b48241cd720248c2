#pragma once
// The in-place buttons and controls of parameter rows over the window layer's grid: the program's
// buttons (with the hot background and the pictures of rows that are not selected), the key buttons
// with their marker, the two-state toggles, the colour toggles, the spins and the slider. Each
// also answers the model's interfaces (IGridInplaceButton, IGridSpin, IGridSlider).

#include <cstdint>
#include <string>

#include "model/params/GridItem.h"
#include "platform/window/core/PropertyGrid.h"

namespace qc::ui {

// Scales a width given at 96 DPI to the screen's horizontal resolution.
int ScaleGridX(int width96);

// The background of a program button: orange while hot and pressed, light orange while hot;
// always reported as drawn, so the kit's background never shows.
bool DrawHotButtonBackground(wk::PGDrawContext& ctx, const RECT& rc,
                             const wk::PGInplaceButton* button);

// A window-layer button that also answers the model's button interface.
template <class TBase> class TGridButton : public TBase, public IGridInplaceButton {
public:
    explicit TGridButton(int id, GridButtonKind kind) : TBase(id), m_Kind(kind) {}

    int GetID() const override { return TBase::GetID(); }
    IGridItem* GetItem() const override { return dynamic_cast<IGridItem*>(TBase::GetItem()); }
    GridButtonKind GetKind() const override { return m_Kind; }
    void SetIconIndex(int index) override { TBase::SetIconIndex(index); }
    int GetIconIndex() const override { return TBase::GetIconIndex(); }
    void SetCaption(const std::string& caption) override { TBase::SetCaption(caption); }
    std::string GetCaption() const override { return TBase::GetCaption(); }
    void SetTooltip(const std::string& tooltip) override { TBase::SetTooltip(tooltip); }
    std::string GetTooltip() const override { return TBase::GetTooltip(); }
    void SetWidth(int width96) override { TBase::SetWidth(ScaleGridX(width96)); }
    void SetEnabled(bool enabled) override { TBase::SetEnabled(enabled); }
    bool GetEnabled() const override { return TBase::GetEnabled(); }
    void SetVisible(bool visible) override { TBase::SetVisible(visible); }
    bool IsVisible() const override { return TBase::IsVisible(); }
    void SetShowAlways(bool on) override { TBase::SetShowAlways(on); }
    bool GetShowAlways() const override { return TBase::GetShowAlways(); }
    void SetAlignment(int alignment) override { TBase::SetAlignment(alignment); }
    int GetAlignment() const override { return TBase::GetAlignment(); }
    void Redraw() override { TBase::Redraw(); }

protected:
    // The row is the grid's selected row.
    bool RowSelected(const wk::PGDrawContext& ctx) const { return ctx.selected; }

private:
    GridButtonKind m_Kind;
};

// The kit's own button (its look, its background).
class CKitInplaceButton : public TGridButton<wk::PGInplaceButton> {
public:
    explicit CKitInplaceButton(int id) : TGridButton(id, GridButtonKind::Kit) {}
};

// The program's button: icons 100 to 199 are drawn as 200 to 299 on rows that are not selected.
class CPropertyGridInplaceButtonEx : public TGridButton<wk::PGInplaceButton> {
public:
    explicit CPropertyGridInplaceButtonEx(int id, GridButtonKind kind = GridButtonKind::Ex)
        : TGridButton(id, kind) {}
    bool OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) override;
    int GetDrawIconIndex(const wk::PGDrawContext& ctx) const override;
};

// The same with a menu command handed over with a synthetic click (-1: none).
class CPropertyGridInplaceButton : public CPropertyGridInplaceButtonEx {
public:
    explicit CPropertyGridInplaceButton(int id)
        : CPropertyGridInplaceButtonEx(id, GridButtonKind::Command) {}
    void SetCommand(int command) override { m_nCommand = command; }
    int GetCommand() const override { return m_nCommand; }

private:
    int m_nCommand = -1;
};

// Previous, next, set and synchronise keys: icons 123 to 127 are drawn as 128 to 132 on rows that
// are not selected; a square marker in a bottom corner shows a key's value.
class CPropertyGridInplaceKeyButton : public TGridButton<wk::PGInplaceButton> {
public:
    explicit CPropertyGridInplaceKeyButton(int id) : TGridButton(id, GridButtonKind::Key) {}
    void SetMarkerShown(bool on) override;
    bool IsMarkerShown() const override { return m_bMarker; }
    void SetMarkerLeft(bool left) override { m_bMarkerLeft = left; }
    bool IsMarkerLeft() const { return m_bMarkerLeft; }
    void SetMarkerColor(std::uint32_t color) override;
    std::uint32_t GetMarkerColor() const override { return m_clrMarker; }
    bool OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) override;
    int GetDrawIconIndex(const wk::PGDrawContext& ctx) const override;
    void OnDraw(wk::PGDrawContext& ctx, const RECT& rc) override;

private:
    bool m_bMarker = false;
    bool m_bMarkerLeft = true;
    std::uint32_t m_clrMarker = 0xFFFFFF;
};

// A two-state toggle: check-box rows' value toggle and the generic two-state buttons.
class CPropertyGridInplaceBoolButton : public TGridButton<wk::PGInplaceButton> {
public:
    explicit CPropertyGridInplaceBoolButton(int id) : TGridButton(id, GridButtonKind::Bool) {}
    void SetCheck(bool on) override;
    bool GetCheck() const override { return m_bCheck; }
    void SetAlternateIcons(bool on) override;
    bool GetAlternateIcons() const override { return m_bAlternate; }
    // The picture for the row's state: 240/241 (or 242/243 alternate), + 10 on a read-only row
    // whose buttons are not usable, else + 5 on a row that is not selected.
    int ChooseIcon(bool rowSelected) const;
    bool OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) override;
    int GetDrawIconIndex(const wk::PGDrawContext& ctx) const override;
    int GetCheckState() const override { return m_bCheck ? 1 : 0; }

private:
    bool m_bCheck = true;
    bool m_bAlternate = false;
};

// A colour toggle: the button with a swatch of its colour.
class CPropertyGridInplaceColorButton : public TGridButton<wk::PGInplaceButton> {
public:
    explicit CPropertyGridInplaceColorButton(int id) : TGridButton(id, GridButtonKind::Color) {}
    void SetColor(std::uint32_t color) override;
    std::uint32_t GetColor() const override { return m_clr; }
    bool OnDrawBackground(wk::PGDrawContext& ctx, const RECT& rc) override;
    void OnDraw(wk::PGDrawContext& ctx, const RECT& rc) override;

private:
    std::uint32_t m_clr = 0xFFFFFF;
};

// Makes a button of a class.
wk::PGInplaceButton* CreateGridButton(GridButtonKind kind, int id);

// ---- spins and slider ----

// The kit's spin: steps the value as an integer within its range.
class CKitInplaceSpin : public wk::PGInplaceSpin, public IGridSpin {
public:
    void SetRange(int minimum, int maximum) override {
        wk::PGInplaceSpin::SetRange(minimum, maximum);
    }
    int GetMin() const override { return wk::PGInplaceSpin::GetMin(); }
    int GetMax() const override { return wk::PGInplaceSpin::GetMax(); }
};

// The parameters' spin: steps one or two values with the row's divider, step and unit (double rows
// keep their range in thousandths), and clamps the row whenever its value changes.
class CPropertyGridInplaceSpinButton : public CKitInplaceSpin {
public:
    bool OnDeltaPos(int delta) override;
    bool OnEditStep(int delta) override;
    void OnItemValueChanged() override;
    // Steps the row's value text by n steps and gives it to the row as a user edit.
    void Step(int n);
};

// The windowless spin of time-code rows: reserves no room, gives the row the time-code mask and
// limits its edit box to it; stepping the field under the caret comes with the time-code edit.
class CDummyInplaceSpinButton : public CKitInplaceSpin {
public:
    int GetReservedWidth() const override { return 0; }
    void Show(const RECT&, const RECT&) override;
    void Hide() override {}
    void OnItemValueChanged() override {}
    // Arrows step the row's time text like a wheel notch (120 a step).
    bool OnDeltaPos(int delta) override { return Step(delta * 120); }
    bool OnEditStep(int delta) override { return Step(delta * 120); }
    // Steps the row's text (its edit's while it has one) by the field under the caret, Ctrl one
    // field up; signed spins show "+" before non-negative values.
    bool Step(int wheelDelta);
    void SetTimeCodeFormat(const qc::TimeCodeFormat& format, bool signedValue) override;
    const qc::TimeCodeFormat& GetFormat() const { return m_Format; }
    bool IsSigned() const { return m_bSigned; }

private:
    qc::TimeCodeFormat m_Format{1, 30.0};
    bool m_bSigned = false;
};

class CGridInplaceSlider : public wk::PGInplaceSlider, public IGridSlider {
public:
    void SetRange(int minimum, int maximum) override {
        wk::PGInplaceSlider::SetRange(minimum, maximum);
    }
};

wk::PGInplaceSpin* CreateGridSpin(GridSpinKind kind);

} // namespace qc::ui
