// qctext: developer commands over the scene text layer. "qctext --help" lists them.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TextCommands.h"
#include "ToolArgs.h"
#include "platform/win/Log.h"

namespace {

// Turns a command line into one call of a text-layer command and hands that command's status back.
// The first argument picks the command; everything after it goes on unparsed, together with
// standard output for the result and standard error for refusals. Requests for help are answered
// before any command starts. While a command runs, a log sink prints the text layer's messages on
// standard error, so they never mix with a result that a script reads from standard output.
const char kUsage[] =
    "usage: qctext COMMAND [OPTIONS]\n"
    "Font options: --face NAME (a LOGFONTW face name, resolved through fontconfig) or\n"
    "  --font FILE (a configured font's file name, or a path) with --index N; --height H\n"
    "  (negative: the em in pixels, positive: the cell height, 0: the default), --width W,\n"
    "  --weight 0-1000, --italic 0|1, --escapement TENTHS_OF_DEGREES.\n"
    "  font-resolve --face NAME [options]\n"
    "      the font file, face index, family and size the description resolves to\n"
    "  metrics FONT [options]\n"
    "      the outline text metrics in pixels (ascent, descent, underline, strike-out)\n"
    "  glyph FONT [options] (--char C | --code N) --origin X,Y --pgm OUT.pgm [--size W,H]\n"
    "        [--mono]\n"
    "      draws one grey (or mono) glyph with its baseline origin at X,Y into an 8-bit PGM\n"
    "      picture (default 128x128); codes from 0x20000 are glyph indices\n"
    "  shape-cluster FONT --text TEXT\n"
    "      the glyph codes (0x20000 + glyph index) of the text as one cluster, visual order\n"
    "  coverage FONT --text TEXT\n"
    "      the script runs of the text the font cannot show (start end script [rtl])\n"
    "  string --box WxH --text T --out X.png [--font FACE] [--height H] [--weight W]\n"
    "         [--italic 0|1] [--format FLAGS] [--align 0-2] [--line-align 0-2] [--trim 0-5]\n"
    "         [--hotkey 0-2] [--color 0xAARRGGBB] [--mono] [--dump-layout]\n"
    "      lays one plain string out in the box as the plain text objects do (string-format\n"
    "      flags, alignment, trimming, hotkey prefix) and writes it (straight alpha);\n"
    "      --dump-layout prints the lines, glyph positions and fonts as JSON\n"
    "  key TEXT\n"
    "      the 32-bit key of the text (hash * 33 + each UTF-16 code unit, from 5381)\n"
    "  richtext --store FIXTURE.json --out FORM [--range FIRST,COUNT | --settings | --combined]\n"
    "      a styled text described in JSON, written as the rich-text engine's stored form\n"
    "      (UTF-16LE); the JSON names are those that --dump prints\n"
    "  richtext --dump FORM\n"
    "      a stored form read back, printed as JSON: fonts, paragraphs, records, caret,\n"
    "      vertical alignment and current style\n"
    "  render --form FORM --size WxH [--kerning 0|1] [--zoom Z] [--editing] [--dump-layout]\n"
    "         --out X.png\n"
    "      lays a stored form (or a --store fixture) out in a WxH box and writes the picture\n"
    "      (straight alpha); --dump-layout prints every record's position, line, cell and\n"
    "      marks and the lines' metrics as JSON\n"
    "  edit-script SCRIPT [--form START] [--layout us|cz]\n"
    "      runs a script against an engine being edited (a stored form, or an empty text in\n"
    "      Liberation Mono 40 px in a 400x400 box) and prints the text, caret, drag anchor,\n"
    "      affinity, selection (first,count), current style and each step's result; one step\n"
    "      a line: key VK [ctrl] [shift] [alt] [altgr] | char TEXT | map VK [altgr] TEXT |\n"
    "      dead VK ACCENT | down X Y [shift] | move X Y | up | double X Y | clip-text TEXT |\n"
    "      clip-refuse | clock SECONDS | select FROM TO | caret N | editing 0|1\n"
    "  convert --form FORM --mode 0|1|2|3 [--granularity 1|2|3] [--orders S,E] [--fade-in N]\n"
    "          [--fade-out N] [--bind-class N] [--seed N] [--size WxH] [--duration N] --dump\n"
    "      converts the text (in a WxH box, default 600x200, lasting N frames, default 250)\n"
    "      into free shapes, polylines, tracking points or text pieces inside an in-memory\n"
    "      scene and prints every object made: class, name, rectangle, start, duration, its\n"
    "      control points (parity, start flags, closed flag, handles) and key points\n"
    "Exit status: 0 done, 1 nothing resolved or written, 2 bad arguments.\n";

// The text layer's log lines (substitutes, fonts that cannot be opened) on stderr.
class CStderrSink : public qc::log::ISink {
public:
    // The views need not end in a zero byte, so their lengths are passed along and %.*s prints
    // exactly that many characters.
    void Write(qc::log::Level level, const char*, int, std::string_view function,
               std::string_view message) override {
        // Levels compare by their order: Info and whatever ranks above it is printed, lower levels
        // are dropped.
        if (level >= qc::log::Info)
            std::fprintf(stderr, "log: %.*s: %.*s\n", int(function.size()), function.data(),
                         int(message.size()), message.data());
    }
};

} // namespace

static int ToolMain(int argc, char** argv) {
    // With no arguments argv[1] is the null pointer that ends argv, and a std::string must not be
    // built from it, so this test has to stay first.
    if (argc < 2)
        return qctools::Refuse("qctext", "no command given");
    const std::string command = argv[1];
    if (qctools::IsHelp(command))
        return qctools::PrintHelp(kUsage);
    // Drops the program's name and the command: "qctext key abc" leaves just "abc". With a command
    // alone the range is empty, which the commands receive as an empty vector.
    std::vector<std::string> args(argv + 2, argv + argc);
    // Help wins wherever it stands, even in the place of an option's value, so a text that reads
    // as a help request cannot be passed to a command.
    for (const auto& a : args)
        if (qctools::IsHelp(a))
            return qctools::PrintHelp(kUsage);
    // Set only once a command is about to be chosen; the refusal and help paths above return
    // without touching the log.
    qc::log::SetSink(std::make_shared<CStderrSink>());
    int status = 0;
    // Names must match exactly. Each branch stores its status instead of returning, so that every
    // command, and the refusal of an unknown one, passes the line below that takes the sink out
    // again.
    if (command == "font-resolve")
        status = qctext::FontResolveCommand(args, std::cout, std::cerr);
    else if (command == "metrics")
        status = qctext::MetricsCommand(args, std::cout, std::cerr);
    else if (command == "glyph")
        status = qctext::GlyphCommand(args, std::cout, std::cerr);
    else if (command == "shape-cluster")
        status = qctext::ShapeClusterCommand(args, std::cout, std::cerr);
    else if (command == "string")
        status = qctext::StringCommand(args, std::cout, std::cerr);
    else if (command == "key")
        status = qctext::KeyCommand(args, std::cout, std::cerr);
    else if (command == "richtext")
        status = qctext::RichTextCommand(args, std::cout, std::cerr);
    else if (command == "render")
        status = qctext::RenderCommand(args, std::cout, std::cerr);
    else if (command == "edit-script")
        status = qctext::EditScriptCommand(args, std::cout, std::cerr);
    else if (command == "convert")
        status = qctext::ConvertCommand(args, std::cout, std::cerr);
    else if (command == "coverage")
        status = qctext::CoverageCommand(args, std::cout, std::cerr);
    else
        status = qctools::Refuse("qctext", "unknown command \"" + command + "\"");
    // Undoes the SetSink above, so that messages logged after the command has returned no longer
    // reach standard error through this sink.
    qc::log::SetSink(nullptr);
    return status;
}

int main(int argc, char** argv) {
    // ToolMain is handed over rather than called here, so the guard surrounds the whole run, the
    // choice of the command included.
    return qctools::RunGuarded("qctext", ToolMain, argc, argv);
}
