#include "ui/dialogs/ObjectEditorEffects.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "model/objectbase/ObjectFactory.h"

namespace qc::ui {

namespace {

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
    for (const ObjectClass* declaration : CObjectFactory::Instance().Declarations())
        if (declaration->placement != EffectPlacement::None &&
            unsigned(declaration->kind.command) == command)
            return EffectCommand{command, declaration->id, declaration->placement};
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
