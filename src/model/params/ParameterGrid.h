#pragma once
// What the owning object reads from and shows in the rows of its parameters after a grid
// notification. Each reader answers nothing (an empty optional) when the parameter has no row of
// the expected class; each setter does nothing then.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/params/GridItem.h"
#include "platform/win/FontTypes.h"

class CBaseParameter;

// Check boxes and check-box categories.
std::optional<bool> ReadBoolItemState(const CBaseParameter* parameter);
std::optional<std::uint8_t> ReadBoolItemStateByte(const CBaseParameter* parameter);
std::optional<bool> ReadCatBoolItemState(const CBaseParameter* parameter);
// The check button of a category row that is in a grid (its first in-place button), or null.
IGridInplaceButton* GetCatBoolCheckItem(IGridItem* item);

// Push-button rows: clicked (the latch is not idle), and re-armed.
std::optional<bool> ReadButtonItemState(const CBaseParameter* parameter);
void PressButtonItem(CBaseParameter* parameter);

// Key-framed integers.
void SetVarItemValue(CBaseParameter* parameter, int value);
void SetVarItemValues(CBaseParameter* parameter, int first, int second);
std::optional<std::pair<int, int>> ReadVarItemChildValues(const CBaseParameter* parameter);
std::optional<std::pair<int, int>> ReadVarItemTextValues(const CBaseParameter* parameter);
std::optional<int> ReadVarItemTwoValueMode(const CBaseParameter* parameter);

// Key-framed doubles.
void SetDoubleVarItemValues(CBaseParameter* parameter, double first, double second);
void ShowDoubleVarItemValue(CBaseParameter* parameter, double value);
void RefreshVarItemUnit(CBaseParameter* parameter);
std::optional<std::pair<double, double>> ReadVarDItemValues(const CBaseParameter* parameter);
std::optional<int> ReadVarDItemMode(const CBaseParameter* parameter);
std::optional<std::pair<double, double>> ParseVarDItemText(const CBaseParameter* parameter);

// Colours.
void SetColorItemValue(CBaseParameter* parameter, std::uint32_t color);
std::optional<std::uint32_t> ReadColorItemValue(const CBaseParameter* parameter);
// The colour row and its RGB sub-row show the colour.
void ShowColorItemValue(CBaseParameter* parameter, std::uint32_t color);

// Enumerations, dates, fonts, texts and durations.
std::optional<std::int32_t> GetParamItemEnumValue(const CBaseParameter* parameter);
void SetParamItemEnumValue(CBaseParameter* parameter, std::int32_t value);
// Seconds since 1970 (local time) of a date row; 0 for a date before 1900 or not valid. Empty also
// for dates from 1900 to 1969, which cannot be given so.
std::optional<std::int64_t> ReadDateItemValue(const CBaseParameter* parameter);
std::optional<LOGFONTW> ReadFontItemValue(const CBaseParameter* parameter);
std::optional<std::string> ReadTextItemValue(const CBaseParameter* parameter);
// The duration row's time code read back as milliseconds.
std::optional<double> ReadDurationItemValue(const CBaseParameter* parameter);
