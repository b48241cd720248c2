#pragma once
// The waveform peaks the caching workers compute for the media objects. A request climbs from an
// audio effect to the object that holds its audio, deep-copies that object and queues the copy
// with the project and the scene; a worker re-opens the copy's source, computes the peaks of the
// copy and copies them into the live object's waveform cache.

#include <memory>

#include "model/objectbase/BaseObject.h"
#include "model/renderingthreads/RenderingThreads.h"

namespace qc::audio {

// The peak command of the object for the rendering threads; null when nothing is to be queued
// (no source object with a resource, audio track -1, the object's peaks being computed, no copy).
std::unique_ptr<CWavePeakCommand> MakeObjectWavePeakCommand(CRenderingThreads& threads,
                                                            CBaseObject* object);
// Lets the rendering threads queue the media objects' peaks.
void InstallObjectWavePeakJobs(CRenderingThreads& threads);

} // namespace qc::audio
