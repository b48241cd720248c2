// The key editor page's parameter choice, tab renaming and key templates on the headless backend:
// popups of 25 parameters, the shown and edited states, templates cancelled or applied through
// dialog doubles, ids out of their ranges, and renamed tabs.
#include <gtest/gtest.h>

#include <map>

#include "base/langstrings/LanguageManager.h"
#include "model/container/ContainerTestSupport.h"
#include "model/params/KeyView.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/ModalAnswers.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/keyeditor/ParameterSettings.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using splinetest::SetKeys;

// The page asks its questions through this double: message boxes answer yes at once, the tab
// caption is a plain string, and withBars set to false makes GetCommandBars give null, as for a
// host without bars.
class TabHost : public IKeyEditorHost {
public:
    explicit TabHost(wk::Wnd* site) : bars(site) {}
    wk::CommandBars bars;
    bool withBars = true;
    std::string tab = "Level 0*";
    wk::CommandBars* GetCommandBars() override { return withBars ? &bars : nullptr; }
    bool HasTab() override { return true; }
    std::string GetTabCaption() override { return tab; }
    void SetTabCaption(const std::string& caption) override { tab = caption; }
    int MessageBoxId(int, unsigned) override { return wk::IDYES; }
};

// Template dialogs that write keys and answer as told.
class Dialogs : public IKeyTemplateDialogs {
public:
    // Gives the result of every template dialog. The keys are written whatever it says, so false
    // stands for a user who tried a template and then cancelled.
    bool answer = false;
    std::vector<std::pair<int, int>> runs; // (kind, number)
    int beatsMade = 0, beatsShown = 0;
    bool RunTemplateDialog(int kind, int number, CParameterSettings& page, CBaseObject*) override {
        runs.emplace_back(kind, number);
        // Five keys replace the fixture's two, so a test can tell by the count whether the
        // dialog's keys stayed. The cast needs the page to be on a complex double parameter.
        SetKeys(*dynamic_cast<CParameterComplexDouble*>(page.GetParameter()),
                {{0, 0}, {0.25, 100}, {0.5, 0}, {0.75, 100}, {1, 0}}, 2);
        return answer;
    }
    struct Beat : IBeatDialog {
        // Points at the owner's beatsShown counter, so a beat dialog kept by the page must go
        // before the Dialogs object does.
        int* shown;
        void Show() override { ++*shown; }
    };
    std::unique_ptr<IBeatDialog> MakeBeatDialog(CParameterSettings&, CBaseObject*) override {
        ++beatsMade;
        auto b = std::make_unique<Beat>();
        b->shown = &beatsShown;
        return b;
    }
    // The first template has no name key and the second has one, which covers both ways the
    // gallery finds a caption.
    std::vector<CurveTemplate> GetCurveTemplates() override {
        return {{"", "Ramp up", "CURVE_RAMP"}, {"CurveTemplates.Down", "Down", "CURVE_DOWN"}};
    }
    std::optional<int> ApplyCurveTemplate(int index, CBaseParameter* p) override {
        if (index >= 2)
            return std::nullopt; // a collection of two
        // Mode 3 differs from the mode 2 the fixtures set up, so a changed mode shows that the
        // template took effect.
        SetKeys(*dynamic_cast<CParameterComplexDouble*>(p), {{0, 100}, {1, 0}}, 3);
        return 3;
    }
};

// Puts a page on the first of 25 parameters, Level 0 to Level 24, each with two keys in mode 2,
// and connects it to the host and dialog doubles.
class KeyEditorMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // The setting is global. With 2 the page would start from a view range stored in the
        // parameter, so each test resets it to 0.
        settings::GetAppParams().TimelineScaleMode = 0;
        container.SetUndoLimit(20);
        object = objtest::MakeDrawable(7, 0, 101);
        container.AddTop(object);
        for (int i = 0; i < 25; ++i) {
            const std::string name = "Level " + std::to_string(i);
            auto p = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0},
                                                               name.c_str(), name.c_str());
            p->SetRange(0.0, 100.0);
            SetKeys(*p, {{0, 10}, {1, 90}}, 2);
            levels.push_back(p.get());
            object->GetParameters().push_back(std::move(p));
        }
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 300}, nullptr, 0));
        page.SetObject(object, levels[0]);
        page.SetHost(&host);
        ASSERT_TRUE(page.Create(&panel, POINT{0, 0}, 500));
        SetKeyTemplateDialogs(&dialogs);
    }
    void TearDown() override {
        // The dialogs pointer is global and dialogs is a member of the fixture, so it must be
        // cleared before the fixture is destroyed.
        SetKeyTemplateDialogs(nullptr);
        // An answer a test left queued would otherwise be taken by a menu or box of the next test.
        wk::ModalAnswers::Get().Clear();
    }
    std::vector<std::string> Keys(CBaseParameter* p) {
        std::vector<std::string> out;
        CKeyView k(p);
        for (int i = 0; i < k.Count(); ++i)
            out.push_back(std::to_string(k.Position(i)) + ":" + std::to_string(k.StoredValue(i)));
        return out;
    }

    // Members are destroyed from the last up: the page goes before the dialogs, host and panel it
    // uses, and the harness goes last.
    wk::test::Harness h;
    objtest::CTestContainer container;
    objtest::CTestDrawable* object = nullptr;
    std::vector<CParameterComplexDouble*> levels;
    wk::Wnd panel;
    TabHost host{&panel};
    Dialogs dialogs;
    CParameterSettings page;
};

TEST_F(KeyEditorMenus, TwentyFiveParametersFillTwoPopupsAndEachCommandReachesItsParameter) {
    wk::Menu menu;
    page.AppendParameterMenuItems(menu, 0);
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    for (int popup = 0; popup < 2; ++popup) {
        wk::Menu* items = menu.GetSubMenu(popup);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->GetMenuItemCount(), 21) << "twenty parameters and the More popup";
        EXPECT_EQ(items->GetMenuString(20, wk::MF_BYPOSITION), "More");
        wk::Menu* more = items->GetSubMenu(20);
        ASSERT_TRUE(more);
        EXPECT_EQ(more->GetMenuItemCount(), 5);
        EXPECT_EQ(more->GetMenuString(4, wk::MF_BYPOSITION), "Level 24");
    }
    // Every "Edit parameter" item edits its parameter, the More ones too.
    for (int n : {0, 5, 19, 20, 24}) {
        // Numbers 19 and 20 are the last direct item and the first under More. The command carries
        // the number in the whole list, so the split must not shift it.
        page.RunCommand(ParameterMenuCommand(true, n));
        EXPECT_EQ(page.GetParameter(), levels[std::size_t(n)]) << n;
        EXPECT_TRUE(page.GetCurve().IsParameterShown(levels[std::size_t(n)]));
        EXPECT_TRUE(page.IsCommandChecked(ParameterMenuCommand(true, n)));
        EXPECT_FALSE(page.IsCommandEnabled(ParameterMenuCommand(false, n)))
            << "the edited parameter's own show item";
    }
    // "Show parameter" flips the others.
    for (int n : {3, 22}) {
        const UINT show = ParameterMenuCommand(false, n);
        const bool before = page.GetCurve().IsParameterShown(levels[std::size_t(n)]);
        page.RunCommand(show);
        EXPECT_NE(page.GetCurve().IsParameterShown(levels[std::size_t(n)]), before) << n;
        EXPECT_EQ(page.IsCommandChecked(show), !before);
        EXPECT_TRUE(page.IsCommandEnabled(show));
    }
    // Beyond the list: nothing.
    page.RunCommand(ParameterMenuCommand(true, 30));
    // The loop above edited number 24 last, and number 30 lies past the 25 parameters, so 24 must
    // still be the edited one.
    EXPECT_EQ(page.GetParameter(), levels[24]);
}

TEST_F(KeyEditorMenus, ParametersMenuNeedsTheHostsBarsAndIsAnsweredThroughThem) {
    EXPECT_TRUE(page.IsCommandEnabled(ID_CURVES_PARAMETERS));
    // The answer is queued before the command, because the menu is tracked inside RunCommand and
    // takes it there.
    wk::ModalAnswers::Get().QueueMenu(ParameterMenuCommand(true, 21));
    page.RunCommand(ID_CURVES_PARAMETERS);
    EXPECT_EQ(page.GetParameter(), levels[21]);
    // The curve's context menu carries the same popups and the key commands.
    wk::ModalAnswers::Get().QueueMenu(ParameterMenuCommand(false, 4));
    page.OnContextMenu();
    EXPECT_TRUE(page.GetCurve().IsParameterShown(levels[4]));
    const int keys = CKeyView(levels[21]).Count();
    // Frame 30 lies between the keys at the two ends, so inserting there adds a key instead of
    // changing one; hence the count goes up by one.
    page.SetCursorFrame(30, true);
    wk::ModalAnswers::Get().QueueMenu(7220);
    page.OnContextMenu();
    EXPECT_EQ(CKeyView(levels[21]).Count(), keys + 1);
    // Without bars no menu is tracked: the queued answer stays.
    host.withBars = false;
    wk::ModalAnswers::Get().QueueMenu(ParameterMenuCommand(true, 2));
    page.RunCommand(ID_CURVES_PARAMETERS);
    EXPECT_EQ(page.GetParameter(), levels[21]);
}

TEST_F(KeyEditorMenus, TemplatesCancelledLeaveNothingAndAppliedOnesOneStep) {
    const auto before = Keys(levels[0]);
    const int undo = container.GetUndoCount();
    // Cancelled "ZigZag 1": the keys and the undo stack as before.
    EXPECT_FALSE(page.ApplyKeyTemplate(22402, true));
    // The number recorded is the id less 22401: 22402 gives 1 here, and 22409 below gives 8 with
    // the other kind.
    EXPECT_EQ(dialogs.runs, (std::vector<std::pair<int, int>>{{0, 1}}));
    // The double has already overwritten the keys, so equality here means that the page put the
    // old ones back.
    EXPECT_EQ(Keys(levels[0]), before);
    EXPECT_EQ(container.GetUndoCount(), undo);
    // Applied "Fading sinusoid": one step, the dialog's keys kept.
    dialogs.answer = true;
    EXPECT_TRUE(page.ApplyKeyTemplate(22409, true));
    EXPECT_EQ(dialogs.runs.back(), std::make_pair(1, 8));
    EXPECT_EQ(Keys(levels[0]).size(), 5u);
    EXPECT_EQ(container.GetUndoCount(), undo + 1);
    // "Edit the beat" twice: one dialog, shown twice.
    page.ApplyKeyTemplate(22408, true);
    page.ApplyKeyTemplate(22408, true);
    EXPECT_EQ(dialogs.beatsMade, 1);
    EXPECT_EQ(dialogs.beatsShown, 2);
    // A curve template takes its keys and mode; one beyond the collection and ids outside the
    // ranges do nothing.
    EXPECT_TRUE(page.ApplyKeyTemplate(22501, true));
    // Id 22501 is index 1, counted from 22500; the double answers with mode 3 and two keys.
    EXPECT_EQ(levels[0]->GetChangingMode(), 3);
    EXPECT_EQ(Keys(levels[0]).size(), 2u);
    const int runs = int(dialogs.runs.size());
    const int steps = container.GetUndoCount();
    // The ids stand at the edges: the gallery's own id, one past the ten key templates, one below
    // the first curve template, index 2 of a collection of two, and one past the curve range.
    for (UINT id : {ID_KEY_TEMPLATES, 22411u, 22499u, 22502u, 22601u})
        EXPECT_FALSE(page.ApplyKeyTemplate(id, true)) << id;
    EXPECT_EQ(int(dialogs.runs.size()), runs);
    EXPECT_EQ(container.GetUndoCount(), steps);
}

// Undo after a curve template gives back the keys and the changing mode it replaced, and redo
// the template's: the page edits an object of a scene's container, whose undo steps hold copies
// of its objects.
TEST(KeyEditorCurveTemplates, UndoRestoresTheKeysTheTemplateReplaced) {
    wk::test::Harness h;
    settings::GetAppParams().TimelineScaleMode = 0;
    containertest::Settings containerSettings;
    objtest::RegisterTestObjectClasses();
    objtest::CTestScene scene;
    CObjectsContainer container(&scene);
    container.SetUndoLimit(20);
    CBaseObject* object = objtest::MakeDrawable(-1, 0, 101);
    {
        // A copy keeps only the parameters in a category.
        auto common = std::make_unique<CParameterCat>(nullptr, 1, "Common");
        auto p = std::make_unique<CParameterComplexDouble>(common.get(), std::pair{0.0, 100.0},
                                                           "Level", "Level");
        object->GetParameters().push_back(std::move(common));
        p->SetRange(0.0, 100.0);
        SetKeys(*p, {{0, 10}, {1, 90}}, 2);
        object->GetParameters().push_back(std::move(p));
    }
    // Keeps the first object alive for the page to the end of the test, even if undo makes the
    // container hold another one.
    ObjectRef hold = ObjectRef::Attach(object);
    ASSERT_TRUE(container.Add(object, -1));
    // Looks the parameter up afresh on each call, since undo can put a copy in the container and a
    // pointer kept from before would show the old object.
    const auto level = [&] {
        CBaseObject* o = container.GetSize() ? container.GetObjectAt(0) : nullptr;
        return o ? o->FindParameter("Level") : nullptr;
    };
    const auto keys = [](CBaseParameter* p) {
        std::vector<std::string> out;
        CKeyView k(p);
        for (int i = 0; i < k.Count(); ++i)
            out.push_back(std::to_string(k.Position(i)) + ":" + std::to_string(k.StoredValue(i)));
        return out;
    };
    wk::Wnd panel;
    ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 900, 300},
                               nullptr, 0));
    TabHost host(&panel);
    Dialogs dialogs;
    CParameterSettings page;
    page.SetObject(object, level());
    page.SetHost(&host);
    ASSERT_TRUE(page.Create(&panel, POINT{0, 0}, 500));
    SetKeyTemplateDialogs(&dialogs);
    const auto before = keys(level());
    const int mode = level()->GetChangingMode();
    // Without this the mode checks after undo and redo would pass even if the template had never
    // set a mode.
    ASSERT_NE(mode, 3);
    const bool applied = page.ApplyKeyTemplate(22500, true);
    SetKeyTemplateDialogs(nullptr);
    ASSERT_TRUE(applied);
    const auto templated = keys(level());
    ASSERT_NE(templated, before);
    // One step in all means that the Undo below reverts the template and not the adding of the
    // object.
    ASSERT_EQ(container.GetUndoCount(), 1);
    container.Undo();
    ASSERT_TRUE(level());
    EXPECT_EQ(keys(level()), before);
    EXPECT_EQ(level()->GetChangingMode(), mode);
    container.Redo();
    ASSERT_TRUE(level());
    EXPECT_EQ(keys(level()), templated);
    EXPECT_EQ(level()->GetChangingMode(), 3);
}

TEST_F(KeyEditorMenus, TemplateGalleriesAndTheirItemsReachTheParameter) {
    base::CLanguageManager::Instance().SetStringByKey("CurveTemplates.Down", "Falling");
    // The hook is set before any control is added, because it turns the two plain buttons into
    // galleries as they are created.
    host.bars.SetCreateControlHook(
        [&](wk::CreateControlRequest& request) { CreateKeyTemplateGallery(request, host.bars); });
    wk::CommandBar* bar = host.bars.Add(7100, "Keys");
    auto* keys = wk::AsGallery(bar->Add(wk::ControlButton, ID_KEY_TEMPLATES, "Templates"));
    auto* curves = wk::AsGallery(bar->Add(wk::ControlButton, ID_CURVE_TEMPLATES, "Templates"));
    ASSERT_TRUE(keys && curves);
    EXPECT_EQ(keys->GetControlSize().cx, 344);
    EXPECT_EQ(keys->GetControlSize().cy, 160);
    wk::GalleryItems* items = keys->GetItems();
    ASSERT_EQ(items->GetItemCount(), 11) << "the label row and ten templates";
    EXPECT_TRUE(items->GetItem(0)->IsLabel());
    EXPECT_EQ(items->GetItem(2)->id, 22402);
    EXPECT_EQ(items->GetItem(2)->image, 1);
    EXPECT_EQ(curves->GetControlSize().cx, 524);
    wk::GalleryItems* c = curves->GetItems();
    ASSERT_EQ(c->GetItemCount(), 3);
    EXPECT_EQ(c->GetItem(0)->caption, "Invert curve");
    // The invert entry takes position 0, so the first template stands at position 1 with id 22500.
    EXPECT_EQ(c->GetItem(1)->id, 22500);
    EXPECT_EQ(c->GetItem(1)->caption, "Ramp up") << "no name key: the plain name";
    EXPECT_EQ(c->GetItem(2)->caption, "Falling") << "the name key's text";
    // Choosing "ZigZag 1" in the gallery runs its dialog; the curve gallery's second item applies.
    keys->SetSelectedItem(2);
    // The command is the gallery's own id; the template comes from the item selected in it, here
    // 22402.
    page.RunCommand(ID_KEY_TEMPLATES);
    EXPECT_EQ(dialogs.runs, (std::vector<std::pair<int, int>>{{0, 1}}));
    curves->SetSelectedItem(2);
    page.RunCommand(ID_CURVE_TEMPLATES);
    EXPECT_EQ(levels[0]->GetChangingMode(), 3);
    // No chosen item applies nothing; without curve templates there is no curve gallery.
    keys->SetSelectedItem(-1);
    page.RunCommand(ID_KEY_TEMPLATES);
    EXPECT_EQ(dialogs.runs.size(), 1u);
    SetKeyTemplateDialogs(nullptr);
    wk::CreateControlRequest request;
    request.bar = bar;
    request.id = ID_CURVE_TEMPLATES;
    EXPECT_FALSE(CreateKeyTemplateGallery(request, host.bars));
    EXPECT_FALSE(HasCurveTemplates());
}

TEST_F(KeyEditorMenus, RenamedTabsKeepTheirStarAndEmptyTextsGiveTheOwnCaption) {
    struct Case {
        std::string typed;
        std::string userName;
        std::string tab;
    };
    // The cases run in order on one parameter: the empty text clears the name left by Gain, and
    // typing the own caption stores no name either. The long text is cut to kMaxTabCaption before
    // the star is added.
    const Case cases[] = {
        {"Gain", "Gain", "Gain*"},
        {"", "", "Level 0*"},
        {"Level 0", "", "Level 0*"},
        {std::string(5000, 'x'), std::string(kMaxTabCaption, 'x'),
         std::string(kMaxTabCaption, 'x') + "*"},
    };
    for (const Case& k : cases) {
        wk::ModalAnswers::Task answer;
        answer.button = wk::IDOK;
        answer.text = k.typed;
        wk::ModalAnswers::Get().QueueTask(answer);
        page.RunCommand(ID_RENAME_TAB);
        EXPECT_EQ(levels[0]->GetUserName(), k.userName) << k.typed.substr(0, 10);
        EXPECT_EQ(host.tab, k.tab) << k.typed.substr(0, 10);
    }
    // Cancel keeps everything.
    wk::ModalAnswers::Get().QueueTask(wk::IDCANCEL, false);
    // A caption unlike the page's own shows that cancelling writes nothing, not even the same text
    // again.
    host.tab = "Other";
    page.RunCommand(ID_RENAME_TAB);
    EXPECT_EQ(host.tab, "Other");
}

} // namespace
} // namespace qc::ui
