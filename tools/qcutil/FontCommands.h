#pragma once
// Command-line entry points of the font catalogue of the developer tool qcutil:
//   fonts                                          the installed families, their styles and faces;
//   font-resolve <face> [<weight> [italic|regular [<pitchAndFamily>]]]
//                                                  the family, style and face a description
//                                                  resolves to;
//   font-files <face> [<weight> [italic|regular]]  the private font files of a face (exit 1 when
//   none).

#include <iosfwd>
#include <string>
#include <vector>

namespace qc::fonts {

int RunFontsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunFontResolveCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);
int RunFontFilesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qc::fonts
