/*
 * Builds one text line from a parameter's getters in a fixed order, so that two descriptions can
 * be compared as strings. Ranges and choices come last and appear only for parameters that have
 * them.
 */
#include "ParameterDescription.h"

#include <cstdio>

#include "model/params/BaseParameter.h"
#include "model/params/ParameterLong.h"

namespace qctools {

std::string DescribeParameter(const CBaseParameter& p) {
    // A parameter without an owner shows "-", which also avoids following a null pointer.
    std::string line = std::to_string(p.GetKind()) + " " + p.GetKeyName() +
                       " parent=" + p.GetParentKey() +
                       " owner=" + (p.GetOwner() ? p.GetOwner()->GetKeyName() : "-");
    const auto text = [&](const char* name, const std::string& value) {
        line += std::string(" ") + name + "=\"" + value + "\"";
    };
    text("caption", p.GetCaption());
    text("description", p.GetDescription());
    text("tooltip", p.GetTooltip());
    text("unit", p.GetUnit());
    text("type", p.GetValueTypeName());
    text("value", p.FormatCurrentValue());
    line += " divider=" + std::to_string(p.GetRawDivider()) +
            " step=" + std::to_string(p.GetStep()) + " flags=" + std::to_string(p.GetFlags()) +
            " edit=" + std::to_string(p.GetEditFlags()) + " level=" + std::to_string(p.GetLevel()) +
            " checked=" + std::to_string(p.GetChecked()) +
            " state=" + std::to_string(p.GetStateFlags()) +
            " mode=" + std::to_string(p.GetChangingMode()) +
            " stretch=" + std::to_string(p.GetStretchMode()) +
            " keys=" + std::to_string(p.GetKeyPointCount()) +
            " curve=" + std::to_string(p.GetCurveColor());
    int lo = 0, hi = 0;
    if (p.GetIntRange(&lo, &hi))
        line += " int=" + std::to_string(lo) + ".." + std::to_string(hi);
    double dlo = 0, dhi = 0;
    if (p.GetDoubleRange(&dlo, &dhi)) {
        char range[80];
        // Seventeen significant digits let a finite double be read back exactly, so 0.1 prints as
        // 0.10000000000000001. The longest text is 58 characters, which the buffer holds.
        std::snprintf(range, sizeof range, " double=%.17g..%.17g", dlo, dhi);
        line += range;
    }
    // The cast gives null for other kinds of parameter, which then list no choices; an item of
    // value 2 captioned Fast adds [2 "Fast"].
    if (const auto* e = dynamic_cast<const CParameterEnum*>(&p))
        for (const auto& item : e->GetItems())
            line += " [" + std::to_string(item.value) + " \"" + item.caption + "\"]";
    return line;
}

} // namespace qctools
