/*
 * Draws a glitch over the picture below in up to three stages, each with its own parameters and
 * its own random seed. Compile-time tables declare the parameters, and positions in those tables
 * serve the constructor, the grid and the rendering alike. For a frame, DrawAdjustments has
 * BuildRecords evaluate the parameters, hold them to their ranges and sort the stages, then passes
 * the records to RenderGlitch and blends the result with the source by opacity. The seeds are not
 * declared parameters, so Load, Save, Copy and the "Generate another map" button handle them
 * separately.
 */
#include "effects/signal/GlitchEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <span>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/FirstKey.h"
#include "effects/base/NumberedRows.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"

using qc::effects::FirstKey;

namespace {

using namespace qc::params;

// Save writes the seeds under this section id and Load looks them up by it; with a changed id the
// seeds in existing files would not be found.
const FMTID kSection = {
    0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};

// Stages count from 0 in the code and from 1 in the keys: ("RandValue", 0) gives "RandValue1". One
// character is added, so this holds for single digits.
std::string Key(const char* name, int stage) {
    return std::string(name) + char('1' + stage);
}

// xorshift32 stays at 0 for ever: a seed of 0 is handed on as 1.
std::uint32_t UsableSeed(std::uint32_t seed) {
    return seed ? seed : 1u;
}

// The values run from 0 without gaps, and BuildRecords relies on that when it clamps a stored type
// to the table's size minus one. RowHiddenForType tests the same numbers.
constexpr ParamChoice kEffectTypes[] = {ChoiceText("Without effect", 0),
                                        ChoiceText("Wave", 1),
                                        ChoiceText("Pixels shift", 2),
                                        ChoiceText("Palette distortion", 3),
                                        ChoiceText("Scanline", 4),
                                        ChoiceText("Black & white scanline", 5),
                                        ChoiceText("RGB offset", 6),
                                        ChoiceText("Fill with color", 7),
                                        ChoiceText("Motion blocks", 8),
                                        ChoiceText("Make transparent", 9),
                                        ChoiceText("Random color's filling", 10),
                                        ChoiceText("Row repeat", 11)};
constexpr ParamChoice kTransferTypes[] = {
    ChoiceText("Serial exchange", 0), ChoiceText("Symmetric exchange", 1),
    ChoiceText("Copy with mirror edges", 2), ChoiceText("Copy with transparent edges", 3)};

// A number: key-framed (edit flags 7) or constant only (flags 4, edit flags 5), its divider where
// above 1.
constexpr ParamDeclaration Number(const char* key, int textId, const char* caption,
                                  std::int32_t value, std::int32_t lo, std::int32_t hi, int divider,
                                  const char* unit, bool keyed) {
    ParamDeclaration d = Keyed(key, value).Range(lo, hi).Texts(textId, caption).Edit(keyed ? 7 : 5);
    // The divider turns the stored whole number into the shown one: 800 with a divider of 10
    // stands for 80 percent.
    if (divider > 1)
        d = d.Divider(divider);
    if (unit)
        d = d.Unit(unit);
    if (!keyed)
        d = d.Flags(4);
    return d;
}
constexpr ParamDeclaration Percent(const char* key, int textId, const char* caption,
                                   std::int32_t value, std::int32_t lo, std::int32_t hi,
                                   int divider, bool keyed) {
    return Number(key, textId, caption, value, lo, hi, divider, "%", keyed);
}
// The upper bound selects the scale, and both scales end at 100 percent: 10000 with a divider of
// 100, or 1000 with a divider of 10. The two MinimumOf overloads each expect one of them, the
// double one hundredths of a percent and the integer one tenths.
constexpr ParamDeclaration Delta(const char* key, std::int32_t value, std::int32_t hi, bool keyed) {
    return Percent(key, 28811, "Delta value", value, 0, hi, hi == 10000 ? 100 : 10, keyed);
}
constexpr ParamDeclaration Milliseconds(const char* key, int textId, const char* caption,
                                        std::int32_t value, std::int32_t hi) {
    return Number(key, textId, caption, value, 0, hi, 1, "ms", false);
}

// clang-format off
constexpr ParamDeclaration kGlitch[] = {
    Category("GlitchSettings").Texts(28790, "Glitch effect settings"),
    Percent("GlitchTransferPower", 28834, "Glitch transfer power", 1000, 0, 1000, 10, true)
        .Into<&CGlitchEffect::Values::transferPower>(),
    Percent("GlitchEffectPower", 28841, "Glitch power", 1000, 0, 1000, 10, true)
        .Into<&CGlitchEffect::Values::effectPower>(),
    Percent("GlitchIntensity", 28835, "Glitch intensity", 1000, 0, 1000, 10, false)
        .Into<&CGlitchEffect::Values::intensity>(),
};
// clang-format on
constexpr const ParamDeclaration& kTransferPowerRow = RowOf(kGlitch, "GlitchTransferPower");
constexpr const ParamDeclaration& kEffectPowerRow = RowOf(kGlitch, "GlitchEffectPower");
// BuildRecords takes the limits for its clamping from these rows, so a range changed in the table
// also changes what rendering accepts.
constexpr const ParamDeclaration& kIntensityRow = RowOf(kGlitch, "GlitchIntensity");

// The rows of a stage in the order they are made; a stage's keys end in its digit.
enum StageRow : std::size_t {
    kUse,
    kOrder,
    kIntensity,
    kIntensityDelta,
    kPower,
    kPowerDelta,
    kEffectPower,
    kEffectPowerDelta,
    kEffectType,
    kWave,
    kWaveDelta,
    kRed,
    kGreen,
    kBlue,
    kColour,
    kTransfer,
    // From here to kDistanceYDelta each value is followed directly by its delta. BuildRecords
    // steps through these eight rows by twos, so the pairs must stay together and in this order.
    kBlockWidth,
    kBlockWidthDelta,
    kBlockHeight,
    kBlockHeightDelta,
    kDistanceX,
    kDistanceXDelta,
    kDistanceY,
    kDistanceYDelta,
    kStartOffset,
    kFrequency,
    kFrequencyDelta,
    kFadeIn,
    kFadeInDelta,
    kFadeOut,
    kFadeOutDelta,
    kGenerateMap,
    // Counts the rows and is also the index of the extra text after the keys, the caption of the
    // stage's switch.
    kStageRows
};
// The entries are matched to StageRow by position alone; a row added to one must be added at the
// same place in the other and in StageRows.
constexpr const char* kStageKeys[kStageRows + 1] = {
    "UseStage",
    "StageOrder",
    "StageIntensity",
    "StageIntensityDelta",
    "StagePower",
    "StageTransferPowerDelta",
    "StageEffectPower",
    "StageEffectPowerDelta",
    "StageEffectType",
    "WaveFrequency",
    "WaveFrequencyDelta",
    "UseRed",
    "UseGreen",
    "UseBlue",
    "Color",
    "StageTransferType",
    "BlockWidth",
    "BlockWidthDelta",
    "BlockHeight",
    "BlockHeightDelta",
    "BlockDistanceX",
    "BlockDistanceXDelta",
    "BlockDistanceY",
    "BlockDistanceYDelta",
    "StartOffset",
    "Frequency",
    "FrequencyDelta",
    "FadeInDuration",
    "InDurationDelta",
    "FadeOutDuartion",
    "OutDurationDelta",
    "GenerateMap",
    "Use stage " // the caption of the stage's switch
};

// The stage's keys (and the switch's caption) with its number.
using StageTexts = qc::effects::NumberedTexts<kStageRows + 1>;
// Each stage has its own constant with static storage, so the texts live as long as the rows that
// kStage builds from them.
template <int Stage>
inline constexpr StageTexts kStageTexts = qc::effects::Numbered(kStageKeys, Stage + 1);

// Builds one stage's rows in StageRow order, since other code finds a row by its index. The stages
// differ in their numbered texts and in three defaults that follow the stage number: the first
// stage alone starts switched on, the order starts as 0, 1 or 2, and the switch's text id is 28838
// plus the stage.
constexpr std::array<ParamDeclaration, kStageRows> StageRows(int stage, const StageTexts& texts) {
    using V = CGlitchEffect::StageValues;
    const auto k = [&](std::size_t row) { return texts[row]; };
    // clang-format off
    return {{
        Switch(k(kUse), stage == 0).Texts(28838 + stage, k(kStageRows)).Into<&V::use>(),
        Number(k(kOrder), 28843, "Stage order", stage, 0, 3, 1, nullptr, false).Under(k(kUse))
            .Into<&V::order>(),
        Percent(k(kIntensity), 28837, "Stage intensity", 800, 0, 1000, 10, false).Under(k(kUse))
            .Into<&V::intensity>(),
        Delta(k(kIntensityDelta), 0, 10000, false).Under(k(kIntensity))
            .Into<&V::intensityDelta>(),
        Percent(k(kPower), 28836, "Stage transfer power", 1000, 0, 1000, 10, true).Under(k(kUse))
            .Into<&V::power>(),
        Delta(k(kPowerDelta), 0, 10000, true).Under(k(kPower)).Into<&V::powerDelta>(),
        Percent(k(kEffectPower), 28842, "Stage power", 1000, 0, 1000, 10, false).Under(k(kUse))
            .Into<&V::effectPower>(),
        Delta(k(kEffectPowerDelta), 0, 10000, false).Under(k(kEffectPower))
            .Into<&V::effectPowerDelta>(),
        Choice(k(kEffectType), 6).Texts(28794, "Effect type").Choices(kEffectTypes).Expanded()
            .Under(k(kUse)).Into<&V::effectType>(),
        Milliseconds(k(kWave), 28814, "Frequency", 400, 10000).Under(k(kEffectType))
            .Into<&V::wave>(),
        Delta(k(kWaveDelta), 200, 1000, false).Under(k(kWave)).Into<&V::waveDelta>(),
        Switch(k(kRed), true).Texts(28816, "Use Red channel").Under(k(kEffectType))
            .Into<&V::red>(),
        Switch(k(kGreen), true).Texts(28817, "Use Green channel").Under(k(kEffectType))
            .Into<&V::green>(),
        Switch(k(kBlue), true).Texts(28818, "Use Blue channel").Under(k(kEffectType))
            .Into<&V::blue>(),
        KeyedColour(k(kColour), qc::pixel::GlitchEffectColours::kDefault).Texts(26083, "Color")
            .Under(k(kEffectType)).Into<&V::colour>(),
        Choice(k(kTransfer), 3).Texts(28793, "Transfer type").Choices(kTransferTypes)
            .Under(k(kUse)).Into<&V::transferType>(),
        Percent(k(kBlockWidth), 28830, "Block width", 5000, 100, 10000, 100, false)
            .Under(k(kTransfer)).Into<&V::block, 0>(),
        Delta(k(kBlockWidthDelta), 0, 10000, false).Under(k(kBlockWidth))
            .Into<&V::blockDelta, 0>(),
        Percent(k(kBlockHeight), 28831, "Block height", 5000, 100, 10000, 100, false)
            .Under(k(kTransfer)).Into<&V::block, 1>(),
        Delta(k(kBlockHeightDelta), 0, 10000, false).Under(k(kBlockHeight))
            .Into<&V::blockDelta, 1>(),
        Percent(k(kDistanceX), 28832, "Block X distance", 5000, 100, 10000, 100, false)
            .Under(k(kTransfer)).Into<&V::block, 2>(),
        Delta(k(kDistanceXDelta), 0, 10000, false).Under(k(kDistanceX))
            .Into<&V::blockDelta, 2>(),
        Percent(k(kDistanceY), 28833, "Block Y distance", 5000, 100, 10000, 100, false)
            .Under(k(kTransfer)).Into<&V::block, 3>(),
        Delta(k(kDistanceYDelta), 0, 10000, false).Under(k(kDistanceY))
            .Into<&V::blockDelta, 3>(),
        Percent(k(kStartOffset), 28810, "Start offset", 800, -1000, 1000, 10, false)
            .Under(k(kTransfer)).Into<&V::startOffset>(),
        Milliseconds(k(kFrequency), 28814, "Frequency", 0, 10000).Under(k(kUse))
            .Into<&V::frequency>(),
        Delta(k(kFrequencyDelta), 200, 1000, false).Under(k(kFrequency))
            .Into<&V::frequencyDelta>(),
        Milliseconds(k(kFadeIn), 28812, "FadeIn duration", 0, 2000).Under(k(kUse))
            .Into<&V::fadeIn>(),
        Delta(k(kFadeInDelta), 0, 1000, false).Under(k(kFadeIn)).Into<&V::fadeInDelta>(),
        Milliseconds(k(kFadeOut), 28813, "FadeOut duration", 0, 2000).Under(k(kUse))
            .Into<&V::fadeOut>(),
        Delta(k(kFadeOutDelta), 0, 1000, false).Under(k(kFadeOut)).Into<&V::fadeOutDelta>(),
        Button(k(kGenerateMap), 1).Texts(28815, "Generate another map").Under(k(kUse)),
    }};
    // clang-format on
}
template <int Stage> constexpr auto kStage = StageRows(Stage, kStageTexts<Stage>);
// Views of the three tables, so that a stage chosen at run time can be used as an index although
// the tables are made per template argument.
constexpr std::span<const ParamDeclaration> kStages[3] = {kStage<0>, kStage<1>, kStage<2>};

// A value as stored held to its row's range (files may hold anything; not a number: the minimum).
double Held(double v, const ParamDeclaration& row) {
    // The finite test must come first, because clamp would hand a NaN through. Infinities also end
    // at the minimum, not at the nearer limit. A stage order stored as 7 becomes 3.
    return std::isfinite(v) ? std::clamp(v, row.minimum, row.maximum) : row.minimum;
}
std::int32_t HeldWhole(double v, const ParamDeclaration& row) {
    // Clamping before rounding keeps the result within the row's limits, which fit 32 bits. Halves
    // round away from zero.
    return std::int32_t(std::lround(Held(v, row)));
}

} // namespace

const ObjectClass CGlitchEffect::kClass{.id = 1609,
                                        .name = "CGlitchEffect",
                                        .kind = {.flags = 0x100A,
                                                 .command = 35209,
                                                 .nameString = 28791,
                                                 .name = "Glitch",
                                                 .icon = 7,
                                                 .color1 = 0xFAE682,
                                                 .order = 106},
                                        .placement = EffectPlacement::Whole};

CGlitchEffect::CGlitchEffect() : CEffectMember(true) {
    InitClass(kClass);
    DeclareParameters(kGlitch);
    const std::uint32_t t0 = qc::pixel::TickCountMs();
    const std::uint32_t t1 = qc::pixel::TickCountMs();
    const std::uint32_t t2 = qc::pixel::TickCountMs();
    // Adding up the readings keeps the stages apart even when the clock does not advance between
    // them: three readings of 1000 give the seeds 1000, 2000 and 3000. The unsigned sums may wrap
    // round without harm.
    const std::uint32_t seeds[3] = {t0, t0 + t1, t0 + t1 + t2};
    for (int i = 0; i < 3; ++i) {
        Stage& s = m_Stages[std::size_t(i)];
        s.index = i;
        s.seed = seeds[i];
        DeclareParameters(kStages[i]);
    }
}

// ---- persistence --------------------------------------------------------------------------------

bool CGlitchEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kSection);
    // Without the section the load still succeeds, and the stages keep the seeds they already
    // have.
    if (section.IsPropertiesFailed())
        return true;
    for (int i = 0; i < 3; ++i) {
        std::int32_t seed = 0;
        // Save writes the seed unsigned and it is read here as signed; the cast back restores the
        // same 32 bits. A key that cannot be read leaves that stage's seed as it was.
        if (section.ReadInt(Key("RandValue", i), &seed))
            m_Stages[std::size_t(i)].seed = std::uint32_t(seed);
    }
    section.CloseProperties();
    return true;
}

// Seeds are written first and the base class second, both feeding the section's result, which is
// what the caller gets. If the section cannot be created, the seeds are skipped but the base class
// is still saved.
bool CGlitchEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kSection);
    if (!section.IsPropertiesFailed())
        for (int i = 0; i < 3; ++i)
            section.UpdatePropertiesResult(
                section.WriteUInt(Key("RandValue", i), m_Stages[std::size_t(i)].seed));
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void CGlitchEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    // The seeds are copied by hand so that the copy shows the same random pattern as its source. A
    // source of another class leaves them unchanged.
    if (const auto* other = dynamic_cast<const CGlitchEffect*>(source); other && other != this)
        for (int i = 0; i < 3; ++i)
            m_Stages[std::size_t(i)].seed = other->m_Stages[std::size_t(i)].seed;
}

// ---- grid ---------------------------------------------------------------------------------------

bool CGlitchEffect::RowHiddenForType(const char* key, int type) {
    // The key comes without its stage number, as it stands in kStageKeys; "UseRed1" would match
    // nothing and stay visible. For type 6, the default, the channel switches are shown while the
    // wave frequency and the colour are hidden.
    const std::string k = key;
    if (k == "UseRed" || k == "UseGreen" || k == "UseBlue")
        return type != 6;
    if (k == "WaveFrequency")
        return !(type == 1 || type == 3 || type == 4 || type == 5 || type == 8);
    if (k == "Color")
        return type != 7;
    return false;
}

void CGlitchEffect::ApplyVisibility(int stage) {
    const std::span<const ParamDeclaration> rows = kStages[stage];
    // The type is read from the parameter's first key, with the declared default 6 as the
    // fallback. One setting of the rows therefore holds for the whole effect, not for the current
    // frame.
    const int type = FirstKey(Declared(rows[kEffectType]), 6);
    for (const std::size_t r : {kRed, kGreen, kBlue, kWave, kColour})
        SetParameterItemHidden(Declared(rows[r]), RowHiddenForType(kStageKeys[r], type));
}

void CGlitchEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // Hiding comes after the base class has filled the grid, so that it applies to the rows just
    // made.
    for (int i = 0; i < 3; ++i)
        ApplyVisibility(i);
}

bool CGlitchEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    // The base class has already handled the change; with no parameter named there is no stage to
    // look for.
    if (!item)
        return result;
    // Parameters are compared by address, so a change of type updates the rows of its own stage
    // and leaves the other two alone.
    for (int i = 0; i < 3; ++i)
        if (item == Declared(kStages[i][kEffectType]))
            ApplyVisibility(i);
    for (int i = 0; i < 3; ++i)
        if (item == Declared(kStages[i][kGenerateMap])) {
            // A new seed gives the stage another random pattern. The cache has to be dropped as
            // well, since a frame kept from before was drawn with the old seed.
            m_Stages[std::size_t(i)].seed = qc::pixel::TickCountMs();
            InvalidateCache();
        }
    return result;
}

// ---- frame records ------------------------------------------------------------------------------

double CGlitchEffect::MinimumOf(double v, double d) {
    // Lowers v by d hundredths of a percent, giving the lower end of a random range whose upper
    // end is v. With v = 80 and d = 2500 this is (8000 - 2000) / 100 = 60; d = 10000 gives 0.
    return std::max(0.0, (v * 100 - v * d / 100) / 100);
}

// The same for whole numbers, but with d in tenths of a percent. The wave defaults n = 400 and d =
// 200 give (40000 - 8000) / 100 = 320.
std::int32_t CGlitchEffect::MinimumOf(std::int32_t n, std::int32_t d) {
    const double m = (double(n) * 100 - double(n) * d / 10) / 100;
    return std::int32_t(std::max(0.0, std::round(m)));
}

std::int32_t CGlitchEffect::FramesOf(std::int32_t ms, double fps) {
    // Converts milliseconds to frames, rounding up: 100 ms at 25 fps gives 2500, so 2 full frames
    // and a rest, which makes 3. The tiny addend lets a product that floating point left just
    // below a whole number truncate to that number.
    const double product = double(ms) * fps + 0.00000001;
    // Written as a negation so that a NaN is caught too. The upper bound keeps the cast to 64 bits
    // defined.
    if (!(product >= 0) || product > 9e18)
        return 0;
    const std::int64_t p = std::int64_t(product);
    return std::int32_t(std::min<std::int64_t>(INT32_MAX, p / 1000 + (p % 1000 != 0)));
}

CGlitchEffect::FrameRecords CGlitchEffect::BuildRecords(int t) const {
    FrameRecords records;
    const int n = GetDuration();
    const Values glitch = EvaluateDeclared<Values>(kGlitch, t);
    // Stored tenths of a percent become factors from 0 to 1, which scale the matching values of
    // each stage below.
    const double transferPower = Held(glitch.transferPower, kTransferPowerRow) / 1000;
    const double effectPower = Held(glitch.effectPower, kEffectPowerRow) / 1000;
    const double intensity = Held(glitch.intensity, kIntensityRow) / 1000;
    const IProject* project = GetProject();
    // An effect outside a project, or a project without a positive rate, counts as 25 fps; this
    // also keeps the division by fps further down away from zero.
    const double fps = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
    const int duration = std::max(0, n);

    std::array<StageValues, 3> stages;
    for (int i = 0; i < 3; ++i)
        stages[std::size_t(i)] = EvaluateDeclared<StageValues>(kStages[i], t);
    // The processing order: stable by the stage order at the frame.
    std::array<int, 3> order{0, 1, 2};
    int orders[3];
    for (int i = 0; i < 3; ++i)
        orders[i] = HeldWhole(stages[std::size_t(i)].order, kStages[i][kOrder]);
    // Stages with equal orders stay in stage sequence: orders 2, 0, 0 give the sequence 1, 2, 0.
    // The comparison reads the clamped orders, not the raw ones.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return orders[a] < orders[b]; });

    // Here k is the place in the processing sequence and i the stage. Settings are stored by k,
    // while rows, seeds and colours are looked up by i, so the two must not be swapped.
    for (int k = 0; k < 3; ++k) {
        const int i = order[std::size_t(k)];
        const StageValues& v = stages[std::size_t(i)];
        const std::span<const ParamDeclaration> rows = kStages[i];
        const auto held = [&](double value, std::size_t row) { return Held(value, rows[row]); };
        const auto whole = [&](double value, std::size_t row) {
            return HeldWhole(value, rows[row]);
        };
        records.order[k] = i;
        qc::pixel::GlitchStageSettings& s = records.list.stages[k];
        s.stageNumber = i;
        s.use = v.use ? 1 : 0;
        // A type outside the table, as a file may hold, goes to the nearest valid entry instead of
        // reaching the renderer.
        s.transferType = std::clamp(v.transferType, 0, int(std::size(kTransferTypes)) - 1);
        s.effectType = std::clamp(v.effectType, 0, int(std::size(kEffectTypes)) - 1);
        // The overall factor times the stage's tenths of a percent, as a percentage: an overall
        // 500 and a stage value of 800 give 0.5 * 800 / 10 = 40. Effect power and intensity work
        // the same way, and each minimum is taken from the maximum already scaled.
        s.transferPowerMax = transferPower * held(v.power, kPower) / 10;
        s.transferPowerMin = MinimumOf(s.transferPowerMax, held(v.powerDelta, kPowerDelta));
        s.effectPowerMax = effectPower * held(v.effectPower, kEffectPower) / 10;
        s.effectPowerMin = MinimumOf(s.effectPowerMax, held(v.effectPowerDelta, kEffectPowerDelta));
        s.intensityMax = intensity * held(v.intensity, kIntensity) / 10;
        s.intensityMin = MinimumOf(s.intensityMax, held(v.intensityDelta, kIntensityDelta));
        s.waveFrequencyMax = whole(v.wave, kWave);
        s.waveFrequencyMin = MinimumOf(s.waveFrequencyMax, whole(v.waveDelta, kWaveDelta));
        s.useRed = v.red ? 1 : 0;
        s.useGreen = v.green ? 1 : 0;
        s.useBlue = v.blue ? 1 : 0;
        double* const sizes[4][2] = {{&s.blockWidthMax, &s.blockWidthMin},
                                     {&s.blockHeightMax, &s.blockHeightMin},
                                     {&s.distanceXMax, &s.distanceXMin},
                                     {&s.distanceYMax, &s.distanceYMin}};
        // The index b selects the pair of outputs, the array element and the rows at once. For b =
        // 2 the rows are kBlockWidth + 4, which is kDistanceX, and its delta. A stored 5000
        // becomes 50 percent.
        for (std::size_t b = 0; b < 4; ++b) {
            *sizes[b][0] = held(v.block[b], kBlockWidth + 2 * b) / 100;
            *sizes[b][1] = MinimumOf(*sizes[b][0], held(v.blockDelta[b], kBlockWidthDelta + 2 * b));
        }
        s.startOffset = held(v.startOffset, kStartOffset) / 10;
        s.frequencyMax = whole(v.frequency, kFrequency);
        s.frequencyMin = MinimumOf(s.frequencyMax, whole(v.frequencyDelta, kFrequencyDelta));
        // A frequency of 0 becomes a period one millisecond longer than the effect, with equal
        // limits and no random spread: 250 frames at 25 fps give 10001. The clamp at 2e9 keeps the
        // cast and the added 1 within 32 bits.
        if (s.frequencyMax == 0)
            s.frequencyMax = s.frequencyMin =
                std::int32_t(std::clamp(std::round(duration * 1000.0 / fps), 0.0, 2e9)) + 1;
        s.fadeInMax = std::min(FramesOf(whole(v.fadeIn, kFadeIn), fps), duration);
        s.fadeInMin = MinimumOf(s.fadeInMax, whole(v.fadeInDelta, kFadeInDelta));
        // The fade-out gets at most the frames the longest fade-in leaves, so fadeInMax must be
        // set first. In an effect of 50 frames with a fade-in of 40, at most 10 remain.
        s.fadeOutMax = std::min(FramesOf(whole(v.fadeOut, kFadeOut), fps), duration - s.fadeInMax);
        s.fadeOutMin = MinimumOf(s.fadeOutMax, whole(v.fadeOutDelta, kFadeOutDelta));
        s.seed = UsableSeed(m_Stages[std::size_t(i)].seed);
        // Colours are stored by stage number, unlike the settings; stageNumber in the settings
        // keeps the link between the two.
        records.colours.colour[i] = v.colour;
    }
    records.list.callback = qc::pixel::GlitchBlockCallback;
    return records;
}

// ---- rendering ----------------------------------------------------------------------------------

void CGlitchEffect::DrawAdjustments(CBufferedImage& source) {
    qc::effects::AdjustmentDraw draw;
    draw.className = "CGlitchEffect";
    draw.bindSource = false;
    draw.opaque = 0;
    draw.cpuOrNothing = [&](const int*, qc::pixel::EffectKernelParams& kernel) {
        CBufferedImage& own = GetBufferedImage();
        const PreparedPicture& result = Result();
        // The result's size is in 4096ths of a pixel, and the shift by 12 drops the fraction.
        const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
        std::uint8_t* from = source.GetBits();
        // These checks come before any drawing: the kernel needs SSE2, and the source must have
        // pixels and cover the whole result, because both are walked with the same width and
        // height.
        if (!(qc::pixel::CpuFeaturesForDispatch() & qc::pixel::CPU_SSE2) ||
            source.Width() < width || source.Height() < height || !from)
            return false;
        std::uint8_t* to = own.GetBits();
        const int t = CurrentFrame();
        FrameRecords records = BuildRecords(t);
        // Stores the inverse of the sequence, each stage's place in it: for 1, 2, 0, stage 0 gets
        // place 2, stage 1 place 0 and stage 2 place 1.
        for (int i = 0; i < 3; ++i)
            m_Stages[std::size_t(records.order[i])].order = i;
        // The pointer is set here and not in BuildRecords, because it must point into this records
        // object, which stays alive until RenderGlitch has returned.
        records.list.opaque = &records.colours;
        const IProject* project = GetProject();
        const double fps = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
        const qc::pixel::GlitchRenderStatus status = qc::pixel::RenderGlitch(
            {to, width, height, own.Stride()}, {from, width, height, source.Stride()},
            {double(t), double(GetDuration()), fps}, records.list);
        // The flag limits the message to one per effect object; otherwise it could be logged again
        // for every frame drawn.
        if (status.capped && !m_CapLogged) {
            m_CapLogged = true;
            QC_LOG_ERROR(
                "CGlitchEffect: a stage's blocks stopped at %lld pictures' worth of pixels",
                static_cast<long long>(qc::pixel::kGlitchStagePictureCap));
        }
        const int level = kernel.opacity8;
        // At full opacity the glitch picture stands as it is. Below that the source is mixed back
        // in with weights that add up to 255: an opacity of 64 takes 64 parts of the glitch and
        // 191 of the source.
        if (level < 255) {
            const std::uint8_t a = std::uint8_t(std::clamp(level, 0, 255));
            // The blend writes over its own first input, one row at a time, with each picture
            // advanced by its own stride.
            for (int y = 0; y < height; ++y) {
                std::uint8_t* out = to + std::int64_t(y) * own.Stride();
                const std::uint8_t* in = from + std::int64_t(y) * source.Stride();
                (void)qc::ipp::AlphaCompPlusC4(out, width * 4, a, in, width * 4,
                                               std::uint8_t(255 - a), out, width * 4, {width, 1});
            }
        }
        return true;
    };
    (void)qc::effects::DrawAdjustment(*this, source, draw);
}
