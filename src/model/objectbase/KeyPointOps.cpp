/*
 * Adds, changes and removes animation keys at whole frames and keeps the parameter's changing mode
 * in step with its keys. Mode 0 is treated as constant, mode 1 as having its two ends only, and
 * mode 2 and above as having keys in between. An edit looks up the frame, changes the list,
 * adjusts the mode and then refreshes curves, grid and waveforms, with the editor page told last.
 * The same functions are also offered through a replaceable interface whose current instance is
 * held in one shared pointer.
 */
#include "model/objectbase/KeyPointOps.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/KeyEdits.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItem.h"
#include "model/params/KeyView.h"

namespace {

// Holds a borrowed pointer; whoever installs an instance must keep it alive while it can be
// reached here. The pointer is atomic, but that does not protect the instance itself.
std::atomic<IKeyPointOps*> g_ops{nullptr};

} // namespace

// Rounds a relative position to the nearest frame: 0.25 of 101 is 25.25 and gives 25. A position
// that is not finite becomes the largest number, so the searches treat it as lying after every
// frame.
long long KeyPointFrame(double position, int duration) {
    const double f = position * double(duration);
    if (!std::isfinite(f))
        return std::numeric_limits<long long>::max();
    return std::llround(f);
}

namespace {

void ShowMessage(IKeyEditorPageHooks* page, int id) {
    if (page)
        page->ShowKeyMessage(id);
    else
        GetObjectGridServices().MessageBoxId(id, 0x30); // MB_ICONWARNING, OK
}

template <class P> void CopyLastIntoFirst(P& p) {
    auto& points = p.GetPoints();
    if (points.size() < 2)
        return;
    points.front()->m_Value = points.back()->m_Value;
    points.front()->m_DragOrigin = points.back()->m_DragOrigin;
}

// The parameter becomes constant with the value of the end that stays.
void MakeConstant(CBaseParameter* parameter, bool firstRemoved) {
    // When the first key goes, the last one's value must survive, so it is moved into the first
    // key before the mode changes. With values 10 and 90, removing the first leaves a constant 90
    // and removing the last leaves 10.
    if (firstRemoved) {
        CKeyView k(parameter);
        if (auto* p = k.Long())
            CopyLastIntoFirst(*p);
        else if (auto* p = k.Double())
            CopyLastIntoFirst(*p);
        else if (auto* p = k.Color())
            CopyLastIntoFirst(*p);
        else if (auto* p = k.Bool())
            CopyLastIntoFirst(*p);
    }
    parameter->SetChangingMode(0, true);
}

} // namespace

// Has to run before the edit, so that the snapshot holds the old keys. An object outside a
// container has nowhere to record the step and gives false.
bool RecordKeyUndoStep(CBaseObject* object) {
    auto* container =
        dynamic_cast<CDiagramEntityContainer*>(object ? object->GetContainer() : nullptr);
    if (!container)
        return false;
    container->Snapshot();
    container->SetModified(1);
    return true;
}

// The curves come first, because the grid row is then refreshed with the value at the cursor. The
// time is the object's local cursor time, not the scene's.
void AfterKeysChanged(CBaseParameter* parameter, CBaseObject* object) {
    if (!parameter || !object)
        return;
    parameter->RecalcCurves();
    GridRefreshContext context;
    (void)object->GetLocalCursorTime(&context.time);
    context.duration = object->GetDuration();
    context.refresh = 1;
    parameter->RefreshItemAtTime(context);
    object->InvalidateRootWaveforms(1);
}

// Gives back the instance that was installed before, so a caller can restore it later.
IKeyPointOps* SetKeyPointOps(IKeyPointOps* ops) {
    return g_ops.exchange(ops);
}

IKeyPointOps* GetKeyPointOps() {
    return g_ops.load();
}

// Finds the first key at or after the frame, so an inexact result is also the place to insert a
// new key. With keys at 0, 0.5 and 1 over 100 frames, frame 50 gives index 1 and exact, frame 30
// gives index 1 and not exact, and frame 101 gives -1. The keys must be in order of position.
int FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter, bool* exact) {
    if (exact)
        *exact = false;
    CKeyView k(const_cast<CBaseParameter*>(parameter));
    const int n = k.Count();
    for (int i = 0; i < n; ++i) {
        const long long f = KeyPointFrame(k.Position(i), duration);
        if (f == frame) {
            if (exact)
                *exact = true;
            return i;
        }
        if (f > frame)
            return i;
    }
    return -1;
}

// The flag is only ever raised, so the caller sets it to false first and may pass it through
// several parameters to learn whether one of them needs a key. From mode 2 on it is raised even
// where a key already stands; AddKeyPointIfMissing sorts that out.
void NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter, bool* needed) {
    if (!parameter || !needed)
        return;
    const int mode = parameter->GetChangingMode();
    if (mode == 0)
        return;
    if (mode == 1) {
        CKeyView k(const_cast<CBaseParameter*>(parameter));
        const int n = k.Count();
        // In mode 1 an edit at either end can use the end key itself, so no new one is needed.
        if (n > 0 && (KeyPointFrame(k.Position(0), duration) == frame ||
                      KeyPointFrame(k.Position(n - 1), duration) == frame))
            return;
    }
    *needed = true;
}

void AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter, double value) {
    if (!parameter)
        return;
    // The mode is raised before the search, because a key between the ends belongs to mode 2 and
    // the search must see the list as the switch leaves it. This happens even when no key is
    // inserted afterwards.
    if (parameter->GetChangingMode() < 2)
        parameter->SetChangingMode(2, true);
    bool exact = false;
    const int index = FindKeyPointAtFrame(frame, duration, parameter, &exact);
    // A frame after the last key has no point to go before: nothing is inserted.
    if (exact || index < 0 || duration <= 0)
        return;
    InsertKeyWithValue(parameter, value, frame, duration, index);
    parameter->RecalcCurves();
}

// The result is not a success flag. An index of 0 or more means that a key already stands at the
// frame and was left alone; -1 covers both a finished edit and one that could not be made.
// ToggleKeyPointAtFrame relies on this to decide whether to remove.
int SetKeyValueAtFrame(int frame, int duration, CBaseParameter* parameter, CBaseObject* object,
                       IKeyEditorPageHooks* page, bool takeBoxValue, bool interactive,
                       bool updateBars) {
    if (!object || !parameter || duration <= 0)
        return -1;
    CKeyView k(parameter);
    if (!k.Valid())
        return -1;
    const int n = k.Count();
    const int mode = parameter->GetChangingMode();
    int insertAt = -1, hit = -1, newMode = -1;
    for (int i = 0; i < n; ++i) {
        const long long f = KeyPointFrame(k.Position(i), duration);
        // The first key past the frame marks the insertion place and ends the search, so a frame
        // beyond the last key finds neither a place nor a hit.
        if (f > frame) {
            insertAt = i;
            break;
        }
        if (f != frame)
            continue;
        // An end key of a constant turns it into mode 1, and an inner key hidden by modes 0 and 1
        // comes into use with mode 2. In both cases the list stays as it is and only the mode
        // changes.
        const bool end = i == 0 || i == n - 1;
        if (mode == 0 && end) {
            newMode = 1;
        } else if (mode <= 1 && !end) {
            newMode = 2;
        } else if (interactive && page) {
            page->ShowKeyMessage(kKeyAlreadySetMessage);
            return i;
        } else if (takeBoxValue) {
            hit = i;
        } else {
            return i;
        }
        break;
    }
    if (newMode < 0) {
        if (insertAt < 0 && hit < 0)
            return -1;
        // The value the parameter shows at the frame, evaluated over the object's duration.
        double value = k.ValueAtFrame(frame, object->GetDuration());
        // The undo step is recorded before the key is written. A box without a usable entry leaves
        // the value evaluated above.
        if (takeBoxValue && page) {
            RecordKeyUndoStep(object);
            if (const auto typed = page->GetPointBoxValue(parameter))
                value = *typed;
        }
        if (hit >= 0)
            k.SetStoredValue(hit, value);
        else
            SetOrInsertKey(parameter, false, insertAt, value, frame, duration);
        newMode = 2;
    }
    // Modes above 1 are kept, so adding a key to a parameter in mode 3 does not reset it to 2.
    if (mode <= 1)
        parameter->SetChangingMode(newMode, true);
    AfterKeysChanged(parameter, object);
    if (page) {
        page->SelectPointAtFrame(frame);
        page->OnKeysChanged();
        if (updateBars)
            page->RefreshCommandBars(true, true);
    }
    return -1;
}

// Gives true only when something was removed. The ends are protected: the user gets a message,
// while a call that is not interactive may remove an end of a two-key parameter, which then
// becomes constant. Index -1 stands for no key and is refused further down, in interactive use
// without a message in modes 0 and 1.
bool RemoveKeyPointAt(int index, CBaseParameter* parameter, CBaseObject* object,
                      IKeyEditorPageHooks* page, bool interactive, bool updateBars) {
    if (!object || !parameter)
        return false;
    CKeyView k(parameter);
    const int n = k.Count();
    if (!k.Valid() || index >= n || index < -1)
        return false;
    const int mode = parameter->GetChangingMode();
    const bool first = index == 0, last = index == n - 1;
    if (mode <= 1) {
        if (interactive) {
            if (index != -1)
                ShowMessage(page, kKeyEndsMessage);
            return false;
        }
        if (mode != 1 || index < 0 || !(first || last) || n < 2)
            return false;
        MakeConstant(parameter, first);
    } else {
        if (index < 0)
            return false;
        if (first || last) {
            if (interactive) {
                ShowMessage(page, kKeyEndsMessage);
                return false;
            }
            // With more than two keys the ends must stay, since the curve needs a key at both.
            // With exactly two, the remaining one becomes the constant value.
            if (n != 2)
                return false;
            MakeConstant(parameter, first);
        } else {
            if (interactive)
                RecordKeyUndoStep(object);
            // Parameters of the same value type on the object are edited together, so a key at the
            // same frame is removed from each of them too. Those without a key at exactly that
            // frame keep their lists.
            if (!parameter->GetValueTypeName().empty()) {
                // The frame is worked out and looked up with the same span, so equal positions in
                // two parameters round to the same frame.
                const int span = object->GetKeyFrameSpan();
                const long long frame = KeyPointFrame(k.Position(index), span);
                for (const auto& other : object->GetParameters()) {
                    if (other.get() == parameter || !other->HasSameValueType(parameter))
                        continue;
                    bool exact = false;
                    const int at = FindKeyPointAtFrame(int(frame), span, other.get(), &exact);
                    if (exact && at >= 0) {
                        DeleteKeyAt(other.get(), at);
                        other->RecalcCurves();
                    }
                }
            }
            // Comes after the loop, because the loop's frame was read from this key's position.
            DeleteKeyAt(parameter, index);
        }
    }
    AfterKeysChanged(parameter, object);
    if (page) {
        page->ClearPointSelection();
        page->OnKeysChanged();
        if (updateBars)
            page->RefreshCommandBars(false, true);
    }
    return true;
}

// Sets a key where there is none and removes the one that is there. On an end key it switches
// between modes 0 and 1. True after the first step means only that object and parameter were
// given, not that a key was added.
bool ToggleKeyPointAtFrame(int frame, int duration, CBaseParameter* parameter, CBaseObject* object,
                           IKeyEditorPageHooks* page) {
    // Neither interactive nor taking the box value, so an existing key is reported by index,
    // without a message and without being overwritten.
    const int at = SetKeyValueAtFrame(frame, duration, parameter, object, page, false, false, true);
    if (at < 0)
        return object && parameter;
    return RemoveKeyPointAt(at, parameter, object, page, false, true);
}

int CKeyPointOps::FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter,
                                      bool* exact) const {
    // The leading colons pick the free function; without them the method would call itself without
    // end. The other methods below do the same.
    return ::FindKeyPointAtFrame(frame, duration, parameter, exact);
}

void CKeyPointOps::NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter,
                                       bool* needed) const {
    ::NeedsKeyPointAtTime(frame, duration, parameter, needed);
}

void CKeyPointOps::AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter,
                                        double value) const {
    ::AddKeyPointIfMissing(frame, duration, parameter, value);
}

int CKeyPointOps::SetKeyValueAtFrame(int frame, int duration, CBaseParameter* parameter,
                                     CBaseObject* object, IKeyEditorPageHooks* page,
                                     bool takeBoxValue, bool interactive, bool updateBars) const {
    return ::SetKeyValueAtFrame(frame, duration, parameter, object, page, takeBoxValue, interactive,
                                updateBars);
}

bool CKeyPointOps::RemoveKeyPointAt(int index, CBaseParameter* parameter, CBaseObject* object,
                                    IKeyEditorPageHooks* page, bool interactive,
                                    bool updateBars) const {
    return ::RemoveKeyPointAt(index, parameter, object, page, interactive, updateBars);
}

// Puts the default in place only when nothing is installed, so an instance set earlier stays and
// repeated calls do no harm. The static object lives until the program ends, so the stored pointer
// does not outlast this function's work.
void InstallKeyPointOps() {
    static CKeyPointOps ops;
    IKeyPointOps* expected = nullptr;
    g_ops.compare_exchange_strong(expected, &ops);
}
