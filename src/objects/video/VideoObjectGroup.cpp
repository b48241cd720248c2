// The video object's edits that reach its edit group and the media pipeline of each member: the
// decoder type with its fall-back to software, the HDR values and the tone-mapping level reset,
// speed changes, re-timing from the source and a new source resource. The edited object goes
// first, then the members in list order; no undo step is recorded for them.

#include <algorithm>
#include <cmath>

#include "model/objectbase/MixChain.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/video/VideoObject.h"

using namespace qc::objects;

namespace {

using S = CVideoObject::Settings;

// A decoder type that names a hardware decoder.
bool IsHardwareType(std::int32_t type) {
    // Type 0, the software decoder, and the automatic type skip the support check in
    // ApplyGroupDecoderType.
    return type != 0 && type != kDecoderTypeAutomatic;
}

} // namespace

// Returns true when at least one object had to fall back to software. Each object is judged on its
// own file, so one member can keep the hardware type while another drops to 0.
bool CVideoObject::ApplyGroupDecoderType(IGridItem* item, std::int32_t type) {
    bool unsupported = false;
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        o.m_Settings.HWDecoderType = type;
        o.ResetAndRecreateJoiner();
        if (IsHardwareType(type)) {
            if (CFileDesc* file = o.m_FileDesc.Get()) {
                std::int32_t state = file->GetUsedHWDecoderState();
                // State 0 gives no verdict yet, so the source is reopened and the state asked
                // again. The descriptor is fetched anew from the object, since the pointer taken
                // before the reopen may no longer be current; if none is left, the state counts as
                // 1 and the object falls back.
                if (state == 0) {
                    o.ReOpenSourceFile(1);
                    state = o.m_FileDesc ? o.m_FileDesc->GetUsedHWDecoderState() : 1;
                }
                if (state == 1) {
                    o.m_Settings.HWDecoderType = 0;
                    unsupported = true;
                }
            }
            o.InvalidateCache();
        }
        SendGroupReleaseRequest(o.m_FileDesc.Get());
    });
    if (item)
        item->SetHighlight(false);
    return unsupported;
}

void CVideoObject::ApplyGroupToneMapping(IGridItem* item, bool toneMapping, std::int32_t value) {
    const char* key = toneMapping ? "HDRToneMapping" : "HDRToneMappingAlgo";
    // The field and the key are chosen by the same flag and must stay paired, or the stored value
    // and the one sent would belong to different settings.
    std::int32_t S::*place = toneMapping ? &S::HDRToneMapping : &S::HDRToneMappingAlgo;
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        S& s = o.m_Settings;
        // Members that already hold the value keep their own level. The edited object goes on even
        // when the value is equal, so its level is still reset and sent.
        if (s.*place == value && &o != this)
            return;
        s.*place = value;
        // Computed after the write above so that the default fits the new value. The level is
        // stored at ten times what the pipeline gets: a default of 0.5 is stored as 5.0 and sent
        // as 0.5.
        s.HDRToneMappingLevel =
            10.0 * DefaultToneMappingLevel(s.HDRToneMappingAlgo, s.HDRToneMapping);
        // An object without an open descriptor keeps the new settings but has nothing to send them
        // to.
        if (!IsDescriptorOpen(o.m_FileDesc.Get()))
            return;
        o.SetHDRSettingInt(key, value);
        o.SetHDRSettingDouble("HDRToneMappingLevel", s.HDRToneMappingLevel / 10.0);
        o.SendDecoderSettings();
    });
    if (item)
        item->SetHighlight(false);
}

void CVideoObject::ApplyGroupHDRInt(IGridItem* item, std::int32_t S::*place, const char* key,
                                    std::int32_t value) {
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        o.m_Settings.*place = value;
        // The decoder settings are sent only when the descriptor is open and the setter returns
        // true; the value is stored either way.
        if (IsDescriptorOpen(o.m_FileDesc.Get()) && o.SetHDRSettingInt(key, value))
            o.SendDecoderSettings();
    });
    if (item)
        item->SetHighlight(false);
}

void CVideoObject::ApplyGroupHDRDouble(IGridItem* item, double S::*place, const char* key,
                                       double value) {
    // NaN and infinity are rejected before any object is touched, and the item's highlight is left
    // as it was.
    if (!std::isfinite(value))
        return;
    // Only the level is scaled on its way out, so 5.0 goes out as 0.5; other fields are sent as
    // stored.
    const bool level = place == &S::HDRToneMappingLevel;
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        o.m_Settings.*place = value;
        if (IsDescriptorOpen(o.m_FileDesc.Get()) &&
            o.SetHDRSettingDouble(key, level ? value / 10.0 : value))
            o.SendDecoderSettings();
    });
    if (item)
        item->SetHighlight(false);
}

void CVideoObject::ApplyGroupHDRBool(bool S::*place, const char* key, bool value) {
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        o.m_Settings.*place = value;
        if (IsDescriptorOpen(o.m_FileDesc.Get()) && o.SetHDRSettingBool(key, value))
            o.SendDecoderSettings();
    });
}

bool CVideoObject::ApplyGroupSpeed(IGridItem* item, std::int32_t reframing,
                                   const qc::TimeCodeFormat& /*format*/,
                                   std::vector<CBaseObject*>* moved) {
    bool changed = false;
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        // The old speed has to be read before Reframing is overwritten, because the duration is
        // worked out from the speeds before and after that write.
        const double oldSpeed = o.GetPlaybackSpeed();
        o.m_Settings.Reframing = reframing;
        o.InvalidateWaveforms(10);
        const int duration =
            DurationAfterSpeedChange(o.GetDuration(), oldSpeed, o.GetPlaybackSpeed());
        // The mixes with the neighbours it overlaps go; an opening or closing transition that
        // overlaps nothing is the clip's own and stays, cut down to the new length.
        if (o.HasMix()) {
            // Neighbours are looked up while the object still has its old length. Each shared mix
            // is then cleared on both clips, so neither keeps half of it.
            MixNeighbours neighbours;
            o.FindMixNeighbours(&neighbours);
            if (neighbours.Previous) {
                neighbours.Previous->SetMix(std::nullopt, 0);
                o.SetMix(0, std::nullopt);
            }
            if (neighbours.Next) {
                neighbours.Next->SetMix(0, std::nullopt);
                o.SetMix(std::nullopt, 0);
            }
        }
        // The call stands on the right of |=, which does not short-circuit, so every object is
        // resized even after an earlier one reported a change.
        changed |= SetSpeedChangedDuration(o, duration, moved);
        // Asked again because the mixes may have been cleared above. Start and end are read after
        // the resize, so what remains is fitted to the new span.
        if (o.HasMix())
            RefitMixesToSpan(&o, nullptr, nullptr, o.GetStartTime(), o.GetEndTime());
    });
    if (item)
        item->SetHighlight(false);
    return changed;
}

void CVideoObject::RetimeGroupFromSource() {
    ForObjectAndGroup<CVideoObject>(
        this, [](CVideoObject& o) { RetimeFromSource(o, o.m_SourceDuration); });
}

bool CVideoObject::ApplyGroupSourceResource(IGridItem* item, const ResourceRef& resource) {
    bool changed = false;
    ForObjectAndGroup<CVideoObject>(this, [&](CVideoObject& o) {
        // A refusal ends the work for this object only; the loop goes on with the next, and the
        // result is true if at least one accepted the resource.
        if (!o.SetResource(0, resource))
            return;
        changed = true;
        // The reopen comes before the re-timing, so that m_SourceDuration is read after the new
        // source has been opened.
        o.ReOpenSourceFile(1);
        RetimeFromSource(o, o.m_SourceDuration);
        o.InvalidateWaveforms(0);
    });
    if (item)
        item->SetHighlight(false);
    return changed;
}
