/*
 * Fills the ribbon from tables: Builder has a method for each tab's content, which adds groups and
 * sends rows of Ctl through Add, where the text is looked up, the control created and its options
 * applied. BuildRibbonLayout fixes the order: frame, tabs, tab contents, then the steps that work
 * on the filled ribbon. While the Editor tab is built, a colour context and a loading flag, shared
 * through pointers in the input, tell the code that creates controls which group is being filled,
 * so they are set before the controls are added. Groups and texts that are needed later are
 * returned in RibbonLayout. A tab, group or control that is null is skipped and the rest is still
 * built.
 */
#include "ui/ribbon/RibbonLayout.h"

#include <initializer_list>

#include "ui/commands/CommandIds.h"
#include "ui/ribbon/RibbonControls.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::ui {
namespace {

// Control options of the tables.
enum : unsigned {
    // Bits for Ctl::opts, evaluated in Builder::Add. The group options below reuse the same values
    // and are also passed as plain unsigned, so the compiler does not notice a mix-up: Hidden
    // given to Group would act as Grouped.
    BeginGroup = 1u << 0,
    Hidden = 1u << 1,
    NoMove = 1u << 2,
    SkipFocus = 1u << 3,
    Manual = 1u << 4,
};
// Group options.
enum : unsigned {
    // Bits for the last argument of Builder::Group. They have no effect in a Ctl row beyond
    // whatever control option shares the value.
    Centred = 1u << 0,
    Grouped = 1u << 1,
    GroupHidden = 1u << 2,
    Reduce3 = 1u << 3,
};

// Short names for the second column of the tables, the kind of control. Kind and style are both
// plain int, so exchanging the two columns compiles without a complaint.
constexpr int B = wk::ControlButton, P = wk::ControlPopup, BM = wk::ControlButtonPopup,
              SB = wk::ControlSplitButtonPopup, CB = wk::ControlComboBox, ED = wk::ControlEdit,
              LB = wk::ControlLabel, CK = wk::ControlCheckBox, GA = wk::ControlGallery,
              PR = wk::ControlProgress, HL = wk::ControlHyperlink, LG = wk::ControlLogo;
// Names for the third column, which decides whether a control shows its icon, its caption or both,
// and where the caption stands.
constexpr int Auto = wk::ButtonAutomatic, Cap = wk::ButtonCaption, Ico = wk::ButtonIcon,
              Sm = wk::ButtonIconAndCaption, Lg = wk::ButtonIconAndCaptionBelow;

// One table row. The tables fill it by position, so a field inserted in the middle would shift the
// columns of each row. Columns that are left out take the defaults: {ID_STANDARD_CUT, B, Lg} has
// no options, no width of its own and no class name.
struct Ctl {
    UINT id;
    int kind;
    int style;
    unsigned opts = 0;
    // In pixels at 96 dpi; Add scales it. With 0 the control keeps the width it was created with.
    int width = 0;
    const char* className = nullptr; // a control of the program's own class
};

// Lives only during BuildRibbonLayout and holds references to the ribbon, the input and the
// result, so it must not outlast them. Its methods accept a null tab or group, which lets them run
// even when a tab was not made.
class Builder {
public:
    Builder(wk::RibbonBar& ribbon, const RibbonFrameInput& in, RibbonLayout& out)
        : m_Ribbon(ribbon), m_In(in), m_Out(out) {}

    // Without a text source the result is empty, so the ribbon is still built, only without
    // captions and tooltips.
    std::string Text(UINT id) const { return m_In.text ? m_In.text(id) : std::string(); }
    // The callback's return value, not the content of text, decides whether the entry exists. An
    // entry that is found but empty is used as it is and does not bring in the fallback.
    std::string Language(const char* key, const char* fallback) const {
        std::string text;
        if (m_In.languageText && m_In.languageText(key, text))
            return text;
        return fallback;
    }
    // The value stays until the next call, and controls created in the meantime are made under it.
    // It therefore has to be set before a group is filled and reset after the last one.
    void SetColorContext(int context) {
        if (m_In.colorContext)
            *m_In.colorContext = context;
    }

    wk::RibbonGroup* Group(wk::RibbonTab* tab, UINT id, unsigned opts = 0) {
        if (!tab)
            return nullptr;
        // Only the caption part of the text is used; a group gets no tooltip here, unlike a
        // control in Add.
        wk::RibbonGroup* g = tab->AddGroup(id, CaptionPart(Text(id)));
        if (!g)
            return nullptr;
        g->SetControlsCentering(opts & Centred);
        g->SetControlsGrouping(opts & Grouped);
        // A hidden group is still filled by its caller. Its controls exist and can be found, and
        // showing it later is only a matter of visibility.
        if (opts & GroupHidden)
            g->SetVisible(false);
        if (opts & Reduce3)
            g->SetAllowReduce(3);
        return g;
    }

    // Each table row passes through here. The result is null when there is no bar or the control
    // was not created, so a caller that wants to change the control afterwards has to test it.
    wk::BarControl* Add(wk::CommandBar* bar, const Ctl& c) {
        if (!bar)
            return nullptr;
        const std::string text = Text(c.id);
        // Creation also runs the hook that the bars may carry, so the control can differ from the
        // requested kind: an entry for a gallery can come back as a finished gallery. With a class
        // name, the named class is asked for instead.
        wk::BarControl* control =
            c.className ? bar->AddOfClass(c.className, c.kind, c.id, CaptionPart(text))
                        : bar->Add(c.kind, c.id, CaptionPart(text));
        if (!control)
            return nullptr;
        control->SetTooltip(TooltipPart(text));
        control->SetStyle(c.style);
        control->SetBeginGroup(c.opts & BeginGroup);
        if (c.opts & Hidden)
            control->SetVisible(false);
        // Starts from the flags the control already has and only adds to them. Assigning the
        // options alone would wipe out what its creation had set.
        DWORD flags = control->GetControlFlags();
        if (c.opts & NoMove)
            flags |= wk::BarFlagNoMovable;
        if (c.opts & SkipFocus)
            flags |= wk::BarFlagSkipFocus;
        if (c.opts & Manual)
            flags |= wk::BarFlagManualUpdate;
        control->SetControlFlags(flags);
        if (c.width > 0)
            control->SetWidth(Scaled(c.width));
        // Comes last so that the callback sees the control with its tooltip, style, flags and
        // width in place. Captions, strings and ranges that the tab methods set on the returned
        // control are applied after it.
        if (m_In.controlAdded)
            m_In.controlAdded(bar, control);
        return control;
    }

    // A row whose control cannot be created is passed over and the following rows are still added.
    // Results are dropped, so rows that need further work are added singly through Add.
    void AddAll(wk::CommandBar* bar, std::initializer_list<Ctl> controls) {
        for (const Ctl& c : controls)
            Add(bar, c);
    }

    // Multiplies before dividing, so that whole-number division does not lose the fraction: 80 at
    // 144 dpi is 80 * 144 / 96 = 120, whereas 144 / 96 first would give 1. A dpi of 0 or less
    // counts as 96.
    int Scaled(int pixels) const { return pixels * (m_In.dpi > 0 ? m_In.dpi : 96) / 96; }

    // A bold label with the caption of a popup's slider, just before that slider.
    void LabelBeforeSlider(UINT popupId, UINT sliderId) {
        // Looks the popup up by id in the whole ribbon, so this can only follow the row that adds
        // it.
        wk::BarControl* popup = m_Ribbon.FindControl(popupId);
        BoldLabelBefore(popup ? popup->GetCommandBar() : nullptr, sliderId);
    }

    void Projects(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, ID_PROJECTS_MANAGING);
        // A row with BeginGroup starts a new section within the group, and the rows after it
        // belong to that section until the next one. Moving such a row moves the division too.
        AddAll(g, {{ID_START_NEW_PROJECT, B, Lg},
                   {ID_START_OPEN_PROJECT, B, Lg},
                   {ID_PROJECT_CLOUD_OPENPROJECT, B, Lg},
                   {ID_PROJECT_EDIT_USER_TEMPLATES, BM, Lg},
                   {ID_CLOSE_PROJECT, B, Lg, BeginGroup},
                   {ID_PROJECT_CLOSEALLPROJECTS, B, Lg},
                   {ID_PROJECT_SAVEPROJECT, B, Lg, BeginGroup},
                   {ID_PROJECT_CLOUD_SAVEPROJECT, B, Lg},
                   {ID_PROJECT_SAVEASPROJECT, B, Lg, BeginGroup},
                   {ID_PROJECT_CLOUD_SAVEASPROJECT, B, Lg},
                   {ID_PROJECT_TRANSFERPROJECT, B, Lg},
                   {ID_PROJECT_PREVIEWPROJECT, B, Lg, BeginGroup},
                   {ID_PROJECT_BUILDPROJECT, B, Lg}});
    }

    void Scenes(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, ID_SCENES_MANAGING);
        AddAll(g, {{ID_SCENE_CREATESCENE, B, Lg},
                   {ID_SCENE_LOADSCENE, B, Lg},
                   {ID_SCENE_SAVEASSCENE, B, Lg},
                   {ID_SCENE_PACKASSCENE, B, Lg},
                   {ID_REMOVE_SCENE, B, Lg, BeginGroup},
                   {ID_SCENE_REMOVEALLSCENES, B, Lg},
                   {ID_SCENE_MOVESCENEUP, B, Lg, BeginGroup},
                   {ID_SCENE_MOVESCENEDOWN, B, Lg},
                   {ID_PREVIEW_SCENE, SB, Lg, BeginGroup}});
        // Added apart from the table because its texts are kept in the result. They are read from
        // the control and not from the text source, so a change made by the create hook or by
        // controlAdded is included.
        if (wk::BarControl* c = Add(g, {ID_SCENE_EXPORT_SCENE, B, Lg})) {
            m_Out.exportSceneCaption = c->GetCaption();
            m_Out.exportSceneTooltip = c->GetTooltip();
        }
    }

    void Edit(wk::RibbonTab* tab) {
        // No pointer to these groups is kept. The result of Group goes straight into AddAll, which
        // does nothing with a null bar.
        AddAll(Group(tab, ID_EDITING_TOOLS), {{ID_STANDARD_CUT, B, Lg},
                                              {ID_STANDARD_COPY, B, Lg},
                                              {ID_STANDARD_PASTE, B, Lg},
                                              {ID_STANDARD_DELETE, B, Lg},
                                              {ID_STANDARD_SELECTALL, B, Lg},
                                              {ID_STANDARD_UNDO, B, Lg, BeginGroup},
                                              {ID_STANDARD_REDO, B, Lg}});
        AddAll(Group(tab, ID_LAYOUT_TOOLS), {{ID_LAYOUT_ALIGN_MODE, B, Lg},
                                             {ID_LAYOUT_LEFT_ALIGN, B, Lg},
                                             {ID_LAYOUT_RIGHT_ALIGN, B, Lg},
                                             {ID_LAYOUT_TOP_ALIGN, B, Lg},
                                             {ID_LAYOUT_BOTTOM_ALIGN, B, Lg},
                                             {ID_LAYOUT_HCENTER_ALIGN, B, Lg},
                                             {ID_LAYOUT_VCENTER_ALIGN, B, Lg},
                                             {ID_LAYOUT_MAKE_SAME_WIDTH, B, Lg, BeginGroup},
                                             {ID_LAYOUT_MAKE_SAME_HEIGHT, B, Lg},
                                             {ID_LAYOUT_MAKE_SAME_SIZE, B, Lg},
                                             {ID_LAYOUT_MAKE_SAME_POS_SIZE, B, Lg},
                                             {ID_LAYOUT_UP, B, Lg, BeginGroup},
                                             {ID_LAYOUT_DOWN, B, Lg},
                                             {ID_LAYOUT_FRONT, B, Lg},
                                             {ID_LAYOUT_BOTTOM, B, Lg},
                                             {ID_LAYOUT_GROUPING_GROUPOBJECTS, B, Lg, BeginGroup},
                                             {ID_LAYOUT_GROUPING_UNGROUPOBJECTS, B, Lg}});
    }

    void View(wk::RibbonTab* tab) {
        // The last two rows are created but not shown. They exist for code that looks them up by
        // id, and they can be made visible without being added again.
        AddAll(Group(tab, ID_WINDOWS_FORMS), {{ID_VIEW_VIEWPROJECTS, SB, Lg, BeginGroup},
                                              {ID_VIEW_OBJECTS_EXPLORER, SB, Lg},
                                              {ID_VIEW_VIEWPROPERTIES, SB, Lg},
                                              {ID_VIEW_RESOURCES, SB, Lg},
                                              {ID_VIEW_TIMELINE, SB, Lg},
                                              {ID_VIEW_VIEWPARAMETERS, SB, Lg},
                                              {ID_VIEW_BASIC_EFFECTS, SB, Lg},
                                              {ID_VIEW_VIEWADJUSTMENTS, SB, Lg},
                                              {ID_VIEW_VIEWSCOPES, SB, Lg},
                                              {ID_VIEW_TEMPLATES, SB, Lg},
                                              {ID_VIEW_TEMPLATE_PREVIEW, SB, Lg},
                                              {ID_VIEW_SOURCES, SB, Lg},
                                              {ID_PROPERTIES, B, Lg, Hidden},
                                              {kPanesManager, BM, Lg, Hidden}});
        AddAll(Group(tab, ID_VIEW_SCENETOOLBARS), {{ID_VIEW_VIEWOBJECTSTOOL, B, Lg, BeginGroup},
                                                   {ID_VIEW_VIEWEDITING, B, Lg},
                                                   {ID_VIEW_VIEWPAPER, B, Lg},
                                                   {ID_VIEW_VIEWLAYOUT, B, Lg},
                                                   {ID_VIEW_VIEWZOOM, B, Lg}});
        // Buttons appear in the order of the rows, and 7050 stands second on purpose of that order
        // alone: sorting the ids would rearrange them.
        AddAll(Group(tab, ID_VIEW_TIMELINETOOLBARS),
               {{7000, B, Lg, BeginGroup}, {7050, B, Lg}, {7010, B, Lg}, {7030, B, Lg}});
        AddAll(Group(tab, ID_QUICK_ACCESS_TOOLBAR), {{ID_VIEW_QUICKACCESS, B, Lg}});
    }

    // The only tab method that works with shared state. It raises the loading flag around one
    // control and changes the colour context before each group that has colour pickers or style
    // galleries, so its steps cannot be reordered freely.
    void Editor(wk::RibbonTab* tab) {
        wk::RibbonGroup* editing = Group(tab, kGroupEditing);
        Add(editing, {ID_WIZARD, SB, Lg});
        {
            // Remembers the flag so that its earlier value can be put back instead of a plain
            // false, which leaves an outer load undisturbed. The pointer may be null, in which
            // case nothing is signalled.
            const bool previous = m_In.loadingAddObjectMenu ? *m_In.loadingAddObjectMenu : false;
            if (m_In.loadingAddObjectMenu)
                *m_In.loadingAddObjectMenu = true;
            // The flag has to be up during exactly this call. The drop-down is filled as the
            // control is created, and only then do sub-menus such as "Telemetry" receive their own
            // command ids; in other menus a popup of that caption keeps its id.
            Add(editing, {ID_EDITOR_ADDOBJECT, BM, Lg, BeginGroup});
            if (m_In.loadingAddObjectMenu)
                *m_In.loadingAddObjectMenu = previous;
        }
        AddAll(editing, {{ID_EDITOR_VIDEOEFFETCS, BM, Lg},
                         {ID_EDITOR_AUDIOEFFETCS, BM, Lg},
                         {ID_EDITOR_TEXTEFFETCS, BM, Lg}});

        SetColorContext(ColorContextTools);
        wk::RibbonGroup* tools = Group(tab, kGroupTools, Grouped | Centred);
        m_Out.groups.tools = tools;
        AddAll(tools, {{ID_CUTTINGANDSPLITTING, B, Sm},
                       {ID_CUTTING, SB, Ico, BeginGroup},
                       {ID_SPLITTING, B, Ico},
                       {ID_CROPPING, SB, Ico},
                       {ID_ROTATERIGHT, B, Ico, BeginGroup},
                       {ID_ROTATELEFT, B, Ico},
                       {ID_MORETOOLS, P, Ico, NoMove}});
        // Has to follow the row of ID_MORETOOLS above, because the popup that holds the opacity
        // slider belongs to that control.
        LabelBeforeSlider(ID_MORETOOLS, ID_OPACITY_SLIDER);

        const char* const picker = "CControlPopupColorSVG";
        // Rows shared by several groups below. The same ids 180, 181 and 182 thus occur more than
        // once in the ribbon, and a search by id alone cannot tell which group's picker it
        // returns. What sets the copies apart is the colour context they are created under.
        const Ctl pen{180, SB, Lg, NoMove, 0, picker}, brush{181, SB, Lg, NoMove, 0, picker},
            textColor{182, SB, Lg, NoMove, 0, picker};
        SetColorContext(ColorContextRectangle);
        // The style, font and paragraph groups start hidden and are reached later through the
        // pointers in m_Out.groups. Each pointer may be null if the tab is missing.
        m_Out.groups.rectangleStyle = Group(tab, kGroupRectangleStyle, Centred | GroupHidden);
        AddAll(m_Out.groups.rectangleStyle,
               {pen, brush, {ID_RECTANGLE_STYLES, GA, Auto, BeginGroup}});
        SetColorContext(ColorContextEllipse);
        m_Out.groups.ellipseStyle = Group(tab, kGroupEllipseStyle, Centred | GroupHidden);
        AddAll(m_Out.groups.ellipseStyle, {pen, brush, {ID_ELLIPSE_STYLES, GA, Auto, BeginGroup}});
        SetColorContext(ColorContextLine);
        m_Out.groups.lineStyle = Group(tab, kGroupLineStyle, GroupHidden);
        // A line has no area to fill, so this group takes the pen picker without the brush.
        AddAll(m_Out.groups.lineStyle, {pen});
        SetColorContext(ColorContextText);
        m_Out.groups.font = Group(tab, kGroupFont, GroupHidden);
        Font(m_Out.groups.font);
        SetColorContext(ColorContextText);
        m_Out.groups.paragraph = Group(tab, kGroupParagraph, GroupHidden);
        Paragraph(m_Out.groups.paragraph);
        SetColorContext(ColorContextTooltip);
        m_Out.groups.tooltipStyle = Group(tab, kGroupTooltipStyle, Centred | GroupHidden);
        AddAll(m_Out.groups.tooltipStyle,
               {textColor, pen, brush, {ID_TOOLTIP_STYLES, GA, Auto, BeginGroup}});
        SetColorContext(ColorContextQuickStyle);
        // Unlike the style groups above, this one is not hidden and shows from the start.
        m_Out.groups.quickStyle = Group(tab, kGroupQuickStyle, Centred);
        AddAll(m_Out.groups.quickStyle, {{ID_QUICKSTYLES_TOOL, GA, Auto, BeginGroup}});
        // Without this reset, controls created for the later tabs would still be made under the
        // quick style context.
        SetColorContext(ColorContextNone);
    }

    // Expects the text colour context to be set by the caller, since the three colour pickers in
    // the first rows are created under it.
    void Font(wk::RibbonGroup* g) {
        // A 0 in the fourth column means no options; it is written out where a width or a class
        // name follows. Widths are for 96 dpi, so 140 becomes 210 at 144 dpi.
        AddAll(g, {{182, SB, Lg, NoMove, 0, "CControlPopupColorSVG"},
                   {224, SB, Lg, NoMove, 0, "CControlPopupColorSVG"},
                   {220, SB, Lg, BeginGroup | NoMove, 0, "CControlPopupColorSVG"},
                   {ID_TEXT_STROKE_CONTOUR_THICKNESS, ED, Ico, 0, 80},
                   {ID_TEXT_STROKE_CONTOUR_STYLE, CB, Ico, 0, 80},
                   {ID_TEXT_STROKE_DASH_STYLE, CB, Ico, 0, 80},
                   {ID_FONT, CB, Ico, BeginGroup | NoMove, 140},
                   {ID_FONT_STYLE, CB, Ico, NoMove, 140},
                   {ID_FONT_WEIGHT, CB, Ico, NoMove, 140},
                   {ID_TEXT_FONT_SIZE, CB, Ico, NoMove, 90},
                   {ID_TEXT_FONTFAUXBOLD, SB, Sm},
                   {ID_TEXT_FONTFAUXITALIC, SB, Sm},
                   {ID_TEXT_UNDERLINE, B, Ico, BeginGroup},
                   {ID_TEXT_ALL_CAPS, B, Ico},
                   {ID_TEXT_SUBSCRIPT, B, Ico},
                   {ID_TEXT_STRIKETHROUGH, B, Ico},
                   {ID_TEXT_SMALL_CAPS, B, Ico},
                   {ID_TEXT_SUPERSCRIPT, B, Ico},
                   {ID_TEXT_WRAP, B, Ico, BeginGroup},
                   {ID_TEXT_AUTOSIZE, B, Ico},
                   {ID_TEXT_KERNING, B, Ico},
                   {ID_TEXT_TRIMMING_MODE, CB, Ico, BeginGroup, 80},
                   {ID_TEXT_HORIZONTALLY_SCALE, ED, Ico, 0, 80},
                   {ID_TEXT_TRACKING, ED, Ico, 0, 80},
                   {ID_TEXT_BASELINE_SHIFT, ED, Ico, 0, 80},
                   {ID_TEXT_VERTICALLY_SCALE, ED, Ico, 0, 80}});
        // The font combos carry no caption of their own.
        for (UINT id : {ID_FONT, ID_FONT_STYLE, ID_FONT_WEIGHT, ID_TEXT_FONT_SIZE})
            if (wk::BarControl* c = g ? g->FindControl(id) : nullptr)
                c->SetCaption({});
        // The weight and angle sliders sit in the popups of the two split buttons added above, so
        // both calls have to come after the table.
        LabelBeforeSlider(ID_TEXT_FONTFAUXBOLD, ID_WEIGHT);
        LabelBeforeSlider(ID_TEXT_FONTFAUXITALIC, ID_ANGLE);
    }

    void Paragraph(wk::RibbonGroup* g) {
        // The first nine rows go in threes: a horizontal alignment, the matching justification of
        // the last line, and a vertical alignment. An extra row among them would shift all that
        // follow.
        AddAll(g, {{ID_TEXT_LEFT_ALIGN, B, Ico, BeginGroup},
                   {ID_TEXT_JUSTIFY_LAST_LEFT, B, Ico},
                   {ID_TEXT_TOP_ALIGN, B, Ico},
                   {ID_TEXT_CENTER, B, Ico},
                   {ID_TEXT_JUSTIFY_LAST_CENTERED, B, Ico},
                   {ID_TEXT_CENTER_ALIGN, B, Ico},
                   {ID_TEXT_RIGHT_ALIGN, B, Ico},
                   {ID_TEXT_JUSTIFY_LAST_RIGHT, B, Ico},
                   {ID_TEXT_BOTTOM_ALIGN, B, Ico},
                   {ID_TEXT_JUSTIFY_LAST_ALL, B, Ico},
                   {ID_TEXT_DIRECTION_RIGHT_TO_LEFT, B, Ico},
                   {ID_TEXT_LEADING, ED, Ico, BeginGroup, 80},
                   {ID_TEXT_INDENT_LEFT_MARGIN, ED, Ico, 0, 80},
                   {ID_TEXT_ADD_SPACE_BEFORE_PARAGRAPH, ED, Ico, 0, 80},
                   {ID_TEXT_INDENT_FIRST_LINE, ED, Ico, 0, 80},
                   {ID_TEXT_INDENT_RIGHT_MARGIN, ED, Ico, 0, 80},
                   {ID_TEXT_ADD_SPACE_AFTER_PARAGRAPH, ED, Ico, 0, 80}});
    }

    void Multicam(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, ID_MULTICAM_MANAGER, Centred | Reduce3);
        Add(g, {129, LG, Auto, 0, 0, "CLogoControlBitmap"});
        const char* const modes[] = {"Multicam.Mode0", "Multicam.Mode1", "Multicam.Mode2"};
        const char* const modeTexts[] = {"Video and audio", "Video only", "Audio only"};
        // The three command ids have to be consecutive and in the order of modes, as they are
        // computed from the first one. The language caption replaces the one Add took from the
        // resource text, while the tooltip remains.
        for (int i = 0; i < 3; ++i)
            if (wk::BarControl* c = Add(
                    g, {UINT(ID_MULTICAM_SPLIT_VIDEOAUDIO + i), B, Lg, i == 0 ? BeginGroup : 0u}))
                c->SetCaption(Language(modes[i], modeTexts[i]));
        // Looked up once, since all twenty buttons use the same format. The fallback gives "Angle
        // 1" to "Angle 20".
        const std::string angle = Language("Multicam.SetAngle", "Angle %d");
        // Reserves twenty consecutive command ids from ID_MULTICAM_ANGLE_FIRST. Button i carries
        // the number i + 1 in its caption, so code that goes from an id back to an angle has to
        // allow for the difference.
        for (int i = 0; i < 20; ++i) {
            wk::BarControl* c =
                Add(g, {UINT(ID_MULTICAM_ANGLE_FIRST + i), B, Lg, i == 0 ? BeginGroup : 0u});
            if (!c)
                continue;
            // The language text is a format with one integer ("%d" or "%i"); a text without one
            // shows as it stands.
            std::string caption = angle;
            // The marker is replaced as text and no printf function is used, so any other percent
            // sign in the translation stays as it is. For i = 4, "Angle %d" has the marker at 6;
            // its two characters become "5", giving "Angle 5". Only the first marker is replaced.
            auto at = caption.find("%d");
            if (at == std::string::npos)
                at = caption.find("%i");
            if (at != std::string::npos)
                caption.replace(at, 2, std::to_string(i + 1));
            c->SetCaption(caption);
        }
        Add(g, {228, P, Lg, BeginGroup});
    }

    void FreeShape(wk::RibbonTab* tab) {
        // The group ids for points and paths are used again by the curve line tab, so a group
        // cannot be identified by its id alone.
        AddAll(Group(tab, ID_POINTS), {{289, SB, Lg},
                                       {ID_FREESHAPE_SHOWRECT, B, Lg},
                                       {ID_FREESHAPE_SHOW_PATHS, B, Sm},
                                       {ID_FREESHAPE_CLIP_THE_BORDERS, B, Sm},
                                       {ID_FREESHAPE_NUMBER_OF_POINTS, ED, Ico, 0, 100}});
        AddAll(Group(tab, ID_PATHS), {{ID_FREESHAPE_SHAPE_START_POINT, B, Auto},
                                      {ID_FREESHAPE_PATH_START_POINT, B, Auto},
                                      {ID_FREESHAPE_SHAPE_ORIENTATION, B, Auto},
                                      {ID_FREESHAPE_CLOSE_FREE_SHAPE, B, Auto},
                                      {ID_FREESHAPE_PATH_TYPE, CB, Ico, BeginGroup, 120},
                                      {ID_FREESHAPE_POINTS_NUMBER_PREV_PATH, ED, Ico, 0, 120},
                                      {ID_FREESHAPE_POINTS_NUMBER_NEXT_PATH, ED, Ico, 0, 120}});
    }

    void CurveLine(wk::RibbonTab* tab) {
        // Four of these commands also stand in the free shape tab: one command has a control in
        // each tab, and a search by id across the ribbon returns just one of them. A state that
        // should show in both has to reach both.
        AddAll(Group(tab, ID_POINTS), {{ID_FREESHAPE_INSERTSERVICEPOINT, B, Lg},
                                       {ID_FREESHAPE_SHOWRECT, B, Lg},
                                       {ID_FREESHAPE_SHOW_PATHS, B, Sm},
                                       {ID_FREESHAPE_CLIP_THE_BORDERS, B, Sm}});
        AddAll(Group(tab, ID_PATHS), {{ID_FREESHAPE_CLOSE_FREE_SHAPE, B, Auto}});
    }

    void Tracking(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, ID_TRACKING_GROUP, Centred);
        AddAll(g, {{ID_TRACKING_LOGO, LG, Auto, 0, 0, "CLogoControlBitmap"},
                   {ID_TRACKING_STARTMOVEANALIZING, B, Lg, BeginGroup},
                   {ID_TRACKING_PREVFRAMETRACK, B, Lg},
                   {ID_TRACKING_BACKWARDTRACK, B, Lg},
                   {ID_TRACKING_FORWARDTRACK, B, Lg},
                   {ID_TRACKING_NEXTFRAMETRACK, B, Lg},
                   {ID_TRACKING_ADDMOVEMAPKEYFRAME, B, Sm, BeginGroup},
                   {ID_TRACKING_INVALIDATEAREA, B, Sm}});
        // These five texts and the five positions below are fallbacks for the language entries.
        // Their order is also the order of the combo's strings, so index 0 is "Translation"; the
        // loops count to 5 and have to follow if an entry is added.
        static const char* const modeTexts[] = {"Translation", "Translation and scale",
                                                "Translation and rotation", "Perspective",
                                                "Affine"};
        static const char* const posTexts[] = {"Centre", "Top left", "Top right", "Bottom left",
                                               "Bottom right"};
        // The keys count from 1 and the array from 0: "Tracking.Mode1" goes with modeTexts[0]. The
        // temporary string behind c_str() lives until the end of the whole expression, so it is
        // still there while Language runs.
        if (wk::BarControl* c = Add(g, {ID_TRACKING_TRACKINGTYPE, CB, Ico, BeginGroup}))
            for (int i = 1; i <= 5; ++i)
                c->AddString(
                    Language(("Tracking.Mode" + std::to_string(i)).c_str(), modeTexts[i - 1]));
        if (wk::BarControl* c = Add(g, {ID_TRACKING_TRACKINGPOSITION, CB, Ico}))
            for (int i = 1; i <= 5; ++i)
                c->AddString(
                    Language(("Tracking.Pos" + std::to_string(i)).c_str(), posTexts[i - 1]));
        AddAll(g, {{ID_TRACKING_TRACKINGLOSTDURATION, ED, Ico},
                   {ID_TRACKING_APPLYMOVEMAP, B, Lg, BeginGroup}});
    }

    void Export(wk::RibbonTab* tab) {
        // The two texts stay empty in the result when there is no export tab, just as the group
        // pointers for it stay unset.
        if (tab) {
            const std::string text = Text(kTabExport);
            m_Out.exportTabCaption = CaptionPart(text);
            m_Out.exportTabTooltip = TooltipPart(text);
        }
        wk::RibbonGroup* devices = Group(tab, ID_SELECT_MEDIA_DEVICE, Centred);
        if (wk::BarControl* gallery = Add(devices, {ID_GALLERY_DEVICES, GA, Auto, 0, 380}))
            gallery->SetRange(0, 0);
        // Makes one group per device. All have the same id and caption, so the pointers stored
        // below are what tells them apart.
        for (const ExportDevice& device : ExportDevices()) {
            wk::RibbonGroup* g = Group(tab, ID_EXPORT_FORMAT, Centred);
            if (!g)
                continue;
            // Hidden while its buttons are added and shown again after the last one, so each group
            // ends up visible whatever the device.
            g->SetVisible(false);
            for (UINT id : device.formats)
                Add(g, {id, B, Lg});
            g->SetVisible(true);
            // The slot is the device's number and not its place in the list: "Web" is the second
            // entry but goes to slot 15. Numbers without a device leave their slots untouched, so
            // a reader has to expect null there. The range test keeps a number beyond the array
            // from being written.
            if (device.number >= 0 && device.number < int(m_Out.groups.exportFormats.size()))
                m_Out.groups.exportFormats[size_t(device.number)] = g;
        }
        AddAll(Group(tab, ID_EXPORT_EDITING, Centred),
               {{ID_SETMARKERS, B, Lg}, {ID_INFORMATION_CONVERT, B, Lg}});
    }

    void Conversion(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, ID_EXPORT_EDITING, Centred);
        // Replaces the caption that Add took from the resource text, because these labels need a
        // value behind it. The tooltip from that text stays.
        auto label = [&](UINT id, const std::string& caption, unsigned opts) {
            if (wk::BarControl* c = Add(g, {id, LB, Cap, opts}))
                c->SetCaption(caption);
        };
        auto textOf = [&](UINT id) { return CaptionPart(Text(id)); };
        // The values after the colon are what shows before any progress is written. Code that
        // updates the label has to write the whole caption again, heading included.
        label(ID_FILES_COUNT, textOf(ID_FILES_COUNT) + ": 00/00", SkipFocus);
        label(ID_TOTAL_DURATION, textOf(ID_TOTAL_DURATION) + ": 00:00:00/00:00:00", SkipFocus);
        // The bar is wider for language 1, 220 instead of 176, both before scaling by dpi.
        Add(g, {ID_CONVERTER_TOTAL_PROGRESS, PR, Auto, SkipFocus,
                m_In.languageNumber == 1 ? 220 : 176});
        label(ID_CURRENT_FILE, textOf(ID_CURRENT_FILE) + ": -", BeginGroup | SkipFocus);
        label(ID_FILE_DURATION, textOf(ID_FILE_DURATION) + ": 00:00:00/00:00:00", SkipFocus);
        Add(g, {ID_CONVERTER_FILE_PROGRESS, PR, Auto, SkipFocus, 280});
        // The three headings have id 0, so they cannot be addressed one by one; their captions
        // come from other ids. The three value labels that follow do have ids, stand in the same
        // order as the headings, and begin as "-".
        if (wk::BarControl* c = Add(g, {0, LB, Cap, BeginGroup}))
            c->SetCaption(textOf(ID_AVG_SPEED) + ":");
        for (UINT id : {21011u, 21012u})
            if (wk::BarControl* c = Add(g, {0, LB, Cap}))
                c->SetCaption(textOf(id) + ":");
        for (UINT id : {21022u, 21023u, 21024u})
            label(id, "-", SkipFocus);
        // Start is visible while stop and pause are created hidden. All three exist from the
        // beginning, so changing between them needs only their visibility.
        AddAll(g, {{ID_PREVIEW_WHEN_DONE, CK, Cap, BeginGroup},
                   {ID_SHUTDOWN_WHEN_DONE, CK, Cap},
                   {ID_START_CONVERSION, B, Lg, BeginGroup},
                   {ID_STOP_CONVERSION, SB, Lg, BeginGroup | Hidden},
                   {ID_INFORMATION_PAUSECONVERT, SB, Lg, BeginGroup | Hidden}});
    }

    void Tools(wk::RibbonTab* tab) {
        AddAll(Group(tab, ID_APPLICATIONS), {{ID_STABILIZATION_WINDOW, B, Lg},
                                             {ID_CONVERTER_WINDOW, B, Lg},
                                             {ID_CAPTURE_TOOL, B, Lg},
                                             {ID_SCREEN_TOOL, B, Lg},
                                             {ID_VOICE_RECORDER, B, Lg},
                                             {ID_BURNER_WINDOW, B, Lg},
                                             {ID_DOWNLOADER_WINDOW, B, Lg},
                                             {ID_UPLOAD_TOOL, B, Lg}});
    }

    // The two links of class CPrivacyControlHyperlink differ in the mode they are given, 2 or 0.
    // The mode is set through a dynamic_cast, which gives null both when no control was made and
    // when it is of another class; the link then keeps the mode it was created with.
    void Information(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, ID_INFORMATION, Centred);
        AddAll(g, {{129, LG, Auto, 0, 0, "CLogoControlBitmap"},
                   {kAbout, B, Lg},
                   {ID_CHECK_UPDATES, B, Lg}});
        if (wk::BarControl* site =
                Add(g, {ID_VISIT_SITE, HL, Auto, Manual, 0, "CSiteControlHyperlink"})) {
            // Puts the product name in place of the first "%s" and returns a text without one
            // unchanged. In "Visit %s now" the marker is at 6, so characters 0 to 5 and those from
            // 8 on are kept around the name.
            auto format = [](const std::string& f) {
                const auto at = f.find("%s");
                return at == std::string::npos ? f : f.substr(0, at) + "Tolvane" + f.substr(at + 2);
            };
            site->SetCaption(format(site->GetCaption()));
            site->SetTooltip(format(site->GetTooltip()));
        }
        // "How to use..." opens the getting-started page, "Privacy policy" the policy.
        if (auto* howTo = dynamic_cast<CPrivacyControlHyperlink*>(
                Add(g, {ID_HOW_TO_USE, HL, Auto, Manual, 0, "CPrivacyControlHyperlink"})))
            howTo->SetPrivacyMode(2);
        Add(g, {ID_TECHNICAL_SUPPORT, HL, Auto, Manual, 0, "CEmailControlHyperlink"});
        if (auto* privacy = dynamic_cast<CPrivacyControlHyperlink*>(
                Add(g, {ID_PRIVACY_POLICY, HL, Auto, Manual, 0, "CPrivacyControlHyperlink"})))
            privacy->SetPrivacyMode(0);
    }

private:
    wk::RibbonBar& m_Ribbon;
    const RibbonFrameInput& m_In;
    RibbonLayout& m_Out;
};

} // namespace

// The order of the entries is the order of the groups in the export tab and has to agree with that
// of the device gallery. The number is separate from it: it selects the slot in exportFormats, so
// it has to be unique and must stay with its device when entries are moved.
const std::vector<ExportDevice>& ExportDevices() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. One format may stand under several devices, as MP4 does under "PC", "Web", "Android",
    // "Xbox" and "Mobile"; its command id then occurs in several groups.
    static const std::vector<ExportDevice> devices = {
        {0,
         "PC",
         {ID_EXPORT_TO_MP4, ID_EXPORT_TO_AVI, ID_EXPORT_TO_MKV, ID_EXPORT_TO_MXF, ID_EXPORT_TO_MOV,
          ID_EXPORT_TO_WMV, ID_EXPORT_TO_MPG, ID_EXPORT_TO_RM, ID_EXPORT_TO_FLV, ID_EXPORT_TO_SWF,
          ID_EXPORT_TO_MTS}},
        {15,
         "Web",
         {ID_EXPORT_TO_YOUTUBE, ID_EXPORT_TO_INSTAGRAM, ID_EXPORT_TO_FACEBOOK, ID_EXPORT_TO_TWITTER,
          ID_EXPORT_TO_VIMEO, ID_EXPORT_TO_MP4, ID_EXPORT_TO_WEBM, ID_EXPORT_TO_FLV,
          ID_EXPORT_TO_SWF, ID_EXPORT_TO_GIF, ID_EXPORT_TO_APNG}},
        {3, "iPhone / iPad", {ID_EXPORT_TO_M4V}},
        {16, "Android", {ID_EXPORT_TO_MP4}},
        {1, "DVD", {ID_EXPORT_TO_DVD, ID_EXPORT_TO_VCD, ID_EXPORT_TO_AVI, ID_EXPORT_TO_MPG}},
        {7, "PS", {ID_EXPORT_TO_PSP, ID_EXPORT_TO_DVD}},
        {10, "Xbox", {ID_EXPORT_TO_MP4, ID_EXPORT_TO_WMV, ID_EXPORT_TO_AVI, ID_EXPORT_TO_DVD}},
        {5, "Mobile", {ID_EXPORT_TO_MP4, ID_EXPORT_TO_GP3, ID_EXPORT_TO_GPP, ID_EXPORT_TO_RM}},
    };
    return devices;
}

// Creates the ribbon in the given bars and describes it in out. A create hook has to be installed
// in the bars beforehand, because controls pass through it while they are added here.
void BuildRibbonLayout(wk::CommandBars& bars, const RibbonFrameInput& in, RibbonLayout& out) {
    // Clears pointers and texts from an earlier build, so that whatever is not made this time
    // reads as unset and not as a leftover.
    out = RibbonLayout{};
    out.ribbon = AddRibbonFrame(bars, in);
    // Without a ribbon there is nothing to fill; the caller recognises this by out.ribbon being
    // null.
    if (!out.ribbon)
        return;
    wk::RibbonBar& ribbon = *out.ribbon;
    // Has to come before the tab methods, which take their tabs from out.tabs. The builder and t
    // both refer into out, so out must not be assigned anew from here on.
    AddRibbonTabs(ribbon, in, out.tabs);
    Builder b(ribbon, in, out);
    const RibbonTabs& t = out.tabs;
    b.Projects(t.projects);
    b.Scenes(t.scenes);
    b.Edit(t.edit);
    b.View(t.view);
    b.Editor(t.editor);
    b.Multicam(t.multicam);
    b.FreeShape(t.freeShape);
    b.CurveLine(t.curveLine);
    b.Tracking(t.tracking);
    b.Export(t.exportTab);
    b.Conversion(t.conversion);
    b.Tools(t.tools);
    b.Information(t.extra);
    // Placed after the tab contents, so that the rule for narrow screens meets the complete
    // groups. It receives the raw dpi and screen width and not values that have already been
    // scaled.
    ApplyNarrowScreenRule(ribbon, in.screenWidth, in.dpi, in.languageText);
    AddTabRowAndQuickAccess(ribbon, in);
    FinishRibbonFrame(ribbon);
}

} // namespace qc::ui
