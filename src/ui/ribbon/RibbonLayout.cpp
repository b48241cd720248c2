#include "ui/ribbon/RibbonLayout.h"

#include <initializer_list>

#include "ui/ribbon/RibbonControls.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::ui {
namespace {

// Control options of the tables.
enum : unsigned {
    BeginGroup = 1u << 0,
    Hidden = 1u << 1,
    NoMove = 1u << 2,
    SkipFocus = 1u << 3,
    Manual = 1u << 4,
};
// Group options.
enum : unsigned {
    Centred = 1u << 0,
    Grouped = 1u << 1,
    GroupHidden = 1u << 2,
    Reduce3 = 1u << 3,
};

constexpr int B = wk::ControlButton, P = wk::ControlPopup, BM = wk::ControlButtonPopup,
              SB = wk::ControlSplitButtonPopup, CB = wk::ControlComboBox, ED = wk::ControlEdit,
              LB = wk::ControlLabel, CK = wk::ControlCheckBox, GA = wk::ControlGallery,
              PR = wk::ControlProgress, HL = wk::ControlHyperlink, LG = wk::ControlLogo;
constexpr int Auto = wk::ButtonAutomatic, Cap = wk::ButtonCaption, Ico = wk::ButtonIcon,
              Sm = wk::ButtonIconAndCaption, Lg = wk::ButtonIconAndCaptionBelow;

struct Ctl {
    UINT id;
    int kind;
    int style;
    unsigned opts = 0;
    int width = 0;
    const char* className = nullptr; // a control of the program's own class
};

class Builder {
public:
    Builder(wk::RibbonBar& ribbon, const RibbonFrameInput& in, RibbonLayout& out)
        : m_Ribbon(ribbon), m_In(in), m_Out(out) {}

    std::string Text(UINT id) const { return m_In.text ? m_In.text(id) : std::string(); }
    std::string Language(const char* key, const char* fallback) const {
        std::string text;
        if (m_In.languageText && m_In.languageText(key, text))
            return text;
        return fallback;
    }
    void SetColorContext(int context) {
        if (m_In.colorContext)
            *m_In.colorContext = context;
    }

    wk::RibbonGroup* Group(wk::RibbonTab* tab, UINT id, unsigned opts = 0) {
        if (!tab)
            return nullptr;
        wk::RibbonGroup* g = tab->AddGroup(id, CaptionPart(Text(id)));
        if (!g)
            return nullptr;
        g->SetControlsCentering(opts & Centred);
        g->SetControlsGrouping(opts & Grouped);
        if (opts & GroupHidden)
            g->SetVisible(false);
        if (opts & Reduce3)
            g->SetAllowReduce(3);
        return g;
    }

    wk::BarControl* Add(wk::CommandBar* bar, const Ctl& c) {
        if (!bar)
            return nullptr;
        const std::string text = Text(c.id);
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
        if (m_In.controlAdded)
            m_In.controlAdded(bar, control);
        return control;
    }

    void AddAll(wk::CommandBar* bar, std::initializer_list<Ctl> controls) {
        for (const Ctl& c : controls)
            Add(bar, c);
    }

    int Scaled(int pixels) const { return pixels * (m_In.dpi > 0 ? m_In.dpi : 96) / 96; }

    // A bold label with the caption of a popup's slider, just before that slider.
    void LabelBeforeSlider(UINT popupId, UINT sliderId) {
        wk::BarControl* popup = m_Ribbon.FindControl(popupId);
        BoldLabelBefore(popup ? popup->GetCommandBar() : nullptr, sliderId);
    }

    void Projects(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, 22011);
        AddAll(g, {{22012, B, Lg},
                   {22013, B, Lg},
                   {22041, B, Lg},
                   {22285, BM, Lg},
                   {22014, B, Lg, BeginGroup},
                   {22015, B, Lg},
                   {22016, B, Lg, BeginGroup},
                   {22042, B, Lg},
                   {22017, B, Lg, BeginGroup},
                   {22043, B, Lg},
                   {22021, B, Lg},
                   {22023, B, Lg, BeginGroup},
                   {22019, B, Lg}});
    }

    void Scenes(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, 22031);
        AddAll(g, {{22032, B, Lg},
                   {22033, B, Lg},
                   {22034, B, Lg},
                   {22040, B, Lg},
                   {22035, B, Lg, BeginGroup},
                   {22036, B, Lg},
                   {22037, B, Lg, BeginGroup},
                   {22038, B, Lg},
                   {22018, SB, Lg, BeginGroup}});
        if (wk::BarControl* c = Add(g, {22008, B, Lg})) {
            m_Out.exportSceneCaption = c->GetCaption();
            m_Out.exportSceneTooltip = c->GetTooltip();
        }
    }

    void Edit(wk::RibbonTab* tab) {
        AddAll(Group(tab, 22121), {{22062, B, Lg},
                                   {22063, B, Lg},
                                   {22064, B, Lg},
                                   {22065, B, Lg},
                                   {22066, B, Lg},
                                   {22060, B, Lg, BeginGroup},
                                   {22061, B, Lg}});
        AddAll(Group(tab, 22122), {{22105, B, Lg},
                                   {22073, B, Lg},
                                   {22074, B, Lg},
                                   {22075, B, Lg},
                                   {22076, B, Lg},
                                   {22097, B, Lg},
                                   {22098, B, Lg},
                                   {22108, B, Lg, BeginGroup},
                                   {22109, B, Lg},
                                   {22077, B, Lg},
                                   {22106, B, Lg},
                                   {22078, B, Lg, BeginGroup},
                                   {22079, B, Lg},
                                   {22080, B, Lg},
                                   {22081, B, Lg},
                                   {22083, B, Lg, BeginGroup},
                                   {22084, B, Lg}});
    }

    void View(wk::RibbonTab* tab) {
        AddAll(Group(tab, 22091), {{22093, SB, Lg, BeginGroup},
                                   {22094, SB, Lg},
                                   {22095, SB, Lg},
                                   {22096, SB, Lg},
                                   {22114, SB, Lg},
                                   {22140, SB, Lg},
                                   {22125, SB, Lg},
                                   {22136, SB, Lg},
                                   {22134, SB, Lg},
                                   {22132, SB, Lg},
                                   {22142, SB, Lg},
                                   {22138, SB, Lg},
                                   {22082, B, Lg, Hidden},
                                   {kPanesManager, BM, Lg, Hidden}});
        AddAll(Group(tab, 22092), {{22100, B, Lg, BeginGroup},
                                   {22101, B, Lg},
                                   {22102, B, Lg},
                                   {22103, B, Lg},
                                   {22104, B, Lg}});
        AddAll(Group(tab, 22127),
               {{7000, B, Lg, BeginGroup}, {7050, B, Lg}, {7010, B, Lg}, {7030, B, Lg}});
        AddAll(Group(tab, 24613), {{22144, B, Lg}});
    }

    void Editor(wk::RibbonTab* tab) {
        wk::RibbonGroup* editing = Group(tab, kGroupEditing);
        Add(editing, {22150, SB, Lg});
        {
            const bool previous = m_In.loadingAddObjectMenu ? *m_In.loadingAddObjectMenu : false;
            if (m_In.loadingAddObjectMenu)
                *m_In.loadingAddObjectMenu = true;
            Add(editing, {22070, BM, Lg, BeginGroup});
            if (m_In.loadingAddObjectMenu)
                *m_In.loadingAddObjectMenu = previous;
        }
        AddAll(editing, {{22071, BM, Lg}, {22072, BM, Lg}, {22128, BM, Lg}});

        SetColorContext(ColorContextTools);
        wk::RibbonGroup* tools = Group(tab, kGroupTools, Grouped | Centred);
        m_Out.groups.tools = tools;
        AddAll(tools, {{24603, B, Sm},
                       {24604, SB, Ico, BeginGroup},
                       {24605, B, Ico},
                       {26226, SB, Ico},
                       {26615, B, Ico, BeginGroup},
                       {26616, B, Ico},
                       {24608, P, Ico, NoMove}});
        LabelBeforeSlider(24608, 26084);

        const char* const picker = "CControlPopupColorSVG";
        const Ctl pen{180, SB, Lg, NoMove, 0, picker}, brush{181, SB, Lg, NoMove, 0, picker},
            textColor{182, SB, Lg, NoMove, 0, picker};
        SetColorContext(ColorContextRectangle);
        m_Out.groups.rectangleStyle = Group(tab, kGroupRectangleStyle, Centred | GroupHidden);
        AddAll(m_Out.groups.rectangleStyle, {pen, brush, {22200, GA, Auto, BeginGroup}});
        SetColorContext(ColorContextEllipse);
        m_Out.groups.ellipseStyle = Group(tab, kGroupEllipseStyle, Centred | GroupHidden);
        AddAll(m_Out.groups.ellipseStyle, {pen, brush, {22201, GA, Auto, BeginGroup}});
        SetColorContext(ColorContextLine);
        m_Out.groups.lineStyle = Group(tab, kGroupLineStyle, GroupHidden);
        AddAll(m_Out.groups.lineStyle, {pen});
        SetColorContext(ColorContextText);
        m_Out.groups.font = Group(tab, kGroupFont, GroupHidden);
        Font(m_Out.groups.font);
        SetColorContext(ColorContextText);
        m_Out.groups.paragraph = Group(tab, kGroupParagraph, GroupHidden);
        Paragraph(m_Out.groups.paragraph);
        SetColorContext(ColorContextTooltip);
        m_Out.groups.tooltipStyle = Group(tab, kGroupTooltipStyle, Centred | GroupHidden);
        AddAll(m_Out.groups.tooltipStyle, {textColor, pen, brush, {22220, GA, Auto, BeginGroup}});
        SetColorContext(ColorContextQuickStyle);
        m_Out.groups.quickStyle = Group(tab, kGroupQuickStyle, Centred);
        AddAll(m_Out.groups.quickStyle, {{22260, GA, Auto, BeginGroup}});
        SetColorContext(ColorContextNone);
    }

    void Font(wk::RibbonGroup* g) {
        AddAll(g, {{182, SB, Lg, NoMove, 0, "CControlPopupColorSVG"},
                   {224, SB, Lg, NoMove, 0, "CControlPopupColorSVG"},
                   {220, SB, Lg, BeginGroup | NoMove, 0, "CControlPopupColorSVG"},
                   {28050, ED, Ico, 0, 80},
                   {28051, CB, Ico, 0, 80},
                   {28070, CB, Ico, 0, 80},
                   {28010, CB, Ico, BeginGroup | NoMove, 140},
                   {28012, CB, Ico, NoMove, 140},
                   {28013, CB, Ico, NoMove, 140},
                   {28011, CB, Ico, NoMove, 90},
                   {28020, SB, Sm},
                   {28021, SB, Sm},
                   {28026, B, Ico, BeginGroup},
                   {28022, B, Ico},
                   {28025, B, Ico},
                   {28027, B, Ico},
                   {28023, B, Ico},
                   {28024, B, Ico},
                   {28043, B, Ico, BeginGroup},
                   {28045, B, Ico},
                   {28015, B, Ico},
                   {28044, CB, Ico, BeginGroup, 80},
                   {28018, ED, Ico, 0, 80},
                   {28016, ED, Ico, 0, 80},
                   {28019, ED, Ico, 0, 80},
                   {28017, ED, Ico, 0, 80}});
        // The font combos carry no caption of their own.
        for (UINT id : {28010u, 28012u, 28013u, 28011u})
            if (wk::BarControl* c = g ? g->FindControl(id) : nullptr)
                c->SetCaption({});
        LabelBeforeSlider(28020, 35633);
        LabelBeforeSlider(28021, 35643);
    }

    void Paragraph(wk::RibbonGroup* g) {
        AddAll(g, {{28028, B, Ico, BeginGroup},
                   {28031, B, Ico},
                   {28040, B, Ico},
                   {28029, B, Ico},
                   {28032, B, Ico},
                   {28041, B, Ico},
                   {28030, B, Ico},
                   {28033, B, Ico},
                   {28042, B, Ico},
                   {28034, B, Ico},
                   {26297, B, Ico},
                   {28014, ED, Ico, BeginGroup, 80},
                   {28035, ED, Ico, 0, 80},
                   {28038, ED, Ico, 0, 80},
                   {28037, ED, Ico, 0, 80},
                   {28036, ED, Ico, 0, 80},
                   {28039, ED, Ico, 0, 80}});
    }

    void Multicam(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, 22451, Centred | Reduce3);
        Add(g, {129, LG, Auto, 0, 0, "CLogoControlBitmap"});
        const char* const modes[] = {"Multicam.Mode0", "Multicam.Mode1", "Multicam.Mode2"};
        const char* const modeTexts[] = {"Video and audio", "Video only", "Audio only"};
        for (int i = 0; i < 3; ++i)
            if (wk::BarControl* c = Add(g, {UINT(22452 + i), B, Lg, i == 0 ? BeginGroup : 0u}))
                c->SetCaption(Language(modes[i], modeTexts[i]));
        const std::string angle = Language("Multicam.SetAngle", "Angle %d");
        for (int i = 0; i < 20; ++i) {
            wk::BarControl* c = Add(g, {UINT(22460 + i), B, Lg, i == 0 ? BeginGroup : 0u});
            if (!c)
                continue;
            // The language text is a format with one integer ("%d" or "%i"); a text without one
            // shows as it stands.
            std::string caption = angle;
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
        AddAll(Group(tab, 28480), {{289, SB, Lg},
                                   {28487, B, Lg},
                                   {28481, B, Sm},
                                   {28484, B, Sm},
                                   {28483, ED, Ico, 0, 100}});
        AddAll(Group(tab, 28490), {{28497, B, Auto},
                                   {28491, B, Auto},
                                   {28498, B, Auto},
                                   {28846, B, Auto},
                                   {28492, CB, Ico, BeginGroup, 120},
                                   {28495, ED, Ico, 0, 120},
                                   {28496, ED, Ico, 0, 120}});
    }

    void CurveLine(wk::RibbonTab* tab) {
        AddAll(Group(tab, 28480), {{22181, B, Lg}, {28487, B, Lg}, {28481, B, Sm}, {28484, B, Sm}});
        AddAll(Group(tab, 28490), {{28846, B, Auto}});
    }

    void Tracking(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, 22319, Centred);
        AddAll(g, {{22339, LG, Auto, 0, 0, "CLogoControlBitmap"},
                   {22313, B, Lg, BeginGroup},
                   {22346, B, Lg},
                   {22348, B, Lg},
                   {22347, B, Lg},
                   {22345, B, Lg},
                   {22312, B, Sm, BeginGroup},
                   {22340, B, Sm}});
        static const char* const modeTexts[] = {"Translation", "Translation and scale",
                                                "Translation and rotation", "Perspective",
                                                "Affine"};
        static const char* const posTexts[] = {"Centre", "Top left", "Top right", "Bottom left",
                                               "Bottom right"};
        if (wk::BarControl* c = Add(g, {22342, CB, Ico, BeginGroup}))
            for (int i = 1; i <= 5; ++i)
                c->AddString(
                    Language(("Tracking.Mode" + std::to_string(i)).c_str(), modeTexts[i - 1]));
        if (wk::BarControl* c = Add(g, {22344, CB, Ico}))
            for (int i = 1; i <= 5; ++i)
                c->AddString(
                    Language(("Tracking.Pos" + std::to_string(i)).c_str(), posTexts[i - 1]));
        AddAll(g, {{22343, ED, Ico}, {22317, B, Lg, BeginGroup}});
    }

    void Export(wk::RibbonTab* tab) {
        if (tab) {
            const std::string text = Text(kTabExport);
            m_Out.exportTabCaption = CaptionPart(text);
            m_Out.exportTabTooltip = TooltipPart(text);
        }
        wk::RibbonGroup* devices = Group(tab, 25004, Centred);
        if (wk::BarControl* gallery = Add(devices, {25040, GA, Auto, 0, 380}))
            gallery->SetRange(0, 0);
        for (const ExportDevice& device : ExportDevices()) {
            wk::RibbonGroup* g = Group(tab, 25006, Centred);
            if (!g)
                continue;
            g->SetVisible(false);
            for (UINT id : device.formats)
                Add(g, {id, B, Lg});
            g->SetVisible(true);
            if (device.number >= 0 && device.number < int(m_Out.groups.exportFormats.size()))
                m_Out.groups.exportFormats[size_t(device.number)] = g;
        }
        AddAll(Group(tab, 25008, Centred), {{25045, B, Lg}, {25036, B, Lg}});
    }

    void Conversion(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, 25008, Centred);
        auto label = [&](UINT id, const std::string& caption, unsigned opts) {
            if (wk::BarControl* c = Add(g, {id, LB, Cap, opts}))
                c->SetCaption(caption);
        };
        auto textOf = [&](UINT id) { return CaptionPart(Text(id)); };
        label(21015, textOf(21015) + ": 00/00", SkipFocus);
        label(21016, textOf(21016) + ": 00:00:00/00:00:00", SkipFocus);
        Add(g, {21019, PR, Auto, SkipFocus, m_In.languageNumber == 1 ? 220 : 176});
        label(21018, textOf(21018) + ": -", BeginGroup | SkipFocus);
        label(21017, textOf(21017) + ": 00:00:00/00:00:00", SkipFocus);
        Add(g, {21021, PR, Auto, SkipFocus, 280});
        if (wk::BarControl* c = Add(g, {0, LB, Cap, BeginGroup}))
            c->SetCaption(textOf(21010) + ":");
        for (UINT id : {21011u, 21012u})
            if (wk::BarControl* c = Add(g, {0, LB, Cap}))
                c->SetCaption(textOf(id) + ":");
        for (UINT id : {21022u, 21023u, 21024u})
            label(id, "-", SkipFocus);
        AddAll(g, {{21001, CK, Cap, BeginGroup},
                   {21002, CK, Cap},
                   {25037, B, Lg, BeginGroup},
                   {25038, SB, Lg, BeginGroup | Hidden},
                   {25039, SB, Lg, BeginGroup | Hidden}});
    }

    void Tools(wk::RibbonTab* tab) {
        AddAll(Group(tab, 22131), {{24549, B, Lg},
                                   {24545, B, Lg},
                                   {24542, B, Lg},
                                   {24543, B, Lg},
                                   {24539, B, Lg},
                                   {24544, B, Lg},
                                   {24546, B, Lg},
                                   {24548, B, Lg}});
    }

    void Information(wk::RibbonTab* tab) {
        wk::RibbonGroup* g = Group(tab, 22301, Centred);
        AddAll(g, {{129, LG, Auto, 0, 0, "CLogoControlBitmap"}, {kAbout, B, Lg}, {22303, B, Lg}});
        if (wk::BarControl* site = Add(g, {22304, HL, Auto, Manual, 0, "CSiteControlHyperlink"})) {
            auto format = [](const std::string& f) {
                const auto at = f.find("%s");
                return at == std::string::npos ? f : f.substr(0, at) + "Tolvane" + f.substr(at + 2);
            };
            site->SetCaption(format(site->GetCaption()));
            site->SetTooltip(format(site->GetTooltip()));
        }
        // "How to use..." opens the getting-started page, "Privacy policy" the policy.
        if (auto* howTo = dynamic_cast<CPrivacyControlHyperlink*>(
                Add(g, {22297, HL, Auto, Manual, 0, "CPrivacyControlHyperlink"})))
            howTo->SetPrivacyMode(2);
        Add(g, {22302, HL, Auto, Manual, 0, "CEmailControlHyperlink"});
        if (auto* privacy = dynamic_cast<CPrivacyControlHyperlink*>(
                Add(g, {22299, HL, Auto, Manual, 0, "CPrivacyControlHyperlink"})))
            privacy->SetPrivacyMode(0);
    }

private:
    wk::RibbonBar& m_Ribbon;
    const RibbonFrameInput& m_In;
    RibbonLayout& m_Out;
};

} // namespace

const std::vector<ExportDevice>& ExportDevices() {
    static const std::vector<ExportDevice> devices = {
        {0, "PC", {25108, 25100, 25116, 25126, 25104, 25105, 25103, 25106, 25113, 25107, 25127}},
        {15, "Web", {25120, 25123, 25121, 25124, 25125, 25108, 25119, 25113, 25107, 25117, 25118}},
        {3, "iPhone / iPad", {25110}},
        {16, "Android", {25108}},
        {1, "DVD", {25101, 25102, 25100, 25103}},
        {7, "PS", {25109, 25101}},
        {10, "Xbox", {25108, 25105, 25100, 25101}},
        {5, "Mobile", {25108, 25111, 25112, 25106}},
    };
    return devices;
}

void BuildRibbonLayout(wk::CommandBars& bars, const RibbonFrameInput& in, RibbonLayout& out) {
    out = RibbonLayout{};
    out.ribbon = AddRibbonFrame(bars, in);
    if (!out.ribbon)
        return;
    wk::RibbonBar& ribbon = *out.ribbon;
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
    ApplyNarrowScreenRule(ribbon, in.screenWidth, in.dpi, in.languageText);
    AddTabRowAndQuickAccess(ribbon, in);
    FinishRibbonFrame(ribbon);
}

} // namespace qc::ui
