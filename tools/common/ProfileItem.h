#pragma once
// The job item of a tool's conversion: a sequence whose output streams are those of an output
// profile document read from a file.

#include <cstdint>
#include <string>

#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Sequence.h"

namespace qctools {

struct ProfileItem {
    media::Ref<media::IPropertyBag> profile;
    media::Ref<media::ISequence> item;
    std::int32_t container = 0; // used when the profile's "ContainerType" is not positive
};

// Reads the profile and makes the sequence with its streams; false with the message in error.
bool MakeProfileItem(const std::string& profilePath, ProfileItem& out, std::string& error);
// The same for a profile at hand (a stored profile of a manager) and its format's container.
bool MakeProfileItem(media::Ref<media::IPropertyBag> profile, std::int32_t container,
                     ProfileItem& out, std::string& error);

// After the inputs are added: the profile and its container go to the sequence.
void ApplyProfile(ProfileItem& out);

} // namespace qctools
