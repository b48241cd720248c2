/*
 * Draws and edits a line through control points whose stroke is solid, coloured by its points, a
 * gradient or a repeated image. A frame starts in PreparePreOwnBufferedImage, which reads the pen
 * rows into the shape settings and picks the base class's outline drawing or the stroke mesh.
 * Measuring the points fills the segment lengths and flattened curves; BuildPath cuts the visible
 * span out of them, and DrawPathOutline strokes the result by pen mode. What was drawn is kept in
 * m_Rendered, which IsRedrawNeeded compares with the present values. The gradient table is a cache
 * that is emptied on changes and rebuilt on demand, and shared state is guarded by m_Mutex, which
 * is taken again in nested calls.
 */
#include "objects/polyline/PolylineObject.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "model/library/ImageFileChoice.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/polyline/GradientStroke.h"
#include "objects/polyline/PolylineRows.h"
#include "objects/polyline/PolylineSpan.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::pixel::agg_ext::kStopColor1;
using qc::pixel::agg_ext::kStopColor2;
using qc::pixel::agg_ext::kStopColor3;
using qc::pixel::agg_ext::kStopOwnValue;

namespace rows = qc::polyline::rows;
using qc::params::ParamDeclaration;

namespace {

constexpr std::uint64_t kPolylineKindFlag = 0x800000;
constexpr int kBrowseButton = 1002;
constexpr int kBrowseText = 20110, kBrowseIcon = 114, kNotAssignedText = 26696;

// A plain pointer set from outside and not owned here. While it is null, RunGradientEditor returns
// at once and the stops stay as they are.
IPolylineGradientEditor* g_GradientEditor = nullptr;

// Storage key names of one stop list. The stop's index is appended to the last three, so the first
// colour stop is read from PolyColor0, PolyColorPos0 and PolyColorSrc0. ReadStops and WriteStops
// share these names, which keeps loading and saving in step.
struct StopKeys {
    const char* count;
    const char* value;
    const char* position;
    const char* source;
};
constexpr StopKeys kColourKeys{"PolyGradientCount", "PolyColor", "PolyColorPos", "PolyColorSrc"};
constexpr StopKeys kAlphaKeys{"GradientAlfasCount", "PolyAlfa", "PolyAlfaPos", "PolyAlfaSrc"};

// Stops until the stored count, the first missing triple or the ceiling: a count of 2^31 or a
// negative one reads what is there. Positions are clamped to 0 … 10000; a source other than
// 1 … 3 means the stop's own value.
std::vector<GradientStop> ReadStops(CPropertiesReader& r, const StopKeys& keys) {
    // Stays 0 when the count key is absent, which gives an empty list; LoadDrawingSettings then
    // puts the default stops in.
    std::int32_t count = 0;
    r.ReadIntDef(keys.count, &count, 0);
    std::vector<GradientStop> stops;
    for (std::int32_t i = 0; i < count && i < kMaxGradientStops; ++i) {
        const std::string n = std::to_string(i);
        std::int32_t value = 0;
        std::int32_t position = 0;
        std::int32_t source = 0;
        // The three reads are made before the test, not inside it: a short-circuited condition
        // would stop after the first key found and leave the other values unread.
        const bool v = r.ReadInt(keys.value + n, &value);
        const bool p = r.ReadInt(keys.position + n, &position);
        const bool s = r.ReadInt(keys.source + n, &source);
        // A stop with at least one of its keys is kept and the missing parts stay 0, so only a gap
        // of all three keys ends the list.
        if (!v && !p && !s) {
            break;
        }
        if (source < kStopColor1 || source > kStopColor3) {
            source = kStopOwnValue;
        }
        // The value is stored as a signed integer but used as raw colour bits; the cast brings the
        // top bit back, so a stored -1 becomes 0xFFFFFFFF.
        stops.push_back({std::clamp(position, 0, 10000), std::uint32_t(value), source});
    }
    return stops;
}

// Writes the count and then three keys for each stop. The return value is false when any one write
// failed.
bool WriteStops(CPropertiesWriter& w, const StopKeys& keys,
                const std::vector<GradientStop>& stops) {
    bool ok = w.WriteInt(keys.count, std::int32_t(stops.size()));
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const std::string n = std::to_string(i);
        // The write stands before "&& ok" so that it is still carried out after an earlier
        // failure; the other way round, one failed key would drop all later ones.
        ok = w.WriteUInt(keys.value + n, stops[i].value) && ok;
        ok = w.WriteInt(keys.position + n, stops[i].position) && ok;
        ok = w.WriteInt(keys.source + n, stops[i].source) && ok;
    }
    return ok;
}

// a + (b − a) × t, rounded half to even and clamped to 0 … 255.
std::uint32_t LerpByte(std::uint32_t a, std::uint32_t b, double t) {
    // The masks let callers pass a whole colour shifted down, with higher channels still above the
    // low byte. Halfway from 0 to 255 is 127.5, which rounds to 128.
    return std::uint32_t(qc::pixel::agg_ext::LerpChannel(
        std::int32_t(a & 0xFF), std::int32_t(b & 0xFF) - std::int32_t(a & 0xFF), t));
}

// Mixes the three low bytes one by one and leaves the top byte 0, so that a caller can set the
// alpha with an OR. Black and 0xFFFFFF give 0x808080.
std::uint32_t MiddleColour(std::uint32_t a, std::uint32_t b) {
    return LerpByte(a, b, 0.5) | (LerpByte(a >> 8, b >> 8, 0.5) << 8) |
           (LerpByte(a >> 16, b >> 16, 0.5) << 16);
}

// A row without a parameter counts as unchanged, so callers can pass the result of Declared or of
// a cast without a test of their own.
bool Changed(const CBaseParameter* p) {
    return p != nullptr && p->IsChanged();
}

} // namespace

void SetPolylineGradientEditor(IPolylineGradientEditor* editor) {
    g_GradientEditor = editor;
}

IPolylineGradientEditor* GetPolylineGradientEditor() {
    return g_GradientEditor;
}

const ObjectClass CPolylineObject::kClass{
    .id = kClassPolyline,
    .setFlags = kPolylineKindFlag,
    .clearFlags = 0,
    .name = "CPolylineObject",
    .kind = {.flags = 0x1, .name = "CurveLine", .icon = 38, .color1 = 0x8080A8, .order = 8}};

// The order matters: the rows must be declared before SetDefaultStops, which reads the from and to
// colours and opacities out of them. The lists are cleared first because SetDefaultStops appends.
CPolylineObject::CPolylineObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
    GetShapeSettings().Transparency = 0;
    GetShapeSettings().ShapeColor = 0x00FFFFFF;

    DeclareParameters(rows::kRows);

    GetColorStops().clear();
    GetAlphaStops().clear();
    SetDefaultStops(true, true);
}

CPolylineObject::~CPolylineObject() {
    m_GradientTable.clear();
    m_Rendered = {};
    m_PatternImage = {};
}

// Answers for its own name and those of the two shape classes directly, then continues at
// CDrawableObject, so the shape classes' own versions are not asked.
bool CPolylineObject::IsKindOf(std::string_view className) const {
    return className == "CPolylineObject" || className == "CFreeShapeObject" ||
           className == "CBaseShapeObject" || CDrawableObject::IsKindOf(className);
}

// Returns a new object that the caller has to own. What is carried over depends on the flags, as
// described at Copy.
CPolylineObject* CPolylineObject::Clone(int flags) {
    auto* copy = new CPolylineObject;
    copy->Copy(this, flags);
    return copy;
}

void CPolylineObject::Copy(const CDiagramEntity* source, int flags) {
    CFreeShapeObject::Copy(source, flags);
    const auto* polyline = dynamic_cast<const CPolylineObject*>(source);
    if (polyline != nullptr && polyline != this) {
        m_PenWidth = polyline->m_PenWidth;
        // The pattern image goes along for flags 0 or when bit 8 is set; with other flags the
        // object keeps the image it had.
        if (flags == 0 || (flags & 8) != 0) {
            m_PatternImage = polyline->m_PatternImage;
        }
        m_VariableStrokeOff = polyline->m_VariableStrokeOff;
        m_Closed = polyline->m_Closed;
    }
    // The redraw record and the gradient table belong to the earlier content. Emptying them, even
    // when the source is no polyline, makes the next frame build both from the copied values.
    m_Rendered = {};
    m_GradientTable.clear();
}

void CPolylineObject::AssignDefaultName() {
    AssignUniqueName("CPolylineObject");
}

// Index 0 is the pattern image here; other indices are passed on to the base shape. SetResource
// uses the same numbering.
ResourceRef CPolylineObject::GetResource(int index) const {
    if (index == 0) {
        return m_PatternImage;
    }
    return CBaseShapeObject::GetResource(index);
}

bool CPolylineObject::SetResource(int index, const ResourceRef& resource) {
    if (index != 0) {
        return CBaseShapeObject::SetResource(index, resource);
    }
    return SetPatternImage(resource);
}

// Replaces the image and drops the buffered picture first, so that no outcome leaves a picture
// drawn with the former pattern. An empty reference removes the image and counts as success; a
// resource of another kind also removes it but returns false. It takes no lock itself: the loading
// and property code calls it with m_Mutex held.
bool CPolylineObject::SetPatternImage(const ResourceRef& resource) {
    GetBufferedImage().Release();
    if (!resource) {
        m_PatternImage = {};
        return true;
    }
    if (resource->GetKind() != IResource::kImage) {
        m_PatternImage = {};
        return false;
    }
    m_PatternImage = resource;
    return true;
}

void CPolylineObject::PostDrawServiceInRect(void* context, const CRectD& rect) {
    // Held over the whole call, because m_WholePath is a member that BuildPath and the measuring
    // read: another thread's frame must not see it set. BuildPath clears the flag once it has used
    // it, and the line after the base call clears it when no path was built.
    std::lock_guard lock(m_Mutex);
    m_WholePath = true;
    CFreeShapeObject::PostDrawServiceInRect(context, rect);
    m_WholePath = false;
}

// Besides what the base class drops, the gradient table goes too; DrawPathOutline rebuilds an
// empty one when the gradient pen next needs it.
void CPolylineObject::InvalidateCache(bool withChildren) {
    // An edit on the interface thread while a frame is prepared: under the object's lock.
    std::lock_guard lock(m_Mutex);
    CFreeShapeObject::InvalidateCache(withChildren);
    m_GradientTable.clear();
}

bool CPolylineObject::LoadShapeSettings(CPropertiesReader& reader, CLoadContext* context) {
    return LoadDrawingSettings(reader, context);
}

bool CPolylineObject::SaveShapeSettings(CPropertiesWriter& writer) {
    return SaveDrawingSettings(writer);
}

bool CPolylineObject::SaveDrawingSettings(CPropertiesWriter& writer) {
    // As in WriteStops, each write comes before "&& ok", so a failure is reported at the end
    // without cutting the remaining keys off.
    bool ok = WriteStops(writer, kColourKeys, GetColorStops());
    ok = WriteStops(writer, kAlphaKeys, GetAlphaStops()) && ok;
    ok = writer.WriteIntDef("InvertPenColors", GetInvertPenColors(), 0) && ok;
    // The image is stored by its object ID, with -1 for none. Loading looks up only IDs above 0,
    // so -1 comes back as no lookup.
    ok = writer.WriteInt("LPatternID", m_PatternImage ? m_PatternImage->GetObjectID() : -1) && ok;
    return ok;
}

// Reads back what SaveDrawingSettings wrote. The return value tells only whether the LPatternID
// key was there, not whether the image was found.
bool CPolylineObject::LoadDrawingSettings(CPropertiesReader& reader, CLoadContext* context) {
    // RebuildGradientTable below locks the same mutex again on this thread, so m_Mutex has to be
    // of a recursive kind.
    std::lock_guard lock(m_Mutex);
    m_GradientTable.clear();
    GetColorStops() = ReadStops(reader, kColourKeys);
    // The stops are filled in separately: a file with colour stops but no alpha stops keeps its
    // colours and gets only the default alphas.
    if (GetColorStops().empty()) {
        SetDefaultStops(true, false);
    }
    GetAlphaStops() = ReadStops(reader, kAlphaKeys);
    std::int32_t invert = 0;
    reader.ReadIntDef("InvertPenColors", &invert, 0);
    SetInvertPenColors(invert);
    if (GetAlphaStops().empty()) {
        SetDefaultStops(false, true);
    }
    // Comes after both lists and the invert flag are in place, since the table is merged from all
    // three.
    RebuildGradientTable();
    std::int32_t patternId = 0;
    const bool present = reader.ReadInt("LPatternID", &patternId);
    // Without a positive ID, a container and a resource table to search, or when the ID is not
    // found, m_PatternImage is left as it is.
    if (present && patternId > 0 && GetContainer() != nullptr && context != nullptr &&
        context->Resources != nullptr) {
        if (ResourceRef found =
                context->Resources->FindResourceByStoredID(IResource::kImage, patternId)) {
            SetPatternImage(found);
        }
    }
    if (const auto* check = dynamic_cast<const CParameterCatBool*>(Declared(rows::kVariable))) {
        // The member is the opposite of the check box: a ticked box means the variable stroke is
        // on, so the off flag becomes false.
        m_VariableStrokeOff = !check->GetFirstKeyValue();
    }
    return present;
}

// Gives a row's whole-number value for the present moment. A single-value parameter is read
// straight from its key 0; others are evaluated at the object's local cursor time and rounded,
// halves away from zero, so 2.5 gives 3.
std::int32_t CPolylineObject::EvaluateLong(const ParamDeclaration& row) const {
    int time = 0;
    GetLocalCursorTime(&time);
    const CBaseParameter* p = Declared(row);
    if (const auto* single = dynamic_cast<const CSingleValueParameter<std::int32_t>*>(p)) {
        std::int32_t v = 0;
        single->GetKeyValue(0, &v);
        return v;
    }
    return std::int32_t(std::lround(GetLongParamValueAt(p, time, GetDuration())));
}

// The colour at the cursor time with the top byte cut off. Callers rely on that byte being 0 when
// they OR an alpha into it.
std::uint32_t CPolylineObject::EvaluateColour(const ParamDeclaration& row) const {
    int time = 0;
    GetLocalCursorTime(&time);
    return GetColorParamValueAt(Declared(row), time, GetDuration()) & 0xFFFFFF;
}

void CPolylineObject::ApproximateAlways() {
    if (CBaseParameter* p = Declared(rows::kApproximate))
        p->SetKeyValue(0, std::int32_t(1));
}

CBaseParameter* CPolylineObject::ConvertedOpacity() {
    return Declared(rows::kOpacity);
}

std::int32_t CPolylineObject::GetPenMode() const {
    return EvaluateLong(rows::kPen);
}

// Collects the colour, weight and width a point has of its own at the cursor time. Without a
// point, or when one of the four value parameters is missing, the default style comes back, so
// callers need no null test.
qc::polyline::PolylinePointStyle
CPolylineObject::EvaluatePointStyle(const CServicePoint* point) const {
    qc::polyline::PolylinePointStyle style;
    if (point == nullptr) {
        return style;
    }
    const CTrackingPoint::PolylineParameters own = point->GetPolylineParameters();
    const CBaseParameter* colour = own.colour;
    const CBaseParameter* opacity = own.opacity;
    const CBaseParameter* weight = own.weight;
    const CBaseParameter* width = own.width;
    if (!colour || !opacity || !weight || !width) {
        return style;
    }
    // A missing parameter, or one that is not a check box, counts as not ticked.
    const auto checked = [&](const CBaseParameter* check) {
        const auto* box = dynamic_cast<const CParameterCatBool*>(check);
        return box != nullptr && box->GetFirstKeyValue() != 0;
    };
    int time = 0;
    GetLocalCursorTime(&time);
    const int duration = GetDuration();
    // A value that is not finite becomes 0. The clamp and lround below depend on this, since NaN
    // passes through a clamp and has no integer to round to.
    const auto value = [&](const CBaseParameter* p) {
        const double v = GetLongParamValueAt(p, time, duration);
        return std::isfinite(v) ? v : 0.0;
    };
    style.colourOn = checked(own.colourOn);
    if (style.colourOn) {
        // The opacity is limited to one byte before it is shifted into the top 8 bits; a larger
        // number would spill out of the alpha. Opacity 255 with colour 0x0000FF gives 0xFF0000FF.
        const double alpha = std::clamp(value(opacity), 0.0, 255.0);
        style.colour = (GetColorParamValueAt(colour, time, duration) & 0xFFFFFF) |
                       (std::uint32_t(std::lround(alpha)) << 24);
        // Weight and width are kept in hundredths: a value of 150 becomes 1.5. Each is filled in
        // only when its switch is on, so a reader has to look at colourOn or widthOn first.
        style.weight = value(weight) * 0.01;
    }
    style.widthOn = checked(own.widthOn);
    if (style.widthOn) {
        style.width = value(width) * 0.01;
    }
    return style;
}

// Appends a stop at each end of the range 0 … 10000, tagged as first and second colour instead of
// holding an own value. Nothing is cleared here, so the chosen list should be empty beforehand, as
// it is in the constructor and in loading.
void CPolylineObject::SetDefaultStops(bool colours, bool alphas) {
    if (colours) {
        GetColorStops().push_back(
            {0, EvaluateColour(rows::kColourFrom) | 0xFF000000u, kStopColor1});
        GetColorStops().push_back(
            {10000, EvaluateColour(rows::kColourTo) | 0xFF000000u, kStopColor2});
    }
    if (alphas) {
        GetAlphaStops().push_back(
            {0, GrayToPixel32(EvaluateLong(rows::kOpacityFrom)), kStopColor1});
        GetAlphaStops().push_back(
            {10000, GrayToPixel32(EvaluateLong(rows::kOpacityTo)), kStopColor2});
    }
}

// Evaluates the two end colours and opacities at the cursor time and derives a third entry halfway
// between them. The gradient editor and the table are both fed from this.
IPolylineGradientEditor::Values CPolylineObject::EvaluateGradientValues() const {
    IPolylineGradientEditor::Values v;
    v.colours[0] = EvaluateColour(rows::kColourFrom);
    v.colours[1] = EvaluateColour(rows::kColourTo);
    v.opacities[0] = std::uint32_t(std::clamp(EvaluateLong(rows::kOpacityFrom), 0, 255));
    v.opacities[1] = std::uint32_t(std::clamp(EvaluateLong(rows::kOpacityTo), 0, 255));
    v.opacities[2] = LerpByte(v.opacities[0], v.opacities[1], 0.5);
    // Only the third colour carries its opacity in the top byte; the first two have 0 there. From
    // black at opacity 0 to white at 255 the middle is 0x80808080.
    v.colours[2] = MiddleColour(v.colours[0], v.colours[1]) | (v.opacities[2] << 24);
    return v;
}

// Merges the colour and alpha stops into the one table the gradient pen draws from. Either array
// may be null and is then evaluated from the rows; an array passed in must hold three entries.
void CPolylineObject::RebuildGradientTable(const std::uint32_t* colours,
                                           const std::uint32_t* opacities) {
    std::lock_guard lock(m_Mutex);
    m_GradientTable.clear();
    // With fewer than two colour stops there is nothing to blend, and the table stays empty.
    if (GetColorStops().size() < 2) {
        return;
    }
    const IPolylineGradientEditor::Values evaluated = colours == nullptr || opacities == nullptr
                                                          ? EvaluateGradientValues()
                                                          : IPolylineGradientEditor::Values{};
    const std::uint32_t* c = colours != nullptr ? colours : evaluated.colours;
    const std::uint32_t* o = opacities != nullptr ? opacities : evaluated.opacities;
    // The opacities are plain bytes and are moved to the top 8 bits here: 128 becomes 0x80000000.
    const std::uint32_t alphas[3] = {(o[0] & 0xFF) << 24, (o[1] & 0xFF) << 24, (o[2] & 0xFF) << 24};
    // A reversed direction and the invert flag cancel each other: direction -1 with the flag at 1
    // gives no inversion, while either of them alone gives one.
    const bool invert = (EvaluateLong(rows::kDirection) == -1) != (GetInvertPenColors() == 1);
    qc::pixel::agg_ext::MergeGradientStops(invert, c, alphas, GetColorStops(), GetAlphaStops(),
                                           &m_GradientTable, nullptr);
}

void CPolylineObject::SetLineColor(std::uint32_t colour) {
    if (auto* p = dynamic_cast<CParameterComplexColor*>(Declared(rows::kColour))) {
        // The colour goes into every key, so an animated pen colour becomes the same at all its
        // keys. The top byte is cut off because opacity has a row of its own.
        for (int i = 0; i < p->GetKeyPointCount(); ++i) {
            p->SetKeyValue(i, colour & 0xFFFFFF);
        }
    }
}

// Sets the flag and brings the check box into line with it; the box shows the opposite, 0 for off
// being true.
void CPolylineObject::SetVariableStrokeOff(bool off) {
    m_VariableStrokeOff = off;
    if (auto* check = dynamic_cast<CParameterCatBool*>(Declared(rows::kVariable))) {
        check->SetChecked(off ? 0 : 1, true);
    }
}

// Shows the rows the given pen uses and hides the others. Point colours leave the width row alone
// visible out of these groups, and the pen that draws only the path has none of them.
void CPolylineObject::UpdatePenModeItems(int penMode) {
    // The second argument says whether the rows are to be seen, hence the negation when the item
    // is set.
    auto hide = [&](std::initializer_list<const ParamDeclaration*> keys, bool shown) {
        for (const ParamDeclaration* row : keys) {
            if (CBaseParameter* p = Declared(*row)) {
                p->SetItemHidden(!shown);
            }
        }
    };
    hide({&rows::kImage, &rows::kImageOffset, &rows::kImageScale, &rows::kImageX, &rows::kImageY},
         penMode == kPenImage);
    hide({&rows::kAntialiasing, &rows::kColour, &rows::kOpacity}, penMode == kPenSolid);
    hide({&rows::kWidth},
         penMode == kPenSolid || penMode == kPenPointColours || penMode == kPenGradient);
    hide({&rows::kGradientButton, &rows::kColourFrom, &rows::kOpacityFrom, &rows::kColourTo,
          &rows::kOpacityTo},
         penMode == kPenGradient);
    UpdatePatternItems();
}

// Without an image, which the row shows as a negative value, the scale and offset rows are locked,
// as they would have nothing to act on.
void CPolylineObject::UpdatePatternItems() {
    const bool none = EvaluateLong(rows::kImage) < 0;
    for (const ParamDeclaration* row :
         {&rows::kImageScale, &rows::kImageX, &rows::kImageY, &rows::kImageOffset}) {
        if (CBaseParameter* p = Declared(*row)) {
            p->SetItemReadOnly(none);
        }
    }
}

// Locks the variable stroke's rows when that stroke is off or the image pen is in use, because
// both cases are drawn by the outline road in PreparePreOwnBufferedImage, not by the mesh.
void CPolylineObject::UpdateVariableItems(bool imagePen) {
    const bool locked = m_VariableStrokeOff || imagePen;
    for (const ParamDeclaration* row :
         {&rows::kCap, &rows::kRound, &rows::kCapMode, &rows::kUseFeather, &rows::kConstantWeight,
          &rows::kApproximation, &rows::kProcessing, &rows::kUseMax, &rows::kApproximate,
          &rows::kFixCorners, &rows::kUseBlur}) {
        if (CBaseParameter* p = Declared(*row)) {
            p->SetItemReadOnly(locked);
        }
    }
    // Feather and blur need their own switch as well: the level can be edited only when the group
    // is unlocked and its switch is not 0.
    if (CBaseParameter* p = Declared(rows::kFeather)) {
        p->SetItemReadOnly(locked || EvaluateLong(rows::kUseFeather) == 0);
    }
    if (CBaseParameter* p = Declared(rows::kBlur)) {
        p->SetItemReadOnly(locked || EvaluateLong(rows::kUseBlur) == 0);
    }
}

// Reacts to the parameters' own changed marks, not to the item passed in, so one call can handle
// several changes. The result is true only when the pattern image was replaced, which makes the
// calling overload refill the grid.
bool CPolylineObject::OnPropertyChanged(CBaseParameter* /*item*/, bool browse) {
    bool result = false;
    const std::int32_t penMode = GetPenMode();
    const bool imagePen = penMode == kPenImage;
    if (Changed(Declared(rows::kPen))) {
        UpdatePenModeItems(penMode);
        // The end colours may have changed while another pen was active, so the table is made anew
        // when the gradient pen is chosen.
        if (penMode == kPenGradient) {
            RebuildGradientTable();
        }
        UpdateVariableItems(imagePen);
    }
    if (Changed(Declared(rows::kUseFeather))) {
        if (CBaseParameter* p = Declared(rows::kFeather)) {
            p->SetItemReadOnly(EvaluateLong(rows::kUseFeather) == 0);
        }
    }
    if (Changed(Declared(rows::kUseBlur))) {
        if (CBaseParameter* p = Declared(rows::kBlur)) {
            p->SetItemReadOnly(EvaluateLong(rows::kUseBlur) == 0);
        }
    }
    // The declaration is part of the condition: a row that is missing or no check box gives null,
    // which Changed takes as unchanged.
    if (auto* check = dynamic_cast<CParameterCatBool*>(Declared(rows::kVariable)); Changed(check)) {
        std::lock_guard lock(m_Mutex);
        // The image pen has no variable stroke, so a tick is taken back at once and the flag stays
        // on off.
        if (imagePen) {
            check->SetChecked(0, true);
            m_VariableStrokeOff = true;
        } else {
            m_VariableStrokeOff = !check->GetFirstKeyValue();
        }
        UpdateVariableItems(imagePen);
    }
    if (Changed(Declared(rows::kGradientButton))) {
        RunGradientEditor();
    }
    if (auto* image = dynamic_cast<CParameterEnum*>(Declared(rows::kImage));
        image && (browse || Changed(image))) {
        std::int32_t chosen = -1;
        image->GetKeyValue(0, &chosen);
        // The ID of the image in use, or -1 for none; the list's entry is compared with it and put
        // back to it.
        const std::int32_t current = m_PatternImage ? m_PatternImage->GetObjectID() : -1;
        if (browse) {
            auto library = std::dynamic_pointer_cast<CResourceLibrary>(GetResourceLibrary());
            // The file dialog runs before the lock is taken, so a frame can go on being prepared
            // while the user chooses.
            const qc::library::ImageFileChoice choice = qc::library::ChooseImageFile(library.get());
            if (choice.image) {
                std::lock_guard lock(m_Mutex);
                SetPatternImage(ResourceRef(choice.image.Get()));
                result = true;
            } else {
                // Nothing was chosen: both the parameter and its grid item go back to the image in
                // use.
                image->SetKeyValue(0, current);
                SetParamItemEnumValue(image, current);
            }
        } else if (chosen != current) {
            std::lock_guard lock(m_Mutex);
            // IDs start at 1 here, so 0 and below mean "not assigned" and are stored alike as -1.
            // The read-only rows are updated on the spot, since this branch does not ask for a
            // refilled grid.
            if (chosen < 1) {
                SetPatternImage({});
                image->SetKeyValue(0, std::int32_t(-1));
                UpdatePatternItems();
            } else {
                ResourceRef found;
                auto library = std::dynamic_pointer_cast<CResourceLibrary>(GetResourceLibrary());
                if (library) {
                    if (ResourceObjectRef image =
                            library->FindResourceByID(chosen, kResourceImage)) {
                        found = ResourceRef(image.Get());
                    }
                }
                // When there is no library or it does not know the ID, the reference is still
                // empty and the pattern image is removed.
                SetPatternImage(found);
                result = true;
            }
        }
    }
    // The direction decides whether the table is inverted. Emptying it is enough, because
    // DrawPathOutline rebuilds an empty table before it draws.
    if (Changed(Declared(rows::kDirection))) {
        std::lock_guard lock(m_Mutex);
        m_GradientTable.clear();
    }
    if (Changed(Declared(rows::kColourFrom)) || Changed(Declared(rows::kOpacityFrom)) ||
        Changed(Declared(rows::kColourTo)) || Changed(Declared(rows::kOpacityTo))) {
        RebuildGradientTable();
    }
    return result;
}

// Lets the user edit the stops and then rebuilds the table, whatever the answer was.
void CPolylineObject::RunGradientEditor() {
    if (g_GradientEditor == nullptr) {
        return;
    }
    // Evaluated once and used twice: the colours the editor shows are the same ones the table is
    // rebuilt with at the end, even if the cursor moves meanwhile.
    const IPolylineGradientEditor::Values values = EvaluateGradientValues();
    std::vector<GradientStop> colours;
    std::vector<GradientStop> alphas;
    std::int32_t invert = 0;
    {
        // The lock covers just the copying. It is not held while the editor runs, so drawing is
        // not blocked for as long as the dialog stays open.
        std::lock_guard lock(m_Mutex);
        colours = GetColorStops();
        alphas = GetAlphaStops();
        invert = GetInvertPenColors();
    }
    // The editor works on copies; the object takes the result under its lock, so a frame being
    // prepared never sees a half-edited list.
    std::vector<GradientStop> editedColours = colours;
    std::vector<GradientStop> editedAlphas = alphas;
    std::int32_t editedInvert = invert;
    const int answer = g_GradientEditor->Run(editedColours, editedAlphas, editedInvert, values);
    std::lock_guard lock(m_Mutex);
    if (answer == 1) {
        // Accepted stops are put in order of position before they are stored, so the object's
        // lists do not depend on the order in which the editor returns them.
        std::sort(editedColours.begin(), editedColours.end(), qc::pixel::agg_ext::StopPositionLess);
        std::sort(editedAlphas.begin(), editedAlphas.end(), qc::pixel::agg_ext::StopPositionLess);
        GetColorStops() = std::move(editedColours);
        GetAlphaStops() = std::move(editedAlphas);
        SetInvertPenColors(editedInvert);
    } else {
        // Any answer other than 1 restores the lists and the flag copied before the editor ran.
        GetColorStops() = std::move(colours);
        GetAlphaStops() = std::move(alphas);
        SetInvertPenColors(invert);
    }
    RebuildGradientTable(values.colours, values.opacities);
}

// Measures in the object's own coordinates, without its motion; AddTextPath measures with the
// motion applied.
void CPolylineObject::MeasureControlPointSegments(const std::vector<CServicePoint*>& points) {
    MeasureMappedSegments(points, false);
}

CPointD CPolylineObject::TransformControlPoint(CPointD point) const {
    // The object's rectangle through its turn, motion and transforms gives a quadrangle; the
    // point keeps its place in it (exact for the moves, turns and scalings the transforms make).
    const CRectD r = GetRectF();
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    std::vector<CPointD> corners;
    GetOutline(1.0, r, &corners, 0);
    // Without four corners, or with no width or height to divide by, the point is returned
    // unmoved.
    if (corners.size() != 4 || w == 0 || h == 0) {
        return point;
    }
    // The place in the rectangle as fractions. In a rectangle from 0 to 100 by 0 to 50 the point
    // (25, 25) has u = 0.25 and v = 0.5; if the corners have moved 10 to the right, the result is
    // (35, 25).
    const double u = (point.x - r.left) / w;
    const double v = (point.y - r.top) / h;
    const auto along = [](const CPointD& a, const CPointD& b, double t) {
        return CPointD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    // The corners run round the outline, so the bottom edge goes from corner 3 to corner 2 to
    // point the same way as the top one. Taking them in index order would mirror it.
    const CPointD top = along(corners[0], corners[1], u);
    const CPointD bottom = along(corners[3], corners[2], u);
    return along(top, bottom, v);
}

// Turns the points into nodes, has them flattened and measured, and stores the results where
// BuildPath looks for them: the lengths and the closed flag in the object, the flattened curve in
// each point.
void CPolylineObject::MeasureMappedSegments(const std::vector<CServicePoint*>& points,
                                            bool transformed) {
    using qc::polyline::MeasureNode;
    const auto map = [&](double x, double y) {
        if (!transformed) {
            return qc::polyline::Point{x, y};
        }
        const CPointD q = TransformControlPoint({x, y});
        return qc::polyline::Point{q.x, q.y};
    };
    std::vector<MeasureNode> nodes;
    nodes.reserve(points.size());
    for (const CServicePoint* p : points) {
        const double x = p->GetLeft();
        const double y = p->GetTop();
        // The handles are stored as offsets from their point. They are added to it before the
        // mapping, because a mapping that moves or turns applies to positions, not to bare
        // offsets.
        const CPHandles& cp = p->m_CP;
        nodes.push_back(
            {map(x, y),
             map(x + cp.X(CServicePointData::RedHandle), y + cp.Y(CServicePointData::RedHandle)),
             map(x + cp.X(CServicePointData::GreenHandle),
                 y + cp.Y(CServicePointData::GreenHandle))});
    }
    qc::polyline::MeasureOptions options;
    options.approximation = ApproximationSamples();
    // The first point alone decides whether the path is closed; an empty list counts as open.
    options.closed = !points.empty() && points.front()->IsClosedPolygon();
    // Corners are smoothed only for the variable stroke, and not when the whole path is asked for.
    options.smoothCorners =
        EvaluateLong(rows::kFixCorners) != 0 && !m_VariableStrokeOff && !m_WholePath;
    qc::polyline::MeasuredPath path = qc::polyline::MeasureSegments(nodes, options);
    m_PathLength = path.total;
    // One point has no segment: its flattened curve is emptied, and the lengths and the closed
    // flag keep their former values. BuildPath stops at fewer than two records before it reads
    // them.
    if (points.size() < 2) {
        if (points.size() == 1) {
            points.front()->m_PathPoints.clear();
        }
        return;
    }
    m_Closed = options.closed;
    m_SegmentLengths = std::move(path.lengths);
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto& out = points[i]->m_PathPoints;
        out.clear();
        out.reserve(path.flattened[i].size());
        for (const qc::polyline::Point& q : path.flattened[i]) {
            out.push_back({q.x, q.y});
        }
    }
}

// How far the stroke may reach beyond the path. The two percent rows are in tenths, so 1000 means
// 100 %: a pattern 40 pixels wide at zoom 2 with X at 500 and scale at 1000 adds 40 × 2 × 0.5 × 1
// = 40 to the width. Without a usable image the width alone counts.
double CPolylineObject::GetStrokeMargin(double width) const {
    // The image pen reaches out by the pattern's scaled width.
    if (m_FramePenMode == kPenImage)
        if (auto* resource = dynamic_cast<CResourceImage*>(m_PatternImage.Get());
            resource && resource->EnsureImage())
            return width + resource->GetImage().Width() * GetZoom() * EvaluateLong(rows::kImageX) /
                               10.0 * 0.01 * EvaluateLong(rows::kImageScale) / 10.0 * 0.01;
    return width;
}

bool CPolylineObject::PointsChanged(const std::vector<ShapePointRecord>& records) const {
    return IsRedrawNeeded(records);
}

// Compares what would be drawn now with the record of the last redraw, going from tests that hold
// for all pens to those of single pens. The present colour and width must already be in the shape
// settings and m_PenWidth, as PreparePreOwnBufferedImage arranges.
bool CPolylineObject::IsRedrawNeeded(const std::vector<ShapePointRecord>& records) const {
    if (CFreeShapeObject::PointsChanged(records)) {
        return true;
    }
    const std::int32_t mode = GetPenMode();
    // A negative mode in the record means that there is no finished redraw to compare with.
    if (m_Rendered.penMode < 0 || m_Rendered.penMode != mode) {
        return true;
    }
    // The span and direction change the path itself.
    if (m_Rendered.patternSettings[0] != std::uint32_t(EvaluateLong(rows::kStart)) ||
        m_Rendered.patternSettings[1] != std::uint32_t(EvaluateLong(rows::kLength)) ||
        m_Rendered.patternSettings[2] != std::uint32_t(EvaluateLong(rows::kDirection)) ||
        m_Rendered.patternSettings[3] != std::uint32_t(EvaluateLong(rows::kAntialiasing))) {
        return true;
    }
    int time = 0;
    GetLocalCursorTime(&time);
    // Per-point widths do not count when the variable stroke is off or keeps a constant weight.
    const bool fixedWidth = m_VariableStrokeOff || EvaluateLong(rows::kConstantWeight) != 0;
    // These pens take no colour from the points, and with a fixed width no width either, so the
    // comparison point by point is left out.
    if ((mode == kPenSolid || mode == kPenImage || mode == kPenPathOnly) && fixedWidth) {
        if (mode == kPenImage) {
            for (const ParamDeclaration* row :
                 {&rows::kImageScale, &rows::kImageX, &rows::kImageY, &rows::kImageOffset}) {
                const CBaseParameter* p = Declared(*row);
                // The image rows are not part of the record, so an animated one asks for a redraw
                // each time, even where its value happens to stand still.
                if (p != nullptr && p->IsAnimated()) {
                    return true;
                }
            }
        }
    } else {
        // The points' styles against those of the last redraw.
        if (records.size() != m_PointSnapshot.size() ||
            records.size() != m_Rendered.pointEntries.size()) {
            // The sizes have to agree before the loop, which uses one index for both lists.
            return true;
        }
        const bool colours = mode == kPenPointColours || mode == kPenGradient;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const qc::polyline::PolylinePointStyle now = EvaluatePointStyle(records[i].point);
            const qc::polyline::PolylinePointStyle& was = m_Rendered.pointEntries[i];
            // A value counts only while its switch is on: changing the colour of a point whose
            // colour is off does not cause a redraw.
            if (colours &&
                (now.colourOn != was.colourOn ||
                 (now.colourOn && (now.colour != was.colour || now.weight != was.weight)))) {
                return true;
            }
            if (!fixedWidth &&
                (now.widthOn != was.widthOn || (now.widthOn && now.width != was.width))) {
                return true;
            }
        }
    }
    // Neither pen uses the solid colour or the pen width, so the tests that follow do not concern
    // them.
    if (mode == kPenImage || mode == kPenPathOnly) {
        return false;
    }
    const ShapeSettings& s = GetShapeSettings();
    if (m_VariableStrokeOff) {
        if (mode == kPenPointColours || mode == kPenGradient) {
            return false;
        }
        return !m_Rendered.colourSet || !m_Rendered.widthSet ||
               m_Rendered.penColour != s.ShapeColor || m_Rendered.penWidth != m_PenWidth;
    }
    if (!m_Rendered.colourSet || !m_Rendered.widthSet || m_Rendered.penColour != s.ShapeColor ||
        m_Rendered.penWidth != m_PenWidth) {
        return true;
    }
    // The stroke mesh also depends on the feather and blur levels and on the clip borders.
    const auto level = [&](const ParamDeclaration& on, const ParamDeclaration& value, bool set,
                           double recorded) {
        if (EvaluateLong(on) == 0) {
            return set;
        }
        const CBaseParameter* p = Declared(value);
        return p != nullptr && (!set || GetDoubleParamValueAt(p, time, GetDuration()) != recorded);
    };
    return level(rows::kUseFeather, rows::kFeather, m_Rendered.featherSet,
                 m_Rendered.featherLevel) ||
           level(rows::kUseBlur, rows::kBlur, m_Rendered.blurSet, m_Rendered.blurLevel) ||
           !m_Rendered.clipBordersSet || m_Rendered.clipBorders != GetClipBorders();
}

// Measures the points and notes the zoom this was done for, under the lock because the lengths and
// curves are read while a frame is built.
void CPolylineObject::UpdateCurves(const std::vector<CServicePoint*>& points, double zoom) {
    std::lock_guard lock(m_Mutex);
    MeasureControlPointSegments(points);
    m_CurvesValid = true;
    m_CurveScale = zoom;
}

// Adds the visible part of the line to the path and prepares the segment styles for
// DrawPathOutline. Variant 0 takes the records' placed positions and scales by the zoom; other
// variants take the object's own positions less the origin, at scale 1. The points must have been
// measured before.
void CPolylineObject::BuildPath(int variant, ShapePath& path,
                                const std::vector<ShapePointRecord>& records, double zoom,
                                CPointD origin) {
    std::lock_guard lock(m_Mutex);
    m_VisibleStart = 0;
    m_VisibleLength = 1;
    m_CurvesValid = true;
    m_CurveScale = zoom;
    const std::size_t count = records.size();
    // The lengths come from the last measuring. If their number differs from that of the records,
    // they belong to another set of points, and no path is built.
    if (count < 2 || m_SegmentLengths.size() != count) {
        m_WholePath = false;
        return;
    }
    qc::polyline::SpanSettings settings;
    // Start and length are stored in tenths: 250 stands for 25.0. The direction is reduced to -1
    // or 1, with anything but -1 taken as forward.
    settings.start = EvaluateLong(rows::kStart) / 10.0;
    settings.length = EvaluateLong(rows::kLength) / 10.0;
    settings.direction = EvaluateLong(rows::kDirection) == -1 ? -1 : 1;
    settings.closed = m_Closed;
    settings.wholePath = m_WholePath;
    qc::polyline::VisibleSpan span =
        qc::polyline::ComputeVisibleSpan(m_SegmentLengths, m_PathLength, settings);
    m_VisibleLength = span.visibleLength;
    // The request for the whole path holds for one build only.
    m_WholePath = false;
    // The points' styles, for this redraw and the next redraw test.
    std::vector<qc::polyline::PolylinePointStyle> styles;
    std::vector<bool> trackStarts;
    styles.reserve(count);
    trackStarts.reserve(count);
    bool anyColour = false;
    for (const ShapePointRecord& r : records) {
        styles.push_back(EvaluatePointStyle(r.point));
        trackStarts.push_back(r.TrackStartPoint != 0);
        anyColour = anyColour || styles.back().colourOn;
    }
    // Copied before the lists are rotated below, so that the styles stay in the order of the
    // records; IsRedrawNeeded compares the two by index.
    m_Rendered.collecting = styles;
    // Point colours without any coloured point: drawn like the solid pen.
    if (m_FramePenMode == kPenPointColours && !anyColour) {
        // Changes the mode for this frame only. DrawPathOutline then takes the solid branch, while
        // the record keeps the mode the user set.
        m_FramePenMode = kPenPathOnly;
    }
    m_SegmentStyles.clear();
    m_StyleLengths.clear();
    // An empty span leaves the path without vertices and, as the styles were just cleared, also
    // nothing for the point colours to draw.
    if (span.empty) {
        return;
    }
    const double scale = variant == 0 ? zoom : 1.0;
    std::vector<qc::polyline::Point> positions;
    std::vector<std::vector<qc::polyline::Point>> flattened;
    positions.reserve(count);
    flattened.reserve(count);
    for (const ShapePointRecord& r : records) {
        positions.push_back(variant == 0
                                ? qc::polyline::Point{r.x, r.y}
                                : qc::polyline::Point{r.ownLeft - origin.x, r.ownTop - origin.y});
        std::vector<qc::polyline::Point> list;
        if (r.point != nullptr) {
            for (const CPointD& q : r.point->m_PathPoints) {
                list.push_back({q.x, q.y});
            }
        }
        flattened.push_back(std::move(list));
    }
    qc::polyline::PolylineCut cut = span.cut;
    m_StyleLengths = m_SegmentLengths;
    if (span.whole) {
        cut = {};
        // A closed path has one segment more, from the last point back to the first: four points
        // give 4 segments when closed and 3 when open.
        cut.wholeSegments = std::int64_t(m_Closed ? count : count - 1);
    } else {
        // Moves the point where the visible part begins to the front. The four lists must turn by
        // the same amount, or curves and styles would go to the wrong points: with a rotation of
        // 2, A B C D becomes C D A B in each of them.
        const auto by = std::ptrdiff_t(span.rotation);
        std::rotate(positions.begin(), positions.begin() + by, positions.end());
        std::rotate(flattened.begin(), flattened.begin() + by, flattened.end());
        std::rotate(styles.begin(), styles.begin() + by, styles.end());
        std::rotate(trackStarts.begin(), trackStarts.begin() + by, trackStarts.end());
        if (span.lengths.size() == count) {
            m_StyleLengths = span.lengths;
        }
        // Where in its first segment the visible part starts. DrawPathOutline multiplies it by the
        // zoom to set the colours' starting position.
        m_VisibleStart = cut.startOffset;
    }
    const qc::polyline::StyleInput styleInput{&styles, &m_StyleLengths, &trackStarts, m_Closed,
                                              GetShapeSettings().ShapeColor};
    qc::polyline::BuildSegmentStyles(styleInput, cut, m_SegmentStyles);
    const std::vector<qc::polyline::StrokePoint> vertices =
        qc::polyline::EmitVisiblePath(cut, positions, flattened, scale, {origin.x, origin.y});
    // The first vertex that is finite opens the path, whatever its index. Vertices that are not
    // finite are left out, and so is one equal to its predecessor, which would give a segment of
    // no length and no direction.
    bool first = true;
    double lastX = 0;
    double lastY = 0;
    for (const qc::polyline::StrokePoint& v : vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
            continue;
        }
        if (first) {
            path.move_to(v.x, v.y);
            first = false;
        } else if (v.x != lastX || v.y != lastY) {
            path.line_to(v.x, v.y);
        }
        lastX = v.x;
        lastY = v.y;
    }
    // Only a complete closed line is joined up; a visible part of one keeps two ends. Without a
    // vertex there is nothing to close.
    if (span.whole && m_Closed && !first) {
        path.close_polygon();
    }
}

// Strokes the built path by the frame's pen mode, which BuildPath may have changed from the one
// set. It relies on the styles, lengths and visible start that BuildPath left behind.
void CPolylineObject::DrawPathOutline(ShapePath& path, double penWidth, ShapeRenderTarget& target) {
    // Solid and point-colour pens without coloured points stroke in the pen colour; the gradient
    // and image pens have renderers of their own.
    if (m_FramePenMode == kPenPointColours) {
        // The points' styles along the path, their ends at the running sum of the lengths.
        if (m_SegmentStyles.empty() || m_SegmentStyles.size() != m_StyleLengths.size()) {
            return;
        }
        const double z = GetZoom();
        // Works on copies, so the members stay at zoom 1 and can be scaled afresh for another
        // call. Lengths 10 and 20 at zoom 2 become 20 and 40, with the segments ending at 20 and
        // 60 and a total of 60.
        std::vector<qc::polyline::PolylineSegmentStyle> styles = m_SegmentStyles;
        std::vector<double> lengths = m_StyleLengths;
        double sum = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            lengths[i] *= z;
            sum += lengths[i];
            styles[i].endPosition = sum;
        }
        qc::polyline::DrawGradientOutline(path, penWidth, styles, lengths, sum, z * m_VisibleStart,
                                          GetShapeSettings().ShapeColor, target);
    } else if (m_FramePenMode == kPenSolid || m_FramePenMode == kPenPathOnly) {
        // The solid pen, and point colours without any coloured point.
        CFreeShapeObject::DrawPathOutline(path, penWidth, target);
    } else if (m_FramePenMode == kPenGradient && !m_SegmentLengths.empty()) {
        // The table may have been emptied by a copy, a change of direction or an invalidated
        // cache, so it is made here at the latest.
        if (m_GradientTable.empty()) {
            RebuildGradientTable();
        }
        std::vector<qc::polyline::PolylineSegmentStyle> styles;
        std::vector<double> lengths;
        double start = 0;
        // The whole length and the visible part are both passed, so that the gradient is laid out
        // for the part that is drawn; start comes back as the pattern's position at the first
        // vertex.
        const double total = qc::polyline::BuildGradientSegments(
            m_GradientTable, GetZoom(), m_PathLength, m_VisibleLength, m_VisibleStart, styles,
            lengths, start);
        qc::polyline::DrawGradientOutline(path, penWidth, styles, lengths, total, start,
                                          GetShapeSettings().ShapeColor, target);
    } else if (m_FramePenMode == kPenImage) {
        DrawImagePen(path, target);
    }
}

void CPolylineObject::DrawImagePen(ShapePath& path, ShapeRenderTarget& target) {
    auto* resource = dynamic_cast<CResourceImage*>(m_PatternImage.Get());
    if (!resource || !resource->EnsureImage())
        return;
    CBufferedImage& image = resource->GetImage();
    std::uint8_t* bits = nullptr;
    {
        std::lock_guard lock(image.Lock());
        bits = image.GetBits();
    }
    // The stroke reads four bytes for a pixel, so an image of another depth is not drawn.
    if (!bits || image.BitsPerPixel() != 32)
        return;
    // Percent values after their divider.
    const double z = GetZoom();
    // The rows hold tenths of a percent, so 500 gives k = 0.5. With X at 1000 and zoom 2, sx is
    // 100 × 0.5 × 2 × 0.01 = 1.
    const double k = EvaluateLong(rows::kImageScale) / 10.0 * 0.01;
    const double sx = EvaluateLong(rows::kImageX) / 10.0 * k * z * 0.01;
    const double sy = EvaluateLong(rows::kImageY) / 10.0 * k * z * 0.01;
    // The offset is a share of the pattern's width in its own pixels, free of scale and zoom: 250
    // on a pattern 40 pixels wide starts at pixel 10.
    const double start = EvaluateLong(rows::kImageOffset) / 10.0 * 0.01 * image.Width();
    // If both factors are 1 the pattern is used as it is; the height of 0 passed below turns the
    // resampling off.
    const bool scaled = sx != 1.0 || sy != 1.0;
    qc::polyline::DrawImagePatternStroke(path, bits, image.Width(), image.Height(), image.Stride(),
                                         scaled ? image.Height() * sy : 0.0, scaled ? sx : 1.0,
                                         start, target);
}

// Prepares a frame: reads the pen into the shape settings, draws by one of two roads and records
// what was drawn. The settings come first because both the redraw test and the stroke read them.
void CPolylineObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(m_Mutex);
    ShapeSettings& s = GetShapeSettings();
    s.FillBackground = 0;
    const std::int32_t penMode = GetPenMode();
    m_FramePenMode = penMode;
    // This pen leaves no picture. Emptying the record as well makes the next frame with another
    // pen draw from scratch.
    if (m_FramePenMode == kPenPathOnly) {
        GetBufferedImage().Release();
        SetPreparedPicture({});
        m_Rendered = {};
        return;
    }
    s.Transparency = 0;
    s.UseAntiAliasing = EvaluateLong(rows::kAntialiasing);
    int time = 0;
    GetLocalCursorTime(&time);
    const double width = GetLongParamValueAt(Declared(rows::kWidth), time, GetDuration());
    // The row is in tenths of a pixel, limited to 1 … 2048: 25 gives 2.5, and 5 gives 1 instead of
    // 0.5. A value that is not finite falls back to 6. The settings get the width in whole pixels,
    // while m_PenWidth keeps the fraction.
    m_PenWidth = std::isfinite(width) ? std::clamp(width / 10.0, 1.0, 2048.0) : 6.0;
    s.LineWidth = std::int32_t(std::nearbyint(m_PenWidth));
    const std::uint32_t opacity = std::uint32_t(std::clamp(EvaluateLong(rows::kOpacity), 0, 255));
    // EvaluateColour leaves the top byte free, and the opacity, limited to one byte, goes there.
    s.ShapeColor = EvaluateColour(rows::kColour) | (opacity << 24);
    m_WholePath = false;
    // The mesh is for the variable stroke alone. The image pen takes the outline road even if the
    // variable stroke is switched on.
    const bool outlineRoad = m_VariableStrokeOff || m_FramePenMode == kPenImage;
    if (outlineRoad) {
        CFreeShapeObject::PreparePreOwnBufferedImage();
    } else {
        PreparePreOwnBufferedImageNew(GetScaledRectFixed(GetZoom()));
    }
    // The record is renewed only under this flag; otherwise it must go on describing the picture
    // that was drawn earlier.
    if ((GetPictureFlags() & 4) != 0) {
        // The pen as set (the frame may have drawn point colours like the solid pen).
        m_Rendered.penMode = penMode;
        // The styles BuildPath gathered for this frame become the ones the next redraw test
        // compares with.
        m_Rendered.pointEntries.swap(m_Rendered.collecting);
        m_Rendered.collecting.clear();
        // The mesh road remembers the colour and width too, so that an unchanged polyline keeps
        // its image.
        m_Rendered.colourSet = true;
        m_Rendered.penColour = s.ShapeColor;
        m_Rendered.widthSet = true;
        m_Rendered.penWidth = m_PenWidth;
        // Despite the array's name these are the span, direction and antialiasing. The order of
        // the four entries must match the one IsRedrawNeeded reads.
        m_Rendered.patternSettings[0] = std::uint32_t(EvaluateLong(rows::kStart));
        m_Rendered.patternSettings[1] = std::uint32_t(EvaluateLong(rows::kLength));
        m_Rendered.patternSettings[2] = std::uint32_t(EvaluateLong(rows::kDirection));
        m_Rendered.patternSettings[3] = std::uint32_t(EvaluateLong(rows::kAntialiasing));
    }
}

// Rounds to a whole number of points within 1 … 1000, so 0.2 gives 1 and 5000 gives 1000. A value
// that is not finite gives 20, as it could not be converted to an integer.
void CPolylineObject::SetPathApproximation(double value) {
    SetApproximationPtCount(
        std::isfinite(value) ? std::int32_t(std::clamp(std::nearbyint(value), 1.0, 1000.0)) : 20);
}

// Hands the visible part of the line to the text layout as a list of vertices at zoom 1, with the
// object's motion applied. The measuring is done on transformed points so that the lengths fit the
// path the text follows.
void CPolylineObject::AddTextPath(richtext::CTextPathTransformer& transformer, int index) {
    std::lock_guard lock(m_Mutex);
    m_WholePath = false;
    const std::vector<CServicePoint*> points = CollectServicePoints();
    // The path as the object's motion places it at the cursor.
    MeasureMappedSegments(points, true);
    std::vector<ShapePointRecord> records = BuildPointRecords(points, 1.0, {0, 0});
    for (ShapePointRecord& r : records) {
        // The measured curves are already transformed, so the records' positions have to be moved
        // in the same way. Otherwise the points and the curves between them would not meet.
        const CPointD q = TransformControlPoint({r.ownLeft, r.ownTop});
        r.x = r.ownLeft = q.x;
        r.y = r.ownTop = q.y;
    }
    ShapePath path;
    BuildPath(1, path, records, 1.0, {0, 0});
    richtext::TextVertexList vertices;
    double x = 0;
    double y = 0;
    path.rewind(0);
    for (unsigned cmd = path.vertex(&x, &y); !agg::is_stop(cmd); cmd = path.vertex(&x, &y)) {
        vertices.push_back({x, y, std::uint8_t(cmd)});
    }
    // The loop ends at the stop command without adding it, so the end mark, command 0, is appended
    // by hand. A path without vertices gives a list with this entry alone.
    vertices.push_back({0, 0, 0});
    transformer.AddPath(vertices, index);
}

void RegisterPolylineObjectClass(CObjectFactory& factory) {
    factory.Register<CPolylineObject>();
}

void CPolylineObject::FillPropertyGrid(const GridRefreshContext& context) {
    auto* image = dynamic_cast<CParameterEnum*>(Declared(rows::kImage));
    const auto library = GetResourceLibrary();
    CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
    // The list of images is rebuilt only for a newly filled grid and not on a refresh. It is done
    // ahead of the base class's call, so the entries and the chosen value are there when the rows
    // are put in.
    if (image && !context.refresh) {
        image->ClearItems();
        image->AddItemById(kNotAssignedText, -1);
        std::vector<CResourceLibrary::Constraint> entries;
        if (store)
            store->AddResourceConstraints(&entries, kResourceImage);
        for (const auto& e : entries)
            image->AddItem(e.text, std::int32_t(e.data));
        // Selects the image in use, or the "not assigned" entry, which was added with the same -1.
        image->SetKeyValue(0, std::int32_t(m_PatternImage ? m_PatternImage->GetObjectID() : -1));
    }
    CFreeShapeObject::FillPropertyGrid(context);
    if (image && store && !context.refresh)
        AddParamInplaceButton(image, kBrowseButton, kBrowseText, kBrowseIcon);
    // Hiding and locking depend on the pen, the variable stroke and the image, and are set again
    // after the grid is filled, on a refresh too.
    UpdatePenModeItems(GetPenMode());
    UpdateVariableItems(GetPenMode() == kPenImage);
    UpdatePatternItems();
}

// Lets the base class handle the change first, then passes it to the overload that looks at the
// changed marks. The result is 1 if either of them reports something.
int CPolylineObject::OnPropertyChanged(PropertyChange& change) {
    const int base = CFreeShapeObject::OnPropertyChanged(change);
    CBaseParameter* image = Declared(rows::kImage);
    // The browse button can be reported through the image row's item or through the button's own
    // item, so both are checked; the same button ID on another row does not open the file dialog.
    const bool browse = change.ButtonId() == kBrowseButton && image &&
                        (image->OwnsGridItem(change.Item()) ||
                         (change.Button() && image->OwnsGridItem(change.Button()->GetItem())));
    const bool pattern =
        OnPropertyChanged(image && image->OwnsGridItem(change.Item()) ? image : nullptr, browse);
    // A new image changes the list and which rows can be edited, so the grid is asked to fill
    // itself again.
    if (pattern)
        change.refillGrid = 1;
    return base || pattern ? 1 : 0;
}
