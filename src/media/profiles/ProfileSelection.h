#pragma once
// The remembered converter selection that the profile managers read and write back: the format
// position of each device group ("UsedFormat_%i"), the profile index of each group and position
// ("UsedProfile_%i_%i") and the voice recorder's profile index of each format
// ("UsedPirrotProfile_%i"), saved with the application's registry settings.

#include <cstdint>

namespace qc::profiles {

class IProfileSelectionStore {
public:
    virtual ~IProfileSelectionStore() = default;
    // Values outside the arrays read 0 and are not written.
    virtual std::int32_t GetUsedFormat(std::int32_t group) const = 0;
    virtual void SetUsedFormat(std::int32_t group, std::int32_t position) = 0;
    virtual std::int32_t GetUsedProfile(std::int32_t group, std::int32_t position) const = 0;
    virtual void SetUsedProfile(std::int32_t group, std::int32_t position, std::int32_t index) = 0;
    virtual std::int32_t GetUsedPirrotProfile(std::int32_t format) const = 0;
    virtual void SetUsedPirrotProfile(std::int32_t format, std::int32_t index) = 0;
    virtual void SaveRegistrySettings() = 0;
};

} // namespace qc::profiles
