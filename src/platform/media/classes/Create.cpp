#include "platform/media/classes/Create.h"

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/reader/Reader.h"

namespace media {

namespace {

struct BuiltIn {
    CLSID clsid;
    Ref<Object> (*make)();
};

const BuiltIn kBuiltIns[] = {
    {CLSID_PropertyDocument, [] { return Ref<Object>(CreatePropertyBag().Get()); }},
    {CLSID_VideoFormat, [] { return CreateVideoFormat(); }},
    {CLSID_AudioFormat, [] { return CreateAudioFormat(); }},
    {CLSID_VideoFrame, [] { return Ref<Object>(CreateVideoFrame().Get()); }},
    {CLSID_AudioSample, [] { return Ref<Object>(CreateAudioSample().Get()); }},
    {CLSID_RangeList, [] { return Ref<Object>(CreateRangeList().Get()); }},
    {CLSID_MediaFile, [] { return CreateMediaFile(); }},
    {CLSID_FrameConverter, [] { return CreateFrameConverter(); }},
};

} // namespace

Result create(const CLSID& clsid, Ref<Object>& object) {
    object.Reset();
    if (ClassFactory f = FindClass(clsid)) {
        object = f();
        return object ? S_OK : E_OUTOFMEMORY;
    }
    for (const auto& b : kBuiltIns) {
        if (b.clsid == clsid) {
            object = b.make();
            return object ? S_OK : E_OUTOFMEMORY;
        }
    }
    return REGDB_E_CLASSNOTREG;
}

} // namespace media
