#pragma once
// The base of the text effects: effects that change the laid-out characters of their parent text
// object instead of its picture. The layout calls ApplyToLayout once per layout with a render copy
// of the character records; the effects of the recolouring, shift-position and glyph kinds animate
// the text unit by unit (characters, words, lines or paragraphs) along one shared schedule: the
// effect's "Transition levels" give a progress in milliseconds, and each counted unit owns a
// window of that time in forward, backward or seeded random order.

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/objectbase/BaseEffect.h"
#include "model/params/ParamDeclaration.h"
#include "objects/richtext/TextEffectHook.h"

class CParameterEnum;

// The cached random order of n units: map[j] is the unit visited j-th.
struct SymbolOrderMap {
    std::vector<std::uint32_t> map;
    std::uint32_t seed = 0;
    bool valid = false;
};

// A unit's state at the progress of a layout.
enum class TextUnitState { Waiting, InWindow, Finished };

// One counted unit of a schedule as it is visited.
struct TextUnitVisit {
    int k = 0;     // its number among the counted units
    int unit = 0;  // its index among the units of the kind
    int first = 0; // first and last character (inclusive)
    int last = 0;
    TextUnitState state = TextUnitState::Waiting;
    double rho = 0;       // in its window: the remaining share, 1 at the start, 0 at the end
    double windowEnd = 0; // E, milliseconds
};

// The shared rows of the unit effects at a time: key-framed numbers as stored (NaN possible),
// choices as their first key.
struct TextScheduleValues {
    std::int32_t direction = 0; // "Fade": 0 appear, 1 disappear
    double levels = 0;          // percent
    std::int32_t unitKind = 0;  // "Processing mode"
    std::int32_t order = 0;     // "Symbols order"
    double timePerUnit = 0;     // percent of the even share
    bool allSymbols = true;
    double from = 1, amount = 1;
    bool ignoreBreaks = false;
    bool sharedSeed = false;
};

// A key-framed row of a text effect's table that ends at another value than its default (its
// start): the row is animated from the one to the other.
struct TextRowEnd {
    const qc::params::ParamDeclaration* row = nullptr;
    std::int32_t end = 0;
};

// A finite value, else 0.
inline double FiniteOr0(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// The schedule of one layout.
struct TextSchedule {
    int duration = 0;     // D, frames
    int frame = 0;        // the local frame
    int virtualFrame = 0; // v
    double progress = 0;  // p, milliseconds
    double total = 0;     // T, milliseconds
    double window = 0;    // w
    double step = 0;      // q
    int unitKind = 0;
    int units = 0;       // n
    int subsetFirst = 0; // s
    int subsetEnd = 0;   // e
    int counted = 0;     // L
    int direction = 0;   // 0 appear, 1 disappear
    int order = 0;       // 0 forward, 1 backward, 2 random
    bool ignoreBreaks = false;
    bool active = false; // false: the effect changes nothing in this layout
};

class CBaseTextEffect : public CBaseEffect, public richtext::ITextEffect {
public:
    static constexpr std::uint64_t kTextEffectKind = 0x2000000;
    static constexpr std::uint64_t kDirectionKind = 0x8000;

    CBaseTextEffect();
    ~CBaseTextEffect() override;

    const char* GetRuntimeClassName() const override { return "CBaseTextEffect"; }
    bool IsKindOf(std::string_view className) const override;
    // The effect base's copy; with flags 0 or 4 also the random seed.
    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    // "RandValue" in the effect properties section, before the effect base's sections.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // "m_bDirectly": true sets the direction to 0, false to 1. The value is cleared in every case.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    // True while visible and the frame differs from the one the hook last ran at.
    bool IsAnimatedAt(int frame) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;

    // The layout's hook.
    int TextUnit() const override { return GetTextUnitMode(); }
    bool NeedsViewSizes() const override { return m_bNeedsViewSizes; }
    void SetEffectFrame(int frame) override { m_nLocalFrame = frame; }
    bool ApplyToLayout(richtext::TextEffectLayoutContext& context) override {
        return ApplyToText(context);
    }
    // The base part every effect runs first: a zero shared seed takes this effect's seed.
    virtual bool ApplyToText(richtext::TextEffectLayoutContext& context);

    // "Processing mode" (0 characters, 1 words, 2 lines, 3 paragraphs); 0 without it.
    int GetTextUnitMode() const;
    // Builds (or reuses) the random order of n units; false when the map cannot be sized.
    bool BuildSymbolOrder(SymbolOrderMap& order, int n, std::uint32_t sharedSeed) const;
    // Characters of [from, min(to, length)) that are neither CR nor LF.
    static int CountTextSymbols(const richtext::TextEffectLayoutContext& context, int from, int to);
    // Ranges of [from, min(to, size)) that are not line-break-only; 0 without a list.
    static int CountTextUnits(const std::vector<richtext::TextRange>* ranges, int from, int to);
    // With lineBreaksOnly: CR and LF; otherwise every code up to 32.
    static bool IsSkippedSymbol(char16_t c, bool lineBreaksOnly);
    void UpdateOrderItems();
    void UpdateSymbolRangeItems();

    // The opening of a unit effect's hook: the base hook, then false without character records
    // or with line breaks ignored and no text. The hook's frame is recorded after the records
    // check, or with markLate after both checks.
    bool StartUnitLayout(richtext::TextEffectLayoutContext& context, bool markLate = false);
    // The schedule of this layout (steps 1 to 8). False when the effect must change nothing.
    bool BuildSchedule(const richtext::TextEffectLayoutContext& context, TextSchedule& schedule);
    // Visits the counted units in order (steps 9 to 12).
    void VisitUnits(const richtext::TextEffectLayoutContext& context, const TextSchedule& schedule,
                    const std::function<void(const TextUnitVisit&)>& visit);

    std::uint32_t GetRandValue() const { return m_nRandValue; }
    void SetRandValue(std::uint32_t value) { m_nRandValue = value; }
    int GetLastFrame() const { return m_nLastFrame; }
    int GetLocalFrame() const { return m_nLocalFrame; }
    const SymbolOrderMap& GetOrderMap() const { return m_OrderMap; }
    // The project's frame rate (25 without a project).
    double GetFrameRate() const;

    // Milliseconds since an arbitrary start, as a seed.
    static std::uint32_t TickCount();

protected:
    // Builds the table's parameters; every key-framed row has both ends set, at its default or at
    // its end in `ends`.
    void DeclareTextRows(Declaration table, std::span<const TextRowEnd> ends = {});
    // The shared rows under the effect's category: the schedule (fade, levels, processing mode,
    // order, time per symbol) and the subset (all symbols or a range, line breaks, the seed).
    void DeclareScheduleRows();
    void DeclareSubsetRows();
    // The shared rows at a time.
    TextScheduleValues ScheduleValuesAt(int frame) const;
    // The value of an enumeration's first key (0 when missing).
    static std::int32_t EnumValue(const CBaseParameter* parameter);
    // The same of a declared row.
    std::int32_t EnumValue(const qc::params::ParamDeclaration& row) const {
        return EnumValue(Declared(row));
    }
    // True when the grid change came from the parameter's row.
    static bool ChangeFrom(const PropertyChange& change, const CBaseParameter* parameter);
    bool ChangeFrom(const PropertyChange& change, const qc::params::ParamDeclaration& row) const {
        return ChangeFrom(change, Declared(row));
    }
    // The grid row of a declared row hidden or read-only (nothing when a load dropped it).
    void SetRowHidden(const qc::params::ParamDeclaration& row, bool hidden) const;
    void SetRowReadOnly(const qc::params::ParamDeclaration& row, bool readOnly) const;
    void MarkApplied() { m_nLastFrame = m_nLocalFrame; }

    std::uint32_t m_nRandValue = 0;
    int m_nLastFrame = -1;
    int m_nLocalFrame = 0;
    bool m_bNeedsViewSizes = false;
    SymbolOrderMap m_OrderMap;
};
