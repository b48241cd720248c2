/*
 * Translates between ribbon command ids, device and format indices and project preset numbers, and
 * carries stabilisation settings between their controls, memory and the registry. The export half
 * is a set of lookups over constant tables, with commands as the common currency for comparing a
 * choice with a preset. The stabilisation half is driven by one table of rows: a control id finds
 * its row, the row's name finds the application parameter, and the row's type and limits govern
 * how that variable is read and written. Edits and combo choices are stored in memory first and
 * saved afterwards.
 */
#include "ui/converter/ConverterTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/appparams/AppParameters.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

const std::array<ConverterDevice, kDeviceCount>& ConverterDevices() {
    // A row's position must equal its index field, and commands must run consecutively, because
    // the lookups below subtract the first command and index the array directly.
    static const std::array<ConverterDevice, kDeviceCount> devices = {{
        {0,
         ID_EXPORT_FOR_PC,
         "Devices_PC",
         "EXPORT_FOR_PC",
         {27, 0, 16, 26, 4, 5, 3, 6, 13, 7, 28}},
        {1, 25151, "Devices_DVD", "EXPORT_FOR_DVD", {1, 2, 0, 3}},
        {2, 25152, "Devices_PSP", "EXPORT_FOR_PSP", {9}},
        {3, 25153, "Devices_iPOD", "EXPORT_FOR_IPOD", {10}},
        {4, 25154, "Devices_PMP", "EXPORT_FOR_PMP", {0, 3, 4, 5, 14, 15}},
        {5, 25155, "Devices_Mobile", "EXPORT_FOR_MOBILE", {8, 11, 12, 6}},
        {6, 25156, "Devices_Zune", "EXPORT_FOR_ZUNE", {8, 5}},
        {7, 25157, "Devices_PS", "EXPORT_FOR_PS", {9, 1}},
        {8, 25158, "Devices_BLB", "EXPORT_FOR_BLB", {8, 0, 11}},
        {9, 25159, "Devices_Archos", "EXPORT_FOR_ARCHOS", {0, 5}},
        {10, 25160, "Devices_Xbox", "EXPORT_FOR_XBOX", {8, 5, 0, 1}},
        {11, 25161, "Devices_iRiver", "EXPORT_FOR_IRIVER", {0, 5}},
        {12, 25162, "Devices_WMPPC", "EXPORT_FOR_WMPPC", {5, 0, 3}},
        {13, 25163, "Devices_Creative", "EXPORT_FOR_CREATIV", {0, 5}},
        {14, 25164, "Devices_MP34", "EXPORT_FOR_MP34", {8, 15, 14}},
        {15, 25165, "Devices_Web", "EXPORT_FOR_WEB", {20, 23, 21, 24, 25, 8, 19, 13, 7, 17, 18}},
        {16, ID_EXPORT_FOR_ANDROID, "Devices_Andorid", "EXPORT_FOR_ANDROID", {8}},
    }};
    return devices;
}

bool IsShownDevice(int device) {
    return std::find(kShownDevices.begin(), kShownDevices.end(), device) != kShownDevices.end();
}

int DeviceOfCommand(UINT command) {
    // 25165 gives 15, which is shown. 25158 gives 8, which is not, so it falls back to 0, as does
    // a command below the first device, whose difference is negative.
    const int d = int(command) - int(ID_FIRST_DEVICE);
    return IsShownDevice(d) ? d : 0;
}

UINT FormatCommand(int format) {
    if (format >= 0 && format <= 26)
        return ID_FIRST_FORMAT + UINT(format);
    // Format 27 shares its command with format 8, so a command alone does not identify a format;
    // FormatOfCommand needs the device as well.
    if (format == 27)
        return ID_EXPORT_TO_MP4;
    if (format == 28)
        return ID_EXPORT_TO_MTS;
    return 0;
}

int FormatOfCommand(int device, UINT command) {
    if (device < 0 || device >= kDeviceCount)
        return -1;
    // The device's own list settles shared commands: 25108 yields 27 for device 0 but 8 for device
    // 15.
    for (int f : ConverterDevices()[size_t(device)].formats)
        if (FormatCommand(f) == command)
            return f;
    return -1;
}

// Presets are numbered from 1, so preset 7 is element 6; numbers outside 1 to 12 give nullopt.
// Presets 2 and 11 name the same pair.
std::optional<ExportPreset> GetExportPreset(int preset) {
    // A device's command is the first device's plus its number.
    constexpr auto device = [](int number) { return ID_FIRST_DEVICE + UINT(number); };
    // clang-format off
    static const ExportPreset presets[12] = {
        {device(15), ID_EXPORT_TO_YOUTUBE}, {device(15), ID_EXPORT_TO_INSTAGRAM},
        {device(15), ID_EXPORT_TO_VIMEO},   {device(7), ID_EXPORT_TO_PSP},
        {device(10), ID_EXPORT_TO_WMV},     {device(3), ID_EXPORT_TO_M4V},
        {ID_EXPORT_FOR_ANDROID, ID_EXPORT_TO_MP4}, {device(1), ID_EXPORT_TO_DVD},
        {device(15), ID_EXPORT_TO_TWITTER}, {device(15), ID_EXPORT_TO_FACEBOOK},
        {device(15), ID_EXPORT_TO_INSTAGRAM}, {ID_EXPORT_FOR_PC, ID_EXPORT_TO_AVI},
    };
    // clang-format on
    if (preset < 1 || preset > 12)
        return std::nullopt;
    return presets[preset - 1];
}

std::uint32_t PresetWordAfterChoice(std::uint32_t word, int device, int format) {
    const int number = int(word & kPresetNumberMask);
    if (number == 0)
        return word;
    const std::optional<ExportPreset> p = GetExportPreset(number);
    // Commands are compared, not indices, so formats 8 and 27 count as the same choice. A number
    // with no known preset, such as 40, never matches and gets the flag set.
    const bool same = p && device >= 0 && device < kDeviceCount &&
                      p->device == ConverterDevices()[size_t(device)].command &&
                      p->format == FormatCommand(format);
    // Only bit 30 changes. With preset 7, device 16 and format 8 clear it, while device 15 and
    // format 8 set it.
    return same ? word & ~kPresetChangedFlag : word | kPresetChangedFlag;
}

// ---- Stabilisation

const std::vector<StabSetting>& StabSettings() {
    using K = StabControl;
    // isDouble must agree with the parameter's real type, since Store and GetStabValue cast an
    // untyped pointer by it. A combo's high limit must be its item count less one. Rows of kind
    // None have no control, yet still take part in a reset.
    static const std::vector<StabSetting> rows = {
        {"StabShakiness", 28431, K::Edit, false, 1, 10, {}},
        {"StabAccuracy", 28432, K::Edit, false, 1, 15, {}},
        {"StabStepSize", 28433, K::Edit, false, 1, 32, {}},
        {"StabAlgo", 0, K::None, false, 0, 1e9, {}},
        {"StabContrastThreshold", 28434, K::Edit, true, 0, 1, {}},
        {"StabShow", 0, K::None, false, 0, 1e9, {}},
        {"StabVirtualTripod", 0, K::None, false, 0, 1e9, {}},
        {"StabSmoothing", 28440, K::Edit, false, 0, 1000, {}},
        {"StabCamPathAlgo", 28441, K::Combo, false, 0, 2, {28442, 28443, 28444}},
        {"StabMaxShift", 28445, K::Edit, false, -1, 500, {}},
        {"StabMaxAngle", 28446, K::Edit, false, -1, 180, {}},
        {"StabCrop", 28447, K::Combo, false, 0, 1, {28448, 28449}},
        {"StabInvert", 28450, K::Combo, false, 0, 1, {28451, 28452}},
        {"StabRelative", 28453, K::Combo, false, 0, 1, {28454, 28455}},
        {"StabZoom", 28456, K::Edit, false, -100, 100, {}},
        {"StabOptZoom", 28457, K::Combo, false, 0, 2, {28458, 28459, 28460}},
        {"StabZoomSpeed", 28461, K::Edit, true, 0, 5, {}},
        {"StabSmoothZoom", 28462, K::Combo, false, 0, 1, {28463, 28464}},
        {"StabInterpolType", 28465, K::Combo, false, 0, 3, {28466, 28467, 28468, 28469}},
        {"StabSimpleMotionCalculation", 28470, K::Combo, false, 0, 1, {28471, 28472}},
        {"StabSharpen", 0, K::None, true, -1e9, 1e9, {}},
    };
    return rows;
}

const StabSetting* FindStabSetting(UINT control) {
    // Rows without a control all carry id 0, so a zero argument must be rejected or it would match
    // the first of them.
    for (const StabSetting& s : StabSettings())
        if (control && s.control == control)
            return &s;
    return nullptr;
}

namespace {

void* VariableOf(const StabSetting& s) {
    (void)settings::GetAppParams(); // registers the table
    const base::AppParameterEntry* e = base::FindAppParameter(s.name);
    return e ? e->variable : nullptr;
}

double Clamp(const StabSetting& s, double v) {
    return std::clamp(v, s.low, s.high);
}

// Stores the value (clamped); the value stored.
double Store(const StabSetting& s, double v) {
    // Clamping comes before the integer conversion, which keeps the value within what an int32 can
    // hold. The stored value is read back so callers see any dropped fraction.
    void* var = VariableOf(s);
    if (!var)
        return v;
    if (s.isDouble) {
        *static_cast<double*>(var) = Clamp(s, v);
        return *static_cast<double*>(var);
    }
    *static_cast<std::int32_t*>(var) = std::int32_t(Clamp(s, v));
    return *static_cast<std::int32_t*>(var);
}

std::string FormatValue(const StabSetting& s, double v) {
    char text[64];
    if (s.isDouble)
        std::snprintf(text, sizeof text, "%g", v);
    else
        std::snprintf(text, sizeof text, "%d", int(v));
    return text;
}

} // namespace

double GetStabValue(const StabSetting& s) {
    const void* var = VariableOf(s);
    if (!var)
        return 0;
    const double raw = s.isDouble ? *static_cast<const double*>(var)
                                  : double(*static_cast<const std::int32_t*>(var));
    // NaN passes through std::clamp unchanged, so non-finite values are replaced by 0 first. The
    // variable itself is left as it is; ClampStabSettings is what writes the corrected value back.
    return std::isfinite(raw) ? Clamp(s, raw) : Clamp(s, 0);
}

std::string StabEditText(const StabSetting& s) {
    return FormatValue(s, GetStabValue(s));
}

std::optional<std::string> ApplyStabEdit(UINT control, const std::string& text) {
    const StabSetting* s = FindStabSetting(control);
    if (!s || s->kind != StabControl::Edit)
        return std::nullopt;
    // The text is parsed both ways: the row's type picks the number to store, while the
    // floating-point reading serves as what was typed. On an integer row "4.5" stores 4 and
    // differs from 4.5, so the edit is told to show "4".
    const long asInt = std::strtol(text.c_str(), nullptr, 10);
    double asDouble = std::strtod(text.c_str(), nullptr);
    // Text such as "inf" or "nan" parses successfully, so it is turned into 0 here before clamping
    // and comparing.
    if (!std::isfinite(asDouble))
        asDouble = 0;
    const double stored =
        Store(*s, s->isDouble ? asDouble : double(std::clamp<long>(asInt, -1000000, 1000000)));
    base::SaveAppSetting(nullptr, VariableOf(*s), -1);
    // Text without a number reads as 0, so "abc" stays in the edit when 0 is within range, but
    // becomes "1" in a row that starts at 1.
    if (std::fabs(stored - asDouble) > 1e-8)
        return FormatValue(*s, stored);
    return std::nullopt;
}

void ApplyStabCombo(UINT control, int item) {
    const StabSetting* s = FindStabSetting(control);
    // A combo box with nothing selected reports a negative item, which must not be clamped into a
    // real choice. Items past the end are stored as the last one.
    if (!s || s->kind != StabControl::Combo || item < 0)
        return;
    Store(*s, item);
    base::SaveAppSetting(nullptr, VariableOf(*s), -1);
}

void ClampStabSettings() {
    // Changes memory only and saves nothing to the registry. For example, a StabAccuracy of 99
    // becomes 15.
    for (const StabSetting& s : StabSettings())
        if (s.kind != StabControl::None)
            Store(s, GetStabValue(s));
}

void ResetStabSettings() {
    // Includes the rows without a control, which ClampStabSettings skips.
    for (const StabSetting& s : StabSettings())
        if (void* var = VariableOf(s))
            ResetAndSaveAppParameter(nullptr, var, -1);
}

void ResetAndSaveAppParameter(HKEY key, const void* variable, int size) {
    // The variable's address identifies the parameter, so callers must pass the registered
    // variable itself, not a copy.
    const int index = base::FindAppParameterIndex(variable);
    if (index < 0)
        return;
    // The reset must come before the write, since it is the default now in the variable that is to
    // be saved.
    base::ResetAppParameter(index, size);
    if (key)
        base::WriteAppParameter(key, index, size);
    else
        base::SaveAppSetting(nullptr, variable, size);
}

} // namespace qc::ui
