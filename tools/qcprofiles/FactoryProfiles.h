#pragma once
// The factory output profiles the program ships: one compact table of what each profile writes,
// per device group and output format type, turned into profile documents whose names and
// descriptions are made from their formats (ProfileNames.h). qcprofilegen writes them as the
// profile files the managers read beside the program.
//
// The settings follow the formats' standards (DVD, VCD, PSP) and the upload recommendations the
// video sites publish (codec, frame size, bit rate, sound); "original size" profiles leave the
// frame size and rate open (0) and ask a constant rate factor of encoders that have one.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/core/PropertyBag.h"

namespace qctools {

struct FactoryProfile {
    std::int32_t group;
    std::int32_t type;
    media::Ref<media::IPropertyBag> document;
};

// Every factory profile of the converter's offered groups, in list order per group and type.
std::vector<FactoryProfile> BuildFactoryProfiles();

// The voice recorder's audio profiles: recorder format (RecorderFormatTable order) and document.
std::vector<FactoryProfile> BuildRecorderProfiles();

} // namespace qctools
