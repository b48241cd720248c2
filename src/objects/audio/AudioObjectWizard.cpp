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

using namespace qc::objects;

namespace {
// "The object is not associated with any video, audio or image resource."
constexpr int kNoResourceText = 24092;
// "Duration of source audio file has been changed. Do you want to change duration ...?"
constexpr int kDurationChangedText = 24047;
constexpr unsigned kErrorOk = 0x201;
} // namespace

std::optional<double> CAudioObject::CutSplitStartSeconds() const {
    const int track = m_FileDesc ? m_FileDesc->m_nCurrentAudioStream : -1;
    const int tracks = m_FileDesc ? int(m_FileDesc->m_MediaInfo.AudioStreams.size()) : 0;
    if (track < 0 || track >= tracks)
        return std::nullopt;
    const double length = (ResourceSyncOffset() + ResourceTailOffset() +
                           m_FileDesc->m_MediaInfo.AudioStreams[std::size_t(track)].Duration) /
                          1000.0;
    return qc::objects::CutSplitStartSeconds(*this, m_PlayingBackwards != 0, GetPlaybackSpeed(),
                                             length);
}

int CAudioObject::SourceDurationFrames() const {
    const IProject* project = GetProject();
    const int frames = FramesOfSourceTime(m_SourceDuration, GetPlaybackSpeed(),
                                          project ? project->GetFrameRate() : 0);
    return std::max(frames, 1);
}

bool CAudioObject::ShowCutAndSplitWizard(bool recordUndo) {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst) {
        GetObjectGridServices().MessageBoxId(kNoResourceText, kErrorOk);
        return false;
    }
    CutSplitWizardHost host;
    host.origin = "CAudioObject::ShowCutAndSplitWizard";
    host.audioMode = true;
    host.descriptor = dst;
    host.startSeconds = CutSplitStartSeconds();
    host.durationQuestion = kDurationChangedText;
    host.snapshot = recordUndo;
    host.sourceDuration = [this] { return m_SourceDuration; };
    host.sourceFrames = [this] { return SourceDurationFrames(); };
    host.setTrims = [this](double start, double end) { SetCuttedOffsets(start, end); };
    host.takeOverZones = [this] { TakeOverEditedZones(); };
    host.restore = [this] { RestoreDestinationFromObject(); };
    return RunCutSplitWizard(*this, host) != CutSplitOutcome::NoPanel;
}
