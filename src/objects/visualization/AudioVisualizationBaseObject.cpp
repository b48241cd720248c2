// The visualisation base: source choice, the external source, the followed object's audio
// settings, the frame-to-time mapping with the bytes each frame consumes, and the placement of the
// rendered picture in the object's rectangle.

#include "objects/visualization/AudioVisualizationBaseObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "base/resources/ResourceStore.h"
#include "base/streams/MemoryStream.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceObject.h"
#include "platform/win/Log.h"

// Turns the audio belonging to one scene frame into a bitmap and fits it into the object's
// rectangle. PrepareFrame drives this: it renews the settings copied from a followed object,
// reuses the last frame or has ReadImage make a new one, and composes the result into the object's
// own image with DrawToBuffer. ReadImage takes the time and byte count from PlanFrameRead, fills
// the audio reader, calls the derived class's Render and then consumes the frame's bytes. A new
// descriptor, resource or render size empties m_FrameImage and sets m_LastFrame to -1, which makes
// the next read seek.
const FMTID FMTID_AudioVisualization{
    0x1C10151E, 0x6CC8, 0x41C4, {0x8A, 0x7E, 0x8F, 0x3A, 0x71, 0xB7, 0x35, 0xD6}};

namespace qc::visualization {

std::int64_t BytesForFrames(std::int64_t frames, double fps, double speed, int rate, int channels) {
    // Written as a negated comparison so that a NaN rate is rejected along with zero and negative
    // ones.
    if (!(fps > 0) || rate <= 0 || channels <= 0)
        return 0;
    const double ms = speed * (double(frames) * 1000.0 / fps);
    // The small addition keeps a product that lands just under a whole number from losing a sample
    // in the truncation below.
    const double samples = double(rate) * ms / 1000.0 + 0.0001;
    // Rejects NaN, negative and huge counts before the cast, because converting an out-of-range
    // double to an integer is undefined.
    if (!(samples >= 0) || samples > 9e15)
        return 0;
    return std::int64_t(channels) * std::int64_t(samples) * 2;
}

// Works in thousandths of a frame: duration / speed × fps is the frame count times 1000. Rounding
// up to whole frames and stepping back one gives the last frame that starts strictly before the
// end. At 25 fps and speed 1, 1000 ms gives 25000, so frame 24 at 960 ms; 1010 ms gives 25250, so
// frame 25 at 1000 ms.
double LastFrameTime(double sourceDuration, double speed, double fps) {
    if (!(fps > 0) || !(speed > 0))
        return 0.0;
    const double t = sourceDuration / speed * fps + 1e-8;
    if (!(t >= 0) || t > 9e15)
        return 0.0;
    const auto m = std::int64_t(t);
    const std::int64_t k = m / 1000 + (m % 1000 ? 1 : 0) - 1;
    // A source shorter than one frame, or an empty one, gives frame 0 rather than a negative
    // index.
    return speed * (double(std::max<std::int64_t>(k, 0)) * 1000.0 / fps);
}

// Each axis is decided separately, so an oversized left and right pair does not cancel a valid top
// and bottom cut. For width 100, cuts of 10 and 20 leave 70 pixels from x = 10, while 60 and 60
// leave the full width. A pair equal to the side leaves 0, which ReadImage turns into an empty
// picture.
Crop CropBorders(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top,
                 std::int32_t right, std::int32_t bottom) {
    // Widened to 64 bits so that the sum of two large cuts cannot overflow.
    const std::int64_t l = std::max(left, 0), t = std::max(top, 0), r = std::max(right, 0),
                       b = std::max(bottom, 0);
    Crop c{0, 0, width, height};
    if (l + r <= width) {
        c.x = std::int32_t(l);
        c.width = std::int32_t(width - l - r);
    }
    if (t + b <= height) {
        c.y = std::int32_t(t);
        c.height = std::int32_t(height - t - b);
    }
    return c;
}

// Loads the picture on the first call and keeps it for the life of the program. A failed load is
// kept too: later calls return null without trying again. The image belongs to the function, so
// callers copy it instead of changing or releasing it.
const CBufferedImage* GetMissingResourcePicture() {
    struct Picture {
        CBufferedImage image;
        Picture() {
            auto bytes = qc::resources::ResourceStore::Program().Load("PNG", "RESOURCEMES_OBJ");
            if (!bytes)
                return;
            auto stream = MemoryStream::Create(std::move(*bytes));
            if (!image.LoadFromStream(false, stream.get()))
                QC_LOG_ERROR("Stock image %s not decoded", "RESOURCEMES_OBJ");
        }
    };
    static const Picture picture;
    return picture.image.Pixels() ? &picture.image : nullptr;
}

} // namespace qc::visualization

namespace {

using namespace qc::visualization;

// One pixel in the fixed-point units of the rectangles, which carry 12 fractional bits; shifting
// right by 12 gives whole pixels.
constexpr std::int32_t kWhole = 4096;
// Set in the published picture flags when the own image was drawn anew for this frame.
constexpr std::uint32_t kRedraw = 4;

// A picture may live in memory, in a texture, or in both; -1 stands for no texture.
bool HoldsPicture(const CBufferedImage& image) {
    return image.Pixels() || image.TextureId() != -1;
}

// Compares position by position, so the same zones in another order count as different.
bool SameZones(const std::vector<TDeleteZone>& a, const std::vector<TDeleteZone>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Start != b[i].Start || a[i].Length != b[i].Length)
            return false;
    return true;
}

// Lists of different lengths are not compared record by record.
bool FullZonesDiffer(const std::vector<TDeleteZone>& a, const std::vector<TDeleteZone>& b) {
    return a.size() == b.size() && !SameZones(a, b);
}

int ChildCount(const CBaseObject& o) {
    return int(o.GetChildren().GetObjects().size());
}

} // namespace

CAudioVisualizationBaseObject::CAudioVisualizationBaseObject() : CMediaAudioSource(*this, 2) {
    SetMinimumSize(SIZE{2, 2});
    AddKindFlags(0x100A | 0x401C0);
}

// Virtual calls made from here reach this class's versions, not a derived class's. A derived
// object therefore has to let go of its own renderer in its own destructor.
CAudioVisualizationBaseObject::~CAudioVisualizationBaseObject() {
    m_AudioResource = nullptr;
    SetFileDesc(nullptr);
}

// Emptying m_FrameImage makes PrepareFrame read again even when the time is unchanged, and
// m_LastFrame = -1 makes that read seek instead of continuing from buffers that were just cleared.
void CAudioVisualizationBaseObject::ResetRendering() {
    GetBufferedImage().Release();
    m_FrameImage.Release();
    m_AudioReader.ClearBuffers();
    m_LastFrame = -1;
    ReleaseRenderer();
}

// ---- resources --------------------------------------------------------------------------------

ResourceRef CAudioVisualizationBaseObject::GetResource(int index) const {
    return index == 0 ? m_AudioResource : CDrawableObject::GetResource(index);
}

// Index 0 is the sound source and other indices go to the base class. Null clears the source and
// counts as success. A resource that is neither audio nor video also clears it but returns false,
// so the previous source is gone after a refused one.
bool CAudioVisualizationBaseObject::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CDrawableObject::SetResource(index, resource);
    ResetRendering();
    if (!resource) {
        m_AudioResource = nullptr;
        return true;
    }
    const int kind = resource->GetKind();
    if (kind != IResource::kAudio && kind != IResource::kVideo) {
        m_AudioResource = nullptr;
        return false;
    }
    m_AudioResource = resource;
    // With a descriptor attached, the duration is left as it stands.
    if (!m_FileDesc)
        m_SourceDuration = GetSourceDuration(false);
    return true;
}

// ---- source and joiner ------------------------------------------------------------------------

void CAudioVisualizationBaseObject::ReCreateFileJoiner() {
    if (!m_FileDesc)
        return;
    if (!m_ExternalSource) {
        CMediaAudioSource::ReCreateFileJoiner();
        return;
    }
    // The followed object's joined stream, as it is.
    FileDescRef fileDesc = m_FileDesc;
    // In external mode nothing is joined here: the reader is pointed at the joiner that the
    // descriptor already holds, and the duration is taken from it.
    CDstFileDesc* dst = fileDesc->m_pDstFileDesc.get();
    // Detached first, so that a descriptor without a joiner leaves the reader with no source
    // rather than the previous one.
    m_AudioReader.ReplaceSource(nullptr);
    if (dst && dst->GetJoinerSource()) {
        dst->GetJoinerSource()->GetAudioDuration(-1, &m_SourceDuration);
        m_AudioReader.ReplaceSource(dst->GetJoinerSource());
    }
    // Buffered audio and the renderer still belong to the previous source.
    m_AudioReader.ClearBuffers();
    ReleaseRenderer();
}

// Old pictures and buffers go before the attachment changes. If AttachFileDesc returns false, no
// joiner is built and derived classes are not told. OnSourceAttached comes last so that they find
// the new joiner in place.
void CAudioVisualizationBaseObject::SetFileDesc(CFileDesc* fileDesc) {
    ResetRendering();
    if (!AttachFileDesc(fileDesc, !m_ExternalSource))
        return;
    ReCreateFileJoiner();
    OnSourceAttached();
}

void CAudioVisualizationBaseObject::ShareFileDesc(CFileDesc* fileDesc) {
    CMediaAudioSource::ShareFileDesc(fileDesc);
    ReleaseRenderer();
}

// An external source is not opened from a resource here: its joiner is fetched again from the
// attached descriptor, and the flags play no part. Both paths return the object's own reader,
// whether or not a source was found.
IAudioReader* CAudioVisualizationBaseObject::ReOpenSourceFile(std::uint8_t flags) {
    if (m_ExternalSource) {
        if (m_FileDesc)
            ReCreateFileJoiner();
        return GetAudioReader();
    }
    ReOpenResourceFile(flags);
    return GetAudioReader();
}

void CAudioVisualizationBaseObject::ReloadChangedResources(int flags) {
    // The source release is requested and the renderer dropped before the base class reloads.
    SendSourceReleaseRequest();
    ReleaseRenderer();
    CDrawableObject::ReloadChangedResources(flags);
}

void CAudioVisualizationBaseObject::ResetWaveformState() {
    CBaseObject::ResetWaveformState();
    FreeSourceResources(m_FileDesc.Get());
}

void CAudioVisualizationBaseObject::CollectUsedFeatures(int type, std::uint64_t* features,
                                                        int flags) {
    ReleaseRenderer();
    CDrawableObject::CollectUsedFeatures(type, features, flags);
}

// Keeps the link to the followed object when ids are renumbered.
void CAudioVisualizationBaseObject::RemapObjectId(int oldId, int newId) {
    if (m_SourceObjectID == oldId)
        m_SourceObjectID = newId;
    CDrawableObject::RemapObjectId(oldId, newId);
}

// Dropping the remembered time and the frame forces a new read. The audio position is kept, yet
// reading the same frame again still seeks, because its number is not the one after m_LastFrame.
void CAudioVisualizationBaseObject::InvalidateCache(bool withChildren) {
    CDrawableObject::InvalidateCache(withChildren);
    m_LastSourceTimeValid = false;
    m_FrameImage.Release();
}

// ---- the followed object ----------------------------------------------------------------------

CBaseObject* CAudioVisualizationBaseObject::FindFollowedObject() const {
    IObjectsContainer* container = GetContainer();
    return container && m_SourceObjectID != -1 ? container->GetObjectByID(m_SourceObjectID)
                                               : nullptr;
}

CAudioVisualizationBaseObject::FollowedSettings
CAudioVisualizationBaseObject::SettingsOf(const CBaseObject* followed) {
    // Starts from the struct's defaults, which are the answer for no object. An object that is
    // neither audio nor video contributes its child count and nothing else.
    FollowedSettings s;
    if (!followed)
        return s;
    s.ChildsCount = ChildCount(*followed);
    const auto* audio = dynamic_cast<const CBaseObject*>(followed);
    const int id = audio->GetClassId();
    if (id != kClassAudio && id != kClassVideo)
        return s;
    s.AudioVolume = followed->GetAudioVolume();
    s.AudioTrack = followed->GetAudioTrack();
    s.SourceDuration = followed->GetAudioSourceDuration();
    s.PlayingBackwards = followed->IsPlayingBackwards() ? 1 : 0;
    s.UseAudioStretchMode = followed->GetAudioStretchMethod();
    s.AudioStretchingMode = followed->GetAudioStretchingMode();
    s.AudioStretchingAntialiasing = followed->GetAudioStretchingAntialiasing();
    auto* edit = dynamic_cast<const qc::editor::IMediaEditAccess*>(followed);
    if (edit) {
        auto* mutableEdit = const_cast<qc::editor::IMediaEditAccess*>(edit);
        // Speed is held as a whole percentage, so 1.25 becomes 125. Rounding rather than
        // truncating absorbs floating-point error in the product.
        s.Reframing = int(std::lround(edit->GetEditSpeed() * 100.0));
        s.DeleteZones = mutableEdit->DeleteZones();
        s.AllDeleteZones = mutableEdit->AllDeleteZones();
        s.CuttedOffset = edit->GetInPoint();
        s.CuttedROffset = edit->GetOutPoint();
    }
    return s;
}

// Packs the object's current values into the same struct that SettingsOf returns, so
// FollowedSettingsDiffer can compare the two field by field.
CAudioVisualizationBaseObject::FollowedSettings
CAudioVisualizationBaseObject::OwnFollowedCopy() const {
    FollowedSettings s;
    s.AudioVolume = m_AudioVolume;
    s.AudioTrack = m_AudioTrack;
    s.ReSynchAudio = m_ReSynchAudio;
    s.SourceDuration = m_SourceDuration;
    s.Reframing = m_Reframing;
    s.UseAudioStretchMode = m_UseAudioStretchMode;
    s.AudioStretchingMode = m_AudioStretchingMode;
    s.AudioStretchingAntialiasing = m_AudioStretchingAntialiasing;
    s.PlayingBackwards = m_PlayingBackwards;
    s.ChildsCount = m_SourceChildsCount;
    s.DeleteZones = m_DeleteZones;
    s.AllDeleteZones = m_AllDeleteZones;
    s.CuttedOffset = m_CuttedOffset;
    s.CuttedROffset = m_CuttedROffset;
    return s;
}

// Overwrites the whole set of audio settings. Unless audio source 1 is chosen and its object is
// found, they fall back to the defaults: volume 0, duration 0, 100 percent, no zones and no trim.
// A setting added to FollowedSettings has to be handled here, in SettingsOf and in OwnFollowedCopy
// alike.
void CAudioVisualizationBaseObject::ReadSourceAudioSettings() {
    FollowedSettings s;
    CBaseObject* followed = m_AudioSource == 1 ? FindFollowedObject() : nullptr;
    if (followed)
        s = SettingsOf(followed);
    m_FollowedMissing = m_AudioSource == 1 && !followed;
    m_AudioVolume = s.AudioVolume;
    m_AudioTrack = s.AudioTrack;
    m_ReSynchAudio = s.ReSynchAudio;
    m_SourceDuration = s.SourceDuration;
    m_Reframing = s.Reframing;
    m_UseAudioStretchMode = s.UseAudioStretchMode;
    m_AudioStretchingMode = s.AudioStretchingMode;
    m_AudioStretchingAntialiasing = s.AudioStretchingAntialiasing;
    m_PlayingBackwards = s.PlayingBackwards;
    m_SourceChildsCount = s.ChildsCount;
    m_DeleteZones = s.DeleteZones;
    m_AllDeleteZones = s.AllDeleteZones;
    m_CuttedOffset = s.CuttedOffset;
    m_CuttedROffset = s.CuttedROffset;
}

bool CAudioVisualizationBaseObject::FollowedSettingsDiffer(const CBaseObject* followed) const {
    const bool media = followed && (followed->GetClassId() == kClassAudio ||
                                    followed->GetClassId() == kClassVideo);
    if (!media) {
        // A missing or silent object renews the copy once; the missing state is remembered until
        // the source changes (a renewal per frame would re-open the file on every frame).
        return !m_FollowedMissing;
    }
    const FollowedSettings theirs = SettingsOf(followed);
    const FollowedSettings mine = OwnFollowedCopy();
    // The object has come back, so the defaults copied while it was missing must be replaced even
    // if they happen to match.
    if (m_FollowedMissing)
        return true;
    // The source duration is left out on purpose of this list's job: ReCreateFileJoiner may
    // replace the own value with the joiner's, and comparing it could then report a difference on
    // every frame.
    return theirs.ChildsCount != mine.ChildsCount || theirs.AudioVolume != mine.AudioVolume ||
           theirs.AudioTrack != mine.AudioTrack || theirs.Reframing != mine.Reframing ||
           theirs.UseAudioStretchMode != mine.UseAudioStretchMode ||
           theirs.AudioStretchingMode != mine.AudioStretchingMode ||
           theirs.AudioStretchingAntialiasing != mine.AudioStretchingAntialiasing ||
           theirs.PlayingBackwards != mine.PlayingBackwards ||
           theirs.CuttedOffset != mine.CuttedOffset || theirs.CuttedROffset != mine.CuttedROffset ||
           !SameZones(theirs.DeleteZones, mine.DeleteZones) ||
           FullZonesDiffer(theirs.AllDeleteZones, mine.AllDeleteZones);
}

void CAudioVisualizationBaseObject::OnReferencedObjectChanged(IScene*, CBaseObject* changed) {
    if (!changed || m_AudioSource != 1)
        return;
    // Walks up the parents, so a change to something nested inside the followed object counts as a
    // change of that object.
    for (CBaseObject* o = changed; o; o = o->GetParentObject()) {
        if (o->GetObjectId() == m_SourceObjectID) {
            // The settings are copied before the source is reopened, so that the reopening works
            // with the new values; the cached frame is dropped last.
            ReadSourceAudioSettings();
            ReOpenSourceFile(1);
            InvalidateCache();
            return;
        }
    }
}

// ---- the per-frame pipeline -------------------------------------------------------------------

void CAudioVisualizationBaseObject::UpdateRenderSize(std::int32_t width, std::int32_t height) {
    if (width == m_RenderWidth && height == m_RenderHeight)
        return;
    // Frame, buffered audio and renderer all go with the old size. The emptied frame makes
    // PrepareFrame read again even when the time stands still.
    m_FrameImage.Release();
    m_AudioReader.ClearBuffers();
    m_LastFrame = -1;
    ReleaseRenderer();
    m_RenderWidth = std::clamp(width, 1, kMaxRenderSide);
    m_RenderHeight = std::clamp(height, 1, kMaxRenderSide);
}

// Without an override there is no picture, and ReadImage leaves m_FrameImage empty.
bool CAudioVisualizationBaseObject::Render(double, CBufferedImage&, bool&) {
    return false;
}

void CAudioVisualizationBaseObject::PreparePreOwnBufferedImage() {
    PrepareFrame(GetScaledRectFixed(GetZoom()));
}

// Runs in a fixed order: followed settings, render size, frame, placement, drawing. Each earlier
// step may empty m_FrameImage, which is what tells the later ones that work is needed. Every exit
// publishes a result, with an empty rectangle when there is nothing to show.
void CAudioVisualizationBaseObject::PrepareFrame(const FixedRect& rect) {
    CBufferedImage& own = GetBufferedImage();
    std::uint32_t flags = 0;
    // Captures the flags by reference, so a redraw noted later in the method is still part of what
    // gets published.
    auto publish = [&](const ImageRect& where) {
        SetPreparedPicture(
            PreparedPicture{&own, where.x, where.y, where.width, where.height, flags});
        SetPictureFlags(flags);
    };
    IObjectsContainer* container = GetContainer();
    // Less than one whole pixel in either direction leaves nothing to draw.
    if (!container || rect.right - rect.left < kWhole || rect.bottom - rect.top < kWhole) {
        own.Release();
        publish({});
        return;
    }
    if (m_AudioSource == 1) {
        CBaseObject* followed = FindFollowedObject();
        if (FollowedSettingsDiffer(followed)) {
            ReadSourceAudioSettings();
            ReOpenSourceFile(1);
        }
    }
    // Fixed-point to pixels: a width of 5242880 becomes 1280.
    UpdateRenderSize((rect.right - rect.left) >> 12, (rect.bottom - rect.top) >> 12);

    const IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    const int f = int(container->GetCurrentTime() - GetAbsoluteStartTime());
    // Serves as the key for reusing the last frame; ReadImage receives the frame number instead.
    // Frame 50 at 25 fps, speed 1 and an offset of 500 gives 2500 ms. Without a frame rate the key
    // is a constant, so a frame once made is kept until something empties it.
    const double t =
        fps > 0 ? f * 1000.0 / fps * GetPlaybackSpeed() + m_CuttedOffset : -2147483648.0;
    // Exact comparison is enough, since unchanged inputs yield the same double. An empty frame
    // image is read again even at the same time.
    if (m_LastSourceTimeValid && t == m_LastSourceTime && HoldsPicture(m_FrameImage)) {
        m_LastSourceTime = t;
    } else {
        m_LastSourceTime = t;
        m_LastSourceTimeValid = true;
        ReadImage(f);
        if (HoldsPicture(m_FrameImage)) {
            // The texture shows the previous frame and has to go, while the pixel buffer stays and
            // is reused below if its size still fits.
            own.ReleaseTexture();
            own.ResetOriginAndOpaque();
            flags |= kRedraw;
        } else {
            own.Release();
        }
    }
    if (!HoldsPicture(m_FrameImage)) {
        publish({});
        return;
    }
    const std::int32_t w = m_FrameImage.Width(), h = m_FrameImage.Height();
    const FixedRect p = m_StretchImage ? rect : FitFrameIntoRect(rect, w, h);
    ImageRect imageRect;
    FixedRect picture;
    // With a fill, the image covers the whole rectangle and the picture sits inside it; without
    // one, the image is just the picture. For a rectangle at (10, 10) of 400 × 300 pixels and a
    // picture at (10, 40) of 400 × 240, the fill gives a 400 × 300 image with the picture at (0,
    // 30), otherwise a 400 × 240 image with the picture at (0, 0).
    if (m_FillBackground) {
        imageRect = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        picture = {p.left - rect.left, p.top - rect.top, p.right - rect.left, p.bottom - rect.top};
    } else {
        imageRect = {p.left, p.top, p.right - p.left, p.bottom - p.top};
        picture = {0, 0, imageRect.width, imageRect.height};
    }
    const std::int32_t iw = imageRect.width >> 12, ih = imageRect.height >> 12;
    // The frame may be unchanged while the own image was lost or has another size; both cases need
    // a redraw from the kept frame.
    if (!HoldsPicture(own)) {
        flags |= kRedraw;
    } else if (!(flags & kRedraw) && (own.Width() != iw || own.Height() != ih)) {
        flags |= kRedraw;
        own.Release();
    }
    // Fitting can shrink one side below a pixel even though the rectangle itself passed the
    // earlier check.
    if (iw < 1 || ih < 1) {
        own.Release();
        publish({});
        return;
    }
    // Nothing changed but perhaps the position, so the finished image is published again without
    // the redraw flag.
    if (!(flags & kRedraw)) {
        publish(imageRect);
        return;
    }
    if (HoldsPicture(own) && (own.Width() != iw || own.Height() != ih))
        own.Release();
    const bool frameOpaque = !m_FrameHasAlpha || m_FillBackground;
    if (!HoldsPicture(own) &&
        !own.Create(iw, ih, 32, !(m_FillBackground && (!m_StretchImage || m_FrameHasAlpha))))
        QC_LOG_ERROR("Image allocation fail");
    own.SetOpaque(m_FillBackground != 0 || frameOpaque);
    // Both rectangles are relative to the own image, not to the canvas.
    DrawToBuffer(own, FixedRect{0, 0, iw * kWhole, ih * kWhole}, picture);
    // Effects work on the finished drawing, so they follow DrawToBuffer. An unchanged frame
    // returns earlier and does not get them applied twice.
    ApplyBaseEffects();
    SyncImageWithGpu(GetFirstShownEffect());
    publish(imageRect);
}

// Advances the reading state, so call it once per frame read: a second call with the same number
// counts as a jump, seeks and moves the anchor. Consecutive frames are measured from the anchor
// frame, which keeps rounding from adding up over a long run.
qc::visualization::FrameTiming CAudioVisualizationBaseObject::PlanFrameRead(int n) {
    FrameTiming timing;
    const IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    if (!(fps > 0))
        return timing;
    const double s = GetPlaybackSpeed();
    timing.Time = s * (double(n) * 1000.0 / fps);
    timing.Length = s * (1000.0 / fps);
    bool hold = false;
    // Past the end in this loop mode, the last frame's time is used and the read is marked as
    // held.
    if (m_LoopMode == 2 && timing.Time > m_SourceDuration) {
        timing.Time = LastFrameTime(m_SourceDuration, s, fps);
        hold = true;
    }
    // Waveform mode does not use the reader, so the anchor and the byte count stay untouched.
    if (m_WaveformMode)
        return timing;
    const int q = m_AudioReader.GetSampleRate(), c = m_AudioReader.GetChannels();
    // The first frame, a jump in either direction and a held frame start a new run: the anchor
    // moves here and a single frame's bytes are due.
    if (m_LastFrame == -1 || n != m_LastFrame + 1 || hold) {
        m_AnchorFrame = n;
        m_ConsumedBytes = 0;
        timing.Seek = true;
        timing.Bytes = BytesForFrames(1, fps, s, q, c);
    } else {
        // Takes everything due from the anchor through this frame and subtracts what was consumed.
        // At 44100 Hz stereo and 29.97 fps, the third frame gets 17656 - 11768 = 5888 bytes where
        // the first two got 5884 each. Bytes that an earlier frame came up short are made up here.
        const std::int64_t due = BytesForFrames(std::int64_t(n) - m_AnchorFrame + 1, fps, s, q, c);
        timing.Bytes = due - m_ConsumedBytes;
        // The length follows the actual bytes: 5888 bytes at that format are about 33.38 ms.
        timing.Length = q > 0 && c > 0 ? double(timing.Bytes) * 1000.0 / (double(q) * c * 2) : 0;
    }
    // A held frame always seeks again.
    m_LastFrame = hold ? -1 : n;
    return timing;
}

void CAudioVisualizationBaseObject::ReadImage(int n) {
    // Emptied first, so that each early return below leaves no stale frame behind.
    m_FrameImage.Release();
    m_FrameIndex = n;
    m_HasAudio =
        m_AudioResource && m_FileDesc && m_FileDesc->m_bOpened && m_FileDesc->m_nAudioStreams > 0;
    // An object with its own source shows the stock picture, copied because the original is
    // shared. An external source without audio leaves the frame empty.
    if (!m_HasAudio) {
        if (!m_ExternalSource)
            if (const CBufferedImage* missing = GetMissingResourcePicture()) {
                if (!missing->CreateSameSizeImage(m_FrameImage, false) ||
                    !const_cast<CBufferedImage*>(missing)->CopyTo(m_FrameImage))
                    QC_LOG_ERROR("Image allocation fail");
                m_FrameHasAlpha = false;
            }
        return;
    }
    // The renderer has to exist before Render is called further down.
    InitRender();
    const FrameTiming timing = PlanFrameRead(n);
    if (!m_WaveformMode) {
        if (timing.Seek) {
            // Whatever is still buffered belongs to the old position and would otherwise be played
            // out ahead of the audio at the new time.
            m_AudioReader.SkipBytes(m_AudioReader.GetUsed());
            m_AudioReader.Seek(timing.Time);
        }
        const double d = timing.Length;
        if (d > 0) {
            // At most a second of reads for one frame: a reader that never fills cannot hold the
            // preparing thread.
            int reads = 0;
            // One block is read regardless of the fill level; more follow until m_BlockBytes are
            // buffered. That may exceed the frame's own share, and the surplus stays buffered for
            // the next frames.
            bool ok = m_AudioReader.ReadNextBlockScaled(d);
            while (ok && m_AudioReader.GetUsed() < std::size_t(std::max(m_BlockBytes, 0)) &&
                   ++reads < 1000)
                ok = m_AudioReader.ReadNextBlockScaled(d);
        }
    }
    CBufferedImage frame;
    bool hasAlpha = false;
    m_LastRenderTime = timing.Time;
    // Evaluated left to right, so Render is not called without a usable size and an allocated
    // bitmap.
    const bool rendered = m_RenderWidth > 0 && m_RenderHeight > 0 &&
                          frame.Create(m_RenderWidth, m_RenderHeight, 32, true) &&
                          Render(timing.Time, frame, hasAlpha);
    // Measured before the bytes are skipped, while the reader's current data still starts at this
    // frame. Bytes are halved into 16-bit samples, and widening to int lets -32768 count as 32768.
    if (!m_WaveformMode) {
        // The loudest sample of the frame's share (what the tools report).
        const std::size_t n =
            std::min<std::size_t>(m_AudioReader.GetUsed(),
                                  std::size_t(std::max<std::int64_t>(timing.Bytes, 0))) /
            2;
        const auto* pcm = reinterpret_cast<const std::int16_t*>(m_AudioReader.GetCurrentData());
        int peak = 0;
        for (std::size_t i = 0; pcm && i < n; ++i)
            peak = std::max(peak, std::abs(int(pcm[i])));
        m_LastFramePeak = peak;
    }
    // Consumed even when Render gave no picture, so the audio position keeps step with the frame
    // numbers. The count grows by what SkipBytes returns, not by what was asked for.
    if (!m_WaveformMode)
        m_ConsumedBytes += std::int64_t(
            m_AudioReader.SkipBytes(std::size_t(std::max<std::int64_t>(timing.Bytes, 0))));
    if (!rendered)
        return;
    // The renderers draw bottom-up rows; the picture is kept top-down.
    {
        const std::size_t row = std::size_t(frame.Width()) * 4;
        std::vector<std::uint8_t> swap(row);
        // Swaps rows from both ends towards the middle; with an odd height the middle row stays
        // put. Offsets use the stride, as a row in memory may be longer than its pixels.
        for (std::int32_t y = 0, z = frame.Height() - 1; y < z; ++y, --z) {
            std::uint8_t* a = frame.Pixels() + std::ptrdiff_t(y) * frame.Stride();
            std::uint8_t* b = frame.Pixels() + std::ptrdiff_t(z) * frame.Stride();
            std::copy_n(a, row, swap.data());
            std::copy_n(b, row, a);
            std::copy_n(swap.data(), row, b);
        }
    }
    // Cut after the flip, so that the top border refers to the top of the picture as it is shown.
    const Crop crop = CropBorders(frame.Width(), frame.Height(), m_CuttedBorders[0],
                                  m_CuttedBorders[1], m_CuttedBorders[2], m_CuttedBorders[3]);
    // An uncut frame is moved over without copying pixels. A cut that leaves no width or height
    // makes no image, and PrepareFrame then publishes an empty rectangle.
    if (crop.width == frame.Width() && crop.height == frame.Height()) {
        m_FrameImage.MoveFrom(frame);
    } else if (crop.width > 0 && crop.height > 0 &&
               m_FrameImage.Create(crop.width, crop.height, 32, false)) {
        for (std::int32_t y = 0; y < crop.height; ++y)
            std::copy_n(frame.Pixels() + std::ptrdiff_t(y + crop.y) * frame.Stride() + crop.x * 4,
                        std::size_t(crop.width) * 4,
                        m_FrameImage.Pixels() + std::ptrdiff_t(y) * m_FrameImage.Stride());
    }
    m_FrameHasAlpha = hasAlpha && !m_FillBackground;
    m_FrameImage.SetOpaque(m_FillBackground != 0 || !hasAlpha);
}

void CAudioVisualizationBaseObject::DrawToBuffer(CBufferedImage& target, const FixedRect& fill,
                                                 const FixedRect& picture) {
    const std::int32_t fx = fill.left >> 12, fy = fill.top >> 12,
                       fw = (fill.right - fill.left) >> 12, fh = (fill.bottom - fill.top) >> 12;
    const std::int32_t px = picture.left >> 12, py = picture.top >> 12,
                       pw = (picture.right - picture.left) >> 12,
                       ph = (picture.bottom - picture.top) >> 12;
    // A null options pointer is passed when the parameter is 0; the default of 1 selects the
    // shared options.
    static const qc::pixel::StripeOptions kAllWorkers{};
    const qc::pixel::StripeOptions* options =
        qc::base::GetAppParameterInt("ThreadsForObjects", 1) ? &kAllWorkers : nullptr;
    // A stretched picture without transparency covers the whole target, so filling beneath it
    // would be wasted. The stock picture shown without audio gets no fill.
    if (m_HasAudio && m_FillBackground && (!m_StretchImage || m_FrameHasAlpha)) {
        const std::uint32_t c = m_BackgroundColor;
        // Swaps the red and blue bytes and makes the colour opaque: 0x00336699 becomes 0xFF996633.
        target.FillRect(fx, fy, fw, fh,
                        0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF),
                        options);
    }
    if (pw <= 0 || ph <= 0)
        return;
    if (m_HasAudio && m_FillBackground && m_FrameHasAlpha) {
        CBufferedImage scaled;
        if (!scaled.Create(pw, ph, 32, false)) {
            QC_LOG_ERROR("Image allocation fail");
            return;
        }
        m_FrameImage.StretchToWithOptions(scaled, m_ResizeMode, options);
        scaled.FastBlendTo(target, px, py, options);
        return;
    }
    // Scales the entire frame into the picture's rectangle; cropping was already done in
    // ReadImage.
    m_FrameImage.StretchBltTo(target, px, py, pw, ph, 0, 0, m_FrameImage.Width(),
                              m_FrameImage.Height(), m_ResizeMode, options);
}
