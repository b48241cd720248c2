#pragma once
// qcutil commands over the user-interface helpers:
//   qcutil zip-entry ARCHIVE.zip INDEX > ENTRY   (the entry's bytes; status on error)
//   qcutil shortcuts-write OUT.xml [SCHEME.xml]  (every group: from the scheme, else built-in)
//   qcutil placeholder-icons                     (command pictures still on placeholders)
//   qcutil icons --missing                       (used pictures without a real picture)

#include <iosfwd>
#include <string>
#include <vector>

namespace qcutil {

// Runs the command when it is one of these; false when the name is not.
bool RunUiCommand(const std::string& command, const std::vector<std::string>& args,
                  std::ostream& out, std::ostream& err, int& exitCode);

} // namespace qcutil
