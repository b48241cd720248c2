#pragma once
// What both background removers share about their mask image: the section that names it by
// "ObjectID", its picture in memory, and the picture shrunk by a factor into 32-bit pixels.

#include <cstdint>
#include <utility>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "pixel/image/BufferedImage.h"

namespace qc::effects {

// {F9D48D32-A447-4F31-A606-0BFA3EB76BE7}
extern const FMTID kBackgroundRemoverSection;

// Writes "ObjectID" (-1 without a mask) into the section; false when it could not.
bool SaveMaskId(CStorageWriter& storage, const ResourceRef& mask);
// Each function below that reads or writes the mask's row takes the effect's "Image" row (null:
// none); the forms without it find the row by its key, for effects whose rows are not declared.

// Reads "ObjectID" (missing: 0) of an open section; above 0 the image resource stored under it
// becomes the effect's slot 0 (none when not found) and "Image" takes its id, or -1.
void LoadMaskId(CPropertiesReader& section, CLoadContext* context, CBaseObject& effect,
                CBaseParameter* image);
void LoadMaskId(CPropertiesReader& section, CLoadContext* context, CBaseObject& effect);
// The picture of an image resource, decoded on demand; null when there is none.
CBufferedImage* ResourcePicture(const ResourceRef& mask);
// The size of the picture shrunk by the factor (below 1 counts as 1), at least 1 × 1.
std::pair<std::int32_t, std::int32_t> ShrunkSize(const CBufferedImage& picture,
                                                 std::int32_t factor);
// Shrinks the picture into `target` (its lowest row, positive step) of ShrunkSize with the
// interpolation mode word (not positive: linear); false on failure.
bool ShrinkPicture(CBufferedImage& picture, std::int32_t factor, std::int32_t mode,
                   std::uint8_t* target, std::int32_t targetStep);
// The mask image's ObjectID (resource slot 0), -1 without one.
std::int32_t MaskImageId(const CBaseObject& effect);
// The first key of "Image" (the mask's ObjectID without the parameter).
std::int32_t MaskImageValue(const CBaseObject& effect, const CBaseParameter* image);
std::int32_t MaskImageValue(const CBaseObject& effect);
// Sets the first key of "Image" and the value its row shows.
void SetMaskImageValue(CBaseParameter* image, std::int32_t value);
// With a resource library, fills the "Image" list: "Not assigned" (-1), every image resource by
// its ObjectID and, when asked, "New..." (0); the row shows the mask's ObjectID. False without a
// library or an "Image" parameter.
bool FillMaskImageList(CBaseObject& effect, CBaseParameter* image, bool withNew);
bool FillMaskImageList(CBaseObject& effect, bool withNew);
// An "Image" edit, after the base's parameter step: when the row's value differs from the mask's
// ObjectID, or `browse` (the row's Browse button) is set, a value above 0 (no browse) takes that
// image resource of the library, a negative one clears the mask, and 0 or browse asks the resource
// file chooser for an image file and adds it to the library; a cancel, or a file the library does
// not take as an image (message 24003 with the path), puts `before` back. True when the mask
// changed.
bool ChooseMaskImage(CBaseObject& effect, CBaseParameter* image, bool browse, std::int32_t before);
bool ChooseMaskImage(CBaseObject& effect, bool browse, std::int32_t before);
// The lowest row in memory of an image with pixels.
std::uint8_t* LowestRow(CBufferedImage& image);

} // namespace qc::effects
