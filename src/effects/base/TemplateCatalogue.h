#pragma once
// The template catalogue effects with templates share (particles, face landmarks): project files
// whose scenes each hold an object with the effect set up, listed from a shipped and a user folder
// through each folder's catalogue "templates.xml"; the file chooser and the import of files (or of
// a downloaded set) into the user folder; the template rows' items.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/project/Project.h"

class CParameterEnum;

namespace qc::effects {

struct TemplateRecord {
    std::string md5;   // quick MD5 of the file (hex); compared without regard to case
    std::string path;  // full path
    std::string title; // shown in the "TemplateFile" list
};

// A template list as the application settings keep it.
class ITemplateList {
public:
    virtual ~ITemplateList() = default;
    virtual std::vector<TemplateRecord>& Records() = 0;
    // The user's template folder (ends in "/"); imports are copied there.
    virtual std::string UserFolder() const = 0;
};

// The open-file dialog the import asks: the filter and the flags; the chosen paths in order, or
// nothing when cancelled.
class ITemplateFileChooser {
public:
    virtual ~ITemplateFileChooser() = default;
    virtual std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                                std::uint32_t flags) = 0;
};
void SetTemplateFileChooser(std::shared_ptr<ITemplateFileChooser> chooser);
extern const char* const kTemplateFileFilter;
// OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST.
constexpr std::uint32_t kTemplateDialogFlags = 0x200 | 0x800 | 0x1000;

// The message shown when a chosen file cannot be copied (the path); none by default.
void SetTemplateCopyFailedHook(void (*hook)(const std::string& path));

// Reads one folder (ending in "/"): the catalogue's records whose file exists, then every ".vproj"
// file no record names (added with its quick MD5, lower-case name and title); the catalogue is
// written again when files were added. Appends to `records`.
void ReadTemplateFolder(const std::string& folder, std::vector<TemplateRecord>& records);
// Drops later records that repeat an earlier path or MD5, sorts by title (by path without one),
// then writes the records that lie in the catalogue's folder to catalogue + ".new" and replaces
// the catalogue (".old" kept). False when the file could not be written.
bool SaveTemplateCatalogue(std::vector<TemplateRecord>& records, const std::string& catalogue);
// A file name taken from a catalogue: a plain name (no folder part, not "." or "..").
bool IsPlainFileName(const std::string& name);
// The title of a template project file (its "Title"), or empty when it does not open.
std::string ReadTemplateTitle(const std::string& path);
// The template file of a list index opened as a project; null for an index outside the list or
// a file that does not open.
MyMem::TRefPtr<qc::project::CProject> OpenTemplateProject(const std::vector<TemplateRecord>& list,
                                                          int index);
// The "TemplateFile" items: "%i. %s" (position from 1, title) with the list index as value.
void FillTemplateFileItems(CParameterEnum& items, const std::vector<TemplateRecord>& list);
// The "Template" items: one per scene of the file (its title, the scene index), then -1.
void FillTemplateSceneItems(CParameterEnum& items, const qc::project::CProject& project);

// Lets the user choose template files and copies them into the list's user folder; true when at
// least one was imported. md5Out: the imported file's MD5 when exactly one was chosen, else empty.
bool ImportTemplateFilesInto(ITemplateList& list, std::string* md5Out);
// The import of given files (no dialog).
bool ImportFilesInto(ITemplateList& list, const std::vector<std::string>& files,
                     std::string* md5Out);

// Downloads the template set at `url` with the background downloader (the caller waits for its
// end) and imports it into the list's user folder; true when the list gained it. A failed
// download is logged as "<what> were not downloaded: result <n>".
bool DownloadTemplateSetInto(ITemplateList& list, const std::string& url, const char* what,
                             std::string* md5Out);

} // namespace qc::effects
