#pragma once
// The crop effect (1310): a key-framed rectangle cut out of the parent's picture, its four borders
// in thousandths of a percent of the effect's rectangle. "Crop and resize" stretches the cut-out
// back over the whole picture (optionally kept to the picture's aspect); "Crop borders" drops what
// lies outside and keeps the rest in place, edges between pixels fading in alpha.
//
// The crop tools are its editing state: while open, a selected crop shows the whole picture in
// the editor with the rectangle as a frame of eight handles over it; the handles, the inside and a
// menu of commands set the borders at the editor's cursor frame.

#include <cstdint>
#include <string>

#include "effects/base/RegionBorders.h"
#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"

class CCropEffect : public CEffectMember<CCropEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CCropEffect";
    static const ObjectClass kClass;
    // The in-place button of the borders' heading that opens the menu.
    static constexpr int kMenuButton = 1005;
    CCropEffect();

    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void Select(int selected) override;
    void ReloadChangedResources(int flags) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The in-place button 1005: the menu at the mouse position, its command carried out.
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    // Carries out a menu command (1 to 13) as if chosen.
    void RunMenuCommand(int command);

    // ---- crop tools on the canvas
    // 10 on a handle or the inside, else 11 while the tools are open and the crop selected, 0.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // The handle or inside under the point of the canvas rectangle; -1 while the tools are hidden.
    int GetServiceHitCode(POINT point, const RECT& rect) const;
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    void BeginHandleDrag(int hitCode) override { BeginServiceDrag(hitCode); }
    void DragHandleTo(int hitCode, double x, double y) override;
    void BeginServiceDrag(int hitCode);
    // (x1, y1) the new left/top corner (code 1: the new centre), (x2, y2) the new right/bottom,
    // in scene coordinates.
    void DragService(int hitCode, double x1, double y1, double x2, double y2);
    // The handle's point as a rectangle of no size (scene coordinates); others the entity's frame.
    CRectD GetHandleFrame(int hitCode) const override;
    double GetServiceX(int hitCode) const;
    double GetServiceY(int hitCode) const;
    double GetLeft(int hitCode) const override { return GetServiceX(hitCode); }
    double GetTop(int hitCode) const override { return GetServiceY(hitCode); }
    using CAdjustmentsEffect::GetLeft;
    using CAdjustmentsEffect::GetTop;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // The hit code the last drag step worked with (a handle past the opposite edge is mirrored).
    int LastDragCode() const { return m_LastDragCode; }

    bool ToolsOpen() const { return m_ToolsHidden == 0; }
    void OpenTools();
    void CloseTools();
    std::vector<MenuItem> MenuItems() const;

private:
    // The crop rectangle in scene coordinates at the cursor frame.
    CRectD CropOnScene() const;
    void ShowRowsForMode(std::int32_t cropMode);
    bool CropAndResize(CBufferedImage& source, double left, double top, double right, double bottom,
                       std::int32_t aspect, std::int32_t resize);
    bool CropBorders(CBufferedImage& source, double left, double top, double right, double bottom);

    mutable qc::effects::RegionBorders m_Region;
    std::int32_t m_ToolsHidden = 1;
    mutable std::int32_t m_ForceRedraw = 1;
    // The input placement when the last frame began (1/4096 pixel).
    std::int32_t m_InputX = 0, m_InputY = 0, m_InputW = 0, m_InputH = 0;
    int m_LastDragCode = 0;
    std::string m_ExtendedText, m_ResizeText, m_CropText;
    CBaseParameter* m_CropMode = nullptr;
    CBaseParameter* m_AspectMode = nullptr;
    CBaseParameter* m_ResizeMode = nullptr;
    CBaseParameter* m_Borders = nullptr;
    CBaseParameter* m_ToolsButton = nullptr;
    CBaseParameter* m_ApplyButton = nullptr;
};
