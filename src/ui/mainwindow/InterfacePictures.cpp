/*
 * Fills the main window's image lists with pictures that are looked up by resource name and
 * registered under command or pane ids. The tables pair names with ids, and the two Load functions
 * walk them: SVG entries go to AddSvgIconToImageManager, raster ones through AddStrip, which wants
 * a row of squares. A look is chosen by adding its suffix to some of the names, so the ids stay
 * the same in every look. A null list is skipped, and a raster picture that can't be loaded leaves
 * its ids unregistered by that call.
 */
#include "ui/mainwindow/InterfacePictures.h"

#include "platform/win/Log.h"
#include "ui/commands/CommandIds.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

// Built anew on each call because the names depend on the suffix. With "_BLACK", id 100 asks for
// "VISIBLE_BLACK" while 101 still asks for "UNVISIBLE.PNG". The last entry is an SVG picture too,
// but takes no suffix.
std::vector<PictureEntry> TimelinePictures(const std::string& suffix) {
    // Names with the look's suffix are SVG pictures; the ".PNG" ones stay as written.
    return {{100, "VISIBLE" + suffix, true},
            {101, "UNVISIBLE.PNG", false},
            {102, "UNLOCK.PNG", false},
            {103, "LOCK" + suffix, true},
            {104, "EYE.PNG", false},
            {105, "WHITELOCK.PNG", false},
            {106, "TMMENU" + suffix, true},
            {107, "WHITETMMENU.PNG", false},
            {108, "WHITEWAVEFORM.PNG", false},
            {109, "WAVEFORM0" + suffix, true},
            {110, "WAVEFORM1" + suffix, true},
            {111, "WAVEFORM2" + suffix, true},
            {112, "WAVEFORM3" + suffix, true},
            {113, "blend_white.png", false},
            {114, "combo_arrow" + suffix, true},
            {115, "WAVEFORM0_OFF" + suffix, true},
            {24617, "SHOW_QUICKACCESS", true}};
}

std::string PaneStripName(const std::string& suffix) {
    return "IDR_PNG_PANE_VIEWS" + suffix;
}

const std::vector<UINT>& PaneStripIds() {
    // The position in this list is the square's position in the strip, so the order is not
    // numeric: the sixth square belongs to 120 and the last to 119. Sorting the ids would put
    // pictures on the wrong panes.
    static const std::vector<UINT> ids = {110, 111, 112, 113, 114, 120,
                                          115, 117, 118, 116, 121, 119};
    return ids;
}

const std::vector<UINT>& MoreEffectsStripIds() {
    // The ninth entry only holds the place of a square. Without it the six ids after it would each
    // take the picture one square to the left of their own.
    static const std::vector<UINT> ids = {
        ID_FLIP,     ID_PERSPECTIVE, ID_SKEW,    ID_SHIFT,           ID_ROTATE,
        ID_RESAMPLE, ID_ZOOM,        ID_MIRROR,  0x7FFFFFFF,         ID_360_TO_2D,
        ID_3D_TO_2D, ID_CROP,        ID_DISTORT, ID_LENS_DISTORTION, ID_BLUR_BACKGROUND};
    return ids;
}

const std::vector<UINT>& StyleMenuStripIds() {
    static const std::vector<UINT> ids = {143, 34791, 34792, 34793, 34794};
    return ids;
}

const std::vector<CropPicture>& CropPresetPictures() {
    // One picture can serve several commands: "CROP_SETSIZE_WIDTH" is registered three times,
    // under 35526, 35532 and 35524. These names get no suffix.
    static const std::vector<CropPicture> table = {{"CROP_ORIGINALSIZE", {35509}},
                                                   {"CROP_SETSIZE_WIDTH", {35526, 35532, 35524}},
                                                   {"CROP_SETSIZE_HEIGHT", {35527, 35533, 35525}},
                                                   {"CROP_SETSIZE_MAX", {35531, 35510}},
                                                   {"CROP_ALIGCENTERVERTICALHORIZONTALE", {35513}},
                                                   {"CROP_ALIGCENTERHORIZONTALE", {35514}},
                                                   {"CROP_ALIGCENTERVERTICAL", {35515}},
                                                   {"CROP_ALIGNLEFT", {35516}},
                                                   {"CROP_ALIGNTOP", {35517}},
                                                   {"CROP_ALIGNRIGHT", {35518}},
                                                   {"CROP_ALIGNBOTTOM", {35519}},
                                                   {"CROP_ALIGNLEFTTOP", {35520}},
                                                   {"CROP_ALIGNRIGHTTOP", {35521}},
                                                   {"CROP_ALIGNLEFTBOTTOM", {35522}},
                                                   {"CROP_ALIGNRIGHTBOTTOM", {35523}},
                                                   {"CROP_SETSIZE_AR_IMAGE", {35735}},
                                                   {"CROP_SETSIZE_AR_OBJECT", {35736}},
                                                   {"CROP_SETSIZE_AR_SCENE", {35737}},
                                                   {"CROP_CENTER_ALIGNMENT", {35511}},
                                                   {"CROP_BORDER_ALIGNMENT", {35512}}};
    return table;
}

namespace {

// A strip cut into squares of its height under the ids; a strip narrower than its count of
// squares gives no pictures.
void AddStrip(wk::ImageManager& list, const std::string& name, const std::vector<UINT>& ids) {
    const gfx::Image strip = LoadPictureResource(name);
    if (strip.IsNull())
        return;
    // The height is checked first, since a height of zero would make the width test pass for any
    // width. Twelve ids on a strip 32 high need 384 pixels; a width of 100 is refused as a whole
    // instead of filling the first three ids.
    if (strip.Height() <= 0 || strip.Width() < strip.Height() * int(ids.size())) {
        QC_LOG_WARNING("Picture strip %s is %ix%i, too narrow for %zu pictures", name.c_str(),
                       strip.Width(), strip.Height(), ids.size());
        return;
    }
    list.SetIcons(strip, ids.data(), int(ids.size()));
}

void AddPicture(wk::ImageManager& list, const PictureEntry& e) {
    if (e.svg) {
        AddSvgIconToImageManager(&list, "SVG", e.name, e.id, 16, wk::ImageNormal);
        return;
    }
    // A single raster picture is a strip of one square, so it has to be at least as wide as it is
    // high: 16x16 passes, 12x16 is refused.
    AddStrip(list, e.name, {e.id});
}

} // namespace

void LoadApplicationButtonIcons(wk::ImageManager& global, wk::RibbonBar* ribbon) {
    // Only the button's own settings depend on the ribbon; the registrations below run without
    // one.
    if (ribbon)
        if (wk::BarControl* button = ribbon->GetSystemButton()) {
            // The application menu's items show 32-pixel pictures.
            button->SetIconId(142);
            button->SetPopupIconSize(32);
            button->RedrawParent(); // drawn again with the icon registered below
        }
    // The three pictures share id 142 and size 32 and differ only in the state they are registered
    // for, so the button needs just the one icon id.
    AddSvgIconToImageManager(&global, "SVG", "APPLICATION_ICON", 142, 32, wk::ImageNormal);
    AddSvgIconToImageManager(&global, "SVG", "APPLICATION_ICON_HOT", 142, 32, wk::ImageHot);
    AddSvgIconToImageManager(&global, "SVG", "APPLICATION_ICON_PRESSED", 142, 32, wk::ImagePressed);
    AddStrip(global, "144", StyleMenuStripIds());
    AddStrip(global, "TREE_MOREEFFECTS", MoreEffectsStripIds());
}

void LoadInterfacePictures(wk::ImageManager& global, wk::ImageManager* timeline,
                           wk::ImageManager* keyPoints, wk::ImageManager* panes,
                           const std::string& suffix) {
    // The crop pictures don't depend on the suffix, so a call for another look registers the same
    // ones again under the same ids.
    for (const CropPicture& crop : CropPresetPictures())
        for (UINT id : crop.ids)
            AddSvgIconToImageManager(&global, "SVG", crop.name, id, 16, wk::ImageNormal);
    if (timeline)
        for (const PictureEntry& e : TimelinePictures(suffix))
            AddPicture(*timeline, e);
    if (keyPoints)
        LoadParamChangingModeIcons(keyPoints);
    if (panes)
        AddStrip(*panes, PaneStripName(suffix), PaneStripIds());
}

} // namespace qc::ui
