// The audio object's cutting and splitting: the converter's editor panel edits the object's
// destination descriptor on a clone, and the object takes the trims, zones and markers over, or
// puts the descriptor back from its own values.

#include <algorithm>
#include <cmath>

#include "model/filedesc/FileDesc.h"
#include "model/objectbase/ModelInterfaces.h"
#include "objects/audio/AudioObject.h"
#include "objects/mediaedits/CutSplitPanel.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "platform/win/Log.h"

using namespace qc::objects;

namespace {
// "The object is not associated with any video, audio or image resource."
constexpr int kNoResourceText = 24092;
// "Duration of source audio file has been changed. Do you want to change duration ...?"
constexpr int kDurationChangedText = 24047;
constexpr unsigned kErrorOk = 0x201, kWarningYesNo = 0x506;
constexpr int kYes = 6;
// The clone the panel plays: the settings and the source, without the children.
constexpr int kPanelCloneFlags = 9;
} // namespace

void CAudioObject::RestoreDestinationFromObject() {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst)
        return;
    dst->ClearMarkers();
    dst->SetZones(m_DeleteZones, m_AllDeleteZones);
    CopyTrimsAndOffsetsToDestination();
    ReCreateFileJoiner();
}

std::optional<double> CAudioObject::CutSplitStartSeconds() const {
    const IObjectsContainer* container = GetContainer();
    const int track = m_FileDesc ? m_FileDesc->m_nCurrentAudioStream : -1;
    const int tracks = m_FileDesc ? int(m_FileDesc->m_MediaInfo.AudioStreams.size()) : 0;
    const IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    if (!container || track < 0 || track >= tracks || !(fps > 0))
        return std::nullopt;
    double p = double(container->GetCurrentTime()) - double(GetAbsoluteStartTime());
    if (m_PlayingBackwards)
        p = double(GetDuration()) - p;
    const double s = GetPlaybackSpeed() * p * 1000.0 / fps / 1000.0;
    const double length = (ResourceSyncOffset() + ResourceTailOffset() +
                           m_FileDesc->m_MediaInfo.AudioStreams[std::size_t(track)].Duration) /
                          1000.0;
    if (!std::isfinite(s) || s < 0)
        return 0.0;
    return std::min(s, length);
}

int CAudioObject::SourceDurationFrames() const {
    const IProject* project = GetProject();
    const int frames =
        FramesOfSourceTime(m_SourceDuration, GetPlaybackSpeed(), project ? project->GetFrameRate() : 0);
    return std::max(frames, 1);
}

bool CAudioObject::ShowCutAndSplitWizard() {
    IObjectGridServices& services = GetObjectGridServices();
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst) {
        services.MessageBoxId(kNoResourceText, kErrorOk);
        return false;
    }
    const std::shared_ptr<ICutSplitPanel> panel = GetCutSplitPanel();
    if (!panel)
        return false;

    CutSplitPanelRequest request;
    request.descriptor = dst;
    const IProject* project = GetProject();
    request.frameRate = project ? project->GetFrameRate() : 0.0;
    request.startSeconds = CutSplitStartSeconds();
    ObjectRef clone;
    CloneInto(&clone, kPanelCloneFlags);
    request.clone = clone.Get();
    if (clone && !clone->GetProject()) {
        const char* where = "CAudioObject::ShowCutAndSplitWizard";
        QC_LOG_ERROR("%s: Clonned object have project settings = nullptr", where);
        if (!clone->GetScene())
            QC_LOG_ERROR("%s: Clonned object have scene settings = nullptr", where);
        if (!clone->GetContainer())
            QC_LOG_ERROR("%s: Clonned object have object container = nullptr", where);
        if (!GetProject())
            QC_LOG_ERROR("%s: This object have project settings = nullptr", where);
        if (!GetScene())
            QC_LOG_ERROR("%s: This object have scene settings = nullptr", where);
        if (!GetContainer())
            QC_LOG_ERROR("%s: This object have object container = nullptr", where);
        if (!GetResource(0))
            QC_LOG_ERROR("%s: Used resource is empty", where);
        QC_LOG_ERROR("%s: Object ID: %d", where, GetObjectId());
        QC_LOG_ERROR("%s: Object name: %s", where, GetTitle().c_str());
    }

    const CutSplitPanelResult result = panel->Run(request);
    if (clone) {
        clone->InvalidateWaveforms(0);
        clone = ObjectRef();
    }
    if (!result.ok) {
        RestoreDestinationFromObject();
        return true;
    }
    const auto takeOver = [&] {
        SetCuttedOffsets(result.startTrim.value_or(0.0), result.endTrim.value_or(kNoTrimEnd));
        TakeOverEditedZones();
    };
    const auto retime = [&] {
        std::vector<CBaseObject*> moved;
        if (SetSpeedChangedDuration(*this, SourceDurationFrames(), &moved))
            RefreshSceneTimeline(this);
    };

    if (dst->GetOutputMarkers().empty()) {
        // Trimming only.
        const double before = m_SourceDuration;
        takeOver();
        if (std::fabs(m_SourceDuration - before) > 1e-6) {
            if (services.MessageBoxId(kDurationChangedText, kWarningYesNo) == kYes) {
                if (m_PlayingBackwards) {
                    // A reversed object keeps its end.
                    const int frames = SourceDurationFrames();
                    SetStartAndDuration(GetStartTime() + GetDuration() - frames, frames);
                    RefreshSceneTimeline(this);
                } else {
                    retime();
                }
            }
            InvalidateWaveforms(0);
            RefreshWaveform();
        }
        return true;
    }

    // A split by the markers.
    const std::optional<unsigned> flags = panel->AskSplitSettings();
    if (!flags) {
        RestoreDestinationFromObject();
        return true;
    }
    const bool split = *flags & kSplitByMarkers, remove = *flags & kSplitRemoveSource,
               fit = *flags & kSplitFitDuration;
    const double before = m_SourceDuration;
    takeOver();
    if (fit && !(remove && split))
        retime();
    if (!remove) {
        if (std::fabs(m_SourceDuration - before) > 1e-6)
            InvalidateWaveforms(2);
        RefreshWaveform();
    }
    if (split)
        services.PostToCanvas(this, kCutAndSplitMessage, int(*flags));
    return true;
}
