// The "telemetry" fixture of qcscene make-fixture and the "telemetry-text" command.
//   make-fixture telemetry DIR: DIR/ride.gpx (GPX 1.1, one track of 60 points one second apart
//     with <ele> and a <speed> extension; point 30 has no time) and DIR/telemetry.vproj (320 x 240,
//     25 fps, one scene of 1500 frames on black): a telemetry widget over the frame (speed in
//     km/h, solid background 0x203040 at opacity 255, echo off) holding a telemetry text with
//     the pattern "%0.1f" bound to it. Both last the 59 s of the ride (1476 frames).
//   telemetry-text --project P --object ID --frames A..B: the text of a telemetry text object
//     at each scene frame from A to B, one "frame<TAB>text" line each.
//   telemetry-series --project P --object ID --metric M: the data series of a telemetry widget
//     for metric M (0 speed, 1 elevation) in base units, one "time_ms<TAB>value" line a sample.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "app/kinds/ProgramKinds.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "objects/telemetry/TelemetryControl.h"
#include "objects/telemetry/TelemetryText.h"

namespace {

constexpr int kPoints = 60;
constexpr int kSpan = (kPoints - 1) * 25 + 1;

bool WriteRide(const std::filesystem::path& path) {
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"qcscene\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                      " <trk><name>Ride</name><trkseg>\n";
    for (int i = 0; i < kPoints; ++i) {
        char point[256];
        const double speed = 4.0 + 3.0 * ((i * 37) % 11) / 10.0 + i * 0.05;
        std::string time;
        if (i != 30) {
            char t[64];
            std::snprintf(t, sizeof t, "<time>2024-05-01T09:%02d:%02dZ</time>", i / 60, i % 60);
            time = t;
        }
        std::snprintf(point, sizeof point,
                      "  <trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.2f</ele>%s"
                      "<extensions><speed>%.3f</speed></extensions></trkpt>\n",
                      46.5 + i * 0.0002, 7.5 + i * 0.0003, 420.0 + i * 1.75 - (i % 5) * 0.5,
                      time.c_str(), speed);
        gpx += point;
    }
    gpx += " </trkseg></trk>\n</gpx>\n";
    std::ofstream out(path, std::ios::binary);
    out << gpx;
    return bool(out);
}

template <class T> T* Make(int classId) {
    return dynamic_cast<T*>(CObjectFactory::Instance().Create(classId));
}

} // namespace

qc::project::ProjectRef MakeTelemetryProject(const std::string& folder) {
    const std::filesystem::path dir(folder);
    if (!WriteRide(dir / "ride.gpx"))
        return {};
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "telemetry";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Ride", 1500, 0, true);
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    ResourceObjectRef telemetry =
        library ? library->GetOrAddTelemetry((dir / "ride.gpx").string()) : ResourceObjectRef();
    auto* control = Make<qc::telemetry::CTelemetryControl>(qc::telemetry::kClassTelemetryControl);
    auto* text = Make<qc::telemetry::CTelemetryTextObject>(kClassTelemetryText);
    if (!telemetry || !control || !text)
        return {};
    control->SetRect(0, 0, 320, 240);
    control->SetStartAndDuration(0, kSpan, false);
    control->SetTitle("Speed");
    text->SetRect(40, 80, 280, 160);
    text->SetStartAndDuration(0, kSpan, false);
    text->SetTitle("Value");
    text->Declared(qc::telemetry::telemetrytext::kFormat)->SetKeyValue(0, std::string("%0.1f"));
    text->SetSelectionTextColor(0xFFFFFF);
    text->SetSelectionFontSize(48);
    // The text is in the widget before the widget is in the scene, so the scene counts both.
    control->AddChild(text);
    text->Release();
    scene.GetContainer()->Add(control);
    control->Release();
    control->SetResource(0, ResourceRef(telemetry.Get()));
    control->Declared(qc::telemetry::control::kResource)->SetKeyValue(0, telemetry->GetObjectID());
    control->Declared(qc::telemetry::control::kMetric)->SetKeyValue(0, qc::telemetry::kMetricSpeed);
    control->Declared(qc::telemetry::control::kUnits)->SetKeyValue(0, std::int32_t(1));
    control->Declared(qc::telemetry::control::kFillBrush)->SetKeyValue(0, std::int32_t(1));
    control->Declared(qc::telemetry::control::kBrushColour)
        ->SetKeyValue(0, std::uint32_t(0x403020));
    control->Declared(qc::telemetry::control::kBrushOpacity)->SetKeyValue(0, std::int32_t(255));
    control->UpdateGridItems(true);
    control->BindTextObject(*text);
    return project;
}

namespace qcscene {
namespace {

struct TelemetryArgs {
    std::string path, frames;
    int id = -1;
    int metric = -1;
};

TelemetryArgs ReadTelemetryArgs(const std::vector<std::string>& args) {
    TelemetryArgs a;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--project")
            a.path = args[i + 1];
        else if (args[i] == "--object")
            a.id = std::atoi(args[i + 1].c_str());
        else if (args[i] == "--frames")
            a.frames = args[i + 1];
        else if (args[i] == "--metric")
            a.metric = std::atoi(args[i + 1].c_str());
    }
    return a;
}

// The project's object of that id among the scene's objects and their children.
CBaseObject* OpenTelemetryObject(const std::string& path, int id,
                                 qc::project::ProjectRef& project) {
    qc::app::RegisterProgramKinds();
    project = qc::project::CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    CObjectsContainer* container = nullptr;
    if (project->OpenProject(path, &complete, context) && !project->GetScenes().empty())
        if (auto* scene = dynamic_cast<qc::project::CScene*>(project->GetScene(0).Get()))
            container = scene->GetContainer();
    if (!container)
        return nullptr;
    for (CBaseObject* o : container->GetLayersCollection()->GetObjects()) {
        if (o->GetObjectId() == id)
            return o;
        for (CBaseObject* child : o->GetChildren().GetObjects())
            if (child->GetObjectId() == id)
                return child;
    }
    return nullptr;
}

int TelemetrySeriesCommand(const std::vector<std::string>& args) {
    const TelemetryArgs a = ReadTelemetryArgs(args);
    if (a.path.empty() || a.id < 0 || a.metric < 0 || a.metric > 1) {
        std::fprintf(stderr, "qcscene: telemetry-series --project P --object ID --metric 0|1\n");
        return 2;
    }
    qc::project::ProjectRef project;
    auto* control =
        dynamic_cast<qc::telemetry::CTelemetryControl*>(OpenTelemetryObject(a.path, a.id, project));
    if (!control) {
        std::fprintf(stderr, "qcscene: telemetry-series: no telemetry widget %d in \"%s\"\n", a.id,
                     a.path.c_str());
        return 1;
    }
    control->Declared(qc::telemetry::control::kMetric)->SetKeyValue(0, std::int32_t(a.metric));
    control->ResetDataSeries();
    const qc::telemetry::TelemetryDataSeries* series = control->BuildDataSeries(nullptr);
    if (!series) {
        std::fprintf(stderr, "qcscene: telemetry-series: no series\n");
        return 1;
    }
    for (std::size_t i = 0; i < series->times.size() && i < series->values.size(); ++i)
        std::printf("%.17g\t%.17g\n", series->times[i], series->values[i]);
    return 0;
}

int TelemetryTextCommand(const std::vector<std::string>& args) {
    const TelemetryArgs a = ReadTelemetryArgs(args);
    const std::string& path = a.path;
    const int id = a.id;
    int from = 0, to = -1;
    if (path.empty() || id < 0 || std::sscanf(a.frames.c_str(), "%d..%d", &from, &to) != 2 ||
        from < 0 || to < from || to - from > 1000000) {
        std::fprintf(stderr, "qcscene: telemetry-text --project P --object ID --frames A..B\n");
        return 2;
    }
    qc::project::ProjectRef project;
    auto* text =
        dynamic_cast<qc::telemetry::CTelemetryTextObject*>(OpenTelemetryObject(path, id, project));
    if (!text) {
        std::fprintf(stderr, "qcscene: telemetry-text: no telemetry text %d in \"%s\"\n", id,
                     path.c_str());
        return 1;
    }
    const int start = int(text->GetAbsoluteStartTime());
    for (int f = from; f <= to; ++f)
        std::printf("%d\t%s\n", f, text->TextAt(f - start).c_str());
    return 0;
}

} // namespace

QCSCENE_COMMAND("telemetry-text", "--project P --object ID --frames A..B", TelemetryTextCommand);
QCSCENE_COMMAND("telemetry-series", "--project P --object ID --metric 0|1", TelemetrySeriesCommand);

} // namespace qcscene
