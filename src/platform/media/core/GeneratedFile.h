#pragma once
// What the media files that make their pictures or sound themselves (the filler and silence
// source, the animation source) share: they raise no events, have no tags, data streams or
// decoder objects, can always seek, keep named values as given and take no commands.

#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"

namespace media {

class CGeneratedFile : public IMediaFile, public IMediaSource {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaFile);
        MEDIA_ANSWER(IMediaSource);
        return Object::Query(iid);
    }

    // ---- Events: none are raised ----
    Result Advise(const GUID&, IEventSink* sink, std::uint32_t* cookie) override {
        return sink && cookie ? E_NOTIMPL : E_POINTER;
    }
    Result Unadvise(std::uint32_t) override { return E_INVALIDARG; }
    Result Raise(std::int32_t, std::span<Value>, std::span<const bool>) override { return S_OK; }

    // ---- What a generated file has none of ----
    Result GetTags(Ref<Object>& tags) override {
        tags = Ref<Object>(CreatePropertyBag().Get());
        return S_OK;
    }
    Result GetDataStreamCount(std::int32_t* count) override { return SetOut(count, 0); }
    Result GetVideoDecoder(std::int32_t, std::int32_t, Ref<Object>& decoder) override {
        decoder.Reset();
        return E_NOTIMPL;
    }
    Result GetDataFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        return E_INVALIDARG;
    }
    Result GetDataDecoder(std::int32_t, Ref<Object>& decoder) override {
        decoder.Reset();
        return E_INVALIDARG;
    }
    Result GetCapability(std::int32_t, std::int32_t capability, std::int16_t* flag) override {
        return SetOut(flag, capability == kCapabilitySeek ? -1 : 0,
                      capability == kCapabilitySeek ? S_OK : E_INVALIDARG);
    }

    // ---- Named values and commands ----
    Result PutProperty(std::string_view key, const Value& value) override {
        return m_props.Put(key, value);
    }
    Result GetProperty(std::string_view key, Value& value) override {
        return m_props.Get(key, value);
    }
    Result Execute(std::int32_t, Object*, Ref<Object>* output) override {
        if (output)
            output->Reset();
        return E_NOTIMPL;
    }

protected:
    // The format of generated pictures: the given size and layout, uncompressed; E_FAIL when the
    // file has no picture.
    static Result RawVideoFormat(bool present, VideoFormatInfo info, Ref<Object>& format) {
        format.Reset();
        if (!present)
            return E_FAIL;
        info.codecName = "rawvideo";
        format = CreateVideoFormat(info);
        return S_OK;
    }

private:
    NamedValues m_props;
};

} // namespace media
