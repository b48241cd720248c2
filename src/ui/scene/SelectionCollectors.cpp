/*
 * Implements the class predicates and the non-template collectors on two helpers, Blocks and
 * Canvas, which each return a fresh list. The collectors append to the caller's vector without
 * clearing it and return its whole size, so entries held before the call are counted too.
 */
#include "ui/scene/SelectionCollectors.h"

namespace qc::ui {

namespace {
constexpr int kClassAudio = 32;
constexpr int kClassVideo = 33;
constexpr std::uint64_t kKindAudioFlags = 8192 | 0x40000;

// CBaseObject* converts implicitly to the element type, so one body fills object and entity
// vectors.
template <class Vec> void AppendEntities(Vec& out, const std::vector<CBaseObject*>& objects) {
    for (CBaseObject* o : objects)
        out.push_back(o);
}
} // namespace

bool IsMediaObject(const CBaseObject* object) {
    if (!object)
        return false;
    // One of the two flag bits is enough: the tests count an object with only 0x40000 as media.
    return object->IsClassId(kClassVideo) || object->IsClassId(kClassAudio) ||
           object->HasKindFlag(kKindAudioFlags);
}

bool IsClassIdEither(const CBaseObject* object, int a, int b) {
    return object && (object->IsClassId(a) || object->IsClassId(b));
}

std::int64_t GetAbsoluteTime(const CBaseObject* object, std::int64_t frame) {
    return object ? frame + object->GetAbsoluteStartTime() : frame;
}

std::vector<CBaseObject*> SelectionCollectors::Blocks() const {
    std::vector<CBaseObject*> blocks;
    if (m_Timeline)
        m_Timeline->GetSelectedBlockObjects(blocks);
    // Null entries are removed here, so the collectors need no null check for the timeline's part.
    std::erase(blocks, nullptr);
    return blocks;
}

std::vector<CBaseObject*> SelectionCollectors::Canvas(bool flag, bool topLevel) const {
    std::vector<CBaseObject*> selected;
    // Without a completion callback start-up counts as done. The callback is asked again on each
    // call, so the canvas part appears as soon as it returns true.
    if (m_Canvas && (!m_Complete || m_Complete()))
        m_Canvas->CollectSelected(selected, flag, topLevel);
    return selected;
}

int SelectionCollectors::GetSelectedBlockObjectsVector(std::vector<CBaseObject*>& out) const {
    AppendEntities(out, Blocks());
    return int(out.size());
}

int SelectionCollectors::GetSelectedBlockEntitiesVector(std::vector<CDiagramEntity*>& out) const {
    AppendEntities(out, Blocks());
    return int(out.size());
}

// Combine removes repeats from the whole of out, including those the caller had left in it.
int SelectionCollectors::CollectSelectedObjects(std::vector<CBaseObject*>& out, bool flag) const {
    return Combine(out, flag, false);
}
int SelectionCollectors::CollectSelectedEntities(std::vector<CDiagramEntity*>& out,
                                                 bool flag) const {
    return Combine(out, flag, false);
}
int SelectionCollectors::CollectSelectedObjectsTop(std::vector<CBaseObject*>& out,
                                                   bool flag) const {
    return Combine(out, flag, true);
}
int SelectionCollectors::CollectSelectedEntitiesTop(std::vector<CDiagramEntity*>& out,
                                                    bool flag) const {
    return Combine(out, flag, true);
}

} // namespace qc::ui
