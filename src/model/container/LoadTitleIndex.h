#pragma once
// The titles of a container's flat list while the container loads from storage: the entities that
// bear each title, kept current as titles change on this thread and as entities are appended to
// the list, so that finding whether a title is taken costs no scan of the list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/container/ObjectsContainer.h"

class CObjectsContainer::LoadTitleIndex {
public:
    explicit LoadTitleIndex(CObjectsContainer& container);
    ~LoadTitleIndex();
    LoadTitleIndex(const LoadTitleIndex&) = delete;
    LoadTitleIndex& operator=(const LoadTitleIndex&) = delete;

    // Whether an entity of the flat list other than skip bears the title.
    bool IsTaken(const std::string& title, const CDiagramEntity* skip);
    // Whether a layer of the container's tree other than skip bears the title; the layers are
    // taken in with the first question and followed as their titles change on this thread.
    bool IsLayerTitleTaken(const std::string& title, const CDiagramEntity* skip);
    // The layer is to bear the title (a new layer named by the container).
    void TakeLayerTitle(const CDiagramEntity* layer, const std::string& title);

private:
    static void Changed(void* context, const CDiagramEntity* entity, const std::string& before);
    // Takes in the entities appended to the flat list since the last call; a list rebuilt from
    // the tree is taken in again whole.
    void Sync();

    // The bearers of each title, one entry per entity and title (most titles have one bearer).
    using Bearers = std::unordered_multimap<std::string, const CDiagramEntity*>;
    static void Move(Bearers& titles, const CDiagramEntity* entity, const std::string& before);
    static void Add(Bearers& titles, const CDiagramEntity* entity, const std::string& title);
    static bool HasOther(const Bearers& titles, const std::string& title,
                         const CDiagramEntity* skip);

    CObjectsContainer& m_Container;
    LoadTitleIndex* m_pOuter;
    CDiagramEntity::TitleObserver m_PreviousObserver;
    Bearers m_ByTitle;
    std::unordered_set<const CDiagramEntity*> m_Indexed;
    std::size_t m_Synced = 0;
    std::uint64_t m_Rebuilds = 0;
    bool m_LayersTaken = false;
    Bearers m_LayerTitles;
    std::unordered_set<const CDiagramEntity*> m_Layers;
};
