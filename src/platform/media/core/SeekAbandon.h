#pragma once
// Seeks given up from another thread. A reader that decodes on towards a seek's target looks
// between pictures at its own count of abandon requests and at its group's (the readers of one
// scene, named by an address their owner keeps, such as the scene's container): once either
// changed since the read began, the read answers E_ABORT and keeps what it decoded, so a read
// without a new seek goes on towards the same target and a seek elsewhere starts afresh. A player
// that tears down its session for a new seek asks its source to give up the read in progress, so
// the latest seek does not wait for the one before it.

#include <cstdint>

namespace media {

// Source property (PutProperty, any value; the only property a source takes from any thread):
// the read in progress gives up its seek as above. Sources that do not know it answer an error.
inline constexpr const char* kKeyAbandonSeek = "AbandonSeek";
// Media-file property (an unsigned 64-bit address, 0 for none): the group of readers it belongs
// to.
inline constexpr const char* kKeySeekGroup = "SeekGroup";

// The count of abandon requests of a group (0 for a group never abandoned); thread safe.
std::uint64_t SeekGroupGeneration(std::uint64_t group);
// One more abandon request for every reader of the group; thread safe.
void AbandonGroupSeeks(std::uint64_t group);

} // namespace media
