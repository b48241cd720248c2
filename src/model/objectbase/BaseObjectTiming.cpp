// The object base's timing: the start and duration setters with key-point stretching and the
// changed signals, the duration kept inside the mixes, the selection operations, placing on a
// layer, the scene time span and the media facts.
#include <algorithm>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MixChain.h"
#include "model/objectbase/ObjectTimeSignals.h"
#include "model/params/KeyStretch.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// Guards g_signals, which can be replaced while other threads ask for it. Access goes through the
// two functions below.
std::mutex g_signalsMutex;
std::shared_ptr<IObjectTimeSignals> g_signals;

// Times are added and subtracted in 64 bits and brought back here, so a sum beyond the int range
// stops at its end and does not wrap.
int ClampFrame(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The concrete type picks the stretch function. A parameter of another type is left as it is.
void StretchKeys(CBaseParameter* p, int oldDuration, int newDuration) {
    if (auto* l = dynamic_cast<CParameterComplexLong*>(p))
        StretchComplexLongKeys(*l, oldDuration, newDuration);
    else if (auto* d = dynamic_cast<CParameterComplexDouble*>(p))
        StretchComplexDoubleKeys(*d, oldDuration, newDuration);
    else if (auto* c = dynamic_cast<CParameterComplexColor*>(p))
        StretchComplexColorKeys(*c, oldDuration, newDuration);
    else if (auto* b = dynamic_cast<CParameterComplexBool*>(p))
        StretchComplexBoolKeys(*b, oldDuration, newDuration);
}

CBaseObject* GetMoveEffectExOf(const CBaseObject* object) {
    for (CBaseObject* child : object->GetChildren().GetObjects())
        if (child->IsClassId(kClassMoveEffectEx))
            return child;
    return nullptr;
}

// A null list counts as empty, which lets callers pass no list of handled objects.
bool Contains(const std::vector<CBaseObject*>* list, const CBaseObject* o) {
    return list && std::find(list->begin(), list->end(), o) != list->end();
}

// Shifts one object of a selection by up to shift frames, inside the room its mixes and
// neighbours leave; returns the shift it got.
std::int64_t ShiftInsideMixes(CBaseObject* x, std::int64_t shift) {
    const std::int64_t s = x->GetStartTime(), e = x->GetEndTime();
    std::int64_t mi = x->GetLeftMix(), mo = x->GetRightMix();
    MixNeighbours nb;
    x->FindMixNeighbours(&nb);
    CBaseObject* p = nb.Previous;
    CBaseObject* n = nb.Next;
    std::int64_t pOut = p ? p->GetRightMix() : 0, nIn = n ? n->GetLeftMix() : 0;
    std::int64_t f = 0;
    if (shift < 0) {
        // The pair counts as a real crossfade only if the mix equals the overlap. Example: p
        // covers 0 to 100, x covers 80 to 180, and p's right mix is 20.
        if (p && pOut == p->GetEndTime() - s && pOut > 0) {
            const std::int64_t o = pOut;
            // The values are normally negative, so the largest is the smallest move. In the
            // example above with no left mix on p, both limits are -79: p keeps one frame before
            // x, and x ends one frame after p. A left mix of 30 on p raises the first limit to
            // -50.
            f = std::max({shift, o + std::max(p->GetLeftMix(), 1) - p->GetDuration(),
                          -std::max<std::int64_t>(e - p->GetEndTime() - 1, 0)});
            // f is negative, so subtracting it lengthens the overlap: a move by -30 turns a mix of
            // 20 into 50.
            pOut -= f;
            mi -= f;
        } else if (p) {
            f = std::max(shift, -std::max<std::int64_t>(s - p->GetEndTime(), 0));
        } else if (nb.PreviousNearest) {
            f = std::max(shift, -std::max<std::int64_t>(s - nb.PreviousNearest->GetEndTime(), 0));
        } else {
            // With nothing before the object, its start stops at frame 0: from 12, a shift of -30
            // gives -12.
            f = std::max(shift, -s);
        }
        if (n && nIn > 0) {
            nIn += f;
            mo += f;
        }
    } else if (shift >= 1) {
        if (n && nIn == e - n->GetStartTime() && nIn > 0) {
            // Mirror of the case above. With x at 0 to 100 and n at 80 to 180, a shift of 100 is
            // cut to 79, so n keeps a frame after x and x a frame before n. Larger outer mixes cut
            // it further.
            f = std::min(
                {shift,
                 std::max<std::int64_t>(n->GetDuration() - std::max(n->GetRightMix(), 1) - nIn, 0),
                 std::max<std::int64_t>(n->GetStartTime() - std::max<std::int64_t>(mi, 1) - s, 0)});
            nIn += f;
            mo += f;
        } else if (n) {
            f = std::min(shift, n->GetStartTime() - e);
        } else if (nb.NextNearest) {
            f = std::min(shift, std::max<std::int64_t>(nb.NextNearest->GetStartTime() - e, 0));
        } else {
            f = shift;
        }
        if (p && pOut > 0) {
            pOut -= f;
            mi -= f;
        }
    }
    // Each neighbour gets a new value just for the side that faces x.
    if (p)
        p->SetMix(std::nullopt, ClampFrame(pOut));
    if (n)
        n->SetMix(ClampFrame(nIn), std::nullopt);
    x->SetMix(ClampFrame(mi), ClampFrame(mo));
    x->SetStartTimeThunk(ClampFrame(s + f));
    x->UpdateCoordinateItems();
    return f;
}

} // namespace

void SetObjectTimeSignals(std::shared_ptr<IObjectTimeSignals> signals) {
    std::lock_guard lock(g_signalsMutex);
    g_signals = std::move(signals);
}

std::shared_ptr<IObjectTimeSignals> GetObjectTimeSignals() {
    // The caller gets its own shared pointer and signals after the lock is released. The receiver
    // thus stays alive if it is replaced meanwhile, and may call these functions without blocking
    // itself.
    std::lock_guard lock(g_signalsMutex);
    return g_signals;
}

// ---- setters -----------------------------------------------------------------------------------

void CBaseObject::SetStartTime(int start) {
    if (start == m_StartTime)
        return;
    const int old = m_StartTime;
    m_StartTime = start;
    // The new start is already stored when the signal goes out. Objects with id -1 send none.
    if (m_ObjectId != -1)
        if (auto signals = GetObjectTimeSignals())
            signals->StartChanged(this, old, start);
    if (IsVisible() && HasKindFlag(kObjAudioEffect))
        InvalidateRootWaveforms(1);
}

void CBaseObject::SetDuration(int duration, bool stretchKeys, bool keepChildren, bool notify) {
    // An animated picture depends on the duration even when it stays.
    for (const auto& p : m_Parameters)
        if (p->IsAnimated()) {
            m_BufferedImage.Release();
            InvalidateOwnImage();
            break;
        }
    if (duration == m_Duration)
        return;
    const int old = m_Duration;
    // Keys and children are adjusted while the old duration is still known; going from 100 to 150
    // passes +50 to the children. Without stretchKeys the children are left alone too, whatever
    // keepChildren says.
    if (stretchKeys) {
        for (const auto& p : m_Parameters)
            if (p->GetKind() == kParamComplexLong || p->GetKind() == kParamComplexDouble ||
                p->GetKind() == kParamComplexColor || p->GetKind() == kParamComplexBool)
                StretchKeys(p.get(), old, duration);
        if (!keepChildren)
            CLayersCollection::AdjustToOwnerDuration(
                &m_Children, ClampFrame(std::int64_t(duration) - old), nullptr);
        InvalidateRootWaveforms(1);
    }
    m_Duration = duration;
    // The flag covers the trajectory child only. DurationChanged below is sent in either case.
    if (notify)
        if (CBaseObject* trajectory = GetMoveEffectExOf(this))
            trajectory->RescalePathTiming(old, duration);
    if (m_ObjectId != -1)
        if (auto signals = GetObjectTimeSignals())
            signals->DurationChanged(this, old, duration);
}

void CBaseObject::SetDurationSimple(int duration, bool stretchKeys) {
    SetDuration(duration, stretchKeys, false, true);
}

void CBaseObject::SetStartAndDuration(int start, int duration, bool stretchKeys) {
    // The start goes first, so a receiver of StartChanged still sees the old duration.
    SetStartTime(start);
    SetDuration(duration, stretchKeys, false, true);
}

void CBaseObject::SetStartAndDurationQuiet(int start, int duration) {
    SetStartTime(start);
    // Quiet means no key stretching and no rescaling of the trajectory; the change signals still
    // go out.
    SetDuration(duration, false, false, false);
}

void CBaseObject::SetDurationKeepingMixes(int wanted, bool stretchKeys) {
    const std::int64_t c = m_Duration;
    const int mi = GetLeftMix(), mo = GetRightMix();
    std::int64_t d = wanted;
    // Without mixes only growth is limited: at 100 frames with 30 free, a wish for 200 gives 130,
    // while 40 is taken as it is.
    if (std::int64_t(mi) + mo <= 0 || !GetContainer()) {
        if (d > c)
            d = std::min<std::int64_t>(d, c + GetFreeTimeAfter(this, true));
        SetDuration(ClampFrame(d), stretchKeys, false, true);
        return;
    }
    MixNeighbours nb;
    FindMixNeighbours(&nb);
    std::int64_t limit = c;
    if (mo > 0 && nb.Next) {
        const double maxTransition = qc::base::GetAppParameterDouble("MaxTransition", -1000.0);
        std::int64_t point = nb.Next->GetEndTime() - nb.Next->GetRightMix();
        // The setting replaces the point at which the next object's right mix begins. For this
        // object at 0 and the next at 80 to 180 with right mix 30, the limit is 149; a setting of
        // 25 makes it 104. A negative value means no setting.
        if (maxTransition >= 0)
            point = nb.Next->GetStartTime() +
                    static_cast<std::int64_t>(std::clamp(maxTransition, 0.0, double(INT32_MAX)));
        limit = std::max<std::int64_t>(point - m_StartTime - 1, 1);
    }
    std::int64_t w = d;
    // The object must outlast its left mix by a frame: a mix of 20 asks for at least 21.
    if (mi > 0)
        w = std::max<std::int64_t>(w, std::int64_t(mi) + 1);
    if (limit < w && mo <= 0)
        limit += GetFreeTimeAfter(this, true);
    // The limit wins over the wish. The duration must be set before the mixes are refitted, since
    // that uses the new end time.
    SetDuration(ClampFrame(std::min(limit, w)), stretchKeys, false, true);

    // The overlaps are the mixes; a side that overlaps nothing keeps its own transition.
    RefitMixesToSpan(this, nb.Previous, nb.Next, m_StartTime, GetEndTime());
}

void CBaseObject::ApplyDurationToSelection(const std::vector<CBaseObject*>& selection,
                                           std::vector<CBaseObject*>* done, int* duration) {
    // Objects already in done are skipped, so one reached through an earlier object's chain is not
    // changed twice.
    for (CBaseObject* o : selection)
        if (o && o->HasMix() && !Contains(done, o))
            ChangeDurationInMixChain(o->GetContainer(), done, duration, o);
    // The caller gets back the duration this object really has, which may differ from the one
    // asked for.
    if (Contains(done, this))
        *duration = m_Duration;
}

void CBaseObject::ApplyStartToSelection(const std::vector<CBaseObject*>& selection,
                                        std::vector<CBaseObject*>* done, int* start) {
    const std::int64_t asked = std::int64_t(*start) - m_StartTime;
    // This object moves first, and the shift it achieved is what the others are asked for: if 50
    // was wanted and 30 fitted, they move by 30 at most.
    const std::int64_t got = ShiftInsideMixes(this, asked);
    if (done)
        done->push_back(this);
    for (CBaseObject* o : selection)
        if (o && o != this && o->HasMix() && !Contains(done, o)) {
            ShiftInsideMixes(o, got);
            if (done)
                done->push_back(o);
        }
    if (got != asked)
        *start = m_StartTime;
}

void CBaseObject::PlaceOnLayer(PlaceOnLayerResult* result, const CBaseObject* reference,
                               bool useDuration, bool relativeToReference) {
    *result = {};
    const std::int64_t dur =
        relativeToReference && reference ? reference->GetDuration() : GetDuration();
    const std::int64_t p = GetParentDuration();
    std::int64_t a = 0, b = dur;
    // Without useDuration the object is put at the parent's end: length 50 in a parent of 300
    // gives 250 to 300. One longer than its parent starts at 0.
    if (!useDuration && p - dur >= 0) {
        a = p - dur;
        b = p;
    }
    if (LayerRef layer = GetLayerObject())
        if (CLayersCollection* owner = GetOwnerList())
            if (auto occupant = owner->FindOverlappingObjectOnLayer(layer.Get(), this, a, b)) {
                // The place is taken, so the object stays unchanged and the caller learns what is
                // in the way.
                result->Found = true;
                result->Occupant = std::move(occupant);
                return;
            }
    SetStartAndDuration(ClampFrame(a), ClampFrame(b - a), true);
    if (IEditorFrame* frame = GetEditorFrame())
        frame->RefreshTrackBlock(this);
}

std::pair<std::int64_t, std::int64_t> CBaseObject::GetGlobalTimeSpan() const {
    if (!m_ParentObject)
        return {m_StartTime, GetEndTime()};
    // Starts add up through the parents, and the end is cut at the parent's. In a parent at 100 to
    // 200, a child with start 50 and duration 80 ends at 200 and not at 230.
    const auto [ps, pe] = m_ParentObject->GetGlobalTimeSpan();
    const std::int64_t start = ps + m_StartTime;
    return {start, std::min(pe, start + m_Duration)};
}

// ---- media facts -------------------------------------------------------------------------------

namespace {
// Null gives false, so the functions below accept it: the getters return 0 and the setter does
// nothing, as for objects of other kinds.
bool HasMediaFacts(const CBaseObject* o) {
    return o && (o->HasKindFlag(kObjVideo) || o->IsClassId(kClassAudio) ||
                 o->HasKindFlag(kObjAudioVisualisation));
}
} // namespace

double GetObjectSourceDuration(const CBaseObject* object, bool lessDeleteZones) {
    return HasMediaFacts(object) ? object->GetSourceDurationMs(lessDeleteZones) : 0.0;
}

int CBaseObject::GetCutOffsets(const CBaseObject* object) {
    return HasMediaFacts(object) ? object->GetOwnCutOffsets().first : 0;
}

int CBaseObject::GetCutROffsets(const CBaseObject* object) {
    return HasMediaFacts(object) ? object->GetOwnCutOffsets().second : 0;
}

void CBaseObject::SetCutOffsets(CBaseObject* object, int start, int end) {
    if (HasMediaFacts(object))
        object->SetOwnCutOffsets(start, end);
}
