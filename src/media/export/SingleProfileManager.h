#pragma once
// An output profile manager that knows one profile document: what a run without the profiles
// window exports with.

#include <cstdint>

#include "model/filedesc/FileDesc.h"
#include "platform/media/core/PropertyBag.h"

namespace qc::exporting {

class CSingleProfileManager final : public IFileDescProfileManager {
public:
    CSingleProfileManager(media::Ref<media::IPropertyBag> profile, std::int32_t container)
        : m_profile(std::move(profile)), m_container(container) {}
    std::uint64_t GetDefaultColorSpace() const override { return kDefaultDecodeColorSpace; }
    media::Ref<media::IPropertyBag> GetSelectedProfile() const override { return m_profile; }
    std::int32_t GetOutputFormatType() const override { return kFormatType; }
    std::int32_t GetFormatContainer(std::int32_t type) const override {
        return type == kFormatType ? m_container : 0;
    }

private:
    // A type of our own for the one row the manager knows.
    static constexpr std::int32_t kFormatType = 1000;
    media::Ref<media::IPropertyBag> m_profile;
    std::int32_t m_container;
};

} // namespace qc::exporting
