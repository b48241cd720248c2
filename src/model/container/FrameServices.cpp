// The container's services to frame preparation: the scene background, the per-object stage
// flags, the time step of every object, the compositing test, releasing unneeded sources and the
// waits for objects that other threads prepare.

#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "platform/win/Log.h"

namespace {

constexpr int kClassImage = 31;
// The limit counts slices spent waiting: AwaitFlag does not add time spent on other frame work, so
// the 10 seconds can last longer by the clock.
constexpr int kWaitSlices = 500; // 20 ms each: 10 seconds

// Indexes into the flags of GetBusyFlags(). Setting a flag means the stage is done, and the waits
// below end on it.
enum Busy : int { kPrepared = 0, kFirstDone = 1, kSecondClaimed = 2 };

} // namespace

// Without a frame host or scene settings the background stays black at level 100, that is, opaque.
void CObjectsContainer::FillSceneBackground(CBufferedImage* image, const RECT* rect,
                                            bool showTransparency, bool pixelsCovered) {
    if (!image)
        return;
    std::uint32_t colour = 0;
    int level = 100;
    if (const auto settings = m_pFrameHost ? m_pFrameHost->GetSceneBackground() : std::nullopt) {
        colour = settings->UseParentColor ? settings->ProjectColor : settings->SceneColor;
        level = settings->UseParentColor ? settings->ProjectLevel : settings->SceneLevel;
    }
    // Integer division rounds down, so level 50 gives 127 and only 100 or more reaches 255. The
    // clamp keeps levels outside 0 to 100 from spilling into the colour bits.
    const std::uint32_t alpha = std::uint32_t(std::clamp(level * 255 / 100, 0, 255));
    // Settings colours keep red in the low byte while the pixel has it in bits 16 to 23, so red
    // and blue change places: 0x112233 at level 100 becomes 0xFF332211.
    const std::uint32_t pixel =
        (alpha << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    const qc::pixel::StripeOptions* options = qc::objectbase::ObjectStripeOptions();
    // The mark must equal what the drawing branches below would leave: true for the checkerboard
    // or a full alpha, false for a translucent fill.
    if (pixelsCovered) {
        image->SetOpaque(alpha == 255 || showTransparency);
        return;
    }
    if (showTransparency && alpha < 255) {
        if (rect)
            image->DrawCheckerboard(rect->left, rect->top, rect->right - rect->left,
                                    rect->bottom - rect->top, pixel, options);
        else
            image->DrawCheckerboardWholeWithOptions(pixel, options);
        image->SetOpaque(true);
        return;
    }
    if (rect)
        image->FillRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                        pixel, options);
    else
        image->FillWithOptions(pixel, options);
    image->SetOpaque(alpha == 255);
}

// A null list means the whole flat list, while an empty list changes nothing. No event is
// signalled here, so a thread already waiting on a flag notices the change when its current slice
// ends.
void CObjectsContainer::SetPreparationFlags(const std::vector<CBaseObject*>* list, bool value) {
    const auto set = [value](CBaseObject* o) {
        for (auto& flag : o->GetBusyFlags())
            flag.exchange(value);
    };
    if (list) {
        std::for_each(list->begin(), list->end(), set);
        return;
    }
    for (CDiagramEntity* e : m_Entities)
        set(static_cast<CBaseObject*>(e));
}

// Visibility is stepped on the top-level objects only, whereas the redraw state is updated for
// every entity of the flat list, nested ones included.
void CObjectsContainer::UpdateTimeStates() {
    for (CBaseObject* o : m_Layers.GetObjects())
        o->StepVisibility(true);
    for (CDiagramEntity* e : m_Entities)
        static_cast<CBaseObject*>(e)->UpdateRedrawState(m_nCurrentTime);
}

// Without recursive the list argument is ignored and the draw list of the current frame is tested,
// so that list must be built first. With recursive a null list starts at the top-level objects.
bool CObjectsContainer::NeedsCompositing(const std::vector<CBaseObject*>* list, bool recursive) {
    if (!recursive)
        return std::any_of(m_DrawList.begin(), m_DrawList.end(),
                           [](CBaseObject* o) { return GetDrawBlendingSettings(o).Mode != 100; });
    for (CBaseObject* o : list ? *list : m_Layers.GetObjects()) {
        if (!o->IsVisible())
            continue;
        // For such a sprite the children alone decide, and its own blending mode is not looked at.
        if (o->IsClassId(kClassSprite) && o->GetSpriteDrawSwitches().first) {
            if (NeedsCompositing(&o->GetChildren().GetObjects(), true))
                return true;
            continue;
        }
        if (GetDrawBlendingSettings(o).Mode != 100)
            return true;
    }
    return false;
}

// Sources are compared by reader key, so a candidate that shares its reader with a kept object
// keeps its memory. If A is a candidate and B is kept, both on one reader, A is left alone.
void CObjectsContainer::ReleaseUnneededSources(const std::vector<CBaseObject*>& kept,
                                               const std::vector<CBaseObject*>& candidates) {
    for (CBaseObject* o : candidates) {
        const void* reader = o->GetSourceReaderKey();
        if (!reader)
            continue;
        const bool shared = std::any_of(kept.begin(), kept.end(), [reader](CBaseObject* k) {
            return k->GetSourceReaderKey() == reader;
        });
        if (!shared)
            o->ReleaseSourceMemory(false);
    }
}

// The flag alone decides when the wait ends; the event only shortens a slice. A signal taken by
// another waiter therefore costs at most one slice, not a hang.
bool CObjectsContainer::AwaitFlag(std::atomic<bool>& flag, qc::CAutoResetEvent& event,
                                  CBaseObject* waitingIn, std::size_t* position, bool help,
                                  bool bounded, const CBaseObject* awaited) {
    int slices = 0;
    while (!flag.load()) {
        // After a finished piece of work the flag is read again at once, without waiting and
        // without counting a slice.
        if (help && HelpOnce(waitingIn, position))
            continue;
        if (slices < kWaitSlices) {
            m_pWaitClock->Wait(event, 20);
            // Equality is reached once, so the warning is logged once per wait. The second read of
            // the flag avoids reporting an object that became ready during the last slice.
            if (++slices == kWaitSlices && !flag.load()) {
                QC_LOG_WARNING("%s not prepared after 10 s", awaited->GetTypeAndName().c_str());
                if (bounded)
                    return false;
            }
            continue;
        }
        m_pWaitClock->Wait(event, 10);
    }
    return true;
}

// Children are awaited one after another, and only those with the low visibility bit set. All the
// waits share the local position, so HelpOnce can carry its place in the work list from one child
// to the next.
void CObjectsContainer::WaitForChildren(CBaseObject* object, std::size_t position) {
    for (CBaseObject* child : object->GetChildren().GetObjects())
        if (child->GetVisibilityState() & 1)
            AwaitFlag(child->GetBusyFlags()[kPrepared], child->GetPreparationEvents()[2], object,
                      &position, true, false, child);
}

// Returns without waiting when there is nothing to wait for: no source id, a source that is not
// found, or one the object rejects. The identity test keeps an object from waiting for itself.
void CObjectsContainer::WaitForLinkedObject(CBaseObject* object, std::size_t position) {
    if (!object->IsClassId(kClassDuplicate) || object->GetSourceObjectId() == -1)
        return;
    CBaseObject* source = FindObjectByID(object->GetSourceObjectId());
    if (!source || source == object || !object->CanBeDuplicateSource(source))
        return;
    // A source that is an effect is ready when its parent is prepared, any other when its first
    // stage is done.
    CBaseObject* awaited = source;
    // Flag and event must change together. The kinds of wait use separate events (0 and 1 here, 2
    // for children, 3 in WaitForObject) because an auto-reset event lets one waiter through per
    // signal.
    int flag = kFirstDone, event = 0;
    if (source->HasKindFlag(kObjEffect) && source->GetParentObject()) {
        awaited = source->GetParentObject();
        flag = kPrepared;
        event = 1;
    }
    AwaitFlag(awaited->GetBusyFlags()[flag], awaited->GetPreparationEvents()[event], object,
              &position, true, false, awaited);
}

// This wait takes no share of the frame's work, hence the null position, and it is the bounded
// one: callers must handle false, after which the object may still be in preparation.
bool CObjectsContainer::WaitForObject(CBaseObject* object) {
    return AwaitFlag(object->GetBusyFlags()[kPrepared], object->GetPreparationEvents()[3], nullptr,
                     nullptr, false, true, object);
}
