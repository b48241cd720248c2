#pragma once
// The mount table of the running system (/proc/self/mounts): its fields with the kernel's octal
// escapes ("\040" for a space) and the "\x20" escapes of /dev/disk/by-label names undone.

#include <string>
#include <vector>

namespace qc::fsutil {

// A mount field with "\NNN" (octal) and "\xHH" escapes replaced by their bytes.
std::string UnescapeMountField(const std::string& field);

struct MountEntry {
    std::string device, point, type;
};
// The lines of a mount table's text (device, mount point, type; escapes undone); lines with fewer
// than three fields are left out.
std::vector<MountEntry> ParseMountTable(const std::string& text);
// The text of /proc/self/mounts (empty when it cannot be read).
std::string ReadMountTable();

} // namespace qc::fsutil
