// The video object's two modal editors: the cropping editor, whose region becomes the cut borders,
// and the cutting-and-splitting wizard over the source's destination descriptor.

#include <algorithm>

#include "base/appparams/AppParameters.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/mediaedits/CroppingEditor.h"
#include "objects/mediaedits/CutSplitPanel.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/video/VideoObject.h"

using namespace qc::objects;

namespace {
// "The object is not associated with any video, audio or image resource."
constexpr int kNoResourceText = 24092;
// "Duration of source video file has been changed. Do you want to change duration ...?"
constexpr int kDurationChangedText = 24016;
constexpr unsigned kErrorStyle = 513;
} // namespace

// The stored borders are distances from the frame's edges while the editor works on a rectangle,
// so they are converted on the way in and back on the way out. With w = 1920, left 100 and right
// 200 the region spans 100 to 1720, and 1920 - 1720 gives 200 again. True is returned only for an
// accepted edit.
bool CVideoObject::ShowCroppingEditor() {
    if (!m_VideoResource) {
        GetObjectGridServices().MessageBoxId(kNoResourceText, kErrorStyle);
        return false;
    }
    const std::shared_ptr<ICroppingEditor> editor = GetCroppingEditor();
    if (!editor)
        return false;
    const int w = std::max(0, m_VideoResource->m_nImageSizeCX);
    // This height follows the source's aspect, rounded down to a multiple of 4: 720 x 576 with a
    // 16:9 aspect gives 720 * 9 / 16 = 405, then 404. Both conversions must use the same h, or the
    // bottom border would shift.
    const int h = std::max(0, GetCropDisplayHeight());
    const RECT& b = m_Settings.CuttedBorders;
    CroppingEditorRequest request;
    request.object = this;
    request.width = w;
    request.height = h;
    request.region = RECT{b.left, b.top, LONG(w) - b.right, LONG(h) - b.bottom};
    if (IObjectsContainer* container = GetContainer()) {
        // Subtracted in 64 bits and clamped to 0..duration, so a cursor outside the object opens
        // the editor at the nearer end. A negative duration counts as 0, which keeps the clamp's
        // bounds in order.
        const std::int64_t local =
            std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime();
        request.currentFrame = int(std::clamp<std::int64_t>(local, 0, std::max(0, GetDuration())));
    }
    request.frameMode = qc::base::GetAppParameterInt("ShowWindowsShadow", 1) != 0 ? 2 : 0;
    if (!editor->Edit(request))
        return false;
    const RECT region = NormalizeCropRegion(request.region, w, h);
    // The snapshot has to precede the assignment, so that undo brings back the old borders. A
    // cancelled edit has already returned and leaves no undo step.
    if (CDiagramEntityContainer* container = GetParent())
        container->Snapshot();
    m_Settings.CuttedBorders =
        RECT{region.left, region.top, LONG(w) - region.right, LONG(h) - region.bottom};
    ShowBordersRow();
    InvalidateFromHere();
    return true;
}

bool CVideoObject::ShowCutAndSplitWizard(bool fromMenu) {
    IObjectGridServices& services = GetObjectGridServices();
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst) {
        services.MessageBoxId(kNoResourceText, kErrorStyle);
        return false;
    }
    if (HasMix()) {
        services.MessageBoxKey("Errors.EditContentWithTransition", kErrorStyle, "");
        return false;
    }
    CutSplitWizardHost host;
    host.origin = "CVideoObject::ShowCutAndSplitWizard";
    host.descriptor = dst;
    const auto& streams = m_FileDesc->m_MediaInfo.VideoStreams;
    if (!streams.empty()) {
        const int current =
            std::clamp<int>(m_FileDesc->m_nCurrentVideoStream, 0, int(streams.size()) - 1);
        const CResourceObject* resource = m_VideoResource.Get();
        // The sum is in milliseconds; the division below turns it into seconds for the start
        // position.
        const double length = GetResourceTailOffset(resource) + GetResourceSyncOffset(resource) +
                              streams[std::size_t(current)].Duration;
        host.startSeconds = CutSplitStartSeconds(*this, m_Settings.PlayingBackwards != 0,
                                                 GetPlaybackSpeed(), length / 1000.0);
    }
    host.durationQuestion = kDurationChangedText;
    host.markModified = fromMenu;
    host.sourceDuration = [this] { return m_SourceDuration; };
    host.sourceFrames = [this] {
        return FramesOfSourceTime(m_SourceDuration, GetPlaybackSpeed(), ObjectFrameRate(*this));
    };
    host.setTrims = [this](double start, double end) { SetCuttedOffsets(start, end); };
    host.takeOverZones = [this] { TakeOverEditedZones(); };
    // Rebuilds the descriptor from the object's own fields. The leads are set first because the
    // output lead-in is read right after them and the zones are shifted back by it; the joiner is
    // recreated last, over the finished descriptor. dst is a raw pointer, so the descriptor must
    // outlive the wizard's run.
    host.restore = [this, dst] {
        dst->ClearMarkers();
        dst->SetLeads(GetResourceSyncOffset(m_VideoResource.Get()),
                      GetResourceTailOffset(m_VideoResource.Get()));
        const double lead = dst->GetOutputLeadIn();
        dst->SetZones(ShiftedZones(m_DeleteZones, -lead), ShiftedZones(m_AllDeleteZones, -lead));
        dst->SetTrims(m_CuttedOffset, m_CuttedROffset);
        ReCreateFileJoiner();
    };
    const CutSplitOutcome outcome = RunCutSplitWizard(*this, host);
    if (outcome == CutSplitOutcome::NoPanel)
        return false;
    // A cancel drops the cache too; just a missing panel skips this.
    InvalidateCache();
    return outcome != CutSplitOutcome::Cancelled;
}
