// The "chart-full" fixture of qcscene make-fixture: 320 x 240, 25 fps, one scene of 50 frames on
// black with a chart over the frame: three titles, five palette entries, a diagram with two
// constant lines on the X axis, custom labels and strips on the X and Y axes, and three series of
// four points each with fixed values.
#include <string>

#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"

namespace {

constexpr int kFrames = 50;

template <class T> T* Make(int classId) {
    CBaseObject* object = CObjectFactory::Instance().Create(classId);
    auto* made = dynamic_cast<T*>(object);
    if (!made && object)
        object->Release();
    return made;
}

} // namespace

qc::project::ProjectRef MakeChartProject() {
    using namespace qc::chart;
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "chart-full";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Chart", kFrames, 0, true);

    auto* chart = Make<CChartObject>(kClassChart);
    auto* diagram = Make<CDiagramProperties>(kClassDiagram);
    if (!chart || !diagram)
        return {};
    chart->SetRect(0, 0, 320, 240);
    chart->SetStartAndDuration(0, kFrames, false);
    chart->SetTitle("Sales");
    for (int i = 0; i < 3; ++i)
        chart->AddTitle();
    for (int i = 0; i < 5; ++i)
        chart->AddPaletteEntry();
    diagram->SetStartAndDurationQuiet(0, kFrames);
    diagram->SetCreationLinks(0, 1);
    for (int i = 0; i < 2; ++i)
        diagram->AddItem(DiagramList::Lines, 0);
    for (int axis : {0, 1}) {
        diagram->AddItem(DiagramList::Labels, axis);
        diagram->AddItem(DiagramList::Strips, axis);
    }
    for (int s = 0; s < 3; ++s) {
        auto* series = Make<CSeriesProperties>(kClassSeries);
        if (!series)
            return {};
        series->SetStartAndDurationQuiet(0, kFrames);
        series->SetCreationLinks(0, 1);
        for (int p = 0; p < 4; ++p)
            series->AddPointWithValues(p * 100, (s + 1) * 1000 + p * 250, 0, 0, 0, false, "",
                                       "", "", 0x2A67AB, 255, true);
        diagram->AddChild(series);
        series->Release();
    }
    chart->AddChild(diagram);
    diagram->Release();
    scene.GetContainer()->Add(chart);
    chart->Release();
    return project;
}
