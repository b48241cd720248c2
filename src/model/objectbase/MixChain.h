#pragma once
// Mix chains: objects on one layer joined by overlaps, where one object's mix-out equals the
// overlap with the next object and that object's mix-in. Building the chain of an object, changing
// a duration inside a chain while keeping the overlaps consistent, and the catalogue that hands a
// mix-out transition on to the next object. The neighbour search is CBaseObject::FindMixNeighbours.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"

// The run of objects joined to an object by mixes on its layer, in time order, and what stopped
// it on either side.
struct MixChain {
    std::deque<CBaseObject*> Members;
    // The object whose mixes did not join at the front (back), when the walk stopped on one.
    CBaseObject* PreviousBlocking = nullptr;
    CBaseObject* NextBlocking = nullptr;
    // The layer's object just before (after) the chain, when the walk ran out of mixes there.
    CBaseObject* Before = nullptr;
    CBaseObject* After = nullptr;
};

// Fills the chain of the object; selectedOnly stops the walk at an object that is not selected.
// Returns the number of members before the object, or -1 when there is no chain of two or more
// (the members are then empty while the blocking and neighbouring outputs stay filled).
int BuildMixChain(CBaseObject* object, MixChain* chain, bool selectedOnly);

// Changes the object's duration to *duration inside its chain and adjusts the overlaps. Without a
// done list only the object changes and *duration receives its final duration; with one, every
// selected member of the chain takes the duration and is appended to the list.
void ChangeDurationInMixChain(IObjectsContainer* container, std::vector<CBaseObject*>* done,
                              int* duration, CBaseObject* object);

// The mixes of two neighbours on a layer (previous before next) taken from their overlap: an
// overlap is the mix of both sides. Without one, two sides that were mixed with each other (both
// of the same length, with one transition: oneTransition) are cleared, while any other side is an
// opening or closing transition of its own and keeps its length.
struct NeighbourMixes {
    int PreviousOut = 0;
    int NextIn = 0;
};
NeighbourMixes MixesFromOverlap(int previousOut, int nextIn, std::int64_t overlap,
                                bool oneTransition = true);
// The same for two objects: their facing sides, one transition when both name the same.
NeighbourMixes MixesOfNeighbours(const CBaseObject& previous, const CBaseObject& next,
                                 std::int64_t overlap);

// Sets the mixes of an object that now spans [start, end) on its layer between the previous and
// the next object there (either may be null) by the rule a split, a drag and a trim follow: each
// pair of facing sides by MixesOfNeighbours, and the object's own opening and closing transitions
// (the sides that overlap no neighbour) cut down to its new length. beforeChange runs once, before
// the first mix changes; true when one changed.
bool RefitMixesToSpan(CBaseObject* object, CBaseObject* previous, CBaseObject* next,
                      std::int64_t start, std::int64_t end,
                      const std::function<void()>& beforeChange = {});

// Hands an object's mixes to the two parts it was cut into at a frame past both mixes: the left
// part keeps the mix-in with its transition and the audio fade-in, the right part the mix-out with
// its transition, its neighbour transition and the audio fade-out; each transition is fitted to
// its part's new span. Objects without mix settings are left alone.
void HandMixesToParts(CBaseObject* left, CBaseObject* right);

// The application's transition templates, as the mix hand-over needs them.
class IMixTransitionCatalogue {
public:
    virtual ~IMixTransitionCatalogue() = default;
    // The project of the transition template with that name loaded for the target object, or null
    // when the template or its project is missing.
    virtual TransitionRef LoadTransition(CBaseObject* target, const std::string& name) = 0;
};
// Installed by the application settings while the catalogue is loaded (null: none).
void SetMixTransitionCatalogue(std::shared_ptr<IMixTransitionCatalogue> catalogue);
