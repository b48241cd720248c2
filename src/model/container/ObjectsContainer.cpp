#include "model/container/ObjectsContainer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/appbase/OsVersionRecord.h"
#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "model/container/ContainerHelpers.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "pixel/core/PixelEngineContext.h"
#include "platform/win/Log.h"

using namespace qc::container;

namespace {

constexpr int kClassRectangle = 11;
constexpr int kClassEllipse = 12;
constexpr int kClassServicePoint = 101;
constexpr int kClassClippingEffect = 1408;
constexpr int kPolylineRefused[] = {1303, 1305, 1307, 1308, 1309, 1310};

enum Move : int { kUp = 0, kDown = 1, kFront = 2, kBack = 3 };

std::function<SceneWindowLink()>& SceneWindowSource() {
    static std::function<SceneWindowLink()> source;
    return source;
}

bool IsAudioKind(const CBaseObject* o) {
    return o->IsClassId(kClassVideo) || o->IsClassId(kClassAudio) ||
           o->HasKindFlag(kObjAudioEffect | kObjAudioVisualisation);
}

std::string Numbered(const std::string& base, int n) {
    return base + " " + std::to_string(n);
}

} // namespace

void SetSceneWindowSource(std::function<SceneWindowLink()> source) {
    SceneWindowSource() = std::move(source);
}

// ---- preparing threads
// ---------------------------------------------------------------------------------

class CObjectsContainer::CPreparingThread : public qc::CBaseThread<CObjectsContainer> {};

void CObjectsContainer::PreparingRoutine(bool timedOut, qc::CRootBaseThread* thread) {
    if (thread && thread->IsStopRequested())
        return;
    OnPreparingThreadWake(timedOut);
}

void CObjectsContainer::WakePreparingThreads(int count) {
    for (int i = 0; i < count && i < int(m_PreparingThreads.size()); ++i)
        m_PreparingThreads[std::size_t(i)]->SignalWake();
}

// ---- construction
// --------------------------------------------------------------------------------------

CObjectsContainer::CObjectsContainer(IScene* scene) : m_pScene(scene) {}

CObjectsContainer::~CObjectsContainer() {
    m_pEditor = nullptr;
    m_bNotify = false;
    m_bLocked = false;
    RemoveAll();
    ClearUndo();
    ClearRedo();
    if (m_pActiveObject)
        m_pActiveObject->SetActive(false);
    m_pActiveObject.Reset();
    m_Selection.clear();
    for (auto& thread : m_PreparingThreads)
        thread->Stop();
    m_PreparingThreads.clear();
}

void CObjectsContainer::Initialize(CDiagramClipboardHandler* clipboardHandler, bool withThreads) {
    SetUndoLimit(Setting("UndoRedoSize", 100));
    if (SceneWindowSource()) {
        const SceneWindowLink link = SceneWindowSource()();
        m_pEditor = link.Canvas;
        m_pEventor = link.Eventor;
        if (m_pEventor)
            m_bNotify = true;
    }
    if (clipboardHandler)
        SetClipboardHandler(clipboardHandler);
    if (!withThreads || Setting("ThreadsForScenes", 1) == 0 ||
        qc::base::ReadOsVersionRecord().siSysInfo.dwNumberOfProcessors <= 1)
        return;
    const int count = qc::pixel::GetPhysicalCoreCount(qc::pixel::GetPixelEngineContext()) - 1;
    if (count <= 0)
        return;
    m_PreparingThreads.reserve(std::size_t(count));
    static bool s_PriorityLogged = false;
    for (int i = 0; i < count; ++i) {
        auto thread = std::make_unique<CPreparingThread>();
        char name[32];
        std::snprintf(name, sizeof name, "Prepare_%i", i);
        thread->SetThreadName(name);
        if (!thread->Start(0, this, &CObjectsContainer::PreparingRoutine))
            continue;
        // Time-critical priority needs privileges on this system: the threads run at the normal
        // priority, which is said once.
        if (!s_PriorityLogged) {
            s_PriorityLogged = true;
            QC_LOG_INFO("preparing threads run at normal priority");
        }
        m_PreparingThreads.push_back(std::move(thread));
    }
}

// ---- notification
// --------------------------------------------------------------------------------------

void CObjectsContainer::Deliver(int code, CBaseObject* object, std::intptr_t parameter) {
    if (m_pEventor && m_bNotify)
        m_pEventor->OnContainerEvent(code, object, parameter);
}

void CObjectsContainer::Notify(int code, CDiagramEntity* object, std::intptr_t parameter) {
    if (m_pEventor && (m_bNotify || code == kEventMouseDownOnRect || code == kEventMouseUpOnRect))
        m_pEventor->OnContainerEvent(code, dynamic_cast<CBaseObject*>(object), parameter);
}

bool CObjectsContainer::TakeNotifyFlag() {
    return std::exchange(m_bNotify, false);
}

void CObjectsContainer::SetModified(int modified) {
    const bool changed = IsModified() != (modified != 0);
    CDiagramEntityContainer::SetModified(modified);
    if (modified)
        ++m_nModifications;
    if (changed)
        Deliver(kEventModified, nullptr, 0);
}

void CObjectsContainer::Snapshot(std::optional<CUndoInfo> description) {
    m_bEditedSinceSave = true;
    CDiagramEntityContainer::Snapshot(std::move(description));
    Deliver(kEventModified, nullptr, 0);
}

void CObjectsContainer::Redraw() {
    if (m_pEditor)
        m_pEditor->Redraw();
}

// ---- flat list and selection
// ---------------------------------------------------------------------------

void CObjectsContainer::AppendSubtree(CBaseObject* object) {
    m_Entities.push_back(object);
    const auto& children = object->GetChildren().GetObjects();
    for (CBaseObject* c : children)
        if (c->HasKindFlag(kObjMotion))
            AppendSubtree(c);
    for (CBaseObject* c : children)
        if (!c->HasKindFlag(kObjMotion))
            AppendSubtree(c);
}

void CObjectsContainer::RebuildFlatList(CBaseObject* object) {
    if (object) {
        AppendSubtree(object);
        return;
    }
    m_Entities.clear();
    for (CBaseObject* o : m_Layers.GetObjects())
        AppendSubtree(o);
    AssertSelectionInFlatList();
}

bool CObjectsContainer::IsInFlatList(const CDiagramEntity* entity) const {
    return std::find(m_Entities.begin(), m_Entities.end(), entity) != m_Entities.end();
}

void CObjectsContainer::AssertSelectionInFlatList() const {
#ifndef NDEBUG
    for (CBaseObject* o : m_Selection)
        assert(IsInFlatList(o) && "a selected object left the tree without being unselected");
#endif
}

void CObjectsContainer::OnEntitySelected(CDiagramEntity* entity) {
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (object && IsInFlatList(object) &&
        std::find(m_Selection.begin(), m_Selection.end(), object) == m_Selection.end())
        m_Selection.push_back(object);
}

void CObjectsContainer::OnEntityUnselected(CDiagramEntity* entity, int withChildren) {
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (!object)
        return;
    if (withChildren)
        for (CBaseObject* c : object->GetChildren().GetObjects())
            OnEntityUnselected(c, 1);
    std::erase(m_Selection, object);
}

CDiagramEntity* CObjectsContainer::GetSelectedAt(int index) const {
    if (index < 0 || index >= int(m_Selection.size()))
        return nullptr;
    return m_Selection[std::size_t(index)];
}

void CObjectsContainer::SelectAll() {
    if (m_bLocked)
        return;
    const bool notify = TakeNotifyFlag();
    CDiagramEntityContainer::SelectAll();
    m_bNotify = notify;
    Deliver(kEventSelection, nullptr, 0);
}

void CObjectsContainer::UnselectAll() {
    if (m_bLocked || m_Selection.empty())
        return;
    const bool notify = TakeNotifyFlag();
    CDiagramEntityContainer::UnselectAll();
    m_bNotify = notify;
    Deliver(kEventUnselectedAll, nullptr, 0);
}

void CObjectsContainer::SelectAt(int index, int selected) {
    CDiagramEntityContainer::SelectAt(index, selected);
    Deliver(kEventSelection, nullptr, 1);
}

void CObjectsContainer::Select(CDiagramEntity* entity, int selected) {
    CDiagramEntityContainer::Select(entity, selected);
    Deliver(kEventSelection, nullptr, 2);
}

// ---- active object and time
// ----------------------------------------------------------------------------

int CObjectsContainer::GetActiveObjectID() const {
    return m_pActiveObject ? m_pActiveObject->GetObjectId() : -1;
}

void CObjectsContainer::SetActiveObject(CBaseObject* object, bool resetTime, bool redraw) {
    if (m_pActiveObject)
        m_pActiveObject->SetActive(false);
    m_pActiveObject = ObjectRef::Assign(object);
    bool moved = false;
    if (object) {
        object->SetActive(true);
        const std::int64_t start = object->GetAbsoluteStartTime();
        if (resetTime && Setting("SetCursorPosition", 1) != 0 &&
            (m_nCurrentTime < start || m_nCurrentTime > start + object->GetDuration())) {
            SetCurrentTimeInActive(0, true);
            moved = true;
        }
    }
    if (!moved)
        UpdateAllObjectsAccess();
    if (redraw)
        Redraw();
}

void CObjectsContainer::SetActiveObjectByIDEx(int id, bool resetTime, bool redraw) {
    SetActiveObject(id == -1 ? nullptr : GetObjectByID(id), resetTime, redraw);
}

void CObjectsContainer::GetOpenPath(std::vector<int>* ids) const {
    for (CBaseObject* o = GetActiveObject(); o; o = o->GetParentObject())
        ids->push_back(o->GetObjectId());
}

bool CObjectsContainer::ReopenPath(const std::vector<int>& ids) {
    if (ids.empty())
        return true;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SetActiveObjectByID(ids[i]);
        if (m_pActiveObject)
            return i == 0;
    }
    return false;
}

void CObjectsContainer::SetCurrentTime(int time, bool redraw) {
    if (time == m_nCurrentTime)
        return;
    m_nCurrentTime = time;
    UpdateAllObjectsAccess();
    if (redraw)
        Redraw();
}

void CObjectsContainer::SetCurrentTimeInActive(int time, bool redraw) {
    SetCurrentTime(time + GetActiveObjectStart(), redraw);
}

int CObjectsContainer::GetLocalTimeOf(const CBaseObject* object) const {
    return object ? int(m_nCurrentTime - object->GetAbsoluteStartTime()) : m_nCurrentTime;
}

int CObjectsContainer::GetActiveObjectStart() const {
    return m_pActiveObject ? int(m_pActiveObject->GetAbsoluteStartTime()) : 0;
}

// ---- look-ups
// ------------------------------------------------------------------------------------------

CBaseObject* CObjectsContainer::GetObjectAt(int index) const {
    return static_cast<CBaseObject*>(GetAt(index));
}

CBaseObject* CObjectsContainer::FindObjectByID(int id) {
    for (CDiagramEntity* e : m_Entities)
        if (static_cast<CBaseObject*>(e)->IsObjectId(id))
            return static_cast<CBaseObject*>(e);
    return nullptr;
}

CBaseObject* CObjectsContainer::GetObjectByID(int id) {
    return id == -1 ? GetActiveObject() : FindObjectByID(id);
}

ObjectRef CObjectsContainer::FindObjectByClass(int classId) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetClassId() == classId)
            return ObjectRef::Assign(static_cast<CBaseObject*>(e));
    return {};
}

int CObjectsContainer::FindObjectIDByTitle(const std::string& title) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetTitle() == title)
            return static_cast<CBaseObject*>(e)->GetObjectId();
    return -1;
}

CLayerObject* CObjectsContainer::FindLayerByID(int id) const {
    return m_Layers.FindLayerByID(id);
}

CLayerObject* CObjectsContainer::GetLayerByObjectID(int id) const {
    return m_Layers.GetLayerByObjectID(id);
}

CLayerObject* CObjectsContainer::GetLayerOfObject(const CBaseObject* object) {
    return object ? GetLayerByObjectID(object->GetObjectId()) : nullptr;
}

CLayersCollection* CObjectsContainer::GetActiveLayersCollection() {
    return m_pActiveObject ? &m_pActiveObject->GetChildren() : &m_Layers;
}

CBaseObject* CObjectsContainer::GetLayerOwner(const CLayerObject* layer) const {
    return FindLayerOwner(m_Layers.GetObjects(), layer);
}

CBaseObject* CObjectsContainer::GetParentObject(const CBaseObject* object) const {
    return FindParentObject(m_Layers.GetObjects(), object);
}

ObjectRef CObjectsContainer::FindNearestObject(const std::vector<CBaseObject*>& list, int time) {
    CBaseObject* best = nullptr;
    std::int64_t bestDistance = 0;
    for (CBaseObject* o : list)
        if (o->GetStartTime() >= time &&
            (!best || std::int64_t(o->GetStartTime()) - time < bestDistance)) {
            best = o;
            bestDistance = std::int64_t(o->GetStartTime()) - time;
        }
    if (!best)
        for (CBaseObject* o : list) {
            const std::int64_t d = std::min(std::llabs(std::int64_t(o->GetStartTime()) - time),
                                            std::llabs(o->GetEndTime() - time));
            if (!best || d < bestDistance) {
                best = o;
                bestDistance = d;
            }
        }
    return ObjectRef::Assign(best);
}

namespace {
ObjectRef FindAtTime(const std::vector<CBaseObject*>& list, int time, bool inclusive,
                     bool endInclusive) {
    for (CBaseObject* o : list) {
        const bool inside = endInclusive ? o->GetStartTime() < time && time <= o->GetEndTime()
                                         : o->GetStartTime() <= time && time < o->GetEndTime();
        if (inside)
            return ObjectRef::Assign(o);
    }
    if (inclusive)
        for (CBaseObject* o : list)
            if (o->GetStartTime() <= time && time <= o->GetEndTime())
                return ObjectRef::Assign(o);
    return {};
}
} // namespace

ObjectRef CObjectsContainer::FindObjectAtTime(const std::vector<CBaseObject*>& list, int time,
                                              bool inclusive) {
    return FindAtTime(list, time, inclusive, false);
}

ObjectRef CObjectsContainer::FindObjectAtTimeEndInclusive(const std::vector<CBaseObject*>& list,
                                                          int time, bool inclusive) {
    return FindAtTime(list, time, inclusive, true);
}

std::vector<CBaseObject*>
CObjectsContainer::CollectObjectsInRange(const std::vector<CBaseObject*>& list, int from, int to) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* o : list)
        if (o->GetStartTime() <= to && o->GetEndTime() > from)
            out.push_back(o);
    return out;
}

bool CObjectsContainer::CollectObjectsOfClassRaw(std::vector<CBaseObject*>* out,
                                                 int classId) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetClassId() == classId)
            out->push_back(static_cast<CBaseObject*>(e));
    return !out->empty();
}

bool CObjectsContainer::CollectObjectsOfClass(std::vector<ObjectRef>* out, int classId) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetClassId() == classId)
            out->push_back(ObjectRef::Assign(static_cast<CBaseObject*>(e)));
    return !out->empty();
}

bool CObjectsContainer::CollectObjectsWithKindFlag(std::vector<ObjectRef>* out,
                                                   std::uint64_t flag) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->HasKindFlags(flag))
            out->push_back(ObjectRef::Assign(static_cast<CBaseObject*>(e)));
    return !out->empty();
}

namespace {
bool IsCanvasObject(const CDiagramEntity* e) {
    return e->HasKindFlags(kObjCanvas);
}
} // namespace

POINT CObjectsContainer::GetSelectionBounds() const {
    return GetContentOriginOf(IsCanvasObject);
}

SIZE CObjectsContainer::GetSelectionCenter() const {
    return GetContentSizeOf(IsCanvasObject);
}

void CObjectsContainer::CollectMediaFiles(std::vector<CFileDesc*>* out) const {
    auto add = [out](const CBaseObject* o) {
        const auto* owner = dynamic_cast<const IMediaFileOwner*>(o);
        CFileDesc* file = owner ? owner->GetMediaFileDesc() : nullptr;
        if (file && std::find(out->begin(), out->end(), file) == out->end())
            out->push_back(file);
    };
    for (CDiagramEntity* e : m_Entities) {
        auto* o = static_cast<CBaseObject*>(e);
        if (o->HasKindFlag(kObjVideo) || o->IsClassId(kClassAudio))
            add(o);
    }
}

std::optional<CLayersCollection::MarkerHit>
CObjectsContainer::FindMarkerOfTrackItem(const ITimelineItem* item) const {
    MarkerRef marker = item ? item->GetShownMarker() : MarkerRef{};
    if (!marker)
        return std::nullopt;
    return m_Layers.FindMarker(nullptr, marker);
}

void CObjectsContainer::ReorderLike(const std::vector<CBaseObject*>& reference,
                                    std::vector<CBaseObject*>* list) const {
    std::size_t front = 0;
    for (CBaseObject* r : reference) {
        auto it = std::find(list->begin(), list->end(), r);
        if (it == list->end())
            continue;
        std::iter_swap(it, list->begin() + std::ptrdiff_t(front++));
    }
}

void CObjectsContainer::SortByFlatOrder(const std::vector<CBaseObject*>& set,
                                        std::vector<CBaseObject*>* list, bool reverse) const {
    for (CDiagramEntity* e : m_Entities) {
        auto* o = static_cast<CBaseObject*>(e);
        if (std::find(set.begin(), set.end(), o) == set.end())
            continue;
        if (reverse)
            list->insert(list->begin(), o);
        else
            list->push_back(o);
    }
}

// ---- positions and access
// ------------------------------------------------------------------------------

void CObjectsContainer::UpdateObjectPosition(CBaseObject* object) {
    // Positions follow motion once the canvas geometry is built; children with kind flag 4 follow
    // their parent.
    if (!object)
        return;
    for (CBaseObject* c : object->GetChildren().GetObjects())
        if (c->HasKindFlag(kObjAcceptsEffects))
            UpdateObjectPosition(c);
}

void CObjectsContainer::UpdateAllPositions() {
    for (CDiagramEntity* e : m_Entities)
        if (!static_cast<CBaseObject*>(e)->GetParentObject())
            UpdateObjectPosition(static_cast<CBaseObject*>(e));
}

void CObjectsContainer::UpdateObjectAccess(CBaseObject* object) {
    if (!object)
        return;
    CBaseObject* active = GetActiveObject();
    CBaseObject* parent = object->GetParentObject();
    const bool childOfActive = parent == active || (IsMotionPoint(object) && parent &&
                                                    parent->GetParentObject() == active);
    if (object == active) {
        object->SetPositionFrozen(object->HasKindFlag(kObjMovableWhileActive) ? 0 : 1);
        object->SetSystemLock(object->UpdateShownAtCursor() ? 0 : 1);
    } else if (childOfActive) {
        object->SetSystemLock(object->UpdateShownAtCursor() ? 0 : 1);
        object->SetPositionFrozen(0);
    } else {
        object->SetSystemLock(1);
        object->SetPositionFrozen(0);
    }
}

void CObjectsContainer::UpdateAllObjectsAccess() {
    for (CDiagramEntity* e : m_Entities)
        UpdateObjectAccess(static_cast<CBaseObject*>(e));
    UpdateAllPositions();
}

// ---- adding
// --------------------------------------------------------------------------------------------

bool CObjectsContainer::Add(CDiagramEntity* entity, int position) {
    // Edits wait for a frame being prepared on another thread.
    std::lock_guard frame(m_FrameMutex);
    if (m_bAdoptAdded) {
        // The caller's reference becomes the container's; nested adds keep their own.
        m_bAdoptAdded = false;
        const bool added = Add(entity, position);
        m_bAdoptAdded = true;
        if (added)
            entity->Release();
        return added;
    }
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (m_bLocked || !object)
        return false;
    if (m_bLoading) {
        InsertObject(object, nullptr, position);
        return true;
    }
    CBaseObject* active = GetActiveObject();
    if (IsClassIdOf(active, kClassPolyline) && object->IsClassIdInList(kPolylineRefused))
        return false;

    if (IsMotionPoint(object)) {
        if (!active)
            return false;
        if (!FirstChildOfClass(active, kClassMoveEffectEx)) {
            ObjectRef trajectory = ObjectRef::Attach(NewTrajectoryFor(active));
            if (!trajectory)
                return false;
            if (!AttachEffect(active, trajectory.Get(), -1))
                return false;
            if (object->IsClassId(kClassMovePointEffect)) {
                const CRectD r = active->GetRectF();
                const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
                if (object->GetStartTime() != 0) {
                    ObjectRef copy = ObjectRef::Attach(object->Clone(0));
                    object->SetStartTime(0);
                    object->SetRect(cx, cy, cx, cy);
                    if (!Add(copy.Get(), position))
                        return false;
                } else {
                    object->SetRect(cx, cy, cx, cy);
                }
                // Key point and point mode 4 belong to the point class (IMovementPoint).
            }
            if (!Add(object, position))
                return false;
            UpdateObjectPosition(active);
            return true;
        }
    }

    CBaseObject* parent = active;
    if (m_pEditor && object->IsClassId(kClassServicePoint)) {
        bool refused = false;
        if (CBaseObject* target = m_pEditor->TakeDrawnPoint(this, object, &position, &refused))
            parent = target;
        else if (refused)
            return false;
    }
    if (object->HasKindFlag(kObjEffect))
        return AttachEffect(parent, object, position) != 0;
    return AttachChild(parent, object, position) != 0;
}

CBaseObject* CObjectsContainer::NewTrajectoryFor(CBaseObject* object) {
    CBaseObject* trajectory = CreateObjectByClassID(kClassMoveEffectEx);
    if (!trajectory)
        return nullptr;
    trajectory->SetStartAndDuration(0, object->GetDuration());
    trajectory->SetCreationLinks(0, 1);
    trajectory->SetRect(object->GetLeft(), object->GetTop(), object->GetRight(),
                        object->GetBottom());
    return trajectory;
}

int CObjectsContainer::AttachEffect(CBaseObject* parent, CBaseObject* effect, int position) {
    if (!parent)
        return 0;
    parent->InvalidateCache();
    if (!parent->HasKindFlag(kObjAcceptsEffects))
        return 0;
    if (effect->IsClassId(kClassMoveEffectEx)) {
        if (FirstChildOfClass(parent, kClassMoveEffectEx))
            return 0;
        if (effect->GetDuration() != parent->GetDuration())
            effect->SetDurationSimple(parent->GetDuration());
    }
    if (effect->HasKindFlag(kObjAudioEffect) ? !parent->HasPlayableAudio()
                                             : parent->IsClassId(kClassAudio))
        return 0;
    InsertObject(effect, parent, position);
    if (IsMotionPoint(effect)) {
        if (CBaseObject* motion = effect->GetParentObject()) {
            motion->RelinkPathPoints();
            motion->RebuildPath(1);
        }
    }
    if (effect->IsClassId(kClassMoveEffectEx))
        UpdateObjectPosition(parent);
    Deliver(kEventAdded, effect, 0);
    return 1;
}

int CObjectsContainer::AttachChild(CBaseObject* parent, CBaseObject* object, int position) {
    int result = 1;
    if (parent) {
        parent->InvalidateCache();
        if (!parent->HasKindFlag(kObjHoldsChildren))
            result = 0;
        else
            InsertObject(object, parent, position);
    } else {
        InsertObject(object, nullptr, position);
    }
    Deliver(kEventAdded, object, 0);
    return result;
}

CLayerObject* CObjectsContainer::NewLayerFor(CBaseObject* parent, CBaseObject* object) {
    auto* layer = dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer));
    if (!layer)
        return nullptr;
    AttachObject(layer, parent, false);
    PrepareLayerForObject(layer, parent, object);
    layer->SetVisible(object->IsVisible() ? 1 : 0);
    if (object->IsClassId(kClassVideo) && Setting("UseStoryBoard", 1) &&
        Setting("ShowStoryBoardOnAddingVideo", 1))
        layer->SetLayerHeight(30);
    if (IsAudioKind(object))
        layer->GetWaveform() = object->GetWaveform();
    if (object->IsClassId(kClassAudio) && Setting("UseWaveformThread", 1) &&
        Setting("ShowWaveformOnAddingAudio", 1)) {
        layer->SetLayerHeight(36);
        layer->GetWaveform().Show = 1;
    }
    layer->GetObjectIds().push_back(object->GetObjectId());
    return layer;
}

void CObjectsContainer::InsertObject(CBaseObject* object, CBaseObject* parent, int position) {
    if (parent && IsMotionPoint(object) && !parent->IsClassId(kClassMoveEffectEx))
        if (CBaseObject* motion = FirstChildOfClass(parent, kClassMoveEffectEx))
            parent = motion;
    const bool isEffect = object->HasKindFlag(kObjEffect);
    AttachObject(object, parent, isEffect);
    CLayersCollection& collection = CollectionOf(parent);
    std::vector<CBaseObject*>* list = parent ? &parent->GetChildren().GetObjects()
                                             : (isEffect ? nullptr : &m_Layers.GetObjects());
    auto append = [&] {
        if (!list)
            return;
        object->AddRef();
        list->push_back(object);
    };

    const bool withLayers = IsLayersMode() && !m_bLoading && !m_bRawInsert;
    if (!withLayers) {
        if (list) {
            auto it = position == -1 ? list->end()
                                     : std::find_if(list->begin(), list->end(), [&](auto* o) {
                                           return o->IsObjectId(position);
                                       });
            object->AddRef();
            list->insert(it, object);
        }
    } else {
        if (IsMotionPoint(object) && parent) {
            position = -1;
            for (CLayerObject* layer : parent->GetChildren().GetLayers())
                if (std::any_of(layer->GetObjectIds().begin(), layer->GetObjectIds().end(),
                                [&](int id) {
                                    CBaseObject* o =
                                        FindObjectInTree(parent->GetChildren().GetObjects(), id);
                                    return o && o->GetClassId() == object->GetClassId();
                                })) {
                    position = layer->GetObjectId();
                    break;
                }
        }
        auto& layers = collection.GetLayers();
        bool placed = false;
        if (position != -1 && (position & kPositionNewLayer)) {
            const int id = position & kPositionIdMask;
            CLayerObject* reference = (position & kPositionLayerOfObject)
                                          ? collection.GetLayerByObjectID(id)
                                          : collection.FindLayerByID(id);
            if (CLayerObject* layer = NewLayerFor(parent, object)) {
                append();
                auto it = std::find(layers.begin(), layers.end(), reference);
                if (it != layers.end() && m_bInsertLayerAfter)
                    ++it;
                layers.insert(it, layer);
                placed = true;
            }
        } else if (position != -1) {
            CLayerObject* layer = collection.FindLayerByID(position);
            if (!layer)
                layer = collection.GetLayerByObjectID(position);
            if (layer) {
                object->SetVisible(layer->IsVisible() ? 1 : 0);
                if (IsAudioKind(object))
                    object->GetWaveform() = layer->GetWaveform();
                layer->GetObjectIds().push_back(object->GetObjectId());
                append();
                placed = true;
            }
        }
        if (!placed) {
            if (CLayerObject* layer = NewLayerFor(parent, object))
                layers.push_back(layer);
            append();
        }
    }
    RefreshChildOrder(parent);
    if (withLayers)
        ArrangeObjectsByLayers(&collection);
    if (parent && object->IsVisible() && object->HasKindFlag(kObjAudioEffect))
        parent->InvalidateWaveforms(2);
    RebuildFlatList();
    SetModified(1);
}

void CObjectsContainer::ArrangeObjectsByLayers(CLayersCollection* collection) {
    auto& objects = collection->GetObjects();
    std::vector<std::vector<CBaseObject*>> work;
    for (CLayerObject* layer : collection->GetLayers()) {
        std::vector<CBaseObject*> taken;
        auto& ids = layer->GetObjectIds();
        for (auto idIt = ids.begin(); idIt != ids.end();) {
            auto it = std::find_if(objects.begin(), objects.end(),
                                   [&](CBaseObject* o) { return o->IsObjectId(*idIt); });
            if (it == objects.end()) {
                ++idIt;
                continue;
            }
            taken.push_back(*it);
            objects.erase(it);
            idIt = ids.erase(idIt);
        }
        std::stable_sort(taken.begin(), taken.end(), [](CBaseObject* a, CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        work.push_back(std::move(taken));
    }
    std::size_t i = 0;
    for (CLayerObject* layer : collection->GetLayers()) {
        for (CBaseObject* o : work[i]) {
            layer->GetObjectIds().push_back(o->GetObjectId());
            objects.push_back(o);
        }
        ++i;
    }
    RebuildFlatList();
}

void CObjectsContainer::AttachObject(CBaseObject* object, CBaseObject* parent, bool fit) {
    object->SetParentContainer(this);
    if (!m_bLoading) {
        if (!m_bRawInsert || m_bOpeningScene) {
            object->SetObjectId(-1);
            if (m_pScene && m_pScene->GetProject())
                object->SetObjectId(m_pScene->GetProject()->GetNextObjectID());
        }
        object->SetParentObject(parent);
        if (m_bAttachFlag)
            object->ReOpenSourceFile(1);
        if (fit && parent && !IsMotionPoint(object)) {
            object->SetRect(parent->GetLeft(), parent->GetTop(), parent->GetRight(),
                            parent->GetBottom());
            object->SetRelativeRect(0, 0, 1, 1);
        }
    } else {
        if (m_bAttachFlag)
            object->RefreshRenderResources();
        for (CLayerObject* layer : object->GetChildren().GetLayers())
            layer->SetParentContainer(this);
    }
    CLayersCollection& own = object->GetChildren();
    const bool relayer = !m_bLoading && !m_bRawInsert;
    if (relayer)
        for (CLayerObject* layer : own.GetLayers()) {
            AttachObject(layer, object, false);
            auto& refs = layer->GetTmpObjects();
            refs.clear();
            for (int id : layer->GetObjectIds())
                for (CBaseObject* c : own.GetObjects())
                    if (c->IsObjectId(id)) {
                        refs.push_back(c);
                        break;
                    }
        }
    for (CBaseObject* child : own.GetObjects())
        AttachObject(child, object, child->HasKindFlag(kObjEffect));
    if (!m_bLoading) {
        if (relayer && !own.GetObjects().empty()) {
            std::vector<CBaseObject*> referenced;
            for (CLayerObject* layer : own.GetLayers()) {
                auto& ids = layer->GetObjectIds();
                ids.clear();
                for (CBaseObject* c : layer->GetTmpObjects()) {
                    ids.push_back(c->GetObjectId());
                    referenced.push_back(c);
                }
                layer->GetTmpObjects().clear();
            }
            for (CBaseObject* child : own.GetObjects()) {
                if (std::find(referenced.begin(), referenced.end(), child) != referenced.end())
                    continue;
                if (CLayerObject* layer = NewLayerFor(object, child))
                    own.GetLayers().push_back(layer);
            }
        }
        object->AssignDefaultName();
    }
    UpdateObjectAccess(object);
}

void CObjectsContainer::PrepareLayerForObject(CLayerObject* layer, CBaseObject* parent,
                                              CBaseObject* object) {
    if (!layer || !parent || !object || !object->HasKindFlag(kObjDrawable) ||
        !parent->HasKindFlag(kObjEffect) || parent->IsClassId(kClassClippingEffect))
        return;
    layer->SetOwnBlending(BlendingSettings{101, 0, 0, 1, 0, layer->GetOwnBlending().Opacity});
    if (object->IsClassId(kClassRectangle) || object->IsClassId(kClassEllipse) ||
        object->IsClassId(kClassFreeShape)) {
        PropertyValue one = 1, again = 1, black = 0;
        object->SetProperty("Transparency", one);
        object->SetProperty("FillBackground", again);
        object->SetProperty("BackgroundColor", black);
    }
    // Text objects (36, 38, 44) set their two text colours through the text classes.
}

void CObjectsContainer::RefreshChildOrder(CBaseObject* object) {
    if (!object)
        return;
    auto& children = object->GetChildren().GetObjects();
    auto isMotion = [](const CBaseObject* c) { return c->HasKindFlag(kObjMotion); };
    if (std::none_of(children.begin(), children.end(), isMotion))
        return;
    std::stable_partition(children.begin(), children.end(), isMotion);
    auto& layers = object->GetChildren().GetLayers();
    std::vector<CLayerObject*> front;
    for (CBaseObject* c : children) {
        if (!isMotion(c))
            break;
        for (CLayerObject* l : layers)
            if (l->HasObjectId(c->GetObjectId())) {
                if (std::find(front.begin(), front.end(), l) == front.end())
                    front.push_back(l);
                break;
            }
    }
    std::stable_partition(layers.begin(), layers.end(), [&](CLayerObject* l) {
        return std::find(front.begin(), front.end(), l) != front.end();
    });
    std::stable_sort(layers.begin(), layers.begin() + std::ptrdiff_t(front.size()),
                     [&](CLayerObject* a, CLayerObject* b) {
                         return std::find(front.begin(), front.end(), a) <
                                std::find(front.begin(), front.end(), b);
                     });
}

void CObjectsContainer::ArrangeLayerObjects(CLayerObject* layer) {
    if (!layer)
        return;
    std::vector<CBaseObject*> objects;
    for (int id : layer->GetObjectIds())
        if (CBaseObject* o = GetObjectByID(id))
            objects.push_back(o);
    if (objects.empty())
        return;
    std::sort(objects.begin(), objects.end(),
              [](CBaseObject* a, CBaseObject* b) { return a->GetStartTime() < b->GetStartTime(); });
    auto clearMixIn = [](CBaseObject* o) {
        const MixSettings* mix = o->GetMixSettings();
        if (mix && mix->LeftTransition && mix->LeftTransition->GetRootObject())
            o->SetMixTransitions(TransitionRef{}, std::nullopt, "", "");
    };
    CBaseObject* first = objects.front();
    if (first->GetLeftMix() != 0)
        first->SetMix(0, std::nullopt);
    clearMixIn(first);
    bool inChain = false;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        CBaseObject* p = objects[i - 1];
        CBaseObject* n = objects[i];
        const int overlap = int(std::max<std::int64_t>(0, p->GetEndTime() - n->GetStartTime()));
        n->SetMix(overlap, std::nullopt);
        p->SetMix(std::nullopt, overlap);
        if (overlap < 1) {
            clearMixIn(n);
            inChain = false;
        } else if (!inChain) {
            p->CopyMixTransitionToNext(n);
            inChain = true;
        }
    }
    objects.back()->SetMix(std::nullopt, 0);
}

// ---- clipboard
// -----------------------------------------------------------------------------------------

namespace {
template <class F> void WithFlag(bool& flag, F&& run) {
    const bool saved = std::exchange(flag, true);
    run();
    flag = saved;
}
} // namespace

void CObjectsContainer::Duplicate(CDiagramEntity* entity) {
    WithFlag(m_bAdoptAdded, [&] { CDiagramEntityContainer::Duplicate(entity); });
}

void CObjectsContainer::Paste() {
    WithFlag(m_bAdoptAdded, [&] { CDiagramEntityContainer::Paste(); });
}

void CObjectsContainer::PasteEntities(POINT point) {
    WithFlag(m_bAdoptAdded, [&] { CDiagramEntityContainer::PasteEntities(point); });
}

void CObjectsContainer::CopyObjects(const std::vector<CDiagramEntity*>& objects) {
    ResolveClipboardHandler()->Copy(this, objects);
}

void CObjectsContainer::CopyObjectsAlt(const std::vector<CDiagramEntity*>& objects) {
    CopyObjects(objects);
}

// ---- order and groups
// ----------------------------------------------------------------------------------

template <class T> int CObjectsContainer::MoveInList(std::vector<T*>& list, T* item, int move) {
    const int size = int(list.size());
    const int from = (move == kUp || move == kFront) ? 1 : 0;
    const int to = (move == kUp || move == kFront) ? size : size - 1;
    for (int i = from; i < to; ++i) {
        if (list[std::size_t(i)] != item)
            continue;
        list.erase(list.begin() + i);
        const int at = move == kUp ? i - 1 : move == kDown ? i + 1 : move == kFront ? 0 : size - 1;
        list.insert(list.begin() + at, item);
        return move;
    }
    return -1;
}

void CObjectsContainer::MoveObject(CDiagramEntity* entity, int move) {
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (m_bLocked || !object)
        return;
    CBaseObject* parent = object->GetParentObject();
    if (object->HasKindFlag(kObjEffect) && !parent)
        return;
    if (parent) {
        parent->InvalidateCache();
        if (object->HasKindFlag(kObjEffect) && object->IsVisible() &&
            object->HasKindFlag(kObjAudioEffect))
            parent->InvalidateWaveforms(0);
    }
    if (MoveInList(CollectionOf(parent).GetObjects(), object, move) < 0)
        return;
    SetModified(1);
    RefreshChildOrder(parent);
    RebuildFlatList();
    Deliver(kEventOrder, nullptr, move);
}

void CObjectsContainer::Up(CDiagramEntity* entity) {
    MoveObject(entity, kUp);
}
void CObjectsContainer::Down(CDiagramEntity* entity) {
    MoveObject(entity, kDown);
}
void CObjectsContainer::Front(CDiagramEntity* entity) {
    MoveObject(entity, kFront);
}
void CObjectsContainer::Bottom(CDiagramEntity* entity) {
    MoveObject(entity, kBack);
}

bool CObjectsContainer::MoveLayer(CLayerObject* layer, bool rearrange, int move) {
    if (m_bLocked || !layer)
        return false;
    CBaseObject* owner = GetLayerOwner(layer);
    CLayersCollection& collection = CollectionOf(owner);
    if (MoveInList(collection.GetLayers(), layer, move) < 0)
        return false;
    SetModified(1);
    if (rearrange) {
        RefreshChildOrder(owner);
        ArrangeObjectsByLayers(&collection);
        RebuildFlatList();
    }
    Deliver(kEventOrder, nullptr, move);
    return true;
}

bool CObjectsContainer::MoveLayerUp(CLayerObject* layer, bool rearrange) {
    return MoveLayer(layer, rearrange, kUp);
}
bool CObjectsContainer::MoveLayerDown(CLayerObject* layer, bool rearrange) {
    return MoveLayer(layer, rearrange, kDown);
}
bool CObjectsContainer::MoveLayerToFront(CLayerObject* layer, bool rearrange) {
    return MoveLayer(layer, rearrange, kFront);
}
bool CObjectsContainer::MoveLayerToBack(CLayerObject* layer, bool rearrange) {
    return MoveLayer(layer, rearrange, kBack);
}

void CObjectsContainer::CleanUpNumbers(bool link) {
    auto number = [link](CDiagramEntity* e) { return link ? e->GetLink() : e->GetGroup(); };
    std::unordered_map<int, std::vector<CDiagramEntity*>> carriers;
    for (CDiagramEntity* e : m_Entities)
        if (number(e) > 0)
            carriers[number(e)].push_back(e);
    for (auto& [n, list] : carriers)
        if (list.size() == 1) {
            if (link)
                list.front()->SetLink(0);
            else
                list.front()->SetGroup(0);
        }
}

void CObjectsContainer::Group(bool link) {
    if (m_bLocked)
        return;
    std::vector<CDiagramEntity*> chosen;
    for (CDiagramEntity* e : m_Entities)
        if (e->IsSelected() && e != GetActiveObject() && (link || e->HasKindFlags(kObjGroupable)))
            chosen.push_back(e);
    if (chosen.size() >= 2) {
        const int n = NextGroupNumber();
        for (CDiagramEntity* e : chosen) {
            if (link)
                e->SetLink(n);
            else
                e->SetGroup(n);
        }
    }
    CleanUpNumbers(link);
}

void CObjectsContainer::Ungroup(bool link) {
    if (m_bLocked)
        return;
    CDiagramEntityContainer::Ungroup(link);
    CleanUpNumbers(link);
}

// ---- names
// ---------------------------------------------------------------------------------------------

int CObjectsContainer::GetNameCounter(const std::string& key) const {
    auto it = m_NameCounters.find(key);
    return it == m_NameCounters.end() ? 1 : it->second;
}

std::string CObjectsContainer::MakeUniqueObjectName(const std::string& title,
                                                    const std::string& classKey,
                                                    const std::string& typeText,
                                                    const CBaseObject* skip) {
    if (classKey == "CLayerObject")
        return MakeUniqueLayerName(title, classKey, typeText, skip);
    int n = GetNameCounter(classKey);
    std::string result = title;
    if (result.empty())
        result = Numbered(typeText, n++);
    while (std::any_of(m_Entities.begin(), m_Entities.end(),
                       [&](CDiagramEntity* e) { return e->GetTitle() == result; }))
        result = Numbered(typeText, n++);
    m_NameCounters[classKey] = n;
    return result;
}

std::string CObjectsContainer::MakeUniqueLayerName(const std::string& given, const std::string& key,
                                                   const std::string& base,
                                                   const CBaseObject* layer) {
    int n = GetNameCounter(key);
    std::string result = given;
    if (result.empty())
        result = Numbered(base, n++);
    if (CountLayers() > 0) {
        std::vector<CLayerObject*> layers;
        CollectLayers(&layers);
        auto taken = [&] {
            return std::any_of(layers.begin(), layers.end(), [&](CLayerObject* l) {
                return l != layer && l->GetTitle() == result;
            });
        };
        while (taken())
            result = Numbered(given.empty() ? base : given, n++);
    }
    m_NameCounters[key] = n;
    return result;
}

std::string CObjectsContainer::MakeUniqueMarkerName() {
    if (m_strMarkerNameFormat.empty())
        m_strMarkerNameFormat = qc::base::CLanguageManager::Instance().GetStringByKey(
            "Markers.DefaultName", "Marker #%i");
    auto format = [&](int i) {
        const auto at = m_strMarkerNameFormat.find("%i");
        if (at == std::string::npos)
            return m_strMarkerNameFormat;
        std::string text = m_strMarkerNameFormat;
        text.replace(at, 2, std::to_string(i));
        return text;
    };
    int i = 1;
    std::string result = format(i);
    while (m_Layers.HasMarkerNamed(result))
        result = format(++i);
    return result;
}

// ---- removing
// ------------------------------------------------------------------------------------------

void CObjectsContainer::PrepareForRemoval(CBaseObject* object, bool subtree) {
    object->DropLayerCache();
    object->GetRemovalMarkers() = {1, 1};
    if (object->HasKindFlag(kObjServicePoint))
        RemoveBoundReferences(&m_Layers, object->GetObjectId(), true);
    if (object->IsClassId(kClassPolyline))
        RemoveBoundReferences(&m_Layers, object->GetObjectId(), false);
    if (subtree)
        for (CBaseObject* c : object->GetChildren().GetObjects())
            PrepareForRemoval(c, true);
}

void CObjectsContainer::DropObjectFromLayers(CLayersCollection& collection, int id) {
    auto& layers = collection.GetLayers();
    const bool dropByDefault = Setting("DelLayerIfAllObjectsDeleted", 1) != 0;
    for (auto it = layers.begin(); it != layers.end();) {
        CLayerObject* layer = *it;
        auto& ids = layer->GetObjectIds();
        const bool listed = std::find(ids.begin(), ids.end(), id) != ids.end();
        std::erase(ids, id);
        const bool drop = ids.empty() && (m_bDropEmptyLayers || (m_bDropEmptiedLayers && listed) ||
                                          (dropByDefault && layer->GetManualCreated() == 0));
        if (drop) {
            layer->SetParentContainer(nullptr);
            layer->Release();
            it = layers.erase(it);
        } else {
            ++it;
        }
    }
}

CDiagramEntity* CObjectsContainer::RemoveAt(int index) {
    std::lock_guard frame(m_FrameMutex);
    CBaseObject* object = GetObjectAt(index);
    if (m_bLocked || !object || object == GetActiveObject())
        return nullptr;
    ObjectRef hold = ObjectRef::Assign(object);
    MergeIntoPreviousShape(object);
    PrepareForRemoval(object, true);
    Deliver(kEventRemoving, object, -1);
    CBaseObject* parent = object->GetParentObject();
    CRectD remembered{};
    bool haveRect = false;
    if (parent && IsMotionPoint(object)) {
        if (CBaseObject* grand = parent->GetParentObject())
            haveRect = grand->GetBoundsWithMotion(grand->GetAbsoluteStartTime(), &remembered);
    } else if (parent && object->HasKindFlag(kObjMotion)) {
        haveRect = parent->GetBoundsWithMotion(parent->GetAbsoluteStartTime(), &remembered);
    }
    if (parent)
        parent->InvalidateCache();
    CLayersCollection& collection = CollectionOf(parent);
    DropObjectFromLayers(collection, object->GetObjectId());
    object->ResetWaveformState();
    OnEntityUnselected(object, 1);
    auto& list = collection.GetObjects();
    const bool found = std::find(list.begin(), list.end(), object) != list.end();
    if (found) {
        std::erase(list, object);
        object->Release();
    }
    if (parent && object->IsVisible() && object->HasKindFlag(kObjAudioEffect))
        parent->InvalidateWaveforms(2);
    RebuildFlatList();
    Deliver(kEventRemoved, nullptr, 0);
    if (found)
        SetModified(1);
    const bool movement = object->HasKindFlag(kObjMotion) || IsMotionPoint(object);
    if (movement) {
        if (IsMotionPoint(object) && parent) {
            parent->RelinkPathPoints();
            parent->RebuildPath(1);
            UpdateAllObjectsAccess();
            if (parent->GetChildren().GetObjects().empty() && parent->GetParentObject() && haveRect)
                parent->GetParentObject()->SetRect(remembered.left, remembered.top,
                                                   remembered.right, remembered.bottom);
        } else {
            UpdateAllObjectsAccess();
        }
    }
    if (object->HasKindFlag(kObjMotion) && parent && haveRect && !IsMotionPoint(object))
        parent->SetRect(remembered.left, remembered.top, remembered.right, remembered.bottom);
    if (movement)
        Redraw();
    DetachFromContainer(object);
    return nullptr;
}

void CObjectsContainer::RemoveAll() {
    std::lock_guard frame(m_FrameMutex);
    if (m_bLocked)
        return;
    SetActiveObject(nullptr, true, true);
    for (CDiagramEntity* e : m_Entities)
        PrepareForRemoval(static_cast<CBaseObject*>(e), false);
    m_Entities.clear();
    m_Selection.clear();
    std::vector<CBaseObject*> objects;
    objects.swap(m_Layers.GetObjects());
    for (CBaseObject* o : objects) {
        if (!m_bLoading)
            o->ResetWaveformState();
        o->ReleaseCaches();
        DetachFromContainer(o);
        o->Release();
    }
    std::vector<CLayerObject*> layers;
    layers.swap(m_Layers.GetLayers());
    for (CLayerObject* l : layers) {
        l->SetParentContainer(nullptr);
        l->Release();
    }
    RebuildFlatList();
    Deliver(kEventRemoved, nullptr, 2);
}

void CObjectsContainer::RemoveAllSelected() {
    if (m_bLocked)
        return;
    std::vector<ResourceRef> resources;
    for (int i = GetSize() - 1; i >= 0;) {
        CBaseObject* o = GetObjectAt(i);
        if (!o->IsSelected() || o == GetActiveObject()) {
            --i;
            continue;
        }
        o->CollectResources(&resources, true);
        RemoveAt(i);
        i = GetSize() - 1;
    }
    ReleaseUnusedResources(resources);
}

void CObjectsContainer::RemoveObjects(const std::vector<CBaseObject*>& objects) {
    if (m_bLocked)
        return;
    const bool notify = TakeNotifyFlag();
    std::vector<ResourceRef> resources;
    for (CBaseObject* o : objects) {
        ObjectRef hold = ObjectRef::Assign(o);
        o->CollectResources(&resources, true);
        Remove(o);
    }
    m_bNotify = notify;
    Deliver(kEventRemoved, nullptr, 0);
    // Active free shapes and polylines rebuild from their remaining points with the shape classes.
    ReleaseUnusedResources(resources);
}

int CObjectsContainer::RemoveLayer(CLayerObject* layer) {
    if (m_bLocked || !layer)
        return 0;
    const bool notify = TakeNotifyFlag();
    const bool dropEmptied = std::exchange(m_bDropEmptiedLayers, true);
    LayerRef hold = LayerRef::Assign(layer);
    int result = 0;
    auto& ids = layer->GetObjectIds();
    while (!ids.empty()) {
        const int id = ids.front();
        CBaseObject* object = FindObjectByID(id);
        if (object && Remove(object) >= 0 && (ids.empty() || ids.front() != id)) {
            result |= 1;
            continue;
        }
        if (!object)
            QC_LOG_FATAL("RemoveLayer: layer has invalid object ID: %s, %i",
                         layer->GetTitle().c_str(), id);
        // An id that cannot be removed (missing, or the active object) leaves the list.
        std::erase(ids, id);
    }
    if (FindLayerByID(layer->GetObjectId()) == layer && ids.empty()) {
        CBaseObject* owner = GetLayerOwner(layer);
        CLayersCollection& collection = CollectionOf(owner);
        auto& layers = collection.GetLayers();
        auto it = std::find(layers.begin(), layers.end(), layer);
        if (it != layers.end()) {
            RemoveLayerAt(&collection, int(it - layers.begin()));
            result |= 2;
        }
    }
    m_bDropEmptiedLayers = dropEmptied;
    m_bNotify = notify;
    return result;
}

void CObjectsContainer::RemoveLayerAt(CLayersCollection* collection, int index) {
    auto& layers = collection->GetLayers();
    if (index < 0 || index >= int(layers.size()))
        return;
    CLayerObject* layer = layers[std::size_t(index)];
    layers.erase(layers.begin() + index);
    layer->SetParentContainer(nullptr);
    layer->Release();
}

void CObjectsContainer::ReleaseAllGridItems() {
    for (CDiagramEntity* e : m_Entities)
        static_cast<CBaseObject*>(e)->ReleaseGridItems();
}

void CObjectsContainer::ReleaseUnusedResources(const std::vector<ResourceRef>& resources) {
    if (!m_pScene || resources.empty() || !m_pReleaser || !m_pReleaser->HasLibrary())
        return;
    m_pReleaser->BeginBatch();
    for (const ResourceRef& r : resources) {
        if (!r || m_pReleaser->IsUsedByAnyScene(r.Get()))
            continue;
        if (r->GetKind() == IResource::kImage) {
            m_pReleaser->ReleaseCachedData(r.Get());
        } else if (r->GetKind() == IResource::kLut) {
            m_pReleaser->RemoveIfUnused(r.Get());
            m_pReleaser->ReleaseCachedData(r.Get());
        }
    }
    m_pReleaser->EndBatch();
}
