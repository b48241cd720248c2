// The scene's side of the transitions pool: which transitions its objects use, and attaching the
// pool's transitions to them when a project is read.

#include <algorithm>

#include "model/objectbase/DrawableObject.h"
#include "model/project/Scene.h"
#include "model/project/TransitionProject.h"
#include "model/project/TransitionsPool.h"

namespace qc::project {
namespace {

bool Contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The opening side in CollectTransitionUsages passes an empty partner, so this also runs on a
// reference that holds no transition.
ProjectRef ProjectRefOf(const TransitionRef& transition) {
    return ProjectRef(ProjectOfTransition(transition.Get()));
}

} // namespace

// Adds to the entries already in the list, so calls for several scenes can share one list. Objects
// fall together by side and name, and by size too when sameSizeOnly is set. Three objects opening
// with "Fade" at widths 100, 100 and 200 and equal heights give one entry, or two entries when
// size counts.
void CScene::CollectTransitionUsages(std::vector<TransitionPoolEntry>& list, bool sameSizeOnly) {
    for (int i = 0; i < m_Container->GetSize(); ++i) {
        CBaseObject* object = m_Container->GetObjectAt(i);
        const MixSettings* mix = object ? object->GetMixSettings() : nullptr;
        if (!mix)
            continue;
        // The casts cut fractions off, so widths of 100.2 and 100.9 both become 100 and can share
        // an entry.
        const CRectD rect = object->GetRectF();
        const auto width = std::int32_t(rect.right - rect.left);
        const auto height = std::int32_t(rect.bottom - rect.top);
        const std::int32_t id = object->GetObjectId();
        const auto add = [&](std::uint8_t side, const std::string& name,
                             const TransitionRef& transition, const TransitionRef& partner) {
            if (!transition)
                return;
            // The transition itself is not compared. A later object with the same name and side
            // joins the entry even if its transition is another project, and the entry keeps the
            // project and size of the object that created it.
            const auto match = std::find_if(list.begin(), list.end(), [&](const auto& e) {
                return e.side == side && e.nodeUid == name &&
                       (!sameSizeOnly || (e.width == width && e.height == height));
            });
            TransitionPoolEntry* entry = match != list.end() ? &*match : nullptr;
            if (!entry) {
                entry = &list.emplace_back();
                entry->templateProject = ProjectRefOf(transition);
                entry->cachedProject = ProjectRefOf(partner);
                entry->nodeUid = name;
                entry->side = side;
                entry->width = width;
                entry->height = height;
            }
            (side == 1 ? entry->mixInIds : entry->mixOutIds).push_back(id);
        };
        // Side 1 is the opening and fills mixInIds, side 0 is the closing and fills mixOutIds. The
        // closing side alone has a partner, which becomes the entry's cachedProject.
        add(1, mix->LeftName, mix->LeftTransition, {});
        add(0, mix->RightName, mix->RightTransition, mix->NeighbourTransition);
    }
}

// Clones the pool project anew for every object found, so no two objects are handed the same
// clone. Ids that the container does not know are skipped.
void CScene::ApplyTransitionLinks(const std::vector<std::int32_t>& leftIds,
                                  const std::vector<std::int32_t>& rightIds, CProject& poolProject,
                                  CProject* cacheProject, const std::string& name) {
    for (std::int32_t id : leftIds)
        if (CBaseObject* object = m_Container->FindObjectByID(id))
            object->SetMixTransitions(
                CTransitionProject::Wrap(poolProject.CloneTransitionProject()), std::nullopt, name,
                {});
    for (std::int32_t id : rightIds) {
        CBaseObject* object = m_Container->FindObjectByID(id);
        if (!object)
            continue;
        object->SetMixTransitions(
            std::nullopt, CTransitionProject::Wrap(poolProject.CloneTransitionProject()), {}, name);
        // SetMixTransitions takes no neighbour transition, so it is put into the mix block
        // directly, after that call.
        auto* drawable = dynamic_cast<CDrawableObject*>(object);
        if (drawable && cacheProject)
            drawable->GetMixBlock().NeighbourTransition =
                CTransitionProject::Wrap(cacheProject->CloneTransitionProject());
    }
}

// Walks the container rather than the id lists, so ids without an object have no effect and
// container order decides which clip of a pair is handled first.
void CScene::LinkTransition(const std::vector<std::int32_t>& leftIds,
                            const std::vector<std::int32_t>& rightIds,
                            const TransitionDescriptor& descriptor, CProject& project) {
    ITransitionServices* services = GetTransitionServices();
    const std::string& name = descriptor.nodeUid;
    // Side 0 means opening and 1 closing here, the reverse of the side in a TransitionPoolEntry.
    // Without services the result is empty: names are still written, but LeftTransition and
    // RightTransition keep what they had.
    const auto make = [&](CBaseObject& object, int side) {
        return services ? CTransitionProject::Wrap(services->InstantiateTransition(
                              object, descriptor, side, project, *this))
                        : TransitionRef{};
    };
    for (int i = 0; i < m_Container->GetSize(); ++i) {
        CBaseObject* object = m_Container->GetObjectAt(i);
        auto* drawable = dynamic_cast<CDrawableObject*>(object);
        if (!drawable)
            continue;
        MixSettings& mix = drawable->GetMixBlock();
        // One positive mix is enough to go on; an object with neither is passed over even if its
        // id is listed.
        if (mix.LeftMix <= 0 && mix.RightMix <= 0)
            continue;
        const bool inLeft = Contains(leftIds, object->GetObjectId());
        const bool inRight = Contains(rightIds, object->GetObjectId());
        if (inLeft)
            mix.LeftName = name;
        if (inRight)
            mix.RightName = name;
        if (!descriptor.twoSided) {
            if (inLeft)
                if (TransitionRef t = make(*object, 0))
                    mix.LeftTransition = t;
            if (inRight) {
                TransitionRef t = make(*object, 1);
                // A one-sided transition has no partner, so one left from an earlier two-sided
                // link is dropped even when no new transition could be made.
                mix.NeighbourTransition = {};
                if (t)
                    mix.RightTransition = t;
            }
            continue;
        }
        // A clip's own opening transition, when no clip before it has handed it over yet: its
        // side is made alone (a clip before it with the same closing transition makes the pair
        // and replaces it).
        if (inLeft && !mix.LeftTransition)
            if (TransitionRef t = make(*object, 0))
                mix.LeftTransition = t;
        if (!inRight)
            continue;
        MixNeighbours neighbours;
        object->FindMixNeighbours(&neighbours);
        auto* next = dynamic_cast<CDrawableObject*>(neighbours.Next);
        TransitionRef out = make(*object, 1);
        mix.NeighbourTransition = {};
        // Without a clip after it the closing side stands alone.
        if (!out || !next) {
            if (out)
                mix.RightTransition = out;
            continue;
        }
        mix.RightTransition = out;
        // The closing clip and the clip after it share this one instance. With A before B, A
        // closing and B opening, A's NeighbourTransition and B's LeftTransition become the same
        // object, and B's turn in the loop then finds its side filled. The next clip gets the
        // transition and the name even if its id is not in leftIds.
        if (TransitionRef in = make(*next, 0)) {
            mix.NeighbourTransition = in;
            next->GetMixBlock().LeftTransition = in;
            next->GetMixBlock().LeftName = name;
        }
    }
}

} // namespace qc::project
