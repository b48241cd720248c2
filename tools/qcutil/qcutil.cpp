// qcutil: developer commands over the base utilities. "qcutil --help" lists them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "FontCommands.h"
#include "LutBakeCommand.h"
#include "SvgCommands.h"
#include "TablesCommand.h"
#include "TelemetryCommands.h"
#include "ToolArgs.h"
#include "UiCommands.h"
#include "XmpCommands.h"
#include "app/kinds/ProgramKinds.h"
#include "base/digest/Hashes.h"
#include "base/lut/LutFiles.h"
#include "base/objectkinds/KindsCommand.h"
#include "base/timecode/TimeCode.h"
#include "platform/win/BoundedFile.h"
#ifdef QC_HAVE_AUDIOSYNC
#include "base/audiosync/AudioFileSource.h"
#include "base/audiosync/AudioSync.h"
#endif

namespace {

// Kept by hand beside the dispatch in ToolMain: a command added, renamed or given new arguments
// there needs its text changed here as well.
const char kUsage[] =
    "usage: qcutil COMMAND [ARGUMENTS]\n"
    "  timecode --mode M --fps R [--force-hours] (N | --ms T)\n"
    "      N frames (a 32-bit number) or T milliseconds as a time code at R frames per second\n"
    "      (R > 0); M is 0 (the frame number), 1 (h:m:s.milliseconds) or 2 (h:m:s.frames)\n"
    "  md5 [--quick] FILE      MD5 of a file in hexadecimal (--quick: large files sampled)\n"
    "  sha1-text TEXT          SHA-1 of the text's bytes; each byte in hexadecimal without its\n"
    "                          leading zero, as the program stores it (20 to 40 characters)\n"
    "  lut FILE                reads a .cube, .3dl, .dat, .m3d or .1dlut file: kind (1 1-D,\n"
    "                          2 cube, 3 dat, 4 3dl, 5 m3d), size, name and digests\n"
    "  lut-bake DATA.json OUT.cube\n"
    "                          maps an identity grid through a colour web described in JSON\n"
    "                          and writes it as a .cube file; prints the grid size\n"
    "  gpmf-read FILE.gpmf [--series MODE]\n"
    "                          a raw GPMF stream's camera path (every sample) as JSON, or its\n"
    "                          sensor series (0 speed, 1 altitude, 2 gyroscope, 3 accelerometer,\n"
    "                          4 acceleration, 5 orientation)\n"
    "  gpx-read FILE.gpx       the track set of a GPX document as JSON (degrees, metres,\n"
    "                          milliseconds since 1970 UTC)\n"
    "  audio-sync [--accurate] FIRST SECOND\n"
    "      the offset in milliseconds of SECOND's audio against FIRST's (the reference), or\n"
    "      \"not found\"\n"
    "  xmp-write TAGS.json [MARKERS.json]  prints the XMP packet of a record and markers\n"
    "  xmp-read PACKET.xmp     prints the record read from a packet as JSON\n"
    "  fonts                   the installed font families, styles and faces\n"
    "  font-resolve FACE [WEIGHT [italic|regular [PITCH]]]\n"
    "      the family, style and face a description resolves to (WEIGHT 0-1000)\n"
    "  font-files FACE [WEIGHT [italic|regular]]\n"
    "      the private font files of a face (the program's own fonts only; exit 1 when none)\n"
    "  kinds --csv | media-keys | marks --csv | icons --csv\n"
    "                          the constant tables, one row per line\n"
    "  icons --missing         every picture a window, ribbon, pane, gallery or thumbnail uses\n"
    "                          that has no real picture (nothing when none)\n"
    "  format-name CODE        the name of a container code (the containerType qcmedia prints);\n"
    "                          an empty line for a code without a name\n"
    "  zip-entry ARCHIVE.zip INDEX  writes the bytes of the entry at INDEX (from 0) to stdout\n"
    "  shortcuts-write OUT.xml [SCHEME.xml]\n"
    "                          writes every shortcut group (from the scheme, else built in)\n"
    "  placeholder-icons       lists the command pictures that neither the program nor an\n"
    "                          installed icon theme holds (table, picture name, command ids)\n"
    "  svg-render IN.svg WxH OUT.png\n"
    "                          draws an SVG file as a PNG; a side of -1 keeps the picture's\n"
    "                          aspect (-1x-1: its own size); prints the size drawn\n"
    "Exit status: 0 done, 1 the input could not be read, 2 bad arguments.\n";

// Returns the exit status for bad arguments, so a command can report and leave in one statement.
int Refuse(const std::string& message) {
    return qctools::Refuse("qcutil", message);
}

// Options and the frame number may come in any order, and a repeated one replaces the earlier
// value. A negative number such as -37 is taken as N because it parses as an integer, not as an
// unknown option.
int TimeCodeCommand(const std::vector<std::string>& args) {
    qc::TimeCodeFormat format;
    bool forceHours = false, haveMode = false, haveRate = false;
    std::optional<double> ms;
    std::optional<long long> frames;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that stands last has no value. It then misses its own branch, fails to parse
        // as an integer and is refused as unexpected.
        const bool hasValue = i + 1 < args.size();
        if (a == "--mode" && hasValue) {
            // The increment consumes the value, so args[i] in the message below already names the
            // value and not the option.
            const auto mode = qctools::ParseInteger(args[++i], 0, 2);
            if (!mode)
                return Refuse("timecode: --mode is 0, 1 or 2, not \"" + args[i] + "\"");
            format.mode = int(*mode);
            haveMode = true;
        } else if (a == "--fps" && hasValue) {
            const auto rate = qctools::ParseFinite(args[++i]);
            // The emptiness test must come first, since the second half reads the optional. Zero
            // and negative rates are refused here, before they can reach the formatter.
            if (!rate || *rate <= 0)
                return Refuse("timecode: --fps is a number of frames per second above 0, not \"" +
                              args[i] + "\"");
            format.frameRate = *rate;
            haveRate = true;
        } else if (a == "--force-hours") {
            forceHours = true;
        } else if (a == "--ms" && hasValue) {
            ms = qctools::ParseFinite(args[++i]);
            if (!ms)
                return Refuse("timecode: --ms is a number of milliseconds, not \"" + args[i] +
                              "\"");
        } else if (auto n = qctools::ParseInteger(a, INT32_MIN, INT32_MAX)) {
            // The 32-bit limits of the parse make the later cast to int lossless.
            frames = n;
        } else {
            return Refuse("timecode: unexpected \"" + a + "\"");
        }
    }
    // The two has_value() results are equal when both N and --ms were given and when neither was,
    // so this one comparison demands exactly one of them.
    if (!haveMode || !haveRate || ms.has_value() == frames.has_value())
        return Refuse("timecode: give --mode, --fps and either N or --ms T");
    // Tests whether --ms was given, not its value, so --ms 0 is still formatted as a time.
    const std::string text = ms ? qc::FormatTimeCodeMs(format, *ms, forceHours)
                                : qc::FormatTimeCode(format, int(*frames), forceHours);
    std::printf("%s\n", text.c_str());
    return 0;
}

// Largest file digested whole (--quick digests any size).
constexpr qc::fsutil::FileCap kFullDigestCap{std::uint64_t(4) << 30, "file digested whole"};

// Whatever is not --quick is taken as the file, and a second one is refused. A file really called
// --quick can be given as ./--quick.
int Md5Command(const std::vector<std::string>& args) {
    bool quick = false;
    std::string path;
    for (const std::string& a : args) {
        if (a == "--quick")
            quick = true;
        else if (path.empty())
            path = a;
        else
            return Refuse("md5: one FILE only");
    }
    if (path.empty())
        return Refuse("md5: give a FILE");
    // The quick digest reads three blocks whatever the size; the full one reads it all.
    const qc::fsutil::FileCap cap =
        quick ? qc::fsutil::FileCap{UINT64_MAX, "file"} : kFullDigestCap;
    // Checked ahead of the digest because this call explains what is wrong, whereas GetFileMD5
    // below can only signal failure with an empty text.
    if (qc::fsutil::FileResult file = qc::fsutil::CheckRegularFile(path, cap); !file) {
        std::fprintf(stderr, "qcutil: %s\n", file.message.c_str());
        return 1;
    }
    const std::string text = qc::hashes::GetFileMD5(path, quick);
    // A digest is never empty, not even that of an empty file, so an empty text can only mean
    // failure.
    if (text.empty()) {
        std::fprintf(stderr, "qcutil: cannot read %s\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", text.c_str());
    return 0;
}

// Reads a LUT file as the LUT import does and prints its kind, size, name and digests.
int LutCommand(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return Refuse("lut: give one FILE");
    // Both kinds of table are prepared because the kind is known only after loading; info.kind
    // then tells which of the two to read.
    qc::LUT3DContext lut3d;
    auto lut1d = std::make_unique<qc::LUT1DContext>();
    qc::LutLoadResult loaded = qc::LoadLutFile(args[0], lut3d, *lut1d);
    if (!loaded.ok) {
        std::fprintf(stderr, "qcutil: not a readable LUT file: %s\n", loaded.error.c_str());
        return 1;
    }
    const bool oneD = loaded.info.kind == qc::kLutKind1D;
    // The first digest is taken from the file's bytes, the second from the table as loaded, so the
    // second depends on the parsed values.
    std::printf("kind %d\nsize %d\nname %s\nfile-md5 %s\ndata-md5 %s\n", loaded.info.kind,
                oneD ? lut1d->size : lut3d.size, loaded.info.name.c_str(),
                qc::hashes::GetFileMD5(args[0], false).c_str(),
                (oneD ? qc::LUT1DDataMD5(*lut1d) : qc::LutTableMD5(lut3d)).c_str());
    return 0;
}

// A packet is read from a regular file that holds something: an empty file is refused here rather
// than read as a packet without fields (folders and other special files are refused by the reader).
int XmpReadCommand(const std::vector<std::string>& args) {
    // Any other argument count skips the check and goes on to RunXmpReadCommand, which prints the
    // usage and returns 2.
    if (args.size() == 1) {
        std::error_code error;
        // The error_code overloads keep a missing file from throwing. It is simply not a regular
        // file here, and the reader below reports it.
        const auto status = std::filesystem::status(args[0], error);
        // The order matters: the size is asked only of a regular file, and error is tested last
        // because file_size sets it.
        if (std::filesystem::is_regular_file(status) &&
            std::filesystem::file_size(args[0], error) == 0 && !error) {
            std::fprintf(stderr,
                         "qcutil: xmp-read: cannot read a packet from %s: the file is empty\n",
                         args[0].c_str());
            return 1;
        }
    }
    return qc::xmp::RunXmpReadCommand(args, std::cout, std::cerr);
}

#ifdef QC_HAVE_AUDIOSYNC
// The first path is the reference and the second is measured against it, so swapping them flips
// the sign of the offset.
int AudioSyncCommand(const std::vector<std::string>& args) {
    bool accurate = false;
    std::vector<std::string> paths;
    for (const std::string& a : args) {
        if (a == "--accurate")
            accurate = true;
        else
            paths.push_back(a);
    }
    if (paths.size() != 2)
        return Refuse("audio-sync: give two files");
    std::string error;
    auto first = qc::OpenAudioFileSource(paths[0], &error);
    // The second file is opened only if the first one was, so the error text belongs to the file
    // that failed.
    auto second = first ? qc::OpenAudioFileSource(paths[1], &error) : nullptr;
    if (!first || !second) {
        std::fprintf(stderr, "qcutil: cannot read the audio of %s\n", error.c_str());
        return 1;
    }
    qc::AudioSyncResult result = qc::SyncSourcesByAudio(accurate, *first, *second, nullptr);
    // The plus in the format prints the sign for positive offsets too: a second file that starts
    // with two extra seconds of silence gives +2000.000. Finding no match is a valid answer and
    // also ends with status 0.
    if (result.found)
        std::printf("found %+.3f ms\n", result.offsetMs);
    else
        std::printf("not found\n");
    return 0;
}
#endif

using StreamCommand = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

} // namespace

// Tries the commands with their own branch, then the user-interface commands, then the table. The
// first match runs and its result becomes the exit status.
static int ToolMain(int argc, char** argv) {
    if (argc < 2)
        return Refuse("give a command");
    const std::string command = argv[1];
    // With only a command name the range is empty. The argc test above must stay before this, or
    // argv + 2 could lie past the end.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (qctools::IsHelp(command))
        return qctools::PrintHelp(kUsage);
    if (command == "timecode")
        return TimeCodeCommand(args);
    if (command == "md5")
        return Md5Command(args);
    if (command == "sha1-text") {
        if (args.size() != 1)
            return Refuse("sha1-text: give one TEXT");
        // Prints each byte without a leading zero, so the text can be shorter than 40 characters:
        // for "abc" the byte 06 becomes 6 and 39 characters remain.
        std::printf("%s\n", qc::hashes::SHA1HexOfBuffer(args[0].data(), args[0].size()).c_str());
        return 0;
    }
    if (command == "lut")
        return LutCommand(args);
    // Handled here and not through the table because of the empty-file check that comes before the
    // shared entry point.
    if (command == "xmp-read")
        return XmpReadCommand(args);
#ifdef QC_HAVE_AUDIOSYNC
    // Exists only when QC_HAVE_AUDIOSYNC is defined; otherwise the name ends at the
    // unknown-command refusal.
    if (command == "audio-sync")
        return AudioSyncCommand(args);
#endif
    // Commands with the same signature need just a row here. The lambda captures nothing, which is
    // what lets it convert to the plain function pointer.
    const struct {
        const char* name;
        StreamCommand run;
    } commands[] = {
        {"xmp-write", qc::xmp::RunXmpWriteCommand},
        {"fonts", qc::fonts::RunFontsCommand},
        {"font-resolve", qc::fonts::RunFontResolveCommand},
        {"font-files", qc::fonts::RunFontFilesCommand},
        {"kinds",
         [](const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
             qc::app::RegisterProgramKinds(); // the classes declare their kinds
             return qc::base::RunKindsCommand(a, out, err);
         }},
        {"media-keys", qc::tables::RunMediaKeysCommand},
        {"marks", qc::tables::RunMarksCommand},
        {"icons", qc::tables::RunIconsCommand},
        {"format-name", qc::tables::RunFormatNameCommand},
        {"svg-render", qc::svg::RunSvgRenderCommand},
        {"lut-bake", qcutil::RunLutBakeCommand},
        {"gpx-read", qcutil::RunGpxReadCommand},
        {"gpmf-read", qcutil::RunGpmfReadCommand},
    };
    // Must come before the table, because both know the name "icons": RunUiCommand takes "icons
    // --missing" and returns false for "icons --csv", which then reaches the table's row. True
    // means the command was handled, even if it failed; rc holds the status.
    if (int rc = 0; qcutil::RunUiCommand(command, args, std::cout, std::cerr, rc))
        return rc;
    for (const auto& c : commands)
        if (command == c.name)
            return c.run(args, std::cout, std::cerr);
    return Refuse("unknown command \"" + command + "\"");
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcutil", ToolMain, argc, argv);
}
