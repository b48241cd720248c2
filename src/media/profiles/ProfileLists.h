#pragma once
// What the two profile managers share: the profile at an index of a list (index -1: the current
// one), and the Windows Media / Real Media codec lists read from a media-file object.

#include <cstdint>
#include <string>
#include <vector>

#include "media/profiles/ProfileManager.h"
#include "platform/media/core/MediaFile.h"

namespace qc::profiles {

// The profile at the index (-1: current) of the list, or null (no list, outside the list).
media::Ref<media::IPropertyBag> ProfileAt(media::IProfileSystem* system, std::int32_t index,
                                          std::int32_t current);
// Writes the list to the user's profile file at path (nothing without a list); a failure is
// logged with the path.
void SaveProfileList(media::IProfileSystem* system, const std::string& path);
// Whether the folder is there or could be made: its nearest existing ancestor is a folder this
// process may write (looking a profile file up creates no folder).
bool FolderCouldHold(const std::string& folder);
// Puts the document at the index (-1: current) when the index is within the list.
void ReplaceProfileAt(media::IProfileSystem* system, media::IPropertyBag* document,
                      std::int32_t index, std::int32_t current);

// A media-file object with its output format number set, logged as the managers log it ("what"
// names it: "wm", "rm"); null, logged, when none can be made.
media::Ref<media::IMediaProfile> CreateCodecLister(std::int32_t outputFormat, const char* what);
// Fills the audio codec list: each codec's formats with their descriptions; the codec's name and
// number from its first format (the codec tag when byTag, else the codec id). logCodecs writes a
// line per codec and format.
void ReadAudioCodecs(media::IMediaProfile* lister, std::vector<WMAudioCodec>& codecs,
                     bool logCodecs, bool byTag);

} // namespace qc::profiles
