// The canvas's conversion commands on a real objects container: subtitles into text with one
// undo step, the text-to-movement frame rules, movement paths of free shapes and polylines with
// the convert-to-movement dialog, and the sprite command on control points only.
#include "objects/text/TextRegistration.h"
#include "ui/canvas/EditorConversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/appbase/AppStarted.h"
#include "effects/movement/MovePointEffect.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/ParamTemplateSettings.h"
#include "model/project/Project.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/sprite/SpriteObject.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/SubtitleObject.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/Editor.h"

namespace qc::ui {
namespace {

using namespace wk;
using namespace qc::objtest;
using namespace qc::containertest;

// The main window answering the message boxes from a list (then Yes) and recording them.
struct AnsweringMain : editor::IEditorWindow, editor::IContextMainWindow {
    std::vector<int> answers;
    std::vector<std::string> shown;
    int commandBars = 0;
    // Logs the key and flags as "key/flags", then consumes the answer list from the front. A
    // prompt beyond the end of the list is still logged but gets 6, so a test that expects a
    // refusal must supply one 7 for every prompt.
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string&) override {
        shown.push_back(key + "/" + std::to_string(flags));
        if (answers.empty())
            return 6;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void UpdateCommandBars() override { ++commandBars; }
};

// Stands in for the timeline in the editor context. It leaves the output of CollectSelection
// untouched and reports 0 selected layers, so the only effect a test can see is the count of
// UpdateLevelTabs calls.
struct LevelTimeline : editor::IEditorWindow, editor::IEditorTimeline {
    int levelTabs = 0;
    void CollectSelection(std::vector<CBaseObject*>&, bool) override {}
    int GetSelectedLayers(std::vector<CLayerObject*>*) override { return 0; }
    void UpdateLevelTabs() override { ++levelTabs; }
};

// The convert-to-movement dialog: records what it was given and answers as told; on OK it
// names an effect the way the real dialog does.
struct RecordingMovementDialog : IConvertToMovementDialog {
    bool ok = false;
    CObjectsContainer* container = nullptr;
    // Not owned. Cancelling takes the point back out of the container, so after Run the tests only
    // compare this pointer with null and never read through it.
    CBaseObject* point = nullptr;
    std::vector<MovementPathRecord> paths;
    int counters[2] = {0, 0};
    void Prepare(CBaseObject* p, const std::vector<MovementPathRecord>& found, int move,
                 int movePoint) override {
        // Copies the path records, so they outlive the caller's vector. The points and shapes
        // inside them are still borrowed pointers.
        point = p, paths = found, counters[0] = move, counters[1] = movePoint;
    }
    bool marked = false;
    bool Run() override {
        auto* tracking = dynamic_cast<CTrackingPoint*>(point);
        // The highlight has to be sampled here, while the command waits in Run: after a cancel the
        // point is no longer in the container and its flag can't be checked.
        marked = tracking && tracking->m_bHighlighted;
        // Both counters move even when the answer is a cancel. That gives the cancel test
        // something to restore: counters handed over as 2 and 1 become 3 and 4 here and must read
        // 2 and 1 again afterwards.
        container->SetNameCounter("CMoveEffectEx", counters[0] + 1);
        container->SetNameCounter("CMovePointEffect", counters[1] + 3);
        return ok;
    }
};

// Stands in for everything the conversions reach outside the canvas and logs each request. With
// `real` off ConvertText only records the call and answers false; with it on the call goes through
// to the actual text conversion.
struct Services : IEditorConversionServices {
    RecordingMovementDialog* dialog = nullptr;
    std::vector<std::string> converted;
    std::vector<CBaseObject*> targets;
    // The caller owns and destroys the dialog it gets, so it receives a thin forwarder. The
    // recording object belongs to the fixture and keeps its data after the command has dropped the
    // dialog.
    std::unique_ptr<IConvertToMovementDialog> MakeConvertToMovementDialog() override {
        struct Forward : IConvertToMovementDialog {
            RecordingMovementDialog* d;
            void Prepare(CBaseObject* p, const std::vector<MovementPathRecord>& f, int a,
                         int b) override {
                d->Prepare(p, f, a, b);
            }
            bool Run() override { return d->Run(); }
        };
        auto f = std::make_unique<Forward>();
        f->d = dialog;
        return f;
    }
    std::vector<std::string> templatesAsked;
    std::map<std::string, std::string> templateFiles; // read through the project loader
    std::vector<std::pair<int, int>> fadeIn;          // the fade-in parts' start and duration
    bool LoadFadeTemplate(const std::string& name, int w, int h, FadeTemplateScene* out) override {
        // Logged before the lookup, so a name without a template file shows up in the list as
        // well.
        templatesAsked.push_back(name);
        const auto file = templateFiles.find(name);
        // An unknown name answers false without touching `out`. A known one goes through the real
        // loader, which can still refuse the file.
        return file != templateFiles.end() && LoadFadeTemplateScene(file->second, w, h, out);
    }
    // While a conversion runs: the canvas's redrawing and the texts' own undo steps.
    wk::HWND canvas = 0;
    std::vector<int> redrawOff, undoOff;
    bool real = false; // the text engine's own conversion
    std::vector<int> movementMaps;
    bool mapPane = false;
    // Follows `mapPane`, which is off by default, so the movement-map command starts out disabled
    // until a test turns it on.
    bool CanCreateMovementMap() const override { return mapPane; }
    bool CreateMovementMap(CBaseObject* video) override {
        movementMaps.push_back(video->GetObjectId());
        return true;
    }
    bool ConvertText(CBaseObject* text, CBaseObject* work, const TextMovementFrames& f, int mode,
                     CBaseObject* sprite, const Text2MovementSettingsRef& record,
                     const FadeParts& fades, bool preview) override {
        // Keeps the address of the object being converted, so a test can check that it differs
        // from the selected text. The pointer is for comparing only, as the working copy need not
        // outlive the conversion.
        targets.push_back(work);
        for (CBaseObject* o : fades.FadeIn)
            fadeIn.push_back({o->GetStartTime(), o->GetDuration()});
        // The entry reads like "12 mode 3 first 26", with " preview" appended for a preview.
        // FirstTime is already in frames at this point.
        converted.push_back(std::to_string(text->GetObjectId()) + " mode " + std::to_string(mode) +
                            " first " + std::to_string(f.FirstTime) + (preview ? " preview" : ""));
        // The redraw state exists only while the conversion is running, so it has to be read from
        // inside this call; the canvas has switched it back by the time ApplyTextToMovement
        // returns.
        if (const wk::WindowData* d = wk::FindWindowData(canvas))
            redrawOff.push_back(d->redrawOff);
        // Packs two counters into one number: the tens are the original text's, the units the
        // working copy's. 11 therefore means that each was suppressed exactly once. Both objects
        // must be CAdvTextObject, as the casts are unchecked.
        undoOff.push_back(static_cast<CAdvTextObject*>(text)->m_suppressUndo * 10 +
                          static_cast<CAdvTextObject*>(work)->m_suppressUndo);
        // The answer is false whenever `real` is off, yet the tests that run this way still expect
        // ApplyTextToMovement to return 1. The canvas's count is thus not a count of conversions
        // that answered true.
        return real && ConvertTextToMovementObjects(text, work, f, mode, sprite, *record, &fades);
    }
};

// A free shape drawn as a polyline (the class id is what the conversion reads).
class PolylineShape : public CFreeShapeObject {
public:
    // Changes only the class id; the children and geometry remain those of a free shape, so the
    // same point-building code serves both kinds.
    PolylineShape() { SetClassId(kClassPolyline); }
};
CFreeShapeObject* MakeShape(int classId) {
    // Hands the creating reference to the caller, who must attach it to an ObjectRef or release
    // it.
    return classId == kClassPolyline ? new PolylineShape() : new CFreeShapeObject();
}

// A container that refuses tracking points on demand.
class RefusingContainer : public CObjectsContainer {
public:
    using CObjectsContainer::CObjectsContainer;
    bool refuse = false;
    bool Add(CDiagramEntity* e, int position = -1) override {
        auto* o = dynamic_cast<CBaseObject*>(e);
        // Only tracking points are refused, and only while the switch is on; every other object
        // still reaches the real Add. This lets a test make a command fail halfway, after its
        // shape is already in the container.
        if (refuse && o && o->IsClassId(kClassTrackingPoint))
            return false;
        return CObjectsContainer::Add(e, position);
    }
};

// Whether the canvas enables the command for its own selection.
bool CommandEnabled(CEditor& editor, UINT id) {
    CmdUIState ui;
    ui.m_nID = id;
    // A false return would mean that the canvas does not handle the id at all, which differs from
    // a handled but disabled command. Without this check a mistyped id could pass as "disabled".
    EXPECT_TRUE(editor.UpdateCommand(&ui, true)) << id;
    return ui.enabled;
}

// Runs the canvas on a test container with a recording dialog and services that do not convert for
// real, so it checks what the commands ask for, what they record for undo and what they restore.
// SceneConversionFixture covers the objects that are really made.
struct ConversionFixture : ::testing::Test {
    Settings settings;
    // Declared before the container, which is built with its address; members are destroyed in
    // reverse, so the scene outlives the container.
    CTestScene scene;
    RefusingContainer c{&scene};
    Recorder rec;
    wk::test::Harness h;
    Wnd parent;
    CEditor editor;
    editor::CEditorContext ctx;
    AnsweringMain main;
    LevelTimeline timeline;
    Services services;
    RecordingMovementDialog dialog;

    void SetUp() override {
        RegisterTestObjectClasses();
        RegisterPointObjectClasses(CObjectFactory::Instance());
        // The frame numbers expected in the tests rest on this rate: one frame is 40 ms.
        scene.Project.FrameRate = 25;
        c.SetEventor(&rec);
        c.SetVirtualSize({1920, 1080});
        c.SetUndoLimit(-1);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        CreateCursorSet();
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, &parent, &c));
        editor.SetEditorContext(&ctx);
        ctx.MainWindow = &main;
        ctx.TimeLineManager = &timeline;
        // Only looked at for being set by the enabling rules.
        ctx.CurrentScene = reinterpret_cast<project::IProjectScene*>(&scene);
        // The recording dialog changes name counters in its Run, so it needs the container before
        // any command opens it.
        dialog.container = &c;
        services.dialog = &dialog;
        // Can be set only after the window has been created; ConvertText looks up the canvas's
        // redraw state through this handle.
        services.canvas = editor.m_hWnd;
        editor.SetConversionServices(&services);
        appbase::SetAppStarted(true);
    }
    void TearDown() override {
        // The flag lives outside the fixture, so it is reset here to keep it from carrying over
        // into the next test. The window goes next, and the cursor set it was created with last.
        appbase::SetAppStarted(false);
        editor.DestroyWindow();
        DestroyCursorSet();
    }
    template <class T> T* Add(T* o) {
        // Takes over the creating reference and drops it on return. From then on the container's
        // own hold keeps the object alive, so the returned pointer is good only as long as the
        // object stays in the container.
        const ObjectRef hold = ObjectRef::Attach(o);
        EXPECT_TRUE(c.Add(o));
        return o;
    }
    void Select(std::initializer_list<CBaseObject*> list) {
        // Selecting with 1 adds to what is already selected, so the old selection has to be
        // cleared to end up with exactly the given objects.
        c.UnselectAll();
        for (CBaseObject* o : list)
            c.Select(o, 1);
    }
    bool Enabled(UINT id) { return CommandEnabled(editor, id); }
    int CountClass(int classId) const {
        // Counts the entries of the container itself and does not walk into children, so the
        // control points of a shape are not visited.
        int n = 0;
        for (int i = 0; i < c.GetSize(); ++i)
            if (auto* o = dynamic_cast<CBaseObject*>(c.GetAt(i)); o && o->IsClassId(classId))
                ++n;
        return n;
    }
    // A shape of the class whose control points sit at the corners, each list one path.
    CFreeShapeObject* Shape(int classId, const std::vector<std::vector<CPointD>>& paths,
                            bool closed = true, int mode = 0) {
        CFreeShapeObject* shape = MakeShape(classId);
        shape->SetStartAndDuration(0, 100);
        shape->SetRect(0, 0, 200, 200);
        for (const auto& path : paths)
            for (std::size_t i = 0; i < path.size(); ++i) {
                auto* p = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
                p->SetStartAndDuration(0, 100);
                // A rectangle without width or height puts its top-left corner exactly on the
                // path's corner, and the path lengths are measured between those top-left corners.
                p->SetRect(path[i].x, path[i].y, path[i].x, path[i].y);
                // The two start flags on the first point of each list are what separates one path
                // from the next; all points are children of the same shape, in one flat sequence.
                p->m_TrackStartPoint = i == 0;
                p->m_NewShapeStartPoint = i == 0;
                p->m_Mode = mode;
                // Closedness is carried by the first point of a path alone; the later points are
                // set to false even in a closed path.
                p->SetClosedPolygon(closed && i == 0);
                shape->AddChild(p);
                // The shape holds its child after AddChild, so the creating reference is given
                // back here. The shape itself is returned with its creating reference, which Add
                // then takes over.
                p->Release();
            }
        return shape;
    }
};

// Checks the rounding with hand-computed values at 25 fps. 1001 ms gives 1001 · 25 = 25025, and
// 25025 / 1000 rounds up to 26; 39 ms gives 975 and still costs a whole frame. Without keepSign,
// -30 becomes 1; with it, 750 / 1000 rounds up to 1 and the sign makes it -1. The two extreme
// inputs must clamp to the int limits instead of wrapping.
TEST(TextMovementFrames, MillisecondsBecomeFramesRoundedUp) {
    struct Case {
        std::int64_t ms;
        bool keepSign;
        int frames;
    } cases[] = {
        {-30, true, -1},
        {1000, false, 25},
        {1001, false, 26},
        {0, false, 0},
        {-30, false, 1},
        {40, false, 1},
        {39, false, 1},
        {-1000, true, -25},
        {std::numeric_limits<std::int64_t>::max(), false, std::numeric_limits<int>::max()},
        {std::numeric_limits<std::int64_t>::min(), true, std::numeric_limits<int>::min()},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MillisecondsToFrames(k.ms, 25, k.keepSign), k.frames) << k.ms;
    // A rate of zero yields 0 frames, whatever the time.
    EXPECT_EQ(MillisecondsToFrames(1000, 0), 0) << "no rate";
}

// Each time comes from the record when its own-time switch is set and from the dialog's default
// otherwise. In mode 2 one own time silences the other: with both set the first stays (25, 0),
// with only the second set that one stays (0, 13). With neither set the rule does not apply and
// both defaults pass through.
TEST(TextMovementFrames, OwnTimesAndTheTrackingPointRule) {
    struct Case {
        int mode, ownFirst, ownSecond;
        int first, second;
    } cases[] = {
        {0, 0, 0, 50, 75}, // the dialog's defaults (2000 and 3000 ms)
        {0, 1, 1, 25, 13}, // the record's own (1000 and 500 ms)
        {2, 1, 1, 25, 0},  // tracking points: the first time wins
        {2, 0, 1, 0, 13},  // ... else the second one alone
        {2, 0, 0, 50, 75}, // neither own: both defaults stay
    };
    for (const Case& k : cases) {
        CText2MovementSettings s;
        s.Mode = std::uint8_t(k.mode);
        s.OwnFirstTime = k.ownFirst;
        s.OwnSecondTime = k.ownSecond;
        // At 25 fps, 1000 ms is 25 frames, and 500 ms is 12500 / 1000 = 12.5, rounded up to 13.
        s.FirstTime = 1000;
        s.SecondTime = 500;
        s.StartOffset1 = -30;
        const TextMovementFrames f = ResolveTextMovementFrames(s, 2000, 3000, 25);
        EXPECT_EQ(f.FirstTime, k.first) << k.mode << k.ownFirst << k.ownSecond;
        EXPECT_EQ(f.SecondTime, k.second) << k.mode << k.ownFirst << k.ownSecond;
        // The offset keeps its sign and does not depend on the mode or the own-time switches: -30
        // ms is -1 frame in every case.
        EXPECT_EQ(f.StartOffset1, -1);
    }
}

// Follows the prompts over three subtitles. No skips the first object, and Yes on the second also
// covers the third without asking again, hence two prompts and two texts. All texts made by one
// command share one undo step, and a run in which every object was declined must not leave an
// empty step behind.
TEST_F(ConversionFixture, SubtitlesAnsweredNoThenYesConvertTheLastTwoInOneUndoStep) {
    const char* items = "1\r\n00:00:00,000 --> 00:00:01,000\r\n1 < 2 & \"3\"\r\n\r\n";
    CSubtitleObject* s[3];
    for (auto*& o : s) {
        o = Add(new CSubtitleObject());
        o->SetStartAndDurationQuiet(0, 100);
        o->SetRect(0, 0, 300, 80);
        o->m_text = items;
        // The items are parsed from m_text, so the text has to be assigned first. Each object
        // holds a single subtitle entry and can therefore yield one text.
        o->ParseSubtitleItems();
    }
    Select({s[0], s[1], s[2]});
    const int undo = c.GetUndoCount();
    // 7 is No and 6 is Yes, the standard message box results. A third prompt would show up as an
    // extra entry in `shown`.
    main.answers = {7, 6};
    editor.RunCommand(35697);
    EXPECT_EQ(main.shown, (std::vector<std::string>{"Messages.ConvertSubtitle2Text/1286",
                                                    "Messages.ConvertSubtitle2Text/1286"}));
    EXPECT_EQ(CountClass(kClassRichText), 2) << "one text for the item of each accepted object";
    ASSERT_EQ(c.GetUndoCount(), undo + 1);
    EXPECT_EQ(c.GetUndoStack().back()->m_Text, "Convert subtitles to text");
    EXPECT_EQ(main.commandBars, 1);
    // The markup characters are the text's own.
    for (int i = 0; i < c.GetSize(); ++i)
        if (auto* t = dynamic_cast<CAdvTextObject*>(c.GetAt(i))) {
            // The compared part is 11 characters long. If <, & or the quotes were taken as markup
            // or escaped on the way into the text, the prefix would differ.
            EXPECT_EQ(t->GetSourceText().substr(0, 11), u"1 < 2 & \"3\"");
        }
    c.Undo();
    EXPECT_EQ(CountClass(kClassRichText), 0);
    EXPECT_EQ(CountClass(kClassSubtitle), 3);

    // Declining every object records nothing (undo brought back copies of the subtitles).
    main.shown.clear();
    // Three refusals are needed, since an exhausted list answers Yes. Unlike Yes, No applies to
    // one object only, so all three prompts appear.
    main.answers = {7, 7, 7};
    c.UnselectAll();
    for (int i = 0; i < c.GetSize(); ++i)
        if (auto* o = dynamic_cast<CBaseObject*>(c.GetAt(i)); o && o->IsClassId(kClassSubtitle))
            c.Select(o, 1);
    const int before = c.GetUndoCount();
    editor.RunCommand(35697);
    EXPECT_EQ(main.shown.size(), 3u);
    EXPECT_EQ(c.GetUndoCount(), before);
    EXPECT_EQ(CountClass(kClassRichText), 0);
}

// Runs one text through three stages that build on each other: text blocks without a split mode
// are turned down before the services are called, the same settings with a split convert a copy
// and store the record, and a preview converts without leaving a trace. The undo count is compared
// with the same starting value throughout.
TEST_F(ConversionFixture, TextBlocksWithTheSwitchOffConvertNothing) {
    auto* text = Add(new CAdvTextObject());
    text->SetStartAndDuration(0, 50);
    text->SetRect(0, 0, 200, 50);
    text->InsertPlainText(u"Moving", false);
    CText2MovementSettings s;
    s.Mode = 3;
    const int undo = c.GetUndoCount();
    EXPECT_EQ(editor.ApplyTextToMovement(nullptr, {text}, s, nullptr), 0);
    EXPECT_EQ(c.GetUndoCount(), undo);
    EXPECT_TRUE(services.converted.empty());
    // With the switch on the copy of the text is converted and the record kept for the mode.
    s.TextBlocks = 1;
    s.FadeInDuration = 1000;
    s.FadeInTemplate = "<fade & \"in\">"; // no such template: the fade-in is left out
    s.OwnFirstTime = 1;
    // 1001 ms shows which unit is used where: the conversion receives 26 frames (25025 / 1000
    // rounded up), while the record stored on the text keeps 1001 ms.
    s.FirstTime = 1001;
    EXPECT_EQ(editor.ApplyTextToMovement(nullptr, {text}, s, nullptr), 1);
    EXPECT_EQ(c.GetUndoCount(), undo + 1);
    ASSERT_EQ(services.converted.size(), 1u);
    EXPECT_NE(services.targets[0], text) << "a clone is converted, not the object";
    EXPECT_NE(services.converted[0].find("mode 3 first 26"), std::string::npos);
    ASSERT_TRUE(text->ConvertSettings(3));
    EXPECT_EQ(text->ConvertSettings(3)->FadeinSplit, 1001);
    // The requested 1000 ms is stored as 0 because the template could not be loaded: the record
    // describes the fade that was applied, not the one asked for.
    EXPECT_EQ(text->ConvertSettings(3)->FadeinEffectDur, 0);
    // One request in total, so the refused call with the switch off never got as far as loading a
    // template.
    EXPECT_EQ(services.templatesAsked, (std::vector<std::string>{s.FadeInTemplate}));
    // A preview records no undo step, keeps no record and adds no sprite to the scene.
    const int size = c.GetSize();
    s.AddSprite = 1;
    // Passing the text as the first argument makes this a preview; the real conversions above pass
    // null there.
    EXPECT_EQ(editor.ApplyTextToMovement(text, {text}, s, nullptr), 1);
    EXPECT_EQ(c.GetUndoCount(), undo + 1);
    EXPECT_EQ(c.GetSize(), size);
    EXPECT_NE(services.converted.back().find("preview"), std::string::npos);
    EXPECT_NE(services.targets.back(), text) << "the preview works on a copy too";
}

// A template object spanning [start, start + duration).
ObjectRef Timed(int start, int duration, std::initializer_list<ObjectRef> children = {}) {
    // Attach takes over the creating reference, so the returned ObjectRef is the owner. Tests keep
    // their own references to the children as well, to read the new times after the call.
    ObjectRef o = ObjectRef::Attach(MakeDrawable(-1, start, duration));
    for (const ObjectRef& c : children)
        o->AddChild(c.Get());
    return o;
}

// Pins how the source length of a fade is chosen, since every start and duration is scaled by
// frames / length. The length and the offset that is subtracted depend on the direction, on the
// template's mode and on whether there is one top-level object or several. The scene has to stay
// alive while the returned raw pointers are used.
TEST(FadeTemplates, ChildrenAreStretchedToTheFade) {
    RegisterTestObjectClasses();
    // Fade-in, one top-level object of 100 frames whose children span 10..60, to 25 frames.
    {
        ObjectRef grandchild = Timed(4, 10);
        ObjectRef a = Timed(10, 50, {grandchild}), b = Timed(20, 20);
        // The children span 10..60, so the length is 50 and the factor 25 / 50 = 0.5. The first
        // start, 10, is subtracted at this level: b goes from 20 to (20 - 10) · 0.5 = 5. The
        // grandchild's start is relative to its parent, so it is only scaled: 4 becomes 2 and its
        // duration 10 becomes 5.
        FadeTemplateScene scene{{Timed(0, 100, {a, b})}, 0};
        const auto taken = RetimeFadeTemplate(scene, 25, true);
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(a->GetStartTime(), 0);
        EXPECT_EQ(a->GetDuration(), 25);
        EXPECT_EQ(b->GetStartTime(), 5);
        EXPECT_EQ(b->GetDuration(), 10);
        EXPECT_EQ(grandchild->GetStartTime(), 2) << "children of children keep offset 0";
        EXPECT_EQ(grandchild->GetDuration(), 5);
    }
    // Fade-in over two top-level objects: the later one's children, scaled by their latest end.
    {
        ObjectRef early = Timed(0, 10), late = Timed(10, 30);
        // The second object starts later (5 against 0), so a fade-in takes its child. The latest
        // end is 10 + 30 = 40, the factor is 20 / 40 = 0.5, and no start is subtracted: 10 becomes
        // 5 and 30 becomes 15.
        FadeTemplateScene scene{{Timed(0, 50, {early}), Timed(5, 50, {late})}, 2};
        const auto taken = RetimeFadeTemplate(scene, 20, true);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0], late.Get());
        EXPECT_EQ(late->GetStartTime(), 5);
        EXPECT_EQ(late->GetDuration(), 15);
        EXPECT_EQ(early->GetDuration(), 10) << "the other object is left alone";
    }
    // Fade-out whose children span no time: left out, nothing divided by zero.
    {
        ObjectRef a = Timed(10, 0);
        FadeTemplateScene scene{{Timed(0, 100, {a})}, 0};
        EXPECT_TRUE(RetimeFadeTemplate(scene, 25, false).empty());
        // An object that is left out must also stay unmodified, so its start still reads 10.
        EXPECT_EQ(a->GetStartTime(), 10);
    }
    // Fade-out, mode 2: the length is the object's duration less the children's first start.
    {
        ObjectRef a = Timed(20, 40);
        // The length is 100 - 20 = 80, not the child's own 40, so the factor is 40 / 80 = 0.5: the
        // start 20 moves to 0 and the duration 40 becomes 20.
        FadeTemplateScene scene{{Timed(0, 100, {a})}, 2};
        ASSERT_EQ(RetimeFadeTemplate(scene, 40, false).size(), 1u);
        EXPECT_EQ(a->GetStartTime(), 0);
        EXPECT_EQ(a->GetDuration(), 20);
    }
    FadeTemplateScene empty;
    EXPECT_TRUE(RetimeFadeTemplate(empty, 25, true).empty());
}

// Pins which segments get a length. In a closed path followed by another, the way back to the
// first corner counts (50 for the 30-40 triangle); the last path of a shape carries no such entry,
// and an open polyline ends with a 0 instead. A path of one point produces no record at all.
TEST(MovementPaths, LengthsOfStraightCurvedAndOpenPaths) {
    RegisterTestObjectClasses();
    const std::vector<CPointD> triangle{{0, 0}, {30, 0}, {30, 40}};
    const std::vector<CPointD> square{{100, 100}, {110, 100}, {110, 110}};
    struct Case {
        const char* what;
        int classId;
        std::vector<std::vector<CPointD>> paths;
        bool closed;
        std::vector<std::vector<double>> lengths;
        std::vector<int> openPolyline;
    } cases[] = {
        {"closed path then another",
         kClassFreeShape,
         {triangle, square},
         true,
         {{30, 40, 50}, {10, 10}},
         {0, 0}},
        {"closed path last", kClassFreeShape, {triangle}, true, {{30, 40}}, {0}},
        {"open polyline", kClassPolyline, {triangle}, false, {{30, 40, 0}}, {1}},
        {"too short", kClassFreeShape, {{{0, 0}}}, true, {}, {}},
    };
    for (const Case& k : cases) {
        CFreeShapeObject* shape = MakeShape(k.classId);
        const ObjectRef hold = ObjectRef::Attach(shape);
        for (const auto& path : k.paths)
            for (std::size_t i = 0; i < path.size(); ++i) {
                auto* p = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
                p->SetRect(path[i].x, path[i].y, path[i].x, path[i].y);
                p->m_TrackStartPoint = i == 0;
                p->m_NewShapeStartPoint = i == 0;
                p->SetClosedPolygon(k.closed && i == 0);
                shape->AddChild(p);
                p->Release();
            }
        // Called directly on a shape that was just built and never drawn, so the lengths depend on
        // the call computing the curves itself.
        const auto found = CollectMovementPaths(shape, 2.0);
        ASSERT_EQ(found.size(), k.lengths.size()) << k.what;
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Lengths are in canvas units at zoom 1: the points' top-left corners over the zoom.
            std::vector<double> expected;
            // At zoom 2 the lengths 30, 40 and 50 become 15, 20 and 25. Halves of small integers
            // are exact in a double, which is why the vectors can be compared for equality.
            for (double v : k.lengths[i])
                expected.push_back(v / 2);
            EXPECT_EQ(found[i].Lengths, expected) << k.what << " path " << i;
            EXPECT_EQ(found[i].OpenPolyline, k.openPolyline[i]) << k.what;
            EXPECT_EQ(found[i].Shape, shape);
        }
    }
}

// Takes the convert-to-movement command through its three endings. The command adds a tracking
// point before it opens the dialog, so both a cancel and a refused Add have to roll back
// completely: no point, no extra undo step and no used-up names.
TEST_F(ConversionFixture, MovementPathDialogCancelledOrRefused) {
    CFreeShapeObject* shape = Add(Shape(kClassFreeShape, {{{0, 0}, {30, 0}, {30, 40}}}));
    // Starting values other than the default, so that a restored counter can be told from one that
    // was reset. CMovePointEffect is left unset on purpose to show what the dialog gets for a
    // missing counter.
    c.SetNameCounter("CTrackingPoint", 4);
    c.SetNameCounter("CMoveEffectEx", 2);
    Select({shape});
    const int undo = c.GetUndoCount();
    editor.RunCommand(24607);
    ASSERT_TRUE(dialog.point);
    EXPECT_EQ(dialog.paths.size(), 1u);
    EXPECT_EQ(dialog.counters[0], 2);
    EXPECT_EQ(dialog.counters[1], 1) << "an absent counter reads 1";
    EXPECT_EQ(timeline.levelTabs, 1);
    EXPECT_TRUE(dialog.marked) << "the point's marker is drawn while the dialog runs";
    // Cancelled: the point is gone through undo and no names were used.
    EXPECT_EQ(CountClass(kClassTrackingPoint), 0);
    EXPECT_EQ(c.GetNameCounter("CTrackingPoint"), 4);
    // The dialog had raised this to 3 and CMovePointEffect to 4 before it answered, so the two
    // checks prove a real restore and not just an untouched value.
    EXPECT_EQ(c.GetNameCounter("CMoveEffectEx"), 2);
    EXPECT_EQ(c.GetNameCounter("CMovePointEffect"), 1);
    EXPECT_EQ(c.GetUndoCount(), undo);

    // OK keeps the point, locked.
    dialog.ok = true;
    Select({shape});
    editor.RunCommand(24607);
    EXPECT_EQ(CountClass(kClassTrackingPoint), 1);
    EXPECT_EQ(c.GetUndoCount(), undo + 1);

    // A container that refuses the point: undone and reported.
    c.refuse = true;
    // Cleared so that a null afterwards proves that Prepare was not called again; the earlier runs
    // had left a pointer here.
    dialog.point = nullptr;
    main.shown.clear();
    Select({shape});
    editor.RunCommand(24607);
    EXPECT_EQ(dialog.point, nullptr) << "no dialog";
    EXPECT_EQ(main.shown, (std::vector<std::string>{"24052/513"}));
    // Still the one step of the accepted run: the failed attempt is undone and leaves no step of
    // its own.
    EXPECT_EQ(c.GetUndoCount(), undo + 1);
}

// Commands are run directly as well as queried, because RunCommand does not depend on a menu
// having disabled the item first. Each has to check the selection itself and leave the undo count
// alone.
TEST_F(ConversionFixture, CommandsOnSelectionsTheyDoNotTakeDoNothing) {
    CFreeShapeObject* shape = Add(Shape(kClassFreeShape, {{{0, 0}, {30, 0}, {30, 40}}}));
    // A control point is reached through its shape's children, as it is not an entry of the
    // container. Together with the tracking point it forms a selection made up of points only.
    auto* point = dynamic_cast<CBaseObject*>(shape->GetChildren().GetObjects().front());
    auto* tracking = Add(CreateObjectByClassID(kClassTrackingPoint));
    tracking->SetStartAndDuration(0, 100);
    const int undo = c.GetUndoCount();
    // Without a scene in the editor context there is no sprite conversion.
    Select({shape});
    EXPECT_FALSE(Enabled(24606));
    editor.RunCommand(24606);
    EXPECT_EQ(c.GetUndoCount(), undo);
    Select({point, tracking});
    EXPECT_FALSE(Enabled(24612));
    // Nothing selected: no command changes anything.
    c.UnselectAll();
    for (UINT id : {ID_SUBTITLES2TEXT, ID_TEXT_2SHAPE, ID_CONVERT_TO_MOVEMENT_PATH,
                    ID_CONVERTTOSPRITE, ID_CREATE_MOVEMENT_MAP, ID_IMPORT_GOPRO_TELEMETRY})
        editor.RunCommand(id);
    // One check after the loop covers all six commands, since any of them recording a step would
    // raise the count.
    EXPECT_EQ(c.GetUndoCount(), undo);
    EXPECT_TRUE(main.shown.empty());
    EXPECT_EQ(dialog.point, nullptr);
}

// A video as the movement-map command reads it (its class id).
class VideoLike : public CTestDrawable {
public:
    VideoLike() { SetClassId(kClassVideo); }
};

// The command needs two things at once: services that can create a map and exactly one selected
// video. Running it while it is disabled must not reach CreateMovementMap, so the command repeats
// the check that greys it out.
TEST_F(ConversionFixture, MovementMapGoesToTheResourcesPaneOnlyWhenThereIsOne) {
    auto* video = Add(new VideoLike());
    video->SetStartAndDuration(0, 100);
    Select({video});
    EXPECT_FALSE(Enabled(35660));
    editor.RunCommand(35660);
    EXPECT_TRUE(services.movementMaps.empty());
    services.mapPane = true;
    EXPECT_TRUE(Enabled(35660));
    editor.RunCommand(35660);
    EXPECT_EQ(services.movementMaps, (std::vector<int>{video->GetObjectId()}));
    // Only a single video is taken.
    auto* other = Add(new VideoLike());
    Select({video, other});
    // The services still offer the map here, so the second video alone is what disables the
    // command.
    EXPECT_FALSE(Enabled(35660));
}

// The text-to-movement dialog: records what it was given, answers as told.
struct RecordingTextDialog : IText2MovementDialog {
    // Accepts by default, so a test that wants a cancel has to clear it. The default times and the
    // download flag are not overridden and keep the interface's 0 and false.
    bool ok = true;
    CText2MovementSettings answer;
    std::vector<std::string> prepared;
    std::optional<CText2MovementSettings> preset;
    void Prepare(const std::vector<CBaseObject*>& objects, int mode, int frames, std::int64_t ms,
                 const CText2MovementSettings* settings) override {
        prepared.push_back(std::to_string(objects.size()) + " mode " + std::to_string(mode) + " " +
                           std::to_string(frames) + "f " + std::to_string(ms) + "ms");
        // Copies the record, because the pointer is only lent for the call. An empty optional
        // stands for null, which tells the dialog to keep its own settings.
        preset = settings ? std::optional(*settings) : std::nullopt;
    }
    bool Run() override { return ok; }
    CText2MovementSettings GetSettings() const override { return answer; }
};

// A real scene of a project with the real text, shape, polyline, point and sprite classes.
struct SceneConversionFixture : ::testing::Test {
    Settings settings;
    project::ProjectRef project;
    project::SceneHandle scene;
    CObjectsContainer* c = nullptr;
    wk::test::Harness h;
    Wnd parent;
    CEditor editor;
    editor::CEditorContext ctx;
    AnsweringMain main;
    LevelTimeline timeline;
    RecordingTextDialog textDialog;

    struct TextServices : Services {
        RecordingTextDialog* d = nullptr;
        // Adds the text dialog to the inherited services in the same way: the canvas owns a
        // forwarder, and the recording dialog stays with the fixture.
        std::unique_ptr<IText2MovementDialog> MakeText2MovementDialog() override {
            struct Forward : IText2MovementDialog {
                RecordingTextDialog* d;
                void Prepare(const std::vector<CBaseObject*>& o, int m, int f, std::int64_t ms,
                             const CText2MovementSettings* s) override {
                    d->Prepare(o, m, f, ms, s);
                }
                bool Run() override { return d->Run(); }
                CText2MovementSettings GetSettings() const override { return d->GetSettings(); }
            };
            auto f = std::make_unique<Forward>();
            f->d = d;
            return f;
        }
    } textServices;

    void SetUp() override {
        RegisterTestObjectClasses();
        CObjectFactory& factory = CObjectFactory::Instance();
        RegisterPointObjectClasses(factory);
        RegisterShapeObjectClasses(factory);
        RegisterPolylineObjectClass(factory);
        RegisterTextObjectClasses(factory);
        RegisterSpriteObjectClasses(factory);
        effects::RegisterMovementEffectClasses(factory);
        project = project::CProject::CreateNew(nullptr, false);
        // The texts last 100 frames, which at this rate is the 4000 ms that the dialog is expected
        // to be given.
        project->SetFrameRate(25);
        scene = project::CScene::CreateEmpty(project.Get(), 0);
        c = scene->GetContainer();
        c->SetUndoLimit(100);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        CreateCursorSet();
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, &parent, c));
        ctx.MainWindow = &main;
        ctx.TimeLineManager = &timeline;
        ctx.SetProjectAndScene(project.Get(), scene.Get());
        ctx.CurrentScene = scene.Get();
        editor.SetEditorContext(&ctx);
        textServices.canvas = editor.m_hWnd;
        textServices.real = true;
        textServices.d = &textDialog;
        editor.SetConversionServices(&textServices);
        appbase::SetAppStarted(true);
    }
    void TearDown() override {
        appbase::SetAppStarted(false);
        editor.DestroyWindow();
        ctx.Detach();
        DestroyCursorSet();
    }
    CAdvTextObject* Text(std::u16string_view content) {
        auto* text = static_cast<CAdvTextObject*>(CreateObjectByClassID(kClassRichText));
        text->SetRect(0, 0, 400, 80);
        // Starting at 10 instead of 0 makes it visible whether made parts use the scene's frames
        // or count from the text's start.
        text->SetStartAndDuration(10, 100);
        EXPECT_TRUE(c->Add(text));
        text->Release();
        // The content is laid out only once the text is in the container. The raw pointer stays
        // usable after Release because the container holds the text.
        richtext::test::SetUpText(*text, content, richtext::test::Mono40(),
                                  richtext::typeParagraph{}, 400, 80);
        return text;
    }
    // Lists by the container's own index. Parts gathered under a sprite are found this way too,
    // which the sprite test relies on.
    std::vector<CBaseObject*> OfClass(int classId) const {
        std::vector<CBaseObject*> out;
        for (int i = 0; i < c->GetSize(); ++i)
            if (CBaseObject* o = c->GetObjectAt(i); o && o->IsClassId(classId))
                out.push_back(o);
        return out;
    }
    bool Enabled(UINT id) { return CommandEnabled(editor, id); }
};

// Converts the same text once per case and undoes it again, so each case starts from the same
// scene. Besides counting the made objects it checks the state the canvas must hold during a
// conversion and give back afterwards: redrawing off once and then on, undo suppressed on both
// texts and then released.
TEST_F(SceneConversionFixture, TextBecomesMovingObjectsOfEachKindInOneUndoStep) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        int mode, split, classId, made;
    };
    // `made` counts new objects only. For "lo l" split into characters the space yields no shape,
    // which leaves 3; as curve lines each contour counts, so 1 + 2 + 1 = 4.
    const Case cases[] = {
        {0, 1, kClassFreeShape, 3},                                // "l", "o", "l"
        {0, 0, kClassFreeShape, 1},                                // not split: one shape
        {1, 1, kClassPolyline, 4},                                 // "o" has two contours
        {2, 1, kClassTrackingPoint, 4}, {3, 2, kClassRichText, 2}, // two words
    };
    CAdvTextObject* text = Text(u"lo l");
    const int id = text->GetObjectId();
    for (const Case& k : cases) {
        // Looked up by id in every round, because undo may put a copy in the text's place and
        // leave the old pointer invalid.
        text = static_cast<CAdvTextObject*>(c->FindObjectByID(id));
        ASSERT_TRUE(text) << k.mode;
        // Counted beforehand because mode 3 makes objects of the source text's own class: one text
        // is there already and two more are expected.
        const int before = int(OfClass(k.classId).size());
        const int undo = c->GetUndoCount();
        CText2MovementSettings s;
        s.Mode = std::uint8_t(k.mode);
        s.TextBlocks = k.split;
        textServices.redrawOff.clear();
        textServices.undoOff.clear();
        EXPECT_EQ(editor.ApplyTextToMovement(nullptr, {text}, s, nullptr), 1);
        EXPECT_EQ(int(OfClass(k.classId).size()) - before, k.made) << k.mode << "/" << k.split;
        EXPECT_EQ(c->GetUndoCount(), undo + 1) << k.mode;
        // While it ran: the canvas did not redraw and neither text recorded undo steps.
        EXPECT_EQ(textServices.redrawOff, (std::vector<int>{1})) << k.mode;
        EXPECT_EQ(textServices.undoOff, (std::vector<int>{11})) << k.mode;
        EXPECT_EQ(wk::FindWindowData(editor.m_hWnd)->redrawOff, 0);
        EXPECT_EQ(text->m_suppressUndo, 0);
        EXPECT_TRUE(text->IsVisible());
        ASSERT_TRUE(text->ConvertSettings(k.mode)) << "the text keeps the record for the mode";
        EXPECT_EQ(text->ConvertSettings(k.mode)->SplitMode, k.split);
        // One undo takes every made object away.
        editor.Undo();
        EXPECT_EQ(int(OfClass(k.classId).size()), before) << k.mode;
    }
}

TEST_F(SceneConversionFixture, AppearancesAreSpreadInFramesOfTheProject) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        int forward, overlapMs;
        std::map<std::string, int> starts;
    };
    // 1000 ms at 25 fps spread over three parts of a text starting at frame 10; an overlap of
    // 200 ms starts every part 5 frames earlier.
    const Case cases[] = {
        {1, 0, {{"l 1", 10}, {"o 1", 18}, {"l 2", 27}}},
        {0, 0, {{"l 1", 27}, {"o 1", 18}, {"l 2", 10}}},
        {1, 200, {{"l 1", 5}, {"o 1", 13}, {"l 2", 22}}},
    };
    // Only the id is kept, for the same reason as above: each case ends with an undo.
    const int id = Text(u"lo l")->GetObjectId();
    for (const Case& k : cases) {
        auto* text = static_cast<CAdvTextObject*>(c->FindObjectByID(id));
        CText2MovementSettings s;
        s.TextBlocks = 1;
        // Without this switch FirstTime would be ignored in favour of the default time.
        s.OwnFirstTime = 1;
        s.FirstTime = 1000;
        // 1 lets the parts appear in reading order, 0 in reverse. The 25 frames are split into
        // thirds of 8.33, so the starts are 10, 18.33 and 26.67, expected as 10, 18 and 27.
        s.Value1 = k.forward;
        s.StartOffset1 = k.overlapMs;
        ASSERT_EQ(editor.ApplyTextToMovement(nullptr, {text}, s, nullptr), 1);
        std::map<std::string, int> starts;
        for (CBaseObject* o : OfClass(kClassFreeShape))
            starts[o->GetTitle()] = o->GetStartTime();
        EXPECT_EQ(starts, k.starts) << k.forward << " " << k.overlapMs;
        // Takes the shapes away again; otherwise the next case would collect them along with its
        // own.
        editor.Undo();
    }
}

// The two switches act on different objects, yet both must fall under the same undo step: hiding
// works on the text's layer, gathering creates a sprite that becomes the parent of every part. One
// undo has to remove the sprite and parts and show the layer again.
TEST_F(SceneConversionFixture, HiddenTextAndPartsGatheredInASprite) {
    QC_REQUIRE_LIBERATION();
    CAdvTextObject* text = Text(u"lo");
    const int undo = c->GetUndoCount();
    CText2MovementSettings s;
    s.TextBlocks = 1;
    s.Switch1 = 1;   // hide the text
    s.AddSprite = 1; // gather the parts
    ASSERT_EQ(editor.ApplyTextToMovement(nullptr, {text}, s, nullptr), 1);
    EXPECT_EQ(c->GetUndoCount(), undo + 1);
    // The text's layer is hidden, and the text with it.
    LayerRef layer = text->GetLayerObject();
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_FALSE(text->IsVisible());
    const auto sprites = OfClass(kClassSprite);
    ASSERT_EQ(sprites.size(), 1u);
    // The sprite takes over the text's time range, 10 for 100 frames, and not the range of its
    // parts.
    EXPECT_EQ(sprites[0]->GetStartTime(), 10);
    EXPECT_EQ(sprites[0]->GetDuration(), 100);
    const auto shapes = OfClass(kClassFreeShape);
    ASSERT_EQ(shapes.size(), 2u);
    for (CBaseObject* shape : shapes)
        EXPECT_EQ(shape->GetParentObject(), sprites[0]);
    editor.Undo();
    EXPECT_TRUE(OfClass(kClassSprite).empty());
    EXPECT_TRUE(OfClass(kClassFreeShape).empty());
    ASSERT_EQ(OfClass(kClassRichText).size(), 1u);
    // Asked of the text found again after the undo, not of the pointers taken before it.
    EXPECT_TRUE(OfClass(kClassRichText)[0]->GetLayerObject()->IsVisible());
}

// Follows the record through the dialog. A cancel changes nothing, an accept stores the answer
// with the text and with the canvas, and the next dialog for the same text and mode is preset from
// it. Records are kept per mode, so a command for another mode gets no preset.
TEST_F(SceneConversionFixture, CommandAsksTheDialogWithTheTextsOwnRecord) {
    QC_REQUIRE_LIBERATION();
    CAdvTextObject* text = Text(u"lo");
    c->Select(text, 1);
    const int undo = c->GetUndoCount();
    // Cancelled: nothing changes.
    textDialog.ok = false;
    editor.RunCommand(35704);
    // One object, mode 0, and the text's 100 frames, which at 25 fps are 4000 ms.
    EXPECT_EQ(textDialog.prepared, (std::vector<std::string>{"1 mode 0 100f 4000ms"}));
    EXPECT_FALSE(textDialog.preset) << "no record yet: the dialog keeps its own";
    EXPECT_EQ(c->GetUndoCount(), undo);
    EXPECT_TRUE(OfClass(kClassFreeShape).empty());
    // Accepted with words: one undo step; the record goes with the text and the canvas.
    textDialog.ok = true;
    textDialog.answer.TextBlocks = 2;
    textDialog.answer.SecondTime = 480;
    editor.RunCommand(35704);
    // Split mode 2 goes by words, and "lo" is a single word, so one shape is made where a split by
    // characters would give two.
    EXPECT_EQ(OfClass(kClassFreeShape).size(), 1u);
    EXPECT_EQ(c->GetUndoCount(), undo + 1);
    ASSERT_TRUE(editor.GetTextMovementDefault(0));
    // The next dialog for this text starts from its own record, another mode from none.
    text = static_cast<CAdvTextObject*>(OfClass(kClassRichText)[0]);
    c->UnselectAll();
    c->Select(text, 1);
    textDialog.ok = false;
    editor.RunCommand(35704);
    ASSERT_TRUE(textDialog.preset);
    EXPECT_EQ(textDialog.preset->TextBlocks, 2);
    EXPECT_EQ(textDialog.preset->SecondTime, 480);
    editor.RunCommand(35706);
    // The canvas now has a default for mode 0, but that is not offered to a text that has no
    // record in the requested mode.
    EXPECT_FALSE(textDialog.preset);
}

// A template project: one scene of the template type holding one object that lasts 100 frames
// with two children at 10..60 and 20..30, saved to the file.
std::string SaveFadeTemplate(const std::string& file, int templateType) {
    project::ProjectRef t = project::CProject::CreateNew(nullptr, false);
    t->SetFrameRate(25);
    // The scene belongs to the project, so the raw pointer is good only while `t` lives, that is
    // until this function returns.
    auto* scene = dynamic_cast<project::CScene*>(t->AddNewScene().Get());
    EXPECT_TRUE(scene);
    // The loader reports this type as the scene's Mode, which then decides how the fade's length
    // is measured.
    scene->SetTemplateType(templateType);
    ObjectRef holder = ObjectRef::Attach(MakeDrawable(-1, 0, 100));
    // Twice the size the test loads it at, so a right edge of 320 proves that the objects were
    // scaled.
    holder->SetRect(0, 0, 640, 360);
    for (auto [start, duration] : {std::pair{10, 50}, std::pair{20, 10}}) {
        ObjectRef child = ObjectRef::Attach(MakeDrawable(-1, start, duration));
        holder->AddChild(child.Get());
    }
    EXPECT_TRUE(scene->GetContainer()->Add(holder.Get()));
    const std::string path = ::testing::TempDir() + file;
    project::ProjectSaveContext save;
    save.noBackup = true;
    // A failed save is reported here but the path is still returned; the caller then fails on
    // loading it.
    EXPECT_TRUE(t->SaveProject(path, save));
    return path;
}

TEST_F(SceneConversionFixture, FadeTemplatesAreReadThroughTheProjectLoader) {
    // Needed before any project file is read back, as the loader has to create scenes.
    project::InstallSceneFactory();
    const std::string path = SaveFadeTemplate("cv_fade_in.vproj", 1);
    FadeTemplateScene loaded;
    ASSERT_TRUE(LoadFadeTemplateScene(path, 320, 180, &loaded));
    ASSERT_EQ(loaded.TopLevel.size(), 1u);
    EXPECT_EQ(loaded.Mode, 1);
    EXPECT_EQ(loaded.TopLevel[0]->GetChildren().GetObjects().size(), 2u);
    EXPECT_EQ(loaded.TopLevel[0]->GetRectF().right, 320) << "brought to the text's size";
    // Files that are not template projects load nothing.
    const std::string junk = ::testing::TempDir() + "cv_fade_junk.vproj";
    std::ofstream(junk) << "<scene name=\"x\">";
    // A malformed file, a folder and a missing file all have to fail the same way: false, and
    // nothing put into the output.
    for (const std::string& bad : {std::string(), junk, ::testing::TempDir(), path + ".none"}) {
        FadeTemplateScene none;
        EXPECT_FALSE(LoadFadeTemplateScene(bad, 320, 180, &none)) << bad;
        EXPECT_TRUE(none.TopLevel.empty());
    }
    // Through a conversion: the child at 10..60 of the single object is stretched to the
    // 25-frame fade-in and starts it, the fade-out's to 10 frames ending each part (a 100-frame
    // part); every letter's shape holds copies of both; the record keeps the fade lengths.
    QC_REQUIRE_LIBERATION();
    textServices.templateFiles["Wipe"] = path;
    CAdvTextObject* text = Text(u"lo");
    CText2MovementSettings s;
    s.TextBlocks = 1;
    s.FadeInDuration = 1000;
    s.FadeInTemplate = "Wipe";
    s.FadeOutDuration = 400;
    s.FadeOutTemplate = "Wipe";
    const int undo = c->GetUndoCount();
    ASSERT_EQ(editor.ApplyTextToMovement(nullptr, {text}, s, nullptr), 1);
    EXPECT_EQ(c->GetUndoCount(), undo + 1);
    // Two entries for the two children, although the text has two letters: the parts are retimed
    // once per conversion, and the copies for each letter are made from them.
    ASSERT_EQ(textServices.fadeIn.size(), 2u);
    EXPECT_EQ(textServices.fadeIn[0], (std::pair{0, 25}));
    // The children span 10..60, so the factor is 25 / 50 = 0.5: the second child goes from 20 to
    // (20 - 10) · 0.5 = 5, and its 10 frames become 5.
    EXPECT_EQ(textServices.fadeIn[1], (std::pair{5, 5}));
    const auto shapes = OfClass(kClassFreeShape);
    ASSERT_EQ(shapes.size(), 2u);
    std::set<int> ids;
    for (CBaseObject* shape : shapes) {
        std::vector<std::pair<int, int>> parts;
        for (CBaseObject* child : shape->GetChildren().GetObjects())
            if (child->IsClassId(kTestDrawableClass)) {
                parts.push_back({child->GetStartTime(), child->GetDuration()});
                ids.insert(child->GetObjectId());
            }
        // The fade-out is 400 ms, or 10 frames, so its factor is 10 / 50 = 0.2 and its children
        // become (0, 10) and (2, 2). They are moved to end with the 100-frame part, by 100 - 10 =
        // 90, which gives (90, 10) and (92, 2). Times are relative to the shape that holds them.
        EXPECT_EQ(parts, (std::vector<std::pair<int, int>>{{0, 25}, {5, 5}, {90, 10}, {92, 2}}));
    }
    // Two shapes with four parts each. Fewer ids would mean that copies share an id.
    EXPECT_EQ(ids.size(), 8u) << "every copy has an id of its own";
    ASSERT_TRUE(text->ConvertSettings(0));
    // The durations stay in milliseconds, and they are kept because the template did load; a fade
    // whose template is missing is stored as 0.
    EXPECT_EQ(text->ConvertSettings(0)->FadeinEffectDur, 1000);
    EXPECT_EQ(text->ConvertSettings(0)->FadeoutEffectDur, 400);
}

// Starts with a selection of just a point, then adds a shape to it. Points never go into the
// sprite, so on their own they leave the command disabled; in a mixed selection they are passed
// over and the rest is converted.
TEST_F(SceneConversionFixture, SpriteFromTheEditorContext) {
    auto* shape = new CFreeShapeObject();
    shape->SetStartAndDuration(0, 50);
    shape->SetRect(10, 10, 60, 60);
    ASSERT_TRUE(c->Add(shape));
    shape->Release();
    auto* point = CreateObjectByClassID(kClassTrackingPoint);
    point->SetStartAndDuration(0, 50);
    ASSERT_TRUE(c->Add(point));
    point->Release();
    const int undo = c->GetUndoCount();
    // Only points: nothing, no undo step.
    c->Select(point, 1);
    EXPECT_FALSE(Enabled(24606));
    editor.RunCommand(24606);
    EXPECT_EQ(c->GetUndoCount(), undo);
    EXPECT_TRUE(OfClass(kClassSprite).empty());
    // The shape goes into a new sprite; the point stays where it is.
    c->Select(shape, 1);
    // The point is still selected here, as Select with 1 adds to the selection. One object that
    // can be converted is enough to enable the command.
    EXPECT_TRUE(Enabled(24606));
    EXPECT_TRUE(Enabled(24612));
    editor.RunCommand(24606);
    EXPECT_EQ(c->GetUndoCount(), undo + 1);
    const auto sprites = OfClass(kClassSprite);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(shape->GetParentObject(), sprites[0]);
    // No parent means that the point stayed at the top level, even though it was part of the
    // selection.
    EXPECT_EQ(point->GetParentObject(), nullptr);
}

} // namespace
} // namespace qc::ui
