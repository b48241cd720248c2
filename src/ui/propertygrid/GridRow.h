/*
 * Joins a window-layer property row and the model's row interface in one object, so the model can
 * build and read rows while the window layer draws and edits them. TGridRow derives from both and
 * forwards the interface's calls to its window base. In the other direction, grids, rows, buttons
 * and spins that the window layer returns are cast to the model's interfaces, and one that lacks
 * the interface comes back as null. The concrete classes choose a base and an interface for each
 * kind of row and add typed access to its value. TGridRow keeps the highlight flag, which
 * CDrawItemValue reads while drawing.
 */
#pragma once
// A window-layer row that also answers the model's row interface, and the highlight wrapper of
// rows whose setting differs among the members of an edit group.

#include <cstdint>
#include <string>

#include "model/params/GridItem.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/PropertyGrid.h"
#include "platform/window/core/PropertyGridItems.h"
#include "ui/propertygrid/InplaceButtons.h"

namespace qc::ui {

// The application's highlight colour of rows that differ in the edit group (the settings object
// sets it; a distinct blue until then).
void SetGridHighlightColor(COLORREF color);
// CDrawItemValue asks for the colour each time it draws, so a new colour shows from the next
// drawing on.
COLORREF GetGridHighlightColor();

// Draws a caption that is wider than its place on as many lines as the row was made tall for
// (the properties pane's view gives such rows their height); false when the row keeps the view's
// single-line caption.
bool DrawWrappedCaption(wk::PGDrawContext& ctx, const RECT& rc, const wk::PGItem& item);

// Both bases declare many of the same names, so each forwarding call is qualified with TBase; an
// unqualified call would reach the override itself and recurse without end. The using declarations
// keep the window layer's overloads of AddChildItem and AddInplaceButton visible, which the
// overrides below would otherwise hide.
template <class TBase, class TIface = IGridItem> class TGridRow : public TBase, public TIface {
public:
    using TBase::AddChildItem;
    using TBase::AddInplaceButton;
    using TBase::TBase;

    // References taken through the model's interface go into the window row's own count, so both
    // sides share one lifetime.
    void AddRefItem() override { this->AddRef(); }
    void ReleaseItem() override { this->Release(); }

    // The base draws the caption only when DrawWrappedCaption declines, so it is never drawn
    // twice.
    bool OnDrawCaption(wk::PGDrawContext& ctx, const RECT& rc) override {
        return DrawWrappedCaption(ctx, rc, *this) || TBase::OnDrawCaption(ctx, rc);
    }

    // Null when the row is in no grid, and also when its grid does not implement the model's
    // IGrid.
    IGrid* GetGrid() const override { return dynamic_cast<IGrid*>(TBase::GetGrid()); }
    IGridItem* GetParentItem() const override {
        return dynamic_cast<IGridItem*>(TBase::GetParentItem());
    }
    int GetChildCount() const override { return TBase::GetChildCount(); }
    // GetChildCount also counts children that do not implement IGridItem, and those come back as
    // null here, so a loop over the children has to check each one.
    IGridItem* GetChild(int index) const override {
        return dynamic_cast<IGridItem*>(TBase::GetChild(index));
    }
    // Only a child that is also a window-layer row can be added; any other, or null, is ignored
    // without a sign to the caller.
    void AddChildItem(IGridItem* child) override {
        if (auto* item = dynamic_cast<wk::PGItem*>(child))
            TBase::AddChildItem(item);
    }

    std::string GetCaption() const override { return TBase::GetCaption(); }
    void SetCaption(const std::string& caption) override { TBase::SetCaption(caption); }
    std::string GetDescription() const override { return TBase::GetDescription(); }
    void SetDescription(const std::string& text) override { TBase::SetDescription(text); }
    std::string GetTooltip() const override { return TBase::GetTooltip(); }
    void SetTooltip(const std::string& text) override { TBase::SetTooltip(text); }
    std::string GetValue() const override { return TBase::GetValue(); }
    void SetValue(const std::string& value) override { TBase::SetValue(value); }
    void OnValueChanged(const std::string& value) override { TBase::OnValueChanged(value); }

    void SetFlags(unsigned flags) override { TBase::SetFlags(flags); }
    unsigned GetFlags() const override { return TBase::GetFlags(); }
    void SetHidden(bool hidden) override { TBase::SetHidden(hidden); }
    bool IsHidden() const override { return TBase::IsHidden(); }
    bool IsHiddenOrParentHidden() const override { return TBase::IsHiddenOrParentHidden(); }
    void SetReadOnly(bool readOnly) override { TBase::SetReadOnly(readOnly); }
    bool GetReadOnly() const override { return TBase::GetReadOnly(); }
    void SetConstraintEdit(bool on) override { TBase::SetConstraintEdit(on); }
    void Expand() override { TBase::Expand(); }
    void Collapse() override { TBase::Collapse(); }
    bool IsExpanded() const override { return TBase::IsExpanded(); }
    void Redraw() override { TBase::Redraw(); }

    void AddConstraint(const std::string& text, std::int64_t data) override {
        TBase::AddConstraint(text, LPARAM(data));
    }
    void ClearConstraints() override { TBase::ClearConstraints(); }
    int GetConstraintCount() const override { return TBase::GetConstraintCount(); }
    // An index without a choice gives an empty string, which cannot be told from a choice whose
    // text is empty.
    std::string GetConstraintText(int index) const override {
        const wk::PGConstraint* c = TBase::GetConstraint(index);
        return c ? c->text : std::string();
    }
    int GetSelectedConstraintIndex() const override { return TBase::GetCurrentConstraint(); }
    void SetConstraintIndex(int index) override { TBase::SetConstraintIndex(index); }

    // Says that this kind of row can hold buttons, not that it has one; GetInplaceButtonCount
    // tells that.
    bool HasInplaceButtons() const override { return true; }
    int GetInplaceButtonCount() const override { return TBase::GetInplaceButtonCount(); }
    IGridInplaceButton* GetInplaceButton(int index) const override {
        return dynamic_cast<IGridInplaceButton*>(TBase::GetInplaceButton(index));
    }
    // Null when no button has this id, and also when the button found does not implement the
    // model's button interface.
    IGridInplaceButton* FindInplaceButton(int id) const override {
        return dynamic_cast<IGridInplaceButton*>(TBase::FindInplaceButton(id));
    }
    // The local reference takes over the one from creation and releases it on return, so the row
    // has to hold the button from then on. The result is a borrowed pointer that lasts only as
    // long as the button does.
    IGridInplaceButton* AddInplaceButton(GridButtonKind kind, int id) override {
        wk::PGButtonRef b = wk::PGButtonRef::Adopt(CreateGridButton(kind, id));
        TBase::AddInplaceButton(b.Get());
        return dynamic_cast<IGridInplaceButton*>(b.Get());
    }
    bool HasInplaceControls() const override { return true; }
    // Ownership works as for AddInplaceButton: the row keeps the spin and the caller gets a
    // borrowed pointer.
    IGridSpin* AddSpin(GridSpinKind kind) override {
        qc::TRef<wk::PGInplaceControl> spin =
            qc::TRef<wk::PGInplaceControl>::Adopt(CreateGridSpin(kind));
        TBase::AddInplaceControl(spin.Get());
        return dynamic_cast<IGridSpin*>(spin.Get());
    }
    IGridSpin* GetFirstSpin() const override {
        return dynamic_cast<IGridSpin*>(TBase::GetInplaceSpin());
    }
    IGridSlider* AddSlider() override {
        qc::TRef<wk::PGInplaceControl> slider =
            qc::TRef<wk::PGInplaceControl>::Adopt(new CGridInplaceSlider());
        TBase::AddInplaceControl(slider.Get());
        return dynamic_cast<IGridSlider*>(slider.Get());
    }
    void SetButtonsUsableWhenReadOnly(bool on) override { TBase::SetButtonsUsableWhenReadOnly(on); }

    void SetHighlight(bool on) override {
        if (m_bHighlight == on)
            return;
        // The flag is stored before the redraw because the drawing code reads it. The early return
        // above spares a redraw when nothing changes.
        m_bHighlight = on;
        TBase::Redraw();
    }
    bool GetHighlight() const override { return m_bHighlight; }
    void SetSecret(bool secret) override { TBase::SetSecret(secret); }
    bool IsSecret() const override { return TBase::IsSecret(); }
    // Follows the highlight flag, so a row whose setting differs in the edit group also counts as
    // marked.
    bool IsValueMarked() const override { return m_bHighlight; }

private:
    bool m_bHighlight = false;
};

// Draws the caption and the value in the highlight colour while the highlight flag is set, before
// the row's own drawing.
template <class T> class CDrawItemValue : public T {
public:
    using T::T;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override {
        if (this->GetHighlight()) {
            // The colour goes both into the context and into the device context, so the row's own
            // drawing finds it whichever of the two it uses.
            ctx.text = GetGridHighlightColor();
            ctx.dc.SetTextColor(ctx.text);
        }
        return T::OnDrawItemValue(ctx, rcValue);
    }
    bool OnDrawCaption(wk::PGDrawContext& ctx, const RECT& rc) override {
        // The selected row of a focused grid keeps the view's caption colour. A row that is
        // selected while the grid lacks the focus is still highlighted, and the value above has no
        // such exception.
        if (this->GetHighlight() && !(ctx.selected && ctx.focused))
            ctx.dc.SetTextColor(GetGridHighlightColor());
        return T::OnDrawCaption(ctx, rc);
    }
};

// ---- the kit's rows as the model sees them ----
class CGridPlainItem : public TGridRow<wk::PGItem> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::Plain; }
};

class CGridCategoryItem : public TGridRow<wk::PGCategory> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::Category; }
};

class CGridKitBoolItem : public TGridRow<wk::PGItemBool, IGridKitBoolItem> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::KitBool; }
    void SetTrueFalseText(const std::string& t, const std::string& f) override {
        wk::PGItemBool::SetTrueFalseText(t, f);
    }
    bool GetBool() const override { return wk::PGItemBool::GetBool(); }
};

class CGridKitColorItem : public TGridRow<wk::PGItemColor, IGridColorItem> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::KitColor; }
    void SetColor(std::uint32_t color) override { wk::PGItemColor::SetColor(color); }
    std::uint32_t GetColor() const override { return wk::PGItemColor::GetColor(); }
};

class CGridEnumItem : public TGridRow<wk::PGItemEnum, IGridEnumItem> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::Enum; }
    void SetEnum(int value) override { wk::PGItemEnum::SetEnum(value); }
    int GetEnum() const override { return wk::PGItemEnum::GetEnum(); }
    // Choices added later name the value at once.
    void AddConstraint(const std::string& text, std::int64_t data) override {
        // Setting the number to itself makes the row look up its text again. If the value 2 is set
        // before its choice exists, the text appears as soon as a choice with data 2 is added.
        wk::PGItemEnum::AddConstraint(text, LPARAM(data));
        wk::PGItemEnum::SetEnum(wk::PGItemEnum::GetEnum());
    }
};

class CGridKitNumberItem : public TGridRow<wk::PGItemNumber, IGridNumberItem> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::KitNumber; }
    void SetNumber(long value) override { wk::PGItemNumber::SetNumber(value); }
    long GetNumber() const override { return wk::PGItemNumber::GetNumber(); }
};

class CGridFontItem : public TGridRow<wk::PGItemFont, IGridFontItem> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::Font; }
    void SetFont(const LOGFONTW& font) override { wk::PGItemFont::SetFont(font); }
    void GetFont(LOGFONTW* font) const override { wk::PGItemFont::GetFont(font); }
};

class CGridDateItem : public TGridRow<wk::PGItemDate, IGridDateItem> {
public:
    using TGridRow::TGridRow;
    GridItemKind GetItemKind() const override { return GridItemKind::Date; }
    void SetDate(const GridDate& d) override {
        // The fields are matched by position, here and in GetDate, so adding or moving a field in
        // either date struct means changing both conversions.
        wk::PGItemDate::SetDate(
            wk::PGDate{d.valid, d.year, d.month, d.day, d.hour, d.minute, d.second});
    }
    GridDate GetDate() const override {
        // Refers to the row's own date; the result below is a copy that later edits of the row do
        // not touch.
        const wk::PGDate& d = wk::PGItemDate::GetDate();
        return GridDate{d.valid, d.year, d.month, d.day, d.hour, d.minute, d.second};
    }
};

} // namespace qc::ui
