/*
 * Forks a child that gives up root for good, runs the work there and hands its result back as the
 * exit status.
 */
#include "Unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"

namespace qc::test {

int RunUnprivileged(const std::function<int()>& work) {
    if (::geteuid() != 0)
        return work();
    ::chmod(TestRoot().c_str(), 0711);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The order matters: once setuid has dropped root, setgroups and setgid would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        ::_exit(work() & 0xFF);
    }
    int status = 0;
    // Status 255 marks a failed drop, so work that returns 255 or -1 in the child also gives -1.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace qc::test
