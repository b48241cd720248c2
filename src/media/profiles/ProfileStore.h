#pragma once
// An output profile store: the profiles of one product (the editor's export, the converter, the
// stabilisation tool, the voice recorder's audio profiles) kept in its profile folders, and the
// choices that media files opened for it read. CreateProfileStore makes the product's manager:
// CProfileManager (ProfileManager.h) for "Quillcut", "Tessalon" and "Ormbrel",
// CPirrotProfileManager (PirrotProfileManager.h) for "Pirrot".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/profiles/ProfileSelection.h"
#include "model/filedesc/FileDesc.h"

namespace qc::profiles {

class CProfileManager;
class CPirrotProfileManager;

class IProfileStore : public IFileDescProfileManager {
public:
    // 1 when the store is ready, 0 when a profile system could not be made.
    virtual std::int32_t IsReady() const = 0;
    virtual const std::string& GetProductName() const = 0;
    virtual const std::string& GetFolderName() const = 0;
};

// What a manager is built with besides its product words.
struct ProfileManagerOptions {
    std::string installFolder;                      // ends in "/": the factory profile folders
    IProfileSelectionStore* selection = nullptr;    // the remembered selection (may be null)
    std::function<void(const std::string&)> splash; // the splash screen's status text
    // New default profiles leave the frame size and rate open, so the project's stand (the
    // editor's export: it writes the project's frame unless a profile fixes one).
    bool openFrameDefaults = false;
    // The voice recorder's store saves the stand-in default of a list that restored empty at
    // once; a lister (the tools) keeps it in memory and writes nothing.
    bool saveRestoredDefaults = true;
};

// The product's manager; flags carries the default colour space of the files opened for it
// (0x8000001C for the editor, 0 for the converter tools).
std::unique_ptr<IProfileStore> CreateProfileStore(const std::string& product,
                                                  const std::string& folder, std::uint64_t flags,
                                                  ProfileManagerOptions options = {});

// The store as the manager it is (null for another kind).
CProfileManager* AsProfileManager(IProfileStore* store);
CPirrotProfileManager* AsPirrotProfileManager(IProfileStore* store);

} // namespace qc::profiles
