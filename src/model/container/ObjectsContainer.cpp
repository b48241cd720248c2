/*
 * Sets up and tears down a scene's container and keeps its flat list, selection, active object,
 * current time and listener in step with the object tree. RebuildFlatList walks the tree depth
 * first into m_Entities, and the selection accepts only objects found there, so a new object must
 * be in the flat list before it can be selected. Bulk selection mutes m_bNotify, restores it and
 * then sends a single event through Deliver. A change of active object or time refreshes the
 * objects' access before the canvas is redrawn and before the time listener is told.
 */
#include "model/container/ObjectsContainer.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <thread>

#include "base/appbase/OsVersionRecord.h"
#include "base/appparams/AppParameters.h"
#include "model/container/ContainerHelpers.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "pixel/core/PixelEngineContext.h"
#include "platform/win/Log.h"

using namespace qc::container;

namespace {

// A function-local static is constructed on first use, so the source can be set even while other
// static objects are being initialised.
std::function<SceneWindowLink()>& SceneWindowSource() {
    static std::function<SceneWindowLink()> source;
    return source;
}

} // namespace

// Initialize calls the source once per container, so containers that are already initialised keep
// the link they have.
void SetSceneWindowSource(std::function<SceneWindowLink()> source) {
    SceneWindowSource() = std::move(source);
}

// ---- preparing threads
// ---------------------------------------------------------------------------------

class CObjectsContainer::CPreparingThread : public qc::CBaseThread<CObjectsContainer> {};

// The stop request is tested first so that a thread woken in order to end does not start on frame
// work.
void CObjectsContainer::PreparingRoutine(bool timedOut, qc::CRootBaseThread* thread) {
    if (thread && thread->IsStopRequested())
        return;
    OnPreparingThreadWake(timedOut);
}

// Wakes the first count threads; a count above the number of threads wakes all of them, zero or
// less wakes none.
void CObjectsContainer::WakePreparingThreads(int count) {
    for (int i = 0; i < count && i < int(m_PreparingThreads.size()); ++i)
        m_PreparingThreads[std::size_t(i)]->SignalWake();
}

// ---- construction
// --------------------------------------------------------------------------------------

CObjectsContainer::CObjectsContainer(IScene* scene) : m_pScene(scene) {}

CObjectsContainer::~CObjectsContainer() {
    // Clearing the canvas and the notify flag first keeps the removals below from redrawing or
    // reporting to the listener. The lock is lifted because locked operations such as UnselectAll
    // return without doing anything.
    m_pEditor = nullptr;
    m_bNotify = false;
    m_bLocked = false;
    RemoveAll();
    ClearUndo();
    ClearRedo();
    // The container's own reference keeps the active object alive through RemoveAll, so it can
    // still be told that it is inactive before that reference goes.
    if (m_pActiveObject)
        m_pActiveObject->SetActive(false);
    m_pActiveObject.Reset();
    m_Selection.clear();
    // The threads run PreparingRoutine on this container, so each is stopped before its thread
    // object is destroyed and before the members go.
    for (auto& thread : m_PreparingThreads)
        thread->Stop();
    m_PreparingThreads.clear();
}

void CObjectsContainer::Initialize(CDiagramClipboardHandler* clipboardHandler, bool withThreads) {
    SetUndoLimit(Setting("UndoRedoSize", 100));
    // Without a source the container has no canvas or listener until they are set separately, and
    // notification stays off.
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
    // One physical core is left free: four cores give three threads. A single core with two
    // logical processors passes the test above but gives 0, so no thread is made.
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
        // A thread that fails to start is dropped at the end of this pass. The list therefore
        // holds only started threads and may be shorter than count.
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

// The two mouse codes get through even while notification is muted. An entity that is not a
// CBaseObject, or a null one, reaches the listener as null.
void CObjectsContainer::Notify(int code, CDiagramEntity* object, std::intptr_t parameter) {
    if (m_pEventor && (m_bNotify || code == kEventMouseDownOnRect || code == kEventMouseUpOnRect))
        m_pEventor->OnContainerEvent(code, dynamic_cast<CBaseObject*>(object), parameter);
}

// Reads the flag and mutes in one step; the caller must put the returned value back, as SelectAll
// does.
bool CObjectsContainer::TakeNotifyFlag() {
    return std::exchange(m_bNotify, false);
}

void CObjectsContainer::SetModified(int modified) {
    // The old state has to be read before the base overwrites it. The event goes out only when the
    // state flips, while the counter grows with each non-zero call: two calls with 1 on an
    // unmodified container add 2 but send one event.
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
    // A parent comes before its children, and motion children with their subtrees come before the
    // other children. Children A, M, B with M a motion give the order object, M, A, B.
    m_Entities.push_back(object);
    const auto& children = object->GetChildren().GetObjects();
    for (CBaseObject* c : children)
        if (c->HasKindFlag(kObjMotion))
            AppendSubtree(c);
    for (CBaseObject* c : children)
        if (!c->HasKindFlag(kObjMotion))
            AppendSubtree(c);
}

// With an object its subtree is only appended: nothing is cleared, so an object already listed
// would appear twice. Null rebuilds the whole list from the layers.
void CObjectsContainer::RebuildFlatList(CBaseObject* object) {
    if (object) {
        AppendSubtree(object);
        return;
    }
    m_Entities.clear();
    // Indexes built over the flat list compare this counter to learn that their stored positions
    // are out of date.
    ++m_nFlatListRebuilds;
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

// Keeps the order in which objects were selected, without duplicates. An object outside the flat
// list is ignored, since the selection holds plain pointers that removal from the tree must be
// able to clear.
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
    // Descendants go first, at every depth. Erasing an object that was not selected does nothing,
    // so the recursion needs no test.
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
    // Muted so that the base's selecting of single entities is not reported one by one. The flag
    // is restored before Deliver because Deliver tests it, and a caller that had already muted the
    // container gets no event.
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
    // The parameter tells the listener how the selection changed: 0 for everything, 1 by index, 2
    // by entity.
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

// A null object leaves none active. The container holds a reference to the active object, unlike
// the plain pointers of the selection.
void CObjectsContainer::SetActiveObject(CBaseObject* object, bool resetTime, bool redraw) {
    if (m_pActiveObject)
        m_pActiveObject->SetActive(false);
    // Must come before the time is moved, because SetCurrentTimeInActive reads the start of the
    // new active object.
    m_pActiveObject = ObjectRef::Assign(object);
    bool moved = false;
    if (object) {
        object->SetActive(true);
        const std::int64_t start = object->GetAbsoluteStartTime();
        // Both ends count as inside. With start 2000 and duration 3000, time 5000 stays, while
        // 5001 jumps to 2000. The jump redraws even when redraw is false.
        if (resetTime && Setting("SetCursorPosition", 1) != 0 &&
            (m_nCurrentTime < start || m_nCurrentTime > start + object->GetDuration())) {
            SetCurrentTimeInActive(0, true);
            moved = true;
        }
    }
    // After a jump SetCurrentTime has already refreshed the access of all objects.
    if (!moved)
        UpdateAllObjectsAccess();
    if (redraw)
        Redraw();
}

void CObjectsContainer::SetActiveObjectByIDEx(int id, bool resetTime, bool redraw) {
    SetActiveObject(id == -1 ? nullptr : GetObjectByID(id), resetTime, redraw);
}

// Lists the active object first and then its parents outwards. The ids are appended, so the caller
// clears the vector.
void CObjectsContainer::GetOpenPath(std::vector<int>* ids) const {
    for (CBaseObject* o = GetActiveObject(); o; o = o->GetParentObject())
        ids->push_back(o->GetObjectId());
}

// Tries the innermost object first and moves outwards until one opens, returning true only for the
// innermost. For the path {7, 3} with 7 gone, 3 is opened and the result is false. An empty path
// returns true and leaves the active object as it is.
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

// Setting the time it already has does nothing at all, so redraw is ignored and the listener is
// not called.
void CObjectsContainer::SetCurrentTime(int time, bool redraw) {
    if (time == m_nCurrentTime)
        return;
    m_nCurrentTime = time;
    UpdateAllObjectsAccess();
    if (redraw)
        Redraw();
    // A copy: the listener may set another one while it runs.
    TimeListener listener;
    {
        // Only the copy is made under the lock. The mutex is not recursive, so a listener that
        // called SetTimeListener while it was held would block its own thread.
        std::lock_guard lock(m_TimeListenerMutex);
        listener = m_TimeListener;
    }
    if (listener)
        listener(time);
}

// The time is relative to the active object: 500 in an object that starts at 2000 sets 2500.
// Without an active object it is taken as absolute.
void CObjectsContainer::SetCurrentTimeInActive(int time, bool redraw) {
    SetCurrentTime(time + GetActiveObjectStart(), redraw);
}

// The result is negative before the object starts and is not limited to its duration. Null gives
// the absolute time.
int CObjectsContainer::GetLocalTimeOf(const CBaseObject* object) const {
    return object ? int(m_nCurrentTime - object->GetAbsoluteStartTime()) : m_nCurrentTime;
}

int CObjectsContainer::GetActiveObjectStart() const {
    return m_pActiveObject ? int(m_pActiveObject->GetAbsoluteStartTime()) : 0;
}
