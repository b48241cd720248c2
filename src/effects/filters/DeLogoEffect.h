#pragma once
// The de-logo effect (1214): a chain of ready-made filter effects (a preset: a blur, a pixelation,
// a median) runs over a key-framed rectangular region of the picture only; the rest of the picture
// is left as it is. The region is edited on the canvas with nine handles.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/filters/FilterEffect.h"
#include "model/entities/DiagramEntity.h"
#include "model/objectbase/BaseObject.h"

// One preset: its caption, the width of the object that carries it and its effects (the chain).
struct DeLogoPreset {
    std::string caption;
    double referenceWidth = 1;
    std::vector<ObjectRef> effects;
};
// Where the presets come from; none installed: the built-in presets ("Blur", "Pixelize",
// "Median"). A source answering no presets makes every de-logo pass its picture through.
using DeLogoPresetSource = std::function<std::vector<DeLogoPreset>()>;
void SetDeLogoPresetSource(DeLogoPresetSource source);
std::vector<DeLogoPreset> BuiltInDeLogoPresets();

class CDeLogoEffect : public CEffectMember<CDeLogoEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CDeLogoEffect";
    CDeLogoEffect();
    ~CDeLogoEffect() override;
    using CBaseEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void Select(int selected) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;

    // Handles: -1 none, 1 inside (move), 2 top-left, 3 top, 4 top-right, 5 bottom-left, 6 bottom,
    // 7 bottom-right, 8 left, 9 right.
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    void BeginHandleDrag(int hitCode) override;
    // Code 1: (x, y) is the region's new centre; a handle: its edges move to (x, y).
    void DragHandleTo(int hitCode, double x, double y) override;
    // The code the last drag step worked with (a handle dragged past the opposite border turns
    // into its mirror).
    int LastDragCode() const { return m_LastDragCode; }
    // The region in canvas coordinates of the rectangle at the cursor's frame.
    CRectD RegionOnCanvas(const CRectD& objectRect) const;
    // "Set zero size": the region collapses onto its centre at the cursor's frame.
    void SetZeroSize();
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // The zoom handed to the preset chain in the last frame (0: none ran).
    double LastChainZoom() const { return m_LastZoom; }
    // Rebuilds the chain from the chosen preset.
    void LoadPreset();
    std::size_t PresetEffectCount() const { return m_Effects.size(); }

private:
    CRectD ObjectRect() const;
    double Border(const CBaseParameter* p, int time) const;
    void SetBorders(const double values[4]);
    void ReleasePresetEffects();

    std::vector<ObjectRef> m_Effects;
    double m_ReferenceWidth = 1;
    double m_DragStart[4] = {0, 0, 0, 0};
    mutable bool m_Redraw = true;
    int m_LastDragCode = 0;
    double m_LastZoom = 0;
    CBaseParameter* m_Borders[4] = {nullptr, nullptr, nullptr, nullptr}; // left, top, right, bottom
    CBaseParameter* m_Presets = nullptr;
    CBaseParameter* m_Level = nullptr;
    CBaseParameter* m_ShowRegion = nullptr;
};
