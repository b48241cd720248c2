/*
 * Exercises effect templates end to end: a plain description of frame, rate and objects is turned
 * into a project, usually saved to disk, wrapped in a catalogue node, and then applied to a second
 * project whose objects, timings and error codes are checked. The fixture supplies the builders
 * and a scratch folder, while each test owns its projects and its error list. Applying takes a
 * request of raw pointers, so the projects behind it stay in local references until the checks are
 * done. Two tests also render preview pictures and read them back through ImageMagick's command
 * line tools, started with popen.
 */
#include "settings/catalogue/TemplateInstances.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Scene.h"
#include "objects/shapes/BaseShapeObject.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/templates/TransitionsProperties.h"

namespace fs = std::filesystem;
using namespace qc::catalogue;
using qc::project::CScene;

namespace {

// Class id of the rectangle object. It is used to build objects and, in the user template test, to
// recognise the rectangle again after it has been written and reopened.
constexpr int kRectangle = 11;
constexpr int kWipe = 1501; // a transition effect

// Gives each test a scratch folder and the helpers that build specs, saved templates and target
// projects. The helpers that need no folder are static; Saved is not, because it writes into that
// folder.
class TemplateInstances : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs the registration and yields true, so the initialiser of the
        // static runs it once per process, on the first SetUp. Later tests find it done, and it
        // has to come before any object is created by its class id.
        static bool once = (qc::app::RegisterProgramKinds(), true);
        (void)once;
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process share the name, which works because TearDown removes
        // the folder before the next SetUp creates it again.
        folder = fs::path(::testing::TempDir()) / ("tpl_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A node whose file is the saved project of spec.
    TemplateRef Saved(const std::string& name, const TemplateProjectSpec& spec) {
        auto project = BuildTemplateProject(spec);
        EXPECT_TRUE(project);
        const std::string path = (folder / (name + ".vproj")).string();
        // The null check comes first so that a failed build is reported as a failed expectation
        // instead of being dereferenced.
        EXPECT_TRUE(project && SaveTemplateProject(*project, path));
        auto n = CEffectTemplate::Create();
        n->m_NodeUid = name;
        // The node finds its scene inside the file by this uid, so a test that wants another scene
        // name must set spec.sceneUid before calling Saved. The node's own uid is independent of
        // it and comes from the file name.
        n->m_SourceUid = spec.sceneUid;
        n->m_Path = path;
        n->m_PathType = 2;
        n->m_Type = spec.templateType;
        n->m_Names = {{0, name}};
        return n;
    }
    static TemplateProjectSpec Spec(int w, int h, double rate, int type,
                                    std::vector<TemplateObjectSpec> objects) {
        TemplateProjectSpec s;
        // The scene uid "S" is a default for tests that never look the scene up by name; the
        // others overwrite it on the returned spec.
        s.width = w, s.height = h, s.frameRate = rate, s.templateType = type, s.sceneUid = "S";
        s.objects = std::move(objects);
        return s;
    }
    static TemplateObjectSpec Rect(CRectD r, int duration, std::vector<TemplateEffectSpec> e) {
        TemplateObjectSpec o;
        // The start is left at its default here. A test that needs a later start sets it on the
        // spec, as the node test does, or on the built object.
        o.classId = kRectangle, o.rect = r, o.duration = duration, o.effects = std::move(e);
        return o;
    }
    // A target project with one scene of `frames` frames and one rectangle.
    struct Target {
        // The reference keeps the project alive while the raw scene pointer beside it is in use,
        // so the two are to be kept and passed around together.
        qc::project::ProjectRef project;
        CScene* scene = nullptr;
        ObjectRef object;
    };
    static Target MakeTarget(int w, int h, double rate, CRectD rect, int duration) {
        Target t;
        // The target comes from the same builder as the templates: a type 3 spec with one
        // rectangle and no effects. Such a spec can be built, though it would be refused as a
        // template to apply.
        auto spec = Spec(w, h, rate, 3, {Rect(rect, duration, {})});
        t.project = BuildTemplateProject(spec);
        t.scene = dynamic_cast<CScene*>(t.project->GetScene(0).Get());
        t.object = ObjectRef::Assign(TopLevelObjects(*t.scene).front());
        return t;
    }
    fs::path folder;
};

// The adaptation table: fitting, frame rates, the closing side, rescaled transitions and the
// refused structures and rates.
TEST_F(TemplateInstances, ApplyTemplateSceneAdaptsToTheTarget) {
    // In each row tw, th and tRate describe the template, while rate is the target's. An error of
    // -1 means that success is expected, an empty times list leaves the effect times unchecked,
    // and rateAfter is the template project's rate once it has been applied.
    struct Case {
        const char* name;
        int tw, th;
        double tRate, rate;
        CRectD objectRect;
        bool fit;
        std::vector<TemplateEffectSpec> effects;
        bool transition, duration;
        int defTransition;
        int side;
        bool ok;
        int error;
        CRectD rect;
        std::vector<std::pair<int, int>> times;
        double rateAfter;
    };
    const CRectD square{0, 0, 1000, 1000};
    // In the first row a 2000 x 1000 template goes into a 1000 x 1000 object: the smaller scale,
    // 0.5, gives 1000 x 500, centred with (1000 - 500) / 2 = 250 above, hence 250 to 750. On the
    // closing side the longest effect, 30 frames, ends with the 300-frame object, so both effects
    // start at 270 and keep their lengths. In the default length row, 1000 ms at 30 frames a
    // second is 30 frames, so the 60-frame effect is halved.
    const Case cases[] = {
        {"fit keeps the aspect",
         2000,
         1000,
         30,
         30,
         square,
         true,
         {{kWipe, 0, 30}},
         false,
         false,
         1000,
         -1,
         true,
         -1,
         {0, 250, 1000, 750},
         {},
         30},
        {"without fit the target's size",
         2000,
         1000,
         30,
         30,
         square,
         false,
         {{kWipe, 0, 30}},
         false,
         false,
         1000,
         -1,
         true,
         -1,
         {0, 0, 1000, 1000},
         {},
         30},
        {"25 into 30 converted",
         1000,
         1000,
         25,
         30,
         square,
         true,
         {{kWipe, 0, 25}},
         false,
         false,
         1000,
         -1,
         true,
         -1,
         square,
         {},
         30},
        {"29.97 against 30000/1001 kept",
         1000,
         1000,
         29.97,
         30000.0 / 1001,
         square,
         true,
         {{kWipe, 0, 25}},
         false,
         false,
         1000,
         -1,
         true,
         -1,
         square,
         {},
         29.97},
        {"closing side not rescaled",
         1000,
         1000,
         30,
         30,
         square,
         true,
         {{kWipe, 10, 30}, {kWipe, 20, 20}},
         true,
         false,
         1000,
         1,
         true,
         -1,
         square,
         {{270, 30}, {270, 20}},
         30},
        {"a default length of 1000 ms rescales 60 frames to 30",
         1000,
         1000,
         30,
         30,
         square,
         true,
         {{kWipe, 0, 60}},
         true,
         true,
         1000,
         0,
         true,
         -1,
         square,
         {{0, 30}},
         30},
        {"no effects: error 3",
         1000,
         1000,
         30,
         30,
         square,
         true,
         {},
         false,
         false,
         1000,
         -1,
         false,
         3,
         square,
         {},
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t defTransition = c.defTransition;
        // The entry ties the named parameter to the local variable, so each row can choose its own
        // default length without touching stored settings. The empty entry ends the table.
        const qc::base::AppParameterEntry table[] = {
            {qc::base::kAppParamInt, "DefTransitionDuration", &defTransition, 1000}, {}};
        qc::base::SetAppParameterTable(table);
        Target target = MakeTarget(1000, 1000, c.rate, square, 300);
        // The template's rectangle fills its whole frame, so the rectangle expected on the result
        // is exactly where the frame was fitted into the target object.
        auto spec = Spec(c.tw, c.th, c.tRate, 3,
                         {Rect({0, 0, double(c.tw), double(c.th)}, 300, c.effects)});
        auto project = BuildTemplateProject(spec);
        ASSERT_TRUE(project);
        auto node = CEffectTemplate::Create();
        node->m_Transition = c.transition;
        node->m_Duration = c.duration;
        std::vector<TemplateError> errors;
        ApplyRequest r;
        r.templateProject = project.Get();
        r.templateScene = dynamic_cast<CScene*>(project->GetScene(0).Get());
        r.targetProject = target.project.Get();
        r.targetScene = target.scene;
        r.targetObject = target.object.Get();
        r.side = c.side;
        r.errors = &errors;
        r.fit = c.fit;
        TemplateResult result = ApplyTemplateScene(*node, r);
        // The table and the variable it points at are locals of this pass, so the table is
        // withdrawn as soon as the template has been applied and before the checks begin.
        qc::base::SetAppParameterTable(nullptr);
        EXPECT_EQ(result.ok, c.ok);
        // A refused template has to leave exactly one error with the expected code. The checks
        // further down read the result object, which only the successful rows promise, so the
        // refused row stops here.
        if (c.error >= 0) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].code, c.error);
            continue;
        }
        EXPECT_TRUE(errors.empty());
        ASSERT_TRUE(result.object);
        const CRectD got = result.object->GetRectF();
        EXPECT_NEAR(got.left, c.rect.left, 1e-6);
        EXPECT_NEAR(got.top, c.rect.top, 1e-6);
        EXPECT_NEAR(got.right, c.rect.right, 1e-6);
        EXPECT_NEAR(got.bottom, c.rect.bottom, 1e-6);
        EXPECT_EQ(result.object->GetDuration(), 300);
        // This reads the template project, not the target: applying converts its rate in place,
        // from 25 to 30 in the third row. The tolerance of 1e-9 is tight enough to tell 29.97 from
        // 30000 / 1001, which is about 29.97003, so the fourth row proves that a nearly equal rate
        // is left alone.
        EXPECT_NEAR(project->GetFrameRate(), c.rateAfter, 1e-9);
        const auto& children = result.object->GetChildren().GetObjects();
        for (std::size_t i = 0; i < c.times.size() && i < children.size(); ++i) {
            EXPECT_EQ(children[i]->GetStartTime(), c.times[i].first) << i;
            EXPECT_EQ(children[i]->GetDuration(), c.times[i].second) << i;
        }
    }
}

// Bad template projects: no rate, two objects in a one-object type, an unknown type.
// Without a target object the template's frame is fitted into the project's: its object keeps
// its place in that frame (a lower third of a 1280 x 720 template stays at the bottom left of a
// 320 x 240 project, below a letterbox of 30 with the aspect kept, stretched without), the
// object's own duration and the effects from the start frame.
TEST_F(TemplateInstances, WithoutATargetTheTemplatesFrameIsFitted) {
    // With the aspect kept the scale is the smaller of 320 / 1280 = 0.25 and 240 / 720 = 1/3. The
    // frame becomes 320 x 180 with 30 above it, so left is 80 * 0.25 = 20 and top is 540 * 0.25 +
    // 30 = 165. Stretched, the vertical scale is 1/3 with no offset: top is 540 / 3 = 180 and
    // bottom is 640 / 3.
    struct Case {
        const char* name;
        bool fit;
        CRectD rect;
    } cases[] = {
        {"aspect kept", true, {20, 165, 180, 190}},
        {"stretched", false, {20, 180, 180, 640.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target = MakeTarget(320, 240, 25, {0, 0, 320, 240}, 300);
        auto project = BuildTemplateProject(
            Spec(1280, 720, 25, 3, {Rect({80, 540, 720, 640}, 100, {{kWipe, 0, 25}})}));
        ASSERT_TRUE(project);
        auto node = CEffectTemplate::Create();
        // With this switched off the new object keeps the template's 100 frames, which the
        // duration check below tells apart from the 300 frames of the rectangle already in the
        // target.
        node->m_Duration = false;
        std::vector<TemplateError> errors;
        ApplyRequest r;
        r.templateProject = project.Get();
        r.templateScene = dynamic_cast<CScene*>(project->GetScene(0).Get());
        r.targetProject = target.project.Get();
        // The request names neither a target scene nor a target object, so this start frame is
        // what places the effects: the wipe, at frame 0 in the template, is expected at frame 10.
        r.start = 10;
        r.errors = &errors;
        r.fit = c.fit;
        TemplateResult result = ApplyTemplateScene(*node, r);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(errors.empty());
        const CRectD got = result.object->GetRectF();
        EXPECT_NEAR(got.left, c.rect.left, 1e-6);
        EXPECT_NEAR(got.top, c.rect.top, 1e-6);
        EXPECT_NEAR(got.right, c.rect.right, 1e-6);
        EXPECT_NEAR(got.bottom, c.rect.bottom, 1e-6);
        EXPECT_EQ(result.object->GetDuration(), 100);
        ASSERT_EQ(result.object->GetChildren().GetObjects().size(), 1u);
        EXPECT_EQ(result.object->GetChildren().GetObjects()[0]->GetStartTime(), 10);
    }
}

// Each refusal must return a result that is not ok and add exactly one error. Code 3 stands for a
// wrong number of objects or an unusable rate, code 2 for a type that cannot be applied.
TEST_F(TemplateInstances, RefusedTemplateProjects) {
    Target target = MakeTarget(1000, 1000, 30, {0, 0, 100, 100}, 100);
    struct Case {
        const char* name;
        int type;
        int objects;
        double rate;
        int error;
    };
    const Case cases[] = {{"two objects in type 3", 3, 2, 30, 3},
                          {"type 4", 4, 1, 30, 2},
                          {"one object in a transition", 2, 1, 30, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows vary only the type and the number of copies of one and the same valid rectangle
        // with a wipe, so the refusal cannot come from the object itself.
        std::vector<TemplateObjectSpec> objects(std::size_t(c.objects),
                                                Rect({0, 0, 10, 10}, 50, {{kWipe, 0, 10}}));
        auto project = BuildTemplateProject(Spec(100, 100, c.rate, c.type, objects));
        ASSERT_TRUE(project);
        std::vector<TemplateError> errors;
        ApplyRequest r;
        r.templateProject = project.Get();
        r.templateScene = dynamic_cast<CScene*>(project->GetScene(0).Get());
        r.targetProject = target.project.Get();
        r.targetScene = target.scene;
        r.errors = &errors;
        EXPECT_FALSE(ApplyTemplateScene(*CEffectTemplate::Create(), r).ok);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, c.error);
    }
    // A rate of 0 is refused before anything divides by it.
    auto project =
        BuildTemplateProject(Spec(100, 100, 30, 3, {Rect({0, 0, 10, 10}, 50, {{kWipe, 0, 10}})}));
    // The rate is zeroed after building, because BuildTemplateProject itself returns nothing for a
    // rate of 0, as the end of this test expects. The check inside ApplyTemplateScene could not be
    // reached otherwise.
    project->SetFrameRate(0);
    std::vector<TemplateError> errors;
    ApplyRequest r;
    r.templateProject = project.Get();
    r.templateScene = dynamic_cast<CScene*>(project->GetScene(0).Get());
    r.targetProject = target.project.Get();
    r.errors = &errors;
    EXPECT_FALSE(ApplyTemplateScene(*CEffectTemplate::Create(), r).ok);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 3);
    // A frame of 0 x 0 and a rate of 0 are turned away when the project is built, so the builder's
    // result has to be tested before it is used.
    EXPECT_FALSE(BuildTemplateProject(Spec(0, 0, 30, 3, {Rect({}, 5, {})})));
    EXPECT_FALSE(BuildTemplateProject(Spec(10, 10, 0, 3, {Rect({}, 5, {})})));
}

// Opening from the file: variants, a missing file, a missing scene, and the kept copy in the
// target project (reused at the same version, replaced by a newer one).
TEST_F(TemplateInstances, InstantiateOpensVariantsAndKeepsTheScene) {
    auto node = CEffectTemplate::Create();
    // With flag 0x40 set, the part from the tilde on is cut off the source uid and the second
    // value follows the suffix of the node uid: ~5 gives 2 and ~3 gives 1. Without the flag the
    // source uid is taken whole and the second value is 0.
    node->m_Flags = 0x40;
    node->m_NodeUid = "glow~5";
    node->m_SourceUid = "abcd~5";
    EXPECT_EQ(TemplateSceneName(*node), (std::pair<std::string, int>{"abcd", 2}));
    node->m_NodeUid = "glow~3";
    EXPECT_EQ(TemplateSceneName(*node).second, 1);
    node->m_Flags = 0;
    EXPECT_EQ(TemplateSceneName(*node), (std::pair<std::string, int>{"abcd~5", 0}));

    auto spec = Spec(100, 100, 30, 3, {Rect({0, 0, 10, 10}, 50, {{kWipe, 0, 10}})});
    spec.sceneUid = "ab";
    // The file is written with the scene named "ab"; only afterwards does the node become a
    // variant by taking the suffixed uids and the flag. Loading therefore has to search for "ab",
    // and the opened scene then carries the variant's full name, "ab~5".
    TemplateRef t = Saved("fx", spec);
    t->m_SourceUid = "ab~5";
    t->m_NodeUid = "fx~5";
    t->m_Flags = 0x40;
    TemplateScene opened = LoadTemplateScene(*t, 1);
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(opened.scene->GetSceneUID(), "ab~5");

    Target target = MakeTarget(200, 200, 30, {0, 0, 100, 100}, 100);
    // This project plays the part of the cache: InstantiateTemplate leaves a copy of the
    // template's scene in it, next to the object that it adds to the target.
    auto kept = qc::project::CreateAuxiliaryProject(nullptr);
    std::vector<TemplateError> errors;
    ApplyRequest r;
    r.targetProject = target.project.Get();
    r.targetScene = target.scene;
    r.errors = &errors;
    t->m_Version = 2;
    // The kept scene is filed under the node's uid "fx~5", not under the scene's own uid, and is
    // stamped with the node's version. That pair decides whether a later call may use it again, so
    // a change to a template has to come with a new m_Version.
    TemplateResult first = InstantiateTemplate(kept.Get(), *t, r, true);
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(kept->GetScenes().size(), 1u);
    auto* scene = dynamic_cast<CScene*>(kept->GetScene(0).Get());
    EXPECT_EQ(scene->GetSceneUID(), "fx~5");
    EXPECT_EQ(scene->GetSceneVersion(), 2);
    EXPECT_EQ(scene->GetTitle(), "fx");
    EXPECT_EQ(TopLevelObjects(*scene).size(), 1u);
    ASSERT_TRUE(InstantiateTemplate(kept.Get(), *t, r, true).ok);
    // Comparing addresses shows that the very same scene was used again, which a comparison of uid
    // and version could not tell from a fresh copy.
    EXPECT_EQ(kept->GetScene(0).Get(), scene) << "the same version is reused";
    t->m_Version = 3;
    ASSERT_TRUE(InstantiateTemplate(kept.Get(), *t, r, true).ok);
    // The count stays at one, so the version 3 copy took the place of the version 2 copy instead
    // of being added beside it. The old scene pointer is not dereferenced from here on.
    ASSERT_EQ(kept->GetScenes().size(), 1u);
    EXPECT_NE(kept->GetScene(0).Get(), scene) << "an older copy is replaced";
    EXPECT_TRUE(errors.empty());

    // Missing file, missing scene: error 0 each.
    TemplateRef gone = CEffectTemplate::Create();
    gone->m_Path = (folder / "none.vproj").string();
    gone->m_PathType = 2;
    // The first argument may be null, in which case there is no cache to keep a copy in. The
    // request is still the one from above, so its errors gather in the same list and are counted
    // together below.
    EXPECT_FALSE(InstantiateTemplate(nullptr, *gone, r, true).ok);
    // The flag is cleared as well, so that "other" is searched for exactly as written. The file
    // itself opens, which makes the missing scene the cause of this second error.
    t->m_SourceUid = "other";
    t->m_Flags = 0;
    EXPECT_FALSE(InstantiateTemplate(nullptr, *t, r, true).ok);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, 0);
    EXPECT_EQ(errors[1].code, 0);
    // The message depends on how many errors there are: two give the text for adding several
    // templates, one gives the text for opening a template, and an empty list gives no key at all.
    EXPECT_EQ(TemplateErrorsMessageKey(errors), "Errors.TemplatesAdding");
    errors.pop_back();
    EXPECT_EQ(TemplateErrorsMessageKey(errors), "Errors.TemplateOpening");
    errors.clear();
    EXPECT_EQ(TemplateErrorsMessageKey(errors), "");
    // A file that is not a project.
    const std::string junk = (folder / "junk.vproj").string();
    FILE* f = std::fopen(junk.c_str(), "wb");
    // The multiplier is odd, so each run of 256 bytes holds every byte value once, in a scattered
    // order. The file exists and is not empty, which makes its content the reason for the refusal.
    for (int i = 0; i < 4096; ++i)
        std::fputc((i * 7919) & 0xFF, f);
    std::fclose(f);
    gone->m_Path = junk;
    EXPECT_FALSE(InstantiateTemplate(nullptr, *gone, r, true).ok);
    EXPECT_EQ(errors.size(), 1u);
}

// Mix transitions from a two-object template: a pair gets both sides, the same node again builds
// nothing, kinds 256 and 128 change exactly their side.
TEST_F(TemplateInstances, TransitionTemplatesSetTheirSides) {
    auto spec = Spec(100, 100, 30, 2,
                     {Rect({0, 0, 100, 100}, 30, {{kWipe, 0, 30}}),
                      Rect({0, 0, 100, 100}, 30, {{kWipe, 0, 30}})});
    spec.sceneUid = "cross";
    TemplateRef t = Saved("X", spec);
    auto target = BuildTemplateProject(
        Spec(200, 200, 30, 3, {Rect({0, 0, 200, 200}, 60, {}), Rect({0, 0, 200, 200}, 50, {})}));
    auto* scene = dynamic_cast<CScene*>(target->GetScene(0).Get());
    std::vector<CBaseObject*> objects = TopLevelObjects(*scene);
    ASSERT_EQ(objects.size(), 2u);
    CBaseObject* a = objects[0];
    CBaseObject* b = objects[1];
    ASSERT_TRUE(a->GetMixSettings() && b->GetMixSettings());
    // The first clip covers frames 0 to 59 and the second now starts at 50, so they overlap by ten
    // frames. That is the mix length set on the first clip's right side and the second clip's left
    // side; the two must agree with the overlap.
    b->SetStartTime(50);
    a->SetMix(0, 10);
    b->SetMix(10, 0);
    std::vector<TemplateError> errors;

    // Kind 1 treats the objects as a pair, the leaving clip first and the entering clip second.
    // The template's name is then recorded on the right side of the first and the left side of the
    // second.
    MixApplyResult pair = ApplyTransitionTemplate(a, b, *t, 1, false, nullptr, &errors);
    EXPECT_TRUE(pair.applied && pair.built && pair.bothSides);
    EXPECT_EQ(a->GetMixSettings()->RightName, "X");
    EXPECT_EQ(b->GetMixSettings()->LeftName, "X");
    EXPECT_TRUE(IsTemplateTransition(a->GetMixSettings()->RightTransition.Get()));
    ASSERT_TRUE(a->GetMixSettings()->RightTransition->GetRootObject());
    // Although the template has two objects, each side's transition project holds just one, the
    // one meant for that clip.
    EXPECT_EQ(a->GetMixSettings()->RightTransition->GetTopLevelObjects().size(), 1u);
    ITransitionProject* kept = a->GetMixSettings()->RightTransition.Get();
    // Nothing is rebuilt when the side already holds this template at this version. The unchanged
    // pointer proves that the existing transition stayed in place and was not replaced by an equal
    // one.
    MixApplyResult again = ApplyTransitionTemplate(a, b, *t, 1, false, nullptr, &errors);
    EXPECT_FALSE(again.built);
    EXPECT_EQ(a->GetMixSettings()->RightTransition.Get(), kept);
    // A newer version of the template is made anew.
    t->m_Version = 5;
    EXPECT_TRUE(ApplyTransitionTemplate(a, b, *t, 1, false, nullptr, &errors).built);

    // Kind 256 sets the left side and kind 128 the right side. Both work on a single object, so
    // the second object may be null here, unlike for a pair.
    for (const auto& [kind, left, right] : {std::tuple{256, "X", ""}, std::tuple{128, "", "X"}}) {
        SCOPED_TRACE(kind);
        // A new project for each kind keeps the name set by the previous pass from showing up on
        // the side that must stay untouched.
        auto fresh = BuildTemplateProject(Spec(200, 200, 30, 3, {Rect({0, 0, 200, 200}, 60, {})}));
        CBaseObject* o = TopLevelObjects(*dynamic_cast<CScene*>(fresh->GetScene(0).Get())).front();
        o->SetMix(10, 10);
        EXPECT_TRUE(ApplyTransitionTemplate(o, nullptr, *t, kind, false, nullptr, &errors).applied);
        EXPECT_EQ(o->GetMixSettings()->LeftName, left);
        EXPECT_EQ(o->GetMixSettings()->RightName, right);
    }
    // A pair without its second object does nothing.
    EXPECT_FALSE(ApplyTransitionTemplate(a, nullptr, *t, 1, false, nullptr, &errors).applied);
    // The incomplete pair is counted as nothing to do and leaves no error behind; neither do the
    // other calls in this test.
    EXPECT_TRUE(errors.empty());
}

// A user template from the open project's objects: wrapped in one protected sprite (a
// transition keeps its two objects), written under Users/ and opened again as a template; names
// numbered past the taken ones; plain file names.
TEST_F(TemplateInstances, UserTemplatesAreWrittenAndOpenAgain) {
    auto open = BuildTemplateProject(
        Spec(320, 240, 25, 3,
             {Rect({10, 10, 100, 100}, 40, {{kWipe, 0, 40}}), Rect({0, 0, 50, 50}, 40, {})}));
    auto* scene = dynamic_cast<CScene*>(open->GetScene(0).Get());
    std::vector<CBaseObject*> objects = TopLevelObjects(*scene);
    ASSERT_EQ(objects.size(), 2u);
    // A single object that is not a transition becomes type 6. The sprite around it has class id
    // 99, so on reopening there is one top-level object, and the rectangle is found one level
    // down.
    UserTemplateProject one = WriteUserTemplateProject(*open, {objects[0]}, false, 40,
                                                       {0, 0, 320, 240}, folder.string(), "");
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.type, 6);
    // The caller passes only the base folder; the Users subfolder is added by the writer, and the
    // full path is returned for the node to use.
    EXPECT_EQ(fs::path(one.path).parent_path(), folder / "Users");
    auto node = CEffectTemplate::Create();
    node->m_Path = one.path;
    node->m_PathType = 2;
    node->m_SourceUid = one.sceneUid;
    TemplateScene opened = LoadTemplateScene(*node, 1);
    ASSERT_TRUE(opened.ok);
    std::vector<CBaseObject*> top = TopLevelObjects(*opened.scene);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->GetClassId(), 99);
    ASSERT_EQ(top[0]->GetChildren().GetObjects().size(), 1u);
    EXPECT_EQ(top[0]->GetChildren().GetObjects()[0]->GetClassId(), kRectangle);

    // As a transition the two objects give type 2. Only the first of them has a wipe, which is why
    // the count of fade-out effects is 1.
    UserTemplateProject pair = WriteUserTemplateProject(*open, objects, true, 40, {0, 0, 320, 240},
                                                        folder.string(), "secret");
    ASSERT_TRUE(pair.ok);
    EXPECT_EQ(pair.type, 2);
    EXPECT_EQ(pair.fadeOut, 1) << "the earlier object holds the effect";
    // Both templates are written to the same folder, so they need different paths or the second
    // would overwrite the first.
    EXPECT_NE(pair.path, one.path);

    auto root = CEffectTemplate::Create();
    auto taken = CEffectTemplate::Create();
    taken->SetName("Rectangle 1");
    root->AddChild(taken);
    // The number goes past the names already found among the root's children: "Rectangle 1" is
    // taken, so "Rectangle 2" is offered.
    EXPECT_EQ(NumberedTemplateName(*root, "Rectangle"), "Rectangle 2");
    EXPECT_EQ(UserTemplateNameBase(objects, "Template"),
              objects[0]->GetType() + " / " + objects[1]->GetType());
    // Two objects are named by joining their types with a slash. From this count of three on the
    // given default is expected instead, so repeating one object is enough for the check.
    std::vector<CBaseObject*> three(3, objects[0]);
    EXPECT_EQ(UserTemplateNameBase(three, "Template"), "Template");
    // Both kinds of slash become underscores, so a name cannot lead into another folder. A name of
    // dots alone would do the same and comes back empty, so a caller has to be ready for an empty
    // result. Long names are cut to 100 characters.
    EXPECT_EQ(PlainFileName("a/b\\c"), "a_b_c");
    EXPECT_EQ(PlainFileName(".."), "");
    EXPECT_EQ(PlainFileName(std::string(10000, 'x')).size(), 100u);
}

// The cache keeps only the scenes whose names are in use; with none in use it is emptied.
TEST_F(TemplateInstances, PurgeKeepsOnlyTheScenesInUse) {
    auto cache = qc::project::CreateAuxiliaryProject(nullptr);
    for (const char* name : {"A", "B", "C"})
        dynamic_cast<CScene*>(cache->AddNewScene().Get())->SetSceneUID(name);
    // "Z" is in use but has no scene in the cache; it is simply passed over, neither created nor
    // treated as an error. "A" and "C" are removed because they are not in the set.
    PurgeUnusedTransitionScenes(*cache, {"B", "Z"});
    ASSERT_EQ(cache->GetScenes().size(), 1u);
    EXPECT_EQ(dynamic_cast<CScene*>(cache->GetScene(0).Get())->GetSceneUID(), "B");
    PurgeUnusedTransitionScenes(*cache, {});
    EXPECT_TRUE(cache->GetScenes().empty());
}

// The transitions page's remove menu and removal over a pair joined by a template transition:
// "Remove fade" is off for a template side facing a template side, "Remove" on the left takes
// both away in one undo step.
TEST_F(TemplateInstances, RemoveMenuAndRemovalOfTemplateTransitions) {
    auto spec = Spec(100, 100, 30, 2,
                     {Rect({0, 0, 100, 100}, 30, {{kWipe, 0, 30}}),
                      Rect({0, 0, 100, 100}, 30, {{kWipe, 0, 30}})});
    spec.sceneUid = "cross";
    TemplateRef t = Saved("X", spec);
    // The spec holds one object only. The other clip is added by hand below, because objects built
    // from one spec lie on rows of their own, and these two have to share a layer.
    auto target = BuildTemplateProject(Spec(200, 200, 30, 3, {Rect({0, 0, 200, 200}, 60, {})}));
    auto* scene = dynamic_cast<CScene*>(target->GetScene(0).Get());
    CBaseObject* a = TopLevelObjects(*scene).front();
    // The second clip on the first one's layer, overlapping its last ten frames.
    ObjectRef second;
    CreateObjectByClassIDInto(&second, kRectangle);
    second->SetRect(0, 0, 200, 200);
    scene->GetContainer()->Add(second.Get(),
                               scene->GetContainer()->GetLayerOfObject(a)->GetObjectId());
    CBaseObject* b = second.Get();
    // Starting at 50 the second clip covers the last ten frames of the first, which ends at 60.
    // The mixes of ten on both sides match that overlap.
    b->SetStartAndDuration(50, 50, false);
    a->SetMix(0, 10);
    b->SetMix(10, 0);
    std::vector<TemplateError> errors;
    ASSERT_TRUE(ApplyTransitionTemplate(a, b, *t, 1, false, nullptr, &errors).bothSides);

    const qc::ui::TransitionRemoveState s = qc::ui::GetRemoveState(a, b, nullptr, true);
    EXPECT_TRUE(s.own && s.ownTemplate && s.neighbour && s.neighbourTemplate);
    // The second argument selects the left side of the second clip, the side that faces the first
    // one. Item 1 is "Remove fade" and item 2 is "Remove"; both are looked up by command id, not
    // by position.
    wk::Menu menu = qc::ui::BuildRemoveMenu(b, true);
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    // Makes sure that the first clip is found as the previous neighbour of the second, which shows
    // that the two really are joined before the menu states are judged.
    const bool neighboursFound = [&] {
        MixNeighbours n;
        return b->FindMixNeighbours(&n) && n.Previous == a;
    }();
    ASSERT_TRUE(neighboursFound);
    EXPECT_TRUE(menu.GetMenuState(1, wk::MF_BYCOMMAND) & wk::MF_GRAYED);
    EXPECT_FALSE(menu.GetMenuState(2, wk::MF_BYCOMMAND) & wk::MF_GRAYED);
    // Without an object both are off.
    wk::Menu none = qc::ui::BuildRemoveMenu(nullptr, true);
    EXPECT_TRUE(none.GetMenuState(1, wk::MF_BYCOMMAND) & wk::MF_GRAYED);
    EXPECT_TRUE(none.GetMenuState(2, wk::MF_BYCOMMAND) & wk::MF_GRAYED);

    // Counting from here leaves out the undo steps of the setup. The removal changes two objects,
    // yet must add a single step, so that one undo brings both sides back.
    const int undo = scene->GetContainer()->GetUndoCount();
    qc::ui::RemoveTransition(b, true, false);
    EXPECT_EQ(b->GetMixSettings()->LeftName, "");
    EXPECT_EQ(a->GetMixSettings()->RightName, "") << "both template sides go";
    EXPECT_EQ(scene->GetContainer()->GetUndoCount(), undo + 1);
}

// Catalogue nodes made from template scenes: names by language, the effect class of a single
// effect, the icon group, transition fade counts, and what a node copies from its parent.
TEST_F(TemplateInstances, NodesMadeFromScenesDescribeTheirTemplates) {
    TemplateProjectSpec one = Spec(320, 240, 25, 3, {Rect({0, 0, 0, 0}, 50, {{kWipe, 0, 25}})});
    one.sceneUid = "one";
    TemplateProjectSpec two = Spec(320, 240, 25, 2,
                                   {Rect({0, 0, 0, 0}, 30, {{kWipe, 0, 30}, {kWipe, 0, 30}}),
                                    Rect({0, 0, 0, 0}, 30, {{kWipe, 0, 30}})});
    two.sceneUid = "two";
    // The first object runs from 0 to 30, so starting the second at 20 gives the scene an overlap
    // of ten frames for its transition.
    two.objects[1].start = 20;
    TemplateProjectSpec preset = Spec(320, 240, 25, 6, {Rect({0, 0, 0, 0}, 50, {{kWipe, 0, 25}})});
    preset.sceneUid = "preset";
    TemplateProjectSpec plain = Spec(320, 240, 25, 0, {Rect({0, 0, 0, 0}, 50, {})});
    plain.sceneUid = "plain";
    auto project = BuildTemplateProject(one);
    ASSERT_TRUE(project);
    // The scenes are appended in this order after "one". The nodes and the list of scene uids
    // further down are expected in the same order.
    for (const auto& s : {two, preset, plain})
        ASSERT_TRUE(AddTemplateSceneFromSpec(*project, s));
    auto* first = dynamic_cast<CScene*>(project->GetScene(0).Get());
    first->SetTitle("Zoom");
    first->SetTitleTranslation("en=Zoom;de=Zoomen");
    const std::string path = (folder / "app.vproj").string();
    ASSERT_TRUE(SaveTemplateProject(*project, path));

    auto app = CEffectTemplate::Create();
    app->m_Version = 7;
    // The parent keeps this relative path while the real one is handed to ExpandFromProjectFile
    // separately. The children must copy the parent's text, not the path that was opened.
    app->m_Path = ".\\app.vproj";
    app->m_PathType = 1;
    ASSERT_TRUE(ExpandFromProjectFile(*app, path));
    ASSERT_EQ(app->m_Children.size(), 3u); // type 0 makes no node
    // A class id is given only for "one", a type 3 scene with a single effect; "two" has three
    // effects, and the preset gets -1 despite its single one. For "two", fadeIn 1 counts the
    // effects of the entering second object and fadeOut 2 those of the leaving first object.
    const struct {
        std::string uid;
        int type, classId;
        bool transition;
        int fadeIn, fadeOut;
    } rows[] = {
        {"one", 3, kWipe, true, 0, 0}, {"two", 2, -1, true, 1, 2}, {"preset", 6, -1, false, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].uid);
        const TemplateRef& n = app->m_Children[i];
        EXPECT_EQ(n->m_SourceUid, rows[i].uid);
        EXPECT_EQ(n->m_Type, rows[i].type);
        EXPECT_EQ(n->m_ClassId, rows[i].classId);
        EXPECT_EQ(n->m_Transition, rows[i].transition);
        EXPECT_EQ(n->m_FadeIn, rows[i].fadeIn);
        EXPECT_EQ(n->m_FadeOut, rows[i].fadeOut);
        EXPECT_EQ(n->m_State, 1u);
        EXPECT_FALSE(n->m_User);
        EXPECT_EQ(n->m_Version, 7);
        EXPECT_EQ(n->m_Path, ".\\app.vproj");
        EXPECT_EQ(n->m_PathType, 1);
        EXPECT_NE(n->m_IconGroup, -1); // every effect is a wipe: one group
        EXPECT_FALSE(n->m_NodeUid.empty());
    }
    EXPECT_NE(app->m_Children[0]->m_NodeUid, app->m_Children[1]->m_NodeUid);
    auto name = [&](int language) {
        for (const auto& [l, text] : app->m_Children[0]->m_Names)
            if (l == language)
                return text;
        return std::string();
    };
    EXPECT_EQ(name(0), "Zoom");
    bool german = false;
    // The German name is searched for by its text, so the test does not depend on the number that
    // language has in the node.
    for (const auto& [l, text] : app->m_Children[0]->m_Names)
        german = german || text == "Zoomen";
    EXPECT_TRUE(german);

    // Updating from the same scene at a new version changes the node once.
    CSyncProjectScenes opened;
    std::optional<std::vector<std::string>> scenes;
    ASSERT_TRUE(opened.Open(path, scenes));
    ASSERT_TRUE(scenes);
    // The list names every scene in the file, including "plain" of type 0, which makes no node. A
    // listed uid therefore does not promise a child.
    EXPECT_EQ(*scenes, (std::vector<std::string>{"one", "two", "preset", "plain"}));
    TemplateRef node = app->m_Children[0];
    // A wrong class id is planted so that the update has something visible to repair. Version 9
    // differs from the 7 inherited from the parent, so the first call rewrites the node and
    // reports a change; the second finds the version equal and reports none.
    node->m_ClassId = 5;
    EXPECT_TRUE(UpdateFromScene(*node, opened.Find("one"), 9));
    EXPECT_EQ(node->m_ClassId, kWipe);
    EXPECT_FALSE(UpdateFromScene(*node, opened.Find("one"), 9));
    EXPECT_FALSE(UpdateFromScene(*node, opened.Find("missing"), 9));
    EXPECT_FALSE(AddChildFromScene(*app, opened.Find("plain")));
    EXPECT_FALSE(ExpandFromProjectFile(*app, (folder / "none.vproj").string()));
    // Expanding again (children saved with the node) lists each scene once.
    ASSERT_TRUE(ExpandFromProjectFile(*app, path));
    EXPECT_EQ(app->m_Children.size(), 3u);
}

// Previews for template authors: every frame of the scene with the transition between the first
// and the last object, and one small picture in the middle of the first object's mix-out.
TEST_F(TemplateInstances, PreviewsRenderEveryFrameAndOneStill) {
    auto spec = Spec(100, 100, 30, 2,
                     {Rect({0, 0, 100, 100}, 30, {{kWipe, 0, 30}}),
                      Rect({0, 0, 100, 100}, 30, {{kWipe, 0, 30}})});
    spec.sceneUid = "cross";
    TemplateRef t = Saved("X~5", spec);
    EXPECT_TRUE(qc::ui::IsPreviewVariantNode(*t));
    EXPECT_FALSE(qc::ui::IsPreviewVariantNode(*Saved("plain", spec)));
    auto target = BuildTemplateProject(
        Spec(320, 180, 30, 3, {Rect({0, 0, 320, 180}, 12, {}), Rect({0, 0, 320, 180}, 10, {})}));
    auto* scene = dynamic_cast<CScene*>(target->GetScene(0).Get());
    std::vector<CBaseObject*> objects = TopLevelObjects(*scene);
    ASSERT_EQ(objects.size(), 2u);
    // The first clip covers frames 0 to 11 and the second, ten frames long, now starts at 8 and
    // ends at 18. That gives a mix of four frames and the total of 18 passed below, so the last
    // picture is number 0017.
    objects[1]->SetStartTime(8);
    objects[0]->SetMix(0, 4);
    objects[1]->SetMix(4, 0);
    const fs::path out = folder / "previews";
    int steps = 0;
    // Both the result and the callback count templates, not pictures: one template gives 1 and a
    // single step, although 18 frames are written. The folder and the pictures are named after the
    // template's scene, "cross", not after the node "X~5".
    EXPECT_EQ(qc::ui::MakeTemplatePreviews(*scene->GetContainer(), 18, {t}, out.string(), nullptr,
                                           [&](int) { ++steps; }),
              1);
    EXPECT_EQ(steps, 1);
    int frames = 0;
    for (const auto& e : fs::directory_iterator(out / "video" / "cross"))
        frames += e.path().extension() == ".png";
    EXPECT_EQ(frames, 18);
    EXPECT_TRUE(fs::exists(out / "video" / "cross" / "cross_0017.png"));
    for (const char* still : {"cross.jpg", "cross.png"})
        EXPECT_TRUE(fs::exists(out / "images" / still)) << still;
    // The sizes read by an outside tool.
    auto size = [](const fs::path& p) {
        std::string text;
        // If the tool cannot be run there is nothing to read and the text stays empty, so the size
        // checks fail instead of passing unnoticed.
        if (FILE* f = ::popen(("identify -format '%wx%h' '" + p.string() + "'").c_str(), "r")) {
            char buf[64] = {};
            if (std::fgets(buf, sizeof buf, f))
                text = buf;
            ::pclose(f);
        }
        return text;
    };
    // The output sizes are not taken from the 320 x 180 scene. A frame is four times as wide and
    // as high as the still picture: 672 = 4 * 168 and 384 = 4 * 96.
    EXPECT_EQ(size(out / "video" / "cross" / "cross_0000.png"), "672x384");
    EXPECT_EQ(size(out / "images" / "cross.jpg"), "168x96");
    // One object only: nothing.
    auto single = BuildTemplateProject(Spec(320, 180, 30, 3, {Rect({0, 0, 320, 180}, 12, {})}));
    auto* one = dynamic_cast<CScene*>(single->GetScene(0).Get());
    EXPECT_EQ(qc::ui::MakeTemplatePreviews(*one->GetContainer(), 12, {t},
                                           (folder / "none").string(), nullptr),
              0);
}

// A transition template of 25 frames played over a mix of 10: each side's effect spans the mix
// (the leaving clip's its last 10 frames, the entering clip's its first 10), so the rendered
// overlap goes from the red clip to the blue one frame by frame, each frame between showing
// both. (The effects were once placed over a single frame: the overlap showed the blue clip at
// once.)
TEST_F(TemplateInstances, TransitionsPlayOverTheWholeMix) {
    // The template's frame, 1280 x 720, and its length, 25 frames, both differ from the target's
    // 320 x 240 and mix of 10, so the result is right only if the effects are rescaled to the mix.
    auto spec = Spec(1280, 720, 25, 2,
                     {Rect({0, 0, 1280, 720}, 25, {{kWipe, 0, 25}}),
                      Rect({0, 0, 1280, 720}, 25, {{kWipe, 0, 25}})});
    spec.sceneUid = "cross";
    TemplateRef t = Saved("X", spec);
    auto target = BuildTemplateProject(
        Spec(320, 240, 25, 3, {Rect({0, 0, 320, 240}, 60, {}), Rect({0, 0, 320, 240}, 50, {})}));
    auto* scene = dynamic_cast<CScene*>(target->GetScene(0).Get());
    std::vector<CBaseObject*> objects = TopLevelObjects(*scene);
    ASSERT_EQ(objects.size(), 2u);
    objects[1]->SetStartTime(50);
    objects[0]->SetMix(0, 10);
    objects[1]->SetMix(10, 0);
    // Red sits in the lowest byte and blue in the third, the layout of a Windows COLORREF. Pure
    // colours let the mean of one channel stand for the share of the picture that a clip covers.
    const std::uint32_t colours[] = {0x000000FF, 0x00FF0000}; // red, blue
    for (int i = 0; i < 2; ++i) {
        auto* shape = dynamic_cast<CBaseShapeObject*>(objects[i]);
        ASSERT_TRUE(shape);
        PropertyValue v = std::int32_t(colours[i]);
        shape->SetProperty("BackgroundColor", v);
    }
    std::vector<TemplateError> errors;
    ASSERT_TRUE(
        ApplyTransitionTemplate(objects[0], objects[1], *t, 1, false, nullptr, &errors).bothSides);
    // Start and length of the one effect in a side's transition, counted from the start of its
    // clip. A missing transition or any other number of effects gives -1 for both, which differs
    // from the expected values below, since those have a length of 11.
    const auto span = [](ITransitionProject* transition) {
        CBaseObject* root = transition ? transition->GetRootObject() : nullptr;
        if (!root || root->GetChildren().GetObjects().size() != 1)
            return std::pair{-1, -1};
        const CBaseObject* c = root->GetChildren().GetObjects().front();
        return std::pair{c->GetStartTime(), c->GetDuration()};
    };
    // Each clip lies on a row of its own, with nothing of its row reaching into its mix: each
    // side reaches one frame out of the mix (its wholly-gone frame is not drawn).
    EXPECT_EQ(span(objects[0]->GetMixSettings()->RightTransition.Get()), (std::pair{50, 11}));
    EXPECT_EQ(span(objects[1]->GetMixSettings()->LeftTransition.Get()), (std::pair{-1, 11}));

    // The frames rendered: the share of red and of blue in each (read by an outside tool).
    const fs::path out = folder / "overlap";
    ASSERT_EQ(qc::ui::MakeTemplatePreviews(*scene->GetContainer(), 100, {t}, out.string(), nullptr),
              1);
    // Returns the mean red and blue of one rendered frame, each from 0 to 1. If the tool gives no
    // two numbers the result is -1 for both, which is below the limits checked afterwards.
    const auto shares = [&](int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "cross_%04d.png", frame);
        const std::string command = "convert '" + (out / "video" / "cross" / name).string() +
                                    "' -format '%[fx:mean.r] %[fx:mean.b]' info:";
        std::pair<double, double> rb{-1, -1};
        if (FILE* f = ::popen(command.c_str(), "r")) {
            if (std::fscanf(f, "%lf %lf", &rb.first, &rb.second) != 2)
                rb = {-1, -1};
            ::pclose(f);
        }
        return rb;
    };
    // Frame 49 is the last before the overlap and must be nearly all red; frame 60 is the first
    // after it and must be nearly all blue.
    EXPECT_GT(shares(49).first, 0.95);
    EXPECT_GT(shares(60).second, 0.95);
    std::pair<double, double> before = shares(50);
    // Red may not grow and blue may not shrink from one frame to the next. Equal neighbours are
    // allowed, so a sudden switch from red to blue would pass this loop; the two checks on frame
    // 53 rule that out by asking for both colours early in the mix.
    for (int frame = 51; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        const std::pair<double, double> now = shares(frame);
        EXPECT_LE(now.first, before.first + 1e-6) << "red leaves";
        EXPECT_GE(now.second, before.second - 1e-6) << "blue enters";
        before = now;
    }
    EXPECT_GT(shares(53).first, 0.1);
    EXPECT_GT(shares(53).second, 0.1);
}

} // namespace
