#pragma once
// The colour grading effect (1128), which runs a full colour-grading record (the one every
// drawable object carries for its own adjustments) over its parent's picture, and the duotone
// effect (1129), which recolours each pixel by its HLS lightness through a 256-entry colour table
// built from a black point, a white point, an optional middle point or a free gradient.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "effects/color/ToneEffects.h"
#include "pixel/agg_ext/GradientStops.h"
#include "pixel/image/BufferedImage.h"

class CObjectFactory;

class CColorGradingEffect : public CEffectMember<CColorGradingEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CColorGradingEffect";
    static const ObjectClass kClass;
    // Where "Edit settings..." goes: message 1208 with the effect and 128, to the editor window
    // of the effect's container.
    using EditorPost = std::function<void(unsigned message, CBaseObject* effect, int flags)>;

    CColorGradingEffect();
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;
    static void SetEditorPost(EditorPost post);
};

class CDuotoneEffect : public CEffectMember<CDuotoneEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CDualToneEffect";
    static const ObjectClass kClass;
    using GradientStop = qc::pixel::agg_ext::GradientStop;
    // The gradient dialog: edits the two lists (base colours and alphas: start, end, middle);
    // true on OK.
    using GradientDialog =
        std::function<bool(CDuotoneEffect& effect, const std::array<std::uint32_t, 3>& colours,
                           const std::array<std::uint32_t, 3>& alphas)>;

    CDuotoneEffect();
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void InvalidateCache(bool withChildren = false) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // Also animated when the stops of the frame differ from those the last frame was drawn with.
    bool IsAnimatedAt(int time) const override;

    // "DualtoneMPos" at the frame: rounded (halves to even), × 100, within 1..9999; −1 without
    // the middle point.
    int GetMiddlePosition(int frame) const;
    // The 256 entries (B, G, R, A) for the parameters at the frame.
    void BuildLookupTable(int frame, CBufferedImage& table) const;
    void UpdateItemStates();
    std::vector<GradientStop>& GradientColors() { return m_GradientColors; }
    std::vector<GradientStop>& GradientAlphas() { return m_GradientAlphas; }
    static void SetGradientDialog(GradientDialog dialog);

private:
    // What a table is built from; a table is rebuilt whenever these change.
    struct Inputs {
        std::array<std::uint32_t, 3> colours{}; // start, end, middle (0x00BBGGRR)
        std::array<std::uint32_t, 3> alphas{};  // opacities in the top byte
        int middle = -1;
        bool gradient = false;
        std::vector<GradientStop> colourStops, alphaStops;
        bool operator==(const Inputs& other) const;
    };
    Inputs InputsAt(int frame) const;
    void FillEmptyGradientLists(const Inputs& inputs);

    std::vector<GradientStop> m_GradientColors, m_GradientAlphas;
    CBufferedImage m_Table;
    Inputs m_Built;
    // The stop lists the last drawn frame used (feeding IsAnimatedAt only).
    std::vector<GradientStop> m_LastColours, m_LastAlphas;
    bool m_TableDirty = false;
};

void RegisterGradingEffectClasses(CObjectFactory& factory);
