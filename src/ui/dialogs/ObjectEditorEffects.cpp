#include "ui/dialogs/ObjectEditorEffects.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qc::ui {

namespace {

using P = EffectPlacement;
// clang-format off
constexpr EffectCommand kTable[] = {
    {35045, 1101, P::Whole}, {35046, 1100, P::Whole}, {35054, 1114, P::Whole}, {35055, 1115, P::Whole},
    {35040, 1102, P::Whole}, {35041, 1103, P::Whole}, {35047, 1105, P::Whole}, {35048, 1104, P::Whole},
    {35049, 1106, P::Whole}, {35043, 1107, P::Whole}, {35042, 1108, P::Whole}, {35052, 1109, P::Whole},
    {35050, 1110, P::Whole}, {35056, 1116, P::Whole}, {35057, 1117, P::Whole}, {35351, 1111, P::Whole},
    {35053, 1118, P::Whole}, {35051, 1112, P::Whole}, {35356, 1127, P::Whole}, {35044, 1113, P::Whole},
    {35058, 1119, P::Whole}, {35059, 1120, P::Whole}, {35350, 1121, P::Whole}, {35352, 1122, P::Whole},
    {35353, 1123, P::Whole}, {35354, 1124, P::Whole}, {35355, 1126, P::Whole}, {35358, 1129, P::Whole},
    {35082, 1212, P::Whole}, {35070, 1200, P::Whole}, {35073, 1201, P::Whole}, {35076, 1202, P::Whole},
    {35071, 1203, P::Whole}, {35072, 1204, P::Whole}, {35074, 1205, P::Whole}, {35075, 1206, P::Whole},
    {35077, 1207, P::Whole}, {35078, 1208, P::Whole}, {35079, 1209, P::Whole}, {35080, 1210, P::Whole},
    {35081, 1211, P::Whole}, {35083, 1213, P::Whole}, {35084, 1214, P::Whole}, {35060, 1300, P::Whole},
    {35061, 1301, P::Whole}, {35062, 1302, P::Whole}, {35063, 1303, P::Whole}, {35064, 1304, P::Whole},
    {35065, 1305, P::Whole}, {35066, 1306, P::Whole}, {35067, 1307, P::Whole}, {35068, 1308, P::Whole},
    {35069, 1309, P::Whole}, {35250, 1310, P::Whole}, {35251, 1311, P::Whole}, {35252, 1312, P::Whole},
    {35025, 1400, P::Start}, {35026, 1401, P::End},    {35027, 1402, P::Whole}, {35029, 1404, P::Whole},
    {0, 1403, P::Whole},     {35028, 1405, P::Whole}, {35036, 1406, P::Whole}, {35037, 1407, P::Whole},
    {35038, 1408, P::Whole}, {35200, 1601, P::Whole}, {35201, 1600, P::Whole}, {35202, 1602, P::Whole},
    {35203, 1603, P::Whole}, {35204, 1604, P::Whole}, {35205, 1605, P::Whole}, {35206, 1606, P::Whole},
    {35207, 1607, P::Whole}, {35208, 1608, P::Whole}, {35217, 1614, P::Whole}, {35209, 1609, P::Whole},
    {35210, 1610, P::Whole}, {35211, 1611, P::Whole}, {35219, 1615, P::Whole}, {35212, 1612, P::Whole},
    {35213, 1613, P::Whole}, {35400, 1700, P::Whole}, {35401, 1701, P::Whole}, {35402, 1702, P::Whole},
    {35500, 2003, P::Whole}, {35501, 2001, P::Start}, {35502, 2002, P::End},   {35499, 2004, P::Whole},
    {35498, 2005, P::Whole}, {35497, 2006, P::Whole}, {35496, 2007, P::Whole}, {35495, 2008, P::Whole},
    {35494, 2009, P::Whole}, {35493, 2010, P::Whole}, {35492, 2011, P::Whole}, {35491, 2012, P::Whole},
    {35490, 2013, P::Whole}, {35489, 2014, P::Whole}, {35488, 2015, P::Whole}, {35487, 2016, P::Whole},
    {35486, 2017, P::Whole}, {35485, 2018, P::Whole}, {35484, 2019, P::Whole}, {35483, 2020, P::Whole},
    {35482, 2021, P::Whole}, {35481, 2022, P::Whole}, {35480, 2023, P::Whole}, {35479, 2024, P::Whole},
    {35478, 2025, P::Whole}, {35477, 2026, P::Whole}, {35476, 2027, P::Whole}, {35505, 2028, P::Whole},
};
// clang-format on

struct Range {
    unsigned first, last;
};
constexpr Range kHandled[] = {{35025, 35039}, {35040, 35059}, {35060, 35069}, {35070, 35084},
                              {35200, 35219}, {35250, 35253}, {35350, 35358}, {35476, 35505}};
constexpr Range kDisabled[] = {{35090, 35102}, {35300, 35301}};

bool InRanges(unsigned c, const Range* begin, const Range* end) {
    return std::any_of(begin, end, [c](const Range& r) { return c >= r.first && c <= r.last; });
}

} // namespace

std::optional<EffectCommand> FindEffectCommand(unsigned command) {
    if (command == 0)
        return std::nullopt;
    for (const EffectCommand& row : kTable)
        if (row.command == command)
            return row;
    return std::nullopt;
}

bool IsHandledEffectCommand(unsigned command) {
    return InRanges(command, std::begin(kHandled), std::end(kHandled));
}

bool IsDisabledEffectCommand(unsigned command) {
    return InRanges(command, std::begin(kDisabled), std::end(kDisabled));
}

EffectTiming PlaceNewEffect(EffectPlacement placement, bool audio, int d, double r) {
    EffectTiming t;
    d = std::max(0, d);
    if (placement == EffectPlacement::Whole) {
        t.linkStart = 0, t.linkEnd = 1, t.start = 0, t.duration = d;
        return t;
    }
    // The fade's length in frames: milliseconds x rate + 1e-8, truncated, over 1000 rounded up.
    const double ms = audio ? 1500.0 : 1000.0;
    const long long scaled = (long long)(ms * (std::isfinite(r) && r > 0 ? r : 0.0) + 1e-8);
    const int n = int((scaled + 999) / 1000);
    const int length = std::min(n, d);
    if (placement == EffectPlacement::Start) {
        t.linkStart = 0, t.linkEnd = 0, t.start = 0, t.duration = length;
    } else {
        t.linkStart = 1, t.linkEnd = 1, t.start = d - length, t.duration = length;
    }
    return t;
}

} // namespace qc::ui
