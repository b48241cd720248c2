#pragma once
// The program's folders on Linux. The shell folders that the program asks for map to XDG folders;
// every folder text returned here ends in "/".

#include <optional>
#include <string>
#include <string_view>

namespace qc::fsutil {

// Shell folder ids (the values the stored settings and callers use).
enum ShellFolder : int {
    CSIDL_PERSONAL = 0x05,             // Documents: XDG_DOCUMENTS_DIR or ~/Documents
    CSIDL_MYMUSIC = 0x0D,              // XDG_MUSIC_DIR or ~/Music
    CSIDL_MYVIDEO = 0x0E,              // XDG_VIDEOS_DIR or ~/Videos
    CSIDL_DESKTOPDIRECTORY = 0x10,     // XDG_DESKTOP_DIR or ~/Desktop
    CSIDL_APPDATA = 0x1A,              // roaming application data: $XDG_DATA_HOME or ~/.local/share
    CSIDL_WINDOWS = 0x24,              // "/" (for disk-free figures)
    CSIDL_MYPICTURES = 0x27,           // XDG_PICTURES_DIR or ~/Pictures
    CSIDL_PROGRAM_FILES_COMMON = 0x2B, // <install>/Common/
    QC_FOLDER_DOWNLOADS = 0x1001,      // XDG_DOWNLOAD_DIR or ~/Downloads
    QC_FOLDER_TEMP = 0x1002,           // $TMPDIR or /tmp
};
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The folder of a shell folder id, ending in "/"; empty when the id is unknown or (with create) the
// folder cannot be created. The id may carry CSIDL_FLAG_CREATE, which is the same as create = true.
std::string GetShellFolder(int id, bool create);

// $HOME, or the home folder of the user's password entry when HOME is unset or empty; ends in "/".
std::string GetHomeFolder();
// Full path of the running executable (/proc/self/exe resolved).
std::string GetExecutablePath();
// The executable's folder, ending in "/".
std::string GetInstallFolder();
// The user's data folder of the program: <roaming application data>/Tolvane/Quillcut/ (not created
// here).
std::string GetUserDataFolder();

// Looks up a relative path below a folder element by element without regard to case
// ("Localizations/EN" finds "localizations/en"); an exact match is preferred. Returns the path as
// it exists, or nullopt. Elements "." and ".." and empty elements are refused.
std::optional<std::string> FindPathNoCase(const std::string& folder, std::string_view relative);

} // namespace qc::fsutil
