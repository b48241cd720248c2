#pragma once
// What the chart parts add to the object property grid: the in-place buttons of list items and
// the ids they carry, the fill-style and number-format rows that follow their controlling
// settings, the label pattern presets and the remove-all confirmation.

#include <cstdint>
#include <optional>

#include "objects/chart/DiagramProperties.h"

class CBaseObject;
class CBaseParameter;
class CParameterVar;

namespace qc::chart {

// Three ids per item: base + 3n + action (0 move up, 1 move down, 2 remove); a list's ids lie in
// base .. base + 999, so a list holds at most 332 items with buttons.
inline constexpr int kItemButtonSpan = 1000;
inline constexpr int kMaxButtonItems = (kItemButtonSpan - 3) / 3;
inline constexpr int kTitleButtonBase = 1000;
inline constexpr int kPointButtonBase = 1000;
inline constexpr int kEntryButtonBase = 100000;
// The series' "Values" menu (its first popup).
inline constexpr int kChartValuesMenu = 286;
enum ItemAction : int { kMoveUp = 0, kMoveDown = 1, kRemove = 2 };

struct ItemButton {
    int item = 0;
    int action = 0;
};
// The item and action of a pressed id for a list starting at base (span ids; 0: unbounded);
// none outside the range.
std::optional<ItemButton> DecodeItemButton(int id, int base, int span = kItemButtonSpan);
// A diagram list's base: titles 1000; an axis list 2000 + 3000 * axis + 1000 * list (lines 0,
// labels 1, strips 2).
int DiagramButtonBase(DiagramList list, int axis);
// Every diagram list that claims the id, decoded.
struct DiagramButton {
    DiagramList list = DiagramList::Titles;
    int axis = 0;
    ItemButton button;
};
std::optional<DiagramButton> DecodeDiagramButton(int id);

// The three buttons (icons 110, 111, 112) on an item's heading, tooltips by string id.
void AddItemButtons(CBaseParameter* heading, int base, int n, int upText, int downText,
                    int removeText);
// Gradient direction only for fill mode 2, hatch style only for 3 (missing rows: nothing).
void UpdateFillStyleItems(CBaseParameter* mode, CBaseParameter* gradient, CBaseParameter* hatch);
// The number-format rows of a category value: decimals hidden for 0, separator for 0 and 4,
// currency shown only for 2.
void UpdateNumberFormatItems(int category, CBaseParameter* decimals, CBaseParameter* separator,
                             CBaseParameter* currency);
// The four pattern presets ("Argument", "Value", "Argument and Value", "Series Name") and item
// flags 5 on a pattern row (nothing without a row).
void AddPatternPresets(CBaseParameter* pattern);
// The chosen preset written into the pattern and the selection cleared; an index outside 0..3
// only clears it, none selected does nothing.
void ApplyPatternPreset(CBaseParameter* pattern);
// "Are you sure you want to delete all entries?" answered Yes.
bool ConfirmRemoveAll();
// The button parameter was pressed in this notification.
bool WasPressed(const CBaseParameter* button);
// The row shows the parameter's constant value (key 0): choice, number, start-end, colour or
// check rows; other rows and none: nothing.
void ShowConstantValue(CBaseParameter* parameter);
// The integer of key 0 (0 for none).
std::int32_t FirstValue(const CBaseParameter* parameter);
// Takes every parameter the variable lists out of the object and deletes it; the pairs are
// cleared and "MaxValue" set to 0.
void RemoveListedParameters(CBaseObject& object, CParameterVar* variable);

} // namespace qc::chart
