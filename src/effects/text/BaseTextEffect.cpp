/*
 * Animates laid-out text unit by unit and keeps the settings, the seed and the grid rows this
 * needs. A layout pass calls StartUnitLayout, then BuildSchedule, then VisitUnits, each needing
 * the success of the one before. BuildSchedule turns the level at the local frame into a time and
 * gives the counted units their windows; VisitUnits walks the units in the chosen order and
 * reports how far each has come. The seed and the cached order map are shared between layouts, and
 * the frame of the last pass decides whether the effect still counts as animated.
 */
#include "effects/text/BaseTextEffect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/objectbase/EffectMember.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// {43DEA78B-EF8D-40CA-8135-7DF2E622CE9B}: the extra values of the text effects.
const FMTID kTextEffectSection = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};

constexpr char16_t kCR = 13, kLF = 10;

// Rounded to the nearest integer, halves away from zero.
double RoundMs(double x) {
    return std::round(x);
}

} // namespace

namespace {

using namespace qc::params;
using Values = TextScheduleValues;

constexpr ParamChoice kDirections[] = {ChoiceKey("Common.EffectDirectionMode0", 0),
                                       ChoiceKey("Common.EffectDirectionMode1", 1)};
constexpr ParamChoice kUnits[] = {ChoiceKey("TextEffectAlpha.ProcessingMode0", 0),
                                  ChoiceKey("TextEffectAlpha.ProcessingMode1", 1),
                                  ChoiceKey("TextEffectAlpha.ProcessingMode2", 2),
                                  ChoiceKey("TextEffectAlpha.ProcessingMode3", 3)};
constexpr ParamChoice kOrders[] = {ChoiceKey("TextEffectAlpha.MoveForward", 0),
                                   ChoiceKey("TextEffectAlpha.MoveBackward", 1),
                                   ChoiceKey("TextEffectAlpha.MoveRandom", 2)};

// Each value row is bound to a field of TextScheduleValues, so evaluating the table fills the
// struct. A new row needs its own field there to reach the schedule.
constexpr ParamDeclaration kSchedule[] = {
    Choice("TextEffectCommon_DirectionMode", 0)
        .TextKey("Common.EffectDirectionMode", "Fade")
        .Choices(kDirections)
        .Expanded()
        .Into<&Values::direction>(),
    Keyed("Levels", 0)
        .Range(0, 100)
        .Texts(26724, "Transition levels")
        .Edit(7)
        .Unit("%")
        .Into<&Values::levels>(),
    Choice("TextEffectCommon_ApplyTo", 0)
        .TextKey("TextEffectAlpha.ProcessingMode", "Processing mode")
        .Choices(kUnits)
        .Expanded()
        .Into<&Values::unitKind>(),
    Choice("TextEffectCommon_Directly", 0)
        .TextKey("TextEffectAlpha.MoveModes", "Symbols order")
        .Choices(kOrders)
        .Expanded()
        .Into<&Values::order>(),
    Keyed("TextEffectMove_EffectDuration", 100)
        .Range(0, 100000)
        .TextKey("TextEffectMove.EffectDuration", "Time per symbol")
        .Edit(5)
        .Flags(kParamFlagConstantOnly)
        .Unit("%")
        .Into<&Values::timePerUnit>(),
};

constexpr const ParamDeclaration& kDirectionMode =
    RowOf(kSchedule, "TextEffectCommon_DirectionMode");
constexpr const ParamDeclaration& kLevels = RowOf(kSchedule, "Levels");
constexpr const ParamDeclaration& kApplyTo = RowOf(kSchedule, "TextEffectCommon_ApplyTo");
constexpr const ParamDeclaration& kDirectly = RowOf(kSchedule, "TextEffectCommon_Directly");
// DeclareTextRows matches these entries by address, so they must point into the table itself and
// not at a copy. Levels therefore runs from 0 to 100, while the time per symbol, which has no
// entry, stays at 100 from start to end.
constexpr TextRowEnd kScheduleEnds[] = {{&kLevels, 100}};

// From and Amount are counted from 1 and matter only while the all-symbols switch is off. The
// button has no field, since it stores no schedule value.
constexpr ParamDeclaration kSubset[] = {
    KeyedSwitch("TextEffectCommon_UseSymbols", true)
        .TextKey("TextEffectMove.AllSymbols", "Apply to all symbols")
        .Expanded()
        .Into<&Values::allSymbols>(),
    Keyed("TextEffectMove_From", 1)
        .Range(1, 100000)
        .TextKey("TextEffectMove.From", "Start from")
        .Edit(5)
        .Flags(kParamFlagConstantOnly)
        .Under("TextEffectCommon_UseSymbols")
        .Into<&Values::from>(),
    Keyed("TextEffectMove_Amount", 1)
        .Range(1, 100000)
        .TextKey("TextEffectMove.Amount", "Amount")
        .Edit(5)
        .Flags(kParamFlagConstantOnly)
        .Under("TextEffectCommon_UseSymbols")
        .Into<&Values::amount>(),
    KeyedSwitch("TextEffectCommon_CRLF", false)
        .TextKey("TextEffectAlpha.CRLF", "Ignore CR/LF")
        .Into<&Values::ignoreBreaks>(),
    KeyedSwitch("TextEffectCommon_UseSeed", false)
        .TextKey("TextEffectAlpha.CommonSeed", "Use shared seed")
        .Into<&Values::sharedSeed>(),
    Button("TextEffectAlpha_GenerateMap", 1).Texts(28815, "Generate another map"),
};

constexpr const ParamDeclaration& kUseSymbols = RowOf(kSubset, "TextEffectCommon_UseSymbols");
constexpr const ParamDeclaration& kFrom = RowOf(kSubset, "TextEffectMove_From");
constexpr const ParamDeclaration& kAmount = RowOf(kSubset, "TextEffectMove_Amount");
constexpr const ParamDeclaration& kUseSeed = RowOf(kSubset, "TextEffectCommon_UseSeed");
constexpr const ParamDeclaration& kGenerateMap = RowOf(kSubset, "TextEffectAlpha_GenerateMap");

} // namespace

CBaseTextEffect::CBaseTextEffect() {
    AddKindFlags(kTextEffectKind | kDirectionKind | kObjEffect);
    // A starting seed from the clock, so that effects made at different ticks can differ in their
    // random order. Copy and Load replace it where they carry a seed.
    m_nRandValue = TickCount();
}

CBaseTextEffect::~CBaseTextEffect() = default;

std::uint32_t CBaseTextEffect::TickCount() {
    return qc::pixel::TickCountMs();
}

bool CBaseTextEffect::IsKindOf(std::string_view className) const {
    return className == "CBaseTextEffect" || CBaseEffect::IsKindOf(className);
}

void CBaseTextEffect::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    // A source of another class leaves the seed alone. Bit 4 is tested, not equality: flags 6
    // copies the seed, flags 2 does not. The order map is not copied, as BuildSymbolOrder rebuilds
    // it when the seed or the size differs.
    if (const auto* text = dynamic_cast<const CBaseTextEffect*>(source))
        if (flags == 0 || (flags & 4))
            m_nRandValue = text->m_nRandValue;
}

bool CBaseTextEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kTextEffectSection);
    // Without the section the effect keeps the seed it already has, and loading goes on.
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t seed = 0;
    // The seed is unsigned but read as a signed number; the cast restores its bits, so -1 becomes
    // 4294967295.
    if (section.ReadInt("RandValue", &seed))
        m_nRandValue = std::uint32_t(seed);
    section.CloseProperties();
    m_OrderMap.valid = false;
    return true;
}

bool CBaseTextEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(kTextEffectSection);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteUInt("RandValue", m_nRandValue));
    // The base saves while this section is still open, and its result is merged into the
    // section's, so the value returned covers both. If the section could not be created, the base
    // is still saved.
    const bool result = section.UpdatePropertiesResult(CBaseEffect::Save(writer, context));
    section.CloseProperties();
    return result;
}

void CBaseTextEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (CBaseParameter* direction = Declared(kDirectionMode); name == "m_bDirectly" && direction) {
        // A value that is neither an integer nor a double counts as off.
        bool on = false;
        if (const auto* i = std::get_if<std::int32_t>(&value))
            on = *i != 0;
        else if (const auto* d = std::get_if<double>(&value))
            on = *d != 0;
        // The property runs opposite to the stored number: on is written as 0 (appear) and off as
        // 1 (disappear), at the first key.
        direction->SetKeyValue(0, std::int32_t(on ? 0 : 1));
    }
    value = std::monostate{};
}

bool CBaseTextEffect::IsAnimatedAt(int frame) const {
    // The last frame starts at -1, so a visible effect counts as animated at frame 0 until a pass
    // has recorded that frame.
    if (IsVisible() && frame != m_nLastFrame)
        return true;
    return CBaseObject::IsAnimatedAt(frame);
}

void CBaseTextEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // The base fills the rows first, because the two updates below set the state of rows that must
    // already exist.
    CBaseEffect::FillPropertyGrid(context);
    UpdateOrderItems();
    UpdateSymbolRangeItems();
}

int CBaseTextEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseEffect::OnPropertyChanged(change);
    // Forgets the last pass, so that a visible effect reports itself animated even at the frame it
    // has just handled.
    m_nLastFrame = -1;
    // The cached order needs no reset here: BuildSymbolOrder compares seeds and sees the new one.
    if (ChangeFrom(change, kGenerateMap))
        m_nRandValue = TickCount();
    if (ChangeFrom(change, kDirectly) || ChangeFrom(change, kUseSeed))
        UpdateOrderItems();
    if (ChangeFrom(change, kUseSymbols))
        UpdateSymbolRangeItems();
    return result;
}

bool CBaseTextEffect::ChangeFrom(const PropertyChange& change, const CBaseParameter* parameter) {
    return parameter && change.Item() && parameter->OwnsGridItem(change.Item());
}

void CBaseTextEffect::UpdateOrderItems() {
    // The seed rows matter only in random order. The button is also hidden while the shared seed
    // is used, because a new seed of this effect's own would not then choose the order. Random
    // with a shared seed thus leaves the switch editable and the button hidden.
    const bool random = EnumValue(kDirectly) == 2;
    SetRowReadOnly(kUseSeed, !random);
    SetRowHidden(kGenerateMap, !random || ScheduleValuesAt(0).sharedSeed);
}

void CBaseTextEffect::UpdateSymbolRangeItems() {
    const bool all = ScheduleValuesAt(0).allSymbols;
    SetRowHidden(kFrom, all);
    SetRowHidden(kAmount, all);
}

// ---- parameters ---------------------------------------------------------------------------------

void CBaseTextEffect::DeclareTextRows(Declaration table, std::span<const TextRowEnd> ends) {
    // Builds the parameters first, since Declared looks them up in the loop below.
    DeclareParameters(table);
    for (const ParamDeclaration& row : table) {
        CBaseParameter* p = Declared(row);
        const auto start = std::int32_t(row.defaultValue);
        if (row.kind == kParamComplexLong) {
            // A row without an entry in ends gets its default at both ends and so does not change
            // over time.
            std::int32_t end = start;
            for (const TextRowEnd& e : ends)
                if (e.row == &row)
                    end = e.end;
            qc::effects::SetStartEndValues(p, start, end);
        } else if (row.kind == kParamComplexBool) {
            if (auto* on = dynamic_cast<CParameterComplexBool*>(p))
                on->SetStartEndValues(start != 0, start != 0);
        }
    }
}

void CBaseTextEffect::DeclareScheduleRows() {
    DeclareTextRows(kSchedule, kScheduleEnds);
}

void CBaseTextEffect::DeclareSubsetRows() {
    DeclareTextRows(kSubset);
}

TextScheduleValues CBaseTextEffect::ScheduleValuesAt(int frame) const {
    TextScheduleValues values = EvaluateDeclared<Values>(kSchedule, frame);
    // The second table is evaluated into the same struct and adds its own fields to those of the
    // schedule.
    EvaluateDeclaredInto(kSubset, frame, &values, ValuesTag<Values>());
    return values;
}

void CBaseTextEffect::SetRowHidden(const ParamDeclaration& row, bool hidden) const {
    if (CBaseParameter* p = Declared(row))
        p->SetItemHidden(hidden);
}

void CBaseTextEffect::SetRowReadOnly(const ParamDeclaration& row, bool readOnly) const {
    if (CBaseParameter* p = Declared(row))
        p->SetItemReadOnly(readOnly);
}

std::int32_t CBaseTextEffect::EnumValue(const CBaseParameter* parameter) {
    if (!parameter)
        return 0;
    std::int32_t value = 0;
    parameter->GetKeyValue(0, &value);
    return value;
}

int CBaseTextEffect::GetTextUnitMode() const {
    const int mode = EnumValue(kApplyTo);
    return mode >= 0 && mode <= 3 ? mode : 0; // an unknown stored kind counts characters
}

double CBaseTextEffect::GetFrameRate() const {
    const IProject* project = GetProject();
    const double rate = project ? project->GetFrameRate() : 0.0;
    // A missing, zero, negative or non-finite rate becomes 25, because BuildSchedule divides by
    // it.
    return std::isfinite(rate) && rate > 0 ? rate : 25.0;
}

// ---- the hook and the schedule ------------------------------------------------------------------

bool CBaseTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    // Zero stands for "not chosen yet". The first effect with a non-zero seed sets it for the
    // context, and later effects find it set and leave it, which is how several effects can arrive
    // at the same order.
    if (context.sharedSeed == 0)
        context.sharedSeed = m_nRandValue;
    return true;
}

// Names the base hook explicitly, so a derived ApplyToText can call this method without being
// entered again.
bool CBaseTextEffect::StartUnitLayout(richtext::TextEffectLayoutContext& context, bool markLate) {
    (void)CBaseTextEffect::ApplyToText(context);
    if (!context.chars || context.chars->empty())
        return false;
    // Recorded before the text check, the frame counts as handled even if that check fails. With
    // markLate a failed check leaves the last frame as it was, so IsAnimatedAt can still answer
    // true for this one.
    if (!markLate)
        MarkApplied();
    if (ScheduleValuesAt(0).ignoreBreaks && (!context.text || context.text->empty()))
        return false;
    MarkApplied();
    return true;
}

// Deals the numbers 0 to n - 1 into n slots, so each unit occurs exactly once. Equal seeds and
// sizes give equal orders, which is why a map matching in both is reused. With n = 0 the map is
// empty but valid, and no remainder is taken.
bool CBaseTextEffect::BuildSymbolOrder(SymbolOrderMap& order, int n,
                                       std::uint32_t sharedSeed) const {
    if (n < 0)
        return false;
    std::uint32_t seed = ScheduleValuesAt(0).sharedSeed ? sharedSeed : m_nRandValue;
    if (order.valid && order.seed == seed && order.map.size() == std::size_t(n))
        return true;
    // Cleared before the map is touched, so a failed allocation cannot leave a half-built order
    // marked as valid.
    order.valid = false;
    try {
        // UINT32_MAX marks a free slot.
        order.map.assign(std::size_t(n), UINT32_MAX);
    } catch (const std::bad_alloc&) {
        order.map.clear();
        return false;
    }
    const std::uint32_t builtFrom = seed;
    const std::uint32_t count = std::uint32_t(n);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The arithmetic wraps at 32 bits by design of the unsigned type. From seed 0 with three
        // units the numbers are 1015568748 (slot 0) and 1587669992 (slot 2), and the third unit
        // gets slot 1, so the map is 0, 2, 1. Changing either constant reorders the text of
        // existing seeds.
        seed = seed * 1664525u + 1015568748u;
        std::uint32_t slot = seed % count;
        // A taken slot passes the unit on to the next one, wrapping at the end. The search ends
        // because before unit i is placed only i of the slots are in use.
        while (order.map[slot] != UINT32_MAX)
            slot = (slot + 1) % count;
        order.map[slot] = i;
    }
    // The loop has changed the seed, so the starting value is stored; the reuse check compares
    // against that one.
    order.seed = builtFrom;
    order.valid = true;
    return true;
}

int CBaseTextEffect::CountTextSymbols(const richtext::TextEffectLayoutContext& context, int from,
                                      int to) {
    if (!context.text)
        return 0;
    const int end = std::min<int>(to, int(context.text->size()));
    int count = 0;
    for (int i = std::max(0, from); i < end; ++i) {
        const char16_t c = (*context.text)[std::size_t(i)];
        if (c != kCR && c != kLF)
            ++count;
    }
    return count;
}

int CBaseTextEffect::CountTextUnits(const std::vector<richtext::TextRange>* ranges, int from,
                                    int to) {
    if (!ranges)
        return 0;
    const int end = std::min<int>(to, int(ranges->size()));
    int count = 0;
    for (int i = std::max(0, from); i < end; ++i)
        if (!(*ranges)[std::size_t(i)].paragraphBreak)
            ++count;
    return count;
}

bool CBaseTextEffect::IsSkippedSymbol(char16_t c, bool lineBreaksOnly) {
    return lineBreaksOnly ? (c == kCR || c == kLF) : c <= 32;
}

namespace {

// Kind 0 has no list, because a character is its own unit; callers take the character records
// instead.
const std::vector<richtext::TextRange>* RangesOf(const richtext::TextEffectLayoutContext& c,
                                                 int kind) {
    switch (kind) {
    case 1:
        return &c.words;
    case 2:
        return &c.lines;
    case 3:
        return &c.paragraphs;
    default:
        return nullptr;
    }
}

int UnitCountOf(const richtext::TextEffectLayoutContext& c, int kind) {
    return kind == 1 ? c.wordCount : kind == 2 ? c.lineCount : kind == 3 ? c.paragraphCount : 0;
}

} // namespace

bool CBaseTextEffect::BuildSchedule(const richtext::TextEffectLayoutContext& context,
                                    TextSchedule& s) {
    // Resets everything first, so each early return leaves active false and VisitUnits then does
    // nothing.
    s = TextSchedule{};
    const int D = std::max(0, GetDuration());
    const int f = m_nLocalFrame;
    const double r = GetFrameRate();
    s.duration = D;
    s.frame = f;
    // 1-3. Level, virtual frame, progress and total.
    double level = FiniteOr0(ScheduleValuesAt(f).levels) / 100.0;
    level = std::clamp(level, 0.0, 1.0);
    // The level is read at the local frame and picks a point on the time line. With 50 frames at
    // 25 per second and a level of 50 %, the virtual frame is 25, the progress is trunc(49 * 0.5)
    // = 24 frames or 960 ms, and the total is 49 frames or 1960 ms.
    s.virtualFrame = int(D * level);
    s.progress = RoundMs(std::trunc((D - 1) * level) * 1000.0 / r);
    // The total spans the steps between the first and last frame, hence D - 1. For a duration of 0
    // it is negative, and the progress check below then ends the schedule.
    s.total = RoundMs((D - 1) * 1000.0 / r);
    // From here the rows are read at the virtual frame, so key-framed ones follow the level and
    // not the playing time.
    const TextScheduleValues at = ScheduleValuesAt(s.virtualFrame);
    s.direction = at.direction == 1 ? 1 : 0;
    const int order = at.order;
    s.order = order == 1 || order == 2 ? order : 0; // an unknown stored order is forward
    // 4. Units.
    s.unitKind = GetTextUnitMode();
    const int chars = context.chars ? int(context.chars->size()) : 0;
    const auto* ranges = RangesOf(context, s.unitKind);
    const int n = s.unitKind == 0 ? chars : (ranges ? int(ranges->size()) : 0);
    s.units = n;
    // 5. Subset.
    const bool all = at.allSymbols;
    if (all) {
        s.subsetFirst = 0;
        s.subsetEnd = n;
    } else {
        // Turns the 1-based start into a half-open, 0-based range. With 10 units, from 3 and
        // amount 4 give 2 to 6, that is units 2, 3, 4 and 5. A start beyond the text falls back to
        // the last unit.
        const int from = std::max(1, RoundHalfAway(at.from));
        const int amount = std::max(1, RoundHalfAway(at.amount));
        s.subsetFirst = std::max(0, std::min(n, from) - 1);
        // The sum is made in 64 bits so that a large amount cannot overflow before it is cut to n.
        s.subsetEnd = int(std::min<std::int64_t>(n, std::int64_t(s.subsetFirst) + amount));
    }
    // 6. Counted units.
    const bool ignoreBreaks = at.ignoreBreaks;
    s.ignoreBreaks = ignoreBreaks;
    // This count must agree with the units VisitUnits does not skip, since it sets how the time is
    // divided. A whole text takes the context's ready count; a subset is counted again.
    if (!ignoreBreaks)
        s.counted = s.subsetEnd - s.subsetFirst;
    else if (s.unitKind == 0)
        s.counted = CountTextSymbols(context, s.subsetFirst, s.subsetEnd);
    else if (all)
        s.counted = UnitCountOf(context, s.unitKind);
    else
        s.counted = CountTextUnits(ranges, s.subsetFirst, s.subsetEnd);
    // Also keeps the divisions by the count below away from zero.
    if (s.counted <= 0)
        return false;
    // 7.
    if (s.progress < 0 || s.progress > s.total)
        return false;
    // 8. Window and step.
    const double L = s.counted;
    // A percentage of the even share. With 1960 ms, 4 units and 100 % the window is 490 ms and the
    // step 490 ms, so windows follow one another; at 200 % the window is 980 ms and the step about
    // 327 ms, so they overlap. With two or more units the last window ends at the total.
    const double perUnit = std::max(0.0, FiniteOr0(at.timePerUnit));
    s.window = std::max(1.0 / 254, s.total / L * perUnit / 100);
    // With a one-frame duration the total is 0, so the window becomes 0 too and VisitUnits reports
    // the units as finished.
    s.window = std::min(s.window, s.total);
    s.step = s.counted >= 2 ? (s.total - s.window) / (L - 1) : (s.total - s.window);
    s.active = true;
    return true;
}

// Needs the context the schedule was built from: unit indexes are used on its range list without a
// further check.
void CBaseTextEffect::VisitUnits(const richtext::TextEffectLayoutContext& context,
                                 const TextSchedule& s,
                                 const std::function<void(const TextUnitVisit&)>& visit) {
    if (!s.active)
        return;
    const int count = s.subsetEnd - s.subsetFirst;
    // If the map cannot be built, random stays false and the units are visited forward.
    const bool random = s.order == 2 && BuildSymbolOrder(m_OrderMap, count, context.sharedSeed);
    const bool ignoreBreaks = s.ignoreBreaks;
    const auto* ranges = RangesOf(context, s.unitKind);
    const int chars = context.chars ? int(context.chars->size()) : 0;
    // Here j walks the whole subset while k numbers only the counted units. A skipped line break
    // uses up no k, so it leaves no gap in the timing.
    int k = 0;
    for (int j = 0; j < count && k < s.counted; ++j) {
        int unit = s.subsetFirst + j;
        if (random)
            unit = s.subsetFirst + int(m_OrderMap.map[std::size_t(j)]);
        else if (s.order == 1)
            unit = s.subsetEnd - 1 - j;
        TextUnitVisit u;
        u.unit = unit;
        if (s.unitKind == 0) {
            u.first = u.last = unit;
            if (ignoreBreaks && context.text && unit < int(context.text->size())) {
                const char16_t c = (*context.text)[std::size_t(unit)];
                if (c == kCR || c == kLF)
                    continue;
            }
        } else {
            const richtext::TextRange& range = (*ranges)[std::size_t(unit)];
            if (ignoreBreaks && range.paragraphBreak)
                continue;
            u.first = range.first;
            u.last = range.first + range.count - 1;
        }
        // A range may reach past the character records; the callback gets only the part that
        // exists.
        u.first = std::max(0, u.first);
        u.last = std::min(chars - 1, u.last);
        u.k = k;
        const double E = s.window + k * s.step;
        u.windowEnd = E;
        // For a window and step of 490 ms, unit k = 1 ends at 980. At 400 ms it is waiting, at 735
        // ms it is in its window with rho (980 - 735) / 490 = 0.5, and from 980 ms it is finished.
        if (s.progress >= E) {
            u.state = TextUnitState::Finished;
        } else if (s.progress >= E - s.window && s.window > 0) {
            u.state = TextUnitState::InWindow;
            u.rho = std::clamp((E - s.progress) / s.window, 0.0, 1.0);
        } else {
            u.state = TextUnitState::Waiting;
        }
        // Advances even when the unit is not reported, so the windows of the units after it stay
        // where the schedule put them.
        ++k;
        if (u.first <= u.last) // a range beyond the records changes nothing
            visit(u);
    }
}
