// The cutting-and-splitting wizard the media objects share: the panel edits the destination
// descriptor on a clone of the object; a plain trim is taken over (and the object re-timed when
// the user agrees), a split by markers asks how to split and hands the split to the editor, and
// every cancel puts the descriptor back from the object.

#include <algorithm>
#include <cmath>

#include "model/entities/DiagramEntityContainer.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/mediaedits/CutSplitPanel.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "platform/win/Log.h"

namespace qc::objects {

namespace {

constexpr int kYes = 6;
constexpr unsigned kWarningYesNo = 0x506;
// The clone the panel plays: the settings and the source, without the children.
constexpr int kPanelCloneFlags = 9;

void LogMissingProject(const CBaseObject& object, const CBaseObject& clone, const char* where) {
    QC_LOG_ERROR("%s: Clonned object have project settings = nullptr", where);
    if (!clone.GetScene())
        QC_LOG_ERROR("%s: Clonned object have scene settings = nullptr", where);
    if (!clone.GetContainer())
        QC_LOG_ERROR("%s: Clonned object have object container = nullptr", where);
    if (!object.GetProject())
        QC_LOG_ERROR("%s: This object have project settings = nullptr", where);
    if (!object.GetScene())
        QC_LOG_ERROR("%s: This object have scene settings = nullptr", where);
    if (!object.GetContainer())
        QC_LOG_ERROR("%s: This object have object container = nullptr", where);
    if (!object.GetResource(0))
        QC_LOG_ERROR("%s: Used resource is empty", where);
    QC_LOG_ERROR("%s: Object ID: %d", where, object.GetObjectId());
    QC_LOG_ERROR("%s: Object name: %s", where, object.GetTitle().c_str());
}

// With keepEnd the end stays put and the start moves: start 100, duration 50 and 30 new frames
// give start 120, so the end remains 150. Otherwise the start is kept and the timeline is
// refreshed only when SetSpeedChangedDuration reports success.
void Retime(CBaseObject& object, int frames, bool keepEnd) {
    if (keepEnd) {
        object.SetStartAndDuration(object.GetStartTime() + object.GetDuration() - frames, frames,
                                   true);
        RefreshSceneTimeline(&object);
        return;
    }
    std::vector<CBaseObject*> moved;
    if (SetSpeedChangedDuration(object, frames, &moved))
        RefreshSceneTimeline(&object);
}

// The canvas paints in mode 1 while the panel runs.
class PaintModeScope {
public:
    // An m_Old of -1 means that no mode was swapped, so the destructor has nothing to put back.
    // Restoring in the destructor also covers a panel that throws.
    explicit PaintModeScope(CBaseObject& object) : m_Editor(object.GetEditor()) {
        if (m_Editor)
            m_Old = m_Editor->SwapPaintMode(1);
    }
    ~PaintModeScope() {
        if (m_Editor && m_Old >= 0)
            m_Editor->SwapPaintMode(m_Old);
    }
    PaintModeScope(const PaintModeScope&) = delete;
    PaintModeScope& operator=(const PaintModeScope&) = delete;

private:
    IObjectEditor* m_Editor;
    int m_Old = -1;
};

} // namespace

std::optional<double> CutSplitStartSeconds(const CBaseObject& object, bool backwards, double speed,
                                           double limitSeconds) {
    const IObjectsContainer* container = object.GetContainer();
    const IProject* project = object.GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    if (!container || !(fps > 0))
        return std::nullopt;
    const double now = container->GetCurrentTime(), start = double(object.GetAbsoluteStartTime());
    // At 25 fps, with start 100, duration 200, cursor 150 and speed 2, forwards gives 50 frames,
    // 2000 ms and so 4 s. Backwards counts 150 frames from the end and gives 12 s.
    const double f = backwards ? start + object.GetDuration() - now : now - start;
    const double t = speed * (f * 1000.0 / fps) / 1000.0;
    if (!std::isfinite(t) || t < 0)
        return 0.0;
    return std::min(t, std::max(0.0, limitSeconds));
}

CutSplitOutcome RunCutSplitWizard(CBaseObject& object, const CutSplitWizardHost& host) {
    // The local shared pointer keeps the panel alive through both of its dialogs, even if another
    // one is installed meanwhile.
    const std::shared_ptr<ICutSplitPanel> panel = GetCutSplitPanel();
    if (!panel || !host.descriptor)
        return CutSplitOutcome::NoPanel;
    IObjectGridServices& services = GetObjectGridServices();
    CDstFileDesc* dst = host.descriptor;

    CutSplitPanelRequest request;
    request.descriptor = dst;
    const IProject* project = object.GetProject();
    request.frameRate = project ? project->GetFrameRate() : 0.0;
    request.startSeconds = host.startSeconds;
    request.audioMode = host.audioMode;
    CutSplitPanelResult result;
    {
        // This block bounds the clone's use: request.clone is a raw pointer and must not be used
        // after it. The paint scope is declared after the clone, so the old mode returns before
        // the clone reference goes.
        ObjectRef clone;
        object.CloneInto(&clone, kPanelCloneFlags);
        request.clone = clone.Get();
        if (clone && !clone->GetProject())
            LogMissingProject(object, *clone, host.origin);
        PaintModeScope paint(object);
        result = panel->Run(request);
        if (clone)
            clone->InvalidateWaveforms(0);
    }
    if (!result.ok) {
        host.restore();
        return CutSplitOutcome::Cancelled;
    }

    // The order matters: the undo step is taken before the host changes anything, and the old
    // duration is read before the trims and zones are set. The result tells whether the source's
    // length really changed, by more than 1e-6 ms.
    const auto accept = [&] {
        if (CDiagramEntityContainer* container = object.GetParent()) {
            if (host.snapshot)
                container->Snapshot();
            if (host.markModified || host.snapshot)
                container->SetModified(true);
        }
        const double before = host.sourceDuration();
        host.setTrims(result.startTrim.value_or(0.0), result.endTrim.value_or(kNoTrimEnd));
        host.takeOverZones();
        return std::fabs(host.sourceDuration() - before) > 1e-6;
    };
    const auto frames = [&] { return std::max(1, host.sourceFrames()); };

    // This must be tested before accept runs, because a host's takeOverZones may clear the
    // descriptor's markers, as CMediaAudioSource::TakeZonesFromDestination does.
    if (dst->GetOutputMarkers().empty()) {
        // A plain trim.
        if (accept()) {
            if (host.durationQuestion &&
                services.MessageBoxId(host.durationQuestion, kWarningYesNo) == kYes) {
                Retime(object, frames(), object.IsPlayingBackwards());
            }
            object.InvalidateWaveforms(0);
            object.RefreshWaveform();
        }
        return CutSplitOutcome::Trimmed;
    }

    // A split by the markers.
    const std::optional<unsigned> flags = panel->AskSplitSettings();
    // Nothing has been accepted yet, so restoring the descriptor is enough here and no undo step
    // is left behind.
    if (!flags) {
        host.restore();
        return CutSplitOutcome::SplitCancelled;
    }
    const bool split = *flags & kSplitByMarkers, remove = *flags & kSplitRemoveSource,
               fit = *flags & kSplitFitDuration;
    const bool changed = accept();
    // The default 13 is 8 + 4 + 1, so split and remove are both set and the object is not re-timed
    // here. With 9 (8 + 1) the source stays and is fitted to its new length. Unlike a plain trim,
    // this keeps the start even for backwards playback.
    if (fit && !(remove && split))
        Retime(object, frames(), false);
    if (!remove) {
        if (changed)
            object.InvalidateWaveforms(2);
        object.RefreshWaveform();
    }
    // The whole flag value travels with the message, including the sprite bit, which this function
    // never looks at itself.
    if (split)
        services.PostToCanvas(&object, kCutAndSplitMessage, int(*flags));
    return CutSplitOutcome::Split;
}

} // namespace qc::objects
