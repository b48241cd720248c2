/*
 * Holds the fixed table of device groups and answers whether a group offers an output format type.
 * Each row of the table views one of the lists below, which live as long as the program, so the
 * spans stay valid. A row's position is the group number, and FormatLimitations.cpp uses the same
 * number as a bit in its masks, so rows cannot be reordered here alone.
 */
#include "media/profiles/DeviceGroups.h"

#include <algorithm>

namespace qc::profiles {
namespace {

// Values are output format types, in the order shown. A format position indexes this order, so
// inserting a type in the middle changes what later positions mean.
constexpr std::int32_t kPc[] = {27, 0, 16, 26, 4, 5, 3, 6, 13, 7, 28};
constexpr std::int32_t kDvd[] = {1, 2, 0, 3};
constexpr std::int32_t kPsp[] = {9};
constexpr std::int32_t kIpod[] = {10};
constexpr std::int32_t kPmp[] = {0, 3, 4, 5, 14, 15};
constexpr std::int32_t kMobile[] = {8, 11, 12, 6};
constexpr std::int32_t kZune[] = {8, 5};
constexpr std::int32_t kPs[] = {9, 1};
constexpr std::int32_t kBlackBerry[] = {8, 0, 11};
constexpr std::int32_t kArchos[] = {0, 5};
constexpr std::int32_t kXbox[] = {8, 5, 0, 1};
constexpr std::int32_t kIriver[] = {0, 5};
constexpr std::int32_t kWindowsMobile[] = {5, 0, 3};
constexpr std::int32_t kCreative[] = {0, 5};
constexpr std::int32_t kPlayers[] = {8, 15, 14};
constexpr std::int32_t kWeb[] = {20, 23, 21, 24, 25, 8, 19, 13, 7, 17, 18};
constexpr std::int32_t kAndroid[] = {8};

} // namespace

// clang-format off
const std::array<DeviceGroupRow, kDeviceGroupCount> DeviceGroupTable = {{
    {"Devices_PC", kPc, 1080, "Profile editor for PC", "PC_"},
    {"Devices_DVD", kDvd, 1081, "Profile editor for DVD", "DVD_"},
    {"Devices_PSP", kPsp, 1082, "Profile editor for PSP", "PSP_"},
    {"Devices_iPOD", kIpod, 1083, "Profile editor for iPhone / iPod / iTunes", "iPOD_"},
    {"Devices_PMP", kPmp, 1084, "Profile editor for PMP", "PMP_"},
    {"Devices_Mobile", kMobile, 1085, "Profile editor for Mobiles", "MD_"},
    {"Devices_Zune", kZune, 1086, "Profile editor for Zune", "Zune_"},
    {"Devices_PS", kPs, 1087, "Profile editor for Play Station", "PS_"},
    {"Devices_BLB", kBlackBerry, 1088, "Profile editor for BlackBerry", "BLB_"},
    {"Devices_Archos", kArchos, 1089, "Profile editor for Archos", "Archos_"},
    {"Devices_Xbox", kXbox, 1090, "Profile editor for Xbox", "Xbox_"},
    {"Devices_iRiver", kIriver, 1091, "Profile editor for iRiver", "iRiver_"},
    {"Devices_WMPPC", kWindowsMobile, 1092, "Profile editor for Windows Mobile PPC", "WMPPC_"},
    {"Devices_Creative", kCreative, 1093, "Profile editor for Creative Zen", "Creative_"},
    {"Devices_MP34", kPlayers, 1094, "Profile editor for MP3/MP4 Players", "MP34_"},
    {"Devices_Web", kWeb, 1095, "Profile editor for Web formats", "Web_"},
    {"Devices_Andorid", kAndroid, 1096, "Profile editor for Android formats", "Android_"},
}};
// clang-format on

bool GroupOffersFormat(std::int32_t group, std::int32_t type) {
    // Checked before the cast to size_t, which would turn a negative group into a huge index.
    if (group < 0 || group >= kDeviceGroupCount)
        return false;
    const auto& formats = DeviceGroupTable[std::size_t(group)].formats;
    // The type needs no range check, as an unknown one is simply not found. Group 1 with type 2 is
    // found in {1, 2, 0, 3}; group 2 with type 2 is not.
    return std::find(formats.begin(), formats.end(), type) != formats.end();
}

} // namespace qc::profiles
