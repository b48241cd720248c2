#pragma once
// The remembered converter selection of the registry settings ("UsedFormat_%i",
// "UsedProfile_%i_%i", "UsedPirrotProfile_%i") as the profile managers read and write it.

#include "media/profiles/ProfileSelection.h"
#include "settings/appregistry/RegistrySettings.h"

namespace qc::settings {

class CRegistryProfileSelection final : public profiles::IProfileSelectionStore {
public:
    explicit CRegistryProfileSelection(CRegistrySettings& settings) : m_settings(settings) {}

    std::int32_t GetUsedFormat(std::int32_t group) const override;
    void SetUsedFormat(std::int32_t group, std::int32_t position) override;
    std::int32_t GetUsedProfile(std::int32_t group, std::int32_t position) const override;
    void SetUsedProfile(std::int32_t group, std::int32_t position, std::int32_t index) override;
    std::int32_t GetUsedPirrotProfile(std::int32_t format) const override;
    void SetUsedPirrotProfile(std::int32_t format, std::int32_t index) override;
    void SaveRegistrySettings() override { m_settings.SaveRegistrySettings(); }

private:
    CRegistrySettings& m_settings;
};

} // namespace qc::settings
