/*
 * Builds the preset-driven audio effects (chorus, flanger, delay, phaser, reverb, vibrato, the
 * filters and wah-wah) from constant tables and hands their values to the media processors. Each
 * effect class passes its family table to CPresetAudioEffect, which creates the category, the
 * preset list and the value parameters from it. Loading writes stored numbers into those
 * parameters, and a property change keeps the preset and the values it controls in step.
 * ApplyToAudio then reads the values back and puts them in a processor's property bag. A value's
 * position in its family's value table ties this together: preset columns, section targets and the
 * indexes used to fill the bag all count from it.
 */
#include "audio/effects/PresetAudioEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "base/langstrings/LanguageManager.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/media/core/ProcessorKeys.h"

using namespace qc::params;

namespace {

// These are ids in the language table. The custom and unit ids are looked up together with a
// literal text, while kPresetTextId goes straight to SetTextsById.
constexpr int kCustomTextId = 27074;
constexpr int kPresetTextId = 27071;
constexpr int kHzId = 20037, kMsId = 20075, kDbId = 20076;

// The string id whose text is the unit of these literals (0: the literal is the unit).
int UnitTextId(const char* unit) {
    // Building a string_view from a null pointer is undefined, so a row without a unit has to
    // leave before the next line.
    if (!unit)
        return 0;
    // string_view compares characters; comparing the pointers would compare addresses, which need
    // not match for equal literals. "%" and the degree sign fall through to 0, so the constructor
    // leaves those units as declared.
    const std::string_view u(unit);
    return u == "Hz" ? kHzId : u == "ms" ? kMsId : u == "dB" ? kDbId : 0;
}

// A stored number from an older section: halves away from zero, within the 32-bit range
// (non-finite: the default).
std::int32_t StoredNumber(double v, double fallback) {
    // This has to come before the clamp: NaN passes through std::clamp unchanged, and converting
    // it to an integer is undefined.
    if (!std::isfinite(v))
        v = fallback;
    // For example 2.5 becomes 3 and -2.5 becomes -3. A filter frequency of 440.26 Hz arrives here
    // as 4402.6 tenths and is kept as 4403.
    const double r = std::round(v);
    // Clamping while still a double keeps the cast defined, since a double outside the target
    // range has no valid conversion. Both 32-bit limits are exact as doubles, so 3e9 becomes
    // 2147483647 with no rounding surprise.
    return std::int32_t(std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

// Only the address of the family is kept, and later calls read the tables through it, so the
// family must outlive the effect. The families below have static storage for that reason. The
// parameters go in as category, then "Preset", then the values in table order.
CPresetAudioEffect::CPresetAudioEffect(const AudioPresetFamily& family) : m_Family(&family) {
    InitClass(family.objectClass);
    // The category comes first because the preset parameter needs its pointer as parent.
    CBaseParameter* cat =
        AddAudioCategory(*this, family.categoryKey, family.categoryCaption, family.categoryTextId);
    // The preset starts at the family's number. For chorus that is 8, "Simple chorus", whose row
    // {7, 45, 2, 0, 1, 90} equals the declared defaults, so the list and the values agree on a new
    // effect. Changing one of them calls for changing the other.
    auto preset = std::make_unique<CParameterEnum>(cat, family.defaultPreset, "Preset", "Presets");
    preset->SetTextsById(kPresetTextId);
    // Item 0 is reserved for "Custom", the state in which the values match no preset row by
    // choice. OnPropertyChanged and ApplyPreset both rely on this number.
    preset->AddItem(qc::base::CLanguageManager::Instance().GetStringById(kCustomTextId, "Custom"),
                    0);
    // Row i gets item number i + 1, because 0 is taken by "Custom". ApplyPreset undoes this with p
    // - 1. A row with text id 0 shows its caption as written; the others go through the language
    // table.
    for (std::size_t i = 0; i < family.presets.size(); ++i) {
        const AudioPresetRow& row = family.presets[i];
        if (row.textId)
            preset->AddItem(
                qc::base::CLanguageManager::Instance().GetStringById(row.textId, row.caption),
                std::int32_t(i + 1));
        else
            preset->AddItem(row.caption, std::int32_t(i + 1));
    }
    // Ownership moves to the effect here, so the local pointer is empty afterwards and later code
    // finds the parameter with FindParameter("Preset"). The current count as index means the end
    // of the list.
    InsertParameter(int(GetParameters().size()), std::move(preset));
    // The value parameters are created here, after the preset, and the loop below can find them
    // through Declared only once this has run.
    DeclareParameters(family.values);
    // Second pass over the rows, replacing Hz, ms and dB with the text in the current language.
    // Rows for which UnitTextId gives 0 are passed over, as are rows whose parameter is not found.
    for (const ParamDeclaration& row : family.values)
        if (const int id = UnitTextId(row.unit))
            if (CBaseParameter* p = Declared(row))
                p->SetUnit(qc::base::CLanguageManager::Instance()
                               .GetStringById(std::uint32_t(id), row.unit)
                               .c_str());
}

// Appends a category to any effect object and returns what InsertParameter gives back, which the
// constructor above uses as parent for the preset. It needs only the CBaseObject interface, not a
// preset family.
CBaseParameter* AddAudioCategory(CBaseObject& effect, const char* key, const char* caption,
                                 int textId) {
    // The null stands where the preset parameter passes its category, so the category itself has
    // no parent.
    auto category = std::make_unique<CParameterCat>(nullptr, 1, key, caption);
    category->SetTextsById(textId);
    // The effect takes ownership. The returned pointer is a plain reference to an object the
    // effect holds, so the caller must not delete it.
    return effect.InsertParameter(int(effect.GetParameters().size()), std::move(category));
}

// Gives value i in real units, read at position 0 of the effect's duration. A band-pass frequency
// stored as 10000 with divider 10 comes out as 1000.0. The index must lie within the family's
// value table; it is not checked.
double CPresetAudioEffect::ScaledAt(std::size_t i) const {
    const CBaseParameter* p = Declared(m_Family->values[i]);
    const double stored = GetLongParamValueAt(p, 0, GetDuration());
    // A divider of 0, as in the plain percentage rows, means the stored number is already the
    // value, so it must not be divided by. The division is done in double and keeps fractions:
    // 4403 / 10 is 440.3.
    const int d = p ? p->GetDivider() : 1;
    return d > 0 ? stored / d : stored;
}

// Writes one number from an older section, already multiplied by its factor. A negative target
// means the preset; otherwise it is an index into the family's value table and must be smaller
// than its size.
void CPresetAudioEffect::SetLoadedValue(int target, double stored) {
    if (target < 0) {
        // Only the preset number is set. The values of that preset are not applied, since Load
        // fills them from their own keys.
        if (CBaseParameter* p = FindParameter("Preset"))
            p->SetKeyValue(0, StoredNumber(stored, double(m_Family->defaultPreset)));
        return;
    }
    const ParamDeclaration& row = m_Family->values[std::size_t(target)];
    CBaseParameter* p = Declared(row);
    if (!p)
        return;
    // The declared default stands in when the product is not finite. It is in stored units, like
    // the number it replaces, so it needs no factor.
    const std::int32_t n = StoredNumber(stored, row.defaultValue);
    // A switch holds a single key with 0 or 1, so any nonzero number becomes 1. Other values get
    // the same number at start and end, which keeps them constant over the effect.
    if (row.kind == kParamBool)
        p->SetKeyValue(0, std::int32_t(n != 0));
    else
        SetStartEndValuesRaw(p, n, n);
}

// Lets the base class load first, then lets an older settings section, if there is one, overwrite
// the parameters. The base result is ignored and each path returns true, so a missing section or
// key does not make loading fail.
bool CPresetAudioEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseAudioEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_AudioEffectSettings);
    // Without the section, or for a family that lists no section keys, the parameters stay as the
    // base load left them.
    if (section.IsPropertiesFailed() || m_Family->section.empty())
        return true;
    std::int32_t preset = 0;
    // The "Preset" key tells the two section layouts apart. If it cannot be read, the section is
    // passed to LoadLegacyParameters instead of being read through the family's key table.
    if (!section.ReadInt("Preset", &preset)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    // The preset and the values are restored separately, and ApplyPreset is not called. A chorus
    // section with preset 1 but no "DelayRate" gets 7, the key's default, and not the 10 of the
    // "Bathroom" row.
    SetLoadedValue(-1, preset);
    for (const AudioSectionKey& k : m_Family->section) {
        // The preset row has target -1 and was handled above. Without this test it would be
        // written again from the key table.
        if (k.target < 0)
            continue;
        // The default is in the section's units, before the factor, so it takes the same path as a
        // value that was read. In the double branch it survives a missing key only as long as
        // ReadDouble leaves v alone on failure.
        double v = k.defaultValue;
        if (k.isDouble) {
            (void)section.ReadDouble(k.key, &v);
        } else {
            // The separate integer keeps v at its default unless the read succeeds.
            std::int32_t i = 0;
            if (section.ReadInt(k.key, &i))
                v = i;
        }
        // The factor turns section units into stored units: a band-pass "Frequency" of 1000.0 Hz
        // times 10 is 10000 tenths, and a peaking one of 250 Hz times 100 is 25000.
        SetLoadedValue(k.target, v * k.factor);
    }
    return true;
}

// Writes the values of preset p into the first m_Family->controlled parameters and refreshes their
// displayed items. For 0, or a number past the last row, each parameter takes its own value at
// position 0 as its constant. Values after the controlled ones are never touched, so the shelf and
// peaking gain survives a change of preset.
void CPresetAudioEffect::ApplyPreset(int p) {
    const int n = int(m_Family->presets.size());
    // The controlled count must not exceed the number of value rows, because it is used as an
    // index limit without a further check.
    for (int i = 0; i < m_Family->controlled; ++i) {
        const ParamDeclaration& row = m_Family->values[std::size_t(i)];
        CBaseParameter* param = Declared(row);
        if (!param)
            continue;
        // Both tests are needed: p - 1 must be a valid row, and that row may list fewer values
        // than are controlled. For peaking preset 1 the row is {3125}, so i = 0 comes from the row
        // and i = 1 does not.
        const bool fromRow = p >= 1 && p <= n &&
                             std::size_t(i) < m_Family->presets[std::size_t(p - 1)].values.size();
        // Switches are read and written as a single key, the same form SetLoadedValue uses, and
        // never reach the numeric code below.
        if (row.kind == kParamBool) {
            std::int32_t first = 0;
            param->GetKeyValue(0, &first);
            const int value =
                fromRow ? m_Family->presets[std::size_t(p - 1)].values[std::size_t(i)] : first;
            param->SetKeyValue(0, std::int32_t(value != 0));
            param->SetItemBool(value != 0);
            continue;
        }
        // The row's number is already in stored units, so no divider is applied on this path.
        int value = fromRow ? m_Family->presets[std::size_t(p - 1)].values[std::size_t(i)]
                            : GetLongParamIntAt(param, 0, GetDuration());
        // One value can be forced to a fixed number by any preset except "Custom". For peaking
        // this is the steepness: preset 1 gives 31.25 Hz from its row and 500, that is 50.0, from
        // here, while preset 0 leaves the steepness as the user set it.
        if (p != 0 && i == m_Family->otherPresetValue)
            value = m_Family->otherPresetNumber;
        // The parameter is written first, then its item's text is formatted from the same number,
        // so what is shown matches what is stored.
        SetConstantValue(param, value);
        param->SetParamItemValueText(param->FormatLongValue(value));
    }
}

// Keeps the preset and the values consistent after an edit. A changed controlled value turns the
// preset to "Custom"; otherwise a changed preset loads its row into the values. The base class
// handles the change first, and its result is returned on both paths.
int CPresetAudioEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    // A family that needs a container does nothing more while the effect has no parent: neither
    // the preset logic nor the waveform refresh runs.
    if (m_Family->needsContainer && !GetParent())
        return result;
    CBaseParameter* preset = FindParameter("Preset");
    // Only the controlled values count. In the peaking family the gain is value 2 and the
    // controlled count is 2, so editing the gain leaves the chosen band selected.
    bool valueMarked = false;
    for (int i = 0; i < m_Family->controlled; ++i)
        if (const CBaseParameter* p = Declared(m_Family->values[std::size_t(i)]))
            valueMarked = valueMarked || p->IsChanged();
    // The value test comes first, so if a value and the preset are both marked as changed, the
    // edited value wins and is not overwritten by the preset's row.
    if (preset && valueMarked) {
        // Both the stored key and the displayed item are set, so the list shows "Custom" and a
        // later read gives 0.
        preset->SetKeyValue(0, std::int32_t(0));
        SetParamItemEnumValue(preset, 0);
    } else if (preset && preset->IsChanged()) {
        std::int32_t p = 0;
        preset->GetKeyValue(0, &p);
        ApplyPreset(p);
    }
    // Runs whether or not the preset branch did anything, after the values have their final
    // numbers.
    RefreshParentWaveforms();
    return result;
}

namespace {

// ---- Chorus and flanger.
constexpr ParamDeclaration kChorusValues[] = {
    AudioValue("DelayRate", 27161, "Delay rate", 7, 0, 100, 0, "%"),
    AudioValue("MixDepth", 27162, "Mix depth", 45, 0, 100, 0, "%"),
    AudioValue("FeedBackGain", 27163, "Feedback gain", 2, 0, 100, 0, "%"),
    AudioValue("SweepDepth", 27164, "Sweep depth", 0, 0, 100, 0, "%"),
    AudioValue("SweepRate", 27165, "Sweep rate", 1, 0, 100, 0, "%"),
    AudioValue("SweepPhase", 27166, "Sweep phase", 90, 0, 359, 0, "%"),
};
// The same six keys in the same order as the chorus table, which lets PutModulation serve both
// effects. Moving a row means moving the matching column in the presets and the targets in the
// section table.
constexpr ParamDeclaration kFlangerValues[] = {
    AudioValue("DelayRate", 27161, "Delay rate", 14, 0, 100, 0, "%"),
    AudioValue("MixDepth", 27162, "Mix depth", 50, 0, 100, 0, "%"),
    AudioValue("FeedBackGain", 27163, "Feedback gain", 30, 0, 100, 0, "%"),
    AudioValue("SweepDepth", 27164, "Sweep depth", 99, 0, 100, 0, "%"),
    AudioValue("SweepRate", 27165, "Sweep rate", 10, 0, 100, 0, "%"),
    AudioValue("SweepPhase", 27166, "Sweep phase", 70, 0, 359, 0, "%"),
};
// The columns follow kChorusValues: delay rate, mix depth, feedback gain, sweep depth, sweep rate,
// sweep phase. "Stereo chorus left" therefore has delay rate 5 and sweep phase 90.
const AudioPresetRow kChorusPresets[] = {
    {"Bathroom", 0, {10, 20, 60, 0, 0, 90}},
    {"Bathroom with light flanger", 0, {31, 45, 60, 25, 12, 90}},
    {"Cassette tape hard stretched", 0, {31, 45, 60, 90, 25, 0}},
    {"Cassette tape light stretched", 0, {8, 50, 25, 1, 25, 90}},
    {"Electronic voice", 0, {7, 60, 0, 15, 90, 90}},
    {"Flying hard flanger", 0, {90, 50, 90, 2, 12, 90}},
    {"Psychedelic", 0, {31, 70, 50, 1, 1, 90}},
    {"Simple chorus", 0, {7, 45, 2, 0, 1, 90}},
    {"Slow metallic flanger", 0, {31, 45, 60, 12, 9, 120}},
    {"Stereo chorus left", 0, {5, 30, 60, 2, 12, 90}},
    {"Stereo chorus right", 0, {7, 30, 60, 3, 10, 90}},
};
// A preset is known by its position, not its name: "Classic flanger" is number 2 because it is the
// second row. Inserting or sorting rows would shift the numbers held in stored effects and the
// family's default preset, so new rows belong at the end.
const AudioPresetRow kFlangerPresets[] = {
    {"Blur", 0, {14, 50, 30, 99, 18, 40}},
    {"Classic flanger", 0, {14, 50, 30, 99, 10, 70}},
    {"Crying flanger", 0, {14, 35, 70, 99, 5, 70}},
    {"Deep slow flanger", 0, {80, 70, 50, 10, 1, 20}},
    {"Fast sleeping loop", 0, {10, 50, 85, 90, 30, 90}},
    {"Flanger-Vibrato", 0, {6, 49, 10, 54, 53, 40}},
    {"Light chorus", 0, {70, 50, 1, 99, 0, 50}},
    {"Light reflection room", 0, {100, 10, 90, 10, 10, 90}},
    {"Little steel balls", 0, {100, 50, 85, 99, 100, 90}},
    {"Metal bunker", 0, {70, 45, 88, 99, 0, 50}},
    {"Old TV-set", 0, {14, 50, 75, 99, 0, 120}},
    {"Receiver", 0, {100, 50, 85, 80, 15, 90}},
    {"Reflection room", 0, {14, 8, 41, 1, 42, 40}},
    {"Slow and easy flanger", 0, {10, 50, 1, 99, 1, 35}},
    {"Slow flanger", 0, {3, 35, 10, 40, 4, 40}},
    {"Soft spread", 0, {15, 72, 18, 22, 11, 12}},
    {"Up and down", 0, {80, 50, 70, 10, 19, 20}},
};
// Section keys: "Preset", "SweepPhase", "SweepRate", "SweepDepth", "FeedBackGain", "MixDepth",
// "DelayRate" with the family's defaults.
const AudioSectionKey kChorusSection[] = {
    {"Preset", -1, false, 8},    {"SweepPhase", 5, false, 90},  {"SweepRate", 4, false, 1},
    {"SweepDepth", 3, false, 0}, {"FeedBackGain", 2, false, 2}, {"MixDepth", 1, false, 45},
    {"DelayRate", 0, false, 7},
};
// Keys are looked up by name, so their order here need not follow the value table; the second
// field does the mapping. "SweepPhase" with target 5 fills the last row of kFlangerValues.
const AudioSectionKey kFlangerSection[] = {
    {"Preset", -1, false, 2},     {"SweepPhase", 5, false, 70},   {"SweepRate", 4, false, 10},
    {"SweepDepth", 3, false, 99}, {"FeedBackGain", 2, false, 30}, {"MixDepth", 1, false, 50},
    {"DelayRate", 0, false, 14},
};
// The 8 is the default preset, counted from 1, and the 6 is how many values a preset controls,
// here the whole table. The tables are passed by position, so values, presets and section must
// belong to the same effect.
const AudioPresetFamily kChorus{CChorusEffect::kClass,
                                "ChorusSettings",
                                "Chorus effect settings",
                                27170,
                                8,
                                kChorusValues,
                                kChorusPresets,
                                6,
                                kChorusSection};
const AudioPresetFamily kFlanger{CFlangerEffect::kClass,
                                 "FlangerSettings",
                                 "Flanger effect settings",
                                 27160,
                                 2,
                                 kFlangerValues,
                                 kFlangerPresets,
                                 6,
                                 kFlangerSection};

// ---- Delay and phaser.
constexpr ParamDeclaration kDelayValues[] = {
    AudioValue("DelayTime", 27191, "Delay time", 200, 0, 5000, 0, "ms"),
    AudioValue("MixDepth", 27162, "Mix depth", 70, 0, 100, 0, "%"),
    AudioValue("FeedBackGain", 27163, "Feedback gain", 40, 0, 100, 0, "%"),
};
// The same keys and ranges as the delay, with other defaults. PutDelay depends on the three rows
// having this order in both tables.
constexpr ParamDeclaration kPhaserValues[] = {
    AudioValue("DelayTime", 27191, "Delay time", 239, 0, 5000, 0, "ms"),
    AudioValue("MixDepth", 27162, "Mix depth", 80, 0, 100, 0, "%"),
    AudioValue("FeedBackGain", 27163, "Feedback gain", 85, 0, 100, 0, "%"),
};
// Columns are delay time in ms, mix depth and feedback gain. "Echo", number 3, repeats the
// declared defaults 200, 70 and 40, and it is the family's default preset.
const AudioPresetRow kDelayPresets[] = {
    {"Double left channel", 0, {85, 51, 7}},
    {"Double right channel", 0, {70, 53, 11}},
    {"Echo", 0, {200, 70, 40}},
    {"Elvis left channel", 0, {120, 50, 0}},
    {"Elvis right channel", 0, {60, 50, 0}},
    {"Large cavern", 0, {300, 25, 30}},
    {"Large tunnel", 0, {80, 70, 60}},
    {"Many echoes", 0, {500, 50, 70}},
    {"Multitaped delay LC1", 0, {90, 7, 50}},
    {"Multitaped delay LC2", 0, {180, 3, 60}},
    {"Multitaped delay LC3", 0, {210, 2, 70}},
    {"Multitaped delay LC4", 0, {350, 1, 80}},
    {"Multitaped delay RC1", 0, {120, 7, 50}},
    {"Multitaped delay RC2", 0, {140, 3, 60}},
    {"Multitaped delay RC3", 0, {220, 2, 70}},
    {"Multitaped delay RC4", 0, {300, 1, 80}},
    {"Philarmonic hall", 0, {340, 10, 70}},
    {"Philarmonic hall 2", 0, {270, 10, 60}},
    {"Psychodelic reverb", 0, {750, 30, 70}},
    {"Small cavern", 0, {200, 70, 10}},
    {"Small echo", 0, {200, 70, 0}},
    {"Small tunnel", 0, {26, 60, 10}},
    {"Very large cavern", 0, {360, 35, 50}},
};
// "Large hall" is number 2 and repeats the defaults 239, 80 and 85, so the family below names 2 as
// its default preset.
const AudioPresetRow kPhaserPresets[] = {
    {"Gymnastic hall", 0, {300, 30, 45}},
    {"Large hall", 0, {239, 80, 85}},
    {"Shower room", 0, {60, 30, 60}},
    {"Stadium", 0, {400, 25, 50}},
};
// The defaults apply to keys that cannot be read from a section and equal those in kDelayValues,
// so a partly filled section loads like a new effect for the keys it lacks.
const AudioSectionKey kDelaySection[] = {{"Preset", -1, false, 3},
                                         {"FeedBackGain", 2, false, 40},
                                         {"MixDepth", 1, false, 70},
                                         {"DelayTime", 0, false, 200}};
const AudioSectionKey kPhaserSection[] = {{"Preset", -1, false, 2},
                                          {"FeedBackGain", 2, false, 85},
                                          {"MixDepth", 1, false, 80},
                                          {"DelayTime", 0, false, 239}};
const AudioPresetFamily kDelay{CDelayEffect::kClass,
                               "DelaySettings",
                               "Delay effect settings",
                               27190,
                               3,
                               kDelayValues,
                               kDelayPresets,
                               3,
                               kDelaySection};
const AudioPresetFamily kPhaser{CPhaserEffect::kClass,
                                "PhaserSettings",
                                "Phaser effect settings",
                                27200,
                                2,
                                kPhaserValues,
                                kPhaserPresets,
                                3,
                                kPhaserSection};

// ---- Reverb.
constexpr ParamDeclaration kReverbValues[] = {
    AudioValue("DelayTime", 27191, "Delay time", 25, 0, 1000, 0, "ms"),
    AudioValue("MixDepth", 27162, "Mix depth", 40, 0, 100, 0, "%"),
    AudioValue("FeedBackGain", 27163, "Feedback gain", 8, 0, 100, 0, "%"),
    AudioValue("ReverbGain", 27221, "Reverb gain", 40, 0, 100, 0, "%"),
    AudioValue("ReverbFrequency", 27222, "Reverb frequency", 11025, 10, 22050, 0, "Hz"),
    AudioValue("nTapDelay", 27223, "Taps before delay feedback", 10, 1, 10),
};
// Columns are delay time, mix depth, feedback gain, reverb gain, reverb frequency in Hz and tap
// count. The tap count must stay within 1 to 10, the range declared for that row.
const AudioPresetRow kReverbPresets[] = {
    {"Allien saying", 0, {30, 60, 60, 30, 11025, 8}},
    {"Cellar", 0, {30, 60, 25, 60, 11025, 10}},
    {"Metal", 0, {25, 40, 8, 40, 11025, 10}},
    {"Metal flanger", 0, {4, 41, 28, 20, 11025, 10}},
    {"Metal resonance (second metal voice)", 0, {4, 10, 97, 0, 11025, 10}},
    {"Room left channel", 0, {15, 10, 28, 88, 11025, 10}},
    {"Room right channel", 0, {15, 11, 35, 92, 11025, 10}},
    {"Small room left channel", 0, {2, 10, 31, 59, 11025, 10}},
    {"Small room right channel", 0, {2, 10, 29, 61, 11025, 10}},
};
// The targets are not in key order: "DelayTime" comes fourth but fills value 0, and "ReverbGain"
// fills value 3.
const AudioSectionKey kReverbSection[] = {
    {"Preset", -1, false, 3},     {"FeedBackGain", 2, false, 8},
    {"MixDepth", 1, false, 40},   {"DelayTime", 0, false, 25},
    {"ReverbGain", 3, false, 40}, {"ReverbFrequency", 4, false, 11025},
    {"nTapDelay", 5, false, 10},
};
const AudioPresetFamily kReverb{CReverbEffect::kClass,
                                "ReverbSettings",
                                "Reverb effect settings",
                                27220,
                                3,
                                kReverbValues,
                                kReverbPresets,
                                6,
                                kReverbSection};

// ---- Vibrato.
constexpr ParamDeclaration kVibratoValues[] = {
    AudioValue("SweepDepth", 27164, "Sweep depth", 70, 0, 100, 0, "%"),
    AudioValue("SweepFrequency", 27211, "Sweep frequency", 20, 1, 20, 0, "Hz"),
    AudioValue("SweepPhase", 27166, "Sweep phase", 90, 0, 359, 0, "%"),
};
// Columns are sweep depth, sweep frequency in Hz and sweep phase, so "Fast vibrato" sweeps at 15
// Hz and "Slow vibrato" at 1 Hz, the lowest value the row allows.
const AudioPresetRow kVibratoPresets[] = {
    {"Fast vibrato", 0, {40, 15, 95}},
    {"Robotic voice", 0, {70, 20, 90}},
    {"Slow vibrato", 0, {40, 1, 95}},
};
const AudioSectionKey kVibratoSection[] = {{"Preset", -1, false, 2},
                                           {"SweepPhase", 2, false, 90},
                                           {"SweepFrequency", 1, false, 20},
                                           {"SweepDepth", 0, false, 70}};
// The final true sets needsContainer, so OnPropertyChanged stops early while this effect has no
// parent.
const AudioPresetFamily kVibrato{CVibratoEffect::kClass,
                                 "VibratoSettings",
                                 "Vibrato effect settings",
                                 27210,
                                 2,
                                 kVibratoValues,
                                 kVibratoPresets,
                                 3,
                                 kVibratoSection,
                                 true};

// ---- The second-order filters: frequency (tenths of Hz), steepness (tenths), gain (tenths of
// dB) where the member has one.
#define QC_FILTER_VALUES(def)                                                                      \
    AudioValue("AudioFrequency", 27072, "Frequency", def, 100, 240000, 10, "Hz"),                  \
        AudioValue("AudioSteepness", 27073, "Steepness", 500, 100, 1500, 10)
// The stored numbers are ten times the shown ones: the default 50 is 5.0 dB and the limits are
// -100.0 and 100.0 dB.
#define QC_FILTER_GAIN AudioValue("dbGain", 27111, "Gain", 50, -1000, 1000, 10, "dB")
// The macro's argument is the default frequency in tenths of Hz, so 10000 is 1 kHz. The rest is
// common to these filters: 10 Hz to 24 kHz, and a steepness of 10.0 to 150.0 starting at 50.0.
constexpr ParamDeclaration kBandPassValues[] = {QC_FILTER_VALUES(10000)};
constexpr ParamDeclaration kLowPassValues[] = {QC_FILTER_VALUES(100000)};
constexpr ParamDeclaration kNotchValues[] = {QC_FILTER_VALUES(2000)};
// The gain has to be the third row, because PutFilter reads value 2 for it and kShelfSection gives
// "dbGain" target 2.
constexpr ParamDeclaration kShelfValues[] = {QC_FILTER_VALUES(10000), QC_FILTER_GAIN};
// Frequencies are in hundredths of Hz here, not tenths, because the lowest bands need two
// decimals: 3125 is 31.25 Hz and 6250 is 62.5 Hz. The range 1000 to 2400000 is still 10 Hz to 24
// kHz.
constexpr ParamDeclaration kPeakingValues[] = {
    AudioValue("AudioFrequency", 27072, "Frequency", 25000, 1000, 2400000, 100, "Hz"),
    AudioValue("AudioSteepness", 27073, "Steepness", 500, 100, 1500, 10),
    QC_FILTER_GAIN,
};
#undef QC_FILTER_VALUES
#undef QC_FILTER_GAIN

// The prefix must be a string literal, since it is joined to the rest of the caption by literal
// concatenation. The rows hold only frequency and steepness; 10000 with 500 is 1 kHz at 50.0. The
// three frequencies are in tenths of Hz and would not suit a table with divider 100.
#define QC_FILTER_PRESETS(name, prefix)                                                            \
    const AudioPresetRow name[] = {{prefix " filter 200 Hz", 0, {2000, 500}},                      \
                                   {prefix " filter 1 kHz", 0, {10000, 500}},                      \
                                   {prefix " filter 10 kHz", 0, {100000, 500}}}
QC_FILTER_PRESETS(kBandPassPresets, "BandPass");
QC_FILTER_PRESETS(kLowPassPresets, "LowPass");
QC_FILTER_PRESETS(kHighPassPresets, "HiPass");
QC_FILTER_PRESETS(kNotchPresets, "Notch");
QC_FILTER_PRESETS(kLowShelfPresets, "LowShelf");
QC_FILTER_PRESETS(kHighShelfPresets, "HiShelf");
#undef QC_FILTER_PRESETS
// Each row holds only the frequency, in hundredths of Hz. Its missing second value is filled in by
// ApplyPreset from the fixed number in the family. These rows carry text ids, so their names come
// from the language table.
const AudioPresetRow kPeakingPresets[] = {
    {"31 Hz (dB)", 20400, {3125}},       {"62 Hz (dB)", 20402, {6250}},
    {"125 Hz (dB)", 20404, {12500}},     {"250 Hz (dB)", 20406, {25000}},
    {"500 Hz (dB)", 20408, {50000}},     {"1000 Hz (dB)", 20410, {100000}},
    {"2000 Hz (dB)", 20411, {200000}},   {"4000 Hz (dB)", 20413, {400000}},
    {"6000 Hz (dB)", 20414, {600000}},   {"8000 Hz (dB)", 20415, {800000}},
    {"10000 Hz (dB)", 20416, {1000000}}, {"12000 Hz (dB)", 20417, {1200000}},
    {"14000 Hz (dB)", 20418, {1400000}}, {"16000 Hz (dB)", 20419, {1600000}},
    {"18000 Hz (dB)", 20420, {1800000}}, {"20000 Hz (dB)", 20421, {2000000}},
};

// Older sections: "Preset", then "Frequency" (Hz), "Steepness" and "dbGain", as doubles.
const AudioSectionKey kBandPassSection[] = {
    {"Preset", -1, false, 2}, {"Frequency", 0, true, 1000.0, 10}, {"Steepness", 1, true, 50, 10}};
// Section units are plain Hz, so the default 10000 becomes 100000 after the factor, the same as
// the default in kLowPassValues. The high-pass family reads its section through this table too.
const AudioSectionKey kLowPassSection[] = {
    {"Preset", -1, false, 3}, {"Frequency", 0, true, 10000, 10}, {"Steepness", 1, true, 50, 10}};
const AudioSectionKey kNotchSection[] = {
    {"Preset", -1, false, 1}, {"Frequency", 0, true, 200, 10}, {"Steepness", 1, true, 50, 10}};
// Shared by both shelf families. The default gain of 5 dB becomes 50 stored tenths.
const AudioSectionKey kShelfSection[] = {{"Preset", -1, false, 2},
                                         {"Frequency", 0, true, 1000, 10},
                                         {"Steepness", 1, true, 50, 10},
                                         {"dbGain", 2, true, 5, 10}};
// The frequency factor is 100 to match the divider in kPeakingValues, while steepness and gain
// keep 10. If a factor and its divider differ, loaded values are off by their ratio.
const AudioSectionKey kPeakingSection[] = {{"Preset", -1, false, 4},
                                           {"Frequency", 0, true, 250, 100},
                                           {"Steepness", 1, true, 50, 10},
                                           {"dbGain", 2, true, 5, 10}};

// A preset here controls 2 values, which is the whole value table, so any edit of frequency or
// steepness turns the preset to "Custom".
const AudioPresetFamily kBandPass{CBandPassEffect::kClass,
                                  "BandPassSettings",
                                  "BandPass effect settings",
                                  27100,
                                  2,
                                  kBandPassValues,
                                  kBandPassPresets,
                                  2,
                                  kBandPassSection};
const AudioPresetFamily kLowPass{CLowPassEffect::kClass,
                                 "LowPassSettings",
                                 "LowPass effect settings",
                                 27080,
                                 3,
                                 kLowPassValues,
                                 kLowPassPresets,
                                 2,
                                 kLowPassSection};
// Uses the low-pass value and section tables with its own presets, so a change to the low-pass
// defaults or ranges changes this filter as well.
const AudioPresetFamily kHighPass{CHighPassEffect::kClass,
                                  "HighPassSettings",
                                  "HighPass effect settings",
                                  27090,
                                  3,
                                  kLowPassValues,
                                  kHighPassPresets,
                                  2,
                                  kLowPassSection};
const AudioPresetFamily kNotch{CNotchEffect::kClass,
                               "NotchSettings",
                               "Notch effect settings",
                               27070,
                               1,
                               kNotchValues,
                               kNotchPresets,
                               2,
                               kNotchSection};
// The table has three values but a preset controls only two, which leaves the gain to the user:
// choosing a preset does not reset it, and changing it does not select "Custom".
const AudioPresetFamily kLowShelf{CLowShelfEffect::kClass,
                                  "LowShelfSettings",
                                  "LowShelf effect settings",
                                  27110,
                                  2,
                                  kShelfValues,
                                  kLowShelfPresets,
                                  2,
                                  kShelfSection};
// Shares its values and section with the low shelf. Its keys say "HiShelf" while the high-pass
// category says "HighPassSettings", so a search for one spelling misses the other.
const AudioPresetFamily kHighShelf{CHighShelfEffect::kClass,
                                   "HiShelfSettings",
                                   "HiShelf effect settings",
                                   27120,
                                   2,
                                   kShelfValues,
                                   kHighShelfPresets,
                                   2,
                                   kShelfSection};
// The peaking rows set the frequency; every preset but "Custom" sets the steepness to 500.
const AudioPresetFamily kPeaking{CPeakingEffect::kClass,
                                 "PeakingEQ",
                                 "PeakingEQ effect settings",
                                 27130,
                                 4,
                                 kPeakingValues,
                                 kPeakingPresets,
                                 2,
                                 kPeakingSection,
                                 false,
                                 1,
                                 500};

// ---- Wah-wah: the depth's stored key is "DelayTime"; the LFO frequency is in tenths of Hz.
constexpr ParamDeclaration kWahWahValues[] = {
    AudioSwitch("ClippingData", 27141, "Clipping data", 0),
    AudioValue("DelayTime", 27142, "Depth", 59, 0, 100, 0, "%"),
    AudioValue("LFOFrequency", 27143, "LFO frequency", 1, 0, 400, 10, "Hz"),
    AudioValue("LFOStartPhase", 27144, "LFO start phase", 0, 0, 359, 0, "\xC2\xB0"),
    AudioValue("Resonance", 27145, "Resonance", 7, 1, 100, 0, "%"),
    AudioValue("WahFreqOffset", 27146, "Frequency offset", 26, 0, 100, 0, "%"),
};
const AudioPresetRow kWahWahPresets[] = {
    {"Classic WahWah", 0, {0, 59, 10, 0, 7, 26}},
    {"Slow Wave", 0, {0, 50, 2, 0, 10, 30}},
    {"Twitter", 0, {0, 76, 54, 85, 10, 71}},
};
// The section calls the depth "Depth", while the parameter it fills, value 1, has the key
// "DelayTime". Only the LFO frequency is read as a double and multiplied by 10; the others are
// read as integers.
const AudioSectionKey kWahWahSection[] = {
    {"Preset", -1, false, 1},           {"ClippingData", 0, false, 0},  {"Depth", 1, false, 59},
    {"LFOFrequency", 2, true, 1.0, 10}, {"LFOStartPhase", 3, false, 0}, {"Resonance", 4, false, 7},
    {"WahFreqOffset", 5, false, 26},
};
// A preset controls all six values including the switch, so ApplyPreset takes its switch branch
// for value 0 and the numeric one for the rest.
const AudioPresetFamily kWahWah{CWahWahEffect::kClass,
                                "WahWahSettings",
                                "Wah Wah effect settings",
                                27140,
                                1,
                                kWahWahValues,
                                kWahWahPresets,
                                6,
                                kWahWahSection};

} // namespace

// The modulation family sends the rounded values as doubles, under the rows' keys.
#define QC_PUT_ROUNDED(i) bag.PutDouble(KeyAt(i), 0, double(WholeAt(i)))

// In the records of this kind below, the id, command, name string and order differ from effect to
// effect, while icon, colour and placement are the same. A copied record needs new numbers in
// those four fields and a new name in both places. The name string here is 27179, nine above the
// category text 27170, and the other effects keep the same distance.
const ObjectClass CChorusEffect::kClass{.id = 2017,
                                        .name = "CChorusEffect",
                                        .kind = {.flags = 0x20012,
                                                 .command = 35486,
                                                 .nameString = 27179,
                                                 .name = "Chorus",
                                                 .icon = 6,
                                                 .color1 = 0xDEC9F6,
                                                 .order = 140},
                                        .placement = EffectPlacement::Whole};
// The member class gets the effect's own type and the family; parameter creation happens in the
// CPresetAudioEffect constructor.
CChorusEffect::CChorusEffect() : CPresetAudioMember<CChorusEffect>(kChorus) {}
const ObjectClass CFlangerEffect::kClass{.id = 2016,
                                         .name = "CFlangerEffect",
                                         .kind = {.flags = 0x20012,
                                                  .command = 35487,
                                                  .nameString = 27169,
                                                  .name = "Flanger",
                                                  .icon = 6,
                                                  .color1 = 0xDEC9F6,
                                                  .order = 139},
                                         .placement = EffectPlacement::Whole};
CFlangerEffect::CFlangerEffect() : CPresetAudioMember<CFlangerEffect>(kFlanger) {}

namespace {
// The values from the last row to the first.
void PutRoundedBackwards(CPresetAudioEffect& e, media::IPropertyBag& bag, std::size_t n) {
    // The test runs before the decrement, so the body sees n - 1 down to 0. With an unsigned index
    // a test for i >= 0 would never end the loop. n must not exceed the number of value rows.
    for (std::size_t i = n; i-- > 0;)
        bag.PutDouble(e.KeyAt(i), 0, double(e.WholeAt(i)));
}
// Chorus and flanger differ only in the type number and in their tables. The bag names come from
// the rows' keys, so renaming a key in kChorusValues or kFlangerValues also renames the property
// sent to the processor.
void PutModulation(CPresetAudioEffect& e, media::IPropertyBag& bag, int type) {
    bag.PutInt(media::keys::EffectType, 0, type);
    PutRoundedBackwards(e, bag, 6); // SweepPhase ... DelayRate
}
// Serves delay and phaser, again told apart by the type. The 3 is the size of both value tables.
void PutDelay(CPresetAudioEffect& e, media::IPropertyBag& bag, int type) {
    bag.PutInt(media::keys::EffectType, 0, type);
    PutRoundedBackwards(e, bag, 3); // FeedBackGain, MixDepth, DelayTime
}
// Unlike the helpers above, this uses ScaledAt and fixed property names: the processor gets real
// units with their fraction, such as 440.3 for a stored 4403, whatever divider the family uses.
// That is how the peaking filter, in hundredths of Hz, can share it.
void PutFilter(CPresetAudioEffect& e, media::IPropertyBag& bag, int type, bool gain) {
    bag.PutInt(media::keys::FilterType, 0, type);
    bag.PutDouble(media::keys::Frequency, 0, e.ScaledAt(0));
    bag.PutDouble(media::keys::Steepness, 0, e.ScaledAt(1));
    // Only the shelf and peaking tables have a third row. Passing true for a filter with two rows
    // would read past the end of its value table.
    if (gain)
        bag.PutDouble(media::keys::dbGain, 0, e.ScaledAt(2));
}
} // namespace

// ApplyFrame is given the processor's class id and a callback that fills the bag. The callback
// holds a bare this pointer, so it must not be kept longer than the effect lives. The 4 selects
// the chorus type.
media::Ref<media::Object> CChorusEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_ModulationProcessor, true,
                      [this](media::IPropertyBag& bag) { PutModulation(*this, bag, 4); });
}
// The same processor class as the chorus; type 3 makes it a flanger.
media::Ref<media::Object> CFlangerEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_ModulationProcessor, true,
                      [this](media::IPropertyBag& bag) { PutModulation(*this, bag, 3); });
}

const ObjectClass CDelayEffect::kClass{.id = 2019,
                                       .name = "CDelayEffect",
                                       .kind = {.flags = 0x20012,
                                                .command = 35484,
                                                .nameString = 27199,
                                                .name = "Delay",
                                                .icon = 6,
                                                .color1 = 0xDEC9F6,
                                                .order = 141},
                                       .placement = EffectPlacement::Whole};
CDelayEffect::CDelayEffect() : CPresetAudioMember<CDelayEffect>(kDelay) {}
const ObjectClass CPhaserEffect::kClass{.id = 2020,
                                        .name = "CPhaserEffect",
                                        .kind = {.flags = 0x20012,
                                                 .command = 35483,
                                                 .nameString = 27209,
                                                 .name = "Phaser",
                                                 .icon = 6,
                                                 .color1 = 0xDEC9F6,
                                                 .order = 142},
                                        .placement = EffectPlacement::Whole};
CPhaserEffect::CPhaserEffect() : CPresetAudioMember<CPhaserEffect>(kPhaser) {}
// Type 1 is the delay. These type numbers belong to this processor and are separate from those of
// the modulation processor, although both go out as EffectType.
media::Ref<media::Object> CDelayEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_DelayPhaserProcessor, true,
                      [this](media::IPropertyBag& bag) { PutDelay(*this, bag, 1); });
}
// Type 2 is the phaser, on the same processor class as the delay.
media::Ref<media::Object> CPhaserEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_DelayPhaserProcessor, true,
                      [this](media::IPropertyBag& bag) { PutDelay(*this, bag, 2); });
}

const ObjectClass CReverbEffect::kClass{.id = 2022,
                                        .name = "CReverbEffect",
                                        .kind = {.flags = 0x20012,
                                                 .command = 35481,
                                                 .nameString = 27229,
                                                 .name = "Reverb",
                                                 .icon = 6,
                                                 .color1 = 0xDEC9F6,
                                                 .order = 144},
                                        .placement = EffectPlacement::Whole};
CReverbEffect::CReverbEffect() : CPresetAudioMember<CReverbEffect>(kReverb) {}
// Has no type number, since this processor class is used by one effect here. The first three
// values go out under their row keys, the others under names given in the code. The macro expects
// the callback's parameter to be called bag.
media::Ref<media::Object> CReverbEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_ReverbProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          QC_PUT_ROUNDED(0); // DelayTime
                          QC_PUT_ROUNDED(1); // MixDepth
                          QC_PUT_ROUNDED(2); // FeedBackGain
                          // The processor's names, spelled as it reads them.
                          bag.PutDouble(media::keys::ReverbrationGain, 0, double(WholeAt(3)));
                          // The row's key is "ReverbFrequency", so KeyAt(4) would give a name with
                          // another spelling.
                          bag.PutDouble(media::keys::ReverbrationFrequency, 0, double(WholeAt(4)));
                          // The tap count is a whole number from 1 to 10 and goes out as an
                          // integer, while the other five values are doubles.
                          bag.PutInt(media::keys::nTapDelay, 0, WholeAt(5));
                      });
}

const ObjectClass CVibratoEffect::kClass{.id = 2021,
                                         .name = "CVibratoEffect",
                                         .kind = {.flags = 0x20012,
                                                  .command = 35482,
                                                  .nameString = 27219,
                                                  .name = "Vibrato",
                                                  .icon = 6,
                                                  .color1 = 0xDEC9F6,
                                                  .order = 143},
                                         .placement = EffectPlacement::Whole};
CVibratoEffect::CVibratoEffect() : CPresetAudioMember<CVibratoEffect>(kVibrato) {}
// The row keys serve as property names here as well, and no type number is sent. The 3 must follow
// the size of kVibratoValues.
media::Ref<media::Object> CVibratoEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_VibratoProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          PutRoundedBackwards(*this, bag, 3); // SweepPhase ... SweepDepth
                      });
}

// The filters and the wah-wah carry flags 0x40012, while the effects above have 0x20012.
const ObjectClass CBandPassEffect::kClass{.id = 2010,
                                          .name = "CBandPassEffect",
                                          .kind = {.flags = 0x40012,
                                                   .command = 35493,
                                                   .nameString = 27109,
                                                   .name = "BandPass",
                                                   .icon = 6,
                                                   .color1 = 0xDEC9F6,
                                                   .order = 148},
                                          .placement = EffectPlacement::Whole};
CBandPassEffect::CBandPassEffect() : CPresetAudioMember<CBandPassEffect>(kBandPass) {}
const ObjectClass CLowPassEffect::kClass{.id = 2008,
                                         .name = "CLowPassEffect",
                                         .kind = {.flags = 0x40012,
                                                  .command = 35495,
                                                  .nameString = 27089,
                                                  .name = "LowPass",
                                                  .icon = 6,
                                                  .color1 = 0xDEC9F6,
                                                  .order = 145},
                                         .placement = EffectPlacement::Whole};
CLowPassEffect::CLowPassEffect() : CPresetAudioMember<CLowPassEffect>(kLowPass) {}
// The class name says HighPass but the shown name is "HiPass", which is also the prefix of its
// presets. The two strings serve different fields and need not match.
const ObjectClass CHighPassEffect::kClass{.id = 2009,
                                          .name = "CHighPassEffect",
                                          .kind = {.flags = 0x40012,
                                                   .command = 35494,
                                                   .nameString = 27099,
                                                   .name = "HiPass",
                                                   .icon = 6,
                                                   .color1 = 0xDEC9F6,
                                                   .order = 146},
                                          .placement = EffectPlacement::Whole};
CHighPassEffect::CHighPassEffect() : CPresetAudioMember<CHighPassEffect>(kHighPass) {}
const ObjectClass CNotchEffect::kClass{.id = 2007,
                                       .name = "CNotchEffect",
                                       .kind = {.flags = 0x40012,
                                                .command = 35496,
                                                .nameString = 27079,
                                                .name = "Notch",
                                                .icon = 6,
                                                .color1 = 0xDEC9F6,
                                                .order = 147},
                                       .placement = EffectPlacement::Whole};
CNotchEffect::CNotchEffect() : CPresetAudioMember<CNotchEffect>(kNotch) {}
const ObjectClass CLowShelfEffect::kClass{.id = 2011,
                                          .name = "CLowShelfEffect",
                                          .kind = {.flags = 0x40012,
                                                   .command = 35492,
                                                   .nameString = 27119,
                                                   .name = "LowShelf",
                                                   .icon = 6,
                                                   .color1 = 0xDEC9F6,
                                                   .order = 149},
                                          .placement = EffectPlacement::Whole};
CLowShelfEffect::CLowShelfEffect() : CPresetAudioMember<CLowShelfEffect>(kLowShelf) {}
const ObjectClass CHighShelfEffect::kClass{.id = 2012,
                                           .name = "CHighShelfEffect",
                                           .kind = {.flags = 0x40012,
                                                    .command = 35491,
                                                    .nameString = 27129,
                                                    .name = "HiShelf",
                                                    .icon = 6,
                                                    .color1 = 0xDEC9F6,
                                                    .order = 150},
                                           .placement = EffectPlacement::Whole};
CHighShelfEffect::CHighShelfEffect() : CPresetAudioMember<CHighShelfEffect>(kHighShelf) {}
const ObjectClass CPeakingEffect::kClass{.id = 2013,
                                         .name = "CPeakingEffect",
                                         .kind = {.flags = 0x40012,
                                                  .command = 35490,
                                                  .nameString = 27139,
                                                  .name = "PeakingEQ",
                                                  .icon = 6,
                                                  .color1 = 0xDEC9F6,
                                                  .order = 151},
                                         .placement = EffectPlacement::Whole};
CPeakingEffect::CPeakingEffect() : CPresetAudioMember<CPeakingEffect>(kPeaking) {}

// Defines one ApplyToAudio per filter class, all on the same processor class. The third argument
// must be true exactly for families whose value table has the gain as its third row.
#define QC_FILTER_APPLY(Class, type, gain)                                                         \
    media::Ref<media::Object> Class::ApplyToAudio(media::Object* upstream, bool force) {           \
        return ApplyFrame(                                                                         \
            upstream, force, media::CLSID_FilterProcessor, true,                                   \
            [this](media::IPropertyBag& bag) { PutFilter(*this, bag, type, gain); });              \
    }
// The type numbers run from 1 to 7 in the order of these lines, but each is written out, so the
// lines can be moved without changing a filter. The order of the family tables above is different
// and has no bearing on them.
QC_FILTER_APPLY(CLowPassEffect, 1, false)
QC_FILTER_APPLY(CHighPassEffect, 2, false)
QC_FILTER_APPLY(CNotchEffect, 3, false)
QC_FILTER_APPLY(CBandPassEffect, 4, false)
QC_FILTER_APPLY(CLowShelfEffect, 5, true)
QC_FILTER_APPLY(CHighShelfEffect, 6, true)
QC_FILTER_APPLY(CPeakingEffect, 7, true)
#undef QC_FILTER_APPLY

const ObjectClass CWahWahEffect::kClass{.id = 2014,
                                        .name = "CWahWahEffect",
                                        .kind = {.flags = 0x40012,
                                                 .command = 35489,
                                                 .nameString = 27149,
                                                 .name = "WahWah",
                                                 .icon = 6,
                                                 .color1 = 0xDEC9F6,
                                                 .order = 156},
                                        .placement = EffectPlacement::Whole};
CWahWahEffect::CWahWahEffect() : CPresetAudioMember<CWahWahEffect>(kWahWah) {}
// The property names are written out instead of taken from the rows, because the depth's row key
// is not the name sent. The indexes follow kWahWahValues, so a moved row has to be moved here too.
media::Ref<media::Object> CWahWahEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_WahWahProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          // The switch is held as a single key, so it is read with FirstKeyAt and
                          // not with the numeric readers.
                          bag.PutBool(media::keys::ClippingData, 0, FirstKeyAt(0) != 0);
                          // KeyAt(1) would give "DelayTime", the row's key, so this value must be
                          // named explicitly.
                          bag.PutInt(media::keys::Depth, 0, WholeAt(1));
                          bag.PutDouble(media::keys::LFOFrequency, 0, double(WholeAt(2)));
                          bag.PutInt(media::keys::LFOStartPhase, 0, WholeAt(3));
                          // Resonance goes out as a double, while depth, start phase and frequency
                          // offset are integers. Keep each Put call with its property when rows
                          // are added or moved.
                          bag.PutDouble(media::keys::Resonance, 0, double(WholeAt(4)));
                          bag.PutInt(media::keys::WahFreqOffset, 0, WholeAt(5));
                      });
}
#undef QC_PUT_ROUNDED
