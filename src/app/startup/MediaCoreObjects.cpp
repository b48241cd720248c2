/*
 * Registers a factory for the IO core's class id; the object answers IIOCore itself and leaves
 * other interfaces to Object.
 */
#include "app/startup/MediaCoreObjects.h"

#include "platform/media/core/ClassRegistry.h"

namespace media {
namespace {

class CIOCore : public IIOCore {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IIOCore);
        return Object::Query(iid);
    }
};

} // namespace

void RegisterMediaCoreObjects() {
    RegisterClass(CLSID_IOCore, [] { return Ref<Object>(MakeRef<CIOCore>()); });
}

} // namespace media
