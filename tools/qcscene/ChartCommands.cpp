// chart-build and chart-layout: a stored chart's kit content as the builds make it, and the
// renderer's layout of it.
//   chart-build --project P --object ID [--frame F] --dump-kit
//   chart-layout --project P --object ID [--frame F]
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "app/kinds/ProgramKinds.h"
#include "model/container/ObjectsContainer.h"
#include "objects/chart/ChartObject.h"
#include "platform/chart/ChartKit.h"
#include "platform/chart/ChartRenderer.h"

namespace {

using Args = std::vector<std::string>;

// Prints the kit content or the JSON layout of one chart in a stored project, as two commands that
// share their argument parsing and project opening. A command parses into this struct, has
// OpenChart set the frame and find the chart, and prints the result to standard output, while
// messages go to standard error. Wrong arguments end with code 2, a project or chart that cannot
// be opened with 1.
struct ChartArgs {
    std::string project;
    // -1 stands for an object that was not given; 0 is accepted as an ID.
    int object = -1, frame = 0;
    bool dump = false;
};

bool Parse(const Args& args, ChartArgs& out, const char* command) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dump-kit") {
            out.dump = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "qcscene: %s: \"%s\" wants a value\n", command, args[i].c_str());
            return false;
        }
        // Takes the value and moves past it, so the option's name is args[i - 1] from here on.
        const std::string& v = args[++i];
        try {
            if (args[i - 1] == "--project")
                out.project = v;
            else if (args[i - 1] == "--object")
                out.object = std::stoi(v);
            else if (args[i - 1] == "--frame")
                out.frame = std::stoi(v);
            else {
                std::fprintf(stderr, "qcscene: %s: bad argument \"%s\"\n", command,
                             args[i - 1].c_str());
                return false;
            }
        } catch (const std::exception&) {
            // Reached when std::stoi finds no number or one too large for an int.
            std::fprintf(stderr, "qcscene: %s: \"%s\" is not a whole number\n", command, v.c_str());
            return false;
        }
    }
    if (out.project.empty() || out.object < 0) {
        std::fprintf(stderr, "qcscene: %s --project P --object ID [--frame F]%s\n", command,
                     std::string(command) == "chart-build" ? " --dump-kit" : "");
        return false;
    }
    return true;
}

// The caller passes in the project reference and keeps it while it uses the returned chart. On
// null the message has already been printed.
qc::chart::CChartObject* OpenChart(const ChartArgs& a, qc::project::ProjectRef& project,
                                   const char* command) {
    qc::app::RegisterProgramKinds();
    project = qcscene::OpenStoredProject(a.project);
    if (!project) {
        std::fprintf(stderr, "qcscene: %s: cannot open \"%s\"\n", command, a.project.c_str());
        return nullptr;
    }
    CObjectsContainer* container = qcscene::FirstSceneContainer(*project);
    // The time is set before the lookup, so the chart is built or laid out for the wanted frame.
    container->SetCurrentTime(a.frame, false);
    auto* chart = dynamic_cast<qc::chart::CChartObject*>(container->FindObjectByID(a.object));
    // The cast gives null both for an unknown ID and for an object of another kind, so one message
    // covers both.
    if (!chart)
        std::fprintf(stderr, "qcscene: %s: object %d is not a chart\n", command, a.object);
    return chart;
}

int ChartBuild(const Args& args) {
    ChartArgs a;
    if (!Parse(args, a, "chart-build") || !a.dump) {
        if (!a.dump)
            std::fprintf(stderr, "qcscene: chart-build wants --dump-kit\n");
        return 2;
    }
    qc::project::ProjectRef project;
    qc::chart::CChartObject* chart = OpenChart(a, project, "chart-build");
    if (!chart)
        return 1;
    // The content is rebuilt before it is dumped, so the output reflects the frame set in
    // OpenChart.
    chart->RebuildContent();
    chart->GetContent()->Dump(std::cout);
    return 0;
}

int ChartLayout(const Args& args) {
    ChartArgs a;
    if (!Parse(args, a, "chart-layout"))
        return 2;
    qc::project::ProjectRef project;
    qc::chart::CChartObject* chart = OpenChart(a, project, "chart-layout");
    if (!chart)
        return 1;
    std::cout << chartkit::LayoutJson(chart->LayoutAtOwnSize()) << "\n";
    return 0;
}

} // namespace

QCSCENE_COMMAND("chart-build", "--project P --object ID [--frame F] --dump-kit", ChartBuild);
QCSCENE_COMMAND("chart-layout", "--project P --object ID [--frame F]", ChartLayout);
