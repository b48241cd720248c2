#pragma once
// Rectangle and size rows: the value as one line ("l; t; r; b" or "cx; cy") that expands into one
// number row per component and an "All" row that sets every component at once (each clamped to
// its row's spin range). A bound RECT or SIZE gets every new value.

#include <array>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "ui/propertygrid/PropertyGridItemNumber.h"

namespace qc::ui {

class CPropertyGridItemCompound;

// Fields of a text split at ";" as whole numbers: leading blanks skipped, a missing or
// non-numeric field 0, numbers beyond 32 bits saturated.
std::array<int, 4> ParseRectFields(const std::string& text, int count);
RECT ParseRectText(const std::string& text);
SIZE ParseSizeText(const std::string& text);

// A component row ("Left", "Top", ... or "Width", "Height"). Read only exactly when its parent is
// (a row without a parent is read only).
class CPropertyGridItemValue : public CPropertyGridItemNumber {
public:
    CPropertyGridItemValue(const std::string& caption, bool rectParent, int component);
    // The host sets the spin whose range bounds "All" edits (null: unbounded).
    void SetSpinButton(wk::PGInplaceSpin* spin) { m_pSpinButton = spin; }
    wk::PGInplaceSpin* GetSpinButton() const;
    int GetComponent() const { return m_nComponent; }
    bool IsRectParent() const { return m_bRectParent != 0; }
    void OnValueChanged(const std::string& value) override;
    void OnAddedToGrid() override;
    // The parent's answer; true without a parent.
    bool GetReadOnly() const override;

private:
    wk::PGInplaceSpin* m_pSpinButton = nullptr;
    int m_bRectParent;
    int m_nComponent;
};

// The "All" row: every component at once.
class CPropertyGridItemAll : public CPropertyGridItemNumber {
public:
    explicit CPropertyGridItemAll(bool rectParent);
    bool IsRectParent() const { return m_bRectParent != 0; }
    void OnValueChanged(const std::string& value) override;
    void OnAddedToGrid() override;
    bool GetReadOnly() const override;

private:
    int m_bRectParent;
};

// What the rectangle and size rows share: components, children, binding.
class CPropertyGridItemCompound : public TGridRow<wk::PGItem> {
public:
    GridItemKind GetItemKind() const override { return GridItemKind::Plain; }
    int GetComponentCount() const { return m_nCount; }
    const std::array<int, 4>& GetComponents() const { return m_Values; }
    // Stores the components, writes the bound variable, shows the text, updates the children.
    void SetComponents(const std::array<int, 4>& values);
    std::string FormatComponents(const std::array<int, 4>& values) const;
    CPropertyGridItemAll* GetItemAll() const { return m_pItemAll.Get(); }
    CPropertyGridItemValue* GetComponentItem(int i) const;

    void SetValue(const std::string& value) override;
    void SetReadOnly(bool readOnly) override;
    void OnAddedToGrid() override;
    void OnRefresh() override;

protected:
    CPropertyGridItemCompound(const std::string& caption, int count,
                              std::vector<std::string> captions);
    virtual void WriteBound() = 0;
    // The bound variable's components (false without one).
    virtual bool ReadBound(std::array<int, 4>& values) const = 0;
    void UpdateChildItems();

    int m_nCount;
    std::array<int, 4> m_Values{};
    std::vector<std::string> m_Captions;
    qc::TRef<CPropertyGridItemAll> m_pItemAll;
    std::vector<qc::TRef<CPropertyGridItemValue>> m_Items;
};

class CPropertyGridItemRect : public CPropertyGridItemCompound {
public:
    CPropertyGridItemRect(const std::string& caption, const RECT& value, RECT* bind = nullptr);
    virtual void SetRect(const RECT& rc);
    virtual RECT GetRect() const;
    virtual void BindToRect(RECT* bind);

protected:
    void WriteBound() override;
    bool ReadBound(std::array<int, 4>& values) const override;

private:
    RECT* m_pBindRect = nullptr;
};

class CPropertyGridItemSize : public CPropertyGridItemCompound {
public:
    CPropertyGridItemSize(const std::string& caption, const SIZE& value, SIZE* bind = nullptr);
    virtual void SetSize(const SIZE& size);
    virtual SIZE GetSize() const;
    virtual void BindToSize(SIZE* bind);

protected:
    void WriteBound() override;
    bool ReadBound(std::array<int, 4>& values) const override;

private:
    SIZE* m_pBindSize = nullptr;
};

} // namespace qc::ui
