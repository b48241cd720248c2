#pragma once
// Runs a piece of a test as a user without the super-user's rights, so that a test of a folder
// made read-only (or unreadable) means the same whether the tests run as root or not.

#include <functional>

namespace qc::test {

// Runs `work` in a child process as the user and group "nobody" (65534) when the tests run as
// root, else in this process; the result is what `work` returned, or -1 when the child could not
// run or died. The running test's root folder becomes searchable by others (0711) so the child can
// reach the files under it. The child never returns into the test: it only calls `work`.
int RunUnprivileged(const std::function<int()>& work);

} // namespace qc::test
