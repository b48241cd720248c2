/*
 * Decides which parts a copy of a media object takes, names media objects, releases their opened
 * sources and fits pictures into rectangles. The helpers do not depend on one another and keep no
 * state; what they work on comes in as arguments.
 */
#include "model/library/MediaObjectCommon.h"

#include "base/appparams/AppParameters.h"
#include "base/fsutil/Paths.h"
#include "model/library/ResourceObject.h"

MediaCopyParts GetMediaCopyParts(int flags, bool fromItself) {
    MediaCopyParts parts;
    parts.Settings = flags == 0 || (flags & 1) || (flags & 4);
    // Depends on Settings, as Source does: flags 8 alone select nothing, while 12 from another
    // object selects all four parts.
    parts.Track = parts.Settings && (flags == 0 || (flags & 1) || (flags & 8));
    parts.Lists = parts.Track && !fromItself;
    parts.Source = parts.Settings && (flags == 0 || (flags & 8)) && !fromItself;
    return parts;
}

namespace {

// Negative as a 32-bit value, so it sign-extends in the 64-bit products and keeps their upper
// bits.
constexpr std::int32_t kWholePixelMask = ~0xFFF;

} // namespace

void AssignMediaObjectName(CBaseObject& object, const CResourceObject* resource,
                           const std::string& classKey) {
    IObjectsContainer* container = object.GetContainer();
    if (!container)
        return;
    std::string base;
    if (resource)
        qc::fsutil::SplitPath(resource->m_strFileName, nullptr, nullptr, &base, nullptr);
    base = base.empty() ? object.GetType() : base + "_";
    object.SetTitle(container->MakeUniqueObjectName(object.GetTitle(), classKey, base, &object));
}

void FreeSourceResources(CFileDesc* desc) {
    if (desc)
        desc->FreeResources(qc::base::GetAppParameterInt("FilesCloseMode", 1));
}

FixedRect FitFrameIntoRect(const FixedRect& rect, std::int32_t fw, std::int32_t fh) {
    FixedRect r = rect;
    if (fw <= 0 || fh <= 0)
        return r;
    const std::int64_t width = std::int64_t(r.right) - r.left;
    const std::int64_t height = std::int64_t(r.bottom) - r.top;
    const std::int64_t m = std::int64_t(fh) * width / fw;
    if (height < (m & kWholePixelMask)) {
        const std::int64_t n = (std::int64_t(fw) * height / fh) & kWholePixelMask;
        r.left += std::int32_t(((width - n) / 2) & kWholePixelMask);
        r.right = r.left + std::int32_t(n);
    } else {
        // A 1920x1080 picture in 400x300 pixels gets 1080 * 400 / 1920 = 225 rows; the offset 37.5
        // is cut to 37, so it covers rows 37 to 262.
        const std::int64_t mm = m & kWholePixelMask;
        r.top += std::int32_t(((height - mm) / 2) & kWholePixelMask);
        r.bottom = r.top + std::int32_t(mm);
    }
    return r;
}
