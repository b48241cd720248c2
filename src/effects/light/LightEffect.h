#pragma once
// The shared frame of the light and shadow effects: parameters built from constant tables (with
// the enumerations, colours and buttons these effects carry), values at the current frame, the
// light centre of the three lights (cartesian, polar or a bound tracking point) with its canvas
// handle, the device check of the GPU-only members and the observer that tests hang on the GL
// passes the members hand to the device.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"
#include "model/entities/DiagramEntity.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/EffectPointHandle.h"
#include "model/params/ParamDeclaration.h"

class CParameterEnum;

namespace qc::effects::light {

enum class ParamKind { Category, Long, Bool, Enum, Colour, Button };

// One choice of an enumeration: its built-in caption, its value, and the language key or string id
// of its text (the caption stands where the language has none).
constexpr qc::params::ParamChoice EnumItem(const char* caption, std::int32_t value,
                                           const char* key = nullptr, int id = 0) {
    return qc::params::ChoiceOr(caption, value, key, id);
}

// One parameter of a member: stored key, kind, built-in caption, default, range, divider, unit,
// language key or string id of its texts, parent key (null: the table's last category), the
// value-type caption, behaviour flags and whether the row is shown expanded (or, for a button,
// checked). Longs take edit flags 7.
struct Param {
    const char* key;
    ParamKind kind;
    const char* caption;
    std::int32_t value = 0;
    std::int32_t minimum = 0, maximum = 0;
    int divider = 0;
    const char* unit = nullptr;
    const char* textKey = nullptr;
    int textId = 0;
    const char* parent = nullptr;
    std::span<const qc::params::ParamChoice> items = {};
    const char* valueType = nullptr;
    int flags = 0;
    bool expanded = false;
    int unitId = 0; // unit from a string id
};

// A category row (value: its expanded state as stored) and a button row.
constexpr Param Category(const char* key, const char* caption, const char* textKey,
                         std::int32_t value = 1, bool expanded = false,
                         const char* parent = nullptr) {
    return Param{key,     ParamKind::Category,
                 caption, value,
                 0,       0,
                 0,       nullptr,
                 textKey, 0,
                 parent,  {},
                 nullptr, 0,
                 expanded};
}
constexpr Param Button(const char* key, const char* caption, int textId, bool checked = false) {
    return Param{key,    ParamKind::Button, caption, 0,       0, 0,      0, nullptr, nullptr,
                 textId, nullptr,           {},      nullptr, 0, checked};
}

// The row as the object base declares it.
constexpr qc::params::ParamDeclaration Declaration(const Param& row) {
    using qc::params::DeclareRow;
    qc::params::ParamDeclaration d;
    switch (row.kind) {
    case ParamKind::Category:
        d = DeclareRow(row.key, kParamCat, row.value);
        break;
    case ParamKind::Long:
        // Evaluated inside its range (NaN: the minimum).
        d = DeclareRow(row.key, kParamComplexLong, row.value).Edit(7).Clamped();
        if (row.minimum != row.maximum)
            d = d.Range(row.minimum, row.maximum);
        break;
    case ParamKind::Bool:
        d = DeclareRow(row.key, kParamComplexBool, row.value != 0);
        break;
    case ParamKind::Enum:
        d = DeclareRow(row.key, kParamEnum, row.value).Choices(row.items);
        break;
    case ParamKind::Colour:
        d = DeclareRow(row.key, kParamComplexColor, std::uint32_t(row.value));
        break;
    case ParamKind::Button:
        // A button's row opens checked where the row is marked expanded.
        d = qc::params::Button(row.key, 1);
        if (row.expanded)
            d = d.Checked(1);
        break;
    }
    d = d.Caption(row.caption);
    if (row.textKey)
        d = d.TextKey(row.textKey);
    else if (row.textId)
        d.textId = row.textId;
    if (row.unit)
        d = d.Unit(row.unit);
    else if (row.unitId)
        d = d.UnitId(row.unitId);
    if (row.divider)
        d = d.Divider(row.divider);
    if (row.valueType)
        d = d.ValueType(row.valueType);
    if (row.flags)
        d = d.Flags(row.flags);
    if (row.expanded && row.kind != ParamKind::Button)
        d = d.Expanded();
    d.parent = row.parent;
    return d;
}

// The row evaluated into a member of the effect's values struct: numbers and colours at the
// frame, switches at their first key (IntoAtFrame: switches at the frame too).
// Index: the element of an array member.
template <auto Member, std::size_t... Index>
constexpr qc::params::ParamDeclaration Into(const Param& row) {
    qc::params::ParamDeclaration d = Declaration(row);
    if (row.kind == ParamKind::Bool)
        d = d.AtFirstKey();
    return d.template Into<Member, Index...>();
}
template <auto Member> constexpr qc::params::ParamDeclaration IntoAtFrame(const Param& row) {
    return Declaration(row).template Into<Member>();
}

using qc::params::RowOf;

// Tables joined in order into one.
template <std::size_t... N>
constexpr auto Join(const std::array<qc::params::ParamDeclaration, N>&... parts) {
    std::array<qc::params::ParamDeclaration, (N + ...)> out{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + std::ptrdiff_t(at)), at += N), ...);
    return out;
}

// A pass of a program with the id, its stored resource (or none: the text is the caller's) and
// its text, without the strength uniform unless alpha is given.
qc::effects::ShaderPass MakePass(std::int16_t id, const char* resource, std::string* text,
                                 std::optional<float> alpha = std::nullopt);

// The keys of a light centre.
struct CenterKeys {
    const char* type;
    const char* bind;
    const char* angle;
    const char* distance;
    const char* x;
    const char* y;
    const char* show;
};

// The texts and defaults of a light centre's four numbers (angle, distance, X, Y) and the
// behaviour flags of its binding.
struct CenterRows {
    const char* captions[4];
    const char* textKeys[4];
    std::int32_t values[4];
    int bindFlags;
};

// The coordinate types of a light centre.
inline constexpr qc::params::ParamChoice kCenterTypes[] = {
    EnumItem("Cartesian", 0, "Common.CoordType1"), EnumItem("Polar", 1, "Common.CoordType0"),
    EnumItem("Bound", 10, "Common.CoordType3")};

// A light centre's rows: the coordinate type (cartesian, polar, bound) under the table's
// category, the binding, angle, distance, X and Y under it, and the show-centre button (checked).
constexpr std::array<qc::params::ParamDeclaration, 7> CenterDeclaration(const CenterKeys& keys,
                                                                        const CenterRows& rows) {
    const char* deg = "\xC2\xB0";
    return {
        Declaration({keys.type, ParamKind::Enum, "Center coordinate type", 0, 0, 0, 0, nullptr,
                     "Common.CenterCoordTypes", 0, nullptr, kCenterTypes, nullptr, 0, true}),
        Declaration({keys.bind,
                     ParamKind::Enum,
                     "Binding with point",
                     -1,
                     0,
                     0,
                     0,
                     nullptr,
                     "Common.BindCoordTo",
                     0,
                     keys.type,
                     {},
                     nullptr,
                     rows.bindFlags}),
        Declaration({keys.angle,
                     ParamKind::Long,
                     rows.captions[0],
                     rows.values[0],
                     -36000,
                     36000,
                     100,
                     deg,
                     rows.textKeys[0],
                     0,
                     keys.type,
                     {},
                     "Common.CoordType0"}),
        Declaration({keys.distance,
                     ParamKind::Long,
                     rows.captions[1],
                     rows.values[1],
                     0,
                     1000000,
                     100,
                     nullptr,
                     rows.textKeys[1],
                     0,
                     keys.type,
                     {},
                     "Common.CoordType0",
                     1024,
                     false,
                     20064}),
        Declaration({keys.x,
                     ParamKind::Long,
                     rows.captions[2],
                     rows.values[2],
                     -100000,
                     100000,
                     100,
                     "%",
                     rows.textKeys[2],
                     0,
                     keys.type,
                     {},
                     "Common.CoordType1"}),
        Declaration({keys.y,
                     ParamKind::Long,
                     rows.captions[3],
                     rows.values[3],
                     -100000,
                     100000,
                     100,
                     "%",
                     rows.textKeys[3],
                     0,
                     keys.type,
                     {},
                     "Common.CoordType1"}),
        Declaration({keys.show,
                     ParamKind::Button,
                     "Show center",
                     0,
                     0,
                     0,
                     0,
                     nullptr,
                     nullptr,
                     20304,
                     nullptr,
                     {},
                     nullptr,
                     0,
                     true}),
    };
}

// The declared rows of a light centre (x and y absent where the centre is polar only).
struct CenterDeclared {
    const qc::params::ParamDeclaration* type = nullptr;
    const qc::params::ParamDeclaration* bind = nullptr;
    const qc::params::ParamDeclaration* angle = nullptr;
    const qc::params::ParamDeclaration* distance = nullptr;
    const qc::params::ParamDeclaration* x = nullptr;
    const qc::params::ParamDeclaration* y = nullptr;
    const qc::params::ParamDeclaration* show = nullptr;
};
// The rows of a table made by CenterDeclaration.
constexpr CenterDeclared CenterOf(const std::array<qc::params::ParamDeclaration, 7>& rows) {
    return {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &rows[5], &rows[6]};
}

// The centre as the lights read it: the type used (10 falls back to 0 when no tracking point is
// found) and the pair (a, b): percent for type 0, pixels for types 1 and 10.
struct CenterPosition {
    int type = 0;
    double angle = 0;
    double a = 50, b = 50;
};

// The single-precision pi the effects use.
constexpr double kPi = 3.1415927410125732;

// What a member hands to the device, seen by tests before the pass runs.
using PassObserver = std::function<void(const qc::effects::ShaderPass&)>;
void SetPassObserver(PassObserver observer);

// Observes the passes while it lives, keeping a copy of each.
struct PassSpy {
    std::vector<qc::effects::ShaderPass> passes;
    PassSpy();
    ~PassSpy();
    PassSpy(const PassSpy&) = delete;
    PassSpy& operator=(const PassSpy&) = delete;
    const qc::effects::ShaderPass& Last() const { return passes.back(); }
    // The named uniform of the last pass (NaN components when it is missing).
    qc::effects::ShaderVector Vector(const char* name) const;
    float Float(const char* name) const;
    std::int32_t Int(const char* name) const;
};

// Sets the first key of a bool, enumeration, colour or button parameter.
void SetFirstKey(CBaseParameter* parameter, std::int32_t value);
// The first key of such a parameter.
std::int32_t GetFirstKey(const CBaseParameter* parameter);

// Whether the application's OpenGL device runs, starting it once on demand; false also when no
// device serves jobs in this process.
bool DeviceAvailable();

} // namespace qc::effects::light

class CLightEffect : public CAdjustmentsEffect {
public:
    explicit CLightEffect(bool presets = false) : CAdjustmentsEffect(presets) {}
    const char* GetRuntimeClassName() const override { return "CLightEffect"; }

    // A key-framed number at a frame, clamped to its range (NaN: the minimum).
    double ValueAtFrame(const CBaseParameter* parameter, int frame) const;
    // The declared tables' values at a frame in the values struct their rows bind.
    template <class Values>
    Values Evaluate(std::initializer_list<Declaration> tables, int frame) const {
        Values values{};
        for (Declaration table : tables)
            EvaluateDeclaredInto(table, frame, &values, qc::params::ValuesTag<Values>());
        return values;
    }

    // Runs the pass, showing it to the observer first; 0 or the job's result.
    std::int32_t RunPass(const qc::effects::ShaderPass& pass, CBufferedImage& source,
                         CBufferedImage& target, int width, int height);

    // The centre at the editor's cursor time (Algorithms of the point handle): offset is
    // subtracted from a bound point's position; with tracking the point passes through the
    // tracked offset first.
    qc::effects::light::CenterPosition GetCenterPosition(CPointD offset, bool tracking) const;
    // The centre in a rectangle (zoom for polar offsets).
    CPointD CenterInRect(const CRectD& rect, double zoom) const;

    // The canvas handle of the centre (hit code 1).
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    CRectD GetHandleFrame(int hitCode) const override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    std::vector<std::int32_t> GetSubSelection(bool want) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) override;

protected:
    // The declared rows of the light centre.
    void SetCenter(const qc::effects::light::CenterDeclared& rows) { m_Center = rows; }
    const qc::effects::light::CenterDeclared& Center() const { return m_Center; }
    // "SetToBoundPoint": binds the centre to the value's tracking point. True when it matched.
    bool SetToBoundPoint(const std::string& name, PropertyValue& value);
    // Shows the centre's rows for its type; refills the binding's items for type 10.
    void UpdateCoordinateItems(bool uncheckShowOnBound);
    // The grid row of a declared row hidden or read-only (nothing for a row without a parameter
    // or grid row).
    void SetRowHidden(const qc::params::ParamDeclaration* row, bool hidden);
    void SetRowReadOnly(const qc::params::ParamDeclaration* row, bool readOnly);
    // The changed parameter is the one the row declared.
    bool Is(const CBaseParameter* item, const qc::params::ParamDeclaration& row) const;
    // The first key of a declared row (a button: its check state; 0 without a parameter).
    std::int32_t FirstKeyOf(const qc::params::ParamDeclaration* row) const;
    // The parameter of a declared row (null without a row or parameter).
    CBaseParameter* DeclaredOrNull(const qc::params::ParamDeclaration* row) const;
    // Polar centres are always relative to the rectangle's middle (the shadow's offset).
    bool m_PolarOnly = false;

private:
    qc::effects::light::CenterDeclared m_Center{};
    qc::pointhandle::DragState m_Drag;
};
