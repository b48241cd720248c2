#include "FactoryProfiles.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "media/profiles/ProfileNames.h"
#include "media/profiles/WriterChecks.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/FormatSettings.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/core/Tables.h"
#include "platform/media/profiles/OutputCodecs.h"

namespace qctools {
namespace {

// ---- What a profile writes ----------------------------------------------------------------------

// Video codec ids of the media layer (platform/media/core/Tables.cpp).
constexpr std::int32_t kMpeg1 = 1, kMpeg2 = 2, kH263 = 5, kMjpeg = 8, kFlv1 = 22, kH264 = 28,
                       kXvid = 63, kRv40 = 72, kGif = 100, kDnxhd = 103, kVp8 = 145, kProres = 153,
                       kVp9 = 173, kHevc = 179, kApng = 32782;
constexpr std::int32_t kWmvOutput = 130;

struct Video {
    std::int32_t codec = 0;             // 0: no video
    std::int32_t width = 0, height = 0; // 0x0: the source's size
    double fps = 0;                     // 0: the source's rate
    std::int32_t kbps = 0;              // 0: no bit rate asked (constant quality or lossless)
    std::string options;                // the encoder's own options ("crf=18;profile=high")
    std::string encoder;                // a named encoder of the codec
    std::string pixelFormat;
    std::int32_t aspectX = 0, aspectY = 0;
    std::int32_t h264Level = 0;
    std::int32_t wmvCodec = -1; // a Windows Media codec of the output format's list
    std::int32_t crf = -1;      // a constant rate factor (also in the options), else -1
};

struct Audio {
    std::int32_t codec = 0; // 0: no audio
    std::int32_t hz = 48000;
    std::int32_t channels = 2;
    std::int32_t kbps = 0;
    std::int32_t wmaCodec = -1;
};

struct Row {
    std::int32_t group;
    std::int32_t type;
    std::string groupName; // the profile group of the panel's tree
    std::string quality;   // the name's quality word ("high quality"), else the bit rate
    Video video;
    Audio audio;
    std::string comment;
};

// ---- Video helpers

Video H264Crf(int crf, const char* profile = "high") {
    Video v;
    v.codec = kH264;
    v.options = "crf=" + std::to_string(crf) + ";profile=" + profile;
    v.crf = crf;
    return v;
}
Video H264(int w, int h, int kbps, const char* profile = "high", double fps = 0, int level = 0) {
    Video v;
    v.codec = kH264;
    v.width = w;
    v.height = h;
    v.fps = fps;
    v.kbps = kbps;
    v.options = std::string("profile=") + profile;
    v.h264Level = level;
    return v;
}
Video HevcCrf(int crf) {
    Video v;
    v.codec = kHevc;
    v.options = "crf=" + std::to_string(crf) + ";x265-params=log-level=error";
    v.crf = crf;
    return v;
}
// VP9 in constant quality (b=0) or constrained quality with a bit rate ceiling; row-based
// multithreading and speed 4 keep the encoder practical.
Video Vp9(int w, int h, int crf, int kbps) {
    Video v;
    v.codec = kVp9;
    v.width = w;
    v.height = h;
    v.kbps = kbps;
    v.options =
        "crf=" + std::to_string(crf) + (kbps ? "" : ";b=0") + ";deadline=good;cpu-used=4;row-mt=1";
    if (!kbps)
        v.crf = crf;
    return v;
}
Video Vp8(int w, int h, int kbps) {
    Video v;
    v.codec = kVp8;
    v.width = w;
    v.height = h;
    v.kbps = kbps;
    v.options = "deadline=good;cpu-used=4";
    return v;
}
Video Plain(std::int32_t codec, int w, int h, double fps, int kbps, std::string options = {}) {
    Video v;
    v.codec = codec;
    v.width = w;
    v.height = h;
    v.fps = fps;
    v.kbps = kbps;
    v.options = std::move(options);
    return v;
}
Video Prores(int profile) {
    Video v;
    v.codec = kProres;
    v.encoder = "prores_ks";
    v.options = "profile=" + std::to_string(profile);
    return v;
}
// DNxHR HQ at 1080 lines: the encoder takes no picture under 256 x 120, so the intermediate
// profile fixes its frame rather than taking a small source's.
Video Dnxhr() {
    Video v;
    v.codec = kDnxhd;
    v.width = 1920;
    v.height = 1080;
    v.options = "profile=dnxhr_hq";
    v.pixelFormat = "yuv422p";
    return v;
}
// MPEG-2 of the DVD standard: 720x576 at 25 fps (PAL) or 720x480 at 29.97 (NTSC), display aspect
// 16:9 or 4:3, at most 9.8 Mb/s video.
Video DvdVideo(bool pal, bool wide, int kbps) {
    Video v = Plain(kMpeg2, 720, pal ? 576 : 480, pal ? 25 : 30000.0 / 1001, kbps,
                    "maxrate=9000000;bufsize=1835008;g=" + std::string(pal ? "15" : "18"));
    v.aspectX = wide ? 16 : 4;
    v.aspectY = wide ? 9 : 3;
    return v;
}
// MPEG-1 of the Video CD standard: 352x288 at 25 fps or 352x240 at 29.97, 1150 kb/s constant.
Video VcdVideo(bool pal) {
    Video v = Plain(kMpeg1, 352, pal ? 288 : 240, pal ? 25 : 30000.0 / 1001, 1150,
                    "maxrate=1150000;minrate=1150000;bufsize=327680");
    v.aspectX = 4;
    v.aspectY = 3;
    return v;
}
Video Wmv(int w, int h, int kbps, int codec = 1) {
    Video v = Plain(19, w, h, 0, kbps);
    v.wmvCodec = codec;
    return v;
}

// ---- Audio helpers

Audio Aac(int kbps, int hz = 48000) {
    return {0x15002, hz, 2, kbps};
}
Audio Mp3(int kbps, int hz = 44100) {
    return {0x15001, hz, 2, kbps};
}
Audio Mp2(int kbps, int hz = 48000) {
    return {0x15000, hz, 2, kbps};
}
Audio Ac3(int kbps) {
    return {0x15004, 48000, 2, kbps};
}
Audio Opus(int kbps) {
    return {0x15040, 48000, 2, kbps};
}
Audio Vorbis(int kbps) {
    return {0x15006, 48000, 2, kbps};
}
Audio Flac(int hz = 48000) {
    return {0x1500F, hz, 2, 0};
}
Audio Pcm16(int hz = 48000) {
    return {0x10000, hz, 2, 0};
}
Audio Pcm16be(int hz = 48000) {
    return {0x10001, hz, 2, 0};
}
Audio Pcm24(int hz = 48000) {
    return {0x1000C, hz, 2, 0};
}
Audio Wma(int kbps, int hz = 44100) {
    Audio a{0x15009, hz, 2, kbps};
    a.wmaCodec = 1;
    return a;
}
// RealAudio as the RM format offers it (no encoder here: the profiles say so in their comment).
Audio RealAudio() {
    return {0x15017, 44100, 2, 64};
}
Audio None() {
    return {0, 0, 0, 0};
}

void Add(std::vector<Row>& rows, std::int32_t group, std::int32_t type, std::string groupName,
         std::string quality, Video video, Audio audio, std::string comment = {}) {
    rows.push_back({group, type, std::move(groupName), std::move(quality), std::move(video),
                    std::move(audio), std::move(comment)});
}

// ---- The table
// Device groups: 0 PC, 15 Web formats, 3 iPhone, 16 Android, 1 DVD, 7 Play Station, 10 Xbox,
// 5 Mobiles. Output format types: see OutputFormatTable.

// The MP4 list of the PC group: H.264 at the source's size and rate in three qualities first, then
// the common frame sizes at bit rates that fit them (the video sites' SDR upload figures for
// 24-30 fps), then HEVC.
void Mp4List(std::vector<Row>& rows, std::int32_t group, std::int32_t type) {
    Add(rows, group, type, "H.264", "standard quality", H264Crf(21), Aac(160));
    Add(rows, group, type, "H.264", "high quality", H264Crf(18), Aac(192));
    Add(rows, group, type, "H.264", "small file", H264Crf(26), Aac(128));
    Add(rows, group, type, "H.264", "", H264(3840, 2160, 40000), Aac(192));
    Add(rows, group, type, "H.264", "", H264(2560, 1440, 16000), Aac(192));
    Add(rows, group, type, "H.264", "", H264(1920, 1080, 10000), Aac(192));
    Add(rows, group, type, "H.264", "", H264(1920, 1080, 5000), Aac(160));
    Add(rows, group, type, "H.264", "", H264(1280, 720, 5000), Aac(160));
    Add(rows, group, type, "H.264", "", H264(854, 480, 2500), Aac(128));
    Add(rows, group, type, "HEVC", "high quality", HevcCrf(22), Aac(192));
    Add(rows, group, type, "HEVC", "standard quality", HevcCrf(26), Aac(160));
}

void DvdList(std::vector<Row>& rows, std::int32_t group) {
    Add(rows, group, 1, "DVD PAL", "", DvdVideo(true, true, 6000), Ac3(192));
    Add(rows, group, 1, "DVD PAL", "", DvdVideo(true, false, 6000), Mp2(224));
    Add(rows, group, 1, "DVD NTSC", "", DvdVideo(false, true, 6000), Ac3(192));
    Add(rows, group, 1, "DVD NTSC", "", DvdVideo(false, false, 6000), Mp2(224));
}

void AviList(std::vector<Row>& rows, std::int32_t group) {
    Add(rows, group, 0, "MPEG-4", "", Plain(kXvid, 0, 0, 0, 5000), Mp3(192));
    Add(rows, group, 0, "MPEG-4", "", Plain(kXvid, 1280, 720, 0, 4000), Mp3(160));
    Add(rows, group, 0, "MPEG-4", "", Plain(kXvid, 720, 400, 0, 1800), Mp3(128));
    Add(rows, group, 0, "Motion JPEG", "high quality", Plain(kMjpeg, 0, 0, 0, 0, "qmin=2;qmax=3"),
        Pcm16());
}

std::vector<Row> Table() {
    std::vector<Row> rows;
    // ---- PC
    Mp4List(rows, 0, 27);
    AviList(rows, 0);
    Add(rows, 0, 16, "H.264", "standard quality", H264Crf(21), Aac(160));
    Add(rows, 0, 16, "H.264", "high quality", H264Crf(18), Opus(160));
    Add(rows, 0, 16, "H.264", "high quality", H264Crf(18), Flac());
    Add(rows, 0, 16, "H.264", "", H264(1920, 1080, 10000), Aac(192));
    Add(rows, 0, 16, "HEVC", "standard quality", HevcCrf(26), Opus(128));
    Add(rows, 0, 16, "HEVC", "high quality", HevcCrf(22), Flac());
    Add(rows, 0, 26, "MPEG-2", "",
        Plain(kMpeg2, 0, 0, 0, 50000, "g=12;maxrate=50000000;bufsize=20000000"), Pcm16());
    Add(rows, 0, 26, "DNxHR", "", Dnxhr(), Pcm16());
    Add(rows, 0, 26, "MPEG-2", "", Plain(kMpeg2, 1920, 1080, 0, 35000, "g=12"), Pcm24());
    Add(rows, 0, 4, "H.264", "standard quality", H264Crf(21), Aac(160));
    Add(rows, 0, 4, "ProRes", "", Prores(2), Pcm16());
    Add(rows, 0, 4, "ProRes", "", Prores(3), Pcm16());
    Add(rows, 0, 4, "H.264", "", H264(1920, 1080, 10000), Aac(192));
    Add(rows, 0, 5, "Windows Media", "", Wmv(0, 0, 6000), Wma(160));
    Add(rows, 0, 5, "Windows Media", "", Wmv(1280, 720, 4000), Wma(128));
    Add(rows, 0, 5, "Windows Media", "", Wmv(640, 360, 1500), Wma(96));
    Add(rows, 0, 3, "MPEG-2", "", Plain(kMpeg2, 0, 0, 0, 8000, "g=15"), Mp2(224));
    Add(rows, 0, 3, "MPEG-2", "", Plain(kMpeg2, 1280, 720, 0, 6000, "g=15"), Mp2(224));
    Add(rows, 0, 3, "MPEG-1", "", Plain(kMpeg1, 352, 288, 0, 1150), Mp2(224, 44100));
    Add(rows, 0, 6, "RealMedia", "", Plain(kRv40, 320, 240, 0, 600), RealAudio());
    Add(rows, 0, 6, "RealMedia", "", Plain(kRv40, 640, 480, 0, 1200), RealAudio());
    Add(rows, 0, 13, "FLV", "", H264Crf(23, "main"), Aac(128, 44100));
    Add(rows, 0, 13, "FLV", "", Plain(kFlv1, 640, 360, 0, 1000), Mp3(128));
    Add(rows, 0, 13, "FLV", "", Plain(kFlv1, 320, 240, 0, 500), Mp3(96, 22050));
    Add(rows, 0, 7, "SWF", "", Plain(kFlv1, 640, 360, 0, 1000), Mp3(128));
    Add(rows, 0, 7, "SWF", "", Plain(kFlv1, 320, 240, 0, 500), Mp3(64, 22050));
    Add(rows, 0, 28, "H.264", "standard quality", H264Crf(21), Ac3(192));
    Add(rows, 0, 28, "H.264", "", H264(1920, 1080, 12000), Ac3(256));
    Add(rows, 0, 28, "H.264", "", H264(1280, 720, 6000), Aac(160));

    // ---- Web formats: each site's published upload settings
    // YouTube: H.264 High, AAC-LC 48 kHz stereo; SDR 24-30 fps bit rates 2160p 35-45 Mb/s, 1440p
    // 16, 1080p 8, 720p 5, 480p 2.5; the source's frame rate.
    Add(rows, 15, 20, "YouTube", "high quality", H264Crf(18), Aac(384));
    Add(rows, 15, 20, "YouTube", "", H264(3840, 2160, 40000), Aac(384));
    Add(rows, 15, 20, "YouTube", "", H264(2560, 1440, 16000), Aac(384));
    Add(rows, 15, 20, "YouTube", "", H264(1920, 1080, 8000), Aac(384));
    Add(rows, 15, 20, "YouTube", "", H264(1280, 720, 5000), Aac(384));
    Add(rows, 15, 20, "YouTube", "", H264(854, 480, 2500), Aac(128));
    // Instagram: H.264 + AAC 128 kbps, 1080 pixels wide: square, portrait 4:5, Reels 9:16,
    // landscape; at most 30 fps.
    Add(rows, 15, 23, "Instagram", "", H264(1080, 1920, 5000, "high"), Aac(128, 44100));
    Add(rows, 15, 23, "Instagram", "", H264(1080, 1350, 3500, "high"), Aac(128, 44100));
    Add(rows, 15, 23, "Instagram", "", H264(1080, 1080, 3500, "high"), Aac(128, 44100));
    Add(rows, 15, 23, "Instagram", "", H264(1080, 608, 3500, "high"), Aac(128, 44100));
    // Facebook: H.264 High, AAC 128 kbps stereo, 1080p or 720p.
    Add(rows, 15, 21, "Facebook", "", H264(1920, 1080, 8000), Aac(128));
    Add(rows, 15, 21, "Facebook", "", H264(1280, 720, 4000), Aac(128));
    Add(rows, 15, 21, "Facebook", "", H264(1080, 1920, 6000), Aac(128));
    // Twitter: H.264 High, AAC-LC, 1280x720 or 1920x1080 landscape, 720x1280 portrait.
    Add(rows, 15, 24, "Twitter", "", H264(1280, 720, 5000), Aac(128, 44100));
    Add(rows, 15, 24, "Twitter", "", H264(1920, 1080, 8000), Aac(128, 44100));
    Add(rows, 15, 24, "Twitter", "", H264(720, 1280, 5000), Aac(128, 44100));
    // Vimeo: H.264 High, 1080p 10-20 Mb/s, 720p 5-10, 2160p 30-60, AAC-LC 320 kbps 48 kHz.
    Add(rows, 15, 25, "Vimeo", "", H264(1920, 1080, 15000), Aac(320));
    Add(rows, 15, 25, "Vimeo", "", H264(1280, 720, 7500), Aac(320));
    Add(rows, 15, 25, "Vimeo", "", H264(3840, 2160, 45000), Aac(320));
    Add(rows, 15, 8, "H.264", "standard quality", H264Crf(23, "main"), Aac(128));
    Add(rows, 15, 8, "H.264", "", H264(1280, 720, 3000, "main"), Aac(128));
    Add(rows, 15, 8, "H.264", "", H264(640, 360, 1000, "main"), Aac(96));
    Add(rows, 15, 19, "VP9", "standard quality", Vp9(0, 0, 32, 0), Opus(128));
    Add(rows, 15, 19, "VP9", "", Vp9(1920, 1080, 31, 4000), Opus(128));
    Add(rows, 15, 19, "VP9", "", Vp9(1280, 720, 32, 2000), Opus(128));
    Add(rows, 15, 19, "VP8", "", Vp8(1280, 720, 2500), Vorbis(128));
    Add(rows, 15, 13, "FLV", "", H264Crf(23, "main"), Aac(128, 44100));
    Add(rows, 15, 13, "FLV", "", Plain(kFlv1, 640, 360, 0, 1000), Mp3(128));
    Add(rows, 15, 7, "SWF", "", Plain(kFlv1, 640, 360, 0, 1000), Mp3(128));
    Add(rows, 15, 7, "SWF", "", Plain(kFlv1, 320, 240, 0, 500), Mp3(64, 22050));
    // GIF in the palette format: each picture gets a palette of its own colours.
    for (auto [w, h] : {std::pair{480, 270}, {320, 180}, {0, 0}}) {
        Video gif = Plain(kGif, w, h, 0, 0);
        gif.pixelFormat = "pal8";
        Add(rows, 15, 17, "GIF", "", gif, None());
    }
    Add(rows, 15, 18, "APNG", "", Plain(kApng, 0, 0, 0, 0), None());
    Add(rows, 15, 18, "APNG", "", Plain(kApng, 480, 270, 0, 0), None());

    // ---- iPhone / iPad / iPod: H.264 + AAC in M4V.
    Add(rows, 3, 10, "iPhone / iPad", "standard quality", H264Crf(21, "high"), Aac(160, 44100));
    Add(rows, 3, 10, "iPhone / iPad", "", H264(1920, 1080, 8000, "high", 0, 41), Aac(160, 44100));
    Add(rows, 3, 10, "iPhone / iPad", "", H264(1280, 720, 4000, "high", 0, 31), Aac(128, 44100));
    Add(rows, 3, 10, "iPod", "", H264(640, 480, 1500, "baseline", 0, 30), Aac(128, 44100));

    // ---- Android
    Add(rows, 16, 8, "Android", "standard quality", H264Crf(21, "high"), Aac(160));
    Add(rows, 16, 8, "Android", "", H264(1920, 1080, 8000, "high"), Aac(160));
    Add(rows, 16, 8, "Android", "", H264(1280, 720, 4000, "main"), Aac(128));
    Add(rows, 16, 8, "Android", "", H264(854, 480, 1500, "baseline"), Aac(128));

    // ---- DVD players: DVD-Video, Video CD, DivX-class AVI and MPEG.
    DvdList(rows, 1);
    Add(rows, 1, 2, "VCD PAL", "", VcdVideo(true), Mp2(224, 44100));
    Add(rows, 1, 2, "VCD NTSC", "", VcdVideo(false), Mp2(224, 44100));
    Add(rows, 1, 0, "MPEG-4", "", Plain(kXvid, 720, 576, 0, 2000), Mp3(128));
    Add(rows, 1, 0, "MPEG-4", "", Plain(kXvid, 720, 480, 0, 2000), Mp3(128));
    Add(rows, 1, 3, "MPEG-2", "",
        Plain(kMpeg2, 720, 576, 25, 6000, "g=15;maxrate=9000000;bufsize=1835008"), Mp2(224));
    Add(rows, 1, 3, "MPEG-2", "",
        Plain(kMpeg2, 720, 480, 30000.0 / 1001, 6000, "g=18;maxrate=9000000;bufsize=1835008"),
        Mp2(224));

    // ---- Play Station: PSP 480x272 at 29.97 fps, H.264 Main 3.0 or MPEG-4, AAC 48 kHz; DVD.
    Add(rows, 7, 9, "PSP", "", H264(480, 272, 768, "main", 30000.0 / 1001, 30), Aac(128));
    Add(rows, 7, 9, "PSP", "", Plain(kXvid, 480, 272, 30000.0 / 1001, 768), Aac(128));
    DvdList(rows, 7);

    // ---- Xbox
    Add(rows, 10, 8, "Xbox", "", H264(1920, 1080, 10000, "high", 0, 41), Aac(192));
    Add(rows, 10, 8, "Xbox", "", H264(1280, 720, 5000, "high", 0, 41), Aac(160));
    Add(rows, 10, 5, "Xbox", "", Wmv(1280, 720, 5000), Wma(192));
    Add(rows, 10, 5, "Xbox", "", Wmv(640, 480, 2000), Wma(128));
    Add(rows, 10, 0, "Xbox", "", Plain(kXvid, 1280, 720, 0, 4000), Mp3(192));
    Add(rows, 10, 0, "Xbox", "", Plain(kXvid, 640, 480, 0, 2000), Mp3(128));
    DvdList(rows, 10);

    // ---- Mobiles: H.264 Baseline MP4; 3GP and 3G2 with H.263 or MPEG-4 and AAC (this build has
    // no AMR encoder); RealMedia as the format offers it (RealVideo 10, which has no encoder here).
    Add(rows, 5, 8, "Mobile", "", H264(854, 480, 1200, "baseline"), Aac(128, 44100));
    Add(rows, 5, 8, "Mobile", "", H264(640, 360, 800, "baseline"), Aac(96, 44100));
    Add(rows, 5, 11, "3GP", "", Plain(kH263, 352, 288, 0, 384), Aac(64, 22050));
    Add(rows, 5, 11, "3GP", "", Plain(kH263, 176, 144, 15, 200), Aac(32, 22050));
    Add(rows, 5, 11, "3GP", "", Plain(kXvid, 320, 240, 0, 384), Aac(64, 22050));
    Add(rows, 5, 12, "3G2", "", Plain(kH263, 352, 288, 0, 384), Aac(64, 22050));
    Add(rows, 5, 12, "3G2", "", Plain(kH263, 176, 144, 15, 200), Aac(32, 22050));
    Add(rows, 5, 12, "3G2", "", Plain(kXvid, 320, 240, 0, 384), Aac(64, 22050));
    Add(rows, 5, 6, "RealMedia", "", Plain(kRv40, 176, 144, 0, 256), RealAudio());
    Add(rows, 5, 6, "RealMedia", "", Plain(kRv40, 320, 240, 0, 384), RealAudio());
    return rows;
}

// ---- Documents ----------------------------------------------------------------------------------

media::Ref<media::IPropertyBag> NewDocument() {
    media::Ref<media::IPropertyBag> document;
    if (FAILED(media::create(media::CLSID_PropertyDocument, document)) || !document) {
        std::fprintf(stderr, "qcprofilegen: cannot create a property document\n");
        std::exit(1);
    }
    return document;
}

void AppendStream(media::IPropertyBag& profile, const char* list, media::Object* format,
                  const Video* tuning) {
    media::Ref<media::IPropertyBag> stream = NewDocument();
    stream->Put(media::keys::AVFormat, 0, media::Value(media::Ref<media::Object>(format)));
    if (tuning) {
        if (!tuning->encoder.empty())
            stream->PutString(media::keys::EncoderName, 0, tuning->encoder);
        if (!tuning->pixelFormat.empty())
            stream->PutString(media::keys::PixelFormat, 0, tuning->pixelFormat);
        if (!tuning->options.empty())
            stream->PutString(media::keys::EncoderOptions, 0, tuning->options);
    }
    profile.SetChild(list, -1, stream.Get(), media::kChildElement);
}

media::Ref<media::Object> MakeVideo(const Video& v) {
    media::Ref<media::Object> object;
    media::VideoFormatInfo info;
    if (v.wmvCodec >= 0) {
        object = media::MakeOutputVideoCodec(kWmvOutput, v.wmvCodec);
        if (auto format = media::Query<media::IVideoFormat>(object))
            info = format->GetInfo();
    } else {
        info.codecId = v.codec;
        if (const media::CodecEntry* entry = media::FindCodecById(v.codec))
            info.codecName = entry->ffmpegName;
        object = media::CreateVideoFormat(info);
    }
    auto format = media::Query<media::IVideoFormat>(object);
    if (!format) {
        std::fprintf(stderr, "qcprofilegen: no video format for codec %d\n", int(v.codec));
        std::exit(1);
    }
    info.width = v.width;
    info.height = v.height;
    info.frameRate = v.fps;
    info.bitrate = std::int64_t(v.kbps) * 1000;
    info.aspectX = v.aspectX;
    info.aspectY = v.aspectY;
    // Constant quality is the editors' "Constant rate factor" mode with its quality; the others
    // ask their bit rate.
    info.encoderMode = v.crf >= 0 ? 0 : 1;
    info.quality = v.crf >= 0 ? qc::profiles::QualityFromRateFactor(v.codec, v.crf) : 0;
    format->SetInfo(info);
    if (auto h264 = media::Query<media::IH264Settings>(object)) {
        media::H264Settings s = h264->GetH264();
        s.level = v.h264Level;
        h264->SetH264(s);
    }
    return object;
}

media::Ref<media::Object> MakeAudio(const Audio& a) {
    if (a.wmaCodec >= 0) {
        // The Windows Media list's format nearest the asked bit rate and sample rate.
        media::Ref<media::Object> best;
        std::int64_t bestDistance = -1;
        const std::int32_t count = media::OutputAudioFormatCount(kWmvOutput, a.wmaCodec);
        for (std::int32_t k = 0; k < count; ++k) {
            auto object = media::MakeOutputAudioFormat(kWmvOutput, a.wmaCodec, k);
            auto format = media::Query<media::IAudioFormat>(object);
            if (!format)
                continue;
            const media::AudioFormatInfo info = format->GetInfo();
            const std::int64_t distance = std::llabs(info.bitrate - a.kbps * 1000) +
                                          std::llabs(info.sampleRate - a.hz) * 10 +
                                          (info.channels == a.channels ? 0 : 1000000);
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = object;
            }
        }
        if (best)
            return best;
    }
    media::AudioFormatInfo info;
    info.codecId = a.codec;
    if (const media::CodecEntry* entry = media::FindCodecById(a.codec))
        info.codecName = entry->ffmpegName;
    info.sampleRate = a.hz;
    info.channels = a.channels;
    info.channelMask = media::DefaultChannelMask(a.channels);
    info.bitrate = a.kbps * 1000;
    if (a.codec == 0x1000C || a.codec == 0x1000D)
        info.bitsPerSample = 24;
    // MP3 and AAC take the encoder formats the recorder's editors expect.
    const std::int32_t kind = a.codec == 0x15001   ? media::kAudioFormatMp3Encoder
                              : a.codec == 0x15002 ? media::kAudioFormatAacEncoder
                                                   : media::kAudioFormatGeneric;
    return media::CreateAudioFormat(info, kind);
}

media::Ref<media::IPropertyBag> MakeProfile(const Row& row) {
    media::Ref<media::IPropertyBag> profile = NewDocument();
    profile->PutInt("ContainerType", 0, -1);
    profile->PutString("ProfileGroup", 0, row.groupName);
    profile->PutString("ProfileName", 0, "");
    profile->PutString("ProfileDescription", 0, "");
    // A format this build cannot write keeps its place in the list with the reason.
    std::string reason;
    profile->PutString("ProfileComment", 0,
                       qc::profiles::FormatHasWriter(row.type, &reason) ? row.comment : reason);
    if (row.video.codec) {
        auto video = MakeVideo(row.video);
        AppendStream(*profile, "VideoStreamInfo", video.Get(), &row.video);
    }
    if (row.audio.codec) {
        auto audio = MakeAudio(row.audio);
        AppendStream(*profile, "AudioStreamInfo", audio.Get(), nullptr);
    }
    const qc::profiles::ProfileTexts texts = qc::profiles::DescribeProfile(*profile, row.quality);
    profile->PutString("ProfileName", 0, texts.name);
    profile->PutString("ProfileDescription", 0, texts.description);
    return profile;
}

} // namespace

std::vector<FactoryProfile> BuildFactoryProfiles() {
    std::vector<FactoryProfile> out;
    for (const Row& row : Table())
        out.push_back({row.group, row.type, MakeProfile(row)});
    return out;
}

std::vector<FactoryProfile> BuildRecorderProfiles() {
    // Recorder formats: 0 MP3, 1 WMA, 2 AAC, 3 M4A, 4 WAV, 5 AIFF, 6 OGG, 7 AMR, 8 AU.
    struct AudioRow {
        std::int32_t format;
        Audio audio;
        std::string comment;
    };
    const std::vector<AudioRow> rows = {
        {0, Mp3(192), ""},
        {0, Mp3(320), ""},
        {0, Mp3(128), ""},
        {0, {0x15001, 22050, 1, 64}, ""},
        {1, Wma(160), ""},
        {1, Wma(128), ""},
        {1, Wma(64), ""},
        {2, Aac(192, 44100), ""},
        {2, Aac(256, 48000), ""},
        {2, Aac(128, 44100), ""},
        {3, Aac(192, 44100), ""},
        {3, Aac(256, 48000), ""},
        {3, Aac(128, 44100), ""},
        // The recorder's own rate and channels first: nothing resampled.
        {4, {0x10000, 0, 0, 0}, ""},
        {4, Pcm16(44100), ""},
        {4, Pcm16(48000), ""},
        {4, Pcm24(48000), ""},
        {4, {0x10000, 22050, 1, 0}, ""},
        {5, {0x10001, 0, 0, 0}, ""},
        {5, Pcm16be(44100), ""},
        {5, Pcm16be(48000), ""},
        {5, {0x10001, 22050, 1, 0}, ""},
        {6, Vorbis(192), ""},
        {6, {0x15006, 44100, 2, 128}, ""},
        {6, {0x15006, 44100, 2, 96}, ""},
        {7, {0x12000, 8000, 1, 12}, "This build has no AMR encoder: AMR files cannot be written"},
        {7, {0x12000, 8000, 1, 7}, "This build has no AMR encoder: AMR files cannot be written"},
        {7, {0x12001, 16000, 1, 24}, "This build has no AMR encoder: AMR files cannot be written"},
        {8, {0x10001, 44100, 2, 0}, ""},
        {8, {0x10006, 8000, 1, 0}, ""},
        {8, {0x10001, 48000, 2, 0}, ""},
    };
    std::vector<FactoryProfile> out;
    for (const AudioRow& row : rows) {
        media::Ref<media::IPropertyBag> profile = NewDocument();
        profile->PutInt("ContainerType", 0, -1);
        profile->PutString("ProfileComment", 0, row.comment);
        profile->PutString("ProfileName", 0, "");
        profile->PutString("ProfileDescription", 0, "");
        auto audio = MakeAudio(row.audio);
        AppendStream(*profile, "AudioStreamInfo", audio.Get(), nullptr);
        const qc::profiles::ProfileTexts texts = qc::profiles::DescribeProfile(*profile);
        profile->PutString("ProfileName", 0, texts.name);
        profile->PutString("ProfileDescription", 0, texts.description);
        out.push_back({-1, row.format, profile});
    }
    return out;
}

} // namespace qctools
