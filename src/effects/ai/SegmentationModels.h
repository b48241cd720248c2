#pragma once
// The catalogue of installed segmentation models: pairs of files "<name>.<code>1" and
// "<name>.<code>2" in the user's segmentation folder, listed in its "models.xml"; the codes are
// "sgfb", "sgedg", "sghq" and "sgmb". The list is kept behind ISegmentationCatalogue so the
// application settings can own it; until one is installed an in-memory list over the user
// template folder's "Segmentation/", read on first use, serves.
//
// "models.xml" is written in its own layout (CR LF line ends, attribute values escaped) to
// "models.xml.new", then the old file is moved to "models.xml.old" and the new one takes its name;
// it is read with pugixml. Read back, every child element
// of the document element with both "ext" and "fname" gives an entry, kept only when the code is
// one of the four, the name is a plain file name (no folder part) and both files exist.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc::effects::ai {

struct SegmentationModel {
    std::string code; // lower case
    std::string name; // file name without folder and extension
};

class ISegmentationCatalogue {
public:
    virtual ~ISegmentationCatalogue() = default;
    virtual std::vector<SegmentationModel>& Models() = 0;
    // The segmentation folder, ending in "/".
    virtual std::string Folder() const = 0;
};
ISegmentationCatalogue& GetSegmentationCatalogue();
void SetSegmentationCatalogue(std::shared_ptr<ISegmentationCatalogue> catalogue);
// A fresh catalogue over the folder, read as at start-up (ReadSegmentationFolder).
void InitSegmentationCatalogue(const std::string& folder);

bool IsSegmentationCode(const std::string& code);
// "Segm." + the upper-case code from the language, else the built-in name, else the upper-case
// code.
std::string SegmentationModelName(const std::string& code);
// 1 for "sghq", 2 for "sgedg", 128 for the others (without regard to case).
std::int32_t SegmentationVariant(const std::string& code);
// The pair's base path: folder + name + "." + code (without the trailing digit).
std::string SegmentationModelBase(const std::string& folder, const SegmentationModel& model);
bool SegmentationPairExists(const std::string& folder, const SegmentationModel& model);

// The start-up reading: "models.xml", then every "*.sg*" file of the folder whose pair is complete
// and not listed yet; the catalogue is written again when the scan added any.
std::vector<SegmentationModel> ReadSegmentationFolder(const std::string& folder);
// Drops repeated entries (same code and name, the first kept), sorts by name (case-sensitive)
// and writes "models.xml". False when the file could not be written.
bool SaveSegmentationCatalogue(std::vector<SegmentationModel>& models, const std::string& folder);

// The open-file dialog of the import: the chosen paths, or nothing when cancelled.
class IModelFileChooser {
public:
    virtual ~IModelFileChooser() = default;
    virtual std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                                std::uint32_t flags) = 0;
};
void SetModelFileChooser(std::shared_ptr<IModelFileChooser> chooser);
extern const char* const kSegmentationFileFilter; // "models (*.sg*1)|*.sg*1||"
// OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST.
constexpr std::uint32_t kSegmentationDialogFlags = 0x200 | 0x800 | 0x1000;

// After an import from the main window: refreshes the properties window when the editor's current
// object is a segmentation effect. None by default.
void SetSegmentationImportRefresh(void (*refresh)());

// Lets the user choose model files and copies each complete pair into the folder. A pair with a
// missing second file shows "Errors.ModelFileMissing" and stops; targets that both exist ask
// "Messages.ReplaceModel" and any answer but Yes stops (the catalogue is not written then). True
// when a pair was copied; code: the first chosen pair's code.
bool ImportSegmentationModels(bool fromMainWindow, std::string* code);

} // namespace qc::effects::ai
