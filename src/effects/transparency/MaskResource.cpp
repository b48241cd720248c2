/*
 * Keeps an effect's mask image, held in resource slot 0, in step with the "Image" row that shows
 * it, and saves, loads and shrinks that mask. The row's values share one code throughout: -1 for
 * no mask, 0 for a new file, and above 0 the resource's ObjectID. FillMaskImageList offers these
 * values and ChooseMaskImage acts on the one picked, changing the slot first and then writing the
 * slot's id back to the row.
 */
#include "effects/transparency/MaskResource.h"

#include <algorithm>
#include <cstdlib>

#include "base/messages/Message.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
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
    // The section is closed whether or not the write succeeded; the result is kept in ok until
    // then.
    section.CloseProperties();
    return ok;
}

void LoadMaskId(CPropertiesReader& section, CLoadContext* context, CBaseObject& effect,
                CBaseParameter* image) {
    std::int32_t id = 0;
    (void)section.ReadIntDef("ObjectID", &id, 0);
    // Covers both a missing entry (0) and a saved "no mask" (-1). Slot and row then keep what they
    // had.
    if (id <= 0)
        return;
    ResourceRef found;
    if (context && context->Resources)
        found = context->Resources->FindResourceByStoredID(IResource::kImage, id);
    (void)effect.SetResource(0, found);
    // The row takes the id of the resource found, not the id that was read, because the lookup
    // goes by stored id and the two need not agree.
    if (image)
        image->SetKeyValue(0, std::int32_t(found ? found->GetObjectID() : -1));
}

// The result points at the image inside the resource, so it must not be used after the resource is
// gone. An empty reference fails the cast and gives null.
CBufferedImage* ResourcePicture(const ResourceRef& mask) {
    auto* image = dynamic_cast<CResourceImage*>(mask.Get());
    if (!image || !image->EnsureImage() || !ImageHoldsPicture(image->GetImage()))
        return nullptr;
    return &image->GetImage();
}

std::pair<std::int32_t, std::int32_t> ShrunkSize(const CBufferedImage& picture,
                                                 std::int32_t factor) {
    // Lifts factors below 1 so the division is valid. Whole division rounds down: 1920 by 7 gives
    // 274, and 5 by 8 gives 0, which is raised to 1.
    const std::int32_t n = std::max(1, factor);
    return {std::max(1, picture.Width() / n), std::max(1, picture.Height() / n)};
}

// With a negative stride Pixels() is the highest row in memory: three rows at stride -256 start
// 512 bytes below it. The product is taken as ptrdiff_t so that large images do not overflow 32
// bits.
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
    // Rows are passed in memory order with a positive step, so a bottom-up picture arrives in the
    // target with its bottom row first. The target must have room for targetStep times the height
    // from ShrunkSize.
    const bool ok = qc::pixel::ResizeImage(&record, LowestRow(picture), std::abs(picture.Stride()),
                                           {picture.Width(), picture.Height()}, target, targetStep,
                                           {w, h}, mode > 0 ? mode : 2);
    // Released on success and failure alike, which is why the result is held in ok first.
    qc::pixel::FreeResizeSpec(&record);
    return ok;
}

namespace {

constexpr int kUnknownImageFormatText = 24003;
constexpr const char* kImageKey = "Image";

CResourceLibrary* StoreOf(const CBaseObject& object) {
    const auto library = object.GetResourceLibrary();
    return library ? library->GetResourceStore() : nullptr;
}

} // namespace

std::int32_t MaskImageId(const CBaseObject& effect) {
    const ResourceRef mask = effect.GetResource(0);
    return mask ? mask->GetObjectID() : -1;
}

std::int32_t MaskImageValue(const CBaseObject& effect, const CBaseParameter* image) {
    // The mask's id is put in beforehand so that it is the answer when there is no row.
    std::int32_t value = MaskImageId(effect);
    if (image)
        image->GetKeyValue(0, &value);
    return value;
}

void SetMaskImageValue(CBaseParameter* image, std::int32_t value) {
    if (image) {
        image->SetKeyValue(0, value);
        SetParamItemEnumValue(image, value);
    }
}

bool FillMaskImageList(CBaseObject& effect, CBaseParameter* row, bool withNew) {
    auto* image = dynamic_cast<CParameterEnum*>(row);
    CResourceLibrary* store = StoreOf(effect);
    if (!store || !image)
        return false;
    // Emptied first so that filling the list again does not add every entry twice. The early
    // return above leaves an existing list as it was.
    image->ClearItems();
    image->AddItemById(26696, -1);
    std::vector<CResourceLibrary::Constraint> entries;
    store->AddResourceConstraints(&entries, IResource::kImage);
    for (const auto& e : entries)
        image->AddItem(e.text, std::int32_t(e.data));
    if (withNew)
        image->AddItemById(26697, 0);
    image->FillGridItem();
    // Done after the items are in place, so the row's value refers to an entry of the new list.
    SetMaskImageValue(image, MaskImageId(effect));
    return true;
}

bool ChooseMaskImage(CBaseObject& effect, CBaseParameter* picker, bool browse,
                     std::int32_t before) {
    const std::int32_t current = MaskImageId(effect);
    std::int32_t keyValue = current;
    if (picker)
        picker->GetKeyValue(0, &keyValue);
    // What the row shows wins over its stored key, since an edit appears there first. With mask 5
    // and the row showing 7, d is 7 and the mask changes; with 5 in both nothing happens unless
    // browse is set.
    const std::int32_t d = GetParamItemEnumValue(picker).value_or(keyValue);
    if (!picker || (d == current && !browse))
        return false;
    CResourceLibrary* store = StoreOf(effect);
    if (d >= 1 && !browse) {
        // An id the library no longer knows gives an empty reference. That clears the slot, the
        // row falls back to -1, and the call still reports a change.
        ResourceObjectRef found =
            store ? store->FindResourceByID(d, IResource::kImage) : ResourceObjectRef{};
        (void)effect.SetResource(0, ResourceRef(found.Get()));
        SetMaskImageValue(picker, MaskImageId(effect));
        return true;
    }
    if (d < 0 && !browse) {
        (void)effect.SetResource(0, {});
        SetMaskImageValue(picker, -1);
        return true;
    }
    const auto chooser = qc::library::GetResourceFileChooser();
    const std::optional<std::string> path =
        chooser ? chooser->ChooseFile(std::string(), qc::library::GetResourceFilter(kResourceImage),
                                      4100)
                : std::nullopt;
    // The row already shows the edited value, so a cancel has to put the earlier one back; the
    // mask itself has not been touched yet.
    if (!path) {
        SetMaskImageValue(picker, before);
        return false;
    }
    // Without a library nothing can be added, so that case joins the message and the restored row
    // below.
    ResourceObjectRef added = store ? store->GetOrAddImage(*path) : ResourceObjectRef{};
    if (!added || !added->IsType(kResourceImage)) {
        INT_PTR answer = 0;
        msg::ShowMessageFormat(answer, msg::CMessage(kUnknownImageFormatText, 0x201, 0), nullptr,
                               path->c_str());
        SetMaskImageValue(picker, before);
        return false;
    }
    (void)effect.SetResource(0, ResourceRef(added.Get()));
    SetMaskImageValue(picker, MaskImageId(effect));
    return true;
}

// The forms for effects whose rows are not declared: their "Image" row by its key.

void LoadMaskId(CPropertiesReader& section, CLoadContext* context, CBaseObject& effect) {
    LoadMaskId(section, context, effect, effect.FindParameter(kImageKey));
}

std::int32_t MaskImageValue(const CBaseObject& effect) {
    return MaskImageValue(effect, effect.FindParameter(kImageKey));
}

bool FillMaskImageList(CBaseObject& effect, bool withNew) {
    return FillMaskImageList(effect, effect.FindParameter(kImageKey), withNew);
}

bool ChooseMaskImage(CBaseObject& effect, bool browse, std::int32_t before) {
    return ChooseMaskImage(effect, effect.FindParameter(kImageKey), browse, before);
}

} // namespace qc::effects
