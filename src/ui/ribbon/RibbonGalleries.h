#pragma once
// The galleries of the main window's ribbon: the 38 item sets (colour grids, shape and tooltip
// styles, templates, quick styles, media devices, key-point presets), the font and combo
// galleries, the colour pickers with their drop-downs, and the create-control hook that puts
// galleries and sliders in place of menu items whenever a menu becomes a drop-down.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Gallery.h"
#include "platform/window/core/RibbonBar.h"

namespace qc::ui {

inline constexpr int kRibbonGallerySetCount = 38;

// One template of a template project: a scene (absent scenes keep their id slot), its title in
// the current language, its name, and its preview picture as decoded pixels (empty when the
// preview is missing or does not decode).
struct TemplateScene {
    bool present = true;
    std::string title, name;
    int previewWidth = 0, previewHeight = 0;
    std::vector<std::uint32_t> preview; // BGRA, row by row
};
struct TemplateProject {
    std::vector<TemplateScene> scenes;
};

enum class TemplateKind { CurveLines, FreeShapes, QuickStyles, InstagramStyles, UserStyles };

struct RibbonGalleryInput {
    // String-table text by id (empty when none).
    std::function<std::string(unsigned)> text;
    // Default theme arrays (10 entries each, by colour context) of pen, brush and text colours.
    const std::int32_t* defaultPenThemes = nullptr;
    const std::int32_t* defaultBrushThemes = nullptr;
    const std::int32_t* defaultTextThemes = nullptr;
    // Installed font families in list order, and the recently used fonts.
    std::vector<std::string> fontFamilies;
    std::vector<std::string> recentFonts;
    // The template projects (null: the project does not exist).
    std::function<const TemplateProject*(TemplateKind)> templates;
    bool animation = true;
    int dpi = 96;
    // Main-window state the hook reads.
    const int* colorContext = nullptr;
    const bool* loadingAppMenu = nullptr;
    const bool* loadingAddObjectMenu = nullptr;
    // Makes the application menu's recent-documents list (34772); unset: a plain control.
    std::function<std::unique_ptr<wk::BarControl>(wk::CommandBar*, UINT, std::string)>
        recentFileList;
    // The editor page's multicam pane hook, offered every request first (true: handled).
    std::function<bool(wk::CreateControlRequest&)> paneHook;
};

// Text of a preset or device: a long description, a tooltip title and a caption on three lines.
struct ItemText {
    std::string caption, tooltip, description;
};
// Key-point preset text: caption, description, tooltip; an empty description takes the
// caption, an empty tooltip the description.
ItemText SplitPresetText(const std::string& text);
// The key templates' items (22401..22410 under a "Templates" row) with their pictures, captions
// from the string table by id.
void FillKeyTemplateItems(wk::GalleryItems& set, const std::function<std::string(unsigned)>& text);
// Device text: description ("<n>" made a line break), tooltip title, caption; a text without a
// line break is description and title.
ItemText SplitDeviceText(const std::string& text);

// The gallery a combo box drops down: the first control of its pop-up bar when that is a
// gallery; null for other controls and for combos without one.
wk::Gallery* GetComboGallery(wk::BarControl* control);

// A bold label (the default item of the pop-up) with the caption of the bar's control with the
// id, just before it; null when the bar has no such control.
wk::BarControl* BoldLabelBefore(wk::CommandBar* bar, UINT id);

// Reads the user's styles again after their project was edited (unset: they stay as loaded).
std::function<const TemplateProject*()>& UserStylesReloader();

class RibbonGalleries {
public:
    // The set of each index of the table, in order of creation (null when refused).
    static UINT SetId(int index);

    // Creates every item set on the bars and fills those known at build time.
    void Create(wk::CommandBars& bars, const RibbonGalleryInput& in);
    wk::GalleryItems* Set(int index) const {
        return index >= 0 && index < kRibbonGallerySetCount ? m_Sets[size_t(index)] : nullptr;
    }
    // The create-control hook; true when it changed the id or supplied the control.
    bool OnCreateControl(wk::CreateControlRequest& request);

    // Colour pickers: the drop-down from the family's menu, the opacity entry removed for the
    // pen and brush pickers of the style groups, else headed by a bold label.
    wk::BarControl* SetUpColorPopup(wk::BarControl* picker);
    // A picker's "Default style" gallery switched to the items of theme `theme` of its family
    // (0 pen, 1 brush, 2 text); an unknown theme shows theme 0. Null when the picker's drop-down
    // has no such gallery.
    wk::Gallery* ShowDefaultTheme(wk::BarControl* picker, int family, int theme) const;
    // A list-only combo whose drop-down is a gallery of string-table texts.
    wk::BarControl* AddComboGallery(wk::CommandBar* group, UINT comboId, UINT itemsId,
                                    const std::vector<unsigned>& stringIds, int comboWidth,
                                    int galleryWidth);
    // Gives a combo box its drop-down gallery of string-table texts (set itemsId).
    wk::Gallery* ComboGallery(wk::BarControl* combo, UINT itemsId,
                              const std::vector<unsigned>& stringIds, int comboWidth,
                              int galleryWidth);
    // Called for every control the ribbon builder adds: colour pickers, combo galleries, font
    // galleries and the inline galleries with their drop-downs.
    void OnControlAdded(wk::CommandBar* bar, wk::BarControl* control);
    // The font size set (23102) and the font face set (23100).
    void FillFontSizes(wk::GalleryItems& items);
    void FillFontGallery(wk::GalleryItems& items);
    // Appends one item per template; nextId grows by one for every scene, present or not.
    static void FillTemplateGallery(int& nextId, const TemplateProject* templates,
                                    wk::GalleryItems& items, SIZE iconSize);
    // The user's styles again (ids from 20000) after they were edited.
    void RefreshQuickStyleGallery(const TemplateProject* userStyles);

    // Pictures registered for template previews, by set and image id: width, height and pixels.
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };
    const Picture* TemplatePicture(UINT setId, int imageId) const;

private:
    std::string Text(unsigned id) const { return m_In.text ? m_In.text(id) : std::string(); }
    wk::Gallery* MakeGallery(wk::CreateControlRequest& request, int setIndex, SIZE size);
    void CreateColorSets();
    void CreateShapeSets();
    void CreateTemplateSets();
    void CreateDeviceSet();
    void CreatePresetSet();
    static void AddTemplateItem(int id, const TemplateScene& scene, wk::GalleryItems& items,
                                SIZE iconSize, std::map<int, Picture>* pictures);

    wk::CommandBars* m_Bars = nullptr;
    RibbonGalleryInput m_In;
    std::array<wk::GalleryItems*, kRibbonGallerySetCount> m_Sets{};
    std::map<UINT, std::map<int, Picture>> m_Pictures;
};

} // namespace qc::ui
