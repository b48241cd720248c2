/*
 * Turns catalogue nodes into live objects and mix transitions, and turns scenes and objects back
 * into nodes and project files. On the way in, a node's project is opened, its scene found by
 * name, and the scene's object cloned, fitted and laid out for the target. For a mix, the times
 * then become shares of the overlap and the project is cut down to one scene before it is wrapped.
 * A cache project may keep scene copies under the node uid and version, which lets a later build
 * skip the file. Applying a template converts the opened project in place, so the kept copy is
 * taken before that step.
 */
#include "settings/catalogue/TemplateInstances.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>

#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/EffectDirection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectKindLookups.h"
#include "model/params/BaseParameter.h"
#include "model/params/KeyPointTransfer.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/ProjectPassword.h"
#include "model/project/Scene.h"
#include "model/project/SceneCopies.h"
#include "model/project/TransitionProject.h"
#include "platform/win/Log.h"

namespace qc::catalogue {
namespace {

constexpr int kClassTelemetryControl = 43;

// Gives null both for an empty reference and for a scene of another class, so callers test the
// pointer and need no check of the reference first.
project::CScene* AsScene(const project::SceneRef& ref) {
    return dynamic_cast<project::CScene*>(ref.Get());
}

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// b. The lambda takes unsigned char since std::tolower is undefined for negative values, which
// bytes above 0x7F would be where char is signed.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The first match in scene order wins, with case ignored. The pointer is borrowed: it is good for
// as long as the project holds that scene.
project::CScene* FindSceneNamed(project::CProject& project, const std::string& name) {
    for (const project::SceneRef& ref : project.GetScenes())
        if (project::CScene* s = AsScene(ref); s && EqualsNoCase(s->GetSceneUID(), name))
            return s;
    return nullptr;
}

// Halves to even, as the rectangle sizes are compared.
int RoundEven(double v) {
    return int(std::nearbyint(v));
}

// Turns a rate into a whole number of 1/1001 steps, so that tiny floating-point differences do not
// count as another rate: 25 gives 25025, 30 gives 30030 and 30000/1001 gives 30000. The same
// number is what ChangeFrameRate is given.
int RateKey(double rate) {
    return int(std::lround(rate * 1001.0));
}

// A null list means the caller wants no reports; the operation still fails in its own way.
void AddError(std::vector<TemplateError>* errors, int code, const CEffectTemplate& node) {
    if (errors)
        errors->push_back({code, node.GetLocalizedName(false)});
}

// Returns a copy of the child list without its nulls. Kinds are not checked here, unlike in the
// overload further down that takes a pointer and keeps only children flagged as effects.
std::vector<CBaseObject*> EffectsOf(CBaseObject& o) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* child : o.GetChildren().GetObjects())
        if (child)
            out.push_back(child);
    return out;
}

void ApplyCurrentValues(CBaseObject& o) {
    for (auto& p : o.GetParameters())
        if (p)
            p->ApplyCurrentValue();
}

// The layout of the effects as an opening (0) or closing (1) transition.
void LayOutAsTransition(const CEffectTemplate& node, std::vector<CBaseObject*>& effects,
                        int targetDuration, int side, double templateRate) {
    // The span runs from the earliest start to the latest end of the effects, so it includes gaps
    // between them. The list must not be empty, since front() is read at once.
    int first = effects.front()->GetStartTime();
    int last = effects.front()->GetStartTime() + effects.front()->GetDuration();
    for (CBaseObject* e : effects) {
        first = std::min(first, e->GetStartTime());
        last = std::max(last, e->GetStartTime() + e->GetDuration());
    }
    const int span = last - first;
    // The setting is in milliseconds and becomes frames, rounded up: 1000 ms is 25 frames at 25
    // fps and 30 at 29.97. Taking off 1e-9 keeps a product that lands a hair above a whole number
    // from gaining a frame.
    const int length =
        int(std::ceil(double(qc::base::GetAppParameterInt("DefTransitionDuration", 1000)) *
                          templateRate / 1000.0 -
                      1e-9));
    // A zero span is excluded because the scale divides by it, and a span that already has the
    // right length needs no scaling.
    const bool rescale = node.m_Duration && length != span && span != 0;
    for (CBaseObject* e : effects) {
        const int offset = e->GetStartTime() - first;
        const double scale = rescale ? double(length) / double(span) : 1.0;
        const int scaledStart = int(std::lround(offset * scale));
        // The duration is the scaled end minus the scaled start, never under one frame. With a
        // span of 50 and a length of 25, an effect at offset 10 lasting 20 gets start 5 and
        // duration 10; as a closing on a target of 100 frames it begins at 100 - 25 + 5 = 80.
        const int scaledDuration =
            std::max(1, int(std::lround((offset + e->GetDuration()) * scale - offset * scale)));
        if (side != 0) {
            if (rescale)
                e->SetStartAndDuration(targetDuration - length + scaledStart, scaledDuration);
            else
                e->SetStartAndDuration(targetDuration - last + first, e->GetDuration());
        } else {
            if (rescale)
                e->SetStartAndDuration(scaledStart, scaledDuration);
            else
                e->SetStartAndDuration(offset, e->GetDuration());
        }
        // An opening gets the switch at 1 and both links at 0, a closing the switch at 0 and both
        // links at 1. ApplyTemplateScene reads the same pairs of links when it works out the side
        // from the effects.
        if (node.m_Transition) {
            PropertyValue direct = std::int32_t(side == 0 ? 1 : 0);
            e->SetProperty("m_bDirectly", direct);
            const int link = side == 0 ? 0 : 1;
            e->SetCreationLinks(link, link);
        }
    }
}

// The layout by the request's start frame.
void LayOutByStart(const CEffectTemplate& node, std::vector<CBaseObject*>& effects,
                   int targetDuration, int start) {
    // True when all the effects share one start and one duration. Just such a group can be
    // stretched as a whole without losing the timing between its members.
    const bool shared = std::all_of(effects.begin(), effects.end(), [&](CBaseObject* e) {
        return e->GetStartTime() == effects.front()->GetStartTime() &&
               e->GetDuration() == effects.front()->GetDuration();
    });
    // With m_Duration set, a shared span is stretched from the start frame to the target's end:
    // start 30 on a target of 100 gives 70 frames. Effects with differing spans are left where the
    // template put them.
    if (node.m_Duration) {
        if (!shared)
            return;
        const int rest = targetDuration - start;
        for (CBaseObject* e : effects) {
            // Has to be worked out before the effect is moved, because it compares the old times
            // with the new ones. The links are reset just for an effect that really changed and
            // does not begin at frame 0. When the start lies at or past the target's end, rest is
            // not positive and the duration is kept.
            const bool same = e->GetStartTime() == start && (rest <= 0 || e->GetDuration() == rest);
            if (rest > 0)
                e->SetStartAndDuration(start, rest);
            else
                e->SetStartAndDuration(start, e->GetDuration());
            if (!same && start > 0)
                e->SetCreationLinks(0, 0);
        }
        return;
    }
    // Without m_Duration the group moves as one block, with its gaps and durations intact: effects
    // at 10 and 25 with start 40 go to 40 and 55.
    int earliest = effects.front()->GetStartTime();
    for (CBaseObject* e : effects)
        earliest = std::min(earliest, e->GetStartTime());
    for (CBaseObject* e : effects)
        e->SetStartAndDuration(e->GetStartTime() - earliest + start, e->GetDuration());
}

} // namespace

// The code is the index into the table, so the order of the keys must stay in step with the error
// codes. Any other code gives an empty string. The text is static and is not to be freed.
const char* TemplateErrorKey(int code) {
    static const char* const kKeys[] = {"Errors.TemplateOpening", "Errors.InvalidTemplateUID",
                                        "Errors.InvalidTemplateType",
                                        "Errors.InvalidTemplateStructure"};
    return code >= 0 && code < 4 ? kKeys[code] : "";
}

// One error keeps its specific key; two or more are covered by the general one, whatever their
// codes. An empty list gives an empty key.
std::string TemplateErrorsMessageKey(const std::vector<TemplateError>& errors) {
    if (errors.empty())
        return {};
    if (errors.size() > 1)
        return "Errors.TemplatesAdding";
    return TemplateErrorKey(errors.front().code);
}

// Objects with a parent are left out, as they are reached through it. Container order is kept, and
// it matters: for a two-sided template ApplyTemplateScene picks a side by position in this list.
std::vector<CBaseObject*> TopLevelObjects(project::CScene& scene) {
    std::vector<CBaseObject*> out;
    CObjectsContainer* c = scene.GetContainer();
    for (int i = 0; c && i < c->GetSize(); ++i)
        if (CBaseObject* o = c->GetObjectAt(i); o && !o->GetParentObject())
            out.push_back(o);
    return out;
}

// A variant is told by either of the flag bits 0xC0 together with a '~' just before the node uid's
// last character. The scene's name is then the source uid less its last two characters: node "N~5"
// with source "Slide~5" gives "Slide" and 2, and an ending other than 5 gives 1. Otherwise the
// source uid is used whole, with 0.
std::pair<std::string, int> TemplateSceneName(const CEffectTemplate& t) {
    std::string name = t.m_SourceUid;
    const std::string& node = t.m_NodeUid;
    if ((t.m_Flags & 0xC0) != 0 && node.size() >= 2 && node[node.size() - 2] == '~' &&
        name.size() >= 2) {
        const int variant = node.back() == '5' ? 2 : 1;
        return {name.substr(0, name.size() - 2), variant};
    }
    return {name, 0};
}

// Opens the node's file in an auxiliary project of its own and finds the scene there. The ok flag
// stays false for a missing file, a failed open or an absent scene, and the caller does the
// reporting. On success the result refers to both the project and the scene.
TemplateScene LoadTemplateScene(const CEffectTemplate& t, int openFlags) {
    TemplateScene out;
    const std::string path = t.GetFullPath();
    std::error_code ec;
    // The overload with an error code makes a file system failure read as "no such file" instead
    // of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return out;
    project::ProjectRef project = project::CreateAuxiliaryProject(nullptr);
    if (!project)
        return out;
    const auto [sceneName, variant] = TemplateSceneName(t);
    project::ProjectLoadContext context;
    context.sceneCreation = std::uint8_t(openFlags & 0xFF);
    (void)variant;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context)) {
        QC_LOG_WARNING("LoadTemplateScene: cannot open %s", path.c_str());
        return out;
    }
    project::CScene* scene = FindSceneNamed(*project, sceneName);
    if (!scene)
        return out;
    // A variant's scene was found under the shortened name, so it is given the node's full source
    // uid here; callers then see the same uid whether or not the node is a variant.
    if (variant != 0)
        scene->SetSceneUID(t.m_SourceUid);
    out.ok = true;
    out.project = project;
    out.scene = project::SceneHandle::Assign(scene);
    return out;
}

// Stamps a kept scene copy with what later lookups need: the node uid it is searched by, the
// version it is compared by, and the resolution and rate that BuildSide gives to the project it
// copies the scene into.
void SetSceneTemplateInfo(project::CScene& scene, project::CProject& templateProject,
                          const CEffectTemplate& t) {
    scene.SetOwnResolution(templateProject.GetWidth(), templateProject.GetHeight());
    scene.SetOwnFrameRate(templateProject.GetFrameRate());
    scene.SetSceneVersion(t.m_Version);
    scene.SetSceneUID(t.m_NodeUid);
    scene.SetTitle(t.GetLocalizedName(false));
}

// Clears the object's own title and then goes down through its children. ApplyTemplateScene calls
// it on each effect, so the title of the cloned object itself is not touched.
void ClearTitlesRecursive(CBaseObject& object) {
    object.SetTitle({});
    for (CBaseObject* child : EffectsOf(object))
        ClearTitlesRecursive(*child);
}

// Clones the template's object and fits it to the target in size, rate and time. The rate and
// resolution of r.templateProject are changed in place, before the clone is taken, so that the
// clone starts from converted content. Until an exit sets ok, the result is a failure, whether or
// not an error was added to the list.
TemplateResult ApplyTemplateScene(const CEffectTemplate& node, ApplyRequest& r) {
    TemplateResult result;
    if (!r.templateScene || !r.templateProject) {
        AddError(r.errors, kTemplateInvalidUid, node);
        return result;
    }
    CRectD target{0, 0, 0, 0};
    // The target is the object's rectangle, else the project's whole frame. With neither it stays
    // empty, and the checks for a positive size below then skip the fitting.
    if (r.targetObject)
        target = r.targetObject->GetRectF();
    else if (r.targetProject)
        target =
            CRectD{0, 0, double(r.targetProject->GetWidth()), double(r.targetProject->GetHeight())};
    const int type = r.templateScene->GetTemplateType();
    if (type != 2 && type != 3 && type != 6) {
        AddError(r.errors, kTemplateInvalidType, node);
        return result;
    }
    std::vector<CBaseObject*> top = TopLevelObjects(*r.templateScene);
    // Type 2 needs exactly two top-level objects, one for each side; types 3 and 6 need exactly
    // one. The picks by index below rely on this.
    if (top.size() != (type == 2 ? 2u : 1u)) {
        AddError(r.errors, kTemplateInvalidStructure, node);
        return result;
    }
    // A rate the conversion would divide by: the template is refused.
    const double templateRate = r.templateProject->GetFrameRate();
    if (!(templateRate > 0.0) || !std::isfinite(templateRate)) {
        AddError(r.errors, kTemplateInvalidStructure, node);
        return result;
    }
    // A direct request keeps the template's own rate. Otherwise the project is converted before
    // anything is cloned, so the frame counts read later are in the target's rate.
    if (!r.direct && r.targetProject) {
        const double rate = r.targetProject->GetFrameRate();
        if (rate > 0.0 && RateKey(rate) != RateKey(templateRate))
            r.templateProject->ChangeFrameRate(RateKey(rate), true, true);
    }
    CBaseObject* source = nullptr;
    if (type == 2) {
        CBaseObject* a = top[0];
        CBaseObject* b = top[1];
        // Side 1 prefers the second object and any other side the first. If the preferred one has
        // no effects the other is taken, so a template with effects on one object can serve both
        // sides.
        if (r.side == 1)
            source = !EffectsOf(*b).empty() ? b : a;
        else
            source = !EffectsOf(*a).empty() ? a : b;
    } else {
        source = top.front();
    }
    // With a target object the template's object is fitted into it; without one the template's
    // frame is fitted into the target's, its object keeping its place in that frame (a lower
    // third stays at the bottom).
    const bool frameFit =
        !r.targetObject && r.templateProject->GetWidth() > 0 && r.templateProject->GetHeight() > 0;
    const CRectD own = frameFit ? CRectD{0, 0, double(r.templateProject->GetWidth()),
                                         double(r.templateProject->GetHeight())}
                                : source->GetRectF();
    // Sizes are compared in whole pixels, so a difference that rounds away does not cause a change
    // of resolution.
    const int w = RoundEven(own.right - own.left), h = RoundEven(own.bottom - own.top);
    const int tw = RoundEven(target.right - target.left),
              th = RoundEven(target.bottom - target.top);
    CRectD fitted = target;
    if ((w != tw || h != th) && tw > 0 && th > 0) {
        double nw = tw, nh = th, ox = 0, oy = 0;
        const double ratio = h != 0 ? double(w) / double(h) : 0.0;
        const double targetRatio = th != 0 ? double(tw) / double(th) : 0.0;
        // Keeps the proportions and centres the result. A 1600 x 800 source in a 1000 x 1000
        // target has ratio 2 against 1, so it becomes 1000 x 500 with oy = 250. Without fit, or
        // with a zero ratio, it is stretched to the full target size.
        if (r.fit && ratio != 0.0 && targetRatio != 0.0) {
            if (ratio < targetRatio) {
                nh = th;
                nw = th * ratio;
            } else {
                nw = tw;
                nh = tw / ratio;
            }
            ox = (tw - nw) / 2;
            oy = (th - nh) / 2;
        }
        // Up to here the offsets are relative to the target's corner; with a target object its
        // position is added to place them in the scene.
        if (r.targetObject) {
            ox += r.targetObject->GetLeft();
            oy += r.targetObject->GetTop();
        }
        SIZE size{LONG(std::lround(nw)), LONG(std::lround(nh))};
        // The whole template project is resized rather than the clone alone. This must come before
        // CloneInto, which copies the source as it stands at that moment.
        r.templateProject->ChangeResolution(nullptr, size, 0.0, 0.0, true);
        r.templateProject->DropResolutionSnapshot();
        fitted = CRectD{ox, oy, ox + nw, oy + nh};
    } else if (r.targetObject) {
        fitted = target;
    }
    ObjectRef made;
    source->CloneInto(&made, 0);
    if (!made)
        return result;
    // The clone takes the target object's duration, else the target scene's, else its own. A value
    // of zero or less is ignored, and a direct request leaves the template's duration alone.
    if (!r.direct) {
        const int duration = r.targetObject  ? r.targetObject->GetDuration()
                             : r.targetScene ? r.targetScene->GetDuration()
                                             : made->GetDuration();
        if (duration > 0)
            made->SetDurationSimple(duration, true);
    }
    // In a frame fit the clone keeps its place inside the resized template frame and is just
    // shifted by the fitted offset. In the other case it takes over the fitted rectangle outright.
    if (frameFit) {
        const CRectD at = made->GetRectF();
        made->SetRect(at.left + fitted.left, at.top + fitted.top, at.right + fitted.left,
                      at.bottom + fitted.top);
    } else if (tw > 0 && th > 0) {
        made->SetRect(fitted.left, fitted.top, fitted.right, fitted.bottom);
    }
    std::vector<CBaseObject*> effects = EffectsOf(*made);
    for (CBaseObject* e : effects) {
        ClearTitlesRecursive(*e);
        if (node.m_Default)
            ApplyCurrentValues(*e);
        (void)kClassTelemetryControl;
    }
    // A two-sided template may have nothing on its objects without an error being recorded, while
    // for types 3 and 6 it counts as a broken structure. Either way ok stays false.
    if (effects.empty()) {
        if (type != 2)
            AddError(r.errors, kTemplateInvalidStructure, node);
        return result;
    }
    result.project = MyMem::TRefPtr<project::CProject>::Assign(r.templateProject);
    result.scene = project::SceneHandle::Assign(r.templateScene);
    result.object = made;
    // Direct requests keep the template's own times, and two-sided content gets its times later,
    // in TimeTransitionRelative. Both skip the layout below.
    if (r.direct || type == 2) {
        result.ok = true;
        return result;
    }
    const int targetDuration = made->GetDuration();
    int side = -1;
    if (!r.targetObject) {
        LayOutByStart(node, effects, targetDuration, r.start);
        result.ok = true;
        return result;
    }
    if (node.m_Transition) {
        side = r.side;
    } else {
        CBaseObject* f = effects.front();
        // A node not marked as a transition is judged by its effects: they must all be
        // transition-like and agree in start, duration and links. On a target of 100 frames, 0 to
        // 25 with links 0 and 0 is an opening, 75 to 100 with links 1 and 1 a closing, and 0 to
        // 100 neither, so that one is laid out by the start frame.
        const bool same = std::all_of(effects.begin(), effects.end(), [&](CBaseObject* e) {
            return e->HasKindFlag(kObjTransitionLike) && e->GetStartTime() == f->GetStartTime() &&
                   e->GetDuration() == f->GetDuration() &&
                   e->GetCreationLinks() == f->GetCreationLinks();
        });
        if (same) {
            const int s = f->GetStartTime();
            const auto [c, rl] = f->GetCreationLinks();
            const bool atEnd = s + f->GetDuration() == targetDuration;
            if (s == 0 && !atEnd && c != 1 && rl != 1)
                side = 0;
            else if (s > 0 && atEnd && c == 1 && rl == 1)
                side = 1;
        }
        // The side found is written back, so a caller that passes its own request can read it
        // there. CreateTemplateObjects works on a copy, and its callers do not see it.
        if (side != -1)
            r.side = side;
    }
    if (side == -1)
        LayOutByStart(node, effects, targetDuration, r.start);
    else
        LayOutAsTransition(node, effects, targetDuration, side, r.templateProject->GetFrameRate());
    result.ok = true;
    return result;
}

// The request comes by value, so the caller's fields stay as they were. The opened project does
// not: its rate and size may be converted, and a second use would start from the converted state.
TemplateResult CreateTemplateObjects(const CEffectTemplate& node, const TemplateScene& opened,
                                     ApplyRequest request) {
    request.templateProject = opened.project.Get();
    request.templateScene = opened.scene.Get();
    return ApplyTemplateScene(node, request);
}

// Opens the template from its file and, when a project is given, first makes sure it holds an
// up-to-date copy of the scene; then the objects are made. A file that cannot be opened or lacks
// the scene gives an empty result and an opening error.
TemplateResult InstantiateTemplate(project::CProject* targetProjectHandle, const CEffectTemplate& t,
                                   ApplyRequest request, bool lastFlag) {
    // The low byte is 1 and bit 8 is set when lastFlag is false, so the value is 1 or 257.
    // LoadTemplateScene passes on the low byte alone.
    const int flags = 1 | ((lastFlag ? 0 : 1) << 8);
    TemplateScene opened = LoadTemplateScene(t, flags);
    if (!opened.ok) {
        AddError(request.errors, kTemplateOpening, t);
        return {};
    }
    if (targetProjectHandle) {
        project::CScene* kept = FindSceneNamed(*targetProjectHandle, t.m_NodeUid);
        // A kept copy of the same or a newer version is left as it is. This block has to run
        // before CreateTemplateObjects, which may change the opened project's rate and size; the
        // kept scene is to hold the template's own.
        if (!kept || kept->GetSceneVersion() < t.m_Version) {
            project::SceneRef added = targetProjectHandle->AddNewScene();
            if (project::CScene* scene = AsScene(added)) {
                // The older copy goes only once a new scene has been added, so a failed
                // AddNewScene leaves the old one in use.
                if (kept)
                    targetProjectHandle->RemoveScene(kept);
                opened.scene->CopyTo(*scene);
                CDiagramClipboardHandler clip;
                // The objects travel through a private clipboard, which leaves whatever the user
                // has on the system clipboard untouched.
                clip.SetUseSystemClipboard(false);
                std::vector<CDiagramEntity*> all;
                for (CBaseObject* o : TopLevelObjects(*opened.scene))
                    all.push_back(o);
                clip.Copy(opened.scene->GetContainer(), all);
                clip.Paste(scene->GetContainer(), CPointD{0, 0});
                // Comes after CopyTo, so that the node's uid, version and title are the ones that
                // remain on the copy.
                SetSceneTemplateInfo(*scene, *opened.project, t);
            }
        }
    }
    return CreateTemplateObjects(t, opened, request);
}

// Reads the first scene, which BuildSide leaves as the sole one and stamps with the node's
// version. Without a transition project or a scene the answer is -1, which is lower than any
// version from 0 up and so leads to a rebuild.
int TransitionSceneVersion(ITransitionProject* transition) {
    project::CProject* p = project::ProjectOfTransition(transition);
    project::CScene* scene =
        p && !p->GetScenes().empty() ? AsScene(p->GetScenes().front()) : nullptr;
    return scene ? scene->GetSceneVersion() : -1;
}

bool IsTemplateTransition(ITransitionProject* transition) {
    return transition && transition->GetFirstSceneTemplateType() > 0;
}

namespace {

// Times and durations of transition content are kept in hundred-millionths of the mix.
constexpr double kWholeMix = 1e8;
// The creation source of content a transition placed.
constexpr int kCreatedByTransition = 5;

// A share of 0.25 becomes 25000000. The clamp is applied while the value is still a double,
// because converting one outside the int range is undefined; shares beyond about 21.47 times the
// reference stop at the limit.
int HundredMillionths(double share) {
    return int(std::clamp(std::nearbyint(share * kWholeMix), double(INT32_MIN), double(INT32_MAX)));
}

// Stores each start and duration as a share in the two creation links. The same reference serves
// at every depth, so a grandchild is measured against the outermost duration and not against its
// parent's. The reference must not be zero.
void SetRelativeTimesRecursive(CBaseObject& object, double reference) {
    for (CBaseObject* child : object.GetChildren().GetObjects()) {
        child->SetCreationLinks(HundredMillionths(child->GetStartTime() / reference),
                                HundredMillionths(child->GetDuration() / reference));
        SetRelativeTimesRecursive(*child, reference);
    }
}

} // namespace

// Writes the start and duration of each child of the made object as shares of the mix, in its
// creation links. The scene must still hold its original top-level objects, since the overlap is
// measured on them. It returns false when just one of the two sides has effects and the other side
// was asked for.
bool TimeTransitionRelative(const CEffectTemplate& t, project::CScene& scene, CBaseObject& made,
                            int side) {
    const std::vector<CBaseObject*> top = TopLevelObjects(scene);
    const auto& children = made.GetChildren().GetObjects();
    double origin = 0, reference = 1, scale = 1, offset = 0;
    bool spanRule = true;
    if (top.size() >= 2) {
        // L starts later (the first on a tie), E is the other one; they overlap from L's start
        // to E's end.
        CBaseObject* first = top.front();
        CBaseObject* last = top.back();
        CBaseObject* l = last->GetStartTime() > first->GetStartTime() ? last : first;
        CBaseObject* e = l == first ? last : first;
        // With E at 0 to 100 and L starting at 75, the overlap is 25 frames. An overlap of one
        // frame or less is not used as a reference; the span of the effects serves then.
        const double overlap =
            double(e->GetStartTime()) + e->GetDuration() - double(l->GetStartTime());
        const bool lHas = !l->GetChildren().GetObjects().empty();
        const bool eHas = !e->GetChildren().GetObjects().empty();
        if (!lHas || !eHas) {
            if (!(side == 1 ? eHas : lHas))
                return false;
            if (overlap > 1) {
                reference = overlap, origin = l->GetStartTime(), spanRule = false;
            }
        } else if (overlap > 1) {
            // The leaving object's effects are counted from the point where the other object
            // starts, the entering object's from zero. With that overlap of 25, a leaving effect
            // at 80 lasting 10 gets (80 - 75) / 25 = 0.2 and 10 / 25 = 0.4.
            reference = overlap, origin = side == 1 ? l->GetStartTime() : 0, spanRule = false;
        } else {
            // Two sides with effects but no usable overlap play one after the other: the closing
            // takes the first half of the mix, the opening the second.
            scale = 0.5, offset = side == 0 ? 0.5 : 0;
        }
    }
    // The effects' own span becomes the whole mix: for effects at 10 to 30 and 20 to 50 the origin
    // is 10 and the reference 40, so the second gets 0.25 and 0.75. The lower bound of 1 keeps the
    // divisions below valid when there are no children or they have no length.
    if (spanRule) {
        double from = double(made.GetStartTime()) + made.GetDuration(), to = 0;
        for (const CBaseObject* c : children) {
            from = std::min(from, double(c->GetStartTime()));
            to = std::max(to, double(c->GetStartTime()) + c->GetDuration());
        }
        origin = from;
        reference = std::max(1.0, to - from);
    }
    // A template that is not two-sided can serve either side, so its first effect is told which
    // way to run: 1 for an opening, 0 for a closing.
    if (t.m_Type != kTemplateTypeTransition && !children.empty()) {
        PropertyValue direct = std::int32_t(side == 0 ? 1 : 0);
        children.front()->SetProperty("m_bDirectly", direct);
    }
    for (CBaseObject* c : children) {
        c->SetCreationLinks(
            HundredMillionths((c->GetStartTime() - origin) / reference * scale + offset),
            HundredMillionths(c->GetDuration() / reference * scale));
        // Content nested in an effect is timed against that effect's duration rather than the mix,
        // with 1 as the least value so that an effect of no length does not divide by zero.
        SetRelativeTimesRecursive(*c, std::max(1, c->GetDuration()));
        c->SetCreationSource(kCreatedByTransition);
    }
    return true;
}

namespace {

// No clip before the owner on its track reaches into it: its mix-in is drawn alone.
bool OpensAlone(const CBaseObject& owner) {
    MixNeighbours neighbours;
    owner.FindMixNeighbours(&neighbours);
    return !neighbours.Previous;
}

// Turns an effect to run the other way: its "Directly" switch over where it has one, else its
// key-framed numbers mirrored in time (a slide's way, a zoom's or a fade's levels, a turn's
// angles). False when it has neither, or nothing of it changes over time.
bool RunTheOtherWay(CBaseObject& effect) {
    // The switch parameter is looked for first and the direction interface second. An effect with
    // either is turned by it alone and its key frames stay as they are, since mirroring them too
    // would turn it back.
    std::optional<bool> direct;
    if (const CBaseParameter* p = effect.FindParameter("Directly")) {
        std::int32_t directly = 1;
        p->GetKeyValue(0, &directly);
        direct = directly != 0;
    } else if (const auto* setting = dynamic_cast<const IEffectDirection*>(&effect)) {
        direct = setting->IsDirect();
    }
    if (direct) {
        PropertyValue other = std::int32_t(*direct ? 0 : 1);
        effect.SetProperty("m_bDirectly", other);
        return true;
    }
    bool turned = false;
    // The transfer reads one parameter while writing the other, so it works from a clone. The pair
    // of current values is swapped as well: a level going from 0 to 100 then goes from 100 to 0.
    // The curves are recalculated last, from the final key points.
    const auto mirror = [&turned](auto& number) {
        if (!number.IsAnimated())
            return;
        const std::unique_ptr<CBaseParameter> copy = number.Clone();
        const auto* was =
            dynamic_cast<const std::remove_reference_t<decltype(number)>*>(copy.get());
        if (!was)
            return;
        KeyPointTransfer(*was, number, false, true);
        const auto ends = number.GetCurrentValue();
        number.SetCurrentValue({ends.second, ends.first});
        number.RecalcCurves();
        turned = true;
    };
    // Whole and real key-framed numbers are mirrored and other parameter types skipped. One
    // animated number is enough for the effect to count as turned.
    for (const std::unique_ptr<CBaseParameter>& p : effect.GetParameters()) {
        if (auto* whole = dynamic_cast<CParameterComplexLong*>(p.get()))
            mirror(*whole);
        else if (auto* real = dynamic_cast<CParameterComplexDouble*>(p.get()))
            mirror(*real);
    }
    return turned;
}

// The entering side of a two-sided template (the later of its two objects, the first on a tie)
// only lets its clip arrive under the leaving one: its effects are over before the middle of the
// overlap.
bool ArrivesOnly(const std::vector<CBaseObject*>& top) {
    // The list must hold at least one object; BuildSide checks for two first. With E at 0 to 100
    // and L starting at 60 the overlap is 40, so effects ending at 10 pass and effects ending at
    // 20 do not, as the comparison is strict.
    CBaseObject* first = top.front();
    CBaseObject* last = top.back();
    CBaseObject* l = last->GetStartTime() > first->GetStartTime() ? last : first;
    CBaseObject* e = l == first ? last : first;
    const double overlap = double(e->GetStartTime()) + e->GetDuration() - double(l->GetStartTime());
    const std::vector<CBaseObject*> effects = EffectsOf(*l);
    double end = 0;
    for (const CBaseObject* c : effects)
        end = std::max(end, double(c->GetStartTime()) + c->GetDuration());
    return !effects.empty() && overlap > 1 && end < overlap / 2;
}

// The transition made for the side; reversed: the leaving side's effects made for a lone opening,
// run the other way (null when the entering side does more than arrive, or an effect cannot be
// turned).
TransitionRef BuildSide(const CEffectTemplate& t, int side, bool reversed, CBaseObject& owner,
                        project::CProject* cache, std::vector<TemplateError>* errors) {
    ApplyRequest request;
    request.targetProject = dynamic_cast<project::CProject*>(owner.GetProject());
    request.targetObject = &owner;
    // A reversed build serves an opening but asks for the closing side, since it is the leaving
    // object's effects that are to be turned.
    request.side = reversed ? 1 : side;
    request.errors = errors;
    TemplateResult made;
    project::CScene* cached = cache ? FindSceneNamed(*cache, t.m_NodeUid) : nullptr;
    if (cached && cached->GetSceneVersion() >= t.m_Version) {
        // The kept copy serves: it goes into a project of its own.
        TemplateScene opened;
        opened.project = project::CreateAuxiliaryProject(nullptr);
        // The new project takes the size stored with the kept scene, else the cache's, axis by
        // axis; the rate below follows the same rule. The fitting reads these values, so they are
        // set before the template is applied.
        if (cache->GetWidth() + cache->GetHeight() > 0)
            opened.project->SetResolution(
                cached->GetResolutionX() > 0 ? cached->GetResolutionX() : cache->GetWidth(),
                cached->GetResolutionY() > 0 ? cached->GetResolutionY() : cache->GetHeight());
        if (cached->GetOwnFrameRate() > 0)
            opened.project->SetFrameRate(cached->GetOwnFrameRate());
        else
            opened.project->SetFrameRate(cache->GetFrameRate());
        opened.scene = project::CopySceneIntoProject(opened.project.Get(), cached, true);
        if (!opened.scene)
            return {};
        // The kept copy goes by the node uid. The source uid put back here is the one
        // LoadTemplateScene would have delivered, so both branches hand on a scene of the same
        // name.
        opened.scene->SetSceneUID(t.m_SourceUid);
        opened.ok = true;
        made = CreateTemplateObjects(t, opened, request);
    } else {
        made = InstantiateTemplate(cache, t, request, true);
    }
    if (!made.ok || !made.object || !made.project || !made.scene)
        return {};
    // These checks read the scene's two original objects and so must run before its container is
    // emptied below. Giving up after some effects were already turned does no harm: the result is
    // dropped and the caller builds afresh.
    if (reversed) {
        const std::vector<CBaseObject*> top = TopLevelObjects(*made.scene);
        const std::vector<CBaseObject*> effects = EffectsOf(*made.object);
        if (made.scene->GetTemplateType() != kTemplateTypeTransition || top.size() != 2 ||
            !ArrivesOnly(top) || effects.empty())
            return {};
        for (CBaseObject* e : effects)
            if (!RunTheOtherWay(*e))
                return {};
    }
    // The effects of the object made for the side are timed relative to the template's
    // transition: a mix of any length plays them over the same share of it.
    if (!TimeTransitionRelative(t, *made.scene, *made.object, request.side))
        return {};
    // The transition's project: the template's scene first and alone, holding only the object
    // made for the side.
    for (const project::SceneRef& other : std::vector<project::SceneRef>(made.project->GetScenes()))
        if (other.Get() != made.scene.Get())
            made.project->RemoveScene(other.Get());
    CObjectsContainer* c = made.scene->GetContainer();
    // Emptied from the end, so that no index shifts. The made object is a clone held by the
    // result, so it outlasts the originals and can take their place.
    while (c->GetSize() > 0)
        c->RemoveAt(c->GetSize() - 1);
    c->Add(made.object.Get(), -1);
    made.scene->SetTitle(t.GetLocalizedName(false));
    // This version is what TransitionSceneVersion reads later to decide whether the transition can
    // be kept.
    made.scene->SetSceneVersion(t.m_Version);
    return project::CTransitionProject::Wrap(made.project);
}

} // namespace

// The reversed attempt gets a null error list, so an attempt that comes to nothing leaves no
// message behind. The normal build that follows does the reporting.
TransitionRef BuildMixTransitionFromTemplate(const CEffectTemplate& t, int side, CBaseObject& owner,
                                             project::CProject* cache,
                                             std::vector<TemplateError>* errors) {
    // An opening drawn alone has no leaving clip over it to take away: a two-sided template whose
    // entering side only shows the clip arriving under the leaving one plays its leaving side's
    // effects the other way there, bringing the clip in over the whole mix.
    if (side == 0 && t.m_Type == kTemplateTypeTransition && OpensAlone(owner))
        if (TransitionRef alone = BuildSide(t, side, true, owner, cache, nullptr))
            return alone;
    return BuildSide(t, side, false, owner, cache, errors);
}

// Puts the template on one clip or on the pair. A kind below 128 means both clips, 256 the first
// clip's mix-in, and any other value its mix-out. If a clip that is needed has no mix settings,
// nothing is changed and applied stays false.
MixApplyResult ApplyTransitionTemplate(CBaseObject* first, CBaseObject* second,
                                       const CEffectTemplate& t, int kind, bool rebuild,
                                       project::CProject* cache,
                                       std::vector<TemplateError>* errors) {
    MixApplyResult out;
    bool pair = kind < 128;
    if (!first || !first->GetMixSettings() || (pair && (!second || !second->GetMixSettings())))
        return out;
    // A two-sided closing put on a clip that the next clip overlaps is the mix of the two: the
    // next clip takes the entering side as well, as a reopened project links them.
    if (!pair && kind != 256 && t.m_Type == kTemplateTypeTransition) {
        MixNeighbours neighbours;
        first->FindMixNeighbours(&neighbours);
        if (neighbours.Next && neighbours.Next->GetMixSettings()) {
            second = neighbours.Next;
            pair = true;
        }
    }
    const MixSettings& mix = *first->GetMixSettings();
    const bool mixIn = kind == 256;
    TransitionRef transition;
    bool rebuilt = rebuild;
    const TransitionRef& present = mixIn ? mix.LeftTransition : mix.RightTransition;
    const std::string& presentName = mixIn ? mix.LeftName : mix.RightName;
    // The present transition is kept when it came from the same node and is at least as new.
    // Otherwise rebuilt is set, and that makes the second clip build its side anew too, so the two
    // halves come from the same state of the template.
    if (!rebuild && present && presentName == t.m_NodeUid &&
        TransitionSceneVersion(present.Get()) >= t.m_Version) {
        transition = present;
    } else {
        rebuilt = true;
        transition = BuildMixTransitionFromTemplate(t, mixIn ? 0 : 1, *first, cache, errors);
        out.built = bool(transition);
    }
    if (!transition)
        return out;
    // The undo snapshot is taken once the transition exists and before either clip changes. A
    // failed build therefore leaves no undo step, and one step covers both clips.
    if (CDiagramEntityContainer* c = first->GetParent()) {
        c->SetModified(1);
        c->Snapshot(CUndoInfo("Apply transition", 0));
    }
    out.applied = true;
    // Only the chosen side gets a value; the other is passed as nullopt with an empty name.
    if (mixIn)
        first->SetMixTransitions(transition, std::nullopt, t.m_NodeUid, {});
    else
        first->SetMixTransitions(std::nullopt, transition, {}, t.m_NodeUid);
    if (!pair)
        return out;
    const MixSettings& next = *second->GetMixSettings();
    TransitionRef in;
    if (!rebuilt && next.LeftTransition && next.LeftName == t.m_NodeUid)
        in = next.LeftTransition;
    else
        in = BuildMixTransitionFromTemplate(t, 0, *second, cache, errors);
    // If the entering side cannot be built the first clip keeps its transition: applied is true
    // and bothSides false.
    if (in) {
        second->SetMixTransitions(in, std::nullopt, t.m_NodeUid, {});
        out.bothSides = true;
    }
    return out;
}

// The callback may be unset, and null then means that there is no project to keep scenes in.
project::CProject* CTemplateTransitionServices::GetTransitionsProject() {
    return m_Transitions ? m_Transitions() : nullptr;
}

bool CTemplateTransitionServices::HasTemplateCatalogue() const {
    return m_Catalogue && m_Catalogue();
}

// Gives nullopt when there is no catalogue or no such node. The path of a node that is found is
// returned as it is, without a look at whether the file exists.
std::optional<std::string>
CTemplateTransitionServices::FindTemplatePath(const std::string& nodeUid) {
    TemplateRef root = m_Catalogue ? m_Catalogue() : TemplateRef();
    TemplateRef t = root ? root->FindTemplate(nodeUid) : TemplateRef();
    if (!t)
        return std::nullopt;
    return t->GetFullPath();
}

// Success is judged by the scene being present in the transitions project afterwards, not by the
// objects made, which are dropped. If making the objects fails after the copy was kept, the answer
// is still true.
bool CTemplateTransitionServices::AddTemplateScene(const std::string&, const std::string& nodeUid,
                                                   project::CProject& project,
                                                   project::CProject& transitions) {
    TemplateRef root = m_Catalogue ? m_Catalogue() : TemplateRef();
    TemplateRef t = root ? root->FindTemplate(nodeUid) : TemplateRef();
    if (!t)
        return false;
    ApplyRequest request;
    request.targetProject = &project;
    InstantiateTemplate(&transitions, *t, request, true);
    return FindSceneNamed(transitions, nodeUid) != nullptr;
}

// Rebuilds a clip's transition from its descriptor, with the catalogue's node or, without one,
// from the kept scene. The result is empty when there is no cache project or when neither source
// knows the uid.
project::ProjectRef CTemplateTransitionServices::InstantiateTransition(
    CBaseObject& object, const project::TransitionDescriptor& descriptor, int side,
    project::CProject&, project::IProjectScene&) {
    project::CProject* cache = GetTransitionsProject();
    if (!cache)
        return {};
    project::CScene* kept = FindSceneNamed(*cache, descriptor.nodeUid);
    // The catalogue's node when it still has one, else the kept scene alone.
    TemplateRef root = m_Catalogue ? m_Catalogue() : TemplateRef();
    TemplateRef t = root ? root->FindTemplate(descriptor.nodeUid) : TemplateRef();
    if (!t) {
        if (!kept)
            return {};
        // The node takes its type, version and title from the kept scene. As its version equals
        // the scene's, BuildSide uses the kept copy and never asks this node for a file.
        t = CEffectTemplate::Create();
        t->m_NodeUid = descriptor.nodeUid;
        t->m_Type = kept->GetTemplateType();
        t->m_Version = kept->GetSceneVersion();
        t->m_Names = {{0, kept->GetTitle()}};
    }
    // A kept scene serves at its own version (the saved project's copy).
    if (kept && kept->GetSceneVersion() < t->m_Version)
        kept->SetSceneVersion(t->m_Version);
    // A kept scene is by now at least at the node's version, so BuildSide takes it; the node's
    // file is opened only when no scene is kept. Errors are not collected on this path.
    TransitionRef made = BuildMixTransitionFromTemplate(*t, side, object, cache, nullptr);
    return project::ProjectRef::Assign(project::ProjectOfTransition(made.Get()));
}

// Removes each scene whose uid is not in the list of names. The loop walks a copy of the scene
// list, because RemoveScene changes the original.
void PurgeUnusedTransitionScenes(project::CProject& transitions,
                                 const std::vector<std::string>& names) {
    if (transitions.GetScenes().empty())
        return;
    bool removed = false;
    for (const project::SceneRef& ref : std::vector<project::SceneRef>(transitions.GetScenes())) {
        project::CScene* scene = AsScene(ref);
        const bool used =
            scene && std::find(names.begin(), names.end(), scene->GetSceneUID()) != names.end();
        if (!used) {
            transitions.RemoveScene(ref.Get());
            removed = true;
        }
    }
    // Resources are touched only if a scene was removed. With no names at all every scene was up
    // for removal, so the store is emptied whole instead of being searched for unused entries.
    if (auto library = removed ? transitions.GetResourceLibrary() : nullptr)
        if (CResourceLibrary* store = library->GetResourceStore()) {
            if (names.empty())
                store->RemoveAllResources();
            else
                store->RemoveAllUnusedResources();
        }
}

// Strips the braces when the text has them and changes letters to upper case, so {ab12-...}
// becomes AB12-... and each generated uid has one form.
std::string NewTemplateNodeUid() {
    std::string text = GuidToString(NewGuid());
    if (text.size() > 2 && text.front() == '{')
        text = text.substr(1, text.size() - 2);
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

namespace {

constexpr std::uint64_t kTransitionKind = 0x8000;
constexpr int kClassLutEffect = 1126;

// Accepts null and then returns an empty list, which lets CreateFromScene pass the object of an
// empty scene without a check.
std::vector<CBaseObject*> EffectsOf(CBaseObject* object) {
    std::vector<CBaseObject*> out;
    if (object)
        for (CBaseObject* child : object->GetChildren().GetObjects())
            if (child && child->HasKindFlag(kObjEffect))
                out.push_back(child);
    return out;
}

// Counts effects at every depth, the nested ones included: one effect that holds two others counts
// as 3. The walk goes down through effects alone.
int CountEffectsDeep(CBaseObject* object) {
    int n = 0;
    for (CBaseObject* e : EffectsOf(object))
        n += 1 + CountEffectsDeep(e);
    return n;
}

} // namespace

// Builds a catalogue node that describes the scene. A null scene or template type 0 gives a null
// node. The node uid is newly generated on each call, so the source uid is the link back to the
// scene, and ExpandFromProjectFile compares by it.
TemplateRef CreateFromScene(project::CScene* scene) {
    if (!scene || scene->GetTemplateType() == 0)
        return {};
    TemplateRef t = CEffectTemplate::Create();
    t->m_Names = NamesFromTranslation(scene->GetTitleTranslation(), scene->GetTitle());
    t->m_NodeUid = NewTemplateNodeUid();
    t->m_State = 1;
    t->m_SourceUid = scene->GetSceneUID();
    t->m_Link = scene->GetLink();
    t->m_User = false;
    t->m_Type = scene->GetTemplateType();
    t->m_ClassId = -1;
    t->m_IconGroup = -1;
    t->m_Default = false;
    t->m_Transition = t->m_Type == kTemplateTypeTransition;
    t->m_Duration = t->m_Preset = t->m_Expanded = true;
    const std::vector<CBaseObject*> top = TopLevelObjects(*scene);
    CBaseObject* a = top.empty() ? nullptr : top[0];
    // Both names point to the same object unless the template is two-sided; the test b != a then
    // keeps its effects from being listed twice.
    CBaseObject* b = a;
    if (t->m_Type == kTemplateTypeTransition && top.size() >= 2)
        b = top[1];
    std::vector<CBaseObject*> effects = EffectsOf(a);
    if (b != a)
        for (CBaseObject* e : EffectsOf(b))
            effects.push_back(e);
    if (!effects.empty()) {
        // The icon group is set just when all the effects of both sides agree on it; a mixed set
        // keeps -1.
        const std::int32_t group = GetObjectKindGroup(effects.front());
        if (std::all_of(effects.begin(), effects.end(),
                        [&](CBaseObject* e) { return GetObjectKindGroup(e) == group; }))
            t->m_IconGroup = group;
    }
    const std::vector<CBaseObject*> first = EffectsOf(a);
    // A single effect on the first object gives the node its class, and its kind then replaces the
    // transition flag set from the type above. With several effects, or with type 6, the class
    // stays -1.
    if (t->m_Type != 6 && first.size() == 1) {
        t->m_ClassId = first.front()->GetClassId();
        t->m_Transition = first.front()->HasKindFlag(kTransitionKind);
        if (t->m_ClassId == kClassLutEffect)
            if (auto* lut = dynamic_cast<CResourceObject*>(first.front()->GetResource(0).Get()))
                t->m_LutName = std::filesystem::path(lut->m_strFileName).filename().string();
    }
    return t;
}

// The child takes its versions and path from the parent, as both come from the same project file.
// The scene is read before the catalogue lock is taken, which keeps the locked part down to the
// insertion.
bool AddChildFromScene(CEffectTemplate& parent, project::CScene* scene) {
    TemplateRef t = CreateFromScene(scene);
    if (!t)
        return false;
    t->m_Version = parent.m_Version;
    t->m_PreviewVersion = parent.m_PreviewVersion;
    t->m_Path = parent.m_Path;
    t->m_PathType = parent.m_PathType;
    CatalogueLock lock(CatalogueMutex());
    return parent.AddChild(t);
}

// The version comes from the caller, not from the scene. When no node can be made from the scene,
// the existing one is left unchanged.
bool UpdateFromScene(CEffectTemplate& node, project::CScene* scene, std::int32_t version) {
    TemplateRef t = CreateFromScene(scene);
    if (!t)
        return false;
    t->m_Version = version;
    return node.Assign(*t, 0);
}

// Adds a child node for each template scene of the file that the node does not list yet, so
// running it again adds nothing twice. False means the file could not be opened; a file without
// usable scenes still gives true.
bool ExpandFromProjectFile(CEffectTemplate& node, const std::string& fullPath) {
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project->SetEditable(false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(fullPath, &complete, context))
        return false;
    for (const project::SceneRef& ref : project->GetScenes()) {
        project::CScene* scene = AsScene(ref);
        // A scene already listed (the node's children were saved with it) is not added again.
        const bool listed =
            scene &&
            std::any_of(node.m_Children.begin(), node.m_Children.end(), [&](const TemplateRef& c) {
                return c && c->m_SourceUid == scene->GetSceneUID();
            });
        // The order of the tests matters: a listed scene is not added again, and the scene's type
        // is read only after AddChildFromScene succeeded, which it does not for a null scene.
        if (listed || !AddChildFromScene(node, scene) || scene->GetTemplateType() != 2)
            continue;
        const std::vector<CBaseObject*> top = TopLevelObjects(*scene);
        if (top.size() != 2)
            continue;
        CBaseObject* first = top[0];
        CBaseObject* second = top[1];
        // The object that starts later is the entering side; on a tie it is the first. With starts
        // of 0 and 75, the second object's effects are counted as the fade-in and the first's as
        // the fade-out.
        CBaseObject* later = second->GetStartTime() > first->GetStartTime() ? second : first;
        CBaseObject* earlier = later == first ? second : first;
        // Takes the last child as the one just added, so this relies on AddChild appending.
        TemplateRef child = node.m_Children.back();
        child->m_FadeIn = std::uint16_t(CountEffectsDeep(later));
        child->m_FadeOut = std::uint16_t(CountEffectsDeep(earlier));
    }
    return true;
}

// Separates two outcomes: a file that cannot be opened leaves scenes without a value, while a
// project with no scenes gives an empty list. The project stays open in m_Project for later calls
// of Find.
bool CSyncProjectScenes::Open(const std::string& path,
                              std::optional<std::vector<std::string>>& scenes) {
    scenes.reset();
    m_Project = project::CProject::CreateNew(nullptr, false);
    m_Project->SetEditable(false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!m_Project->OpenProject(path, &complete, context)) {
        m_Project = nullptr;
        return false;
    }
    scenes.emplace();
    for (const project::SceneRef& ref : m_Project->GetScenes())
        if (ref)
            scenes->push_back(ref->GetSceneUID());
    return true;
}

// The uid must match exactly, case included, unlike in FindSceneNamed. The pointer belongs to the
// open project, so the next Open may end its life.
project::CScene* CSyncProjectScenes::Find(const std::string& name) const {
    if (!m_Project)
        return nullptr;
    for (const project::SceneRef& ref : m_Project->GetScenes())
        if (ref && ref->GetSceneUID() == name)
            return AsScene(ref);
    return nullptr;
}

// One object gives its type and two give both, joined by a slash. No objects, or three and more,
// give the default name.
std::string UserTemplateNameBase(const std::vector<CBaseObject*>& objects,
                                 const std::string& defaultName) {
    if (objects.size() == 1)
        return objects[0]->GetType();
    if (objects.size() == 2)
        return objects[0]->GetType() + " / " + objects[1]->GetType();
    return defaultName;
}

// Takes the first free number from 1 up: with "Title 1" present and "Title 2" free, "Title 2" is
// returned. If every number to 99999 is taken, the bare base comes back without a check that it is
// free.
std::string NumberedTemplateName(CEffectTemplate& root, const std::string& base) {
    for (int n = 1; n < 100000; ++n) {
        const std::string name = base + " " + std::to_string(n);
        if (!root.HasDescendantNamed(name))
            return name;
    }
    return base;
}

// Works byte by byte and stops at 100 bytes: control bytes and characters not allowed in Windows
// file names become underscores, so a/b:c gives a_b_c. The names "." and ".." would point to
// folders and give an empty result, which the caller takes as a refusal.
std::string PlainFileName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (out.size() >= 100)
            break;
        out += (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                c == '<' || c == '>' || c == '|')
                   ? '_'
                   : char(c);
    }
    if (out.empty() || out == "." || out == "..")
        return {};
    return out;
}

UserTemplateProject WriteUserTemplateProject(project::CProject& open,
                                             const std::vector<CBaseObject*>& objects,
                                             bool transition, int duration, CRectD frame,
                                             const std::string& folder,
                                             const std::string& password) {
    UserTemplateProject out;
    // Only a pair can be a transition; with any other number of objects the request becomes an
    // ordinary template with a wrapper.
    transition = transition && objects.size() == 2;
    if (objects.empty() || folder.empty())
        return out;
    project::ProjectRef project = project::CreateAuxiliaryProject(nullptr);
    project->SetResolution(open.GetWidth(), open.GetHeight());
    project->SetFrameRate(open.GetFrameRate() > 0 ? open.GetFrameRate() : 25);
    project->SetFrequency(44100);
    project->SetChannels(2);
    if (!password.empty())
        project->SetPassword(project::HashProjectPassword(password));
    auto* scene = AsScene(project->AddNewScene());
    if (!scene)
        return out;
    out.type = transition ? 2 : 6;
    scene->SetTemplateType(out.type);
    scene->SetSceneUID(NewTemplateNodeUid());
    CObjectsContainer* c = scene->GetContainer();
    ObjectRef wrapper;
    // Objects that are not a transition go into one wrapper with the given frame and at least one
    // frame of time. That gives the scene the single top-level object ApplyTemplateScene demands
    // for type 6.
    if (!transition) {
        CreateObjectByClassIDInto(&wrapper, 99);
        if (!wrapper)
            return out;
        wrapper->SetRect(frame.left, frame.top, frame.right, frame.bottom);
        wrapper->SetStartAndDuration(0, std::max(1, duration), false);
    }
    std::vector<ObjectRef> copies;
    // The template gets clones, so the objects of the open project stay where they are. If one
    // cannot be cloned the whole write is given up, before anything has reached the disk.
    for (CBaseObject* o : objects) {
        ObjectRef copy;
        o->CloneInto(&copy, 0);
        if (!copy)
            return out;
        copy->SetContainerRecursive(c, false, false);
        copies.push_back(copy);
    }
    if (transition) {
        // The later-starting object is the mix-in side.
        if (copies[1]->GetStartTime() < copies[0]->GetStartTime())
            std::swap(copies[0], copies[1]);
        // Counts all descendants at any depth and of any kind. After the swap above, index 1 is
        // the entering object, which is why it supplies the fade-in count.
        auto nested = [](CBaseObject* o) {
            int n = 0;
            std::function<void(CBaseObject*)> count = [&](CBaseObject* x) {
                for (CBaseObject* child : x->GetChildren().GetObjects())
                    if (child)
                        ++n, count(child);
            };
            count(o);
            return n;
        };
        out.fadeIn = nested(copies[1].Get());
        out.fadeOut = nested(copies[0].Get());
        for (ObjectRef& copy : copies)
            c->Add(copy.Get(), -1);
    } else {
        for (ObjectRef& copy : copies) {
            // Times inside the wrapper start from the earliest object.
            copy->SetStartTime(copy->GetStartTime() - objects.front()->GetStartTime());
            // Starts were shifted by that of the first object passed in, so the caller is to list
            // the earliest one first: starts of 50 and 80 become 0 and 30.
            wrapper->AddChild(copy.Get());
        }
        c->Add(wrapper.Get(), -1);
    }
    scene->SetDuration(std::max(1, duration), false, nullptr);
    out.sceneUid = scene->GetSceneUID();
    const std::string users = folder + (folder.back() == '/' ? "" : "/") + "Users";
    std::error_code ec;
    // A failure here is not checked on the spot; without the folder the save below fails and the
    // function returns with ok false.
    std::filesystem::create_directories(users, ec);
    const std::string name = PlainFileName(out.sceneUid);
    if (name.empty())
        return out;
    const std::string path = users + "/" + name + ".vproj";
    // An existing file is never replaced. It also means that the removal after a failed save
    // cannot hit a file that was there before.
    if (std::filesystem::exists(path, ec))
        return out;
    // The project's save writes a side file, checks it and renames it over the name.
    if (!SaveTemplateProject(*project, path)) {
        std::filesystem::remove(path, ec);
        return out;
    }
    out.path = path;
    out.ok = true;
    return out;
}

// The rate test is written as a negation so that it refuses NaN too, for which every comparison is
// false. A project is returned only when its scene was built completely.
project::ProjectRef BuildTemplateProject(const TemplateProjectSpec& spec) {
    if (spec.width <= 0 || spec.height <= 0 || !(spec.frameRate > 0))
        return {};
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project->SetResolution(spec.width, spec.height);
    project->SetFrameRate(spec.frameRate);
    if (!AddTemplateSceneFromSpec(*project, spec))
        return {};
    return project;
}

// Allows 1 to 64 objects in a scene and at most 256 scenes in a project. These limits are tested
// before anything is added, while a class that cannot be created ends the work with the new scene
// already in the project, so a caller should drop the project on false.
bool AddTemplateSceneFromSpec(project::CProject& project, const TemplateProjectSpec& spec) {
    if (spec.objects.empty() || spec.objects.size() > 64 || project.GetScenes().size() >= 256)
        return false;
    auto* scene = AsScene(project.AddNewScene());
    if (!scene)
        return false;
    const int width = project.GetWidth(), height = project.GetHeight();
    scene->SetSceneUID(spec.sceneUid);
    scene->SetTemplateType(spec.templateType);
    scene->SetTitle(spec.title.empty() ? spec.sceneUid : spec.title);
    for (std::size_t index = 0; index < spec.objects.size(); ++index) {
        const TemplateObjectSpec& o = spec.objects[index];
        // A transition's second object is the side that leaves: its transitions take it out.
        const bool leaving = spec.templateType == kTemplateTypeTransition && index == 1;
        ObjectRef object;
        CreateObjectByClassIDInto(&object, o.classId);
        if (!object)
            return false;
        // A rectangle without a positive width and height stands for the whole frame, so a
        // specification may leave it out.
        const bool whole = o.rect.right <= o.rect.left || o.rect.bottom <= o.rect.top;
        if (whole)
            object->SetRect(0, 0, width, height);
        else
            object->SetRect(o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
        object->SetStartAndDuration(o.start, std::max(1, o.duration), false);
        if (!o.title.empty())
            object->SetTitle(o.title);
        for (const TemplateEffectSpec& e : o.effects) {
            ObjectRef effect;
            CreateObjectByClassIDInto(&effect, e.classId);
            if (!effect)
                return false;
            // An effect without a positive duration lasts as long as its object.
            effect->SetStartAndDuration(e.start, e.duration > 0 ? e.duration : o.duration, false);
            effect->SetCreationLinks(e.creatingLink, e.removingLink);
            // The switch is set to 0 for transition-like effects of the leaving object, the same
            // value a closing gets in LayOutAsTransition. Other effects on that object keep their
            // setting.
            if (leaving && effect->HasKindFlag(kObjTransitionLike)) {
                PropertyValue direct = std::int32_t(0);
                effect->SetProperty("m_bDirectly", direct);
            }
            object->AddChild(effect.Get());
        }
        scene->GetContainer()->Add(object.Get(), -1);
    }
    return true;
}

bool SaveTemplateProject(project::CProject& project, const std::string& path) {
    project::ProjectSaveContext context;
    context.withProjectData = true;
    context.noBackup = true;
    return project.SaveProject(path, context);
}

} // namespace qc::catalogue
