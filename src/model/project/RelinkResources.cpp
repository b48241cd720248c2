/*
 * Walks an object tree with an explicit stack of lists and replaces the resource in each filled
 * slot by the one the target library holds for its copy. Entering a list re-links all its objects
 * before any child list is looked at; each object with children then pushes its own list. The
 * one-object form starts at the children, so that object's own slots are left alone.
 */
#include "model/project/RelinkResources.h"

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayersCollection.h"

namespace qc::project {

namespace {

void RelinkSlots(IResourceLibrary& library, CBaseObject& object) {
    for (int slot = 0; slot < object.GetResourceCount(); ++slot) {
        const ResourceRef resource = object.GetResource(slot);
        if (!resource) {
            object.SetResource(slot, ResourceRef());
            continue;
        }
        // Without a copy the slot keeps its present resource; the same holds when the library
        // hands back nothing.
        const ResourceRef copy = resource->CloneResource();
        if (!copy)
            continue;
        bool addedNew = false;
        if (const ResourceRef held = library.AddResource(copy, &addedNew))
            object.SetResource(slot, held);
    }
}

// One list of the walk: its objects are re-linked on entry; then the children's lists follow one
// after the other.
struct Level {
    std::vector<CBaseObject*> objects;
    std::size_t next = 0;
    int depth = 0;
    int result = 0;
};

} // namespace

int RelinkObjectResources(IResourceLibrary& library, const std::vector<CBaseObject*>& objects) {
    std::vector<Level> stack;
    const auto enter = [&](std::vector<CBaseObject*> list, int depth) {
        for (CBaseObject* object : list)
            if (object)
                RelinkSlots(library, *object);
        stack.push_back(Level{std::move(list), 0, depth, depth});
    };
    enter(objects, 0);
    int last = 0;
    while (!stack.empty()) {
        Level& level = stack.back();
        // The next object of this level that has children.
        while (level.next < level.objects.size() &&
               (!level.objects[level.next] ||
                level.objects[level.next]->GetChildren().GetObjects().empty()))
            ++level.next;
        if (level.next == level.objects.size()) {
            last = level.result;
            stack.pop_back();
            if (!stack.empty())
                stack.back().result = last;
            continue;
        }
        // Index and depth are read before enter pushes: the push may move the stack's levels, so
        // the reference must not be used after it.
        CBaseObject* parent = level.objects[level.next++];
        enter(parent->GetChildren().GetObjects(), level.depth + 1);
    }
    return last;
}

int RelinkObjectResources(IResourceLibrary& library, CBaseObject* object) {
    if (!object)
        return 0;
    return RelinkObjectResources(library, object->GetChildren().GetObjects());
}

} // namespace qc::project
