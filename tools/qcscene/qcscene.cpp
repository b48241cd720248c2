// qcscene: developer commands over the scene model. "qcscene" alone lists the commands.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Commands.h"

namespace qcscene {
namespace {
struct Entry {
    std::string usage;
    CommandFn fn;
};
std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> registry;
    return registry;
}
} // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn) {
    Registry()[name] = Entry{usage, fn};
}
} // namespace qcscene

int main(int argc, char** argv) {
    auto& registry = qcscene::Registry();
    if (argc >= 2) {
        auto it = registry.find(argv[1]);
        if (it != registry.end())
            return it->second.fn(std::vector<std::string>(argv + 2, argv + argc));
        std::fprintf(stderr, "qcscene: unknown command \"%s\"\n", argv[1]);
    }
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, entry] : registry)
        std::fprintf(stderr, "  qcscene %s %s\n", name.c_str(), entry.usage.c_str());
    return 2;
}
