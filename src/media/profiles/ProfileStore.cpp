/*
 * Makes a profile store that takes its product name, folder name and flags once, at construction,
 * and hands them back unchanged; callers hold it through the IProfileStore interface.
 */
#include "media/profiles/ProfileStore.h"

namespace qc::profiles {
namespace {

class CProfileStore final : public IProfileStore {
public:
    // The strings come by value and are moved in, so the store owns its copies.
    CProfileStore(std::string product, std::string folder, std::uint64_t flags)
        : m_product(std::move(product)), m_folder(std::move(folder)), m_flags(flags) {}
    std::int32_t IsReady() const override { return 1; }
    const std::string& GetProductName() const override { return m_product; }
    const std::string& GetFolderName() const override { return m_folder; }
    std::uint64_t GetDefaultColorSpace() const override { return m_flags; }

private:
    std::string m_product;
    std::string m_folder;
    std::uint64_t m_flags;
};

} // namespace

std::unique_ptr<IProfileStore> CreateProfileStore(const std::string& product,
                                                  const std::string& folder, std::uint64_t flags) {
    return std::make_unique<CProfileStore>(product, folder, flags);
}

} // namespace qc::profiles
