#pragma once
// The disc burner's rules that need no window: names on the disc, the folders a DVD-Video
// compilation holds, the size texts of the file list, the disc information texts and the size
// arithmetic of the capacity line.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qc::ui::burner {

using StringSource = std::function<std::string(unsigned id)>;

// Media types: the profile numbers of optical media, 120 the image recorder, 255 unknown.
constexpr int kMediaNone = 0, kMediaImageRecorder = 120, kMediaUnknown = 255;
constexpr int kProjectData = 0, kProjectDvd = 1;

// A name typed for a folder or file on the disc: each of > < ? * " : \ | / , becomes "_"; the
// root's (the volume name) is trimmed of blanks and cut to its first 32 characters; any other name
// that is empty after trimming becomes "_".
std::string CleanDiscName(const std::string& typed, bool root);
// "New_folder", else "New_folder" followed by 2, 3, ...: the first not among the names (compared
// case-sensitively).
std::string FreeNewFolderName(const std::vector<std::string>& names);
// A DVD-Video compilation takes files only into "VIDEO_TS" (case-sensitive) and only with the
// extensions .ifo, .bup and .vob (any case; the extension with its dot).
bool DvdTakesFile(const std::string& folderName, const std::string& extension);
// A folder added from disk keeps its own folder in a DVD-Video compilation only under the root
// and named VIDEO_TS or AUDIO_TS (any case).
bool DvdKeepsFolder(bool targetIsRoot, const std::string& name);
// The name a folder from disk takes: "Disc_root" for the file system's root, else its last
// component.
std::string DiscFolderNameOfPath(const std::string& path);
// A file name from disk as the compilation names it: bytes that are not UTF-8 become
// replacement characters (the source keeps its raw path).
std::string ShownNameOf(const std::string& raw);
// The Size column: FormatByteSize with gigabytes.
std::string FormatBurnerSize(std::int64_t bytes, const StringSource& strings);
// The Modified column: the local time as "%d.%m.%Y %H:%M".
std::string FormatBurnerTime(std::int64_t seconds);

// The media name of the disc information ("-" for a type without one).
std::string MediaTypeName(int media, const StringSource& strings);
// The two status texts of the disc information: "Disc: <media>", and "State: <state>" (empty for
// no disc and an unknown one).
std::pair<std::string, std::string> DiscInfoTexts(int media, int state,
                                                  const StringSource& strings);

// What the capacity line shows.
struct BurnSizesIn {
    int media = kMediaNone;
    std::int64_t reportedBlocks = -1; // the disc's capacity in 2048-byte blocks; -1: none
    std::int64_t usedBlocks = 0;      // blocks already written on the disc
    int project = kProjectData;
    std::int64_t filesSize = 0;   // bytes of the compilation's files that are not imported
    std::int64_t imageBlocks = 0; // the compilation image's size (read only when filesSize > 0)
};
struct BurnSizesOut {
    std::int64_t capacityMB = 0;
    bool notCD = true;
    bool overburn = false;
    std::int64_t overhead1 = 0, overhead2 = 0;
    std::int64_t imageBlocks = 0;
    std::int64_t total = 0;     // bytes to write
    std::int64_t lineValue = 0; // total in MiB
    bool segments = true;       // the line's segments are set anew (not for an unknown medium)
};
BurnSizesOut ComputeBurnSizes(const BurnSizesIn& in);
// The capacity a medium has when the disc reports none, in MB.
std::int64_t DefaultCapacityMB(int media);

// Media sets of the burn and erase checks.
bool IsCdMedia(int media);
bool IsRewritableMedia(int media);
bool AllowedForDvdBurning(int media);
// A speed list entry: the factor against the CD (180,608 B/s) or DVD (1,418,240 B/s) base speed
// with one decimal or none when whole, then "x (" and the rate as the Size column shows it
// followed by "/sec" and ")": "1x (1.35 Mb/sec)".
std::string FormatSpeedEntry(std::int64_t bytesPerSecond, int media, const StringSource& strings);
// What a disc name becomes when its edit loses the focus: each of > < ? * " : \ | / , becomes
// "_" and the blanks at both ends go.
std::string CleanVolumeEdit(const std::string& typed);

} // namespace qc::ui::burner
