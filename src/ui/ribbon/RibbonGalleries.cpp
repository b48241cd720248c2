/*
 * Fills the item sets behind the ribbon's galleries and makes the controls that show them. Create
 * builds the sets from its input and keeps them by index in m_Sets. OnCreateControl then answers
 * requests for controls with galleries that point at those sets, and OnControlAdded finishes
 * controls that are already in a bar with popups, lists and sizes. Create has to run first,
 * because the others rely on the m_Bars, m_In and m_Sets it stores. Scaled template pictures are
 * kept in m_Pictures by set id and image id, and RefreshQuickStyleGallery replaces those of the
 * user styles.
 */
#include "ui/ribbon/RibbonGalleries.h"

#include <functional>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/win/Log.h"
#include "platform/window/core/Menu.h"
#include "ui/commands/CommandIds.h"
#include "ui/ribbon/ColorGalleries.h"

namespace qc::ui {
namespace {

// Gallery ids of the table, by index.
constexpr UINT kSetIds[kRibbonGallerySetCount] = {205,
                                                  206,
                                                  207,
                                                  208,
                                                  209,
                                                  210,
                                                  211,
                                                  212,
                                                  203,
                                                  204,
                                                  185,
                                                  186,
                                                  187,
                                                  188,
                                                  189,
                                                  190,
                                                  191,
                                                  192,
                                                  183,
                                                  184,
                                                  195,
                                                  196,
                                                  197,
                                                  198,
                                                  199,
                                                  200,
                                                  201,
                                                  202,
                                                  193,
                                                  194,
                                                  ID_FREE_SHAPES,
                                                  ID_CURVE_LINES,
                                                  ID_RECTANGLE_STYLES,
                                                  ID_ELLIPSE_STYLES,
                                                  ID_TOOLTIP_STYLES,
                                                  ID_QUICKSTYLES_TOOL,
                                                  ID_GALLERY_DEVICES,
                                                  ID_KEY_TEMPLATES};

// Positions in kSetIds, and equally in m_Sets. The eight places from each theme index up to the
// standard index are that family's theme grids, so kColorThemeCount must not exceed 8. A change to
// the order of kSetIds has to be made here too.
constexpr int kTextThemeIndex = 0, kTextStandardIndex = 8, kTextBackgroundIndex = 9;
constexpr int kPenThemeIndex = 10, kPenStandardIndex = 18, kPenBackgroundIndex = 19;
constexpr int kBrushThemeIndex = 20, kBrushStandardIndex = 28, kBrushBackgroundIndex = 29;
constexpr int kFreeShapesIndex = 30, kCurveLinesIndex = 31, kRectangleIndex = 32,
              kEllipseIndex = 33, kTooltipIndex = 34, kQuickStyleIndex = 35, kDeviceIndex = 36,
              kPresetIndex = 37;

constexpr int kFontSizes[] = {8,   9,   10,  11,  12,  14,  16,  18,  20,  22,
                              24,  26,  28,  32,  36,  48,  72,  96,  120, 144,
                              168, 192, 256, 320, 384, 512, 640, 768, 960, 1152};

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at each position and the
// loop would not end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Gives at least one part, even for an empty text, so callers may read parts[0] without a check.
// What follows the last break counts even when empty: "a\n" gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        parts.push_back(
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return parts;
}

// Picks the theme for the current colour context from a table that must hold ten entries. A
// missing context counts as 0. A missing table, a context outside 0 to 9 or a theme number out of
// range gives theme 0, so the result can be added to a family's first index without leaving its
// grids.
int ThemeAt(const std::int32_t* themes, const int* context) {
    const int c = context ? *context : 0;
    if (!themes || c < 0 || c > 9)
        return 0;
    const int t = themes[c];
    return t >= 0 && t < kColorThemeCount ? t : 0;
}

} // namespace

// The lines are caption, description and tooltip, in that order. Missing ones are filled from the
// one before, description first, since the tooltip may need it: "A" gives "A" three times, and
// "A\nB" gives caption "A" with "B" for the other two.
ItemText SplitPresetText(const std::string& text) {
    const auto parts = Lines(text);
    ItemText t;
    t.caption = parts[0];
    t.description = parts.size() > 1 ? parts[1] : std::string();
    t.tooltip = parts.size() > 2 ? parts[2] : std::string();
    if (t.description.empty())
        t.description = t.caption;
    if (t.tooltip.empty())
        t.tooltip = t.description;
    return t;
}

// The order differs from SplitPresetText: description, tooltip, then caption. "D<n>E\nT" gives a
// description of two lines, "D" and "E", and "T" as both tooltip and caption. The "<n>" mark is
// needed inside the description because a real line break already separates the parts.
ItemText SplitDeviceText(const std::string& text) {
    const auto parts = Lines(text);
    ItemText t;
    t.description = parts[0];
    ReplaceAll(t.description, "<n>", "\n");
    if (parts.size() == 1) {
        t.tooltip = t.description;
        t.caption = text;
        return t;
    }
    t.tooltip = parts[1];
    t.caption = parts.size() > 2 ? parts[2] : parts[1];
    return t;
}

// An index outside the table gives 0, so callers can pass one without checking it first.
UINT RibbonGalleries::SetId(int index) {
    return index >= 0 && index < kRibbonGallerySetCount ? kSetIds[index] : 0;
}

// The bars and the input are stored before the steps below, which read them. The input is copied,
// but the pointers in it, such as the loading flags and the colour context, are followed again in
// later calls and have to stay valid until then; the same goes for the bars. Clearing m_Sets keeps
// pointers of an earlier call from lingering.
void RibbonGalleries::Create(wk::CommandBars& bars, const RibbonGalleryInput& in) {
    m_Bars = &bars;
    m_In = in;
    m_Sets.fill(nullptr);
    CreateColorSets();
    CreateTemplateSets();
    CreateShapeSets();
    CreateDeviceSet();
    CreatePresetSet();
    if (wk::GalleryItems* sizes = bars.GetGalleryItems().Create(23102))
        FillFontSizes(*sizes);
    if (wk::GalleryItems* faces = bars.GetGalleryItems().Create(23100))
        FillFontGallery(*faces);
    // Just the row size is set here. OnControlAdded shows 23101 for the font style and 23103 for
    // the weight, with the items they hold by then.
    for (UINT id : {23101u, 23103u})
        if (wk::GalleryItems* items = bars.GetGalleryItems().Create(id))
            items->SetItemSize({0, 17});
}

// Each family gets its theme grids, one standard set and one background set. The index is the
// family's first index plus the theme: brush theme 1 is 20 + 1 = 21, which kSetIds maps to set
// 196. ThemeAt and OnCreateControl count on the same layout.
void RibbonGalleries::CreateColorSets() {
    auto& registry = m_Bars->GetGalleryItems();
    auto text = [this](unsigned id) { return Text(id); };
    // Pen, brush, then text: the grids first, then the standard and background colours.
    const int themeIndex[3] = {kPenThemeIndex, kBrushThemeIndex, kTextThemeIndex};
    const int standardIndex[3] = {kPenStandardIndex, kBrushStandardIndex, kTextStandardIndex};
    const int backgroundIndex[3] = {kPenBackgroundIndex, kBrushBackgroundIndex,
                                    kTextBackgroundIndex};
    for (int family = 0; family < 3; ++family) {
        for (int theme = 0; theme < kColorThemeCount; ++theme) {
            const int index = themeIndex[family] + theme;
            wk::GalleryItems* set = registry.Create(kSetIds[index]);
            m_Sets[size_t(index)] = set;
            set->SetItemSize({17, 17});
            set->AddLabel(ThemeGalleryCaption(theme));
            AddThemeColorItems(*set, theme);
        }
        wk::GalleryItems* standard = registry.Create(kSetIds[standardIndex[family]]);
        m_Sets[size_t(standardIndex[family])] = standard;
        // Swatches like the grids' (the list galleries' full-width rows would show one colour).
        standard->SetItemSize({17, 17});
        standard->AddLabel("Standard Colors");
        AddStandardColorItems(*standard);
        wk::GalleryItems* background = registry.Create(kSetIds[backgroundIndex[family]]);
        m_Sets[size_t(backgroundIndex[family])] = background;
        background->SetItemSize({17, 17});
        background->AddLabel("Background Colors");
        AddBackgroundColorItems(*background, text);
    }
}

// A row with labelBefore opens a new section. The rectangle and ellipse tables share the ids 22202
// to 22204, so an item's id alone does not tell which of the two shapes was picked.
void RibbonGalleries::CreateShapeSets() {
    struct Entry {
        int id;
        const char* picture;
        const char* caption;
        const char* labelBefore;
    };
    static const Entry rectangles[] = {
        {22202, "RECTANGLE_FILL_STROKE", "Filled Rectangle with borders", "Rectangle shape styles"},
        {22203, "RECTANGLE_STROKE", "Rectangle with borders", nullptr},
        {22204, "RECTANGLE_FILL", "Filled Rectangle", nullptr},
        {22205, "RECTANGLE_ROUNDED_FILL_STROKE", "Filled Round Rectangle with borders",
         "Round rectangle shape styles"},
        {22206, "RECTANGLE_ROUNDED_STROKE", "Round Rectangle with borders", nullptr},
        {22207, "RECTANGLE_ROUNDED_FILL", "Filled Round Rectangle", nullptr}};
    static const Entry ellipses[] = {
        {22202, "ELLIPSE_FILL_STROKE", "Filled Ellipse with borders", "Ellipse shape styles"},
        {22203, "ELLIPSE_STROKE", "Ellipse with borders", nullptr},
        {22204, "ELLIPSE_FILL", "Filled Ellipse", nullptr}};
    static const Entry tooltips[] = {
        {22221, "TOOLTIP_BOTTOM_LEFT", "Bottom left tooltip", "Bottom tooltips"},
        {22222, "TOOLTIP_BOTTOM_CENTER", "Bottom middle tooltip", nullptr},
        {22223, "TOOLTIP_BOTTOM_RIGHT", "Bottom right tooltip", nullptr},
        {22224, "TOOLTIP_TOP_LEFT", "Top left tooltip", "Top tooltips"},
        {22225, "TOOLTIP_TOP_CENTER", "Top middle tooltip", nullptr},
        {22226, "TOOLTIP_TOP_RIGHT", "Top right tooltip", nullptr},
        {22227, "TOOLTIP_LEFT_TOP", "Left top tooltip", "Left tooltips"},
        {22228, "TOOLTIP_LEFT_CENTER", "Left middle tooltip", nullptr},
        {22229, "TOOLTIP_LEFT_BOTTOM", "Left bottom tooltip", nullptr},
        {22230, "TOOLTIP_RIGHT_TOP", "Right top tooltip", "Right tooltips"},
        {22231, "TOOLTIP_RIGHT_CENTER", "Right middle tooltip", nullptr},
        {22232, "TOOLTIP_RIGHT_BOTTOM", "Right bottom tooltip", nullptr},
        {22233, "TOOLTIP_CENTER", "Simple round tooltip", "Simple tooltips"}};
    // The image number counts table rows, not places in the set, because labels take a place but
    // no picture. The tooltip 22224 has image 3, although three items and two labels stand before
    // it.
    auto fill = [this](int index, const Entry* begin, const Entry* end) {
        wk::GalleryItems* set = m_Bars->GetGalleryItems().Create(kSetIds[index]);
        m_Sets[size_t(index)] = set;
        set->SetItemSize({72, 56});
        int image = 0;
        for (const Entry* e = begin; e != end; ++e, ++image) {
            set->Images()[image] = e->picture;
            if (e->labelBefore)
                set->AddLabel(e->labelBefore);
            wk::GalleryItem& item = set->AddItem(e->id, image, e->caption);
            item.description = item.tooltip = e->caption;
        }
    };
    fill(kRectangleIndex, std::begin(rectangles), std::end(rectangles));
    fill(kEllipseIndex, std::begin(ellipses), std::end(ellipses));
    fill(kTooltipIndex, std::begin(tooltips), std::end(tooltips));
}

// Adds one scene as an item with its preview scaled to the icon size. Image 1, which
// CreateTemplateSets registers, is used when there is no usable preview. A caller that wants to
// keep the scaled pixels passes pictures; null means they are not kept.
void RibbonGalleries::AddTemplateItem(int id, const TemplateScene& scene, wk::GalleryItems& items,
                                      SIZE iconSize, std::map<int, Picture>* pictures) {
    int image = 1;
    // The sampling below indexes the preview by width and height without further checks, so the
    // number of pixels has to match them exactly. A zero icon size has to be kept out as well,
    // since the sampling divides by it.
    if (!scene.preview.empty() && scene.previewWidth > 0 && scene.previewHeight > 0 &&
        size_t(scene.previewWidth) * size_t(scene.previewHeight) == scene.preview.size() &&
        iconSize.cx > 0 && iconSize.cy > 0) {
        // The preview stretched to the icon size (nearest sample).
        Picture p;
        p.width = iconSize.cx, p.height = iconSize.cy;
        p.pixels.resize(size_t(p.width) * size_t(p.height));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // For a preview 100 wide and an icon 36 wide, the last column x = 35 reads 35 *
                // 100 / 36 = 97. As x stays below the icon width, the result stays below the
                // preview width. The 64-bit product cannot overflow.
                const int sx = int(std::int64_t(x) * scene.previewWidth / p.width);
                const int sy = int(std::int64_t(y) * scene.previewHeight / p.height);
                p.pixels[size_t(y) * size_t(p.width) + size_t(x)] =
                    scene.preview[size_t(sy) * size_t(scene.previewWidth) + size_t(sx)];
            }
        // With ids from 1 up, images 0 and 1 stay free for the two fixed pictures: item 1 gets
        // image 2. RefreshQuickStyleGallery uses the same id + 1 to find the pictures it drops, so
        // both have to change together.
        image = id + 1;
        // The picture drawn for the item: the set's own name for it, every set's apart.
        const std::string name =
            "template:" + std::to_string(items.GetID()) + ":" + std::to_string(image);
        gfx::Image drawn;
        if (drawn.Create(p.width, p.height))
            for (int y = 0; y < p.height; ++y)
                std::memcpy(drawn.Row(y), &p.pixels[size_t(y) * size_t(p.width)],
                            size_t(p.width) * 4);
        wk::SetGalleryPixels(name, std::move(drawn));
        // Moved just now, because the copy into the drawn image above still needed the pixels.
        if (pictures)
            (*pictures)[image] = std::move(p);
        items.Images()[image] = name;
    }
    // A scene without a title is shown under its name.
    const std::string caption = scene.title.empty() ? scene.name : scene.title;
    wk::GalleryItem& item = items.AddItem(id, image, caption);
    item.tooltip = item.description = caption;
}

// The id advances for absent scenes too, so it keeps telling the scene's position: starting at 1
// with the second of three scenes absent, the items get 1 and 3. The caller receives the next free
// id through nextId. No scaled pixels are kept in m_Pictures here.
void RibbonGalleries::FillTemplateGallery(int& nextId, const TemplateProject* templates,
                                          wk::GalleryItems& items, SIZE iconSize) {
    if (!templates)
        return;
    for (const TemplateScene& scene : templates->scenes) {
        if (scene.present)
            AddTemplateItem(nextId, scene, items, iconSize, nullptr);
        ++nextId;
    }
}

// Curve lines and free shapes get a set just when their templates are there; otherwise their place
// in m_Sets stays null. The quick-style set is made in any case and holds three labelled sections.
void RibbonGalleries::CreateTemplateSets() {
    auto project = [this](TemplateKind kind) -> const TemplateProject* {
        return m_In.templates ? m_In.templates(kind) : nullptr;
    };
    // 36 pixels at 96 DPI, so 54 at 144. A DPI of zero or less is raised to 1, which makes the
    // icon size 0, and AddTemplateItem then falls back to image 1.
    const int icon36 = 36 * std::max(m_In.dpi, 1) / 96;
    // Numbers the scenes as FillTemplateGallery does, but also keeps the scaled pixels under the
    // set's id for TemplatePicture.
    auto fill = [this](int& nextId, const TemplateProject* p, wk::GalleryItems& set, SIZE icon) {
        auto& pictures = m_Pictures[set.GetID()];
        for (const TemplateScene& scene : p ? p->scenes : std::vector<TemplateScene>{}) {
            if (scene.present)
                AddTemplateItem(nextId, scene, set, icon, &pictures);
            ++nextId;
        }
    };
    const struct {
        int index;
        TemplateKind kind;
    } shapes[] = {{kCurveLinesIndex, TemplateKind::CurveLines},
                  {kFreeShapesIndex, TemplateKind::FreeShapes}};
    for (const auto& s : shapes) {
        const TemplateProject* p = project(s.kind);
        if (!p)
            continue;
        wk::GalleryItems* set = m_Bars->GetGalleryItems().Create(kSetIds[s.index]);
        m_Sets[size_t(s.index)] = set;
        set->SetItemSize({40, 40});
        set->Images()[0] = "REMOVE_TEMPLATE36:0";
        set->Images()[1] = "REMOVE_TEMPLATE36:1";
        int nextId = 1;
        fill(nextId, p, *set, {icon36, icon36});
    }

    wk::GalleryItems* quick = m_Bars->GetGalleryItems().Create(kSetIds[kQuickStyleIndex]);
    m_Sets[kQuickStyleIndex] = quick;
    quick->SetItemSize({72, 68});
    quick->Images()[0] = "REMOVE_TEMPLATE:0:51";
    quick->Images()[1] = "REMOVE_TEMPLATE:1:51";
    const SIZE styleIcon{51 * std::max(m_In.dpi, 1) / 96, icon36};
    // The first ids keep the sections apart, which leaves the quick styles 1 to 9999.
    // RefreshQuickStyleGallery takes each id above 19999 for a user style, so the other sections
    // must stay below 20000. The user styles have to remain the last section, because the refresh
    // adds them again without placing a label.
    const struct {
        unsigned label;
        const char* fallback;
        TemplateKind kind;
        int firstId;
    } sections[] = {{ID_QUICKSTYLES_TOOL, "Quick styles", TemplateKind::QuickStyles, 1},
                    {22282, "Instagram's styles", TemplateKind::InstagramStyles, 10000},
                    {22283, "User's styles", TemplateKind::UserStyles, 20000}};
    for (const auto& s : sections) {
        std::string label = Text(s.label);
        // The text may be "tooltip\ncaption"; the label needs just the part after the break.
        const size_t nl = label.find('\n');
        if (nl != std::string::npos)
            label = label.substr(nl + 1);
        quick->AddLabel(label.empty() ? s.fallback : label);
        const TemplateProject* p = project(s.kind);
        // The entry that removes the effects takes id 0 and image 0. Scene ids start at 1, so
        // neither can clash with a template.
        if (s.kind == TemplateKind::QuickStyles && p) {
            std::string remove = Text(22261);
            if (remove.empty())
                remove = "Remove all effects";
            wk::GalleryItem& item = quick->AddItem(0, 0, remove);
            item.tooltip = item.description = remove;
        }
        int nextId = s.firstId;
        fill(nextId, p, *quick, styleIcon);
    }
}

// One slot for the whole program, made on the first call and empty until something is assigned to
// it. The reference lets the same call set and read it, and a reader has to test it for empty
// before calling.
std::function<const TemplateProject*()>& UserStylesReloader() {
    static std::function<const TemplateProject*()> reload;
    return reload;
}

// Swaps the user styles in the quick-style set and leaves the labels and the other two sections
// alone. The set is reached through the gallery control, so nothing happens while no such control
// exists. A null argument removes the old user styles and adds none.
void RibbonGalleries::RefreshQuickStyleGallery(const TemplateProject* userStyles) {
    if (!m_Bars)
        return;
    wk::Gallery* gallery = wk::AsGallery(m_Bars->FindControl(kSetIds[kQuickStyleIndex]));
    wk::GalleryItems* set = gallery ? gallery->GetItems() : nullptr;
    if (!set)
        return;
    auto& pictures = m_Pictures[set->GetID()];
    // Runs from the end, so that removing an item does not shift those still to be visited.
    for (int i = set->GetItemCount() - 1; i >= 0; --i) {
        const wk::GalleryItem* item = set->GetItem(i);
        if (item->IsLabel() || item->id <= 19999)
            continue;
        // User style 20000 has image 20001. Its pixels are cleared before the entry is erased,
        // because the entry holds the name they are registered under. An item that uses the shared
        // image 1 has no entry at id + 1, so the shared picture survives.
        if (const auto name = set->Images().find(item->id + 1); name != set->Images().end())
            wk::SetGalleryPixels(name->second, {});
        set->Images().erase(item->id + 1);
        pictures.erase(item->id + 1);
        set->RemoveAt(i);
    }
    if (!userStyles)
        return;
    const int icon36 = 36 * std::max(m_In.dpi, 1) / 96;
    // Has to be the first id that CreateTemplateSets gives this section, so that the next refresh
    // recognises the items and their ids still follow the scene positions.
    int nextId = 20000;
    for (const TemplateScene& scene : userStyles->scenes) {
        if (scene.present)
            AddTemplateItem(nextId, scene, *set, {51 * std::max(m_In.dpi, 1) / 96, icon36},
                            &pictures);
        ++nextId;
    }
}

// Takes the image number, which is the item id plus 1, not the id itself. Items on the shared
// fallback picture have no entry and give null. The pointer leads into m_Pictures, so it must not
// be kept across a refresh, which erases the entries of the user styles.
const RibbonGalleries::Picture* RibbonGalleries::TemplatePicture(UINT setId, int imageId) const {
    auto s = m_Pictures.find(setId);
    if (s == m_Pictures.end())
        return nullptr;
    auto p = s->second.find(imageId);
    return p == s->second.end() ? nullptr : &p->second;
}

// A device number is both the offset from ID_EXPORT_FOR_PC and the index of its picture, so the
// picture table has to follow the order of the command ids. Number 15, for example, is
// "EXPORT_FOR_WEB".
void RibbonGalleries::CreateDeviceSet() {
    static const char* const pictures[17] = {
        "EXPORT_FOR_PC",     "EXPORT_FOR_DVD",     "EXPORT_FOR_PSP",  "EXPORT_FOR_IPOD",
        "EXPORT_FOR_PMP",    "EXPORT_FOR_MOBILE",  "EXPORT_FOR_ZUNE", "EXPORT_FOR_PS",
        "EXPORT_FOR_BLB",    "EXPORT_FOR_ARCHOS",  "EXPORT_FOR_XBOX", "EXPORT_FOR_IRIVER",
        "EXPORT_FOR_WMPPC",  "EXPORT_FOR_CREATIV", "EXPORT_FOR_MP34", "EXPORT_FOR_WEB",
        "EXPORT_FOR_ANDROID"};
    wk::GalleryItems* set = m_Bars->GetGalleryItems().Create(kSetIds[kDeviceIndex]);
    m_Sets[kDeviceIndex] = set;
    set->SetItemSize({72, 56});
    for (int i = 0; i < 17; ++i)
        set->Images()[i] = pictures[i];
    std::string label = Text(25064);
    set->AddLabel(label.empty() ? "Media players and devices" : label);
    // This list chooses which devices are offered and in what order. A device whose text is empty
    // is left out, but the image numbers of the rest do not move, since they come from the device
    // number.
    for (int device : {0, 15, 3, 16, 1, 7, 10, 5}) {
        const std::string text = Text(ID_EXPORT_FOR_PC + unsigned(device));
        if (text.empty())
            continue;
        const ItemText t = SplitDeviceText(text);
        wk::GalleryItem item;
        item.kind = wk::GalleryItemKind::Device;
        item.id = ID_EXPORT_FOR_PC + device;
        item.image = device;
        item.caption = t.caption;
        item.tooltip = t.tooltip;
        item.description = t.description;
        set->AddItem(std::move(item));
    }
}

// Rebuilds the set from nothing, so it can be called again on a filled set without doubling the
// items. It needs no RibbonGalleries object, just a set and a source of texts, and an unset source
// counts as empty texts.
void FillKeyTemplateItems(wk::GalleryItems& set, const std::function<std::string(unsigned)>& text) {
    static const char* const pictures[10] = {
        "PARAM_PRESETS_REMOVEALL", "PARAM_PRESETS_ZIGZAG1",      "PARAM_PRESETS_ZIGZAG2",
        "PARAM_PRESETS_ZIGZAG3",   "PARAM_PRESETS_ZIGZAG4",      "PARAM_PRESETS_RECTANGLE",
        "PARAM_PRESETS_SINUSOID",  "PARAM_PRESETS_FADESINUSOID", "PARAM_PRESETS_EDITTHEBIT",
        "PARAM_PRESETS_TELEMETRY"};
    // The rows give the display order and end at id -1. The image has to be stated because it does
    // not follow from the id throughout: 22409 stands before 22408, with images 7 and 8.
    static const struct {
        int id, image;
    } rows[] = {{22401, 0}, {22402, 1}, {22403, 2}, {22404, 3}, {22405, 4}, {22406, 5},
                {22407, 6}, {22409, 7}, {22408, 8}, {22410, 9}, {-1, -1}};
    const auto Text = [&](unsigned id) { return text ? text(id) : std::string(); };
    set.RemoveAll();
    for (int i = 0; i < 10; ++i)
        set.Images()[i] = pictures[i];
    set.SetItemSize({81, 68});
    std::string label = Text(ID_KEY_TEMPLATES);
    set.AddLabel(label.empty() ? "Templates" : label);
    for (int r = 0; rows[r].id != -1; ++r) {
        const std::string caption = Text(unsigned(rows[r].id));
        wk::GalleryItem item;
        item.id = rows[r].id;
        item.image = rows[r].image;
        // Unlike a device, a template without a text is still added, with its picture and empty
        // captions.
        if (!caption.empty()) {
            const ItemText t = SplitPresetText(caption);
            item.caption = t.caption, item.description = t.description, item.tooltip = t.tooltip;
        }
        set.AddItem(std::move(item));
    }
}

void RibbonGalleries::CreatePresetSet() {
    wk::GalleryItems* set = m_Bars->GetGalleryItems().Create(kSetIds[kPresetIndex]);
    m_Sets[kPresetIndex] = set;
    FillKeyTemplateItems(*set, [this](unsigned id) { return Text(id); });
}

// The items all have id 0, so a size is known by its place or its caption, such as "8 pt". The
// buffer is large enough for any int with the suffix.
void RibbonGalleries::FillFontSizes(wk::GalleryItems& items) {
    items.SetItemSize({0, 17});
    for (int size : kFontSizes) {
        char caption[32];
        std::snprintf(caption, sizeof caption, "%i pt", size);
        items.AddItem(0, -1, caption);
    }
}

// Two labelled sections: the recent fonts that are installed, then all families. Recent items
// carry id 1, which sets them apart from the same families listed below.
void RibbonGalleries::FillFontGallery(wk::GalleryItems& items) {
    items.SetItemSize({0, 26});
    items.AddLabel("Recently Used Fonts");
    // Compares without regard to case and returns the installed spelling, so a recent "arial" is
    // shown as "Arial" if that is the family's name. The pointer leads into m_In.fontFamilies and
    // holds while that list is unchanged.
    auto installed = [this](const std::string& name) -> const std::string* {
        for (const std::string& family : m_In.fontFamilies)
            if (strcasecmp(family.c_str(), name.c_str()) == 0)
                return &family;
        return nullptr;
    };
    for (const std::string& recent : m_In.recentFonts) {
        const std::string* family = installed(recent);
        if (!family)
            continue;
        wk::GalleryItem item;
        item.kind = wk::GalleryItemKind::FontFace;
        item.id = 1;
        item.caption = item.data = *family;
        items.AddItem(std::move(item));
    }
    items.AddLabel("All Fonts");
    for (const std::string& family : m_In.fontFamilies) {
        wk::GalleryItem item;
        item.kind = wk::GalleryItemKind::FontFace;
        item.caption = item.data = family;
        items.AddItem(std::move(item));
    }
}

// The request takes over the new gallery, and its type is changed to match. The returned pointer
// does not own anything; it is there so the caller can adjust settings, and it is good for as long
// as the gallery lives. Resizing is on in both directions unless the caller turns it off.
wk::Gallery* RibbonGalleries::MakeGallery(wk::CreateControlRequest& request, int setIndex,
                                          SIZE size) {
    auto gallery = std::make_unique<wk::Gallery>(request.bar, request.id, request.caption);
    gallery->SetItems(Set(setIndex));
    gallery->SetControlSize(size);
    gallery->SetResizable(true, true);
    wk::Gallery* raw = gallery.get();
    request.type = wk::ControlGallery;
    request.control = std::move(gallery);
    return raw;
}

// Decides what a bar creates for a request. True means it was dealt with, either by a control
// placed in the request or by a new id alone; false leaves the request as it is. The order counts:
// the pane hook may take any request first, then come the application menu, the fixed ids, the
// theme ranges and the captions, and plain galleries come last.
bool RibbonGalleries::OnCreateControl(wk::CreateControlRequest& request) {
    if (m_In.paneHook && m_In.paneHook(request))
        return true;
    // The number of controls already in the bar is the index the new one will have, so 2 means the
    // third entry. In the application menu that popup is recognised by its place and gets its id
    // here; no control is made for it.
    const int indexInMenu = request.bar ? request.bar->GetControlCount() : 0;
    if (m_In.loadingAppMenu && *m_In.loadingAppMenu && request.type == wk::ControlPopup &&
        indexInMenu == 2) {
        request.id = 22046;
        return true;
    }
    const UINT id = request.id;
    auto slider = [&request](int low, int high) {
        auto c = std::make_unique<wk::BarControl>(request.bar, wk::ControlSlider, request.id,
                                                  request.caption);
        c->SetRange(low, high);
        request.type = wk::ControlSlider;
        request.control = std::move(c);
        return true;
    };
    // Turns off the resizing that MakeGallery allows and shows no scroll bar, so the size passed
    // in has to fit the whole set with its label.
    auto colorGallery = [&](int setIndex, SIZE size) {
        wk::Gallery* g = MakeGallery(request, setIndex, size);
        g->SetResizable(false, false);
        g->SetShowLabels(true);
        g->ShowScrollBar(false);
        return true;
    };
    switch (id) {
    case ID_RECTANGLE_STYLES:
        MakeGallery(request, kRectangleIndex, {236, 168})->SetAnimation(m_In.animation);
        return true;
    case ID_ELLIPSE_STYLES:
        MakeGallery(request, kEllipseIndex, {236, 112})->SetAnimation(m_In.animation);
        return true;
    case ID_TOOLTIP_STYLES:
        MakeGallery(request, kTooltipIndex, {236, 392})->SetAnimation(m_In.animation);
        return true;
    case ID_CURVE_LINES:
    case ID_FREE_SHAPES: {
        wk::Gallery* g = MakeGallery(
            request, id == ID_CURVE_LINES ? kCurveLinesIndex : kFreeShapesIndex, {420, 240});
        g->SetShowLabels(false);
        g->SetStyle(wk::ButtonAutomatic);
        g->SetAnimation(m_In.animation);
        return true;
    }
    case ID_QUICKSTYLES_TOOL: {
        wk::Gallery* g = MakeGallery(request, kQuickStyleIndex, {452, 544});
        g->SetStyle(wk::ButtonIconAndCaptionBelow);
        g->SetAnimation(m_In.animation);
        return true;
    }
    case ID_GALLERY_DEVICES: {
        wk::Gallery* g = MakeGallery(request, kDeviceIndex, {380, 168});
        g->SetStyle(wk::ButtonIconAndCaptionBelow);
        g->SetAnimation(m_In.animation);
        return true;
    }
    // Without a list maker, or when it returns null, the answer is false and the entry is not
    // replaced.
    case ID_RECENT_DOCUMENTS:
        if (!m_In.recentFileList)
            return false;
        request.control = m_In.recentFileList(request.bar, request.id, request.caption);
        return request.control != nullptr;
    case ID_OPACITY_SLIDER:
        return slider(0, 100);
    case ID_PEN_OPACITY:
    case ID_BRUSH_OPACITY:
    case ID_TEXT_OPACITY:
        return slider(0, 255);
    case ID_WEIGHT:
        return slider(0, 800);
    case ID_ANGLE:
        return slider(0, 200);
    // The context is read at this moment, so it has to be set before the control is created. With
    // context 2 and a table that holds 3 there, the pen gallery shows index 10 + 3 = 13.
    // ShowDefaultTheme can change the set later.
    case ID_PEN_DEFAULT_STYLE:
        return colorGallery(kPenThemeIndex + ThemeAt(m_In.defaultPenThemes, m_In.colorContext),
                            {171, 110});
    case ID_BRUSH_DEFAULT_STYLE:
        return colorGallery(kBrushThemeIndex + ThemeAt(m_In.defaultBrushThemes, m_In.colorContext),
                            {171, 110});
    case ID_TEXT_DEFAULT_STYLE:
        return colorGallery(kTextThemeIndex + ThemeAt(m_In.defaultTextThemes, m_In.colorContext),
                            {171, 110});
    case ID_PEN_STANDARD_COLORS:
        return colorGallery(kPenStandardIndex, {171, 40});
    case ID_BRUSH_STANDARD_COLORS:
        return colorGallery(kBrushStandardIndex, {171, 40});
    case ID_TEXT_STANDARD_COLORS:
        return colorGallery(kTextStandardIndex, {171, 40});
    case ID_PEN_BACKGROUND_COLORS:
        return colorGallery(kPenBackgroundIndex, {171, 64});
    case ID_BRUSH_BACKGROUND_COLORS:
        return colorGallery(kBrushBackgroundIndex, {171, 64});
    case ID_TEXT_BACKGROUND_COLORS:
        return colorGallery(kTextBackgroundIndex, {171, 64});
    default:
        break;
    }
    // The ids of a family's themes have to be consecutive and in the order of its sets: the fourth
    // pen theme id gives 10 + 3 = 13. A range of more than eight ids would run into the standard
    // colours.
    if (id >= ID_PEN_OFFICE_THEME && id <= ID_PEN_DELUXE_THEME)
        return colorGallery(kPenThemeIndex + int(id - ID_PEN_OFFICE_THEME), {171, 110});
    if (id >= ID_BRUSH_OFFICE_THEME && id <= ID_BRUSH_DELUXE_THEME)
        return colorGallery(kBrushThemeIndex + int(id - ID_BRUSH_OFFICE_THEME), {171, 110});
    if (id >= ID_TEXT_OFFICE_THEME && id <= ID_TEXT_DELUXE_THEME)
        return colorGallery(kTextThemeIndex + int(id - ID_TEXT_OFFICE_THEME), {171, 110});
    // While the flag is up, popups are matched by their exact caption and given the id of the
    // matching command. The flag keeps popups with the same captions in other menus from being
    // changed.
    if (m_In.loadingAddObjectMenu && *m_In.loadingAddObjectMenu &&
        request.type == wk::ControlPopup) {
        static const struct {
            const char* caption;
            UINT id;
        } subMenus[] = {{"Line", ID_TOOLS_POPUP_LINE_CREATE},
                        {"Free shape", ID_TOOLS_POPUP_FREESHAPE_CREATE},
                        {"Text", ID_TOOLS_POPUP_TEXT_CREATE},
                        {"Chart", ID_TOOLS_POPUP_CHART_CREATE},
                        {"Audio visualization", ID_TOOLS_POPUP_AUDIOVISUALIZATION_CREATE},
                        {"Movement", ID_TOOLS_POPUP_MOVE_CREATE},
                        {"Telemetry", ID_GPX_POPUP}};
        for (const auto& s : subMenus)
            if (request.caption == s.caption) {
                request.id = s.id;
                return true;
            }
    }
    if (request.type == wk::ControlGallery && !request.control) {
        // Any other gallery shows the set registered under its id.
        auto gallery = std::make_unique<wk::Gallery>(request.bar, request.id, request.caption);
        // The set is looked up and not created. Before Create there is no registry to ask, so the
        // gallery gets no items.
        gallery->SetItems(m_Bars ? m_Bars->GetGalleryItems().Find(request.id) : nullptr);
        request.control = std::move(gallery);
        return true;
    }
    return false;
}

// Two kinds of picker share each of the pen and brush menus. Picker 180 loads menu 180 without the
// opacity entry; picker 220 loads the same menu, keeps the entry and gets a bold label above it.
// Text has just 182, with opacity. The picker is returned in each case, so the result does not
// tell whether the popup was filled.
wk::BarControl* RibbonGalleries::SetUpColorPopup(wk::BarControl* picker) {
    if (!picker || !m_Bars)
        return picker;
    const UINT id = picker->GetID();
    UINT menuId = 0, opacityId = 0;
    bool removeOpacity = false;
    switch (id) {
    case 180:
    case 220:
        menuId = 180, opacityId = ID_PEN_OPACITY, removeOpacity = id == 180;
        break;
    case 181:
    case 224:
        menuId = 181, opacityId = ID_BRUSH_OPACITY, removeOpacity = id == 181;
        break;
    case 182:
        menuId = 182, opacityId = ID_TEXT_OPACITY;
        break;
    default:
        return picker;
    }
    picker->SetStyle(wk::ButtonIconAndCaptionBelow);
    picker->SetControlFlags(picker->GetControlFlags() | wk::BarFlagNoMovable);
    wk::CommandBar* popup = picker->CreatePopupBar();
    // Emptied first, so that setting up the same picker again does not double its entries.
    popup->RemoveAll();
    auto menu = m_Bars->LoadMenuFor(menuId);
    wk::Menu* first = menu ? menu->GetSubMenu(0) : nullptr;
    if (!first) {
        QC_LOG_WARNING("Colour menu %u could not be loaded", menuId);
        return picker;
    }
    // The entry has to go before the popup is built from the menu, so that no slider is made for
    // it. The label, in turn, has to wait until after LoadMenu, since it is placed next to the
    // finished slider.
    if (removeOpacity)
        first->DeleteMenu(opacityId, wk::MF_BYCOMMAND);
    popup->LoadMenu(*first);
    if (!removeOpacity)
        BoldLabelBefore(popup, opacityId);
    return picker;
}

// Points a picker's existing default-theme gallery at another theme's set. Family is 0 for pen, 1
// for brush and 2 for text, so family 1 with theme 3 shows index 23. A theme out of range counts
// as 0. Null means there was no popup or no such gallery; a gallery that already shows the set is
// returned untouched.
wk::Gallery* RibbonGalleries::ShowDefaultTheme(wk::BarControl* picker, int family,
                                               int theme) const {
    static const struct {
        UINT gallery;
        int setBase;
    } families[3] = {{ID_PEN_DEFAULT_STYLE, kPenThemeIndex},
                     {ID_BRUSH_DEFAULT_STYLE, kBrushThemeIndex},
                     {ID_TEXT_DEFAULT_STYLE, kTextThemeIndex}};
    if (!picker || family < 0 || family > 2 || !picker->GetCommandBar())
        return nullptr;
    wk::Gallery* gallery =
        wk::AsGallery(picker->GetCommandBar()->FindControl(families[family].gallery));
    if (!gallery)
        return nullptr;
    if (theme < 0 || theme >= kColorThemeCount)
        theme = 0;
    wk::GalleryItems* items = Set(families[family].setBase + theme);
    if (items && gallery->GetItems() != items)
        gallery->SetItems(items);
    return gallery;
}

// Relies on the gallery being the first control of the combo's popup, which is where ComboGallery
// and OnControlAdded put it after emptying the popup.
wk::Gallery* GetComboGallery(wk::BarControl* control) {
    if (!control || control->GetType() != wk::ControlComboBox || !control->GetCommandBar() ||
        control->GetCommandBar()->GetControlCount() == 0)
        return nullptr;
    return wk::AsGallery(control->GetCommandBar()->GetControl(0));
}

// Inserts the label at the index of the first control with this id, which moves that control one
// place down, and copies its caption. The search ends there, as going on would meet the same
// control again at the next index. A null bar or a missing id gives null.
wk::BarControl* BoldLabelBefore(wk::CommandBar* bar, UINT id) {
    for (int i = 0; bar && i < bar->GetControlCount(); ++i) {
        const wk::BarControl* control = bar->GetControl(i);
        if (control->GetID() != id)
            continue;
        wk::BarControl* label = bar->Add(wk::ControlLabel, 0, control->GetCaption(), i);
        if (label)
            label->SetDefaultItem(true);
        return label;
    }
    return nullptr;
}

// Adds the combo and hands it to ComboGallery. The combo is returned even if its popup gallery
// could not be made.
wk::BarControl* RibbonGalleries::AddComboGallery(wk::CommandBar* group, UINT comboId, UINT itemsId,
                                                 const std::vector<unsigned>& stringIds,
                                                 int comboWidth, int galleryWidth) {
    if (!group || !m_Bars)
        return nullptr;
    wk::BarControl* combo = group->Add(wk::ControlComboBox, comboId);
    if (!combo)
        return nullptr;
    ComboGallery(combo, itemsId, stringIds, comboWidth, galleryWidth);
    return combo;
}

// Ties a combo, its drop-down gallery and an item set together, with the set as the source for
// both the combo's strings and the gallery. The combo's width is given for 96 DPI, so 80 becomes
// 120 at 144 DPI.
wk::Gallery* RibbonGalleries::ComboGallery(wk::BarControl* combo, UINT itemsId,
                                           const std::vector<unsigned>& stringIds, int comboWidth,
                                           int galleryWidth) {
    if (!combo || !m_Bars)
        return nullptr;
    combo->SetStyle(wk::ButtonIcon);
    combo->SetWidth(comboWidth * std::max(m_In.dpi, 1) / 96);
    combo->SetControlFlags(combo->GetControlFlags() | wk::BarFlagNoMovable);
    wk::GalleryItems* set = m_Bars->GetGalleryItems().Create(itemsId);
    set->SetItemSize({0, 17});
    // A set that already has items is left as it is, so a second combo with the same itemsId does
    // not add the strings again.
    if (set->GetItemCount() == 0)
        for (unsigned s : stringIds) {
            std::string text = Text(s);
            const size_t nl = text.find('\n');
            if (nl != std::string::npos)
                text = text.substr(nl + 1);
            set->AddItem(0, -1, text);
        }
    // The strings are the set's items without its labels, so an index in the combo equals the
    // index in the set just as long as the set has no labels.
    combo->ResetContent();
    for (int i = 0; i < set->GetItemCount(); ++i)
        if (!set->GetItem(i)->IsLabel())
            combo->AddString(set->GetItem(i)->caption);
    wk::CommandBar* popup = combo->CreatePopupBar();
    popup->RemoveAll();
    wk::Gallery* g = wk::AsGallery(popup->Add(wk::ControlGallery, itemsId));
    if (g) {
        g->SetItems(set);
        // The height leaves room for three rows more than there are strings: three strings give 17
        // * (3 + 3) = 102.
        g->SetControlSize({galleryWidth, 17 * (int(stringIds.size()) + 3)});
        g->SetResizable(true, true);
    }
    return g;
}

// Finishes a control once it is in its bar, chosen by id. Colour pickers get their popup, and text
// and font combos get a list and a drop-down gallery. What remains is checked for being an inline
// gallery of a ribbon group; other controls are left alone.
void RibbonGalleries::OnControlAdded(wk::CommandBar* bar, wk::BarControl* control) {
    if (!bar || !control || !m_Bars)
        return;
    const UINT id = control->GetID();
    switch (id) {
    case 180:
    case 181:
    case 182:
    case 220:
    case 224:
        SetUpColorPopup(control);
        return;
    case ID_TEXT_STROKE_CONTOUR_STYLE:
        ComboGallery(control, 23117, {28052, 28053, 28054, 28055, 28056, 28057}, 80, 120);
        return;
    case ID_TEXT_STROKE_DASH_STYLE:
        ComboGallery(control, 23118, {28071, 28072, 28073}, 80, 80);
        return;
    case ID_TEXT_TRIMMING_MODE:
        ComboGallery(control, 23107, {26290, 26291, 26292}, 80, 80);
        return;
    case ID_FREESHAPE_PATH_TYPE:
        ComboGallery(control, 23119, {28493, 28494, 28844}, 120, 140);
        return;
    case ID_FONT:
    case ID_TEXT_FONT_SIZE:
    case ID_FONT_STYLE:
    // The four font combos do not go through ComboGallery, because their sets are not made from
    // string ids. Create registers the sets, so it has to have run before these combos are added.
    case ID_FONT_WEIGHT: {
        static const struct {
            UINT combo, items;
            SIZE size;
        } fonts[] = {{ID_FONT, 23100, {290, 508}},
                     {ID_TEXT_FONT_SIZE, 23102, {90, 374}},
                     {ID_FONT_STYLE, 23101, {200, 272}},
                     {ID_FONT_WEIGHT, 23103, {200, 238}}};
        for (const auto& f : fonts) {
            if (f.combo != id)
                continue;
            wk::CommandBar* popup = control->CreatePopupBar();
            popup->RemoveAll();
            // No set is attached here. The gallery is added under the set's own id, so the last
            // case of OnCreateControl, acting as the creation hook, finds the set for it.
            if (wk::Gallery* g = wk::AsGallery(popup->Add(wk::ControlGallery, f.items))) {
                g->SetControlSize(f.size);
                g->SetResizable(false, true);
            }
            // The combo's list is filled from the same set without the labels, so headings such as
            // "All Fonts" cannot be chosen as a value.
            if (wk::GalleryItems* set = m_Bars->GetGalleryItems().Find(f.items)) {
                control->ResetContent();
                for (int i = 0; i < set->GetItemCount(); ++i)
                    if (!set->GetItem(i)->IsLabel())
                        control->AddString(set->GetItem(i)->caption);
            }
        }
        return;
    }
    default:
        break;
    }
    // Inline galleries of the ribbon groups.
    if (!bar->GetCommandBars() || bar == control->GetCommandBar())
        return;
    // Just a gallery placed directly in a ribbon group is made small. The drop-down below holds a
    // gallery of its own, and that one has to keep the bigger size from OnCreateControl.
    wk::Gallery* inlineGallery = wk::AsGallery(control);
    if (!inlineGallery || !dynamic_cast<wk::RibbonGroup*>(bar))
        return;
    UINT menuId = 0;
    SIZE size{};
    switch (id) {
    case ID_RECTANGLE_STYLES:
        menuId = 213, size = {236, 60};
        break;
    case ID_ELLIPSE_STYLES:
        menuId = 214, size = {236, 60};
        break;
    case ID_TOOLTIP_STYLES:
        menuId = 215, size = {236, 60};
        break;
    case ID_QUICKSTYLES_TOOL:
        menuId = 217, size = {452, 60};
        break;
    case ID_GALLERY_DEVICES:
        menuId = 549, size = {380, 60};
        break;
    default:
        return;
    }
    // The width is the one OnCreateControl used and just the height shrinks: the rectangle styles
    // go from 236 by 168 to 236 by 60. Resizing, which MakeGallery switched on, is turned off for
    // the inline form.
    inlineGallery->SetControlSize(size);
    inlineGallery->SetResizable(false, false);
    inlineGallery->SetItemMargins(0, 1, 0, 1);
    inlineGallery->SetBeginGroup(true);
    // The drop-down: the first sub-menu of the menu, whose gallery entry the hook turns into the
    // bigger gallery.
    wk::CommandBar* popup = inlineGallery->CreatePopupBar();
    // Emptied before loading, so that a repeated call does not add the menu twice. If the menu
    // cannot be loaded, the drop-down stays empty and the inline gallery still works.
    popup->RemoveAll();
    if (auto menu = m_Bars->LoadMenuFor(menuId))
        if (wk::Menu* first = menu->GetSubMenu(0))
            popup->LoadMenu(*first);
}

} // namespace qc::ui
