#pragma once
// The device groups of the output profiles (PC, DVD, iPhone, ...) and the output format types each
// offers, in the order the converter lists them. A format position is an index into a group's
// format list.

#include <array>
#include <cstdint>
#include <span>

namespace qc::profiles {

constexpr std::int32_t kDeviceGroupCount = 17;
constexpr std::int32_t kOutputFormatTypeCount = 29;

struct DeviceGroupRow {
    const char* key;
    std::span<const std::int32_t> formats; // output format types, in list order
    std::int32_t titleId;                  // the panel shows the language string 20000 + titleId
    const char* title;                     // the English default
    const char* filePrefix;                // of the group's profile files
};

extern const std::array<DeviceGroupRow, kDeviceGroupCount> DeviceGroupTable;

// Whether the group offers the output format type (false for a group or type out of range).
bool GroupOffersFormat(std::int32_t group, std::int32_t type);

} // namespace qc::profiles
