// The container's clipboard commands, z-order, groups and unique names.
#include "model/container/ObjectsContainer.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <string_view>
#include <vector>

#include "base/langstrings/LanguageManager.h"
#include "model/container/ContainerHelpers.h"
#include "model/container/LoadTitleIndex.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "platform/win/Log.h"

using namespace qc::container;

namespace {

// Clipboard commands run the base class versions with m_bAdoptAdded raised, and both pastes then
// pass copies marked selected through the container's own Select. Moves share one list routine in
// which index 0 is the front; after a successful move the document is marked modified and
// kEventOrder is delivered last. Groups and links are both positive numbers on entities, and a
// number left on a single entity is cleared. New names come from a counter per key and a collision
// test, which asks the LoadTitleIndex while one is installed and scans the titles otherwise.
enum Move : int { kUp = 0, kDown = 1, kFront = 2, kBack = 3 };

std::string Numbered(const std::string& base, int n) {
    return base + " " + std::to_string(n);
}

} // namespace

// ---- clipboard
// -----------------------------------------------------------------------------------------

namespace {
// Puts back the earlier value rather than plain false, so a call nested inside another leaves the
// outer one's flag raised.
template <class F> void WithFlag(bool& flag, F&& run) {
    const bool saved = std::exchange(flag, true);
    run();
    flag = saved;
}
} // namespace

// The flag stays up for the whole base call, so entities the base adds on the way are all added
// under it.
void CObjectsContainer::Duplicate(CDiagramEntity* entity) {
    WithFlag(m_bAdoptAdded, [&] { CDiagramEntityContainer::Duplicate(entity); });
}

namespace {
// The clipboard marks its copies selected before they join the container, so the selection list
// missed them and no one heard of the new selection (the properties window stayed empty): each
// copy marked so is selected again through the container, which lists it and tells it.
void TakePastedSelection(CObjectsContainer& container) {
    // Candidates are gathered before anything is selected, so the walk over the container does not
    // run while Select is changing the selection.
    std::vector<CDiagramEntity*> marked;
    for (int i = 0; i < container.GetSize(); ++i)
        if (CDiagramEntity* e = container.GetAt(i); e && e->IsSelected())
            marked.push_back(e);
    // Entities already in the selection list are taken out, which leaves only those that carry the
    // mark without being listed.
    for (int i = 0; i < container.GetSelectedCount(); ++i)
        std::erase(marked, container.GetSelectedAt(i));
    for (CDiagramEntity* e : marked)
        container.Select(e, 1);
}
} // namespace

// The selection is taken up only after the base has finished and the flag is back, when the copies
// are already in the container.
void CObjectsContainer::Paste() {
    WithFlag(m_bAdoptAdded, [&] { CDiagramEntityContainer::Paste(); });
    TakePastedSelection(*this);
}

void CObjectsContainer::PasteEntities(POINT point) {
    WithFlag(m_bAdoptAdded, [&] { CDiagramEntityContainer::PasteEntities(point); });
    TakePastedSelection(*this);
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
    // The bounds skip the end where the move would change nothing. With three items, up and front
    // search indices 1 and 2, down and back search 0 and 1, so an item already at its goal is not
    // found.
    const int from = (move == kUp || move == kFront) ? 1 : 0;
    const int to = (move == kUp || move == kFront) ? size : size - 1;
    for (int i = from; i < to; ++i) {
        if (list[std::size_t(i)] != item)
            continue;
        list.erase(list.begin() + i);
        // The index counts in the list after the erase, which is one shorter. With four items and
        // i = 1, up gives 0, down 2, front 0 and back 3, the end of the remaining three.
        const int at = move == kUp ? i - 1 : move == kDown ? i + 1 : move == kFront ? 0 : size - 1;
        list.insert(list.begin() + at, item);
        return move;
    }
    // Covers both an absent item and one already at its end. Success returns the move itself, and
    // kUp is 0, so callers must test for a negative result and not for zero.
    return -1;
}

void CObjectsContainer::MoveObject(CDiagramEntity* entity, int move) {
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (m_bLocked || !object)
        return;
    CBaseObject* parent = object->GetParentObject();
    // An effect is ordered only within its parent's children; one without a parent has no list to
    // move in.
    if (object->HasKindFlag(kObjEffect) && !parent)
        return;
    // The parent's cache is dropped before the list is touched, so this happens even if the move
    // then proves impossible. Waveforms are dropped only for a visible audio effect.
    if (parent) {
        parent->InvalidateCache();
        if (object->HasKindFlag(kObjEffect) && object->IsVisible() &&
            object->HasKindFlag(kObjAudioEffect))
            parent->InvalidateWaveforms(0);
    }
    // A null parent is passed on for a top-level object. Nothing below runs unless the list really
    // changed, so a useless move neither marks the document modified nor sends an event.
    if (MoveInList(CollectionOf(parent).GetObjects(), object, move) < 0)
        return;
    SetModified(1);
    // Child order is refreshed first, the flat list is rebuilt next and the event comes last, so
    // listeners see the finished order.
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

// Returns true only if the layer changed place. With rearrange false just the layer list changes:
// the objects and the flat list keep their order, yet the container is still marked modified and
// the event is still sent.
bool CObjectsContainer::MoveLayer(CLayerObject* layer, bool rearrange, int move) {
    if (m_bLocked || !layer)
        return false;
    // The owner selects the collection, so a layer moves only among the layers of the same owner.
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

// Clears each number that a single entity carries, since a group or link of one means nothing.
// With groups 5, 5 and 7, the 7 becomes 0 and both 5s stay. Zero and negative values count as no
// number.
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
    // The active object is left out of both groups and links. The groupable flag is asked for
    // groups only, so a link can take in entities that a group refuses.
    for (CDiagramEntity* e : m_Entities)
        if (e->IsSelected() && e != GetActiveObject() && (link || e->HasKindFlags(kObjGroupable)))
            chosen.push_back(e);
    // Fewer than two candidates get no number, but the sweep below still runs.
    if (chosen.size() >= 2) {
        const int n = NextGroupNumber();
        for (CDiagramEntity* e : chosen) {
            if (link)
                e->SetLink(n);
            else
                e->SetGroup(n);
        }
    }
    // Regrouping can strand a former partner. If A and B carry 3 and A joins C under 4, B is alone
    // with 3 and is set to 0 here.
    CleanUpNumbers(link);
}

void CObjectsContainer::Ungroup(bool link) {
    if (m_bLocked)
        return;
    CDiagramEntityContainer::Ungroup(link);
    // The base does the ungrouping; the sweep then clears a number left on just one entity.
    CleanUpNumbers(link);
}

// ---- names
// ---------------------------------------------------------------------------------------------

int CObjectsContainer::GetNameCounter(const std::string& key) const {
    // An unknown key counts from 1. The lookup adds no entry, so asking leaves the counters
    // unchanged.
    auto it = m_NameCounters.find(key);
    return it == m_NameCounters.end() ? 1 : it->second;
}

// Installs itself both as the title observer and as the container's index, and remembers what it
// replaced so that loads can nest.
CObjectsContainer::LoadTitleIndex::LoadTitleIndex(CObjectsContainer& container)
    : m_Container(container), m_pOuter(container.m_pLoadTitles) {
    m_PreviousObserver = CDiagramEntity::ObserveTitles({&Changed, this});
    container.m_pLoadTitles = this;
}

// Puts back both predecessors. Nested indexes must therefore end in the reverse order of their
// creation, or a finished one would be installed again.
CObjectsContainer::LoadTitleIndex::~LoadTitleIndex() {
    CDiagramEntity::ObserveTitles(m_PreviousObserver);
    m_Container.m_pLoadTitles = m_pOuter;
}

// Several entities may share a title, but each pair of title and entity is kept once. A layer
// entered early by TakeLayerTitle thus gains no second entry when its title is really set.
void CObjectsContainer::LoadTitleIndex::Add(Bearers& titles, const CDiagramEntity* entity,
                                            const std::string& title) {
    const auto [from, to] = titles.equal_range(title);
    if (std::none_of(from, to, [&](const auto& bearer) { return bearer.second == entity; }))
        titles.emplace(title, entity);
}

bool CObjectsContainer::LoadTitleIndex::HasOther(const Bearers& titles, const std::string& title,
                                                 const CDiagramEntity* skip) {
    const auto [from, to] = titles.equal_range(title);
    return std::any_of(from, to, [&](const auto& bearer) { return bearer.second != skip; });
}

// Must run after the title has changed, because the new key is read from the entity while the old
// one is passed in. Only this entity's entries are erased; others with the same old title stay.
void CObjectsContainer::LoadTitleIndex::Move(Bearers& titles, const CDiagramEntity* entity,
                                             const std::string& before) {
    for (auto [it, to] = titles.equal_range(before); it != to;)
        it = it->second == entity ? titles.erase(it) : std::next(it);
    Add(titles, entity, entity->GetTitle());
}

void CObjectsContainer::LoadTitleIndex::Changed(void* context, const CDiagramEntity* entity,
                                                const std::string& before) {
    auto* index = static_cast<LoadTitleIndex*>(context);
    // An entity not indexed yet needs no move: Sync reads its current title when it reaches it.
    if (index->m_Indexed.count(entity))
        Move(index->m_ByTitle, entity, before);
    // A layer titled on this thread while the layers are followed: one of this container's, a
    // known one or a new one (told by its class name, as the names of layers are made: a cast
    // for each object titled was a notable part of loading thousands of objects).
    if (index->m_LayersTaken &&
        (index->m_Layers.count(entity) ||
         std::string_view(entity->GetRuntimeClassName()) == "CLayerObject")) {
        index->m_Layers.insert(entity);
        Move(index->m_LayerTitles, entity, before);
    }
    // An index of an outer container loading on this thread follows the same change.
    if (index->m_PreviousObserver.changed)
        index->m_PreviousObserver.changed(index->m_PreviousObserver.context, entity, before);
}

// Catches up with the container before a query. Normally just the tail is new: with 100 entities
// synced and 103 present, three are added. A shorter list or another rebuild count means positions
// may have shifted, so the index starts again from empty.
void CObjectsContainer::LoadTitleIndex::Sync() {
    const auto& entities = m_Container.m_Entities;
    if (entities.size() < m_Synced || m_Rebuilds != m_Container.m_nFlatListRebuilds) {
        m_Rebuilds = m_Container.m_nFlatListRebuilds;
        m_ByTitle.clear();
        m_Indexed.clear();
        m_Synced = 0;
    }
    for (; m_Synced < entities.size(); ++m_Synced)
        if (m_Indexed.insert(entities[m_Synced]).second)
            m_ByTitle.emplace(entities[m_Synced]->GetTitle(), entities[m_Synced]);
}

bool CObjectsContainer::LoadTitleIndex::IsLayerTitleTaken(const std::string& title,
                                                          const CDiagramEntity* skip) {
    // Layers are collected on the first question about them, so a load that never asks does not
    // pay for it. From then on Changed and TakeLayerTitle keep the titles current.
    if (!m_LayersTaken) {
        m_LayersTaken = true;
        std::vector<CLayerObject*> layers;
        m_Container.CollectLayers(&layers);
        for (const CLayerObject* layer : layers)
            if (m_Layers.insert(layer).second)
                m_LayerTitles.emplace(layer->GetTitle(), layer);
    }
    return HasOther(m_LayerTitles, title, skip);
}

// Reserves the name chosen for a layer not followed yet, before it has that title, so that the
// next layer named cannot get the same one. A null layer reserves nothing.
void CObjectsContainer::LoadTitleIndex::TakeLayerTitle(const CDiagramEntity* layer,
                                                       const std::string& title) {
    // A layer already followed moves when its title is set.
    if (layer && m_LayersTaken && m_Layers.insert(layer).second)
        m_LayerTitles.emplace(title, layer);
}

bool CObjectsContainer::LoadTitleIndex::IsTaken(const std::string& title,
                                                const CDiagramEntity* skip) {
    Sync();
    return HasOther(m_ByTitle, title, skip);
}

// The index avoids a walk over all entities for each object named during a load. Both ways ignore
// skip, so an entity does not collide with itself.
bool CObjectsContainer::IsTitleTaken(const std::string& title, const CDiagramEntity* skip) {
    if (m_pLoadTitles)
        return m_pLoadTitles->IsTaken(title, skip);
    return std::any_of(m_Entities.begin(), m_Entities.end(),
                       [&](CDiagramEntity* e) { return e != skip && e->GetTitle() == title; });
}

// A taken title is replaced by the type text with a number, not extended. With type text "Shape"
// and counter 3, a taken "Logo" becomes "Shape 3", or "Shape 4" if that is taken too, and 5 is
// stored.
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
    // The object being named does not collide with its own title.
    while (IsTitleTaken(result, skip))
        result = Numbered(typeText, n++);
    m_NameCounters[classKey] = n;
    return result;
}

// Unlike object names, a taken layer name keeps its given text. With counter 2, a taken "Intro"
// becomes "Intro 2" and 3 is stored; the base text is used only when no name was given.
std::string CObjectsContainer::MakeUniqueLayerName(const std::string& given, const std::string& key,
                                                   const std::string& base,
                                                   const CBaseObject* layer) {
    int n = GetNameCounter(key);
    std::string result = given;
    if (result.empty())
        result = Numbered(base, n++);
    if (m_pLoadTitles) {
        while (m_pLoadTitles->IsLayerTitleTaken(result, layer))
            result = Numbered(given.empty() ? base : given, n++);
        m_pLoadTitles->TakeLayerTitle(layer, result);
    } else if (CountLayers() > 0) {
        std::vector<CLayerObject*> layers;
        CollectLayers(&layers);
        // Reads result by reference, so each turn of the loop tests the newest candidate against
        // the layers collected once above.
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
    // Read from the language strings once and then kept, so later markers use the same wording.
    if (m_strMarkerNameFormat.empty())
        m_strMarkerNameFormat = qc::base::CLanguageManager::Instance().GetStringByKey(
            "Markers.DefaultName", "Marker #%i");
    // The number is put in by text replacement, not by a printf call, so other percent signs in a
    // translated string are harmless. Only the first %i is replaced.
    auto format = [&](int i) {
        const auto at = m_strMarkerNameFormat.find("%i");
        if (at == std::string::npos)
            return m_strMarkerNameFormat;
        std::string text = m_strMarkerNameFormat;
        text.replace(at, 2, std::to_string(i));
        return text;
    };
    // Counting restarts at 1 on each call and no counter is stored, so gaps are filled: with
    // markers #1 and #3 present the next is #2.
    int i = 1;
    std::string result = format(i);
    while (m_Layers.HasMarkerNamed(result))
        result = format(++i);
    return result;
}
