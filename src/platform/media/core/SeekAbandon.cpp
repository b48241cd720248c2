#include "platform/media/core/SeekAbandon.h"

#include <mutex>
#include <unordered_map>

namespace media {

namespace {

std::mutex& GroupsLock() {
    static std::mutex lock;
    return lock;
}

// One entry per group ever abandoned (a few scenes in a session).
std::unordered_map<std::uint64_t, std::uint64_t>& Groups() {
    static std::unordered_map<std::uint64_t, std::uint64_t> groups;
    return groups;
}

} // namespace

std::uint64_t SeekGroupGeneration(std::uint64_t group) {
    if (!group)
        return 0;
    std::lock_guard l(GroupsLock());
    const auto it = Groups().find(group);
    return it == Groups().end() ? 0 : it->second;
}

void AbandonGroupSeeks(std::uint64_t group) {
    if (!group)
        return;
    std::lock_guard l(GroupsLock());
    ++Groups()[group];
}

} // namespace media
