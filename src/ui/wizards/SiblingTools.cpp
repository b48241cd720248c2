/*
 * Judges a program by its file metadata alone: the tests run in order, and the first one that
 * fails ends the check and names the reason.
 */
#include "ui/wizards/SiblingTools.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qc::ui {

bool IsTrustedProgram(const std::string& path, std::string* why) {
    struct stat st {};
    auto fail = [&](const char* reason) {
        // The caller's string is written on failure only, so success leaves it untouched.
        if (why)
            *why = reason;
        return false;
    };
    if (::stat(path.c_str(), &st) != 0)
        return fail("missing");
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return fail("writable by others");
    if (st.st_uid != 0 && st.st_uid != ::getuid())
        return fail("owned by another user");
    if (::access(path.c_str(), X_OK) != 0)
        return fail("not executable");
    return true;
}

} // namespace qc::ui
