// Test helper for the single-instance tests.
//   instance <mutex>    builds the application base, prints "exists=<0|1>" and ends.
//   hold <mutex>        the same, then keeps running until its standard input closes.
//   hold-spawn <mutex>  the same, after starting "sleep 60" as a child; prints "exists=<n>
//   child=<pid>".

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/appbase/ApplicationBase.h"

extern char** environ;

int main(int argc, char** argv) {
    if (argc != 3)
        return 3;
    std::string mode = argv[1];
    qc::base::CApplicationBase app(argv[2], "Quillcut");
    if (mode == "instance") {
        std::printf("exists=%d\n", app.InstanceExists());
        return 0;
    }
    pid_t child = 0;
    if (mode == "hold-spawn") {
        char sleepName[] = "sleep", seconds[] = "60";
        char* args[] = {sleepName, seconds, nullptr};
        if (::posix_spawnp(&child, "sleep", nullptr, nullptr, args, environ) != 0)
            return 4;
        std::printf("exists=%d child=%d\n", app.InstanceExists(), int(child));
    } else if (mode == "hold") {
        std::printf("exists=%d\n", app.InstanceExists());
    } else {
        return 3;
    }
    std::fflush(stdout);
    char buf[64];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0;
}
