#pragma once
// The export targets of the converter window: the 17 devices with the output formats each offers,
// the 29 output formats, the export presets a project may carry, and the stabilisation settings
// with their limits, defaults and persistence.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/win/WinTypes.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

constexpr UINT ID_FIRST_DEVICE = ID_EXPORT_FOR_PC, ID_LAST_DEVICE = ID_EXPORT_FOR_ANDROID;
constexpr UINT ID_FIRST_FORMAT = ID_EXPORT_TO_AVI, ID_LAST_FORMAT = ID_EXPORT_TO_MTS;
constexpr int kDeviceCount = 17;
constexpr int kFormatCount = 29;

struct ConverterDevice {
    int index;
    UINT command;
    const char* rowName;
    const char* icon;
    std::vector<int> formats; // format indices, in the order the device offers them
};
const std::array<ConverterDevice, kDeviceCount>& ConverterDevices();
// The devices the ribbon offers, in their order.
constexpr std::array<int, 8> kShownDevices = {0, 15, 3, 16, 1, 7, 10, 5};
bool IsShownDevice(int device);
// The device a device command selects: its index when the ribbon shows it, else 0.
int DeviceOfCommand(UINT command);

// The command of an output format (25100 + k up to 26; 27 is the PC's MP4 on 25108; 28 is 25127).
UINT FormatCommand(int format);
// The first format of the device's list whose command is c, or -1 when it offers none.
int FormatOfCommand(int device, UINT command);

// An export preset of a project: the device and format commands it names.
struct ExportPreset {
    UINT device;
    UINT format;
};
std::optional<ExportPreset> GetExportPreset(int preset);
// The preset word of a project: the number in the low 24 bits, the changed-by-user flag in bit 30.
constexpr std::uint32_t kPresetNumberMask = 0xFFFFFF;
constexpr std::uint32_t kPresetChangedFlag = 1u << 30;
// The word after a device or format choice: bit 30 set when the current choice differs from the
// preset's, cleared when it matches; words without a preset stay as they are.
std::uint32_t PresetWordAfterChoice(std::uint32_t word, int device, int format);

// ---- Stabilisation settings

enum class StabControl { Edit, Combo, None };
struct StabSetting {
    const char* name; // the application parameter
    UINT control;     // 0 when no control shows it
    StabControl kind;
    bool isDouble;
    double low, high;        // the range of an edit or the last item index of a combo
    std::vector<UINT> items; // a combo's item strings
};
// In table order (the order of "Reset to defaults").
const std::vector<StabSetting>& StabSettings();
const StabSetting* FindStabSetting(UINT control);
// The setting's current value (clamped into its range first).
double GetStabValue(const StabSetting& s);

// A typed text of a stabilisation edit: the number clamped into the row's range, stored and written
// to the registry at once. Returns the text the edit must show instead when the stored value
// differs from the typed number (integers in decimal, doubles as "%g"); nullopt leaves the text.
std::optional<std::string> ApplyStabEdit(UINT control, const std::string& text);
// A chosen combo item: stored and written.
void ApplyStabCombo(UINT control, int item);
// Brings every stored value into its range (values read from an edited hive).
void ClampStabSettings();
// Every setting of the table back to its default, in table order, each written to the registry.
void ResetStabSettings();
// The text of an edit for the current value.
std::string StabEditText(const StabSetting& s);

// Puts one application parameter back to its default and writes it (the application key under
// the current user when no key is given); nothing when the variable is not in the table.
void ResetAndSaveAppParameter(HKEY key, const void* variable, int size);

} // namespace qc::ui
