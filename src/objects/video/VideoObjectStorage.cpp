// The video object's stored section (its settings, trims, zones and the library resources of its
// source, written before and read after the base sections), its copies and its default name.

#include <algorithm>
#include <cmath>
#include <string>

#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/StoredSource.h"
#include "objects/video/VideoObject.h"
#include "platform/media/core/Sequence.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Moves a video object's settings to and from a keyed property section, and from one object to
// another. Save and Load run over the same list from StoredFields, whose entries point into the
// object, so one table serves both directions; zones and library resources go through helpers of
// their own. After the fields, Load replaces non-finite numbers and lets an older key override the
// loop mode. Clone fills a new object through Copy, which copies in groups chosen by the flags and
// deals with the opened source last.
const FMTID FMTID_VideoObject{
    0x1C10151E, 0x6CC8, 0x41C4, {0x8A, 0x7E, 0x8F, 0x3A, 0x71, 0xB7, 0x35, 0xD6}};

namespace {

// Kinds under which the main source is looked up in the library: objects of class 34 use 3, others
// 2.
constexpr std::int32_t kVideoResourceKind = 2;
constexpr std::int32_t kAnimationResourceKind = 3;
constexpr int kClassAnimation = 34;

// NaN and both infinities give the fallback; a finite value passes unchanged, however large.
double FiniteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// Each entry ties a key to a member's address, so the list must not outlive this object. The third
// argument is the default, and a value equal to it is left out on save: ReAspectMode 2 is not
// written, while HDRUseTMDesat false is, its default being true. Always makes Version an
// exception, so 0 is written too. Changing a key or a default changes how files already saved are
// read.
std::vector<qc::keyed::Field> CVideoObject::StoredFields() {
    using qc::keyed::Field;
    Settings& s = m_Settings;
    std::vector<Field> fields{
        Field("Version", &s.Version, 0).Always(),     Field("AudioVolume", &s.AudioVolume),
        Field("AudioTrack", &m_AudioTrack),           Field("LoopMode", &s.LoopMode),
        Field("StretchImage", &s.StretchImage),       Field("FillBackground", &s.FillBackground),
        Field("BackgroundColor", &s.BackgroundColor), Field("Mode", &s.Mode),
    };
    for (Field& blurField : BlurBackgroundFields(s.Blur))
        fields.push_back(std::move(blurField));
    const std::vector<Field> rest{
        Field("OpenGLMode", &s.OpenGLMode),
        Field("HWDecoderType", &s.HWDecoderType),
        Field("DeinterlacingMode", &s.DeinterlacingMode),
        Field("ReSynchAudio", &s.ReSynchAudio),
        Field("ApplyEmbeddedLUT", &s.ApplyEmbeddedLUT, 1),
        Field("ReAspectMode", &s.ReAspectMode, 2),
        Field("HDRUsingMode", &s.HDRUsingMode, 0),
        Field("HDRUseNPL", &s.HDRUseNPL, false),
        Field("HDRNPL", &s.HDRNPL, 100.0),
        Field("HDRToneMappingAlgo", &s.HDRToneMappingAlgo, 0),
        Field("HDRToneMapping", &s.HDRToneMapping, 0),
        Field("HDRUseTMLevel", &s.HDRUseTMLevel, false),
        Field("HDRToneMappingLevel", &s.HDRToneMappingLevel, 0.0),
        Field("HDRUseTMDesat", &s.HDRUseTMDesat, true),
        Field("HDRToneMappingDesat", &s.HDRToneMappingDesat, 0.0),
        Field("HDRUseTMPeak", &s.HDRUseTMPeak, false),
        Field("HDRToneMappingPeak", &s.HDRToneMappingPeak, 0.0),
        Field("Reframing", &s.Reframing),
        Field("ReframingMode", &s.ReframingMode),
        Field("OpticalFlowType", &s.OpticalFlowType),
        Field("OpticalFlowQuality", &s.OpticalFlowQuality),
        Field("OpticalFlowBlur", &s.OpticalFlowBlur),
        Field("UseAudioStretchMode", &s.UseAudioStretchMode),
        Field("AudioStretchingMode", &s.AudioStretchingMode),
        Field("AudioStretchingAntialiasing", &s.AudioStretchingAntialiasing),
        Field("PlayingBackwards", &s.PlayingBackwards),
    };
    fields.insert(fields.end(), rest.begin(), rest.end());
    for (Field& trim : TrimFields(&m_CuttedOffset, &m_CuttedROffset))
        fields.push_back(std::move(trim));
    fields.push_back(Field("CuttedBordersLeft", &s.CuttedBorders.left, 0));
    fields.push_back(Field("CuttedBordersTop", &s.CuttedBorders.top, 0));
    fields.push_back(Field("CuttedBordersRight", &s.CuttedBorders.right, 0));
    fields.push_back(Field("CuttedBordersBottom", &s.CuttedBorders.bottom, 0));
    return fields;
}

// The inner block ends the section's lifetime before the base class writes to the same writer. The
// base part is saved even when the section failed, and success needs both.
bool CVideoObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        auto section = writer.CreateProperties(FMTID_VideoObject);
        if (section.GetResult()) {
            qc::keyed::SaveFields(section, StoredFields());
            WriteDeleteZones(section, kDeleteZoneKeys, m_DeleteZones);
            WriteDeleteZones(section, kAllDeleteZoneKeys, m_AllDeleteZones);
            SaveStoredResources(section, *this, m_VideoResource.Get(), m_MulticamResource.Get(),
                                GetClassId() == kClassAnimation ? kAnimationResourceKind
                                                                : kVideoResourceKind);
            // Asked a second time because the first check came before anything was written.
            sectionOk = section.GetResult();
        }
    }
    const bool baseOk = CDrawableObject::Save(writer, context);
    return sectionOk && baseOk;
}

bool CVideoObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_VideoObject);
    // A missing section is not an error; the object keeps the video settings it had.
    if (section.IsPropertiesFailed())
        return true;
    Settings& s = m_Settings;
    qc::keyed::LoadFields(section, StoredFields());
    s.AudioVolume = FiniteOr(s.AudioVolume, 0.0);
    // A descriptor attached before loading still has its earlier stream selected, so the loaded
    // track is passed on to it.
    if (m_FileDesc)
        m_FileDesc->m_nCurrentAudioStream = m_AudioTrack;
    // Older files say whether the last frame stays after the source ends.
    std::int32_t showLastFrame = 0;
    // Has to follow LoadFields, because the older key wins over a stored LoopMode: LoopMode 3 with
    // AlwaysShowLastFrame 0 ends as 1, with 5 as 2, and without the key it stays 3.
    if (section.ReadInt("AlwaysShowLastFrame", &showLastFrame))
        s.LoopMode = showLastFrame != 0 ? 2 : 1;
    m_CuttedOffset = FiniteOr(m_CuttedOffset, 0.0);
    m_CuttedROffset = FiniteOr(m_CuttedROffset, kNoTrimEnd);
    ReadDeleteZones(section, kDeleteZoneKeys, m_DeleteZones);
    ReadDeleteZones(section, kAllDeleteZoneKeys, m_AllDeleteZones);
    m_InterpolatorDirty = true;

    // The kind passed here applies when the section has no "PrefRes": ObjectID 9 alone is looked
    // up as kind 2, then as any kind (-1), for an object that is not of class 34. Objects outside
    // a container look nothing up.
    LoadStoredResources(section, *this, context,
                        GetClassId() == kClassAnimation ? kAnimationResourceKind
                                                        : kVideoResourceKind);
    return true;
}

// The caller owns the returned reference.
CVideoObject* CVideoObject::Clone(int flags) {
    auto* clone = new CVideoObject();
    clone->Copy(this, flags);
    return clone;
}

void CVideoObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    // From another kind of drawable only the base part is taken, and the video settings stay as
    // they are.
    if (!sourceEntity || !sourceEntity->IsKindOf("CVideoObject"))
        return;
    auto* source = const_cast<CVideoObject*>(static_cast<const CVideoObject*>(sourceEntity));
    const Settings& from = source->m_Settings;
    Settings& s = m_Settings;
    // The look.
    s.FillBackground = from.FillBackground;
    s.BackgroundColor = from.BackgroundColor;
    s.Blur = from.Blur;
    s.Mode = from.Mode;
    // The look above is copied whatever the flags. Flags 0 copy all groups, 1 all but the source,
    // 4 leaves out track, lists and source, and 8 stops after the look, yet 9 and 12 copy
    // everything again. Copying an object into itself must not reach the source part, where
    // SetFileDesc(nullptr) would drop its own descriptor.
    const MediaCopyParts parts = GetMediaCopyParts(flags, source == this);
    if (!parts.Settings)
        return;
    // The source's settings.
    s.Version = from.Version;
    s.OpenGLMode = from.OpenGLMode;
    s.HWDecoderType = from.HWDecoderType;
    s.DeinterlacingMode = from.DeinterlacingMode;
    s.ReSynchAudio = from.ReSynchAudio;
    s.ApplyEmbeddedLUT = from.ApplyEmbeddedLUT;
    s.ReAspectMode = from.ReAspectMode;
    s.HDRUsingMode = from.HDRUsingMode;
    s.HDRUseNPL = from.HDRUseNPL;
    s.HDRNPL = from.HDRNPL;
    s.HDRToneMappingAlgo = from.HDRToneMappingAlgo;
    s.HDRToneMapping = from.HDRToneMapping;
    s.HDRUseTMLevel = from.HDRUseTMLevel;
    s.HDRToneMappingLevel = from.HDRToneMappingLevel;
    s.HDRUseTMDesat = from.HDRUseTMDesat;
    s.HDRToneMappingDesat = from.HDRToneMappingDesat;
    s.HDRUseTMPeak = from.HDRUseTMPeak;
    s.HDRToneMappingPeak = from.HDRToneMappingPeak;
    if (parts.Track)
        m_AudioTrack = source->m_AudioTrack;
    // The timing.
    s.AudioVolume = from.AudioVolume;
    m_CuttedOffset = source->m_CuttedOffset;
    m_CuttedROffset = source->m_CuttedROffset;
    s.PlayingBackwards = from.PlayingBackwards;
    s.LoopMode = from.LoopMode;
    s.Reframing = from.Reframing;
    s.ReframingMode = from.ReframingMode;
    s.OpticalFlowType = from.OpticalFlowType;
    s.OpticalFlowQuality = from.OpticalFlowQuality;
    s.OpticalFlowBlur = from.OpticalFlowBlur;
    s.UseAudioStretchMode = from.UseAudioStretchMode;
    s.AudioStretchingMode = from.AudioStretchingMode;
    s.AudioStretchingAntialiasing = from.AudioStretchingAntialiasing;
    s.StretchImage = from.StretchImage;
    s.CuttedBorders = from.CuttedBorders;
    // The remembered source time and the interpolator are marked out of date, since trims,
    // direction and reframing have just been replaced.
    m_LastSourceTimeValid = false;
    m_InterpolatorDirty = true;
    if (parts.Lists) {
        m_DeleteZones = source->m_DeleteZones;
        m_AllDeleteZones = source->m_AllDeleteZones;
        m_Markers = source->m_Markers;
    }
    if (!parts.Source)
        return;

    // The old descriptor goes before the new source is set, and the hand-over comes last, or this
    // reset would discard what it passed on. Outside undo steps the copy is left without a
    // descriptor.
    SetFileDesc(nullptr);
    SetResource(0, ResourceRef(source->m_VideoResource.Get()));
    if (IsClassId(kClassVideo))
        SetResource(1, source->m_MulticamResource);
    HandOverSourceForUndo(*this, *source);
}

// Inside a container, an empty or taken title becomes the file's name plus a counter, such as
// "holiday_ 1"; without a source the type text is used. A free title is kept.
void CVideoObject::AssignDefaultName() {
    AssignMediaObjectName(*this, m_VideoResource.Get(), "CVideoObject");
}
