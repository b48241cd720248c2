#pragma once
// Saving a file the user names. Every writer goes through here so that they all follow one rule:
// - a target that exists and is not a regular file (a folder, FIFO, device or socket) is refused
//   with "<path>: not a regular file, not written" before anything is written;
// - a symbolic link is followed: the file it names is replaced, in that file's own folder, and the
//   link stays a link;
// - the new content goes to a temporary file "<name>.tmp<digits>" beside the file it replaces,
//   locked (flock) while it is written, flushed (file and folder) and renamed over the file, so a
//   failed or killed save leaves the previous copy whole; the replaced file's owner, group and
//   permission bits are kept (owner and group where this process may set them; where it may not,
//   the log says so, or stderr in a program without a log);
// - temporaries of the same target that no live writer holds (left by a killed save) are removed
//   by the next save of that target.
//
// Kept in the lowest layer so the registry, compound-file and disc layers save the same way as
// everything above them.

#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/win/BoundedFile.h"

namespace qc::fsutil {

// Where a save of a path lands once links are followed.
struct SaveTarget {
    std::string named;  // the path as given
    std::string file;   // the file that is replaced (links followed)
    std::string folder; // its folder, where the temporary file is made
    std::string name;   // its file name
    bool exists = false;
    mode_t mode = 0; // permission bits of the existing file
    uid_t owner = 0;
    gid_t group = 0;
};

// Follows links and refuses a target that is not a regular file (kNotRegular), a path that is
// empty or has links in a loop (kCannotOpen). Nothing is written.
FileResult ResolveSaveTarget(const std::string& path, SaveTarget& target);
// The same check for a writer that makes its output later: accepted when the path is missing or
// names (through links) a regular file.
FileResult CheckSaveTarget(const std::string& path);

// Whether entry is a temporary name a save of name makes ("<name>.tmp<digits>").
bool IsSaveTemporaryOf(std::string_view entry, std::string_view name);
// Removes "<name>.tmp<digits>" files in folder that no live writer holds. Count removed.
int RemoveStaleSaveTemporaries(const std::string& folder, const std::string& name);
// Removes one leftover file that no live writer holds (a regular file not locked with flock).
bool RemoveIfUnheld(const std::string& path);

// Gives the new file open at fd the owner, group and permission bits of the file it is to replace
// at path. Owner and group are set as far as this process may (root any, a member of the group
// the group alone); what could not be kept is said in the log, or on stderr when the process has
// no log, and the result is false. Permission bits follow the owner change, which clears set-id
// bits.
bool KeepOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode, const std::string& path);

// The temporary names the program's writers give a file while they write it, and gave it before
// they saved through here. Those a writer holds locked from their creation:
//   "<name>.tmp<digits>" (this helper), ".<name>.<8 hex digits>.tmp" (the compound-file engine),
//   "quillcut_<16 hex digits>.tmp" (the media writer);
// and those it does not lock (or no writer makes any more):
//   "<name>.part", "<name>.part<digits>" (downloads and fixed-name writers), ".<name>.saving" and
//   ".<name>.linking" (project saves), "<name>.xml.new" (list catalogues), "templates_new.xml",
//   "<name>.tmp-XXXXXX" (six letters or digits: the settings hive).
enum class LeftTemporary { kNone, kLocked, kUnlocked };
LeftTemporary KindOfLeftTemporary(std::string_view name);

// The start-up sweep: removes, in folder and down to `depth` levels of its subfolders (links are
// not followed), the files of those names that writes killed before their end left: regular files
// of this user that no live writer holds with flock, and for the names no writer locks, last
// written before this process started. Count removed; each is logged.
int SweepLeftTemporaries(const std::string& folder, int depth);

// One save in progress: a locked temporary file beside the target. Write through Fd() or, for a
// library that takes a file name, to TemporaryPath(); then Commit(). Destroying an uncommitted
// save removes its temporary file.
class CSaveFile {
public:
    CSaveFile() = default;
    ~CSaveFile() { Discard(); }
    CSaveFile(const CSaveFile&) = delete;
    CSaveFile& operator=(const CSaveFile&) = delete;

    // Resolves the target, removes its stale temporaries and makes a new one.
    FileResult Open(const std::string& path);
    int Fd() const { return m_fd.Get(); }
    const std::string& TemporaryPath() const { return m_temporary; }
    const SaveTarget& Target() const { return m_target; }
    // Writes all of bytes at the current position.
    FileResult Write(std::string_view bytes);
    // Flushes the temporary file, gives it the replaced file's permissions, renames it over the
    // target and flushes the folder. The temporary file is removed on failure.
    FileResult Commit();
    // Removes the temporary file (nothing when committed or never opened).
    void Discard();

private:
    SaveTarget m_target;
    std::string m_temporary;
    CFileHandle m_fd;
};

// For a writer that names its own temporary file beside the target (a muxer, the compound-file
// engine): flushes it, gives it the replaced file's permissions and renames it over the file path
// names (links followed), then flushes the folder. A target that is not a regular file is refused
// and the temporary file is removed on any failure.
FileResult CommitTemporaryFile(const std::string& temporary, const std::string& path);

// Replaces the file at path by bytes through a CSaveFile.
FileResult SaveFileAtomically(const std::string& path, std::string_view bytes);

// Copies all of the regular file at from into the open file out (a save's Fd(), or a file the
// caller made), from out's current position; reads and writes cut short by a signal go on. A
// source that is missing or no regular file, or a read or a write that fails, is refused with its
// message; what was written by then stays in out for the caller to discard.
FileResult CopyFileInto(const std::string& from, int out);

} // namespace qc::fsutil
