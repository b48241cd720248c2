// qcscene commands over the video object.
//   video-map --fps F --duration-frames N [--speed S] [--loop L] [--backwards] [--source-ms D]
//             --frame f [--object-ms a --margin m --c C]
//       prints the joined-stream time of object frame f ("source-ms"), the playback speed and,
//       with --object-ms, the object-to-source time
//   video-frame --clip FILE --fps F [--duration-frames N] [--speed S] [--trim-start ms]
//               [--trim-end ms] [--zone a:b] [--loop L] [--backwards] [--reframing-mode M]
//               [--flow-type T] [--re-aspect M] [--mode direct] --frame n --out FILE.bgra
//       opens the clip in a video object and writes the frame it reads for object frame n as
//       32-bit BGRA rows from the top; prints the frame size, or "no frame"
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolFiles.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"

namespace {

using Args = std::vector<std::string>;

// stod throws when there is no number or it is out of range, which gives false here. Comparing
// used with the length turns down trailing text such as "25fps"; in that case *value has already
// been set to 25, so callers must not use it after a failure.
bool ParseNumber(const std::string& text, double* value) {
    try {
        std::size_t used = 0;
        *value = std::stod(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// The numeric options are all doubles so that one table of pointers can fill them; those that
// stand for whole numbers are cut with int() where they are used, so 99.9 becomes 99. An objectMs
// below zero means that the option was not given.
struct VideoOptions {
    double fps = 25, speed = 100, sourceMs = 0, frame = 0, durationFrames = 250;
    double loop = 2, trimStart = 0, trimEnd = kNoTrimEnd, reframingMode = 0, flowType = 1;
    double reAspect = 2;
    bool backwards = false, direct = false;
    double objectMs = -1, margin = 0, c = 0;
    std::vector<DeleteZone> zones;
    std::string clip, out;
};

// Reads the options; false (with a message) on a bad one.
bool ParseVideoOptions(const char* command, const Args& args, VideoOptions* o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value fails its own branch, falls through to the number table,
        // matches nothing there or fails on hasValue, and so ends in the common error message.
        const bool hasValue = i + 1 < args.size();
        double* number = nullptr;
        if (a == "--backwards") {
            o->backwards = true;
            continue;
        }
        if (a == "--clip" && hasValue) {
            o->clip = args[++i];
            continue;
        }
        if (a == "--out" && hasValue) {
            o->out = args[++i];
            continue;
        }
        // Only "direct" is taken; another mode falls through to the error below.
        if (a == "--mode" && hasValue && args[i + 1] == "direct") {
            o->direct = true;
            ++i;
            continue;
        }
        // The second number is a length and not an end: "1000:500" starts at 1000 and covers 500.
        // Each further --zone adds to the list.
        if (a == "--zone" && hasValue) {
            const std::string& z = args[++i];
            const auto colon = z.find(':');
            DeleteZone zone;
            // The text is split at the first colon, so "1:2:3" leaves "2:3" as the length, which
            // ParseNumber turns down.
            if (colon == std::string::npos || !ParseNumber(z.substr(0, colon), &zone.Start) ||
                !ParseNumber(z.substr(colon + 1), &zone.Length)) {
                std::fprintf(stderr, "qcscene: %s: bad zone \"%s\"\n", command, z.c_str());
                return false;
            }
            o->zones.push_back(zone);
            continue;
        }
        // The targets point into *o, so a new numeric option needs a field there and a line here.
        const std::pair<const char*, double*> numbers[] = {
            {"--fps", &o->fps},
            {"--duration-frames", &o->durationFrames},
            {"--speed", &o->speed},
            {"--loop", &o->loop},
            {"--source-ms", &o->sourceMs},
            {"--frame", &o->frame},
            {"--object-ms", &o->objectMs},
            {"--margin", &o->margin},
            {"--c", &o->c},
            {"--trim-start", &o->trimStart},
            {"--trim-end", &o->trimEnd},
            {"--reframing-mode", &o->reframingMode},
            {"--flow-type", &o->flowType},
            {"--re-aspect", &o->reAspect},
        };
        for (const auto& [name, target] : numbers)
            if (a == name)
                number = target;
        // hasValue is tested before args[i + 1] is read, so the last argument is never overrun.
        // The next argument is taken as the value even if it begins with a minus sign.
        if (!number || !hasValue || !ParseNumber(args[i + 1], number)) {
            std::fprintf(stderr, "qcscene: %s: bad argument \"%s\"\n", command, a.c_str());
            return false;
        }
        ++i;
    }
    return true;
}

// Sets up an object from frame 0 in the given host and returns a plain pointer to it. The callers
// keep the host in the same scope for as long as they use the object. The speed is a percentage:
// 100 is normal playback and 200 is twice as fast.
CVideoObject* MakeObject(CVideoObjectHost& host, const VideoOptions& o) {
    host.FrameRate = o.fps;
    auto* object = new CVideoObject();
    host.AddTop(object);
    object->SetStartAndDuration(0, int(o.durationFrames), false);
    auto& s = object->GetSettings();
    s.Reframing = int(o.speed);
    s.LoopMode = int(o.loop);
    s.PlayingBackwards = o.backwards ? 1 : 0;
    s.ReframingMode = int(o.reframingMode);
    s.OpticalFlowType = int(o.flowType);
    s.ReAspectMode = int(o.reAspect);
    return object;
}

// Needs no clip: the source length comes from --source-ms, so the time mapping can be tried
// without decoding anything.
int VideoMap(const Args& args) {
    VideoOptions o;
    if (!ParseVideoOptions("video-map", args, &o))
        return 2;
    CVideoObjectHost host;
    CVideoObject* object = MakeObject(host, o);
    object->SetJoinedDurations(o.sourceMs, o.sourceMs);
    // Ten significant digits print whole milliseconds without a fraction, such as 3960, which lets
    // a test compare the text exactly.
    std::printf("source-ms: %.10g\n", object->FrameToSourceTime(int(o.frame)));
    std::printf("speed: %.10g\n", object->GetPlaybackSpeed());
    // Zero counts as a given time; only negative values leave the line out.
    if (o.objectMs >= 0)
        std::printf("object-to-source-ms: %.10g\n",
                    object->ObjectToSourceTime(o.objectMs, o.margin, o.c));
    return 0;
}

// Exits with 2 for bad arguments and with 1 when the clip does not open, there is no frame or the
// output cannot be written. "no frame" goes to stdout as a result, while the errors go to stderr.
int VideoFrame(const Args& args) {
    VideoOptions o;
    if (!ParseVideoOptions("video-frame", args, &o))
        return 2;
    if (o.clip.empty() || o.out.empty()) {
        std::fprintf(stderr, "qcscene: video-frame --clip FILE --fps F --frame n --out FILE\n");
        return 2;
    }
    CVideoObjectHost host;
    CVideoObject* object = MakeObject(host, o);
    VideoResourceRef resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    if (!resource->LoadFromFile(o.clip, false)) {
        std::fprintf(stderr, "qcscene: video-frame: cannot open \"%s\"\n", o.clip.c_str());
        return 1;
    }
    object->SetResource(0, ResourceRef(resource.Get()));
    // Zones and trims are set after the resource and before ReOpenSourceFile; keep further source
    // settings above that call too.
    object->GetDeleteZones() = o.zones;
    object->SetCuttedOffsets(o.trimStart, o.trimEnd);
    object->ReOpenSourceFile(1);
    // The host takes the clip's own size, so that the frame can be compared byte for byte with a
    // decoder's picture.
    host.Width = resource->m_nImageSizeCX;
    host.Height = resource->m_nImageSizeCY;
    // CurrentTime counts object frames here, not milliseconds.
    host.CurrentTime = int(o.frame);
    host.ContainerMode = o.direct ? 2 : 0;
    // The rectangle covers the whole picture in units of 1/4096 pixel: a width of 320 becomes
    // 1310720.
    object->PrepareFrame(FixedRect{0, 0, host.Width * 4096, host.Height * 4096});
    CBufferedImage& frame = object->GetFrameImage();
    // Null pixels are how a missing frame shows, for example past the end of a clip that does not
    // loop. The output file is then left alone.
    if (!frame.Pixels()) {
        std::printf("no frame\n");
        return 1;
    }
    std::string rows;
    // Copies row by row because the stride may be larger than the four bytes per pixel of a row;
    // the file holds no padding, so 320 x 240 gives 307200 bytes. The cast to ptrdiff_t keeps the
    // offset signed and wide enough.
    for (int y = 0; y < frame.Height(); ++y)
        rows.append(
            reinterpret_cast<const char*>(frame.Pixels() + std::ptrdiff_t(y) * frame.Stride()),
            std::size_t(frame.Width()) * 4);
    if (!qctools::WriteToolOutput("qcscene: video-frame", o.out, rows))
        return 1;
    // Printed after the write, so this line also tells that the file is complete.
    std::printf("frame: %dx%d\n", frame.Width(), frame.Height());
    return 0;
}

} // namespace

// This text is separate from the parser; an option added to ParseVideoOptions has to be added here
// as well.
QCSCENE_COMMAND("video-map",
                "--fps F --duration-frames N [--speed S] [--loop L] [--backwards] "
                "[--source-ms D] --frame f [--object-ms a --margin m --c C]",
                VideoMap);
QCSCENE_COMMAND("video-frame",
                "--clip FILE --fps F [--speed S] [--trim-start ms] [--trim-end ms] [--zone a:b] "
                "[--loop L] [--backwards] [--reframing-mode M] --frame n --out FILE.bgra",
                VideoFrame);
