/*
 * Ties a video clip on the project's time line to the media it plays: it converts object time to
 * source time, keeps trims and deleted zones, and manages the resource, file descriptor and audio
 * source behind them. Cuts are held in the object's members and copied into the descriptor, whose
 * joined stream then supplies the durations and the audio of a cut clip. Edits made on the
 * descriptor come back the other way through TakeOverEditedZones. A read may be pending in the
 * pre-reader, so the methods that replace the source or change its cuts wait for it first. The
 * services and the drawing device are shared by all video objects of the process.
 */
#include "objects/video/VideoObject.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "formats/multicam/MulticamCameras.h"
#include "model/library/MediaObjectCommon.h"
#include "platform/win/Log.h"

namespace {

// Built on the first call, so other static initialisers can use it whatever their order. The
// reference is writable and has no lock; only the device has an atomic of its own.
VideoObjectServices& Services() {
    static VideoObjectServices services;
    return services;
}

// Kind flags of a video object (0x20000 marks it as one).
constexpr std::uint64_t kVideoKindFlags = 0x100A | 0x203C0;

// Frames of a source with this duration at the frame rate, partial frames counting as one.
std::int64_t DurationFrames(double ms, double fps) {
    // The product is in thousandths of a frame, and the small addend keeps a product just below a
    // whole number from being cut down. At 25 fps, 1000 ms gives 25000 and so 25 frames; 1001 ms
    // gives 25025 and so 26.
    const auto m = static_cast<std::int64_t>(ms * fps + 1e-8);
    return m / 1000 + (m % 1000 != 0 ? 1 : 0);
}

} // namespace

namespace {
// The device the objects draw on now: a device started after the services were set reaches the
// objects through it, without the services being written while frames read them.
std::atomic<qc::opengl::COpenGL*> g_VideoDevice{nullptr};
} // namespace

void SetVideoObjectServices(const VideoObjectServices& services) {
    Services() = services;
    // Setting the services also replaces a device given earlier through SetVideoObjectDevice, so a
    // separate device has to be set after them.
    g_VideoDevice = services.OpenGL;
}

void SetVideoObjectDevice(qc::opengl::COpenGL* device) {
    g_VideoDevice = device;
}

qc::opengl::COpenGL* GetVideoObjectDevice() {
    return g_VideoDevice.load();
}

// The OpenGL member in here stays as it was when the services were set; the device in use now
// comes from GetVideoObjectDevice.
const VideoObjectServices& GetVideoObjectServices() {
    return Services();
}

double GetResourceSyncOffset(const CResourceObject* resource) {
    return resource ? resource->GetSyncOffset() : 0.0;
}

double GetResourceTailOffset(const CResourceObject* resource) {
    return resource ? resource->GetTailOffset() : 0.0;
}

ParameterEvaluationContext MakeTimeContext(const CBaseObject* object) {
    IObjectsContainer* container = object ? object->GetContainer() : nullptr;
    if (!container)
        return {0, 0};
    // The time counts from the object's own start and is negative while the container stands
    // before it.
    return {std::int32_t(container->GetCurrentTime() - object->GetAbsoluteStartTime()),
            object->GetDuration()};
}

ParameterEvaluationContext MakeTimeContext(const IParameterLimitations* limitations,
                                           std::int32_t time, std::int32_t duration) {
    // Without limitations the third field is false, so the evaluation counts as not limited.
    return {time, duration, limitations && limitations->IsLimitedAt(time, duration)};
}

ParameterEvaluationContextD MakeTimeContextAt(const IParameterLimitations* limitations, double time,
                                              std::int32_t duration) {
    return {time, duration, limitations && limitations->IsLimitedAt(time, duration)};
}

HRESULT CPreReadSource::Seek(std::int32_t stream, std::int32_t flags, double positionMs) {
    return m_Source ? m_Source->Seek(stream, flags, positionMs) : E_POINTER;
}

const ObjectClass CVideoObject::kClass{.id = kClassVideo,
                                       .setFlags = kVideoKindFlags,
                                       .clearFlags = 0,
                                       .name = "CVideoObject",
                                       .kind = {.flags = 0x1,
                                                .nameString = 26329,
                                                .name = "Video",
                                                .icon = 25,
                                                .color1 = 0xE4A88A,
                                                .order = 18}};

CVideoObject::CVideoObject() {
    InitClass(kClass);
    SetMinimumSize(SIZE{2, 2});
    GetDirectDrawFlag().store(true);
    m_AudioReader.SetOwner(this);
}

CVideoObject::~CVideoObject() {
    // The wait here is bounded, unlike the one in WaitPendingRead. Clearing the pending read
    // afterwards matters: SetFileDesc below calls WaitPendingRead, which would otherwise wait for
    // the same read again without a limit.
    if (m_PendingRead.hasResult) {
        // A read still running after the wait is abandoned: it holds its own reference to the
        // stream it reads, so nothing it touches is freed under it.
        auto* reader = Services().PreReader;
        if (reader)
            reader->TakeResultWithin(m_PendingRead, kPreReadDestructorWaitMs);
        m_PendingRead = {};
    }
    SetResource(0, nullptr);
    SetFileDesc(nullptr);
    m_FrameConverter = {};
    m_FrameFormat = {};
    m_FrameInterpolator = {};
    m_DecoderSettings = {};
    m_MulticamResource = {};
    m_FrameImage.Release();
}

bool CVideoObject::IsKindOf(std::string_view className) const {
    return className == "CVideoObject" || CDrawableObject::IsKindOf(className);
}

// ---- time mapping
// --------------------------------------------------------------------------------

double CVideoObject::FrameRate() const {
    IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    // NaN, infinite, zero and negative rates all become 0, which callers test as "no usable rate"
    // before they divide by it.
    return std::isfinite(fps) && fps > 0 ? fps : 0.0;
}

double CVideoObject::GetPlaybackSpeed() const {
    const double fps = FrameRate();
    const int frames = GetDuration();
    // Loop mode 4 fits the whole source into the object's length and ignores Reframing. A source
    // of 10000 ms in 125 frames at 25 fps has 5000 ms to play in, so the speed is 2.
    if (m_Settings.LoopMode == 4 && m_SourceDuration > 1e-5 && fps > 0 && frames > 0)
        return m_SourceDuration / (frames * 1000.0 / fps);
    // Values from a file outside the grid's range are limited for the mapping.
    return std::clamp(m_Settings.Reframing, kMinReframing, kMaxReframing) / 100.0;
}

double CVideoObject::FrameToSourceTime(int frame) const {
    const double fps = FrameRate();
    if (fps <= 0)
        return 0;
    if (m_Settings.PlayingBackwards)
        frame = GetDuration() - frame - 1;
    double t = frame * 1000.0 / fps * GetPlaybackSpeed();
    if (m_Settings.LoopMode == 3) {
        const double d = m_SourceDuration;
        // fmod keeps the sign of its dividend, so a negative time gets one duration added: -300 in
        // a source of 1000 becomes 700. An exact negative multiple ends up at the duration itself,
        // which the next check turns into 0.
        if (DurationFrames(d, fps) >= 1 && d > 0)
            t = std::fmod(t, d) + (t < 0 ? d : 0);
        if (t + 1e-6 >= d)
            t = 0;
    }
    return t;
}

// Does the mapping of FrameToSourceTime for a time in ms, with c as the source's length. Loop
// modes 2 and 3 also hold the result at least margin before the end: with c 10000 and margin 40,
// 9980 becomes 9960. Other modes can return a time past the end.
double CVideoObject::ObjectToSourceTime(double a, double margin, double c) const {
    const double fps = FrameRate();
    // The mirror point is the start of the last frame, not the object's end: 100 frames at 25 fps
    // turn 0 into 3960 ms.
    if (m_Settings.PlayingBackwards && fps > 0)
        a = (GetDuration() - 1) * 1000.0 / fps - a;
    double r = GetPlaybackSpeed() * a;
    if (m_Settings.LoopMode == 3) {
        if (fps > 0 && DurationFrames(c, fps) >= 1 && c > 0)
            r = std::fmod(r, c) + (r < 0 ? c : 0);
        if (r + 1e-6 >= c)
            r = 0;
    }
    if ((m_Settings.LoopMode == 2 || m_Settings.LoopMode == 3) && r + margin >= c)
        return c - margin;
    return r;
}

// ---- durations and trims
// -------------------------------------------------------------------------

double CVideoObject::GetSourceDuration(bool lessDeleteZones) const {
    if (!m_VideoResource)
        return 0;
    // The zones' lengths are simply summed, so the shortened result is right only for zones that
    // lie inside the source and do not overlap.
    double d = m_VideoResource->GetDuration();
    if (lessDeleteZones)
        for (const DeleteZone& z : m_DeleteZones)
            d -= z.Length;
    return d;
}

double CVideoObject::GetEndOffset() const {
    // A value at or above the threshold means no end trim, and NaN lands there too because its
    // comparison is false. The end is then the source's length without the deleted zones.
    return m_CuttedROffset < kNoEndTrimThreshold ? m_CuttedROffset : GetSourceDuration(true);
}

// Decides in ReplaceAudioSource between the joined stream and the plain file. A resource's sync or
// tail offset counts as a cut as well, since only the joined stream carries it.
bool CVideoObject::IsSourceCut() const {
    const double sync = GetResourceSyncOffset(m_VideoResource.Get());
    const double tail = GetResourceTailOffset(m_VideoResource.Get());
    return !m_DeleteZones.empty() || m_CuttedOffset > 1e-4 ||
           m_CuttedROffset < kNoEndTrimThreshold || sync > 0.01 || tail > 0.01;
}

void CVideoObject::CopyCutsIntoDescriptor() {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst)
        return;
    // The leads go in first, because the lead-in read back below is what shifts the zones.
    dst->SetLeads(GetResourceSyncOffset(m_VideoResource.Get()),
                  GetResourceTailOffset(m_VideoResource.Get()));
    // The object's zones lie on its own time line, after its lead-in.
    const double lead = dst->GetOutputLeadIn();
    // With a lead-in of 500 ms, a zone at 2000 on the object's time line goes to the descriptor as
    // 1500. TakeOverEditedZones adds the same amount on the way back.
    dst->SetZones(ShiftedZones(m_DeleteZones, -lead), ShiftedZones(m_AllDeleteZones, -lead));
    // Trims of NaN are taken as none: they would cut nothing predictable.
    dst->SetTrims(std::isfinite(m_CuttedOffset) ? m_CuttedOffset : 0.0,
                  std::isfinite(m_CuttedROffset) ? m_CuttedROffset : kNoTrimEnd);
}

media::IMediaSource* CVideoObject::JoinedStream() const {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    return dst ? dst->GetJoinerSource() : nullptr;
}

media::Ref<media::IMediaSource> CVideoObject::FileSource() const {
    if (!m_FileDesc)
        return {};
    return media::Query<media::IMediaSource>(m_FileDesc->m_pMediaFile);
}

void CVideoObject::ReplaceAudioSource() {
    if (!m_FileDesc)
        m_AudioReader.ReplaceSource(nullptr);
    else if (IsSourceCut())
        m_AudioReader.ReplaceSource(JoinedStream());
    else
        m_AudioReader.ReplaceSource(FileSource().Get());
}

// An empty optional leaves that side as it is. Without a file descriptor the new values are only
// stored, and CopyCutsIntoDescriptor can pass them on once there is one.
void CVideoObject::SetCuttedOffsets(std::optional<double> start, std::optional<double> end) {
    auto same = [](std::optional<double> given, double current) {
        // NaN never equals itself, so two NaNs are matched explicitly; otherwise setting the same
        // NaN again would rebuild the stream on every call.
        return !given || *given == current || (std::isnan(*given) && std::isnan(current));
    };
    if (same(start, m_CuttedOffset) && same(end, m_CuttedROffset))
        return;
    if (start)
        m_CuttedOffset = *start;
    if (end)
        m_CuttedROffset = *end;
    if (!m_FileDesc)
        return;
    WaitPendingRead();
    CDstFileDesc* dst = m_FileDesc->m_pDstFileDesc.get();
    // With an encoder present the new cuts are applied to the existing output; otherwise the
    // joiner is built anew.
    if (dst && dst->HasEncoder()) {
        CopyCutsIntoDescriptor();
        dst->ApplyOutputSettings(0, UseProxyInJoiner() && dst->UsesSecondaryInputs(), false, true,
                                 true, m_JoinerBag.Get(), -1);
        if (media::IMediaSource* joined = JoinedStream()) {
            // The trims change the joined length, and both the loop wrap and the speed of loop
            // mode 4 depend on m_SourceDuration, so it has to be read again here.
            joined->GetVideoDuration(-1, &m_SourceDuration);
            joined->GetAudioDuration(-1, &m_AudioDuration);
        }
        ReplaceAudioSource();
        InvalidateWaveforms(1);
    } else {
        ReCreateFileJoiner();
    }
}

void CVideoObject::TakeOverEditedZones() {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst)
        return;
    // Back from the sources' time onto the object's, which starts with the lead-in.
    const double lead = dst->GetOutputLeadIn();
    m_Markers = dst->GetSourceMarkers();
    for (double& marker : m_Markers)
        marker += lead;
    m_DeleteZones = ShiftedZones(dst->GetAppliedZones(), lead);
    m_AllDeleteZones = ShiftedZones(dst->GetCutAreas(), lead);
    // The markers are cleared only after they were copied, and the joiner is rebuilt only once the
    // members hold the new zones.
    dst->ClearMarkers();
    ReCreateFileJoiner();
    // The timeline's zone marks of the object follow.
    if (IEditedZonesListener* listener = GetEditedZonesListener())
        listener->OnEditedZonesTaken(this);
}

// ---- resources
// -----------------------------------------------------------------------------------

int CVideoObject::GetResourceCount() const {
    // One slot is the video resource. The second, for the multicam resource, exists only when the
    // class id is exactly kClassVideo, and GetResource and SetResource follow the same rule.
    return CDrawableObject::GetResourceCount() + 1 + (IsClassId(kClassVideo) ? 1 : 0);
}

ResourceRef CVideoObject::GetResource(int index) const {
    if (index == 0)
        return ResourceRef(m_VideoResource.Get());
    if (index == 1 && IsClassId(kClassVideo))
        return m_MulticamResource;
    return CDrawableObject::GetResource(index);
}

void CVideoObject::ReleaseImages() {
    GetBufferedImage().Release();
    m_FrameImage.Release();
    m_FrameFormat = {};
    m_FrameConverter = {};
}

bool CVideoObject::SetResource(int index, const ResourceRef& resource) {
    const int own = IsClassId(kClassVideo) ? 2 : 1;
    if (index >= own)
        return CDrawableObject::SetResource(index, resource);
    // The cached images go before the resource is checked, so even a refused resource leaves them
    // released.
    ReleaseImages();
    if (index == 1) {
        if (!resource) {
            m_MulticamResource = {};
            return true;
        }
        // A resource of the wrong kind leaves the current multicam resource in place, whereas a
        // wrong one in slot 0 below clears the video resource.
        if (resource->GetKind() != 6)
            return false;
        m_MulticamResource = resource;
        SyncCameraResource();
        return true;
    }
    if (!resource) {
        m_VideoResource = {};
        return true;
    }
    auto* video = dynamic_cast<CResourceVideo*>(resource.Get());
    const int kind = resource->GetKind();
    if (!video || (kind != IResource::kVideo && kind != IResource::kAnimation)) {
        m_VideoResource = {};
        return false;
    }
    m_VideoResource = VideoResourceRef(video);
    SyncCameraResource();
    // With a file descriptor attached, the durations are those of its stream and must not be
    // overwritten by the resource's.
    if (!m_FileDesc)
        m_SourceDuration = m_AudioDuration = m_VideoResource->GetDuration();
    return true;
}

// Replaces the video resource by the multicam camera found for the current clip. If there is no
// such camera, or it is no video resource, the current one stays. Both slots of SetResource call
// this, so the order in which they are filled does not matter.
void CVideoObject::SyncCameraResource() {
    if (!m_MulticamResource)
        return;
    ResourceRef camera =
        qc::formats::FindCameraOfClip(m_MulticamResource, ResourceRef(m_VideoResource.Get()));
    auto* video = dynamic_cast<CResourceVideo*>(camera.Get());
    if (!video)
        return;
    m_VideoResource = VideoResourceRef(video);
    if (!m_FileDesc)
        m_SourceDuration = m_AudioDuration = video->GetDuration();
}

bool CVideoObject::HasPlayableAudio() const {
    if (!m_FileDesc)
        return false;
    // At any speed other than 1, within 1e-5, sound needs the stretch mode: a clip at speed 0.5
    // without it counts as having no playable audio.
    if (std::fabs(GetPlaybackSpeed() - 1.0) > 1e-5 && !m_Settings.UseAudioStretchMode)
        return false;
    if (m_SourceDuration < 1e-6)
        return false;
    return m_AudioTrack >= 0 && m_AudioTrack < m_FileDesc->m_nAudioStreams;
}

void CVideoObject::SetOpticalFlow(std::int32_t type, std::int32_t quality, std::int32_t blur) {
    m_Settings.OpticalFlowType = type;
    m_Settings.OpticalFlowQuality = quality;
    m_Settings.OpticalFlowBlur = blur;
    // The dirty flag asks for a new setup, and clearing the failed flag lets new settings be tried
    // after an earlier failure.
    m_InterpolatorDirty = true;
    m_InterpolatorFailed = false;
    // A new flow type needs a new interpolator.
    m_FrameInterpolator = {};
}

// ---- the source
// ----------------------------------------------------------------------------------

void CVideoObject::WaitPendingRead() {
    if (!m_PendingRead.hasResult)
        return;
    if (auto* reader = Services().PreReader)
        reader->TakeResult(m_PendingRead);
    // Cleared even when no pre-reader is set, so a pending result is never waited for twice.
    m_PendingRead = {};
}

void CVideoObject::SetFileDesc(CFileDesc* fileDesc) {
    WaitPendingRead();
    ReleaseImages();
    // Takes a reference before m_FileDesc lets go of its own, so passing in the descriptor already
    // held does not free it in between.
    FileDescRef keep(fileDesc);
    m_FileDesc = {};
    m_AudioReader.Close();
    m_FrameInterpolator = {};
    m_FileDesc = keep;
    m_WholeFramesRefused = false;
    if (!fileDesc)
        return;
    // A track beyond the new file's range falls back to the first: track 3 of a file with 2
    // streams becomes 0. Without audio it is -1, and a track that was already -1 stays so even
    // when the new file has audio.
    const std::int32_t tracks = fileDesc->m_nAudioStreams;
    if (tracks < 1)
        m_AudioTrack = -1;
    else if (m_AudioTrack >= tracks)
        m_AudioTrack = 0;
    fileDesc->SetOutputProfile(nullptr);
    fileDesc->SetAudioTrack(m_AudioTrack);
    // Comes last, as the joiner is built from the descriptor with its profile and audio track
    // already set.
    ReCreateFileJoiner();
}

bool CVideoObject::TakeOverSource(CFileDesc* source) {
    // A missing or unopened source is refused before anything changes, so the object keeps its
    // current one.
    if (!source || !source->m_bOpened)
        return false;
    SetFileDesc(source);
    m_RebuildJoinerOnReopen = true;
    return true;
}

// Unlike SetFileDesc, this leaves the descriptor's output profile and audio track alone and
// rebuilds no joiner, so another user of the same descriptor keeps its settings.
void CVideoObject::ShareFileDesc(CFileDesc* fileDesc) {
    m_FileDesc = FileDescRef(fileDesc);
    m_AudioReader.Close();
    m_FrameInterpolator = {};
}

void CVideoObject::ResetWaveformState() {
    // The pending read has to finish first, because the source's resources are freed at the end.
    WaitPendingRead();
    CDrawableObject::ResetWaveformState();
    FreeSourceResources(m_FileDesc.Get());
}
