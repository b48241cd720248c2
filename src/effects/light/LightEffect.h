#pragma once
// The shared frame of the light and shadow effects: parameters built from constant tables (with
// the enumerations, colours and buttons these effects carry), values at the current frame, the
// light centre of the three lights (cartesian, polar or a bound tracking point) with its canvas
// handle, the device check of the GPU-only members and the observer that tests hang on the GL
// passes the members hand to the device.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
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

// The row as the object base declares it (built through the one parameter declaration).
qc::params::ParamDeclaration Declaration(const Param& row);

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

    // A key-framed number at the current frame, clamped to its range (NaN: the minimum).
    double ValueAt(const CBaseParameter* parameter) const;
    double ValueAt(const char* key) const { return ValueAt(FindParameter(key)); }
    // A key-framed number at a frame, clamped likewise.
    double ValueAtFrame(const CBaseParameter* parameter, int frame) const;
    // A bool, enumeration or button: its first key value (a key-framed bool at the current frame
    // when atFrame is set).
    int SwitchAt(const char* key, bool atFrame = false) const;
    std::uint32_t ColourAt(const char* key) const;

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
    // Creates the table's parameters in order after the existing ones; returns the first.
    CBaseParameter* AddParameters(std::span<const qc::effects::light::Param> table);
    void SetCenterKeys(const qc::effects::light::CenterKeys& keys) { m_Center = keys; }
    // Creates a light centre's rows after the existing ones: the coordinate type (cartesian,
    // polar, bound) under the last category, the binding, angle, distance, X and Y under it, and
    // the show-centre button (checked); the keys become the centre's.
    void AddCenterParameters(const qc::effects::light::CenterKeys& keys,
                             const qc::effects::light::CenterRows& rows);
    const qc::effects::light::CenterKeys& Center() const { return m_Center; }
    // "SetToBoundPoint": binds the centre to the value's tracking point. True when it matched.
    bool SetToBoundPoint(const std::string& name, PropertyValue& value);
    // Shows the centre's rows for its type; refills the binding's items for type 10.
    void UpdateCoordinateItems(bool uncheckShowOnBound);
    void SetItemHidden(const char* key, bool hidden);
    void SetItemReadOnly(const char* key, bool readOnly);
    // The changed parameter is the named one.
    static bool Is(const CBaseParameter* item, const char* key);
    // Polar centres are always relative to the rectangle's middle (the shadow's offset).
    bool m_PolarOnly = false;

private:
    qc::effects::light::CenterKeys m_Center{};
    qc::pointhandle::DragState m_Drag;
};
