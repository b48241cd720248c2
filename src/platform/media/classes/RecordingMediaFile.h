#pragma once
// A media-file object for checks of what the program tells an open file: it opens nothing, records
// every property put into it and every release request, and reports the hardware-decoder state
// it is given through its decoder control ("UsedHWDecoderState" of the decoder parameters).

#include <string>
#include <utility>
#include <vector>

#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"

namespace media::test {

class CRecordingMediaFile final : public IMediaFile,
                                  public IDecoderControl,
                                  public ISourceProvider {
public:
    std::vector<std::pair<std::string, Value>> properties;
    std::vector<std::pair<std::int32_t, std::uint32_t>> releases;
    // The state the decoder parameters report (0 not known yet, 1 unusable, 2 in use).
    std::int32_t hardwareState = 0;
    // The event log: "put KEY" and "release STREAM,MASK" in order.
    std::vector<std::string> log;

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaFile);
        MEDIA_ANSWER(IDecoderControl);
        MEDIA_ANSWER(ISourceProvider);
        return Object::Query(iid);
    }
    // IEventSource
    Result Advise(const GUID&, IEventSink*, std::uint32_t*) override { return E_NOTIMPL; }
    Result Unadvise(std::uint32_t) override { return E_NOTIMPL; }
    Result Raise(std::int32_t, std::span<Value>, std::span<const bool>) override { return S_OK; }
    // IMediaFile (PutProperty and GetProperty serve the decoder control too)
    Result Command(std::int32_t, Object*, Ref<Object>*) override { return E_FAIL; }
    Result GetFileType(std::int32_t*) override { return E_NOTIMPL; }
    Result GetTags(Ref<Object>&) override { return E_NOTIMPL; }
    Result GetVideoStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    Result GetAudioStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    Result SelectVideoStream(std::int32_t) override { return E_NOTIMPL; }
    Result SelectAudioStream(std::int32_t) override { return E_NOTIMPL; }
    Result GetVideoDecoder(std::int32_t, std::int32_t, Ref<Object>& decoder) override {
        decoder = Ref<Object>(static_cast<IDecoderControl*>(this));
        return S_OK;
    }
    Result ReleaseResources(std::int32_t stream, std::uint32_t mask) override {
        releases.emplace_back(stream, mask);
        log.push_back("release " + std::to_string(stream) + "," + std::to_string(mask));
        return S_OK;
    }
    Result GetCapability(std::int32_t, std::int32_t, std::int16_t*) override { return E_NOTIMPL; }
    Result Seek(std::int32_t, std::int32_t, double) override { return E_NOTIMPL; }
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result GetVideoDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    Result GetAudioDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    Result GetVideoFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result GetAudioFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result PutProperty(std::string_view key, const Value& value) override {
        properties.emplace_back(std::string(key), value);
        log.push_back("put " + std::string(key));
        return S_OK;
    }
    Result GetProperty(std::string_view, Value&) override { return E_NOTIMPL; }
    Result GetDataStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    Result GetDataFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result GetDataDecoder(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result SetProfile(Object*) override { return E_NOTIMPL; }
    // ISourceProvider: the file is its own source, as the reader's is.
    Result GetSource(Ref<Object>& source) override {
        source = Ref<Object>(static_cast<IMediaFile*>(this));
        return S_OK;
    }
    // IDecoderControl
    Result Command(std::uint64_t code, std::int64_t, Ref<Object>* output) override {
        if (code != kDecoderParameters || !output)
            return E_NOTIMPL;
        Ref<IPropertyBag> bag;
        if (FAILED(create(CLSID_PropertyDocument, bag)) || !bag)
            return E_FAIL;
        bag->PutInt(media::keys::UsedHWDecoderState, 0, hardwareState);
        *output = Ref<Object>(bag.Get());
        return S_OK;
    }

    // The values put under the key, in order.
    std::vector<Value> Values(const std::string& key) const {
        std::vector<Value> out;
        for (const auto& [k, v] : properties)
            if (k == key)
                out.push_back(v);
        return out;
    }
};

} // namespace media::test
