#pragma once
// The base of the transitions: effects that bring their object into the picture ("Directly" on)
// or take it out (off) by taking opacity away from the part not yet (or no longer) shown.
//
// CTransitionEffect adds to the adjustments base the parameter block every transition shares: the
// direction, the key-framed "Transition levels", the soft-edge and overlap lengths of some, and
// the cell size in one of three forms (absolute, percent of the frame, frame divided), declared
// once from the member's traits (DeclareTransitionRows), with the member's kind and modes
// (DeclareKind). It evaluates them into the per-frame progress and cell size, answers the named
// property "m_bDirectly", reads the older projects' own sections and keeps the grid showing only
// the rows in use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParamDeclaration.h"
#include "storage/keyed/Properties.h"

class CParameterEnum;

namespace qc::effects::transitions {

// What one transition class gives the shared block.
struct TransitionTraits {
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

// The shared block's values at a frame, as stored (dividers not applied).
struct TransitionValues {
    bool directly = true;
    double level = 0, gradient = 0, overlap = 0;
    std::int32_t cellType = 0;
    double width = 0, height = 0, widthP = 0, heightP = 0, dividerX = 0, dividerY = 0;
};

inline constexpr qc::params::ParamChoice kCellSizeTypes[] = {
    qc::params::ChoiceKey("Common.CellSizeType0", 0),
    qc::params::ChoiceKey("Common.CellSizeType1", 1),
    qc::params::ChoiceKey("Common.CellSizeType2", 2)};

// The declared rows of a transition, made from its traits: the head (the category and the
// processing mode), declared first, and the shared block, declared after the member's own rows
// (its first blockSize rows; the gradient and overlap rows only where the traits have them).
struct TransitionRows {
    std::array<qc::params::ParamDeclaration, 2> head{};
    std::array<qc::params::ParamDeclaration, 11> block{};
    std::size_t blockSize = 0;
    int gradient = -1, overlap = -1, cellType = -1; // places in the block (-1: none)
    std::span<const qc::params::ParamDeclaration> Block() const {
        return {block.data(), blockSize};
    }
};

constexpr TransitionRows DeclareTransitionRows(const TransitionTraits& t) {
    using namespace qc::params;
    using V = TransitionValues;
    TransitionRows r;
    r.head[0] = Category(t.settingsKey).Texts(t.textId, t.caption);
    r.head[1] = ProcessingMode(kProcessingAuto);
    std::size_t n = 0;
    r.block[n++] = Switch("Directly", true).Texts(26721, "Directly").Level(0).Into<&V::directly>();
    r.block[n++] = Keyed("Levels", 0)
                       .Range(0, 100)
                       .Texts(26724, "Transition levels")
                       .Unit(t.levelsUnit ? "%" : nullptr)
                       .Edit(7)
                       .Into<&V::level>();
    if (t.gradient) {
        r.gradient = int(n);
        r.block[n++] = Keyed("GradientLength", 50)
                           .Range(0, 100)
                           .TextKey("Common.GradientLength", "Gradient length")
                           .Unit("%")
                           .Edit(5)
                           .Flags(4)
                           .Into<&V::gradient>();
    }
    if (t.overlap) {
        r.overlap = int(n);
        r.block[n++] = Keyed("OverlapLength", 0)
                           .Range(0, 100)
                           .TextKey("Common.OverlapLength", "Overlap length")
                           .Unit("%")
                           .Edit(5)
                           .Flags(4)
                           .Into<&V::overlap>();
    }
    r.cellType = int(n);
    r.block[n++] = Choice("CellSizeType", t.cellSizeType)
                       .TextKey("Common.CellSizeType", "Cell size type")
                       .Choices(kCellSizeTypes)
                       .Expanded()
                       .Into<&V::cellType>();
    const auto cell = [](const char* key, std::int32_t value, double lo, double hi, int textId,
                         const char* caption) {
        return Keyed(key, value)
            .Range(lo, hi)
            .Texts(textId, caption)
            .Edit(5)
            .Flags(4)
            .Under("CellSizeType");
    };
    r.block[n++] =
        cell("CellWidth", t.cellSize, 8, 32768, 26722, "Cell width").Unit("px").Into<&V::width>();
    r.block[n++] = cell("CellHeight", t.cellSize, 8, 32768, 26723, "Cell height")
                       .Unit("px")
                       .Into<&V::height>();
    r.block[n++] = cell("CellWidthP", t.cellSizeP, 1, 10000, 26722, "Cell width")
                       .Unit("%")
                       .Divider(100)
                       .Into<&V::widthP>();
    r.block[n++] = cell("CellHeightP", t.cellSizeP, 1, 10000, 26723, "Cell height")
                       .Unit("%")
                       .Divider(100)
                       .Into<&V::heightP>();
    r.block[n++] = cell("CellWidthDivider", t.divider, 1, 2048, 26731, "Cell width divider")
                       .Into<&V::dividerX>();
    r.block[n++] = cell("CellHeightDivider", t.divider, 1, 2048, 26732, "Cell height divider")
                       .Into<&V::dividerY>();
    r.blockSize = n;
    return r;
}

} // namespace qc::effects::transitions

class CTransitionEffect : public CAdjustmentsEffect {
public:
    using Traits = qc::effects::transitions::TransitionTraits;
    // The category and the processing mode; the member then adds its kind and modes (AddKind,
    // AddMode) and calls AddTransitionBlock.
    // The kind flags of every transition class.
    static constexpr std::uint64_t kTransitionKinds = 0x800000 | 0x8000;

    CTransitionEffect(const ObjectClass& objectClass, const Traits& traits,
                      const qc::effects::transitions::TransitionRows& rows,
                      const FMTID& legacySection,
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

    // The transitions' one draw path for every member, also those that keep rows of their own:
    // gl (true when the device drew the frame) when the processing mode resolves to OpenGL (with
    // deviceOnly whatever it resolves to), else cpu in the effect's own image made at the
    // source's size (logged "<className> Image allocation fail" when it cannot be had) with the
    // kernel views on it and the source; cpu answers whether it drew (false, or no cpu: the own
    // image is released). A drawn frame carries transparency.
    static void DrawTransition(CAdjustmentsEffect& effect, CBufferedImage& source,
                               const char* className, const std::function<bool()>& gl,
                               const std::function<bool()>& cpu, bool deviceOnly = false);

    // The shared values at the current frame for the current draw rectangle.
    qc::effects::transitions::TransitionFrame EvaluateFrame() const;
    // The kind (0 when the member has none) and the first key of the kind's mode enumeration
    // (or of "ModeType" itself when the kinds have no modes).
    std::int32_t Kind() const;
    std::int32_t ModeOfKind(std::int32_t kind) const;

protected:
    // Declares the member's kind ("ModeType", the first row) and its mode enumerations after it,
    // the mode at place i shown while the kind is modeKinds[i].
    void DeclareKind(Declaration rows, std::span<const std::int32_t> modeKinds = {});
    void AddTransitionBlock();
    CBaseParameter* Category() const { return m_Category; }

    // This transition's frame through the one draw path (above).
    void DrawTransition(CBufferedImage& source, const char* className,
                        const std::function<bool()>& gl, const std::function<bool()>& cpu) {
        DrawTransition(*this, source, className, gl, cpu);
    }
    // Runs the GL pass from the source into the own image: true when the device drew it. A job
    // that failed is logged with failFormat (when given) and its result, and the own image
    // released (the caller then draws on the CPU).
    bool DrawOnDevice(const qc::effects::ShaderPass& pass, CBufferedImage& source,
                      const qc::effects::transitions::TransitionFrame& f, const char* failFormat);
    // The own image becomes s8/255 of itself plus the rest of the source (skipped at 255).
    void MixWithSource(CBufferedImage& source);

    // The block row at place i (null when the traits leave it out or a load dropped it); the
    // six cell rows follow the cell size type's place.
    CBaseParameter* BlockRow(int i) const;
    int CellTypePlace() const { return m_Rows.cellType; }

private:
    void ReadLegacySection(CPropertiesReader& section, const CLoadContext* context);

    const Traits& m_Traits;
    const qc::effects::transitions::TransitionRows& m_Rows;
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
