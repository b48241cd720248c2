#pragma once
// The property grid as parameters, objects and effects see it. The model builds and reads its rows
// through these interfaces only; the window layer's grid implements them (src/ui/propertygrid) and
// installs the factory that makes rows of each class. Nothing here draws or knows windows.
//
// Rows are reference counted: the grid holds the rows it shows, a parameter holds the row it made
// (TGridItemRef), and a row lives until its last holder lets go. A row that is not in a grid takes
// every call and shows nothing.

#include <cstdint>
#include <string>
#include <utility>

#include "base/timecode/TimeCode.h"
#include "platform/win/WinTypes.h"

struct LOGFONTW;
class CBaseParameter;
class IGrid;
class IGridItem;

// In-place button classes: the kit's plain button, the program's button with pictures for rows not
// selected, the same with a menu command, the key buttons with a marker, the two-state buttons and
// the colour buttons.
enum class GridButtonKind { Kit, Ex, Command, Key, Bool, Color };

// Alignment in the value area.
enum : int { kGridAlignLeft = 0, kGridAlignRight = 2 };

// Item flags (the kit's): an edit box, the expand button, a list of choices.
enum : unsigned { kGridItemHasEdit = 1, kGridItemHasExpandButton = 2, kGridItemHasComboButton = 4 };

class IGridInplaceButton {
public:
    virtual int GetID() const = 0;
    virtual IGridItem* GetItem() const = 0;
    virtual GridButtonKind GetKind() const = 0;
    virtual void SetIconIndex(int index) = 0;
    virtual int GetIconIndex() const = 0;
    // Setting a caption makes the button as wide as the text plus 6 pixels.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string GetCaption() const = 0;
    virtual void SetTooltip(const std::string& tooltip) = 0;
    virtual std::string GetTooltip() const = 0;
    // Width given at 96 DPI; the grid scales it to the screen.
    virtual void SetWidth(int width96) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool GetEnabled() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetShowAlways(bool on) = 0;
    virtual bool GetShowAlways() const = 0;
    virtual void SetAlignment(int alignment) = 0;
    virtual int GetAlignment() const = 0;
    virtual void Redraw() = 0;

    // Key buttons: a small square marker in a bottom corner.
    virtual void SetMarkerShown(bool) {}
    virtual bool IsMarkerShown() const { return false; }
    virtual void SetMarkerLeft(bool) {}
    virtual void SetMarkerColor(std::uint32_t) {}
    virtual std::uint32_t GetMarkerColor() const { return 0; }
    // Two-state buttons.
    virtual void SetCheck(bool) {}
    virtual bool GetCheck() const { return false; }
    virtual void SetAlternateIcons(bool) {}
    virtual bool GetAlternateIcons() const { return false; }
    // Colour buttons.
    virtual void SetColor(std::uint32_t) {}
    virtual std::uint32_t GetColor() const { return 0; }
    // Buttons that carry a menu command (-1: none).
    virtual void SetCommand(int) {}
    virtual int GetCommand() const { return -1; }

protected:
    ~IGridInplaceButton() = default;
};

// Spin classes: the parameters' spin (steps one or two values with the row's divider and unit),
// the kit's plain spin, and the windowless spin of time-code rows.
enum class GridSpinKind { Parameter, Kit, TimeCode };

class IGridSpin {
public:
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual int GetMin() const = 0;
    virtual int GetMax() const = 0;
    // Time-code spins: the format and whether the value may be negative.
    virtual void SetTimeCodeFormat(const qc::TimeCodeFormat&, bool /*signedValue*/) {}

protected:
    ~IGridSpin() = default;
};

class IGridSlider {
public:
    virtual void SetRange(int minimum, int maximum) = 0;

protected:
    ~IGridSlider() = default;
};

// Row classes.
enum class GridItemKind {
    Plain,
    Category,
    Bool,     // the parameters' check box
    BoolCtrl, // the check box of settings grids
    KitBool,  // the kit's yes/no choice
    Color,    // the parameters' colour (with an RGB sub-row on key-framed rows)
    KitColor,
    Var,  // key-framed integer
    VarD, // key-framed double
    VarNumber,
    VarDouble,
    Enum,
    Number,    // the program's number row
    KitNumber, // the kit's number row
    Double,
    Font,
    Date,
    Button,
    PageHost, // a row that hosts one of the shared curve pages
    PageNull, // an empty row that reserves room below a hosted page
};

class IGridItem {
public:
    virtual void AddRefItem() = 0;
    virtual void ReleaseItem() = 0;
    virtual GridItemKind GetItemKind() const = 0;

    // Null while the row is not in a grid.
    virtual IGrid* GetGrid() const = 0;
    virtual IGridItem* GetParentItem() const = 0;
    virtual int GetChildCount() const = 0;
    virtual IGridItem* GetChild(int index) const = 0;
    // Adds a child row (the parent takes a reference of its own).
    virtual void AddChildItem(IGridItem* child) = 0;

    virtual std::string GetCaption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string GetDescription() const = 0;
    virtual void SetDescription(const std::string& text) = 0;
    virtual std::string GetTooltip() const = 0;
    virtual void SetTooltip(const std::string& text) = 0;
    virtual std::string GetValue() const = 0;
    // The kit's plain set-value operation (kinds parse the text into their values).
    virtual void SetValue(const std::string& value) = 0;
    // The user's edit: sets the value and tells the grid's owner.
    virtual void OnValueChanged(const std::string& value) = 0;

    virtual void SetFlags(unsigned flags) = 0;
    virtual unsigned GetFlags() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    virtual bool IsHidden() const = 0;
    virtual bool IsHiddenOrParentHidden() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual bool GetReadOnly() const = 0;
    virtual void SetConstraintEdit(bool on) = 0;
    virtual void Expand() = 0;
    virtual void Collapse() = 0;
    virtual bool IsExpanded() const = 0;
    virtual void Redraw() = 0;

    // The list of choices.
    virtual void AddConstraint(const std::string& text, std::int64_t data) = 0;
    virtual void ClearConstraints() = 0;
    virtual int GetConstraintCount() const = 0;
    virtual std::string GetConstraintText(int index) const = 0;
    // Index of the choice the value names (-1: none).
    virtual int GetSelectedConstraintIndex() const = 0;
    virtual void SetConstraintIndex(int index) = 0;

    // In-place buttons and controls. Rows without a collection take none.
    virtual bool HasInplaceButtons() const = 0;
    virtual int GetInplaceButtonCount() const = 0;
    virtual IGridInplaceButton* GetInplaceButton(int index) const = 0;
    virtual IGridInplaceButton* FindInplaceButton(int id) const = 0;
    virtual IGridInplaceButton* AddInplaceButton(GridButtonKind kind, int id) = 0;
    virtual bool HasInplaceControls() const = 0;
    virtual IGridSpin* AddSpin(GridSpinKind kind) = 0;
    virtual IGridSpin* GetFirstSpin() const = 0;
    virtual IGridSlider* AddSlider() = 0;
    // The buttons stay usable while the row is read only.
    virtual void SetButtonsUsableWhenReadOnly(bool on) = 0;

    // The highlight of rows whose setting differs among the members of the edit group: caption
    // and value drawn in the application's highlight colour.
    virtual void SetHighlight(bool on) = 0;
    virtual bool GetHighlight() const = 0;

    // A secret (a password or key): the change log writes "***" in place of its value.
    virtual void SetSecret(bool) {}
    virtual bool IsSecret() const { return false; }

protected:
    ~IGridItem() = default;
};

// The parameters' check box.
class IGridBoolItem : public IGridItem {
public:
    virtual void SetBool(bool value) = 0;
    virtual bool GetBool() const = 0;
    // The toggle's tooltip uses the yes/no words (else the enabled/disabled texts).
    virtual void SetYesNoTexts(bool on) = 0;
    virtual bool GetYesNoTexts() const = 0;
};

// The kit's yes/no choice.
class IGridKitBoolItem : public IGridItem {
public:
    virtual void SetTrueFalseText(const std::string& trueText, const std::string& falseText) = 0;
    virtual bool GetBool() const = 0;
};

class IGridColorItem : public IGridItem {
public:
    virtual void SetColor(std::uint32_t color) = 0;
    virtual std::uint32_t GetColor() const = 0;
    // The parameters' colour row: the key-framed main row and its RGB sub-row.
    virtual bool IsKeyFramedMainRow() const { return false; }
    virtual IGridColorItem* GetRgbItem() const { return nullptr; }
    // Replaces (and releases) the RGB sub-row; the main row adds it as its child.
    virtual void SetRgbItem(IGridColorItem*) {}
    // The fixed-colour mark: the toggle is disabled, and the RGB sub-row draws its text.
    virtual void SetFixedColor(bool) {}
    virtual bool IsFixedColor() const { return false; }
};

// The key-framed integer's row (one value, or a first and a second).
class IGridVarItem : public IGridItem {
public:
    virtual void SetValues(int first, int second, bool redraw) = 0;
    // The value text parsed, clamped to the spin's range.
    virtual std::pair<int, int> GetValues() const = 0;
    // The sub-rows' values; false unless both exist.
    virtual bool GetChildValues(int* first, int* second) const = 0;
    virtual int IsTwoValueMode() const = 0;
    virtual void SetTwoValueMode(int mode) = 0;
    // Gives the sub-rows spins with the row's range.
    virtual void AddChildSpins() = 0;
};

class IGridVarDItem : public IGridItem {
public:
    virtual void SetValues(double first, double second, bool redraw) = 0;
    virtual std::pair<double, double> GetValues() const = 0;
    virtual bool GetChildValues(double* first, double* second) const = 0;
    virtual int IsTwoValueMode() const = 0;
    virtual void SetTwoValueMode(int mode) = 0;
    virtual void AddChildSpins() = 0;
    virtual void SetUnit(const std::string& unit) = 0;
    virtual void SetInitialValueCaption(const std::string& caption) = 0;
    virtual void SetFinalValueCaption(const std::string& caption) = 0;
};

class IGridEnumItem : public IGridItem {
public:
    virtual void SetEnum(int value) = 0;
    virtual int GetEnum() const = 0;
};

class IGridNumberItem : public IGridItem {
public:
    virtual void SetNumber(long value) = 0;
    virtual long GetNumber() const = 0;
};

class IGridDoubleItem : public IGridItem {
public:
    virtual void SetDouble(double value) = 0;
    virtual double GetDouble() const = 0;
};

class IGridFontItem : public IGridItem {
public:
    virtual void SetFont(const LOGFONTW& font) = 0;
    virtual void GetFont(LOGFONTW* font) const = 0;
};

// A date row's value (valid false: empty or unreadable).
struct GridDate {
    bool valid = false;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class IGridDateItem : public IGridItem {
public:
    virtual void SetDate(const GridDate& date) = 0;
    virtual GridDate GetDate() const = 0;
};

// A row with a push button over it: a click flips the latch (1 idle, 0 clicked).
class IGridButtonItem : public IGridItem {
public:
    virtual void SetCheck(int latch) = 0;
    virtual int GetCheck() const = 0;
};

// The grid itself.
class IGrid {
public:
    // Adds a category (the grid holds it).
    virtual IGridItem* AddGridCategory(const std::string& caption) = 0;

protected:
    ~IGrid() = default;
};

// What a row hosting a shared curve page is made with. The page is the editor's (one per page
// template and mode); the row attaches it to the object and data while the row is shown.
class CBaseObject;
struct GridPageRowSpec {
    int page = 0;                  // 309 the RGB/YUV curves, 310 the HSL/HSV colour points
    int mode = 0;                  // RGB 0 or YUV 1; HSL 0 or HSV 1
    void* data = nullptr;          // the curve set or the colour-point list the page edits
    CBaseObject* object = nullptr; // the edited object (the row holds a counted reference)
    int rowHeight = -1;            // -1: the window's height, measured once
    int windowHeight = -1;         // -1: the row's height
};
// Most pixels one row of a hosted page takes; null rows below cover the rest.
constexpr int kGridPageRowMax = 220;

// What a key-framed number row is made with.
struct GridVarSpec {
    std::string caption;
    std::string unit;
    int step = 1;
    int divider = 1;
    bool constantOnly = false;
    bool compound = false; // the parameter edits part of a compound value
    int twoValueMode = 0;
    int first = 0;
    int second = 0;
};
struct GridVarDSpec {
    std::string caption;
    std::string unit;
    double step = 1.0;
    bool constantOnly = false;
    bool compound = false;
    int twoValueMode = 0;
    double first = 0;
    double second = 0;
};

// Makes rows of each class; each comes with one reference, the caller's.
class IGridItemFactory {
public:
    virtual IGridItem* CreateItem(const std::string& caption, const std::string& value) = 0;
    virtual IGridBoolItem* CreateBoolItem(const std::string& caption, bool value,
                                          std::uint8_t* bound) = 0;
    virtual IGridBoolItem* CreateBoolCtrlItem(const std::string& caption, bool value,
                                              std::uint8_t* bound) = 0;
    virtual IGridKitBoolItem* CreateKitBoolItem(const std::string& caption, bool value) = 0;
    virtual IGridColorItem* CreateColorItem(bool keyFramedMainRow, const std::string& caption,
                                            std::uint32_t color) = 0;
    virtual IGridColorItem* CreateKitColorItem(const std::string& caption, std::uint32_t color) = 0;
    virtual IGridVarItem* CreateVarItem(const GridVarSpec& spec) = 0;
    virtual IGridVarDItem* CreateVarDItem(const GridVarDSpec& spec) = 0;
    virtual IGridEnumItem* CreateEnumItem(const std::string& caption, int value) = 0;
    virtual IGridNumberItem* CreateNumberItem(const std::string& caption, long value) = 0;
    virtual IGridNumberItem* CreateKitNumberItem(const std::string& caption, long value) = 0;
    virtual IGridDoubleItem* CreateDoubleItem(const std::string& caption, double value) = 0;
    virtual IGridFontItem* CreateFontItem(const std::string& caption, const LOGFONTW& font) = 0;
    virtual IGridDateItem* CreateDateItem(const std::string& caption, const GridDate& date) = 0;
    virtual IGridButtonItem* CreateButtonItem(const std::string& caption, int wholeRow,
                                              int latch) = 0;
    // A rectangle ("l; t; r; b") or a size ("cx; cy") that opens into one number row per
    // component (a rectangle also gets "All" first); a factory without them makes a plain row.
    virtual IGridItem* CreateRectItem(const std::string& caption, const RECT& value);
    virtual IGridItem* CreateSizeItem(const std::string& caption, const SIZE& value);
    // The height of the shared page a row would host (0: no such page, so no page rows).
    virtual int GetPageHeight(int /*page*/, int /*mode*/) { return 0; }
    // A row hosting the page and an empty row of the given height (null when not made).
    virtual IGridItem* CreatePageRowItem(const GridPageRowSpec& /*spec*/) { return nullptr; }
    virtual IGridItem* CreateNullRowItem(int /*rowHeight*/) { return nullptr; }

protected:
    ~IGridItemFactory() = default;
};

// Adds under parent the rows that show a shared page of height H: one hosting row of min(H, 220)
// pixels with the window H high, then empty rows of min(rest, 220) until H is covered. False (no
// rows) without a factory, a parent or such a page.
bool AddPageRows(IGridItem* parent, GridPageRowSpec spec);

// The factory the window layer installs (null: rows are not made).
void SetGridItemFactory(IGridItemFactory* factory);
IGridItemFactory* GetGridItemFactory();

// Holds one reference to a row.
template <class T> class TGridItemRef {
public:
    TGridItemRef() = default;
    explicit TGridItemRef(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRefItem();
    }
    TGridItemRef(const TGridItemRef& o) : TGridItemRef(o.m_p) {}
    TGridItemRef(TGridItemRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~TGridItemRef() { Reset(); }
    TGridItemRef& operator=(TGridItemRef o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    // Takes over the reference a factory handed out.
    static TGridItemRef Adopt(T* p) {
        TGridItemRef r;
        r.m_p = p;
        return r;
    }
    void Reset() {
        if (T* p = std::exchange(m_p, nullptr))
            p->ReleaseItem();
    }
    T* Detach() { return std::exchange(m_p, nullptr); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
using GridItemRef = TGridItemRef<IGridItem>;

// What the owner passes when it builds or refreshes its rows.
struct GridRefreshContext {
    IGrid* grid = nullptr;
    std::int32_t time = 0;     // the cursor frame relative to the owner's start
    std::int32_t duration = 0; // the owner's duration in frames
    std::uint8_t differs = 0;  // the members of the edit group hold different values
    std::uint8_t refresh = 0;  // only the parameter rows show the cursor time (none are made)
    // The project whose frame rate time-code rows show (null: 30 frames per second).
    const qc::ITimeCodeProject* project = nullptr;
};

// One grid notification as the object's property-change handler receives it.
struct PropertyChangeNotice {
    IGrid* grid = nullptr;
    IGridItem* item = nullptr;
    IGridInplaceButton* button = nullptr;
    int kind = -1; // the button's id (none for ids 100 to 1000), or -1
    int menuIndex = 0;
    std::uint8_t reapply = 0; // unchanged values count as changed
    int handled = 0;
};

// Rows whose parameter is destroyed away from the UI thread are released later there: the settings
// object installs its list, and a parameter hands its row to it (null: released at once).
namespace qc {
class CDeferredReleaseList;
}
void SetGridItemReleaseList(qc::CDeferredReleaseList* list);
qc::CDeferredReleaseList* GetGridItemReleaseList();
// Hands over one reference to the row (the caller's is given up).
void ReleaseGridItemLater(IGridItem* item);
