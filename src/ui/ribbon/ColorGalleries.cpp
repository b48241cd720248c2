/*
 * Fills colour galleries from fixed tables and computes the theme shades as they are needed
 * instead of storing them. For a theme grid, the row and column choose a percentage, ShadeColor
 * applies it to the column's base colour through HSL, and ThemeColorName builds the matching label
 * from the same percentage, so colour and text agree. The standard and background sets are copied
 * from their tables unshaded. The functions keep no state between calls and append to the list
 * they are given, so the order of calls is the order of the cells.
 */
#include "ui/ribbon/ColorGalleries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gfx/ColorHLS.h"

namespace qc::ui {
namespace {

// The colour is 0xRRGGBB with red in the high byte, which is how ToHsl splits it and FromHsl packs
// it.
struct Named {
    std::uint32_t rgb;
    const char* name;
};

// The first index is the theme number that ThemeGalleryCaption also uses. The second is the grid
// column and must keep the order of kColumns, because RowPercent gives the first four columns
// shades of their own.
const Named kThemes[kColorThemeCount][10] = {
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xEEECE1, "Tan"},
     {0x1F497D, "Dark Blue"},
     {0x4F81BD, "Blue"},
     {0xC0504D, "Red"},
     {0x9BBB59, "Olive Green"},
     {0x8064A2, "Purple"},
     {0x4BACC6, "Aqua"},
     {0xF79646, "Orange"}},
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xF8F8F8, ""},
     {0x000000, ""},
     {0xDDDDDD, ""},
     {0xB2B2B2, ""},
     {0x969696, ""},
     {0x808080, ""},
     {0x5F5F5F, ""},
     {0x4D4D4D, ""}},
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xC9C2D1, ""},
     {0x69676D, ""},
     {0xCEB966, ""},
     {0x9CB084, ""},
     {0x6BB1C9, ""},
     {0x6585CF, ""},
     {0x7E6BC9, ""},
     {0xA379BB, ""}},
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xE3DED1, ""},
     {0x323232, ""},
     {0xF07F09, ""},
     {0x9F2936, ""},
     {0x1B587C, ""},
     {0x4E8542, ""},
     {0x604878, ""},
     {0xC19859, ""}},
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xC5D1D7, ""},
     {0x646B86, ""},
     {0xD16349, ""},
     {0xCCB400, ""},
     {0x8CADAE, ""},
     {0x8C7B70, ""},
     {0x8FB08C, ""},
     {0xD19049, ""}},
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xDEF5FA, ""},
     {0x464646, ""},
     {0x2DA2BF, ""},
     {0xDA1F28, ""},
     {0xEB641B, ""},
     {0x39639D, ""},
     {0x474B78, ""},
     {0x7D3C4A, ""}},
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xD1E1E3, ""},
     {0x4A606E, ""},
     {0x79B5B0, ""},
     {0xB4BC4C, ""},
     {0xB77851, ""},
     {0x776A5B, ""},
     {0xB6AD76, ""},
     {0x95AEB1, ""}},
    {{0xFFFFFF, "White"},
     {0x000000, "Black"},
     {0xFFF9E5, ""},
     {0x30356E, ""},
     {0xCC4757, ""},
     {0xFF6F61, ""},
     {0xFF953E, ""},
     {0xF8BD52, ""},
     {0x46A6BD, ""},
     {0x5488BC, ""}},
};

const char* const kColumns[10] = {"Background 1", "Text 1",   "Background 2", "Text 2",
                                  "Accent 1",     "Accent 2", "Accent 3",     "Accent 4",
                                  "Accent 5",     "Accent 6"};

// Shade percentages of rows 1 to 5 for the columns Background 1, Text 1, Background 2, Text 2
// and the accents.
const int kShades[5][5] = {{-5, 50, -10, 80, 80},
                           {-15, 35, -25, 60, 60},
                           {-25, 25, -50, 40, 40},
                           {-35, 15, -75, -25, -25},
                           {-50, 5, -90, -50, -50}};

// Row 0 holds the unshaded base colours, so table row 0 belongs to grid row 1. Columns 4 to 9
// share the last entry: row 4, column 7 reads kShades[3][4], which is -25.
int RowPercent(int row, int column) {
    if (row <= 0)
        return 0;
    return kShades[row - 1][std::min(column, 4)];
}

const Named kStandard[10] = {
    {0xC00000, "Dark Red"},    {0xFF0000, "Red"},   {0xFFC000, "Orange"},     {0xFFFF00, "Yellow"},
    {0x92D050, "Light Green"}, {0x00B050, "Green"}, {0x00B0F0, "Light Blue"}, {0x0070C0, "Blue"},
    {0x002060, "Dark Blue"},   {0x7030A0, "Purple"}};

// The name is the fallback for when the lookup of textId gives no text.
struct Highlight {
    std::uint32_t rgb;
    unsigned textId;
    const char* name;
};
const Highlight kBackground[15] = {{0xFFFF00, 9926, "Yellow"},    {0x00FF00, 9927, "Bright Green"},
                                   {0x00FFFF, 9928, "Turquoise"}, {0xFF00FF, 9924, "Pink"},
                                   {0x0000FF, 9913, "Blue"},      {0xFF0000, 9916, "Red"},
                                   {0x000080, 9905, "Dark Blue"}, {0x008080, 9912, "Teal"},
                                   {0x008000, 9911, "Green"},     {0x800080, 9922, "Violet"},
                                   {0x800000, 9908, "Dark Red"},  {0x808000, 9910, "Dark Yellow"},
                                   {0x808080, 9915, "Gray-50%"},  {0xC0C0C0, 9931, "Gray-25%"},
                                   {0x000000, 9900, "Black"}};

void ToHsl(std::uint32_t rgb, double& h, double& s, double& l) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0,
                 b = (rgb & 0xFF) / 255.0;
    gfx::RgbToHsl(r, g, b, h, s, l);
    // At a lightness of exactly one half the shades take the saturation of the darker half's
    // formula (the two differ in the last bit, and the shades' rounding follows it).
    if (l == 0.5) {
        const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
        // The divisor is twice the lightness, so it is about 1 here and cannot be zero.
        s = (mx - mn) / (mx + mn);
    }
}

std::uint32_t FromHsl(double h, double s, double l) {
    double r, g, b;
    gfx::HslToRgb(h, s, l, r, g, b);
    // The clamp keeps a slightly overshooting channel from spilling into its neighbour when the
    // three are packed.
    auto c = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

} // namespace

// A positive percentage moves the lightness that share of the way to white, a negative one takes
// that share of it away. White at -5 goes from 1 to 0.95, and 0.95 * 255 = 242.25 rounds to 242,
// giving 0xF2F2F2. Black at 50 goes from 0 to 0.5, and 127.5 rounds up to 128, giving 0x808080.
std::uint32_t ShadeColor(std::uint32_t rgb, int percent) {
    // Returning early spares the base colours the trip through HSL and its rounding.
    if (percent == 0)
        return rgb & 0xFFFFFF;
    double h, s, l;
    ToHsl(rgb, h, s, l);
    if (percent > 0)
        l = l + (1 - l) * percent / 100.0;
    else
        l = l * (1 + percent / 100.0);
    return FromHsl(h, s, l);
}

// Joins the base name, the column's role and the shade. Theme 0, row 4, column 5 gives "Red,
// Accent 2, Darker 25%". An index outside the grid gives an empty string.
std::string ThemeColorName(int theme, int row, int column) {
    if (theme < 0 || theme >= kColorThemeCount || column < 0 || column >= 10 || row < 0 || row > 5)
        return {};
    std::string name;
    if (*kThemes[theme][column].name)
        name = std::string(kThemes[theme][column].name) + ", ";
    name += kColumns[column];
    if (const int p = RowPercent(row, column)) {
        char tail[48];
        // The word carries the sign, so the number is printed without it.
        std::snprintf(tail, sizeof tail, ", %s %i%%", p > 0 ? "Lighter" : "Darker", std::abs(p));
        name += tail;
    }
    return name;
}

const char* ThemeGalleryCaption(int theme) {
    // Keep this in the order of kThemes, since one theme number indexes both.
    static const char* const names[kColorThemeCount] = {
        "Office Colors Theme",   "Grayscale Colors Theme", "Apex Colors Theme",
        "Aspect Colors Theme",   "Civic Colors Theme",     "Concourse Colors Theme",
        "Currency Colors Theme", "Deluxe Colors Theme"};
    return theme >= 0 && theme < kColorThemeCount ? names[theme] : "";
}

void AddThemeColorItems(wk::GalleryItems& items, int theme) {
    if (theme < 0 || theme >= kColorThemeCount)
        return;
    // With rows outermost, a cell's offset from the first one added is row * 10 + column, so row
    // 2, column 3 lies at 23.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 10; ++column) {
            wk::GalleryItem item;
            item.kind = wk::GalleryItemKind::Color;
            item.color = ShadeColor(kThemes[theme][column].rgb, RowPercent(row, column));
            item.caption = item.tooltip = ThemeColorName(theme, row, column);
            // Row 0 gets a gap on both sides and so stands apart, while rows 1 to 5 join into one
            // block with gaps only at its ends. Each gap adds 2 to the height of 13: row 0 is 17,
            // rows 1 and 5 are 15, rows 2 to 4 are 13.
            item.topGap = row <= 1;
            item.bottomGap = row == 0 || row == 5;
            item.height = item.topGap && item.bottomGap     ? 17
                          : (item.topGap || item.bottomGap) ? 15
                                                            : 13;
            items.AddItem(std::move(item));
        }
}

void AddStandardColorItems(wk::GalleryItems& items) {
    for (const Named& c : kStandard) {
        wk::GalleryItem item;
        item.kind = wk::GalleryItemKind::Color;
        item.color = c.rgb;
        item.caption = item.tooltip = c.name;
        // These cells form no joined block, so each has both gaps.
        item.topGap = item.bottomGap = true;
        items.AddItem(std::move(item));
    }
}

void AddBackgroundColorItems(wk::GalleryItems& items,
                             const std::function<std::string(unsigned)>& text) {
    for (const Highlight& c : kBackground) {
        wk::GalleryItem item;
        item.kind = wk::GalleryItemKind::Color;
        item.color = c.rgb;
        // Calling an empty std::function throws, so it is tested first. An id without text falls
        // back to the table's name.
        std::string name = text ? text(c.textId) : std::string();
        // Only the tooltip is set here; the other two sets fill the caption as well.
        item.tooltip = name.empty() ? c.name : name;
        item.topGap = item.bottomGap = true;
        items.AddItem(std::move(item));
    }
}

} // namespace qc::ui
