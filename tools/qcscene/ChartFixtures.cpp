// The "chart-full" fixture of qcscene make-fixture: 320 x 240, 25 fps, one scene of 50 frames on
// black with a chart over the frame: three titles, five palette entries, a diagram with two
// constant lines on the X axis, custom labels and strips on the X and Y axes, and three series of
// four points each with fixed values.
#include <array>
#include <string>

#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"
#include <vector>

namespace {

constexpr int kFrames = 50;

template <class T> T* Make(int classId) {
    CBaseObject* object = CObjectFactory::Instance().Create(classId);
    auto* made = dynamic_cast<T*>(object);
    if (!made && object)
        object->Release();
    return made;
}

// A 320 x 240, 25 fps project of the title with one black scene of 50 frames.
qc::project::ProjectRef MakeChartFixtureProject(const std::string& title) {
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = title;
    qc::AddSolidScene(*project, "Chart", kFrames, 0, true);
    return project;
}

qc::project::CScene& FirstScene(qc::project::CProject& project) {
    return *dynamic_cast<qc::project::CScene*>(project.GetScene(0).Get());
}

} // namespace

qc::project::ProjectRef MakeChartProject() {
    using namespace qc::chart;
    qc::project::ProjectRef project = MakeChartFixtureProject("chart-full");
    qc::project::CScene& scene = FirstScene(*project);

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
            series->AddPointWithValues(p * 100, (s + 1) * 1000 + p * 250, 0, 0, 0, false, "", "",
                                       "", 0x2A67AB, 255, true);
        diagram->AddChild(series);
        series->Release();
    }
    chart->AddChild(diagram);
    diagram->Release();
    scene.GetContainer()->Add(chart);
    chart->Release();
    return project;
}

namespace {

// A drawn-chart fixture: its series style, the series' values (each point's values 1..4) and
// the settings that differ from a new series.
struct DrawnFixture {
    const char* name;
    int style;
    std::vector<std::vector<std::array<int, 4>>> series;
    std::vector<std::pair<const char*, int>> settings;
};

const std::vector<DrawnFixture>& DrawnFixtures() {
    static const std::vector<DrawnFixture> fixtures = {
        {"chart-bar3", 0, {{{1, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}}}, {{"StlColorEach", 0}}},
        {"chart-line",
         4,
         {{{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}}},
         {{"StlColorEach", 0}}},
        {"chart-stacked",
         1,
         {{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}, {{2, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}},
         {{"StlColorEach", 0}}},
        {"chart-area",
         9,
         {{{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}}},
         {{"StlColorEach", 0}}},
        {"chart-pie",
         15,
         {{{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}},
         {{"StlExplodedDistancePercent", 0}}},
        {"chart-doughnut",
         15,
         {{{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}},
         {{"HolePercent", 50}, {"StlExplodedDistancePercent", 0}}},
        {"chart-pie-labels",
         15,
         {{{10, 0, 0, 0}, {25, 0, 0, 0}, {40, 0, 0, 0}}},
         {{"StlExplodedDistancePercent", 0}, {"LblVisible", 1}, {"LblPositionP", 1}}},
        {"chart-funnel-labels",
         23,
         {{{40, 0, 0, 0}, {25, 0, 0, 0}, {10, 0, 0, 0}}},
         {{"LblVisible", 1}, {"LblPositionF", 2}}},
        {"chart-point-labels",
         2,
         {{{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}}},
         {{"StlColorEach", 0}, {"LblVisible", 1}, {"LblAngle", 45}}},
        {"chart-pie3d", 16, {{{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}}, {}},
        {"chart-torus", 17, {{{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}}, {}},
        {"chart-radar5",
         19,
         {{{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}}},
         {{"StlColorEach", 0}}},
        {"chart-funnel", 23, {{{4, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}}, {}},
        {"chart-pyramid", 24, {{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}}, {}},
        {"chart-range", 13, {{{3, 1, 0, 0}, {4, 2, 0, 0}, {5, 1, 0, 0}}}, {{"StlColorEach", 0}}},
        {"chart-candle", 27, {{{1, 5, 2, 4}, {2, 5, 4, 3}, {1, 4, 2, 3}}}, {{"StlColorEach", 0}}},
    };
    return fixtures;
}

const DrawnFixture* FindDrawnFixture(const std::string& name) {
    for (const DrawnFixture& f : DrawnFixtures())
        if (name == f.name)
            return &f;
    return nullptr;
}

} // namespace

bool IsChartFixture(const std::string& name) {
    return FindDrawnFixture(name) != nullptr;
}

// 320 x 240, 25 fps, one scene of 50 frames with a chart over the frame: its plot on a solid
// pink (255, 224, 240) ground without grid lines or bands, the Y axis 0 to 5, the legend at the
// right; point labels off.
//   chart-bar3: one bar series, values 1, 2, 4 at arguments 0, 1, 2.
//   chart-line: one line series with markers, values 1, 3, 2, 4.
//   chart-stacked: two stacked bar series, (1, 2, 3) and (2, 1, 1).
//   chart-area: one area series, values 1, 3, 2, 4.
//   chart-pie, chart-doughnut (hole 50 %; both not exploded), chart-pie3d, chart-torus: values
//   1, 1, 2.
//   chart-pie-labels: a pie of 10, 25, 40 with its labels inside; chart-funnel-labels: a funnel of
//   40, 25, 10 with its labels in the middle of the segments; chart-point-labels: points 1, 3, 2
//   with their labels up to the right (label angle 45).
//   chart-radar5: a radar line of 1, 3, 2, 4, 5.
//   chart-funnel: 4, 3, 2, 1; chart-pyramid: 1, 2, 3.
//   chart-range: range bars 1-3, 2-4, 1-5; chart-candle: (low, high, open, close) (1, 5, 2, 4),
//   (2, 5, 4, 3), (1, 4, 2, 3).
qc::project::ProjectRef MakeChartFixture(const std::string& name) {
    using namespace qc::chart;
    qc::project::ProjectRef project = MakeChartFixtureProject(name);
    qc::project::CScene& scene = FirstScene(*project);
    auto* chart = Make<CChartObject>(kClassChart);
    auto* diagram = Make<CDiagramProperties>(kClassDiagram);
    if (!chart || !diagram)
        return {};
    chart->SetRect(0, 0, 320, 240);
    chart->SetStartAndDuration(0, kFrames, false);
    chart->SetTitle(name);
    qc::chart::SetChartSetting(*chart, "DgrmBackgroundColor", 0xF0E0FF);
    qc::chart::SetChartSetting(*chart, "DgrmBackgroundFillStyle", 1);
    diagram->SetStartAndDurationQuiet(0, kFrames);
    diagram->SetCreationLinks(0, 1);
    qc::chart::SetChartSetting(*diagram, "XAxisInterlaced", 0);
    qc::chart::SetChartSetting(*diagram, "XAxsGridLinesVisible", 0);
    qc::chart::SetChartSetting(*diagram, "YAxsGridLinesVisible", 0);
    qc::chart::SetChartSetting(*diagram, "YAxsRangeAutoRange", 0);
    qc::chart::SetChartSetting(*diagram, "YAxsRangeMinValue", 0);
    qc::chart::SetChartSetting(*diagram, "YAxsRangeMaxValue", 500);
    const DrawnFixture* fixture = FindDrawnFixture(name);
    if (!fixture)
        return {};
    int n = 0;
    for (const auto& list : fixture->series) {
        auto* series = Make<CSeriesProperties>(kClassSeries);
        if (!series)
            return {};
        series->SetStartAndDurationQuiet(0, kFrames);
        series->SetCreationLinks(0, 1);
        series->SetTitle("Series " + std::to_string(++n));
        qc::chart::SetChartSetting(*series, "Style", fixture->style);
        qc::chart::SetChartSetting(*series, "StlFillStyle", 1);
        qc::chart::SetChartSetting(*series, "LblVisible", 0);
        qc::chart::SetChartSetting(*series, "StlMarkerVisible", 1);
        for (const auto& [key, value] : fixture->settings)
            qc::chart::SetChartSetting(*series, key, value);
        for (std::size_t p = 0; p < list.size(); ++p)
            series->AddPointWithValues(std::int32_t(p) * 100, list[p][0] * 100, list[p][1] * 100,
                                       list[p][2] * 100, list[p][3] * 100, false, "", "", "", 0,
                                       255, true);
        diagram->AddChild(series);
        series->Release();
    }
    chart->AddChild(diagram);
    diagram->Release();
    scene.GetContainer()->Add(chart);
    chart->Release();
    return project;
}
