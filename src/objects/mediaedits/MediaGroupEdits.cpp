/*
 * Carries a media property change from one object to its edit group, and hands named values and
 * release requests to the media files behind a descriptor. Walks over the group share
 * ForEachInGroup and named values pass through Push, so their null checks and order of steps sit
 * in one place. Plain arithmetic turns source times, speeds and display aspects into frame counts
 * and sizes; SetSpeedChangedDuration and RetimeFromSource write such counts to an object. No state
 * is kept here between calls.
 */
#include "objects/mediaedits/MediaGroupEdits.h"

#include <limits>

#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectGrid.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"

namespace qc::objects {

namespace {

// Release request of a pushed integer: all streams, flags 1.
constexpr std::int32_t kAllStreams = -2;
constexpr std::uint32_t kPushRelease = 1;
constexpr std::uint32_t kGroupRelease = 0x10001;

// The object comes first, then the group in its own order. Null members are passed over, and so is
// the object itself if the group lists it, so that fn does not run on it a second time.
template <class Fn> void ForEachInGroup(CBaseObject* object, const Fn& fn) {
    if (!object)
        return;
    fn(*object);
    for (CBaseObject* member : object->GetEditGroup())
        if (member && member != object)
            fn(*member);
}

// A media file, or the joined stream as the destination side: both take named values and
// release requests.
template <class Side> void Push(Side* file, const char* key, const media::Value& value) {
    if (!file)
        return;
    // The value goes in before the release request, so it is already set when that request
    // arrives. Values that are neither Int32 nor Object are stored without a request.
    file->PutProperty(key, value);
    if (value.Type() == media::ValueType::Int32 || value.Type() == media::ValueType::Object)
        file->ReleaseResources(kAllStreams, kPushRelease);
}

} // namespace

void CollectObjectAndEditGroup(CBaseObject* object, std::vector<CBaseObject*>& list) {
    ForEachInGroup(object, [&](CBaseObject& o) { list.push_back(&o); });
}

void RefreshGroupWaveforms(CBaseObject* object) {
    ForEachInGroup(object, [](CBaseObject& o) { o.RefreshWaveform(); });
}

void InvalidateGroupWaveforms(CBaseObject* object) {
    ForEachInGroup(object, [](CBaseObject& o) { o.InvalidateWaveforms(0); });
}

bool IsDescriptorOpen(const CFileDesc* descriptor) {
    return descriptor && descriptor->m_bOpened != 0;
}

media::Ref<media::IMediaSource> GetDestinationMediaFile(CFileDesc* descriptor) {
    if (!descriptor || !descriptor->m_pDstFileDesc)
        return {};
    return media::Ref<media::IMediaSource>(descriptor->m_pDstFileDesc->GetJoinerSource());
}

void PushMediaFileProperty(CFileDesc* descriptor, const char* key, const media::Value& value,
                           bool bothSides) {
    if (!IsDescriptorOpen(descriptor) || !key)
        return;
    Push(descriptor->GetSourceMediaFile().Get(), key, value);
    if (bothSides)
        Push(GetDestinationMediaFile(descriptor).Get(), key, value);
}

void SetMediaFilesObjectProperty(CFileDesc* descriptor, const char* key, media::Object* object) {
    // Only null is checked here, not the opened flag, so unlike PushMediaFileProperty this also
    // reaches a descriptor that is not open.
    if (!descriptor || !key)
        return;
    const media::Value value{media::Ref<media::Object>(object)};
    Push(descriptor->GetSourceMediaFile().Get(), key, value);
    Push(GetDestinationMediaFile(descriptor).Get(), key, value);
}

void SendGroupReleaseRequest(CFileDesc* descriptor) {
    if (!descriptor)
        return;
    if (descriptor->m_pDstFileDesc)
        if (media::IMediaSource* joined = descriptor->m_pDstFileDesc->GetJoinerSource())
            joined->ReleaseResources(kAllStreams, kGroupRelease);
    descriptor->SendReleaseRequest(kAllStreams, kGroupRelease);
}

void SetDecoderSettingInt(media::IPropertyBag* settings, const char* key, std::int32_t value) {
    if (settings && key)
        settings->PutInt(key, 0, value);
}

void SetDecoderSettingDouble(media::IPropertyBag* settings, const char* key, double value) {
    if (settings && key)
        settings->PutDouble(key, 0, value);
}

void SetDecoderSettingBool(media::IPropertyBag* settings, const char* key, bool value) {
    if (settings && key)
        settings->PutBool(key, 0, value);
}

SIZE CalcReaspectedSize(SIZE size, SIZE aspect) {
    if (aspect.cx == 0 || aspect.cy == 0 || (aspect.cx == size.cx && aspect.cy == size.cy))
        return size;
    const double x = double(size.cy) * double(aspect.cx) / double(aspect.cy);
    // Half the 32-bit maximum leaves room for the rounding below, so the width fits LONG.
    if (!std::isfinite(x) || std::fabs(x) > double(std::numeric_limits<std::int32_t>::max() / 2))
        return size;
    // Clearing the lowest bit gives the even number at or below x, and the rounded half of the
    // remainder adds 0 or 2. For a height of 480 and 16:9, x is 853.33, e is 852, lround(0.67) is
    // 1 and the width becomes 854.
    const auto e = std::int64_t(x + 1e-10) & ~std::int64_t(1);
    const std::int64_t width = e + 2 * std::lround((x - double(e)) * 0.5);
    return SIZE{LONG(width), size.cy};
}

const TVideoStreamInfo* GetCurrentVideoStreamInfo(const CFileDesc* descriptor) {
    if (!descriptor)
        return nullptr;
    const std::int32_t index = descriptor->m_nCurrentVideoStream;
    const auto& streams = descriptor->m_MediaInfo.VideoStreams;
    if (index < 0 || std::size_t(index) >= streams.size())
        return nullptr;
    return &streams[std::size_t(index)];
}

int FramesOfSourceTime(double milliseconds, double speed, double frameRate) {
    // Written as negations so that NaN is rejected along with zero and negative numbers.
    if (!(milliseconds > 0) || !(speed > 0) || !(frameRate > 0))
        return 0;
    // 1000 ms at speed 2 and 25 fps give 12500 thousandths, which is 12 whole frames and a
    // remainder, so 13. Dropping what lies below a thousandth keeps floating-point noise just
    // above a whole frame from adding another one.
    const double thousandths = milliseconds / speed * frameRate + 1e-8;
    // The limit is the largest 32-bit integer times 1000; from there on, and for an infinite
    // product, the result saturates.
    if (!std::isfinite(thousandths) || thousandths >= 2147483647000.0)
        return std::numeric_limits<std::int32_t>::max();
    const auto t = std::int64_t(thousandths);
    return int(t / 1000 + (t % 1000 != 0 ? 1 : 0));
}

int DurationAfterSpeedChange(int duration, double oldSpeed, double newSpeed) {
    if (!(oldSpeed > 0) || !(newSpeed > 0) || !std::isfinite(oldSpeed) || !std::isfinite(newSpeed))
        return duration;
    // 100 frames going from speed 1 to 1.5 give 66.67, rounded to 67. One frame going from 1 to 4
    // gives 0.25, which rounds to 0 and is raised to 1.
    const double frames = double(duration) * oldSpeed / newSpeed;
    if (!(frames < 2147483647.0))
        return std::numeric_limits<std::int32_t>::max();
    return std::max(1, int(std::lround(frames)));
}

void RefreshSceneTimeline(CBaseObject* object) {
    IEditorFrame* frame = object ? object->GetEditorFrame() : nullptr;
    if (frame && frame->HasTimelineManager())
        frame->RefreshSceneDuration();
}

bool SetSpeedChangedDuration(CBaseObject& object, int duration, std::vector<CBaseObject*>* moved) {
    // The duration and the coordinate rows are updated even without an editor; false then means
    // only that nothing was pushed along the layer.
    object.SetDurationSimple(duration, true);
    object.UpdateCoordinateItems(nullptr);
    if (!object.GetEditor())
        return false;
    CLayersCollection* list = object.GetOwnerList();
    return list && CLayersCollection::SetObjectDuration(list, &object, nullptr, moved);
}

void RetimeFromSource(CBaseObject& object, double sourceMilliseconds) {
    const IProject* project = object.GetProject();
    // Without a project the rate is 0, FramesOfSourceTime returns 0 and the object keeps its
    // duration.
    const int frames = FramesOfSourceTime(sourceMilliseconds, object.GetPlaybackSpeed(),
                                          project ? project->GetFrameRate() : 0.0);
    if (frames > 0)
        object.SetDurationKeepingMixes(frames, true);
}

double DefaultToneMappingLevel(int colorProfile, int toneMapping) {
    static constexpr double kFirst[10] = {0.0, 1.0, 0.1, 0.0, 0.2, 0.0, 0.01, 1.0, 0.0, 0.0};
    static constexpr double kSecond[10] = {0.0, 2.0, 1.5, 0.2, 0.2, 0.0, 0.1, 0.0, 0.0, 0.0};
    // Guards the index into both tables. Operator 2, for instance, gives 0.1 for profile 0 and 1.5
    // for any other profile.
    if (toneMapping < 0 || toneMapping > 9)
        return 0.0;
    return colorProfile == 0 ? kFirst[toneMapping] : kSecond[toneMapping];
}

void AddGridIdChoices(IGridItem* row,
                      std::initializer_list<std::tuple<int, const char*, int>> list) {
    if (!row)
        return;
    for (const auto& [id, english, value] : list)
        row->AddConstraint(GridCaptionText(id, english), value);
}

void ShowGridEnum(IGridItem* row, int value) {
    if (auto* list = dynamic_cast<IGridEnumItem*>(row))
        list->SetEnum(value);
}

double ObjectFrameRate(const CBaseObject& object) {
    const IProject* project = object.GetProject();
    return project ? project->GetFrameRate() : 0.0;
}

qc::TimeCodeFormat ObjectTimeCodeFormat(const CBaseObject& object) {
    const double rate = ObjectFrameRate(object);
    return qc::MakeTimeCodeFormatForRate(rate > 0 ? rate : 30.0);
}

int ObjectResourceId(const CBaseObject& object) {
    const ResourceRef resource = object.GetResource(0);
    return resource ? resource->GetObjectID() : -1;
}

} // namespace qc::objects
