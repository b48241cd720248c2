#pragma once
// The audio of a media file as the synchronisation reads it: decoded and resampled to 8000 Hz mono
// 16-bit PCM.

#include <cstdint>
#include <memory>
#include <string>

#include "base/audiosync/AudioSync.h"
#include "platform/win/BoundedFile.h"

namespace qc {

// Largest media file read for its audio (decoded a block at a time, never whole).
constexpr fsutil::FileCap kAudioSyncFileCap{std::uint64_t(64) << 30, "media file"};

// Null when the file is not a regular file within the cap, cannot be opened or has no audio
// stream; error (when given) then receives "<path>: <reason>". The audio track counts the file's
// audio streams from 0; -1 takes the best one.
[[nodiscard]] std::unique_ptr<IAudioSyncSource>
OpenAudioFileSource(const std::string& path, std::string* error = nullptr, int audioTrack = -1);

} // namespace qc
