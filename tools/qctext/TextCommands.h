#pragma once
// The commands of qctext over the scene text layer. Each takes its arguments (after the command
// name), writes its result to out and its refusals to err, and returns the exit status: 0 done,
// 1 nothing could be resolved or written, 2 bad arguments.

#include <iosfwd>
#include <string>
#include <vector>

namespace richtext {
class CEditContainer;
}

namespace qctext {

// font-resolve --face NAME [--height H] [--width W] [--weight W] [--italic 0|1] [--escapement E]
int FontResolveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// metrics (--font FILE | --face NAME) [description options]
int MetricsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// glyph (--font FILE | --face NAME) [description options] (--char C | --code N) --origin X,Y
//       --pgm OUT [--size W,H] [--mono]
int GlyphCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// shape-cluster (--font FILE | --face NAME) --text TEXT
int ShapeClusterCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// coverage (--font FILE | --face NAME) --text TEXT
int CoverageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// string --box WxH --text T --out X.png [--font FACE] [--height H] [--weight W] [--italic 0|1]
//        [--format FLAGS] [--align A] [--line-align A] [--trim T] [--hotkey H] [--color ARGB]
//        [--mono] [--dump-layout]
int StringCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// key TEXT: the 32-bit key of the text's UTF-16 code units
int KeyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// richtext --store FIXTURE.json --out FORM [--range FIRST,COUNT | --settings | --combined]
// richtext --dump FORM
int RichTextCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// render --form FORM --size WxH [--kerning 0|1] [--zoom Z] [--editing] [--dump-layout]
//        --out X.png
int RenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// edit-script SCRIPT [--form START] [--layout us|cz]: keys, characters, mouse steps, clipboard
// contents and clock steps against a bare engine; the state after each step
int EditScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A stored form or a --store fixture loaded into an engine; false with the reason in error.
bool LoadFormInto(const std::string& path, richtext::CEditContainer& engine, std::string& error);

// convert --form FORM --mode 0|1|2|3 [--granularity 1|2|3] [--orders S,E] [--fade-in N]
//         [--fade-out N] [--bind-class N] [--seed N] [--size WxH] [--duration N] --dump
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qctext
