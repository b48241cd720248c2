#pragma once
// The job item of a tool's conversion: a sequence whose output streams are those of an output
// profile document read from a file.

#include <string>

#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Sequence.h"

namespace qctools {

struct ProfileItem {
    media::Ref<media::IPropertyBag> profile;
    media::Ref<media::ISequence> item;
};

// Reads the profile and makes the sequence with its streams; false with the message in error.
bool MakeProfileItem(const std::string& profilePath, ProfileItem& out, std::string& error);

// After the inputs are added: the profile and its container go to the sequence.
void ApplyProfile(ProfileItem& out);

} // namespace qctools
