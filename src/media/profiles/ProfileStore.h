#pragma once
// An output profile store: the profiles of one product (the editor's export, the converter, the
// stabilisation tool, the voice recorder's audio profiles) kept in its profile folder, and the
// choices that media files opened for it read. Until the profiles themselves are built, a store
// knows no profile and is ready as soon as it exists.

#include <cstdint>
#include <memory>
#include <string>

#include "model/filedesc/FileDesc.h"

namespace qc::profiles {

class IProfileStore : public IFileDescProfileManager {
public:
    // 1 when the store is ready, 0 when its profile system could not be made.
    virtual std::int32_t IsReady() const = 0;
    virtual const std::string& GetProductName() const = 0;
    virtual const std::string& GetFolderName() const = 0;
};

// A store of the product's profiles in its folder; flags carries the default colour space of the
// files opened for it (0x8000001C for the editor, 0 for the converter tools).
std::unique_ptr<IProfileStore> CreateProfileStore(const std::string& product,
                                                  const std::string& folder, std::uint64_t flags);

} // namespace qc::profiles
