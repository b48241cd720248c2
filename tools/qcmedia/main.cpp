// qcmedia: opens a media file through the program's media-file wrapper and prints its information
// block as JSON (streams, formats, colour codes, durations, tags, chapters, default output name).
// The usage text below says what the fields hold.

#include <cstdio>
#include <iostream>
#include <string>

#include <cpprest/json.h>

#include "PlayCommand.h"
#include "SequenceCommands.h"
#include "ToolArgs.h"
#include "WriteCommand.h"
#include "base/xmp/XMPHelper.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "platform/win/Text.h"
#include "platform/win/WinTypes.h"

namespace {

// Field names, option names and exit codes are repeated here by hand: the options must match the
// loop in ToolMain, the units and names must match VideoJson and its neighbours, and 0 and 1 are
// the values of ToolMain's last return.
const char kUsage[] =
    "usage: qcmedia [--thumbnails] [--xmp-chapters] [--] FILE\n"
    "       qcmedia join ... | qcmedia sequence ...   (joins files; see SequenceCommands.cpp)\n"
    "       qcmedia write ...   (encodes frames and PCM; qcmedia write --help)\n"
    "       qcmedia play FILE ...   (plays headless; qcmedia play --help)\n"
    "       qcmedia info-text FILE   (prints the file information report as the dialogs show it)\n"
    "  Opens FILE as the program does and prints its information as JSON on stdout.\n"
    "  --thumbnails    reads each video stream's thumbnail (thumbWidth, thumbHeight, thumbTime)\n"
    "  --xmp-chapters  takes the chapters from the markers of an XMP packet in the file\n"
    "  --              ends the options (for a FILE whose name starts with \"-\")\n"
    "  Durations and times are in milliseconds, bitrates in bits per second, frame rates in\n"
    "  frames per second. containerType is the program's container code (\"qcutil format-name\n"
    "  CODE\" names it; 0 for a container without a code); result is the open's HRESULT.\n"
    "  Texts that are not UTF-8 (file names too) are printed with U+FFFD in place of bad bytes.\n"
    "Exit status: 0 opened, 1 the file did not open (the reason on stderr), 2 bad arguments.\n";

// Valid text is passed on unchanged; other text goes to UTF-32 and back.
web::json::value Text(const std::string& s) {
    // JSON text is UTF-8: bytes that are not (a file name from another system) become U+FFFD.
    return web::json::value::string(
        qc::text::IsValidUtf8(s) ? s : qc::text::Utf32ToUtf8(qc::text::Utf8ToUtf32(s)));
}
// Keeps the value a double, so a fractional rate such as 30000/1001 is not cut to a whole number.
web::json::value Num(double v) {
    return web::json::value::number(v);
}
// Widens to 64 bits, so integer fields of different widths all use one overload of number() and
// signed values keep their sign.
web::json::value Int(std::int64_t v) {
    return web::json::value::number(v);
}

web::json::value VideoJson(const TVideoStreamInfo& v) {
    web::json::value o = web::json::value::object();
    o["codecName"] = Text(v.CodecName);
    o["codecId"] = Int(v.CodecId);
    o["fccHandler"] = Int(v.fccHandler);
    o["bitrate"] = Int(v.Bitrate);
    o["duration"] = Num(v.Duration);
    o["width"] = Int(v.Width);
    o["height"] = Int(v.Height);
    o["frameRate"] = Num(v.FrameRate);
    o["aspectX"] = Int(v.AspectX);
    o["aspectY"] = Int(v.AspectY);
    o["colorPrimaries"] = Int(v.ColorPrimaries);
    o["transferCharacteristic"] = Int(v.TransferCharacteristic);
    o["colorSpace"] = Int(v.ColorSpace);
    o["colorRange"] = Int(v.ColorRange);
    o["chromaSampleLocation"] = Int(v.ChromaSampleLocation);
    o["framesCount"] = Int(v.FramesCount);
    o["hasTransparent"] = Int(v.HasTransparent);
    o["flags"] = Int(v.Flags);
    // Derived from the whole stream description by IsHdrStream, not copied from a field. It is a
    // JSON boolean, while hasTransparent above is printed as a number.
    o["hdr"] = web::json::value::boolean(IsHdrStream(v));
    o["thumbWidth"] = Int(v.ThumbWidth);
    o["thumbHeight"] = Int(v.ThumbHeight);
    // thumbTime is an optional key, written only when the thumbnail yields a media sample;
    // thumbWidth and thumbHeight are there in either case.
    if (auto sample = media::Query<media::IMediaSample>(v.Thumbnail))
        o["thumbTime"] = Num(sample->GetStart());
    // Left out when empty, unlike the file's own timeCode in ToolMain, which is written even as an
    // empty string.
    if (!v.MetaInfo.get().TimeCode.empty())
        o["timeCode"] = Text(v.MetaInfo.get().TimeCode);
    return o;
}

web::json::value AudioJson(const TAudioStreamInfo& a) {
    web::json::value o = web::json::value::object();
    o["name"] = Text(a.Name);
    o["codecName"] = Text(a.CodecName);
    o["codecId"] = Int(a.CodecId);
    o["bitrate"] = Int(a.Bitrate);
    o["duration"] = Num(a.Duration);
    o["sampleRate"] = Int(a.SampleRate);
    o["channels"] = Int(a.Channels);
    // The mask is printed as one decimal number: bits 0 and 1 set give 3.
    o["channelMask"] = Int(static_cast<std::int64_t>(a.ChannelMask));
    return o;
}

web::json::value ChapterJson(const TChapterInfo& c) {
    web::json::value o = web::json::value::object();
    o["start"] = Num(c.Start);
    o["end"] = Num(c.End);
    o["title"] = Text(c.Title);
    o["description"] = Text(c.Description);
    o["hasColor"] = web::json::value::boolean(c.HasColor);
    // Written whatever hasColor says, so a reader has to test hasColor before using it.
    o["color"] = Int(c.Color);
    return o;
}

// The report of the file information dialogs; a file that does not open still gets its name and
// size lines.
int RunInfoText(const std::string& path) {
    qc::xmp::InitXmpToolkit();
    CFileDesc* desc = nullptr;
    CreateFileDesc(&desc, nullptr);
    const LONG result = desc->OpenFile(nullptr, path, "", 0);
    if (result != 0)
        std::fprintf(stderr, "qcmedia: cannot open %s: %s\n", path.c_str(),
                     DescribeHResult(result).c_str());
    std::fputs(BuildMediaInfoText(*desc).c_str(), stdout);
    // The report is built from the descriptor, so this reference is dropped only after printing;
    // the exit status comes from the saved result.
    desc->Release();
    return result == 0 ? 0 : 1;
}

} // namespace

// Subcommands are tried first, on argv[1] alone, and what is left is read as options and one FILE.
// A file named "play" is therefore reached with "qcmedia -- play", where argv[1] is "--".
static int ToolMain(int argc, char** argv) {
    // A negative status means the arguments were not for this command and the search goes on; 0 is
    // a handled command that succeeded, so the test must be >= 0.
    if (int status = qcmedia::RunSequenceCommand(argc, argv); status >= 0)
        return status;
    // argc > 1 also keeps argv + 2 within range: with "qcmedia play" alone, argc is 2 and the list
    // is empty.
    if (argc > 1 && std::string(argv[1]) == "play")
        return qcmedia::RunPlayCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string(argv[1]) == "write")
        return qcmedia::RunWriteCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string(argv[1]) == "info-text") {
        // Program name, command and FILE make exactly 3. Options are not looked for here, so a
        // leading "-" in FILE needs no "--".
        if (argc != 3)
            return qctools::Refuse("qcmedia", "info-text needs one FILE");
        return RunInfoText(argv[2]);
    }
    // havePath is kept apart from path because an empty argument still counts as a FILE: ""
    // followed by a.mp4 is refused as a second FILE, while "" alone reaches the empty-path check
    // below.
    bool thumbnails = false, xmpChapters = false, options = true, havePath = false;
    std::string path;
    // Branch order matters: the known options come before the test for a leading "-", which would
    // refuse them. After "--" each argument is a FILE, even a second "--". Arguments are judged
    // left to right, so help is printed only if nothing before it was refused.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--")
            options = false;
        else if (options && qctools::IsHelp(a))
            return qctools::PrintHelp(kUsage);
        else if (options && a == "--thumbnails")
            thumbnails = true;
        else if (options && a == "--xmp-chapters")
            xmpChapters = true;
        else if (options && !a.empty() && a[0] == '-')
            return qctools::Refuse("qcmedia", "unknown option \"" + a + "\"");
        else if (havePath)
            return qctools::Refuse("qcmedia", "one FILE only");
        else
            path = a, havePath = true;
    }
    if (path.empty())
        return qctools::Refuse("qcmedia", "give a FILE");
    // Initialised ahead of the open that may need it, and after the argument checks, so the early
    // returns above have nothing to shut down.
    qc::xmp::InitXmpToolkit();

    CFileDesc* desc = nullptr;
    CreateFileDesc(&desc, nullptr);
    LONG result = desc->OpenFile(nullptr, path, "", xmpChapters ? 0x1000000u : 0u);
    // file, result and opened are written even when the open fails; the reason goes to stderr, so
    // stdout still holds a single JSON document.
    web::json::value out = web::json::value::object();
    out["file"] = Text(path);
    // The code is signed, so a failure such as 0x80004005 appears as -2147467259.
    out["result"] = Int(result);
    out["opened"] = web::json::value::boolean(desc->m_bOpened != 0);
    if (result != 0)
        std::fprintf(stderr, "qcmedia: cannot open %s: %s\n", path.c_str(),
                     DescribeHResult(result).c_str());
    if (result == 0) {
        // Has to run before VideoJson, which takes the thumbnail fields from the stream
        // information.
        if (thumbnails)
            for (int i = 0; i < desc->m_nVideoStreams; ++i)
                desc->ReadThumbnail(i);
        // A reference into the descriptor, valid only until the Release below; the values are
        // copied into the JSON before that.
        const TMediaInfo& info = desc->m_MediaInfo;
        out["containerType"] = Int(info.ContainerType);
        out["contentFlags"] = Int(info.ContentFlags);
        out["title"] = Text(info.Title);
        out["creationTime"] = Text(info.CreationTime);
        out["timeCode"] = Text(info.TimeCode);
        out["isrc"] = Text(info.ISRC);
        out["seekable"] = Int(desc->m_bSeekable);
        out["hasTransparent"] = Int(desc->m_bHasTransparent);
        out["outputFolder"] = Text(desc->m_OutputFolder);
        out["defaultOutputFileName"] = Text(desc->m_DefaultOutputFileName);
        // The array is created at its full size and filled by index; a file without video streams
        // gives [] and not a missing key.
        web::json::value video = web::json::value::array(info.VideoStreams.size());
        for (std::size_t i = 0; i < info.VideoStreams.size(); ++i)
            video[i] = VideoJson(info.VideoStreams[i]);
        web::json::value audio = web::json::value::array(info.AudioStreams.size());
        for (std::size_t i = 0; i < info.AudioStreams.size(); ++i)
            audio[i] = AudioJson(info.AudioStreams[i]);
        web::json::value chapters = web::json::value::array(info.Chapters.size());
        for (std::size_t i = 0; i < info.Chapters.size(); ++i)
            chapters[i] = ChapterJson(info.Chapters[i]);
        out["video"] = video;
        out["audio"] = audio;
        out["chapters"] = chapters;
    }
    std::cout << out.serialize() << "\n";
    desc->Release();
    // Teardown runs in reverse order of setup: the descriptor is released first, then the toolkit
    // ends.
    qc::xmp::TerminateXmpToolkit();
    return result == 0 ? 0 : 1;
}

// The process exits with what RunGuarded returns, not directly with ToolMain's value.
int main(int argc, char** argv) {
    return qctools::RunGuarded("qcmedia", ToolMain, argc, argv);
}
