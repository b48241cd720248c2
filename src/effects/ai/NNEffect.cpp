/*
 * Runs a frame through a trained style network and keeps the choice of network consistent between
 * the property grid, saved files and the loaded component. The MD5 string is the lasting identity
 * of the choice, while the list's key is a position in the catalogue and is worked out again from
 * the MD5. Edits store the MD5 and clear the loaded flag, and the next draw loads the file.
 * DrawAdjustments settles model, component and settings, then hands Stylize to the shared
 * adjustment draw. A released own image means that nothing was drawn.
 */
#include "effects/ai/NNEffect.h"

#include <algorithm>
#include <memory>

#include "effects/ai/StyleModels.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/FirstKey.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppImage.h"
#include "platform/media/classes/Create.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::params;
namespace ai = qc::effects::ai;

const FMTID FMTID_AiEffectValues = {
    0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};

namespace {

// Height and width share one number, so a width has to stay below 65536: 360 * 65536 + 640 =
// 23593600, which Stylize splits into 23593600 % 65536 = 640 and 23593600 / 65536 = 360.
constexpr std::int32_t kDefaultResolution = 360 * 65536 + 640;
// The last entry's 0 splits into a zero width and height, which Stylize takes as the source's own
// size. 480P is 800 x 480, a 5:3 shape among 16:9 sizes.
constexpr ParamChoice kResolutions[] = {ChoiceText("180P", 180 * 65536 + 320),
                                        ChoiceText("288P", 288 * 65536 + 512),
                                        ChoiceText("360P", 360 * 65536 + 640),
                                        ChoiceText("480P", 480 * 65536 + 800),
                                        ChoiceText("720P", 720 * 65536 + 1280),
                                        ChoiceText("1080P", 1080 * 65536 + 1920),
                                        ChoiceId(20060, 0)};
constexpr ParamChoice kResizeModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4),
                                        ChoiceId(26075, 8), ChoiceId(26076, 16)};

// One frame's settings, filled through the Into targets of kStyle. The model row has no field here
// because it is read from its first key instead.
struct StyleValues {
    bool keepColors = false;
    int resolution = kDefaultResolution, resizeMode = 2;
};
// clang-format off
constexpr ParamDeclaration kStyle[] = {
    Category("DNN_StyleGan").TextKey("DNN_SG.Settings", "Deep neural network settings").Expanded(),
    Choice("DNN_StyleGan_Type", 0).TextKey("DNN_SG.Effect", "Model").Expanded(),
    Switch("DNN_StyleGan_Colors", false).TextKey("DNN_SG.KeepColors", "Keep original colors")
        .Into<&StyleValues::keepColors>(),
    Choice("DNN_StyleGan_Resolution", kDefaultResolution).Texts(28621, "Rendering resolution")
        .Expanded().Choices(kResolutions).Into<&StyleValues::resolution>(),
    Choice("ResizeMode", 2).Texts(26071, "Resize mode").Choices(kResizeModes)
        .Into<&StyleValues::resizeMode>(),
};
// clang-format on
constexpr const ParamDeclaration& kModel = RowOf(kStyle, "DNN_StyleGan_Type");

using qc::effects::FirstKey;

} // namespace

const ObjectClass CNNEffect::kClass{.id = 1611,
                                    .name = "CNNEffect",
                                    .kind = {.flags = 0x100A,
                                             .command = 35211,
                                             .name = "AIArtGenerator",
                                             .icon = 7,
                                             .color1 = 0xFAE682,
                                             .order = 107},
                                    .placement = EffectPlacement::Whole};

CNNEffect::CNNEffect() : CEffectMember(kClass, kStyle) {
    FillModelEnum();
}

CParameterEnum* CNNEffect::ModelParameter() const {
    return dynamic_cast<CParameterEnum*>(Declared(kModel));
}

// The component is the first member declared and would be destroyed last of them; this lets it go
// while the lock and the strings still exist.
CNNEffect::~CNNEffect() {
    m_pStyler = {};
}

// ---- persistence --------------------------------------------------------------------------------

bool CNNEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    // A section that cannot be opened is no failure: the effect keeps the model it has and Load
    // still gives true.
    CPropertiesReader section = storage.OpenProperties(FMTID_AiEffectValues);
    std::lock_guard lock(m_Lock);
    if (!section.IsPropertiesFailed()) {
        std::string md5;
        if (section.ReadStringDef("ModelMD5", &md5))
            m_strModelMD5 = md5;
        section.CloseProperties();
        // A component that already holds a model must load again, and the key must move to the
        // position this catalogue gives the MD5, which can differ from the one at saving.
        m_bModelLoaded = false;
        SelectModelByMD5(m_strModelMD5);
    }
    return true;
}

bool CNNEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(FMTID_AiEffectValues);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteString("ModelMD5", m_strModelMD5));
    const bool result = section.UpdatePropertiesResult(CFilterEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void CNNEffect::Copy(const CDiagramEntity* source, int flags) {
    CFilterEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CNNEffect*>(source);
    if (!other || other == this || !other->IsKindOf(kClassName))
        return;
    // Takes both locks without a deadlock when two effects copy from each other at the same time.
    std::scoped_lock lock(m_Lock, other->m_Lock);
    m_strModelMD5 = other->m_strModelMD5;
    // The component is not shared with the source effect; this one loads the model itself at its
    // next draw.
    m_bModelLoaded = false;
}

// ---- the model list -----------------------------------------------------------------------------

void CNNEffect::FillModelEnum() {
    CParameterEnum* model = ModelParameter();
    if (!model)
        return;
    std::lock_guard lock(ai::StyleModelsLock());
    model->ClearItems();
    const auto& records = ai::GetStyleModels().Records();
    // An item's value is its record's index, so drawing and OnPropertyChanged can use the key to
    // look into the records directly.
    for (std::size_t i = 0; i < records.size(); ++i)
        model->AddItem(ai::ModelItemText(records[i].fileName), std::int32_t(i));
    model->FillGridItem();
}

// Moves the key and the shown item to the record with this MD5. m_strModelMD5 is left alone, so
// callers set it themselves. With an empty catalogue the old key stays; with no match the negative
// result becomes the key, and DrawAdjustments then unloads.
void CNNEffect::SelectModelByMD5(const std::string& md5) {
    std::lock_guard lock(ai::StyleModelsLock());
    const auto& records = ai::GetStyleModels().Records();
    CParameterEnum* model = ModelParameter();
    if (!model || records.empty())
        return;
    const std::int32_t e = ai::FindModelByMD5(records, md5);
    model->SetKeyValue(0, e);
    SetParamItemEnumValue(model, e);
}

void CNNEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    CParameterEnum* model = ModelParameter();
    if (!model || !model->GetGridItem())
        return;
    AddParamInplaceButton(model, kBrowse, 20110, 114);
    // "Download Now" (1122) is not offered: there is no page of ours to open.
    if (int(ai::GetStyleModels().Records().size()) != model->GetItemCount()) {
        // A differing count shows that the catalogue has changed since the list was filled.
        // Refilling clears the items, so the selection has to be restored from the MD5 afterwards.
        FillModelEnum();
        SelectModelByMD5(m_strModelMD5);
    }
}

bool CNNEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CFilterEffect::OnPropertyChanged(item);
    CParameterEnum* model = ModelParameter();
    if (item && item == model) {
        std::lock_guard lock(m_Lock);
        std::lock_guard records_lock(ai::StyleModelsLock());
        const auto& records = ai::GetStyleModels().Records();
        // The value shown in the grid comes first, then the first key, and -1 if there is neither.
        const std::int32_t c = GetParamItemEnumValue(model).value_or(FirstKey(model, -1));
        model->SetKeyValue(0, c);
        // An index outside the catalogue gives an empty MD5, on which the next draw unloads.
        m_strModelMD5 = c >= 0 && c < int(records.size()) ? records[std::size_t(c)].md5 : "";
        m_bModelLoaded = false;
    }
    // Stands after the block so that both locks are released before the frames are invalidated.
    if (item && item == model)
        InvalidateFromHere();
    return result;
}

bool CNNEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    if (item != ModelParameter() || buttonId != kBrowse)
        return false;
    std::string md5;
    // Runs before the effect's lock is taken, so a render need not wait while files are being
    // chosen. An import that brings nothing still counts as a handled button.
    if (!ai::ImportStyleModels(false, &md5))
        return true;
    {
        std::lock_guard lock(m_Lock);
        // The MD5 is empty after an import of several files; the effect then keeps its model, but
        // the list is still refilled because positions may have moved.
        if (!md5.empty()) {
            m_strModelMD5 = md5;
            m_bModelLoaded = false;
        }
        FillModelEnum();
        SelectModelByMD5(m_strModelMD5);
    }
    InvalidateFromHere();
    return true;
}

// ---- rendering ----------------------------------------------------------------------------------

void CNNEffect::Unload() {
    m_pStyler = {};
    m_nLoadedModel = -1;
    m_bModelLoaded = false;
    GetBufferedImage().Release();
}

void CNNEffect::DrawAdjustments(CBufferedImage& source) {
    // Held until the network has finished, so an edit waits and cannot change the model in the
    // middle of a frame.
    std::lock_guard lock(m_Lock);
    CBufferedImage& own = GetBufferedImage();
    int i = FirstKey(ModelParameter(), -1);
    if (m_strModelMD5.empty() || i < 0)
        return Unload();
    std::string fileName;
    {
        std::lock_guard records_lock(ai::StyleModelsLock());
        const auto& records = ai::GetStyleModels().Records();
        // The index is a first guess and the MD5 decides. With records b, a, a key of 1 and the
        // MD5 of b, record 1 does not match and the search gives 0.
        if (i >= int(records.size()) || records[std::size_t(i)].md5 != m_strModelMD5)
            i = ai::FindModelByMD5(records, m_strModelMD5);
        // The name is copied so that the load below runs without the catalogue's lock.
        if (i >= 0)
            fileName = records[std::size_t(i)].fileName;
    }
    if (i < 0)
        return Unload();
    if (!m_pStyler) {
        media::Ref<media::Object> object;
        if (SUCCEEDED(media::create(media::CLSID_StyleTransfer, object)))
            m_pStyler = media::Query<media::IStyleTransfer>(object);
        if (!m_pStyler) {
            own.Release();
            return;
        }
        // The network runs on the CPU; the component chooses its device itself.
        (void)m_pStyler->SelectDevice({});
        m_nLoadedModel = -1;
    }
    if (!m_bModelLoaded) {
        const std::string folder = ai::ModelsFolder();
        const std::string path = folder + fileName;
        // A result of 0 is success. The second argument is 2 for the first model of a new
        // component and 1 once a model has been loaded into it. On failure m_bModelLoaded stays
        // false, which is what makes the next frame try again.
        if (folder.empty() || m_pStyler->LoadModel(path, m_nLoadedModel == -1 ? 2 : 1) != 0) {
            own.Release();
            return;
        }
        m_nLoadedModel = i;
        m_bModelLoaded = true;
    }
    // Tested after the load, so an empty frame still leaves the model ready for the next one.
    if (source.Width() <= 0 || source.Height() <= 0 || !source.GetBits()) {
        own.Release();
        return;
    }
    const StyleValues v = EvaluateDeclared<StyleValues>(kStyle, CurrentFrame());
    const std::uint8_t keep = v.keepColors ? 1 : 0;
    const std::int32_t mode = v.resizeMode;
    const std::int32_t r = v.resolution;
    // The lambda refers to locals of this call, so it has to run before DrawAdjustment returns.
    qc::effects::AdjustmentDraw draw{
        kClassName, nullptr, nullptr,
        [&](const int*, qc::pixel::EffectKernelParams&) { Stylize(source, keep, mode, r); }};
    draw.opaque = qc::effects::kOpaqueKept;
    (void)qc::effects::DrawAdjustment(*this, source, draw);
}

void CNNEffect::Stylize(CBufferedImage& source, std::uint8_t keep, std::int32_t mode,
                        std::int32_t r) {
    CBufferedImage& own = GetBufferedImage();
    own.SetOpaque(source.IsOpaque());
    int w = r % 65536, h = r / 65536;
    bool done = false;
    if (w != 0 && h != 0) {
        // A portrait frame turns the chosen size: for 1080 x 1920, 640 x 360 becomes 360 x 640. A
        // square frame keeps it as it is.
        if (source.Width() < source.Height())
            std::swap(w, h);
        CBufferedImage a, b;
        if (a.Create(w, h, 32, false) && b.Create(w, h, 32, false)) {
            source.StretchToWithOptions(a, mode, nullptr);
            (void)m_pStyler->Stylize(w, h, a.Stride(), a.GetBits(), b.Stride(), b.GetBits(), keep);
            b.StretchToWithOptions(own, mode, nullptr);
            done = true;
        } else {
            QC_LOG_ERROR("DNN effect temp image allocation fail");
        }
    }
    // Reached with a resolution of 0 and also when a temporary picture could not be made, so a
    // shortage of memory costs the chosen resolution and not the effect.
    if (!done) {
        const auto& view = KernelContext().source;
        const auto& target = KernelContext().target;
        // Each view from its lowest row in memory with a positive step.
        (void)m_pStyler->Stylize(view.width, view.height, view.pitch, view.lowestRow, target.pitch,
                                 target.lowestRow, keep);
    }
    const int a = KernelContext().opacity8;
    if (a != 255) {
        const int width = std::min(own.Width(), source.Width());
        // The two weights add up to 255: an opacity of 128 takes 128 parts of the styled picture
        // and 127 of the source. At 255 the mix is skipped.
        const std::uint8_t level = std::uint8_t(std::clamp(a, 0, 255));
        for (int y = 0; y < std::min(own.Height(), source.Height()); ++y) {
            // The product is taken in 64 bits so that a tall picture with long rows cannot
            // overflow an int.
            std::uint8_t* row = own.GetBits() + std::int64_t(y) * own.Stride();
            const std::uint8_t* src = source.GetBits() + std::int64_t(y) * source.Stride();
            (void)qc::ipp::AlphaCompPlusAC4(row, width * 4, level, src, width * 4,
                                            std::uint8_t(255 - level), row, width * 4, {width, 1});
        }
    }
}
