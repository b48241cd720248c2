#include "base/objectkinds/ObjectKinds.h"

#include <cstdlib>
#include <unordered_map>

#include "base/langstrings/LanguageManager.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"

namespace qc::base {
namespace {

struct Table {
    std::unordered_map<std::int32_t, ObjectKindInfo> byId;
    std::vector<std::int32_t> order;
};

Table& Kinds() {
    static Table table = [] {
        Table t;
        const auto& rows = ObjectKindRows();
        t.byId.reserve(rows.size());
        for (const auto& r : rows) {
            t.byId.emplace(r.classId, ObjectKindInfo{r.classId, r.flags, r.commandId,
                                                     r.nameStringId, r.name, r.icon, r.twoColors,
                                                     r.color1, r.color2, r.color1, r.color2, -1});
            t.order.push_back(r.classId);
        }
        return t;
    }();
    return table;
}

int g_language = 0;

} // namespace

const std::vector<ObjectKindRow>& ObjectKindRows() {
    static const std::vector<ObjectKindRow> rows = {
        // Objects
        {0, 0x80000001, 0, 26199, "Base", -1, false, 0xFFFFFF, 0xFFFFFF},
        {100, 0x80000001, 0, 28769, "Layer", -1, false, 0xFFFFFF, 0xFFFFFF},
        {1, 0x1, 0, 26269, "Sprite", 12, false, 0xB4BF9A, 0xB4BF9A},
        {2, 0x1, 0, 26209, "Duplicate", 13, false, 0xFFDABC, 0xFFDABC},
        {10, 0x1, 0, 26239, "Line", 14, false, 0xA88080, 0xA88080},
        {11, 0x1, 0, 26249, "Rectangle", 15, false, 0x8080A8, 0x8080A8},
        {12, 0x1, 0, 26219, "Ellipse", 16, false, 0xA880A8, 0xA880A8},
        {13, 0x1, 0, 28489, "FreeShape", 29, false, 0x8080A8, 0x8080A8},
        {41, 0x1, 0, -1, "CurveLine", 38, false, 0x8080A8, 0x8080A8},
        {101, 0x1, 0, 28499, "ShapePoint", 30, true, 0x5F5F9F, 0x0FC8FF},
        {20, 0x80000001, 0, 26309, "Text", 17, false, 0x9FCDBD, 0x9FCDBD},
        {36, 0x1, 0, 26309, "Text", 17, false, 0x9FCDBD, 0x9FCDBD},
        {37, 0x1, 0, 28009, "Subtitles", 18, false, 0x9FCDBD, 0x9FCDBD},
        {21, 0x1, 0, 26319, "Tooltip", 19, false, 0xC2E1E1, 0xC2E1E1},
        {38, 0x1, 0, 28319, "Counter", 27, false, 0x9FCDBD, 0x9FCDBD},
        {30, 0x80000001, 0, 0, "", -1, false, 0xFFFFFF, 0xFFFFFF},
        {31, 0x1, 0, 26229, "Image", 23, false, 0xE1A6BA, 0xE1A6BA},
        {32, 0x1, 0, 26259, "Audio", 24, true, 0xC0ABD8, 0xC0ABD8},
        {33, 0x1, 0, 26329, "Video", 25, false, 0xE4A88A, 0xE4A88A},
        {34, 0x1, 0, 27269, "Animation", 22, false, 0xE2A7A2, 0xE2A7A2},
        {35, 0x1, 0, 27649, "Chart", 21, false, 0x00BEFF, 0x00BEFF},
        {39, 0x1, 0, 28619, "AudioSpectrum", 31, false, 0xE4A88A, 0xE4A88A},
        {40, 0x1, 0, 28629, "AudioAbstraction", 32, false, 0xE4A88A, 0xE4A88A},
        {102, 0x1, 0, -1, "TrackingPoint", 30, false, 0x5F5F9F, 0x5F5F9F},
        {42, 0x1, 0, -1, "GPSPath", 35, false, 0x5F5F9F, 0x5F5F9F},
        {43, 0x1, 0, -1, "TelemetryWidget", 36, false, 0x5F5F9F, 0x5F5F9F},
        {44, 0x1, 0, -1, "TelemetryText", 37, false, 0x5F5F9F, 0x5F5F9F},
        // Chart parts
        {3000, 0x41, 35300, 27709, "Diagram", 8, false, 0x00BEFF, 0x00BEFF},
        {3001, 0x41, 35301, 27869, "Series", 9, false, 0x00BEFF, 0x00BEFF},
        // Effect base
        {1000, 0x80000002, 0, 26339, "Effect", -1, false, 0xFFFFFF, 0xFFFFFF},
        // Movement
        {1001, 0x80000006, 0, 26929, "Movement", 26, false, 0x5F5F9F, 0x5F5F9F},
        {1002, 0x6, 0, 26929, "Movement", 26, false, 0xDCDCDC, 0xDCDCDC},
        {1003, 0x6, 0, 27259, "PointPosition", 33, true, 0x5F5F9F, 0x0FC8FF},
        {1004, 0x6, 0, -1, "TrackingMap", 34, false, 0x5F5F9F, 0x5F5F9F},
        // Video adjustments
        {1100, 0x10A, 35046, 26939, "AutoLevels", 2, false, 0x75DBFF, 0x75DBFF},
        {1101, 0x10A, 35045, 26949, "AutoContrast", 2, false, 0x75DBFF, 0x75DBFF},
        {1114, 0x10A, 35054, 26930, "AutoGamma", 2, false, 0x75DBFF, 0x75DBFF},
        {1115, 0x10A, 35055, 26931, "AutoGammaInv", 2, false, 0x75DBFF, 0x75DBFF},
        {1102, 0x10A, 35040, 26349, "BCG", 2, false, 0x75DBFF, 0x75DBFF},
        {1103, 0x10A, 35041, 26359, "RGB", 2, false, 0x75DBFF, 0x75DBFF},
        {1104, 0x10A, 35048, 26399, "HSV", 2, false, 0x75DBFF, 0x75DBFF},
        {1105, 0x10A, 35047, 26389, "HSL", 2, false, 0x75DBFF, 0x75DBFF},
        {1106, 0x10A, 35049, 26439, "YUV", 2, false, 0x75DBFF, 0x75DBFF},
        {1107, 0x10A, 35043, 26379, "Grayscale", 2, false, 0x75DBFF, 0x75DBFF},
        {1108, 0x10A, 35042, 26959, "Equalize", 2, false, 0x75DBFF, 0x75DBFF},
        {1109, 0x10A, 35052, 26369, "Colorize", 2, false, 0x75DBFF, 0x75DBFF},
        {1110, 0x10A, 35050, 26409, "Posterize", 2, false, 0x75DBFF, 0x75DBFF},
        {1116, 0x10A, 35056, 27319, "ReducingBit", 3, false, 0x83B6F7, 0x83B6F7},
        {1117, 0x10A, 35057, 27329, "ColorQuantization", 3, false, 0x83B6F7, 0x83B6F7},
        {1111, 0x10A, 35351, 28369, "BlackAndWhite", 2, false, 0x75DBFF, 0x75DBFF},
        {1118, 0x10A, 35053, 26429, "Threshold", 2, false, 0x75DBFF, 0x75DBFF},
        {1112, 0x10A, 35051, 26419, "Temperature", 2, false, 0x75DBFF, 0x75DBFF},
        {1127, 0x10A, 35356, 26418, "Tint", 2, false, 0x75DBFF, 0x75DBFF},
        {1113, 0x10A, 35044, 26969, "Negative", 2, false, 0x75DBFF, 0x75DBFF},
        {1119, 0x10A, 35058, 28339, "Sepia", 2, false, 0x75DBFF, 0x75DBFF},
        {1120, 0x10A, 35059, 28349, "Solarize", 2, false, 0x75DBFF, 0x75DBFF},
        {1121, 0x10A, 35350, 28359, "EqualizeHistogram", 2, false, 0x75DBFF, 0x75DBFF},
        {1122, 0x10A, 35352, 26968, "Inverse", 2, false, 0x75DBFF, 0x75DBFF},
        {1123, 0x10A, 35353, 28379, "Parabolize", 2, false, 0x75DBFF, 0x75DBFF},
        {1124, 0x10A, 35354, 28419, "ColorTwist", 2, false, 0x75DBFF, 0x75DBFF},
        {1126, 0x10A, 35355, 28739, "LUT", 2, false, 0x75DBFF, 0x75DBFF},
        {1128, 0x10A, 35357, -1, "ColorGrading", 2, false, 0x75DBFF, 0x75DBFF},
        {1129, 0x10A, 35358, -1, "Duotone", 2, false, 0x75DBFF, 0x75DBFF},
        // Video filters
        {1212, 0x20A, 35082, 26458, "BoxBlur", 3, false, 0x83B6F7, 0x83B6F7},
        {1200, 0x20A, 35070, 26459, "StackBlur", 3, false, 0x83B6F7, 0x83B6F7},
        {1201, 0x20A, 35073, 26489, "GaussianBlur", 3, false, 0x83B6F7, 0x83B6F7},
        {1202, 0x20A, 35076, 26519, "MotionBlur", 3, false, 0x83B6F7, 0x83B6F7},
        {1203, 0x20A, 35071, 26549, "Sharpen", 3, false, 0x83B6F7, 0x83B6F7},
        {1204, 0x20A, 35072, 26539, "Pixelize", 3, false, 0x83B6F7, 0x83B6F7},
        {1205, 0x20A, 35074, 26529, "Noise", 3, false, 0x83B6F7, 0x83B6F7},
        {1206, 0x20A, 35075, 26469, "Diffuse", 3, false, 0x83B6F7, 0x83B6F7},
        {1207, 0x20A, 35077, 26479, "Emboss", 3, false, 0x83B6F7, 0x83B6F7},
        {1208, 0x20A, 35078, 26509, "Minimal", 3, false, 0x83B6F7, 0x83B6F7},
        {1209, 0x20A, 35079, 26499, "Maximal", 3, false, 0x83B6F7, 0x83B6F7},
        {1210, 0x20A, 35080, 27289, "Median", 3, false, 0x83B6F7, 0x83B6F7},
        {1211, 0x20A, 35081, 27299, "Wiener", 3, false, 0x83B6F7, 0x83B6F7},
        {1213, 0x20A, 35083, 28329, "OilPaint", 3, false, 0x83B6F7, 0x83B6F7},
        {1214, 0x20A, 35084, 28569, "DeLogo", 4, false, 0x8C9786, 0x8C9786},
        // Transforms
        {1300, 0x40A, 35060, 26579, "Flip", 50, false, 0x8C9786, 0x8C9786},
        {1301, 0x40A, 35061, 26599, "Perspective", 51, false, 0x8C9786, 0x8C9786},
        {1302, 0x40A, 35062, 26639, "Skew", 52, false, 0x8C9786, 0x8C9786},
        {1303, 0x40A, 35063, 26629, "Shift", 53, false, 0x8C9786, 0x8C9786},
        {1304, 0x40A, 35064, 26619, "Rotate", 54, false, 0x8C9786, 0x8C9786},
        {1305, 0x40A, 35065, 26609, "Resample", 55, false, 0x8C9786, 0x8C9786},
        {1306, 0x40A, 35066, 26649, "Zoom", 56, false, 0x8C9786, 0x8C9786},
        {1307, 0x40A, 35067, 26589, "Mirror", 57, false, 0x8C9786, 0x8C9786},
        {1310, 0x40A, 35250, 28789, "Crop", 61, false, 0x8C9786, 0x8C9786},
        {1311, 0x40A, 35251, -1, "Distort", 62, false, 0x8C9786, 0x8C9786},
        {1312, 0x40A, 35252, -1, "LensDistortion", 63, false, 0x8C9786, 0x8C9786},
        {1313, 0x40A, 35253, -1, "BlurBackground", 64, false, 0x8C9786, 0x8C9786},
        // 360-degree and 3-D
        {1308, 0x200A, 35068, 28719, "360To2D", 59, false, 0x8C9786, 0x8C9786},
        {1309, 0x200A, 35069, 28729, "3DTo2D", 60, false, 0x8C9786, 0x8C9786},
        // Transparency
        {1400, 0x80A, 35025, 26979, "FadeIn", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1401, 0x80A, 35026, 26989, "FadeOut", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1402, 0x80A, 35027, 26659, "Transparent", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1404, 0x80A, 35029, 26689, "Border", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1403, 0x8000080A, 0, 26719, "BackgroundRemover", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1405, 0x80A, 35028, 26719, "BackgroundRemover", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1406, 0x80A, 35036, 28109, "Opacity", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1407, 0x80A, 35037, 28108, "Transparency", 2, false, 0x9DE5FF, 0x9DE5FF},
        {1408, 0x80A, 35038, 28119, "Clipping", 2, false, 0x9DE5FF, 0x9DE5FF},
        // Special video effects
        {1603, 0x100A, 35203, 27369, "AgingTV", 7, false, 0xFAE682, 0xFAE682},
        {1604, 0x100A, 35204, 27379, "BrokenTV", 7, false, 0xFAE682, 0xFAE682},
        {1605, 0x100A, 35205, 27389, "RandomDotStereoTV", 7, false, 0xFAE682, 0xFAE682},
        {1606, 0x100A, 35206, 27399, "NoiseTV", 7, false, 0xFAE682, 0xFAE682},
        {1608, 0x100A, 35208, 28779, "VirtualDub", 7, false, 0xFAE682, 0xFAE682},
        {1609, 0x100A, 35209, 28791, "Glitch", 7, false, 0xFAE682, 0xFAE682},
        {1611, 0x100A, 35211, -1, "AIArtGenerator", 7, false, 0xFAE682, 0xFAE682},
        {1615, 0x100A, 35219, -1, "Segmentation", 7, false, 0xFAE682, 0xFAE682},
        {1612, 0x100A, 35212, -1, "FaceLandmarks", 7, false, 0xFAE682, 0xFAE682},
        {1614, 0x100A, 35217, -1, "Matrix", 5, false, 0x9F9EF0, 0x9F9EF0},
        // Nature and light effects
        {1700, 0x400A, 35400, -1, "LensFlare", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1701, 0x400A, 35401, -1, "BokehGlare", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1702, 0x400A, 35402, -1, "Raindrops", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1703, 0x400A, 35403, -1, "Godrays", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1601, 0x400A, 35200, 26559, "Fire", 7, false, 0xFAE682, 0xFAE682},
        {1600, 0x400A, 35201, 26569, "Water", 7, false, 0xFAE682, 0xFAE682},
        {1607, 0x400A, 35207, 28429, "Smoke", 7, false, 0xFAE682, 0xFAE682},
        {1602, 0x400A, 35202, 26999, "Plasma", 7, false, 0xFAE682, 0xFAE682},
        {1613, 0x400A, 35213, -1, "Particles", 2, false, 0x75DBFF, 0x75DBFF},
        {1610, 0x400A, 35210, -1, "ShadowFX", 7, false, 0xFAE682, 0xFAE682},
        // Transitions
        {1508, 0x800A, 35099, -1, "PaperBurn", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1509, 0x800A, 35100, -1, "FlowTransformation", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1510, 0x800A, 35101, -1, "ShatteredGlass", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1511, 0x800A, 35102, -1, "PaintBrush", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1500, 0x800A, 35091, 26729, "Chess", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1501, 0x800A, 35092, 26919, "Wipe", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1502, 0x800A, 35093, 26819, "Push", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1503, 0x800A, 35094, 26789, "Mosaic", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1504, 0x8000800A, 35095, 26859, "Swing", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1505, 0x800A, 35096, 26799, "PageTurn", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1506, 0x800A, 35097, 26739, "DiffuseFX", 5, false, 0x9F9EF0, 0x9F9EF0},
        {1507, 0x800A, 35098, 26759, "FadeFX", 5, false, 0x9F9EF0, 0x9F9EF0},
        // Audio effects
        {2000, 0x80000012, 0, 27009, "AudioEffect", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2001, 0x10012, 35501, 27019, "FadeInWave", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2002, 0x10012, 35502, 27029, "FadeOutWave", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2003, 0x10012, 35500, 26449, "Amplify", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2018, 0x10012, 35485, 27189, "Silence", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2005, 0x10012, 35498, 27049, "InvertWave", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2016, 0x20012, 35487, 27169, "Flanger", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2017, 0x20012, 35486, 27179, "Chorus", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2019, 0x20012, 35484, 27199, "Delay", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2020, 0x20012, 35483, 27209, "Phaser", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2021, 0x20012, 35482, 27219, "Vibrato", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2022, 0x20012, 35481, 27229, "Reverb", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2008, 0x40012, 35495, 27089, "LowPass", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2009, 0x40012, 35494, 27099, "HiPass", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2007, 0x40012, 35496, 27079, "Notch", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2010, 0x40012, 35493, 27109, "BandPass", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2011, 0x40012, 35492, 27119, "LowShelf", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2012, 0x40012, 35491, 27129, "HiShelf", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2013, 0x40012, 35490, 27139, "PeakingEQ", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2006, 0x40012, 35497, 27069, "EqualizeWave", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2004, 0x40012, 35499, 27039, "Echo", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2026, 0x40012, 35477, 28539, "AudioMedian", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2027, 0x40012, 35476, 28559, "AudioGate", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2014, 0x40012, 35489, 27149, "WahWah", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2023, 0x80012, 35480, 27409, "TempoChange", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2024, 0x80012, 35479, 27419, "RateChange", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2025, 0x80012, 35478, 27429, "PitchShift", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2015, 0x100012, 35488, 27159, "Reverse", 6, false, 0xDEC9F6, 0xDEC9F6},
        {2028, 0x100012, 35505, -1, "RemapChannels", 6, false, 0xDEC9F6, 0xDEC9F6},
        // Text effects
        {4000, 0x22, 35214, -1, "TextRecoloring", 5, false, 0x9F9EF0, 0x9F9EF0},
        {4001, 0x22, 35215, -1, "TextShiftPosition", 5, false, 0x9F9EF0, 0x9F9EF0},
        {4002, 0x22, 35216, -1, "TextGlyphFX", 5, false, 0x9F9EF0, 0x9F9EF0},
        {4003, 0x22, 35218, -1, "TextScroll", 5, false, 0x9F9EF0, 0x9F9EF0},
    };
    return rows;
}

ObjectKindInfo* FindObjectKind(std::int32_t classId) {
    auto& t = Kinds();
    auto it = t.byId.find(classId);
    return it == t.byId.end() ? nullptr : &it->second;
}

ObjectKindInfo* FindObjectKindByCommand(std::int32_t commandId) {
    if (commandId == 0)
        return nullptr;
    auto& t = Kinds();
    for (std::int32_t id : t.order) {
        ObjectKindInfo& k = t.byId.at(id);
        if (k.CommandID == commandId)
            return &k;
    }
    return nullptr;
}

std::vector<ObjectKindInfo*> GetObjectKinds() {
    auto& t = Kinds();
    std::vector<ObjectKindInfo*> all;
    all.reserve(t.order.size());
    for (std::int32_t id : t.order)
        all.push_back(&t.byId.at(id));
    return all;
}

int GetObjectKindCount() {
    return static_cast<int>(Kinds().order.size());
}

void SetObjectKindLanguage(int language) {
    g_language = language;
}

std::string GetClassDisplayName(std::int32_t classId, bool localized) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    if (!k)
        return {};
    if (!localized || g_language == 0)
        return k->Name;
    auto& lm = CLanguageManager::Instance();
    if (k->NameStringID >= 0)
        return lm.GetStringById(std::uint32_t(k->NameStringID));
    return lm.GetStringByKey(std::string("Objects.") + k->Name, k->Name);
}

std::int32_t GetObjectKindIcon(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    return k ? k->IconIndex : -1;
}

std::int32_t GetObjectKindGroupById(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    return k ? static_cast<std::int32_t>(k->CategoryFlags) : -1;
}

std::int32_t GetObjectKindTimelineImage(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    return k ? k->TimelineImage : -1;
}

KindColors FindObjectKindColors(std::int32_t classId) {
    const ObjectKindInfo* k = FindObjectKind(classId);
    if (!k)
        return {};
    return {true, k->Color1, k->Color2};
}

std::pair<COLORREF_T, COLORREF_T> GetObjectTimelineColors(std::int32_t classId) {
    if (const ObjectKindInfo* k = FindObjectKind(classId))
        return {k->Color1, k->Color2};
    static constexpr COLORREF_T kFallback[5] = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA};
    const COLORREF_T c = kFallback[std::rand() % 5];
    return {c, c};
}

void ResetObjectKindColors() {
    for (auto& [id, k] : Kinds().byId) {
        k.Color1 = k.DefaultColor1;
        k.Color2 = k.DefaultColor2;
    }
}

bool IsInColorGroup(const ObjectKindInfo& kind, std::uint32_t groupBit) {
    return (kind.CategoryFlags & groupBit) != 0 && !(kind.CategoryFlags & kKindNoColorGroup);
}

void SetObjectKindTimelineImages(const std::function<std::int32_t(std::int32_t)>& imageOf) {
    for (auto& [id, k] : Kinds().byId)
        if (k.IconIndex >= 0)
            k.TimelineImage = imageOf(k.IconIndex);
}

void SaveColorsToStorage(media::IPropertyBag& node) {
    for (const ObjectKindInfo* k : GetObjectKinds()) {
        media::Ref<media::IPropertyBag> child;
        if (node.AddChild("Color", -1, media::kChildElementList, child) < 0 || !child)
            continue;
        child->PutInt("ClassID", 0, k->ClassID);
        child->PutUInt("Color1", 0, k->Color1);
        child->PutUInt("Color2", 0, k->Color2);
    }
}

void LoadColorsFromStorage(media::IPropertyBag& node, bool intoDefaults) {
    const int count = node.GetCount("Color");
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> child;
        if (node.GetChild("Color", i, media::kChildElementList, child) < 0 || !child)
            continue;
        std::int32_t id = 0;
        if (child->ReadInt("ClassID", 0, id) < 0)
            continue;
        ObjectKindInfo* k = FindObjectKind(id);
        if (!k)
            continue;
        COLORREF_T& c1 = intoDefaults ? k->DefaultColor1 : k->Color1;
        COLORREF_T& c2 = intoDefaults ? k->DefaultColor2 : k->Color2;
        child->ReadUInt("Color1", 0, c1);
        child->ReadUInt("Color2", 0, c2);
    }
}

bool SaveColorsToXML(const std::string& path) {
    media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
    if (!doc) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", 0x80004005u);
        return false;
    }
    doc->SetRootName("Colors");
    SaveColorsToStorage(*doc);
    return doc->SaveToFile(path) >= 0;
}

bool LoadColorsFromXML(const std::string& path, bool intoDefaults) {
    media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
    if (!doc) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", 0x80004005u);
        return false;
    }
    doc->SetRootName("Colors");
    if (doc->LoadFromFile(path) < 0)
        return false;
    LoadColorsFromStorage(*doc, intoDefaults);
    return true;
}

const std::vector<std::int32_t>& PathObjectKindIds() {
    static const std::vector<std::int32_t> ids = {13, 41};
    return ids;
}

const std::vector<std::int32_t>& TextObjectKindIds() {
    static const std::vector<std::int32_t> ids = {36, 38, 44};
    return ids;
}

} // namespace qc::base
