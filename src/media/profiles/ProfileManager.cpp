/*
 * Keeps lists of conversion profiles, one for each output format of a device group, and derives
 * codec settings and output paths from the selected one. The selected group and that group's
 * format position pick the current list through CurrentSystem, and the profile calls act on it, so
 * both must be set before reading or changing profiles. Construction reads the codec lists,
 * restores each offered list and then the saved selection. Profiles pass through FitToWriter on
 * their way into a list. The manager also holds the source files and a joined file, which share
 * the output naming rules at the end.
 */
#include "media/profiles/ProfileManager.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "media/profiles/PirrotProfileManager.h"
#include "media/profiles/ProfileLists.h"
#include "media/profiles/ProfileNames.h"
#include "media/profiles/ValueTables.h"
#include "media/profiles/WriterChecks.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"

namespace qc::profiles {

// clang-format off
const std::array<OutputFormatRow, kOutputFormatTypeCount> OutputFormatTable = {{
    {25100, "Converting video files to AVI format\nTo AVI", 1050, "AVI profile editor", "AVIProfile.prop", 100, "AVI Video (*.avi)|*.avi||", ".avi"},
    {25101, "Converting video files to DVD format\nTo DVD", 1051, "DVD profile editor", "DVDProfile.prop", 112, "DVD Video (*.ifo)|*.ifo||", ""},
    {25102, "Converting video files to VCD format\nTo VCD", 1052, "VCD profile editor", "VCDProfile.prop", 111, "CD Video (*.dat)|*.dat||", ".dat"},
    {25103, "Converting video files to MPG format\nTo MPG", 1053, "MPEG profile editor", "MPEGProfile.prop", 110, "MPEG Video (*.mpg)|*.mpg||", ".mpg"},
    {25104, "Converting video files to MOV format\nTo MOV", 1054, "QT profile editor", "QTProfile.prop", 120, "Quick Time Video (*.mov)|*.mov||", ".mov"},
    {25105, "Converting video files to WMV format\nTo WMV", 1055, "WMV profile editor", "WMVProfile.prop", 130, "Windows Media Video (*.wmv)|*.wmv||", ".wmv"},
    {25106, "Converting video files to RM format\nTo RM", 1056, "RM profile editor", "RMProfile.prop", 103, "Real Media Video (*.rm)|*.rm||", ".rm"},
    {25107, "Converting video files to SWF format\nTo SWF", 1057, "SWF profile editor", "SWFProfile.prop", 140, "SWF Video (*.swf)|*.swf||", ".swf"},
    {25108, "Converting video files to MP4 format\nTo MP4", 1058, "MP4 profile editor", "MP4Profile.prop", 125, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25109, "Converting video files to PSP format\nTo PSP", 1059, "PSP profile editor", "MP4Profile.prop", 122, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25110, "Converting video files to MP4 format\nTo MP4", 1060, "M4V profile editor", "MP4Profile.prop", 126, "Quick Time Video (*.m4v)|*.m4v||", ".m4v"},
    {25111, "Converting video files to 3GP format\nTo 3GP", 1061, "3GP profile editor\n(GSM mobile)", "3GPProfile.prop", 123, "Mobile Video (*.3gp)|*.3gp||", ".3gp"},
    {25112, "Converting video files to 3G2 format\nTo 3G2", 1062, "3GPP profile editor\n(CDMA mobile)", "3GPPProfile.prop", 124, "Mobile Video (*.3gpp)|*.3gpp||", ".3gpp"},
    {25113, "Converting video files to FLV format\nTo FLV", 1063, "FLV profile editor", "FLVProfile.prop", 141, "FLV Video (*.flv)|*.flv||", ".flv"},
    {25114, "Converting video files to MTV format\nTo MTV", 1064, "MTV profile editor", "MTVProfile.prop", 104, "MTV Video (*.mtv)|*.mtv||", ".mtv"},
    {25115, "Converting video files to AMV format\nTo AMV", 1065, "AMV profile editor", "AMVProfile.prop", 105, "AMV Video (*.amv)|*.amv||", ".amv"},
    {25116, "Converting video files to MKV format\nTo MKV", 1066, "MKV profile editor", "MKVProfile.prop", 106, "MKV Video (*.mkv)|*.mkv||", ".mkv"},
    {25117, "Converting video files to GIF format\nTo GIF", 1067, "GIF profile editor", "GIFProfile.prop", 150, "GIF Video (*.gif)|*.gif||", ".gif"},
    {25118, "Converting video files to APNG format\nTo APNG", 1068, "APNG profile editor", "APNGProfile.prop", 152, "Animated PNG Video (*.apng)|*.apng||", ".apng"},
    {25119, "Converting video files to WebM format\nTo WebM", 1069, "WebM profile editor", "WEBMProfile.prop", 107, "WebM Video (*.webm)|*.webm||", ".webm"},
    {25120, "Converting video files for YouTube uploading\nFor YouTube", 1070, "YouTube profile editor", "YTProfile.prop", 121, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25121, "Converting video files for Facebook uploading\nFor Facebook", 1071, "Facebook profile editor", "FBProfile.prop", 121, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25122, "Converting video files for Social Network uploading\nSocial Network", 1072, "Social profile editor", "SocialProfile.prop", 121, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25123, "Converting video files for Instagram uploading\nFor Instagram", 1073, "Instagram profile editor", "InstagramProfile.prop", 121, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25124, "Converting video files for Twitter uploading\nFor Twitter", 1074, "Twitter profile editor", "TwitterProfile.prop", 121, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25125, "Converting video files for Vimeo uploading\nFor Vimeo", 1075, "Vimeo profile editor", "VimeoProfile.prop", 121, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25126, "Converting video files to Material eXchange Format\nTo MXF", 1076, "MXF profile editor", "MXFProfile.prop", 153, "Material eXchange Format (*.mxf)|*.mxf||", ".mxf"},
    {25108, "Converting video files to MP4 format\nTo MP4", 1058, "MP4 profile editor", "MP4Profile.prop", 121, "Quick Time Video (*.mp4)|*.mp4||", ".mp4"},
    {25127, "Converting video files to MPEG Transport Stream\nTo MTS", 1077, "MTS profile editor", "MTSProfile.prop", 113, "MPEG Transport Stream (*.mts)|*.mts||", ".mts"},
}};

// GetVideoBitrateMode looks the profile level code up in the second column and takes the third as
// the ceiling in bits per second. CreateVideoInterface sets code 3, which is the "Simple @ L3" row
// and gives 384000.
const std::array<XviDProfileRow, 15> XviDProfileTable = {{
    {"Simple @ L0", 8, 64000, 0x40},
    {"Simple @ L1", 1, 64000, 0x41},
    {"Simple @ L2", 2, 128000, 0x41},
    {"Simple @ L3", 3, 384000, 0x41},
    {"ARTS @ L1", 145, 64000, 0x41},
    {"ARTS @ L2", 146, 128000, 0x41},
    {"ARTS @ L3", 147, 384000, 0x41},
    {"ARTS @ L4", 148, 2000000, 0x41},
    {"Advanced Simple @ L0", 240, 128000, 0x7F},
    {"Advanced Simple @ L1", 241, 128000, 0x7F},
    {"Advanced Simple @ L2", 242, 384000, 0x7F},
    {"Advanced Simple @ L3", 243, 768000, 0x7F},
    {"Advanced Simple @ L4", 244, 3000000, 0x7F},
    {"Advanced Simple @ L5", 245, 8000000, 0x7F},
    {"(unrestricted)", 0, 0, 0xFFFFFF7F},
}};

// Each pair is a level code, written without its dot, and the ceiling in kilobits.
// GetVideoBitrateMode multiplies by 1000, so level 13 gives 768 * 1000 = 768000 bits per second.
const std::array<H264LevelRow, 15> H264LevelTable = {{
    {10, 64}, {11, 192}, {12, 384}, {13, 768}, {20, 2000}, {21, 4000}, {22, 4000}, {30, 10000},
    {31, 14000}, {32, 20000}, {40, 20000}, {41, 32000}, {42, 32000}, {50, 32000}, {51, 32000},
}};
// clang-format on

namespace {

// A function-local static is built at its first use, so the config can be set during start-up
// regardless of the order in which other files initialise their globals.
media::Ref<media::IProfileConfig>& ProfileConfigHolder() {
    static media::Ref<media::IProfileConfig> config;
    return config;
}

// Group name given to a new profile when the caller of CreateProfile or InsertProfile passes null,
// as RestoreProfiles does for the profile it adds to an empty list.
constexpr const char* kCommonGroup = "Common";

// The error_code overload keeps exists from throwing, so a path that cannot be examined counts as
// absent, just like an empty one.
bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// The folder of a path with its trailing "/" (empty when the path has none).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The last element of a path without its extension.
std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last dot counts, so "/out/a.b.avi" gives "a.b". A path that ends in "/" gives an
    // empty name, which is why the output path methods drop that slash before they call this.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Works on the last element alone, so a dot in a folder name survives: "/my.files/Movie.avi"
// becomes "/my.files/Movie".
std::string WithoutExtension(const std::string& path) {
    return FolderOf(path) + NameOf(path);
}

void DropTrailingSlash(std::string& path) {
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

void AddTrailingSlash(std::string& path) {
    if (path.empty() || path.back() != '/')
        path += '/';
}

// Returns null after logging when no document can be made, so callers have to test the result
// before they write to it.
media::Ref<media::IPropertyBag> NewDocument() {
    media::Ref<media::IPropertyBag> document;
    const media::Result result = media::create(media::CLSID_PropertyDocument, document);
    if (FAILED(result))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(result));
    return document;
}

// Follows the first "VideoStreamInfo" entry to its "AVFormat" object and gives null when a step is
// missing. SetAspect writes its result through the returned interface and puts nothing back into
// the document, so it relies on this being the object the document holds.
media::Ref<media::IVideoFormat> FirstVideoFormat(media::IPropertyBag* document) {
    if (!document)
        return {};
    media::Ref<media::IPropertyBag> entry;
    if (FAILED(document->GetChild("VideoStreamInfo", 0, 1, entry)) || !entry)
        return {};
    media::Value value;
    if (FAILED(entry->Get(media::keys::AVFormat, 0, value)))
        return {};
    return media::Query<media::IVideoFormat>(value.AsObject());
}

// Adds a stream entry holding the format under "AVFormat".
void AppendStream(media::IPropertyBag* document, const char* list, media::Object* format) {
    // If no stream document can be made the format is dropped: NewDocument has logged the failure,
    // and the profile goes on without that stream.
    media::Ref<media::IPropertyBag> stream = NewDocument();
    if (!stream)
        return;
    stream->Put(media::keys::AVFormat, 0, media::Value(media::Ref<media::Object>(format)));
    document->SetChild(list, -1, stream.Get(), media::kChildElement);
}

// The default profile names of 64.102's table, and its codec rows.
struct CreationRow {
    // Index into VideoCodecTable, handed to CreateVideoInterface. It is -1 for WMV, whose formats
    // CreateProfile clones from the codec list instead.
    std::int32_t videoRow;
    std::int32_t audioRow; // -1: no audio
    // Name the profile starts with. CreateProfile replaces it by DescribeProfile's text once the
    // profile has a stream, so it stays only on a profile that got neither video nor audio.
    const char* name;
};

// The shared names are used by several rows of the table below, which is indexed by output format
// type and so has to keep the same order as OutputFormatTable.
const char* const kNameMpeg4Mp3 =
    "Video: MPEG4 - 600 kbps, 320x240, 24 fps; Audio: MP3 - 128 kbps, 44100 Hz, Stereo";
const char* const kNameMpeg4Aac =
    "Video: MPEG4 - 600 kbps, 320x240, 24 fps; Audio: AAC - 128 kbps, 44100 Hz, Stereo";
const char* const kNameMpeg1 =
    "Video: MPEG1 - 1150 kbps, 352x288, 25 fps; Audio: MP2 - 224 kbps, 44100 Hz, Stereo";
const char* const kNameFlv =
    "Video: FLV - 600 kbps, 320x240, 24 fps; Audio: MP3 - 128 kbps, 44100 Hz, Stereo";
const char* const kNameMobile =
    "Video: H263 - 200 kbps, 176x144, 15 fps; Audio: AMR - 12.2 kbps, 8000 Hz, Mono";
const char* const kNameH264 =
    "Video: H264 - 600 kbps, 320x240, 24 fps; Audio: AAC - 128 kbps, 44100 Hz, Stereo";

// clang-format off
const std::array<CreationRow, kOutputFormatTypeCount> kCreationTable = {{
    {16, 2, kNameMpeg4Mp3},
    {5, 14, "Video: MPEG2 - 6200 kbps, 720x480, 29.970 fps; Audio: MP2 - 224 kbps, 48000 Hz, Stereo"},
    {4, 14, kNameMpeg1},
    {4, 14, kNameMpeg1},
    {6, 3, kNameMpeg4Aac},
    {-1, -1, "Video: Uncompressed - 600 kbps, 352x288, 25 fps; Audio: PCM - 8000 Hz, Mono"},
    {22, 16, "Video: Real Video 10 - 600 kbps, 320x240, 24 fps; Audio: Real Audio - 8 kbps, 8000 Hz, Mono"},
    {15, 2, kNameFlv},
    {6, 3, kNameMpeg4Aac},
    {6, 3, kNameMpeg4Aac},
    {6, 3, kNameMpeg4Aac},
    {3, 9, kNameMobile},
    {3, 9, kNameMobile},
    {15, 2, kNameFlv},
    {27, 2, "Video: Uncompressed RGB565 - 128x96, 16 fps; Audio: MP3 - 128 kbps, 44100 Hz, Stereo"},
    {28, 19, "Video: AMV JPEG - 128x128, 16 fps; Audio: IMA ADPCM - 64 kbps, 22050 Hz, Mono"},
    {7, 3, kNameH264},
    {31, -1, "Video: Gif - 320x240, 24 fps; No audio"},
    {33, -1, "Video: APNG - 320x240, 24 fps; No audio"},
    {36, 13, "Video: Google VP9 - 600 kbps, 320x240, 24 fps; Audio: Ogg Vorbis - 128 kbps, 44100 Hz, Stereo"},
    {6, 3, kNameMpeg4Aac},
    {6, 3, kNameMpeg4Aac},
    {6, 3, kNameMpeg4Aac},
    {7, 3, kNameH264},
    {6, 3, kNameMpeg4Aac},
    {6, 3, kNameMpeg4Aac},
    {7, 1, "Video: H264 - 600 kbps, 320x240, 24 fps; Audio: PCM - 44100 Hz, Stereo"},
    {6, 3, kNameMpeg4Aac},
    {7, 3, kNameH264},
}};
// clang-format on

} // namespace

// Has to run before formats are created, and so before a manager is constructed: without a config
// CreateVideoInterface and CreateAudioInterface return null, and a default profile made for an
// empty list would have no streams unless it is a WMV one.
void SetProfileConfig(media::IProfileConfig* config) {
    ProfileConfigHolder() = media::Ref<media::IProfileConfig>(config);
}

// The caller gets a plain pointer and no reference of its own, so it should not be kept across a
// later SetProfileConfig, which replaces the held config.
media::IProfileConfig* GetProfileConfig() {
    return ProfileConfigHolder().Get();
}

// ---- Stream format defaults ---------------------------------------------------------------------

media::Ref<media::IVideoFormat> CreateVideoInterface(std::int32_t type, std::int32_t codecRow) {
    // Both numbers are table indexes and are checked here, because callers pass them straight from
    // tables where -1 means no codec. A bad index or a missing config gives null without a log
    // line.
    media::IProfileConfig* config = GetProfileConfig();
    if (!config || type < 0 || type >= kOutputFormatTypeCount || codecRow < 0 ||
        codecRow >= std::int32_t(VideoCodecTable.size()))
        return {};
    // The config is not asked for Windows Media formats: LoadWMV has read them from the codec
    // lister, and CreateProfile takes its own path for this type before it would get here.
    if (type == kOutputFormatWMV) {
        QC_LOG_ERROR("Windows Media video formats come from the codec list");
        return {};
    }
    const VideoCodecRow& row = VideoCodecTable[std::size_t(codecRow)];
    media::Ref<media::Object> object;
    if (FAILED(config->GetDefaultStreamFormat(1, type, row.codecId, media::kDefaultVideoStream, 0,
                                              object)))
        return {};
    media::Ref<media::IVideoFormat> format = media::Query<media::IVideoFormat>(object);
    if (!format)
        return {};
    // A working copy: setPicture and the handler switch below change only this variable, and
    // SetInfo at the end hands everything over at once. The XviD and H264 settings are different,
    // as the two lambdas write them straight away through the format's own codec interface.
    media::VideoFormatInfo info = format->GetInfo();
    auto setPicture = [&](std::int32_t w, std::int32_t h, std::int32_t ax, std::int32_t ay,
                          std::int64_t bitrate, double fps) {
        info.width = w;
        info.height = h;
        info.aspectX = ax;
        info.aspectY = ay;
        info.bitrate = bitrate;
        info.frameRate = fps;
    };
    // Does nothing when the format has no XviD interface. With withLevel the level becomes code 3,
    // whose ceiling in XviDProfileTable is 384000 bits per second; without it the level from the
    // config's default stays. Two-pass is switched off in both cases.
    auto xvid = [&](bool withLevel) {
        if (auto s = media::Query<media::IXviDSettings>(format)) {
            media::XviDSettings x = s->GetXviD();
            if (withLevel)
                x.profileLevel = 3;
            x.twoPass = 0;
            s->SetXviD(x);
        }
    };
    // Level 13 leads to a ceiling of 768000 bits per second in GetVideoBitrateMode. The profile is
    // set to 0 in each case, while level and buffer size keep the config's defaults unless the
    // caller asks for them.
    auto h264 = [&](bool withLevel, bool withBuffer) {
        if (auto s = media::Query<media::IH264Settings>(format)) {
            media::H264Settings h = s->GetH264();
            if (withLevel)
                h.level = 13;
            h.profile = 0;
            if (withBuffer)
                h.bufferSize = 472000;
            s->SetH264(h);
        }
    };
    // The case numbers are positions in OutputFormatTable, so inserting or moving a row there
    // changes which formats these cases apply to. A type without a case keeps the config's default
    // picture.
    switch (type) {
    case 1:
        // The NTSC rate is kept as a fraction, 30000 / 1001 = 29.970..., and the 720x480 picture
        // is given a 4:3 shape instead of the 3:2 its pixel counts would suggest.
        setPicture(720, 480, 4, 3, 6200000, 30000.0 / 1001);
        break;
    case 4:
    case 8:
    case 9:
    case 10:
    case 27:
        if (row.codecId == media::kCodecXviD)
            xvid(true);
        else if (row.codecId == media::kCodecH264)
            h264(true, true);
        break;
    case 11:
    case 12:
        if (row.codecId == media::kCodecXviD)
            xvid(true);
        else if (row.codecId == media::kCodecH264)
            h264(true, false);
        // Set whichever codec was chosen, so the 3GP and 3G2 types start from 176x144 at 200000
        // bits per second and 15 frames per second, the figures that kNameMobile shows.
        setPicture(176, 144, 176, 144, 200000, 15);
        break;
    case 14:
        setPicture(128, 96, 128, 96, 196608, 16);
        info.pixelFormat = 37;
        break;
    case 17:
    case 18:
        setPicture(320, 240, 320, 240, 1228800, 24);
        break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
        // The upload types leave the level as the config gave it, unlike the file types above, and
        // set only the remaining encoder options.
        if (row.codecId == media::kCodecXviD)
            xvid(false);
        else if (row.codecId == media::kCodecH264)
            h264(false, true);
        break;
    default:
        break;
    }
    // For these rows of VideoCodecTable the handler code comes from the table, replacing whatever
    // the config's default format carried. The numbers are row positions and have to follow
    // changes to that table.
    switch (codecRow) {
    case 17:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
        info.fccHandler = row.fourCC;
        break;
    default:
        break;
    }
    format->SetInfo(info);
    return format;
}

std::int32_t GetVideoBitrateMode(media::Object* videoFormat, std::int64_t* maxBitrate,
                                 std::int64_t* targetSize) {
    // Start values for a format that matches no table row: the largest 64-bit number stands for no
    // known ceiling, the target size is 0 and the mode is 2.
    std::int64_t ceiling = std::numeric_limits<std::int64_t>::max();
    std::int64_t size = 0;
    std::int32_t result = 2;
    if (auto xvid = media::Query<media::IXviDSettings>(videoFormat)) {
        const std::int32_t code = xvid->GetXviD().profileLevel;
        for (const XviDProfileRow& row : XviDProfileTable)
            if (row.id == code) {
                ceiling = row.maxBitrate;
                break;
            }
    }
    if (auto h264 = media::Query<media::IH264Settings>(videoFormat)) {
        const std::int32_t level = h264->GetH264().level;
        for (const H264LevelRow& row : H264LevelTable)
            if (row.level == level) {
                // The table holds kilobits. The cast comes before the multiplication so that the
                // product is formed in 64 bits.
                ceiling = std::int64_t(row.maxKilobits) * 1000;
                break;
            }
    }
    if (auto video = media::Query<media::IVideoFormat>(videoFormat)) {
        const media::VideoFormatInfo info = video->GetInfo();
        // Encoder mode 3 is reported as 1 together with its target size, and mode 1 as 0. Other
        // modes keep the result 2, and the size stays 0 outside mode 3. Either output pointer may
        // be null.
        if (info.encoderMode == 3) {
            result = 1;
            size = info.targetSizeKiB;
        } else if (info.encoderMode == 1) {
            result = 0;
        }
    }
    if (maxBitrate)
        *maxBitrate = ceiling;
    if (targetSize)
        *targetSize = size;
    return result;
}

// ---- Video for Windows
// ---------------------------------------------------------------------------

bool CVfwCompressor::Open(std::uint32_t, std::uint32_t, std::uint32_t) {
    // Closing first leaves m_hic null, so after this call Configure and GetInfo answer -4 and the
    // constructor takes its fallback name.
    Close();
    return false; // no Video for Windows drivers on this system
}

// Returns 0 whether or not a handle was held, so Open can call it without a check of its own.
std::int32_t CVfwCompressor::Close() {
    if (!m_hic)
        return 0;
    m_hic = nullptr;
    return 0;
}

std::intptr_t CVfwCompressor::Configure(void*) {
    return m_hic ? 0 : -4;
}

std::int32_t CVfwCompressor::GetInfo(ICINFO*, std::uint32_t) {
    return m_hic ? 0 : -4;
}

// ---- Construction
// ---------------------------------------------------------------------------------

CProfileManager::CProfileManager(const std::string& product, const std::string& profilesFolder,
                                 std::uint64_t defaultColorSpace, ProfileManagerOptions options)
    : m_nDefaultColorSpace(defaultColorSpace), m_strProfilesFolder(profilesFolder),
      m_strProduct(product), m_options(std::move(options)) {
    // The path methods append folder names directly to this one, so it has to end in "/". An empty
    // folder stays empty, because GetFactoryProfilePath reads that as having no factory files, and
    // a lone "/" would point at the root.
    if (!m_options.installFolder.empty())
        AddTrailingSlash(m_options.installFolder);

    Splash("Initialize DivX codec");
    QC_LOG_INFO("init divx: start");
    {
        CVfwCompressor compressor;
        if (compressor.Open(media::MakeFourCC("vidc"), media::MakeFourCC("DIVX"), 1)) {
            CVfwCompressor::ICINFO info;
            compressor.GetInfo(&info, 568);
            m_strDivXName = info.szDescription;
            QC_LOG_INFO("init divx (%s): done", m_strDivXName.c_str());
        } else {
            // Open returns false on this system, so this fixed name is the one the codec is shown
            // under.
            m_strDivXName = "DivX Video Codec";
            QC_LOG_INFO("init divx: fail");
        }
    }

    // Both branches read the Windows Media codecs and differ only in the messages. The codec lists
    // have to be ready before the loop below, because an empty WMV list gets a default profile
    // that CreateProfile builds from the first entry of m_WMVideoCodecs.
    if (m_options.splash) {
        Splash("Initialize WMV codecs");
        LoadWMV();
        Splash("Initialize Real Media codecs");
    } else {
        LoadWMV();
    }
    LoadRM();

    for (std::size_t n = 0; n < kOfferedDeviceGroups.size(); ++n) {
        const std::int32_t g = kOfferedDeviceGroups[n];
        Splash("Restore N-" + std::to_string(n) + " profile");
        // RestoreProfiles takes no arguments and works on the current list, so the loop moves the
        // selection itself: the group here and the format position just before each call. The log
        // lines show n, the place in kOfferedDeviceGroups, and not the group number g.
        m_nGroup = g;
        const auto& formats = DeviceGroupTable[std::size_t(g)].formats;
        for (std::size_t i = 0; i < formats.size(); ++i) {
            const media::Result result =
                media::create(media::CLSID_ProfileSystem, m_pProfileSystem[g][i]);
            if (FAILED(result))
                QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(result));
            if (m_pProfileSystem[g][i]) {
                QC_LOG_INFO("create profile system (%i-%i): done", int(n), int(i));
                m_nFormatPos[g] = std::int32_t(i);
                RestoreProfiles();
                QC_LOG_INFO("restore profile (%i-%i): done", int(n), int(i));
            } else {
                QC_LOG_ERROR("create profile system (%i-%i): fail", int(n), int(i));
                // One list that cannot be created marks the whole manager as not ready, yet the
                // loop goes on so that the remaining lists are still loaded.
                m_bReady = 0;
            }
        }
        // The inner loop leaves the position at the group's last restored format, so it is put
        // back to the first one. RestoreSelection may change it again afterwards.
        m_nFormatPos[g] = 0;
    }
    // No group is selected once loading is done. Until a caller selects one, CurrentSystem returns
    // null and the profile methods give empty results or do nothing.
    m_nGroup = -1;
    QC_LOG_INFO("All profiles loaded: %s", m_bReady ? "done" : "fail");

    Splash("Create destination profile");
    CreateFileDesc(&m_pJoinedFile, this);
    if (m_pJoinedFile)
        m_pJoinedFile->m_pDstFileDesc = std::make_unique<CDstFileDesc>(this, true);

    // Comes after the loading loop because the saved indexes are clamped to the number of profiles
    // in each list. Run earlier, it would find no lists and turn each saved profile index into 0.
    RestoreSelection();
}

// The selection pointers own nothing and are only cleared, while the joined file and each entry of
// m_Files hold a reference that is given back here. The profile groups and codec lists let go of
// their documents and formats before the profile systems are reset.
CProfileManager::~CProfileManager() {
    ClearProfileGroups();
    m_WMVideoCodecs.clear();
    m_WMAudioCodecs.clear();
    m_RMAudioCodecs.clear();
    for (auto& row : m_pProfileSystem)
        for (auto& system : row)
            system.Reset();
    m_pSelectedFile = m_pSelectedOutput = nullptr;
    if (m_pJoinedFile) {
        m_pJoinedFile->Release();
        m_pJoinedFile = nullptr;
    }
    for (CFileDesc* file : m_Files)
        file->Release();
    m_Files.clear();
}

void CProfileManager::Splash(const std::string& text) const {
    if (m_options.splash)
        m_options.splash(text);
}

// ---- Codec lists
// ------------------------------------------------------------------------------------

media::Ref<media::IMediaProfile> CreateCodecLister(std::int32_t outputFormat, const char* what) {
    media::Ref<media::IMediaProfile> lister;
    const media::Result result = media::create(media::CLSID_MediaFile, lister);
    // A call can report success and still leave no object. That case is logged as E_NOINTERFACE so
    // that the line does not show a success code.
    if (FAILED(result) || !lister) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X",
                     unsigned(FAILED(result) ? result : E_NOINTERFACE));
        QC_LOG_ERROR("Create media file: fail");
        return {};
    }
    QC_LOG_INFO("Create media file: done");
    // The number is a container type, as in the containerType column of OutputFormatTable: LoadWMV
    // passes 130 and LoadRM passes 103. It is set before the lister is handed out, so the codec
    // queries are made for that container.
    lister->SetContainerType(outputFormat);
    QC_LOG_INFO("Create %s media file: done", what);
    return lister;
}

// Appends to the vector and does not clear it. Each codec the lister counts gets an entry, even
// when none of its formats can be used, so positions in an initially empty vector match the
// lister's codec numbers. Such an entry keeps an empty format list, which CreateProfile checks
// for.
void ReadAudioCodecs(media::IMediaProfile* lister, std::vector<WMAudioCodec>& codecs,
                     bool logCodecs, bool byTag) {
    // The counts start at 0, so a query that leaves its argument untouched gives an empty list.
    // The max with 0 keeps a negative count from becoming a huge reservation size.
    std::int32_t count = 0;
    lister->GetAudioCodecCount(&count);
    codecs.reserve(std::size_t(std::max(count, 0)));
    for (std::int32_t c = 0; c < count; ++c) {
        if (logCodecs)
            QC_LOG_INFO("Get WMV audio codec: %i", int(c));
        // The reference stays good for the whole pass because the vector grows only here, at the
        // start of each codec.
        WMAudioCodec& codec = codecs.emplace_back();
        std::int32_t formats = 0;
        lister->GetAudioFormatCount(c, &formats);
        codec.formats.reserve(std::size_t(std::max(formats, 0)));
        for (std::int32_t k = 0; k < formats; ++k) {
            media::Ref<media::Object> object;
            lister->GetAudioCodecFormat(c, k, object);
            if (logCodecs)
                QC_LOG_INFO("Load WMV audio profile: %i, %i", int(c), int(k));
            if (!object)
                continue;
            media::Ref<media::IAudioFormat> format = media::Query<media::IAudioFormat>(object);
            if (!format)
                continue;
            const media::AudioFormatInfo info = format->GetInfo();
            // Taken from the first usable format, which need not be number 0: formats that give no
            // object or no audio interface are skipped, so a position in codec.formats can be
            // lower than k.
            if (codec.formats.empty()) {
                codec.name = info.codecName;
                codec.codecId = byTag ? std::int32_t(info.codecTag) : info.codecId;
            }
            codec.formats.push_back({info.codecDescription, format});
        }
    }
}

void CProfileManager::LoadWMV() {
    QC_LOG_INFO("Init WMV: start");
    media::Ref<media::IMediaProfile> lister = CreateCodecLister(130, "wm");
    if (!lister) {
        QC_LOG_INFO("Init WMV: done");
        return;
    }
    std::int32_t count = 0;
    lister->GetVideoCodecCount(&count);
    m_WMVideoCodecs.reserve(std::size_t(std::max(count, 0)));
    // Codecs without a usable video format are left out, so positions in m_WMVideoCodecs can
    // differ from the lister's numbers, unlike those of the audio list. CreateProfile takes entry
    // 0 as its default.
    for (std::int32_t c = 0; c < count; ++c) {
        QC_LOG_INFO("Get WMV video codec: %i", int(c));
        media::Ref<media::Object> object;
        lister->GetVideoCodec(c, 0, object);
        if (!object)
            continue;
        media::Ref<media::IVideoFormat> format = media::Query<media::IVideoFormat>(object);
        if (!format)
            continue;
        const media::VideoFormatInfo info = format->GetInfo();
        m_WMVideoCodecs.push_back({info.codecName, info.fccHandler, format});
    }
    ReadAudioCodecs(lister.Get(), m_WMAudioCodecs, true, false);
    QC_LOG_INFO("Init WMV: done");
}

void CProfileManager::LoadRM() {
    QC_LOG_INFO("Init RM: start");
    media::Ref<media::IMediaProfile> lister = CreateCodecLister(103, "rm");
    if (lister)
        ReadAudioCodecs(lister.Get(), m_RMAudioCodecs, false, false);
    QC_LOG_INFO("Init RM: done");
}

// ---- Selection
// ----------------------------------------------------------------------------------------

namespace {

bool ValidGroup(std::int32_t group) {
    return group >= 0 && group < kDeviceGroupCount;
}

// Gives 0 for an invalid group, so loops and range checks built on it need no group test of their
// own.
std::int32_t FormatCount(std::int32_t group) {
    return ValidGroup(group) ? std::int32_t(DeviceGroupTable[std::size_t(group)].formats.size())
                             : 0;
}

} // namespace

// Gives 0 when no group is selected, which is also the number of the AVI row. Callers that must
// tell the two apart check the group first, as CreateProfile and the profile path methods do.
std::int32_t CProfileManager::GetOutputFormatType() const {
    if (!ValidGroup(m_nGroup))
        return 0;
    const auto& formats = DeviceGroupTable[std::size_t(m_nGroup)].formats;
    const std::int32_t pos = m_nFormatPos[m_nGroup];
    return pos >= 0 && pos < std::int32_t(formats.size()) ? formats[std::size_t(pos)] : 0;
}

// Maps a format type to its container number, for example type 16 (MKV) to 106, and gives 0 for a
// type outside the table. MakeRunProfile uses it for profiles stored without a container.
std::int32_t CProfileManager::GetFormatContainer(std::int32_t formatType) const {
    return formatType >= 0 && formatType < kOutputFormatTypeCount
               ? OutputFormatTable[std::size_t(formatType)].containerType
               : 0;
}

std::int32_t CProfileManager::GetFormatPosition() const {
    return ValidGroup(m_nGroup) ? m_nFormatPos[m_nGroup] : 0;
}

void CProfileManager::SetFormatPosition(std::int32_t position) {
    if (!ValidGroup(m_nGroup) || position < 0 || position >= FormatCount(m_nGroup))
        return;
    // The position is changed in memory first. The store is written only when its value differs,
    // so choosing the same format again causes no settings save.
    m_nFormatPos[m_nGroup] = position;
    if (IProfileSelectionStore* store = m_options.selection;
        store && store->GetUsedFormat(m_nGroup) != position) {
        store->SetUsedFormat(m_nGroup, position);
        store->SaveRegistrySettings();
    }
}

// The argument is a format type and not a position. The first matching entry of the group wins,
// and a type the group does not offer leaves the selection as it is.
void CProfileManager::SelectFormat(std::int32_t type) {
    if (!ValidGroup(m_nGroup))
        return;
    const auto& formats = DeviceGroupTable[std::size_t(m_nGroup)].formats;
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i] == type) {
            SetFormatPosition(std::int32_t(i));
            return;
        }
}

// Each format position of a group remembers its own profile index, so switching formats and back
// returns to the profile chosen there.
std::int32_t CProfileManager::GetProfileIndex() const {
    if (!ValidGroup(m_nGroup))
        return 0;
    const std::int32_t pos = m_nFormatPos[m_nGroup];
    return pos >= 0 && pos < kOutputFormatTypeCount ? m_nProfileIndex[m_nGroup][pos] : 0;
}

// The index is not compared with the size of the list. One outside it is stored as it is, and
// GetProfile(-1) then gives null. As with the format position, the settings are saved only when
// the stored value changes.
void CProfileManager::SetProfileIndex(std::int32_t index) {
    if (!ValidGroup(m_nGroup))
        return;
    const std::int32_t pos = m_nFormatPos[m_nGroup];
    if (pos < 0 || pos >= kOutputFormatTypeCount)
        return;
    m_nProfileIndex[m_nGroup][pos] = index;
    if (IProfileSelectionStore* store = m_options.selection;
        store && store->GetUsedProfile(m_nGroup, pos) != index) {
        store->SetUsedProfile(m_nGroup, pos, index);
        store->SaveRegistrySettings();
    }
}

void CProfileManager::RestoreSelection() {
    IProfileSelectionStore* store = m_options.selection;
    if (!store)
        return;
    const std::int32_t saved = m_nGroup;
    for (std::int32_t g = 0; g < kDeviceGroupCount; ++g) {
        const std::int32_t formats = FormatCount(g);
        // The saved number may come from a time when the lists were longer. Taking max with 0
        // keeps the upper bound from falling below the lower one, which std::clamp requires: a
        // saved 7 with 3 entries becomes 2, and with none it becomes 0.
        m_nFormatPos[g] = std::clamp(store->GetUsedFormat(g), 0, std::max(formats - 1, 0));
        for (std::int32_t pos = 0; pos < formats; ++pos) {
            const media::IProfileSystem* system = m_pProfileSystem[g][pos].Get();
            const std::int32_t count = system ? system->GetCount() : 0;
            // Written straight into the array and not through SetProfileIndex, so reading the
            // selection does not write the settings back. A profile system that could not be
            // created counts as an empty list.
            m_nProfileIndex[g][pos] =
                std::clamp(store->GetUsedProfile(g, pos), 0, std::max(count - 1, 0));
        }
    }
    m_nGroup = saved;
}

// ---- Profiles
// ----------------------------------------------------------------------------------------

media::IProfileSystem* CProfileManager::CurrentSystem() const {
    if (!ValidGroup(m_nGroup))
        return nullptr;
    const std::int32_t pos = m_nFormatPos[m_nGroup];
    if (pos < 0 || pos >= FormatCount(m_nGroup))
        return nullptr;
    return m_pProfileSystem[m_nGroup][pos].Get();
}

std::int32_t CProfileManager::GetProfileCount() const {
    media::IProfileSystem* system = CurrentSystem();
    return system ? system->GetCount() : 0;
}

media::Ref<media::IPropertyBag> ProfileAt(media::IProfileSystem* system, std::int32_t index,
                                          std::int32_t current) {
    if (!system)
        return {};
    // Only -1 stands for the current profile. Other negative numbers fail the range check, as does
    // a current index that no longer fits the list.
    if (index == -1)
        index = current;
    if (index < 0 || index >= system->GetCount())
        return {};
    media::Ref<media::IPropertyBag> profile;
    system->GetProfile(index, profile);
    return profile;
}

void ReplaceProfileAt(media::IProfileSystem* system, media::IPropertyBag* document,
                      std::int32_t index, std::int32_t current) {
    if (!system || !document)
        return;
    if (index == -1)
        index = current;
    // An index equal to the count is rejected as well, so this replaces an entry but cannot append
    // one.
    if (index >= 0 && index < system->GetCount())
        system->SetProfile(index, document);
}

bool FolderCouldHold(const std::string& folder) {
    std::error_code error;
    std::filesystem::path at = folder;
    while (!at.empty() && !std::filesystem::exists(at, error)) {
        // The root is its own parent, so without this test the loop would not end if even the root
        // could not be examined. A relative path such as "a/b" shrinks to "a" and then to an empty
        // path, which also counts as no.
        if (at == at.parent_path())
            return false;
        at = at.parent_path();
    }
    return !at.empty() && std::filesystem::is_directory(at, error) &&
           ::access(at.c_str(), W_OK) == 0;
}

void SaveProfileList(media::IProfileSystem* system, const std::string& path) {
    if (!system)
        return;
    const media::Result result = system->Save(path);
    if (FAILED(result))
        QC_LOG_ERROR("Cannot save the profile file %s: 0x%.8X", path.c_str(), unsigned(result));
}

media::Ref<media::IPropertyBag> CProfileManager::GetProfile(std::int32_t index) const {
    return ProfileAt(CurrentSystem(), index, GetProfileIndex());
}

media::Ref<media::IPropertyBag> CProfileManager::MakeRunProfile(std::int32_t index,
                                                                bool leaveFrameOpen) const {
    // An index of -1 takes the current profile, by way of ProfileAt. The run gets a new property
    // bag filled from the stored one, so the container number put in below does not go into the
    // stored list.
    media::Ref<media::IPropertyBag> stored = GetProfile(index);
    if (!stored)
        return {};
    media::Ref<media::IPropertyBag> profile = media::CreatePropertyBag();
    profile->CopyFrom(*stored);
    // CreateProfile stores -1 here, so the container is filled in at run time from the selected
    // format, for example 125 for type 8. A number above 0 in the profile is kept.
    if (profile->GetInt(media::keys::ContainerType, 0, 0) <= 0)
        profile->PutInt(media::keys::ContainerType, 0, GetFormatContainer(GetOutputFormatType()));
    if (leaveFrameOpen)
        for (int i = 0; i < profile->GetCount(media::keys::VideoStreamInfo); ++i) {
            media::Ref<media::IPropertyBag> entry;
            media::Value value;
            if (FAILED(profile->GetChild(media::keys::VideoStreamInfo, i, 1, entry)) ||
                FAILED(entry->Get(media::keys::AVFormat, 0, value)))
                continue;
            if (auto video = media::Query<media::IVideoFormat>(value.AsObject())) {
                media::VideoFormatInfo info = video->GetInfo();
                // Zero in these fields means the frame is not fixed by the profile. CreateProfile
                // writes the same zeros when openFrameDefaults is set. The bitrate and codec
                // settings stay as they were.
                info.width = info.height = 0;
                info.aspectX = info.aspectY = 0;
                info.frameRate = 0;
                video->SetInfo(info);
            }
        }
    return profile;
}

// Fits a document to the writer of the selected format and group, so the selection has to be the
// one the document is meant for. Changes are logged and gathered for TakeWriterChanges. A profile
// that cannot be written is only logged as such; the caller still stores it.
void CProfileManager::FitToWriter(media::IPropertyBag* document) {
    if (!document || !CurrentSystem())
        return;
    const media::WriterFit fit = FitProfileToFormat(*document, GetOutputFormatType(), m_nGroup);
    for (const std::string& change : fit.changes) {
        QC_LOG_INFO("Profile \"%s\": %s", document->GetString("ProfileName", 0, "").c_str(),
                    change.c_str());
        // Many profiles can need the same correction, so each text is kept once. The log above
        // still names every profile it was made for.
        if (std::find(m_WriterChanges.begin(), m_WriterChanges.end(), change) ==
            m_WriterChanges.end())
            m_WriterChanges.push_back(change);
    }
    if (!fit.writable)
        QC_LOG_WARNING("Profile \"%s\" cannot be written: %s",
                       document->GetString("ProfileName", 0, "").c_str(), fit.reason.c_str());
}

// Hands over the gathered texts and leaves the list empty, so each is reported once. The first
// call after construction also returns what was changed while the stored profiles were loaded.
std::vector<std::string> CProfileManager::TakeWriterChanges() {
    return std::exchange(m_WriterChanges, {});
}

void CProfileManager::SetProfile(media::IPropertyBag* document, std::int32_t index) {
    // Fitting comes first so that the list receives the adjusted document. It happens before the
    // index is checked, so changes can be reported even when no entry is replaced.
    FitToWriter(document);
    ReplaceProfileAt(CurrentSystem(), document, index, GetProfileIndex());
}

void CProfileManager::AddProfile(media::IPropertyBag* document) {
    if (media::IProfileSystem* system = CurrentSystem(); system && document) {
        FitToWriter(document);
        system->AppendProfile(document);
    }
}

void CProfileManager::InsertProfile(const std::string* groupName, std::int32_t index) {
    media::IProfileSystem* system = CurrentSystem();
    if (!system)
        return;
    media::Ref<media::IPropertyBag> profile = CreateProfile(groupName);
    if (!profile)
        return;
    // An index outside the list means the end here, so -1 appends. That differs from GetProfile
    // and SetProfile, where -1 is the current profile.
    if (index < 0 || index > system->GetCount())
        index = system->GetCount();
    FitToWriter(profile.Get());
    system->InsertProfile(index, profile.Get());
}

void CProfileManager::ClearProfiles() {
    if (media::IProfileSystem* system = CurrentSystem())
        system->RemoveAll();
}

void CProfileManager::ClearProfileGroups() {
    // The two current pointers refer to objects owned by m_ProfileGroups, so they are cleared
    // together with it and never outlive it.
    m_pCurrentGroup = nullptr;
    m_pCurrentProfile = nullptr;
    m_ProfileGroups.clear();
}

// Turns the flat list into groups for editing; ApplyProfileGroups writes them back. Groups appear
// in the order in which their names first occur, so profiles of one group come together: groups A,
// B, A become A with two items and B with one.
void CProfileManager::BuildProfileGroups() {
    ClearProfileGroups();
    const std::int32_t current = GetProfileIndex();
    const std::int32_t count = GetProfileCount();
    std::int32_t k = 0;
    for (std::int32_t j = 0; j < count; ++j) {
        media::Ref<media::IPropertyBag> document = GetProfile(j);
        if (!document)
            continue;
        const std::string group = document->GetString("ProfileGroup", 0, "");
        ProfileGroupItem* owner = nullptr;
        for (auto& candidate : m_ProfileGroups)
            if (candidate->name == group) {
                owner = candidate.get();
                break;
            }
        if (!owner) {
            // The vector holds pointers, so a group stays at the same address when the vector
            // grows, and owner and m_pCurrentGroup remain usable.
            owner = m_ProfileGroups.emplace_back(std::make_unique<ProfileGroupItem>()).get();
            owner->name = group;
        }
        auto item = std::make_unique<ProfileItem>();
        item->name = document->GetString("ProfileName", 0, "");
        item->description = document->GetString("ProfileDescription", 0, "");
        // The document is moved into the item, so its texts have to be read before this line.
        item->document = std::move(document);
        if (k == current) {
            m_pCurrentGroup = owner;
            m_pCurrentProfile = item.get();
        }
        owner->items.push_back(std::move(item));
        ++k;
    }
}

// Rewrites the current list from the groups, in group order, and works out where the selected
// profile ended up. With groups A, B, A and index 1 selected, the list becomes A, A, B and the new
// index is 2.
void CProfileManager::ApplyProfileGroups() {
    if (!CurrentSystem())
        return;
    // The list is emptied first because AddProfile only appends. The documents live on through the
    // references the items hold.
    ClearProfiles();
    for (auto& group : m_ProfileGroups)
        for (auto& item : group->items) {
            if (!item->document)
                continue;
            // Name, description and group are edited in the items and not in the documents, so
            // they are copied over before each document is stored again.
            item->document->PutString("ProfileGroup", 0, group->name);
            item->document->PutString("ProfileName", 0, item->name);
            item->document->PutString("ProfileDescription", 0, item->description);
            AddProfile(item->document.Get());
        }
    std::int32_t position = 0;
    bool found = false;
    for (auto& group : m_ProfileGroups) {
        // A selected group without a selected profile gives the index at which that group starts:
        // position has by now counted the items of the groups before it.
        if (!m_pCurrentProfile && group.get() == m_pCurrentGroup) {
            found = true;
            break;
        }
        for (auto& item : group->items) {
            if (item.get() == m_pCurrentProfile) {
                found = true;
                break;
            }
            ++position;
        }
        if (found)
            break;
    }
    SetProfileIndex(position);
}

// Builds a default profile for the selected format without adding it to the list; InsertProfile
// does that. It returns null when no group is selected or no document can be made. A codec format
// that cannot be created only leaves its stream out.
media::Ref<media::IPropertyBag> CProfileManager::CreateProfile(const std::string* groupName) {
    if (!ValidGroup(m_nGroup))
        return {};
    media::Ref<media::IPropertyBag> document = NewDocument();
    if (!document)
        return {};
    // No fixed container: MakeRunProfile sees a value not above 0 and puts in the one that belongs
    // to the selected format.
    document->PutInt("ContainerType", 0, -1);
    document->PutString("ProfileGroup", 0, groupName ? *groupName : std::string(kCommonGroup));

    const std::int32_t type = GetOutputFormatType();
    const CreationRow& row = kCreationTable[std::size_t(type)];
    media::Ref<media::Object> video;
    media::Ref<media::Object> audio;
    if (type == kOutputFormatWMV) {
        if (!m_WMVideoCodecs.empty() && m_WMVideoCodecs[0].format) {
            // The entry in m_WMVideoCodecs is shared by later profiles, so a clone takes the
            // 600000 bits per second and the list keeps its own figures.
            media::Ref<media::IVideoFormat> copy = media::Query<media::IVideoFormat>(
                media::CloneFormat(m_WMVideoCodecs[0].format.Get()));
            if (copy) {
                media::VideoFormatInfo info = copy->GetInfo();
                info.bitrate = 600000;
                copy->SetInfo(info);
                video = media::Ref<media::Object>(copy.Get());
            }
        }
        if (!m_WMAudioCodecs.empty() && !m_WMAudioCodecs[0].formats.empty())
            audio = media::CloneFormat(m_WMAudioCodecs[0].formats[0].format.Get());
    } else {
        if (auto v = CreateVideoInterface(type, row.videoRow))
            video = media::Ref<media::Object>(v.Get());
        if (row.audioRow >= 0)
            if (auto a = CreateAudioInterface(type, row.audioRow)) {
                // The DVD type overrides the sample rate of the audio default with 48000 Hz, the
                // rate its row in the creation table names.
                if (type == kOutputFormatDVD) {
                    media::AudioFormatInfo info = a->GetInfo();
                    info.sampleRate = 48000;
                    a->SetInfo(info);
                }
                audio = media::Ref<media::Object>(a.Get());
            }
    }
    // Runs after the WMV and the general branch have both set the video format, so it applies to
    // either. A profile without video is left alone.
    if (m_options.openFrameDefaults)
        if (auto format = media::Query<media::IVideoFormat>(video)) {
            media::VideoFormatInfo info = format->GetInfo();
            info.width = info.height = 0;
            info.aspectX = info.aspectY = 0;
            info.frameRate = 0;
            format->SetInfo(info);
        }
    // These texts remain if no stream could be created. Otherwise DescribeProfile replaces the
    // name and description, and it has to run after the streams are appended because it reads them
    // from the document.
    document->PutString("ProfileName", 0, row.name);
    document->PutString("ProfileDescription", 0, row.name);
    document->PutString("ProfileComment", 0, "");
    if (video)
        AppendStream(document.Get(), "VideoStreamInfo", video.Get());
    if (audio)
        AppendStream(document.Get(), "AudioStreamInfo", audio.Get());
    // The name and description say what the profile writes: the format's defaults may differ
    // from the type's usual figures, and an open frame is the project's.
    if (video || audio) {
        const ProfileTexts texts = DescribeProfile(*document);
        document->PutString("ProfileName", 0, texts.name);
        document->PutString("ProfileDescription", 0, texts.description);
    }
    return document;
}

// ---- Profile files
// ----------------------------------------------------------------------------------

namespace {

// The user's data folder ("<data>/"), or empty when it cannot be made.
std::string DataFolder() {
    return fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, true);
}

} // namespace

// Joins the group's file prefix and the format's file name under the user's data folder, or under
// "Profiles/Changed" in the install folder when the former cannot be used. Format types 8, 9, 10
// and 27 share the name MP4Profile.prop, so two of them within one group lead to the same path.
// Pass true only when about to save.
std::string CProfileManager::GetUserProfilePath(bool createFolders) const {
    if (!ValidGroup(m_nGroup))
        return {};
    const std::int32_t type = GetOutputFormatType();
    const std::string file = std::string(DeviceGroupTable[std::size_t(m_nGroup)].filePrefix) +
                             OutputFormatTable[std::size_t(type)].profileFile;
    std::string folder = DataFolder();
    if (!folder.empty()) {
        if (!fsutil::AppendSubfolder(folder, "Tolvane", createFolders) ||
            !fsutil::AppendSubfolder(folder, m_strProduct, createFolders) ||
            !fsutil::AppendSubfolder(folder, "Profiles", createFolders)) {
            QC_LOG_ERROR("Cannot create the profile folder %s", folder.c_str());
        } else {
            return folder + file;
        }
    }
    folder = m_options.installFolder;
    fsutil::AppendSubfolder(folder, "Profiles", createFolders);
    fsutil::AppendSubfolder(folder, "Changed", createFolders);
    return folder + file;
}

// Path of the list delivered with the program; the hardware variant has "HW_" in front of the
// group's prefix. The result is empty without a group or an install folder, and RestoreProfiles
// takes that as no factory list.
std::string CProfileManager::GetFactoryProfilePath(bool hardware) const {
    if (!ValidGroup(m_nGroup) || m_options.installFolder.empty())
        return {};
    const std::int32_t type = GetOutputFormatType();
    return m_options.installFolder + m_strProfilesFolder + "/" + (hardware ? "HW_" : "") +
           DeviceGroupTable[std::size_t(m_nGroup)].filePrefix +
           OutputFormatTable[std::size_t(type)].profileFile;
}

namespace {

// Loads a user file; false when it is to be treated as absent. A file that exists but cannot be
// read as a profile list is moved aside first so that a later save keeps the user's copy.
bool LoadUserProfileFile(media::IProfileSystem* system, const std::string& path) {
    const media::Result result = system->Load(path);
    if (SUCCEEDED(result))
        return true;
    // A load that failed part way may have left entries behind, so the list is emptied before the
    // caller fills it from the factory file.
    system->RemoveAll();
    // A file that may not be read is not known to be damaged, so it stays where it is and is not
    // renamed.
    if (result == STG_E_ACCESSDENIED) {
        QC_LOG_ERROR("Cannot read the profile file %s: 0x%.8X", path.c_str(), unsigned(result));
        return false;
    }
    // The time in seconds goes into the name so that a file set aside earlier is normally not
    // overwritten by the next one.
    const std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    QC_LOG_ERROR("Damaged profile file %s (0x%.8X) moved to %s", path.c_str(), unsigned(result),
                 aside.c_str());
    return false;
}

} // namespace

// Fills the current list from the user's file or, failing that, from the factory file plus the
// hardware list. The constructor calls it once per list after moving the selection there. Whatever
// happens to the files, it then tries to leave at least one profile in the list.
void CProfileManager::RestoreProfiles() {
    media::IProfileSystem* system = CurrentSystem();
    if (!system)
        return;
    const std::string user = GetUserProfilePath(false);
    bool fromUser = false;
    if (FileExists(user))
        fromUser = LoadUserProfileFile(system, user);
    // The factory lists are used only when the user's file is absent or could not be loaded. A
    // user file that loads but holds no profiles counts as loaded, so the list then gets the
    // single default profile below and not the factory ones.
    if (!fromUser) {
        const std::string factory = GetFactoryProfilePath(false);
        if (factory.empty() || FAILED(system->Load(factory)))
            system->RemoveAll();
        const std::string hardware = GetFactoryProfilePath(true);
        if (FileExists(hardware)) {
            // The hardware profiles are loaded into a temporary list and then appended one by one,
            // so they follow the factory profiles in the same list.
            media::Ref<media::IProfileSystem> extra;
            const media::Result result = media::create(media::CLSID_ProfileSystem, extra);
            if (FAILED(result)) {
                QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(result));
            } else if (extra && SUCCEEDED(extra->Load(hardware))) {
                for (std::int32_t i = 0; i < extra->GetCount(); ++i) {
                    media::Ref<media::IPropertyBag> profile;
                    if (SUCCEEDED(extra->GetProfile(i, profile)))
                        AddProfile(profile.Get());
                }
            }
        }
    }
    // What was stored may ask for what this build cannot write (a file of another build).
    for (std::int32_t i = 0; i < system->GetCount(); ++i) {
        // The fitted document is put back at its own index, so the order, and with it a saved
        // profile index, is kept.
        media::Ref<media::IPropertyBag> profile;
        if (SUCCEEDED(system->GetProfile(i, profile)) && profile) {
            FitToWriter(profile.Get());
            system->SetProfile(i, profile.Get());
        }
    }
    // InsertProfile builds the default for the selected format in the "Common" group. This needs
    // the codec lists and the profile config, which is why both have to be ready before profiles
    // are restored.
    if (GetProfileCount() == 0)
        InsertProfile(nullptr, -1);
}

void CProfileManager::SaveProfiles() {
    // Asks for the folders to be created, which the reading methods do not. Only the current list
    // is written, so lists of other formats have to be selected and saved separately.
    if (media::IProfileSystem* system = CurrentSystem())
        SaveProfileList(system, GetUserProfilePath(true));
}

void CProfileManager::RestoreDefaultProfiles() {
    if (!CurrentSystem())
        return;
    // RestoreProfiles prefers the user's file, so that file is deleted to make it fall back to the
    // factory list. If it cannot be deleted, the same user list is loaded again.
    const std::string user = GetUserProfilePath(false);
    if (FileExists(user))
        ::unlink(user.c_str());
    RestoreProfiles();
}

// ---- Source files and output paths
// ----------------------------------------------------------------

CFileDesc* CProfileManager::GetFile(std::int32_t index) const {
    return index >= 0 && index < GetFileCount() ? m_Files[std::size_t(index)] : nullptr;
}

// Takes over the caller's reference: no reference is added here, while RemoveFile, CloseAllFiles
// and the destructor each release one per entry. The file becomes a source of its own output and,
// through UpdateJoinedSources, of the joined output as well.
void CProfileManager::AddFile(CFileDesc* source) {
    if (!source)
        return;
    m_Files.push_back(source);
    if (source->m_pDstFileDesc)
        source->m_pDstFileDesc->AddSource(source);
    UpdateJoinedSources();
}

// Hands the joined output the whole list again and has to follow each change to m_Files, so that
// the joined output does not keep a pointer to a file that has been released.
void CProfileManager::UpdateJoinedSources() {
    if (!m_pJoinedFile || !m_pJoinedFile->m_pDstFileDesc)
        return;
    m_pJoinedFile->m_pDstFileDesc->SetSources(m_Files);
}

void CProfileManager::RemoveFile(std::int32_t index) {
    if (index < 0 || index >= GetFileCount())
        return;
    // The pointer is kept because the entry is erased first. The selection and the joined sources
    // are then updated, and only after that is the file released, since the release may destroy it
    // while others still point to it.
    CFileDesc* file = m_Files[std::size_t(index)];
    m_Files.erase(m_Files.begin() + index);
    if (m_pSelectedFile == file || m_pSelectedOutput == file)
        SelectFile(-1);
    UpdateJoinedSources();
    file->Release();
    // With the last file gone the joined name is forgotten, so the next file added supplies the
    // name in GetOutputPath instead of the old one coming back.
    if (m_Files.empty() && m_pJoinedFile) {
        m_pJoinedFile->m_OutputFolder.clear();
        m_pJoinedFile->m_DefaultOutputFileName.clear();
    }
}

void CProfileManager::CloseAllFiles(bool reapply) {
    if (m_pJoinedFile) {
        m_pJoinedFile->m_OutputFolder.clear();
        m_pJoinedFile->m_DefaultOutputFileName.clear();
    }
    m_pSelectedFile = m_pSelectedOutput = nullptr;
    // The files are moved out so that m_Files is already empty while they are released. A
    // moved-from vector has no guaranteed content, hence the clear, and the joined output is given
    // the empty list before the first release.
    std::vector<CFileDesc*> files = std::move(m_Files);
    m_Files.clear();
    UpdateJoinedSources();
    for (CFileDesc* file : files)
        file->Release();
    if (reapply && m_pJoinedFile && m_pJoinedFile->m_pDstFileDesc)
        m_pJoinedFile->m_pDstFileDesc->ApplyOutputSettings(1, false, true, true, nullptr, -1);
    SelectFile(-1);
}

// Sets the file and the output that goes with it: the file itself with separate outputs, otherwise
// the joined file. An index outside the list, such as -1, clears both pointers. The pair is worked
// out only here, so it has to be called again after the output mode changes.
void CProfileManager::SelectFile(std::int32_t index) {
    m_nSelectedFile = index;
    if (index >= 0 && index < GetFileCount()) {
        m_pSelectedFile = m_Files[std::size_t(index)];
        m_pSelectedOutput = IsSeparateOutputs() ? m_pSelectedFile : m_pJoinedFile;
    } else {
        m_pSelectedFile = m_pSelectedOutput = nullptr;
    }
}

// With a joined output there is only one destination, so "all" makes a difference only with
// separate outputs; otherwise the settings go to the selected output, if there is one.
void CProfileManager::ApplyOutputSettings(bool all) {
    if (all && IsSeparateOutputs()) {
        for (CFileDesc* file : m_Files)
            if (file->m_pDstFileDesc)
                file->m_pDstFileDesc->ApplyOutputSettings(1, false, true, true, nullptr, -1);
    } else if (m_pSelectedOutput && m_pSelectedOutput->m_pDstFileDesc) {
        m_pSelectedOutput->m_pDstFileDesc->ApplyOutputSettings(1, false, true, true, nullptr, -1);
    }
}

// Builds the path from a stored name and the selected format, without changing what is stored. An
// index of -1 means the selected file, and -2 means its own path even when the outputs are joined.
// With MKV selected, "/out/Movie.avi" gives "/out/Movie.mkv".
std::string CProfileManager::GetOutputPath(std::int32_t index) const {
    if (m_Files.empty())
        return {};
    const bool own = IsSeparateOutputs() || index == -2;
    if (index < 0)
        index = m_nSelectedFile;
    // When no valid file is selected the first one provides the name. It also does so for a joined
    // output that has no name of its own yet.
    const CFileDesc* source =
        own && index >= 0 && index < GetFileCount() ? m_Files[std::size_t(index)] : m_Files[0];
    const bool joinedEmpty = !m_pJoinedFile || m_pJoinedFile->m_DefaultOutputFileName.empty();
    std::string path = own || joinedEmpty ? source->m_DefaultOutputFileName
                                          : m_pJoinedFile->m_DefaultOutputFileName;
    const std::int32_t type = GetOutputFormatType();
    if (type == kOutputFormatDVD) {
        // A folder: "/out/Movie" and "/out/Movie.avi" both name "/out/Movie/".
        if (path.empty() || path.back() != '/')
            path = WithoutExtension(path);
        AddTrailingSlash(path);
    } else {
        // The stored name may be a folder left from the DVD format. Without this step
        // "/out/Movie/" would have an empty last element and give "/out/.mkv" in place of
        // "/out/Movie.mkv".
        DropTrailingSlash(path);
        path = WithoutExtension(path) + OutputFormatTable[std::size_t(type)].extension;
    }
    return path;
}

void CProfileManager::SetOutputPath(std::int32_t index, const std::string& path) {
    const std::int32_t type = GetOutputFormatType();
    const bool dvd = type == kOutputFormatDVD;
    // The original argument is kept because -2 is replaced by the selected index here, but further
    // down it still decides that the joined file is left alone.
    const std::int32_t argument = index;
    if (index < 0)
        index = m_nSelectedFile;
    if (index < 0 || index >= GetFileCount())
        return;
    // With separate outputs only the one file changes, and its path is stored as given, apart from
    // the closing "/" a DVD folder needs.
    if (IsSeparateOutputs()) {
        CFileDesc* source = m_Files[std::size_t(index)];
        source->m_OutputFolder = FolderOf(path);
        std::string own = path;
        if (dvd)
            AddTrailingSlash(own);
        source->m_DefaultOutputFileName = own;
        return;
    }
    std::string trimmed = path;
    DropTrailingSlash(trimmed);
    const std::string folder = FolderOf(trimmed);
    const std::string extension = OutputFormatTable[std::size_t(type)].extension;
    // With a joined output every source moves to the new folder and takes the format's extension
    // but keeps its own base name. Given "/new/All.mkv", a file stored as "/old/a.avi" becomes
    // "/new/a.mkv", and only the joined file gets "/new/All.mkv".
    for (CFileDesc* source : m_Files) {
        source->m_OutputFolder = folder;
        std::string old = source->m_DefaultOutputFileName;
        DropTrailingSlash(old);
        std::string next = folder + NameOf(old) + extension;
        // The DVD row has an empty extension, so the name becomes a folder: "/old/a/" loses its
        // slash above and ends as "/new/a/".
        if (dvd)
            next += '/';
        source->m_DefaultOutputFileName = next;
    }
    if (argument != -2 && m_pJoinedFile) {
        m_pJoinedFile->m_OutputFolder = folder;
        std::string joined = path;
        if (dvd)
            AddTrailingSlash(joined);
        m_pJoinedFile->m_DefaultOutputFileName = joined;
    }
}

// ---- Look-ups
// ---------------------------------------------------------------------------------------

media::Ref<media::IAudioFormat> CProfileManager::CreateAudioInterface(std::int32_t type,
                                                                      std::int32_t codecRow) const {
    // Audio counterpart of CreateVideoInterface: the row is an index into AudioCodecTable, and the
    // config supplies the default format for the row's codec. A row of -1 gives null.
    media::IProfileConfig* config = GetProfileConfig();
    if (!config) {
        QC_LOG_ERROR("pProfileConfig not inited");
        return {};
    }
    if (codecRow < 0 || codecRow >= std::int32_t(AudioCodecTable.size()))
        return {};
    media::Ref<media::Object> object;
    if (FAILED(config->GetDefaultStreamFormat(1, type,
                                              AudioCodecTable[std::size_t(codecRow)].codecId,
                                              media::kDefaultAudioStream, 0, object)))
        return {};
    return media::Query<media::IAudioFormat>(object);
}

// Inverse of SetAspect for the choices 0, 3, 4 and 5; any other shape is 2. The numbers are
// compared as they stand and not reduced, so 320:240 reads as 2 and not as 4:3.
std::int32_t CProfileManager::GetAspectIndex(media::IPropertyBag* document) const {
    media::Ref<media::IVideoFormat> format = FirstVideoFormat(document);
    if (!format)
        return 0;
    const media::VideoFormatInfo info = format->GetInfo();
    if (info.aspectX == 0 || info.aspectY == 0)
        return 0;
    if (info.aspectX == 4 && info.aspectY == 3)
        return 4;
    if (info.aspectX == 16 && info.aspectY == 9)
        return 3;
    if (info.aspectX == 221 && info.aspectY == 100)
        return 5;
    return 2;
}

void CProfileManager::SetAspect(media::IPropertyBag* document, std::int32_t aspectIndex) const {
    media::Ref<media::IVideoFormat> format = FirstVideoFormat(document);
    if (!format)
        return;
    media::VideoFormatInfo info = format->GetInfo();
    std::int32_t width = info.width;
    std::int32_t height = info.height;
    const CFileDesc* first = m_Files.empty() ? nullptr : m_Files[0];
    const TVideoStreamInfo* stream = nullptr;
    if (first && first->m_nCurrentVideoStream >= 0 &&
        first->m_nCurrentVideoStream < std::int32_t(first->m_MediaInfo.VideoStreams.size()))
        stream = &first->m_MediaInfo.VideoStreams[std::size_t(first->m_nCurrentVideoStream)];
    // An open frame has no size of its own, so the shape for choice 2 comes from the current video
    // stream of the first source file, or from 320x240 without one. Only the aspect is written
    // back; width and height stay 0.
    if (width == 0)
        width = stream ? stream->Width : 320;
    if (height == 0)
        height = stream ? stream->Height : 240;
    switch (aspectIndex) {
    case 0:
        info.aspectX = 0;
        info.aspectY = 0;
        break;
    case 2:
        info.aspectX = width;
        info.aspectY = height;
        break;
    case 3:
        info.aspectX = 16;
        info.aspectY = 9;
        break;
    case 4:
        info.aspectX = 4;
        info.aspectY = 3;
        break;
    case 5:
        info.aspectX = 221;
        info.aspectY = 100;
        break;
    // Index 1 and other numbers without a case leave the format untouched, since this returns
    // before SetInfo.
    default:
        return;
    }
    format->SetInfo(info);
}

std::int32_t CProfileManager::GetVideoCodecIndex(std::int32_t codecId, std::uint32_t fourCC) const {
    const std::int32_t type = GetOutputFormatType();
    for (std::size_t i = 0; i < VideoCodecTable.size(); ++i) {
        const VideoCodecRow& row = VideoCodecTable[i];
        // A row counts only if the bit of the selected format is set in its mask: type 16 tests 1
        // << 16 = 65536. The shift requires format types below 32.
        if (!(row.formatMask & (1u << type)) || row.codecId != codecId)
            continue;
        // Row 0 is accepted only without a FourCC. This matters because 0 is also the result when
        // nothing matches.
        if (i == 0 && fourCC != 0)
            continue;
        // Codec ids 0 and 14 need the FourCC to pick the right row. For other ids the id alone
        // decides, and the first row allowed for the format is taken.
        if ((codecId != 0 && codecId != 14) || row.fourCC == fourCC)
            return std::int32_t(i);
    }
    return 0;
}

std::int32_t CProfileManager::GetFramerateIndex(double framesPerSecond) const {
    // The tolerance lets 29.97 and 30000 / 1001 = 29.97003 count as the same rate, while 23.976
    // and 24, which are 0.024 apart, stay distinct.
    for (std::size_t i = 0; i < FramerateTable.size(); ++i)
        if (std::fabs(FramerateTable[i].framesPerSecond - framesPerSecond) < 0.001)
            return std::int32_t(i);
    return 0;
}

// As in the other look-ups here, 0 is returned both for the first row and for a codec that is not
// in the table, so the result alone does not show whether the codec was found.
std::int32_t CProfileManager::GetAudioCodecIndex(std::int32_t codecId) const {
    for (std::size_t i = 0; i < AudioCodecTable.size(); ++i)
        if (AudioCodecTable[i].codecId == codecId)
            return std::int32_t(i);
    return 0;
}

std::int32_t CProfileManager::GetAudioBitrateIndex(std::int64_t bitsPerSecond) const {
    // The table is in whole kilobits and the division drops the remainder, so 128000 and 128900
    // are both compared as 128.
    for (std::size_t i = 0; i < AudioBitrateTable.size(); ++i)
        if (AudioBitrateTable[i].kilobits == bitsPerSecond / 1000)
            return std::int32_t(i);
    return 0;
}

std::int32_t CProfileManager::GetFrequencyIndex(std::int32_t hertz) const {
    for (std::size_t i = 0; i < FrequencyTable.size(); ++i)
        if (FrequencyTable[i].hertz == hertz)
            return std::int32_t(i);
    return 0;
}

std::int32_t CProfileManager::GetChannelsIndex(std::int32_t channels) const {
    for (std::size_t i = 0; i < ChannelsTable.size(); ++i)
        if (ChannelsTable[i].channels == channels)
            return std::int32_t(i);
    return 0;
}

const LimitationEntry* CProfileManager::FindLimitationEntry(std::int32_t group,
                                                            const LimitationEntry* table) const {
    // The namespace has to be written out: inside the class the plain name finds this method,
    // which takes the same arguments and would call itself without end. A group of -1 stands for
    // the selected one.
    return profiles::FindLimitationEntry(group == -1 ? m_nGroup : group, table);
}

// Depends on the selected group and format, so a result obtained earlier no longer applies once
// either changes. Without a group it is a default-constructed value.
FormatLimitations CProfileManager::GetFormatLimitations() const {
    if (!ValidGroup(m_nGroup))
        return {};
    return BuildFormatLimitations(m_nGroup, GetOutputFormatType());
}

// ---- Stores
// --------------------------------------------------------------------------------------------

std::unique_ptr<IProfileStore> CreateProfileStore(const std::string& product,
                                                  const std::string& folder, std::uint64_t flags,
                                                  ProfileManagerOptions options) {
    // The match is exact, including case, and any other product gets the general manager. The
    // flags go only to that one, as its default color space.
    if (product == "Pirrot")
        return std::make_unique<CPirrotProfileManager>(product, folder, std::move(options));
    return std::make_unique<CProfileManager>(product, folder, flags, std::move(options));
}

// Gives null when the store is of the other kind, and also for a null store, so the result has to
// be tested. It is the same object under another type, and ownership stays where it was.
CProfileManager* AsProfileManager(IProfileStore* store) {
    return dynamic_cast<CProfileManager*>(store);
}

CPirrotProfileManager* AsPirrotProfileManager(IProfileStore* store) {
    return dynamic_cast<CPirrotProfileManager*>(store);
}

} // namespace qc::profiles
