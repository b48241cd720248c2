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

// The language key of the warning shown with the device ("ProfileWarnings.Instagram"), or null.
const char* DeviceWarningKey(int device);
// Moves a frame size onto one of the device's presets, for the devices whose formats are strict
// (2, 8, 9, 10 and 11); other devices keep the size. An exact preset wins; then, for aspect
// tolerances 0..9 (aspect = trunc(100 w / h)), a preset of the same width and a height within 39,
// of the same height and a width within 39, or both within 39; then, for the same tolerances, one
// whose area differs by less than 801; then the first preset not larger in area; then the first.
void SnapToDevicePreset(int device, int& width, int& height);

} // namespace qc::project
