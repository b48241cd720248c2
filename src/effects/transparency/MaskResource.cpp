#include "effects/transparency/MaskResource.h"

#include <algorithm>
#include <cstdlib>

#include "model/library/ResourceImage.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/StoreContext.h"
#include "pixel/resize/ImageResize.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::effects {

const FMTID kBackgroundRemoverSection = {
    0xF9D48D32, 0xA447, 0x4F31, {0xA6, 0x06, 0x0B, 0xFA, 0x3E, 0xB7, 0x6B, 0xE7}};

bool SaveMaskId(CStorageWriter& storage, const ResourceRef& mask) {
    CPropertiesWriter section = storage.CreateProperties(kBackgroundRemoverSection);
    if (section.IsPropertiesFailed())
        return false;
    const bool ok = section.WriteInt("ObjectID", mask ? mask->GetObjectID() : -1);
    section.CloseProperties();
    return ok;
}

void LoadMaskId(CPropertiesReader& section, CLoadContext* context, CBaseObject& effect) {
    std::int32_t id = 0;
    (void)section.ReadIntDef("ObjectID", &id, 0);
    if (id <= 0)
        return;
    ResourceRef found;
    if (context && context->Resources)
        found = context->Resources->FindResourceByStoredID(IResource::kImage, id);
    (void)effect.SetResource(0, found);
    if (CBaseParameter* image = effect.FindParameter("Image"))
        image->SetKeyValue(0, std::int32_t(found ? found->GetObjectID() : -1));
}

CBufferedImage* ResourcePicture(const ResourceRef& mask) {
    auto* image = dynamic_cast<CResourceImage*>(mask.Get());
    if (!image || !image->EnsureImage() || !ImageHoldsPicture(image->GetImage()))
        return nullptr;
    return &image->GetImage();
}

std::pair<std::int32_t, std::int32_t> ShrunkSize(const CBufferedImage& picture,
                                                 std::int32_t factor) {
    const std::int32_t n = std::max(1, factor);
    return {std::max(1, picture.Width() / n), std::max(1, picture.Height() / n)};
}

std::uint8_t* LowestRow(CBufferedImage& image) {
    const std::int32_t stride = image.Stride();
    return stride < 0 ? image.Pixels() + std::ptrdiff_t(image.Height() - 1) * stride
                      : image.Pixels();
}

bool ShrinkPicture(CBufferedImage& picture, std::int32_t factor, std::int32_t mode,
                   std::uint8_t* target, std::int32_t targetStep) {
    if (!picture.GetBits() || picture.Width() <= 0 || picture.Height() <= 0)
        return false;
    const auto [w, h] = ShrunkSize(picture, factor);
    qc::pixel::ResizeSpecRecord record;
    const bool ok = qc::pixel::ResizeImage(&record, LowestRow(picture), std::abs(picture.Stride()),
                                           {picture.Width(), picture.Height()}, target, targetStep,
                                           {w, h}, mode > 0 ? mode : 2);
    qc::pixel::FreeResizeSpec(&record);
    return ok;
}

} // namespace qc::effects
