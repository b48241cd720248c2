/*
 * Draws two picture effects: one runs its own base adjustments record over the frame, the other
 * recolours pixels by their lightness through a 256-entry gradient table. For the second, InputsAt
 * turns the declared parameters or the stored gradient lists into stops, BuildLookupTable merges
 * these into the table, and DrawAdjustments caches it for both the shader and the CPU rows.
 * Property changes mark that table dirty, and Copy, Load and Save carry the gradient lists beside
 * the parameters. The settings buttons work through process-wide callbacks, which have to be set
 * before a button can open anything.
 */
#include "effects/color/GradingEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/Evaluation.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/color/LutKernels.h"
#include "platform/ipp/IppColor.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::params;
using qc::pixel::CEffectsDrawHelper;
using qc::pixel::agg_ext::GradientStop;

namespace {

// Shared by all effects of the class and empty until SetEditorPost is called; a press of the
// button then posts nothing.
CColorGradingEffect::EditorPost g_EditorPost;
// While this is empty, a press of the gradient button counts as a cancelled dialog and the effect
// is put back as it was.
CDuotoneEffect::GradientDialog g_GradientDialog;

constexpr ParamDeclaration kGrading[] = {
    Category("ColorGrading")
        .Caption("Color grading effect settings")
        .TextKey("ColorGrading.SettingsName"),
    ProcessingMode(kProcessingAuto),
    Button("ShowParameters", 1).Caption("Edit settings...").TextKey("Common.EditSettings"),
};

// Bound to its row at compile time, so the handler finds the parameter through the declaration and
// not through a second copy of the key.
constexpr const ParamDeclaration& kShowParameters = RowOf(kGrading, "ShowParameters");

} // namespace

// ---- colour grading -----------------------------------------------------------------------------

const ObjectClass CColorGradingEffect::kClass{.id = kClassColorGrading,
                                              .name = "CColorGradingEffect",
                                              .kind = {.flags = 0x10A,
                                                       .command = 35357,
                                                       .name = "ColorGrading",
                                                       .icon = 2,
                                                       .color1 = 0x75DBFF,
                                                       .order = 61}};

// The grading values live in a base adjustments record owned by the effect, not in declared
// parameters. It is reset before it is handed over, so drawing finds a record from the start.
CColorGradingEffect::CColorGradingEffect() : CEffectMember(kClass, kGrading) {
    auto record = std::make_unique<CBaseEffectsParams>();
    record->Reset();
    SetBaseEffectsParams(std::move(record));
}

void CColorGradingEffect::SetEditorPost(EditorPost post) {
    g_EditorPost = std::move(post);
}

// The base class handles the change first and its result is returned. The press is read from the
// button parameter's own changed flag, not from item, and is passed on only when the effect sits
// in a container.
bool CColorGradingEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    CBaseParameter* button = Declared(kShowParameters);
    if (button && button->IsChanged() && GetContainer() && g_EditorPost)
        g_EditorPost(1208, this, 128);
    return result;
}

void CColorGradingEffect::DrawAdjustments(CBufferedImage& source) {
    CBaseEffectsParams* record = GetBaseEffectsParams();
    if (!record)
        return;
    CLiftGammaGainBase& lgg = record->GetLiftGammaGain();
    // Tables are built lazily, at the first draw after a change. If there are still none
    // afterwards, the method leaves without touching the effect's own picture.
    if (lgg.NeedsRebuild() || !lgg.GetTables())
        lgg.CopyAndAdjustData();
    if (!lgg.GetTables())
        return;
    auto& kernel = KernelContext();
    CBufferedImage& own = GetBufferedImage();
    // Goes in as the wish to draw on GL and is read again after the call, when it decides whether
    // the opacity still has to be mixed in on the CPU.
    bool gpu = qc::effects::DrawsOnGL(*this);
    // The record sizes its output by the object's picture rectangle; an effect whose rectangle
    // is not the frame's is run as a bare record over the frame.
    const PreparedPicture& frame = Result();
    const ImageRect rect = GetImageRect(false);
    CBaseObject* object = rect.width == frame.Width && rect.height == frame.Height ? this : nullptr;
    // False means the record had nothing to apply, so the own picture is released rather than left
    // with an earlier frame's result.
    if (!record->ApplyBaseEffectsSrcDst(object, source, own, float(kernel.opacity), &gpu)) {
        own.Release();
        return;
    }
    // Only a CPU result needs the mix, and at opacity 255 it would change nothing.
    if (!gpu && kernel.opacity8 != 255) {
        std::uint8_t* to = own.GetBits();
        // The mix needs both pictures in the kernel: the source is bound here and the target view
        // is set next. Without target pixels or a bound source the step is left out.
        if (to && qc::effects::BindSourceView(*this, source)) {
            qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
            CEffectsDrawHelper::OpacityMix(kernel);
        }
    }
    own.SetOpaque(source.IsOpaque());
}

// ---- duotone ------------------------------------------------------------------------------------

namespace {

// Names the storage section that Load and Save share. With another value, gradients already saved
// would no longer be found.
const FMTID kDuotoneSection = {
    0xFDF49F13, 0x4254, 0x4296, {0xBE, 0x86, 0x5D, 0x43, 0x79, 0x23, 0x7B, 0xF6}};

// Lists of different length compare as unequal, because std::equal is given both ends. Order
// counts too: the same stops in another order are a difference.
bool SameStops(const std::vector<GradientStop>& a, const std::vector<GradientStop>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const GradientStop& x, const GradientStop& y) {
            return x.position == y.position && x.value == y.value && x.source == y.source;
        });
}

// Repeats one byte in all four: 0x80 becomes 0x80808080. The argument must not exceed 255, or the
// copies would carry into each other.
std::uint32_t Spread(std::uint32_t opacity) {
    return opacity * 0x01010101u;
}

// Under the default rounding mode halves go to the even neighbour: 126.5 gives 126 and 127.5 gives
// 128. The argument has to be finite and fit an int.
int RoundEven(double v) {
    return int(std::nearbyint(v));
}

// The colours without alpha, the opacities as stored, the middle point's switch and position.
struct DuotoneValues {
    // These defaults repeat those of the parameter rows below; keep the two in step.
    std::uint32_t from = 0, to = 0xFFFFFF, between = 0x808080;
    double opacityFrom = 255, opacityTo = 255, opacityBetween = 255;
    bool useMiddle = false, gradient = false;
    double middle = 50;
};
// Shared by the three opacity rows, which differ only in their key and in the colour they are
// listed under.
constexpr ParamDeclaration Opacity(const char* key, const char* parent) {
    return Keyed(key, 255).Range(0, 255).Texts(26084, "Opacity").Edit(7).Under(parent);
}
// clang-format off
constexpr ParamDeclaration kDuotone[] = {
    Category("DualToneSettings").Caption("Duotone effect settings").TextKey("Duotone.Settings"),
    ProcessingMode(kProcessingAuto),
    KeyedColour("DualtoneColorFrom", 0x000000).TextKey("Duotone.BlackPoint", "Black point color")
        .Into<&DuotoneValues::from>(),
    Opacity("DualtoneOpacityFrom", "DualtoneColorFrom").Into<&DuotoneValues::opacityFrom>(),
    KeyedColour("DualtoneColorTo", 0xFFFFFF).TextKey("Duotone.WhitePoint", "White point color")
        .Into<&DuotoneValues::to>(),
    Opacity("DualtoneOpacityTo", "DualtoneColorTo").Into<&DuotoneValues::opacityTo>(),
    KeyedSwitch("DualtoneUseMidpoint", false).TextKey("Duotone.UseMidPoint", "Use middle point")
        .Level(0).Into<&DuotoneValues::useMiddle>(),
    KeyedColour("DualtoneColorBetween", 0x808080)
        .TextKey("Duotone.MiddlePoint", "Middle point color").Under("DualtoneUseMidpoint")
        .Into<&DuotoneValues::between>(),
    Opacity("DualtoneOpacityBetween", "DualtoneColorBetween")
        .Into<&DuotoneValues::opacityBetween>(),
    KeyedReal("DualtoneMPos", 50.0).Range(0.01, 99.99).TextKey("Duotone.MPos", "Midpoint position")
        .Unit("%").Edit(7).Under("DualtoneUseMidpoint").Into<&DuotoneValues::middle>(),
    KeyedSwitch("UseGradient", false).TextKey("Duotone.UseGradient", "Use gradient").Level(0)
        .Into<&DuotoneValues::gradient>(),
    Button("P2Gradient", 1).Texts(28193, "Gradient settings..."),
};
// clang-format on
// The colours, opacities and the middle point's switch and position: a change redraws.
constexpr const ParamDeclaration* kRedrawRows[] = {
    &RowOf(kDuotone, "DualtoneColorFrom"),      &RowOf(kDuotone, "DualtoneOpacityFrom"),
    &RowOf(kDuotone, "DualtoneColorTo"),        &RowOf(kDuotone, "DualtoneOpacityTo"),
    &RowOf(kDuotone, "DualtoneUseMidpoint"),    &RowOf(kDuotone, "DualtoneColorBetween"),
    &RowOf(kDuotone, "DualtoneOpacityBetween"), &RowOf(kDuotone, "DualtoneMPos")};
constexpr const ParamDeclaration& kUseMiddle = RowOf(kDuotone, "DualtoneUseMidpoint");
constexpr const ParamDeclaration& kMiddleColour = RowOf(kDuotone, "DualtoneColorBetween");
constexpr const ParamDeclaration& kMiddleOpacity = RowOf(kDuotone, "DualtoneOpacityBetween");
constexpr const ParamDeclaration& kMiddlePosition = RowOf(kDuotone, "DualtoneMPos");
constexpr const ParamDeclaration& kUseGradient = RowOf(kDuotone, "UseGradient");
constexpr const ParamDeclaration& kGradientButton = RowOf(kDuotone, "P2Gradient");

// Gives the middle point in hundredths of a percent, or -1 when it is switched off. Whole percents
// are rounded first, so 33.4 becomes 3300. The limits 1 and 9999 keep the stop strictly between
// the end stops at 0 and 10000.
int MiddlePosition(const DuotoneValues& v) {
    if (!v.useMiddle)
        return -1;
    const double m = std::isfinite(v.middle) ? v.middle : 50.0;
    // The inner clamp comes before the rounding so that the value fits an int, also after the
    // multiplication by 100.
    return std::clamp(RoundEven(std::clamp(m, -1e6, 1e6)) * 100, 1, 9999);
}

} // namespace

// Decides whether the cached table can be kept, so a new field that affects the table has to be
// compared here as well.
bool CDuotoneEffect::Inputs::operator==(const Inputs& o) const {
    return colours == o.colours && alphas == o.alphas && middle == o.middle &&
           gradient == o.gradient && SameStops(colourStops, o.colourStops) &&
           SameStops(alphaStops, o.alphaStops);
}

const ObjectClass CDuotoneEffect::kClass{.id = 1129,
                                         .name = "CDuotoneEffect",
                                         .kind = {.flags = 0x10A,
                                                  .command = 35358,
                                                  .name = "Duotone",
                                                  .icon = 2,
                                                  .color1 = 0x75DBFF,
                                                  .order = 62},
                                         .placement = EffectPlacement::Whole};

CDuotoneEffect::CDuotoneEffect() : CEffectMember(kClass, kDuotone) {}

void CDuotoneEffect::SetGradientDialog(GradientDialog dialog) {
    g_GradientDialog = std::move(dialog);
}

int CDuotoneEffect::GetMiddlePosition(int frame) const {
    return MiddlePosition(EvaluateDeclared<DuotoneValues>(kDuotone, frame));
}

// Gathers what the table depends on at one frame. Colours and alphas are filled in both modes,
// because the gradient dialog takes them as its starting values; only the stops depend on the
// mode.
CDuotoneEffect::Inputs CDuotoneEffect::InputsAt(int frame) const {
    const DuotoneValues v = EvaluateDeclared<DuotoneValues>(kDuotone, frame);
    auto opacity = [](double x) -> std::uint32_t {
        // A value that is not finite counts as fully opaque.
        return std::uint32_t(std::clamp(std::isfinite(x) ? RoundEven(x) : 255, 0, 255));
    };
    Inputs in;
    // Only the low 24 bits are colour; opacity travels separately.
    const std::uint32_t start = v.from & 0xFFFFFF, end = v.to & 0xFFFFFF;
    const std::uint32_t a0 = opacity(v.opacityFrom), a1 = opacity(v.opacityTo);
    in.middle = MiddlePosition(v);
    std::uint32_t middle = 0, am = 0;
    if (in.middle >= 0) {
        middle = v.between & 0xFFFFFF;
        am = opacity(v.opacityBetween);
    } else {
        // With the middle point off, the middle colour is the mean of the ends, channel by
        // channel. Black and white give 127.5, which rounds to 128, so 0x808080. It goes into
        // colours only and adds no stop.
        for (int k = 0; k < 3; ++k) {
            const int c = RoundEven((((start >> (8 * k)) & 255) + ((end >> (8 * k)) & 255)) / 2.0);
            middle |= std::uint32_t(std::clamp(c, 0, 255)) << (8 * k);
        }
        am = std::uint32_t(std::clamp(RoundEven((a0 + a1) / 2.0), 0, 255));
    }
    in.colours = {start, end, middle};
    // Each opacity sits in the top byte here, while the alpha stops carry it in all four bytes.
    // FillEmptyGradientLists shifts it down again before spreading it.
    in.alphas = {a0 << 24, a1 << 24, am << 24};
    in.gradient = v.gradient;
    if (in.gradient) {
        in.colourStops = m_GradientColors;
        in.alphaStops = m_GradientAlphas;
    } else {
        // A stop is position, value and source. The source is 1 for the start, 2 for the end and 0
        // for what lies between, and positions run from 0 to 10000.
        in.colourStops.push_back({0, start, 1});
        in.alphaStops.push_back({0, Spread(a0), 1});
        if (in.middle >= 0) {
            in.colourStops.push_back({in.middle, middle, 0});
            in.alphaStops.push_back({in.middle, Spread(am), 0});
        }
        in.colourStops.push_back({10000, end, 2});
        in.alphaStops.push_back({10000, Spread(a1), 2});
    }
    return in;
}

void CDuotoneEffect::BuildLookupTable(int frame, CBufferedImage& table) const {
    const Inputs in = InputsAt(frame);
    // On failure the table is left without its 256 entries, which DrawAdjustments notices by
    // checking the width.
    if (!table.CreateIfNeeded(256, 1, 32, false))
        return;
    // The table is reused between frames, so old entries are wiped before the stops are merged in.
    std::fill_n(table.GetBits(), 256 * 4, std::uint8_t(0));
    qc::pixel::agg_ext::MergeGradientStops(false, in.colours.data(), in.alphas.data(),
                                           in.colourStops, in.alphaStops, nullptr, &table);
}

void CDuotoneEffect::InvalidateCache(bool withChildren) {
    // Any invalidation, from this class or from outside, also makes the next draw rebuild the
    // table.
    m_TableDirty = true;
    CAdjustmentsEffect::InvalidateCache(withChildren);
}

void CDuotoneEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CDuotoneEffect*>(source);
    // The gradient lists belong to this class, so the base copy cannot bring them along. The
    // cached table is not copied but marked for a rebuild.
    if (other && other != this && other->IsKindOf(kClassName)) {
        m_GradientColors = other->m_GradientColors;
        m_GradientAlphas = other->m_GradientAlphas;
        m_TableDirty = true;
    }
}

// Locks rows in the property grid. Gradient mode locks the middle point's switch and its three
// values; otherwise the three values are open only while the switch is on. The states follow the
// first key, not the current frame.
void CDuotoneEffect::UpdateItemStates() {
    CBaseParameter* use = Declared(kUseMiddle);
    CBaseParameter* middle = Declared(kMiddleColour);
    CBaseParameter* gradient = Declared(kUseGradient);
    if (!use || !middle || !gradient)
        return;
    std::int32_t g = 0, u = 0;
    bool gb = false, ub = false;
    gradient->GetKeyValue(0, &gb);
    use->GetKeyValue(0, &ub);
    g = gb, u = ub;
    SetParameterItemReadOnly(use, g != 0);
    const bool fixed = g != 0 || u == 0;
    SetParameterItemReadOnly(middle, fixed);
    SetParameterItemReadOnly(Declared(kMiddleOpacity), fixed);
    SetParameterItemReadOnly(Declared(kMiddlePosition), fixed);
}

void CDuotoneEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // Runs after the base class has filled the grid, so the locks are set on the refreshed rows.
    UpdateItemStates();
}

// Gives the dialog something to edit the first time. Each list is filled only when it is empty, so
// stops that were edited or loaded before survive.
void CDuotoneEffect::FillEmptyGradientLists(const Inputs& in) {
    if (m_GradientColors.empty()) {
        m_GradientColors.push_back({0, in.colours[0], 1});
        // The position is -1 with the middle point off and at least 1 with it on, so this test is
        // the switch.
        if (in.middle > 0)
            m_GradientColors.push_back({in.middle, in.colours[2], 0});
        m_GradientColors.push_back({10000, in.colours[1], 2});
    }
    if (m_GradientAlphas.empty()) {
        // The top byte comes down and is spread again: 0x80000000 becomes 0x80808080.
        m_GradientAlphas.push_back({0, Spread(in.alphas[0] >> 24), 1});
        if (in.middle > 0)
            m_GradientAlphas.push_back({in.middle, Spread(in.alphas[2] >> 24), 0});
        m_GradientAlphas.push_back({10000, Spread(in.alphas[1] >> 24), 2});
    }
}

bool CDuotoneEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!GetContainer())
        return result;
    auto changed = [&](const ParamDeclaration& row) {
        CBaseParameter* p = Declared(row);
        return p && p->IsChanged();
    };
    if (changed(kGradientButton)) {
        // The copy is taken before gradient mode is switched on and the lists are filled, so
        // cancelling undoes both.
        std::unique_ptr<CBaseObject> keep(Clone(0));
        if (CBaseParameter* gradient = Declared(kUseGradient)) {
            // Opening the gradient settings turns gradient mode on; it stays on only if the dialog
            // is accepted.
            gradient->SetKeyValue(0, true);
            gradient->UpdateGridItem();
        }
        // The dialog starts from the first keys of the parameters.
        const Inputs in = InputsAt(0);
        FillEmptyGradientLists(InputsAt(CurrentFrame()));
        // The dialog receives the effect itself along with the start, end and middle values. A
        // missing dialog gives false, like a cancelled one.
        const bool ok = g_GradientDialog && g_GradientDialog(*this, in.colours, in.alphas);
        if (ok) {
            // The lists are put in position order after editing. The sort is stable, so stops at
            // the same position keep the order they had, which matters where a colour jumps.
            std::stable_sort(m_GradientColors.begin(), m_GradientColors.end(),
                             qc::pixel::agg_ext::StopPositionLess);
            std::stable_sort(m_GradientAlphas.begin(), m_GradientAlphas.end(),
                             qc::pixel::agg_ext::StopPositionLess);
        } else if (keep) {
            Copy(keep.get(), 0);
        }
        // Needed on both outcomes, since the lists and the switch may have changed or been put
        // back.
        InvalidateCache();
        UpdateItemStates();
    }
    // Switching the mode swaps the source of the stops and also changes which rows are locked.
    if (changed(kUseGradient)) {
        InvalidateCache();
        UpdateItemStates();
    }
    // The colours, opacities and the middle point's switch and position.
    for (const ParamDeclaration* row : kRedrawRows)
        if (changed(*row))
            InvalidateCache();
    // The redraw for this switch was already asked for in the loop above; only the locks remain.
    if (changed(kUseMiddle))
        UpdateItemStates();
    return result;
}

// Compares the stops at the given time with those of the last draw, so the answer depends on
// DrawAdjustments having stored them. Outside gradient mode it is true before the first draw,
// because the stored lists are still empty.
bool CDuotoneEffect::IsAnimatedAt(int time) const {
    if (CAdjustmentsEffect::IsAnimatedAt(time))
        return true;
    const Inputs in = InputsAt(time);
    // Outside gradient mode the middle stops count only with a middle position above 0.
    auto plain = [&](const std::vector<GradientStop>& stops) {
        // This filter has to match the one in DrawAdjustments, or equal stops would look different
        // and the effect would always count as animated.
        std::vector<GradientStop> kept;
        for (const GradientStop& s : stops)
            if (s.source != 0 || in.middle > 0)
                kept.push_back(s);
        return kept;
    };
    if (in.gradient)
        return !SameStops(m_LastColours, in.colourStops) || !SameStops(m_LastAlphas, in.alphaStops);
    return !SameStops(m_LastColours, plain(in.colourStops)) ||
           !SameStops(m_LastAlphas, plain(in.alphaStops));
}

void CDuotoneEffect::DrawAdjustments(CBufferedImage& source) {
    const int frame = CurrentFrame();
    // Rebuilt when invalidated or whenever the evaluated stops differ from the table's.
    Inputs in = InputsAt(frame);
    if (m_TableDirty || m_Table.Width() == 0 || !(in == m_Built)) {
        BuildLookupTable(frame, m_Table);
        m_Built = in;
        m_TableDirty = false;
    }
    // Remembers the stops of this draw for IsAnimatedAt, before the table check that can end the
    // method early.
    m_LastColours.clear();
    m_LastAlphas.clear();
    for (const GradientStop& s : in.colourStops)
        if (in.gradient || s.source != 0 || in.middle > 0)
            m_LastColours.push_back(s);
    for (const GradientStop& s : in.alphaStops)
        if (in.gradient || s.source != 0 || in.middle > 0)
            m_LastAlphas.push_back(s);
    CBufferedImage& own = GetBufferedImage();
    const std::uint8_t* palette = m_Table.GetBits();
    // Everything below reads 256 entries of 4 bytes, so a table of any other width ends the draw
    // with no picture.
    if (m_Table.Width() != 256 || !palette) {
        QC_LOG_ERROR("DualTone effect lut buffer size is wrong: %u", unsigned(m_Table.Width()));
        own.Release();
        return;
    }
    // The table as rows of red, green, blue and alpha fractions for the shader.
    std::vector<float> rows(256 * 4);
    // The palette holds blue, green, red, alpha per entry; the shader table holds one row of 256
    // per channel, red first. For entry 10, red goes from byte 42 to rows[10] and alpha from byte
    // 43 to rows[778].
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
            rows[std::size_t(c * 256 + i)] = palette[i * 4 + (c < 3 ? 2 - c : 3)] / 255.0f;
    auto pass = qc::effects::EffectPass(*this, 1103, "GL_SHADER_DUALTONE", &m_ShaderText);
    // The pass keeps only a pointer, so rows has to stay alive until DrawAdjustment returns.
    pass.table = &rows;
    pass.tableRows = 4;
    pass.dataWidth = 256;
    // Rows recoloured by their HLS lightness; the lightness is a byte, so the table is never read
    // past its 256 entries.
    auto recolour = [palette](const qc::pixel::ImageView& from, const qc::pixel::ImageView& to,
                              std::uint64_t, std::int32_t first, std::int32_t count) {
        // Each call handles only its own stripe of rows, and its scratch values are local, so
        // stripes share nothing but the palette they read.
        for (std::int32_t y = first; y < first + count; ++y) {
            const std::uint8_t* in = qc::pixel::GetRowAddress(from.data, y, from.stride);
            std::uint8_t* out = qc::pixel::GetRowAddress(to.data, y, to.stride);
            for (std::int32_t x = 0; x < to.width; ++x) {
                // The conversion takes red first while pixels are stored blue first. The lightness
                // is the second byte of its result.
                const std::uint8_t rgb[3] = {in[4 * x + 2], in[4 * x + 1], in[4 * x]};
                std::uint8_t hls[3] = {0, 0, 0};
                (void)qc::ipp::RGBToHLS_Pixel(rgb, hls);
                const std::uint8_t* entry = palette + 4 * hls[1];
                const int a = entry[3];
                // Lays the table colour over the pixel by the entry's alpha; adding 127 rounds to
                // the nearest value. Entry 200 at alpha 128 over 100 gives (25600 + 12700 + 127) /
                // 255 = 150.
                for (int c = 0; c < 3; ++c)
                    out[4 * x + c] =
                        std::uint8_t((entry[c] * a + in[4 * x + c] * (255 - a) + 127) / 255);
                // The entry's alpha only weighs the colours; the pixel keeps its own alpha.
                out[4 * x + 3] = in[4 * x + 3];
            }
        }
        return std::int32_t(0);
    };
    qc::effects::DrawAdjustment(*this, source,
                                {"CDualTone", "DualTone effect", &pass,
                                 [&](const int* threads, qc::pixel::EffectKernelParams& k) {
                                     const auto& s = k.source;
                                     const auto& t = k.target;
                                     const qc::pixel::StripeOptions options =
                                         CEffectsDrawHelper::DefaultStripeOptions(threads);
                                     (void)qc::pixel::RunStripedKernel(
                                         nullptr, s.lowestRow, s.workWidth, s.workHeight, s.pitch,
                                         t.lowestRow, t.workWidth, t.workHeight, t.pitch, recolour,
                                         &options);
                                     // Has to follow the recolouring, because it mixes the
                                     // finished target rows with the source.
                                     CEffectsDrawHelper::OpacityMix(k);
                                 }});
}

bool CDuotoneEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kDuotoneSection);
    // Storage without this section still loads: the method reports success and leaves the lists as
    // they were.
    if (section.IsPropertiesFailed())
        return true;
    auto read = [&](std::vector<GradientStop>& list, const std::string& name) {
        list.clear();
        std::int32_t count = 0;
        (void)section.ReadInt(name + "sCount", &count);
        // A missing count reads as 0 and a negative one becomes 0, while the upper limit keeps a
        // damaged count from growing the list without bound.
        count = std::clamp(count, 0, 10000);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            GradientStop stop;
            std::int32_t value = 0;
            (void)section.ReadInt(name + n, &value);
            // Save writes the value as unsigned and it is read back as signed. The cast restores
            // the same 32 bits, so -1 becomes 0xFFFFFFFF again.
            stop.value = std::uint32_t(value);
            (void)section.ReadInt(name + "Pos" + n, &stop.position);
            (void)section.ReadInt(name + "Src" + n, &stop.source);
            list.push_back(stop);
        }
    };
    read(m_GradientColors, "GradientColor");
    read(m_GradientAlphas, "GradientAlfa");
    section.CloseProperties();
    m_TableDirty = true;
    return true;
}

// Writes the gradient lists in both modes, so stops edited earlier are kept while gradient mode is
// off. The key names, including the spelling Alfa, have to match those in Load.
bool CDuotoneEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kDuotoneSection);
    if (!section.IsPropertiesFailed()) {
        auto write = [&](const std::vector<GradientStop>& list, const std::string& name) {
            bool ok = section.WriteInt(name + "sCount", std::int32_t(list.size()));
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string n = std::to_string(i);
                // The write stands before ok in the condition, so the remaining values are still
                // written after one has failed.
                ok = section.WriteUInt(name + n, list[i].value) && ok;
                ok = section.WriteInt(name + "Pos" + n, list[i].position) && ok;
                ok = section.WriteInt(name + "Src" + n, list[i].source) && ok;
            }
            return ok;
        };
        section.UpdatePropertiesResult(write(m_GradientColors, "GradientColor"));
        section.UpdatePropertiesResult(write(m_GradientAlphas, "GradientAlfa"));
    }
    // The base class saves even when the section could not be created, and its result passes
    // through the section, which is closed only afterwards.
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void RegisterGradingEffectClasses(CObjectFactory& factory) {
    factory.Register<CColorGradingEffect>();
    factory.Register<CDuotoneEffect>();
}
