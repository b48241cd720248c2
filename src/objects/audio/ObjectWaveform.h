#pragma once
// The waveform and peak passes of a media object: they find the object that holds the audio
// (walking up from an audio effect), check its source, and run the passes of the audio layer over
// a private copy (interactive) or over the object's own reader (background).

#include "audio/reader/WaveformPasses.h"
#include "model/objectbase/BaseObject.h"

namespace qc::audio {

// The effect limit index a reader gets for the object: an audio effect's position among its
// parent's children; for a media object -1, or 0 with mode 1 (the audio without its effects).
int WaveformEffectIndex(CBaseObject* object, int mode);

enum class AudioPass { Waveform, Peak };
// True when the cache already has peaks, the waveform pass completed, or the peak pass ended
// without a cancel.
bool AnalyseObjectAudio(WaveformCache& cache, AudioPass pass, CBaseObject* object, int mode);
inline bool ComputeObjectWaveform(WaveformCache& cache, CBaseObject* object) {
    return object &&
           AnalyseObjectAudio(cache, AudioPass::Waveform, object, object->GetWaveform().Mode);
}
inline bool ReadObjectPeak(WaveformCache& cache, CBaseObject* object, int mode) {
    return AnalyseObjectAudio(cache, AudioPass::Peak, object, mode);
}
// Lets objects compute their waveform at once when there is no waveform worker.
void InstallObjectWaveforms();
// 0 nothing done, 1 peaks present or completed, 2 cancelled.
std::int32_t ComputeWaveformInBackground(WaveformCache& cache, WaveformJobLink& link,
                                         CBaseObject* object, int mode, bool sourcePane);

} // namespace qc::audio
