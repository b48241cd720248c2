/*
 * Answers, for a device number, which frame sizes, frame rates, sample rates and channel counts it
 * offers, and fits current values to those lists. The lists are constant tables, and the lookup
 * functions hand out spans over them, so nothing is copied or allocated and the spans stay valid
 * for the whole run. Several devices share one table or take only its leading part, which makes
 * the order of the entries matter. SnapToDevicePreset works on the same preset tables and settles
 * ties by row order.
 */
#include "model/project/DeviceTable.h"

#include <cstdlib>

namespace qc::project {
namespace {

// Used by device 0 and by each device without a table of its own (4 and 5). The last row is an
// ordinary entry whose size is the starting value for a custom resolution.
constexpr ResolutionPreset kFree[] = {
    {"Ultra HD 8K 7680x4320 pixels (16:9)", 7680, 4320},
    {"Ultra HD 8K 8192x6144 pixels (4:3)", 8192, 6144},
    {"Ultra HD 6K 6144x3456 pixels (16:9)", 6144, 3456},
    {"Ultra HD 6K 6016x3384 pixels (16:9)", 6016, 3384},
    {"Ultra HD 6K 5760x3240 pixels (16:9)", 5760, 3240},
    {"Ultra HD 4K 3840x2160 pixels (16:9)", 3840, 2160},
    {"Ultra HD 4K 4096x3072 pixels (4:3)", 4096, 3072},
    {"Ultra HD 2K 2560x1440 pixels (16:9)", 2560, 1440},
    {"Full HD 1920x1080 pixels (16:9)", 1920, 1080},
    {"Full HD 1440x1080 pixels (4:3)", 1440, 1080},
    {"HD 1280x720 pixels (16:9)", 1280, 720},
    {"HD 960x720 pixels (4:3)", 960, 720},
    {"qHD 960x540 pixels (16:9)", 960, 540},
    {"qHD 720x540 pixels (4:3)", 720, 540},
    {"1024x576 pixels (16:9)", 1024, 576},
    {"1024x768 pixels (4:3)", 1024, 768},
    {"800x450 pixels (16:9)", 800, 450},
    {"800x600 pixels (4:3)", 800, 600},
    {"640x360 pixels (16:9)", 640, 360},
    {"640x480 pixels (4:3)", 640, 480},
    {"512x288 pixels (16:9)", 512, 288},
    {"512x384 pixels (4:3)", 512, 384},
    {"320x180 pixels (16:9)", 320, 180},
    {"320x240 pixels (4:3)", 320, 240},
    {"240x128 pixels (16:9)", 240, 128},
    {"240x176 pixels (4:3)", 240, 176},
    {"Custom resolution", 1280, 720},
};
constexpr ResolutionPreset kYouTube[] = {
    {"Ultra HD 8K 7680x4320 pixels (16:9)", 7680, 4320},
    {"Ultra HD DCI 4K 4096x2160 pixels (18:9.5)", 4096, 2160},
    {"Ultra HD 4K 3840x2160 pixels (16:9)", 3840, 2160},
    {"Ultra HD 2K 2560x1440 pixels (16:9)", 2560, 1440},
    {"Full HD 1920x1080 pixels (16:9)", 1920, 1080},
    {"720p HD 1280x720 pixels (16:9)", 1280, 720},
    {"480p SD 854x480 pixels (16:9)", 854, 480},
    {"360p SD 640x360 pixels (16:9)", 640, 360},
    {"Custom resolution", 1280, 720},
};
// Row order matters here and in the other tables that SnapToDevicePreset searches (devices 2, 8,
// 9, 10 and 11), since each of its passes takes the first row that fits. The custom row repeats
// the size of an earlier row, so it never changes the result of a snap.
constexpr ResolutionPreset kInstagram[] = {
    {"Portrait Full HD 1080x1920 pixels", 1080, 1920},
    {"Landscape Full HD 1920x1080 pixels", 1920, 1080},
    {"Portrait 1080x1350 pixels", 1080, 1350},
    {"Square 1080x1080 pixels", 1080, 1080},
    {"Landscape 1080x608 pixels", 1080, 608},
    {"Custom resolution", 1920, 1080},
};
constexpr ResolutionPreset kVimeo[] = {
    {"Ultra HD 8K 8192x4320 pixels (17:9)", 8192, 4320},
    {"Ultra HD 8K 7680x4320 pixels (16:9)", 7680, 4320},
    {"Ultra HD DCI 4K 4096x2160 pixels (18:9.5)", 4096, 2160},
    {"Ultra HD 4K 4096x2048 pixels (2:1)", 4096, 2048},
    {"Ultra HD 4K 3840x2160 pixels (16:9)", 3840, 2160},
    {"Ultra HD 2K 2560x1440 pixels (16:9)", 2560, 1440},
    {"Full HD 1920x1080 pixels (16:9)", 1920, 1080},
    {"HD 1280x720 pixels (16:9)", 1280, 720},
    {"SD 640x360 pixels (16:9)", 640, 360},
    {"SD 640x480 pixels (4:3)", 640, 480},
    {"Custom resolution", 1280, 720},
};
constexpr ResolutionPreset kIPhone[] = {
    {"iPhone Xs Max 2688x1242 pixels", 2688, 1242}, {"iPhone Xs Max 1920x886 pixels", 1920, 886},
    {"iPhone Xs Max 1280x590 pixels", 1280, 590},   {"iPhone X / Xs 2436x1124 pixels", 2436, 1124},
    {"iPhone X / Xs 1920x886 pixels", 1920, 886},   {"iPhone X / Xs 1280x590 pixels", 1280, 590},
    {"iPhone Xr 1792x828 pixels", 1792, 828},       {"iPhone Xr 1280x590 pixels", 1280, 590},
    {"iPhone Xr 1024x472 pixels", 1024, 472},       {"iPhone 8+ 1920x1080 pixels", 1920, 1080},
    {"iPhone 8+ 1280x720 pixels", 1280, 720},       {"iPhone 8+ 854x480 pixels", 854, 480},
    {"iPhone 8 1334x750 pixels", 1334, 750},        {"iPhone 8 1280x720 pixels", 1280, 720},
    {"iPhone 8 1024x576 pixels", 1024, 576},        {"Custom resolution", 1280, 720},
};
constexpr ResolutionPreset kAndroid[] = {
    {"Ultra HD 4K 4680x2160 pixels", 4680, 2160},
    {"Ultra HD 4K 3840x2160 pixels", 3840, 2160},
    {"Full HD 2340x1080 pixels", 2340, 1080},
    {"Full HD 1920x1080 pixels", 1920, 1080},
    {"HD 1560x720 pixels", 1560, 720},
    {"HD 1280x720 pixels", 1280, 720},
    {"1040x480 pixels", 1040, 480},
    {"854x480 pixels", 854, 480},
    {"Custom resolution", 1280, 720},
};
// The widths follow from the line count and the aspect: 576 x 16 / 9 = 1024 and 576 x 4 / 3 = 768.
// Where the result is not whole an even width is used: 853.3 becomes 854 and 426.7 becomes 426.
constexpr ResolutionPreset kDvd[] = {
    {"DVD PAL p576 pixels (16:9)", 1024, 576}, {"DVD PAL p576 pixels (4:3)", 768, 576},
    {"DVD NTSC p480 pixels (16:9)", 854, 480}, {"DVD NTSC p480 pixels (4:3)", 640, 480},
    {"DVD PAL p288 pixels (16:9)", 512, 288},  {"DVD PAL p288 pixels (4:3)", 384, 288},
    {"DVD NTSC p240 pixels (16:9)", 426, 240}, {"DVD NTSC p240 pixels (4:3)", 320, 240},
    {"Custom resolution", 854, 480},
};
constexpr ResolutionPreset kTwitter[] = {
    {"Landscape Full HD 1920x1200 pixels", 1920, 1200},
    {"Portrait Full HD 1200x1900 pixels", 1200, 1900},
    {"Landscape HD 1280x720 pixels", 1280, 720},
    {"Landscape SD 640x360 pixels", 640, 360},
    {"Landscape 320x180 pixels", 320, 180},
    {"Portrait 640x640 pixels", 640, 640},
    {"Portrait 480x480 pixels", 480, 480},
    {"Portrait 240x240 pixels", 240, 240},
    {"Custom resolution", 1280, 720},
};
constexpr ResolutionPreset kFacebook[] = {
    {"Portrait Full HD 1080x1920 pixels", 1080, 1920},
    {"Portrait HD 1080x1080 pixels", 1080, 1080},
    {"Landscape SD 1280x720 pixels", 1280, 720},
    {"Landscape SD 1200x628 pixels", 1200, 628},
    {"Square 500x500 pixels", 500, 500},
    {"Custom resolution", 1280, 720},
};
// The only preset table without a custom row, so this device offers just these two sizes.
constexpr ResolutionPreset kIgtv[] = {
    {"IGTV 1080x1920 pixels", 1080, 1920},
    {"IGTV 720x1280 pixels", 720, 1280},
};

constexpr int kRates[] = {4004,  5005,   8008,   10010,  12012,  15015,  20020, 24000, 24024,
                          25025, 30000,  30030,  48048,  50050,  60000,  60060, 90090, 96000,
                          96096, 100100, 120000, 120120, 144144, 240240, 300300};
// Number of leading entries of kRates up to and including 60060. It must be adjusted when a rate
// is inserted before that entry; the same goes for the next constant and 30030.
constexpr std::size_t kRatesTo60060 = 16;
constexpr std::size_t kRatesTo30030 = 12;
// 25 and 29.97 frames per second.
constexpr int kDvdRates[] = {25025, 30000};
constexpr int kIgtvRates[] = {30030};

constexpr FrequencyEntry kFrequencies[] = {{"8000", 8000},   {"11025", 11025}, {"16000", 16000},
                                           {"22050", 22050}, {"24000", 24000}, {"32000", 32000},
                                           {"44100", 44100}, {"48000", 48000}, {"64000", 64000},
                                           {"88200", 88200}, {"96000", 96000}};
// Length of the part of kFrequencies that ends with 48000; a new entry below that value shifts it.
constexpr std::size_t kFrequenciesTo48000 = 8;
constexpr FrequencyEntry kDvdFrequencies[] = {{"48000", 48000}};

constexpr int kChannels[] = {0, 1, 2};

} // namespace

// Devices 4 and 5 are left out, which is why the array is two shorter than the device count.
const int kDeviceGridOrder[kDeviceCount - 2] = {0, 1, 11, 2, 10, 9, 3, 6, 7, 8};

// An unknown number becomes 0 rather than the nearest valid one: 12 gives 0, not 11.
int ClampDevice(int device) {
    return device >= 0 && device < kDeviceCount ? device : 0;
}

// Needs the twelve names to have consecutive resource numbers, 26171 to 26182.
int DeviceNameStringId(int device) {
    return 26171 + ClampDevice(device);
}

// No device has an empty list, so callers may take the first entry. A new device without a case
// here gets the free table.
std::span<const ResolutionPreset> DevicePresets(int device) {
    switch (ClampDevice(device)) {
    case 1:
        return kYouTube;
    case 2:
        return kInstagram;
    case 3:
        return kVimeo;
    case 6:
        return kIPhone;
    case 7:
        return kAndroid;
    case 8:
        return kDvd;
    case 9:
        return kTwitter;
    case 10:
        return kFacebook;
    case 11:
        return kIgtv;
    default:
        return kFree;
    }
}

// Device 0 gets every rate, the devices with a case of their own a shorter list, and the others (1
// and 3 to 7) the rates up to 60 frames per second.
std::span<const int> DeviceFrameRates(int device) {
    switch (ClampDevice(device)) {
    case 0:
        return kRates;
    case 2:
    case 9:
    case 10:
        return std::span<const int>(kRates, kRatesTo30030);
    case 8:
        return kDvdRates;
    case 11:
        return kIgtvRates;
    default:
        return std::span<const int>(kRates, kRatesTo60060);
    }
}

std::span<const FrequencyEntry> DeviceFrequencies(int device) {
    switch (ClampDevice(device)) {
    case 0:
        return kFrequencies;
    case 8:
        return kDvdFrequencies;
    default:
        return std::span<const FrequencyEntry>(kFrequencies, kFrequenciesTo48000);
    }
}

std::span<const int> DeviceChannels(int) {
    return kChannels;
}

// Rounds down rather than to the nearest entry: with 25025 and 30000 listed, 29999 gives 25025 and
// 30030 gives 30000. A value below the whole list, such as 24000, gives the first entry, 25025.
int PickListedValue(std::span<const int> list, int value) {
    if (list.empty())
        return value;
    int picked = list.front();
    for (int v : list) {
        if (v == value)
            return v;
        // Overwritten by each later entry that is still not above the value, so the result is the
        // largest such entry only while the list is ascending.
        if (v <= value)
            picked = v;
    }
    return picked;
}

const char* DeviceWarningKey(int device) {
    switch (device) {
    case 2:
        return "ProfileWarnings.Instagram";
    case 11:
        return "ProfileWarnings.IGTV";
    default:
        return nullptr;
    }
}

void SnapToDevicePreset(int device, int& width, int& height) {
    // Tests the number as passed, before any clamping, so an unknown device leaves the size alone.
    if (device != 2 && (device < 8 || device > 11))
        return;
    const std::span<const ResolutionPreset> presets = DevicePresets(device);
    if (presets.empty() || width <= 0 || height <= 0)
        return;
    // Copies are needed because width and height are references that take() overwrites. The wider
    // type keeps 100 * w and w * h from overflowing an int.
    const long long w = width, h = height;
    // Whole hundredths, truncated: 1280x720 and 854x480 both give 177 and so count as the same
    // shape, although their exact ratios differ.
    auto aspect = [](long long pw, long long ph) { return ph > 0 ? 100 * pw / ph : 0; };
    const long long own = aspect(w, h);
    auto take = [&](const ResolutionPreset& p) {
        width = p.width;
        height = p.height;
    };
    auto near = [](long long a, long long b) { return std::llabs(a - b) <= 39; };
    for (const ResolutionPreset& p : presets)
        if (p.width == w && p.height == h)
            return take(p);
    // The tolerance is the outer loop, so a closer shape beats a closer side length. For 1280x718
    // on device 9 the aspect is 178 against 177 for 1280x720: nothing fits at 0, and at 1 the
    // same-width pass takes that preset.
    for (long long t = 0; t <= 9; ++t) {
        auto within = [&](const ResolutionPreset& p) {
            return std::llabs(aspect(p.width, p.height) - own) <= t;
        };
        for (const ResolutionPreset& p : presets)
            if (within(p) && p.width == w && near(p.height, h))
                return take(p);
        for (const ResolutionPreset& p : presets)
            if (within(p) && p.height == h && near(p.width, w))
                return take(p);
        for (const ResolutionPreset& p : presets)
            if (within(p) && near(p.width, w) && near(p.height, h))
                return take(p);
    }
    // Reached only when no preset has sides close enough at any tolerance. On device 11, 1161x1786
    // has aspect 65 against 56 for 1080x1920, and its sides are 81 and 134 off, but the areas
    // differ by only 54, so tolerance 9 accepts it.
    for (long long t = 0; t <= 9; ++t)
        for (const ResolutionPreset& p : presets)
            if (std::llabs(aspect(p.width, p.height) - own) <= t &&
                std::llabs(1LL * p.width * p.height - w * h) < 801)
                return take(p);
    // Shape no longer counts, and the first row in table order wins, not the largest: 1920x1088 on
    // device 8 becomes 1024x576.
    for (const ResolutionPreset& p : presets)
        if (1LL * p.width * p.height <= w * h)
            return take(p);
    // Every preset is larger than the frame, as with 100x100 on device 11, which becomes
    // 1080x1920.
    take(presets.front());
}

} // namespace qc::project
