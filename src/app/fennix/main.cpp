// Fennix: the proxy helper. Encodes one proxy file as the program's proxy creation asks and
// reports its progress; exits with 0 when the file was written.
#include <cstdio>
#include <string>
#include <vector>

#include "app/fennix/FennixArguments.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string reason;
    const auto request = qc::fennix::ParseFennixArguments(arguments, &reason);
    if (!request) {
        std::fprintf(stderr, "Fennix: %s\n", reason.c_str());
        return 1;
    }
    return qc::fennix::RunFennix(*request);
}
