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
// Reads "ObjectID" (missing: 0) of an open section; above 0 the image resource stored under it
// becomes the effect's slot 0 (none when not found) and "Image" takes its id, or -1.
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
// The lowest row in memory of an image with pixels.
std::uint8_t* LowestRow(CBufferedImage& image);

} // namespace qc::effects
