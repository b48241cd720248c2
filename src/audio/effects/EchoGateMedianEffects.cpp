/*
 * Three audio effects, an echo, a gate and a median filter, each laid out by a constexpr table of
 * rows with keys, captions, defaults and ranges. Grid edits reach OnPropertyChanged, which takes
 * them into the values behind the rows and refreshes the parent's waveforms. ApplyToAudio reads
 * the values back and writes them into a processor's property bag, in the callback it gives to
 * ApplyFrame. The echo holds its values in m_Settings and tracks its own grid rows, while the gate
 * and the median declare parameters from their tables. Rows are found by position, so the table
 * order matters throughout.
 */
#include "audio/effects/EchoGateMedianEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "base/langstrings/LanguageManager.h"
#include "base/timecode/TimeCode.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/win/Log.h"

using namespace qc::params;

namespace {

// Spacing in ms with two uses: the default offset of each reflection, and the gap
// SetReflectionsNumber leaves between the old last reflection and the new one.
constexpr double kEchoStepMs = 200.0;
constexpr int kReflections = CEchoEffect::kMaxReflections;

// Takes 64 bits so that a large count is clamped before it is narrowed to int: 4294967299 gives
// 10. Zero and negative counts give 1, so there is at least one reflection to measure the next
// offset from.
int BoundReflections(std::int64_t n) {
    return int(std::clamp<std::int64_t>(n, 1, kReflections));
}

// The echo's table: the number of reflections, then a group of each reflection's time offset
// (shown as a time code) and volume.
constexpr const char* kGroupKeys[kReflections] = {
    "Reflection0", "Reflection1", "Reflection2", "Reflection3", "Reflection4",
    "Reflection5", "Reflection6", "Reflection7", "Reflection8", "Reflection9"};
// The digit that ends a key is the reflection's zero-based index. The table pairs the group,
// offset and volume lists by position, so the three must keep the same order.
constexpr const char* kOffsetKeys[kReflections] = {
    "AudioOffset0", "AudioOffset1", "AudioOffset2", "AudioOffset3", "AudioOffset4",
    "AudioOffset5", "AudioOffset6", "AudioOffset7", "AudioOffset8", "AudioOffset9"};
constexpr const char* kVolumeKeys[kReflections] = {
    "AudioVolume0", "AudioVolume1", "AudioVolume2", "AudioVolume3", "AudioVolume4",
    "AudioVolume5", "AudioVolume6", "AudioVolume7", "AudioVolume8", "AudioVolume9"};
// Built at compile time by a lambda that is called at once. Row 0 is the heading and row 1 the
// number; reflection i then takes rows 2 + 3i (group), 3 + 3i (offset) and 4 + 3i (volume).
// Reflection 9 ends at row 31, the last of the 32.
constexpr auto kEcho = [] {
    using namespace qc::audio;
    std::array<ParamDeclaration, 2 + 3 * kReflections> t{};
    t[0] = OwnHeading("EchoSettings").Texts(27030, "Echo effect settings");
    t[1] = OwnWhole("ReflectionsNumber", 1)
               .Texts(27032, "Reflections number")
               .Range(1, kReflections)
               .Clamped();
    for (std::size_t i = 0; i < std::size_t(kReflections); ++i) {
        // The grid code hides a reflection through its group row alone, so the offset and the
        // volume have to sit under that group.
        t[2 + 3 * i] =
            OwnHeading(kGroupKeys[i]).Texts(27031, "Echo settings").Under("EchoSettings");
        t[3 + 3 * i] = OwnTime(kOffsetKeys[i], kEchoStepMs)
                           .Texts(27033, "Time offset (ms)")
                           .Range(0, 2147483647)
                           .Under(kGroupKeys[i]);
        t[4 + 3 * i] = OwnReal(kVolumeKeys[i], -5.0)
                           .Texts(27034, "Echo volume (dB)")
                           .Range(-100, 100)
                           .Under(kGroupKeys[i]);
    }
    return t;
}();
// Bound to row 1 by position; moving the number within the table means changing this index and
// kept[1] in FillPropertyGrid.
constexpr const ParamDeclaration& kNumber = kEcho[1];
// The row helpers return references into kEcho rather than copies, because FillPropertyGrid finds
// a row's index by subtracting kEcho.data() from its address. GroupRow(4) is row 2 + 12 = 14, and
// the subtraction gives 14 back.
const ParamDeclaration& GroupRow(int i) {
    return kEcho.at(2 + 3 * std::size_t(i));
}
const ParamDeclaration& OffsetRow(int i) {
    return kEcho.at(3 + 3 * std::size_t(i));
}
const ParamDeclaration& VolumeRow(int i) {
    return kEcho.at(4 + 3 * std::size_t(i));
}

// A time code counts frames, so the format needs a positive frame rate. Without a project, or with
// a rate of zero or below, 30 frames per second is used.
qc::TimeCodeFormat EchoTimeFormat(const CBaseObject& o) {
    const IProject* project = o.GetProject();
    const double rate = project ? project->GetFrameRate() : 0.0;
    return qc::MakeTimeCodeFormatForRate(rate > 0 ? rate : 30.0);
}

} // namespace

// ---- Echo.

const ObjectClass CEchoEffect::kClass{.id = 2004,
                                      .name = "CEchoEffect",
                                      .kind = {.flags = 0x40012,
                                               .command = 35499,
                                               .nameString = 27039,
                                               .name = "Echo",
                                               .icon = 6,
                                               .color1 = 0xDEC9F6,
                                               .order = 153},
                                      .placement = EffectPlacement::Whole};

CEchoEffect::CEchoEffect() : m_Settings(kEcho) {
    InitClass(kClass);
}

void CEchoEffect::Copy(const CDiagramEntity* source, int flags) {
    CBaseAudioEffect::Copy(source, flags);
    // The cast gives null for a source of another class, and then no echo settings are copied. The
    // row handles in m_Rows are not taken over in either case, as they belong to the grid of the
    // effect that filled them.
    if (const auto* echo = dynamic_cast<const CEchoEffect*>(source))
        m_Settings.CopyValues(echo->m_Settings);
}

int CEchoEffect::GetReflectionsNumber() const {
    return int(m_Settings.Get(kNumber));
}
double CEchoEffect::GetOffset(int i) const {
    return m_Settings.Get(OffsetRow(i));
}
double CEchoEffect::GetVolume(int i) const {
    return m_Settings.Get(VolumeRow(i));
}
void CEchoEffect::SetOffset(int i, double ms) {
    m_Settings.Set(OffsetRow(i), ms);
}
void CEchoEffect::SetVolume(int i, double dB) {
    m_Settings.Set(VolumeRow(i), dB);
}

void CEchoEffect::SetReflectionsNumber(int n) {
    // Read before Set replaces it: the old number tells both whether the count grew and which
    // reflection was the last one.
    const int old = GetReflectionsNumber();
    const int now = BoundReflections(n);
    m_Settings.Set(kNumber, now);
    // Going from 2 to 5 with the second reflection at 400 ms gives index 4 an offset of 400 + 200
    // = 600 ms. Shrinking writes no offset, so the reflections that drop out keep theirs in the
    // settings.
    if (now > old)
        SetOffset(now - 1, GetOffset(old - 1) + kEchoStepMs);
}

bool CEchoEffect::Load(CStorageReader& storage, CLoadContext* context) {
    return LoadWithOwnSettings(storage, context, m_Settings);
}

bool CEchoEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    return SaveWithOwnSettings(writer, context, m_Settings);
}

void CEchoEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // A fresh fill drops the old handles first, so that the early return below leaves m_Rows empty
    // instead of holding items of an earlier grid. A refresh keeps them, since it does not build
    // these rows again.
    if (!context.refresh)
        m_Rows = GridRows{};
    CBaseAudioEffect::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    if (context.refresh || !context.grid || !factory || !GetParent())
        return;
    std::vector<GridItemRef> kept;
    // The lines below read kept by table index, so they count on one entry for each table row, in
    // table order.
    m_Settings.FillGrid(*context.grid, *factory, kept, EchoTimeFormat(*this));
    m_Rows.category = kept[0];
    m_Rows.number = kept[1];
    const int n = GetReflectionsNumber();
    // Handles are kept for all ten groups, hidden ones included, so a later change of the number
    // just has to switch visibility. With n = 3, groups 0 to 2 are shown and 3 to 9 hidden.
    for (int i = 0; i < kMaxReflections; ++i) {
        const auto k = std::size_t(i);
        m_Rows.groups[k] = kept[std::size_t(&GroupRow(i) - kEcho.data())];
        m_Rows.offsets[k] = kept[std::size_t(&OffsetRow(i) - kEcho.data())];
        m_Rows.volumes[k] = kept[std::size_t(&VolumeRow(i) - kEcho.data())];
        SetGridItemHidden(m_Rows.groups[k].Get(), i >= n);
    }
}

int CEchoEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    // FillPropertyGrid makes no echo rows without a parent, so there is nothing to read here; the
    // waveform refresh is skipped as well.
    if (!GetParent())
        return result;
    PropertyChangeNotice* notice = &change.notice;
    IGridItem* item = change.Item();
    const qc::TimeCodeFormat format = EchoTimeFormat(*this);
    // The number is handled ahead of the loop, because the loop needs the new count to decide
    // which rows are shown and read.
    if (m_Rows.number && item == m_Rows.number.Get()) {
        int value = GetReflectionsNumber();
        if (ReadChangedEnumItem(m_Rows.number.Get(), value, notice)) {
            const int old = GetReflectionsNumber();
            SetReflectionsNumber(value);
            // Read back rather than taken from value, since SetReflectionsNumber bounds what was
            // entered.
            const int now = GetReflectionsNumber();
            // The new last row still shows its former text. The loop below parses the text of each
            // shown row, so without this rewrite it would store the former time over the offset
            // just computed.
            if (now > old)
                if (IGridItem* last = m_Rows.offsets[std::size_t(now - 1)].Get())
                    last->SetValue(qc::FormatTimeCodeMs(format, GetOffset(now - 1), false));
        }
    }
    const int n = GetReflectionsNumber();
    for (int i = 0; i < kMaxReflections; ++i) {
        const auto k = std::size_t(i);
        SetGridItemHidden(m_Rows.groups[k].Get(), i >= n);
        // Rows beyond the number are hidden but not read, so their stored offsets and volumes stay
        // as they were.
        if (i >= n)
            continue;
        if (IGridItem* offset = m_Rows.offsets[k].Get()) {
            // The stored offset is what its time-code text says (bounded to the spin's range).
            double ms = qc::ParseTimeString(format, offset->GetValue(), true);
            // The finite test comes first because std::clamp passes NaN through. A non-finite time
            // becomes 0, and so does a negative one such as -50 ms.
            ms = std::isfinite(ms) ? std::clamp(ms, 0.0, 2147483647.0) : 0.0;
            // This runs for each shown row, whichever item was edited; the comparison keeps rows
            // whose time is unchanged from being stored and rewritten. When the time differs, the
            // text is formatted again from the bounded value.
            if (ms != GetOffset(i)) {
                SetOffset(i, ms);
                offset->SetValue(qc::FormatTimeCodeMs(format, ms, false));
            }
        }
        // Unlike the offsets, a volume is read just when its own item was edited. A non-finite
        // entry is dropped and the old volume stays, while 150 is stored as 100.
        if (m_Rows.volumes[k] && item == m_Rows.volumes[k].Get()) {
            double dB = GetVolume(i);
            if (ReadChangedDoubleItem(m_Rows.volumes[k].Get(), dB, notice) && std::isfinite(dB))
                SetVolume(i, std::clamp(dB, -100.0, 100.0));
        }
    }
    RefreshParentWaveforms();
    return result;
}

media::Ref<media::Object> CEchoEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_EchoProcessor, false,
                      [this](media::IPropertyBag& bag) {
                          // Bounded again so that the loop stays within the ten table rows.
                          const int n = BoundReflections(GetReflectionsNumber());
                          bag.PutInt(media::keys::ReflectionsNumber, 0, n);
                          for (int i = 0; i < n; ++i) {
                              // The index is appended to the key, giving each reflection its own
                              // pair of entries: with n = 2 the suffixes are 0 and 1. Reflections
                              // beyond n are left out of the bag although the settings still hold
                              // them.
                              const std::string index = std::to_string(i);
                              bag.PutDouble(media::keys::AudioOffset + index, 0, GetOffset(i));
                              bag.PutDouble(media::keys::dBVolumeLevel + index, 0, GetVolume(i));
                          }
                      });
}

// ---- Gate.

namespace {

// The gate's values at a time: the eight stored levels and times, the detection and the link.
struct GateValues {
    // Element i belongs to table row i + 1 and to kGateNames[i]. The values are still in stored
    // units here; the divider is applied when they are written to the bag.
    std::array<double, 8> stored{};
    int detection = 1, link = 0;
};

// One of the gate's values, evaluated into its element of the values.
template <std::size_t I>
constexpr ParamDeclaration GateValue(const char* key, int textId, const char* caption,
                                     std::int32_t value, std::int32_t lo, std::int32_t hi,
                                     int divider) {
    // The element index is a template argument because it becomes part of the member binding,
    // which is fixed at compile time. EvaluateDeclared can then fill the whole struct from the
    // table.
    return AudioValue(key, textId, caption, value, lo, hi, divider).Into<&GateValues::stored, I>();
}

constexpr ParamChoice kDetections[] = {ChoiceId(28551, 0), ChoiceId(28552, 1)};
constexpr ParamChoice kLinks[] = {ChoiceId(28556, 0), ChoiceId(28557, 1)};
// clang-format off
constexpr ParamDeclaration kGate[] = {
    Category("AMedianSettings").Texts(28540, "Audio gate effect settings"),
    GateValue<0>("InputLevel", 28541, "Input level", 1000000, 15625, 64000000, 1000000),
    GateValue<1>("Range", 28542, "Max gain reduction", 6125, 0, 100000, 100000),
    GateValue<2>("Threshold", 28543, "Threshold", 125, 0, 1000, 1000),
    GateValue<3>("Ratio", 28544, "Ratio", 2000, 1000, 9000000, 1000),
    GateValue<4>("Attack", 28545, "Attack", 20000, 10, 9000000, 1000),
    GateValue<5>("Release", 28546, "Release", 250000, 10, 9000000, 1000),
    GateValue<6>("Makeup", 28547, "Makeup gain", 1000, 1000, 64000, 1000),
    GateValue<7>("Knee", 28548, "Knee", 2828427, 1000000, 8000000, 1000000),
    Choice("Detection", 1).Texts(28550, "Detection mode").Choices(kDetections)
        .Into<&GateValues::detection>(),
    Choice("Link", 0).Texts(28555, "Link type").Choices(kLinks).Into<&GateValues::link>(),
};
// clang-format on

// The gate's processor names, each the stored value over its divider (the rows' order).
const char* const kGateNames[] = {"level_in", "range",   "threshold", "ratio",
                                  "attack",   "release", "makeup",    "knee"};
// Catches a name added without a stored value, or the reverse. It compares counts only, so the
// order of the names still has to be kept in step with rows 1 to 8 by hand.
static_assert(std::size(kGateNames) == std::tuple_size_v<decltype(GateValues::stored)>);

} // namespace

const ObjectClass CAGateEffect::kClass{.id = 2027,
                                       .name = "CAGateEffect",
                                       .kind = {.flags = 0x40012,
                                                .command = 35476,
                                                .nameString = 28559,
                                                .name = "AudioGate",
                                                .icon = 6,
                                                .color1 = 0xDEC9F6,
                                                .order = 155},
                                       .placement = EffectPlacement::Whole};

CAGateEffect::CAGateEffect() {
    InitClass(kClass);
    DeclareParameters(kGate);
}

int CAGateEffect::OnPropertyChanged(PropertyChange& change) {
    // The base handles the edit first, so that the waveforms are refreshed after it and not
    // before.
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    RefreshParentWaveforms();
    return result;
}

media::Ref<media::Object> CAGateEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(upstream, force, media::CLSID_EqualizerProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          const auto v = EvaluateDeclared<GateValues>(kGate, 0);
                          // The equalizer effect uses the same processor class and writes 1 under
                          // this key; the 2 marks the gate.
                          bag.PutInt(media::keys::FilterType, 0, 2);
                          // Row 0 is the category and has no value, hence i + 1. A stored
                          // threshold of 125 over its divider 1000 is written as 0.125, and a
                          // release of 250000 as 250.
                          for (std::size_t i = 0; i < std::size(kGateNames); ++i)
                              bag.PutDouble(kGateNames[i], 0, v.stored[i] / kGate[i + 1].divider);
                          bag.PutInt(media::keys::detection, 0, v.detection);
                          bag.PutInt(media::keys::link, 0, v.link);
                      });
}

// ---- Median.

namespace {

// Powers of two from 2^4 to 2^17. Each choice's value is the block size itself, so ApplyToAudio
// can pass it straight to the processor and to FrequencyToBin.
constexpr ParamChoice kBlockSizes[] = {
    ChoiceText("16", 16),       ChoiceText("32", 32),        ChoiceText("64", 64),
    ChoiceText("128", 128),     ChoiceText("256", 256),      ChoiceText("512", 512),
    ChoiceText("1024", 1024),   ChoiceText("2048", 2048),    ChoiceText("4096", 4096),
    ChoiceText("8192", 8192),   ChoiceText("16384", 16384),  ChoiceText("32768", 32768),
    ChoiceText("65536", 65536), ChoiceText("131072", 131072)};
// The window and overlap lists take their captions from the language when the effect is made
// (with the built-in ones where it has none): they are filled after the declaration.
// clang-format off
constexpr ParamDeclaration kMedian[] = {
    Category("AMedianSettings").Texts(28500, "Audio median effect settings"),
    AudioValue("MaskSize", 28501, "Mask size", 2, 1, 20),
    Choice("FFTBlockSize", 2048).Texts(28530, "FFT block size").Choices(kBlockSizes),
    Choice("WindowType", 1).Texts(28502, "Window type"),
    Choice("OverlapMode", 1).Texts(28525, "Overlap mode"),
    AudioValue("OverlapCoef", 28529, "Overlap coefficient", 5000, 0, 10000, 10000),
    AudioValue("StartBin", 28531, "Start frequency", 0, 0, 132300),
    AudioValue("EndBin", 28532, "End frequency", 96000, 0, 96000),
};
// clang-format on
constexpr const ParamDeclaration& kMaskSize = kMedian[1];
// These references go by position in kMedian, so inserting a row means renumbering the ones after
// it.
constexpr const ParamDeclaration& kBlockSize = kMedian[2];
constexpr const ParamDeclaration& kWindowType = kMedian[3];
constexpr const ParamDeclaration& kOverlapMode = kMedian[4];
constexpr const ParamDeclaration& kOverlapCoef = kMedian[5];
// Despite the keys, this row and the next hold frequencies in Hz; they turn into bins only in
// ApplyToAudio.
constexpr const ParamDeclaration& kStartBin = kMedian[6];
constexpr const ParamDeclaration& kEndBin = kMedian[7];

// The number is the value sent to the processor and also the distance from text id 28503, so 15
// (Tukey) takes its caption from 28518. The values skip 5, so an entry's position is not its
// value.
constexpr std::pair<int, const char*> kWindows[] = {
    {0, "Rectangular"},      {1, "Hanning"}, {2, "Hamming"},  {3, "Blackman"},
    {4, "Bartlett"},         {6, "Welch"},   {7, "Flat top"}, {8, "Blackman-Harris"},
    {9, "Blackman-Nuttall"}, {10, "Sine"},   {11, "Nuttall"}, {12, "Bartlett-Hann"},
    {13, "Lanczos"},         {14, "Gauss"},  {15, "Tukey"},   {16, "Dolph"},
    {17, "Cauchy"},          {18, "Parzen"}};
// Here the number is the text id, and the mode's value is its position: 0, 1 or 2. Reordering the
// entries would change what a stored mode means and break the test for 2 in IsOverlapCoefReadOnly.
constexpr std::pair<int, const char*> kOverlapModes[] = {
    {28526, "Don't use overlap"}, {28527, "Default overlap size"}, {28528, "Custom overlap size"}};
constexpr int kHzTextId = 20037;

} // namespace

const ObjectClass CAMedianEffect::kClass{.id = 2026,
                                         .name = "CAMedianEffect",
                                         .kind = {.flags = 0x40012,
                                                  .command = 35477,
                                                  .nameString = 28539,
                                                  .name = "AudioMedian",
                                                  .icon = 6,
                                                  .color1 = 0xDEC9F6,
                                                  .order = 154},
                                         .placement = EffectPlacement::Whole};

CAMedianEffect::CAMedianEffect() {
    InitClass(kClass);
    // Has to precede the lines below, which look up the declared parameters to add list items and
    // units to them.
    DeclareParameters(kMedian);
    auto& language = qc::base::CLanguageManager::Instance();
    if (auto* window = dynamic_cast<CParameterEnum*>(Declared(kWindowType)))
        for (const auto& [value, caption] : kWindows)
            window->AddItem(language.GetStringById(std::uint32_t(28503 + value), caption), value);
    if (auto* mode = dynamic_cast<CParameterEnum*>(Declared(kOverlapMode)))
        for (int i = 0; i < int(std::size(kOverlapModes)); ++i)
            mode->AddItem(language.GetStringById(std::uint32_t(kOverlapModes[i].first),
                                                 kOverlapModes[i].second),
                          i);
    for (const ParamDeclaration* row : {&kStartBin, &kEndBin})
        if (CBaseParameter* p = Declared(*row))
            p->SetUnit(language.GetStringById(kHzTextId, "Hz").c_str());
}

bool CAMedianEffect::IsOverlapCoefReadOnly() const {
    return FirstKeyAt(kOverlapMode) != 2;
}

void CAMedianEffect::NarrowFrequencyRange() {
    // Half the sample rate is the highest frequency the audio can carry: 44100 gives 22050.
    const int nyquist = ProjectSampleRate() / 2;
    if (nyquist <= 0)
        return;
    for (const ParamDeclaration* row : {&kStartBin, &kEndBin}) {
        auto* p = dynamic_cast<CParameterComplexLong*>(Declared(*row));
        if (!p)
            continue;
        // Replaces the wider range from the table. At 48000 Hz the end frequency's default of
        // 96000 is above 24000 and is lowered to it below, while the start frequency's default of
        // 0 stays.
        p->SetRange(0, nyquist);
        // Starting from 0 means that a read which delivers no key counts as within the range and
        // changes nothing.
        std::int32_t first = 0;
        p->GetKeyValue(0, &first);
        if (first > nyquist) {
            // This changes the stored value and not just its display, so a later project rate with
            // a wider band does not bring the former frequency back. The item's text is then set
            // to match.
            SetConstantValue(p, nyquist);
            p->SetParamItemValueText(p->FormatLongValue(nyquist));
        }
    }
}

int CAMedianEffect::FrequencyToBin(double hz, int n, int sampleRate) {
    const int nyquist = sampleRate / 2;
    if (nyquist <= 0) {
        QC_LOG_ERROR("Median filter: no sample rate, frequency bins are 0");
        return 0;
    }
    // Scales 0..nyquist to 0..(n + 2) / 2. With n = 2048 at 48000 Hz, 1000 Hz gives 1000 * 2050 *
    // 0.5 / 24000 = 42.7, rounded to 43, and 24000 Hz gives 1025.
    const double bin = std::round(hz * (double(n) + 2.0) * 0.5 / double(nyquist));
    // Converting a double outside int's range is undefined behaviour in C++, so the value is
    // clamped before the cast; NaN and infinity give 0.
    return std::isfinite(bin) ? int(std::clamp(bin, -2147483648.0, 2147483647.0)) : 0;
}

void CAMedianEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseAudioEffect::FillPropertyGrid(context);
    // Follows the base fill, so that the range, value text and read-only state are applied to the
    // rows it made.
    NarrowFrequencyRange();
    SetParameterItemReadOnly(Declared(kOverlapCoef), IsOverlapCoefReadOnly());
}

int CAMedianEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    // The read-only state depends on the overlap mode alone, so it is updated just when that
    // parameter reports a change.
    if (const CBaseParameter* mode = Declared(kOverlapMode); mode && mode->IsChanged())
        SetParameterItemReadOnly(Declared(kOverlapCoef), IsOverlapCoefReadOnly());
    RefreshParentWaveforms();
    return result;
}

media::Ref<media::Object> CAMedianEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(
        upstream, force, media::CLSID_MedianProcessor, true, [this](media::IPropertyBag& bag) {
            const int n = FirstKeyAt(kBlockSize);
            const int rate = ProjectSampleRate();
            bag.PutInt(media::keys::MaskSize, 0, WholeAt(kMaskSize));
            bag.PutInt(media::keys::FFTBlockSize, 0, n);
            bag.PutInt(media::keys::WindowType, 0, FirstKeyAt(kWindowType));
            bag.PutInt(media::keys::OverlapMode, 0, FirstKeyAt(kOverlapMode));
            // Stored in ten-thousandths, the same divider as in the table: the default 5000 is
            // written as 0.5.
            bag.PutDouble(media::keys::OverlapSize, 0, ValueAt(kOverlapCoef) / 10000.0);
            const int start = WholeAt(kStartBin), end = WholeAt(kEndBin);
            // Without a sample rate the start is set to 0 here and FrequencyToBin is called for
            // the end only, so its error is logged once per pass instead of twice.
            bag.PutInt(media::keys::StartBin, 0, rate / 2 > 0 ? FrequencyToBin(start, n, rate) : 0);
            bag.PutInt(media::keys::EndBin, 0, FrequencyToBin(end, n, rate));
        });
}
