#pragma once
// What the templates pane gives the template gallery: a flat list of items in display order, one
// per group caption and one per template tile, and the few calls it makes of the gallery.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/catalogue/EffectTemplate.h"

namespace qc::ui {

// Item flags.
constexpr std::uint8_t kGalleryGroup = 0x01, kGalleryCollapsed = 0x02, kGalleryFavourite = 0x08,
                       kGalleryUser = 0x80;

struct TGalleryItem {
    catalogue::TemplateRef node;
    std::string caption;
    std::uint8_t flags = 0;
    bool operator==(const TGalleryItem&) const = default;
};

// The gallery as the pane feeds it.
class ITemplateGalleryFeed {
public:
    virtual ~ITemplateGalleryFeed() = default;
    virtual void FillList(const std::vector<TGalleryItem>& items, int width,
                          bool keepSelection) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsVisible() const = 0;
    virtual int GetWidth() const = 0;
    virtual void StopPendingJobs() = 0;
    virtual void Refresh() = 0;
    virtual void UpdateFavoriteMarks(const std::vector<catalogue::TemplateRef>& nodes) = 0;
};

// The editor page's gallery (the template preview pane's), when there is one; the pane of mode 0
// feeds it. Null: none.
void SetEditorTemplateGallery(ITemplateGalleryFeed* gallery);
ITemplateGalleryFeed* GetEditorTemplateGallery();

} // namespace qc::ui
