/*
 * Gives the chart parameter tables their shared choice lists and a set of very short row builders.
 * A builder starts from one of the generic declarations, chains caption, range, divider and editor
 * onto it, and in most cases ends in Sub, which hangs the row under a parent if there is one. The
 * lists and builders are constexpr, so a table made from them can be a compile-time constant. In
 * each choice the text id comes first and the stored value second, and other code tests those
 * stored values, so they must not be renumbered. The short names sit in a nested namespace to keep
 * them out of qc::chart.
 */
#pragma once
// The choice lists that several chart settings share (fill modes, gradient directions, hatch
// styles, antialiasing, alignments, dockings, dash styles, number and date-time categories) and
// the short forms the chart tables write their rows in.

#include <array>

#include "model/params/ParamDeclaration.h"
#include "platform/win/FontTypes.h"

namespace qc::chart {

// UpdateFillStyleItems compares the stored values: 2 shows the gradient direction row and 3 the
// hatch style row.
inline constexpr qc::params::ParamChoice kFillModes[] = {
    qc::params::ChoiceId(27471, 0), qc::params::ChoiceId(27472, 1), qc::params::ChoiceId(27473, 2),
    qc::params::ChoiceId(27474, 3)};
// The values are multiples of 45 and the list is not sorted by them: the first entry stores 180
// and the second 0. A position in the list must never be used as the value.
inline constexpr qc::params::ParamChoice kGradientDirections[] = {
    qc::params::ChoiceId(27541, 180), qc::params::ChoiceId(27542, 0),
    qc::params::ChoiceId(27543, 90),  qc::params::ChoiceId(27544, 270),
    qc::params::ChoiceId(27545, 135), qc::params::ChoiceId(27546, 315),
    qc::params::ChoiceId(27547, 45),  qc::params::ChoiceId(27548, 225)};
// Text ids and values both run without gaps, so the table is computed at compile time; the last
// entry, i = 52, pairs id 27533 with value 52.
inline constexpr auto kHatchStyles = [] {
    std::array<qc::params::ParamChoice, 53> list{};
    for (int i = 0; i < 53; ++i)
        list[std::size_t(i)] = qc::params::ChoiceId(27481 + i, i);
    return list;
}();
inline constexpr qc::params::ParamChoice kAntialiasing[] = {qc::params::ChoiceId(26283, 0),
                                                            qc::params::ChoiceId(26284, 1)};
inline constexpr qc::params::ParamChoice kNearCenterFar[] = {
    qc::params::ChoiceId(27579, 0), qc::params::ChoiceId(27580, 1), qc::params::ChoiceId(27581, 2)};
// The ids are not consecutive here, so they are written out rather than computed.
inline constexpr qc::params::ParamChoice kDockings[] = {
    qc::params::ChoiceId(26279, 0), qc::params::ChoiceId(26281, 1), qc::params::ChoiceId(26275, 2),
    qc::params::ChoiceId(26277, 3)};

namespace rows {
using namespace qc::params;
inline constexpr ParamChoice kDashStyles[] = {ChoiceId(27838, 0), ChoiceId(27839, 1),
                                              ChoiceId(27840, 2), ChoiceId(27841, 3),
                                              ChoiceId(27842, 4), ChoiceId(27843, 5)};
// Value 7 is listed first although it is the largest. It is also the value with which the grid
// shows the separate date-time format row.
inline constexpr ParamChoice kDateTimeCategories[] = {
    ChoiceId(27791, 7), ChoiceId(27792, 0), ChoiceId(27793, 1), ChoiceId(27794, 2),
    ChoiceId(27795, 3), ChoiceId(27796, 4), ChoiceId(27797, 5), ChoiceId(27798, 6)};
// UpdateNumberFormatItems depends on these values: 0 hides all three detail rows, 2 shows the
// currency symbol and 4 hides the separator.
inline constexpr ParamChoice kNumberCategories[] = {ChoiceId(27776, 0), ChoiceId(27777, 1),
                                                    ChoiceId(27778, 2), ChoiceId(27779, 3),
                                                    ChoiceId(27780, 4)};

// ---- rows: key, parent key (null: the table's category), caption, text id, ... ----
constexpr ParamDeclaration Sub(ParamDeclaration d, const char* parent) {
    return parent ? d.Under(parent) : d;
}
constexpr ParamDeclaration B(const char* key, const char* parent, const char* caption, int id,
                             bool on) {
    return Sub(Switch(key, on).Texts(id, caption), parent);
}
// The default is a stored value, not a position in the choices.
constexpr ParamDeclaration E(const char* key, const char* parent, const char* caption, int id,
                             int value, std::span<const ParamChoice> choices) {
    return Sub(Choice(key, value).Texts(id, caption).Choices(choices), parent);
}
// Default and bounds are in stored units, before any divider.
constexpr ParamDeclaration I(const char* key, const char* parent, const char* caption, int id,
                             int value, int lo, int hi) {
    return Sub(Keyed(key, value).Range(lo, hi).Texts(id, caption).Edit(5).Flags(4), parent);
}
// Hundredths: divider 100.
constexpr ParamDeclaration H(const char* key, const char* parent, const char* caption, int id,
                             int value, int lo, int hi) {
    // Being built on I, the row takes over its editor and flags. Default and bounds are given in
    // hundredths, so 150 stands for 1.50.
    return I(key, parent, caption, id, value, lo, hi).Divider(100);
}
// A range value: hundredths, may be animated.
constexpr ParamDeclaration R(const char* key, const char* parent, const char* caption, int id,
                             int value, int lo, int hi) {
    // Unlike H this uses editor 7 and sets no flags, so the two are not interchangeable even
    // though both divide by 100.
    return Sub(Keyed(key, value).Range(lo, hi).Texts(id, caption).Edit(7).Divider(100), parent);
}
constexpr ParamDeclaration C(const char* key, const char* parent, const char* caption, int id) {
    return Sub(Colour(key, 0xFFFFFF).Texts(id, caption), parent);
}
constexpr ParamDeclaration Cat(const char* key, const char* parent, const char* caption, int id,
                               bool expanded) {
    // The expanded state goes in twice when it is true, as the category's value and as a mark on
    // the declaration.
    ParamDeclaration d = Sub(Category(key, expanded).Texts(id, caption), parent);
    return expanded ? d.Expanded() : d;
}
constexpr ParamDeclaration Btn(const char* key, const char* parent, const char* caption, int id) {
    // Under is called directly, not through Sub, so a null parent gets no special treatment here;
    // F does the same.
    return Button(key, 1).Texts(id, caption).Under(parent);
}
constexpr ParamDeclaration T(const char* key, const char* parent, const char* caption, int id) {
    return Sub(DeclareRow(key, kParamText, 0).Texts(id, caption), parent);
}
// A font; its default is its height.
constexpr ParamDeclaration F(const char* key, const char* parent, int height) {
    return DeclareRow(key, kParamFont, height).Texts(27598, "Font").Under(parent);
}
constexpr ParamDeclaration V(const char* key) {
    return DeclareRow(key, kParamVar, 0);
}
constexpr ParamDeclaration Opacity(const char* key, const char* parent) {
    // The default 255 is fully opaque. The number becomes the alpha byte of the built colour, 128
    // giving 0x80.
    return I(key, parent, "Opacity", 26084, 255, 0, 255);
}
constexpr ParamDeclaration UseDefault(const char* key, const char* parent) {
    return B(key, parent, "Use default", 26096, true);
}

} // namespace rows

// The Tahoma font that chart texts start with, at the given height.
LOGFONTW ChartFont(int height);

} // namespace qc::chart
