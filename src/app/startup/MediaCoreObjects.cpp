#include "app/startup/MediaCoreObjects.h"

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/PropertyBag.h"

namespace media {
namespace {

class CIOCore : public IIOCore {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IIOCore);
        return Object::Query(iid);
    }
};

class CMediaConfiguration : public IMediaConfiguration {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaConfiguration);
        return Object::Query(iid);
    }
    Result SetDocument(IPropertyBag* document) override {
        m_document = Ref<IPropertyBag>(document);
        return S_OK;
    }

private:
    Ref<IPropertyBag> m_document;
};

} // namespace

void RegisterMediaCoreObjects() {
    RegisterClass(CLSID_IOCore, [] { return Ref<Object>(MakeRef<CIOCore>()); });
    RegisterClass(CLSID_MediaConfiguration,
                  [] { return Ref<Object>(MakeRef<CMediaConfiguration>()); });
}

} // namespace media
