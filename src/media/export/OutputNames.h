#pragma once
// Names of export outputs: cleaning generated names and marker names, the write test of an output
// folder, whether an output is already there, and the choice of each new output's path (unique
// names while splitting, the overwrite question otherwise).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/fsutil/Paths.h"

namespace qc::exporting {

// Output type of a DVD folder (an output that is a folder with VIDEO_TS and AUDIO_TS).
constexpr int kOutputTypeDvd = 1;
constexpr int kOutputTypeInstagram = 23;
// The name an output gets when the project title or scene name cleans to nothing.
constexpr const char* kDefaultOutputTitle = "Video";

// The file-name cleaning of generated names (see fsutil).
using fsutil::ReplaceInvalidFileNameChars;

// Replaces < > & " | \ : * ? / and the half-width forms U+FFAE, U+FFA9, U+FFB6, U+FFB1, U+FFAB,
// U+FFBB, U+FFA7 by "_" and cuts the text to `limit` characters (UTF-8, never inside a character).
std::string SanitizeFileNamePart(const std::string& text, std::size_t limit);

// False only when the folder refuses a new file for want of permission; a test file is created
// there with a fresh unique name (never an existing file), named and locked like the media
// writer's working files so that one a killed run left is swept with them, and removed at once.
bool IsFolderWritable(const std::string& folder);

// A DVD output counts as existing when its VIDEO_TS or AUDIO_TS folder holds an entry; any other
// output when its path exists.
bool OutputExists(const std::string& path, int outputType);

// "<folder><title> - <scene><extension>" or, without a scene, "<folder><title><extension>", the
// file part cleaned by ReplaceInvalidFileNameChars. Parts that clean to nothing (blank, or only
// replaced characters) fall back to kDefaultOutputTitle.
std::string MakeOutputFileName(const std::string& folder, const std::string& title,
                               const std::string* scene, const std::string& extension);

// The answer to "Output file already exists, are you sure you want to replace it?".
enum class OverwriteAnswer { Yes, No, Cancel };

// What GetSplitOutputFileName needs from its owner.
struct OutputNameRequest {
    std::string outputName; // the source's planned output path
    std::string markerName; // the split marker's name (may be empty)
    bool split = false;     // split by size or markers (or an Instagram output)
    int outputType = 0;
    // Names already given in this run (exact comparison); the accepted one is appended.
    std::vector<std::string>* usedNames = nullptr;
    // Asked when the name is taken and not resolved by numbering. No asks nothing and is treated as
    // Cancel (a window offers a save dialog instead).
    std::function<OverwriteAnswer(const std::string& path)> askOverwrite;
    // After No: the path the user picks instead (a save dialog), taken as it is; empty asks the
    // overwrite question again. Unset: No is Cancel.
    std::function<std::string(const std::string& path)> askSavePath;
    // Asked when the folder is not writable: a replacement folder (ending in a separator) or empty
    // to stop.
    std::function<std::string(const std::string& path)> askOtherFolder;
};

struct OutputNameChoice {
    std::string path;
    bool stop = false;          // the run is to stop
    bool folderRefused = false; // stopped: the folder takes no files and no other was given
    bool replaces = false;      // the accepted path names an existing output
    bool folderMoved = false;   // the folder was replaced (the source's output name changes)
    bool chosen = false;        // the user picked the path after No
};

// Chooses the path of the next output: the marker name appended as "_<name>" (cleaned, at most 64
// characters), a write test of the folder, then counter suffixes "_1", "_2", ... while splitting
// and the overwrite question otherwise. An existing file is never deleted here: the writer
// replaces it only when the new file is complete.
OutputNameChoice ChooseOutputFileName(const OutputNameRequest& request);

} // namespace qc::exporting
