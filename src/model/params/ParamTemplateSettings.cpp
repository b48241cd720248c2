/*
 * Fills template and text-conversion settings records with defaults and moves them to and from a
 * section of named values. A constant table per stored record type ties a key and a storage kind
 * to a member. The public load and save functions pass their table to LoadFields or SaveFields,
 * which walk it and hand one entry at a time to ReadField or WriteField, where the kind chooses
 * the call. A new stored setting therefore needs a member in the record and a line in its table.
 * The first line of a table decides whether the record counts as present, so it must stay first.
 */
#include "model/params/ParamTemplateSettings.h"

#include <cmath>

namespace {

// A zero or negative divider counts as 1. ReadLevel and ScaledInt both go through here, so they
// scale by the same number and the division cannot be by zero.
int SafeDivider(int divider) {
    return divider > 0 ? divider : 1;
}

// llround takes halves away from zero: 0.125 with divider 100 gives 12.5 and is stored as 13.
std::int32_t ScaledInt(double value, int divider) {
    return static_cast<std::int32_t>(std::llround(value * SafeDivider(divider)));
}

// A level stored as a double with an older integer twin (value × divider).
bool ReadLevel(CPropertiesReader& reader, const std::string& name, double* value, int divider) {
    // The double wins because the integer twin is rounded: 0.125 would come back from its twin 13
    // as 0.13. The twin is not looked at when the double is there, so the divider matters only for
    // older sections.
    if (reader.ReadDouble(name + "D", value))
        return true;
    std::int32_t legacy = 0;
    // With neither form present the caller's value stays as it was.
    if (!reader.ReadInt(name, &legacy))
        return false;
    *value = static_cast<double>(legacy) / SafeDivider(divider);
    return true;
}

// Both forms are attempted even if the first write fails, and the result is true only when both
// succeeded.
bool WriteLevel(CPropertiesWriter& writer, const std::string& name, double value, int divider) {
    bool ok = writer.WriteInt(name, ScaledInt(value, divider));
    ok = writer.WriteDouble(name + "D", value) && ok;
    return ok;
}

// Reads through a local so that a missing key leaves the flag alone, and folds nonzero integers to
// 1.
bool ReadFlag(CPropertiesReader& reader, std::string_view name, std::uint8_t* value) {
    std::int32_t v = 0;
    if (!reader.ReadInt(name, &v))
        return false;
    *value = v != 0 ? 1 : 0;
    return true;
}

} // namespace

// Numbers 2 and 3 get frequency 3.0, the others 2.5. Number 4 holds for 25 and number 5 for 50,
// with minimum and maximum duration equal; other numbers get 0 for both. The range is taken as
// given, without ordering min and max.
void InitParamTemplateSettings(ParamTemplateSettings* s, int number, double min, double max) {
    *s = ParamTemplateSettings{};
    s->Num = number;
    s->MinValue = min;
    s->MaxValue = max;
    s->Frequency = (number == 2 || number == 3) ? 3.0 : 2.5;
    s->Phase = 0;
    const double hold = number == 4 ? 25.0 : number == 5 ? 50.0 : 0.0;
    s->MinDuration = hold;
    s->MaxDuration = hold;
}

// Leaves HasValues at 0; a successful load is what sets it to 1.
void InitFadingSineSettings(FadingSineSettings* s) {
    *s = FadingSineSettings{};
}

void InitBeatsSettings(BeatsSettings* s) {
    *s = BeatsSettings{};
}

void InitTextConvertSettings(TextConvertSettings* s) {
    *s = TextConvertSettings{};
}

namespace {

// How a field is stored. Int: an integer. Level: a double in shown units under "<key>D" beside its
// integer twin (value × divider) under the key. Double: a double. Flag: 0 or 1 as an integer. Seed:
// an unsigned integer. IntDef: an integer left out at its default. Byte: a byte left out at its
// default. FlagDef: a flag left out at its default. Text: a string left out when empty.
enum class Kind : std::uint8_t { Int, Level, Double, Flag, Seed, IntDef, Byte, FlagDef, Text };

// One stored field of record R: its key, kind, member and the default of the kinds that leave
// defaults out.
template <class R> struct Field {
    // One member-pointer slot per C++ type; the F overloads set exactly one and leave the others
    // null. They fill the struct by position, so reordering these members means changing the five
    // overloads as well.
    const char* key;
    Kind kind;
    std::int32_t R::*i = nullptr;
    double R::*d = nullptr;
    std::uint8_t R::*b = nullptr;
    std::uint32_t R::*u = nullptr;
    std::string R::*t = nullptr;
    std::int32_t def = 0;
};

// The member's type selects the overload and thereby the slot, while the kind is given separately
// and is not checked against it. The two must agree: Kind::Int on a byte member would fill b, and
// ReadField would then go through the null i.
template <class R>
constexpr Field<R> F(const char* key, Kind kind, std::int32_t R::*m, std::int32_t def = 0) {
    return {key, kind, m, nullptr, nullptr, nullptr, nullptr, def};
}
template <class R> constexpr Field<R> F(const char* key, Kind kind, double R::*m) {
    return {key, kind, nullptr, m, nullptr, nullptr, nullptr, 0};
}
template <class R>
constexpr Field<R> F(const char* key, Kind kind, std::uint8_t R::*m, std::int32_t def = 0) {
    return {key, kind, nullptr, nullptr, m, nullptr, nullptr, def};
}
template <class R> constexpr Field<R> F(const char* key, Kind kind, std::uint32_t R::*m) {
    return {key, kind, nullptr, nullptr, nullptr, m, nullptr, 0};
}
template <class R> constexpr Field<R> F(const char* key, Kind kind, std::string R::*m) {
    return {key, kind, nullptr, nullptr, nullptr, nullptr, m, 0};
}

// Returns false when the key is absent, also for the kinds that leave defaults out; whether that
// matters is decided by LoadFields. The key arrives with its suffix already added.
template <class R>
bool ReadField(CPropertiesReader& reader, const Field<R>& f, const std::string& key, R& r,
               int divider) {
    switch (f.kind) {
    case Kind::Int:
    case Kind::IntDef:
        return reader.ReadInt(key, &(r.*f.i));
    case Kind::Level:
        return ReadLevel(reader, key, &(r.*f.d), divider);
    case Kind::Double:
        return reader.ReadDouble(key, &(r.*f.d));
    case Kind::Flag:
    case Kind::FlagDef:
        return ReadFlag(reader, key, &(r.*f.b));
    case Kind::Seed:
        // Signed and unsigned forms of one integer type may alias, so the bits land in the seed
        // unchanged, including seeds above the signed range such as 0xFFFFFFF0.
        return reader.ReadInt(key, reinterpret_cast<std::int32_t*>(&(r.*f.u)));
    case Kind::Byte: {
        BYTE v = 0;
        if (!reader.ReadByte(key, &v))
            return false;
        r.*f.b = v;
        return true;
    }
    case Kind::Text:
        return reader.ReadString(key, &(r.*f.t));
    }
    // Reached only by a value outside the enumerators handled above. A new kind needs a case here
    // and in WriteField, or its fields fail to load and save.
    return false;
}

// Kept out of line: inlined into the walk of a record without strings, GCC takes the text case
// for a read of the record's uninitialized padding.
[[gnu::noinline]] bool WriteText(CPropertiesWriter& writer, const std::string& key,
                                 const std::string& value) {
    return writer.WriteStringNonEmpty(key, value);
}

// Mirror of ReadField: a kind must write the form that ReadField expects under the same key. The
// divider is used by levels alone.
template <class R>
bool WriteField(CPropertiesWriter& writer, const Field<R>& f, const std::string& key, const R& r,
                int divider) {
    switch (f.kind) {
    case Kind::Int:
        return writer.WriteInt(key, r.*f.i);
    case Kind::IntDef:
        return writer.WriteIntDef(key, r.*f.i, f.def);
    case Kind::Level:
        return WriteLevel(writer, key, r.*f.d, divider);
    case Kind::Double:
        return writer.WriteDouble(key, r.*f.d);
    case Kind::Flag:
        return writer.WriteInt(key, r.*f.b ? 1 : 0);
    case Kind::FlagDef:
        // The flag is reduced to 0 or 1 before the comparison, so a byte of 5 counts as equal to a
        // default of 1.
        return writer.WriteIntDef(key, r.*f.b ? 1 : 0, f.def);
    case Kind::Seed:
        return writer.WriteUInt(key, r.*f.u);
    case Kind::Byte:
        return writer.WriteByteDef(key, r.*f.b, f.def);
    case Kind::Text:
        return WriteText(writer, key, r.*f.t);
    }
    return false;
}

// The first field marks the record as present. The rest are needed too unless the record takes
// defaults for them; every field is read either way. The record is filled only when it loads.
enum class Rest : bool { Needed, Optional };

// Reads into r, a by-value record that starts from the defaults of R, and moves it to the output
// at the end, so a failed load leaves the caller's record untouched. On success the whole record
// is replaced: members without a table entry, and optional ones whose key is missing, end up with
// their defaults and not with what the caller had before. This relies on a failed read leaving its
// member unchanged.
template <class R, std::size_t N>
bool LoadFields(R* out, const Field<R> (&fields)[N], CPropertiesReader& reader, int divider,
                Rest rest, const std::string& suffix = {}, R r = R{}) {
    if (!ReadField(reader, fields[0], fields[0].key + suffix, r, divider))
        return false;
    bool ok = true;
    // The read stands left of && so that an earlier failure does not skip it.
    for (std::size_t i = 1; i < N; ++i)
        ok = ReadField(reader, fields[i], fields[i].key + suffix, r, divider) && ok;
    if (!ok && rest == Rest::Needed)
        return false;
    *out = std::move(r);
    return true;
}

// Goes on after a failed write, so a false result can leave a partly written record behind.
template <class R, std::size_t N>
bool SaveFields(const R& r, const Field<R> (&fields)[N], CPropertiesWriter& writer, int divider,
                const std::string& suffix = {}) {
    bool ok = true;
    for (const Field<R>& f : fields)
        ok = WriteField(writer, f, f.key + suffix, r, divider) && ok;
    return ok;
}

using PT = ParamTemplateSettings;
// Both levels take two keys each, which makes nine stored values out of seven fields.
constexpr Field<PT> kParamTemplateFields[] = {
    F("TmpltNum", Kind::Int, &PT::Num),
    F("TmpltMinValue", Kind::Level, &PT::MinValue),
    F("TmpltMaxValue", Kind::Level, &PT::MaxValue),
    F("TmpltFrequency", Kind::Double, &PT::Frequency),
    F("TmpltPhase", Kind::Double, &PT::Phase),
    F("TmpltMinDuration", Kind::Double, &PT::MinDuration),
    F("TmpltMaxDuration", Kind::Double, &PT::MaxDuration),
};

using FS = FadingSineSettings;
// The seed is the presence mark. HasValues has no entry, so LoadFadingSineSettings has to set it
// itself. FadeOut is stored under FadeSinRngCPFadeOut, which the member name does not suggest.
constexpr Field<FS> kFadingSineFields[] = {
    F("FadeSinRngSeed", Kind::Seed, &FS::Seed),
    F("FadeSinMinV", Kind::Level, &FS::MinValue),
    F("FadeSinMaxV", Kind::Level, &FS::MaxValue),
    F("FadeSinFreq", Kind::Double, &FS::Frequency),
    F("FadeSinStartV", Kind::Level, &FS::StartValue),
    F("FadeSinEndV", Kind::Level, &FS::EndValue),
    F("FadeSinStartOffset", Kind::Double, &FS::StartOffset),
    F("FadeSinEndOffset", Kind::Double, &FS::EndOffset),
    F("FadeSinFadeCoefs", Kind::Double, &FS::FadeCoefs),
    F("FadeSinRngFrom", Kind::Double, &FS::RngFrom),
    F("FadeSinRngTo", Kind::Double, &FS::RngTo),
    F("FadeSinLeftCPA", Kind::Double, &FS::LeftCPA),
    F("FadeSinRightCPA", Kind::Double, &FS::RightCPA),
    F("FadeSinAlign", Kind::Int, &FS::Align),
    F("FadeSinLinear", Kind::Flag, &FS::Linear),
    F("FadeSinRgnAmpl", Kind::Flag, &FS::RgnAmpl),
    F("FadeSinRgnFreq", Kind::Flag, &FS::RgnFreq),
    F("FadeSinLeftCPIncr", Kind::Flag, &FS::LeftCPIncr),
    F("FadeSinLeftCPDecr", Kind::Flag, &FS::LeftCPDecr),
    F("FadeSinRightCPIncr", Kind::Flag, &FS::RightCPIncr),
    F("FadeSinRightCPDecr", Kind::Flag, &FS::RightCPDecr),
    F("FadeSinRngCPLeft", Kind::Flag, &FS::RngCPLeft),
    F("FadeSinRngCPRight", Kind::Flag, &FS::RngCPRight),
    F("FadeSinRngCPFadeOut", Kind::Flag, &FS::FadeOut),
};

using BS = BeatsSettings;
constexpr Field<BS> kBeatsFields[] = {
    F("BeatsDistribution", Kind::Int, &BS::Distribution),
    F("BeatsMinimumValue", Kind::Level, &BS::MinimumValue),
    F("BeatsMaximumValue", Kind::Level, &BS::MaximumValue),
    F("BeatsMinSoundValue", Kind::Int, &BS::MinSoundValue),
    F("BeatsThreshold", Kind::Int, &BS::Threshold),
    F("BeatsInterpolationThreshold", Kind::Int, &BS::InterpolationThreshold),
    F("BeatsMinTimeBetweenPoints", Kind::Int, &BS::MinTimeBetweenPoints),
    F("BeatsMaxTimeBetweenPoints", Kind::Int, &BS::MaxTimeBetweenPoints),
    F("BeatsMinHz", Kind::Int, &BS::MinHz),
    F("BeatsMaxHz", Kind::Int, &BS::MaxHz),
    F("BeatsKeepPeaks", Kind::Int, &BS::KeepPeaks),
    F("BeatsOverlap", Kind::Int, &BS::Overlap),
    F("BeatsSelectedOnly", Kind::Int, &BS::SelectedOnly),
    F("BeatsScaleFactor", Kind::Int, &BS::ScaleFactor),
};

using TS = TelemetryTemplateSettings;
// The defaults given here must match the member initializers of the struct. A value equal to the
// default here is not written, and on loading it comes back as the struct's own; if WindowSize
// were 10 here and 12 there, a saved 10 would load as 12.
constexpr Field<TS> kTelemetryFields[] = {
    F("TelemetryTimeMs", Kind::Double, &TS::TimeMs),
    F("TelemetryParamMin", Kind::Double, &TS::ParamMin),
    F("TelemetryParamMax", Kind::Double, &TS::ParamMax),
    F("TelemetryWindowSize", Kind::IntDef, &TS::WindowSize, 10),
    F("TelemetryInvert", Kind::IntDef, &TS::Invert),
    F("TelemetryCoordType", Kind::IntDef, &TS::CoordType),
    F("TelemetryValueType", Kind::IntDef, &TS::ValueType),
};

// Stored under the suffix of the shape type. The line type is always written: it marks the record
// as present.
using TC = TextConvertSettings;
// As with telemetry, the defaults -1 and 1 below repeat the struct's initializers and have to
// change together with them.
constexpr Field<TC> kTextConvertFields[] = {
    F("TextConvertLineType", Kind::Int, &TC::LineType),
    F("TextConvertShapeType", Kind::Byte, &TC::ShapeType),
    F("TextConvertSplitMode", Kind::IntDef, &TC::SplitMode),
    F("TextConvertFadeinType", Kind::IntDef, &TC::FadeinType),
    F("TextConvertFadeoutType", Kind::IntDef, &TC::FadeoutType),
    F("TextConvertOverlapFadein", Kind::IntDef, &TC::OverlapFadein),
    F("TextConvertOverlapFadeout", Kind::IntDef, &TC::OverlapFadeout),
    F("TextConvertFadeinSplit", Kind::IntDef, &TC::FadeinSplit),
    F("TextConvertFadeoutSplit", Kind::IntDef, &TC::FadeoutSplit),
    F("TextConvertFadeinEffectDur", Kind::IntDef, &TC::FadeinEffectDur),
    F("TextConvertFadeoutEffectDur", Kind::IntDef, &TC::FadeoutEffectDur),
    F("TextConvertEffectID", Kind::IntDef, &TC::EffectID, -1),
    F("TextConvertHideText", Kind::FlagDef, &TC::HideText),
    F("TextConvertAutopreview", Kind::FlagDef, &TC::Autopreview, 1),
    F("TextConvertFadeinSplitFw", Kind::FlagDef, &TC::FadeinSplitFw, 1),
    F("TextConvertFadeoutSplitFw", Kind::FlagDef, &TC::FadeoutSplitFw, 1),
    F("TextConvertFadeinUID", Kind::Text, &TC::FadeinUID),
    F("TextConvertFadeoutUID", Kind::Text, &TC::FadeoutUID),
};

} // namespace

bool LoadParamTemplateSettings(ParamTemplateSettings* s, CPropertiesReader& reader, int divider) {
    return LoadFields(s, kParamTemplateFields, reader, divider, Rest::Needed);
}

bool SaveParamTemplateSettings(const ParamTemplateSettings& s, CPropertiesWriter& writer,
                               int divider) {
    return SaveFields(s, kParamTemplateFields, writer, divider);
}

bool LoadFadingSineSettings(FadingSineSettings* s, CPropertiesReader& reader, int divider) {
    if (!LoadFields(s, kFadingSineFields, reader, divider, Rest::Needed))
        return false;
    // LoadFields has just replaced the record, HasValues included, so this must come after it. The
    // flag is not stored, so even a record saved with HasValues 0 comes back with 1.
    s->HasValues = 1;
    return true;
}

bool SaveFadingSineSettings(const FadingSineSettings& s, CPropertiesWriter& writer, int divider) {
    // A record without values stores its minimum as 0.
    FadingSineSettings stored = s;
    // Changed in a copy because the caller's record is const; the other fields are stored as they
    // are.
    if (!s.HasValues)
        stored.MinValue = 0.0;
    return SaveFields(stored, kFadingSineFields, writer, divider);
}

bool LoadBeatsSettings(BeatsSettings* s, CPropertiesReader& reader, int divider) {
    return LoadFields(s, kBeatsFields, reader, divider, Rest::Needed);
}

bool SaveBeatsSettings(const BeatsSettings& s, CPropertiesWriter& writer, int divider) {
    return SaveFields(s, kBeatsFields, writer, divider);
}

bool LoadTelemetryTemplateSettings(TelemetryTemplateSettings* s, CPropertiesReader& reader,
                                   int divider) {
    // Optional because the integer settings are left out at their defaults; with Needed, a record
    // saved with a default WindowSize would not load.
    return LoadFields(s, kTelemetryFields, reader, divider, Rest::Optional);
}

bool SaveTelemetryTemplateSettings(const TelemetryTemplateSettings& s, CPropertiesWriter& writer,
                                   int divider) {
    return SaveFields(s, kTelemetryFields, writer, divider);
}

// The table has no levels, so the divider is a plain 1. ShapeType is taken from its stored byte
// and not from the suffix: suffix 2 without a TextConvertShapeType2 key gives ShapeType 0.
bool LoadTextConvertSettings(TextConvertSettings* s, CPropertiesReader& reader, int suffix) {
    return LoadFields(s, kTextConvertFields, reader, 1, Rest::Optional, std::to_string(suffix));
}

// The record's own ShapeType becomes the suffix: 2 writes TextConvertLineType2 and so on. Two
// records with the same ShapeType would share their keys within one section.
bool SaveTextConvertSettings(const TextConvertSettings& s, CPropertiesWriter& writer) {
    return SaveFields(s, kTextConvertFields, writer, 1, std::to_string(s.ShapeType));
}
