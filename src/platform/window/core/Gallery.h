#pragma once
// Galleries of command bars: item sets registered with the bars by id (items with an id, a
// picture, a caption, a tooltip and a description, or caption rows that cannot be chosen), and
// the gallery control that shows one set inline in a bar or in a drop-down.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/CommandBars.h"

namespace wk {

class PropExchange;

enum class GalleryItemKind : std::uint8_t { Plain, Label, Color, FontFace, Device };

struct GalleryItem {
    GalleryItemKind kind = GalleryItemKind::Plain;
    int id = 0;     // 0 or -1 when the item has none
    int image = -1; // picture of the set's image list, -1 none
    std::string caption, tooltip, description;
    // Colour items: the colour (0xRRGGBB) and the gaps above and below the cell.
    std::uint32_t color = 0;
    bool topGap = false, bottomGap = false;
    int height = 0; // 0: the set's item height
    // Data attached by the owner (the font family of a font item).
    std::string data;
    bool IsLabel() const { return kind == GalleryItemKind::Label; }
};

class GalleryItems {
public:
    explicit GalleryItems(UINT id) : m_Id(id) {}
    UINT GetID() const { return m_Id; }
    // Item size in pixels at 96 DPI; width 0 means the full width of the gallery.
    SIZE GetItemSize() const { return m_ItemSize; }
    void SetItemSize(SIZE size) { m_ItemSize = size; }
    GalleryItem& AddItem(GalleryItem item);
    GalleryItem& AddItem(int id, int image, std::string caption);
    GalleryItem& AddLabel(std::string caption);
    int GetItemCount() const { return int(m_Items.size()); }
    const GalleryItem* GetItem(int index) const;
    GalleryItem* GetItem(int index);
    // The index of the first item with the id that is not a label, -1 when there is none.
    int FindItem(int id) const;
    void RemoveAt(int index);
    void RemoveAll() { m_Items.clear(); }
    // The picture names (or rendered picture keys) of the set's image list, by image id.
    std::map<int, std::string>& Images() { return m_Images; }
    const std::map<int, std::string>& Images() const { return m_Images; }

private:
    UINT m_Id;
    SIZE m_ItemSize{0, 20};
    std::vector<GalleryItem> m_Items;
    std::map<int, std::string> m_Images;
};

// Every item set of one command bars object, by id: asking for an id that has a set returns it.
class GalleryItemsRegistry {
public:
    GalleryItems* Create(UINT id);
    GalleryItems* Find(UINT id) const;
    int GetCount() const { return int(m_Sets.size()); }

private:
    std::map<UINT, std::unique_ptr<GalleryItems>> m_Sets;
};

// A gallery control: shows an item set inline or as a drop-down.
class Gallery : public BarControl {
public:
    Gallery(CommandBar* parent, UINT id, std::string caption = {})
        : BarControl(parent, ControlGallery, id, std::move(caption)) {}
    GalleryItems* GetItems() const { return m_Items; }
    void SetItems(GalleryItems* items) { m_Items = items; }
    // Size in pixels at 96 DPI; a width of 0 takes the full width of the bar.
    SIZE GetControlSize() const { return m_Size; }
    void SetControlSize(SIZE size) { m_Size = size; }
    bool IsResizableX() const { return m_ResizeX; }
    bool IsResizableY() const { return m_ResizeY; }
    void SetResizable(bool x, bool y) { m_ResizeX = x, m_ResizeY = y; }
    RECT GetItemMargins() const { return m_Margins; }
    void SetItemMargins(int l, int t, int r, int b) { m_Margins = RECT{l, t, r, b}; }
    bool GetShowLabels() const { return m_ShowLabels; }
    void SetShowLabels(bool on) { m_ShowLabels = on; }
    bool GetShowScrollBar() const { return m_ScrollBar; }
    void ShowScrollBar(bool on) { m_ScrollBar = on; }
    // The selected item (index into the set), -1 none.
    int GetSelectedItem() const { return m_Selected; }
    bool SetSelectedItem(int index);
    // Ids drawn as checked besides the selection.
    std::vector<int>& CheckedIds() { return m_Checked; }
    const std::vector<int>& CheckedIds() const { return m_Checked; }
    bool IsItemChecked(const GalleryItem& item) const;
    // Animation of the drop-down.
    bool GetAnimation() const { return m_Animation; }
    void SetAnimation(bool on) { m_Animation = on; }
    // The item text: the rectangle shrinks by the margins (pixels at 96 DPI) and, when the format
    // is not 0, those text flags replace the item's own.
    RECT GetTextMargins() const { return m_TextMargins; }
    void SetTextMargins(const RECT& margins) { m_TextMargins = margins; }
    UINT GetDefaultTextFormat() const { return m_TextFormat; }
    void SetDefaultTextFormat(UINT format) { m_TextFormat = format; }
    // The id of the item the user chose last, -1 none.
    int GetLastClicked() const { return m_LastClicked; }
    void SetLastClicked(int id) { m_LastClicked = id; }
    // Stores or reads "LastClicked", "DefaultTextFormat" and "TextMargins".
    void DoPropExchange(PropExchange* px);

private:
    GalleryItems* m_Items = nullptr;
    SIZE m_Size{0, 0};
    bool m_ResizeX = false, m_ResizeY = false;
    RECT m_Margins{};
    bool m_ShowLabels = true;
    bool m_ScrollBar = true;
    int m_Selected = -1;
    std::vector<int> m_Checked;
    bool m_Animation = true;
    RECT m_TextMargins{};
    UINT m_TextFormat = 0;
    int m_LastClicked = -1;
};

// Pictures made from pixels (template previews) that items name in their sets' image lists, by
// name: drawn in place of the owner's picture source. An empty picture takes the name out.
void SetGalleryPixels(const std::string& name, gfx::Image picture);
// The picture of the name (null when none was set).
const gfx::Image* FindGalleryPixels(const std::string& name);

inline Gallery* AsGallery(BarControl* control) {
    return dynamic_cast<Gallery*>(control);
}

} // namespace wk
