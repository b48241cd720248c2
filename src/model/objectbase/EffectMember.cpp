#include "model/objectbase/EffectMember.h"

#include <memory>

#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"

namespace qc::effects {

void SetStartEndValues(CBaseParameter* parameter, std::int32_t first, std::int32_t last) {
    if (auto* p = dynamic_cast<CParameterComplexLong*>(parameter))
        p->SetStartEndValues(first, last);
}

CBaseParameter* CreateEffectParameters(CBaseObject& effect, std::span<const EffectParam> table) {
    CBaseParameter* first = nullptr;
    // Rows of a table without a category go under the member's category made before (a
    // parameter outside every category is dropped when the effect is loaded).
    CBaseParameter* category = nullptr;
    auto& list = effect.GetParameters();
    for (const auto& p : list)
        if (p->GetKind() == kParamCat && p->GetParentKey().empty())
            category = p.get();
    CBaseParameter* tableCategory = nullptr;
    for (const EffectParam& row : table) {
        CBaseParameter* parent = row.parent ? effect.FindParameter(row.parent) : category;
        std::unique_ptr<CBaseParameter> p;
        switch (row.kind) {
        case EffectParamKind::Category:
            p = std::make_unique<CParameterCat>(row.parent ? parent : nullptr, 1, row.key,
                                                row.caption);
            break;
        case EffectParamKind::Long: {
            auto value = std::make_unique<CParameterComplexLong>(parent, row.defaultValue, row.key,
                                                                 row.caption);
            if (row.minimum != row.maximum)
                value->SetRange(row.minimum, row.maximum);
            p = std::move(value);
            break;
        }
        case EffectParamKind::Bool:
            p = std::make_unique<CParameterComplexBool>(parent, row.defaultValue != 0, row.key,
                                                        row.caption);
            break;
        }
        if (row.textId)
            p->SetTextsById(row.textId);
        if (row.unit)
            p->SetUnit(row.unit);
        if (row.divider)
            p->SetDivider(row.divider);
        if (row.editFlags)
            p->SetEditFlags(row.editFlags);
        if (row.flags)
            p->SetFlags(row.flags);
        CBaseParameter* added = effect.InsertParameter(int(list.size()), std::move(p));
        if (row.kind == EffectParamKind::Category && !tableCategory)
            category = tableCategory = added;
        if (!first)
            first = added;
    }
    return first;
}

bool LoadLegacyPairs(CBaseEffect& effect, CStorageReader& storage, const FMTID& fmtid,
                     std::span<const LegacyPair> pairs) {
    CPropertiesReader section = storage.OpenProperties(fmtid);
    if (section.IsPropertiesFailed() || pairs.empty())
        return true;
    std::int32_t firstBegin = 0;
    if (!section.ReadInt(pairs.front().begin, &firstBegin)) {
        (void)effect.LoadLegacyParameters(section);
        return true;
    }
    for (const LegacyPair& pair : pairs) {
        std::int32_t begin = 0, end = 0;
        section.ReadIntDef(pair.begin, &begin, 0);
        section.ReadIntDef(pair.end, &end, 0);
        if (CBaseParameter* p = effect.FindParameter(pair.key))
            SetStartEndValues(p, begin, end);
    }
    return true;
}

bool ApplyNamedProperty(CBaseObject& effect, std::span<const NamedProperty> table,
                        const std::string& name, const PropertyValue& value) {
    for (const NamedProperty& row : table)
        if (name == row.name) {
            if (CBaseParameter* p = effect.FindParameter(row.key))
                p->SetKeyValue(0, PropertyInteger(value));
            return true;
        }
    return false;
}

} // namespace qc::effects
