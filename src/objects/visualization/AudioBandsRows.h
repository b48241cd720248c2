/*
 * Builds a constant table of parameter rows in three steps, each resting on the one before. First
 * come the choice lists, which pair a shown text with the number stored for it. Small helpers then
 * give colour, opacity and constant rows a common shape, and kRows puts the lists and helpers
 * together, with the Under names forming a tree of rows. Last, each row except the heading gets a
 * named reference, found by its key. Numbers are held as integers in stored units, so a row with a
 * Divider must be divided by it to get the real value. Everything is constexpr, so there is no
 * changing state and no set-up call to make.
 */
#pragma once
// The audio spectrum object's parameters, declared once: the channel mix and render type with
// their colours and sizes, the peak caps, the scale, the bands, the analysis block and the
// acceleration. The object builds them from this table and finds each row by its constant.

#include "model/params/ParamDeclaration.h"

namespace qc::visualization::rows {

using namespace qc::params;

// The value 256 for all channels mixed lies well outside the single-channel values 0 to 7, so it
// cannot be taken for a channel. This is the full list; the object narrows it to the channels of
// the selected track.
inline constexpr ParamChoice kMixings[] = {
    ChoiceId(28601, 256), ChoiceId(28602, 0), ChoiceId(28603, 1),
    ChoiceId(28604, 2),   ChoiceId(28605, 3), ChoiceId(28606, 4),
    ChoiceId(28607, 5),   ChoiceId(28608, 6), ChoiceId(28609, 7)};
// The stored number is independent of the position in the list: 6 stands between 1 and 3. Entries
// can be moved, but a changed number would give existing values another meaning. The waveform type
// 10 is not offered here.
inline constexpr ParamChoice kRenderTypes[] = {ChoiceId(28572, 0), ChoiceId(28573, 1),
                                               ChoiceId(28578, 6), ChoiceId(28575, 3),
                                               ChoiceId(28576, 4)};
inline constexpr ParamChoice kPeakCaps[] = {ChoiceText("Don't show", 0),
                                            ChoiceText("Simple line", 1), ChoiceText("Dots", 2)};
inline constexpr ParamChoice kPeakColours[] = {ChoiceKey("Spectrum.Color1", 0),
                                               ChoiceKey("Spectrum.Color2", 1)};
inline constexpr ParamChoice kScaleTypes[] = {ChoiceText("Log of power", 0),
                                              ChoiceText("Log of magnitude", 1),
                                              ChoiceText("Power", 2), ChoiceText("Magnitude", 3)};
// Apart from 0, the stored value is the frequency in hertz itself, so the number and its text must
// be changed together.
inline constexpr ParamChoice kMaxFrequencies[] = {ChoiceId(28656, 0),
                                                  ChoiceText("96000 Hz", 96000),
                                                  ChoiceText("88200 Hz", 88200),
                                                  ChoiceText("64000 Hz", 64000),
                                                  ChoiceText("48000 Hz", 48000),
                                                  ChoiceText("44100 Hz", 44100),
                                                  ChoiceText("32000 Hz", 32000),
                                                  ChoiceText("24000 Hz", 24000),
                                                  ChoiceText("22050 Hz", 22050),
                                                  ChoiceText("16000 Hz", 16000),
                                                  ChoiceText("12000 Hz", 12000),
                                                  ChoiceText("11025 Hz", 11025),
                                                  ChoiceText("8000 Hz", 8000)};
inline constexpr ParamChoice kHumanDistributions[] = {ChoiceText("Don't use", 0),
                                                      ChoiceText("Linear distribution", 1)};
inline constexpr ParamChoice kPeakMethods[] = {ChoiceText("Maximum", 0), ChoiceText("Average", 1)};
// Values 0 to 2 carry the same texts as in kBinScalings, but 3 exists only here, so the two lists
// are not interchangeable.
inline constexpr ParamChoice kPeakScalings[] = {ChoiceText("Normal", 0), ChoiceText("Linear", 1),
                                                ChoiceText("Logarithmic", 2),
                                                ChoiceText("Adaptive logarithmic", 3)};
// The entry 0 leaves the size to ChooseFftSize, which takes the smallest power of two above the
// band count: 32 bands give 64, not 32. The other entries are the powers of two from 16 to 131072,
// stored as they are.
inline constexpr ParamChoice kBlockSizes[] = {
    ChoiceId(20322, 0),         ChoiceText("16", 16),       ChoiceText("32", 32),
    ChoiceText("64", 64),       ChoiceText("128", 128),     ChoiceText("256", 256),
    ChoiceText("512", 512),     ChoiceText("1024", 1024),   ChoiceText("2048", 2048),
    ChoiceText("4096", 4096),   ChoiceText("8192", 8192),   ChoiceText("16384", 16384),
    ChoiceText("32768", 32768), ChoiceText("65536", 65536), ChoiceText("131072", 131072)};
inline constexpr ParamChoice kWindows[] = {ChoiceText("Rectangular", 0), ChoiceText("Blackman", 1),
                                           ChoiceText("Bartlett", 2),    ChoiceText("Hamming", 3),
                                           ChoiceText("Hanning", 4),     ChoiceText("Kaiser", 5)};
inline constexpr ParamChoice kBinScalings[] = {ChoiceText("Normal", 0), ChoiceText("Linear", 1),
                                               ChoiceText("Logarithmic", 2)};
inline constexpr ParamChoice kAccelerations[] = {
    ChoiceText("None", 0), ChoiceText("Max threshold", 1), ChoiceText("Stored energy", 2)};

// The parent is the key of another row in kRows, spelled exactly the same. The colour carries no
// opacity of its own; that is a separate row made by BandOpacity.
constexpr ParamDeclaration BandColour(const char* key, std::uint32_t value, const char* caption,
                                      int textId, const char* parent) {
    return KeyedColour(key, value).Texts(textId, caption).Under(parent);
}
// Hangs the opacity under its colour, which gives a second level such as RenderType, StartColor,
// StartColorOpacity. All opacity rows share one caption, so only the key tells them apart.
constexpr ParamDeclaration BandOpacity(const char* key, const char* colour) {
    return Keyed(key, 255).Range(0, 255).Texts(26084, "Opacity").Edit(5).Under(colour);
}
// A number set only as a constant.
constexpr ParamDeclaration Constant(const char* key, std::int32_t value, std::int32_t lo,
                                    std::int32_t hi, const char* caption, int textId) {
    // The default and both limits are in stored units, before any Divider the caller chains on.
    // BarWidth with 700, 1 and 1000 and a divider of 10 therefore means 70 %, from 0.1 % to 100 %.
    return Keyed(key, value).Range(lo, hi).Flags(4).Texts(textId, caption);
}

// Each parent stands before the rows under it; keep that order when adding rows. Dividers differ
// between neighbours, so check them before changing a number: 10000 is 1000 % for DashMargin but
// 100 % for ContourWidth. These defaults are also not those of ExternalSpectrumSettings, which has
// 64 bands and a bar width of 90 where this table has 32 and 70.
inline constexpr ParamDeclaration kRows[] = {
    Category("AudioVisualizationSettings").Texts(28570, "Audio spectrum object settings"),
    Choice("MixingMode", 256).Texts(28600, "Mixing mode").Choices(kMixings),
    Choice("RenderType", 1).Texts(28571, "Type").Choices(kRenderTypes),
    BandColour("StartColor", 0x00FF00, "Start color", 28591, "RenderType"),
    BandOpacity("StartColorOpacity", "StartColor"),
    BandColour("MiddleColor", 0x00FFFF, "Middle color", 28592, "RenderType"),
    BandOpacity("MiddleColorOpacity", "MiddleColor"),
    BandColour("EndColor", 0x0000FF, "End color", 28593, "RenderType"),
    BandOpacity("EndColorOpacity", "EndColor"),
    Button("AdvancedSettings", 1).Texts(28193, "Gradient settings...").Under("RenderType"),
    Constant("BarWidth", 700, 1, 1000, "Bar width", 28657)
        .Divider(10)
        .Unit("%")
        .Edit(1)
        .Under("RenderType"),
    Constant("DashSizeY", 1000, 1, 10000, "Dash height", 28658)
        .Divider(10)
        .Unit("%")
        .Under("RenderType"),
    Constant("DashMargin", 300, 0, 10000, "Size between dashes", 28659)
        .Divider(10)
        .Unit("%")
        .Under("RenderType"),
    Constant("ContourWidth", 0, 0, 10000, "Contour width", 28660)
        .Divider(100)
        .Unit("%")
        .Edit(5)
        .Under("RenderType"),
    BandColour("ContourColor", 0xFFFFFF, "Contour color", 28661, "RenderType"),
    BandOpacity("ContourColorOpacity", "ContourColor"),
    Constant("LineWidth", 40, 0, 5000, "Line thickness", 28595).Divider(10).Under("RenderType"),
    Constant("MaskSize", 2, 1, 20, "Mask size", 28596).Under("RenderType"),
    Keyed("BlurFade", 50)
        .Range(0, 100)
        .Unit("%")
        .Edit(5)
        .TextKey("Sprite.EchoStrength", "Echo strength")
        .Under("RenderType"),
    BandColour("BorderLineColor", 5767104, "Border line color", 28597, "RenderType"),
    BandOpacity("BorderLineColorOpacity", "BorderLineColor"),
    Choice("PeakCap", 0).Texts(28640, "Peak caps").Choices(kPeakCaps),
    Choice("PeakUseColor", 0)
        .TextKey("Spectrum.ColorMode", "Color")
        .Choices(kPeakColours)
        .Under("PeakCap"),
    BandColour("PeakCapColor", 0xFFFFFF, "Peak cap color", 28645, "PeakCap"),
    BandOpacity("PeakCapColorOpacity", "PeakCapColor"),
    Constant("PeakCapHeight", 250, 1, 10000, "Peak cap height", 28599)
        .Divider(10)
        .Unit("%")
        .Under("PeakCap"),
    Constant("PeakCapStartAcceleration", 1000, -2000, 2000, "Start acceleration", 28646)
        .Divider(1000)
        .Under("PeakCap"),
    Constant("PeakCapAcceleration", -125, -1000, 1000, "Acceleration", 28647)
        .Divider(1000)
        .Under("PeakCap"),
    Constant("PeakCapTTL", 10000, 0, 100000, "Time to live", 28648)
        .Divider(10)
        .Unit("ms")
        .Under("PeakCap"),
    Choice("ScaleType", 0).Texts(28581, "Scale type").Choices(kScaleTypes),
    Constant("Scale", 1000, 1, 1000000, "Scale", 28623).Divider(1000).Under("ScaleType"),
    Constant("BandNumber", 32, 1, 4096, "Number of bands", 28580).Edit(1),
    Choice("MaxVizualizationFrequency", 0)
        .Texts(28655, "Max visualization frequency")
        .Choices(kMaxFrequencies)
        .Under("BandNumber"),
    Choice("HumanFrequencyDistribution", 0)
        .Texts(28650, "Human frequency distribution")
        .Choices(kHumanDistributions)
        .Under("BandNumber"),
    Choice("PeakCalculatingMethod", 1)
        .Texts(28616, "Peak calculating method")
        .Choices(kPeakMethods)
        .Under("BandNumber"),
    Choice("PeakFrequencyScaling", 2)
        .Texts(28630, "Peak scaling by frequency")
        .Choices(kPeakScalings)
        .Under("BandNumber"),
    Choice("FFTBlockSize", 0).Texts(28530, "FFT block size").Choices(kBlockSizes),
    Choice("WindowType", 4).Texts(28502, "Window type").Choices(kWindows).Under("FFTBlockSize"),
    Choice("BinFrequencyScaling", 0)
        .Texts(28631, "Bin scaling by frequency")
        .Choices(kBinScalings)
        .Under("FFTBlockSize"),
    Choice("AccelMode", 1).Texts(28610, "Acceleration mode").Choices(kAccelerations),
    Constant("AccelThreshold", 10, 1, 100, "Acceleration threshold", 28615)
        .Edit(1)
        .Under("AccelMode"),
};

// The references are looked up by key, not by index, so rows can be inserted or moved in kRows
// without touching this list. Renaming a key means changing it in the row, in the lookup here and
// in any Under that names it.
inline constexpr const ParamDeclaration& kMixingMode = RowOf(kRows, "MixingMode");
inline constexpr const ParamDeclaration& kRenderType = RowOf(kRows, "RenderType");
inline constexpr const ParamDeclaration& kStartColor = RowOf(kRows, "StartColor");
inline constexpr const ParamDeclaration& kStartColorOpacity = RowOf(kRows, "StartColorOpacity");
inline constexpr const ParamDeclaration& kMiddleColor = RowOf(kRows, "MiddleColor");
inline constexpr const ParamDeclaration& kMiddleColorOpacity = RowOf(kRows, "MiddleColorOpacity");
inline constexpr const ParamDeclaration& kEndColor = RowOf(kRows, "EndColor");
inline constexpr const ParamDeclaration& kEndColorOpacity = RowOf(kRows, "EndColorOpacity");
// This row is a button rather than a setting; the reference serves to identify it, not to read a
// number for drawing.
inline constexpr const ParamDeclaration& kAdvancedSettings = RowOf(kRows, "AdvancedSettings");
inline constexpr const ParamDeclaration& kBarWidth = RowOf(kRows, "BarWidth");
inline constexpr const ParamDeclaration& kDashSizeY = RowOf(kRows, "DashSizeY");
inline constexpr const ParamDeclaration& kDashMargin = RowOf(kRows, "DashMargin");
// Stored in hundredths of a percent, unlike the bar and dash sizes, which are in tenths.
inline constexpr const ParamDeclaration& kContourWidth = RowOf(kRows, "ContourWidth");
inline constexpr const ParamDeclaration& kContourColor = RowOf(kRows, "ContourColor");
inline constexpr const ParamDeclaration& kContourColorOpacity = RowOf(kRows, "ContourColorOpacity");
// Stored in tenths: the default 40 is a thickness of 4.0, and 0 is allowed.
inline constexpr const ParamDeclaration& kLineWidth = RowOf(kRows, "LineWidth");
inline constexpr const ParamDeclaration& kMaskSize = RowOf(kRows, "MaskSize");
// A plain percentage without a divider, the scale EchoFade expects for its strength. At the
// default 50, o is 0.5 and the fade is 255 − (1 − 0.125) × 255, about 32; strength 0 gives 255 and
// strength 100 gives 0.
inline constexpr const ParamDeclaration& kBlurFade = RowOf(kRows, "BlurFade");
inline constexpr const ParamDeclaration& kBorderLineColor = RowOf(kRows, "BorderLineColor");
inline constexpr const ParamDeclaration& kBorderLineColorOpacity =
    RowOf(kRows, "BorderLineColorOpacity");
inline constexpr const ParamDeclaration& kPeakCap = RowOf(kRows, "PeakCap");
inline constexpr const ParamDeclaration& kPeakUseColor = RowOf(kRows, "PeakUseColor");
inline constexpr const ParamDeclaration& kPeakCapColor = RowOf(kRows, "PeakCapColor");
inline constexpr const ParamDeclaration& kPeakCapColorOpacity = RowOf(kRows, "PeakCapColorOpacity");
inline constexpr const ParamDeclaration& kPeakCapHeight = RowOf(kRows, "PeakCapHeight");
// Both acceleration rows are stored in thousandths and may be negative: the defaults 1000 and -125
// stand for 1.0 and -0.125. This one ranges from -2.0 to 2.0, the other only from -1.0 to 1.0.
inline constexpr const ParamDeclaration& kPeakCapStartAcceleration =
    RowOf(kRows, "PeakCapStartAcceleration");
inline constexpr const ParamDeclaration& kPeakCapAcceleration = RowOf(kRows, "PeakCapAcceleration");
// Stored in tenths of a millisecond, so the default 10000 is 1000 ms and the upper limit is 10
// seconds.
inline constexpr const ParamDeclaration& kPeakCapTTL = RowOf(kRows, "PeakCapTTL");
inline constexpr const ParamDeclaration& kScaleType = RowOf(kRows, "ScaleType");
inline constexpr const ParamDeclaration& kScale = RowOf(kRows, "Scale");
// With the block size left at 0, this count also decides the FFT size, so raising it from 32 to 64
// moves the size from 64 to 128.
inline constexpr const ParamDeclaration& kBandNumber = RowOf(kRows, "BandNumber");
inline constexpr const ParamDeclaration& kMaxVizualizationFrequency =
    RowOf(kRows, "MaxVizualizationFrequency");
inline constexpr const ParamDeclaration& kHumanFrequencyDistribution =
    RowOf(kRows, "HumanFrequencyDistribution");
inline constexpr const ParamDeclaration& kPeakCalculatingMethod =
    RowOf(kRows, "PeakCalculatingMethod");
// Scales the peaks of the bands and so sits under BandNumber; the similar kBinFrequencyScaling
// belongs to the FFT block. Their defaults differ too, 2 here and 0 there.
inline constexpr const ParamDeclaration& kPeakFrequencyScaling =
    RowOf(kRows, "PeakFrequencyScaling");
inline constexpr const ParamDeclaration& kFFTBlockSize = RowOf(kRows, "FFTBlockSize");
inline constexpr const ParamDeclaration& kWindowType = RowOf(kRows, "WindowType");
inline constexpr const ParamDeclaration& kBinFrequencyScaling = RowOf(kRows, "BinFrequencyScaling");
inline constexpr const ParamDeclaration& kAccelMode = RowOf(kRows, "AccelMode");
// Has no divider, unlike many of the other constants: the stored 10 is the threshold 10.
inline constexpr const ParamDeclaration& kAccelThreshold = RowOf(kRows, "AccelThreshold");

} // namespace qc::visualization::rows
