/*
 * Two constant tables pair stored keys with members of ShapeSettings, and ReadField and WriteField
 * work from their entries, so loading and saving share one list of keys. The colour and alpha
 * stops lie between the tables as a count followed by numbered triples. When a list has no stops,
 * fallback stops are built from colours and opacities of the first table, which must therefore be
 * read first. Copying and loading set the pattern through SetResource, which also releases the
 * buffered image. A property or converted style that replaces the brush kind empties the
 * point-gradient cache as well.
 */
#include "objects/shapes/BaseShapeObject.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/objectbase/StoreContext.h"
#include "storage/keyed/Properties.h"

namespace {

// IntIfNotDefault differs from Int only when writing: ReadField has no case for it and reads both
// through the default branch.
enum class Kind { Int, UInt, Double, IntIfNotDefault };

// One stored setting: its key, kind and member.
struct Field {
    // Just one of the three member pointers is set, the one that matches the kind. ReadField and
    // WriteField pick the pointer by kind without a null check, so build entries with the helpers
    // below, which keep the two in step.
    const char* key;
    Kind kind;
    std::int32_t ShapeSettings::*i = nullptr;
    std::uint32_t ShapeSettings::*u = nullptr;
    double ShapeSettings::*d = nullptr;
};

constexpr Field I(const char* key, std::int32_t ShapeSettings::*m, Kind kind = Kind::Int) {
    return {key, kind, m, nullptr, nullptr};
}
constexpr Field U(const char* key, std::uint32_t ShapeSettings::*m) {
    return {key, Kind::UInt, nullptr, m, nullptr};
}
constexpr Field D(const char* key, double ShapeSettings::*m) {
    return {key, Kind::Double, nullptr, nullptr, m};
}

using S = ShapeSettings;

// The settings before the stop lists, then those after them, in stored order.
constexpr Field kHeadFields[] = {
    I("ShowRect", &S::ShowRect, Kind::IntIfNotDefault),
    I("LineWidth", &S::LineWidth),
    I("Transparency", &S::Transparency),
    U("ShapeColor", &S::ShapeColor),
    I("FillBackground", &S::FillBackground),
    I("PointGradient", &S::PointGradient, Kind::IntIfNotDefault),
    U("BackgroundColor", &S::BackgroundColor),
    I("BackgroundAlfa", &S::BackgroundAlfa),
    U("BackgroundColor2", &S::BackgroundColor2),
    I("BackgroundAlfa2", &S::BackgroundAlfa2),
    U("BackgroundColor3", &S::BackgroundColor3),
    I("BackgroundAlfa3", &S::BackgroundAlfa3),
};

// The order here is the order in the file. A new setting needs an entry in one of the tables to be
// loaded and saved at all.
constexpr Field kTailFields[] = {
    I("InvertPenColors", &S::InvertPenColors, Kind::IntIfNotDefault),
    I("InvertColors", &S::InvertColors),
    I("GradientType", &S::GradientType),
    I("GradientMode", &S::GradientMode),
    I("UseRelativeCoordinates", &S::UseRelativeCoordinates),
    D("AbsOffset_X1", &S::AbsOffsetX1),
    D("AbsOffset_Y1", &S::AbsOffsetY1),
    D("AbsOffset_X2", &S::AbsOffsetX2),
    D("AbsOffset_Y2", &S::AbsOffsetY2),
    D("RelativeOffset_X1", &S::RelativeOffsetX1),
    D("RelativeOffset_Y1", &S::RelativeOffsetY1),
    D("RelativeOffset_X2", &S::RelativeOffsetX2),
    D("RelativeOffset_Y2", &S::RelativeOffsetY2),
    I("GradientOffset", &S::GradientOffset),
    I("AspectScaling", &S::AspectScaling),
    D("Scale_X", &S::ScaleX),
    D("Scale_Y", &S::ScaleY),
    I("PatternModeX", &S::PatternModeX),
    I("PatternModeY", &S::PatternModeY),
    I("PatternOffsetX", &S::PatternOffsetX),
    I("PatternOffsetY", &S::PatternOffsetY),
};

// "UseAntiAliasing" follows "PatternID" when saved and the pattern modes when loaded.
constexpr Field kAntiAliasing = I("UseAntiAliasing", &S::UseAntiAliasing);

// A fresh ShapeSettings supplies the fallback for each key, so the defaults live only in the
// struct's initialisers and a changed initialiser also changes what a missing key loads as.
void ReadField(CPropertiesReader& r, const Field& f, S& s) {
    const S defaults;
    switch (f.kind) {
    case Kind::Double: {
        double v = defaults.*f.d;
        r.ReadDoubleDef(f.key, &v, defaults.*f.d);
        // A stored NaN or infinity keeps the default: vectors and scales feed the drawing.
        s.*f.d = std::isfinite(v) ? v : defaults.*f.d;
        break;
    }
    case Kind::UInt: {
        // The reader delivers signed integers, so colours pass through int32 and back with their
        // bits unchanged: 0xFF336699 is negative on the way and comes out as 0xFF336699 again.
        std::int32_t v = std::int32_t(defaults.*f.u);
        r.ReadIntDef(f.key, &v, std::int32_t(defaults.*f.u));
        s.*f.u = std::uint32_t(v);
        break;
    }
    default:
        r.ReadIntDef(f.key, &(s.*f.i), defaults.*f.i);
        break;
    }
}

// An IntIfNotDefault setting is handed over with its default, and its key is left out when the two
// are equal: ShowRect 0 is stored, ShowRect 1 is not. Reading restores the same value from the
// same default, so changing such a default alters the meaning of files already saved.
bool WriteField(CPropertiesWriter& w, const Field& f, const S& s) {
    const S defaults;
    switch (f.kind) {
    case Kind::Double:
        return w.WriteDouble(f.key, s.*f.d);
    case Kind::UInt:
        return w.WriteUInt(f.key, s.*f.u);
    case Kind::IntIfNotDefault:
        return w.WriteIntDef(f.key, s.*f.i, defaults.*f.i);
    default:
        return w.WriteInt(f.key, s.*f.i);
    }
}

// The last three are prefixes to which the stop's index is appended, giving GradientColor0,
// GradientColorPos0 and GradientColorSrc0 for the first colour stop.
struct StopKeys {
    const char* count;
    const char* value;
    const char* position;
    const char* source;
};
constexpr StopKeys kColorKeys{"GradientColorsCount", "GradientColor", "GradientColorPos",
                              "GradientColorSrc"};
constexpr StopKeys kAlphaKeys{"GradientAlfasCount", "GradientAlfa", "GradientAlfaPos",
                              "GradientAlfaSrc"};

// Stops until the stored count, the first missing triple or the ceiling; positions clamped to
// 0 … 10000 and sources to 0 … 3. Values of a present triple that lack one key take 0.
std::vector<GradientStop> ReadStops(CPropertiesReader& r, const StopKeys& keys) {
    std::int32_t count = 0;
    r.ReadIntDef(keys.count, &count, 0);
    std::vector<GradientStop> stops;
    for (std::int32_t i = 0; i < count && i < kMaxGradientStops; ++i) {
        const std::string n = std::to_string(i);
        std::int32_t value = 0;
        std::int32_t position = 0;
        std::int32_t source = 0;
        // All three keys are read before the test, since a single one is enough to keep the stop.
        // With a count of 5 and nothing stored for index 2, the list ends with stops 0 and 1 even
        // if later triples exist.
        const bool v = r.ReadInt(keys.value + n, &value);
        const bool p = r.ReadInt(keys.position + n, &position);
        const bool s = r.ReadInt(keys.source + n, &source);
        if (!v && !p && !s) {
            break;
        }
        // A stored position of 12000 becomes 10000 and a source of 7 becomes 3. Stops stay in
        // stored order; nothing is sorted here.
        stops.push_back(
            {std::clamp(position, 0, 10000), std::uint32_t(value), std::clamp(source, 0, 3)});
    }
    return stops;
}

bool WriteStops(CPropertiesWriter& w, const StopKeys& keys,
                const std::vector<GradientStop>& stops) {
    bool ok = w.WriteInt(keys.count, std::int32_t(stops.size()));
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const std::string n = std::to_string(i);
        // The write stands before the && so that it runs even after an earlier failure; with ok
        // first, the remaining keys would be skipped.
        ok = w.WriteUInt(keys.value + n, stops[i].value) && ok;
        ok = w.WriteInt(keys.position + n, stops[i].position) && ok;
        ok = w.WriteInt(keys.source + n, stops[i].source) && ok;
    }
    return ok;
}

} // namespace

// 128 gives 0x80808080 and 300 is first cut to 255, giving 0xFFFFFFFF. The unsigned type keeps the
// shift by 24 free of signed overflow.
std::uint32_t GrayToPixel32(std::int32_t value) {
    const std::uint32_t v = std::uint32_t(std::clamp(value, 0, 255));
    return v | v << 8 | v << 16 | v << 24;
}

CBaseShapeObject::CBaseShapeObject() {
    AddKindFlags(0x100A | 0x40 | 0x200000);
    // Reads m_Shape, whose initialisers have already run. White and black backgrounds give the
    // stops 0xFFFFFFFF and 0xFF000000, with the alpha byte forced to opaque because opacity has
    // its own list.
    m_ColorStops = {{0, m_Shape.BackgroundColor | 0xFF000000u, 1},
                    {10000, m_Shape.BackgroundColor2 | 0xFF000000u, 2}};
    m_AlphaStops = {{0, GrayToPixel32(m_Shape.BackgroundAlfa), 1},
                    {10000, GrayToPixel32(m_Shape.BackgroundAlfa2), 2}};
}

CBaseShapeObject::~CBaseShapeObject() = default;

bool CBaseShapeObject::IsKindOf(std::string_view className) const {
    return className == "CBaseShapeObject" || CDrawableObject::IsKindOf(className);
}

// The base part is copied for whatever source comes in; the shape part needs a source that is also
// a CBaseShapeObject, and a null source fails the cast. The pattern follows only with flags 0 or
// with bit 8 set, otherwise this shape keeps its own.
void CBaseShapeObject::Copy(const CDiagramEntity* source, int flags) {
    CDrawableObject::Copy(source, flags);
    const auto* shape = dynamic_cast<const CBaseShapeObject*>(source);
    if (shape == nullptr || shape == this) {
        return;
    }
    m_Shape = shape->m_Shape;
    m_ColorStops = shape->m_ColorStops;
    m_AlphaStops = shape->m_AlphaStops;
    if (flags == 0 || (flags & 8) != 0) {
        SetResource(0, shape->m_Pattern);
    }
}

ResourceRef CBaseShapeObject::GetResource(int index) const {
    return index == 0 ? m_Pattern : CDrawableObject::GetResource(index);
}

bool CBaseShapeObject::SetResource(int index, const ResourceRef& resource) {
    if (index != 0) {
        return CDrawableObject::SetResource(index, resource);
    }
    // Released before the resource is examined, so the image goes even when the new resource is
    // refused. An empty reference clears the pattern and succeeds; a resource that is no image
    // clears it too but returns false.
    GetBufferedImage().Release();
    if (!resource) {
        m_Pattern = {};
        return true;
    }
    if (resource->GetKind() != IResource::kImage) {
        m_Pattern = {};
        return false;
    }
    m_Pattern = resource;
    return true;
}

void CBaseShapeObject::SetProperty(const std::string& name, PropertyValue& value) {
    // The base class takes its argument by reference and may change it, so it gets a copy and the
    // original is still intact for the checks below. The caller's value is emptied at the end
    // whether or not the name matched.
    PropertyValue copy = value;
    CDrawableObject::SetProperty(name, copy);
    const auto* number = std::get_if<std::int32_t>(&value);
    if (number != nullptr) {
        if (name == "PenTransparency") {
            m_Shape.Transparency = std::int16_t(*number); // 16-bit, sign-extended: true gives −1
        } else if (name == "FillBackground") {
            m_Shape.FillBackground = *number;
            ClearPointGradientCache();
        } else if (name == "PointGradient") {
            m_Shape.PointGradient = *number;
            ClearPointGradientCache();
        } else if (name == "BackgroundColor") {
            m_Shape.BackgroundColor = std::uint32_t(*number);
        }
    }
    value = std::monostate{};
}

// Without freeShape only the low 24 bits of the pen colour change: 0x80112233 with style colour
// 0x445566 becomes 0x80445566. With it, the style colour goes to a solid brush and the pen takes
// the outline colour and width.
void CBaseShapeObject::ApplyConvertedStyle(const ConvertedShapeStyle& style, bool freeShape) {
    if (!freeShape) {
        m_Shape.ShapeColor = (m_Shape.ShapeColor & 0xFF000000u) | (style.color & 0xFFFFFF);
        return;
    }
    m_Shape.FillBackground = kBrushSolid;
    m_Shape.BackgroundColor = style.color & 0xFFFFFF;
    m_Shape.BackgroundAlfa = std::clamp(style.opacity, 0, 255);
    m_Shape.ShowRect = style.outline ? 1 : 0;
    m_Shape.ShapeColor = (m_Shape.ShapeColor & 0xFF000000u) | (style.outlineColor & 0xFFFFFF);
    m_Shape.LineWidth = std::max(0, style.penWidth);
    ClearPointGradientCache();
}

void CBaseShapeObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                            SIZE oldSize) {
    CDrawableObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    // Written as a negation so that a NaN factor also returns here. A factor within 1e-6 of 1
    // leaves the pen and the gradient vector alone, whatever the offset and sizes are.
    if (!(std::fabs(factor - 1.0) > 1e-6)) {
        return;
    }
    const double width = std::nearbyint(double(m_Shape.LineWidth) * factor);
    // Width 3 at factor 0.1 rounds to 0 and is raised to 1. The upper limit is tested before the
    // cast because converting a double outside the int32 range is undefined.
    m_Shape.LineWidth = width >= 1.0 ? (width < 1e9 ? std::int32_t(width) : 1000000000) : 1;
    // An old size of 0 keeps the ratio at 1 instead of dividing by zero. Going from 100 to 200
    // wide with offset 5 moves an AbsOffsetX1 of 10 to 25. The relative offsets are not touched.
    const double sx = oldSize.cx != 0 ? double(newSize.cx) / double(oldSize.cx) : 1.0;
    const double sy = oldSize.cy != 0 ? double(newSize.cy) / double(oldSize.cy) : 1.0;
    m_Shape.AbsOffsetX1 = sx * m_Shape.AbsOffsetX1 + offset.x;
    m_Shape.AbsOffsetY1 = sy * m_Shape.AbsOffsetY1 + offset.y;
    m_Shape.AbsOffsetX2 = sx * m_Shape.AbsOffsetX2;
    m_Shape.AbsOffsetY2 = sy * m_Shape.AbsOffsetY2;
}

bool CBaseShapeObject::LoadShapeSettings(CPropertiesReader& reader, CLoadContext* context) {
    // With failed properties the current settings stay as they are and loading still counts as
    // successful.
    if (reader.IsPropertiesFailed()) {
        return true;
    }
    for (const Field& f : kHeadFields) {
        ReadField(reader, f, m_Shape);
    }
    m_ColorStops = ReadStops(reader, kColorKeys);
    if (m_ColorStops.empty()) {
        // Counts of 0 or below, or no stop present: the two default stops, with their own values.
        m_ColorStops = {{0, m_Shape.BackgroundColor | 0xFF000000u, 0},
                        {10000, m_Shape.BackgroundColor2 | 0xFF000000u, 0}};
    }
    m_AlphaStops = ReadStops(reader, kAlphaKeys);
    if (m_AlphaStops.empty()) {
        m_AlphaStops = {{0, GrayToPixel32(m_Shape.BackgroundAlfa), 0},
                        {10000, GrayToPixel32(m_Shape.BackgroundAlfa2), 0}};
    }
    for (const Field& f : kTailFields) {
        ReadField(reader, f, m_Shape);
    }
    ReadField(reader, kAntiAliasing, m_Shape);
    if (GetContainer() != nullptr) {
        std::int32_t patternId = 0;
        reader.ReadIntDef("PatternID", &patternId, 0);
        // Saving writes -1 for no pattern, so ids of 0 and below leave the present pattern in
        // place. A positive id that cannot be looked up passes an empty reference on, which clears
        // the pattern.
        if (patternId > 0) {
            ResourceRef found;
            if (context != nullptr && context->Resources != nullptr) {
                found = context->Resources->FindResourceByStoredID(IResource::kImage, patternId);
            }
            SetResource(0, found);
        }
    }
    return true;
}

// Returns true without writing when the writer has already failed, so false stands only for writes
// that failed in this call. One failed write does not stop the others.
bool CBaseShapeObject::SaveShapeSettings(CPropertiesWriter& writer) {
    if (!writer.GetResult()) {
        return true;
    }
    bool ok = true;
    for (const Field& f : kHeadFields) {
        ok = WriteField(writer, f, m_Shape) && ok;
    }
    ok = WriteStops(writer, kColorKeys, m_ColorStops) && ok;
    ok = WriteStops(writer, kAlphaKeys, m_AlphaStops) && ok;
    for (const Field& f : kTailFields) {
        ok = WriteField(writer, f, m_Shape) && ok;
    }
    ok = writer.WriteInt("PatternID", m_Pattern ? m_Pattern->GetObjectID() : -1) && ok;
    ok = WriteField(writer, kAntiAliasing, m_Shape) && ok;
    return ok;
}
