// The grid rows of the plain text object and the callout, and their changes applied to the object
// and its edit group.

#include <algorithm>
#include <mutex>

#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "objects/text/TextObjectGroup.h"
#include "objects/text/TooltipObject.h"
#include "platform/win/Text.h"

namespace {

using textobj::MarkGroupDifference;
using textobj::TextValue;

// A string of the language strings, else the English caption.
std::string Caption(int id, const char* english) {
    // Resource strings may hold more than one line, and a caption uses just the first: "Mode\nSome
    // hint" becomes "Mode". A missing string, or one that starts with a line break, ends up empty
    // and gives the English text.
    std::string text = LoadStringById(id);
    const size_t line = text.find('\n');
    if (line != std::string::npos)
        text.resize(line);
    return text.empty() ? english : text;
}

// A null row comes back as null, so a factory call can be passed straight in and its result stored
// without a test. The returned pointer is plain: the grid owns the row, and callers keep the
// pointer to recognise the row later.
template <class T> T* AddRow(IGridItem* parent, T* row, int stringId) {
    if (!row)
        return nullptr;
    auto held = TGridItemRef<T>::Adopt(row);
    if (parent)
        parent->AddChildItem(row);
    SetGridItemTextsById(row, stringId);
    return row;
}

// The caption is what the user sees, and the value is the number stored in the object's field when
// that choice is taken. Changing a value here therefore changes what is written to the object.
void AddChoices(IGridItem* row, std::initializer_list<std::tuple<int, const char*, int>> choices) {
    if (!row)
        return;
    for (const auto& [id, english, value] : choices)
        row->AddConstraint(Caption(id, english), value);
}

// The order is left, top, right, bottom, as in GetMargins; margins of 4, 2, 6 and 8 give "4; 2; 6;
// 8".
std::string MarginsText(const RECT& r) {
    return qc::text::Format("%ld; %ld; %ld; %ld", long(r.left), long(r.top), long(r.right),
                            long(r.bottom));
}

// In a notification of this kind the handlers skip reading the row and go straight to spreading
// the value from the synchronisation source through the edit group.
bool IsSynchWith(const PropertyChangeNotice& notice) {
    return notice.kind == kSynchWithKind;
}

} // namespace

// Makes the rows in the order they appear and keeps each pointer in m_rows. OnPropertyChanged
// finds the changed value by comparing those pointers, so a row that is not stored there gets no
// handling. A row the factory fails to make leaves null in its slot, which cannot match because a
// notification without an item is refused.
void CTextObject::AddTextRows(IGridItem* category, bool withBrush, bool expandFlags) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory || !category)
        return;
    const bool group = !GetEditGroup().empty();
    m_rows[kRowCategory] = category;

    IGridItem* text = AddRow(category, factory->CreateItem("Text", m_text), 26271);
    m_rows[kRowText] = text;
    MarkGroupDifference(group, this, text, TextValue::Text);
    // The "..." button is offered for a single object; with an edit group the text can be changed
    // only in the row itself. The handler opens the editor dialog when the pressed button's id is
    // 1.
    if (text && !group)
        if (IGridInplaceButton* edit = text->AddInplaceButton(GridButtonKind::Kit, 1))
            edit->SetCaption("...");

    auto* mode = AddRow(category, factory->CreateEnumItem("Mode", m_mode), 27270);
    AddChoices(mode, {{27271, "Simple text", 0}, {27272, "Treat as subtitles", 1}});
    m_rows[kRowMode] = mode;
    MarkGroupDifference(group, this, mode, TextValue::Mode);

    // The row shows the font at zoom 1, taken from the stored fields, so the container's zoom does
    // not leak into the value the user edits.
    auto* font = AddRow(category, factory->CreateFontItem("Text font", BuildLogFont()), 26272);
    m_rows[kRowFont] = font;
    MarkGroupDifference(group, this, font, TextValue::Font);

    m_rows[kRowFit] = AddRow(
        category, factory->CreateButtonItem("Set the optimal font size by width", 1, 1), 26307);

    auto* color = AddRow(category, factory->CreateKitColorItem("Text color", m_textColor), 26273);
    m_rows[kRowTextColor] = color;
    MarkGroupDifference(group, this, color, TextValue::TextColor);

    IGridItem* brushParent = category;
    if (withBrush) {
        brushParent = AddRow(category, factory->CreateItem("Brush", ""), 26080);
        m_rows[kRowBrush] = brushParent;
    }
    if (brushParent) {
        auto* fill = AddRow(
            brushParent,
            factory->CreateBoolCtrlItem("Fill background", m_fillBackground != 0, nullptr), 26082);
        m_rows[kRowFill] = fill;
        MarkGroupDifference(group, this, fill, TextValue::FillBackground);
        auto* back =
            AddRow(brushParent, factory->CreateKitColorItem("Color", m_backgroundColor), 26083);
        m_rows[kRowBackColor] = back;
        MarkGroupDifference(group, this, back, TextValue::BackgroundColor);
        if (withBrush)
            brushParent->Expand();
    }

    // These five rows differ only in their data, so a table drives them. The choice values go
    // unchanged into the fields: picking "Right" stores 2 in m_alignment. A row added here also
    // needs its pair of row and field in the last branch of CTextObject::OnPropertyChanged, or its
    // edits are ignored.
    struct EnumRow {
        GridRow row;
        const char* caption;
        int id;
        std::int32_t value;
        TextValue compared;
        std::initializer_list<std::tuple<int, const char*, int>> choices;
    };
    const EnumRow enums[] = {
        {kRowAlignment,
         "Hor. alignment",
         26274,
         m_alignment,
         TextValue::Alignment,
         {{26275, "Left", 0}, {26276, "Center", 1}, {26277, "Right", 2}}},
        {kRowLayout,
         "Vert. alignment",
         26278,
         m_layout,
         TextValue::Layout,
         {{26279, "Top", 0}, {26280, "Center", 1}, {26281, "Bottom", 2}}},
        {kRowAntialiasing,
         "Antialiasing",
         26089,
         m_renderingHint,
         TextValue::Antialiasing,
         {{26283, "Without antialiasing", 2}, {26284, "Use antialiasing", 4}}},
        {kRowHotkey,
         "Hotkey prefix mode",
         26285,
         m_hotkeyPrefix,
         TextValue::HotkeyPrefix,
         {{26286, "None", 0}, {26287, "Show", 1}, {26288, "Hide", 2}}},
        {kRowTrimming,
         "Trimming mode",
         26289,
         m_trimming,
         TextValue::Trimming,
         {{26290, "None", 0},
          {26291, "Character", 1},
          {26292, "Word", 2},
          {26293, "Ellipsis character", 3},
          {26294, "Ellipsis word", 4},
          {26295, "Ellipsis path", 5}}},
    };
    for (const EnumRow& e : enums) {
        auto* row = AddRow(category, factory->CreateEnumItem(e.caption, e.value), e.id);
        AddChoices(row, e.choices);
        m_rows[size_t(e.row)] = row;
        MarkGroupDifference(group, this, row, e.compared);
    }

    // The flag set as its number; the choices name the bits.
    auto* flags =
        AddRow(category, factory->CreateItem("Text features", std::to_string(m_textFlags)), 26296);
    // Each value is one bit, and the row's text is their sum in decimal. Right to left (1) with no
    // wrap (4096) is held as "4097", which the change handler parses back in base 10.
    AddChoices(flags, {{26297, "Direction right to left", 1},
                       {26298, "Direction vertical", 2},
                       {26299, "No fit black box", 4},
                       {26300, "Display format control", 32},
                       {26301, "No font fallback", 1024},
                       {26302, "Measure trailing spaces", 2048},
                       {26303, "No wrap", 4096},
                       {26304, "Line limit", 8192},
                       {26305, "No clip", 16384}});
    m_rows[kRowFlags] = flags;
    MarkGroupDifference(group, this, flags, TextValue::Flags);
    if (flags && expandFlags)
        flags->Expand();

    auto* margins =
        AddRow(category, factory->CreateItem("Margins", MarginsText(GetMargins())), 26306);
    m_rows[kRowMargins] = margins;
    MarkGroupDifference(group, this, margins, TextValue::Margins);
}

bool CTextObject::AddTextCategory(IGrid* grid, bool callout) {
    // The old pointers are cleared before any early return, so a refusal below leaves no row of an
    // earlier grid that a later notification could match.
    m_rows.fill(nullptr);
    if (!grid || !GetContainer())
        return false;
    // The class ids must be equal, not merely related: a group that mixes plain texts and callouts
    // gets no text rows, although the callout derives from this class.
    for (CBaseObject* member : GetEditGroup())
        if (member && member->GetClassId() != GetClassId())
            return false;
    IGridItem* category = grid->AddGridCategory(Caption(26270, "Text object settings"));
    SetGridItemTextsById(category, 26270);
    // Both switches are the reverse of callout: a plain text gets its own "Brush" category and an
    // expanded flags row, a callout gets neither from here.
    AddTextRows(category, !callout, !callout);
    if (category)
        category->Expand();
    return true;
}

void CTextObject::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseObject::FillPropertyGrid(context);
    // This overload is virtual, so for a callout the call reaches CTooltipObject and adds its rows
    // as well.
    if (context.grid)
        FillPropertyGrid(context.grid);
}

int CTextObject::OnPropertyChanged(PropertyChange& change) {
    const int common = CBaseObject::OnPropertyChanged(change);
    // The result goes into a variable first so that the object's own handler runs even when the
    // common items have already reported a refresh; inside the || below it would be skipped.
    const bool own = OnPropertyChanged(change.notice);
    return common != 0 || own ? 1 : 0;
}

void CTextObject::FillPropertyGrid(IGrid* grid) {
    AddTextCategory(grid, false);
}

// Each branch follows the same path: take the present value, let the row replace it, store it in
// this object, then have a synch helper carry it to the edit group. When the read helper returns
// false nothing is stored. The result is true only after a text change or a font fit, the cases
// where the grid has to refresh its rows.
bool CTextObject::OnPropertyChanged(PropertyChangeNotice& notice) {
    std::lock_guard lock(GetObjectLock());
    if (!GetContainer() || !notice.item)
        return false;
    IGridItem* item = notice.item;
    const bool synch = IsSynchWith(notice);
    bool refresh = false;
    if (item == m_rows[kRowText]) {
        if (notice.button && notice.button->GetID() == 1) {
            // Only the dialog result 1 asks for a refresh; any other result leaves the rows as
            // they are.
            refresh = EditTextInDialog(false) == 1;
        } else {
            std::string value = m_text;
            // With synch set the read is skipped by short-circuit, so the store below writes back
            // the object's own text and the helper then supplies the source's value. The other
            // branches rely on the same pattern.
            if (synch || ReadChangedStringItem(item, value, &notice)) {
                m_text = value;
                textobj::SynchTextItemValue(this, item, &CTextObject::m_text, &notice);
                refresh = true;
            }
        }
    } else if (item == m_rows[kRowFont]) {
        // The font has no single field to point at, so it bypasses the read helpers: the row's
        // whole description is applied to the object and its group, which also remakes their
        // fonts.
        if (auto* row = dynamic_cast<IGridFontItem*>(item)) {
            LOGFONTW font{};
            row->GetFont(&font);
            textobj::SynchFontItemValue(this, item, font);
        }
    } else if (item == m_rows[kRowFit]) {
        if (ReadChangedButtonItem(item, &notice)) {
            // The fit changes the stored height of every object in the group, so the font row has
            // to be given this object's new description afterwards or it would keep showing the
            // old size.
            textobj::FitFontSizeToWidthForGroup(this);
            if (auto* row = dynamic_cast<IGridFontItem*>(m_rows[kRowFont]))
                row->SetFont(BuildLogFont());
            refresh = true;
        }
    } else if (item == m_rows[kRowMode]) {
        int value = m_mode;
        if (synch || ReadChangedEnumItem(item, value, &notice)) {
            // The mode decides whether the text is read as subtitles, so the helper also re-parses
            // the text of the object and its group.
            m_mode = value;
            textobj::SynchTextIntItemValue(this, item, &CTextObject::m_mode, &notice);
        }
    } else if (item == m_rows[kRowTextColor] || item == m_rows[kRowBackColor]) {
        // Both colours are handled alike, so a member pointer selects the field and the same code
        // stores and spreads it.
        auto place = item == m_rows[kRowTextColor] ? &CTextObject::m_textColor
                                                   : &CTextObject::m_backgroundColor;
        std::uint32_t value = this->*place;
        if (synch || ReadChangedIntItem(item, value, &notice)) {
            this->*place = value;
            SynchColorItemValue(this, item, place, &notice);
        }
    } else if (item == m_rows[kRowFill]) {
        int value = m_fillBackground;
        if (synch || ReadChangedBoolItem(item, value, &notice)) {
            m_fillBackground = value;
            SynchBoolItemValue(this, item, &CTextObject::m_fillBackground, &notice);
        }
    } else if (item == m_rows[kRowFlags]) {
        std::string text = std::to_string(m_textFlags);
        if (synch || ReadChangedStringItem(item, text, &notice)) {
            // Parsing stops at the first character that is not part of a number, and text without
            // a leading number gives 0, which clears all flags. "33" sets right to left (1) and
            // display format control (32).
            m_textFlags = std::int32_t(std::strtol(text.c_str(), nullptr, 10));
            textobj::SynchFlagsItemValue(this, item, &notice);
        }
    } else if (item == m_rows[kRowMargins]) {
        RECT value = GetMargins();
        if (synch || ReadChangedRectItem(item, value, &notice)) {
            SetMargins(value);
            textobj::SynchRectItemValue(this, item, &notice);
        }
    } else {
        // The rows are distinct, so at most one pair matches. An item that belongs to none of
        // them, such as a common item or a callout row, passes through without a change.
        for (auto [row, place] : {std::pair{kRowAlignment, &CTextObject::m_alignment},
                                  std::pair{kRowLayout, &CTextObject::m_layout},
                                  std::pair{kRowAntialiasing, &CTextObject::m_renderingHint},
                                  std::pair{kRowHotkey, &CTextObject::m_hotkeyPrefix},
                                  std::pair{kRowTrimming, &CTextObject::m_trimming}}) {
            if (item != m_rows[size_t(row)])
                continue;
            int value = this->*place;
            if (synch || ReadChangedEnumItem(item, value, &notice)) {
                this->*place = value;
                SynchEnumItemValue(this, item, place, &notice);
            }
        }
    }
    // Reached for every notification that has an item and a container, even when no branch stored
    // anything; the cost is one extra redraw for the group.
    InvalidateGroupCaches();
    return refresh;
}

// ---- the callout's rows ----

void CTooltipObject::FillPropertyGrid(IGrid* grid) {
    // Cleared before the text category is tried, so that when it is refused the callout rows are
    // null too and stale pointers cannot match.
    m_calloutRows.fill(nullptr);
    if (!AddTextCategory(grid, true))
        return;
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return;
    const bool group = !GetEditGroup().empty();
    // Takes a test for equality and answers whether the group differs. For a single object it is
    // false without any comparison, which also clears the row's mark.
    const auto differs = [this, group](auto equal) {
        return group && GroupValueDiffers(this, equal);
    };
    IGridItem* category = grid->AddGridCategory(Caption(26310, "Tooltip object settings"));
    SetGridItemTextsById(category, 26310);
    m_calloutRows[kCalloutCategory] = category;

    auto* round = AddRow(
        category,
        factory->CreateItem("Round size", qc::text::Format("%d; %d", m_roundCX, m_roundCY)), 26241);
    m_calloutRows[kCalloutRound] = round;
    if (round)
        round->SetHighlight(differs([](const CTooltipObject& a, const CTooltipObject& b) {
            return a.m_roundCX == b.m_roundCX && a.m_roundCY == b.m_roundCY;
        }));

    IGridItem* pen = AddRow(category, factory->CreateItem("Pen", ""), 26085);
    m_calloutRows[kCalloutPen] = pen;
    auto* transparency = AddRow(
        pen, factory->CreateBoolCtrlItem("Transparency", m_transparency != 0, nullptr), 26086);
    m_calloutRows[kCalloutTransparency] = transparency;
    if (transparency) {
        const bool mark = differs([](const CTooltipObject& a, const CTooltipObject& b) {
            return a.m_transparency == b.m_transparency;
        });
        transparency->SetHighlight(mark);
        // On/off rows carry the group difference in their key buttons as well as in the highlight,
        // so both are set from the same result.
        SetItemKeyButtonsState(transparency, mark);
    }
    auto* penColor = AddRow(pen, factory->CreateKitColorItem("Color", m_shapeColor), 26087);
    m_calloutRows[kCalloutPenColor] = penColor;
    if (penColor)
        penColor->SetHighlight(differs([](const CTooltipObject& a, const CTooltipObject& b) {
            return a.m_shapeColor == b.m_shapeColor;
        }));
    auto* thickness =
        AddNumberGridItem(pen, Caption(26088, "Thickness"), m_lineWidth, true, false, 1, 1000);
    m_calloutRows[kCalloutThickness] = thickness;
    if (thickness)
        thickness->SetHighlight(differs([](const CTooltipObject& a, const CTooltipObject& b) {
            return a.m_lineWidth == b.m_lineWidth;
        }));
    if (pen)
        pen->Expand();

    IGridItem* brush = AddRow(category, factory->CreateItem("Brush", ""), 26080);
    if (brush) {
        auto* fill = AddRow(
            brush, factory->CreateBoolCtrlItem("Fill background", m_fillBackground != 0, nullptr),
            26082);
        // The fill row shows the value but is not meant for editing on a callout.
        if (fill)
            fill->SetReadOnly(true);
        // The fill and colour rows are kept in the base class's slots, so
        // CTextObject::OnPropertyChanged applies their changes and the callout needs no branch for
        // them.
        m_rows[kRowFill] = fill;
        MarkGroupDifference(group, this, fill, TextValue::FillBackground);
        auto* back = AddRow(brush, factory->CreateKitColorItem("Color", m_backgroundColor), 26083);
        m_rows[kRowBackColor] = back;
        MarkGroupDifference(group, this, back, TextValue::BackgroundColor);
        brush->Expand();
    }
    // This switch edits m_useAntiAliasing, which is separate from the text's rendering hint,
    // although both rows take their caption from the same string id.
    auto* antialias =
        AddRow(category,
               factory->CreateBoolCtrlItem("Antialiasing", m_useAntiAliasing != 0, nullptr), 26089);
    m_calloutRows[kCalloutAntialiasing] = antialias;
    if (antialias) {
        const bool mark = differs([](const CTooltipObject& a, const CTooltipObject& b) {
            return a.m_useAntiAliasing == b.m_useAntiAliasing;
        });
        antialias->SetHighlight(mark);
        SetItemKeyButtonsState(antialias, mark);
    }
    if (category)
        category->Expand();
}

bool CTooltipObject::OnPropertyChanged(PropertyChangeNotice& notice) {
    // The base handler runs first and releases the object lock on return, before it is taken again
    // below. Its answer is also the final one: the callout's own rows do not ask for a refresh.
    const bool refresh = CTextObject::OnPropertyChanged(notice);
    std::lock_guard lock(GetObjectLock());
    if (!GetContainer() || !notice.item)
        return refresh;
    IGridItem* item = notice.item;
    const bool synch = IsSynchWith(notice);
    if (item == m_calloutRows[kCalloutRound]) {
        std::pair<int, int> value{m_roundCX, m_roundCY};
        if (synch || ReadChangedSizeItem(item, value, &notice)) {
            m_roundCX = value.first;
            m_roundCY = value.second;
            // A null source, or one that is not a callout, falls back to this object, whose new
            // values were stored just above. The two numbers are copied out before the loop
            // because the loop overwrites this object and possibly the source.
            auto* source = dynamic_cast<CTooltipObject*>(GetSynchSourceObject(this, &notice));
            const CTooltipObject& from = source ? *source : *this;
            const std::int32_t cx = from.m_roundCX, cy = from.m_roundCY;
            ForObjectAndGroup<CTooltipObject>(this, [&](CTooltipObject& o) {
                o.m_roundCX = cx;
                o.m_roundCY = cy;
            });
            item->SetHighlight(false);
        }
    } else if (item == m_calloutRows[kCalloutTransparency] ||
               item == m_calloutRows[kCalloutAntialiasing]) {
        auto place = item == m_calloutRows[kCalloutTransparency]
                         ? &CTooltipObject::m_transparency
                         : &CTooltipObject::m_useAntiAliasing;
        int value = this->*place;
        if (synch || ReadChangedBoolItem(item, value, &notice)) {
            this->*place = value;
            SynchBoolItemValue(this, item, place, &notice);
        }
    } else if (item == m_calloutRows[kCalloutPenColor]) {
        std::uint32_t value = m_shapeColor;
        if (synch || ReadChangedIntItem(item, value, &notice)) {
            m_shapeColor = value;
            SynchColorItemValue(this, item, &CTooltipObject::m_shapeColor, &notice);
        }
    } else if (item == m_calloutRows[kCalloutThickness]) {
        int value = m_lineWidth;
        if (synch || ReadChangedEnumItem(item, value, &notice)) {
            m_lineWidth = value;
            SyncIntPropertyFromItem(this, item, &CTooltipObject::m_lineWidth, &notice);
        }
    }
    // The base handler dropped the pictures before the callout's fields were changed, so they are
    // dropped again here for the new values to be drawn.
    InvalidateGroupCaches();
    return refresh;
}
