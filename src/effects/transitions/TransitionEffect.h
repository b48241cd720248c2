#pragma once
// The base of the transitions: effects that bring their object into the picture ("Directly" on)
// or take it out (off) by taking opacity away from the part not yet (or no longer) shown.
//
// CTransitionEffect adds to the adjustments base the parameter block every transition shares: the
// direction, the key-framed "Transition levels", the soft-edge and overlap lengths of some, and
// the cell size in one of three forms (absolute, percent of the frame, frame divided). It turns
// them into the per-frame progress and cell size, answers the named property "m_bDirectly",
// reads the older projects' own sections and keeps the grid showing only the rows in use.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"
#include "storage/keyed/Properties.h"

class CParameterEnum;

namespace qc::effects::transitions {

// What one transition class gives the shared block.
struct TransitionTraits {
    int classId;
    const char* settingsKey; // the category's key
    const char* caption;     // the category's built-in caption
    int textId;              // the category's texts
    std::int32_t cellSizeType;
    std::int32_t cellSize;  // "CellWidth"/"CellHeight"
    std::int32_t cellSizeP; // "CellWidthP"/"CellHeightP", hundredths of a percent
    std::int32_t divider;   // "CellWidthDivider"/"CellHeightDivider"
    bool gradient;          // has "GradientLength"
    bool overlap;           // has "OverlapLength" (after the gradient)
    bool levelsUnit;        // "Transition levels" shown in percent
    // The scale of the lengths read from an older project (numerator / denominator; 0: none).
    int lengthScaleNum, lengthScaleDen;
};

// One value of an older project's own section: the stored name, the parameter it goes to and the
// value a missing name gives (kKeepDefault: the parameter keeps what it holds).
struct LegacyValue {
    const char* name;
    const char* key;
    std::int32_t missing;
};
inline constexpr std::int32_t kKeepDefault = INT32_MIN;

// The cell size rule: the values of the six cell parameters at a frame, the type, the object's
// zoom and the frame size in pixels give the cell size in pixels.
struct CellInputs {
    std::int32_t type = 0;
    double zoom = 1;
    double width = 0, height = 0;   // "CellWidth"/"CellHeight" at the frame
    double widthP = 0, heightP = 0; // "CellWidthP"/"CellHeightP" scaled (percent)
    std::int32_t dividerX = 0, dividerY = 0;
};
std::pair<std::int32_t, std::int32_t> CellSize(const CellInputs& in, std::int32_t frameWidth,
                                               std::int32_t frameHeight);

// The shared values of one frame.
struct TransitionFrame {
    bool directly = true;
    double level = 0; // L, 0..1
    double shown = 0; // v: L with "Directly" on, else 1 - L
    std::int32_t cellWidth = 0, cellHeight = 0;
    double gradient = 0; // share of a cell
    double overlap = 0;
    std::int32_t width = 0, height = 0; // the frame
    std::int32_t processing = 1;        // 1 CPU, 2 OpenGL
};

} // namespace qc::effects::transitions

class CTransitionEffect : public CAdjustmentsEffect {
public:
    using Traits = qc::effects::transitions::TransitionTraits;
    // The category and the processing mode; the member then adds its kind and modes (AddKind,
    // AddMode) and calls AddTransitionBlock.
    CTransitionEffect(const Traits& traits, const FMTID& legacySection,
                      std::span<const qc::effects::transitions::LegacyValue> legacyValues);

    const char* GetRuntimeClassName() const override { return "CTransitionEffect"; }
    bool IsKindOf(std::string_view className) const override;

    // "m_bDirectly" (this spelling only) sets the first key of "Directly" to 1 for a non-zero
    // value, else 0; every name is otherwise ignored. The value is cleared in every case.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    using CBaseEffect::Load;
    // The adjustments base's load, then the older project's own section, when there is one.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    using CAdjustmentsEffect::OnPropertyChanged;
    int OnPropertyChanged(PropertyChange& change) override;
    // Hides the cell rows of the other size types and the mode rows of the other kinds.
    virtual void ApplyRowVisibility();

    // The shared values at the current frame for the current draw rectangle.
    qc::effects::transitions::TransitionFrame EvaluateFrame() const;
    // The kind (0 when the member has none) and the first key of the kind's mode enumeration
    // (or of "ModeType" itself when the kinds have no modes).
    std::int32_t Kind() const;
    std::int32_t ModeOfKind(std::int32_t kind) const;

protected:
    CParameterEnum* AddKind(int textId, std::int32_t value,
                            std::initializer_list<std::pair<int, int>> items);
    // A mode enumeration shown while "ModeType" is kind, its items by caption.
    CParameterEnum* AddMode(std::int32_t kind, const char* key, int textId, std::int32_t value,
                            std::initializer_list<std::pair<const char*, int>> items);
    void AddTransitionBlock();
    CBaseParameter* Category() const { return m_Category; }

    // Draws the frame through the effects' one draw path: gl (true when the device drew the
    // frame) when the processing mode resolves to OpenGL, else cpu in the own image made at the
    // source's size (logged "<className> Image allocation fail" when it cannot be had) with the
    // kernel views on it and the source; cpu answers whether it drew (false: the own image is
    // released). A drawn frame carries transparency.
    void DrawTransition(CBufferedImage& source, const char* className,
                        const std::function<bool()>& gl, const std::function<bool()>& cpu);
    // Runs the GL pass from the source into the own image: true when the device drew it. A job
    // that failed is logged with failFormat (when given) and its result, and the own image
    // released (the caller then draws on the CPU).
    bool DrawOnDevice(const qc::effects::ShaderPass& pass, CBufferedImage& source,
                      const qc::effects::transitions::TransitionFrame& f, const char* failFormat);
    // The own image becomes s8/255 of itself plus the rest of the source (skipped at 255).
    void MixWithSource(CBufferedImage& source);

private:
    void ReadLegacySection(CPropertiesReader& section, const CLoadContext* context);

    const Traits& m_Traits;
    const FMTID& m_LegacySection;
    std::span<const qc::effects::transitions::LegacyValue> m_LegacyValues;
    CBaseParameter* m_Category = nullptr;
    CParameterEnum* m_Kind = nullptr;
    std::vector<std::pair<std::int32_t, CBaseParameter*>> m_Modes;
};

// Registers the transitions (chess 1500, wipe 1501, push 1502, mosaic 1503, swing 1504, page turn
// 1505, diffuse FX 1506, fade FX 1507).
class CObjectFactory;
void RegisterTransitionEffectClasses(CObjectFactory& factory);
