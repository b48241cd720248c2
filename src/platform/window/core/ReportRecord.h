#pragma once
// wk: window-free
//
// Records and items of the list (report) control, without any window: a record owns its items in
// column order (item i is shown by the columns whose item index is i), may hold child records
// (tree rows), carries its own row height and answers the control's queries (may it be dragged,
// may blocks be dropped into it). Records are reference counted: a collection holds one reference,
// and rows and selections hold their own, so a record removed from its collection stays valid
// while anything still shows it.
//
// Records and items can be re-created by class name (a drop of rows, a saved layout): a class
// registers itself with WK_DECLARE_REPORT_DYNCREATE / WK_IMPLEMENT_REPORT_DYNCREATE, and
// DoPropExchange writes and reads its values through a PropExchange bag. The base record
// exchanges its flags, its row height, its items (each with its class name) and its children.
//
// The hooks that the window side calls (drawing, clicks, pointer moves, drawing metrics) take
// argument records that only name window classes; the control fills them.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/win/RefCounted.h"
#include "platform/win/WinTypes.h"
#include "platform/window/core/PropExchange.h"

namespace gfx {
class Canvas;
}

namespace wk {

class ReportColumn;
class ReportControl;
class ReportItem;
class ReportRecord;
class ReportRecords;
class ReportRow;

using DWORD_PTR = std::uintptr_t;

// Item alignment: the DT_* text flags in the low bits, and where the icon stands (none of the
// icon bits: at the left).
constexpr int kReportAlignLeft = 0x0;       // DT_LEFT
constexpr int kReportAlignCenter = 0x1;     // DT_CENTER
constexpr int kReportAlignRight = 0x2;      // DT_RIGHT
constexpr int kReportAlignTextMask = 0x3;   // the horizontal text bits
constexpr int kReportAlignVCenter = 0x4;    // DT_VCENTER
constexpr int kReportIconLeft = 0x100000;   // the icon at the cell's left end
constexpr int kReportIconCenter = 0x200000; // the icon in the cell's middle
constexpr int kReportIconRight = 0x400000;  // the icon at the cell's right end
constexpr int kReportIconMask = 0x700000;   // the icon bits
constexpr int kReportAlignDefault = -1;     // the column's alignment
constexpr int kReportNoIcon = -1;

// What the control hands to an item that draws itself.
struct ReportDrawArgs {
    ReportControl* pControl = nullptr;
    ReportRow* pRow = nullptr;
    ReportItem* pItem = nullptr;
    ReportColumn* pColumn = nullptr;
    RECT rcItem{};
    gfx::Canvas* pDC = nullptr;
    int nTextAlign = kReportAlignLeft;
};

// What the control hands to an item for a press, a click or a double click.
struct ReportClickArgs {
    ReportControl* pControl = nullptr;
    ReportRow* pRow = nullptr;
    ReportItem* pItem = nullptr;
    ReportColumn* pColumn = nullptr;
    RECT rcItem{};
    POINT ptClient{};
};

// Drawing values a record may change per cell before the cell is drawn (CLR_DEFAULT: the list's).
struct ReportItemMetrics {
    COLORREF clrForeground = CLR_DEFAULT;
    COLORREF clrBackground = CLR_DEFAULT;
    bool bBold = false;
    int nColumnAlignment = kReportAlignLeft;
};

class ReportItem {
public:
    ReportItem();
    virtual ~ReportItem();
    ReportItem(const ReportItem&) = delete;
    ReportItem& operator=(const ReportItem&) = delete;

    // The name the class registered for re-creation.
    virtual const char* GetRuntimeClassName() const { return "ReportItem"; }

    ReportRecord* GetRecord() const { return m_pRecord; }
    int GetIndex() const; // position in its record, -1 when in none

    // The text shown in a column.
    virtual std::string GetCaption(const ReportColumn* column) const;
    virtual void SetCaption(const std::string& caption) { m_strCaption = caption; }

    int GetIconIndex() const { return m_nIconIndex; }
    void SetIconIndex(int icon) { m_nIconIndex = icon; }
    int GetAlignment() const { return m_nAlignment; }
    void SetAlignment(int alignment) { m_nAlignment = alignment; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetEditable(BOOL editable = TRUE) { m_bEditable = editable; }
    COLORREF GetTextColor() const { return m_clrText; }
    void SetTextColor(COLORREF c) { m_clrText = c; }
    COLORREF GetBackgroundColor() const { return m_clrBackground; }
    void SetBackgroundColor(COLORREF c) { m_clrBackground = c; }
    BOOL IsBold() const { return m_bBold; }
    void SetBold(BOOL bold = TRUE) { m_bBold = bold; }
    const std::string& GetTooltip() const { return m_strTooltip; }
    void SetTooltip(const std::string& tip) { m_strTooltip = tip; }
    DWORD_PTR GetItemData() const { return m_dwData; }
    void SetItemData(DWORD_PTR data) { m_dwData = data; }

    // In-place editing: the text the editor starts with, and the committed text.
    virtual std::string GetEditText() const { return GetCaption(nullptr); }
    virtual void OnEditChanged(const std::string& text) { SetCaption(text); }

    // Hooks of the control. Draw returns non-zero when the item drew itself (else the control's
    // painter draws the caption and icon). OnLButtonDown returns TRUE when the item takes the
    // press over (an own drag): the control then neither selects nor drags rows. OnClick and
    // OnDblClick return TRUE when the item handled the click: the control then sends no click
    // notification and starts no edit.
    virtual int Draw(ReportDrawArgs* args);
    virtual BOOL OnLButtonDown(ReportClickArgs* args);
    virtual BOOL OnClick(ReportClickArgs* args);
    virtual BOOL OnDblClick(ReportClickArgs* args);
    virtual void OnMouseMove(POINT point, ReportControl* control);

    // Sorting: below 0 when this item comes first.
    virtual int Compare(const ReportColumn* column, const ReportItem* other) const;
    // Grouping by this item's column: the group row's caption (records with the same caption
    // share a group; groups are ordered by Compare of their first records' items).
    virtual std::string GetGroupCaption(const ReportColumn* column) const {
        return GetCaption(column);
    }

    virtual void DoPropExchange(PropExchange* px);

protected:
    friend class ReportRecord;
    std::string m_strCaption;

private:
    ReportRecord* m_pRecord = nullptr;
    int m_nIconIndex = kReportNoIcon;
    int m_nAlignment = kReportAlignDefault;
    BOOL m_bEditable = TRUE;
    BOOL m_bBold = FALSE;
    COLORREF m_clrText = CLR_DEFAULT;
    COLORREF m_clrBackground = CLR_DEFAULT;
    std::string m_strTooltip;
    DWORD_PTR m_dwData = 0;
};

// A text cell: the caption is the value unless a caption of its own is set; editing changes the
// value.
class ReportItemText : public ReportItem {
public:
    ReportItemText() = default;
    explicit ReportItemText(const std::string& value) : m_strValue(value) {}
    const char* GetRuntimeClassName() const override { return "ReportItemText"; }
    const std::string& GetValue() const { return m_strValue; }
    void SetValue(const std::string& value) { m_strValue = value; }
    std::string GetCaption(const ReportColumn* column) const override;
    std::string GetEditText() const override { return m_strValue; }
    void OnEditChanged(const std::string& text) override;
    void DoPropExchange(PropExchange* px) override;

private:
    std::string m_strValue;
};

// An icon cell: shows its icon only.
class ReportItemIcon : public ReportItem {
public:
    ReportItemIcon() = default;
    explicit ReportItemIcon(int icon) { SetIconIndex(icon); }
    const char* GetRuntimeClassName() const override { return "ReportItemIcon"; }
    std::string GetCaption(const ReportColumn*) const override { return {}; }
};

// An owning collection of records (the control's top-level records, or a record's children).
class ReportRecords {
public:
    explicit ReportRecords(ReportRecord* owner = nullptr) : m_pOwner(owner) {}
    ~ReportRecords();
    ReportRecords(const ReportRecords&) = delete;
    ReportRecords& operator=(const ReportRecords&) = delete;

    // Takes over the reference the creator holds (a new record's first reference); returns it. A
    // record held by another collection moves here with that collection's reference.
    ReportRecord* Add(ReportRecord* record);
    ReportRecord* InsertAt(int index, ReportRecord* record); // index clamped to 0..count
    // Removing gives up the collection's reference.
    BOOL RemoveAt(int index);
    BOOL RemoveRecord(ReportRecord* record);
    void RemoveAll();
    // The collection's reference goes to the caller (null when out of range).
    ReportRecord* DetachAt(int index);

    int GetCount() const { return int(m_Records.size()); }
    ReportRecord* GetAt(int index) const; // null when out of range
    int IndexOf(const ReportRecord* record) const;
    ReportRecord* GetOwnerRecord() const { return m_pOwner; }

private:
    ReportRecord* m_pOwner;
    std::vector<qc::TRef<ReportRecord>> m_Records;
};

class ReportRecord : public qc::CRefCounted {
public:
    ReportRecord();
    ~ReportRecord() override;

    virtual const char* GetRuntimeClassName() const { return "ReportRecord"; }

    // ---- items, in column order ----
    ReportItem* AddItem(ReportItem* item); // owned from now on; null stays null
    int GetItemCount() const { return int(m_Items.size()); }
    ReportItem* GetItem(int index) const; // null when out of range
    int IndexOf(const ReportItem* item) const;
    void RemoveAllItems();

    // ---- tree ----
    ReportRecords* GetChilds();
    BOOL HasChildren() const { return m_pChildren && m_pChildren->GetCount() > 0; }
    ReportRecord* GetParentRecord() const;
    ReportRecords* GetRecords() const { return m_pRecords; } // the collection that holds it
    int GetIndex() const;                                    // in that collection, else -1
    BOOL IsExpanded() const { return m_bExpanded; }
    void SetExpanded(BOOL expanded = TRUE) { m_bExpanded = expanded; }

    // ---- flags ----
    BOOL IsVisible() const { return m_bVisible; }
    void SetVisible(BOOL visible = TRUE) { m_bVisible = visible; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetEditable(BOOL editable = TRUE) { m_bEditable = editable; }
    // The record's own row height in pixels; -1: the painter's default.
    int GetRowHeight() const { return m_nRowHeight; }
    void SetRowHeight(int height) { m_nRowHeight = height < 0 ? -1 : height; }
    DWORD_PTR GetData() const { return m_dwData; }
    void SetData(DWORD_PTR data) { m_dwData = data; }

    // ---- queries of the control ----
    virtual BOOL CanReceiveBlocks() const { return TRUE; } // blocks may be dragged into the row
    virtual BOOL CanDrag() const { return TRUE; }          // the row may be dragged
    // Drawing values of one cell (the default changes nothing).
    virtual void GetItemMetrics(ReportDrawArgs* args, ReportItemMetrics* metrics);

    // ---- exchange ----
    virtual void DoPropExchange(PropExchange* px);
    // Writes the class name and the record's values into a section.
    void StoreTo(PropExchange* section);
    // Re-creates a record from a section written by StoreTo: its class by name, then its
    // DoPropExchange. Null, with a logged error, when the class is unknown or the values were
    // refused; the caller gets the record's first reference.
    static ReportRecord* CreateFrom(PropExchange* section);

private:
    friend class ReportRecords;
    std::vector<std::unique_ptr<ReportItem>> m_Items;
    std::unique_ptr<ReportRecords> m_pChildren;
    ReportRecords* m_pRecords = nullptr;
    BOOL m_bExpanded = FALSE;
    BOOL m_bVisible = TRUE;
    BOOL m_bEditable = TRUE;
    int m_nRowHeight = -1;
    DWORD_PTR m_dwData = 0;
};

// A list of records that holds a reference to each without owning their place (the dragged or
// dropped records of a drag).
class ReportRecordArray {
public:
    int GetCount() const { return int(m_Records.size()); }
    ReportRecord* GetAt(int index) const; // null when out of range
    void Add(ReportRecord* record);       // a reference of its own; null is skipped
    // Takes over a reference the caller holds (a re-created record's first one).
    void Adopt(ReportRecord* record);
    void RemoveAll() { m_Records.clear(); }

private:
    std::vector<qc::TRef<ReportRecord>> m_Records;
};

// ---- creation by class name ----
using ReportRecordFactory = ReportRecord* (*)();
using ReportItemFactory = ReportItem* (*)();
void RegisterReportRecordClass(const std::string& name, ReportRecordFactory factory);
void RegisterReportItemClass(const std::string& name, ReportItemFactory factory);
// A new object of a registered class (the base classes are always known), or null.
ReportRecord* CreateReportRecord(const std::string& name);
ReportItem* CreateReportItem(const std::string& name);

template <class T> bool RegisterReportClass(const char* name) {
    if constexpr (std::is_base_of_v<ReportRecord, T>)
        RegisterReportRecordClass(name, []() -> ReportRecord* { return new T; });
    else
        RegisterReportItemClass(name, []() -> ReportItem* { return new T; });
    return true;
}

// Text of a cell as list handlers want it: a text cell's value, else the caption.
std::string GetReportItemText(const ReportItem* item);

} // namespace wk

// Registers a record or item class for re-creation by name (drops of rows, saved layouts).
#define WK_DECLARE_REPORT_DYNCREATE(theClass)                                                      \
public:                                                                                            \
    const char* GetRuntimeClassName() const override {                                             \
        return #theClass;                                                                          \
    }

#define WK_IMPLEMENT_REPORT_DYNCREATE(theClass)                                                    \
    [[maybe_unused]] static const bool theClass##_reportClassRegistered_ =                         \
        ::wk::RegisterReportClass<theClass>(#theClass);
