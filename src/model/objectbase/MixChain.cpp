/*
 * Keeps the mixes between neighbouring objects of a layer in step with the objects' positions and
 * lengths. MixesFromOverlap holds the basic rule, MixesOfNeighbours applies it to two objects, and
 * RefitMixesToSpan uses that for both ends of an object about to take a new span.
 * ChangeDurationInMixChain has BuildMixChain walk outwards over the layer's objects sorted by
 * start, then limits the wanted length and, member by member, refits the mixes before it sets the
 * duration. CopyMixTransitionToNext passes a closing transition on, loading it when needed through
 * a global catalogue guarded by a mutex.
 */
#include "model/objectbase/MixChain.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayerObject.h"

namespace {

std::mutex g_catalogueMutex;
std::shared_ptr<IMixTransitionCatalogue> g_catalogue;

// Returns a copy of the pointer, so the caller keeps the catalogue alive and can load from it
// without holding the lock, even when another one is installed meanwhile.
std::shared_ptr<IMixTransitionCatalogue> GetCatalogue() {
    std::lock_guard lock(g_catalogueMutex);
    return g_catalogue;
}

// Frame differences are taken in 64 bits because two ints can lie further apart than an int can
// hold; narrowing them here saturates instead of wrapping.
int ClampFrame(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The objects of the object's layer at its level, by the layer's ids (missing ids skipped), and
// the level itself; empty without an owner list or a layer.
std::vector<CBaseObject*> LayerObjectsOf(const CBaseObject* object) {
    // The result follows the order of the layer's ids, not time, so BuildMixChain has to sort it.
    std::vector<CBaseObject*> result;
    CLayersCollection* owner = object->GetOwnerList();
    if (!owner)
        return result;
    const CLayerObject* layer = owner->GetLayerByObjectID(object->GetObjectId());
    if (!layer)
        return result;
    for (int id : layer->GetObjectIds())
        if (CBaseObject* o = FindObjectInTree(owner->GetObjects(), id))
            result.push_back(o);
    return result;
}

} // namespace

void SetMixTransitionCatalogue(std::shared_ptr<IMixTransitionCatalogue> catalogue) {
    std::lock_guard lock(g_catalogueMutex);
    g_catalogue = std::move(catalogue);
}

NeighbourMixes MixesFromOverlap(int previousOut, int nextIn, std::int64_t overlap,
                                bool oneTransition) {
    if (overlap > 0) {
        const int mix = ClampFrame(overlap);
        return {mix, mix};
    }
    // The two sides of a mix have one length and one transition; sides of other lengths or with
    // other transitions were never mixed together.
    if (previousOut > 0 && previousOut == nextIn && oneTransition)
        return {0, 0};
    // Negative lengths become 0. Without an overlap, sides of 20 and 5 come back as {20, 5}, while
    // 20 and 20 under one transition were cleared above.
    return {std::max(previousOut, 0), std::max(nextIn, 0)};
}

NeighbourMixes MixesOfNeighbours(const CBaseObject& previous, const CBaseObject& next,
                                 std::int64_t overlap) {
    const MixSettings* p = previous.GetMixSettings();
    const MixSettings* n = next.GetMixSettings();
    // An object without mix settings has no name to compare and counts as sharing the transition,
    // so equal facing lengths are cleared once the overlap is gone.
    return MixesFromOverlap(previous.GetRightMix(), next.GetLeftMix(), overlap,
                            !p || !n || p->RightName == n->LeftName);
}

bool RefitMixesToSpan(CBaseObject* object, CBaseObject* previous, CBaseObject* next,
                      std::int64_t start, std::int64_t end,
                      const std::function<void()>& beforeChange) {
    if (!object)
        return false;
    // The object's new span comes only from start and end, while the neighbours' times are read
    // from the neighbours, so the object may still have its old length during this call.
    int in = object->GetLeftMix(), out = object->GetRightMix();
    std::optional<int> previousOut, nextIn;
    if (previous) {
        const NeighbourMixes m =
            MixesOfNeighbours(*previous, *object, previous->GetEndTime() - start);
        in = m.NextIn;
        previousOut = m.PreviousOut;
    }
    if (next) {
        const NeighbourMixes m = MixesOfNeighbours(*object, *next, end - next->GetStartTime());
        out = m.PreviousOut;
        nextIn = m.NextIn;
    }
    const int most = ClampFrame(std::max<std::int64_t>(0, end - start));
    // A side that overlaps its neighbour already equals the overlap and is not cut here. A free
    // side is limited to the new length: a closing mix of 5 on an object cut to 1 frame becomes 1.
    if (!(previous && previous->GetEndTime() > start))
        in = std::min(in, most);
    if (!(next && end > next->GetStartTime()))
        out = std::min(out, most);
    bool changed = false;
    const auto set = [&](CBaseObject* o, std::optional<int> left, std::optional<int> right) {
        // Sides that already have the wanted value are dropped, so an object with nothing new is
        // not written and beforeChange is not called on its account.
        if (left == o->GetLeftMix())
            left.reset();
        if (right == o->GetRightMix())
            right.reset();
        if (!left && !right)
            return;
        if (!changed && beforeChange)
            beforeChange();
        changed = true;
        o->SetMix(left, right);
    };
    set(object, in, out);
    if (previous)
        set(previous, std::nullopt, previousOut);
    if (next)
        set(next, nextIn, std::nullopt);
    return changed;
}

void HandMixesToParts(CBaseObject* left, CBaseObject* right) {
    auto* l = dynamic_cast<CDrawableObject*>(left);
    auto* r = dynamic_cast<CDrawableObject*>(right);
    if (!l || !r)
        return;
    // Each part loses the side that faces the cut: its length, its transition and its bit in
    // FlagsMix, 2 for the closing side and 1 for the opening one. An empty TransitionRef clears a
    // side, std::nullopt leaves it as it is.
    l->SetMix(std::nullopt, 0);
    l->SetMixTransitions(std::nullopt, TransitionRef{}, "", "");
    l->GetMixBlock().NeighbourTransition.Reset();
    l->GetMixBlock().FlagsMix &= ~2u;
    r->SetMix(0, std::nullopt);
    r->SetMixTransitions(TransitionRef{}, std::nullopt, "", "");
    r->GetMixBlock().FlagsMix &= ~1u;
    if (l->GetLeftMix() > 0)
        l->FitMixTransition(true, l->GetLeftMix());
    if (r->GetRightMix() > 0)
        r->FitMixTransition(false, r->GetRightMix());
}

bool CBaseObject::FindMixNeighbours(MixNeighbours* out) const {
    *out = {};
    if (!GetMixSettings() || !GetOwnerList())
        return false;
    const std::int64_t s = GetStartTime(), e = GetEndTime();
    for (CBaseObject* d : LayerObjectsOf(this)) {
        if (d == this || !d->GetMixSettings())
            continue;
        const std::int64_t ds = d->GetStartTime(), de = d->GetEndTime();
        // An object that starts earlier and ends after s is the overlapping previous one; among
        // those that end by s, the latest start is the nearest. The next side mirrors this with
        // ends past e and the earliest start. An object lying wholly within [s, e] matches neither
        // side.
        if (!out->Previous && ds < s) {
            if (de > s)
                out->Previous = d;
            else if (!out->PreviousNearest || out->PreviousNearest->GetStartTime() < ds)
                out->PreviousNearest = d;
        } else if (!out->Next && de > e) {
            if (ds < e)
                out->Next = d;
            else if (!out->NextNearest || ds < out->NextNearest->GetStartTime())
                out->NextNearest = d;
        }
        // The scan ends as soon as both overlapping neighbours are known, so the nearest fields
        // then reflect only the objects met before that.
        if (out->Previous && out->Next)
            return true;
    }
    return out->Previous || out->Next || out->PreviousNearest || out->NextNearest;
}

int BuildMixChain(CBaseObject* p, MixChain* chain, bool selectedOnly) {
    *chain = {};
    if (!p || !p->GetOwnerList())
        return -1;
    std::vector<CBaseObject*> sorted = LayerObjectsOf(p);
    if (sorted.empty())
        return -1;
    // Stable, so objects with equal starts keep the layer's id order and the walk gives the same
    // chain each time.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CBaseObject* a, const CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    const auto at = std::find(sorted.begin(), sorted.end(), p);
    int before = 0;
    if (at != sorted.end()) {
        const auto index = static_cast<std::size_t>(at - sorted.begin());
        chain->Members.push_back(p);

        // Backwards: the previous object's mix-out must be exactly the overlap.
        std::size_t first = index;
        std::int64_t chainStart = p->GetStartTime();
        CBaseObject* stoppedOn = nullptr;
        // Of the front member only a mix-in of at least 1 is asked; the exact match with the
        // overlap is asked of the object before it. chainStart moves along, so each overlap is
        // measured against the current front, not against p.
        while (chain->Members.front()->GetLeftMix() >= 1 && first > 0) {
            CBaseObject* q = sorted[first - 1];
            if ((selectedOnly && !q->IsSelected()) ||
                q->GetRightMix() != q->GetEndTime() - chainStart) {
                stoppedOn = q;
                break;
            }
            chain->Members.push_front(q);
            chainStart = q->GetStartTime();
            --first;
            ++before;
        }
        // At most one of the two outputs is set: PreviousBlocking when an object was tested and
        // refused, Before when the front member had no mix-in to follow.
        if (stoppedOn)
            chain->PreviousBlocking = stoppedOn;
        else if (first > 0)
            chain->Before = sorted[first - 1];

        // Forwards: the next object's mix-in must be exactly the overlap.
        std::size_t last = index;
        std::int64_t chainEnd = p->GetEndTime();
        stoppedOn = nullptr;
        // Here the exact match is asked of the next object's mix-in, so the two directions can
        // disagree: with an overlap of 20, a mix-out of 20 and a mix-in of 19, the later object
        // finds the earlier one but not the reverse.
        while (last + 1 < sorted.size() && chain->Members.back()->GetRightMix() >= 1) {
            CBaseObject* n = sorted[last + 1];
            if ((selectedOnly && !n->IsSelected()) ||
                n->GetLeftMix() != chainEnd - n->GetStartTime()) {
                stoppedOn = n;
                break;
            }
            chain->Members.push_back(n);
            chainEnd = n->GetEndTime();
            ++last;
        }
        if (stoppedOn)
            chain->NextBlocking = stoppedOn;
        else if (last + 1 < sorted.size())
            chain->After = sorted[last + 1];
    }
    // A lone member is no chain. ChangeDurationInMixChain puts the object back itself and still
    // uses the blocking and neighbouring outputs.
    if (chain->Members.size() < 2) {
        chain->Members.clear();
        return -1;
    }
    return before;
}

void ChangeDurationInMixChain(IObjectsContainer* /*container*/, std::vector<CBaseObject*>* done,
                              int* duration, CBaseObject* p) {
    if (!p || !duration)
        return;
    MixChain chain;
    // With a done list the walk passes only selected objects, which is what limits the change to
    // the selection.
    BuildMixChain(p, &chain, done != nullptr);
    if (chain.Members.empty())
        chain.Members.push_back(p);

    std::int64_t d = *duration;
    if (d > p->GetDuration()) {
        // A next object that the object does not reach (its own closing transition faces the
        // next one's opening across a gap) stops it as the object after a chain does.
        CBaseObject* b = chain.NextBlocking;
        CBaseObject* a = b && b->GetStartTime() >= p->GetEndTime() ? b : chain.After;
        // An overlapping blocker limits the growth by both lengths less its own mix-out and the
        // object's mix-in: lengths 100 and 50 with mixes of 0 allow 150. Otherwise the limit is
        // the start of the object after the chain, so from 80 with that object at 150 it is 70.
        if (b && b != a)
            d = std::min<std::int64_t>(d, std::int64_t(b->GetDuration()) + p->GetDuration() -
                                              b->GetRightMix() - p->GetLeftMix());
        else if (a)
            d = std::min<std::int64_t>(d, std::int64_t(a->GetStartTime()) - p->GetStartTime());
    }
    d = std::max<std::int64_t>(d, 1);
    *duration = ClampFrame(d);

    const auto& members = chain.Members;
    for (std::size_t i = 0; i < members.size(); ++i) {
        CBaseObject* x = members[i];
        if (!done && x != p)
            continue;
        // Members are handled in time order, so each one sees the mixes and the end that the
        // member before it has just been given.
        const std::int64_t length = x->GetDuration();
        std::int64_t delta = d - length;
        const bool lastMember = i + 1 == members.size();
        CBaseObject* next = !lastMember          ? members[i + 1]
                            : chain.NextBlocking ? chain.NextBlocking
                                                 : chain.After;
        CBaseObject* previous = i > 0                    ? members[i - 1]
                                : chain.PreviousBlocking ? chain.PreviousBlocking
                                                         : chain.Before;
        if (delta < 1) {
            // The object stays one frame longer than the previous object's mix-out.
            if (previous && d <= previous->GetRightMix())
                delta = std::max(delta,
                                 -std::max<std::int64_t>(length - previous->GetRightMix() - 1, 0));
        } else if (next) {
            // Growth leaves the next object at least one frame between the new overlap and its own
            // mix-out. An object ending at 100 before one that ends at 130 without a mix-out may
            // gain 29 frames. The inner max keeps the upper bound from falling below the lower
            // one, which std::clamp requires.
            delta = std::clamp<std::int64_t>(
                delta, 0,
                std::max<std::int64_t>(
                    next->GetEndTime() - next->GetRightMix() - 1 - x->GetEndTime(), 0));
        }
        // An overlap with the next object is their mix; the object's own opening and closing
        // transitions and the next object's own opening stay, fitted to the new length.
        RefitMixesToSpan(x, previous, next, x->GetStartTime(), x->GetEndTime() + delta);
        x->SetDuration(ClampFrame(length + delta), true, false, true);
        x->UpdateCoordinateItems();
        // Read back because the limits above may have changed the length after *duration was first
        // written.
        if (!done) {
            *duration = x->GetDuration();
            return;
        }
        done->push_back(x);
    }
}

void CBaseObject::CopyMixTransitionToNext(CBaseObject* nextObject) {
    auto* t = dynamic_cast<CDrawableObject*>(this);
    auto* n = dynamic_cast<CDrawableObject*>(nextObject);
    if (!t || !n)
        return;
    MixSettings& tm = t->GetMixBlock();
    const MixSettings& nm = n->GetMixBlock();
    const std::int64_t overlap = t->GetEndTime() - n->GetStartTime();
    // Both facing mixes must equal the real overlap; otherwise the objects are not mixed with each
    // other and the next object's transition is not touched.
    if (!tm.RightTransition || tm.RightMix != overlap || nm.LeftMix != overlap)
        return;
    if (nm.LeftName == tm.RightName)
        return;
    const int outType = tm.RightTransition->GetFirstSceneTemplateType();
    if (outType <= 0 || (nm.LeftTransition && nm.LeftTransition->GetFirstSceneTemplateType() <= 0))
        return;
    // Clears only the opening transition and its name; the mix-in length stays, so the overlap
    // remains a mix.
    const auto removeMixIn = [n] {
        n->SetMixTransitions(TransitionRef(), std::nullopt, std::string(), std::string());
    };
    // A transition of type 1 is not handed on: the next object just loses its own opening
    // transition, if it has one.
    if (outType == 1) {
        if (nm.LeftTransition)
            removeMixIn();
        return;
    }
    // The loaded project is kept in the object's mix block, so later calls do not ask the
    // catalogue again. The next object receives a reference to that same project, not a copy.
    TransitionRef project = tm.NeighbourTransition;
    if (!project) {
        if (auto catalogue = GetCatalogue()) {
            project = catalogue->LoadTransition(n, tm.RightName);
            if (project)
                tm.NeighbourTransition = project;
        }
    }
    if (project)
        n->SetMixTransitions(project, std::nullopt, tm.RightName, std::string());
    else
        removeMixIn();
}
