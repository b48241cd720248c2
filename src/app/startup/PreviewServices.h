#pragma once
// What the program gives the scene preview and the builds for playback: the media layer's player,
// the background caching pause and the display kept awake while a preview plays.

#include <functional>

namespace qc::app {

// pauseCaching(true) pauses the background caching threads, (false) resumes them.
void InstallPreviewServices(std::function<void(bool)> pauseCaching);
void RemovePreviewServices();

} // namespace qc::app
