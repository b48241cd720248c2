/*
 * Declares plain value records with Init, Load and Save functions that work on them from outside.
 * Init and a successful Load replace the whole record, while a failed Load leaves it alone. The
 * member initializers serve both as the starting state and as the values of keys that a telemetry
 * or text-conversion section leaves out, so changing one also changes how existing sections load.
 */
#pragma once
// Settings records of the key-point templates (wave, fading sine, beats, telemetry) and the
// text-conversion records of text objects, with their defaults and stored forms. Levels are in
// shown units; the divider converts them to the older integer values stored beside them.

#include <cstdint>
#include <string>

#include "storage/keyed/Properties.h"

// Equality is memberwise and exact on doubles. Saved levels still compare equal after loading
// because the double is preferred to its rounded twin.
struct ParamTemplateSettings {
    std::int32_t Num = 0;
    double MinValue = 0;
    double MaxValue = 0;
    double Frequency = 2.5;
    double Phase = 0;
    double MinDuration = 0;
    double MaxDuration = 0;
    bool operator==(const ParamTemplateSettings&) const = default;
};

// The byte members act as flags and are saved as 0 or 1, so another nonzero value comes back as 1
// and no longer compares equal.
struct FadingSineSettings {
    // Not stored itself: 0 makes saving write MinValue as 0, and loading sets it to 1.
    std::int32_t HasValues = 0;
    double MinValue = 0;
    double MaxValue = 0;
    double Frequency = 4.0;
    double StartValue = 0;
    double EndValue = 0;
    double StartOffset = 0;
    double EndOffset = 0;
    double FadeCoefs = 15.0;
    double RngFrom = 50.0;
    double RngTo = 100.0;
    double LeftCPA = 0;
    double RightCPA = 0;
    std::int32_t Align = 2;
    std::uint8_t Linear = 1;
    std::uint8_t RgnAmpl = 0;
    std::uint8_t RgnFreq = 0;
    std::uint8_t LeftCPIncr = 1;
    std::uint8_t LeftCPDecr = 1;
    std::uint8_t RightCPIncr = 1;
    std::uint8_t RightCPDecr = 1;
    std::uint8_t RngCPLeft = 0;
    std::uint8_t RngCPRight = 0;
    std::uint32_t Seed = 1337;
    std::uint8_t FadeOut = 1;
    bool operator==(const FadingSineSettings&) const = default;
};

// The tests fill this aggregate by position, so keep the member order or change them too.
struct BeatsSettings {
    std::int32_t Distribution = 0;
    double MinimumValue = 0;
    double MaximumValue = 0;
    std::int32_t MinSoundValue = 100;
    std::int32_t Threshold = 0;
    std::int32_t InterpolationThreshold = 0;
    std::int32_t MinTimeBetweenPoints = 10;
    std::int32_t MaxTimeBetweenPoints = 10000;
    std::int32_t MinHz = 0;
    std::int32_t MaxHz = 22050;
    std::int32_t KeepPeaks = 1;
    std::int32_t Overlap = 1;
    std::int32_t SelectedOnly = 0;
    std::int32_t ScaleFactor = 10;
    bool operator==(const BeatsSettings&) const = default;
};

struct TelemetryTemplateSettings {
    // Written even at its default, which lets a record full of defaults be recognized as present.
    double TimeMs = 100;
    double ParamMin = 0;
    double ParamMax = 90;
    std::int32_t WindowSize = 10;
    std::int32_t Invert = 0;
    std::int32_t CoordType = 0;
    std::int32_t ValueType = 0;
    bool operator==(const TelemetryTemplateSettings&) const = default;
};

struct TextConvertSettings {
    std::int32_t LineType = 0;
    // Also selects the key suffix when saving, so a record must be loaded with the ShapeType it
    // was saved under.
    std::uint8_t ShapeType = 0;
    std::int32_t SplitMode = 0;
    std::int32_t FadeinType = 0;
    std::int32_t FadeoutType = 0;
    std::uint8_t HideText = 0;
    std::uint8_t Autopreview = 1;
    std::int32_t OverlapFadein = 0;
    std::int32_t OverlapFadeout = 0;
    std::int32_t FadeinSplit = 0;
    std::uint8_t FadeinSplitFw = 1;
    std::int32_t FadeoutSplit = 0;
    std::uint8_t FadeoutSplitFw = 1;
    std::int32_t FadeinEffectDur = 0;
    std::int32_t FadeoutEffectDur = 0;
    std::int32_t EffectID = -1;
    std::string FadeinUID;
    std::string FadeoutUID;
    bool operator==(const TextConvertSettings&) const = default;
};

// The Init functions write through the pointer without checking it, so it must not be null.
void InitParamTemplateSettings(ParamTemplateSettings* settings, int number, double min, double max);
void InitFadingSineSettings(FadingSineSettings* settings);
void InitBeatsSettings(BeatsSettings* settings);
void InitTextConvertSettings(TextConvertSettings* settings);

// Each loader returns whether the record is present and complete (the telemetry record needs only
// its first value and takes defaults for the rest).
[[nodiscard]] bool LoadParamTemplateSettings(ParamTemplateSettings* settings,
                                             CPropertiesReader& reader, int divider);
[[nodiscard]] bool LoadFadingSineSettings(FadingSineSettings* settings, CPropertiesReader& reader,
                                          int divider);
[[nodiscard]] bool LoadBeatsSettings(BeatsSettings* settings, CPropertiesReader& reader,
                                     int divider);
[[nodiscard]] bool LoadTelemetryTemplateSettings(TelemetryTemplateSettings* settings,
                                                 CPropertiesReader& reader, int divider);
// Needs only the line type for this suffix; other missing values take their defaults.
[[nodiscard]] bool LoadTextConvertSettings(TextConvertSettings* settings, CPropertiesReader& reader,
                                           int suffix);

// The savers return false if a write failed, but still attempt the remaining fields.
bool SaveParamTemplateSettings(const ParamTemplateSettings& settings, CPropertiesWriter& writer,
                               int divider);
bool SaveFadingSineSettings(const FadingSineSettings& settings, CPropertiesWriter& writer,
                            int divider);
bool SaveBeatsSettings(const BeatsSettings& settings, CPropertiesWriter& writer, int divider);
bool SaveTelemetryTemplateSettings(const TelemetryTemplateSettings& settings,
                                   CPropertiesWriter& writer, int divider);
// Takes no divider because the record holds no levels.
bool SaveTextConvertSettings(const TextConvertSettings& settings, CPropertiesWriter& writer);
