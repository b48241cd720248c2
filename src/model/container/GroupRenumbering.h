#pragma once
// Gives each old group number one new number of the container the first time it is asked for it;
// group 0 (no group) stays 0. Cutting objects in two uses it so that the right parts of linked
// objects share a group of their own.

#include <unordered_map>

#include "model/container/ObjectsContainer.h"

class CGroupRenumbering {
public:
    explicit CGroupRenumbering(CObjectsContainer* container) : m_pContainer(container) {}
    void Register(int group) {
        if (group > 0 && !m_Map.contains(group))
            m_Map[group] = m_pContainer->NextGroupNumber();
    }
    int Renumbered(int group) const {
        auto it = m_Map.find(group);
        return it == m_Map.end() ? 0 : it->second;
    }

private:
    CObjectsContainer* m_pContainer;
    std::unordered_map<int, int> m_Map;
};
