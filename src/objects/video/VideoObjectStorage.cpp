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

const FMTID FMTID_VideoObject{
    0x1C10151E, 0x6CC8, 0x41C4, {0x8A, 0x7E, 0x8F, 0x3A, 0x71, 0xB7, 0x35, 0xD6}};

namespace {

constexpr double kTrimTolerance = 0.0001;
constexpr std::int32_t kVideoResourceKind = 2;
constexpr std::int32_t kAnimationResourceKind = 3;
constexpr int kClassAnimation = 34;

void ReadFlag(CPropertiesReader& section, const char* key, bool* value, bool def) {
    std::int32_t stored = def ? 1 : 0;
    section.ReadIntDef(key, &stored, def ? 1 : 0);
    *value = stored != 0;
}

double FiniteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

bool CVideoObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        auto section = writer.CreateProperties(FMTID_VideoObject);
        if (section.GetResult()) {
            const Settings& s = m_Settings;
            section.WriteInt("Version", s.Version);
            section.WriteDouble("AudioVolume", s.AudioVolume);
            section.WriteInt("AudioTrack", m_AudioTrack);
            section.WriteInt("LoopMode", s.LoopMode);
            section.WriteInt("StretchImage", s.StretchImage);
            section.WriteInt("FillBackground", s.FillBackground);
            section.WriteUInt("BackgroundColor", s.BackgroundColor);
            section.WriteInt("Mode", s.Mode);
            const BlurBackgroundBlock blurDefaults;
            section.WriteIntDef("BlurBGMode", s.Blur.Mode, blurDefaults.Mode);
            section.WriteIntDef("BlurBGLevel", s.Blur.Level, blurDefaults.Level);
            section.WriteIntDef("BlurBGOpacity", s.Blur.Opacity, blurDefaults.Opacity);
            section.WriteDoubleDef("BlurBGShiftX", s.Blur.ShiftX, blurDefaults.ShiftX);
            section.WriteDoubleDef("BlurBGShiftY", s.Blur.ShiftY, blurDefaults.ShiftY);
            section.WriteDoubleDef("BlurBGDistance", s.Blur.Distance, blurDefaults.Distance);
            section.WriteDoubleDef("BlurBGAngle", s.Blur.Angle, blurDefaults.Angle);
            section.WriteDoubleDef("BlurZoomBGShiftX", s.Blur.ZoomShiftX, blurDefaults.ZoomShiftX);
            section.WriteDoubleDef("BlurZoomBGShiftY", s.Blur.ZoomShiftY, blurDefaults.ZoomShiftY);
            section.WriteInt("OpenGLMode", s.OpenGLMode);
            section.WriteInt("HWDecoderType", s.HWDecoderType);
            section.WriteInt("DeinterlacingMode", s.DeinterlacingMode);
            section.WriteInt("ReSynchAudio", s.ReSynchAudio);
            section.WriteIntDef("ApplyEmbeddedLUT", s.ApplyEmbeddedLUT, 1);
            section.WriteIntDef("ReAspectMode", s.ReAspectMode, 2);
            section.WriteIntDef("HDRUsingMode", s.HDRUsingMode, 0);
            section.WriteIntDef("HDRUseNPL", s.HDRUseNPL ? 1 : 0, 0);
            section.WriteDoubleDef("HDRNPL", s.HDRNPL, 100.0);
            section.WriteIntDef("HDRToneMappingAlgo", s.HDRToneMappingAlgo, 0);
            section.WriteIntDef("HDRToneMapping", s.HDRToneMapping, 0);
            section.WriteIntDef("HDRUseTMLevel", s.HDRUseTMLevel ? 1 : 0, 0);
            section.WriteDoubleDef("HDRToneMappingLevel", s.HDRToneMappingLevel, 0.0);
            section.WriteIntDef("HDRUseTMDesat", s.HDRUseTMDesat ? 1 : 0, 1);
            section.WriteDoubleDef("HDRToneMappingDesat", s.HDRToneMappingDesat, 0.0);
            section.WriteIntDef("HDRUseTMPeak", s.HDRUseTMPeak ? 1 : 0, 0);
            section.WriteDoubleDef("HDRToneMappingPeak", s.HDRToneMappingPeak, 0.0);
            section.WriteInt("Reframing", s.Reframing);
            section.WriteInt("ReframingMode", s.ReframingMode);
            section.WriteInt("OpticalFlowType", s.OpticalFlowType);
            section.WriteInt("OpticalFlowQuality", s.OpticalFlowQuality);
            section.WriteInt("OpticalFlowBlur", s.OpticalFlowBlur);
            section.WriteInt("UseAudioStretchMode", s.UseAudioStretchMode);
            section.WriteInt("AudioStretchingMode", s.AudioStretchingMode);
            section.WriteInt("AudioStretchingAntialiasing", s.AudioStretchingAntialiasing);
            section.WriteInt("PlayingBackwards", s.PlayingBackwards);
            section.WriteDoubleTol("CuttedOffset", m_CuttedOffset, 0.0, kTrimTolerance);
            section.WriteDoubleTol("CuttedROffset", m_CuttedROffset, kNoTrimEnd, kTrimTolerance);
            section.WriteIntDef("CuttedBordersLeft", s.CuttedBorders.left, 0);
            section.WriteIntDef("CuttedBordersTop", s.CuttedBorders.top, 0);
            section.WriteIntDef("CuttedBordersRight", s.CuttedBorders.right, 0);
            section.WriteIntDef("CuttedBordersBottom", s.CuttedBorders.bottom, 0);
            WriteDeleteZones(section, "DelZonesCount", "DeleteZoneStartTime-",
                             "DeleteZoneDuration-", m_DeleteZones);
            WriteDeleteZones(section, "AllDelZones", "AllDeleteZoneStartTime-",
                             "AllDeleteZoneDuration-", m_AllDeleteZones);
            const std::int32_t kind =
                GetClassId() == kClassAnimation ? kAnimationResourceKind : kVideoResourceKind;
            if (m_VideoResource)
                section.WriteIntDef("PrefRes", m_VideoResource->GetKind(), kind);
            section.WriteInt("ObjectID", m_VideoResource ? m_VideoResource->GetObjectID() : -1);
            if (m_MulticamResource)
                section.WriteInt("MulticamID", m_MulticamResource->GetObjectID());
            sectionOk = section.GetResult();
        }
    }
    const bool baseOk = CDrawableObject::Save(writer, context);
    return sectionOk && baseOk;
}

bool CVideoObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_VideoObject);
    if (section.IsPropertiesFailed())
        return true;
    Settings& s = m_Settings;
    section.ReadIntDef("Version", &s.Version, 0);
    section.ReadDouble("AudioVolume", &s.AudioVolume);
    s.AudioVolume = FiniteOr(s.AudioVolume, 0.0);
    section.ReadInt("AudioTrack", &m_AudioTrack);
    if (m_FileDesc)
        m_FileDesc->m_nCurrentAudioStream = m_AudioTrack;
    section.ReadInt("LoopMode", &s.LoopMode);
    // Older files say whether the last frame stays after the source ends.
    std::int32_t showLastFrame = 0;
    if (section.ReadInt("AlwaysShowLastFrame", &showLastFrame))
        s.LoopMode = showLastFrame != 0 ? 2 : 1;
    section.ReadInt("StretchImage", &s.StretchImage);
    section.ReadInt("FillBackground", &s.FillBackground);
    std::int32_t colour = std::int32_t(s.BackgroundColor);
    if (section.ReadInt("BackgroundColor", &colour))
        s.BackgroundColor = std::uint32_t(colour);
    section.ReadInt("Mode", &s.Mode);
    const BlurBackgroundBlock blurDefaults;
    section.ReadIntDef("BlurBGMode", &s.Blur.Mode, blurDefaults.Mode);
    section.ReadIntDef("BlurBGLevel", &s.Blur.Level, blurDefaults.Level);
    section.ReadIntDef("BlurBGOpacity", &s.Blur.Opacity, blurDefaults.Opacity);
    section.ReadDoubleDef("BlurBGShiftX", &s.Blur.ShiftX, blurDefaults.ShiftX);
    section.ReadDoubleDef("BlurBGShiftY", &s.Blur.ShiftY, blurDefaults.ShiftY);
    section.ReadDoubleDef("BlurBGDistance", &s.Blur.Distance, blurDefaults.Distance);
    section.ReadDoubleDef("BlurBGAngle", &s.Blur.Angle, blurDefaults.Angle);
    section.ReadDoubleDef("BlurZoomBGShiftX", &s.Blur.ZoomShiftX, blurDefaults.ZoomShiftX);
    section.ReadDoubleDef("BlurZoomBGShiftY", &s.Blur.ZoomShiftY, blurDefaults.ZoomShiftY);
    section.ReadInt("OpenGLMode", &s.OpenGLMode);
    section.ReadInt("HWDecoderType", &s.HWDecoderType);
    section.ReadInt("DeinterlacingMode", &s.DeinterlacingMode);
    section.ReadInt("ReSynchAudio", &s.ReSynchAudio);
    section.ReadIntDef("ApplyEmbeddedLUT", &s.ApplyEmbeddedLUT, 1);
    section.ReadIntDef("ReAspectMode", &s.ReAspectMode, 2);
    section.ReadIntDef("HDRUsingMode", &s.HDRUsingMode, 0);
    ReadFlag(section, "HDRUseNPL", &s.HDRUseNPL, false);
    section.ReadDoubleDef("HDRNPL", &s.HDRNPL, 100.0);
    section.ReadIntDef("HDRToneMappingAlgo", &s.HDRToneMappingAlgo, 0);
    section.ReadIntDef("HDRToneMapping", &s.HDRToneMapping, 0);
    ReadFlag(section, "HDRUseTMLevel", &s.HDRUseTMLevel, false);
    section.ReadDoubleDef("HDRToneMappingLevel", &s.HDRToneMappingLevel, 0.0);
    ReadFlag(section, "HDRUseTMDesat", &s.HDRUseTMDesat, true);
    section.ReadDoubleDef("HDRToneMappingDesat", &s.HDRToneMappingDesat, 0.0);
    ReadFlag(section, "HDRUseTMPeak", &s.HDRUseTMPeak, false);
    section.ReadDoubleDef("HDRToneMappingPeak", &s.HDRToneMappingPeak, 0.0);
    section.ReadInt("Reframing", &s.Reframing);
    section.ReadInt("ReframingMode", &s.ReframingMode);
    section.ReadInt("OpticalFlowType", &s.OpticalFlowType);
    section.ReadInt("OpticalFlowQuality", &s.OpticalFlowQuality);
    section.ReadInt("OpticalFlowBlur", &s.OpticalFlowBlur);
    section.ReadInt("UseAudioStretchMode", &s.UseAudioStretchMode);
    section.ReadInt("AudioStretchingMode", &s.AudioStretchingMode);
    section.ReadInt("AudioStretchingAntialiasing", &s.AudioStretchingAntialiasing);
    section.ReadInt("PlayingBackwards", &s.PlayingBackwards);
    section.ReadDoubleDef("CuttedOffset", &m_CuttedOffset, 0.0);
    section.ReadDoubleDef("CuttedROffset", &m_CuttedROffset, kNoTrimEnd);
    m_CuttedOffset = FiniteOr(m_CuttedOffset, 0.0);
    m_CuttedROffset = FiniteOr(m_CuttedROffset, kNoTrimEnd);
    std::int32_t border = 0;
    section.ReadIntDef("CuttedBordersLeft", &border, 0);
    s.CuttedBorders.left = border;
    section.ReadIntDef("CuttedBordersTop", &border, 0);
    s.CuttedBorders.top = border;
    section.ReadIntDef("CuttedBordersRight", &border, 0);
    s.CuttedBorders.right = border;
    section.ReadIntDef("CuttedBordersBottom", &border, 0);
    s.CuttedBorders.bottom = border;
    ReadDeleteZones(section, "DelZonesCount", "DeleteZoneStartTime-", "DeleteZoneDuration-",
                    m_DeleteZones);
    ReadDeleteZones(section, "AllDelZones", "AllDeleteZoneStartTime-", "AllDeleteZoneDuration-",
                    m_AllDeleteZones);
    m_InterpolatorDirty = true;

    LoadStoredResources(section, *this, context,
                        GetClassId() == kClassAnimation ? kAnimationResourceKind
                                                        : kVideoResourceKind);
    return true;
}

CVideoObject* CVideoObject::Clone(int flags) {
    auto* clone = new CVideoObject();
    clone->Copy(this, flags);
    return clone;
}

void CVideoObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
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
    m_LastSourceTimeValid = false;
    m_InterpolatorDirty = true;
    if (parts.Lists) {
        m_DeleteZones = source->m_DeleteZones;
        m_AllDeleteZones = source->m_AllDeleteZones;
        m_Markers = source->m_Markers;
    }
    if (!parts.Source)
        return;

    SetFileDesc(nullptr);
    SetResource(0, ResourceRef(source->m_VideoResource.Get()));
    if (IsClassId(kClassVideo))
        SetResource(1, source->m_MulticamResource);
    HandOverSourceForUndo(*this, *source);
}

void CVideoObject::AssignDefaultName() {
    AssignMediaObjectName(*this, m_VideoResource.Get(), "CVideoObject");
}
