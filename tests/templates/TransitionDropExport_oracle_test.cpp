// The shipped templates as the program uses them. Each transition dropped as the templates pane
// and the timeline drop it, at a junction and on an overlap, as an opening, a closing or a pair:
// the canvas, the player and qcexport of the project as the program saves it (judged with ffmpeg)
// draw its mix alike, with each clip in part in the middle. Effect templates dropped on a clip as
// the timeline's drop makes them.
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
#include "media/emulator/FileEmulator.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/DrawableObject.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "model/project/TransitionProject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/Editor.h"
#include "ui/cursors/CursorSet.h"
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

// Some pixel of a BGRA frame shows a clip (is not black).
bool ShowsAClip(const std::string& bgra) {
    for (std::size_t i = 0; i + 2 < bgra.size(); i += 4)
        if (std::uint8_t(bgra[i]) > 16 || std::uint8_t(bgra[i + 2]) > 16)
            return true;
    return false;
}

int LargestDifference(const std::string& a, const std::string& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3)
            most = std::max(most, std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]))));
    return most;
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

// Where a case's transition is dropped: on two clips end to end (the junction) or on the overlap
// of two clips; and which side it becomes: the second clip's opening, the first clip's closing,
// or both (the overlap's pair).
enum class Place { Junction, Overlap };
enum class Drop { Opening, Closing, Pair };

// The cases of a place lie one after the other on one row, each in a block of its own: P (red)
// and Q (blue) end to end or overlapping by kMix, the mix's frames from `from`.
constexpr int kMix = 10, kClip = 15, kBlock = 36;
struct Case {
    catalogue::TemplateRef t;
    Drop drop;
    int block = 0;
    int From(Place place) const {
        if (place == Place::Overlap)
            return block * kBlock + kClip - kMix;
        return block * kBlock + (drop == Drop::Opening ? kClip : kClip - kMix);
    }
};

// The canvas of the scene window over a project's first scene: its paint of the scene frame, at
// zoom 1, on paper of the project's background colour as the scene window gives it, its grid off.
class Canvas {
public:
    Canvas(project::CProject& project, CObjectsContainer& c) {
        EXPECT_TRUE(m_Parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                      RECT{0, 0, 4 * kW, 4 * kH}, nullptr, 0));
        ui::CreateCursorSet();
        EXPECT_TRUE(m_Editor.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 2 * kW, 2 * kH},
                                    &m_Parent, &c));
        m_Editor.SetZoom(1.0);
        m_Editor.SetShowGrid(0);
        const int alpha = std::clamp(project.Values().transparentLevel * 255 / 100, 0, 255);
        m_Editor.SetBackgroundColor((project.Values().backgroundColor & 0xFFFFFF) |
                                    std::uint32_t(alpha) << 24);
    }
    ~Canvas() {
        m_Editor.DestroyWindow();
        ui::DestroyCursorSet();
    }
    // The frame at a time, bytes B, G, R, A.
    std::string At(CObjectsContainer& c, int frame) {
        c.SetCurrentTime(frame, false);
        CBufferedImage image;
        if (!image.CreateDIB(kW, kH, 32))
            return {};
        image.SetOrigin(0, 0);
        m_Editor.DrawBackground(image, RECT{0, 0, kW, kH});
        return Bytes(image);
    }
    static std::string Bytes(CBufferedImage& image) {
        std::string out;
        for (int y = 0; y < kH; ++y) {
            const std::uint8_t* row = image.GetBits() + std::int64_t(y) * image.Stride();
            out.append(reinterpret_cast<const char*>(row), std::size_t(kW) * 4);
        }
        return out;
    }

private:
    wk::test::Harness m_Harness;
    wk::Wnd m_Parent;
    ui::CEditor m_Editor;
};

// Every frame as the scene window's player reads them from the project served as a file (the
// canvas rectangle at zoom 1), bytes B, G, R, A.
std::vector<std::string> Played(project::CProject& project) {
    std::vector<std::string> frames;
    media::Ref<CFileEmulator> emulator;
    if (CreateProjectEmulator(project, nullptr, emulator) != S_OK)
        return frames;
    emulator->SetBackgroundDrawingMode(kDrawCanvas);
    emulator->SetFormat(kW, kH, 0, 0, 1.0, 0xFF505050);
    if (emulator->Start(nullptr) != S_OK)
        return frames;
    for (;;) {
        media::Ref<media::Object> got;
        if (emulator->ReadVideoFrame(got) != S_OK)
            break;
        auto frame = media::Query<media::IVideoFrame>(got);
        if (!frame)
            break;
        std::int32_t pitch = 0;
        const std::uint8_t* bytes = frame->GetPlane(0, &pitch);
        std::string rows;
        for (int y = 0; y < frame->GetHeight(); ++y)
            rows.append(reinterpret_cast<const char*>(bytes) + std::ptrdiff_t(y) * pitch,
                        std::size_t(frame->GetWidth()) * 4);
        frames.push_back(std::move(rows));
    }
    emulator->Stop();
    return frames;
}

// The 16 shipped transitions dropped as the timeline's drop puts them, at a junction (as the
// second clip's opening or the first clip's closing, of kMix frames, with no clip to hand over
// to) and on an overlap (as the pair, the opening alone or the closing alone). The canvas, the
// player and qcexport of the saved project draw every frame of each mix alike, none of those
// frames is black, and in the mix's middle frame each clip the mix shows is there in part.
class TransitionDrops : public ShippedTemplates, public ::testing::WithParamInterface<Place> {};
void PrintTo(Place place, std::ostream* os) {
    *os << (place == Place::Junction ? "at a junction" : "on an overlap");
}

TEST_P(TransitionDrops, CanvasPlayerAndExportDrawEveryMixAlike) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string ffmpeg = test::FindTool("ffmpeg");
    const Place place = GetParam();
    const char* placeName = place == Place::Junction ? "junction" : "overlap";
    const std::vector<Drop> drops =
        place == Place::Junction ? std::vector<Drop>{Drop::Opening, Drop::Closing}
                                 : std::vector<Drop>{Drop::Pair, Drop::Opening, Drop::Closing};
    std::vector<Case> cases;
    for (const catalogue::TemplateRef& t : all)
        if (t->m_Type == catalogue::kTemplateTypeTransition)
            for (Drop d : drops)
                cases.push_back({t, d, int(cases.size())});
    ASSERT_EQ(cases.size(), 16u * drops.size());

    std::string objects;
    for (const Case& k : cases) {
        const int b = k.block * kBlock;
        const int q = place == Place::Junction ? b + kClip : b + kClip - kMix;
        const std::string n = std::to_string(k.block);
        const std::string mix = place == Place::Overlap ? std::to_string(kMix) : std::string("0");
        objects += std::string(objects.empty() ? "" : ",\n") + "{\"id\": \"P" + n +
                   "\", \"title\": \"P" + n +
                   "\", \"clip\": \"red.mkv\", \"start\": " + std::to_string(b) +
                   ", \"duration\": " + std::to_string(kClip) + ", \"mixOut\": " + mix +
                   "},\n{\"id\": \"Q" + n + "\", \"title\": \"Q" + n +
                   "\", \"clip\": \"blue.mkv\", \"start\": " + std::to_string(q) +
                   ", \"duration\": " + std::to_string(kClip) + ", \"mixIn\": " + mix + "}";
    }
    const int frames = int(cases.size()) * kBlock;
    const std::string plain = MakeProject(
        placeName,
        "{\"frameRate\": 25, \"width\": 64, \"height\": 48, \"frames\": " + std::to_string(frames) +
            ", \"layers\": [{\"title\": \"J\", \"objects\": [" + objects + "]}]}");
    project::ProjectRef project = Open(plain);
    ASSERT_TRUE(project);
    CObjectsContainer* c = ContainerOf(*project);
    ASSERT_NE(c, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t->GetName() + " " + std::to_string(int(k.drop)));
        const std::string n = std::to_string(k.block);
        CBaseObject* p = Titled(*c, "P" + n);
        CBaseObject* q = Titled(*c, "Q" + n);
        ASSERT_TRUE(p && q);
        if (k.drop == Drop::Pair) {
            ASSERT_TRUE(ui::ApplyTransitionToObjects(host, k.t, p, q, ui::kTransitionPair));
            continue;
        }
        CBaseObject* o = k.drop == Drop::Opening ? q : p;
        ASSERT_TRUE(ui::ApplyTransitionToObjects(host, k.t, o, nullptr,
                                                 k.drop == Drop::Opening ? ui::kTransitionMixIn
                                                                         : ui::kTransitionMixOut));
        // At a junction the side takes the default length, as the drop gives it.
        if (place == Place::Junction) {
            if (k.drop == Drop::Opening)
                o->SetMix(kMix, std::nullopt);
            else
                o->SetMix(std::nullopt, kMix);
            o->InvalidateFromHere();
        }
        ASSERT_EQ(k.drop == Drop::Opening ? o->GetMixSettings()->LeftName
                                          : o->GetMixSettings()->RightName,
                  k.t->m_NodeUid);
    }

    std::vector<std::vector<std::string>> canvas(cases.size());
    {
        Canvas view(*project, *c);
        for (const Case& k : cases)
            for (int f = k.From(place); f < k.From(place) + kMix; ++f)
                canvas[std::size_t(k.block)].push_back(view.At(*c, f));
    }
    const std::vector<std::string> played = Played(*project);
    ASSERT_EQ(played.size(), std::size_t(frames));

    const std::string saved = (dir / (std::string(placeName) + "-saved.vproj")).string();
    project::ProjectSaveContext save;
    save.noBackup = true;
    save.withProjectData = true;
    ASSERT_TRUE(project->SaveProject(saved, save));
    const std::string profile = (dir / "ffv1.xml").string();
    test::WriteFileBytes(profile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n"
                                  "<bag n=\"VideoStreamInfo\" f=\"1\"><format n=\"AVFormat\" "
                                  "kind=\"video\" CodecId=\"34\" Width=\"64\" Height=\"48\" "
                                  "PixelFormat=\"28\" FrameRate=\"25\" /></bag>\n"
                                  "<v n=\"ContainerType\" t=\"i32\">106</v>\n</Properties>\n");
    const auto e =
        test::RunCommand({Tool("qcexport"), "--project", saved, "--join", "--profile", profile,
                          "--out-folder", (dir / placeName).string(), "--force"});
    ASSERT_EQ(e.exitCode, 0) << e.err;
    const std::string written = e.out.substr(0, e.out.find('\n'));
    const auto decoded = test::RunCommand(
        {ffmpeg, "-v", "error", "-i", written, "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    const std::size_t frameBytes = std::size_t(kW) * kH * 4;
    ASSERT_EQ(decoded.out.size(), frameBytes * std::size_t(frames));
    const auto exported = [&](int f) { return decoded.out.substr(frameBytes * f, frameBytes); };

    for (const Case& k : cases) {
        const bool diffuse = k.t->m_SourceUid == "starter-diffuse";
        const int from = k.From(place);
        SCOPED_TRACE(k.t->GetName() +
                     (k.drop == Drop::Opening   ? " as an opening"
                      : k.drop == Drop::Closing ? " as a closing"
                                                : " as a pair") +
                     " at frames " + std::to_string(from) + "+");
        // The largest difference between two pictures of a frame; the diffusion's grains follow
        // the clock, so there only the clips' shares are compared.
        const auto differ = [&](const std::string& a, const std::string& b) {
            if (!diffuse)
                return LargestDifference(a, b);
            const Shares x = SharesOf(a), y = SharesOf(b);
            return int(
                std::lround(255 * std::max(std::abs(x.red - y.red), std::abs(x.blue - y.blue))));
        };
        const int tolerance = diffuse ? int(std::lround(255 * kGrainShareTolerance)) : 2;
        for (int i = 0; i < kMix; ++i) {
            const std::string& drawn = canvas[std::size_t(k.block)][std::size_t(i)];
            const std::string& play = played[std::size_t(from + i)];
            const std::string out = exported(from + i);
            const Shares s = SharesOf(out);
            EXPECT_TRUE(ShowsAClip(out)) << "black at mix frame " << i;
            EXPECT_LE(differ(drawn, out), tolerance)
                << "canvas against export at mix frame " << i << ": " << SharesOf(drawn).red << "/"
                << SharesOf(drawn).blue << " against " << s.red << "/" << s.blue;
            EXPECT_LE(differ(play, out), tolerance)
                << "player against export at mix frame " << i << ": " << SharesOf(play).red << "/"
                << SharesOf(play).blue << " against " << s.red << "/" << s.blue;
        }
        // The middle frame: a clip alone at a junction, both clips on an overlap, in part.
        const Shares middle = SharesOf(exported(from + kMix / 2));
        const bool red = place == Place::Overlap || k.drop == Drop::Closing;
        const bool blue = place == Place::Overlap || k.drop == Drop::Opening;
        if (red) {
            EXPECT_TRUE(middle.red > 0.1 && middle.red < 0.9) << "red " << middle.red;
        }
        if (blue) {
            EXPECT_TRUE(middle.blue > 0.1 && middle.blue < 0.9) << "blue " << middle.blue;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedTemplates, TransitionDrops,
                         ::testing::Values(Place::Junction, Place::Overlap), [](const auto& info) {
                             return std::string(info.param == Place::Junction ? "AtAJunction"
                                                                              : "OnAnOverlap");
                         });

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
