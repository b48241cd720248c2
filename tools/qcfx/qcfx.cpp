// qcfx: picture effects on fixture projects, through the program's own model.
//   qcfx make (--clip C --size WxH --rate R --frames N | --in F.vproj --object ID) --out P.vproj
//        [--effect CLASS[@START:DUR] [--set KEY=V]... [--keys KEY=F:V,...]...
//        [--property NAME=V]...]... [--mix-out F]
//        [--mix F --transition CLASS[:KEY=V,...]]
//       --clip makes a project of one scene holding a full-frame video object on the clip;
//       --in takes a stored project and the object the effects go on. Each --effect attaches an
//       effect (class id or class name) over frames START..START+DUR of its parent (default: the
//       parent's span); --set gives a parameter (by storage key) one value, --keys gives it key
//       frames at the effect's frames; --property NAME=V hands the effect a named value (in the
//       order given among the --set options); --choose KEY=V sets a parameter as a grid edit does
//       (the effect reacts to the change, e.g. a model chosen by index); --resource N=FILE adds the
//       image file to the project's library and makes it the effect's resource N. --mix-out F puts
//       a second object on the clip's layer that overlaps the end of the first by F frames (no
//       transition). --mix F does the same and gives the incoming object a mix-in transition of
//       the effect CLASS (its parameters set by KEY=V): a transition project whose one scene holds
//       a root object carrying the effect over the F frames. When the settings name a wipe's or
//       push's mode that has an opposite (ModeSide, ModeDoor, ModeCenter, ModeClock), the outgoing
//       object takes the other side of a cross transition as its mix-out, the effect run the
//       other way in the opposite mode ("Directly" off); otherwise the outgoing clip fades out
//       over the incoming one. The project keeps them embedded in its file.
//       Prints each effect's id.
//        [--trajectory "X,Y@F[:MODE[:DELAY[:KEY]]];..."]
//       --trajectory moves the object along points: a trajectory effect over its span with one
//       point effect per entry at (X, Y) from its frame F, in MODE (0 linear, 1 hold, 2 jump,
//       3 spline, 4 Bezier; default 0) resting DELAY frames, a key point unless KEY is 0.
//        [--move-map "X,Y[:FLAG];...@FPS"]
//       --move-map builds a movement map of those points (FLAG 1 tracked, the default; any other
//       value untracked: the map puts such a point on the line between its tracked neighbours,
//       and keeps the points from the first tracked one to the last) at FPS map points a second,
//       kept in the movement-map project P.mproj beside the output, and moves the object along it:
//       a trajectory with one movement-map effect whose anchor is the object's centre, lasting the
//       map's time on the scene. Prints the trajectory's and the map effect's ids.
//        [--tick-clock MS]
//       --tick-clock fixes the millisecond clock the effects take their seeds from (the same
//       flares, drops and noise on every run).
//   qcfx params P.vproj --object ID --at F [--describe]
//       prints "KEY=VALUE" for every parameter of the object (or effect) at its frame F; with
//       --describe, one line per parameter of everything it was built with instead (kind, key,
//       parent, texts, unit, divider and step, flags, range, key points, choices).
//   qcfx make-delogo-presets DIR
//       writes the built-in de-logo presets as DIR/DeLogoPresets.vproj (one scene per preset,
//       its first object carrying the chain): the file the program reads when it is installed
//       as Resources/PROJECT/DeLogoPresets.
//   qcfx where P.vproj --object ID --at F
//       prints "rect L T R B", the object's draw rectangle at scene frame F.
//   qcfx convert-map P.vproj --object ID [--tolerance T] [--curve C] [--area-delta A]
//        [--curve-delta D] [--max-section L] [--area-off] [--hide-lost]
//       converts the map of movement-map effect ID (C < 0: a polyline, else Bezier) and prints
//       "counts N M", the simplified points ("simple X Y INDEX") or the Bezier control points
//       ("control X Y"), then the exported "point X Y", "time F" and "hidden F LENGTH" lines.
//   qcfx shattered-pattern P.vproj --object ID [--at F] [--size WxH]
//       prints the crack pattern of the shattered-glass effect ID at its frame F for a picture of
//       W x H (default: the project's frame) as JSON: {"seed": S, "polygons": [[[x, y], ...], ...]}
//       with every coordinate as the float it is (9 significant digits).
//   qcfx shattered-mesh P.vproj --object ID [--at F] [--size WxH]
//       builds the effect's shard mesh and prints "shards N triangles T walls W", then one line
//       per shard: "shard I front FIRST COUNT side FIRST COUNT centroid X Y distance D direction
//       X Y random R".
//   qcfx shattered-render P.vproj --frame F --out OUT.png
//       draws frame F of the project's first scene on a GL device without a display (exit status
//       3 when none starts) and writes it as PNG.
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../qcscene/GLDevice.h"
#include "ParameterDescription.h"
#include "ToolArgs.h"
#include "ToolFiles.h"
#include "app/kinds/DeLogoPresets.h"
#include "app/kinds/ProgramKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/VisualEffect.h"
#include "effects/movement/MoveEffectEx.h"
#include "effects/movement/MoveMapEffect.h"
#include "effects/movement/MovePointEffect.h"
#include "effects/transitions/ShatteredEffect.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/BaseKeyPoints.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/project/MoveMapBuilder.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/TransitionProject.h"
#include "pixel/kernels/TickClock.h"
#include "platform/imagekit/ImageKit.h"

namespace {

using Args = std::vector<std::string>;
// The millisecond clock effects take their seeds from, fixed by --tick-clock.
std::uint32_t g_fixedTicks = 0;
using qc::project::ProjectRef;
using qctools::Usage;

const char kUsage[] =
    "usage: qcfx make (--clip C --size WxH --rate R --frames N | --in F.vproj --object ID)\n"
    "                 --out P.vproj [--effect CLASS[@START:DUR] [--set KEY=V]...\n"
    "                 [--keys KEY=F:V,...]... [--property NAME=V]...]... [--mix-out F]\n"
    "                 [--mix F --transition CLASS[:KEY=V,...]] [--tick-clock MS]\n"
    "                 [--trajectory \"X,Y@F[:MODE[:DELAY[:KEY]]];...\"]\n"
    "                 [--move-map \"X,Y[:FLAG];...@FPS\"]\n"
    "       qcfx params P.vproj --object ID --at F [--describe]\n"
    "       qcfx make-delogo-presets DIR\n"
    "       qcfx where P.vproj --object ID --at F\n"
    "       qcfx convert-map P.vproj --object ID [--tolerance T] [--curve C] [--area-delta A]\n"
    "                 [--curve-delta D] [--max-section L] [--area-off] [--hide-lost]\n"
    "       qcfx shattered-pattern|shattered-mesh P.vproj --object ID [--at F] [--size WxH]\n"
    "       qcfx shattered-render P.vproj --frame F --out OUT.png\n"
    "CLASS is a class id (1400) or a class name (CFadeIn); KEY a parameter's storage key.\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n";

struct KeyPoint {
    int frame;
    std::int32_t value;
    double real = 0; // the value as written, for key-framed doubles
};
struct ParamSetting {
    std::string key;
    std::vector<KeyPoint> keys; // one key without a frame for --set
    bool constant = false;
    bool property = false; // --property: a named value handed to the effect's SetProperty
};
struct EffectRequest {
    std::string cls;
    std::optional<int> start, duration;
    std::vector<ParamSetting> settings;
    std::vector<std::pair<std::string, std::string>> choices; // --choose KEY=V
    std::vector<std::pair<int, std::string>> resources;       // --resource N=FILE
};

std::pair<std::string, std::string> SplitAt(const std::string& text, char c, const char* what) {
    const auto at = text.find(c);
    if (at == std::string::npos || at == 0)
        throw Usage{std::string(what) + " wants " + (c == '=' ? "KEY=VALUE" : "A:B") + ": \"" +
                    text + "\""};
    return {text.substr(0, at), text.substr(at + 1)};
}

struct TrajectoryPoint {
    double x = 0, y = 0;
    int frame = 0, mode = 0, delay = 0;
    bool key = true;
};

std::vector<TrajectoryPoint> ParseTrajectory(const std::string& text) {
    std::vector<TrajectoryPoint> points;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t semi = std::min(text.find(';', from), text.size());
        const std::string entry = text.substr(from, semi - from);
        from = semi + 1;
        if (entry.empty())
            continue;
        auto [xy, rest] = SplitAt(entry, '@', "--trajectory X,Y@F");
        auto [x, y] = SplitAt(xy, ',', "--trajectory X,Y@F");
        TrajectoryPoint p;
        const auto px = qctools::ParseFinite(x, -1e7, 1e7), py = qctools::ParseFinite(y, -1e7, 1e7);
        if (!px || !py)
            throw Usage{"--trajectory wants finite coordinates: \"" + entry + "\""};
        p.x = *px;
        p.y = *py;
        std::vector<std::string> fields;
        std::size_t f = 0;
        while (f <= rest.size()) {
            const std::size_t colon = std::min(rest.find(':', f), rest.size());
            fields.push_back(rest.substr(f, colon - f));
            f = colon + 1;
        }
        if (fields.size() > 4)
            throw Usage{"--trajectory wants X,Y@F[:MODE[:DELAY[:KEY]]]: \"" + entry + "\""};
        p.frame = int(qctools::WholeArgument(fields[0], 0, 1000000, "a point's frame"));
        if (fields.size() > 1)
            p.mode = int(qctools::WholeArgument(fields[1], 0, 4, "a point's mode"));
        if (fields.size() > 2)
            p.delay = int(qctools::WholeArgument(fields[2], 0, 1000000, "a point's delay"));
        if (fields.size() > 3)
            p.key = qctools::WholeArgument(fields[3], 0, 1, "a point's key flag") != 0;
        points.push_back(p);
    }
    if (points.empty())
        throw Usage{"--trajectory wants at least one point"};
    return points;
}

// A trajectory effect over the parent's span and rectangle (printed), or null.
CBaseObject* AttachTrajectory(CObjectsContainer& container, CBaseObject* parent) {
    CBaseObject* trajectory = CObjectFactory::Instance().Create(kClassMoveEffectEx);
    if (!trajectory)
        return nullptr;
    trajectory->SetStartAndDuration(0, parent->GetDuration(), false);
    trajectory->SetRect(parent->GetLeft(), parent->GetTop(), parent->GetRight(),
                        parent->GetBottom());
    const bool attached = container.AttachEffect(parent, trajectory, -1) != 0;
    trajectory->Release();
    if (!attached)
        return nullptr;
    std::printf("effect %d %d %s\n", trajectory->GetObjectId(), kClassMoveEffectEx,
                trajectory->GetRuntimeClassName());
    return trajectory;
}

// A trajectory over the parent's span with one point effect per entry.
bool AddTrajectory(CObjectsContainer& container, CBaseObject* parent,
                   const std::vector<TrajectoryPoint>& points) {
    CBaseObject* trajectory = AttachTrajectory(container, parent);
    if (!trajectory)
        return false;
    for (const TrajectoryPoint& p : points) {
        auto* point = dynamic_cast<qc::effects::CMovePointEffect*>(
            CObjectFactory::Instance().Create(kClassMovePointEffect));
        if (!point)
            return false;
        point->SetStartAndDurationQuiet(p.frame, 0);
        point->SetPosition(p.x, p.y);
        point->SetMode(p.mode);
        point->SetDelay(p.delay);
        point->SetKeyPoint(p.key);
        const bool ok = container.AttachEffect(parent, point, -1) != 0;
        point->Release();
        if (!ok)
            return false;
        std::printf("point %d\n", point->GetObjectId());
    }
    // The points keep their places relative to the moved object's rectangle.
    trajectory->UpdateMotionLinks(nullptr);
    trajectory->RelinkPathPoints();
    trajectory->RebuildPath(1);
    container.UpdateObjectPosition(parent);
    return true;
}

std::int32_t ValueArgument(const std::string& text) {
    return std::int32_t(qctools::WholeArgument(text, INT32_MIN, INT32_MAX, "a value"));
}

// A whole number for integer and switch parameters; a key-framed double takes any finite number.
KeyPoint Value(int frame, const std::string& text) {
    const std::optional<double> real = qctools::ParseFinite(text);
    if (!real)
        throw Usage{"a value wants a number: \"" + text + "\""};
    const bool whole = *real == std::floor(*real) && *real >= INT32_MIN && *real <= INT32_MAX;
    return {frame, whole ? ValueArgument(text) : 0, *real};
}

int ClassIdOf(const std::string& name) {
    if (auto id = qctools::ParseInteger(name, 0, 0xFFFF))
        return CObjectFactory::Instance().IsRegistered(int(*id)) ? int(*id) : -1;
    for (int id = 0; id < 0x4000; ++id) {
        if (!CObjectFactory::Instance().IsRegistered(id))
            continue;
        CBaseObject* o = CObjectFactory::Instance().Create(id);
        const bool match = o && name == o->GetRuntimeClassName();
        if (o)
            o->Release();
        if (match)
            return id;
    }
    return -1;
}

CObjectsContainer* FirstContainer(qc::project::CProject& project) {
    auto* scene = project.GetScenes().empty()
                      ? nullptr
                      : dynamic_cast<qc::project::CScene*>(project.GetScene(0).Get());
    return scene ? scene->GetContainer() : nullptr;
}

ProjectRef OpenProject(const std::string& path) {
    ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context) || !FirstContainer(*project))
        return {};
    return project;
}

struct MapRequest {
    std::vector<std::pair<double, double>> points;
    std::vector<int> flags;
    double fps = 30;
};

MapRequest ParseMoveMap(const std::string& text) {
    MapRequest map;
    const auto at = text.rfind('@');
    if (at == std::string::npos)
        throw Usage{"--move-map wants \"X,Y[:FLAG];...@FPS\""};
    const auto fps = qctools::ParseFinite(text.substr(at + 1), 0.001, 1000);
    if (!fps)
        throw Usage{"--move-map wants a rate in 0.001..1000 after @"};
    map.fps = *fps;
    const std::string list = text.substr(0, at);
    std::size_t from = 0;
    while (from < list.size()) {
        const std::size_t semi = std::min(list.find(';', from), list.size());
        std::string entry = list.substr(from, semi - from);
        from = semi + 1;
        if (entry.empty())
            continue;
        int flag = 1;
        if (const auto colon = entry.find(':'); colon != std::string::npos) {
            flag = int(qctools::WholeArgument(entry.substr(colon + 1), 0, 255, "a map flag"));
            entry.resize(colon);
        }
        auto [x, y] = SplitAt(entry, ',', "--move-map X,Y");
        const auto px = qctools::ParseFinite(x, -1e7, 1e7), py = qctools::ParseFinite(y, -1e7, 1e7);
        if (!px || !py)
            throw Usage{"--move-map wants finite coordinates: \"" + entry + "\""};
        map.points.emplace_back(*px, *py);
        map.flags.push_back(flag);
    }
    if (map.points.empty())
        throw Usage{"--move-map wants at least one point"};
    if (std::find(map.flags.begin(), map.flags.end(), 1) == map.flags.end())
        throw Usage{"--move-map wants at least one tracked point"};
    return map;
}

// The movement-map project of the map: one scene of one free shape, as long as the map, whose
// trajectory holds one record per map point (tracked ones as key points).
bool WriteMoveMapProject(const MapRequest& map, int width, int height, const std::string& path) {
    ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(width, height);
    project->SetFrameRate(map.fps);
    auto* scene = dynamic_cast<qc::project::CScene*>(project->AddNewScene().Get());
    if (!scene)
        return false;
    const int frames = int(map.points.size());
    scene->SetDuration(frames, false, nullptr);
    CObjectsContainer& container = *scene->GetContainer();
    // A tracking project: its trajectories keep their per-frame records.
    container.SetTrackingMode(1);
    CBaseObject* shape = CObjectFactory::Instance().Create(kClassFreeShape);
    if (!shape)
        return false;
    shape->SetRect(0, 0, width, height);
    shape->SetStartAndDuration(0, frames, false);
    container.Add(shape, -1);
    shape->Release();
    auto* trajectory = dynamic_cast<qc::effects::CMoveEffectEx*>(
        CObjectFactory::Instance().Create(kClassMoveEffectEx));
    if (!trajectory)
        return false;
    trajectory->SetStartAndDuration(0, frames, false);
    std::vector<PathFrameRecord> records;
    std::vector<std::uint8_t> states;
    for (std::size_t i = 0; i < map.points.size(); ++i) {
        const CPointD p{map.points[i].first, map.points[i].second};
        records.push_back({p, p, {}});
        states.push_back(map.flags[i] == 1 ? 1 : 0);
    }
    trajectory->SetFrameRecords(std::move(records), std::move(states));
    const bool attached = container.AttachEffect(shape, trajectory, -1) != 0;
    trajectory->Release();
    return attached && qc::SaveFixtureProject(*project, path);
}

// A trajectory over the parent with one movement-map effect on a new map of the project's library.
bool AddMoveMap(qc::project::CProject& project, CObjectsContainer& container, CBaseObject* parent,
                const MapRequest& request, const std::string& out) {
    const std::string mproj = std::filesystem::path(out).replace_extension(".mproj").string();
    if (!WriteMoveMapProject(request, project.GetWidth(), project.GetHeight(), mproj))
        return false;
    CResourceLibrary* store =
        project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
    if (!store)
        return false;
    auto map = MyMem::TRefPtr<CResourceMoveMap>::Adopt(new CResourceMoveMap(nullptr));
    // The project file goes into the library's file with the map.
    if (!map->LoadFromFile(std::filesystem::absolute(mproj).string()))
        return false;
    if (map->GetResourceUID().empty())
        map->SetResourceUID(MakeResourceUID());
    map->SetSrcFrameRate(request.fps);
    map->SetSourceSize({project.GetWidth(), project.GetHeight()});
    // The same points the library measures from the map's project when the file opens.
    qc::project::ProjectRef measured = OpenProject(mproj);
    if (!measured)
        return false;
    qc::project::BuildMoveMap(*measured, map.Get());
    const ResourceObjectRef added = store->AddResource(ResourceObjectRef(map.Get()), false);
    if (!added)
        return false;
    CBaseObject* trajectory = AttachTrajectory(container, parent);
    if (!trajectory)
        return false;
    auto* effect = dynamic_cast<qc::effects::CMoveMapEffect*>(
        CObjectFactory::Instance().Create(kClassMoveMapEffect));
    if (!effect)
        return false;
    const CRectD r = parent->GetRectF();
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    effect->CDiagramEntity::SetRect(cx, cy, cx, cy);
    effect->SetStartAndDurationQuiet(0, 1);
    const bool ok = container.AttachEffect(parent, effect, -1) != 0;
    effect->Release();
    if (!ok)
        return false;
    effect->SetResource(0, ResourceRef(added.Get()));
    effect->MapParameter()->SetKeyValue(0, std::int32_t(added->GetObjectID()));
    effect->SetStartAndDurationQuiet(
        0, std::clamp(effect->GetMapDurationFrames(), 1, std::max(1, parent->GetDuration())));
    effect->RefreshMapTimes();
    trajectory->UpdateMotionLinks(nullptr);
    container.UpdateObjectPosition(parent);
    std::printf("map %d %d %s %zu\n", effect->GetObjectId(), kClassMoveMapEffect,
                effect->GetRuntimeClassName(), effect->GetPointCount());
    return true;
}

// The program's kinds and the project a command reads (null with the message when it does not
// open).
ProjectRef OpenForCommand(const std::string& path, const char* command) {
    qc::app::RegisterProgramKinds();
    ProjectRef project = OpenProject(path);
    if (!project)
        std::fprintf(stderr, "qcfx: %s: cannot open \"%s\"\n", command, path.c_str());
    return project;
}

// Key positions run over the parameter's owner: frame F of D frames is F / (D - 1).
void Apply(CBaseObject& effect, const ParamSetting& setting) {
    if (setting.property) {
        PropertyValue value = setting.keys.front().value;
        effect.SetProperty(setting.key, value);
        return;
    }
    CBaseParameter* p = effect.FindParameter(setting.key.c_str());
    if (!p)
        throw Usage{std::string("the effect has no parameter \"") + setting.key + "\""};
    auto* real = dynamic_cast<CParameterComplexDouble*>(p);
    if (!real)
        for (const KeyPoint& k : setting.keys)
            if (k.real != double(k.value))
                throw Usage{"\"" + setting.key + "\" wants whole numbers"};
    if (setting.constant) {
        if (dynamic_cast<CParameterComplexLong*>(p))
            SetConstantValue(p, setting.keys.front().value);
        else if (real)
            real->SetStartEndValues(setting.keys.front().real, setting.keys.front().real);
        else if (auto* on = dynamic_cast<CParameterComplexBool*>(p))
            on->SetStartEndValues(setting.keys.front().value != 0, setting.keys.front().value != 0);
        else
            p->SetKeyValue(0, setting.keys.front().value);
        return;
    }
    const int span = std::max(1, effect.GetDuration() - 1);
    if (real) {
        real->DeleteAllPoints();
        for (std::size_t i = 0; i < setting.keys.size(); ++i)
            real->AppendKeyPoint(std::clamp(double(setting.keys[i].frame) / span, 0.0, 1.0),
                                 setting.keys[i].real, i == 0 ? 1 : 0, 3, 0, 0);
        real->SetChangingMode(setting.keys.size() > 1 ? 2 : 0, true);
        real->RecalcCurves();
        return;
    }
    auto* keyed = dynamic_cast<CParameterComplexLong*>(p);
    if (!keyed)
        throw Usage{"\"" + setting.key + "\" takes no key frames"};
    keyed->DeleteAllPoints();
    for (std::size_t i = 0; i < setting.keys.size(); ++i)
        keyed->AppendKeyPoint(std::clamp(double(setting.keys[i].frame) / span, 0.0, 1.0),
                              setting.keys[i].value, i == 0 ? 1 : 0, 3, 0, 0);
    // More than one key: the value runs linearly from key to key (a constant keeps the first).
    keyed->SetChangingMode(setting.keys.size() > 1 ? 2 : 0, true);
    keyed->RecalcCurves();
}

// The mode of a wipe or push run the other way, whose shown part is then what the entering
// side's leaves: right to left against left to right, a circle in against a circle out, counter
// clockwise against clockwise, and so on. nullopt for a mode without one.
std::optional<std::int32_t> OppositeMode(const std::string& key, std::int32_t mode) {
    using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;
    static const std::map<std::string, Pairs> kOpposites = {
        {"ModeSide",
         {{1200, 1201}, {1202, 1203}, {1204, 1206}, {1205, 1207}, {2200, 2201}, {2202, 2203}}},
        {"ModeDoor", {{1100, 1101}, {1102, 1103}}},
        {"ModeCenter", {{1300, 1301}, {1302, 1303}, {1304, 1305}, {1306, 1307}}},
        {"ModeClock", {{1, 2}, {4, 5}, {7, 8}, {10, 11}, {13, 14}, {15, 16}}},
    };
    const auto pairs = kOpposites.find(key);
    if (pairs == kOpposites.end())
        return std::nullopt;
    for (const auto& [one, other] : pairs->second)
        if (mode == one || mode == other)
            return mode == one ? other : one;
    return std::nullopt;
}

// Whether the transition's settings name a mode that has an opposite: then the outgoing side can
// take the outgoing clip away exactly where the incoming side brings the incoming one in.
bool HasLeavingSide(const EffectRequest& request) {
    for (const ParamSetting& s : request.settings)
        if (!s.property && s.keys.size() == 1 && OppositeMode(s.key, s.keys.front().value))
            return true;
    return false;
}

// A transition project: one scene whose top-level object, a video object of the clip over the
// frame (an object that holds children), is the root carrying the transition effect over the mix
// of `frames` frames: over its start bringing the entering clip in, or (leaving) over the end of
// the leaving clip's `length` frames taking it out ("Directly" off). The root lasts as long as
// the clip it serves, so it fits that clip as it is. The clip goes into the project's own
// library.
ProjectRef MakeTransitionProject(int classId, const EffectRequest& request, int width, int height,
                                 double rate, int frames, int length, const ResourceRef& clip,
                                 bool leaving) {
    ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(width, height);
    project->SetFrameRate(rate);
    auto* scene = dynamic_cast<qc::project::CScene*>(project->AddNewScene().Get());
    if (!scene)
        return {};
    scene->SetDuration(length, false, nullptr);
    CObjectsContainer& container = *scene->GetContainer();
    CBaseObject* root = CObjectFactory::Instance().Create(qc::kVideoObjectClass);
    if (!root)
        return {};
    root->SetRect(0, 0, width, height);
    root->SetResource(0, clip);
    qc::project::CopyObjectResourcesToProject(root, *project);
    root->SetStartAndDuration(0, length, false);
    if (leaving)
        root->SetMix(std::nullopt, frames);
    else
        root->SetMix(frames, std::nullopt);
    container.Add(root, -1);
    root->ReOpenSourceFile(1);
    root->Release();
    CBaseObject* effect = CObjectFactory::Instance().Create(classId);
    if (!effect || !effect->HasKindFlag(kObjEffect)) {
        if (effect)
            effect->Release();
        throw Usage{"class \"" + request.cls + "\" is not an effect"};
    }
    effect->SetStartAndDuration(leaving ? length - frames : 0, frames, false);
    // Placed over the whole mix whatever its length.
    effect->SetCreationLinks(0, 100000000);
    const bool attached = container.AttachEffect(root, effect, -1);
    effect->Release();
    if (!attached)
        return {};
    for (ParamSetting s : request.settings) {
        if (leaving)
            for (KeyPoint& k : s.keys)
                if (const std::optional<std::int32_t> v = OppositeMode(s.key, k.value))
                    k.real = k.value = *v;
        Apply(*effect, s);
    }
    if (leaving) {
        PropertyValue directly = std::int32_t(0);
        effect->SetProperty("m_bDirectly", directly);
    }
    effect->InvalidateCache();
    return project;
}

int Make(const Args& args) {
    std::string clip, in, out;
    int width = 320, height = 180, frames = 125, objectId = -1, mixOut = 0;
    double rate = 25;
    std::vector<EffectRequest> effects;
    std::vector<TrajectoryPoint> trajectory;
    std::optional<MapRequest> moveMap;
    EffectRequest transition;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--clip")
            clip = qctools::ValueAfter(args, i);
        else if (a == "--in")
            in = qctools::ValueAfter(args, i);
        else if (a == "--out")
            out = qctools::ValueAfter(args, i);
        else if (a == "--object")
            objectId = int(
                qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 0x1FFFFFFF, "--object"));
        else if (a == "--size") {
            auto [w, h] = SplitAt(qctools::ValueAfter(args, i), 'x', "--size");
            width = int(qctools::WholeArgument(w, 1, 16384, "--size"));
            height = int(qctools::WholeArgument(h, 1, 16384, "--size"));
        } else if (a == "--rate") {
            auto r = qctools::ParseFinite(qctools::ValueAfter(args, i), 1, 240);
            if (!r)
                throw Usage{"--rate wants a number in 1..240"};
            rate = *r;
        } else if (a == "--frames")
            frames =
                int(qctools::WholeArgument(qctools::ValueAfter(args, i), 1, 1000000, "--frames"));
        else if (a == "--trajectory")
            trajectory = ParseTrajectory(qctools::ValueAfter(args, i));
        else if (a == "--move-map")
            moveMap = ParseMoveMap(qctools::ValueAfter(args, i));
        else if (a == "--tick-clock") {
            g_fixedTicks = std::uint32_t(qctools::WholeArgument(qctools::ValueAfter(args, i), 0,
                                                                0xFFFFFFFFll, "--tick-clock"));
            qc::pixel::InstallTickClock([] { return g_fixedTicks; });
        } else if (a == "--mix-out" || a == "--mix")
            mixOut =
                int(qctools::WholeArgument(qctools::ValueAfter(args, i), 1, 1000000, a.c_str()));
        else if (a == "--transition") {
            const std::string spec = qctools::ValueAfter(args, i);
            const auto colon = spec.find(':');
            transition.cls = spec.substr(0, colon);
            if (transition.cls.empty())
                throw Usage{"--transition wants CLASS[:KEY=V,...]"};
            if (colon != std::string::npos) {
                std::size_t from = colon + 1;
                while (from <= spec.size()) {
                    const std::size_t comma = std::min(spec.find(',', from), spec.size());
                    auto [key, value] =
                        SplitAt(spec.substr(from, comma - from), '=', "--transition");
                    transition.settings.push_back({key, {Value(0, value)}, true});
                    from = comma + 1;
                }
            }
        } else if (a == "--effect") {
            EffectRequest e;
            std::string spec = qctools::ValueAfter(args, i);
            if (const auto at = spec.find('@'); at != std::string::npos) {
                auto [s, d] = SplitAt(spec.substr(at + 1), ':', "--effect CLASS@START:DUR");
                e.start = int(qctools::WholeArgument(s, 0, 1000000, "START"));
                e.duration = int(qctools::WholeArgument(d, 1, 1000000, "DUR"));
                spec.resize(at);
            }
            e.cls = spec;
            effects.push_back(std::move(e));
        } else if (a == "--choose" || a == "--resource") {
            if (effects.empty())
                throw Usage{a + " comes after an --effect"};
            auto [key, value] = SplitAt(qctools::ValueAfter(args, i), '=', a.c_str());
            if (a == "--choose")
                effects.back().choices.emplace_back(key, value);
            else
                effects.back().resources.emplace_back(
                    int(qctools::WholeArgument(key, 0, 63, "--resource N")), value);
        } else if (a == "--set" || a == "--keys" || a == "--property") {
            if (effects.empty())
                throw Usage{a + " comes after an --effect"};
            auto [key, value] = SplitAt(qctools::ValueAfter(args, i), '=', a.c_str());
            ParamSetting setting{key, {}, a != "--keys", a == "--property"};
            if (setting.constant) {
                setting.keys.push_back(Value(0, value));
            } else {
                std::size_t from = 0;
                while (from <= value.size()) {
                    const std::size_t comma = std::min(value.find(',', from), value.size());
                    auto [f, v] =
                        SplitAt(value.substr(from, comma - from), ':', "--keys KEY=F:V,...");
                    setting.keys.push_back(
                        Value(int(qctools::WholeArgument(f, 0, 1000000, "a key frame")), v));
                    from = comma + 1;
                }
            }
            effects.back().settings.push_back(std::move(setting));
        } else
            throw Usage{"unknown argument \"" + a + "\""};
    }
    if (out.empty())
        throw Usage{"--out is required"};
    if (clip.empty() == in.empty())
        throw Usage{"give either --clip or --in"};
    if (!in.empty() && objectId < 0)
        throw Usage{"--in wants --object ID"};
    if (!in.empty() && mixOut)
        throw Usage{"--mix-out goes with --clip"};
    if (mixOut >= frames)
        throw Usage{"--mix-out wants fewer frames than --frames"};
    if (!transition.cls.empty() && !mixOut)
        throw Usage{"--transition goes with --mix"};

    qc::app::RegisterProgramKinds();
    int transitionClass = -1;
    if (!transition.cls.empty() && (transitionClass = ClassIdOf(transition.cls)) < 0)
        throw Usage{"no effect class \"" + transition.cls + "\""};
    std::vector<int> classes;
    for (const EffectRequest& e : effects) {
        const int id = ClassIdOf(e.cls);
        if (id < 0)
            throw Usage{"no effect class \"" + e.cls + "\""};
        classes.push_back(id);
    }
    ProjectRef project;
    CBaseObject* parent = nullptr;
    if (!clip.empty()) {
        if (!std::filesystem::is_regular_file(clip)) {
            std::fprintf(stderr, "qcfx: make: cannot read \"%s\"\n", clip.c_str());
            return 1;
        }
        qc::VideoLayersSetup setup;
        setup.title = "fx";
        setup.description = "Effect fixture";
        setup.width = width;
        setup.height = height;
        setup.frameRate = rate;
        setup.frames = frames;
        setup.layers = {{clip, 0, 0, double(width), double(height), 1000, mixOut}};
        std::vector<CBaseObject*> made;
        project = qc::MakeVideoLayersFixture(setup, &made);
        if (!project || made.empty()) {
            std::fprintf(stderr, "qcfx: make: \"%s\" is not a readable clip\n", clip.c_str());
            return 1;
        }
        parent = made.front();
    } else {
        project = OpenProject(in);
        if (!project) {
            std::fprintf(stderr, "qcfx: make: cannot open \"%s\"\n", in.c_str());
            return 1;
        }
        parent = FirstContainer(*project)->FindObjectByID(objectId);
        if (!parent)
            throw Usage{"no object " + std::to_string(objectId) + " in \"" + in + "\""};
    }
    CObjectsContainer& container = *FirstContainer(*project);
    for (std::size_t n = 0; n < effects.size(); ++n) {
        CBaseObject* effect = CObjectFactory::Instance().Create(classes[n]);
        if (!effect || !effect->HasKindFlag(kObjEffect)) {
            if (effect)
                effect->Release();
            throw Usage{"class \"" + effects[n].cls + "\" is not an effect"};
        }
        effect->SetStartAndDuration(effects[n].start.value_or(0),
                                    effects[n].duration.value_or(parent->GetDuration()), false);
        if (!container.AttachEffect(parent, effect, -1)) {
            effect->Release();
            std::fprintf(stderr, "qcfx: make: object %d takes no effect of class %d\n",
                         parent->GetObjectId(), classes[n]);
            return 1;
        }
        effect->Release();
        for (const ParamSetting& s : effects[n].settings)
            Apply(*effect, s);
        for (const auto& [key, value] : effects[n].choices) {
            CBaseParameter* p = effect->FindParameter(key.c_str());
            auto* adjustments = dynamic_cast<CAdjustmentsEffect*>(effect);
            if (!p || !adjustments)
                throw Usage{"the effect has no parameter \"" + key + "\" to choose"};
            p->SetKeyValue(
                0, std::int32_t(qctools::WholeArgument(value, INT32_MIN, INT32_MAX, "--choose V")));
            (void)adjustments->OnPropertyChanged(p);
        }
        for (const auto& [slot, file] : effects[n].resources) {
            const auto library = project->GetResourceLibrary();
            CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
            ResourceObjectRef image = store ? store->GetOrAddImage(file) : nullptr;
            if (!image || !effect->SetResource(slot, ResourceRef(image.Get()))) {
                std::fprintf(stderr, "qcfx: make: \"%s\" is no picture for resource %d\n",
                             file.c_str(), slot);
                return 1;
            }
        }
        effect->InvalidateCache();
        std::printf("effect %d %d %s\n", effect->GetObjectId(), classes[n],
                    effect->GetRuntimeClassName());
    }
    if (!trajectory.empty() && !AddTrajectory(container, parent, trajectory)) {
        std::fprintf(stderr, "qcfx: make: object %d takes no trajectory\n", parent->GetObjectId());
        return 1;
    }
    if (moveMap && !trajectory.empty())
        throw Usage{"--move-map and --trajectory each make the object's trajectory: give one"};
    if (moveMap && !AddMoveMap(*project, container, parent, *moveMap, out)) {
        std::fprintf(stderr, "qcfx: make: object %d takes no movement map\n",
                     parent->GetObjectId());
        return 1;
    }
    if (mixOut) {
        // The incoming object: the same clip on the same layer, starting F frames before the
        // first one ends.
        CBaseObject* next = CObjectFactory::Instance().Create(qc::kVideoObjectClass);
        next->SetRect(0, 0, width, height);
        next->SetStartAndDuration(frames - mixOut, frames, false);
        BlendingSettings blending;
        blending.Mode = 100;
        next->SetOwnBlending(blending);
        next->SetMix(mixOut, std::nullopt);
        next->SetResource(0, parent->GetResource(0));
        container.Add(next, parent->GetObjectId());
        next->ReOpenSourceFile(1);
        next->Release();
        std::printf("incoming %d\n", next->GetObjectId());
        if (transitionClass >= 0) {
            // The incoming object's mix-in brings it in. With a mode that has an opposite it is
            // a cross transition: the outgoing object's mix-out takes the outgoing clip (drawn on
            // top) away where the incoming one comes in. Otherwise the outgoing clip fades out
            // over the incoming one, as a mix-out without a transition does.
            ProjectRef in = MakeTransitionProject(transitionClass, transition, width, height, rate,
                                                  mixOut, frames, parent->GetResource(0), false);
            ProjectRef out = HasLeavingSide(transition)
                                 ? MakeTransitionProject(transitionClass, transition, width, height,
                                                         rate, mixOut, parent->GetDuration(),
                                                         parent->GetResource(0), true)
                                 : ProjectRef();
            if (!in) {
                std::fprintf(stderr, "qcfx: make: class %d makes no transition\n", transitionClass);
                return 1;
            }
            next->SetMixTransitions(qc::project::CTransitionProject::Wrap(in), std::nullopt,
                                    transition.cls, {});
            if (out)
                parent->SetMixTransitions(std::nullopt, qc::project::CTransitionProject::Wrap(out),
                                          {}, transition.cls);
            // Without the application's transitions the file embeds the transition.
            project->SetPoolVersion(1);
        }
    }
    if (!qc::SaveFixtureProject(*project, out)) {
        std::fprintf(stderr, "qcfx: make: cannot write \"%s\"\n", out.c_str());
        return 1;
    }
    std::printf("object %d\n", parent->GetObjectId());
    return 0;
}

int Params(const Args& args) {
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        throw Usage{"params wants a project first"};
    int objectId = -1, at = 0;
    bool describe = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--object")
            objectId = int(
                qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 0x1FFFFFFF, "--object"));
        else if (args[i] == "--at")
            at = int(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 100000000, "--at"));
        else if (args[i] == "--describe")
            describe = true;
        else
            throw Usage{"unknown argument \"" + args[i] + "\""};
    }
    if (objectId < 0)
        throw Usage{"--object is required"};
    ProjectRef project = OpenForCommand(args[0], "params");
    if (!project)
        return 1;
    CBaseObject* object = FirstContainer(*project)->FindObjectByID(objectId);
    if (!object)
        throw Usage{"no object " + std::to_string(objectId)};
    if (describe) {
        for (const auto& p : object->GetParameters())
            std::printf("%s\n", qctools::DescribeParameter(*p).c_str());
        return 0;
    }
    for (const auto& p : object->GetParameters()) {
        if (auto* keyed = dynamic_cast<const CParameterComplexLong*>(p.get())) {
            const double v = GetLongParamValueAt(keyed, at, object->GetDuration());
            std::printf("%s=%.10g\n", keyed->GetKeyName().c_str(), v);
        } else if (!dynamic_cast<const CParameterCat*>(p.get())) {
            std::int32_t v = 0;
            bool b = false;
            try {
                p->GetKeyValue(0, &v);
            } catch (...) {
                try {
                    p->GetKeyValue(0, &b); // switches answer only as booleans
                    v = b ? 1 : 0;
                } catch (...) {
                    continue; // a kind without a number (text, font, ...)
                }
            }
            std::printf("%s=%d\n", p->GetKeyName().c_str(), v);
        }
    }
    return 0;
}

int MakeDeLogoPresets(const Args& args) {
    if (args.size() != 1)
        throw Usage{"make-delogo-presets wants DIR"};
    qc::app::RegisterProgramKinds();
    qc::project::ProjectRef project = qc::app::MakeDeLogoPresetsProject();
    std::error_code ignored;
    std::filesystem::create_directories(args[0], ignored);
    const std::string out = (std::filesystem::path(args[0]) / "DeLogoPresets.vproj").string();
    if (!project || !qc::SaveFixtureProject(*project, out)) {
        std::fprintf(stderr, "qcfx: make-delogo-presets: cannot write \"%s\"\n", out.c_str());
        return 1;
    }
    for (const DeLogoPreset& p : qc::app::DeLogoPresetsFromFile(out))
        std::printf("preset \"%s\" %zu\n", p.caption.c_str(), p.effects.size());
    return 0;
}

int Where(const Args& args) {
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        throw Usage{"where wants a project first"};
    int objectId = -1, at = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--object")
            objectId = int(
                qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 0x1FFFFFFF, "--object"));
        else if (args[i] == "--at")
            at = int(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 100000000, "--at"));
        else
            throw Usage{"unknown argument \"" + args[i] + "\""};
    }
    if (objectId < 0)
        throw Usage{"--object is required"};
    ProjectRef project = OpenForCommand(args[0], "where");
    if (!project)
        return 1;
    CObjectsContainer& container = *FirstContainer(*project);
    CBaseObject* object = container.FindObjectByID(objectId);
    if (!object)
        throw Usage{"no object " + std::to_string(objectId)};
    container.SetCurrentTime(at, false);
    container.UpdateObjectPosition(object);
    const CRectD r = object->GetDrawRect();
    std::printf("rect %.10g %.10g %.10g %.10g\n", r.left, r.top, r.right, r.bottom);
    return 0;
}

// The dialog's progress bar: the conversion refines a Bezier result only with one.
struct NoBar : qc::effects::movemap::IConversionProgress {
    void SetProgress(int) override {}
};

int ConvertMap(const Args& args) {
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        throw Usage{"convert-map wants a project first"};
    int objectId = -1;
    bool hideLost = false;
    qc::effects::movemap::ConversionSettings settings;
    const auto number = [&](std::size_t& i, const char* what, double low, double high) {
        const auto v = qctools::ParseFinite(qctools::ValueAfter(args, i), low, high);
        if (!v)
            throw Usage{std::string(what) + " wants a number in range"};
        return *v;
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--object")
            objectId = int(
                qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 0x1FFFFFFF, "--object"));
        else if (a == "--tolerance")
            settings.tolerance = number(i, "--tolerance", -1e6, 1e6);
        else if (a == "--curve")
            settings.curveControl = number(i, "--curve", -1e6, 1e6);
        else if (a == "--area-delta")
            settings.areaDelta = number(i, "--area-delta", 0, 1e12);
        else if (a == "--curve-delta")
            settings.curveDelta = number(i, "--curve-delta", 0, 1e12);
        else if (a == "--max-section")
            settings.maxSectionLength = number(i, "--max-section", 0, 1e12);
        else if (a == "--area-off")
            settings.areaCheckOff = true;
        else if (a == "--hide-lost")
            hideLost = true;
        else
            throw Usage{"unknown argument \"" + a + "\""};
    }
    if (objectId < 0)
        throw Usage{"--object is required"};
    ProjectRef project = OpenForCommand(args[0], "convert-map");
    if (!project)
        return 1;
    auto* effect = dynamic_cast<qc::effects::CMoveMapEffect*>(
        FirstContainer(*project)->FindObjectByID(objectId));
    if (!effect)
        throw Usage{"object " + std::to_string(objectId) + " is no movement-map effect"};
    NoBar bar;
    const auto [n, m] = effect->ComputeConversion(settings, &bar);
    std::printf("counts %d %d\n", n, m);
    for (const auto& p : effect->GetSimplified())
        std::printf("simple %.17g %.17g %d\n", p.x, p.y, p.index);
    for (const CPointD& c : effect->GetControlPoints())
        std::printf("control %.17g %.17g\n", c.x, c.y);
    std::vector<CPointD> points;
    std::vector<std::int64_t> times;
    std::vector<std::pair<std::int64_t, std::int64_t>> hidden;
    effect->ExportConversion(&points, &times, &hidden, settings.curveControl < 0, hideLost);
    for (const CPointD& p : points)
        std::printf("point %.17g %.17g\n", p.x, p.y);
    for (std::int64_t t : times)
        std::printf("time %lld\n", static_cast<long long>(t));
    for (const auto& [start, length] : hidden)
        std::printf("hidden %lld %lld\n", static_cast<long long>(start),
                    static_cast<long long>(length));
    return 0;
}

struct ShatteredTarget {
    ProjectRef project;
    CShatteredEffect* effect = nullptr;
    int at = 0, width = 0, height = 0;
};

ShatteredTarget OpenShattered(const Args& args, const char* command) {
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        throw Usage{std::string(command) + " wants a project first"};
    ShatteredTarget target;
    int objectId = -1;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--object")
            objectId = int(
                qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 0x1FFFFFFF, "--object"));
        else if (args[i] == "--at")
            target.at =
                int(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 100000000, "--at"));
        else if (args[i] == "--size") {
            auto [w, h] = SplitAt(qctools::ValueAfter(args, i), 'x', "--size");
            target.width = int(qctools::WholeArgument(w, 1, 16384, "--size"));
            target.height = int(qctools::WholeArgument(h, 1, 16384, "--size"));
        } else
            throw Usage{"unknown argument \"" + args[i] + "\""};
    }
    if (objectId < 0)
        throw Usage{"--object is required"};
    qc::app::RegisterProgramKinds();
    target.project = OpenProject(args[0]);
    if (!target.project)
        return target;
    if (target.width == 0) {
        target.width = target.project->GetWidth();
        target.height = target.project->GetHeight();
    }
    CBaseObject* object = FirstContainer(*target.project)->FindObjectByID(objectId);
    target.effect = dynamic_cast<CShatteredEffect*>(object);
    if (!target.effect)
        throw Usage{"object " + std::to_string(objectId) + " is not a shattered-glass effect"};
    return target;
}

int ShatteredPattern(const Args& args) {
    ShatteredTarget t = OpenShattered(args, "shattered-pattern");
    if (!t.project) {
        std::fprintf(stderr, "qcfx: shattered-pattern: cannot open \"%s\"\n", args[0].c_str());
        return 1;
    }
    const auto cells = t.effect->PatternAt(t.at, t.width, t.height);
    std::printf("{\"seed\": %d, \"polygons\": [", t.effect->GetSeed());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::printf(i ? ",\n[" : "\n[");
        for (std::size_t k = 0; k < cells[i].size(); ++k)
            std::printf("%s[%.9g, %.9g]", k ? ", " : "", double(cells[i][k].x),
                        double(cells[i][k].y));
        std::printf("]");
    }
    std::printf("]}\n");
    return 0;
}

int ShatteredMesh(const Args& args) {
    ShatteredTarget t = OpenShattered(args, "shattered-mesh");
    if (!t.project) {
        std::fprintf(stderr, "qcfx: shattered-mesh: cannot open \"%s\"\n", args[0].c_str());
        return 1;
    }
    (void)t.effect->RebuildMesh(t.at, t.width, t.height);
    const auto& d = t.effect->DrawData();
    std::printf("shards %d triangles %zu walls %d\n", d.ShardCount, d.Triangles.size(),
                d.SideWallShards);
    for (std::size_t i = 0; i < d.Shards.size(); ++i) {
        const auto& s = d.Shards[i];
        std::printf("shard %zu front %d %d side %d %d centroid %.9g %.9g distance %.9g direction "
                    "%.9g %.9g random %.9g\n",
                    i, s.FrontFirst, s.FrontCount, s.SideFirst, s.SideCount, double(s.Centroid[0]),
                    double(s.Centroid[1]), double(s.CenterDistance), double(s.Direction[0]),
                    double(s.Direction[1]), double(s.Random));
    }
    return 0;
}

int ShatteredRender(const Args& args) {
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        throw Usage{"shattered-render wants a project first"};
    int frame = 0;
    std::string out;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--frame")
            frame =
                int(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 100000000, "--frame"));
        else if (args[i] == "--out")
            out = qctools::ValueAfter(args, i);
        else
            throw Usage{"unknown argument \"" + args[i] + "\""};
    }
    if (out.empty())
        throw Usage{"--out is required"};
    qcscene::GLDevice device;
    if (!device.Ok()) {
        std::fprintf(stderr, "qcfx: shattered-render: no GL device starts here\n");
        return 3;
    }
    qc::SetProcessingModeResolver([](std::int32_t mode) {
        return mode == qc::kProcessingCpu ? mode : qc::kProcessingOpenGL;
    });
    qc::app::RegisterProgramKinds();
    ProjectRef project = OpenProject(args[0]);
    if (!project) {
        std::fprintf(stderr, "qcfx: shattered-render: cannot open \"%s\"\n", args[0].c_str());
        return 1;
    }
    CObjectsContainer* container = FirstContainer(*project);
    container->SetCurrentTime(frame, false);
    CBufferedImage target;
    if (!target.Create(project->GetWidth(), project->GetHeight(), 32, true) ||
        qc::opengl::UploadToGLImage(device.Device(), target, true) != 0) {
        std::fprintf(stderr, "qcfx: shattered-render: no memory for the frame\n");
        return 1;
    }
    container->PrepareObjects(&target, 1.0, 0, true, false, false, true, true);
    std::vector<std::uint8_t> bytes;
    if (!target.GetBits() || !imgkit::EncodePng(target.Pixels(), target.Width(), target.Height(),
                                                target.Stride(), bytes)) {
        std::fprintf(stderr, "qcfx: shattered-render: the frame cannot be read back\n");
        return 1;
    }
    if (!qctools::WriteToolOutput("qcfx: shattered-render", out, bytes))
        return 1;
    std::printf("%d %d\n", target.Width(), target.Height());
    return 0;
}

} // namespace

static int ToolMain(int argc, char** argv) {
    if (argc < 2)
        return qctools::Refuse("qcfx", "give a command");
    if (qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    const Args args(argv + 2, argv + argc);
    // Movement maps are measured from their own projects when a project opens.
    qc::project::CProjectsManager projects;
    qc::project::SetProjectsManager(&projects);
    struct Unset {
        ~Unset() { qc::project::SetProjectsManager(nullptr); }
    } unset;
    try {
        if (std::string_view(argv[1]) == "make")
            return Make(args);
        if (std::string_view(argv[1]) == "params")
            return Params(args);
        if (std::string_view(argv[1]) == "make-delogo-presets")
            return MakeDeLogoPresets(args);
        if (std::string_view(argv[1]) == "where")
            return Where(args);
        if (std::string_view(argv[1]) == "convert-map")
            return ConvertMap(args);
        if (std::string_view(argv[1]) == "shattered-pattern")
            return ShatteredPattern(args);
        if (std::string_view(argv[1]) == "shattered-mesh")
            return ShatteredMesh(args);
        if (std::string_view(argv[1]) == "shattered-render")
            return ShatteredRender(args);
        return qctools::Refuse("qcfx", std::string("unknown command \"") + argv[1] + "\"");
    } catch (const Usage& u) {
        return qctools::Refuse("qcfx", u.text);
    }
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcfx", ToolMain, argc, argv);
}
