/*
 * Makes the background of an image transparent by passing it to a pixel kernel that works against
 * a key colour, or against a mask picture when the mode is not 0. The table of declarations
 * defines the parameters and ties most of them to a struct that is evaluated for the current frame
 * at each draw. The mask resource is kept apart from its shrunk copy, which is built at the first
 * draw that needs it and then reused. Code that changes the mask, its resize settings or the mode
 * therefore releases that copy, and the next draw builds it again.
 */
#include "effects/transparency/BackgroundRemoverEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/transparency/MaskResource.h"
#include "model/library/ResourceImage.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/Evaluation.h"
#include "model/params/ParamDeclaration.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/resize/ImageResize.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::params;

// Receives the evaluated parameters through the Into bindings of kRemover. The initial values
// repeat the defaults of the rows, so a change to one belongs in both places. Thresholds stay
// doubles until Whole rounds them for the kernels.
struct RemoverValues {
    int mode = 0, resizeMode = 2;
    bool adaptive = false;
    std::uint32_t key = 0x00FF00u;
    double maskFactor = 40, minY = 50, minU = 20, minV = 20, maxY = 128, maxU = 50, maxV = 50,
           alphaFactor = 200, alphaOffset = 0;
};
// 0 works by colour, 1 by mask picture; drawing treats any value but 0 as the latter.
constexpr ParamChoice kModes[] = {ChoiceId(26692, 0), ChoiceId(26693, 1)};
constexpr ParamChoice kResizeModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4),
                                        ChoiceId(26075, 8), ChoiceId(26076, 16)};
// A key-framed threshold in its range.
constexpr ParamDeclaration Threshold(const char* key, int textId, const char* caption,
                                     std::int32_t value, std::int32_t lo, std::int32_t hi) {
    return Keyed(key, value).Range(lo, hi).Texts(textId, caption).Edit(7);
}
// clang-format off
constexpr ParamDeclaration kRemover[] = {
    Category("BackgroundRemoverSettings").Texts(26690, "Background remover settings"),
    Choice("Mode", 0).Texts(26691, "Mode").Choices(kModes).Into<&RemoverValues::mode>(),
    Choice("Image", -1).Texts(26695, "Chromakey mask"),
    Keyed("MaskResizeFactor", 40).Range(1, 2048).Texts(26698, "Mask resize factor").Edit(5)
        .Flags(4).Into<&RemoverValues::maskFactor>(),
    Choice("ResizeMode", 2).Texts(26071, "Resize mode").Choices(kResizeModes)
        .Into<&RemoverValues::resizeMode>(),
    Colour("BackgroundColor", 0x00FF00u).Texts(26699, "Chromakey color")
        .Into<&RemoverValues::key>(),
    Threshold("MinBrightnessThreshold", 26701, "Min brightness threshold", 50, 0, 255)
        .Into<&RemoverValues::minY>(),
    Threshold("MinChromaticityUThreshold", 26702, "Min chromaticityU threshold", 20, 0, 255)
        .Into<&RemoverValues::minU>(),
    Threshold("MinChromaticityVThreshold", 26703, "Min chromaticityV threshold", 20, 0, 255)
        .Into<&RemoverValues::minV>(),
    Switch("AddaptiveAlfa", false).Texts(26704, "Adaptive alfa").Into<&RemoverValues::adaptive>(),
    Threshold("MaxBrightnessThreshold", 26705, "Max brightness threshold", 128, 0, 255)
        .Into<&RemoverValues::maxY>(),
    Threshold("MaxChromaticityUThreshold", 26706, "Max chromaticityU threshold", 50, 0, 255)
        .Into<&RemoverValues::maxU>(),
    Threshold("MaxChromaticityVThreshold", 26707, "Max chromaticityV threshold", 50, 0, 255)
        .Into<&RemoverValues::maxV>(),
    Threshold("AlfaFactor", 26708, "Alfa factor", 200, 1, 1024)
        .Into<&RemoverValues::alphaFactor>(),
    Threshold("AlfaOffset", 26709, "Alfa offset", 0, -256, 256)
        .Into<&RemoverValues::alphaOffset>(),
};
// clang-format on
constexpr const ParamDeclaration& kMode = RowOf(kRemover, "Mode");
// This row has no Into binding: drawing takes the picture from m_Mask, and the parameter serves
// the list in the grid and the helpers that choose or load a mask.
constexpr const ParamDeclaration& kImage = RowOf(kRemover, "Image");
constexpr const ParamDeclaration& kMaskFactor = RowOf(kRemover, "MaskResizeFactor");
constexpr const ParamDeclaration& kResizeMode = RowOf(kRemover, "ResizeMode");
constexpr const ParamDeclaration& kKeyColour = RowOf(kRemover, "BackgroundColor");
// The spelling of the key is part of the stored format. Load reads the section with the same
// letters, so correcting it would lose the value in existing files.
constexpr const ParamDeclaration& kAdaptive = RowOf(kRemover, "AddaptiveAlfa");
// The rows whose start and end values an older section gives at once: the mask factor and the
// thresholds.
constexpr const ParamDeclaration* kBothRows[] = {&RowOf(kRemover, "MaskResizeFactor"),
                                                 &RowOf(kRemover, "MinBrightnessThreshold"),
                                                 &RowOf(kRemover, "MinChromaticityUThreshold"),
                                                 &RowOf(kRemover, "MinChromaticityVThreshold"),
                                                 &RowOf(kRemover, "MaxBrightnessThreshold"),
                                                 &RowOf(kRemover, "MaxChromaticityUThreshold"),
                                                 &RowOf(kRemover, "MaxChromaticityVThreshold"),
                                                 &RowOf(kRemover, "AlfaFactor"),
                                                 &RowOf(kRemover, "AlfaOffset")};

// A key-framed value as the kernels take it: rounded, finite and within a million.
std::int32_t Whole(double v) {
    // The finite test comes first because clamp lets NaN through. Clamping before lround keeps the
    // result inside 32 bits. So 49.5 gives 50, 5e9 gives 1000000, and infinity gives 0 rather than
    // the limit.
    return std::isfinite(v) ? std::int32_t(std::lround(std::clamp(v, -1e6, 1e6))) : 0;
}

} // namespace

const ObjectClass CBackgroundRemoverEffect::kClass{.id = 1403,
                                                   .name = "CBackgroundRemoverEffect",
                                                   .kind = {.flags = 0x8000080A,
                                                            .nameString = 26719,
                                                            .name = "BackgroundRemover",
                                                            .icon = 2,
                                                            .color1 = 0x9DE5FF,
                                                            .order = 96}};

CBackgroundRemoverEffect::CBackgroundRemoverEffect() {
    DeclareEffect(kRemover);
    InitClass(kClass);
}

CBackgroundRemoverEffect::~CBackgroundRemoverEffect() {
    m_MaskImage.Release();
    m_Mask = {};
}

// Besides what the base copies, the mask reference is taken over when flags is 0 or has bit 8 set.
// It goes through SetResource so that this object's output and shrunk mask are dropped too; the
// shrunk copy of the source object is not taken but rebuilt on drawing. A source of another class
// gives only the base part.
void CBackgroundRemoverEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* from = dynamic_cast<const CBackgroundRemoverEffect*>(source))
        if (flags == 0 || (flags & 8))
            (void)SetResource(0, from->m_Mask);
}

ResourceRef CBackgroundRemoverEffect::GetResource(int index) const {
    return index == 0 ? m_Mask : CAdjustmentsEffect::GetResource(index);
}

// Index 0 is the mask; other indexes belong to the base. Both buffers are released before the kind
// is checked, so a resource that is not an image returns false and also leaves the effect without
// its former mask. An empty reference is accepted and clears the mask.
bool CBackgroundRemoverEffect::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CAdjustmentsEffect::SetResource(index, resource);
    GetBufferedImage().Release();
    m_MaskImage.Release();
    if (resource && resource->GetKind() != IResource::kImage) {
        m_Mask = {};
        return false;
    }
    m_Mask = resource;
    return true;
}

bool CBackgroundRemoverEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    const bool ok = qc::effects::SaveMaskId(storage, m_Mask);
    // The base call stands left of && so that it runs even when writing the mask id failed; the
    // other way round, the parameters would be skipped.
    return CAdjustmentsEffect::Save(storage, context) && ok;
}

// Returns true in every case. The base loads first, and values found in the effect's own section
// then replace what it set.
bool CBackgroundRemoverEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(qc::effects::kBackgroundRemoverSection);
    // Having no such section is no error: the parameters stay as the base loaded them.
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t mode = 0;
    // The presence of Mode tells two layouts apart. With it, each setting is one plain integer
    // under its own key; without it, LoadLegacyParameters reads the section.
    if (section.ReadInt("Mode", &mode)) {
        auto read = [&](const char* key, std::int32_t def) {
            std::int32_t v = def;
            (void)section.ReadIntDef(key, &v, def);
            return v;
        };
        Declared(kMode)->SetKeyValue(0, mode);
        Declared(kResizeMode)->SetKeyValue(0, read("ResizeMode", 2));
        Declared(kKeyColour)->SetKeyValue(0, std::uint32_t(read("BackgroundColor", 0x00FF00)));
        Declared(kAdaptive)->SetKeyValue(0, read("AddaptiveAlfa", 0));
        for (const ParamDeclaration* row : kBothRows) {
            const ParamDeclaration& d = *row;
            if (auto* p = dynamic_cast<CParameterComplexLong*>(Declared(d))) {
                // The default comes from the row itself, so an absent AlfaFactor gives 200. Start
                // and end get the same number, which makes the value constant over time.
                const std::int32_t v = read(d.key.data(), std::int32_t(d.defaultValue));
                p->SetStartEndValues(v, v);
            }
        }
    } else {
        (void)LoadLegacyParameters(section);
    }
    // Applies to both layouts, but an effect without a container skips it and loads no mask here.
    if (GetContainer())
        qc::effects::LoadMaskId(section, context, *this, Declared(kImage));
    return true;
}

CBufferedImage* CBackgroundRemoverEffect::MaskPicture() {
    return qc::effects::ResourcePicture(m_Mask);
}

// Prepares the shrunk mask if the mode needs one, then runs the matching kernel. Every early exit
// releases the output buffer first, so a failed draw leaves no picture from an earlier frame
// behind.
void CBackgroundRemoverEffect::DrawAdjustments(CBufferedImage& source) {
    const RemoverValues v = EvaluateDeclared<RemoverValues>(kRemover, CurrentFrame());
    const std::int32_t mode = v.mode;
    const std::int32_t adaptive = v.adaptive ? 1 : 0;
    const std::uint32_t key = v.key;
    // The names starting with i hold the Min thresholds and those starting with o the Max ones,
    // each for brightness, U and V; the kernels take them in this order.
    const std::int32_t iy = Whole(v.minY), iu = Whole(v.minU), iv = Whole(v.minV),
                       oy = Whole(v.maxY), ou = Whole(v.maxU), ov = Whole(v.maxV),
                       factor = Whole(v.alphaFactor), offset = Whole(v.alphaOffset);
    if (mode != 0) {
        if (!m_Mask) {
            GetBufferedImage().Release();
            return;
        }
        // An existing shrunk mask is used as it is, without a check against the current settings.
        // Any new setting that affects its pixels must release m_MaskImage when it changes.
        if (!ImageHoldsPicture(m_MaskImage)) {
            CBufferedImage* picture = MaskPicture();
            if (!picture || !picture->GetBits()) {
                GetBufferedImage().Release();
                return;
            }
            const std::int32_t shrink = Whole(v.maskFactor);
            const auto [w, h] = qc::effects::ShrunkSize(*picture, shrink);
            if (!m_MaskImage.Create(w, h, 32, false)) {
                QC_LOG_ERROR("CBackgroundRemoverEffect Image allocation fail");
                GetBufferedImage().Release();
                return;
            }
            // A stride can be negative, so the target is given as its lowest row together with a
            // positive step.
            if (!qc::effects::ShrinkPicture(*picture, shrink, v.resizeMode,
                                            qc::effects::LowestRow(m_MaskImage),
                                            std::abs(m_MaskImage.Stride()))) {
                // Without this release the next draw would find an allocated image, take it for a
                // finished mask and skip the shrinking.
                m_MaskImage.Release();
                GetBufferedImage().Release();
                return;
            }
        }
    }
    // In colour mode this image may be empty; the kernel callback reads it only when the mode is
    // not 0.
    CBufferedImage* mask = &m_MaskImage;
    qc::effects::DrawAdjustment(
        *this, source,
        {"CBackgroundRemoverEffect", "CBackgroundRemoverEffect", nullptr,
         [&](const int* threads, qc::pixel::EffectKernelParams& k) {
             if (mode != 0) {
                 const qc::pixel::ImageView view{mask->GetBits(), mask->Width(), mask->Height(),
                                                 mask->Stride()};
                 qc::pixel::CEffectsDrawHelper::RemoveBackgroundByImage(
                     threads, k, &view, 0, iy, iu, iv, oy, ou, ov, adaptive, factor, offset);
             } else {
                 // The mask keeps the three colour bytes and clears the top one: 0xFF00FF00
                 // becomes 0x00FF00.
                 qc::pixel::CEffectsDrawHelper::RemoveBackgroundByColor(threads, k, key & 0xFFFFFF,
                                                                        0, iy, iu, iv, oy, ou, ov,
                                                                        adaptive, factor, offset);
             }
         }});
    // The removed background exists only in the alpha channel, so the output must not count as
    // opaque. The check is needed because drawing may have left no picture.
    if (ImageHoldsPicture(GetBufferedImage()))
        GetBufferedImage().SetOpaque(false);
}

void CBackgroundRemoverEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    (void)qc::effects::FillMaskImageList(*this, Declared(kImage), true);
}

// Notes the mask choice before the base handles the edit, since afterwards the parameter already
// holds the new value. The other overload picks it up from m_ImageBefore. The reset keeps a later
// direct call of that overload from using an outdated choice.
int CBackgroundRemoverEffect::OnPropertyChanged(PropertyChange& change) {
    m_ImageBefore = qc::effects::MaskImageValue(*this, Declared(kImage));
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    m_ImageBefore.reset();
    return result;
}

// Passes the edit to the base, then drops whatever was computed from the changed parameter. The
// result is true if the base asks for a refill, a new mask was chosen, or the mode or key colour
// changed. A null item gets the base handling only.
bool CBackgroundRemoverEffect::OnPropertyChanged(CBaseParameter* item) {
    // The value before the edit, read before the grid's value reached the parameter.
    const std::int32_t imageBefore =
        m_ImageBefore.value_or(qc::effects::MaskImageValue(*this, Declared(kImage)));
    bool refill = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return refill;
    if (item->GetKeyName() == kImage.key &&
        qc::effects::ChooseMaskImage(*this, Declared(kImage), false, imageBefore)) {
        m_MaskImage.Release();
        refill = true;
    }
    // These three decide whether and how the mask is shrunk, so the copy made with the old values
    // must go. Thresholds and alpha settings are passed to the kernel at each draw and need no
    // release.
    if (item == Declared(kMode) || item == Declared(kMaskFactor) || item == Declared(kResizeMode))
        m_MaskImage.Release();
    if (item == Declared(kMode) || item == Declared(kKeyColour)) {
        // What the kernels keep under this effect's context belongs to the former mode or colour,
        // so it is deleted along with the cached result. A change of mode passes through both this
        // block and the release above.
        qc::pixel::DeletePrivateSettings(KernelContext());
        InvalidateCache();
        refill = true;
    }
    return refill;
}
