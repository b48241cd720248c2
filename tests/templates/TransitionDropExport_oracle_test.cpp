// The shipped templates as the program uses them. Transitions put on the overlap of two clips as
// the templates pane's drop puts them, drawn by the scene renderer (the preview) and exported by
// qcexport from the project as the program saves it, judged with ffmpeg: in the overlap's middle
// frame each clip shows in part, and the preview's frame is the export's. Effect templates
// dropped on a clip as the timeline's drop makes them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/DrawableObject.h"
#include "model/params/BaseParameter.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "model/project/TransitionProject.h"
#include "pixel/image/BufferedImage.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/params/AppParams.h"
#include "ui/templates/TemplateDropPort.h"

namespace fs = std::filesystem;

namespace {

using namespace qc;

constexpr int kW = 64, kH = 48, kMiddle = 55;
// The diffusion's grains follow the clock, so the preview and the export draw two independent
// sets: their shares of a frame's kW x kH pixels differ by up to about five standard deviations of
// that difference (sqrt(2 * 0.25 / (kW * kH)) at half coverage).
constexpr double kGrainShareTolerance = 0.065;

std::string Tool(const char* folder) {
    return (test::BinaryDir() / "tools" / folder / folder).string();
}

project::ProjectRef Open(const std::string& path) {
    project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!p->OpenProject(path, &complete, context))
        return {};
    return p;
}

CObjectsContainer* ContainerOf(project::CProject& p) {
    auto* scene = dynamic_cast<project::CScene*>(p.GetScene(0).Get());
    return scene ? scene->GetContainer() : nullptr;
}

CBaseObject* Titled(CObjectsContainer& c, const std::string& title) {
    for (int i = 0; i < c.GetSize(); ++i)
        if (CBaseObject* o = c.GetObjectAt(i); o && o->GetTitle() == title)
            return o;
    return nullptr;
}

// The frame as the scene renderer draws it, bytes B, G, R, A.
std::string Preview(CObjectsContainer& c, int frame) {
    CBufferedImage target;
    if (!target.Create(kW, kH, 32, true))
        return {};
    c.SetCurrentTime(frame, false);
    c.PrepareObjects(&target, 1.0, -1, true, false, false, true, true);
    std::string out;
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* row = target.Pixels() + std::int64_t(y) * target.Stride();
        out.append(reinterpret_cast<const char*>(row), std::size_t(kW) * 4);
    }
    return out;
}

struct Shares {
    double red = 0, blue = 0;
};
// The clips' shares over a BGRA frame: P is red, Q blue.
Shares SharesOf(const std::string& bgra) {
    Shares s;
    const std::size_t n = bgra.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        s.blue += std::uint8_t(bgra[i * 4]) / 255.0;
        s.red += std::uint8_t(bgra[i * 4 + 2]) / 255.0;
    }
    s.red /= double(n);
    s.blue /= double(n);
    return s;
}

int LargestDifference(const std::string& a, const std::string& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3)
            most = std::max(most, std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]))));
    return most;
}

// The transition brings its clip in with an effect run forwards ("Directly" on): a mix-in that
// plays over the whole mix, not one that only shows the clip under a leaving one.
bool BringsItsClipIn(const ITransitionProject* transition) {
    project::CProject* p =
        project::ProjectOfTransition(const_cast<ITransitionProject*>(transition));
    CObjectsContainer* c = p ? ContainerOf(*p) : nullptr;
    if (!c || c->GetSize() == 0)
        return false;
    for (CBaseObject* e : c->GetObjectAt(0)->GetChildren().GetObjects()) {
        const CBaseParameter* directly = e ? e->FindParameter("Directly") : nullptr;
        std::int32_t on = 0;
        if (directly)
            directly->GetKeyValue(0, &on);
        if (on != 0)
            return true;
    }
    return false;
}

// The program's settings object and the shipped catalogue (the build's "Templates/"), and a
// folder of red and blue clips.
class ShippedTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterProgramKinds();
        settings::SetAppSettings(&appSettings);
        // A copy of what the build put beside the program: a project file is opened for this
        // process alone, so the cases running at the same time each read their own.
        const fs::path program = test::TestRoot() / "program";
        if (!fs::exists(program / "Templates")) {
            fs::create_directories(program);
            fs::copy(test::BinaryDir() / "src" / "app" / "Templates", program / "Templates",
                     fs::copy_options::recursive);
        }
        catalogue::Environment().programFolder = program.string() + "/";
        ASSERT_TRUE(catalogue::LoadCatalogue(
            *root, nullptr, (program / "Templates" / catalogue::kCatalogueFile).string()));
        root->CollectDescendants(all, true);
        host.waitForFiles = [](const std::vector<catalogue::TemplateRef>&,
                               const std::function<void()>&) { return true; };
        // The program's pools: template transitions kept in its transitions project.
        app::InstallProgramPools(&transitions);
    }
    void TearDown() override {
        app::InstallProgramPools(nullptr);
        settings::SetAppSettings(nullptr);
    }

    // A project of the scene description, on clips "red.mkv" and "blue.mkv" of 10 s.
    std::string MakeProject(const std::string& name, const std::string& json) {
        const std::string ffmpeg = test::FindTool("ffmpeg");
        for (const char* clip : {"red", "blue"}) {
            const fs::path file = dir / (std::string(clip) + ".mkv");
            if (fs::exists(file))
                continue;
            const auto made =
                test::RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                                  std::string("color=c=") + clip + ":size=64x48:rate=25:d=10",
                                  "-c:v", "ffv1", "-pix_fmt", "bgra", file.string()});
            EXPECT_EQ(made.exitCode, 0) << made.err;
        }
        test::WriteFileBytes(dir / (name + ".json"), json);
        const std::string path = (dir / (name + ".vproj")).string();
        const auto made = test::RunCommand(
            {Tool("qctimeline"), "make-project", (dir / (name + ".json")).string(), path});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return path;
    }

    const fs::path dir = test::TestRoot();
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::CAppSettings appSettings{&adapters, params};
    catalogue::TemplateRef root = catalogue::CEffectTemplate::Create();
    std::vector<catalogue::TemplateRef> all;
    ui::TemplateDropHost host;
    project::ProjectRef cache = project::CreateAuxiliaryProject(nullptr);
    catalogue::CTemplateTransitionServices transitions{[this] { return root; },
                                                       [this] { return cache.Get(); }};
};

TEST_F(ShippedTemplates, EveryTransitionOnAnOverlapExportsAsItPreviews) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string ffmpeg = test::FindTool("ffmpeg");
    // P (red) over frames 0 to 59, Q (blue) over 50 to 99, on one row, mixed over their overlap.
    const std::string plain = MakeProject("overlap", R"({"frameRate": 25, "width": 64,
 "height": 48, "frames": 100, "layers": [{"title": "J", "objects": [
  {"id": "P", "title": "P", "clip": "red.mkv", "start": 0, "duration": 60, "mixOut": 10},
  {"id": "Q", "title": "Q", "clip": "blue.mkv", "start": 50, "duration": 50, "mixIn": 10}]}]})");
    const std::string profile = (dir / "ffv1.xml").string();
    test::WriteFileBytes(profile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n"
                                  "<bag n=\"VideoStreamInfo\" f=\"1\"><format n=\"AVFormat\" "
                                  "kind=\"video\" CodecId=\"34\" Width=\"64\" Height=\"48\" "
                                  "PixelFormat=\"28\" FrameRate=\"25\" /></bag>\n"
                                  "<v n=\"ContainerType\" t=\"i32\">106</v>\n</Properties>\n");

    std::vector<catalogue::TemplateRef> transitions;
    for (const catalogue::TemplateRef& t : all)
        if (t->m_Type == catalogue::kTemplateTypeTransition)
            transitions.push_back(t);
    ASSERT_EQ(transitions.size(), 16u);
    for (const catalogue::TemplateRef& t : transitions) {
        const std::string name = t->GetName();
        SCOPED_TRACE(name);
        project::ProjectRef project = Open(plain);
        ASSERT_TRUE(project);
        CObjectsContainer* c = ContainerOf(*project);
        ASSERT_NE(c, nullptr);
        CBaseObject* p = Titled(*c, "P");
        CBaseObject* q = Titled(*c, "Q");
        ASSERT_TRUE(p && q);
        ASSERT_TRUE(ui::ApplyTransitionToObjects(host, t, p, q, ui::kTransitionPair));
        EXPECT_EQ(p->GetMixSettings()->RightName, t->m_NodeUid);
        EXPECT_EQ(q->GetMixSettings()->LeftName, t->m_NodeUid);
        const std::string preview = Preview(*c, kMiddle);
        ASSERT_EQ(preview.size(), std::size_t(kW) * kH * 4);

        const std::string saved = (dir / (t->m_SourceUid + ".vproj")).string();
        project::ProjectSaveContext save;
        save.noBackup = true;
        save.withProjectData = true;
        ASSERT_TRUE(project->SaveProject(saved, save));
        const fs::path folder = dir / t->m_SourceUid;
        const auto e =
            test::RunCommand({Tool("qcexport"), "--project", saved, "--join", "--profile", profile,
                              "--out-folder", folder.string(), "--force"});
        ASSERT_EQ(e.exitCode, 0) << e.err;
        const std::string written = e.out.substr(0, e.out.find('\n'));
        const auto decoded =
            test::RunCommand({ffmpeg, "-v", "error", "-i", written, "-vf",
                              "select=eq(n\\," + std::to_string(kMiddle) + ")", "-frames:v", "1",
                              "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
        ASSERT_EQ(decoded.out.size(), preview.size());

        // Neither clip is whole in the middle of the overlap: each shows over part of the frame
        // (or through the other).
        const Shares shown = SharesOf(decoded.out), previewed = SharesOf(preview);
        EXPECT_TRUE(shown.red > 0.1 && shown.red < 0.9) << shown.red;
        EXPECT_TRUE(shown.blue > 0.1 && shown.blue < 0.9) << shown.blue;
        // The export draws the preview's frame; the diffusion's grains follow the clock, so
        // there only their shares are the same.
        if (t->m_SourceUid == "starter-diffuse") {
            EXPECT_NEAR(shown.red, previewed.red, kGrainShareTolerance);
            EXPECT_NEAR(shown.blue, previewed.blue, kGrainShareTolerance);
        } else {
            EXPECT_LE(LargestDifference(preview, decoded.out), 2);
        }
    }
}

// Two clips end to end, the transition dropped beside their junction as the timeline's drop puts
// it there: the second clip's own opening, or the first clip's own closing, of the default second,
// with no clip to hand over to. Over the whole mix the export draws the preview's frames, and the
// clip is not whole in it.
TEST_F(ShippedTemplates, EveryTransitionOnAJunctionExportsAsItPreviews) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string ffmpeg = test::FindTool("ffmpeg");
    const std::string plain = MakeProject("junction", R"({"frameRate": 25, "width": 64,
 "height": 48, "frames": 110, "layers": [{"title": "J", "objects": [
  {"id": "P", "title": "P", "clip": "red.mkv", "start": 0, "duration": 60},
  {"id": "Q", "title": "Q", "clip": "blue.mkv", "start": 60, "duration": 50}]}]})");
    const std::string profile = (dir / "ffv1.xml").string();
    test::WriteFileBytes(profile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n"
                                  "<bag n=\"VideoStreamInfo\" f=\"1\"><format n=\"AVFormat\" "
                                  "kind=\"video\" CodecId=\"34\" Width=\"64\" Height=\"48\" "
                                  "PixelFormat=\"28\" FrameRate=\"25\" /></bag>\n"
                                  "<v n=\"ContainerType\" t=\"i32\">106</v>\n</Properties>\n");
    constexpr int kLength = 25;
    const std::size_t frameBytes = std::size_t(kW) * kH * 4;
    struct Side {
        const char* clip;
        int kind, from;
        bool opening;
    };
    const Side sides[] = {{"Q", ui::kTransitionMixIn, 60, true},
                          {"P", ui::kTransitionMixOut, 60 - kLength, false}};

    int count = 0;
    for (const catalogue::TemplateRef& t : all) {
        if (t->m_Type != catalogue::kTemplateTypeTransition)
            continue;
        ++count;
        for (const Side& side : sides) {
            SCOPED_TRACE(t->GetName() + (side.opening ? " opening" : " closing"));
            project::ProjectRef project = Open(plain);
            ASSERT_TRUE(project);
            CObjectsContainer* c = ContainerOf(*project);
            ASSERT_NE(c, nullptr);
            CBaseObject* o = Titled(*c, side.clip);
            ASSERT_NE(o, nullptr);
            ASSERT_TRUE(ui::ApplyTransitionToObjects(host, t, o, nullptr, side.kind));
            // The side without a mix takes the default length, as the drop gives it.
            if (side.opening)
                o->SetMix(kLength, std::nullopt);
            else
                o->SetMix(std::nullopt, kLength);
            o->InvalidateFromHere();
            ASSERT_EQ(side.opening ? o->GetMixSettings()->LeftName : o->GetMixSettings()->RightName,
                      t->m_NodeUid);
            std::vector<std::string> previews;
            for (int f = side.from; f < side.from + kLength; ++f)
                previews.push_back(Preview(*c, f));

            const std::string name = std::string("junction-") + side.clip + "-" + t->m_SourceUid;
            const std::string saved = (dir / (name + ".vproj")).string();
            project::ProjectSaveContext save;
            save.noBackup = true;
            save.withProjectData = true;
            ASSERT_TRUE(project->SaveProject(saved, save));
            const auto e =
                test::RunCommand({Tool("qcexport"), "--project", saved, "--join", "--profile",
                                  profile, "--out-folder", (dir / name).string(), "--force"});
            ASSERT_EQ(e.exitCode, 0) << e.err;
            const std::string written = e.out.substr(0, e.out.find('\n'));
            const auto decoded =
                test::RunCommand({ffmpeg, "-v", "error", "-i", written, "-vf",
                                  "select=between(n\\," + std::to_string(side.from) + "\\," +
                                      std::to_string(side.from + kLength - 1) + ")",
                                  "-vsync", "0", "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
            ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
            ASSERT_EQ(decoded.out.size(), frameBytes * kLength);
            const auto frame = [&](int i) {
                return decoded.out.substr(frameBytes * i, frameBytes);
            };
            const auto share = [&](const std::string& f) {
                return side.opening ? SharesOf(f).blue : SharesOf(f).red;
            };

            // The mix is drawn: the clip is not whole at the side's end of the mix, nor (but for
            // an opening that only arrives under a clip it takes over from) in its middle. The
            // transitions that take the leaving clip away by running an effect backwards run it
            // forwards on an opening alone.
            EXPECT_LT(share(frame(side.opening ? 0 : kLength - 1)), 0.9);
            const bool bringsIn = BringsItsClipIn(o->GetMixSettings()->LeftTransition.Get());
            if (side.opening &&
                (t->m_SourceUid == "starter-wipe" || t->m_SourceUid == "starter-cross-push" ||
                 t->m_SourceUid == "starter-page-turn")) {
                EXPECT_TRUE(bringsIn);
            }
            if (!side.opening || bringsIn) {
                const double middle = share(frame(kLength / 2));
                EXPECT_TRUE(middle > 0.1 && middle < 0.9) << middle;
            }
            // The worst frame of the mix; the diffusion's grains follow the clock, so there only
            // the shares are compared.
            int worst = 0, worstFrame = -1;
            for (int i = 0; i < kLength; ++i) {
                const Shares s = SharesOf(frame(i)), p = SharesOf(previews[i]);
                const int d = t->m_SourceUid == "starter-diffuse"
                                  ? int(std::lround(255 * std::max(std::abs(s.red - p.red),
                                                                   std::abs(s.blue - p.blue))))
                                  : LargestDifference(previews[i], frame(i));
                if (d > worst)
                    worst = d, worstFrame = i;
            }
            EXPECT_LE(worst, t->m_SourceUid == "starter-diffuse"
                                 ? int(std::lround(255 * kGrainShareTolerance))
                                 : 2)
                << "at frame " << side.from + worstFrame << ", the export's share "
                << share(frame(worstFrame)) << ", the preview's " << share(previews[worstFrame]);
        }
    }
    EXPECT_EQ(count, 16);
}

// A project the program saved with a shipped transition keeps it as a link to the scene kept in
// the file. Every tool that reads projects opens it and draws the transition as the program does
// (the tools once refused it as unreadable: they have no template catalogue), and a tool's
// resave keeps the link.
TEST_F(ShippedTemplates, EveryToolOpensAProjectSavedWithATemplateTransition) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string plain = MakeProject("tools", R"({"frameRate": 25, "width": 64,
 "height": 48, "frames": 100, "layers": [{"title": "J", "objects": [
  {"id": "P", "title": "P", "clip": "red.mkv", "start": 0, "duration": 60, "mixOut": 10},
  {"id": "Q", "title": "Q", "clip": "blue.mkv", "start": 50, "duration": 50, "mixIn": 10}]}]})");
    catalogue::TemplateRef wipe;
    for (const catalogue::TemplateRef& t : all)
        if (t->m_Type == catalogue::kTemplateTypeTransition && t->m_SourceUid != "starter-diffuse")
            wipe = wipe ? wipe : t;
    ASSERT_TRUE(wipe);
    project::ProjectRef project = Open(plain);
    ASSERT_TRUE(project);
    CObjectsContainer* c = ContainerOf(*project);
    ASSERT_NE(c, nullptr);
    CBaseObject* p = Titled(*c, "P");
    CBaseObject* q = Titled(*c, "Q");
    ASSERT_TRUE(p && q);
    ASSERT_TRUE(ui::ApplyTransitionToObjects(host, wipe, p, q, ui::kTransitionPair));
    const std::string preview = Preview(*c, kMiddle);
    const std::string saved = (dir / "linked.vproj").string();
    project::ProjectSaveContext save;
    save.noBackup = true;
    save.withProjectData = true;
    ASSERT_TRUE(project->SaveProject(saved, save));
    const std::string qcscene = Tool("qcscene");

    const std::string resaved = (dir / "resaved.vproj").string();
    const std::string at = std::to_string(kMiddle);
    const std::string object = std::to_string(p->GetObjectId());
    struct Run {
        std::vector<std::string> args;
        std::string picture; // a frame the tool writes, compared with the preview
    };
    const std::vector<Run> runs = {
        {{qcscene, "project-open", saved}, {}},
        {{qcscene, "resave", saved, resaved}, {}},
        {{qcscene, "render", "--project", saved, "--frame", at, "--out",
          (dir / "saved.bgra").string()},
         (dir / "saved.bgra").string()},
        {{qcscene, "render", "--project", resaved, "--frame", at, "--out",
          (dir / "resaved.bgra").string()},
         (dir / "resaved.bgra").string()},
        {{Tool("qcfx"), "where", saved, "--object", object, "--at", at}, {}},
        {{Tool("qcfx"), "params", resaved, "--object", object, "--at", at}, {}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.args[1] + " " + run.args[2]);
        const auto r = test::RunCommand(run.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (!run.picture.empty()) {
            EXPECT_LE(LargestDifference(preview, test::ReadFileBytes(run.picture)), 2);
        }
    }
    // The resaved project still links the transition to its kept scene.
    project::ProjectRef back = Open(resaved);
    ASSERT_TRUE(back);
    CBaseObject* first = Titled(*ContainerOf(*back), "P");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetMixSettings()->RightName, wipe->m_NodeUid);
}

// Each shipped effect template dropped on a 10 s clip as the timeline's drop makes it: a filter
// spans the clip, the fade-in and the wipe take their second at its start.
TEST_F(ShippedTemplates, AnEffectTemplateSpansTheClipItIsDroppedOn) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string path = MakeProject("clip", R"({"frameRate": 25, "width": 64,
 "height": 48, "frames": 250, "layers": [{"title": "J", "objects": [
  {"id": "C", "title": "C", "clip": "red.mkv", "start": 0, "duration": 250}]}]})");
    catalogue::TemplateDragService drags;
    drags.SetCatalogue(root);
    ui::CTemplateDropPort port(drags, host);
    struct Span {
        const char* node;
        int start, duration;
    };
    const Span spans[] = {
        {"QC-STARTER-GRAYSCALE", 0, 250}, {"QC-STARTER-SEPIA", 0, 250},
        {"QC-STARTER-BLUR", 0, 250},      {"QC-STARTER-FADE-IN", 0, 25},
        {"QC-STARTER-WIPE-IN", 0, 25},
    };
    int effects = 0;
    for (const catalogue::TemplateRef& t : all)
        effects += t->m_Type == catalogue::kTemplateTypeEffect && t->m_ClassId >= 1000;
    EXPECT_GE(effects, 17);
    for (const catalogue::TemplateRef& t : all) {
        // The fade-out keeps its own second, which the drop moves to the clip's start.
        if (t->m_Type != catalogue::kTemplateTypeEffect || t->m_ClassId < 1000 ||
            t->m_NodeUid == "QC-STARTER-FADE-OUT")
            continue;
        SCOPED_TRACE(t->m_NodeUid);
        project::ProjectRef project = Open(path);
        ASSERT_TRUE(project);
        auto* scene = dynamic_cast<project::CScene*>(project->GetScene(0).Get());
        CBaseObject* clip = Titled(*scene->GetContainer(), "C");
        ASSERT_NE(clip, nullptr);
        drags.SetIds({t->m_NodeUid});
        const std::vector<timeline::DraggedTemplate> dragged = port.GetDraggedTemplates();
        ASSERT_EQ(dragged.size(), 1u);
        std::vector<timeline::TemplateError> errors;
        timeline::TemplateInstance made = port.InstantiateTemplate(
            dragged.front(), project.Get(), scene, clip, 0, 0, errors, true, true);
        ASSERT_TRUE(made.ok);
        port.Release(made);
        const auto& children = clip->GetChildren().GetObjects();
        ASSERT_EQ(children.size(), 1u);
        int start = 0, duration = 250;
        for (const Span& s : spans)
            if (t->m_NodeUid == s.node)
                start = s.start, duration = s.duration;
        EXPECT_EQ(children.front()->GetStartTime(), start);
        EXPECT_EQ(children.front()->GetDuration(), duration);
    }
}

} // namespace
