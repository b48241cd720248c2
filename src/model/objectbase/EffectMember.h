#pragma once
// The shape every concrete picture effect shares: the mechanical operations (clone, class-name
// test, default name) from one helper, the parameters from one constant table walked by the
// constructor, the legacy start/end pairs of older projects and the named values set from outside
// from two more tables.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/objectbase/BaseEffect.h"

// Derived names its class in kClassName and may name one more accepted class name in kAliasName.
template <class Derived, class Base> class CEffectMember : public Base {
public:
    using Base::Base;
    const char* GetRuntimeClassName() const override { return Derived::kClassName; }
    bool IsKindOf(std::string_view className) const override {
        if (className == Derived::kClassName)
            return true;
        if constexpr (requires { Derived::kAliasName; })
            if (className == Derived::kAliasName)
                return true;
        return Base::IsKindOf(className);
    }
    Base* Clone(int flags) override {
        auto* clone = new Derived();
        clone->Copy(this, flags);
        return clone;
    }
    void AssignDefaultName() override { this->AssignUniqueName(Derived::kClassName); }
};

namespace qc::effects {

enum class EffectParamKind { Category, Long, Bool };

// One parameter of a member: stored key, kind, text id (0: none), built-in caption, default,
// range, unit, divider (0: none), edit flags, flags and the parent's key (null: the member's
// category, or top level for the category itself).
struct EffectParam {
    const char* key;
    EffectParamKind kind;
    int textId = 0;
    const char* caption = nullptr;
    std::int32_t defaultValue = 0;
    std::int32_t minimum = 0, maximum = 0;
    const char* unit = nullptr;
    int divider = 0;
    int editFlags = 0;
    int flags = 0;
    const char* parent = nullptr;
};

// Creates the table's parameters in order, appending each to the effect's list. The table's first
// category (else the effect's last top-level category) becomes the parent of rows that name none.
// Returns the first parameter created.
CBaseParameter* CreateEffectParameters(CBaseObject& effect, std::span<const EffectParam> table);

// Sets the first and last key of a key-framed integer; linear when they differ, else constant.
void SetStartEndValues(CBaseParameter* parameter, std::int32_t first, std::int32_t last);

// A legacy pair: "<x>BegLevel"/"<x>EndLevel" of the member's section become the first and last
// key of the parameter.
struct LegacyPair {
    const char* begin;
    const char* end;
    const char* key;
};

// Reads the member's legacy section: when the first pair's start value reads, every pair is read
// (a missing value is 0) and set as start and end; otherwise the flat older parameters. A missing
// section reads nothing. Always true.
bool LoadLegacyPairs(CBaseEffect& effect, CStorageReader& storage, const FMTID& section,
                     std::span<const LegacyPair> pairs);

// A named value set from outside: the name and the parameter whose first key takes it.
struct NamedProperty {
    const char* name;
    const char* key;
};
// Sets key 0 of the matching parameter to the value's integer; true when a name matched.
bool ApplyNamedProperty(CBaseObject& effect, std::span<const NamedProperty> table,
                        const std::string& name, const PropertyValue& value);

} // namespace qc::effects
