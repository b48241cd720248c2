// qcscene: developer commands over the scene model. "qcscene --help" lists the commands.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolArgs.h"
#include "effects/base/ObjectKernels.h"
#include "effects/color/ColorAdjustments.h"

namespace qcscene {
namespace {
struct Entry {
    std::string usage;
    CommandFn fn;
};
// The map is built on the first call, so a CommandRegistrar constructed before main, in whichever
// source file, finds it ready. Being ordered by name, it also gives the help text its order.
std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> registry;
    return registry;
}
} // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn) {
    // Assignment through the index means that a second registration under the same name replaces
    // the first.
    Registry()[name] = Entry{usage, fn};
}
} // namespace qcscene

static int ToolMain(int argc, char** argv) {
    auto& registry = qcscene::Registry();
    std::string usage = "usage: qcscene COMMAND [ARGUMENTS]\n";
    for (const auto& [name, entry] : registry)
        usage += "  qcscene " + name + " " + entry.usage + "\n";
    usage += "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n";
    if (argc < 2)
        return qctools::Refuse("qcscene", "give a command");
    if (qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(usage.c_str());
    auto it = registry.find(argv[1]);
    if (it == registry.end())
        return qctools::Refuse("qcscene", std::string("unknown command \"") + argv[1] + "\"");
    // Objects draw their adjustments and masked pictures as in the program.
    qc::effects::InstallObjectKernels();
    qc::effects::color::InstallColorAdjustments();
    // The handler gets what follows the command name: "viz-read --fps 25" arrives as "--fps" and
    // "25". The argc check above guarantees argv + 2 is not past argv + argc, and a bare command
    // gives an empty list.
    return it->second.fn(std::vector<std::string>(argv + 2, argv + argc));
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcscene", ToolMain, argc, argv);
}
