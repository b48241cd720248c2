#pragma once
// The small library with which objects and effects fill their property grids and read them back:
// row texts from the language strings, hiding and read-only state, in-place buttons, number rows,
// spins and sliders, reading a changed value into the object's variable, finding parameters by
// name, and formatting values with units.
//
// Every function takes null rows and parameters and then does nothing (returning null or false).
// The read-back functions take the notification (may be null: then the row alone is read); they
// return true when the variable was updated, false when the notification concerns another row or
// nothing changed; when nothing changed and a notification is given, its re-apply flag is returned.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "base/valueformat/ValueFormat.h"
#include "model/params/GridItem.h"
#include "platform/win/WinTypes.h"

class CBaseParameter;

// ---- texts, visibility and read-only state ----
// Up to three lines of a string: line 1 is the caption and the description, a non-empty line 2
// the description and the tooltip, a non-empty line 3 the tooltip. The kit's yes/no rows then take
// the application's yes/no words.
void SetGridItemTextsById(IGridItem* item, int stringId);
void SetGridItemTextsByKey(IGridItem* item, const std::string& key);
void SetGridItemHidden(IGridItem* item, bool hidden);
void SetParameterItemHidden(CBaseParameter* parameter, bool hidden);
void SetGridItemReadOnly(IGridItem* item, bool readOnly);
void SetParameterItemReadOnly(CBaseParameter* parameter, bool readOnly);
bool IsGridItemOrParentHidden(const IGridItem* item);
bool IsItemInGrid(const IGridItem* item);
IGridItem* GetParamGridItem(const CBaseParameter* parameter);

// ---- in-place buttons ----
// A two-state button, 36 pixels wide, right-aligned, its tooltip the key's text.
IGridInplaceButton* AddItemInplaceBoolButton(IGridItem* item, bool state, const char* key,
                                             bool showAlways, int id);
IGridInplaceButton* AddItemToggleButton(IGridItem* item, bool state, const char* key); // id 9
IGridInplaceButton* AddItemStateButton(IGridItem* item, int id, bool state, const char* key);
// A program button with a picture, its tooltip a string (by id) or a language text (by key).
IGridInplaceButton* AddItemInplaceButtonOn(IGridItem* item, int id, int stringId, int iconIndex);
IGridInplaceButton* AddItemInplaceTextButtonOn(IGridItem* item, int id, const char* key,
                                               int iconIndex);
IGridInplaceButton* AddParamInplaceButton(CBaseParameter* parameter, int id, int stringId,
                                          int iconIndex);
IGridInplaceButton* AddParamInplaceTextButton(CBaseParameter* parameter, int id, const char* key,
                                              int iconIndex);
IGridInplaceButton* AddParamInplaceButtonEx(CBaseParameter* parameter, int id, int stringId,
                                            int iconIndex, bool showAlways);
IGridInplaceButton* AddParamInplaceTextButtonEx(CBaseParameter* parameter, int id, const char* key,
                                                int iconIndex, bool showAlways);
IGridInplaceButton* FindParamInplaceButton(const CBaseParameter* parameter, int id);

// ---- number rows, spins and sliders ----
IGridNumberItem* AddNumberGridItem(IGridItem* parent, const std::string& caption, long value,
                                   bool spin, bool slider, int minimum, int maximum);
IGridSpin* SetGridItemSpinRange(IGridItem* item, int minimum, int maximum);
IGridSlider* AddGridItemSlider(IGridItem* item, int minimum, int maximum);
// The windowless time-code spin of a row holding a time code (signed when the minimum is below 0).
IGridSpin* AddGridItemSpinButton(IGridItem* item, const qc::TimeCodeFormat& format, int minimum,
                                 int maximum);

// ---- reading changes back ----
bool ReadChangedBoolItem(IGridItem* item, int& variable, PropertyChangeNotice* notice);
bool ReadChangedIntItem(IGridItem* item, std::uint32_t& variable, PropertyChangeNotice* notice);
bool ReadChangedEnumItem(IGridItem* item, int& variable, PropertyChangeNotice* notice);
bool ReadChangedDoubleItem(IGridItem* item, double& variable, PropertyChangeNotice* notice);
bool ReadChangedRectItem(IGridItem* item, RECT& variable, PropertyChangeNotice* notice);
bool ReadChangedSizeItem(IGridItem* item, std::pair<int, int>& variable,
                         PropertyChangeNotice* notice);
bool ReadChangedStringItem(IGridItem* item, std::string& variable, PropertyChangeNotice* notice);
bool ReadChangedTrimmedStringItem(IGridItem* item, std::string& variable,
                                  PropertyChangeNotice* notice);
// The date as seconds since 1970 (local time); before 1900, or not valid, 0. A date from 1900 to
// 1969 cannot be given so: the variable keeps its value.
bool ReadChangedDateItem(IGridItem* item, std::int64_t& variable, PropertyChangeNotice* notice);
// A date row's date as seconds since 1970 (none when the date cannot be given so).
std::optional<std::int64_t> GridDateSeconds(const GridDate& date);
// A click on a push-button row: true once per click (the latch goes back to idle).
bool ReadChangedButtonItem(IGridItem* item, PropertyChangeNotice* notice);
// A click on a two-state button (kind 9 or 10) of the row: flips the variable, shows it on the
// button with the on or off key's text as tooltip, marks the notice handled.
bool ReadClickedBoolButton(IGridItem* item, bool& variable, PropertyChangeNotice* notice,
                           const char* onKey, const char* offKey);
// The notice is a click of that kind on one of the row's buttons (then marked handled).
bool IsButtonClickOf(IGridItem* item, int kind, PropertyChangeNotice* notice);

// ---- parameters by name ----
using ParameterOwnerList = std::vector<std::unique_ptr<CBaseParameter>>;
CBaseParameter* FindParameterByName(const ParameterOwnerList& list, const std::string& name,
                                    int* index = nullptr);
CBaseParameter* FindParameterByName(const std::vector<CBaseParameter*>& list,
                                    const std::string& name, int* index = nullptr);
CBaseParameter* FindParameterByNameText(const ParameterOwnerList& list, const char16_t* name,
                                        int* index = nullptr);
CBaseParameter* FindParameterByKindAndName(const ParameterOwnerList& list, int kind,
                                           const std::string& name, int* index = nullptr);
template <class T> int IndexOfPointer(const std::vector<T*>& list, const T* pointer) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == pointer)
            return int(i);
    return -1;
}

// ---- texts and formatting ----
std::string LoadStringById(int id);
std::string LoadStringByKey(const std::string& key);
// value / divider with as many decimals as the divider has tens, trailing zeros removed, then the
// unit after a space.
std::string FormatValueWithUnit(int value, int divider, const std::string& unit);
std::string FormatValueWithUnitFrom(int value, int divider, const CBaseParameter* parameter);
std::string FormatDoubleWithUnit(double value, const std::string& unit);
// "#RRGGBB" of a colour with red in the low byte.
std::string FormatColorWithUnit(std::uint32_t color, const std::string& unit);
std::string FormatBoolWithUnit(bool value, const std::string& unit);
// "first; second", the unit after the second only.
std::string FormatValuePairWithUnit(int first, int second, int divider, const std::string& unit);
std::string FormatDoublePairWithUnit(double first, double second, const std::string& unit);
std::string FormatBoolPairWithUnit(bool first, bool second, const std::string& unit);
// The first occurrence of text in s runs to the end of s.
bool EndsWithText(const std::string& s, const std::string& text);
