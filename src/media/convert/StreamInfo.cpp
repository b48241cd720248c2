/*
 * Looks up stream formats in a property bag; the video and audio getters share one entry lookup
 * and differ only in list name and queried interface.
 */
#include "media/convert/StreamInfo.h"

#include "platform/media/core/MediaKeys.h"

namespace qc {
namespace {

media::Ref<media::Object> EntryFormat(media::IPropertyBag* bag, const char* list,
                                      std::int32_t index, std::int32_t flag) {
    if (!bag)
        return {};
    media::Ref<media::IPropertyBag> entry;
    // Both the result and the pointer are tested because entry is dereferenced next.
    if (FAILED(bag->GetChild(list, index, 1, entry)) || !entry)
        return {};
    (void)flag; // the document keeps no element flags on reading
    media::Value v;
    // A failed read gives the same null as a missing entry, so callers cannot tell them apart.
    if (FAILED(entry->Get(media::keys::AVFormat, 0, v)))
        return {};
    return v.AsObject();
}

} // namespace

std::int32_t GetVideoStreamCount(media::IPropertyBag* bag) {
    return bag ? bag->GetCount(kVideoStreamInfo) : 0;
}

std::int32_t GetAudioStreamCount(media::IPropertyBag* bag) {
    return bag ? bag->GetCount(kAudioStreamInfo) : 0;
}

media::Ref<media::IVideoFormat> GetVideoStreamFormat(media::IPropertyBag* bag, std::int32_t index,
                                                     std::int32_t flag) {
    // The query turns an audio format, or the empty reference of a failed lookup, into null.
    return media::Query<media::IVideoFormat>(EntryFormat(bag, kVideoStreamInfo, index, flag));
}

media::Ref<media::IAudioFormat> GetAudioStreamFormat(media::IPropertyBag* bag, std::int32_t index,
                                                     std::int32_t flag) {
    return media::Query<media::IAudioFormat>(EntryFormat(bag, kAudioStreamInfo, index, flag));
}

} // namespace qc
