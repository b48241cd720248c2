/*
 * Prints the kind table for the command line. Arguments are checked before the table is touched:
 * anything but the single expected option writes the usage line to the error stream and returns 2,
 * otherwise the rows go out and it returns 0.
 */
#include "base/objectkinds/KindsCommand.h"

#include <cstdio>
#include <ostream>

#include "base/objectkinds/ObjectKinds.h"

namespace qc::base {

int RunKindsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0] != "--csv") {
        err << "usage: qcutil kinds --csv\n";
        return 2;
    }
    for (const ObjectKindInfo* k : GetObjectKinds()) {
        char line[256];
        std::snprintf(line, sizeof line, "%d,0x%X,%d,%d,%s,%d,%d,0x%06X,0x%06X\n", k->ClassID,
                      k->CategoryFlags, k->CommandID, k->NameStringID, k->Name, k->IconIndex,
                      k->HasSecondColor ? 1 : 0, k->DefaultColor1, k->DefaultColor2);
        out << line;
    }
    return 0;
}

} // namespace qc::base
