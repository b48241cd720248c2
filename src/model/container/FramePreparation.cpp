// Frame preparation: the frame's object lists, mix transitions grafted into the tree for the
// frame, the two preparation stages handed out to the preparing threads and the calling thread,
// and the drawing of the prepared objects onto the target in draw order.

#include <algorithm>
#include <cmath>
#include <thread>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/renderingthreads/RenderingThreads.h"
#include "platform/win/Log.h"

namespace {

constexpr int kClassImage = 31;
constexpr int kClassFadeOut = 1401;
constexpr int kClassMakeTransparent = 1407;
constexpr std::uint64_t kObjSkippedInFrame = 2048;

// Indexes into an object's busy flags, not states of one variable. The first-stage flag goes with
// event 0, the prepared flag with events 1 to 3, and the claimed flag is set by whoever takes the
// second stage.
enum Busy : int { kPrepared = 0, kFirstDone = 1, kSecondClaimed = 2 };

std::atomic<qc::CRenderingThreads*> g_renderingThreads{nullptr};

// Pauses the background caching threads while it lives.
class CachingPause {
public:
    // The pointer is read once and kept, so the resume reaches the same threads as the pause even
    // if another set is registered in between.
    CachingPause() : m_threads(g_renderingThreads.load()) {
        if (m_threads)
            m_threads->PauseCaching();
    }
    ~CachingPause() {
        if (m_threads)
            m_threads->ResumeCaching();
    }
    CachingPause(const CachingPause&) = delete;
    CachingPause& operator=(const CachingPause&) = delete;

private:
    qc::CRenderingThreads* m_threads;
};

// Second stages that wait for nothing but their own first stage.
bool WaitsForOthers(const CBaseObject* o) {
    // True for the objects whose second stage does wait: a holder waits for its children, a
    // duplicate for its linked object.
    return o->HasKindFlag(kObjHoldsChildren) || o->IsClassId(kClassDuplicate);
}

// Marks a whole subtree as finished and claimed. Parts of a transition that are not shown in this
// frame then hold up nobody; those that are shown join m_Prepare1 and have their flags reset in
// PrepareFrame.
void SetBusyRecursive(CBaseObject* o) {
    for (auto& flag : o->GetBusyFlags())
        flag.exchange(true);
    for (CBaseObject* c : o->GetChildren().GetObjects())
        SetBusyRecursive(c);
}

} // namespace

// The threads are not owned here; with a null pointer frames are prepared without pausing
// anything.
void SetFrameRenderingThreads(qc::CRenderingThreads* threads) {
    g_renderingThreads = threads;
}

// ---- lists
// ---------------------------------------------------------------------------------------

void CObjectsContainer::RebuildFrameLists(double scale) {
    // Never while another thread prepares a frame: its hand-out lists would be emptied under it
    // and the objects not yet handed out never prepared.
    std::lock_guard frame(m_FrameMutex);
    m_FrameObjects.clear();
    m_DrawList.clear();
    m_DuplicateList.clear();
    m_ShownImages.clear();
    m_HiddenImages.clear();
    {
        // Takes both mutexes in one step, because preparing threads fetch work from these lists
        // under one or the other.
        std::scoped_lock lock(m_Prepare1Mutex, m_Prepare2Mutex);
        m_Prepare1.clear();
        m_Prepare2.clear();
        m_nPrepare1Next = m_nPrepare2Next = 0;
    }
    CollectFrameObjects(true, scale, false, nullptr, &m_FrameObjects, &m_DrawList, &m_DuplicateList,
                        &m_ShownImages, &m_HiddenImages);
    ReleaseUnneededSources(m_ShownImages, m_HiddenImages);
    // Has to follow the collection, which sets the direct-draw flag of each shown object and would
    // undo the marks made here.
    MarkDuplicateSources(m_DuplicateList);
}

// Sorts the tree into the frame's lists. Children are collected before their holder is appended,
// so the frame list has them first; the active sprite is the exception. Objects composed by a
// parent go into the frame list to be prepared but stay out of the draw list, since the parent's
// image already contains them.
void CObjectsContainer::CollectFrameObjects(bool checkShown, double scale, bool composedByParent,
                                            CBaseObject* parent, std::vector<CBaseObject*>* frame,
                                            std::vector<CBaseObject*>* draw,
                                            std::vector<CBaseObject*>* duplicates,
                                            std::vector<CBaseObject*>* shownImages,
                                            std::vector<CBaseObject*>* hiddenImages) {
    // Works on a copy, so a change to the child list during the walk cannot upset the loop.
    const std::vector<CBaseObject*> list =
        parent ? parent->GetChildren().GetObjects() : m_Layers.GetObjects();
    for (CBaseObject* o : list) {
        if (o->HasKindFlag(kObjSkippedInFrame))
            continue;
        const bool effect = o->HasKindFlag(kObjEffect);
        if (effect && !o->HasKindFlag(kObjAcceptsEffects))
            continue;
        const bool holdsChildren = o->HasKindFlag(kObjHoldsChildren);
        // With checkShown false every object of the subtree ends up here. A hidden holder is
        // therefore still searched for images whose sources may be released, but adds nothing to
        // the frame or draw list.
        if (!checkShown || !o->UpdateShownAtCursor()) {
            if (o->IsClassId(kClassImage))
                hiddenImages->push_back(o);
            if (holdsChildren)
                CollectFrameObjects(false, scale, composedByParent, o, frame, draw, duplicates,
                                    shownImages, hiddenImages);
            continue;
        }
        o->GetDirectDrawFlag().exchange(true);
        o->SetZoom(scale);
        bool added = false, addedAsSprite = false;
        if (holdsChildren) {
            bool composeChildren = true;
            // Other holders compose their children. A sprite leaves them to be drawn one by one
            // when its composed switch is set, unless its own parent composes it, because then
            // they must be part of its image.
            if (o->IsClassId(kClassSprite)) {
                const auto [composedSwitch, directSwitch] = o->GetSpriteDrawSwitches();
                composeChildren = composedByParent || !composedSwitch;
                CBaseObject* active = m_pActiveObject.Get();
                // A sprite that is active, or contains the active object, goes into both lists
                // ahead of its children, which are then drawn separately on top of it. The direct
                // switch turns this off.
                if (active && (active == o || o->ContainsDescendant(active)) && !directSwitch) {
                    frame->push_back(o);
                    draw->push_back(o);
                    added = addedAsSprite = true;
                    composeChildren = false;
                }
            }
            CollectFrameObjects(true, scale, composeChildren, o, frame, draw, duplicates,
                                shownImages, hiddenImages);
        }
        if (o->IsClassId(kClassImage))
            shownImages->push_back(o);
        // Duplicates are prepared like the rest; those with source type 0 are also noted, so that
        // their sources can be marked once all objects are collected.
        if (o->IsClassId(kClassDuplicate)) {
            frame->push_back(o);
            if (o->GetDuplicateSourceType() == 0)
                duplicates->push_back(o);
        } else if (!added) {
            frame->push_back(o);
        }
        if (!effect && !composedByParent && !addedAsSprite)
            draw->push_back(o);
    }
}

// An id of -1 means no source, and an id that finds no object is passed over.
void CObjectsContainer::MarkDuplicateSources(const std::vector<CBaseObject*>& duplicates) {
    for (CBaseObject* d : duplicates)
        if (d->GetSourceObjectId() != -1)
            if (CBaseObject* source = FindObjectByID(d->GetSourceObjectId()))
                source->GetDirectDrawFlag().exchange(false);
}

// ---- mix transitions
// -----------------------------------------------------------------------------

CBaseObject* CObjectsContainer::AttachPooledEffect(CBaseObject* object, int classId, int start,
                                                   int length) {
    // Each class has its own pool and index. Three objects fading out in one frame take entries 0,
    // 1 and 2, the missing ones being created on the way; UndoMixGrafts cuts the pool back to one
    // and restarts the index.
    const bool fade = classId == kClassFadeOut;
    std::vector<ObjectRef>& pool = fade ? m_FadeOutPool : m_MakeTransparentPool;
    std::size_t& index = fade ? m_nFadeOutIndex : m_nMakeTransparentIndex;
    if (index >= pool.size()) {
        CBaseObject* made = CObjectFactory::Instance().Create(classId);
        if (!made)
            return nullptr;
        made->SetCreationSource(5);
        pool.push_back(ObjectRef::Attach(made));
    }
    CBaseObject* effect = pool[index++].Get();
    effect->SetContainerRecursive(this, true, false);
    effect->SetStartAndDuration(start, length);
    effect->SetParentObject(object);
    effect->StepVisibility(true);
    // The object's child count was recorded before this, so UndoMixGrafts can find the added
    // effect at the end of the list.
    object->AddChild(effect);
    return effect;
}

// Hangs the children of a transition on the object for one frame, so that they act on it as its
// own effects. d is the length of the mix and start the object's absolute start time. The changes
// to parents, containers and lists last until UndoMixGrafts.
void CObjectsContainer::GraftTransition(CBaseObject* m, bool mixIn, int d, std::int64_t start) {
    auto* drawable = dynamic_cast<CDrawableObject*>(m);
    if (!drawable)
        return;
    MixSettings& mix = drawable->GetMixBlock();
    // A copy, since SetMixTransitions below writes to the mix block the name comes from.
    const std::string name = mixIn ? mix.LeftName : mix.RightName;
    TransitionRef transition = mixIn ? mix.LeftTransition : mix.RightTransition;
    // A transition made for another frame size is rebuilt at the object's size.
    SIZE frameSize{};
    const CRectD rect = m->GetRectF();
    const SIZE size{LONG(std::lround(rect.right - rect.left)),
                    LONG(std::lround(rect.bottom - rect.top))};
    // Up to 2 pixels of difference are tolerated: a transition made for 640 x 360 stays for an
    // object 642 wide and is rebuilt for one 643 wide.
    if (m_pFrameHost && m_pFrameHost->GetTransitionFrameSize(transition.Get(), &frameSize) &&
        !m_pFrameHost->IsFirstPoolVersion() &&
        (std::abs(size.cx - frameSize.cx) > 2 || std::abs(size.cy - frameSize.cy) > 2)) {
        if (TransitionRef rebuilt = m_pFrameHost->RebuildTransition(name, size)) {
            transition = rebuilt;
            if (mixIn) {
                drawable->SetMixTransitions(rebuilt, std::nullopt, name, {});
            } else {
                drawable->SetMixTransitions(std::nullopt, rebuilt, {}, name);
                MixNeighbours neighbours;
                // The following object mixes in with the same transition, so it is given the one
                // just rebuilt and both sides of the cut keep sharing it.
                if (m->FindMixNeighbours(&neighbours) && neighbours.Next)
                    if (auto* next = dynamic_cast<CDrawableObject*>(neighbours.Next))
                        if (next->GetMixBlock().LeftName == name) {
                            mix.NeighbourTransition = rebuilt;
                            next->SetMixTransitions(rebuilt, std::nullopt, name, {});
                        }
            }
        }
    }
    const std::vector<CBaseObject*> tops = transition->GetTopLevelObjects();
    if (tops.empty())
        return;
    // A transition's first top-level object serves the mix-in and its last the mix-out.
    CBaseObject* root = mixIn ? tops.front() : tops.back();
    for (CBaseObject* top : tops)
        SetBusyRecursive(top);
    if (root->GetStartTime() != m->GetStartTime() ||
        (mixIn ? root->GetLeftMix() : root->GetRightMix()) != d)
        drawable->FitMixTransition(mixIn, d);
    // The reference keeps the root alive until the undo, and true tells the undo to give the
    // children back to it.
    m_MixGrafts.emplace_back(ObjectRef::Assign(root), true);
    for (CBaseObject* child : root->GetChildren().GetObjects()) {
        child->SetContainerRecursive(this, true, false);
        child->SetParentObject(m);
        child->UpdatePositionAtTime();
    }
    std::vector<CBaseObject*> collected, draw, duplicates, shown, hidden;
    // Collects with composedByParent set, as the effects work within the object's image. The draw,
    // duplicate and image lists are local and dropped; only the frame list is used.
    CollectFrameObjects(true, m_dScale, true, root, &collected, &draw, &duplicates, &shown,
                        &hidden);
    const std::int64_t t = m_nCurrentTime;
    // Nothing of the transition is shown now. Before its first child starts, or after its last one
    // ends, the object is made transparent; a gap between children leaves it as it is. Mixing in
    // at start 100 with the earliest child at 5, the object is transparent from 100 to 104.
    if (collected.empty()) {
        bool transparent;
        if (mixIn) {
            int earliest = root->GetDuration();
            for (CBaseObject* c : root->GetChildren().GetObjects())
                earliest = std::min(earliest, c->GetStartTime());
            transparent = t < start + earliest;
        } else {
            std::int64_t latest = 0;
            for (CBaseObject* c : root->GetChildren().GetObjects())
                latest = std::max(latest, c->GetEndTime());
            transparent = t >= start + latest;
        }
        if (!transparent)
            return;
        // Relative to the object: 0 for the mix-in; for a mix-out of 10 in an object of 50 it is
        // 40.
        const int from = mixIn ? 0 : m->GetDuration() - d;
        if (CBaseObject* effect = AttachPooledEffect(m, kClassMakeTransparent, from, d)) {
            m_MixGrafts.emplace_back(ObjectRef::Assign(effect), false);
            m_Prepare1.push_back(effect);
            m_Entities.push_back(effect);
        }
        return;
    }
    for (CBaseObject* c : collected) {
        m_Prepare1.push_back(c);
        // Appended behind the flat list's own entries, which lets the undo remove them by cutting
        // the list to its former size.
        m_Entities.push_back(c);
        c->StepVisibility(true);
        // Only direct children are added to the object. Deeper ones already belong to a parent
        // within the transition.
        if (c->GetParentObject() == m)
            m->AddChild(c);
    }
}

void CObjectsContainer::BuildMixedFrameList(double /*scale*/) {
    m_MixChildCounts.clear();
    m_MixGrafts.clear();
    // Leaves room for the grafted effects, which come on top of the frame's objects.
    m_Prepare1.reserve(std::max(m_Prepare1.capacity(), m_FrameObjects.size() + 32));
    m_Prepare1.clear();
    const std::int64_t t = m_nCurrentTime;
    for (CBaseObject* m : std::vector<CBaseObject*>(m_FrameObjects)) {
        const MixSettings* mix = m->GetMixSettings();
        if (mix && (mix->LeftMix != 0 || mix->RightMix != 0)) {
            // Recorded before any graft; the undo cuts the children back to this number.
            m_MixChildCounts.emplace_back(m, m->GetChildren().GetObjects().size());
            const CBaseObject* parent = m->GetParentObject();
            const std::int64_t s =
                (parent ? parent->GetAbsoluteStartTime() : 0) + m->GetStartTime();
            const std::int64_t e = s + m->GetDuration();
            const int in = mix->LeftMix, out = mix->RightMix;
            // Both windows include their first frame and exclude their end. An object from 100
            // with length 50 and mixes of 10 mixes in from 100 to 109 and out from 140 to 149.
            if (in > 0 && mix->LeftTransition && s <= t && t < s + in)
                GraftTransition(m, true, in, s);
            if (out > 0 && e - out <= t && t < e) {
                // Without a transition the mix-out falls back to a plain fade, whereas a mix-in
                // without one adds nothing.
                if (mix->RightTransition) {
                    GraftTransition(m, false, out, s);
                } else if (CBaseObject* fade =
                               AttachPooledEffect(m, kClassFadeOut, m->GetDuration() - out, out)) {
                    m_MixGrafts.emplace_back(ObjectRef::Assign(fade), false);
                    m_Prepare1.push_back(fade);
                    m_Entities.push_back(fade);
                }
            }
        }
        // Comes after its grafted effects, so their stages are handed out before the object's own.
        m_Prepare1.push_back(m);
    }
    OrderMixOverlaps();
}

// Puts an outgoing object above the one it mixes into. The partner is in the same layer, starts
// while the object runs and has a left mix equal to the object's right mix. The draw list is drawn
// front to back, so the later entry lies on top.
void CObjectsContainer::OrderMixOverlaps() {
    for (const auto& [m, count] : m_MixChildCounts) {
        const int v = m->GetRightMix();
        if (v <= 0)
            continue;
        auto mIt = std::find(m_DrawList.begin(), m_DrawList.end(), m);
        if (mIt == m_DrawList.end())
            continue;
        CLayersCollection* owner = m->GetOwnerList();
        CLayerObject* layer = owner ? owner->GetLayerByObjectID(m->GetObjectId()) : nullptr;
        if (!layer)
            continue;
        const auto& ids = layer->GetObjectIds();
        const std::int64_t from = m->GetStartTime(), to = m->GetEndTime();
        auto nIt = std::find_if(m_DrawList.begin(), m_DrawList.end(), [&](CBaseObject* n) {
            return n != m && n->GetLeftMix() == v && n->GetStartTime() > from &&
                   n->GetStartTime() < to &&
                   std::find(ids.begin(), ids.end(), n->GetObjectId()) != ids.end();
        });
        // Swaps only while the outgoing object is still ahead. The draw list may serve several
        // frames without a rebuild, and an unconditional swap would reverse the order every time.
        if (nIt != m_DrawList.end() && mIt < nIt)
            std::iter_swap(mIt, nIt);
    }
}

// Takes the tree back to its state before the grafts. The grafted children leave the object first,
// then return to their roots, and the references in m_MixGrafts are dropped after that, so that
// nothing is destroyed while still linked.
void CObjectsContainer::UndoMixGrafts(std::size_t flatSize) {
    for (const auto& [m, count] : m_MixChildCounts) {
        auto& children = m->GetChildren().GetObjects();
        // Grafted children are at the end of the list, so they are popped from there, each with
        // the reference the list had on it.
        while (children.size() > count) {
            CBaseObject* extra = children.back();
            children.pop_back();
            extra->Release();
        }
    }
    for (auto& [object, reparent] : m_MixGrafts) {
        // A pooled effect has no former parent; it is just detached and can be used again.
        if (!reparent) {
            object->SetParentObject(nullptr);
            continue;
        }
        for (CBaseObject* child : object->GetChildren().GetObjects()) {
            child->SetParentObject(object.Get());
            child->SetContainerRecursive(object->GetParent(), true, false);
        }
    }
    m_MixGrafts.clear();
    m_MixChildCounts.clear();
    if (m_Entities.size() > flatSize)
        m_Entities.resize(flatSize);
    if (m_FadeOutPool.size() > 1)
        m_FadeOutPool.resize(1);
    if (m_MakeTransparentPool.size() > 1)
        m_MakeTransparentPool.resize(1);
    m_nFadeOutIndex = m_nMakeTransparentIndex = 0;
}

// ---- hand-out and stages ------------------------------------------------------------------------

CBaseObject* CObjectsContainer::GetPrepared1Object() {
    std::lock_guard lock(m_Prepare1Mutex);
    // The index moves under the mutex, so each first stage goes to one thread and is run once.
    if (m_nPrepare1Next < m_Prepare1.size())
        return m_Prepare1[m_nPrepare1Next++];
    if (m_nPrepare1Next > m_Prepare1.size())
        QC_LOG_ERROR("Invalid threaded index: %d / %d", int(m_nPrepare1Next),
                     int(m_Prepare1.size()));
    return nullptr;
}

CBaseObject* CObjectsContainer::GetPrepared2Object() {
    std::lock_guard lock(m_Prepare2Mutex);
    while (m_nPrepare2Next < m_Prepare2.size()) {
        CBaseObject* o = m_Prepare2[m_nPrepare2Next++];
        // Claims by exchange, because GetPrepared2ObjectFor can take an object further down the
        // list without moving this index. Such an object is skipped here when the index reaches
        // it.
        if (!o->GetBusyFlags()[kSecondClaimed].exchange(true))
            return o;
    }
    return nullptr;
}

CBaseObject* CObjectsContainer::GetPrepared2ObjectFor(const CBaseObject* object, std::size_t start,
                                                      std::size_t* next) {
    std::lock_guard lock(m_Prepare2Mutex);
    for (std::size_t i = start; i < m_Prepare2.size(); ++i) {
        CBaseObject* o = m_Prepare2[i];
        // Never work that waits for the object (its ancestors), and, while waiting, only work
        // that waits for nothing outside the object: so no two threads wait for each other.
        if (object->IsDescendantOf(o) || o->GetBusyFlags()[kSecondClaimed].load())
            continue;
        if (WaitsForOthers(o) && !o->IsDescendantOf(object))
            continue;
        if (o->GetBusyFlags()[kSecondClaimed].exchange(true))
            continue;
        *next = i + 1;
        return o;
    }
    return nullptr;
}

// Does one piece of work in place of idling. First stages come first, since they wait for nothing
// and second stages wait for them. With waitingIn null any second stage will do and position is
// not read, so it may be null as well; otherwise the nested stage goes on searching behind the one
// just taken.
bool CObjectsContainer::HelpOnce(CBaseObject* waitingIn, std::size_t* position) {
    if (CBaseObject* o = GetPrepared1Object()) {
        PrepareFirstStage(o);
        return true;
    }
    std::size_t next = 0;
    CBaseObject* o =
        waitingIn ? GetPrepared2ObjectFor(waitingIn, *position, &next) : GetPrepared2Object();
    if (!o)
        return false;
    PrepareSecondStage(o, waitingIn ? next : 0);
    return true;
}

void CObjectsContainer::PrepareFirstStage(CBaseObject* object) {
    object->PreparePreOwnBufferedImage();
    // The flag is set before the event, so a thread woken by the event finds the stage done.
    object->GetBusyFlags()[kFirstDone].exchange(true);
    object->GetPreparationEvents()[0].Set();
    // The last touch of the object in this stage: the frame may end (and the object go) after.
    m_nStagesFinished.fetch_add(1);
}

void CObjectsContainer::PrepareSecondStage(CBaseObject* object, std::size_t position) {
    auto& events = object->GetPreparationEvents();
    // The two stages are handed out separately, so another thread may still be busy with this
    // object's first one.
    AwaitFlag(object->GetBusyFlags()[kFirstDone], events[0], object, &position, false, false,
              object);
    // The holder's image is composed from those of its children, which must be finished by now.
    if (object->HasKindFlag(kObjHoldsChildren))
        WaitForChildren(object, position);
    if (object->IsClassId(kClassDuplicate)) {
        WaitForLinkedObject(object, position);
        object->PreparePostOwnBufferedImage();
    }
    object->PrepareBufferedImage();
    // Again the flag before the events. Event 0 belongs to the first stage, so the loop starts at
    // 1.
    object->GetBusyFlags()[kPrepared].exchange(true);
    for (int i = 1; i < 4; ++i)
        events[i].Set();
    // Counted after the last access to the object, as in the first stage; PrepareFrame relies on
    // this count before it undoes the grafts.
    m_nStagesFinished.fetch_add(1);
}

void CObjectsContainer::OnPreparingThreadWake(bool timedOut) {
    if (timedOut)
        return;
    // When this loop ends, every first stage has been handed out, so a second stage waits at most
    // for one that is already running.
    while (CBaseObject* o = GetPrepared1Object())
        PrepareFirstStage(o);
    while (CBaseObject* o = GetPrepared2Object())
        PrepareSecondStage(o, 0);
}

// ---- the frame
// -----------------------------------------------------------------------------------

void CObjectsContainer::PrepareObjects(CBufferedImage* target, double scale, int threads,
                                       bool fillBackground, bool blendBackground,
                                       bool markNotOpaque, bool rebuildLists, bool mixTransitions) {
    std::lock_guard lock(m_FrameMutex);
    PrepareFrame(target, scale, threads, fillBackground, blendBackground, markNotOpaque,
                 rebuildLists, mixTransitions);
}

bool CObjectsContainer::TryPrepareObjects(CBufferedImage* target, double scale, int threads,
                                          bool fillBackground, bool blendBackground,
                                          bool markNotOpaque, bool rebuildLists,
                                          bool mixTransitions) {
    // Gives up at once while another thread prepares a frame, and then leaves the target as it
    // was.
    std::unique_lock lock(m_FrameMutex, std::try_to_lock);
    if (!lock)
        return false;
    PrepareFrame(target, scale, threads, fillBackground, blendBackground, markNotOpaque,
                 rebuildLists, mixTransitions);
    return true;
}

void CObjectsContainer::PrepareFrame(CBufferedImage* target, double scale, int threads,
                                     bool fillBackground, bool blendBackground, bool markNotOpaque,
                                     bool rebuildLists, bool mixTransitions) {
    // Declared first and so destroyed last: caching resumes after the grafts are undone.
    CachingPause pause;
    UpdateTimeStates();
    // Takes m_FrameMutex again although this thread holds it already, so that mutex must allow
    // repeated locking by its owner.
    if (rebuildLists)
        RebuildFrameLists(scale);
    // Measured before the grafts append their entries to m_Entities.
    const std::size_t flatSize = m_Entities.size();
    // The grafts are undone however the frame ends.
    struct GraftGuard {
        CObjectsContainer* container;
        std::size_t flatSize;
        bool active;
        ~GraftGuard() {
            if (active)
                container->UndoMixGrafts(flatSize);
        }
    } guard{this, flatSize, mixTransitions};
    // Must be set before BuildMixedFrameList, since GraftTransition collects with m_dScale and not
    // with the argument.
    m_dScale = scale;
    {
        // A preparing thread still awake from an earlier frame may ask for work at any moment, so
        // it must not see the lists half built.
        std::scoped_lock lock(m_Prepare1Mutex, m_Prepare2Mutex);
        if (mixTransitions)
            BuildMixedFrameList(scale);
        else
            m_Prepare1 = m_FrameObjects;
        m_nPrepare1Next = 0;
        // With a target in video memory no object of the frame may draw directly.
        if (target && target->TextureId() >= 0)
            for (CBaseObject* o : m_Prepare1)
                o->GetDirectDrawFlag().exchange(false);
        // Everything is marked finished first and this frame's objects unfinished after that. In
        // the other order the frame's own objects would look prepared and be left out.
        SetPreparationFlags(nullptr, true);
        SetPreparationFlags(&m_Prepare1, false);
        // A wait of zero does not block; it takes back a signal left from an earlier frame, which
        // could otherwise wake a waiter too soon.
        for (CBaseObject* o : m_Prepare1)
            for (auto& event : o->GetPreparationEvents())
                event.WaitFor(0);
        m_Prepare2 = m_Prepare1;
        m_nPrepare2Next = 0;
        m_nStagesFinished = 0;
    }
    const int available = int(m_PreparingThreads.size());
    // Negative means all threads there are: with 4 available, -1 and 8 both give 4. With 0 the
    // calling thread does the whole work.
    const int used = threads < 0 ? available : std::min(threads, available);
    const bool withThreads = used > 0 && m_bPreparation;
    if (withThreads)
        WakePreparingThreads(used);
    // The fill of a frame in memory waits for the first object: when its copy overwrites every
    // pixel, only the frame's opaque mark is set as the fill sets it.
    bool fillPending = false;
    if (fillBackground) {
        // Only worth putting off for a frame in memory with something to draw, as the decision
        // depends on the first drawn object.
        if (target && target->TextureId() < 0 && !m_DrawList.empty())
            fillPending = true;
        else
            FillSceneBackground(target, nullptr, blendBackground);
    }
    // A frame the scene background has just covered opaquely keeps its opaque mark: marked not
    // opaque, every object would be drawn on it with the blend onto alpha, whose division takes
    // a level off pixels that are opaque below (255 over 255 gives 254). Only a frame the fill
    // leaves translucent, or one drawn without a fill, is marked.
    const auto markFrame = [&] {
        if (markNotOpaque && target && !(fillBackground && target->IsOpaque()))
            target->SetOpaque(false);
    };
    // Acts once, just before the first object is drawn. The opaque mark is settled together with
    // it, because markFrame looks at what the fill has left.
    const auto settleFill = [&](CBaseObject* first) {
        if (!fillPending)
            return;
        fillPending = false;
        FillSceneBackground(target, nullptr, blendBackground,
                            first && first->CopiesOpaquelyOver(*target));
        markFrame();
    };
    if (!fillPending)
        markFrame();

    // Without threads everything is prepared here in list order, so the drawing loop below
    // normally finds its objects ready.
    if (!withThreads) {
        while (CBaseObject* o = GetPrepared1Object())
            PrepareFirstStage(o);
        while (CBaseObject* o = GetPrepared2Object())
            PrepareSecondStage(o, 0);
    }
    // A preparing thread still busy from an earlier wake may hold a stage of this frame, so each
    // object is drawn once it is prepared, helping meanwhile.
    bool firstStagesLeft = true;
    for (CBaseObject* o : m_DrawList) {
        // Helps with outstanding work until this object is ready. With nothing left to take it
        // waits, and if the wait fails the object is not drawn.
        while (!o->GetBusyFlags()[kPrepared].load()) {
            if (firstStagesLeft) {
                if (CBaseObject* next = GetPrepared1Object()) {
                    PrepareFirstStage(next);
                    continue;
                }
                // The list does not grow during a frame, so once it is used up its mutex need not
                // be taken again for each object.
                firstStagesLeft = false;
            }
            if (CBaseObject* next = GetPrepared2Object()) {
                PrepareSecondStage(next, 0);
                continue;
            }
            if (!WaitForObject(o))
                break;
        }
        const bool prepared = o->GetBusyFlags()[kPrepared].load();
        // An object that is not prepared will not cover the background, so null asks for the full
        // fill.
        settleFill(prepared ? o : nullptr);
        if (target && prepared)
            o->DrawToCanvas(target, nullptr, POINT{0, 0});
    }
    settleFill(nullptr);
    // Every stage handed out has finished with its object before the grafts are undone, the
    // next frame starts or the caller edits the tree.
    while (HelpOnce(nullptr, nullptr)) {
    }
    // Covers the objects outside the draw list too, such as effects and composed children.
    for (CBaseObject* o : m_Prepare1)
        if (!WaitForObject(o))
            break;
    // Two stages for each object, so 5 objects make 10. The prepared flag alone would not do, as
    // the thread that sets it still touches the object's events afterwards.
    const std::size_t stages = 2 * m_Prepare1.size();
    for (int spins = 0; m_nStagesFinished.load() < stages; ++spins)
        std::this_thread::yield();

    if (m_nContainerMode == 0 && target)
        for (CDiagramEntity* e : m_Entities) {
            auto* o = static_cast<CBaseObject*>(e);
            if (o->IsSelected() && o->UpdateShownAtCursor()) {
                // The rectangle is scaled and rounded to the target's pixels, where the markers
                // are drawn.
                const CRectD r = o->GetScaledRect(scale);
                const RECT rect{LONG(std::lround(r.left)), LONG(std::lround(r.top)),
                                LONG(std::lround(r.right)), LONG(std::lround(r.bottom))};
                o->DrawSelectionMarkers(*target, rect);
            }
        }
    SendSceneFrameToScopes(target, scale);
}

void CObjectsContainer::SendSceneFrameToScopes(const CBufferedImage* target, double scale) {
    // Mode 2 is set below for the scopes' own frame. That frame also ends in this method, and the
    // check stops it from starting yet another.
    if (!m_bSceneScope.load() || !m_pScene || m_nContainerMode == 2 ||
        !qc::objectbase::ScopesWatch(-1))
        return;
    int width = 0, height = 0;
    // The project's size comes first: 1920 x 1080 at a scale of 0.5 gives 960 x 540. The target's
    // own size serves when there is no project.
    if (const IProject* project = m_pScene->GetProject()) {
        width = int(std::lround(project->GetWidth() * scale));
        height = int(std::lround(project->GetHeight() * scale));
    } else if (target) {
        width = target->Width();
        height = target->Height();
    }
    if (width <= 0 || height <= 0)
        return;
    auto frame = std::make_unique<CBufferedImage>();
    if (!frame->CreateIfNeeded(width, height, 32, false))
        return;
    const int mode = m_nContainerMode;
    // Also keeps selection markers out of the scopes' picture, as they are drawn in mode 0 alone.
    m_nContainerMode = 2;
    struct ModeGuard {
        CObjectsContainer* container;
        int mode;
        // Puts the former mode back on every way out, the early ones included.
        ~ModeGuard() { container->SetContainerMode(mode); }
    } restore{this, mode};
    // Uses the frame lists as they are, without a rebuild, and enters the frame mutex a second
    // time on this thread.
    PrepareObjects(frame.get(), scale, -1, true, false, false, false, true);
    frame->SetOpaque(true);
    // Called for its side effect; the returned pointer is not needed.
    if (frame->TextureId() >= 0)
        (void)frame->GetBits(); // copied back from video memory
    qc::objectbase::PutToScopes(-1, std::move(frame));
}

// Follows the draw list of the latest frame, so overlays lie over each other in the same order as
// their objects.
void CObjectsContainer::DrawServiceOverlays(CBufferedImage* image) {
    for (CBaseObject* o : m_DrawList)
        o->PostDrawService(image);
}
