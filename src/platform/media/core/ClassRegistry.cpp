/*
 * Maps class ids to factories behind one mutex and remembers removed ids in a separate set. A
 * lookup tries the registered factories, then the removed set, and last the built-in list, which
 * is an atomic pointer read outside the lock. CreateClass runs its own copy of the factory once
 * the lock is released, so a factory may itself register or create classes without deadlock.
 */
#include "platform/media/core/ClassRegistry.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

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

// Classes removed by a null factory, built-in ones included.
std::set<CLSID>& Removed() {
    static std::set<CLSID> r;
    return r;
}
} // namespace

void RegisterClass(const CLSID& clsid, ClassFactory factory) {
    std::lock_guard l(Lock());
    if (factory) {
        Classes()[clsid] = std::move(factory);
        // Lifts an earlier removal, keeping an id out of both containers at once.
        Removed().erase(clsid);
    } else {
        Classes().erase(clsid);
        Removed().insert(clsid);
    }
}

static std::atomic<BuiltInClasses>& BuiltIns() {
    static std::atomic<BuiltInClasses> list{nullptr};
    return list;
}

ClassFactory FindClass(const CLSID& clsid) {
    {
        std::lock_guard l(Lock());
        auto it = Classes().find(clsid);
        if (it != Classes().end())
            return it->second;
        if (Removed().count(clsid))
            return ClassFactory();
    }
    BuiltInClasses list = BuiltIns().load();
    BuiltInMaker make = list ? list(clsid) : nullptr;
    return make ? ClassFactory(make) : ClassFactory();
}

void SetBuiltInClasses(BuiltInClasses list) {
    BuiltIns().store(list);
}

Result CreateClass(const CLSID& clsid, Ref<Object>& object) {
    object.Reset();
    ClassFactory f = FindClass(clsid);
    if (!f)
        return REGDB_E_CLASSNOTREG;
    object = f();
    return object ? S_OK : E_OUTOFMEMORY;
}

} // namespace media
