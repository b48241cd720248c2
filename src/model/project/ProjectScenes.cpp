// The project's scene list and the changes that concern all scenes at once: frame rate and
// resolution.
#include <algorithm>
#include <cmath>
#include <strings.h>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "model/project/Project.h"
#include "model/project/TransitionsPool.h"

namespace qc::project {
namespace {

// Asks a Yes/No question the user can ask not to see again; true unless the answer is No.
bool UserAgrees(const char* key) {
    // A question the user has switched off counts as agreement, and nothing is shown.
    msg::CMessage message(key, 2 | 4 | (5 << 8), 0);
    if (!message.IsEnabled())
        return true;
    INT_PTR answer = 0;
    msg::ShowMessageSimple(answer, message);
    return answer != msg::kAnswerNo;
}

// value x ratio, truncated towards zero after adding 1e-7.
int Scaled(double value, double ratio) {
    // The small addition rescues results that floating point leaves just under a whole frame:
    // 49.9999999999 becomes 50, where a plain cast gives 49. A real fraction such as 49.9 still
    // drops to 49.
    return int(value * ratio + 0.0000001);
}

// Null for list entries that are not a CScene; the loops over all scenes pass over those.
CScene* AsScene(const SceneRef& scene) {
    return dynamic_cast<CScene*>(scene.Get());
}

} // namespace

SceneRef CProject::GetScene(int index) const {
    const auto& scenes = GetScenes();
    if (index < 0 || std::size_t(index) >= scenes.size())
        return {};
    return scenes[std::size_t(index)];
}

// Ignores case, so "ab12" finds "AB12", whereas FindSceneIndex compares exactly. If an id occurs
// twice, the earlier scene is returned.
SceneRef CProject::FindSceneByUID(const std::string& uid) const {
    for (const SceneRef& scene : GetScenes())
        if (::strcasecmp(scene->GetSceneUID().c_str(), uid.c_str()) == 0)
            return scene;
    return {};
}

// found may be null. It is written only on a match; with a result of -1 it still holds what the
// caller put there.
int CProject::FindSceneIndex(const std::string& uid, SceneRef* found) const {
    const auto& scenes = GetScenes();
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i]->GetSceneUID() == uid) {
            if (found)
                *found = scenes[i];
            return int(i);
        }
    return -1;
}

// Falls back to the first scene when none is current, without making that scene current. heldOnly
// turns the fallback off, so a caller can tell that none is set.
SceneRef CProject::GetCurrentScene(bool heldOnly) const {
    if (IProjectScene* current = CProjectSettings::GetCurrentScene())
        return SceneRef::Assign(current);
    if (heldOnly || GetScenes().empty())
        return {};
    return GetScenes().front();
}

void CProject::SetCurrentScene(IProjectScene* scene) {
    const auto& scenes = GetScenes();
    const bool ours = std::any_of(scenes.begin(), scenes.end(),
                                  [&](const SceneRef& s) { return s.Get() == scene; });
    // A scene outside the list, null included, clears the current scene instead of leaving the
    // former one in place.
    CurrentSceneRef() = ours ? SceneRef::Assign(scene) : SceneRef{};
}

SceneRef CProject::AddScene(const SceneHandle& given) {
    SceneHandle scene = given;
    if (!scene) {
        scene = CScene::Create(this, GetClipboardHandler(), 1);
        if (!scene)
            return {};
        // Only a scene made here takes the project's size and the default length; one passed in
        // keeps its own.
        scene->GetContainer()->SetVirtualSize(SIZE{GetWidth(), GetHeight()});
        scene->SetDuration(DefaultSceneFrames(GetFrameRate()), false, nullptr);
    }
    const auto& scenes = GetScenes();
    // Numbering starts at the present scene count, so the first scene is "Scene 0". If "Scene 1"
    // was removed from three scenes, the count is 2, "Scene 2" is still taken, and the new one
    // becomes "Scene 3". A scene passed in is retitled too.
    for (std::size_t n = scenes.size();; ++n) {
        const std::string title = "Scene " + std::to_string(n);
        if (std::none_of(scenes.begin(), scenes.end(),
                         [&](const SceneRef& s) { return s->GetTitle() == title; })) {
            scene->SetTitle(title);
            break;
        }
    }
    SceneRef added(scene);
    MutableScenes().push_back(added);
    return added;
}

void CProject::RemoveScene(IProjectScene* scene) {
    auto& scenes = MutableScenes();
    const auto it = std::find_if(scenes.begin(), scenes.end(),
                                 [&](const SceneRef& s) { return s.Get() == scene; });
    if (it != scenes.end()) {
        // The successor is chosen before the erase, while the index still fits the list. Of A, B
        // and C, removing a current B makes C current, and removing a current C makes B current.
        if (CProjectSettings::GetCurrentScene() == scene) {
            const auto index = std::size_t(it - scenes.begin());
            // A single scene has no neighbour; index - 1 would wrap around at 0.
            if (scenes.size() == 1)
                CurrentSceneRef() = {};
            else
                CurrentSceneRef() =
                    index + 1 < scenes.size() ? scenes[index + 1] : scenes[index - 1];
        }
        scenes.erase(it);
    }
    SetModified(true);
}

void CProject::RemoveAllScenes() {
    MutableScenes().clear();
    CurrentSceneRef() = {};
    SetModified(true);
}

void CProject::MoveSceneUp(IProjectScene* scene) {
    auto& scenes = MutableScenes();
    for (std::size_t i = 1; i < scenes.size(); ++i)
        if (scenes[i].Get() == scene) {
            // Tree items belong to positions, not to scenes: after the swap each scene takes over
            // the item that stood at its new place. The search starts at 1 because the first scene
            // cannot move up.
            const std::intptr_t a = scenes[i - 1]->GetTreeItem(), b = scenes[i]->GetTreeItem();
            std::swap(scenes[i - 1], scenes[i]);
            scenes[i - 1]->SetTreeItem(a);
            scenes[i]->SetTreeItem(b);
            SetModified(true);
            return;
        }
}

void CProject::MoveSceneDown(IProjectScene* scene) {
    auto& scenes = MutableScenes();
    for (std::size_t i = 0; i + 1 < scenes.size(); ++i)
        if (scenes[i].Get() == scene) {
            // Moving a scene down is moving its follower up, so the tree items and the modified
            // flag are handled in one place. The last scene has no follower and stays where it is.
            MoveSceneUp(scenes[i + 1].Get());
            return;
        }
}

// ---- Frame rate
// ---------------------------------------------------------------------------------------------

bool CProject::ChangeFrameRate(int rateKey, bool doNotAsk, bool rescaleObjects) {
    const double oldRate = GetFrameRate();
    // Rates are compared as whole numbers of rate x 1001, which represents both 30 (30030) and
    // 30000/1001, about 29.97 (30000), exactly. Comparing the doubles could report a change from
    // rounding alone.
    const int oldKey = int(std::lround(oldRate * 1001.0));
    if (rateKey == oldKey)
        return true;
    if (!doNotAsk && !UserAgrees("Messages.PrjFramerateChanging"))
        return false;
    const double newRate = rateKey / 1001.0;
    GetMetaTagsBlock().frameRate = newRate;
    SetModified(true);
    // Without a valid rate before (a file that stored none) there is nothing to scale from.
    if (!(oldRate > 0.0) || rateKey <= 0)
        return true;
    // Going from 25 to 30 frames per second gives 30030 / 25025 = 1.2: frame 100 becomes frame
    // 120, and both lie at 4 seconds.
    const double ratio = double(rateKey) / (oldRate * 1001.0);
    for (const SceneRef& ref : GetScenes())
        if (CScene* scene = AsScene(ref)) {
            if (rescaleObjects)
                scene->GetContainer()->Snapshot(
                    CUndoInfo("Change objects duration due framerate changing", 0));
            ScaleSceneTiming(*scene, ratio, newRate, oldRate);
        }
    return true;
}

void CProject::ScaleSceneTiming(CScene& scene, double ratio, double newRate, double oldRate) {
    CObjectsContainer& container = *scene.GetContainer();
    const int newKey = int(std::lround(newRate * 1001.0));
    const int oldKey = int(std::lround(oldRate * 1001.0));
    for (int i = 0; i < container.GetSize(); ++i) {
        CBaseObject* object = container.GetObjectAt(i);
        if (!object)
            continue;
        const int start = object->GetStartTime(), duration = object->GetDuration();
        const int newStart = Scaled(start, ratio);
        // The end is scaled and the new start subtracted, which keeps touching objects touching.
        // At ratio 0.5, objects covering 0-3 and 3-6 become 0-1 and 1-3. Scaling the second
        // duration by itself would give 1 frame and end that object at 2, short of a follower that
        // now starts at 3.
        int newDuration = Scaled(double(start) + duration, ratio) - newStart;
        // An object squeezed to nothing keeps one frame but is hidden: start 2, duration 1 at
        // ratio 0.5 runs from 1 to 1. Objects that had no duration before, or that carry kind flag
        // 16, are left at the computed value.
        if (newDuration < 1 && !object->HasKindFlag(16) && duration > 0) {
            newDuration = 1;
            object->SetVisible(false);
        }
        object->SetStartAndDuration(newStart, newDuration);
        object->ScaleTimings(newKey, oldKey);
        for (MarkerRef& marker : object->GetChildren().GetMarkers())
            marker->m_StartTime = Scaled(marker->m_StartTime, ratio);
    }
    for (MarkerRef& marker : container.GetLayersCollection()->GetMarkers())
        marker->m_StartTime = Scaled(marker->m_StartTime, ratio);
    // Comes after the object loop because an automatic scene takes its length from the objects'
    // new times. A fixed length is scaled like the rest but never falls below one frame.
    const int length = scene.IsAutomatic() ? scene.ComputeObjectsDuration(nullptr)
                                           : std::max(Scaled(scene.GetDuration(), ratio), 1);
    scene.SetDuration(length, false, nullptr);
}

// ---- Resolution
// ---------------------------------------------------------------------------------------------

bool CProject::ChangeResolution(SIZE* oldSizeArg, SIZE newSize, double shiftX, double shiftY,
                                bool doNotAsk) {
    // The caller's old size is read once and then zeroed, before any of the returns below.
    const SIZE oldSize = oldSizeArg ? *oldSizeArg : SIZE{GetWidth(), GetHeight()};
    if (oldSizeArg)
        *oldSizeArg = SIZE{};
    if (newSize.cx == oldSize.cx && newSize.cy == oldSize.cy && shiftX == 0.0 && shiftY == 0.0)
        return true;
    if (!doNotAsk && !UserAgrees("Messages.PrjResolutionChanging"))
        return false;

    // The rects are recorded on the first change only and serve all later ones until
    // DropResolutionSnapshot. Going from 1920x1080 to 1280x720 and back therefore ends with a
    // scale of exactly 1 on the first rects, with no rounding carried from step to step.
    if (!m_Snapshot.taken) {
        m_Snapshot.scenes.clear();
        for (const SceneRef& ref : GetScenes()) {
            SceneRects rects;
            rects.scene = SceneHandle::Assign(AsScene(ref));
            if (rects.scene)
                for (CBaseObject* object :
                     rects.scene->GetContainer()->GetLayersCollection()->GetObjects())
                    rects.objects.push_back({ObjectRef::Assign(object), object->GetRectF()});
            m_Snapshot.scenes.push_back(std::move(rects));
        }
        m_Snapshot.size = oldSize;
        m_Snapshot.taken = true;
    }

    // Odd sizes are lowered to the next even number: 1281x721 is stored as 1280x720.
    const SIZE size{newSize.cx - newSize.cx % 2, newSize.cy - newSize.cy % 2};
    GetMetaTagsBlock().width = int(size.cx);
    GetMetaTagsBlock().height = int(size.cy);
    SetModified(true);

    const SIZE base = m_Snapshot.size;
    const double sx = base.cx > 0 ? double(size.cx) / double(base.cx) : 1.0;
    const double sy = base.cy > 0 ? double(size.cy) / double(base.cy) : 1.0;
    // Rects scale from the snapshot's size, but parameter values are changed in place and so scale
    // from the size just before this change. From 1080 to 720 lines and back, the factors are 2/3
    // and then 1.5, which cancel out.
    const long oldMin = std::min(oldSize.cx, oldSize.cy);
    const double factor = oldMin > 0 ? double(std::min(size.cx, size.cy)) / double(oldMin) : 1.0;
    for (SceneRects& rects : m_Snapshot.scenes) {
        if (!rects.scene)
            continue;
        CObjectsContainer& container = *rects.scene->GetContainer();
        container.SetVirtualSize(size);
        // The active object is put aside while the rects are set and restored by id afterwards; -1
        // means there was none to restore.
        const int active = container.GetActiveObjectID();
        container.SetActiveObject(nullptr, false, false);
        for (const ObjectRect& o : rects.objects)
            o.object->SetRect(o.rect.left * sx, o.rect.top * sy, o.rect.right * sx,
                              o.rect.bottom * sy);
        if (active != -1)
            container.SetActiveObjectByIDEx(active, false, false);
        for (int i = 0; i < container.GetSize(); ++i)
            if (CBaseObject* object = container.GetObjectAt(i))
                object->ScaleParameterValues(factor, CPointD{shiftX, shiftY}, size, oldSize);
    }
    return true;
}

// The next ChangeResolution then records the rects as they stand at that time and scales from
// those.
void CProject::DropResolutionSnapshot() {
    m_Snapshot = ResolutionSnapshot{};
}

} // namespace qc::project

namespace qc::project {

// Works in two passes. The first runs only for a changed object of the media kinds tested here and
// stays within the given scene. The second runs for any changed object and goes through all
// scenes, but tells only objects of class 2.
void CProject::NotifyDependentObjects(IProjectScene* sceneRef, CBaseObject* changed) {
    if (!changed)
        return;
    const bool media =
        changed->HasKindFlag(8192) || changed->GetClassId() == 33 || changed->GetClassId() == 32;
    if (auto* scene = dynamic_cast<CScene*>(sceneRef); scene && media) {
        CObjectsContainer& container = *scene->GetContainer();
        for (int i = 0; i < container.GetSize(); ++i)
            if (CBaseObject* object = container.GetObjectAt(i);
                object && (object->HasKindFlag(0x40000) || object->GetClassId() == 1004))
                object->OnReferencedObjectChanged(scene, changed);
    }
    for (const SceneRef& ref : GetScenes())
        if (CScene* scene = AsScene(ref)) {
            CObjectsContainer& container = *scene->GetContainer();
            for (int i = 0; i < container.GetSize(); ++i)
                if (CBaseObject* object = container.GetObjectAt(i);
                    object && object->GetClassId() == 2)
                    object->OnReferencedObjectChanged(scene, changed);
        }
}

void CProject::RefreshWaveforms() {
    for (const SceneRef& ref : GetScenes())
        if (CScene* scene = AsScene(ref)) {
            CObjectsContainer& container = *scene->GetContainer();
            const CBaseObject* active = container.GetActiveObject();
            for (int i = 0; i < container.GetSize(); ++i)
                if (CBaseObject* object = container.GetObjectAt(i)) {
                    // Every object's waveform is marked stale, but only the children of the active
                    // object are refreshed at once.
                    object->InvalidateWaveforms(0);
                    if (object->GetParentObject() == active)
                        object->RefreshWaveform();
                }
        }
}

namespace {
// The defaults are in use unless the parameter is set to 0; a missing parameter counts as 1.
bool UseObjectDefaults() {
    return base::GetAppParameterInt("UseDefaultObjectSettings", 1) != 0;
}
} // namespace

void CProject::RememberObjectDefaults(CBaseObject* object) {
    if (!object || !UseObjectDefaults() || object->GetClassId() == 102)
        return;
    // The copy is made before the list is touched, so a failed clone leaves the earlier default in
    // force.
    ObjectRef copy = ObjectRef::Adopt(object->Clone(2));
    if (!copy)
        return;
    auto& defaults = MutableObjectDefaults();
    // One default is kept per class id: a newer object replaces the entry of its class, and a
    // class not seen before is appended.
    for (ObjectRef& remembered : defaults)
        if (remembered && remembered->GetClassId() == object->GetClassId()) {
            remembered = copy;
            return;
        }
    defaults.push_back(copy);
}

void CProject::ApplyObjectDefaults(CBaseObject* object) {
    if (!object || !UseObjectDefaults())
        return;
    for (const ObjectRef& remembered : GetObjectDefaults())
        if (remembered && remembered->GetClassId() == object->GetClassId()) {
            // The same mode, 2, is used here as for the clone in RememberObjectDefaults; the two
            // should change together. An object whose class has no remembered default is left as
            // it is.
            object->Copy(remembered.Get(), 2);
            return;
        }
}

CProject* CProject::GetTransitionsProject() const {
    ITransitionServices* services = GetTransitionServices();
    // Null is a normal answer: pool version 1 gives it even when the services are installed, and
    // so does a program without them.
    return GetPoolVersion() == 1 || !services ? nullptr : services->GetTransitionsProject();
}

} // namespace qc::project
