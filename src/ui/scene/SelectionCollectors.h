#pragma once
// The selection of a scene lives in two places: the blocks selected on the timeline and the
// entities selected on the canvas. The collectors give it as one list without repeats: the
// timeline's objects first, in the order of its selection, then the canvas's, each object once
// at its first place. The timeline manager owns one and forwards to it; the canvas part counts
// only once the main window has finished starting up.

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "ui/scene/SceneServices.h"

namespace qc::ui {

template <std::size_t N> using ObjectSmallVector = boost::container::small_vector<CBaseObject*, N>;
template <std::size_t N> using ObjectRefSmallVector = boost::container::small_vector<ObjectRef, N>;

// Removes every later repetition of a pointer, keeping the first and the order of the rest.
template <class Vec> void RemoveDuplicatePointers(Vec& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size();)
            if (list[j] == list[i])
                list.erase(list.begin() + std::ptrdiff_t(j));
            else
                ++j;
}

// Video (33) and audio (32) objects and objects of the audio kinds.
bool IsMediaObject(const CBaseObject* object);
bool IsClassIdEither(const CBaseObject* object, int a, int b);
// The frame plus the object's absolute start; the frame alone without an object.
std::int64_t GetAbsoluteTime(const CBaseObject* object, std::int64_t frame);

class SelectionCollectors {
public:
    SelectionCollectors(ISceneTimeline* timeline = nullptr) : m_Timeline(timeline) {}
    void SetTimeline(ISceneTimeline* timeline) { m_Timeline = timeline; }
    void SetCanvas(ISceneCanvas* canvas) { m_Canvas = canvas; }
    ISceneCanvas* GetCanvas() const { return m_Canvas; }
    // The program-wide start-up-complete flag (the canvas part is empty before).
    void SetStartupComplete(std::function<bool()> complete) { m_Complete = std::move(complete); }

    // ---- the timeline part alone
    template <std::size_t N> int GetSelectedBlockObjects(ObjectSmallVector<N>& out) const {
        for (CBaseObject* o : Blocks())
            out.push_back(o);
        return int(out.size());
    }
    int GetSelectedBlockObjectsVector(std::vector<CBaseObject*>& out) const;
    template <std::size_t N> int GetSelectedBlockObjectRefs(ObjectRefSmallVector<N>& out) const {
        for (CBaseObject* o : Blocks())
            out.push_back(ObjectRef(o));
        return int(out.size());
    }
    int GetSelectedBlockEntitiesVector(std::vector<CDiagramEntity*>& out) const;

    // ---- timeline and canvas together, without repeats
    template <std::size_t N> int GetSelectedObjects(ObjectSmallVector<N>& out, bool flag) const {
        return Combine(out, flag, false);
    }
    int CollectSelectedObjects(std::vector<CBaseObject*>& out, bool flag) const;
    int CollectSelectedEntities(std::vector<CDiagramEntity*>& out, bool flag) const;
    template <std::size_t N> int GetSelectedObjectsTop(ObjectSmallVector<N>& out, bool flag) const {
        return Combine(out, flag, true);
    }
    int CollectSelectedObjectsTop(std::vector<CBaseObject*>& out, bool flag) const;
    int CollectSelectedEntitiesTop(std::vector<CDiagramEntity*>& out, bool flag) const;

private:
    std::vector<CBaseObject*> Blocks() const;
    // The canvas's selected objects (none before start-up completes or without a canvas).
    std::vector<CBaseObject*> Canvas(bool flag, bool topLevel) const;
    template <class Vec> int Combine(Vec& out, bool flag, bool topLevel) const {
        for (CBaseObject* o : Blocks())
            out.push_back(o);
        for (CBaseObject* o : Canvas(flag, topLevel))
            out.push_back(o);
        RemoveDuplicatePointers(out);
        return int(out.size());
    }

    ISceneTimeline* m_Timeline = nullptr;
    ISceneCanvas* m_Canvas = nullptr;
    std::function<bool()> m_Complete;
};

} // namespace qc::ui
