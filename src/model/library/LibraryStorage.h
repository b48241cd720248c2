#pragma once
// The library as it is stored in a project, scene or pool file: one sub-storage per resource, the
// packed fonts of the text objects and the values of the library section. Reading re-creates each
// resource through its kind, offers to find media that moved, and keeps every record it cannot
// make as a placeholder so that the next save writes it back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/library/LibraryServices.h"
#include "platform/win/FontTypes.h"
#include "platform/win/WinTypes.h"

class CStorageReader;
class CStorageWriter;

namespace qc::library {

// The properties section of a stored library.
extern const FMTID kLibrarySectionFmtid;

// A font that the saved objects use: its id and its face description.
struct UsedFont {
    std::uint64_t id = 0;
    LOGFONTW description;
};

// What a save of the library needs beyond what each resource gets.
struct LibrarySaveOptions : ResourceSaveOptions {
    bool onlyUsedResources = false;
    std::vector<UsedFont> usedFonts;
    // The application setting "Save user fonts when project packing" (PackFonts), as the project
    // writer reads it.
    bool packUserFonts = false;
};

// What a read of the library needs and gives back.
struct LibraryLoadOptions : ResourceLoadOptions {
    // Filled by the read: the ids of the fonts packed in the file.
    std::vector<std::uint64_t> fontIds;
};

// The open-file dialog the library shows to find a moved medium: the initial file name, the filter
// ("title|patterns|...||") and the dialog flags; the chosen full path, or nothing when cancelled.
class IResourceFileChooser {
public:
    virtual ~IResourceFileChooser() = default;
    virtual std::optional<std::string> ChooseFile(const std::string& initialName,
                                                  const std::string& filter, DWORD flags) = 0;
};
// The chooser in use (installed by the user-interface layer); without one nothing is chosen.
void SetResourceFileChooser(std::shared_ptr<IResourceFileChooser> chooser);
std::shared_ptr<IResourceFileChooser> GetResourceFileChooser();

// Flags of the dialog: the file must exist, read-only check box hidden.
constexpr DWORD kFindFileFlags = 0x1004;

// The open-file filter of a kind's missing medium (types 0, 1, 2, 4, 5, 7; empty for others).
const std::string& GetResourceFilter(int type);

// Upper bound on the stored resource count that a read believes.
constexpr std::uint32_t kMaxStoredResources = 1000000;
// Font streams larger than this are not packed or recovered.
constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t(256) << 20;

// Whether a folder name taken from a file is a braced or plain GUID text (and nothing else).
bool IsGuidFolderName(const std::string& name);

} // namespace qc::library
