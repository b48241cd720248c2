#pragma once
// The output profiles as the writer of this FFmpeg build can write them: which output format types
// can be written at all (the converter greys the others, with the reason as their tip), and a
// stored profile fitted to its writer when it is loaded or edited.

#include <cstdint>
#include <string>

#include "platform/media/writer/WriterFit.h"

namespace media {
class IPropertyBag;
}

namespace qc::profiles {

// Whether the output format type can be written in some device group: its container can be, and
// one of the video codecs its lists offer (the audio codecs, for a format without video ones) has
// an encoder the container stores. The reason in words when not.
bool FormatHasWriter(std::int32_t type, std::string* reason = nullptr);

// Fits a profile of the format type (offered in the device group) to the writer: an audio codec
// the build cannot write gives way to the first of the format's list it can (in that codec's
// default settings), then the settings move to what the encoders and the container take. The
// container is the profile's "ContainerType", else the format's. The changes are in words; not
// writable (with the reason) when nothing mends it, the profile then left as it was.
::media::WriterFit FitProfileToFormat(::media::IPropertyBag& profile, std::int32_t type,
                                      std::int32_t group);

} // namespace qc::profiles
