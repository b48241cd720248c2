/*
 * Turns typed names, media numbers, byte counts and block counts into the names, texts and sizes
 * the disc burner shows and uses. The functions keep no state between calls, so their order does
 * not matter, though FormatBurnerTime also depends on the process's time zone. Texts that can be
 * translated go through Text, which asks the caller's string source first. DiscInfoTexts builds on
 * MediaTypeName and FormatSpeedEntry on FormatBurnerSize, while ComputeBurnSizes falls back on
 * DefaultCapacityMB when the disc reports no capacity.
 */
#include "ui/burner/BurnerRules.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/valueformat/ValueFormat.h"
#include "platform/win/Text.h"

namespace qc::ui::burner {

namespace {

std::string Text(const StringSource& strings, unsigned id, const char* english) {
    // Calling an empty std::function throws, so the source is tested first. An id it answers with
    // an empty text gets the English one too.
    std::string text = strings ? strings(id) : std::string();
    return text.empty() ? english : text;
}

std::string Trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    // The lengths must match first, because std::equal reads as many characters from b as a has.
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, and bytes from 0x80
               // up are negative where char is signed.
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// The first `count` characters of UTF-8 text (a character never cut in two).
std::string FirstCharacters(const std::string& s, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; at < s.size() && n < count; ++n) {
        ++at;
        // Bytes of the form 10xxxxxx continue a character, so they are taken along with its first
        // byte and not counted.
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
            ++at;
    }
    return s.substr(0, at);
}

} // namespace

std::string CleanDiscName(const std::string& typed, bool root) {
    std::string name = typed;
    // strchr also finds the zero that ends its list, so without the second test a zero byte in the
    // name would become "_".
    for (char& c : name)
        if (std::strchr("><?*\":\\|/,", c) && c != '\0')
            c = '_';
    // The root's name may come back empty: the "_" fallback and the byte limit below apply to the
    // other names, which also keep their outer blanks.
    if (root)
        return FirstCharacters(Trim(name), 32);
    // No file system takes "." or ".." as a name, nor one above 255 bytes: such a name becomes
    // "_", a long one is cut at a character's start.
    if (Trim(name).empty() || name == "." || name == "..")
        return "_";
    if (name.size() > 255) {
        // name[255] is the first byte to drop. If it continues a character, the cut moves back to
        // that character's first byte, so 300 bytes of two-byte characters shrink to 254.
        std::size_t at = 255;
        while (at > 0 && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80)
            --at;
        name.resize(at);
    }
    return name;
}

std::string FreeNewFolderName(const std::vector<std::string>& names) {
    const auto taken = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    std::string name = "New_folder";
    // Each try is a different name, so the loop ends at the latest when the names are used up.
    for (int i = 2; taken(name); ++i)
        name = "New_folder" + std::to_string(i);
    return name;
}

bool DvdTakesFile(const std::string& folderName, const std::string& extension) {
    return folderName == "VIDEO_TS" &&
           (EqualsNoCase(extension, ".ifo") || EqualsNoCase(extension, ".bup") ||
            EqualsNoCase(extension, ".vob"));
}

bool DvdKeepsFolder(bool targetIsRoot, const std::string& name) {
    return targetIsRoot && (EqualsNoCase(name, "VIDEO_TS") || EqualsNoCase(name, "AUDIO_TS"));
}

std::string ShownNameOf(const std::string& raw) {
    // Valid text skips the round trip through UTF-16 and comes back byte for byte.
    return qc::text::IsValidUtf8(raw) ? raw : qc::text::Utf16ToUtf8(qc::text::Utf8ToUtf16(raw));
}

std::string DiscFolderNameOfPath(const std::string& path) {
    std::string p = path;
    // Stopping at one character leaves "/" for the root, also when it is written "///".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/")
        return "Disc_root";
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    return p.substr(p.find_last_of('/') + 1);
}

std::string FormatBurnerSize(std::int64_t bytes, const StringSource& strings) {
    return FormatByteSize(bytes, true, [&](unsigned id) {
        const char* english = id == 20031   ? "Gb"
                              : id == 20032 ? "Mb"
                              : id == 20033 ? "Kb"
                                            : "Bytes";
        return Text(strings, id, english);
    });
}

std::string FormatBurnerTime(std::int64_t seconds) {
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    // Null means the year does not fit into tm; the text is then empty.
    if (!localtime_r(&t, &local))
        return {};
    char text[64];
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the
    // buffer is not read then.
    return std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local) ? text : std::string();
}

std::string MediaTypeName(int media, const StringSource& strings) {
    // Only "No Disc" and "Unknown" can be translated; the other names are fixed.
    switch (media) {
    case 0:
        return Text(strings, 21300, "No Disc");
    case 8:
        return "CD-ROM";
    case 9:
        return "CD-R";
    case 10:
        return "CD-RW";
    case 16:
        return "DVD-ROM";
    case 17:
        return "DVD-R";
    case 18:
        return "DVD-RAM";
    case 19:
        return "DVD-RW Restricted";
    case 20:
        return "DVD-RW Sequential";
    case 21:
        return "DVD-R DL";
    case 22:
        return "DVD-R DL Jump";
    case 26:
        return "DVD+RW";
    case 27:
        return "DVD+R";
    case 42:
        return "DVD+RW DL";
    case 43:
        return "DVD+R DL";
    case 64:
        return "BD-ROM";
    case 65:
        return "BD-R SRM";
    case 66:
        return "BD-R RRM";
    case 67:
        return "BD-RE";
    case 120:
        return "HDD";
    case 255:
        return Text(strings, 21301, "Unknown");
    default:
        return "-";
    }
}

std::pair<std::string, std::string> DiscInfoTexts(int media, int state,
                                                  const StringSource& strings) {
    std::pair<std::string, std::string> texts;
    texts.first = Text(strings, 21302, "Disc") + ": " + MediaTypeName(media, strings);
    // A type that is merely shown as "-" still gets a state text.
    if (media != kMediaNone && media != kMediaUnknown) {
        std::string name;
        switch (state) {
        case 0:
            name = Text(strings, 21311, "Empty");
            break;
        case 1:
        case 3:
            name = Text(strings, 21313, "Opened");
            break;
        case 2:
            name = Text(strings, 21314, "Closed");
            break;
        default:
            name = Text(strings, 21301, "Unknown");
            break;
        }
        texts.second = Text(strings, 21310, "State") + ": " + name;
    }
    return texts;
}

std::int64_t DefaultCapacityMB(int media) {
    if (media >= 8 && media <= 10)
        return 702;
    if (media == 21 || media == 22 || media == 42 || media == 43)
        return 8976;
    if (media >= 64 && media <= 67)
        return 20000;
    // The rest, which includes single-layer DVDs, no disc and an unknown medium.
    return 4488;
}

BurnSizesOut ComputeBurnSizes(const BurnSizesIn& in) {
    constexpr std::int64_t MiB = 1 << 20;
    BurnSizesOut out;
    // A block is 2 KB, so 359424 blocks give 359424 * 2 / 1024 = 702; a part of a megabyte is
    // dropped.
    out.capacityMB =
        in.reportedBlocks != -1 ? in.reportedBlocks * 2 / 1024 : DefaultCapacityMB(in.media);
    const bool cd = in.media >= 8 && in.media <= 10;
    out.notCD = !cd;
    out.segments = in.media != kMediaUnknown;
    const std::int64_t capacity = out.capacityMB * MiB;
    // Without files to write, the image size and both overheads stay 0, and the total is just what
    // the disc already holds.
    if (in.filesSize > 0) {
        out.imageBlocks = in.imageBlocks;
        const std::int64_t written = (in.usedBlocks + out.imageBlocks) * 2048;
        // The overheads, 13 MiB together, count only for a CD that already holds data.
        if (cd && in.usedBlocks > 0) {
            out.overhead2 = 9 * MiB;
            out.overhead1 = 4 * MiB;
            if (in.project == kProjectData && written + 13 * MiB > capacity) {
                out.overburn = true;
                // Less than 3 MiB over the capacity, the first overhead gives way so that the
                // total ends 1024 bytes below it. With 702 MiB capacity and 690 MiB written, 703
                // exceeds 702 but not 705, so overhead1 is 3 MiB - 1024. It stays above 1 MiB -
                // 1024, thus never negative. Further over, both overheads keep their full size and
                // the total exceeds the capacity.
                if (written + 13 * MiB < capacity + 3 * MiB)
                    out.overhead1 = capacity - written - 9 * MiB - 1024;
            }
        }
    }
    out.total = (in.usedBlocks + out.imageBlocks) * 2048 + out.overhead1 + out.overhead2;
    // Rounds down: a total 1024 bytes below 702 MiB shows as 701.
    out.lineValue = out.total / MiB;
    return out;
}

bool IsCdMedia(int media) {
    return media >= 8 && media <= 10;
}

bool IsRewritableMedia(int media) {
    switch (media) {
    case 10:
    case 18:
    case 19:
    case 20:
    case 26:
    case 42:
    case 67:
        return true;
    default:
        return false;
    }
}

bool AllowedForDvdBurning(int media) {
    // No disc (0) passes as well, while CDs, Blu-ray media and an unknown medium do not.
    switch (media) {
    case 0:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 26:
    case 27:
    case 42:
    case 43:
    case kMediaImageRecorder:
        return true;
    default:
        return false;
    }
}

std::string FormatSpeedEntry(std::int64_t bytesPerSecond, int media, const StringSource& strings) {
    // Media other than CDs, Blu-ray included, are measured against the DVD speed. 1411200 B/s on a
    // CD-R is 7.81 and shows as "7.8x".
    const double factor = double(bytesPerSecond) / (IsCdMedia(media) ? 180608.0 : 1418240.0);
    return FormatDoubleUpTo2(factor, 1, true) + "x (" + FormatBurnerSize(bytesPerSecond, strings) +
           Text(strings, 20039, "/sec") + ")";
}

std::string CleanVolumeEdit(const std::string& typed) {
    // Unlike CleanDiscName for the root, this does not cut the name to 32 characters.
    std::string out = typed;
    for (char& c : out)
        if (std::strchr("><?*\":\\|/,", c) && c != 0)
            c = '_';
    const std::size_t first = out.find_first_not_of(" \t");
    // The name is all blanks or empty. Returning here keeps npos out of the substr arithmetic
    // below.
    if (first == std::string::npos)
        return {};
    const std::size_t last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

} // namespace qc::ui::burner
