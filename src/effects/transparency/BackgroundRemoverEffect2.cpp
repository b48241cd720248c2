/*
 * Makes the background of a picture transparent, either with a YUV key against one colour, several
 * colours or the colours of a shrunk mask picture, or with an HSL key whose mask passes through up
 * to six filter stages. A frame enters through DrawAdjustments or PrepareSourceImage and reaches
 * RemoveBackground, which picks the key, tries the GPU and otherwise does the work on the CPU. The
 * result is left in the effect's own buffered image. Settings come from two declared parameter
 * tables plus a list of extra key colours, which must be rebuilt after each change to the
 * parameter list. Mask colour tables are built on demand and shared as locked snapshots, so an
 * edit can drop them while a frame still uses its copy.
 */
#include "effects/transparency/BackgroundRemoverEffect2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include "base/messages/Message.h"
#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/ShaderPass.h"
#include "effects/transparency/MaskResource.h"
#include "gl/device/OpenGL.h"
#include "gl/effects/HslRemovePasses.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/EffectHelpers.h"
#include "model/params/Evaluation.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParamDeclaration.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"
#include "pixel/chroma/ChromaKey.h"
#include "pixel/chroma/HslChromaKey.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/resize/ImageResize.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppFilter.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

constexpr const char* kSettings = "BackgroundRemoverSettings";

// Builds the key of extra colour n, so 3 gives "Color3Settings". IsColorKey recognises the same
// pattern.
std::string ColorKey(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "Color%iSettings", n);
    return text;
}

// "Color" and "Settings" take 13 characters, so the length test demands at least one character
// between them. "BackgroundColor" fails the prefix test, which keeps the main key colour out of
// the extra colours' renumbering and removal.
bool IsColorKey(const std::string& key) {
    return key.size() > 13 && key.compare(0, 5, "Color") == 0 &&
           key.compare(key.size() - 8, 8, "Settings") == 0;
}

using namespace qc::params;

using R = CBackgroundRemoverEffect2::Values;

constexpr ParamChoice kModes[] = {
    ChoiceKey("ChromaKey.mode1", CBackgroundRemoverEffect2::kByColors),
    ChoiceKey("ChromaKey.mode0", CBackgroundRemoverEffect2::kByHsl),
    ChoiceId(26693, CBackgroundRemoverEffect2::kByMask)};
constexpr ParamChoice kOutputs[] = {ChoiceKey("ChromaKey.outputmode0", 0),
                                    ChoiceKey("ChromaKey.outputmode1", 1)};
constexpr ParamChoice kResizeModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4),
                                        ChoiceId(26075, 8), ChoiceId(26076, 16)};
// A value from 0 to 3 is also the index of the stage's level and of its filter kind, so the
// numbering must match kStageKeys, StoreLevel and kKinds. The value -1 turns the stage off.
constexpr ParamChoice kFilters[] = {
    ChoiceKey("ChromaKey.filter0", -1), ChoiceKey("ChromaKey.filter1", 0),
    ChoiceKey("ChromaKey.filter2", 1), ChoiceKey("ChromaKey.filter3", 2),
    ChoiceKey("ChromaKey.filter4", 3)};
// The stored value is the window size itself. All sizes are odd, so half of one, rounded down, is
// the reach on each side of the pixel: 7 gives 3.
constexpr ParamChoice kKernelSizes[] = {
    ChoiceId(27950, 1),  ChoiceId(27951, 3),  ChoiceId(27952, 5), ChoiceId(27953, 7),
    ChoiceId(27954, 15), ChoiceId(27955, 31), ChoiceId(27956, 63)};

// A key-framed level in its range, shown with a spin and a slider.
constexpr ParamDeclaration Level(const char* key, std::int32_t value, std::int32_t lo,
                                 std::int32_t hi) {
    return Keyed(key, value).Range(lo, hi).Edit(7);
}

// The rows before the extra colours' list ("ColorsVar", which the object base does not build).
// clang-format off
constexpr ParamDeclaration kHead[] = {
    Switch("ApplyEffectToSource", false).TextKey("Common.ApplyEffectToSource", "Apply to source")
        .Under("AdjustmentsSettings"),
    Category(kSettings).Texts(26690, "Background remover settings"),
    ProcessingMode(kProcessingCPU),
    Choice("Mode", CBackgroundRemoverEffect2::kByColors).Texts(26691, "Mode").Choices(kModes)
        .Into<&R::mode>(),
    Choice("OutputMode", 0).TextKey("ChromaKey.OutputMode", "Output").Choices(kOutputs)
        .Into<&R::output>(),
    Choice("Image", -1).Texts(26695, "Chromakey mask"),
    Keyed("MaskResizeFactor", 40).Range(1, 2048).Edit(5).Texts(26698, "Mask resize factor")
        .Flags(4),
    Choice("ResizeMode", 2).Texts(26071, "Resize mode").Choices(kResizeModes),
    KeyedColour("BackgroundColor", 0x00FF00u).Texts(26699, "Chromakey color").Into<&R::key>(),
};
// clang-format on
constexpr const ParamDeclaration& kApplyToSource = RowOf(kHead, "ApplyEffectToSource");
// These references are resolved at compile time, so the methods below name a row instead of
// repeating its key string.
constexpr const ParamDeclaration& kMode = RowOf(kHead, "Mode");
constexpr const ParamDeclaration& kOutput = RowOf(kHead, "OutputMode");
constexpr const ParamDeclaration& kImage = RowOf(kHead, "Image");
constexpr const ParamDeclaration& kMaskFactor = RowOf(kHead, "MaskResizeFactor");
constexpr const ParamDeclaration& kResizeMode = RowOf(kHead, "ResizeMode");
constexpr const ParamDeclaration& kKeyColour = RowOf(kHead, "BackgroundColor");

constexpr int kStageRows = 6; // the type, four levels, the order
// The column order carries meaning: column t + 1 holds the level of filter type t, and StageRow,
// StageRows and StagesAt rely on it. Each key ends in a single stage digit, which StageParameter
// strips and IsRowShown reads back.
constexpr const char* kStageKeys[CBackgroundRemoverEffect2::kStages][kStageRows] = {
    {"StageFilterType0", "MaximizeLevel0", "MinimizeLevel0", "MedianLevel0", "BlurLevel0",
     "StageOrder0"},
    {"StageFilterType1", "MaximizeLevel1", "MinimizeLevel1", "MedianLevel1", "BlurLevel1",
     "StageOrder1"},
    {"StageFilterType2", "MaximizeLevel2", "MinimizeLevel2", "MedianLevel2", "BlurLevel2",
     "StageOrder2"},
    {"StageFilterType3", "MaximizeLevel3", "MinimizeLevel3", "MedianLevel3", "BlurLevel3",
     "StageOrder3"},
    {"StageFilterType4", "MaximizeLevel4", "MinimizeLevel4", "MedianLevel4", "BlurLevel4",
     "StageOrder4"},
    {"StageFilterType5", "MaximizeLevel5", "MinimizeLevel5", "MedianLevel5", "BlurLevel5",
     "StageOrder5"}};
// Writes one evaluated level into the two-dimensional array of Values. The stage and filter are
// template arguments, so each row can be bound to a plain function pointer.
template <std::size_t I, std::size_t K> void StoreLevel(void* values, const ParamValue& v) {
    static_cast<R*>(values)->stageLevel[I][K] = v.number;
}
// The rows of a stage: its filter type, the level of each filter under it, and its order.
template <std::size_t I> constexpr std::array<ParamDeclaration, kStageRows> StageRows() {
    const char* const* k = kStageKeys[I];
    const char* type = k[0];
    // Stages 0 and 1 start switched off with -1. Stages 2 to 5 start with filters 0 to 3, so stage
    // 4 defaults to type 2, the median, at level 2.
    return {Choice(type, I >= 2 ? std::int32_t(I) - 2 : -1)
                .TextKey("ChromaKey.PostFilter", "Post filtering")
                .Choices(kFilters)
                .Expanded()
                .Into<&R::stageType, I>(),
            Level(k[1], 4, 0, 255)
                .Caption("Maximize level")
                .Under(type)
                .BindStore<double>(&StoreLevel<I, 0>, ValuesTag<R>()),
            Level(k[2], 8, 0, 255)
                .Caption("Minimize level")
                .Under(type)
                .BindStore<double>(&StoreLevel<I, 1>, ValuesTag<R>()),
            Level(k[3], 2, 0, 255)
                .Caption("Median level")
                .Under(type)
                .BindStore<double>(&StoreLevel<I, 2>, ValuesTag<R>()),
            Level(k[4], 4, 0, 255)
                .Caption("Blur level")
                .Under(type)
                .BindStore<double>(&StoreLevel<I, 3>, ValuesTag<R>()),
            Keyed(k[5], std::int32_t(I))
                .Range(0, 5)
                .Edit(5)
                .Texts(28843, "Stage order")
                .Flags(4)
                .Under(type)
                .Into<&R::stageOrder, I>()};
}

// The rows after the extra colours' list: the buttons, the HSL key with its stages, and the
// YUV key.
constexpr auto MakeTail() {
    // Rows are declared in three groups and joined below, because the stage rows come from a
    // template and cannot be written inside one braced list.
    constexpr ParamDeclaration before[] = {
        Button("AddColor", 1).Texts(27960, "Add color"),
        Button("RemoveAllColors", 1).Texts(27962, "Remove all colors"),
        Button("ResetHSLToDefaults", 1).Texts(20319, "Reset to defaults"),
        Level("HueDelta", 10, 0, 127)
            .TextKey("ChromaKey.HueDelta", "Hue delta")
            .Into<&R::hueDelta>(),
        Level("HueDeltaMax", 0, 0, 127)
            .TextKey("ChromaKey.MaxHueDelta", "Max hue delta")
            .Into<&R::hueDeltaMax>(),
        Level("LightnessDelta", 50, 0, 255)
            .TextKey("ChromaKey.LightnessDelta", "Lightness delta")
            .Into<&R::lightnessDelta>(),
        Level("LightnessDeltaMax", 0, 0, 255)
            .TextKey("ChromaKey.MaxLightnessDelta", "Max lightness delta")
            .Into<&R::lightnessDeltaMax>(),
        Level("SaturationDelta", 100, 0, 255)
            .TextKey("ChromaKey.SaturationDelta", "Saturation delta")
            .Into<&R::saturationDelta>(),
        Level("SaturationDeltaMax", 0, 0, 255)
            .TextKey("ChromaKey.MaxSaturationDelta", "Max saturation delta")
            .Into<&R::saturationDeltaMax>(),
        Level("ReduceContrast", 0, 0, 100)
            .TextKey("ChromaKey.ReduceContrast", "Reduce contrast")
            .Into<&R::reduceContrast>(),
    };
    constexpr std::array<ParamDeclaration, kStageRows> stages[] = {StageRows<0>(), StageRows<1>(),
                                                                   StageRows<2>(), StageRows<3>(),
                                                                   StageRows<4>(), StageRows<5>()};
    constexpr ParamDeclaration after[] = {
        Level("MinBrightnessThreshold", 50, 0, 255)
            .Texts(26701, "Min brightness threshold")
            .Into<&R::minY>(),
        Level("MinChromaticityUThreshold", 20, 0, 255)
            .Texts(26702, "Min chromaticityU threshold")
            .Into<&R::minU>(),
        Level("MinChromaticityVThreshold", 20, 0, 255)
            .Texts(26703, "Min chromaticityV threshold")
            .Into<&R::minV>(),
        Switch("AddaptiveAlfa", false).Texts(26704, "Adaptive alfa").Into<&R::adaptive>(),
        Level("MaxBrightnessThreshold", 255, 0, 255)
            .Texts(26705, "Max brightness threshold")
            .Into<&R::maxY>(),
        Level("MaxChromaticityUThreshold", 255, 0, 255)
            .Texts(26706, "Max chromaticityU threshold")
            .Into<&R::maxU>(),
        Level("MaxChromaticityVThreshold", 255, 0, 255)
            .Texts(26707, "Max chromaticityV threshold")
            .Into<&R::maxV>(),
        Level("SimilarityValue", 10, 10, 1000)
            .Texts(26710, "Similarity value")
            .Divider(1000)
            .Into<&R::similarity>(),
        Level("BlendValue", 0, 0, 1000).Texts(26711, "Blend value").Divider(1000).Into<&R::blend>(),
        Choice("KernelSize", 1)
            .Texts(26712, "Kernel size")
            .Choices(kKernelSizes)
            .Into<&R::kernel>(),
    };
    // The size is computed from the groups, 10 + 6 * 6 + 10 = 56 rows, so a row added to any group
    // needs no change here.
    std::array<ParamDeclaration,
               std::size(before) + std::size(stages) * kStageRows + std::size(after)>
        rows{};
    std::size_t n = 0;
    for (const ParamDeclaration& row : before)
        rows[n++] = row;
    for (const auto& stage : stages)
        for (const ParamDeclaration& row : stage)
            rows[n++] = row;
    for (const ParamDeclaration& row : after)
        rows[n++] = row;
    return rows;
}
// The table has static storage because the constexpr references and pointers to its rows below
// must refer to an object that exists at compile time.
constexpr auto kTail = MakeTail();
constexpr const ParamDeclaration& kAddColor = RowOf(kTail, "AddColor");
constexpr const ParamDeclaration& kRemoveAll = RowOf(kTail, "RemoveAllColors");
constexpr const ParamDeclaration& kResetHsl = RowOf(kTail, "ResetHSLToDefaults");
constexpr const ParamDeclaration& kAdaptive = RowOf(kTail, "AddaptiveAlfa");
// The HSL deltas and the contrast reduction.
constexpr const ParamDeclaration* kHslRows[] = {
    &RowOf(kTail, "HueDelta"),        &RowOf(kTail, "HueDeltaMax"),
    &RowOf(kTail, "LightnessDelta"),  &RowOf(kTail, "LightnessDeltaMax"),
    &RowOf(kTail, "SaturationDelta"), &RowOf(kTail, "SaturationDeltaMax"),
    &RowOf(kTail, "ReduceContrast")};
// Each stage's rows, found by their keys (a key no row has does not compile).
constexpr auto kStageRowsOf = [] {
    std::array<std::array<const ParamDeclaration*, kStageRows>, CBackgroundRemoverEffect2::kStages>
        rows{};
    for (std::size_t s = 0; s < rows.size(); ++s)
        for (std::size_t r = 0; r < std::size_t(kStageRows); ++r) {
            // The match is by key text, so the rows of kTail may be reordered without touching the
            // stage lookup.
            for (const ParamDeclaration& row : kTail)
                if (row.key == std::string_view(kStageKeys[s][r]))
                    rows[s][r] = &row;
            if (!rows[s][r])
                throw "no such row";
        }
    return rows;
}();
// The row of a stage: 0 its type, 1..4 a filter's level, 5 its order.
constexpr const ParamDeclaration& StageRow(int stage, int row) {
    return *kStageRowsOf[std::size_t(stage)][std::size_t(row)];
}

// Reads the value of key 0, for settings that are not evaluated per frame. A null parameter gives
// 0.
std::int32_t FirstKey(const CBaseParameter* p) {
    std::int32_t v = 0;
    if (p)
        p->GetKeyValue(0, &v);
    return v;
}

// A key-framed value as the keys use it: finite, else 0.
double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Exchanges the lowest and third bytes and drops the top one: 0x112233 becomes 0x332211. Key
// colours are stored with red in the low byte, while the CPU kernel reads blue first.
std::uint32_t SwapRedBlue(std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

const ObjectClass CBackgroundRemoverEffect2::kClass{.id = 1405,
                                                    .setFlags = 0x100000 | 0x800000,
                                                    .name = "CBackgroundRemoverEffect2",
                                                    .kind = {.flags = 0x80A,
                                                             .command = 35028,
                                                             .nameString = 26719,
                                                             .name = "BackgroundRemover",
                                                             .icon = 2,
                                                             .color1 = 0x9DE5FF,
                                                             .order = 97},
                                                    .placement = EffectPlacement::Whole};

CBackgroundRemoverEffect2::CBackgroundRemoverEffect2() {
    InitClass(kClass);
    (void)DeclareEffect(kHead);
    m_ApplyToSource = Declared(kApplyToSource);
    // The extra colours' variable goes in between the two tables, so the list order is head rows,
    // "ColorsVar", tail rows. AddKeyColor inserts just before this entry, which puts new colours
    // after "BackgroundColor" and ahead of the "AddColor" button.
    m_ColorsVar = static_cast<CParameterVar*>(
        InsertParameter(int(GetParameters().size()), std::make_unique<CParameterVar>("ColorsVar")));
    (void)DeclareEffect(kTail);
}

// Evaluates both tables at the frame and lets each bound row write its own field of Values. Rows
// without a binding, such as "Image", "MaskResizeFactor" and "ResizeMode", are not included and
// are read through FirstKey. The extra colours are not declared rows either, so SettingsAt adds
// them.
CBackgroundRemoverEffect2::Values CBackgroundRemoverEffect2::ValuesAt(int frame) const {
    Values v;
    for (Declaration table : {Declaration(kHead), Declaration(kTail)})
        EvaluateDeclaredInto(table, frame, &v, ValuesTag<Values>());
    return v;
}

CBackgroundRemoverEffect2::~CBackgroundRemoverEffect2() {
    FreeMaskTables();
    m_Mask = {};
}

// Finds a stage's parameter by its key without the digit: stage 2 with "BlurLevel" gives the
// parameter "BlurLevel2". A stage outside 0..5 or an unknown name gives null.
CBaseParameter* CBackgroundRemoverEffect2::StageParameter(int stage, const char* name) const {
    if (stage < 0 || stage >= kStages)
        return nullptr;
    for (int row = 0; row < kStageRows; ++row) {
        const std::string_view key = StageRow(stage, row).key;
        if (key.substr(0, key.size() - 1) == name)
            return Declared(StageRow(stage, row));
    }
    return nullptr;
}

void CBackgroundRemoverEffect2::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* from = dynamic_cast<const CBackgroundRemoverEffect2*>(source)) {
        // The mask resource is taken over when no flags are given or when bit 8 is set. Going
        // through SetResource also drops this object's old picture and mask tables.
        if (flags == 0 || (flags & 8))
            (void)SetResource(0, from->m_Mask);
    }
    // m_KeyColors holds raw pointers into this object's own parameter list, so it is rebuilt from
    // that list and never copied from the source.
    RebuildColorKeyList();
}

ResourceRef CBackgroundRemoverEffect2::GetResource(int index) const {
    return index == 0 ? m_Mask : CAdjustmentsEffect::GetResource(index);
}

// Index 0 is the mask and other indices go to the base. The rendered picture and the mask tables
// are dropped before the resource is examined, so they go even when it is refused. A resource that
// is not an image clears the mask and returns false, while a null one clears it and returns true.
bool CBackgroundRemoverEffect2::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CAdjustmentsEffect::SetResource(index, resource);
    GetBufferedImage().Release();
    FreeMaskTables();
    if (resource && resource->GetKind() != IResource::kImage) {
        m_Mask = {};
        return false;
    }
    m_Mask = resource;
    return true;
}

// Only the effect's own reference is released. A frame that has already called TakeMaskTables
// keeps its snapshot until it finishes.
void CBackgroundRemoverEffect2::FreeMaskTables() {
    std::lock_guard lock(m_TablesLock);
    m_Tables.reset();
}

// The lock covers just the copying of the pointer. The tables are const once stored, so the caller
// can read them without holding it.
std::shared_ptr<const CBackgroundRemoverEffect2::MaskTables>
CBackgroundRemoverEffect2::TakeMaskTables() const {
    std::lock_guard lock(m_TablesLock);
    return m_Tables;
}

void CBackgroundRemoverEffect2::StoreMaskTables(std::shared_ptr<const MaskTables> tables) {
    std::lock_guard lock(m_TablesLock);
    m_Tables = std::move(tables);
}

// Drops the private settings held in the kernel context as well as the base's cache. This is why a
// changed mode or key colour must end in a call here, or the kernel could go on using what it
// derived from the old colours.
void CBackgroundRemoverEffect2::InvalidateCache(bool withChildren) {
    qc::pixel::DeletePrivateSettings(KernelContext());
    CAdjustmentsEffect::InvalidateCache(withChildren);
}

// Creates the parameter of one extra key colour, green by default. Another variable key, or a name
// that does not end in "Settings", gives null. The length test comes first because the comparison
// starts eight characters before the end of the name.
std::unique_ptr<CBaseParameter> CBackgroundRemoverEffect2::CreateDynamicParameter(
    const std::string& variableKey, const std::string& categoryKey, const std::string& name) {
    if (variableKey != "ColorsVar" || name.size() < 8 ||
        name.compare(name.size() - 8, 8, "Settings") != 0)
        return nullptr;
    CBaseParameter* parent = FindParameter(categoryKey);
    auto p = std::make_unique<CParameterColor>(parent, 0x00FF00u, name.c_str(), "Chromakey color");
    p->SetTextsById(26699);
    p->SetFlags(8);
    return p;
}

// Adds an extra key colour after the existing ones and returns its parameter. The number is one
// above the present count, so with two colours the new key is "Color3Settings". That key satisfies
// CreateDynamicParameter, so the pointer it returns here is not null.
CBaseParameter* CBackgroundRemoverEffect2::AddKeyColor(std::uint32_t colour) {
    const std::string key = ColorKey(int(m_KeyColors.size()) + 1);
    std::unique_ptr<CBaseParameter> p = CreateDynamicParameter("ColorsVar", kSettings, key);
    p->SetKeyValue(0, colour);
    auto& list = GetParameters();
    int at = 0;
    // Finds the position of "ColorsVar". Inserting there keeps the colours in number order, which
    // RebuildColorKeyList depends on because it renumbers by list position.
    for (; at < int(list.size()); ++at)
        if (list[std::size_t(at)].get() == m_ColorsVar)
            break;
    CBaseParameter* added = InsertParameter(at, std::move(p));
    RebuildColorKeyList();
    return added;
}

// Removes the extra colour at a zero-based index, or returns false when there is none. The
// parameter is owned by the list, so the erase destroys it, and the raw pointer must leave
// m_KeyColors too. The rebuild then closes the gap: after removing index 0 of three, the old
// colours 2 and 3 become 1 and 2.
bool CBackgroundRemoverEffect2::RemoveKeyColor(std::size_t index) {
    if (index >= m_KeyColors.size())
        return false;
    CBaseParameter* gone = m_KeyColors[index];
    auto& list = GetParameters();
    list.erase(
        std::remove_if(list.begin(), list.end(), [gone](const auto& p) { return p.get() == gone; }),
        list.end());
    m_KeyColors.erase(m_KeyColors.begin() + std::ptrdiff_t(index));
    RebuildColorKeyList();
    return true;
}

// Works from the parameter list and not from m_KeyColors, so a matching colour that was never
// collected goes as well. The main key colour stays, as its key does not match the pattern.
void CBackgroundRemoverEffect2::RemoveAllKeyColors() {
    auto& list = GetParameters();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& p) {
                                  return p->GetKind() == kParamColor && IsColorKey(p->GetKeyName());
                              }),
               list.end());
    m_KeyColors.clear();
    RebuildColorKeyList();
}

// Brings the three views of the extra colours into line: the keys in the parameter list, the
// "ColorsVar" variable and m_KeyColors. Call it after anything that adds, removes, copies or loads
// parameters.
void CBackgroundRemoverEffect2::RebuildColorKeyList() {
    // Renumber the extra colours 1, 2, ... in list order, keeping their order.
    int n = 0;
    for (const auto& p : GetParameters())
        if (p->GetKind() == kParamColor && IsColorKey(p->GetKeyName()))
            p->SetKeyName(ColorKey(++n).c_str());
    m_KeyColors.clear();
    m_ColorsVar->ClearParameters();
    // Renumbering has left the keys without gaps, so the first number that is not found marks the
    // end and no colour is passed over.
    for (int i = 1;; ++i) {
        CBaseParameter* p = FindParameter(ColorKey(i));
        if (!p)
            break;
        m_ColorsVar->AddParameter(*p);
        m_KeyColors.push_back(p);
    }
    m_ColorsVar->SetMaxValue(std::int32_t(m_KeyColors.size()));
}

bool CBackgroundRemoverEffect2::Save(CStorageWriter& storage, CSaveContext* context) {
    const bool ok = qc::effects::SaveMaskId(storage, m_Mask);
    // The base save is the left operand, so it runs even when writing the mask id failed. The
    // result is true only if both succeeded.
    return CAdjustmentsEffect::Save(storage, context) && ok;
}

// The base load comes first because it brings in the parameters, and the colour list is then
// collected from them. The result is true even if the base load fails or the mask's section cannot
// be opened.
bool CBackgroundRemoverEffect2::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(qc::effects::kBackgroundRemoverSection);
    // The mask id is read only when the section opened and the object sits in a container.
    // Otherwise the mask stays as it was.
    if (!section.IsPropertiesFailed() && GetContainer())
        qc::effects::LoadMaskId(section, context, *this, Declared(kImage));
    RebuildColorKeyList();
    return true;
}

void CBackgroundRemoverEffect2::DrawAdjustments(CBufferedImage& source) {
    if (GetApplyEffectToSource()) {
        // Keyed when the source frame was read.
        GetBufferedImage().Release();
        return;
    }
    // The prepared size is in fixed point with 12 fractional bits, the form RemoveBackground
    // expects, so it is passed on unchanged.
    const PreparedPicture& result = Result();
    RemoveBackground(source, result.Width, result.Height);
}

// Keys the source frame before the effect's own pass, when the effect is applied to the source.
// Without that switch, or with a null image, nothing is touched. DrawAdjustments tests the same
// switch and leaves the work to this method, so a frame is not keyed twice.
void CBackgroundRemoverEffect2::PrepareSourceImage(CBufferedImage* source,
                                                   CBufferedImage* destination) {
    if (!GetApplyEffectToSource() || !source || !destination)
        return;
    // The source is read before the frame's own pass: the strength at the current frame.
    int frame = 0;
    (void)GetLocalCursorTime(&frame);
    const double level = GetLongParamValueAt(StrengthParameter(), frame, GetDuration());
    // The strength is a percentage clamped to 0..100 and scaled to 0..1, so 40 gives 0.4. A level
    // that is not finite counts as full strength.
    qc::pixel::SetKernelOpacity(KernelContext(),
                                std::isfinite(level) ? std::clamp(level, 0.0, 100.0) / 100.0 : 1.0);
    // RemoveBackground takes sizes in 1/4096 pixel, so a width of 1920 is passed as 7864320.
    RemoveBackground(*source, source->Width() * 4096, source->Height() * 4096);
    // The flag is changed after the keying because RemoveBackgroundByHsl reads it to decide
    // whether the source's alpha counts as 255.
    source->SetOpaque(false);
    destination->MoveFrom(GetBufferedImage());
}

// Turns the evaluated values into what the YUV key needs: whole thresholds in 0..255, a blend in
// fractions of one and the list of extra colours.
CBackgroundRemoverEffect2::KeySettings CBackgroundRemoverEffect2::SettingsAt(int frame) const {
    const Values v = ValuesAt(frame);
    // Rounds first and clamps afterwards: 254.6 becomes 255 and -3 becomes 0. A level that is not
    // finite becomes 0.
    auto byte = [](double level) {
        return std::int32_t(std::clamp(std::lround(Finite(level)), 0L, 255L));
    };
    KeySettings s;
    s.key = v.key & 0xFFFFFF;
    s.minY = byte(v.minY);
    s.minU = byte(v.minU);
    s.minV = byte(v.minV);
    s.maxY = byte(v.maxY);
    s.maxU = byte(v.maxU);
    s.maxV = byte(v.maxV);
    s.similarity = float(Finite(v.similarity));
    // The blend runs from 0 to 1000 and is scaled to 0..1, so 250 gives 0.25. The smallest whole
    // step, 0.001, still exceeds the 0.0001 that later decides whether blending is on.
    s.blend = float(Finite(v.blend) / 1000.0);
    s.adaptive = v.adaptive;
    s.kernel = v.kernel;
    // Extra colours have a single value, taken from key 0, so they stay the same over the whole
    // effect. The top byte is cut off.
    for (CBaseParameter* extra : m_KeyColors) {
        std::uint32_t c = 0;
        extra->GetKeyValue(0, &c);
        s.extra.push_back(c & 0xFFFFFF);
    }
    return s;
}

CBufferedImage* CBackgroundRemoverEffect2::MaskPicture() {
    return qc::effects::ResourcePicture(m_Mask);
}

// The size of the shrunk mask as last built, or 0 by 0 when no tables are held.
std::pair<std::int32_t, std::int32_t> CBackgroundRemoverEffect2::MaskTableSize() const {
    const auto tables = TakeMaskTables();
    return tables ? std::pair{tables->width, tables->height} : std::pair{0, 0};
}

// Shrinks the mask picture and turns its pixels into key colours: packed entries for the CPU
// kernel and, if asked for, three YUV floats per pixel for the shader. On failure the old tables
// are dropped and false is returned, so a stale mask is not used. The new tables are filled
// privately and published in one step at the end.
bool CBackgroundRemoverEffect2::PrepareMaskColors(bool wantFloats) {
    CBufferedImage* picture = MaskPicture();
    if (!picture || !picture->GetBits() || picture->Width() <= 0 || picture->Height() <= 0) {
        FreeMaskTables();
        return false;
    }
    const std::int32_t factor = FirstKey(Declared(kMaskFactor));
    const auto [w, h] = qc::effects::ShrunkSize(*picture, factor);
    auto tables = std::make_shared<MaskTables>();
    try {
        tables->cpuEntries.resize(std::size_t(w) * std::size_t(h));
        // The reservation is made inside the try block and is larger than the loop below needs, so
        // its push_back calls do not allocate. A 40 by 30 mask reserves 40 * 31 * 4 = 4960 floats
        // and uses 3600.
        if (wantFloats)
            tables->gpuEntries.reserve(std::size_t(w) * std::size_t(h + 1) * 4);
    } catch (const std::bad_alloc&) {
        FreeMaskTables();
        return false;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(tables->cpuEntries.data());
    if (!qc::effects::ShrinkPicture(*picture, factor, FirstKey(Declared(kResizeMode)), bytes,
                                    w * 4)) {
        FreeMaskTables();
        return false;
    }
    tables->width = w;
    tables->height = h;
    // The floats must be computed here, while the buffer still holds blue, green and red bytes.
    // ChromaMakeMaskEntries converts the same buffer in place afterwards.
    if (wantFloats)
        for (std::size_t i = 0; i < tables->cpuEntries.size(); ++i) {
            const std::uint8_t* e = bytes + 4 * i;
            const double b = e[0], g = e[1], r = e[2];
            // The luma weights add up to slightly more than 1, so white would come out just above
            // 1 without the limit. Both chroma values are centred on 0.5, which is what any grey
            // gives.
            tables->gpuEntries.push_back(
                float(std::min(1.0, (0.298996 * r + 0.587006 * g + 0.114 * b) / 255)));
            tables->gpuEntries.push_back(float(
                std::clamp((-0.168732 * r - 0.331268 * g + 0.5 * b + 127.5) / 255, 0.0, 1.0)));
            tables->gpuEntries.push_back(
                float(std::clamp((0.5 * r - 0.418686 * g - 0.081314 * b + 127.5) / 255, 0.0, 1.0)));
        }
    qc::pixel::ChromaMakeMaskEntries(bytes, w * h);
    StoreMaskTables(std::move(tables));
    return true;
}

namespace {

// Same conversion as for the mask picture, but from a colour word with red in the low byte. Pure
// green, 0x00FF00, gives about 0.587, 0.169 and 0.081.
void AppendYuvFromRgb(std::vector<float>& out, std::uint32_t colour) {
    const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    out.push_back(float(std::min(1.0, (0.298996 * r + 0.587006 * g + 0.113998 * b) / 255)));
    out.push_back(
        float(std::clamp((-0.168732 * r - 0.331268 * g + 0.5 * b + 127.5) / 255, 0.0, 1.0)));
    out.push_back(
        float(std::clamp((0.5 * r - 0.418686 * g - 0.081314 * b + 127.5) / 255, 0.0, 1.0)));
}

} // namespace

// Runs the YUV key as a shader pass into the effect's own picture. False means the caller must key
// the frame on the CPU. If the cause was anything but the lack of a running device, m_GpuFellBack
// is set too, which makes the CPU path use the key colours for that frame even in mask mode.
bool CBackgroundRemoverEffect2::RemoveBackgroundOnGpu(CBufferedImage& input, const KeySettings& s,
                                                      bool minFlag) {
    const std::int32_t mode = FirstKey(Declared(kMode));
    const bool maskMode = m_Mask && mode != kByColors;
    qc::effects::ShaderPass pass;
    pass.programId = 1031;
    pass.resourceName = "GL_SHADER_BREMOVER";
    pass.cachedText = &m_RemoverShader;
    pass.withAlpha = false;
    const PreparedPicture& result = Result();
    // The fixed-point size is cut to whole pixels and kept at 1 or more, which also keeps the
    // texel steps below finite.
    const std::int32_t W = std::max(1, result.Width >> 12), H = std::max(1, result.Height >> 12);
    // Selects the shader's alpha rule. With the adaptive edge it is 1, or 2 when blending is on.
    // Without it, the value is 0 when at least one minimum threshold is above zero and -1 when all
    // three are zero.
    const std::int32_t iAlpha = s.adaptive ? 1 + (s.blend > 0.0001f) : minFlag ? 0 : -1;
    pass.vectors = {{"v3Min", s.minY / 255.0f, s.minU / 255.0f, s.minV / 255.0f},
                    {"v3Alpha", s.blend, s.similarity, float(KernelContext().opacity)}};
    if (s.adaptive) {
        // Each upper threshold is raised to its lower one if needed, so the soft band cannot be
        // inverted: a minimum of 50 with a maximum of 20 is sent as 50 and 50.
        pass.vectors.push_back({"v3Max", std::max(s.maxY, s.minY) / 255.0f,
                                std::max(s.maxU, s.minU) / 255.0f,
                                std::max(s.maxV, s.minV) / 255.0f});
        pass.vectors.push_back({"v3StepK", 1.0f / W, 1.0f / H, float(s.kernel / 2)});
    }
    std::vector<float> keys;
    std::shared_ptr<const MaskTables> tables;
    std::int32_t colours = 0;
    static const std::string kMaskName = "BackgroundRemoverMask";
    if (maskMode) {
        tables = TakeMaskTables();
        // Tables built for the CPU have no floats, so they are built again with them. The new set
        // holds both forms and also serves a later CPU frame.
        if ((!tables || tables->gpuEntries.empty()) && PrepareMaskColors(true))
            tables = TakeMaskTables();
        if (!tables || tables->gpuEntries.empty()) {
            QC_LOG_ERROR("BackRemover effect opengl fImageData==nullptr");
            m_GpuFellBack = true;
            return false;
        }
        pass.operation = 6;
        // The pass reads straight from the snapshot. The local shared pointer keeps it alive until
        // the pass returns, even if an edit drops the effect's own reference meanwhile.
        pass.data = tables->gpuEntries.data();
        pass.dataWidth = tables->width;
        pass.tableRows = tables->height;
        m_MaskDataName = kMaskName + std::to_string(reinterpret_cast<std::uintptr_t>(tables.get()));
        pass.dataName = &m_MaskDataName;
        colours = tables->width;
        pass.vectors.push_back({"v3Step", float(1.0 / (tables->width + 1e-8)),
                                float(1.0 / (tables->height + 1e-8)), float(tables->height)});
    } else {
        AppendYuvFromRgb(keys, s.key);
        for (std::uint32_t c : s.extra)
            AppendYuvFromRgb(keys, c);
        // The table has a fixed size of 256 colours, padded with zeros, and iColors tells how many
        // count. The caller allows at most 255 extra colours, so with the main one the table is
        // just full and the resize never cuts any off.
        keys.resize(256 * 3, 0.0f);
        pass.table = &keys;
        pass.tableRows = 3;
        colours = mode == kByColors ? std::int32_t(s.extra.size()) + 1 : 0;
    }
    pass.ints = {{"iAlpha", iAlpha},
                 {"iKernel", s.kernel},
                 {"iMode", maskMode ? 1 : 0},
                 {"iColors", colours}};
    const std::int32_t r = qc::effects::RunShaderPass(pass, input, GetBufferedImage(), W, H);
    if (r != 0) {
        // The lack of a running device is an ordinary case and is not logged. Other errors are
        // logged and recorded in m_GpuFellBack.
        if (r != qc::effects::kNoRunningDevice)
            QC_LOG_ERROR("BackRemover effect opengl version fail: %i", r);
        GetBufferedImage().Release();
        m_GpuFellBack = r != qc::effects::kNoRunningDevice;
        return false;
    }
    return true;
}

// Lists all six stages in the order they are to run, each with the level of its chosen filter
// only. Stages that are switched off are included, and the users of the list pass over them.
std::vector<CBackgroundRemoverEffect2::Stage> CBackgroundRemoverEffect2::StagesAt(int frame) const {
    const Values v = ValuesAt(frame);
    // The clamp keeps the later rounding inside the range of an int, and a value that is not
    // finite becomes 0.
    auto level = [](double x) { return std::clamp(Finite(x), -1e6, 1e6); };
    std::vector<Stage> stages;
    for (int i = 0; i < kStages; ++i) {
        Stage stage;
        stage.index = i;
        stage.order = int(std::lround(level(v.stageOrder[i])));
        stage.type = v.stageType[i];
        if (stage.type >= 0 && stage.type <= 3)
            stage.level = int(std::lround(level(v.stageLevel[i][stage.type])));
        stages.push_back(stage);
    }
    // The sort is stable, so stages with equal orders keep their index order. Orders 2, 0, 0 for
    // stages 0, 1 and 2 run as stage 1, stage 2, stage 0.
    std::stable_sort(stages.begin(), stages.end(),
                     [](const Stage& a, const Stage& b) { return a.order < b.order; });
    return stages;
}

// Runs the HSL key and its filter stages on the device. False is returned before any drawing when
// there is no device or a stage is too wide, and also after a failed pass. RemoveBackgroundByHsl
// then does the whole frame on the CPU.
bool CBackgroundRemoverEffect2::RemoveBackgroundByHslOnGpu(CBufferedImage& input,
                                                           const HslDeviceKey& key,
                                                           const std::vector<Stage>& stages) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return false;
    // The widest window and the largest median (unzoomed levels) decide whether the programs can
    // take the stages: a median window beyond the device's limit or a window over 100 texels runs
    // on the processor, and so does a zoomed median radius above 6 (the program sorts at most 121
    // samples).
    const auto zoomed = [&](int level) {
        // Scales a level to the displayed size and rounds it, so level 4 at zoom 0.5 becomes 2.
        // Results are held within 0..10000, and one that is not finite disables the stage.
        const double scaled = level * key.zoom;
        return std::isfinite(scaled) ? int(std::lround(std::clamp(scaled, 0.0, 1e4))) : 0;
    };
    int wMax = 0, mMax = 0;
    bool medianTooWide = false;
    for (const Stage& s : stages)
        if (s.type == 2) {
            mMax = std::max(mMax, s.level);
            medianTooWide = medianTooWide || zoomed(s.level) > 6;
        } else if (s.type >= 0 && s.type <= 3) {
            wMax = std::max(wMax, s.level);
        }
    // A level m covers a window 2m - 1 wide, so m = 3 sorts 25 samples. The product is taken in 64
    // bits because StagesAt lets levels reach a million.
    const std::int64_t medianWindow = std::int64_t(2 * mMax - 1) * (2 * mMax - 1);
    // For the other filters, level 50 gives a window of 99 and still fits, while 51 gives 101 and
    // goes to the CPU.
    if ((mMax >= 1 && medianWindow > device->MaxFragmentUniformComponents()) || medianTooWide ||
        2 * wMax - 1 > 100)
        return false;
    const qc::pixel::HslKeyBounds& b = key.bounds;
    std::int32_t inLow = b.hueLow, inHigh = b.hueHigh, outLow = b.hueOuterLow,
                 outHigh = b.hueOuterHigh;
    // Hue is circular, so a key near 0 or 255 can have a window that runs past the end. The bounds
    // are copied for this reason: the call adjusts the copies, and the shader receives them
    // together with the returned shift. The inner and outer windows are fitted separately.
    const std::int32_t shiftIn = qc::pixel::HslKeyFitHueWindow(inLow, inHigh);
    const std::int32_t shiftOut = qc::pixel::HslKeyFitHueWindow(outLow, outHigh);
    const bool hueSame = b.hueLow == b.hueOuterLow && b.hueHigh == b.hueOuterHigh;
    const bool satSame = b.satLow == b.satOuterLow && b.satHigh == b.satOuterHigh;
    const bool lightSame = b.lightLow == b.lightOuterLow && b.lightHigh == b.lightOuterHigh;
    // Gives the slope of the soft edge, the full range divided by the width of the band: 10 steps
    // give 25.5. Equal inner and outer bounds give 0, and a width below 1 is treated as 1 to avoid
    // dividing by zero.
    const auto delta = [](bool same, std::int32_t width) {
        return same ? 0.0f : 255.0f / float(std::max(1, width));
    };
    // One slope serves both sides of saturation and lightness, because their bounds lie
    // symmetrically around the key colour. Hue gets a slope per side below, taken from the fitted
    // windows.
    const float satDelta = delta(satSame, b.satOuterHigh - b.satHigh);
    const float lightDelta = delta(lightSame, b.lightOuterHigh - b.lightHigh);
    qc::effects::ShaderPass pass;
    pass.programId = 1043;
    pass.resourceName = "GL_SHADER_HLSLREMOVE";
    pass.cachedText = &m_HslShader;
    pass.withAlpha = false;
    pass.ints = {
        {"iNotNeedFlag", hueSame && satSame && lightSame ? 1 : 0}, {"iMode", 0}, {"iMedian", 0}};
    pass.floats = {{"fContrast", key.reduce > 0 ? float(1 - key.reduce / 100.0) : 1.0f}};
    // The strength applies only to the cut-out picture. The grey mask output is drawn at full
    // strength, as on the CPU path.
    const float strength = key.out == 0 ? float(KernelContext().opacity) : 1.0f;
    pass.vectors = {
        {"v3Params", shiftIn / 255.0f, shiftOut / 255.0f, strength},
        {"v3MinInt", inLow / 255.0f, b.satLow / 255.0f, b.lightLow / 255.0f},
        {"v3MaxInt", inHigh / 255.0f, b.satHigh / 255.0f, b.lightHigh / 255.0f},
        {"v3MinExt", outLow / 255.0f, b.satOuterLow / 255.0f, b.lightOuterLow / 255.0f},
        {"v3MaxExt", outHigh / 255.0f, b.satOuterHigh / 255.0f, b.lightOuterHigh / 255.0f},
        {"v3DeltaLeft", delta(hueSame, inLow - outLow), satDelta, lightDelta},
        {"v3DeltaRight", delta(hueSame, outHigh - inHigh), satDelta, lightDelta}};
    const PreparedPicture& result = Result();
    const std::int32_t W = std::max(1, result.Width >> 12), H = std::max(1, result.Height >> 12);
    auto plan = std::make_shared<qc::opengl::HslPostPlan>();
    plan->greyMask = key.out != 0;
    plan->width = W;
    plan->height = H;
    for (const Stage& s : stages)
        plan->stages.push_back({s.type, zoomed(s.level)});
    // The filter passes are attached only when some filter has a level above zero or the grey mask
    // is wanted. The callback holds the plan by shared pointer, so the plan lives as long as the
    // callback does.
    if (wMax + mMax > 0 || key.out != 0)
        pass.callback = [device, plan](qc::opengl::QueueItem* job,
                                       qc::opengl::openglFrameBuffer* framebuffer) {
            return qc::opengl::RunHslPostPasses(device, *plan, job, framebuffer);
        };
    const std::int32_t r = qc::effects::RunShaderPass(pass, input, GetBufferedImage(), W, H);
    if (r != 0) {
        if (r != qc::effects::kNoRunningDevice)
            QC_LOG_ERROR("Background remove by HSL effect opengl version fail: %i", r);
        GetBufferedImage().Release();
        return false;
    }
    return true;
}

// Keys a picture by hue, lightness and saturation. The CPU path works in three steps: an 8-bit
// mask is made from the key, the stages filter it in order, and the mask is joined with the
// source's colours or shown as grey. The size is in whole pixels here, not in fixed point.
void CBackgroundRemoverEffect2::RemoveBackgroundByHsl(CBufferedImage& input, std::int32_t w,
                                                      std::int32_t h) {
    CBufferedImage& own = GetBufferedImage();
    const int frame = CurrentFrame();
    const Values v = ValuesAt(frame);
    auto value = [](double x) { return int(std::lround(std::clamp(Finite(x), -1e6, 1e6))); };
    const KeySettings s = SettingsAt(frame);
    const int out = v.output;
    const int HD = value(v.hueDelta), LD = value(v.lightnessDelta), SD = value(v.saturationDelta);
    // An outer delta below the inner one is raised to it, so the default maximum of 0 gives a hard
    // edge: delta 10 with maximum 0 makes both 10.
    const int HDo = std::max(value(v.hueDeltaMax), HD);
    const int LDo = std::max(value(v.lightnessDeltaMax), LD);
    const int SDo = std::max(value(v.saturationDeltaMax), SD);
    const int reduce = std::clamp(value(v.reduceContrast), 0, 100);
    // Stage levels follow the zoom, except when the source frame itself is being keyed.
    const double zoom = GetApplyEffectToSource() ? 1.0 : GetZoom();
    const std::uint8_t rgb[3] = {std::uint8_t(s.key & 0xFF), std::uint8_t((s.key >> 8) & 0xFF),
                                 std::uint8_t((s.key >> 16) & 0xFF)};
    std::uint8_t hls[3] = {0, 0, 0};
    (void)qc::ipp::RGBToHLS_Pixel(rgb, hls);
    const int H = hls[0], L = hls[1], S = hls[2];
    // The bounds are the key's hue, lightness and saturation plus and minus the deltas, left
    // unclamped, so they can fall outside 0..255. A hue of 85 with deltas 10 and 20 is fully
    // inside at 75..95 and has its outer limits at 65 and 105.
    const qc::pixel::HslKeyBounds bounds{H - HD,  H + HD,  H - HDo, H + HDo, L - LD,  L + LD,
                                         L - LDo, L + LDo, S - SD,  S + SD,  S - SDo, S + SDo};
    const std::vector<Stage> stages = StagesAt(frame);
    if (qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this) == kProcessingOpenGL) {
        HslDeviceKey key{bounds, reduce, out, zoom};
        if (RemoveBackgroundByHslOnGpu(input, key, stages)) {
            own.SetOpaque(false);
            return;
        }
    }
    if (!own.CreateIfNeeded(w, h, 32, false)) {
        QC_LOG_ERROR("CBackgroundRemoverEffect2 Image allocation fail");
        own.Release();
        return;
    }
    // Only the area that both pictures have is processed, so neither is read or written past its
    // edge.
    const std::int32_t W = std::min(w, input.Width()), Hh = std::min(h, input.Height());
    const std::uint8_t* src = qc::effects::LowestRow(input);
    std::uint8_t* dst = qc::effects::LowestRow(own);
    // Rows are walked upwards through memory from the lowest address, so the steps must be
    // positive even for a picture with a negative stride.
    const std::int32_t srcStep = std::abs(input.Stride()), dstStep = std::abs(own.Stride());
    // The mask's row length is rounded up to a multiple of 128: a width of 1000 gives 1024. Two
    // planes are used because a filter reads one and writes the other.
    const std::int32_t P = (W + 127) & ~127;
    std::vector<std::uint8_t> planeA(std::size_t(P) * std::size_t(Hh) + 192), planeB(planeA.size());
    std::uint8_t* current = planeA.data();
    std::uint8_t* other = planeB.data();
    const std::int32_t threads = qc::objectbase::ObjectStripeOptions() ? -1 : 0;
    // The target serves as scratch space for the reduced-contrast rows, and the mask is computed
    // from them. The last loop overwrites those rows, taking any colours from the source, so the
    // reduction changes what is keyed and not how the result looks.
    if (reduce > 0) {
        qc::pixel::HslKeyReduceContrast(src, srcStep, dst, dstStep, W, Hh, reduce);
        // The alpha of the reduced rows is the source's.
        (void)qc::pixel::HslKeyMaskStriped(nullptr, dst, dstStep, W, Hh, current, P, bounds,
                                           threads);
    } else {
        (void)qc::pixel::HslKeyMaskStriped(nullptr, src, srcStep, W, Hh, current, P, bounds,
                                           threads);
    }
    // Remembers whether a filter may have lifted mask values. A minimum filter cannot, as its
    // window includes the pixel itself, but the other three can.
    bool raised = false;
    for (const Stage& stage : stages) {
        if (stage.type < 0 || stage.type > 3)
            continue;
        const double scaled = stage.level * zoom;
        const int r = std::isfinite(scaled) ? int(std::lround(std::clamp(scaled, 0.0, 1e4))) : 0;
        // A radius below 1 leaves the mask as it is. Level 1 at zoom 0.4 rounds to 0 and is passed
        // over.
        if (r < 1)
            continue;
        static constexpr qc::ipp::RankKind kKinds[] = {
            qc::ipp::RankKind::kMax, qc::ipp::RankKind::kMin, qc::ipp::RankKind::kMedian,
            qc::ipp::RankKind::kBox};
        // The window is 2r - 1 on each side, centred on the pixel, so r = 4 means 7 by 7. Past the
        // borders the edge pixels are repeated.
        const qc::ipp::Size roi{W, Hh}, mask{2 * r - 1, 2 * r - 1};
        std::int32_t bytes = 0;
        if (qc::ipp::FilterGetBufferSize(kKinds[stage.type], roi, mask, 1, &bytes) !=
            qc::ipp::kStsNoErr)
            continue;
        std::vector<std::uint8_t> buffer(std::size_t(std::max(bytes, 0)) + 192);
        if (qc::ipp::FilterBorder_C1(kKinds[stage.type], current, P, other, P, roi, mask,
                                     qc::ipp::kBorderRepl, 0, buffer.data()) != qc::ipp::kStsNoErr)
            continue;
        // The planes change places only after the filter succeeded, so a failed stage is left out
        // and the next one continues from the last good mask.
        std::swap(current, other);
        if (stage.type != 1)
            raised = true;
    }
    for (std::int32_t y = 0; y < Hh; ++y) {
        const std::uint8_t* in = src + std::ptrdiff_t(y) * srcStep;
        std::uint8_t* o = dst + std::ptrdiff_t(y) * dstStep;
        const std::uint8_t* m = current + std::ptrdiff_t(y) * P;
        for (std::int32_t x = 0; x < W; ++x) {
            const std::uint8_t sourceAlpha = input.IsOpaque() ? 255 : in[4 * x + 3];
            // After a raising filter the mask is limited to the source's alpha, or pixels that
            // were transparent in the source would become visible again.
            const std::uint8_t a = raised ? std::min(m[x], sourceAlpha) : m[x];
            if (out == 0) {
                o[4 * x] = in[4 * x], o[4 * x + 1] = in[4 * x + 1], o[4 * x + 2] = in[4 * x + 2];
                o[4 * x + 3] = a;
            } else {
                o[4 * x] = o[4 * x + 1] = o[4 * x + 2] = a;
                o[4 * x + 3] = 255;
            }
        }
    }
    auto& kernel = KernelContext();
    // Partial strength is mixed in afterwards, with the source as input and the finished cut-out
    // as target. At full strength, 255, or for the grey mask the step is left out.
    if (out == 0 && kernel.opacity8 != 255) {
        qc::pixel::InitSourceImageView(kernel, input.GetBits(), input.Stride(), input.Width(),
                                       input.Height(), 1);
        qc::pixel::InitTargetImageView(kernel, own.GetBits(), own.Stride(), own.Width(),
                                       own.Height(), 1);
        qc::pixel::CEffectsDrawHelper::OpacityMix4(kernel);
    }
    // The grey mask has alpha 255 throughout and is marked opaque. The cut-out is not.
    own.SetOpaque(out != 0);
}

// Keys the input into the effect's own picture, which is released when nothing can be drawn. Width
// and height carry 12 fractional bits. HSL mode branches off early, and the YUV modes try the
// shader before the CPU kernel.
void CBackgroundRemoverEffect2::RemoveBackground(CBufferedImage& input, std::int32_t width,
                                                 std::int32_t height) {
    CBufferedImage& own = GetBufferedImage();
    const std::int32_t w = width >> 12, h = height >> 12;
    std::uint8_t* from = input.GetBits();
    if (w <= 0 || h <= 0 || !from) {
        own.Release();
        return;
    }
    const std::int32_t mode = FirstKey(Declared(kMode));
    if (mode == kByHsl) {
        RemoveBackgroundByHsl(input, w, h);
        return;
    }
    const KeySettings s = SettingsAt(CurrentFrame());
    const bool minFlag = s.minY > 0 || s.minU > 0 || s.minV > 0;
    const bool maxAll255 = s.maxY == 255 && s.maxU == 255 && s.maxV == 255;
    // The shader holds 256 key colours: more run on the CPU.
    if (qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this) == kProcessingOpenGL &&
        s.extra.size() < 256 && RemoveBackgroundOnGpu(input, s, minFlag)) {
        own.SetOpaque(false);
        return;
    }
    std::shared_ptr<const MaskTables> tables;
    // After a failed shader pass the mask is not used and the key colours stand in for it. The
    // flag is cleared at once, so the failure affects this frame only.
    const bool byMask = mode != kByColors && !m_GpuFellBack;
    m_GpuFellBack = false;
    if (byMask) {
        // A frame keeps the snapshot it took; a settings change builds a new one.
        tables = TakeMaskTables();
        // Tables dropped by an edit are built again here, by the first frame that needs them.
        // Floats are not requested, as only the packed entries are used on this path.
        if (!tables && m_Mask && PrepareMaskColors(false))
            tables = TakeMaskTables();
        if (!tables || tables->cpuEntries.empty()) {
            own.Release();
            return;
        }
    }
    if (!own.CreateIfNeeded(w, h, 32, false)) {
        QC_LOG_ERROR("CBackgroundRemoverEffect2 Image allocation fail");
        own.Release();
        return;
    }
    auto& kernel = KernelContext();
    qc::pixel::InitSourceImageView(kernel, from, input.Stride(), input.Width(), input.Height(), 1);
    qc::pixel::InitTargetImageView(kernel, own.GetBits(), own.Stride(), own.Width(), own.Height(),
                                   1);
    if (byMask) {
        // The second argument selects the key source: 2 for mask entries, 1 for several colours
        // and 0 for a single one. The snapshot stays referenced by the local pointer during the
        // call.
        qc::pixel::ChromaKeyRemoveColors(
            &kernel, 2, s.adaptive, s.blend > 0.0001f, minFlag, maxAll255, s.kernel,
            reinterpret_cast<const std::uint8_t*>(tables->cpuEntries.data()),
            std::int32_t(tables->cpuEntries.size()), s.minY, s.minU, s.minV, s.maxY, s.maxU, s.maxV,
            s.similarity, s.blend);
        own.SetOpaque(false);
        return;
    }
    // Key colours as B, G, R, 0 words: the main one first, then the extra ones.
    std::vector<std::uint32_t> keys;
    // The stored red 0x0000FF becomes 0xFF0000, which lies in memory as the bytes 0, 0, 255, 0,
    // the layout the kernel reads.
    keys.push_back(SwapRedBlue(s.key));
    for (std::uint32_t c : s.extra)
        keys.push_back(SwapRedBlue(c));
    qc::pixel::ChromaKeyRemoveColors(
        &kernel, keys.size() > 1 ? 1 : 0, s.adaptive, s.blend > 0.0001f, minFlag, maxAll255,
        s.kernel, reinterpret_cast<const std::uint8_t*>(keys.data()), std::int32_t(keys.size()),
        s.minY, s.minU, s.minV, s.maxY, s.maxU, s.maxV, s.similarity, s.blend);
    own.SetOpaque(false);
}

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the key is not
// scanned.
bool StartsWith(const std::string& key, const char* prefix) {
    return key.rfind(prefix, 0) == 0;
}

bool IsStageType(const std::string& key) {
    for (int i = 0; i < CBackgroundRemoverEffect2::kStages; ++i)
        if (key == StageRow(i, 0).key)
            return true;
    return false;
}

} // namespace

// Decides from the mode which rows the grid shows. Mode 3 shows the HSL and stage rows, and the
// other modes show the YUV thresholds. The mask rows belong to modes 1 and 2, the extra colours to
// 0 and 2, and the main key colour to all but 1. A key with no rule is shown.
bool CBackgroundRemoverEffect2::IsRowShown(const std::string& key) const {
    const int m = FirstKey(Declared(kMode));
    if (key == "Image" || key == "MaskResizeFactor" || key == "ResizeMode")
        return m == 1 || m == 2;
    if (key == "BackgroundColor")
        return m != 1;
    if (key == "AddColor" || key == "RemoveAllColors" || IsColorKey(key))
        return m == 0 || m == 2;
    static constexpr const char* kHslKeys[] = {
        "OutputMode",         "HueDelta",          "HueDeltaMax",
        "LightnessDelta",     "LightnessDeltaMax", "SaturationDelta",
        "SaturationDeltaMax", "ReduceContrast",    "ResetHSLToDefaults"};
    for (const char* k : kHslKeys)
        if (key == k)
            return m == 3;
    // The position in this array is the filter type, so it must keep the order used by kFilters.
    static constexpr const char* kStageKeys[] = {"MaximizeLevel", "MinimizeLevel", "MedianLevel",
                                                 "BlurLevel"};
    if (StartsWith(key, "StageFilterType"))
        return m == 3;
    // The type of the stage the key's number names (0 for no stage).
    auto stageType = [&](std::size_t prefix) {
        // The rest of the key must be exactly one digit of an existing stage: "BlurLevel3" leaves
        // "3" and reads the type of stage 3.
        const std::string n = key.substr(prefix);
        return n.size() == 1 && n[0] >= '0' && n[0] < '0' + kStages
                   ? FirstKey(Declared(StageRow(n[0] - '0', 0)))
                   : 0;
    };
    // A stage that is switched off, type -1, has nothing to order, so its order row is hidden.
    if (StartsWith(key, "StageOrder"))
        return m == 3 && stageType(10) != -1;
    // Only the level of the chosen filter is visible. If stage 3 has type 1, "MinimizeLevel3" is
    // shown and the other three levels of that stage are hidden.
    for (int t = 0; t < 4; ++t)
        if (StartsWith(key, kStageKeys[t]))
            return m == 3 && stageType(std::string(kStageKeys[t]).size()) == t;
    static constexpr const char* kYuvKeys[] = {"MinBrightnessThreshold",
                                               "MinChromaticityUThreshold",
                                               "MinChromaticityVThreshold",
                                               "AddaptiveAlfa",
                                               "MaxBrightnessThreshold",
                                               "MaxChromaticityUThreshold",
                                               "MaxChromaticityVThreshold",
                                               "SimilarityValue",
                                               "BlendValue",
                                               "KernelSize"};
    for (const char* k : kYuvKeys)
        if (key == k)
            return m != 3;
    return true;
}

// The rows of the soft edge can be edited only while "AddaptiveAlfa" is on.
bool CBackgroundRemoverEffect2::IsRowReadOnly(const std::string& key) const {
    static constexpr const char* kSoftEdge[] = {"MaxBrightnessThreshold",
                                                "MaxChromaticityUThreshold",
                                                "MaxChromaticityVThreshold",
                                                "SimilarityValue",
                                                "BlendValue",
                                                "KernelSize"};
    for (const char* k : kSoftEdge)
        if (key == k)
            return FirstKey(Declared(kAdaptive)) == 0;
    return false;
}

// Applies both rules to every parameter, including the extra colours. It has to run after the grid
// is filled and again after an edit that a rule depends on: the mode, the adaptive switch, a
// stage's type or a reset.
void CBackgroundRemoverEffect2::ApplyGridRules() {
    for (const auto& p : GetParameters()) {
        const std::string& key = p->GetKeyName();
        SetParameterItemHidden(p.get(), !IsRowShown(key));
        SetParameterItemReadOnly(p.get(), IsRowReadOnly(key));
    }
}

namespace {

// The browse button's offset from 1000 is 2, which has the same remainder by 3 as the remove
// buttons. The handler tells it apart because 2 / 3 is 0, while the first remove button has offset
// 5 and gives 1.
constexpr int kBrowseButton = 1002;
constexpr int kFirstRemoveButton = 1005;
constexpr int kDeleteAllQuestion = 24070;

} // namespace

void CBackgroundRemoverEffect2::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // The mask image list and its "Browse" button, only with a resource library.
    if (qc::effects::FillMaskImageList(*this, Declared(kImage), false))
        AddParamInplaceButton(Declared(kImage), kBrowseButton, 20110, 114);
    // Each extra colour n gets its remove button 1005 + 3 (n - 1).
    for (std::size_t n = 0; n < m_KeyColors.size(); ++n)
        AddParamInplaceButton(m_KeyColors[n], kFirstRemoveButton + 3 * int(n), 27961, 112);
    // The rules come last, once the rows they hide or lock have been filled in.
    ApplyGridRules();
}

// A press is handled as an edit of the row it belongs to. m_PressedButton carries the button's id
// to OnPropertyChanged and is cleared afterwards, so a later plain edit is not taken for a press.
bool CBackgroundRemoverEffect2::OnInplaceButton(CBaseParameter* item, int buttonId) {
    m_PressedButton = buttonId;
    const bool result = OnPropertyChanged(item);
    m_PressedButton = 0;
    return result;
}

// Sets up the button id and the old image value for the length of the base's handling, then clears
// both. The image value has to be read before that call, as the edit may already be stored when
// the item is handled.
int CBackgroundRemoverEffect2::OnPropertyChanged(PropertyChange& change) {
    m_PressedButton = change.Button() ? change.Button()->GetID() : 0;
    m_ImageBefore = qc::effects::MaskImageValue(*this, Declared(kImage));
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    m_ImageBefore.reset();
    m_PressedButton = 0;
    return result;
}

// Puts the output mode, the HSL deltas, the contrast reduction and all stage rows back to the
// values in their declarations. The mode, the colours and the YUV thresholds are left alone.
void CBackgroundRemoverEffect2::ResetHslToDefaults() {
    auto reset = [&](const ParamDeclaration& row) {
        CBaseParameter* p = Declared(row);
        const auto value = std::int32_t(row.defaultValue);
        // For a key-framed parameter the start and the end are both set, so no animation remains.
        // Others have only their first key set.
        if (auto* complex = dynamic_cast<CParameterComplexLong*>(p))
            complex->SetStartEndValues(value, value);
        else if (p)
            p->SetKeyValue(0, value);
    };
    reset(kOutput);
    // The HSL deltas, the contrast reduction and every stage's rows.
    for (const ParamDeclaration* row : kHslRows)
        reset(*row);
    for (const auto& stage : kStageRowsOf)
        for (const ParamDeclaration* row : stage)
            reset(*row);
}

bool CBackgroundRemoverEffect2::OnPropertyChanged(CBaseParameter* item) {
    // The value before the edit, read before the grid's value reached the parameter.
    const std::int32_t imageBefore =
        m_ImageBefore.value_or(qc::effects::MaskImageValue(*this, Declared(kImage)));
    // The item's name is kept: a remove button deletes the colour parameter it belongs to.
    const std::string key = item ? item->GetKeyName() : std::string();
    bool refill = CAdjustmentsEffect::OnPropertyChanged(item);
    // ChooseMaskImage stands on the left of the "or", so it runs even when a refill is already
    // due.
    if (item && (key == kImage.key || m_PressedButton == kBrowseButton))
        refill = qc::effects::ChooseMaskImage(*this, Declared(kImage),
                                              m_PressedButton == kBrowseButton, imageBefore) ||
                 refill;
    // In-place buttons 1000..1999: 1005 + 3 (n - 1) removes extra colour n.
    if (m_PressedButton >= 1000 && m_PressedButton <= 1999) {
        const int c = m_PressedButton - 1000;
        // Offset 8, button 1008, leaves remainder 2 and quotient 2, so it removes extra colour 2
        // at index 1.
        if (c % 3 == 2 && c / 3 >= 1)
            (void)RemoveKeyColor(std::size_t(c / 3 - 1));
        RebuildColorKeyList();
        InvalidateCache();
        refill = true;
    }
    if (!item)
        return refill;
    // The question is asked only when there are extra colours to delete, and they go only if the
    // user confirms.
    if (key == kRemoveAll.key && !m_KeyColors.empty() &&
        GetObjectGridServices().MessageBoxId(kDeleteAllQuestion, 0x506) == 6) {
        RemoveAllKeyColors();
        InvalidateCache();
        refill = true;
    }
    // These settings determine the shrunk mask, so its tables are dropped and the next frame that
    // needs them builds new ones. A new mask image needs no entry here, as SetResource drops the
    // tables itself.
    if (key == kMode.key || key == kMaskFactor.key || key == kResizeMode.key)
        FreeMaskTables();
    // The mode and the key colours feed the kernel's private settings, which InvalidateCache
    // discards.
    if (key == kMode.key || key == kKeyColour.key || IsColorKey(key))
        InvalidateCache();
    if (key == kAddColor.key) {
        (void)AddKeyColor();
        InvalidateCache();
        refill = true;
    } else if (key == kResetHsl.key) {
        ResetHslToDefaults();
        refill = true;
    } else if (key == kMode.key) {
        refill = true;
    }
    // Each of these edits can change which rows are shown or locked. A stage's type is among them
    // because it decides which level row is visible.
    if (key == kMode.key || key == kAdaptive.key || IsStageType(key) || key == kResetHsl.key)
        ApplyGridRules();
    return refill;
}
