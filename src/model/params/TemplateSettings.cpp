/*
 * Stores and restores the settings of several key-point templates as named properties, through a
 * reader and a writer the caller supplies. Each loader first reads one key that marks the record
 * as present and returns false without it. The parameter, fading-sine and beats loaders then need
 * the rest of their keys too, while the telemetry and text-conversion loaders accept a record with
 * gaps. Levels pass through a shared pair of helpers that keep a double beside a divider-scaled
 * integer. A save and its load must agree on key names and divider, and for text conversion on the
 * suffix added to each key.
 */
#include "model/params/TemplateSettings.h"

#include <cmath>

namespace {

// A divider of zero or below counts as 1, so scaling never divides by zero or flips a sign.
int SafeDivider(int divider) {
    return divider > 0 ? divider : 1;
}

// Rounds to the nearest integer, halves away from zero: 0.125 with divider 100 gives 12.5 and is
// stored as 13. The product has to fit 32 bits, as the cast narrows it.
std::int32_t ScaledInt(double value, int divider) {
    return static_cast<std::int32_t>(std::llround(value * SafeDivider(divider)));
}

// A level stored as a double with an older integer twin (value × divider).
bool ReadLevel(CPropertiesReader& reader, const std::string& name, double* value, int divider) {
    // The double wins when both forms exist, because the integer has lost any digits beyond the
    // divider.
    if (reader.ReadDouble(name + "D", value))
        return true;
    // With only the integer present the level is divided back: 150 with divider 100 gives 1.5. The
    // divider must be the one used when saving, or the level comes back scaled.
    std::int32_t legacy = 0;
    if (!reader.ReadInt(name, &legacy))
        return false;
    *value = static_cast<double>(legacy) / SafeDivider(divider);
    return true;
}

// Writes both forms that ReadLevel understands: 1.234 with divider 100 becomes the integer 123
// under the plain name and 1.234 under the name with "D" added.
bool WriteLevel(CPropertiesWriter& writer, const std::string& name, double value, int divider) {
    bool ok = writer.WriteInt(name, ScaledInt(value, divider));
    // The write stands before "&& ok" so that it runs even after an earlier failure. The savers
    // below use the same order; swapping the operands would skip all keys after the first failed
    // one.
    ok = writer.WriteDouble(name + "D", value) && ok;
    return ok;
}

// Any non-zero integer becomes 1. When the read fails the flag is not assigned here, which lets a
// caller keep a default set beforehand.
bool ReadFlag(CPropertiesReader& reader, std::string_view name, std::uint8_t* value) {
    std::int32_t v = 0;
    if (!reader.ReadInt(name, &v))
        return false;
    *value = v != 0 ? 1 : 0;
    return true;
}

} // namespace

// Resets the whole structure, then fills in what depends on the template number. Numbers 2 and 3
// start with frequency 3.0, others with 2.5.
void InitParamTemplateSettings(ParamTemplateSettings* s, int number, double min, double max) {
    *s = ParamTemplateSettings{};
    s->Num = number;
    s->MinValue = min;
    s->MaxValue = max;
    s->Frequency = (number == 2 || number == 3) ? 3.0 : 2.5;
    s->Phase = 0;
    // Minimum and maximum duration start equal: 25 for number 4, 50 for number 5, otherwise 0.
    const double hold = number == 4 ? 25.0 : number == 5 ? 50.0 : 0.0;
    s->MinDuration = hold;
    s->MaxDuration = hold;
}

void InitFadingSineSettings(FadingSineSettings* s) {
    *s = FadingSineSettings{};
}

void InitBeatsSettings(BeatsSettings* s) {
    *s = BeatsSettings{};
}

void InitTextConvertSettings(TextConvertSettings* s) {
    *s = TextConvertSettings{};
}

// Reads into a local copy and assigns it only when every key was found, so a false result leaves
// the caller's settings as they were.
bool LoadParamTemplateSettings(ParamTemplateSettings* s, CPropertiesReader& reader, int divider) {
    ParamTemplateSettings r;
    if (!reader.ReadInt("TmpltNum", &r.Num))
        return false;
    // The remaining keys are all read even after one fails; ok only remembers that something was
    // missing.
    bool ok = ReadLevel(reader, "TmpltMinValue", &r.MinValue, divider);
    ok = ReadLevel(reader, "TmpltMaxValue", &r.MaxValue, divider) && ok;
    ok = reader.ReadDouble("TmpltFrequency", &r.Frequency) && ok;
    ok = reader.ReadDouble("TmpltPhase", &r.Phase) && ok;
    ok = reader.ReadDouble("TmpltMinDuration", &r.MinDuration) && ok;
    ok = reader.ReadDouble("TmpltMaxDuration", &r.MaxDuration) && ok;
    if (ok)
        *s = r;
    return ok;
}

bool SaveParamTemplateSettings(const ParamTemplateSettings& s, CPropertiesWriter& writer,
                               int divider) {
    bool ok = writer.WriteInt("TmpltNum", s.Num);
    ok = WriteLevel(writer, "TmpltMinValue", s.MinValue, divider) && ok;
    ok = WriteLevel(writer, "TmpltMaxValue", s.MaxValue, divider) && ok;
    ok = writer.WriteDouble("TmpltFrequency", s.Frequency) && ok;
    ok = writer.WriteDouble("TmpltPhase", s.Phase) && ok;
    ok = writer.WriteDouble("TmpltMinDuration", s.MinDuration) && ok;
    ok = writer.WriteDouble("TmpltMaxDuration", s.MaxDuration) && ok;
    return ok;
}

bool LoadFadingSineSettings(FadingSineSettings* s, CPropertiesReader& reader, int divider) {
    FadingSineSettings r;
    // The seed doubles as the presence marker. It is read through a signed pointer because ReadInt
    // takes one, while the saver writes it with WriteUInt.
    if (!reader.ReadInt("FadeSinRngSeed", reinterpret_cast<std::int32_t*>(&r.Seed)))
        return false;
    bool ok = ReadLevel(reader, "FadeSinMinV", &r.MinValue, divider);
    ok = ReadLevel(reader, "FadeSinMaxV", &r.MaxValue, divider) && ok;
    ok = reader.ReadDouble("FadeSinFreq", &r.Frequency) && ok;
    ok = ReadLevel(reader, "FadeSinStartV", &r.StartValue, divider) && ok;
    ok = ReadLevel(reader, "FadeSinEndV", &r.EndValue, divider) && ok;
    ok = reader.ReadDouble("FadeSinStartOffset", &r.StartOffset) && ok;
    ok = reader.ReadDouble("FadeSinEndOffset", &r.EndOffset) && ok;
    ok = reader.ReadDouble("FadeSinFadeCoefs", &r.FadeCoefs) && ok;
    ok = reader.ReadDouble("FadeSinRngFrom", &r.RngFrom) && ok;
    ok = reader.ReadDouble("FadeSinRngTo", &r.RngTo) && ok;
    ok = reader.ReadDouble("FadeSinLeftCPA", &r.LeftCPA) && ok;
    ok = reader.ReadDouble("FadeSinRightCPA", &r.RightCPA) && ok;
    ok = reader.ReadInt("FadeSinAlign", &r.Align) && ok;
    ok = ReadFlag(reader, "FadeSinLinear", &r.Linear) && ok;
    ok = ReadFlag(reader, "FadeSinRgnAmpl", &r.RgnAmpl) && ok;
    ok = ReadFlag(reader, "FadeSinRgnFreq", &r.RgnFreq) && ok;
    ok = ReadFlag(reader, "FadeSinLeftCPIncr", &r.LeftCPIncr) && ok;
    ok = ReadFlag(reader, "FadeSinLeftCPDecr", &r.LeftCPDecr) && ok;
    ok = ReadFlag(reader, "FadeSinRightCPIncr", &r.RightCPIncr) && ok;
    ok = ReadFlag(reader, "FadeSinRightCPDecr", &r.RightCPDecr) && ok;
    ok = ReadFlag(reader, "FadeSinRngCPLeft", &r.RngCPLeft) && ok;
    ok = ReadFlag(reader, "FadeSinRngCPRight", &r.RngCPRight) && ok;
    // The key and the field differ in name here; the saver uses the same pairing, so both must
    // change together.
    ok = ReadFlag(reader, "FadeSinRngCPFadeOut", &r.FadeOut) && ok;
    if (!ok)
        return false;
    // HasValues has no key of its own. A complete load sets it, and the saver then writes the
    // loaded minimum instead of 0.
    r.HasValues = 1;
    *s = r;
    return true;
}

bool SaveFadingSineSettings(const FadingSineSettings& s, CPropertiesWriter& writer, int divider) {
    bool ok = writer.WriteUInt("FadeSinRngSeed", s.Seed);
    // Without HasValues the minimum is written as 0, in both the integer and the double form; the
    // other levels are written as they stand.
    ok = WriteLevel(writer, "FadeSinMinV", s.HasValues ? s.MinValue : 0.0, divider) && ok;
    ok = WriteLevel(writer, "FadeSinMaxV", s.MaxValue, divider) && ok;
    ok = writer.WriteDouble("FadeSinFreq", s.Frequency) && ok;
    ok = WriteLevel(writer, "FadeSinStartV", s.StartValue, divider) && ok;
    ok = WriteLevel(writer, "FadeSinEndV", s.EndValue, divider) && ok;
    ok = writer.WriteDouble("FadeSinStartOffset", s.StartOffset) && ok;
    ok = writer.WriteDouble("FadeSinEndOffset", s.EndOffset) && ok;
    ok = writer.WriteDouble("FadeSinFadeCoefs", s.FadeCoefs) && ok;
    ok = writer.WriteDouble("FadeSinRngFrom", s.RngFrom) && ok;
    ok = writer.WriteDouble("FadeSinRngTo", s.RngTo) && ok;
    ok = writer.WriteDouble("FadeSinLeftCPA", s.LeftCPA) && ok;
    ok = writer.WriteDouble("FadeSinRightCPA", s.RightCPA) && ok;
    ok = writer.WriteInt("FadeSinAlign", s.Align) && ok;
    ok = writer.WriteInt("FadeSinLinear", s.Linear ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinRgnAmpl", s.RgnAmpl ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinRgnFreq", s.RgnFreq ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinLeftCPIncr", s.LeftCPIncr ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinLeftCPDecr", s.LeftCPDecr ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinRightCPIncr", s.RightCPIncr ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinRightCPDecr", s.RightCPDecr ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinRngCPLeft", s.RngCPLeft ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinRngCPRight", s.RngCPRight ? 1 : 0) && ok;
    ok = writer.WriteInt("FadeSinRngCPFadeOut", s.FadeOut ? 1 : 0) && ok;
    return ok;
}

// The distribution marks the record; after it every key is required, and *s changes only on full
// success. The divider touches just the two levels.
bool LoadBeatsSettings(BeatsSettings* s, CPropertiesReader& reader, int divider) {
    BeatsSettings r;
    if (!reader.ReadInt("BeatsDistribution", &r.Distribution))
        return false;
    bool ok = ReadLevel(reader, "BeatsMinimumValue", &r.MinimumValue, divider);
    ok = ReadLevel(reader, "BeatsMaximumValue", &r.MaximumValue, divider) && ok;
    ok = reader.ReadInt("BeatsMinSoundValue", &r.MinSoundValue) && ok;
    ok = reader.ReadInt("BeatsThreshold", &r.Threshold) && ok;
    ok = reader.ReadInt("BeatsInterpolationThreshold", &r.InterpolationThreshold) && ok;
    ok = reader.ReadInt("BeatsMinTimeBetweenPoints", &r.MinTimeBetweenPoints) && ok;
    ok = reader.ReadInt("BeatsMaxTimeBetweenPoints", &r.MaxTimeBetweenPoints) && ok;
    ok = reader.ReadInt("BeatsMinHz", &r.MinHz) && ok;
    ok = reader.ReadInt("BeatsMaxHz", &r.MaxHz) && ok;
    ok = reader.ReadInt("BeatsKeepPeaks", &r.KeepPeaks) && ok;
    ok = reader.ReadInt("BeatsOverlap", &r.Overlap) && ok;
    ok = reader.ReadInt("BeatsSelectedOnly", &r.SelectedOnly) && ok;
    ok = reader.ReadInt("BeatsScaleFactor", &r.ScaleFactor) && ok;
    if (ok)
        *s = r;
    return ok;
}

bool SaveBeatsSettings(const BeatsSettings& s, CPropertiesWriter& writer, int divider) {
    bool ok = writer.WriteInt("BeatsDistribution", s.Distribution);
    ok = WriteLevel(writer, "BeatsMinimumValue", s.MinimumValue, divider) && ok;
    ok = WriteLevel(writer, "BeatsMaximumValue", s.MaximumValue, divider) && ok;
    ok = writer.WriteInt("BeatsMinSoundValue", s.MinSoundValue) && ok;
    ok = writer.WriteInt("BeatsThreshold", s.Threshold) && ok;
    ok = writer.WriteInt("BeatsInterpolationThreshold", s.InterpolationThreshold) && ok;
    ok = writer.WriteInt("BeatsMinTimeBetweenPoints", s.MinTimeBetweenPoints) && ok;
    ok = writer.WriteInt("BeatsMaxTimeBetweenPoints", s.MaxTimeBetweenPoints) && ok;
    ok = writer.WriteInt("BeatsMinHz", s.MinHz) && ok;
    ok = writer.WriteInt("BeatsMaxHz", s.MaxHz) && ok;
    ok = writer.WriteInt("BeatsKeepPeaks", s.KeepPeaks) && ok;
    ok = writer.WriteInt("BeatsOverlap", s.Overlap) && ok;
    ok = writer.WriteInt("BeatsSelectedOnly", s.SelectedOnly) && ok;
    ok = writer.WriteInt("BeatsScaleFactor", s.ScaleFactor) && ok;
    return ok;
}

bool LoadTelemetryTemplateSettings(TelemetryTemplateSettings* s, CPropertiesReader& reader,
                                   int /*divider*/) {
    // Only the time step decides the result. The other reads are deliberately unchecked, so a
    // record lacking some of those keys still loads.
    TelemetryTemplateSettings r;
    if (!reader.ReadDouble("TelemetryTimeMs", &r.TimeMs))
        return false;
    // These levels are plain doubles with no integer twin, which is why the divider goes unused in
    // both directions.
    reader.ReadDouble("TelemetryParamMin", &r.ParamMin);
    reader.ReadDouble("TelemetryParamMax", &r.ParamMax);
    reader.ReadInt("TelemetryWindowSize", &r.WindowSize);
    reader.ReadInt("TelemetryInvert", &r.Invert);
    reader.ReadInt("TelemetryCoordType", &r.CoordType);
    reader.ReadInt("TelemetryValueType", &r.ValueType);
    *s = r;
    return true;
}

bool SaveTelemetryTemplateSettings(const TelemetryTemplateSettings& s, CPropertiesWriter& writer,
                                   int /*divider*/) {
    bool ok = writer.WriteDouble("TelemetryTimeMs", s.TimeMs);
    ok = writer.WriteDouble("TelemetryParamMin", s.ParamMin) && ok;
    ok = writer.WriteDouble("TelemetryParamMax", s.ParamMax) && ok;
    // The last argument is the default for the key. It should equal what a fresh
    // TelemetryTemplateSettings holds, since the loader starts from one and tolerates missing
    // keys.
    ok = writer.WriteIntDef("TelemetryWindowSize", s.WindowSize, 10) && ok;
    ok = writer.WriteIntDef("TelemetryInvert", s.Invert, 0) && ok;
    ok = writer.WriteIntDef("TelemetryCoordType", s.CoordType, 0) && ok;
    ok = writer.WriteIntDef("TelemetryValueType", s.ValueType, 0) && ok;
    return ok;
}

namespace {

// One table of the text-conversion values: key, and how to reach the field.
template <class Fn> void ForEachTextConvertInt(TextConvertSettings& s, Fn&& fn) {
    // Loading and saving both walk this table, so a value added here is handled in both
    // directions. The third argument is the default the saver passes on; the loader ignores it and
    // relies on InitTextConvertSettings, so the two sets of defaults must match.
    fn("TextConvertSplitMode", s.SplitMode, 0);
    fn("TextConvertFadeinType", s.FadeinType, 0);
    fn("TextConvertFadeoutType", s.FadeoutType, 0);
    fn("TextConvertOverlapFadein", s.OverlapFadein, 0);
    fn("TextConvertOverlapFadeout", s.OverlapFadeout, 0);
    fn("TextConvertFadeinSplit", s.FadeinSplit, 0);
    fn("TextConvertFadeoutSplit", s.FadeoutSplit, 0);
    fn("TextConvertFadeinEffectDur", s.FadeinEffectDur, 0);
    fn("TextConvertFadeoutEffectDur", s.FadeoutEffectDur, 0);
    fn("TextConvertEffectID", s.EffectID, -1);
}

// Flags have their own table because they are bytes read through ReadFlag. Three of them default
// to 1, so a stored 0 is what carries the information.
template <class Fn> void ForEachTextConvertFlag(TextConvertSettings& s, Fn&& fn) {
    fn("TextConvertHideText", s.HideText, 0);
    fn("TextConvertAutopreview", s.Autopreview, 1);
    fn("TextConvertFadeinSplitFw", s.FadeinSplitFw, 1);
    fn("TextConvertFadeoutSplitFw", s.FadeoutSplitFw, 1);
}

} // namespace

bool LoadTextConvertSettings(TextConvertSettings* s, CPropertiesReader& reader, int suffix) {
    // The suffix selects one of several records: 3 reads "TextConvertLineType3" and so on. The
    // saver takes its suffix from ShapeType, so pass that same number to find a saved record.
    const std::string sfx = std::to_string(suffix);
    std::int32_t lineType = 0;
    if (!reader.ReadInt("TextConvertLineType" + sfx, &lineType))
        return false;
    // The reset comes after the marker check, so a missing record leaves *s alone, and before the
    // other reads, so they overwrite defaults. The line type waits in a local because the reset
    // would wipe it.
    InitTextConvertSettings(s);
    s->LineType = lineType;
    BYTE shape = 0;
    if (reader.ReadByte("TextConvertShapeType" + sfx, &shape))
        s->ShapeType = shape;
    // Results are ignored from here on: a missing key does not fail the load.
    ForEachTextConvertInt(*s, [&](const char* key, std::int32_t& field, std::int32_t) {
        reader.ReadInt(key + sfx, &field);
    });
    ForEachTextConvertFlag(*s, [&](const char* key, std::uint8_t& field, int) {
        ReadFlag(reader, key + sfx, &field);
    });
    reader.ReadString("TextConvertFadeinUID" + sfx, &s->FadeinUID);
    reader.ReadString("TextConvertFadeoutUID" + sfx, &s->FadeoutUID);
    return true;
}

bool SaveTextConvertSettings(const TextConvertSettings& settings, CPropertiesWriter& writer) {
    // The tables hand out non-const references, so the walk needs a modifiable copy of the const
    // input.
    TextConvertSettings s = settings;
    const std::string sfx = std::to_string(s.ShapeType);
    // The line type is always written: it marks the record as present.
    bool ok = writer.WriteInt("TextConvertLineType" + sfx, s.LineType);
    ok = writer.WriteByteDef("TextConvertShapeType" + sfx, s.ShapeType, 0) && ok;
    ForEachTextConvertInt(s, [&](const char* key, std::int32_t& field, std::int32_t def) {
        ok = writer.WriteIntDef(key + sfx, field, def) && ok;
    });
    ForEachTextConvertFlag(s, [&](const char* key, std::uint8_t& field, int def) {
        // Flags are brought to 0 or 1 before being passed on with their default, so a field
        // holding 2 is treated like 1.
        ok = writer.WriteIntDef(key + sfx, field ? 1 : 0, def) && ok;
    });
    ok = writer.WriteStringNonEmpty("TextConvertFadeinUID" + sfx, s.FadeinUID) && ok;
    ok = writer.WriteStringNonEmpty("TextConvertFadeoutUID" + sfx, s.FadeoutUID) && ok;
    return ok;
}
