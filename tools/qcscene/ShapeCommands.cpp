// qcscene commands over projects of shapes.
//   make-fixture shapes DIR
//       writes DIR/shapes.vproj: 320 x 240, 25 fps, one scene of 50 frames on black, each object
//       on its own layer: a rounded red rectangle with a black pen 6 wide, a blue ellipse, a green
//       free-shape triangle, a white line 6 wide and a rectangle with a white-to-black gradient.
//       Prints each object's id, class and title.
//   make-fixture polyline DIR
//       writes DIR/polyline.vproj (PolylineCommands.cpp).
//   make-fixture image DIR
//       writes DIR/image.vproj and its pictures (ImageCommands.cpp).
//   make-fixture sprite DIR
//       writes DIR/sprite.vproj and its pictures (SpriteFixtures.cpp).
//   make-fixture transition DIR
//       writes DIR/transition.vproj: a transition template, scene "Cross" of a rectangle and an
//       ellipse overlapping by 20 frames at 25 fps.
//   make-fixture text-hello|text-bg|text-path|counter-250|counter-pattern|subs-3 DIR
//       writes DIR/NAME.vproj (TextFixtures.cpp).
//   make-fixture plain-new|plain-centre|plain-ellipsis|plain-subs|plain-two|callout-new|
//                callout-4|callout-10|callout-wide DIR
//       writes DIR/NAME.vproj (PlainTextFixtures.cpp).
//   resave IN OUT
//       opens a project and saves it under another name (transitions embedded in the file kept).
//   render --project P.vproj --frame F [--picture ID] [--threads N] [--gl] [--no-effects]
//          --out OUT.png|OUT.bgra
//       draws frame F of the project's first scene (N preparing threads, default 0); with
//       --picture the object's own prepared picture is written instead of the frame. Prints the
//       size and, for a picture, its place in the frame in 1/4096 pixel: "W H X Y". With --gl
//       every effect not set to the CPU draws on a GL device (exit code 3 when none starts);
//       with --no-effects the picture effects are hidden.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "GLDevice.h"
#include "StripeWorkers.h"
#include "ToolFiles.h"
#include "app/kinds/ProgramKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/project/Project.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/shapes/LineObject.h"
#include "objects/shapes/RectangleObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/imagekit/ImageKit.h"

// The polyline fixture (PolylineCommands.cpp), the text fixtures (TextFixtures.cpp) and the image
// fixture (ImageCommands.cpp).
qc::project::ProjectRef MakePolylineProject();
qc::project::ProjectRef MakePolylineVariableProject();
qc::project::ProjectRef MakeTextProject(const std::string& name);
bool IsTextFixture(const std::string& name);
qc::project::ProjectRef MakeImageProject(const std::string& folder);
qc::project::ProjectRef MakeSpriteProject(const std::string& folder);
qc::project::ProjectRef MakeSourcesPreviewProject(const std::string& folder);
// The chart fixture (ChartFixtures.cpp).
qc::project::ProjectRef MakeChartProject();
// The drawn-chart fixtures "chart-bar3", "chart-line", "chart-stacked", "chart-area".
bool IsChartFixture(const std::string& name);
qc::project::ProjectRef MakeChartFixture(const std::string& name);
qc::project::ProjectRef MakeGpsProject(const std::string& folder);
qc::project::ProjectRef MakeGpsMapProject();
qc::project::ProjectRef MakeTelemetryProject(const std::string& folder);
// The plain text and callout fixtures (PlainTextFixtures.cpp).
bool IsPlainTextFixture(const std::string& name);
qc::project::ProjectRef MakePlainTextProject(const std::string& name);

namespace {

using Args = std::vector<std::string>;
using qc::project::CProject;
using qc::project::ProjectRef;

constexpr int kFrames = 50;

template <class T> T* Make(int classId) {
    CBaseObject* object = CObjectFactory::Instance().Create(classId);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr)
        object->Release();
    return typed;
}

// Places the object on a layer of its own for the whole scene; the container keeps it.
void Place(qc::project::CScene& scene, CBaseObject* object, double l, double t, double r,
           double b) {
    object->SetRect(l, t, r, b);
    object->SetStartAndDuration(0, kFrames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    object->SetOwnBlending(blending);
    scene.GetContainer()->Add(object);
    object->Release();
}

void NoPen(CBaseShapeObject& shape) {
    shape.GetShapeSettings().Transparency = 1;
}

ProjectRef MakeShapesProject() {
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "shapes";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Shapes", kFrames, 0, true);

    auto* rounded = Make<CRectangleObject>(kClassRectangle);
    auto* ellipse = Make<CBaseShapeObject>(kClassEllipse);
    auto* triangle = Make<CFreeShapeObject>(kClassFreeShape);
    auto* line = Make<CLineObject>(kClassLine);
    auto* ramp = Make<CRectangleObject>(kClassRectangle);
    if (!rounded || !ellipse || !triangle || !line || !ramp)
        return {};

    ShapeSettings& r = rounded->GetShapeSettings();
    r.BackgroundColor = 0x0000FF;
    r.ShapeColor = 0;
    r.LineWidth = 6;
    rounded->SetRoundSize({12, 12});
    Place(scene, rounded, 20, 20, 140, 100);

    ellipse->GetShapeSettings().BackgroundColor = 0xFF0000;
    NoPen(*ellipse);
    Place(scene, ellipse, 180, 20, 300, 100);

    triangle->GetShapeSettings().BackgroundColor = 0x00FF00;
    // Without a pen width the image is the box of the points (on whole pixels).
    triangle->GetShapeSettings().LineWidth = 0;
    NoPen(*triangle);
    triangle->SetRect(20, 130, 140, 225);
    const double corners[3][2] = {{20, 130}, {140, 130}, {80, 225}};
    for (int i = 0; i < 3; ++i) {
        auto* point = Make<CServicePoint>(kClassControlPoint);
        if (!point)
            return {};
        const double x = corners[i][0], y = corners[i][1];
        point->SetRelativeRect((x - 20) / 120, (y - 130) / 95, (x - 20) / 120, (y - 130) / 95);
        point->SetCreationLinks(0, 1);
        point->SetStartAndDurationQuiet(0, kFrames);
        point->m_TrackStartPoint = i == 0 ? 1 : 0;
        point->m_NewShapeStartPoint = i == 0 ? 1 : 0; // as drawing the shape marks its first point
        triangle->AddChild(point);
        point->Release();
    }
    triangle->ApplyRelativeRects(false, true);
    Place(scene, triangle, 20, 130, 140, 225);

    line->LineWidth = 6;
    line->Color = 0xFFFFFF;
    Place(scene, line, 160, 130, 300, 170);

    ShapeSettings& g = ramp->GetShapeSettings();
    g.FillBackground = kBrushGradient;
    g.BackgroundColor = 0xFFFFFF;
    g.BackgroundColor2 = 0x000000;
    g.BackgroundAlfa = g.BackgroundAlfa2 = 255;
    ramp->GetColorStops() = {{0, 0, qc::pixel::agg_ext::kStopColor1},
                             {10000, 0, qc::pixel::agg_ext::kStopColor2}};
    ramp->GetAlphaStops() = {{0, 0, qc::pixel::agg_ext::kStopColor1},
                             {10000, 0, qc::pixel::agg_ext::kStopColor2}};
    NoPen(*ramp);
    Place(scene, ramp, 160, 180, 300, 230);
    return project;
}

// A background template project: 1920 x 1080 at 25 fps, one scene "Sunrise" of 10 s holding a
// red rectangle (192, 108)-(960, 540) from frame 25 to 50 and a blue ellipse over the frame's
// lower half for the whole scene; its thumbnail is a green picture ("sunrise.png" beside the
// project).
ProjectRef MakeBackgroundTemplateProject(const std::string& folder) {
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(1920, 1080);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "Backgrounds";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Sunrise", 250, 0x203040, true);
    auto* rectangle = Make<CRectangleObject>(kClassRectangle);
    auto* ellipse = Make<CBaseShapeObject>(kClassEllipse);
    if (!rectangle || !ellipse)
        return {};
    rectangle->GetShapeSettings().BackgroundColor = 0x0000FF;
    NoPen(*rectangle);
    Place(scene, rectangle, 192, 108, 960, 540);
    rectangle->SetStartAndDuration(25, 25, false);
    ellipse->GetShapeSettings().BackgroundColor = 0xFF0000;
    NoPen(*ellipse);
    Place(scene, ellipse, 0, 540, 1920, 1080);
    ellipse->SetStartAndDuration(0, 250, false);
    const std::string thumbnail = (std::filesystem::path(folder) / "sunrise.png").string();
    std::vector<std::uint8_t> green(std::size_t(200) * 140 * 4), png;
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i] = 0x40, green[i + 1] = 0xC0, green[i + 2] = 0x20, green[i + 3] = 0xFF;
    }
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    if (!library || !imgkit::EncodePng(green.data(), 200, 140, 200 * 4, png) ||
        !qctools::WriteToolOutput("qcscene", thumbnail, png))
        return {};
    ResourceObjectRef picture = library->GetOrAddImage(thumbnail);
    if (!picture)
        return {};
    scene.SetTemplateImages(picture->GetObjectID(), -1);
    return project;
}

// A transition template: "Transitions" at 25 fps, one scene "Cross" of 60 frames whose rectangle
// (0..40) and ellipse (20..60) overlap by 20 frames.
ProjectRef MakeTransitionTemplateProject() {
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->GetMetaTagsBlock().title = "Transitions";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Cross", 60, 0x000000, true);
    auto* rectangle = Make<CRectangleObject>(kClassRectangle);
    auto* ellipse = Make<CBaseShapeObject>(kClassEllipse);
    if (!rectangle || !ellipse)
        return {};
    rectangle->GetShapeSettings().BackgroundColor = 0x00FF00;
    NoPen(*rectangle);
    Place(scene, rectangle, 0, 0, 320, 240);
    rectangle->SetStartAndDuration(0, 40, false);
    ellipse->GetShapeSettings().BackgroundColor = 0xFF00FF;
    NoPen(*ellipse);
    Place(scene, ellipse, 0, 0, 320, 240);
    ellipse->SetStartAndDuration(20, 40, false);
    return project;
}

// The container of the project's first scene, or null.
CObjectsContainer* FirstContainer(CProject& project) {
    auto* scene = project.GetScenes().empty()
                      ? nullptr
                      : dynamic_cast<qc::project::CScene*>(project.GetScene(0).Get());
    return scene ? scene->GetContainer() : nullptr;
}

ProjectRef OpenProject(const std::string& path) {
    ProjectRef project = CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context) || !FirstContainer(*project))
        return {};
    return project;
}

int MakeFixture(const Args& args) {
    const bool text = args.size() == 2 && IsTextFixture(args[0]);
    const bool plain = args.size() == 2 && IsPlainTextFixture(args[0]);
    if (args.size() != 2 ||
        (args[0] != "shapes" && args[0] != "polyline" && args[0] != "polyline-variable" &&
         args[0] != "bg-template" && args[0] != "transition" && args[0] != "image" &&
         args[0] != "sprite" && args[0] != "sources-preview" && args[0] != "chart-full" &&
         !IsChartFixture(args[0]) && args[0] != "gps" && args[0] != "gps-map" &&
         args[0] != "telemetry" && !text && !plain)) {
        std::fprintf(
            stderr,
            "qcscene: make-fixture shapes|polyline|polyline-variable|image|sprite|"
            "bg-template|transition|sources-preview|chart-full|gps|gps-map|telemetry|chart-bar3|"
            "chart-line|"
            "chart-stacked|chart-area|chart-pie|chart-doughnut|chart-pie-labels|"
            "chart-funnel-labels|chart-point-labels|chart-pie3d|"
            "chart-torus|chart-radar5|chart-funnel|chart-pyramid|chart-range|"
            "chart-candle|"
            "text-hello|text-bg|text-abc|text-o|text-o-shape|text-presets|"
            "text-path|counter-*|plain-*|callout-* DIR\n");
        return 2;
    }
    qc::app::RegisterProgramKinds();
    std::error_code ec;
    std::filesystem::create_directories(args[1], ec);
    ProjectRef project = args[0] == "shapes"              ? MakeShapesProject()
                         : args[0] == "bg-template"       ? MakeBackgroundTemplateProject(args[1])
                         : args[0] == "transition"        ? MakeTransitionTemplateProject()
                         : args[0] == "polyline"          ? MakePolylineProject()
                         : args[0] == "polyline-variable" ? MakePolylineVariableProject()
                         : args[0] == "image"             ? MakeImageProject(args[1])
                         : args[0] == "sprite"            ? MakeSpriteProject(args[1])
                         : args[0] == "sources-preview"   ? MakeSourcesPreviewProject(args[1])
                         : args[0] == "chart-full"        ? MakeChartProject()
                         : IsChartFixture(args[0])        ? MakeChartFixture(args[0])
                         : args[0] == "gps"               ? MakeGpsProject(args[1])
                         : args[0] == "gps-map"           ? MakeGpsMapProject()
                         : args[0] == "telemetry"         ? MakeTelemetryProject(args[1])
                         : plain                          ? MakePlainTextProject(args[0])
                                                          : MakeTextProject(args[0]);
    // The source viewer's preview project keeps the name the program opens.
    const std::string file = args[0] == "sources-preview" ? std::string("sources") : args[0];
    const std::string path = (std::filesystem::path(args[1]) / (file + ".vproj")).string();
    if (!project || !qc::SaveFixtureProject(*project, path)) {
        std::fprintf(stderr, "qcscene: make-fixture: cannot write \"%s\"\n", path.c_str());
        return 1;
    }
    CObjectsContainer* container = FirstContainer(*project);
    for (CBaseObject* o : container->GetLayersCollection()->GetObjects())
        std::printf("%d %d %s\n", o->GetObjectId(), o->GetClassId(), o->GetTitle().c_str());
    return 0;
}

int Resave(const Args& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "qcscene: resave IN OUT\n");
        return 2;
    }
    if (std::string error; !qctools::CanWriteOutputFile(args[1], error)) {
        std::fprintf(stderr, "qcscene: resave: %s\n", error.c_str());
        return 1;
    }
    qc::app::RegisterProgramKinds();
    ProjectRef project = OpenProject(args[0]);
    if (!project) {
        std::fprintf(stderr, "qcscene: resave: cannot open \"%s\"\n", args[0].c_str());
        return 1;
    }
    std::string failure;
    {
        const qctools::CFirstLoggedError errors;
        if (!qc::SaveFixtureProject(*project, args[1]))
            failure = errors.Explain("cannot write \"" + args[1] + "\"");
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "qcscene: resave: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

// Hides every picture effect of the tree (a hidden effect hands its parent's picture on).
void HideEffects(const std::vector<CBaseObject*>& objects) {
    for (CBaseObject* o : objects) {
        if (o->HasKindFlag(kObjEffect) && !o->HasKindFlag(kObjAudioEffect))
            o->SetVisible(0);
        HideEffects(o->GetChildren().GetObjects());
    }
}

bool WritePixels(const std::string& path, CBufferedImage& image) {
    if (!image.GetBits())
        return false;
    const int w = image.Width(), h = image.Height();
    std::vector<std::uint8_t> bytes;
    if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
        if (!imgkit::EncodePng(image.Pixels(), w, h, image.Stride(), bytes))
            return false;
    } else {
        bytes.reserve(std::size_t(w) * std::size_t(h) * 4);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = image.Pixels() + std::int64_t(y) * image.Stride();
            bytes.insert(bytes.end(), row, row + std::size_t(w) * 4);
        }
    }
    return qctools::WriteToolOutput("qcscene", path, bytes);
}

} // namespace

namespace qcscene {

qc::project::ProjectRef OpenStoredProject(const std::string& path) {
    return OpenProject(path);
}

CObjectsContainer* FirstSceneContainer(qc::project::CProject& project) {
    return FirstContainer(project);
}

int RenderProject(const Args& args) {
    std::string project, out;
    int frame = 0, threads = 0, picture = -1;
    bool gl = false, noEffects = false;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (args[i] == "--gl" || args[i] == "--no-effects") {
            (args[i] == "--gl" ? gl : noEffects) = true;
            --i;
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "qcscene: render: \"%s\" wants a value\n", args[i].c_str());
            return 2;
        }
        const std::string& v = args[i + 1];
        try {
            if (args[i] == "--project")
                project = v;
            else if (args[i] == "--frame")
                frame = std::stoi(v);
            else if (args[i] == "--picture")
                picture = std::stoi(v);
            else if (args[i] == "--threads")
                threads = std::stoi(v);
            else if (args[i] == "--out")
                out = v;
            else {
                std::fprintf(stderr, "qcscene: render: bad argument \"%s\"\n", args[i].c_str());
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "qcscene: render: \"%s\" is not a whole number\n", v.c_str());
            return 2;
        }
    }
    if (project.empty() || out.empty()) {
        std::fprintf(stderr, "qcscene: render --project P.vproj --frame F [--picture ID] "
                             "[--threads N] [--gl] [--no-effects] --out OUT.png|OUT.bgra\n");
        return 2;
    }
    std::unique_ptr<qcscene::GLDevice> device;
    if (gl) {
        device = std::make_unique<qcscene::GLDevice>();
        if (!device->Ok()) {
            std::fprintf(stderr, "qcscene: render: no GL device starts here\n");
            return 3;
        }
        qc::SetProcessingModeResolver([](std::int32_t mode) {
            return mode == qc::kProcessingCpu ? mode : qc::kProcessingOpenGL;
        });
    }
    const qctools::ScopedStripeWorkers stripes;
    qc::app::RegisterProgramKinds();
    ProjectRef opened = OpenProject(project);
    if (!opened) {
        std::fprintf(stderr, "qcscene: render: cannot open \"%s\"\n", project.c_str());
        return 1;
    }
    CObjectsContainer* container = FirstContainer(*opened);
    if (noEffects)
        HideEffects(container->GetLayersCollection()->GetObjects());
    container->SetCurrentTime(frame, false);
    CBufferedImage target;
    if (!target.Create(opened->GetWidth(), opened->GetHeight(), 32, true)) {
        std::fprintf(stderr, "qcscene: render: no memory for the frame\n");
        return 1;
    }
    if (device && qc::opengl::UploadToGLImage(device->Device(), target, true) != 0) {
        std::fprintf(stderr, "qcscene: render: the frame cannot go to video memory\n");
        return 1;
    }
    container->PrepareObjects(&target, 1.0, threads, true, false, false, true, true);
    if (!target.GetBits()) {
        std::fprintf(stderr, "qcscene: render: the frame cannot be read back\n");
        return 1;
    }
    CBufferedImage* written = &target;
    PreparedPicture placed{&target, 0, 0, target.Width() << 12, target.Height() << 12, 0};
    if (picture >= 0) {
        CBaseObject* object = container->FindObjectByID(picture);
        if (object != nullptr) {
            // The picture after the object's effect chain (its own when it has none).
            placed = object->GetPreparedPicture();
            const CSubPixelEffect& chain = object->GetSubpixelFilter();
            if (chain.Image && !object->HasKindFlag(kObjEffect))
                placed = PreparedPicture{chain.Image, chain.X(),    chain.Y(),
                                         chain.Width, chain.Height, chain.Flags};
        }
        if (object == nullptr || placed.Image == nullptr || placed.Image->GetBits() == nullptr) {
            std::fprintf(stderr, "qcscene: render: object %d has no picture at frame %d\n", picture,
                         frame);
            return 1;
        }
        written = placed.Image;
    }
    if (!WritePixels(out, *written)) {
        std::fprintf(stderr, "qcscene: render: cannot write \"%s\"\n", out.c_str());
        return 1;
    }
    std::printf("%d %d %d %d\n", written->Width(), written->Height(), placed.X, placed.Y);
    return 0;
}

} // namespace qcscene

QCSCENE_COMMAND(
    "make-fixture",
    "shapes|polyline|image|sources-preview|text-hello|text-bg|text-path|plain-*|callout-* DIR",
    MakeFixture);
QCSCENE_COMMAND("resave", "IN OUT", Resave);
