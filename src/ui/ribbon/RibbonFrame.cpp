/*
 * Builds the ribbon in stages: the bar with its application button and menu, then the tabs, then
 * the tab row's controls with the quick-access bar, then the closing switches. AddRibbonFrame
 * comes first, and its result has to be checked for null before the later stages, which take a
 * reference. Captions and tooltips come from one text callback whose result is split at its first
 * line break. ApplyNarrowScreenRule stands apart: it finds controls by id, so it affects just
 * those already on the ribbon.
 */
#include "ui/ribbon/RibbonFrame.h"

#include "platform/window/core/Menu.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

// Takes what follows the first line break: "Create new project.\nNew project" gives "New project",
// while "Scenes" has no break and comes back whole.
std::string CaptionPart(const std::string& text) {
    const auto nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// A text without a line break is all caption, so its tooltip is empty and not a copy of the
// caption.
std::string TooltipPart(const std::string& text) {
    const auto nl = text.find('\n');
    return nl == std::string::npos ? std::string() : text.substr(0, nl);
}

namespace {

// An unset callback counts as an empty text, because calling an empty std::function would throw.
std::string TextOf(const RibbonFrameInput& in, UINT id) {
    return in.text ? in.text(id) : "";
}

wk::BarControl* AddCaptioned(wk::CommandBar& bar, const RibbonFrameInput& in, int type, UINT id) {
    const std::string text = TextOf(in, id);
    wk::BarControl* c = bar.Add(type, id, CaptionPart(text));
    if (c)
        c->SetTooltip(TooltipPart(text));
    return c;
}

} // namespace

wk::RibbonBar* AddRibbonFrame(wk::CommandBars& bars, const RibbonFrameInput& in) {
    wk::RibbonBar* ribbon = bars.AddRibbonBar("The Ribbon");
    if (!ribbon)
        return nullptr;
    ribbon->SetRightToLeft(in.rightToLeft);
    ribbon->SetCustomizable(false);
    ribbon->EnableAnimation(in.animation);
    if (auto menu = bars.LoadMenuFor(kAppMenuId)) {
        // OnCreateControl in RibbonGalleries recognises this menu's third entry by such a flag, so
        // it has to be up while the popup's controls are made. The earlier value is put back
        // afterwards.
        const bool previous = in.loadingAppMenu ? *in.loadingAppMenu : false;
        if (in.loadingAppMenu)
            *in.loadingAppMenu = true;
        wk::BarControl* button = ribbon->AddSystemButton(wk::RibbonBar::kApplicationButtonId);
        if (wk::Menu* first = menu->GetSubMenu(0)) {
            button->SetCaption(menu->GetMenuString(0, wk::MF_BYPOSITION));
            wk::CommandBar* popup = button->CreatePopupBar();
            popup->LoadMenu(*first);
            // The recent documents start a new column; options and close become the buttons
            // along the menu's bottom.
            if (wk::BarControl* recent = popup->FindControl(kRecentDocuments))
                recent->SetWrap(true);
            for (UINT id : {kOptions, kCloseApplication}) {
                const int at = popup->IndexOf(popup->FindControl(id));
                if (at < 0)
                    continue;
                const wk::BarControl* item = popup->GetControl(at);
                wk::BarControl* moved =
                    ribbon->GetSystemMenuButtons().Add(wk::ControlButton, id, item->GetCaption());
                if (moved)
                    moved->SetTooltip(TooltipPart(TextOf(in, id)));
                // Removed last, because the new button's caption is read from this entry.
                popup->Remove(at);
            }
        }
        if (in.loadingAppMenu)
            *in.loadingAppMenu = previous;
    }
    return ribbon;
}

// The order of the calls is the order of the tabs, and hidden tabs keep their place in it:
// multicam is at index 5. A tab that could not be made stays null, so states are set inside the
// checks.
void AddRibbonTabs(wk::RibbonBar& ribbon, const RibbonFrameInput& in, RibbonTabs& tabs) {
    auto add = [&](UINT id, std::string caption) {
        return ribbon.AddTab(id, caption.empty() ? CaptionPart(TextOf(in, id)) : caption);
    };
    const std::string objectSettings = CaptionPart(TextOf(in, kObjectSettingsCaptionId));
    tabs.projects = add(kTabProjects, {});
    tabs.scenes = add(kTabScenes, {});
    tabs.edit = add(kTabEdit, {});
    tabs.view = add(kTabView, {});
    tabs.editor = add(kTabEditor, {});
    if ((tabs.multicam = add(kTabMulticam, {})))
        tabs.multicam->SetVisible(false);
    if ((tabs.freeShape = add(kTabFreeShape, {}))) {
        tabs.freeShape->SetContextColor(wk::TabContextColorGreen);
        tabs.freeShape->SetContextCaption(objectSettings);
        tabs.freeShape->SetVisible(false);
    }
    // Added with id 0, so tabs.curveLine is the handle to keep for it; its caption comes from a
    // string id of its own.
    if ((tabs.curveLine = ribbon.AddTab(0, CaptionPart(TextOf(in, kCurveLineCaptionId))))) {
        tabs.curveLine->SetContextColor(wk::TabContextColorGreen);
        tabs.curveLine->SetContextCaption(objectSettings);
        tabs.curveLine->SetVisible(false);
    }
    if ((tabs.tracking = add(kTabTracking, {}))) {
        tabs.tracking->SetContextColor(wk::TabContextColorGreen);
        tabs.tracking->SetVisible(false);
    }
    // Starts disabled as well as hidden, so making it usable takes both SetVisible and SetEnabled.
    if ((tabs.exportTab = add(kTabExport, {}))) {
        tabs.exportTab->SetContextColor(wk::TabContextColorRed);
        tabs.exportTab->SetVisible(false);
        tabs.exportTab->SetEnabled(false);
    }
    if ((tabs.conversion = add(kTabConversion, {}))) {
        tabs.conversion->SetContextColor(wk::TabContextColorRed);
        tabs.conversion->SetVisible(false);
    }
    tabs.tools = add(kTabTools, {});
    if ((tabs.extra = add(kTabExtra, {})))
        tabs.extra->SetContextColor(wk::TabContextColorGreen);
}

void AddTabRowAndQuickAccess(wk::RibbonBar& ribbon, const RibbonFrameInput& in) {
    for (auto [id, type] : {std::pair<UINT, int>{kPanesManager, wk::ControlButton},
                            {kExpandRibbon, wk::ControlButton},
                            {kMinimizeRibbon, wk::ControlButton},
                            {kOptions, wk::ControlButton},
                            {kAbout, wk::ControlButton}}) {
        wk::BarControl* c = AddCaptioned(ribbon, in, type, id);
        if (!c)
            continue;
        // The bit is added to the flags the control already has, so none of them is lost.
        c->SetControlFlags(c->GetControlFlags() | wk::BarFlagRightAlign);
        if (id == kOptions)
            c->SetStyle(wk::ButtonIconAndCaption);
    }
    // One of minimise and expand shows at a time.
    if (wk::BarControl* expand = ribbon.FindControl(kExpandRibbon))
        expand->SetVisible(ribbon.IsRibbonMinimized());
    if (wk::BarControl* minimize = ribbon.FindControl(kMinimizeRibbon))
        minimize->SetVisible(!ribbon.IsRibbonMinimized());
    for (UINT id :
         {ID_START_NEW_PROJECT, ID_START_OPEN_PROJECT, ID_PROJECT_SAVEPROJECT, ID_PREVIEW_SCENE})
        if (wk::BarControl* c = ribbon.AddQuickAccessControl(id, wk::ButtonIcon))
            c->SetCaption(CaptionPart(TextOf(in, id)));
    // Has to follow the loop above: the controls present now are the ones a later reset brings
    // back.
    ribbon.SetQuickAccessResetState();
}

// A DPI of zero or less counts as 96. At 192 DPI the limit is 1280 * 192 / 96 = 2560, so 2560 is
// narrow and 2561 is not.
bool IsNarrowScreen(int screenWidth, int dpi) {
    const long long limit = 1280LL * (dpi > 0 ? dpi : 96) / 96;
    return screenWidth > 0 && screenWidth <= limit;
}

// The combo widths are set in both cases, but captions are touched just on a narrow screen.
void ApplyNarrowScreenRule(
    wk::RibbonBar& ribbon, int screenWidth, int dpi,
    const std::function<bool(const char* key, std::string& text)>& languageText) {
    const bool narrow = IsNarrowScreen(screenWidth, dpi);
    if (narrow && languageText) {
        for (auto [id, key] :
             {std::pair<UINT, const char*>{ID_EDITOR_TEXTEFFETCS, "Ribbon.TextEffectsShort"},
              {ID_TEXT_FONTFAUXBOLD, "Ribbon.FauxBoldShort"},
              {ID_TEXT_FONTFAUXITALIC, "Ribbon.FauxItalicShort"}}) {
            std::string text;
            if (wk::BarControl* c = ribbon.FindControl(id); c && languageText(key, text))
                c->SetCaption(text);
        }
    }
    for (UINT id : {ID_FONT, ID_FONT_STYLE, ID_FONT_WEIGHT})
        if (wk::BarControl* c = ribbon.FindControl(id))
            c->SetWidth(narrow ? 80 : 140);
}

// Runs after AddRibbonTabs, since the first tab must exist to be selected.
void FinishRibbonFrame(wk::RibbonBar& ribbon) {
    ribbon.SetMinimumVisibleWidth(0);
    ribbon.EnableFrameTheme(true);
    ribbon.SelectTab(0);
}

} // namespace qc::ui
