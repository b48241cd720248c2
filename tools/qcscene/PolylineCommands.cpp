// The "polyline" fixture of qcscene make-fixture: 320 x 240, 25 fps, one scene of 50 frames on
// black, each polyline on its own layer: a solid red zig-zag 8 wide with the variable group off,
// an open polyline with the gradient pen red to blue 10 wide, and a closed green triangle 4 wide
// showing 50 % of its path from 25 %.
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/project/Project.h"
#include "objects/polyline/PolylineObject.h"

namespace {

constexpr int kFrames = 50;

void SetEveryKey(CPolylineObject& polyline, const char* key, std::int32_t value) {
    CBaseParameter* p = polyline.FindParameter(key);
    for (int i = 0; p != nullptr && i < std::max(1, p->GetKeyPointCount()); ++i) {
        p->SetKeyValue(i, value);
    }
}

void SetEveryColour(CPolylineObject& polyline, const char* key, std::uint32_t value) {
    CBaseParameter* p = polyline.FindParameter(key);
    for (int i = 0; p != nullptr && i < p->GetKeyPointCount(); ++i) {
        p->SetKeyValue(i, value);
    }
}

// A polyline through the points (canvas pixels), on a layer of its own for the whole scene.
CPolylineObject* AddPolyline(qc::project::CScene& scene,
                             std::initializer_list<std::pair<double, double>> points, bool closed) {
    CBaseObject* object = CObjectFactory::Instance().Create(kClassPolyline);
    auto* polyline = dynamic_cast<CPolylineObject*>(object);
    if (polyline == nullptr) {
        if (object != nullptr) {
            object->Release();
        }
        return nullptr;
    }
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    for (auto [x, y] : points) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    polyline->SetRect(l, t, r, b);
    bool first = true;
    for (auto [x, y] : points) {
        auto* point =
            dynamic_cast<CServicePoint*>(CObjectFactory::Instance().Create(kClassControlPoint));
        if (point == nullptr) {
            polyline->Release();
            return nullptr;
        }
        point->SetRelativeRect((x - l) / (r - l), (y - t) / (b - t), (x - l) / (r - l),
                               (y - t) / (b - t));
        point->SetCreationLinks(0, 1);
        point->SetStartAndDurationQuiet(0, kFrames);
        point->m_TrackStartPoint = first ? 1 : 0;
        point->m_CP = {};
        point->m_CPRel = {};
        point->SetClosedPolygon(first && closed);
        first = false;
        polyline->AddChild(point);
        point->Release();
    }
    polyline->ApplyRelativeRects(false, true);
    polyline->SetStartAndDuration(0, kFrames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    polyline->SetOwnBlending(blending);
    polyline->SetVariableStrokeOff(true);
    scene.GetContainer()->Add(polyline);
    polyline->Release();
    return polyline;
}

} // namespace

qc::project::ProjectRef MakePolylineProject() {
    using qc::project::CProject;
    qc::project::ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "polyline";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Polyline", kFrames, 0, true);

    CPolylineObject* zigzag =
        AddPolyline(scene, {{20, 200}, {80, 40}, {140, 200}, {200, 40}, {260, 200}}, false);
    CPolylineObject* gradient = AddPolyline(scene, {{20, 20}, {300, 20}, {300, 120}}, false);
    CPolylineObject* triangle = AddPolyline(scene, {{40, 60}, {160, 60}, {100, 160}}, true);
    if (!zigzag || !gradient || !triangle) {
        return {};
    }
    zigzag->SetLineColor(0x0000FF);
    SetEveryKey(*zigzag, "PolylinePenWidth", 80);

    SetEveryKey(*gradient, "PenMode", kPenGradient);
    SetEveryKey(*gradient, "PolylinePenWidth", 100);
    SetEveryColour(*gradient, "PolylineColorFrom", 0x0000FF);
    SetEveryColour(*gradient, "PolylineColorTo", 0xFF0000);
    gradient->GetColorStops().clear();
    gradient->GetAlphaStops().clear();
    gradient->SetDefaultStops(true, true);

    triangle->SetLineColor(0x00FF00);
    SetEveryKey(*triangle, "PolylinePenWidth", 40);
    SetEveryKey(*triangle, "PolylineStart", 250);
    SetEveryKey(*triangle, "PolylineLength", 500);
    return project;
}

// The "polyline-variable" fixture: the same scene with the variable group on: a red zig-zag 10
// wide with round joins and caps, a gradient polyline red to blue 10 wide, and a half-opaque
// yellow stroke that crosses itself, drawn with the per-channel maximum.
qc::project::ProjectRef MakePolylineVariableProject() {
    using qc::project::CProject;
    qc::project::ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "polyline-variable";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Polyline", kFrames, 0, true);

    CPolylineObject* zigzag =
        AddPolyline(scene, {{20, 200}, {80, 40}, {140, 200}, {200, 40}, {260, 200}}, false);
    CPolylineObject* gradient = AddPolyline(scene, {{20, 20}, {300, 20}, {300, 120}}, false);
    CPolylineObject* crossing =
        AddPolyline(scene, {{40, 60}, {180, 150}, {180, 60}, {40, 150}}, false);
    if (!zigzag || !gradient || !crossing) {
        return {};
    }
    for (CPolylineObject* p : {zigzag, gradient, crossing}) {
        p->SetVariableStrokeOff(false);
        SetEveryKey(*p, "VPolylineUseRound", 1);
        SetEveryKey(*p, "VPolyCap", 1);
        SetEveryKey(*p, "VPolyCapMode", 0);
        SetEveryKey(*p, "VPolylineConstWeight", 1);
    }
    zigzag->SetLineColor(0x0000FF);
    SetEveryKey(*zigzag, "PolylinePenWidth", 100);

    SetEveryKey(*gradient, "PenMode", kPenGradient);
    SetEveryKey(*gradient, "PolylinePenWidth", 100);
    SetEveryColour(*gradient, "PolylineColorFrom", 0x0000FF);
    SetEveryColour(*gradient, "PolylineColorTo", 0xFF0000);
    gradient->GetColorStops().clear();
    gradient->GetAlphaStops().clear();
    gradient->SetDefaultStops(true, true);

    crossing->SetLineColor(0x00FFFF);
    SetEveryKey(*crossing, "PolylinePenWidth", 140);
    SetEveryKey(*crossing, "PolylinePenOpacity", 160);
    SetEveryKey(*crossing, "VPolylineUseMax", 1);
    return project;
}

// A polyline through the points on a layer of its own (other fixtures bind to it).
CPolylineObject* AddFixturePolyline(qc::project::CScene& scene,
                                    std::initializer_list<std::pair<double, double>> points,
                                    bool closed) {
    return AddPolyline(scene, points, closed);
}
