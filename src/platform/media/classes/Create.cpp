/*
 * Ties class ids to the functions that make the layer's own objects. FindBuiltIn searches a fixed
 * table for the maker of an id, and the class registry is given that search function, once as the
 * program starts and again on each call of create. create makes nothing itself but passes the id
 * on to the registry, so a class registered or removed there overrides the table.
 */
#include "platform/media/classes/Create.h"

#include "platform/media/analysis/FaceLandmarker.h"
#include "platform/media/analysis/FrameInterpolator.h"
#include "platform/media/analysis/ObjectTracker.h"
#include "platform/media/analysis/SegmentationModel.h"
#include "platform/media/analysis/StyleTransfer.h"
#include "platform/media/animation/AnimationSource.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/processors/ColouringProcessors.h"
#include "platform/media/processors/ProcessorBase.h"
#include "platform/media/profiles/ProfileConfig.h"
#include "platform/media/profiles/ProfileSystem.h"
#include "platform/media/reader/Reader.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/media/writer/JobList.h"
#include "platform/media/writer/MediaFileRoles.h"

namespace media {

namespace {

// The encoders' own audio formats: their codec at 44100 Hz stereo, 128 kbps.
Ref<Object> EncoderAudioFormat(std::int32_t codecId, std::int32_t kind) {
    AudioFormatInfo info;
    info.codecId = codecId;
    info.sampleRate = 44100;
    info.channels = 2;
    // The mask must describe as many channels as the line above, so change both together.
    info.channelMask = DefaultChannelMask(2);
    info.bitrate = 128000;
    return CreateAudioFormat(info, kind);
}

// One row of the table. The maker is a bare function pointer, so a lambda in a row can capture
// nothing; what it needs is fixed in the row, as the encoder formats' codec ids are.
struct BuiltIn {
    CLSID clsid;
    Ref<Object> (*make)();
};

// A function name fits a row only when it takes nothing and returns Ref<Object>; the lambdas
// supply arguments or convert the handle. In rows such as the one with CreatePropertyBag().Get()
// the temporary handle keeps the object alive until the returned one holds it. A new class needs a
// row here for FindBuiltIn to know its id.
const BuiltIn kBuiltIns[] = {
    {CLSID_PropertyDocument, [] { return Ref<Object>(CreatePropertyBag().Get()); }},
    {CLSID_VideoFormat, [] { return CreateVideoFormat(); }},
    {CLSID_VolumeProcessor, CreateVolumeProcessor},
    {CLSID_SilenceProcessor, CreateSilenceProcessor},
    {CLSID_InvertProcessor, CreateInvertProcessor},
    {CLSID_RemapProcessor, CreateRemapProcessor},
    {CLSID_ReverseProcessor, CreateReverseProcessor},
    {CLSID_TimePitchProcessor, CreateTimePitchProcessor},
    {CLSID_ModulationProcessor, CreateModulationProcessor},
    {CLSID_DelayPhaserProcessor, CreateDelayPhaserProcessor},
    {CLSID_ReverbProcessor, CreateReverbProcessor},
    {CLSID_VibratoProcessor, CreateVibratoProcessor},
    {CLSID_EchoProcessor, CreateEchoProcessor},
    {CLSID_EqualizerProcessor, CreateEqualizerProcessor},
    {CLSID_MedianProcessor, CreateMedianProcessor},
    {CLSID_FilterProcessor, CreateFilterProcessor},
    {CLSID_WahWahProcessor, CreateWahWahProcessor},
    {CLSID_AudioFormat, [] { return CreateAudioFormat(); }},
    {CLSID_Mp3EncoderFormat, [] { return EncoderAudioFormat(0x15001, kAudioFormatMp3Encoder); }},
    {CLSID_AacEncoderFormat, [] { return EncoderAudioFormat(0x15002, kAudioFormatAacEncoder); }},
    {CLSID_ProfileSystem, CreateProfileSystem},
    {CLSID_ProfileConfig, CreateProfileConfig},
    {CLSID_VideoFrame, [] { return Ref<Object>(CreateVideoFrame().Get()); }},
    {CLSID_AudioSample, [] { return Ref<Object>(CreateAudioSample().Get()); }},
    {CLSID_RangeList, [] { return Ref<Object>(CreateRangeList().Get()); }},
    {CLSID_MediaFile, [] { return CreateMediaFileRoles(); }},
    {CLSID_FrameConverter, [] { return CreateFrameConverter(); }},
    {CLSID_Sequence, [] { return CreateSequence(); }},
    {CLSID_SilenceSource, [] { return CreateSilenceSource(); }},
    {CLSID_AnimationSource, [] { return CreateAnimationSource(); }},
    {CLSID_JobList, [] { return CreateJobList(); }},
    {CLSID_AsyncWriter, [] { return CreateAsyncWriter(); }},
    {CLSID_FrameInterpolator, [] { return CreateFrameInterpolator(); }},
    {CLSID_SegmentationModel, [] { return CreateSegmentationModel(); }},
    {CLSID_StyleTransfer, [] { return CreateStyleTransfer(); }},
    {CLSID_FaceLandmarker, [] { return CreateFaceLandmarker(); }},
    {CLSID_ObjectTracker, [] { return CreateObjectTracker(); }},
    {CLSID_Player, [] { return CreatePlayer(); }},
    {CLSID_AudioOutputDevices, [] { return CreateAudioOutputDevices(); }},
    {CLSID_Capture, [] { return CreateCapture(); }},
};

// The scan stops at the first match, so of two rows with the same id the later would never be
// used.
BuiltInMaker FindBuiltIn(const CLSID& clsid) {
    for (const auto& b : kBuiltIns)
        if (b.clsid == clsid)
            return b.make;
    // Null tells the registry that the table does not know the id.
    return nullptr;
}

// Linking this file makes the built-in classes reachable through the class registry.
[[maybe_unused]] const bool kListed = (SetBuiltInClasses(&FindBuiltIn), true);

} // namespace

Result create(const CLSID& clsid, Ref<Object>& object) {
    // Set again on each call, so that the table is in place even when create runs during the
    // start-up of another file, before kListed here is initialised.
    SetBuiltInClasses(&FindBuiltIn);
    return CreateClass(clsid, object);
}

} // namespace media
