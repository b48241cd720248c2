/*
 * Builds the pages of the options dialog: each page passes a list of row descriptions to
 * COptionsPage and adds code for what a plain row cannot express. Rows that name a parameter are
 * loaded and stored by the base class; the values of rows with an empty parameter are read and
 * written by the page's own methods. ApplyExtra runs on values the base class has already stored,
 * corrects or completes them, and passes some on to the running program through optional callbacks
 * and the docking panes. The timeline caption flag and the pending recorder folder are shared
 * between pages while the user edits, so OnPageShown refreshes their controls. MakeOptionPages
 * creates the pages in order and wires them to the services.
 */
#include "ui/options/OptionPages.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/PropertyGridItems.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/options/ColorsPage.h"
#include "ui/options/HotkeysPage.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

namespace qc::ui {

namespace {

using K = OptionKind;

// An empty parameter leaves the box unbound: the page must then set it by id and read it back in
// ApplyExtra, as the opaque color box does.
OptionRow Check(UINT id, const char* caption, const char* parameter) {
    return OptionRow{K::Check, id, caption, parameter};
}
// Takes the row by value so that it can wrap another builder, as in Hidden(Check(...)). The row
// stays in the list, and page code may go on using its id.
OptionRow Hidden(OptionRow row) {
    row.hidden = true;
    return row;
}

// The braces fill OptionRow by position, so the order lo, hi, step, suffix has to match the order
// of its fields.
OptionRow Number(UINT id, const char* caption, const char* parameter, int lo, int hi, int step,
                 const std::string& suffix) {
    return OptionRow{K::Number, id, caption, parameter, lo, hi, step, suffix};
}
// The kind decides how an item is identified. ComboData items carry an explicit number, so they
// can be listed in any order; ComboIndex items here are bare texts, told apart by their position
// alone, so reordering them changes what a stored value means.
OptionRow Combo(K kind, UINT id, const char* caption, const char* parameter,
                std::vector<OptionItem> items) {
    OptionRow r{kind, id, caption, parameter};
    r.items = std::move(items);
    return r;
}
OptionRow Text(UINT id, const char* caption, const char* parameter) {
    return OptionRow{K::Text, id, caption, parameter};
}

// The leading space separates the unit from the number, as in "1000 ms". The text is fetched on
// each call instead of being kept in a static, so it is not fixed before the rows are built.
std::string Ms() {
    return " " + dlg::Str(20075, "ms");
}
std::string Mb() {
    return " " + dlg::Str(20032, "Mb");
}
std::string Px() {
    return " " + dlg::Str(20064, "px");
}

// Named ids are the controls that page code addresses directly. Ids are unique only within one
// page: 2020 is the opaque color box here, but the snapping box on the timeline page and the
// folder detection box on the directories page.
constexpr UINT kGenLanguage = 2249, kGenClearCache = 2259, kGenBackColor = 2261, kGenOpaque = 2020,
               kGenSkin = 2252, kGenStyle = 2253, kGenIcons = 2254;
// The list offers a single colored entry, 35628, while the stored icon set is normally its dark or
// light variant. ReloadFromSettings and ApplyExtra of the general page translate between the two.
constexpr int kColoredIcons = 35628, kColoredIconsDark = 35629, kColoredIconsLight = 35630;

// Language, icons, background color and opacity have no parameter because their stored form
// differs from what the control shows; the general page converts them itself. Skin and style are
// bound, but ApplyExtra still has to pass them to the running program.
std::vector<OptionRow> GeneralRows() {
    return {
        Combo(K::ComboData, kGenLanguage, "Used language (program needs to be restarted):", "",
              {{"English", 0},
               {"Deutsch", 2},
               {"Français", 5},
               {"Italiano", 6},
               {"Русский", 1},
               {"Español", 7},
               {"Português", 8},
               {"Polski", 3},
               {"Türkçe", 11},
               {"日本語", 4},
               {"中文简体", 9},
               {"हिंदी", 12},
               {"বাংলা", 14},
               {"فارسی", 10},
               {"اردو", 13},
               {"العربية", 15}}),
        Combo(K::ComboData, kGenSkin, "Used skin:", "AppSkin",
              {{"Don't use skin", 34790},
               {"Blue", 34791},
               {"Black", 34789},
               {"Black v2", 34792},
               {"Aqua", 34793},
               {"Silver", 34794}}),
        Combo(K::ComboData, kGenStyle, "Used style:", "RibbonStyle",
              {{"Office 2016 Black", 35618},
               {"Office 2016 White", 35620},
               {"Office 2016 Gray", 35619},
               {"Office 2010 black", 35615},
               {"Office 2010 blue", 35616},
               {"Office 2010 silver", 35617},
               {"Office 2007 black", 35611},
               {"Office 2007 blue", 35612},
               {"Office 2007 silver", 35613},
               {"Office 2007 aqua", 35614}}),
        Combo(K::ComboData, kGenIcons, "Used icons:", "",
              {{"Colored icons", kColoredIcons}, {"White icons", 35631}, {"Black icons", 35632}}),
        Check(2246, "Minimize application to tray", "MinimizeToTray"),
        Check(2247, "Minimize the Ribbon", "MinimizedRibbon"),
        Check(2256, "Enable Ribbon's animation", "EnableRibbonAnimation"),
        Check(2257, "Enable toolbar's animation", "EnableCommandbarAnimation"),
        Check(2258, "Show window's shadow", "ShowWindowsShadow"),
        Check(2260, "Show shortcuts in tooltips", "ShowToolBarAccelTips"),
        Check(2251, "Show properties help", "ShowPropertiesHelp"),
        OptionRow{K::Color, kGenBackColor, "Default background color in wizard:", ""},
        Check(kGenOpaque, "Opaque color", ""),
        Number(2014, "Default scene duration:", "DefSceneDuration", 100, 3600000, 1000, Ms()),
        Number(2015, "Default object duration:", "DefObjectDuration", 100, 60000, 1000, Ms()),
        Number(2016, "Default transition duration:", "DefTransitionDuration", 30, 10000, 100, Ms()),
        Number(2017, "Default audio transition duration:", "DefAudioTransitionDuration", 30, 10000,
               100, Ms()),
        Number(2018, "Storyboard memory cache size:", "StoryboardResourceLimit", 40, 500, 50, Mb()),
        Number(2019, "Storyboard file cache size:", "StoryboardFileCacheLimit", 50, 10000, 50,
               Mb()),
        OptionRow{K::Button, kGenClearCache, "Clear cache", ""},
    };
}

// kTimelinePane and kViewTimelineCaption must agree with the timeline entry of kPaneRows, {2029,
// 2030, 114}, because the view page handles that pane and its caption box separately.
constexpr UINT kTlSnapping = 2020, kTlSnapSize = 2375, kTlSeveral = 2262, kTlCutFragments = 2265,
               kTlCaption = 2252, kTimelinePane = 114, kViewTimelineCaption = 2030;

// The scrolling modes are shown in the order 0, 1, 5, 2, 4, 3, which works because each item
// carries its own number. The box for several objects is unbound since its setting has the
// opposite sense, and the caption box is unbound since it follows the shared flag.
std::vector<OptionRow> TimelineRows() {
    return {
        Combo(K::ComboData, 2258, "Timeline style:", "TimelineStyle",
              {{"Office 2007", 35611}, {"Office 2016", 35618}}),
        Combo(K::ComboData, 2260, "Layer order:", "TimelineLayerOrder",
              {{"Layers in rendering order", 0}, {"Layers in the order shown on the scene", 1}}),
        Combo(K::ComboData, 2259, "Timeline scale control:", "TimelineScaleMode",
              {{"Don't save timeline scale", 0},
               {"Always save timeline scale", 1},
               {"Save timeline scale for every object", 2}}),
        Combo(K::ComboData, 2424, "Scrolling mode during playback:", "TimelineScrollingByCursor",
              {{dlg::Key("TimeLineSettings.Default"), 0},
               {dlg::Key("TimeLineSettings.Jump"), 1},
               {dlg::Key("TimeLineSettings.JumpCenter"), 5},
               {dlg::Key("TimeLineSettings.Follow"), 2},
               {dlg::Key("TimeLineSettings.FollowKeepPosAbs"), 4},
               {dlg::Key("TimeLineSettings.FollowKeepPosRel"), 3}}),
        Combo(K::ComboData, 2425, "Block dragging mode:", "TimeLineBlockDragMode",
              {{dlg::Key("TimeLineSettings.MMDefault"), 0},
               {dlg::Key("TimeLineSettings.MMKeepOrder"), 1}}),
        Check(kTlSnapping, "Object snapping:", "TimelineSnapping"),
        Number(kTlSnapSize, "Snap size:", "TimelineSnapSize", 0, 32, 1, Px()),
        Check(2253, "Add temporary layer while dragging an object", "AddTempLayersWhileDragging"),
        Check(2254, "Delete layer if all objects have been deleted", "DelLayerIfAllObjectsDeleted"),
        Check(2255, "Add videos and images to the end of selected layer by default",
              "AddVideoAndImagesToLayerEnd"),
        Check(2256, "Add audios to the end of selected layer by default", "AddAudioToLayerEnd"),
        Check(2257, "Add other objects to the end of selected layer by default",
              "AddObjectsToLayerEnd"),
        Check(2247, "Set cursor position to object's visible area when editing an object",
              "SetCursorPosition"),
        Check(2248, "Show the object when it is selected on the timeline",
              "EnsureVisibleOnTLSelecting"),
        Check(2249, "Show the object when it is selected on the scene",
              "EnsureVisibleOnSCSelecting"),
        Check(2250, "Show the object when it is selected on the object's tree",
              "EnsureVisibleOnOTSelecting"),
        Check(2251, "Show the object on other actions", "EnsureVisibleOnOthers"),
        Check(2246, "Show time on timeline by default", "ShowTimeScale"),
        Check(kTlSeveral, "Open several objects in one layer (otherwise via a wizard)", ""),
        Check(2263, "Use storyboard for videos", "UseStoryBoard"),
        Check(2264, "Show waveform on adding audio", "ShowWaveformOnAddingAudio"),
        Hidden(Check(kTlCutFragments, "Draw cut fragments in timeline", "DrawCutFragments")),
        Check(2261, "Rename layer when click is held", "LayerNameEditOnClick"),
        Check(2268, "Use Shift to trim file from start while dragging the left edge",
              "UseShiftForTrimming"),
        Check(2269, "Use Shift to set work area", "UseShiftForSetWorkArea"),
        Hidden(Check(kTlCaption, "Show timeline window caption (allow dragging window)", "")),
    };
}

// The close mode, time format and snapshot format are ComboIndex rows, so a new choice belongs at
// the end of its list to keep the positions of the existing ones.
std::vector<OptionRow> EditorRows() {
    return {
        Check(2253, "Use smart Undo / Redo buffer", "PartialUndoRedo"),
        Combo(K::ComboIndex, 2249, "Video and audio files close mode:", "FilesCloseMode",
              {{"Close video and audio files completely"}, {"Close video and audio streams only"}}),
        Number(2375, "Undo / Redo buffer size:", "UndoRedoSize", 1, 200, 1, ""),
        Number(2376, "Text Undo / Redo buffer size:", "TextUndoRedoSize", 1, 200, 1, ""),
        Combo(K::ComboIndex, 2251, "Timeline time format:", "TimeFormat",
              {{"hh:mm:ss.ms"}, {"hh:mm:ss.frame"}}),
        Combo(K::ComboIndex, 2252, "Snapshot image format:", "FormatForSnapshot",
              {{dlg::Key("ImageFormats.PNG")}, {dlg::Key("ImageFormats.WEBP")}}),
        Number(2377, "Delay during timeline block dragging:", "CalcDelayDragTMB", 50, 5000, 1,
               Ms()),
        Number(2378, "Delay after positioning timeline block:", "CalcDelayDropTMB", 0, 500, 1,
               Ms()),
        Check(2250, "Apply default properties from last modified object to new objects",
              "UseDefaultObjectSettings"),
        Check(2248, "Set object position parameters when adding video or image to the scene",
              "SetCustomRectForVideos"),
        Check(2420, "Allow free rotation of Bezier curve control points", "FreeSplineControl"),
        Check(2417, "Reset font buffer while drawing", "ResetFontBuffer"),
        Check(2418, "Allow for moving selected objects even if overlayed (hold Alt key)",
              "AllowMovingSelected"),
        Check(2421, "Start scrolling text automatically if it exceeds the frame width",
              "ScrollTextBehindCursor"),
        Check(2422, "Paste object to cursor position on timeline", "PasteToCursor"),
        Check(2423, "Automatically process HDR video in miscellaneous operations", "UseHDRDecoder"),
    };
}

// The period list is built in a loop because its texts have consecutive string ids, while the
// other rows are fixed.
std::vector<OptionRow> SavingRows() {
    std::vector<OptionItem> periods;
    // The order is tied to both the string ids and the position in the list. Inserting a period in
    // the middle would shift the meaning of each later one.
    const char* const names[] = {"Never",
                                 "Every 3 minutes",
                                 "Every 5 minutes",
                                 "Every 10 minutes",
                                 "Every 15 minutes",
                                 "Every 20 minutes",
                                 "Every 30 minutes",
                                 "Every 45 minutes",
                                 "Every hour"};
    // Text i goes with string id 20280 + i, so i = 4 pairs id 20284 with "Every 15 minutes". The
    // bound 9 must follow the length of names.
    for (int i = 0; i < 9; ++i)
        periods.push_back({dlg::Str(UINT(20280 + i), names[i])});
    return {
        Combo(K::ComboIndex, 2250, "Automatically save the project every:", "AutoSavePeriod",
              periods),
        Number(2016, "Number of files for autosaving projects:", "AutoSaveFilesCount", 0, 64, 1,
               " " + dlg::Key("Common.Files", "files")),
        Check(2245, "Create a backup file before saving", "CreateBackup"),
        Check(2258, "Save only used resources when project saving", "SaveProjectWithOnlyUsedRes"),
        Check(2259, "Save only used resources when project packing", "PackProjectWithOnlyUsedRes"),
        Check(2260, "Save only used resources when scene saving", "SaveSceneWithOnlyUsedRes"),
        Check(2261, "Save only used resources when scene packing", "PackSceneWithOnlyUsedRes"),
        Check(2263, "Save user fonts when project packing", "PackFonts"),
        Check(2262, "Save projects in Unix compatible mode", "SaveInUnixCompatibleMode"),
    };
}

constexpr UINT kDirDetect = 2020, kDirTemp = 2248, kDirRecorder = 2253;

// The recorder folder has no parameter because its text is edited through PendingRecorderFolder,
// which another page shares; binding it here would give the two pages separate copies.
std::vector<OptionRow> DirectoryRows() {
    return {
        Text(2246, "Projects:", "ProjectPath"),
        Text(2249, "Videos:", "VideoFolder"),
        Text(2247, "Data:", "AppDataPath"),
        Check(kDirDetect, "Detect the temporary folder automatically", "DetectTempPath"),
        Text(kDirTemp, "Temporary:", "TempPath"),
        Text(2250, "Snapshots:", "ScreenShotFolder"),
        Text(2251, "Downloaded videos:", "WebOutputFolder"),
        Text(2252, "Thumbnails:", "WebThumbnailFolder"),
        Text(kDirRecorder, "Recorded audios:", ""),
    };
}

constexpr UINT kPaperDetect = 2022, kPaperGridColor = 2253, kPaperBack = 2256;

// Grid color and grid opacity are bound to the same parameter, GridColor, each covering its own
// part of the value. Only the horizontal grid size has a row; ApplyExtra copies it to the vertical
// one. Margins may be negative, down to -128.
std::vector<OptionRow> PaperRows() {
    return {
        OptionRow{K::Color, kPaperBack, "Background color:", "NonClientColor"},
        Number(2027, "Snap size:", "MouseSnapSize", 1, 128, 1, Px()),
        Check(2240, "Show grid", "ShowGrid"),
        Check(2242, "Snap to grid", "SnapToGrid"),
        Check(2020, "Draw grid as dots", "GridAsDots"),
        Check(2021, "Draw grid under objects", "GridLayer"),
        Check(2248, "Use color inversion for the grid", "GridInvColor"),
        Check(kPaperDetect, "Detect grid color automatically", "DetectGridColor"),
        OptionRow{K::Color, kPaperGridColor, "Grid color:", "GridColor"},
        OptionRow{K::Opacity, 2023, "Grid opacity:", "GridColor"},
        Number(2024, "Grid size:", "GridSizeX", 2, 256, 1, Px()),
        Check(2241, "Show margins", "ShowMargin"),
        Check(2243, "Snap to margins", "SnapToMargin"),
        Number(2028, "Left margin:", "MarginsL", -128, 128, 1, Px()),
        Number(2029, "Top margin:", "MarginsT", -128, 128, 1, Px()),
        Number(2030, "Right margin:", "MarginsR", -128, 128, 1, Px()),
        Number(2031, "Bottom margin:", "MarginsB", -128, 128, 1, Px()),
        Check(2244, "Show alignment guides", "ShowObjectAligment"),
        Check(2245, "Snap to objects", "SnapToObjects"),
        Check(2246, "Snap to the scene's middle", "SnapToSceneMiddle"),
        Check(2247, "Allow free moving", "AllowFreeMoving"),
    };
}

constexpr UINT kTplImperial = 2020;

std::vector<OptionRow> TemplateRows() {
    return {
        Check(2250, "Show template's properties", "ShowTemplatesProperties"),
        Check(2248, "Preload templates on startup", "PreloadTemplates"),
        Check(kTplImperial, "Use imperial units for telemetry", ""),
    };
}

// The editor's panes: visibility box, caption box, pane id.
struct PaneRow {
    // The same table drives ViewRows, InitControls and ApplyExtra, so a pane added here gets its
    // two boxes, their initial state and their effect without further code.
    UINT show, caption, pane;
    const char* text;
};
constexpr PaneRow kPaneRows[] = {
    {2020, 2031, 110, "View / hide projects explorer window"},
    {2021, 2032, 111, "View / hide objects explorer window"},
    {2022, 2034, 112, "View / hide properties window"},
    {2023, 2033, 113, "View / hide resources window"},
    {2029, 2030, 114, "View / hide timeline window"},
    {2049, 2050, 120, "View / hide key editor window"},
    {2035, 2036, 115, "View / hide basic effects window"},
    {2047, 2048, 118, "View / hide color grading window"},
    {2043, 2044, 117, "View / hide scopes window"},
    {2041, 2042, 116, "View / hide template window"},
    {2045, 2046, 119, "View / hide source viewer window"},
    {2051, 2052, 121, "View / hide template preview window"},
};

// The scene window's and the timeline's toolbars: check box, bar id.
struct ToolbarRow {
    // The check id belongs to the options page, while the bar id is what the find and toggle
    // callbacks receive.
    UINT check, bar;
    const char* text;
};
constexpr ToolbarRow kToolbarRows[] = {
    {2024, 22100, "View / hide objects tools toolbar"},
    {2025, 22101, "View / hide editing tools toolbar"},
    {2026, 22102, "View / hide paper settings toolbar"},
    {2027, 22103, "View / hide layout settings toolbar"},
    {2028, 22104, "View / hide zoom settings toolbar"},
    {2037, 7000, "View / hide zoom settings toolbar"},
    {2038, 7050, "View / hide playback settings toolbar"},
    {2039, 7010, "View / hide cursor tools toolbar"},
    {2040, 7030, "View / hide blocks tools toolbar"},
};

// Turns the two tables into rows in table order, with separators between the groups. None of the
// rows has a parameter: the state comes from the live panes and toolbars, not from the settings.
std::vector<OptionRow> ViewRows() {
    std::vector<OptionRow> rows;
    rows.push_back(OptionRow{K::Separator, 2358, "Windows forms", ""});
    for (const PaneRow& r : kPaneRows) {
        rows.push_back(Check(r.show, r.text, ""));
        rows.push_back(Check(r.caption, "View / hide caption", ""));
        // Indents the caption box just added, so that it reads as belonging to the pane box above
        // it.
        rows.back().indent = 14;
    }
    for (const ToolbarRow& r : kToolbarRows) {
        // The separators hang on the first check id of each group, 2024 for the scene and 2037 for
        // the timeline. Another toolbar placed at the head of a group would land above its heading
        // unless these ids change too.
        if (r.check == 2024)
            rows.push_back(OptionRow{K::Separator, 2359, "Scene toolbars", ""});
        else if (r.check == 2037)
            rows.push_back(OptionRow{K::Separator, 2360, "Timeline toolbars", ""});
        rows.push_back(Check(r.check, r.text, ""));
    }
    return rows;
}

constexpr UINT kMsgGrid = 2347, kMsgReset = 2253;

std::vector<OptionRow> MessageRows() {
    // The grid takes the room above the button (placed by the page).
    return {OptionRow{K::Button, kMsgReset, "Reset to defaults", ""}};
}

} // namespace

// ---- General

WK_BEGIN_MESSAGE_MAP(CGeneralPageDlg, COptionsPage)
WK_ON_BN_CLICKED(kGenClearCache, OnClearCache)
WK_END_MESSAGE_MAP()

CGeneralPageDlg::CGeneralPageDlg(OptionServices services)
    : COptionsPage(282, "General Options", GeneralRows()), m_Services(std::move(services)) {}

// Color 0 is black, which becomes the picker's default color; the current color is set later, in
// ReloadFromSettings.
void CGeneralPageDlg::InitControls() {
    if (wk::ColorPickerButton* b = GetColorButton(kGenBackColor))
        b->SetDefaultColor(0);
}

// The base class fills the bound rows first; the rest converts the four unbound values into what
// their controls can show.
void CGeneralPageDlg::ReloadFromSettings(int reason) {
    COptionsPage::ReloadFromSettings(reason);
    const settings::AppParams& p = settings::GetAppParams();
    // A negative LangID means that no language is chosen and is shown as entry 0, English.
    // ApplyExtra uses the same mapping, so an untouched list does not overwrite the negative
    // value.
    SelectComboData(kGenLanguage, p.LangID < 0 ? 0 : p.LangID);
    // A stored 35629 or 35630 is not in the list, so the first call fails and the common colored
    // entry is selected instead. White and black icons are found directly.
    if (!SelectComboData(kGenIcons, p.IconSet) &&
        (p.IconSet == kColoredIconsDark || p.IconSet == kColoredIconsLight))
        SelectComboData(kGenIcons, kColoredIcons);
    // Only the low 24 bits are a color; the top byte holds the opacity and must not reach the
    // picker.
    if (wk::ColorPickerButton* b = GetColorButton(kGenBackColor))
        b->SetColor(COLORREF(p.SlideshowBkColor & 0xFFFFFF));
    // Anything in the top byte counts as opaque: 0xFF102030 checks the box, 0x00102030 clears it.
    SetChecked(kGenOpaque, p.SlideshowBkColor > 0x00FFFFFFu);
}

// Writes the unbound values and brings the running program in line. The settings are updated
// before each callback that depends on them, so a callback reading AppParams finds the new state.
void CGeneralPageDlg::ApplyExtra() {
    settings::AppParams& p = settings::GetAppParams();
    // The bound rows stored the skin and the style; the running program follows them here.
    if (const int lang = GetComboData(kGenLanguage);
        lang >= 0 && lang != (p.LangID < 0 ? 0 : p.LangID))
        p.LangID = lang; // the texts change at the next start
    // The skin, style, tray and ribbon callbacks run on every apply, changed or not; only the icon
    // reload depends on a change.
    if (m_Services.setSkin)
        m_Services.setSkin(p.AppSkin);
    int icons = GetComboData(kGenIcons);
    const int style = GetComboData(kGenStyle);
    // Resolves the common colored entry by ribbon style: 35618, Office 2016 Black, takes the dark
    // set 35629 and any other style the light set 35630. With Office 2016 White, 35620, the stored
    // set becomes 35630. When no style is selected, 35628 itself is kept.
    if (icons == kColoredIcons && style != -1)
        icons = style == 35618 ? kColoredIconsDark : kColoredIconsLight;
    // The comparison uses the resolved set, so changing only the ribbon style can still change the
    // icons: going from 35618 to 35620 with colored icons turns 35629 into 35630 and reloads them.
    // -1 means that nothing is selected.
    const bool iconsChanged = icons != -1 && icons != p.IconSet;
    if (iconsChanged) {
        // Must be stored before the reload below, which has no argument to tell it the new set.
        p.IconSet = icons;
        if (m_Services.reloadCommandIcons)
            m_Services.reloadCommandIcons();
    }
    if (style != -1 && m_Services.setRibbonStyle)
        m_Services.setRibbonStyle(style);
    if (m_Services.updateTrayIcon)
        m_Services.updateTrayIcon();
    if (m_Services.minimizeRibbon)
        m_Services.minimizeRibbon(p.MinimizedRibbon != 0);
    std::uint32_t color = 0;
    if (wk::ColorPickerButton* b = GetColorButton(kGenBackColor))
        color = std::uint32_t(b->GetColor()) & 0xFFFFFF;
    // Packs the color and the box into one value: color 0x102030 gives 0xFF102030 when opaque and
    // 0x00102030 otherwise. The color was masked to 24 bits above so that it cannot disturb the
    // opacity byte.
    p.SlideshowBkColor = color | (IsChecked(kGenOpaque) ? 0xFF000000u : 0u);
}

// Takes effect at the click and not at OK, so Cancel does not bring the cache back. The flag is
// set even when no callback is present.
void CGeneralPageDlg::OnClearCache() {
    m_bCacheCleared = true;
    if (m_Services.clearThumbnailCache)
        m_Services.clearThumbnailCache();
}

// ---- Timeline

bool& TimelineCaptionShown() {
    static bool shown = true;
    return shown;
}

WK_BEGIN_MESSAGE_MAP(CTimelinePageDlg, COptionsPage)
WK_ON_BN_CLICKED(kTlSnapping, OnSnapping)
WK_ON_BN_CLICKED(kTlCaption, OnCaption)
WK_END_MESSAGE_MAP()

CTimelinePageDlg::CTimelinePageDlg(OptionServices services)
    : COptionsPage(306, "Timeline Options", TimelineRows()), m_Services(std::move(services)) {}

// The bound rows must be filled first, since OnSnapping reads the snapping box to decide whether
// the snap size can be edited.
void CTimelinePageDlg::ReloadFromSettings(int reason) {
    COptionsPage::ReloadFromSettings(reason);
    // The setting says "use the wizard" while the box says "open in one layer", so 0 is shown as
    // checked. ApplyExtra inverts it back.
    SetChecked(kTlSeveral, settings::GetAppParams().UseWizardForSeveralObjects == 0);
    OnSnapping();
    // The timeline pane's caption: kept options and the shared flag.
    wk::DockingPane* pane = m_Services.panes ? m_Services.panes->FindPane(kTimelinePane) : nullptr;
    dlg::Enable(*this, kTlCaption, pane != nullptr);
    // Keeps all option bits, so that ApplyExtra can change the caption bit and leave the others as
    // they were at loading.
    if (pane)
        m_nKeptPaneOptions = pane->GetOptions();
    // The pane stores the negative, a no-caption bit, so a clear bit means shown. Without a pane
    // the flag becomes false and the box stays disabled.
    TimelineCaptionShown() = pane && (m_nKeptPaneOptions & wk::DockingPaneNoCaption) == 0;
    SetChecked(kTlCaption, TimelineCaptionShown());
}

void CTimelinePageDlg::OnPageShown(bool) {
    // The view page may have changed the flag.
    SetChecked(kTlCaption, TimelineCaptionShown());
}

// Flips the shared flag instead of reading the box and then sets the box from it, so the two
// cannot drift apart.
void CTimelinePageDlg::OnCaption() {
    TimelineCaptionShown() = !TimelineCaptionShown();
    SetChecked(kTlCaption, TimelineCaptionShown());
}

// Runs on each click and also from ReloadFromSettings, which gives the field its first state.
void CTimelinePageDlg::OnSnapping() {
    if (CSpinEditEx* e = GetNumber(kTlSnapSize))
        e->EnableWindow(IsChecked(kTlSnapping));
}

// The old style has to be taken before the base class stores the new one, otherwise ApplyExtra
// would compare the setting with itself and report no change.
void CTimelinePageDlg::OnOK() {
    m_nStyleBefore = settings::GetAppParams().TimelineStyle;
    COptionsPage::OnOK();
}

void CTimelinePageDlg::ApplyExtra() {
    settings::AppParams& p = settings::GetAppParams();
    p.UseWizardForSeveralObjects = IsChecked(kTlSeveral) ? 0 : 1;
    // The timeline pane's caption follows the shared flag; its other option bits stay.
    if (wk::DockingPane* pane =
            m_Services.panes ? m_Services.panes->FindPane(kTimelinePane) : nullptr) {
        // Starts from the kept options and clears or sets only the no-caption bit. The view page
        // writes the same flag to the same pane, so when both kept the same options, the page
        // applied second finds nothing to change.
        const UINT options = TimelineCaptionShown() ? m_nKeptPaneOptions & ~wk::DockingPaneNoCaption
                                                    : m_nKeptPaneOptions | wk::DockingPaneNoCaption;
        // Skips the layout pass when the pane already has these options.
        if (options != pane->GetOptions()) {
            pane->SetOptions(options);
            m_Services.panes->RecalcLayout(m_Services.panes->GetClientRect());
        }
    }
    // The running timeline takes the style (only a new one), the layer-rename gesture, snapping
    // and the drag mode at once.
    if (m_Services.applyTimelineOptions)
        m_Services.applyTimelineOptions(p.TimelineStyle != m_nStyleBefore);
}

// ---- Editor, saving, templates

CEditorPageDlg::CEditorPageDlg() : COptionsPage(321, "Editor Options", EditorRows()) {}
CSavingPageDlg::CSavingPageDlg() : COptionsPage(307, "Saving Options", SavingRows()) {}
CTemplatesPageDlg::CTemplatesPageDlg() : COptionsPage(336, "Templates", TemplateRows()) {}

// Returns 1 for imperial, 0 for metric and -1 when the locale names no territory. "en_US.UTF-8" is
// cut to "en_US" and ends in "us", giving 1; "de_DE" gives 0; "C.UTF-8" is cut to "C" and gives
// -1. Without a dot or an at sign the whole name is used.
int CTemplatesPageDlg::ImperialFromLocale(const std::string& locale) {
    // The language and territory part ("en_US" of "en_US.UTF-8@euro").
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    // A territory needs at least a separator and two letters after the language, so "en", "C" and
    // an empty string stop here. This also keeps the subtraction below from wrapping.
    if (name.size() < 3)
        return -1;
    std::string tail = name.substr(name.size() - 2);
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == "us" || tail == "gb" ? 1 : 0;
}

// The value -1 means that the units are undecided, and only then is the environment consulted. A
// choice of 0 or 1 is never replaced by the locale.
void CTemplatesPageDlg::ReloadFromSettings(int reason) {
    COptionsPage::ReloadFromSettings(reason);
    settings::AppParams& p = settings::GetAppParams();
    if (p.UseImperialTelemetry == -1) {
        // Follows the usual precedence of locale variables: LC_ALL overrides the category, and
        // LANG is the fallback. A variable that is set but empty counts as unset.
        const char* locale = std::getenv("LC_ALL");
        if (!locale || !*locale)
            locale = std::getenv("LC_MEASUREMENT");
        if (!locale || !*locale)
            locale = std::getenv("LANG");
        p.UseImperialTelemetry = ImperialFromLocale(locale ? locale : ""); // kept, even on Cancel
    }
    // If the locale gave no answer the value is still -1: the box is clear and the next load tries
    // again. OK then settles it, because ApplyExtra writes 0 or 1.
    SetChecked(kTplImperial, p.UseImperialTelemetry == 1);
}

void CTemplatesPageDlg::ApplyExtra() {
    settings::GetAppParams().UseImperialTelemetry = IsChecked(kTplImperial) ? 1 : 0;
}

// ---- Messages

struct CMessagePageDlg::Impl {
    // Keeps the grid and its bookkeeping out of the header. Each row ties a grid item to the
    // switch it represents.
    CCustomPropertyGrid grid;
    struct Row {
        std::string parameter;
        // Points straight at the live setting. It is read when the page loads and written only in
        // ApplyExtra, so edits in the grid stay provisional until then.
        std::int32_t* show = nullptr;
        wk::PGItemEnum* item = nullptr;
    };
    std::vector<Row> rows;
};

WK_BEGIN_MESSAGE_MAP(CMessagePageDlg, COptionsPage)
WK_ON_BN_CLICKED(kMsgReset, OnReset)
WK_END_MESSAGE_MAP()

CMessagePageDlg::CMessagePageDlg()
    : COptionsPage(320, "Messages Options", MessageRows()), m_p(std::make_unique<Impl>()) {}

// Defined here because the unique_ptr needs the complete Impl type to delete it, and the header
// has only the declaration.
CMessagePageDlg::~CMessagePageDlg() = default;

// Places the button, fits the grid into the space above it and creates one item per message that
// can be hidden. The items get their real values later, from ReloadFromSettings.
void CMessagePageDlg::InitControls() {
    RECT client{};
    GetClientRect(&client);
    RECT button{};
    if (wk::Wnd* b = GetDlgItem(kMsgReset)) {
        // The button goes under the grid.
        RECT r = b->GetRectInParent();
        const int h = r.bottom - r.top, w = r.right - r.left;
        // Keeps the button's size and left edge and leaves 6 units below it. With a client height
        // of 300 and a button 23 high, the button spans 271 to 294 and the grid ends at 265.
        button = RECT{r.left, client.bottom - h - 6, r.left + w, client.bottom - 6};
        b->MoveWindow(button);
    }
    const RECT gridRect{4, 4, client.right - 4, button.top - 6};
    m_p->grid.Create(gridRect, this, kMsgGrid);
    m_p->grid.ShowToolBar(false);
    m_p->grid.ShowHelp(false);
    m_p->grid.SetViewDivider(0.75);
    wk::PGItem* category = m_p->grid.AddCategory(dlg::Key("MsgSettings.Name", "Messages"));
    auto& manager = base::CLanguageManager::Instance();
    for (int i = 0; i < manager.GetMessageSettingsCount(); ++i) {
        base::MessageSettings& entry = manager.GetMessageSettingsAt(i);
        if (!entry.pShow)
            continue; // a message without a switch cannot be hidden
        // Finds the parameter name by the address of the switch, so that the row can be addressed
        // by name. A switch missing from the table gets an empty name but is still shown, loaded
        // and stored through its pointer.
        const int index = base::FindAppParameterIndex(entry.pShow);
        const base::AppParameterEntry* table = base::GetAppParameterTable();
        Impl::Row row;
        row.parameter = index >= 0 && table ? table[index].name : "";
        row.show = entry.pShow;
        row.item = static_cast<wk::PGItemEnum*>(
            category->AddChildItem(new wk::PGItemEnum(entry.strLabel, 0)));
        // The item value is the reverse of the setting: 0 in the grid shows the message, while the
        // switch holds 1 for showing. Each method that crosses between the two has to invert.
        row.item->AddConstraint(dlg::Key("Common.ShowMessage", "Show message"), 0);
        row.item->AddConstraint(dlg::Key("Common.HideMessage", "Don't ask me again"), 1);
        m_p->rows.push_back(row);
    }
    category->Expand();
}

int CMessagePageDlg::GetRowCount() const {
    return int(m_p->rows.size());
}

// Returns the grid value, 0 for show and 1 for hide, or -1 when no row has this name.
// SetControlValue uses the -1 to recognize unknown parameters.
int CMessagePageDlg::GetChoice(const std::string& parameter) const {
    for (const auto& row : m_p->rows)
        if (row.parameter == parameter)
            return row.item->GetEnum();
    return -1;
}

// Any nonzero choice becomes 1, the hide entry. An unknown name changes nothing.
void CMessagePageDlg::SetChoice(const std::string& parameter, int choice) {
    for (auto& row : m_p->rows)
        if (row.parameter == parameter)
            row.item->SetEnum(choice ? 1 : 0);
}

// Does not call the base class: the only described row is a button, and the grid is filled here
// from the live switches.
void CMessagePageDlg::ReloadFromSettings(int) {
    for (auto& row : m_p->rows)
        row.item->SetEnum(*row.show == 0 ? 1 : 0);
}

// Changes just the grid; the switches follow when the page is applied, so Cancel still drops the
// reset.
void CMessagePageDlg::ShowAllMessages() {
    for (auto& row : m_p->rows)
        row.item->SetEnum(0);
}

bool CMessagePageDlg::SetControlValue(const std::string& parameter,
                                      const std::optional<double>& number,
                                      const std::optional<std::string>&) {
    // A switch: 1 shows the message, 0 hides it.
    if (!number || GetChoice(parameter) < 0)
        return false;
    // The caller speaks in setting values, so 1 becomes grid choice 0 and 0 becomes choice 1.
    SetChoice(parameter, *number != 0 ? 0 : 1);
    return true;
}

// Normalizes each switch to 0 or 1, even if it held another nonzero value before.
void CMessagePageDlg::ApplyExtra() {
    for (auto& row : m_p->rows)
        *row.show = row.item->GetEnum() == 0 ? 1 : 0;
}

// ---- Directories

WK_BEGIN_MESSAGE_MAP(CDirectoriesPageDlg, COptionsPage)
WK_ON_BN_CLICKED(kDirDetect, OnDetectTemp)
WK_ON_EN_CHANGE(kDirRecorder, OnRecorderFolderChanged)
WK_END_MESSAGE_MAP()

CDirectoriesPageDlg::CDirectoriesPageDlg(std::function<void()> videoFolderChanged)
    : COptionsPage(283, "Application Directories", DirectoryRows()),
      m_VideoFolderChanged(std::move(videoFolderChanged)) {}

// The old folder must be copied, not referenced, because the base class overwrites the setting.
// The callback runs after storing and only on a real change, so it sees the new folder.
void CDirectoriesPageDlg::OnOK() {
    const std::string before = settings::GetAppParams().VideoFolder;
    COptionsPage::OnOK();
    // The converter's default output file lives in the videos folder.
    if (settings::GetAppParams().VideoFolder != before && m_VideoFolderChanged)
        m_VideoFolderChanged();
}

// Prefers a nonempty TMPDIR, then the system's temporary directory, then /tmp, and appends two
// subfolders and a closing slash. It only composes the path; no folder is created here.
std::string CDirectoriesPageDlg::DetectedTempFolder() {
    std::string base;
    if (const char* env = std::getenv("TMPDIR"); env && *env)
        base = env;
    else {
        std::error_code ec;
        // The overload with an error code returns an empty path on failure instead of throwing,
        // which leads to the /tmp fallback below.
        base = std::filesystem::temp_directory_path(ec).string();
    }
    if (base.empty())
        base = "/tmp";
    return (std::filesystem::path(base) / "Tolvane" / "Quillcut").string() + "/";
}

// The pending folder is set from the settings before OnPageShown copies it into the field; the
// other way round the field would show the previous edit. The temporary path is left as stored,
// with only its enabled state following the detection box.
void CDirectoriesPageDlg::ReloadFromSettings(int reason) {
    COptionsPage::ReloadFromSettings(reason);
    dlg::Enable(*this, kDirTemp, !IsChecked(kDirDetect));
    PendingRecorderFolder() = settings::GetAppParams().AudioRecorderFolder;
    OnPageShown(false);
}

// The recorder folder is shared with the audio recording page: either page's edit changes it.
void CDirectoriesPageDlg::OnPageShown(bool) {
    // Setting the text raises a change notification. The busy flag makes OnRecorderFolderChanged
    // ignore it, so filling the field is not taken for a user edit.
    dlg::Busy busy(m_bFilling);
    SetDlgItemText(kDirRecorder, PendingRecorderFolder());
}

// Each keystroke goes to the pending value, so the other page finds the current text as soon as it
// is shown. The setting itself waits for ApplyExtra.
void CDirectoriesPageDlg::OnRecorderFolderChanged() {
    if (!m_bFilling)
        PendingRecorderFolder() = GetDlgItemText(kDirRecorder);
}

// The recorder row has no parameter name, so the base class cannot know that this page shows the
// value; it is added here by hand.
bool CDirectoriesPageDlg::ShowsParameter(const std::string& parameter) const {
    return parameter == "AudioRecorderFolder" || COptionsPage::ShowsParameter(parameter);
}

bool CDirectoriesPageDlg::SetControlValue(const std::string& parameter,
                                          const std::optional<double>& number,
                                          const std::optional<std::string>& text) {
    // Handled apart for the same reason as in ShowsParameter. Only text is accepted, and a number
    // alone is refused.
    if (parameter == "AudioRecorderFolder") {
        if (!text)
            return false;
        SetDlgItemText(kDirRecorder, *text);
        // Sets the shared value directly, so it is right whether or not the field's change handler
        // has run.
        PendingRecorderFolder() = *text;
        return true;
    }
    return COptionsPage::SetControlValue(parameter, number, text);
}

// Stores the pending text, whichever page edited it last.
void CDirectoriesPageDlg::ApplyExtra() {
    settings::GetAppParams().AudioRecorderFolder = PendingRecorderFolder();
}

// Switching detection on replaces the path with the detected one and locks the field. Switching it
// off unlocks the field and leaves that path there as a starting point.
void CDirectoriesPageDlg::OnDetectTemp() {
    const bool detect = IsChecked(kDirDetect);
    dlg::Enable(*this, kDirTemp, !detect);
    if (detect)
        SetDlgItemText(kDirTemp, DetectedTempFolder());
}

// ---- Paper

WK_BEGIN_MESSAGE_MAP(CPaperPageDlg, COptionsPage)
WK_ON_BN_CLICKED(kPaperDetect, OnDetectGridColor)
WK_END_MESSAGE_MAP()

CPaperPageDlg::CPaperPageDlg() : COptionsPage(284, "Paper Settings", PaperRows()) {}

// The detection box must be filled by the base class before the dependent controls are enabled or
// disabled.
void CPaperPageDlg::ReloadFromSettings(int reason) {
    COptionsPage::ReloadFromSettings(reason);
    OnDetectGridColor();
}

// Color and opacity are locked together because they are two halves of the same GridColor value.
// Id 2023 is the grid opacity row.
void CPaperPageDlg::OnDetectGridColor() {
    if (wk::ColorPickerButton* b = GetColorButton(kPaperGridColor))
        b->EnableWindow(!IsChecked(kPaperDetect));
    if (CSpinEditEx* e = GetNumber(2023))
        e->EnableWindow(!IsChecked(kPaperDetect));
}

// Completes values the bound rows have just stored, so it depends on running after them. A grid
// size of 16 in X becomes 16 in Y as well.
void CPaperPageDlg::ApplyExtra() {
    settings::AppParams& p = settings::GetAppParams();
    p.NonClientColor |= 0xFF000000u; // the background is opaque
    p.GridSizeY = p.GridSizeX;       // the grid is square
}

// ---- View

WK_BEGIN_MESSAGE_MAP(CViewPageDlg, COptionsPage)
WK_ON_BN_CLICKED(kViewTimelineCaption, OnTimelineCaption)
WK_END_MESSAGE_MAP()

void CViewPageDlg::OnPageShown(bool) {
    // The timeline page may have changed the flag.
    SetChecked(kViewTimelineCaption, TimelineCaptionShown());
}

// The same toggle as on the timeline page, working on the same flag; that page picks up the change
// when it is shown.
void CViewPageDlg::OnTimelineCaption() {
    TimelineCaptionShown() = !TimelineCaptionShown();
    SetChecked(kViewTimelineCaption, TimelineCaptionShown());
}

CViewPageDlg::CViewPageDlg(wk::DockingPaneManager* panes)
    : COptionsPage(285, "View", ViewRows()), m_pPanes(panes) {}

// Reads the state of the panes and toolbars as they are now. Boxes of panes that do not exist are
// disabled, so the user cannot ask for something ApplyExtra would skip.
void CViewPageDlg::InitControls() {
    for (const PaneRow& r : kPaneRows) {
        wk::DockingPane* pane = m_pPanes ? m_pPanes->FindPane(r.pane) : nullptr;
        dlg::Enable(*this, r.show, pane != nullptr);
        dlg::Enable(*this, r.caption, pane != nullptr);
        if (!pane)
            continue;
        SetChecked(r.show, !pane->IsClosed());
        SetChecked(r.caption, (pane->GetOptions() & wk::DockingPaneNoCaption) == 0);
        if (r.pane == kTimelinePane) {
            // Kept so that ApplyExtra can rebuild the timeline pane's options from this state and
            // the shared flag, whichever page changed the caption.
            m_nKeptTimelineOptions = pane->GetOptions();
            TimelineCaptionShown() = (m_nKeptTimelineOptions & wk::DockingPaneNoCaption) == 0;
        }
    }
    // Without the pane there is no caption to show, and a value left from an earlier dialog must
    // not remain in the static flag.
    if (!m_pPanes || !m_pPanes->FindPane(kTimelinePane))
        TimelineCaptionShown() = false;
    // Toolbars the main window finds show their visibility; the others cannot be changed here.
    for (const ToolbarRow& r : kToolbarRows) {
        // The lookup callback may be absent or find nothing; either way the box is cleared and
        // disabled.
        const wk::CommandBar* bar = m_FindToolbar ? m_FindToolbar(r.bar) : nullptr;
        dlg::Enable(*this, r.check, bar != nullptr);
        SetChecked(r.check, bar && bar->IsVisible());
    }
}

// Toolbars come before the test for the pane manager, so they are applied even when there are no
// panes. The callback only toggles, so it is called just where the visibility differs from the
// box; a call for an equal state would flip the toolbar the wrong way.
void CViewPageDlg::ApplyExtra() {
    for (const ToolbarRow& r : kToolbarRows)
        if (const wk::CommandBar* bar = m_FindToolbar ? m_FindToolbar(r.bar) : nullptr;
            bar && bool(bar->IsVisible()) != IsChecked(r.check) && m_ToggleToolbar)
            m_ToggleToolbar(r.bar);
    if (!m_pPanes)
        return;
    // Caption changes are collected and laid out once after the loop, not once per pane.
    bool relayout = false;
    for (const PaneRow& r : kPaneRows) {
        wk::DockingPane* pane = m_pPanes->FindPane(r.pane);
        if (!pane)
            continue; // a pane the editor did not create is left alone
        // Shows or closes a pane only when its state differs from the box, so panes already as
        // wanted are not touched.
        const bool show = IsChecked(r.show);
        if (show && pane->IsClosed())
            m_pPanes->ShowPane(pane, false);
        else if (!show && !pane->IsClosed())
            m_pPanes->ClosePane(pane);
        // The timeline pane's caption is the shared flag over the options kept at the start.
        const bool timeline = r.pane == kTimelinePane;
        const UINT old = pane->GetOptions();
        // Other panes start from their current options, which leaves every bit but the caption one
        // unchanged. The timeline pane starts from the options kept in InitControls.
        const UINT base = timeline ? m_nKeptTimelineOptions : old;
        const bool caption = timeline ? TimelineCaptionShown() : IsChecked(r.caption);
        const UINT options =
            caption ? base & ~wk::DockingPaneNoCaption : base | wk::DockingPaneNoCaption;
        if (options != old) {
            pane->SetOptions(options);
            relayout = true;
        }
    }
    if (relayout)
        m_pPanes->RecalcLayout(m_pPanes->GetClientRect());
}

// Returns the pages in the order they are pushed, with ownership passing to the caller. The view
// page keeps the raw pane manager pointer, so the manager must outlive the pages.
std::vector<std::unique_ptr<COptionsPage>> MakeOptionPages(const OptionServices& services) {
    std::vector<std::unique_ptr<COptionsPage>> pages;
    pages.push_back(std::make_unique<CGeneralPageDlg>(services));
    pages.push_back(std::make_unique<COptimizationPage>(services.graphicsAdapters));
    pages.push_back(std::make_unique<CProxyPageDlg>());
    pages.push_back(std::make_unique<CTimelinePageDlg>(services));
    pages.push_back(std::make_unique<CEditorPageDlg>());
    pages.push_back(std::make_unique<CSavingPageDlg>());
    pages.push_back(std::make_unique<CDirectoriesPageDlg>(services.videoFolderChanged));
    {
        auto view = std::make_unique<CViewPageDlg>(services.panes);
        // The toolbar callbacks have to be set before the page creates its controls, because
        // InitControls uses them to fill and enable the toolbar boxes.
        view->SetToolbars(services.findToolbar, services.toggleToolbar);
        pages.push_back(std::move(view));
    }
    pages.push_back(std::make_unique<CPaperPageDlg>());
    pages.push_back(std::make_unique<CMessagePageDlg>());
    pages.push_back(std::make_unique<CPlayerPageDlg>());
    pages.push_back(
        std::make_unique<CPirrotPageDlg>(services.recorderProfiles, services.editRecorderProfiles));
    pages.push_back(std::make_unique<CHotkeysPageDlg>(services.shortcuts));
    pages.push_back(std::make_unique<CColorsPageDlg>(services.saveTimelineColors));
    pages.push_back(
        std::make_unique<CInternetPageDlg>(services.cloudSignIn, services.keptCloudPassword));
    pages.push_back(std::make_unique<CTemplatesPageDlg>());
    return pages;
}

} // namespace qc::ui
