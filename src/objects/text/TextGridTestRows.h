/*
 * Stands in for the real property grid with plain in-memory rows, so tests can read back what an
 * object put into its grid without a window. ScopedFactory installs Factory as the grid item
 * factory, the code under test asks it for rows and nests them under the categories of a Grid, and
 * the test then looks rows up by caption and reads their fields. Lifetime is by reference count: a
 * new row starts with one reference, a parent adds its own, and destroying the Grid releases the
 * tree from the top. Setters that tests have no use for do nothing, and their getters return fixed
 * values.
 */
#pragma once
// Grid rows for the plain text objects' tests: every row kind the objects make, holding its value
// as text and its highlight, with a factory that makes them. Used only by tests.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/params/GridItem.h"
#include "platform/win/FontTypes.h"

namespace textobj::test {

// An in-place button of a row: its id, picture, texts and state.
class InplaceButton : public IGridInplaceButton {
public:
    // The item is the row that owns this button; the pointer is borrowed, and stays good because
    // the button is destroyed with its row.
    InplaceButton(IGridItem* item, GridButtonKind kind, int id)
        : m_item(item), m_kind(kind), m_id(id) {}
    int GetID() const override { return m_id; }
    IGridItem* GetItem() const override { return m_item; }
    GridButtonKind GetKind() const override { return m_kind; }
    void SetIconIndex(int index) override { m_icon = index; }
    int GetIconIndex() const override { return m_icon; }
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    std::string GetCaption() const override { return m_caption; }
    void SetTooltip(const std::string& tooltip) override { m_tooltip = tooltip; }
    std::string GetTooltip() const override { return m_tooltip; }
    // The width is dropped and has no getter, so a test cannot check it.
    void SetWidth(int) override {}
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    bool GetEnabled() const override { return m_enabled; }
    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsVisible() const override { return m_visible; }
    void SetShowAlways(bool) override {}
    bool GetShowAlways() const override { return true; }
    void SetAlignment(int) override {}
    int GetAlignment() const override { return 0; }
    void Redraw() override {}

private:
    IGridItem* m_item;
    GridButtonKind m_kind;
    // An icon index of -1 means that SetIconIndex has not been called yet.
    int m_id, m_icon = -1;
    std::string m_caption, m_tooltip;
    bool m_enabled = true, m_visible = true;
};

template <class I> class TRow : public I {
public:
    TRow(GridItemKind kind, std::string caption, std::string value)
        : m_kind(kind), m_caption(std::move(caption)), m_value(std::move(value)) {}
    void AddRefItem() override { ++m_refs; }
    // Deletes the row when the last reference goes, so rows must be made with new and not touched
    // after their final release. A row that was created (1) and added to a parent (2) survives its
    // creator's release (1) and dies when the parent releases it (0).
    void ReleaseItem() override {
        if (--m_refs == 0)
            delete this;
    }
    GridItemKind GetItemKind() const override { return m_kind; }
    IGrid* GetGrid() const override { return nullptr; }
    // Rows don't record their parent, even after AddChildItem; walking the tree works only
    // downwards.
    IGridItem* GetParentItem() const override { return nullptr; }
    int GetChildCount() const override { return int(m_children.size()); }
    // The index is not checked; callers must stay below GetChildCount.
    IGridItem* GetChild(int i) const override { return m_children[size_t(i)]; }
    // The parent takes its own reference, and the caller keeps the one it had. Adding a child
    // twice would list it twice, with one reference for each entry.
    void AddChildItem(IGridItem* child) override {
        child->AddRefItem();
        m_children.push_back(child);
    }
    std::string GetCaption() const override { return m_caption; }
    void SetCaption(const std::string& c) override { m_caption = c; }
    std::string GetDescription() const override { return {}; }
    void SetDescription(const std::string&) override {}
    std::string GetTooltip() const override { return {}; }
    void SetTooltip(const std::string&) override {}
    std::string GetValue() const override { return m_value; }
    void SetValue(const std::string& v) override { m_value = v; }
    // Stores the text just as SetValue does, so a simulated user edit raises no further
    // notification from the row.
    void OnValueChanged(const std::string& v) override { m_value = v; }
    void SetFlags(unsigned f) override { m_flags = f; }
    unsigned GetFlags() const override { return m_flags; }
    void SetHidden(bool h) override { m_hidden = h; }
    bool IsHidden() const override { return m_hidden; }
    // Looks at this row's own flag alone, since the parent is not known here.
    bool IsHiddenOrParentHidden() const override { return m_hidden; }
    void SetReadOnly(bool r) override { m_readOnly = r; }
    bool GetReadOnly() const override { return m_readOnly; }
    void SetConstraintEdit(bool) override {}
    void Expand() override {}
    void Collapse() override {}
    bool IsExpanded() const override { return true; }
    void Redraw() override {}
    // Only the text is kept; the number that comes with it is dropped.
    void AddConstraint(const std::string& text, std::int64_t) override {
        m_constraints.push_back(text);
    }
    void ClearConstraints() override { m_constraints.clear(); }
    int GetConstraintCount() const override { return int(m_constraints.size()); }
    std::string GetConstraintText(int i) const override { return m_constraints[size_t(i)]; }
    int GetSelectedConstraintIndex() const override { return m_selected; }
    void SetConstraintIndex(int i) override { m_selected = i; }
    // True even while the row has no buttons; use GetInplaceButtonCount to tell.
    bool HasInplaceButtons() const override { return true; }
    int GetInplaceButtonCount() const override { return int(m_buttons.size()); }
    IGridInplaceButton* GetInplaceButton(int i) const override {
        return m_buttons[size_t(i)].get();
    }
    // Linear search in the order of adding. Ids are not checked for duplicates, so the first
    // button with the id wins; an unknown id gives null.
    IGridInplaceButton* FindInplaceButton(int id) const override {
        for (const auto& b : m_buttons)
            if (b->GetID() == id)
                return b.get();
        return nullptr;
    }
    IGridInplaceButton* AddInplaceButton(GridButtonKind kind, int id) override {
        // Each button sits in its own allocation, so pointers handed out earlier stay valid when
        // the vector grows.
        m_buttons.push_back(std::make_unique<InplaceButton>(this, kind, id));
        return m_buttons.back().get();
    }
    bool HasInplaceControls() const override { return false; }
    IGridSpin* AddSpin(GridSpinKind) override { return nullptr; }
    IGridSpin* GetFirstSpin() const override { return nullptr; }
    IGridSlider* AddSlider() override { return nullptr; }
    void SetButtonsUsableWhenReadOnly(bool) override {}
    void SetHighlight(bool on) override { m_highlight = on; }
    bool GetHighlight() const override { return m_highlight; }

    // Virtual because ReleaseItem deletes through TRow while the object may be a derived row. It
    // gives back the references taken in AddChildItem; a child that someone else still holds lives
    // on.
    virtual ~TRow() {
        for (IGridItem* c : m_children)
            c->ReleaseItem();
    }

protected:
    GridItemKind m_kind;
    std::string m_caption, m_value;
    std::vector<std::string> m_constraints;
    std::vector<IGridItem*> m_children;
    std::vector<std::unique_ptr<InplaceButton>> m_buttons;
    // The count starts at 1 for the creator, and a selection of -1 means no constraint has been
    // chosen.
    int m_refs = 1, m_selected = -1;
    unsigned m_flags = 0;
    bool m_highlight = false, m_readOnly = false, m_hidden = false;
};

class ColorRow : public TRow<IGridColorItem> {
public:
    using TRow::TRow;
    void SetColor(std::uint32_t c) override { m_color = c; }
    std::uint32_t GetColor() const override { return m_color; }
    // Public, so that the factory can set the starting value directly and tests can read it; the
    // other typed rows follow the same pattern.
    std::uint32_t m_color = 0;
};
class EnumRow : public TRow<IGridEnumItem> {
public:
    using TRow::TRow;
    void SetEnum(int v) override { m_enum = v; }
    int GetEnum() const override { return m_enum; }
    int m_enum = 0;
};
class BoolRow : public TRow<IGridBoolItem> {
public:
    using TRow::TRow;
    void SetBool(bool v) override { m_bool = v; }
    bool GetBool() const override { return m_bool; }
    void SetYesNoTexts(bool) override {}
    bool GetYesNoTexts() const override { return false; }
    bool m_bool = false;
};
class FontRow : public TRow<IGridFontItem> {
public:
    using TRow::TRow;
    void SetFont(const LOGFONTW& f) override { m_font = f; }
    // Writes the whole structure through the pointer, which must not be null.
    void GetFont(LOGFONTW* f) const override { *f = m_font; }
    LOGFONTW m_font{};
};
class NumberRow : public TRow<IGridNumberItem> {
public:
    using TRow::TRow;
    void SetNumber(long v) override { m_number = v; }
    long GetNumber() const override { return m_number; }
    long m_number = 0;
};
// A key-framed row: its start and end values.
template <class I, class V> class TVarRow : public TRow<I> {
public:
    using TRow<I>::TRow;
    // Replaces both values together; the flag is ignored.
    void SetValues(V first, V second, bool) override { m_values = {first, second}; }
    std::pair<V, V> GetValues() const override { return m_values; }
    // Gives the same pair as GetValues and reports success each time. Both pointers are written
    // without a check.
    bool GetChildValues(V* first, V* second) const override {
        *first = m_values.first;
        *second = m_values.second;
        return true;
    }
    int IsTwoValueMode() const override { return m_two; }
    void SetTwoValueMode(int mode) override { m_two = mode; }
    void AddChildSpins() override {}
    std::pair<V, V> m_values{};
    int m_two = 0;
};
using VarRow = TVarRow<IGridVarItem, int>;
class VarDRow : public TVarRow<IGridVarDItem, double> {
public:
    using TVarRow::TVarRow;
    // Units and value captions are accepted and dropped, so they cannot be verified through this
    // row.
    void SetUnit(const std::string&) override {}
    void SetInitialValueCaption(const std::string&) override {}
    void SetFinalValueCaption(const std::string&) override {}
};
class ButtonRow : public TRow<IGridButtonItem> {
public:
    using TRow::TRow;
    void SetCheck(int l) override { m_latch = l; }
    int GetCheck() const override { return m_latch; }
    // Stays 1 for a row built directly; CreateButtonItem overwrites it with the latch it is given.
    int m_latch = 1;
};

// The grid: its categories, in order.
class Grid : public IGrid {
public:
    // Releases the grid's reference to each category, which in turn releases the rows below. Row
    // pointers a test got from Find are dangling afterwards unless it took a reference.
    ~Grid() {
        for (IGridItem* c : categories)
            c->ReleaseItem();
    }
    // The category's initial reference becomes the grid's own, so the returned pointer is borrowed
    // and the caller must not release it.
    IGridItem* AddGridCategory(const std::string& caption) override {
        categories.push_back(new TRow<IGridItem>(GridItemKind::Category, caption, ""));
        return categories.back();
    }
    // The first row of that caption under any category (depth first).
    IGridItem* Find(const std::string& caption) const {
        // Category captions themselves are not compared, only the rows beneath them.
        for (IGridItem* c : categories)
            if (IGridItem* found = Find(c, caption))
                return found;
        return nullptr;
    }
    std::vector<IGridItem*> categories;

private:
    // Tests a child before that child's own rows, and those before the next sibling. With A
    // holding X, followed by a sibling X, the X inside A is found.
    static IGridItem* Find(IGridItem* row, const std::string& caption) {
        for (int i = 0; i < row->GetChildCount(); ++i) {
            IGridItem* c = row->GetChild(i);
            if (c->GetCaption() == caption)
                return c;
            if (IGridItem* found = Find(c, caption))
                return found;
        }
        return nullptr;
    }
};

// Makes rows with one reference, which belongs to the caller. Kinds that have no test row yield
// null.
class Factory : public IGridItemFactory {
public:
    IGridItem* CreateItem(const std::string& c, const std::string& v) override {
        return new TRow<IGridItem>(GridItemKind::Plain, c, v);
    }
    // The byte pointer is ignored, so changing the row later does not write through it; the value
    // is held in the row alone.
    IGridBoolItem* CreateBoolItem(const std::string& c, bool v, std::uint8_t*) override {
        auto* r = new BoolRow(GridItemKind::Bool, c, "");
        r->m_bool = v;
        return r;
    }
    IGridBoolItem* CreateBoolCtrlItem(const std::string& c, bool v, std::uint8_t*) override {
        auto* r = new BoolRow(GridItemKind::BoolCtrl, c, "");
        r->m_bool = v;
        return r;
    }
    IGridKitBoolItem* CreateKitBoolItem(const std::string&, bool) override { return nullptr; }
    // Drops the flag and makes the same row as CreateKitColorItem, so its kind reads KitColor.
    IGridColorItem* CreateColorItem(bool, const std::string& c, std::uint32_t v) override {
        return CreateKitColorItem(c, v);
    }
    IGridColorItem* CreateKitColorItem(const std::string& c, std::uint32_t v) override {
        auto* r = new ColorRow(GridItemKind::KitColor, c, "");
        r->m_color = v;
        return r;
    }
    // Takes only the caption and the two values from the spec; anything else in it is not
    // recorded.
    IGridVarItem* CreateVarItem(const GridVarSpec& spec) override {
        auto* r = new VarRow(GridItemKind::Var, spec.caption, "");
        r->m_values = {spec.first, spec.second};
        return r;
    }
    IGridVarDItem* CreateVarDItem(const GridVarDSpec& spec) override {
        auto* r = new VarDRow(GridItemKind::VarD, spec.caption, "");
        r->m_values = {spec.first, spec.second};
        return r;
    }
    IGridEnumItem* CreateEnumItem(const std::string& c, int v) override {
        auto* r = new EnumRow(GridItemKind::Enum, c, "");
        r->m_enum = v;
        return r;
    }
    IGridNumberItem* CreateNumberItem(const std::string& c, long v) override {
        auto* r = new NumberRow(GridItemKind::Number, c, "");
        r->m_number = v;
        return r;
    }
    // Such a row reports the kind Number, the same as a plain number row.
    IGridNumberItem* CreateKitNumberItem(const std::string& c, long v) override {
        return CreateNumberItem(c, v);
    }
    IGridDoubleItem* CreateDoubleItem(const std::string&, double) override { return nullptr; }
    IGridFontItem* CreateFontItem(const std::string& c, const LOGFONTW& f) override {
        auto* r = new FontRow(GridItemKind::Font, c, "");
        r->m_font = f;
        return r;
    }
    IGridDateItem* CreateDateItem(const std::string&, const GridDate&) override { return nullptr; }
    IGridButtonItem* CreateButtonItem(const std::string& c, int, int latch) override {
        auto* r = new ButtonRow(GridItemKind::Button, c, "");
        r->m_latch = latch;
        return r;
    }
};

// Installs the factory for one test.
struct ScopedFactory {
    Factory factory;
    ScopedFactory() { SetGridItemFactory(&factory); }
    // Clears the global pointer before the factory member is destroyed. It sets null and does not
    // restore an earlier factory, so two of these must not be nested.
    ~ScopedFactory() { SetGridItemFactory(nullptr); }
};

} // namespace textobj::test
