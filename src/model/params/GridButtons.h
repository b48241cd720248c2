#pragma once
// The in-place buttons of parameter rows: the standard button rows of check-box and colour rows
// (synchronise keys, previous key, set or remove key, next key, "...", the value toggle), the
// markers of the key buttons and the two-state toggles' checks and tooltips.
//
// Button ids, which are also the kinds of the clicks the owner receives: 1 changing mode, 2 "...",
// 3 key-point template, 4 previous key, 5 next key, 6 set or remove key, 7 value toggle, 8
// synchronise keys, 9 and 10 two-state buttons, 1002 and up the objects' own buttons.

#include <cstdint>
#include <string>

#include "model/params/GridItem.h"

enum : int {
    kButtonChangingMode = 1,
    kButtonEllipsis = 2,
    kButtonKeyTemplate = 3,
    kButtonPrevKey = 4,
    kButtonNextKey = 5,
    kButtonSetKey = 6,
    kButtonToggle = 7,
    kButtonSyncKeys = 8,
    kButtonToggle2 = 9,
    kButtonState = 10,
};

// Icon indexes of the grid's pictures.
enum : int {
    kIconChangingModeFirst = 100, // + mode
    kIconKeyTemplate = 113,
    kIconPrevKey = 123,
    kIconNextKey = 124,
    kIconSetKey = 125,
    kIconRemoveKey = 126,
    kIconSyncKeys = 127,
};

// The marker colour of a value: green for true, red for false.
void SetKeyButtonMarkerBool(IGridInplaceButton* button, bool value);
// A toggle shows a value: its check, and the value's text as its tooltip (the yes/no words, or the
// enabled/disabled texts); the tooltip is assigned only when it differs.
void ShowBoolButtonValue(IGridInplaceButton* button, bool value, bool yesNo);
// Sets the check; a given text different from the tooltip becomes the tooltip.
void SetBoolButtonCheckAndTooltip(IGridInplaceButton* button, bool state, const std::string* text);

// The buttons of a row built by AddBoolItemButtons or AddColorItemButtons (each null when absent).
struct GridKeyButtons {
    IGridInplaceButton* toggle = nullptr;      // 7
    IGridInplaceButton* prev = nullptr;        // 4
    IGridInplaceButton* next = nullptr;        // 5
    IGridInplaceButton* set = nullptr;         // 6
    IGridInplaceButton* sync = nullptr;        // 8
    IGridInplaceButton* keyTemplate = nullptr; // 3 (colour rows)
    IGridColorItem* rgbItem = nullptr;         // colour rows
    IGridInplaceButton* rgbToggle = nullptr;   // colour rows
};
GridKeyButtons GetItemKeyButtons(IGridItem* item);
GridKeyButtons GetColorItemKeyButtons(IGridItem* item);

// The synchronise button (8) enabled and shown exactly with the differs flag; the toggle (7) uses
// its alternate icon pair then.
void SetItemKeyButtonsState(IGridItem* item, bool differs);

// The button row of a check-box row (an IGridBoolItem): synchronise (hidden), then, when
// key-framed, previous, set, next and "...", then the value toggle (left-aligned when key-framed,
// right-aligned otherwise).
void AddBoolItemButtons(IGridItem* item, bool keyFramed);
// The button row of a colour row (an IGridColorItem): the key buttons on the key-framed main row,
// the colour toggle, the template button moved left; the main row then gets its RGB sub-row with
// its own colour toggle.
void AddColorItemButtons(IGridItem* item, const GridRefreshContext& context);
