/*
 * Gives the profile managers the stored converter choices by group, position and format, reading
 * and writing the arrays of the settings object directly. An index out of range reads as 0 and is
 * ignored when writing, while the stored values themselves are not checked. A setter changes
 * memory only; SaveRegistrySettings has to be called to keep the choice.
 */
#include "settings/appregistry/RegistryProfileSelection.h"

namespace qc::settings {
namespace {

bool InGroups(std::int32_t group) {
    return group >= 0 && group < kDeviceGroupCount;
}
bool InSlots(std::int32_t slot) {
    return slot >= 0 && slot < kProfileSlotCount;
}
bool InPirrot(std::int32_t format) {
    return format >= 0 && format < kPirrotSlotCount;
}

} // namespace

std::int32_t CRegistryProfileSelection::GetUsedFormat(std::int32_t group) const {
    return InGroups(group) ? m_settings.m_UsedFormat[group] : 0;
}

void CRegistryProfileSelection::SetUsedFormat(std::int32_t group, std::int32_t position) {
    if (InGroups(group))
        m_settings.m_UsedFormat[group] = position;
}

std::int32_t CRegistryProfileSelection::GetUsedProfile(std::int32_t group,
                                                       std::int32_t position) const {
    // Both indexes are checked before the array is touched; a valid group with a bad position also
    // gives 0.
    return InGroups(group) && InSlots(position) ? m_settings.m_UsedProfile[group][position] : 0;
}

void CRegistryProfileSelection::SetUsedProfile(std::int32_t group, std::int32_t position,
                                               std::int32_t index) {
    if (InGroups(group) && InSlots(position))
        m_settings.m_UsedProfile[group][position] = index;
}

std::int32_t CRegistryProfileSelection::GetUsedPirrotProfile(std::int32_t format) const {
    return InPirrot(format) ? m_settings.m_UsedPirrotProfile[format] : 0;
}

void CRegistryProfileSelection::SetUsedPirrotProfile(std::int32_t format, std::int32_t index) {
    if (InPirrot(format))
        m_settings.m_UsedPirrotProfile[format] = index;
}

} // namespace qc::settings
