#include "platform/media/core/ClassRegistry.h"

#include <map>
#include <mutex>

namespace media {

namespace {
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::map<CLSID, ClassFactory>& Classes() {
    static std::map<CLSID, ClassFactory> c;
    return c;
}
} // namespace

void RegisterClass(const CLSID& clsid, ClassFactory factory) {
    std::lock_guard l(Lock());
    if (factory)
        Classes()[clsid] = std::move(factory);
    else
        Classes().erase(clsid);
}

ClassFactory FindClass(const CLSID& clsid) {
    std::lock_guard l(Lock());
    auto it = Classes().find(clsid);
    return it == Classes().end() ? ClassFactory() : it->second;
}

} // namespace media
