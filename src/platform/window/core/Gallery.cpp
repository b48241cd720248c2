/*
 * Keeps the item sets that galleries show, the state of the gallery control, and a program-wide
 * table of named pictures. A registry owns each set by id, and a gallery only points to one, so
 * the set must outlive its use there. The selection is an index into the set, while checked items
 * and the last clicked one are known by item id. The picture table is shared by all callers and
 * its lookups and changes run under one mutex.
 */
#include "platform/window/core/Gallery.h"

#include <algorithm>
#include <mutex>

#include "platform/window/core/PropExchange.h"

namespace wk {

namespace {
// A static inside a function is built on first use, so the lock and the table are ready even for
// calls made during static initialisation.
std::mutex& PixelsLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::string, gfx::Image>& Pixels() {
    static std::map<std::string, gfx::Image> pictures;
    return pictures;
}
} // namespace

void SetGalleryPixels(const std::string& name, gfx::Image picture) {
    std::lock_guard lock(PixelsLock());
    if (picture.IsNull())
        Pixels().erase(name);
    else
        Pixels()[name] = std::move(picture);
}

// The lock covers the lookup, not the use of the result. Map nodes do not move, so the pointer
// survives the adding of other names, but it ends when this name is taken out.
const gfx::Image* FindGalleryPixels(const std::string& name) {
    std::lock_guard lock(PixelsLock());
    const auto it = Pixels().find(name);
    return it == Pixels().end() ? nullptr : &it->second;
}

// The reference points into a vector: use it before the next item is added or removed, as either
// may move the items.
GalleryItem& GalleryItems::AddItem(GalleryItem item) {
    m_Items.push_back(std::move(item));
    return m_Items.back();
}

GalleryItem& GalleryItems::AddItem(int id, int image, std::string caption) {
    GalleryItem item;
    item.id = id;
    item.image = image;
    item.caption = std::move(caption);
    return AddItem(std::move(item));
}

GalleryItem& GalleryItems::AddLabel(std::string caption) {
    GalleryItem item;
    item.kind = GalleryItemKind::Label;
    item.caption = std::move(caption);
    return AddItem(std::move(item));
}

const GalleryItem* GalleryItems::GetItem(int index) const {
    return index >= 0 && index < int(m_Items.size()) ? &m_Items[size_t(index)] : nullptr;
}

GalleryItem* GalleryItems::GetItem(int index) {
    return index >= 0 && index < int(m_Items.size()) ? &m_Items[size_t(index)] : nullptr;
}

// Labels are passed over because they keep the default id 0, which a search for 0 would otherwise
// hit.
int GalleryItems::FindItem(int id) const {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (!m_Items[i].IsLabel() && m_Items[i].id == id)
            return int(i);
    return -1;
}

// Later items move down by one, so indexes and item pointers taken before the call no longer
// match.
void GalleryItems::RemoveAt(int index) {
    if (index >= 0 && index < int(m_Items.size()))
        m_Items.erase(m_Items.begin() + index);
}

// The set lives behind a unique_ptr, so its address holds while more sets are registered. A second
// call with the same id returns the same set with its items.
GalleryItems* GalleryItemsRegistry::Create(UINT id) {
    auto& slot = m_Sets[id];
    if (!slot)
        slot = std::make_unique<GalleryItems>(id);
    return slot.get();
}

GalleryItems* GalleryItemsRegistry::Find(UINT id) const {
    auto it = m_Sets.find(id);
    return it == m_Sets.end() ? nullptr : it->second.get();
}

GalleryItemsRegistry& CommandBars::GetGalleryItems() {
    if (!m_GalleryItems)
        m_GalleryItems = std::make_shared<GalleryItemsRegistry>();
    return *m_GalleryItems;
}

// -1 clears the selection, but only when a set is attached; a refused index leaves the old
// selection as it was.
bool Gallery::SetSelectedItem(int index) {
    if (!m_Items || index < -1 || index >= m_Items->GetItemCount())
        return false;
    if (index >= 0 && m_Items->GetItem(index)->IsLabel())
        return false;
    m_Selected = index;
    return true;
}

void Gallery::DoPropExchange(PropExchange* px) {
    PX_Int(px, "LastClicked", m_LastClicked, -1);
    DWORD format = m_TextFormat;
    PX_DWord(px, "DefaultTextFormat", format, 0);
    m_TextFormat = format;
    PropExchange* margins = px->GetSection("TextMargins");
    // The locals start from the current margins, so the same calls serve for storing and for
    // reading.
    int edges[4] = {m_TextMargins.left, m_TextMargins.top, m_TextMargins.right,
                    m_TextMargins.bottom};
    static const char* const kEdges[4] = {"Left", "Top", "Right", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        // The range check follows each edge on its own: 4096 is kept, 4097 or -1 becomes 0, and
        // the other edges stay.
        PX_Int(margins, kEdges[i], edges[i], 0);
        // Margins beyond a screen's width come from a damaged layout: none then.
        if (edges[i] < 0 || edges[i] > 4096)
            edges[i] = 0;
    }
    m_TextMargins = RECT{edges[0], edges[1], edges[2], edges[3]};
}

bool Gallery::IsItemChecked(const GalleryItem& item) const {
    if (item.IsLabel())
        return false;
    // The selection is compared by address, so the item must be the set's own element and not a
    // copy. The checked list goes by id, so items that share an id are checked together.
    if (m_Selected >= 0 && m_Items && m_Items->GetItem(m_Selected) == &item)
        return true;
    return std::find(m_Checked.begin(), m_Checked.end(), item.id) != m_Checked.end();
}

} // namespace wk
