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

struct Threshold {
    const char* key;
    const char* caption;
    int textId;
    std::int32_t value, minimum, maximum;
};
constexpr Threshold kInner[] = {
    {"MinBrightnessThreshold", "Min brightness threshold", 26701, 50, 0, 255},
    {"MinChromaticityUThreshold", "Min chromaticityU threshold", 26702, 20, 0, 255},
    {"MinChromaticityVThreshold", "Min chromaticityV threshold", 26703, 20, 0, 255}};
constexpr Threshold kOuter[] = {
    {"MaxBrightnessThreshold", "Max brightness threshold", 26705, 128, 0, 255},
    {"MaxChromaticityUThreshold", "Max chromaticityU threshold", 26706, 50, 0, 255},
    {"MaxChromaticityVThreshold", "Max chromaticityV threshold", 26707, 50, 0, 255},
    {"AlfaFactor", "Alfa factor", 26708, 200, 1, 1024},
    {"AlfaOffset", "Alfa offset", 26709, 0, -256, 256}};

std::int32_t First(CBaseObject& e, const char* key) {
    std::int32_t v = 0;
    if (CBaseParameter* p = e.FindParameter(key))
        p->GetKeyValue(0, &v);
    return v;
}

} // namespace

CBackgroundRemoverEffect::CBackgroundRemoverEffect() {
    auto& list = GetParameters();
    auto append = [&](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(int(list.size()), std::move(p));
    };
    auto category = std::make_unique<CParameterCat>(nullptr, 1, "BackgroundRemoverSettings",
                                                    "Background remover settings");
    category->SetTextsById(26690);
    CBaseParameter* top = append(std::move(category));
    auto mode = std::make_unique<CParameterEnum>(top, 0, "Mode", "Mode");
    mode->SetTextsById(26691);
    mode->AddItemById(26692, 0)->AddItemById(26693, 1);
    append(std::move(mode));
    auto image = std::make_unique<CParameterEnum>(top, -1, "Image", "Chromakey mask");
    image->SetTextsById(26695);
    append(std::move(image));
    auto factor =
        std::make_unique<CParameterComplexLong>(top, 40, "MaskResizeFactor", "Mask resize factor");
    factor->SetRange(1, 2048);
    factor->SetTextsById(26698)->SetEditFlags(5)->SetFlags(4);
    append(std::move(factor));
    auto resize = std::make_unique<CParameterEnum>(top, 2, "ResizeMode", "Resize mode");
    resize->SetTextsById(26071);
    for (int i = 0; i < 5; ++i)
        resize->AddItemById(26072 + i, 1 << i);
    append(std::move(resize));
    auto colour =
        std::make_unique<CParameterColor>(top, 0x00FF00u, "BackgroundColor", "Chromakey color");
    colour->SetTextsById(26699);
    append(std::move(colour));
    auto addLong = [&](const Threshold& t) {
        auto p = std::make_unique<CParameterComplexLong>(top, t.value, t.key, t.caption);
        p->SetRange(t.minimum, t.maximum);
        p->SetTextsById(t.textId)->SetEditFlags(7);
        append(std::move(p));
    };
    for (const Threshold& t : kInner)
        addLong(t);
    auto adaptive = std::make_unique<CParameterBool>(top, 0, "AddaptiveAlfa", "Adaptive alfa");
    adaptive->SetTextsById(26704);
    append(std::move(adaptive));
    for (const Threshold& t : kOuter)
        addLong(t);
    SetClassId(1403);
    SetType(qc::base::GetClassDisplayName(1403, true));
}

CBackgroundRemoverEffect::~CBackgroundRemoverEffect() {
    m_MaskImage.Release();
    m_Mask = {};
}

void CBackgroundRemoverEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* from = dynamic_cast<const CBackgroundRemoverEffect*>(source))
        if (flags == 0 || (flags & 8))
            (void)SetResource(0, from->m_Mask);
}

ResourceRef CBackgroundRemoverEffect::GetResource(int index) const {
    return index == 0 ? m_Mask : CAdjustmentsEffect::GetResource(index);
}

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
    return CAdjustmentsEffect::Save(storage, context) && ok;
}

bool CBackgroundRemoverEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(qc::effects::kBackgroundRemoverSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t mode = 0;
    if (section.ReadInt("Mode", &mode)) {
        auto read = [&](const char* key, std::int32_t def) {
            std::int32_t v = def;
            (void)section.ReadIntDef(key, &v, def);
            return v;
        };
        FindParameter("Mode")->SetKeyValue(0, mode);
        FindParameter("ResizeMode")->SetKeyValue(0, read("ResizeMode", 2));
        FindParameter("BackgroundColor")
            ->SetKeyValue(0, std::uint32_t(read("BackgroundColor", 0x00FF00)));
        FindParameter("AddaptiveAlfa")->SetKeyValue(0, read("AddaptiveAlfa", 0));
        auto both = [&](const char* key, std::int32_t def) {
            if (auto* p = dynamic_cast<CParameterComplexLong*>(FindParameter(key))) {
                const std::int32_t v = read(key, def);
                p->SetStartEndValues(v, v);
            }
        };
        both("MaskResizeFactor", 40);
        for (const Threshold& t : kInner)
            both(t.key, t.value);
        for (const Threshold& t : kOuter)
            both(t.key, t.value);
    } else {
        (void)LoadLegacyParameters(section);
    }
    if (GetContainer())
        qc::effects::LoadMaskId(section, context, *this);
    return true;
}

CBufferedImage* CBackgroundRemoverEffect::MaskPicture() {
    return qc::effects::ResourcePicture(m_Mask);
}

void CBackgroundRemoverEffect::DrawAdjustments(CBufferedImage& source) {
    const ParameterEvaluationContext at{CurrentFrame(), GetDuration()};
    auto value = [&](const char* key) {
        const auto* p = dynamic_cast<const CParameterComplexLong*>(FindParameter(key));
        const double v = p ? EvaluateLongAt(*p, at) : 0.0;
        return std::isfinite(v) ? std::int32_t(std::lround(std::clamp(v, -1e6, 1e6))) : 0;
    };
    const std::int32_t mode = First(*this, "Mode");
    const std::int32_t adaptive = First(*this, "AddaptiveAlfa") != 0;
    std::uint32_t key = 0x00FF00;
    FindParameter("BackgroundColor")->GetKeyValue(0, &key);
    const std::int32_t iy = value("MinBrightnessThreshold"),
                       iu = value("MinChromaticityUThreshold"),
                       iv = value("MinChromaticityVThreshold"),
                       oy = value("MaxBrightnessThreshold"),
                       ou = value("MaxChromaticityUThreshold"),
                       ov = value("MaxChromaticityVThreshold"), factor = value("AlfaFactor"),
                       offset = value("AlfaOffset");
    if (mode != 0) {
        if (!m_Mask) {
            GetBufferedImage().Release();
            return;
        }
        if (!ImageHoldsPicture(m_MaskImage)) {
            CBufferedImage* picture = MaskPicture();
            if (!picture || !picture->GetBits()) {
                GetBufferedImage().Release();
                return;
            }
            const std::int32_t factor = value("MaskResizeFactor");
            const auto [w, h] = qc::effects::ShrunkSize(*picture, factor);
            if (!m_MaskImage.Create(w, h, 32, false)) {
                QC_LOG_ERROR("CBackgroundRemoverEffect Image allocation fail");
                GetBufferedImage().Release();
                return;
            }
            if (!qc::effects::ShrinkPicture(*picture, factor, First(*this, "ResizeMode"),
                                            qc::effects::LowestRow(m_MaskImage),
                                            std::abs(m_MaskImage.Stride()))) {
                m_MaskImage.Release();
                GetBufferedImage().Release();
                return;
            }
        }
    }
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
                 qc::pixel::CEffectsDrawHelper::RemoveBackgroundByColor(threads, k, key & 0xFFFFFF,
                                                                        0, iy, iu, iv, oy, ou, ov,
                                                                        adaptive, factor, offset);
             }
         }});
    if (ImageHoldsPicture(GetBufferedImage()))
        GetBufferedImage().SetOpaque(false);
}

void CBackgroundRemoverEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    (void)qc::effects::FillMaskImageList(*this, true);
}

int CBackgroundRemoverEffect::OnPropertyChanged(PropertyChange& change) {
    m_ImageBefore = qc::effects::MaskImageValue(*this);
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    m_ImageBefore.reset();
    return result;
}

bool CBackgroundRemoverEffect::OnPropertyChanged(CBaseParameter* item) {
    // The value before the edit, read before the grid's value reached the parameter.
    const std::int32_t imageBefore = m_ImageBefore.value_or(qc::effects::MaskImageValue(*this));
    bool refill = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return refill;
    if (item->GetKeyName() == "Image" && qc::effects::ChooseMaskImage(*this, false, imageBefore)) {
        m_MaskImage.Release();
        refill = true;
    }
    const std::string& key = item->GetKeyName();
    if (key == "Mode" || key == "MaskResizeFactor" || key == "ResizeMode")
        m_MaskImage.Release();
    if (key == "Mode" || key == "BackgroundColor") {
        qc::pixel::DeletePrivateSettings(KernelContext());
        InvalidateCache();
        refill = true;
    }
    return refill;
}
