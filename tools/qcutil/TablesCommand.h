#pragma once
// Developer commands that print the constant tables as CSV, for checks against their sources.
//   media-keys            one property name per line, in table order
//   marks --csv           table,code unit,class (hexadecimal), then the cluster sequences
//                         (DevanagariSequence,base,sequence,length); no header line
//   icons --csv           table,row,icon name,is svg,ids separated by ";"; no header line
//   format-name CODE      the container format name of a code

#include <iosfwd>
#include <string>
#include <vector>

namespace qc::tables {

int RunMediaKeysCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunMarksCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunIconsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunFormatNameCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

} // namespace qc::tables
