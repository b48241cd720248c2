/*
 * Finds the user's home folder, asking the environment before the password database.
 */
#include "platform/win/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace qc::win {

std::string UserHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Holds the strings that pw points to, so it must outlive result->pw_dir.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir && *result->pw_dir)
        return result->pw_dir;
    return {};
}

} // namespace qc::win
