// The declared parameters of an object: built from constant tables in the tables' order, kept by
// row, found again by key after a load or copy replaced or dropped some, evaluated at a time into
// the values struct the rows bind, and found by their grid row.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/langstrings/LanguageManager.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterDuration.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"

using qc::params::ParamDeclaration;
using qc::params::ParamRole;
using qc::params::ParamValue;

namespace {

// The pointer carries no length, so a row's key must be null-terminated, as a string literal is.
const char* Text(const ParamDeclaration& row) {
    return row.key.data();
}

// Takes the concrete type so that SetRange can be called before the pointer is converted to the
// base class. Without a declared range the class keeps its own.
template <class P, class V>
std::unique_ptr<CBaseParameter> Ranged(std::unique_ptr<P> p, V lo, V hi, bool hasRange) {
    if (hasRange)
        p->SetRange(lo, hi);
    return p;
}

// Builds the bare parameter for a row; texts by key, units, steps and flags follow in Present. The
// result is null for a kind the switch does not list, so callers must test it.
std::unique_ptr<CBaseParameter> Make(const ParamDeclaration& row, CBaseParameter* parent,
                                     const char* key) {
    const double v = row.defaultValue;
    // Truncates toward zero, so 2.9 becomes 2; the table's numbers must fit 32 bits.
    const auto whole = [&](double x) { return static_cast<std::int32_t>(x); };
    // A row's own maker wins over its kind. It receives only the parent, key and texts, so it has
    // to supply the default value and range itself.
    if (row.maker)
        return row.maker(parent, key, row.caption, row.description, row.tooltip);
    switch (row.kind) {
    case kParamCat:
        return std::make_unique<CParameterCat>(parent, whole(v), key, row.caption, row.description,
                                               row.tooltip);
    case kParamCatBool:
        return std::make_unique<CParameterCatBool>(parent, row.expanded ? 1 : 0, whole(v), key,
                                                   row.caption, row.description, row.tooltip);
    case kParamBool:
        return std::make_unique<CParameterBool>(parent, whole(v), key, row.caption, row.description,
                                                row.tooltip);
    case kParamLong:
        return Ranged(std::make_unique<CParameterLong>(parent, whole(v), key, row.caption,
                                                       row.description, row.tooltip),
                      whole(row.minimum), whole(row.maximum), row.hasRange);
    case kParamEnum: {
        auto e = std::make_unique<CParameterEnum>(parent, whole(v), key, row.caption,
                                                  row.description, row.tooltip);
        for (const auto& c : row.choices) {
            // With a caption the language text is looked up, key before id, and the caption stands
            // in when that text is empty. Without a caption the order is reversed: the id is used
            // first, then the key.
            if (c.caption && (c.textKey || c.textId)) {
                // The language's text of the key (else the string id), else the caption.
                std::string text;
                auto& language = qc::base::CLanguageManager::Instance();
                if (c.textKey)
                    (void)language.TryGetStringByKey(c.textKey, text);
                else
                    (void)language.TryGetStringById(std::uint32_t(c.textId), text);
                e->AddItem(text.empty() ? c.caption : text, c.value);
            } else if (c.textId)
                e->AddItemById(c.textId, c.value);
            else if (c.textKey)
                e->AddItemByKey(c.textKey, c.value);
            else
                e->AddItem(c.caption ? c.caption : "", c.value);
        }
        return e;
    }
    case kParamComplexLong: {
        // The pair holds the start and end values. Default 0 with last value 100 gives {0, 100};
        // without a last value both ends are 0.
        const CParameterComplexLong::Pair ends{whole(v),
                                               whole(row.hasLastValue ? row.lastValue : v)};
        return Ranged(std::make_unique<CParameterComplexLong>(parent, ends, key, row.caption,
                                                              row.description, row.tooltip),
                      whole(row.minimum), whole(row.maximum), row.hasRange);
    }
    case kParamComplexDouble:
        return Ranged(std::make_unique<CParameterComplexDouble>(parent, v, key, row.caption,
                                                                row.description, row.tooltip),
                      row.minimum, row.maximum, row.hasRange);
    case kParamComplexBool:
        return std::make_unique<CParameterComplexBool>(parent, v != 0, key, row.caption,
                                                       row.description, row.tooltip);
    case kParamColor:
        return std::make_unique<CParameterColor>(parent, std::uint32_t(v), key, row.caption,
                                                 row.description, row.tooltip);
    case kParamComplexColor:
        return std::make_unique<CParameterComplexColor>(parent, std::uint32_t(v), key, row.caption,
                                                        row.description, row.tooltip);
    case kParamButton:
        return std::make_unique<CParameterButton>(parent, whole(v), key, row.caption,
                                                  row.description, row.tooltip);
    case kParamText:
        return std::make_unique<CParameterText>(parent, std::string(row.text ? row.text : ""), key,
                                                row.caption, row.description, row.tooltip);
    case kParamDuration:
        return Ranged(std::make_unique<CParameterDuration>(parent, v, key, row.caption,
                                                           row.description, row.tooltip),
                      row.minimum, row.maximum, row.hasRange);
    default:
        return nullptr;
    }
}

// Applies the row's optional settings to a built parameter. A null or zero entry is skipped, which
// leaves whatever the constructor set.
void Present(CBaseParameter& p, const ParamDeclaration& row) {
    if (row.textKey)
        p.SetTextsByKey(row.textKey);
    if (row.textId)
        p.SetTextsById(row.textId);
    if (row.unit)
        p.SetUnit(row.unit);
    else if (row.unitId)
        p.SetUnit(qc::base::CLanguageManager::Instance()
                      .GetStringById(std::uint32_t(row.unitId), "")
                      .c_str());
    // Only one of the three forms is applied: a fixed step first, then a step ratio, then the
    // divider alone.
    if (row.step)
        p.SetDividerAndStep(row.divider, row.step);
    else if (row.stepRatio != 0)
        p.SetDividerAndStepRatio(row.divider, row.stepRatio);
    else if (row.divider)
        p.SetDivider(row.divider);
    if (row.shownDivider)
        if (auto* real = dynamic_cast<CParameterComplexDouble*>(&p))
            real->SetDisplayDivider(row.shownDivider);
    if (row.valueType)
        p.SetValueTypeName(row.valueType);
    if (row.editFlags)
        p.SetEditFlags(row.editFlags);
    if (row.flags)
        p.SetFlags(row.flags);
    // Level 0 is a real level, so a negative number marks a row that sets none.
    if (row.level >= 0)
        p.SetLevel(row.level);
    if (row.hasChecked)
        p.SetChecked(row.checked);
    if (row.expanded)
        p.SetState(kStateExpanded, true);
    if (row.secret)
        if (auto* text = dynamic_cast<CParameterText*>(&p))
            text->SetSecret(true);
    // This must stay last: its texts replace those set from textKey or textId above.
    if (row.overKey)
        p.SetTextsByKey(row.overKey);
}

// The row's value at the time: key-framed kinds evaluated, the others their first key; the
// default when the parameter is gone.
ParamValue ValueOf(const ParamDeclaration& row, const CBaseParameter* p, int time, int duration) {
    ParamValue v;
    if (!p) {
        v.number = row.defaultValue;
        v.color = static_cast<std::uint32_t>(row.defaultValue);
        return v;
    }
    switch (row.kind) {
    case kParamComplexLong: {
        v.number = GetLongParamValueAt(p, time, duration);
        // Clamping needs a usable range. With 0..100, 120 becomes 100 and NaN becomes 0, the lower
        // end. With no range, or one whose ends meet or cross, the number passes unchanged except
        // that NaN becomes 0. The lo >= hi test also keeps std::clamp from getting its bounds in
        // the wrong order.
        if (row.clamped) {
            int lo = 0, hi = 0;
            if (!p->GetIntRange(&lo, &hi) || lo >= hi)
                v.number = std::isnan(v.number) ? 0.0 : v.number;
            else
                v.number = std::isnan(v.number) ? double(lo)
                                                : std::clamp(v.number, double(lo), double(hi));
        }
        break;
    }
    case kParamComplexDouble:
        v.number = GetDoubleParamValueAt(p, time, duration);
        break;
    case kParamComplexBool:
        // A row marked firstKey ignores the time and takes the switch's first key.
        if (const auto* on = dynamic_cast<const CParameterComplexBool*>(p); on && row.firstKey) {
            bool first = false;
            on->GetKeyValue(0, &first);
            v.number = first ? 1 : 0;
        } else {
            v.number = GetIntParamValueAt(p, time, duration);
        }
        break;
    case kParamComplexColor:
        v.color = GetColorParamValueAt(p, time, duration);
        break;
    case kParamColor:
        p->GetKeyValue(0, &v.color);
        break;
    case kParamDuration:
        p->GetKeyValue(0, &v.number);
        break;
    case kParamButton:
        v.number = p->GetChecked();
        break;
    default: {
        std::int32_t first = 0;
        p->GetKeyValue(0, &first);
        v.number = first;
        break;
    }
    }
    // Non-colour kinds also fill color from the number. Going through a signed 64-bit integer
    // makes negatives well defined: -1 becomes 0xFFFFFFFF, while a direct cast of a negative
    // double to unsigned is undefined.
    if (row.kind != kParamColor && row.kind != kParamComplexColor)
        v.color = static_cast<std::uint32_t>(static_cast<std::int64_t>(v.number));
    return v;
}

} // namespace

// Builds a parameter from a row under a key the caller chooses. The caller owns the result, and it
// is not recorded among the declared tables, so Declared and RebindDeclared do not know it. A kind
// that cannot be built gives null.
std::unique_ptr<CBaseParameter>
MakeDeclaredParameter(const ParamDeclaration& row, CBaseParameter* parent, const std::string& key) {
    std::unique_ptr<CBaseParameter> made = Make(row, parent, key.c_str());
    if (made)
        Present(*made, row);
    return made;
}

// Limits a finite double to ±2e9 before the cast, which stays inside 32 bits: 3.7 gives 3 and 1e12
// gives 2000000000. Infinities, NaN and the variant's other types give 0.
std::int32_t PropertyInteger(const PropertyValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return std::isfinite(*d) ? std::int32_t(std::clamp(*d, -2e9, 2e9)) : 0;
    return 0;
}

// The first row with the property name wins, and its value is written to key 0 as an integer. True
// means that the name is declared, even if its parameter is gone and nothing was written.
bool CBaseObject::SetDeclaredProperty(const std::string& name, const PropertyValue& value) {
    for (const DeclaredTable& t : m_Declared)
        for (std::size_t i = 0; i < t.rows.size(); ++i)
            if (t.rows[i].property && name == t.rows[i].property) {
                if (t.built[i])
                    t.built[i]->SetKeyValue(0, PropertyInteger(value));
                return true;
            }
    return false;
}

// Builds the table's rows in order and appends them to the object's parameters. entry.built gets
// exactly one element per row, null where nothing was made, because later lookups use the row's
// index for both lists. The pointers there do not own; m_Parameters does. Returns the first
// parameter actually added, or null.
CBaseParameter* CBaseObject::DeclareParameters(Declaration table, const FMTID* legacySection) {
    DeclaredTable entry{table, legacySection, {}};
    entry.built.reserve(table.size());
    // Rows without a parent go under the table's first category, else under the object's last
    // top-level category made before (a parameter outside every category is dropped by a load).
    CBaseParameter* category = nullptr;
    for (const auto& p : m_Parameters)
        if (p->GetKind() == kParamCat && p->GetParentKey().empty())
            category = p.get();
    bool tableCategory = false;
    CBaseParameter* first = nullptr;
    for (const ParamDeclaration& row : table) {
        if (row.keeping == qc::params::ParamKeeping::OwnSection) {
            entry.built.push_back(nullptr); // the object keeps the value itself
            continue;
        }
        CBaseParameter* parent = category;
        // A named parent is sought among the rows already built, then in the whole object, so a
        // parent from the same table must stand before its children. If neither search finds it,
        // the row is built with no parent.
        if (row.parent) {
            parent = nullptr;
            for (std::size_t i = 0; i < entry.built.size() && !parent; ++i)
                if (entry.built[i] && table[i].key == row.parent)
                    parent = entry.built[i];
            if (!parent)
                parent = FindParameter(row.parent);
        } else if (row.kind == kParamCat || row.kind == kParamCatBool) {
            parent = nullptr;
        }
        std::unique_ptr<CBaseParameter> made;
        // The helper hands its enum out as a raw pointer. made takes it over, so both branches
        // continue through the same Present and insert steps.
        if (row.role == ParamRole::ProcessingMode) {
            CParameterEnum* mode = nullptr;
            (void)AddProcessingModeParameter(parent, &mode, static_cast<int>(row.defaultValue));
            made.reset(mode);
        } else {
            made = Make(row, parent, Text(row));
        }
        CBaseParameter* added = nullptr;
        if (made) {
            Present(*made, row);
            added = InsertParameter(int(m_Parameters.size()), std::move(made));
        }
        entry.built.push_back(added);
        // Only the table's first category becomes the default parent. In the order category A, x,
        // category B, y, both x and y go under A unless y names B as its parent.
        if (row.kind == kParamCat && !tableCategory && added) {
            category = added;
            tableCategory = true;
        }
        if (!first)
            first = added;
    }
    m_Declared.push_back(std::move(entry));
    return first;
}

const CBaseObject::DeclaredTable*
CBaseObject::FindDeclaredTable(const ParamDeclaration* row) const {
    // A row is recognised by its address, not its key, so tables that share keys stay apart. The
    // row must be the element of the declared table itself; a copy of it is not found.
    for (const DeclaredTable& t : m_Declared)
        if (!t.rows.empty() && row >= t.rows.data() && row < t.rows.data() + t.rows.size())
            return &t;
    return nullptr;
}

CBaseParameter* CBaseObject::Declared(const ParamDeclaration& row) const {
    const DeclaredTable* t = FindDeclaredTable(&row);
    return t ? t->built[std::size_t(&row - t->rows.data())] : nullptr;
}

// Writes each bound row's value into the caller's struct through the row's store function. A table
// that was never declared on this object still works: every parameter counts as missing and the
// defaults are stored. table must begin at the declared table's first row, since its index also
// selects from built.
void CBaseObject::EvaluateDeclaredInto(Declaration table, int time, void* values,
                                       const void* tag) const {
    const DeclaredTable* t = table.empty() ? nullptr : FindDeclaredTable(table.data());
    const int duration = GetDuration();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ParamDeclaration& row = table[i];
        // values is untyped, so the tag picks out the rows that bind this struct; storing another
        // struct's rows would write through the wrong type.
        if (!row.store || row.values != tag)
            continue;
        row.store(values, ValueOf(row, t ? t->built[i] : nullptr, time, duration));
    }
}

// The built pointers may refer to parameters that have since been destroyed, so this must run
// after the list is replaced and before Declared or an evaluation uses them. A key no longer
// present leaves null, which evaluates to the row's default.
void CBaseObject::RebindDeclared() {
    for (DeclaredTable& t : m_Declared)
        for (std::size_t i = 0; i < t.rows.size(); ++i)
            t.built[i] = t.rows[i].keeping == qc::params::ParamKeeping::OwnSection
                             ? nullptr
                             : FindParameter(t.rows[i].key);
}

// Stores indexes rather than parameter pointers, so that FindRowParameter can check an outdated
// entry against the current list without touching a destroyed parameter.
void CBaseObject::RememberParameterRows() {
    m_RowParameters.clear();
    for (std::size_t i = 0; i < m_Parameters.size(); ++i)
        if (const IGridItem* row = m_Parameters[i]->GetGridItem())
            m_RowParameters[row] = i;
}

// Looks up the clicked row and then its parent row. If an entry proves outdated, the map is
// rebuilt and the search runs once more; a second outdated result ends in null.
CBaseParameter* CBaseObject::FindRowParameter(const IGridItem* item) {
    if (!item)
        return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool stale = false;
        // A kind's own sub-row (the RGB row of a key-framed colour) answers for its parameter.
        const IGridItem* rows[] = {item, item->GetParentItem()};
        for (const IGridItem* row : rows) {
            if (!row)
                break;
            const auto it = m_RowParameters.find(row);
            if (it == m_RowParameters.end())
                continue;
            // An entry is outdated when its index is past the end of the list or the parameter
            // there now shows another row.
            if (it->second >= m_Parameters.size() ||
                m_Parameters[it->second]->GetGridItem() != row) {
                stale = true;
                break;
            }
            CBaseParameter* p = m_Parameters[it->second].get();
            // The parent row may belong to a different parameter, such as the category around an
            // ordinary row. Asking for ownership keeps that category from answering for its
            // children.
            if (p->OwnsGridItem(item))
                return p;
        }
        // Nothing was outdated, so rebuilding is not tried: the row belongs to no remembered
        // parameter.
        if (!stale)
            return nullptr;
        // The list changed since the grid was filled: its rows are taken again.
        RememberParameterRows();
    }
    return nullptr;
}

// Each table with a legacy section is read on its own, and a section that cannot be opened is
// skipped, leaving that table's parameters as they are. The result is true in every case.
bool CBaseEffect::LoadDeclaredLegacy(CStorageReader& storage) {
    for (const DeclaredTable& t : DeclaredTables()) {
        if (!t.legacySection)
            continue;
        CPropertiesReader section = storage.OpenProperties(*t.legacySection);
        if (section.IsPropertiesFailed())
            continue;
        // The first pair tells the older form (a table of single values: the first value).
        auto firstPair = std::find_if(t.rows.begin(), t.rows.end(), [](const auto& row) {
            return row.legacyBegin != nullptr && row.legacyEnd != nullptr;
        });
        // A row with both begin and end names is preferred as the probe; a table without one falls
        // back to its first row with a begin name.
        if (firstPair == t.rows.end())
            firstPair = std::find_if(t.rows.begin(), t.rows.end(),
                                     [](const auto& row) { return row.legacyBegin != nullptr; });
        std::int32_t probe = 0;
        // Only the presence of the probe's key matters here, not its value. If it is absent, the
        // section goes to LoadLegacyParameters instead of the pair reader below.
        if (firstPair == t.rows.end() || !section.ReadInt(firstPair->legacyBegin, &probe)) {
            (void)LoadLegacyParameters(section);
            continue;
        }
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const ParamDeclaration& row = t.rows[i];
            CBaseParameter* p = t.built[i];
            if (!row.legacyBegin || !p)
                continue;
            std::int32_t begin = 0, end = 0;
            // A missing name reads as 0. A row without an end name repeats its begin value: begin
            // 10 alone gives 10 and 10, a constant, while 10 with end 50 keeps both.
            section.ReadIntDef(row.legacyBegin, &begin, 0);
            if (row.legacyEnd)
                section.ReadIntDef(row.legacyEnd, &end, 0);
            else
                end = begin;
            // Key-framed integers and switches take both ends; another kind of parameter has only
            // its first key set, from the begin value.
            if (auto* keyed = dynamic_cast<CParameterComplexLong*>(p))
                keyed->SetStartEndValues(begin, end);
            else if (auto* on = dynamic_cast<CParameterComplexBool*>(p))
                on->SetStartEndValues(begin != 0, end != 0);
            else
                p->SetKeyValue(0, begin);
        }
    }
    return true;
}
