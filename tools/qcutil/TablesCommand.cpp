/*
 * Prints the program's constant tables as plain text lines that a script can compare. Each command
 * checks its arguments, walks its tables in their stored order and writes to the given stream, so
 * the same tables give the same text on each run. A wrong call writes its usage to the error
 * stream and returns 2, with nothing on the output stream. The commands share no state and can be
 * called in any order.
 */
#include "TablesCommand.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <system_error>

#include "base/tables/FormatNames.h"
#include "base/tables/IconTables.h"
#include "base/tables/MarkClasses.h"
#include "platform/media/core/MediaKeys.h"

namespace qc::tables {
namespace {

// Pads with zeros up to the width but does not cut longer values: at width 4, 0x5 gives "0005" and
// 0x12345 gives "12345".
std::string Hex(unsigned v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", width, v);
    return buf;
}

} // namespace

int RunMediaKeysCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    if (!args.empty()) {
        err << "usage: qcutil media-keys\n";
        return 2;
    }
    for (const auto& k : media::keys::AllMediaKeys())
        out << k << "\n";
    return 0;
}

int RunMarksCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0] != "--csv") {
        err << "usage: qcutil marks --csv\n";
        return 2;
    }
    const struct {
        const char* name;
        const MarkClassTable& table;
    } tables[] = {{"Devanagari", DevanagariMarkClasses()},
                  {"Tamil", TamilMarkClasses()},
                  {"Hebrew", HebrewMarkClasses()}};
    for (const auto& t : tables)
        for (const auto& [unit, cls] : t.table)
            out << t.name << ",U+" << Hex(unit, 4) << ",0x" << Hex(unsigned(cls), 4) << "\n";
    // One line holds the whole sequence, its units separated by spaces so that the commas still
    // divide the columns. The last column is the stored length, not a count of the units printed:
    // "DevanagariSequence,U+0939,U+093F U+0902,2".
    for (const auto& [base, seq] : DevanagariClusterSequences()) {
        out << "DevanagariSequence,U+" << Hex(base, 4) << ",";
        for (size_t i = 0; i < seq.sequence.size(); ++i)
            out << (i ? " " : "") << "U+" << Hex(seq.sequence[i], 4);
        out << "," << seq.length << "\n";
    }
    return 0;
}

int RunIconsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0] != "--csv") {
        err << "usage: qcutil icons --csv\n";
        return 2;
    }
    const struct {
        const char* name;
        const IconTableRow* rows;
    } tables[] = {{"KeyFrameEditor", KeyFrameEditorIcons},
                  {"AnimationImage", AnimationImageIcons},
                  {"Cropping", CroppingIcons},
                  {"CropProperty", CropPropertyIcons},
                  {"SlideshowWizard", SlideshowWizardIcons},
                  {"MainWindow", MainWindowIcons},
                  {"ExportDevice", ExportDeviceIcons},
                  {"EllipseStyle", EllipseStyleIcons},
                  {"RectangleStyle", RectangleStyleIcons},
                  {"TooltipStyle", TooltipStyleIcons},
                  {"ParameterPreset", ParameterPresetIcons},
                  {"SourceViewer", SourceViewerIcons}};
    for (const auto& t : tables) {
        // The tables are held as bare row pointers, so the row count has to come from this call.
        // Row numbers start again at 0 for each table.
        const int n = IconTableSize(t.rows);
        for (int i = 0; i < n; ++i) {
            const IconTableRow& r = t.rows[i];
            out << t.name << "," << i << "," << r.IconName << "," << r.IsSvg << ",";
            for (int j = 0; j < r.IdCount; ++j)
                out << (j ? ";" : "") << r.Ids[j];
            out << "\n";
        }
    }
    return 0;
}

int RunFormatNameCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: qcutil format-name CODE\n";
        return 2;
    }
    const std::string& text = args[0];
    std::int32_t code = 0;
    // from_chars takes neither a leading space nor a plus sign, and it stops at the first
    // character that does not fit. "12x" would therefore pass as 12 without the test that the end
    // was reached, and 4294967421 is reported as out of range instead of wrapping round to 125.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        err << "qcutil: format-name: not a format code: \"" << text << "\"\n"
            << "usage: qcutil format-name CODE\n";
        return 2;
    }
    out << GetContainerFormatName(code) << "\n";
    return 0;
}

} // namespace qc::tables
