#pragma once
// The style model catalogue: the ".t7" files of the models folder, each known by the quick MD5 of
// its file, listed in the folder's "models.xml"; the import that moves chosen files into the
// folder; the file choosers the imports ask.
//
// Only files inside the models folder are ever given to the style component: a catalogue entry
// is a plain file name, and a project stores the model's MD5, never a path.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qc::effects::ai {

struct StyleModelRecord {
    std::string md5;      // quick MD5 of the file (hex); compared without regard to case
    std::string fileName; // name with extension, without folder
};

// The models folder: the one set, else the user template folder's "Models/" (empty without a
// user data folder).
std::string ModelsFolder();
// The folder the application keeps its models in (ends in "/"); empty: the default again.
void SetModelsFolder(std::string folder);

// The catalogue as the application keeps it: the one installed at start-up, else the models
// folder's catalogue read on first use (the developer tools).
class IStyleModelCatalogue {
public:
    virtual ~IStyleModelCatalogue() = default;
    virtual std::vector<StyleModelRecord>& Records() = 0;
};
IStyleModelCatalogue& GetStyleModels();
// Held while the records are read or changed where another thread may do the same: the imports
// change them on the UI thread while frames render on preparing threads.
std::recursive_mutex& StyleModelsLock();
void SetStyleModels(std::shared_ptr<IStyleModelCatalogue> catalogue);

// Reads folder + "models.xml" (folder ends in "/"): every element with non-empty "MD5" and
// "fname" whose plain file exists in the folder, then every "*.t7" file no record names (added
// with its name in lower case when that names the same file, and its quick MD5); the catalogue is
// written again when files were added.
std::vector<StyleModelRecord> LoadModelCatalogue(const std::string& folder);
// Drops later records equal to an earlier one in both fields, sorts by file name (case-sensitive)
// and writes the catalogue through ".new" and ".old". False when it could not be written.
bool SaveModelCatalogue(std::vector<StyleModelRecord>& records, const std::string& path);
// Builds the catalogue of the models folder and installs it (start-up).
void InitStyleModels();

// A model's item text: the file name without its extension (from the last dot), first letter
// upper case.
std::string ModelItemText(const std::string& fileName);
// The index of the first record with the MD5 (case-insensitive), -1 when none.
int FindModelByMD5(const std::vector<StyleModelRecord>& records, const std::string& md5);

// The open-file dialogs of the AI effects: the filter, the flags; the chosen paths in order, or
// nothing when cancelled.
class IAiFileChooser {
public:
    virtual ~IAiFileChooser() = default;
    virtual std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                                std::uint32_t flags) = 0;
};
void SetAiFileChooser(std::shared_ptr<IAiFileChooser> chooser);
std::optional<std::vector<std::string>> ChooseAiFiles(const std::string& filter,
                                                      std::uint32_t flags);

extern const char* const kStyleModelFilter; // "models (*.t7)|*.t7||"
// OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST.
constexpr std::uint32_t kStyleModelDialogFlags = 0x200 | 0x800 | 0x1000;

// Moves a file to the destination: a rename onto a new name on one file system, else a copy
// through the program's save (platform/win/SaveFile.h) that is checked against the source's MD5
// before it replaces the destination and before the source is deleted (a failed copy leaves the
// source whole and no destination). A destination that is a folder, FIFO or device is refused
// (logged) and left; a link is followed. False when nothing was moved.
bool MoveFileChecked(const std::string& from, const std::string& to, const std::string& md5);

// Lets the user choose model files and moves them into the models folder; the catalogue is
// written in every case after the dialog. True when at least one file was imported; md5Out the
// imported MD5 when exactly one file was chosen, else empty. notify: the hook below runs after an
// import.
bool ImportStyleModels(bool notify, std::string* md5Out);
// What runs after a notifying import (the properties window rebuilt when it shows a style effect).
void SetStyleModelsImportedHook(void (*hook)());

} // namespace qc::effects::ai
