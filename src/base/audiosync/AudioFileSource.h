#pragma once
// The audio of a media file as the synchronisation reads it: decoded and resampled to 8000 Hz mono
// 16-bit PCM.

#include <memory>
#include <string>

#include "base/audiosync/AudioSync.h"

namespace qc {

// Null when the file cannot be opened or has no audio stream.
std::unique_ptr<IAudioSyncSource> OpenAudioFileSource(const std::string& path);

} // namespace qc
