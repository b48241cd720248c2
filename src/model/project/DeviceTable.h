#pragma once
// The target devices a project is made for: per device its resolution presets, frame-rate keys
// (frames per second x 1001, ascending), sample rates and channel counts.

#include <span>
#include <string>

namespace qc::project {

constexpr int kDeviceCount = 12;
// The order the property grid offers the devices in.
extern const int kDeviceGridOrder[kDeviceCount - 2];

struct ResolutionPreset {
    const char* name; // as stored ("pixels" and "Custom resolution" are localised when shown)
    int width, height;
};
struct FrequencyEntry {
    const char* name;
    int value;
};

// A device outside 0..11 counts as device 0.
int ClampDevice(int device);
// The resource string of the device's name (26171 + device).
int DeviceNameStringId(int device);
std::span<const ResolutionPreset> DevicePresets(int device);
std::span<const int> DeviceFrameRates(int device);
std::span<const FrequencyEntry> DeviceFrequencies(int device);
std::span<const int> DeviceChannels(int device);

// The list's entry for a current value: the value itself when listed, else the last entry not
// above it, else the first entry (lists ascending; an empty list gives the value back).
int PickListedValue(std::span<const int> list, int value);

} // namespace qc::project
