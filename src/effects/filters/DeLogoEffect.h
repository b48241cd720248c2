#pragma once
// The de-logo effect (1214): a chain of ready-made filter effects (a preset: a blur, a pixelation,
// a median) runs over a key-framed rectangular region of the picture only; the rest of the picture
// is left as it is. The region is edited on the canvas with nine handles.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/base/RegionBorders.h"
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
    static const ObjectClass kClass;
    CDeLogoEffect();
    ~CDeLogoEffect() override;
    using CBaseEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void Select(int selected) override;
    void ReloadChangedResources(int flags) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The in-place button of the region's heading that opens the region menu.
    static constexpr int kMenuButton = 1005;
    // Button 1005 of the "Region" row: the menu at the mouse position, its command carried out.
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    // The region menu: every item greyed outside the effect's time, the aspect and zero-size
    // items while the effect is not shown at the cursor.
    std::vector<MenuItem> MenuItems() const;
    // A region command (1 to 11, 13; 12 does nothing) as if chosen from the menu.
    void RunMenuCommand(int command);

    // Handles: -1 none, 1 inside (move), 2 top-left, 3 top, 4 top-right, 5 bottom-left, 6 bottom,
    // 7 bottom-right, 8 left, 9 right.
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    // 10 on a handle or inside the region, else 0.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // A handle's point as a rectangle of no size (canvas coordinates of the effect's rectangle);
    // other codes the entity's frame.
    CRectD GetHandleFrame(int hitCode) const override;
    double GetHandleX(int hitCode) const;
    double GetHandleY(int hitCode) const;
    // The entity's right (bottom) edge for codes below 1, else the handle's x (y).
    double GetHandleXOrRight(int hitCode) const;
    double GetHandleYOrBottom(int hitCode) const;
    double GetLeft(int hitCode) const override { return GetHandleX(hitCode); }
    double GetTop(int hitCode) const override { return GetHandleY(hitCode); }
    double GetRight(int hitCode) const override { return GetHandleXOrRight(hitCode); }
    double GetBottom(int hitCode) const override { return GetHandleYOrBottom(hitCode); }
    using CFilterEffect::GetBottom;
    using CFilterEffect::GetLeft;
    using CFilterEffect::GetRight;
    using CFilterEffect::GetTop;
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
    // The region's borders at a frame (NaN read as 0), in thousandths of a percent.
    CRectD BordersAt(int time) const;
    // The source copied, the chain drawn over the region's part and copied back.
    void DrawRegion(CBufferedImage& source, int x0, int y0, int width, int height, double scale);
    void SetBorders(const double values[4]);
    void ReleasePresetEffects();

    qc::effects::RegionBorders RegionEdits() const;

    std::vector<ObjectRef> m_Effects;
    double m_ReferenceWidth = 1;
    double m_DragStart[4] = {0, 0, 0, 0};
    mutable bool m_Redraw = true;
    int m_LastDragCode = 0;
    double m_LastZoom = 0;
};
