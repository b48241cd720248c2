// qcutil: developer commands over the base utilities.
//   qcutil timecode --mode M --fps R [--force-hours] (N | --ms T)
//   qcutil md5 [--quick] FILE
//   qcutil sha1-text TEXT
//   qcutil lut FILE
//   qcutil audio-sync [--accurate] FIRST SECOND
//   qcutil xmp-write TAGS.json [MARKERS.json] | xmp-read PACKET.xmp
//   qcutil fonts | font-resolve FACE [WEIGHT [italic|regular [PITCH]]] | font-files FACE [...]
//   qcutil kinds --csv | media-keys | marks --csv | icons --csv | format-name CODE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "FontCommands.h"
#include "UiCommands.h"
#include "XmpCommands.h"
#include "base/digest/Hashes.h"
#include "base/lut/LutFiles.h"
#include "base/objectkinds/KindsCommand.h"
#include "base/tables/TablesCommand.h"
#include "base/timecode/TimeCode.h"
#include "platform/win/BoundedFile.h"
#ifdef QC_HAVE_AUDIOSYNC
#include "base/audiosync/AudioFileSource.h"
#include "base/audiosync/AudioSync.h"
#endif

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qcutil timecode --mode M --fps R [--force-hours] (N | --ms T)\n"
                         "       qcutil md5 [--quick] FILE\n"
                         "       qcutil sha1-text TEXT\n"
                         "       qcutil lut FILE\n"
                         "       qcutil audio-sync [--accurate] FIRST SECOND\n"
                         "       qcutil xmp-write TAGS.json [MARKERS.json]\n"
                         "       qcutil xmp-read PACKET.xmp\n"
                         "       qcutil fonts\n"
                         "       qcutil font-resolve FACE [WEIGHT [italic|regular [PITCH]]]\n"
                         "       qcutil font-files FACE [WEIGHT [italic|regular]]\n"
                         "       qcutil kinds --csv | media-keys | marks --csv | icons --csv\n"
                         "       qcutil format-name CODE\n");
    return 2;
}

bool ParseDouble(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

bool ParseInt(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

int TimeCodeCommand(const std::vector<std::string>& args) {
    qc::TimeCodeFormat format;
    bool forceHours = false, haveValue = false, isMs = false;
    double ms = 0;
    long frames = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        long mode;
        if (a == "--mode" && i + 1 < args.size() && ParseInt(args[i + 1], mode)) {
            format.mode = static_cast<int>(mode);
            ++i;
        } else if (a == "--fps" && i + 1 < args.size() &&
                   ParseDouble(args[i + 1], format.frameRate)) {
            ++i;
        } else if (a == "--force-hours") {
            forceHours = true;
        } else if (a == "--ms" && i + 1 < args.size() && ParseDouble(args[i + 1], ms)) {
            isMs = haveValue = true;
            ++i;
        } else if (ParseInt(a, frames) && frames >= -2147483648L && frames <= 2147483647L) {
            haveValue = true;
        } else {
            return Usage();
        }
    }
    if (!haveValue)
        return Usage();
    const std::string text = isMs
                                 ? qc::FormatTimeCodeMs(format, ms, forceHours)
                                 : qc::FormatTimeCode(format, static_cast<int>(frames), forceHours);
    std::printf("%s\n", text.c_str());
    return 0;
}

// Largest file digested whole (--quick digests any size).
constexpr qc::fsutil::FileCap kFullDigestCap{std::uint64_t(4) << 30, "file digested whole"};

int Md5Command(const std::vector<std::string>& args) {
    bool quick = false;
    std::string path;
    for (const std::string& a : args) {
        if (a == "--quick")
            quick = true;
        else if (path.empty())
            path = a;
        else
            return Usage();
    }
    if (path.empty())
        return Usage();
    // The quick digest reads three blocks whatever the size; the full one reads it all.
    const qc::fsutil::FileCap cap =
        quick ? qc::fsutil::FileCap{UINT64_MAX, "file"} : kFullDigestCap;
    if (qc::fsutil::FileResult file = qc::fsutil::CheckRegularFile(path, cap); !file) {
        std::fprintf(stderr, "qcutil: %s\n", file.message.c_str());
        return 1;
    }
    const std::string text = qc::hashes::GetFileMD5(path, quick);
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
        return Usage();
    qc::LUT3DContext lut3d;
    auto lut1d = std::make_unique<qc::LUT1DContext>();
    qc::LutLoadResult loaded = qc::LoadLutFile(args[0], lut3d, *lut1d);
    if (!loaded.ok && !loaded.error.empty()) {
        std::fprintf(stderr, "qcutil: %s\n", loaded.error.c_str());
        return 1;
    }
    if (!loaded.ok) {
        std::fprintf(stderr, "qcutil: not a readable LUT file: %s\n", args[0].c_str());
        return 1;
    }
    const bool oneD = loaded.info.kind == qc::kLutKind1D;
    std::printf("kind %d\nsize %d\nname %s\nfile-md5 %s\ndata-md5 %s\n", loaded.info.kind,
                oneD ? lut1d->size : lut3d.size, loaded.info.name.c_str(),
                qc::hashes::GetFileMD5(args[0], false).c_str(),
                (oneD ? qc::LUT1DDataMD5(*lut1d) : qc::LUT3DDataMD5(lut3d)).c_str());
    return 0;
}

#ifdef QC_HAVE_AUDIOSYNC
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
        return Usage();
    std::string error;
    auto first = qc::OpenAudioFileSource(paths[0], &error);
    auto second = first ? qc::OpenAudioFileSource(paths[1], &error) : nullptr;
    if (!first || !second) {
        std::fprintf(stderr, "qcutil: cannot read the audio of %s\n", error.c_str());
        return 1;
    }
    qc::AudioSyncResult result = qc::SyncSourcesByAudio(accurate, *first, *second, nullptr);
    if (result.found)
        std::printf("found %+.3f ms\n", result.offsetMs);
    else
        std::printf("not found\n");
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "timecode")
        return TimeCodeCommand(args);
    if (command == "md5")
        return Md5Command(args);
    if (command == "sha1-text") {
        if (args.size() != 1)
            return Usage();
        std::printf("%s\n", qc::hashes::SHA1HexOfBuffer(args[0].data(), args[0].size()).c_str());
        return 0;
    }
    if (command == "lut")
        return LutCommand(args);
    if (command == "xmp-write")
        return qc::xmp::RunXmpWriteCommand(args, std::cout, std::cerr);
    if (command == "xmp-read")
        return qc::xmp::RunXmpReadCommand(args, std::cout, std::cerr);
    if (command == "fonts")
        return qc::fonts::RunFontsCommand(args, std::cout, std::cerr);
    if (command == "kinds")
        return qc::base::RunKindsCommand(args, std::cout, std::cerr);
    if (command == "media-keys")
        return qc::tables::RunMediaKeysCommand(args, std::cout, std::cerr);
    if (command == "marks")
        return qc::tables::RunMarksCommand(args, std::cout, std::cerr);
    if (command == "icons")
        return qc::tables::RunIconsCommand(args, std::cout, std::cerr);
    if (command == "format-name")
        return qc::tables::RunFormatNameCommand(args, std::cout, std::cerr);
    if (command == "font-resolve")
        return qc::fonts::RunFontResolveCommand(args, std::cout, std::cerr);
    if (command == "font-files")
        return qc::fonts::RunFontFilesCommand(args, std::cout, std::cerr);
#ifdef QC_HAVE_AUDIOSYNC
    if (command == "audio-sync")
        return AudioSyncCommand(args);
#endif
    if (int rc = 0; qcutil::RunUiCommand(command, args, std::cout, std::cerr, rc)) // UiCommands.h
        return rc;
    return Usage();
}
