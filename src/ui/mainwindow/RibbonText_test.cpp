// The ribbon's text, free-shape and tracking controls on the main window (headless): what an
// executed control does to the selected objects, with its one undo step, and what the controls
// show of the selection.

#include <filesystem>

#include <gtest/gtest.h>

#include "base/fonts/FontFamilyDesc.h"
#include "effects/movement/MoveEffectEx.h"
#include "model/editorcontext/EditorContextTestSupport.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/project/ProjectsManager.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/CounterObject.h"
#include "objects/text/ScriptedFontList.h"
#include "platform/win/Text.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/OpenedObjectRefresh.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/mainwindow/TextRibbonRules.h"
#include "ui/options/AppSettingsDlg.h"
#include "ui/options/HotkeysPage.h"
#include "ui/options/OptionPages.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::ui {
namespace {

using editortest::FakeCanvas;
using editortest::FakeMain;
using editortest::FakeTimeline;

// Each test drives a real main window, created headless, against a 25 fps project with one empty
// scene. The timeline, main window and canvas that the editor context points to are fakes, so a
// test chooses the selection by filling their lists. The members are destroyed in reverse order,
// the dialog first.
class RibbonTextTest : public ::testing::Test {
protected:
    // The settings are copied before anything can change them. The project manager, the context
    // and the scene are all in place before the dialog is built, so code that runs while the
    // window is created already finds them.
    void SetUp() override {
        saved = settings::GetAppParams();
        project::SetProjectsManager(&manager);
        editor::SetEditorContext(&context);
        objtest::RegisterTestObjectClasses();
        proj = project::CProject::CreateNew(nullptr, false);
        proj->SetFrameRate(25);
        scene = project::CScene::CreateEmpty(proj.Get(), 0);
        container = scene->GetContainer();
        // The tests compare undo counts before and after an action. The limit has to stay above
        // the steps one test records, because a full history could take a new step without its
        // count growing.
        container->SetUndoLimit(100);
        canvas.container = container;
        context.TimeLineManager = &timeline;
        context.MainWindow = &main;
        context.CanvasEditor = &canvas;
        context.SetProjectAndScene(proj.Get(), scene.Get());

        dialog = std::make_unique<CQuillcutMainDlg>(std::function<void()>{}, false);
        MainWindowServices services;
        services.screen = SIZE{1920, 1080};
        services.forward = [](CommandTarget, UINT) {};
        // The lambda reads the font list and the recent fonts at the moment it is called, so a
        // later call sees what addRecentFont changed in between. It captures the fixture, which
        // therefore has to outlive the dialog.
        services.galleryInput = [this](RibbonGalleryInput& in) {
            for (const auto& family : list.Families())
                in.fontFamilies.push_back(family->m_Name);
            in.recentFonts = recent;
        };
        // Keeps at most three names, oldest first. A name already in the list is erased and
        // appended again, so it moves to the newest place instead of appearing twice. A fourth
        // name pushes out the first entry.
        services.addRecentFont = [this](const std::string& name) {
            std::erase(recent, name);
            recent.push_back(name);
            if (recent.size() > 3)
                recent.erase(recent.begin());
            return recent;
        };
        // The services are handed over before Create, so that whatever the window asks for while
        // it is being created is already answered.
        dialog->SetServices(services);
        ASSERT_TRUE(dialog->Create(IDD_MAIN_WINDOW, nullptr));
    }
    // The window goes first, while the context and the project manager it works with still exist.
    // The global pointers are cleared before the members they point to are destroyed, and the
    // settings come back last because the options test writes to them.
    void TearDown() override {
        dialog.reset();
        context.Detach();
        manager.CloseAllProjects();
        project::SetProjectsManager(nullptr);
        editor::SetEditorContext(nullptr);
        settings::GetAppParams() = saved;
    }

    // Creates a text, puts it in the scene and adds it to the canvas selection, so each call
    // widens the selection that the next control acts on. The local reference ends with the
    // function; after that the returned plain pointer depends on the container keeping the object.
    // The negative height is a font height in pixels, 48 by default.
    template <class T = CAdvTextObject> T* AddText(std::u16string_view text, LONG height = -48) {
        auto* t = new T();
        richtext::test::SetUpText(*t, text, richtext::test::TestFontOf(u"Sans Face", height),
                                  richtext::typeParagraph{}, 300, 100);
        ObjectRef hold = ObjectRef::Attach(t);
        EXPECT_TRUE(container->Add(t, -1));
        canvas.selection.push_back(t);
        return t;
    }
    // The same ownership and selection rules as AddText, for objects that need no text set up.
    template <class T> T* AddObject() {
        auto* o = new T();
        ObjectRef hold = ObjectRef::Attach(o);
        EXPECT_TRUE(container->Add(o, -1));
        canvas.selection.push_back(o);
        return o;
    }
    wk::BarControl* Control(UINT id) { return dialog->FindRibbonControl(id); }
    // Puts the text into the control first, if there is one, then executes it and pumps the
    // messages, so posted work is done before the caller checks anything. A missing control ends
    // only this helper: the test itself goes on after the failure.
    void Execute(UINT id, const std::string* text = nullptr) {
        wk::BarControl* c = Control(id);
        ASSERT_NE(c, nullptr) << id;
        if (text)
            c->SetEditText(*text);
        wk::ExecuteControl(dialog->m_hWnd, c);
        harness.Pump();
    }
    void Type(UINT id, const std::string& text) { Execute(id, &text); }
    // Runs the update handler once, the way the frame would for this control. The returned state
    // tells what the handler decided (enabled, checked, visible), while edit texts and colours are
    // written to the control itself. That is why some tests call this and ignore the result.
    wk::CmdUIState Update(UINT id) {
        wk::CmdUIState ui;
        ui.m_nID = id;
        ui.m_pControl = Control(id);
        ui.DoUpdate(dialog.get(), FALSE);
        return ui;
    }
    int Undos() const { return container->GetUndoCount(); }

    wk::test::Harness harness;
    textobj::test::InstalledFonts installed;
    // A reference into the member above, so `installed` has to stay declared before it.
    fonts::CFontFamilyDesc& list = installed.list;
    settings::AppParams saved;
    project::CProjectsManager manager;
    editor::CEditorContext context;
    project::ProjectRef proj;
    project::SceneHandle scene;
    CObjectsContainer* container = nullptr;
    FakeTimeline timeline;
    FakeMain main;
    FakeCanvas canvas;
    // Oldest first. The order matters to the font family test, where choosing one more font pushes
    // out the first name.
    std::vector<std::string> recent{"Times New Roman", "Tahoma", "Serif Face"};
    std::unique_ptr<CQuillcutMainDlg> dialog;
};

TEST_F(RibbonTextTest, OneActionOnThreeTextsIsOneUndoStepThatRestoresAll) {
    CAdvTextObject* a = AddText(u"one");
    CAdvTextObject* b = AddText(u"two");
    CAdvTextObject* c = AddText(u"six");
    // Counted after the texts were added, so that only the steps of the controls are measured.
    const int before = Undos();
    Execute(ID_TEXT_FONTFAUXBOLD);
    bool mixed = false;
    for (CAdvTextObject* t : {a, b, c})
        EXPECT_EQ(t->GetSelectionThicken(mixed), 200);
    EXPECT_EQ(Undos(), before + 1);
    // A second action is a step of its own.
    Execute(ID_TEXT_UNDERLINE);
    EXPECT_EQ(Undos(), before + 2);
    // Flag 2 is the underline here: it is set by the underline control and is back at 0 after the
    // undo.
    EXPECT_EQ(c->GetSelectionFlag(2, mixed), 1);

    // The first undo takes back the underline, the second the faux bold of all three texts.
    container->Undo();
    container->Undo();
    // The texts are fetched from the container again instead of through a, b and c, so the check
    // does not rely on undo keeping the same objects alive.
    for (int i = 0; i < container->GetSize(); ++i)
        if (auto* t = dynamic_cast<CAdvTextObject*>(container->GetObjectAt(i))) {
            EXPECT_EQ(t->GetSelectionThicken(mixed), 0);
            EXPECT_EQ(t->GetSelectionFlag(2, mixed), 0);
        }
}

// A typed value goes through three stages: the number is read from the text, limited to the range
// of its row, and written back with the unit. Text without a number counts as 0, so "abc" becomes
// "0 px", while "1500 px" is cut to "1000 px".
TEST_F(RibbonTextTest, EditRowsReadLimitAndWriteBackTheirValue) {
    CAdvTextObject* t = AddText(u"Hello");
    struct Case {
        UINT id;
        const char* typed;
        const char* shown;
        std::int32_t stored;
    } cases[] = {
        {ID_TEXT_STROKE_CONTOUR_THICKNESS, "1500 px", "1000 px", 1000},
        {ID_TEXT_STROKE_CONTOUR_THICKNESS, "-5", "0 px", 0},
        {ID_TEXT_TRACKING, "abc", "0 px", 0},
        {ID_TEXT_TRACKING, " 7px", "7 px", 7},
        // The box shows 0; the text engine keeps its own smallest scale, 1 %.
        {ID_TEXT_HORIZONTALLY_SCALE, "-20 %", "0 %", 1},
        {ID_TEXT_VERTICALLY_SCALE, "150%", "150 %", 150},
    };
    bool mixed = false;
    for (const Case& c : cases) {
        Type(c.id, c.typed);
        EXPECT_EQ(Control(c.id)->GetEditText(), c.shown) << c.typed;
        // Picks the getter that belongs to the row. For the scale rows the first argument selects
        // the vertical scale, otherwise the horizontal one is read.
        const std::int32_t stored =
            c.id == ID_TEXT_STROKE_CONTOUR_THICKNESS ? t->GetSelectionOutlineWidth(mixed)
            : c.id == ID_TEXT_TRACKING
                ? t->GetSelectionLetterSpacing(mixed)
                : t->GetSelectionScalePercent(c.id == ID_TEXT_VERTICALLY_SCALE, mixed);
        EXPECT_EQ(stored, c.stored) << c.typed;
    }
    // The size box in points at the screen's resolution; the edit text stays as typed.
    Type(ID_TEXT_FONT_SIZE, "24 pt");
    // The stored size may be a negative font height, so only its amount is compared. With 72
    // points to the inch, 24 pt on a 96 dpi screen is 24 * 96 / 72 = 32 pixels.
    EXPECT_EQ(std::abs(t->GetSelectionFontSize(mixed)), textrules::PointsToPixels(24, wk::Dpi().y));
    EXPECT_EQ(Update(ID_TEXT_FONT_SIZE).enabled, true);
    // The update has just rewritten the box from the stored pixels. The expected text takes the
    // same way from points to pixels and back, so rounding cannot make the two differ.
    EXPECT_EQ(Control(ID_TEXT_FONT_SIZE)->GetEditText(),
              textrules::PointSizeText(textrules::PointsToPixels(24, wk::Dpi().y), wk::Dpi().y));
}

TEST_F(RibbonTextTest, NothingChangesWithoutATextButSlidersRelabel) {
    // The selection is not empty, but it holds a shape and no text, so the text controls find
    // nothing to edit.
    AddObject<CFreeShapeObject>();
    const int before = Undos();
    Type(ID_TEXT_TRACKING, "12 px");
    EXPECT_EQ(Control(ID_TEXT_TRACKING)->GetEditText(), "12 px") << "the typed text is kept";
    Execute(ID_TEXT_FONTFAUXBOLD);
    EXPECT_EQ(Undos(), before);
    // The weight slider in the faux-bold menu: its label follows the position all the same.
    wk::BarControl* bold = Control(ID_TEXT_FONTFAUXBOLD);
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(bold->GetCommandBar(), nullptr);
    wk::BarControl* slider = bold->GetCommandBar()->FindControl(ID_WEIGHT);
    ASSERT_NE(slider, nullptr);
    slider->SetPos(600);
    wk::ExecuteControl(dialog->m_hWnd, slider);
    harness.Pump();
    wk::CommandBar* menu = bold->GetCommandBar();
    std::string label;
    // The label is the control directly in front of the slider in the menu. Starting at 1 keeps i
    // - 1 a valid index.
    for (int i = 1; i < menu->GetControlCount(); ++i)
        if (menu->GetControl(i) == slider)
            label = menu->GetControl(i - 1)->GetCaption();
    EXPECT_EQ(label, slider->GetCaption() + ": 50%");
    EXPECT_EQ(Undos(), before);
}

TEST_F(RibbonTextTest, AutosizeActsOnTextObjectsOnly) {
    // The counter goes through the same text set-up as a plain text, yet autosize has to leave it
    // alone.
    auto* counter = AddText<CCounterObject>(u"1");
    counter->m_autoSize = 1;
    Execute(ID_TEXT_AUTOSIZE);
    EXPECT_EQ(counter->m_autoSize, 1) << "a counter alone changes nothing";
    // This joins the counter in the selection, so the next execution meets both kinds at once and
    // may change the plain text only.
    CAdvTextObject* text = AddText(u"Hi");
    text->m_autoSize = 1;
    const int before = Undos();
    Execute(ID_TEXT_AUTOSIZE);
    EXPECT_EQ(text->m_autoSize, 0);
    EXPECT_EQ(counter->m_autoSize, 1);
    EXPECT_EQ(Undos(), before) << "autosize records no step";
}

TEST_F(RibbonTextTest, StateShowsTheSingleTextsFormatting) {
    CAdvTextObject* t = AddText(u"Hello");
    t->SetSelectionOutlineWidth(3);
    EXPECT_EQ(Update(ID_TEXT_UNDERLINE).checked, 0);
    // Called for its effect on the edit box; the state it returns is not needed here.
    Update(ID_TEXT_STROKE_CONTOUR_THICKNESS);
    EXPECT_EQ(Control(ID_TEXT_STROKE_CONTOUR_THICKNESS)->GetEditText(), "3 px");
    Update(ID_TEXT_FONT_SIZE);
    // AddText made the font 48 pixels high and the box shows points, which is 48 * 72 / 96 = 36 at
    // 96 dpi.
    EXPECT_EQ(Control(ID_TEXT_FONT_SIZE)->GetEditText(), textrules::PointSizeText(48, wk::Dpi().y));
    // Underline on one character only: mixed.
    t->SetUnderline(0, 1, false);
    EXPECT_EQ(Update(ID_TEXT_UNDERLINE).checked, 2);
    bool mixed = false;
    // The expected check is taken from the paragraph itself, so the test does not depend on the
    // alignment a new text starts with. Alignment 1 is the one the left button shows.
    const int left = t->GetSelectionParagraph(0, mixed).alignment == 1 ? 1 : 0;
    EXPECT_EQ(Update(ID_TEXT_LEFT_ALIGN).checked, left);
    // Item 0 of the paragraph is its alignment and 2 means right, so the check has to move from
    // the left button to the right one.
    t->SetSelectionParagraphValue(0, 2);
    EXPECT_EQ(Update(ID_TEXT_RIGHT_ALIGN).checked, 1);
    EXPECT_EQ(Update(ID_TEXT_LEFT_ALIGN).checked, 0);

    // While an edit row applies, the boxes are not rewritten.
    dialog->m_Text.m_bSyncEditBoxes = false;
    // Any update that did synchronise would replace this word with the tracking value, so its
    // survival shows that the box was left alone.
    Control(ID_TEXT_TRACKING)->SetEditText("typing");
    Update(ID_TEXT_TRACKING);
    EXPECT_EQ(Control(ID_TEXT_TRACKING)->GetEditText(), "typing");
    dialog->m_Text.m_bSyncEditBoxes = true;

    // Two objects: the boxes are emptied, the checks keep their state.
    AddText(u"Other");
    Update(ID_TEXT_STROKE_CONTOUR_THICKNESS);
    EXPECT_EQ(Control(ID_TEXT_STROKE_CONTOUR_THICKNESS)->GetEditText(), "");
    // Not merely unchecked: the handler made no call that sets the check, which is what leaves the
    // button as it was.
    EXPECT_FALSE(Update(ID_TEXT_UNDERLINE).checkSet);

    // A running analysis disables every text control.
    context.TrackingRunning = true;
    EXPECT_FALSE(Update(ID_TEXT_UNDERLINE).enabled);
    EXPECT_FALSE(Update(ID_TEXT_FONT_SIZE).enabled);
    context.TrackingRunning = false;
}

TEST_F(RibbonTextTest, PickersShowTheSingleTextsColours) {
    CAdvTextObject* t = AddText(u"Hello");
    // The high byte is the alpha. Text and background get different ones, so the checks can tell
    // that the text picker drops it (0x40336699 becomes 0x336699) while the text brush picker
    // keeps its 0x80.
    t->SetSelectionTextColor(0x40336699u);
    t->SetSelectionBackColor(0x80112233u);
    // The update has to run first, because it copies the colour of the selected text into the
    // picker. 0xDEAD comes back when the control is not a colour picker, a value that none of the
    // checks expects.
    auto color = [&](UINT id) {
        Update(id);
        auto* picker = dynamic_cast<wk::PopupColorControl*>(Control(id));
        return picker ? std::uint32_t(picker->GetColor()) : 0xDEADu;
    };
    EXPECT_EQ(color(182), 0x336699u) << "the text colour made opaque";
    EXPECT_EQ(color(224), 0x80112233u) << "the text brush keeps its alpha";
    // The same update also stores the colour as the text colour of the current category, so the
    // tool colours follow the selected text.
    EXPECT_EQ(dialog->GetToolColors().color[dialog->m_Colors.ColorCategory()][ToolColors::Text],
              0x336699u);
    // Each picker's "Default style" gallery shows its family's default theme of the context:
    // pen 180/220 → 34890, brush 181/224 → 34891, text 182 → 34892; a theme out of range → 0.
    ToolColors& colors = dialog->GetToolColors();
    const int category = dialog->m_Colors.ColorCategory();
    // The set index is the family's base plus the theme: 10 for pen, 20 for brush, 0 for text. Pen
    // theme 5 gives set 15 and brush theme 7 gives 27. Text theme 40 lies outside the range and
    // falls back to set 0.
    const struct {
        UINT picker, gallery;
        int tool, theme, setIndex;
    } themes[] = {{180, 34890, ToolColors::Pen, 5, 15},   {220, 34890, ToolColors::Pen, 2, 12},
                  {181, 34891, ToolColors::Brush, 3, 23}, {224, 34891, ToolColors::Brush, 7, 27},
                  {182, 34892, ToolColors::Text, 1, 1},   {182, 34892, ToolColors::Text, 40, 0}};
    for (const auto& c : themes) {
        // Each row expects a different set from the others, so a gallery still holding the items
        // of an earlier row fails the comparison.
        colors.defaultTheme[category][c.tool] = c.theme;
        Update(c.picker);
        wk::BarControl* picker = Control(c.picker);
        ASSERT_NE(picker, nullptr) << c.picker;
        ASSERT_NE(picker->GetCommandBar(), nullptr) << c.picker;
        wk::Gallery* g = wk::AsGallery(picker->GetCommandBar()->FindControl(c.gallery));
        ASSERT_NE(g, nullptr) << c.picker;
        EXPECT_EQ(g->GetItems(), dialog->GetGalleries().Set(c.setIndex))
            << c.picker << " theme " << c.theme;
    }
    for (auto& family : colors.defaultTheme[category])
        family = 0;
    // The downloader is never shown; the camera buttons are hidden without a multicam clip.
    EXPECT_FALSE(Update(ID_DOWNLOADER_WINDOW).visible);
    EXPECT_FALSE(Update(ID_MULTICAM_ANGLE_FIRST).visible);
    // While the analysis runs the pickers are disabled.
    context.TrackingRunning = true;
    EXPECT_FALSE(Update(182).enabled);
    context.TrackingRunning = false;
}

TEST_F(RibbonTextTest, FamilyChoiceAppliesAndRebuildsTheRecentSection) {
    CAdvTextObject* t = AddText(u"Hello");
    wk::BarControl* box = Control(ID_FONT);
    wk::Gallery* gallery = GetComboGallery(box);
    ASSERT_NE(gallery, nullptr);
    // The combo lists the recent entries first ("Serif Face" is installed), then all families.
    int sans = -1;
    // The index is searched by name because the recent entries shift the positions of the
    // families. The loop keeps the last match, so for a name listed in both parts it would take
    // the one in the full list.
    for (int i = 0; i < box->GetCount(); ++i)
        if (box->GetListText(i) == "Sans Face")
            sans = i;
    ASSERT_GE(sans, 0);
    box->SetCurSel(sans);
    Execute(ID_FONT);
    bool mixed = false;
    ASSERT_NE(t->GetSelectionFontFamily(mixed), nullptr);
    EXPECT_EQ(t->GetSelectionFontFamily(mixed)->m_Name, "Sans Face");
    // The list was full with three names, so adding "Sans Face" dropped "Times New Roman", the
    // oldest.
    EXPECT_EQ(recent, (std::vector<std::string>{"Tahoma", "Serif Face", "Sans Face"}));
    // Newest first below the label; families that are not installed are left out.
    const wk::GalleryItems* set = gallery->GetItems();
    ASSERT_GE(set->GetItemCount(), 3);
    EXPECT_TRUE(set->GetItem(0)->IsLabel());
    // "Tahoma" is still in the recent list but not among the installed fonts, so only two entries
    // stand between the labels at 0 and 3.
    EXPECT_EQ(set->GetItem(1)->data, "Sans Face");
    EXPECT_EQ(set->GetItem(1)->id, 1);
    EXPECT_EQ(set->GetItem(2)->data, "Serif Face");
    EXPECT_TRUE(set->GetItem(3)->IsLabel());
    // The style box now lists the family's styles.
    EXPECT_EQ(Control(ID_FONT_STYLE)->GetCount(), 2);

    // A selection of -1 changes nothing.
    box->SetCurSel(-1);
    const int before = Undos();
    Execute(ID_FONT);
    EXPECT_EQ(Undos(), before);

    // The box was left without a selection above; this refills it from the font of the selected
    // text.
    dialog->m_Text.UpdateTextStyleCombo();
    EXPECT_EQ(box->GetEditText(), "Sans Face");
}

TEST_F(RibbonTextTest, ShapeSwitchesAndPointCount) {
    auto* a = AddObject<CFreeShapeObject>();
    auto* b = AddObject<CFreeShapeObject>();
    auto* line = AddObject<CPolylineObject>();
    a->SetDrawPath(true);
    b->SetDrawPath(false);
    line->SetDrawPath(false);
    // One of the three paths is shown and two are hidden, which the control displays as the mixed
    // state 2.
    EXPECT_EQ(Update(ID_FREESHAPE_SHOW_PATHS).checked, 2);
    const int before = Undos();
    // From a mixed state the first click turns every path on, and only the second turns them all
    // off. Neither click records an undo step.
    Execute(ID_FREESHAPE_SHOW_PATHS);
    EXPECT_TRUE(a->GetDrawPath() && b->GetDrawPath() && line->GetDrawPath());
    Execute(ID_FREESHAPE_SHOW_PATHS);
    EXPECT_FALSE(a->GetDrawPath() || b->GetDrawPath() || line->GetDrawPath());
    EXPECT_EQ(Undos(), before);

    // Set to a value that no case below stores, so a change to the polyline would be noticed.
    line->SetApproximationPtCount(20);
    struct Case {
        const char* typed;
        const char* shown;
        // The count is held between 3 and 100. Text without a number ends at the lower limit, and
        // blanks around a number are ignored.
        std::int32_t stored;
    } cases[] = {{"1", "3", 3}, {"250", "100", 100}, {"x", "3", 3}, {" 42 ", "42", 42}};
    for (const Case& c : cases) {
        Type(ID_FREESHAPE_NUMBER_OF_POINTS, c.typed);
        EXPECT_EQ(Control(ID_FREESHAPE_NUMBER_OF_POINTS)->GetEditText(), c.shown);
        EXPECT_EQ(a->GetApproximationPtCount(), c.stored);
    }
    EXPECT_EQ(line->GetApproximationPtCount(), 20) << "polylines keep their count";
    // Unlike the path switch above, changing the number of points does record undo steps.
    EXPECT_GT(Undos(), before);
}

// Builds a closed square of four service points, opens the shape and selects the third point. The
// path type has to go to the point marked as the start of the path, not to the selected one.
TEST_F(RibbonTextTest, PathTypeLandsOnThePathsStartPointAndGivesItHandles) {
    auto* shape = new CFreeShapeObject();
    ObjectRef hold = ObjectRef::Attach(shape);
    shape->SetRect(0, 0, 100, 100);
    shape->SetStartAndDurationQuiet(0, 100);
    std::vector<CServicePoint*> points;
    for (auto [x, y] : {std::pair{10, 10}, {90, 10}, {90, 90}, {10, 90}}) {
        auto* p = new CServicePoint();
        p->CDiagramEntity::SetRect(x, y, x, y);
        p->SetStartAndDurationQuiet(0, 100);
        // True for the first point only, since the vector is still empty when this is evaluated;
        // push_back comes at the end of the loop.
        p->m_TrackStartPoint = points.empty();
        p->m_Mode = 0;
        shape->AddChild(p);
        // The shape holds the point from here on, so the reference from `new` is given up. The
        // vector keeps plain pointers that are good while the shape keeps its children.
        p->Release();
        points.push_back(p);
    }
    ASSERT_TRUE(container->Add(shape, -1));
    ASSERT_EQ(shape->CollectServicePoints().size(), 4u);
    // Service points are children of the shape, so the shape is made the active object before one
    // of its points is put into the selection.
    container->SetActiveObject(shape, false, false);
    canvas.selection = {points[2]}; // a point in the middle of the path
    wk::BarControl* combo = Control(ID_FREESHAPE_PATH_TYPE);
    ASSERT_NE(combo, nullptr);
    const int before = Undos();
    // Entry 2 of the combo stands for mode 4, as the check on the start point shows: the position
    // in the list is not the stored mode.
    combo->SetCurSel(2);
    Execute(ID_FREESHAPE_PATH_TYPE);
    EXPECT_EQ(points[0]->m_Mode, 4) << "the path's start point takes the type";
    EXPECT_EQ(points[2]->m_Mode, 0);
    EXPECT_EQ(Undos(), before + 1);
    // Bezier: the automatic handles come from the neighbours (the last and the second point).
    EXPECT_DOUBLE_EQ(points[0]->m_CP.X(CServicePointData::GreenHandle), (90 - 10) / 6.0);
    EXPECT_DOUBLE_EQ(points[0]->m_CP.Y(CServicePointData::GreenHandle), (10 - 90) / 6.0);
    EXPECT_DOUBLE_EQ(points[0]->m_CP.X(CServicePointData::RedHandle), -(90 - 10) / 6.0);
    // Choosing with nothing selected in the combo changes nothing.
    combo->SetCurSel(-1);
    Execute(ID_FREESHAPE_PATH_TYPE);
    EXPECT_EQ(Undos(), before + 1);
}

// The lost duration belongs to a movement effect inside the region, so the control has to go from
// the selected region to its child. It takes the regions from the timeline's selected blocks, not
// from the canvas.
TEST_F(RibbonTextTest, TrackingSettingsReachTheSelectedRegionsOnly) {
    auto* region = new CFreeShapeObject();
    ObjectRef hold = ObjectRef::Attach(region);
    ASSERT_TRUE(container->Add(region, -1));
    auto* move = new effects::CMoveEffectEx();
    ObjectRef holdMove = ObjectRef::Attach(move);
    region->AddChild(move);
    move->SetLostDuration(10);
    // Only canvas objects selected: nothing.
    canvas.selection.push_back(region);
    Type(ID_TRACKING_TRACKINGLOSTDURATION, "37");
    EXPECT_EQ(move->GetLostDuration(), 10);

    timeline.blocks.push_back(region);
    struct Case {
        const char* typed;
        const char* shown;
        std::int32_t stored;
    } cases[] = {{"0", "2", 2}, {"500", "100", 100}, {"37", "37", 37}};
    // The value is limited to 2 through 100 before it is stored, and the box then shows the
    // limited value.
    for (const Case& c : cases) {
        Type(ID_TRACKING_TRACKINGLOSTDURATION, c.typed);
        EXPECT_EQ(Control(ID_TRACKING_TRACKINGLOSTDURATION)->GetEditText(), c.shown);
        EXPECT_EQ(move->GetLostDuration(), c.stored);
    }
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The object a playing scene put away is opened while the options are applied and put away again
// at the time the container had; with none put away nothing is opened or closed.
TEST_F(RibbonTextTest, OptionsRefreshWorksInTheObjectPutAwayForPlaying) {
    auto* shape = AddObject<CFreeShapeObject>();
    container->SetCurrentTime(7, false);
    // Together with the null active object below, this is the state a playing scene leaves behind:
    // nothing is open, but the container remembers which object was.
    container->SetRememberedObjectId(shape->GetObjectId());
    container->SetActiveObject(nullptr, false, false);
    {
        COpenedObjectRefresh opened(container);
        EXPECT_TRUE(opened.Reopened());
        EXPECT_EQ(container->GetActiveObject(), shape);
        EXPECT_EQ(container->GetCurrentTime(), 7) << "the same moment";
        // The helper's destructor has to put back 7, the time from its construction, and not this
        // one.
        container->SetCurrentTime(3, false); // a refresh that moves the time
    }
    EXPECT_EQ(container->GetActiveObject(), nullptr);
    EXPECT_EQ(container->GetCurrentTime(), 7);

    container->SetRememberedObjectId(-1);
    // No object is remembered and one is open already, so the helper must neither open anything
    // nor close this object at its end.
    container->SetActiveObject(shape, false, false);
    {
        COpenedObjectRefresh opened(container);
        EXPECT_FALSE(opened.Reopened());
    }
    EXPECT_EQ(container->GetActiveObject(), shape) << "an object opened by the user stays open";
    // An id that names nothing opens nothing.
    container->SetActiveObject(nullptr, false, false);
    container->SetRememberedObjectId(987654);
    // The helper is a temporary here, so it is both made and destroyed within this line.
    EXPECT_FALSE(COpenedObjectRefresh(container).Reopened());
    EXPECT_EQ(container->GetActiveObject(), nullptr);
    container->SetRememberedObjectId(-1);
}

// After OK: the shortcuts are reloaded only when the hotkeys page changed them, and the command
// bars' tips follow "ShowToolBarAccelTips" only when the general page was shown.
TEST_F(RibbonTextTest, OptionsApplyShortcutsAndTipsOnlyFromPagesThatChangedThem) {
    wk::CommandBars* bars = dialog->GetCommandBars();
    ASSERT_NE(bars, nullptr);
    wk::ShortcutManager& shortcuts = bars->GetShortcutManager();
    const auto has = [&](UINT id) {
        for (const wk::Shortcut& s : shortcuts.GetShortcuts())
            if (s.command == id)
                return true;
        return false;
    };
    // Serves as a marker: loading the main shortcuts again drops it, so its presence tells whether
    // a reload took place.
    shortcuts.AddShortcut(64999, "Ctrl+Alt+Shift+F12"); // not in any table
    auto& tips = bars->GetCommandBarsOptions();
    settings::AppParams& p = settings::GetAppParams();
    // Points the data folder at a temporary place, so that files stored under it while the dialog
    // is confirmed stay out of the real one.
    p.AppDataPath = (std::filesystem::path(::testing::TempDir()) / "options_data").string() + "/";
    std::filesystem::create_directories(p.AppDataPath);
    const bool before = tips.shortcutsInTips;
    // Set to the opposite of what the tips show now. Applying the setting would therefore flip
    // them, and a tip that stays the same proves it was not applied.
    p.ShowToolBarAccelTips = before ? 0 : 1;

    // Opened at the paper page and closed with OK: neither page was shown.
    harness.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) { d.OnOK(); });
    EXPECT_EQ(dialog->m_Options.ShowOptions(-1), wk::IDOK);
    EXPECT_TRUE(has(64999)) << "the shortcuts were not reloaded";
    EXPECT_EQ(tips.shortcutsInTips, before);

    // The general page shown: the tips follow it.
    int general = -1;
    // The general page is found by its type and not by a fixed index. The lambda runs inside
    // ShowOptions, so `general` is checked after that call.
    harness.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
        for (std::size_t i = 0; i < d.GetPages().size(); ++i)
            if (dynamic_cast<CGeneralPageDlg*>(d.GetPages()[i]))
                general = int(i);
        d.SelectPage(general);
        d.OnOK();
    });
    EXPECT_EQ(dialog->m_Options.ShowOptions(-1), wk::IDOK);
    ASSERT_GE(general, 0);
    EXPECT_EQ(tips.shortcutsInTips, !before);
    EXPECT_EQ(tips.keyboardTips, !before);
    EXPECT_TRUE(has(64999));

    // Another scheme chosen on the hotkeys page: the main table is loaded again.
    harness.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
        for (std::size_t i = 0; i < d.GetPages().size(); ++i)
            if (auto* hotkeys = dynamic_cast<CHotkeysPageDlg*>(d.GetPages()[i])) {
                d.SelectPage(int(i));
                // Choosing a scheme marks the shortcuts as changed on the page, and that mark is
                // what makes OK load the table again.
                hotkeys->ChooseScheme(0);
                EXPECT_TRUE(hotkeys->ShortcutsChanged());
            }
        d.OnOK();
    });
    EXPECT_EQ(dialog->m_Options.ShowOptions(-1), wk::IDOK);
    EXPECT_FALSE(has(64999)) << "the main shortcuts were loaded again";
}

} // namespace
} // namespace qc::ui
