/*
 * Turns mount table text into entries: the reader takes the whole file as one string, the parser
 * cuts it into lines and blank-separated fields, and the unescaper restores bytes in the device
 * and mount point.
 */
#include "base/fsutil/Mounts.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qc::fsutil {

std::string UnescapeMountField(const std::string& s) {
    std::string out;
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    auto oct = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs three characters after its backslash; a shorter or malformed one is
        // copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) && hex(s[i + 3])) {
            out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (s[i] == '\\' && i + 3 < s.size() && oct(s[i + 1]) && oct(s[i + 2]) &&
                   oct(s[i + 3])) {
            out += char(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            // Decoded bytes are not scanned again: "\134040" gives "\040", not a space.
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<MountEntry> ParseMountTable(const std::string& text) {
    std::vector<MountEntry> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountEntry e;
        if (!(fields >> e.device >> e.point >> e.type))
            continue;
        // Unescaping must follow the split, or "/mnt/a\040b" would break at its space.
        e.device = UnescapeMountField(e.device);
        e.point = UnescapeMountField(e.point);
        out.push_back(std::move(e));
    }
    return out;
}

std::string ReadMountTable() {
    std::ifstream file("/proc/self/mounts");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace qc::fsutil
